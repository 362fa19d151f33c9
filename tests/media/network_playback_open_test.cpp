/*
 * Checks how network inputs open and how the receive loop reacts when a connection is refused,
 * forbidden or lost, with loopback peers standing in for real servers. One group of tests opens a
 * decode cursor directly and looks at FFmpeg's error code and at whether that error counts as
 * terminal. The other group runs a whole playback source and watches it from the test thread
 * through its health, a sink that counts frames and a hook that replaces the reconnect delay. A
 * port is picked by binding a listener and then released, so that it either refuses connections or
 * is taken over by a spawned ffmpeg process. In the second group the sink and any hook are in
 * place before Show and Activate, and Destroy stops the loop while the objects it refers to still
 * exist.
 */
#include "runtime/media/ffmpeg/FfmpegInput.h"
#include "runtime/media/ffmpeg/FfmpegInterleavedDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/playback/NetworkInputTimeline.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// POSIX leaves the declaration of environ to the program. It is passed to posix_spawn so that
// ffmpeg inherits the environment of the test process.
extern char** environ;

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;

// A loopback TCP listener on a port the kernel picked.
class Listener
{
public:
    // The port in the zeroed address stays 0, which lets the kernel choose a free one; getsockname
    // then reads back the choice. Tests running side by side therefore do not compete for a fixed
    // port number.
    Listener()
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // From here on the kernel completes connections by itself and queues them, so a client may
        // connect before anyone has called accept.
        EXPECT_EQ(::listen(socket_, 8), 0);
        socklen_t length = sizeof(address);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (socket_ >= 0)
        {
            ::close(socket_);
        }
    }
    int Socket() const { return socket_; }
    int Port() const { return port_; }
    // Frees the port for another program to listen on.
    int Release()
    {
        ::close(socket_);
        // Marks the socket as gone, so the destructor does not close a descriptor number that may
        // belong to something else by then.
        socket_ = -1;
        return port_;
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

// Answers every HTTP request with 403 until destroyed.
class ForbiddenHttpServer
{
public:
    // The thread handles one connection at a time: accept, read the request head, count it,
    // answer, close. It can use the listener and the stop flag at once because thread_ is the last
    // member to be constructed.
    ForbiddenHttpServer()
        : thread_(
              [this]
              {
                  while (true)
                  {
                      const int connection = ::accept(listener_.Socket(), nullptr, nullptr);
                      // The flag is checked after accept because that is where the thread spends
                      // its idle time. Whichever connection arrives once the flag is set is closed
                      // without an answer or a count, and the thread ends.
                      if (connection < 0 || stopping_)
                      {
                          if (connection >= 0)
                          {
                              ::close(connection);
                          }
                          return;
                      }
                      std::string request;
                      char buffer[1024];
                      // A request head may arrive split over several reads, even in the middle of
                      // the blank line that ends it, so the search covers everything received so
                      // far and not just the latest piece.
                      while (request.find("\r\n\r\n") == std::string::npos)
                      {
                          const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
                          // A peer that closes or fails before its head is complete only ends the
                          // reading; the connection is still counted and answered like the others.
                          if (got <= 0)
                          {
                              break;
                          }
                          request.append(buffer, static_cast<std::size_t>(got));
                      }
                      // Counted before the answer goes out, so a client that has read the
                      // answer always finds its request counted.
                      ++requests;
                      // The zero length and the close header tell the client that no body follows,
                      // so it does not wait for one. MSG_NOSIGNAL turns a write to a client that
                      // has already gone into an error return, where SIGPIPE would end the whole
                      // test process.
                      const std::string answer =
                          "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
                      ::close(connection);
                  }
              })
    {
    }
    ~ForbiddenHttpServer()
    {
        // Must be set before the waking connection is made; otherwise the thread could accept that
        // connection, see no stop request and wait in recv or accept again.
        stopping_ = true;
        // Wake the accept with one last connection.
        const int wake = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(listener_.Port()));
        ::connect(wake, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::close(wake);
        // Joining here, in the destructor body, keeps the listener and the flag alive until the
        // thread has stopped using them, since members are destroyed only afterwards.
        thread_.join();
    }
    int Port() const { return listener_.Port(); }
    std::atomic<int> requests{0};

private:
    // The order of these members matters: the thread uses the listener and the flag from its first
    // moment, so it has to be declared after both.
    Listener listener_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// An ffmpeg process sending a live MPEG-TS test pattern to one TCP client.
class TcpSender
{
public:
    // Returns as soon as the process is spawned, which can be well before ffmpeg listens on the
    // port. Callers therefore have to expect refused connections at first and retry.
    explicit TcpSender(int port)
    {
        // With -re the pattern is sent at its own 25 frames a second, as a live source would send
        // it, and it has no end. A key frame every 5 frames, or 0.2 s, lets a receiver start
        // decoding quickly. The listen=1 option makes ffmpeg the server side of the connection.
        std::vector<std::string> arguments = {ORVEX_TEST_FFMPEG_PROGRAM,
                                              "-hide_banner",
                                              "-loglevel",
                                              "error",
                                              "-nostdin",
                                              "-re",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=160x120:rate=25",
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "ultrafast",
                                              "-g",
                                              "5",
                                              "-f",
                                              "mpegts",
                                              "tcp://127.0.0.1:" + std::to_string(port) + "?listen=1"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
        {
            // These pointers lead into the strings of `arguments`, which must not change or go
            // away until posix_spawn has returned.
            argv.push_back(argument.data());
        }
        // The argument array has to end with a null pointer, as for exec.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn does not search PATH, so the first argument has to be a usable path to the
        // program. Output and errors go to /dev/null through the file actions above.
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Waiting after the kill reaps the process and also means that its sockets are closed when the
    // destructor returns, so a later connection to the port is refused.
    ~TcpSender()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// Opens inputs without a playback source around them, so a test sees the result of a single
// attempt and no reconnecting. If the runtime does not load, SetUp fails and the test body is
// skipped.
class NetworkPlaybackOpen : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime_.Load().Succeeded()); }

    // Takes the settings through lookup, validation and option building, then opens the cursor.
    // The first steps are expected to succeed for each input used here, so the failures under test
    // come from the open itself and are returned to the caller.
    FfmpegInterleavedDecodeCursorOpenResult Open(std::uint32_t kind, FilePlaybackSourceSettings settings)
    {
        const NetworkPlaybackSourceSpec* spec = FindNetworkPlaybackSourceSpec(kind, L"");
        EXPECT_TRUE(ValidateNetworkPlaybackSourceSettings(*spec, settings).Succeeded());
        FfmpegInputOpenOptions options;
        EXPECT_TRUE(BuildInputOpenOptions(settings, spec, options).Succeeded());
        return runtime_.OpenInterleavedDecodeCursor(std::filesystem::path(settings.networkInputUrl), options);
    }

    // Opens until the sender listens (a refused connection is retried, bounded).
    FfmpegInterleavedDecodeCursorOpenResult OpenWhenListening(std::uint32_t kind, FilePlaybackSourceSettings settings)
    {
        // The deadline is looked at only after an attempt, so at least one open takes place.
        // Success or any error other than a refusal returns at once; after 60 s the last refusal
        // is returned and the caller's own checks fail on it.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (true)
        {
            FfmpegInterleavedDecodeCursorOpenResult open = Open(kind, settings);
            if (static_cast<std::int32_t>(open.result.nativeCode) != AVERROR(ECONNREFUSED) ||
                std::chrono::steady_clock::now() > deadline)
            {
                return open;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    // Starts from the defaults of the given kind and changes only the address and the timeout, so
    // a test states just what it is about.
    static FilePlaybackSourceSettings Settings(std::uint32_t kind, std::wstring url)
    {
        FilePlaybackSourceSettings settings = NetworkPlaybackDefaultSettings(*FindNetworkPlaybackSourceSpec(kind, L""));
        settings.networkInputUrl = std::move(url);
        settings.timeoutMilliseconds = 5000;
        return settings;
    }

    FfmpegRuntime runtime_{ToolsRoot()};
};

TEST_F(NetworkPlaybackOpen, AForbiddenAnswerIsTerminalAndKeepsFfmpegsError)
{
    ForbiddenHttpServer server;
    const auto open = Open(46, Settings(46, L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/live.ts"));
    ASSERT_TRUE(open.result.Failed());
    EXPECT_EQ(static_cast<std::int32_t>(open.result.nativeCode), AVERROR_HTTP_FORBIDDEN);
    EXPECT_TRUE(IsTerminalNetworkPlaybackFailure(open.result));
    // Shows that the error came from an answer of this server and not from a failure before the
    // request. Only a lower bound is checked, as the number of requests for one open is not the
    // point.
    EXPECT_GE(server.requests.load(), 1);
}

TEST_F(NetworkPlaybackOpen, AMissingProtocolIsTerminalAndARefusedConnectionIsNot)
{
    // FFmpeg looks up the protocol before it connects, so the outcome does not depend on whether
    // something listens on port 1935.
    const auto rtmpe = Open(54, Settings(54, L"rtmpe://127.0.0.1:1935/live/stream"));
    ASSERT_TRUE(rtmpe.result.Failed());
    EXPECT_TRUE(IsTerminalNetworkPlaybackFailure(rtmpe.result));

    // A port that was just bound and released has no listener, so the kernel refuses the
    // connection immediately and the test need not wait for a timeout.
    Listener closed;
    const int port = closed.Release();
    const auto refused = Open(60, Settings(60, L"tcp://127.0.0.1:" + std::to_wstring(port)));
    ASSERT_TRUE(refused.result.Failed());
    EXPECT_EQ(static_cast<std::int32_t>(refused.result.nativeCode), AVERROR(ECONNREFUSED));
    EXPECT_FALSE(IsTerminalNetworkPlaybackFailure(refused.result));
}

TEST_F(NetworkPlaybackOpen, ALocalPortTcpCannotHonourFailsTheOpen)
{
    Listener withPortPicked;
    const int port = withPortPicked.Release();
    TcpSender sender(port);
    FilePlaybackSourceSettings settings = Settings(60, L"tcp://127.0.0.1:" + std::to_wstring(port));
    settings.localPort = 40000;
    // A listening sender is needed here: until the connection succeeds, the open reports the
    // refusal and not the local port option that TCP did not accept.
    const auto open = OpenWhenListening(60, settings);
    ASSERT_TRUE(open.result.Failed());
    EXPECT_EQ(static_cast<std::int32_t>(open.result.nativeCode), AVERROR_OPTION_NOT_FOUND);
    EXPECT_TRUE(IsTerminalNetworkPlaybackFailure(open.result));

    // The same source without a local port opens and decodes.
    Listener another;
    // A sender serves a single client, so the second open gets a process and a port of its own.
    const int secondPort = another.Release();
    TcpSender second(secondPort);
    const auto plain = OpenWhenListening(60, Settings(60, L"tcp://127.0.0.1:" + std::to_wstring(secondPort)));
    ASSERT_TRUE(plain.result.Succeeded());
    EXPECT_TRUE(plain.hasVideo);
    // A live transport stream has no known length, which shows up as a duration of zero or less.
    EXPECT_LE(plain.durationSeconds, 0.0);
    plain.cursor->Close();
}

// The receive loop through a running network playback source.

class CountingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    // All three ways of submitting a frame lead to the same counter, so the tests work whether
    // frames arrive in memory or as GPU textures. Each frame is admitted, so the sink never holds
    // the source back.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Core::MediaFrameOrigin*) override
    {
        return Count();
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Count();
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return Count();
    }
    // The count covers the whole life of the sink, so a call returns at once if enough frames have
    // already arrived. It returns false when 60 s pass without reaching the count.
    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return frames_ >= count; });
    }

private:
    // Called from the thread that delivers frames while the test thread waits in WaitForFrames,
    // hence the lock around the counter.
    OrvexRuntimeQueueAdmission Count()
    {
        std::lock_guard lock(mutex_);
        ++frames_;
        changed_.notify_all();
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t frames_ = 0;
};

Runtime::Providers::SourceProviderSettings NetworkSettings(std::wstring url, std::int64_t localPort = 0)
{
    Runtime::Providers::SourceProviderSettings settings;
    Runtime::Providers::SourceProviderSetting endpoint;
    endpoint.key = L"networkInputUrl";
    endpoint.kind = Runtime::Providers::SourceProviderSettingKind::Text;
    endpoint.textValue = std::move(url);
    settings.push_back(endpoint);
    Runtime::Providers::SourceProviderSetting timeout;
    timeout.key = L"timeoutMilliseconds";
    timeout.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    timeout.intValue = 5000;
    settings.push_back(timeout);
    // With 0 the key is left out entirely, so the source sees no local port setting at all.
    if (localPort != 0)
    {
        Runtime::Providers::SourceProviderSetting port;
        port.key = L"localPort";
        port.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
        port.intValue = localPort;
        settings.push_back(port);
    }
    return settings;
}

// Builds the source but does not start it, which leaves the caller room to attach a sink and
// install a reconnect hook first.
std::unique_ptr<FilePlaybackSourceProviderInstance> NetworkSource(std::uint32_t kind,
                                                                  Runtime::Providers::SourceProviderSettings settings)
{
    const NetworkPlaybackSourceSpec* spec = FindNetworkPlaybackSourceSpec(kind, L"");
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"network-1";
    context.source.provider_key = spec->providerKey;
    context.source.source_type_value = kind;
    context.settings = std::move(settings);
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

// Polls every 5 ms, so a state that lasts for less than that can be missed. Predicates should ask
// for states that stay, such as a failure, or reconnecting during a delay of several seconds.
bool WaitForHealth(const FilePlaybackSourceProviderInstance& instance,
                   const std::function<bool(const Runtime::Providers::SourceProviderHealthSnapshot&)>& predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (predicate(instance.Health()))
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Refusals that retrying cannot mend fail the source once, with FFmpeg's error.
TEST(NetworkPlaybackLoop, TerminalRefusalsFailOnceWithTheConnectionFailedKey)
{
    ForbiddenHttpServer forbidden;
    Listener withPortPicked;
    const int tcpPort = withPortPicked.Release();
    // Started before the loop, so ffmpeg has the duration of the first two cases to begin
    // listening. If it is still not ready, the refusal costs a reconnect delay, which the 60 s of
    // WaitForHealth leave room for.
    TcpSender sender(tcpPort);
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::wstring url;
        std::int64_t localPort;
        std::int32_t nativeError;
    };
    // The cases fail at different points: in the server's answer, in the protocol lookup and in an
    // option left unused after connecting. A localPort of 0 means that the setting is not given.
    const Case cases[] = {
        {"forbidden", 46, L"http://127.0.0.1:" + std::to_wstring(forbidden.Port()) + L"/live.ts", 0,
         AVERROR_HTTP_FORBIDDEN},
        {"rtmpe", 54, L"rtmpe://127.0.0.1:1935/live/stream", 0, AVERROR_PROTOCOL_NOT_FOUND},
        {"tcp local port", 60, L"tcp://127.0.0.1:" + std::to_wstring(tcpPort), 40000, AVERROR_OPTION_NOT_FOUND},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        CountingVideoSink video;
        auto source = NetworkSource(test.kind, NetworkSettings(test.url, test.localPort));
        source->AttachVideoSink(video);
        ASSERT_TRUE(source->Show().Succeeded());
        ASSERT_TRUE(source->Activate().Succeeded());
        ASSERT_TRUE(WaitForHealth(*source, [](const auto& health)
                                  { return health.state == Runtime::Providers::SourceProviderHealthState::Failed; }));
        const auto health = source->Health();
        EXPECT_EQ(health.messageKey, L"native.network.receiver.connection_failed");
        // A refused connection before the sender listens is retried, so only the
        // terminal refusal can fail the source.
        EXPECT_EQ(static_cast<std::int32_t>(health.nativeCode), test.nativeError);
        Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
        // Health and the playback snapshot are separate reports, and both have to show the
        // failure.
        ASSERT_TRUE(source->TryGetPlaybackSnapshot(snapshot));
        EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackFailed);
        source->Destroy();
    }
}

TEST(NetworkPlaybackLoop, ARefusedConnectionKeepsReconnectingUntilStopped)
{
    Listener closed;
    const int port = closed.Release();
    CountingVideoSink video;
    auto source = NetworkSource(60, NetworkSettings(L"tcp://127.0.0.1:" + std::to_wstring(port)));
    source->AttachVideoSink(video);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // No hook is installed here, so the loop really waits. The first delay is 10 s, which leaves
    // ample time for the health checks below to read the same reconnecting state.
    ASSERT_TRUE(
        WaitForHealth(*source, [](const auto& health) { return health.messageKey == L"native.network.reconnecting"; }));
    EXPECT_EQ(static_cast<std::int32_t>(source->Health().nativeCode), AVERROR(ECONNREFUSED));
    EXPECT_NE(source->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
    // The 10 s delay is cut short by the stop.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(source->Destroy().Succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(NetworkPlaybackLoop, ALiveStreamIsReceivedAndRefusesSeeking)
{
    Listener withPortPicked;
    const int port = withPortPicked.Release();
    TcpSender sender(port);
    CountingVideoSink video;
    auto source = NetworkSource(60, NetworkSettings(L"tcp://127.0.0.1:" + std::to_wstring(port)));
    source->AttachVideoSink(video);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // The sender may not listen yet: the loop reconnects until it does (10 s delay).
    ASSERT_TRUE(video.WaitForFrames(10));
    EXPECT_EQ(source->Health().messageKey, L"native.network.receiving");
    Runtime::Providers::SourceProviderCommand seek;
    seek.kind = 103;
    seek.position0 = 1'000'000'000;
    // The expected text is built by the source itself from its current status plus the reason, so
    // the test fixes the reason but not the rest of the wording.
    EXPECT_EQ(source->ExecuteCommand(seek).message, source->StatusMessage(L" This input does not support seeking."));
    Runtime::Providers::SourceProviderCommand pause;
    pause.kind = 100;
    EXPECT_EQ(source->ExecuteCommand(pause).messageKey, L"native.network.control.unavailable");
    source->Destroy();
}

// Records the delays the receive loop asks to wait between connections instead of
// waiting them, and ends the loop once it holds `count` of them.
class ScriptedReconnectWait
{
public:
    explicit ScriptedReconnectWait(std::size_t count) : count_(count) {}

    // The returned function keeps a pointer to this object, so the object has to outlive the loop
    // that calls it. True means connect again now, false ends the loop. The new delay is stored
    // before the comparison: with a count of 7, calls one to six return true and the seventh
    // returns false.
    std::function<bool(double)> Wait()
    {
        return [this](double seconds)
        {
            std::lock_guard lock(mutex_);
            delays_.push_back(seconds);
            changed_.notify_all();
            return delays_.size() < count_;
        };
    }
    // The result of the wait is not needed: after 60 s without enough delays, the shorter list is
    // returned and the caller's comparison shows which ones are absent.
    std::vector<double> WaitForDelays()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return delays_.size() >= count_; });
        return delays_;
    }

private:
    const std::size_t count_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<double> delays_;
};

Runtime::Providers::SourceProviderSetting ReconnectDelay(std::int64_t seconds)
{
    Runtime::Providers::SourceProviderSetting delay;
    delay.key = L"reconnectDelaySeconds";
    delay.kind = Runtime::Providers::SourceProviderSettingKind::Int64;
    delay.intValue = seconds;
    return delay;
}

// Each failed connection waits one step longer, up to five steps and never past 60 s.
TEST(NetworkPlaybackLoop, RefusedConnectionsWaitGrowingDelaysThatStopGrowingAfterFiveAttempts)
{
    struct Case
    {
        std::int64_t delaySeconds;
        std::vector<double> delays;
    };
    // The delay is the step times the attempt number, with the attempt held at 5 and the result at
    // 60 s. A step of 10 reaches 5 x 10 = 50 and stays there. A step of 15 reaches 60 at the
    // fourth attempt, and the fifth, which would be 75, is cut to 60. The last two entries show
    // that growth has stopped.
    const Case cases[] = {
        {10, {10, 20, 30, 40, 50, 50, 50}},
        {15, {15, 30, 45, 60, 60, 60, 60}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.delaySeconds);
        Listener closed;
        const int port = closed.Release();
        Runtime::Providers::SourceProviderSettings settings =
            NetworkSettings(L"tcp://127.0.0.1:" + std::to_wstring(port));
        settings.push_back(ReconnectDelay(test.delaySeconds));
        CountingVideoSink video;
        auto source = NetworkSource(60, settings);
        ScriptedReconnectWait wait(test.delays.size());
        // Has to be in place before activation, because the first refusal can follow at once and
        // would otherwise wait a real delay that goes unrecorded.
        source->SetReconnectWaitForTesting(wait.Wait());
        source->AttachVideoSink(video);
        ASSERT_TRUE(source->Show().Succeeded());
        ASSERT_TRUE(source->Activate().Succeeded());
        EXPECT_EQ(wait.WaitForDelays(), test.delays);
        // Ending the loop through the hook does not count as a failure: the source keeps the
        // health it had while waiting.
        EXPECT_EQ(source->Health().messageKey, L"native.network.reconnecting");
        EXPECT_NE(source->Health().state, Runtime::Providers::SourceProviderHealthState::Failed);
        // Stops the source while `wait` still exists. The hook points to it, and since it was
        // declared after `source`, it is destroyed first at the end of the scope.
        source->Destroy();
    }
}

// A live stream that delivered media and then closed starts again from one step, even
// when refused connections before it had grown the delay.
TEST(NetworkPlaybackLoop, AClosedLiveStreamWaitsTenSecondsThenGrowsToFifty)
{
    Listener withPortPicked;
    const int port = withPortPicked.Release();
    // Left empty so that the port refuses the first connection. The hook fills it on the loop's
    // thread, and the test thread clears it only after the stream has connected.
    std::optional<TcpSender> sender;
    CountingVideoSink video;
    auto source = NetworkSource(60, NetworkSettings(L"tcp://127.0.0.1:" + std::to_wstring(port)));
    ScriptedReconnectWait wait(6);
    auto scripted = wait.Wait();
    std::atomic<bool> connected{false};
    // The sender starts only after the first refusal; until it listens, refused
    // connections are retried without recording.
    source->SetReconnectWaitForTesting(
        [&](double seconds)
        {
            // Until the test sets the flag, refusals are part of the preparation: they raise the
            // loop's own count of failed attempts but are kept out of the recorded delays.
            if (!connected)
            {
                if (!sender)
                {
                    sender.emplace(port);
                }
                std::this_thread::sleep_for(20ms);
                return true;
            }
            return scripted(seconds);
        });
    source->AttachVideoSink(video);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Frames have to arrive before the sender is stopped, since it is the delivered media that
    // brings the delay back to one step.
    ASSERT_TRUE(video.WaitForFrames(5));
    // Set before the sender is stopped, because the lost connection calls the hook at once. With
    // the flag still false, that call would go unrecorded and could touch `sender` while this
    // thread is clearing it.
    connected = true;
    sender.reset();
    // The first 10 follows the closed stream and shows that the earlier refusals no longer count.
    // The refusals after it carry on from there with 20, 30, 40 and 50, and the sixth wait stays
    // at 50.
    EXPECT_EQ(wait.WaitForDelays(), (std::vector<double>{10, 20, 30, 40, 50, 50}));
    source->Destroy();
}

} // namespace
