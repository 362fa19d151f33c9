/*
 * Checks how status and result texts are made fit for users. A message or detail is trimmed, cut
 * to length and searched for paths, addresses and technical words; refused text gives way to a
 * fixed sentence, chosen by the status code for messages and the same for all details. Messages
 * that match a default sentence also carry its key, and job results go through the same rules with
 * a code derived from their state. The tests are table-driven where many inputs share one rule,
 * and no state passes from one test to another.
 */
#include "tools/plan/ToolStatus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Tools;

// The sentence for Failed, and also for Unavailable and for codes that are not known, so several
// rows below expect it under different codes.
constexpr std::wstring_view genericFailure = L"Tool operation could not be completed.";
constexpr std::wstring_view genericFailureKey = L"status.8eeb03051baad7ed";

// `expectedKey` is empty where the caller's own text survives, since only default sentences have a
// key.
struct MessageCase
{
    ToolStatusCode code;
    std::wstring_view message;
    std::wstring_view expected;
    std::wstring_view expectedKey;
};

TEST(ToolStatus, MessagesWithPathsAddressesOrTechnicalWordsBecomeTheSentenceOfTheirCode)
{
    // Word rows come in pairs that show where a word ends: digits and underscores belong to it, so
    // "Encoders2" and "Bad_runtime" pass although "encoders" and "runtime" are refused. "Gpus" is
    // not listed either, and its row fails only through the later "gpu". In the last row the line
    // feed becomes one space, while the carriage return, line feed and two spaces become four, as
    // runs are not collapsed.
    const MessageCase cases[] = {
        {ToolStatusCode::Failed, L"Failed to open C:\\Media\\clip.mp4", genericFailure, genericFailureKey},
        {ToolStatusCode::Unavailable, L"Could not open /tmp/clip.mov", genericFailure, genericFailureKey},
        {ToolStatusCode::Unavailable, L"Server unreachable", L"Server unreachable", L""},
        {ToolStatusCode::Failed, L"See https://example.invalid/help", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Share \\\\server\\media", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Saved under /home/someone", genericFailure, genericFailureKey},
        // Whole technical words, in any case of their ASCII letters.
        {ToolStatusCode::Failed, L"The FFmpeg encoder failed", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Encoders2 busy", L"Encoders2 busy", L""},
        {ToolStatusCode::Failed, L"RUNTIME missing", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Bad_runtime setting", L"Bad_runtime setting", L""},
        {ToolStatusCode::Failed, L"Gpus and the gpu", genericFailure, genericFailureKey},
        // Fragments match inside words too.
        {ToolStatusCode::Failed, L"Saved to report.cs", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Press at once", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Press now", L"Press now", L""},
        {ToolStatusCode::Failed, L"Unreturned item", genericFailure, genericFailureKey},
        {ToolStatusCode::Failed, L"Stopped with EXIT CODE 3", genericFailure, genericFailureKey},
        // Only ASCII letters are lowered: a Kelvin sign does not become a "k".
        {ToolStatusCode::Failed, L"Decklin\u212A", L"Decklin\u212A", L""},
        // Blank messages take the sentence of their code; Ok stays empty.
        {ToolStatusCode::InvalidArgument, L" \n\t ", L"Check the selected options and try again.",
         L"status.257c98dc86fe44ca"},
        {ToolStatusCode::Ok, L" \n\t ", L"", L""},
        {ToolStatusCode::Conflict, L"", L"The operation is already in progress.", L"status.0f26d9a5b2b183fa"},
        {ToolStatusCode::NotFound, L"", L"The requested item could not be found.", L"status.be51e069e257eb16"},
        {ToolStatusCode::Busy, L"", L"The tool is busy. Try again shortly.", L"status.a7b3fe278b1ca88d"},
        {ToolStatusCode::ShuttingDown, L"", L"The operation could not continue because the app is closing.",
         L"status.435dda634d57ac94"},
        {ToolStatusCode::Canceled, L"", L"Operation canceled.", L"status.314b9b153a828bdc"},
        {static_cast<ToolStatusCode>(42), L"", genericFailure, genericFailureKey},
        // A caller's own text that is a default sentence carries its key.
        {ToolStatusCode::Ok, L"Operation canceled.", L"Operation canceled.", L"status.314b9b153a828bdc"},
        // Line breaks become spaces, the ends are trimmed (Unicode spaces too), inner runs stay.
        {ToolStatusCode::Failed, L"\u3000 Two\nlines\r\n  here\u00A0", L"Two lines    here", L""},
    };
    for (const auto& c : cases)
    {
        const auto status = MakeToolStatus(c.code, c.message, L"");
        // Replacing the text leaves the code as the caller gave it, even an unknown one such as
        // 42.
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.message, c.expected) << std::wstring(c.message);
        EXPECT_EQ(status.messageKey, c.expectedKey) << std::wstring(c.message);
    }
}

TEST(ToolStatus, EveryTechnicalWordOfTheListIsRefusedAsAWholeWordOnly)
{
    // Singular and plural are listed separately because only whole words match: "codec" alone
    // would let "codecs" through.
    for (const std::wstring word :
         {L"abi",       L"appdata",  L"cef",        L"chromium",    L"codec",   L"codecs",   L"contract",  L"d3d",
          L"database",  L"decklink", L"descriptor", L"descriptors", L"dll",     L"driver",   L"drivers",   L"dxgi",
          L"encoder",   L"encoders", L"executable", L"ffmpeg",      L"flags",   L"gpu",      L"handle",    L"handles",
          L"hash",      L"http",     L"hwnd",       L"ice",         L"interop", L"manifest", L"metal",     L"mux",
          L"native",    L"ndi",      L"omt",        L"payload",     L"pipe",    L"process",  L"processes", L"provider",
          L"providers", L"runtime",  L"runtimes",   L"schema",      L"sdk",     L"sdp",      L"sqlite",    L"stride",
          L"texture",   L"textures", L"url",        L"urls",        L"vosk",    L"vulkan",   L"wayland",   L"websocket",
          L"webrtc",    L"whisper",  L"win32"})
    {
        EXPECT_FALSE(IsToolUserTextSafe(L"The " + word + L" stopped.")) << word;
        // With nothing around it, the word must be recognised with both the start and the end of
        // the text as its borders.
        EXPECT_FALSE(IsToolUserTextSafe(word)) << word;
        // A letter before and a digit after make it part of a longer word, for example "xgpu9",
        // which is allowed.
        EXPECT_TRUE(IsToolUserTextSafe(L"x" + word + L"9 stopped.")) << word;
        // An occurrence inside a word does not hide a later whole one.
        EXPECT_FALSE(IsToolUserTextSafe(word + L"z, " + word)) << word;
    }
}

// A blank detail stays empty under a failure too, unlike a blank message, which takes the sentence
// of its code. Users therefore see no detail where there was none.
TEST(ToolStatus, DetailsAreCapturedWhenUnsafeAndEmptyStaysEmpty)
{
    EXPECT_EQ(SanitizeToolUserDetail(L"Stack trace follows"), L"Diagnostic details were captured.");
    EXPECT_EQ(SanitizeToolUserDetail(L""), L"");
    EXPECT_EQ(SanitizeToolUserDetail(L" \t\n"), L"");
    EXPECT_EQ(SanitizeToolUserDetail(L"  Frame 12 late\n"), L"Frame 12 late");

    // Message and detail are judged separately: this message would pass on its own, yet the detail
    // is still replaced.
    const auto status = MakeToolStatus(ToolStatusCode::Failed, L"Server unreachable", L"Thrown exception");
    EXPECT_EQ(status.detail, L"Diagnostic details were captured.");
}

TEST(ToolStatus, LongTextsAreCutAtFiveHundredCharacters)
{
    const std::wstring exact(500, L'a');
    EXPECT_EQ(SanitizeToolUserMessage(ToolStatusCode::Failed, exact), exact);
    EXPECT_EQ(SanitizeToolUserDetail(exact), exact);

    // One character over the limit: the first 500 are kept, the "b" is dropped and three dots are
    // added, so the result is 503 long. The limit counts the text without the dots.
    const std::wstring longer = std::wstring(500, L'a') + L"b";
    EXPECT_EQ(SanitizeToolUserMessage(ToolStatusCode::Failed, longer), exact + L"...");
    EXPECT_EQ(SanitizeToolUserDetail(longer), exact + L"...");
}

TEST(ToolStatus, LocalizedStatusesKeepTheirKeyUnlessTheTextWasReplaced)
{
    // Only the key is given; the sentence is looked up from it and then passes through the same
    // checks as any other message.
    const auto kept = MakeLocalizedToolStatus(ToolStatusCode::Busy, L"status.a7b3fe278b1ca88d");
    EXPECT_EQ(kept.message, L"The tool is busy. Try again shortly.");
    EXPECT_EQ(kept.messageKey, L"status.a7b3fe278b1ca88d");

    // The generic sentence's key under another code: the key given wins, as its text was kept.
    const auto generic = MakeLocalizedToolStatus(ToolStatusCode::Unavailable, genericFailureKey, L"Frame 3");
    EXPECT_EQ(generic.message, genericFailure);
    EXPECT_EQ(generic.messageKey, genericFailureKey);
    EXPECT_EQ(generic.detail, L"Frame 3");

    // An unknown key throws instead of giving a status with an empty or generic text, so a
    // mistyped key shows up at once.
    EXPECT_THROW(MakeLocalizedToolStatus(ToolStatusCode::Failed, L"status.no-such-key"), std::runtime_error);
}

TEST(ToolStatus, JobResultsTakeTheCodeOfTheirState)
{
    // A state that is not terminal sanitizes as a failure.
    const auto running = MakeToolJobResult(ToolJobState::Running, L"");
    // Only the text is treated as a failure; the state itself is kept. Turning a returned Running
    // into Failed is left to the queue.
    EXPECT_EQ(running.state, ToolJobState::Running);
    EXPECT_EQ(running.message, genericFailure);
    EXPECT_EQ(running.messageKey, genericFailureKey);

    const auto succeeded = MakeToolJobResult(ToolJobState::Succeeded, L"");
    EXPECT_EQ(succeeded.message, L"");
    EXPECT_EQ(succeeded.messageKey, L"");

    // The technical word gets the message refused, and the replacement is the sentence for
    // Canceled, not the generic failure.
    const auto canceled = MakeToolJobResult(ToolJobState::Canceled, L"Killed the ffmpeg process");
    EXPECT_EQ(canceled.message, L"Operation canceled.");
    EXPECT_EQ(canceled.messageKey, L"status.314b9b153a828bdc");

    // The sentence belongs to NotFound while the state is Failed. It stays because the key picks
    // the text, and the state's code would supply one only if that text were blank or refused.
    const auto localized = MakeLocalizedToolJobResult(ToolJobState::Failed, L"status.be51e069e257eb16");
    EXPECT_EQ(localized.state, ToolJobState::Failed);
    EXPECT_EQ(localized.message, L"The requested item could not be found.");
    EXPECT_EQ(localized.messageKey, L"status.be51e069e257eb16");

    // The status's key follows its message into the result.
    const auto fromStatus = ToolJobResultFromStatus(
        ToolJobState::Failed, MakeLocalizedToolStatus(ToolStatusCode::Busy, L"status.a7b3fe278b1ca88d", L"Queue 2"));
    EXPECT_EQ(fromStatus.message, L"The tool is busy. Try again shortly.");
    EXPECT_EQ(fromStatus.messageKey, L"status.a7b3fe278b1ca88d");
    EXPECT_EQ(fromStatus.detail, L"Queue 2");

    // An empty message under Succeeded becomes empty; under Failed the generic sentence.
    ToolStatus blank;
    // The same blank status gives two results, so the state passed in decides the sentence and not
    // the code held in the status.
    EXPECT_EQ(ToolJobResultFromStatus(ToolJobState::Failed, blank).message, genericFailure);
    EXPECT_EQ(ToolJobResultFromStatus(ToolJobState::Succeeded, blank).message, L"");
}

TEST(ToolStatus, KnownKindsAndTerminalStates)
{
    // One number is cast to both enums. The range runs past both ends of the known kinds and
    // includes the gap at 5, a value that is no known kind yet is a terminal state.
    for (std::uint32_t value = 0; value <= 12; ++value)
    {
        const bool known = value >= 1 && value <= 10 && value != 5;
        EXPECT_EQ(IsKnownToolJobKind(static_cast<ToolJobKind>(value)), known) << value;
        EXPECT_EQ(IsTerminalToolJobState(static_cast<ToolJobState>(value)), value >= 3 && value <= 5) << value;
    }
    EXPECT_TRUE(ToolStatusSucceeded(MakeToolStatus(ToolStatusCode::Ok, L"")));
    EXPECT_FALSE(ToolStatusSucceeded(MakeToolStatus(ToolStatusCode::Canceled, L"")));
}

} // namespace
