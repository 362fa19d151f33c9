#pragma once

// The output profile commands' shared rules: which commands act on one existing
// profile, which transport option family applies to a profile, and the checks a
// finished output payload must pass before it runs.

#include "orvex/automation/automation.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Automation
{

// The twenty commands that edit or read one existing output profile.
bool TargetsOutputProfile(std::uint32_t commandId) noexcept;

// Family 1 MPEG-TS, 2 SRT, 3 RIST, 4 RTMP against the profile kind and, for streams,
// its streaming protocol.
bool OutputTransportMatchesProfile(std::uint32_t family, std::uint32_t kind, std::uint32_t protocol) noexcept;

// The rules of the output profile, render profile and component preset payloads;
// none for a command of another family. collection is the active command collection.
std::optional<bool> ValidateOutputControlPayload(std::uint32_t commandId,
                                                 const OrvexAutomationCoreDomainMutationPayload& payload,
                                                 std::wstring_view collection);

} // namespace Orvex::Native::Automation
