/*
 * Builds the reconnect policy from three saved settings. Each is read with its kind checked and a
 * default for failure, and the two numbers are clamped before they are narrowed to 32 bits.
 */
#include "runtime/output/OutputReconnectPolicyReader.h"

#include "runtime/core/CoreSession.h"

#include <algorithm>
#include <cstdint>

namespace Orvex::Native::Output
{

namespace
{

constexpr std::uint32_t kLongestRetryDelayFloorMs = 30000;

std::int64_t ReadInteger(const Core::CoreSession& core, std::wstring_view key, std::int64_t fallback)
{
    Core::SettingValue value;
    if (core.GetSettingValue(key, value).Failed() || value.kind != Core::SettingValueKind::Int64)
    {
        return fallback;
    }
    return value.int64Value;
}

bool ReadBoolean(const Core::CoreSession& core, std::wstring_view key, bool fallback)
{
    Core::SettingValue value;
    if (core.GetSettingValue(key, value).Failed() || value.kind != Core::SettingValueKind::Boolean)
    {
        return fallback;
    }
    return value.booleanValue;
}

} // namespace

OutputReconnectPolicy ReadOutputReconnectPolicy(const Core::CoreSession& core)
{
    const bool enabled = ReadBoolean(core, L"output.reconnect.enabled", true);
    const std::int64_t delaySeconds =
        std::clamp<std::int64_t>(ReadInteger(core, L"output.reconnect.retryDelaySeconds", 2), 1, 120);
    const std::int64_t retries =
        std::clamp<std::int64_t>(ReadInteger(core, L"output.reconnect.maximumRetries", 25), 1, 1000);

    OutputReconnectPolicy policy;
    // A zero here comes only from the switch being off, because a stored 0 is clamped up to one
    // retry.
    policy.maximumRetries = enabled ? static_cast<std::uint32_t>(retries) : 0;
    policy.retryDelayMs = static_cast<std::uint32_t>(delaySeconds * 1000);
    // The longest delay is never shorter than the configured one: 2 s gives 2000 with a longest
    // delay of 30000, 45 s gives 45000 for both.
    policy.maximumRetryDelayMs = std::max(policy.retryDelayMs, kLongestRetryDelayFloorMs);
    return policy;
}

} // namespace Orvex::Native::Output
