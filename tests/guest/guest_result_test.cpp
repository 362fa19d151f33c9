/*
 * Pins down the texts, keys and numbers that guest results and media settings resolve to. Failure
 * results pass through a text filter that either keeps the caller's sentence or swaps it for a
 * generic one chosen by the error code, and the message key has to agree with whichever text
 * remains. The other tests cover plain conversions: status codes, stage names, the invite flag,
 * single-line texts and the video size, rate and bitrate of a room. None of them needs a session.
 */
#include "runtime/guest/GuestResult.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

TEST(GuestResults, FailureTextRule)
{
    GuestResult result = GuestFailure(GuestErrorCode::InvalidRequest, L"", L"", 0);
    EXPECT_EQ(result.message, L"Guest request could not be applied.");
    EXPECT_EQ(result.messageKey, L"status.0df29d06de0a59c4");
    EXPECT_TRUE(result.detail.empty());
    // A blank message with the Ok code stays empty; the generic sentence is filled in only for
    // failures.
    result = GuestFailure(GuestErrorCode::Ok, L"   ");
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.messageKey.empty());

    struct Case
    {
        GuestErrorCode code;
        const wchar_t* message;
        const wchar_t* expected;
        const wchar_t* key;
    };
    // The error code picks the replacement sentence, and each sentence has its own fixed key. A
    // path, a web address or a long hexadecimal run in the text gives way to it, and the unknown
    // code 9 shares the sentence of OperationFailed. The last row survives, trimmed, and has an
    // empty key because its text is not one of the fixed sentences.
    for (const Case& c : {
             Case{GuestErrorCode::NotFound, L"The peer left.", L"Guest item was not found.", L"status.19cce8395e26a12e"},
             Case{GuestErrorCode::MediaUnavailable, L"Open C:\\guest", L"Guest media is unavailable.",
                  L"status.f348b17ee11d071e"},
             Case{GuestErrorCode::OperationFailed, L"See https://example", L"Guest operation failed.",
                  L"status.238a3506fa203939"},
             Case{GuestErrorCode::OperationFailed, L"Room 0123456789abcdef closed", L"Guest operation failed.",
                  L"status.238a3506fa203939"},
             Case{GuestErrorCode::InvalidRequest, L"Please share your screen.", L"Guest request could not be applied.",
                  L"status.0df29d06de0a59c4"},
             Case{static_cast<GuestErrorCode>(9), L"", L"Guest operation failed.", L"status.238a3506fa203939"},
             Case{GuestErrorCode::NotFound, L"  The guest left the room.  ", L"The guest left the room.", L""},
         })
    {
        result = GuestFailure(c.code, c.message);
        EXPECT_EQ(result.message, c.expected) << c.message;
        EXPECT_EQ(result.messageKey, c.key) << c.message;
    }
    // The detail is cut from 400 to 320 characters, and the native code passes through unchanged.
    result = GuestFailure(GuestErrorCode::OperationFailed, L"The guest left the room.", std::wstring(400, L'x'), 17);
    EXPECT_EQ(result.detail.size(), 320u);
    EXPECT_EQ(result.nativeCode, 17u);
    // Detail and message are filtered separately: the detail is dropped while the message stays.
    result = GuestFailure(GuestErrorCode::OperationFailed, L"The guest left the room.", L"sqlite busy");
    EXPECT_TRUE(result.detail.empty());
    EXPECT_EQ(result.message, L"The guest left the room.");
}

TEST(GuestResults, LocalizedResultsKeepTheirKeyOnlyWhenTheTextSurvives)
{
    // The English text is looked up by its key, and the key is kept because that text passes the
    // filter.
    GuestResult result = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.c0caeb3c917a5a11");
    EXPECT_EQ(result.message, L"Media connection could not be started.");
    EXPECT_EQ(result.messageKey, L"native.c0caeb3c917a5a11");
    // An English text that names a device (it holds "ice") gives way to the generic sentence.
    result = MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.677042893b0ed93d");
    EXPECT_EQ(result.message, L"Guest item was not found.");
    // The key changes along with the text; keeping the old one would bring back the rejected
    // sentence wherever the key is translated.
    EXPECT_EQ(result.messageKey, L"status.19cce8395e26a12e");
}

TEST(GuestResults, StatusCodesStagesAndInviteFlag)
{
    EXPECT_EQ(ToRuntimeStatusCode(GuestErrorCode::Ok), 0);
    EXPECT_EQ(ToRuntimeStatusCode(GuestErrorCode::InvalidRequest), 1);
    EXPECT_EQ(ToRuntimeStatusCode(GuestErrorCode::NotFound), 4);
    EXPECT_EQ(ToRuntimeStatusCode(GuestErrorCode::MediaUnavailable), 8);
    // A value outside the enum gets the same status as MediaUnavailable instead of passing through
    // as 12.
    EXPECT_EQ(ToRuntimeStatusCode(static_cast<GuestErrorCode>(12)), 8);
    EXPECT_EQ(ToDisplayText(GuestParticipantStage::OnScreen), L"On Screen");
    EXPECT_EQ(ToDisplayText(static_cast<GuestParticipantStage>(9)), L"Unknown");
    EXPECT_TRUE(GuestInviteUsesFourK(L"room=a&4k=true"));
    EXPECT_TRUE(GuestInviteUsesFourK(L"4k=true"));
    // The parameter must match as a whole between separators. "x4k=true" would pass a plain
    // substring search and "4k=true1" a prefix test.
    for (const wchar_t* query : {L"", L"4K=true", L"x4k=true", L"4k=true1", L"4k=false"})
    {
        EXPECT_FALSE(GuestInviteUsesFourK(query)) << query;
    }
}

TEST(GuestResults, SingleLineNormalization)
{
    // A run of blanks and line breaks becomes one space, and the ends are dropped.
    EXPECT_EQ(NormalizeGuestDisplayName(L" \t Ada \n\r  Lovelace \t"), L"Ada Lovelace");
    EXPECT_EQ(NormalizeGuestDisplayName(std::wstring(70, L'a')), std::wstring(60, L'a'));
    std::wstring spaced;
    for (int i = 0; i < 60; ++i)
    {
        spaced += i == 0 ? L"b" : L" b";
    }
    // The text is 60 letters and 59 spaces, 119 characters long, yet stays whole, so the limit of
    // 60 is not one on the total length.
    EXPECT_EQ(NormalizeGuestDisplayName(spaced), spaced);
    // The literal is split because "\x01b" would be read as a single escape. The control character
    // vanishes without leaving a space.
    EXPECT_EQ(NormalizeGuestHeadline(L"a\x01" L"b"), L"ab");
    EXPECT_EQ(NormalizeGuestHeadline(std::wstring(130, L'c')).size(), 120u);
}

TEST(GuestResults, MediaTargetsOfRooms)
{
    struct Case
    {
        GuestRoomVideo room;
        GuestMediaTarget expected;
    };
    // Missing values become 1920x1080 at 30. Larger sizes shrink in proportion, and each side is
    // rounded down to an even number: 3x3 gives 2x2. A portrait room is fitted into 2160x3840, so
    // 1080x5000 scales by 0.768 to 829.44 wide and ends at 828. Bitrate and tier follow the
    // resulting size; 3600x2160 stays in tier 2, below full 3840x2160.
    for (const Case& c : {Case{{0, 0, 0}, {1920, 1080, 30, 8000, 1}}, Case{{5000, 3000, 60}, {3600, 2160, 60, 30000, 2}},
                          Case{{3, 3, 1}, {2, 2, 1, 4500, 0}}, Case{{3840, 2160, 90}, {3840, 2160, 60, 68000, 3}},
                          Case{{1080, 5000, 25}, {828, 3840, 25, 8000, 1}}})
    {
        const GuestMediaTarget target = ResolveGuestMediaTarget(c.room);
        EXPECT_EQ(target.width, c.expected.width) << c.room.width;
        EXPECT_EQ(target.height, c.expected.height) << c.room.width;
        EXPECT_EQ(target.frameRate, c.expected.frameRate) << c.room.width;
        EXPECT_EQ(target.bitrateKbps, c.expected.bitrateKbps) << c.room.width;
        EXPECT_EQ(target.qualityTier, c.expected.qualityTier) << c.room.width;
    }
    // With the second argument set, the small portrait room is raised to 2160x3840. Orientation
    // and frame rate still come from the room.
    const GuestMediaTarget capture = ResolveGuestCaptureTarget({720, 1280, 24}, true);
    EXPECT_EQ(capture.width, 2160);
    EXPECT_EQ(capture.height, 3840);
    EXPECT_EQ(capture.frameRate, 24);
    EXPECT_EQ(capture.qualityTier, 3);
}

} // namespace
