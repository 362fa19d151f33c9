/*
 * Runs FfmpegMuxSession end to end and judges it from its snapshots and from the files it leaves,
 * which Probe and VideoPacketTimes read back. A test usually fills a RecordingSnapshot, turns it
 * into a config with StartConfig and the harness's frame and audio sources, starts the session,
 * polls with WaitFor and then stops it. Files are normally probed after the stop, when the frame
 * counts are final. The harness is declared before the session in each test, so the sources
 * outlive the session that reads them. One test records in child programs instead, because it has
 * to kill the recorder.
 */
#include "runtime/core/persistence/RecordingFileCatalog.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Tests::Output::Mux;

// One row of the container test: the encoder name goes into the render profile, and codec is the
// name Probe must report for the finished file.
struct Container
{
    const char* extension;
    const wchar_t* encoder;
    const char* codec;
};

class MuxRecording : public ::testing::TestWithParam<Container>
{
};

TEST_P(MuxRecording, AFiniteRecordingHoldsEveryFrameAndItsAudio)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / (std::string("clip.") + GetParam().extension);
    Harness harness;
    // SampleRate audio frames last one second, and the duration check expects the 30 pictures to
    // last as long. Both sources must have an end, or the finite recording could not finish by
    // itself.
    harness.frames.limit = 30;
    harness.audio.limitFrames = SampleRate;
    OutputSessionSnapshot snapshot = RecordingSnapshot(file);
    snapshot.renderProfile.videoEncoder = GetParam().encoder;
    FfmpegMuxSession session(StartConfig(snapshot, harness, true));
    ASSERT_TRUE(session.Start().Succeeded());
    // Waits up to 60 s for the sources to run out and the file to be closed. Probing is only
    // meaningful after that.
    const OutputResult finished = session.FinishFinite(60s);
    ASSERT_TRUE(finished.Succeeded()) << std::string(finished.message.begin(), finished.message.end());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
    EXPECT_EQ(session.Snapshot().videoFramesSubmitted, 30u);

    const auto facts = Probe(file);
    EXPECT_EQ(facts.at("video.codec"), GetParam().codec);
    EXPECT_EQ(Number(facts, "video.frames"), 30);
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    EXPECT_NEAR(Number(facts, "duration"), 1.0, 0.15);
}

// The encoder name is matched ignoring case.
INSTANTIATE_TEST_SUITE_P(Containers, MuxRecording,
                         ::testing::Values(Container{"mkv", L"h264_hardware", "h264"},
                                           Container{"mp4", L"h264_hardware", "h264"},
                                           Container{"mov", L"h264_hardware", "h264"},
                                           Container{"ts", L"h264_hardware", "h264"},
                                           Container{"mp4", L"HEVC_HARDWARE", "hevc"}));

TEST(MuxSession, ALiveRecordingStoppedWithoutWaitingHoldsEveryFrameItSubmitted)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "live.mkv";
    Harness harness;
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(file), harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 20; }));
    // A stop that may not wait aborts the session, yet the file keeps what was encoded.
    session.Stop(0ms);
    // The first call's result is ignored because a wait of zero may return before the session has
    // ended. This call delivers the final result, so the snapshot taken next holds the last frame
    // count.
    ASSERT_TRUE(session.Stop(-1ms).Succeeded());
    const OutputSessionSnapshot end = session.Snapshot();
    EXPECT_EQ(end.state, OutputSessionState::Stopped);
    const auto facts = Probe(file);
    // Compares with the session's own count, since a live recording has no fixed length. A frame
    // lost in the encoder or the muxer during the abort would make the file come up short.
    EXPECT_EQ(Number(facts, "video.frames"), static_cast<double>(end.videoFramesSubmitted));
    EXPECT_EQ(facts.at("audio.codec"), "aac");
}

TEST(MuxSession, ALiveFrameTheEncoderHasNoRoomForIsDroppedWithoutBeingCaptured)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "full.mkv";
    Harness harness;
    harness.frames.unpublished = true;
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(file), harness, false));
    // Whatever the test finds, the held pictures are finished before the session ends:
    // its encoder waits for every frame it took.
    struct Finish
    {
        FrameSource& frames;
        // Runs on early returns from a failed ASSERT too. Because finish is declared after
        // session, it is destroyed first, so the encoder has its pictures before the session's
        // destructor runs.
        ~Finish()
        {
            // Cleared before the held pictures are released, so that frames captured from now on
            // are not held in turn.
            frames.unpublished = false;
            frames.PublishHeld();
        }
    } const finish{harness.frames};
    ASSERT_TRUE(session.Start().Succeeded());
    // Nothing is published, so the encoder's eight frames in flight stay taken: every
    // later frame time is a drop, and no picture is made for it.
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().droppedVideoFrames >= 10; }, 30s));
    // The capture count stays at eight although at least ten frame times were dropped, which shows
    // that the drop is decided before a picture is made. Drops alone must not fail the session
    // either.
    EXPECT_EQ(harness.frames.captured.load(), 8u);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);
    // Once the pictures are finished the held frames are encoded and capture goes on.
    harness.frames.unpublished = false;
    harness.frames.PublishHeld();
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 20; }, 30s));
    ASSERT_TRUE(session.Stop(30s).Succeeded());
    const OutputSessionSnapshot end = session.Snapshot();
    // More than eight captures prove that the encoder's slots were given back after the release,
    // not merely that the held frames were written out.
    EXPECT_GT(harness.frames.captured.load(), 8u);
    EXPECT_EQ(Number(Probe(file), "video.frames"), static_cast<double>(end.videoFramesSubmitted));
}

TEST(MuxSession, PausingMovesEveryLaterTimeStampBackByThePause)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "paused.mkv";
    Harness harness;
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(file), harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 15; }));
    ASSERT_TRUE(session.Pause().Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Paused);
    // Read after Pause has returned. One more frame is tolerated below, for a frame that was
    // already on its way when the pause took effect.
    const std::uint64_t beforePause = session.Snapshot().videoFramesSubmitted;
    // The pause is longer than the 1.5 s gap allowed below, so a pause left in the time stamps
    // could not pass unnoticed.
    std::this_thread::sleep_for(2500ms);
    EXPECT_LE(session.Snapshot().videoFramesSubmitted, beforePause + 1);
    ASSERT_TRUE(session.Resume().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= beforePause + 15; }));
    ASSERT_TRUE(session.Stop(30s).Succeeded());

    std::vector<double> times = VideoPacketTimes(file);
    // 15 frames before the pause and 15 after it. With fewer, the file might lack one side of the
    // pause and the gap check would prove nothing.
    ASSERT_GE(times.size(), 30u);
    // Packets need not be stored in display order, so they are sorted before neighbours are
    // compared.
    std::sort(times.begin(), times.end());
    double widest = 0;
    for (std::size_t i = 1; i < times.size(); ++i)
    {
        widest = std::max(widest, times[i] - times[i - 1]);
    }
    // The 2.5 s pause leaves no hole in the picture's time line (a loaded machine may
    // still skip a few frames).
    EXPECT_LT(widest, 1.5);
    const auto facts = Probe(file);
    // The file's duration covers the sound as well. If the audio kept the 2.5 s pause while the
    // picture did not, the duration would run past the last picture by more than 0.6 s.
    EXPECT_LT(Number(facts, "duration"), times.back() + 0.6);
}

TEST(MuxSession, CallsOutOfTurnAndIncompleteSettingsAreRefused)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    FfmpegMuxSession unstarted(StartConfig(RecordingSnapshot(folder.Path() / "a.mkv"), harness, false));
    // Stopping a session that never started counts as success, whereas pausing, resuming and
    // finishing each report why they are refused.
    EXPECT_TRUE(unstarted.Stop(0ms).Succeeded());
    EXPECT_EQ(unstarted.Pause().message, L"Only an active output can be paused.");
    EXPECT_EQ(unstarted.Resume().message, L"Only a paused output can be resumed.");
    EXPECT_EQ(unstarted.FinishFinite(0ms).message, L"Output is not a finite recording.");

    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // works only on the config it is given.
        void (*change)(FfmpegMuxSessionStartConfig&);
        // The sentence, or empty where the output area's sanitising replaces a
        // technical one and only the code tells.
        const wchar_t* message;
        OutputErrorCode code;
    };
    const Case cases[] = {
        {"video and audio off",
         [](FfmpegMuxSessionStartConfig& c)
         {
             c.snapshot.recordVideo = false;
             c.snapshot.audioEnabled = false;
         },
         L"Output settings are incomplete.", OutputErrorCode::InvalidArgument},
        {"blank id", [](FfmpegMuxSessionStartConfig& c) { c.snapshot.sessionId = L" \t"; },
         L"Output settings are incomplete.", OutputErrorCode::InvalidArgument},
        {"no frame rate", [](FfmpegMuxSessionStartConfig& c) { c.snapshot.frameRateDenominator = 0; },
         L"Output settings are incomplete.", OutputErrorCode::InvalidArgument},
        {"software encoder", [](FfmpegMuxSessionStartConfig& c) { c.snapshot.renderProfile.videoEncoder = L"libx264"; },
         L"", OutputErrorCode::Unsupported},
        {"no runtime", [](FfmpegMuxSessionStartConfig& c) { c.ffmpegRuntimeDirectory = "/nonexistent/ffmpeg"; },
         L"Output components are unavailable.", OutputErrorCode::Unavailable},
        {"unknown container", [](FfmpegMuxSessionStartConfig& c) { c.snapshot.outputPath = "/tmp/clip.webm"; }, L"",
         OutputErrorCode::Unsupported},
        {"no audio inputs", [](FfmpegMuxSessionStartConfig& c) { c.audioInputs.clear(); },
         L"Output audio settings are incomplete.", OutputErrorCode::InvalidArgument},
        {"planar audio",
         [](FfmpegMuxSessionStartConfig& c)
         { c.audioInputs[0].format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR; },
         L"Output audio format is invalid.", OutputErrorCode::InvalidArgument},
        {"reconnect policy",
         [](FfmpegMuxSessionStartConfig& c)
         {
             // The kind is switched to a network destination, for which the reconnect settings
             // matter. The first retry delay of 2000 ms lies above the maximum of 1000 ms, which
             // breaks the policy.
             c.snapshot.kind = OutputDestinationKind::Srt;
             c.snapshot.reconnectMaximumAttempts = 3;
             c.snapshot.reconnectRetryDelayMs = 2000;
             c.snapshot.reconnectMaximumDelayMs = 1000;
         },
         L"Output reconnect settings are invalid.", OutputErrorCode::InvalidArgument},
    };
    for (const Case& c : cases)
    {
        Harness local;
        // A fresh, complete config for every case, so the refusal can only come from the one
        // setting that change spoils.
        FfmpegMuxSessionStartConfig config = StartConfig(RecordingSnapshot(folder.Path() / "b.mkv"), local, false);
        c.change(config);
        FfmpegMuxSession session(std::move(config));
        const OutputResult started = session.Start();
        EXPECT_EQ(started.code, c.code) << c.name;
        if (*c.message != L'\0')
        {
            EXPECT_EQ(started.message, c.message) << c.name;
        }
        // A refused start leaves the session as it was configured, and no frame has been captured:
        // the settings are checked before the sources are used.
        EXPECT_EQ(session.Snapshot().state, OutputSessionState::Configured) << c.name;
        EXPECT_EQ(local.frames.captured.load(), 0u) << c.name;
    }
}

TEST(MuxSession, ASecondStartIsRefusedAndChangesNothing)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(folder.Path() / "twice.mp4"), harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    EXPECT_EQ(session.Start().message, L"Output is already active.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);
    ASSERT_TRUE(session.Stop(30s).Succeeded());
    // Stopping does not make the session startable again. A session runs once, and a new recording
    // needs a new object.
    EXPECT_EQ(session.Start().message, L"Output is already active.");
    // The list of states is shared with the observer that fills it, so it is read under the
    // harness's lock.
    const std::lock_guard lock(harness.observed);
    EXPECT_EQ(harness.states.front(), OutputSessionState::Starting);
    EXPECT_EQ(harness.states.back(), OutputSessionState::Stopped);
}

TEST(MuxSession, AFiniteCaptureAlreadyAtItsEndStopsAtOnce)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    harness.frames.limit = 1;
    // The source's count already equals its limit, so there is no frame left to record.
    harness.frames.captured = 1;
    const fs::path file = folder.Path() / "empty.mkv";
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(file), harness, true));
    ASSERT_TRUE(session.Start().Succeeded());
    // Checked without waiting: Start itself must bring the session to its end. FinishFinite then
    // still succeeds, and no empty file is left behind.
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
    EXPECT_TRUE(session.FinishFinite(1s).Succeeded());
    EXPECT_FALSE(fs::exists(file));
}

TEST(MuxSession, ACaptureThatStallsForTenSecondsFailsALiveSession)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    // Frames arrive normally up to the thirtieth and then cease, so the session fails while
    // running and not during its start.
    harness.frames.stallAfter = 30;
    FfmpegMuxSession session(StartConfig(RecordingSnapshot(folder.Path() / "stall.mkv"), harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    // The limit of 60 s covers the thirty frames and the ten seconds of silence, with room for a
    // slow machine.
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }, 60s));
    // Stopping a failed session returns the failure, not success, so a caller that only looks at
    // the stop result still learns the reason. The snapshot carries the same message.
    const OutputResult stopped = session.Stop(30s);
    EXPECT_EQ(stopped.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(stopped.message, L"Video output stopped producing frames. Reduce the output workload and try again.");
    EXPECT_EQ(session.Snapshot().errorMessage, stopped.message);
}

TEST(MuxSession, TheReconnectPolicyRuleHoldsForUpdates)
{
    // The arguments are the attempts, the first delay and the maximum delay, in milliseconds. All
    // zeros is valid; otherwise the cases allow up to 1000 attempts, a delay above zero that does
    // not exceed the maximum, and a maximum of at most 300000.
    EXPECT_TRUE(IsValidMuxReconnectPolicy(0, 0, 0));
    EXPECT_TRUE(IsValidMuxReconnectPolicy(1000, 1, 300000));
    EXPECT_FALSE(IsValidMuxReconnectPolicy(1001, 1000, 1000));
    EXPECT_FALSE(IsValidMuxReconnectPolicy(3, 0, 1000));
    EXPECT_FALSE(IsValidMuxReconnectPolicy(3, 2000, 1000));
    EXPECT_FALSE(IsValidMuxReconnectPolicy(3, 1000, 300001));

    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    OutputSessionSnapshot snapshot = RecordingSnapshot(folder.Path() / "x.mkv");
    snapshot.kind = OutputDestinationKind::Srt;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    // The update goes through the same rule as the function above: 1001 attempts is one too many.
    EXPECT_EQ(session.UpdateReconnectPolicy({1001, 1000, 1000}).localizationKey, L"output.reconnect.session.invalid");
    // Accepted before Start. The three values differ from each other, so a mix-up in their order
    // would show in the snapshot.
    ASSERT_TRUE(session.UpdateReconnectPolicy({7, 500, 9000}).Succeeded());
    const OutputSessionSnapshot updated = session.Snapshot();
    EXPECT_EQ(updated.reconnectMaximumAttempts, 7u);
    EXPECT_EQ(updated.reconnectRetryDelayMs, 500u);
    EXPECT_EQ(updated.reconnectMaximumDelayMs, 9000u);
    EXPECT_TRUE(updated.reconnectEnabled);
}

} // namespace

namespace
{

// A recording killed without warning after `killAtMs` of media, in a child program.
struct KilledRecording
{
    fs::path file;
    Process::ChildProcess child;
    // Written by the output callback and polled by the test, hence atomic. The text in output is
    // touched only by the callback, under mutex.
    std::atomic<std::uint64_t> mediaMs{0};
    std::string output;
    std::mutex mutex;
};

TEST(MuxSession, ARecordingKilledMidwayKeepsItsMediaUpToTheLastKeyFrame)
{
    const Orvex::Tests::TemporaryFolder folder;
    // The custom movflags join the session's fragment flags instead of replacing them.
    const std::vector<std::pair<const char*, std::vector<std::wstring>>> cases = {
        {"killed.mp4", {L"-movflags", L"+faststart"}}, {"killed.mov", {}}, {"killed.mkv", {}}, {"killed.ts", {}}};
    // Held by pointer because each callback keeps the address of its recording. The objects must
    // not move when the vector grows.
    std::vector<std::unique_ptr<KilledRecording>> recordings;
    for (const auto& [name, arguments] : cases)
    {
        auto recording = std::make_unique<KilledRecording>();
        recording->file = folder.Path() / name;
        Process::ChildProcessStartRequest request;
        request.executable = fs::path(ORVEX_TEST_HELPER_DIR) / "mux_recorder_main";
        request.workingDirectory = folder.Path();
        // The recorder takes the FFmpeg folder and the target file first; the extra arguments of
        // the case follow them.
        request.arguments = {StagedFfmpegRuntime().wstring(), recording->file.wstring()};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        KilledRecording* target = recording.get();
        request.standardOutput = [target](std::span<const std::uint8_t> chunk)
        {
            const std::lock_guard lock(target->mutex);
            target->output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
            // A chunk may end in the middle of a line, so only text up to the last line break is
            // read. With "4000\n4200\n43" the breaks are at 4 and 9, the line is "4200", and "43"
            // waits for the next chunk.
            const std::size_t end = target->output.find_last_of('\n');
            if (end == std::string::npos)
            {
                return;
            }
            const std::size_t start = target->output.find_last_of('\n', end == 0 ? 0 : end - 1);
            const std::string line = target->output.substr(start == std::string::npos ? 0 : start + 1,
                                                           end - (start == std::string::npos ? 0 : start + 1));
            // An empty line is passed over because std::stoull throws on text without a number.
            if (!line.empty())
            {
                target->mediaMs = std::stoull(line);
            }
        };
        std::uint32_t error = 0;
        recording->child = Process::ChildProcess::Start(request, error);
        ASSERT_EQ(error, 0u) << name;
        recordings.push_back(std::move(recording));
    }
    // The writer may lag behind the media clock on a loaded machine: the kill comes once the
    // file itself holds the picture up to the key frame at 4 s, so what is checked is that the
    // kill loses none of it.
    const auto writtenSpan = [](const fs::path& file)
    {
        const std::vector<double> times = VideoPacketTimes(file);
        // Early on the file may hold no packets yet. That counts as a span of zero, since the
        // iterators of an empty range cannot be dereferenced.
        if (times.empty())
        {
            return 0.0;
        }
        const auto [first, last] = std::minmax_element(times.begin(), times.end());
        return *last - *first;
    };
    for (const auto& recording : recordings)
    {
        // 5200 ms is well past the key frame at 4 s, so the recorder has had its chance to close
        // the stretch before it.
        ASSERT_TRUE(WaitFor([&] { return recording->mediaMs >= 5200; }, 120s)) << recording->file;
        const auto written = [&]
        {
            // 3.85 leaves 0.15 s of slack below 4 s for skipped frames. It is the same bound as
            // after the kill, so a shorter span later means that the kill lost media.
            if (writtenSpan(recording->file) >= 3.85)
            {
                return true;
            }
            std::this_thread::sleep_for(250ms); // each look runs ffprobe
            return false;
        };
        ASSERT_TRUE(WaitFor(written, 120s)) << recording->file;
        // The recordings are killed one after another while the remaining ones run on. That does
        // no harm, because only a lower bound of their length is checked.
        recording->child.TerminateAndWait(0, 10'000);
    }
    for (const auto& recording : recordings)
    {
        // Nothing closed this file, so reading any facts from it already shows that it can be
        // opened without its normal ending.
        const auto facts = Probe(recording->file);
        // Key frames every 2 s: everything before the one at 4 s is complete (a loaded
        // machine may skip frames, not media time).
        const std::vector<double> times = VideoPacketTimes(recording->file);
        ASSERT_FALSE(times.empty()) << recording->file;
        const auto [first, last] = std::minmax_element(times.begin(), times.end());
        EXPECT_GE(*last - *first, 3.85) << recording->file;
        EXPECT_EQ(facts.count("audio.codec"), 1u) << recording->file;
    }
}

} // namespace

namespace
{

// A recording catalog that remembers what it was told and frees space by giving the
// free-space probe more room.
struct FakeCatalog : Orvex::Native::Core::RecordingFileCatalog
{
    // Guards the lists and the counter, because the session may call the catalog from a thread of
    // its own.
    std::mutex mutex;
    std::vector<fs::path> begun;
    std::vector<std::pair<fs::path, bool>> ended; // with a stamp
    // Points at the number the test's free-space probe returns. The test sets it before the
    // session starts, and it must not be null when a removal is requested.
    std::atomic<std::uint64_t>* freeBytes = nullptr;
    int removals = 0;

    fs::path BeginRecordingFile(const fs::path& path) override
    {
        const std::lock_guard lock(mutex);
        begun.push_back(path);
        // The returned path is the key under which the file is ended later, so begun and ended can
        // be compared directly.
        return path;
    }
    void EndRecordingFile(const fs::path& key, std::wstring_view, bool,
                          const Orvex::Platform::Foundation::RecordingFileStamp* stamp) override
    {
        const std::lock_guard lock(mutex);
        ended.emplace_back(key, stamp != nullptr);
    }
    bool RemoveOldestRecordingFile(const fs::path&, std::wstring_view, bool) override
    {
        const std::lock_guard lock(mutex);
        // A removal raises the free space to 2^34 bytes, 16 GiB, and the next look at the disk
        // finds enough room.
        ++removals;
        *freeBytes = std::uint64_t{1} << 34;
        return true;
    }
};

TEST(MuxSession, ADiskRunningLowGoesOnInAPartFileOnceOldRecordingsMadeRoomAndStopsOtherwise)
{
    // The same shortage is played twice, and only the reclaim setting decides between a part file
    // and a failure.
    for (const bool reclaim : {true, false})
    {
        SCOPED_TRACE(reclaim ? "reclaim" : "no reclaim");
        const Orvex::Tests::TemporaryFolder folder;
        const fs::path file = folder.Path() / "show.mkv";
        std::atomic<std::uint64_t> freeBytes{std::uint64_t{1} << 34};
        FakeCatalog catalog;
        catalog.freeBytes = &freeBytes;
        Harness harness;
        OutputSessionSnapshot snapshot = RecordingSnapshot(file);
        snapshot.outputProfileId = L"profile1";
        snapshot.recordingReclaimEnabled = reclaim;
        FfmpegMuxSessionStartConfig config = StartConfig(snapshot, harness, false);
        config.recordingCatalog = &catalog;
        // Replaces the real disk query, so the shortage happens when the test wants it and does
        // not depend on the machine.
        config.queryFreeSpace = [&freeBytes](const fs::path&) -> std::optional<std::uint64_t>
        { return freeBytes.load(); };
        FfmpegMuxSession session(std::move(config));
        ASSERT_TRUE(session.Start().Succeeded());
        ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 20; }));
        // 10 MiB left, set only after 20 frames, so the first file has content worth keeping.
        freeBytes = 10u << 20;
        if (reclaim)
        {
            const fs::path part = folder.Path() / "show_part2.mkv";
            // The output path changes once the session has moved to the part file. Counting from
            // that moment makes sure the part receives frames of its own.
            ASSERT_TRUE(WaitFor([&] { return session.Snapshot().outputPath == part; }));
            const std::uint64_t rolled = session.Snapshot().videoFramesSubmitted;
            ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= rolled + 20; }));
            ASSERT_TRUE(session.Stop(30s).Succeeded());
            // One removal already restored the 16 GiB, so a second would mean that a recording was
            // deleted without need.
            EXPECT_EQ(catalog.removals, 1);
            ASSERT_EQ(catalog.begun, (std::vector<fs::path>{file, part}));
            // Both files were finished cleanly and are catalogued with their stamps.
            EXPECT_EQ(catalog.ended, (std::vector<std::pair<fs::path, bool>>{{file, true}, {part, true}}));
            EXPECT_GT(Number(Probe(file), "video.frames"), 10);
            EXPECT_GT(Number(Probe(part), "video.frames"), 10);
        }
        else
        {
            ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }));
            // The stop result names the lack of space as the reason, and no old recording was
            // touched because reclaiming is off.
            EXPECT_EQ(session.Stop(30s).localizationKey, L"output.recording.lowDiskSpace");
            EXPECT_EQ(catalog.removals, 0);
            // The file was finalized before the recording stopped.
            EXPECT_GT(Number(Probe(file), "video.frames"), 10);
        }
    }
}

TEST(MuxSession, AnAudioOnlyRecordingWritesItsTrackUntilStopped)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "voice.mkv";
    Harness harness;
    OutputSessionSnapshot snapshot = RecordingSnapshot(file);
    snapshot.recordVideo = false;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    // There are no video frames to count, so progress is read from the media time: one second. The
    // duration check below allows for a little less in the file.
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().mediaDurationNs >= 1'000'000'000u; }));
    ASSERT_TRUE(session.Stop(30s).Succeeded());
    const auto facts = Probe(file);
    EXPECT_EQ(facts.count("video.codec"), 0u);
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    EXPECT_GT(Number(facts, "duration"), 0.8);
    EXPECT_GT(session.Snapshot().audioBlocksSubmitted, 80u);
}

} // namespace

namespace
{

TEST(MuxSession, AChunkedRecordingWritesItsFirstChunkIntoANewFolderAndCountsIt)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    OutputSessionSnapshot snapshot = RecordingSnapshot(folder.Path() / "rec.mkv");
    snapshot.segmentationMode = 1;
    // The folder "parts" does not exist yet, so the session has to create it before it can open
    // the first chunk.
    snapshot.chunkPathPattern = folder.Path() / "parts" / "rec_{chunk}.mkv";
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 15; }));
    ASSERT_TRUE(session.Stop(30s).Succeeded());
    const OutputSessionSnapshot end = session.Snapshot();
    // The chunk cut short by the stop counts as completed too.
    EXPECT_EQ(end.completedChunkCount, 1u);
    // The placeholder becomes a number of five digits that starts at 1. Every submitted frame must
    // be in this one file, as the recording ends within its first chunk.
    EXPECT_EQ(Number(Probe(folder.Path() / "parts" / "rec_00001.mkv"), "video.frames"),
              static_cast<double>(end.videoFramesSubmitted));
}

TEST(MuxSession, ABrowserRecordingAreaMovesOnlyWithinThePage)
{
    const Orvex::Tests::TemporaryFolder folder;
    Harness harness;
    OutputSessionSnapshot snapshot = RecordingSnapshot(folder.Path() / "page.mkv");
    snapshot.feed.kind = 9;
    // The crops are shares of the page cut off at each side. The area is 1 - 0.1 - 0.7 = 0.2 wide
    // and 1 - 0 - 0.5 = 0.5 high, so its left edge may go up to 0.8 and its top edge up to 0.5.
    snapshot.renderProfile.cropLeft = 0.1;
    snapshot.renderProfile.cropRight = 0.7; // 0.2 wide
    snapshot.renderProfile.cropTop = 0.0;
    snapshot.renderProfile.cropBottom = 0.5;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    // Refused although the position is valid, because the session has not started.
    EXPECT_EQ(session.MoveOBrowserCapture(0.2, 0.1).localizationKey, L"oBrowser.capture.outputMoveInvalid");
    ASSERT_TRUE(session.Start().Succeeded());
    // 0.9 + 0.2 and 0.6 + 0.5 both reach 1.1, past the page. NaN needs a case of its own, as every
    // ordering comparison with it is false and a simple range check could let it through.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {0.9, 0.0}, {0.0, 0.6}, {-0.1, 0.0}, {std::nan(""), 0.0}, {0.0, std::numeric_limits<double>::infinity()}})
    {
        EXPECT_EQ(session.MoveOBrowserCapture(x, y).localizationKey, L"oBrowser.capture.outputMoveInvalid") << x << y;
    }
    // The farthest allowed corner, which must still be accepted.
    ASSERT_TRUE(session.MoveOBrowserCapture(0.8, 0.5).Succeeded());
    const OutputRenderProfileConfig moved = session.Snapshot().renderProfile;
    EXPECT_DOUBLE_EQ(moved.cropLeft, 0.8);
    EXPECT_DOUBLE_EQ(moved.cropTop, 0.5);
    // The move keeps the size and recomputes the opposite crops: 1 - 0.8 - 0.2 = 0. Rounding can
    // leave a tiny remainder, so the check allows 1e-12.
    EXPECT_NEAR(moved.cropRight, 0.0, 1e-12);
    EXPECT_NEAR(moved.cropBottom, 0.0, 1e-12);
    ASSERT_TRUE(session.Stop(30s).Succeeded());
}

} // namespace
