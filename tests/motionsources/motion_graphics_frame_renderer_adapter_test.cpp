// The session's motion graphics frame renderer: what a source's render snapshot becomes
// on the graphics session's render path, and which answers the source gets back.

#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "tests/motionsources/support/MotionSourceGpuFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace Motion = Native::Motion;
namespace Providers = Native::Runtime::Providers;

// Two rectangles, both selected as the designer would show them, with its guides on.
Motion::MotionDesignerRenderSnapshot SelectedRectangles()
{
    Motion::MotionDesignerRenderSnapshot snapshot;
    // Without configured render settings the renderer refuses the snapshot, as a later test shows,
    // so this call is needed for a drawable frame.
    Motion::Sources::ApplySourceProviderRenderSettings(snapshot, 320, 180, Providers::SourceProviderRuntimeRenderContext{});
    snapshot.FrameIndex = 3;
    snapshot.GuidesVisible = true;
    for (const wchar_t* id : {L"left", L"right"})
    {
        Motion::MotionDesignerRenderElement element;
        element.Id = id;
        element.Kind = Motion::MotionDesignerRenderElementKindRectangle;
        // The id is a plain pointer, so it is compared with a wstring to match the text and not
        // the address. The rectangles span 10 to 130 and 170 to 290, apart from each other and
        // inside the 320 width.
        element.X = id == std::wstring(L"left") ? 10.0 : 170.0;
        element.Y = 20.0;
        element.Width = 120.0;
        element.Height = 80.0;
        element.Selected = true;
        snapshot.Elements.push_back(element);
        // Selection is held twice, as a flag on the element and as an id in the snapshot, and both
        // are set here so that they agree.
        snapshot.SelectedNodeIds.push_back(id);
    }
    return snapshot;
}

class MotionGraphicsFrameRenderer : public MotionSourceGpuFixture
{
};

TEST_F(MotionGraphicsFrameRenderer, ASelectedDocumentIsSubmittedAsAnOutputShowsIt)
{
    const std::shared_ptr<RecordingVideoSink> sink = SinkFor(L"motion-source");
    std::wstring message = L"before";
    const Providers::SourceProviderResult result = renderer_->RenderAndSubmitMotionGraphicsFrame(
        L"motion-source", L"", L"", SelectedRectangles(), *sink, 3, 16'666'667, message);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    // Either text is accepted, so the test does not depend on whether the preview has caught up by
    // the time the call returns.
    EXPECT_TRUE(message == L"Motion graphics frame submitted on the GPU render path." ||
                message == L"Motion graphics preview is catching up.");
    // The frame may reach the sink after the call has returned, so the sink is polled instead of
    // being read once.
    EXPECT_TRUE(Eventually([&] { return !sink->Frames().empty(); }));
}

TEST_F(MotionGraphicsFrameRenderer, NothingToDrawNeverReachesTheGraphicsSession)
{
    const std::shared_ptr<RecordingVideoSink> sink = SinkFor(L"motion-source");
    // Each snapshot differs from the drawable one in a single field, so its refusal can be put
    // down to that field.
    Motion::MotionDesignerRenderSnapshot failed = SelectedRectangles();
    failed.Result.Code = Motion::MotionErrorCode::InvalidArgument;
    Motion::MotionDesignerRenderSnapshot unconfigured = SelectedRectangles();
    unconfigured.RenderSettings.Configured = false;
    // Elements of a braced list are const and could only be copied, so the loop runs over pointers
    // and can move each snapshot into the call. Neither is read again afterwards.
    for (Motion::MotionDesignerRenderSnapshot* snapshot : {&failed, &unconfigured})
    {
        std::wstring message = L"before";
        const Providers::SourceProviderResult result = renderer_->RenderAndSubmitMotionGraphicsFrame(
            L"motion-source", L"", L"", std::move(*snapshot), *sink, 1, 0, message);
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(result.messageKey, L"native.0fef642f2947c617");
        EXPECT_EQ(result.message, L"Motion graphics frame is unavailable.");
        // The starting text must survive: a refused frame reports through the result and leaves
        // the caller's message alone.
        EXPECT_EQ(message, L"before");
    }
    EXPECT_TRUE(sink->Frames().empty());
}

TEST_F(MotionGraphicsFrameRenderer, ARefusedSubmissionFailsAndLeavesTheMessage)
{
    const std::shared_ptr<RecordingVideoSink> sink = SinkFor(L"motion-source");
    std::wstring message = L"before";
    // The graphics session refuses a frame without a source id.
    const Providers::SourceProviderResult result =
        renderer_->RenderAndSubmitMotionGraphicsFrame(L"", L"", L"", SelectedRectangles(), *sink, 1, 0, message);
    // The snapshot is drawable here, so the code is the general failure and not the invalid
    // argument that an undrawable snapshot gets.
    EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(result.messageKey, L"native.3f7ecf90bce91038");
    EXPECT_EQ(result.message, L"Motion graphics frame could not be submitted.");
    EXPECT_EQ(message, L"before");
}

TEST(MotionGraphicsFrameRendererBeforeStart, ReportsThatTheFrameCouldNotBeRendered)
{
    // The session is constructed but never started in this test. It is declared before the
    // renderer that is given it, so it is also destroyed after it.
    Native::Graphics::GraphicsSession graphics{std::make_shared<Native::Graphics::VirtualRenderThreadClock>()};
    Native::Runtime::MotionGraphicsGpuFrameRenderer renderer(graphics);
    RecordingVideoSink sink(nullptr);
    std::wstring message = L"before";
    const Providers::SourceProviderResult result = renderer.RenderAndSubmitMotionGraphicsFrame(
        L"motion-source", L"", L"", SelectedRectangles(), sink, 1, 0, message);
    EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_FAILED);
    // A refused submission has the same status code, so the key and message are what tell a frame
    // that was not rendered from one that was not accepted.
    EXPECT_EQ(result.messageKey, L"native.00061f3da4af9b07");
    EXPECT_EQ(result.message, L"Motion graphics frame could not be rendered.");
    EXPECT_EQ(message, L"before");
    EXPECT_TRUE(sink.Frames().empty());
}

} // namespace
} // namespace Orvex::Tests::MotionSources
