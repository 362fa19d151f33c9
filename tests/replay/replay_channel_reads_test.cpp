/*
 * Reads pictures and sound back from a replay session and compares them with recordings whose luma
 * rises by 2 a frame, so a luma value tells which frame was read. Two recordings are made once and
 * shared by the suite, while SetUp starts a session and builds a one-event catalog for each test.
 * A test loads a clip or plays a playlist, moves the position by a seek or the fixture's clock,
 * and then reads. Refused reads are compared by message, which also fixes the order in which the
 * input number, the session and the channel are checked.
 */
#include "ReplayLumaRecordings.h"
#include "ReplayPlaybackTestSession.h"

#include "foundation/platform/ApplicationFolders.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

using Op = ReplayPlaybackControlOperation;
using namespace Testing;

// The recordings start 5 s into the replay timeline.
constexpr std::int64_t kRecordingStart = 5 * kSecond;

// Frame n sits at 5 s + n / 30 s on the replay timeline.
constexpr std::int64_t FrameTime(int n)
{
    // Multiplying before dividing keeps the fraction: 15 * kSecond / 30 is half a second, while 15
    // / 30 in integers would be 0. The quotient is rounded down, so the seeks in the tests add
    // 1000 ns to land inside a frame and not on its edge.
    return kRecordingStart + n * kSecond / 30;
}

// Event "e1" recorded on input 1 (5..7 s, luma 16 + 2n) and on input 2, whose clip
// covers only 6..7 s (luma 100 + 2n).
class ReplayChannelReads : public PlaybackSessionTest
{
protected:
    // Runs once before the first test. The folder has to exist before Record gets paths inside it,
    // and the second argument is the luma of frame 0.
    static void SetUpTestSuite()
    {
        folder_ = new Tests::TemporaryFolder();
        input1_ = Record(folder_->Path() / "stream-1.avi", 16);
        input2_ = Record(folder_->Path() / "stream-2.avi", 100);
    }

    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override
    {
        ReplayPlaybackSessionConfig config;
        // The session takes its time from clock_ns_, so playback is driven by the test and not by
        // real time. The lambda holds this and must not be called after the fixture is gone.
        config.render_clock_nanoseconds = [this] { return clock_ns_; };
        config.ffmpeg_runtime_path = FfmpegRoot();
        // A fatal failure here makes googletest skip the test body, so no test goes on with a
        // session that did not start.
        ASSERT_TRUE(session_.Start(config).Succeeded());
        catalog_ = LongClipCatalog();
        // Only the events are replaced. The catalog's playlists stay, and the transition test
        // needs at least one for playlists.back().
        catalog_.events.clear();
        ReplayClipSnapshot one = MakeClip(L"e1", L"e1-1", 1, 5, 7);
        ReplayClipSnapshot two = MakeClip(L"e1", L"e1-2", 2, 6, 7);
        // The segments are set before MakeEvent because the braced list copies both clips; a later
        // change to one or two would not reach the catalog.
        one.segments = {SegmentFor(input1_, 1)};
        two.segments = {SegmentFor(input2_, 2)};
        catalog_.events.push_back(MakeEvent(L"e1", 1, L"", {one, two}));
    }

    // Describes a whole recording, 2 s at 30 frames a second, whatever part a clip uses. Input 2's
    // segment therefore starts at 5 s although its clip starts at 6 s.
    static ReplayBufferSegmentSnapshot SegmentFor(const std::filesystem::path& path, std::uint32_t slot)
    {
        ReplayBufferSegmentSnapshot segment;
        segment.path = path;
        segment.startTime = kRecordingStart;
        segment.endTime = kRecordingStart + 2 * kSecond;
        segment.videoFrames = 60;
        segment.audioBlocks = 100;
        segment.inputSlots = {slot};
        return segment;
    }

    // Uses EXPECT because googletest's ASSERT macros need a function returning void. After a
    // failed read LumaOf still runs, so one fault may be reported more than once.
    int ReadLuma(ReplayChannelId channel = ReplayChannelId::A)
    {
        const ReplayVideoFrameReadResult read = session_.ReadChannelVideoFrame(channel);
        EXPECT_TRUE(read.result.Succeeded()) << read.result.message;
        EXPECT_TRUE(read.has_frame);
        return LumaOf(read.frame);
    }

    // Static because the suite-level functions run without a fixture object. The suite owns the
    // folder through this pointer until TearDownTestSuite deletes it.
    static Tests::TemporaryFolder* folder_;
    static std::filesystem::path input1_;
    static std::filesystem::path input2_;
};

Tests::TemporaryFolder* ReplayChannelReads::folder_ = nullptr;
std::filesystem::path ReplayChannelReads::input1_;
std::filesystem::path ReplayChannelReads::input2_;

TEST_F(ReplayChannelReads, AChannelShowsTheFrameAtItsPosition)
{
    ASSERT_TRUE(LoadClip(L"e1-1").Succeeded());
    EXPECT_EQ(ReadLuma(), 16);
    ASSERT_TRUE(Control(ReplayControlTarget::A, Op::Seek, FrameTime(15) + 1000).Succeeded());
    EXPECT_EQ(ReadLuma(), 16 + 2 * 15);
    ASSERT_TRUE(Control(ReplayControlTarget::A, Op::Play).Succeeded());
    // A third of a second is ten frames, so frame 15 becomes frame 25 with luma 66. The extra 1000
    // ns from the seek keeps the position past that frame's start.
    Advance(kSecond / 3);
    EXPECT_EQ(ReadLuma(), 16 + 2 * 25);
    // At its out point the channel shows the last frame before it.
    Advance(5 * kSecond);
    // The out point is exclusive: the position rests at 7 s, where frame 60 would begin, but the
    // picture is frame 59 with luma 134.
    EXPECT_EQ(session_.Snapshot().channels[0].position_ns, 7 * kSecond);
    EXPECT_EQ(ReadLuma(), 16 + 2 * 59);

    const ReplayVideoFrameReadResult empty = session_.ReadChannelVideoFrame(ReplayChannelId::B);
    EXPECT_EQ(empty.result.message, L"Replay channel has no loaded clip.");
    EXPECT_FALSE(empty.has_frame);
}

TEST_F(ReplayChannelReads, AnotherAngleReadsAtTheNearestPositionItCovers)
{
    // No clip is loaded yet, but the message is about the input: number 0 is refused before the
    // channel is looked at.
    EXPECT_EQ(session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 0).result.message, L"Select a Replay input.");
    ASSERT_TRUE(LoadClip(L"e1-1").Succeeded());
    ASSERT_TRUE(Control(ReplayControlTarget::A, Op::Seek, FrameTime(15) + 1000).Succeeded());
    ReplayVideoFrameReadResult read = session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 2);
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    EXPECT_EQ(LumaOf(read.frame), 100 + 2 * 30) << "input 2 is read from 6 s, where its clip begins";
    // 6.5 s lies inside both clips, so the position is used as it is: frame 45, luma 190.
    ASSERT_TRUE(Control(ReplayControlTarget::A, Op::Seek, FrameTime(45) + 1000).Succeeded());
    read = session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 2);
    EXPECT_EQ(LumaOf(read.frame), 100 + 2 * 45);

    read = session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 5);
    EXPECT_EQ(read.result.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(read.result.message, L"The selected Replay angle is not available for this event.");

    session_.Stop();
    EXPECT_EQ(session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 0).result.message, L"Select a Replay input.")
        << "checked before the session is";
    EXPECT_EQ(session_.ReadChannelVideoFrameForInput(ReplayChannelId::A, 1).result.message,
              L"Replay playback session is not started.");
}

TEST_F(ReplayChannelReads, EveryReadSaysWhyTheChannelCannotBeRead)
{
    // A lambda lets the same three reads run again after Stop, when their messages have to change.
    const auto messages = [this]
    {
        return std::vector<std::wstring>{
            session_.ReadChannelVideoFrames(ReplayChannelId::B).result.message,
            session_.ReadChannelVideoFrameForInput(ReplayChannelId::B, 1).result.message,
            session_.ReadChannelAudioBlocks(ReplayChannelId::B, kRecordingStart, kRecordingStart + 10'000'000, 32, 1, 0)
                .result.message,
        };
    };
    for (const std::wstring& message : messages())
    {
        EXPECT_EQ(message, L"Replay channel has no loaded clip.");
    }
    // Channel B still has no clip, so the new message shows that the session is checked before the
    // channel.
    session_.Stop();
    for (const std::wstring& message : messages())
    {
        EXPECT_EQ(message, L"Replay playback session is not started.");
    }
}

TEST_F(ReplayChannelReads, DuringATransitionBothPicturesAreRead)
{
    TestPlaylist().items = {MakeItem(L"a", L"e1-1", 5, 6), MakeItem(L"b", L"e1-1", 6, 7)};
    ReplayPlaylistPlaybackRequest request = PlaylistRequest();
    request.catalog = catalog_;
    // Must follow the catalog assignment, which would otherwise overwrite these items.
    request.catalog.playlists.back().items = TestPlaylist().items;
    request.default_transition = Fade(1000);
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    // Half a second before the first item ends the one-second fade is half done.
    Advance(kSecond / 2);
    // The incoming item runs from its own in point while the fade lasts. The outgoing picture is
    // at 5.5 s, frame 15, and the incoming one at 6.5 s, frame 45.
    const ReplayChannelVideoReadResult read = session_.ReadChannelVideoFrames(ReplayChannelId::A);
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    ASSERT_TRUE(read.has_frame);
    ASSERT_TRUE(read.transition_has_frame);
    EXPECT_EQ(LumaOf(read.frame), 16 + 2 * 15);
    EXPECT_EQ(LumaOf(read.transition_frame), 16 + 2 * 45);
    EXPECT_DOUBLE_EQ(read.transition_progress, 0.5);
    EXPECT_EQ(read.transition.kind, 2);
}

TEST_F(ReplayChannelReads, AFailedReadOfTheIncomingItemFailsTheWholeRead)
{
    ReplayClipSnapshot broken = MakeClip(L"e1", L"broken", 3, 5, 7);
    // The suite does not record this file, so the clip is listed in the catalog but its media
    // cannot be opened.
    broken.segments = {SegmentFor(folder_->Path() / "missing.avi", 3)};
    catalog_.events[0].clips.push_back(broken);
    ReplayPlaylistItemSnapshot first = MakeItem(L"a", L"e1-1", 5, 7);
    // An out point of 6.5 s puts the fade at 5.5 to 6.5 s. Playback starts before it at 5 s and is
    // in its middle one second later.
    first.out_timestamp_ns = 6'500'000'000;
    ASSERT_TRUE(PlayItems({first, MakeItem(L"b", L"broken", 6, 7)}, Fade(1000)).Succeeded());
    EXPECT_EQ(ReadLuma(), 16) << "before the transition only the channel's own picture is read";
    Advance(kSecond);
    ASSERT_TRUE(session_.Snapshot().channels[0].transition_active);
    // The outgoing picture could be read by itself, but neither is returned, so a caller does not
    // get half a transition.
    const ReplayChannelVideoReadResult read = session_.ReadChannelVideoFrames(ReplayChannelId::A);
    EXPECT_TRUE(read.result.Failed());
    EXPECT_FALSE(read.has_frame);
    EXPECT_FALSE(read.transition_has_frame);
    EXPECT_TRUE(session_.ReadChannelVideoFrame(ReplayChannelId::A).result.Failed());
}

TEST_F(ReplayChannelReads, AudioFollowsTheChannelsInputSwitchAndLevel)
{
    ASSERT_TRUE(LoadClip(L"e1-1").Succeeded());
    // The span is 10 ms from the start of the recording, and 480 sample frames in 10 ms make 48000
    // a second.
    ReplayAudioBlockReadResult full =
        session_.ReadChannelAudioBlocks(ReplayChannelId::A, kRecordingStart, kRecordingStart + 10'000'000, 32, 1, 0);
    ASSERT_TRUE(full.result.Succeeded()) << full.result.message;
    ASSERT_EQ(full.blocks.size(), 1u);
    EXPECT_EQ(full.blocks[0].frame_count, 480);

    ReplayAudioBlockReadResult missing =
        session_.ReadChannelAudioBlocks(ReplayChannelId::A, kRecordingStart, kRecordingStart + 10'000'000, 32, 5, 0);
    EXPECT_EQ(missing.result.message, L"The selected Replay audio input was not recorded for this event.");
    EXPECT_TRUE(missing.blocks.empty());

    // A queued item at level 50 halves every sample of the same span.
    TestPlaylist().items = {MakeItem(L"a", L"e1-1", 5, 7)};
    TestPlaylist().items[0].audio_level_percent = 50.0;
    // Playing on channel B leaves e1-1 loaded on channel A for the audio-off reads at the end.
    ReplayPlaylistPlaybackRequest request = PlaylistRequest(ReplayChannelId::B);
    request.catalog = catalog_;
    ASSERT_TRUE(session_.PlayPlaylist(request).Succeeded());
    const ReplayAudioBlockReadResult half =
        session_.ReadChannelAudioBlocks(ReplayChannelId::B, kRecordingStart, kRecordingStart + 10'000'000, 32, 1, 0);
    ASSERT_TRUE(half.result.Succeeded()) << half.result.message;
    ASSERT_EQ(half.blocks.size(), 1u);
    ASSERT_EQ(half.blocks[0].samples.size(), full.blocks[0].samples.size());
    // Silence would pass the halving check, since 0 * 0.5 is 0. At least one nonzero sample is
    // needed for the comparison to mean something.
    bool heard = false;
    for (std::size_t i = 0; i < half.blocks[0].samples.size(); ++i)
    {
        ASSERT_FLOAT_EQ(half.blocks[0].samples[i], full.blocks[0].samples[i] * 0.5f) << i;
        heard = heard || full.blocks[0].samples[i] != 0.0f;
    }
    EXPECT_TRUE(heard);

    // With audio off nothing is decoded, but an input the event lacks still fails.
    ReplayPlaybackChannelControlRequest off;
    off.channel = ReplayChannelId::A;
    off.audio_enabled = false;
    ASSERT_TRUE(session_.SetChannelAudioEnabled(off).Succeeded());
    // Input 2 has a clip in this event, so it is accepted although the loaded clip is from input
    // 1.
    const ReplayAudioBlockReadResult silent =
        session_.ReadChannelAudioBlocks(ReplayChannelId::A, kRecordingStart, kRecordingStart + 10'000'000, 32, 2, 0);
    EXPECT_TRUE(silent.result.Succeeded()) << silent.result.message;
    EXPECT_TRUE(silent.blocks.empty());
    missing =
        session_.ReadChannelAudioBlocks(ReplayChannelId::A, kRecordingStart, kRecordingStart + 10'000'000, 32, 5, 0);
    EXPECT_EQ(missing.result.message, L"The selected Replay audio input was not recorded for this event.");
}

} // namespace
} // namespace Orvex::Native::Replay
