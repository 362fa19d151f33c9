// Trigger rule edits.

#include "orvex/runtime/triggers.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/workspace/rules/TriggerRules.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerRuleEditing.h"

#include <string_view>

namespace Orvex::Native::Runtime
{
namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// Checks C requests that edit trigger rules and their actions, converts them to core records and
// hands them to the session. Each request passes a validator first, and its verdict goes to Run
// together with a lambda that reads the arguments without testing them again, so a new field needs
// its check in the validator. Single edits carry flags that say which fields to change, while a
// scope replacement carries complete rules. Where a call has an output string, it is emptied first
// and receives the new id only after success.
constexpr std::uint32_t kAllRuleFlags = 0x7F;
// Thirty seconds, and the upper bound for rule delay, cooldown, action delay and fade duration
// alike. The value itself is accepted.
constexpr std::uint32_t kMaximumRuleDelayMs = 30000;
// One day: 24 * 60 * 60 * 1000. The bound is inclusive.
constexpr std::uint32_t kMaximumEventTimeMs = 86400000;
// Positions run from 0 to 255, since the check is position < kRulePositions.
constexpr std::uint32_t kRulePositions = 256;

// Null and zero-length text count as the same thing. Null is tested first because the second test
// reads the first unit.
bool Empty(const char16_t* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

// Tests what holds for every operation first, then what the chosen operation needs. The seven
// known flags fill the low seven bits, so a value above 0x7F carries an unknown bit and is
// refused. A new flag needs a wider mask here and its own branch in RuleEdit.
bool ValidRuleEdit(const OrvexRuntimeCoreTriggerRuleEditArgs* args, const OrvexRuntimeOwnedString* out) noexcept
{
    if (!HasSize(args) || Empty(args->collectionId) || args->flags > kAllRuleFlags)
    {
        return false;
    }
    if ((args->flags & ORVEX_RUNTIME_TRIGGER_RULE_NAME) != 0 && Empty(args->name))
    {
        return false;
    }
    // The bound comes before the cast, so a huge unsigned value cannot turn into a negative kind
    // on its way to the lookup.
    if ((args->flags & ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND) != 0 &&
        (args->eventKind > 200 || !Core::IsKnownTriggerEventKind(static_cast<std::int32_t>(args->eventKind))))
    {
        return false;
    }
    // These ranges apply even when the matching flag is not set, so a caller must leave unused
    // fields at zero or another valid value.
    if (args->isEnabled > 1 || args->delayMs > kMaximumRuleDelayMs || args->cooldownMs > kMaximumRuleDelayMs ||
        args->eventTimeMs > kMaximumEventTimeMs || args->stopWhenScopeInactive > 1)
    {
        return false;
    }
    if (args->operation == ORVEX_RUNTIME_TRIGGER_RULE_CREATE)
    {
        // Comparing with the full mask demands both bits. A test for non-zero would let a rule
        // through with a name but no event kind.
        constexpr std::uint32_t required = ORVEX_RUNTIME_TRIGGER_RULE_NAME | ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND;
        return Empty(args->ruleId) && !Empty(args->scopeId) && (args->flags & required) == required &&
               args->scopeKind <= ORVEX_RUNTIME_TRIGGER_SCOPE_APPLICATION && out != nullptr;
    }
    // From here on the rule already exists: it is found by its own id, and a scope id is refused
    // rather than ignored.
    if (Empty(args->ruleId) || !Empty(args->scopeId))
    {
        return false;
    }
    switch (args->operation)
    {
    // An update without flags would change nothing, so it is refused. The other operations take no
    // field changes and demand zero flags.
    case ORVEX_RUNTIME_TRIGGER_RULE_UPDATE:
        return args->flags != 0;
    case ORVEX_RUNTIME_TRIGGER_RULE_DELETE:
        return args->flags == 0;
    case ORVEX_RUNTIME_TRIGGER_RULE_MOVE:
        return args->flags == 0 && args->position < kRulePositions;
    // A duplicate gets an id of its own, so the caller must supply somewhere to put it, as for a
    // create.
    case ORVEX_RUNTIME_TRIGGER_RULE_DUPLICATE:
        return args->flags == 0 && out != nullptr;
    default:
        return false;
    }
}

// Runs after ValidRuleEdit has accepted the arguments. A field is assigned only if its flag is
// set, which keeps "set to zero" apart from "leave alone": with the enabled flag and isEnabled 0
// the edit says off, and without the flag it says nothing.
Core::TriggerRuleEdit RuleEdit(const OrvexRuntimeCoreTriggerRuleEditArgs& args)
{
    Core::TriggerRuleEdit edit;
    // The cast keeps the number, so the ABI constants and the core enum must use the same values.
    edit.operation = static_cast<Core::TriggerRuleOperation>(args.operation);
    edit.collection_id = Text(args.collectionId);
    edit.rule_id = Empty(args.ruleId) ? std::wstring() : Text(args.ruleId);
    edit.scope_kind = static_cast<std::int32_t>(args.scopeKind);
    edit.scope_id = Empty(args.scopeId) ? std::wstring() : Text(args.scopeId);
    edit.position = args.position;
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_NAME) != 0)
    {
        edit.name = Text(args.name);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND) != 0)
    {
        edit.event_kind = static_cast<std::int32_t>(args.eventKind);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_ENABLED) != 0)
    {
        edit.is_enabled = args.isEnabled != 0;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_DELAY) != 0)
    {
        edit.delay_ms = args.delayMs;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_COOLDOWN) != 0)
    {
        edit.cooldown_ms = args.cooldownMs;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_EVENT_TIME) != 0)
    {
        edit.event_time_ms = args.eventTimeMs;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_RULE_STOP_WHEN_SCOPE_INACTIVE) != 0)
    {
        edit.stop_when_scope_inactive = args.stopWhenScopeInactive != 0;
    }
    return edit;
}

// The output is emptied before validation, so a refused request also leaves an empty string
// behind. It may be null for update, delete and move.
OrvexRuntimeStatus EditTriggerRule(OrvexRuntimeHandle handle, const OrvexRuntimeCoreTriggerRuleEditArgs* args,
                                   OrvexRuntimeOwnedString* out)
{
    if (out != nullptr)
    {
        *out = EmptyOwnedString();
    }
    return Run(handle, ValidRuleEdit(args, out), L"Invalid trigger rule edit.",
               [&](ApplicationSession& session)
               {
                   std::wstring newRuleId;
                   RuntimeResult result = session.EditCoreTriggerRule(RuleEdit(*args), newRuleId);
                   // A caller may have passed no output, so success alone is not enough to write
                   // the id.
                   if (result.Succeeded() && out != nullptr)
                   {
                       *out = MakeOwnedString(newRuleId);
                   }
                   return result;
               });
}

// Eight flags, one for each bit, each with a branch in ActionEdit.
constexpr std::uint32_t kAllActionFlags = 0xFF;
constexpr std::uint32_t kActionPositions = 64;
constexpr std::size_t kMaximumCommandIdLength = 512;
constexpr std::size_t kMaximumParameterTextUnits = 65536;

// Checks an action edit in the same order as a rule edit: common fields, flagged fields, then the
// operation. Both the collection and the rule must be named, as an action is addressed through its
// rule.
bool ValidActionEdit(const OrvexRuntimeCoreTriggerActionEditArgs* args, const OrvexRuntimeOwnedString* out) noexcept
{
    if (!HasSize(args) || Empty(args->collectionId) || Empty(args->ruleId) || args->flags > kAllActionFlags)
    {
        return false;
    }
    const std::uint32_t flags = args->flags;
    if ((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND) != 0 &&
        (args->actionKind > 900 || !Core::IsKnownTriggerActionKind(static_cast<std::int32_t>(args->actionKind))))
    {
        return false;
    }
    // A flagged command id or parameter text must have content, so neither can be sent as empty
    // text. ActionEdit relies on this when it measures the parameter text without a null test.
    if (((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND) != 0 && Empty(args->commandId)) ||
        ((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS) != 0 && Empty(args->commandParametersJson)))
    {
        return false;
    }
    if (args->isEnabled > 1 || args->delayMs > kMaximumRuleDelayMs)
    {
        return false;
    }
    // The fade duration is checked only when flagged, unlike the delay above. The transition and
    // sound ids need only be non-null, so empty text is accepted for them and reaches the edit as
    // an empty value.
    if (((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_DURATION) != 0 &&
         args->fadeDurationMs > kMaximumRuleDelayMs) ||
        ((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_TRANSITION) != 0 && args->fadeTransitionId == nullptr) ||
        ((flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_SOUND) != 0 && args->fadeSoundId == nullptr))
    {
        return false;
    }
    // The target has no flag: non-empty text is itself the request to set it. An update with zero
    // flags and a target is therefore valid, while delete and move refuse one.
    const bool target = !Empty(args->targetId);
    switch (args->operation)
    {
    case ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE:
        return Empty(args->actionId) && (flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND) != 0 && out != nullptr;
    case ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_UPDATE:
        return !Empty(args->actionId) && (flags != 0 || target);
    case ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_DELETE:
        return !Empty(args->actionId) && flags == 0 && !target;
    case ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_MOVE:
        // Positions run from 0 to 63.
        return !Empty(args->actionId) && flags == 0 && !target && args->position < kActionPositions;
    default:
        return false;
    }
}

RuntimeResult ActionRefused(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// The edit request, or the refusal of a command id or parameter text.
RuntimeResult ActionEdit(const OrvexRuntimeCoreTriggerActionEditArgs& args, Core::TriggerActionEdit& edit)
{
    edit.operation = static_cast<Core::TriggerActionOperation>(args.operation);
    edit.collection_id = Text(args.collectionId);
    edit.rule_id = Text(args.ruleId);
    edit.action_id = Empty(args.actionId) ? std::wstring() : Text(args.actionId);
    edit.position = args.position;
    // Empty text leaves target_id unassigned, so an edit cannot carry an empty target.
    if (!Empty(args.targetId))
    {
        edit.target_id = Text(args.targetId);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND) != 0)
    {
        edit.action_kind = static_cast<std::int32_t>(args.actionKind);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_ENABLED) != 0)
    {
        edit.is_enabled = args.isEnabled != 0;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_DELAY) != 0)
    {
        edit.delay_ms = args.delayMs;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_DURATION) != 0)
    {
        edit.fade_duration_ms = args.fadeDurationMs;
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_TRANSITION) != 0)
    {
        edit.fade_transition_id = Text(args.fadeTransitionId);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_SOUND) != 0)
    {
        edit.fade_sound_id = Text(args.fadeSoundId);
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND) != 0)
    {
        edit.command_id = Text(args.commandId);
        // Measured on the converted text: 512 characters pass and 513 are refused. The edit is
        // partly filled by then, and the caller drops it.
        if (edit.command_id->size() > kMaximumCommandIdLength)
        {
            return ActionRefused(L"automation.triggers.action.runCommandIdTooLong");
        }
    }
    if ((args.flags & ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS) != 0)
    {
        // Counts UTF-16 units up to the terminating zero, not bytes, and does so before parsing so
        // that oversized text is never parsed.
        if (std::u16string_view(args.commandParametersJson).size() > kMaximumParameterTextUnits)
        {
            return ActionRefused(L"automation.triggers.action.runCommandParametersTooLong");
        }
        // Parsing into a local list means the edit receives parameters only when the whole text
        // was accepted.
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        if (RuntimeResult parsed = ParseTriggerCommandParametersJson(args.commandParametersJson, parameters);
            parsed.Failed())
        {
            return parsed;
        }
        edit.parameters = std::move(parameters);
    }
    return RuntimeOk();
}

// Refusals come from two places: ValidActionEdit judges the shape of the request, and ActionEdit
// judges the length and content of the command texts.
OrvexRuntimeStatus EditTriggerAction(OrvexRuntimeHandle handle, const OrvexRuntimeCoreTriggerActionEditArgs* args,
                                     OrvexRuntimeOwnedString* out)
{
    if (out != nullptr)
    {
        *out = EmptyOwnedString();
    }
    return Run(handle, ValidActionEdit(args, out), UiMessage(L"automation.triggers.action.invalid"),
               [&](ApplicationSession& session)
               {
                   Core::TriggerActionEdit edit;
                   // A refusal returns here, before the session is called, so nothing has been
                   // changed.
                   if (RuntimeResult built = ActionEdit(*args, edit); built.Failed())
                   {
                       return built;
                   }
                   std::wstring newActionId;
                   RuntimeResult result = session.EditCoreTriggerAction(edit, newActionId);
                   if (result.Succeeded() && out != nullptr)
                   {
                       *out = MakeOwnedString(newActionId);
                   }
                   return result;
               });
}

// Walks every rule and action before any of them is converted, so one bad record refuses the whole
// request. The ids of the collection and scope and the rule names must be non-null but may be
// empty. A null rule list with a count of zero is valid and stands for an empty set.
bool ValidScopeMutation(const OrvexRuntimeCoreTriggerScopeMutationArgs* args) noexcept
{
    if (!HasSize(args) || args->collectionId == nullptr || args->scopeId == nullptr ||
        args->scopeKind > ORVEX_RUNTIME_TRIGGER_SCOPE_APPLICATION || args->reserved != 0 ||
        (args->rules == nullptr && args->ruleCount != 0))
    {
        return false;
    }
    for (std::uint64_t index = 0; index < args->ruleCount; ++index)
    {
        const OrvexRuntimeCoreTriggerMutationArgs& rule = args->rules[index];
        // Each record states its own size, and the array is stepped by the size known here, so a
        // record of another size would shift all that follow it. The test therefore comes before
        // the other fields are read.
        if (!HasSize(&rule) || rule.name == nullptr || rule.eventKind > 200 ||
            !Core::IsKnownTriggerEventKind(static_cast<std::int32_t>(rule.eventKind)) || rule.reserved != 0 ||
            (rule.actions == nullptr && rule.actionCount != 0))
        {
            return false;
        }
        for (std::uint64_t actionIndex = 0; actionIndex < rule.actionCount; ++actionIndex)
        {
            // A null action list was refused above unless its count is zero, in which case this
            // loop does not run.
            const OrvexRuntimeCoreTriggerActionMutationArgs& action = rule.actions[actionIndex];
            if (!HasSize(&action) || action.actionKind > 900 ||
                !Core::IsKnownTriggerActionKind(static_cast<std::int32_t>(action.actionKind)) || action.reserved != 0)
            {
                return false;
            }
        }
    }
    return true;
}

// Keeps null away from Text and gives the same empty string for null and zero-length input.
std::wstring OptionalText(const char16_t* text)
{
    return Empty(text) ? std::wstring() : Text(text);
}

// Converts all rules into one list and passes it to the session in a single call. If the third of
// three rules has bad parameters, the function returns before that call and the first two are not
// saved either.
OrvexRuntimeStatus ReplaceTriggersForScope(OrvexRuntimeHandle handle,
                                           const OrvexRuntimeCoreTriggerScopeMutationArgs* args)
{
    return Run(handle, ValidScopeMutation(args), L"Trigger settings could not be saved.",
               [&](ApplicationSession& session)
               {
                   const std::wstring collectionId = Text(args->collectionId);
                   const std::wstring scopeId = Text(args->scopeId);
                   std::vector<Core::TriggerRecord> rules;
                   rules.reserve(static_cast<std::size_t>(args->ruleCount));
                   for (std::uint64_t index = 0; index < args->ruleCount; ++index)
                   {
                       const OrvexRuntimeCoreTriggerMutationArgs& source = args->rules[index];
                       Core::TriggerRecord rule;
                       rule.id = OptionalText(source.id);
                       // Collection and scope come from the request, not from the single rule, so
                       // all rules in the list belong to the same scope.
                       rule.collection_id = collectionId;
                       rule.scope_kind = static_cast<std::int32_t>(args->scopeKind);
                       rule.scope_id = scopeId;
                       rule.name = Text(source.name);
                       rule.event_kind = static_cast<std::int32_t>(source.eventKind);
                       rule.is_enabled = source.isEnabled != 0;
                       rule.delay_ms = static_cast<std::int32_t>(source.delayMs);
                       rule.cooldown_ms = static_cast<std::int32_t>(source.cooldownMs);
                       rule.stop_when_scope_inactive = source.stopWhenScopeInactive != 0;
                       // The order is the caller's number, not the index in the array, and equal
                       // numbers are not refused here.
                       rule.display_order = source.displayOrder;
                       rule.event_time_ms = static_cast<std::int32_t>(source.eventTimeMs);
                       for (std::uint64_t actionIndex = 0; actionIndex < source.actionCount; ++actionIndex)
                       {
                           const OrvexRuntimeCoreTriggerActionMutationArgs& from = source.actions[actionIndex];
                           Core::TriggerActionRecord action;
                           action.id = OptionalText(from.id);
                           action.action_kind = static_cast<std::int32_t>(from.actionKind);
                           action.display_order = from.displayOrder;
                           action.is_enabled = from.isEnabled != 0;
                           action.delay_ms = static_cast<std::int32_t>(from.delayMs);
                           action.target_scene_id = OptionalText(from.targetSceneId);
                           action.target_scene_item_id = OptionalText(from.targetSceneItemId);
                           action.target_source_definition_id = OptionalText(from.targetSourceDefinitionId);
                           action.target_auto_switcher_id = OptionalText(from.targetAutoSwitcherId);
                           action.command_id = OptionalText(from.commandId);
                           // Called for every action, with or without a command id. A failure ends
                           // the whole request, not just this action.
                           if (RuntimeResult parsed = ParseTriggerCommandParametersJson(from.commandParametersJson,
                                                                                        action.command_parameters);
                               parsed.Failed())
                           {
                               return parsed;
                           }
                           rule.actions.push_back(std::move(action));
                       }
                       rules.push_back(std::move(rule));
                   }
                   // Reached only when every rule and action was converted.
                   return session.ReplaceCoreTriggersForScope(collectionId, static_cast<std::int32_t>(args->scopeKind),
                                                              scopeId, rules, nullptr, nullptr);
               });
}

} // namespace
} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The output string is required for create and duplicate and optional for the other operations.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_edit_trigger_rule(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerRuleEditArgs* args, OrvexRuntimeOwnedString* out)
{
    return GuardStatusExport([&] { return EditTriggerRule(runtime, args, out); });
}

// Only a create requires the output string here, as actions have no duplicate operation.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_edit_trigger_action(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerActionEditArgs* args, OrvexRuntimeOwnedString* out)
{
    return GuardStatusExport([&] { return EditTriggerAction(runtime, args, out); });
}

// There is no output string, so ids given to new rules are not returned by this call.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_replace_triggers_for_scope(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreTriggerScopeMutationArgs* args)
{
    return GuardStatusExport([&] { return ReplaceTriggersForScope(runtime, args); });
}
