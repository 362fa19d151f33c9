#include "runtime/core/persistence/SchemaCatalog.h"

#include "runtime/core/persistence/DatabaseSchema.h"
#include "runtime/core/persistence/SQLiteConnection.h"

#include <map>
#include <stdexcept>

namespace Orvex::Native::Core
{
namespace
{

CoreResult ReadColumns(SQLiteConnection& connection, SchemaTable& table)
{
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("PRAGMA main.table_info(" + QuoteIdentifier(table.name) + ");", statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        // The table_info fields used are the name, declared type, default expression and primary
        // key position. That position is 0 outside the key, and PRIMARY KEY(a, b) gives 1 and 2. A
        // column without a default gives empty text, while a default of empty text keeps its
        // quotes.
        table.columns.push_back(SchemaColumn{statement.ColumnUtf8(1), statement.ColumnUtf8(2), statement.ColumnUtf8(4),
                                             statement.ColumnInt(5)});
    }
    return stepped;
}

CoreResult ReadIndexColumns(SQLiteConnection& connection, SchemaIndex& index)
{
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("PRAGMA main.index_xinfo(" + QuoteIdentifier(index.name) + ");", statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        // index_xinfo also lists columns that SQLite appends to find the table row. An index on a
        // alone gives a with key flag 1 and the rowid with flag 0, and only a is kept. An
        // expression has no column name, so its name is empty.
        if (statement.ColumnInt(5) != 0)
        {
            index.keyColumns.push_back(
                SchemaIndexColumn{statement.ColumnInt(1), statement.ColumnUtf8(2), statement.ColumnUtf8(4)});
        }
    }
    return stepped;
}

CoreResult ReadIndexDefinition(SQLiteConnection& connection, SchemaIndex& index)
{
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("SELECT sql FROM main.sqlite_schema WHERE type='index' AND name=?1;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindUtf8(1, index.name); bound.Failed())
    {
        return bound;
    }
    CoreResult stepped;
    // An index that SQLite makes for a UNIQUE or PRIMARY KEY constraint has NULL as its SQL, so
    // its definition stays empty.
    if (statement.StepRow(stepped))
    {
        index.definition = statement.ColumnUtf8(0);
    }
    return stepped;
}

CoreResult ReadIndexes(SQLiteConnection& connection, SchemaTable& table)
{
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("PRAGMA main.index_list(" + QuoteIdentifier(table.name) + ");", statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        SchemaIndex index;
        index.name = statement.ColumnUtf8(1);
        index.unique = statement.ColumnInt(2) != 0;
        index.origin = statement.ColumnUtf8(3);
        index.partial = statement.ColumnInt(4) != 0;
        table.indexes.push_back(std::move(index));
    }
    if (stepped.Failed())
    {
        return stepped;
    }
    // The details are read once the list is complete, as the vector no longer grows and the
    // references into it stay valid.
    for (SchemaIndex& index : table.indexes)
    {
        if (CoreResult read = ReadIndexColumns(connection, index); read.Failed())
        {
            return read;
        }
        if (CoreResult read = ReadIndexDefinition(connection, index); read.Failed())
        {
            return read;
        }
    }
    return CoreOk();
}

CoreResult ReadForeignKeys(SQLiteConnection& connection, SchemaTable& table)
{
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("PRAGMA main.foreign_key_list(" + QuoteIdentifier(table.name) + ");", statement);
        prepared.Failed())
    {
        return prepared;
    }
    // A key over several columns gives one row per column pair, all with the same id. FOREIGN
    // KEY(a, b) REFERENCES p(x, y) becomes one entry with the pairs (a, x) and (b, y). The map
    // also puts the keys in id order.
    std::map<int, SchemaForeignKey> byId;
    CoreResult stepped;
    while (statement.StepRow(stepped))
    {
        SchemaForeignKey& key = byId[statement.ColumnInt(0)];
        key.id = statement.ColumnInt(0);
        key.parentTable = statement.ColumnUtf8(2);
        key.onDelete = statement.ColumnUtf8(6);
        key.columnPairs.emplace_back(statement.ColumnUtf8(3), statement.ColumnUtf8(4));
    }
    for (auto& [id, key] : byId)
    {
        table.foreignKeys.push_back(std::move(key));
    }
    return stepped;
}

// Only compiles the query and never steps it. For a WITHOUT ROWID table the name rowid does not
// resolve, so a failed prepare is the answer here and not an error to return.
CoreResult ReadRowIdSupport(SQLiteConnection& connection, SchemaTable& table)
{
    SQLiteStatement statement;
    table.hasRowId =
        connection.Prepare("SELECT rowid FROM main." + QuoteIdentifier(table.name) + " LIMIT 0;", statement)
            .Succeeded();
    return CoreOk();
}

} // namespace

std::string QuoteIdentifier(std::string_view identifier)
{
    std::string quoted;
    quoted.reserve(identifier.size() + 2);
    quoted.push_back('"');
    for (const char c : identifier)
    {
        quoted.push_back(c);
        // A quote inside the name is doubled, so it cannot end the identifier early: a"b becomes
        // "a""b".
        if (c == '"')
        {
            quoted.push_back('"');
        }
    }
    quoted.push_back('"');
    return quoted;
}

CoreResult SchemaCatalog::Build(std::span<const std::string_view> statements, SchemaCatalog& catalog)
{
    SQLiteConnection connection;
    if (CoreResult opened = connection.OpenWithoutJournalChange(":memory:"); opened.Failed())
    {
        return opened;
    }
    for (const std::string_view statement : statements)
    {
        // Each entry must hold a single statement, and one may rely on what earlier entries
        // created.
        if (CoreResult executed = connection.ExecuteStatement(statement); executed.Failed())
        {
            return executed;
        }
    }
    SchemaCatalog built;
    {
        SQLiteStatement statement;
        // Names starting with sqlite_ belong to the engine, such as the sqlite_sequence table
        // behind AUTOINCREMENT. The rowid order follows the order of creation.
        if (CoreResult prepared = connection.Prepare(
                "SELECT name FROM main.sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid;",
                statement);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        while (statement.StepRow(stepped))
        {
            // The true is a placeholder for the rowid flag until ReadRowIdSupport sets it.
            built.tables_.push_back(SchemaTable{statement.ColumnUtf8(0), {}, {}, {}, true});
        }
        if (stepped.Failed())
        {
            return stepped;
        }
    }
    for (SchemaTable& table : built.tables_)
    {
        for (CoreResult (*read)(SQLiteConnection&, SchemaTable&) :
             {ReadColumns, ReadIndexes, ReadForeignKeys, ReadRowIdSupport})
        {
            if (CoreResult result = read(connection, table); result.Failed())
            {
                return result;
            }
        }
    }
    // Any earlier return leaves the caller's catalog as it was.
    catalog = std::move(built);
    return CoreOk();
}

// Compares names exactly, including case, unlike SQLite itself. The pointer leads into this
// catalog and is valid only while the catalog lives and is not assigned to.
const SchemaTable* SchemaCatalog::FindTable(std::string_view name) const noexcept
{
    for (const SchemaTable& table : tables_)
    {
        if (table.name == name)
        {
            return &table;
        }
    }
    return nullptr;
}

const SchemaCatalog& BuiltInSchemaCatalog()
{
    // Built on the first call, and C++ makes concurrent first callers wait for it. If the build
    // throws, the static stays uninitialised and the next call tries again.
    static const SchemaCatalog catalog = []
    {
        SchemaCatalog built;
        if (SchemaCatalog::Build(BaselineSchemaStatements(), built).Failed())
        {
            throw std::logic_error("The built-in workspace schema does not compile.");
        }
        return built;
    }();
    return catalog;
}

} // namespace Orvex::Native::Core
