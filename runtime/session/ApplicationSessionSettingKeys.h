#pragma once

// The key classes the settings saves act on. Exact, case-sensitive comparisons.

#include <string_view>

namespace Orvex::Native::Runtime
{

// The three guest return feed audio bus keys.
bool IsGuestReturnAudioSettingKey(std::wstring_view key) noexcept;
// The six "memory." keys of the memory information policy.
bool IsMemoryPolicySettingKey(std::wstring_view key) noexcept;
// Keys whose change alone does not need the full refresh of the running engine.
bool IsLightSettingKey(std::wstring_view key) noexcept;
// The audio mixer's view preferences and its two fade switches.
bool IsAudioMixerPreferenceSettingKey(std::wstring_view key) noexcept;

} // namespace Orvex::Native::Runtime
