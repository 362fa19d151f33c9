#include "tests/output/MuxSessionHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;

// A loopback port nobody listens on at the moment.
std::uint16_t FreeTcpPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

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
    const std::uint16_t port = FreeTcpPort();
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
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);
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
    const std::uint16_t port = FreeTcpPort();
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

} // namespace
