#pragma once

// The texts users read, by localization key. The library keeps no catalog: every
// call asks the runtime's localization export, in the interface language the runtime
// resolved for the process, and nothing is cached.

#include "orvex/automation/automation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

// The text of the key. Throws std::runtime_error("Application text is unavailable.")
// when the runtime cannot resolve it (an empty key or one that no catalog holds) and
// std::invalid_argument for a key that cannot be converted to UTF-16. There is no
// English fallback here.
std::wstring AutomationUiMessage(std::wstring_view key);

// The text with every "{0}" replaced by the count in decimal.
std::wstring AutomationUiCount(std::wstring_view key, std::uint32_t count);

// A status whose message is the key's text exactly as the catalog gives it (not
// sanitized) and whose key is empty.
OrvexAutomationStatus MakeLocalizedAutomationStatus(std::uint32_t code, std::wstring_view key);

} // namespace Orvex::Native::Automation
