#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Core
{

// Scene events 0 to 7, source card events 100 to 112 and the application event 200.
bool IsKnownTriggerEventKind(std::int32_t eventKind) noexcept;
// Scene scope takes events below 100, source card scope 100 to 199, application scope 200.
bool TriggerEventMatchesScope(std::int32_t scopeKind, std::int32_t eventKind) noexcept;
bool IsKnownTriggerActionKind(std::int32_t actionKind) noexcept;
// The application trigger catalog entry with exactly that id.
std::optional<std::wstring_view> FindApplicationTrigger(std::wstring_view eventId) noexcept;

} // namespace Orvex::Native::Core
