/*
 * Runs configured sessions and judges them by the files they leave, their states and the number of
 * taps on the audio graph. The usual path is to configure an entry, start it by id, let RecordFor
 * run it to a media duration and stop it, then Probe the finished file. Refused and interrupted
 * starts are checked for their result and for taps left behind. State gives a copy, so each check
 * asks again, and WaitFor polls for changes that arrive later.
 */
#include "tests/output/CoordinatorHarness.h"
#include "tests/output/support/StreamPeers.h"
#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;
using Orvex::Tests::FreeLoopbackPort;

TEST_F(CoordinatorStart, ARecordingWritesAFileWithThePictureAndTheMixedAudio)
{
    const fs::path file = folder.Path() / "show.mkv";
    RecordingSessionConfig config = Recording(L"rec1", file);
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputResult started = coordinator.StartRecordingSession(L"rec1");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    EXPECT_EQ(State(L"rec1").state, OutputSessionState::Running);
    // The session's audio track is its own tap on the mix graph.
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 1u);

    // A running recording is active: a second start is refused and changes nothing.
    EXPECT_EQ(coordinator.StartRecordingSession(L"rec1").message, L"Selected output is already active.");
    // Pausing and resuming come before the timed run, so the two seconds below are reached after a
    // resume, which shows that the session really goes on.
    EXPECT_EQ(coordinator.PauseRecordingSession(L"rec1").code, OutputErrorCode::None);
    EXPECT_EQ(State(L"rec1").state, OutputSessionState::Paused);
    ASSERT_TRUE(coordinator.ResumeRecordingSession(L"rec1").Succeeded());

    // The duration is in nanoseconds of the session's total media time. The call also stops the
    // session, so the file is complete when it is probed.
    RecordFor(L"rec1", 2'000'000'000);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u) << "the stop removes the session's taps";
    const auto facts = Probe(file);
    EXPECT_EQ(facts.at("video.codec"), "h264");
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    // These are lower bounds because a live run gives no exact count: 30 frames in two seconds
    // asks for 15 a second.
    EXPECT_GE(Number(facts, "video.frames"), 30);
    EXPECT_GE(Number(facts, "audio.frames"), 50);
    EXPECT_GE(Number(facts, "duration"), 1.5);
}

TEST_F(CoordinatorStart, AStreamReachesALoopbackRtmpServer)
{
    const std::uint16_t port = FreeLoopbackPort();
    const fs::path received = folder.Path() / "received.flv";
    Process::ChildProcessStartRequest request;
    // FFmpeg acts as the RTMP server and copies what it receives into a file without encoding it
    // again, so the codecs probed later are those the coordinator sent.
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder.Path();
    const std::wstring url = Wide("rtmp://127.0.0.1:" + std::to_string(port) + "/app");
    request.arguments = {L"-v", L"error",      L"-y", L"-listen", L"1",  L"-f",  L"flv",
                         L"-i", url + L"/key", L"-c", L"copy",    L"-f", L"flv", received.wstring()};
    std::uint32_t error = 0;
    Process::ChildProcess server = Process::ChildProcess::Start(request, error);
    ASSERT_EQ(error, 0u);

    StreamingSessionConfig config;
    config.sessionId = L"live1";
    config.targetUrl = url + L"/";
    config.streamKey = L"key";
    FillSmallPicture(config);
    // The listener may still be starting: the first attempts are refused.
    config.reconnectPolicy = {50, 200, 400};
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    EXPECT_EQ(State(L"live1").targetUrl, url + L"/key");
    // A stream is no recording.
    EXPECT_EQ(coordinator.StartRecordingSession(L"live1").message,
              L"Selected output does not match the requested output type.");
    EXPECT_EQ(coordinator.PauseRecordingSession(L"live1").message, L"Selected output is not a recording output.");
    const OutputResult started = coordinator.StartSession(L"live1");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    // A connection alone does not show that anything is sent, so media time is asked for as well
    // before the timed run begins.
    ASSERT_TRUE(WaitFor([&] { return State(L"live1").connected && State(L"live1").mediaDurationNs > 0; }));
    RecordFor(L"live1", 3'000'000'000);
    // The listener ends with the stream.
    EXPECT_EQ(server.WaitForExit(30'000).status, Process::ProcessWaitStatus::Exited);
    const auto facts = Probe(received);
    EXPECT_EQ(facts.at("video.codec"), "h264");
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    EXPECT_GE(Number(facts, "video.frames"), 45);
    EXPECT_GE(Number(facts, "audio.frames"), 50);
}

TEST_F(CoordinatorStart, AStartIsRefusedBeforeItTouchesTheTables)
{
    EXPECT_EQ(coordinator.StartSession(L"  ").message, L"Output selection is required.");
    const OutputResult missing = coordinator.StartSession(L"nothing");
    EXPECT_EQ(missing.code, OutputErrorCode::NotFound);
    EXPECT_EQ(missing.message, L"Selected output was not found.");
    EXPECT_EQ(coordinator.PauseRecordingSession(L"nothing").message, L"Selected output was not found.");

    ASSERT_TRUE(coordinator.ConfigureRecordingSession(Recording(L"rec1", folder.Path() / "a.mkv")).Succeeded());
    EXPECT_EQ(coordinator.PauseRecordingSession(L"rec1").message, L"Recording output is not active.");
    EXPECT_EQ(coordinator.ResumeRecordingSession(L"rec1").localizationKey, L"native.OutputCoordinator.5eb62d903b3d");

    // A stopped coordinator starts nothing.
    coordinator.Stop();
    // rec1 was configured above, yet the answer is about the coordinator: its stopped state is
    // reported ahead of anything about the entry.
    EXPECT_EQ(coordinator.StartRecordingSession(L"rec1").message, L"Output system is not ready.");
    EXPECT_EQ(coordinator.PauseRecordingSession(L"rec1").localizationKey, L"native.OutputCoordinator.62c4d65d77ce");
}

TEST_F(CoordinatorStart, AnExistingFileIsKeptUnlessOverwriteIsOn)
{
    const fs::path file = folder.Path() / "nested" / "show.mkv";
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the start looks for it.
    std::ofstream(file) << "earlier";
    RecordingSessionConfig config = Recording(L"rec1", file);
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputResult refused = coordinator.StartRecordingSession(L"rec1");
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(refused.message, L"Recording output file already exists and overwrite is disabled.");
    // The refusal is kept in the entry as well: it turns Failed and holds the message id, so the
    // reason can still be read after the call.
    const OutputSessionSnapshot failed = State(L"rec1");
    EXPECT_EQ(failed.state, OutputSessionState::Failed);
    EXPECT_EQ(failed.errorMessageId, L"native.991e16cb7de13807");
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
    // Reading the text back shows that the refused start did not truncate the file.
    std::string kept;
    std::getline(std::ifstream(file), kept);
    EXPECT_EQ(kept, "earlier");

    // Overwriting a single file is allowed; a failed entry starts again.
    config.overwriteIfFileExists = true;
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputResult started = coordinator.StartRecordingSession(L"rec1");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    RecordFor(L"rec1", 500'000'000);
    EXPECT_GE(Number(Probe(file), "video.frames"), 1);

    // A chunked recording is checked whatever overwrite says.
    const fs::path chunked = folder.Path() / "chunks" / "show.mkv";
    // show.mkv itself does not exist here; the file in the way is show-00001.mkv, the name of the
    // first chunk. It blocks the start under the same key as the single file, although overwrite
    // is on.
    RecordingSessionConfig chunks = Recording(L"rec2", chunked);
    chunks.segmentationMode = 1;
    chunks.overwriteIfFileExists = true;
    fs::create_directories(chunked.parent_path());
    std::ofstream(folder.Path() / "chunks" / "show-00001.mkv") << "earlier";
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(chunks).Succeeded());
    EXPECT_EQ(coordinator.StartRecordingSession(L"rec2").localizationKey, L"native.991e16cb7de13807");
}

TEST_F(CoordinatorStart, AudioWithoutARouteFailsAndLeavesNoTap)
{
    RecordingSessionConfig config = Recording(L"rec1", folder.Path() / "show.mkv");
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    // The stored configuration lost its routes after it was checked (as a host may hand
    // in an entry of its own).
    OutputSessionSnapshot stored = State(L"rec1");
    // State returned a copy, so clearing the routes has no effect until StoreConfiguredSession
    // puts the entry back. That way the start itself has to notice the missing route.
    stored.audioRoutes.clear();
    coordinator.StoreConfiguredSession(stored);
    const OutputResult refused = coordinator.StartRecordingSession(L"rec1");
    EXPECT_EQ(refused.message, L"Output audio could not be started.");
    EXPECT_EQ(refused.localizationKey, L"native.OutputCoordinator.728e003a189f");
    EXPECT_EQ(State(L"rec1").state, OutputSessionState::Failed);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
}

TEST_F(CoordinatorStart, ATakenLanServerPortFailsTheStreamAndLeavesNoTap)
{
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the system picks a free one, and getsockname reads the number
    // back afterwards. The socket stays open until the start has returned; closing it earlier
    // would free the port for the server.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof(address);
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);

    StreamingSessionConfig config;
    config.sessionId = L"lan1";
    config.streamingProtocol = 5;
    config.zadoRudBindAddress = L"127.0.0.1";
    config.zadoRudPort = ntohs(address.sin_port);
    FillSmallPicture(config);
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const fs::path lanFolder = State(L"lan1").zadoRudFolder;
    fs::create_directories(lanFolder);
    // Three names are the server's own and one is not. They are written before the start because
    // the clean-up is part of it, even when the start fails in the end.
    for (const char* name : {"index.m3u8", "index.m3u8.tmp", "segment-00000001.ts", "keep.txt"})
    {
        std::ofstream(lanFolder / name) << "old";
    }
    const OutputResult refused = coordinator.StartSession(L"lan1");
    ::close(holder);
    EXPECT_EQ(refused.message, L"ZadoRUD sharing could not be started.");
    EXPECT_EQ(State(L"lan1").state, OutputSessionState::Failed);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
    // Only what an earlier run of the server wrote is gone.
    EXPECT_FALSE(fs::exists(lanFolder / "index.m3u8"));
    EXPECT_FALSE(fs::exists(lanFolder / "index.m3u8.tmp"));
    EXPECT_FALSE(fs::exists(lanFolder / "segment-00000001.ts"));
    EXPECT_TRUE(fs::exists(lanFolder / "keep.txt"));
}

} // namespace

namespace
{

TEST_F(CoordinatorStart, ASessionsPictureIsCapturedAsItsSnapshotAsks)
{
    RecordingSessionConfig config = Recording(L"rec1", folder.Path() / "show.mkv");
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    {
        // The session is configured but not started: a capture needs the entry, not a running
        // output. The inner block ends the frame's life before the coordinator is stopped.
        const OutputVideoFrameCapture frame = coordinator.CaptureSessionFrame(L"rec1");
        ASSERT_TRUE(frame.result.Succeeded()) << Narrow(frame.result.message);
        EXPECT_EQ(frame.storage, OutputCaptureGpuTexture);
        EXPECT_TRUE(HasGpuTextureResource(frame));
        EXPECT_EQ(frame.ownerId, L"rec1");
        EXPECT_EQ(frame.format.width, Width);
        EXPECT_EQ(frame.format.height, Height);
        // Four bytes a pixel is the least a row takes here; rows may be padded, so a larger value
        // is accepted.
        EXPECT_GE(frame.rowBytes, Width * 4);
        // The instant of the published frame the picture belongs to, for a broadcast's cutoff.
        const auto now = static_cast<std::uint64_t>(MonotonicNow());
        EXPECT_GT(frame.graphicsFrameFigures[2], 0u);
        EXPECT_LE(frame.graphicsFrameFigures[2], now);
    }
    // A blank and an unknown id have keys of their own, and both come back without a frame.
    const std::vector<std::pair<std::wstring, std::wstring>> refused{
        {L" ", L"native.OutputCoordinator.e6144e9627bc"},
        {L"unknown", L"native.OutputCoordinator.36689cd78cfe"},
    };
    for (const auto& [id, key] : refused)
    {
        const OutputVideoFrameCapture none = coordinator.CaptureSessionFrame(id);
        EXPECT_EQ(none.result.localizationKey, key);
        EXPECT_EQ(none.storage, OutputCaptureNoFrame);
    }
    coordinator.Stop();
    const OutputVideoFrameCapture stopped = coordinator.CaptureSessionFrame(L"rec1");
    EXPECT_EQ(stopped.result.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(stopped.result.localizationKey, L"native.OutputCoordinator.8516126fd719");
}

} // namespace

namespace
{

// Under a manual limit of two, a third start is refused for resources: the coordinator
// stops the one session of lowest priority below the new one (the smaller id among
// equals) and starts it once more; with no such session the refusal stands.
TEST_F(CoordinatorStart, AStartRefusedForResourcesStopsOneLowerPrioritySessionAndRetries)
{
    // a and b share priority 10, c stands above them and d below. b is started before a, so
    // picking a later on follows the id and not the earlier start.
    const std::vector<std::pair<std::wstring, std::int32_t>> sessions{{L"b", 10}, {L"a", 10}, {L"c", 50}, {L"d", 5}};
    for (const auto& [id, priority] : sessions)
    {
        RecordingSessionConfig config = Recording(id, folder.Path() / (Narrow(id) + ".mkv"));
        config.priority = priority;
        ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    }
    ASSERT_TRUE(coordinator.StartRecordingSession(L"b").Succeeded());
    ASSERT_TRUE(coordinator.StartRecordingSession(L"a").Succeeded());
    // Half a second of media makes sure that a.mkv holds frames to probe once the session has been
    // stopped.
    ASSERT_TRUE(WaitFor([&] { return State(L"a").mediaDurationNs > 500'000'000; }));
    ASSERT_TRUE(coordinator.ApplyResourcePressure({2, 2, 5000}).Succeeded());

    // Nothing below priority 5 runs: refused, nothing stopped.
    const OutputResult lowest = coordinator.StartRecordingSession(L"d");
    EXPECT_EQ(lowest.message, L"Output resources are currently constrained. Stop another output and try again.");
    EXPECT_EQ(lowest.subcode, 1u);
    OutputResourcePressureSnapshot pressure = coordinator.ResourcePressureSnapshot();
    EXPECT_EQ(pressure.recoveryFailures, 1u);
    EXPECT_EQ(pressure.stopRequests, 0u);
    EXPECT_EQ(State(L"a").state, OutputSessionState::Running);
    EXPECT_EQ(State(L"b").state, OutputSessionState::Running);

    // Both running sessions rank below 50, but stopping one makes enough room: a goes, b stays,
    // and the retry succeeds within the same call.
    const OutputResult started = coordinator.StartRecordingSession(L"c");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    EXPECT_EQ(State(L"c").state, OutputSessionState::Running);
    // a is known to be inactive here but may still be finishing, so the test waits for Stopped
    // before it probes the file.
    EXPECT_FALSE(IsActiveOutputSessionState(State(L"a").state)) << "the smaller id of the two lowest goes";
    EXPECT_EQ(State(L"b").state, OutputSessionState::Running);
    pressure = coordinator.ResourcePressureSnapshot();
    EXPECT_EQ(pressure.stoppedSessionIds, (std::vector<std::wstring>{L"a"}));
    EXPECT_EQ(pressure.recoverySuccesses, 1u);
    EXPECT_EQ(pressure.mode, OutputResourcePressureMode::Manual) << "a manual limit stays";
    ASSERT_TRUE(WaitFor([&] { return State(L"a").state == OutputSessionState::Stopped; }));
    EXPECT_GE(Number(Probe(folder.Path() / "a.mkv"), "video.frames"), 1) << "the stopped recording is whole";
}

} // namespace

namespace
{

TEST_F(CoordinatorStart, AnRtmpStreamIsRecordedByNginxAndGoesOnInANewFileAfterARestart)
{
    if (!fs::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
    {
        GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
    }
    const std::uint16_t port = FreeLoopbackPort();
    NginxRtmpServer server(folder.Path() / "nginx", port);
    ASSERT_TRUE(server.Start());

    StreamingSessionConfig config;
    config.sessionId = L"live1";
    config.targetUrl = Wide("rtmp://127.0.0.1:" + std::to_string(port) + "/app");
    config.streamKey = L"show";
    FillSmallPicture(config);
    config.reconnectPolicy = {50, 200, 400};
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const OutputResult started = coordinator.StartSession(L"live1");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    // Enough media has to reach the first file before the server is killed, since both files must
    // hold at least 20 frames.
    ASSERT_TRUE(WaitFor([&] { return State(L"live1").connected && State(L"live1").mediaDurationNs > 1'500'000'000; }));

    // The server dies: the stream reconnects to its successor on the same port.
    server.Kill();
    // Waiting for the reconnect count before the server returns makes sure that the stream has
    // noticed the loss. The recovery is counted separately, once the new server is reached.
    ASSERT_TRUE(WaitFor([&] { return State(L"live1").reconnectCount >= 1; }));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(WaitFor([&] { return State(L"live1").reconnectRecoveries >= 1; }));
    // RecordFor takes a total, not an addition, so the time already reached is added in: the
    // second file gets about 1.5 more seconds.
    const std::uint64_t recovered = State(L"live1").mediaDurationNs;
    RecordFor(L"live1", recovered + 1'500'000'000);
    // With the server gone, no recording is still being written when the files are listed.
    server.Kill();

    const std::vector<fs::path> files = server.Recordings();
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files)
    {
        const auto facts = Probe(file);
        EXPECT_EQ(facts.at("video.codec"), "h264") << file;
        EXPECT_EQ(facts.at("audio.codec"), "aac") << file;
        EXPECT_GE(Number(facts, "video.frames"), 20) << file;
        EXPECT_GE(Number(facts, "audio.frames"), 20) << file;
    }
    // Packet times need not rise in file order, so the smallest time of the second file is
    // compared with the largest of the first. Both lists must hold something, because the iterator
    // for an empty one cannot be dereferenced.
    const std::vector<double> first = VideoPacketTimes(files[0]);
    const std::vector<double> second = VideoPacketTimes(files[1]);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The new connection goes on with the stream's time line instead of from 0.
    EXPECT_GT(*std::min_element(second.begin(), second.end()), *std::max_element(first.begin(), first.end()));
}

} // namespace

namespace
{

// The coordinator stops while a recording starts: the first state the new session
// publishes waits until the coordinator's gate closed behind it.
TEST_F(CoordinatorStart, ACoordinatorStopDuringAStartStopsTheNewSession)
{
    // A separate coordinator is used because the callback factory is part of the configuration
    // that Start takes, and the fixture's coordinator is already running.
    OutputCoordinator stopping;
    std::thread stopper;
    std::atomic<bool> asked{false};
    OutputCoordinatorConfig config;
    config.graphicsSession = &graphics;
    config.audioGraphSession = &audio;
    config.stateCallbackFactory = [&]() -> OutputStateCallback
    {
        return [&](const OutputSessionSnapshot&, bool)
        {
            // exchange returns the earlier value, so the first published state alone launches the
            // stopper and later ones return at once. Assigning to a std::thread that is still
            // joinable would terminate the program.
            if (asked.exchange(true))
            {
                return;
            }
            // Stop runs on its own thread while this callback holds the start open. An empty
            // result from TryAcquireOperation shows that the gate is closed; returning sooner
            // could let the start finish before the stop takes hold.
            stopper = std::thread([&] { stopping.Stop(); });
            ASSERT_TRUE(WaitFor([&] { return !stopping.TryAcquireOperation().has_value(); }, 30s));
        };
    };
    ASSERT_TRUE(stopping.Start(config).Succeeded());
    ASSERT_TRUE(stopping.ConfigureRecordingSession(Recording(L"rec1", folder.Path() / "show.mkv")).Succeeded());
    const OutputResult started = stopping.StartRecordingSession(L"rec1");
    // Joining first means the stop has finished before the taps and states are checked.
    stopper.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(started.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(started.message, L"Output system stopped before the output could start.");
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u) << "the abandoned session's taps are gone";
    // Entries may remain after the stop; what counts is that none of them is in an active state.
    for (const OutputSessionSnapshot& state : stopping.Snapshot())
    {
        EXPECT_FALSE(IsActiveOutputSessionState(state.state)) << Narrow(state.sessionId);
    }
}

} // namespace
