#pragma once

// A runtime status turned into the library's own status. Both conversions dispose
// the runtime status in every case.

#include "orvex/automation/automation.h"
#include "orvex/runtime/types.h"

#include <cstdint>

namespace Orvex::Native::Automation
{

// The given code with the runtime's message, or the fallback when the runtime gave
// none, or "Runtime command failed." without a fallback; success stays success.
OrvexAutomationStatus ConvertRuntimeStatus(OrvexRuntimeStatus& runtimeStatus, std::uint32_t code,
                                           const wchar_t* fallback);

// The settings bridge's conversion: codes 0 to 5 keep their number, 6 and 7 become
// 6 and every other code 7; a failure says failureText (never the runtime's own
// message). The runtime's error category is kept in the status's word at offset 8.
OrvexAutomationStatus ConvertStatus(OrvexRuntimeStatus& runtimeStatus, const wchar_t* failureText);

} // namespace Orvex::Native::Automation
