/*
 * Tests conversions between Unix seconds and calendar fields: fields read as UTC into seconds,
 * seconds into local time, and the current time in the local or a named zone. Most expected values
 * come from the C library's timegm, gmtime_r and localtime_r, or from fixed numbers. Where a
 * refusal is expected, the output is filled with nonsense first, so a call that leaves it
 * untouched is noticed. A zone's offset is found by reading its calendar as if it were UTC and
 * subtracting the real time.
 */
#include "foundation/platform/TimeFacts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Platform::Foundation;

LocalCalendarTime Calendar(int year, int month, int day, int hour, int minute, int second)
{
    LocalCalendarTime value;
    value.year = year;
    value.month = month;
    value.day = day;
    value.hour = hour;
    value.minute = minute;
    value.second = second;
    return value;
}

// The six fields set here are all nonzero, so ExpectZero fails if a refused call left its output
// alone.
LocalCalendarTime Garbage()
{
    return Calendar(1, 2, 3, 4, 5, 6);
}

void ExpectZero(const LocalCalendarTime& value)
{
    EXPECT_EQ(value.year, 0);
    EXPECT_EQ(value.month, 0);
    EXPECT_EQ(value.day, 0);
    EXPECT_EQ(value.hour, 0);
    EXPECT_EQ(value.minute, 0);
    EXPECT_EQ(value.second, 0);
    EXPECT_EQ(value.weekday, 0);
}

// std::tm counts years from 1900 and months from 0, so March 2026 is tm_year 126 and tm_mon 2. The
// weekday needs no shift: both sides count from Sunday as 0.
void ExpectMatches(const LocalCalendarTime& value, const std::tm& broken)
{
    EXPECT_EQ(value.year, broken.tm_year + 1900);
    EXPECT_EQ(value.month, broken.tm_mon + 1);
    EXPECT_EQ(value.day, broken.tm_mday);
    EXPECT_EQ(value.hour, broken.tm_hour);
    EXPECT_EQ(value.minute, broken.tm_min);
    EXPECT_EQ(value.second, broken.tm_sec);
    EXPECT_EQ(value.weekday, broken.tm_wday);
}

// The calendar fields read as if they were UTC, as Unix seconds.
long long AsUtcSeconds(const LocalCalendarTime& value)
{
    std::tm broken{};
    broken.tm_year = value.year - 1900;
    broken.tm_mon = value.month - 1;
    broken.tm_mday = value.day;
    broken.tm_hour = value.hour;
    broken.tm_min = value.minute;
    broken.tm_sec = value.second;
    // timegm takes the fields as UTC, so the result does not depend on the machine's own zone as
    // it would with mktime.
    return static_cast<long long>(timegm(&broken));
}

// Going to seconds and back makes gmtime_r work out the weekday from the date alone, independently
// of the weekday stored in value.
int WeekdayOfDate(const LocalCalendarTime& value)
{
    const std::time_t seconds = static_cast<std::time_t>(AsUtcSeconds(value));
    std::tm broken{};
    gmtime_r(&seconds, &broken);
    return broken.tm_wday;
}

TEST(UtcCalendarSeconds, ConvertsCivilTimesReadAsUtc)
{
    struct Case
    {
        const char* name;
        LocalCalendarTime calendar;
        bool ok;
        std::uint64_t seconds;
    };
    // Times before 1970 have no unsigned representation and are refused with 0. The 2038 row is
    // 2^31, one more than a signed 32-bit count can hold. In the INT32_MIN rows, taking 1 from the
    // month or 1900 from the year would overflow a 32-bit int.
    const std::vector<Case> cases = {
        {"epoch", Calendar(1970, 1, 1, 0, 0, 0), true, 0},
        {"last second before the epoch", Calendar(1969, 12, 31, 23, 59, 59), false, 0},
        {"long before the epoch", Calendar(1900, 6, 1, 0, 0, 0), false, 0},
        {"ordinary", Calendar(2026, 3, 7, 9, 5, 3), true, 1772874303u},
        {"leap day", Calendar(2000, 2, 29, 12, 0, 0), true, 951825600u},
        {"beyond 32-bit seconds", Calendar(2038, 1, 19, 3, 14, 8), true, 2147483648u},
        {"lowest month", Calendar(2026, INT32_MIN, 1, 0, 0, 0), false, 0},
        {"lowest year", Calendar(INT32_MIN, 1, 1, 0, 0, 0), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No row expects 12345, so a refusal has to write the 0 itself.
        std::uint64_t seconds = 12345;
        EXPECT_EQ(TryGetUnixSecondsFromUtcCalendar(c.calendar, seconds), c.ok);
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(UtcCalendarSeconds, IgnoresTheWeekdayAndRollsOverLikeTimegm)
{
    std::uint64_t plain = 0;
    std::uint64_t withWeekday = 0;
    LocalCalendarTime calendar = Calendar(2026, 3, 7, 9, 5, 3);
    ASSERT_TRUE(TryGetUnixSecondsFromUtcCalendar(calendar, plain));
    // 7 March 2026 is a Saturday, weekday 6, so 3 contradicts the date and must still change
    // nothing.
    calendar.weekday = 3;
    ASSERT_TRUE(TryGetUnixSecondsFromUtcCalendar(calendar, withWeekday));
    EXPECT_EQ(plain, withWeekday);

    std::uint64_t rolled = 0;
    std::uint64_t direct = 0;
    // Month 13 of 2026 carries over into January 2027.
    ASSERT_TRUE(TryGetUnixSecondsFromUtcCalendar(Calendar(2026, 13, 1, 0, 0, 0), rolled));
    ASSERT_TRUE(TryGetUnixSecondsFromUtcCalendar(Calendar(2027, 1, 1, 0, 0, 0), direct));
    EXPECT_EQ(rolled, direct);
}

TEST(LocalCalendar, ConvertsUnixSecondsInTheLocalZone)
{
    // Expected values come from localtime_r, so the test holds in any zone; west of UTC, second 0
    // still falls on 31 December 1969.
    for (const std::uint64_t seconds : {std::uint64_t{0}, std::uint64_t{951825600u}, std::uint64_t{1772874303u}})
    {
        SCOPED_TRACE(seconds);
        LocalCalendarTime value = Garbage();
        ASSERT_TRUE(TryGetLocalCalendarTimeFromUnixSeconds(seconds, value));
        const std::time_t asTime = static_cast<std::time_t>(seconds);
        std::tm expected{};
        ASSERT_NE(localtime_r(&asTime, &expected), nullptr);
        ExpectMatches(value, expected);
    }
}

TEST(LocalCalendar, RefusesSecondsThatAreNegativeAsSigned)
{
    // As signed 64-bit numbers these are the lowest value and -1, the two ends of the negative
    // range.
    for (const std::uint64_t seconds : {std::uint64_t{1} << 63, ~std::uint64_t{0}})
    {
        LocalCalendarTime value = Garbage();
        EXPECT_FALSE(TryGetLocalCalendarTimeFromUnixSeconds(seconds, value));
        ExpectZero(value);
    }
}

TEST(LocalCalendar, ReadsTheCurrentLocalTime)
{
    LocalCalendarTime value = Garbage();
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(TryGetLocalCalendarTime(value));
    const std::time_t after = std::time(nullptr);
    std::tm low{};
    std::tm high{};
    localtime_r(&before, &low);
    localtime_r(&after, &high);
    // The clock is read before and after the call, so a second that ticks over in between is
    // allowed for. All three readings are local fields taken as UTC, which keeps them comparable.
    const long long got = AsUtcSeconds(value);
    EXPECT_GE(got, static_cast<long long>(timegm(&low)));
    EXPECT_LE(got, static_cast<long long>(timegm(&high)));
    EXPECT_EQ(value.weekday, WeekdayOfDate(value));
}

// The zone's offset from UTC now, as seen through TryGetCurrentCalendarTime.
std::optional<long long> ObservedOffset(const std::wstring& zone)
{
    LocalCalendarTime value = Garbage();
    const long long before = static_cast<long long>(std::time(nullptr));
    if (!TryGetCurrentCalendarTime(zone, value))
    {
        ExpectZero(value);
        return std::nullopt;
    }
    const long long after = static_cast<long long>(std::time(nullptr));
    EXPECT_EQ(value.weekday, WeekdayOfDate(value));
    const long long shown = AsUtcSeconds(value);
    // Round away the second that may pass between the readings.
    const long long offset = shown - before;
    EXPECT_LE(shown - after, offset);
    // Half a minute is added away from zero because integer division cuts towards zero. An offset
    // of 19801 becomes 19831 / 60 = 330 minutes, or 19800 seconds; -10799 becomes -10829 / 60 =
    // -180 minutes, or -10800.
    return (offset + (offset >= 0 ? 30 : -30)) / 60 * 60;
}

long long LocalOffsetNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    localtime_r(&now, &broken);
    const long long offset = static_cast<long long>(timegm(&broken)) - static_cast<long long>(now);
    return (offset + (offset >= 0 ? 30 : -30)) / 60 * 60;
}

TEST(NamedZoneCalendar, ResolvesSystemUtcAndNamedZones)
{
    struct Case
    {
        std::wstring name;
        long long offsetSeconds;
    };
    const long long local = LocalOffsetNow();
    // The named zones keep one offset all year, so the numbers hold on any date. Etc/GMT-3 has the
    // reversed sign of the Etc names and lies three hours ahead of UTC, while GMT+05:00 reads as
    // written.
    const std::vector<Case> cases = {
        {L"", local},
        {L"local", local},
        {L"system", local},
        {L"system local", local},
        {L"utc", 0},
        {L"coordinated universal time", 0},
        // Capital UTC is no shortcut, but it is a zone name.
        {L"UTC", 0},
        {L"GMT", 0},
        {L"Asia/Tokyo", 9 * 3600},
        {L"Asia/Kolkata", 5 * 3600 + 1800},
        {L"America/Argentina/Buenos_Aires", -3 * 3600},
        {L"Etc/GMT-3", 3 * 3600},
        {L"GMT+05:00", 5 * 3600},
        {L"JST", 9 * 3600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        const std::optional<long long> offset = ObservedOffset(c.name);
        ASSERT_TRUE(offset.has_value());
        EXPECT_EQ(*offset, c.offsetSeconds);
    }
}

TEST(NamedZoneCalendar, RefusesUnknownAndPathLikeNames)
{
    // The shortcut names match only in their exact lower-case spelling, without stray spaces. The
    // explicit length 4 keeps the null character in the string; cut off there, it would read as
    // the valid name UTC.
    const std::vector<std::wstring> names = {
        L"Not/AZone",
        L"Etc/Unknown",
        L"Coordinated Universal Time",
        L"Local",
        L"utc ",
        L"../../etc/passwd",
        L"/usr/share/zoneinfo/UTC",
        L"Europe/../Europe/Berlin",
        L"./UTC",
        L"Europe//Berlin",
        L"Europe/Berlin/",
        L"Europe\\Berlin",
        L"Asia/Tok\u00F6",
        std::wstring(L"UTC\0", 4),
        std::wstring(1, static_cast<wchar_t>(0xD800)),
        std::wstring(200, L'A'),
    };
    for (const std::wstring& name : names)
    {
        // Narrowing character by character mangles the non-ASCII names, which matters only for the
        // trace text.
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_FALSE(ObservedOffset(name).has_value());
    }
}

} // namespace
