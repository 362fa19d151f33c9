/*
 * Checks the text and planning side of WorkspaceRowSynchronization against real SQLite databases
 * in temporary folders. The static helpers that build SQL text are compared as plain strings,
 * while the other tests build a SchemaCatalog and a database from the same statements and then
 * plan tables with PrepareTable. A plan decides three things checked here: which names Rewrite
 * redirects to temp tables, which columns identify a row, and which unique keys can conflict.
 * Expected SQL is matched character for character, so a change in spacing or quoting fails these
 * tests even if the meaning stays the same.
 */
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
using Sync = WorkspaceRowSynchronization;

TEST(RowSyncTextTest, QuotingJoiningAndMatching)
{
    EXPECT_EQ(Sync::Quote("name"), "\"name\"");
    EXPECT_EQ(Sync::Quote("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(Sync::Quote(""), "\"\"");
    // An empty column list yields empty text when joined but the constant 1 when matched, so the
    // match is still a valid, true condition inside a larger statement. IS is used rather than =
    // because it treats two NULLs as equal.
    EXPECT_EQ(Sync::JoinColumns({}, "n."), "");
    EXPECT_EQ(Sync::JoinColumns({"a", "b"}, "n."), "n.\"a\",n.\"b\"");
    EXPECT_EQ(Sync::JoinColumns({"a"}, ""), "\"a\"");
    EXPECT_EQ(Sync::Match({}, "o.", "n."), "1");
    EXPECT_EQ(Sync::Match({"a", "b"}, "o.", "n."), "o.\"a\" IS n.\"a\" AND o.\"b\" IS n.\"b\"");
}

class RowSyncRewriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The catalog and the database must come from the same statements, since planning receives
        // both. ASSERT stops the setup at the first failure, so no test body runs on half a
        // schema.
        ASSERT_TRUE(connection.Open(folder.Path() / "r.db").Succeeded());
        ASSERT_TRUE(SchemaCatalog::Build(statements, catalog).Succeeded());
        for (std::string_view statement : statements)
        {
            ASSERT_TRUE(connection.ExecuteStatement(statement).Succeeded());
        }
    }

    // core_scene is a prefix of core_scenes, which lets the rewrite cases show that whole names
    // are compared.
    const std::vector<std::string_view> statements = {
        "CREATE TABLE core_scenes(id TEXT PRIMARY KEY, name TEXT)",
        "CREATE TABLE core_scene(id TEXT PRIMARY KEY)",
    };
    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its database file.
    TemporaryFolder folder;
    SQLiteConnection connection;
    SchemaCatalog catalog;
};

TEST_F(RowSyncRewriteTest, OnlyUnquotedPlannedNamesAreRedirected)
{
    Sync sync(connection, catalog);
    const char* unplanned = "INSERT INTO core_scenes(id) VALUES ('core_scenes');";
    EXPECT_EQ(sync.Rewrite(unplanned), unplanned) << "no plan, no change";
    ASSERT_TRUE(sync.PrepareTable("core_scenes").Succeeded());

    struct Case
    {
        const char* text;
        const char* staged;
    };
    // Matching is case-sensitive and covers whole identifiers, and quoted text is copied
    // unchanged, with a doubled quote staying inside its literal. An unterminated literal runs to
    // the end of the input. In 1core_scenes the digit is passed over by itself, so the name after
    // it still counts as a match.
    const Case cases[] = {
        {"INSERT INTO core_scenes(id) VALUES (?1);", "INSERT INTO temp.\"orvex_write_core_scenes\"(id) VALUES (?1);"},
        {"SELECT core_scenes_x, core_scene, CORE_SCENES, _core_scenes FROM t;",
         "SELECT core_scenes_x, core_scene, CORE_SCENES, _core_scenes FROM t;"},
        {"SELECT 'core_scenes', \"core_scenes\", 'it''s core_scenes' FROM x;",
         "SELECT 'core_scenes', \"core_scenes\", 'it''s core_scenes' FROM x;"},
        {"SELECT * FROM core_scenes WHERE id IN (SELECT id FROM core_scenes);",
         "SELECT * FROM temp.\"orvex_write_core_scenes\" WHERE id IN (SELECT id FROM "
         "temp.\"orvex_write_core_scenes\");"},
        {"SELECT 'unterminated core_scenes", "SELECT 'unterminated core_scenes"},
        {"SELECT 1core_scenes", "SELECT 1temp.\"orvex_write_core_scenes\""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(sync.Rewrite(c.text), c.staged) << c.text;
    }
    // The same name now resolves to the before table; the cases above ran with the initial
    // setting, which picks the write table.
    sync.SetWritingCurrent(false);
    EXPECT_EQ(sync.Rewrite("DELETE FROM core_scenes;"), "DELETE FROM temp.\"orvex_before_core_scenes\";");
}

TEST_F(RowSyncRewriteTest, PlanningRefusesRepeatsAndUnknownTables)
{
    Sync sync(connection, catalog);
    ASSERT_TRUE(sync.PrepareTable("core_scenes").Succeeded());
    const CoreResult twice = sync.PrepareTable("core_scenes");
    EXPECT_EQ(twice.code, CoreErrorCode::InternalError);
    EXPECT_EQ(twice.message, L"A workspace table was serialized more than once.");
    EXPECT_EQ(sync.Tables().size(), 1u);

    // An unknown table fails without leaving a plan behind, so the count stays at one.
    const CoreResult unknown = sync.PrepareTable("core_nothing");
    EXPECT_EQ(unknown.code, CoreErrorCode::InternalError);
    EXPECT_EQ(sync.Tables().size(), 1u);
    EXPECT_THAT(QueryRows(connection, "SELECT name FROM sqlite_temp_schema WHERE type = 'table' ORDER BY name;"),
                testing::ElementsAre("orvex_before_core_scenes", "orvex_write_core_scenes"));

    // Dropping clears the plans as well as the temp tables. The last query has no type filter, so
    // a leftover index would fail it too.
    EXPECT_TRUE(sync.DropInputs().Succeeded());
    EXPECT_TRUE(sync.Tables().empty());
    EXPECT_TRUE(QueryRows(connection, "SELECT name FROM sqlite_temp_schema;").empty());
}

struct KeyCase
{
    const char* name;
    std::vector<std::string_view> schema;
    std::vector<std::string> keyColumns;
    // Unique keys are taken in SQLite's index-list order, newest first.
    bool ordered = true;
};

TEST(RowSyncPlanTest, KeyColumnsFollowThePrimaryKeyThenUniqueKeysThenEveryColumn)
{
    // PRIMARY KEY(c, a) gives c, a rather than the declared column order. UNIQUE(a, b) and
    // UNIQUE(b, c) merge into a, b, c with b taken once and d left out. A partial index
    // contributes b but not flag, which appears only in its predicate. With no key, every column
    // counts except the two timestamps.
    const KeyCase cases[] = {
        {"primary key in its own order", {"CREATE TABLE t(a, b, c, updated_utc, PRIMARY KEY(c, a))"}, {"c", "a"}},
        {"unique keys", {"CREATE TABLE t(a, b, c, d, UNIQUE(a, b), UNIQUE(b, c))"}, {"a", "b", "c"}, false},
        {"partial unique index",
         {"CREATE TABLE t(a, b, flag)", "CREATE UNIQUE INDEX t_one ON t(b) WHERE flag <> 0"},
         {"b"}},
        {"no key", {"CREATE TABLE t(a, updated_utc, b, created_utc)"}, {"a", "b"}},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case creates its own table t, so it needs a fresh database.
        TemporaryFolder folder;
        SQLiteConnection connection;
        ASSERT_TRUE(connection.Open(folder.Path() / "k.db").Succeeded());
        SchemaCatalog catalog;
        ASSERT_TRUE(SchemaCatalog::Build(c.schema, catalog).Succeeded());
        for (std::string_view statement : c.schema)
        {
            ASSERT_TRUE(connection.ExecuteStatement(statement).Succeeded());
        }
        Sync sync(connection, catalog);
        ASSERT_TRUE(sync.PrepareTable("t").Succeeded());
        if (c.ordered)
        {
            EXPECT_EQ(sync.Tables().front().keyColumns, c.keyColumns);
        }
        else
        {
            EXPECT_THAT(sync.Tables().front().keyColumns, testing::UnorderedElementsAreArray(c.keyColumns));
        }
    }
}

TEST(RowSyncPlanTest, UniqueKeysNeedNamedColumnsAndAReadablePredicate)
{
    struct Case
    {
        const char* index;
        const wchar_t* failure;
        const char* predicate;
    };
    // An expression such as lower(a) has no column name to compare. A WHERE that follows a line
    // break is refused instead of being planned without its predicate, while a lower-case where is
    // accepted and the predicate keeps its original spelling.
    const Case cases[] = {
        {"CREATE UNIQUE INDEX t_lower ON t(lower(a))", L"A workspace unique key requires named columns.", nullptr},
        {"CREATE UNIQUE INDEX t_new_line ON t(a)\nWHERE b <> 0", L"A workspace unique key predicate is missing.",
         nullptr},
        {"CREATE UNIQUE INDEX t_lower_case ON t(a) where B <> 0", nullptr, "B <> 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        TemporaryFolder folder;
        SQLiteConnection connection;
        ASSERT_TRUE(connection.Open(folder.Path() / "u.db").Succeeded());
        const std::vector<std::string_view> schema = {"CREATE TABLE t(id PRIMARY KEY, a, b)", c.index};
        SchemaCatalog catalog;
        ASSERT_TRUE(SchemaCatalog::Build(schema, catalog).Succeeded());
        for (std::string_view statement : schema)
        {
            ASSERT_TRUE(connection.ExecuteStatement(statement).Succeeded());
        }
        Sync sync(connection, catalog);
        const CoreResult planned = sync.PrepareTable("t");
        if (c.failure != nullptr)
        {
            EXPECT_EQ(planned.code, CoreErrorCode::InternalError);
            EXPECT_EQ(planned.message, c.failure);
            EXPECT_EQ(sync.Tables().size(), 1u) << "the plan stays for the destructor to drop";
        }
        else
        {
            ASSERT_TRUE(planned.Succeeded());
            // The untyped id PRIMARY KEY is not a rowid alias, so SQLite backs it with an
            // automatic unique index, which makes two keys. The index created last is listed
            // first, hence front().
            ASSERT_EQ(sync.Tables().front().uniqueKeys.size(), 2u);
            EXPECT_EQ(sync.Tables().front().uniqueKeys.front().predicate, c.predicate);
        }
    }
}

TEST(RowSyncPlanTest, TheConflictConditionUsesTheKeysCollationsAndPredicate)
{
    // The table is filled in by hand because UniqueConflict only builds text from it and needs no
    // connection.
    Sync::Table table;
    table.name = "t";
    table.stagingName = "orvex_write_t";
    table.keyColumns = {"id"};
    Sync::UniqueKey key;
    // The embedded quote shows that key columns are escaped, appearing as "na""me" in the result.
    key.columns = {"na\"me"};
    key.collations = {"NOCASE"};
    key.predicate = "flag <> 0";
    // Here n is a staged row and o a stored one. With NOCASE, staged id 1 named Ann selects stored
    // id 2 named ann as a victim, but not stored id 1, which is the same row. NULLs are excluded
    // because a SQLite unique index lets them repeat. The predicate sits inside each subquery, so
    // its bare flag refers to one table only.
    EXPECT_EQ(
        Sync::UniqueConflict(table, key),
        "victim.rowid IN (SELECT o.orvex_rowid FROM (SELECT * FROM temp.\"orvex_write_t\" WHERE flag <> 0) AS n "
        "CROSS JOIN (SELECT rowid AS orvex_rowid,* FROM main.\"t\" WHERE flag <> 0) AS o ON n.\"na\"\"me\" IS NOT "
        "NULL AND o.\"na\"\"me\" IS NOT NULL AND n.\"na\"\"me\" COLLATE \"NOCASE\" = o.\"na\"\"me\" COLLATE "
        "\"NOCASE\" WHERE NOT(n.\"id\" IS o.\"id\"))");
}

} // namespace
