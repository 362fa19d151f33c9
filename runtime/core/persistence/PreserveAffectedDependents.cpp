// Protects rows that a synchronization keeps from the side effects of the rows it
// deletes: before Finish deletes anything, the kept rows that a cascading foreign key
// (or the clearing of a unique conflict) would remove or change are copied to vacate
// tables and staged again, so that Finish's upsert writes them back as they were.
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include <map>
#include <set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::string_view kVacatePrefix = "orvex_vacate_";

struct Relation
{
    std::string childTable;
    // (dependent column, parent column); an empty parent column means the parent's key.
    std::vector<std::pair<std::string, std::string>> columnPairs;
};

// The vacate tables of one call, dropped on every return path.
class VacatedRows
{
public:
    explicit VacatedRows(SQLiteConnection& connection) : connection_(connection) {}
    ~VacatedRows()
    {
        for (const std::string& name : names_)
        {
            try
            {
                connection_.ExecuteStatement("DROP TABLE IF EXISTS temp." + WorkspaceRowSynchronization::Quote(name) +
                                             ";");
            }
            catch (...)
            {
            }
        }
    }
    VacatedRows(const VacatedRows&) = delete;
    VacatedRows& operator=(const VacatedRows&) = delete;

    bool Contains(const std::string& name) const { return names_.contains(name); }
    void Add(const std::string& name) { names_.insert(name); }

private:
    SQLiteConnection& connection_;
    std::set<std::string> names_;
};

bool IsPreservedAction(std::string_view action) noexcept
{
    return action == "CASCADE" || action == "SET NULL" || action == "SET DEFAULT";
}

std::map<std::string, std::vector<Relation>> RelationsByParent(const SchemaCatalog& schema)
{
    std::map<std::string, std::vector<Relation>> relations;
    for (const SchemaTable& table : schema.Tables())
    {
        for (const SchemaForeignKey& key : table.foreignKeys)
        {
            if (IsPreservedAction(key.onDelete))
            {
                relations[key.parentTable].push_back(Relation{table.name, key.columnPairs});
            }
        }
    }
    return relations;
}

std::string VacateName(const WorkspaceRowSynchronization::Table& table)
{
    return std::string(kVacatePrefix) + table.name;
}

CoreResult ParentJoin(const Relation& relation, const WorkspaceRowSynchronization::Table& parent,
                      std::string_view childAlias, std::string& join)
{
    join.clear();
    for (std::size_t i = 0; i < relation.columnPairs.size(); ++i)
    {
        const auto& [childColumn, parentColumn] = relation.columnPairs[i];
        if (!join.empty())
        {
            join += " AND ";
        }
        std::string parentKey = parentColumn;
        if (parentKey.empty())
        {
            if (i >= parent.keyColumns.size())
            {
                return CoreFailure(CoreErrorCode::InternalError, L"A database reference requires a parent key.");
            }
            parentKey = parent.keyColumns[i];
        }
        join += "p." + WorkspaceRowSynchronization::Quote(parentKey) + "=" + std::string(childAlias) +
                WorkspaceRowSynchronization::Quote(childColumn);
    }
    return CoreOk();
}

// True when the last INSERT changed at least one row.
bool RowsChanged(SQLiteConnection& connection, CoreResult& result)
{
    SQLiteStatement statement;
    result = connection.Prepare("SELECT changes();", statement);
    if (result.Failed())
    {
        return false;
    }
    return statement.StepRow(result) && statement.ColumnInt64(0) != 0;
}

// Whether a query gives at least one row.
CoreResult Probe(SQLiteConnection& connection, const std::string& query, bool& found)
{
    found = false;
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(query, statement); prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    found = statement.StepRow(stepped);
    return stepped;
}

} // namespace

CoreResult WorkspaceRowSynchronization::PreserveAffectedDependents()
{
    using Q = WorkspaceRowSynchronization;
    SQLiteConnection& connection = *connection_;
    VacatedRows vacated(connection);

    auto ensureVacateTable = [&](const Table& table) -> CoreResult
    {
        const std::string vacate = VacateName(table);
        if (vacated.Contains(vacate))
        {
            return CoreOk();
        }
        if (CoreResult created =
                connection.ExecuteStatement("CREATE TEMP TABLE " + Q::Quote(vacate) + " AS SELECT * FROM main." +
                                            Q::Quote(table.name) + " WHERE 0;");
            created.Failed())
        {
            return created;
        }
        vacated.Add(vacate);
        return connection.ExecuteStatement("CREATE INDEX temp." + Q::Quote(vacate + "_keys") + " ON " +
                                           Q::Quote(vacate) + "(" + JoinColumns(table.keyColumns, "") + ");");
    };

    std::set<std::string> deletingTables;
    std::set<std::string> pendingTables;
    // After an INSERT into a vacate table: its rows' own dependents must be followed.
    auto notePendingWhenCopied = [&](const std::string& table) -> CoreResult
    {
        CoreResult changed;
        if (RowsChanged(connection, changed))
        {
            pendingTables.insert(table);
        }
        return changed;
    };

    // Tables whose deletion of missing rows removes something.
    for (const Table& table : tables_)
    {
        if (!table.deleteMissing)
        {
            continue;
        }
        bool found = false;
        if (CoreResult probed = Probe(connection, DeletedRows(table, "SELECT 1 FROM") + " LIMIT 1;", found);
            probed.Failed())
        {
            return probed;
        }
        if (found)
        {
            deletingTables.insert(table.name);
        }
    }

    // Stored rows that must give way to a staged row on a unique key.
    for (std::size_t planIndex = 0; planIndex < tables_.size(); ++planIndex)
    {
        for (const UniqueKey& key : tables_[planIndex].uniqueKeys)
        {
            if (key.primary)
            {
                continue;
            }
            const Table& table = tables_[planIndex];
            const std::string conflict = UniqueConflict(table, key);
            const std::string staged = "EXISTS(SELECT 1 FROM temp." + Quote(table.stagingName) + " AS n WHERE " +
                                       Match(table.keyColumns, "victim.", "n.") + ")";
            bool found = false;
            if (CoreResult probed =
                    Probe(connection,
                          "SELECT 1 FROM main." + Quote(table.name) + " AS victim WHERE " + conflict + " AND NOT " +
                              staged + " AND NOT(" + DeletionCondition(table, "victim.") + ") LIMIT 1;",
                          found);
                probed.Failed())
            {
                return probed;
            }
            if (found)
            {
                return CoreFailure(CoreErrorCode::InvalidState, L"A database value conflicts with another record.");
            }
            if (CoreResult probed = Probe(connection,
                                          "SELECT 1 FROM main." + Quote(table.name) + " AS victim WHERE " + conflict +
                                              " AND " + staged + " LIMIT 1;",
                                          found);
                probed.Failed())
            {
                return probed;
            }
            if (!found)
            {
                continue;
            }
            if (CoreResult created = ensureVacateTable(table); created.Failed())
            {
                return created;
            }
            const std::string vacate = VacateName(table);
            if (CoreResult copied = connection.ExecuteStatement(
                    "INSERT INTO temp." + Quote(vacate) + " SELECT victim.* FROM main." + Quote(table.name) +
                    " AS victim WHERE " + conflict + " AND " + staged + " AND NOT EXISTS(SELECT 1 FROM temp." +
                    Quote(vacate) + " AS v WHERE " + Match(table.keyColumns, "victim.", "v.") + ");");
                copied.Failed())
            {
                return copied;
            }
            pendingTables.insert(table.name);
        }
    }

    if (deletingTables.empty() && pendingTables.empty())
    {
        return CoreOk();
    }

    const std::map<std::string, std::vector<Relation>> relationsByParent = RelationsByParent(*schema_);
    const std::vector<Relation> noRelations;
    auto relationsOf = [&](const std::string& parent) -> const std::vector<Relation>&
    {
        const auto found = relationsByParent.find(parent);
        return found == relationsByParent.end() ? noRelations : found->second;
    };

    // Kept dependents of rows that the deletion of missing rows removes.
    for (const std::string& parentName : deletingTables)
    {
        for (const Relation& relation : relationsOf(parentName))
        {
            const Table* parent = FindPlan(parentName);
            const Table* child = FindPlan(relation.childTable);
            if (child == nullptr)
            {
                continue;
            }
            std::string join;
            if (CoreResult created = ensureVacateTable(*child); created.Failed())
            {
                return created;
            }
            if (CoreResult joined = ParentJoin(relation, *parent, "o.", join); joined.Failed())
            {
                return joined;
            }
            const std::string vacate = VacateName(*child);
            if (CoreResult copied = connection.ExecuteStatement(
                    "INSERT INTO temp." + Quote(vacate) + " SELECT o.* FROM main." + Quote(child->name) +
                    " AS o WHERE o.rowid IN (SELECT s.rowid FROM temp." + Quote(child->stagingName) +
                    " AS n CROSS JOIN main." + Quote(child->name) + " AS s ON " + Match(child->keyColumns, "s.", "n.") +
                    ") AND EXISTS(SELECT 1 FROM main." + Quote(parentName) + " AS p WHERE " + join + " AND " +
                    DeletionCondition(*parent, "p.") + ") AND NOT EXISTS(SELECT 1 FROM temp." + Quote(vacate) +
                    " AS v WHERE " + Match(child->keyColumns, "o.", "v.") + ");");
                copied.Failed())
            {
                return copied;
            }
            if (CoreResult noted = notePendingWhenCopied(child->name); noted.Failed())
            {
                return noted;
            }
        }
    }

    // Follow vacated rows to their own dependents until nothing new is vacated.
    while (!pendingTables.empty())
    {
        const std::string parentName = *pendingTables.begin();
        pendingTables.erase(pendingTables.begin());
        for (const Relation& relation : relationsOf(parentName))
        {
            if (FindPlan(relation.childTable) == nullptr)
            {
                if (CoreResult planned = PrepareTable(relation.childTable); planned.Failed())
                {
                    return planned;
                }
                tables_.back().deleteMissing = false;
            }
            const Table* parent = FindPlan(parentName);
            const Table* child = FindPlan(relation.childTable);
            std::string join;
            if (CoreResult created = ensureVacateTable(*child); created.Failed())
            {
                return created;
            }
            if (CoreResult joined = ParentJoin(relation, *parent, "s.", join); joined.Failed())
            {
                return joined;
            }
            const std::string childVacate = VacateName(*child);
            const std::string parentVacate = VacateName(*parent);
            if (CoreResult copied = connection.ExecuteStatement(
                    "INSERT INTO temp." + Quote(childVacate) + " SELECT o.* FROM main." + Quote(child->name) +
                    " AS o WHERE o.rowid IN (SELECT s.rowid FROM temp." + Quote(parentVacate) +
                    " AS v CROSS JOIN main." + Quote(parentName) + " AS p ON " + Match(parent->keyColumns, "p.", "v.") +
                    " CROSS JOIN main." + Quote(child->name) + " AS s ON " + join + ") AND NOT(" +
                    DeletionCondition(*child, "o.") + ") AND NOT EXISTS(SELECT 1 FROM temp." + Quote(childVacate) +
                    " AS v WHERE " + Match(child->keyColumns, "o.", "v.") + ");");
                copied.Failed())
            {
                return copied;
            }
            if (CoreResult noted = notePendingWhenCopied(child->name); noted.Failed())
            {
                return noted;
            }
            if (CoreResult staged = connection.ExecuteStatement(
                    "INSERT INTO temp." + Quote(child->stagingName) + "(" + JoinColumns(child->columns, "") +
                    ") SELECT " + JoinColumns(child->columns, "v.") + " FROM temp." + Quote(childVacate) +
                    " AS v WHERE NOT EXISTS(SELECT 1 FROM temp." + Quote(child->stagingName) + " AS n WHERE " +
                    Match(child->keyColumns, "v.", "n.") + ");");
                staged.Failed())
            {
                return staged;
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
