#include "tests/output/CoordinatorHarness.h"
#include "tests/output/support/StreamPeers.h"
#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

namespace
{

using namespace Orvex::Tests::Output::Mux;
using Orvex::Tests::FreeLoopbackPort;

using Facts = std::map<std::string, std::string>;

// What a destination received, as ffprobe reads it.
class Peer
{
public:
    virtual ~Peer() = default;
    // Before the start: the peer is there to receive.
    virtual bool Ready() = 0;
    // After the start: a peer that calls our listener connects now.
    virtual void Started() {}
    // While the stream still runs, with the asked-for media sent.
    virtual void Live() {}
    // After the stop.
    virtual Facts Received() = 0;
};

// An ffmpeg receiver writing what it reads into a TS file. A receiver of a connection
// (TCP, SRT) ends with the stream: it may still be reading a short stream to learn its
// streams when the stream ends, and told to end then it would write none of it. A RIST
// receiver is told to end while its input still flows, since a quiet RIST input does
// not let ffmpeg see the signal.
class FfmpegReceiver : public Peer
{
public:
    FfmpegReceiver(fs::path folder, std::string input, const char* bound, std::uint16_t port, bool endsWithStream)
        : folder_(std::move(folder)), input_(std::move(input)), bound_(bound), port_(port),
          endsWithStream_(endsWithStream)
    {
        fs::create_directories(folder_);
    }

    bool Ready() override
    {
        receiver_ = StartFfmpeg(folder_, {L"-i", Wide(input_), L"-c", L"copy", L"-f", L"mpegts", File().wstring()});
        return WaitFor([&] { return PortIsBound(bound_, port_); });
    }

    Facts Received() override
    {
        if (endsWithStream_)
        {
            EXPECT_EQ(receiver_.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
        }
        else
        {
            FinishReceiver(receiver_);
        }
        return Probe(File());
    }

private:
    fs::path File() const { return folder_ / "received.ts"; }

    fs::path folder_;
    std::string input_;
    const char* bound_;
    std::uint16_t port_;
    bool endsWithStream_;
    Process::ChildProcess receiver_;
};

// Our SRT listener, called by an ffmpeg caller once it listens.
class SrtCaller : public Peer
{
public:
    SrtCaller(fs::path folder, std::uint16_t port) : folder_(std::move(folder)), port_(port)
    {
        fs::create_directories(folder_);
    }

    bool Ready() override { return true; }

    void Started() override
    {
        ASSERT_TRUE(WaitFor([&] { return PortIsBound("udp", port_); }));
        caller_ = StartFfmpeg(folder_, {L"-i", Wide("srt://127.0.0.1:" + std::to_string(port_) + "?mode=caller"), L"-c",
                                        L"copy", L"-f", L"mpegts", (folder_ / "called.ts").wstring()});
    }

    Facts Received() override
    {
        EXPECT_EQ(caller_.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
        return Probe(folder_ / "called.ts");
    }

private:
    fs::path folder_;
    std::uint16_t port_;
    Process::ChildProcess caller_;
};

class DatagramPeer : public Peer
{
public:
    DatagramPeer(const fs::path& folder, std::uint16_t port, std::size_t header)
        : file_((fs::create_directories(folder), folder / "received.ts")), receiver_(port, file_, header)
    {
    }

    bool Ready() override { return receiver_.Bound(); }

    Facts Received() override
    {
        receiver_.Finish();
        return Probe(file_);
    }

private:
    fs::path file_;
    DatagramReceiver receiver_;
};

// nginx's RTMP module behind a TLS front end: what an RTMPS ingest is.
class RtmpsIngest : public Peer
{
public:
    RtmpsIngest(const fs::path& folder, std::uint16_t port)
        : backendPort_(FreeLoopbackPort()), server_(folder / "nginx", backendPort_),
          front_(folder / "tls", port, backendPort_)
    {
    }

    bool Ready() override { return server_.Start() && front_.Start(); }

    Facts Received() override
    {
        // nginx closes the recording when the stream unpublishes.
        const auto closed = [&]
        {
            const std::vector<fs::path> files = server_.Recordings();
            return files.size() == 1 && Number(Probe(files[0]), "video.frames") > 30;
        };
        EXPECT_TRUE(WaitFor(closed, 30s));
        front_.Stop();
        server_.Kill();
        const std::vector<fs::path> files = server_.Recordings();
        return files.size() == 1 ? Probe(files[0]) : Facts{};
    }

private:
    std::uint16_t backendPort_;
    NginxRtmpServer server_;
    TlsFrontEnd front_;
};

class HlsUploadSink : public Peer
{
public:
    HlsUploadSink(fs::path folder, std::uint16_t port) : folder_(std::move(folder)), port_(port)
    {
        fs::create_directories(folder_);
    }

    bool Ready() override
    {
        sink_ = StartPutSink(folder_, port_);
        return WaitFor([&] { return PortIsBound("tcp", port_); });
    }

    Facts Received() override
    {
        // The sink stores the closing playlist once it has read the whole upload.
        const fs::path playlist = folder_ / "live" / "index.m3u8";
        const auto closed = [&]
        {
            std::ifstream in(playlist);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("#EXT-X-ENDLIST") != std::string::npos;
        };
        EXPECT_TRUE(WaitFor(closed));
        sink_.TerminateAndWait(0, 10'000);
        return Probe(playlist);
    }

private:
    fs::path folder_;
    std::uint16_t port_;
    Process::ChildProcess sink_;
};

// A player of the LAN server's live playlist, from its first segment on.
class LanPlayer : public Peer
{
public:
    explicit LanPlayer(std::uint16_t port) : port_(port) {}

    bool Ready() override { return true; }

    void Live() override
    {
        facts_ = Probe(Wide("http://127.0.0.1:" + std::to_string(port_) + "/index.m3u8"),
                       {L"-live_start_index", L"0", L"-read_intervals", L"%+3"});
    }

    Facts Received() override { return facts_; }

private:
    std::uint16_t port_;
    Facts facts_;
};

struct NetworkCase
{
    const char* name;
    std::uint64_t seconds;
    std::function<std::unique_ptr<Peer>(const fs::path& folder, std::uint16_t port)> peer;
    std::function<OutputResult(OutputCoordinator&, std::uint16_t port)> configure;
};

StreamingSessionConfig Streaming(std::uint32_t protocol)
{
    StreamingSessionConfig config;
    config.sessionId = L"net1";
    config.streamingProtocol = protocol;
    FillSmallPicture(config);
    // A peer that is still starting refuses the first attempts.
    config.reconnectPolicy = {50, 200, 400};
    return config;
}

StreamingSessionConfig MpegTs(OutputDestinationKind kind, std::uint32_t protocol, std::uint16_t port)
{
    StreamingSessionConfig config = Streaming(protocol);
    config.kind = kind;
    config.networkHost = L"127.0.0.1";
    config.networkPort = port;
    return config;
}

SrtSessionConfig Srt(std::uint32_t mode, std::uint16_t port)
{
    SrtSessionConfig config;
    config.sessionId = L"net1";
    config.srtHost = L"127.0.0.1";
    config.srtPort = port;
    config.srtMode = mode;
    FillSmallPicture(config);
    return config;
}

std::string Port(std::uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

const NetworkCase Cases[] = {
    {"Rtmps", 3, [](const fs::path& f, std::uint16_t p) { return std::make_unique<RtmpsIngest>(f, p); },
     [](OutputCoordinator& c, std::uint16_t p)
     {
         StreamingSessionConfig config = Streaming(2);
         config.targetUrl = Wide("rtmps://" + Port(p) + "/app/");
         config.streamKey = L"show";
         return c.ConfigureStreamingSession(config);
     }},
    {"SrtCaller", 3,
     [](const fs::path& f, std::uint16_t p)
     {
         return std::make_unique<FfmpegReceiver>(
             f, "srt://" + Port(p) + "?mode=listener&passphrase=correcthorse&pbkeylen=16&streamid=show", "udp", p,
             true);
     },
     [](OutputCoordinator& c, std::uint16_t p)
     {
         SrtSessionConfig config = Srt(1, p);
         config.srtStreamId = L"show";
         config.srtPassphrase = L"correcthorse";
         config.srtEncryptionKeyLength = 16;
         return c.ConfigureSrtSession(config);
     }},
    {"SrtListener", 3, [](const fs::path& f, std::uint16_t p) { return std::make_unique<SrtCaller>(f, p); },
     [](OutputCoordinator& c, std::uint16_t p) { return c.ConfigureSrtSession(Srt(2, p)); }},
    // The listener writes only once its buffer settled, after about five seconds.
    {"Rist", 8,
     [](const fs::path& f, std::uint16_t p)
     { return std::make_unique<FfmpegReceiver>(f, "rist://@" + Port(p), "udp", p, false); },
     [](OutputCoordinator& c, std::uint16_t p)
     {
         RistSessionConfig config;
         config.sessionId = L"net1";
         config.ristHost = L"127.0.0.1";
         config.ristPort = p;
         FillSmallPicture(config);
         return c.ConfigureRistSession(config);
     }},
    {"Udp", 3, [](const fs::path& f, std::uint16_t p) { return std::make_unique<DatagramPeer>(f, p, 0); },
     [](OutputCoordinator& c, std::uint16_t p)
     { return c.ConfigureStreamingSession(MpegTs(OutputDestinationKind::UdpMpegTs, 6, p)); }},
    {"Tcp", 3,
     [](const fs::path& f, std::uint16_t p)
     { return std::make_unique<FfmpegReceiver>(f, "tcp://" + Port(p) + "?listen=1", "tcp", p, true); },
     [](OutputCoordinator& c, std::uint16_t p)
     { return c.ConfigureStreamingSession(MpegTs(OutputDestinationKind::TcpMpegTs, 7, p)); }},
    // The RTP receiver strips each datagram's 12-byte header.
    {"Rtp", 3, [](const fs::path& f, std::uint16_t p) { return std::make_unique<DatagramPeer>(f, p, 12); },
     [](OutputCoordinator& c, std::uint16_t p)
     { return c.ConfigureStreamingSession(MpegTs(OutputDestinationKind::RtpMpegTs, 8, p)); }},
    {"HlsUpload", 3, [](const fs::path& f, std::uint16_t p) { return std::make_unique<HlsUploadSink>(f, p); },
     [](OutputCoordinator& c, std::uint16_t p)
     {
         StreamingSessionConfig config = Streaming(3);
         config.targetUrl = Wide("http://" + Port(p) + "/live/index.m3u8");
         return c.ConfigureStreamingSession(config);
     }},
    // Segments of a second: the player finds three of them after four seconds.
    {"LanHls", 4, [](const fs::path&, std::uint16_t p) { return std::make_unique<LanPlayer>(p); },
     [](OutputCoordinator& c, std::uint16_t p)
     {
         StreamingSessionConfig config = Streaming(5);
         config.zadoRudBindAddress = L"127.0.0.1";
         config.zadoRudPort = p;
         config.zadoRudSegmentDurationSeconds = 1;
         return c.ConfigureStreamingSession(config);
     }},
};

class CoordinatorStream : public CoordinatorStart, public ::testing::WithParamInterface<NetworkCase>
{
};

// Every network destination configured, started and stopped through the coordinator
// reaches a real peer with the program's picture and sound.
TEST_P(CoordinatorStream, TheProgramReachesARealPeer)
{
    const NetworkCase& c = GetParam();
    if (std::string(c.name) == "HlsUpload")
    {
#if defined(__SANITIZE_ADDRESS__)
        // FFmpeg 5.1's hls muxer keeps the buffers of its persistent HTTP connection after
        // the trailer; the leak checker would report them at exit.
        GTEST_SKIP() << "the hls muxer's persistent connection is not freed by FFmpeg 5.1";
#endif
    }
    if (std::string(c.name) == "Rtmps" && !fs::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
    {
        GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
    }
    // librist wants an even port.
    const std::uint16_t port =
        std::string(c.name) == "Rist" ? static_cast<std::uint16_t>(FreeLoopbackPort() & 0xFFFE) : FreeLoopbackPort();
    const std::unique_ptr<Peer> peer = c.peer(folder.Path() / "peer", port);
    ASSERT_TRUE(peer->Ready());
    const OutputResult configured = c.configure(coordinator, port);
    ASSERT_TRUE(configured.Succeeded()) << Narrow(configured.message);
    const OutputResult started = coordinator.StartSession(L"net1");
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    peer->Started();
    ASSERT_TRUE(WaitFor([&] { return State(L"net1").connected && State(L"net1").mediaDurationNs > 0; }))
        << Narrow(State(L"net1").errorMessage);
    const std::uint64_t from = State(L"net1").mediaDurationNs;
    ASSERT_TRUE(WaitFor([&] { return State(L"net1").mediaDurationNs >= from + c.seconds * 1'000'000'000; }))
        << Narrow(State(L"net1").errorMessage);
    peer->Live();
    ASSERT_TRUE(coordinator.StopSession(L"net1", 10'000ms, 0).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return !IsActiveOutputSessionState(State(L"net1").state); }));
    // A machine too busy to keep the program whole up to the stop (its producer more than
    // a frame behind) ends the stream as failed with the tail's own key; anything else
    // is a fault.
    const OutputSessionSnapshot ended = State(L"net1");
    EXPECT_TRUE(ended.state == OutputSessionState::Stopped ||
                (ended.state == OutputSessionState::Failed &&
                 ended.errorMessageId == L"output.broadcast.tailIncomplete"))
        << Narrow(ended.errorMessage) << " " << Narrow(ended.errorMessageId);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u) << "the stop removes the session's taps";

    const Facts facts = peer->Received();
    ASSERT_EQ(facts.count("video.codec"), 1u);
    EXPECT_EQ(facts.at("video.codec"), "h264");
    EXPECT_GT(Number(facts, "video.frames"), 30);
    ASSERT_EQ(facts.count("audio.codec"), 1u);
    EXPECT_EQ(facts.at("audio.codec"), "aac");
    EXPECT_GT(Number(facts, "audio.frames"), 30);
}

class CoordinatorSrt : public CoordinatorStart
{
};

// The listener refuses a caller whose passphrase differs: without reconnects the
// session ends failed and never connected.
TEST_F(CoordinatorSrt, AWrongPassphraseFailsTheStart)
{
    const std::uint16_t port = FreeLoopbackPort();
    FfmpegReceiver listener(folder.Path() / "peer",
                            "srt://" + Port(port) + "?mode=listener&passphrase=correcthorse&pbkeylen=16", "udp", port,
                            false);
    ASSERT_TRUE(listener.Ready());
    SrtSessionConfig config = Srt(1, port);
    config.srtPassphrase = L"wronghorse1";
    config.srtEncryptionKeyLength = 16;
    ASSERT_TRUE(coordinator.ConfigureSrtSession(config).Succeeded());
    // The network policy reaches the configured sessions.
    ASSERT_TRUE(coordinator.UpdateNetworkReconnectPolicy({0, 0, 0}).Succeeded());
    const OutputResult started = coordinator.StartSession(L"net1");
    // A session that ended by itself is let go, and its tap removed, by a later read of
    // the states: wait for both.
    OutputSessionSnapshot ended;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            ended = State(L"net1");
            return !IsActiveOutputSessionState(ended.state) && audio.Snapshot().registeredOutputTapCount == 0u;
        }));
    EXPECT_TRUE(started.Failed() || ended.state == OutputSessionState::Failed);
    EXPECT_EQ(ended.state, OutputSessionState::Failed);
    EXPECT_FALSE(ended.errorMessage.empty());
    EXPECT_EQ(ended.reconnectCount, 0u);
    EXPECT_EQ(audio.Snapshot().registeredOutputTapCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Destinations, CoordinatorStream, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<NetworkCase>& info) { return info.param.name; });

} // namespace
