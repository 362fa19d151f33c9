/*
 * Brings stored rows in line with staged ones by building SQL text from schema metadata and
 * running it on one connection. PrepareTable appends a plan to tables_, and that list drives the
 * rest: Rewrite looks words up in it, Finish walks it forward for deletes and backward for
 * upserts, and DropInputs empties it from the end. The order in which tables are planned is
 * therefore the order in which foreign keys are respected. A failed step returns at once and
 * leaves its plans in tables_, so that DropInputs or the destructor can still remove the temporary
 * tables.
 */
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include "foundation/text/Ascii.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::string_view kStagingPrefix = "orvex_write_";
constexpr std::string_view kBeforePrefix = "orvex_before_";

// These columns stay out of comparedColumns, so a row whose stamps alone differ counts as
// unchanged and is not written.
bool IsTimeStampColumn(std::string_view column) noexcept
{
    return column == "updated_utc" || column == "created_utc";
}

CoreResult EngineFailure(CoreErrorCode code, const wchar_t* message)
{
    return CoreFailure(code, message);
}

// The text after the first " WHERE " (letter case ignored) of an index definition,
// without one trailing ";".
bool ExtractPredicate(const std::string& definition, std::string& predicate)
{
    // Upper-casing ASCII letters keeps the length, so an offset found in the copy also fits the
    // original. The predicate is cut from the original because string literals in it must keep
    // their case.
    std::string upper = definition;
    Text::UpperAsciiInPlace(upper);
    const std::size_t found = upper.find(" WHERE ");
    if (found == std::string::npos)
    {
        return false;
    }
    // 7 is the length of " WHERE ". "CREATE UNIQUE INDEX i ON t(a) WHERE b=1;" gives "b=1".
    predicate = definition.substr(found + 7);
    if (!predicate.empty() && predicate.back() == ';')
    {
        predicate.pop_back();
    }
    return true;
}

bool IsWordStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsWordPart(char c) noexcept
{
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

} // namespace

// Only the addresses are kept, so the connection and the schema must outlive this object. The
// destructor still uses the connection.
WorkspaceRowSynchronization::WorkspaceRowSynchronization(SQLiteConnection& connection, const SchemaCatalog& schema)
    : connection_(&connection), schema_(&schema)
{
}

WorkspaceRowSynchronization::~WorkspaceRowSynchronization()
{
    // An exception must not leave a destructor, and a failed result has no caller to go to, so
    // both are dropped here.
    try
    {
        DropInputs();
    }
    catch (...)
    {
    }
}

std::string WorkspaceRowSynchronization::Quote(std::string_view identifier)
{
    return QuoteIdentifier(identifier);
}

std::string WorkspaceRowSynchronization::JoinColumns(const std::vector<std::string>& columns, std::string_view prefix)
{
    std::string joined;
    for (const std::string& column : columns)
    {
        if (!joined.empty())
        {
            joined += ',';
        }
        joined += prefix;
        joined += Quote(column);
    }
    return joined;
}

// IS is used instead of = because NULL IS NULL is true, while NULL = NULL is not. With =, a row
// with a NULL key column would never find its staged counterpart and would look missing. The "1"
// for no columns keeps the surrounding WHERE and AND valid.
std::string WorkspaceRowSynchronization::Match(const std::vector<std::string>& columns, std::string_view left,
                                               std::string_view right)
{
    if (columns.empty())
    {
        return "1";
    }
    std::string match;
    for (const std::string& column : columns)
    {
        if (!match.empty())
        {
            match += " AND ";
        }
        const std::string quoted = Quote(column);
        match += left;
        match += quoted;
        match += " IS ";
        match += right;
        match += quoted;
    }
    return match;
}

CoreResult WorkspaceRowSynchronization::Begin(bool replaceAll)
{
    replaceAll_ = replaceAll;
    return connection_->ExecuteStatement("PRAGMA defer_foreign_keys=ON;");
}

// The comparison is exact, including letter case. The pointer is valid only until tables_ grows or
// shrinks.
WorkspaceRowSynchronization::Table* WorkspaceRowSynchronization::FindPlan(std::string_view name) noexcept
{
    for (Table& table : tables_)
    {
        if (table.name == name)
        {
            return &table;
        }
    }
    return nullptr;
}

CoreResult WorkspaceRowSynchronization::PrepareTable(std::string_view tableName)
{
    Table plan;
    plan.name = std::string(tableName);
    plan.stagingName = std::string(kStagingPrefix) + plan.name;
    plan.beforeName = std::string(kBeforePrefix) + plan.name;
    // A second plan of the same name would collide with the temporary tables of the first.
    if (FindPlan(plan.name) != nullptr)
    {
        return EngineFailure(CoreErrorCode::InternalError, L"A workspace table was serialized more than once.");
    }
    const SchemaTable* schema = schema_->FindTable(plan.name);
    if (schema == nullptr || schema->columns.empty())
    {
        return EngineFailure(CoreErrorCode::InternalError, L"A workspace table has no current schema.");
    }
    // DeletedRows and UniqueConflict pick stored rows by rowid, which a WITHOUT ROWID table does
    // not have.
    if (!schema->hasRowId)
    {
        return EngineFailure(CoreErrorCode::InternalError, L"A workspace table requires row ids.");
    }

    // The declared type gives staged values the same affinity as stored ones, and the default
    // fills columns that a writer's INSERT leaves out. Both matter for the later comparison with
    // the real rows.
    std::string definitions;
    std::vector<std::pair<int, std::string>> primaryKey;
    for (const SchemaColumn& column : schema->columns)
    {
        if (!definitions.empty())
        {
            definitions += ',';
        }
        definitions += Quote(column.name);
        definitions += ' ';
        definitions += column.declaredType;
        if (!column.defaultText.empty())
        {
            definitions += " DEFAULT ";
            definitions += column.defaultText;
        }
        plan.columns.push_back(column.name);
        if (!IsTimeStampColumn(column.name))
        {
            plan.comparedColumns.push_back(column.name);
        }
        if (column.primaryKeyPosition > 0)
        {
            primaryKey.emplace_back(column.primaryKeyPosition, column.name);
        }
    }
    // Key order can differ from column order. For columns a and b with PRIMARY KEY(b,a), the
    // positions are 2 and 1, and sorting yields b,a.
    std::sort(primaryKey.begin(), primaryKey.end());
    for (auto& [position, column] : primaryKey)
    {
        plan.keyColumns.push_back(std::move(column));
    }
    // Taken before the index loop, which may itself fill keyColumns. A test made there would see
    // the columns of the first unique index and skip those of the second.
    const bool declaredPrimaryKey = !plan.keyColumns.empty();

    std::string create = "CREATE TEMP TABLE " + Quote(plan.stagingName) + "(" + definitions;
    if (declaredPrimaryKey)
    {
        create += ",PRIMARY KEY(" + JoinColumns(plan.keyColumns, "") + ")";
    }
    create += ");";
    if (CoreResult created = connection_->ExecuteStatement(create); created.Failed())
    {
        return created;
    }
    // The plan is recorded as soon as its staging table exists, so a failure further down still
    // leaves DropInputs something to clean up by. From here on the local plan is moved from, and
    // the entry is reached through planIndex.
    tables_.push_back(std::move(plan));
    const std::size_t planIndex = tables_.size() - 1;

    for (const SchemaIndex& index : schema->indexes)
    {
        if (!index.unique)
        {
            continue;
        }
        Table& table = tables_[planIndex];
        UniqueKey key;
        key.primary = index.origin == "pk";
        for (const SchemaIndexColumn& column : index.keyColumns)
        {
            // A key part that is no table column, such as an expression, has no name to compare
            // between staged and stored rows.
            if (column.tableColumn < 0)
            {
                return EngineFailure(CoreErrorCode::InternalError, L"A workspace unique key requires named columns.");
            }
            key.columns.push_back(column.name);
            key.collations.push_back(column.collation);
        }
        if (index.partial)
        {
            if (index.definition.empty())
            {
                return EngineFailure(CoreErrorCode::InternalError, L"A workspace unique key definition is missing.");
            }
            if (!ExtractPredicate(index.definition, key.predicate))
            {
                return EngineFailure(CoreErrorCode::InternalError, L"A workspace unique key predicate is missing.");
            }
        }
        if (!key.primary)
        {
            // Without a primary key, identity is the union of all unique key columns: UNIQUE(a,b)
            // and UNIQUE(b,c) give a,b,c. A stored row that agrees on a,b alone is then another
            // identity, and UniqueConflict has to clear it.
            if (!declaredPrimaryKey)
            {
                for (const std::string& column : key.columns)
                {
                    if (std::find(table.keyColumns.begin(), table.keyColumns.end(), column) == table.keyColumns.end())
                    {
                        table.keyColumns.push_back(column);
                    }
                }
            }
            std::string indexed;
            for (std::size_t i = 0; i < key.columns.size(); ++i)
            {
                if (i != 0)
                {
                    indexed += ',';
                }
                // With the real collation, the staging table refuses the same duplicates as the
                // real one. Under NOCASE, "A" and "a" already collide when the writer stages them.
                indexed += Quote(key.columns[i]) + " COLLATE " + Quote(key.collations[i]);
            }
            // SQLite takes the schema on the index name and wants a bare table name after ON.
            std::string createIndex = "CREATE UNIQUE INDEX temp." + Quote(std::string(kStagingPrefix) + index.name) +
                                      " ON " + Quote(table.stagingName) + "(" + indexed + ")";
            if (!key.predicate.empty())
            {
                createIndex += " WHERE " + key.predicate;
            }
            createIndex += ";";
            if (CoreResult created = connection_->ExecuteStatement(createIndex); created.Failed())
            {
                return created;
            }
        }
        table.uniqueKeys.push_back(std::move(key));
    }

    Table& table = tables_[planIndex];
    // With no key at all, the whole row apart from its stamps is its identity. A changed value
    // then makes a different row, so the old one can only be deleted and the new one inserted.
    if (table.keyColumns.empty())
    {
        table.keyColumns = table.comparedColumns;
    }
    // WHERE 0 copies the columns but no rows, and CREATE TABLE AS carries over no constraints or
    // defaults. Rows holding nothing but key values can therefore be inserted.
    if (CoreResult created =
            connection_->ExecuteStatement("CREATE TEMP TABLE " + Quote(table.beforeName) + " AS SELECT * FROM temp." +
                                          Quote(table.stagingName) + " WHERE 0;");
        created.Failed())
    {
        return created;
    }
    // Serves the lookup by key in the EXISTS that DeletionCondition builds on this table.
    return connection_->ExecuteStatement("CREATE INDEX temp." + Quote(table.beforeName + "_keys") + " ON " +
                                         Quote(table.beforeName) + "(" + JoinColumns(table.keyColumns, "") + ");");
}

CoreResult WorkspaceRowSynchronization::DropInputs()
{
    // A plan is removed only after both of its tables are gone, so a call that failed can be
    // repeated. IF EXISTS covers a plan whose before table was never created.
    while (!tables_.empty())
    {
        const Table& table = tables_.back();
        if (CoreResult dropped =
                connection_->ExecuteStatement("DROP TABLE IF EXISTS temp." + Quote(table.beforeName) + ";");
            dropped.Failed())
        {
            return dropped;
        }
        if (CoreResult dropped =
                connection_->ExecuteStatement("DROP TABLE IF EXISTS temp." + Quote(table.stagingName) + ";");
            dropped.Failed())
        {
            return dropped;
        }
        tables_.pop_back();
    }
    return CoreOk();
}

std::string WorkspaceRowSynchronization::Rewrite(std::string_view text) const
{
    std::string output;
    output.reserve(text.size() + 32);
    std::size_t position = 0;
    while (position < text.size())
    {
        const char c = text[position];
        // Quoted text is copied whole, so a literal or a quoted identifier equal to a table name
        // is not redirected. An unclosed quote takes the rest of the text.
        if (c == '\'' || c == '"')
        {
            std::size_t end = position + 1;
            while (true)
            {
                end = text.find(c, end);
                if (end == std::string_view::npos)
                {
                    end = text.size();
                    break;
                }
                // A doubled quote is an escaped one and does not end the text. In 'it''s' the
                // search stops after the t, skips two characters to the s, and then finds the real
                // end.
                if (end + 1 < text.size() && text[end + 1] == c)
                {
                    end += 2;
                    continue;
                }
                ++end;
                break;
            }
            output.append(text.substr(position, end - position));
            position = end;
        }
        else if (IsWordStart(c))
        {
            // The word is read to its end before it is compared, so a plan named jobs does not
            // match inside jobs_old.
            std::size_t end = position + 1;
            while (end < text.size() && IsWordPart(text[end]))
            {
                ++end;
            }
            const std::string_view word = text.substr(position, end - position);
            const Table* planned = nullptr;
            for (const Table& table : tables_)
            {
                if (table.name == word)
                {
                    planned = &table;
                    break;
                }
            }
            if (planned != nullptr)
            {
                output += "temp.";
                // With a plan named jobs, "INSERT INTO jobs" goes to temp.orvex_write_jobs or
                // temp.orvex_before_jobs. The switch is read at this moment, so SetWritingCurrent
                // must be called before Prepare and has no effect on statements already prepared.
                output += Quote(writingCurrent_ ? planned->stagingName : planned->beforeName);
            }
            else
            {
                output.append(word);
            }
            position = end;
        }
        else
        {
            output.push_back(c);
            ++position;
        }
    }
    return output;
}

CoreResult WorkspaceRowSynchronization::Prepare(std::string_view text, SQLiteStatement& statement)
{
    return connection_->Prepare(Rewrite(text), statement);
}

CoreResult WorkspaceRowSynchronization::PreparePartition(std::string_view tableName, std::string_view ownerColumn,
                                                         std::wstring_view ownerId)
{
    if (CoreResult planned = PrepareTable(tableName); planned.Failed())
    {
        return planned;
    }
    // PrepareTable has just appended this plan, so it is the last one.
    const Table& table = tables_.back();
    if (std::find(table.columns.begin(), table.columns.end(), ownerColumn) == table.columns.end())
    {
        return EngineFailure(CoreErrorCode::InternalError, L"A database value batch requires an owner column.");
    }
    const std::string keys = JoinColumns(table.keyColumns, "");
    SQLiteStatement statement;
    // Only the key columns are filled and the others stay NULL, because the deletion queries read
    // nothing else from the before table. The owner is bound as a parameter, not written into the
    // text.
    if (CoreResult prepared =
            connection_->Prepare("INSERT INTO temp." + Quote(table.beforeName) + "(" + keys + ") SELECT " + keys +
                                     " FROM main." + Quote(table.name) + " WHERE " + Quote(ownerColumn) + "=?1;",
                                 statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, ownerId); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

// Example: if row 1 is stored with name x and row 2 is staged with name x, stored row 1 is a
// victim. If row 1 itself is staged with name x, the final NOT(...) excludes it, because both
// sides have the same identity.
std::string WorkspaceRowSynchronization::UniqueConflict(const Table& table, const UniqueKey& key)
{
    // The predicate names its columns without an alias, so it is applied inside each subquery. In
    // the joined query, the same names would be ambiguous.
    const std::string filter = key.predicate.empty() ? std::string("1") : key.predicate;
    std::string terms;
    for (std::size_t i = 0; i < key.columns.size(); ++i)
    {
        const std::string c = Quote(key.columns[i]);
        const std::string k = Quote(key.collations[i]);
        if (i != 0)
        {
            terms += " AND ";
        }
        // A unique index lets NULLs coexist, so a NULL on either side is no conflict.
        terms += "n." + c + " IS NOT NULL AND o." + c + " IS NOT NULL AND n." + c + " COLLATE " + k + " = o." + c +
                 " COLLATE " + k;
    }
    // Driven from the staging side: each staged row finds its colliding stored rows
    // through the real table's own unique index.
    return "victim.rowid IN (SELECT o.orvex_rowid FROM (SELECT * FROM temp." + Quote(table.stagingName) + " WHERE " +
           filter + ") AS n CROSS JOIN (SELECT rowid AS orvex_rowid,* FROM main." + Quote(table.name) + " WHERE " +
           filter + ") AS o ON " + terms + " WHERE NOT(" + Match(table.keyColumns, "n.", "o.") + "))";
}

// Example without replaceAll_: the before table holds keys 1, 2, 3 and the staging table 2, 3, 4.
// Row 1 is selected, while a stored row 9 is left alone because it was never listed. With
// replaceAll_, row 9 is selected too.
std::string WorkspaceRowSynchronization::DeletedRows(const Table& table, std::string_view statement) const
{
    const std::string notStaged = "NOT EXISTS(SELECT 1 FROM temp." + Quote(table.stagingName) + " AS n WHERE " +
                                  Match(table.keyColumns, "o.", "n.") + ")";
    if (replaceAll_)
    {
        return std::string(statement) + " main." + Quote(table.name) + " AS o WHERE " + notStaged;
    }
    // The row ids come from a covering join of the before table with the real table's
    // key index, so SQLite never scans the real table (nor builds a filter over it).
    return std::string(statement) + " main." + Quote(table.name) + " AS o WHERE o.rowid IN (SELECT c.rowid FROM temp." +
           Quote(table.beforeName) + " AS b CROSS JOIN main." + Quote(table.name) + " AS c ON " +
           Match(table.keyColumns, "c.", "b.") + ") AND " + notStaged;
}

// Expresses the same rule as DeletedRows for one row, so the two must change together. The alias
// has to include its dot, as in "o.", because Match puts it directly before the column name.
std::string WorkspaceRowSynchronization::DeletionCondition(const Table& table, std::string_view alias) const
{
    if (!table.deleteMissing)
    {
        return "0";
    }
    const std::string scope = replaceAll_ ? std::string("1")
                                          : "EXISTS(SELECT 1 FROM temp." + Quote(table.beforeName) + " AS b WHERE " +
                                                Match(table.keyColumns, alias, "b.") + ")";
    return scope + " AND NOT EXISTS(SELECT 1 FROM temp." + Quote(table.stagingName) + " AS n WHERE " +
           Match(table.keyColumns, alias, "n.") + ")";
}

CoreResult WorkspaceRowSynchronization::Finish()
{
    // Comes before the first delete, while the affected rows are all still stored.
    if (CoreResult preserved = PreserveAffectedDependents(); preserved.Failed())
    {
        return preserved;
    }
    // Forward order removes dependent rows before the rows they reference.
    for (const Table& table : tables_)
    {
        if (!table.deleteMissing)
        {
            continue;
        }
        if (CoreResult deleted = connection_->ExecuteStatement(DeletedRows(table, "DELETE FROM") + ";");
            deleted.Failed())
        {
            return deleted;
        }
    }
    // Must finish before any upsert. The ON CONFLICT below names no target, so a collision on a
    // secondary key would update the row of another identity. If rows 1 and 2 swap the unique
    // values x and y, both stored rows are deleted here and inserted again from staging.
    for (const Table& table : tables_)
    {
        for (const UniqueKey& key : table.uniqueKeys)
        {
            // With a primary key, identity is exactly that key, so a collision on it is the row to
            // update and not a conflict to clear.
            if (key.primary)
            {
                continue;
            }
            if (CoreResult cleared = connection_->ExecuteStatement(
                    "DELETE FROM main." + Quote(table.name) + " AS victim WHERE " + UniqueConflict(table, key) + ";");
                cleared.Failed())
            {
                return cleared;
            }
        }
    }
    // Reverse order writes referenced tables before the tables that depend on them.
    for (auto table = tables_.rbegin(); table != tables_.rend(); ++table)
    {
        std::string updates;
        for (const std::string& column : table->columns)
        {
            // An existing row keeps its creation stamp, and its key columns already match. With
            // columns id, name, created_utc, updated_utc and key id, only name and updated_utc are
            // set.
            if (column == "created_utc" ||
                std::find(table->keyColumns.begin(), table->keyColumns.end(), column) != table->keyColumns.end())
            {
                continue;
            }
            if (!updates.empty())
            {
                updates += ',';
            }
            updates += Quote(column) + "=excluded." + Quote(column);
        }
        const std::string action = updates.empty() ? std::string("NOTHING") : "UPDATE SET " + updates;
        // Staged rows that equal their stored row in every compared column are filtered out, which
        // leaves the stored updated_utc untouched. SQLite also needs a WHERE in this SELECT, since
        // otherwise it could read ON CONFLICT as a join condition.
        if (CoreResult written = connection_->ExecuteStatement(
                "INSERT INTO main." + Quote(table->name) + "(" + JoinColumns(table->columns, "") + ") SELECT " +
                JoinColumns(table->columns, "n.") + " FROM temp." + Quote(table->stagingName) +
                " AS n WHERE NOT EXISTS(SELECT 1 FROM main." + Quote(table->name) + " AS o WHERE " +
                Match(table->keyColumns, "o.", "n.") + " AND " + Match(table->comparedColumns, "o.", "n.") +
                ") ON CONFLICT DO " + action + ";");
            written.Failed())
        {
            return written;
        }
    }
    return DropInputs();
}

} // namespace Orvex::Native::Core
