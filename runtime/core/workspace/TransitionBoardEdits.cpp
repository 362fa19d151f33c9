/*
 * Edits the transition board of a collection: flips its switch, adds or changes a rule, deletes
 * named rules and merges in a list of rules. The public methods work on state_ inside RunEdit and
 * end their successful path with ValidateState. Upsert and import take the same route: trim the
 * ids, let CheckRule judge and perhaps adjust the rule, look for a rule of the same scene pair,
 * store the result and sort the list. Trimming has to come first because ids are compared as exact
 * text. Both keep to one rule per ordered scene pair.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>
#include <set>
#include <tuple>

// The transition board of a collection: its switch and its rules, each naming a pair of
// scenes (an empty id stands for any scene), an active saved transition of the
// collection and a duration.
namespace Orvex::Native::Core
{
namespace
{

// Both limits are inclusive: 50 and 20000 ms pass, 49 and 20001 ms do not. The failure text of the
// upsert repeats the two numbers and has to change with them.
constexpr std::uint32_t kShortestRuleMs = 50;
constexpr std::uint32_t kLongestRuleMs = 20000;

// The outcome of CheckRule without an error text, which lets the callers answer differently: the
// upsert reports an unavailable scene or transition as NotFound, the import reports both as
// InvalidState.
enum class RuleCheck
{
    Passed,
    SceneUnavailable,
    TransitionUnavailable,
    DurationInvalid,
};

// Gives a pointer into snapshot.collections for editing in place, or null when no id matches. The
// comparison is exact, so callers pass trimmed text.
CollectionRecord* FindCollection(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                    [&](const CollectionRecord& collection) { return collection.id == id; });
    return found == snapshot.collections.end() ? nullptr : &*found;
}

// A named scene has to belong to this very collection; an empty id passes without a lookup.
bool SceneUsable(const DomainSnapshot& snapshot, std::wstring_view sceneId, std::wstring_view collectionId)
{
    return sceneId.empty() || SceneBelongsToCollection(snapshot, sceneId, collectionId);
}

// The collection is part of the match, so rule.collection_id must be set before the call. A
// transition that is inactive or belongs to another collection gives null, just like one that does
// not exist.
const SavedSceneTransitionRecord* RuleTransition(const DomainSnapshot& snapshot, const TransitionBoardRuleRecord& rule)
{
    const auto found = std::find_if(snapshot.saved_scene_transitions.begin(), snapshot.saved_scene_transitions.end(),
                                    [&](const SavedSceneTransitionRecord& transition)
                                    {
                                        return transition.is_active && transition.id == rule.transition_id &&
                                               transition.collection_id == rule.collection_id;
                                    });
    return found == snapshot.saved_scene_transitions.end() ? nullptr : &*found;
}

// The rule's own id and its collection id are left to the callers: the upsert trims them and the
// import sets its own. A scene id made of blanks becomes empty here and from then on stands for
// any scene.
void TrimRuleReferences(TransitionBoardRuleRecord& rule)
{
    rule.from_scene_id = TrimWhitespace(rule.from_scene_id);
    rule.to_scene_id = TrimWhitespace(rule.to_scene_id);
    rule.transition_id = TrimWhitespace(rule.transition_id);
}

// The checks every stored rule passes, on trimmed texts; a rule of a cut is set to 0 ms.
RuleCheck CheckRule(const DomainSnapshot& snapshot, TransitionBoardRuleRecord& rule)
{
    // Scenes are judged before the transition, so a rule that fails on both counts is reported as
    // SceneUnavailable.
    if (!SceneUsable(snapshot, rule.from_scene_id, rule.collection_id) ||
        !SceneUsable(snapshot, rule.to_scene_id, rule.collection_id))
    {
        return RuleCheck::SceneUnavailable;
    }
    const SavedSceneTransitionRecord* transition = RuleTransition(snapshot, rule);
    if (transition == nullptr)
    {
        return RuleCheck::TransitionUnavailable;
    }
    // A cut has to be settled before the range test, since its 0 ms would fail the lower limit of
    // 50. The record is changed in place, so the caller stores 0 whatever duration was sent.
    if (transition->transition_kind == TransitionKindValue(SceneTransitionKind::Cut))
    {
        rule.duration_ms = 0;
        return RuleCheck::Passed;
    }
    // Read unsigned: a negative duration is a huge one.
    const auto duration = static_cast<std::uint32_t>(rule.duration_ms);
    // A duration of -1 reads as 4294967295 and fails the upper limit, so two comparisons cover
    // negative values as well.
    return duration < kShortestRuleMs || duration > kLongestRuleMs ? RuleCheck::DurationInvalid : RuleCheck::Passed;
}

// The pair is ordered: A to B and B to A are two pairs. An empty id is compared like other text,
// so a rule from any scene to B may stand beside one from A to B. Transition, duration and rule id
// play no part.
bool SamePair(const TransitionBoardRuleRecord& left, const TransitionBoardRuleRecord& right)
{
    return left.collection_id == right.collection_id && left.from_scene_id == right.from_scene_id &&
           left.to_scene_id == right.to_scene_id;
}

// The pointer leads into the rule list itself and must not be used after the list grows or is
// sorted.
TransitionBoardRuleRecord* FindPairRule(DomainSnapshot& snapshot, const TransitionBoardRuleRecord& rule)
{
    const auto found = std::find_if(snapshot.transition_board_rules.begin(), snapshot.transition_board_rules.end(),
                                    [&](const TransitionBoardRuleRecord& stored) { return SamePair(stored, rule); });
    return found == snapshot.transition_board_rules.end() ? nullptr : &*found;
}

bool HasRule(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view ruleId)
{
    return std::any_of(snapshot.transition_board_rules.begin(), snapshot.transition_board_rules.end(),
                       [&](const TransitionBoardRuleRecord& rule)
                       { return rule.id == ruleId && rule.collection_id == collectionId; });
}

// Orders by collection, scene pair and id, so the stored order does not depend on the order of the
// edits. An empty id sorts before a named one, which puts rules from any scene first in their
// collection.
void SortRules(std::vector<TransitionBoardRuleRecord>& rules)
{
    std::sort(rules.begin(), rules.end(),
              [](const TransitionBoardRuleRecord& left, const TransitionBoardRuleRecord& right)
              {
                  return std::tie(left.collection_id, left.from_scene_id, left.to_scene_id, left.id) <
                         std::tie(right.collection_id, right.from_scene_id, right.to_scene_id, right.id);
              });
}

} // namespace

// Changes the switch alone; the rules of the collection stay stored while the board is off.
CoreResult WorkspaceSession::SetTransitionBoardEnabled(std::wstring_view collectionId, bool enabled)
{
    return RunEdit(
        [&]
        {
            CollectionRecord* collection = FindCollection(state_, TrimWhitespaceView(collectionId));
            if (collection == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board collection was not found.");
            }
            collection->transition_board_enabled = enabled;
            return ValidateState();
        });
}

// An empty rule id addresses the rule by its scene pair: the rule found there is overwritten and
// keeps its id, otherwise a new one is added. A given id must already exist in the collection, and
// that rule may then move to another free pair.
CoreResult WorkspaceSession::UpsertTransitionBoardRule(const TransitionBoardRuleRecord& rule,
                                                       TransitionBoardRuleRecord& stored)
{
    // Cleared up front so that a failed call hands back an empty record. This happens before rule
    // is copied, so rule and stored must be different objects.
    stored = TransitionBoardRuleRecord{};
    TransitionBoardRuleRecord request = rule;
    request.id = TrimWhitespace(request.id);
    request.collection_id = TrimWhitespace(request.collection_id);
    TrimRuleReferences(request);
    if (request.collection_id.empty() || request.transition_id.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core Transition Board requires a collection and transition.");
    }
    return RunEdit(
        [&]
        {
            if (FindCollection(state_, request.collection_id) == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board collection was not found.");
            }
            // Runs before request is stored because it may set the duration of request to 0.
            switch (CheckRule(state_, request))
            {
            case RuleCheck::SceneUnavailable:
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core Transition Board scene is unavailable in this collection.");
            case RuleCheck::TransitionUnavailable:
                return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board transition is unavailable.");
            case RuleCheck::DurationInvalid:
                return CoreFailure(CoreErrorCode::InvalidState,
                                   L"Core Transition Board duration must be between 50 and 20000 milliseconds.");
            case RuleCheck::Passed:
                break;
            }
            TransitionBoardRuleRecord* matched = nullptr;
            if (request.id.empty())
            {
                matched = FindPairRule(state_, request);
                // Taking over the id of the matched rule also keeps that rule from counting as
                // another one in the pairTaken test below.
                request.id = matched != nullptr ? matched->id : NewDomainId(L"tbr");
                if (request.id.empty())
                {
                    return CoreFailure(CoreErrorCode::InternalError,
                                       L"Core Transition Board could not create a rule id.");
                }
            }
            else
            {
                const auto found = std::find_if(
                    state_.transition_board_rules.begin(), state_.transition_board_rules.end(),
                    [&](const TransitionBoardRuleRecord& candidate)
                    { return candidate.id == request.id && candidate.collection_id == request.collection_id; });
                if (found == state_.transition_board_rules.end())
                {
                    return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board rule was not found.");
                }
                matched = &*found;
            }
            // With r1 for A to B and r2 for A to C, sending r2 with the pair A to B is refused
            // because r1 holds it. Sending r1 again with a new duration passes, since its own id
            // is left out.
            const bool pairTaken =
                std::any_of(state_.transition_board_rules.begin(), state_.transition_board_rules.end(),
                            [&](const TransitionBoardRuleRecord& other)
                            { return other.id != request.id && SamePair(other, request); });
            if (pairTaken)
            {
                return CoreFailure(CoreErrorCode::InvalidState,
                                   L"Core Transition Board already has a rule for this scene pair.");
            }
            // The whole record is replaced, not just the duration. The pointer is used here,
            // before the sort moves the records.
            if (matched != nullptr)
            {
                *matched = request;
            }
            else
            {
                state_.transition_board_rules.push_back(request);
            }
            SortRules(state_.transition_board_rules);
            CoreResult result = ValidateState();
            if (result.Succeeded())
            {
                // Hands back request rather than rule: it carries the trimmed ids, a newly made id
                // and the 0 ms of a cut.
                stored = request;
            }
            return result;
        });
}

// The whole id list is checked before the first rule is erased, so one bad id means that nothing
// is deleted.
CoreResult WorkspaceSession::DeleteTransitionBoardRules(std::wstring_view collectionId,
                                                        const std::vector<std::wstring>& ruleIds)
{
    const std::wstring collection = TrimWhitespace(collectionId);
    if (collection.empty() || ruleIds.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidState,
                           L"Core Transition Board delete requires a collection and at least one rule.");
    }
    return RunEdit(
        [&]
        {
            // Serves twice: it exposes repeated ids and later tells which rules to erase. Ids are
            // compared after trimming, so "r1" and " r1" in one list count as a repeat and fail
            // the call.
            std::set<std::wstring> named;
            for (const std::wstring& requested : ruleIds)
            {
                std::wstring id = TrimWhitespace(requested);
                if (id.empty() || named.contains(id))
                {
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core Transition Board delete contains an invalid rule id.");
                }
                if (!HasRule(state_, collection, id))
                {
                    return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board rule was not found.");
                }
                named.insert(std::move(id));
            }
            // The collection is tested again so that a rule of another collection with an equal id
            // stays.
            std::erase_if(state_.transition_board_rules, [&](const TransitionBoardRuleRecord& rule)
                          { return rule.collection_id == collection && named.contains(rule.id); });
            return ValidateState();
        });
}

// Merges instead of replacing: stored rules whose pair is missing from the list stay as they are.
// An empty list is accepted and then sets just the switch.
CoreResult WorkspaceSession::ImportTransitionBoardRules(std::wstring_view collectionId, bool enabled,
                                                        const std::vector<TransitionBoardRuleRecord>& rules)
{
    return RunEdit(
        [&]
        {
            CollectionRecord* collection = FindCollection(state_, TrimWhitespaceView(collectionId));
            if (collection == nullptr)
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core Transition Board collection was not found.");
            }
            collection->transition_board_enabled = enabled;
            // Taken from the stored record, so the imported rules get exactly the id that the
            // collection has, without blanks from the caller's text.
            const std::wstring target = collection->id;
            for (const TransitionBoardRuleRecord& imported : rules)
            {
                TransitionBoardRuleRecord rule = imported;
                rule.collection_id = target;
                TrimRuleReferences(rule);
                switch (CheckRule(state_, rule))
                {
                case RuleCheck::SceneUnavailable:
                case RuleCheck::TransitionUnavailable:
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core Transition Board import references unavailable collection content.");
                case RuleCheck::DurationInvalid:
                    return CoreFailure(CoreErrorCode::InvalidState,
                                       L"Core Transition Board import contains an invalid duration.");
                case RuleCheck::Passed:
                    break;
                }
                // The search also sees rules added earlier in this loop, so the last one wins for
                // a repeated pair: A to B at 300 ms and then at 500 ms leaves one rule at 500 ms.
                // The existing rule keeps its id.
                if (TransitionBoardRuleRecord* existing = FindPairRule(state_, rule))
                {
                    existing->transition_id = rule.transition_id;
                    existing->duration_ms = rule.duration_ms;
                    continue;
                }
                // The id that came with the imported rule is dropped in favour of a new one.
                rule.id = NewDomainId(L"tbr");
                if (rule.id.empty())
                {
                    return CoreFailure(CoreErrorCode::InternalError,
                                       L"Core Transition Board could not create an imported rule id.");
                }
                state_.transition_board_rules.push_back(std::move(rule));
            }
            // One sort after the loop is enough, because FindPairRule searches the list from the
            // front and does not rely on its order.
            SortRules(state_.transition_board_rules);
            return ValidateState();
        });
}

} // namespace Orvex::Native::Core
