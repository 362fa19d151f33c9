#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t ParameterText = 1;
constexpr std::uint32_t ParameterBoolean = 2;
constexpr std::uint32_t ParameterInteger = 3;
constexpr std::uint32_t ParameterDouble = 4;
constexpr std::uint32_t ParameterTextList = 5;

// A text that cannot be encoded reads as empty.
std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    Core::Text::TryWideToUtf8(text, utf8);
    return utf8;
}

// The stored value kind of a command parameter.
std::uint32_t ValueKind(const Core::SettingValue& value) noexcept
{
    return static_cast<std::uint32_t>(value.kind);
}

} // namespace

std::wstring TriggerCommandParametersJson(const std::vector<Core::TriggerCommandParameterRecord>& parameters)
{
    if (parameters.empty())
    {
        return L"{}";
    }
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << '{';
    bool first = true;
    for (const Core::TriggerCommandParameterRecord& parameter : parameters)
    {
        if (!first)
        {
            out << ',';
        }
        first = false;
        out << '"' << Core::Security::EscapeJsonString(Utf8(parameter.parameter_key)) << "\":";
        const Core::SettingValue& value = parameter.value;
        switch (ValueKind(value))
        {
        case ParameterBoolean:
            out << (value.booleanValue ? "true" : "false");
            break;
        case ParameterInteger:
            out << value.int64Value;
            break;
        case ParameterDouble:
            out << std::showpoint << std::setprecision(17) << value.doubleValue << std::noshowpoint;
            break;
        case ParameterTextList:
            out << Utf8(value.textValue);
            break;
        default:
            out << '"' << Core::Security::EscapeJsonString(Utf8(value.textValue)) << '"';
            break;
        }
    }
    out << '}';
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(out.str(), text))
    {
        throw std::runtime_error("UTF-8 text conversion failed.");
    }
    return text;
}

void BuildCoreDomainTriggerViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    owner.triggers.reserve(domain.triggers.size());
    owner.triggerActions.reserve(domain.triggers.size());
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
            std::vector<OrvexRuntimeCoreTriggerCommandParameterView>& parameters = actionParameters.emplace_back();
            parameters.reserve(action.command_parameters.size());
            for (const Core::TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                OrvexRuntimeCoreTriggerCommandParameterView view{};
                view.size = sizeof(view);
                view.parameterKey = MakeTextView(parameter.parameter_key);
                view.valueKind = ValueKind(parameter.value);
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
            view.delayMilliseconds = static_cast<std::uint32_t>(action.delay_ms);
            view.targetSceneId = MakeTextView(action.target_scene_id);
            view.targetSceneItemId = MakeTextView(action.target_scene_item_id);
            view.targetSourceDefinitionId = MakeTextView(action.target_source_definition_id);
            view.targetAutoSwitcherId = MakeTextView(action.target_auto_switcher_id);
            view.commandId = MakeTextView(action.command_id);
            view.commandParametersJson = MakeTextView(TriggerCommandParametersJson(action.command_parameters));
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
        view.actions = actions.empty() ? nullptr : actions.data();
        view.actionCount = actions.size();
        view.order = trigger.display_order;
        view.eventTimeMilliseconds = static_cast<std::uint32_t>(trigger.event_time_ms);
        owner.triggers.push_back(view);
    }
}

} // namespace Orvex::Native::Runtime
