#include "foundation/text/CodePointCase.h"

#include <gtest/gtest.h>

#include <clocale>

namespace
{

using namespace Orvex::Native::Core::Text;

TEST(CodePointCase, LowersEveryCodePointWithoutTheProcessLocale)
{
    // A Turkish process locale must not turn "I" into a dotless i.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous == nullptr ? "C" : previous;
    std::setlocale(LC_ALL, "tr_TR.UTF-8");
    // U+0130 lowers to U+0069 alone under the simple mapping; the length never changes.
    EXPECT_EQ(LowerCodePoints(L"COVER \u00C9T\u00C9 \u0130I \u03A3\u039F\u03A6\u0399\u0391 \U00010400"),
              L"cover \u00E9t\u00E9 \u0069i \u03C3\u03BF\u03C6\u03B9\u03B1 \U00010428");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(LowerCodePoints(L"ABC\u00C9\u0130I\U00010400"), L"abc\u00E9\u0069i\U00010428");
    EXPECT_EQ(LowerCodePoints(std::wstring(1, static_cast<wchar_t>(0x80000000u))),
              std::wstring(1, static_cast<wchar_t>(0x80000000u)));
}

TEST(CodePointCase, TrimsWideWhiteSpaceThenLowers)
{
    EXPECT_EQ(TrimLowerCodePoints(L"  Cover \t"), L"cover");
    EXPECT_EQ(TrimLowerCodePoints(L"\u3000\u00A0Fill\u2028"), L"fill");
    EXPECT_EQ(TrimLowerCodePoints(L" \t\n "), L"");
    EXPECT_EQ(TrimLowerCodePoints(L"A b"), L"a b");
}

TEST(CodePointCase, StartCaseCapitalisesTheFirstLetterOrDigitOfEveryRun)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* cased;
    } cases[] = {
        {L"hELLO wORLD", L"Hello World"},
        {L"it's 3RD-rate", L"It'S 3rd-Rate"},                  // digits start and continue runs
        {L"  éCOLE σΟΦ", L"  École Σοφ"}, // beyond ASCII
        {L"ǆemal", L"ǅemal"},                        // a digraph takes its title-case form
        {L"", L""},
        {L"--", L"--"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(StartCaseCodePoints(c.text), c.cased);
    }
    const std::wstring outside(1, static_cast<wchar_t>(0x80000000u));
    EXPECT_EQ(StartCaseCodePoints(outside + L"ab"), outside + L"Ab");
}

TEST(CodePointCase, LettersAndDigitsFollowTheUnicodeCategoriesNotTheLocale)
{
    const struct
    {
        wchar_t character;
        bool letterOrDigit;
    } cases[] = {
        {L'a', true},      {L'Z', true},      {L'7', true},       {L'\u00E9', true}, // é
        {L'\u0436', true}, {L'\u6F22', true}, {L'\u0663', true},  // ж, a CJK ideograph, Arabic-Indic three
        {L'-', false},     {L'_', false},     {L'.', false},      {L' ', false},
        {L'\u00A0', false}, {L'\u00B2', false}, // superscript two is a number but no decimal digit
        {L'\0', false},    {static_cast<wchar_t>(0x110000), false},
    };
    // The C locale of a fresh process knows no letter beyond ASCII; the answer must not change.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous == nullptr ? "C" : previous;
    std::setlocale(LC_ALL, "C");
    for (const auto& c : cases)
    {
        EXPECT_EQ(IsLetterOrDigitCodePoint(c.character), c.letterOrDigit) << static_cast<std::uint32_t>(c.character);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
