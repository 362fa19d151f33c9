#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Orvex::Native::Core
{

// Scene events 0 to 7, source card events 100 to 112 and the application event 200.
bool IsKnownTriggerEventKind(std::int32_t eventKind) noexcept;
// Scene scope takes events below 100, source card scope 100 to 199, application scope 200.
bool TriggerEventMatchesScope(std::int32_t scopeKind, std::int32_t eventKind) noexcept;
bool IsKnownTriggerActionKind(std::int32_t actionKind) noexcept;
// One application event a trigger can watch: the key its scope id stores, and the group
// and event texts it is shown with.
struct ApplicationTriggerRow
{
    std::wstring_view key;
    std::wstring_view group;
    std::wstring_view event;
};

// The 27 application events in their fixed order.
std::span<const ApplicationTriggerRow> ApplicationTriggerCatalog() noexcept;
// The row whose key equals the text exactly (case and length), or null.
const ApplicationTriggerRow* FindApplicationTrigger(std::wstring_view key) noexcept;

} // namespace Orvex::Native::Core
