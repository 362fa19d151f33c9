#pragma once

#include "foundation/platform/TimeFacts.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// The pieces of the text formatters, for the formatters themselves and their tests.
namespace Orvex::Native::Core::Text::Formatting
{

// Removes white space (the Unicode White_Space characters) from both ends.
std::wstring_view Trim(std::wstring_view text) noexcept;
// Trim, then ASCII A-Z lower-cased.
std::wstring TrimLower(std::wstring_view text);
// Appends `value` in decimal, left-padded with "0" to at least `minimumDigits` digits.
void AppendInteger(std::wstring& out, std::uint64_t value, int minimumDigits = 1);

// The seconds rounded half away from zero; negative values and NaN give 0, and values
// beyond the signed 64-bit range are clamped to its maximum.
std::uint64_t RoundedSeconds(double seconds) noexcept;

// The broken-down time of a calendar time: year - 1900, month index (month clamped to
// 1-12, minus 1), day, hour, minute, second, weekday clamped to 0-6, other fields 0.
std::tm ToBrokenDownTime(const Orvex::Platform::Foundation::LocalCalendarTime& calendar) noexcept;

// Formats `time` with a custom date and time pattern (yyyy, MM, dd, HH, hh, mm, ss, tt
// and friends, quoted literals, backslash escapes).
std::wstring FormatDateTimeCustom(std::wstring_view pattern, const std::tm& time);

// Now in the system's zone; all fields 0 when that fails.
std::tm CurrentLocalCalendar() noexcept;
// Now in the zone chosen by the trimmed zone text (local, UTC or a zone name, falling
// back to local time for an unknown zone).
std::tm CurrentCalendarForTimeZone(std::wstring_view trimmedZone);

} // namespace Orvex::Native::Core::Text::Formatting
