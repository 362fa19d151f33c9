/*
 * Validates transition board rules, auto switchers with their items, and triggers with their
 * actions. Each public step hands its list size to one index loop, which calls a checker for the
 * record at that position and stops at the first failure. Checkers take an index because they look
 * for duplicates only among later records, which covers all pairs once the loop has run through.
 * Stored values must already be in normal form: nothing is corrected here, and a value that
 * normalizing would change is an error.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/outputs/SavedSceneTransitionRules.h"
#include "runtime/core/workspace/rules/TriggerRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core::Validation
{
namespace
{

// One hour in milliseconds, the latest start position accepted for a switcher item.
constexpr std::int32_t kMaximumStartPositionMs = 3600000;

RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// Finds the transition a rule uses, which must match by id, belong to the rule's collection and be
// active. Returns a pointer into the snapshot, or null, so an inactive transition looks the same
// to the caller as a missing one.
const SavedSceneTransitionRecord* FindRuleTransition(const DomainSnapshot& snapshot,
                                                     const TransitionBoardRuleRecord& rule)
{
    for (const SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.id == rule.transition_id && transition.collection_id == rule.collection_id &&
            transition.is_active)
        {
            return &transition;
        }
    }
    return nullptr;
}

// Checks the rule's own references first and then compares it with the rules after index.
RuleOutcome CheckBoardRule(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<TransitionBoardRuleRecord>& rules = snapshot.transition_board_rules;
    const TransitionBoardRuleRecord& rule = rules[index];
    if (!IsNonEmptyNormalized(rule.id))
    {
        return Conflict(L"Core Transition Board rule id must be non-empty and normalized.", {});
    }
    if (!CollectionExists(snapshot, rule.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core Transition Board rule references a missing collection.",
                     rule.collection_id);
    }
    // An empty scene id on either side is accepted and skips the lookup; a filled one must name a
    // scene of the rule's collection.
    if ((!rule.from_scene_id.empty() && !SceneBelongsToCollection(snapshot, rule.from_scene_id, rule.collection_id)) ||
        (!rule.to_scene_id.empty() && !SceneBelongsToCollection(snapshot, rule.to_scene_id, rule.collection_id)))
    {
        return Plain(CoreErrorCode::NotFound, L"Core Transition Board rule references a scene outside its collection.",
                     rule.id);
    }
    const SavedSceneTransitionRecord* transition = FindRuleTransition(snapshot, rule);
    if (transition == nullptr)
    {
        return Plain(CoreErrorCode::NotFound, L"Core Transition Board rule references an unavailable transition.",
                     rule.transition_id);
    }
    const bool cut = transition->transition_kind == TransitionKindValue(SceneTransitionKind::Cut);
    // A cut takes no time, so its duration must be 0, and other kinds need 50 to 20000 ms. A rule
    // of 300 ms thus fails with a cut and passes with another kind, while 49 ms fails with both.
    if (cut ? rule.duration_ms != 0 : (rule.duration_ms < 50 || rule.duration_ms > 20000))
    {
        return Conflict(L"Core Transition Board rule duration is not normalized.", rule.id);
    }
    for (std::size_t j = index + 1; j < rules.size(); ++j)
    {
        const TransitionBoardRuleRecord& later = rules[j];
        // Ids are compared across all collections, unlike the scene pair below.
        if (later.id == rule.id)
        {
            return Conflict(L"Core Transition Board rule id is duplicated.", rule.id);
        }
        // The pair has a direction, so A to B and B to A can coexist. Empty ids compare like
        // others: two rules of one collection that both leave the two ends empty are duplicates.
        if (later.collection_id == rule.collection_id && later.from_scene_id == rule.from_scene_id &&
            later.to_scene_id == rule.to_scene_id)
        {
            return Conflict(L"Core Transition Board scene pair is duplicated.", rule.id);
        }
    }
    return std::nullopt;
}

// Checks the item at position k of its switcher. The position matters twice: it is the required
// display order and the start of the search for duplicates.
RuleOutcome CheckSwitcherItem(const DomainSnapshot& snapshot, const AutoSwitcherRecord& switcher, std::size_t k)
{
    const AutoSwitcherItemRecord& item = switcher.items[k];
    if (!IsNonEmptyNormalized(item.id))
    {
        return Conflict(L"Core Auto Switcher item id must be non-empty and normalized.", switcher.id);
    }
    // The item stores its owner's id as well as being held in the owner's list, and the two must
    // agree.
    if (item.auto_switcher_id != switcher.id)
    {
        return Conflict(L"Core Auto Switcher item owner id must match its parent.", item.id);
    }
    // The collection comes from the switcher, so an item cannot bring in a scene from elsewhere.
    if (!SceneBelongsToCollection(snapshot, item.scene_id, switcher.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core Auto Switcher item scene must belong to the parent collection.",
                     item.scene_id);
    }
    // The order must equal the position in the list, without gaps: orders 0, 1, 2 pass, while 0, 2
    // fails at the second item, where k is 1.
    if (item.display_order != static_cast<std::int64_t>(k))
    {
        return Conflict(L"Core Auto Switcher item order must be normalized.", item.id);
    }
    if (item.display_type < 0 || item.display_type > 3)
    {
        return Conflict(L"Core Auto Switcher item display type is not supported.", item.id);
    }
    // The unsigned conversion lets one comparison catch negative values too: -1 becomes
    // 4294967295, which is above the maximum and not 0.
    const auto start = static_cast<std::uint32_t>(item.starting_position_ms);
    // An enabled start may be 0 to 3600000 ms. A disabled one must be 0, so no leftover position
    // stays stored.
    if (item.starting_position_enabled ? start > kMaximumStartPositionMs : start != 0)
    {
        return Conflict(L"Core Auto Switcher item start position must be normalized.", item.id);
    }
    if (item.duration_ms < 100 || item.duration_ms > kMaximumAutoSwitcherItemDurationMilliseconds)
    {
        return Conflict(L"Core Auto Switcher item duration must be normalized.", item.id);
    }
    if (item.transition_duration_ms < 0 || item.transition_duration_ms > 60000)
    {
        return Conflict(L"Core Auto Switcher item transition duration must be normalized.", item.id);
    }
    // Receives the normal form, so that the stored override stays untouched for the comparison
    // below.
    SceneTransitionOverrideRecord normalized;
    if (RuleOutcome failure = Forward(NormalizeSceneTransitionOverride(item.transition, normalized)))
    {
        return failure;
    }
    // The expected duration is derived from the item's own transition duration, not from the
    // stored override, so the two must agree. This has to follow the normalization, which supplies
    // the transition kind, and precede the comparison.
    normalized.transition_settings_duration_ms =
        NormalizedSceneTransitionDuration(normalized.transition_kind, item.transition_duration_ms);
    if (!SceneTransitionOverridesEqual(item.transition, normalized))
    {
        return Conflict(L"Core Auto Switcher item transition settings must be normalized.", item.id);
    }
    for (std::size_t j = k + 1; j < switcher.items.size(); ++j)
    {
        if (switcher.items[j].id == item.id)
        {
            return Conflict(L"Core Auto Switcher item id is duplicated.", item.id);
        }
        // A scene may appear only once in a switcher, though other switchers may use it too.
        if (switcher.items[j].scene_id == item.scene_id)
        {
            return Conflict(L"Core Auto Switcher scene is duplicated.", item.scene_id);
        }
    }
    return std::nullopt;
}

// Tests the switcher itself and its uniqueness before its items, so a duplicated switcher is
// reported ahead of any item error.
RuleOutcome CheckSwitcher(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<AutoSwitcherRecord>& switchers = snapshot.auto_switchers;
    const AutoSwitcherRecord& switcher = switchers[index];
    if (!IsNonEmptyNormalized(switcher.id))
    {
        return Conflict(L"Core Auto Switcher id must be non-empty and normalized.", {});
    }
    if (!CollectionExists(snapshot, switcher.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core Auto Switcher references a missing collection.",
                     switcher.collection_id);
    }
    if (!IsNonEmptyNormalized(switcher.name))
    {
        return Conflict(L"Core Auto Switcher name must be non-empty and normalized.", switcher.id);
    }
    for (std::size_t j = index + 1; j < switchers.size(); ++j)
    {
        if (switchers[j].id == switcher.id)
        {
            return Conflict(L"Core Auto Switcher id is duplicated.", switcher.id);
        }
        // Names are compared without regard to case and only within a collection, so two
        // collections may each have a switcher of the same name.
        if (switchers[j].collection_id == switcher.collection_id && EqualIgnoreCase(switchers[j].name, switcher.name))
        {
            return Conflict(L"Core Auto Switcher name is duplicated in its collection.", switcher.name);
        }
    }
    // A switcher with no items passes.
    for (std::size_t k = 0; k < switcher.items.size(); ++k)
    {
        if (RuleOutcome failure = CheckSwitcherItem(snapshot, switcher, k))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Checks that the target named by scope_id exists for the trigger's kind of scope. The caller must
// have limited scope_kind to 0 to 2 beforehand, since the default branch takes every other value.
RuleOutcome CheckTriggerScope(const DomainSnapshot& snapshot, const TriggerRecord& trigger)
{
    switch (trigger.scope_kind)
    {
    case 0:
        if (!SceneBelongsToCollection(snapshot, trigger.scope_id, trigger.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene Trigger references a missing scene in its collection.",
                         trigger.scope_id);
        }
        break;
    case 1:
        // For this scope the id names a placed scene item, not a source definition.
        if (!SceneItemBelongsToCollection(snapshot, trigger.scope_id, trigger.collection_id))
        {
            return Plain(CoreErrorCode::NotFound,
                         L"Core source Trigger references a missing source card in its collection.", trigger.scope_id);
        }
        break;
    // Reached with kind 2, the application scope. Its id must be a known application trigger, and
    // the scene and source fields must be empty because they have no meaning there.
    default:
        if (!FindApplicationTrigger(trigger.scope_id) || !trigger.scope_scene_id.empty() ||
            !trigger.scope_source_definition_id.empty())
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.06132267b0c3");
        }
        break;
    }
    return std::nullopt;
}

// Checks the trigger's fields, then its scope, its uniqueness among later triggers, and finally
// its actions in list order.
RuleOutcome CheckTrigger(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<TriggerRecord>& triggers = snapshot.triggers;
    const TriggerRecord& trigger = triggers[index];
    if (!IsNonEmptyNormalized(trigger.id))
    {
        return Conflict(L"Core Trigger id must be non-empty and normalized.", {});
    }
    if (!CollectionExists(snapshot, trigger.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core Trigger references a missing collection.", trigger.collection_id);
    }
    if (!IsNonEmptyNormalized(trigger.name))
    {
        return Conflict(L"Core Trigger name must be non-empty and normalized.", trigger.id);
    }
    // The range and the event kind are tested before the question whether they fit together, so
    // the pairing test only sees known values. An event known for one scope still fails under
    // another.
    if (trigger.scope_kind < 0 || trigger.scope_kind > 2 || !IsKnownTriggerEventKind(trigger.event_kind) ||
        !TriggerEventMatchesScope(trigger.scope_kind, trigger.event_kind))
    {
        return Conflict(L"Core Trigger scope/event kind is not supported.", trigger.id);
    }
    if (RuleOutcome failure = CheckTriggerScope(snapshot, trigger))
    {
        return failure;
    }
    for (std::size_t j = index + 1; j < triggers.size(); ++j)
    {
        const TriggerRecord& later = triggers[j];
        if (later.id == trigger.id)
        {
            return Conflict(L"Core Trigger id is duplicated.", trigger.id);
        }
        // A name is taken only within the same collection, scope kind and scope id, so two scenes
        // can each have a trigger of the same name. Case is ignored.
        if (later.collection_id == trigger.collection_id && later.scope_kind == trigger.scope_kind &&
            later.scope_id == trigger.scope_id && EqualIgnoreCase(later.name, trigger.name))
        {
            return Conflict(L"Core Trigger name is duplicated for its scope.", trigger.name);
        }
    }
    // A trigger without actions passes.
    for (std::size_t k = 0; k < trigger.actions.size(); ++k)
    {
        const TriggerActionRecord& action = trigger.actions[k];
        if (!IsNonEmptyNormalized(action.id))
        {
            return Conflict(L"Core Trigger action id must be non-empty and normalized.", trigger.id);
        }
        if (action.trigger_id != trigger.id)
        {
            return Conflict(L"Core Trigger action owner id must match its parent.", action.id);
        }
        // As with switcher items, the stored order must equal the list position, counted from 0.
        if (action.display_order != static_cast<std::int64_t>(k))
        {
            return Conflict(L"Core Trigger action order must be normalized.", action.id);
        }
        if (!IsKnownTriggerActionKind(action.action_kind))
        {
            return Conflict(L"Core Trigger action kind is not supported.", action.id);
        }
        // Action ids need to be unique only within their trigger; other triggers are not searched.
        for (std::size_t j = k + 1; j < trigger.actions.size(); ++j)
        {
            if (trigger.actions[j].id == action.id)
            {
                return Conflict(L"Core Trigger action id is duplicated.", action.id);
            }
        }
    }
    return std::nullopt;
}

// Calls check with 0 up to count - 1 and returns the first failure, so later records are not
// looked at after one. A count of 0 gives nullopt. The list must not change size meanwhile,
// because count is read once.
template <typename Check> RuleOutcome EachIndex(std::size_t count, const Check& check)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (RuleOutcome failure = check(i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckTransitionBoardRules(ValidationContext& context)
{
    // The lambda can capture by reference because EachIndex calls it before returning and does not
    // keep it.
    return EachIndex(context.snapshot.transition_board_rules.size(),
                     [&](std::size_t i) { return CheckBoardRule(context.snapshot, i); });
}

RuleOutcome CheckAutoSwitchers(ValidationContext& context)
{
    // Items are checked inside CheckSwitcher, so one switcher is finished with its items before
    // the next begins.
    return EachIndex(context.snapshot.auto_switchers.size(),
                     [&](std::size_t i) { return CheckSwitcher(context.snapshot, i); });
}

RuleOutcome CheckTriggers(ValidationContext& context)
{
    return EachIndex(context.snapshot.triggers.size(),
                     [&](std::size_t i) { return CheckTrigger(context.snapshot, i); });
}

} // namespace Orvex::Native::Core::Validation
