/*
 * Deletes one collection with the rows that belong to it, as a single edit passed to RunEdit. The
 * edit first refuses the cases it cannot serve, then copies out the ids of the owned layouts,
 * scenes, items and sources, and only after that erases rows, because some cascades work from ids
 * whose rows are gone by then. At the end the active role passes to a successor chosen before the
 * first removal, and the resulting state is validated.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/CollectionDefaults.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"

#include <algorithm>
#include <string>
#include <vector>

// The removal of a whole collection with everything it owns.
namespace Orvex::Native::Core
{
namespace
{

// The id must not be a view into one of the rows passed in: erasing moves the remaining rows while
// the predicate still reads it.
template <typename Rows> void RemoveRowsOfCollection(Rows& rows, std::wstring_view collectionId)
{
    std::erase_if(rows, [&](const auto& row) { return row.collection_id == collectionId; });
}

// The ids of what the collection owns, in model order, collected before anything goes.
struct CollectionContents
{
    std::vector<std::wstring> layouts;
    std::vector<std::wstring> scenes;
    std::vector<std::wstring> items;
    std::vector<std::wstring> sources;
};

CollectionContents CollectContents(const DomainSnapshot& snapshot, std::wstring_view collectionId)
{
    CollectionContents contents;
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.collection_id == collectionId)
        {
            contents.layouts.push_back(layout.id);
        }
    }
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.collection_id == collectionId)
        {
            contents.scenes.push_back(scene.id);
        }
    }
    // Items are found through their scenes, so the scene ids above have to be complete first.
    AppendSceneItemsForScenes(snapshot, contents.scenes, contents.items);
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.collection_id == collectionId)
        {
            contents.sources.push_back(source.id);
        }
    }
    return contents;
}

// The collection that takes over the active role: the first other one owning a layout.
const CollectionRecord* ActiveSuccessor(const DomainSnapshot& snapshot, const CollectionRecord& deleted)
{
    // The deleted collection is told apart by address, so `deleted` must be an element of this
    // snapshot and not a copy of it. With A (no layout), B (deleted) and C (one layout) the result
    // is C; without C it is null.
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (&collection != &deleted && FirstLayoutForCollection(snapshot, collection.id) != nullptr)
        {
            return &collection;
        }
    }
    return nullptr;
}

} // namespace

CoreResult WorkspaceSession::DeleteCollection(const std::wstring& collectionId)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const CollectionRecord* collection = FindCollectionById(state_, collectionId);
            if (collection == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core collection was not found for delete.");
            }
            if (state_.collections.size() < 2)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"Core cannot delete the last collection.");
            }
            // Read now, because the record is erased before the flag is needed again.
            const bool wasActive = collection->is_active;
            std::wstring successorId;
            if (wasActive)
            {
                // The successor is settled before the first removal, so a refusal here leaves the
                // rows as they were. An inactive collection needs none, since the active role does
                // not move.
                const CollectionRecord* successor = ActiveSuccessor(state_, *collection);
                if (successor == nullptr)
                {
                    return Localization::Failure(CoreErrorCode::InvalidState, L"native.559374a6d137e6bd");
                }
                // Kept as an id: erasing from the collections shifts the records, and a pointer to
                // the successor would no longer be reliable.
                successorId = successor->id;
            }
            // The record goes below; keep its id apart from it.
            const std::wstring id = collection->id;
            // From here on the edit removes rows. The lists stay usable after their rows are gone
            // because they hold copies of the ids.
            const CollectionContents contents = CollectContents(state_, id);

            RemoveRowsOfCollection(state_.triggers, id);
            RemoveFilterNodesOfOwners(state_, contents.sources, contents.items, contents.scenes);
            RemoveDynamicContentItemsForSourceDefinitionsLocked(contents.sources);
            RemoveRowsOfCollection(state_.source_definitions, id);
            // Items are matched by the collected scene ids, so this does not depend on the scene
            // rows, which are erased further down.
            std::erase_if(state_.scene_items,
                          [&](const SceneItemRecord& item) { return ContainsId(contents.scenes, item.scene_id); });
            // The panel rows, exclusions and channel assignments of the scenes (and the
            // content groups they own) name scenes that are gone; the workspace check
            // refuses such rows, so they go with their scenes.
            RemoveSceneChannelState(state_, contents.scenes);
            RemoveRowsOfCollection(state_.scenes, id);
            RemoveRowsOfCollection(state_.scene_groups, id);
            RemoveRowsOfCollection(state_.layouts, id);
            RemoveRowsOfCollection(state_.multiviews, id);
            RemoveRowsOfCollection(state_.overlay_channels, id);
            RemoveRowsOfCollection(state_.underlay_channels, id);
            RemoveRowsOfCollection(state_.overlay_panel_settings, id);
            RemoveRowsOfCollection(state_.underlay_panel_settings, id);
            RemoveRowsOfCollection(state_.dynamic_source_groups, id);
            RemoveRowsOfCollection(state_.draw_tool_presets, id);
            RemoveRowsOfCollection(state_.transition_board_rules, id);
            RemoveRowsOfCollection(state_.saved_scene_transitions, id);
            RemoveRowsOfCollection(state_.output_profiles, id);
            RemoveRowsOfCollection(state_.auto_switchers, id);
            // The layout rows are already erased here; the ids collected beforehand still tell
            // which state belonged to them.
            RemoveLayoutChannelState(state_, contents.layouts);
            std::erase_if(state_.collections, [&](const CollectionRecord& record) { return record.id == id; });

            // Runs after the removal, so the first layout is looked up among the remaining ones.
            // The successor was chosen for owning a layout and none of its layouts were removed,
            // so the activation finds one.
            if (wasActive)
            {
                ActivateCollectionWithFirstLayout(state_, successorId);
            }
            // Comes after the removals and the change of the active collection, so it works on the
            // final set of rows, and before the validation, so what it changes is checked as well.
            if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
            {
                return result;
            }
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
