// The replay buffer session's lifecycle: start and stop of the session and of a
// recording run, the rollback of a failed run start, a stop that must wait for the
// recorder thread, the manifest it keeps, and marks taken from the running buffer.
// The input recordings here write plain files and report the frames a test hands them.

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayFolders.h"
#include "tests/support/TemporaryFolder.h"

#include "ReplayScriptedRecordings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

using namespace Testing;

class ReplayBufferSessionLifecycle : public testing::Test
{
protected:
    // A test that failed while a close was held must not hang the session's stop.
    void TearDown() override
    {
        {
            std::lock_guard lock(script_.mutex);
            script_.holdClose = false;
        }
        script_.released.notify_all();
        session_.Stop();
    }

    ReplayBufferSessionConfig SessionConfig()
    {
        ReplayBufferSessionConfig config;
        config.applicationRoot = L"/opt/orvex";
        config.graphics = &graphics_;
        config.audioGraph = &audio_;
        config.recordings = [this] { return std::make_unique<FileRecordings>(script_); };
        config.recorderStateCallbackFactory = [this]
        {
            return [this](const ReplayRecorderControlState& state, bool forced)
            {
                std::lock_guard lock(publishedMutex_);
                published_.push_back(state.recorderState);
                forced_.push_back(forced);
            };
        };
        // Long passes: a test rotates only when it asks for it.
        config.recorderInterval = std::chrono::milliseconds(20);
        return config;
    }

    ReplayBufferConfig RunConfig() { return ScriptedRunConfig(folder_.Path()); }

    std::vector<std::uint32_t> Published()
    {
        std::lock_guard lock(publishedMutex_);
        return published_;
    }

    Tests::TemporaryFolder folder_;
    Graphics::GraphicsSession graphics_;
    Audio::AudioGraphSession audio_;
    RecordingsScript script_;
    std::mutex publishedMutex_;
    std::vector<std::uint32_t> published_;
    std::vector<bool> forced_;
    ReplayBufferSession session_;
};

TEST_F(ReplayBufferSessionLifecycle, TheSessionNeedsItsServicesAndStartsOnce)
{
    EXPECT_EQ(session_.StartBuffer(RunConfig()).message, L"Replay session is not started.");

    struct Case
    {
        const char* name;
        std::function<void(ReplayBufferSessionConfig&)> change;
        std::wstring message;
    };
    const Case refused[] = {
        {"no graphics", [](ReplayBufferSessionConfig& c) { c.graphics = nullptr; }, L"Replay video is not available."},
        {"no audio", [](ReplayBufferSessionConfig& c) { c.audioGraph = nullptr; }, L"Replay audio is not available."},
        {"no root", [](ReplayBufferSessionConfig& c) { c.applicationRoot.clear(); },
         L"Replay requires the application root."},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        ReplayBufferSessionConfig config = SessionConfig();
        c.change(config);
        const ReplayResult result = session_.Start(std::move(config));
        EXPECT_EQ(result.code, ReplayErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, c.message);
    }
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    EXPECT_EQ(Published(), (std::vector<std::uint32_t>{kReplayRecorderStopped}));
    // An observer that registers later is sent the state again, marked as forced.
    session_.PublishControlStates();
    EXPECT_EQ(Published(), (std::vector<std::uint32_t>{kReplayRecorderStopped, kReplayRecorderStopped}));
    {
        std::lock_guard lock(publishedMutex_);
        EXPECT_EQ(forced_, (std::vector<bool>{false, true}));
    }
    const ReplayResult again = session_.Start(SessionConfig());
    EXPECT_EQ(again.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(again.message, L"Replay session is already started.");
    // Nothing recorded yet: the stop has nothing to do.
    EXPECT_TRUE(session_.StopBuffer(100).Succeeded());
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderStopped);
}

TEST_F(ReplayBufferSessionLifecycle, APlaybackSessionPublishesItsPicturesAndARecordingOnlyOneDoesNot)
{
    // Sinks need a running graphics session: without one the start is undone whole.
    ReplayBufferSessionConfig config = SessionConfig();
    config.enablePlayback = true;
    const ReplayResult refused = session_.Start(std::move(config));
    EXPECT_EQ(refused.code, ReplayErrorCode::OperationFailed);
    EXPECT_EQ(refused.message, L"Replay playback feed could not be started.");
    EXPECT_EQ(session_.Playback(), nullptr);
    EXPECT_EQ(session_.ReplaySinkCount(), 0u);
    EXPECT_EQ(session_.StartBuffer(RunConfig()).message, L"Replay session is not started.");

    Graphics::GraphicsSessionConfig graphicsConfig;
    graphicsConfig.frameRateNumerator = 60;
    graphicsConfig.frameRateDenominator = 1;
    graphics_.Start(graphicsConfig);
    config = SessionConfig();
    config.enablePlayback = true;
    const ReplayResult started = session_.Start(std::move(config));
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());
    ASSERT_NE(session_.Playback(), nullptr);
    EXPECT_EQ(session_.ReplaySinkCount(), 9u);
    session_.Stop();
    EXPECT_EQ(session_.Playback(), nullptr);
    EXPECT_EQ(session_.ReplaySinkCount(), 0u);

    ReplayBufferSession recorderOnly;
    ASSERT_TRUE(recorderOnly.Start(SessionConfig()).Succeeded());
    EXPECT_EQ(recorderOnly.Playback(), nullptr);
    EXPECT_EQ(recorderOnly.ReplaySinkCount(), 0u);
    recorderOnly.Stop();
    graphics_.Stop();
}

TEST_F(ReplayBufferSessionLifecycle, ARunRecordsKeepsItsManifestAndRefusesASecondStart)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    const ReplayResult started = session_.StartBuffer(RunConfig());
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());
    ReplayBufferSnapshot running = session_.Snapshot();
    EXPECT_EQ(running.state, kReplayRecorderRecording);
    EXPECT_EQ(running.bufferId, L"col_1");
    EXPECT_EQ(running.sessionFolder, folder_.Path() / "replay");
    ASSERT_EQ(running.segments.size(), 2u);
    EXPECT_EQ(running.segments[1].inputSlots, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(running.earliestCapturedTime, kFrame);
    EXPECT_EQ(session_.CaptureDemand().feeds.size(), 2u);

    // A second start is refused and the running one goes on untouched.
    ReplayBufferConfig second = RunConfig();
    second.sessionName = L"other";
    EXPECT_EQ(session_.StartBuffer(std::move(second)).message, L"Darara Didir recording is already active.");
    running = session_.Snapshot();
    EXPECT_EQ(running.state, kReplayRecorderRecording);
    EXPECT_EQ(running.bufferId, L"col_1");
    EXPECT_EQ(script_.starts, 1);

    ASSERT_TRUE(session_.StopBuffer(0).Succeeded());
    const ReplayBufferSnapshot stopped = session_.Snapshot();
    EXPECT_EQ(stopped.state, kReplayRecorderStopped);
    EXPECT_EQ(stopped.segments.size(), 2u);
    EXPECT_TRUE(stopped.currentMediaPath.empty());
    EXPECT_EQ(script_.tapsRemoved, 1);
    const std::vector<std::uint32_t> published = Published();
    EXPECT_EQ(published.back(), kReplayRecorderStopped);
    EXPECT_NE(std::find(published.begin(), published.end(), kReplayRecorderRecording), published.end());

    const ReplayManifestReadResult manifest =
        ReadReplayBufferManifest(folder_.Path() / "replay" / std::filesystem::path(kReplayManifestFileName));
    ASSERT_TRUE(manifest.result.Succeeded())
        << std::string(manifest.result.message.begin(), manifest.result.message.end());
    EXPECT_EQ(manifest.manifest.state, kReplayRecorderStopped);
    EXPECT_EQ(manifest.manifest.sessionName, L"col_1");
    EXPECT_EQ(manifest.manifest.segments.size(), 2u);
}

TEST_F(ReplayBufferSessionLifecycle, ARefusedAudioTapStopsTheRecordingsAndRollsTheFolderBack)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    script_.failTaps = true;
    const ReplayResult failed = session_.StartBuffer(RunConfig());
    EXPECT_EQ(failed.message, L"The audio graph refused a tap.");
    const ReplayBufferSnapshot snapshot = session_.Snapshot();
    EXPECT_EQ(snapshot.state, kReplayRecorderFailed);
    EXPECT_EQ(snapshot.lastFailure.message, L"The audio graph refused a tap.");
    EXPECT_TRUE(snapshot.segments.empty());
    EXPECT_EQ(script_.closes, 1);
    EXPECT_GE(script_.tapsRemoved, 1);
    // Neither media nor a manifest is left in the folder.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path() / "replay", ignored))
    {
        ADD_FAILURE() << entry.path();
    }
    EXPECT_EQ(session_.CaptureDemand().feeds.size(), 0u);

    // The next start may try again.
    script_.failTaps = false;
    EXPECT_TRUE(session_.StartBuffer(RunConfig()).Succeeded());
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderRecording);
}

TEST_F(ReplayBufferSessionLifecycle, AFailedRecordingStartOrLowStorageLeavesTheRunFailed)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    script_.failStart = true;
    EXPECT_EQ(session_.StartBuffer(RunConfig()).message, L"The test refused the start.");
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderFailed);
    script_.failStart = false;

    ReplayBufferConfig low = RunConfig();
    low.lowDiskReserveBytes = kReplayMaximumMaxBytes;
    const ReplayResult refused = session_.StartBuffer(std::move(low));
    EXPECT_EQ(refused.code, ReplayErrorCode::StorageFailure);
    EXPECT_EQ(refused.message, L"Darara Didir recording cannot start because storage space is low.");
    EXPECT_EQ(script_.starts, 1);
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderFailed);
    // A failed run has no recorder thread to stop.
    EXPECT_TRUE(session_.StopBuffer(0).Succeeded());
}

TEST_F(ReplayBufferSessionLifecycle, AStopThatCannotWaitForTheRecorderIsFinishedByALaterStop)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ReplayBufferConfig config = RunConfig();
    config.mediaFileDurationSeconds = 1;
    {
        std::lock_guard lock(script_.mutex);
        script_.holdClose = true;
    }
    ASSERT_TRUE(session_.StartBuffer(std::move(config)).Succeeded());
    // The first files already hold 30 frames (1 s): the recorder thread rotates and
    // hangs in the held close.
    {
        std::unique_lock lock(script_.mutex);
        ASSERT_TRUE(script_.closeEntered.wait_for(lock, std::chrono::seconds(30), [this] { return script_.closing; }));
    }
    const ReplayResult late = session_.StopBuffer(100);
    EXPECT_EQ(late.message, L"Darara Didir recording did not stop in time.");
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderStopping);
    {
        std::lock_guard lock(script_.mutex);
        script_.holdClose = false;
    }
    script_.released.notify_all();
    EXPECT_TRUE(session_.StopBuffer(0).Succeeded());
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderStopped);
}

TEST_F(ReplayBufferSessionLifecycle, ARunThatFailsWhileRecordingIsFinishedBeforeTheNextStarts)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ReplayBufferConfig config = RunConfig();
    config.mediaFileDurationSeconds = 1;
    script_.failContinue = true;
    ASSERT_TRUE(session_.StartBuffer(std::move(config)).Succeeded());
    // The first rotation cannot open the next files: the run fails on its own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session_.Snapshot().state != kReplayRecorderFailed && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const ReplayBufferSnapshot failed = session_.Snapshot();
    ASSERT_EQ(failed.state, kReplayRecorderFailed);
    EXPECT_EQ(failed.lastFailure.message, L"The test refused the next files.");

    script_.failContinue = false;
    ReplayBufferConfig next = RunConfig();
    next.recordingFolder = folder_.Path() / "next";
    const ReplayResult restarted = session_.StartBuffer(std::move(next));
    ASSERT_TRUE(restarted.Succeeded()) << std::string(restarted.message.begin(), restarted.message.end());
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderRecording);
    EXPECT_TRUE(session_.StopBuffer(0).Succeeded());
}

TEST_F(ReplayBufferSessionLifecycle, AManifestThatCannotBeWrittenAtTheStopFailsTheRun)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ASSERT_TRUE(session_.StartBuffer(RunConfig()).Succeeded());
    // A folder where the manifest's staging file goes makes every later write fail.
    std::filesystem::path staging = folder_.Path() / "replay" / std::filesystem::path(kReplayManifestFileName);
    staging += ".writing";
    std::filesystem::create_directories(staging / "blocked");
    const ReplayResult stopped = session_.StopBuffer(0);
    EXPECT_EQ(stopped.message, L"Replay session data could not be saved.");
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderFailed);
}

TEST_F(ReplayBufferSessionLifecycle, AFileThatCouldNotBeFinishedFailsTheRunYetKeepsItsSegments)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ASSERT_TRUE(session_.StartBuffer(RunConfig()).Succeeded());
    {
        std::lock_guard lock(script_.mutex);
        script_.failClose = true;
    }
    const ReplayResult stopped = session_.StopBuffer(0);
    EXPECT_EQ(stopped.message, L"The file could not be finished.");
    const ReplayBufferSnapshot snapshot = session_.Snapshot();
    EXPECT_EQ(snapshot.state, kReplayRecorderFailed);
    EXPECT_EQ(snapshot.segments.size(), 2u);
}

TEST_F(ReplayBufferSessionLifecycle, PruningPassesThatMeasureTheFreeSpaceLetTheRunStop)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ReplayBufferConfig run = RunConfig();
    run.lowDiskReserveBytes = 1;
    ASSERT_TRUE(session_.StartBuffer(std::move(run)).Succeeded());
    // Several recorder passes measure the free space while they prune.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto stopped = std::async(std::launch::async, [this] { return session_.StopBuffer(0); });
    if (stopped.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        // The recorder holds the session forever: nothing can end this program cleanly.
        std::fprintf(stderr, "The recording did not stop: a pruning pass holds the session.\n");
        std::abort();
    }
    EXPECT_TRUE(stopped.get().Succeeded());
    EXPECT_EQ(session_.Snapshot().state, kReplayRecorderStopped);
}

TEST_F(ReplayBufferSessionLifecycle, MarksNeedARecordingAndLandInTheRunningSessionsCatalog)
{
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    ReplayEventMarkRequest request;
    EXPECT_EQ(session_.CaptureEventMarkPosition(request).message,
              L"Start Darara Didir recording before creating an event.");
    ASSERT_TRUE(session_.StartBuffer(RunConfig()).Succeeded());

    ReplayEventMarkRequest elsewhere;
    elsewhere.buffer_id = L"col_2";
    elsewhere.event_list_number = 1;
    const ReplayEventMarkResult refused =
        session_.MarkEvent(std::move(elsewhere), CreateDefaultReplayCatalog({}, L"col_1"));
    EXPECT_EQ(refused.result.code, ReplayErrorCode::NotFound);
    EXPECT_EQ(refused.result.message, L"Darara Didir recording is not active.");

    // Live: one frame before the latest captured time.
    ReplayEventMarkRequest capture;
    ASSERT_TRUE(session_.CaptureEventMarkPosition(capture).Succeeded());
    EXPECT_EQ(capture.time_source, ReplayEventMarkRequest::TimeSource::Newest);
    // The frame interval of 30000/1001 is 33,366,666 ns (integer division).
    EXPECT_EQ(capture.timestamp_ns, kFrame * 31 - 33'366'666);
    EXPECT_EQ(capture.selected_input_slots, (std::vector<std::uint32_t>{1}));

    ReplayEventMarkRequest whole;
    whole.event_list_number = 1;
    whole.input_slots = {2, 2, 1};
    whole.in_timestamp_ns = kFrame * 2;
    whole.out_timestamp_ns = kFrame * 20;
    ReplayEventMarkResult marked = session_.MarkEvent(std::move(whole), CreateDefaultReplayCatalog({}, L""));
    ASSERT_TRUE(marked.result.Succeeded()) << std::string(marked.result.message.begin(), marked.result.message.end());
    EXPECT_EQ(marked.catalog.session_directory, folder_.Path() / "replay");
    EXPECT_EQ(marked.catalog.buffer_id, L"col_1");
    ASSERT_EQ(marked.catalog.events.size(), 1u);
    EXPECT_EQ(marked.catalog.events[0].event_id, marked.event_id);
    ASSERT_EQ(marked.catalog.events[0].clips.size(), 2u);
    EXPECT_EQ(marked.catalog.events[0].clips[0].input_slot, 1u);
    EXPECT_EQ(marked.catalog.events[0].clips[1].input_slot, 2u);

    ReplayEventMarkRequest missing;
    missing.event_list_number = 1;
    missing.input_slots = {0};
    EXPECT_EQ(session_.MarkEvent(std::move(missing), CreateDefaultReplayCatalog({}, L"")).result.message,
              L"Replay event input slot is not active.");
    ASSERT_TRUE(session_.StopBuffer(0).Succeeded());
}

TEST_F(ReplayBufferSessionLifecycle, MarkRollsChangeWhileRecordingAndAreKeptInTheManifest)
{
    EXPECT_EQ(session_.SetEventMarkSettings(2, 2, true).message, L"Replay session is not started.");
    ASSERT_TRUE(session_.Start(SessionConfig()).Succeeded());
    for (const auto& [pre, post] : {std::pair<std::int64_t, std::int64_t>{-1, 5}, {5, 61}})
    {
        EXPECT_EQ(session_.SetEventMarkSettings(pre, post, false).message,
                  L"Replay event roll must be between 0 and 60 seconds.");
    }
    ASSERT_TRUE(session_.StartBuffer(RunConfig()).Succeeded());
    ASSERT_TRUE(session_.SetEventMarkSettings(7, 60, true).Succeeded());
    ASSERT_TRUE(session_.StopBuffer(0).Succeeded());
    const ReplayManifestReadResult manifest =
        ReadReplayBufferManifest(folder_.Path() / "replay" / std::filesystem::path(kReplayManifestFileName));
    ASSERT_TRUE(manifest.result.Succeeded());
    EXPECT_EQ(manifest.manifest.settings.preRollSeconds, 7u);
    EXPECT_EQ(manifest.manifest.settings.postRollSeconds, 60u);
    EXPECT_TRUE(manifest.manifest.settings.sortNewByTime);
}

} // namespace
} // namespace Orvex::Native::Replay
