// The playback thread of a replay buffer session over real recordings, a running
// graphics session and a running audio graph: the channel, program and quad sources
// show the frames at the channels' positions (read back from the graphics session's
// frame cache), the program source's times rise through a channel change, and the
// program channel's sound reaches the mix only at the speeds it may play at.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "tests/support/TemporaryFolder.h"

#include "ReplayLumaRecordings.h"
#include "ReplayPlaybackTestSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace Orvex::Native::Replay
{
namespace
{

using namespace Testing;

// Runs the playback thread over real video files whose brightness encodes the frame number, so a
// picture read back from the graphics session tells exactly which frame is shown. The two
// recordings are made once for the suite; each test then starts its own graphics, audio and replay
// sessions and loads clips through a catalog pointing at those files. A loaded position travels
// through the playback thread to the graphics session's sources, and sound to the audio graph's
// counter of submitted frames. Since the thread works on its own time, expected changes are polled
// for, while silence is checked by sleeping.
constexpr std::int64_t kRecordingStart = 5 * kSecond;

// Frames are 1/30 s apart, and the extra 1000 ns puts the time just inside the frame. For n = 10
// the division truncates to 333333333 ns, slightly before the frame's exact start; adding 1000
// gives 5333334333 ns, which is past it.
constexpr std::int64_t FrameTime(int n)
{
    return kRecordingStart + n * kSecond / 30 + 1000;
}

// Polls until `done` holds, for at most ten seconds.
bool WaitFor(const std::function<bool()>& done)
{
    // The steady clock keeps the time limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last try after the deadline, for a condition that came true during the final sleep.
    return done();
}

// The static members hold what the whole suite shares, and the others are rebuilt for each test,
// so no channel state or sound count carries over.
class ReplayPlaybackLoop : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new Tests::TemporaryFolder();
        // The second argument is the brightness of frame 0, and each frame adds 2. Frame 15 of
        // input 1 therefore reads 46, and frame 10 of input 2 reads 120.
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
        Graphics::GraphicsSessionConfig graphicsConfig;
        graphicsConfig.frameRateNumerator = 60;
        graphicsConfig.frameRateDenominator = 1;
        graphics_.Start(graphicsConfig);
        // The audio graph has to run here because these tests count the frames that reach the mix.
        audio_.Start(Audio::AudioGraphConfig{});
        ReplayBufferSessionConfig config;
        config.applicationRoot = L"/opt/orvex";
        config.graphics = &graphics_;
        config.audioGraph = &audio_;
        config.enablePlayback = true;
        config.mediaRuntimeLocation = [] { return std::optional<std::filesystem::path>(FfmpegRoot()); };
        // The factory yields no recordings object; the tests play files named by the catalog's
        // segments instead.
        config.recordings = [] { return std::unique_ptr<ReplayInputRecordings>(); };
        const ReplayResult started = session_.Start(std::move(config));
        ASSERT_TRUE(started.Succeeded());
        ASSERT_TRUE(session_.ConfigurePlaybackChannels({1, 2}, false, false).Succeeded());

        catalog_ = CreateDefaultReplayCatalog(folder_->Path(), L"");
        ReplayClipSnapshot one = MakeClip(L"e1", L"e1-1", 1, 5, 7);
        ReplayClipSnapshot two = MakeClip(L"e1", L"e1-2", 2, 5, 7);
        one.session_directory = two.session_directory = folder_->Path();
        // The clip spans 5 to 7 s, the same as its single segment, so each FrameTime from 0 to 59
        // falls inside it.
        one.segments = {SegmentFor(input1_, 1)};
        two.segments = {SegmentFor(input2_, 2)};
        catalog_.events.push_back(MakeEvent(L"e1", 1, L"", {one, two}));
    }

    void TearDown() override
    {
        // Stops the user of graphics and audio before either of them.
        session_.Stop();
        audio_.Stop();
        graphics_.Stop();
    }

    static ReplayBufferSegmentSnapshot SegmentFor(const std::filesystem::path& path, std::uint32_t slot)
    {
        ReplayBufferSegmentSnapshot segment;
        segment.path = path;
        segment.startTime = kRecordingStart;
        segment.endTime = kRecordingStart + 2 * kSecond;
        // Two seconds at 30 frames per second, matching the spacing in FrameTime.
        segment.videoFrames = 60;
        segment.audioBlocks = 100;
        segment.inputSlots = {slot};
        return segment;
    }

    ReplayResult Load(ReplayChannelId channel, std::wstring clip, std::int64_t position)
    {
        ReplayPlaybackLoadRequest load;
        load.channel = channel;
        load.session_directory = folder_->Path();
        load.catalog = catalog_;
        load.clip_id = std::move(clip);
        // A failed load is returned as it is, because seeking afterwards would hide the first
        // error behind a second one.
        if (ReplayResult loaded = session_.LoadPlaybackChannel(load); loaded.Failed())
        {
            return loaded;
        }
        ReplayPlaybackChannelControlRequest seek;
        seek.channel = channel;
        seek.value = position;
        return session_.SeekPlaybackChannel(seek);
    }

    // The centre luma of the source's latest frame, -1 without one.
    int SourceLuma(std::wstring_view source, std::int64_t* time = nullptr)
    {
        Graphics::CachedSourceVideoFrame frame;
        if (!graphics_.TryReadLatestSourceVideoFrame(std::wstring(source), frame) || !frame.cpuPayload ||
            frame.cpuPayload->planes.empty())
        {
            return -1;
        }
        const Graphics::CachedVideoPlane& plane = frame.cpuPayload->planes[0];
        // Rows are stepped by the stride, which may exceed the width because of padding. With
        // height 36, width 64 and stride 80 the index is 18 * 80 + 32 = 1472.
        const std::size_t centre =
            static_cast<std::size_t>(frame.format.height / 2) * plane.stride + frame.format.width / 2;
        if (centre >= plane.bytes.size())
        {
            return -1;
        }
        // The time is written only when a frame was read, so a result of -1 leaves the caller's
        // value unchanged.
        if (time != nullptr)
        {
            *time = frame.mediaTime.value;
        }
        return plane.bytes[centre];
    }

    std::uint64_t MixedFrames() { return audio_.Snapshot().submittedFrames; }

    static Tests::TemporaryFolder* folder_;
    static std::filesystem::path input1_;
    static std::filesystem::path input2_;
    Graphics::GraphicsSession graphics_;
    Audio::AudioGraphSession audio_;
    ReplayCatalogSnapshot catalog_;
    // Last member, hence destroyed first, before the graphics and audio sessions whose addresses
    // it was given.
    ReplayBufferSession session_;
};

Tests::TemporaryFolder* ReplayPlaybackLoop::folder_ = nullptr;
std::filesystem::path ReplayPlaybackLoop::input1_;
std::filesystem::path ReplayPlaybackLoop::input2_;

// A is on program from the start, so loading it fills two sources. B is loaded on a different
// frame of the other input, which gives the two channels distinct values: 46 for A and 120 for B.
TEST_F(ReplayPlaybackLoop, TheChannelAndProgramSourcesShowTheChannelsFramesWithRisingProgramTimes)
{
    ASSERT_TRUE(Load(ReplayChannelId::A, L"e1-1", FrameTime(15)).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayChannelASourceId) == 16 + 2 * 15; }));
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayProgramSourceId) == 16 + 2 * 15; }));

    ASSERT_TRUE(Load(ReplayChannelId::B, L"e1-2", FrameTime(10)).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayChannelBSourceId) == 100 + 2 * 10; }));
    std::int64_t before = 0;
    // Loading B must not change the program picture. The starting value 0 of the time lets the
    // next check notice a read that found no frame.
    EXPECT_EQ(SourceLuma(Graphics::kReplayProgramSourceId, &before), 16 + 2 * 15);
    EXPECT_GT(before, 0);

    // B on program: the program source shows B's frame, later in the program's time.
    ASSERT_TRUE(session_.PushPlaybackChannelToProgram(ReplayChannelId::B).Succeeded());
    std::int64_t after = 0;
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayProgramSourceId, &after) == 100 + 2 * 10; }));
    // B stands at frame 10 and A at frame 15, so B's own media time is earlier. The rise shows
    // that the program source keeps its own time across the change instead of passing on the
    // channel's.
    EXPECT_GT(after, before);
    EXPECT_EQ(SourceLuma(Graphics::kReplayChannelASourceId), 16 + 2 * 15);
}

TEST_F(ReplayPlaybackLoop, TheQuadViewShowsOtherAnglesAtTheChannelsPositions)
{
    // A is loaded with input 1 while quad C is set to input 2, so the expected 140 comes from
    // frame 20 of the other recording and proves that only the position is taken from A.
    ASSERT_TRUE(session_.SetPlaybackQuadInput(ReplayQuadChannelId::C, 2).Succeeded());
    ASSERT_TRUE(session_.SetPlaybackQuadMode(true).Succeeded());
    ASSERT_TRUE(Load(ReplayChannelId::A, L"e1-1", FrameTime(20)).Succeeded());
    // Quad C follows channel A's timeline at input 2; quad D follows the empty channel B.
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayQuadChannelCSourceId) == 100 + 2 * 20; }));
    EXPECT_EQ(SourceLuma(Graphics::kReplayQuadChannelDSourceId), -1);

    // Turning the quad view off removes its pictures.
    ASSERT_TRUE(session_.SetPlaybackQuadMode(false).Succeeded());
    // The picture is polled for because the playback thread may remove it after the call has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return SourceLuma(Graphics::kReplayQuadChannelCSourceId) == -1; }));
}

TEST_F(ReplayPlaybackLoop, SlowPlaybackIsSilentUnlessSlowAudioIsOn)
{
    ASSERT_TRUE(session_.SetPlaybackAudioSelection(L"Follow").Succeeded());
    ASSERT_TRUE(Load(ReplayChannelId::A, L"e1-1", FrameTime(0)).Succeeded());
    ReplayPlaybackChannelControlRequest play;
    play.channel = ReplayChannelId::A;
    // At half speed the two-second clip lasts about four seconds, which leaves time to observe the
    // silence and then the sound in one run.
    play.speed_percent = 50;
    ASSERT_TRUE(session_.SetPlaybackChannelSpeed(play).Succeeded());
    ASSERT_TRUE(session_.PlayPlaybackChannel(play).Succeeded());
    // Waiting until playback has passed frame 3 proves that the channel is moving; otherwise a
    // count of zero could simply mean that nothing had started.
    ASSERT_TRUE(WaitFor([&] { return session_.PlaybackSnapshot().channels[0].position_ns > FrameTime(3); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(MixedFrames(), 0u);

    ASSERT_TRUE(session_.SetPlaybackSlowAudioEnabled(true).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return MixedFrames() > 0; }));
}

TEST_F(ReplayPlaybackLoop, PlaybackAtNormalSpeedReachesTheMix)
{
    ASSERT_TRUE(session_.SetPlaybackAudioSelection(L"Follow").Succeeded());
    ASSERT_TRUE(Load(ReplayChannelId::A, L"e1-1", FrameTime(0)).Succeeded());
    ReplayPlaybackChannelControlRequest play;
    play.channel = ReplayChannelId::A;
    ASSERT_TRUE(session_.PlayPlaybackChannel(play).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return MixedFrames() > 4800; }));

    // With its audio off the channel plays on silently.
    play.audio_enabled = false;
    ASSERT_TRUE(session_.SetPlaybackChannelAudioEnabled(play).Succeeded());
    // Read after the call has returned, so sound mixed before the switch is not counted. The
    // equality below requires that nothing more is submitted from this point on.
    const std::uint64_t muted = MixedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(MixedFrames(), muted);
}

} // namespace
} // namespace Orvex::Native::Replay

namespace Orvex::Native::Replay
{
namespace
{

TEST_F(ReplayPlaybackLoop, TheMusicBedPlaysWhileTheProgramChannelPlays)
{
    const std::filesystem::path wav = folder_->Path() / "bed.wav";
    // Makes a one-second stereo tone with FFmpeg. The paths are quoted so that spaces do not split
    // them, and -y replaces an existing file without asking, which would otherwise block the test.
    const std::string command = std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM +
                                "\" -y -hide_banner -loglevel error -f lavfi -i "
                                "\"sine=frequency=220:sample_rate=48000:d=1\" -ac 2 \"" +
                                wav.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ReplayPlaybackMusicControlRequest music;
    music.enabled = true;
    music.music_file = wav;
    music.volume_percent = 50.0;
    ASSERT_TRUE(session_.SetPlaybackMusicEnabled(music).Succeeded());
    // Loaded but not playing: no music.
    ASSERT_TRUE(Load(ReplayChannelId::A, L"e1-1", FrameTime(0)).Succeeded());
    // Gives the playback thread time to start the music by mistake, since an absence cannot be
    // polled for.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(session_.PlaybackSnapshot().music_active);

    ReplayPlaybackChannelControlRequest play;
    play.channel = ReplayChannelId::A;
    // With the channel's own sound off, the frames counted below can only come from the music.
    play.audio_enabled = false;
    ASSERT_TRUE(session_.PlayPlaybackChannel(play).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return session_.PlaybackSnapshot().music_active; }));
    EXPECT_TRUE(WaitFor([&] { return MixedFrames() > 0; }));

    // Music follows the channel's play state: pausing stops it and playing brings it back without
    // enabling it again.
    ASSERT_TRUE(session_.PausePlaybackChannel(ReplayChannelId::A).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return !session_.PlaybackSnapshot().music_active; }));
    ASSERT_TRUE(session_.PlayPlaybackChannel(play).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return session_.PlaybackSnapshot().music_active; }));
    music.enabled = false;
    // The channel is still playing here, so it is the setting alone that stops the music.
    ASSERT_TRUE(session_.SetPlaybackMusicEnabled(music).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return !session_.PlaybackSnapshot().music_active; }));
}

} // namespace
} // namespace Orvex::Native::Replay
