#include "runtime/output/OutputSessionFrameCapture.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/output/support/StreamPeers.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;

using Orvex::Tests::FreeLoopbackPort;

// An RTMP server of one connection: ffmpeg listening on the port, copying what it
// receives into `file` with the sender's time stamps.
Process::ChildProcess StartRtmpListener(std::uint16_t port, const fs::path& file)
{
    Process::ChildProcessStartRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.arguments = {L"-v",      L"error", L"-y",
                         L"-listen", L"1",     L"-f",
                         L"flv",     L"-i",    Wide("rtmp://127.0.0.1:" + std::to_string(port) + "/app/key"),
                         L"-copyts", L"-c",    L"copy",
                         L"-f",      L"flv",   file.wstring()};
    std::uint32_t error = 0;
    Process::ChildProcess child = Process::ChildProcess::Start(request, error);
    EXPECT_EQ(error, 0u);
    return child;
}

OutputSessionSnapshot RtmpSnapshot(std::uint16_t port)
{
    OutputSessionSnapshot snapshot = RecordingSnapshot({});
    snapshot.sessionId = L"live1";
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.streamingProtocol = OutputStreamingProtocol::Rtmp;
    snapshot.targetUrl = Wide("rtmp://127.0.0.1:" + std::to_string(port) + "/app/key");
    snapshot.renderProfile.keyframeIntervalSeconds = 1;
    // The listener may still be starting: the first attempts are refused.
    snapshot.reconnectMaximumAttempts = 50;
    snapshot.reconnectRetryDelayMs = 200;
    snapshot.reconnectMaximumDelayMs = 400;
    return snapshot;
}

TEST(MuxStream, AnRtmpStreamReconnectsWhenItsServerRestartsAndItsTimeLineGoesOn)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const fs::path first = folder.Path() / "first.flv";
    const fs::path second = folder.Path() / "second.flv";
    Process::ChildProcess listener = StartRtmpListener(port, first);
    Harness harness;
    FfmpegMuxSession session(StartConfig(RtmpSnapshot(port), harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().connected; }));
    const std::uint64_t before = session.Snapshot().videoFramesSubmitted;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= before + 45; }));

    // The server goes away (ffmpeg closes its file on SIGTERM): the writer notices,
    // waits and connects to its successor.
    ::kill(static_cast<pid_t>(listener.Snapshot().processId), SIGTERM);
    ASSERT_EQ(listener.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().reconnectCount >= 1; }));
    Process::ChildProcess successor = StartRtmpListener(port, second);
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().reconnectRecoveries >= 1; }));
    // On a busy machine the connection to the fresh server may fail once more right
    // after it recovered; the session then connects again and runs.
    EXPECT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Running; }))
        << static_cast<int>(session.Snapshot().state);
    const std::uint64_t recovered = session.Snapshot().videoFramesSubmitted;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= recovered + 45; }));
    const OutputResult stopped = session.Stop(30s);
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    successor.WaitForExit(20'000);

    const auto firstFacts = Probe(first);
    EXPECT_EQ(firstFacts.at("video.codec"), "h264");
    EXPECT_EQ(firstFacts.at("audio.codec"), "aac");
    EXPECT_GT(Number(firstFacts, "video.frames"), 20);
    const auto secondFacts = Probe(second);
    EXPECT_EQ(secondFacts.at("audio.codec"), "aac");
    EXPECT_GT(Number(secondFacts, "video.frames"), 20);
    const std::vector<double> firstTimes = VideoPacketTimes(first);
    const std::vector<double> secondTimes = VideoPacketTimes(second);
    ASSERT_FALSE(firstTimes.empty());
    ASSERT_FALSE(secondTimes.empty());
    // The new connection carries on from the stream's start instead of from 0.
    EXPECT_GT(*std::min_element(secondTimes.begin(), secondTimes.end()),
              *std::max_element(firstTimes.begin(), firstTimes.end()));
}

TEST(MuxStream, AStreamWithoutReconnectsFailsWhenItsServerIsGone)
{
    const std::uint16_t port = FreeLoopbackPort();
    Harness harness;
    OutputSessionSnapshot snapshot = RtmpSnapshot(port);
    snapshot.reconnectMaximumAttempts = 0;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().state == OutputSessionState::Failed; }));
    const OutputSessionSnapshot failed = session.Snapshot();
    EXPECT_FALSE(failed.connected);
    EXPECT_EQ(failed.reconnectCount, 0u);
    EXPECT_FALSE(session.Stop(30s).Succeeded());
}

TEST(MuxStream, APrimaryThatGivesUpWhileTheBackupRecordsLeavesTheBroadcastRunning)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const fs::path received = folder.Path() / "received.flv";
    const fs::path backupFile = folder.Path() / "backup" / "backup.mkv";
    Process::ChildProcess listener = StartRtmpListener(port, received);
    Harness harness;
    OutputSessionSnapshot snapshot = RtmpSnapshot(port);
    snapshot.broadcastBackupEnabled = true;
    snapshot.broadcastBackupRecording = true;
    snapshot.broadcastBackupOutputPath = backupFile;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().connected && session.Snapshot().broadcastBackupRecording; }));
    // From now on the first failure of the destination is final.
    ASSERT_TRUE(session.UpdateReconnectPolicy({0, 0, 0}).Succeeded());
    const std::uint64_t before = session.Snapshot().videoFramesSubmitted;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= before + 30; }));
    // A loaded machine may have made the first connection take a second try.
    const std::uint64_t reconnectsBefore = session.Snapshot().reconnectCount;
    ::kill(static_cast<pid_t>(listener.Snapshot().processId), SIGTERM);
    ASSERT_EQ(listener.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);

    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().primaryLost; }));
    const std::uint64_t lostAt = session.Snapshot().videoFramesSubmitted;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= lostAt + 30; }));
    OutputSessionSnapshot running = session.Snapshot();
    EXPECT_EQ(running.state, OutputSessionState::Running);
    EXPECT_EQ(running.reconnectCount, reconnectsBefore);
    EXPECT_TRUE(running.broadcastBackupRecording);
    EXPECT_FALSE(running.broadcastBackupFailed);
    EXPECT_GT(running.broadcastBackupDurationNs, 1'000'000'000u);
    EXPECT_EQ(running.broadcastBackupOutputPath, backupFile);

    // The destination did not get the end of the broadcast, and the stop says so.
    const OutputResult stopped = session.Stop(30s);
    EXPECT_EQ(stopped.localizationKey, L"output.broadcast.tailIncomplete");
    const OutputSessionSnapshot end = session.Snapshot();
    const auto facts = Probe(backupFile);
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    // The backup started with the broadcast and kept every frame after the loss.
    EXPECT_GE(Number(facts, "video.frames"), static_cast<double>(end.videoFramesSubmitted) - 2);
}

// Three seconds of the program to the destination, then the stop.
void StreamFor3Seconds(FfmpegMuxSession& session)
{
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 3 * Fps; }));
    const OutputResult stopped = session.Stop(30s);
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
}

OutputSessionSnapshot NetworkSnapshot(OutputDestinationKind kind, OutputStreamingProtocol protocol, std::string url)
{
    OutputSessionSnapshot snapshot = RtmpSnapshot(0);
    snapshot.kind = kind;
    snapshot.streamingProtocol = protocol;
    snapshot.targetUrl = Wide(url);
    return snapshot;
}

TEST(MuxStream, MpegTsReachesUdpAndRtpReceivers)
{
    struct Case
    {
        const char* name;
        OutputDestinationKind kind;
        OutputStreamingProtocol protocol;
        const char* scheme;
        std::size_t header;
    };
    const Case cases[] = {
        {"udp", OutputDestinationKind::UdpMpegTs, OutputStreamingProtocol::Udp, "udp", 0},
        {"rtp", OutputDestinationKind::RtpMpegTs, OutputStreamingProtocol::Rtp, "rtp", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Orvex::Tests::TemporaryFolder folder;
        const std::uint16_t port = FreeLoopbackPort();
        const fs::path file = folder.Path() / "received.ts";
        DatagramReceiver receiver(port, file, c.header);
        ASSERT_TRUE(receiver.Bound());
        Harness harness;
        FfmpegMuxSession session(StartConfig(
            NetworkSnapshot(c.kind, c.protocol, std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port)),
            harness, false));
        StreamFor3Seconds(session);
        receiver.Finish();
        ExpectVideoAndAudio(file);
    }
}

TEST(MuxStream, MpegTsReachesATcpReceiver)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const std::string address = "tcp://127.0.0.1:" + std::to_string(port);
    const fs::path file = folder.Path() / "received.ts";
    Process::ChildProcess receiver = StartFfmpeg(
        folder.Path(), {L"-i", Wide(address + "?listen=1"), L"-c", L"copy", L"-f", L"mpegts", file.wstring()});
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("tcp", port); }));
    Harness harness;
    FfmpegMuxSession session(StartConfig(
        NetworkSnapshot(OutputDestinationKind::TcpMpegTs, OutputStreamingProtocol::Tcp, address), harness, false));
    StreamFor3Seconds(session);
    // The stream's end closes the connection, and the receiver its file.
    EXPECT_EQ(receiver.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
    ExpectVideoAndAudio(file);
}

TEST(MuxStream, SrtCarriesTheStreamToAListenerWithItsPassphraseAndRefusesAWrongOne)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const std::string listener =
        "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener&passphrase=correcthorse&pbkeylen=16";
    const fs::path file = folder.Path() / "received.ts";
    Process::ChildProcess receiver =
        StartFfmpeg(folder.Path(), {L"-i", Wide(listener), L"-c", L"copy", L"-f", L"mpegts", file.wstring()});
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("udp", port); }));

    Harness wrongHarness;
    OutputSessionSnapshot wrong =
        NetworkSnapshot(OutputDestinationKind::Srt, OutputStreamingProtocol::Rtmp,
                        "srt://127.0.0.1:" + std::to_string(port) + "?mode=caller&passphrase=wronghorse1&pbkeylen=16");
    wrong.reconnectMaximumAttempts = 0;
    FfmpegMuxSession refused(StartConfig(wrong, wrongHarness, false));
    ASSERT_TRUE(refused.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return refused.Snapshot().state == OutputSessionState::Failed; }));
    EXPECT_FALSE(refused.Snapshot().errorMessage.empty());
    EXPECT_EQ(refused.Snapshot().reconnectCount, 0u);

    Harness harness;
    FfmpegMuxSession session(StartConfig(
        NetworkSnapshot(OutputDestinationKind::Srt, OutputStreamingProtocol::Rtmp,
                        "srt://127.0.0.1:" + std::to_string(port) + "?mode=caller&passphrase=correcthorse&pbkeylen=16"),
        harness, false));
    StreamFor3Seconds(session);
    // The listener ends with the connection: told to end, it might still be reading the
    // short stream to learn its streams and write none of it.
    EXPECT_EQ(receiver.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
    ExpectVideoAndAudio(file);
}

TEST(MuxStream, ARistStreamReachesItsListenerAndStopsCleanly)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort() & 0xFFFE; // librist wants an even port
    const fs::path file = folder.Path() / "received.ts";
    Process::ChildProcess receiver =
        StartFfmpeg(folder.Path(), {L"-i", Wide("rist://@127.0.0.1:" + std::to_string(port)), L"-c", L"copy", L"-f",
                                    L"mpegts", file.wstring()});
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("udp", port); }));
    Harness harness;
    FfmpegMuxSession session(
        StartConfig(NetworkSnapshot(OutputDestinationKind::Rist, OutputStreamingProtocol::Rtmp,
                                    "rist://127.0.0.1:" + std::to_string(port) + "?rist_profile=1&buffer_size=1000"),
                    harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    // The listener writes only once its buffer settled, after about five seconds.
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= 8 * Fps; }));
    const OutputResult stopped = session.Stop(30s);
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    FinishReceiver(receiver);
    ExpectVideoAndAudio(file);

    // A later RIST stream of the process opens and runs too: librist's logging must not
    // reach back to the first stream's ended protocol context (the address sanitizer
    // reports that read).
    Harness laterHarness;
    FfmpegMuxSession later(
        StartConfig(NetworkSnapshot(OutputDestinationKind::Rist, OutputStreamingProtocol::Rtmp,
                                    "rist://127.0.0.1:" + std::to_string(port) + "?rist_profile=1&buffer_size=1000"),
                    laterHarness, false));
    ASSERT_TRUE(later.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return later.Snapshot().videoFramesSubmitted >= Fps; }));
    later.Stop(30s);
}

TEST(MuxStream, AStreamDelayHoldsMediaUntilThatMuchNewerMediaIsQueuedAndDeliversAllOfItAtTheStop)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const fs::path file = folder.Path() / "delayed.flv";
    Process::ChildProcess listener = StartRtmpListener(port, file);
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("tcp", port); }));
    Harness harness;
    OutputSessionSnapshot snapshot = RtmpSnapshot(port);
    snapshot.streamDelayEnabled = true;
    snapshot.streamDelayMs = 1500;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    // Nothing reaches the destination before 1.5 s of media stand behind the first item.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const bool connected = session.Snapshot().connected;
            const std::uint64_t frames = session.Snapshot().videoFramesSubmitted;
            EXPECT_TRUE(!connected || frames >= 45) << frames;
            return connected;
        }));
    EXPECT_TRUE(session.Snapshot().streamDelayActive);
    const OutputResult stopped = session.Stop(30s);
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    const std::uint64_t submitted = session.Snapshot().videoFramesSubmitted;
    EXPECT_EQ(listener.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
    // The delay buffer drains at the stop: every frame before the cutoff arrives.
    EXPECT_GE(Number(Probe(file), "video.frames"), static_cast<double>(submitted) - 1);
}

TEST(MuxStream, AnSrtListenerStreamsToTheCallerThatConnects)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    Harness harness;
    FfmpegMuxSession session(
        StartConfig(NetworkSnapshot(OutputDestinationKind::Srt, OutputStreamingProtocol::Rtmp,
                                    "srt://127.0.0.1:" + std::to_string(port) + "?mode=listener&latency=120000"),
                    harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("udp", port); }));
    const fs::path file = folder.Path() / "called.ts";
    Process::ChildProcess caller =
        StartFfmpeg(folder.Path(), {L"-i", Wide("srt://127.0.0.1:" + std::to_string(port) + "?mode=caller"), L"-c",
                                    L"copy", L"-f", L"mpegts", file.wstring()});
    const std::uint64_t before = session.Snapshot().videoFramesSubmitted;
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().videoFramesSubmitted >= before + 3 * Fps; }));
    const OutputResult stopped = session.Stop(30s);
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    EXPECT_EQ(caller.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
    ExpectVideoAndAudio(file);
}

TEST(MuxStream, AnHlsUploadPutsItsPlaylistAndSegmentsOnTheServer)
{
#if defined(__SANITIZE_ADDRESS__)
    // FFmpeg 5.1's hls muxer keeps the buffers of its persistent HTTP connection after
    // the trailer (about 44 KB per stream); the leak checker would report them at exit.
    GTEST_SKIP() << "the hls muxer's persistent connection is not freed by FFmpeg 5.1";
#endif
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    Process::ChildProcess sink = StartPutSink(folder.Path(), port);
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("tcp", port); }));
    Harness harness;
    FfmpegMuxSession session(
        StartConfig(NetworkSnapshot(OutputDestinationKind::Streaming, OutputStreamingProtocol::Hls,
                                    "http://127.0.0.1:" + std::to_string(port) + "/live/index.m3u8"),
                    harness, false));
    StreamFor3Seconds(session);
    // The server stores the closing playlist once it has read the whole upload.
    const fs::path playlist = folder.Path() / "live" / "index.m3u8";
    const auto closed = [&]
    {
        std::ifstream in(playlist);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("#EXT-X-ENDLIST") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(closed));
    sink.TerminateAndWait(0, 10'000);
    ExpectVideoAndAudio(playlist);
}

TEST(MuxStream, ABackupSwitchedOnDuringABroadcastStartsAtAKeyFrameAndFinishesWhenSwitchedOff)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    Process::ChildProcess listener = StartRtmpListener(port, folder.Path() / "received.flv");
    Harness harness;
    FfmpegMuxSession session(StartConfig(RtmpSnapshot(port), harness, false));
    OutputSessionSnapshot backup;
    backup.broadcastBackupOutputPath = folder.Path() / "later" / "backup.mp4";
    // Before the destination connected there is no broadcast to back up.
    EXPECT_EQ(session.SetBackupRecording(backup, true).localizationKey,
              L"output.backup.requiresLive.FfmpegMuxSession.SetBackupRecording");
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().connected; }));

    OutputSessionSnapshot relative = backup;
    relative.broadcastBackupOutputPath = "relative/backup.mp4";
    EXPECT_EQ(session.SetBackupRecording(relative, true).localizationKey,
              L"native.03eb859dc54348c0.FfmpegMuxSession.SetBackupRecording");
    ASSERT_TRUE(session.SetBackupRecording(backup, true).Succeeded());
    EXPECT_TRUE(session.SetBackupRecording(backup, true).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().broadcastBackupDurationNs >= 1'500'000'000u; }));
    EXPECT_EQ(session.Snapshot().broadcastBackupOutputPath, backup.broadcastBackupOutputPath);
    ASSERT_TRUE(session.SetBackupRecording(backup, false).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return !session.Snapshot().broadcastBackupRecording; }));
    EXPECT_FALSE(session.Snapshot().broadcastBackupEnabled);
    ASSERT_TRUE(session.Stop(30s).Succeeded());
    listener.WaitForExit(20'000);

    const std::vector<double> times = VideoPacketTimes(backup.broadcastBackupOutputPath);
    ASSERT_GT(times.size(), 30u);
    // The file starts at its own time zero, on the key frame the switch asked for.
    EXPECT_NEAR(*std::min_element(times.begin(), times.end()), 0.0, 0.05);
    EXPECT_EQ(Probe(backup.broadcastBackupOutputPath).at("audio.codec"), "aac");
}

TEST(MuxStream, AStalledServerMakesTheWriterDropQueuedNonKeyVideoInsteadOfFallingBehind)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    Process::ChildProcess listener = StartRtmpListener(port, folder.Path() / "stalled.flv");
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("tcp", port); }));
    Harness harness;
    OutputSessionSnapshot snapshot = RtmpSnapshot(port);
    snapshot.networkBufferSizeBytes = 16384;
    snapshot.renderProfile.videoBitrateKbps = 4000;
    FfmpegMuxSession session(StartConfig(snapshot, harness, false));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().connected; }));
    // The server stops reading: the socket buffers fill and the writes stall.
    const auto pid = static_cast<pid_t>(listener.Snapshot().processId);
    ::kill(pid, SIGSTOP);
    EXPECT_TRUE(WaitFor([&] { return session.Snapshot().networkDroppedFrames > 0; }, 120s));
    const OutputSessionSnapshot stalled = session.Snapshot();
    // The dropped frames of the snapshot count the network's as well as the encoder's.
    EXPECT_GE(stalled.droppedVideoFrames, stalled.networkDroppedFrames);
    EXPECT_NE(stalled.state, OutputSessionState::Failed);
    ::kill(pid, SIGCONT);
    session.Stop(30s);
}

#ifdef ORVEX_TEST_FFPROBE_PROGRAM
// The start and end of the last audio packet of a file, in seconds.
std::pair<double, double> LastAudioPacket(const fs::path& file)
{
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.arguments = {L"-v",  L"error",         L"-select_streams",
                         L"a:0", L"-show_entries", L"packet=pts_time,duration_time",
                         L"-of", L"csv=p=0",       file.wstring()};
    std::string output;
    request.standardOutput = [&output](std::span<const std::uint8_t> chunk)
    { output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Process::Run(request);
    std::pair<double, double> last{-1, -1};
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t comma = line.find(',');
        if (comma != std::string::npos && line.compare(0, 3, "N/A") != 0 && line.compare(comma + 1, 3, "N/A") != 0)
        {
            const double start = std::stod(line.substr(0, comma));
            if (start > last.first)
            {
                last = {start, start + std::stod(line.substr(comma + 1))};
            }
        }
    }
    return last;
}
#endif

// A render thread whose picture reaches the output late: the frame on screen at the
// cutoff is published before it but its capture returns after it. The broadcast keeps
// that frame, since its content belongs to the moment before the cutoff, and ends
// complete; judging it by when the capture returned would miss the last frame.
TEST(MuxStream, ABroadcastCutoffJudgesAFrameByTheInstantItWasPublished)
{
    constexpr std::int64_t Period = 200'000'000; // 5 frames per second
    const Orvex::Tests::TemporaryFolder folder;
    const std::uint16_t port = FreeLoopbackPort();
    const fs::path file = folder.Path() / "received.flv";
    Process::ChildProcess listener = StartRtmpListener(port, file);
    ASSERT_TRUE(WaitFor([&] { return PortIsBound("tcp", port); }));

    Harness harness;
    OutputSessionSnapshot snapshot = RtmpSnapshot(port);
    snapshot.frameRateNumerator = 5;
    FfmpegMuxSessionStartConfig config = StartConfig(snapshot, harness, false);
    std::atomic<std::int64_t> startedAt{0};
    // The instant from which the next capture is the late one, and the cutoff.
    std::atomic<std::int64_t> lateFrom{0};
    std::atomic<std::int64_t> cutoff{0};
    std::atomic<bool> lateDone{false};
    std::atomic<std::uint64_t> index{0};
    config.captureVideoFrame = [&](std::vector<std::byte>&)
    {
        const std::int64_t began = MonotonicNow();
        const std::uint64_t i = index++;
        // Every second frame of a render thread at twice the output rate.
        OutputVideoFrameCapture capture = Orvex::Tests::Output::SurfaceFrame(Width, Height, i, true, L"live1");
        capture.presentationTime.value = static_cast<std::int64_t>(2 * i);
        capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs] = static_cast<std::uint64_t>(began);
        if (lateFrom != 0 && began >= lateFrom && !lateDone.exchange(true))
        {
            while (MonotonicNow() < cutoff + 3 * Period / 2)
            {
                std::this_thread::sleep_for(2ms);
            }
        }
        if (i == 0)
        {
            startedAt = MonotonicNow();
        }
        return capture;
    };
    FfmpegMuxSession session(std::move(config));
    ASSERT_TRUE(session.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return session.Snapshot().connected && session.Snapshot().videoFramesSubmitted >= 5; }));

    // Frame k starts k periods after the start; the cutoff lies in its middle, and the
    // capture that begins for it returns a period and a half after the cutoff.
    const std::int64_t k = (MonotonicNow() - startedAt) / Period + 3;
    cutoff = startedAt + k * Period + Period / 2;
    lateFrom = startedAt + k * Period - Period / 2;
    while (MonotonicNow() < cutoff)
    {
        std::this_thread::sleep_for(2ms);
    }
    const OutputResult stopped = session.Stop(30s, static_cast<std::uint64_t>(cutoff.load()));
    EXPECT_TRUE(stopped.Succeeded()) << std::string(stopped.message.begin(), stopped.message.end());
    EXPECT_TRUE(lateDone);
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
    ASSERT_EQ(listener.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);

    // The destination holds the frames up to frame k and the audio up to the cutoff: its
    // last AAC frame of 1024 samples starts before the cutoff and reaches it. The sender's
    // muxer moves every time stamp up by the AAC encoder's priming of 1024 samples.
    constexpr double Priming = 0.021;
    const std::vector<double> times = VideoPacketTimes(file);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(*std::max_element(times.begin(), times.end()) - Priming, static_cast<double>(k * Period) / 1e9, 0.002);
    const auto [audioStart, audioEnd] = LastAudioPacket(file);
    const double cutoffSeconds = static_cast<double>(k * Period + Period / 2) / 1e9;
    EXPECT_LT(audioStart - Priming, cutoffSeconds);
    EXPECT_GE(audioEnd - Priming, cutoffSeconds - 0.002);
}

} // namespace
