#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/persistence/SQLiteConnection.h"
#include "runtime/core/persistence/SchemaCatalog.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// Brings real tables (schema main) in line with rows that a writer stages, so that only
// rows that really differ are deleted, inserted or updated.
//
// Per planned table it keeps two temporary tables: the staging table
// "orvex_write_<table>" (rows that must exist afterwards) and the before table
// "orvex_before_<table>" (keys of rows the synchronization replaces; without
// replaceAll, only rows listed there may be deleted). Writers prepare their ordinary
// INSERT statements through Prepare, which redirects the planned table names to the
// temporary tables.
//
// Calling order, inside one write transaction of the caller: Begin, PrepareTable or
// PreparePartition for every table (dependent tables before the tables they
// reference), the rows through Prepare, Finish. The destructor drops whatever
// temporary tables remain; it never rolls anything back.
//
// Table structure (columns, types, defaults, keys, partial-index predicates, foreign
// keys) comes from a SchemaCatalog compiled from the build's own schema text, never
// from the database file, and every statement is one prepared statement: a crafted
// file cannot change what the synchronization runs. Every pass is driven from the
// temporary tables (row-id lists joined from the staging side), so its cost follows
// the size of the change, not the size of the real tables.
class WorkspaceRowSynchronization
{
public:
    struct UniqueKey
    {
        std::vector<std::string> columns;
        std::vector<std::string> collations;
        // The WHERE condition of a partial index, empty for a full one.
        std::string predicate;
        // The index that implements the PRIMARY KEY.
        bool primary = false;
    };

    struct Table
    {
        std::string name;
        std::string stagingName;
        std::string beforeName;
        std::vector<std::string> columns;
        // The declared primary key; else the columns of the other unique keys; else
        // every compared column.
        std::vector<std::string> keyColumns;
        // Every column but "updated_utc" and "created_utc".
        std::vector<std::string> comparedColumns;
        std::vector<UniqueKey> uniqueKeys;
        // False for the tables added only to carry preserved dependent rows.
        bool deleteMissing = true;
    };

    explicit WorkspaceRowSynchronization(SQLiteConnection& connection,
                                         const SchemaCatalog& schema = BuiltInSchemaCatalog());
    ~WorkspaceRowSynchronization();
    WorkspaceRowSynchronization(const WorkspaceRowSynchronization&) = delete;
    WorkspaceRowSynchronization& operator=(const WorkspaceRowSynchronization&) = delete;

    // Stores replaceAll (each staging table is then the complete new content of its
    // table) and defers foreign-key checks to the caller's commit.
    CoreResult Begin(bool replaceAll);

    // Plans one table and creates its staging table (with the real table's primary key
    // and unique indexes, collations and predicates) and its before table.
    CoreResult PrepareTable(std::string_view table);

    // Plans the table for a writer that replaces every row of one owner: the keys of
    // the owner's current rows go into the before table.
    CoreResult PreparePartition(std::string_view table, std::string_view ownerColumn, std::wstring_view ownerId);

    // Chooses where Prepare sends planned names: the staging tables (true, the
    // default) or the before tables.
    void SetWritingCurrent(bool writingCurrent) noexcept { writingCurrent_ = writingCurrent; }
    bool WritingCurrent() const noexcept { return writingCurrent_; }

    // The statement with every unquoted word equal to a planned table's name replaced
    // by its staging or before table.
    std::string Rewrite(std::string_view text) const;
    CoreResult Prepare(std::string_view text, SQLiteStatement& statement);

    // Preserves affected dependents, deletes missing rows, clears unique conflicts,
    // upserts changed rows and drops the temporary tables.
    CoreResult Finish();

    // Drops the temporary tables of every plan, last plan first, and forgets the plans.
    CoreResult DropInputs();

    const std::vector<Table>& Tables() const noexcept { return tables_; }

    static std::string Quote(std::string_view identifier);
    // prefix + Quote(column), joined by ",".
    static std::string JoinColumns(const std::vector<std::string>& columns, std::string_view prefix);
    // left + Quote(column) + " IS " + right + Quote(column), joined by " AND "; "1"
    // for no columns.
    static std::string Match(const std::vector<std::string>& columns, std::string_view left, std::string_view right);
    // A condition over the alias "victim." of the real table: true when that row
    // holds, under the key and its collations (no NULLs, inside a partial index's
    // condition), a value that a staged row of another identity holds too.
    static std::string UniqueConflict(const Table& table, const UniqueKey& key);

private:
    CoreResult PreserveAffectedDependents();
    Table* FindPlan(std::string_view name) noexcept;
    // `statement` ("DELETE FROM", "SELECT 1 FROM") over the rows, aliased "o", that the
    // deletion of missing rows removes.
    std::string DeletedRows(const Table& table, std::string_view statement) const;
    // Whether the row named by `alias` is one of those rows.
    std::string DeletionCondition(const Table& table, std::string_view alias) const;

    SQLiteConnection* connection_;
    const SchemaCatalog* schema_;
    std::vector<Table> tables_;
    bool replaceAll_ = false;
    bool writingCurrent_ = true;
};

} // namespace Orvex::Native::Core
