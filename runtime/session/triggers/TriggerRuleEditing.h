#pragma once

// One edit of one trigger rule, and the ordered rule list of one scope that every rule
// and action edit is rebuilt from.

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

enum class TriggerRuleOperation : std::uint32_t
{
    Create = 0,
    Update = 1,
    Delete = 2,
    Move = 3,
    Duplicate = 4,
};

// Only the given optional fields are applied; scope kind and scope id are read by a
// create only, position by a move only.
struct TriggerRuleEdit
{
    TriggerRuleOperation operation = TriggerRuleOperation::Create;
    std::wstring collection_id;
    std::wstring rule_id;
    std::int32_t scope_kind = 0;
    std::wstring scope_id;
    std::optional<std::wstring> name;
    std::optional<std::int32_t> event_kind;
    std::optional<bool> is_enabled;
    std::optional<std::uint32_t> delay_ms;
    std::optional<std::uint32_t> cooldown_ms;
    std::optional<std::uint32_t> event_time_ms;
    std::optional<bool> stop_when_scope_inactive;
    std::uint32_t position = 0;
};

enum class TriggerActionOperation : std::uint32_t
{
    Create = 0,
    Update = 1,
    Delete = 2,
    Move = 3,
};

// One edit of one action of a rule; only the given optional fields are applied. The
// target goes to the field the action's kind keeps it in; an empty fade transition or
// sound id removes that parameter.
struct TriggerActionEdit
{
    TriggerActionOperation operation = TriggerActionOperation::Create;
    std::wstring collection_id;
    std::wstring rule_id;
    std::wstring action_id;
    std::optional<std::int32_t> action_kind;
    std::optional<std::wstring> target_id;
    std::optional<bool> is_enabled;
    std::optional<std::uint32_t> delay_ms;
    std::uint32_t position = 0;
    std::optional<std::uint32_t> fade_duration_ms;
    std::optional<std::wstring> fade_transition_id;
    std::optional<std::wstring> fade_sound_id;
    std::optional<std::wstring> command_id;
    std::optional<std::vector<TriggerCommandParameterRecord>> parameters;
};

} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// Copies of the rules of (collection, scope kind, scope id) ordered by display order;
// rules of equal order keep their snapshot order, so an edit that renumbers the list
// from this copy never reorders them.
std::vector<Core::TriggerRecord> CopyTriggerScopeRules(const Core::DomainSnapshot& domain,
                                                       std::wstring_view collectionId, std::int32_t scopeKind,
                                                       std::wstring_view scopeId);

// The rule a create starts from: enabled, cooldown 250 ms, stopped with its scope.
Core::TriggerRecord NewTriggerRule();

} // namespace Orvex::Native::Runtime
