// The guest configuration of one collection: host state, host inputs, rooms and
// participants, loaded whole and saved whole through the row synchronization.
//
// Room passwords are sealed at rest. The column holds kSealedPrefix followed by the
// sealed bytes in base64url; any other non-empty value is a password written before
// sealing existed, read as it stands and sealed by the next save. A prefixed value
// that cannot be opened is a failure, never mistaken for the password itself.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/StatementBinder.h"
#include "runtime/core/persistence/WipedBuffers.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/security/SecureErase.h"
#include "foundation/security/SecretProtection.h"
#include "foundation/text/TextEncoding.h"

#include <map>
#include <set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Loads and saves one collection's guest setup as a single snapshot spread over four tables.
// Loading fills the snapshot table by table and turns each stored room password back into plain
// text. Saving first checks the snapshot on its own, then, inside one transaction, reads the
// stored passwords, opens the four table partitions for the collection and inserts the snapshot's
// rows through the row synchronization. The name and headline of the collection's own host input
// live in the collection row, so loading takes them from there and saving leaves them blank. Both
// session methods hold databaseLock_ throughout and need an open connection and a collection id.
constexpr std::wstring_view kPasswordPurpose = L"guest.room.password";
// OpenPassword tells sealed values from plain ones by this text alone. If it were changed, values
// already sealed would be read as if they were the passwords themselves.
constexpr std::string_view kSealedPrefix = "oxsealed1:";

// Used both when the base64url text does not decode and when the sealed bytes cannot be opened, so
// the two look alike to the caller.
CoreResult UnlockFailure()
{
    return CoreFailure(CoreErrorCode::SecurityFailed, L"The secret could not be unlocked on this device.");
}

// The stored column (UTF-8) to the plain password.
CoreResult OpenPassword(const std::string& stored, std::wstring& password)
{
    password.clear();
    // An empty column means the room has no password. SealPassword writes the same form, so an
    // empty password passes through save and load without being sealed.
    if (stored.empty())
    {
        return CoreOk();
    }
    // Without the prefix the value is the password itself and only needs converting. Since
    // StoredPasswordFor reuses only prefixed values, such a row gets a sealed value at the next
    // save.
    if (!stored.starts_with(kSealedPrefix))
    {
        if (!Text::TryUtf8ToWide(stored, password))
        {
            return CoreFailure(CoreErrorCode::InvalidData, L"The protected secret payload is invalid.");
        }
        return CoreOk();
    }
    std::vector<std::byte> sealed;
    // Only the part after the prefix is base64url; the colon that ends the prefix is not in that
    // alphabet, so leaving it in would spoil the decoding.
    if (!Security::Base64UrlDecode(std::string_view(stored).substr(kSealedPrefix.size()), sealed))
    {
        return UnlockFailure();
    }
    WipedBytes plain;
    if (!::Orvex::Platform::SecretProtection::Unprotect(sealed, kPasswordPurpose, plain.bytes).succeeded)
    {
        return UnlockFailure();
    }
    // The view reads the opened bytes in place, so no further copy of the password is made before
    // the conversion. It is valid only as long as plain is.
    const std::string_view utf8(reinterpret_cast<const char*>(plain.bytes.data()), plain.bytes.size());
    if (!Text::TryUtf8ToWide(utf8, password))
    {
        // A conversion that fails midway may have written something, so the output is emptied
        // before the failure is returned.
        password.clear();
        return CoreFailure(CoreErrorCode::InvalidData, L"The protected secret payload is invalid.");
    }
    return CoreOk();
}

// The reverse of OpenPassword: the password goes to UTF-8, is sealed, and is stored as the prefix
// followed by base64url. For a password abc the column holds oxsealed1: and then the encoded
// sealed bytes, with abc itself nowhere in it. Because stored is cleared first and filled last, a
// failure leaves it empty.
CoreResult SealPassword(std::wstring_view password, std::string& stored)
{
    stored.clear();
    if (password.empty())
    {
        return CoreOk();
    }
    WipedText utf8;
    if (!Text::TryWideToUtf8(password, utf8.text))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected secret is not valid text.");
    }
    std::vector<std::byte> sealed;
    const auto* first = reinterpret_cast<const std::byte*>(utf8.text.data());
    // The purpose given here has to be the one OpenPassword passes to Unprotect, so changing the
    // constant would cut off passwords sealed before the change.
    if (!::Orvex::Platform::SecretProtection::Protect(std::span(first, utf8.text.size()), kPasswordPurpose, sealed)
             .succeeded)
    {
        return CoreFailure(CoreErrorCode::SecurityFailed, L"Core protected secret could not be sealed.");
    }
    stored.assign(kSealedPrefix);
    stored += Security::Base64UrlEncode(sealed);
    return CoreOk();
}

// Binds the collection id to parameter 1, so the SQL passed in must have that as its first
// placeholder. Further placeholders would be left for the caller to bind.
CoreResult PrepareWithCollection(SQLiteConnection& connection, const char* sql, std::wstring_view collectionId,
                                 SQLiteStatement& statement)
{
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    return statement.BindText(1, collectionId);
}

// The detail carries the id or room code that caused the refusal, where there is one; incomplete
// records are refused without it.
CoreResult Refuse(const wchar_t* message, std::wstring detail = {})
{
    return CoreFailure(CoreErrorCode::InvalidState, message, std::move(detail));
}

// Checks the snapshot against itself only, without reading the database, so a clash with another
// collection is not noticed here. Rooms go first because the participant check looks up their ids.
// It stops at the first problem, and empty lists pass.
CoreResult CheckSnapshot(const GuestConfigurationSnapshot& snapshot)
{
    std::set<std::wstring> roomIds;
    std::set<std::wstring> roomCodes;
    for (const GuestRoomConfigurationRecord& room : snapshot.rooms)
    {
        if (room.id.empty() || room.name.empty() || room.roomCode.empty())
        {
            return Refuse(L"Core Persistence refused an incomplete guest room configuration.");
        }
        if (!roomIds.insert(room.id).second)
        {
            return Refuse(L"Core Persistence refused duplicate guest room ids.", room.id);
        }
        // Codes are compared exactly as written, so ab12 and AB12 count as two different codes.
        if (!roomCodes.insert(room.roomCode).second)
        {
            return Refuse(L"Core Persistence refused duplicate guest room codes.", room.roomCode);
        }
    }
    std::set<std::wstring> inputIds;
    for (const GuestHostInputConfigurationRecord& input : snapshot.hostInputs)
    {
        if (input.id.empty() || input.name.empty() || input.videoFeedMode.empty())
        {
            return Refuse(L"Core Persistence refused an incomplete guest host input configuration.");
        }
        if (!inputIds.insert(input.id).second)
        {
            return Refuse(L"Core Persistence refused duplicate guest host input ids.", input.id);
        }
    }
    // A participant is identified by room and id together. The same id p1 may appear in rooms r1
    // and r2, but a second p1 in r1 is refused.
    std::set<std::pair<std::wstring, std::wstring>> participantKeys;
    for (const GuestParticipantConfigurationRecord& participant : snapshot.participants)
    {
        if (participant.roomId.empty() || participant.id.empty() || participant.name.empty())
        {
            return Refuse(L"Core Persistence refused an incomplete guest participant configuration.");
        }
        // A participant may only name a room of this same snapshot; a room that exists only in the
        // database does not count.
        if (!roomIds.contains(participant.roomId))
        {
            return Refuse(L"Core Persistence refused a guest participant without a valid room.", participant.id);
        }
        if (!participantKeys.emplace(participant.roomId, participant.id).second)
        {
            return Refuse(L"Core Persistence refused duplicate guest participant ids.", participant.id);
        }
    }
    return CoreOk();
}

// The stored password column of every room of the collection, by room id. Sealing
// draws a fresh nonce, so a password that has not changed keeps its stored form and
// its row stays untouched.
CoreResult LoadStoredPasswords(SQLiteConnection& connection, std::wstring_view collectionId,
                               std::map<std::wstring, std::string>& stored)
{
    SQLiteStatement statement;
    if (CoreResult prepared = PrepareWithCollection(
            connection, "SELECT id, password FROM core_guest_rooms WHERE collection_id = ?;", collectionId, statement);
        prepared.Failed())
    {
        return prepared;
    }
    // The loop ends both after the last row and on an error, and stepped tells which, so it has to
    // be returned rather than a plain success. The same pattern is used by the loading code below.
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        // The column is taken as raw UTF-8 and not opened here, because the save must be able to
        // write back the very same text.
        stored.emplace(statement.ColumnText(0), statement.ColumnUtf8(1));
    }
    return stepped;
}

// The sealed column for a room: the stored one when it is already sealed and opens to
// the same password, else a new seal.
CoreResult StoredPasswordFor(const GuestRoomConfigurationRecord& room,
                             const std::map<std::wstring, std::string>& previous, std::string& stored)
{
    // A new room has no earlier value, and an older plain value lacks the prefix. Both skip the
    // comparison and go straight to sealing, even if the password is unchanged.
    if (const auto found = previous.find(room.id);
        found != previous.end() && found->second.starts_with(kSealedPrefix))
    {
        // Holds the earlier password in plain form for the comparison, so it is erased on the path
        // that reuses the value and on the path that does not. The erase length is in bytes, hence
        // the factor sizeof(wchar_t).
        std::wstring current;
        // A stored value that no longer opens is not an error here: the password in the snapshot
        // is sealed afresh and takes its place.
        if (OpenPassword(found->second, current).Succeeded() && current == room.password)
        {
            ::Orvex::Platform::Foundation::SecureErase(current.data(), current.size() * sizeof(wchar_t));
            stored = found->second;
            return CoreOk();
        }
        ::Orvex::Platform::Foundation::SecureErase(current.data(), current.size() * sizeof(wchar_t));
    }
    // Also covers a removed password. If the old value opens to abc and the room now has an empty
    // one, the comparison fails and SealPassword returns an empty column.
    return SealPassword(room.password, stored);
}

} // namespace

// Replaces the caller's snapshot rather than merging into it. The reset comes before the checks,
// and a later failure can leave it partly filled, so its contents count only when the result is a
// success.
CoreResult PersistenceSession::LoadGuestConfiguration(std::wstring_view collectionId,
                                                      GuestConfigurationSnapshot& snapshot)
{
    const std::lock_guard lock(databaseLock_);
    snapshot = GuestConfigurationSnapshot{};
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core guest configuration cannot be loaded before Persistence opens.");
    }
    if (collectionId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.PersistenceSession.b73f3787313c");
    }
    snapshot.collectionId.assign(collectionId);

    {
        SQLiteStatement statement;
        if (CoreResult prepared = PrepareWithCollection(connection_,
                                                        "SELECT host_audio_enabled, host_video_enabled, "
                                                        "host_return_audio_level_percent FROM core_guest_host_state "
                                                        "WHERE collection_id = ?;",
                                                        collectionId, statement);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        // A collection without a host state row is not an error; the three fields then keep the
        // defaults of a new snapshot.
        if (statement.StepRow(stepped))
        {
            snapshot.hostAudioEnabled = statement.ColumnInt(0) != 0;
            snapshot.hostVideoEnabled = statement.ColumnInt(1) != 0;
            snapshot.hostReturnAudioLevelPercent = statement.ColumnDouble(2);
        }
        // No row and a failed step both make StepRow return false, so the result has to be looked
        // at before moving on to the next table.
        if (stepped.Failed())
        {
            return stepped;
        }
    }
    {
        SQLiteStatement statement;
        // The collection's own host input is the one whose id is the collection id plus -host, so
        // c1-host for collection c1. Its name and headline come from the collection row, while its
        // other fields come from its own row. Since this is an inner join, no host inputs are
        // returned if the collection row is missing. The ordering uses the name stored in the
        // input row, which SaveGuestConfiguration leaves blank for that host.
        if (CoreResult prepared = PrepareWithCollection(
                connection_,
                "SELECT i.id, CASE WHEN i.id = c.id || '-host' THEN c.host_name ELSE i.name END, "
                "CASE WHEN i.id = c.id || '-host' THEN c.host_headline ELSE i.headline END, i.video_feed_mode, "
                "i.camera_id, i.return_scene_id, i.audio_input_id, i.stage, i.audio_enabled, i.video_enabled, "
                "i.speaker_enabled, i.display_order, i.image FROM core_guest_host_inputs AS i "
                "JOIN core_collections AS c ON c.id = i.collection_id WHERE i.collection_id = ? "
                "ORDER BY i.display_order, i.name, i.id;",
                collectionId, statement);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        while (statement.StepRow(stepped))
        {
            GuestHostInputConfigurationRecord& input = snapshot.hostInputs.emplace_back();
            // Column numbers here and in the loops below follow the order of the SELECT list,
            // counted from 0. Adding a column in the middle shifts those after it.
            input.id = statement.ColumnText(0);
            input.name = statement.ColumnText(1);
            input.headline = statement.ColumnText(2);
            input.videoFeedMode = statement.ColumnText(3);
            input.cameraId = statement.ColumnText(4);
            input.returnSceneId = statement.ColumnText(5);
            input.audioInputId = statement.ColumnText(6);
            input.stage = statement.ColumnInt(7);
            input.audioEnabled = statement.ColumnInt(8) != 0;
            input.videoEnabled = statement.ColumnInt(9) != 0;
            input.speakerEnabled = statement.ColumnInt(10) != 0;
            input.displayOrder = statement.ColumnInt64(11);
            input.image = statement.ColumnText(12);
        }
        if (stepped.Failed())
        {
            return stepped;
        }
    }
    {
        SQLiteStatement statement;
        // Ordered by name with the id as tie-breaker, so rooms that share a name keep a fixed
        // order from one load to the next.
        if (CoreResult prepared = PrepareWithCollection(
                connection_,
                "SELECT id, name, room_code, password, width, height, fps, password_enabled, waiting_room_enabled, "
                "lock_session, ask_all_to_unmute, mute_participants_on_entry, allow_participants_to_unmute, "
                "allow_participants_to_rename, allow_participants_to_start_video, play_join_leave_sound, "
                "hide_profile_pictures FROM core_guest_rooms WHERE collection_id = ? ORDER BY name, id;",
                collectionId, statement);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        while (statement.StepRow(stepped))
        {
            // The room is built on the side and added only when complete, so one whose password
            // could not be opened does not end up in the snapshot.
            GuestRoomConfigurationRecord room;
            room.id = statement.ColumnText(0);
            room.name = statement.ColumnText(1);
            room.roomCode = statement.ColumnText(2);
            WipedText stored{statement.ColumnUtf8(3)};
            // A single password that cannot be opened fails the whole load. Going on with an empty
            // one would let the next save write that over the sealed value.
            if (CoreResult opened = OpenPassword(stored.text, room.password); opened.Failed())
            {
                return opened;
            }
            room.width = statement.ColumnInt(4);
            room.height = statement.ColumnInt(5);
            room.fps = statement.ColumnInt(6);
            room.passwordEnabled = statement.ColumnInt(7) != 0;
            room.waitingRoomEnabled = statement.ColumnInt(8) != 0;
            room.lockSession = statement.ColumnInt(9) != 0;
            room.askAllToUnmute = statement.ColumnInt(10) != 0;
            room.muteParticipantsOnEntry = statement.ColumnInt(11) != 0;
            room.allowParticipantsToUnmute = statement.ColumnInt(12) != 0;
            room.allowParticipantsToRename = statement.ColumnInt(13) != 0;
            room.allowParticipantsToStartVideo = statement.ColumnInt(14) != 0;
            room.playJoinLeaveSound = statement.ColumnInt(15) != 0;
            room.hideProfilePictures = statement.ColumnInt(16) != 0;
            snapshot.rooms.push_back(std::move(room));
        }
        if (stepped.Failed())
        {
            return stepped;
        }
    }
    // Participants are sorted by room first and then by display order within it, with name and id
    // settling ties, so each room's people come out as one run.
    SQLiteStatement statement;
    if (CoreResult prepared = PrepareWithCollection(
            connection_,
            "SELECT id, room_id, name, invite_url, invite_code, invite_query, invite_expires_at, stream_id, headline, "
            "image, stage, previous_stage, audio_enabled, video_enabled, speaker_enabled, display_order "
            "FROM core_guest_participants WHERE collection_id = ? ORDER BY room_id, display_order, name, id;",
            collectionId, statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        GuestParticipantConfigurationRecord& participant = snapshot.participants.emplace_back();
        // The id is read before the room id here, whereas the INSERT in SaveGuestConfiguration
        // binds the room id first. The two lists must not be matched up by position.
        participant.id = statement.ColumnText(0);
        participant.roomId = statement.ColumnText(1);
        participant.name = statement.ColumnText(2);
        participant.inviteUrl = statement.ColumnText(3);
        participant.inviteCode = statement.ColumnText(4);
        participant.inviteQuery = statement.ColumnText(5);
        participant.inviteExpiresAt = statement.ColumnText(6);
        participant.streamId = statement.ColumnText(7);
        participant.headline = statement.ColumnText(8);
        participant.image = statement.ColumnText(9);
        participant.stage = statement.ColumnInt(10);
        participant.previousStage = statement.ColumnInt(11);
        participant.audioEnabled = statement.ColumnInt(12) != 0;
        participant.videoEnabled = statement.ColumnInt(13) != 0;
        participant.speakerEnabled = statement.ColumnInt(14) != 0;
        participant.displayOrder = statement.ColumnInt64(15);
    }
    return stepped;
}

// The snapshot is the complete wanted state of the collection, not a set of changes. Checks that
// need no database access come before the transaction, so a refused snapshot leaves the stored
// rows as they were.
CoreResult PersistenceSession::SaveGuestConfiguration(const GuestConfigurationSnapshot& snapshot)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core guest configuration cannot be saved before Persistence opens.");
    }
    if (snapshot.collectionId.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ad4ace7f48fbe80f");
    }
    if (CoreResult checked = CheckSnapshot(snapshot); checked.Failed())
    {
        return checked;
    }
    const std::wstring& collectionId = snapshot.collectionId;
    // Each failed step returns at once from the lambda, which hands its result to
    // ExecuteTransaction as the outcome of the whole save.
    return ExecuteTransaction([&]() -> CoreResult {
        // Read before the room partition is prepared and its rows are written, since the earlier
        // column values are needed to decide which seals can be kept.
        std::map<std::wstring, std::string> previousPasswords;
        if (CoreResult loaded = LoadStoredPasswords(connection_, collectionId, previousPasswords); loaded.Failed())
        {
            return loaded;
        }
        WorkspaceRowSynchronization synchronization(connection_);
        if (CoreResult begun = synchronization.Begin(false); begun.Failed())
        {
            return begun;
        }
        // All four tables are prepared before the first insert, and regardless of what the
        // snapshot holds, so a list that has become empty is covered as well. Participants come
        // before the rooms they refer to; the inserts below run in the opposite order, ending with
        // participants.
        for (const char* table :
             {"core_guest_participants", "core_guest_rooms", "core_guest_host_inputs", "core_guest_host_state"})
        {
            if (CoreResult prepared = synchronization.PreparePartition(table, "collection_id", collectionId);
                prepared.Failed())
            {
                return prepared;
            }
        }
        {
            SQLiteStatement statement;
            // The time stamp is worked out by SQLite inside the statement, so there are five
            // columns but four values to bind. The other three inserts do the same.
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_guest_host_state(collection_id, host_audio_enabled, host_video_enabled, "
                    "host_return_audio_level_percent, updated_utc) VALUES (?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // The binder calls carry no positions, so their order has to match the column list
            // exactly. Swapping the two flags would still run but store them the wrong way round.
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(collectionId)
                                         .Flag(snapshot.hostAudioEnabled)
                                         .Flag(snapshot.hostVideoEnabled)
                                         .Double(snapshot.hostReturnAudioLevelPercent)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        // Must be built the same way as in the query of LoadGuestConfiguration, which joins the
        // collection id and -host in SQL. If the two differed, the host's name would be blanked
        // here and not filled in again on load.
        const std::wstring hostInputId = collectionId + L"-host";
        for (const GuestHostInputConfigurationRecord& input : snapshot.hostInputs)
        {
            const bool host = input.id == hostInputId;
            SQLiteStatement statement;
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_guest_host_inputs(collection_id, id, name, headline, video_feed_mode, camera_id, "
                    "return_scene_id, audio_input_id, stage, audio_enabled, video_enabled, speaker_enabled, "
                    "display_order, image, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // For the collection's own host, name and headline are stored empty because loading
            // takes them from the collection row. Whatever the snapshot holds in those two fields
            // is not written by this method.
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(collectionId)
                                         .Text(input.id)
                                         .Text(host ? std::wstring_view() : std::wstring_view(input.name))
                                         .Text(host ? std::wstring_view() : std::wstring_view(input.headline))
                                         .Text(input.videoFeedMode)
                                         .Text(input.cameraId)
                                         .Text(input.returnSceneId)
                                         .Text(input.audioInputId)
                                         .Int(input.stage)
                                         .Flag(input.audioEnabled)
                                         .Flag(input.videoEnabled)
                                         .Flag(input.speakerEnabled)
                                         .Int64(input.displayOrder)
                                         .Text(input.image)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        for (const GuestRoomConfigurationRecord& room : snapshot.rooms)
        {
            WipedText password;
            // Gives back the earlier column text when the password is the same. A new seal would
            // differ even for an equal password, and the row would then look changed.
            if (CoreResult sealed = StoredPasswordFor(room, previousPasswords, password.text); sealed.Failed())
            {
                return sealed;
            }
            SQLiteStatement statement;
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_guest_rooms(collection_id, id, name, room_code, password, width, height, fps, "
                    "password_enabled, waiting_room_enabled, lock_session, ask_all_to_unmute, "
                    "mute_participants_on_entry, allow_participants_to_unmute, allow_participants_to_rename, "
                    "allow_participants_to_start_video, play_join_leave_sound, hide_profile_pictures, updated_utc) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // There are 18 values for 19 columns, the last being the time stamp. The password goes
            // through Utf8 because it is already in its stored form, unlike the wide strings
            // around it.
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(collectionId)
                                         .Text(room.id)
                                         .Text(room.name)
                                         .Text(room.roomCode)
                                         .Utf8(password.text)
                                         .Int(room.width)
                                         .Int(room.height)
                                         .Int(room.fps)
                                         .Flag(room.passwordEnabled)
                                         .Flag(room.waitingRoomEnabled)
                                         .Flag(room.lockSession)
                                         .Flag(room.askAllToUnmute)
                                         .Flag(room.muteParticipantsOnEntry)
                                         .Flag(room.allowParticipantsToUnmute)
                                         .Flag(room.allowParticipantsToRename)
                                         .Flag(room.allowParticipantsToStartVideo)
                                         .Flag(room.playJoinLeaveSound)
                                         .Flag(room.hideProfilePictures)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        // Comes after the rooms, so the room a participant names has already been inserted.
        // CheckSnapshot made sure that it is part of this snapshot.
        for (const GuestParticipantConfigurationRecord& participant : snapshot.participants)
        {
            SQLiteStatement statement;
            if (CoreResult prepared = synchronization.Prepare(
                    "INSERT INTO core_guest_participants(collection_id, room_id, id, name, invite_url, invite_code, "
                    "invite_query, invite_expires_at, stream_id, headline, image, stage, previous_stage, "
                    "audio_enabled, video_enabled, speaker_enabled, display_order, updated_utc) VALUES (?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    statement);
                prepared.Failed())
            {
                return prepared;
            }
            // The 17 values start with collection, room and participant id. All three ids are
            // text, so a mix-up among them would bind without complaint.
            if (CoreResult stepped = StatementBinder(statement)
                                         .Text(collectionId)
                                         .Text(participant.roomId)
                                         .Text(participant.id)
                                         .Text(participant.name)
                                         .Text(participant.inviteUrl)
                                         .Text(participant.inviteCode)
                                         .Text(participant.inviteQuery)
                                         .Text(participant.inviteExpiresAt)
                                         .Text(participant.streamId)
                                         .Text(participant.headline)
                                         .Text(participant.image)
                                         .Int(participant.stage)
                                         .Int(participant.previousStage)
                                         .Flag(participant.audioEnabled)
                                         .Flag(participant.videoEnabled)
                                         .Flag(participant.speakerEnabled)
                                         .Int64(participant.displayOrder)
                                         .Step();
                stepped.Failed())
            {
                return stepped;
            }
        }
        // Has to come after the last insert, once the synchronization has been given the full set
        // of rows. Its result decides whether the save succeeded.
        return synchronization.Finish();
    });
}

} // namespace Orvex::Native::Core
