/*
 * Makes new scenes out of existing ones in two ways. CloneScene creates a scene whose single
 * source shows the original live, so it copies only the group, the panel exclusions and the
 * reference. DuplicateScene copies the scene row and then its folders, items, layout states and
 * item filters, each under new ids, while the items go on using existing sources where they can.
 * Both run inside RunEdit and finish with ValidateState. The order within a duplicate matters,
 * because each step translates ids through the maps filled by the steps before it.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/SceneKinds.h"
#include "runtime/core/workspace/SceneNameMarks.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"

#include <algorithm>
#include <iterator>

namespace Orvex::Native::Core
{
namespace
{

// A clone shows a user scene that is neither an asset nor a background scene.
bool MayBeCloned(const SceneRecord& scene) noexcept
{
    return IsUserScene(scene) && scene.fixed_source.empty() && !scene.normal_background;
}

// The comparison is exact and limited to one collection, so two collections may each hold a scene
// of the same name. Callers pass the name as MarkSceneName returned it, since that is the form
// stored in the rows.
bool SceneNameTaken(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name)
{
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& scene)
                       { return scene.collection_id == collectionId && scene.name == name; });
}

// Gives the clone the original scene's exclusions of one panel, numbered after the
// collection's rows.
void CopyExclusions(DomainSnapshot& snapshot, SceneChannelPanelKind kind, const std::wstring& collectionId,
                    const std::wstring& originalId, const std::wstring& cloneId)
{
    std::vector<SceneChannelExcludedSceneRecord>& rows = ExcludedSceneRows(snapshot, kind);
    // Read once and then counted up locally, because the copies are not in the rows yet. If the
    // next order is 7 and two rows match, they get 7 and 8.
    std::int64_t next = NextExcludedSceneOrder(snapshot, kind, collectionId);
    // Copies are gathered apart and added after the loop. Appending to the rows while walking them
    // could move the vector and leave the loop on dead iterators.
    std::vector<SceneChannelExcludedSceneRecord> copies;
    for (const SceneChannelExcludedSceneRecord& row : rows)
    {
        if (row.collection_id == collectionId && row.scene_id == originalId)
        {
            SceneChannelExcludedSceneRecord copy = row;
            copy.scene_id = cloneId;
            copy.display_order = next++;
            copies.push_back(std::move(copy));
        }
    }
    rows.insert(rows.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

} // namespace

// Finds the original by id or name and refuses before creating anything if it cannot be cloned,
// the name is taken or the collection has no layout. The result holds no items of the original,
// only a source that refers to it.
CoreResult WorkspaceSession::CloneScene(std::wstring_view sceneIdOrName, std::wstring_view newName,
                                        SceneRecord& created)
{
    return RunEdit(
        [&]
        {
            const SceneRecord* original = FindScene(sceneIdOrName);
            if (original == nullptr || !MayBeCloned(*original))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"scene.clone.unavailable");
            }
            // The flag is true for a clone and false for a duplicate. The name has to be marked
            // before the check below, or a clash with an already marked name would go unnoticed.
            const std::wstring name = MarkSceneName(newName, true);
            if (SceneNameTaken(state_, original->collection_id, name))
            {
                return SceneNameAlreadyExistsFailure();
            }
            // The source created below is placed in a layout, so a collection without one cannot
            // take a clone.
            const LayoutRecord* layout = FirstLayoutForCollection(state_, original->collection_id);
            if (layout == nullptr)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"scene.clone.unavailableLayout");
            }
            // The calls below add scenes to the state, which can move the vector that original
            // points into. The values still needed are copied out and both pointers are cleared so
            // that nothing reads them afterwards.
            const SceneRecord source = *original;
            const std::wstring layoutId = layout->id;
            original = nullptr;
            layout = nullptr;

            SceneCreateOptions options;
            options.accept_drop = true;
            SceneRecord clone;
            if (CoreResult result = CreateSceneLocked(source.collection_id, name, kSceneTypeSingleSource, L"", true,
                                                      true, true, true, clone, options);
                result.Failed())
            {
                return result;
            }
            // Set on the stored row, found again by id. The local clone is a separate record, and
            // writing to it would leave the state unchanged.
            FindScene(clone.id)->parent_group_id = source.parent_group_id;
            // The source names the original by id as well as by name. Scene deletion finds sources
            // of this kind by their sceneId setting, so this entry is what makes the source go
            // when the original is deleted.
            const std::vector<SourceSettingRecord> settings = {
                {L"sceneId", SettingValue::Text(source.id)},
                {L"sceneName", SettingValue::Text(source.name)},
                {L"scene.liveClone", SettingValue::Boolean(true)},
            };
            SourceDefinitionRecord shown;
            SceneItemRecord item;
            if (CoreResult result = CreateSourceInSceneLocked(clone.id, layoutId, L"Scene", name, true, settings,
                                                              DomainTransform{}, shown, item, L"");
                result.Failed())
            {
                return result;
            }
            for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
            {
                // Exclusions are copied before the panel order is normalized, so that the order is
                // worked out with the clone's exclusions in place.
                CopyExclusions(state_, kind, source.collection_id, source.id, clone.id);
                NormalizePanelSceneOrder(kind, source.collection_id);
            }
            // Read back from the state because the local clone was filled before the group was
            // set. It is assigned ahead of the check, so callers should go by the returned result
            // and not by whether created is filled.
            created = *FindScene(clone.id);
            return ValidateState();
        });
}

// Copies a scene with its contents into the same collection. Scenes of the managed channel type
// are refused. Once the new scene row is added, a failure to get an id or copy a group ends the
// edit by returning the error to RunEdit.
CoreResult WorkspaceSession::DuplicateScene(std::wstring_view sceneIdOrName, std::wstring_view newName,
                                            SceneRecord& created)
{
    return RunEdit(
        [&]
        {
            const std::wstring name = MarkSceneName(newName, false);
            if (CoreResult result = RequireNonEmpty(name, L"scene.name"); result.Failed())
            {
                return result;
            }
            const SceneRecord* found = FindScene(sceneIdOrName);
            if (found == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for duplicate.",
                                   std::wstring(sceneIdOrName));
            }
            if (found->scene_type == kSceneTypeManagedChannel)
            {
                return CoreFailure(CoreErrorCode::InvalidState,
                                   L"Darara Didir scenes are managed automatically and can't be duplicated.");
            }
            if (SceneNameTaken(state_, found->collection_id, name))
            {
                return SceneNameAlreadyExistsFailure();
            }
            // A full copy, because the push_back below may move the scenes and invalidate found.
            const SceneRecord original = *found;
            found = nullptr;

            // Every field not reset below is inherited from the original, so a new field in
            // SceneRecord is carried over unless it is handled here.
            SceneRecord duplicate = original;
            duplicate.normal_background = false;
            // Links the duplicate to the scene it came from. DeleteSceneLocked clears this link
            // when the original is removed.
            duplicate.duplicate_source = original.id;
            duplicate.transform_sync = false;
            duplicate.id = NewDomainId(L"scn");
            if (duplicate.id.empty())
            {
                return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a duplicate scene id.");
            }
            duplicate.name = name;
            // Counted before the duplicate is added. In a collection of four scenes it gets 4,
            // which follows 0 to 3 when the orders are numbered from zero.
            duplicate.display_order =
                std::count_if(state_.scenes.begin(), state_.scenes.end(),
                              [&](const SceneRecord& scene) { return scene.collection_id == original.collection_id; });
            state_.scenes.push_back(duplicate);

            // Pairs each original folder id with the id of its copy. It has to be complete before
            // the items are copied, since they look up their folder in it.
            DuplicatedIdMap folders;
            std::vector<DynamicContentGroupRecord> folderCopies;
            for (const DynamicContentGroupRecord& folder : state_.dynamic_content_groups)
            {
                if (folder.source_id != original.id)
                {
                    continue;
                }
                DynamicContentGroupRecord copy = folder;
                copy.id = NewDomainId(L"dcg");
                if (copy.id.empty())
                {
                    return Localization::Failure(CoreErrorCode::InternalError,
                                                 L"normal.content.folder.error.save.WorkspaceSession2");
                }
                copy.source_id = duplicate.id;
                folders.emplace_back(folder.id, copy.id);
                folderCopies.push_back(std::move(copy));
            }
            state_.dynamic_content_groups.insert(state_.dynamic_content_groups.end(),
                                                 std::make_move_iterator(folderCopies.begin()),
                                                 std::make_move_iterator(folderCopies.end()));

            // Copied from a snapshot of the items: a group copy appends sources, never items.
            std::vector<SceneItemRecord> originals;
            std::copy_if(state_.scene_items.begin(), state_.scene_items.end(), std::back_inserter(originals),
                         [&](const SceneItemRecord& item) { return item.scene_id == original.id; });
            DuplicatedIdMap items;
            std::vector<SceneItemRecord> copies;
            for (const SceneItemRecord& item : originals)
            {
                SceneItemRecord copy = item;
                copy.id = NewDomainId(L"itm");
                if (copy.id.empty())
                {
                    return CoreFailure(CoreErrorCode::InternalError,
                                       L"Core domain could not generate a duplicate scene item id.");
                }
                copy.scene_id = duplicate.id;
                // An item that has a shared source is copied onto that source; otherwise the copy
                // uses the item's own source. The copy then holds it as a plain source_id, with
                // the shared field cleared.
                copy.source_id = item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
                copy.shared_source_id.clear();
                // Remembers which original item this copy was made from.
                copy.transform_origin = item.id;
                // An id without a pair in the map comes back empty, which the layout and filter
                // loops below rely on to skip rows. An item outside the original's folders
                // therefore gets no folder.
                copy.gallery_group_id = MapDuplicatedId(folders, item.gallery_group_id);
                copy.spotlight_state = SceneItemSpotlightState{};
                // Has to follow the choice of source_id above, because it works on the source that
                // the copy will use.
                if (CoreResult result = CopySceneLocalGroupDefinitionLocked(copy.source_id); result.Failed())
                {
                    return result;
                }
                items.emplace_back(item.id, copy.id);
                copies.push_back(std::move(copy));
            }
            // A second pass is needed because an item may be listed before its parent group. On
            // the first pass that group has no pair yet, and the lookup would lose the link.
            for (SceneItemRecord& copy : copies)
            {
                copy.parent_group_item_id = MapDuplicatedId(items, copy.parent_group_item_id);
            }
            state_.scene_items.insert(state_.scene_items.end(), std::make_move_iterator(copies.begin()),
                                      std::make_move_iterator(copies.end()));

            // Walks the states of all scenes and takes those whose item is in the map, so each
            // copied item keeps its settings for every layout.
            std::vector<SceneItemLayoutStateRecord> states;
            for (const SceneItemLayoutStateRecord& state : state_.scene_item_layout_states)
            {
                if (std::wstring copyId = MapDuplicatedId(items, state.scene_item_id); !copyId.empty())
                {
                    SceneItemLayoutStateRecord copy = state;
                    copy.scene_item_id = std::move(copyId);
                    states.push_back(std::move(copy));
                }
            }
            state_.scene_item_layout_states.insert(state_.scene_item_layout_states.end(),
                                                   std::make_move_iterator(states.begin()),
                                                   std::make_move_iterator(states.end()));

            std::vector<FilterNodeRecord> filters;
            for (const FilterNodeRecord& node : state_.filter_nodes)
            {
                // Only filters owned by an item are copied here. Those owned by a source stay with
                // that source and need no second copy while the new items use it.
                if (node.owner_kind != FilterNodeOwnerKinds::SceneItem &&
                    node.owner_kind != FilterNodeOwnerKinds::SceneItemAsSource)
                {
                    continue;
                }
                // Empty when the owner is an item of some other scene, since the map holds only
                // the items just duplicated.
                std::wstring owner = MapDuplicatedId(items, node.owner_id);
                if (owner.empty())
                {
                    continue;
                }
                FilterNodeRecord copy = node;
                copy.id = NewDomainId(L"flt");
                if (copy.id.empty())
                {
                    return CoreFailure(CoreErrorCode::InternalError,
                                       L"Core domain could not generate a duplicate filter node id.");
                }
                // Only the id and the owner change; parameters and the remaining fields stay as in
                // the original filter.
                copy.owner_id = std::move(owner);
                filters.push_back(std::move(copy));
            }
            state_.filter_nodes.insert(state_.filter_nodes.end(), std::make_move_iterator(filters.begin()),
                                       std::make_move_iterator(filters.end()));
            created = duplicate;
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
