/*
 * Produces the live texts of clocks, timers and dates, reads text mode spellings and upper-cases
 * text. Durations are rounded to whole seconds first and then split into fields, while dates go
 * from a calendar reading through a std::tm to a pattern interpreter. FormatDateTimeText
 * translates standard one-letter formats into patterns, so these, custom patterns and free
 * patterns end in the same FormatDateTimeCustom. The functions hold no state of their own between
 * calls, and names and digits come from tables and arithmetic here, not from the process locale.
 */
#include "foundation/format/TextFormatting.h"

#include "foundation/format/TextFormattingDetail.h"
#include "foundation/format/UppercaseTables.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core::Text
{

namespace Formatting
{

namespace
{

using Orvex::Platform::Foundation::LocalCalendarTime;

// Indexed by tm_wday, so Sunday must stay first in both day tables; the month tables are indexed
// by tm_mon, where January is 0.
constexpr const wchar_t* kDayNames[] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                        L"Thursday", L"Friday", L"Saturday"};
constexpr const wchar_t* kShortDayNames[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
constexpr const wchar_t* kMonthNames[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                          L"July",    L"August",   L"September", L"October", L"November", L"December"};
constexpr const wchar_t* kShortMonthNames[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                               L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};

// The length of the run of characters equal to text[start].
std::size_t RunLength(std::wstring_view text, std::size_t start) noexcept
{
    // Starting one past `start` makes the result at least 1, which guarantees that the pattern
    // loops advancing by it make progress. `start` must be a valid index.
    std::size_t end = start + 1;
    while (end < text.size() && text[end] == text[start])
    {
        ++end;
    }
    return end - start;
}

// A calendar field as an unsigned number for AppendInteger (the fields are validated
// to be non-negative; anything else shows as 0).
std::uint64_t Field(int value) noexcept
{
    return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

void AppendTwoDigits(std::wstring& out, std::uint64_t value)
{
    AppendInteger(out, value, 2);
}

// A time that could not be read is the all-zero record (the year 1900, January, day 0,
// Sunday, midnight).
std::tm BrokenDownOrZero(bool ok, const LocalCalendarTime& calendar) noexcept
{
    return ok ? ToBrokenDownTime(calendar) : std::tm{};
}

std::tm CurrentUtcCalendar() noexcept
{
    LocalCalendarTime calendar;
    const bool ok = Orvex::Platform::Foundation::TryGetCurrentCalendarTime(L"UTC", calendar);
    return BrokenDownOrZero(ok, calendar);
}

} // namespace

std::wstring_view Trim(std::wstring_view text) noexcept
{
    return TrimWideSpace(text);
}

std::wstring TrimLower(std::wstring_view text)
{
    return AsciiLowered(Trim(text));
}

void AppendInteger(std::wstring& out, std::uint64_t value, int minimumDigits)
{
    // An unsigned 64-bit value has at most 20 decimal digits, so the buffer cannot overflow.
    // Padding goes straight to `out` and is not bound by the buffer size.
    wchar_t digits[24];
    int count = 0;
    do
    {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    // The minimum pads but never truncates: with a minimum of 2, 7 gives "07" and 123 gives "123".
    for (int pad = count; pad < minimumDigits; ++pad)
    {
        out.push_back(L'0');
    }
    while (count != 0)
    {
        out.push_back(digits[--count]);
    }
}

std::uint64_t RoundedSeconds(double seconds) noexcept
{
    // NaN fails the comparison and counts as 0 like negative values.
    if (!(seconds > 0.0))
    {
        return 0;
    }
    // Rounding happens before the callers split the value into fields, so 59.5 becomes 60 and
    // shows as "1:00" rather than "0:60".
    const double rounded = std::round(seconds);
    // 2^63 and above (infinity included) cannot be converted: clamp first.
    constexpr double kLimit = 9223372036854775808.0;
    if (rounded >= kLimit)
    {
        return 9223372036854775807ULL;
    }
    return static_cast<std::uint64_t>(rounded);
}

std::tm ToBrokenDownTime(const LocalCalendarTime& calendar) noexcept
{
    std::tm time{};
    time.tm_year = calendar.year - 1900;
    time.tm_mon = std::clamp(calendar.month, 1, 12) - 1;
    time.tm_mday = calendar.day;
    time.tm_hour = calendar.hour;
    time.tm_min = calendar.minute;
    time.tm_sec = calendar.second;
    time.tm_wday = std::clamp(calendar.weekday, 0, 6);
    return time;
}

// Walks the pattern one run of equal characters at a time: the letter selects the field and the
// run length its form. For Saturday, 7 March 2026, "d/MM/yyyy" gives "7/03/2026" and "ddd" gives
// "Sat".
std::wstring FormatDateTimeCustom(std::wstring_view pattern, const std::tm& time)
{
    std::wstring out;
    out.reserve(pattern.size() + 16);
    // Widened before the addition, so that adding 1900 cannot overflow int.
    const std::int64_t year = static_cast<std::int64_t>(time.tm_year) + 1900;
    // Both values index the name tables, and the std::tm may come from any caller, so they are
    // clamped here even though ToBrokenDownTime already does so.
    const int month = std::clamp(time.tm_mon, 0, 11);
    const int weekday = std::clamp(time.tm_wday, 0, 6);
    const int hour = time.tm_hour;
    std::size_t i = 0;
    while (i < pattern.size())
    {
        const wchar_t c = pattern[i];
        if (c == L'\'' || c == L'"')
        {
            // A quoted literal ends at the next quote of the same kind, so the other kind can
            // stand inside it, and a backslash inside is plain text. Without a closing quote the
            // rest of the pattern is literal.
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t end = close == std::wstring_view::npos ? pattern.size() : close;
            out.append(pattern.substr(i + 1, end - i - 1));
            i = close == std::wstring_view::npos ? pattern.size() : close + 1;
            continue;
        }
        // Handled before runs are measured, so two backslashes give one literal backslash, and a
        // backslash before "dd" gives a literal d followed by a one-letter day field.
        if (c == L'\\')
        {
            if (i + 1 < pattern.size())
            {
                out.push_back(pattern[i + 1]);
            }
            // For a backslash at the very end this steps past the size, which ends the loop with
            // nothing appended.
            i += 2;
            continue;
        }
        const std::size_t run = RunLength(pattern, i);
        switch (c)
        {
        case L'y':
            if (run >= 4)
            {
                if (year < 0)
                {
                    out.push_back(L'-');
                }
                AppendInteger(out, static_cast<std::uint64_t>(year < 0 ? -year : year), 4);
            }
            else
            {
                // Runs of one to three letters all give two digits, 2026 becoming "26". The
                // remainder takes the sign of the year, so 100 is added to bring it into 0-99:
                // year -1 gives 99.
                AppendTwoDigits(out, static_cast<std::uint64_t>(((year % 100) + 100) % 100));
            }
            break;
        case L'M':
            if (run >= 4)
            {
                out.append(kMonthNames[month]);
            }
            else if (run == 3)
            {
                out.append(kShortMonthNames[month]);
            }
            else
            {
                // The run is 1 or 2 here and serves directly as the minimum width: March is "3"
                // for M and "03" for MM.
                AppendInteger(out, static_cast<std::uint64_t>(month + 1), static_cast<int>(run));
            }
            break;
        case L'd':
            if (run >= 4)
            {
                out.append(kDayNames[weekday]);
            }
            else if (run == 3)
            {
                out.append(kShortDayNames[weekday]);
            }
            else
            {
                AppendInteger(out, Field(time.tm_mday), static_cast<int>(run));
            }
            break;
        case L'H':
            AppendInteger(out, Field(hour), run >= 2 ? 2 : 1);
            break;
        case L'h':
        {
            // On the twelve-hour clock both midnight (0) and noon (12) show as 12, and 13 shows as
            // 1.
            const int twelve = hour % 12 == 0 ? 12 : hour % 12;
            AppendInteger(out, Field(twelve), run >= 2 ? 2 : 1);
            break;
        }
        case L'm':
            AppendInteger(out, Field(time.tm_min), run >= 2 ? 2 : 1);
            break;
        case L's':
            AppendInteger(out, Field(time.tm_sec), run >= 2 ? 2 : 1);
            break;
        case L't':
            // Noon itself counts as PM; a single t keeps just the first letter.
            out.append(hour >= 12 ? (run >= 2 ? L"PM" : L"P") : (run >= 2 ? L"AM" : L"A"));
            break;
        default:
            // Separators and letters without a meaning are copied as they are, which is why the T
            // in "yyyy-MM-ddTHH:mm:ss" needs no quotes.
            out.append(pattern.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::tm CurrentLocalCalendar() noexcept
{
    LocalCalendarTime calendar;
    const bool ok = Orvex::Platform::Foundation::TryGetLocalCalendarTime(calendar);
    return BrokenDownOrZero(ok, calendar);
}

std::tm CurrentCalendarForTimeZone(std::wstring_view trimmedZone)
{
    // The lowered copy serves only to recognize the fixed spellings; the zone lookup below
    // receives the name in its original case.
    const std::wstring lower = TrimLower(trimmedZone);
    if (lower.empty() || lower == L"local" || lower == L"system" || lower == L"system local")
    {
        return CurrentLocalCalendar();
    }
    if (lower == L"utc" || lower == L"coordinated universal time")
    {
        return CurrentUtcCalendar();
    }
    LocalCalendarTime calendar;
    if (Orvex::Platform::Foundation::TryGetCurrentCalendarTime(trimmedZone, calendar))
    {
        return ToBrokenDownTime(calendar);
    }
    return CurrentLocalCalendar();
}

} // namespace Formatting

using namespace Formatting;

bool TryParseRenderTextMode(std::wstring_view text, RenderTextMode& mode)
{
    std::wstring key = TrimLower(text);
    // Runs after trimming and lowering, so "Count-Down Timer" becomes "countdowntimer". Other
    // inner characters, tabs included, stay and prevent a match.
    std::erase_if(key, [](wchar_t c) { return c == L' ' || c == L'-' || c == L'_'; });
    struct Spelling
    {
        const wchar_t* text;
        RenderTextMode mode;
    };
    // Entries must be lower-case and free of spaces, hyphens and underscores, because they are
    // compared with the normalized key. The digit spellings equal the numeric values of
    // RenderTextMode and must change together with them.
    static constexpr Spelling kSpellings[] = {
        {L"text", RenderTextMode::PlainText},       {L"0", RenderTextMode::PlainText},
        {L"countdown", RenderTextMode::Countdown},  {L"countdowntimer", RenderTextMode::Countdown},
        {L"1", RenderTextMode::Countdown},          {L"countup", RenderTextMode::CountUp},
        {L"countuptimer", RenderTextMode::CountUp}, {L"2", RenderTextMode::CountUp},
        {L"datetime", RenderTextMode::DateTime},    {L"date", RenderTextMode::DateTime},
        {L"time", RenderTextMode::DateTime},        {L"3", RenderTextMode::DateTime},
        {L"stopwatch", RenderTextMode::Stopwatch},  {L"stopwatchtimer", RenderTextMode::Stopwatch},
        {L"4", RenderTextMode::Stopwatch},
    };
    for (const auto& spelling : kSpellings)
    {
        if (key == spelling.text)
        {
            mode = spelling.mode;
            return true;
        }
    }
    return false;
}

// Maps each character on its own, without looking at its neighbours: ASCII directly, then ranges
// that share one offset, then expansions into a listed sequence. A character found in none of
// these is copied unchanged.
std::wstring Uppercase(std::wstring_view text)
{
    std::wstring out;
    // A first estimate only, since an expansion can make the result longer than the input.
    out.reserve(text.size());
    const UppercaseRange* const rangesEnd = kUppercaseRanges + kUppercaseRangeCount;
    const UppercaseExpansion* const expansionsEnd = kUppercaseExpansions + kUppercaseExpansionCount;
    for (const wchar_t c : text)
    {
        const std::uint32_t u = static_cast<std::uint32_t>(c);
        if (u <= 0x7F)
        {
            out.push_back(AsciiUpper(c));
            continue;
        }
        // Finds the first range starting after `u`, which leaves the one before it as the sole
        // candidate. This relies on the ranges being sorted by `first` and not overlapping.
        const UppercaseRange* range = std::upper_bound(
            kUppercaseRanges, rangesEnd, u, [](std::uint32_t v, const UppercaseRange& r) { return v < r.first; });
        if (range != kUppercaseRanges && u <= (range - 1)->last)
        {
            // Added as signed 64-bit numbers so that a negative offset works: -32 takes U+00E9 to
            // U+00C9.
            out.push_back(static_cast<wchar_t>(static_cast<std::int64_t>(u) + (range - 1)->offset));
            continue;
        }
        const UppercaseExpansion* expansion =
            std::lower_bound(kUppercaseExpansions, expansionsEnd, u,
                             [](const UppercaseExpansion& e, std::uint32_t v) { return e.codePoint < v; });
        // The search, which needs the table sorted by `codePoint`, stops at the first entry not
        // below `u`; that may be a larger code point, hence the equality test.
        if (expansion != expansionsEnd && expansion->codePoint == u)
        {
            for (std::uint32_t k = 0; k < expansion->count; ++k)
            {
                out.push_back(static_cast<wchar_t>(expansion->mapped[k]));
            }
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::wstring FormatClockText(double seconds)
{
    const std::uint64_t n = RoundedSeconds(seconds);
    std::wstring out;
    // The layout is chosen from the rounded value, so 3599.5 already shows as "1:00:00". Hours do
    // not wrap into days: 90000 gives "25:00:00".
    if (n < 3600)
    {
        AppendInteger(out, n / 60);
        out.push_back(L':');
        AppendInteger(out, n % 60, 2);
    }
    else
    {
        AppendInteger(out, n / 3600);
        out.push_back(L':');
        AppendInteger(out, (n / 60) % 60, 2);
        out.push_back(L':');
        AppendInteger(out, n % 60, 2);
    }
    return out;
}

std::wstring FormatDurationText(double seconds, std::wstring format, std::wstring customPattern)
{
    const std::wstring_view trimmedFormat = Trim(format);
    if (trimmedFormat.empty() || EqualsIgnoringAsciiCase(trimmedFormat, L"auto"))
    {
        return FormatClockText(seconds);
    }
    // A view into `format`, `customPattern` or a literal; the by-value parameters live until the
    // return, so no copy is needed.
    std::wstring_view pattern = trimmedFormat;
    if (EqualsIgnoringAsciiCase(trimmedFormat, L"custom"))
    {
        pattern = Trim(customPattern);
        if (pattern.empty())
        {
            pattern = L"hh:mm:ss";
        }
    }

    const std::uint64_t n = RoundedSeconds(seconds);
    // Totals run on, while the remainders wrap. For 90061 seconds there are 1501 total minutes and
    // 25 total hours, but 1 day, hour 1, minute 1 and second 1.
    const std::uint64_t totalMinutes = n / 60;
    const std::uint64_t totalHours = n / 3600;
    const std::uint64_t days = n / 86400;
    const std::uint64_t hourOfDay = totalHours % 24;
    const std::uint64_t minuteOfHour = totalMinutes % 60;
    const std::uint64_t second = n % 60;

    std::wstring out;
    // In the named patterns the leading field carries the whole amount, so 3661 seconds give
    // "61:01" here, where the field loop below would wrap the minutes to "01:01". Unlike "auto"
    // and "custom", these names are case-sensitive: "MM:SS" falls through to the loop and is
    // copied as it stands.
    if (pattern == L"mm:ss" || pattern == L"m:ss")
    {
        AppendInteger(out, totalMinutes, pattern.size() == 5 ? 2 : 1);
        out.push_back(L':');
        AppendInteger(out, second, 2);
        return out;
    }
    if (pattern == L"hh:mm:ss" || pattern == L"h:mm:ss")
    {
        AppendInteger(out, totalHours, pattern.size() == 8 ? 2 : 1);
        out.push_back(L':');
        AppendInteger(out, minuteOfHour, 2);
        out.push_back(L':');
        AppendInteger(out, second, 2);
        return out;
    }
    if (pattern == L"d.hh:mm:ss")
    {
        AppendInteger(out, days);
        out.push_back(L'.');
        AppendInteger(out, hourOfDay, 2);
        out.push_back(L':');
        AppendInteger(out, minuteOfHour, 2);
        out.push_back(L':');
        AppendInteger(out, second, 2);
        return out;
    }
    // Shows the total seconds without padding, so 5 gives "5" and 90 gives "90".
    if (pattern == L"ss")
    {
        AppendInteger(out, n);
        return out;
    }

    std::size_t i = 0;
    // Fields show remainders here, so for 90061 seconds "h:mm" gives "1:01", and the full day
    // appears only if the pattern has a d. Quotes have no special meaning, unlike in date
    // patterns; literal field letters need a backslash.
    while (i < pattern.size())
    {
        const wchar_t c = pattern[i];
        if (c == L'\\')
        {
            if (i + 1 < pattern.size())
            {
                out.push_back(pattern[i + 1]);
            }
            i += 2;
            continue;
        }
        const std::size_t run = RunLength(pattern, i);
        const int width = run >= 2 ? 2 : 1;
        switch (c)
        {
        case L'd':
            // The run length is ignored: "dd" prints the same unpadded day count as "d".
            AppendInteger(out, days);
            break;
        case L'h':
            AppendInteger(out, hourOfDay, width);
            break;
        case L'm':
            AppendInteger(out, minuteOfHour, width);
            break;
        case L's':
            AppendInteger(out, second, width);
            break;
        default:
            out.append(pattern.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::wstring FormatDateTimeText(std::wstring format, std::wstring customPattern, std::wstring timeZone)
{
    std::wstring_view trimmedFormat = Trim(format);
    if (trimmedFormat.empty())
    {
        trimmedFormat = L"G";
    }
    const std::wstring_view zone = Trim(timeZone);
    const std::wstring zoneLower = TrimLower(zone);
    // Needed only by the O format below, which marks the text with Z when the chosen zone is UTC.
    const bool zoneIsUtc = zoneLower == L"utc" || zoneLower == L"coordinated universal time";

    if (EqualsIgnoringAsciiCase(trimmedFormat, L"custom"))
    {
        std::wstring_view pattern = Trim(customPattern);
        if (pattern.empty())
        {
            pattern = L"yyyy-MM-dd HH:mm:ss";
        }
        return FormatDateTimeCustom(pattern, CurrentCalendarForTimeZone(zone));
    }
    // A single letter is tried as a standard format first, so "d" means the short date and not the
    // day of the month. The bare day is available through "custom" with the pattern "d".
    if (trimmedFormat.size() == 1)
    {
        const wchar_t* pattern = nullptr;
        // Set for U, R and u, in either case of R; these ignore the requested zone, which keeps
        // the literal GMT and Z in their patterns true.
        bool utc = false;
        switch (trimmedFormat[0])
        {
        case L'd':
            pattern = L"M/d/yyyy";
            break;
        case L'D':
            pattern = L"dddd, MMMM d, yyyy";
            break;
        case L'f':
            pattern = L"dddd, MMMM d, yyyy h:mm tt";
            break;
        case L'F':
            pattern = L"dddd, MMMM d, yyyy h:mm:ss tt";
            break;
        case L'U':
            pattern = L"dddd, MMMM d, yyyy h:mm:ss tt";
            utc = true;
            break;
        case L'g':
            pattern = L"M/d/yyyy h:mm tt";
            break;
        case L'G':
            pattern = L"M/d/yyyy h:mm:ss tt";
            break;
        case L'M':
        case L'm':
            pattern = L"MMMM d";
            break;
        case L'O':
        case L'o':
            // Other zones get no offset or zone mark, so the text alone does not tell which zone
            // it is in.
            pattern = zoneIsUtc ? L"yyyy-MM-ddTHH:mm:ss'Z'" : L"yyyy-MM-ddTHH:mm:ss";
            break;
        case L'R':
        case L'r':
            // GMT must be quoted, as its M would otherwise be read as a month field.
            pattern = L"ddd, dd MMM yyyy HH:mm:ss 'GMT'";
            utc = true;
            break;
        case L's':
            pattern = L"yyyy-MM-ddTHH:mm:ss";
            break;
        case L't':
            pattern = L"h:mm tt";
            break;
        case L'T':
            pattern = L"h:mm:ss tt";
            break;
        case L'u':
            pattern = L"yyyy-MM-dd HH:mm:ss'Z'";
            utc = true;
            break;
        case L'Y':
        case L'y':
            pattern = L"MMMM yyyy";
            break;
        default:
            break;
        }
        // A letter that names no standard format is treated as a pattern: "H" gives the hour
        // alone, and "x" is copied as it is.
        if (pattern == nullptr)
        {
            return FormatDateTimeCustom(trimmedFormat, CurrentCalendarForTimeZone(zone));
        }
        return FormatDateTimeCustom(pattern, utc ? CurrentUtcCalendar() : CurrentCalendarForTimeZone(zone));
    }
    return FormatDateTimeCustom(trimmedFormat, CurrentCalendarForTimeZone(zone));
}

} // namespace Orvex::Native::Core::Text
