/*
 * Checks the digit parsers at their edges: ParseBoundedDecimal yields a number or nothing against
 * an inclusive limit, and HexDigitValue yields 0 to 15 or -1.
 */
#include "foundation/text/Digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace Orvex::Native::Core::Text
{
namespace
{

TEST(DigitsTest, BoundedDecimals)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        const wchar_t* text;
        std::uint64_t limit;
        std::optional<std::uint64_t> value;
    };
    for (const Case& c : {
             // The limit itself is accepted, and leading zeros do not count against it. Values
             // past 64 bits must be refused rather than wrapped: 18446744073709551615 is the
             // largest that fits. U+0661 is a digit, but not an ASCII one.
             Case{L"0", 0, 0},
             Case{L"7", 5, std::nullopt},
             Case{L"65535", 65535, 65535},
             Case{L"65536", 65535, std::nullopt},
             Case{L"00065535", 65535, 65535},
             Case{L"99999999999999999999999999", 65535, std::nullopt},
             Case{L"18446744073709551615", kMax, kMax},
             Case{L"18446744073709551616", kMax, std::nullopt},
             Case{L"", 10, std::nullopt},
             Case{L"+1", 10, std::nullopt},
             Case{L"-1", 10, std::nullopt},
             Case{L" 1", 10, std::nullopt},
             Case{L"1\u0661", 100, std::nullopt},
         })
    {
        EXPECT_EQ(ParseBoundedDecimal(c.text, c.limit), c.value) << c.limit;
    }
}

TEST(DigitsTest, HexDigitValues)
{
    EXPECT_EQ(HexDigitValue('0'), 0);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    // Apart from the space and the nul, these are the direct neighbours of 0-9, A-F and a-f.
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'})
    {
        EXPECT_EQ(HexDigitValue(c), -1) << static_cast<int>(c);
    }
}

} // namespace
} // namespace Orvex::Native::Core::Text
