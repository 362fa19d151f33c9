/*
 * Answers questions about render states without keeping anything between calls: what changed
 * between a committed state and the next one, and what one state or scene really shows. Only
 * PrepareSceneVisibilityTransitions writes to an argument, storing transition starts in the
 * candidate state. The motion source search is a pair of functions that call each other, one
 * entering scenes and the other going through their items, and both share one visited set and one
 * result set. The remaining functions build string keys and prefixes or look up definitions and
 * selections.
 */
#include "LayerVisibilityTransitions.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/ChannelLayerTargeting.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <string_view>

namespace Orvex::Native::Graphics
{

namespace
{

// The starting scene has depth 0, so depth 32 is still walked and 33 is refused. Source groups are
// entered without going through the visited set, so for them this limit is the only bound kept
// here.
constexpr int kMotionSourceDepthLimit = 32;

// One differing id is enough to make two states incomparable; a guest screen that comes or goes
// together with a scene or layout switch is then not treated as a change of its own.
bool SameGuestScreenContext(const SceneRenderState& a, const SceneRenderState& b)
{
    return a.collectionId == b.collectionId && a.programSceneId == b.programSceneId && a.layoutId == b.layoutId;
}

// Declared ahead because this function and WalkMotionScene call each other.
void CollectMotionSources(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                          std::set<std::pair<std::wstring, std::wstring>>& visited,
                          std::unordered_set<std::wstring>& result);

void WalkMotionScene(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                     std::set<std::pair<std::wstring, std::wstring>>& visited,
                     std::unordered_set<std::wstring>& result)
{
    // The depth test runs first, so a scene refused for depth is not marked as visited and can
    // still be walked when a shorter path reaches it.
    if (depth > kMotionSourceDepthLimit || !visited.emplace(scene.id, scene.layoutId).second)
    {
        return;
    }
    CollectMotionSources(state, scene, depth, visited, result);
}

void CollectMotionSources(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                          std::set<std::pair<std::wstring, std::wstring>>& visited,
                          std::unordered_set<std::wstring>& result)
{
    if (depth > kMotionSourceDepthLimit)
    {
        return;
    }
    // Only a scene with a spotlight is copied and framed; others are walked in place. The copy has
    // to live as long as the loop, because `walked` and the item pointers refer into it.
    std::optional<SceneRenderScene> framed;
    if (!scene.spotlightItemId.empty())
    {
        framed = scene;
        Composition::ApplySpotlightFraming(*framed);
    }
    const SceneRenderScene& walked = framed ? *framed : scene;
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(walked))
    {
        const SceneRenderSource* source = Composition::FindSource(state, item->sourceId);
        // Written as a negated comparison so that a NaN opacity is skipped along with zero and
        // negative ones.
        if (source == nullptr || !(item->opacity > 0.0))
        {
            continue;
        }
        // Recorded before descending, so a group or scene source with its own motion filter is
        // reported as well as what it contains.
        if (FilterComposition::HasDynamicMotionFilter(source))
        {
            result.insert(source->id);
        }
        // Group sources show the group item's members; scene sources another scene of
        // the same layout.
        if (Composition::IsSourceGroup(source))
        {
            std::optional<SceneRenderScene> group;
            try
            {
                group = Composition::BuildSourceGroupScene(walked, *item);
            }
            catch (const GraphicsException&)
            {
                continue; // a group too large to compose shows nothing
            }
            CollectMotionSources(state, *group, depth + 1, visited, result);
        }
        else if (!source->displayedSceneId.empty())
        {
            // Entering through WalkMotionScene ends the search when scenes show each other in a
            // circle.
            if (const SceneRenderScene* nested = Composition::FindScene(state, walked.layoutId, source->displayedSceneId))
            {
                WalkMotionScene(state, *nested, depth + 1, visited, result);
            }
        }
    }
}

} // namespace

std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId)
{
    // The leading control character keeps this key distinct from item ids made with
    // kGuestScreenLeavingItemPrefix, which has the same text without it.
    std::wstring key(1, L'\x1F');
    key += L"guest-screen-out:";
    key += frameSourceId;
    return key;
}

std::wstring ChannelLayerTransitionKey(ChannelLayerRenderKind kind, const std::wstring& layoutId,
                                       const std::wstring& layerId)
{
    // For example, layer "7" of layout "main" gives "underlay:main:7" or "overlay:main:7", so the
    // two kinds can share one map.
    std::wstring key = kind == ChannelLayerRenderKind::Underlay ? L"underlay:" : L"overlay:";
    key += layoutId;
    key += L':';
    key += layerId;
    return key;
}

std::wstring SpotlightLeavingItemPrefix(std::uint64_t revision)
{
    // The closing colon keeps revision 1 from matching revision 12: "spotlight-out:1:" is no
    // prefix of "spotlight-out:12:".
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
    // Exactly one state has a placement here, so true means the guest screen appears and false
    // that it leaves.
    return after;
}

std::map<std::wstring, std::wstring> CurrentMultilayerPresetSelections(const SceneRenderState& committed)
{
    std::map<std::wstring, std::wstring> selections;
    for (const MultilayerPresetRenderState& preset : committed.multilayerPresets)
    {
        // emplace leaves an existing entry alone, which is how the first state of a group wins.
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
        // Without a start the definition is left as it is, and Edit is not called for it.
        if (!start)
        {
            continue;
        }
        // `next` refers into the list that Edit changes, so everything needed from it is copied
        // into `start` beforehand.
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
            // Tests the item's own flag only, without its parent groups. The guest screen's own
            // item is left out because it is the arriving content, not the covered one.
            if (!item.visible || item.id == placement.itemId)
            {
                continue;
            }
            const SceneRenderSource* source = Composition::FindSource(committed, item.sourceId);
            if (source == nullptr)
            {
                continue;
            }
            // Each layout version of the scene contributes, resolved with its own layout id; the
            // set merges items that share a frame source.
            frameSources.insert(Composition::ResolveSceneItemFrameSourceId(source, item.sourceId, scene.layoutId));
        }
    }
    return frameSources;
}

std::unordered_set<std::wstring> EffectivelyVisibleItemIds(const SceneRenderScene& scene)
{
    // The index is complete before the first chain is followed, because a parent may come after
    // its child in the list. It points into `scene.items`, and the first of several equal ids is
    // kept.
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

std::unordered_set<std::wstring> VisibleMotionSources(const SceneRenderState& state, const std::wstring& sceneId)
{
    std::unordered_set<std::wstring> result;
    if (sceneId.empty())
    {
        return result;
    }
    // Shared by all layout versions of the scene. Entries pair scene id with layout id, so each
    // version is still walked.
    std::set<std::pair<std::wstring, std::wstring>> visited;
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId)
        {
            WalkMotionScene(state, scene, 0, visited, result);
        }
    }
    return result;
}

} // namespace Orvex::Native::Graphics
