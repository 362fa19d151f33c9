// Scene preparation and scene drawing of the GPU backend: the depth-first walk that makes
// every texture of a scene current, and the draws that show the prepared textures.

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DynamicMotionFrame.h"
#include "runtime/graphics/composition/QuadEffectPlan.h"
#include "runtime/graphics/composition/SceneItemFilterPlan.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/ShaderTransitionPass.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "runtime/graphics/composition/SourceFilterGeometry.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/SourceSettings.h"
#include "runtime/graphics/composition/TemporalFilters.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/TransitionPlans.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Keeps key parts apart: layout "a" with scene "bc" and layout "ab" with scene "c" would otherwise
// produce the same key.
constexpr wchar_t kSeparator = L'\x1F';
constexpr std::uint64_t kStampStart = 0x14650fb0739d0383ull;
constexpr std::uint64_t kStampPrime = 0x100000001b3ull;
// The visibility transition kind that is drawn by a shader with two inputs. PrepareScene makes the
// second input and DrawSceneItem requires it, so both must test for this same value.
constexpr std::int32_t kShaderVisibilityTransition = 9;

// Source types without a picture. PrepareSource makes no texture for them and PlanSceneItemDraw
// draws none, so a type added here disappears from view. A null source is not counted, as an
// unknown id may still have a frame.
bool IsAudioOnly(const SceneRenderSource* source)
{
    if (source == nullptr)
    {
        return false;
    }
    switch (source->sourceType)
    {
    case 6:
    case 7:
    case 35:
    case 38:
    case 78:
        return true;
    default:
        return false;
    }
}

// Mixes one value into the hash, with unsigned wrap-around. Because the result is multiplied after
// the exclusive or, the order of the values counts. The multiplier is odd, so from the same hash
// two different values cannot meet in one step.
void Fold(std::uint64_t& hash, std::uint64_t value)
{
    hash = (hash ^ value) * kStampPrime;
}

// The length goes in first, so that neighbouring texts cannot trade characters: "ab" followed by
// "c" folds differently from "a" followed by "bc".
void FoldText(std::uint64_t& hash, const std::wstring& text)
{
    Fold(hash, text.size());
    for (const wchar_t character : text)
    {
        // Passing through a signed 32-bit value gives the same bits whether a 32-bit wchar_t is
        // signed or unsigned.
        Fold(hash, static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(character))));
    }
}

// The texture that holds a source's own picture in a layout.
std::wstring ContentKey(const SceneRenderSource* source, const std::wstring& sourceId, const std::wstring& layoutId)
{
    // A source that displays a scene is rendered here instead of arriving as a frame, so it is
    // filed by layout and source id. Preparation and drawing both come through this choice; if
    // they differed, the draw would look under a key that nothing fills.
    if (source != nullptr && !source->displayedSceneId.empty())
    {
        return Composition::LayoutScopedTextureKey(layoutId, sourceId);
    }
    return Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId);
}

// Tells GPU frames apart beyond their stamp: the resource identity if it is set, otherwise the
// handle, so identity 0 with handle 77 gives 77. Other frames give 0 and are told apart by stamp
// alone.
std::uint64_t FrameIdentity(const CachedSourceVideoFrame& frame)
{
    if (frame.kind != kCachedFrameGpu)
    {
        return 0;
    }
    return frame.textureResource.resourceIdentity != 0 ? frame.textureResource.resourceIdentity
                                                       : frame.textureResource.handle;
}

// True when the texture already shows this very frame, which lets callers skip the update. The
// stamp alone is not enough, since a GPU frame with the same stamp may come from another resource.
bool HoldsFrame(const SourceTextureResource& resource, const CachedSourceVideoFrame& frame)
{
    return !resource.empty && resource.contentRevision == frame.frameStamp &&
           resource.textureIdentity == FrameIdentity(frame) && resource.Texture();
}

// Removes a key from the preparation set however its scope is left.
class PreparationEntry
{
public:
    // Tries to claim the key. A failed claim means that a caller further up holds it, and the
    // destructor then leaves that caller's key in place.
    PreparationEntry(std::set<std::wstring>& keys, std::wstring key) : keys_(keys)
    {
        // The set takes a copy first and the key is moved into the member afterwards; in the other
        // order an emptied string would be inserted.
        inserted_ = keys_.insert(key).second;
        if (inserted_)
        {
            key_ = std::move(key);
        }
    }
    ~PreparationEntry()
    {
        if (inserted_)
        {
            keys_.erase(key_);
        }
    }
    // A copy would erase the key while the first owner still relies on it.
    PreparationEntry(const PreparationEntry&) = delete;
    PreparationEntry& operator=(const PreparationEntry&) = delete;
    bool Inserted() const noexcept { return inserted_; }

private:
    // Only a reference, so the set has to outlive the entry.
    std::set<std::wstring>& keys_;
    std::wstring key_;
    bool inserted_ = false;
};

// A whole-scene texture placed as one item of the scene's size at the offset.
Composition::SceneItemQuad FullSceneQuad(const SceneRenderScene& scene, const SourceTextureResource& texture,
                                         std::wstring_view suffix, std::uint32_t width, std::uint32_t height,
                                         const Composition::SceneViewport& viewport, double opacity, double offsetX,
                                         double offsetY)
{
    // Describes the texture as an item with the scene's own size, so that the ordinary placement
    // code stretches it over the whole scene whatever its pixel size. Sizes of zero become 1.
    SceneRenderItem item;
    item.id = scene.id + std::wstring(suffix);
    item.sourceId = scene.id;
    item.x = offsetX;
    item.y = offsetY;
    item.naturalWidth = std::max<double>(scene.width, 1);
    item.naturalHeight = std::max<double>(scene.height, 1);
    const Composition::SceneItemQuad quad = Composition::ResolveSceneItemQuad(
        scene, item, texture.width, texture.height, false, false, false, opacity, 0, 0);
    return Composition::TransformQuadToViewport(quad, viewport, width, height);
}

} // namespace

// Condenses into one number what decides a rendered scene's picture: the state and its revisions,
// frame time, scene, size, clear colour, flag and purpose. Callers compare it with the stamp on a
// texture to avoid rendering the same scene twice. The state's address is part of it, so a stamp
// has meaning only while that state lives, and callers also require the same frame scope.
std::uint64_t SceneTextureContext(const SceneRenderState& state, const SceneRenderScene& scene, std::uint32_t width,
                                  std::uint32_t height, const std::array<float, 4>& clearColor, std::uint32_t flag,
                                  std::uint32_t purpose, const std::vector<std::wstring>& extraTexts)
{
    std::uint64_t hash = kStampStart;
    Fold(hash, reinterpret_cast<std::uintptr_t>(&state));
    Fold(hash, state.generation);
    Fold(hash, state.workspaceRevision);
    // Folds the exact bits of the time, so that even the smallest step gives a new stamp; turning
    // it into an integer would lose fractions of a second.
    Fold(hash, std::bit_cast<std::uint64_t>(state.frameTimeSeconds));
    FoldText(hash, scene.layoutId);
    FoldText(hash, scene.id);
    Fold(hash, width);
    Fold(hash, height);
    Fold(hash, flag);
    Fold(hash, purpose);
    Fold(hash, scene.renderInstance);
    for (const float component : clearColor)
    {
        Fold(hash, std::bit_cast<std::uint32_t>(component));
    }
    for (const std::wstring& text : extraTexts)
    {
        FoldText(hash, text);
    }
    return hash;
}

std::wstring MetalSceneRendererBackend::SceneItemShaderTransitionTransparentKey(const std::wstring& layoutId,
                                                                                const std::wstring& itemId)
{
    return L"scene-item-shader-transition" + std::wstring(1, kSeparator) + layoutId + kSeparator + itemId + kSeparator +
           L"transparent";
}

// Names a texture belonging to a channel. PrepareProgramTransition uses it too, with the layout id
// in the channel's place.
std::wstring MetalSceneRendererBackend::ChannelResourceKey(const std::wstring& channelId, std::wstring_view part)
{
    return L"channel-layer" + std::wstring(1, kSeparator) + channelId + kSeparator + std::wstring(part);
}

// Makes current everything that DrawScene will look up for this scene. For each visible item it
// prepares the source, then the sources its filters read, then the item's own filters. Zoom layers
// follow, and the scene's own filter chain comes last because it takes the finished items as its
// input.
void MetalSceneRendererBackend::PrepareScene(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                             const SceneRenderState& state, const SceneRenderScene& scene,
                                             SourceFrameCache* frameCache, std::set<std::wstring>& preparingKeys)
{
    // Guards against scenes that contain themselves, directly or through other scenes. The key is
    // held only while this call runs, so the same scene may be prepared again later in the frame;
    // only a nested repeat returns at once.
    const PreparationEntry entry(preparingKeys, scene.layoutId + kSeparator + scene.id);
    if (!entry.Inserted())
    {
        return;
    }
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(scene))
    {
        const SceneRenderSource* source = Composition::FindSource(state, item->sourceId);
        // Such an item gets its source's filters from the effect shader while it is drawn, so the
        // source's chain need not run for it; the negated value is passed on as the demand for the
        // chain.
        const bool pointwise = FilterComposition::CanDrawPointwiseSourceDirectly(source, *item);
        PrepareSource(device, frameTarget, state, item->sourceId, scene.layoutId, frameCache, preparingKeys, !pointwise,
                      item, &scene);
        for (const std::wstring& referenced : FilterComposition::ReferencedVisualSourceIds(item->filters))
        {
            PrepareSource(device, frameTarget, state, referenced, scene.layoutId, frameCache, preparingKeys, true);
        }
        // Must follow the two steps above, as the item's filters read the textures they have just
        // updated.
        PrepareSceneItemFilters(device, frameTarget, state, scene, *item);
        if (item->visibilityTransition.active && item->visibilityTransition.kind == kShaderVisibilityTransition)
        {
            // A single transparent pixel, kept per layout and item. The shader transition needs
            // two pictures, and this one is the side on which the item is not visible.
            SourceTextureResource& placeholder =
                AcquireResource(SceneItemShaderTransitionTransparentKey(scene.layoutId, item->id));
            // Rendered once and then kept, because its content does not change; the fixed revision
            // and identity of 1 below say the same to readers.
            if (!placeholder.outputTarget || !placeholder.Texture())
            {
                EnsureOutputTarget(device, frameTarget, placeholder, 1, 1, Gpu::kPixelFormatBGRA8Unorm);
                FrameEncoder& encoder = Encoder(device);
                encoder.Begin(*placeholder.outputTarget, {0, 0, 0, 0});
                encoder.Submit();
            }
            placeholder.contentRevision = 1;
            placeholder.textureIdentity = 1;
            placeholder.blendHint = true;
            placeholder.empty = false;
            placeholder.width = 1;
            placeholder.height = 1;
            placeholder.planeCount = 1;
            placeholder.flags = 1;
        }
    }

    // Zoom outputs show the items beneath them, so all item textures must be current by now. The
    // scene's filter input further down draws these outputs, so this cannot move below it either.
    RenderSceneZoomLayers(device, frameTarget, state, scene);

    if (!FilterComposition::HasActiveVisualFilters(scene.filters))
    {
        return;
    }
    for (const std::wstring& referenced : FilterComposition::ReferencedVisualSourceIds(scene.filters))
    {
        PrepareSource(device, frameTarget, state, referenced, scene.layoutId, frameCache, preparingKeys, true);
    }
    const std::wstring inputKey = FilterComposition::SceneFilterInputTextureKey(scene.layoutId, scene.id);
    SourceTextureResource& input = AcquireResource(inputKey);
    const std::uint32_t width = std::max(scene.width, 1u);
    const std::uint32_t height = std::max(scene.height, 1u);
    const std::uint64_t stamp = SceneTextureContext(state, scene, width, height, clearColor_, 1, 2, {});
    // The texture is reused if the same picture was already rendered in this frame. A frame scope
    // of 0 never matches, so without a scope the scene is rendered each time.
    if (input.outputTarget && renderFrameScope_ != 0 && input.renderFrameScope == renderFrameScope_ &&
        input.contextStamp == stamp)
    {
        ++counters_.sceneTextureReuses;
    }
    else
    {
        EnsureOutputTarget(device, frameTarget, input, width, height, Gpu::kPixelFormatBGRA8Unorm);
        FrameEncoder& encoder = Encoder(device);
        encoder.Encode(*input.outputTarget, clearColor_,
                       [&]
                       {
                           // Draws the bare items. DrawScene would look for the filter output of
                           // this scene, which is only made from this texture afterwards.
                           DrawSceneItems(encoder, state, scene, width, height,
                                          Composition::FullTargetViewport(scene, width, height), 1.0, 0, 0);
                       });
        // Raised only after a real render, so that a reused texture keeps its revision and does
        // not look like new content.
        ++input.contentRevision;
        input.renderFrameScope = renderFrameScope_;
        input.contextStamp = stamp;
        ++counters_.sceneTextureRenders;
        input.textureIdentity = state.generation;
        input.width = width;
        input.height = height;
        input.planeCount = 1;
        input.blendHint = true;
        input.opaque = false;
        input.empty = false;
        input.flags = 1;
        input.format = {};
        input.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        input.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
        input.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
        input.format.transferFunction = 1;
        input.format.width = width;
        input.format.height = height;
        input.format.planeCount = 1;
    }
    // The scene's chain runs as the chain of a source named after the scene.
    SceneRenderSource sceneSource;
    sceneSource.id = scene.id;
    sceneSource.name = scene.name;
    sceneSource.filters = scene.filters;
    // Runs even when the input was reused. The prefix in the owner text keeps filter state apart
    // where a scene, an item, a source and a poster have the same id.
    ApplySourceFilterChain(device, frameTarget, state, sceneSource, scene.layoutId, inputKey,
                           FilterComposition::SceneFilterOutputTextureKey(scene.layoutId, scene.id),
                           L"scene:" + scene.id, L"");
}

// Runs the filters that belong to one item and leaves the result under the item's output key.
// PlanSceneItemDraw repeats the choice of input, the crop test and the filter plan to decide
// whether to read that output, so the two have to be changed together.
void MetalSceneRendererBackend::PrepareSceneItemFilters(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                        const SceneRenderState& state, const SceneRenderScene& scene,
                                                        const SceneRenderItem& item)
{
    const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
    if (FilterComposition::CanDrawPointwiseSourceDirectly(source, item))
    {
        return;
    }
    // When this holds, the chain starts from the source's unfiltered picture, and the filters come
    // from a plan built from source and item together.
    const bool edges = FilterComposition::UsesCurrentFilterEdges(source, item);
    // Most items have no filters of their own: nothing to plan, every frame.
    const bool itemFilters =
        item.virtualSetAssetPlacement.has_value() ||
        std::any_of(item.filters.begin(), item.filters.end(),
                    [](const SceneRenderFilterNode& node)
                    { return node.enabled && node.nodeKind != FilterComposition::kItemTransformFilterKind; });
    if (!edges && !itemFilters)
    {
        return;
    }
    std::wstring inputKey;
    if (Composition::IsSourceGroup(source))
    {
        inputKey = Composition::SourceGroupTextureKey(scene, item);
    }
    else if (edges || !FilterComposition::HasActiveVisualFilters(source))
    {
        inputKey = ContentKey(source, item.sourceId, scene.layoutId);
    }
    else
    {
        inputKey = FilterComposition::FilterOutputTextureKey(scene.layoutId, item.sourceId);
    }
    const SourceTextureResource* input = FindTexture(inputKey);
    // Without an input the item is skipped for now and keeps an earlier output, if it has one.
    if (input == nullptr || !input->Texture() || input->empty)
    {
        return;
    }
    FilterComposition::SceneItemFilterPlan itemPlan;
    if (edges)
    {
        // The crop leaves nothing over: with a width of 200, crops of 120 and 80 add up to 200 and
        // no column remains. PlanSceneItemDraw drops the item on the same test.
        if (item.cropLeft + item.cropRight >= input->width || item.cropTop + item.cropBottom >= input->height)
        {
            return;
        }
        itemPlan = FilterComposition::BuildCurrentFilterEdgesPlan(source, item);
    }
    else
    {
        itemPlan.Item = item;
    }
    const FilterComposition::SceneItemFilterPlan filterPlan =
        FilterComposition::BuildSceneItemFilterPlan(itemPlan.Item, input->width, input->height);
    // With no filters in the plan the item is drawn straight from the input texture, so no output
    // is made.
    if (!edges && filterPlan.Filters.empty())
    {
        return;
    }
    // The copy keeps the source's settings but takes the item's id and filters, so two items
    // showing one source do not run as the same filter owner. An unknown source starts from a
    // default one.
    SceneRenderSource itemSource = source != nullptr ? *source : SceneRenderSource{};
    itemSource.id = item.id;
    itemSource.filters = edges ? itemPlan.Filters : filterPlan.Filters;
    ApplySourceFilterChain(device, frameTarget, state, itemSource, scene.layoutId, inputKey,
                           FilterComposition::ItemFilterOutputTextureKey(scene.layoutId, item.id), L"item:" + item.id,
                           edges ? item.sourceId : std::wstring());
}

// Brings one source's picture up to date. Content is rendered or taken under a first key, drawn
// ink is laid over it, and active filters turn the result into the output. Groups and displayed
// scenes recurse into PrepareScene. forceFilterChain demands a filtered texture even where a scene
// item could apply the filters while drawing.
void MetalSceneRendererBackend::PrepareSource(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                              const SceneRenderState& state, const std::wstring& sourceId,
                                              const std::wstring& layoutId, SourceFrameCache* frameCache,
                                              std::set<std::wstring>& preparingKeys, bool forceFilterChain,
                                              const SceneRenderItem* groupItem, const SceneRenderScene* groupItemScene)
{
    const SceneRenderSource* source = Composition::FindSource(state, sourceId);
    if (IsAudioOnly(source))
    {
        return;
    }
    // The prefix keeps source entries apart from scene entries in the shared set. A source whose
    // filters read another source that in turn reads the first one stops here.
    const PreparationEntry entry(preparingKeys,
                                 L"source-fill" + std::wstring(1, kSeparator) + layoutId + kSeparator + sourceId);
    if (!entry.Inserted())
    {
        return;
    }
    if (source != nullptr)
    {
        for (const std::wstring& referenced : FilterComposition::ReferencedVisualSourceIds(source->filters))
        {
            // A filter reading its own source needs no second preparation, as the picture is being
            // made by this very call.
            if (referenced != sourceId)
            {
                PrepareSource(device, frameTarget, state, referenced, layoutId, frameCache, preparingKeys, true);
            }
        }
    }
    // False means that the plain picture is the end result, either because there are no active
    // filters or because the caller can apply them while drawing and did not demand the chain.
    const bool filtered = !forceFilterChain && FilterComposition::CanDrawPointwiseSourceDirectly(source)
                              ? false
                              : FilterComposition::HasActiveVisualFilters(source);

    if (Composition::IsSourceGroup(source))
    {
        // With the item known, the group's scene and key are built for that item, so two items
        // showing the same group get pictures of their own. Without an item, as for a source read
        // by a filter, the group is taken by itself.
        const bool fromItem = groupItem != nullptr && groupItemScene != nullptr;
        const SceneRenderScene groupScene = fromItem ? Composition::BuildSourceGroupScene(*groupItemScene, *groupItem)
                                                     : Composition::SourceGroupScene(state, *source, layoutId);
        const std::wstring groupKey = fromItem ? Composition::SourceGroupTextureKey(*groupItemScene, *groupItem)
                                               : Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId);
        // A filtered group is rendered under the input key and its chain writes to groupKey, so
        // readers find the group under one key with or without filters. Ordinary sources differ:
        // their filtered output has its own key.
        const std::wstring renderKey = filtered ? FilterComposition::FilterInputTextureKey(groupKey) : groupKey;
        // The children's textures have to be current before the group is drawn from them. Its
        // background is transparent, so what lies under the group stays visible between its items.
        PrepareScene(device, frameTarget, state, groupScene, frameCache, preparingKeys);
        RenderSceneToTexture(device, frameTarget, state, groupScene, renderKey, frameCache, true);
        if (filtered)
        {
            ApplySourceFilterChain(device, frameTarget, state, *source, layoutId, renderKey, groupKey,
                                   L"source:" + sourceId, L"");
        }
        return;
    }

    const std::wstring frameKey = Composition::ResolveSceneItemFrameSourceId(source, sourceId, layoutId);
    const std::wstring contentKey = ContentKey(source, sourceId, layoutId);
    // The keys form a path from renderKey to inputKey to outputKey, and a stage that is not needed
    // collapses. Without ink and filters all three equal contentKey. With both, content goes to
    // the filter input key plus "draw-base", the inked picture to the filter input key, and the
    // filtered one to the filter output key.
    const std::wstring outputKey =
        filtered ? FilterComposition::FilterOutputTextureKey(layoutId, sourceId) : contentKey;
    const std::wstring inputKey = filtered ? FilterComposition::FilterInputTextureKey(contentKey) : outputKey;
    const DrawSources::Overlay* overlay = drawOverlays_.Find(frameKey);
    const std::wstring renderKey = overlay != nullptr ? inputKey + kSeparator + L"draw-base" : inputKey;

    if (source != nullptr && !source->displayedSceneId.empty())
    {
        const SceneRenderScene* shown = Composition::FindScene(state, layoutId, source->displayedSceneId);
        // The scene does not exist in this layout; nothing is updated and no ink or filter is
        // applied.
        if (shown == nullptr)
        {
            return;
        }
        PrepareScene(device, frameTarget, state, *shown, frameCache, preparingKeys);
        // The nested scene's chain has already produced a full picture, so its resource is shared
        // instead of rendering the scene again.
        if (FilterComposition::HasActiveVisualFilters(shown->filters))
        {
            const auto output =
                sourceTextures_.find(FilterComposition::SceneFilterOutputTextureKey(layoutId, shown->id));
            if (output == sourceTextures_.end())
            {
                throw GraphicsException("The nested scene filter GPU output is unavailable.", 2);
            }
            // Copied before AcquireResource, which may add an entry to the same map that the
            // iterator points into.
            const SourceTextureResource copy = output->second;
            AcquireResource(renderKey) = copy;
        }
        else
        {
            RenderSceneToTexture(device, frameTarget, state, *shown, renderKey, frameCache, false);
        }
    }
    else if (source != nullptr &&
             PrepareGeneratedContent(device, frameTarget, renderKey, *source, state.frameTimeSeconds))
    {
        // The size of a text picture is known only after it has been generated, so it is published
        // to the frame cache here, under the frame source id when there is one.
        if (frameCache != nullptr && GeneratedSources::IsTextSource(source->sourceType))
        {
            if (const SourceTextureResource* text = FindTexture(renderKey))
            {
                frameCache->PublishGeneratedVideoDimensions(
                    source->frameSourceId.empty() ? sourceId : source->frameSourceId, text->width, text->height);
            }
        }
    }
    else if (frameCache == nullptr)
    {
        // Generated content and nested scenes need no cache, but for a video source there is
        // nothing to take, so ink and filters are skipped as well and earlier textures stay.
        return;
    }
    else
    {
        TakeVideoFrame(device, frameTarget, state, source, layoutId, frameKey, renderKey, filtered, *frameCache);
    }

    // Ink goes on before the filters, so the chain treats it as part of the picture. Swapping the
    // two steps would leave it unfiltered.
    if (overlay != nullptr)
    {
        ComposeOverlayInk(device, frameTarget, *overlay, renderKey, inputKey);
    }
    if (filtered)
    {
        ApplySourceFilterChain(device, frameTarget, state, *source, layoutId, inputKey, outputKey,
                               L"source:" + sourceId, L"");
    }
}

// Takes the newest frame, or a delayed one, from the cache and brings the live texture and the
// poster up to date. If there is no frame to take, the call leaves all textures as they are, so
// the last picture stays visible.
void MetalSceneRendererBackend::TakeVideoFrame(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                               const SceneRenderState& state, const SceneRenderSource* source,
                                               const std::wstring& layoutId, const std::wstring& frameKey,
                                               const std::wstring& renderKey, bool filtered,
                                               SourceFrameCache& frameCache)
{
    const std::uint32_t delay = FilterComposition::SourceRenderDelayMilliseconds(source);
    CachedSourceVideoFrame frame;
    // A delay of 0 takes the latest frame; another value asks for one that lies that many
    // milliseconds back.
    const bool taken = delay != 0 ? frameCache.TryConsumeDelayedVideoFrame(frameKey, delay, frame)
                                  : frameCache.TryConsumeLatestVideoFrame(frameKey, frame);
    if (!taken)
    {
        return;
    }
    const std::wstring posterKey = frameKey + kSeparator + L"playback-poster";
    CachedSourceVideoFrame poster;
    if (frameCache.TryReadPlaybackPoster(frameKey, poster))
    {
        SourceTextureResource& posterResource = AcquireResource(posterKey);
        // The poster is uploaded again only when its stamp or GPU identity has changed.
        if (posterResource.contentRevision != poster.frameStamp ||
            posterResource.textureIdentity != FrameIdentity(poster))
        {
            UpdateSourceTexture(device, frameTarget, posterResource, poster);
        }
        if (filtered)
        {
            // The poster gets a chain and an owner name of its own, so its filter state does not
            // mix with that of the moving picture.
            ApplySourceFilterChain(device, frameTarget, state, *source, layoutId, posterKey,
                                   posterKey + kSeparator + L"filtered", L"poster:" + source->id, L"");
        }
    }
    else
    {
        // Both textures must go: DrawSourceProviderPreviewFrame prefers a poster whenever its key
        // exists, and a leftover would hide the live picture.
        sourceTextures_.erase(posterKey);
        sourceTextures_.erase(posterKey + kSeparator + L"filtered");
    }
    const bool providerTransition = source != nullptr && GeneratedSources::UsesProviderContentTransition(*source);
    // When a content transition applies, the raw frame goes under a separate key, because
    // PrepareDynamicVideo is given renderKey for its result and needs the frame as its input.
    SourceTextureResource& resource =
        AcquireResource(providerTransition ? renderKey + kSeparator + L"dynamic-video-input" : renderKey);
    if (!HoldsFrame(resource, frame))
    {
        UpdateSourceTexture(device, frameTarget, resource, frame);
    }
    if (providerTransition)
    {
        // A copy, so that the input holds even if the texture map changes while the transition is
        // prepared.
        const SourceTextureResource input = resource;
        PrepareDynamicVideo(device, frameTarget, renderKey, *source, input, state.frameTimeSeconds);
    }
}

// Lays the drawn ink over a source's base picture and stores the result under inputKey, where the
// filter chain or the draw picks it up. Without a usable base nothing is composed.
void MetalSceneRendererBackend::ComposeOverlayInk(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                  const DrawSources::Overlay& overlay, const std::wstring& baseKey,
                                                  const std::wstring& inputKey)
{
    const SourceTextureResource* base = FindTexture(baseKey);
    if (base == nullptr || base->empty)
    {
        return;
    }
    const SourceTextureResource* composed = FindTexture(inputKey);
    // Nothing has changed since the last composition: same ink, same base picture, same size.
    // These values are recorded at the end of this method, so a new condition here needs a
    // matching record there.
    if (composed != nullptr && composed->overlayRevision == overlay.Sequence &&
        composed->overlayBaseRevision == base->contentRevision &&
        composed->overlayBaseIdentity == base->textureIdentity && composed->width == base->width &&
        composed->height == base->height)
    {
        return;
    }
    const std::wstring inkKey = overlay.SourceId + kSeparator + L"overlay-ink";
    PrepareDraw(device, frameTarget, inkKey, DrawSources::DescribeOverlay(overlay));
    // Looked up again and copied, because PrepareDraw may have changed the texture map since base
    // was found, and the filter pass adds to it too.
    const SourceTextureResource baseCopy = *FindTexture(baseKey);
    const SourceTextureResource ink = sourceTextures_.at(inkKey);
    DrawSources::DrawConstants constants;
    constants.Mode = 3;
    // The overlay pass reads whether the base is premultiplied from the block's last word.
    constants.Reserved = baseCopy.blendHint ? 1u : 0u;
    RenderFilterPass(device, frameTarget, baseCopy, inputKey, kDrawSourcePixelShader,
                     {reinterpret_cast<const std::uint8_t*>(&constants), sizeof(constants)}, 1, baseCopy.width,
                     baseCopy.height, kFilterPassQuad, 2, nullptr, nullptr, &ink, nullptr, Gpu::kPixelFormatBGRA8Unorm);
    SourceTextureResource& input = sourceTextures_.at(inputKey);
    input.origin = baseCopy.origin;
    input.publicationId = baseCopy.publicationId;
    input.dynamicMotion = baseCopy.dynamicMotion;
    // A new stroke shows as a new revision and a new base frame as a new identity, so readers
    // notice both. Base revision 5 with identity 9 gives 5 ^ 9 = 12; at revision 6 it becomes 15.
    input.contentRevision = overlay.Sequence;
    input.textureIdentity = baseCopy.contentRevision ^ baseCopy.textureIdentity;
    input.overlayRevision = overlay.Sequence;
    input.overlayBaseRevision = baseCopy.contentRevision;
    input.overlayBaseIdentity = baseCopy.textureIdentity;
    // The composed picture is marked as not premultiplied. The hint and the flag bits are cleared
    // together, since some draws read one and some the other.
    input.blendHint = false;
    input.opaque = false;
    input.flags &= ~kSourceTextureBlendHintFlags;
    input.empty = false;
    input.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    input.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
}

// Prepares whatever the transition's kind will read when it is drawn: a custom wipe image, a
// browser page, the stinger's resources, the scenes of the plan's layers and, for passes that mix
// two pictures, each scene as a texture. It must run before the transition is composed; missing
// essentials throw here.
void MetalSceneRendererBackend::PrepareProgramTransition(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                         const SceneRenderState& state, const std::wstring& layoutId,
                                                         const GraphicsTransitionSnapshot& transition,
                                                         SourceFrameCache* frameCache)
{
    const Composition::ProgramTransitionPlan plan =
        Composition::BuildProgramTransitionPlan(state, layoutId, transition);
    // Pattern 100 takes its shape from the image at the custom path. The load only puts it in the
    // asset store, so its return value is not used.
    if (plan.Kind == Composition::ProgramTransitionLumaWipe && transition.lumaPattern == 100)
    {
        staticAssets_.Load(device, transition.lumaCustomImagePath, false, 0, L"", L"program-transition-luma", L"");
    }
    if (plan.Kind == Composition::ProgramTransitionBrowser)
    {
        const std::wstring& pageId = transition.browser.feedId;
        if (frameCache == nullptr || pageId.empty())
        {
            throw GraphicsException("The Metal Browser transition frame source is unavailable.", 22);
        }
        CachedSourceVideoFrame frame;
        // It is no failure if no newer frame has arrived; an earlier page texture still serves.
        // Only when there has been none at all does the check below throw.
        if (frameCache->TryConsumeLatestVideoFrame(pageId, frame))
        {
            SourceTextureResource& page = AcquireResource(pageId);
            if (!HoldsFrame(page, frame))
            {
                UpdateSourceTexture(device, frameTarget, page, frame);
            }
        }
        const auto page = sourceTextures_.find(pageId);
        if (page == sourceTextures_.end() || !page->second.Texture())
        {
            throw GraphicsException("The Metal Browser transition frame is not ready.", 35);
        }
    }
    if (plan.Kind == Composition::ProgramTransitionStinger && transition.stingerClip)
    {
        PrepareStingerResources(device, frameTarget, layoutId, *transition.stingerClip,
                                Composition::ClampUnitInterval(transition.progress));
    }
    // One set serves all scenes below. It stops loops, but it does not stop a scene shared by two
    // layers from being prepared for each of them.
    std::set<std::wstring> preparingKeys;
    for (std::uint32_t i = 0; i < plan.LayerCount; ++i)
    {
        if (plan.Layers[i].Scene != nullptr)
        {
            PrepareScene(device, frameTarget, state, *plan.Layers[i].Scene, frameCache, preparingKeys);
        }
    }
    // A move needs both ends; with one scene missing the layers prepared above are all there is.
    if (plan.Kind == Composition::ProgramTransitionMove && plan.LayerCount == 2 && plan.Layers[0].Scene != nullptr &&
        plan.Layers[1].Scene != nullptr)
    {
        PrepareMoveTransition(device, frameTarget, state, layoutId, *plan.Layers[0].Scene, *plan.Layers[1].Scene,
                              transition, frameCache);
    }
    // Passes that read the outgoing and incoming pictures as textures get each scene
    // rendered alone at the feed's size.
    const std::wstring fromKey = ChannelResourceKey(layoutId, L"program-transition-from");
    const std::wstring toKey = ChannelResourceKey(layoutId, L"program-transition-to");
    const std::uint32_t width = frameTarget.Width();
    const std::uint32_t height = frameTarget.Height();
    if (plan.Kind == Composition::ProgramTransitionStinger && transition.stingerClip &&
        transition.stingerClip->TrackMatteEnabled)
    {
        // The matte mixes the two scenes named by the state's transition, not the plan's layers,
        // so they are looked up and prepared separately here.
        const SceneRenderScene* from = Composition::FindScene(state, layoutId, state.transition.fromSceneId);
        const SceneRenderScene* to = Composition::FindScene(state, layoutId, state.transition.toSceneId);
        if (from == nullptr || to == nullptr)
        {
            throw GraphicsException("The Metal Stinger transition scenes are unavailable.", 22);
        }
        PrepareScene(device, frameTarget, state, *from, frameCache, preparingKeys);
        PrepareScene(device, frameTarget, state, *to, frameCache, preparingKeys);
        RenderSceneSetToTexture(device, frameTarget, state, layoutId, {from->id}, fromKey, width, height);
        RenderSceneSetToTexture(device, frameTarget, state, layoutId, {to->id}, toKey, width, height);
    }
    // These kinds read both pictures in one shader pass. The browser transition does so only with
    // a matte layout; otherwise no scene textures are rendered for it.
    const bool pairPass = plan.Kind == Composition::ProgramTransitionLumaWipe ||
                          plan.Kind == Composition::ProgramTransitionShader ||
                          (plan.Kind == Composition::ProgramTransitionBrowser && transition.browser.matteLayout != 0);
    if (pairPass && plan.LayerCount == 2 && plan.Layers[0].Scene != nullptr && plan.Layers[1].Scene != nullptr)
    {
        RenderSceneSetToTexture(device, frameTarget, state, layoutId, {plan.Layers[0].Scene->id}, fromKey, width,
                                height);
        RenderSceneSetToTexture(device, frameTarget, state, layoutId, {plan.Layers[1].Scene->id}, toKey, width, height);
    }
}

// Draws a prepared scene. Without active scene filters its items are drawn one by one; with them,
// the single output of the scene's chain is drawn instead. That output must have been made by
// PrepareScene before, and its absence throws rather than showing the scene unfiltered.
void MetalSceneRendererBackend::DrawScene(FrameEncoder& encoder, const SceneRenderState& state,
                                          const SceneRenderScene& scene, std::uint32_t width, std::uint32_t height,
                                          const Composition::SceneViewport& viewport, double opacity, double offsetX,
                                          double offsetY)
{
    if (!FilterComposition::HasActiveVisualFilters(scene.filters))
    {
        DrawSceneItems(encoder, state, scene, width, height, viewport, opacity, offsetX, offsetY);
        return;
    }
    const auto output = sourceTextures_.find(FilterComposition::SceneFilterOutputTextureKey(scene.layoutId, scene.id));
    if (output == sourceTextures_.end() || !output->second.Texture())
    {
        throw GraphicsException("The Metal scene filter GPU output is unavailable.", 2);
    }
    const Composition::SceneItemQuad quad = FullSceneQuad(scene, output->second, L":scene-filter-output", width, height,
                                                          viewport, opacity, offsetX, offsetY);
    if (quad.Valid)
    {
        DrawResource(encoder, output->second, quad.Vertices, quad.Opacity, false, false);
    }
}

// Draws the scene's stack from bottom to top. A zoom source replaces everything beneath it, so the
// walk begins at the topmost one and the items under it are not drawn separately.
void MetalSceneRendererBackend::DrawSceneItems(FrameEncoder& encoder, const SceneRenderState& state,
                                               const SceneRenderScene& scene, std::uint32_t width, std::uint32_t height,
                                               const Composition::SceneViewport& viewport, double opacity,
                                               double offsetX, double offsetY)
{
    const std::vector<SceneZoomSources::StackEntry> entries = SceneZoomSources::BuildStackEntries(state, scene);
    std::size_t first = 0;
    // Counts down with i one above the entry, which lets the unsigned index stop at 0 and makes i
    // the first entry over the zoom. With zoom sources at 1 and 3 among five entries, i = 4
    // matches: entry 3 supplies the zoom picture and the loop below starts at entry 4.
    for (std::size_t i = entries.size(); i > 0; --i)
    {
        if (entries[i - 1].item != nullptr && entries[i - 1].zoomSource)
        {
            first = i;
            break;
        }
    }
    if (first != 0)
    {
        // The topmost zoom output holds everything below it, magnified.
        if (const SourceTextureResource* zoomed = FindTexture(SceneZoomOutputKey(scene, *entries[first - 1].item)))
        {
            const Composition::SceneItemQuad quad = FullSceneQuad(scene, *zoomed, L":scene-zoom-output", width, height,
                                                                  viewport, opacity, offsetX, offsetY);
            if (quad.Valid)
            {
                DrawResource(encoder, *zoomed, quad.Vertices, quad.Opacity, false, false);
            }
        }
    }
    for (std::size_t i = first; i < entries.size(); ++i)
    {
        if (entries[i].item == nullptr || entries[i].zoomSource)
        {
            continue;
        }
        // A copy, so that the offset moves this draw only and not the item in the scene.
        SceneRenderItem item = *entries[i].item;
        item.x += offsetX;
        item.y += offsetY;
        DrawSceneItem(encoder, state, scene, item, width, height, viewport, opacity);
    }
}

namespace
{

// The blend of an item drawn with the plain textured shader. An opaque picture at full
// opacity hides what it covers: drawn without blending, and a CPU rasterizer drops the
// covered draws beneath it.
std::uint32_t PlainItemBlendMode(const SceneRenderItem& item, const SourceTextureResource& drawn, float alpha) noexcept
{
    // A premultiplied picture gets premultiplied blending only while the item has blending mode 0;
    // another mode chosen on the item takes precedence over the hint.
    const std::uint32_t mode = drawn.blendHint && item.blendingMode == 0
                                   ? kBlendPremultipliedOver
                                   : static_cast<std::uint32_t>(Composition::ResolveBlendMode(item.blendingMode));
    // Modes other than the two plain "over" modes depend on what lies beneath and are kept. At
    // alpha 0.5 even an opaque picture lets the background through, so it blends as usual.
    if (drawn.opaque && alpha >= 1.0F && (mode == kBlendSourceOver || mode == kBlendPremultipliedOver))
    {
        return kBlendReplace;
    }
    return mode;
}

} // namespace

// Finds out whether composing this feed would give exactly one existing texture, and returns that
// texture so that it can be copied; null means the feed must be composed. Each condition rules out
// something that would change a pixel, so a new drawing step in the composition needs a test here
// too. The pointer leads into the texture map and lasts only as long as the entry.
const SourceTextureResource* MetalSceneRendererBackend::SingleLayerCopySource(const FeedFrame& frame,
                                                                              const SceneRenderScene& scene,
                                                                              const RenderTarget& target) const
{
    // ComposeSceneFeed would fill the viewport, then draw underlays, the scene (or the
    // program transition) and overlays. When all that draws is one item replacing the
    // whole target one to one with the plain shader, the target is that picture.
    const std::uint32_t feedKind = frame.plan.FeedKind;
    const SceneRenderState& state = frame.state;
    if (frame.program != nullptr || (feedKind != 1 && feedKind != 2) || (frame.displayKind == 1 && feedKind == 1) ||
        Composition::UsesSimplifiedScenePreview(state, frame.descriptor, frame.displayKind) ||
        FilterComposition::HasActiveVisualFilters(scene.filters) ||
        (!scene.excludedFromUnderlays &&
         !Composition::OrderedActiveChannelLayers(state, frame.layoutId, ChannelLayerRenderKind::Underlay).empty()) ||
        (!scene.excludedFromOverlays &&
         !Composition::OrderedActiveChannelLayers(state, frame.layoutId, ChannelLayerRenderKind::Overlay).empty()) ||
        (frame.transition != nullptr &&
         Composition::BuildProgramTransitionPlan(state, frame.layoutId, *frame.transition).Kind !=
             Composition::ProgramTransitionNothing))
    {
        return nullptr;
    }
    const Composition::SceneViewport viewport = SceneFeedViewport(frame, scene);
    // The scene must fill the target exactly. With bars around it, the fill would show beside the
    // picture and a copy would lose it.
    if (viewport.X != 0 || viewport.Y != 0 || viewport.Width != frame.width || viewport.Height != frame.height ||
        target.Width() != frame.width || target.Height() != frame.height)
    {
        return nullptr;
    }
    std::optional<SceneItemDraw> only;
    const SceneRenderItem* onlyItem = nullptr;
    // Counts the items that would really draw. Those for which PlanSceneItemDraw returns nothing
    // are passed over, so a hidden or empty item does not prevent the copy; a second drawable one
    // does.
    for (const SceneZoomSources::StackEntry& entry : SceneZoomSources::BuildStackEntries(state, scene))
    {
        if (entry.item == nullptr)
        {
            continue;
        }
        if (entry.zoomSource)
        {
            return nullptr;
        }
        std::optional<SceneItemDraw> planned =
            PlanSceneItemDraw(state, scene, *entry.item, frame.width, frame.height, viewport, 1.0);
        if (!planned)
        {
            continue;
        }
        if (only)
        {
            return nullptr;
        }
        only = planned;
        onlyItem = entry.item;
    }
    // These two cases are drawn by the effect and transition shaders, which change the colours.
    if (!only || only->pointwise ||
        (onlyItem->visibilityTransition.active && onlyItem->visibilityTransition.kind == kShaderVisibilityTransition))
    {
        return nullptr;
    }
    const SourceTextureResource& drawn = *only->drawn;
    const float alpha = static_cast<float>(std::clamp(only->quad.Opacity, 0.0, 1.0));
    const std::shared_ptr<Gpu::Texture> texture = drawn.Texture();
    // The last tests make the draw equal to a copy: replace blending, corners equal to those of
    // the full viewport, and the same size and pixel format. The corners are compared exactly, so
    // even a shift by a fraction of a pixel leads to normal composition.
    if ((drawn.flags & kSourceTextureFastShader) != 0 || PlainItemBlendMode(*onlyItem, drawn, alpha) != kBlendReplace ||
        only->quad.Vertices != ViewportVertices(viewport, frame.width, frame.height) || !texture ||
        texture->Width() != frame.width || texture->Height() != frame.height || texture->Format() != target.Format())
    {
        return nullptr;
    }
    return &drawn;
}

// Works out which texture an item shows and where, without drawing. DrawSceneItem and
// SingleLayerCopySource both build on it, so they cannot disagree about what is visible. Nothing
// is returned for audio-only sources, absent or empty textures, crops that leave nothing and
// invalid quads.
std::optional<MetalSceneRendererBackend::SceneItemDraw>
MetalSceneRendererBackend::PlanSceneItemDraw(const SceneRenderState& state, const SceneRenderScene& scene,
                                             const SceneRenderItem& item, std::uint32_t width, std::uint32_t height,
                                             const Composition::SceneViewport& viewport, double opacity) const
{
    const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
    if (IsAudioOnly(source))
    {
        return std::nullopt;
    }
    const bool pointwise = FilterComposition::CanDrawPointwiseSourceDirectly(source, item);
    const bool edges = FilterComposition::UsesCurrentFilterEdges(source, item);
    std::wstring sourceKey;
    if (Composition::IsSourceGroup(source))
    {
        sourceKey = Composition::SourceGroupTextureKey(scene, item);
    }
    else if (pointwise || edges || !FilterComposition::HasActiveVisualFilters(source))
    {
        // Follows the choice in PrepareSceneItemFilters, with one addition: a pointwise item reads
        // the unfiltered picture, because the shader applies its filters during the draw.
        sourceKey = ContentKey(source, item.sourceId, scene.layoutId);
    }
    else
    {
        sourceKey = FilterComposition::FilterOutputTextureKey(scene.layoutId, item.sourceId);
    }
    const auto sourceTexture = sourceTextures_.find(sourceKey);
    if (sourceTexture == sourceTextures_.end() || !sourceTexture->second.Texture())
    {
        return std::nullopt;
    }
    FilterComposition::SceneItemFilterPlan itemPlan;
    if (edges)
    {
        if (item.cropLeft + item.cropRight >= sourceTexture->second.width ||
            item.cropTop + item.cropBottom >= sourceTexture->second.height)
        {
            return std::nullopt;
        }
        itemPlan = FilterComposition::BuildCurrentFilterEdgesPlan(source, item);
    }
    else
    {
        itemPlan.Item = item;
    }
    const FilterComposition::SceneItemFilterPlan filterPlan = FilterComposition::BuildSceneItemFilterPlan(
        itemPlan.Item, sourceTexture->second.width, sourceTexture->second.height);
    const SourceTextureResource* drawn = &sourceTexture->second;
    // An item with filters is drawn from its own output. If that is absent the item is left out;
    // it does not fall back to the unfiltered picture.
    if (edges || !filterPlan.Filters.empty())
    {
        const auto output =
            sourceTextures_.find(FilterComposition::ItemFilterOutputTextureKey(scene.layoutId, item.id));
        drawn = output == sourceTextures_.end() ? nullptr : &output->second;
    }
    if (drawn == nullptr || !drawn->Texture() || drawn->empty)
    {
        return std::nullopt;
    }
    // Planned a second time with the size of the texture really drawn, because filters may have
    // changed it. The first plan, made from the source's size, serves only to tell whether the
    // item has filters.
    const FilterComposition::SceneItemFilterPlan geometry =
        FilterComposition::BuildSceneItemFilterPlan(itemPlan.Item, drawn->width, drawn->height);
    const bool flipX = source != nullptr && SourceSettings::Boolean(*source, L"flipHorizontally", false);
    const bool flipY = source != nullptr && SourceSettings::Boolean(*source, L"flipVertically", false);
    // The opacity of the caller and of the item's plan multiply: 0.5 and 0.8 give 0.4.
    Composition::SceneItemQuad quad = Composition::ResolveSceneItemQuad(
        scene, geometry.Item, drawn->width, drawn->height, flipX, flipY,
        (drawn->flags & kSourceTextureRowsFlipped) != 0, opacity * geometry.Opacity, 0, 0);
    quad = Composition::TransformQuadToViewport(quad, viewport, width, height);
    if (!quad.Valid)
    {
        return std::nullopt;
    }
    // The result points into the state and the texture map, so it should be used before either
    // changes.
    return SceneItemDraw{source, drawn, quad, pointwise};
}

// Draws one item by one of three ways: the shader transition while it is being shown or hidden,
// the effect shader for pointwise filters, or the plain textured shader. If there is no plan, the
// item is skipped silently.
void MetalSceneRendererBackend::DrawSceneItem(FrameEncoder& encoder, const SceneRenderState& state,
                                              const SceneRenderScene& scene, const SceneRenderItem& item,
                                              std::uint32_t width, std::uint32_t height,
                                              const Composition::SceneViewport& viewport, double opacity)
{
    const std::optional<SceneItemDraw> planned =
        PlanSceneItemDraw(state, scene, item, width, height, viewport, opacity);
    if (!planned)
    {
        return;
    }
    const SceneRenderSource* source = planned->source;
    const SourceTextureResource* drawn = planned->drawn;
    const Composition::SceneItemQuad& quad = planned->quad;
    const bool pointwise = planned->pointwise;

    if (item.visibilityTransition.active && item.visibilityTransition.kind == kShaderVisibilityTransition)
    {
        const auto placeholder = sourceTextures_.find(SceneItemShaderTransitionTransparentKey(scene.layoutId, item.id));
        if (placeholder == sourceTextures_.end() || !placeholder->second.Texture())
        {
            throw GraphicsException("The Metal source visibility shader input is unavailable.", 2);
        }
        const GraphicsTransitionSnapshot snapshot =
            Composition::VisibilityShaderTransitionSnapshot(item.visibilityTransition);
        const bool showing = item.visibilityTransition.show;
        // Showing goes from the transparent pixel to the item, hiding from the item to the pixel,
        // so the same shader serves both directions.
        DrawShaderTransitionComposite(encoder, showing ? placeholder->second : *drawn,
                                      showing ? *drawn : placeholder->second, quad.Vertices, snapshot, width, height,
                                      quad.Opacity);
        return;
    }

    const float alpha = static_cast<float>(std::clamp(quad.Opacity, 0.0, 1.0));
    CompositorDrawRequest request;
    // The sixteen floats hold four per corner; corner 2, for example, takes elements 8 to 11.
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {quad.Vertices[corner * 4], quad.Vertices[corner * 4 + 1],
                                    quad.Vertices[corner * 4 + 2], quad.Vertices[corner * 4 + 3]};
    }
    const TexturedDrawConstants constants(alpha);
    // Declared outside the branch because the request points at its constants until the draw at
    // the end.
    FilterComposition::QuadEffectShaderPlan effect;
    if (pointwise)
    {
        const FilterComposition::SourceFilterGeometryPlan plan = FilterComposition::BuildSourceFilterGeometryPlan(
            source, drawn->width, drawn->height, drawn->width, drawn->height, state.frameTimeSeconds,
            ObserveDynamicMotion(source, *drawn, state, L""));
        FilterComposition::QuadEffectBuildContext context;
        context.Width = drawn->width;
        context.Height = drawn->height;
        context.Flags = drawn->flags + (drawn->blendHint ? 2u : 0u);
        context.TransferFunction = drawn->format.transferFunction;
        // The item's and the effect's opacity are multiplied before clamping, so 0.8 and 0.5 give
        // 0.4. The product goes both into the shader constants and into the blend constant.
        const double effectOpacity = std::clamp(quad.Opacity * plan.Effect.Opacity, 0.0, 1.0);
        context.Opacity = static_cast<float>(effectOpacity);
        effect = FilterComposition::BuildQuadEffectShaderPlan(plan, context);
        // The colour matrix shader is enough when the filters amount to a matrix alone; as soon as
        // an effect shader is needed too, the fuller one takes over.
        request.shader = effect.UsesPointwiseColorMatrix && !effect.UsesEffectShader ? kPointwiseTexturedPixelShader
                                                                                     : kTexturedEffectPixelShader;
        request.fragmentParameters = &effect.Constants;
        request.fragmentParameterLength = sizeof(effect.Constants);
        // The effect shaders scale alpha only, as the plain ones do, so the picture is
        // blended as a plain draw of the texture is: premultiplied pictures scaled by the
        // opacity through the blend colour, straight ones by their alpha.
        request.blendMode = drawn->blendHint ? kBlendPremultipliedOver : kBlendSourceOver;
        request.blendConstant = static_cast<float>(effectOpacity);
    }
    else
    {
        BindTexturedShader(request, *drawn, constants);
        request.blendMode = PlainItemBlendMode(item, *drawn, alpha);
        request.blendConstant = alpha;
    }
    request.sourceTextures[0] = drawn->Texture();
    request.sourceTextureCount = 1;
    RetainForFrame(encoder, *drawn);
    encoder.Draw(request);
}

// Mixes two pictures over the given quad with the transition shader. Both textures must exist, so
// a caller with only one picture has to pass a transparent one for the other side.
void MetalSceneRendererBackend::DrawShaderTransitionComposite(FrameEncoder& encoder, const SourceTextureResource& from,
                                                              const SourceTextureResource& to,
                                                              const std::array<float, 16>& vertices,
                                                              const GraphicsTransitionSnapshot& snapshot,
                                                              std::uint32_t width, std::uint32_t height, double opacity)
{
    auto fromTexture = from.Texture();
    auto toTexture = to.Texture();
    if (!fromTexture || !toTexture)
    {
        throw GraphicsException("The Metal shader transition inputs are unavailable.", 22);
    }
    const auto constants = Composition::BuildShaderTransitionConstants(snapshot, width, height, opacity);
    CompositorDrawRequest request;
    for (std::uint32_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {vertices[corner * 4], vertices[corner * 4 + 1], vertices[corner * 4 + 2],
                                    vertices[corner * 4 + 3]};
    }
    request.shader = kShaderTransitionPixelShader;
    request.blendMode = kBlendPremultipliedOver;
    request.fragmentParameters = &constants;
    request.fragmentParameterLength = sizeof(constants);
    request.fragmentParameterIndex = 1;
    request.sourceTextures[0] = std::move(fromTexture);
    request.sourceTextures[1] = std::move(toTexture);
    request.sourceTextureCount = 2;
    // The opacity is already in the shader constants; putting it here as well would apply it
    // twice.
    request.blendConstant = 1.0F;
    RetainForFrame(encoder, from);
    RetainForFrame(encoder, to);
    encoder.Draw(request);
}

// Renders a whole scene into the texture under the given key, at the scene's own size. The scene
// must have been prepared, since the draw only looks textures up. Transparent output suits groups
// that are laid over other content; otherwise the backend's clear colour fills the background.
void MetalSceneRendererBackend::RenderSceneToTexture(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                     const SceneRenderState& state, const SceneRenderScene& scene,
                                                     const std::wstring& key, SourceFrameCache*, bool transparent)
{
    SourceTextureResource& resource = AcquireResource(key);
    const std::uint32_t width = std::max(scene.width, 1u);
    const std::uint32_t height = std::max(scene.height, 1u);
    const std::array<float, 4> clearColor = transparent ? std::array<float, 4>{0, 0, 0, 0} : clearColor_;
    const std::uint64_t stamp =
        SceneTextureContext(state, scene, width, height, clearColor, transparent ? 1 : 0, 3, {});
    // Several users of one scene under the same key in a frame share a single render. The stamp
    // covers time, size and clear colour, so a change in one of them renders again.
    if (resource.outputTarget && renderFrameScope_ != 0 && resource.renderFrameScope == renderFrameScope_ &&
        resource.contextStamp == stamp)
    {
        ++counters_.sceneTextureReuses;
        return;
    }
    EnsureOutputTarget(device, frameTarget, resource, width, height, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Encode(*resource.outputTarget, clearColor,
                   [&] {
                       // Unlike the filter input in PrepareScene, this draws the finished scene,
                       // including the output of its filters.
                       DrawScene(encoder, state, scene, width, height,
                                 Composition::FullTargetViewport(scene, width, height), 1.0, 0, 0);
                   });
    ++resource.contentRevision;
    resource.renderFrameScope = renderFrameScope_;
    resource.contextStamp = stamp;
    ++counters_.sceneTextureRenders;
    resource.textureIdentity = state.generation;
    resource.width = width;
    resource.height = height;
    resource.planeCount = 1;
    resource.empty = false;
    // Over a transparent background the blended result is premultiplied, and the hint makes later
    // draws treat it so.
    resource.blendHint = transparent;
    resource.flags = transparent ? 1 : 0;
}

// Renders the named scenes together into one texture of the given size on a transparent
// background. Ids not found in the layout are left out; if none is found, the texture is simply
// cleared. The scenes must have been prepared first.
void MetalSceneRendererBackend::RenderSceneSetToTexture(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                        const SceneRenderState& state, const std::wstring& layoutId,
                                                        const std::vector<std::wstring>& sceneIds,
                                                        const std::wstring& key, std::uint32_t width,
                                                        std::uint32_t height)
{
    std::vector<const SceneRenderScene*> scenes;
    for (const std::wstring& sceneId : sceneIds)
    {
        if (const SceneRenderScene* scene = Composition::FindScene(state, layoutId, sceneId))
        {
            scenes.push_back(scene);
        }
    }
    RenderScenesInto(device, frameTarget, state, scenes, AcquireResource(key), width, height, {0, 0, 0, 0}, true);
}

// Draws all scenes in a single pass in list order, so later ones lie over earlier ones. Each is
// fitted to the target by its own viewport, so scenes of different sizes can be combined. There is
// no reuse test here: each call renders and raises the revision.
void MetalSceneRendererBackend::RenderScenesInto(const GraphicsDevice& device, const RenderTarget& frameTarget,
                                                 const SceneRenderState& state,
                                                 const std::vector<const SceneRenderScene*>& scenes,
                                                 SourceTextureResource& resource, std::uint32_t width,
                                                 std::uint32_t height, const std::array<float, 4>& clearColor,
                                                 bool blendHint)
{
    // A size of zero becomes 1, so that a target can be created; the clamped size is used
    // throughout, including for the viewport and the recorded size.
    const std::uint32_t clampedWidth = std::max(width, 1u);
    const std::uint32_t clampedHeight = std::max(height, 1u);
    EnsureOutputTarget(device, frameTarget, resource, clampedWidth, clampedHeight, Gpu::kPixelFormatBGRA8Unorm);
    FrameEncoder& encoder = Encoder(device);
    encoder.Encode(*resource.outputTarget, clearColor,
                   [&]
                   {
                       for (const SceneRenderScene* scene : scenes)
                       {
                           DrawScene(encoder, state, *scene, clampedWidth, clampedHeight,
                                     Composition::FullTargetViewport(*scene, clampedWidth, clampedHeight), 1.0, 0, 0);
                       }
                   });
    ++resource.contentRevision;
    resource.textureIdentity = state.generation;
    resource.width = clampedWidth;
    resource.height = clampedHeight;
    resource.planeCount = 1;
    resource.blendHint = blendHint;
    resource.empty = false;
}

} // namespace Orvex::Native::Graphics
