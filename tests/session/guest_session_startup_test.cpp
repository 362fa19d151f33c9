// The application session's guest session: created at start-up with the saved guest
// configuration of the active collection, given the first-run collection's default
// room, stored back into the workspace database and restored by the next session.

#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;

namespace
{

// With guest false only the core rows are added, and a session built from these tables has no
// guest session: ActiveGuestSession() returns null. The unavailability test depends on that.
ApplicationSessionTables CoreAndGuestRows(bool guest = true)
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    if (guest)
    {
        AppendGuestSessionRows(tables);
    }
    return tables;
}

class GuestSessionStartup : public testing::Test
{
protected:
    // Both variables are redirected before a session is opened, so that data located through HOME
    // or XDG_DATA_HOME ends up in the temporary folder and not in the account that runs the tests.
    GuestSessionStartup()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    // Repeated calls name the same w.db in the fixture's folder, so a session opened after an
    // earlier one was destroyed reads what that one stored. The caller owns the session.
    std::unique_ptr<ApplicationSession> Open(bool guest = true)
    {
        const std::string db = (folder_.Path() / "w.db").string();
        // The path is widened one byte to one wchar_t, which keeps it intact as long as it is
        // plain ASCII.
        return std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(db.begin(), db.end())},
            CoreAndGuestRows(guest));
    }

    static RuntimeResult FirstRun(ApplicationSession& session)
    {
        return session.CreateCoreCollection(L"Show", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                            true, L"", {}, true, false, 0);
    }

    // folder_ has to be declared first: the constructor body reads its path, and because members
    // are destroyed in reverse order the folder outlives the redirected environment and the
    // capture.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
};

TEST_F(GuestSessionStartup, TheSavedConfigurationIsRestoredByTheNextSession)
{
    // Declared outside the inner block because the id read in the first session is compared with
    // the one the second session restores.
    std::wstring collectionId;
    {
        // The inner block limits the first session's life: the unique_ptr destroys it at the
        // closing brace, before the second Open() uses the same database.
        const auto session = Open();
        ASSERT_FALSE(session->Outcome().guestStartupFailed) << session->Outcome().guestStartupMessage;
        GuestArea::GuestSession* guest = session->ActiveGuestSession();
        ASSERT_NE(guest, nullptr);
        // Before the first-run setup there is no collection: the default room only.
        EXPECT_TRUE(guest->Snapshot().collectionId.empty());
        ASSERT_TRUE(FirstRun(*session).Succeeded());
        session->ReadActiveWorkspaceIds(collectionId, nullptr);
        ASSERT_FALSE(collectionId.empty());
        GuestArea::GuestSnapshot snapshot;
        ASSERT_TRUE(session->CopyGuestSnapshot(snapshot).Succeeded());
        EXPECT_EQ(snapshot.collectionId, collectionId);
        ASSERT_EQ(snapshot.rooms.size(), 1u);
        Core::GuestConfigurationSnapshot stored;
        // Read through the core session, not the guest session, so it shows the stored
        // configuration. The test has not called a persist operation yet; creating the collection
        // was enough to store the default room.
        ASSERT_TRUE(session->CoreSession()->LoadGuestConfiguration(stored).Succeeded());
        ASSERT_EQ(stored.rooms.size(), 1u); // the default room was stored back
        EXPECT_EQ(stored.rooms[0].id, L"default-guest-room");

        GuestArea::GuestRoomRecord room;
        room.id = L"studio";
        room.name = L"Studio";
        room.roomCode = L"studioCode";
        room.fps = 25;
        GuestArea::GuestParticipantRecord participant;
        participant.roomId = L"studio";
        participant.id = L"ann";
        participant.name = L"Ann";
        participant.inviteQuery = L"room=studio&4k=true";
        participant.stage = GuestArea::GuestParticipantStage::OnScreen;
        // Replaces the whole configuration the guest session holds. The default room is not in the
        // list, so "studio" is the only room afterwards. The values false and 80.0 come back after
        // the restart as hostAudioEnabled and hostReturnAudioLevelPercent.
        ASSERT_TRUE(
            guest->ReplaceConfiguration(collectionId, {room}, {participant}, {}, false, true, 80.0).Succeeded());
        std::wstring otherCase = collectionId;
        // Makes an id that is sure to differ from the active one: a leading 'c' becomes 'C', any
        // other first character becomes 'c'. For an id starting with 'c' only the case differs, so
        // the comparison must be case-sensitive.
        otherCase[0] = otherCase[0] == L'c' ? L'C' : L'c';
        const RuntimeResult refused = session->PersistGuestConfiguration(otherCase);
        EXPECT_EQ(refused.code, RuntimeCode::NotFound);
        EXPECT_EQ(refused.message, L"The active collection changed before the Guest action could run.");
        ASSERT_TRUE(session->PersistGuestConfiguration(collectionId).Succeeded());
        // A default snapshot names no collection and is refused. The call comes after the
        // successful save, so the restart below also shows that the refusal overwrote nothing.
        GuestArea::GuestSnapshot unnamed;
        EXPECT_EQ(session->PersistGuestConfigurationSnapshot(unnamed, {}).message,
                  L"Guest configuration cannot be saved right now.");
    }

    const auto session = Open();
    ASSERT_FALSE(session->Outcome().guestStartupFailed);
    ASSERT_NE(session->ActiveGuestSession(), nullptr);
    // One snapshot is taken and kept, so that the checks below look at a single state. The test
    // calls no restore operation; opening the session was enough.
    const GuestArea::GuestSnapshot restored = session->ActiveGuestSession()->Snapshot();
    EXPECT_EQ(restored.collectionId, collectionId);
    ASSERT_EQ(restored.rooms.size(), 1u);
    EXPECT_EQ(restored.rooms[0].id, L"studio");
    EXPECT_EQ(restored.rooms[0].fps, 25);
    EXPECT_FALSE(restored.rooms[0].active);
    ASSERT_EQ(restored.participants.size(), 1u);
    EXPECT_EQ(restored.participants[0].stage, GuestArea::GuestParticipantStage::OnScreen);
    EXPECT_TRUE(restored.participants[0].fourK); // derived again from the stored invite query
    EXPECT_FALSE(restored.hostAudioEnabled);
    EXPECT_DOUBLE_EQ(restored.hostReturnAudioLevelPercent, 80.0);
}

TEST_F(GuestSessionStartup, WithoutAGuestSessionTheGuestOperationsAreUnavailable)
{
    const auto session = Open(false);
    EXPECT_EQ(session->ActiveGuestSession(), nullptr);
    // The refusals are not uniform: the configuration and room operations say "Guest service is
    // unavailable.", while the private message returns NotFound with a text of its own.
    EXPECT_EQ(session->RestoreGuestConfigurationFromCore().message, L"Guest service is unavailable.");
    EXPECT_EQ(session->PersistGuestConfiguration({}).message, L"Guest service is unavailable.");
    GuestArea::GuestSnapshot snapshot;
    // Filled in beforehand to show that a failed copy leaves the caller's snapshot as it was.
    snapshot.collectionId = L"kept";
    EXPECT_EQ(session->CopyGuestSnapshot(snapshot).code, RuntimeCode::Failed);
    EXPECT_EQ(snapshot.collectionId, L"kept");
    const RuntimeResult message = session->SendGuestPrivateMessage(L"r", L"p", L"Hi");
    EXPECT_EQ(message.code, RuntimeCode::NotFound);
    EXPECT_EQ(message.message, L"The guest session is unavailable.");
    EXPECT_EQ(session->SetGuestRoomActive(L"r", true).message, L"Guest service is unavailable.");
}

TEST_F(GuestSessionStartup, GuestOperationsStoreTheConfigurationEvenWhenTheyFail)
{
    const auto session = Open();
    ASSERT_TRUE(FirstRun(*session).Succeeded());
    std::wstring collectionId;
    session->ReadActiveWorkspaceIds(collectionId, nullptr);
    GuestArea::GuestSession& guest = *session->ActiveGuestSession();
    GuestArea::GuestRoomRecord second;
    second.id = L"second";
    second.name = L"Second";
    second.roomCode = L"secondCode";
    const GuestArea::GuestSnapshot current = guest.Snapshot();
    // Puts two rooms into the guest session, the default one at index 0 and "second" at index 1,
    // without asking for them to be stored. Finding two stored rooms further down is therefore the
    // work of the failed delete.
    ASSERT_TRUE(
        guest.ReplaceConfiguration(collectionId, {current.rooms[0], second}, {}, current.hostInputs, true, true, 100.0)
            .Succeeded());
    // The failed delete still stores what the guest session holds.
    const RuntimeResult deleted = session->DeleteGuestRoom(L"unknown");
    EXPECT_EQ(deleted.code, RuntimeCode::NotFound);
    Core::GuestConfigurationSnapshot stored;
    ASSERT_TRUE(session->CoreSession()->LoadGuestConfiguration(stored).Succeeded());
    EXPECT_EQ(stored.rooms.size(), 2u);

    GuestArea::GuestParticipantRecord participant;
    participant.roomId = L"second";
    participant.id = L"ann";
    participant.name = L"Ann";
    std::wstring otherCase = collectionId;
    otherCase[0] = otherCase[0] == L'c' ? L'C' : L'c';
    EXPECT_EQ(session->UpsertGuestParticipant(participant, GuestArea::GuestWriteMode::Upsert, otherCase).code,
              RuntimeCode::NotFound);

    GuestArea::GuestHostInputRecord returnScene;
    returnScene.id = L"desk";
    returnScene.name = L"Desk";
    // Written with surrounding spaces and capitals on purpose. The refusal below is about the
    // scene, so the mode was still recognised as a return scene feed.
    returnScene.videoFeedMode = L" Return_Scene ";
    returnScene.returnSceneId = L"no-such-scene";
    const RuntimeResult refused = session->UpsertGuestHostInput(returnScene, GuestArea::GuestWriteMode::Upsert, {});
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Select a standard scene for the host video feed.");

    // The room is configured but was never activated, and muting it is answered as if there were
    // no such room to choose.
    const RuntimeResult mute = session->MuteGuestRoomParticipants(L"second");
    EXPECT_EQ(mute.code, RuntimeCode::NotFound);
    EXPECT_EQ(mute.message, L"Choose an available guest room.");

    // Activation gives every return feed without a layout the active layout, before the
    // room's media (not staged for this program) fails to start.
    std::wstring layoutId;
    session->ReadActiveWorkspaceIds(collectionId, &layoutId);
    // Only the on-screen feed gets a layout. The other two stay unset, so the loop below expects
    // the active layout for them and the untouched value "chosen" here.
    ASSERT_TRUE(session->CoreSession()
                    ->SetSettingValue(L"guest.returnFeed.onScreen.layoutId", Core::SettingValue::Text(L"chosen"))
                    .Succeeded());
    // The padded id does not stop the request early: it fails, yet the feed layouts checked next
    // have been filled in.
    EXPECT_TRUE(session->SetGuestRoomActive(L" second ", true).Failed());
    for (const auto& [key, expected] :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"guest.returnFeed.backstage.layoutId", layoutId},
                                                            {L"guest.returnFeed.onScreen.layoutId", L"chosen"},
                                                            {L"guest.returnFeed.coordinator.layoutId", layoutId}})
    {
        Core::SettingValue value;
        ASSERT_TRUE(session->CoreSession()->GetSettingValue(key, value).Succeeded());
        EXPECT_EQ(value.textValue, expected) << std::string(key.begin(), key.end());
    }
    // Index 1 is "second", as placed by ReplaceConfiguration above; a start that fails must not
    // leave the room marked active.
    EXPECT_FALSE(guest.Snapshot().rooms[1].active);
}

TEST_F(GuestSessionStartup, EachCollectionBringsItsOwnGuestConfiguration)
{
    const auto session = Open();
    ASSERT_TRUE(FirstRun(*session).Succeeded());
    std::wstring first;
    session->ReadActiveWorkspaceIds(first, nullptr);
    GuestArea::GuestSession& guest = *session->ActiveGuestSession();
    GuestArea::GuestRoomRecord extra;
    extra.id = L"extra";
    extra.name = L"Extra";
    extra.roomCode = L"extraCode";
    GuestArea::GuestSnapshot current = guest.Snapshot();
    // With the extra room the first collection has two rooms against one in the second, so the
    // room count tells which configuration is loaded.
    current.rooms.push_back(extra);
    ASSERT_TRUE(guest.ReplaceConfiguration(first, current.rooms, {}, current.hostInputs, true, true, 100.0).Succeeded());
    // Stored before switching away, because the switch replaces what the guest session holds; the
    // two rooms seen on return come from storage.
    ASSERT_TRUE(session->PersistGuestConfiguration(first).Succeeded());

    ASSERT_TRUE(session
                    ->CreateCoreCollection(L"Second", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                           false, L"", {}, true, false, 0)
                    .Succeeded());
    std::wstring second;
    for (const Core::CollectionRecord& collection : session->CoreSession()->AcquireDomainState()->collections)
    {
        // Keeps the last id that is not the first collection's. With two collections that is the
        // new one; if there were no other, second would stay empty and the assertion below would
        // stop the test.
        second = collection.id != first ? collection.id : second;
    }
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(session->SetActiveCoreCollection(second, false).Succeeded());
    // The reference taken before the switch is still used here: the guest session object stays the
    // same and only its configuration is exchanged.
    EXPECT_EQ(guest.Snapshot().collectionId, second);
    EXPECT_EQ(guest.Snapshot().rooms.size(), 1u);
    ASSERT_TRUE(session->SetActiveCoreCollection(first, false).Succeeded());
    EXPECT_EQ(guest.Snapshot().collectionId, first);
    EXPECT_EQ(guest.Snapshot().rooms.size(), 2u);
}

} // namespace
