#include "tests/guest-webrtc/support/GuestTestKit.h"
#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <arpa/inet.h>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Guest;
using namespace std::chrono_literals;

// One room session with return media, one engine peer and the stand-in guest.
class GuestEngineLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartEngine(), 0) << LastError();
        const OrvexGuestWebRtcSessionConfig config = SessionConfig(4, 0, true, true);
        ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session_), 0) << LastError();
        ASSERT_EQ(OrvexGuestWebRtc_SetEventCallback(session_, &EventLog::Callback, &events_), 0);
        const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("guest-1");
        ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session_, &peerConfig, &peer_), 0) << LastError();
    }

    void TearDown() override
    {
        if (session_ != nullptr)
        {
            EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session_), 0) << LastError();
        }
    }

    // Negotiates with the stand-in and keeps candidates flowing until `done` holds.
    bool RunUntil(GuestStandIn& guest, const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline)
        {
            ExchangeCandidates(peer_, events_, guest);
            if (done())
            {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    OrvexGuestWebRtcPeerState PeerState()
    {
        OrvexGuestWebRtcPeerState state{};
        state.size = sizeof(state);
        EXPECT_EQ(OrvexGuestWebRtc_QueryPeerState(peer_, &state), 0);
        return state;
    }

    OrvexGuestWebRtcSession session_ = nullptr;
    OrvexGuestWebRtcPeer peer_ = nullptr;
    EventLog events_;
};

TEST_F(GuestEngineLoopback, NegotiatesConnectsAndCarriesMediaAndDataBothWays)
{
    GuestStandIn::Options options;
    options.frameRate = 25;
    GuestStandIn guest(options);
    std::string failure;
    ASSERT_TRUE(Negotiate(peer_, guest, failure)) << failure;

    // The offer and the answer move the signaling state: in progress, then stable.
    events_.WaitFor([](const auto& all) {
        return std::count_if(all.begin(), all.end(),
                             [](const auto& e) { return e.message == "Guest connection state changed."; }) >= 2;
    }, 5s);
    const auto entries = events_.Snapshot();
    std::vector<std::int32_t> signaling;
    for (const auto& entry : entries)
    {
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_SIGNALING && entry.message == "Guest connection state changed.")
        {
            signaling.push_back(entry.code);
        }
    }
    ASSERT_GE(signaling.size(), 2u);
    EXPECT_EQ(signaling[0], 2);
    EXPECT_EQ(signaling[1], 3);
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, "Guest connection answer created."), 1u);

    const std::uint64_t peerId = PeerState().peerId;
    const auto releasedBefore = ReleasedSurfaces().load();
    std::thread returnMedia([&] {
        // 2 s of return video and 10 ms return audio blocks, as the runtime sends them.
        std::vector<float> block(960, 0.25f);
        for (int i = 0; i < 60; ++i)
        {
            OrvexGuestWebRtcVideoFrameInfo frame = MakeSurfaceFrame(320, 240, static_cast<std::uint8_t>(i * 4));
            if (OrvexGuestWebRtc_SendPeerVideoFrame(peer_, &frame) != 0)
            {
                frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
            }
            for (int a = 0; a < 3; ++a)
            {
                OrvexGuestWebRtcAudioFrameInfo audio{};
                audio.size = sizeof(audio);
                audio.sampleFormat = ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32;
                audio.sampleRate = 48000;
                audio.channels = 2;
                audio.frames = 480;
                audio.samples = block.data();
                audio.dataBytes = 3840;
                OrvexGuestWebRtc_SendPeerAudioFrame(peer_, &audio);
            }
            std::this_thread::sleep_for(33ms);
        }
    });
    const bool connected = RunUntil(guest, [&] {
        return events_.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_CONNECTED) > 0 && guest.ChannelOpen();
    });
    EXPECT_TRUE(connected) << "stand-in state " << guest.ConnectionState();
    ASSERT_TRUE(events_.WaitForKind(ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, "Guest control channel attached.", 5s));
    ASSERT_TRUE(guest.SendText("hello host"));
    EXPECT_EQ(OrvexGuestWebRtc_SendDataMessage(peer_, "hello guest"), 0) << LastError();
    EXPECT_TRUE(events_.WaitFor([](const auto& all) {
        for (const auto& e : all)
        {
            if (e.kind == ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE && e.message == "hello host")
            {
                return true;
            }
        }
        return false;
    }, 5s));
    EXPECT_TRUE(events_.WaitFor([](const auto& all) {
        int video = 0;
        int audio = 0;
        for (const auto& e : all)
        {
            video += e.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME ? 1 : 0;
            audio += e.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME ? 1 : 0;
        }
        return video >= 10 && audio >= 10;
    }, 10s));
    returnMedia.join();
    EXPECT_TRUE(RunUntil(guest, [&] {
        const auto received = guest.Received();
        return guest.VideoFramesReceived() >= 10 && guest.AudioBuffersReceived() >= 10 &&
               std::find(received.begin(), received.end(), "hello guest") != received.end();
    }, 10s)) << "video " << guest.VideoFramesReceived() << " audio " << guest.AudioBuffersReceived();

    // The media connection went connecting, then connected; the route is local.
    std::vector<std::pair<std::int32_t, std::int32_t>> media;
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.message == "Guest media connection state changed.")
        {
            media.emplace_back(entry.kind, entry.code);
        }
    }
    ASSERT_GE(media.size(), 2u);
    EXPECT_EQ(media[0], std::make_pair(1, 2));
    EXPECT_EQ(media[1], std::make_pair(3, 3));
    EXPECT_TRUE(events_.WaitForKind(ORVEX_GUEST_WEBRTC_EVENT_ICE_ROUTE, {}, 5s));
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_ICE_ROUTE)
        {
            EXPECT_EQ(entry.code, 1);
        }
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME)
        {
            EXPECT_EQ(entry.peerId, peerId);
            EXPECT_EQ(entry.width, 320u);
            EXPECT_EQ(entry.height, 240u);
        }
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME)
        {
            EXPECT_EQ(entry.mediaFormat, ORVEX_GUEST_WEBRTC_SAMPLE_INT16);
            EXPECT_EQ(entry.dataBytes, entry.frames * 4);
        }
    }
    const OrvexGuestWebRtcPeerState state = PeerState();
    EXPECT_EQ(state.connectionState, 3);
    EXPECT_EQ(state.remoteVideoPresent, 1);
    EXPECT_EQ(state.remoteAudioPresent, 1);
    EXPECT_GE(state.hardwareDecoderFramesDelivered, 10u);
    EXPECT_GE(state.hardwareEncoderFramesDelivered, 10u);
    EXPECT_EQ(state.returnVideoFramesSent, 60u);
    EXPECT_GT(state.returnAudioPullsWithAudio, 0u);
    EXPECT_EQ(state.lastRemoteWidth, 320);
    // The remote frame rate is that of the last full second of pictures, in
    // hundredths: recomputed here from the receive times the picture events carry.
    ASSERT_TRUE(RunUntil(guest, [&] { return PeerState().remoteVideoFramesReceived >= 60; }));
    ASSERT_EQ(OrvexGuestWebRtc_SubscribeRemoteVideo(peer_, 0), 0);
    std::this_thread::sleep_for(100ms);
    std::int64_t windowStart = 0;
    std::uint64_t framesInWindow = 0;
    std::int64_t expectedRate = 0;
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.kind != ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME)
        {
            continue;
        }
        if (windowStart == 0)
        {
            windowStart = entry.timestampNs;
            framesInWindow = 1;
            continue;
        }
        ++framesInWindow;
        if (entry.timestampNs - windowStart >= 1000000000)
        {
            expectedRate = static_cast<std::int64_t>((framesInWindow - 1) * 100000000000ull /
                                                     static_cast<std::uint64_t>(entry.timestampNs - windowStart));
            windowStart = entry.timestampNs;
            framesInWindow = 1;
        }
    }
    ASSERT_GT(expectedRate, 0);
    EXPECT_NEAR(PeerState().remoteFrameRateHundredths, expectedRate, 1);
    ASSERT_EQ(OrvexGuestWebRtc_SubscribeRemoteVideo(peer_, 1), 0);

    // Without a congestion estimator the encoder follows the policy: 999 bit/s is 1 kbit/s.
    const OrvexGuestWebRtcMediaPolicy policy{sizeof(OrvexGuestWebRtcMediaPolicy), 1, 1, 999, 320, 240, 15};
    ASSERT_EQ(OrvexGuestWebRtc_SetPeerMediaPolicy(peer_, &policy), 0);
    EXPECT_EQ(CodecStats().lastBitrateKbps.load(), 1);
    EXPECT_EQ(CodecStats().lastFrameRate.load(), 15);
    // Every return picture was released once, coded or not.
    EXPECT_EQ(ReleasedSurfaces().load() - releasedBefore >= 60u, true);
}

struct PictureCase
{
    const char* name;
    bool parameterSetsInBand;
};

class GuestEngineLoopbackPictures : public GuestEngineLoopback, public ::testing::WithParamInterface<PictureCase>
{
};

// A guest encoder that cuts pictures into slices, with the payloader repeating SPS and
// PPS in front of each IDR slice: every picture reaches the host decoder as one call
// with one access unit (all its slices, one SPS, one PPS, an AUD only first), the last
// picture as soon as it ends, and every key frame carries the parameter sets, also when
// the guest sends them only in its offer.
TEST_P(GuestEngineLoopbackPictures, EachPictureReachesTheDecoderWholeInOneCall)
{
    GuestStandIn::Options options;
    options.videoFromFrames = true;
    options.sendAudio = false;
    options.videoSlices = 4;
    options.parameterSetsInBand = GetParam().parameterSetsInBand;
    GuestStandIn guest(options);
    const auto flat = [&](int luma) {
        std::vector<std::uint8_t> picture(std::size_t{320} * 240 * 3 / 2, 128);
        std::fill_n(picture.begin(), std::size_t{320} * 240, static_cast<std::uint8_t>(luma));
        return picture;
    };
    for (int i = 0; i < 3; ++i)
    {
        guest.PushVideoFrame(flat(16));
        std::this_thread::sleep_for(33ms);
    }
    const std::size_t before = DecoderInputs().size();
    std::string failure;
    ASSERT_TRUE(Negotiate(peer_, guest, failure)) << failure;
    // Four seconds of flat pictures of changing brightness: key frames every 30.
    int luma = 16;
    for (int i = 0; i < 120; ++i)
    {
        ExchangeCandidates(peer_, events_, guest);
        luma = 16 + 8 * (i % 25);
        guest.PushVideoFrame(flat(luma));
        std::this_thread::sleep_for(33ms);
    }
    // The last picture is in by now unless its end was missed.
    (void)RunUntil(guest, [] { return false; }, 500ms);

    std::vector<DecoderInput> inputs = DecoderInputs();
    inputs.erase(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(before));
    // Pictures sent before the connection stood may be missing; the stream is whole
    // from its first key frame on.
    const auto firstKey =
        std::find_if(inputs.begin(), inputs.end(), [](const DecoderInput& input) { return input.keyFrame; });
    ASSERT_NE(firstKey, inputs.end());
    inputs.erase(inputs.begin(), firstKey);
    const auto slicesOf = [](const DecoderInput& input) {
        return std::count_if(input.nalTypes.begin(), input.nalTypes.end(), [](std::uint8_t t) { return t == 1 || t == 5; });
    };
    // x264 makes about one slice per thread; all pictures have as many.
    const auto slices = slicesOf(inputs.front());
    ASSERT_GT(slices, 1);
    int keyFrames = 0;
    // A loaded machine (a sanitizer build) may lose a packet on loopback now and then:
    // the picture it belonged to arrives incomplete. A few such pictures are allowed;
    // one call per slice, as a sender repeating parameter sets made before, would be
    // many.
    std::size_t incomplete = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const DecoderInput& input = inputs[i];
        const std::vector<std::uint8_t>& types = input.nalTypes;
        const auto count = [&](std::uint8_t type) { return std::count(types.begin(), types.end(), type); };
        const auto firstSlice = std::find_if(types.begin(), types.end(), [](std::uint8_t t) { return t == 1 || t == 5; });
        SCOPED_TRACE(testing::Message() << "picture " << i << " key " << input.keyFrame);
        if (i > 0)
        {
            EXPECT_NE(input.rtpTimestamp, inputs[i - 1].rtpTimestamp);
        }
        if (slicesOf(input) != slices || input.lumaMin < 0)
        {
            ++incomplete;
            continue;
        }
        EXPECT_EQ(input.keyFrame, count(5) > 0);
        EXPECT_LE(count(9), 1);
        if (count(9) == 1)
        {
            EXPECT_EQ(types.front(), 9);
        }
        if (input.keyFrame)
        {
            ++keyFrames;
            EXPECT_EQ(count(7), 1);
            EXPECT_EQ(count(8), 1);
            EXPECT_LT(std::find(types.begin(), types.end(), 7), firstSlice);
            EXPECT_LT(std::find(types.begin(), types.end(), 8), firstSlice);
        }
        // A picture decoded from part of its slices keeps the older brightness elsewhere.
        EXPECT_LE(input.lumaMax - input.lumaMin, 6);
    }
    EXPECT_LE(incomplete, inputs.size() / 20) << "of " << inputs.size() << " pictures";
    EXPECT_GE(keyFrames, 3);
    ASSERT_FALSE(inputs.empty());
    EXPECT_NEAR(inputs.back().lumaMin, luma, 3);
}

// A picture whose last packet was lost ends where the next picture begins: the host
// decoder gets what arrived of it alone, and the next picture whole.
TEST_F(GuestEngineLoopback, APictureWhoseEndWasLostIsNotJoinedToTheNext)
{
    GuestStandIn::Options options;
    options.videoFromFrames = true;
    options.sendAudio = false;
    options.videoSlices = 4;
    GuestStandIn guest(options);
    const std::vector<std::uint8_t> picture(std::size_t{320} * 240 * 3 / 2, 128);
    for (int i = 0; i < 3; ++i)
    {
        guest.PushVideoFrame(picture);
        std::this_thread::sleep_for(33ms);
    }
    std::string failure;
    ASSERT_TRUE(Negotiate(peer_, guest, failure)) << failure;
    const std::size_t before = DecoderInputs().size();
    for (int i = 0; i < 90; ++i)
    {
        ExchangeCandidates(peer_, events_, guest);
        if (i == 45)
        {
            guest.LoseNextPictureEnd();
        }
        guest.PushVideoFrame(picture);
        std::this_thread::sleep_for(33ms);
    }
    (void)RunUntil(guest, [] { return false; }, 500ms);

    std::vector<DecoderInput> inputs = DecoderInputs();
    inputs.erase(inputs.begin(), inputs.begin() + static_cast<std::ptrdiff_t>(before));
    std::vector<long> slices;
    for (const DecoderInput& input : inputs)
    {
        slices.push_back(std::count_if(input.nalTypes.begin(), input.nalTypes.end(),
                                       [](std::uint8_t t) { return t == 1 || t == 5; }));
    }
    ASSERT_GE(slices.size(), 60u);
    const long whole = *std::max_element(slices.begin(), slices.end());
    EXPECT_GT(whole, 1);
    // One picture came short; everything else, the picture after it included, is whole.
    const auto shortPicture = std::find_if(slices.begin(), slices.end(), [&](long n) { return n < whole; });
    ASSERT_NE(shortPicture, slices.end());
    EXPECT_GE(*shortPicture, 1);
    EXPECT_EQ(std::count_if(slices.begin(), slices.end(), [&](long n) { return n < whole; }), 1);
    ASSERT_NE(shortPicture + 1, slices.end());
    EXPECT_EQ(*(shortPicture + 1), whole);
}

INSTANTIATE_TEST_SUITE_P(Senders, GuestEngineLoopbackPictures,
                         ::testing::Values(PictureCase{"ParameterSetsInBand", true},
                                           PictureCase{"ParameterSetsOnlyInTheOffer", false}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

} // namespace

namespace
{

std::size_t CountLines(const std::string& text, const std::string& prefix)
{
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);)
    {
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

TEST_F(GuestEngineLoopback, AnswerCarriesTheReturnTracksInTheReturnFeedStream)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    ASSERT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, offer.c_str()), 0) << LastError();
    std::vector<char> answer(64 * 1024);
    ASSERT_EQ(OrvexGuestWebRtc_CreateLocalAnswer(peer_, answer.data(), static_cast<int32_t>(answer.size())), 0);
    const std::string id = std::to_string(PeerState().peerId);
    const std::string sdp(answer.data());
    EXPECT_NE(sdp.find("a=msid:orvex-return-feed orvex-return-video-" + id), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("a=msid:orvex-return-feed orvex-return-audio-" + id), std::string::npos) << sdp;
    // The return payloaders answer with the offer's payload types.
    EXPECT_NE(sdp.find("a=rtpmap:96 H264/90000"), std::string::npos);
    EXPECT_NE(sdp.find("a=rtpmap:97 OPUS/48000/2"), std::string::npos);
    EXPECT_EQ(CountLines(sdp, "a=sendrecv"), 2u) << sdp;
}

TEST_F(GuestEngineLoopback, AnswerCutByASmallBufferIsHandedOutByTheNextCall)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    ASSERT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, offer.c_str()), 0) << LastError();
    char tiny[1] = {'x'};
    EXPECT_EQ(OrvexGuestWebRtc_CreateLocalAnswer(peer_, tiny, 1), -7);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, "Guest connection answer created."), 1u);
    // The applied answer is not lost: the next call writes it, and the guest connects with it.
    std::vector<char> answer(64 * 1024);
    ASSERT_EQ(OrvexGuestWebRtc_CreateLocalAnswer(peer_, answer.data(), static_cast<int32_t>(answer.size())), 0)
        << LastError();
    ASSERT_NE(std::string(answer.data()).find("m=video"), std::string::npos);
    ASSERT_TRUE(guest.ApplyAnswer(answer.data()));
    EXPECT_TRUE(RunUntil(guest, [&] { return events_.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_CONNECTED) > 0; }));
}

TEST_F(GuestEngineLoopback, RefusedNegotiationStepsRaiseTheirEvents)
{
    // An offer text with a media line but no version line.
    EXPECT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"), -2);
    EXPECT_EQ(LastError(), "Guest connection offer is invalid.");
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_ERROR, "Invalid guest connection offer."), 1u);
    EXPECT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, " \r\n\t"), -2);
    EXPECT_EQ(LastError(), "Guest connection offer is incomplete.");

    // A type the parser does not know, even one that passes the offer check.
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    const std::vector<std::uint16_t> upper = Utf16("OFFER");
    EXPECT_EQ(OrvexGuestWebRtc_SetRemoteDescription(peer_, upper.data(), offer.c_str()), -99);
    EXPECT_EQ(LastError(), "SetRemoteDescription received unsupported connection details.");

    // A candidate before any offer was applied; a negative line index.
    const char* candidate = "candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host";
    EXPECT_EQ(OrvexGuestWebRtc_AddRemoteIceCandidate(peer_, candidate, "0", 0), -2);
    EXPECT_EQ(LastError(), "Guest network details were rejected.");
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_ERROR, "Guest network details were rejected."), 1u);
    EXPECT_EQ(PeerState().networkState, 2);
    EXPECT_EQ(OrvexGuestWebRtc_AddRemoteIceCandidate(peer_, candidate, "0", -1), -2);
    EXPECT_EQ(LastError(), "Guest network details are incomplete.");
    EXPECT_EQ(OrvexGuestWebRtc_AddRemoteIceCandidate(peer_, "   ", "0", 0), -2);
    EXPECT_EQ(LastError(), "Guest network details are incomplete.");

    // Sending before the guest opened a channel.
    EXPECT_EQ(OrvexGuestWebRtc_SendDataMessage(peer_, "early"), -7);
    EXPECT_EQ(LastError(), "Guest connection is not ready.");
    EXPECT_EQ(OrvexGuestWebRtc_SendDataChannelCommand(peer_, "   "), -2);
    EXPECT_EQ(LastError(), "Guest command could not be sent.");

    // A cancellation makes every later answer give up at once.
    ASSERT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, offer.c_str()), 0) << LastError();
    ASSERT_EQ(OrvexGuestWebRtc_RequestPeerCancellation(peer_), 0);
    std::vector<char> answer(64 * 1024);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(OrvexGuestWebRtc_CreateLocalAnswer(peer_, answer.data(), static_cast<int32_t>(answer.size())), -99);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 25ms);
    EXPECT_EQ(LastError(), "CreateLocalAnswer was canceled.");
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_ERROR, "Guest connection answer could not be created."), 1u);
}

TEST_F(GuestEngineLoopback, CancellationEndsAnAnswerThatIsWaiting)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    ASSERT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, offer.c_str()), 0) << LastError();
    // Cancel from another thread as soon as the call is under way; the call ends within
    // one wait slice of the request, or had already finished.
    std::atomic<bool> canceled{false};
    std::chrono::steady_clock::time_point canceledAt;
    std::thread canceler([&] {
        std::this_thread::sleep_for(1ms);
        canceledAt = std::chrono::steady_clock::now();
        OrvexGuestWebRtc_RequestPeerCancellation(peer_);
        canceled = true;
    });
    std::vector<char> answer(64 * 1024);
    const int32_t result = OrvexGuestWebRtc_CreateLocalAnswer(peer_, answer.data(), static_cast<int32_t>(answer.size()));
    const auto ended = std::chrono::steady_clock::now();
    canceler.join();
    if (result == -99)
    {
        EXPECT_LT(ended - canceledAt, 40ms);
        const std::string error = LastError();
        EXPECT_TRUE(error == "CreateLocalAnswer was canceled." || error == "SetLocalDescription was canceled.") << error;
    }
    else
    {
        EXPECT_EQ(result, 0);
    }
}

TEST_F(GuestEngineLoopback, AnnouncedScreenTrackArrivesAsScreenFrames)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    ASSERT_TRUE(guest.WaitForOffer(offer));
    // Name the guest's video track as a browser does, so the host can announce it.
    if (offer.find("a=msid:") == std::string::npos)
    {
        const std::size_t mid = offer.find("a=mid:", offer.find("m=video"));
        ASSERT_NE(mid, std::string::npos);
        offer.insert(offer.find('\n', mid) + 1, "a=msid:guest-stream guest-screen\r\n");
    }
    ASSERT_EQ(OrvexGuestWebRtc_SetScreenTrack(peer_, "guest-screen", 5), 0) << LastError();
    ASSERT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer_, offer.c_str()), 0) << LastError();
    std::vector<char> answer(64 * 1024);
    ASSERT_EQ(OrvexGuestWebRtc_CreateLocalAnswer(peer_, answer.data(), static_cast<int32_t>(answer.size())), 0);
    ASSERT_TRUE(guest.ApplyAnswer(answer.data()));
    ASSERT_TRUE(RunUntil(guest, [&] { return events_.Count(ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME) >= 5; }));
    EXPECT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME), 0u);
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME)
        {
            EXPECT_EQ(entry.screenGeneration, 5u);
        }
    }
    // Ending the announcement ends the screen share with its generation; pictures are
    // camera pictures again.
    ASSERT_EQ(OrvexGuestWebRtc_SetScreenTrack(peer_, "", 0), 0);
    ASSERT_EQ(events_.Count(ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_ENDED), 1u);
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_ENDED)
        {
            EXPECT_EQ(entry.screenGeneration, 5u);
        }
    }
    EXPECT_TRUE(RunUntil(guest, [&] { return events_.Count(ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME) >= 3; }));
}

TEST_F(GuestEngineLoopback, LongAndMalformedMessagesArriveAsText)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string failure;
    ASSERT_TRUE(Negotiate(peer_, guest, failure)) << failure;
    ASSERT_TRUE(RunUntil(guest, [&] {
        return guest.ChannelOpen() && events_.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, "Guest control channel attached.") > 0;
    }));
    // The largest message this guest may send (the 64 KiB an answer without a size
    // limit allows): whole through the event's message text, cut in the inline field.
    const std::string longest(65536, 'a');
    ASSERT_TRUE(guest.SendText(longest));
    ASSERT_TRUE(guest.SendText("\xff\xfe"));
    EXPECT_TRUE(events_.WaitFor([](const auto& all) {
        return std::count_if(all.begin(), all.end(),
                             [](const auto& e) { return e.kind == ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE; }) >= 2;
    }, 10s));
    std::vector<std::string> messages;
    for (const auto& entry : events_.Snapshot())
    {
        if (entry.kind == ORVEX_GUEST_WEBRTC_EVENT_DATA_MESSAGE)
        {
            messages.push_back(entry.message);
        }
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], longest);
    EXPECT_EQ(messages[1], "<invalid utf8>");
}

// libnice sends binding requests from its host candidates, never from loopback, so a
// STUN server on 127.0.0.1 never hears them: the server listens on this machine's own
// first IPv4 address instead (the packets still stay on this machine).
std::string OwnIpv4Address()
{
    ifaddrs* list = nullptr;
    std::string found;
    if (getifaddrs(&list) != 0)
    {
        return found;
    }
    for (ifaddrs* item = list; item != nullptr && found.empty(); item = item->ifa_next)
    {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET || (item->ifa_flags & IFF_LOOPBACK) != 0)
        {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr, text, sizeof(text));
        found = text;
    }
    freeifaddrs(list);
    return found;
}

// coturn's STUN server, stopped by its pid.
class StunServer
{
public:
    explicit StunServer(std::string address) : address_(std::move(address))
    {
        port_ = Orvex::Tests::FreeLoopbackPort();
        char pattern[] = "/tmp/orvex-stun-XXXXXX";
        folder_ = mkdtemp(pattern);
        log_ = folder_ + "/turn.log";
        pid_ = fork();
        if (pid_ == 0)
        {
            const std::string port = std::to_string(port_);
            execlp("turnserver", "turnserver", "--stun-only", "--no-cli", "--no-tls", "--no-dtls", "-n", "-V",
                   "--listening-ip", address_.c_str(), "--listening-port", port.c_str(), "--log-file", log_.c_str(),
                   "--simple-log", "--no-stdout-log", "--pidfile", (folder_ + "/turn.pid").c_str(), nullptr);
            _exit(127);
        }
        // Binding requests sent before it listens would be lost.
        for (int i = 0; i < 500 && Log().find("initialization done") == std::string::npos; ++i)
        {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(200ms);
    }
    ~StunServer()
    {
        if (pid_ > 0)
        {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(folder_);
    }
    std::uint16_t Port() const { return port_; }
    std::string Log() const
    {
        std::ifstream file(log_);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string address_;
    std::uint16_t port_ = 0;
    std::string folder_;
    std::string log_;
    pid_t pid_ = -1;
};

TEST(GuestEngineStun, PeersAskTheDeploymentStunServer)
{
    const std::string address = OwnIpv4Address();
    if (address.empty())
    {
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
    }
    StunServer stun(address);
    char pattern[] = "/tmp/orvex-guest-services-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string file = folder + "/guest-services.json";
    std::ofstream(file) << "{\"stunUrl\":\"stun:" << address << ":" << stun.Port() << "\"}";
    ASSERT_EQ(OrvexGuestWebRtc_Shutdown(), 0) << LastError(); // the next start reads the file
    setenv("ORVEX_GUEST_SERVICES", file.c_str(), 1);
    ASSERT_EQ(StartEngine(), 0) << LastError();
    unsetenv("ORVEX_GUEST_SERVICES");
    {
        const OrvexGuestWebRtcSessionConfig config = SessionConfig(1, 0, false, false);
        OrvexGuestWebRtcSession session = nullptr;
        ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
        EventLog events;
        OrvexGuestWebRtc_SetEventCallback(session, &EventLog::Callback, &events);
        const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("stun-guest");
        OrvexGuestWebRtcPeer peer = nullptr;
        ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peer), 0);
        GuestStandIn guest(GuestStandIn::Options{});
        std::string failure;
        ASSERT_TRUE(Negotiate(peer, guest, failure)) << failure;
        bool asked = false;
        for (int i = 0; i < 500 && !asked; ++i)
        {
            ExchangeCandidates(peer, events, guest);
            asked = stun.Log().find("handle_turn_binding") != std::string::npos;
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(asked) << stun.Log();
        EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
    }
    // Later starts use no STUN server again.
    EXPECT_EQ(OrvexGuestWebRtc_Shutdown(), 0);
    std::filesystem::remove_all(folder);
}

} // namespace
