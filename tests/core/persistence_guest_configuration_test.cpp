/*
 * Checks how guest configurations are saved to and loaded from a real database file through
 * PersistenceSession. Most tests save the snapshot from Sample, sometimes alter rows with direct
 * SQL, and then compare a fresh load or the raw rows with what Sample put in. The fixture opens
 * the session on a temporary folder and adds the collections "col" and "other", so a test can also
 * show that saving one leaves the other alone. Expected orders and counts are tied to the values
 * in Sample, so a change there has to be carried through the tests.
 */
#include "foundation/security/MasterKeyStore.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace KeyStore = Orvex::Platform::SecretProtection::KeyStore;

// Uses the id as the name too and puts it straight between SQL quotes, so it must not contain a
// single quote. 'Host Name' and 'Host Line' are the texts that the load test expects on the host
// input.
std::string Collection(const char* id)
{
    return std::string("INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                       " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                       " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active,"
                       " updated_utc) VALUES ('") +
           id + "', '" + id + "', '', '', '', '', '', '', '', 'Host Name', 'Host Line', '', 0, 'T0');";
}

// Builds a valid snapshot whose records are deliberately not in load order and which sits close to
// the limits that the refusal test crosses. Records are reused between pushes, so a field that is
// not set again carries over unless the record is reset.
GuestConfigurationSnapshot Sample()
{
    GuestConfigurationSnapshot snapshot;
    snapshot.collectionId = L"col";
    snapshot.hostAudioEnabled = false;
    snapshot.hostReturnAudioLevelPercent = 42.5;
    GuestRoomConfigurationRecord room;
    room.id = L"r1";
    room.name = L"Studio";
    room.roomCode = L"abc";
    room.password = L"pw-XYZ";
    room.passwordEnabled = true;
    room.width = 1280;
    room.hideProfilePictures = true;
    room.muteParticipantsOnEntry = false;
    snapshot.rooms.push_back(room);
    room = GuestRoomConfigurationRecord{};
    room.id = L"r2";
    room.name = L"Annex";
    // Differs from the first room's code in case alone and is still accepted, while an exact
    // repeat of "abc" is refused.
    room.roomCode = L"ABC";
    snapshot.rooms.push_back(room);
    GuestHostInputConfigurationRecord input;
    input.id = L"in-b";
    input.name = L"Bee";
    input.videoFeedMode = L"camera";
    input.displayOrder = 1;
    snapshot.hostInputs.push_back(input);
    // The id is the collection id followed by "-host", which marks the host's own input in "col".
    // Its name and headline are given here to show that they are not stored.
    input.id = L"col-host";
    input.name = L"Ignored";
    input.headline = L"Ignored too";
    // Ties with "in-b" on display order, so the order of the two is decided by the stored name.
    input.displayOrder = 1;
    input.stage = 2;
    snapshot.hostInputs.push_back(input);
    input = GuestHostInputConfigurationRecord{};
    input.id = L"in-z";
    input.name = L"Zed";
    input.videoFeedMode = L"scene";
    input.returnSceneId = L"scene-1";
    input.speakerEnabled = false;
    snapshot.hostInputs.push_back(input);
    GuestParticipantConfigurationRecord participant;
    participant.id = L"p1";
    participant.roomId = L"r1";
    participant.name = L"Ann";
    participant.inviteUrl = L"https://example.invalid/i";
    participant.stage = 3;
    participant.displayOrder = 2;
    snapshot.participants.push_back(participant);
    // Keeps the room, invite address and stage of the first participant, but its lower display
    // order puts it ahead of "p1" on load.
    participant.id = L"p2";
    participant.name = L"Bob";
    participant.displayOrder = 1;
    participant.videoEnabled = false;
    snapshot.participants.push_back(participant);
    // Repeats the id "p1" in another room, which is allowed. It also inherits display order 1 and
    // the disabled video from "p2".
    participant.id = L"p1";
    participant.roomId = L"r2";
    participant.name = L"Ann again";
    snapshot.participants.push_back(participant);
    return snapshot;
}

class GuestConfigurationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The data folder and the key store are chosen before the session opens, so that they are
        // in place for everything the session does.
        environment.Set("XDG_DATA_HOME", folder.Path().string());
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::FileOnly);
        ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded());
        Exec(Collection("col"));
        Exec(Collection("other"));
    }
    // The selection is made through a free function and does not end with the fixture, so it is
    // put back for the tests that follow.
    void TearDown() override { KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic); }

    // A failed ASSERT leaves just this helper, not the test that called it, so the statement is
    // printed to show where things went wrong.
    void Exec(const std::string& sql) { ASSERT_TRUE(session.Connection().Execute(sql.c_str()).Succeeded()) << sql; }
    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(session.Connection(), sql); }
    // Every guest row of every collection, without times.
    std::vector<std::string> Dump()
    {
        std::vector<std::string> all;
        for (const char* table :
             {"core_guest_host_state", "core_guest_host_inputs", "core_guest_rooms", "core_guest_participants"})
        {
            // Sorting by the first three columns gives two dumps of equal rows the same order, so
            // they can be compared as plain vectors.
            for (std::string& row : Rows(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3;"))
            {
                // The inner parentheses make a std::string first; without them two character
                // pointers would be added, which does not compile.
                all.push_back(table + ("|" + row));
            }
        }
        return all;
    }

    // Members are destroyed in reverse order, so the session goes before the folder that holds its
    // database.
    TemporaryFolder folder;
    ScopedEnvironment environment;
    PersistenceSession session;
};

TEST_F(GuestConfigurationTest, ACollectionWithoutRowsLoadsTheDefaults)
{
    // Starts from a filled snapshot, so the load has to clear the lists and reset values such as
    // the 42.5 level, not merely leave defaults alone.
    GuestConfigurationSnapshot snapshot = Sample();
    ASSERT_TRUE(session.LoadGuestConfiguration(L"col", snapshot).Succeeded());
    EXPECT_EQ(snapshot.collectionId, L"col");
    EXPECT_TRUE(snapshot.rooms.empty());
    EXPECT_TRUE(snapshot.hostInputs.empty());
    EXPECT_TRUE(snapshot.participants.empty());
    EXPECT_TRUE(snapshot.hostAudioEnabled);
    EXPECT_TRUE(snapshot.hostVideoEnabled);
    EXPECT_EQ(snapshot.hostReturnAudioLevelPercent, 0.0);
}

TEST_F(GuestConfigurationTest, ASavedConfigurationLoadsBackInItsOrderWithTheHostFromTheCollection)
{
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    GuestConfigurationSnapshot loaded;
    ASSERT_TRUE(session.LoadGuestConfiguration(L"col", loaded).Succeeded());

    EXPECT_FALSE(loaded.hostAudioEnabled);
    EXPECT_TRUE(loaded.hostVideoEnabled);
    EXPECT_EQ(loaded.hostReturnAudioLevelPercent, 42.5);

    ASSERT_EQ(loaded.rooms.size(), 2u);
    EXPECT_EQ(loaded.rooms[0].id, L"r2"); // by name: Annex before Studio
    const GuestRoomConfigurationRecord& room = loaded.rooms[1];
    EXPECT_EQ(room.password, L"pw-XYZ");
    EXPECT_EQ(room.roomCode, L"abc");
    EXPECT_EQ(room.width, 1280);
    // Sample never sets a height, so this is the record's default after a round trip.
    EXPECT_EQ(room.height, 1080);
    EXPECT_TRUE(room.passwordEnabled);
    EXPECT_TRUE(room.hideProfilePictures);
    EXPECT_FALSE(room.muteParticipantsOnEntry);
    EXPECT_TRUE(room.playJoinLeaveSound);
    EXPECT_EQ(loaded.rooms[0].password, L"");

    // Display order, then stored name (empty for the host), then id; the host's texts
    // come from the collection.
    ASSERT_EQ(loaded.hostInputs.size(), 3u);
    // "in-z" keeps the default display order and comes before the two inputs with 1. Of those, the
    // host sorts by its empty stored name and so precedes "Bee"; sorted by the loaded "Host Name"
    // it would come after.
    EXPECT_EQ(loaded.hostInputs[0].id, L"in-z");
    EXPECT_EQ(loaded.hostInputs[1].id, L"col-host");
    EXPECT_EQ(loaded.hostInputs[2].id, L"in-b");
    EXPECT_EQ(loaded.hostInputs[1].name, L"Host Name");
    EXPECT_EQ(loaded.hostInputs[1].headline, L"Host Line");
    EXPECT_EQ(loaded.hostInputs[1].stage, 2);
    EXPECT_EQ(loaded.hostInputs[0].returnSceneId, L"scene-1");
    EXPECT_FALSE(loaded.hostInputs[0].speakerEnabled);
    // A lone slash means that both texts are stored as empty strings. A NULL on either side would
    // have made the whole expression NULL.
    EXPECT_EQ(Rows("SELECT name || '/' || headline FROM core_guest_host_inputs WHERE id = 'col-host';"),
              (std::vector<std::string>{"/"}));

    // Room, then display order, name, id; one participant id may sit in two rooms.
    ASSERT_EQ(loaded.participants.size(), 3u);
    // Participants of r1 come before those of r2, although the room list has r2 first, so this
    // order does not follow the room names.
    EXPECT_EQ(loaded.participants[0].id, L"p2");
    EXPECT_FALSE(loaded.participants[0].videoEnabled);
    EXPECT_EQ(loaded.participants[1].id, L"p1");
    EXPECT_EQ(loaded.participants[1].inviteUrl, L"https://example.invalid/i");
    EXPECT_EQ(loaded.participants[1].stage, 3);
    EXPECT_EQ(loaded.participants[2].roomId, L"r2");
}

TEST_F(GuestConfigurationTest, ThePasswordIsSealedAtRestAndAnUnchangedSaveTouchesNoRow)
{
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    const std::string stored = QueryText(session.Connection(), "SELECT password FROM core_guest_rooms WHERE id='r1';");
    EXPECT_TRUE(stored.starts_with("oxsealed1:")) << stored;
    EXPECT_EQ(stored.find("pw-XYZ"), std::string::npos);
    // An empty password is stored as empty text and gets no seal.
    EXPECT_EQ(QueryText(session.Connection(), "SELECT password FROM core_guest_rooms WHERE id='r2';"), "");

    // A fixed time on every row makes a rewrite visible, because a row that is saved again would
    // get a new time.
    Exec("UPDATE core_guest_rooms SET updated_utc='T0'; UPDATE core_guest_host_inputs SET updated_utc='T0';"
         " UPDATE core_guest_participants SET updated_utc='T0'; UPDATE core_guest_host_state SET updated_utc='T0';");
    const std::vector<std::string> before = Dump();
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    EXPECT_EQ(Dump(), before);

    GuestConfigurationSnapshot changed = Sample();
    changed.rooms[0].password = L"pw-NEW";
    ASSERT_TRUE(session.SaveGuestConfiguration(changed).Succeeded());
    // The time is tracked per row: r1 is written again for its new password, while r2 keeps 'T0'.
    EXPECT_EQ(Rows("SELECT id FROM core_guest_rooms WHERE updated_utc <> 'T0';"), (std::vector<std::string>{"r1"}));
    GuestConfigurationSnapshot loaded;
    ASSERT_TRUE(session.LoadGuestConfiguration(L"col", loaded).Succeeded());
    // Index 0 in Sample and index 1 here are both r1, since loading sorts Annex ahead of Studio.
    EXPECT_EQ(loaded.rooms[1].password, L"pw-NEW");
}

TEST_F(GuestConfigurationTest, APlainPasswordFromAnEarlierWriteLoadsAndIsSealedByTheNextSave)
{
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    // Writes past the session to get an unsealed value into the column.
    Exec("UPDATE core_guest_rooms SET password = 'legacy-pw' WHERE id = 'r1';");
    GuestConfigurationSnapshot loaded;
    ASSERT_TRUE(session.LoadGuestConfiguration(L"col", loaded).Succeeded());
    EXPECT_EQ(loaded.rooms[1].password, L"legacy-pw");

    // The password in the snapshot equals the stored text, yet the row must still be written. A
    // save that skipped rows just because the passwords match would leave this one in plain text.
    ASSERT_TRUE(session.SaveGuestConfiguration(loaded).Succeeded());
    const std::string stored = QueryText(session.Connection(), "SELECT password FROM core_guest_rooms WHERE id='r1';");
    EXPECT_TRUE(stored.starts_with("oxsealed1:"));
    EXPECT_EQ(stored.find("legacy-pw"), std::string::npos);
    ASSERT_TRUE(session.LoadGuestConfiguration(L"col", loaded).Succeeded());
    EXPECT_EQ(loaded.rooms[1].password, L"legacy-pw");
}

TEST_F(GuestConfigurationTest, ASealedPasswordThatCannotBeOpenedFailsTheLoad)
{
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    const std::string stored = QueryText(session.Connection(), "SELECT password FROM core_guest_rooms WHERE id='r1';");
    // A damaged seal, a seal that is not base64url, and a seal of another key.
    std::string damaged = stored;
    char& middle = damaged[damaged.size() / 2];
    // Swaps in a different letter even when the character is already 'A', so the value is sure to
    // differ from the stored one. Both letters belong to the base64url alphabet.
    middle = middle == 'A' ? 'B' : 'A';
    // The last value is the bare prefix with nothing behind it. The prefix alone is enough for a
    // value to be treated as sealed, so it fails and is not taken for a plain password.
    for (const std::string& value : {damaged, std::string("oxsealed1:!!"), std::string("oxsealed1:")})
    {
        Exec("UPDATE core_guest_rooms SET password = '" + value + "' WHERE id = 'r1';");
        GuestConfigurationSnapshot loaded;
        const CoreResult result = session.LoadGuestConfiguration(L"col", loaded);
        EXPECT_EQ(result.code, CoreErrorCode::SecurityFailed) << value;
        EXPECT_EQ(result.message, L"The secret could not be unlocked on this device.");
        // Whatever rooms the failed load leaves behind, none may show the stored text as its
        // password. Widening character by character is enough because the values are ASCII.
        for (const GuestRoomConfigurationRecord& room : loaded.rooms)
        {
            EXPECT_NE(room.password, std::wstring(value.begin(), value.end()));
        }
    }
}

TEST_F(GuestConfigurationTest, AnInvalidSnapshotIsRefusedBeforeAnythingIsWritten)
{
    // Filling both collections first means that the dump would also reveal a refused save that had
    // touched the other one.
    GuestConfigurationSnapshot saved = Sample();
    saved.collectionId = L"other";
    ASSERT_TRUE(session.SaveGuestConfiguration(saved).Succeeded());
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());
    const std::vector<std::string> before = Dump();

    // Each entry breaks one rule in a fresh Sample: an empty required text, a repeated id or room
    // code, or a participant in an unknown room. Setting participants[1] to "p1" fails because
    // participants[0] has that id in the same room.
    const std::vector<std::function<void(GuestConfigurationSnapshot&)>> breakages = {
        [](auto& s) { s.rooms[0].roomCode.clear(); },
        [](auto& s) { s.rooms[1].name.clear(); },
        [](auto& s) { s.rooms[1].id = L"r1"; },
        [](auto& s) { s.rooms[1].roomCode = L"abc"; },
        [](auto& s) { s.hostInputs[0].videoFeedMode.clear(); },
        [](auto& s) { s.hostInputs[2].id = L"in-b"; },
        [](auto& s) { s.participants[0].name.clear(); },
        [](auto& s) { s.participants[0].roomId = L"r9"; },
        [](auto& s) { s.participants[1].id = L"p1"; },
        // A room that exists only in the database does not count.
        [](auto& s) {
            // Removes r2 and the participant that used it, then moves "p1" there. The earlier save
            // left r2 in the database, so a check against stored rows would wrongly accept this.
            s.rooms.pop_back();
            s.participants.pop_back();
            s.participants[0].roomId = L"r2";
        },
    };
    for (std::size_t i = 0; i < breakages.size(); ++i)
    {
        GuestConfigurationSnapshot broken = Sample();
        breakages[i](broken);
        // The index is printed on failure and is the position of the entry in the list above.
        EXPECT_EQ(session.SaveGuestConfiguration(broken).code, CoreErrorCode::InvalidState) << i;
        EXPECT_EQ(Dump(), before) << i;
    }
}

TEST_F(GuestConfigurationTest, AnEmptySnapshotClearsOnlyItsCollectionAndKeepsAHostStateRow)
{
    // Both collections hold the same room, input and participant ids, so a delete that matched on
    // id alone would show up in the counts below.
    GuestConfigurationSnapshot other = Sample();
    other.collectionId = L"other";
    ASSERT_TRUE(session.SaveGuestConfiguration(other).Succeeded());
    ASSERT_TRUE(session.SaveGuestConfiguration(Sample()).Succeeded());

    GuestConfigurationSnapshot empty;
    empty.collectionId = L"col";
    ASSERT_TRUE(session.SaveGuestConfiguration(empty).Succeeded());
    // GROUP BY gives no line for a collection without rows, so the absence of "col" means that its
    // rooms are gone.
    EXPECT_EQ(Rows("SELECT collection_id, COUNT(*) FROM core_guest_rooms GROUP BY 1;"),
              (std::vector<std::string>{"other|2"}));
    EXPECT_EQ(Rows("SELECT collection_id, COUNT(*) FROM core_guest_participants GROUP BY 1;"),
              (std::vector<std::string>{"other|3"}));
    EXPECT_EQ(Rows("SELECT collection_id, COUNT(*) FROM core_guest_host_inputs GROUP BY 1;"),
              (std::vector<std::string>{"other|3"}));
    // The row for "col" remains with both flags back at 1, the snapshot's defaults, while "other"
    // keeps the disabled audio from Sample.
    EXPECT_EQ(Rows("SELECT collection_id, host_audio_enabled, host_video_enabled FROM core_guest_host_state"
                   " ORDER BY 1;"),
              (std::vector<std::string>{"col|1|1", "other|0|1"}));
}

// Does without the fixture because it needs a session that has not been opened yet.
TEST(GuestConfigurationArgumentsTest, ClosedSessionsAndMissingCollectionsAreRefused)
{
    TemporaryFolder folder;
    PersistenceSession session;
    GuestConfigurationSnapshot snapshot = Sample();
    EXPECT_EQ(session.LoadGuestConfiguration(L"col", snapshot).code, CoreErrorCode::NotOpen);
    // The snapshot was filled beforehand, so even a refused load empties it and leaves no old
    // rooms for the caller to mistake for loaded ones.
    EXPECT_TRUE(snapshot.rooms.empty());
    EXPECT_EQ(session.SaveGuestConfiguration(Sample()).code, CoreErrorCode::NotOpen);

    // Opened before the argument checks, since a closed session answers NotOpen and would hide
    // them.
    ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded());
    EXPECT_EQ(session.LoadGuestConfiguration(L"", snapshot).messageKey, L"native.PersistenceSession.b73f3787313c");
    GuestConfigurationSnapshot unnamed = Sample();
    unnamed.collectionId.clear();
    const CoreResult saved = session.SaveGuestConfiguration(unnamed);
    EXPECT_EQ(saved.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(saved.messageKey, L"native.ad4ace7f48fbe80f");
}

} // namespace
