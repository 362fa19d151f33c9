#include "tests/guest-webrtc/support/GuestTestKit.h"
#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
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
    GuestStandIn guest(GuestStandIn::Options{});
    std::string failure;
    ASSERT_TRUE(Negotiate(peer_, guest, failure)) << failure;

    // The offer and the answer move the signaling state: in progress, then stable.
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
    // Every return picture was released once, coded or not.
    EXPECT_EQ(ReleasedSurfaces().load() - releasedBefore >= 60u, true);
}

} // namespace
