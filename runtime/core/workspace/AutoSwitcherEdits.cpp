/*
 * Changes the Auto Switchers in the session state while holding the state lock. Create and update
 * normalize the request, refuse reserved names, write the record and then run EnsureAutoSwitchers
 * and ValidateState; when a step after the write fails, the lists copied beforehand are put back.
 * An item edit works on a copy of the item list and hands it to the locked update with the items
 * scope, so it passes the same checks. Deleting a switcher, or an update that drops an item, also
 * cleans up the trigger references.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>

// The edits of a collection's Auto Switchers: whole switchers, one item at a time, and
// deletion. Every stored switcher passes NormalizeAutoSwitcher.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kCut = TransitionKindValue(SceneTransitionKind::Cut);

CoreResult ItemUnavailable()
{
    return Localization::Failure(CoreErrorCode::NotFound, L"automation.autoSwitcher.itemUnavailable");
}

CoreResult ItemInvalid()
{
    return Localization::Failure(CoreErrorCode::InvalidState, L"automation.autoSwitcher.itemInvalid");
}

// Returns a pointer into the snapshot's vector, or null when no id matches exactly. Appending to
// or replacing that vector makes the pointer invalid.
AutoSwitcherRecord* FindSwitcher(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.auto_switchers.begin(), snapshot.auto_switchers.end(),
                                    [&](const AutoSwitcherRecord& switcher) { return switcher.id == id; });
    return found == snapshot.auto_switchers.end() ? nullptr : &*found;
}

// A user switcher may not take the name of the intro or outro switcher of its collection.
CoreResult RefuseReservedName(const DomainSnapshot& snapshot, const AutoSwitcherRecord& switcher)
{
    if (IsReservedAutoSwitcherName(snapshot, switcher.collection_id, switcher.id, switcher.name))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher name already exists in this collection.");
    }
    return CoreOk();
}

// The starting point for an added item: five seconds long, display type 0 and a Cut that takes no
// time. ApplyItemValues then overwrites what the edit names.
AutoSwitcherItemRecord NewItem()
{
    AutoSwitcherItemRecord item;
    item.duration_ms = 5000;
    item.transition_duration_ms = 0;
    item.display_type = 0;
    item.transition = SceneTransitionOverrideRecord{};
    item.transition.transition_name = L"Cut";
    item.transition.transition_kind = kCut;
    return item;
}

// Resets the transition and its duration together, because ApplyItemValues accepts no duration
// other than 0 for a Cut.
void UseCut(AutoSwitcherItemRecord& item)
{
    const AutoSwitcherItemRecord fresh = NewItem();
    item.transition = fresh.transition;
    item.transition_duration_ms = 0;
}

// Finds a saved transition that is active and belongs to the given collection; an inactive one, or
// one of another collection, gives null just like an unknown id.
const SavedSceneTransitionRecord* ActiveCollectionTransition(const DomainSnapshot& snapshot,
                                                             std::wstring_view collectionId, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition)
                                    {
                                        return transition.is_active && transition.collection_id == collectionId &&
                                               transition.id == id;
                                    });
    return found == snapshot.saved_scene_transitions.end() ? nullptr : &*found;
}

// Writes the fields the edit carries and leaves the others as they are. The plain values go first,
// so the checks further down see the new display type and starting position flag. A failure can
// leave `item` half changed, which is why callers pass a new item or one from a copied list.
CoreResult ApplyItemValues(const DomainSnapshot& snapshot, const AutoSwitcherItemEdit& edit,
                           AutoSwitcherItemRecord& item)
{
    if (edit.scene_id)
    {
        item.scene_id = *edit.scene_id;
    }
    if (edit.is_enabled)
    {
        item.is_enabled = *edit.is_enabled;
    }
    if (edit.starting_position_enabled)
    {
        item.starting_position_enabled = *edit.starting_position_enabled;
    }
    if (edit.starting_position_ms)
    {
        item.starting_position_ms = static_cast<std::int32_t>(*edit.starting_position_ms);
    }
    if (edit.duration_ms)
    {
        item.duration_ms = static_cast<std::int32_t>(*edit.duration_ms);
    }
    if (edit.display_type)
    {
        item.display_type = *edit.display_type;
    }

    // A display type other than 0 goes with a Cut, and an empty transition id asks for one.
    // Setting display type 1 alone, for example, also discards the item's earlier transition and
    // duration.
    if ((edit.display_type && *edit.display_type != 0) || (edit.transition_id && edit.transition_id->empty()))
    {
        UseCut(item);
    }
    if (edit.transition_id && !edit.transition_id->empty())
    {
        // Tests the item rather than the edit, so a saved transition is refused both when this
        // edit sets another display type and when the item already had one.
        if (item.display_type != 0)
        {
            return ItemInvalid();
        }
        const SavedSceneTransitionRecord* transition =
            ActiveCollectionTransition(snapshot, edit.collection_id, *edit.transition_id);
        if (transition == nullptr)
        {
            return ItemUnavailable();
        }
        item.transition = SceneOverrideFromSavedTransition(*transition);
        // The saved transition's own duration is the default; a duration in the same edit replaces
        // it below.
        item.transition_duration_ms = transition->duration_ms;
    }
    if (edit.transition_duration_ms)
    {
        // Runs after the transition is settled. An edit that picks a non-Cut transition and 300 ms
        // passes, 300 ms on a Cut fails, and 0 is accepted for both.
        if (*edit.transition_duration_ms != 0 && (item.display_type != 0 || item.transition.transition_kind == kCut))
        {
            return ItemInvalid();
        }
        item.transition_duration_ms = static_cast<std::int32_t>(*edit.transition_duration_ms);
    }
    // The flag may come from this edit or from the stored item, so enabling the starting position
    // and setting it to 2000 can be done in one edit.
    if (edit.starting_position_ms && *edit.starting_position_ms != 0 && !item.starting_position_enabled)
    {
        return ItemInvalid();
    }
    return CoreOk();
}

// Compares by id alone. Stored items a and b against b and c give true because a is gone;
// reordering or adding items gives false.
bool DropsItem(const AutoSwitcherRecord& stored, const AutoSwitcherRecord& candidate)
{
    return std::any_of(stored.items.begin(), stored.items.end(),
                       [&](const AutoSwitcherItemRecord& item)
                       {
                           return std::none_of(candidate.items.begin(), candidate.items.end(),
                                               [&](const AutoSwitcherItemRecord& kept) { return kept.id == item.id; });
                       });
}

} // namespace

// `created` is blank until the last step, so a failed call never hands back a half-built record.
CoreResult WorkspaceSession::CreateAutoSwitcher(const AutoSwitcherRecord& switcher, AutoSwitcherRecord& created)
{
    const StateLock lock(*this);
    created = AutoSwitcherRecord{};
    AutoSwitcherRecord normalized;
    if (CoreResult result = NormalizeAutoSwitcher(state_, switcher, normalized, L"", *idRandom_); result.Failed())
    {
        return result;
    }
    // A request that reuses a stored id would otherwise be dropped as a repeat and the
    // stored switcher reported as created.
    if (FindSwitcher(state_, normalized.id) != nullptr)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher id is already used.");
    }
    if (CoreResult result = RefuseReservedName(state_, normalized); result.Failed())
    {
        return result;
    }
    // Copies the whole list, not just the new entry, since EnsureAutoSwitchers works on the full
    // state and may change more than the appended record.
    const std::vector<AutoSwitcherRecord> previous = state_.auto_switchers;
    state_.auto_switchers.push_back(normalized);
    CoreResult result = EnsureAutoSwitchers(state_, *idRandom_);
    if (result.Succeeded())
    {
        result = ValidateState();
    }
    if (result.Failed())
    {
        state_.auto_switchers = previous;
        return result;
    }
    // Looks the switcher up again to return it as it stands after EnsureAutoSwitchers, and to
    // catch the case where it did not survive that step.
    const AutoSwitcherRecord* stored = FindSwitcher(state_, normalized.id);
    if (stored == nullptr)
    {
        state_.auto_switchers = previous;
        return CoreFailure(CoreErrorCode::InternalError, L"Core Auto Switcher create was not retained after validation.");
    }
    created = *stored;
    return CoreOk();
}

CoreResult WorkspaceSession::UpdateAutoSwitcher(std::wstring_view switcherId, const AutoSwitcherRecord& switcher,
                                                AutoSwitcherUpdateScope scope)
{
    const StateLock lock(*this);
    return UpdateAutoSwitcherLocked(switcherId, switcher, scope);
}

// Expects the caller to hold the state lock. EditAutoSwitcherItem calls it directly because it
// already has the lock.
CoreResult WorkspaceSession::UpdateAutoSwitcherLocked(std::wstring_view switcherIdInput,
                                                      const AutoSwitcherRecord& switcher,
                                                      AutoSwitcherUpdateScope scope)
{
    const std::wstring switcherId = TrimWhitespace(switcherIdInput);
    if (switcherId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher id cannot be empty for update.");
    }
    const AutoSwitcherRecord* stored = FindSwitcher(state_, switcherId);
    if (stored == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Auto Switcher was not found for update.");
    }
    // Treats the items scope as the highest value, so a scope added above it would be refused
    // until this test changes.
    if (scope > kAutoSwitcherUpdateItems)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.2adca34607032946");
    }
    // The items scope keeps the stored settings and takes the new items, the settings scope does
    // the reverse, and the remaining scope takes both from the request. The id comes from the
    // argument in all cases, whatever the request holds.
    AutoSwitcherRecord candidate = scope == kAutoSwitcherUpdateItems ? *stored : switcher;
    candidate.items = scope == kAutoSwitcherUpdateSettings ? stored->items : switcher.items;
    candidate.id = switcherId;
    // A blank collection id means the switcher stays in its collection.
    if (IsBlank(candidate.collection_id))
    {
        candidate.collection_id = stored->collection_id;
    }
    AutoSwitcherRecord normalized;
    if (CoreResult result = NormalizeAutoSwitcher(state_, candidate, normalized, switcherId, *idRandom_);
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = RefuseReservedName(state_, normalized); result.Failed())
    {
        return result;
    }
    // Has to be worked out before the write below: `stored` points at the record that is about to
    // be overwritten, and `normalized` is moved from.
    const bool dropsItem = scope != kAutoSwitcherUpdateSettings && DropsItem(*stored, normalized);

    const std::vector<AutoSwitcherRecord> previousSwitchers = state_.auto_switchers;
    // Triggers are copied too, since removing references can change them.
    const std::vector<TriggerRecord> previousTriggers = state_.triggers;
    *FindSwitcher(state_, switcherId) = std::move(normalized);
    CoreResult result = EnsureAutoSwitchers(state_, *idRandom_);
    if (result.Succeeded())
    {
        result = ValidateState();
    }
    // The references are cleaned up only when an item vanished. That alters the state after the
    // first check, hence the second ValidateState.
    if (result.Succeeded() && dropsItem)
    {
        RemoveUnavailableTriggerReferences(state_);
        result = ValidateState();
    }
    if (result.Failed())
    {
        state_.auto_switchers = previousSwitchers;
        state_.triggers = previousTriggers;
    }
    return result;
}

// Adds, updates, removes or moves one item. `itemId` receives an id only after a successful add
// and stays empty for the other operations and on failure.
CoreResult WorkspaceSession::EditAutoSwitcherItem(const AutoSwitcherItemEdit& edit, std::wstring& itemId)
{
    const StateLock lock(*this);
    itemId.clear();
    const AutoSwitcherRecord* switcher = FindSwitcher(state_, edit.auto_switcher_id);
    if (switcher == nullptr || switcher->collection_id != edit.collection_id)
    {
        return ItemUnavailable();
    }
    // Works on a copy, so an early return leaves the stored items untouched. `found` points into
    // this copy.
    std::vector<AutoSwitcherItemRecord> items = switcher->items;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const AutoSwitcherItemRecord& item) { return item.id == edit.item_id; });
    std::wstring addedId;
    switch (edit.operation)
    {
    case kAutoSwitcherItemAdd:
    {
        if (!edit.scene_id)
        {
            return ItemInvalid();
        }
        AutoSwitcherItemRecord item = NewItem();
        item.id = NewDomainId(L"aswi");
        if (item.id.empty())
        {
            return ItemInvalid();
        }
        if (CoreResult result = ApplyItemValues(state_, edit, item); result.Failed())
        {
            return result;
        }
        addedId = item.id;
        items.push_back(std::move(item));
        break;
    }
    case kAutoSwitcherItemUpdate:
        if (found == items.end())
        {
            return ItemUnavailable();
        }
        if (CoreResult result = ApplyItemValues(state_, edit, *found); result.Failed())
        {
            return result;
        }
        break;
    case kAutoSwitcherItemRemove:
        if (found == items.end())
        {
            return ItemUnavailable();
        }
        items.erase(found);
        break;
    case kAutoSwitcherItemMove:
    {
        if (found == items.end())
        {
            return ItemUnavailable();
        }
        // The position is an index into the present list, so with four items 0 to 3 are valid and
        // 4 is refused.
        if (edit.position >= items.size())
        {
            return ItemInvalid();
        }
        const auto from = static_cast<std::size_t>(found - items.begin());
        // Already in place: succeeds without running the update.
        if (from == edit.position)
        {
            return CoreOk();
        }
        AutoSwitcherItemRecord moved = std::move(*found);
        items.erase(found);
        // The position is the final index, counted after the item is taken out. Moving a to 2 in
        // a, b, c, d leaves b, c, d and then gives b, c, a, d.
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(edit.position), std::move(moved));
        break;
    }
    default:
        return ItemInvalid();
    }
    // Renumbers from 0 so the order matches the list after the edit, without a gap where an item
    // was removed.
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        items[k].display_order = static_cast<std::int64_t>(k);
    }
    // Filling in the items is enough, because the items scope takes all other fields from the
    // stored switcher.
    AutoSwitcherRecord request;
    request.items = std::move(items);
    CoreResult result = UpdateAutoSwitcherLocked(edit.auto_switcher_id, request, kAutoSwitcherUpdateItems);
    if (result.Succeeded())
    {
        itemId = addedId;
    }
    return result;
}

CoreResult WorkspaceSession::DeleteAutoSwitcher(std::wstring_view switcherIdInput)
{
    const StateLock lock(*this);
    const std::wstring switcherId = TrimWhitespace(switcherIdInput);
    if (switcherId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Auto Switcher id cannot be empty for delete.");
    }
    const std::vector<AutoSwitcherRecord> previousSwitchers = state_.auto_switchers;
    const std::vector<TriggerRecord> previousTriggers = state_.triggers;
    // Nothing has changed when no entry matches, so this return needs no restore.
    if (std::erase_if(state_.auto_switchers,
                      [&](const AutoSwitcherRecord& switcher) { return switcher.id == switcherId; }) == 0)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Auto Switcher was not found for delete.");
    }
    // Must follow the erase, so that references to the deleted switcher count as unavailable.
    RemoveUnavailableTriggerReferences(state_);
    CoreResult result = ValidateState();
    if (result.Failed())
    {
        state_.auto_switchers = previousSwitchers;
        state_.triggers = previousTriggers;
    }
    return result;
}

} // namespace Orvex::Native::Core
