#pragma once

// The stable English words of runtime codes that automation shows and accepts, the
// canonical spelling of output choice values, the labels of the preview guides and
// the rule for each network input setting.

#include "orvex/runtime/core_edits.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

// "Unknown" for a code the tables do not hold.
std::wstring_view TriggerScopeKindText(std::uint32_t kind) noexcept;
std::wstring_view TriggerActionKindText(std::uint32_t kind) noexcept;
std::wstring_view TriggerEventKindText(std::uint32_t kind) noexcept;
// Empty for a kind without a name.
std::wstring_view ComponentPresetKindName(std::uint32_t kind) noexcept;
// The choice of the key that equals the value ignoring case; the value itself for any
// other value and key.
std::wstring_view CanonicalOutputDirectChoice(std::string_view key, std::wstring_view value) noexcept;
// The localized label of a known guide (matched exactly), the guide text otherwise.
std::wstring PreviewGuideLabel(std::wstring_view guide);
bool ValidateNetworkInputField(std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& setting,
                               bool fromDesktop);

} // namespace Orvex::Native::Automation
