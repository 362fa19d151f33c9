/*
 * Renders display feeds on small targets and checks single pixels against colours worked out on
 * the CPU. The builders make a state whose scenes show one solid colour each, so a pixel tells
 * which scene, layer or document reached it. SetUp stores the solid textures under the source ids,
 * RenderProgram takes a state through the whole feed path, and Drawn runs single draw calls inside
 * a frame of its own. Program transitions need both the state's transition record and a matching
 * snapshot, while a channel layer carries its transition itself.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/composition/PreviewOverlay.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/support/TemporaryFolder.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
using Color = std::array<double, 4>; // b, g, r, a as 0..1

// Bytes are in blue, green, red, alpha order, as in the targets that are read back.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};

SceneRenderScene Scene(std::wstring id, std::wstring sourceId)
{
    SceneRenderScene scene;
    scene.id = std::move(id);
    // Scenes, layers and the state all use the layout "L", and the same name is the first part of
    // the keys under which the program transition pictures are looked up below.
    scene.layoutId = L"L";
    scene.width = 16;
    scene.height = 8;
    // scene.id has been filled by now, so the item id can be built from it: "main" gives
    // "main-item". The item covers the whole 16 x 8 canvas.
    scene.items = {PlacedItem(scene.id + L"-item", std::move(sourceId), 0, 0, 0, 16, 8)};
    return scene;
}

SceneRenderSource Source(std::wstring id)
{
    SceneRenderSource source;
    // The id has to be one of the keys filled in SetUp, since that is where the source's picture
    // comes from.
    source.id = std::move(id);
    return source;
}

// The program scene "main" shows "cam"; "red-scene" and "green-scene" show the sources
// "red" and "green", full canvas each.
SceneRenderState BaseState()
{
    SceneRenderState state;
    state.generation = 9;
    state.layoutId = L"L";
    // Program and preview start on the same scene. Tests that must tell them apart set their own
    // ids.
    state.programSceneId = L"main";
    state.previewSceneId = L"main";
    SharedList<SceneRenderSource> sources;
    for (const wchar_t* id : {L"cam", L"red", L"green"})
    {
        sources.push_back(Source(id));
    }
    state.sources = std::move(sources);
    SharedList<SceneRenderScene> scenes;
    scenes.push_back(Scene(L"main", L"cam"));
    scenes.push_back(Scene(L"red-scene", L"red"));
    scenes.push_back(Scene(L"green-scene", L"green"));
    state.scenes = std::move(scenes);
    return state;
}

ChannelLayerRenderDefinition Layer(std::wstring id, ChannelLayerRenderKind kind, std::vector<std::wstring> scenes)
{
    ChannelLayerRenderDefinition layer;
    layer.layerId = std::move(id);
    layer.channelId = L"L";
    layer.layoutId = L"L";
    layer.kind = kind;
    // Layout and placement have the same size, so the layer covers the whole feed unless a test
    // changes its placement.
    layer.layoutWidth = 16;
    layer.layoutHeight = 8;
    layer.placementWidth = 16;
    layer.placementHeight = 8;
    layer.sceneIds = std::move(scenes);
    return layer;
}

// A layer crossing from the red scene to the green one.
ChannelLayerRenderDefinition CrossingLayer(std::int32_t kind, double progress, std::int32_t alpha)
{
    // The layer's own scene list names the incoming scene alone. The outgoing one is reachable
    // just through the transition.
    ChannelLayerRenderDefinition layer = Layer(L"lower-third", ChannelLayerRenderKind::Overlay, {L"green-scene"});
    // Alpha runs from 0 to 255: 204 gives an opacity of 0.8, so the blue program scene shows
    // through by a fifth.
    layer.alpha = alpha;
    SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
    transition.active = true;
    transition.kind = kind;
    transition.progress = progress;
    // The two lists hold scene ids here, not the ids of items within a scene.
    transition.fromItemIds = {L"red-scene"};
    transition.toItemIds = {L"green-scene"};
    return layer;
}

Color Of(const Bgra& bgra)
{
    return {bgra[0] / 255.0, bgra[1] / 255.0, bgra[2] / 255.0, bgra[3] / 255.0};
}

Bgra Bytes(const Color& color)
{
    Bgra bytes{};
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Clamping comes first so that the rounded value fits a byte. lround takes halves away
        // from zero: 0.5 * 255 = 127.5 becomes 128.
        bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(color[i], 0.0, 1.0) * 255.0));
    }
    return bytes;
}

// An opaque picture drawn over `under` at `opacity` (premultiplied or straight alike).
Color Over(const Color& picture, double opacity, const Color& under)
{
    Color out{};
    // The picture counts as opaque, so its own alpha is not read. Red at 0.8 over opaque blue
    // gives red 0.8, blue 0.2 and alpha 0.8 + 0.2 = 1.
    for (std::size_t i = 0; i < 3; ++i)
    {
        out[i] = picture[i] * opacity + under[i] * (1.0 - opacity);
    }
    out[3] = opacity + under[3] * (1.0 - opacity);
    return out;
}

// A running program transition of that kind from the red scene to the green one.
GraphicsTransitionSnapshot RunningTransition(SceneRenderState& state, std::int32_t kind, double progress)
{
    // Changes the caller's state as well as returning the snapshot. The sequence here and the
    // generation below carry the same 7, and kind is set in both, so that the two records describe
    // one transition. Progress exists in the snapshot alone.
    state.transition.sequence = 7;
    state.transition.running = true;
    state.transition.kind = kind;
    state.transition.fromSceneId = L"red-scene";
    state.transition.toSceneId = L"green-scene";
    GraphicsTransitionSnapshot transition;
    transition.generation = 7;
    transition.active = true;
    transition.kind = kind;
    transition.progress = progress;
    return transition;
}

DisplayFeedDescriptor ProgramFeed()
{
    DisplayFeedDescriptor feed;
    feed.kind = 2;
    return feed;
}

} // namespace

class FeedCompositeTest : public BackendTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below already use the backend and the device.
        BackendTest::SetUp();
        // The pictures are put straight into the backend's table, so no real source has to deliver
        // a frame. Each source has its own colour.
        backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
        backend->AcquireResource(L"red") = TextureResource(SolidTexture(2, 2, kRed));
        backend->AcquireResource(L"green") = TextureResource(SolidTexture(2, 2, kGreen));
    }

    std::vector<std::uint8_t> RenderProgram(const SceneRenderState& state,
                                            const GraphicsTransitionSnapshot* transition = nullptr)
    {
        // Without a snapshot the feed shows the state's program scene and its channel layers. The
        // target is new for each call, but textures made by earlier calls stay in the backend.
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 2, ProgramFeed(), state, nullptr, transition, nullptr, 1.0,
                                   nullptr, nullptr);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // Runs `draw` inside one frame on a fresh 16 x 8 target cleared to the clear colour.
    template <typename Draw> std::vector<std::uint8_t> Drawn(Draw draw)
    {
        auto target = FrameTarget(16, 8);
        FrameEncoder& encoder = backend->Encoder(*device);
        encoder.Begin(*target, kClear);
        try
        {
            draw(encoder);
        }
        catch (...)
        {
            // Cancels the open frame before passing the exception on. Otherwise the encoder would
            // still be in this frame when the next one begins, and tests that provoke several
            // errors in a row could not go on.
            encoder.Cancel();
            throw;
        }
        // The frame is submitted, then committed and waited for, and only then read, so the bytes
        // are those of the finished drawing.
        encoder.Submit();
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // A GPU-decoded stinger frame: a 32 x 8 atlas with the fill picture on the left half
    // and the matte on the right half.
    std::shared_ptr<GraphicsStingerVideoClip> StingerClip(const Bgra& fill, const Bgra& matteLeft,
                                                          const Bgra& matteRight)
    {
        std::vector<std::uint8_t> bytes(32 * 8 * 4);
        for (std::uint32_t y = 0; y < 8; ++y)
        {
            for (std::uint32_t x = 0; x < 32; ++x)
            {
                // Columns 0 to 15 hold the fill, 16 to 23 the left half of the matte and 24 to 31
                // its right half.
                const Bgra& texel = x < 16 ? fill : x < 24 ? matteLeft : matteRight;
                // Rows are 32 texels of 4 bytes: the first matte texel of row 1 starts at (1 * 32
                // + 16) * 4 = 192.
                std::memcpy(&bytes[(y * 32 + x) * 4], texel.data(), 4);
            }
        }
        auto atlas = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, 32, 8,
                                          Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        // EXPECT is used because the fatal ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(atlas->Replace(bytes, 32 * 4));
        GraphicsStingerVideoFrame frame;
        frame.AtlasWidth = 32;
        frame.AtlasHeight = 8;
        frame.FillWidth = 16;
        frame.FillHeight = 8;
        // The matte begins where the fill ends. Both parts are 16 x 8, the size of the target, so
        // target columns and matte columns correspond one to one.
        frame.MatteX = 16;
        frame.MatteWidth = 16;
        frame.MatteHeight = 8;
        frame.PixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        frame.ColorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
        frame.ColorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
        frame.TransferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
        frame.FrameStamp = 1;
        frame.Texture = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 32, 8, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                                 atlas->Handle(), device->AdapterInfo()->registryId)
                            .resource;
        // The texture record above is built from a raw handle. Keeping the shared pointer in the
        // frame lets the atlas live as long as the clip, beyond the end of this function.
        frame.RetainedTexture = atlas;
        auto clip = std::make_shared<GraphicsStingerVideoClip>();
        // With one frame in the clip the picture is the same at any progress, so a change in the
        // result comes from the scenes.
        clip->Frames.push_back(frame);
        return clip;
    }

    static std::wstring ChannelKey(std::wstring_view part)
    {
        return MetalSceneRendererBackend::ChannelResourceKey(Composition::LayoutScopedTextureKey(L"L", L"lower-third"),
                                                             part);
    }
};

TEST_F(FeedCompositeTest, AChannelLayerTransitionDrawsItsOutgoingAndIncomingPicturesByKind)
{
    const Color blue = Of(kBlue);
    const Color red = Of(kRed);
    const Color green = Of(kGreen);
    struct Case
    {
        const char* name;
        std::int32_t kind;
        double progress;
        double switchPoint;
        Color left;  // at (1, 1)
        Color right; // at (14, 6)
        bool stingerClip = false;
    };
    const double o = 204.0 / 255.0;
    // Fade through colour with switch point 0 works as 0.01: past it the incoming
    // picture rises and the black cover falls.
    const double rise = (0.5 - 0.01) / 0.99;
    // Worked from the inside out: green at 0.495 * 0.8 = 0.396 over blue, then black at 0.505 *
    // 0.8 = 0.404 on top. That leaves about 0.236 green and 0.360 blue, or bytes 60 and 92.
    const Color throughBlack = Over({0, 0, 0, 1}, o * (1.0 - rise), Over(green, rise * o, blue));
    const Color from = Over(red, o, blue);
    const Color to = Over(green, o, blue);
    // Red at 0.6 over blue gives red 0.6 and blue 0.4. Green at 0.2 over that gives green 0.2, red
    // 0.48 and blue 0.32. The order matters: drawing green first would leave other shares.
    const Color fade = Over(green, 0.25 * o, Over(red, 0.75 * o, blue));
    // Left and right differ just for the wipe and the slide, the two kinds that split the picture.
    // At half way the edge is in the middle, far from both probes. In the slide the incoming
    // picture is on the right, in the wipe on the left.
    const std::vector<Case> cases = {
        {"fade at 0.25 draws from at 0.75 and to at 0.25 of the layer opacity", 2, 0.25, 0.5, fade, fade},
        {"fade at 1 shows the incoming scene alone", 2, 1.0, 0.5, to, to},
        {"cut before the end shows the outgoing scene", 1, 0.9, 0.5, from, from},
        {"cut at the end shows the incoming scene", 1, 1.0, 0.5, to, to},
        {"fade through colour with switch point 0", 7, 0.5, 0.0, throughBlack, throughBlack},
        {"luma wipe from left to right at half way", 8, 0.5, 0.5, to, from},
        {"a slide pushes the outgoing picture out as the incoming one comes in", 4, 0.5, 0.5, from, to},
        {"a stinger without a clip draws only a colour cover", 6, 0.25, 0.5, blue, blue},
        {"a stinger before its switch point", 6, 0.25, 0.5, from, from, true},
        {"a stinger after its switch point", 6, 0.75, 0.5, to, to, true},
    };
    for (const Case& c : cases)
    {
        SceneRenderState state = BaseState();
        ChannelLayerRenderDefinition layer = CrossingLayer(c.kind, c.progress, 204);
        SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
        // The switch point belongs to the fade through colour. The stinger has its own point, set
        // below to 0.5, so its cases at 0.25 and 0.75 lie on either side of it.
        transition.switchPoint = c.switchPoint;
        // The top byte is alpha, so this is opaque black, the cover colour that throughBlack is
        // worked out with.
        transition.color = 0xFF000000u;
        transition.lumaWipePattern = 1;
        // No softness gives a hard edge, so the probes show pure scene colours and no blend.
        transition.effect.lumaSoftness = 0.0;
        transition.stingerPoint = 0.5;
        if (c.stingerClip)
        {
            // The fill is fully transparent. An opaque one would hide which of the two scenes lies
            // below it.
            transition.stingerClip = StingerClip({0, 0, 0, 0}, {}, {});
        }
        SharedList<ChannelLayerRenderDefinition> layers;
        layers.push_back(layer);
        state.channelLayers = std::move(layers);
        // No snapshot is passed: the program scene stands still in blue and the layer's transition
        // is the one thing that moves.
        const auto pixels = RenderProgram(state);
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 1, 1), Bytes(c.left))) << c.name;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 6), Bytes(c.right))) << c.name;
        EXPECT_EQ(backend->SourceTextures().contains(
                      MetalSceneRendererBackend::ChannelResourceKey(L"lower-third", L"stinger-content")),
                  c.stingerClip)
            << c.name << ": the layer's stinger frame is cut under the layer's own key";
        // The backend is shared by all cases, so a picture left by this one would make the check
        // above pass or fail wrongly in the next.
        backend->SourceTextures().erase(MetalSceneRendererBackend::ChannelResourceKey(L"lower-third", L"stinger-content"));
    }
}

TEST_F(FeedCompositeTest, APreviewDisplayShowsTheProgramTransitionOnlyWhileItShowsTheProgram)
{
    SceneRenderState state = BaseState();
    // The program is on the green scene and the preview on "main", so blue can come from the
    // preview scene alone, and red and green from the program transition.
    state.programSceneId = L"green-scene";
    state.previewSceneId = L"main";
    GraphicsTransitionSnapshot transition = RunningTransition(state, 8, 0.5);
    transition.lumaPattern = 1;
    transition.effect.lumaSoftness = 0.0;
    DisplayFeedDescriptor feed;
    feed.kind = 1;
    for (const bool studio : {false, true})
    {
        state.studioMode = studio;
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 1, feed, state, nullptr, &transition, nullptr, 1.0,
                                   nullptr, nullptr);
        CommitAndWait(*target);
        const auto pixels = target->Texture()->ReadBack();
        // Without studio mode the preview display follows the program and shows the wipe at half
        // way, green on the left and red on the right. With it the display shows blue on both
        // sides.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 4), studio ? kBlue : kGreen)) << studio;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 13, 4), studio ? kBlue : kRed)) << studio;
    }
}

TEST_F(FeedCompositeTest, UnderlaysGoBelowTheSceneOverlaysAboveUnlessTheSceneHidesThem)
{
    // The program scene shows "cam" on its left half only.
    SceneRenderState state = BaseState();
    SharedList<SceneRenderScene> scenes = state.scenes;
    SceneRenderScene main = Scene(L"main", L"cam");
    // The item covers columns 0 to 7, which leaves the right half of the scene empty for the
    // layers below.
    main.items = {PlacedItem(L"main-item", L"cam", 0, 0, 0, 8, 8)};
    SharedList<SceneRenderScene> replaced;
    replaced.push_back(main);
    for (const SceneRenderScene& scene : scenes)
    {
        // The other scenes are carried over because the two layers show them. Dropping them would
        // leave the layers without a picture.
        if (scene.id != L"main")
        {
            replaced.push_back(scene);
        }
    }
    state.scenes = replaced;
    // A red underlay over the whole feed and a green overlay on the top-right quarter.
    ChannelLayerRenderDefinition under = Layer(L"under", ChannelLayerRenderKind::Underlay, {L"red-scene"});
    ChannelLayerRenderDefinition over = Layer(L"over", ChannelLayerRenderKind::Overlay, {L"green-scene"});
    over.placementX = 8;
    over.placementWidth = 8;
    over.placementHeight = 4;
    SharedList<ChannelLayerRenderDefinition> layers;
    // The overlay is put in the list before the underlay, so the right result shows that the kind
    // decides the drawing order and not the place in the list.
    layers.push_back(over);
    layers.push_back(under);
    state.channelLayers = std::move(layers);

    auto pixels = RenderProgram(state);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 6), kBlue)) << "the scene covers the underlay";
    // The overlay covers rows 0 to 3 of the right half, so row 6 lies below it and row 1 inside
    // it.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 6), kRed)) << "the underlay shows where the scene is empty";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 1), kGreen)) << "the overlay lies over both";

    const std::vector<std::pair<bool, bool>> hidden = {{true, false}, {false, true}};
    for (const auto& [noOverlays, noUnderlays] : hidden)
    {
        main.excludedFromOverlays = noOverlays;
        main.excludedFromUnderlays = noUnderlays;
        // The list holds copies of the scenes, so the flags changed on main reach the state just
        // by building the list again.
        SharedList<SceneRenderScene> hiding;
        hiding.push_back(main);
        hiding.push_back(Scene(L"red-scene", L"red"));
        hiding.push_back(Scene(L"green-scene", L"green"));
        state.scenes = hiding;
        pixels = RenderProgram(state);
        // With the overlay hidden the underlay shows at this pixel. With the underlay hidden the
        // overlay stays, and the pixel further down, which neither scene nor overlay covers, falls
        // back to the clear colour.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 1), noOverlays ? kRed : kGreen)) << noOverlays;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 6), noUnderlays ? ClearBgra() : kRed)) << noUnderlays;
    }
}

TEST_F(FeedCompositeTest, ColourQuadBlocksAndViewportQuadsFollowTheirLayout)
{
    // The colour is split as alpha 0x80, red 0xFF, green 0x40 and blue 0x20. The stop colour holds
    // red, green, blue and alpha, and the opacity is multiplied into alpha alone: 128 / 255 * 0.5
    // is about 0.251.
    const GeneratedSources::GeneratedShaderConstants block =
        MetalSceneRendererBackend::ColorQuadConstants(0x80FF4020u, 0.5F, 0, 7);
    EXPECT_EQ(block.OutputWidth, 1.0F) << "a width of 0 counts as 1";
    EXPECT_EQ(block.OutputHeight, 7.0F);
    EXPECT_EQ(block.StopCount, 1.0F);
    EXPECT_FLOAT_EQ(block.StopColors[0][0], 1.0F);
    EXPECT_FLOAT_EQ(block.StopColors[0][1], 64.0F / 255.0F);
    EXPECT_FLOAT_EQ(block.StopColors[0][2], 32.0F / 255.0F);
    EXPECT_FLOAT_EQ(block.StopColors[0][3], 128.0F / 255.0F * 0.5F);
    EXPECT_EQ(block.NoiseEnabled, 0.0F);
    EXPECT_EQ(block.NoiseType, 2.0F);

    Composition::SceneViewport viewport;
    viewport.X = 4;
    viewport.Y = 2;
    viewport.Width = 8;
    viewport.Height = 4;
    // Four corners of x, y, u, v: top left, top right, bottom left, bottom right. Left is 2 * 4 /
    // 16 - 1 = -0.5 and top is 1 - 2 * 2 / 8 = 0.5. Clip space y points up while v points down, so
    // the top corners have v = 0.
    const std::array<float, 16> expected{-0.5F, 0.5F, 0, 0, 0.5F, 0.5F, 1, 0, -0.5F, -0.5F, 0, 1, 0.5F, -0.5F, 1, 1};
    EXPECT_EQ(MetalSceneRendererBackend::ViewportVertices(viewport, 16, 8), expected);

    // Drawn: a half-transparent red quad over the clear colour on the viewport only.
    const auto pixels = Drawn([&](FrameEncoder& encoder) {
        backend->DrawColorQuad(encoder, 0xFFFF0000u, 0.5F, 16, 8, expected);
    });
    // Pixel (8, 4) lies inside columns 4 to 11 and rows 2 to 5. The red is opaque by itself, so
    // the half mix comes from the opacity argument.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), Bytes(Over(Of(kRed), 0.5, Of(ClearBgra())))));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 1, 1), ClearBgra()));
}

TEST_F(FeedCompositeTest, ALumaWipeWithoutItsInputsShowsThePlainSceneAndWithThemWipes)
{
    SceneRenderState state = BaseState();
    state.programSceneId = L"green-scene";
    GraphicsTransitionSnapshot transition = RunningTransition(state, 8, 0.5);
    transition.lumaPattern = 1; // left to right
    transition.effect.lumaSoftness = 0.0;

    // Drawn directly, before anything rendered the two scenes: nothing is drawn.
    Composition::SceneViewport viewport{0, 0, 16, 8, 1.0, 1.0};
    // Starts as true, so that the false below must have come from the call.
    bool drew = true;
    auto pixels = Drawn([&](FrameEncoder& encoder) {
        // Missing scene pictures are reported through the return value and not by an exception,
        // and the target keeps its clear colour.
        drew = backend->DrawProgramTransition(encoder, state, L"L", 16, 8, viewport, transition, nullptr);
    });
    EXPECT_FALSE(drew);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 3), ClearBgra()));

    // Through the feed the scenes are rendered first and the wipe is drawn.
    pixels = RenderProgram(state, &transition);
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 3), kGreen)) << "the incoming scene has reached the left half";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 3), kRed));

    // A custom pattern image that was never loaded is an error of its own.
    transition.lumaPattern = 100;
    transition.lumaCustomImagePath = L"/nonexistent/luma.png";
    // One picture serves as both inputs: it is complete, which is all that is needed to get as far
    // as the pattern image.
    const auto& from = backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-from"));
    // ThrownBy gives back the message together with a number, and both have to match. Neither call
    // in this test loads the image; the draw just looks for it.
    EXPECT_EQ(ThrownBy([&] {
                  Drawn([&](FrameEncoder& encoder) {
                      backend->DrawLumaComposite(encoder, from, from, MetalSceneRendererBackend::kFilterPassQuad,
                                                 transition, 1.0);
                  });
              }),
              (Thrown{"The Metal custom Luma Wipe image is unavailable.", 2}));
    // The missing custom image is still set here, yet the error names the inputs. The two pictures
    // are therefore checked before the pattern image.
    EXPECT_EQ(ThrownBy([&] {
                  Drawn([&](FrameEncoder& encoder) {
                      backend->DrawLumaComposite(encoder, from, SourceTextureResource{},
                                                 MetalSceneRendererBackend::kFilterPassQuad, transition, 1.0);
                  });
              }),
              (Thrown{"The Metal Luma Wipe inputs are unavailable.", 22}));
}

TEST_F(FeedCompositeTest, AStingerCutsItsFrameIntoContentAndMatteAndJoinsTheScenesByTheMatte)
{
    SceneRenderState state = BaseState();
    state.programSceneId = L"green-scene";
    GraphicsTransitionSnapshot transition = RunningTransition(state, 6, 0.25);
    transition.stingerCutPoint = 0.5;

    // A matte white on its left half: there the incoming scene shows.
    struct Case
    {
        const char* name;
        bool luma;
        bool matteOnly;
        Bgra left;
        Bgra right;
    };
    const Bgra clearFill{0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"luma matte", true, true, kGreen, kGreen},
        {"alpha matte", false, true, kGreen, kGreen},
        {"the content is drawn over the joined scenes", false, false, kBlue, kBlue},
    };
    for (const Case& c : cases)
    {
        // In the luma case both halves are opaque, so alpha could not tell them apart. In the
        // alpha cases both halves are black, so brightness could not. Reading the matte the wrong
        // way would thus give the same scene on both sides.
        auto clip = StingerClip(c.matteOnly ? clearFill : kBlue, c.luma ? Bgra{255, 255, 255, 255} : Bgra{0, 0, 0, 255},
                                c.luma ? Bgra{0, 0, 0, 255} : Bgra{0, 0, 0, 0});
        clip->TrackMatteEnabled = true;
        clip->LumaMatte = c.luma;
        clip->MatteOnly = c.matteOnly;
        transition.stingerClip = clip;
        const auto pixels = RenderProgram(state, &transition);
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 4), c.left)) << c.name;
        // Where the matte is black or transparent the outgoing red scene stays. With an opaque
        // blue fill the joined scenes are covered on both sides.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 13, 4), c.matteOnly ? kRed : c.right)) << c.name;
        const auto content =
            backend->SourceTextures().find(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"stinger-content"));
        // The case with content has to come last: its picture stays in the backend, and a
        // matte-only case after it would find it there.
        ASSERT_EQ(content != backend->SourceTextures().end(), !c.matteOnly) << "only a clip with content cuts it";
        if (!c.matteOnly)
        {
            // The cut picture has the size of the fill part and not that of the 32 pixel wide
            // atlas.
            EXPECT_EQ(content->second.width, 16u);
            EXPECT_EQ(content->second.height, 8u);
        }
    }

    // Without a matte the scene of the plan shows under the content, and the outgoing
    // and incoming scenes are not rendered alone.
    const auto& from =
        backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-from"));
    const std::uint64_t rendered = from.contentRevision;
    // The revision goes up by one with each render of the scene, which makes 3 after the three
    // cases.
    EXPECT_EQ(rendered, cases.size()) << "each matte frame rendered them";
    auto plain = StingerClip(clearFill, {}, {});
    transition.stingerClip = plain;
    EXPECT_TRUE(NearPixel(Pixel(RenderProgram(state, &transition), 16, 8, 4), kRed)) << "before the cut point";
    // The cut point is still 0.5, so 0.25 showed the outgoing scene and 0.75 shows the incoming
    // one.
    transition.progress = 0.75;
    EXPECT_TRUE(NearPixel(Pixel(RenderProgram(state, &transition), 16, 8, 4), kGreen)) << "after the cut point";
    EXPECT_EQ(from.contentRevision, rendered);
}

TEST_F(FeedCompositeTest, ABrowserTransitionWithItsMatteNeedsCompletePictures)
{
    SceneRenderState state = BaseState();
    GraphicsTransitionSnapshot transition = RunningTransition(state, 10, 0.5);
    // The page's picture is looked up in the backend's table under this id, which is why storing a
    // texture as "page" gets past the first error.
    transition.browser.feedId = L"page";
    // A shared int is enough as the page, since the picture is taken from the table and not from
    // this object.
    transition.browser.page = std::make_shared<int>(1);
    transition.browser.matteLayout = 1;
    const Composition::SceneViewport viewport{0, 0, 16, 8, 1.0, 1.0};
    // Used three times, with one more input supplied before each call, so the errors show the
    // order of the checks: first the page, then whether both scenes exist, then whether they are
    // complete.
    const auto draw = [&] {
        Drawn([&](FrameEncoder& encoder) {
            backend->DrawProgramTransition(encoder, state, L"L", 16, 8, viewport, transition, nullptr);
        });
    };
    EXPECT_EQ(ThrownBy(draw), (Thrown{"The Metal Browser transition frame is unavailable.", 35}));
    backend->AcquireResource(L"page") = TextureResource(SolidTexture(2, 2, kBlue));
    // Missing scenes are an error here, unlike in the luma wipe, which returns false for them.
    EXPECT_EQ(ThrownBy(draw), (Thrown{"The Metal Browser transition scenes are unavailable.", 35}));
    backend->AcquireResource(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-from")) =
        TextureResource(SolidTexture(2, 2, kRed));
    // The entry exists but holds an empty record, which gets past the search for the scenes and
    // fails on the inputs themselves.
    backend->AcquireResource(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"program-transition-to")) =
        SourceTextureResource{};
    EXPECT_EQ(ThrownBy(draw), (Thrown{"The Metal Browser transition inputs are unavailable.", 22}))
        << "an incoming picture not yet complete";
}

TEST_F(FeedCompositeTest, TheTransitionFeedDrawsTheRunningTransitionAlone)
{
    SceneRenderState state = BaseState();
    GraphicsTransitionSnapshot transition = RunningTransition(state, 8, 0.5);
    transition.lumaPattern = 1;
    transition.effect.lumaSoftness = 0.0;
    DisplayFeedDescriptor feed;
    feed.kind = 11;
    // The idle pass runs second on the same backend. Its state still says running and the scene
    // textures of the first pass still exist, so the clear target shows that the snapshot decides.
    for (const bool running : {true, false})
    {
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 10, feed, state, nullptr, running ? &transition : nullptr,
                                   nullptr, 1.0, nullptr, nullptr);
        CommitAndWait(*target);
        const auto pixels = target->Texture()->ReadBack();
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 3), running ? kGreen : ClearBgra())) << running;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 3), running ? kRed : ClearBgra())) << running;
    }
}

TEST_F(FeedCompositeTest, AChannelLayerDesignerFeedOutlinesTheLayersRectangle)
{
    SceneRenderState state = BaseState();
    ChannelLayerRenderDefinition layer = Layer(L"lower-third", ChannelLayerRenderKind::Underlay, {L"red-scene"});
    // The layer takes its layout size from the target, 64 x 32, and lies on columns 8 to 55 and
    // rows 8 to 23. The probe at (32, 8) is on its top edge and the one at (32, 16) well inside.
    layer.layoutWidth = 64;
    layer.layoutHeight = 32;
    layer.placementX = 8;
    layer.placementY = 8;
    layer.placementWidth = 48;
    layer.placementHeight = 16;
    SharedList<ChannelLayerRenderDefinition> layers;
    layers.push_back(layer);
    state.channelLayers = std::move(layers);
    const PreviewOverlay::RenderPlan plan = PreviewOverlay::BuildChannelLayerDesignerPlan(layer, 64, 32);
    ASSERT_FALSE(plan.Commands.empty());
    // The expected colour is taken from the plan, so the test follows a change of the outline
    // colour. The plan's number has blue in its lowest byte, and alpha is set to 255 because the
    // target is opaque there.
    const Bgra outline{static_cast<std::uint8_t>(plan.Commands[0].Color & 0xFF),
                       static_cast<std::uint8_t>((plan.Commands[0].Color >> 8) & 0xFF),
                       static_cast<std::uint8_t>((plan.Commands[0].Color >> 16) & 0xFF), 255};
    // Feed kind 9 looks for an overlay and kind 10 for an underlay. The id matches in both, so the
    // clear result for kind 9 comes from the layer kind.
    for (const std::uint32_t kind : {9u, 10u})
    {
        DisplayFeedDescriptor feed;
        feed.kind = kind;
        feed.channelLayerId = L"lower-third";
        auto target = FrameTarget(64, 32);
        backend->RenderDisplayFeed(*device, *target, 64, 32, 9, feed, state, nullptr, nullptr, nullptr, 1.0, nullptr,
                                   nullptr);
        CommitAndWait(*target);
        const auto pixels = target->Texture()->ReadBack();
        // Only the underlay of that id exists: the overlay feed finds nothing.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 32, 8), kind == 10 ? outline : ClearBgra())) << kind;
        EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 32, 16), ClearBgra())) << kind << ": the inside stays clear";
    }
}

namespace
{

// A 16 x 8 document with one rectangle of that colour over its left half.
MotionDesignerRenderState HalfDocument(const MotionDesignerColor& color)
{
    MotionDesignerRenderElement element;
    element.id = L"half";
    element.kind = 1;
    element.width = 8;
    element.height = 8;
    // The colour is red, green, blue, alpha from 0 to 1, the other way round from the Bgra
    // constants: {0, 0, 1, 1} is blue.
    element.fillColor = color;
    MotionDesignerRenderState state;
    state.valid = true;
    state.canvasWidth = 16;
    state.canvasHeight = 8;
    state.elements = {element};
    return state;
}

// A template showing a blue left half whatever the progress, noting each progress.
class HalfBlueTemplate final : public IGraphicsTemplateStinger
{
public:
    MotionDesignerRenderState Evaluate(double progress) const override
    {
        evaluated.push_back(progress);
        return HalfDocument({0, 0, 1, 1});
    }

    // Mutable because Evaluate is const and still has to note its calls.
    mutable std::vector<double> evaluated;
};

} // namespace

TEST_F(FeedCompositeTest, ATemplateStingerDrawsItsDocumentAtTheProgressOverTheScene)
{
    SceneRenderState state = BaseState();
    GraphicsTransitionSnapshot transition = RunningTransition(state, 6, 0.25);
    auto stinger = std::make_shared<HalfBlueTemplate>();
    auto clip = std::make_shared<GraphicsStingerVideoClip>();
    // The clip has a template and no video frames, so what is drawn must come from the evaluated
    // document.
    clip->TemplateStinger = stinger;
    transition.stingerClip = clip;
    const auto pixels = RenderProgram(state, &transition);
    // Comparing the whole list also shows that the document is evaluated once for the frame. 0.25
    // is exact in binary, so no tolerance is needed.
    EXPECT_EQ(stinger->evaluated, std::vector<double>{0.25});
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), kBlue)) << "the template's content";
    // The document is empty on its right half, so the scene below has to stay visible there.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), kRed)) << "the outgoing scene before the cut point";
    const auto& content =
        backend->SourceTextures().at(MetalSceneRendererBackend::ChannelResourceKey(L"L", L"stinger-content"));
    EXPECT_EQ(content.flags, 2u);
    EXPECT_TRUE(content.blendHint);
    EXPECT_EQ(content.width, 16u);
}

TEST_F(FeedCompositeTest, TheDesignerFeedRendersTheGivenDocumentOrTheStatesOwn)
{
    SceneRenderState state = BaseState();
    // The state's document is red and the given one green, so the colour tells which was drawn. A
    // given document goes first, and without one the feed falls back to the state's.
    state.motionDesigner = HalfDocument({1, 0, 0, 1});
    const MotionDesignerRenderState given = HalfDocument({0, 1, 0, 1});
    DisplayFeedDescriptor feed;
    feed.kind = 12;
    for (const bool withGiven : {true, false})
    {
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 9, feed, state, nullptr, nullptr,
                                   withGiven ? &given : nullptr, 1.0, nullptr, nullptr);
        CommitAndWait(*target);
        const auto pixels = target->Texture()->ReadBack();
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), withGiven ? kGreen : kRed)) << withGiven;
    }
}

TEST_F(FeedCompositeTest, ACustomLumaImageIsLoadedForTheProgramAndForChannelLayers)
{
    // White on the left half, black on the right: the right half is passed first.
    Orvex::Tests::TemporaryFolder folder;
    std::vector<std::byte> pixels(16 * 8 * 4, std::byte{0xFF});
    for (std::size_t y = 0; y < 8; ++y)
    {
        for (std::size_t x = 8; x < 16; ++x)
        {
            // Just the three colour bytes are cleared. Alpha stays at 255, so the image is opaque
            // throughout and differs in brightness alone.
            for (std::size_t c = 0; c < 3; ++c)
            {
                pixels[(y * 16 + x) * 4 + c] = std::byte{0};
            }
        }
    }
    const auto path = folder.Path() / "wipe.png";
    ASSERT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, 16, 8, 64).succeeded);

    SceneRenderState program = BaseState();
    program.programSceneId = L"green-scene";
    GraphicsTransitionSnapshot transition = RunningTransition(program, 8, 0.5);
    transition.lumaPattern = 100;
    transition.lumaCustomImagePath = path.wstring();
    transition.effect.lumaSoftness = 0.0;
    auto shown = RenderProgram(program, &transition);
    // At half way the black part, 0, has been passed and shows the incoming green, while the white
    // part, 1, still shows red. This is the reverse of pattern 1, so a fallback to that pattern
    // would be noticed.
    EXPECT_TRUE(NearPixel(Pixel(shown, 16, 2, 4), kRed));
    EXPECT_TRUE(NearPixel(Pixel(shown, 16, 13, 4), kGreen));

    // Drops the image that the program pass loaded. Without this the layer pass would find it in
    // place and would not show that it loads the image itself.
    backend->StaticAssets().Clear();
    SceneRenderState channel = BaseState();
    // Full alpha lets the layer cover the blue scene completely, so the pure colours can be
    // compared.
    ChannelLayerRenderDefinition layer = CrossingLayer(8, 0.5, 255);
    layer.visibilityTransition.lumaWipePattern = 100;
    layer.visibilityTransition.lumaImagePath = path.wstring();
    layer.visibilityTransition.effect.lumaSoftness = 0.0;
    SharedList<ChannelLayerRenderDefinition> layers;
    layers.push_back(layer);
    channel.channelLayers = std::move(layers);
    shown = RenderProgram(channel);
    EXPECT_TRUE(NearPixel(Pixel(shown, 16, 2, 4), kRed));
    EXPECT_TRUE(NearPixel(Pixel(shown, 16, 13, 4), kGreen));
}

TEST_F(FeedCompositeTest, AMoveTransitionCarriesASharedItemBetweenItsTwoPlaces)
{
    // "cam" sits on the left quarter of the outgoing scene and on the right quarter of
    // the incoming one; half way with linear easing it is in the middle.
    SceneRenderState state = BaseState();
    SceneRenderScene left = Scene(L"red-scene", L"cam");
    // Both scenes use the item id "shared" with the same source, which is what makes it one item
    // with two places.
    left.items = {PlacedItem(L"shared", L"cam", 0, 0, 0, 4, 8)};
    SceneRenderScene right = Scene(L"green-scene", L"cam");
    right.items = {PlacedItem(L"shared", L"cam", 0, 12, 0, 4, 8)};
    SharedList<SceneRenderScene> scenes;
    scenes.push_back(Scene(L"main", L"cam"));
    scenes.push_back(left);
    scenes.push_back(right);
    state.scenes = std::move(scenes);
    state.programSceneId = L"green-scene";
    GraphicsTransitionSnapshot transition = RunningTransition(state, 5, 0.5);
    transition.effect.moveSettings.matchedEasing = 0;
    const auto pixels = RenderProgram(state, &transition);
    // Going from x = 0 to x = 12, the item is at 6 half way and covers columns 6 to 9. Columns 2
    // and 14 belong to its start and end places and must be empty.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 7, 4), kBlue));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), kBlue));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 4), ClearBgra())) << "no longer at its old place";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 14, 4), ClearBgra())) << "not yet at its new place";
}

TEST_F(FeedCompositeTest, AStingerFrameThatIsNotOnTheGpuFailsTheFrameAsAMissingInput)
{
    SceneRenderState state = BaseState();
    GraphicsTransitionSnapshot transition = RunningTransition(state, 6, 0.25);
    auto clip = std::make_shared<GraphicsStingerVideoClip>();
    clip->Frames.emplace_back(); // decoded on the CPU: no texture record
    transition.stingerClip = clip;
    // The error leaves through the whole feed call, so a frame that cannot be used is reported to
    // the caller and is not replaced by the plain scene.
    EXPECT_EQ(ThrownBy([&] { RenderProgram(state, &transition); }),
              (Thrown{"The Stinger transition requires a GPU-decoded video frame.", 22}));
}
