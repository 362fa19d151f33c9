/*
 * Drives the guest WebRTC and echo cleanup C interfaces from outside, checking return codes,
 * output values, last-error texts and logged events. The guest path runs in a fixed order: start
 * the engine, create a session, attach an event callback, create a peer under it, then destroy the
 * session, which takes its remaining peers with it. The engine and its single-stream peer limit
 * belong to the process, so tests share them and must leave no sessions behind. Echo cleanup needs
 * no engine: a handle is created, processes float samples in place and is destroyed.
 */
#include "tests/guest-webrtc/support/GuestTestKit.h"
#include "tests/support/SharedLibraryChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Tests::Guest;
using namespace std::chrono_literals;

// Returns what the library wrote and passes its status back through result. The 0xFFFF fill means
// that a terminator found in the text was written by the call and was not there before. The buffer
// keeps at least one element, so a capacity of zero or less still gives a valid pointer.
std::string Version(int32_t capacity, int32_t& result)
{
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(std::max(capacity, 1)), 0xFFFF);
    result = OrvexGuestWebRtc_GetVersion(buffer.data(), capacity);
    return FromUtf16(buffer.data(), buffer.size());
}

TEST(GuestEngineFrame, VersionTextsAndInterface)
{
    int32_t result = 0;
    // Capacity counts the terminator: ten units hold nine characters of text. The shortened text
    // is still written, although the status is -7.
    EXPECT_EQ(Version(10, result), "Orvex Gue");
    EXPECT_EQ(result, -7);
    // The full text has 23 characters, so 24 units is the smallest capacity that succeeds.
    EXPECT_EQ(Version(24, result), "Orvex Guest Media 0.5.0");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(OrvexGuestWebRtc_GetVersion(nullptr, 24), -2);
    // A capacity of zero is refused before anything is written, even to a valid buffer.
    std::uint16_t untouched[2] = {7, 7};
    EXPECT_EQ(OrvexGuestWebRtc_GetVersion(untouched, 0), -2);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(OrvexGuestWebRtc_GetAbiVersion(), 0x30001);
}

TEST(GuestEngineFrame, LibraryExportsExactlyItsInterface)
{
    const auto symbols = Orvex::Tests::DefinedDynamicSymbols(ORVEX_TEST_GUEST_WEBRTC_LIBRARY);
    // The vectors are compared element by element, so a missing, additional or reordered name
    // fails the test. A new export has to be added to the expected list at its sorted position.
    std::vector<std::string> names;
    for (const auto& [name, kind] : symbols)
    {
        names.push_back(name);
    }
    const std::vector<std::string> expected = {
        "OrvexEchoCleanup_Create", "OrvexEchoCleanup_Destroy", "OrvexEchoCleanup_GetVersion",
        "OrvexEchoCleanup_Process", "OrvexGuestWebRtc_AddIceCandidate", "OrvexGuestWebRtc_AddRemoteIceCandidate",
        "OrvexGuestWebRtc_ClosePeer", "OrvexGuestWebRtc_ConfigureHardwareVideo", "OrvexGuestWebRtc_ConnectSignaling",
        "OrvexGuestWebRtc_CreateLocalAnswer", "OrvexGuestWebRtc_CreatePeer", "OrvexGuestWebRtc_CreateSession",
        "OrvexGuestWebRtc_DestroyPeer", "OrvexGuestWebRtc_DestroySession", "OrvexGuestWebRtc_DisconnectSignaling",
        "OrvexGuestWebRtc_GetAbiVersion", "OrvexGuestWebRtc_GetDiagnosticsSnapshot", "OrvexGuestWebRtc_GetLastError",
        "OrvexGuestWebRtc_GetVersion", "OrvexGuestWebRtc_Initialize", "OrvexGuestWebRtc_QueryPeerState",
        "OrvexGuestWebRtc_QuerySessionState", "OrvexGuestWebRtc_RequestPeerCancellation",
        "OrvexGuestWebRtc_SendDataChannelCommand", "OrvexGuestWebRtc_SendDataMessage",
        "OrvexGuestWebRtc_SendPeerAudioFrame", "OrvexGuestWebRtc_SendPeerVideoFrame",
        "OrvexGuestWebRtc_SetEventCallback", "OrvexGuestWebRtc_SetLogCallback", "OrvexGuestWebRtc_SetPeerMediaPolicy",
        "OrvexGuestWebRtc_SetRemoteDescription", "OrvexGuestWebRtc_SetRemoteOffer", "OrvexGuestWebRtc_SetScreenTrack",
        "OrvexGuestWebRtc_SetSessionCapacity", "OrvexGuestWebRtc_Shutdown", "OrvexGuestWebRtc_StartSession",
        "OrvexGuestWebRtc_StopSession", "OrvexGuestWebRtc_SubscribeRemoteAudio", "OrvexGuestWebRtc_SubscribeRemoteVideo"};
    EXPECT_EQ(names, expected);
}

TEST(GuestEngineFrame, FreshProcessRefusesToStartWithoutCodecs)
{
    std::string output;
    // This needs a process of its own, because other tests here start the engine and supply codec
    // callbacks, after which the refusal could not be seen.
    ASSERT_EQ(Orvex::Tests::RunCommand(std::string(ORVEX_TEST_HELPER_DIR) + "/guest_engine_fresh_main", output), 0);
    // The newline in the searched text pins the end of the line, so a longer message does not
    // match.
    EXPECT_NE(output.find("neverFailed=No guest media error.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("initialize=-1 Guest hardware video support is unavailable.\n"), std::string::npos) << output;
    EXPECT_NE(output.find("otherThread=Guest hardware video support is unavailable.\n"), std::string::npos) << output;
}

TEST(GuestEngineLifecycle, CodecCallbacksMustBeCompleteAndCannotChangeWhileActive)
{
    // Each refused record starts from a complete one and has a single field spoiled, so the -2 can
    // only come from that field.
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks = TestCodecCallbacks();
    callbacks.size = 88;
    EXPECT_EQ(OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks), -2);
    EXPECT_EQ(LastError(), "Guest hardware video support is unavailable.");
    callbacks = TestCodecCallbacks();
    callbacks.userData = nullptr;
    EXPECT_EQ(OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks), -2);
    callbacks = TestCodecCallbacks();
    callbacks.flushDecoder = nullptr;
    EXPECT_EQ(OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks), -2);
    EXPECT_EQ(OrvexGuestWebRtc_ConfigureHardwareVideo(nullptr), -2);

    // The refused records leave nothing behind that stops the engine from starting with valid
    // callbacks.
    ASSERT_EQ(StartEngine(), 0) << LastError();
    EXPECT_EQ(OrvexGuestWebRtc_Initialize(), 0); // twice is fine
    // This record is complete, so -7 comes from the engine being active and not from the contents.
    callbacks = TestCodecCallbacks();
    EXPECT_EQ(OrvexGuestWebRtc_ConfigureHardwareVideo(&callbacks), -7);
    EXPECT_EQ(LastError(), "Guest hardware video support cannot be changed while guest media is active.");
    // The refused change must leave the running engine usable, which creating a session shows.
    const OrvexGuestWebRtcSessionConfig config = SessionConfig(1, 0, false, false);
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
    EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
}

// The thread that raised the first signaling-state change of a peer given an offer.
long ObserverThread(OrvexGuestWebRtcPeer peer, EventLog& events)
{
    GuestStandIn guest(GuestStandIn::Options{});
    std::string offer;
    EXPECT_TRUE(guest.WaitForOffer(offer));
    EXPECT_EQ(OrvexGuestWebRtc_SetRemoteOffer(peer, offer.c_str()), 0) << LastError();
    // The event is raised on another thread and may arrive after SetRemoteOffer has returned, so
    // the log is read only after this wait.
    EXPECT_TRUE(events.WaitForKind(ORVEX_GUEST_WEBRTC_EVENT_SIGNALING, "Guest connection state changed."));
    // The log is searched from the front, so the earliest matching entry supplies the thread id.
    for (const auto& entry : events.Snapshot())
    {
        if (entry.message == "Guest connection state changed.")
        {
            return entry.thread;
        }
    }
    // Zero means that no such event was logged; callers check for it before they rely on the id.
    return 0;
}

TEST(GuestEngineLifecycle, ShutdownEndsEverythingAndARestartHasNewThreads)
{
    ASSERT_EQ(StartEngine(), 0) << LastError();
    const OrvexGuestWebRtcSessionConfig config = SessionConfig(2, 0, false, false);
    const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("g");
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
    // The session receives the address of this log, so the log has to stay alive until the session
    // has ended.
    EventLog events;
    ASSERT_EQ(OrvexGuestWebRtc_SetEventCallback(session, &EventLog::Callback, &events), 0);
    OrvexGuestWebRtcPeer peer = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peer), 0);
    const long first = ObserverThread(peer, events);
    EXPECT_NE(first, 0);
    // The callback must not run on the thread that calls the interface, so a handler has to expect
    // calls from a foreign thread.
    EXPECT_NE(first, static_cast<long>(gettid()));

    // The session and the peer are still open here on purpose: shutdown has to end both, and their
    // old handles must then be refused, with -4 for the session and -5 for the peer.
    ASSERT_EQ(OrvexGuestWebRtc_Shutdown(), 0) << LastError();
    OrvexGuestWebRtcSessionState state{};
    state.size = sizeof(state);
    EXPECT_EQ(OrvexGuestWebRtc_QuerySessionState(session, &state), -4);
    OrvexGuestWebRtcPeerState peerState{};
    peerState.size = sizeof(peerState);
    EXPECT_EQ(OrvexGuestWebRtc_QueryPeerState(peer, &peerState), -5);
    EXPECT_EQ(LastError(), "Guest participant connection is unavailable.");
    EXPECT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), -1);
    EXPECT_EQ(LastError(), "Guest media engine is not ready.");
    EXPECT_EQ(OrvexGuestWebRtc_Shutdown(), 0); // nothing left to stop

    // Initialize is called directly, with no new codec callbacks. It succeeds because the ones
    // configured before the shutdown are still in force.
    ASSERT_EQ(OrvexGuestWebRtc_Initialize(), 0) << LastError();
    // A separate log keeps entries of the first run out of the search for the second thread id.
    EventLog again;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
    ASSERT_EQ(OrvexGuestWebRtc_SetEventCallback(session, &EventLog::Callback, &again), 0);
    ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peer), 0);
    const long second = ObserverThread(peer, again);
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
}

TEST(GuestEngineSessions, ConfigurationsAreChecked)
{
    ASSERT_EQ(StartEngine(), 0) << LastError();
    // The handle starts as a non-null value, so finding null afterwards proves that the failed
    // call cleared it.
    OrvexGuestWebRtcSession session = reinterpret_cast<OrvexGuestWebRtcSession>(1);
    OrvexGuestWebRtcSessionConfig config = SessionConfig(1, 0, false, false);
    config.size = 787;
    EXPECT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), -2);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(LastError(), "Session config has an invalid data size.");
    // The config still has its bad size here, yet the message is about the output pointer, so that
    // pointer is checked first.
    EXPECT_EQ(OrvexGuestWebRtc_CreateSession(&config, nullptr), -2);
    EXPECT_EQ(LastError(), "CreateSession requires a session handle output.");

    // Mode 1 takes exactly one peer and no return tracks, mode 0 needs at least one peer and may
    // have both tracks, and mode 2 is refused. For example, two peers give -2 in mode 1, while
    // three peers with return video and audio give 0 in mode 0.
    struct Case
    {
        std::int32_t maximumPeers;
        std::int32_t mode;
        bool returnVideo;
        bool returnAudio;
        std::int32_t result;
    };
    for (const Case& c : {Case{1, 1, true, false, -2}, Case{1, 1, false, true, -2}, Case{2, 1, false, false, -2},
                          Case{0, 0, false, false, -2}, Case{1, 2, false, false, -2}, Case{1, 1, false, false, 0},
                          Case{3, 0, true, true, 0}})
    {
        config = SessionConfig(c.maximumPeers, c.mode, c.returnVideo, c.returnAudio);
        // Together with the refused 787 this shows that the size field is checked against a
        // minimum, not for equality.
        config.size = 800; // a larger record is accepted
        session = nullptr;
        EXPECT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), c.result) << c.maximumPeers << " " << c.mode;
        if (c.result != 0)
        {
            EXPECT_EQ(LastError(), "The media session configuration is invalid.");
            continue;
        }
        // The capacity rule depends on the mode. The single-peer session refuses 2 and accepts 1;
        // the three-peer session refuses -1 but accepts 0, although a session cannot be created
        // with zero peers.
        const std::int32_t otherCapacity = c.mode == 1 ? 2 : -1;
        EXPECT_EQ(OrvexGuestWebRtc_SetSessionCapacity(session, otherCapacity), -2);
        EXPECT_EQ(LastError(), "The media session capacity is invalid.");
        EXPECT_EQ(OrvexGuestWebRtc_SetSessionCapacity(session, c.mode == 1 ? 1 : 0), 0);
        EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
        // The first destroy made the handle stale, so a second one reports -4.
        EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), -4);
    }
}

TEST(GuestEngineSessions, SignalingSettingsAndDiagnostics)
{
    ASSERT_EQ(StartEngine(), 0) << LastError();
    const OrvexGuestWebRtcSessionConfig config = SessionConfig(5, 0, false, false);
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
    EventLog events;
    ASSERT_EQ(OrvexGuestWebRtc_SetEventCallback(session, &EventLog::Callback, &events), 0);

    std::vector<std::uint16_t> text(2048);
    // The snapshot is taken before signaling and start, so the flags are false, the counts are
    // zero and only maximumPeers=5 comes from the config. The whole text is compared, so field
    // order and punctuation matter too.
    ASSERT_EQ(OrvexGuestWebRtc_GetDiagnosticsSnapshot(session, text.data(), 2048), 0);
    EXPECT_EQ(FromUtf16(text.data(), text.size()),
              "Orvex guest media diagnostics: linked=true; SDK=official-google-webrtc-source; browserDependency=false; "
              "sessionStarted=false; peers=0; pendingPeers=0; globalPeers=0; globalPendingPeers=0; maximumPeers=5; "
              "signalingConnected=false.");

    // thirdText stays empty from the value initialization, which is enough for the settings to be
    // refused.
    OrvexGuestWebRtcSignalingConfig signaling{};
    signaling.size = sizeof(signaling);
    SetText(signaling.signalingText, "wss://signal.example/");
    SetText(signaling.roomId, "room-2");
    EXPECT_EQ(OrvexGuestWebRtc_ConnectSignaling(session, &signaling), -2);
    EXPECT_EQ(LastError(), "Guest connection settings are incomplete.");
    OrvexGuestWebRtcSessionState state{};
    state.size = sizeof(state);
    ASSERT_EQ(OrvexGuestWebRtc_QuerySessionState(session, &state), 0);
    // The refused attempt is remembered in the session state as -2 but raises no event.
    EXPECT_EQ(state.signalingStatus, -2);
    EXPECT_EQ(events.Snapshot().size(), 0u);

    // Filling the last field makes the same record acceptable, and the stored status goes back to
    // 0.
    SetText(signaling.thirdText, "third");
    EXPECT_EQ(OrvexGuestWebRtc_ConnectSignaling(session, &signaling), 0);
    EXPECT_EQ(OrvexGuestWebRtc_StartSession(session), 0);
    ASSERT_EQ(OrvexGuestWebRtc_QuerySessionState(session, &state), 0);
    EXPECT_EQ(state.signalingStatus, 0);
    EXPECT_EQ(state.signalingConnected, 1);
    EXPECT_EQ(state.started, 1);
    EXPECT_EQ(FromUtf16(state.statusText), "Guest media engine is available.");
    // Stopping also clears the signaling flag, so no separate disconnect is needed.
    EXPECT_EQ(OrvexGuestWebRtc_StopSession(session), 0);
    ASSERT_EQ(OrvexGuestWebRtc_QuerySessionState(session, &state), 0);
    EXPECT_EQ(state.started, 0);
    EXPECT_EQ(state.signalingConnected, 0);
    const auto entries = events.Snapshot();
    // The refused connect adds nothing, which leaves one entry each for connect, start and stop,
    // in call order.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, ORVEX_GUEST_WEBRTC_EVENT_SIGNALING);
    EXPECT_EQ(entries[0].message, "Guest connection setup completed.");
    EXPECT_EQ(entries[1].message, "Session started.");
    EXPECT_EQ(entries[2].message, "Session stopped.");
    EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
}

TEST(GuestEngineSessions, PeerLimitsAndReturnTracks)
{
    ASSERT_EQ(StartEngine(), 0) << LastError();
    const OrvexGuestWebRtcSessionConfig room = SessionConfig(2, 0, false, false);
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&room, &session), 0);
    const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("");
    OrvexGuestWebRtcPeer peers[3] = {};
    ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peers[0]), 0) << LastError();
    ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peers[1]), 0) << LastError();
    // The session allows two peers and both places are taken, so the third request fails with the
    // session's own message.
    EXPECT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peers[2]), -7);
    EXPECT_EQ(peers[2], nullptr);
    EXPECT_EQ(LastError(), "The guest session is full.");
    // Both peers are still open; destroying their session succeeds without closing them first.
    EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);

    // Single-stream peers of every mode-1 session together stop at 32.
    std::vector<OrvexGuestWebRtcSession> streams;
    const OrvexGuestWebRtcSessionConfig stream = SessionConfig(1, 1, false, false);
    // Each session holds one peer and so stays within its own limit. Rounds 0 to 31 succeed and
    // round 32 gets -7, with a different message from a full session, because the shared limit is
    // reached. Creating the 33rd session itself still works.
    for (int i = 0; i < 33; ++i)
    {
        OrvexGuestWebRtcSession s = nullptr;
        ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&stream, &s), 0);
        streams.push_back(s);
        OrvexGuestWebRtcPeer p = nullptr;
        const int32_t result = OrvexGuestWebRtc_CreatePeer(s, &peerConfig, &p);
        if (i < 32)
        {
            ASSERT_EQ(result, 0) << i << " " << LastError();
        }
        else
        {
            EXPECT_EQ(result, -7);
            EXPECT_EQ(LastError(), "Guest media participant capacity is full.");
        }
    }
    // The limit spans sessions, so these places must be given back before later tests create
    // single-stream peers.
    for (OrvexGuestWebRtcSession s : streams)
    {
        EXPECT_EQ(OrvexGuestWebRtc_DestroySession(s), 0);
    }
}

TEST(GuestEngineSessions, PeerHandlesPoliciesAndTheirEvents)
{
    ASSERT_EQ(StartEngine(), 0) << LastError();
    const OrvexGuestWebRtcSessionConfig config = SessionConfig(2, 0, false, false);
    OrvexGuestWebRtcSession session = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session), 0);
    EventLog events;
    ASSERT_EQ(OrvexGuestWebRtc_SetEventCallback(session, &EventLog::Callback, &events), 0);
    const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("guest-7");
    OrvexGuestWebRtcPeer peer = nullptr;
    ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session, &peerConfig, &peer), 0);
    EXPECT_EQ(events.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, "Guest participant connection created."), 1u);

    // Only the last value is wrong. The valid bitrate beside it lets the next query show whether a
    // refused policy was partly applied.
    OrvexGuestWebRtcMediaPolicy policy{sizeof(OrvexGuestWebRtcMediaPolicy), 0, 1, 500000, 1280, 720, -1};
    EXPECT_EQ(OrvexGuestWebRtc_SetPeerMediaPolicy(peer, &policy), -2);
    EXPECT_EQ(LastError(), "SetPeerMediaPolicy requires non-negative bitrate, size, and frame-rate targets.");
    EXPECT_EQ(events.Count(ORVEX_GUEST_WEBRTC_EVENT_ERROR, "Invalid guest media policy."), 1u);
    OrvexGuestWebRtcPeerState state{};
    state.size = sizeof(state);
    ASSERT_EQ(OrvexGuestWebRtc_QueryPeerState(peer, &state), 0);
    // The bitrate is still 0 and not 500000: a policy is taken as a whole or not at all.
    EXPECT_EQ(state.targetBitrate, 0);
    policy.targetFrameRate = 30;
    EXPECT_EQ(OrvexGuestWebRtc_SetPeerMediaPolicy(peer, &policy), 0);
    ASSERT_EQ(OrvexGuestWebRtc_QueryPeerState(peer, &state), 0);
    EXPECT_EQ(state.targetBitrate, 500000);
    EXPECT_EQ(state.targetFrameRate, 30);
    EXPECT_EQ(FromUtf16(state.participantId), "guest-7");
    policy.size = 27;
    EXPECT_EQ(OrvexGuestWebRtc_SetPeerMediaPolicy(peer, &policy), -2);
    EXPECT_EQ(LastError(), "Media policy has an invalid data size.");

    EXPECT_EQ(OrvexGuestWebRtc_SubscribeRemoteAudio(peer, 1), 0); // policy turned it off
    // Subscribing again succeeds but changes nothing, so the event count stays at one.
    EXPECT_EQ(OrvexGuestWebRtc_SubscribeRemoteAudio(peer, 1), 0);
    EXPECT_EQ(events.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_INFO, "Guest audio subscribed."), 1u);

    // A return frame to a session without return video stays the caller's.
    OrvexGuestWebRtcVideoFrameInfo frame = MakeSurfaceFrame(64, 64, 10);
    // The release count is read before the call, because other tests may already have released
    // surfaces; only a change would matter.
    const auto released = ReleasedSurfaces().load();
    EXPECT_EQ(OrvexGuestWebRtc_SendPeerVideoFrame(peer, &frame), -7);
    EXPECT_EQ(LastError(), "SendPeerVideoFrame requires return video to be enabled for the session.");
    EXPECT_EQ(ReleasedSurfaces().load(), released);
    // The refused call did not take ownership, so the test has to release the surface itself.
    frame.releaseFunction(frame.releaseOwner, frame.releaseContext);

    // Closing and destroying are separate steps. A closed peer can still be queried but refuses to
    // send data; only destroying it makes the handle stale. Each step raises its own event.
    EXPECT_EQ(OrvexGuestWebRtc_ClosePeer(peer), 0);
    ASSERT_EQ(OrvexGuestWebRtc_QueryPeerState(peer, &state), 0);
    EXPECT_EQ(state.connectionState, 6);
    EXPECT_EQ(FromUtf16(state.statusText), "Peer is closed.");
    EXPECT_EQ(OrvexGuestWebRtc_SendDataMessage(peer, "x"), -5);
    EXPECT_EQ(OrvexGuestWebRtc_DestroyPeer(peer), 0);
    EXPECT_EQ(OrvexGuestWebRtc_DestroyPeer(peer), -5);
    EXPECT_EQ(LastError(), "Guest participant connection is unavailable.");
    EXPECT_EQ(events.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED, "Guest connection closed."), 1u);
    EXPECT_EQ(events.Count(ORVEX_GUEST_WEBRTC_EVENT_PEER_CLOSED, "Guest connection removed."), 1u);
    // A session handle passed as a peer, and a peer handle passed as a session.
    EXPECT_EQ(OrvexGuestWebRtc_ClosePeer(session), -5);
    EXPECT_EQ(OrvexGuestWebRtc_StartSession(peer), -4);
    EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session), 0);
}

// Gives each test a fresh session with return audio enabled and one peer, so counters, sequence
// numbers and the queue start empty. Tearing down the session removes the peer as well.
class GuestReturnAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartEngine(), 0) << LastError();
        const OrvexGuestWebRtcSessionConfig config = SessionConfig(1, 0, false, true);
        ASSERT_EQ(OrvexGuestWebRtc_CreateSession(&config, &session_), 0);
        const OrvexGuestWebRtcPeerConfig peerConfig = PeerConfig("g");
        ASSERT_EQ(OrvexGuestWebRtc_CreatePeer(session_, &peerConfig, &peer_), 0) << LastError();
    }
    void TearDown() override { EXPECT_EQ(OrvexGuestWebRtc_DestroySession(session_), 0); }

    // Sends one stereo block at 48 kHz. The given samples come first and the rest is filled with
    // silence. The byte length is passed separately so that a test can claim a wrong one. The
    // samples are a local copy that dies on return, so the pointer is valid only during the call.
    int32_t Send(std::vector<float> samples, std::uint32_t frames, std::uint32_t bytes, std::uint64_t sequence)
    {
        OrvexGuestWebRtcAudioFrameInfo block{};
        block.size = sizeof(block);
        block.sequenceNumber = sequence;
        block.sampleFormat = ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32;
        block.sampleRate = 48000;
        block.channels = 2;
        block.frames = frames;
        // Two samples per frame are needed; padding to that size keeps the pointer backed by real
        // memory even when the caller gives an empty list.
        samples.resize(std::max<std::size_t>(samples.size(), std::size_t{frames} * 2), 0.0f);
        block.samples = samples.data();
        block.dataBytes = bytes;
        return OrvexGuestWebRtc_SendPeerAudioFrame(peer_, &block);
    }

    OrvexGuestWebRtcPeerState State()
    {
        OrvexGuestWebRtcPeerState state{};
        state.size = sizeof(state);
        EXPECT_EQ(OrvexGuestWebRtc_QueryPeerState(peer_, &state), 0);
        return state;
    }

    OrvexGuestWebRtcSession session_ = nullptr;
    OrvexGuestWebRtcPeer peer_ = nullptr;
};

TEST_F(GuestReturnAudio, BlocksAreCheckedSequencedAndConverted)
{
    // Nothing is pulled before an offer built the return branch, so the queue shows
    // exactly what was accepted.
    EXPECT_EQ(Send({}, 480, 1920, 0), -2);
    EXPECT_EQ(LastError(), "SendPeerAudioFrame received an invalid audio byte length.");
    EXPECT_EQ(Send({}, 479, 479 * 8, 0), -2);
    EXPECT_EQ(LastError().rfind("SendPeerAudioFrame requires one 10 to 20 millisecond", 0), 0u);
    // Samples are limited to the range -1 to 1 and scaled by 32767 on both sides, so 1.5 becomes
    // 32767 and -2.0 becomes -32767, not -32768.
    EXPECT_EQ(Send({1.5f}, 480, 3840, 5), 0);
    EXPECT_EQ(State().returnAudioFirstSampleOfLastBlock, 32767);
    EXPECT_EQ(Send({-2.0f}, 480, 3840, 6), 0);
    EXPECT_EQ(State().returnAudioFirstSampleOfLastBlock, -32767);
    // Sequence 6 is a repeat and 4 comes too late. Both blocks are dropped, yet the call returns
    // 0, so a caller learns of it only from the counters.
    EXPECT_EQ(Send({0.5f}, 480, 3840, 6), 0);
    EXPECT_EQ(Send({0.5f}, 480, 3840, 4), 0);
    // A sample that is not a number becomes 0 and is counted, but its block is still accepted.
    EXPECT_EQ(Send({std::numeric_limits<float>::quiet_NaN()}, 480, 3840, 7), 0);
    const OrvexGuestWebRtcPeerState state = State();
    // Blocks 5, 6 and 7 were accepted, and the second 6 and the 4 were dropped. Three blocks of
    // 480 frames give the 1440 queued.
    EXPECT_EQ(state.returnAudioBlocksAccepted, 3u);
    EXPECT_EQ(state.returnAudioBlocksDropped, 2u);
    EXPECT_EQ(state.returnAudioNonFiniteSamples, 1u);
    EXPECT_EQ(state.returnAudioFirstSampleOfLastBlock, 0);
    EXPECT_EQ(state.returnAudioQueuedFrames, 1440u);
    EXPECT_EQ(state.returnAudioCapacityFrames, 9600u);
}

TEST_F(GuestReturnAudio, OverflowDropsTheOldestBlocks)
{
    // Eleven blocks of 960 frames make 10560, which exceeds the capacity of 9600, so one block of
    // 1920 samples has to go. All carry sequence number 0 and are still queued, so zero is exempt
    // from the repeat check.
    for (int i = 0; i < 11; ++i)
    {
        ASSERT_EQ(Send({}, 960, 960 * 8, 0), 0);
    }
    OrvexGuestWebRtcPeerState state = State();
    EXPECT_EQ(state.returnAudioBlocksDropped, 1u);
    EXPECT_EQ(state.returnAudioSamplesDropped, 1920u);
    EXPECT_EQ(state.returnAudioQueuedFrames, 9600u);
    // The queue starts full of 960-frame blocks, so every second short block pushes a long one
    // out. After twenty short blocks no long one is left, and the twenty-first displaces a short
    // one.
    for (int i = 0; i < 21; ++i)
    {
        ASSERT_EQ(Send({}, 480, 3840, 0), 0);
    }
    state = State();
    EXPECT_EQ(state.returnAudioQueuedFrames, 9600u); // twenty 10 ms blocks
}

// ---- Echo cleanup -------------------------------------------------------------------

OrvexEchoCleanupConfig CleanupConfig(std::uint32_t rate, std::uint32_t channels, std::uint32_t mode, float strength)
{
    // The fifth value is fixed at 0 here; the test that needs another value there builds the
    // record itself.
    return OrvexEchoCleanupConfig{sizeof(OrvexEchoCleanupConfig), rate, channels, mode, 0, strength};
}

TEST(GuestEchoCleanup, LatencyAndRefusedConfigs)
{
    EXPECT_EQ(OrvexEchoCleanup_GetVersion(), 1);
    void* handle = nullptr;
    std::uint32_t latency = 99;
    OrvexEchoCleanupConfig config = CleanupConfig(44100, 2, 1, 0.6f);
    ASSERT_EQ(OrvexEchoCleanup_Create(&config, &handle, &latency), 0);
    EXPECT_EQ(latency, 2048u);
    OrvexEchoCleanup_Destroy(handle);
    config.mode = 0;
    ASSERT_EQ(OrvexEchoCleanup_Create(&config, &handle, &latency), 0);
    // At 44100 Hz, 441 samples are 10 ms and 1764 are 40 ms, so mode 0 may delay by more than 10
    // ms and less than 50 ms.
    EXPECT_GT(latency, 441u);
    EXPECT_LT(latency, 441u + 1764u);
    OrvexEchoCleanup_Destroy(handle);

    // Each record breaks one rule: the rate, the channel count, the mode, a strength above 1, a
    // strength that is not a number, and 501 in the fifth field.
    for (const OrvexEchoCleanupConfig& refused :
         {CleanupConfig(22050, 2, 0, 0.6f), CleanupConfig(48000, 3, 0, 0.6f), CleanupConfig(48000, 2, 3, 0.6f),
          CleanupConfig(48000, 2, 1, 1.5f), CleanupConfig(48000, 2, 1, std::numeric_limits<float>::quiet_NaN()),
          OrvexEchoCleanupConfig{sizeof(OrvexEchoCleanupConfig), 48000, 2, 0, 501, 0.6f}})
    {
        // Both outputs start with other values, so the null handle and zero latency must come from
        // the failed call.
        handle = reinterpret_cast<void*>(1);
        latency = 5;
        EXPECT_EQ(OrvexEchoCleanup_Create(&refused, &handle, &latency), 1);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(latency, 0u);
    }
    handle = reinterpret_cast<void*>(1);
    // The config is valid here and only the latency pointer is missing. The call then fails
    // without touching the handle, unlike the refusals above, which clear it.
    EXPECT_EQ(OrvexEchoCleanup_Create(&config, &handle, nullptr), 1);
    EXPECT_EQ(handle, reinterpret_cast<void*>(1));
    OrvexEchoCleanup_Destroy(nullptr);
}

TEST(GuestEchoCleanup, RoomStageAtZeroStrengthDelaysByItsFrame)
{
    void* handle = nullptr;
    std::uint32_t latency = 0;
    const OrvexEchoCleanupConfig config = CleanupConfig(48000, 1, 1, 0.0f);
    ASSERT_EQ(OrvexEchoCleanup_Create(&config, &handle, &latency), 0);
    ASSERT_EQ(latency, 2048u);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(9600);
    for (float& sample : input)
    {
        sample = noise(random);
    }
    // Processing overwrites its buffer, so input is kept as the expected signal. Sample 5 goes in
    // as 1.7 but is expected as 1.0, which is compared at output position 2053.
    std::vector<float> output = input;
    output[5] = 1.7f; // clamped to 1 before processing
    input[5] = 1.0f;
    ASSERT_EQ(OrvexEchoCleanup_Process(handle, output.data(), nullptr, 9600, 0, 0.0f), 0);
    // The first 2048 outputs precede the first input sample and have nothing to be compared with.
    for (std::size_t i = 2048; i < 9600; ++i)
    {
        ASSERT_NEAR(output[i], input[i - 2048], 1e-4f) << i;
    }
    // The call above took 9600 frames; zero and 9601 are both refused, and so is 501 as the fifth
    // argument.
    EXPECT_EQ(OrvexEchoCleanup_Process(handle, output.data(), nullptr, 0, 0, 0.0f), 1);
    EXPECT_EQ(OrvexEchoCleanup_Process(handle, output.data(), nullptr, 9601, 0, 0.0f), 1);
    EXPECT_EQ(OrvexEchoCleanup_Process(handle, output.data(), nullptr, 100, 501, 0.0f), 1);
    OrvexEchoCleanup_Destroy(handle);
}

// Returns the mean square over the half-open range from..to, not the sum, so ranges of different
// length can be compared. The range must not be empty, because its length is the divisor.
double Energy(const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        sum += double{samples[i]} * samples[i];
    }
    return sum / static_cast<double>(to - from);
}

TEST(GuestEchoCleanup, CancellationRemovesASyntheticEcho)
{
    void* handle = nullptr;
    std::uint32_t latency = 0;
    const OrvexEchoCleanupConfig config = CleanupConfig(16000, 1, 0, 0.6f);
    ASSERT_EQ(OrvexEchoCleanup_Create(&config, &handle, &latency), 0);
    // Ten seconds of noise played by the loudspeaker come back 20 ms later at half level.
    const std::size_t total = 16000 * 10;
    // 320 samples at 16000 Hz are 20 ms, the same figure that is passed to Process as the delay.
    const std::size_t delay = 320;
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<float> reference(total);
    for (float& sample : reference)
    {
        sample = noise(random);
    }
    std::vector<float> capture(total, 0.0f);
    for (std::size_t i = delay; i < total; ++i)
    {
        capture[i] = 0.5f * reference[i - delay];
    }
    // The untouched echo has to be copied now, because the loop below replaces capture with the
    // cleaned signal.
    const std::vector<float> echo = capture;
    // Blocks of 160 samples are 10 ms, and the total divides evenly into 1000 of them, so the last
    // block ends exactly at the end of both buffers.
    for (std::size_t at = 0; at < total; at += 160)
    {
        ASSERT_EQ(OrvexEchoCleanup_Process(handle, capture.data() + at, reference.data() + at, 160, 20, 0.6f), 0);
    }
    // Only the last two seconds are measured, which leaves the canceller eight seconds to adapt to
    // the echo.
    const double before = Energy(echo, total - 32000, total);
    const double after = Energy(capture, total - 32000, total);
    // 15 dB is a power ratio of about 31.6. The echo has a mean square near 0.25 * 0.01 = 0.0025,
    // so about 0.00008 may remain. The floor of 1e-12 prevents a division by zero if the output is
    // silent.
    EXPECT_GE(10.0 * std::log10(before / std::max(after, 1e-12)), 15.0) << before << " " << after;
    OrvexEchoCleanup_Destroy(handle);
}

} // namespace
