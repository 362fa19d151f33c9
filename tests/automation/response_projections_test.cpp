// JSON bodies of the status commands: the string encoder, numbers in the %g form
// whatever the process locale, and the studio mode projection.

#include "automation/src/ResponseProjections.h"

#include "automation/src/handlers/CommandText.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{

using namespace Orvex::Native::Automation;

TEST(JsonString, EscapesControlCharactersQuotesAndBackslashesAndKeepsTheRest)
{
    struct Case
    {
        std::wstring text;
        std::string literal;
    };
    const Case cases[] = {
        {L"a\"b\\c\td\x01", "\"a\\\"b\\\\c\\td\\u0001\""},
        {L"\b\f\n\r\x1f\x7f", "\"\\b\\f\\n\\r\\u001f\x7f\""},
        {L"\u00fc/\u20ac", "\"\xC3\xBC/\xE2\x82\xAC\""},
        {L"", "\"\""},
        {std::wstring(L"ok") + static_cast<wchar_t>(0xD800), "\"\""},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(JsonString(entry.text), entry.literal);
    }
}

// The process locale changes only in a process of its own.
void FormatNumbersUnderADecimalCommaLocale()
{
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const bool written = JsonGeneralNumber(0.333333333) == "0.333333" && JsonGeneralNumber(0.5) == "0.5" &&
                         JsonGeneralNumber(0.0000001) == "1e-07" && JsonGeneralNumber(1.0) == "1" &&
                         JsonGeneralNumber(1234567.0) == "1.23457e+06";
    std::exit(written ? 0 : 1);
}

TEST(JsonString, NumbersUseSixSignificantDigitsInAnyLocale)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FormatNumbersUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

TEST(CommandText, StrictConversionsGiveTheEmptyTextForWhatCannotBeConverted)
{
    EXPECT_EQ(WideFromUtf8("caf\xC3\xA9"), L"caf\u00e9");
    EXPECT_EQ(WideFromUtf8("bad\xFF"), L"");
    EXPECT_EQ(Utf8FromWide(L"caf\u00e9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8FromWide(std::wstring(L"x") + static_cast<wchar_t>(0x110000)), "");
    char16_t fixed[4];
    EXPECT_TRUE(CopyFixedText(fixed, L"abc"));
    EXPECT_EQ(std::u16string(fixed), u"abc");
    EXPECT_FALSE(CopyFixedText(fixed, L"abcd"));
    EXPECT_EQ(fixed[0], u'\0');
}

TEST(SetCommandResponseData, AValidBodyReplacesTheDataAndAnInvalidOneLeavesIt)
{
    OrvexAutomationCommandResult result = MakeCommandResult(0, 0, L"");
    SetCommandResponseData(result, "{\"a\":1}");
    EXPECT_EQ(result.dataKind, 4u);
    EXPECT_EQ(OrvexAutomationTest::Ascii(result.data), "{\"a\":1}");
    SetCommandResponseData(result, "");
    SetCommandResponseData(result, "{\"a\":\"\xFF\"}");
    EXPECT_EQ(OrvexAutomationTest::Ascii(result.data), "{\"a\":1}");
    DisposeCommandResult(result);
}

OrvexRuntimeTextView View(const char16_t* text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text;
    view.length = std::char_traits<char16_t>::length(text);
    return view;
}

TEST(ProjectStudioModeStatusData, WritesEveryMemberInOrder)
{
    OrvexRuntimeStudioTransitionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.studioModeEnabled = 1;
    snapshot.transitionActive = 5;
    snapshot.transitionManual = 0;
    snapshot.selectedTransitionKind = 0;
    snapshot.activeTransitionKind = 8;
    snapshot.selectedDurationMilliseconds = 300;
    snapshot.activeDurationMilliseconds = 500;
    snapshot.progress = 0.333333333;
    snapshot.previewSceneId = View(u"preview");
    snapshot.programSceneId = View(u"pro\"gram");
    snapshot.transitionProgramSceneId = View(u"from");
    snapshot.transitionPreviewSceneId = View(u"to");
    snapshot.revision = 42;
    EXPECT_EQ(ProjectStudioModeStatusData(snapshot),
              "{\"studioModeEnabled\":true,\"transitionActive\":true,\"manualTBarActive\":false,"
              "\"selectedKind\":\"Unknown\",\"selectedKindValue\":0,\"activeKind\":\"LumaWipe\","
              "\"activeKindValue\":8,\"selectedDurationMilliseconds\":300,\"activeDurationMilliseconds\":500,"
              "\"progress\":0.333333,\"previewSceneId\":\"preview\",\"programSceneId\":\"pro\\\"gram\","
              "\"transitionFromSceneId\":\"from\",\"transitionToSceneId\":\"to\",\"revision\":42}");
}

} // namespace
