/*
 * Runs edits of rooms, guests and host inputs against a started session and checks three things:
 * the returned result, the stored records and how many links were requested from the fake service.
 * The fixture loads two rooms without guests, the tests add what they need, and the lookup helpers
 * read the stored records back from a new snapshot. The request count matters because it shows
 * which edits renew an invite and which leave it alone. Several tests are one long sequence, so
 * moving a step changes the counts and stages that later checks expect.
 */
#include "runtime/guest/GuestSession.h"

#include "tests/guest/support/FakeLinkService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;
using Orvex::Tests::Guest::FakeLinkService;

// The id is copied because the name is built from it as well; the code is used once and can be
// moved.
GuestRoomRecord Room(std::wstring id, std::wstring code)
{
    GuestRoomRecord room;
    room.id = id;
    room.name = L"Room " + id;
    room.roomCode = std::move(code);
    return room;
}

// The invite fields stay unset, so the first upsert of such a guest has to request a link.
GuestParticipantRecord Participant(std::wstring roomId, std::wstring id, std::int64_t order = 0)
{
    GuestParticipantRecord participant;
    participant.roomId = std::move(roomId);
    participant.id = id;
    participant.name = L"Guest " + id;
    participant.displayOrder = order;
    participant.stage = GuestParticipantStage::Backstage;
    return participant;
}

// A started session with rooms "a" and "b" of collection "c" and the fake link service.
class GuestEdits : public testing::Test
{
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros return from the function and cannot be used
    // in a constructor. A failure here is recorded, but the constructor carries on.
    GuestEdits()
    {
        EXPECT_TRUE(session.Start({}).Succeeded());
        EXPECT_TRUE(
            session.ReplaceConfiguration(L"c", {Room(L"a", L"codeA"), Room(L"b", L"codeB")}, {}, {}, true, true, 100.0)
                .Succeeded());
    }

    // Returns a reference into the shared snapshot member, which the next call of either lookup
    // helper overwrites. Copy the record if it must outlive another lookup.
    const GuestRoomRecord& StoredRoom(std::wstring_view id)
    {
        snapshot = session.Snapshot();
        for (const GuestRoomRecord& room : snapshot.rooms)
        {
            if (room.id == id)
            {
                return room;
            }
        }
        // The exception ends the test as failed, so callers need no check for a missing record.
        throw std::runtime_error("room missing");
    }

    // Both ids must match, because a guest is looked up within its room. It has the same limit on
    // the returned reference as the room lookup.
    const GuestParticipantRecord& Stored(std::wstring_view roomId, std::wstring_view id)
    {
        snapshot = session.Snapshot();
        for (const GuestParticipantRecord& participant : snapshot.participants)
        {
            if (participant.roomId == roomId && participant.id == id)
            {
                return participant;
            }
        }
        throw std::runtime_error("participant missing");
    }

    // Members are built in this order and destroyed in reverse, so the fake service exists before
    // the session and outlasts it.
    FakeLinkService links;
    GuestSession session;
    GuestSnapshot snapshot;
};

TEST_F(GuestEdits, RoomsKeepTheirCodesAndNormalizeTheirMedia)
{
    // Room "a" already holds this code, so a new room asking for it is refused and not given
    // another one.
    GuestRoomRecord taken = Room(L"new", L"codeA");
    const GuestResult refused = session.UpsertRoom(taken, GuestWriteMode::Upsert, {});
    EXPECT_EQ(refused.code, GuestErrorCode::InvalidRequest);
    EXPECT_EQ(refused.message, L"A new guest room code could not be created. Try again.");
    EXPECT_EQ(session.UpsertRoom(Room(L"x", L" "), GuestWriteMode::Upsert, {}).message,
              L"Guest room requires an id, name and room code.");
    // The write mode decides what an existing id means: CreateOnly refuses the stored "a", and
    // UpdateOnly reports the unknown "zz" as not found.
    EXPECT_EQ(session.UpsertRoom(Room(L"a", L"codeZ"), GuestWriteMode::CreateOnly, {}).code,
              GuestErrorCode::InvalidRequest);
    EXPECT_EQ(session.UpsertRoom(Room(L"zz", L"codeZ"), GuestWriteMode::UpdateOnly, {}).code, GuestErrorCode::NotFound);
    // The last argument names the collection the caller believes is active. A different name stops
    // the edit, while an empty one skips the comparison, as the other calls here show.
    EXPECT_EQ(session.UpsertRoom(Room(L"zz", L"codeZ"), GuestWriteMode::Upsert, L"other").message,
              L"The active collection changed before the Guest action could run.");

    struct Case
    {
        std::int32_t width, height, fps;
        std::int32_t storedWidth, storedHeight, storedFps;
    };
    // Each size and rate is corrected on its own: width 0 becomes 1920 while height 1080 stays,
    // 7680 by 4320 comes back as 3840 by 2160, and a rate of 0 becomes 30 while 90 becomes 60. The
    // first pass creates the room and the others update it, so both paths are covered.
    for (const Case& c : {Case{0, 1080, 30, 1920, 1080, 30}, Case{7680, 4320, 30, 3840, 2160, 30},
                          Case{1280, 720, 0, 1280, 720, 30}, Case{1280, 720, 90, 1280, 720, 60}})
    {
        GuestRoomRecord room = Room(L"media", L"codeM");
        room.width = c.width;
        room.height = c.height;
        room.fps = c.fps;
        ASSERT_TRUE(session.UpsertRoom(room, GuestWriteMode::Upsert, L"c").Succeeded());
        const GuestRoomRecord& stored = StoredRoom(L"media");
        EXPECT_EQ(stored.width, c.storedWidth) << c.width;
        EXPECT_EQ(stored.height, c.storedHeight) << c.height;
        EXPECT_EQ(stored.fps, c.storedFps) << c.fps;
    }
    // An upsert never changes the code of a stored room.
    ASSERT_TRUE(session.UpsertRoom(Room(L"a", L"codeNew"), GuestWriteMode::Upsert, {}).Succeeded());
    EXPECT_EQ(StoredRoom(L"a").roomCode, L"codeA");
    EXPECT_EQ(StoredRoom(L"a").name, L"Room a");
}

TEST_F(GuestEdits, InviteRelevantRoomChangesRenewTheLinksOfTheRoomsGuests)
{
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"a", L"p1"), GuestWriteMode::Upsert, L"c").Succeeded());
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"b", L"q1"), GuestWriteMode::Upsert, L"c").Succeeded());
    // One link per new guest; the later counts in this test build on these two.
    ASSERT_EQ(links.RequestCount(), 2u);
    EXPECT_FALSE(Stored(L"a", L"p1").inviteUrl.empty());

    // The copy is edited and sent back whole. Neither the name nor the video switch is part of the
    // invite, so the count stays at two.
    GuestRoomRecord renamed = StoredRoom(L"a");
    renamed.name = L"Renamed";
    renamed.allowParticipantsToStartVideo = !renamed.allowParticipantsToStartVideo;
    ASSERT_TRUE(session.UpsertRoom(renamed, GuestWriteMode::UpdateOnly, {}).Succeeded());
    EXPECT_EQ(links.RequestCount(), 2u);

    // Held as a copy, because the lookups that follow replace the snapshot it comes from.
    const std::wstring queryBefore = Stored(L"a", L"p1").inviteQuery;
    GuestRoomRecord withPassword = StoredRoom(L"a");
    withPassword.password = L"secret words";
    withPassword.passwordEnabled = true;
    ASSERT_TRUE(session.UpsertRoom(withPassword, GuestWriteMode::Upsert, {}).Succeeded());
    EXPECT_EQ(links.RequestCount(), 3u); // only the guest of room a
    EXPECT_NE(Stored(L"a", L"p1").inviteQuery, queryBefore);

    // Room switches: none given or unchanged ones change nothing; one the invite carries
    // renews the links.
    const std::uint64_t revision = session.Snapshot().revision;
    ASSERT_TRUE(session.SetRoomOptions(L"a", {}).Succeeded());
    GuestRoomOptions same;
    // Setting an option to the value already stored must count as no change, so the revision stays
    // the same after both calls.
    same.lockSession = StoredRoom(L"a").lockSession;
    ASSERT_TRUE(session.SetRoomOptions(L"a", same).Succeeded());
    EXPECT_EQ(session.Snapshot().revision, revision);
    // This switch does change, but the invite does not carry it, so no link is requested.
    GuestRoomOptions startVideo;
    startVideo.allowParticipantsToStartVideo = !StoredRoom(L"a").allowParticipantsToStartVideo;
    ASSERT_TRUE(session.SetRoomOptions(L"a", startVideo).Succeeded());
    EXPECT_EQ(links.RequestCount(), 3u);
    GuestRoomOptions waiting;
    waiting.waitingRoomEnabled = true;
    // The spaces around the room id are trimmed before the lookup. The waiting room switch is
    // carried by the invite, which brings the count from three to four.
    ASSERT_TRUE(session.SetRoomOptions(L" a ", waiting).Succeeded());
    EXPECT_TRUE(StoredRoom(L"a").waitingRoomEnabled);
    EXPECT_EQ(links.RequestCount(), 4u);
    const GuestResult missing = session.SetRoomOptions(L"nope", waiting);
    EXPECT_EQ(missing.message, L"Guest room was not found.");
    EXPECT_EQ(missing.detail, L"nope");

    // A failing link service leaves the room as it was.
    links.Answer("{}", 500);
    GuestRoomOptions unmute;
    unmute.askAllToUnmute = true;
    // This switch needs new links, and since the service answers with status 500 the option is not
    // stored either. Room and invites therefore cannot drift apart.
    EXPECT_TRUE(session.SetRoomOptions(L"a", unmute).Failed());
    EXPECT_FALSE(StoredRoom(L"a").askAllToUnmute);
    // Gives the service a usable answer again, because the code reset below requests a link of its
    // own.
    links.Answer(R"({"url":"https://HOST/s/Ab12cd34","code":"Ab12cd34","expiresAt":"2027-01-01T00:00:00Z"})");

    // Counted afresh, so the check does not depend on how many requests the failed attempt made.
    const std::size_t beforeReset = links.RequestCount();
    const std::wstring codeBefore = StoredRoom(L"a").roomCode;
    // A new code has 29 characters, starts with "s" and contains no underscore. Guests of the room
    // need new links for it, and "p1" is the only one in room "a", hence one more request.
    ASSERT_TRUE(session.ResetRoomCode(L"a").Succeeded());
    const std::wstring code = StoredRoom(L"a").roomCode;
    EXPECT_EQ(code.size(), 29u);
    EXPECT_EQ(code[0], L's');
    EXPECT_NE(code, codeBefore);
    EXPECT_EQ(code.find(L'_'), std::wstring::npos);
    EXPECT_EQ(links.RequestCount(), beforeReset + 1);
    EXPECT_EQ(session.ResetRoomCode(L"nope").code, GuestErrorCode::NotFound);
}

TEST_F(GuestEdits, DeletingRoomsAndTheQueries)
{
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"a", L"p1"), GuestWriteMode::Upsert, {}).Succeeded());
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"b", L"q1"), GuestWriteMode::Upsert, {}).Succeeded());
    EXPECT_EQ(session.DeleteRoom(L"nope").detail, L"nope");
    // Deleting a room takes its guests with it: "p1" goes and "q1" in room "b" stays. Room "b" is
    // then the last one and can no longer be deleted.
    ASSERT_TRUE(session.DeleteRoom(L"a").Succeeded());
    const GuestSnapshot after = session.Snapshot();
    ASSERT_EQ(after.rooms.size(), 1u);
    ASSERT_EQ(after.participants.size(), 1u);
    EXPECT_EQ(after.participants[0].id, L"q1");
    EXPECT_EQ(session.DeleteRoom(L"b").message, L"At least one Guest room must remain.");

    EXPECT_TRUE(session.HasConfigurationFor(L"c"));
    // Collection ids are compared with case, so "C" does not match "c".
    EXPECT_FALSE(session.HasConfigurationFor(L"C"));
    EXPECT_FALSE(session.IsRoomActive(L"c", L"b")); // not switched on
    EXPECT_FALSE(session.IsRoomActive(L"c", L""));
}

TEST_F(GuestEdits, ParticipantsKeepTheirInvitesAndStages)
{
    EXPECT_EQ(session.UpsertParticipant(Participant(L"a", L"   "), GuestWriteMode::Upsert, {}).message,
              L"Guest participant requires an id, room id and name.");
    GuestParticipantRecord nameless = Participant(L"a", L"p");
    // A name of spaces and a tab counts as empty, just like the blank id above.
    nameless.name = L" \t ";
    EXPECT_EQ(session.UpsertParticipant(nameless, GuestWriteMode::Upsert, {}).message,
              L"Guest participant requires an id, room id and name.");
    const GuestResult noRoom = session.UpsertParticipant(Participant(L"zz", L"p"), GuestWriteMode::Upsert, {});
    EXPECT_EQ(noRoom.message, L"Guest participant room was not found.");
    EXPECT_EQ(noRoom.detail, L"zz");
    EXPECT_EQ(session.UpsertParticipant(Participant(L"a", L"p"), GuestWriteMode::UpdateOnly, {}).code,
              GuestErrorCode::NotFound);
    // Refused edits cost no link, so the checks must come before the request to the service.
    EXPECT_EQ(links.RequestCount(), 0u);

    GuestParticipantRecord odd = Participant(L"a", L"p");
    // The number 9 is not kept: both the stage and the previous stage are stored as Backstage.
    odd.stage = static_cast<GuestParticipantStage>(9);
    ASSERT_TRUE(session.UpsertParticipant(odd, GuestWriteMode::CreateOnly, {}).Succeeded());
    EXPECT_EQ(Stored(L"a", L"p").stage, GuestParticipantStage::Backstage);
    EXPECT_EQ(Stored(L"a", L"p").previousStage, GuestParticipantStage::Backstage);
    EXPECT_EQ(session.UpsertParticipant(odd, GuestWriteMode::CreateOnly, {}).message,
              L"Review the guest profile fields and choose an available target.");
    // A real copy, since the comparisons below call the lookup again. The refused second create
    // has not added a request.
    const GuestParticipantRecord first = Stored(L"a", L"p");
    EXPECT_EQ(links.RequestCount(), 1u);

    // The stored invite stays whatever the caller sends, and a still valid one is reused.
    GuestParticipantRecord renamed = first;
    renamed.inviteUrl = L"https://elsewhere.example/s/zzzzzz";
    renamed.streamId = L"changed";
    ASSERT_TRUE(session.UpsertParticipant(renamed, GuestWriteMode::UpdateOnly, L"c").Succeeded());
    EXPECT_EQ(Stored(L"a", L"p").inviteUrl, first.inviteUrl);
    EXPECT_EQ(Stored(L"a", L"p").streamId, first.streamId);
    EXPECT_EQ(links.RequestCount(), 1u);
    GuestParticipantRecord onScreen = Stored(L"a", L"p");
    onScreen.stage = GuestParticipantStage::OnScreen; // the invite carries the stage
    ASSERT_TRUE(session.UpsertParticipant(onScreen, GuestWriteMode::UpdateOnly, L"c").Succeeded());
    EXPECT_EQ(links.RequestCount(), 2u);
    // The previous stage comes from what was stored before the edit, so going from OnScreen to
    // Disconnected records OnScreen.
    GuestParticipantRecord left = Stored(L"a", L"p");
    left.stage = GuestParticipantStage::Disconnected;
    ASSERT_TRUE(session.UpsertParticipant(left, GuestWriteMode::Upsert, {}).Succeeded());
    EXPECT_EQ(Stored(L"a", L"p").previousStage, GuestParticipantStage::OnScreen);
    GuestParticipantRecord fourK = Stored(L"a", L"p");
    fourK.fourK = true; // the link must take the 4K form
    // Read just before the edit, so this check does not rely on whether the disconnect above
    // requested a link.
    const std::size_t beforeFourK = links.RequestCount();
    ASSERT_TRUE(session.UpsertParticipant(fourK, GuestWriteMode::Upsert, {}).Succeeded());
    EXPECT_EQ(links.RequestCount(), beforeFourK + 1);
    EXPECT_TRUE(Stored(L"a", L"p").inviteUrl.ends_with(L"?4k=true"));

    const GuestResult unknown = session.DeleteParticipant(L"a", L"ghost", {});
    EXPECT_EQ(unknown.message, L"Guest participant was not found.");
    EXPECT_EQ(unknown.detail, L"ghost");
    // A wrong collection is reported as not found even though the guest exists. The next call
    // succeeds with the right collection and with spaces around both ids.
    EXPECT_EQ(session.DeleteParticipant(L"a", L"p", L"other").code, GuestErrorCode::NotFound);
    ASSERT_TRUE(session.DeleteParticipant(L" a ", L" p ", L"c").Succeeded());
    EXPECT_TRUE(session.Snapshot().participants.empty());
}

TEST_F(GuestEdits, EveryRoomCountsTowardsTheGuestLimit)
{
    std::vector<GuestParticipantRecord> twelve;
    for (int i = 0; i < 12; ++i)
    {
        // Even numbers go to room "a" and odd ones to "b", six guests each. Neither room is full
        // alone, so a refusal in both shows that the limit covers the collection's rooms together.
        twelve.push_back(Participant(i % 2 == 0 ? L"a" : L"b", L"p" + std::to_wstring(i)));
    }
    ASSERT_TRUE(
        session.ReplaceConfiguration(L"c", {Room(L"a", L"codeA"), Room(L"b", L"codeB")}, twelve, {}, true, true, 100.0)
            .Succeeded());
    for (const wchar_t* room : {L"a", L"b"})
    {
        EXPECT_EQ(session.UpsertParticipant(Participant(room, L"thirteen"), GuestWriteMode::Upsert, {}).message,
                  L"This room has reached its guest limit. Remove a guest before adding another.");
    }
    // Loading twelve guests without invites requests no links, and neither do the two refused
    // additions.
    EXPECT_EQ(links.RequestCount(), 0u);
}

TEST_F(GuestEdits, ResettingAnInviteGivesTheCardANewIdentity)
{
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"a", L"p1", 4), GuestWriteMode::Upsert, {}).Succeeded());
    ASSERT_TRUE(session.UpsertParticipant(Participant(L"a", L"p2", 5), GuestWriteMode::Upsert, {}).Succeeded());
    // The reset hands the changed configuration to this callback, and its return value tells
    // whether it was saved.
    const auto store = [](const GuestSnapshot&) { return true; };
    GuestResult media;
    // Both pairs are refused before anything changes: the first has no collection, the second
    // reuses the guest's current id as the new one.
    for (const auto& [context, newId] : std::vector<std::pair<std::wstring, std::wstring>>{{L"", L"n"}, {L"c", L"p1"}})
    {
        EXPECT_EQ(session.ResetParticipantInvite(context, L"a", L"p1", newId, store, media).code,
                  GuestErrorCode::InvalidRequest);
    }
    // The new id must also be free, and "p2" belongs to the other guest in the room.
    EXPECT_EQ(session.ResetParticipantInvite(L"c", L"a", L"p1", L"p2", store, media).code,
              GuestErrorCode::InvalidRequest);
    EXPECT_EQ(session.ResetParticipantInvite(L"x", L"a", L"p1", L"n", store, media).code, GuestErrorCode::NotFound);
    const GuestParticipantRecord before = Stored(L"a", L"p1");
    // Taken before the attempt whose save fails, so the check at the end covers both attempts:
    // together they request two links.
    const std::size_t requests = links.RequestCount();
    // When the callback reports that saving failed, the reset fails too and the guest keeps its
    // old id and invite.
    EXPECT_EQ(session
                  .ResetParticipantInvite(
                      L"c", L"a", L"p1", L"n1", [](const GuestSnapshot&) { return false; }, media)
                  .code,
              GuestErrorCode::OperationFailed);
    EXPECT_EQ(Stored(L"a", L"p1").inviteQuery, before.inviteQuery);

    std::vector<std::wstring> persistedIds;
    ASSERT_TRUE(session
                    .ResetParticipantInvite(
                        L"c", L"a", L"p1", L"fresh-one",
                        [&](const GuestSnapshot& configuration)
                        {
                            // The callback must see the configuration as it will be after the
                            // reset: "fresh-one" stands where "p1" was, and "p2" keeps its place.
                            for (const GuestParticipantRecord& p : configuration.participants)
                            {
                                persistedIds.push_back(p.id);
                            }
                            return true;
                        },
                        media)
                    .Succeeded());
    EXPECT_TRUE(media.Succeeded());
    EXPECT_EQ(persistedIds, (std::vector<std::wstring>{L"fresh-one", L"p2"}));
    // Only the identity and invite are new; the name and display order 4 carry over. The stream id
    // is the new id without its dash, "freshone".
    const GuestParticipantRecord reset = Stored(L"a", L"fresh-one");
    EXPECT_EQ(reset.name, before.name);
    EXPECT_EQ(reset.displayOrder, 4);
    EXPECT_EQ(reset.streamId, L"freshone");
    EXPECT_FALSE(reset.inviteUrl.empty());
    EXPECT_NE(reset.inviteQuery, before.inviteQuery);
    EXPECT_EQ(links.RequestCount(), requests + 2);
    // The old id must be gone, otherwise the reset would have added a second card.
    EXPECT_THROW(Stored(L"a", L"p1"), std::runtime_error);
}

TEST_F(GuestEdits, HostInputsAndTheirCards)
{
    GuestParticipantRecord onScreen = Participant(L"a", L"p", 7);
    onScreen.stage = GuestParticipantStage::OnScreen;
    GuestHostInputRecord existing;
    existing.id = L"h-existing";
    existing.name = L"Desk";
    existing.displayOrder = 3;
    // Replaces the fixture's configuration, so from here on there is one room, one guest on screen
    // and one host input.
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {Room(L"a", L"codeA")}, {onScreen}, {existing}, true, true, 100.0)
                    .Succeeded());
    // Returns a copy from a new snapshot, so unlike the fixture's helpers it can be held across
    // further edits.
    const auto input = [&](std::wstring_view id)
    {
        for (const GuestHostInputRecord& record : session.Snapshot().hostInputs)
        {
            if (record.id == id)
            {
                return record;
            }
        }
        throw std::runtime_error("host input missing");
    };
    GuestHostInputRecord added;
    added.id = L"h-new";
    added.name = L"Camera two";
    // A negative order asks the session to choose the position.
    added.displayOrder = -1;
    ASSERT_TRUE(session.UpsertHostInput(added, GuestWriteMode::CreateOnly, {}).Succeeded());
    EXPECT_EQ(input(L"h-new").displayOrder, 8); // after the guest's 7 and the host's 3
    GuestHostInputRecord backstage = added;
    backstage.id = L"h-back";
    backstage.stage = GuestParticipantStage::Backstage;
    ASSERT_TRUE(session.UpsertHostInput(backstage, GuestWriteMode::Upsert, L"c").Succeeded());
    // Positions are counted per stage. No card is on Backstage yet, so this one starts at 0, and
    // the 7 and 8 already given out elsewhere do not matter.
    EXPECT_EQ(input(L"h-back").displayOrder, 0);
    GuestHostInputRecord again = input(L"h-new");
    // Sending a negative order for a stored input must not move it to the end again: it stays at 8
    // while the headline is updated.
    again.displayOrder = -1;
    again.headline = L"Wide";
    ASSERT_TRUE(session.UpsertHostInput(again, GuestWriteMode::UpdateOnly, {}).Succeeded());
    EXPECT_EQ(input(L"h-new").displayOrder, 8);
    EXPECT_EQ(input(L"h-new").headline, L"Wide");
    const GuestResult created = session.UpsertHostInput(again, GuestWriteMode::CreateOnly, {});
    EXPECT_EQ(created.code, GuestErrorCode::InvalidRequest);
    EXPECT_EQ(created.message, L"Choose an available host input and a valid action.");
    GuestHostInputRecord unknown = again;
    unknown.id = L"h-unknown";
    EXPECT_EQ(session.UpsertHostInput(unknown, GuestWriteMode::UpdateOnly, {}).code, GuestErrorCode::NotFound);
    EXPECT_EQ(session.UpsertHostInput(unknown, GuestWriteMode::Upsert, L"other").code, GuestErrorCode::NotFound);

    // Media switches need a card on a stage; a stage and a switch together work.
    ASSERT_TRUE(session.UpdateHostCard(L"h-new", GuestParticipantStage::Removed, {}, {}, {}).Succeeded());
    EXPECT_EQ(session.UpdateHostCard(L"h-new", {}, false, {}, {}).message,
              L"Move this host input to Backstage or On Screen before changing its media controls.");
    // The requested stage counts for the check, so a removed card can return to the screen and
    // have its audio switched off in one call.
    ASSERT_TRUE(session.UpdateHostCard(L"h-new", GuestParticipantStage::OnScreen, false, {}, {}).Succeeded());
    EXPECT_FALSE(input(L"h-new").audioEnabled);
    const std::uint64_t revision = session.Snapshot().revision;
    // Repeats the stored stage and audio value, and the other two switches are already on, so the
    // revision must not move.
    ASSERT_TRUE(session.UpdateHostCard(L"h-new", GuestParticipantStage::OnScreen, false, true, true).Succeeded());
    EXPECT_EQ(session.Snapshot().revision, revision);
    const GuestResult missingCard = session.UpdateHostCard(L"ghost", {}, true, {}, {});
    EXPECT_EQ(missingCard.message, L"Guest host input was not found.");
    EXPECT_EQ(missingCard.detail, L"ghost");

    // This call does not trim the id, so the padded one matches no card and the name stays.
    // Deleting below does trim it.
    session.UpdateHostIdentity(L" h-new ", L"Ann", L"Host");
    EXPECT_EQ(input(L"h-new").name, L"Camera two");
    session.UpdateHostIdentity(L"h-new", L"Ann", L"Host");
    EXPECT_EQ(input(L"h-new").name, L"Ann");
    EXPECT_EQ(input(L"h-new").headline, L"Host");

    const GuestResult gone = session.DeleteHostInput(L"ghost", {});
    EXPECT_EQ(gone.message, L"Guest host input was not found.");
    EXPECT_EQ(gone.detail, L"ghost");
    ASSERT_TRUE(session.DeleteHostInput(L" h-new ", L"c").Succeeded());
    // The loaded "h-existing" and the backstage "h-back" remain.
    EXPECT_EQ(session.Snapshot().hostInputs.size(), 2u);
}

} // namespace
