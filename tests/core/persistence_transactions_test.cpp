/*
 * Runs nested transactions, metadata writes and the startup markers of a session against database
 * files in a temporary folder. The fixture opens a session and adds a one-column table; the tests
 * write to it inside transaction callbacks and then read back which rows survived, with the
 * session's depth and the connection's own transaction state as further evidence. The marker test
 * opens one file in three successive sessions, because what a run leaves behind shows only in the
 * next one.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;

class PersistenceTransactionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // session that did not open.
        ASSERT_TRUE(session.Open(folder.Path() / "t.db").Succeeded());
        ASSERT_TRUE(session.Connection().Execute("CREATE TABLE notes(v TEXT);").Succeeded());
    }

    // Returns the result of the write so that a transaction callback can pass it on as its own
    // outcome. Callers that drop it rely on the later check of the stored rows.
    CoreResult Insert(const char* value)
    {
        SQLiteStatement statement;
        if (CoreResult prepared = session.Connection().Prepare("INSERT INTO notes VALUES (?1);", statement);
            prepared.Failed())
        {
            return prepared;
        }
        statement.BindUtf8(1, value);
        return statement.StepDone();
    }

    // Rowid order is the order of insertion here, so a test can check the sequence of the writes
    // as well as their presence.
    std::vector<std::string> Notes() { return QueryRows(session.Connection(), "SELECT v FROM notes ORDER BY rowid;"); }

    // Members are destroyed in reverse order, so the session goes before the folder that holds its
    // database file.
    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(PersistenceTransactionTest, AFailedInnerLevelUndoesOnlyItsOwnWrites)
{
    const CoreResult result = session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            EXPECT_EQ(session.TransactionDepth(), 1);
            Insert("outer-1");
            const CoreResult inner = session.ExecuteTransaction(
                [&]() -> CoreResult
                {
                    EXPECT_EQ(session.TransactionDepth(), 2);
                    Insert("inner");
                    // The inner level is undone by a returned failure, without an exception. The
                    // outer callback receives that code and does not return it, which is why the
                    // outer level can still commit.
                    return CoreFailure(CoreErrorCode::InvalidState, L"inner refused");
                });
            EXPECT_EQ(inner.code, CoreErrorCode::InvalidState);
            EXPECT_EQ(session.TransactionDepth(), 1);
            // A second inner level after a failed one shows that the undo left the outer
            // transaction open and usable.
            const CoreResult kept = session.ExecuteTransaction([&] { return Insert("inner-kept"); });
            EXPECT_TRUE(kept.Succeeded());
            return Insert("outer-2");
        });
    ASSERT_TRUE(result.Succeeded());
    // Four rows were written and three remain: "inner" is gone, while the row before it and the
    // two after it are kept in order.
    EXPECT_THAT(Notes(), testing::ElementsAre("outer-1", "inner-kept", "outer-2"));
    EXPECT_EQ(session.TransactionDepth(), 0);
    // The depth is the session's count and this is the connection's state; both must be back at
    // rest.
    EXPECT_FALSE(session.Connection().InTransaction());
}

TEST_F(PersistenceTransactionTest, AFailureOrAnExceptionRollsBackAndRestoresTheDepth)
{
    const CoreResult failed = session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            Insert("lost");
            return CoreFailure(CoreErrorCode::StorageFailed, L"no");
        });
    EXPECT_EQ(failed.code, CoreErrorCode::StorageFailed);
    EXPECT_TRUE(Notes().empty());

    // The exception starts at depth 2 and must pass through both levels to reach the test. Each
    // level has to roll back and lower the depth on the way, so neither "outer" nor "inner" may
    // remain.
    EXPECT_THROW(session.ExecuteTransaction(
                     [&]() -> CoreResult
                     {
                         Insert("outer");
                         session.ExecuteTransaction(
                             [&]() -> CoreResult
                             {
                                 Insert("inner");
                                 throw std::runtime_error("boom");
                             });
                         return CoreOk();
                     }),
                 std::runtime_error);
    EXPECT_EQ(session.TransactionDepth(), 0);
    EXPECT_FALSE(session.Connection().InTransaction());
    EXPECT_TRUE(Notes().empty());

    // An empty callback is refused with a code. The insert that follows shows that neither this
    // refusal nor the earlier rollbacks leave the session stuck in a transaction.
    EXPECT_EQ(session.ExecuteTransaction({}).code, CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(session.ExecuteTransaction([&] { return Insert("after"); }).Succeeded());
    EXPECT_THAT(Notes(), testing::ElementsAre("after"));
}

TEST_F(PersistenceTransactionTest, ADeferredForeignKeyFailsTheCommitAndNothingRemains)
{
    // The deferred constraint is checked at commit and not at the insert, so the callback can
    // succeed while the transaction fails. This needs foreign key enforcement to be on for the
    // session's connection.
    ASSERT_TRUE(session.Connection()
                    .Execute("CREATE TABLE parent(id TEXT PRIMARY KEY);"
                             "CREATE TABLE child(p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);")
                    .Succeeded());
    const CoreResult result = session.ExecuteTransaction(
        [&]() -> CoreResult
        {
            Insert("written");
            return session.Connection().Execute("INSERT INTO child VALUES ('missing');");
        });
    // The callback reported no failure, so this code comes from the commit. Both the note and the
    // child row must then be gone.
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(QueryInt(session.Connection(), "SELECT COUNT(*) FROM child;"), 0);
    EXPECT_EQ(session.TransactionDepth(), 0);
}

TEST_F(PersistenceTransactionTest, ClosedSessionsRefuseTheirWork)
{
    // SetUp opened this session, so the case covers one that was closed after use, not one that
    // was never opened.
    session.Close();
    RecoverySnapshot snapshot;
    EXPECT_EQ(session.ExecuteTransaction([] { return CoreOk(); }).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.LoadRecovery(snapshot).code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.MarkStartupInProgress().code, CoreErrorCode::NotOpen);
    EXPECT_EQ(session.MarkCleanShutdown().code, CoreErrorCode::NotOpen);
    std::wstring value;
    EXPECT_EQ(session.LoadMetadata(L"k", value).code, CoreErrorCode::NotOpen);
}

TEST_F(PersistenceTransactionTest, UnchangedMetadataKeepsItsTime)
{
    ASSERT_TRUE(session.UpsertMetadata(L"k", L"v").Succeeded());
    // The planted value makes a rewritten time visible at once, without waiting for the clock to
    // move on.
    ASSERT_TRUE(
        session.Connection().Execute("UPDATE core_metadata SET updated_utc = 'old' WHERE key = 'k';").Succeeded());
    ASSERT_TRUE(session.UpsertMetadata(L"k", L"v").Succeeded());
    EXPECT_EQ(QueryText(session.Connection(), "SELECT updated_utc FROM core_metadata WHERE key = 'k';"), "old");
    ASSERT_TRUE(session.UpsertMetadata(L"k", L"w").Succeeded());
    EXPECT_NE(QueryText(session.Connection(), "SELECT updated_utc FROM core_metadata WHERE key = 'k';"), "old");
    // The key already holds "w", so the call succeeds without storing "x".
    ASSERT_TRUE(session.InsertMetadataIfMissing(L"k", L"x").Succeeded());
    std::wstring value;
    ASSERT_TRUE(session.LoadMetadata(L"k", value).Succeeded());
    EXPECT_EQ(value, L"w");
    // A missing key is a success with an empty value; the variable still held "w" and must be
    // overwritten.
    ASSERT_TRUE(session.LoadMetadata(L"absent", value).Succeeded());
    EXPECT_EQ(value, L"");
}

TEST(PersistenceMarkerTest, MarkersTellWhetherThePreviousRunEndedCleanly)
{
    TemporaryFolder folder;
    const auto path = folder.Path() / "m.db";
    {
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
        RecoverySnapshot snapshot;
        ASSERT_TRUE(session.LoadRecovery(snapshot).Succeeded());
        // A new database has no markers yet: it counts as clean and both times are empty.
        EXPECT_TRUE(snapshot.previousRunWasClean);
        EXPECT_EQ(snapshot.lastStartupUtc, L"");
        EXPECT_EQ(snapshot.lastShutdownUtc, L"");
        ASSERT_TRUE(session.MarkStartupInProgress().Succeeded());
        std::wstring value;
        ASSERT_TRUE(session.LoadMetadata(L"startup_in_progress", value).Succeeded());
        EXPECT_EQ(value, L"1");
        // The run ends without a clean shutdown.
    }
    {
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
        EXPECT_TRUE(session.PreviousRunWasClean()) << "true until the markers are read";
        RecoverySnapshot snapshot;
        ASSERT_TRUE(session.LoadRecovery(snapshot).Succeeded());
        EXPECT_FALSE(snapshot.previousRunWasClean);
        EXPECT_FALSE(session.PreviousRunWasClean());
        EXPECT_TRUE(std::regex_match(snapshot.lastStartupUtc, std::wregex(LR"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
        ASSERT_TRUE(session.MarkStartupInProgress().Succeeded());
        // Stored before the clean shutdown so that the empty failure text seen by the third
        // session shows that the shutdown cleared it.
        ASSERT_TRUE(session.UpsertMetadata(L"last_failure_text", L"crashed").Succeeded());
        ASSERT_TRUE(session.MarkCleanShutdown().Succeeded());
        session.Close();
        EXPECT_FALSE(session.PreviousRunWasClean()) << "the flag outlives Close";
    }
    PersistenceSession session;
    ASSERT_TRUE(session.Open(path).Succeeded());
    RecoverySnapshot snapshot;
    ASSERT_TRUE(session.LoadRecovery(snapshot).Succeeded());
    EXPECT_TRUE(snapshot.previousRunWasClean);
    EXPECT_TRUE(std::regex_match(snapshot.lastShutdownUtc, std::wregex(LR"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(snapshot.lastFailureText, L"");

    // The first two would equal 1 if parsed or trimmed, yet they count as clean because the text
    // is compared exactly. The markers are read again on each LoadRecovery, so one open session
    // serves all four.
    for (const wchar_t* marker : {L"1 ", L"01", L"", L"0"})
    {
        ASSERT_TRUE(session.UpsertMetadata(L"startup_in_progress", marker).Succeeded());
        ASSERT_TRUE(session.LoadRecovery(snapshot).Succeeded());
        EXPECT_TRUE(snapshot.previousRunWasClean) << "only exactly \"1\" is unclean";
    }
}

} // namespace
