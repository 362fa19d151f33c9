/*
 * Exercises the drawing source through the backend: strokes, undo, redo, clear, resizing and
 * temporary ink. Pointer events and commands are only queued at first, and Frame() then prepares
 * the source, which applies them in order, and waits for the GPU. Afterwards the tests read the
 * textures back and compare their alpha with a formula for the expected picture. They also check
 * the bookkeeping that goes with it, namely the undo and redo keys, the canvas revision and which
 * textures still exist.
 */
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/StrokeGeometry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;
constexpr float kRadius = 2.0F; // a tool size of 4 at full pressure

// The kind and the value field have to agree; this helper and the one below set them together for
// their type.
SceneRenderSourceSetting IntSetting(const wchar_t* key, std::int64_t value)
{
    SceneRenderSourceSetting setting;
    setting.key = key;
    setting.kind = SceneRenderValueInt64;
    setting.int64Value = value;
    return setting;
}

SceneRenderSourceSetting BoolSetting(const wchar_t* key, bool value)
{
    SceneRenderSourceSetting setting;
    setting.key = key;
    setting.kind = SceneRenderValueBoolean;
    setting.boolValue = value;
    return setting;
}

// Antialiased coverage of a pixel centre at `distance` from a mark of the radius.
float Coverage(float distance)
{
    // With the radius of 2 the coverage is 1 up to a distance of 1.5, 0.5 at 2 and 0 from 2.5 on.
    return std::clamp(0.5F - (distance - kRadius), 0.0F, 1.0F);
}

using Orvex::Tests::Graphics::SegmentDistance;

// The alpha a canvas pixel holds, 0..1, for each pixel centre.
using AlphaModel = std::function<float(float, float)>;

} // namespace

class DrawingSourceCanvasTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        source.id = L"draw-1";
        source.sourceType = 76;
        Configure(1, kWidth);
    }

    // Pen (1) or eraser (2) in opaque red, no cursor, at the canvas width.
    void Configure(std::int64_t tool, std::int64_t width, bool temporary = false)
    {
        // Replaces the whole list, so settings changed by hand are lost on the next call. The undo
        // limit must stay the last entry, because the history test overwrites it through back().
        source.settings = {IntSetting(L"width", width),
                           IntSetting(L"height", kHeight),
                           BoolSetting(L"drawingEnabled", true),
                           BoolSetting(L"temporaryDrawing", temporary),
                           IntSetting(L"tool", tool),
                           IntSetting(L"toolColor", 0xFF0000FF),
                           IntSetting(L"toolSize", 4),
                           BoolSetting(L"showCursor", false),
                           IntSetting(L"maximumUndoSteps", 10)};
    }

    // Only queues the event; nothing is drawn until the next Frame(). Positions are in canvas
    // pixels.
    void Pointer(std::uint32_t phase, double x, double y)
    {
        DrawSources::Command command;
        command.Kind = DrawSources::Pointer;
        command.SourceId = source.id;
        command.PointerPhase = phase;
        command.PointerX = x;
        command.PointerY = y;
        backend->QueueDrawSourceCommand(command);
    }

    // The release repeats the end point of the move and adds no mark of its own, so the expected
    // picture consists of the dab from the press and one segment.
    void Stroke(double fromX, double fromY, double toX, double toY)
    {
        Pointer(DrawSources::PointerPress, fromX, fromY);
        Pointer(DrawSources::PointerMove, toX, toY);
        Pointer(DrawSources::PointerRelease, toX, toY);
    }

    void Command(std::uint32_t kind)
    {
        DrawSources::Command command;
        command.Kind = kind;
        command.SourceId = source.id;
        backend->QueueDrawSourceCommand(command);
    }

    // One frame: prepares the source under the render key and waits for the GPU.
    void Frame()
    {
        // The tests look at the source's own textures and never at this target, so its 4 × 4 size
        // has no bearing on the results.
        auto frame = FrameTarget(4, 4);
        // Queued commands carry no tool, colour or size. Those reach the backend through the
        // source settings, so Configure has to be called before the frame that should use them.
        backend->PrepareDraw(*device, *frame, kRenderKey, source);
        CommitAndWait(*frame);
    }

    // Uses at(), which throws if the source has no runtime entry yet, so a test needs a Frame()
    // before its first call.
    const DrawSourceRuntime& Runtime() const { return backend->DrawSourceRuntimes().at(source.id); }

    std::vector<std::uint8_t> Picture(const std::wstring& key) const
    {
        const SourceTextureResource& resource = backend->SourceTextures().at(key);
        return resource.Texture()->ReadBack();
    }

    // Every pixel of the render key and the canvas matches the model; covered pixels
    // are red.
    void ExpectCanvas(const AlphaModel& model, const std::string& name) const
    {
        // Both textures are compared with the same model, so the picture handed on for rendering
        // must equal the stored canvas.
        for (const std::wstring& key : {std::wstring(kRenderKey), Runtime().canvasKey})
        {
            const auto pixels = Picture(key);
            // A fatal assertion leaves only this helper, and the calling test carries on.
            ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 4) << name;
            int failures = 0;
            // Stops after five bad pixels per texture, which keeps a wholly wrong picture from
            // flooding the log.
            for (std::uint32_t y = 0; y < kHeight && failures < 5; ++y)
            {
                for (std::uint32_t x = 0; x < kWidth && failures < 5; ++x)
                {
                    const float alpha = model(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
                    const auto pixel = Pixel(pixels, kWidth, x, y);
                    // Alpha may be off by 3 of 255. Colour is checked only where the model's alpha
                    // is at least 0.5, as faint edge pixels hold too little of it. Bytes are in
                    // BGRA order, so index 2 is red.
                    const bool near = std::abs(pixel[3] - alpha * 255.0F) <= 3.0F &&
                                      (alpha < 0.5F || (pixel[2] >= 250 && pixel[0] <= 3 && pixel[1] <= 3));
                    if (!near)
                    {
                        ++failures;
                        ADD_FAILURE() << name << " at " << x << "," << y << ": alpha " << int{pixel[3]}
                                      << " expected " << alpha * 255.0F;
                    }
                }
            }
        }
    }

    static float Horizontal(float px, float py, float y)
    {
        return Coverage(SegmentDistance(px, py, 4, y, 28, y));
    }
    // A press at the start, a move to the end: a dab, then the segment over it.
    static float Line(float px, float py, float y)
    {
        const float dab = Coverage(std::hypot(px - 4, py - y));
        // Two opaque marks laid over each other leave the product of what each lets through. Where
        // both cover half a pixel the alpha is 1 - 0.5 * 0.5 = 0.75, so the edge around the
        // starting point is denser than along the rest of the line.
        return 1 - (1 - dab) * (1 - Horizontal(px, py, y));
    }

    static constexpr const wchar_t* kRenderKey = L"draw-1\x1F" L"render";
    SceneRenderSource source;
};

TEST_F(DrawingSourceCanvasTest, APenStrokeAndAnEraserDabMarkTheCanvas)
{
    // Prepares the source with nothing queued, which creates the runtime entry and a transparent
    // canvas.
    Frame();
    ExpectCanvas([](float, float) { return 0.0F; }, "fresh canvas");
    // The literal is split because a hex escape takes in every hex digit that follows, and the d
    // of draw would be read as one.
    EXPECT_EQ(Runtime().canvasKey, std::wstring(L"draw-1\x1F" L"draw-canvas"));
    EXPECT_EQ(Runtime().scratchKey, std::wstring(L"draw-1\x1F" L"draw-scratch"));

    Stroke(4, 8, 28, 8);
    Frame();
    const AlphaModel pen = [](float px, float py) { return Line(px, py, 8); };
    ExpectCanvas(pen, "pen");
    // Press, move and release together make a single undo step, and the history keys are numbered
    // from 1.
    ASSERT_EQ(Runtime().undoKeys.size(), 1U);
    EXPECT_EQ(Runtime().undoKeys.front(), std::wstring(L"draw-1\x1F" L"draw-history-1"));
    const SourceTextureResource& rendered = backend->SourceTextures().at(kRenderKey);
    // The rendered texture carries the canvas revision both as its content revision and as its
    // identity, so a change to the canvas can be told from either.
    EXPECT_EQ(rendered.contentRevision, Runtime().canvasRevision);
    EXPECT_EQ(rendered.textureIdentity, Runtime().canvasRevision);
    EXPECT_EQ(rendered.format.pixelFormat, 1U);
    EXPECT_EQ(rendered.format.transferFunction, 2U);
    EXPECT_FALSE(rendered.blendHint);
    EXPECT_FALSE(rendered.empty);

    // The eraser takes a dab out of the line, leaving the rest as it was.
    Configure(2, kWidth);
    // A press and a release without a move leave one round dab. At the pixel centre 16.5,8.5 the
    // distance is about 0.71, so coverage is 1 and the line is erased there completely.
    Pointer(DrawSources::PointerPress, 16, 8);
    Pointer(DrawSources::PointerRelease, 16, 8);
    Frame();
    ExpectCanvas(
        [&](float px, float py) { return pen(px, py) * (1 - Coverage(std::hypot(px - 16, py - 8))); }, "eraser");
}

TEST_F(DrawingSourceCanvasTest, UndoRedoAndClearWalkTheHistory)
{
    const AlphaModel none = [](float, float) { return 0.0F; };
    const AlphaModel top = [](float px, float py) { return Line(px, py, 4); };
    // The lines never touch: the upper one ends at y 6.5 and the lower one starts at 9.5.
    const AlphaModel both = [](float px, float py) { return 1 - (1 - Line(px, py, 4)) * (1 - Line(px, py, 12)); };
    Frame();

    // Undo with no history does nothing and keeps the revision.
    Command(DrawSources::Undo);
    Frame();
    EXPECT_EQ(Runtime().canvasRevision, 0U);
    ExpectCanvas(none, "empty undo");

    // Steps build on each other, so their order matters. The counts are the sizes of the two
    // history lists after the step.
    struct Step
    {
        const char* name;
        std::function<void()> act;
        AlphaModel expected;
        std::size_t undo;
        std::size_t redo;
    };
    // Clearing is itself a step that can be undone: the undo list grows from 2 to 3, and undoing
    // it gives 2 and 1. Two more undos leave 0 and 3, and the new stroke then turns that into 1
    // and 0.
    const Step steps[] = {
        {"top line", [&] { Stroke(4, 4, 28, 4); }, top, 1, 0},
        {"bottom line", [&] { Stroke(4, 12, 28, 12); }, both, 2, 0},
        {"undo", [&] { Command(DrawSources::Undo); }, top, 1, 1},
        {"undo again", [&] { Command(DrawSources::Undo); }, none, 0, 2},
        {"undo past the start", [&] { Command(DrawSources::Undo); }, none, 0, 2},
        {"redo", [&] { Command(DrawSources::Redo); }, top, 1, 1},
        {"redo again", [&] { Command(DrawSources::Redo); }, both, 2, 0},
        {"redo past the end", [&] { Command(DrawSources::Redo); }, both, 2, 0},
        {"clear", [&] { Command(DrawSources::Clear); }, none, 3, 0},
        {"undo the clear", [&] { Command(DrawSources::Undo); }, both, 2, 1},
        {"undo, then undo the top line", [&] { Command(DrawSources::Undo); Command(DrawSources::Undo); }, none, 0, 3},
        // A new stroke drops what could have been redone.
        {"new stroke", [&] { Stroke(4, 12, 28, 12); }, [](float px, float py) { return Line(px, py, 12); }, 1, 0},
        {"redo after the new stroke", [&] { Command(DrawSources::Redo); },
         [](float px, float py) { return Line(px, py, 12); }, 1, 0},
    };
    for (const Step& step : steps)
    {
        // Taken before the step acts, to be compared with the state after its frame.
        const std::uint64_t revision = Runtime().canvasRevision;
        const std::size_t undo = Runtime().undoKeys.size();
        const std::size_t redo = Runtime().redoKeys.size();
        step.act();
        Frame();
        ExpectCanvas(step.expected, step.name);
        EXPECT_EQ(Runtime().undoKeys.size(), step.undo) << step.name;
        EXPECT_EQ(Runtime().redoKeys.size(), step.redo) << step.name;
        // Only a step that moves nothing keeps the revision.
        const bool moved = undo != step.undo || redo != step.redo;
        // Comparing counts is enough here because the lists never reach the limit of 10. At the
        // limit a new stroke would push out an old state and could leave both counts unchanged.
        EXPECT_EQ(Runtime().canvasRevision != revision, moved) << step.name;
    }
    // Only the retained history keys have textures.
    std::size_t historyTextures = 0;
    // States dropped by the new stroke must have lost their textures too. One undo state and no
    // redo state remain at the end, so one history texture is expected.
    for (const auto& [key, resource] : backend->SourceTextures())
    {
        historyTextures += key.find(L"draw-history-") != std::wstring::npos ? 1 : 0;
    }
    EXPECT_EQ(historyTextures, Runtime().undoKeys.size() + Runtime().redoKeys.size());
}

TEST_F(DrawingSourceCanvasTest, ANewCanvasSizeDropsTheHistoryAndStartsTransparent)
{
    Stroke(4, 8, 28, 8);
    Frame();
    ASSERT_EQ(Runtime().undoKeys.size(), 1U);
    // Only the width changes, from 32 to 24, and that alone is enough to discard the drawing and
    // its history.
    Configure(1, 24);
    Frame();
    EXPECT_TRUE(Runtime().undoKeys.empty());
    EXPECT_EQ(Runtime().canvasWidth, 24U);
    const auto pixels = Picture(Runtime().canvasKey);
    ASSERT_EQ(pixels.size(), std::size_t{24} * kHeight * 4);
    // Colour bytes have to be zero as well as alpha, so no trace of the old stroke may remain.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t value) { return value == 0; }));
    // Emptying the key lists is not enough; the textures behind them must be gone too.
    for (const auto& [key, resource] : backend->SourceTextures())
    {
        EXPECT_EQ(key.find(L"draw-history-"), std::wstring::npos);
    }
}

TEST_F(DrawingSourceCanvasTest, TemporaryDrawingDisappearsWhenThePenLifts)
{
    Stroke(4, 4, 28, 4);
    Frame();
    // The first line was drawn and saved in the frame before, so only strokes after this point are
    // temporary.
    Configure(1, kWidth, true);
    Frame();
    // While the pen is down the ink shows over the saved picture.
    Pointer(DrawSources::PointerPress, 4, 12);
    Pointer(DrawSources::PointerMove, 28, 12);
    Frame();
    EXPECT_TRUE(Runtime().temporaryDrawing);
    ExpectCanvas([](float px, float py) { return 1 - (1 - Line(px, py, 4)) * (1 - Line(px, py, 12)); },
                 "temporary ink");
    // Taken while the ink is still showing, so the comparison below proves that lifting the pen
    // adds no undo step.
    const std::size_t history = Runtime().undoKeys.size();

    Pointer(DrawSources::PointerRelease, 28, 12);
    Frame();
    EXPECT_FALSE(Runtime().temporaryDrawing);
    ExpectCanvas([](float px, float py) { return Line(px, py, 4); }, "after the lift");
    EXPECT_EQ(Runtime().undoKeys.size(), history);
    EXPECT_EQ(backend->SourceTextures().count(Runtime().temporaryKey), 0U);

    // A release with no temporary stroke running changes nothing.
    const std::uint64_t revision = Runtime().canvasRevision;
    // The pen is already up, so this release has no press to go with it.
    Pointer(DrawSources::PointerRelease, 28, 12);
    Frame();
    EXPECT_EQ(Runtime().canvasRevision, revision);
    ExpectCanvas([](float px, float py) { return Line(px, py, 4); }, "second release");
}

TEST_F(DrawingSourceCanvasTest, TheHistoryKeepsOnlyTheNewestUndoStates)
{
    // Overwrites the undo limit, the last setting that Configure wrote.
    source.settings.back() = IntSetting(L"maximumUndoSteps", 2);
    // All three strokes are queued and then applied in a single frame, so the limit has to hold
    // inside one batch as well.
    for (const double y : {4.0, 8.0, 12.0})
    {
        Stroke(4, y, 28, y);
    }
    Frame();
    ASSERT_EQ(Runtime().undoKeys.size(), 2U);
    // Three strokes save states 1, 2 and 3. With a limit of 2 the oldest is dropped, so the list
    // begins with state 2, the canvas as it was after the first line.
    EXPECT_EQ(Runtime().undoKeys.front(), std::wstring(L"draw-1\x1F" L"draw-history-2"));
    EXPECT_EQ(backend->SourceTextures().count(L"draw-1\x1F" L"draw-history-1"), 0U);
    // Two undos reach the oldest kept state: the first line stays.
    Command(DrawSources::Undo);
    Command(DrawSources::Undo);
    // One undo more than there are states; it must change nothing.
    Command(DrawSources::Undo);
    Frame();
    ExpectCanvas([](float px, float py) { return Line(px, py, 4); }, "oldest kept state");
}
