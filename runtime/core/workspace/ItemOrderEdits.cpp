/*
 * Changes the order and grouping of a scene's items, and picks the preview and program scenes of
 * the active collection. Each WorkspaceSession edit runs as a lambda under RunEdit and answers
 * with a CoreResult. A reorder checks the whole request first, then works on row indices into
 * state_.scene_items: it hands the display orders the affected siblings already hold out again in
 * the new sequence, rewrites parents, and then runs the group visibility and geometry steps on the
 * result. For two kinds of system-managed asset scenes the new order is carried on to a panel
 * list.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// A missing source record gives false, so a reorder treats such an item as an ordinary one and not
// as a group.
bool IsGroupLikeItem(const DomainSnapshot& snapshot, const SceneItemRecord& item)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
    return source != nullptr && IsGroupKindSource(source->source_type_value);
}

// The first scene with that id or name when it lies in the collection.
const SceneRecord* SceneOfCollection(const DomainSnapshot& snapshot, std::wstring_view key,
                                     std::wstring_view collectionId)
{
    const SceneRecord* scene = FindSceneByIdOrName(snapshot, key);
    return scene != nullptr && scene->collection_id == collectionId ? scene : nullptr;
}

// Lists the panel's scenes in the order of the asset scene items they reference.
void OrderPanelByAssetItems(DomainSnapshot& snapshot, std::vector<SceneChannelPanelSceneRecord>& rows,
                            const SceneRecord& assetScene)
{
    // One panel row that takes part: its index in rows, and the display order of the asset item it
    // has to follow.
    struct Taking
    {
        std::size_t row;
        std::int64_t itemOrder;
    };
    std::vector<Taking> taking;
    std::vector<std::int64_t> orders;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const SceneRecord* listed = FindSceneById(snapshot, rows[i].scene_id);
        // A row takes part only if its scene references an item of this very asset scene. The
        // other rows keep their display order, so the sorting below moves rows around them.
        if (listed == nullptr || listed->source_reference_scene_id != assetScene.id)
        {
            continue;
        }
        const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                       [&](const SceneItemRecord& candidate) {
                                           return candidate.scene_id == assetScene.id &&
                                                  candidate.id == listed->source_reference_scene_item_id;
                                       });
        if (item == snapshot.scene_items.end())
        {
            continue;
        }
        taking.push_back(Taking{i, item->display_order});
        orders.push_back(rows[i].display_order);
    }
    // The rows trade the display orders they already hold. With row orders 2, 5, 7 and item orders
    // 9, 1, 4, the second row gets 2, the third 5 and the first 7. Positions in the vector do not
    // change.
    std::sort(orders.begin(), orders.end());
    // Rows whose items share a display order stay in the sequence they have in the vector.
    std::stable_sort(taking.begin(), taking.end(),
                     [](const Taking& left, const Taking& right) { return left.itemOrder < right.itemOrder; });
    for (std::size_t k = 0; k < taking.size(); ++k)
    {
        rows[taking[k].row].display_order = orders[k];
    }
}

// Records the scene as the active collection's preview or program scene; no final check.
CoreResult SetActiveCollectionScene(DomainSnapshot& snapshot, std::wstring_view sceneIdOrName,
                                    std::wstring CollectionRecord::*field, const wchar_t* notFound,
                                    const wchar_t* replayKey)
{
    CollectionRecord* collection = FindActiveCollection(snapshot);
    if (collection == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core active collection was not found.");
    }
    const SceneRecord* scene = SceneOfCollection(snapshot, sceneIdOrName, collection->id);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, notFound);
    }
    // A managed channel scene can be chosen only while the collection has its replay suite
    // enabled.
    if (scene->scene_type == kSceneTypeManagedChannel && !collection->replay_suite_enabled)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, replayKey);
    }
    // The member pointer selects which of the two fields is written. The scene's id is stored,
    // since the caller may have passed a name.
    collection->*field = scene->id;
    return CoreOk();
}

} // namespace

bool IsDrawSourceItem(const DomainSnapshot& snapshot, const SceneItemRecord& item)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item.source_id);
    return source != nullptr && source->source_type_value == SourceTypeValue(SourceType::Draw);
}

// Places the dragged items before or after the target, or inside it when intoGroup and after are
// both set and the target can take them. All checks on the request come before the first write to
// state_. The dragged items keep their existing order among themselves, whatever order the caller
// lists them in.
CoreResult WorkspaceSession::ReorderSceneItems(std::wstring_view sceneIdOrName,
                                               const std::vector<std::wstring>& draggedItemIds,
                                               std::wstring_view targetItemId, bool after, bool intoGroup)
{
    return RunEdit([&] {
        const SceneRecord* found = FindScene(sceneIdOrName);
        if (found == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for scene-item reorder.");
        }
        // A copy, so the later steps do not depend on a pointer into state_ while they change it.
        const SceneRecord scene = *found;
        if (draggedItemIds.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene-item reorder requires at least one dragged item.");
        }
        if (CoreResult result = RequireNonEmpty(targetItemId, L"sceneItem.targetId"); result.Failed())
        {
            return result;
        }
        const SceneItemRecord* target = FindSceneItem(scene.id, targetItemId);
        if (target == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item reorder target was not found.");
        }
        const SourceDefinitionRecord* targetSource = FindSourceDefinition(state_, target->source_id);
        // Dropping into the target needs an ordinary group: a layered source is excluded, and so
        // is a drag that holds a group, since groups do not nest. If a condition fails, the items
        // are placed beside the target instead of being refused here.
        const bool dropInto =
            intoGroup && after &&
            std::none_of(draggedItemIds.begin(), draggedItemIds.end(),
                         [&](const std::wstring& id) {
                             const SceneItemRecord* dragged = FindSceneItem(scene.id, id);
                             return dragged != nullptr && IsGroupLikeItem(state_, *dragged);
                         }) &&
            targetSource != nullptr && IsGroupKindSource(targetSource->source_type_value) &&
            !VirtualSets::IsLayeredSource(*targetSource);
        // Beside the target means under the target's own parent, so a drop next to a group's child
        // joins that group, and a drop next to a top-level item leaves the parent empty.
        const std::wstring newParent = dropInto ? target->id : target->parent_group_item_id;
        const std::wstring targetId = target->id;

        for (std::size_t k = 0; k < draggedItemIds.size(); ++k)
        {
            const std::wstring& id = draggedItemIds[k];
            if (CoreResult result = RequireNonEmpty(id, L"sceneItem.draggedId"); result.Failed())
            {
                return result;
            }
            // Only the ids before position k are counted, so the second occurrence of an id is the
            // one that fails.
            if (std::count(draggedItemIds.begin(), draggedItemIds.begin() + static_cast<std::ptrdiff_t>(k), id) != 0)
            {
                return CoreFailure(CoreErrorCode::InvalidArgument,
                                   L"Core scene-item reorder contains a duplicate dragged item.");
            }
            const SceneItemRecord* dragged = FindSceneItem(scene.id, id);
            if (dragged == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene-item reorder dragged item was not found.");
            }
            // Any non-empty new parent is a group, and neither a group nor a draw item may become
            // a child of one.
            if (!newParent.empty() && (IsGroupLikeItem(state_, *dragged) || IsDrawSourceItem(state_, *dragged)))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.066d57afb1b3f8b2");
            }
        }
        // Dropping a selection onto one of its own items has no place to go to and succeeds
        // without a change.
        if (std::find(draggedItemIds.begin(), draggedItemIds.end(), targetId) != draggedItemIds.end())
        {
            return CoreOk();
        }
        std::vector<std::wstring> moving;
        for (const std::wstring& id : draggedItemIds)
        {
            const SceneItemRecord* dragged = FindSceneItem(scene.id, id);
            // A child dragged together with its group is left out: it keeps its parent and travels
            // with it. Listing it on its own would pull it out of the group.
            if (std::find(draggedItemIds.begin(), draggedItemIds.end(), dragged->parent_group_item_id) ==
                draggedItemIds.end())
            {
                moving.push_back(id);
            }
        }
        const auto isMoving = [&](const std::wstring& id) {
            return std::find(moving.begin(), moving.end(), id) != moving.end();
        };
        // The rows that share the new order: those already under the new parent, plus the moving
        // ones wherever they come from. Indices are used, and they stay valid because the steps up
        // to the renumbering add or remove no rows.
        std::vector<std::size_t> siblings;
        for (std::size_t i = 0; i < state_.scene_items.size(); ++i)
        {
            const SceneItemRecord& item = state_.scene_items[i];
            if (item.scene_id == scene.id && (item.parent_group_item_id == newParent || isMoving(item.id)))
            {
                siblings.push_back(i);
            }
        }
        // The id settles equal display orders, so the sequence does not hang on the position of
        // rows in the vector.
        std::sort(siblings.begin(), siblings.end(), [&](std::size_t left, std::size_t right) {
            const SceneItemRecord& a = state_.scene_items[left];
            const SceneItemRecord& b = state_.scene_items[right];
            return a.display_order != b.display_order ? a.display_order < b.display_order : a.id < b.id;
        });
        // Display orders of the sorted siblings, kept as a pool to be dealt out again. Items
        // moving in from another parent add their own order to the pool, so there is one slot for
        // each row.
        std::vector<std::int64_t> slots;
        std::vector<std::size_t> movingRows;
        std::vector<std::size_t> staying;
        for (const std::size_t i : siblings)
        {
            slots.push_back(state_.scene_items[i].display_order);
            (isMoving(state_.scene_items[i].id) ? movingRows : staying).push_back(i);
        }
        if (movingRows.size() != moving.size())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core scene-item reorder could not resolve every selected sibling.");
        }
        // A drop into a group puts the items ahead of the children already there.
        std::size_t insertAt = 0;
        if (!dropInto)
        {
            const auto at = std::find_if(staying.begin(), staying.end(),
                                         [&](std::size_t i) { return state_.scene_items[i].id == targetId; });
            if (at == staying.end())
            {
                return CoreFailure(CoreErrorCode::InternalError,
                                   L"Core scene-item reorder target was not available in its sibling order.");
            }
            // The position counts only staying rows, because the moving ones have been taken out.
            // With A, B, C, D and D dropped before B, the staying rows are A, B, C and the
            // position is 1; after B it is 2.
            insertAt = static_cast<std::size_t>(at - staying.begin()) + (after ? 1 : 0);
        }
        // Taken before any parent or order changes, since the geometry step compares the state
        // before the move with the state after it.
        const DomainSnapshot before = state_;
        for (const std::size_t i : movingRows)
        {
            SceneItemRecord& item = state_.scene_items[i];
            // A grouped item holds no gallery group of its own. One that leaves its group for the
            // top level takes over the gallery group of the group it leaves, which must be read
            // before the parent is overwritten. An item that was at the top level already keeps
            // its own.
            if (!newParent.empty())
            {
                item.gallery_group_id.clear();
            }
            else if (!item.parent_group_item_id.empty())
            {
                const SceneItemRecord* group = FindSceneItemById(state_, item.parent_group_item_id);
                item.gallery_group_id = group == nullptr ? std::wstring() : group->gallery_group_id;
            }
            item.parent_group_item_id = newParent;
        }
        // With slots 0, 1, 2, 3 and D dropped before B, the order A, D, B, C gives A 0, D 1, B 2
        // and C 3.
        std::vector<std::size_t> order = staying;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), movingRows.begin(), movingRows.end());
        for (std::size_t k = 0; k < order.size(); ++k)
        {
            state_.scene_items[order[k]].display_order = slots[k];
        }
        // The first moved item by former display order, which need not be the first id the caller
        // listed.
        const std::wstring firstMoving = state_.scene_items[movingRows.front()].id;
        ApplySourceGroupVisibilityRulesLocked(scene.id, firstMoving);
        SourceGroups::ReconcileGeometry(before, state_, naturalSize_);
        // Panel rows reference items of these asset scenes, so their order has to follow the order
        // just set. Scenes not managed by the system are left out even if they carry such a name.
        if (scene.managed_by_system)
        {
            if (scene.name.starts_with(L"overls_assets_"))
            {
                OrderPanelByAssetItems(state_, state_.overlay_panel_scenes, scene);
            }
            else if (scene.name == L"underlay_assets")
            {
                OrderPanelByAssetItems(state_, state_.underlay_panel_scenes, scene);
            }
        }
        return ValidateState();
    });
}

CoreResult WorkspaceSession::SetPreviewScene(std::wstring_view sceneIdOrName)
{
    return RunEdit([&] {
        return SetActiveCollectionScene(state_, sceneIdOrName, &CollectionRecord::preview_scene_id,
                                        L"Core preview scene was not found in the active collection.",
                                        L"native.b0ff5b099c8920f0");
    });
}

CoreResult WorkspaceSession::SetProgramScene(std::wstring_view sceneIdOrName)
{
    return RunEdit([&] {
        return SetActiveCollectionScene(state_, sceneIdOrName, &CollectionRecord::program_scene_id,
                                        L"Core program scene was not found in the active collection.",
                                        L"native.WorkspaceSession.5b680c6ae78c");
    });
}

// Both scenes are resolved and checked before either id is written, so a failed lookup cannot
// leave a new preview beside an old program scene. Both arguments may name the same scene.
CoreResult WorkspaceSession::SetPreviewProgramScenes(std::wstring_view previewSceneIdOrName,
                                                     std::wstring_view programSceneIdOrName)
{
    return RunEdit([&] {
        CollectionRecord* collection = FindActiveCollection(state_);
        if (collection == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core active collection was not found.");
        }
        const SceneRecord* preview = SceneOfCollection(state_, previewSceneIdOrName, collection->id);
        if (preview == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core preview scene was not found in the active collection.");
        }
        const SceneRecord* program = SceneOfCollection(state_, programSceneIdOrName, collection->id);
        if (program == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core program scene was not found in the active collection.");
        }
        // One managed channel scene among the two is enough to refuse the pair while the replay
        // suite is off.
        if (!collection->replay_suite_enabled &&
            (preview->scene_type == kSceneTypeManagedChannel || program->scene_type == kSceneTypeManagedChannel))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.3bd1dc42c63e");
        }
        collection->preview_scene_id = preview->id;
        collection->program_scene_id = program->id;
        return CoreOk();
    });
}

} // namespace Orvex::Native::Core
