/*
 * Checks how a replay result is made and how it is turned into a runtime status. A result starts
 * either from ready text, which is filtered and reworded on the way in, or from a key, whose text
 * is looked up in the catalog. The conversion then carries the code and the text over, while
 * technical detail stays out of what a user reads.
 */
#include "runtime/replay/ReplayResult.h"
#include "runtime/session/ReplayResultStatus.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Replay
{
namespace
{

using Runtime::ReplayResultToRuntimeStatus;
using Runtime::RuntimeCode;

TEST(ReplayResult, AnEmptyMessageStaysEmptyWithoutAKey)
{
    // An empty message is not replaced by the generic sentence, and the code still reaches the
    // status without any text.
    const ReplayResult result = MakeReplayResult(ReplayErrorCode::NotFound, L"");
    EXPECT_TRUE(result.Failed());
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.message_key.empty());
    EXPECT_EQ(ReplayResultToRuntimeStatus(result).code, RuntimeCode::NotFound);
}

TEST(ReplayResult, TechnicalWordingBecomesTheGenericSentenceWithItsKey)
{
    const std::wstring generic(kReplayGenericMessage);
    struct Case
    {
        std::wstring message;
        bool technical;
    };
    // Wording decides, whatever the case of its letters, as the EXCEPTION row shows. Not every
    // path counts as technical: the one under /Users passes unchanged and the one under /home does
    // not. The last row shows that the generic sentence given as plain text still receives its
    // key.
    const Case cases[] = {
        {L"Could not open /Users/ana/Movies/game.mp4.", false},
        {L"Could not open /home/ana/game.mp4.", true},
        {L"Could not open C:\\clips\\game.mp4.", true},
        {L"Fetching https://example.com failed.", true},
        {L"An EXCEPTION happened.", true},
        {L"The capability is missing.", true},
        {L"libavcodec.so could not load.", true},
        {generic, true},
    };
    for (const Case& entry : cases)
    {
        const ReplayResult result = MakeReplayResult(ReplayErrorCode::OperationFailed, entry.message, L"detail", 5);
        if (entry.technical)
        {
            EXPECT_EQ(result.message, generic) << entry.message;
            EXPECT_EQ(result.message_key, kReplayGenericMessageKey) << entry.message;
        }
        else
        {
            EXPECT_EQ(result.message, entry.message);
            EXPECT_TRUE(result.message_key.empty());
        }
        // The detail text and the number 5 passed in above are dropped in both outcomes, even when
        // the message itself is kept.
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.native_error, 0u);
    }
}

TEST(ReplayResult, NativeWordsAreDroppedAndAtomicWritesReadSaved)
{
    const ReplayResult result =
        MakeReplayResult(ReplayErrorCode::OperationFailed,
                         L"Native catalog was not atomically committed; native file atomically replaced.");
    // "Native" goes in either case, and the word after it is not capitalised, so the sentence
    // starts with a small letter. "atomically committed" and "atomically replaced" both become
    // "saved". Rewording is not the generic replacement, so no key is set.
    EXPECT_EQ(result.message, L"catalog was not saved; file saved.");
    EXPECT_TRUE(result.message_key.empty());

    const ReplayResult localized =
        MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.04253e4a5cef600a");
    // Here the key comes first: the text is looked up from it, and the key stays in the result.
    EXPECT_EQ(localized.message, L"Replay session folder is required.");
    EXPECT_EQ(localized.message_key, L"native.04253e4a5cef600a");
}

TEST(ReplayResult, ALocalizedResultConvertsToTheKeysTextAndItsStatus)
{
    const ReplayResult result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.04253e4a5cef600a",
                                                          L"technical detail", 17);
    const Runtime::RuntimeResult status = ReplayResultToRuntimeStatus(result);
    EXPECT_EQ(status.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(status.message, L"Replay session folder is required.");
    // The detail given to the result must not turn up in the status message, which holds the
    // catalog's text alone.
    EXPECT_EQ(status.message.find(L"technical"), std::wstring::npos);
}

TEST(ReplayResult, EveryCodeMapsToItsRuntimeStatus)
{
    // Four codes have a status of their own, and the others come out as Failed. 4000 stands for a
    // value outside the ones known here and must also end as a failure.
    const std::pair<std::uint32_t, RuntimeCode> cases[] = {
        {1, RuntimeCode::InvalidArgument}, {2, RuntimeCode::Failed},   {3, RuntimeCode::NotFound},
        {4, RuntimeCode::Conflict},        {5, RuntimeCode::Failed},   {6, RuntimeCode::Failed},
        {7, RuntimeCode::Failed},          {8, RuntimeCode::TimedOut}, {9, RuntimeCode::Failed},
        {4000, RuntimeCode::Failed},
    };
    for (const auto& [code, expected] : cases)
    {
        const ReplayResult result = MakeReplayResult(static_cast<ReplayErrorCode>(code), L"Replay failed.");
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(ReplayResultToRuntimeStatus(result).code, expected) << code;
    }
    EXPECT_TRUE(ReplayResultToRuntimeStatus(OkReplayResult()).Succeeded());
}

TEST(ReplayResult, AKeyMissingFromTheCatalogGivesTheUnavailableText)
{
    // A key that the catalog does not have still gives a readable sentence, not an empty message
    // or the key itself.
    const ReplayResult result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.not-a-key");
    EXPECT_EQ(result.message, L"Application text is unavailable.");
}

} // namespace
} // namespace Orvex::Native::Replay
