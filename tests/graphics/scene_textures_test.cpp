/*
 * Draws small scenes with the Metal backend and reads the pixels back, to check what reaches the
 * target and which textures are made on the way. A test builds a state, usually plants solid
 * textures in the backend's table under the source ids, renders a feed, waits for the GPU and
 * compares single pixels in blue, green, red, alpha order. The table lasts as long as the backend,
 * so tests that count or look up entries clear it between cases. The frame scope set on the
 * backend decides whether a scene's texture may be reused, and frames from outside arrive through
 * a SourceFrameCache and its sinks.
 */
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <set>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

class SceneTextureTest : public BackendTest
{
protected:
    // Calls the backend directly, with no renderer in front of it. No transition, composition or
    // output transform is passed, so the items are drawn straight from the state's scene.
    DisplayRenderState Render(RenderTarget& target, const SceneRenderState& state, SourceFrameCache* cache = nullptr)
    {
        return backend->RenderDisplayFeed(*device, target, target.Width(), target.Height(), 2, ProgramFeed(), state,
                                          cache, nullptr, nullptr, 1.0, nullptr, nullptr);
    }

    // Uses a new 16 by 8 target for each call, while the backend keeps its textures from one call
    // to the next. Reading back is only meaningful once the GPU has finished, hence the wait
    // before it.
    std::vector<std::uint8_t> Rendered(const SceneRenderState& state, SourceFrameCache* cache = nullptr)
    {
        auto target = FrameTarget(16, 8);
        const DisplayRenderState result = Render(*target, state, cache);
        EXPECT_TRUE(result.Resolved);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }
};

TEST_F(SceneTextureTest, TheProgramFeedDrawsEachItemWhereItIsPlaced)
{
    const SceneRenderState state = StateWith(
        {Source(L"cam"), Source(L"screen")},
        {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8), PlacedItem(L"b", L"screen", 1, 12, 4, 4, 4)})});
    // Planting a texture under the source's id stands in for a delivered frame, so the test needs
    // no cache. The 4 by 4 texture is stretched over the item's 8 by 8 area.
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(4, 4, {0, 0, 255, 255}));
    backend->AcquireResource(L"screen") = TextureResource(SolidTexture(2, 2, {0, 255, 0, 255}));
    const auto pixels = Rendered(state);
    // The points lie inside the first item, in the gap between the items, inside the second item,
    // and above it. The second item covers x 12 to 15 and y 4 to 7, so (14, 6) is in it and (14,
    // 1) is not.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 3), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 10, 2), ClearBgra()));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 6), {0, 255, 0, 255}));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 1), ClearBgra()));
}

TEST_F(SceneTextureTest, ItemsWithoutATextureAndAudioSourcesDrawNothing)
{
    SceneRenderState state = StateWith({Source(L"cam"), Source(L"mic", 6)},
                                       {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8),
                                                        PlacedItem(L"b", L"mic", 1, 0, 0, 16, 8)})});
    // The audio source does have a texture and would turn the whole target green if it were drawn.
    // The camera has none. The two reasons for drawing nothing are thus tested in one picture.
    backend->AcquireResource(L"mic") = TextureResource(SolidTexture(2, 2, {0, 255, 0, 255}));
    const auto pixels = Rendered(state);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), ClearBgra()));

    // Preparation makes nothing for an audio source.
    SourceFrameCache cache;
    std::set<std::wstring> preparing;
    auto target = FrameTarget(4, 4);
    // Removes the planted texture, so any entry found after the call would have been made by the
    // preparation.
    backend->SourceTextures().clear();
    backend->PrepareSource(*device, *target, state, L"mic", L"L", &cache, preparing, true);
    EXPECT_TRUE(backend->SourceTextures().empty());
    EXPECT_TRUE(preparing.empty());
}

TEST_F(SceneTextureTest, AHintedTextureDrawsPremultipliedOnlyOnANormalItem)
{
    // Half-transparent red whose colour is already multiplied by its alpha.
    const std::array<std::uint8_t, 4> texel{0, 0, 128, 128};
    const auto clear = ClearBgra();
    // About 0.502. The red value 128 counts in full when the texture is taken as premultiplied,
    // but as about 64 when it is multiplied by alpha while drawing. The gap between the two is far
    // wider than the tolerance of 2.
    const double a = 128.0 / 255.0;
    // The colour is added as it stands and only the background is weakened by the alpha.
    const auto premultiplied = [&](int i, double source) {
        return static_cast<std::uint8_t>(std::lround(source + clear[i] * (1 - a)));
    };
    // The usual blend for straight alpha: the source colour is multiplied by its alpha here, once.
    const auto sourceOver = [&](int i, double source) {
        return static_cast<std::uint8_t>(std::lround(source * a + clear[i] * (1 - a)));
    };
    struct Case
    {
        const char* name;
        bool hint;
        std::int32_t blendingMode;
        std::array<std::uint8_t, 4> expected;
    };
    // The third case has the hint set but must still give the straight-alpha result, about 64
    // added to the background's red and capped at 255. Blue and green stay at the clear colour
    // because the texel has none of either.
    const std::vector<Case> cases{
        {"hinted on a normal item", true, 0,
         {premultiplied(0, 0), premultiplied(1, 0), premultiplied(2, 128), 255}},
        {"plain on a normal item", false, 0, {sourceOver(0, 0), sourceOver(1, 0), sourceOver(2, 128), 255}},
        // Additive: source × alpha added to the destination.
        {"hinted with additive blending", true, 1,
         {clear[0], clear[1], static_cast<std::uint8_t>(std::min(255L, std::lround(128 * a + clear[2]))), 255}},
    };
    for (const Case& c : cases)
    {
        SceneRenderItem item = PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8);
        item.blendingMode = c.blendingMode;
        const SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {item})});
        SourceTextureResource resource = TextureResource(SolidTexture(2, 2, texel));
        resource.blendHint = c.hint;
        backend->AcquireResource(L"cam") = resource;
        const auto pixels = Rendered(state);
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), c.expected, 2)) << c.name;
    }
}

TEST_F(SceneTextureTest, AScenesTextureIsRenderedOncePerFrameScopeAndStamp)
{
    // "main" shows the scene "inner" twice through one scene source.
    SceneRenderSource nested = Source(L"nest", 14);
    nested.displayedSceneId = L"inner";
    const SceneRenderState state =
        StateWith({Source(L"cam"), nested},
                  {Scene(L"main", {PlacedItem(L"a", L"nest", 0, 0, 0, 8, 8), PlacedItem(L"b", L"nest", 1, 8, 0, 8, 8)}),
                   Scene(L"inner", {PlacedItem(L"c", L"cam", 0, 0, 0, 16, 8)})});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
    auto target = FrameTarget(16, 8);
    std::set<std::wstring> preparing;
    // The pointer leads into the state, which must stay alive and unchanged while it is in use.
    const SceneRenderScene* inner = Composition::FindScene(state, L"L", L"inner");
    ASSERT_NE(inner, nullptr);

    backend->SetRenderFrameScope(1);
    // Same scope, same scene, same background, same key: the second call finds the first call's
    // texture and draws nothing. Its content revision stays at 1, so users of the texture can tell
    // that the picture did not change.
    for (int i = 0; i < 2; ++i)
    {
        backend->RenderSceneToTexture(*device, *target, state, *inner, L"inner-texture", nullptr, false);
    }
    EXPECT_EQ(backend->SceneTextureRenders(), 1u);
    EXPECT_EQ(backend->SceneTextureReuses(), 1u);
    EXPECT_EQ(backend->SourceTextures().at(L"inner-texture").contentRevision, 1u);
    EXPECT_EQ(backend->SourceTextures().at(L"inner-texture").textureIdentity, 3u);

    // Another stamp (a transparent background) or another scope renders again.
    backend->RenderSceneToTexture(*device, *target, state, *inner, L"inner-texture", nullptr, true);
    EXPECT_EQ(backend->SceneTextureRenders(), 2u);
    // The background flag stays true from the call before, so the scope is the only thing that
    // differs.
    backend->SetRenderFrameScope(2);
    backend->RenderSceneToTexture(*device, *target, state, *inner, L"inner-texture", nullptr, true);
    EXPECT_EQ(backend->SceneTextureRenders(), 3u);
    // Without a frame scope nothing is reused.
    backend->SetRenderFrameScope(0);
    backend->RenderSceneToTexture(*device, *target, state, *inner, L"inner-texture", nullptr, true);
    backend->RenderSceneToTexture(*device, *target, state, *inner, L"inner-texture", nullptr, true);
    EXPECT_EQ(backend->SceneTextureRenders(), 5u);
    CommitAndWait(*target);

    // The feed prepares the nested scene once for both items and shows it in each.
    backend->SetRenderFrameScope(7);
    const std::uint64_t renders = backend->SceneTextureRenders();
    const auto pixels = Rendered(state);
    EXPECT_EQ(backend->SceneTextureRenders(), renders + 1);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 13, 4), {0, 0, 255, 255}));
}

TEST_F(SceneTextureTest, ASceneWithoutWidthOrHeightRendersItsTexturesOnePixelInThatDirection)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t renderedWidth;
        std::uint32_t renderedHeight;
    };
    // A zero becomes one and the other side is kept: 0 by 8 renders as 1 by 8, and 0 by 0 as 1 by
    // 1. Metal cannot create a texture with a side of zero.
    const Case cases[] = {{0, 8, 1, 8}, {16, 0, 16, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SceneRenderScene scene = Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)});
        scene.width = c.width;
        scene.height = c.height;
        // A filter on the scene makes the backend render the scene into an input texture and
        // filter it into an output texture, so the size rule is checked along that path as well.
        scene.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})};
        const SceneRenderState state = StateWith({Source(L"cam")}, {scene});
        // The keys are the same in each case. Without this, textures of the previous size could
        // satisfy the lookups.
        backend->SourceTextures().clear();
        backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
        auto target = FrameTarget(4, 4);
        std::set<std::wstring> preparing;
        const SceneRenderScene& prepared = *Composition::FindScene(state, L"L", L"main");
        backend->PrepareScene(*device, *target, state, prepared, nullptr, preparing);
        backend->RenderSceneToTexture(*device, *target, state, prepared, L"main-texture", nullptr, false);
        CommitAndWait(*target);

        // The size is stated in three places: in the resource, in its format and by the texture
        // itself. They must agree, since a user of the entry may go by any of them.
        const auto& input = backend->SourceTextures().at(FilterComposition::SceneFilterInputTextureKey(L"L", L"main"));
        EXPECT_EQ(std::make_pair(input.width, input.height), std::make_pair(c.renderedWidth, c.renderedHeight));
        EXPECT_EQ(std::make_pair(input.format.width, input.format.height),
                  std::make_pair(c.renderedWidth, c.renderedHeight));
        ASSERT_NE(input.Texture(), nullptr);
        EXPECT_EQ(std::make_pair(input.Texture()->Width(), input.Texture()->Height()),
                  std::make_pair(c.renderedWidth, c.renderedHeight));
        EXPECT_TRUE(backend->SourceTextures().contains(FilterComposition::SceneFilterOutputTextureKey(L"L", L"main")))
            << "the scene's filters ran on the one-pixel input";
        const auto& texture = backend->SourceTextures().at(L"main-texture");
        EXPECT_EQ(std::make_pair(texture.width, texture.height), std::make_pair(c.renderedWidth, c.renderedHeight));
    }
}

TEST_F(SceneTextureTest, ASceneThatShowsItselfIsPreparedOnce)
{
    SceneRenderSource self = Source(L"self", 14);
    self.displayedSceneId = L"main";
    // This item covers the whole scene and lies on top of the others. If the missing scene
    // produced any opaque picture, it would hide everything checked below.
    SceneRenderSource missing = Source(L"ghost", 14);
    missing.displayedSceneId = L"nowhere";
    const SceneRenderState state = StateWith(
        {Source(L"cam"), self, missing},
        {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8), PlacedItem(L"b", L"self", 1, 8, 0, 8, 8),
                         PlacedItem(L"c", L"ghost", 2, 0, 0, 16, 8)})});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
    backend->SetRenderFrameScope(1);
    const auto pixels = Rendered(state);
    // The scene rendered itself once as the source's picture, without its own picture in it.
    EXPECT_EQ(backend->SceneTextureRenders(), 1u);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), {0, 0, 255, 255}));
    // The 16-pixel-wide scene is drawn 8 wide, starting at x 8, so each target pixel covers two of
    // the scene. Pixel 9 shows the scene near x 3, inside the camera item; pixel 14 shows it near
    // x 13, where the scene's own picture was left out.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 9, 4), {0, 0, 255, 255})) << "the left half of the scene, shrunk";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 4), ClearBgra()));
    EXPECT_FALSE(backend->SourceTextures().contains(Composition::LayoutScopedTextureKey(L"L", L"ghost")))
        << "a source showing a missing scene produces nothing";
}

TEST_F(SceneTextureTest, VideoSourcesTakeNewFramesOnlyAndKeepTheirPictureWithoutACache)
{
    SourceFrameCache cache;
    auto texture = SolidTexture(4, 4, {0, 0, 255, 255});
    auto sink = cache.CreateVideoSink(L"cam", 4, nullptr);
    // The frame carries a handle to the texture and the registry id of the device it lives on. The
    // local pointer keeps the texture alive for as long as the frame is used.
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), device->AdapterInfo()->registryId);
    view.sequenceNumber = 1;
    ASSERT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0u);
    // "stray" has no source in the state: its frames are still taken by its id.
    auto straySink = cache.CreateVideoSink(L"stray", 4, nullptr);
    ASSERT_EQ(straySink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0u);
    const SceneRenderState state = StateWith(
        {Source(L"cam")},
        {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8), PlacedItem(L"b", L"stray", 1, 8, 0, 8, 8)})});

    auto pixels = Rendered(state, &cache);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), {0, 0, 255, 255}));
    ASSERT_TRUE(backend->SourceTextures().contains(L"cam"));
    // Comparing pointers shows that no copy was made: the entry holds the very texture that was
    // submitted.
    EXPECT_EQ(backend->SourceTextures().at(L"cam").Texture(), texture) << "drawn straight from the frame";

    // The same frame again is not taken anew; without a cache the picture stays.
    pixels = Rendered(state, nullptr);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), {0, 0, 255, 255}));
    EXPECT_EQ(backend->SourceTextures().at(L"cam").contentRevision, 1u);
}

TEST_F(SceneTextureTest, APointwiseFilterIsAppliedInTheItemsOwnDraw)
{
    // An opacity filter of 0.5 on an opaque red source gives half red over the clear
    // colour without a filter texture, whether or not the picture is premultiplied.
    SceneRenderSource cam = Source(L"cam");
    cam.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})};
    const auto clear = ClearBgra();
    // The source is opaque, so its premultiplied and straight colours are equal and one expected
    // value fits both hints. The filter must scale colour and alpha in step to keep that true.
    for (const bool hint : {false, true})
    {
        for (const double itemOpacity : {1.0, 0.5})
        {
            SceneRenderItem item = PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8);
            item.opacity = itemOpacity;
            const SceneRenderState state = StateWith({cam}, {Scene(L"main", {item})});
            SourceTextureResource resource = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
            resource.blendHint = hint;
            backend->SourceTextures().clear();
            backend->AcquireResource(L"cam") = resource;
            const auto pixels = Rendered(state);
            // The filter's and the item's opacity multiply. With both at 0.5 the weight is 0.25,
            // so red becomes about 64 plus three quarters of the clear colour's red.
            const double a = 0.5 * itemOpacity;
            const std::array<std::uint8_t, 4> expected{static_cast<std::uint8_t>(std::lround(clear[0] * (1 - a))),
                                                       static_cast<std::uint8_t>(std::lround(clear[1] * (1 - a))),
                                                       static_cast<std::uint8_t>(std::lround(255 * a + clear[2] * (1 - a))),
                                                       255};
            EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), expected, 2)) << hint << " " << itemOpacity;
            // The table was cleared before the case, so the planted camera texture is the single
            // entry expected. A separate filter pass would have added another.
            EXPECT_EQ(backend->SourceTextures().size(), 1u) << "no filter texture was made";
        }
    }
}

TEST_F(SceneTextureTest, AnOutputTransformShowsOnlyTheProgramCompositionOnItsPadding)
{
    const SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8)})});
    // Red for the scene, green for the composition and blue for the padding, so each pixel tells
    // which of the three it came from.
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
    // The backend receives the composition as an untyped pointer, so the object behind it has to
    // be a SourceTextureResource; the compiler cannot check that.
    auto program = std::make_shared<SourceTextureResource>(TextureResource(SolidTexture(16, 8, {0, 255, 0, 255})));
    GraphicsOutputTransform transform;
    transform.enabled = true;
    // The content is 16 by 8 in a target of 16 by 16, so it fills rows 4 to 11 and leaves four
    // rows of padding above and below. Rows 1 and 14 are padding, row 8 is content.
    transform.contentWidth = 16;
    transform.contentHeight = 8;
    transform.scaleMode = 1;
    transform.paddingColor = 0xFF0000FFu;
    auto target = FrameTarget(16, 16);
    backend->RenderDisplayFeed(*device, *target, 16, 16, 2, ProgramFeed(), state, nullptr, nullptr, nullptr, 1.0,
                               program, &transform);
    CommitAndWait(*target);
    const auto pixels = target->Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 1), {255, 0, 0, 255})) << "padding";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 8), {0, 255, 0, 255})) << "the composition, not the scene";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 14), {255, 0, 0, 255})) << "padding";

    // Without the transform the composition fills the scene's viewport.
    auto plain = FrameTarget(16, 8);
    backend->RenderDisplayFeed(*device, *plain, 16, 8, 2, ProgramFeed(), state, nullptr, nullptr, nullptr, 1.0,
                               program, nullptr);
    CommitAndWait(*plain);
    EXPECT_TRUE(NearPixel(Pixel(plain->Texture()->ReadBack(), 16, 3, 3), {0, 255, 0, 255}));
}

TEST_F(SceneTextureTest, AShaderVisibilityTransitionRunsBetweenTheItemAndTransparency)
{
    struct Case
    {
        bool show;
        double progress;
        bool itemShown;
    };
    // Showing runs from transparent to the item and hiding runs the other way, so progress 0 of
    // one looks like progress 1 of the other. Only the ends are checked, where the result does not
    // depend on the shader's pattern.
    for (const Case c : {Case{true, 0.0, false}, Case{true, 1.0, true}, Case{false, 0.0, true}, Case{false, 1.0, false}})
    {
        SceneRenderItem item = PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8);
        item.visibilityTransition.active = true;
        item.visibilityTransition.kind = 9;
        item.visibilityTransition.show = c.show;
        item.visibilityTransition.progress = c.progress;
        const SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {item})});
        backend->SourceTextures().clear();
        backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
        const auto pixels = Rendered(state);
        const auto expected = c.itemShown ? std::array<std::uint8_t, 4>{0, 0, 255, 255} : ClearBgra();
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), expected)) << c.show << " at " << c.progress;
        // The transparent side of the transition needs a texture to sample, and one pixel is
        // enough for that. The hint marks it as premultiplied.
        const auto& placeholder =
            backend->SourceTextures().at(MetalSceneRendererBackend::SceneItemShaderTransitionTransparentKey(L"L", L"a"));
        EXPECT_TRUE(placeholder.blendHint);
        EXPECT_EQ(placeholder.width, 1u);
    }
}

TEST_F(SceneTextureTest, SourceDisplaysShowTheCheckerboardByTheStatesRules)
{
    // When the setting covers all types, only the flag decides and the list is ignored. Otherwise
    // only the list decides and the flag is ignored. The second and fourth cases each set the
    // ignored input the other way, to show that it has no effect.
    struct Case
    {
        const char* name;
        bool checkerboard;
        bool forAllTypes;
        std::vector<std::uint32_t> kinds;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"the flag alone", true, true, {}, true},
        {"flag off", false, true, {0}, false},
        {"listed kind", false, false, {0}, true},
        {"unlisted kind", true, false, {1}, false},
    };
    for (const Case& c : cases)
    {
        // The camera gets no texture, so nothing covers the background of its display.
        SceneRenderState state = StateWith({Source(L"cam")}, {});
        state.previewBackgroundCheckerboard = c.checkerboard;
        state.previewBackgroundForAllTypes = c.forAllTypes;
        state.checkerboardSourceTypes = c.kinds;
        DisplayFeedDescriptor feed;
        feed.kind = 4;
        feed.sourceId = L"cam";
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 8, feed, state, nullptr, nullptr, nullptr, 1.0, nullptr,
                                   nullptr);
        CommitAndWait(*target);
        const auto pixels = target->Texture()->ReadBack();
        // The two points fall on squares of different shades. Both shades are light, which also
        // tells the checkerboard from the opaque black drawn without it.
        const auto first = Pixel(pixels, 16, 1, 1);
        const auto second = Pixel(pixels, 16, 13, 1);
        if (c.drawn)
        {
            EXPECT_NE(first, second) << c.name;
            EXPECT_GT(first[0], 180) << c.name;
            EXPECT_GT(second[0], 180) << c.name;
        }
        else
        {
            EXPECT_EQ(first, (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << c.name << ": opaque black";
        }
    }
}

TEST_F(SceneTextureTest, TheScopeFeedDrawsFromThePreviewSceneItRendered)
{
    const SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)})});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
    DisplayFeedDescriptor feed;
    feed.kind = 7;
    feed.sourceId = L"RGB parade";
    auto target = FrameTarget(16, 8);
    const DisplayRenderState result = backend->RenderDisplayFeed(*device, *target, 16, 8, 6, feed, state, nullptr,
                                                                 nullptr, nullptr, 1.0, nullptr, nullptr);
    EXPECT_TRUE(result.Resolved);
    CommitAndWait(*target);
    // The feed first renders the preview scene into a channel texture of the layout, and the scope
    // is computed from that. The lookup throws if that step was skipped.
    const auto& scope = backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"scope-preview"));
    EXPECT_EQ(scope.contentRevision, 1u);
    EXPECT_EQ(scope.textureIdentity, 3u);
    EXPECT_FALSE(scope.blendHint);
    ASSERT_TRUE(scope.Texture());
    const auto preview = scope.Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(preview, 16, 2, 2), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(Pixel(preview, 16, 12, 2), ClearBgra()));
    const auto pixels = target->Texture()->ReadBack();
    // Only shows that something was drawn over the clear colour, and leaves the shape of the scope
    // open. The tolerance of 2 keeps rounding from counting as a difference.
    bool differsFromClear = false;
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            differsFromClear = differsFromClear || !NearPixel(Pixel(pixels, 16, x, y), ClearBgra(), 2);
        }
    }
    EXPECT_TRUE(differsFromClear) << "the scope replaced the cleared target";
}

TEST_F(SceneTextureTest, ASimplifiedScenePreviewDrawsTheSchematicInsteadOfTheScene)
{
    SceneRenderState state =
        StateWith({Source(L"cam")}, {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)})});
    // This setting is not enough by itself: the feed must carry the preview flag too, as the
    // second render shows.
    state.simplifiedScenePreview = true;
    DisplayFeedDescriptor feed;
    feed.kind = 3;
    feed.sceneId = L"main";
    // Changes the shared feed before each render, so the flags are the only difference between the
    // two pictures.
    const auto render = [&](std::uint8_t flags) {
        feed.flags = flags;
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 5, feed, state, nullptr, nullptr, nullptr, 1.0, nullptr,
                                   nullptr);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    };
    const SceneRenderScene* scene = Composition::FindScene(state, L"L", L"main");
    // Built for the same 16 by 8 size as the target, so the positions worked out below match the
    // pixels drawn.
    const auto rectangles = Composition::BuildSimplifiedScenePreview(state, *scene, 16, 8);
    ASSERT_FALSE(rectangles.empty());
    const std::uint32_t last = rectangles.back().Color;
    const auto schematic = render(kDisplayFeedSimplifiedPreviewFlag);
    // The last rectangle is drawn last: its colour shows at its centre.
    const auto& v = rectangles.back().Vertices;
    // Averages two corners to get the centre, then turns the range -1 to 1 into pixels. A centre
    // at x -0.5 gives (-0.5 + 1) / 2 * 16 = 4. For y the direction flips, since clip space points
    // up and rows count down: 0.5 gives (1 - 0.5) / 2 * 8 = 2.
    const auto x = static_cast<std::uint32_t>(((v[0] + v[12]) / 2 + 1) / 2 * 16);
    const auto y = static_cast<std::uint32_t>((1 - (v[1] + v[13]) / 2) / 2 * 8);
    const auto color = Composition::OutputPaddingColor(last);
    const auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0F)); };
    // The minimum keeps a centre on the far edge inside the picture. The colour comes as red,
    // green, blue, alpha and the pixels as blue, green, red, alpha, hence the swapped indexes.
    EXPECT_TRUE(NearPixel(Pixel(schematic, 16, std::min(x, 15u), std::min(y, 7u)),
                          {byte(color[2]), byte(color[1]), byte(color[0]), byte(color[3])}));
    // Without the flag the scene itself is drawn: its item has no picture, so the clear colour.
    const auto plain = render(0);
    EXPECT_TRUE(NearPixel(Pixel(plain, 16, std::min(x, 15u), std::min(y, 7u)), ClearBgra()));
}

TEST_F(SceneTextureTest, ABrowserTransitionNeedsItsPagesFrameOnDisplaysThatShowTheTransition)
{
    SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)}),
                                                          Scene(L"next", {PlacedItem(L"b", L"cam", 0, 8, 0, 8, 8)})});
    state.transition.sequence = 5;
    state.transition.running = true;
    state.transition.kind = 10;
    state.transition.fromSceneId = L"main";
    state.transition.toSceneId = L"next";
    GraphicsTransitionSnapshot transition;
    // The same number as the sequence in the state, so the snapshot and the state describe the
    // same transition.
    transition.generation = 5;
    transition.active = true;
    transition.kind = 10;
    transition.progress = 0.5;
    transition.browser.feedId = L"page";
    // Returns what the render threw, or an empty Thrown if it succeeded, so refusals and successes
    // are compared in the same way. The target is committed in either case, so a failed render
    // leaves no open work behind for the next one.
    const auto render = [&](std::uint32_t displayKind, std::uint32_t feedKind, SourceFrameCache* cache) {
        DisplayFeedDescriptor feed;
        feed.kind = feedKind;
        feed.sceneId = L"main";
        auto target = FrameTarget(16, 8);
        const Thrown thrown = ThrownBy([&] {
            backend->RenderDisplayFeed(*device, *target, 16, 8, displayKind, feed, state, cache, &transition, nullptr,
                                       1.0, nullptr, nullptr);
        });
        CommitAndWait(*target);
        return thrown;
    };
    // Two different failures: no cache was passed at all, or there is a cache but the page has not
    // delivered a frame to it yet.
    const Thrown noSource{"The Metal Browser transition frame source is unavailable.", 22};
    const Thrown notReady{"The Metal Browser transition frame is not ready.", 35};
    EXPECT_EQ(render(2, 2, nullptr), noSource) << "the program shows its transition";
    EXPECT_EQ(render(3, 5, nullptr), Thrown{}) << "a multiview display shows none";
    EXPECT_EQ(render(1, 1, nullptr), noSource) << "a preview outside studio mode shows the program";
    // Stays on for the rest of the test. It takes the transition from the preview only, so the
    // program renders below still need the page's frame.
    state.studioMode = true;
    EXPECT_EQ(render(1, 1, nullptr), Thrown{}) << "a preview in studio mode shows none";

    SourceFrameCache cache;
    EXPECT_EQ(render(2, 2, &cache), notReady);
    auto texture = SolidTexture(4, 4, {0, 0, 255, 255});
    auto sink = cache.CreateVideoSink(L"page", 4, nullptr);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), device->AdapterInfo()->registryId);
    ASSERT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(render(2, 2, &cache), Thrown{});
    ASSERT_TRUE(backend->SourceTextures().contains(L"page"));
    EXPECT_EQ(backend->SourceTextures().at(L"page").Texture(), texture);
    // No new frame was submitted since the last render, so the picture must come from the one
    // already taken. A page that stands still therefore does not stop the transition.
    EXPECT_EQ(render(2, 2, &cache), Thrown{}) << "the page keeps its last frame";
}

TEST_F(SceneTextureTest, PairedTransitionsRenderTheirOutgoingAndIncomingScenesAlone)
{
    // The outgoing scene has its item on the left half and the incoming one on the right, so a
    // pixel in each half shows whether the two were mixed.
    SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)}),
                                                          Scene(L"next", {PlacedItem(L"b", L"cam", 0, 8, 0, 8, 8)})});
    state.transition.sequence = 5;
    state.transition.running = true;
    state.transition.kind = 8;
    state.transition.fromSceneId = L"main";
    state.transition.toSceneId = L"next";
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, {0, 0, 255, 255}));
    GraphicsTransitionSnapshot transition;
    transition.generation = 5;
    transition.active = true;
    transition.kind = 8;
    transition.progress = 0.3;
    auto target = FrameTarget(16, 8);
    backend->RenderDisplayFeed(*device, *target, 16, 8, 2, ProgramFeed(), state, nullptr, &transition, nullptr, 1.0,
                               nullptr, nullptr);
    CommitAndWait(*target);
    // The two inputs of the transition are read instead of the target, so the result depends
    // neither on the progress of 0.3 nor on how the shader mixes them.
    const auto& from = backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-from"));
    const auto& to = backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-to"));
    const auto fromPixels = from.Texture()->ReadBack();
    const auto toPixels = to.Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(fromPixels, 16, 2, 4), {0, 0, 255, 255}));
    // An alpha of 0 outside the item means that the scene was rendered over nothing, and not over
    // the clear colour, which would cover whatever the transition is laid on.
    EXPECT_EQ(Pixel(fromPixels, 16, 12, 4)[3], 0) << "scene sets render on transparency";
    EXPECT_TRUE(NearPixel(Pixel(toPixels, 16, 12, 4), {0, 0, 255, 255}));
    EXPECT_EQ(Pixel(toPixels, 16, 2, 4)[3], 0);

    EXPECT_EQ(from.contentRevision, 1u);
}

TEST_F(SceneTextureTest, AFailureAfterTheFrameBeganCancelsItAndStillReleasesTheFrames)
{
    // The scene has one item more than a frame may draw, which fails the drawing after
    // the feed's frame began; its source's frame asked for a release signal.
    SourceFrameCache cache;
    auto texture = SolidTexture(4, 4, {0, 0, 255, 255});
    auto release = Gpu::SharedEvent::Create(device->Device());
    auto sink = cache.CreateVideoSink(L"cam", 4, nullptr);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), device->AdapterInfo()->registryId);
    // The sender asks for the value 8 to be signalled on this event once its frame is no longer
    // needed. A sender that waits for the signal before reusing the texture would hang if it were
    // lost.
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    view.synchronization.waitEvent = release->Handle();
    view.synchronization.releaseValue = 8;
    ASSERT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0u);
    std::vector<SceneRenderItem> items;
    // One item over the limit, all of them showing the same source. The feed's frame has begun and
    // the source's frame has been taken by the time the last draw is refused.
    for (std::uint32_t i = 0; i < FrameEncoder::kMaximumDraws + 1; ++i)
    {
        items.push_back(PlacedItem(L"item" + std::to_wstring(i), L"cam", i, 0, 0, 8, 8));
    }
    const SceneRenderState state = StateWith({Source(L"cam")}, {Scene(L"main", std::move(items))});
    auto target = FrameTarget(16, 8);
    EXPECT_EQ(ThrownBy([&] { Render(*target, state, &cache); }),
              (Thrown{"The Metal compositor frame exceeds its bounded draw budget.", 12}));
    // If the encoder stayed active, the next frame on this backend would meet one that had never
    // ended.
    EXPECT_FALSE(backend->Encoder(*device).Active()) << "the frame was cancelled";
    // The target must not pass for a finished picture, as only part of the scene was drawn.
    EXPECT_FALSE(target->ContentComplete());
    // The release is checked only after this wait, because the signal may be given by work that
    // the GPU still has to complete.
    CommitAndWait(*target);
    EXPECT_EQ(release->SignaledValue(), 8u);
}
