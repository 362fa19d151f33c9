/*
 * Drives an output coordinator end to end through three groups of tests: senders that run until
 * stopped, starts that must be refused or undone, and finite recordings that end with their
 * source. Sender tests configure an entry, start it by id, then poll its snapshot and the audio
 * graph's tap count, since both settle some time after a call returns. Finite recordings instead
 * pull frames and audio blocks through callbacks, with the delivered frame count pacing the audio.
 * The coordinator's stop is run against live senders, a start in progress and a running recording,
 * and each must end with a definite state or result.
 */
#include "runtime/output/OutputSessionFrameCapture.h"
#include "tests/output/CoordinatorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace
{

using namespace Orvex::Tests::Output::Mux;

// The template works for any config type that has a sessionId and that FillSmallPicture accepts,
// so the three sender kinds share one picture setup. Audio settings keep their defaults here; a
// test that wants a sender without audio has to switch it off itself.
template <typename Config> Config SmallSender(const std::wstring& id)
{
    Config config;
    config.sessionId = id;
    FillSmallPicture(config);
    return config;
}

NdiSessionConfig Ndi(const std::wstring& id)
{
    auto config = SmallSender<NdiSessionConfig>(id);
    config.ndiSenderName = L"Orvex coordinator " + id;
    return config;
}

OmtSessionConfig Omt(const std::wstring& id)
{
    auto config = SmallSender<OmtSessionConfig>(id);
    config.omtSenderName = L"Orvex coordinator " + id;
    return config;
}

// Adds the two waits that sender tests share to the harness fixture. Both poll through State,
// because a session moves between states after StartSession or StopSession has already returned.
class SenderSessionStart : public CoordinatorStart
{
protected:
    // Waits until the session sent a few frames through the stand-in runtime.
    void ExpectSending(const std::wstring& id)
    {
        // Frames are counted first and the state checked afterwards: a session that has submitted
        // three frames must be past its starting phase, so the Running check that follows needs no
        // wait of its own.
        EXPECT_TRUE(WaitFor([&] { return State(id).videoFramesSubmitted >= 3; }))
            << "state " << static_cast<int>(State(id).state) << " " << Narrow(State(id).errorMessage);
        EXPECT_EQ(State(id).state, OutputSessionState::Running);
    }

    void StopAndExpectStopped(const std::wstring& id)
    {
        // An ASSERT in a helper returns from the helper only. After a failure here the calling
        // test carries on, so later checks in that test may fail as a consequence.
        ASSERT_TRUE(coordinator.StopSession(id, 10'000ms, 0).Succeeded());
        // The wait accepts any inactive state, so a session that ends as Failed leaves the loop at
        // once and is reported with its error message instead of running into the wait's limit.
        ASSERT_TRUE(WaitFor([&] { return !IsActiveOutputSessionState(State(id).state); }));
        EXPECT_EQ(State(id).state, OutputSessionState::Stopped) << Narrow(State(id).errorMessage);
        // The tap goes with the stopped session's audio reader, as the coordinator lets
        // the session go.
        EXPECT_TRUE(WaitFor(
            [&]
            {
                // The result is dropped on purpose. Asking for the state is what lets the
                // coordinator release the ended session, so without this call the tap count might
                // never reach zero and the wait would run out.
                State(id);
                return audio.Snapshot().registeredOutputTapCount == 0u;
            }))
            << "the stop removes the session's taps";
    }
};

TEST_F(SenderSessionStart, NdiAndOmtSendTheProgramWithItsAudioAndStop)
{
    ASSERT_TRUE(coordinator.ConfigureNdiSession(Ndi(L"ndi1")).Succeeded());
    ASSERT_TRUE(coordinator.ConfigureOmtSession(Omt(L"omt1")).Succeeded());
    // The first sender keeps running while the second starts. Both must be live at the same time
    // for the tap count of two below, and for the later check that stopping one leaves the other's
    // tap in place.
    for (const std::wstring id : {L"ndi1", L"omt1"})
    {
        const OutputResult started = coordinator.StartSession(id);
        ASSERT_TRUE(started.Succeeded()) << Narrow(id) << ": " << Narrow(started.message);
        ExpectSending(id);
    }
    // Each session's audio is its own tap on the mix graph.
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 2u);
    EXPECT_FALSE(State(L"omt1").omtSenderAddress.empty());

    const OutputResult again = coordinator.StartSession(L"ndi1");
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.message, L"NDI output is already active.");
    EXPECT_EQ(coordinator.StartSession(L"omt1").message, L"OMT output is already active.");
    // A sender is no recording.
    EXPECT_EQ(coordinator.StartRecordingSession(L"ndi1").message,
              L"Selected output does not match the requested output type.");
    // Neither the repeated start nor the start as a recording may disturb the session that is
    // already running.
    EXPECT_EQ(State(L"ndi1").state, OutputSessionState::Running);

    // Only one of the two senders is stopped here, so the tap count has to fall from two to one,
    // not to zero. The helper that expects zero taps is used for the last sender only.
    ASSERT_TRUE(coordinator.StopSession(L"ndi1", 10'000ms, 0).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return State(L"ndi1").state == OutputSessionState::Stopped; }));
    // A stop that ended is let go, and its tap removed, when the coordinator is next
    // asked for its states, as a host does all along.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            State(L"ndi1");
            return audio.Snapshot().registeredOutputTapCount == 1u;
        }))
        << audio.Snapshot().registeredOutputTapCount;
    StopAndExpectStopped(L"omt1");

    // A stopped sender starts again from its stored configuration.
    ASSERT_TRUE(coordinator.StartSession(L"ndi1").Succeeded());
    ExpectSending(L"ndi1");
    // The coordinator's own stop ends it.
    coordinator.Stop();
    // No wait is used here, unlike after StopSession: when the coordinator's Stop returns, the
    // session must already be Stopped and its tap gone.
    EXPECT_EQ(State(L"ndi1").state, OutputSessionState::Stopped);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
}

TEST_F(SenderSessionStart, ASenderWhoseRenderStopsEndsAndIsReaped)
{
    ASSERT_TRUE(coordinator.ConfigureNdiSession(Ndi(L"ndi1")).Succeeded());
    ASSERT_TRUE(coordinator.StartSession(L"ndi1").Succeeded());
    ExpectSending(L"ndi1");
    // Takes the video away from under a running sender. The session has to notice this itself and
    // end as Failed, as nothing in this test asks it to stop.
    graphics.Stop();
    ASSERT_TRUE(WaitFor([&] { return State(L"ndi1").state == OutputSessionState::Failed; }))
        << static_cast<int>(State(L"ndi1").state);
    EXPECT_EQ(State(L"ndi1").errorMessage, L"Output video is not available.");
    // The reap stops the ended session in the background and removes its taps.
    EXPECT_TRUE(WaitFor([&] { return State(L"ndi1").sessionId.empty() || audio.Snapshot().registeredOutputTapCount == 0; }));
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
    EXPECT_EQ(State(L"ndi1").state, OutputSessionState::Failed);
}

TEST_F(SenderSessionStart, ADeckLinkOutputIsRefusedAndMarkedFailed)
{
    DeckLinkSessionConfig config = SmallSender<DeckLinkSessionConfig>(L"decklink1");
    config.deckLinkDeviceName = L"Port 1";
    ASSERT_TRUE(coordinator.ConfigureDeckLinkSession(config).Succeeded());
    const OutputResult refused = coordinator.StartSession(L"decklink1");
    EXPECT_EQ(refused.code, OutputErrorCode::Unavailable);
    // No DeckLink driver here: the probe's failure is the answer.
    const OutputResult probed = coordinator.DependencySnapshot().deckLinkResult;
    ASSERT_TRUE(probed.Failed());
    EXPECT_EQ(refused.message, probed.message);
    const OutputSessionSnapshot failed = State(L"decklink1");
    EXPECT_EQ(failed.state, OutputSessionState::Failed);
    EXPECT_EQ(failed.errorMessage, refused.message);
    EXPECT_EQ(failed.errorMessageId, refused.localizationKey);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
}

TEST_F(SenderSessionStart, AStopOfTheCoordinatorDuringAStartUndoesIt)
{
    // The start asks for its state callback just before it starts the session: the
    // coordinator begins to stop right then.
    std::atomic<bool> armed{false};
    std::thread stopper;
    // The running coordinator is stopped first so that it can be started again with a config that
    // carries the callback factory below.
    coordinator.Stop();
    OutputCoordinatorConfig config;
    config.graphicsSession = &graphics;
    config.audioGraphSession = &audio;
    config.stateCallbackFactory = [&]() -> OutputStateCallback
    {
        // The exchange makes this a one-shot: the first factory call after arming triggers the
        // stop, and later calls just hand back an empty callback.
        if (armed.exchange(false))
        {
            // Stop runs on its own thread so that the factory can return and let StartSession
            // carry on while the stop is under way.
            stopper = std::thread([&] { coordinator.Stop(); });
            // Leaves the loop once the coordinator refuses new operations, which shows that the
            // stop has begun. Without this wait StartSession could finish before the new thread
            // got to run, and the test would see a normal start.
            while (coordinator.TryAcquireOperation())
            {
                std::this_thread::sleep_for(1ms);
            }
        }
        return [](const OutputSessionSnapshot&, bool) {};
    };
    ASSERT_TRUE(coordinator.Start(config).Succeeded());
    ASSERT_TRUE(coordinator.ConfigureNdiSession(Ndi(L"ndi1")).Succeeded());
    // Armed only after Start and the configuration are done, so a factory call made by either of
    // them could not set off the stop too early.
    armed = true;
    const OutputResult overtaken = coordinator.StartSession(L"ndi1");
    // Joining before the checks makes sure the stop has finished when the tap count is read. The
    // thread also has to be joined before it goes out of scope, as destroying a joinable
    // std::thread ends the process.
    stopper.join();
    EXPECT_EQ(overtaken.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(overtaken.message, L"Output system stopped before the output could start.");
    EXPECT_EQ(overtaken.localizationKey, L"native.OutputCoordinator.d0ad341b173d");
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u) << "the undone start removes its taps";
}

TEST(SenderSessionStartWithout, AudioOrRuntimesTheEntryFailsWithoutASession)
{
    // No audio graph: a sender with audio cannot route it.
    {
        OutputCoordinator coordinator;
        ASSERT_TRUE(coordinator.Start({}).Succeeded());
        ASSERT_TRUE(coordinator.ConfigureNdiSession(Ndi(L"ndi1")).Succeeded());
        const OutputResult refused = coordinator.StartSession(L"ndi1");
        EXPECT_EQ(refused.code, OutputErrorCode::InvalidState);
        EXPECT_EQ(refused.message, L"NDI output audio is not available.");
        ASSERT_TRUE(coordinator.ConfigureOmtSession(Omt(L"omt1")).Succeeded());
        EXPECT_EQ(coordinator.StartSession(L"omt1").message, L"OMT output audio is not available.");
        // Both refused starts must leave their mark on the stored entries: each is Failed and has
        // never submitted a frame.
        for (const OutputSessionSnapshot& state : coordinator.Snapshot())
        {
            EXPECT_EQ(state.state, OutputSessionState::Failed) << Narrow(state.sessionId);
            EXPECT_EQ(state.videoFramesSubmitted, 0u);
        }
    }
    // A payload without the NDI bridge: the resolution's failure marks the entry.
    {
        const Orvex::Tests::TemporaryFolder empty;
        OutputCoordinator coordinator;
        OutputCoordinatorConfig config;
        config.runtimePayloadRoot = empty.Path();
        ASSERT_TRUE(coordinator.Start(config).Succeeded());
        NdiSessionConfig silent = Ndi(L"ndi1");
        // With audio on, the start would already be refused for the missing audio graph, as in the
        // block above. Switching it off lets the start get as far as looking for the runtime in
        // the empty folder.
        silent.includeAudio = false;
        ASSERT_TRUE(coordinator.ConfigureNdiSession(silent).Succeeded());
        const OutputResult refused = coordinator.StartSession(L"ndi1");
        ASSERT_TRUE(refused.Failed());
        const OutputSessionSnapshot failed = coordinator.Snapshot().front();
        EXPECT_EQ(failed.state, OutputSessionState::Failed);
        EXPECT_EQ(failed.errorMessage, refused.message);
        EXPECT_FALSE(failed.errorMessage.empty());
    }
}

// A finite recording of program frames from the real render: `limit` frames, then the
// end of the stream.
struct ProgramFrames
{
    OutputSessionSnapshot session;
    Graphics::GraphicsSession* graphics = nullptr;
    std::uint64_t limit = 0;
    // Atomic because tests read it while a recording runs, in one case from a different thread
    // than the one that called RunFiniteRecording.
    std::atomic<std::uint64_t> delivered{0};

    OutputVideoFrameCapture Next(std::vector<std::byte>& scratch)
    {
        if (delivered >= limit)
        {
            OutputVideoFrameCapture end;
            end.endOfStream = true;
            return end;
        }
        OutputVideoFrameCapture frame = CaptureOutputFrameForSession(session, graphics, &scratch);
        // Only successful captures count towards the limit. A failed one is passed on unchanged
        // for the recording to deal with, and does not move the audio forward.
        if (frame.result.Succeeded())
        {
            ++delivered;
        }
        return frame;
    }
};

// Feeds finite recordings from the harness's real render and a generated tone. Both sources are
// members that the config's callbacks reach through this, so a config must not be run after the
// fixture is gone.
class FiniteRecording : public CoordinatorStart
{
protected:
    // Resets the shared sources as well as building a config, so each config has to be run before
    // the next call. Calling this during a recording would change the frames and audio under it.
    OutputFiniteRecordingConfig Finite(const fs::path& path, std::uint64_t frames)
    {
        // This entry is configured but not started. It only supplies the session snapshot that the
        // frame capture needs, and the render profile that is copied below.
        RecordingSessionConfig source = Recording(L"source", folder.Path() / "unused.mkv");
        EXPECT_TRUE(coordinator.ConfigureRecordingSession(source).Succeeded());
        program.session = State(L"source");
        program.graphics = &graphics;
        program.limit = frames;
        program.delivered = 0;
        sine.produced = 0;
        sine.live = false;
        // Limits the tone to the length of the picture. 60 frames at 30 per second would give 2 *
        // SampleRate samples; multiplying before dividing keeps the integer division from losing
        // more than a fraction of one sample.
        sine.limitFrames = SampleRate * frames / Fps;

        OutputFiniteRecordingConfig config;
        config.sessionId = L"ReplayExport:1";
        config.outputPath = path;
        config.videoFormat = {Width, Height, Fps, 1};
        config.renderProfile = source.renderProfile;
        config.renderProfile.audioEncoder = L"aac";
        config.audioFormat = AudioFormat();
        config.videoFrameSource = [this](std::vector<std::byte>& scratch) { return program.Next(scratch); };
        // Audio keeps step with the frames delivered so far, as a clip's would.
        config.audioBlockSource = [this](Audio::AudioOutputTapBlock& block)
        {
            // Audio may run one video frame ahead, so the first block need not wait for a picture.
            // At 48000 samples and 30 frames per second, for example, nothing delivered allows
            // 1600 samples and nine delivered frames allow 16000. A block is read only if it fits
            // completely below that mark; otherwise false reports that none is ready yet.
            const std::uint64_t covered = (program.delivered.load() + 1) * SampleRate / Fps;
            return sine.produced + BlockFrames <= covered && sine.Read(block);
        };
        return config;
    }

    ProgramFrames program;
    SineSource sine;
};

TEST_F(FiniteRecording, SixtyFramesAndTheirAudioMakeOneFile)
{
    // The test does not create the "clips" folder itself, so the run also covers a target whose
    // parent folder has to be made.
    const fs::path file = folder.Path() / "clips" / "clip 1.mkv";
    const OutputFiniteRecordingResult recorded = coordinator.RunFiniteRecording(Finite(file, 60));
    ASSERT_TRUE(recorded.result.Succeeded()) << Narrow(recorded.result.message);
    EXPECT_EQ(recorded.snapshot.sessionId, L"ReplayExport:1");
    EXPECT_EQ(recorded.snapshot.videoFramesSubmitted, 60u);
    EXPECT_GT(recorded.snapshot.audioBlocksSubmitted, 0u);
    const auto facts = Probe(file);
    EXPECT_EQ(facts.at("video.codec"), "h264");
    EXPECT_EQ(Number(facts, "video.frames"), 60);
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    EXPECT_GE(Number(facts, "audio.frames"), 80);
    // The tolerance allows for audio that ends slightly before or after the last picture; 0.15
    // seconds is four and a half frames at 30 per second.
    EXPECT_NEAR(Number(facts, "duration"), 2.0, 0.15);
    // The recording was private: no table lists it and it holds no tap.
    for (const OutputSessionSnapshot& state : coordinator.Snapshot())
    {
        EXPECT_NE(state.sessionId, L"ReplayExport:1");
    }
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);

    // The same target again: kept unless overwrite is on.
    const OutputFiniteRecordingResult kept = coordinator.RunFiniteRecording(Finite(file, 3));
    EXPECT_EQ(kept.result.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(kept.result.message, L"Finite recording target already exists and overwrite is disabled.");
    // Zero submitted frames shows that the refusal comes before any recording work, not after a
    // run whose file was then thrown away.
    EXPECT_EQ(kept.snapshot.videoFramesSubmitted, 0u);
    OutputFiniteRecordingConfig replace = Finite(file, 3);
    replace.overwriteIfFileExists = true;
    ASSERT_TRUE(coordinator.RunFiniteRecording(std::move(replace)).result.Succeeded());
    // Exactly three frames means the old 60-frame file was replaced, neither kept nor added to.
    EXPECT_EQ(Number(Probe(file), "video.frames"), 3);
}

TEST_F(FiniteRecording, AFinishThatMayNotWaitEndsTheRecording)
{
    OutputFiniteRecordingConfig config = Finite(folder.Path() / "late.mkv", 600);
    // No time at all is allowed for finishing, so the run must report a time-out. The source holds
    // 600 frames, and the last check shows that the run ended without draining it.
    config.finishTimeoutMs = 0;
    const OutputFiniteRecordingResult late = coordinator.RunFiniteRecording(std::move(config));
    EXPECT_EQ(late.result.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(late.result.message, L"Recording did not finish in time.");
    EXPECT_LT(program.delivered.load(), 600u);
}

TEST_F(FiniteRecording, TheCallersCancellationEndsTheRecordingEarly)
{
    // 100,000 frames are close to an hour of video at 30 per second, so the source cannot
    // plausibly run dry first and the cancellation has to be what ends the run.
    OutputFiniteRecordingConfig config = Finite(folder.Path() / "cancelled.mkv", 100'000);
    config.cancelRequested = [this] { return program.delivered.load() >= 10; };
    const OutputFiniteRecordingResult cancelled = coordinator.RunFiniteRecording(std::move(config));
    // Ended by the cancellation (the capture's refusal or an abandoned write), not by
    // the finish time-out.
    EXPECT_TRUE(cancelled.result.Failed());
    EXPECT_NE(cancelled.result.code, OutputErrorCode::TimedOut) << Narrow(cancelled.result.message);
    EXPECT_LT(program.delivered.load(), 100'000u);
    EXPECT_EQ(cancelled.snapshot.state, OutputSessionState::Failed);
}

TEST_F(FiniteRecording, TheCoordinatorsStopEndsARunningRecording)
{
    OutputFiniteRecordingConfig config = Finite(folder.Path() / "shutdown.mkv", 100'000);
    OutputFiniteRecordingResult ended;
    // RunFiniteRecording returns only when the recording is over, so it needs its own thread for
    // the stop to arrive in the middle.
    std::thread recording([&] { ended = coordinator.RunFiniteRecording(std::move(config)); });
    // EXPECT is used and not ASSERT, because an early return would destroy the joinable thread and
    // end the process. The wait makes sure that frames are flowing before the stop.
    EXPECT_TRUE(WaitFor([&] { return program.delivered.load() >= 10; }));
    coordinator.Stop();
    // The other thread writes the result, so it may be read only after the join.
    recording.join();
    EXPECT_TRUE(ended.result.Failed());
    EXPECT_NE(ended.result.code, OutputErrorCode::TimedOut) << Narrow(ended.result.message);
    EXPECT_LT(program.delivered.load(), 100'000u);
}

TEST(FiniteRecordingChecks, BadRequestsAreRefusedBeforeAnythingIsWritten)
{
    // Declared before the coordinator and therefore destroyed after it, so the folder outlasts
    // anything that might still use it.
    const Orvex::Tests::TemporaryFolder folder;
    OutputCoordinator coordinator;
    ASSERT_TRUE(coordinator.Start({}).Succeeded());
    // Builds a fresh config for each case, so one case's change cannot leak into the next. The
    // callbacks only have to exist, since these requests are meant to be refused before any frame
    // is recorded.
    const auto valid = [&]
    {
        OutputFiniteRecordingConfig config;
        config.sessionId = L"ReplayExport:1";
        config.outputPath = folder.Path() / "made" / "clip.mkv";
        config.videoFormat = {Width, Height, Fps, 1};
        config.audioFormat = AudioFormat();
        config.videoFrameSource = [](std::vector<std::byte>&) { return OutputVideoFrameCapture{}; };
        config.audioBlockSource = [](Audio::AudioOutputTapBlock&) { return false; };
        return config;
    };
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(OutputFiniteRecordingConfig&);
        OutputErrorCode code;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"blank id", [](OutputFiniteRecordingConfig& c) { c.sessionId = L"  "; }, OutputErrorCode::InvalidArgument,
         L"Recording selection is required."},
        {"relative path", [](OutputFiniteRecordingConfig& c) { c.outputPath = "orvex-finite-clips/a.mkv"; },
         OutputErrorCode::InvalidArgument, L"Choose a valid recording file."},
        {"too wide", [](OutputFiniteRecordingConfig& c) { c.videoFormat.width = 16385; },
         OutputErrorCode::InvalidArgument, L"Finite recording video dimensions are invalid."},
        {"no height", [](OutputFiniteRecordingConfig& c) { c.videoFormat.height = 0; },
         OutputErrorCode::InvalidArgument, L"Finite recording video dimensions are invalid."},
        {"no rate", [](OutputFiniteRecordingConfig& c) { c.videoFormat.frameRateDenominator = 0; },
         OutputErrorCode::InvalidArgument, L"Finite recording frame rate is invalid."},
        // The widest picture passes the size check and meets the next one.
        {"widest without source",
         [](OutputFiniteRecordingConfig& c)
         {
             // 16384 is the largest accepted width, and 16385 is refused above. The missing source
             // gives this case a later error to stop at, which proves the size check was passed
             // without recording such a picture.
             c.videoFormat.width = 16384;
             c.videoFrameSource = nullptr;
         },
         OutputErrorCode::InvalidState, L"Finite recording could not start video capture."},
        {"16-bit audio", [](OutputFiniteRecordingConfig& c) { c.audioFormat.bytesPerSample = 2; },
         OutputErrorCode::InvalidState, L"Finite recording could not start audio capture."},
        {"audio without source", [](OutputFiniteRecordingConfig& c) { c.audioBlockSource = nullptr; },
         OutputErrorCode::InvalidState, L"Finite recording could not start audio capture."},
    };
    for (const Case& c : cases)
    {
        OutputFiniteRecordingConfig config = valid();
        c.change(config);
        const OutputFiniteRecordingResult refused = coordinator.RunFiniteRecording(std::move(config));
        EXPECT_EQ(refused.result.code, c.code) << c.name;
        EXPECT_EQ(refused.result.message, c.message) << c.name;
        EXPECT_EQ(refused.snapshot.state, OutputSessionState::Configured) << c.name << ": the snapshot stays default";
    }
    // The relative path would resolve against the working directory, outside the temporary folder,
    // so a folder created by mistake would not be cleaned up with the rest.
    EXPECT_FALSE(fs::exists("orvex-finite-clips")) << "a relative path creates no folder";

    // Without audio neither its format nor its source is asked for.
    OutputFiniteRecordingConfig silent = valid();
    silent.includeAudio = false;
    silent.audioFormat = {};
    silent.audioBlockSource = nullptr;
    silent.videoFrameSource = nullptr;
    EXPECT_EQ(coordinator.RunFiniteRecording(std::move(silent)).result.message,
              L"Finite recording could not start video capture.");

    coordinator.Stop();
    // An otherwise valid request is used, so the stopped coordinator is the only reason left for
    // the refusal.
    const OutputFiniteRecordingResult stopped = coordinator.RunFiniteRecording(valid());
    EXPECT_EQ(stopped.result.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(stopped.result.message, L"Output system is not ready.");
}

} // namespace
