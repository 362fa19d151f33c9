/*
 * Checks how PersistenceSession stores and loads typed settings in three places: global, per
 * collection, and the replay set of a collection. Global and collection settings are written one
 * at a time, while replay settings are handed over as a whole set that replaces the former one.
 * Tests write through the session, set updated_utc to 'T0' with raw SQL, write again, and then see
 * from the times which rows were touched. Loads are checked for order, for clearing the caller's
 * vector and for their treatment of odd rows.
 */
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

// Builds the insert for one collection, using the id as its name too. The id is pasted in
// unescaped, so it must not contain a quote character.
std::string Collection(const char* id)
{
    return std::string("INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                       " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                       " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active,"
                       " updated_utc) VALUES ('") +
           id + "', '" + id + "', '', '', '', '', '', '', '', '', '', '', 0, 'T0');";
}

class PersistenceSettingRowsTest : public testing::Test
{
protected:
    // Two collections exist in each test, so that a write or load for "col" can be shown to leave
    // "other" alone.
    void SetUp() override
    {
        ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded());
        ASSERT_TRUE(session.Connection().Execute(Collection("col").c_str()).Succeeded());
        ASSERT_TRUE(session.Connection().Execute(Collection("other").c_str()).Succeeded());
    }

    std::string Query(const std::string& sql) { return QueryText(session.Connection(), sql); }
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on. The SQL
    // is printed to show which statement failed.
    void Exec(const std::string& sql) { ASSERT_TRUE(session.Connection().Execute(sql.c_str()).Succeeded()) << sql; }

    // The session is declared last so that it is destroyed first, while the folder with its file
    // still exists.
    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(PersistenceSettingRowsTest, EveryKindRoundTripsAndUnknownKindsLoadAsEmptyText)
{
    // The values are chosen to catch losses: -9000000000 does not fit in 32 bits, 0.25 is exact in
    // binary so it can be compared directly, and the text has a non-ASCII letter that must survive
    // conversion. The keys are in ascending order, so index i here matches row i of the load.
    const std::vector<SettingSnapshot> settings = {
        {L"a.bool", SettingValue::Boolean(true)},          {L"b.int", SettingValue::Int64(-9000000000LL)},
        {L"c.double", SettingValue::Double(0.25)},         {L"d.text", SettingValue::Text(L"h\u00e9llo")},
        {L"e.secret", SettingValue::SecretReference(L"sec_1")},
    };
    // Stored newest key first: the load orders by key.
    for (auto setting = settings.rbegin(); setting != settings.rend(); ++setting)
    {
        ASSERT_TRUE(session.UpsertSetting(*setting).Succeeded());
    }
    // Rows that the typed calls would not write. Kind 7 is unknown and must lose its text, and a
    // boolean stored as 2 must load as true.
    Exec("INSERT INTO core_settings(key, kind, boolean_value, text_value, updated_utc)"
         " VALUES ('f.unknown', 7, 0, 'dropped', 'T0'), ('g.two', 1, 2, '', 'T0');");

    // The stale row must be gone after the load. The 7 rows expected are the five settings and the
    // two raw ones.
    std::vector<PersistedSettingRow> rows{{L"stale", SettingValue::Boolean(false)}};
    ASSERT_TRUE(session.LoadSettings(rows).Succeeded());
    ASSERT_EQ(rows.size(), 7u);
    for (std::size_t i = 0; i < settings.size(); ++i)
    {
        EXPECT_EQ(rows[i].key, settings[i].key);
        EXPECT_TRUE(rows[i].value.Equals(settings[i].value)) << i;
    }
    EXPECT_TRUE(rows[5].value.Equals(SettingValue::Text(L"")));
    EXPECT_TRUE(rows[6].value.Equals(SettingValue::Boolean(true)));
}

TEST_F(PersistenceSettingRowsTest, LegacyKeysAreStoredButNeverLoaded)
{
    // These keys are filtered when loading, not when storing: the table holds all 3 rows, yet the
    // load returns none.
    for (const wchar_t* key :
         {L"appearance.useGlassBlur", L"appearance.useFloatingUi", L"automation.localControls.bindings"})
    {
        ASSERT_TRUE(session.UpsertSetting({key, SettingValue::Boolean(true)}).Succeeded());
    }
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT COUNT(*) FROM core_settings;"), 3);
    std::vector<PersistedSettingRow> rows;
    ASSERT_TRUE(session.LoadSettings(rows).Succeeded());
    EXPECT_TRUE(rows.empty());
}

TEST_F(PersistenceSettingRowsTest, AnUnchangedValueKeepsItsTimeAndAChangedOneIsRewritten)
{
    ASSERT_TRUE(session.UpsertSetting({L"k", SettingValue::Int64(5)}).Succeeded());
    ASSERT_TRUE(session.UpsertCollectionSetting(L"col", {L"k", SettingValue::Int64(5)}).Succeeded());
    // Marks both rows, so that 'T0' surviving the next writes proves they were left alone.
    Exec("UPDATE core_settings SET updated_utc = 'T0'; UPDATE core_guest_settings SET updated_utc = 'T0';");

    ASSERT_TRUE(session.UpsertSetting({L"k", SettingValue::Int64(5)}).Succeeded());
    ASSERT_TRUE(session.UpsertCollectionSetting(L"col", {L"k", SettingValue::Int64(5)}).Succeeded());
    EXPECT_EQ(Query("SELECT updated_utc FROM core_settings;"), "T0");
    EXPECT_EQ(Query("SELECT updated_utc FROM core_guest_settings;"), "T0");

    // A change of kind alone (same payload columns) is a change.
    ASSERT_TRUE(session.UpsertSetting({L"k", SettingValue::Double(0)}).Succeeded());
    ASSERT_TRUE(session.UpsertCollectionSetting(L"col", {L"k", SettingValue::Text(L"x")}).Succeeded());
    EXPECT_NE(Query("SELECT updated_utc FROM core_settings;"), "T0");
    // The row held 5 as kind 2 before. Now the kind is 3 and int64_value is 0, so the columns of
    // the former kind are reset rather than left behind.
    EXPECT_EQ(Query("SELECT kind || '/' || int64_value FROM core_settings;"), "3/0");
    // The collection row follows the same rule: the old 5 is gone and only the text is filled.
    EXPECT_EQ(Query("SELECT kind || '/' || int64_value || '/' || text_value FROM core_guest_settings;"), "4/0/x");

    std::vector<PersistedSettingRow> rows;
    ASSERT_TRUE(session.LoadCollectionSettings(L"col", rows).Succeeded());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].value.Equals(SettingValue::Text(L"x")));
    // The key exists only under "col". rows still holds that result here, so the empty vector also
    // shows that it was cleared.
    ASSERT_TRUE(session.LoadCollectionSettings(L"other", rows).Succeeded());
    EXPECT_TRUE(rows.empty());
}

TEST_F(PersistenceSettingRowsTest, CollectionIdsAreCheckedAsEachOperationAsks)
{
    std::vector<PersistedSettingRow> rows;
    CoreResult result = session.LoadCollectionSettings(L"", rows);
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    // Load and upsert report an empty collection id with the same code but different message keys,
    // so callers can tell which operation refused.
    EXPECT_EQ(result.messageKey, L"native.12c138be78dcb835");
    result = session.UpsertCollectionSetting(L"", {L"k", SettingValue::Boolean(true)});
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(result.messageKey, L"native.PersistenceSession.391438a0cfc1");
    // Loading replay settings accepts an empty collection id and simply finds nothing, whereas
    // LoadCollectionSettings refuses it. Writing them, below, does need an id.
    EXPECT_TRUE(session.LoadReplaySettings(L"", rows).Succeeded());
    EXPECT_TRUE(rows.empty());
    result = session.UpsertReplaySettings(L"", {{L"a", SettingValue::Boolean(true)}});
    EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
}

TEST_F(PersistenceSettingRowsTest, ReplaySettingsAreReplacedWholeTouchingOnlyChangedRows)
{
    ASSERT_TRUE(session
                    .UpsertReplaySettings(L"col", {{L"a", SettingValue::Int64(1)}, {L"c", SettingValue::Int64(3)}})
                    .Succeeded());
    ASSERT_TRUE(session.UpsertReplaySettings(L"other", {{L"z", SettingValue::Text(L"keep")}}).Succeeded());
    Exec("UPDATE core_replay_settings SET updated_utc = 'T0';");

    // Compared with the first set, a is unchanged, b is new and c is missing, so one call has to
    // keep, insert and delete.
    ASSERT_TRUE(session
                    .UpsertReplaySettings(L"col", {{L"a", SettingValue::Int64(1)}, {L"b", SettingValue::Boolean(true)}})
                    .Succeeded());
    // The comparison yields 1 for a row that still has 'T0'. So a was not rewritten, b was, c is
    // gone, and the row of "other" is untouched.
    EXPECT_EQ(QueryRows(session.Connection(),
                        "SELECT collection_id, key, updated_utc = 'T0' FROM core_replay_settings ORDER BY 1, 2;"),
              (std::vector<std::string>{"col|a|1", "col|b|0", "other|z|1"}));

    std::vector<PersistedSettingRow> rows;
    ASSERT_TRUE(session.LoadReplaySettings(L"col", rows).Succeeded());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].key, L"b");
    EXPECT_TRUE(rows[1].value.Equals(SettingValue::Boolean(true)));
}

TEST_F(PersistenceSettingRowsTest, ARefusedReplaySetChangesNothing)
{
    ASSERT_TRUE(session.UpsertReplaySettings(L"col", {{L"a", SettingValue::Int64(1)}}).Succeeded());
    // No rows at all, and a key missing after a valid row.
    const std::vector<std::vector<PersistedSettingRow>> cases = {
        {},
        {{L"b", SettingValue::Int64(2)}, {L"", SettingValue::Int64(3)}},
    };
    for (const std::vector<PersistedSettingRow>& rows : cases)
    {
        const CoreResult result = session.UpsertReplaySettings(L"col", rows);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        // In the second case the row for b is valid by itself but must not be stored, because the
        // set is accepted or refused as a whole.
        EXPECT_EQ(QueryRows(session.Connection(), "SELECT key, int64_value FROM core_replay_settings;"),
                  (std::vector<std::string>{"a|1"}));
        // A refused call must not leave a transaction open, or later writes would end up inside
        // it.
        EXPECT_EQ(session.TransactionDepth(), 0);
    }
}

TEST(PersistenceSettingRowsClosedTest, EveryOperationRefusesAClosedSession)
{
    PersistenceSession session;
    // The closed session must still empty the vector, so a caller never takes old rows for loaded
    // ones.
    std::vector<PersistedSettingRow> rows{{L"stale", SettingValue::Boolean(false)}};
    EXPECT_EQ(session.LoadSettings(rows).code, CoreErrorCode::NotOpen);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(session.UpsertSetting({L"k", SettingValue::Boolean(true)}).code, CoreErrorCode::NotOpen);
    // The collection calls are checked by message key, since load and upsert each have their own
    // for a closed session.
    EXPECT_EQ(session.LoadCollectionSettings(L"col", rows).messageKey, L"native.f4588f9088b56576");
    EXPECT_EQ(session.UpsertCollectionSetting(L"col", {L"k", SettingValue::Boolean(true)}).messageKey,
              L"native.PersistenceSession.05f9683f4f9d");
    EXPECT_EQ(session.LoadReplaySettings(L"col", rows).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.UpsertReplaySettings(L"col", {{L"a", SettingValue::Boolean(true)}}).code,
              CoreErrorCode::NotOpen);
}

} // namespace
