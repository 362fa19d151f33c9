/*
 * Replaces all triggers of one scope in a single step or leaves state_ as it was. The method works
 * on a copy: it checks the scope, drops the scope's triggers, then normalizes and appends the
 * submitted ones in their order. The copy is then swapped in, and the old state is put back if
 * ValidateState fails. Submitted rules are compared with the untouched state_, while normalizing
 * sees the copy.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/TriggerNormalization.h"
#include "runtime/core/workspace/rules/TriggerRules.h"

#include <algorithm>
#include <set>

// Triggers are edited one scope (a scene, a source card or an application event) at a
// time: the editor sends the scope's whole list and it replaces what the scope had.
namespace Orvex::Native::Core
{
namespace
{

// A list of exactly 256 triggers passes and one of 257 fails. The failure text repeats the number.
constexpr std::size_t kMostTriggersPerScope = 256;

// Collection, kind and id form a scope together; an equal id under another kind is a different
// scope.
bool InScope(const TriggerRecord& trigger, std::wstring_view collectionId, std::int32_t scopeKind,
             std::wstring_view scopeId) noexcept
{
    return trigger.collection_id == collectionId && trigger.scope_kind == scopeKind && trigger.scope_id == scopeId;
}

// A source card is named by the id of its scene item, and its collection is reached through the
// scene of that item. An application event is looked up by its id alone, without the snapshot or
// the collection.
CoreResult CheckScope(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t scopeKind,
                      std::wstring_view scopeId)
{
    switch (static_cast<TriggerScopeKind>(scopeKind))
    {
    case TriggerScopeKind::Scene:
        if (!SceneBelongsToCollection(snapshot, scopeId, collectionId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core Trigger scene scope was not found in the collection.");
        }
        return CoreOk();
    case TriggerScopeKind::SourceCard:
    {
        const SceneItemRecord* item = FindSceneItemById(snapshot, scopeId);
        if (item == nullptr || !SceneBelongsToCollection(snapshot, item->scene_id, collectionId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core Trigger source scope was not found in the collection.");
        }
        return CoreOk();
    }
    case TriggerScopeKind::Application:
        if (FindApplicationTrigger(scopeId) == nullptr)
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.b1275ab5ce4c");
        }
        return CoreOk();
    }
    return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger scope kind is not supported.");
}

// A rule of several actions may only come back from the store: a stored trigger of the
// scope with that very id and at least as many actions.
bool MayCarryActions(const DomainSnapshot& current, const TriggerRecord& submitted, std::wstring_view collectionId,
                     std::int32_t scopeKind, std::wstring_view scopeId)
{
    // If a stored trigger has 3 actions, it may come back with 2 or 3 but not with 4. A new
    // trigger with 2 actions is refused, while none or one passes without a lookup.
    if (submitted.actions.size() <= 1)
    {
        return true;
    }
    return std::any_of(current.triggers.begin(), current.triggers.end(),
                       [&](const TriggerRecord& stored)
                       {
                           return InScope(stored, collectionId, scopeKind, scopeId) && stored.id == submitted.id &&
                                  stored.actions.size() >= submitted.actions.size();
                       });
}

} // namespace

// The lock is held from the first read of state_ to the swap, so the copy cannot go stale in
// between. savedTriggerId is optional; it receives the id of the last submitted trigger and is
// written on success alone.
CoreResult WorkspaceSession::ReplaceTriggersForScope(std::wstring_view collectionIdInput, std::int32_t scopeKind,
                                                     std::wstring_view scopeIdInput,
                                                     const std::vector<TriggerRecord>& triggers,
                                                     std::wstring* savedTriggerId)
{
    const StateLock lock(*this);
    const std::wstring collectionId = TrimWhitespace(collectionIdInput);
    const std::wstring scopeId = TrimWhitespace(scopeIdInput);
    if (collectionId.empty() || scopeId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core Trigger scope replacement requires a collection id and scope id.");
    }
    // Application serves as the highest accepted kind, so a kind numbered above it is refused
    // until this limit moves.
    if (scopeKind < 0 || scopeKind > static_cast<std::int32_t>(TriggerScopeKind::Application))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger scope kind is not supported.");
    }

    DomainSnapshot working = state_;
    if (!CollectionExists(working, collectionId))
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core Trigger scope replacement references a missing collection.");
    }
    if (CoreResult scope = CheckScope(working, collectionId, scopeKind, scopeId); scope.Failed())
    {
        return scope;
    }
    // The old triggers leave the copy before normalizing, so a resubmitted trigger does not meet
    // its own earlier record there. With an empty list this step clears the scope.
    std::erase_if(working.triggers, [&](const TriggerRecord& trigger)
                  { return InScope(trigger, collectionId, scopeKind, scopeId); });
    if (savedTriggerId != nullptr && triggers.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"A saved Trigger id requires an appended rule.");
    }
    if (triggers.size() > kMostTriggersPerScope)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"A scene or source can have at most 256 triggers.");
    }

    // Holds the ids after normalizing, since those are the ones stored; two submitted triggers
    // that end up with the same id fail the call.
    std::set<std::wstring> taken;
    std::wstring lastId;
    for (std::size_t position = 0; position < triggers.size(); ++position)
    {
        const TriggerRecord& submitted = triggers[position];
        // This has to read state_: the copy has already lost the scope's triggers, so a rule of
        // several actions would find no match in it.
        if (!MayCarryActions(state_, submitted, collectionId, scopeKind, scopeId))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"automation.triggers.rule.singleAction");
        }
        // The scope comes from the arguments, whatever the submitted record says about its own.
        TriggerRecord candidate = submitted;
        candidate.collection_id = collectionId;
        candidate.scope_kind = scopeKind;
        candidate.scope_id = scopeId;
        candidate.scope_scene_id.clear();
        candidate.scope_source_definition_id.clear();
        TriggerRecord normalized;
        if (CoreResult result =
                NormalizeTrigger(working, candidate, normalized, TrimWhitespaceView(submitted.id), *idRandom_);
            result.Failed())
        {
            return result;
        }
        if (!taken.insert(normalized.id).second)
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Trigger replacement contains a duplicate Trigger id.");
        }
        // The place in the list becomes the display order, counted from 0; an order number sent by
        // the editor is ignored.
        normalized.display_order = static_cast<std::int64_t>(position);
        lastId = normalized.id;
        working.triggers.push_back(std::move(normalized));
    }
    // Runs once the new list is complete and still before the swap, so a failure leaves state_
    // untouched.
    if (CoreResult result = EnsureTriggers(working, *idRandom_); result.Failed())
    {
        return result;
    }

    // ValidateState takes no snapshot, so the new state has to be in place before it can be
    // checked. The previous one is kept until then for the way back.
    DomainSnapshot previous = std::exchange(state_, std::move(working));
    if (CoreResult result = ValidateState(); result.Failed())
    {
        state_ = std::move(previous);
        return result;
    }
    if (savedTriggerId != nullptr)
    {
        *savedTriggerId = lastId;
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
