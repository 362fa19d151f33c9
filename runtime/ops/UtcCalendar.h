#pragma once

// Unix milliseconds as a proleptic Gregorian UTC date and time, for the time texts of
// reports, health snapshot names and analytics events.

#include <cstdint>

namespace Orvex::Native::Runtime::Ops
{

struct UtcDateTime
{
    std::int64_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

// Days are split off by floor division, so times before 1970 work too.
constexpr UtcDateTime UtcFromUnixMilliseconds(std::int64_t unixMilliseconds) noexcept
{
    constexpr std::int64_t kDay = 86400000;
    std::int64_t days = unixMilliseconds / kDay;
    std::int64_t rest = unixMilliseconds % kDay;
    if (rest < 0)
    {
        rest += kDay;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    UtcDateTime result;
    result.day = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
    result.month = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
    result.year = yoe + era * 400 + (result.month <= 2 ? 1 : 0);
    result.hour = static_cast<std::int32_t>(rest / 3600000);
    result.minute = static_cast<std::int32_t>(rest / 60000 % 60);
    result.second = static_cast<std::int32_t>(rest / 1000 % 60);
    result.millisecond = static_cast<std::int32_t>(rest % 1000);
    return result;
}

} // namespace Orvex::Native::Runtime::Ops
