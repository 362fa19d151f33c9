/*
 * Gives a test one SQLite connection, a schema catalog built from the same statements that create
 * its tables, and a helper that drives a whole synchronization. Load has to run before
 * Synchronize, since it opens the connection and fills the catalog that Synchronize passes on.
 * Synchronize plans the tables, stages the rows, finishes, and turns the outcome into a commit or
 * a rollback.
 */
#pragma once

// A database with a schema of the test's own and a helper that synchronizes staged
// rows into it in one transaction.

#include "runtime/core/persistence/WorkspaceRowSynchronization.h"
#include "tests/core/persistence_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Tests::Persistence
{

using Native::Core::CoreResult;
using Native::Core::SchemaCatalog;
using Native::Core::SQLiteConnection;
using Native::Core::SQLiteStatement;

// Schemas of their own, for the rules that the workspace tables do not exercise.
class RowSyncCustomSchemaTest : public testing::Test
{
protected:
    // A failed ASSERT returns from Load only, so the test body carries on unless it checks for the
    // failure itself.
    void Load(std::vector<std::string_view> schema)
    {
        ASSERT_TRUE(connection.Open(folder.Path() / "c.db").Succeeded());
        ASSERT_TRUE(SchemaCatalog::Build(schema, catalog).Succeeded());
        for (std::string_view statement : schema)
        {
            ASSERT_TRUE(connection.ExecuteStatement(statement).Succeeded());
        }
    }

    CoreResult Synchronize(const std::vector<std::string>& tables, const std::vector<std::string>& before,
                           const std::vector<std::string>& current)
    {
        if (CoreResult begun = connection.ExecuteStatement("BEGIN IMMEDIATE;"); begun.Failed())
        {
            return begun;
        }
        // The lambda gives all early returns one exit, and its end destroys the synchronization
        // and its statements before COMMIT or ROLLBACK runs.
        CoreResult result = [&]() -> CoreResult
        {
            Native::Core::WorkspaceRowSynchronization sync(connection, catalog);
            if (CoreResult begun = sync.Begin(false); begun.Failed())
            {
                return begun;
            }
            for (const std::string& table : tables)
            {
                if (CoreResult planned = sync.PrepareTable(table); planned.Failed())
                {
                    return planned;
                }
            }
            // The before rows go first with the flag off, then the current rows with it on; the
            // flag decides which staging table an INSERT that names the real table reaches.
            for (const auto& [rows, writingCurrent] : {std::pair{&before, false}, std::pair{&current, true}})
            {
                sync.SetWritingCurrent(writingCurrent);
                for (const std::string& row : *rows)
                {
                    SQLiteStatement statement;
                    if (CoreResult prepared = sync.Prepare(row, statement); prepared.Failed())
                    {
                        return prepared;
                    }
                    if (CoreResult staged = statement.StepDone(); staged.Failed())
                    {
                        return staged;
                    }
                }
            }
            return sync.Finish();
        }();
        if (result.Succeeded())
        {
            result = connection.ExecuteStatement("COMMIT;");
        }
        // This also catches a failed COMMIT, which can leave the transaction open. The result of
        // ROLLBACK is dropped, so the caller sees the first error.
        if (result.Failed())
        {
            connection.ExecuteStatement("ROLLBACK;");
        }
        return result;
    }

    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(connection, sql); }

    // Being declared first, the folder is destroyed last, after the connection whose file lies in
    // it.
    TemporaryFolder folder;
    SQLiteConnection connection;
    SchemaCatalog catalog;
};

} // namespace Orvex::Tests::Persistence
