#pragma once

#include <cstdint>
#include <string_view>

// Civil dates and times of the system's zones. Callable from any thread.
namespace Orvex::Platform::Foundation
{

// A civil date and time. A failed conversion leaves all fields 0.
struct LocalCalendarTime
{
    std::int32_t year = 0;    // full year, e.g. 2026
    std::int32_t month = 0;   // 1-12
    std::int32_t day = 0;     // 1-31
    std::int32_t hour = 0;    // 0-23
    std::int32_t minute = 0;  // 0-59
    std::int32_t second = 0;  // 0-59
    std::int32_t weekday = 0; // 0 = Sunday ... 6 = Saturday
};

// Now, in the system's local time zone.
bool TryGetLocalCalendarTime(LocalCalendarTime& out) noexcept;
// `seconds` since the Unix epoch in the local time zone; false for values that are
// negative as signed 64-bit numbers.
bool TryGetLocalCalendarTimeFromUnixSeconds(std::uint64_t seconds, LocalCalendarTime& out) noexcept;
// Reads year..second as UTC (weekday ignored; out-of-range fields roll over as with
// timegm). True, with `seconds` set, only when the result is not negative.
bool TryGetUnixSecondsFromUtcCalendar(const LocalCalendarTime& calendar, std::uint64_t& seconds) noexcept;
// Now, in a named zone: "", "local", "system" and "system local" are the system zone;
// "utc" and "coordinated universal time" are offset 0; anything else is looked up as
// a zone id (case-sensitive) or a common abbreviation. Unknown or malformed names
// (path-like text, "..") give false.
bool TryGetCurrentCalendarTime(std::wstring_view timeZoneName, LocalCalendarTime& out) noexcept;

} // namespace Orvex::Platform::Foundation
