#include "runtime/guest/GuestHardwareVideoCodecService.h"
#include "runtime/guest/RemoteSourceProvider.h"
#include "runtime/guest/RemoteStreamSession.h"

#include "foundation/json/Json.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/guest-webrtc/support/GuestTestKit.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;
namespace Providers = Orvex::Native::Runtime::Providers;
namespace Json = Orvex::Native::Core::Security;
namespace Net = Orvex::Tests::Network;
using Orvex::Tests::Guest::GuestStandIn;

// The receiver link and the session's Run call below spell this id out again, so all three change
// together.
constexpr const char* kStreamId = "rstream1234";
constexpr const char* kPublisher = "publisher-1";

// Counts only frames that come as borrowed GPU textures. The other two entries accept a frame and
// drop it, so a receiver that fell back to them would leave the count at 0 and fail the test.
struct CountingVideoSink final : Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
    std::atomic<int> frames{0};
    std::atomic<std::uint32_t> width{0};
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Orvex::Native::Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // Stored before the count goes up, so a test that has seen a frame counted also sees a
        // width that came with a frame.
        width = frame.format.width;
        ++frames;
        return {};
    }
};

// Counts only blocks at 48000 Hz; audio at another rate is accepted but leaves the count as it
// was, and the test then fails on too few blocks.
struct CountingAudioSink final : Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
    std::atomic<int> blocks{0};
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        if (block.format.sampleRate == 48000)
        {
            ++blocks;
        }
        return {};
    }
};

// Adds the surrounding quotes itself, so callers splice the result in bare. The escaping matters
// for SDP, whose line breaks may not stand raw inside a JSON string.
std::string Quoted(const std::string& text)
{
    return '"' + Json::EscapeJsonString(text) + '"';
}

// The signaling service as the remote stream sees it, with the stand-in guest as the
// stream's publisher: a play request is answered with the guest's offer, the answer
// goes to the guest, candidates go both ways.
struct Publisher
{
    // Held by reference, so the guest must outlive this object. The test fills this member and the
    // next by position, which fixes their order.
    GuestStandIn& guest;
    // Sends the guest's first candidates ahead of its offer, as a fast publisher may.
    bool candidatesBeforeOffer = false;
    // Counts each play request, also those that get no reply.
    std::atomic<int> plays{0};
    // Opens the candidate flush at the end of Handle; it holds the result of the latest answer.
    std::atomic<bool> answered{false};
    std::atomic<int> sentCandidates{0};
    int early = 0; // candidates sent before the offer
    std::atomic<int> socketAnswers{0};

    void FlushGuestCandidates(Net::WebSocketPeer& peer)
    {
        for (const auto& [line, candidate] : guest.TakeCandidates())
        {
            ++sentCandidates;
            peer.SendText(std::string("{\"UUID\":\"") + kPublisher + "\",\"candidate\":{\"candidate\":" +
                          Quoted(candidate) + ",\"sdpMid\":\"" + std::to_string(line) +
                          "\",\"sdpMLineIndex\":" + std::to_string(line) + "}}");
        }
    }

    // Takes one message from the receiver. A play request ends the call early; otherwise
    // description and candidate are both looked for, so one message may carry both, and the flush
    // comes last so that it sees an answer applied just before.
    void Handle(Net::WebSocketPeer& peer, const std::string& text)
    {
        Json::JsonValue message;
        std::wstring error;
        if (!Json::ParseJson(text, message, error, 1 << 20))
        {
            return;
        }
        const std::string* request = Json::JsonString(Json::JsonFind(&message, "request"));
        if (request != nullptr && *request == "play")
        {
            // Only the first request gets the offer. The counter still rises for later ones, which
            // is how the test notices an unwanted repeat.
            if (++plays == 1)
            {
                std::string sdp;
                if (guest.WaitForOffer(sdp))
                {
                    if (candidatesBeforeOffer)
                    {
                        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                        // Ends with the first candidate sent or after 10 s. The offer goes out in
                        // either case; after a timeout the count below is 0 and the test reports
                        // it.
                        while (sentCandidates == 0 && std::chrono::steady_clock::now() < end)
                        {
                            FlushGuestCandidates(peer);
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        }
                        // Read before the offer leaves, so candidates sent later cannot pass for
                        // early ones.
                        early = sentCandidates.load();
                    }
                    peer.SendText(std::string("{\"streamID\":\"") + kStreamId + "\",\"UUID\":\"" + kPublisher +
                                  "\",\"session\":\"s1\",\"description\":{\"type\":\"offer\",\"sdp\":" + Quoted(sdp) +
                                  "}}");
                }
            }
            return;
        }
        const Json::JsonValue* description = Json::JsonFind(&message, "description");
        const std::string* type = Json::JsonString(Json::JsonFind(description, "type"));
        if (type != nullptr && *type == "answer")
        {
            const std::string* sdp = Json::JsonString(Json::JsonFind(description, "sdp"));
            // Counted before the answer is applied, so a rejected one counts too.
            ++socketAnswers;
            answered = sdp != nullptr && guest.ApplyAnswer(*sdp);
            // The wait holds this handler, so what the guest gathers meanwhile leaves in the flush
            // at the end of the same call.
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the guest gather
        }
        if (const Json::JsonValue* candidate = Json::JsonFind(&message, "candidate"))
        {
            // The engine's candidate text is itself JSON.
            const std::string* line = Json::JsonString(Json::JsonFind(candidate, "candidate"));
            const std::int64_t* index = Json::JsonInteger(Json::JsonFind(candidate, "sdpMLineIndex"));
            // An empty candidate line marks the end of candidates in WebRTC and is not passed on.
            // A missing line index falls back to 0.
            if (line != nullptr && !line->empty())
            {
                guest.AddCandidate(index != nullptr ? static_cast<std::uint32_t>(*index) : 0, *line);
            }
        }
        // Runs only when a message arrives: candidates gathered after this flush wait for the
        // receiver's next message.
        if (answered)
        {
            FlushGuestCandidates(peer);
        }
    }
};

// The engine library lies five folders below the payload root in the build tree.
RemoteStreamConnectionConfig ConnectionConfig(GuestHardwareVideoCodecService& codec)
{
    RemoteStreamConnectionConfig config;
    // The first step removes the file name and the other four a folder each: /p/a/b/c/d/lib.so
    // gives /p.
    config.payloadRoot = std::filesystem::path(ORVEX_TEST_GUEST_WEBRTC_LIBRARY)
                             .parent_path()
                             .parent_path()
                             .parent_path()
                             .parent_path()
                             .parent_path();
    // Both callers declare the codec ahead of whatever holds this config, so the codec is
    // destroyed later than its users.
    config.hardwareVideo = codec.Callbacks();
    return config;
}

// A Remote Camera source receiving the stand-in guest's stream through the test
// signaling service, up to the media request over the data channel.
void ReceiveTheGuestsCamera(bool candidatesBeforeOffer)
{
    const Net::TestPki pki = Net::MakeTestPki();
    // The server's certificate chains to an authority made for this run, so it has to be trusted
    // before the receiver connects.
    ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki.authorityPem));

    GuestStandIn guest(GuestStandIn::Options{});
    Publisher publisher{guest, candidatesBeforeOffer};
    // Declared after the publisher and the guest, so it is destroyed before the objects its
    // handler refers to.
    Net::TestWebSocketServer server([&](Net::WebSocketPeer& peer, const std::string& text) { publisher.Handle(peer, text); },
                                    Net::TlsIdentity{pki.serverCertificatePem, pki.serverKeyPem});

    // The process id keeps test processes that run side by side from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvex-remote-source-e2e-" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is published.
    std::ofstream(file) << R"({"signalingHost":"127.0.0.1:)" << server.Port()
                        << R"(","remoteLinkHosts":{"camera":"cam.example","audio":"mic.example","screen":"screen.example"}})";
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_GUEST_SERVICES", file.string());

    auto device = Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    // The callback refers to the local device, which therefore has to be declared before the
    // codec.
    GuestHardwareVideoCodecService codec(ORVEX_TEST_HELPER_DIR, [&device] { return device->AcquireNativeGpuContext(1); });
    const RemoteStreamConnectionConfig config = ConnectionConfig(codec);

    Providers::SourceProviderCreateContext context;
    context.source.id = L"remote-camera-1";
    Providers::SourceProviderSetting link;
    link.key = L"receiverUrl";
    link.kind = Providers::SourceProviderSettingKind::Text;
    // The host is the "camera" entry of the services file, and the view value is the stream id the
    // publisher offers.
    link.textValue = L"https://cam.example/?view=rstream1234";
    context.settings = {link};
    auto provider = RemoteSourceProviderFactory(config, RemoteSourceKind::RemoteCamera).CreateProvider(context);
    CountingVideoSink video;
    CountingAudioSink audio;
    // Both sinks are attached before activation, so the first media already has somewhere to go.
    provider->AttachVideoSink(video);
    provider->AttachAudioSink(audio);
    ASSERT_TRUE(provider->Activate().Succeeded());

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Goes on until both kinds of media have reached 10, or 30 s have passed; the checks below
    // then show which one fell short.
    while ((video.frames < 10 || audio.blocks < 10) && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(video.frames.load(), 10) << guest.ConnectionState();
    EXPECT_EQ(video.width.load(), 320u);
    EXPECT_GE(audio.blocks.load(), 10);
    EXPECT_EQ(provider->Health().state, Providers::SourceProviderHealthState::Live);
    // Connected; the route text follows the engine's route report, which this loopback
    // setup does not always produce, so either connected text stands.
    const std::wstring status = provider->Health().statusText;
    EXPECT_TRUE(status == L"Connected via Local network" || status == L"Connected. Checking the media route...")
        << std::string(status.begin(), status.end());
    EXPECT_EQ(publisher.plays.load(), 1);
    EXPECT_GT(publisher.sentCandidates.load(), 0);
    // The media request reached the guest over the data channel once connected.
    bool mediaRequest = false;
    for (const std::string& text : guest.Received())
    {
        // A plain text search, so it depends on the key order and on there being no spaces.
        mediaRequest = mediaRequest || text.find(R"("audio":true,"video":true)") != std::string::npos;
    }
    EXPECT_TRUE(mediaRequest);
    if (candidatesBeforeOffer)
    {
        // Proves that the early order really took place and the test did not pass on the usual
        // one.
        EXPECT_GT(publisher.early, 0);
    }

    // A ping over the data channel is answered with its own value.
    ASSERT_TRUE(guest.SendText(R"({"ping":"p-1"})"));
    const auto answered = [&guest] {
        for (const std::string& text : guest.Received())
        {
            if (text == R"({"pong":"p-1"})")
            {
                return true;
            }
        }
        return false;
    };
    const auto pongBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered() && std::chrono::steady_clock::now() < pongBy)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answered());

    // An offer over the data channel (a publisher renegotiating) is answered there, not
    // through the signaling service.
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    ASSERT_TRUE(guest.SendText(R"({"description":{"type":"offer","sdp":)" + Quoted(offer) + "}}"));
    const auto answeredOnChannel = [&guest] {
        for (const std::string& text : guest.Received())
        {
            // The start of the SDP is part of the match, so an answer with an empty description
            // does not count.
            if (text.find(R"("description":{"type":"answer","sdp":"v=0)") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    const auto answerBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answeredOnChannel() && std::chrono::steady_clock::now() < answerBy)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(answeredOnChannel());
    // Still 1 from the first negotiation: the second answer did not also go through the signaling
    // service.
    EXPECT_EQ(publisher.socketAnswers.load(), 1);
    EXPECT_EQ(provider->Health().state, Providers::SourceProviderHealthState::Live);

    // The sinks are declared after the provider and leave scope before it, so it is destroyed here
    // while they still exist.
    ASSERT_TRUE(provider->Destroy().Succeeded());
    std::filesystem::remove(file);
}

// The usual order: the guest's candidates are held back until the receiver's answer has been
// applied.
TEST(RemoteStreamSource, ACameraStreamFromTheGuestReachesTheSourceSinks)
{
    ReceiveTheGuestsCamera(false);
}

// Candidates that arrive before the offer wait for it and are applied once it is.
TEST(RemoteStreamSource, CandidatesBeforeTheOfferAreAppliedAfterIt)
{
    ReceiveTheGuestsCamera(true);
}

// A publisher that never offers: the attempt keeps asking, one play request every 3 s.
TEST(RemoteStreamSource, ThePlayRequestRepeatsUntilThePublisherOffers)
{
    const Net::TestPki pki = Net::MakeTestPki();
    ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki.authorityPem));
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> plays;
    // Records the arrival of each play request and never replies, so the session has no offer to
    // stop its repeats.
    Net::TestWebSocketServer server(
        [&](Net::WebSocketPeer&, const std::string& text) {
            if (text.find(R"("request":"play")") != std::string::npos)
            {
                std::lock_guard lock(mutex);
                plays.push_back(std::chrono::steady_clock::now());
            }
        },
        Net::TlsIdentity{pki.serverCertificatePem, pki.serverKeyPem});
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvex-remote-source-plays-" + std::to_string(::getpid()) + ".json");
    // No link hosts are needed here, because the session is given the stream id itself instead of
    // a link.
    std::ofstream(file) << R"({"signalingHost":"127.0.0.1:)" << server.Port() << R"("})";
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("ORVEX_GUEST_SERVICES", file.string());

    auto device = Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(device && device->Device());
    GuestHardwareVideoCodecService codec(ORVEX_TEST_HELPER_DIR, [&device] { return device->AcquireNativeGpuContext(1); });
    RemoteStreamSession session(ConnectionConfig(codec));
    auto stop = std::make_shared<std::atomic<bool>>(false);
    GuestResult ended;
    // Run lasts as long as the attempt, so it gets its own thread. Its result is read only after
    // the join.
    std::thread attempt([&] {
        ended = session.Run(L"remote-camera-1", L"rstream1234", true, true, 1920, 1080, 30,
                            Orvex::Native::Core::Threading::StopToken(stop), [](bool, OrvexGuestWebRtcIceRoute) {});
    });
    // Locks for each reading only, so the server's handler can add entries while the test sleeps.
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return plays.size();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count() < 3 && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *stop = true;
    // The stop flag is set first, so an attempt woken by this call can already see it.
    session.InterruptAttempt();
    attempt.join();
    // Being stopped from outside must count as success, not as a failed attempt.
    EXPECT_TRUE(ended.Succeeded()) << std::string(ended.message.begin(), ended.message.end());
    // The server is still running and could add an entry, so the lock is kept while the times are
    // compared.
    std::lock_guard lock(mutex);
    ASSERT_GE(plays.size(), 3u);
    for (std::size_t i = 1; i < plays.size(); ++i)
    {
        // Arrivals at 0, 3005 and 6012 ms give gaps of 3005 and 3007, both within bounds. These
        // are arrival times, so uneven delivery can bring a gap slightly under 3000; the lower
        // bound leaves 10 ms for that.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(plays[i] - plays[i - 1]);
        // Never sooner than 3 s; later only by what a loaded machine adds to one loop pass.
        EXPECT_GE(gap.count(), 2990) << i;
        EXPECT_LT(gap.count(), 4500) << i;
    }
    std::filesystem::remove(file);
}

} // namespace
