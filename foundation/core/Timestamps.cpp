/*
 * Builds a UTC timestamp from the system clock without locale-dependent formatting. The clock is
 * read once, and the date and the time of day are both cut from that reading, so they cannot
 * disagree around midnight.
 */
#include "foundation/core/Timestamps.h"

#include <array>
#include <chrono>

namespace Orvex::Native::Core
{
namespace
{

// Digits are collected lowest first and copied out backwards. The sign precedes the padding and
// does not count towards `width`, so -5 with width 4 gives "-0005".
void AppendPadded(std::wstring& out, long long value, int width)
{
    if (value < 0)
    {
        out.push_back(L'-');
        value = -value;
    }
    std::array<wchar_t, 24> reversed{};
    std::size_t count = 0;
    do
    {
        reversed[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0 && count < reversed.size());
    for (std::size_t pad = count; pad < static_cast<std::size_t>(width); ++pad)
    {
        out.push_back(L'0');
    }
    while (count != 0)
    {
        out.push_back(reversed[--count]);
    }
}

} // namespace

std::wstring UtcTimestampNow()
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    // floor rounds towards the past, so `now - day` stays within 0 to 86399 seconds even before
    // 1970.
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};

    std::wstring out;
    out.reserve(20);
    AppendPadded(out, static_cast<int>(date.year()), 4);
    out.push_back(L'-');
    AppendPadded(out, static_cast<unsigned>(date.month()), 2);
    out.push_back(L'-');
    AppendPadded(out, static_cast<unsigned>(date.day()), 2);
    out.push_back(L'T');
    AppendPadded(out, time.hours().count(), 2);
    out.push_back(L':');
    AppendPadded(out, time.minutes().count(), 2);
    out.push_back(L':');
    AppendPadded(out, time.seconds().count(), 2);
    out.push_back(L'Z');
    return out;
}

} // namespace Orvex::Native::Core
