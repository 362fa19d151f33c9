// The replay music bed over a running audio graph: chunk geometry, the level kept in
// range, the checks of a start, a WAV made by ffmpeg reaching the mix as its own
// input, a file without sound ending the worker, and the idle state after a stop.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/replay/ReplayMusicPlayback.h"
#include "tests/support/TemporaryFolder.h"

#include "ReplayLumaRecordings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>

namespace Orvex::Native::Replay
{
namespace
{

using namespace Testing;

// Polls every 5 ms for up to ten seconds, on a clock that does not jump with the system time. The
// extra check at the end catches a condition that became true during the last sleep.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. The path comes back
// even when ffmpeg failed, so the test using it fails as well.
std::filesystem::path Make(const std::filesystem::path& path, const std::string& inputs)
{
    const std::string command = std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM + "\" -y -hide_banner -loglevel error " +
                                inputs + " \"" + path.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

TEST(ReplayMusicPlayback, ChunksLastAFiftiethOfASecondAndTheLevelStaysInRange)
{
    const ReplayMusicChunkGeometry at48 = ReplayMusicChunks(48000, 2);
    // 48000 / 50 gives 960 frames, and two channels make that 1920 samples; 960 frames at 48 kHz
    // last exactly 20 ms.
    EXPECT_EQ(at48.frames, 960u);
    EXPECT_EQ(at48.samples, 1920u);
    EXPECT_EQ(at48.duration_ns, 20'000'000);
    const ReplayMusicChunkGeometry at441 = ReplayMusicChunks(44100, 2);
    EXPECT_EQ(at441.frames, 882u);
    EXPECT_EQ(at441.duration_ns, 20'000'000);
    // 20 / 50 would round down to no frames, so a chunk holds at least one. Its duration follows
    // the real frame count: one frame at 20 Hz lasts 50 ms, not 20.
    EXPECT_EQ(ReplayMusicChunks(20, 1).frames, 1u);
    EXPECT_EQ(ReplayMusicChunks(20, 1).duration_ns, 50'000'000);

    EXPECT_EQ(SanitizeReplayMusicVolume(150.0), 100.0);
    EXPECT_EQ(SanitizeReplayMusicVolume(-3.0), 0.0);
    // Values that are not finite take the default of 75, so infinity does not become 100 as an
    // ordinary value above the range would.
    EXPECT_EQ(SanitizeReplayMusicVolume(std::numeric_limits<double>::quiet_NaN()), 75.0);
    EXPECT_EQ(SanitizeReplayMusicVolume(std::numeric_limits<double>::infinity()), 75.0);
    EXPECT_EQ(SanitizeReplayMusicVolume(40.0), 40.0);
}

// The media files are made once for the suite, while the graph and the music session are new for
// each test. Tests read progress from the graph's submitted frame count and state from the
// session's snapshot.
class ReplayMusicBed : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new Tests::TemporaryFolder();
        wav_ = Make(folder_->Path() / "bed.wav", "-f lavfi -i \"sine=frequency=220:sample_rate=48000:d=1\" -ac 2");
        // The file has a video stream only, so it exists and opens but offers nothing to play.
        silentVideo_ =
            Make(folder_->Path() / "picture.mkv", "-f lavfi -i \"color=c=black:s=64x64:r=10:d=1\" -c:v libx264");
    }

    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    void SetUp() override { audio_.Start(Audio::AudioGraphConfig{}); }
    void TearDown() override
    {
        // The music stops first because its configuration holds a plain pointer to the graph.
        music_.Stop();
        audio_.Stop();
    }

    // Builds a configuration that can start. The default level of 40 differs from the idle level
    // of 75, so a snapshot shows which one is in force.
    ReplayMusicPlaybackConfig Config(std::filesystem::path file, double volume = 40.0)
    {
        ReplayMusicPlaybackConfig config;
        config.audio_graph = &audio_;
        config.ffmpeg_runtime_path = FfmpegRoot();
        config.music_path = std::move(file);
        config.volume_percent = volume;
        return config;
    }

    static Tests::TemporaryFolder* folder_;
    static std::filesystem::path wav_;
    static std::filesystem::path silentVideo_;
    Audio::AudioGraphSession audio_;
    // Declared after the graph so that it is destroyed before it, as the session may still hold
    // the graph's address.
    ReplayMusicPlaybackSession music_;
};

Tests::TemporaryFolder* ReplayMusicBed::folder_ = nullptr;
std::filesystem::path ReplayMusicBed::wav_;
std::filesystem::path ReplayMusicBed::silentVideo_;

TEST_F(ReplayMusicBed, AStartIsCheckedBeforeAnyWorkerRuns)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayMusicPlaybackConfig&)> change;
        ReplayErrorCode code;
        std::wstring message;
    };
    // Each case spoils one field of a working configuration. "missing file" appends a name below
    // the WAV itself, a path that can't exist; "a folder" does exist, so mere existence is not
    // enough to pass.
    const Case cases[] = {
        {"no graph", [](ReplayMusicPlaybackConfig& c) { c.audio_graph = nullptr; }, ReplayErrorCode::InvalidState,
         L"Replay audio is not available."},
        {"no ffmpeg", [](ReplayMusicPlaybackConfig& c) { c.ffmpeg_runtime_path.clear(); }, ReplayErrorCode::Unsupported,
         L"Replay music decode components are unavailable."},
        {"no file", [](ReplayMusicPlaybackConfig& c) { c.music_path.clear(); }, ReplayErrorCode::InvalidArgument,
         L"Replay music requires a selected file."},
        {"missing file", [](ReplayMusicPlaybackConfig& c) { c.music_path /= "gone.wav"; }, ReplayErrorCode::NotFound,
         L"Replay music file is unavailable."},
        {"a folder", [](ReplayMusicPlaybackConfig& c) { c.music_path = c.music_path.parent_path(); },
         ReplayErrorCode::NotFound, L"Replay music file is unavailable."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case so that one change does not carry over into the next.
        ReplayMusicPlaybackConfig config = Config(wav_);
        c.change(config);
        const ReplayResult result = music_.Start(config);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(music_.Snapshot().active);
    }
}

TEST_F(ReplayMusicBed, AWavLoopsIntoTheMixUntilItIsStopped)
{
    // The level of 150 is brought into range on the way in, so the snapshot shows 100.
    ASSERT_TRUE(music_.Start(Config(wav_, 150.0)).Succeeded());
    ReplayMusicPlaybackRuntimeSnapshot playing = music_.Snapshot();
    EXPECT_TRUE(playing.active);
    EXPECT_EQ(playing.volume_percent, 100.0);
    EXPECT_EQ(playing.music_path, wav_);
    // One second of music at 48 kHz: more than that reaching the mix means it looped.
    EXPECT_TRUE(WaitFor([&] { return audio_.Snapshot().submittedFrames > 60'000; }));
    EXPECT_TRUE(music_.Snapshot().last_error.Succeeded());
    // Starting the same file again changes only the level.
    const std::uint64_t before = audio_.Snapshot().submittedFrames;
    ASSERT_TRUE(music_.Start(Config(wav_, 20.0)).Succeeded());
    EXPECT_EQ(music_.Snapshot().volume_percent, 20.0);
    EXPECT_TRUE(WaitFor([&] { return audio_.Snapshot().submittedFrames > before; }));

    music_.Stop();
    const ReplayMusicPlaybackRuntimeSnapshot stopped = music_.Snapshot();
    EXPECT_FALSE(stopped.active);
    EXPECT_TRUE(stopped.music_path.empty());
    EXPECT_EQ(stopped.volume_percent, 75.0);
    // Read only after Stop has returned. The 100 ms pause would fit five chunks of 20 ms, so an
    // unchanged count shows that the worker is gone and not just between two chunks.
    const std::uint64_t after = audio_.Snapshot().submittedFrames;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(audio_.Snapshot().submittedFrames, after);
}

TEST_F(ReplayMusicBed, AFileWithoutSoundEndsTheWorker)
{
    // The start succeeds because it checks only that the file is there. That it has no sound is
    // found by the worker, which reports it through last_error.
    ASSERT_TRUE(music_.Start(Config(silentVideo_)).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return !music_.Snapshot().active; }));
    const ReplayMusicPlaybackRuntimeSnapshot ended = music_.Snapshot();
    EXPECT_EQ(ended.last_error.code, ReplayErrorCode::Unsupported);
    EXPECT_EQ(ended.last_error.message, L"Replay music file contains no playable audio.");
    // The level falls back to the idle 75 although 40 was configured, while the error stays
    // readable after the worker has ended.
    EXPECT_EQ(ended.volume_percent, 75.0);
}

TEST_F(ReplayMusicBed, AStoppedGraphEndsTheWorkerWithoutAnInput)
{
    // The graph pointer is still set, so the start's own check passes and the worker is the one to
    // find the graph stopped. The message is the same as for a start without a graph. TearDown
    // stops the graph a second time.
    audio_.Stop();
    ASSERT_TRUE(music_.Start(Config(wav_)).Succeeded());
    EXPECT_TRUE(WaitFor([&] { return !music_.Snapshot().active; }));
    EXPECT_EQ(music_.Snapshot().last_error.message, L"Replay audio is not available.");
}

} // namespace
} // namespace Orvex::Native::Replay
