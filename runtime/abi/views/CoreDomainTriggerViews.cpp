/*
 * Flattens the triggers of a domain snapshot into host records on three levels: triggers, their
 * actions, and the command parameters of each action. BuildCoreDomainTriggerViews builds from the
 * inside out, so each array is complete before its parent stores a pointer to it. The owner keeps
 * the nested vectors in model order, and the views stay usable only as long as those vectors are
 * left alone. The caller must have a text scope open.
 */
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/session/triggers/TriggerParameters.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The stored value kind of a command parameter.
std::uint32_t ValueKind(const Core::SettingValue& value) noexcept
{
    // No range is applied, unlike in MakeCoreSettingView, where a kind outside 1 to 5 becomes 4. A
    // kind added to the model appears here with its raw number.
    return static_cast<std::uint32_t>(value.kind);
}

} // namespace

// Needs a loaded domain and empty target vectors: the pointer to the domain is followed unchecked,
// and entries are appended to what is already there.
void BuildCoreDomainTriggerViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    owner.triggers.reserve(domain.triggers.size());
    owner.triggerActions.reserve(domain.triggers.size());
    // Indexed by trigger, then action, then parameter: triggerCommandParameters[1][0] holds the
    // parameters of the second trigger's first action.
    owner.triggerCommandParameters.reserve(domain.triggers.size());
    for (const Core::TriggerRecord& trigger : domain.triggers)
    {
        std::vector<OrvexRuntimeCoreTriggerActionView>& actions = owner.triggerActions.emplace_back();
        std::vector<std::vector<OrvexRuntimeCoreTriggerCommandParameterView>>& actionParameters =
            owner.triggerCommandParameters.emplace_back();
        actions.reserve(trigger.actions.size());
        actionParameters.reserve(trigger.actions.size());
        for (const Core::TriggerActionRecord& action : trigger.actions)
        {
            // Added even when the action has no parameters, so that the position of a list still
            // equals the position of its action.
            std::vector<OrvexRuntimeCoreTriggerCommandParameterView>& parameters = actionParameters.emplace_back();
            parameters.reserve(action.command_parameters.size());
            for (const Core::TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                OrvexRuntimeCoreTriggerCommandParameterView view{};
                view.size = sizeof(view);
                view.parameterKey = MakeTextView(parameter.parameter_key);
                view.valueKind = ValueKind(parameter.value);
                // The boolean, integer, floating-point and text values are all copied, whatever
                // the kind; valueKind is reported beside them and selects nothing here.
                view.booleanValue = Flag(parameter.value.booleanValue);
                view.int64Value = parameter.value.int64Value;
                view.doubleValue = parameter.value.doubleValue;
                view.textValue = MakeTextView(parameter.value.textValue);
                parameters.push_back(view);
            }
            OrvexRuntimeCoreTriggerActionView view{};
            view.size = sizeof(view);
            view.id = MakeTextView(action.id);
            view.triggerId = MakeTextView(action.trigger_id);
            view.actionKind = static_cast<std::uint32_t>(action.action_kind);
            view.order = action.display_order;
            view.enabled = Flag(action.is_enabled);
            // A plain cast, so a negative delay wraps: -1 becomes 4294967295. The trigger's delay,
            // cooldown and event time are converted the same way.
            view.delayMilliseconds = static_cast<std::uint32_t>(action.delay_ms);
            view.targetSceneId = MakeTextView(action.target_scene_id);
            view.targetSceneItemId = MakeTextView(action.target_scene_item_id);
            view.targetSourceDefinitionId = MakeTextView(action.target_source_definition_id);
            view.targetAutoSwitcherId = MakeTextView(action.target_auto_switcher_id);
            view.commandId = MakeTextView(action.command_id);
            // The parameters are handed out twice from the same list: as one text here and as
            // typed records in the array below.
            view.commandParametersJson = MakeTextView(TriggerParameterJson(action.command_parameters));
            // Taken once the parameter loop has ended, since a growing vector may move its
            // elements. An empty list gives null and a count of 0.
            view.commandParameters = parameters.empty() ? nullptr : parameters.data();
            view.commandParameterCount = parameters.size();
            actions.push_back(view);
        }
        OrvexRuntimeCoreTriggerView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(trigger.id);
        view.collectionId = MakeTextView(trigger.collection_id);
        view.name = MakeTextView(trigger.name);
        view.scopeKind = static_cast<std::uint32_t>(trigger.scope_kind);
        view.scopeId = MakeTextView(trigger.scope_id);
        view.scopeSceneId = MakeTextView(trigger.scope_scene_id);
        view.scopeSourceDefinitionId = MakeTextView(trigger.scope_source_definition_id);
        view.eventKind = static_cast<std::uint32_t>(trigger.event_kind);
        view.enabled = Flag(trigger.is_enabled);
        view.delayMilliseconds = static_cast<std::uint32_t>(trigger.delay_ms);
        view.cooldownMilliseconds = static_cast<std::uint32_t>(trigger.cooldown_ms);
        view.stopWhenScopeInactive = Flag(trigger.stop_when_scope_inactive);
        // The action list is complete here, and later triggers get lists of their own, so this
        // address stays valid while the owner keeps the list unchanged.
        view.actions = actions.empty() ? nullptr : actions.data();
        view.actionCount = actions.size();
        view.order = trigger.display_order;
        view.eventTimeMilliseconds = static_cast<std::uint32_t>(trigger.event_time_ms);
        owner.triggers.push_back(view);
    }
}

} // namespace Orvex::Native::Runtime
