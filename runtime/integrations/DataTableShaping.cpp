/*
 * Gives tables their column names, orientation and column selection. NormalizeSelectedColumns
 * prepares the names in a definition and ApplySelectedColumns later looks them up in a table by
 * exact comparison, so a selection has to use the final names, after numbering and any exchange of
 * rows and columns. The table functions build new columns and rows beside the old ones and swap
 * them in at the end, and they fill short rows with empty cells.
 */
#include "runtime/integrations/DataTableShaping.h"

#include "foundation/text/WideClasses.h"

#include <map>
#include <set>

namespace Orvex::Native::Integrations
{
namespace
{

std::wstring Trimmed(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

std::wstring Numbered(std::wstring_view prefix, std::size_t number)
{
    return std::wstring(prefix) + std::to_wstring(number);
}

} // namespace

void MakeColumnNamesUnique(std::vector<std::wstring>& names)
{
    std::set<std::wstring> given;
    // Per base name, the first counter not yet known to be taken. The set only grows,
    // so every suffix below it is still taken and the search may resume there: a
    // header of thousands of equal names stays O(n log n) instead of quadratic.
    std::map<std::wstring, std::size_t> nextCounter;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        std::wstring base = Trimmed(names[i]);
        if (base.empty())
        {
            base = Numbered(L"Column ", i + 1);
        }
        std::wstring candidate = base;
        if (given.contains(candidate))
        {
            // Counting starts at 2, as the first holder keeps the bare name. The check also covers
            // names that arrived with a number: A, A, A 2 becomes A, A 2, A 2 2.
            std::size_t& counter = nextCounter.try_emplace(base, 2).first->second;
            do
            {
                candidate = base + L" " + std::to_wstring(counter++);
            } while (given.contains(candidate));
        }
        given.insert(candidate);
        names[i] = std::move(candidate);
    }
}

// Columns A, B with the rows 1, 2 and 3 become Field, Row 1, Row 2 with the rows A, 1, 3 and B, 2,
// empty. Cells beyond the last column name are dropped.
void ApplyRowColumnConversionIfRequested(const DataSourceDefinition& definition, DataTable& table)
{
    if (!definition.transposeRowsAndColumns || table.columns.empty())
    {
        return;
    }
    const std::size_t rowCount = table.rows.size();
    std::vector<std::wstring> columns;
    columns.reserve(rowCount + 1);
    columns.emplace_back(L"Field");
    for (std::size_t n = 1; n <= rowCount; ++n)
    {
        columns.push_back(Numbered(L"Row ", n));
    }
    std::vector<std::vector<std::wstring>> rows;
    rows.reserve(table.columns.size());
    for (std::size_t j = 0; j < table.columns.size(); ++j)
    {
        std::vector<std::wstring> row;
        row.reserve(rowCount + 1);
        row.push_back(table.columns[j]);
        for (const auto& old : table.rows)
        {
            row.push_back(j < old.size() ? old[j] : std::wstring());
        }
        rows.push_back(std::move(row));
    }
    table.columns = std::move(columns);
    table.rows = std::move(rows);
}

void NormalizeSelectedColumns(DataSourceDefinition& definition)
{
    if (!definition.selectColumns)
    {
        definition.selectedColumns.clear();
        return;
    }
    std::vector<std::wstring> normalized;
    normalized.reserve(definition.selectedColumns.size());
    std::set<std::wstring> seen;
    for (const std::wstring& name : definition.selectedColumns)
    {
        std::wstring trimmed = Trimmed(name);
        // The set gets a copy of the name, so it can still be moved into the list afterwards,
        // which keeps the order of the selection.
        if (!trimmed.empty() && seen.insert(trimmed).second)
        {
            normalized.push_back(std::move(trimmed));
        }
    }
    definition.selectedColumns = std::move(normalized);
}

void ApplySelectedColumns(const DataSourceDefinition& definition, DataTable& table)
{
    if (!definition.selectColumns || table.columns.empty())
    {
        return;
    }
    std::vector<std::size_t> positions;
    positions.reserve(definition.selectedColumns.size());
    // The outer loop runs over the selection, so choosing C, A from A, B, C gives the positions 2,
    // 0. A name the table lacks is skipped without an error, and the first equal column wins.
    for (const std::wstring& name : definition.selectedColumns)
    {
        for (std::size_t j = 0; j < table.columns.size(); ++j)
        {
            if (table.columns[j] == name)
            {
                positions.push_back(j);
                break;
            }
        }
    }
    // Without this exit, the table would keep its row count with rows that have no cells.
    if (positions.empty())
    {
        table.columns.clear();
        table.rows.clear();
        return;
    }
    std::vector<std::wstring> columns;
    columns.reserve(positions.size());
    for (const std::size_t j : positions)
    {
        columns.push_back(table.columns[j]);
    }
    std::vector<std::vector<std::wstring>> rows;
    rows.reserve(table.rows.size());
    for (const auto& old : table.rows)
    {
        std::vector<std::wstring> row;
        row.reserve(positions.size());
        for (const std::size_t j : positions)
        {
            row.push_back(j < old.size() ? old[j] : std::wstring());
        }
        rows.push_back(std::move(row));
    }
    table.columns = std::move(columns);
    table.rows = std::move(rows);
}

} // namespace Orvex::Native::Integrations
