#pragma once

// The workspace command model: for every workspace command, the named parameters it
// takes (its field list) and how their values become its core domain mutation
// payload. Both halves dispatch on the command id and agree on every parameter key;
// they keep no state and read the workspace at most once per call.

#include "automation/src/commands/CommandFields.h"

#include "foundation/json/Json.h"
#include "orvex/automation/automation.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;

using CommandParameters = std::map<std::string, Core::Security::JsonValue, std::less<>>;
using CommandPayloadSink = std::function<void(const OrvexAutomationCommandPayload&)>;

// The ordered fields of the command in the collection. Throws "Workspace unavailable"
// when the workspace cannot be read and "Application text is unavailable." when a
// label has no text.
CommandFieldList WorkspaceControlFields(CommandRegistry& registry, std::uint32_t commandId,
                                        const std::wstring& collectionId);

// Builds the command's payload from the parameters and hands it to the sink once,
// synchronously; everything it points to lives until the sink returns. False, with
// the resolved message in error and the sink not called, when the parameters are
// refused. A missing required parameter throws std::out_of_range, text that is not
// UTF-8 std::invalid_argument("Invalid workspace text"), an empty sink
// std::bad_function_call.
bool WithWorkspaceControlPayload(CommandRegistry& registry, std::uint32_t commandId,
                                 const CommandParameters& parameters, const CommandPayloadSink& sink,
                                 std::wstring& error, std::wstring_view collectionId);

// The colour text "#RRGGBB" or "#AARRGGBB" as 0xRRGGBBAA (six digits are opaque).
bool ParseSolidColor(std::wstring_view text, std::uint32_t& value) noexcept;

} // namespace Orvex::Native::Automation
