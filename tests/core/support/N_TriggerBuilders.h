#pragma once

#include "runtime/core/domain/TriggerRecords.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Orvex::Native::Core::Testing
{

// A scene switch action at `order` whose one text parameter `key` names `text`: the shape
// of an action that refers to a record by id.
inline TriggerActionRecord SceneSwitchAction(std::wstring id, std::int64_t order, std::wstring key, std::wstring text)
{
    TriggerActionRecord action;
    action.id = std::move(id);
    action.action_kind = 900;
    action.command_id = L"scene.switch";
    action.display_order = order;
    TriggerCommandParameterRecord parameter;
    parameter.parameter_key = std::move(key);
    parameter.value = SettingValue::Text(std::move(text));
    parameter.value.kind = static_cast<SettingValueKind>(kTriggerParameterText);
    action.command_parameters.push_back(std::move(parameter));
    return action;
}

} // namespace Orvex::Native::Core::Testing
