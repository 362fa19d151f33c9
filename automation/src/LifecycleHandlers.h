#pragma once

// The 13 lifecycle commands: the runtime's shutdown request and start-up
// cancellation, the five platform permission commands and the six release update
// commands. Each checks its invocation, calls the runtime's exports and turns the
// outcome into a command result; the read-outs answer JSON.

#include "orvex/automation/automation.h"

#include <cstdint>
#include <span>

namespace Orvex::Native::Automation
{

inline constexpr std::uint32_t RuntimeShutdownRequestId = 0xB382C24Du;
inline constexpr std::uint32_t RuntimeStartupCancelId = 0x068A7AEAu;

std::span<const std::uint32_t> ReleaseUpdateCommandIds() noexcept;
std::span<const std::uint32_t> PlatformPermissionCommandIds() noexcept;

bool IsReleaseUpdateCommand(std::uint32_t commandId) noexcept;
// Origin 4, context flags 0, option 0, payload kind 6 with operation 187 and nothing
// set but the version text at record offset 32 (1 to 128 code units for
// "ops.releaseUpdate.initialize", absent for the others).
bool ValidateReleaseUpdateInvocation(const OrvexAutomationCommandInvocation& invocation) noexcept;
OrvexAutomationCommandResult ExecuteReleaseUpdateCommand(OrvexRuntimeHandle runtime,
                                                         const OrvexAutomationCommandInvocation& invocation);

bool IsPlatformPermissionCommand(std::uint32_t commandId) noexcept;
// Needs no runtime handle: the permission exports take none.
OrvexAutomationCommandResult ExecutePlatformPermissionCommand(const OrvexAutomationCommandInvocation& invocation);

// Lifecycle 2 with the approval, lifecycle 3 with every refusal or failure.
OrvexAutomationCommandResult ExecuteRuntimeShutdownRequest(OrvexRuntimeHandle runtime,
                                                           const OrvexAutomationCommandInvocation& invocation);
OrvexAutomationCommandResult ExecuteRuntimeStartupCancel(OrvexRuntimeHandle runtime,
                                                         const OrvexAutomationCommandInvocation& invocation);

} // namespace Orvex::Native::Automation
