/*
 * Checks the text formatting functions: parsing of the render mode, uppercasing, clock and
 * duration texts, and dates with their zones. Most tests walk a table of inputs and exact results.
 * Texts that depend on the current time cannot be compared that way, so they are matched against a
 * shape by HasShape, or read in pairs through StableReadings and compared with each other. Some
 * tests reach into the Formatting namespace to check the uppercase tables, the custom date
 * patterns and the small helpers directly.
 */
#include "foundation/format/TextFormatting.h"
#include "foundation/format/TextFormattingDetail.h"
#include "foundation/format/UppercaseTables.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace Orvex::Native::Core::Text;
namespace Formatting = Orvex::Native::Core::Text::Formatting;
using Orvex::Platform::Foundation::LocalCalendarTime;

namespace
{

// Makes wide text printable in failure messages. Code units from 0x80 up become "?", so different
// inputs can look alike there.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
    {
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// Matches `text` against a shape: "#" is one digit, "+" one or more digits, "@" one or
// more ASCII letters; any other character stands for itself.
bool HasShape(std::wstring_view text, std::wstring_view shape)
{
    // The recursion ends here: a used-up shape matches only used-up text, so the whole text must
    // fit and not just its beginning.
    if (shape.empty())
    {
        return text.empty();
    }
    const auto isDigit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    const auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    if (shape[0] == L'+' || shape[0] == L'@')
    {
        // The unary plus turns each lambda into a plain function pointer, which gives both
        // branches the same type.
        const auto matches = shape[0] == L'+' ? +isDigit : +isLetter;
        // Tries the shortest run first and lengthens it while the rest of the shape does not fit.
        // For "@day" against "Monday", runs of one and two letters fail, and "Mon" leaves "day",
        // which matches.
        for (std::size_t n = 1; n <= text.size() && matches(text[n - 1]); ++n)
        {
            if (HasShape(text.substr(n), shape.substr(1)))
            {
                return true;
            }
        }
        return false;
    }
    // This must come before text[0] is read below.
    if (text.empty())
    {
        return false;
    }
    const bool ok = shape[0] == L'#' ? isDigit(text[0]) : text[0] == shape[0];
    return ok && HasShape(text.substr(1), shape.substr(1));
}

// Runs `read` until two readings in a row agree (the clock may tick between the two
// texts a test compares), at most a few times, and returns the pair of the last try.
std::pair<std::wstring, std::wstring> StableReadings(const std::function<std::wstring()>& first,
                                                     const std::function<std::wstring()>& second,
                                                     const std::function<std::wstring()>& check)
{
    std::pair<std::wstring, std::wstring> result;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // The check is read before and after the pair. If both values agree, the clock did not
        // tick in between as far as `check` can tell, so the two texts describe the same moment.
        const std::wstring before = check();
        result = {first(), second()};
        if (check() == before)
        {
            break;
        }
    }
    // After five unsettled attempts the last pair is returned anyway, so the caller's comparison
    // can still fail.
    return result;
}

} // namespace

TEST(RenderTextMode, AcceptsEverySpellingAndRejectsOthers)
{
    // Case, outer white space and the separators space, "-" and "_" make no difference. The digits
    // 0 to 4 stand for plain text, countdown, count up, date/time and stopwatch, in that order.
    const struct
    {
        const wchar_t* text;
        RenderTextMode mode;
    } known[] = {
        {L"  Count-Down Timer  ", RenderTextMode::Countdown},
        {L"Date_Time", RenderTextMode::DateTime},
        {L"TIME", RenderTextMode::DateTime},
        {L"date", RenderTextMode::DateTime},
        {L"3", RenderTextMode::DateTime},
        {L"4", RenderTextMode::Stopwatch},
        {L"stop watch timer", RenderTextMode::Stopwatch},
        {L"Text", RenderTextMode::PlainText},
        {L"0", RenderTextMode::PlainText},
        {L"count_up", RenderTextMode::CountUp},
        {L"Count Up Timer", RenderTextMode::CountUp},
        {L"2", RenderTextMode::CountUp},
        {L"\tcountdown\n", RenderTextMode::Countdown},
        {L"1", RenderTextMode::Countdown},
    };
    for (const auto& c : known)
    {
        // Starts from a mode other than the expected one, so that a parser that returns true
        // without writing the result is caught.
        RenderTextMode mode = RenderTextMode::PlainText;
        if (c.mode == RenderTextMode::PlainText)
        {
            mode = RenderTextMode::Stopwatch;
        }
        EXPECT_TRUE(TryParseRenderTextMode(c.text, mode)) << Narrow(c.text);
        EXPECT_EQ(mode, c.mode) << Narrow(c.text);
    }
    for (const wchar_t* unknown : {L"5", L"clock", L"", L"date time x", L"t-e-x-t?", L"\u212Aountdown"})
    {
        // A refused text must leave the caller's mode as it was, which the last check of the loop
        // relies on.
        RenderTextMode mode = RenderTextMode::CountUp;
        EXPECT_FALSE(TryParseRenderTextMode(unknown, mode)) << Narrow(unknown);
        EXPECT_EQ(mode, RenderTextMode::CountUp);
    }
}

TEST(Uppercase, FullUnicodeMapping)
{
    // The result can be longer than the input, since one character may map to several: U+FB03
    // becomes the three letters "FFI". Characters that are already uppercase or have no case pass
    // through unchanged.
    const struct
    {
        std::wstring text;
        std::wstring upper;
    } cases[] = {
        {L"abc xyz 09 {}", L"ABC XYZ 09 {}"},
        {L"\u00DF", L"SS"},
        {L"\u0149", L"\u02BCN"},
        {L"\uFB01", L"FI"},
        {L"\uFB03", L"FFI"},
        {L"\u0131", L"I"},
        {L"\u00E9\u00FF\u00B5", L"\u00C9\u0178\u039C"},
        {L"\u03C9\u0430\u0561", L"\u03A9\u0410\u0531"},
        {L"\u1F80", L"\u1F08\u0399"}, // the full mapping wins over the simple one (U+1F88)
        {L"\U00010428", L"\U00010400"},
        {L"\U0001E922", L"\U0001E900"},
        {L"ABC \u00C9 \u4E2D \u2603", L"ABC \u00C9 \u4E2D \u2603"},
        {L"i\u0307", L"I\u0307"}, // no language rules
        {L"", L""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Uppercase(c.text), c.upper) << Narrow(c.text);
    }
    // Code units that are no scalar values are copied.
    const std::wstring odd{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(-1), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(Uppercase(odd), odd);
}

TEST(Uppercase, TablesAreSortedAndDisjoint)
{
    using namespace Formatting;
    ASSERT_GT(kUppercaseRangeCount, 600u);
    EXPECT_EQ(kUppercaseExpansionCount, 102u);
    for (std::size_t i = 0; i < kUppercaseRangeCount; ++i)
    {
        // No range reaches into ASCII, so the letters a to z cannot get their mapping from this
        // table.
        EXPECT_GT(kUppercaseRanges[i].first, 0x7Fu);
        EXPECT_LE(kUppercaseRanges[i].first, kUppercaseRanges[i].last);
        if (i > 0)
        {
            // Comparing the end of one range with the start of the next proves both the order and
            // the absence of overlap.
            EXPECT_LT(kUppercaseRanges[i - 1].last, kUppercaseRanges[i].first) << i;
        }
    }
    for (std::size_t i = 0; i < kUppercaseExpansionCount; ++i)
    {
        const auto& e = kUppercaseExpansions[i];
        // An expansion yields two or three code points; a mapping to a single one has no place in
        // this table.
        EXPECT_GE(e.count, 2u);
        EXPECT_LE(e.count, 3u);
        if (i > 0)
        {
            EXPECT_LT(kUppercaseExpansions[i - 1].codePoint, e.codePoint);
        }
        // No code point may be in both tables, or its result would depend on which one is
        // consulted first.
        for (std::size_t r = 0; r < kUppercaseRangeCount; ++r)
        {
            EXPECT_FALSE(e.codePoint >= kUppercaseRanges[r].first && e.codePoint <= kUppercaseRanges[r].last)
                << std::hex << e.codePoint;
        }
    }
}

TEST(ClockText, RoundsAndSwitchesToHours)
{
    // Seconds are rounded before they are split, so 3599.5 becomes 3600 and shows as "1:00:00",
    // not "59:60". Negative values and NaN count as zero. The clamped value is 9223372036854775807
    // seconds: 2562047788015215 hours leave 1807 seconds, which is 30:07.
    const struct
    {
        double seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"0:00"},
        {59.5, L"1:00"},
        {59.49, L"0:59"},
        {3599.4, L"59:59"},
        {3599.5, L"1:00:00"},
        {36000, L"10:00:00"},
        {-5, L"0:00"},
        {-0.4, L"0:00"},
        {std::nan(""), L"0:00"},
        {-std::numeric_limits<double>::infinity(), L"0:00"},
        // Beyond the 64-bit range the count is clamped instead of overflowing.
        {std::numeric_limits<double>::infinity(), L"2562047788015215:30:07"},
        {1e300, L"2562047788015215:30:07"},
        {9223372036854775808.0, L"2562047788015215:30:07"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatClockText(c.seconds), c.text) << c.seconds;
    }
}

TEST(DurationText, NamedAndCustomPatterns)
{
    // 90061 seconds are one day, one hour, one minute and one second. In the named patterns the
    // leading unit takes up everything above it: 25 hours, 1501 minutes or 90061 seconds. In other
    // patterns each letter shows only its own part, so "d h m s" gives "1 1 1 1".
    const struct
    {
        double seconds;
        // Matched as a named pattern first; anything else is used as a pattern itself. There a
        // backslash makes the next character literal and is dropped when it comes last, days are
        // not padded, and longer runs of h, m or s pad to two digits.
        const wchar_t* format;
        // Used only when the format is "custom", in any case. A blank one falls back to the
        // automatic format, and outer spaces are trimmed.
        const wchar_t* custom;
        const wchar_t* text;
    } cases[] = {
        {90061, L"auto", L"", L"25:01:01"},
        {90061, L" AUTO ", L"", L"25:01:01"},
        {90061, L"", L"ignored", L"25:01:01"},
        {90061, L"hh:mm:ss", L"", L"25:01:01"},
        {90061, L"h:mm:ss", L"", L"25:01:01"},
        {3661, L"hh:mm:ss", L"", L"01:01:01"},
        {3661, L"h:mm:ss", L"", L"1:01:01"},
        {90061, L"d.hh:mm:ss", L"", L"1.01:01:01"},
        {90061, L"mm:ss", L"", L"1501:01"},
        {61, L"mm:ss", L"", L"01:01"},
        {61, L"m:ss", L"", L"1:01"},
        {90061, L"ss", L"", L"90061"},
        {90061, L"custom", L"", L"25:01:01"},
        {90061, L"Custom", L"  ", L"25:01:01"},
        {90061, L"custom", L" d\\d hh\\h ", L"1d 01h"},
        {90061, L"HH:MM", L"", L"HH:MM"},
        {90061, L"d h m s", L"", L"1 1 1 1"},
        {90061, L"dddd hhh mmmm sss", L"", L"1 01 01 01"},
        {90061, L"MM:SS", L"", L"MM:SS"}, // named patterns compare case-sensitively
        {90061, L"h:mm", L"", L"1:01"},   // hours of the day in a custom pattern
        {90061, L"x\\", L"", L"x"},
        {90061, L"\\\\s", L"", L"\\1"},
        {-10, L"custom", L"hh:mm:ss", L"00:00:00"},
        {59.5, L"ss", L"", L"60"},
        {std::numeric_limits<double>::infinity(), L"ss", L"", L"9223372036854775807"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatDurationText(c.seconds, c.format, c.custom), c.text)
            << Narrow(c.format) << " / " << Narrow(c.custom);
    }
}

TEST(DateTimeCustom, FieldsLiteralsAndEscapes)
{
    LocalCalendarTime calendar;
    calendar.year = 2026;
    calendar.month = 3;
    calendar.day = 7;
    calendar.hour = 14;
    calendar.minute = 5;
    calendar.second = 9;
    calendar.weekday = 6;
    // Each conversion is a snapshot, so the same calendar can be changed and converted again. The
    // changes add up: `early` also has the hour 12 set for `noon`.
    const std::tm afternoon = Formatting::ToBrokenDownTime(calendar);
    calendar.hour = 0;
    const std::tm midnight = Formatting::ToBrokenDownTime(calendar);
    calendar.hour = 12;
    const std::tm noon = Formatting::ToBrokenDownTime(calendar);
    calendar.year = 805;
    const std::tm early = Formatting::ToBrokenDownTime(calendar);
    const std::tm zero{}; // what a time that could not be read gives

    // One to three "y" give the two-digit year, four or more the full year padded to four digits,
    // so 805 becomes "0805". Quotes of either kind enclose literal text, which runs to the end if
    // never closed; a doubled quote only ends one literal and opens the next, hence "its". In
    // "\yyyy\" the first y is literal, the other three give "26", and the final backslash
    // disappears. The zero time shows 1900 and January because std::tm counts years from 1900 and
    // months from 0.
    const struct
    {
        const std::tm* time;
        const wchar_t* pattern;
        const wchar_t* text;
    } cases[] = {
        {&afternoon, L"yyyy-MM-dd HH:mm:ss", L"2026-03-07 14:05:09"},
        {&afternoon, L"y yy yyy yyyyy", L"26 26 26 2026"},
        {&early, L"yyyy yy", L"0805 05"},
        {&afternoon, L"M MM MMM MMMM MMMMM", L"3 03 Mar March March"},
        {&afternoon, L"d dd ddd dddd", L"7 07 Sat Saturday"},
        {&afternoon, L"H HH h hh t tt", L"14 14 2 02 P PM"},
        {&midnight, L"h:mm tt|H", L"12:05 AM|0"},
        {&noon, L"h tt", L"12 PM"},
        {&afternoon, L"m mm s ss", L"5 05 9 09"},
        {&afternoon, L"'Today is' dddd", L"Today is Saturday"},
        {&afternoon, L"\"yyyy\" yyyy", L"yyyy 2026"},
        {&afternoon, L"'it''s' d", L"its 7"},
        {&afternoon, L"'unclosed yyyy", L"unclosed yyyy"},
        {&afternoon, L"\\yyyy\\", L"y26"},
        {&afternoon, L"yyyy-MM-ddTHH:mm:ssZ fz", L"2026-03-07T14:05:09Z fz"},
        {&zero, L"yyyy MMMM d dddd HH:mm:ss tt", L"1900 January 0 Sunday 00:00:00 AM"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Formatting::FormatDateTimeCustom(c.pattern, *c.time), c.text) << Narrow(c.pattern);
    }

    // Out-of-range months and weekdays are clamped before they index the name tables.
    calendar.month = 13;
    calendar.weekday = 9;
    EXPECT_EQ(Formatting::FormatDateTimeCustom(L"MMMM dddd", Formatting::ToBrokenDownTime(calendar)),
              L"December Saturday");
    // The lower ends: month 0 becomes January and weekday -3 becomes Sunday, which is day 0.
    calendar.month = 0;
    calendar.weekday = -3;
    EXPECT_EQ(Formatting::FormatDateTimeCustom(L"MMM ddd", Formatting::ToBrokenDownTime(calendar)), L"Jan Sun");
}

TEST(DateTimeText, StandardFormatsAndZones)
{
    // "o" carries the trailing "Z" only when the zone is UTC, whereas "s" leaves it out even then
    // and "u" has it even with an empty zone.
    const wchar_t* const isoUtc = L"####-##-##T##:##:##Z";
    const wchar_t* const isoLocal = L"####-##-##T##:##:##";
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"o", L"", L"  UTC "), isoUtc));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"O", L"", L"coordinated universal time"), isoUtc));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"o", L"", L"Local"), isoLocal));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"s", L"", L"utc"), isoLocal));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"u", L"", L""), L"####-##-## ##:##:##Z"));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"r", L"", L"Local"), L"@, ## @ #### ##:##:## GMT"));
    // Month, day and hour may have one or two digits here, and "@M" stands for AM or PM.
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"G", L"", L""), L"+/+/#### +:##:## @M"));
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"D", L"", L""), L"@day, @ +, ####"));
    // "custom" with no pattern falls back to a full date and time.
    EXPECT_TRUE(HasShape(FormatDateTimeText(L"custom", L"", L""), L"####-##-## ##:##:##"));
    // A single letter outside the table is a pattern of its own; so is a longer format.
    EXPECT_EQ(FormatDateTimeText(L"Q", L"", L""), L"Q");
    EXPECT_EQ(FormatDateTimeText(L" 'at' ", L"", L""), L"at");

    // Shows the time down to the second, so StableReadings tries again whenever a second passes
    // between the two texts.
    const auto clock = [] { return FormatDateTimeText(L"yyyy-MM-dd HH:mm:ss", L"", L"utc"); };
    {
        // An empty format is "G".
        const auto [empty, general] = StableReadings([] { return FormatDateTimeText(L"  ", L"", L""); },
                                                     [] { return FormatDateTimeText(L"G", L"", L""); }, clock);
        EXPECT_EQ(empty, general);
    }
    {
        // "r" shows UTC whatever the zone.
        const auto [rfc, utc] = StableReadings(
            [] { return FormatDateTimeText(L"r", L"", L"Asia/Kolkata"); },
            [] { return FormatDateTimeText(L"ddd, dd MMM yyyy HH:mm:ss", L"", L"utc") + L" GMT"; }, clock);
        EXPECT_EQ(rfc, utc);
    }
    {
        // A named zone is used; an unknown one falls back to local time.
        const auto [kolkata, utc] = StableReadings([] { return FormatDateTimeText(L"HH:mm", L"", L"Asia/Kolkata"); },
                                                   [] { return FormatDateTimeText(L"HH:mm", L"", L"UTC"); }, clock);
        // India is five and a half hours ahead of UTC all year, so hours and minutes differ at any
        // time of day.
        EXPECT_NE(kolkata, utc);
        const auto [unknown, local] =
            StableReadings([] { return FormatDateTimeText(L"custom", L"", L" No/Such_Zone "); },
                           [] { return FormatDateTimeText(L"custom", L"", L"system local"); }, clock);
        EXPECT_EQ(unknown, local);
    }
}

TEST(DateTimeText, IgnoresTheProcessLocale)
{
    const Orvex::Tests::ScopedLocale german(Orvex::Tests::kGermanLocale);
    // Without the German locale in force the checks below would prove nothing, so the test is
    // skipped instead of passing.
    if (!german.Active())
    {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    // The fields are year, month, day, hour, minute, second and weekday, where 1 is Monday.
    std::tm time = Formatting::ToBrokenDownTime(LocalCalendarTime{2026, 5, 4, 13, 2, 1, 1});
    EXPECT_EQ(Formatting::FormatDateTimeCustom(L"dddd, MMMM d, yyyy h:mm:ss tt", time),
              L"Monday, May 4, 2026 1:02:01 PM");
    // German number formatting would group the digits as 1.234.567.
    EXPECT_EQ(FormatDurationText(1234567, L"ss", L""), L"1234567");
    EXPECT_EQ(Uppercase(L"\u00E4"), L"\u00C4");
    RenderTextMode mode{};
    EXPECT_FALSE(TryParseRenderTextMode(L"\u00A0TEXT\u00A0x", mode));
}

TEST(FormattingPieces, TrimAndAppendInteger)
{
    EXPECT_EQ(Formatting::Trim(L" \t\u00A0\u3000a b\u2028\n"), L"a b");
    EXPECT_EQ(Formatting::Trim(L"   "), L"");
    // Trimming knows the Unicode spaces, but lowering touches only ASCII letters, so U+00C9 stays
    // uppercase.
    EXPECT_EQ(Formatting::TrimLower(L" MiXed \u00C9 "), L"mixed \u00C9");
    std::wstring out;
    // The last argument is a minimum width: 7 is padded to "007", while 12345 is not cut to two
    // digits. The pieces are joined without separators, so the result reads 007, 12345, 0 and the
    // largest 64-bit value.
    Formatting::AppendInteger(out, 7, 3);
    Formatting::AppendInteger(out, 12345, 2);
    Formatting::AppendInteger(out, 0, 1);
    Formatting::AppendInteger(out, 18446744073709551615ULL, 1);
    EXPECT_EQ(out, L"00712345018446744073709551615");
}
