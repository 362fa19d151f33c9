#pragma once

#include "foundation/core/SettingValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// What a trigger watches: a scene, a source card (scene item) or the application.
enum class TriggerScopeKind : std::int32_t
{
    Scene = 0,
    SourceCard = 1,
    Application = 2,
};

inline constexpr std::int32_t kDefaultTriggerCooldownMs = 250;

struct TriggerCommandParameterRecord
{
    // Unique within the action.
    std::wstring parameter_key;
    SettingValue value;

    // Every payload field counts, not only the one the kind selects: a stored
    // parameter keeps all five columns.
    friend bool operator==(const TriggerCommandParameterRecord& left,
                           const TriggerCommandParameterRecord& right) noexcept
    {
        return left.parameter_key == right.parameter_key && left.value.kind == right.value.kind &&
               left.value.booleanValue == right.value.booleanValue && left.value.int64Value == right.value.int64Value &&
               left.value.doubleValue == right.value.doubleValue && left.value.textValue == right.value.textValue;
    }
};

struct TriggerActionRecord
{
    std::wstring id;
    std::wstring trigger_id;
    std::int32_t action_kind = 0; // TriggerActionKind
    std::int64_t display_order = 0;
    bool is_enabled = true;
    std::int32_t delay_ms = 0;
    std::wstring target_scene_id;
    std::wstring target_scene_item_id;
    std::wstring target_source_definition_id;
    std::wstring target_auto_switcher_id;
    // A command of the command catalog, for command actions.
    std::wstring command_id;
    // In their stored order.
    std::vector<TriggerCommandParameterRecord> command_parameters;

    bool operator==(const TriggerActionRecord&) const = default;
};

// Watches one event of its scope and runs its actions in order.
struct TriggerRecord
{
    std::wstring id;
    std::wstring collection_id;
    std::wstring name;
    std::int32_t scope_kind = static_cast<std::int32_t>(TriggerScopeKind::Scene);
    std::wstring scope_id;
    std::wstring scope_scene_id;
    std::wstring scope_source_definition_id;
    // 0 to 7 scene events, 100 to 112 source events, 200 the application event.
    std::int32_t event_kind = 0;
    std::int64_t display_order = 0;
    std::int32_t event_time_ms = 0;
    bool is_enabled = true;
    std::int32_t delay_ms = 0;
    std::int32_t cooldown_ms = kDefaultTriggerCooldownMs;
    bool stop_when_scope_inactive = true;
    std::vector<TriggerActionRecord> actions;

    bool operator==(const TriggerRecord&) const = default;
};

} // namespace Orvex::Native::Core
