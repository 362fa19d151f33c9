/*
 * Turns clock readings into civil date fields and UTC fields back into Unix seconds. The two
 * local-time functions share LocalTimeOf, which copies the C library's answer; the named-zone
 * function instead gathers CivilFields from the C library or from ICU and passes them through
 * StoreValidated, which checks ranges and works out the weekday. Zone text is screened by
 * IsWellFormedZoneName before ResolveNamedZone hands it to ICU. Results start cleared, so a
 * refused input leaves zeros in the output.
 */
#include "foundation/platform/TimeFacts.h"

#include "foundation/text/TextEncoding.h"

#include <array>
#include <ctime>
#include <memory>
#include <utility>

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace Orvex::Platform::Foundation
{
namespace
{

namespace Text = Orvex::Native::Core::Text;

// Unchecked fields in 64 bits with the month counted from 1, the common form for C library and ICU
// results before StoreValidated narrows them.
struct CivilFields
{
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
};

// Common zone abbreviations and the zone each one stands for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 48> kZoneAbbreviations{{
    {"ADT", "America/Halifax"},
    {"AKDT", "America/Juneau"},
    {"AKST", "America/Juneau"},
    {"ART", "America/Argentina/Buenos_Aires"},
    {"AST", "America/Halifax"},
    {"BDT", "Asia/Dhaka"},
    {"BRST", "America/Sao_Paulo"},
    {"BRT", "America/Sao_Paulo"},
    {"BST", "Europe/London"},
    {"CAT", "Africa/Harare"},
    {"CDT", "America/Chicago"},
    {"CEST", "Europe/Paris"},
    {"CET", "Europe/Paris"},
    {"CLST", "America/Santiago"},
    {"CLT", "America/Santiago"},
    {"COT", "America/Bogota"},
    {"CST", "America/Chicago"},
    {"EAT", "Africa/Addis_Ababa"},
    {"EDT", "America/New_York"},
    {"EEST", "Europe/Athens"},
    {"EET", "Europe/Athens"},
    {"EST", "America/New_York"},
    {"GMT", "GMT"},
    {"GST", "Asia/Dubai"},
    {"HKT", "Asia/Hong_Kong"},
    {"HST", "Pacific/Honolulu"},
    {"ICT", "Asia/Bangkok"},
    {"IRST", "Asia/Tehran"},
    {"IST", "Asia/Kolkata"},
    {"JST", "Asia/Tokyo"},
    {"KST", "Asia/Seoul"},
    {"MDT", "America/Denver"},
    {"MSD", "Europe/Moscow"},
    {"MSK", "Europe/Moscow"},
    {"MST", "America/Denver"},
    {"NZDT", "Pacific/Auckland"},
    {"NZST", "Pacific/Auckland"},
    {"PDT", "America/Los_Angeles"},
    {"PET", "America/Lima"},
    {"PHT", "Asia/Manila"},
    {"PKT", "Asia/Karachi"},
    {"PST", "America/Los_Angeles"},
    {"SGT", "Asia/Singapore"},
    {"UTC", "UTC"},
    {"WAT", "Africa/Lagos"},
    {"WEST", "Europe/Lisbon"},
    {"WET", "Europe/Lisbon"},
    {"WIT", "Asia/Jakarta"},
}};

// Zone names come from settings and other outside text. Zone identifiers are short
// ASCII words joined by "/" ("America/Argentina/Buenos_Aires", "Etc/GMT+5",
// "GMT+05:00"); anything shaped like a file-system path (absolute, empty or dot
// components, backslashes) is refused before any lookup.
bool IsWellFormedZoneName(std::string_view name) noexcept
{
    if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/')
    {
        return false;
    }
    // Tracks the last character to catch an empty component: "America//Juneau" fails at its second
    // slash. Dots are absent from the allowed set, which rules out ".." as well.
    char previous = '\0';
    for (const char ch : name)
    {
        const bool allowed = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                             ch == '/' || ch == '_' || ch == '-' || ch == '+' || ch == ':';
        if (!allowed || (ch == '/' && previous == '/'))
        {
            return false;
        }
        previous = ch;
    }
    return true;
}

// For an id it does not know, ICU returns a zone with no offset whose id is the unknown-zone id,
// so the id has to be compared; without that a misspelt name would quietly show GMT.
std::unique_ptr<icu::TimeZone> CreateKnownZone(std::string_view id)
{
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), id.size()))));
    if (!zone)
    {
        return nullptr;
    }
    icu::UnicodeString resolved;
    zone->getID(resolved);
    if (resolved == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID, -1, US_INV))
    {
        return nullptr;
    }
    return zone;
}

// The table is searched first, so a name that is both an abbreviation and an ICU id takes the
// table's meaning: "EST" gives New York time, including its summer time, not a fixed offset. The
// match is exact, so "est" goes straight to ICU.
std::unique_ptr<icu::TimeZone> ResolveNamedZone(std::string_view name)
{
    for (const auto& [abbreviation, zoneId] : kZoneAbbreviations)
    {
        if (abbreviation == name)
        {
            return CreateKnownZone(zoneId);
        }
    }
    return CreateKnownZone(name);
}

bool IsLeapYear(std::int64_t year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t DaysInMonth(std::int64_t year, std::int64_t month) noexcept
{
    // The month must already be within 1 to 12, since it indexes the table as month - 1.
    constexpr std::array<std::int64_t, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year))
    {
        return 29;
    }
    return kDays[static_cast<std::size_t>(month - 1)];
}

// Days since 1970-01-01 of a proleptic Gregorian civil date.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) noexcept
{
    // The year is taken to start in March, which puts the leap day at its end. January 1970 thus
    // belongs to year 1969.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Rounds down for negative years: y = -1 gives era -1 and yoe 399, where plain division would
    // give era 0 and yoe -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the March-based year, counted from 0: 1 March gives 0 and 29 February gives 337 + 28
    // = 365.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01, era is 4, yoe 369 and doy 306, so doe is
    // 135080 and the result 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::int32_t WeekdayFromDays(std::int64_t days) noexcept
{
    // Day 0 was a Thursday, hence the 4. Below -4 the sum would be negative and its remainder
    // could be too, so the other branch counts back from Saturday: day -5 gives 6, day -11 gives
    // 0.
    if (days >= -4)
    {
        return static_cast<std::int32_t>((days + 4) % 7);
    }
    return static_cast<std::int32_t>(6 - ((-days - 5) % 7));
}

// Checks a decomposed time and stores it with the weekday of its date.
bool StoreValidated(const CivilFields& fields, LocalCalendarTime& out) noexcept
{
    out = {};
    // The month test has to come before DaysInMonth, which relies on it. A leap second reported as
    // 60 is refused here.
    if (fields.month < 1 || fields.month > 12 || fields.day < 1 ||
        fields.day > DaysInMonth(fields.year, fields.month) || fields.hour < 0 || fields.hour > 23 ||
        fields.minute < 0 || fields.minute > 59 || fields.second < 0 || fields.second > 59)
    {
        return false;
    }
    // The year is kept as a signed 16-bit value, whose lowest value marks "no year".
    const auto year = static_cast<std::int16_t>(fields.year);
    if (year == INT16_MIN)
    {
        return false;
    }
    out.year = year;
    out.month = static_cast<std::int32_t>(fields.month);
    out.day = static_cast<std::int32_t>(fields.day);
    out.hour = static_cast<std::int32_t>(fields.hour);
    out.minute = static_cast<std::int32_t>(fields.minute);
    out.second = static_cast<std::int32_t>(fields.second);
    out.weekday = WeekdayFromDays(DaysFromCivil(fields.year, fields.month, fields.day));
    return true;
}

CivilFields FieldsOf(const std::tm& broken) noexcept
{
    // The C library counts years from 1900 and months from 0: tm_year 126 and tm_mon 0 mean
    // January 2026.
    return CivilFields{static_cast<std::int64_t>(broken.tm_year) + 1900,
                       broken.tm_mon + 1,
                       broken.tm_mday,
                       broken.tm_hour,
                       broken.tm_min,
                       broken.tm_sec};
}

void StoreBrokenDown(const std::tm& broken, LocalCalendarTime& out) noexcept
{
    out.year = broken.tm_year + 1900;
    out.month = broken.tm_mon + 1;
    out.day = broken.tm_mday;
    out.hour = broken.tm_hour;
    out.minute = broken.tm_min;
    out.second = broken.tm_sec;
    out.weekday = broken.tm_wday;
}

bool LocalTimeOf(std::time_t seconds, LocalCalendarTime& out) noexcept
{
    out = {};
    std::tm broken{};
    // The year limit keeps tm_year + 1900 from overflowing 32 bits.
    if (::localtime_r(&seconds, &broken) == nullptr || broken.tm_year > INT32_MAX - 1900)
    {
        return false;
    }
    StoreBrokenDown(broken, out);
    return true;
}

} // namespace

bool TryGetLocalCalendarTime(LocalCalendarTime& out) noexcept
{
    out = {};
    const std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1))
    {
        return false;
    }
    return LocalTimeOf(now, out);
}

bool TryGetLocalCalendarTimeFromUnixSeconds(std::uint64_t seconds, LocalCalendarTime& out) noexcept
{
    out = {};
    // Values from 2^63 up turn negative in this cast and would otherwise be taken as dates before
    // 1970.
    if (static_cast<std::int64_t>(seconds) < 0)
    {
        return false;
    }
    return LocalTimeOf(static_cast<std::time_t>(seconds), out);
}

bool TryGetUnixSecondsFromUtcCalendar(const LocalCalendarTime& calendar, std::uint64_t& seconds) noexcept
{
    seconds = 0;
    // The month is counted from 0 below; the lowest month would not fit, and lies
    // millions of years before the epoch anyway.
    if (calendar.year < INT32_MIN + 1900 || calendar.month == INT32_MIN)
    {
        return false;
    }
    // timegm normalises the fields: month 13 of 2025 becomes tm_mon 12 and counts as January 2026.
    std::tm broken{};
    broken.tm_year = calendar.year - 1900;
    broken.tm_mon = calendar.month - 1;
    broken.tm_mday = calendar.day;
    broken.tm_hour = calendar.hour;
    broken.tm_min = calendar.minute;
    broken.tm_sec = calendar.second;
    // timegm answers -1 both for errors and for 1969-12-31 23:59:59; neither is a
    // non-negative result, so both are refused.
    const std::time_t result = ::timegm(&broken);
    if (result < 0)
    {
        return false;
    }
    seconds = static_cast<std::uint64_t>(result);
    return true;
}

bool TryGetCurrentCalendarTime(std::wstring_view timeZoneName, LocalCalendarTime& out) noexcept
{
    out = {};
    try
    {
        std::string name;
        if (!Text::TryWideToUtf8(timeZoneName, name))
        {
            return false;
        }
        // These names are matched exactly, in lower case; "UTC" in capitals goes on to the
        // abbreviation table instead.
        if (name.empty() || name == "local" || name == "system" || name == "system local")
        {
            // The C library follows TZ and /etc/localtime as they are now.
            const std::time_t now = std::time(nullptr);
            std::tm broken{};
            if (now == static_cast<std::time_t>(-1) || ::localtime_r(&now, &broken) == nullptr)
            {
                return false;
            }
            return StoreValidated(FieldsOf(broken), out);
        }
        if (name == "utc" || name == "coordinated universal time")
        {
            const std::time_t now = std::time(nullptr);
            std::tm broken{};
            if (now == static_cast<std::time_t>(-1) || ::gmtime_r(&now, &broken) == nullptr)
            {
                return false;
            }
            return StoreValidated(FieldsOf(broken), out);
        }
        if (!IsWellFormedZoneName(name))
        {
            return false;
        }
        std::unique_ptr<icu::TimeZone> zone = ResolveNamedZone(name);
        if (!zone)
        {
            return false;
        }
        UErrorCode status = U_ZERO_ERROR;
        // The calendar takes ownership of the zone, so the pointer is released to it.
        icu::GregorianCalendar calendar(zone.release(), icu::Locale::getRoot(), status);
        if (U_FAILURE(status))
        {
            return false;
        }
        calendar.setTime(icu::Calendar::getNow(), status);
        CivilFields fields;
        // The extended year is a plain signed number without an era. ICU months start at 0, hence
        // the + 1 below.
        fields.year = calendar.get(UCAL_EXTENDED_YEAR, status);
        fields.month = static_cast<std::int64_t>(calendar.get(UCAL_MONTH, status)) + 1;
        fields.day = calendar.get(UCAL_DATE, status);
        fields.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
        fields.minute = calendar.get(UCAL_MINUTE, status);
        fields.second = calendar.get(UCAL_SECOND, status);
        // ICU calls do nothing once status holds a failure, so one check covers setTime and the
        // reads above.
        if (U_FAILURE(status))
        {
            return false;
        }
        return StoreValidated(fields, out);
    }
    catch (...)
    {
        // An allocation failure must not leave this noexcept function, as that would end the
        // process.
        out = {};
        return false;
    }
}

} // namespace Orvex::Platform::Foundation
