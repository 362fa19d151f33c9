// The DeckLink sender session: its command line, pacing and back-off figures, its
// checks, and real runs through a stand-in `ffmpeg` that records its arguments and runs
// the real program with the DeckLink device replaced by a NUT file, fed with the
// program's frames of a lavapipe graphics session and a paced tone.
#include "runtime/output/DeckLinkSenderSession.h"

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/media/payload/MediaPayloadPackages.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "tests/output/CoordinatorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

namespace
{

using namespace Orvex::Tests::Output::Mux;
using Clock = std::chrono::steady_clock;

// The stand-in is written once before any test runs and so before any thread exists:
// a program that a forked child still holds open for writing cannot be started.
class StandInDeckLinkFfmpeg : public ::testing::Environment
{
public:
    // Static, so that tests reach the folder without holding the environment object. It is empty
    // before SetUp and again after TearDown.
    static const fs::path& Folder() { return folder_; }

    void SetUp() override
    {
        root_ = std::make_unique<Orvex::Tests::TemporaryFolder>();
        folder_ = root_->Path() / "tools";
        fs::create_directories(folder_);
        // A session is given only the directory, so the script must bear the file name that the
        // runtime package gives for ffmpeg.
        const fs::path program = folder_ / Orvex::Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName;
        // Writes each argument on a line of its own, then swaps the last three, which name the
        // device, for a NUT file. The loop appends all but those three behind the originals and
        // the shift drops the originals: with "a b -f decklink X", n is 5 and keep is 2, the list
        // grows to "a b -f decklink X a b", and shifting by 5 leaves "a b". The exec keeps the
        // process id, so the session's child is the real ffmpeg and not a shell around it.
        std::ofstream(program) << "#!/bin/sh\n"
                                  "printf '%s\\n' \"$@\" > \"$PWD/arguments\"\n"
                                  "[ -f \"$PWD/fail\" ] && exit 1\n"
                                  "n=$#\nkeep=$((n - 3))\ni=0\n"
                                  "for a in \"$@\"; do i=$((i + 1)); [ \"$i\" -le \"$keep\" ] && set -- \"$@\" \"$a\"; done\n"
                                  "shift \"$n\"\n"
                                  "exec " ORVEX_TEST_FFMPEG_PROGRAM " \"$@\" -f nut \"$PWD/out.nut\"\n";
        // A newly written file has no execute permission, and without it the session could not
        // start the script.
        fs::permissions(program, fs::perms::owner_all);
    }

    void TearDown() override
    {
        root_.reset();
        folder_.clear();
    }

private:
    std::unique_ptr<Orvex::Tests::TemporaryFolder> root_;
    static inline fs::path folder_;
};

::testing::Environment* const kStandIn = ::testing::AddGlobalTestEnvironment(new StandInDeckLinkFfmpeg);

OutputSessionSnapshot DeckLinkSnapshot()
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = L"dl1";
    snapshot.kind = OutputDestinationKind::DeckLink;
    snapshot.width = 1920;
    snapshot.height = 1080;
    snapshot.frameRateNumerator = 30000;
    snapshot.frameRateDenominator = 1001;
    snapshot.deckLinkDeviceName = L"DeckLink Mini Monitor";
    snapshot.deckLinkFormatCode = L"auto";
    snapshot.audioEnabled = true;
    return snapshot;
}

// The fields are filled by position, beginning with the descriptor's own size, so their order must
// match the struct. Config uses this one format both for the session and for each tone block,
// which keeps the two in agreement.
OrvexRuntimeAudioFormatDescriptor StereoFloat()
{
    return {sizeof(OrvexRuntimeAudioFormatDescriptor), ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
            ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO, SampleRate, Channels, 1, 4};
}

TEST(DeckLinkSenderSession, PacingAndBackOffFigures)
{
    // 1001 / 30000 of a second is 33,366,666.67 ns and 1 / 60 is 16,666,666.67 ns; both must round
    // up, where plain integer division would drop the fraction.
    EXPECT_EQ(DeckLinkFrameIntervalNs(30000, 1001), 33'366'667u);
    EXPECT_EQ(DeckLinkFrameIntervalNs(60, 1), 16'666'667u);
    // A zero on either side of the rate gives an interval of 0 instead of a division by zero.
    EXPECT_EQ(DeckLinkFrameIntervalNs(0, 1), 0u);
    EXPECT_EQ(DeckLinkFrameIntervalNs(30, 0), 0u);
    std::vector<std::uint32_t> delays;
    // Attempts count from 1, and each delay is one and a half times the one before: 1000, 1500,
    // 2250, 3375. The fifth would be 5062 and is held at the maximum of 5000, as are those after
    // it.
    for (std::uint64_t attempt = 1; attempt <= 7; ++attempt)
    {
        delays.push_back(DeckLinkReconnectDelayForAttempt(attempt, 1000, 5000));
    }
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{1000, 1500, 2250, 3375, 5000, 5000, 5000}));
    EXPECT_EQ(DeckLinkReconnectDelayForAttempt(3, 2000, 30000), 4500u);
}

TEST(DeckLinkSenderSession, TheCommandLineFeedsRawVideoAndPipedAudioToTheDevice)
{
    OutputSessionSnapshot snapshot = DeckLinkSnapshot();
    // The map options refer to the inputs by position: 0 is the raw video on standard input, 1 the
    // audio pipe. Changing the order of the inputs means changing the maps too. The extra
    // arguments come after the codec options and before the device, which has to stay last.
    const std::vector<std::wstring> full =
        DeckLinkFfmpegArguments(snapshot, L"bgra", StereoFloat(), L"/run/pipe", {L"-vf", L"scale=1280:720"});
    EXPECT_EQ(full, (std::vector<std::wstring>{
                        L"-hide_banner", L"-loglevel", L"warning", L"-y", L"-thread_queue_size", L"8", L"-f",
                        L"rawvideo", L"-pixel_format", L"bgra", L"-video_size", L"1920x1080", L"-framerate",
                        L"30000/1001", L"-i", L"pipe:0", L"-thread_queue_size", L"1024", L"-f", L"f32le", L"-ar",
                        L"48000", L"-ac", L"2", L"-i", L"/run/pipe", L"-map", L"0:v:0", L"-map", L"1:a:0", L"-c:a",
                        L"pcm_s16le", L"-c:v", L"rawvideo", L"-pix_fmt", L"bgra", L"-vf", L"scale=1280:720", L"-f",
                        L"decklink", L"DeckLink Mini Monitor"}));

    // Without audio; every device option, the extra arguments in front of them.
    snapshot.audioEnabled = false;
    // The comparison with "auto" is case-sensitive: "Auto" is passed on as a format code, while
    // the lower-case word further down leaves the option out.
    snapshot.deckLinkFormatCode = L"Auto";
    snapshot.deckLinkDuplexMode = L"full";
    snapshot.deckLinkSdiLinkMode = L"dual";
    snapshot.deckLinkSquareDivisionMode = L"true";
    snapshot.deckLinkLevelAMode = L"false";
    // The flag, not the value, decides whether the offset is written, so an offset of 0 still
    // appears on the command line.
    snapshot.deckLinkHasTimingOffsetPixels = true;
    snapshot.deckLinkTimingOffsetPixels = 0;
    const std::vector<std::wstring> options =
        DeckLinkFfmpegArguments(snapshot, L"rgba", StereoFloat(), L"", {L"-vsync", L"cfr"});
    // The first 16 arguments end with "pipe:0", the video input already checked above. With audio
    // off, the maps follow directly.
    const std::vector<std::wstring> tail(options.begin() + 16, options.end());
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"-map", L"0:v:0", L"-an", L"-c:v", L"rawvideo", L"-pix_fmt", L"rgba",
                                               L"-vsync", L"cfr", L"-format_code", L"Auto", L"-duplex_mode", L"full",
                                               L"-link", L"dual", L"-sqd", L"true", L"-level_a", L"false",
                                               L"-timing_offset", L"0", L"-f", L"decklink",
                                               L"DeckLink Mini Monitor"}));

    snapshot.deckLinkFormatCode = L"auto";
    snapshot.deckLinkTimingOffsetPixels = -12;
    const std::vector<std::wstring> automatic = DeckLinkFfmpegArguments(snapshot, L"bgr0", StereoFloat(), L"", {});
    EXPECT_EQ(std::count(automatic.begin(), automatic.end(), L"-format_code"), 0);
    EXPECT_NE(std::find(automatic.begin(), automatic.end(), L"-12"), automatic.end());
    EXPECT_EQ(DeckLinkPixelFormatName(ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8), L"bgr0");
    // A format the device output does not take has an empty name; there is no fallback to another
    // format.
    EXPECT_TRUE(DeckLinkPixelFormatName(ORVEX_RUNTIME_PIXEL_FORMAT_NV12).empty());
}

class DeckLinkSession : public CoordinatorStart
{
protected:
    // The graphics and audio sessions start first because the coordinator is given pointers to
    // them. The session "dl1" is configured but never started through the coordinator: it supplies
    // the snapshot and the frames, while each test runs a DeckLinkSenderSession of its own.
    void SetUp() override
    {
        // The program renders at twice the output rate, so that a capture, which waits
        // for the next rendered frame, never makes the output miss its own rate.
        Graphics::GraphicsSessionConfig graphicsConfig;
        graphicsConfig.frameRateNumerator = 2 * Fps;
        graphicsConfig.frameRateDenominator = 1;
        graphics.Start(graphicsConfig);
        ASSERT_TRUE(graphics.WaitForPublishedFrame(1, 20'000));
        graphics.UpdateSceneRenderState(SolidProgram());
        audio.Start(Audio::AudioGraphConfig{});
        OutputCoordinatorConfig coordinatorConfig;
        coordinatorConfig.graphicsSession = &graphics;
        coordinatorConfig.audioGraphSession = &audio;
        coordinatorConfig.applicationDataRoot = folder.Path() / "data";
        ASSERT_TRUE(coordinator.Start(coordinatorConfig).Succeeded());
        for (const char* name : {"arguments", "out.nut", "fail"})
        {
            fs::remove(StandInDeckLinkFfmpeg::Folder() / name);
        }
        DeckLinkSessionConfig config;
        config.sessionId = L"dl1";
        config.deckLinkDeviceName = L"DeckLink Mini Monitor";
        FillSmallPicture(config);
        ASSERT_TRUE(coordinator.ConfigureDeckLinkSession(config).Succeeded());
    }

    // Builds a complete, valid configuration that a test may then alter. The callbacks hold a
    // pointer to the fixture, so a session must not outlive it; the tests keep theirs as locals.
    // The tone's position belongs to the fixture and is not reset by a second call.
    DeckLinkSenderSessionConfig Config(bool audioEnabled)
    {
        DeckLinkSenderSessionConfig config;
        config.snapshot = State(L"dl1");
        config.snapshot.audioEnabled = audioEnabled;
        config.stateObserver = [this](const OutputSessionSnapshot& snapshot, bool)
        {
            // The observer can be called from the session's worker while the test thread looks
            // through the list in Saw.
            const std::lock_guard lock(observed);
            states.push_back(snapshot.state);
        };
        config.ffmpegRuntimeDirectory = StandInDeckLinkFfmpeg::Folder();
        config.pipeRootDirectory = folder.Path() / "pipes";
        config.captureVideoFrame = [this](std::vector<std::byte>& buffer)
        { return coordinator.CaptureSessionFrameInto(L"dl1", &buffer); };
        config.acquireGpuContext = MakeOutputGpuContextSource(&graphics);
        config.audioFormat = StereoFloat();
        // A tone in 10 ms blocks, as fast as real time allows.
        config.readAudioBlock = [this](Audio::AudioOutputTapBlock& block)
        {
            const auto now = Clock::now();
            // The tone's clock starts at the first read and not when the configuration is built,
            // so a slow start does not leave a backlog of blocks that are due at once.
            if (!toneStart)
            {
                toneStart = now;
            }
            // Counts the blocks due so far, the first one immediately: at 0 ms it is 1, at 25 ms
            // it is 25 / 10 + 1 = 3. A reader that comes late gets the missed blocks on successive
            // calls until it has caught up.
            const std::uint64_t due = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - *toneStart).count() / 10 + 1);
            if (blocksRead >= due)
            {
                // False means that no block is due yet, not that the tone has ended.
                return false;
            }
            block.format = StereoFloat();
            // 480 frames are 10 ms at 48,000 Hz, and two interleaved channels make 960 samples of
            // them.
            block.frameCount = 480;
            block.samples.resize(960);
            for (std::size_t i = 0; i < 480; ++i)
            {
                // The phase comes from the frame's place in the whole tone, so the wave runs on
                // across blocks: block 3 begins at frame 1440, not at 0.
                const float value = 0.25F * std::sin(6.2831853F * 440.0F * float(blocksRead * 480 + i) / SampleRate);
                block.samples[2 * i] = value;
                block.samples[2 * i + 1] = value;
            }
            ++blocksRead;
            return true;
        };
        return config;
    }

    std::vector<std::wstring> Arguments() const
    {
        std::vector<std::wstring> arguments;
        std::ifstream file(StandInDeckLinkFfmpeg::Folder() / "arguments");
        std::string line;
        while (std::getline(file, line))
        {
            arguments.emplace_back(line.begin(), line.end());
        }
        return arguments;
    }

    // Searches every state reported so far, since a short one such as Reconnecting could come and
    // go between two snapshots.
    bool Saw(OutputSessionState state)
    {
        const std::lock_guard lock(observed);
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    std::optional<Clock::time_point> toneStart;
    std::uint64_t blocksRead = 0;
    // Guards the list of states below.
    std::mutex observed;
    std::vector<OutputSessionState> states;
};

TEST_F(DeckLinkSession, AThreeSecondRunPlaysEveryFrameAndTheAudioThroughThePipe)
{
    DeckLinkSenderSession session(Config(true));
    const OutputResult started = session.Start();
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);
    // A second start is refused while the session runs, and the checks below show that the first
    // run goes on undisturbed.
    const OutputResult again = session.Start();
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.localizationKey, L"native.de8a7f5e59d90dc7");
    // ffmpeg reads about a second of audio before it takes more video: the worker,
    // more than four frames late then, skips what it missed and plays on at the rate.
    // The rate is measured once ffmpeg has taken well over that second of audio (a
    // loaded machine starts it later), over a window whose length is measured too:
    // the frames counted lie between the inner and the outer bounds of the window. A
    // worker descheduled on a loaded machine skips frames, so the lower bound leaves
    // room for that and still tells the rate from half of it.
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().audioBlocksSubmitted >= 150; }, 60s));
    // The outer times are taken outside both snapshots and the inner ones between them, so the
    // true span of the count lies between the two lengths.
    const auto outerStart = Clock::now();
    const std::uint64_t early = session.Snapshot().videoFramesSubmitted;
    const auto innerStart = Clock::now();
    std::this_thread::sleep_for(1500ms);
    const auto innerEnd = Clock::now();
    const std::uint64_t late = session.Snapshot().videoFramesSubmitted;
    const auto outerEnd = Clock::now();
    const auto seconds = [](Clock::duration span) { return std::chrono::duration<double>(span).count(); };
    // For a window of 1.5 s this asks for at least 36 frames. The full rate gives about 45, half
    // of it only 22 or 23.
    EXPECT_GE(double(late - early), 24.0 * seconds(innerEnd - innerStart)) << "30 frames a second once running";
    // For 1.5 s the limit is about 47 frames, so a worker that sent its missed frames in a burst
    // would exceed it.
    EXPECT_LE(double(late - early), 31.4 * seconds(outerEnd - outerStart)) << "missed frames are skipped, not caught up";
    // A run of at least three seconds' tone and two of frames before it stops.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const OutputSessionSnapshot now = session.Snapshot();
            return now.videoFramesSubmitted >= 55 && now.audioBlocksSubmitted > 300;
        },
        60s));
    // The stop has to finish before the file is probed, because ffmpeg completes the NUT file as
    // it ends.
    ASSERT_TRUE(session.Stop(10'000ms).Succeeded()) << Narrow(session.Snapshot().errorMessage);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);

    const std::vector<std::wstring> arguments = Arguments();
    ASSERT_GE(arguments.size(), 3u);
    // The script records its arguments before it swaps the output, so the device still appears
    // here although the frames went to a file.
    EXPECT_EQ(std::vector<std::wstring>(arguments.end() - 3, arguments.end()),
              (std::vector<std::wstring>{L"-f", L"decklink", L"DeckLink Mini Monitor"}));
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), L"pcm_s16le"), arguments.end());
    const auto facts = Probe(StandInDeckLinkFfmpeg::Folder() / "out.nut");
    ASSERT_TRUE(facts.count("video.frames")) << "no file";
    // Every frame written reached the device, with the audio beside it.
    const std::uint64_t written = session.Snapshot().videoFramesSubmitted;
    // The count is read after the stop, when it can no longer grow, so it can be compared exactly
    // with the frames in the file.
    EXPECT_EQ(std::stoull(facts.at("video.frames")), written);
    EXPECT_GE(written, 55u);
    EXPECT_EQ(facts.at("video.codec"), "rawvideo");
    EXPECT_EQ(facts.at("audio.codec"), "pcm_s16le");
    EXPECT_GE(std::stod(facts.at("duration")), 2.5);
    EXPECT_GT(session.Snapshot().audioBlocksSubmitted, 250u);
}

TEST_F(DeckLinkSession, AStopThatTimesOutIsCollectedByALaterStop)
{
    DeckLinkSenderSession session(Config(false));
    ASSERT_TRUE(session.Start().Succeeded());
    // Recorded arguments prove that the child is running, so the stop below has a real process to
    // end.
    ASSERT_TRUE(WaitFor([&] { return !Arguments().empty(); }, 10s));
    // With no time to wait, the stop is requested but reported as timed out. The session stays
    // usable, and the next call waits for the same shutdown to finish.
    const OutputResult pending = session.Stop(0ms);
    EXPECT_EQ(pending.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(pending.localizationKey, L"native.4688b9e7bca677ff");
    EXPECT_TRUE(session.Stop(10'000ms).Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
    const std::vector<std::wstring> arguments = Arguments();
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), L"-an"), arguments.end());
}

TEST_F(DeckLinkSession, IncompleteSettingsChangeNothing)
{
    struct Case
    {
        const char* name;
        // Each case spoils one field of an otherwise valid configuration, so the answer can only
        // come from that field. Device, rate, capture and pipe root share one key; the two audio
        // faults share another.
        std::function<void(DeckLinkSenderSessionConfig&)> spoil;
        std::wstring_view key;
    };
    const std::vector<Case> cases{
        {"no device", [](auto& c) { c.snapshot.deckLinkDeviceName.clear(); }, L"native.52348b2833a2d672"},
        {"no denominator", [](auto& c) { c.snapshot.frameRateDenominator = 0; }, L"native.52348b2833a2d672"},
        {"no capture", [](auto& c) { c.captureVideoFrame = nullptr; }, L"native.52348b2833a2d672"},
        {"no pipe root", [](auto& c) { c.pipeRootDirectory.clear(); }, L"native.52348b2833a2d672"},
        {"16-bit audio", [](auto& c) { c.audioFormat.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED; },
         L"native.84e07eb29c9e4935"},
        {"no audio reader", [](auto& c) { c.readAudioBlock = nullptr; }, L"native.84e07eb29c9e4935"},
    };
    for (const Case& c : cases)
    {
        DeckLinkSenderSessionConfig config = Config(true);
        c.spoil(config);
        DeckLinkSenderSession session(std::move(config));
        const OutputResult refused = session.Start();
        EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.localizationKey, c.key) << c.name;
        // The state is still Configured, so the refusal came before the session changed to any
        // running or failed state.
        EXPECT_EQ(session.Snapshot().state, OutputSessionState::Configured) << c.name;
    }
    // Without audio the audio fields are not looked at.
    DeckLinkSenderSessionConfig silent = Config(false);
    silent.audioFormat = {};
    silent.readAudioBlock = nullptr;
    DeckLinkSenderSession session(std::move(silent));
    EXPECT_TRUE(session.Start().Succeeded());
    EXPECT_TRUE(session.Stop(10'000ms).Succeeded());
}

TEST_F(DeckLinkSession, AFrameInAnotherPixelFormatFailsTheAttemptAndWithoutRetriesTheSession)
{
    DeckLinkSenderSessionConfig config = Config(false);
    // With no retries allowed, the first failed attempt ends the session.
    config.snapshot.reconnectMaximumAttempts = 0;
    int captures = 0;
    // The counter is a local held by reference. The session is declared after it and so is
    // destroyed first, which keeps the reference valid for every call.
    config.captureVideoFrame = [this, &captures](std::vector<std::byte>& buffer)
    {
        OutputVideoFrameCapture capture = coordinator.CaptureSessionFrameInto(L"dl1", &buffer);
        // The first five captures pass unchanged so that the start succeeds. From the sixth on
        // only the format's label differs, not the bytes, which shows that the session checks each
        // frame's format and not just the first.
        if (++captures > 5)
        {
            capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
        }
        return capture;
    };
    DeckLinkSenderSession session(std::move(config));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }, 20s));
    EXPECT_EQ(session.Snapshot().errorMessage, L"Selected device output received an incompatible GPU video frame.");
    EXPECT_FALSE(Saw(OutputSessionState::Reconnecting));
    // The session has already ended by itself; the stop still has to collect it, and reports the
    // failure under a key of its own.
    const OutputResult stopped = session.Stop(10'000ms);
    EXPECT_EQ(stopped.localizationKey, L"native.c3bdf894ec39dd25");
    // Giving up is counted even though no retry was made.
    EXPECT_EQ(session.Snapshot().reconnectGiveUps, 1u);
}

TEST_F(DeckLinkSession, AChildThatEndsIsRelaunchedWithBackOffUntilTheAttemptsRunOut)
{
    DeckLinkSenderSessionConfig config = Config(false);
    // Two retries with a base delay of 100 ms: by the factor tested above the waits are 100 and
    // 150 ms, well below the maximum, so the session gives up quickly.
    config.snapshot.reconnectMaximumAttempts = 2;
    config.snapshot.reconnectRetryDelayMs = 100;
    config.snapshot.reconnectMaximumDelayMs = 1000;
    // Every child ends at once: the start only spawns it, the worker finds it gone.
    std::ofstream(StandInDeckLinkFfmpeg::Folder() / "fail") << "";
    // The "fail" file must exist before the start, since the script looks for it as soon as it
    // runs. The next test's SetUp removes it.
    DeckLinkSenderSession session(std::move(config));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }, 30s))
        << static_cast<int>(session.Snapshot().state);
    EXPECT_TRUE(Saw(OutputSessionState::Reconnecting));
    const OutputSessionSnapshot last = session.Snapshot();
    // The counter includes the failure that finds no retry left: attempts 1 and 2 relaunch the
    // child, and the third passes the maximum of 2 and ends the session.
    EXPECT_EQ(last.reconnectAttempts, 3u) << "two retries, then the give-up";
    EXPECT_EQ(last.reconnectGiveUps, 1u);
    EXPECT_FALSE(last.errorMessage.empty());
    // Stopping after the give-up returns a failure, so a caller that looks only at the result of
    // the stop still learns that the run went wrong.
    EXPECT_TRUE(session.Stop(10'000ms).Failed());
}

} // namespace
