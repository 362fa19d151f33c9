/*
 * Checks the JSON text of guest control messages and how a session handles stage, media and unmute
 * commands for a guest with no live connection. The first test compares whole strings, so key
 * order, left-out keys and escaping are all fixed by it. The second runs one session through a
 * chain of commands whose steps build on each other: later checks rely on the stage, previous
 * stage and revision that earlier commands left behind.
 */
#include "runtime/guest/GuestSession.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

TEST(GuestControls, EnvelopeAndPayloads)
{
    // With an unfilled state the envelope leaves out peerId, displayName and correlationId, and
    // the stream id is made from the guest key: "Guest-1" gives "guest1". The payload is carried
    // as an escaped JSON string, not as a nested object.
    GuestWebRtcRuntime::PeerSignalingState state;
    EXPECT_EQ(CreateGuestControlEnvelope(L"r1", L"Guest-1", state, "orvex.guest.setAudioEnabled",
                                         CreateBooleanPayload("audioEnabled", false)),
              R"({"messageType":6,"roomId":"r1","guestKey":"Guest-1","orvexGuestKey":"Guest-1","streamId":"guest1",)"
              R"("command":"orvex.guest.setAudioEnabled","payloadJson":"{\"audioEnabled\":false}"})");
    // A stream id held in the state wins over one made from the key, so "cam" is sent and not "p".
    state.peerUuid = L"u";
    state.streamId = L"cam";
    state.displayLabel = L"Ann";
    state.signalingSession = L"s";
    EXPECT_EQ(CreateGuestControlEnvelope(L"r1", L"p", state, "c", "{}"),
              R"({"messageType":6,"roomId":"r1","guestKey":"p","orvexGuestKey":"p","peerId":"u","streamId":"cam",)"
              R"("displayName":"Ann","correlationId":"s","command":"c","payloadJson":"{}"})");
    struct Case
    {
        std::uint32_t stage;
        const char* payload;
    };
    // A waiting guest reports the presence Backstage while its participant state stays Waiting. Of
    // these four payloads only the disconnected one has a reason, and the number 9 yields the
    // Backstage payload.
    for (const Case& c : {
             Case{1, R"({"participantState":"Waiting","presenceState":"Backstage","orvexState":"waiting","orvexRouting":"name_only","routingProfile":"name_only"})"},
             Case{4, R"({"participantState":"OnScreen","presenceState":"OnScreen","orvexState":"on_screen","orvexRouting":"hd","routingProfile":"hd"})"},
             Case{6, R"({"participantState":"Disconnected","presenceState":"Disconnected","orvexState":"disconnected","orvexRouting":"paused","routingProfile":"paused","reason":"disconnected"})"},
             Case{9, R"({"participantState":"Backstage","presenceState":"Backstage","orvexState":"backstage","orvexRouting":"low_bitrate","routingProfile":"low_bitrate"})"},
         })
    {
        EXPECT_EQ(CreatePresencePayload(static_cast<GuestParticipantStage>(c.stage)), c.payload) << c.stage;
    }
}

TEST(GuestControls, StageChangesWithoutALiveGuest)
{
    GuestSession session;
    GuestRoomRecord room;
    room.id = L"r";
    room.name = L"R";
    room.roomCode = L"code";
    GuestParticipantRecord onScreen;
    onScreen.roomId = L"r";
    onScreen.id = L"p";
    onScreen.name = L"P";
    onScreen.stage = GuestParticipantStage::OnScreen;
    onScreen.previousStage = GuestParticipantStage::OnScreen;
    int stageHooks = 0;
    GuestSessionConfig config;
    config.participantStageChanged = [&] { ++stageHooks; };
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {room}, {onScreen}, {}, true, true, 100.0).Succeeded());
    // Takes a new snapshot on each call, so a check sees the result of the latest command.
    const auto participant = [&] { return session.Snapshot().participants.at(0); };

    // A room id of one space counts as missing and gets a different message from a usable id that
    // matches nobody.
    EXPECT_EQ(session.SetParticipantStage(L" ", L"p", GuestParticipantStage::Backstage).message,
              L"Guest stage command requires a room id and participant id.");
    EXPECT_EQ(session.SetParticipantStage(L"r", L"nobody", GuestParticipantStage::Backstage).message,
              L"Guest participant was not found.");

    ASSERT_TRUE(session.SetParticipantStage(L"r", L"p", GuestParticipantStage::Disconnected).Succeeded());
    EXPECT_EQ(participant().stage, GuestParticipantStage::Disconnected);
    EXPECT_EQ(participant().previousStage, GuestParticipantStage::OnScreen);
    // Three stage commands have succeeded by the end of this block but the hook ran twice, while
    // the two OnScreen commands alone raise the revision by two. Hook runs and revision steps are
    // therefore not interchangeable.
    const std::uint64_t revision = session.Snapshot().revision;
    ASSERT_TRUE(session.SetParticipantStage(L"r", L"p", GuestParticipantStage::OnScreen).Succeeded());
    ASSERT_TRUE(session.SetParticipantStage(L"r", L"p", GuestParticipantStage::OnScreen).Succeeded()); // again
    EXPECT_EQ(session.Snapshot().revision, revision + 2);
    EXPECT_EQ(stageHooks, 2);

    // Removing sets the previous stage to Backstage even though the guest was OnScreen, whereas
    // disconnecting kept OnScreen. A removed guest cannot be brought back by this command, but
    // removing it again succeeds.
    ASSERT_TRUE(session.SetParticipantStage(L"r", L"p", GuestParticipantStage::Removed).Succeeded());
    EXPECT_EQ(participant().previousStage, GuestParticipantStage::Backstage);
    const GuestResult back = session.SetParticipantStage(L"r", L"p", GuestParticipantStage::Backstage);
    EXPECT_EQ(back.code, GuestErrorCode::InvalidRequest);
    EXPECT_EQ(back.message, L"The guest is disconnected.");
    EXPECT_TRUE(session.SetParticipantStage(L"r", L"p", GuestParticipantStage::Removed).Succeeded());

    // Media switches: only the speaker stored; repeating values changes nothing.
    const std::uint64_t before = session.Snapshot().revision;
    ASSERT_TRUE(session.SetParticipantMediaState(L"r", L"p", std::nullopt, std::nullopt, false).Succeeded());
    EXPECT_FALSE(participant().speakerEnabled);
    ASSERT_TRUE(session.SetParticipantMediaState(L"r", L"p", true, true, false).Succeeded());
    EXPECT_EQ(session.Snapshot().revision, before + 1);
    EXPECT_EQ(session.SetParticipantMediaState(L"r", L"", true, true, true).message,
              L"Guest media command requires a room id and participant id.");

    // The room's one guest is Removed and does not count as active, so a room that exists still
    // refuses the request.
    EXPECT_EQ(session.AskAllParticipantsToUnmute(L"r").message, L"Guest room has no active participants to ask for unmute.");
    EXPECT_EQ(session.AskAllParticipantsToUnmute(L"none").message, L"Guest room was not found.");
    EXPECT_EQ(session.AskAllParticipantsToUnmute(L"").code, GuestErrorCode::InvalidRequest);
}

} // namespace
