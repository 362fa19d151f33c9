/*
 * Exercises the controls of the two replay channels through a playback session: seeking, speed,
 * direction, queue steps, transitions, frame steps, and the program and preview roles. A test
 * loads a clip or starts a queue, sends requests through Control or directly through
 * ControlChannels, moves playback on with Advance and compares a fresh channel snapshot with exact
 * positions. Steps within a test build on each other, because the session keeps position, speed,
 * queue and direction from one request to the next. Refused requests are followed by checks that
 * the channel is as it was.
 */
#include "ReplayPlaybackTestSession.h"

#include "runtime/replay/ReplayBufferManifest.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace Orvex::Native::Replay
{
namespace
{

using State = ReplayPlaybackChannelState;
using Op = ReplayPlaybackControlOperation;
using Target = ReplayControlTarget;
using namespace Testing;

class ReplayChannelControls : public PlaybackSessionTest
{
protected:
    // Channel A plays c1 between 0 and 3000 s, paused at `position_s`.
    void LoadAt(std::int64_t position_s)
    {
        // The clip has to be loaded before the seek, because a channel without a clip refuses to
        // seek. The position is given in seconds and turned into nanoseconds here.
        ASSERT_TRUE(LoadClip(L"c1").Succeeded());
        ASSERT_TRUE(Control(Target::A, Op::Seek, position_s * kSecond).Succeeded());
    }
};

TEST_F(ReplayChannelControls, RequestsOutsideTheirRangesAreRefused)
{
    LoadAt(5);
    // Targets and operations are kept as bare numbers so the table can hold values outside the
    // accepted ones, such as target 4 or operation 21.
    struct Case
    {
        std::uint32_t target;
        std::uint32_t operation;
        std::int32_t speed;
        const wchar_t* message;
    };
    // Each row has one bad value, so its message shows which check refused it. Speed 0 is refused
    // for operations 18 and 19 but is a valid speed for SetSpeed, as the end of the test shows.
    const Case cases[] = {
        {1, 2, 401, L"Replay playback speed is not valid."},
        {1, 2, -1, L"Replay playback speed is not valid."},
        {1, 6, 401, L"Replay playback speed is not valid."},
        {0, 2, 100, L"Replay playback control target is not valid."},
        {4, 2, 100, L"Replay playback control target is not valid."},
        {1, 0, 100, L"Replay playback control operation is not valid."},
        {1, 21, 100, L"Replay playback control operation is not valid."},
        {1, 18, 0, L"Replay fast playback speed is not valid."},
        {1, 19, 0, L"Replay fast playback speed is not valid."},
    };
    for (const Case& entry : cases)
    {
        ReplayPlaybackTargetControlRequest request;
        request.target = static_cast<Target>(entry.target);
        request.operation = static_cast<Op>(entry.operation);
        request.speed_percent = entry.speed;
        const ReplayResult result = session_.ControlChannels(request);
        EXPECT_EQ(result.code, ReplayErrorCode::InvalidArgument) << entry.operation << " " << entry.speed;
        EXPECT_EQ(result.message, entry.message) << entry.operation << " " << entry.speed;
    }
    // After nine refusals the channel is still merely loaded, so none of them took partial effect.
    EXPECT_EQ(Channel().state, State::Loaded);

    // Speed 0 holds the channel still.
    ASSERT_TRUE(Control(Target::A, Op::Play).Succeeded());
    // The third argument of Control is the position value and the fourth the speed in percent, so
    // this sets speed 0. The channel is playing, yet three seconds later it is still at 5 s.
    ASSERT_TRUE(Control(Target::A, Op::SetSpeed, 0, 0).Succeeded());
    Advance(3 * kSecond);
    EXPECT_EQ(Channel().position_ns, 5 * kSecond);
    EXPECT_EQ(Channel().speed_percent, 0);
}

TEST_F(ReplayChannelControls, AnEmptyChannelCanOnlyBeCleared)
{
    // Clearing an empty channel succeeds and leaves it stopped, so a caller need not check first
    // whether anything is loaded.
    EXPECT_TRUE(Control(Target::A, Op::Clear).Succeeded());
    EXPECT_EQ(Channel().state, State::Stopped);
    for (std::uint32_t operation = 1; operation <= 20; ++operation)
    {
        if (operation == 4 || operation == 11 || operation == 12)
        {
            continue;
        }
        const ReplayResult result = Control(Target::B, static_cast<Op>(operation));
        EXPECT_EQ(result.message, L"Replay channel has no loaded clip.") << operation;
        // The code is InvalidState and not InvalidArgument: the request itself is well formed, and
        // what stops it is that channel B holds no clip.
        EXPECT_EQ(result.code, ReplayErrorCode::InvalidState) << operation;
    }
}

TEST_F(ReplayChannelControls, PositionsStayInsideTheClip)
{
    LoadAt(5);
    struct Case
    {
        Op operation;
        std::int64_t value;
        std::int64_t position_ns;
    };
    // The rows run in sequence, and a relative seek starts where the row before it ended. The
    // largest relative value ends at 3000 s, so the next row, two seconds back, gives 2998 s.
    // Values beyond either end are clamped to it and still succeed, even at the limits of the
    // integer type.
    const Case cases[] = {
        {Op::Seek, 4000 * kSecond, 3000 * kSecond},
        {Op::Seek, -1, 0},
        {Op::SeekRelative, std::numeric_limits<std::int64_t>::min(), 0},
        {Op::SeekRelative, std::numeric_limits<std::int64_t>::max(), 3000 * kSecond},
        {Op::SeekRelative, -2 * kSecond, 2998 * kSecond},
        {Op::SeekFromIn, 7 * kSecond, 7 * kSecond},
        {Op::SeekFromIn, std::numeric_limits<std::int64_t>::max(), 3000 * kSecond},
    };
    for (const Case& entry : cases)
    {
        ASSERT_TRUE(Control(Target::A, entry.operation, entry.value).Succeeded());
        EXPECT_EQ(Channel().position_ns, entry.position_ns) << static_cast<int>(entry.operation) << " " << entry.value;
        EXPECT_EQ(Channel().offset_ns, entry.position_ns);
    }

    // Playing to the end and seeking back pauses the ended channel; Play then rewinds
    // only a stopped or ended channel.
    ASSERT_TRUE(Control(Target::A, Op::Seek, 2999 * kSecond).Succeeded());
    ASSERT_TRUE(Control(Target::A, Op::Play).Succeeded());
    Advance(2 * kSecond);
    EXPECT_EQ(Channel().state, State::Ended);
    ASSERT_TRUE(Control(Target::A, Op::SeekRelative, -kSecond).Succeeded());
    EXPECT_EQ(Channel().state, State::Paused);
    ASSERT_TRUE(Control(Target::A, Op::Play).Succeeded());
    // The seek turned the ended channel into a paused one, so Play carries on from here. Had it
    // still counted as ended, it would have started again at 0.
    EXPECT_EQ(Channel().position_ns, 2999 * kSecond);
    Advance(2 * kSecond);
    ASSERT_TRUE(Control(Target::A, Op::TogglePlayPause).Succeeded());
    EXPECT_EQ(Channel().position_ns, 0) << "an ended channel plays from the start";
    EXPECT_EQ(Channel().state, State::Playing);
    ASSERT_TRUE(Control(Target::A, Op::TogglePlayPause).Succeeded());
    EXPECT_EQ(Channel().state, State::Paused);
}

TEST_F(ReplayChannelControls, FastPlaybackOverridesTheSpeedUntilNormalSpeed)
{
    // The numbers are in and out points in seconds, followed by the item's own speed. Item a plays
    // 0 to 10 s at 150 %, a value different from 100 so that the return to normal speed can be
    // told apart from a reset.
    TestPlaylist().items = {MakeItem(L"a", L"c1", 0, 10, 150), MakeItem(L"b", L"c1", 20, 30)};
    ASSERT_TRUE(session_.PlayPlaylist(PlaylistRequest()).Succeeded());
    EXPECT_EQ(Channel().speed_percent, 150);

    ASSERT_TRUE(Control(Target::A, Op::FastReverse, 0, 300).Succeeded());
    ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_TRUE(channel.reverse);
    EXPECT_EQ(channel.speed_percent, 300);
    EXPECT_EQ(channel.position_ns, 10 * kSecond) << "from the in point, fast reverse starts at the out point";
    Advance(kSecond);
    // One second at 300 % backwards covers three seconds of the clip: 10 - 3 = 7.
    EXPECT_EQ(Channel().position_ns, 7 * kSecond);

    ASSERT_TRUE(Control(Target::A, Op::NormalSpeed).Succeeded());
    EXPECT_EQ(Channel().speed_percent, 150) << "the queue's own speed at the current item";
    ASSERT_TRUE(Control(Target::A, Op::FastForward, 0, 200).Succeeded());
    EXPECT_FALSE(Channel().reverse);
    // The fast speed is kept as an override beside the item's speed. That is what lets NormalSpeed
    // drop it and find 150 % again.
    EXPECT_EQ(session_.ChannelLocked(ReplayChannelId::A).speed_override_percent, 200);
}

TEST_F(ReplayChannelControls, NextAndPreviousMoveThroughTheQueue)
{
    ASSERT_TRUE(LoadClip(L"c1").Succeeded());
    // A single loaded clip is not a queue, so Next has nowhere to go. With both channels targeted
    // and neither holding a queue, the request fails as a whole.
    EXPECT_EQ(Control(Target::Both, Op::NextItem).message,
              L"Start Replay event playback before choosing Next or Previous.");

    TestPlaylist().items = {MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30), MakeItem(L"c", L"c1", 40, 50)};
    ASSERT_TRUE(session_.PlayPlaylist(PlaylistRequest(ReplayChannelId::B)).Succeeded());
    // Channel A still has its clip but no queue. Its state is noted here to show that a request
    // for both channels, carried out on B, leaves A alone.
    const ReplayPlaybackChannelSnapshot channelA = Channel(ReplayChannelId::A);
    ASSERT_TRUE(Control(Target::Both, Op::NextItem).Succeeded()) << "channel A has no queue and is skipped";
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"b");
    EXPECT_EQ(Channel(ReplayChannelId::A).clip_id, channelA.clip_id);
    EXPECT_EQ(Channel(ReplayChannelId::A).state, channelA.state);
    ASSERT_TRUE(Control(Target::B, Op::NextItem).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"c");

    Advance(2 * kSecond);
    const ReplayResult final = Control(Target::B, Op::NextItem);
    EXPECT_EQ(final.message, L"Replay channel is already at the final event.");
    // Item c starts at 40 s and has played for two seconds. The refused Next neither restarts it
    // nor ends it.
    EXPECT_EQ(Channel(ReplayChannelId::B).position_ns, 42 * kSecond);
    // One step back at a time, not to the start of the queue.
    ASSERT_TRUE(Control(Target::B, Op::PreviousItem).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"b");
    ASSERT_TRUE(Control(Target::B, Op::PreviousItem).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"a");
    EXPECT_EQ(Control(Target::B, Op::PreviousItem).message, L"Replay channel is already at the first event.");

    // The request is built by hand because it has to set loop_enabled.
    ReplayPlaybackTargetControlRequest loop;
    loop.target = Target::B;
    loop.operation = Op::SetLoop;
    loop.loop_enabled = true;
    ASSERT_TRUE(session_.ControlChannels(loop).Succeeded());
    ASSERT_TRUE(Control(Target::B, Op::PreviousItem).Succeeded());
    // With looping on, the ends of the queue join: Previous from the first item a goes to the last
    // item c, and Next from c returns to a.
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"c");
    ASSERT_TRUE(Control(Target::B, Op::NextItem).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::B).item_id, L"a");

    // Stop drops the queue.
    ASSERT_TRUE(Control(Target::B, Op::Stop).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::B).state, State::Stopped);
    EXPECT_EQ(Control(Target::B, Op::NextItem).message,
              L"Start Replay event playback before choosing Next or Previous.");
}

TEST_F(ReplayChannelControls, NextWithATransitionOverlapsAndCannotBePressedTwice)
{
    // The fade lasts 2000 ms. Item a would play for ten seconds, so Next at 3 s starts the overlap
    // long before its regular end.
    ASSERT_TRUE(PlayItems({MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30), MakeItem(L"c", L"c1", 40, 50)},
                          Fade(2000))
                    .Succeeded());
    Advance(3 * kSecond);
    ASSERT_TRUE(Control(Target::A, Op::NextItem).Succeeded());
    ReplayPlaybackChannelSnapshot channel = Channel();
    EXPECT_TRUE(channel.transition_active);
    // While the two items overlap, the channel still reports the outgoing one; the id changes when
    // the transition is done.
    EXPECT_EQ(channel.item_id, L"a");
    const ReplayResult again = Control(Target::A, Op::NextItem);
    EXPECT_EQ(again.message, L"Replay event transition is not available.");

    // A paused transition keeps its progress; it goes on when the channel plays.
    Advance(kSecond);
    // One of two seconds gives 0.5. The five paused seconds add nothing, and the half second after
    // Play gives 1.5 / 2 = 0.75.
    EXPECT_DOUBLE_EQ(Channel().transition_progress, 0.5);
    ASSERT_TRUE(Control(Target::A, Op::Pause).Succeeded());
    Advance(5 * kSecond);
    EXPECT_DOUBLE_EQ(Channel().transition_progress, 0.5);
    ASSERT_TRUE(Control(Target::A, Op::Play).Succeeded());
    Advance(500'000'000);
    EXPECT_DOUBLE_EQ(Channel().transition_progress, 0.75);
    Advance(500'000'000);
    channel = Channel();
    EXPECT_FALSE(channel.transition_active);
    EXPECT_EQ(channel.item_id, L"b");
    // Item b starts at 20 s and ran for two played seconds, so the pause did not move the incoming
    // item either.
    EXPECT_EQ(channel.position_ns, 22 * kSecond) << "the incoming item ran for the two seconds of the overlap";

    // A seek cancels a running transition and stays on the outgoing item.
    ASSERT_TRUE(Control(Target::A, Op::NextItem).Succeeded());
    ASSERT_TRUE(Channel().transition_active);
    ASSERT_TRUE(Control(Target::A, Op::SeekRelative, kSecond).Succeeded());
    channel = Channel();
    EXPECT_FALSE(channel.transition_active);
    EXPECT_EQ(channel.item_id, L"b");
}

TEST_F(ReplayChannelControls, ASpeedChangeDuringATransitionRetimesItWithoutAJump)
{
    // The same steps run twice; match_speed decides whether the length of the transition follows
    // the channel's speed.
    for (const bool match_speed : {false, true})
    {
        ASSERT_TRUE(PlayItems({MakeItem(L"a", L"c1", 0, 10), MakeItem(L"b", L"c1", 20, 30)}, Fade(2000, match_speed))
                        .Succeeded());
        Advance(3 * kSecond);
        ASSERT_TRUE(Control(Target::A, Op::NextItem).Succeeded());
        Advance(kSecond);
        ASSERT_DOUBLE_EQ(Channel().transition_progress, 0.5);

        // Half the transition is left: 1 s at the old pace; with match_speed the
        // transition stretches to 4 s at 50 %, so 2 s are left.
        ASSERT_TRUE(Control(Target::A, Op::SetSpeed, 0, 50).Succeeded()) << match_speed;
        EXPECT_DOUBLE_EQ(Channel().transition_progress, 0.5) << match_speed;
        // Without match_speed the remaining second passes and b is at 20 + 1 + 0.5 = 21.5 s, one
        // second at full speed and one at half. With match_speed this second is a quarter of the
        // stretched four, so progress goes from 0.5 to 0.75.
        Advance(kSecond);
        const ReplayPlaybackChannelSnapshot channel = Channel();
        if (match_speed)
        {
            EXPECT_TRUE(channel.transition_active);
            EXPECT_DOUBLE_EQ(channel.transition_progress, 0.75);
        }
        else
        {
            EXPECT_FALSE(channel.transition_active);
            EXPECT_EQ(channel.item_id, L"b");
            EXPECT_EQ(channel.position_ns, 21'500'000'000) << "the incoming item went on at 50 %";
            EXPECT_EQ(channel.speed_percent, 50);
        }
        // The session outlives the loop pass, so the 50 % speed is taken back before the next pass
        // starts with its own timing.
        ASSERT_TRUE(Control(Target::A, Op::NormalSpeed).Succeeded());
    }
}

TEST_F(ReplayChannelControls, AFailureOnOneChannelRestoresBoth)
{
    LoadAt(5);
    ASSERT_TRUE(Control(Target::A, Op::Play).Succeeded());
    // Channel A could carry out this seek, but B is empty and refuses it. A must end up at 5 s and
    // still playing, not at 9 s.
    const ReplayResult seek = Control(Target::Both, Op::Seek, 9 * kSecond);
    EXPECT_EQ(seek.message, L"Replay channel has no loaded clip.");
    EXPECT_EQ(Channel().position_ns, 5 * kSecond);
    EXPECT_EQ(Channel().state, State::Playing);

    // Toggles for both channels end both alike.
    ASSERT_TRUE(LoadClip(L"c1", ReplayChannelId::B).Succeeded());
    // B is set to reverse while A runs forward, so the channels disagree before the shared toggle.
    ReplayPlaybackTargetControlRequest reverse;
    reverse.target = Target::B;
    reverse.operation = Op::SetDirection;
    reverse.reverse = true;
    ASSERT_TRUE(session_.ControlChannels(reverse).Succeeded());
    // Toggling each channel on its own would just swap their directions, leaving A reverse and B
    // forward. The toggle settles on one direction for both instead.
    ASSERT_TRUE(Control(Target::Both, Op::ToggleDirection).Succeeded());
    EXPECT_TRUE(Channel(ReplayChannelId::A).reverse);
    EXPECT_TRUE(Channel(ReplayChannelId::B).reverse);
    // The same holds for play and pause: A is playing and B is merely loaded, and both end up
    // paused.
    ASSERT_TRUE(Control(Target::Both, Op::TogglePlayPause).Succeeded());
    EXPECT_EQ(Channel(ReplayChannelId::A).state, State::Paused);
    EXPECT_EQ(Channel(ReplayChannelId::B).state, State::Paused);
}

TEST_F(ReplayChannelControls, StepFramesUsesTheRecordingFrameRate)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path session = folder.Path() / "session";
    ReplayBufferManifest manifest;
    manifest.sessionFolder = session;
    manifest.sessionName = L"Step";
    manifest.width = 1280;
    manifest.height = 720;
    // The rate is a fraction, 30000/1001, or about 29.97 frames per second, so a frame is not a
    // whole number of nanoseconds.
    manifest.fpsNumerator = 30000;
    manifest.fpsDenominator = 1001;
    manifest.settings.recordingFolder = session;
    manifest.settings.bufferSeconds = 30;
    ASSERT_TRUE(WriteReplayBufferManifest(manifest).Succeeded());
    // The clips are pointed at the folder of the new manifest before LoadAt puts c1 on the
    // channel, so that stepping finds this frame rate.
    for (ReplayEventSnapshot& event : catalog_.events)
    {
        for (ReplayClipSnapshot& clip : event.clips)
        {
            clip.session_directory = session;
        }
    }
    LoadAt(5);
    ASSERT_TRUE(Control(Target::A, Op::StepFrames, 1).Succeeded());
    // One frame is 1001/30000 s, rounded to 33,366,667 ns. Thirty frames are exactly 1,001,000,000
    // ns; thirty times the rounded frame would be 10 ns more, so the whole step has to be computed
    // before rounding.
    EXPECT_EQ(Channel().position_ns, 5 * kSecond + 33'366'667);
    ASSERT_TRUE(Control(Target::A, Op::StepFrames, -30).Succeeded());
    EXPECT_EQ(Channel().position_ns, 5 * kSecond + 33'366'667 - 1'001'000'000);

    // Earlier steps worked, yet the next one fails once the manifest is gone: stepping needs the
    // file at that moment and does not fall back on a rate found before. The position stays where
    // it was.
    std::filesystem::remove(session / "session.oxrbmanifest");
    EXPECT_TRUE(Control(Target::A, Op::StepFrames, 1).Failed());
    EXPECT_EQ(Channel().position_ns, 5 * kSecond + 33'366'667 - 1'001'000'000);
}

TEST_F(ReplayChannelControls, ProgramAndPreviewStayWhileTheMaterialSwaps)
{
    ASSERT_TRUE(LoadClip(L"c1", ReplayChannelId::A).Succeeded());
    // B holds no clip at this point, and an empty channel may still take the program role.
    ASSERT_TRUE(session_.PushChannelToProgram(ReplayChannelId::B).Succeeded());
    ReplayPlaybackSnapshot snapshot = session_.Snapshot();
    EXPECT_EQ(snapshot.program_channel, ReplayChannelId::B);
    EXPECT_EQ(snapshot.preview_channel, ReplayChannelId::A);

    // The clip moves from A to B, but the roles and the channel ids stay in their places. Program
    // was B and empty before, and is B with the clip afterwards, so a swap changes what is on
    // program without moving the role.
    ASSERT_TRUE(session_.SwapChannels().Succeeded());
    snapshot = session_.Snapshot();
    EXPECT_EQ(snapshot.program_channel, ReplayChannelId::B);
    EXPECT_FALSE(snapshot.channels[0].is_loaded);
    EXPECT_EQ(snapshot.channels[0].channel, ReplayChannelId::A);
    EXPECT_TRUE(snapshot.channels[1].is_loaded);
    EXPECT_EQ(snapshot.channels[1].channel, ReplayChannelId::B);
    EXPECT_TRUE(snapshot.channels[1].is_program);

    ASSERT_TRUE(session_.PushChannelToPreview(ReplayChannelId::B).Succeeded());
    snapshot = session_.Snapshot();
    EXPECT_EQ(snapshot.program_channel, ReplayChannelId::B) << "both roles may name one channel";
    EXPECT_EQ(snapshot.preview_channel, ReplayChannelId::B);
    ASSERT_TRUE(session_.SetControlTarget(Target::A).Succeeded());
    EXPECT_EQ(session_.Snapshot().control_target, Target::A);

    // A stopped session refuses everything tried here, including Clear, which an empty channel in
    // a running session accepts.
    session_.Stop();
    EXPECT_EQ(session_.SwapChannels().message, L"Replay playback session is not started.");
    EXPECT_EQ(Control(Target::A, Op::Clear).message, L"Replay playback session is not started.");
}

} // namespace
} // namespace Orvex::Native::Replay
