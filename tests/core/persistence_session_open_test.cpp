/*
 * Checks what PersistenceSession does with a database file when it opens one: create the schema,
 * reopen it, or refuse it. The tests build their starting file either through a first session,
 * through raw SQLite calls or by writing bytes, then open it and compare error codes, message keys
 * and contents. Refused files are compared byte for byte with their earlier state, because an open
 * that fails must not alter them. The last two tests cover the static helpers that choose the
 * database path and read the interface language before a session exists.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "runtime/core/persistence/DatabaseSchema.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/ScopedEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

class PersistenceOpenTest : public testing::Test
{
protected:
    // The "Master" folder does not exist at first, so a test that opens this path also relies on
    // Open creating the parent folder.
    std::filesystem::path DatabaseFile() const { return folder.Path() / "Master" / "studio-v5.orvex.db"; }

    // SQLite names its side files by appending to the full file name, as in "older.db-wal", so the
    // suffix is added to the string rather than replacing the extension.
    bool HasCompanions(const std::filesystem::path& path) const
    {
        return std::filesystem::exists(path.string() + "-wal") || std::filesystem::exists(path.string() + "-shm") ||
               std::filesystem::exists(path.string() + "-journal");
    }

    TemporaryFolder folder;
};

TEST_F(PersistenceOpenTest, AFreshStartCreatesTheWholeSchema)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(session.DatabasePath(), DatabaseFile());
    SQLiteConnection& db = session.Connection();

    EXPECT_EQ(QueryText(db, "PRAGMA journal_mode;"), "wal");
    // QueryRows returns one string per row with the columns joined by '|', which is the form the
    // expected texts take throughout.
    EXPECT_THAT(QueryRows(db, "SELECT id, application_identity, schema_version FROM orvex_identity;"),
                testing::ElementsAre("1|Orvex.Native.CleanRebuild|131"));
    // SQLite keeps its own tables under names starting with "sqlite_", so these are left out. The
    // count has to change whenever a table is added to or dropped from the schema.
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';"), 75);
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text, so this counts
    // only those created by a CREATE INDEX statement. The 6 unique ones below are part of these
    // 15.
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"), 15);
    EXPECT_EQ(
        QueryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql LIKE 'CREATE UNIQUE INDEX%';"), 6);
    // A WHERE in the index text marks a partial index, and there is exactly one. It is the index
    // that lets a collection have many transitions but a single default.
    EXPECT_THAT(QueryRows(db, "SELECT name FROM sqlite_master WHERE type='index' AND sql LIKE '% WHERE %';"),
                testing::ElementsAre("core_saved_scene_transitions_default_per_collection"));
    // A new file is seeded with four markers: three with empty values and startup_in_progress at
    // 0.
    EXPECT_THAT(
        QueryRows(db, "SELECT key, value FROM core_metadata ORDER BY key;"),
        testing::ElementsAre("last_failure_text|", "last_shutdown_utc|", "last_startup_utc|", "startup_in_progress|0"));

    // Columns declared ahead of their key.
    EXPECT_EQ(QueryText(db, "SELECT name FROM pragma_table_info('core_scenes') WHERE cid = 0;"), "managed_by_system");
    EXPECT_EQ(QueryText(db, "SELECT name FROM pragma_table_info('core_auto_switchers') WHERE cid = 0;"), "run_trigger");
    EXPECT_EQ(QueryText(db, "SELECT name FROM pragma_table_info('core_custom_layout_presets') WHERE cid = 0;"), "kind");
    // pk is above 0 only for columns of a primary key, so a count of 0 means that this table has
    // none.
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM pragma_table_info('core_direct_render_settings') WHERE pk > 0;"), 0);
    EXPECT_THAT(QueryRows(db, "SELECT m.name || '.' || c.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                              "WHERE m.type = 'table' AND c.type = 'BLOB';"),
                testing::ElementsAre("core_secrets.protected_blob"));
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check;"), "ok");
}

TEST_F(PersistenceOpenTest, TheSchemaEnforcesItsConstraints)
{
    PersistenceSession session;
    ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
    SQLiteConnection& db = session.Connection();

    // The only identity row has id 1; a second one under id 2 is refused. Constraint violations
    // surface as InvalidState.
    EXPECT_EQ(db.Execute("INSERT INTO orvex_identity VALUES (2, 'x', 131, '', '');").code, CoreErrorCode::InvalidState);
    // Creates the parent rows for the cases below. Columns left out of the inserts take their
    // schema defaults, which the next two queries read back.
    ASSERT_TRUE(
        db.Execute("INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                   " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                   " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active,"
                   " updated_utc) VALUES ('col', 'C', '', '', '', '', '', '', '', '', '', '', 1, '');"
                   "INSERT INTO core_output_profiles(id, collection_id, name, kind, feed_kind, destination_name,"
                   " updated_utc) VALUES ('out', 'col', 'O', 1, 3, '', '');")
            .Succeeded());
    EXPECT_THAT(QueryRows(db, "SELECT render_profile_id, srt_latency_ms, iso_output_mode, decklink_format_code,"
                              " audio_output_device_id, chunk_duration_minutes FROM core_output_profiles;"),
                testing::ElementsAre("render-default-active-layout|120|SeparateFiles|auto|default|5"));
    EXPECT_EQ(QueryInt(db, "SELECT functionality_level FROM core_collections;"), 2);

    struct Case
    {
        const char* statement;
        CoreErrorCode code;
    };
    // Each statement breaks one rule. Direct render settings need an owning output profile, and
    // sections may not reach 32. A source whose third value is 3 needs a collection, while one
    // with 21 must not have one. The last insert marks t1 and t2 as default in the same
    // collection, which the partial unique index forbids.
    const Case cases[] = {
        {"UPDATE core_collections SET functionality_level = 1;", CoreErrorCode::InvalidState},
        {"INSERT INTO core_direct_render_settings(sections, width, height, frame_rate, video_details, audio_details,"
         " codec_details, color_details, resize_details) VALUES (1, 0, 0, 0, '', '', '', '', '');",
         CoreErrorCode::InvalidState},
        {"INSERT INTO core_direct_render_settings(output_profile_id, sections, width, height, frame_rate, "
         "video_details,"
         " audio_details, codec_details, color_details, resize_details) VALUES ('out', 32, 0, 0, 0, '', '', '', '', "
         "'');",
         CoreErrorCode::InvalidState},
        {"INSERT INTO core_sources VALUES ('s', NULL, 3, 'p', 'n', 0, 0, '');", CoreErrorCode::InvalidState},
        {"INSERT INTO core_sources VALUES ('s', 'col', 21, 'p', 'n', 0, 0, '');", CoreErrorCode::InvalidState},
        {"INSERT INTO core_saved_scene_transitions(id, collection_id, name, is_active, is_default, is_quick_transition,"
         " quick_duration_ms, transition_kind, duration_ms, easing, updated_utc) VALUES"
         " ('t1', 'col', 'A', 0, 1, 0, 0, 1, 0, 0, ''), ('t2', 'col', 'B', 0, 1, 0, 0, 1, 0, 0, '');",
         CoreErrorCode::InvalidState},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(db.Execute(c.statement).code, c.code) << c.statement;
    }
    // The accepted counterparts of the refused cases: sections 31 is still within range where 32
    // was not, and a source with 21 goes in once its collection is NULL.
    EXPECT_TRUE(db.Execute("INSERT INTO core_direct_render_settings(output_profile_id, sections, width, height,"
                           " frame_rate, video_details, audio_details, codec_details, color_details, resize_details)"
                           " VALUES ('out', 31, 0, 0, 0, '', '', '', '', '');"
                           "INSERT INTO core_sources VALUES ('global', NULL, 21, 'p', 'n', 0, 0, '');")
                    .Succeeded());
    // SQLite carries out cascades only while foreign keys are enforced on the connection, so this
    // also depends on the setting made at open.
    EXPECT_TRUE(db.Execute("DELETE FROM core_output_profiles;").Succeeded());
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_direct_render_settings;"), 0) << "the owner's delete cascades";
}

TEST_F(PersistenceOpenTest, ReopeningKeepsIdentityAndMarkersAndRestoresMissingIndexes)
{
    std::string created;
    {
        // The inner scope ends this session before the file is opened again, so the second open
        // starts from what is stored on disk.
        PersistenceSession session;
        ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
        // The seeded value is 0, so finding 1 after the reopen shows that seeding does not
        // overwrite an existing marker.
        ASSERT_TRUE(session.UpsertMetadata(L"startup_in_progress", L"1").Succeeded());
        created = QueryText(session.Connection(), "SELECT created_utc FROM orvex_identity;");
        // Removes one schema index behind the session's back. The next open has to notice the gap
        // and create it again.
        ASSERT_TRUE(session.Connection().Execute("DROP INDEX core_output_profiles_render_profile_idx;").Succeeded());
    }
    PersistenceSession session;
    ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
    EXPECT_EQ(QueryText(session.Connection(), "SELECT created_utc FROM orvex_identity;"), created);
    EXPECT_EQ(QueryText(session.Connection(), "SELECT value FROM core_metadata WHERE key = 'startup_in_progress';"),
              "1");
    EXPECT_EQ(QueryInt(session.Connection(),
                       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'core_output_profiles_render_profile_idx';"),
              1);

    // An open session refuses another open, even of the same file, and must keep its present
    // connection.
    EXPECT_EQ(session.Open(DatabaseFile()).code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(session.IsOpen()) << "a second open leaves the open session usable";
    EXPECT_TRUE(session.UpsertMetadata(L"k", L"v").Succeeded());

    PersistenceSession other;
    // An empty path is refused as an argument error, before any file is involved.
    EXPECT_EQ(other.Open({}).code, CoreErrorCode::InvalidArgument);
}

TEST_F(PersistenceOpenTest, AFolderThatCannotBeCreatedFailsTheOpenAsAWriteFailure)
{
    // A regular file now stands where the path needs a folder, so creating "Master" beneath it
    // must fail.
    WriteBytes(folder.Path() / "plain-file", {'x'});
    PersistenceSession session;
    const CoreResult failed = session.Open(folder.Path() / "plain-file" / "Master" / "studio-v5.orvex.db");
    EXPECT_EQ(failed.code, CoreErrorCode::StorageFailed);
    EXPECT_FALSE(session.IsOpen());
    // A failed open leaves no path behind, so DatabasePath never names a file that isn't open.
    EXPECT_TRUE(session.DatabasePath().empty());
}

TEST_F(PersistenceOpenTest, AnEmptyFileCountsAsNew)
{
    std::filesystem::create_directories(DatabaseFile().parent_path());
    // The file exists but has zero bytes. It must get the full schema, unlike a file that holds a
    // database without an identity, which is refused.
    WriteBytes(DatabaseFile(), {});
    PersistenceSession session;
    ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT schema_version FROM orvex_identity;"), 131);
}

TEST_F(PersistenceOpenTest, AForeignOrOtherVersionFileIsRefusedAndLeftUntouched)
{
    // Has the columns the identity check reads, so that in the first three cases only the row's
    // values can cause the refusal.
    const char* identityTable = "CREATE TABLE orvex_identity(id INTEGER PRIMARY KEY CHECK(id = 1), application_identity"
                                " TEXT NOT NULL, schema_version INTEGER NOT NULL, created_utc TEXT NOT NULL,"
                                " updated_utc TEXT NOT NULL);";
    struct Case
    {
        const char* name;
        std::vector<const char*> statements;
        // Expected message key. The error code is the same for all cases, so the key is what tells
        // the reasons apart.
        std::wstring key;
    };
    // The accepted version is 131, so 130 and 132 test both sides of it. "other-identity" has the
    // right version and differs only in letter case, so the comparison is exact. The last three
    // lack an identity altogether and share one key; a single view is enough for the file to count
    // as foreign rather than new.
    const std::vector<Case> cases = {
        {"older",
         {identityTable, "INSERT INTO orvex_identity VALUES (1, 'Orvex.Native.CleanRebuild', 130, '', '');"},
         L"native.RenderSettings.UpgradeUnsupported.PersistenceSession.context1"},
        {"newer",
         {identityTable, "INSERT INTO orvex_identity VALUES (1, 'Orvex.Native.CleanRebuild', 132, '', '');"},
         L"native.RenderSettings.UpgradeUnsupported.PersistenceSession.context1"},
        {"other-identity",
         {identityTable, "INSERT INTO orvex_identity VALUES (1, 'orvex.native.cleanrebuild', 131, '', '');"},
         L"native.RenderSettings.UpgradeUnsupported"},
        {"no-identity-row", {identityTable}, L"native.824316d6da10e30b"},
        {"no-identity-table", {"CREATE TABLE notes(x);"}, L"native.824316d6da10e30b"},
        {"only-a-view", {"CREATE VIEW v AS SELECT 1;"}, L"native.824316d6da10e30b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto path = folder.Path() / (std::string(c.name) + ".db");
        sqlite3* raw = nullptr;
        // Uses SQLite directly, because a session would write its own identity and schema into the
        // file.
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        for (const char* statement : c.statements)
        {
            ASSERT_EQ(sqlite3_exec(raw, statement, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(raw);
        // Read after the raw handle is closed, so the bytes on disk are final and any difference
        // later comes from Open.
        const std::vector<char> before = ReadBytes(path);

        PersistenceSession session;
        const CoreResult refused = session.Open(path);
        EXPECT_EQ(refused.code, CoreErrorCode::UnsupportedVersion);
        EXPECT_EQ(refused.messageKey, c.key);
        EXPECT_FALSE(session.IsOpen());
        // Turning on write-ahead logging changes the file header, so the identity has to be
        // checked before the writer settings are applied. The companion check below covers files
        // created beside it.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_FALSE(HasCompanions(path));
    }
}

TEST_F(PersistenceOpenTest, ADamagedFileIsRefusedAsUnreadableAndLeftUntouched)
{
    {
        // Ending the session moves the logged pages into the main file, so the bytes read next
        // form a complete database.
        PersistenceSession session;
        ASSERT_TRUE(session.Open(DatabaseFile()).Succeeded());
    }
    const std::vector<char> good = ReadBytes(DatabaseFile());
    // The damage below reaches up to byte 8192. Three pages of 4096 bytes guarantee that these
    // offsets lie inside the file.
    ASSERT_GE(good.size(), 3u * 4096u);

    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<char> noise(8192);
    for (char& byte : noise)
    {
        byte = static_cast<char>(random());
    }
    // The SQLite header fills the first 100 bytes and stays intact, so the file still looks like a
    // database. Bytes 100 to 399 belong to the page that holds the schema table.
    std::vector<char> damagedSchemaPage = good;
    std::fill(damagedSchemaPage.begin() + 100, damagedSchemaPage.begin() + 400, '\xFF');
    // Bytes 4096 to 8191 are the second page, which this case takes to hold the identity table.
    // Header and schema page stay readable, so the damage only shows once that page is read.
    std::vector<char> damagedIdentityPage = good;
    std::fill(damagedIdentityPage.begin() + 4096, damagedIdentityPage.begin() + 8192, '\x5A');

    // std::pair deduces the same type for all three entries, which the braced list needs to be
    // usable in a loop.
    for (const auto& [name, bytes] : {std::pair{"noise", noise}, std::pair{"schema-page", damagedSchemaPage},
                                      std::pair{"identity-page", damagedIdentityPage}})
    {
        SCOPED_TRACE(name);
        const auto path = folder.Path() / (std::string(name) + ".db");
        WriteBytes(path, bytes);
        PersistenceSession session;
        const CoreResult refused = session.Open(path);
        EXPECT_EQ(refused.code, CoreErrorCode::InvalidData);
        // All three kinds of damage give the same key, and InvalidData sets them apart from the
        // intact foreign files, which give UnsupportedVersion.
        EXPECT_EQ(refused.messageKey, L"native.f8dab3ff1637d67b");
        EXPECT_FALSE(session.IsOpen());
        EXPECT_EQ(ReadBytes(path), bytes);
    }
}

TEST_F(PersistenceOpenTest, TheDatabasePathComesFromTheArgumentsOrTheDataFolder)
{
    ScopedEnvironment environment;
    // Points the data folder at the temporary one, so the test does not depend on the user's own
    // data folder.
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    std::filesystem::path path;
    ASSERT_TRUE(PersistenceSession::ResolveDevelopmentMasterDatabasePath(path).Succeeded());
    EXPECT_EQ(path, folder.Path() / "Orvex" / "Master" / "studio-v5.orvex.db");

    // Neither an unknown option nor a db option with an empty value names a file, so the default
    // path is used.
    const std::vector<std::wstring> none{L"--other", L"--orvex-core-db="};
    ASSERT_TRUE(PersistenceSession::ResolveDatabasePath(none, path).Succeeded());
    EXPECT_EQ(path, folder.Path() / "Orvex" / "Master" / "studio-v5.orvex.db");
    // When the option is repeated the last one wins, and unrelated arguments in between are
    // ignored.
    const std::vector<std::wstring> named{L"--orvex-core-db=/a/first.db", L"x", L"--orvex-core-db=/b/second.db"};
    ASSERT_TRUE(PersistenceSession::ResolveDatabasePath(named, path).Succeeded());
    EXPECT_EQ(path, std::filesystem::path("/b/second.db"));
}

TEST_F(PersistenceOpenTest, TheStartupLanguageIsReadWithoutWriting)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    const auto path = folder.Path() / "Orvex" / "Master" / "studio-v5.orvex.db";
    // Starts with a value that is no language, so the check below proves that the call wrote its
    // default.
    std::wstring language = L"x";
    ASSERT_TRUE(PersistenceSession::ReadStartupUiLanguage(language).Succeeded());
    EXPECT_EQ(language, L"en-US");
    EXPECT_FALSE(std::filesystem::exists(path.parent_path())) << "nothing is created";

    std::filesystem::create_directories(path.parent_path());
    // The file now exists but has no settings table, which must fall back to the default rather
    // than fail.
    CreateRawDatabase(path, {"CREATE VIEW v AS SELECT 1;"});
    ASSERT_TRUE(PersistenceSession::ReadStartupUiLanguage(language).Succeeded());
    EXPECT_EQ(language, L"en-US") << "a database without tables";
    // A session would refuse the file with only a view in it, so it is removed before the next
    // step creates a proper one.
    std::filesystem::remove(path);

    {
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
    }
    ASSERT_TRUE(PersistenceSession::ReadStartupUiLanguage(language).Succeeded());
    EXPECT_EQ(language, L"en-US") << "no language stored";

    // Here the helper adds to the existing file instead of starting a new one. Kind 4 is the kind
    // under which text settings are stored.
    CreateRawDatabase(path, {"INSERT INTO core_settings(key, kind, text_value, updated_utc) VALUES"
                             " ('ui.language', 4, 'de-DE', '');"});
    ASSERT_TRUE(PersistenceSession::ReadStartupUiLanguage(language).Succeeded());
    EXPECT_EQ(language, L"de-DE");

    // The text is still 'de-DE' but the kind no longer says text. The call fails and also resets
    // language from "de-DE" to the default, so a caller that ignores the error still has a usable
    // value.
    CreateRawDatabase(path, {"UPDATE core_settings SET kind = 2;"});
    const CoreResult invalid = PersistenceSession::ReadStartupUiLanguage(language);
    EXPECT_EQ(invalid.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(invalid.messageKey, L"native.3160b022ffd3a816");
    EXPECT_EQ(language, L"en-US");
}

} // namespace
