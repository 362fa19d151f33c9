/*
 * Streams briefly to a local RTMP listener with diagnostics switched on and looks for the trace
 * lines on standard error. The work runs in a child process that reports through its exit code: 0
 * when the expected lines were found, 1 when they were not, 2 when standard error could not be
 * redirected and 3 when streaming did not get going. The switch and the redirection come first,
 * since both must be in effect before the session starts tracing.
 */
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Output::Mux;

using Orvex::Tests::FreeLoopbackPort;

// Streams 2 s to a one-connection RTMP server with broadcast diagnostics on, its
// standard error in `log`; exits with 0 when the producer's first attempts and the
// writer's one-second windows were traced.
[[noreturn]] void StreamWithDiagnostics(const fs::path& folder)
{
    ::setenv("ORVEX_BROADCAST_DIAGNOSTICS", "1", 1);
    const fs::path log = folder / "stderr.txt";
    if (std::freopen(log.c_str(), "w", stderr) == nullptr)
    {
        std::_Exit(2);
    }
    const std::uint16_t port = FreeLoopbackPort();
    const std::wstring url = Wide("rtmp://127.0.0.1:" + std::to_string(port) + "/app/key");
    Process::ChildProcessStartRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    // The listener opens the same address the session streams to, accepts one connection and
    // copies the streams without encoding them again.
    request.arguments = {L"-v", L"error", L"-y", L"-listen", L"1",  L"-f",  L"flv",
                         L"-i", url,      L"-c", L"copy",    L"-f", L"flv", (folder / "received.flv").wstring()};
    std::uint32_t error = 0;
    Process::ChildProcess listener = Process::ChildProcess::Start(request, error);
    OutputSessionSnapshot snapshot = RecordingSnapshot({});
    snapshot.sessionId = L"live1";
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.streamingProtocol = OutputStreamingProtocol::Rtmp;
    snapshot.targetUrl = url;
    // The listener may not be accepting yet when the session starts. Up to 50 attempts, spaced by
    // 200 to 400 ms, bridge that time.
    snapshot.reconnectMaximumAttempts = 50;
    snapshot.reconnectRetryDelayMs = 200;
    snapshot.reconnectMaximumDelayMs = 400;
    const auto logText = [&log]
    {
        // Lines still in the stream's buffer would otherwise be missing from the text read back.
        std::fflush(stderr);
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    Harness harness;
    {
        FfmpegMuxSession session(StartConfig(snapshot, harness, false));
        if (error != 0 || session.Start().Failed() ||
            !WaitFor([&]
                     { return session.Snapshot().connected && session.Snapshot().mediaDurationNs > 2'500'000'000; }))
        {
            std::_Exit(3);
        }
        // On a loaded machine the writer may not have closed its first one-second window
        // yet when the media clock passes 2.5 s.
        (void)WaitFor([&] { return logText().find("[broadcast-writer] branch=") != std::string::npos; });
        (void)session.Stop(30s);
    }
    listener.WaitForExit(20'000);
    const std::string text = logText();
    // The producer traces its first ten attempts, 0 to 9, so 10 must be absent. The space after
    // the number keeps 9 from matching 90 or 10 from matching 100.
    const bool traced = text.find("[broadcast-producer] attempt=0 elapsed_ms=") != std::string::npos &&
                        text.find("[broadcast-producer] attempt=9 ") != std::string::npos &&
                        text.find("[broadcast-producer] attempt=10 ") == std::string::npos &&
                        text.find("[broadcast-writer] branch=") != std::string::npos &&
                        text.find(" video_packets=") != std::string::npos;
    std::_Exit(traced ? 0 : 1);
}

TEST(BroadcastDiagnostics, TheProducerAndTheWriterTraceWhenDiagnosticsAreOn)
{
    const Orvex::Tests::TemporaryFolder folder;
    // A fresh process: the switch is read once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again, and the child enters the function at
    // this statement.
    EXPECT_EXIT(StreamWithDiagnostics(folder.Path()), testing::ExitedWithCode(0), "");
}

} // namespace
