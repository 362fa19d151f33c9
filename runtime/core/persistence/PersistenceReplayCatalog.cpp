// The replay catalog: definitions in the workspace database, and the entries of each
// recording session in the session folder's own "session.oxrbcatalog", bound to one
// collection by its identity row, so a session folder can be moved or deleted whole.
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/persistence/SchemaCatalog.h"
#include "runtime/core/persistence/StatementBinder.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace Orvex::Native::Core
{
namespace
{

// Written into the identity row of each session file and compared for equality on load and save.
// There is no upgrade path here, so raising it makes existing files count as invalid: a file
// holding 1 would be refused by code expecting 2.
constexpr std::int64_t kCatalogSchemaVersion = 1;
constexpr wchar_t kCatalogFileName[] = L"session.oxrbcatalog";

// Executed from top to bottom, so a table has to stand before its indexes and before the tables
// that refer to it. Each statement tolerates an existing object, which lets the list be run again
// on a half-built file. The same text also builds the schema description for the row
// synchronization, so both stay in step. Each primary key begins with collection_id, the column by
// which SaveReplayCatalog prepares its partitions.
constexpr std::array<std::string_view, 14> kCatalogSchema = {
    R"sql(CREATE TABLE IF NOT EXISTS replay_session_identity (
        collection_id        TEXT PRIMARY KEY,
        schema_version       INTEGER NOT NULL,
        buffer_id            TEXT NOT NULL DEFAULT '',
        mark_in_timestamp_ns INTEGER NOT NULL DEFAULT 0,
        updated_utc          TEXT NOT NULL
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_events (
        collection_id        TEXT NOT NULL,
        event_id             TEXT NOT NULL,
        event_list_id        TEXT NOT NULL,
        number               INTEGER NOT NULL,
        sort_order           INTEGER NOT NULL,
        name                 TEXT NOT NULL,
        enabled              INTEGER NOT NULL,
        created_timestamp_ns INTEGER NOT NULL,
        in_timestamp_ns      INTEGER NOT NULL,
        out_timestamp_ns     INTEGER NOT NULL,
        updated_utc          TEXT NOT NULL,
        PRIMARY KEY(collection_id, event_id)
    ))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS replay_events_number_per_list ON replay_events(collection_id, event_list_id, number))sql",
    R"sql(CREATE UNIQUE INDEX IF NOT EXISTS replay_events_order_per_list ON replay_events(collection_id, event_list_id, sort_order))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_event_tags (
        collection_id TEXT NOT NULL,
        event_id      TEXT NOT NULL,
        tag_name      TEXT NOT NULL,
        sort_order    INTEGER NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, event_id, tag_name),
        FOREIGN KEY(collection_id, event_id) REFERENCES replay_events(collection_id, event_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_event_selected_inputs (
        collection_id TEXT NOT NULL,
        event_id      TEXT NOT NULL,
        input_slot    INTEGER NOT NULL,
        sort_order    INTEGER NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, event_id, input_slot),
        FOREIGN KEY(collection_id, event_id) REFERENCES replay_events(collection_id, event_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_clips (
        collection_id    TEXT NOT NULL,
        clip_id          TEXT NOT NULL,
        event_id         TEXT NOT NULL,
        input_slot       INTEGER NOT NULL,
        in_timestamp_ns  INTEGER NOT NULL,
        out_timestamp_ns INTEGER NOT NULL,
        speed_percent    INTEGER NOT NULL,
        comment          TEXT NOT NULL DEFAULT '',
        updated_utc      TEXT NOT NULL,
        PRIMARY KEY(collection_id, clip_id),
        FOREIGN KEY(collection_id, event_id) REFERENCES replay_events(collection_id, event_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS replay_clips_event ON replay_clips(collection_id, event_id))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_clip_tags (
        collection_id TEXT NOT NULL,
        clip_id       TEXT NOT NULL,
        tag_name      TEXT NOT NULL,
        sort_order    INTEGER NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, clip_id, tag_name),
        FOREIGN KEY(collection_id, clip_id) REFERENCES replay_clips(collection_id, clip_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_clip_segments (
        collection_id      TEXT NOT NULL,
        clip_id            TEXT NOT NULL,
        sort_order         INTEGER NOT NULL,
        file_name          TEXT NOT NULL,
        bytes              INTEGER NOT NULL,
        start_timestamp_ns INTEGER NOT NULL,
        end_timestamp_ns   INTEGER NOT NULL,
        video_frame_count  INTEGER NOT NULL,
        audio_block_count  INTEGER NOT NULL,
        updated_utc        TEXT NOT NULL,
        PRIMARY KEY(collection_id, clip_id, sort_order),
        FOREIGN KEY(collection_id, clip_id) REFERENCES replay_clips(collection_id, clip_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_clip_segment_inputs (
        collection_id      TEXT NOT NULL,
        clip_id            TEXT NOT NULL,
        segment_sort_order INTEGER NOT NULL,
        input_slot         INTEGER NOT NULL,
        sort_order         INTEGER NOT NULL,
        updated_utc        TEXT NOT NULL,
        PRIMARY KEY(collection_id, clip_id, segment_sort_order, input_slot),
        FOREIGN KEY(collection_id, clip_id, segment_sort_order)
            REFERENCES replay_clip_segments(collection_id, clip_id, sort_order) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_playlist_items (
        collection_id       TEXT NOT NULL,
        item_id             TEXT NOT NULL,
        playlist_id         TEXT NOT NULL,
        source_clip_id      TEXT NOT NULL,
        sort_order          INTEGER NOT NULL,
        enabled             INTEGER NOT NULL,
        display_name        TEXT NOT NULL,
        in_timestamp_ns     INTEGER NOT NULL,
        out_timestamp_ns    INTEGER NOT NULL,
        speed_percent       INTEGER NOT NULL,
        primary_angle_slot  INTEGER NOT NULL,
        transition_name     TEXT NOT NULL,
        audio_level_percent REAL NOT NULL,
        memo                TEXT NOT NULL,
        updated_utc         TEXT NOT NULL,
        PRIMARY KEY(collection_id, item_id),
        FOREIGN KEY(collection_id, source_clip_id) REFERENCES replay_clips(collection_id, clip_id) ON DELETE CASCADE
    ))sql",
    R"sql(CREATE INDEX IF NOT EXISTS replay_playlist_items_playlist_order ON replay_playlist_items(collection_id, playlist_id, sort_order))sql",
    R"sql(CREATE TABLE IF NOT EXISTS replay_playlist_item_tags (
        collection_id TEXT NOT NULL,
        item_id       TEXT NOT NULL,
        tag_name      TEXT NOT NULL,
        sort_order    INTEGER NOT NULL,
        updated_utc   TEXT NOT NULL,
        PRIMARY KEY(collection_id, item_id, tag_name),
        FOREIGN KEY(collection_id, item_id) REFERENCES replay_playlist_items(collection_id, item_id) ON DELETE CASCADE
    ))sql",
};

// Dependants before the tables they hang from, as the row synchronization wants them.
constexpr std::array<std::string_view, 10> kCatalogTables = {
    "replay_playlist_item_tags", "replay_playlist_items", "replay_clip_segment_inputs", "replay_clip_segments",
    "replay_clip_tags", "replay_clips", "replay_event_selected_inputs", "replay_event_tags", "replay_events",
    "replay_session_identity"};

// Compiles the schema on first use and keeps it for the rest of the program, so the returned
// reference stays valid. C++ guarantees that concurrent first calls build it once. A failure here
// means the constant text above is broken, not the user's data, and is therefore thrown instead of
// returned.
const SchemaCatalog& CatalogSchema()
{
    static const SchemaCatalog catalog = []
    {
        SchemaCatalog built;
        if (SchemaCatalog::Build(kCatalogSchema, built).Failed())
        {
            throw std::logic_error("The built-in replay session schema does not compile.");
        }
        return built;
    }();
    return catalog;
}

// Opens no transaction of its own and stops at the first failing statement, so a file can be left
// with just some of its tables. CheckSavingIdentity copes with that by running the list again once
// it knows that the file holds no rows.
CoreResult RunCatalogSchema(SQLiteConnection& connection)
{
    for (std::string_view statement : kCatalogSchema)
    {
        if (CoreResult executed = connection.ExecuteStatement(statement); executed.Failed())
        {
            return executed;
        }
    }
    return CoreOk();
}

// One shared answer for a missing identity row, a foreign collection, more than one identity and
// an unexpected schema version.
CoreResult IdentityInvalid()
{
    return CoreFailure(CoreErrorCode::InvalidData, L"Replay session catalog identity is not valid.");
}

// A "status." result keeps the SQLite failure's code and native code and is shown
// by its own key.
CoreResult StatusFailure(const CoreResult& cause, std::wstring_view key)
{
    CoreResult result;
    result.code = cause.code;
    result.nativeCode = cause.nativeCode;
    // The text comes from the key and replaces the message of the cause, which is not carried
    // over. The numeric codes are what remains for diagnosis.
    result.message = Localization::Text(L"en-US", key);
    result.messageKey = std::wstring(key);
    return result;
}

// The session key used throughout this class is the text of the session folder's path; the catalog
// file inside it has a fixed name.
std::filesystem::path ReplaySessionCatalogPath(std::wstring_view folder)
{
    return Paths::FromWideText(folder) / Paths::FromWideText(kCatalogFileName);
}

// Opens the session folder's catalog: read-write (creating it with the schema) when
// `create` is set, otherwise read-only, or not at all when there is no file.
CoreResult OpenReplaySessionCatalog(std::wstring_view folder, bool create, SQLiteConnection& connection,
                                    bool& existed)
{
    // Set before the first check so that every failing return leaves a defined value. It turns
    // true at the very end, after opening has succeeded.
    existed = false;
    if (folder.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.133853b4ad10b25d");
    }
    const std::filesystem::path path = ReplaySessionCatalogPath(folder);
    // A relative folder such as "sessions/a" would point to a different file whenever the working
    // directory changes, so it is refused before the disk is touched.
    if (!path.has_root_directory())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Replay session folder must be an absolute path.");
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing file may come back with the error code set as well as the type not_found. That
    // case is a normal answer; any other error means the state of the file is unknown, and going
    // on could create a catalog over something that is there.
    if (error && status.type() != std::filesystem::file_type::not_found)
    {
        return CoreFailure(CoreErrorCode::StorageFailed, L"Replay session catalog could not be checked.");
    }
    const bool exists = status.type() != std::filesystem::file_type::none &&
                        status.type() != std::filesystem::file_type::not_found;
    // Success with the connection still closed. Callers that pass create as false have to test
    // existed before they prepare anything on it.
    if (!exists && !create)
    {
        return CoreOk();
    }
    // status() follows links, so a link to a regular file is accepted, while a folder or device
    // with this name is refused before SQLite tries to open it.
    if (exists && status.type() != std::filesystem::file_type::regular)
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Replay session catalog is not valid.");
    }
    if (CoreResult opened = create ? connection.Open(path) : connection.OpenReadOnly(path); opened.Failed())
    {
        return StatusFailure(opened, L"status.e6bed0839b6b3733");
    }
    // An existing file gets no schema here, because it may belong to another collection and must
    // not be altered before CheckSavingIdentity has looked at it. If a statement fails, the new
    // file stays behind on disk, and the next save meets it as an existing file without entries.
    if (create && !exists)
    {
        if (CoreResult prepared = RunCatalogSchema(connection); prepared.Failed())
        {
            return StatusFailure(prepared, L"status.b169aa00d763fba7");
        }
    }
    // Describes the state before opening, not after. For a file that was just created it is false,
    // which tells SaveReplayCatalog that there is no identity to check.
    existed = exists;
    return CoreOk();
}

// True when the file holds no entry of any collection: what an interrupted first save
// leaves behind (an empty file, or the schema without rows).
CoreResult CatalogHoldsNoEntries(SQLiteConnection& connection, bool& empty)
{
    // Stays false on each early return, so a failed query can never pass for an empty file.
    empty = false;
    // The list includes the identity table, so one identity row is enough to make the file count
    // as used, even with no events or playlist items in it.
    for (std::string_view table : kCatalogTables)
    {
        // The table is looked up in sqlite_master first because preparing a SELECT on a table that
        // does not exist is an error, and after an interrupted schema run some tables can be
        // absent.
        SQLiteStatement present;
        if (CoreResult prepared = connection.Prepare(
                "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;", present);
            prepared.Failed())
        {
            return prepared;
        }
        if (CoreResult bound = present.BindUtf8(1, table); bound.Failed())
        {
            return bound;
        }
        CoreResult stepped;
        if (!present.StepRow(stepped))
        {
            if (stepped.Failed())
            {
                return stepped;
            }
            // A table that is not there holds no rows, so the search moves on to the next one.
            continue;
        }
        // A table name cannot be bound as a parameter, so it is quoted into the text. The names
        // come from the constant list above. LIMIT 1 keeps the test cheap on large tables, as one
        // row already answers it.
        SQLiteStatement rows;
        if (CoreResult prepared =
                connection.Prepare("SELECT 1 FROM " + QuoteIdentifier(table) + " LIMIT 1;", rows);
            prepared.Failed())
        {
            return prepared;
        }
        // The first row found settles the question, with empty still false. Success here means
        // that the check worked, not that the file is empty.
        if (rows.StepRow(stepped))
        {
            return CoreOk();
        }
        if (stepped.Failed())
        {
            return stepped;
        }
    }
    // Reached after all ten tables turned out to be absent or without rows.
    empty = true;
    return CoreOk();
}

// An existing file belongs to exactly one collection for good. A file without any
// identity and without entries was left by a first save that never committed; it is
// taken as new (the schema statements are idempotent) instead of being refused forever.
CoreResult CheckSavingIdentity(SQLiteConnection& connection, std::wstring_view collectionId)
{
    bool empty = false;
    if (CoreResult checked = CatalogHoldsNoEntries(connection, empty); checked.Failed())
    {
        return checked;
    }
    if (empty)
    {
        // Adds whatever the interrupted run did not create. Tables that are already there are left
        // as they are.
        if (CoreResult prepared = RunCatalogSchema(connection); prepared.Failed())
        {
            return StatusFailure(prepared, L"status.b169aa00d763fba7");
        }
        return CoreOk();
    }
    // Two rows are enough to tell one identity from several, so the query reads no more than that.
    // It is not filtered by collection, because a row of another collection is exactly what has to
    // be noticed.
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(
            "SELECT collection_id, schema_version FROM replay_session_identity ORDER BY collection_id LIMIT 2;",
            statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    // The file holds entries but says nothing about their owner, so it is refused instead of being
    // claimed for this collection.
    if (!statement.StepRow(stepped))
    {
        return stepped.Failed() ? stepped : IdentityInvalid();
    }
    // Computed before the next step, because stepping moves the statement on and the columns of
    // the first row can no longer be read afterwards.
    const bool matches = statement.ColumnText(0) == collectionId &&
                         statement.ColumnInt64(1) == kCatalogSchemaVersion;
    // A second identity makes the file invalid even if the first one matched, since a file has a
    // single owner. A failed step is reported as itself and not as an identity problem.
    if (statement.StepRow(stepped) || stepped.Failed())
    {
        return stepped.Failed() ? stepped : IdentityInvalid();
    }
    return matches ? CoreOk() : IdentityInvalid();
}

// Binds the collection to the first placeholder and nothing else. A query with a second
// placeholder, such as an item id or a schema version, needs its own BindText or BindInt64 at
// position 2 before it is stepped.
CoreResult PrepareForCollection(SQLiteConnection& connection, std::string_view sql, std::wstring_view collectionId,
                                SQLiteStatement& statement)
{
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    return statement.BindText(1, collectionId);
}

// Keeps the low 32 bits: -1 becomes 4294967295 and 4294967297 becomes 1. Where the range matters,
// as for segment inputs, the 64-bit value has to be tested before this conversion.
std::uint32_t Unsigned32(std::int64_t stored) noexcept
{
    return static_cast<std::uint32_t>(stored);
}

// For faults in stored data, which are reported as InvalidData. InvalidEntry is its counterpart
// for data that a caller wants to save.
CoreResult Orphan(const wchar_t* message)
{
    return CoreFailure(CoreErrorCode::InvalidData, message);
}

// Where a loaded clip sits in the nested row: the event's index, then the clip's index in that
// event. Indices survive the growth of the vectors during loading, but they hold just as long as
// nothing is erased or reordered.
struct ClipPosition
{
    std::size_t event = 0;
    std::size_t clip = 0;
};

// The same idea one level deeper, used to attach input slots to their segment.
struct SegmentPosition
{
    std::size_t event = 0;
    std::size_t clip = 0;
    std::size_t segment = 0;
};

struct ItemPosition
{
    std::size_t playlist = 0;
    std::size_t item = 0;
};

// Joins clip id and order into one map key. The separator keeps the two parts apart: clip "a1"
// with order 2 and clip "a" with order 12 would otherwise both give "a12". It takes the full
// 64-bit order, so both callers have to pass the stored value and not the shortened one.
std::wstring SegmentKey(std::wstring_view clipId, std::int64_t sortOrder)
{
    std::wstring key(clipId);
    key += L'\x1F';
    key += std::to_wstring(sortOrder);
    return key;
}

// Runs one query bound to the collection and hands each row to `read`; a failing read
// ends it with that failure.
template <typename Read>
CoreResult ForEachRow(SQLiteConnection& connection, std::string_view sql, std::wstring_view collectionId, Read read)
{
    SQLiteStatement statement;
    if (CoreResult prepared = PrepareForCollection(connection, sql, collectionId, statement); prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        // The callback gets the live statement, so it has to copy what it needs out of the columns
        // before returning; the next step replaces them.
        if (CoreResult handled = read(statement); handled.Failed())
        {
            return handled;
        }
    }
    // Tells the normal end of the rows from a step that failed, as both end the loop above.
    return stepped;
}

// Joins two databases into one row: tags, event lists and playlists come from the workspace,
// everything else from the session file. Parents are always read before their children, because
// each child looks up its parent in one of the maps. Changing the order of the queries would make
// valid children look orphaned. A child without a parent fails the whole load, and the row is then
// partly filled.
CoreResult ReadDefinitionsAndEntries(SQLiteConnection& main, SQLiteConnection& entries, std::wstring_view collectionId,
                                     PersistedReplayCatalogRow& row)
{
    // Each map leads from an id to the place of its element in the row. They are needed because
    // the child tables are read one after another and not joined to their parents.
    std::unordered_map<std::wstring, std::size_t> events;
    std::unordered_map<std::wstring, ClipPosition> clips;
    std::unordered_map<std::wstring, SegmentPosition> segments;
    std::unordered_map<std::wstring, std::size_t> playlists;
    std::unordered_map<std::wstring, ItemPosition> items;

    if (CoreResult read = ForEachRow(
            main,
            "SELECT tag_id, name, scope FROM core_replay_catalog_tags WHERE collection_id = ? ORDER BY scope ASC, name "
            "COLLATE NOCASE ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                // Scope 2 stays 2 and anything else becomes 1, so an unknown number does not stop
                // the load.
                row.tags.push_back({s.ColumnText(0), s.ColumnText(1), s.ColumnInt64(2) == 2 ? 2u : 1u});
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            main,
            "SELECT event_list_id, number, name, tab_name, enabled FROM core_replay_catalog_event_lists WHERE "
            "collection_id = ? ORDER BY number ASC, event_list_id ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                // Event lists get no lookup map, since the events sit beside them in the row and
                // carry the id of their list.
                row.eventLists.push_back({s.ColumnText(0), Unsigned32(s.ColumnInt64(1)), s.ColumnText(2),
                                          s.ColumnText(3), s.ColumnInt64(4) != 0});
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT event_id, event_list_id, number, sort_order, name, enabled, created_timestamp_ns, in_timestamp_ns, "
            "out_timestamp_ns FROM replay_events WHERE collection_id = ? ORDER BY event_list_id ASC, sort_order ASC, "
            "event_id ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                PersistedReplayCatalogEventRow event;
                event.eventId = s.ColumnText(0);
                // Taken over without checking that such a list was read. A playlist item is
                // treated more strictly and must find its playlist.
                event.eventListId = s.ColumnText(1);
                event.number = Unsigned32(s.ColumnInt64(2));
                event.sortOrder = Unsigned32(s.ColumnInt64(3));
                event.name = s.ColumnText(4);
                event.enabled = s.ColumnInt64(5) != 0;
                event.createdTimestampNs = s.ColumnInt64(6);
                event.inTimestampNs = s.ColumnInt64(7);
                event.outTimestampNs = s.ColumnInt64(8);
                // Has to come before the push_back: the size is then the index the event is about
                // to get, and the id is still there to serve as key. After the move the string
                // could be empty.
                events[event.eventId] = row.events.size();
                row.events.push_back(std::move(event));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT event_id, tag_name FROM replay_event_tags WHERE collection_id = ? ORDER BY event_id ASC, sort_order "
            "ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                const auto found = events.find(s.ColumnText(0));
                if (found == events.end())
                {
                    return Orphan(L"Core Darara Didir catalog event tag referenced a missing event.");
                }
                // Rows arrive by sort_order within one event, so appending rebuilds the saved
                // order of the tags.
                row.events[found->second].tags.push_back(s.ColumnText(1));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT event_id, input_slot FROM replay_event_selected_inputs WHERE collection_id = ? ORDER BY event_id "
            "ASC, sort_order ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                const auto found = events.find(s.ColumnText(0));
                if (found == events.end())
                {
                    return Orphan(L"Core Darara Didir catalog selected input referenced a missing event.");
                }
                // Slots are taken as stored here; the range check from 1 to 64 applies to the
                // inputs of segments.
                row.events[found->second].selectedInputSlots.push_back(Unsigned32(s.ColumnInt64(1)));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    // Clips have no order column and come back by event and clip id. The sequence they had in the
    // vector when they were saved is therefore not preserved, unlike that of tags, segments and
    // slots.
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT clip_id, event_id, input_slot, in_timestamp_ns, out_timestamp_ns, speed_percent, comment FROM "
            "replay_clips WHERE collection_id = ? ORDER BY event_id ASC, clip_id ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                PersistedReplayCatalogClipRow clip;
                clip.clipId = s.ColumnText(0);
                clip.eventId = s.ColumnText(1);
                const auto found = events.find(clip.eventId);
                if (found == events.end())
                {
                    return Orphan(L"Core Darara Didir catalog clip referenced a missing event.");
                }
                clip.inputSlot = Unsigned32(s.ColumnInt64(2));
                clip.inTimestampNs = s.ColumnInt64(3);
                clip.outTimestampNs = s.ColumnInt64(4);
                clip.speedPercent = s.ColumnInt(5);
                clip.comment = s.ColumnText(6);
                // This reference stays good because row.events no longer grows at this point: all
                // events were read before the first clip.
                auto& owner = row.events[found->second].clips;
                // The size before the append is the clip's own index. The third clip of the second
                // event is recorded as event 1, clip 2.
                clips[clip.clipId] = {found->second, owner.size()};
                owner.push_back(std::move(clip));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT clip_id, tag_name FROM replay_clip_tags WHERE collection_id = ? ORDER BY clip_id ASC, sort_order ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                // Tags do not name their event, so the clip map has to supply both indices.
                const auto found = clips.find(s.ColumnText(0));
                if (found == clips.end())
                {
                    return Orphan(L"Core Darara Didir catalog clip tag referenced a missing clip.");
                }
                row.events[found->second.event].clips[found->second.clip].tags.push_back(s.ColumnText(1));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT clip_id, sort_order, file_name, bytes, start_timestamp_ns, end_timestamp_ns, video_frame_count, "
            "audio_block_count FROM replay_clip_segments WHERE collection_id = ? ORDER BY clip_id ASC, sort_order ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                const std::wstring clipId = s.ColumnText(0);
                const auto found = clips.find(clipId);
                if (found == clips.end())
                {
                    return Orphan(L"Core Darara Didir catalog segment referenced a missing clip.");
                }
                PersistedReplayCatalogSegmentRow segment;
                // Kept in 64 bits for the map key, because the input rows look their segment up by
                // the value stored in the table. The field in the row gets the shortened form.
                const std::int64_t sortOrder = s.ColumnInt64(1);
                segment.sortOrder = Unsigned32(sortOrder);
                segment.fileName = s.ColumnText(2);
                segment.bytes = s.ColumnInt64(3);
                segment.startTimestampNs = s.ColumnInt64(4);
                segment.endTimestampNs = s.ColumnInt64(5);
                segment.videoFrameCount = s.ColumnInt64(6);
                segment.audioBlockCount = s.ColumnInt64(7);
                auto& owner = row.events[found->second.event].clips[found->second.clip].segments;
                // Both outer indices are copied from the clip's position, so a slot later reaches
                // its segment with a single lookup.
                segments[SegmentKey(clipId, sortOrder)] = {found->second.event, found->second.clip, owner.size()};
                owner.push_back(std::move(segment));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT clip_id, segment_sort_order, input_slot FROM replay_clip_segment_inputs WHERE collection_id = ? "
            "ORDER BY clip_id ASC, segment_sort_order ASC, sort_order ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                // Built from the same two stored values as the key written for the segment, which
                // is what makes the lookup match.
                const auto found = segments.find(SegmentKey(s.ColumnText(0), s.ColumnInt64(1)));
                if (found == segments.end())
                {
                    return Orphan(L"Core Darara Didir catalog segment input referenced a missing segment.");
                }
                const std::int64_t slot = s.ColumnInt64(2);
                auto& slots =
                    row.events[found->second.event].clips[found->second.clip].segments[found->second.segment].inputSlots;
                // The test runs on the 64-bit number: 4294967297 is refused here, while after
                // shortening it would pass as slot 1. A slot may appear once per segment, and with
                // at most 64 of them a linear search is enough.
                if (slot < 1 || slot > 64 || std::find(slots.begin(), slots.end(), Unsigned32(slot)) != slots.end())
                {
                    return Orphan(L"Core Darara Didir catalog segment input is not valid.");
                }
                slots.push_back(Unsigned32(slot));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    // Read from the workspace in between the session queries, because the items that follow need
    // the playlist map.
    if (CoreResult read = ForEachRow(
            main,
            "SELECT playlist_id, number, name, tab_name, enabled FROM core_replay_catalog_playlists WHERE collection_id "
            "= ? ORDER BY number ASC, playlist_id ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                PersistedReplayCatalogPlaylistRow playlist;
                playlist.playlistId = s.ColumnText(0);
                playlist.number = Unsigned32(s.ColumnInt64(1));
                playlist.name = s.ColumnText(2);
                playlist.tabName = s.ColumnText(3);
                playlist.enabled = s.ColumnInt64(4) != 0;
                // Same rule as for events: note the index first, then move the playlist into the
                // row.
                playlists[playlist.playlistId] = row.playlists.size();
                row.playlists.push_back(std::move(playlist));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    if (CoreResult read = ForEachRow(
            entries,
            "SELECT item_id, playlist_id, source_clip_id, sort_order, enabled, display_name, in_timestamp_ns, "
            "out_timestamp_ns, speed_percent, primary_angle_slot, transition_name, audio_level_percent, memo FROM "
            "replay_playlist_items WHERE collection_id = ? ORDER BY playlist_id ASC, sort_order ASC, item_id ASC;",
            collectionId,
            [&](SQLiteStatement& s) {
                PersistedReplayCatalogPlaylistItemRow item;
                item.itemId = s.ColumnText(0);
                item.playlistId = s.ColumnText(1);
                // Items and playlists live in different databases, so no foreign key can tie them
                // together. This lookup is the check that does it, and an item whose playlist has
                // been removed from the definitions fails the load.
                const auto found = playlists.find(item.playlistId);
                if (found == playlists.end())
                {
                    return Orphan(L"Core Darara Didir catalog playlist item referenced a missing playlist.");
                }
                // Stored as a plain reference. It is not compared with the clips read above.
                item.sourceClipId = s.ColumnText(2);
                item.sortOrder = Unsigned32(s.ColumnInt64(3));
                item.enabled = s.ColumnInt64(4) != 0;
                item.displayName = s.ColumnText(5);
                item.inTimestampNs = s.ColumnInt64(6);
                item.outTimestampNs = s.ColumnInt64(7);
                item.speedPercent = s.ColumnInt(8);
                item.primaryAngleSlot = Unsigned32(s.ColumnInt64(9));
                item.transitionName = s.ColumnText(10);
                item.audioLevelPercent = s.ColumnDouble(11);
                item.memo = s.ColumnText(12);
                auto& owner = row.playlists[found->second].items;
                // Recorded before the move for the same reason as above; the tag query below
                // depends on it.
                items[item.itemId] = {found->second, owner.size()};
                owner.push_back(std::move(item));
                return CoreOk();
            });
        read.Failed())
    {
        return read;
    }
    // The last query, so its result is the result of the whole load.
    return ForEachRow(entries,
                      "SELECT item_id, tag_name FROM replay_playlist_item_tags WHERE collection_id = ? ORDER BY item_id "
                      "ASC, sort_order ASC;",
                      collectionId, [&](SQLiteStatement& s) {
                          const auto found = items.find(s.ColumnText(0));
                          if (found == items.end())
                          {
                              return Orphan(
                                  L"Core Darara Didir catalog playlist item tag referenced a missing playlist item.");
                          }
                          row.playlists[found->second.playlist].items[found->second.item].tags.push_back(
                              s.ColumnText(1));
                          return CoreOk();
                      });
}

// Prepares one statement through the synchronization and hands it to `bind`, which
// binds and steps it.
template <typename Bind>
CoreResult Write(WorkspaceRowSynchronization& synchronization, std::string_view sql, Bind bind)
{
    // Lives in this function alone. The callback therefore has to step the statement before it
    // returns; keeping the binder for later would leave it pointing at a statement that is gone.
    SQLiteStatement statement;
    if (CoreResult prepared = synchronization.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    return bind(StatementBinder(statement));
}

// Tag names in order, empty ones skipped; the stored order counts written tags only.
CoreResult WriteTags(WorkspaceRowSynchronization& synchronization, std::string_view sql, std::wstring_view collectionId,
                     std::wstring_view ownerId, const std::vector<std::wstring>& tags)
{
    // Counts written tags and not vector positions: "A", "", "B" are stored as A with order 1 and
    // B with order 2, leaving no gap.
    std::int64_t order = 0;
    for (const std::wstring& tag : tags)
    {
        if (tag.empty())
        {
            continue;
        }
        ++order;
        if (CoreResult written = Write(synchronization, sql,
                                       [&](StatementBinder binder) {
                                           // The order of the values is fixed, so every statement
                                           // passed in needs exactly these four placeholders:
                                           // collection, owner, tag name, order. The owner is an
                                           // event, a clip or a playlist item, depending on the
                                           // table.
                                           return binder.Text(collectionId).Text(ownerId).Text(tag).Int64(order).Step();
                                       });
            written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Event lists and playlists share one shape: id, number, name, tab name, enabled.
CoreResult WriteNumberedTab(WorkspaceRowSynchronization& synchronization, std::string_view sql,
                            std::wstring_view collectionId, std::wstring_view id, std::uint32_t number,
                            std::wstring_view name, std::wstring_view tabName, bool enabled)
{
    // The statement has to list its six placeholders in this order. The timestamp is produced in
    // the SQL text and takes no value.
    return Write(synchronization, sql, [&](StatementBinder binder) {
        return binder.Text(collectionId).Text(id).Int64(number).Text(name).Text(tabName).Flag(enabled).Step();
    });
}

// Used for entries that the caller filled in wrongly, so they are reported as InvalidArgument and
// not as damaged data.
CoreResult InvalidEntry(const wchar_t* message)
{
    return CoreFailure(CoreErrorCode::InvalidArgument, message);
}

// Writes the session half of a catalog, parents before children as the foreign keys require.
// Playlist items come after all events, because an item can use a clip of any event. The checks
// are mixed with the writing, so a bad entry can turn up when many rows are already written; the
// caller's transaction has to take those back.
CoreResult WriteEntries(WorkspaceRowSynchronization& synchronization, const PersistedReplayCatalogRow& row)
{
    const std::wstring& collectionId = row.collectionId;
    // Written on each save, even when there are no events at all. This row marks the file as
    // belonging to the collection, and loading refuses a file that lacks it.
    if (CoreResult written = Write(synchronization,
                                   "INSERT INTO replay_session_identity(collection_id, schema_version, buffer_id, "
                                   "mark_in_timestamp_ns, updated_utc) VALUES (?, ?, ?, ?, "
                                   "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                   [&](StatementBinder binder) {
                                       return binder.Text(collectionId)
                                           .Int64(kCatalogSchemaVersion)
                                           .Text(row.bufferId)
                                           .Int64(row.markInTimestampNs)
                                           .Step();
                                   });
        written.Failed())
    {
        return written;
    }
    for (const PersistedReplayCatalogEventRow& event : row.events)
    {
        // Names and ids are checked here because NOT NULL in the schema does not stop an empty
        // text.
        if (event.eventId.empty() || event.eventListId.empty() || event.name.empty())
        {
            return InvalidEntry(L"Core Darara Didir catalog event requires identity, event bank, and name.");
        }
        if (CoreResult written = Write(
                synchronization,
                "INSERT INTO replay_events(collection_id, event_id, event_list_id, number, sort_order, name, enabled, "
                "created_timestamp_ns, in_timestamp_ns, out_timestamp_ns, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                [&](StatementBinder binder) {
                    // Number and sort order are stored as given. Two unique indexes cover them
                    // within one list, so two events of the same list may not share either value,
                    // while events in different lists can both be number 3.
                    return binder.Text(collectionId)
                        .Text(event.eventId)
                        .Text(event.eventListId)
                        .Int64(event.number)
                        .Int64(event.sortOrder)
                        .Text(event.name)
                        .Flag(event.enabled)
                        .Int64(event.createdTimestampNs)
                        .Int64(event.inTimestampNs)
                        .Int64(event.outTimestampNs)
                        .Step();
                });
            written.Failed())
        {
            return written;
        }
        if (CoreResult written = WriteTags(synchronization,
                                           "INSERT INTO replay_event_tags(collection_id, event_id, tag_name, sort_order, "
                                           "updated_utc) VALUES (?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                           collectionId, event.eventId, event.tags);
            written.Failed())
        {
            return written;
        }
        // Numbers the slots from 1 in vector order, which loading uses to restore the sequence.
        std::int64_t slotOrder = 0;
        for (std::uint32_t slot : event.selectedInputSlots)
        {
            // Zero is the one value refused here. There is no upper limit at this place, unlike
            // for the slots of a segment.
            if (slot == 0)
            {
                return InvalidEntry(L"Core Darara Didir catalog selected input requires a positive slot.");
            }
            ++slotOrder;
            if (CoreResult written = Write(synchronization,
                                           "INSERT INTO replay_event_selected_inputs(collection_id, event_id, "
                                           "input_slot, sort_order, updated_utc) VALUES (?, ?, ?, ?, "
                                           "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                           [&](StatementBinder binder) {
                                               return binder.Text(collectionId)
                                                   .Text(event.eventId)
                                                   .Int64(slot)
                                                   .Int64(slotOrder)
                                                   .Step();
                                           });
                written.Failed())
            {
                return written;
            }
        }
        // The event id written below is the clip's own and not that of the event it is nested in.
        // On loading, the clip is placed under the event that this id names, so the two have to
        // agree for the structure to come back unchanged.
        for (const PersistedReplayCatalogClipRow& clip : event.clips)
        {
            if (clip.clipId.empty() || clip.eventId.empty())
            {
                return InvalidEntry(L"Core Darara Didir catalog clip requires identity and event.");
            }
            if (CoreResult written = Write(
                    synchronization,
                    "INSERT INTO replay_clips(collection_id, clip_id, event_id, input_slot, in_timestamp_ns, "
                    "out_timestamp_ns, speed_percent, comment, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                    "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    [&](StatementBinder binder) {
                        return binder.Text(collectionId)
                            .Text(clip.clipId)
                            .Text(clip.eventId)
                            .Int64(clip.inputSlot)
                            .Int64(clip.inTimestampNs)
                            .Int64(clip.outTimestampNs)
                            .Int(clip.speedPercent)
                            .Text(clip.comment)
                            .Step();
                    });
                written.Failed())
            {
                return written;
            }
            if (CoreResult written = WriteTags(synchronization,
                                               "INSERT INTO replay_clip_tags(collection_id, clip_id, tag_name, "
                                               "sort_order, updated_utc) VALUES (?, ?, ?, ?, "
                                               "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                               collectionId, clip.clipId, clip.tags);
                written.Failed())
            {
                return written;
            }
            // Counts every segment, including those that bring their own order.
            std::int64_t position = 0;
            for (const PersistedReplayCatalogSegmentRow& segment : clip.segments)
            {
                ++position;
                if (segment.fileName.empty())
                {
                    return InvalidEntry(L"Core Darara Didir catalog clip segment requires a file name.");
                }
                // An order of 0 means "not set" and is replaced by the position: three segments
                // with 0, 0, 0 become 1, 2, 3, while a segment with 5 keeps 5. The resulting
                // values have to differ within a clip, since the order is part of the primary key.
                const std::int64_t sortOrder = segment.sortOrder == 0 ? position : segment.sortOrder;
                if (CoreResult written = Write(
                        synchronization,
                        "INSERT INTO replay_clip_segments(collection_id, clip_id, sort_order, file_name, bytes, "
                        "start_timestamp_ns, end_timestamp_ns, video_frame_count, audio_block_count, updated_utc) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                        [&](StatementBinder binder) {
                            return binder.Text(collectionId)
                                .Text(clip.clipId)
                                .Int64(sortOrder)
                                .Text(segment.fileName)
                                .Int64(segment.bytes)
                                .Int64(segment.startTimestampNs)
                                .Int64(segment.endTimestampNs)
                                .Int64(segment.videoFrameCount)
                                .Int64(segment.audioBlockCount)
                                .Step();
                        });
                    written.Failed())
                {
                    return written;
                }
                std::int64_t inputOrder = 0;
                for (std::uint32_t slot : segment.inputSlots)
                {
                    // The same limits as in loading, so a slot that would make the file unreadable
                    // is stopped before it is stored.
                    if (slot < 1 || slot > 64)
                    {
                        return InvalidEntry(L"Core Darara Didir catalog segment input is not valid.");
                    }
                    ++inputOrder;
                    if (CoreResult written = Write(synchronization,
                                                   "INSERT INTO replay_clip_segment_inputs(collection_id, clip_id, "
                                                   "segment_sort_order, input_slot, sort_order, updated_utc) VALUES "
                                                   "(?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                                   [&](StatementBinder binder) {
                                                       // Uses the computed order and not segment.sortOrder.
                                                       // That field may still be 0, and the row would then
                                                       // refer to a segment that does not exist.
                                                       return binder.Text(collectionId)
                                                           .Text(clip.clipId)
                                                           .Int64(sortOrder)
                                                           .Int64(slot)
                                                           .Int64(inputOrder)
                                                           .Step();
                                                   });
                        written.Failed())
                    {
                        return written;
                    }
                }
            }
        }
    }
    // Just the items are written here. The playlists themselves are definitions and go to the
    // workspace database.
    for (const PersistedReplayCatalogPlaylistRow& playlist : row.playlists)
    {
        for (const PersistedReplayCatalogPlaylistItemRow& item : playlist.items)
        {
            // The source clip is required because the table refers to it by foreign key. That
            // reference cascades, so deleting a clip also deletes the items made from it.
            if (item.itemId.empty() || item.playlistId.empty() || item.sourceClipId.empty())
            {
                return InvalidEntry(
                    L"Core Darara Didir catalog playlist item requires identity, playlist, and source clip.");
            }
            if (CoreResult written = Write(
                    synchronization,
                    "INSERT INTO replay_playlist_items(collection_id, item_id, playlist_id, source_clip_id, "
                    "sort_order, enabled, display_name, in_timestamp_ns, out_timestamp_ns, speed_percent, "
                    "primary_angle_slot, transition_name, audio_level_percent, memo, updated_utc) VALUES (?, ?, ?, ?, "
                    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                    [&](StatementBinder binder) {
                        // Stores the playlist id carried by the item. Loading sorts the item into
                        // the playlist of that id, whichever one it was nested in when saved.
                        return binder.Text(collectionId)
                            .Text(item.itemId)
                            .Text(item.playlistId)
                            .Text(item.sourceClipId)
                            .Int64(item.sortOrder)
                            .Flag(item.enabled)
                            .Text(item.displayName)
                            .Int64(item.inTimestampNs)
                            .Int64(item.outTimestampNs)
                            .Int(item.speedPercent)
                            .Int64(item.primaryAngleSlot)
                            .Text(item.transitionName)
                            .Double(item.audioLevelPercent)
                            .Text(item.memo)
                            .Step();
                    });
                written.Failed())
            {
                return written;
            }
            if (CoreResult written = WriteTags(synchronization,
                                               "INSERT INTO replay_playlist_item_tags(collection_id, item_id, "
                                               "tag_name, sort_order, updated_utc) VALUES (?, ?, ?, ?, "
                                               "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                               collectionId, item.itemId, item.tags);
                written.Failed())
            {
                return written;
            }
        }
    }
    return CoreOk();
}

// Playlists without items count as plain definitions. SaveReplayCatalogDefinitions relies on this
// to accept such a row.
bool HasEntries(const PersistedReplayCatalogRow& row) noexcept
{
    if (!row.events.empty())
    {
        return true;
    }
    for (const PersistedReplayCatalogPlaylistRow& playlist : row.playlists)
    {
        if (!playlist.items.empty())
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Success has three forms. Without a catalog row and without a file the result is an empty row.
// With a catalog row but no file it holds the definitions alone. With a file it holds both, and
// found is true in this last case alone.
CoreResult PersistenceSession::LoadReplayCatalog(std::wstring_view collectionId, std::wstring_view sessionKey,
                                                 PersistedReplayCatalogRow& row, bool& found)
{
    const std::lock_guard lock(databaseLock_);
    // Reset before the checks, so a failing call does not leave the caller with data from an
    // earlier one.
    row = {};
    found = false;
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir catalog cannot be loaded before Persistence opens.");
    }
    if (collectionId.empty() || sessionKey.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core Darara Didir catalog load requires collection and session identity.");
    }
    // This row is written by each save of the definitions, so its absence means that nothing was
    // ever stored for the collection, or that it has been removed.
    SQLiteStatement catalogRow;
    if (CoreResult prepared = PrepareForCollection(
            connection_, "SELECT collection_id FROM core_replay_catalogs WHERE collection_id = ? LIMIT 1;",
            collectionId, catalogRow);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    if (!catalogRow.StepRow(stepped))
    {
        if (stepped.Failed())
        {
            return stepped;
        }
        std::error_code error;
        // exists() reports a missing file as a plain false without an error, so an error here
        // means that the check itself failed.
        const bool fileExists = std::filesystem::exists(ReplaySessionCatalogPath(sessionKey), error);
        if (error)
        {
            return CoreFailure(CoreErrorCode::StorageFailed, L"Replay session catalog could not be checked.");
        }
        // A session file without a catalog row means that the two databases disagree. Returning an
        // empty catalog would hide the entries in that file, so the load fails instead.
        if (fileExists)
        {
            return Localization::Failure(CoreErrorCode::InvalidData, L"native.7859dacfdb54a124");
        }
        return CoreOk();
    }
    row.collectionId = std::wstring(collectionId);
    row.sessionKey = std::wstring(sessionKey);
    SQLiteConnection entries;
    bool existed = false;
    // Opened without the create flag, so loading neither makes a file nor changes one.
    if (CoreResult opened = OpenReplaySessionCatalog(sessionKey, false, entries, existed); opened.Failed())
    {
        return opened;
    }
    if (existed)
    {
        // Filtered by collection, so the identity of another collection yields no row and is
        // refused just like a missing one.
        SQLiteStatement identity;
        if (CoreResult prepared = PrepareForCollection(entries,
                                                       "SELECT schema_version, buffer_id, mark_in_timestamp_ns FROM "
                                                       "replay_session_identity WHERE collection_id = ? LIMIT 1;",
                                                       collectionId, identity);
            prepared.Failed())
        {
            return prepared;
        }
        if (!identity.StepRow(stepped))
        {
            return stepped.Failed() ? stepped : IdentityInvalid();
        }
        if (identity.ColumnInt64(0) != kCatalogSchemaVersion)
        {
            return IdentityInvalid();
        }
        row.bufferId = identity.ColumnText(1);
        row.markInTimestampNs = identity.ColumnInt64(2);
        // Set once the identity is accepted. Reading the entries can still fail afterwards, so
        // found says nothing without a successful result.
        found = true;
    }
    else
    {
        // No session yet: the entry queries run against empty tables.
        if (CoreResult opened = entries.Open(":memory:"); opened.Failed())
        {
            return opened;
        }
        // The tables have to exist even though they stay empty, because the entry queries could
        // not be prepared without them. This way one reading function covers both cases and still
        // delivers the definitions.
        if (CoreResult prepared = RunCatalogSchema(entries); prepared.Failed())
        {
            return prepared;
        }
    }
    return ReadDefinitionsAndEntries(connection_, entries, collectionId, row);
}

// Lists the session folders known for a collection, each with the buffer id found in its own file.
// Every listed session has its file opened and closed in turn, with the database lock held all the
// while.
CoreResult PersistenceSession::ListReplayCatalogSessions(std::wstring_view collectionId,
                                                         std::vector<PersistedReplayCatalogSessionRow>& rows)
{
    const std::lock_guard lock(databaseLock_);
    rows.clear();
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir sessions cannot be loaded before Persistence opens.");
    }
    if (collectionId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Darara Didir session list requires collection identity.");
    }
    // The sort column is set when a location is first inserted and left alone by later saves, so
    // the newest session comes first by first save and not by last change.
    return ForEachRow(
        connection_,
        "SELECT session_key FROM core_replay_session_locations WHERE collection_id = ? ORDER BY updated_utc DESC, "
        "session_key ASC;",
        collectionId, [&](SQLiteStatement& s) {
            PersistedReplayCatalogSessionRow session{s.ColumnText(0), {}};
            if (session.sessionKey.empty())
            {
                // A location without a key names no folder, so it is skipped while the listing
                // goes on.
                return CoreOk();
            }
            // A session whose catalog is gone or unreadable is still listed, without a buffer.
            SQLiteConnection entries;
            bool existed = false;
            SQLiteStatement identity;
            // The order of these conditions matters: existed has to be tested before the prepare,
            // since a missing file leaves the connection closed. Any failure along the chain just
            // leaves the buffer id empty, so one damaged file cannot spoil the list. Binding the
            // version makes files of another version count as having no buffer.
            if (OpenReplaySessionCatalog(session.sessionKey, false, entries, existed).Succeeded() && existed &&
                PrepareForCollection(entries,
                                     "SELECT buffer_id FROM replay_session_identity WHERE collection_id = ? AND "
                                     "schema_version = ? LIMIT 1;",
                                     collectionId, identity)
                    .Succeeded() &&
                identity.BindInt64(2, kCatalogSchemaVersion).Succeeded())
            {
                // A separate result for the inner query. Its failure is dropped here and does not
                // end the outer listing.
                CoreResult stepped;
                if (identity.StepRow(stepped))
                {
                    session.bufferId = identity.ColumnText(0);
                }
            }
            rows.push_back(std::move(session));
            return CoreOk();
        });
}

// Collects item ids with their display names over all sessions of a collection, or looks for a
// single item if an id is given. No match is a success with an empty map.
CoreResult PersistenceSession::ListReplayPlaylistSoundTargets(std::wstring_view collectionId,
                                                              std::wstring_view itemId,
                                                              std::map<std::wstring, std::wstring>& targets)
{
    // ListReplayCatalogSessions takes the same lock again on this thread, so databaseLock_ has to
    // be a mutex that allows recursive locking.
    const std::lock_guard lock(databaseLock_);
    targets.clear();
    std::vector<PersistedReplayCatalogSessionRow> sessions;
    if (CoreResult listed = ListReplayCatalogSessions(collectionId, sessions); listed.Failed())
    {
        return listed;
    }
    for (const PersistedReplayCatalogSessionRow& session : sessions)
    {
        // No buffer id covers both a session that has none and one whose file is missing or
        // unreadable. Sessions of the latter kind are passed over here before the stricter opening
        // below.
        if (session.bufferId.empty())
        {
            continue;
        }
        SQLiteConnection entries;
        bool existed = false;
        // Unlike in the listing, a file that cannot be opened now ends the whole call.
        if (CoreResult opened = OpenReplaySessionCatalog(session.sessionKey, false, entries, existed); opened.Failed())
        {
            return opened;
        }
        // The file was there during the listing but may have been deleted since. That is treated
        // like a session without items.
        if (!existed)
        {
            continue;
        }
        SQLiteStatement statement;
        if (CoreResult prepared = PrepareForCollection(
                entries,
                itemId.empty() ? "SELECT item_id, display_name FROM replay_playlist_items WHERE collection_id = ?;"
                               : "SELECT item_id, display_name FROM replay_playlist_items WHERE collection_id = ? AND "
                                 "item_id = ?;",
                collectionId, statement);
            prepared.Failed())
        {
            return prepared;
        }
        // Goes with the choice of the query above: the second placeholder exists just when an item
        // id was given, and binding it otherwise would fail.
        if (!itemId.empty())
        {
            if (CoreResult bound = statement.BindText(2, itemId); bound.Failed())
            {
                return bound;
            }
        }
        CoreResult stepped;
        while (statement.StepRow(stepped))
        {
            // emplace leaves an existing entry alone, so if an id occurs in several sessions, the
            // name from the session listed first is kept.
            targets.emplace(statement.ColumnText(0), statement.ColumnText(1));
        }
        if (stepped.Failed())
        {
            return stepped;
        }
        // Once a single item has been found, the remaining session files need not be opened. When
        // all items are wanted, every session has to be read.
        if (!itemId.empty() && !targets.empty())
        {
            break;
        }
    }
    return CoreOk();
}

// Writes the workspace half of a catalog. It takes no lock and starts no transaction; the caller
// must hold databaseLock_ and run it inside ExecuteTransaction. Both save methods do so, which
// lets SaveReplayCatalog put the definitions and the session location into one transaction.
CoreResult PersistenceSession::SaveReplayCatalogDefinitionsLocked(const PersistedReplayCatalogRow& row)
{
    const std::wstring& collectionId = row.collectionId;
    WorkspaceRowSynchronization synchronization(connection_);
    if (CoreResult begun = synchronization.Begin(false); begun.Failed())
    {
        return begun;
    }
    // The catalog row comes last because the other three tables hang from it, following the same
    // dependants-first order as the session tables.
    for (const char* table : {"core_replay_catalog_playlists", "core_replay_catalog_event_lists",
                              "core_replay_catalog_tags", "core_replay_catalogs"})
    {
        if (CoreResult prepared = synchronization.PreparePartition(table, "collection_id", collectionId);
            prepared.Failed())
        {
            return prepared;
        }
    }
    // Written even if there is not a single definition. LoadReplayCatalog takes this row as the
    // sign that the collection has a catalog.
    if (CoreResult written = Write(synchronization,
                                   "INSERT INTO core_replay_catalogs(collection_id, updated_utc) VALUES (?, "
                                   "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                   [&](StatementBinder binder) { return binder.Text(collectionId).Step(); });
        written.Failed())
    {
        return written;
    }
    for (const PersistedReplayCatalogTagRow& tag : row.tags)
    {
        if (tag.tagId.empty() || tag.name.empty())
        {
            return InvalidEntry(L"Core Darara Didir catalog tag requires identity and name.");
        }
        if (CoreResult written = Write(synchronization,
                                       "INSERT INTO core_replay_catalog_tags(collection_id, tag_id, name, scope, "
                                       "updated_utc) VALUES (?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                       [&](StatementBinder binder) {
                                           // Scope is stored as its number. Loading knows 1 and 2
                                           // and turns anything else into 1, so another value does
                                           // not survive the round trip.
                                           return binder.Text(collectionId)
                                               .Text(tag.tagId)
                                               .Text(tag.name)
                                               .Int(static_cast<std::int32_t>(tag.scope))
                                               .Step();
                                       });
            written.Failed())
        {
            return written;
        }
    }
    for (const PersistedReplayCatalogEventListRow& list : row.eventLists)
    {
        if (list.eventListId.empty() || list.name.empty() || list.tabName.empty())
        {
            return InvalidEntry(L"Core Darara Didir event bank requires identity, name, and tab.");
        }
        if (CoreResult written = WriteNumberedTab(synchronization,
                                                  "INSERT INTO core_replay_catalog_event_lists(collection_id, "
                                                  "event_list_id, number, name, tab_name, enabled, updated_utc) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                                  collectionId, list.eventListId, list.number, list.name,
                                                  list.tabName, list.enabled);
            written.Failed())
        {
            return written;
        }
    }
    // The items of a playlist are not looked at here; WriteEntries puts them into the session
    // file.
    for (const PersistedReplayCatalogPlaylistRow& playlist : row.playlists)
    {
        if (playlist.playlistId.empty() || playlist.name.empty() || playlist.tabName.empty())
        {
            return InvalidEntry(L"Core Darara Didir catalog playlist requires identity, name, and tab.");
        }
        if (CoreResult written = WriteNumberedTab(synchronization,
                                                  "INSERT INTO core_replay_catalog_playlists(collection_id, "
                                                  "playlist_id, number, name, tab_name, enabled, updated_utc) VALUES "
                                                  "(?, ?, ?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                                                  collectionId, playlist.playlistId, playlist.number, playlist.name,
                                                  playlist.tabName, playlist.enabled);
            written.Failed())
        {
            return written;
        }
    }
    // Must follow the last insert. A failure above returns without it and leaves the undoing to
    // the caller's transaction.
    return synchronization.Finish();
}

// For saving definitions without a session at hand. No session file is opened and no session key
// is needed.
CoreResult PersistenceSession::SaveReplayCatalogDefinitions(const PersistedReplayCatalogRow& row)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir catalog definitions cannot be stored before Persistence opens.");
    }
    if (row.collectionId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core Darara Didir catalog definitions require collection identity.");
    }
    // Refused instead of quietly ignored: the caller would otherwise see a success although its
    // events and items were stored nowhere.
    if (HasEntries(row))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Replay session entries cannot be stored in the main application database.");
    }
    return ExecuteTransaction([&] { return SaveReplayCatalogDefinitionsLocked(row); });
}

// Saves to two databases at once. The session file's transaction is opened first, the workspace
// transaction runs around all the writing, and the session file is committed as the last step
// inside it. A failure before that point therefore leaves both databases with their earlier
// content.
CoreResult PersistenceSession::SaveReplayCatalog(const PersistedReplayCatalogRow& row)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir catalog cannot be stored before Persistence opens.");
    }
    if (row.collectionId.empty() || row.sessionKey.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core Darara Didir catalog storage requires collection and session identity.");
    }
    SQLiteConnection entries;
    bool existed = false;
    if (CoreResult opened = OpenReplaySessionCatalog(row.sessionKey, true, entries, existed); opened.Failed())
    {
        return opened;
    }
    // A file created just now has no identity row yet, and the check would have nothing to
    // compare. The row is written further down by WriteEntries.
    if (existed)
    {
        if (CoreResult checked = CheckSavingIdentity(entries, row.collectionId); checked.Failed())
        {
            return checked;
        }
    }
    // IMMEDIATE claims the write lock of the session file at once. If another connection is
    // writing to it, this shows here, before the workspace transaction has begun, and not in the
    // middle of the save.
    if (CoreResult begun = entries.Execute("BEGIN IMMEDIATE TRANSACTION;"); begun.Failed())
    {
        return begun;
    }
    CoreResult saved = ExecuteTransaction([&]() -> CoreResult {
        // The schema is passed explicitly because this synchronization works on the session file,
        // whose tables differ from those of the workspace. The definitions use a second
        // synchronization of their own on the main connection.
        WorkspaceRowSynchronization synchronization(entries, CatalogSchema());
        if (CoreResult begun = synchronization.Begin(false); begun.Failed())
        {
            return begun;
        }
        // All partitions are prepared before the first insert, dependants first, as the table list
        // is sorted. Tables for which the row has no data are included, so each table of the
        // session file takes part in the save.
        for (std::string_view table : kCatalogTables)
        {
            if (CoreResult prepared = synchronization.PreparePartition(table, "collection_id", row.collectionId);
                prepared.Failed())
            {
                return prepared;
            }
        }
        if (CoreResult defined = SaveReplayCatalogDefinitionsLocked(row); defined.Failed())
        {
            return defined;
        }
        SQLiteStatement location;
        // Registers the session folder so that ListReplayCatalogSessions can find it. For a known
        // folder the conflict clause does nothing, so updated_utc keeps the time of the first
        // save, and saving often does not move a session up the list.
        if (CoreResult prepared = connection_.Prepare(
                "INSERT INTO core_replay_session_locations(collection_id, session_key, updated_utc) VALUES (?, ?, "
                "strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON CONFLICT(collection_id, session_key) DO NOTHING;",
                location);
            prepared.Failed())
        {
            return prepared;
        }
        if (CoreResult stored = StatementBinder(location).Text(row.collectionId).Text(row.sessionKey).Step();
            stored.Failed())
        {
            return stored;
        }
        // Runs after the workspace statements, so a definition that is refused stops the save
        // before any entry has been written.
        if (CoreResult written = WriteEntries(synchronization, row); written.Failed())
        {
            return written;
        }
        // The synchronization has to finish while the session transaction is still open; after the
        // COMMIT its changes would fall outside of it.
        if (CoreResult finished = synchronization.Finish(); finished.Failed())
        {
            return finished;
        }
        // The last statement of the body, and its result counts: if the session file cannot be
        // committed, the body fails and the workspace changes are not kept either.
        return entries.Execute("COMMIT;");
    });
    if (saved.Failed())
    {
        // Ends the session transaction that was opened by hand above. The result is dropped
        // because the caller needs the original failure, and a rollback problem must not cover it.
        static_cast<void>(entries.Execute("ROLLBACK;"));
    }
    return saved;
}

} // namespace Orvex::Native::Core
