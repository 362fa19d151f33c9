/*
 * Adds a copy of a scene item to a scene, either in place, as a paste that refers to an existing
 * source, or as a paste that brings its own new source. Each of the three edits checks its input,
 * takes the state lock, copies what it needs by value, opens a mutation guard and then appends
 * records to the shared state. The guard is committed only after the scene rules have run, the new
 * item has been found again and the whole state has validated, so an early return leaves it
 * uncommitted. Both pastes end in one common finishing step, while the in-place duplicate runs the
 * same closing sequence itself.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/workspace/ItemGeometryFrame.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// A shared source id wins over the item's own: with source_id "A" and shared_source_id "B" the
// result is "B", and with an empty shared id it is "A". The reference points into the item, so the
// item must outlive it.
const std::wstring& EffectiveSourceId(const SceneItemRecord& item) noexcept
{
    return item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
}

bool IsItemFilterOwner(FilterNodeOwnerKind kind) noexcept
{
    // Under both kinds owner_id holds the item's id; DuplicateSceneItem relies on this when it
    // gathers an item's filters with a single id comparison.
    return kind == FilterNodeOwnerKinds::SceneItem || kind == FilterNodeOwnerKinds::SceneItemAsSource;
}

bool IsSourceFilterOwner(FilterNodeOwnerKind kind) noexcept
{
    return kind == FilterNodeOwnerKinds::Source || kind == FilterNodeOwnerKinds::AudioInput;
}

bool ValidCopiedLayoutStates(const std::vector<SceneItemLayoutStateRecord>& states, std::wstring_view itemId)
{
    // An empty list passes, so an item without layout states can be pasted.
    return std::all_of(states.begin(), states.end(),
                       [&](const SceneItemLayoutStateRecord& state) { return ValidCopiedLayoutState(state, itemId); });
}

// Item filters of a clipboard are owned by a scene item and name a filter kind.
bool ValidCopiedItemFilters(const std::vector<FilterNodeRecord>& filters)
{
    return std::all_of(filters.begin(), filters.end(),
                       [](const FilterNodeRecord& node)
                       { return IsItemFilterOwner(node.owner_kind) && !node.node_kind.empty(); });
}

// A filter that may join its owner's chain with the values it carries.
CoreResult ValidateCopiedFilterAgainstCatalog(const FilterNodeRecord& node)
{
    // Admission is checked first, so a kind its owner may not carry is reported as such before its
    // parameter values are looked at.
    if (CoreResult result = ValidateFilterNodeAdmission(node.owner_kind, node.node_kind); result.Failed())
    {
        return result;
    }
    return ValidateFilterParameterValues(node.node_kind, node.parameters);
}

// The clipboard's source filters belong to the copied source. An item placing a private
// copy carries the visual chain of its shared source, which a copy of the source takes
// along as well.
bool IsCopiedSourceFilter(const FilterNodeRecord& node, const SourceDefinitionRecord& source,
                          const SceneItemRecord& item)
{
    if (!IsSourceFilterOwner(node.owner_kind) || node.node_kind.empty())
    {
        return false;
    }
    // The shared-source case is limited to the Source owner kind. With source "A" and an item
    // sharing "B", a Source filter owned by "B" is accepted, while an AudioInput filter owned by
    // "B" is rejected.
    return node.owner_id == source.id || (node.owner_kind == FilterNodeOwnerKinds::Source &&
                                          !item.shared_source_id.empty() && node.owner_id == item.shared_source_id);
}

std::int64_t SceneItemCount(const DomainSnapshot& snapshot, std::wstring_view sceneId)
{
    // Callers use the count as the display order of a new last item, so it has to be taken before
    // that item is stored: a scene holding three items gives 3, the next position when counting
    // from 0.
    return std::count_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                         [&](const SceneItemRecord& item) { return item.scene_id == sceneId; });
}

// A single-source scene keeps one item; when its rules keep another one, the new item is
// gone and the edit has added nothing.
CoreResult SceneRulesRemovedNewItem()
{
    return CoreFailure(CoreErrorCode::InvalidState, L"Core scene rules removed the new scene item.");
}

bool IsGalleryFolderOfScene(const DomainSnapshot& snapshot, std::wstring_view folderId, std::wstring_view sceneId)
{
    // A folder is tied to its scene through source_id, which is compared with the scene id here.
    return std::any_of(snapshot.dynamic_content_groups.begin(), snapshot.dynamic_content_groups.end(),
                       [&](const DynamicContentGroupRecord& folder)
                       { return folder.id == folderId && folder.source_id == sceneId; });
}

// The pasted item sits at the top level of the target scene, at its end. A gallery folder
// is only meaningful in the scene the item came from; the clipboard the scene editor
// hands over already names the target scene, so the folder itself must belong to it.
void PlaceAsPastedItem(const DomainSnapshot& snapshot, const SceneRecord& scene, SceneItemRecord& item)
{
    // This test must come before scene_id is overwritten below, because it compares the scene the
    // item names on arrival with the target. Afterwards the two would always match.
    if (item.scene_id != scene.id || !IsGalleryFolderOfScene(snapshot, item.gallery_group_id, scene.id))
    {
        item.gallery_group_id.clear();
    }
    item.scene_id = scene.id;
    item.parent_group_item_id.clear();
    // The item is not in the snapshot yet, so it does not count itself.
    item.display_order = SceneItemCount(snapshot, scene.id);
}

} // namespace

// Gives each node a fresh id and the new owner's id, and keeps its owner kind and other values.
// The results are appended to copies, so calls for different owners can fill the same list.
CoreResult WorkspaceSession::CopyFilterNodesForOwner(const std::vector<FilterNodeRecord>& nodes,
                                                     std::wstring_view ownerId, const wchar_t* idFailure,
                                                     std::vector<FilterNodeRecord>& copies) const
{
    // Built in a separate list so that a failed id leaves the caller's copies untouched instead of
    // half extended.
    std::vector<FilterNodeRecord> made;
    made.reserve(nodes.size());
    for (const FilterNodeRecord& node : nodes)
    {
        FilterNodeRecord copy = node;
        copy.id = NewDomainId(L"flt");
        if (copy.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, idFailure);
        }
        copy.owner_id = std::wstring(ownerId);
        made.push_back(std::move(copy));
    }
    copies.insert(copies.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return CoreOk();
}

// Stores a prepared item with everything that hangs on it. The caller must hold the state lock,
// have a mutation guard open, and have set the item's id, source and placement already. It does
// not commit; on failure the caller returns with its guard uncommitted. pasted is written only
// when every step has succeeded.
CoreResult WorkspaceSession::FinishSceneItemPasteLocked(const SceneRecord& scene, SceneItemRecord item,
                                                        const std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                                        std::vector<FilterNodeRecord> filterCopies,
                                                        const std::vector<SceneItemCopyRecord>& children,
                                                        bool duplicateMembers, SceneItemRecord& pasted)
{
    // Saved first because the next line moves the item away, and all later steps find it by id.
    const std::wstring itemId = item.id;
    state_.scene_items.push_back(std::move(item));
    for (const SceneItemLayoutStateRecord& copied : layoutStates)
    {
        const LayoutRecord* layout = FindLayoutById(state_, copied.layout_id);
        // A copied state is dropped, not treated as an error, when its layout no longer exists or
        // belongs to another collection. Pasting an item with states for layouts L1 and L2 into a
        // collection that has only L1 keeps one state.
        if (layout == nullptr || layout->collection_id != scene.collection_id)
        {
            continue;
        }
        SceneItemLayoutStateRecord state = copied;
        state.scene_item_id = itemId;
        state_.scene_item_layout_states.push_back(std::move(state));
    }
    // Runs after the copied states are stored, so that it sees them.
    if (CoreResult result = EnsureSceneItemLayoutStatesForScene(scene.id); result.Failed())
    {
        return result;
    }
    state_.filter_nodes.insert(state_.filter_nodes.end(), std::make_move_iterator(filterCopies.begin()),
                               std::make_move_iterator(filterCopies.end()));
    // The children are attached under the new item's id, so the item itself has to be in the state
    // by now.
    if (CoreResult result = AppendCopiedGroupChildrenLocked(scene.id, itemId, children, duplicateMembers);
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(scene.id, itemId, true); result.Failed())
    {
        return result;
    }
    // Looked up again because the scene rules may have taken the item out, and because the caller
    // should get the record as it stands after them.
    const SceneItemRecord* stored = FindSceneItem(scene.id, itemId);
    if (stored == nullptr)
    {
        return SceneRulesRemovedNewItem();
    }
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    pasted = *stored;
    return CoreOk();
}

// Copies an item within its own scene. The copy uses the same source as the original, so only
// filters owned by the item are duplicated and filters of the source are left alone.
CoreResult WorkspaceSession::DuplicateSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                SceneItemRecord& duplicated)
{
    const StateLock lock(*this);
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for item duplicate.");
    }
    // The argument may be a name, and the scene pointer leads into state that is about to change,
    // so the id is kept by value.
    const std::wstring sceneId = scene->id;
    const SceneItemRecord* found = FindSceneItem(sceneId, itemId);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene item was not found for duplicate.");
    }
    // A value copy is needed: appending to scene_items below can reallocate the vector and leave
    // the found pointer dangling.
    const SceneItemRecord original = *found;
    SceneItemCopyRecord capture;
    // Captured before the first change, so the layout states and children are those of the
    // original alone.
    if (CoreResult result = CaptureSceneItemCopy(state_, original, capture); result.Failed())
    {
        return result;
    }

    DomainMutationGuard guard(state_);
    std::vector<FilterNodeRecord> itemFilters;
    std::copy_if(state_.filter_nodes.begin(), state_.filter_nodes.end(), std::back_inserter(itemFilters),
                 [&](const FilterNodeRecord& node)
                 { return IsItemFilterOwner(node.owner_kind) && node.owner_id == original.id; });

    // The copy keeps its group, gallery folder and flags.
    SceneItemRecord item = original;
    // The copy refers directly to the source in effect. An original with source_id "A" and
    // shared_source_id "B" yields a copy with source_id "B" and no shared id.
    item.source_id = EffectiveSourceId(original);
    item.shared_source_id.clear();
    item.id = NewDomainId(L"itm");
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a duplicate scene item id.");
    }
    // Counted before the append, which puts the copy last in the scene's order.
    item.display_order = SceneItemCount(state_, sceneId);
    // Has to precede the append, since the stored record is a copy of item and would miss any
    // later change to its source_id.
    if (CoreResult result = CopySceneLocalGroupDefinitionLocked(item.source_id); result.Failed())
    {
        return result;
    }
    // Copied, not moved, because item.id is still needed by the steps below.
    state_.scene_items.push_back(item);
    // No collection check is needed here, unlike in a paste, because the states come from an item
    // of the same scene.
    for (const SceneItemLayoutStateRecord& copied : capture.layout_states)
    {
        SceneItemLayoutStateRecord state = copied;
        state.scene_item_id = item.id;
        state_.scene_item_layout_states.push_back(std::move(state));
    }
    std::vector<FilterNodeRecord> filterCopies;
    if (CoreResult result = CopyFilterNodesForOwner(
            itemFilters, item.id, L"Core domain could not generate a duplicate filter node id.", filterCopies);
        result.Failed())
    {
        return result;
    }
    state_.filter_nodes.insert(state_.filter_nodes.end(), std::make_move_iterator(filterCopies.begin()),
                               std::make_move_iterator(filterCopies.end()));
    if (CoreResult result = AppendCopiedGroupChildrenLocked(sceneId, item.id, capture.children, false); result.Failed())
    {
        return result;
    }
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, item.id, true); result.Failed())
    {
        return result;
    }
    const SceneItemRecord* stored = FindSceneItem(sceneId, item.id);
    if (stored == nullptr)
    {
        return SceneRulesRemovedNewItem();
    }
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    guard.Commit();
    // The output is written only on success; on every failure the caller's record stays as it was.
    duplicated = *stored;
    return CoreOk();
}

// Pastes an item that goes on using a source already in the state. The source must exist and be
// available in the target scene's collection, otherwise the edit fails and the message points to
// pasting a duplicate.
CoreResult WorkspaceSession::PasteSceneItemReference(std::wstring_view sceneIdOrName, const SceneItemRecord& copiedItem,
                                                     const std::vector<SceneItemLayoutStateRecord>& layoutStates,
                                                     const std::vector<FilterNodeRecord>& itemFilters,
                                                     const std::vector<SceneItemCopyRecord>& children,
                                                     SceneItemRecord& pasted)
{
    // These first checks read only the arguments, so they run before the lock is taken.
    if (copiedItem.source_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item reference paste requires a source definition id.");
    }
    if (!ValidCopiedLayoutStates(layoutStates, copiedItem.id))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item reference paste received an invalid scene-item layout-state clipboard.");
    }
    const StateLock lock(*this);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source paste.");
    }
    // Copied by value because the scene is used until the end, after the state has been modified.
    const SceneRecord scene = *found;
    const SourceDefinitionRecord* source = FindSourceDefinition(state_, EffectiveSourceId(copiedItem));
    if (source == nullptr || !SourceAvailableInCollection(*source, scene.collection_id))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"This source is not available in this collection. Paste a duplicate instead.");
    }
    if (!ValidCopiedItemFilters(itemFilters))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core source paste received an invalid scene-item filter clipboard.");
    }

    SceneItemRecord item = copiedItem;
    // The id is taken from the source pointer before the first mutation; the pointer is not used
    // after that.
    item.source_id = source->id;
    item.shared_source_id.clear();
    DomainMutationGuard guard(state_);
    // Works on the item's source_id before the item is handed to the finishing step, which stores
    // it as it then stands.
    if (CoreResult result = CopySceneLocalGroupDefinitionLocked(item.source_id); result.Failed())
    {
        return result;
    }
    item.id = NewDomainId(L"itm");
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a pasted scene item id.");
    }
    PlaceAsPastedItem(state_, scene, item);
    std::vector<FilterNodeRecord> filterCopies;
    // The filters are copied while item still holds its id, because the finishing call below moves
    // the item away.
    if (CoreResult result = CopyFilterNodesForOwner(
            itemFilters, item.id, L"Core domain could not generate a pasted scene-item filter id.", filterCopies);
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = FinishSceneItemPasteLocked(scene, std::move(item), layoutStates, std::move(filterCopies),
                                                       children, false, pasted);
        result.Failed())
    {
        return result;
    }
    guard.Commit();
    return CoreOk();
}

// Pastes an item together with a new source built from the clipboard's snapshot; the original
// source is not looked up here. Both output records are meaningful only when the call succeeds.
CoreResult WorkspaceSession::PasteSceneItemDuplicate(
    std::wstring_view sceneIdOrName, const SourceDefinitionRecord& copiedSource, const SceneItemRecord& copiedItem,
    const std::vector<SceneItemLayoutStateRecord>& layoutStates, const std::vector<FilterNodeRecord>& sourceFilters,
    const std::vector<FilterNodeRecord>& itemFilters, const std::vector<SceneItemCopyRecord>& children,
    SourceDefinitionRecord& pastedSource, SceneItemRecord& pasted)
{
    // The snapshot must match the item's own source_id, not its shared source: an item with
    // source_id "A" sharing "B" needs the snapshot of "A".
    if (copiedSource.id.empty() || copiedSource.id != copiedItem.source_id)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item duplicate paste requires a matching source definition snapshot.");
    }
    if (!ValidCopiedLayoutStates(layoutStates, copiedItem.id))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core scene item duplicate paste received an invalid scene-item layout-state clipboard.");
    }
    const SourceTypeMetadataRecord* type = SourceTypeRegistry::FindByName(copiedSource.provider_key);
    // Name and numeric type must agree with the registry; a known provider key with a different
    // type value is refused.
    if (type == nullptr || SourceTypeValue(type->value) != copiedSource.source_type_value)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core source type was not found for source duplicate paste.");
    }
    std::vector<SourceSettingRecord> settings;
    if (CoreResult result = NormalizeSourceSettings(copiedSource.settings, settings); result.Failed())
    {
        return result;
    }
    // One bad filter rejects the whole paste. These loops need only the arguments and the catalog,
    // so they finish before the lock is taken.
    for (const FilterNodeRecord& node : sourceFilters)
    {
        if (!IsCopiedSourceFilter(node, copiedSource, copiedItem))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core source duplicate paste received an invalid source filter clipboard.");
        }
        if (CoreResult result = ValidateCopiedFilterAgainstCatalog(node); result.Failed())
        {
            return result;
        }
    }
    for (const FilterNodeRecord& node : itemFilters)
    {
        if (!IsItemFilterOwner(node.owner_kind) || node.node_kind.empty())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core source duplicate paste received an invalid scene-item filter clipboard.");
        }
        if (CoreResult result = ValidateCopiedFilterAgainstCatalog(node); result.Failed())
        {
            return result;
        }
    }

    const StateLock lock(*this);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source duplicate paste.");
    }
    const SceneRecord scene = *found;
    SourceDefinitionRecord source = copiedSource;
    source.id = NewDomainId(L"src");
    if (source.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core domain could not generate a duplicated source definition id.");
    }
    // Type value and provider key are taken from the registry entry, not from the clipboard's own
    // copy.
    source.source_type_value = SourceTypeValue(type->value);
    source.provider_key = std::wstring(type->name);
    // Built under the lock and before the new source is stored, from the source names present at
    // that moment.
    source.name = BuildDuplicateSourceName(state_, copiedSource);
    source.settings = std::move(settings);

    DomainMutationGuard guard(state_);
    SceneItemRecord item = copiedItem;
    item.id = NewDomainId(L"itm");
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a duplicated scene item id.");
    }
    PlaceAsPastedItem(state_, scene, item);
    item.source_id = source.id;
    item.shared_source_id.clear();
    std::vector<FilterNodeRecord> filterCopies;
    // Both filter sets gather in one list, each with its own owner. Two source filters and one
    // item filter give three nodes, the first two owned by the new source and the last by the new
    // item.
    if (CoreResult result = CopyFilterNodesForOwner(
            sourceFilters, source.id, L"Core domain could not generate a duplicated source filter id.", filterCopies);
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = CopyFilterNodesForOwner(
            itemFilters, item.id, L"Core domain could not generate a duplicated scene-item filter id.", filterCopies);
        result.Failed())
    {
        return result;
    }
    // Completes the record for the target collection before it is stored; its id is then saved
    // because the move below empties the local record.
    PrepareCreatedSourceRecord(state_, scene.collection_id, source);
    const std::wstring sourceId = source.id;
    // The source goes in before the item that refers to it, so the scene rules and the final
    // validation can resolve the reference.
    state_.source_definitions.push_back(std::move(source));
    // Passes true for duplicateMembers, where the other two edits pass false.
    if (CoreResult result = FinishSceneItemPasteLocked(scene, std::move(item), layoutStates, std::move(filterCopies),
                                                       children, true, pasted);
        result.Failed())
    {
        return result;
    }
    guard.Commit();
    // Read back from the state, so the caller receives the source as the later steps left it.
    pastedSource = *FindSourceDefinition(state_, sourceId);
    return CoreOk();
}

} // namespace Orvex::Native::Core
