// Pointer events over attached surfaces: the checks of the export and the session,
// and what an accepted event hands to the scene zoom and draw sources.

#include "runtime/session/ApplicationSessionDisplays.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Runtime;

// A visible preview surface whose size, coverage and feed are distinct values, so the test can
// recognise them in the zoom and draw inputs: 640 by 360 as the size, 0.75 as the scale.
GraphicsDisplayRegistration PreviewRegistration()
{
    GraphicsDisplayRegistration registration;
    registration.displayKind = kDisplayKindPreview;
    registration.feedKind = kFeedKindPreview;
    registration.feed.kind = kFeedKindPreview;
    registration.feed.layoutId = L"L";
    registration.width = 640;
    registration.height = 360;
    registration.canvasCoverage = 0.75;
    registration.visible = true;
    return registration;
}

TEST(DisplayInputRouting, EachKindReachesTheZoomAndTheDrawingAsItsTableSays)
{
    // The phase is compared only when a draw input is expected; the 0 in the other rows is filler.
    struct Case
    {
        std::uint32_t kind;
        bool forwarded;
        bool drawn;
        std::uint32_t phase;
    };
    // Kinds 1 to 3 keep their number as the drawing phase, while 8 and 9 become 4 and 5. Kind 4
    // reaches the zoom but not the drawing. Kinds 5 to 7 yield nothing, and neither do 0 and 10 on
    // either side of the range.
    const Case cases[] = {{1, true, true, 1},   {2, true, true, 2},   {3, true, true, 3},   {4, true, false, 0},
                          {5, false, false, 0}, {6, false, false, 0}, {7, false, false, 0}, {8, true, true, 4},
                          {9, true, true, 5},   {0, false, false, 0}, {10, false, false, 0}};
    const GraphicsDisplayRegistration registration = PreviewRegistration();
    for (const Case& item : cases)
    {
        GraphicsDisplayInputRequest event;
        event.surfaceId = L"preview";
        event.kind = item.kind;
        // A position left of the surface is passed on as -3, not clamped to the edge.
        event.x = -3;
        event.y = 17;
        event.wheelSteps = -2;
        // 5 is 101 in binary, so bit 0 is set and the drawing modifier must be true.
        event.modifiers = 5;
        event.pressure = 0.25;
        const std::optional<GraphicsDisplayInputs> inputs = BuildGraphicsDisplayInputs(registration, event, 1234);
        // An assertion rather than an expectation, since the checks below read the inputs.
        ASSERT_EQ(inputs.has_value(), item.forwarded) << item.kind;
        if (!inputs)
        {
            continue;
        }
        EXPECT_EQ(inputs->zoom.eventKind, item.kind);
        EXPECT_EQ(inputs->zoom.displayKind, kDisplayKindPreview);
        EXPECT_EQ(inputs->zoom.feed, registration.feed);
        EXPECT_EQ(inputs->zoom.width, 640u);
        EXPECT_EQ(inputs->zoom.height, 360u);
        EXPECT_EQ(inputs->zoom.scale, 0.75);
        EXPECT_EQ(inputs->zoom.x, -3.0);
        EXPECT_EQ(inputs->zoom.y, 17.0);
        EXPECT_EQ(inputs->zoom.wheelDelta, -2);
        ASSERT_EQ(inputs->draw.has_value(), item.drawn) << item.kind;
        if (inputs->draw)
        {
            EXPECT_EQ(inputs->draw->PointerPhase, item.phase) << item.kind;
            EXPECT_EQ(inputs->draw->PointerX, -3.0);
            EXPECT_EQ(inputs->draw->PointerY, 17.0);
            EXPECT_EQ(inputs->draw->Pressure, 0.25);
            EXPECT_TRUE(inputs->draw->Modifier) << "bit 0 of the modifiers";
            EXPECT_EQ(inputs->draw->TimestampNanoseconds, 1234u);
            EXPECT_EQ(inputs->draw->ViewWidth, 640u);
            EXPECT_EQ(inputs->draw->SceneFitScale, 0.75);
            EXPECT_EQ(inputs->draw->Feed, registration.feed);
        }
    }
    GraphicsDisplayInputRequest event;
    event.kind = 1;
    event.modifiers = 6;
    // Kind 1 yields both inputs, as the table shows, so both can be read without a check. 6 is 110
    // in binary: bit 0 is clear and the modifier stays false.
    EXPECT_FALSE(BuildGraphicsDisplayInputs(registration, event, 0)->draw->Modifier) << "bits 1 and 2 stay behind";
}

TEST(SceneZoomCommandBuilding, TheKindShiftsAndThePositionIsClampedIntoTheCanvas)
{
    SceneZoomCommandRequest request;
    request.sourceId = L"zoom";
    // Request kind 3 must come out as SetCursor, and kind 1 further down as ToggleFollow.
    request.kind = 3;
    request.value = -2.5;
    // Both positions lie outside the 0 to 1 range: 3.5 becomes 1.0 and -2.0 becomes 0.0. The value
    // -2.5 is not a position and passes unchanged.
    request.x = 3.5;
    request.y = -2.0;
    Orvex::Native::Graphics::SceneZoomSources::Command command = BuildSceneZoomCommand(request);
    EXPECT_EQ(command.sourceId, L"zoom");
    EXPECT_EQ(command.kind, Orvex::Native::Graphics::SceneZoomSources::SetCursor);
    EXPECT_EQ(command.value, -2.5);
    EXPECT_EQ(command.x, 1.0);
    EXPECT_EQ(command.y, 0.0);
    request.kind = 1;
    // Positions already inside the range must come through untouched.
    request.x = 0.25;
    request.y = 0.75;
    command = BuildSceneZoomCommand(request);
    EXPECT_EQ(command.kind, Orvex::Native::Graphics::SceneZoomSources::ToggleFollow);
    EXPECT_EQ(command.x, 0.25);
    EXPECT_EQ(command.y, 0.75);
}

} // namespace
