/*
 * Moves an item within its scene's stack, working only among its siblings, the items that share
 * its scene and parent group. The scene's order values are normalized first, then the siblings are
 * sorted by them, the chosen item changes place in that list, and the same values are handed out
 * again in the new sequence. ValidateState runs last and its result becomes the result of the
 * edit.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

CoreResult WorkspaceSession::MoveSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                           DomainMoveKind move)
{
    return RunEdit(
        [&]
        {
            const SceneRecord* scene = FindScene(sceneIdOrName);
            if (scene == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for item ordering.",
                                   std::wstring(sceneIdOrName));
            }
            const std::wstring sceneId = scene->id;
            const SceneItemRecord* item = FindSceneItem(sceneId, itemId);
            if (item == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene item was not found for ordering.",
                                   std::wstring(itemId));
            }
            // The loop below filters by this parent, so the list it builds includes the moved item
            // itself.
            const std::wstring parentId = item->parent_group_item_id;
            NormalizeSceneItemOrder(sceneId);

            // Only orders change below, so pointers into the item list stay valid.
            std::vector<SceneItemRecord*> siblings;
            for (SceneItemRecord& candidate : state_.scene_items)
            {
                if (candidate.scene_id == sceneId && candidate.parent_group_item_id == parentId)
                {
                    siblings.push_back(&candidate);
                }
            }
            std::sort(siblings.begin(), siblings.end(),
                      [](const SceneItemRecord* left, const SceneItemRecord* right)
                      { return left->display_order < right->display_order; });
            // The siblings' own values are reused, so items with another parent keep theirs.
            // Siblings at 1, 4 and 6 still hold 1, 4 and 6 between them after a move.
            std::vector<std::int64_t> slots;
            for (const SceneItemRecord* sibling : siblings)
            {
                slots.push_back(sibling->display_order);
            }
            const auto at = std::find_if(siblings.begin(), siblings.end(),
                                         [&](const SceneItemRecord* sibling) { return sibling->id == itemId; });
            const std::size_t count = siblings.size();
            // With four siblings and position 1, MovedPosition is asked about 2, counted from the
            // end. An answer of 1 gives target 2, one step toward the front.
            const std::size_t position = static_cast<std::size_t>(at - siblings.begin());
            // The front-most item is the last of the stack, so an item moves up toward the end
            // of the list: the list read from its end moves the usual way.
            const std::size_t target = count - 1 - MovedPosition(count - 1 - position, count, move);
            SceneItemRecord* moving = *at;
            siblings.erase(at);
            // The target is the final index, so the insertion must come after the erase.
            siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(target), moving);
            for (std::size_t i = 0; i < count; ++i)
            {
                siblings[i]->display_order = slots[i];
            }
            return ValidateState();
        });
}

CoreResult WorkspaceSession::AddSourceToScene(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                              std::wstring_view sourceId, SceneItemRecord& item)
{
    return AddSourceToScene(sceneIdOrName, layoutId, sourceId, true, DomainTransform{}, item);
}

} // namespace Orvex::Native::Core
