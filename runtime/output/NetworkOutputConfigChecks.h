#pragma once

#include "runtime/output/OutputDestinationRules.h"
#include "runtime/output/OutputSessionChecks.h"

#include <algorithm>
#include <string_view>

// The checks that every network destination's session record ends with, in the
// order a caller sees their refusals: reconnect policy, then the video feed, then the
// render profile. The records differ per protocol but share these field names.
namespace Orvex::Native::Output
{

inline bool IsAsciiWithoutNul(std::wstring_view text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 1 && c <= 127; });
}

template <typename Config> OutputResult ValidateNetworkOutputDelivery(const Config& config, std::wstring_view label)
{
    const auto& policy = config.reconnectPolicy;
    if (OutputResult reconnect =
            ValidateReconnectSettings(policy.maximumRetries, policy.retryDelayMs, policy.maximumRetryDelayMs, label);
        reconnect.Failed())
    {
        return reconnect;
    }
    return ValidateOutputPictureConfig(config, true, label);
}

} // namespace Orvex::Native::Output
