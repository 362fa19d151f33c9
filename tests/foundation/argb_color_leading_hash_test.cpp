#include "foundation/text/ArgbColor.h"

#include <gtest/gtest.h>

#include <string_view>

namespace
{

using Orvex::Native::Core::Text::ParseArgbColor;

// Texts as long as a colour whose first character is not "#": a reader that skipped
// the first character unchecked would take them for colours, and a stored "XFF0000"
// would then paint red instead of falling back to its default.
TEST(ArgbColorLeadingHash, TextsOfAColoursLengthWithoutTheHashAreRefused)
{
    for (const std::wstring_view text : {L"XFF0000", L"0FF0000", L"FFF0000", L" FF0000", L"x80FF0000", L"080FF0000"})
    {
        EXPECT_FALSE(ParseArgbColor(text).has_value()) << std::wstring(text).size();
    }
    EXPECT_EQ(ParseArgbColor(L"#FF0000"), 0xFFFF0000u);
    EXPECT_EQ(ParseArgbColor(L"#80FF0000"), 0x80FF0000u);
}

} // namespace
