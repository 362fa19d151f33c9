#pragma once

// Admission of the desktop host's window state commands (Follow Me, external panel
// windows, projector windows and policy) and of its dock layout commands, shared by
// their handlers and the queue of invocations. Each accepts only origin 4 and the
// exact payload shape of its command.

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

bool IsWorkspaceWindowCommand(std::uint32_t commandId) noexcept;
bool ValidateWorkspaceWindowInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

bool IsWorkspaceDockLayoutCommand(std::uint32_t commandId) noexcept;
bool ValidateWorkspaceDockLayoutInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;

} // namespace Orvex::Native::Automation
