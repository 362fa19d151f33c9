#pragma once

// The core command handlers: the registrar the registry's constructor calls, and the
// two result helpers every core handler shares.

#include "automation/src/CommandRegistry.h"

#include "orvex/automation/automation.h"
#include "orvex/runtime/types.h"

#include <string_view>

namespace Orvex::Native::Automation
{

// Binds the core command handlers; a registration the registry refuses leaves that
// command without its handler and is not reported.
void RegisterCoreCommandHandlers(CommandRegistry& registry);

// Takes the status and frees it: code 0 stays 0, 1 and 4 give 1, 6 and 7 give 3,
// every other code 4; the message is `message`, or the runtime's own when `message`
// is empty. No response data, also on success.
OrvexAutomationCommandResult RuntimeStatusToCommandResult(OrvexRuntimeStatus status, std::wstring_view message);

// A success whose response (kind 4) is the JSON text.
OrvexAutomationCommandResult CoreCommandJsonResult(std::wstring_view json);

} // namespace Orvex::Native::Automation
