#pragma once

#include "foundation/core/CoreResult.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The structure of a schema as SQLite itself reads it from CREATE statements: the
// tables with their columns, unique and other indexes, and foreign keys. A catalog is
// compiled from schema text that this build owns (never from a database file), so
// every name, declared type, default and partial-index predicate it hands out is
// built-in text and may be written into statements.
namespace Orvex::Native::Core
{

struct SchemaColumn
{
    std::string name;
    std::string declaredType;
    // The DEFAULT expression as written, empty when there is none.
    std::string defaultText;
    // Position in the declared primary key from 1; 0 outside it.
    int primaryKeyPosition = 0;
};

struct SchemaIndexColumn
{
    // Column number in the table; below 0 for the row id or an expression.
    int tableColumn = 0;
    std::string name;
    std::string collation;
};

struct SchemaIndex
{
    std::string name;
    bool unique = false;
    // "c" (CREATE INDEX), "u" (UNIQUE constraint) or "pk" (PRIMARY KEY).
    std::string origin;
    bool partial = false;
    std::vector<SchemaIndexColumn> keyColumns;
    // The CREATE INDEX text as stored; empty for indexes made by constraints.
    std::string definition;
};

struct SchemaForeignKey
{
    int id = 0;
    std::string parentTable;
    std::string onDelete;
    // (dependent column, parent column); the parent column is empty when the key
    // refers to the parent's primary key.
    std::vector<std::pair<std::string, std::string>> columnPairs;
};

struct SchemaTable
{
    std::string name;
    std::vector<SchemaColumn> columns;
    // In the order SQLite lists them (PRAGMA index_list).
    std::vector<SchemaIndex> indexes;
    // In the order SQLite lists them (PRAGMA foreign_key_list), grouped by id.
    std::vector<SchemaForeignKey> foreignKeys;
    bool hasRowId = true;
};

class SchemaCatalog
{
public:
    // Runs each statement (one statement each) in a private in-memory database and
    // reads the resulting structure back. `catalog` is replaced only on success.
    static CoreResult Build(std::span<const std::string_view> statements, SchemaCatalog& catalog);

    // Tables in creation order.
    const std::vector<SchemaTable>& Tables() const noexcept { return tables_; }
    // Exact, case-sensitive name; null when the schema has no such table.
    const SchemaTable* FindTable(std::string_view name) const noexcept;

private:
    std::vector<SchemaTable> tables_;
};

// The catalog of the workspace database schema, compiled once per process. Throws
// std::logic_error when the built-in schema does not compile (a build defect).
const SchemaCatalog& BuiltInSchemaCatalog();

// An SQL identifier between double quotes, every double quote inside doubled.
std::string QuoteIdentifier(std::string_view identifier);

} // namespace Orvex::Native::Core
