/*
 * Changes a single trigger rule by rebuilding the rule list of its whole scope and handing that
 * list to the core as a replacement. EditCoreTriggerRule works on one published snapshot: it
 * settles the scope, copies that scope's rules in display order, alters the copy and passes it to
 * ReplaceCoreTriggersForScope. That method validates the actions first and calls the core only
 * when they pass. The snapshot itself is not modified, so an early return leaves the stored rules
 * as they were.
 */
#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerRuleEditing.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult RuleUnavailable()
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(L"automation.triggers.rule.unavailable"));
}

RuntimeResult RuleRefused(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// Writes just the optionals that hold a value. An update therefore keeps the stored value of an
// absent field, while a create keeps the default from NewTriggerRule. Ids, actions and
// display_order are not touched here.
void ApplyGivenFields(const Core::TriggerRuleEdit& edit, Core::TriggerRecord& rule)
{
    if (edit.name)
    {
        rule.name = *edit.name;
    }
    if (edit.event_kind)
    {
        rule.event_kind = *edit.event_kind;
    }
    if (edit.is_enabled)
    {
        rule.is_enabled = *edit.is_enabled;
    }
    // The boundary keeps these within 30 s and 24 h, so they fit the signed fields.
    if (edit.delay_ms)
    {
        rule.delay_ms = static_cast<std::int32_t>(*edit.delay_ms);
    }
    if (edit.cooldown_ms)
    {
        rule.cooldown_ms = static_cast<std::int32_t>(*edit.cooldown_ms);
    }
    if (edit.event_time_ms)
    {
        rule.event_time_ms = static_cast<std::int32_t>(*edit.event_time_ms);
    }
    if (edit.stop_when_scope_inactive)
    {
        rule.stop_when_scope_inactive = *edit.stop_when_scope_inactive;
    }
}

} // namespace

std::vector<Core::TriggerRecord> CopyTriggerScopeRules(const Core::DomainSnapshot& domain,
                                                       std::wstring_view collectionId, std::int32_t scopeKind,
                                                       std::wstring_view scopeId)
{
    std::vector<Core::TriggerRecord> rules;
    for (const Core::TriggerRecord& rule : domain.triggers)
    {
        if (rule.collection_id == collectionId && rule.scope_kind == scopeKind && rule.scope_id == scopeId)
        {
            rules.push_back(rule);
        }
    }
    // The sort is stable, so rules that share a display_order keep the order they have in the
    // snapshot.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const Core::TriggerRecord& left, const Core::TriggerRecord& right)
                     { return left.display_order < right.display_order; });
    return rules;
}

// Gives the plain fields a value before ApplyGivenFields overlays the edit. The scope fields stay
// at their defaults because EditCoreTriggerRule passes the scope as separate arguments.
Core::TriggerRecord NewTriggerRule()
{
    Core::TriggerRecord rule;
    rule.scope_kind = 0;
    rule.event_kind = 0;
    rule.display_order = 0;
    rule.event_time_ms = 0;
    rule.is_enabled = true;
    rule.delay_ms = 0;
    rule.cooldown_ms = Core::kDefaultTriggerCooldownMs;
    rule.stop_when_scope_inactive = true;
    return rule;
}

// Writes newRuleId only when a create or duplicate succeeds; otherwise the caller's string keeps
// its value.
RuntimeResult ApplicationSession::EditCoreTriggerRule(const Core::TriggerRuleEdit& edit, std::wstring& newRuleId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return RuleUnavailable();
    }
    // The shared pointer must live until the end of the method, because the raw pointer from
    // domain.get() is handed to the replace call below.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (domain == nullptr)
    {
        return RuleUnavailable();
    }
    const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                     [](const Core::CollectionRecord& collection) { return collection.is_active; });
    // Only the active collection can be edited, so an edit naming another existing collection gets
    // the same answer as a missing one.
    if (active == domain->collections.end() || active->id != edit.collection_id)
    {
        return RuleUnavailable();
    }

    std::int32_t scopeKind = edit.scope_kind;
    std::wstring scopeId = edit.scope_id;
    // For an existing rule the scope comes from the stored record and the scope in the edit is
    // ignored. Only a create relies on the scope the edit carries.
    if (edit.operation != Core::TriggerRuleOperation::Create)
    {
        const auto stored = std::find_if(domain->triggers.begin(), domain->triggers.end(),
                                         [&](const Core::TriggerRecord& rule) {
                                             return rule.collection_id == edit.collection_id && rule.id == edit.rule_id;
                                         });
        if (stored == domain->triggers.end())
        {
            return RuleUnavailable();
        }
        scopeKind = stored->scope_kind;
        scopeId = stored->scope_id;
    }

    std::vector<Core::TriggerRecord> rules = CopyTriggerScopeRules(*domain, edit.collection_id, scopeKind, scopeId);
    bool returnsId = false;
    if (edit.operation == Core::TriggerRuleOperation::Create)
    {
        Core::TriggerRecord rule = NewTriggerRule();
        // The new rule goes last: with three rules present, numbered 0 to 2, it gets 3.
        rule.display_order = static_cast<std::int64_t>(rules.size());
        ApplyGivenFields(edit, rule);
        rules.push_back(std::move(rule));
        returnsId = true;
    }
    else
    {
        // The rule is looked up again because the first search gave a position in the read-only
        // snapshot, while the change must be made in the copied list.
        const auto found = std::find_if(rules.begin(), rules.end(),
                                        [&](const Core::TriggerRecord& rule) { return rule.id == edit.rule_id; });
        if (found == rules.end())
        {
            return RuleUnavailable();
        }
        switch (edit.operation)
        {
        case Core::TriggerRuleOperation::Update:
            ApplyGivenFields(edit, *found);
            break;
        case Core::TriggerRuleOperation::Delete:
            rules.erase(found);
            break;
        case Core::TriggerRuleOperation::Move:
        {
            // The position must name an existing slot, so four rules accept 0 to 3. The check
            // precedes the removal so that it counts the rule being moved.
            if (edit.position >= rules.size())
            {
                return RuleRefused(L"automation.triggers.rule.positionUnavailable");
            }
            // The record is moved out before the erase, which invalidates the iterator. The
            // position counts in the shortened list: moving A in A, B, C, D to 2 leaves B, C, D
            // and then gives B, C, A, D. The display_order values are not rewritten, so the new
            // order is carried by the place in the vector.
            Core::TriggerRecord moved = std::move(*found);
            rules.erase(found);
            rules.insert(rules.begin() + static_cast<std::ptrdiff_t>(edit.position), std::move(moved));
            break;
        }
        case Core::TriggerRuleOperation::Duplicate:
        {
            // Exactly one action is required, which also guarantees that the front() call below
            // has an element.
            if (found->actions.size() != 1)
            {
                return RuleRefused(L"automation.triggers.rule.duplicate.oneAction");
            }
            Core::TriggerRecord copy = *found;
            // The rule and its action drop their ids so that the copy does not claim the identity
            // of the original.
            copy.id.clear();
            copy.actions.front().id.clear();
            copy.name = SuggestTriggerRuleName(*domain, edit.collection_id, scopeKind, scopeId, {});
            if (copy.name.empty())
            {
                return RuleRefused(L"native.c937058af0f48af4");
            }
            // The copy starts disabled, so it does not react to the same event as the original
            // until someone enables it.
            copy.is_enabled = false;
            copy.display_order = static_cast<std::int64_t>(rules.size());
            rules.push_back(std::move(copy));
            returnsId = true;
            break;
        }
        // Create was handled above, so this is reached by operation values that have no case here.
        default:
            return RuleRefused(L"automation.triggers.rule.unavailable");
        }
    }
    std::wstring savedId;
    // The snapshot goes along as the expected state, and an id is requested only where a rule was
    // added.
    RuntimeResult result = ReplaceCoreTriggersForScope(edit.collection_id, scopeKind, scopeId, rules, domain.get(),
                                                       returnsId ? &savedId : nullptr);
    if (result.Succeeded() && returnsId)
    {
        newRuleId = std::move(savedId);
    }
    return result;
}

RuntimeResult ApplicationSession::ReplaceCoreTriggersForScope(const std::wstring& collectionId, std::int32_t scopeKind,
                                                              const std::wstring& scopeId,
                                                              const std::vector<Core::TriggerRecord>& rules,
                                                              const Core::DomainSnapshot* expected,
                                                              std::wstring* newRuleId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // Validation comes before the core call, so a faulty rule anywhere in the list stops the whole
    // replacement. An empty list passes at once, which lets the last rule of a scope be deleted.
    if (RuntimeResult checked = ValidateTriggerActions(collectionId, scopeKind, scopeId, rules); checked.Failed())
    {
        return checked;
    }
    return CompleteCoreOperation(core->ReplaceTriggersForScope(
        collectionId, static_cast<Core::TriggerScopeKind>(scopeKind), scopeId, rules, expected, newRuleId));
}

} // namespace Orvex::Native::Runtime
