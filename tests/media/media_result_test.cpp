/*
 * Checks what the result builders do with the text or key they are given, and how media error
 * codes turn into runtime status codes. MakeMediaResult starts from free text and either swaps it
 * for the generic sentence and its key, or rewrites it and leaves the key empty.
 * MakeLocalizedMediaResult starts from a key and finds the text for it. Both paths are compared
 * with the two constants below, which form a pair and have to change together.
 */
#include "runtime/media/MediaResult.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace Orvex::Native::Media;

constexpr const wchar_t* Generic = L"Media operation could not be completed.";
constexpr const wchar_t* GenericKey = L"status.1399a5710a2e0e83";

TEST(MediaResultTest, TechnicalMessagesBecomeTheGenericSentence)
{
    // The last entry is the generic sentence itself: passing it through the builder again gives
    // the same text, and also the key.
    for (const wchar_t* message : {
             L"Cannot open C:\\media\\clip.mp4", L"Share \\\\server\\clip", L"Open https://example.com/a",
             L"The metallic finish failed", L"FFMPEG failed", L"The Decoder stalled", L"Packet lost",
             L"Locked file", L"No /home/user access", L"lib.so missing", L"SHA-256 differs", L"RESAMPLER broke",
             L"codec context lost", L"Pipewire gone", L"Media operation could not be completed.",
         })
    {
        const MediaResult result = MakeMediaResult(MediaErrorCode::OperationFailed, message);
        EXPECT_EQ(result.message, Generic) << message;
        EXPECT_EQ(result.messageKey, GenericKey) << message;
    }
}

TEST(MediaResultTest, PlainMessagesAreRewrittenButKeepNoKey)
{
    // Words are removed without repairing the capital: "Native clip is ready." becomes "clip is
    // ready.", with a small c.
    const struct
    {
        const wchar_t* given;
        const wchar_t* expected;
    } cases[] = {
        {L"Native clip is ready.", L"clip is ready."},
        {L"The native native clip.", L"The clip."},
        {L"The file was atomically committed and atomically replaced.", L"The file was saved and saved."},
        {L"Media processing components could not be authenticated.",
         L"Media processing components could not be authenticated."},
    };
    for (const auto& c : cases)
    {
        // The detail text and the number 42 go in but must not come out; the code is kept.
        const MediaResult result = MakeMediaResult(MediaErrorCode::Unavailable, c.given, L"detail", 42);
        EXPECT_EQ(result.message, c.expected);
        EXPECT_TRUE(result.messageKey.empty());
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.nativeCode, 0u);
        EXPECT_EQ(result.code, MediaErrorCode::Unavailable);
    }
    // An empty message stays empty and is not replaced by the generic sentence.
    const MediaResult empty = MakeMediaResult(MediaErrorCode::NotFound, L"");
    EXPECT_EQ(empty.code, MediaErrorCode::NotFound);
    EXPECT_TRUE(empty.message.empty());
    EXPECT_TRUE(empty.messageKey.empty());
}

TEST(MediaResultTest, LocalizedResultsCarryTheirKeyOnlyWhenTheTextSurvives)
{
    const MediaResult plain = MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.bd6d5c2ab4f47a65");
    EXPECT_EQ(plain.message, L"Media processing components are unavailable.");
    EXPECT_EQ(plain.messageKey, L"native.bd6d5c2ab4f47a65");

    const MediaResult generic = MakeLocalizedMediaResult(MediaErrorCode::OperationFailed, GenericKey);
    EXPECT_EQ(generic.message, Generic);
    EXPECT_EQ(generic.messageKey, GenericKey);

    // An unknown key throws instead of giving a result with no text.
    EXPECT_THROW(MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.0000000000000000"), std::runtime_error);
}

TEST(MediaResultTest, CodesMapOntoRuntimeStatusCodes)
{
    // The index is the media code and the value its runtime status, so code 5 gives 7 and code 2
    // gives 4.
    const OrvexRuntimeStatusCode expected[] = {0, 1, 4, 8, 8, 7, 8, 8, 8};
    for (std::uint32_t code = 0; code < std::size(expected); ++code)
    {
        EXPECT_EQ(ToRuntimeStatusCode(static_cast<MediaErrorCode>(code)), expected[code]) << code;
        MediaResult result;
        result.code = static_cast<MediaErrorCode>(code);
        EXPECT_EQ(result.Succeeded(), code == 0);
        EXPECT_NE(result.Succeeded(), result.Failed());
    }
    // A value outside the enumeration falls back to 8 and so cannot pass for success.
    EXPECT_EQ(ToRuntimeStatusCode(static_cast<MediaErrorCode>(0xFFFFFFFFu)), 8u);
    EXPECT_TRUE(OkMediaResult().Succeeded());
}

} // namespace
