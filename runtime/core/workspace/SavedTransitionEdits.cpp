/*
 * Creates, changes, selects and retires the saved scene transitions held in state_. Each public
 * edit takes the state lock, refuses bad input while the state is still untouched, then opens a
 * mutation guard, changes the rows and ends in FinishTransitionEdit. The guard is committed only
 * after that last step succeeds, so upkeep and the whole check decide whether an edit counts.
 * Update and delete share CheckDeactivation, because both can take a transition out of use, and
 * both keep the transition's board rules in step with it.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/SeedSceneTransitionCatalog.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/SavedSceneTransitions.h"
#include "runtime/core/workspace/rules/SavedTransitionReferences.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/validation/WorkspaceValidation.h"

#include <algorithm>

// The edits of a collection's saved scene transitions. A deleted transition stays as an
// inactive row so that its id and name are never reused; everything that plays it must
// let go of it first.
namespace Orvex::Native::Core
{
namespace
{

constexpr std::int32_t kCut = TransitionKindValue(SceneTransitionKind::Cut);
// Both bounds are inclusive: FitBoardRulesTo keeps a rule at 50 ms or 20000 ms and replaces one at
// 49 or 20001.
constexpr std::uint32_t kShortestBoardRuleMs = 50;
constexpr std::uint32_t kLongestBoardRuleMs = 20000;

// Searches every collection and returns inactive rows too, so callers test is_active themselves.
// The pointer leads into the vector of rows and holds only until that vector grows or shrinks.
SavedSceneTransitionRecord* FindTransition(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition) { return transition.id == id; });
    return found == snapshot.saved_scene_transitions.end() ? nullptr : &*found;
}

// What a transition must pass before it stops being active: nothing plays it, it is not
// the collection's default spotlight transition (the upkeep would bring that one back),
// and another transition of its collection stays active.
CoreResult CheckDeactivation(const DomainSnapshot& snapshot, const SavedSceneTransitionRecord& transition)
{
    if (SavedSceneTransitionInUse(snapshot, transition.id))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"transition.saved.inUse");
    }
    // The comparison is by address, so the caller must pass the row inside this snapshot. A copy
    // with the same id would not match, and the default spotlight transition would slip through.
    if (FindDefaultSceneSpotlightTransition(snapshot, transition.collection_id) == &transition)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"transition.saved.spotlightDefaultRequired");
    }
    // The count includes the transition itself, which both callers have already found active. With
    // two active rows in the collection the result is 2 and the edit goes on; with one it is 1 and
    // the edit is refused.
    const auto active = std::count_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                      [&](const SavedSceneTransitionRecord& other)
                                      { return other.is_active && other.collection_id == transition.collection_id; });
    if (active <= 1)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core cannot delete the final active saved scene transition.");
    }
    return CoreOk();
}

void RemoveBoardRulesOf(DomainSnapshot& snapshot, std::wstring_view transitionId)
{
    std::erase_if(snapshot.transition_board_rules,
                  [&](const TransitionBoardRuleRecord& rule) { return rule.transition_id == transitionId; });
}

// A cut plays its board rules at 0 ms; other kinds keep a rule's duration while it is
// one a rule may hold and otherwise give it their own.
void FitBoardRulesTo(DomainSnapshot& snapshot, const SavedSceneTransitionRecord& transition)
{
    for (TransitionBoardRuleRecord& rule : snapshot.transition_board_rules)
    {
        if (rule.transition_id != transition.id)
        {
            continue;
        }
        // Read as unsigned, a negative duration becomes a very large number, so the single upper
        // bound catches it as well.
        const auto duration = static_cast<std::uint32_t>(rule.duration_ms);
        if (transition.transition_kind == kCut)
        {
            rule.duration_ms = 0;
        }
        else if (duration < kShortestBoardRuleMs || duration > kLongestBoardRuleMs)
        {
            // This also covers a change away from a cut. The cut had set the rule to 0 ms, 0 lies
            // below 50, and so the rule takes the duration of the new kind.
            rule.duration_ms = transition.duration_ms;
        }
    }
}

// The upkeep and the whole check that end every edit of the saved transitions; a
// transition that stopped playing also takes the trigger actions naming it along.
CoreResult FinishTransitionEdit(DomainSnapshot& state, DomainIdRandomSource& random, bool transitionDeactivated)
{
    // Upkeep runs before validation, so the check sees the rows as upkeep leaves them. It receives
    // the random source as well as the state.
    if (CoreResult result = EnsureSavedSceneTransitions(state, random); result.Failed())
    {
        return result;
    }
    // Stale trigger actions have to go before the check below, which looks at the state as a
    // whole.
    if (transitionDeactivated)
    {
        RemoveUnavailableTriggerReferences(state);
    }
    return ValidateWorkspaceState(state);
}

} // namespace

// Builds the new row in a local candidate and appends it only once it is normalized and its
// identity is free. The caller gets back the row as stored, which can differ from the input after
// trimming, normalizing and upkeep.
CoreResult WorkspaceSession::CreateSavedSceneTransition(const SavedSceneTransitionRecord& input,
                                                        SavedSceneTransitionRecord& created)
{
    const StateLock lock(*this);
    // Cleared first, so that every failure below leaves the caller with an empty record and not
    // one from an earlier call.
    created = SavedSceneTransitionRecord{};
    if (IsBlank(input.name))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core saved scene transition name cannot be empty for create.");
    }
    SavedSceneTransitionRecord candidate = input;
    // An id given by the caller is kept apart from its outer whitespace. Only an id that is blank
    // after trimming gets a generated one.
    candidate.id = TrimWhitespace(candidate.id);
    if (candidate.id.empty())
    {
        candidate.id = NewDomainId(L"trn");
        if (candidate.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core could not allocate a saved scene transition id.");
        }
    }
    // A new transition starts as neither default nor quick, whatever the input says. Those choices
    // go through SetSavedSceneTransitionDefault and SetSavedSceneTransitionQuick.
    candidate.is_default = false;
    candidate.is_quick_transition = false;
    candidate.quick_duration_ms = 0;
    if (CoreResult result = NormalizeSavedSceneTransition(candidate); result.Failed())
    {
        return result;
    }
    // No id is exempted here, since the candidate has no row yet. The update passes its own id in
    // this place so that a transition does not clash with itself.
    if (SavedSceneTransitionIdentityExists(state_, candidate, {}))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition already exists.");
    }

    DomainMutationGuard guard(state_);
    state_.saved_scene_transitions.push_back(candidate);
    if (CoreResult result = FinishTransitionEdit(state_, *idRandom_, false); result.Failed())
    {
        return result;
    }
    // Looked up again by id because upkeep has had the rows to change since the append. The
    // candidate may no longer match what is stored.
    const SavedSceneTransitionRecord* stored = FindTransition(state_, candidate.id);
    if (stored == nullptr)
    {
        return CoreFailure(CoreErrorCode::InternalError,
                           L"Core saved scene transition create was not retained after validation.");
    }
    created = *stored;
    guard.Commit();
    return CoreOk();
}

// Replaces a whole row with the input, apart from the fields restored below. An inactive
// transition is refused, so this edit can switch one off but cannot bring one back.
CoreResult WorkspaceSession::UpdateSavedSceneTransition(std::wstring_view transitionId,
                                                        const SavedSceneTransitionRecord& input)
{
    const StateLock lock(*this);
    const std::wstring id = TrimWhitespace(transitionId);
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition id cannot be empty for update.");
    }
    if (IsBlank(input.name))
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core saved scene transition name cannot be empty for update.");
    }
    SavedSceneTransitionRecord* stored = FindTransition(state_, id);
    if (stored == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core saved scene transition was not found for update.");
    }
    if (!stored->is_active)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition must be active for update.");
    }
    // Everything but the identity and the default and quick choices, which have edits
    // of their own.
    SavedSceneTransitionRecord candidate = input;
    candidate.id = stored->id;
    candidate.collection_id = stored->collection_id;
    candidate.is_default = stored->is_default;
    candidate.is_quick_transition = stored->is_quick_transition;
    candidate.quick_duration_ms = stored->quick_duration_ms;
    if (CoreResult result = NormalizeSavedSceneTransition(candidate); result.Failed())
    {
        return result;
    }
    if (SavedSceneTransitionIdentityExists(state_, candidate, id))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition already exists.");
    }
    // A transition switched off here is gone for every user of it, as after a deletion.
    if (!candidate.is_active)
    {
        // Passes the stored row, not the candidate, because the check compares addresses and has
        // to judge the transition as it stands before the change.
        if (CoreResult result = CheckDeactivation(state_, *stored); result.Failed())
        {
            return result;
        }
    }

    DomainMutationGuard guard(state_);
    *stored = candidate;
    // A kind or duration changed here may no longer suit the existing board rules, so they are
    // fitted. A transition that went inactive loses them altogether.
    if (candidate.is_active)
    {
        FitBoardRulesTo(state_, candidate);
    }
    else
    {
        RemoveBoardRulesOf(state_, id);
    }
    // The flag is true only when this update switched the transition off, and then the trigger
    // actions naming it are dropped too.
    CoreResult result = FinishTransitionEdit(state_, *idRandom_, !candidate.is_active);
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

CoreResult WorkspaceSession::SetSavedSceneTransitionDefault(std::wstring_view transitionId)
{
    const StateLock lock(*this);
    const std::wstring id = TrimWhitespace(transitionId);
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core saved scene transition id cannot be empty for default selection.");
    }
    const SavedSceneTransitionRecord* chosen = FindTransition(state_, id);
    if (chosen == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core saved scene transition was not found for default selection.");
    }
    if (!chosen->is_active)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core default saved scene transition must be active.");
    }

    DomainMutationGuard guard(state_);
    // Copied before the loop so that the comparison does not depend on a row the loop is writing
    // to.
    const std::wstring collectionId = chosen->collection_id;
    for (SavedSceneTransitionRecord& transition : state_.saved_scene_transitions)
    {
        if (transition.collection_id != collectionId)
        {
            continue;
        }
        // Sets and clears the flag in one pass. If A was the default and B is chosen, A turns
        // false and B true, while rows of other collections were skipped above and keep their own
        // default.
        transition.is_default = transition.id == id;
        if (transition.is_default)
        {
            transition.is_active = true;
        }
    }
    CoreResult result = FinishTransitionEdit(state_, *idRandom_, false);
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

// Marks or unmarks a transition as quick and stores the duration that suits its kind. As an
// example of the cast below, a request of 3000000000 ms arrives as -1294967296.
CoreResult WorkspaceSession::SetSavedSceneTransitionQuick(std::wstring_view transitionId, bool quick,
                                                          std::uint32_t quickDurationMs)
{
    const StateLock lock(*this);
    const std::wstring id = TrimWhitespace(transitionId);
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core saved scene transition id cannot be empty for quick-transition update.");
    }
    SavedSceneTransitionRecord* transition = FindTransition(state_, id);
    if (transition == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound,
                           L"Core saved scene transition was not found for quick-transition update.");
    }
    // Only switching quick on needs an active transition; switching it off is allowed for an
    // inactive one.
    if (quick && !transition->is_active)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core quick saved scene transition must be active.");
    }

    DomainMutationGuard guard(state_);
    transition->is_quick_transition = quick;
    // A requested duration beyond the signed range reads as negative, which the cap
    // treats as too long.
    transition->quick_duration_ms = NormalizedQuickTransitionDuration(
        transition->transition_kind, quick, static_cast<std::int32_t>(quickDurationMs), transition->duration_ms);
    CoreResult result = FinishTransitionEdit(state_, *idRandom_, false);
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

CoreResult WorkspaceSession::DeleteSavedSceneTransition(std::wstring_view transitionId)
{
    const StateLock lock(*this);
    const std::wstring id = TrimWhitespace(transitionId);
    if (id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition id cannot be empty for delete.");
    }
    SavedSceneTransitionRecord* transition = FindTransition(state_, id);
    if (transition == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core saved scene transition was not found for delete.");
    }
    if (!transition->is_active)
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core saved scene transition is already inactive.");
    }
    if (CoreResult result = CheckDeactivation(state_, *transition); result.Failed())
    {
        return result;
    }

    DomainMutationGuard guard(state_);
    // Both values are read before the flags are cleared, since choosing the heir below depends on
    // them.
    const bool wasDefault = transition->is_default;
    const std::wstring collectionId = transition->collection_id;
    // Cleared before the search for an heir, so the deleted transition cannot be picked as its own
    // replacement.
    transition->is_active = false;
    transition->is_default = false;
    transition->is_quick_transition = false;
    transition->quick_duration_ms = 0;
    RemoveBoardRulesOf(state_, id);
    if (wasDefault)
    {
        // The first active row of the collection in stored order inherits the default.
        // CheckDeactivation counted at least two active rows, so one is left after this transition
        // went inactive.
        const auto heir = std::find_if(state_.saved_scene_transitions.begin(), state_.saved_scene_transitions.end(),
                                       [&](const SavedSceneTransitionRecord& other)
                                       { return other.is_active && other.collection_id == collectionId; });
        if (heir == state_.saved_scene_transitions.end())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core could not select a replacement saved scene transition default.");
        }
        heir->is_default = true;
    }
    CoreResult result = FinishTransitionEdit(state_, *idRandom_, true);
    if (result.Succeeded())
    {
        guard.Commit();
    }
    return result;
}

} // namespace Orvex::Native::Core
