/*
 * Checks the signaling helpers that stand between JSON messages from a guest and the state of its
 * peer connection. Incoming text is parsed into candidates, which are checked for repeats and
 * queued until the remote description is applied; outgoing answers and candidates are written as
 * exact JSON strings. The last test covers how a message is matched to a known participant through
 * maps in the shared runtime. Functions ending in "Locked" leave locking to the caller, so
 * stateMutex has to be held wherever a runtime is shared between threads.
 */
#include "runtime/guest/GuestPeerSignaling.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

TEST(GuestPeerSignaling, SdpMediaSummary)
{
    struct Case
    {
        std::string sdp;
        std::wstring summary;
    };
    // Each half gives the number of media sections and the first direction found in one of them. A
    // section without a direction reads "implicit", and no section at all reads "missing".
    // Directions before the first section or inside an application section count for neither half.
    // In the third case the indented "inactive" is trimmed and wins over the two later values.
    // "sendrecv2" is no match, and a last line without a line break still counts.
    for (const Case& c : {
             Case{"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=sendonly\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n",
                  L"v1:implicit/a1:sendonly"},
             Case{"v=0\r\na=sendrecv\r\n", L"v0:missing/a0:missing"},
             Case{"a=recvonly\nm=video 9 x\n  a=inactive \na=sendrecv\nm=video 9 x\na=sendonly\n",
                  L"v2:inactive/a0:missing"},
             Case{"m=audio 9 x\nm=application 9 x\na=sendrecv\nm=audio 9 x\na=recvonly\n", L"v0:missing/a2:recvonly"},
             Case{"m=video 9 x\na=sendrecv2\na=sendrecv", L"v1:sendrecv/a0:missing"},
             Case{"", L"v0:missing/a0:missing"},
         })
    {
        EXPECT_EQ(SummarizeSdpMedia(c.sdp), c.summary) << c.sdp;
    }
}

TEST(GuestPeerSignaling, AnswerAndCandidateMessages)
{
    PeerSignalingState state;
    state.participantId = L"p1";
    // Without a stream id the participant id fills all the id members, and the empty peer uuid and
    // session are left out rather than written as empty strings.
    EXPECT_EQ(CreateAnswerPayload(state, "v=0\r\n"),
              R"({"streamID":"p1","streamId":"p1","viewId":"p1","guestKey":"p1","orvexGuestKey":"p1",)"
              R"("description":{"type":"answer","sdp":"v=0\r\n"}})");
    state.streamId = L"cam";
    state.peerUuid = L"u-1";
    state.signalingSession = L"s\"1";
    // Once a stream id is set, just orvexGuestKey still carries the participant id. The peer uuid
    // is repeated under three names and the session under two, and the quote inside the session
    // has to be escaped.
    EXPECT_EQ(CreateAnswerPayload(state, "x"),
              R"({"streamID":"cam","streamId":"cam","viewId":"cam","guestKey":"cam","orvexGuestKey":"p1",)"
              R"("UUID":"u-1","uuid":"u-1","target":"u-1","session":"s\"1","sessionId":"s\"1",)"
              R"("description":{"type":"answer","sdp":"x"}})");

    RemoteIceCandidate candidate;
    candidate.candidate = "candidate:1 1 UDP 1 127.0.0.1 5000 typ host";
    // An empty mid is sent as "0" even though the line index is 1, so the mid is not derived from
    // the index.
    candidate.sdpMid = "";
    candidate.sdpMLineIndex = 1;
    state.peerUuid.clear();
    state.signalingSession.clear();
    EXPECT_EQ(CreateIcePayload(state, candidate),
              R"({"type":"remote","streamID":"cam","streamId":"cam","viewId":"cam","guestKey":"cam","orvexGuestKey":"p1",)"
              R"("candidate":{"candidate":"candidate:1 1 UDP 1 127.0.0.1 5000 typ host","sdpMid":"0","sdpMLineIndex":1}})");
    // The fragment is optional: the message above had no such member, and when set it comes last
    // inside the candidate object.
    candidate.usernameFragment = "frag";
    EXPECT_TRUE(CreateIcePayload(state, candidate).ends_with(R"("sdpMLineIndex":1,"usernameFragment":"frag"}})"));
}

TEST(GuestPeerSignaling, CandidateFields)
{
    struct Case
    {
        std::string message;
        std::int32_t index;
        std::string mid;
    };
    // An index that is missing, not a number or negative becomes 0, and one that is too large is
    // held at 2147483647, the largest 32-bit value, even when it has 24 digits. A missing mid
    // becomes "0", but one that is present and empty stays empty. Names match in any case and with
    // underscores, and the fields may also sit next to a plain text candidate.
    for (const Case& c : {
             Case{R"({"candidate":{"candidate":"c"}})", 0, "0"},
             Case{R"({"candidate":{"candidate":"c","sdpMLineIndex":"3a"}})", 0, "0"},
             Case{R"({"candidate":{"candidate":"c","sdpMLineIndex":-1}})", 0, "0"},
             Case{R"({"candidate":{"candidate":"c","sdpMLineIndex":99999999999}})", 2147483647, "0"},
             Case{R"({"candidate":{"candidate":"c","sdpMLineIndex":999999999999999999999999}})", 2147483647, "0"},
             Case{R"({"candidate":{"candidate":"c","sdpMLineIndex":3,"sdpMid":"audio"}})", 3, "audio"},
             Case{R"({"candidate":{"candidate":"c","sdp_mline_index":"3","sdp_mid":""}})", 3, ""},
             Case{R"({"candidate":"c","SDPMLINEINDEX":2,"sdpmid":"v"})", 2, "v"},
         })
    {
        const RemoteIceCandidate candidate = ReadRemoteIceCandidate(c.message);
        EXPECT_EQ(candidate.candidate, "c") << c.message;
        EXPECT_EQ(candidate.sdpMLineIndex, c.index) << c.message;
        EXPECT_EQ(candidate.sdpMid, c.mid) << c.message;
    }
    // Text that is not JSON is taken whole as the candidate line.
    EXPECT_EQ(ReadRemoteIceCandidate("candidate:raw line").candidate, "candidate:raw line");

    const std::vector<RemoteIceCandidate> both = ReadRemoteIceCandidates(
        R"({"candidate":{"candidate":"c"},"candidates":[{"candidate":"a"},{"candidate":""},{"candidate":"b"}]})");
    // The array is read before the single candidate although the single one comes first in the
    // message, and the entry with empty text is skipped.
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].candidate, "a");
    EXPECT_EQ(both[1].candidate, "b");
    EXPECT_EQ(both[2].candidate, "c");
    EXPECT_TRUE(ReadRemoteIceCandidates(R"({"request":"x"})").empty());
}

RemoteIceCandidate Candidate(int n)
{
    RemoteIceCandidate candidate;
    // The number goes into the text, so two calls with the same number give a repeat, while mid
    // and index keep their defaults.
    candidate.candidate = "candidate:" + std::to_string(n);
    return candidate;
}

TEST(GuestPeerSignaling, RemoteCandidatesQueueUntilTheOfferIsApplied)
{
    PeerSignalingState state;
    state.signalingSession = L"s1";
    std::vector<RemoteIceCandidate> many;
    // Two more than the queue holds: 0 to 127 are kept, 128 and 129 are dropped, yet all 130 count
    // as received.
    for (int i = 0; i < 130; ++i)
    {
        many.push_back(Candidate(i));
    }
    EXPECT_TRUE(TakeRemoteIceCandidatesLocked(state, many).empty());
    EXPECT_EQ(state.pendingRemoteCandidates.size(), 128u);
    EXPECT_EQ(state.pendingRemoteCandidates.back().candidate, "candidate:127");
    EXPECT_EQ(state.remoteCandidatesReceived, 130u);
    // A resent dropped candidate is a repeat: its key was kept.
    EXPECT_TRUE(TakeRemoteIceCandidatesLocked(state, {Candidate(129)}).empty());
    EXPECT_EQ(state.remoteCandidatesReceived, 130u);

    // From here new candidates are returned for immediate use instead of being queued. The 128
    // already waiting are not handed out by this call, so they still have to be taken from the
    // queue separately.
    state.remoteDescriptionApplied = true;
    RemoteIceCandidate otherIndex = Candidate(1);
    // The same text with another line index is a different candidate, since the index is part of
    // the key.
    otherIndex.sdpMLineIndex = 1;
    const std::vector<RemoteIceCandidate> applied =
        TakeRemoteIceCandidatesLocked(state, {Candidate(1), otherIndex, Candidate(500), Candidate(500)});
    ASSERT_EQ(applied.size(), 2u); // the repeat of 1 and the second 500 are skipped
    EXPECT_EQ(applied[0].sdpMLineIndex, 1);
    EXPECT_EQ(applied[1].candidate, "candidate:500");
    EXPECT_EQ(state.remoteCandidatesReceived, 132u);
    EXPECT_EQ(state.pendingRemoteCandidates.size(), 128u);
    // The key joins session, mid, index and text, so the same candidate counts as new in another
    // session.
    EXPECT_EQ(CreateRemoteIceCandidateKey(L"s1", otherIndex), "s1|0|1|candidate:1");
}

TEST(GuestPeerSignaling, GuestKeysAndIdentities)
{
    auto runtime = std::make_shared<GuestWebRtcRuntime>();
    // An explicit guest key is taken as it stands, even though the runtime knows no such
    // participant, and wins over the stream id next to it.
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"orvexGuestKey":"p1","streamID":"zzz"})", L""), L"p1");
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"request":"offer"})", L""), L"unknown");
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"request":"offer"})", L"fallback"), L"fallback");
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"streamID":"cam9"})", L""), L"cam9"); // nothing known: itself
    // A null runtime is allowed. A uuid has meaning only through the runtime's map, so without one
    // it cannot become a key.
    EXPECT_EQ(ResolveGuestKeyFromJson(nullptr, R"({"UUID":"u-1"})", L""), L"unknown");
    {
        // The lock ends with this block, before the lookups below, which are called without it.
        std::lock_guard lock(runtime->stateMutex);
        RememberParticipantIdentityLocked(*runtime, L"Guest-1", 7, L"announced", L"u-1");
        // "unknown" is the answer for an unresolved guest, so it must not be stored as a
        // participant; otherwise token 8 and uuid "y" would lead to it.
        RememberParticipantIdentityLocked(*runtime, L"unknown", 8, L"x", L"y");
        // This participant is in no identity map, so it can be found only by going through the
        // signaling states.
        runtime->peerSignaling[L"Second"].participantId = L"Second";
    }
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"streamID":"guest1"})", L""), L"Guest-1"); // built stream id
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"data":{"viewId":"announced"}})", L""), L"Guest-1");
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"streamID":"second"})", L""), L"Second"); // the state scan
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"uuid":"u-1"})", L""), L"Guest-1");
    EXPECT_EQ(ResolveGuestKeyFromJson(runtime, R"({"uuid":"y"})", L""), L"unknown");
    {
        std::lock_guard lock(runtime->stateMutex);
        EXPECT_EQ(runtime->nativePeerIdentities.at(7), L"Guest-1");
        EXPECT_FALSE(runtime->nativePeerIdentities.contains(8));
        // Forgetting one participant has to clear its entries in all three maps, or a late message
        // could still resolve to it by token, uuid or stream id.
        ForgetParticipantIdentityLocked(*runtime, L"Guest-1");
        EXPECT_TRUE(runtime->nativePeerIdentities.empty());
        EXPECT_TRUE(runtime->participantIdsByUuid.empty());
        EXPECT_TRUE(runtime->participantIdsByStreamId.empty());
    }
}

} // namespace
