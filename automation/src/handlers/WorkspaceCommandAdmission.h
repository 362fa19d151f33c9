#pragma once

// Checks on the workspace job records that the command handlers begin through the
// runtime's workspace jobs. A job record is the runtime's 312-byte size-first record,
// handled here as its byte image.

#include "orvex/automation/automation.h"

#include <array>
#include <cstdint>

namespace Orvex::Native::Automation
{

inline constexpr std::size_t WorkspaceJobBytes = 312;
using WorkspaceJobRecord = std::array<std::uint8_t, WorkspaceJobBytes>;

// The scene activation job (kind 31) of a payload of operation 142 with flags 0, a
// collection id (text2) and a scene id (text1), mode 1 to 4 and value2 at most 10;
// false leaves job untouched. The job borrows the payload's texts.
bool TryBuildSceneActivationJob(const OrvexAutomationCoreDomainMutationPayload& payload, std::uint32_t mode,
                                WorkspaceJobRecord& job) noexcept;

} // namespace Orvex::Native::Automation
