/*
 * Checks how output failures are worded, keyed and logged, and how capture counters reach a
 * session snapshot. Messages go through MakeOutputResult, which may swap the text for a generic
 * sentence, while the line on stderr carries a hash of the text as it was passed in. That line
 * depends on an environment variable, so its test sets the variable for one scope and captures
 * stderr around one call at a time.
 */
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{

using namespace Orvex::Native::Output;

// The diagnostics switch for one scope, the previous value put back afterwards.
struct DiagnosticsVariable
{
    // Null unsets the variable, which differs from setting it to an empty string; the diagnostics
    // test tries both.
    explicit DiagnosticsVariable(const char* value)
    {
        if (value != nullptr)
        {
            environment.Set("ORVEX_BROADCAST_DIAGNOSTICS", value);
        }
        else
        {
            environment.Unset("ORVEX_BROADCAST_DIAGNOSTICS");
        }
    }
    Orvex::Tests::ScopedEnvironment environment;
};

// Returns what one call writes to stderr. The result itself is dropped because the log line is
// what is tested, and the capture has to start before the call to catch it.
std::string LineFor(OutputErrorCode code, const std::wstring& message, std::uint32_t native)
{
    testing::internal::CaptureStderr();
    MakeOutputResult(code, message, L"detail", native);
    return testing::internal::GetCapturedStderr();
}

TEST(OutputResult, TechnicalMessagesBecomeTheGenericSentenceWithItsKey)
{
    struct Case
    {
        std::wstring message;
        std::wstring expected;
        std::wstring key;
    };
    // The first five rows end in the generic sentence with its key, even the one that already is
    // that sentence. The sixth loses the word "native" in either case and keeps the rest; like the
    // last row, it is not the generic sentence and so has an empty key.
    const Case cases[] = {
        {L"Could not open /home/ann/show.mkv", L"Output could not complete the operation.", L"status.2fc3f1822859a796"},
        {L"Selected hardware video encoder is unavailable.", L"Output could not complete the operation.",
         L"status.2fc3f1822859a796"},
        {L"The recording path is blocked.", L"Output could not complete the operation.", L"status.2fc3f1822859a796"},
        {L"Metal capabilities", L"Output could not complete the operation.", L"status.2fc3f1822859a796"},
        {L"Output could not complete the operation.", L"Output could not complete the operation.",
         L"status.2fc3f1822859a796"},
        {L"Native output stopped. native value", L"output stopped. value", L""},
        {L"Selected output is not ready.", L"Selected output is not ready.", L""},
    };
    for (const Case& c : cases)
    {
        // A detail and a native error of 5 go in so that the checks below can show that neither
        // comes out: detail is empty and nativeError is 0.
        const OutputResult result = MakeOutputResult(OutputErrorCode::Failed, c.message, L"/home/x", 5);
        EXPECT_EQ(result.message, c.expected);
        EXPECT_EQ(result.localizationKey, c.key);
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.nativeError, 0u);
        EXPECT_EQ(result.subcode, 0u);
    }
}

TEST(OutputResult, LocalizedResultsKeepTheirKeyOnlyWhenTheSentenceSurvives)
{
    const OutputResult found =
        MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.OutputCoordinator.688a4173816c", L"id");
    EXPECT_EQ(found.code, OutputErrorCode::NotFound);
    EXPECT_EQ(found.message, L"Selected output was not found.");
    EXPECT_EQ(found.localizationKey, L"native.OutputCoordinator.688a4173816c");

    const OutputResult stopped = MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.aec484b1845c6a30");
    EXPECT_EQ(stopped.message, L"Output process stopped accepting video frames.");
    EXPECT_EQ(stopped.localizationKey, L"native.aec484b1845c6a30");

    // An unknown key throws instead of giving a result without text.
    EXPECT_THROW(MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.output.noSuchKey"), std::exception);
}

TEST(OutputResult, SuccessIsCodeZeroWhateverTheText)
{
    EXPECT_TRUE(OkOutputResult().Succeeded());
    OutputResult odd;
    odd.message = L"text";
    EXPECT_TRUE(odd.Succeeded());
    odd.code = static_cast<OutputErrorCode>(9);
    EXPECT_TRUE(odd.Failed());
    // An empty message stays empty and gets no key; the generic sentence does not fill in for it.
    const OutputResult empty = MakeOutputResult(OutputErrorCode::Failed, L"");
    EXPECT_TRUE(empty.Failed());
    EXPECT_TRUE(empty.message.empty());
    EXPECT_TRUE(empty.localizationKey.empty());
}

// FNV-1a xors in one unit and then multiplies. With a whole wide character as the unit, "abc"
// takes three rounds and gives the same value as its three ASCII bytes; hashing the zero bytes of
// each wide character would change it. Empty text runs no round and leaves the starting value.
TEST(OutputResult, MessageIdIsFnv1aOverWholeCharacters)
{
    EXPECT_EQ(OutputMessageId(L"abc"), 0xe71fa2190541574bULL);
    EXPECT_EQ(OutputMessageId(L""), 0xcbf29ce484222325ULL);
}

TEST(OutputResult, DiagnosticsLinePrintsTheIdOfTheMessageAsPassed)
{
    {
        const DiagnosticsVariable on("1");
        // This text is replaced in the result, as the first row of the technical messages shows,
        // yet the logged id must be the hash of the original.
        const std::wstring message = L"Could not open /home/ann/show.mkv";
        char expected[96];
        std::snprintf(expected, sizeof(expected), "[output-failure] code=6 message_id=%016llx native=17\n",
                      static_cast<unsigned long long>(OutputMessageId(message)));
        EXPECT_EQ(LineFor(OutputErrorCode::Failed, message, 17), expected);
        EXPECT_EQ(LineFor(OutputErrorCode::Failed, L"", 0),
                  "[output-failure] code=6 message_id=cbf29ce484222325 native=0\n");
        // Code None prints nothing even with the switch on.
        EXPECT_EQ(LineFor(OutputErrorCode::None, L"x", 0), "");
    }
    // The switch takes the exact text "1": "true", "01", an empty value and an unset variable all
    // leave the log silent.
    for (const char* value : {"true", "01", "", static_cast<const char*>(nullptr)})
    {
        const DiagnosticsVariable other(value);
        EXPECT_EQ(LineFor(OutputErrorCode::Failed, L"x", 0), "") << (value ? value : "(unset)");
    }
}

TEST(OutputResult, CaptureCountersAddUpAndCopyOnlyTheirFields)
{
    OutputVideoCaptureCounters counters;
    counters.RecordWorkerGpuReadback(100);
    counters.RecordWorkerGpuReadback(200);
    counters.RecordRenderThreadCpuReadback(7);
    counters.RecordSharedTextureCapture();
    counters.RecordWorkerGpuReadbackTimeout();
    OutputSessionSnapshot snapshot;
    // Set beforehand to show that CopyTo leaves a field it does not count alone; 42 must still be
    // there afterwards.
    snapshot.videoFramesSubmitted = 42;
    counters.CopyTo(snapshot);
    EXPECT_EQ(snapshot.workerGpuReadbacks, 2u);
    EXPECT_EQ(snapshot.workerGpuReadbackBytes, 300u);
    EXPECT_EQ(snapshot.renderThreadCpuReadbacks, 1u);
    EXPECT_EQ(snapshot.renderThreadCpuReadbackBytes, 7u);
    EXPECT_EQ(snapshot.sharedTextureCaptures, 1u);
    EXPECT_EQ(snapshot.workerGpuReadbackTimeouts, 1u);
    EXPECT_EQ(snapshot.videoFramesSubmitted, 42u);
}

} // namespace
