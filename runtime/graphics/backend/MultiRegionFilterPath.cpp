/*
 * Renders a multi-region source by filtering each region of its atlas as a separate card, then
 * drawing the results onto one canvas. The plan supplies the regions, the canvas size and an
 * optional crop, which runs first and replaces the atlas picture. State kept under the ids of
 * absent regions is dropped before the card chains run. Those chains pass images to one another
 * through keyed entries in sourceTextures_, so the key strings decide both what a pass reads and
 * what cleanup removes. The finished canvas is published under outputKey only after its drawing
 * has been submitted.
 */
#include "runtime/graphics/backend/FilterNodePasses.h"
#include "runtime/graphics/composition/FrameRegions.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;

namespace
{

// Erases while iterating by continuing from the iterator that erase returns. The predicate runs
// exactly once per entry, so callers can also release an entry's state in it just before returning
// true.
template <typename Map, typename Retired>
void EraseRetired(Map& map, Retired retired)
{
    for (auto it = map.begin(); it != map.end();)
    {
        it = retired(it->first, it->second) ? map.erase(it) : std::next(it);
    }
}

} // namespace

void MetalSceneRendererBackend::ApplyMultiRegionFilterPath(
    const GraphicsDevice& device, const RenderTarget& frameTarget, const SceneRenderState& state,
    const SceneRenderSource& source, const std::wstring& layoutId, const std::wstring& outputKey,
    const std::wstring& ownerScope, const SourceTextureResource& working, std::uint64_t identity,
    std::uint64_t contentRevisions, std::uint64_t textureRevisions)
{
    // The layout is dereferenced unchecked, so callers must pass a working texture that has one.
    const FrameRegions::FilterPlan plan =
        FrameRegions::BuildFilterPlan(source, *working.layout, working.width, working.height);
    // Nested chains see the atlas as a plain picture.
    SourceTextureResource canvas = working;
    canvas.layout.reset();

    // The crop result replaces canvas, so the card passes below read the cropped picture instead
    // of the original atlas.
    if (plan.placementSource)
    {
        const std::wstring cropInputKey = FilterPassKey(outputKey, L"canvas-crop-input");
        const std::wstring cropKey = FilterPassKey(outputKey, L"canvas-crop");
        AcquireResource(cropInputKey) = canvas;
        ApplySourceFilterChain(device, frameTarget, state, *plan.placementSource, layoutId, cropInputKey, cropKey,
                               ownerScope, L"");
        canvas = sourceTextures_.at(cropKey);
    }

    // The state of cards that left the frame goes before any card renders.
    std::set<std::uint64_t> live;
    for (const Runtime::Av::VideoFrameRegion& region : plan.regions)
    {
        live.insert(region.id);
    }
    // The literals are split because a hex escape takes in every hex digit after it: written as
    // one, \x1E would also absorb the "ca" of "card:". Provider runtimes are matched by owner
    // scope, the other maps by output key.
    const std::wstring ownerPrefix = ownerScope + L"\x1E" L"card:";
    // This has to agree with the keys FilterPassKey builds for cards below, or departed cards
    // would not be recognised. The shared "card-atlas" and "card-canvas" names have a hyphen where
    // the prefix has a colon.
    const std::wstring keyPrefix = outputKey + L"\x1F" L"card:";
    const auto retired = [&](const std::wstring& key, const std::wstring& prefix)
    { return FrameRegions::RetiredKey(key, prefix, live); };
    EraseRetired(providerRuntimes_,
                 [&](const std::wstring& key, ProviderVisualRuntime&) { return retired(key, ownerPrefix); });
    EraseRetired(recursionRuntimes_,
                 [&](const std::wstring& key, RecursionFilterRuntime& runtime)
                 {
                     if (!retired(key, keyPrefix))
                     {
                         return false;
                     }
                     ClearRecursionFilterHistory(runtime);
                     return true;
                 });
    EraseRetired(freezeRuntimes_,
                 [&](const std::wstring& key, FreezeFilterRuntime& runtime)
                 {
                     if (!retired(key, keyPrefix))
                     {
                         return false;
                     }
                     // The captured image sits in sourceTextures_ under a key recorded only here,
                     // so it is erased before that key is lost. Erasing there is harmless to this
                     // loop, which walks a different map.
                     if (!runtime.capturedKey.empty())
                     {
                         sourceTextures_.erase(runtime.capturedKey);
                     }
                     runtime.captured = false;
                     return true;
                 });
    EraseRetired(temporalRuntimes_,
                 [&](const std::wstring& key, CompositeBlurTemporalRuntime& runtime)
                 {
                     if (!retired(key, keyPrefix))
                     {
                         return false;
                     }
                     ClearCompositeBlurTemporalFrame(runtime);
                     return true;
                 });
    EraseRetired(sourceTextures_, [&](const std::wstring& key, SourceTextureResource&) { return retired(key, keyPrefix); });

    const std::wstring atlasKey = FilterPassKey(outputKey, L"card-atlas");
    AcquireResource(atlasKey) = canvas;
    std::vector<std::pair<Runtime::Av::VideoFrameRegion, SourceTextureResource>> cards;
    cards.reserve(plan.regions.size());
    for (const Runtime::Av::VideoFrameRegion& region : plan.regions)
    {
        const std::wstring cardKey = FilterPassKey(outputKey, L"card:" + std::to_wstring(region.id));
        const std::wstring owner = FrameRegions::Owner(ownerScope, region.id);
        const std::wstring inputKey = FilterPassKey(cardKey, L"input");
        const std::wstring filteredKey = FilterPassKey(cardKey, L"filtered");
        // Two chains per card: the first cuts the region out of the atlas into inputKey, the
        // second runs the source's own filters on that cut. Both use the region's owner, which
        // keeps provider state separate between cards.
        ApplySourceFilterChain(device, frameTarget, state,
                               FrameRegions::CropSource(plan.source, region, plan.width, plan.height), layoutId,
                               atlasKey, inputKey, owner, L"");
        ApplySourceFilterChain(device, frameTarget, state, plan.source, layoutId, inputKey, filteredKey, owner, L"");
        // Cards are collected first and drawn later, so every filter chain has finished before the
        // canvas pass begins.
        cards.emplace_back(region, sourceTextures_.at(filteredKey));
    }

    // Every card centred in its region at its own size, on a transparent canvas. The
    // canvas has a key of its own: the output entry may share a pass's target from an
    // evaluation without regions.
    SourceTextureResource& output = AcquireResource(FilterPassKey(outputKey, L"card-canvas"));
    EnsureOutputTarget(device, frameTarget, output, plan.width, plan.height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    const float opacity = 1.0F;
    const double canvasWidth = plan.width;
    const double canvasHeight = plan.height;
    try
    {
        // The clear to zero leaves everything outside the cards transparent; with no regions the
        // result is an empty canvas.
        encoder.Begin(*output.outputTarget, {0, 0, 0, 0});
        for (const auto& [region, card] : cards)
        {
            RetainForFrame(encoder, card);
            // Filters may change a card's size, so the offset can be negative. A region at x 100,
            // width 200, with a card 240 wide gives x0 = 100 + (200 - 240) / 2 = 80 and x1 = 320.
            // Working in double also keeps half pixels.
            const double x0 = region.x + (static_cast<double>(region.width) - card.width) / 2.0;
            const double y0 = region.y + (static_cast<double>(region.height) - card.height) / 2.0;
            const double x1 = x0 + card.width;
            const double y1 = y0 + card.height;
            // Maps canvas pixels to clip space: on a canvas 800 wide, x = 80 becomes 2 * 80 / 800
            // - 1 = -0.8. The y version is flipped, so row 0 lands at +1 and the bottom edge at
            // -1.
            const auto clipX = [&](double x) { return static_cast<float>(2.0 * x / canvasWidth - 1.0); };
            const auto clipY = [&](double y) { return static_cast<float>(1.0 - 2.0 * y / canvasHeight); };
            CompositorDrawRequest request;
            request.vertices[0] = {clipX(x0), clipY(y0), 0, 0};
            request.vertices[1] = {clipX(x1), clipY(y0), 1, 0};
            request.vertices[2] = {clipX(x0), clipY(y1), 0, 1};
            request.vertices[3] = {clipX(x1), clipY(y1), 1, 1};
            request.primitiveKind = 0;
            request.shader = kBasicTexturedPixelShader;
            // The blend follows each card's own hint, so cards with different alpha handling can
            // share one canvas.
            request.blendMode = card.blendHint ? kBlendPremultipliedOver : kBlendSourceOver;
            request.fragmentParameters = &opacity;
            request.fragmentParameterLength = sizeof(opacity);
            request.fragmentParameterIndex = 0;
            request.sourceTextures[0] = card.Texture();
            request.sourceTextureCount = 1;
            request.blendConstant = 1.0F;
            encoder.Draw(request);
        }
        encoder.Submit();
    }
    catch (...)
    {
        // Abandons the open pass before rethrowing; the entry under outputKey is not touched on
        // this path.
        encoder.Cancel();
        throw;
    }

    output.origin = working.origin;
    output.format = working.format;
    output.format.pixelFormat = 1;
    output.format.colorSpace = 1;
    output.format.colorRange = 2;
    output.format.transferFunction = 1;
    output.format.width = plan.width;
    output.format.height = plan.height;
    output.width = plan.width;
    output.height = plan.height;
    output.contentRevision = working.contentRevision;
    // The identity is the texture's address, so it changes when the target is backed by a
    // different texture object.
    output.textureIdentity =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(output.outputTarget->Texture().get()));
    output.planeCount = 1;
    output.flags = kSourceTextureBlendHintB;
    output.blendHint = true;
    output.empty = false;
    // The result is a single flat picture, so no region layout is passed on to later readers.
    output.layout.reset();
    output.keepAlive.reset();
    for (auto& plane : output.planes)
    {
        plane.reset();
    }
    SourceTextureResource& stored = AcquireResource(outputKey);
    stored = output;
    // The chain stamps go on the published copy only, recording which inputs and frame produced
    // it; the card-canvas entry stays unstamped.
    stored.chainIdentity = identity;
    stored.chainRevisions[0] = contentRevisions;
    stored.chainRevisions[1] = textureRevisions;
    stored.chainFrameNumber = state.frameNumber;
}

} // namespace Orvex::Native::Graphics
