/*
 * Checks replay catalogs, which a session splits over two SQLite databases. Tags, event lists,
 * playlists and session locations go to the workspace database; events, clips, segments and
 * playlist items go to a catalog file in the session's folder, next to an identity row naming its
 * collection and schema version. Definitions and Sample build the input, and ExpectEqual compares
 * it with what a load returns. Where a refused or repeated save must change nothing, the tests
 * dump both databases before and after and compare the text.
 */
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace fs = std::filesystem;

// One text line per row of the ten tables in a session's catalog file. The label in front names
// the table, and empty strings pad the shorter selects, as UNION ALL needs equal column counts.
// Every select ends with updated_utc, so a row rewritten at a later time differs even if its
// values are the same.
constexpr char kDumpEntries[] =
    "SELECT 'identity', collection_id, schema_version, buffer_id, mark_in_timestamp_ns, updated_utc FROM "
    "replay_session_identity UNION ALL SELECT 'event', event_id, sort_order, name, in_timestamp_ns, updated_utc FROM "
    "replay_events UNION ALL SELECT 'etag', event_id, tag_name, sort_order, '', updated_utc FROM replay_event_tags "
    "UNION ALL SELECT 'input', event_id, input_slot, sort_order, '', updated_utc FROM replay_event_selected_inputs "
    "UNION ALL SELECT 'clip', clip_id, event_id, speed_percent, comment, updated_utc FROM replay_clips UNION ALL "
    "SELECT 'ctag', clip_id, tag_name, sort_order, '', updated_utc FROM replay_clip_tags UNION ALL SELECT 'segment', "
    "clip_id, sort_order, file_name, bytes, updated_utc FROM replay_clip_segments UNION ALL SELECT 'sinput', clip_id, "
    "segment_sort_order, input_slot, sort_order, updated_utc FROM replay_clip_segment_inputs UNION ALL SELECT "
    "'item', item_id, playlist_id, display_name, audio_level_percent, updated_utc FROM replay_playlist_items UNION "
    "ALL SELECT 'itag', item_id, tag_name, sort_order, '', updated_utc FROM replay_playlist_item_tags ORDER BY 1, 2, "
    "3, 4;";

// The same kind of dump for the five workspace tables. The sample gives 8 lines: one catalog,
// three tags, two event lists, one playlist and one session location.
constexpr char kDumpDefinitions[] =
    "SELECT 'catalog', collection_id, '', updated_utc FROM core_replay_catalogs UNION ALL SELECT 'tag', tag_id, name, "
    "updated_utc FROM core_replay_catalog_tags UNION ALL SELECT 'list', event_list_id, name, updated_utc FROM "
    "core_replay_catalog_event_lists UNION ALL SELECT 'playlist', playlist_id, name, updated_utc FROM "
    "core_replay_catalog_playlists UNION ALL SELECT 'location', session_key, '', updated_utc FROM "
    "core_replay_session_locations ORDER BY 1, 2;";

// Builds the row of a collection that catalogs can belong to. The id is pasted into the SQL twice,
// as id and as name, so it must be a plain literal without quotes.
std::string Collection(const char* id)
{
    return std::string("INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                       " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                       " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active,"
                       " updated_utc) VALUES ('") +
           id + "', '" + id + "', '', '', '', '', '', '', '', 'Host Name', 'Host Line', '', 0, 'T0');";
}

// The part of a catalog that can be saved without a session file: no events, and a playlist
// without items. The buffer id and mark-in time are set too, but they are stored in the session
// file, so saving the definitions alone loses them.
PersistedReplayCatalogRow Definitions(const fs::path& session)
{
    PersistedReplayCatalogRow row;
    row.collectionId = L"col";
    row.sessionKey = session.wstring();
    row.bufferId = L"buffer-1";
    row.markInTimestampNs = -5;
    // Goal before Angle is deliberately not the order of a load, which sorts by scope and then
    // name.
    row.tags = {{L"t2", L"Goal", 1}, {L"t1", L"Angle", 1}, {L"t3", L"Replay", 2}};
    row.eventLists = {{L"list-1", 1, L"Bank One", L"One", true}, {L"list-2", 2, L"Bank Two", L"Two", false}};
    row.playlists = {{L"pl-1", 1, L"Highlights", L"High", true, {}}};
    return row;
}

// A catalog whose every member survives a load exactly as saved.
PersistedReplayCatalogRow Sample(const fs::path& session)
{
    PersistedReplayCatalogRow row = Definitions(session);
    PersistedReplayCatalogEventRow event;
    event.eventId = L"e1";
    event.eventListId = L"list-1";
    // Number 4 and sort order 2 differ, so mixing up the two columns would show in the comparison.
    event.number = 4;
    event.sortOrder = 2;
    // The accented letter checks that text beyond ASCII survives the trip through the database.
    event.name = L"Kick-off \u00e9";
    event.enabled = false;
    event.createdTimestampNs = 10;
    // Times may be negative, and the out time below does not fit in 32 bits.
    event.inTimestampNs = -20;
    event.outTimestampNs = 4'000'000'000'000LL;
    // Neither the tags nor the slots are in ascending order, so a load that sorted them instead of
    // keeping the saved order would fail.
    event.tags = {L"Goal", L"Angle"};
    event.selectedInputSlots = {3, 1};
    PersistedReplayCatalogClipRow clip;
    clip.clipId = L"c1";
    clip.eventId = L"e1";
    clip.inputSlot = 3;
    clip.inTimestampNs = 100;
    clip.outTimestampNs = 200;
    // A negative speed is valid and must keep its sign.
    clip.speedPercent = -50;
    clip.comment = L"slow";
    clip.tags = {L"Angle"};
    clip.segments = {{1, L"seg-1.oxr", 1024, 100, 150, 30, 60, {2, 1}}, {2, L"seg-2.oxr", 2048, 150, 200, 31, 61, {}}};
    event.clips.push_back(clip);
    // Starts as a copy and so keeps event e1. It needs its own id, and its own segments tell its
    // rows from those of c1.
    PersistedReplayCatalogClipRow second = clip;
    second.clipId = L"c2";
    second.tags.clear();
    // Slot 64 is the highest accepted value. It occurs only here, which lets a later test find
    // this row by its slot number.
    second.segments = {{1, L"seg-3.oxr", 1, 2, 3, 4, 5, {64}}};
    event.clips.push_back(second);
    PersistedReplayCatalogEventRow other;
    other.eventId = L"e0";
    other.eventListId = L"list-1";
    other.sortOrder = 1;
    other.number = 1;
    other.name = L"Early";
    // Listed by sort order, 1 before 2, as a load returns them, so the events compare position by
    // position.
    row.events = {other, event};

    PersistedReplayCatalogPlaylistItemRow item;
    item.itemId = L"i1";
    item.playlistId = L"pl-1";
    item.sourceClipId = L"c1";
    item.sortOrder = 1;
    item.enabled = false;
    item.displayName = L"Best goal";
    item.inTimestampNs = 110;
    item.outTimestampNs = 190;
    item.speedPercent = 75;
    item.tags = {L"Replay"};
    item.primaryAngleSlot = 3;
    item.transitionName = L"Wipe";
    // 62.5 has an exact binary form, so it can be compared for equality after being stored.
    item.audioLevelPercent = 62.5;
    item.memo = L"memo";
    row.playlists[0].items.push_back(item);
    return row;
}

// What a load gives back for a saved row: definitions in their load order.
PersistedReplayCatalogRow AsLoaded(PersistedReplayCatalogRow row)
{
    // Turns Goal, Angle, Replay into Angle, Goal, Replay: the two tags of scope 1 by name, then
    // the one of scope 2. This fits only the tag list from Definitions and needs at least two
    // tags.
    std::swap(row.tags[0], row.tags[1]);
    return row;
}

// Sizes are checked with ASSERT because the loops index both sides; going on after a mismatch
// could read past the end. Such a failure leaves only this function, so the calling test continues
// with the failure recorded. The list comparisons depend on position, so a wrong load order fails
// as well as a wrong value.
void ExpectEqual(const PersistedReplayCatalogRow& expected, const PersistedReplayCatalogRow& actual)
{
    ASSERT_EQ(expected.collectionId, actual.collectionId);
    EXPECT_EQ(expected.sessionKey, actual.sessionKey);
    EXPECT_EQ(expected.bufferId, actual.bufferId);
    EXPECT_EQ(expected.markInTimestampNs, actual.markInTimestampNs);
    ASSERT_EQ(expected.tags.size(), actual.tags.size());
    for (std::size_t i = 0; i < expected.tags.size(); ++i)
    {
        EXPECT_EQ(expected.tags[i].tagId, actual.tags[i].tagId);
        EXPECT_EQ(expected.tags[i].name, actual.tags[i].name);
        EXPECT_EQ(expected.tags[i].scope, actual.tags[i].scope);
    }
    ASSERT_EQ(expected.eventLists.size(), actual.eventLists.size());
    for (std::size_t i = 0; i < expected.eventLists.size(); ++i)
    {
        const auto& e = expected.eventLists[i];
        const auto& a = actual.eventLists[i];
        EXPECT_EQ(std::tie(e.eventListId, e.number, e.name, e.tabName, e.enabled),
                  std::tie(a.eventListId, a.number, a.name, a.tabName, a.enabled));
    }
    ASSERT_EQ(expected.events.size(), actual.events.size());
    for (std::size_t i = 0; i < expected.events.size(); ++i)
    {
        const auto& e = expected.events[i];
        const auto& a = actual.events[i];
        // The tuples compare whole lists of tags and slots, so their order counts too. Clips
        // follow in a loop of their own, so that a difference is reported at the clip or segment
        // concerned.
        EXPECT_EQ(std::tie(e.eventId, e.eventListId, e.number, e.sortOrder, e.name, e.enabled, e.createdTimestampNs,
                           e.inTimestampNs, e.outTimestampNs, e.tags, e.selectedInputSlots),
                  std::tie(a.eventId, a.eventListId, a.number, a.sortOrder, a.name, a.enabled, a.createdTimestampNs,
                           a.inTimestampNs, a.outTimestampNs, a.tags, a.selectedInputSlots));
        ASSERT_EQ(e.clips.size(), a.clips.size());
        for (std::size_t c = 0; c < e.clips.size(); ++c)
        {
            const auto& ec = e.clips[c];
            const auto& ac = a.clips[c];
            EXPECT_EQ(std::tie(ec.clipId, ec.eventId, ec.inputSlot, ec.inTimestampNs, ec.outTimestampNs,
                               ec.speedPercent, ec.comment, ec.tags),
                      std::tie(ac.clipId, ac.eventId, ac.inputSlot, ac.inTimestampNs, ac.outTimestampNs,
                               ac.speedPercent, ac.comment, ac.tags));
            ASSERT_EQ(ec.segments.size(), ac.segments.size());
            for (std::size_t s = 0; s < ec.segments.size(); ++s)
            {
                const auto& es = ec.segments[s];
                const auto& as = ac.segments[s];
                EXPECT_EQ(std::tie(es.sortOrder, es.fileName, es.bytes, es.startTimestampNs, es.endTimestampNs,
                                   es.videoFrameCount, es.audioBlockCount, es.inputSlots),
                          std::tie(as.sortOrder, as.fileName, as.bytes, as.startTimestampNs, as.endTimestampNs,
                                   as.videoFrameCount, as.audioBlockCount, as.inputSlots));
            }
        }
    }
    ASSERT_EQ(expected.playlists.size(), actual.playlists.size());
    for (std::size_t p = 0; p < expected.playlists.size(); ++p)
    {
        const auto& e = expected.playlists[p];
        const auto& a = actual.playlists[p];
        EXPECT_EQ(std::tie(e.playlistId, e.number, e.name, e.tabName, e.enabled),
                  std::tie(a.playlistId, a.number, a.name, a.tabName, a.enabled));
        ASSERT_EQ(e.items.size(), a.items.size());
        for (std::size_t i = 0; i < e.items.size(); ++i)
        {
            const auto& ei = e.items[i];
            const auto& ai = a.items[i];
            EXPECT_EQ(std::tie(ei.itemId, ei.playlistId, ei.sourceClipId, ei.sortOrder, ei.enabled, ei.displayName,
                               ei.inTimestampNs, ei.outTimestampNs, ei.speedPercent, ei.tags, ei.primaryAngleSlot,
                               ei.transitionName, ei.audioLevelPercent, ei.memo),
                      std::tie(ai.itemId, ai.playlistId, ai.sourceClipId, ai.sortOrder, ai.enabled, ai.displayName,
                               ai.inTimestampNs, ai.outTimestampNs, ai.speedPercent, ai.tags, ai.primaryAngleSlot,
                               ai.transitionName, ai.audioLevelPercent, ai.memo));
        }
    }
}

class ReplayCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded());
        ASSERT_TRUE(session.Connection().ExecuteStatement(Collection("col")).Succeeded());
        // A second collection, so that one collection's file can be offered to another.
        ASSERT_TRUE(session.Connection().ExecuteStatement(Collection("other")).Succeeded());
        // Creates the folder only; the catalog file in it must come from a save.
        fs::create_directories(sessionFolder);
    }

    fs::path CatalogFile() const { return sessionFolder / "session.oxrbcatalog"; }

    // Runs statements on the session catalog file with a connection of its own.
    std::vector<std::string> OnCatalog(const std::string& sql, bool query = true)
    {
        SQLiteConnection connection;
        EXPECT_TRUE(connection.Open(CatalogFile()).Succeeded());
        // Statements that return no rows take this path and give back an empty list.
        if (!query)
        {
            EXPECT_TRUE(connection.ExecuteStatement(sql).Succeeded()) << sql;
            return {};
        }
        return QueryRows(connection, sql);
    }

    // Loads for the collection col. Tests that need another collection call the session directly.
    CoreResult Load(PersistedReplayCatalogRow& row, bool& found, const fs::path& key)
    {
        return session.LoadReplayCatalog(L"col", key.wstring(), row, found);
    }

    TemporaryFolder folder;
    // Its initialiser uses folder, so it has to stay declared after it.
    fs::path sessionFolder = folder.Path() / "replay" / "session-1";
    PersistenceSession session;
};

TEST_F(ReplayCatalogTest, ASavedCatalogHasItsOwnSchemaAndIdentityAndLoadsBackEqual)
{
    const PersistedReplayCatalogRow saved = Sample(sessionFolder);
    ASSERT_TRUE(session.SaveReplayCatalog(saved).Succeeded());

    // Ten tables, the same ten that the entries dump reads. A table added to the schema needs a
    // line there as well.
    EXPECT_EQ(OnCatalog("SELECT count(*) FROM sqlite_master WHERE type = 'table';"), std::vector<std::string>{"10"});
    // Indexes that SQLite makes itself for keys and unique columns have no SQL text, so this
    // filter leaves just the four that the schema names.
    EXPECT_EQ(OnCatalog("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name;"),
              (std::vector<std::string>{"replay_clips_event", "replay_events_number_per_list",
                                        "replay_events_order_per_list", "replay_playlist_items_playlist_order"}));
    EXPECT_EQ(OnCatalog("SELECT collection_id, schema_version, buffer_id, mark_in_timestamp_ns FROM "
                        "replay_session_identity;"),
              std::vector<std::string>{"col|1|buffer-1|-5"});
    // Entries never reach the workspace database.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'replay_%';"), 0);

    PersistedReplayCatalogRow loaded;
    bool found = false;
    ASSERT_TRUE(Load(loaded, found, sessionFolder).Succeeded());
    EXPECT_TRUE(found);
    // Tags are the one part that may come back in another order than saved, which AsLoaded allows
    // for.
    ExpectEqual(AsLoaded(saved), loaded);
}

TEST_F(ReplayCatalogTest, SavingTheSameCatalogAgainChangesNoRow)
{
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    const std::vector<std::string> entries = OnCatalog(kDumpEntries);
    const std::vector<std::string> definitions = QueryRows(session.Connection(), kDumpDefinitions);
    // Guards the comparisons below, which would also hold between two empty dumps.
    ASSERT_FALSE(entries.empty());
    ASSERT_EQ(definitions.size(), 8u);

    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    EXPECT_EQ(OnCatalog(kDumpEntries), entries);
    EXPECT_EQ(QueryRows(session.Connection(), kDumpDefinitions), definitions);

    // A changed entry is the only row rewritten; a removed one is gone with its dependants.
    PersistedReplayCatalogRow changed = Sample(sessionFolder);
    // Two changes in one save: c1 gets a new comment, and c2, the last clip, is dropped together
    // with its segment and segment input.
    changed.events[1].clips[0].comment = L"fast";
    changed.events[1].clips.pop_back();
    ASSERT_TRUE(session.SaveReplayCatalog(changed).Succeeded());
    const std::vector<std::string> after = OnCatalog(kDumpEntries);
    std::vector<std::string> kept;
    for (const std::string& line : entries)
    {
        // Builds the expected rest from the old dump: lines naming c2 must be gone, and the clip
        // row of c1 is checked separately. The prefix matches that row alone, so the tags,
        // segments and segment inputs of c1 stay in and must keep their old times.
        if (line.find("c2") == std::string::npos && line.rfind("clip|c1|", 0) != 0)
        {
            kept.push_back(line);
        }
    }
    std::vector<std::string> unchanged;
    for (const std::string& line : after)
    {
        if (line.rfind("clip|c1|", 0) != 0)
        {
            unchanged.push_back(line);
        }
        else
        {
            EXPECT_NE(line.find("|fast|"), std::string::npos);
        }
    }
    // Equal including updated_utc, so the save rewrote no row besides the clip of c1.
    EXPECT_EQ(unchanged, kept);
}

TEST_F(ReplayCatalogTest, LoadingWithoutACatalogCreatesNothing)
{
    // The row starts filled and found starts true, so the checks below prove that the load resets
    // both.
    PersistedReplayCatalogRow row = Sample(sessionFolder);
    bool found = true;
    // A session without a catalog is not an error: the call succeeds and says so through found.
    ASSERT_TRUE(Load(row, found, sessionFolder).Succeeded());
    EXPECT_FALSE(found);
    EXPECT_TRUE(row.collectionId.empty());
    EXPECT_TRUE(row.tags.empty());

    // With definitions saved but no session file, a load fills in the definitions and still
    // reports found as false.
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(Definitions(sessionFolder)).Succeeded());
    ASSERT_TRUE(Load(row, found, sessionFolder).Succeeded());
    EXPECT_FALSE(found);
    PersistedReplayCatalogRow expected = AsLoaded(Definitions(sessionFolder));
    // Both values live in the identity row of the session file, which was never written, so they
    // come back empty and zero.
    expected.bufferId.clear();
    expected.markInTimestampNs = 0;
    ExpectEqual(expected, row);
    // Checked on disk rather than through a connection: looking must not create the file.
    EXPECT_FALSE(fs::exists(CatalogFile()));
    // Definitions alone write no session location.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT count(*) FROM core_replay_session_locations;"), 0);
}

TEST_F(ReplayCatalogTest, ACatalogFileWithoutTheCollectionsDefinitionsIsRefused)
{
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    PersistedReplayCatalogRow row;
    bool found = true;
    // The collection other exists but has no definitions. With no file that is merely not found,
    // as in the test before; here a file exists, so it is an error. The message key pins the
    // refusal to one reason.
    const CoreResult result = session.LoadReplayCatalog(L"other", sessionFolder.wstring(), row, found);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidData);
    EXPECT_EQ(result.messageKey, L"native.7859dacfdb54a124");
    EXPECT_FALSE(found);
}

TEST_F(ReplayCatalogTest, AFileOfAnotherCollectionIsRefusedForLoadAndSave)
{
    PersistedReplayCatalogRow foreign = Sample(sessionFolder);
    foreign.collectionId = L"other";
    ASSERT_TRUE(session.SaveReplayCatalog(foreign).Succeeded());
    // Gives col its own definitions, so the refusals below cannot come from their absence but must
    // come from the file, which names the collection other.
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(Definitions(sessionFolder)).Succeeded());
    const std::vector<std::string> entries = OnCatalog(kDumpEntries);

    PersistedReplayCatalogRow row;
    bool found = true;
    EXPECT_EQ(Load(row, found, sessionFolder).code, CoreErrorCode::InvalidData);
    EXPECT_FALSE(found);
    EXPECT_EQ(session.SaveReplayCatalog(Sample(sessionFolder)).code, CoreErrorCode::InvalidData);

    // A file with the right collection but another version is refused as well.
    OnCatalog("UPDATE replay_session_identity SET schema_version = 2;", false);
    EXPECT_EQ(session.SaveReplayCatalog(foreign).code, CoreErrorCode::InvalidData);
    PersistedReplayCatalogRow other;
    EXPECT_EQ(session.LoadReplayCatalog(L"other", sessionFolder.wstring(), other, found).code,
              CoreErrorCode::InvalidData);
    // The dump includes the schema version, so it is put back before comparing. Equal dumps then
    // show that none of the refused saves wrote an entry.
    OnCatalog("UPDATE replay_session_identity SET schema_version = 1;", false);
    EXPECT_EQ(OnCatalog(kDumpEntries), entries);
}

TEST_F(ReplayCatalogTest, AFailedFirstSaveDoesNotLockTheSessionFolderForever)
{
    PersistedReplayCatalogRow bad = Sample(sessionFolder);
    // One above the highest accepted slot, 64.
    bad.events[1].clips[0].segments[0].inputSlots = {65};
    EXPECT_EQ(session.SaveReplayCatalog(bad).code, CoreErrorCode::InvalidArgument);
    // The file is created before the bad slot is noticed and stays behind, but without identity or
    // entries. The workspace side keeps nothing of the failed save either.
    ASSERT_TRUE(fs::exists(CatalogFile()));
    EXPECT_TRUE(OnCatalog(kDumpEntries).empty());
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT count(*) FROM core_replay_catalogs;"), 0);

    // A file with neither identity nor entries counts as new, so the next valid save may fill it.
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    PersistedReplayCatalogRow loaded;
    bool found = false;
    ASSERT_TRUE(Load(loaded, found, sessionFolder).Succeeded());
    EXPECT_TRUE(found);

    // An empty file left by an interrupted create is taken as new too.
    const fs::path second = folder.Path() / "replay" / "session-2";
    fs::create_directories(second);
    // Leaves a file of zero bytes, which SQLite treats as an empty database.
    std::ofstream(second / "session.oxrbcatalog").close();
    PersistedReplayCatalogRow row = Sample(second);
    ASSERT_TRUE(session.SaveReplayCatalog(row).Succeeded());
    ASSERT_TRUE(Load(loaded, found, second).Succeeded());
    EXPECT_TRUE(found);
    EXPECT_EQ(loaded.events.size(), 2u);
}

TEST_F(ReplayCatalogTest, AFileWithEntriesButNoIdentityIsRefused)
{
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    // Entries without an identity row cannot be assigned to a collection. Unlike the file left by
    // a failed first save, this one holds data, so neither a save nor a load may take it over.
    OnCatalog("DELETE FROM replay_session_identity;", false);
    const std::vector<std::string> entries = OnCatalog(kDumpEntries);
    EXPECT_EQ(session.SaveReplayCatalog(Sample(sessionFolder)).code, CoreErrorCode::InvalidData);
    PersistedReplayCatalogRow row;
    bool found = true;
    EXPECT_EQ(Load(row, found, sessionFolder).code, CoreErrorCode::InvalidData);
    EXPECT_EQ(OnCatalog(kDumpEntries), entries);
}

TEST_F(ReplayCatalogTest, SessionFolderIsCheckedBeforeTheDiskIsTouched)
{
    PersistedReplayCatalogRow row = Sample(sessionFolder);
    // A relative key would depend on the current directory. It is refused before any folder is
    // made, which the next check confirms.
    row.sessionKey = L"relative/session";
    EXPECT_EQ(session.SaveReplayCatalog(row).code, CoreErrorCode::InvalidArgument);
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));

    // A folder now sits where the catalog file belongs, so the file can be neither opened nor
    // created. Saving the definitions still succeeds, as it does not need the file, and it lets
    // the load below get as far as that path.
    fs::create_directories(CatalogFile());
    EXPECT_EQ(session.SaveReplayCatalog(Sample(sessionFolder)).code, CoreErrorCode::InvalidData);
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(Definitions(sessionFolder)).Succeeded());
    PersistedReplayCatalogRow loaded;
    bool found = true;
    EXPECT_EQ(Load(loaded, found, sessionFolder).code, CoreErrorCode::InvalidData);

    // Empty ids are refused as bad arguments, both the session key on a save and the collection id
    // on a load.
    row.sessionKey.clear();
    EXPECT_EQ(session.SaveReplayCatalog(row).code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(session.LoadReplayCatalog(L"", sessionFolder.wstring(), loaded, found).code,
              CoreErrorCode::InvalidArgument);
}

TEST_F(ReplayCatalogTest, TheWriterNumbersTagsInputsAndSegments)
{
    PersistedReplayCatalogRow row = Sample(sessionFolder);
    // The empty tag is skipped and leaves no gap in the numbering: Goal gets 1 and Angle gets 2.
    row.events[1].tags = {L"Goal", L"", L"Angle"};
    // A sort order of 0 asks the writer for a number, while a given one is kept: a becomes 1, b
    // becomes 2 and c stays 7.
    row.events[1].clips[0].segments = {{0, L"a", 0, 0, 0, 0, 0, {}},
                                       {0, L"b", 0, 0, 0, 0, 0, {5, 9}},
                                       {7, L"c", 0, 0, 0, 0, 0, {}}};
    ASSERT_TRUE(session.SaveReplayCatalog(row).Succeeded());
    EXPECT_EQ(OnCatalog("SELECT tag_name, sort_order FROM replay_event_tags WHERE event_id = 'e1' ORDER BY sort_order;"),
              (std::vector<std::string>{"Goal|1", "Angle|2"}));
    EXPECT_EQ(OnCatalog("SELECT file_name, sort_order FROM replay_clip_segments WHERE clip_id = 'c1' ORDER BY "
                        "sort_order;"),
              (std::vector<std::string>{"a|1", "b|2", "c|7"}));
    // The inputs of b are stored under its assigned number 2, not the 0 it came with; otherwise
    // they would not match their segment. Slots 5 and 9 are numbered from 1 in list order.
    EXPECT_EQ(OnCatalog("SELECT segment_sort_order, input_slot, sort_order FROM replay_clip_segment_inputs WHERE "
                        "clip_id = 'c1' ORDER BY sort_order;"),
              (std::vector<std::string>{"2|5|1", "2|9|2"}));
    // The slots were given as 3, 1 and keep that order through their sort numbers.
    EXPECT_EQ(OnCatalog("SELECT input_slot, sort_order FROM replay_event_selected_inputs WHERE event_id = 'e1' ORDER "
                        "BY sort_order;"),
              (std::vector<std::string>{"3|1", "1|2"}));
}

TEST_F(ReplayCatalogTest, AnInvalidEntryLeavesBothDatabasesAsTheyWere)
{
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    const std::vector<std::string> entries = OnCatalog(kDumpEntries);
    const std::vector<std::string> definitions = QueryRows(session.Connection(), kDumpDefinitions);

    // The change is a plain function pointer, so the lambdas below cannot capture anything. The
    // name identifies the failing case in the output.
    struct Case
    {
        const char* name;
        void (*spoil)(PersistedReplayCatalogRow&);
        CoreErrorCode code;
    };
    // Most cases leave out a required value or use slot 0, which is an invalid argument. The last
    // two hold values that are valid alone but clash with each other, a slot listed twice and two
    // lists with number 1, and those give InvalidState. Some faults sit in the definitions and
    // others in the entries, so a failure on either side must leave both databases alone.
    const Case cases[] = {
        {"selected slot 0", [](PersistedReplayCatalogRow& r) { r.events[1].selectedInputSlots = {0}; },
         CoreErrorCode::InvalidArgument},
        {"segment slot 0", [](PersistedReplayCatalogRow& r) { r.events[1].clips[0].segments[0].inputSlots = {0}; },
         CoreErrorCode::InvalidArgument},
        {"event without name", [](PersistedReplayCatalogRow& r) { r.events[0].name.clear(); },
         CoreErrorCode::InvalidArgument},
        {"clip without event", [](PersistedReplayCatalogRow& r) { r.events[1].clips[1].eventId.clear(); },
         CoreErrorCode::InvalidArgument},
        {"segment without file", [](PersistedReplayCatalogRow& r) { r.events[1].clips[0].segments[1].fileName.clear(); },
         CoreErrorCode::InvalidArgument},
        {"item without clip", [](PersistedReplayCatalogRow& r) { r.playlists[0].items[0].sourceClipId.clear(); },
         CoreErrorCode::InvalidArgument},
        {"tag without name", [](PersistedReplayCatalogRow& r) { r.tags[0].name.clear(); },
         CoreErrorCode::InvalidArgument},
        {"list without tab", [](PersistedReplayCatalogRow& r) { r.eventLists[0].tabName.clear(); },
         CoreErrorCode::InvalidArgument},
        {"playlist without tab", [](PersistedReplayCatalogRow& r) { r.playlists[0].tabName.clear(); },
         CoreErrorCode::InvalidArgument},
        {"slot listed twice", [](PersistedReplayCatalogRow& r) { r.events[1].selectedInputSlots = {2, 2}; },
         CoreErrorCode::InvalidState},
        {"two lists with one number", [](PersistedReplayCatalogRow& r) { r.eventLists[1].number = 1; },
         CoreErrorCode::InvalidState},
    };
    for (const Case& c : cases)
    {
        PersistedReplayCatalogRow row = Sample(sessionFolder);
        // A valid change beside the fault. If the save kept its good part, the new buffer id would
        // show up in the identity line of the dump.
        row.bufferId = L"changed";
        c.spoil(row);
        EXPECT_EQ(session.SaveReplayCatalog(row).code, c.code) << c.name;
        EXPECT_EQ(OnCatalog(kDumpEntries), entries) << c.name;
        EXPECT_EQ(QueryRows(session.Connection(), kDumpDefinitions), definitions) << c.name;
    }
}

TEST_F(ReplayCatalogTest, DefinitionsAloneRefuseSessionEntries)
{
    PersistedReplayCatalogRow row = Definitions(sessionFolder);
    // A single blank item is enough for refusal, even though this function would not store it.
    row.playlists[0].items.push_back({});
    EXPECT_EQ(session.SaveReplayCatalogDefinitions(row).code, CoreErrorCode::InvalidArgument);
    // The opposite case: no playlist items, but events are still present.
    row = Sample(sessionFolder);
    row.playlists[0].items.clear();
    EXPECT_EQ(session.SaveReplayCatalogDefinitions(row).code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(QueryRows(session.Connection(), kDumpDefinitions).empty());

    // Replacing the definitions keeps exactly the new ones.
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(Definitions(sessionFolder)).Succeeded());
    // The new set lacks tag t3 and list-1. Saving replaces the old definitions instead of adding
    // to them, so both must be gone from the tables.
    row = Definitions(sessionFolder);
    row.tags.pop_back();
    row.eventLists.erase(row.eventLists.begin());
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(row).Succeeded());
    EXPECT_EQ(QueryRows(session.Connection(), "SELECT tag_id FROM core_replay_catalog_tags ORDER BY tag_id;"),
              (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(QueryRows(session.Connection(), "SELECT event_list_id FROM core_replay_catalog_event_lists;"),
              std::vector<std::string>{"list-2"});
}

TEST_F(ReplayCatalogTest, TagsLoadByScopeThenNameWithoutRegardToCase)
{
    PersistedReplayCatalogRow row = Definitions(sessionFolder);
    // Comparing by byte value would put Bravo before alpha, as capitals come first. The expected
    // order c, b, d, a shows that scope decides first and then the name without regard to case.
    row.tags = {{L"a", L"zulu", 2}, {L"b", L"Bravo", 1}, {L"c", L"alpha", 1}, {L"d", L"Alpha", 2}, {L"f", L"Charlie", 1}};
    ASSERT_TRUE(session.SaveReplayCatalogDefinitions(row).Succeeded());
    // Written by SQL after the save, to put a scope in the table that a load does not know.
    ASSERT_TRUE(session.Connection().ExecuteStatement("UPDATE core_replay_catalog_tags SET scope = 7 WHERE tag_id = 'f';")
                    .Succeeded());
    PersistedReplayCatalogRow loaded;
    bool found = false;
    ASSERT_TRUE(Load(loaded, found, sessionFolder).Succeeded());
    std::vector<std::wstring> order;
    for (const PersistedReplayCatalogTagRow& tag : loaded.tags)
    {
        order.push_back(tag.tagId + L":" + std::to_wstring(tag.scope));
    }
    // An unknown stored scope reads as 1 but is still ordered by its stored value.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"c:1", L"b:1", L"d:2", L"a:2", L"f:1"}));
}

TEST_F(ReplayCatalogTest, InconsistentStoredEntriesFailTheLoad)
{
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    // A pair of statements: one damages the stored file, the other undoes exactly that.
    struct Case
    {
        const char* spoil;
        const char* mend;
    };
    // Slots 0 and 65 lie just outside the accepted 1 to 64. The next three add rows whose event or
    // clip does not exist, which needs foreign keys switched off. The last one needs no such step:
    // playlists are stored in the workspace database, and a foreign key cannot reach into another
    // database.
    const Case cases[] = {
        {"UPDATE replay_clip_segment_inputs SET input_slot = 0 WHERE input_slot = 64;",
         "UPDATE replay_clip_segment_inputs SET input_slot = 64 WHERE input_slot = 0;"},
        {"UPDATE replay_clip_segment_inputs SET input_slot = 65 WHERE input_slot = 64;",
         "UPDATE replay_clip_segment_inputs SET input_slot = 64 WHERE input_slot = 65;"},
        {"PRAGMA foreign_keys = OFF; INSERT INTO replay_event_tags VALUES ('col', 'gone', 'x', 1, 'T');",
         "DELETE FROM replay_event_tags WHERE event_id = 'gone';"},
        {"PRAGMA foreign_keys = OFF; INSERT INTO replay_clips VALUES ('col', 'c9', 'gone', 1, 0, 0, 100, '', 'T');",
         "DELETE FROM replay_clips WHERE clip_id = 'c9';"},
        {"PRAGMA foreign_keys = OFF; INSERT INTO replay_clip_segments VALUES ('col', 'gone', 1, 'f', 0, 0, 0, 0, 0, "
         "'T');",
         "DELETE FROM replay_clip_segments WHERE clip_id = 'gone';"},
        {"UPDATE replay_playlist_items SET playlist_id = 'gone';",
         "UPDATE replay_playlist_items SET playlist_id = 'pl-1';"},
    };
    for (const Case& c : cases)
    {
        {
            SQLiteConnection connection;
            ASSERT_TRUE(connection.Open(CatalogFile()).Succeeded());
            ASSERT_TRUE(connection.Execute(c.spoil).Succeeded()) << c.spoil;
        }
        PersistedReplayCatalogRow row;
        bool found = false;
        EXPECT_EQ(Load(row, found, sessionFolder).code, CoreErrorCode::InvalidData) << c.spoil;
        OnCatalog(c.mend, false);
        // Loading again after the repair shows that the failure came from this damage alone, and
        // the next case starts from a file that loads.
        EXPECT_TRUE(Load(row, found, sessionFolder).Succeeded()) << c.mend;
    }
}

TEST_F(ReplayCatalogTest, SessionsAreListedNewestFirstAndSoundTargetsPreferTheNewest)
{
    // Neither of these two folders exists yet; the save has to create it together with the catalog
    // file.
    const fs::path older = folder.Path() / "replay" / "older";
    const fs::path gone = folder.Path() / "replay" / "gone";
    PersistedReplayCatalogRow first = Sample(older);
    first.bufferId = L"old-buffer";
    // Item i1 has a different name in the older session than in the newest, and i2 exists only in
    // the older one. This sets up both outcomes of the name lookup below.
    first.playlists[0].items[0].displayName = L"Old name";
    PersistedReplayCatalogPlaylistItemRow extra = first.playlists[0].items[0];
    extra.itemId = L"i2";
    extra.sortOrder = 2;
    extra.displayName = L"Only old";
    first.playlists[0].items.push_back(extra);
    ASSERT_TRUE(session.SaveReplayCatalog(first).Succeeded());
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(gone)).Succeeded());
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    const std::string locations =
        QueryText(session.Connection(), "SELECT group_concat(updated_utc) FROM core_replay_session_locations;");
    // Saving an unchanged catalog again must leave the location times alone, or the order of the
    // sessions would shift without any change.
    ASSERT_TRUE(session.SaveReplayCatalog(Sample(sessionFolder)).Succeeded());
    EXPECT_EQ(QueryText(session.Connection(), "SELECT group_concat(updated_utc) FROM core_replay_session_locations;"),
              locations);
    // Fixed times in place of the real ones, which might be too close to tell apart: older gets A,
    // gone gets B and session-1 gets C, so the newest-first order is known.
    ASSERT_TRUE(session.Connection()
                    .ExecuteStatement("UPDATE core_replay_session_locations SET updated_utc = CASE WHEN session_key "
                                      "LIKE '%older' THEN 'A' WHEN session_key LIKE '%gone' THEN 'B' ELSE 'C' END;")
                    .Succeeded());
    // Removes one session's files but leaves its location row in the workspace database.
    fs::remove_all(gone);

    std::vector<PersistedReplayCatalogSessionRow> sessions;
    ASSERT_TRUE(session.ListReplayCatalogSessions(L"col", sessions).Succeeded());
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].sessionKey, sessionFolder.wstring());
    EXPECT_EQ(sessions[0].bufferId, L"buffer-1");
    EXPECT_EQ(sessions[1].sessionKey, gone.wstring());
    // The session is still listed, from its location row, but its buffer id is stored in the
    // deleted file and so comes back empty.
    EXPECT_EQ(sessions[1].bufferId, L"");
    EXPECT_EQ(sessions[2].bufferId, L"old-buffer");

    std::map<std::wstring, std::wstring> targets;
    ASSERT_TRUE(session.ListReplayPlaylistSoundTargets(L"col", L"", targets).Succeeded());
    // For i1 the newest session wins over Old name; i2 is filled in from the older session. The
    // deleted session does not make the call fail.
    EXPECT_EQ(targets, (std::map<std::wstring, std::wstring>{{L"i1", L"Best goal"}, {L"i2", L"Only old"}}));
    // Naming an item limits the result to it. The map still held two entries, so this also shows
    // that its content is replaced; an unknown item gives an empty map and success.
    ASSERT_TRUE(session.ListReplayPlaylistSoundTargets(L"col", L"i2", targets).Succeeded());
    EXPECT_EQ(targets, (std::map<std::wstring, std::wstring>{{L"i2", L"Only old"}}));
    ASSERT_TRUE(session.ListReplayPlaylistSoundTargets(L"col", L"i9", targets).Succeeded());
    EXPECT_TRUE(targets.empty());

    EXPECT_EQ(session.ListReplayCatalogSessions(L"", sessions).code, CoreErrorCode::InvalidArgument);
}

TEST(ReplayCatalogClosedTest, EveryOperationNeedsAnOpenSession)
{
    PersistenceSession session;
    PersistedReplayCatalogRow row;
    bool found = false;
    std::vector<PersistedReplayCatalogSessionRow> sessions;
    std::map<std::wstring, std::wstring> targets;
    // Filled with acceptable values, so that the refusals below come from the closed session and
    // not from an empty id or key.
    row.collectionId = L"col";
    row.sessionKey = L"/tmp/x";
    EXPECT_EQ(session.LoadReplayCatalog(L"col", L"/tmp/x", row, found).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.ListReplayCatalogSessions(L"col", sessions).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.ListReplayPlaylistSoundTargets(L"col", L"", targets).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.SaveReplayCatalogDefinitions(row).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.SaveReplayCatalog(row).code, CoreErrorCode::NotOpen);
}

} // namespace
