/*
 * Checks when the program composition may be made by copying a source picture instead of drawing
 * it, and that both ways give the same pixels. Compose submits CPU frames to a fresh backend,
 * renders the composition once a round and returns the last picture with the render passes and
 * copied frames that round used. The first test fixes the case that is copied. The second takes
 * that case, changes one property at a time and expects each variant to be drawn.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/LayeredScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

// Small enough that no channel formula in OpaqueBytes wraps at this size: the last pixel, x = 15
// and y = 7, gets the bytes 247, 60, 232 and 255.
constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;

// Every pixel a different colour, opaque, so a swizzle, a blend over the fill or a
// neighbour's sample changes some byte.
std::vector<std::uint8_t> OpaqueBytes(std::uint32_t width = kWidth, std::uint32_t height = kHeight)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x * 16 + y), static_cast<std::uint8_t>(255 - x * 13),
                                       static_cast<std::uint8_t>(y * 31 + x), 255});
        }
    }
    return bytes;
}

// Works on its own copy of the bytes, so the caller's picture stays opaque. The alpha is the
// fourth byte of a pixel: pixel 127 changes byte 511.
std::vector<std::uint8_t> WithAlphaAt(std::vector<std::uint8_t> bytes, std::size_t pixel, std::uint8_t alpha)
{
    bytes[pixel * 4 + 3] = alpha;
    return bytes;
}

// Turns BGRA bytes into RGBA and back again, since the swap is its own inverse. Green and alpha
// keep their places.
std::vector<std::uint8_t> SwappedRedAndBlue(std::vector<std::uint8_t> bytes)
{
    for (std::size_t at = 0; at + 3 < bytes.size(); at += 4)
    {
        std::swap(bytes[at], bytes[at + 2]);
    }
    return bytes;
}

// The program composition of a layered scene whose sources take CPU BGRA frames.
class ProgramCompositionCopy : public BackendTest
{
protected:
    // The defaults describe the one composition that is copied: a single opaque frame of canvas
    // size at full opacity on a BGRA canvas. A test changes just the member it is about. The
    // frames are indexed first by source and then by round.
    struct Setup
    {
        // The frames each source takes, in order; the composition follows the last.
        std::vector<std::vector<std::vector<std::uint8_t>>> frames{{OpaqueBytes()}};
        // Also sets the row stride, as four bytes a pixel, so it has to agree with the width the
        // frame bytes were made for.
        std::uint32_t frameWidth = kWidth;
        double opacity = 1.0;
        OrvexRuntimePixelFormat canvasFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        std::uint32_t presentationFlags = 0;
        // Runs once on the finished layered state, before the first frame is submitted, so it
        // applies to every round.
        std::function<void(SceneRenderState&)> change;
        std::optional<GraphicsTransitionSnapshot> transition;
    };

    // Overwritten in each round, so pixels and counts describe the last frame alone and not a
    // total.
    struct Composed
    {
        std::vector<std::uint8_t> pixels;
        std::uint64_t renderPasses = 0;
        std::uint64_t copiedFrames = 0;
    };

    // Each source gets its sink from one cache, and each round submits a frame to every sink
    // before it renders. The sources' ids are made from their index, which ties a sink to the
    // scene's source.
    Composed Compose(const Setup& setup)
    {
        // A new backend for each call, so a picture or counter of an earlier case cannot influence
        // this one.
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SourceFrameCache cache;
        std::vector<SceneRenderSource> sources;
        std::vector<std::shared_ptr<Orvex::Native::Runtime::Av::IRuntimeVideoSink>> sinks;
        for (std::size_t s = 0; s < setup.frames.size(); ++s)
        {
            const std::wstring id = L"clip-" + std::to_wstring(s);
            sources.push_back(LayerFrameSource(id));
            sinks.push_back(cache.CreateVideoSink(id, 2, nullptr));
        }
        SceneRenderState state = LayeredSceneState(kWidth, kHeight, sources, setup.opacity);
        if (setup.change)
        {
            setup.change(state);
        }
        DisplayFeedDescriptor feed;
        feed.kind = 2;
        feed.layoutId = kLayeredLayout;
        std::shared_ptr<void> composition;
        Composed composed;
        // Taken from the first source, so every further source needs at least as many frames;
        // fewer would be read past the end.
        const std::size_t rounds = setup.frames.front().size();
        for (std::size_t round = 0; round < rounds; ++round)
        {
            for (std::size_t s = 0; s < sinks.size(); ++s)
            {
                EXPECT_EQ(SubmitCpuFrame(static_cast<SourceVideoSink&>(*sinks[s]), ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8,
                                         setup.frameWidth, kHeight, {setup.frames[s][round]}, {setup.frameWidth * 4},
                                         round + 1, ORVEX_RUNTIME_COLOR_RANGE_FULL, setup.presentationFlags),
                          0u);
            }
            auto target = FrameTarget(kWidth, kHeight);
            // Both counters keep running, so they are read before the render and subtracted
            // afterwards. The frames have already been submitted at this point.
            const Gpu::DeviceActivity before = device->Device()->Activity();
            const std::uint64_t copiedBefore = backend->Encoder(*device).CopiedFrames();
            // The previous round's composition is handed back in, so a later round starts with the
            // picture an earlier one left. That lets a test follow a copied frame with one that
            // has to be drawn.
            composition = backend->RenderFeedComposition(*device, *target, kWidth, kHeight, feed, state, &cache,
                                                         setup.transition ? &*setup.transition : nullptr,
                                                         setup.canvasFormat, composition);
            // The GPU has to finish before the texture is read back, or the bytes could be those
            // from before the render.
            CommitAndWait(*target);
            const auto* picture = static_cast<const SourceTextureResource*>(composition.get());
            // An expectation and not an assertion, because the fatal googletest macros cannot be
            // used in a function that returns a value.
            EXPECT_TRUE(picture != nullptr && picture->Texture());
            composed.pixels = picture->Texture()->ReadBack();
            composed.renderPasses = device->Device()->Activity().renderPasses - before.renderPasses;
            composed.copiedFrames = backend->Encoder(*device).CopiedFrames() - copiedBefore;
        }
        return composed;
    }
};

TEST_F(ProgramCompositionCopy, OneOpaqueWholeCanvasPictureIsCopiedWithThePixelsItsDrawGives)
{
    const Composed copied = Compose(Setup{});
    // No render pass together with one copied frame proves the route. The pixels alone could not,
    // since a correct draw gives the same bytes.
    EXPECT_EQ(copied.renderPasses, 0u);
    EXPECT_EQ(copied.copiedFrames, 1u);
    EXPECT_EQ(copied.pixels, OpaqueBytes());

    // An RGBA canvas cannot take a copy of the BGRA picture: the draw gives the same
    // pixels in its byte order.
    Setup rgba;
    rgba.canvasFormat = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
    const Composed drawn = Compose(rgba);
    EXPECT_EQ(drawn.renderPasses, 1u);
    EXPECT_EQ(drawn.copiedFrames, 0u);
    // The drawn picture is in RGBA order, so its red and blue are swapped back before it is
    // compared with the copy.
    EXPECT_EQ(SwappedRedAndBlue(drawn.pixels), copied.pixels);
}

TEST_F(ProgramCompositionCopy, ACompositionJustOutsideTheCopyStillDraws)
{
    const std::size_t lastPixel = std::size_t{kWidth} * kHeight - 1;
    // Wraps a change to the first item of the scene into a change of the whole state. The edit is
    // captured by value because the returned function outlives this call.
    const auto item = [](auto edit)
    { return [edit](SceneRenderState& state) { edit(state.scenes.Edit(0).items.front()); }; };
    // An alpha of 254 is the smallest step away from opaque. Testing the first and the last pixel
    // catches a check that leaves out either end of the picture.
    Setup firstAlpha;
    firstAlpha.frames = {{WithAlphaAt(OpaqueBytes(), 0, 254)}};
    Setup lastAlpha; // after an opaque frame of the same shape
    // The first round is one that can be copied, so the opaque result found for it must not be
    // reused for the second frame. The counts returned belong to the second round.
    lastAlpha.frames = {{OpaqueBytes(), WithAlphaAt(OpaqueBytes(), lastPixel, 254)}};
    Setup translucent;
    // Close enough to 1 that a comparison with a generous tolerance would take it for opaque.
    translucent.opacity = 0.999;
    Setup twoLayers;
    twoLayers.frames = {{OpaqueBytes()}, {OpaqueBytes()}};
    Setup moved;
    moved.change = item([](SceneRenderItem& i) { i.x = 1; });
    Setup cropped;
    cropped.change = item([](SceneRenderItem& i) { i.cropLeft = 1; });
    Setup multiplied;
    multiplied.change = item([](SceneRenderItem& i) { i.blendingMode = 1; });
    Setup flipped;
    flipped.change = [](SceneRenderState& state)
    {
        SceneRenderSourceSetting flip;
        flip.key = L"flipHorizontally";
        flip.kind = SceneRenderValueBoolean;
        flip.boolValue = true;
        state.sources.Edit(0).settings.push_back(flip);
    };
    // Builds the same small 4 x 4 layer for both kinds, so the overlay and the underlay case
    // differ in nothing but the kind.
    const auto channelLayer = [](ChannelLayerRenderKind kind)
    {
        return [kind](SceneRenderState& state)
        {
            ChannelLayerRenderDefinition layer;
            layer.layerId = L"bug";
            layer.channelId = kLayeredLayout;
            layer.layoutId = kLayeredLayout;
            layer.kind = kind;
            layer.placementWidth = 4;
            layer.placementHeight = 4;
            layer.sceneIds = {kLayeredScene};
            state.channelLayers.push_back(layer);
        };
    };
    Setup overlay;
    overlay.change = channelLayer(ChannelLayerRenderKind::Overlay);
    Setup underlay;
    underlay.change = channelLayer(ChannelLayerRenderKind::Underlay);
    Setup transition; // a finished program transition shows its incoming scene
    transition.change = [](SceneRenderState& state)
    {
        state.transition.running = true;
        // The same number as the snapshot's generation below, so state and snapshot describe one
        // transition.
        state.transition.sequence = 7;
        state.transition.fromSceneId = kLayeredScene;
        state.transition.toSceneId = kLayeredScene;
    };
    transition.transition = GraphicsTransitionSnapshot{};
    transition.transition->generation = 7;
    transition.transition->progress = 1.0;
    Setup pointwise; // drawn by the filter's own shader, even at no effect
    pointwise.change = [](SceneRenderState& state)
    { state.sources.Edit(0).filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 1.0)})}; };
    Setup sceneFilter;
    sceneFilter.change = [](SceneRenderState& state)
    { state.scenes.Edit(0).filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 1.0)})}; };
    Setup markedOpaque; // drawn by the shader that forces alpha
    markedOpaque.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_OPAQUE;
    Setup zoomed; // a scene zoom above the picture shows its own output instead
    zoomed.change = [](SceneRenderState& state)
    {
        SceneRenderSource zoom;
        zoom.id = L"zoom";
        zoom.sourceType = static_cast<std::int32_t>(Orvex::Native::Core::SourceType::SceneZoom);
        state.sources.push_back(zoom);
        // A copy of the item already there, so the zoom covers the same area. It gets an id of its
        // own and a display order of 1, which puts it above the picture.
        SceneRenderItem item = state.scenes.front().items.front();
        item.id = L"zoom-item";
        item.sourceId = L"zoom";
        item.displayOrder = 1;
        state.scenes.Edit(0).items.push_back(item);
    };
    Setup wider; // a wider picture scaled onto the canvas
    // Width and bytes change together: 32 pixels make a row of 128 bytes.
    wider.frameWidth = kWidth * 2;
    wider.frames = {{OpaqueBytes(kWidth * 2)}};

    const struct
    {
        const char* name;
        // A reference to the setups above, which live until the test ends.
        const Setup& setup;
    } cases[] = {
        {"the first pixel not opaque", firstAlpha},
        {"the last pixel of a later frame not opaque", lastAlpha},
        {"the layer below full opacity", translucent},
        {"two layers", twoLayers},
        {"the layer moved by a pixel", moved},
        {"the layer cropped", cropped},
        {"a multiply blend", multiplied},
        {"the source flipped", flipped},
        {"a picture of another size", wider},
        {"a channel overlay", overlay},
        {"a channel underlay", underlay},
        {"a program transition", transition},
        {"a pointwise source filter", pointwise},
        {"a scene filter", sceneFilter},
        {"a frame marked opaque", markedOpaque},
        {"a scene zoom above", zoomed},
    };
    for (const auto& [name, setup] : cases)
    {
        const Composed composed = Compose(setup);
        EXPECT_EQ(composed.copiedFrames, 0u) << name;
        // At least one and not exactly one, because some of these cases may need more than a
        // single pass.
        EXPECT_GE(composed.renderPasses, 1u) << name;
    }
}

} // namespace
