#include "tests/core/persistence_row_sync_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

using Orvex::Native::Core::CoreErrorCode;
using Orvex::Native::Core::CoreResult;
using Orvex::Tests::Persistence::RowSyncCustomSchemaTest;

// Which stored rows stand in the way of a staged row on a unique key other than the
// primary key. A stored row that is not listed as replaced may not give way, so the
// synchronization is refused exactly when the staged row makes it a victim.
TEST_F(RowSyncCustomSchemaTest, UniqueKeysJudgeRowsUnderTheirCollationAndCondition)
{
    // The index, not the column, ignores letter case.
    Load({"CREATE TABLE t(id TEXT PRIMARY KEY, name TEXT, live INTEGER)",
          "CREATE UNIQUE INDEX t_live_name ON t(name COLLATE NOCASE) WHERE live = 1"});
    struct Case
    {
        const char* name;
        const char* stored;
        const char* staged;
        bool refused;
    };
    const Case cases[] = {
        {"a name that differs only in letter case", "('a', 'Alpha', 1)", "('x', 'ALPHA', 1)", true},
        {"the same name inside the condition", "('a', 'Alpha', 1)", "('x', 'Alpha', 1)", true},
        {"a staged row outside the condition", "('b', 'Beta', 1)", "('y', 'Beta', 0)", false},
        {"a stored row outside the condition", "('d', 'Delta', 0)", "('z', 'Delta', 1)", false},
        {"the same row under its own key", "('c', 'Gamma', 1)", "('c', 'gamma', 1)", false},
        {"a NULL name", "('n', NULL, 1)", "('m', NULL, 1)", false},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(connection.Execute(("DELETE FROM t; INSERT INTO t VALUES " + std::string(item.stored) + ";").c_str())
                        .Succeeded());
        const CoreResult result = Synchronize({"t"}, {}, {"INSERT INTO t VALUES " + std::string(item.staged) + ";"});
        const bool refused = result.Failed();
        EXPECT_EQ(refused, item.refused);
        if (item.refused)
        {
            // Refused as a row that would have to give way, not by the index at the insert.
            EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
        }
        // A refused synchronization leaves the stored row alone; an accepted one adds or
        // updates the staged row beside it.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM t;").front(), refused || item.stored[2] == item.staged[2] ? "1" : "2");
    }
}

} // namespace
