/*
 * Checks the text helpers for output settings: splitting extra FFmpeg arguments, spotting blank
 * text, mapping bus names to ids and comparing without regard to case. The splitter reports
 * failures through a localization key, and the limit tests use those keys to tell which of its
 * checks fired.
 */
#include "runtime/output/OutputText.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;
using Arguments = std::vector<std::wstring>;

TEST(OutputText, ExtraArgumentsSplitLikeASimpleShell)
{
    struct Case
    {
        std::wstring text;
        Arguments expected;
    };
    // Quotes join the token around them and a quote of the other kind inside is plain text, so a'b
    // "c' d gives two arguments. Unlike in a shell, an empty pair of quotes adds no argument. The
    // ideographic space U+3000 separates like a blank.
    const Case cases[] = {
        {L"", {}},
        {L" \t\u3000", {}},
        {L"-preset fast  -g 60", {L"-preset", L"fast", L"-g", L"60"}},
        {L"-metadata title=\"My Show\"", {L"-metadata", L"title=My Show"}},
        {L"a'b \"c' d", {L"ab \"c", L"d"}},
        {L"x '' y", {L"x", L"y"}},
        {L"a\u3000b", {L"a", L"b"}},
    };
    for (const Case& c : cases)
    {
        // The old entry must be gone afterwards, which shows that the splitter replaces the list
        // instead of appending.
        Arguments arguments{L"stale"};
        ASSERT_TRUE(SplitExtraFfmpegArguments(c.text, arguments).Succeeded());
        EXPECT_EQ(arguments, c.expected);
    }
}

TEST(OutputText, ExtraArgumentLimits)
{
    Arguments arguments;
    // One character over the limit of 1024. A token is checked both when a separator ends it and
    // when the text ends, and the two places use different keys.
    const std::wstring longToken(1025, L'x');
    EXPECT_EQ(SplitExtraFfmpegArguments(longToken + L" y", arguments).localizationKey, L"native.a398e9c099b2ba8f");
    EXPECT_EQ(SplitExtraFfmpegArguments(L"y " + longToken, arguments).localizationKey,
              L"native.OutputCoordinator.84a475d8bed2");
    EXPECT_TRUE(SplitExtraFfmpegArguments(std::wstring(1024, L'x'), arguments).Succeeded());
    std::wstring many;
    for (int i = 0; i < 129; ++i)
    {
        many += L"a ";
    }
    EXPECT_EQ(SplitExtraFfmpegArguments(many, arguments).localizationKey, L"native.30ce04dd56e71fa6");
    // Without the last blank, the 129th token ends with the text and meets the second count check.
    // Cutting two more characters leaves 128 tokens, which is allowed.
    many.pop_back();
    EXPECT_EQ(SplitExtraFfmpegArguments(many, arguments).localizationKey, L"native.OutputCoordinator.97c730866923");
    EXPECT_TRUE(SplitExtraFfmpegArguments(std::wstring(many.begin(), many.end() - 2), arguments).Succeeded());
    EXPECT_EQ(arguments.size(), 128u);
    // This token is also over 1024 characters, so the different key shows that the length of the
    // whole text is checked first.
    EXPECT_EQ(SplitExtraFfmpegArguments(std::wstring(8193, L'x'), arguments).localizationKey,
              L"native.58da9fa81aa3cf74");
    const OutputResult open = SplitExtraFfmpegArguments(L"-x \"unterminated", arguments);
    EXPECT_EQ(open.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(open.localizationKey, L"native.e1c01f6aa980dbb9");
}

TEST(OutputText, BlankBusesAndComparisons)
{
    EXPECT_TRUE(IsBlank(L""));
    EXPECT_TRUE(IsBlank(L" \u00a0\u2003"));
    EXPECT_FALSE(IsBlank(L" x"));
    // Letters A to H in either case stand for 1 to 8. Other names give 0, the same as "master", so
    // the id alone cannot reveal an unknown name.
    const std::pair<const wchar_t*, std::uint32_t> buses[] = {
        {L"master", 0}, {L"A", 1}, {L"h", 8}, {L"i", 0}, {L"", 0}, {L"ab", 0},
    };
    for (const auto& [name, id] : buses)
    {
        EXPECT_EQ(ToAudioBusId(name), id) << name;
    }
    EXPECT_TRUE(OutputTextEqualsInsensitive(L"ProRes_KS", L"prores_ks"));
    EXPECT_FALSE(OutputTextEqualsInsensitive(L"prores_ks ", L"prores_ks"));
    // Case folding here covers accented letters, not just ASCII.
    EXPECT_TRUE(WideEqualsInsensitive(L"\u00c9T\u00c9", L"\u00e9t\u00e9"));
    EXPECT_TRUE(LowercaseTextContains(L"BT2020nc", L"2020"));
    EXPECT_TRUE(LowercaseTextContains(L"", L""));
    EXPECT_FALSE(LowercaseTextContains(L"bt709", L"2020"));
}

} // namespace
