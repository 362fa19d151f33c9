/*
 * Exercises the thin layer over SQLite: SQLiteConnection, its prepared SQLiteStatement, and the
 * conversion between wide text and UTF-8. The fixture opens a writable connection and creates a
 * parent and a child table, giving the tests a key and a foreign key to violate. Statements are
 * prepared, bound, stepped and read, and engine errors are checked as the core error codes they
 * become. The tests outside the fixture cover opening, read-only access and moving, where each
 * needs its own connection.
 */
#include "runtime/core/persistence/SQLiteConnection.h"

#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using Orvex::Tests::Persistence::QueryInt;
using Orvex::Tests::Persistence::QueryText;

class SQLiteConnectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connection.Open(folder.Path() / "a.db").Succeeded());
        // The reference from child to parent lets a test provoke a foreign key error, while label
        // and payload may be NULL to test how missing values are read.
        ASSERT_TRUE(
            connection
                .Execute("CREATE TABLE parent(id TEXT PRIMARY KEY);"
                         "CREATE TABLE child(id TEXT PRIMARY KEY, parent_id TEXT NOT NULL REFERENCES parent(id),"
                         " label TEXT, payload BLOB);")
                .Succeeded());
    }

    // The connection is declared after the folder and so is destroyed before it, while its file
    // still exists.
    TemporaryFolder folder;
    SQLiteConnection connection;
};

TEST_F(SQLiteConnectionTest, OpenAppliesTheWriterSettings)
{
    EXPECT_EQ(QueryText(connection, "PRAGMA journal_mode;"), "wal");
    EXPECT_EQ(QueryInt(connection, "PRAGMA foreign_keys;"), 1);
    // In SQLite, synchronous 1 is NORMAL and temp_store 2 below is MEMORY. The busy timeout is in
    // milliseconds, so a locked database is retried for up to five seconds.
    EXPECT_EQ(QueryInt(connection, "PRAGMA synchronous;"), 1);
    EXPECT_EQ(QueryInt(connection, "PRAGMA temp_store;"), 2);
    EXPECT_EQ(QueryInt(connection, "PRAGMA busy_timeout;"), 5000);
}

TEST_F(SQLiteConnectionTest, EngineResultsMapToCoreCodes)
{
    // There is no parent 'missing'. The failure also proves that foreign keys are enforced, as
    // SQLite would otherwise accept the row.
    const CoreResult violation = connection.Execute("INSERT INTO child(id, parent_id) VALUES ('c', 'missing');");
    EXPECT_EQ(violation.code, CoreErrorCode::InvalidState);
    EXPECT_FALSE(violation.detail.empty()) << "Execute keeps the engine's own words";

    // A syntax error comes back as NotOpen although the connection is open, so this code alone
    // doesn't prove that a connection is closed.
    const CoreResult syntax = connection.Execute("SELEKT 1;");
    EXPECT_EQ(syntax.code, CoreErrorCode::NotOpen);

    SQLiteStatement statement;
    ASSERT_TRUE(connection.Prepare("SELECT 1;", statement).Succeeded());
    EXPECT_EQ(statement.StepDone().code, CoreErrorCode::NotOpen) << "a row where none was expected";

    SQLiteStatement exhausted;
    ASSERT_TRUE(connection.Prepare("SELECT id FROM parent;", exhausted).Succeeded());
    // Starts as a failure, so the success below must have been written by StepRow. False together
    // with success means that the rows have run out.
    CoreResult result = CoreFailure(CoreErrorCode::InternalError, L"x");
    EXPECT_FALSE(exhausted.StepRow(result));
    EXPECT_TRUE(result.Succeeded());

    SQLiteStatement conflicting;
    ASSERT_TRUE(connection.Execute("INSERT INTO parent VALUES ('p');").Succeeded());
    // RETURNING makes the insert produce rows, so the key conflict is met in StepRow. It returns
    // false as at the end of the rows, and only result tells the two apart.
    ASSERT_TRUE(connection.Prepare("INSERT INTO parent VALUES ('p') RETURNING id;", conflicting).Succeeded());
    EXPECT_FALSE(conflicting.StepRow(result));
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
}

TEST_F(SQLiteConnectionTest, FailedPrepareKeepsTheStatementItHeld)
{
    SQLiteStatement statement;
    ASSERT_TRUE(connection.Prepare("SELECT 7;", statement).Succeeded());
    // A failed prepare must leave the earlier statement in place and still able to run, which the
    // 7 read below confirms.
    EXPECT_EQ(connection.Prepare("SELECT FROM WHERE;", statement).code, CoreErrorCode::NotOpen);
    ASSERT_TRUE(statement.Valid());
    CoreResult result;
    ASSERT_TRUE(statement.StepRow(result));
    EXPECT_EQ(statement.ColumnInt(0), 7);

    SQLiteStatement blank;
    // Text with nothing but a comment compiles to no statement. Prepare succeeds all the same, so
    // check Valid before stepping when the text may be blank.
    EXPECT_TRUE(connection.Prepare("  -- nothing\n", blank).Succeeded());
    EXPECT_FALSE(blank.Valid());
}

TEST_F(SQLiteConnectionTest, ExecuteStatementRefusesMoreThanOneStatement)
{
    // Had the first statement run before the second was noticed, the DELETE would not have
    // followed and the count would be 1 instead of 0.
    const CoreResult refused = connection.ExecuteStatement("INSERT INTO parent VALUES ('a'); DELETE FROM parent;");
    EXPECT_EQ(refused.code, CoreErrorCode::InternalError);
    EXPECT_EQ(QueryInt(connection, "SELECT COUNT(*) FROM parent;"), 0) << "nothing of the text ran";

    // A comment after the statement is not a second statement. This insert succeeds, which makes
    // the repeat below a duplicate key.
    EXPECT_TRUE(connection.ExecuteStatement("INSERT INTO parent VALUES ('a'); -- trailing comment").Succeeded());
    EXPECT_EQ(QueryInt(connection, "SELECT COUNT(*) FROM parent;"), 1);
    EXPECT_EQ(connection.ExecuteStatement("INSERT INTO parent VALUES ('a');").code, CoreErrorCode::InvalidState);
}

TEST_F(SQLiteConnectionTest, TextThatDoesNotConvertBindsAndReadsAsEmpty)
{
    // Half of a surrogate pair has no valid UTF-8 form, so the whole text becomes empty and the
    // letters around it are dropped too.
    const std::wstring loneSurrogate{L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_TRUE(WideToUtf8(loneSurrogate).empty());
    // C3 announces a two-byte character, but 28 can't be its second byte. In the valid text below,
    // C3 BC is U+00FC and C3 9F is U+00DF.
    EXPECT_EQ(Utf8ToWide("\xC3\x28"), L"");
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
    EXPECT_EQ(Utf8ToWide("gr\xC3\xBC\xC3\x9F"), L"gr\u00FC\u00DF");

    ASSERT_TRUE(connection.Execute("INSERT INTO parent VALUES ('p');").Succeeded());
    SQLiteStatement insert;
    ASSERT_TRUE(
        connection.Prepare("INSERT INTO child(id, parent_id, label) VALUES ('c', 'p', ?1);", insert).Succeeded());
    ASSERT_TRUE(insert.BindText(1, loneSurrogate).Succeeded());
    ASSERT_TRUE(insert.StepDone().Succeeded());
    // quote() prints '' for empty text but NULL for a null, so this tells the two apart.
    EXPECT_EQ(QueryText(connection, "SELECT quote(label) FROM child;"), "''") << "empty, never partial";

    // The cast puts invalid UTF-8 directly into the table, which BindText would not do. Row d has
    // a NULL label, and both rows have a NULL payload.
    ASSERT_TRUE(connection
                    .Execute("INSERT INTO child(id, parent_id, label) VALUES ('d', 'p', NULL),"
                             " ('e', 'p', CAST(X'C328' AS TEXT));")
                    .Succeeded());
    SQLiteStatement read;
    ASSERT_TRUE(
        connection.Prepare("SELECT label, payload FROM child WHERE id IN ('d','e') ORDER BY id;", read).Succeeded());
    CoreResult result;
    for (int row = 0; row < 2; ++row)
    {
        ASSERT_TRUE(read.StepRow(result));
        EXPECT_EQ(read.ColumnText(0), L"");
        EXPECT_TRUE(read.ColumnBlob(1).empty());
    }
}

TEST_F(SQLiteConnectionTest, BlobsRoundTripExactly)
{
    ASSERT_TRUE(connection.Execute("INSERT INTO parent VALUES ('p');").Succeeded());
    // Zero bytes at the start and in the middle would cut the value short if it were handled as
    // terminated text.
    const std::array<std::byte, 4> bytes{std::byte{0}, std::byte{0xFF}, std::byte{0}, std::byte{7}};
    SQLiteStatement insert;
    ASSERT_TRUE(
        connection.Prepare("INSERT INTO child(id, parent_id, payload) VALUES ('c', 'p', ?1);", insert).Succeeded());
    ASSERT_TRUE(insert.BindBlob(1, bytes).Succeeded());
    ASSERT_TRUE(insert.StepDone().Succeeded());
    SQLiteStatement read;
    ASSERT_TRUE(connection.Prepare("SELECT payload FROM child;", read).Succeeded());
    CoreResult result;
    ASSERT_TRUE(read.StepRow(result));
    EXPECT_EQ(read.ColumnBlob(0), std::vector<std::byte>(bytes.begin(), bytes.end()));

    // The size check comes before the engine sees the pointer.
    SQLiteStatement huge;
    ASSERT_TRUE(connection.Prepare("SELECT ?1;", huge).Succeeded());
    // The span claims 2147483648 bytes, one more than a 32-bit int can hold, over an array of only
    // 4. It must be refused by its size alone, since reading it would run past the array.
    const std::span<const std::byte> tooLarge(bytes.data(), std::size_t{1} << 31);
    EXPECT_EQ(huge.BindBlob(1, tooLarge).code, CoreErrorCode::InvalidArgument);
}

TEST(SQLiteConnectionOpenTest, OpenCreatesMissingFoldersAndRefusesWhatIsNoDatabase)
{
    TemporaryFolder folder;
    SQLiteConnection connection;
    const auto nested = folder.Path() / "x" / "y" / "z.db";
    ASSERT_TRUE(connection.Open(nested).Succeeded());
    EXPECT_TRUE(std::filesystem::exists(nested));
    // The connection is closed here and then used for the opens below, so the test also covers
    // reuse after Close.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());

    const auto garbage = folder.Path() / "garbage.db";
    // The file has the size of a page but no SQLite header, so it must be refused as bad data and
    // leave the connection closed.
    Orvex::Tests::Persistence::WriteBytes(garbage, std::vector<char>(4096, 'q'));
    EXPECT_EQ(connection.Open(garbage).code, CoreErrorCode::InvalidData);
    EXPECT_FALSE(connection.IsOpen());

    // A read-only open must not create the file, which the last check confirms.
    const CoreResult missing = connection.OpenReadOnly(folder.Path() / "missing.db");
    EXPECT_EQ(missing.code, CoreErrorCode::NotOpen);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "missing.db"));
}

TEST(SQLiteConnectionOpenTest, ReadOnlyConnectionsDoNotEnforceForeignKeysOrWrite)
{
    TemporaryFolder folder;
    const auto path = folder.Path() / "ro.db";
    // Creates the table beforehand, since the read-only connection can't do so. It also means the
    // insert below fails for want of write access and not for a missing table.
    Orvex::Tests::Persistence::CreateRawDatabase(path, {"CREATE TABLE t(x);"});
    SQLiteConnection connection;
    ASSERT_TRUE(connection.OpenReadOnly(path).Succeeded());
    EXPECT_EQ(QueryInt(connection, "PRAGMA foreign_keys;"), 0);
    EXPECT_EQ(connection.Execute("INSERT INTO t VALUES (1);").code, CoreErrorCode::NotOpen);
}

TEST(SQLiteConnectionOpenTest, MovesLeaveTheSourceEmpty)
{
    TemporaryFolder folder;
    SQLiteConnection first;
    ASSERT_TRUE(first.Open(folder.Path() / "m.db").Succeeded());
    SQLiteConnection second(std::move(first));
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    // Through the reference, source and target of the assignment are the same object. A move that
    // closed its target first would lose the handle here.
    SQLiteConnection& alias = second;
    second = std::move(alias);
    EXPECT_TRUE(second.IsOpen()) << "self-move keeps the handle";

    SQLiteStatement statement;
    ASSERT_TRUE(second.Prepare("SELECT 1;", statement).Succeeded());
    // The handle passes to moved and the source becomes invalid, so the two destructors don't
    // finalize the same statement twice.
    SQLiteStatement moved(std::move(statement));
    EXPECT_FALSE(statement.Valid());
    EXPECT_TRUE(moved.Valid());
}

} // namespace
