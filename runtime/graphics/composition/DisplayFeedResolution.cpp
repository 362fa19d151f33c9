#include "DisplayFeedResolution.h"

#include "MultiviewMonitors.h"
#include "ReplayFrameSources.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>

namespace Orvex::Native::Graphics::Composition
{

const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& sceneId)
{
    if (sceneId.empty())
    {
        return nullptr;
    }
    const SceneRenderScene* any = nullptr;
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id != sceneId)
        {
            continue;
        }
        if (state.layoutId.empty() || scene.layoutId == state.layoutId)
        {
            return &scene;
        }
        if (any == nullptr)
        {
            any = &scene;
        }
    }
    return any;
}

const SceneRenderScene* FindScene(const SceneRenderState& state, const std::wstring& layoutId,
                                  const std::wstring& sceneId)
{
    if (sceneId.empty())
    {
        return nullptr;
    }
    if (layoutId.empty())
    {
        return FindScene(state, sceneId);
    }
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId && scene.layoutId == layoutId)
        {
            return &scene;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Graphics::Composition

namespace Orvex::Native::Graphics::Composition
{

namespace
{

std::uint32_t VisibleItems(const SceneRenderScene& scene)
{
    return static_cast<std::uint32_t>(std::count_if(scene.items.begin(), scene.items.end(),
                                                    [](const SceneRenderItem& item) { return item.visible; }));
}

const SceneRenderScene* ResolveSceneFeed(const SceneRenderState& state, std::uint32_t kind,
                                         const std::wstring& layoutId, const std::wstring& sceneId,
                                         DisplayRenderState& result)
{
    const SceneRenderScene* scene = FindScene(state, layoutId, sceneId);
    if (scene != nullptr)
    {
        result.Resolved = true;
        result.FeedKind = kind;
        result.LayoutId = scene->layoutId;
        result.SceneId = scene->id;
        result.SceneCount = 1;
        result.VisibleItemCount = VisibleItems(*scene);
    }
    return scene;
}

bool MultiviewBetter(const MultiviewRenderDefinition& a, const MultiviewRenderDefinition& b,
                     const std::wstring& collectionId)
{
    const bool aOwn = a.collectionId == collectionId;
    const bool bOwn = b.collectionId == collectionId;
    if (aOwn != bOwn)
    {
        return aOwn;
    }
    return MultiviewComesBefore(a, b);
}

} // namespace

const SceneRenderSource* FindSource(const SceneRenderState& state, const std::wstring& sourceId)
{
    if (sourceId.empty())
    {
        return nullptr;
    }
    for (const SceneRenderSource& source : state.sources)
    {
        if (source.id == sourceId)
        {
            return &source;
        }
    }
    return nullptr;
}

const MultiviewRenderDefinition* FindMultiview(const SceneRenderState& state, const std::wstring& multiviewId)
{
    const MultiviewRenderDefinition* best = nullptr;
    for (const MultiviewRenderDefinition& multiview : state.multiviews)
    {
        if (!multiviewId.empty())
        {
            if (multiview.id == multiviewId)
            {
                return &multiview;
            }
            continue;
        }
        if (best == nullptr || MultiviewBetter(multiview, *best, state.collectionId))
        {
            best = &multiview;
        }
    }
    return best;
}

const ChannelLayerRenderDefinition* FindChannelLayer(const SceneRenderState& state, std::uint32_t feedKind,
                                                     const std::wstring& channelId, const std::wstring& layerId)
{
    if (layerId.empty())
    {
        return nullptr;
    }
    const ChannelLayerRenderKind wanted = feedKind == 10 ? ChannelLayerRenderKind::Underlay : ChannelLayerRenderKind::Overlay;
    for (const ChannelLayerRenderDefinition& layer : state.channelLayers)
    {
        if (layer.kind == wanted && layer.layerId == layerId && (channelId.empty() || layer.channelId == channelId))
        {
            return &layer;
        }
    }
    return nullptr;
}

bool IsSourceGroup(const SceneRenderSource* source) noexcept
{
    return source != nullptr &&
           (source->sourceType == 15 || source->sourceType == 85 || source->sourceType == 86);
}

namespace
{

// Empties a result for another resolution; its texts keep their storage.
void ResetKeepingStorage(DisplayRenderState& result) noexcept
{
    result.FrameNumber = 0;
    result.StateRevision = 0;
    result.FeedKind = 0;
    result.LayoutId.clear();
    result.SceneId.clear();
    result.SourceId.clear();
    result.MultiviewId.clear();
    result.ChannelLayerId.clear();
    result.SceneCount = 0;
    result.VisibleItemCount = 0;
    result.DisplayRenderNanoseconds = 0;
    result.SceneRenderNanoseconds = 0;
    result.OverlayRenderNanoseconds = 0;
    result.Resolved = false;
}

} // namespace

void ResolveDisplayFeed(const DisplayFeedDescriptor& descriptor, const SceneRenderState& state,
                        DisplayRenderState& result)
{
    ResetKeepingStorage(result);
    result.StateRevision = state.generation;
    result.FeedKind = descriptor.kind;
    const std::wstring& layoutId = descriptor.layoutId.empty() ? state.layoutId : descriptor.layoutId;
    switch (descriptor.kind)
    {
    case 1:
        ResolveSceneFeed(state, 1, layoutId,
                         state.studioMode || state.separatePreviewScene ? state.previewSceneId : state.programSceneId,
                         result);
        break;
    case 2:
        ResolveSceneFeed(state, 2, layoutId, state.programSceneId, result);
        break;
    case 3:
        if (ResolveSceneFeed(state, 3, layoutId, descriptor.sceneId, result) != nullptr &&
            !descriptor.layoutId.empty() && descriptor.layoutId != result.LayoutId)
        {
            ResetKeepingStorage(result);
            result.StateRevision = state.generation;
            result.FeedKind = descriptor.kind;
        }
        break;
    case 4:
    {
        const SceneRenderSource* source = FindSource(state, descriptor.sourceId);
        if (source == nullptr)
        {
            break;
        }
        if (IsSourceGroup(source))
        {
            const SceneRenderScene* holder = FindScene(state, layoutId, source->referenceSceneId);
            if (holder == nullptr ||
                std::none_of(holder->items.begin(), holder->items.end(), [source](const SceneRenderItem& item) {
                    return item.id == source->referenceItemId && item.sourceId == source->id;
                }))
            {
                break;
            }
        }
        result.Resolved = true;
        result.LayoutId = layoutId;
        result.SourceId = source->id;
        result.VisibleItemCount = 1;
        break;
    }
    case 5:
    {
        const MultiviewRenderDefinition* multiview = FindMultiview(state, descriptor.multiviewId);
        if (multiview == nullptr)
        {
            break;
        }
        result.Resolved = true;
        result.LayoutId = layoutId;
        result.MultiviewId = multiview->id;
        for (const MultiviewRenderScene& entry : multiview->scenes)
        {
            if (const SceneRenderScene* scene = FindScene(state, layoutId, entry.sceneId))
            {
                ++result.SceneCount;
                result.VisibleItemCount += VisibleItems(*scene);
            }
        }
        break;
    }
    case 6:
        result.Resolved = true;
        result.LayoutId = layoutId;
        if (IsReplayFrameSourceId(descriptor.sourceId))
        {
            result.SourceId = descriptor.sourceId;
        }
        else
        {
            result.SourceId = kReplayProgramSourceId;
        }
        result.VisibleItemCount = 1;
        break;
    case 7:
        ResolveSceneFeed(state, 7, layoutId, state.previewSceneId, result);
        result.SourceId = NormalizeScopeMonitorKind(descriptor.sourceId);
        break;
    case 8:
    case 13:
        if (!descriptor.sourceId.empty())
        {
            result.Resolved = true;
            result.LayoutId = layoutId;
            result.SourceId = descriptor.sourceId;
            result.VisibleItemCount = 1;
        }
        break;
    case 9:
    case 10:
        if (const ChannelLayerRenderDefinition* layer =
                FindChannelLayer(state, descriptor.kind, layoutId, descriptor.channelLayerId))
        {
            result.Resolved = true;
            result.LayoutId = layer->channelId;
            result.ChannelLayerId = layer->layerId;
            result.VisibleItemCount = 1;
        }
        break;
    case 11:
    {
        const SceneRenderScene* a = FindScene(state, layoutId, state.transition.fromSceneId);
        const SceneRenderScene* b = FindScene(state, layoutId, state.transition.toSceneId);
        if (a == nullptr && b == nullptr)
        {
            break;
        }
        result.Resolved = true;
        result.FeedKind = 11;
        result.LayoutId = layoutId;
        if (a != nullptr)
        {
            result.SceneId = a->id;
            result.SceneCount = 1;
            result.VisibleItemCount = VisibleItems(*a);
        }
        if (b != nullptr && (a == nullptr || b->id != a->id))
        {
            if (result.SceneId.empty())
            {
                result.SceneId = b->id;
            }
            ++result.SceneCount;
            result.VisibleItemCount += VisibleItems(*b);
        }
        break;
    }
    case 12:
        result.Resolved = true;
        result.SourceId = descriptor.sourceId;
        break;
    default:
        break;
    }
}

DisplayRenderState ResolveDisplayFeed(const DisplayFeedDescriptor& descriptor, const SceneRenderState& state)
{
    DisplayRenderState result;
    ResolveDisplayFeed(descriptor, state, result);
    return result;
}

} // namespace Orvex::Native::Graphics::Composition
