// JSON bodies of the status commands: the string encoder, numbers in the %g form
// whatever the process locale, and the output and studio mode projections.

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

// The encoder turns wide text into a quoted UTF-8 literal. Only what JSON requires is escaped;
// other characters are written as they are.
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
    // German number formatting writes a decimal comma, so a plain %g would print "0,5", which is
    // not a JSON number. If the system lacks this locale, setlocale leaves the current one in
    // place and the same comparisons run under that.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Six significant digits with trailing zeros dropped: 1234567 rounds to 1.23457e+06, 1.0
    // becomes "1", and small values switch to an exponent.
    const bool written = JsonGeneralNumber(0.333333333) == "0.333333" && JsonGeneralNumber(0.5) == "0.5" &&
                         JsonGeneralNumber(0.0000001) == "1e-07" && JsonGeneralNumber(1.0) == "1" &&
                         JsonGeneralNumber(1234567.0) == "1.23457e+06";
    // The exit code is the only result that reaches the parent process. Leaving through exit also
    // ends the process before the changed locale can affect another test.
    std::exit(written ? 0 : 1);
}

TEST(JsonString, NumbersUseSixSignificantDigitsInAnyLocale)
{
    // In the threadsafe style the child starts the test program afresh and runs only this test up
    // to the death check, instead of carrying on from a forked copy of the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FormatNumbersUnderADecimalCommaLocale(), testing::ExitedWithCode(0), "");
}

TEST(CommandText, StrictConversionsGiveTheEmptyTextForWhatCannotBeConverted)
{
    EXPECT_EQ(WideFromUtf8("caf\xC3\xA9"), L"caf\u00e9");
    // 0xFF cannot occur in UTF-8. The conversion gives nothing at all for such input, so callers
    // never see the valid start "bad" as if it were the whole text.
    EXPECT_EQ(WideFromUtf8("bad\xFF"), L"");
    EXPECT_EQ(Utf8FromWide(L"caf\u00e9"), "caf\xC3\xA9");
    // 0x110000 is one past the last Unicode code point. The value needs a wchar_t wider than 16
    // bits to arrive here unchanged.
    EXPECT_EQ(Utf8FromWide(std::wstring(L"x") + static_cast<wchar_t>(0x110000)), "");
    // Four units hold three characters and the terminator. "abc" just fits; "abcd" would need
    // five, so it is refused, and the array is emptied instead of keeping a cut text or the
    // earlier "abc".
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
    // Neither an empty body nor one with a byte that is not UTF-8 may replace data already stored,
    // so after both calls the first body must still be there.
    SetCommandResponseData(result, "");
    SetCommandResponseData(result, "{\"a\":\"\xFF\"}");
    EXPECT_EQ(OrvexAutomationTest::Ascii(result.data), "{\"a\":1}");
    DisposeCommandResult(result);
}

// Takes a terminated, non-null text. The callers pass string literals, which live for the whole
// program, so the borrowed pointer cannot dangle.
OrvexRuntimeTextView View(const char16_t* text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text;
    view.length = std::char_traits<char16_t>::length(text);
    return view;
}

// Compares the complete body, so order, names and number forms are all pinned. The values are
// chosen so that two mixed-up fields would show.
TEST(ProjectStudioModeStatusData, WritesEveryMemberInOrder)
{
    OrvexRuntimeStudioTransitionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.studioModeEnabled = 1;
    // Any nonzero flag must be written as true, not as its number.
    snapshot.transitionActive = 5;
    snapshot.transitionManual = 0;
    // Kind 0 has no name, so the text becomes "Unknown" while the numeric member beside it still
    // gives the raw value.
    snapshot.selectedTransitionKind = 0;
    snapshot.activeTransitionKind = 8;
    snapshot.selectedDurationMilliseconds = 300;
    snapshot.activeDurationMilliseconds = 500;
    snapshot.progress = 0.333333333;
    snapshot.previewSceneId = View(u"preview");
    snapshot.programSceneId = View(u"pro\"gram");
    // The body renames these two: the transition's program scene is written as the scene it comes
    // from, and its preview scene as the one it goes to.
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

// Fills in just what the projections choose by; the remaining fields start at their defaults, and
// a test sets those it needs.
OrvexRuntimeOutputSessionView Session(std::uint32_t kind, std::uint32_t state, const char16_t* id)
{
    OrvexRuntimeOutputSessionView session{};
    session.struct_size = sizeof(session);
    session.kind = kind;
    session.state = state;
    session.session_id = View(id);
    return session;
}

TEST(ProjectOutputStatusData, WritesTheSessionsOfOneKindInOrderWithTheirCounts)
{
    // A session of kind 1 sits between those of kind 2, so the result shows both that it is
    // skipped and that the others keep their order.
    OrvexRuntimeOutputSessionView sessions[] = {
        Session(2, 3, u"stream-main"),
        Session(1, 3, u"record"),
        Session(2, 6, u"stream-failed"),
        Session(2, 8, u"stream-paused"),
    };
    // A reference into the array the snapshot points at, so these changes are seen by the
    // projection without another copy.
    OrvexRuntimeOutputSessionView& main = sessions[0];
    main.width = 1920;
    main.height = 1080;
    main.frame_rate_numerator = 60000;
    main.frame_rate_denominator = 1001;
    main.include_audio = 7;
    // Larger than 32 bits can hold, so a narrowed counter would be noticed.
    main.video_frames_submitted = 1234567890123ull;
    main.audio_blocks_submitted = 99;
    // Requested and degraded are set while active stays at zero, which tells the three backup
    // members apart in the output.
    main.backup_recording_requested = 1;
    main.backup_recording_degraded = 1;
    main.reconnect_attempts = 3;
    main.next_reconnect_delay_ms = 4000;
    main.last_error = View(u"lost \"peer\"");
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.sessions = sessions;
    snapshot.session_count = 4;

    const std::string body = ProjectOutputStatusData(snapshot, 2);
    EXPECT_EQ(body.substr(0, body.find("\"sessions\"")), "{\"outputKind\":\"Streaming\",\"outputKindValue\":2,");
    EXPECT_NE(body.find("\"sessions\":[{\"sessionId\":\"stream-main\",\"state\":\"Active\",\"stateValue\":3,"
                        "\"active\":true,\"width\":1920,\"height\":1080,\"fpsNumerator\":60000,"
                        "\"fpsDenominator\":1001,\"includeAudio\":true,\"videoFramesSubmitted\":1234567890123,"
                        "\"audioBlocksSubmitted\":99,\"backupRecordingRequested\":true,"
                        "\"backupRecordingActive\":false,\"backupRecordingDegraded\":true,\"reconnectAttempts\":3,"
                        "\"nextReconnectDelayMilliseconds\":4000,\"lastError\":\"lost \\\"peer\\\"\"},"),
              std::string::npos)
        << body;
    // The failed session is written but inactive; the paused one counts as active.
    EXPECT_NE(body.find("{\"sessionId\":\"stream-failed\",\"state\":\"Failed\",\"stateValue\":6,\"active\":false,"),
              std::string::npos);
    EXPECT_NE(body.find("{\"sessionId\":\"stream-paused\",\"state\":\"Paused\",\"stateValue\":8,\"active\":true,"),
              std::string::npos);
    // The search is case-sensitive: the other kind's id "record" must be absent, and member names
    // such as backupRecordingActive do not match it.
    EXPECT_EQ(body.find("record"), std::string::npos);
    // The last bracket ends the session list, so the rest is the summary. Three sessions match
    // kind 2; states 3 and 8 count as active and state 6 does not, which gives 2.
    EXPECT_EQ(body.substr(body.rfind("]")), "],\"matchingCount\":3,\"activeCount\":2,\"active\":true}");
}

TEST(ProjectOutputStatusData, NoSessionOfTheKindAndUnknownValuesStillGiveAWholeBody)
{
    // Kind 9 and state 42 have no names. Such a session is still selected by its number and
    // written with "Unknown" texts, its raw values and an inactive flag.
    OrvexRuntimeOutputSessionView sessions[] = {Session(1, 3, u"record"), Session(9, 42, u"rist")};
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.sessions = sessions;
    snapshot.session_count = 2;
    EXPECT_EQ(ProjectOutputStatusData(snapshot, 5),
              "{\"outputKind\":\"NDI\",\"outputKindValue\":5,\"sessions\":[],\"matchingCount\":0,\"activeCount\":0,"
              "\"active\":false}");
    const std::string rist = ProjectOutputStatusData(snapshot, 9);
    EXPECT_EQ(rist.substr(0, rist.find(",\"width\"")),
              "{\"outputKind\":\"Unknown\",\"outputKindValue\":9,\"sessions\":[{\"sessionId\":\"rist\","
              "\"state\":\"Unknown\",\"stateValue\":42,\"active\":false");
    // The count still says 2, and the recording session would match kind 1. With no array to read,
    // the projection must give an empty list instead of following the null pointer.
    snapshot.sessions = nullptr;
    EXPECT_NE(ProjectOutputStatusData(snapshot, 1).find("\"sessions\":[],\"matchingCount\":0"), std::string::npos);
}

} // namespace
