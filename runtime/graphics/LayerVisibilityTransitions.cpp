#include "LayerVisibilityTransitions.h"

#include "runtime/graphics/composition/ChannelLayerTargeting.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <string_view>

namespace Orvex::Native::Graphics
{

namespace
{

bool SameGuestScreenContext(const SceneRenderState& a, const SceneRenderState& b)
{
    return a.collectionId == b.collectionId && a.programSceneId == b.programSceneId && a.layoutId == b.layoutId;
}

} // namespace

std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId)
{
    std::wstring key(1, L'\x1F');
    key += L"guest-screen-out:";
    key += frameSourceId;
    return key;
}

std::wstring ChannelLayerTransitionKey(ChannelLayerRenderKind kind, const std::wstring& layoutId,
                                       const std::wstring& layerId)
{
    std::wstring key = kind == ChannelLayerRenderKind::Underlay ? L"underlay:" : L"overlay:";
    key += layoutId;
    key += L':';
    key += layerId;
    return key;
}

std::wstring SpotlightLeavingItemPrefix(std::uint64_t revision)
{
    return L"spotlight-out:" + std::to_wstring(revision) + L":";
}

const ChannelLayerRenderDefinition* FindChannelLayerDefinition(const SceneRenderState& state,
                                                               ChannelLayerRenderKind kind,
                                                               const std::wstring& layoutId,
                                                               const std::wstring& layerId)
{
    for (const ChannelLayerRenderDefinition& definition : state.channelLayers)
    {
        if (definition.kind == kind && definition.layoutId == layoutId && definition.layerId == layerId)
        {
            return &definition;
        }
    }
    return nullptr;
}

std::optional<bool> FindGuestScreenVisibilityChange(const SceneRenderState& committed, const SceneRenderState& next)
{
    if (!SameGuestScreenContext(committed, next))
    {
        return std::nullopt;
    }
    const bool before = committed.guestScreenPlacement.has_value();
    const bool after = next.guestScreenPlacement.has_value();
    if (before == after)
    {
        return std::nullopt;
    }
    return after;
}

std::map<std::wstring, std::wstring> CurrentMultilayerPresetSelections(const SceneRenderState& committed)
{
    std::map<std::wstring, std::wstring> selections;
    for (const MultilayerPresetRenderState& preset : committed.multilayerPresets)
    {
        selections.emplace(preset.presetId, preset.selection);
    }
    return selections;
}

void PrepareSceneVisibilityTransitions(const SceneRenderState& committed, SceneRenderState& candidate)
{
    for (std::size_t index = 0; index < candidate.channelLayers.size(); ++index)
    {
        const ChannelLayerRenderDefinition& next = candidate.channelLayers[index];
        const ChannelLayerRenderDefinition* before =
            FindChannelLayerDefinition(committed, next.kind, next.layoutId, next.layerId);
        std::optional<SceneRenderVisibilityTransitionStart> start =
            Composition::ResolveChannelVisibilityTransitionStart(before, next);
        if (!start)
        {
            continue;
        }
        start->startPending = before == nullptr;
        start->fromItemIds = before != nullptr ? before->sceneIds : std::vector<std::wstring>{};
        start->toItemIds = next.sceneIds;
        candidate.channelLayers.Edit(index).transitionStart = std::move(*start);
    }
}

std::set<std::wstring> CollectGuestScreenOutgoingContentFrames(const SceneRenderState& committed,
                                                               const GuestScreenRenderPlacement& placement,
                                                               const std::wstring& collectionId,
                                                               const std::wstring& programSceneId)
{
    std::set<std::wstring> frameSources;
    // The placement's route text names the layout it is placed on.
    if (committed.guestScreenPlacement.has_value() || committed.collectionId != collectionId ||
        committed.programSceneId != programSceneId || committed.layoutId != placement.routeText)
    {
        return frameSources;
    }
    for (const SceneRenderScene& scene : committed.scenes)
    {
        if (scene.id != placement.sceneId)
        {
            continue;
        }
        for (const SceneRenderItem& item : scene.items)
        {
            if (!item.visible || item.id == placement.itemId)
            {
                continue;
            }
            const SceneRenderSource* source = Composition::FindSource(committed, item.sourceId);
            if (source == nullptr)
            {
                continue;
            }
            frameSources.insert(Composition::ResolveSceneItemFrameSourceId(source, item.sourceId, scene.layoutId));
        }
    }
    return frameSources;
}

std::unordered_set<std::wstring> EffectivelyVisibleItemIds(const SceneRenderScene& scene)
{
    std::unordered_map<std::wstring, const SceneRenderItem*> byId;
    byId.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        byId.emplace(item.id, &item);
    }
    std::unordered_set<std::wstring> visible;
    for (const SceneRenderItem& item : scene.items)
    {
        if (Composition::ParentChainVisible(item, byId))
        {
            visible.insert(item.id);
        }
    }
    return visible;
}

} // namespace Orvex::Native::Graphics
