/*
 * Checks what a synchronization leaves behind in the stored tables, in the temporary tables and in
 * the result code. The builders at the top return INSERT statements, which Real runs against the
 * stored tables and Stage sends through Sync::Prepare into a staging table.
 * RowSyncTest::Synchronize wraps a run in a transaction of the session: Begin, then the test's
 * callback, which plans tables before it stages rows, then Finish. The builders stamp rows with
 * T0, so a T0 that outlives a staged T1, T5 or T9 shows that the stored row was not rewritten.
 * Later tests bring a schema of their own or a database file altered beforehand.
 */
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_row_sync_fixture.h"
#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
using Sync = WorkspaceRowSynchronization;
using testing::ElementsAre;

// The id doubles as the name. The values are joined into the SQL without escaping, so an argument
// must not contain a single quote; the same holds for the builders below.
std::string Collection(const char* id)
{
    return std::string("INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
                       " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
                       " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active,"
                       " updated_utc) VALUES ('") +
           id + "', '" + id + "', '', '', '', '', '', '', '', '', '', '', 0, 'T0');";
}

// Scenes belong to 'col', which SetUp stores, and share display_order 0, so only id and name tell
// two of them apart.
std::string Scene(const char* id, const char* name)
{
    return std::string("INSERT INTO core_scenes(id, collection_id, parent_group_id, name, display_order, updated_utc)"
                       " VALUES ('") +
           id + "', 'col', '', '" + name + "', 0, 'T0');";
}

// The source is the 'src' row from SetUp, while the scene is the caller's choice: naming one that
// is not stored makes a row that breaks its foreign key.
std::string Item(const char* id, const char* scene)
{
    return std::string("INSERT INTO core_scene_items(shared_source_id, id, scene_id, source_id, parent_group_item_id,"
                       " display_order, is_enabled, is_locked, is_group_expanded, updated_utc) VALUES ('', '") +
           id + "', '" + scene + "', 'src', '', 0, 1, 0, 0, 'T0');";
}

// std::to_string turns 42.0 into 42.000000, which SQLite reads as a real number, so the test that
// reads the column back expects the text 42.0. The layout is the 'lay' row from SetUp.
std::string LayoutState(const char* item, double x)
{
    return std::string(
               "INSERT INTO core_scene_item_layout_states(layout_id, scene_item_id, x, y, scale_x, scale_y,"
               " rotation_degrees, crop_left, crop_top, crop_right, crop_bottom, updated_utc) VALUES ('lay', '") +
           item + "', " + std::to_string(x) + ", 0, 1, 1, 0, 0, 0, 0, 0, 'T0');";
}

// Names of tabs fall under a unique key that ignores letter case, so 'Other' and 'OTHER' collide
// although their texts differ.
std::string Tab(const char* id, const char* name)
{
    return std::string(
               "INSERT INTO core_scene_tabs(id, collection_id, name, color_mode, color, display_order, is_visible,"
               " updated_utc) VALUES ('") +
           id + "', 'col', '" + name + "', 0, '', 0, 1, 'T0');";
}

// isDefault decides whether the row falls under the unique index on default transitions: two rows
// with 1 collide, while rows with 0 do not.
std::string Transition(const char* id, const char* name, int isDefault)
{
    return std::string("INSERT INTO core_saved_scene_transitions(id, collection_id, name, is_active, is_default,"
                       " is_quick_transition, quick_duration_ms, transition_kind, duration_ms, easing, updated_utc)"
                       " VALUES ('") +
           id + "', 'col', '" + name + "', 0, " + std::to_string(isDefault) + ", 0, 300, 2, 300, 0, 'T0');";
}

// A workspace database with one collection, one source and one layout, synchronized
// inside one transaction of the persistence session as every writer does.
class RowSyncTest : public testing::Test
{
protected:
    // The collection goes in first because the source and the layout both name it. A fatal failure
    // here, even one inside Real, keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(session.Open(folder.Path() / "w.db").Succeeded());
        Real(Collection("col"));
        Real("INSERT INTO core_sources VALUES ('src', 'col', 3, 'image', 'Image', 0, 0, 'T0');");
        Real("INSERT INTO core_layouts VALUES ('lay', 'col', 'L', 1, 1920, 1080, 30, 1, '', '', '', '', '', 1, 'T0');");
    }

    // Writes straight into the stored tables without staging. The tests call it outside a
    // transaction, so the rows are committed before a synchronization starts and survive when that
    // one is rolled back.
    void Real(const std::string& sql) { ASSERT_TRUE(session.Connection().Execute(sql.c_str()).Succeeded()) << sql; }

    // The row's table must be planned before this call. The row goes to the staging table that the
    // last SetWritingCurrent chose, and counts as current when there was no such call. The
    // statement lives only for this call, so none is still in scope when Finish runs.
    static CoreResult Stage(Sync& sync, const std::string& sql)
    {
        SQLiteStatement statement;
        if (CoreResult prepared = sync.Prepare(sql, statement); prepared.Failed())
        {
            return prepared;
        }
        return statement.StepDone();
    }

    // Runs one synchronization: `write` plans the tables and stages the rows.
    CoreResult Synchronize(bool replaceAll, const std::function<CoreResult(Sync&)>& write)
    {
        // The synchronization is a local of the callback, so its destructor runs before the
        // session ends the transaction. A failure in Begin or in the test's callback returns at
        // once and skips Finish, which leaves the clean-up of planned tables to that destructor.
        return session.ExecuteTransaction(
            [&]() -> CoreResult
            {
                Sync sync(session.Connection());
                if (CoreResult begun = sync.Begin(replaceAll); begun.Failed())
                {
                    return begun;
                }
                if (CoreResult written = write(sync); written.Failed())
                {
                    return written;
                }
                return sync.Finish();
            });
    }

    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(session.Connection(), sql); }
    // The temporary schema belongs to one connection, so leftovers can be seen only through the
    // session's own. It lists indexes as well as tables, which means that an empty result covers
    // both.
    std::vector<std::string> TemporaryTables()
    {
        return Rows("SELECT name FROM sqlite_temp_schema WHERE name LIKE 'orvex_%';");
    }

    // Declared before the session, the folder is destroyed after it, so the session is gone before
    // the folder that holds its file.
    TemporaryFolder folder;
    PersistenceSession session;
};

// Covers the four fates of a row in one run. s1 is stored and staged with equal content and keeps
// T0 instead of T9; s2 is stored and staged with a new name and is updated; s3 is listed as before
// but has no current row and is deleted; s4 is staged without a stored row and is inserted.
TEST_F(RowSyncTest, OnlyRowsThatDifferAreWritten)
{
    Real(Scene("s1", "One"));
    Real(Scene("s2", "Two"));
    Real(Scene("s3", "Three"));
    // core_scene_items is not planned in this test, so the item can vanish only through the
    // foreign key when s3 is deleted.
    Real(Item("i3", "s3"));

    const CoreResult result =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_scenes"); planned.Failed())
                        {
                            return planned;
                        }
                        sync.SetWritingCurrent(false);
                        // Being listed here does not delete a row by itself: s2 is staged again as
                        // current and stays, while s3 is not and goes. s1 is left out and is still
                        // matched with its stored row.
                        for (const std::string& previous : {Scene("s2", "Two"), Scene("s3", "Three")})
                        {
                            if (CoreResult staged = Stage(sync, previous); staged.Failed())
                            {
                                return staged;
                            }
                        }
                        sync.SetWritingCurrent(true);
                        // s1 differs from the stored row only in its time stamp.
                        const std::string current[] = {
                            "INSERT INTO core_scenes(id, collection_id, parent_group_id, name, display_order,"
                            " updated_utc) VALUES ('s1', 'col', '', 'One', 0, 'T9');",
                            Scene("s2", "Two!"), Scene("s4", "Four")};
                        for (const std::string& row : current)
                        {
                            if (CoreResult staged = Stage(sync, row); staged.Failed())
                            {
                                return staged;
                            }
                        }
                        return CoreOk();
                    });
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_THAT(Rows("SELECT id, name, updated_utc FROM core_scenes ORDER BY id;"),
                ElementsAre("s1|One|T0", "s2|Two!|T0", "s4|Four|T0"));
    EXPECT_TRUE(Rows("SELECT id FROM core_scene_items;").empty()) << "the removed scene's items cascade";
    EXPECT_TRUE(TemporaryTables().empty());
}

// Runs three synchronizations on the same database, each starting from what the last one left: s1
// and s2 grow by s3, then shrink to s2 alone, then to nothing.
TEST_F(RowSyncTest, TheDeletionScopeIsTheBeforeTableUnlessEverythingIsReplaced)
{
    Real(Scene("s1", "One"));
    Real(Scene("s2", "Two"));
    // Without replaceAll and with nothing listed as replaced, nothing is deleted.
    ASSERT_TRUE(Synchronize(false,
                            [&](Sync& sync) -> CoreResult
                            {
                                if (CoreResult planned = sync.PrepareTable("core_scenes"); planned.Failed())
                                {
                                    return planned;
                                }
                                return Stage(sync, Scene("s3", "Three"));
                            })
                    .Succeeded());
    EXPECT_THAT(Rows("SELECT id FROM core_scenes ORDER BY id;"), ElementsAre("s1", "s2", "s3"));

    // With replaceAll the staging table is the whole new content.
    ASSERT_TRUE(Synchronize(true,
                            [&](Sync& sync) -> CoreResult
                            {
                                if (CoreResult planned = sync.PrepareTable("core_scenes"); planned.Failed())
                                {
                                    return planned;
                                }
                                return Stage(sync, Scene("s2", "Two"));
                            })
                    .Succeeded());
    EXPECT_THAT(Rows("SELECT id, updated_utc FROM core_scenes;"), ElementsAre("s2|T0"));

    // Planning without staging is enough to empty a table. Under replaceAll a caller therefore has
    // to stage each row it wants to keep, including the unchanged ones.
    ASSERT_TRUE(Synchronize(true, [&](Sync& sync) { return sync.PrepareTable("core_scenes"); }).Succeeded());
    EXPECT_TRUE(Rows("SELECT id FROM core_scenes;").empty());
    EXPECT_THAT(Rows("SELECT id FROM core_sources;"), ElementsAre("src")) << "unplanned tables are not touched";
}

// In SQL, NULL = NULL yields NULL and not true, so a plain comparison of the second column would
// take the row for changed and write T5. The surviving T0 shows that two NULLs count as equal.
TEST_F(RowSyncTest, NullsMatchNullsSoAnUnchangedRowWithANullStaysUntouched)
{
    Real("INSERT INTO core_sources VALUES ('global', NULL, 21, 'audio', 'Desktop', 1, 0, 'T0');");
    ASSERT_TRUE(
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_sources"); planned.Failed())
                        {
                            return planned;
                        }
                        return Stage(
                            sync,
                            "INSERT INTO core_sources VALUES ('global', NULL, 21, 'audio', 'Desktop', 1, 0, 'T5');");
                    })
            .Succeeded());
    EXPECT_THAT(Rows("SELECT updated_utc FROM core_sources WHERE id = 'global';"), ElementsAre("T0"));
}

// Each tab takes the name that the other one still holds, so no order of plain updates would do:
// whichever row is written first meets the other under the unique key. The rows have to be moved
// aside first, and the memberships, which are neither planned nor staged, must come through that
// with their is_original values and their T0.
TEST_F(RowSyncTest, SwappedUniqueNamesKeepTheDependentsOfBothRows)
{
    Real(Scene("s1", "One"));
    Real(Tab("tA", "Main"));
    Real(Tab("tB", "Extra"));
    Real("INSERT INTO core_scene_tab_memberships VALUES ('tA', 's1', 0, 1, 'T0'), ('tB', 's1', 0, 0, 'T0');");
    Real("INSERT INTO core_scene_tab_settings VALUES ('col', 0, 'tA', 'T0');");

    const CoreResult result =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_scene_tabs"); planned.Failed())
                        {
                            return planned;
                        }
                        sync.SetWritingCurrent(false);
                        Stage(sync, Tab("tA", "Main"));
                        Stage(sync, Tab("tB", "Extra"));
                        sync.SetWritingCurrent(true);
                        // The stored 'Extra' of tB differs from this name in letter case only. The
                        // row collides with it solely because the unique key ignores case.
                        if (CoreResult staged = Stage(sync, Tab("tA", "extra")); staged.Failed())
                        {
                            return staged;
                        }
                        return Stage(sync, Tab("tB", "MAIN"));
                    });
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_THAT(Rows("SELECT id, name FROM core_scene_tabs ORDER BY id;"), ElementsAre("tA|extra", "tB|MAIN"));
    EXPECT_THAT(
        Rows("SELECT tab_id, scene_id, is_original, updated_utc FROM core_scene_tab_memberships ORDER BY tab_id;"),
        ElementsAre("tA|s1|1|T0", "tB|s1|0|T0"));
    EXPECT_TRUE(TemporaryTables().empty()) << "vacate tables are dropped too";
}

// tD is a new id whose name equals that of tC under the unique key. In the first run tC is neither
// staged nor listed as before, so the run ends with InvalidState and tC stays. The second run
// stages the same tD after listing tC, and succeeds.
TEST_F(RowSyncTest, ARowThatWouldHaveToGiveWayUnaskedIsAConflict)
{
    Real(Tab("tC", "Other"));
    const CoreResult result =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_scene_tabs"); planned.Failed())
                        {
                            return planned;
                        }
                        return Stage(sync, Tab("tD", "OTHER"));
                    });
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.message, L"Check the selected options and try again.");
    EXPECT_THAT(Rows("SELECT id FROM core_scene_tabs;"), ElementsAre("tC"));
    EXPECT_TRUE(TemporaryTables().empty());

    // Once the writer lists the old row as replaced, the new one takes the name.
    ASSERT_TRUE(Synchronize(false,
                            [&](Sync& sync) -> CoreResult
                            {
                                if (CoreResult planned = sync.PrepareTable("core_scene_tabs"); planned.Failed())
                                {
                                    return planned;
                                }
                                sync.SetWritingCurrent(false);
                                Stage(sync, Tab("tC", "Other"));
                                sync.SetWritingCurrent(true);
                                return Stage(sync, Tab("tD", "OTHER"));
                            })
                    .Succeeded());
    EXPECT_THAT(Rows("SELECT id, name FROM core_scene_tabs;"), ElementsAre("tD|OTHER"));
}

// Moves the default from t1 to t2 in one run. The stored t1 still has is_default 1 when the run
// starts, so t2 fits only once t1 has left the index condition. t3 has is_default 0, is not listed
// and stays as it is. The browser settings belong to t1 and are not planned, so their row must
// outlive the change of t1.
TEST_F(RowSyncTest, APartialUniqueIndexOnlyJudgesRowsInsideItsCondition)
{
    Real(Transition("t1", "Fade A", 1));
    Real(Transition("t3", "Fade C", 0));
    Real(
        "INSERT INTO core_saved_scene_transition_browser_settings VALUES ('t1', 0, 'https://a', '', '', 0, 30, 1, 0, 1,"
        " 0, 0, 0, 0, 1, 50.0, 0, 0, 100.0, 0);");

    const CoreResult result =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_saved_scene_transitions"); planned.Failed())
                        {
                            return planned;
                        }
                        sync.SetWritingCurrent(false);
                        Stage(sync, Transition("t1", "Fade A", 1));
                        sync.SetWritingCurrent(true);
                        if (CoreResult staged = Stage(sync, Transition("t1", "Fade A", 0)); staged.Failed())
                        {
                            return staged;
                        }
                        return Stage(sync, Transition("t2", "Fade B", 1));
                    });
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_THAT(Rows("SELECT id, is_default FROM core_saved_scene_transitions ORDER BY id;"),
                ElementsAre("t1|0", "t2|1", "t3|0"));
    EXPECT_THAT(Rows("SELECT transition_id, url FROM core_saved_scene_transition_browser_settings;"),
                ElementsAre("t1|https://a"));

    // Two staged defaults break the staging table's own copy of the index.
    const CoreResult twoDefaults =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_saved_scene_transitions"); planned.Failed())
                        {
                            return planned;
                        }
                        if (CoreResult staged = Stage(sync, Transition("t4", "Fade D", 1)); staged.Failed())
                        {
                            return staged;
                        }
                        // t4 is alone in the staging index and is accepted; t5 is the second row
                        // with is_default 1 and fails. The callback returns that error, so Finish
                        // is not reached.
                        return Stage(sync, Transition("t5", "Fade E", 1));
                    });
    EXPECT_EQ(twoDefaults.code, CoreErrorCode::InvalidState);
}

// Two cascades threaten rows that must stay: deleting sA would take i1 along while i1 still points
// to it, and losing i1 would take its layout state. The state is not staged, so nothing in the
// staging tables could restore it; the value 42.0 and the T0 show that it came through unchanged.
TEST_F(RowSyncTest, AKeptRowWhoseParentGoesKeepsItsOwnDependents)
{
    Real(Scene("sA", "Old"));
    Real(Scene("sB", "New"));
    Real(Item("i1", "sA"));
    Real(LayoutState("i1", 42.0));

    // The item moves to sB while sA is removed; the item's layout state is not part
    // of the change and must survive the cascades of both deletions.
    const CoreResult result = Synchronize(false,
                                          [&](Sync& sync) -> CoreResult
                                          {
                                              // Both tables are planned before a row is staged,
                                              // because Prepare can only send a row to staging
                                              // tables that a plan has set up.
                                              for (const char* table : {"core_scene_items", "core_scenes"})
                                              {
                                                  if (CoreResult planned = sync.PrepareTable(table); planned.Failed())
                                                  {
                                                      return planned;
                                                  }
                                              }
                                              sync.SetWritingCurrent(false);
                                              Stage(sync, Item("i1", "sA"));
                                              Stage(sync, Scene("sA", "Old"));
                                              sync.SetWritingCurrent(true);
                                              // i1 now has a before row and a current row, so it
                                              // moves; sA has only a before row, so it is deleted.
                                              // sB needs no staging, since without replaceAll an
                                              // unlisted stored row stays.
                                              return Stage(sync, Item("i1", "sB"));
                                          });
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_THAT(Rows("SELECT id FROM core_scenes;"), ElementsAre("sB"));
    EXPECT_THAT(Rows("SELECT id, scene_id FROM core_scene_items;"), ElementsAre("i1|sB"));
    EXPECT_THAT(Rows("SELECT scene_item_id, x, updated_utc FROM core_scene_item_layout_states;"),
                ElementsAre("i1|42.0|T0"));
    EXPECT_EQ(QueryText(session.Connection(), "PRAGMA foreign_key_check;"), "");
}

// The partition itself sets the scope of deletion, so no before rows are staged. Within 'col', key
// 'a' is unchanged and keeps T0, 'b' is inserted with T1, and 'c' is deleted because it is not
// staged. The row of 'other' has the key 'c' too and stays, which shows that the owner is part of
// the scope.
TEST_F(RowSyncTest, APartitionWriteReplacesOneOwnersRowsOnly)
{
    Real(Collection("other"));
    Real("INSERT INTO core_replay_settings(collection_id, key, kind, text_value, updated_utc) VALUES"
         " ('col', 'a', 4, 'x', 'T0'), ('col', 'c', 4, 'z', 'T0'), ('other', 'c', 4, 'keep', 'T0');");
    const auto write = [&](Sync& sync) -> CoreResult
    {
        if (CoreResult planned = sync.PreparePartition("core_replay_settings", "collection_id", L"col");
            planned.Failed())
        {
            return planned;
        }
        for (const char* row : {"INSERT INTO core_replay_settings(collection_id, key, kind, text_value, updated_utc)"
                                " VALUES ('col', 'a', 4, 'x', 'T1');",
                                "INSERT INTO core_replay_settings(collection_id, key, kind, text_value, updated_utc)"
                                " VALUES ('col', 'b', 4, 'y', 'T1');"})
        {
            if (CoreResult staged = Stage(sync, row); staged.Failed())
            {
                return staged;
            }
        }
        return CoreOk();
    };
    ASSERT_TRUE(Synchronize(false, write).Succeeded());
    EXPECT_THAT(Rows("SELECT collection_id, key, text_value, updated_utc FROM core_replay_settings ORDER BY 1, 2;"),
                ElementsAre("col|a|x|T0", "col|b|y|T1", "other|c|keep|T0"));

    // The table has no column owner_id, so planning fails with InternalError, a different code
    // from the InvalidState of conflicting rows. Finish is not reached in this run.
    const CoreResult noOwner = Synchronize(
        false, [&](Sync& sync) { return sync.PreparePartition("core_replay_settings", "owner_id", L"col"); });
    EXPECT_EQ(noOwner.code, CoreErrorCode::InternalError);
    EXPECT_TRUE(TemporaryTables().empty()) << "the destructor drops the plan's tables";
}

TEST_F(RowSyncTest, AFailedSynchronizationChangesNothingAndLeavesNoTemporaryTables)
{
    Real(Scene("s1", "One"));
    const CoreResult result =
        Synchronize(false,
                    [&](Sync& sync) -> CoreResult
                    {
                        if (CoreResult planned = sync.PrepareTable("core_scene_items"); planned.Failed())
                        {
                            return planned;
                        }
                        // The item names a scene that does not exist: the deferred check fails the commit.
                        return Stage(sync, Item("i9", "missing"));
                    });
    // The row had already been written when the commit failed, so the empty table below shows that
    // the transaction was rolled back.
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_TRUE(Rows("SELECT id FROM core_scene_items;").empty());
    EXPECT_TRUE(TemporaryTables().empty());
}

// Callback for sqlite3_trace_v2 with SQLITE_TRACE_STMT, where the third argument is the prepared
// statement and the second is the pointer given at registration, here the vector. sqlite3_sql
// gives the text with its parameters unexpanded. It can return null, from which a std::string must
// not be built.
int CollectStatement(unsigned, void* context, void* statement, void*)
{
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
    {
        static_cast<std::vector<std::string>*>(context)->push_back(sql);
    }
    return 0;
}

// The first half runs a synchronization without Begin or plans and expects no SQL at all. The
// second half makes a plain change and expects that the costly steps for moving rows aside are
// left out.
TEST_F(RowSyncTest, WorkThatIsNotNeededRunsNoStatement)
{
    std::vector<std::string> statements;
    sqlite3_trace_v2(session.Connection().NativeHandle(), SQLITE_TRACE_STMT, &CollectStatement, &statements);
    {
        // The inner block ends before the check, so statements run by the destructor would be
        // recorded as well.
        Sync sync(session.Connection());
        ASSERT_TRUE(sync.Finish().Succeeded());
        ASSERT_TRUE(sync.DropInputs().Succeeded());
    }
    EXPECT_TRUE(statements.empty()) << "no plans, nothing to run";

    Real(Scene("s1", "One"));
    // Real has just run an INSERT on the traced connection. Clearing the list leaves only the
    // statements of the synchronization below.
    statements.clear();
    ASSERT_TRUE(Synchronize(false,
                            [&](Sync& sync) -> CoreResult
                            {
                                if (CoreResult planned = sync.PrepareTable("core_scenes"); planned.Failed())
                                {
                                    return planned;
                                }
                                return Stage(sync, Scene("s1", "Renamed"));
                            })
                    .Succeeded());
    // Turns the trace off, because the session outlives the local vector it writes to. It also
    // keeps the query at the end of the test out of the list.
    sqlite3_trace_v2(session.Connection().NativeHandle(), 0, nullptr, nullptr);
    // 'Renamed' is held by no other scene and no row is deleted, so nothing has to be moved aside.
    // Hence neither a vacate table nor a lookup of foreign keys may appear.
    for (const std::string& statement : statements)
    {
        EXPECT_EQ(statement.find("orvex_vacate_"), std::string::npos) << statement;
        EXPECT_EQ(statement.find("foreign_key_list"), std::string::npos) << statement;
    }
    EXPECT_THAT(Rows("SELECT name FROM core_scenes;"), ElementsAre("Renamed"));
}

TEST(RowSyncCraftedFileTest, SchemaTextOfTheFileNeverReachesAStatement)
{
    TemporaryFolder folder;
    const auto path = folder.Path() / "crafted.db";
    {
        // This session creates the workspace tables and ends with the block, so the index is added
        // to a file that it no longer holds open.
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
    }
    // An index whose name carries a second statement after the first " WHERE ": a
    // predicate cut from the stored definition would run it.
    CreateRawDatabase(path, {"CREATE UNIQUE INDEX \"x WHERE 1; DROP TABLE core_metadata; --\" ON core_scenes(name)"
                             " WHERE display_order > 0;"});
    PersistenceSession session;
    ASSERT_TRUE(session.Open(path).Succeeded());
    ASSERT_TRUE(session.Connection().Execute(Collection("col").c_str()).Succeeded());
    const CoreResult synchronized = session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            Sync sync(session.Connection());
            if (CoreResult begun = sync.Begin(false); begun.Failed())
            {
                return begun;
            }
            if (CoreResult planned = sync.PrepareTable("core_scenes"); planned.Failed())
            {
                return planned;
            }
            SQLiteStatement statement;
            // The scene has display_order 0, which does not meet the index condition display_order
            // > 0, so the index puts no bound on this row.
            if (CoreResult prepared = sync.Prepare(Scene("s1", "One"), statement); prepared.Failed())
            {
                return prepared;
            }
            if (CoreResult staged = statement.StepDone(); staged.Failed())
            {
                return staged;
            }
            return sync.Finish();
        });
    EXPECT_TRUE(synchronized.Succeeded());
    // One entry means that the DROP TABLE inside the index name did not run. The scene count below
    // shows that the row was still written despite such a name.
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'core_metadata';"), 1);
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT COUNT(*) FROM core_scenes;"), 1);
}

// The creation time comes from the stored row, the other columns from the staged one: r becomes
// new and U1 but keeps C0 over C1. In pairs the key is both columns, so ('x', 'y') is matched and
// keeps C0, while ('x', 'z') shares only the first column, counts as new and takes C1.
TEST_F(RowSyncCustomSchemaTest, AChangedRowKeepsItsCreationTime)
{
    Load({"CREATE TABLE t(id TEXT PRIMARY KEY, v TEXT, created_utc TEXT, updated_utc TEXT)",
          "CREATE TABLE pairs(a TEXT, b TEXT, created_utc TEXT, PRIMARY KEY(a, b))"});
    ASSERT_TRUE(
        connection.Execute("INSERT INTO t VALUES ('r', 'old', 'C0', 'U0'); INSERT INTO pairs VALUES ('x', 'y', 'C0');")
            .Succeeded());
    ASSERT_TRUE(
        Synchronize({"t", "pairs"}, {},
                    {"INSERT INTO t VALUES ('r', 'new', 'C1', 'U1');", "INSERT INTO pairs VALUES ('x', 'y', 'C1');",
                     "INSERT INTO pairs VALUES ('x', 'z', 'C1');"})
            .Succeeded());
    EXPECT_THAT(Rows("SELECT * FROM t;"), ElementsAre("r|new|C0|U1"));
    EXPECT_THAT(Rows("SELECT * FROM pairs ORDER BY b;"), ElementsAre("x|y|C0", "x|z|C1"));
}

TEST_F(RowSyncCustomSchemaTest, NamesWithQuotesAreQuotedEverywhere)
{
    // A double quote inside a quoted SQL name is written twice, so the table is called we"ird and
    // its columns i"d and va"l. Synchronize takes the name in this plain form, while SQL text
    // needs the doubled one.
    Load({"CREATE TABLE \"we\"\"ird\"(\"i\"\"d\" TEXT PRIMARY KEY, \"va\"\"l\" TEXT UNIQUE)"});
    ASSERT_TRUE(connection.Execute("INSERT INTO \"we\"\"ird\" VALUES ('a', '1'), ('b', '2'), ('c', '3');").Succeeded());
    // A quoted name is never redirected, so the rows go to the temporary tables by name.
    ASSERT_TRUE(Synchronize({"we\"ird"}, {"INSERT INTO temp.\"orvex_before_we\"\"ird\" VALUES ('c', '3');"},
                            {"INSERT INTO temp.\"orvex_write_we\"\"ird\" VALUES ('a', '2');",
                             "INSERT INTO temp.\"orvex_write_we\"\"ird\" VALUES ('b', '1');"})
                    .Succeeded());
    // a and b have swapped their unique values, which takes the names through the step of moving
    // rows aside too. c was listed as before without a current row and is gone.
    EXPECT_THAT(Rows("SELECT * FROM \"we\"\"ird\" ORDER BY 1;"), ElementsAre("a|2", "b|1"));
}

// r and o swap their unique names, so both have to be moved aside. Deleting r cascades to a, and
// from a to b, but neither is staged. Looking one level down from r finds only a; the search must
// go on from a to find b, or b would be lost.
TEST_F(RowSyncCustomSchemaTest, ASelfReferenceIsFollowedUntilNothingNewIsVacated)
{
    Load({"CREATE TABLE node(id TEXT PRIMARY KEY, parent TEXT REFERENCES node(id) ON DELETE CASCADE, name TEXT "
          "UNIQUE)"});
    ASSERT_TRUE(connection
                    .Execute("INSERT INTO node VALUES ('r', NULL, 'x'), ('a', 'r', 'a'), ('b', 'a', 'b'),"
                             " ('o', NULL, 'y');")
                    .Succeeded());
    ASSERT_TRUE(Synchronize({"node"}, {},
                            {"INSERT INTO node VALUES ('r', NULL, 'y');", "INSERT INTO node VALUES ('o', NULL, 'x');"})
                    .Succeeded());
    // A NULL parent reads as empty text, hence the two bars in a row for o and r.
    EXPECT_THAT(Rows("SELECT id, parent, name FROM node ORDER BY id;"), ElementsAre("a|r|a", "b|a|b", "o||x", "r||y"));
}

// c1 refers to the code 'X', not to the id p1. While p1 gives up that code, SET NULL would clear
// the reference, so it has to be written back. Afterwards c1 holds 'X' again, which now belongs to
// p2.
TEST_F(RowSyncCustomSchemaTest, ASetNullDependentIsWrittenBack)
{
    Load({"CREATE TABLE p(id TEXT PRIMARY KEY, code TEXT UNIQUE)",
          "CREATE TABLE c(id TEXT PRIMARY KEY, pcode TEXT REFERENCES p(code) ON DELETE SET NULL)",
          "CREATE TABLE r(id TEXT PRIMARY KEY, pcode TEXT REFERENCES p(code) ON DELETE RESTRICT)"});
    // r gets no row, so its RESTRICT reference has nothing to hold back while p1 and p2 change
    // places.
    ASSERT_TRUE(connection.Execute("INSERT INTO p VALUES ('p1', 'X'), ('p2', 'Y'); INSERT INTO c VALUES ('c1', 'X');")
                    .Succeeded());
    ASSERT_TRUE(
        Synchronize({"p"}, {}, {"INSERT INTO p VALUES ('p1', 'Y');", "INSERT INTO p VALUES ('p2', 'X');"}).Succeeded());
    EXPECT_THAT(Rows("SELECT * FROM p ORDER BY id;"), ElementsAre("p1|Y", "p2|X"));
    EXPECT_THAT(Rows("SELECT * FROM c;"), ElementsAre("c1|X"));
}

// REFERENCES p without a column list means the primary key of p, which has one column, while the
// reference has two. SQLite accepts such a CREATE TABLE, so Load succeeds and the mismatch comes
// up only in the synchronization.
TEST_F(RowSyncCustomSchemaTest, AReferenceWithMoreColumnsThanTheParentKeyIsRefused)
{
    Load({"CREATE TABLE p(id TEXT PRIMARY KEY)",
          "CREATE TABLE c(id TEXT PRIMARY KEY, x TEXT, y TEXT, FOREIGN KEY(x, y) REFERENCES p ON DELETE CASCADE)"});
    ASSERT_TRUE(connection.Execute("INSERT INTO p VALUES ('p1');").Succeeded());
    // p1 is listed as before and has no current row, so it is due for deletion, which is where the
    // reference from c matters. The run fails instead, and p1 is still stored.
    const CoreResult result = Synchronize({"c", "p"}, {"INSERT INTO p VALUES ('p1');"}, {});
    EXPECT_EQ(result.code, CoreErrorCode::InternalError);
    EXPECT_THAT(Rows("SELECT * FROM p;"), ElementsAre("p1"));
}

} // namespace
