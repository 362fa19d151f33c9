/*
 * Removes items from a scene, wraps items in a new group, dissolves groups and toggles a group's
 * expanded flag. The three structural edits share one course: they take the state lock, check the
 * request, change state_ under a DomainMutationGuard, and commit only after ValidateState
 * succeeds. Membership lies in parent_group_item_id, while display_order is one flat sequence over
 * the scene's items, so grouping and ungrouping have to update both. Removal also follows its
 * effects outside the scene, to other scenes and sources that depend on the removed items.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RemovalCascades.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Limits the ids in one request, counted as given: before duplicates are dropped and before group
// members are added.
constexpr std::size_t kMaximumRemovedItems = 10000;
constexpr std::uint32_t kGroupSourceType = SourceTypeValue(SourceType::Group);

// Keeps the order of first insertion. Ignoring known ids is also what lets the group expansion in
// RemoveSceneItemsLocked come to an end.
void AddOnce(std::vector<std::wstring>& ids, const std::wstring& id)
{
    if (!ContainsId(ids, id))
    {
        ids.push_back(id);
    }
}

// The built-in screen share of the reduced level's content scene, which the system keeps.
bool IsManagedGuestScreen(const SceneRecord& scene, const SourceDefinitionRecord& source)
{
    // All four conditions must hold, so a DynamicGuestScreen source in a scene the user made does
    // not match.
    return scene.managed_by_system && scene.name == L"content_master" &&
           source.source_type_value == SourceTypeValue(SourceType::DynamicGuestScreen) &&
           SourceSettingText(source, L"normal.assetRole") == L"guest-screen";
}

// Accepts null and answers false, so callers can pass the result of a lookup straight in.
bool IsPlainGroupSource(const SourceDefinitionRecord* source)
{
    return source != nullptr && source->source_type_value == kGroupSourceType && !VirtualSets::IsLayeredSource(*source);
}

// The scene's items in display order (ties keep snapshot order), as indices.
std::vector<std::size_t> FlatOrder(const DomainSnapshot& snapshot, std::wstring_view sceneId)
{
    // The indices refer to snapshot.scene_items. They survive records being appended, but not
    // records being erased or rearranged, so callers must finish with them before any erase.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < snapshot.scene_items.size(); ++i)
    {
        if (snapshot.scene_items[i].scene_id == sceneId)
        {
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        return snapshot.scene_items[left].display_order < snapshot.scene_items[right].display_order;
    });
    return order;
}

} // namespace

CoreResult WorkspaceSession::RemoveSceneItem(std::wstring_view sceneIdOrName, std::wstring_view itemId)
{
    return RemoveSceneItems(sceneIdOrName, {std::wstring(itemId)});
}

// Checks the size of the request before taking the lock, then hands over to
// RemoveSceneItemsLocked, which takes no lock itself and relies on its caller holding it.
CoreResult WorkspaceSession::RemoveSceneItems(std::wstring_view sceneIdOrName, const std::vector<std::wstring>& itemIds)
{
    if (itemIds.empty() || itemIds.size() > kMaximumRemovedItems)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Select sources to remove.");
    }
    const StateLock lock(*this);
    return RemoveSceneItemsLocked(sceneIdOrName, itemIds);
}

CoreResult WorkspaceSession::RemoveSceneItemsLocked(std::wstring_view sceneIdOrName,
                                                    const std::vector<std::wstring>& itemIds)
{
    // Keeps the state as it was before the edit, which the geometry step near the end reads
    // through Before(). Every early return below leaves the guard uncommitted.
    DomainMutationGuard guard(state_);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for item removal.");
    }
    // A copy, because erasing from state_.scenes further down can move or destroy the record that
    // found points to, while the id and collection are still needed after that.
    const SceneRecord scene = *found;
    if (!scene.fixed_source.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Sources cannot be added or removed from this asset scene.");
    }
    std::vector<std::wstring> removal;
    // One unknown id fails the whole request before anything has changed. An id listed twice is
    // accepted and counts once.
    for (const std::wstring& id : itemIds)
    {
        if (FindSceneItem(scene.id, id) == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"A selected source is no longer in this scene.");
        }
        AddOnce(removal, id);
    }
    // Members, and members of groups inside them, go with their group.
    for (std::size_t next = 0; next < removal.size(); ++next)
    {
        // A copy, because AddOnce may reallocate removal and would leave a reference dangling.
        const std::wstring parent = removal[next];
        for (const SceneItemRecord& item : state_.scene_items)
        {
            if (item.scene_id == scene.id && item.parent_group_item_id == parent)
            {
                AddOnce(removal, item.id);
            }
        }
    }
    // Holds the selection and its group members as they stand before the cascades below extend
    // removal, so the refusals that follow judge just those items.
    const std::unordered_set<std::wstring> listed(removal.begin(), removal.end());
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (!listed.contains(item.id))
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, item.source_id);
        // An item whose source definition is missing has nothing to protect and may still be
        // removed.
        if (source == nullptr)
        {
            continue;
        }
        if (IsManagedGuestScreen(scene, *source))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Orvex manages the built-in screen share source.");
        }
        if (source->source_type_value == SourceTypeValue(SourceType::Replay))
        {
            return CoreFailure(CoreErrorCode::InvalidState,
                               L"The built-in Replay source cannot be removed. Remove other sources individually.");
        }
    }

    // Collects the scenes and sources that have to go along with the items.
    // AppendSceneItemsForScenes comes last because it reads the scenes gathered by the two calls
    // before it and adds their items to removal.
    std::vector<std::wstring> scenes;
    std::vector<std::wstring> sources;
    AppendSingleSourceReferenceScenesForRemovedTargets(state_, scene.collection_id, {}, removal, scenes);
    AppendOwnedMultilayerPresetScenes(state_, removal, scenes, sources);
    AppendSceneItemsForScenes(state_, scenes, removal);

    // Built only now that both lists are final. The sets serve the lookups while erasing, and the
    // vectors are still passed to the helpers.
    const std::unordered_set<std::wstring> removedItems(removal.begin(), removal.end());
    const std::unordered_set<std::wstring> removedScenes(scenes.begin(), scenes.end());
    // A deleted preset source takes its own filters and dynamic content along, so that
    // nothing is left naming it.
    DeleteSourceDefinitionsLocked(sources);
    RemoveFilterNodesOfOwners(state_, {}, removal, scenes);
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) {
        return removedItems.contains(item.id) || removedScenes.contains(item.scene_id);
    });
    // Layout states are matched by item id alone, so those of a deleted scene go only because that
    // scene's items were added to removal above.
    std::erase_if(state_.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& state) {
        return removedItems.contains(state.scene_item_id);
    });
    if (!scenes.empty())
    {
        std::erase_if(state_.scenes, [&](const SceneRecord& candidate) { return removedScenes.contains(candidate.id); });
        RemoveSceneIdsFromMultiviews(state_, scenes);
        RemoveSceneChannelState(state_, scenes);
        // The orders are closed up after the scenes have been erased, for the scene list itself
        // and for the shown and excluded lists of both panels. None of this is needed when no
        // scene was deleted.
        NormalizeSceneOrder(scene.collection_id);
        NormalizePanelSceneOrder(SceneChannelPanelKind::Overlay, scene.collection_id);
        NormalizePanelSceneOrder(SceneChannelPanelKind::Underlay, scene.collection_id);
        NormalizeExcludedSceneOrder(SceneChannelPanelKind::Overlay, scene.collection_id);
        NormalizeExcludedSceneOrder(SceneChannelPanelKind::Underlay, scene.collection_id);
    }
    RemoveUnavailableTriggerReferences(state_);
    NormalizeSceneItemOrder(scene.id);
    // Compares the state before the edit with the present one, so it has to run after the items
    // are gone and before the commit.
    SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    NormalizeCenterAndFitSceneGeometries(state_);
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    guard.Commit();
    return CoreOk();
}

// Puts top-level items of one scene into a new group. The guard is created only after the request
// has been checked, so a refused request has not touched state_. The two output records are
// written only on success.
CoreResult WorkspaceSession::GroupSceneItems(std::wstring_view sceneIdOrName, std::wstring_view groupName,
                                             const std::vector<std::wstring>& itemIds,
                                             SourceDefinitionRecord& groupSource, SceneItemRecord& groupItem)
{
    if (CoreResult result = RequireNonEmpty(groupName, L"sceneItems.groupName"); result.Failed())
    {
        return result;
    }
    const StateLock lock(*this);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source grouping.");
    }
    const SceneRecord scene = *found;
    // The active layout has to belong to the scene's own collection; otherwise the grouping is
    // refused.
    const LayoutRecord* activeLayout = FindActiveLayout(state_);
    if (activeLayout == nullptr || activeLayout->collection_id != scene.collection_id)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core active layout was not available for source grouping.");
    }
    if (scene.scene_type == kSceneTypeSingleSource)
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core single-source scenes cannot contain grouped source items.");
    }
    const SourceTypeMetadataRecord* groupType = SourceTypeRegistry::FindByName(L"Group");
    // The registry entry is found by name, so its value is checked against the type this code
    // writes into the new source.
    if (groupType == nullptr || SourceTypeValue(groupType->value) != kGroupSourceType)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core group source type was not found in the approved source catalog.");
    }
    // An empty or repeated id is refused here, unlike in removal. The uniqueness also makes the
    // later comparison of memberPositions with itemIds meaningful.
    std::unordered_set<std::wstring> selected;
    for (const std::wstring& id : itemIds)
    {
        if (id.empty() || !selected.insert(id).second)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.655efe66e1e6a777");
        }
        const SceneItemRecord* item = FindSceneItem(scene.id, id);
        if (item == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.4d2a16a7ba822542");
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, item->source_id);
        // Only top-level items that are not groups themselves can be grouped, so this method
        // creates no nested groups.
        if (!item->parent_group_item_id.empty() ||
            (source != nullptr && IsGroupKindSource(source->source_type_value)))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.a615bbbefaf37800");
        }
    }
    const std::vector<std::size_t> flat = FlatOrder(state_, scene.id);
    // Positions within flat, not indices into scene_items. They come out ascending, so front() is
    // the rearmost member and back() the front-most, whatever order the caller listed them in.
    std::vector<std::size_t> memberPositions;
    for (std::size_t position = 0; position < flat.size(); ++position)
    {
        const SceneItemRecord& item = state_.scene_items[flat[position]];
        if (!selected.contains(item.id))
        {
            continue;
        }
        const SourceDefinitionRecord* source = FindSourceDefinition(state_, item.source_id);
        if (source != nullptr && source->source_type_value == SourceTypeValue(SourceType::Draw))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.5ecc881c507956eb");
        }
        if (source != nullptr && !IsGroupKindSource(source->source_type_value))
        {
            memberPositions.push_back(position);
        }
    }
    // An item without a source definition was not counted above, so the sizes differ and the
    // request is refused. An empty selection passes, with zero on both sides, and yields an empty
    // group.
    if (memberPositions.size() != itemIds.size())
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.5f8cd7fd51f0aa93");
    }

    DomainMutationGuard guard(state_);
    SourceDefinitionRecord source;
    source.id = NewDomainId(L"src");
    if (source.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a group source definition id.");
    }
    source.source_type_value = kGroupSourceType;
    source.provider_key = std::wstring(groupType->name);
    source.name = std::wstring(groupName);
    PrepareCreatedSourceRecord(state_, scene.collection_id, source);
    SetSourceSettingBoolean(source.settings, kGroupSingleActiveSourceSetting, false);

    // The group goes directly in front of its front-most member, or to the end when it has none.
    // With items A, B, C, D and members B and C at positions 1 and 2, insertAt is 3 and the
    // sequence becomes A, B, C, group, D.
    const std::size_t insertAt = memberPositions.empty() ? flat.size() : memberPositions.back() + 1;
    SceneItemRecord item;
    item.id = NewDomainId(L"itm");
    if (item.id.empty())
    {
        return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a group scene item id.");
    }
    item.scene_id = scene.id;
    item.source_id = source.id;
    item.is_enabled = true;
    item.is_locked = false;
    item.hide_in_mixer = false;
    SeedSourceTransitionDurations(state_, scene.collection_id, item);
    // Provisional: the item now at this position still holds its old value. The renumbering loop
    // below settles the final values for the whole scene.
    item.display_order = static_cast<std::int64_t>(insertAt);
    item.is_group_expanded = true;
    if (!memberPositions.empty())
    {
        // The group takes over the gallery group of its rearmost member. This must be read before
        // the member loop clears the field.
        item.gallery_group_id = state_.scene_items[flat[memberPositions.front()]].gallery_group_id;
    }
    // Lists ids rather than pointers, since appending the group to scene_items can move the
    // records.
    std::vector<std::wstring> order;
    for (const std::size_t index : flat)
    {
        order.push_back(state_.scene_items[index].id);
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(insertAt), item.id);
    for (const std::size_t position : memberPositions)
    {
        // This reference must not be used after the push_back calls below, which may reallocate
        // scene_items.
        SceneItemRecord& member = state_.scene_items[flat[position]];
        member.parent_group_item_id = item.id;
        member.gallery_group_id.clear();
    }
    state_.source_definitions.push_back(source);
    state_.scene_items.push_back(item);
    if (CoreResult result = EnsureSceneItemLayoutStatesForScene(scene.id); result.Failed())
    {
        return result;
    }
    // Runs once the members name the group as their parent, the group item is in state_, and the
    // scene's layout states have been ensured.
    SourceGroups::InitializeGeometry(state_, item.id, naturalSize_);
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        if (SceneItemRecord* row = FindSceneItem(scene.id, order[position]))
        {
            row->display_order = static_cast<std::int64_t>(position);
        }
    }
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(scene.id, {}, false); result.Failed())
    {
        return result;
    }
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    guard.Commit();
    // Read back from state_, because the steps after the insertion may have changed the stored
    // records and the local copies would miss that.
    groupSource = *FindSourceDefinition(state_, source.id);
    groupItem = *FindSceneItem(scene.id, item.id);
    return CoreOk();
}

// Dissolves the given groups and leaves their members in the scene. Order matters: the members are
// placed and detached while the group items still exist, and only then are the groups erased. An
// empty or repeated selection is refused, as is a layered source.
CoreResult WorkspaceSession::UngroupSceneItems(std::wstring_view sceneIdOrName,
                                               const std::vector<std::wstring>& groupItemIds)
{
    const StateLock lock(*this);
    DomainMutationGuard guard(state_);
    const SceneRecord* found = FindScene(sceneIdOrName);
    if (found == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for source ungrouping.");
    }
    const std::wstring sceneId = found->id;
    if (groupItemIds.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Select at least one group to ungroup.");
    }
    std::unordered_set<std::wstring> groups;
    for (const std::wstring& id : groupItemIds)
    {
        if (!groups.insert(id).second)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.f12b91049604fcfc");
        }
        const SceneItemRecord* item = FindSceneItem(sceneId, id);
        if (item == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.84141b2b2e0276e6");
        }
        if (!IsPlainGroupSource(FindSourceDefinition(state_, item->source_id)))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.9e6a16ad03e09b9c");
        }
    }
    const std::vector<std::size_t> flat = FlatOrder(state_, sceneId);
    // Builds the new sequence by putting each group's members where the group stood. If A and C
    // belong to G and the items run A, B, G, C, then A and C are passed over at their own places
    // and the result is B, A, C, numbered 0, 1, 2.
    std::vector<std::size_t> order;
    for (const std::size_t index : flat)
    {
        const SceneItemRecord& item = state_.scene_items[index];
        if (groups.contains(item.id))
        {
            for (const std::size_t member : flat)
            {
                if (state_.scene_items[member].parent_group_item_id == item.id)
                {
                    order.push_back(member);
                }
            }
        }
        else if (!groups.contains(item.parent_group_item_id))
        {
            order.push_back(index);
        }
    }
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        // The indices in order are valid only until the erase below, so the new values are written
        // first.
        state_.scene_items[order[position]].display_order = static_cast<std::int64_t>(position);
    }
    for (SceneItemRecord& item : state_.scene_items)
    {
        if (item.scene_id != sceneId || !groups.contains(item.parent_group_item_id))
        {
            continue;
        }
        // The group's gallery group passes to the member, the reverse of what GroupSceneItems
        // does. The lookup needs both the parent id and the group item, so it precedes clearing
        // the one and erasing the other.
        const SceneItemRecord* group = FindSceneItem(sceneId, item.parent_group_item_id);
        item.gallery_group_id = group == nullptr ? std::wstring() : group->gallery_group_id;
        item.parent_group_item_id.clear();
    }
    const std::vector<std::wstring> groupIds(groupItemIds.begin(), groupItemIds.end());
    RemoveFilterNodesOfOwners(state_, {}, groupIds, {});
    std::erase_if(state_.scene_items, [&](const SceneItemRecord& item) {
        return item.scene_id == sceneId && groups.contains(item.id);
    });
    std::erase_if(state_.scene_item_layout_states,
                  [&](const SceneItemLayoutStateRecord& state) { return groups.contains(state.scene_item_id); });
    // Closes up the order values again now that the group items are gone.
    NormalizeSceneItemOrder(sceneId);
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, {}, false); result.Failed())
    {
        return result;
    }
    // Needs the earlier state from the guard, since the present one no longer shows which items
    // were grouped.
    SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    NormalizeCenterAndFitSceneGeometries(state_);
    RemoveUnavailableTriggerReferences(state_);
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    guard.Commit();
    return CoreOk();
}

// Works without a guard, since a single flag changes: when validation fails, flipping it a second
// time restores it.
CoreResult WorkspaceSession::ToggleSceneItemGroupExpanded(std::wstring_view sceneIdOrName,
                                                          std::wstring_view groupItemId)
{
    const StateLock lock(*this);
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core scene was not found for group expansion.");
    }
    SceneItemRecord* item = FindSceneItem(scene->id, groupItemId);
    if (item == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core group scene item was not found for expansion.");
    }
    if (!IsPlainGroupSource(FindSourceDefinition(state_, item->source_id)))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core scene item is not a group source.");
    }
    item->is_group_expanded = !item->is_group_expanded;
    if (CoreResult result = ValidateState(); result.Failed())
    {
        item->is_group_expanded = !item->is_group_expanded;
        return result;
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
