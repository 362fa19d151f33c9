/*
 * Checks setting values, number and case helpers, UTC timestamps and random identifiers by their
 * visible results. Setting values come from the factories or are put together by hand, and are
 * then compared in both directions. A small parser turns a timestamp back into Unix seconds, so
 * that two clock readings can bracket it; the German locale fixture uses the same parser and
 * helpers to show that their text does not change with the process locale. The identifier tests
 * look at the shape of single results first and then at the variation over 200 draws.
 */
#include "foundation/core/RandomIdentifier.h"
#include "foundation/core/ScalarText.h"
#include "foundation/core/SettingValue.h"
#include "foundation/core/Timestamps.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <locale>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

TEST(SettingValue, FactoriesSetTheKindAndOnlyTheirPayload)
{
    // Fields that do not belong to the chosen kind must stay at zero, false or empty text, so code
    // that reads the wrong one finds a default and not a leftover.
    const SettingValue boolean = SettingValue::Boolean(true);
    EXPECT_EQ(boolean.kind, SettingValueKind::Boolean);
    EXPECT_TRUE(boolean.booleanValue);
    EXPECT_EQ(boolean.int64Value, 0);
    EXPECT_EQ(boolean.doubleValue, 0.0);
    EXPECT_TRUE(boolean.textValue.empty());

    const SettingValue integer = SettingValue::Int64(-7);
    EXPECT_EQ(integer.kind, SettingValueKind::Int64);
    EXPECT_EQ(integer.int64Value, -7);
    EXPECT_FALSE(integer.booleanValue);
    EXPECT_EQ(integer.doubleValue, 0.0);

    const SettingValue real = SettingValue::Double(0.95);
    EXPECT_EQ(real.kind, SettingValueKind::Double);
    EXPECT_EQ(real.doubleValue, 0.95);
    EXPECT_EQ(real.int64Value, 0);

    const SettingValue text = SettingValue::Text(L"Hello");
    EXPECT_EQ(text.kind, SettingValueKind::Text);
    EXPECT_EQ(text.textValue, L"Hello");
    EXPECT_FALSE(text.booleanValue);

    // A secret reference keeps its name in textValue, the same field plain text uses, so kind
    // alone tells the two apart.
    const SettingValue secret = SettingValue::SecretReference(L"secret_1");
    EXPECT_EQ(secret.kind, SettingValueKind::SecretReference);
    EXPECT_EQ(secret.textValue, L"secret_1");
    EXPECT_EQ(secret.int64Value, 0);
}

// The expected result counts for both operand orders, because the loop compares left with right
// and right with left.
struct EqualsCase
{
    const char* name;
    SettingValue left;
    SettingValue right;
    bool equal;
};

// Sets the kind by a cast, past the factories, for numbers the cases treat as unknown (0 and 6).
// The payload keeps its defaults, so two such values differ in nothing and a false from Equals can
// only come from the kind.
SettingValue WithKind(std::uint32_t kind)
{
    SettingValue value;
    value.kind = static_cast<SettingValueKind>(kind);
    return value;
}

TEST(SettingValue, EqualsComparesKindAndPayload)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text value carries an unrelated 9 in int64Value. Equals has to look at the payload of
    // the kind alone, or this value would differ from a fresh Text(L"a").
    SettingValue textWithStaleNumber = SettingValue::Text(L"a");
    textWithStaleNumber.int64Value = 9;
    const std::vector<EqualsCase> cases = {
        {"same boolean", SettingValue::Boolean(true), SettingValue::Boolean(true), true},
        {"different boolean", SettingValue::Boolean(true), SettingValue::Boolean(false), false},
        {"same integer", SettingValue::Int64(INT64_MIN), SettingValue::Int64(INT64_MIN), true},
        {"different integer", SettingValue::Int64(1), SettingValue::Int64(2), false},
        {"same double", SettingValue::Double(0.5), SettingValue::Double(0.5), true},
        {"nan never equals nan", SettingValue::Double(nan), SettingValue::Double(nan), false},
        {"zero equals negative zero", SettingValue::Double(0.0), SettingValue::Double(-0.0), true},
        {"texts differing in case", SettingValue::Text(L"Scene"), SettingValue::Text(L"scene"), false},
        {"same text", SettingValue::Text(L"Sc\u00E8ne"), SettingValue::Text(L"Sc\u00E8ne"), true},
        {"text prefix", SettingValue::Text(L"ab"), SettingValue::Text(L"abc"), false},
        {"unnormalized text", SettingValue::Text(L"\u00E9"), SettingValue::Text(L"e\u0301"), false},
        {"text and secret with one string", SettingValue::Text(L"id_1"), SettingValue::SecretReference(L"id_1"), false},
        {"same secret", SettingValue::SecretReference(L"id_1"), SettingValue::SecretReference(L"id_1"), true},
        {"integer and double", SettingValue::Int64(1), SettingValue::Double(1.0), false},
        {"boolean and integer", SettingValue::Boolean(false), SettingValue::Int64(0), false},
        {"other payload fields ignored", textWithStaleNumber, SettingValue::Text(L"a"), true},
        {"unknown kind 0", WithKind(0), WithKind(0), false},
        {"unknown kind 6", WithKind(6), WithKind(6), false},
    };
    for (const EqualsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left.Equals(c.right), c.equal);
        EXPECT_EQ(c.right.Equals(c.left), c.equal);
    }
}

TEST(ScalarText, ToWideWritesPlainDecimals)
{
    // The typed literals pick the conversion: unsigned 32-bit here, signed 64-bit below.
    // 4294967295 would come out as -1 if it passed through a signed 32-bit type.
    EXPECT_EQ(ToWide(std::uint32_t{0}), L"0");
    EXPECT_EQ(ToWide(std::uint32_t{4294967295u}), L"4294967295");
    EXPECT_EQ(ToWide(std::int64_t{0}), L"0");
    EXPECT_EQ(ToWide(std::int64_t{-42}), L"-42");
    // The minimum has no positive counterpart in 64 bits, so a conversion that negates first and
    // then writes digits would overflow here.
    EXPECT_EQ(ToWide(std::numeric_limits<std::int64_t>::min()), L"-9223372036854775808");
    EXPECT_EQ(ToWide(std::numeric_limits<std::int64_t>::max()), L"9223372036854775807");
}

TEST(ScalarText, ToLowerInvariantLowersOnlyAsciiCapitals)
{
    EXPECT_EQ(ToLowerInvariant(L"B"), L"b");
    EXPECT_EQ(ToLowerInvariant(L"\u00C4"), L"\u00C4");
    EXPECT_EQ(ToLowerInvariant(L"AZaz09@[`{ \u0130I"), L"azaz09@[`{ \u0130i");
    EXPECT_EQ(ToLowerInvariant(L""), L"");
    EXPECT_EQ(ToLowerInvariant(L"CLIP.MP4"), L"clip.mp4");
}

// Reads "YYYY-MM-DDTHH:MM:SSZ" back into Unix seconds; -1 when the shape is wrong.
long long ParseTimestamp(const std::wstring& text)
{
    // The length is tested first, and || stops there, so the fixed positions after it are read
    // only in a text of 20 characters.
    if (text.size() != 20 || text[4] != L'-' || text[7] != L'-' || text[10] != L'T' || text[13] != L':' ||
        text[16] != L':' || text[19] != L'Z')
    {
        return -1;
    }
    // Builds a decimal from a run of digits, so "2024" grows as 2, 20, 202, 2024. A character that
    // is not an ASCII digit ends it with -1.
    auto number = [&](std::size_t at, std::size_t length)
    {
        long long value = 0;
        for (std::size_t i = at; i < at + length; ++i)
        {
            if (text[i] < L'0' || text[i] > L'9')
            {
                return -1LL;
            }
            value = value * 10 + (text[i] - L'0');
        }
        return value;
    };
    std::tm broken{};
    // std::tm counts years from 1900 and months from 0: "2024-03" becomes 124 and 2.
    broken.tm_year = static_cast<int>(number(0, 4) - 1900);
    broken.tm_mon = static_cast<int>(number(5, 2) - 1);
    broken.tm_mday = static_cast<int>(number(8, 2));
    broken.tm_hour = static_cast<int>(number(11, 2));
    broken.tm_min = static_cast<int>(number(14, 2));
    broken.tm_sec = static_cast<int>(number(17, 2));
    // timegm would carry fields that are too large into the next unit, turning month 13 into
    // January of the following year, so they are refused before the call.
    if (broken.tm_mon < 0 || broken.tm_mon > 11 || broken.tm_mday < 1 || broken.tm_mday > 31 || broken.tm_hour > 23 ||
        broken.tm_min > 59 || broken.tm_sec > 59)
    {
        return -1;
    }
    // timegm reads the fields as UTC; mktime would apply the local time zone and shift the result.
    return static_cast<long long>(timegm(&broken));
}

TEST(ScalarText, UtcTimestampNowIsTheCurrentUtcSecond)
{
    // The system clock itself, not time(): that one reads a coarser clock, which can
    // still show the previous second just after the precise one has moved on.
    const auto seconds = []
    {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    // The stamp is taken between two readings, so the test holds even when the second changes
    // during the call: parsed may equal either one.
    const long long before = seconds();
    const std::wstring stamp = UtcTimestampNow();
    const long long after = seconds();
    const long long parsed = ParseTimestamp(stamp);
    ASSERT_NE(parsed, -1) << std::string(stamp.begin(), stamp.end());
    EXPECT_GE(parsed, before);
    EXPECT_LE(parsed, after);
}

// Number formatting and case folding must not follow the process locale, which any
// setlocale call in the process (a plug-in, a toolkit) can change.
class GermanLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp also keeps the test body from running, so a machine without this
        // locale reports a skip and not a false pass.
        if (!locale_.Active())
        {
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        }
    }

private:
    Orvex::Tests::ScopedLocale locale_{Orvex::Tests::kGermanLocale};
};

TEST_F(GermanLocale, ScalarTextIgnoresTheProcessLocale)
{
    // German grouping would give -1.234.567; seven digits leave room for two separators.
    EXPECT_EQ(ToWide(std::int64_t{-1234567}), L"-1234567");
    EXPECT_EQ(ToWide(std::uint32_t{1234567}), L"1234567");
    EXPECT_EQ(ToLowerInvariant(L"\u00C4RGER"), L"\u00C4rger");
    EXPECT_NE(ParseTimestamp(UtcTimestampNow()), -1);
}

bool IsLowerHex(wchar_t ch)
{
    return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f');
}

TEST(RandomIdentifier, IsPrefixUnderscoreAndAVersionFourUuidInHex)
{
    struct PrefixCase
    {
        std::wstring prefix;
        std::wstring expectedHead;
    };
    const std::vector<PrefixCase> cases = {{L"", L"id_"}, {L"src", L"src_"}, {L"outp", L"outp_"}};
    for (const PrefixCase& c : cases)
    {
        // The old content must be replaced, not extended; the size check below would notice eight
        // extra characters.
        std::wstring id = L"leftover";
        ASSERT_TRUE(Platform::TryCreateRandomIdentifier(c.prefix, id));
        // 16 random bytes written as hex without dashes make 32 digits. The assertion also ends
        // the test before hex[12] and hex[16] could be read from a shorter text.
        ASSERT_EQ(id.size(), c.expectedHead.size() + 32);
        EXPECT_EQ(id.substr(0, c.expectedHead.size()), c.expectedHead);
        const std::wstring hex = id.substr(c.expectedHead.size());
        for (const wchar_t ch : hex)
        {
            EXPECT_TRUE(IsLowerHex(ch)) << static_cast<int>(ch);
        }
        // Positions 13 and 17 counting from 1: the version and the variant.
        EXPECT_EQ(hex[12], L'4');
        // The top two bits of the variant digit are 10, which leaves 8, 9, a and b.
        EXPECT_NE(std::wstring(L"89ab").find(hex[16]), std::wstring::npos);
    }
}

TEST(RandomIdentifier, DrawsFreshValues)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i)
    {
        std::wstring id;
        ASSERT_TRUE(Platform::TryCreateRandomIdentifier(L"id", id));
        EXPECT_TRUE(seen.insert(id).second) << "repeated identifier";
    }
    // Every hex position outside the fixed nibbles varies across draws.
    for (std::size_t position = 3; position < 35; ++position)
    {
        // "id_" fills indexes 0 to 2, so index 15 is the thirteenth hex digit, the constant 4. The
        // variant digit at index 19 stays in the check, since it can still take four values.
        if (position == 3 + 12)
        {
            continue;
        }
        std::set<wchar_t> values;
        for (const std::wstring& id : seen)
        {
            values.insert(id[position]);
        }
        EXPECT_GT(values.size(), 1u) << position;
    }
}

} // namespace
