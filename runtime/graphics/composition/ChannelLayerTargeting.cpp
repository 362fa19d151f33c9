/*
 * Fits a channel layer to the scene below it and picks the transition that a change of its channel
 * scenes starts. The first job filters the shown ids and both sides of a running transition
 * through the layer's exclusions, then simplifies the transition if one side vanished or both
 * became equal. The second compares the id sets of two layer definitions and returns either a
 * scene's own transition or one built from the layer's settings. Both work on copies or new values
 * and leave the definitions passed in unchanged.
 */
#include "ChannelLayerTargeting.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics::Composition
{

namespace
{

void RemoveExcluded(const ChannelLayerRenderDefinition& layer, std::wstring_view targetSceneId,
                    std::vector<std::wstring>& ids)
{
    // The ids that stay keep their relative order, which the list comparison in
    // ChannelLayerForTargetScene relies on.
    std::erase_if(ids, [&](const std::wstring& id) { return IsChannelItemExcluded(layer, id, targetSceneId); });
}

bool Contains(const std::vector<std::wstring>& ids, const std::wstring& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

bool IsChannelItemExcluded(const ChannelLayerRenderDefinition& layer, std::wstring_view itemId,
                           std::wstring_view targetSceneId)
{
    // Without this early return, an exclusion whose sceneId is empty would match an empty target.
    if (targetSceneId.empty())
    {
        return false;
    }
    return std::any_of(layer.sceneExclusions.begin(), layer.sceneExclusions.end(),
                       [&](const ChannelItemSceneExclusion& exclusion) {
                           return exclusion.itemSceneId == itemId && exclusion.sceneId == targetSceneId;
                       });
}

ChannelLayerRenderDefinition ChannelLayerForTargetScene(const ChannelLayerRenderDefinition& layer,
                                                        std::wstring_view targetSceneId)
{
    ChannelLayerRenderDefinition copy = layer;
    RemoveExcluded(layer, targetSceneId, copy.sceneIds);
    SceneRenderVisibilityTransition& transition = copy.visibilityTransition;
    RemoveExcluded(layer, targetSceneId, transition.fromItemIds);
    RemoveExcluded(layer, targetSceneId, transition.toItemIds);
    if (transition.active)
    {
        // This compares order too, so the same ids in another order still count as a change. With
        // A and B going to A and B excluded, both sides are A and the transition is reset. Two
        // empty lists also end here, so the next branch has exactly one empty side.
        if (transition.fromItemIds == transition.toItemIds)
        {
            copy.sceneIds = transition.toItemIds;
            transition = SceneRenderVisibilityTransition{};
        }
        else if (transition.fromItemIds.empty() || transition.toItemIds.empty())
        {
            // A hide has no ids left to show, so sceneIds takes the outgoing ones and the layer
            // keeps something to draw while it runs. With A and B going to B and B excluded, the
            // result is a hide of A.
            transition.show = !transition.toItemIds.empty();
            copy.sceneIds = transition.toItemIds.empty() ? transition.fromItemIds : transition.toItemIds;
        }
    }
    return copy;
}

std::optional<SceneRenderVisibilityTransitionStart> ResolveChannelVisibilityTransitionStart(
    const ChannelLayerRenderDefinition* previous, const ChannelLayerRenderDefinition& current)
{
    static const std::vector<std::wstring> kNone;
    const std::vector<std::wstring>& before = previous != nullptr ? previous->sceneIds : kNone;
    const std::vector<std::wstring>& after = current.sceneIds;
    // Sorted copies are compared so that reordering the same scenes starts no transition, while
    // the lists used below keep their order.
    std::vector<std::wstring> sortedBefore = before;
    std::vector<std::wstring> sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    if (sortedBefore == sortedAfter)
    {
        return std::nullopt;
    }
    std::vector<std::wstring> added;
    for (const std::wstring& id : after)
    {
        if (!Contains(before, id))
        {
            added.push_back(id);
        }
    }
    std::vector<std::wstring> removed;
    for (const std::wstring& id : before)
    {
        if (!Contains(after, id))
        {
            removed.push_back(id);
        }
    }

    SceneRenderVisibilityTransitionStart start;
    // A replacement counts as a show: going from A to B adds B, so show is true although A was
    // removed. Only a change that adds nothing is a hide.
    start.show = !added.empty();
    start.transitionId = current.transitionId;
    start.kind = current.transitionKind;
    start.durationMs = current.transitionDurationMs;
    start.direction = current.transitionDirection;
    start.swipeIn = current.transitionSwipeIn;
    start.color = current.transitionColor;
    start.switchPoint = current.transitionSwitchPoint;
    start.lumaWipePattern = current.transitionLumaWipePattern;
    start.lumaImagePath = current.transitionLumaImagePath;
    start.effect = current.transitionEffect;
    start.stingerPoint = current.stingerPoint;
    start.stingerClip = current.stingerClip;

    // The returned iterator points into the layer passed in, so it must be compared with the end
    // of that same layer's list. The first matching entry wins.
    const auto perScene = [](const ChannelLayerRenderDefinition& layer, const std::wstring& sceneId) {
        return std::find_if(layer.sceneTransitions.begin(), layer.sceneTransitions.end(),
                            [&sceneId](const ChannelLayerSceneTransitionDefinition& entry) {
                                return entry.sceneId == sceneId;
                            });
    };
    // One added scene uses its own entry even if others were removed at the same time. The entry's
    // transition is returned in place of start, so none of the layer-wide values collected above
    // reach the caller.
    if (added.size() == 1)
    {
        const auto entry = perScene(current, added.front());
        if (entry != current.sceneTransitions.end())
        {
            return entry->inTransition;
        }
    }
    else if (added.empty() && removed.size() == 1 && previous != nullptr)
    {
        // The removed scene is looked up in the previous definition, the one in which it was still
        // shown.
        const auto entry = perScene(*previous, removed.front());
        if (entry != previous->sceneTransitions.end())
        {
            return entry->outTransition;
        }
    }
    return start;
}

} // namespace Orvex::Native::Graphics::Composition
