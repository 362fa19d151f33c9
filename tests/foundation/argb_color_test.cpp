/*
 * Compares ParseArgbColor with a table of texts, where six digits give an opaque colour and eight
 * digits carry the alpha first.
 */
#include "foundation/text/ArgbColor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace
{

using Orvex::Native::Core::Text::ParseArgbColor;

struct ColourCase
{
    std::wstring_view text;
    // An empty optional means refused, which keeps it apart from the valid colour 0.
    std::optional<std::uint32_t> expected;
};

TEST(ArgbColorText, ParsesSixAndEightDigitTextsAndRefusesAnythingElse)
{
    // The last text is split in two because the \x0660 escape would otherwise take the following
    // zeros as further hex digits.
    const ColourCase cases[] = {
        {L"#FF0000", 0xFFFF0000u},
        {L"#ff0000", 0xFFFF0000u},
        {L"#80FF0000", 0x80FF0000u},
        {L"#00000000", 0x00000000u},
        {L"#aBcDeF", 0xFFABCDEFu},
        {L"#66818CF8", 0x66818CF8u},
        {L"#12345678", 0x12345678u},
        {L"FF0000", std::nullopt},
        {L"#FF000", std::nullopt},
        {L"#FF00000", std::nullopt},
        {L"#F00", std::nullopt},
        {L"#GG0000", std::nullopt},
        {L"#FF00G000", std::nullopt},
        {L" #FF0000", std::nullopt},
        {L"#FF0000 ", std::nullopt},
        {L"", std::nullopt},
        {L"#", std::nullopt},
        {L"0xFF0000", std::nullopt},
        {L"#FF\x0660" L"000", std::nullopt}, // a non-ASCII digit
    };
    for (const ColourCase& c : cases)
    {
        EXPECT_EQ(ParseArgbColor(c.text), c.expected) << std::wstring(c.text).size();
    }
}

} // namespace
