#pragma once

// The effect controls: the ten workspace commands that edit the filter chains of
// sources, scenes and scene items and the saved filter presets. Their fields come
// from the live filter chains and the filter catalog; their payloads are built from
// named parameters and checked against those same fields before they run.

#include "automation/src/commands/CommandFields.h"

#include "foundation/json/Json.h"
#include "orvex/automation/automation.h"
#include "orvex/runtime/core_domain.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Automation
{

class CommandRegistry;

using EffectParameters = std::map<std::string, Core::Security::JsonValue, std::less<>>;

// True exactly for the ten effect control command ids.
bool IsEffectControl(std::uint32_t commandId) noexcept;

// The text forms the effect controls share.
namespace EffectText
{
// Escaped and in double quotes.
std::string Quote(std::string_view utf8);
// At most 17 significant digits in the classic form: -0 stays "-0", 0.1 is
// "0.10000000000000001", 1e20 is "1e+20", integers of up to 17 digits have no exponent.
std::string Number(double value);
// Throw std::invalid_argument("Invalid effect text") for text that is not Unicode.
std::string Utf8(std::wstring_view wide);
std::wstring Wide(std::string_view utf8);
// An object of at most 8192 characters.
bool Parse(std::wstring_view text, Core::Security::JsonValue& out);
// Members in byte order of their keys; texts, Booleans and numbers only (anything else
// throws std::invalid_argument("Invalid effect value")).
std::string Serialize(const EffectParameters& parameters);
// A filter node value's text form: numbers as Number, Booleans as true or false.
std::string Value(const OrvexRuntimeCoreFilterParameterValueView& value);
// {"kind":K,"id":"..."} and {"node":"...","parameter":"..."}.
std::wstring Reference(std::uint32_t kind, std::wstring_view id);
std::wstring Parameter(std::wstring_view nodeId, std::wstring_view parameterKey);
} // namespace EffectText

// The conditions hold on the node: each names a parameter of the node and lists
// values, one of which the node's value must have in its text form.
bool EffectConditionsMatch(const OrvexRuntimeFilterParameterConditionView* conditions, std::uint64_t count,
                           const OrvexRuntimeCoreFilterNodeView& node);

// The fields of one effect control in the collection. Throws
// std::runtime_error("Effects unavailable") when the runtime views cannot be read.
CommandFieldList EffectControlFields(CommandRegistry& registry, std::uint32_t commandId,
                                     const std::wstring& collectionId);

// The discovery members of one parameter choice's details, without a leading comma;
// empty when there are none.
std::string EffectControlDiscoveryFields(std::string_view details);

// Builds the command's payload from named parameters and hands it to submit once;
// false, without calling submit, for a missing or malformed parameter.
bool WithEffectControlPayload(CommandRegistry& registry, std::uint32_t commandId, const EffectParameters& parameters,
                              const std::function<void(const OrvexAutomationCommandPayload&)>& submit,
                              std::wstring& message);

// Whether an arriving payload may run: its frame, then every choice against the
// command's current fields, then a number against its parameter's range or a text
// against its parameter's options.
bool ValidateEffectControlPayload(CommandRegistry& registry, std::uint32_t commandId,
                                  const OrvexAutomationCoreDomainMutationPayload& payload);

} // namespace Orvex::Native::Automation
