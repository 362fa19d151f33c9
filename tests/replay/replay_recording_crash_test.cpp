// A replay recording whose process is killed mid-segment: the next start in the same
// folder repairs the interrupted segment with the staged ffmpeg, reads every indexed
// frame of it back, and records on after it.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayVideoFrameReading.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay/support/ReplayCrashRecording.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Orvex::Native::Replay
{
namespace
{

namespace Probe = Orvex::Tests::Replay;
constexpr std::int64_t kInterval = 33'333'333;

std::filesystem::path StagedFfmpegFolder()
{
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg";
}

// The first segment's media file in `folder` once its index holds `records` frames.
std::filesystem::path WaitForIndexedFrames(const std::filesystem::path& folder, std::size_t records)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            if (entry.path().extension() == ".avi" && Probe::VideoIndexTimes(entry.path()).size() >= records)
            {
                return entry.path();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

TEST(ReplayRecordingEndToEnd, ARecordingKilledMidSegmentIsRepairedReadsBackExactlyAndRecordsOn)
{
    Tests::TemporaryFolder folder;
    const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/replay_recording_child_main";
    const std::string target = folder.Path().string();
    const std::string ffmpeg = StagedFfmpegFolder().string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()),
                         const_cast<char*>(ffmpeg.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    // About four seconds of recording, the index flushed past them.
    const std::filesystem::path interrupted = WaitForIndexedFrames(folder.Path(), 120);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(interrupted.empty()) << "the child never recorded";
    ASSERT_TRUE(WIFSIGNALED(status));

    Graphics::GraphicsSession graphics;
    Audio::AudioGraphSession audio;
    ReplayBufferSession session;
    ReplayBufferSessionConfig config;
    config.applicationRoot = L"/opt/orvex";
    config.graphics = &graphics;
    config.audioGraph = &audio;
    config.recordings = Tests::Replay::CrashRecordingFactory(StagedFfmpegFolder());
    config.recovery.available = true;
    config.recovery.ffmpegAvailable = true;
    config.recovery.ffmpegFolder = StagedFfmpegFolder();
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    ReplayBufferConfig resumed = Tests::Replay::CrashRecordingRun(folder.Path());
    resumed.resumeExistingSession = true;
    const ReplayResult started = session.StartBuffer(std::move(resumed));
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());

    const ReplayBufferSnapshot running = session.Snapshot();
    ASSERT_EQ(running.segments.size(), 2u) << "the repaired segment and the new live one";
    const ReplayBufferSegmentSnapshot repaired = running.segments[0];
    EXPECT_EQ(repaired.path, interrupted);
    // The kill takes the frames still inside the encoder with it; the index that already
    // named them is cut back to the frames the repaired file holds, and so are the
    // segment's frame count and end.
    const std::vector<std::uint64_t> indexed = Probe::VideoIndexTimes(repaired.path);
    const std::size_t held = Probe::VideoFrameTimes(repaired.path).size();
    ASSERT_GE(held, 100u);
    ASSERT_EQ(indexed.size(), held);
    EXPECT_EQ(repaired.videoFrames, held);
    EXPECT_EQ(repaired.endTime, repaired.startTime + kInterval + static_cast<std::int64_t>(indexed.back()) * 100);
    // Every frame the file holds is there, each at its own time.
    ReplayVideoReadState reads;
    for (std::size_t n = 0; n < held; ++n)
    {
        const std::int64_t at = repaired.startTime + static_cast<std::int64_t>(n) * kInterval + 1'000'000;
        const ReplayVideoFrameReadResult read =
            ReadReplayVideoFrameAt(reads, {repaired}, repaired.startTime, repaired.endTime, at, 1,
                                   ReplayVideoFrameMemoryRequirement::Any, {}, StagedFfmpegFolder());
        ASSERT_TRUE(read.result.Succeeded())
            << n << " " << std::string(read.result.message.begin(), read.result.message.end());
        ASSERT_TRUE(read.has_frame) << n;
        ASSERT_LE(read.frame.timestamp_ns, at) << n;
        ASSERT_GT(read.frame.timestamp_ns, at - kInterval) << n;
    }
    // The new segment continues the timeline after the repaired one.
    EXPECT_GE(running.segments[1].startTime, repaired.endTime);
    EXPECT_NE(running.segments[1].path, repaired.path);

    ASSERT_TRUE(session.StopBuffer(20'000).Succeeded());
    const ReplayBufferSnapshot stopped = session.Snapshot();
    EXPECT_EQ(stopped.state, kReplayRecorderStopped);
    ASSERT_EQ(stopped.segments.size(), 2u);
    EXPECT_EQ(Probe::VideoFrameTimes(stopped.segments[1].path).size(), stopped.segments[1].videoFrames);
    session.Stop();
}

} // namespace
} // namespace Orvex::Native::Replay
