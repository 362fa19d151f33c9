/*
 * Checks how guest identities and bridge reports are cleaned before they reach session state or
 * diagnostics. The first test feeds names to the internal-name check and then to a GuestSession,
 * watching the snapshot's revision to tell a real change from a repeat. The second builds a
 * runtime by hand with a single peer and passes it JSON reports, which end up as one summary line
 * in that peer's signaling state.
 */
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestSession.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

TEST(GuestIdentity, DisplayNamesAndAnnouncedIdentities)
{
    struct Case
    {
        std::wstring name;
        bool internal;
    };
    // With participant id "p-1", both " P-1 " and "P1" count as internal, so case, outer spaces
    // and the hyphen do not matter. The "guest" cases mark a length limit: 5 + 19 = 24 characters
    // is internal and 5 + 18 = 23 is not, while a space inside makes even the longer one an
    // ordinary name.
    for (const Case& c : {Case{L"", true}, Case{L"   ", true}, Case{L" P-1 ", true}, Case{L"P1", true},
                          Case{L"GUEST" + std::wstring(19, L'a'), true}, Case{L"guest" + std::wstring(18, L'a'), false},
                          Case{L"guest " + std::wstring(19, L'a'), false}, Case{L"Ann", false}})
    {
        EXPECT_EQ(IsLikelyInternalGuestDisplayName(c.name, L"p-1", L""), c.internal)
            << std::string(c.name.begin(), c.name.end());
    }

    GuestSession session;
    GuestRoomRecord room;
    room.id = L"r";
    room.name = L"R";
    room.roomCode = L"code";
    GuestParticipantRecord participant;
    participant.roomId = L"r";
    participant.id = L"p-1";
    participant.name = L"Old";
    participant.headline = L"Host";
    // The room and participant have to be in the session first, since identities are applied to
    // existing records; an unknown id gives NotFound below.
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {room}, {participant}, {}, true, true, 100.0).Succeeded());
    EXPECT_EQ(session.ApplyAuthenticatedParticipantIdentity(L"r", L" ", L"x", L"").message,
              L"Guest identity is incomplete.");
    EXPECT_EQ(session.ApplyAuthenticatedParticipantIdentity(L"r", L"nobody", L"x", L"").code, GuestErrorCode::NotFound);
    ASSERT_TRUE(session.ApplyAuthenticatedParticipantIdentity(L"r", L"p-1", L"P1", L"Host").Succeeded());
    EXPECT_EQ(session.Snapshot().participants[0].name, L"Old"); // the stream id is no name
    // Taken just before the first real change. The rename to "Ann Lee" raises it by one, and
    // sending the same name and headline again leaves it there.
    const std::uint64_t revision = session.Snapshot().revision;
    ASSERT_TRUE(session.ApplyAuthenticatedParticipantIdentity(L"r", L"p-1", L"  Ann\n Lee ", L"").Succeeded());
    EXPECT_EQ(session.Snapshot().participants[0].name, L"Ann Lee");
    EXPECT_EQ(session.Snapshot().participants[0].headline, L""); // a missing headline clears it
    EXPECT_EQ(session.Snapshot().revision, revision + 1);
    ASSERT_TRUE(session.ApplyAuthenticatedParticipantIdentity(L"r", L"p-1", L"Ann Lee", L"").Succeeded());
    EXPECT_EQ(session.Snapshot().revision, revision + 1);
}

TEST(GuestIdentity, BridgeReports)
{
    // Spaces and angle brackets are dropped while "/", ":" and "=" stay. Text with nothing left
    // becomes "-", and longer text is cut at the given limit.
    EXPECT_EQ(SafeBridgeDiagnosticPart(L"  a b<c>/d:e=f  ", 28), L"abc/d:e=f");
    EXPECT_EQ(SafeBridgeDiagnosticPart(L"!!!", 28), L"-");
    EXPECT_EQ(SafeBridgeDiagnosticPart(std::wstring(40, L'x'), 28), std::wstring(28, L'x'));
    EXPECT_EQ(ShortGuestDiagnosticToken(L""), L"-");
    EXPECT_EQ(ShortGuestDiagnosticToken(L"123456789012"), L"123456789012");
    // Twelve characters pass whole, as the line above shows; these 36 shrink to the first six,
    // three dots and the last three.
    EXPECT_EQ(ShortGuestDiagnosticToken(L"0123456789abcdef0123456789abcdef0123"), L"012345...123");

    auto runtime = std::make_shared<GuestWebRtcRuntime>();
    auto peer = std::make_shared<GuestWebRtcRuntime::PeerReturnAudioState>();
    peer->peerToken = 42;
    // The token has to lead to "p" here and also match the peer stored in the signaling state, so
    // the report with token 42 is taken and the one with 41 is not.
    runtime->nativePeerIdentities[42] = L"p";
    runtime->peerSignaling[L"p"].peer = peer;
    HandleSigraBridgeDebug(runtime, L"p", 42,
                           R"({"type":"orvexBridgeDebug","stage":"live<1>","videoSent":"0012","videoBytes":"9007199254740992",)"
                           R"("videoPackets":"12345678901234567","videoNacks":"-1","videoCodec":"H264","uuid":"0123456789abcdef"})");
    HandleSigraBridgeDebug(runtime, L"p", 41, R"({"stage":"stale"})"); // another peer's report
    const PeerSignalingState& state = runtime->peerSignaling.at(L"p");
    EXPECT_EQ(state.bridgeReports, 1u);
    // Numbers are normalised, so "0012" reads 12. The byte count, the 17-digit packet count and
    // the negative nack count leave no entry, while absent text fields show "-".
    EXPECT_EQ(state.bridgeDiagnostics, L"s=live1 r=- t=- ch=- sig=- uuid=012345...def videoSent=12 codec=H264");
    HandleSigraBridgeDebug(runtime, L"p", 42, R"({"videoCodec":")" + std::string(25, 'c') + R"("})");
    // A new report replaces the whole line instead of merging with the last one, so the stage and
    // uuid are gone. The 25-character codec name is left out rather than shortened.
    EXPECT_EQ(runtime->peerSignaling.at(L"p").bridgeDiagnostics, L"s=- r=- t=- ch=- sig=-");
}

} // namespace
