#pragma once

// Whether a finished workspace control payload may run against the workspace as it is
// now: texts present or absent and within their lengths, numbers in range, chosen
// values among the choices the command's fields offer, ids naming things of the
// active collection. It changes nothing.

#include "orvex/automation/automation.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

class CommandRegistry;

// fromDesktop: the request comes from the desktop host (origin 4). Throws
// "Workspace unavailable" when the workspace view cannot be read; false for every
// payload it refuses.
bool ValidateWorkspaceControlPayload(CommandRegistry& registry, std::uint32_t commandId,
                                     const OrvexAutomationCoreDomainMutationPayload& payload, bool fromDesktop);

} // namespace Orvex::Native::Automation
