/*
 * Renders source previews, multiviews and edit overlays through the backend and checks single
 * pixels of the result. A test builds a scene state, stores solid-colour textures under the keys
 * the backend looks up, then calls a fixture helper that draws into a fresh target, waits for the
 * GPU and reads the pixels back. Candidate pictures differ in colour, so a pixel tells which one
 * was drawn. Sample points follow from the geometry and have to move with border widths, guide
 * insets or item positions. Textures and cached labels live in the backend and carry over between
 * the draws of a test.
 */
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;

// The bytes run blue, green, red, alpha, as in the pixels read back, so red has its 255 in third
// place.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kYellow{0, 255, 255, 255};
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kBlack{0, 0, 0, 255};

// State colours are packed with alpha in the top byte and blue in the lowest. 0xFFFF3B3B becomes
// {59, 59, 255, 255}.
Bgra BgraOf(std::uint32_t argb)
{
    return {static_cast<std::uint8_t>(argb & 0xFF), static_cast<std::uint8_t>((argb >> 8) & 0xFF),
            static_cast<std::uint8_t>((argb >> 16) & 0xFF), static_cast<std::uint8_t>(argb >> 24)};
}

// One 160 x 90 program scene showing "cam" over its whole canvas, and a multiview of it.
SceneRenderState MultiviewState()
{
    SceneRenderState state;
    state.generation = 2;
    state.layoutId = L"L";
    // Program and preview name the same scene, so both show the same items and differ only in what
    // is drawn around or over them.
    state.programSceneId = L"main";
    state.previewSceneId = L"main";
    SceneRenderSource cam;
    cam.id = L"cam";
    SharedList<SceneRenderSource> sources;
    sources.push_back(cam);
    state.sources = std::move(sources);
    SceneRenderScene scene;
    scene.id = L"main";
    scene.layoutId = L"L";
    scene.width = 160;
    scene.height = 90;
    scene.items = {PlacedItem(L"a", L"cam", 0, 0, 0, 160, 90)};
    SharedList<SceneRenderScene> scenes;
    scenes.push_back(scene);
    state.scenes = std::move(scenes);
    MultiviewRenderDefinition multiview;
    multiview.id = L"mv";
    // Only the program cell is asked for here; the safe area test sets showPreview on a copy.
    multiview.showProgram = true;
    SharedList<MultiviewRenderDefinition> multiviews;
    multiviews.push_back(multiview);
    state.multiviews = std::move(multiviews);
    return state;
}

} // namespace

class PreviewDrawingTest : public BackendTest
{
protected:
    // Draws the source's preview into a fresh 16 x 8 target cleared to the clear colour.
    std::vector<std::uint8_t> Previewed(const SceneRenderState& state, bool nativeSize)
    {
        auto target = FrameTarget(16, 8);
        FrameEncoder& encoder = backend->Encoder(*device);
        encoder.Begin(*target, kClear);
        backend->DrawSourceProviderPreviewFrame(encoder, state, L"clip", L"L", 16, 8, nativeSize, false);
        // The order matters: the encoder is submitted first, then the work is committed and
        // awaited, and only then do the pixels read back hold this drawing.
        encoder.Submit();
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // Renders a feed of that kind on a display of that kind into a fresh target.
    std::vector<std::uint8_t> Rendered(const SceneRenderState& state, const DisplayFeedDescriptor& feed,
                                       std::uint32_t displayKind, std::uint32_t width, std::uint32_t height,
                                       const std::shared_ptr<void>& program = nullptr)
    {
        auto target = FrameTarget(width, height);
        backend->RenderDisplayFeed(*device, *target, width, height, displayKind, feed, state, nullptr, nullptr,
                                   nullptr, 1.0, program, nullptr);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // Stops at the first near match in row y, so a caller needs to know the row of an outline or
    // guide but not the column where it starts.
    static bool RowHasColor(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t y,
                            const Bgra& color)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            if (NearPixel(Pixel(pixels, width, x, y), color))
            {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PreviewDrawingTest, ASourcePreviewShowsItsBestPictureAtItsOwnSizeOrFitted)
{
    struct Case
    {
        const char* name;
        bool filtered;
        // Texture keys with the colours stored under them before the draw. An expected value left
        // unset means that the target keeps its clear colour.
        std::vector<std::pair<std::wstring, Bgra>> textures;
        bool emptyFrame;
        std::optional<Bgra> expected;
    };
    const std::wstring frame = L"clip";
    const std::wstring poster = frame + L"\x1F" L"playback-poster";
    // The literal is split on purpose: a hex escape takes in all hex digits that follow, so the f
    // of "filtered" would otherwise become part of the character code.
    const std::wstring filteredPoster = poster + L"\x1F" L"filtered";
    const std::wstring filteredOutput = FilterComposition::FilterOutputTextureKey(L"L", L"clip");
    const std::wstring layoutScoped = Composition::LayoutScopedTextureKey(L"L", L"clip");
    // The cases fix the preferences: a poster wins over the frame, the frame over the layout
    // texture, and a filtered picture over its plain one only while the source has an active
    // filter.
    const std::vector<Case> cases = {
        {"the frame", false, {{frame, kRed}, {layoutScoped, kBlue}}, false, kRed},
        {"a poster before the frame", false, {{frame, kRed}, {poster, kGreen}}, false, kGreen},
        {"the filtered poster of a filtered source", true, {{poster, kGreen}, {filteredPoster, kYellow}}, false,
         kYellow},
        {"no filtered poster without active filters", false, {{poster, kGreen}, {filteredPoster, kYellow}}, false,
         kGreen},
        {"the filtered output of a filtered source", true, {{frame, kRed}, {filteredOutput, kYellow}}, false, kYellow},
        {"no filtered output without active filters", false, {{frame, kRed}, {filteredOutput, kYellow}}, false, kRed},
        {"the layout texture as the last resort", false, {{layoutScoped, kBlue}}, false, kBlue},
        {"an empty frame draws nothing", false, {{frame, kRed}}, true, std::nullopt},
        {"nothing to draw", false, {}, false, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Textures outlive a draw, so without this a poster from an earlier case would win over
        // the frame of a later one.
        backend->SourceTextures().clear();
        SceneRenderState state;
        SceneRenderSource source;
        source.id = L"clip";
        if (c.filtered)
        {
            // The filter only has to be present. The stored filtered picture is expected in full
            // yellow, so the opacity of 0.5 is not applied again when it is drawn.
            source.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})};
        }
        SharedList<SceneRenderSource> sources;
        sources.push_back(source);
        state.sources = std::move(sources);
        for (const auto& [key, color] : c.textures)
        {
            backend->AcquireResource(key) = TextureResource(SolidTexture(4, 2, color));
        }
        if (c.emptyFrame)
        {
            // The red texture stays in the entry; the flag alone must keep it from being drawn.
            backend->AcquireResource(frame).empty = true;
        }
        const auto pixels = Previewed(state, true);
        // The picture covers x 0 to 3 and y 0 to 1 at its own size, so (1, 1) lies inside it and
        // (10, 5) outside.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 1, 1), c.expected.value_or(ClearBgra()))) << c.name;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 10, 5), ClearBgra())) << c.name << ": drawn at its own size";
    }

    // Fitted, a 4 x 2 picture fills the 16 x 8 target.
    backend->SourceTextures().clear();
    // This state lists no sources at all; the picture is found by its key alone.
    SceneRenderState state;
    backend->AcquireResource(L"clip") = TextureResource(SolidTexture(4, 2, kRed));
    // The scale is 16 / 4 = 8 / 2 = 4, so (14, 6), far outside the picture at its own size, is now
    // covered.
    const auto pixels = Previewed(state, false);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 6), kRed));
}

TEST_F(PreviewDrawingTest, AProviderFeedOfNativeSizeClearsWhiteAndDrawsFromTheTopLeft)
{
    SceneRenderState state;
    SceneRenderSource source;
    source.id = L"clip";
    SharedList<SceneRenderSource> sources;
    sources.push_back(source);
    state.sources = std::move(sources);
    backend->AcquireResource(L"clip") = TextureResource(SolidTexture(4, 2, kRed));
    DisplayFeedDescriptor feed;
    feed.kind = 13;
    feed.sourceId = L"clip";
    const auto pixels = Rendered(state, feed, 11, 16, 8);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 1, 1), kRed));
    // Outside the 4 x 2 picture the background is white, not the clear colour that the source
    // preview above leaves.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 10, 5), kWhite));
}

TEST_F(PreviewDrawingTest, AMultiviewDrawsItsCellsWithBordersFromTheSceneOrTheComposedProgram)
{
    const SceneRenderState state = MultiviewState();
    // The scene would give blue and the composed program is green, so the cell's colour shows
    // which of the two was used.
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
    DisplayFeedDescriptor feed;
    feed.kind = 5;
    feed.multiviewId = L"mv";
    // Rendered takes the program as a shared_ptr<void>, so the compiler will not object if another
    // type is passed here.
    auto composed = std::make_shared<SourceTextureResource>(TextureResource(SolidTexture(2, 2, kGreen)));
    for (const bool withProgram : {false, true})
    {
        const auto pixels = Rendered(state, feed, 3, 160, 90, withProgram ? composed : nullptr);
        // The program cell's content lies 6 canvas pixels inside its border.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 80, 45), withProgram ? kGreen : kBlue)) << withProgram;
        // The content starts at 6, so (7, 7) is just inside its corner. It ends at x 154 and y 84,
        // which leaves (157, 87) in the border, as is (2, 45) on the left.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 7, 7), withProgram ? kGreen : kBlue)) << withProgram;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 2, 45), BgraOf(state.programAreaColor))) << withProgram;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 157, 87), BgraOf(state.programAreaColor))) << withProgram;
    }
}

// The program cell is sampled where a guide would be if it had one: its content starts at x 86,
// and 5 % of 68 is 3.4, so the line would cover 89.4 to 90.4, the centre of pixel 89 included.
TEST_F(PreviewDrawingTest, AMultiviewPreviewCellGetsTwoSafeAreaFrames)
{
    // Preview and program side by side: a 160 x 45 canvas centred at y 22.5; the preview
    // cell's content is 68 x 33 at (6, 28.5).
    SceneRenderState state = MultiviewState();
    // A copy is changed and the whole list replaced, so showProgram stays set and both cells
    // appear.
    MultiviewRenderDefinition multiview = state.multiviews.front();
    multiview.showPreview = true;
    SharedList<MultiviewRenderDefinition> multiviews;
    multiviews.push_back(multiview);
    state.multiviews = std::move(multiviews);
    // Black content makes the blend easy to predict: half of 255 is about 128 in each colour
    // channel.
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlack));
    DisplayFeedDescriptor feed;
    feed.kind = 5;
    feed.multiviewId = L"mv";
    const auto pixels = Rendered(state, feed, 3, 160, 90);
    // White at half alpha over black: 128. The 5 % frame's left line covers x 9.4 to
    // 10.4, the 10 % frame's x 12.8 to 13.8 (pixel centres 9.5 and 13.5).
    const Bgra guide{128, 128, 128, 255};
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 9, 45), guide));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 13, 45), guide));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 11, 45), kBlack)) << "between the two frames";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 40, 45), kBlack)) << "inside both frames";
    // The program cell has no guides.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 89, 45), kBlack));
    // The canvas is 45 high and starts at y 22.5, so row 10 is in the empty band above it.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 80, 10), ClearBgra())) << "outside the multiview canvas";
    // Row 24 runs through the top borders, which cover y 22.5 to 28.5. The cells meet at x 80, so
    // 78 belongs to the preview cell and 81 to the program cell.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 78, 24), BgraOf(state.previewAreaColor)));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 81, 24), BgraOf(state.programAreaColor)))
        << "the preview cell's border meets the program cell's";
}

namespace
{

// A 160 x 90 scene "main" whose item "box" shows "cam" at (40, 20), 40 x 30.
SceneRenderState OverlayState(double boxX = 40.0)
{
    // Only the items are replaced. The canvas outside the box stays free, so overlays can be
    // sampled both over the item and beside it.
    SceneRenderState state = MultiviewState();
    SceneRenderScene scene = state.scenes.front();
    scene.items = {PlacedItem(L"box", L"cam", 0, boxX, 20, 40, 30)};
    SharedList<SceneRenderScene> scenes;
    scenes.push_back(scene);
    state.scenes = std::move(scenes);
    return state;
}

// Only a feed of kind 3 names its scene. For kinds 1 and 2 the id stays empty, and the state names
// "main" as both preview and program scene.
DisplayFeedDescriptor FeedOfKind(std::uint32_t kind)
{
    DisplayFeedDescriptor feed;
    feed.kind = kind;
    feed.sceneId = kind == 3 ? L"main" : L"";
    return feed;
}

} // namespace

TEST_F(PreviewDrawingTest, PreviewGuidesAreDrawnOnlyOverAPreviewDisplaysPreviewFeed)
{
    SceneRenderState state = OverlayState();
    // The colour is opaque red in the state's packing and matches kRed.
    state.previewGuides = {{L"horizontal-center", true, 0xFFFF0000u}};
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
    struct Case
    {
        const char* name;
        std::uint32_t displayKind;
        std::uint32_t feedKind;
        bool guide;
    };
    const std::vector<Case> cases = {
        {"a preview display's preview feed", 1, 1, true},
        {"a preview display's scene feed", 1, 3, false},
        {"the program display", 2, 2, false},
    };
    for (const Case& c : cases)
    {
        const auto pixels = Rendered(state, FeedOfKind(c.feedKind), c.displayKind, 160, 90);
        // A bar 2.25 pixels high about the middle of the canvas covers rows 44 and 45.
        EXPECT_EQ(NearPixel(Pixel(pixels, 160, 10, 44), kRed), c.guide) << c.name;
        // The box covers x 40 to 79 and y 20 to 49, so this sample proves that the guide lies over
        // the item, while the one at x 10 is beside it.
        EXPECT_EQ(NearPixel(Pixel(pixels, 160, 60, 45), kRed), c.guide) << c.name;
        // Row 30 is inside the box but clear of the bar: the item must be drawn whether or not
        // there is a guide.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 160, 60, 30), kBlue)) << c.name;
    }

    // Hidden guides draw nothing.
    state.previewGuides = {{L"horizontal-center", false, 0xFFFF0000u}};
    EXPECT_FALSE(RowHasColor(Rendered(state, FeedOfKind(1), 1, 160, 90), 160, 44, kRed));
}

TEST_F(PreviewDrawingTest, EditLabelsKeepTheirGeometryByLabelAndTheCacheIsEmptiedWhenFull)
{
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
    // A 320 x 180 canvas: more than 256 distinct distances fit across it.
    const auto edited = [](double boxX) {
        // Each call builds a new state, so nothing but the backend's label cache links one draw to
        // the next.
        SceneRenderState state = OverlayState(boxX);
        SceneRenderScene scene = state.scenes.front();
        scene.width = 320;
        scene.height = 180;
        SharedList<SceneRenderScene> scenes;
        scenes.push_back(scene);
        state.scenes = std::move(scenes);
        state.editLayoutId = L"L";
        state.editSceneId = L"main";
        // The edit overlay needs all three: the layout, the scene and the id of the selected item.
        state.editSelection = {L"box"};
        return state;
    };
    // The selected item gets its outline and the distances to the four canvas edges.
    auto pixels = Rendered(edited(40), FeedOfKind(1), 1, 320, 180);
    EXPECT_TRUE(RowHasColor(pixels, 320, 20, BgraOf(0xFFFF3B3Bu))) << "the item's top outline";
    const std::size_t labels = backend->OverlayLabelEntries();
    // Without this check the comparison below would also pass if no label were cached at all.
    EXPECT_GT(labels, 0u);
    // Only the effect on the cache matters here, so the pixels are ignored.
    Rendered(edited(40), FeedOfKind(1), 1, 320, 180);
    EXPECT_EQ(backend->OverlayLabelEntries(), labels) << "unchanged labels are reused";

    // Moving the item changes its left and right distances: new labels until the cache
    // holds 256, then it starts again.
    std::size_t most = labels;
    bool emptied = false;
    // At first the distances are 40 to the left and 320 - 80 = 240 to the right. Each step turns
    // them into 40 + step and 240 - step, while 20 above and 130 below stay. The loop ends at the
    // first emptying, and 280 steps are the limit if none comes.
    for (int step = 1; step <= 280 && !emptied; ++step)
    {
        const std::size_t before = backend->OverlayLabelEntries();
        Rendered(edited(40 + step), FeedOfKind(1), 1, 320, 180);
        const std::size_t after = backend->OverlayLabelEntries();
        EXPECT_LE(after, MetalSceneRendererBackend::kMaximumOverlayLabels);
        // The count falls only when the cache is emptied. It need not be 0 afterwards, since the
        // same frame goes on to add its labels.
        emptied = after < before;
        most = std::max(most, after);
    }
    EXPECT_TRUE(emptied);
    // The count is read between frames, and one frame can both fill and empty the cache. The
    // highest value seen may therefore miss the limit by the few labels of a single frame.
    EXPECT_GE(most, MetalSceneRendererBackend::kMaximumOverlayLabels - 4);
}

TEST_F(PreviewDrawingTest, AnEditedSourceCanvasGetsItsEditOverlayOnTheEditDisplay)
{
    // A group source placed in the scene "holder" and showing the scene "main"; its item
    // "box" is being edited.
    SceneRenderState state = OverlayState();
    SceneRenderSource group;
    group.id = L"vsp-room:set";
    group.sourceType = 15;
    group.displayedSceneId = L"main";
    group.referenceSceneId = L"holder";
    group.referenceItemId = L"g";
    // The list is copied and extended, so "cam" stays available to the item in "main".
    SharedList<SceneRenderSource> sources = state.sources;
    sources.push_back(group);
    state.sources = std::move(sources);
    // Copying "main" gives the holder the same layout and canvas size; only the id and the items
    // differ.
    SceneRenderScene holder = state.scenes.front();
    holder.id = L"holder";
    holder.items = {PlacedItem(L"g", group.id, 0, 0, 0, 160, 90)};
    SharedList<SceneRenderScene> scenes = state.scenes;
    scenes.push_back(holder);
    state.scenes = std::move(scenes);
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
    DisplayFeedDescriptor feed;
    feed.kind = 4;
    feed.sourceId = group.id;
    // The lambda captures by reference and draws the state as it is at each call, so the same
    // check serves before and after the edit target is added. Row 20 is the top edge of the box,
    // as the canvas and the target are both 160 x 90.
    const auto outlined = [&] { return RowHasColor(Rendered(state, feed, 9, 160, 90), 160, 20, BgraOf(0xFFFF3B3Bu)); };
    EXPECT_FALSE(outlined()) << "no edit in progress";
    SceneRenderState::SourceCanvasEditTarget edit;
    // The holder was added at the end, so the front scene is still "main" and its front item is
    // the box.
    edit.item = state.scenes.front().items.front();
    // The key is the id of the group source, the same one that the feed names, not that of the
    // scene it shows.
    state.canvasEditTargets.emplace(group.id, edit);
    EXPECT_TRUE(outlined());
    // The edit target is still set, so the display kind, 7 instead of 9, is the only difference
    // from the draw before.
    EXPECT_FALSE(RowHasColor(Rendered(state, feed, 7, 160, 90), 160, 20, BgraOf(0xFFFF3B3Bu)))
        << "only the edit display draws it";
}
