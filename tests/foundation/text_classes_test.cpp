/*
 * Pins down the locale-free character helpers: ASCII case folding, comparison and searching, the
 * ASCII character classes, and the wide-character classes with the trimming built on them. Both
 * tests pass their assertions as a lambda to InCAndGermanLocale, because the expected answers must
 * not depend on the process locale. The first lists single calls; the second runs a table of
 * characters through three predicates and then checks how trimming uses the same sets.
 */
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core::Text;

TEST(AsciiText, CaseRulesFoldOnlyTheAsciiLetters)
{
    Orvex::Tests::InCAndGermanLocale(
        []
        {
            EXPECT_TRUE(EqualsIgnoringAsciiCase(L"Scene 1", L"sCENE 1"));
            // U+00C4 and U+00E4 are one letter in two cases, but neither is ASCII, so they must
            // stay different.
            EXPECT_FALSE(EqualsIgnoringAsciiCase(L"\u00C4rger", L"\u00E4rger"));
            EXPECT_FALSE(EqualsIgnoringAsciiCase(L"scene", L"scenes"));
            EXPECT_TRUE(ContainsIgnoringAsciiCase(L"TopCenter", L"center"));
            EXPECT_TRUE(ContainsIgnoringAsciiCase(L"Middle", L"MIDDLE"));
            // A needle as long as the text still matches, and an empty needle counts as found.
            EXPECT_TRUE(ContainsIgnoringAsciiCase(L"far", L"far") && ContainsIgnoringAsciiCase(L"x", L""));
            EXPECT_FALSE(ContainsIgnoringAsciiCase(L"Cente", L"center"));
            EXPECT_FALSE(ContainsIgnoringAsciiCase(L"\u00C4rger", L"\u00E4rger"));
            EXPECT_FALSE(ContainsIgnoringAsciiCase(L"right", L"rights"));
            EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string_view("Location:"), std::string_view("lOCATION:")));
            // The last bytes, 0x84 and 0xA4, differ by 0x20 just as ASCII cases do, so a fold that
            // flips that bit without a range check would fail here.
            EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string_view("\xC3\x84"), std::string_view("\xC3\xA4")));
            // "@" and "[" sit directly before A and after Z, which exposes a range that is off by
            // one.
            EXPECT_EQ(AsciiLowered(L"\u00C4RGER [Z]@"), L"\u00C4rger [z]@");
            EXPECT_EQ(AsciiLowered(std::string_view("HTTPS://A")), "https://a");
            EXPECT_EQ(AsciiUppered(L"\u00E4rger {a}`"), L"\u00E4RGER {A}`");
            EXPECT_EQ(AsciiUpper(L'\u00FF'), L'\u00FF');
            EXPECT_EQ(AsciiLower('@'), '@');
            EXPECT_EQ(AsciiLower('['), '[');
            EXPECT_TRUE(IsAsciiHexDigit(L'f') && IsAsciiHexDigit(L'F') && IsAsciiHexDigit(L'0'));
            // U+FF10 is the fullwidth zero: a digit in Unicode, but not an ASCII one.
            EXPECT_FALSE(IsAsciiHexDigit(L'g') || IsAsciiHexDigit(L'G') || IsAsciiHexDigit(L'\uFF10'));
            EXPECT_TRUE(IsAsciiAlphanumeric(L'z') && IsAsciiAlphanumeric(L'9'));
            EXPECT_FALSE(IsAsciiAlphanumeric(L'\u00E4') || IsAsciiAlphanumeric(L'_'));
            EXPECT_TRUE(IsAsciiSpace('\t') && IsAsciiSpace('\v') && IsAsciiSpace('\r') && IsAsciiSpace(' '));
            EXPECT_FALSE(IsAsciiSpace('\x1C') || IsAsciiSpace('\x85') || IsAsciiSpace('\xA0') || IsAsciiSpace('\0'));
        });
}

TEST(WideClasses, SpaceAndControlTables)
{
    struct Case
    {
        wchar_t c;
        bool name;
        bool wide;
        bool control;
    };
    // The columns after the character are the answers of IsNameWhiteSpace, IsWideSpace and
    // IsWideControl. U+0085 and U+2028 are both space and control, while U+200B and U+FEFF are
    // neither.
    const std::vector<Case> cases = {
        {L'\t', true, true, true},        {L'\n', true, true, true},       {L'\r', true, true, true},
        {L' ', true, true, false},        {L'\v', false, true, true},      {L'\f', false, true, true},
        {L'\x1C', false, false, true},    {L'\0', false, false, true},     {L'\x7F', false, false, true},
        {L'\u0085', false, true, true},   {L'\u009F', false, false, true}, {L'\u00A0', false, true, false},
        {L'\u1680', false, true, false},  {L'\u2000', false, true, false}, {L'\u200A', false, true, false},
        {L'\u200B', false, false, false}, {L'\u2028', false, true, true},  {L'\u202F', false, true, false},
        {L'\u205F', false, true, false},  {L'\u3000', false, true, false}, {L'a', false, false, false},
        {L'\uFEFF', false, false, false},
    };
    Orvex::Tests::InCAndGermanLocale(
        [&]
        {
            for (const Case& c : cases)
            {
                EXPECT_EQ(IsNameWhiteSpace(c.c), c.name) << static_cast<unsigned>(c.c);
                EXPECT_EQ(IsWideSpace(c.c), c.wide) << static_cast<unsigned>(c.c);
                EXPECT_EQ(IsWideControl(c.c), c.control) << static_cast<unsigned>(c.c);
            }
            EXPECT_EQ(TrimWideSpace(L"\u3000\t a b \u00A0\u2000"), L"a b");
            EXPECT_EQ(TrimNameWhiteSpace(L"\t a b \r\n"), L"a b");
            // Neither U+00A0 nor \v is in the name set, so both ends stay as they are.
            EXPECT_EQ(TrimNameWhiteSpace(L"\u00A0a\v"), L"\u00A0a\v");
            EXPECT_EQ(TrimNameWhiteSpace(L" \t "), L"");
            EXPECT_EQ(TrimWideSpace(L""), L"");
        });
}

} // namespace
