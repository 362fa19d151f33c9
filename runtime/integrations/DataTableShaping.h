#pragma once

#include "runtime/integrations/IntegrationTypes.h"

// The final shape of every table a data source produces: unique column names, the
// optional exchange of rows and columns, and the restriction to selected columns.
// None of them fails; names are compared exactly (case and blanks count).
namespace Orvex::Native::Integrations
{

// Trims each name, names an empty one "Column <position>" and gives a repeat " 2",
// " 3" ... until it differs from every name given so far.
void MakeColumnNamesUnique(std::vector<std::wstring>& names);

// With transposeRowsAndColumns set and at least one column: the columns become
// "Field", "Row 1" ... "Row n" and each old column one row.
void ApplyRowColumnConversionIfRequested(const DataSourceDefinition& definition, DataTable& table);

// Trimmed, non-empty, first occurrence kept; emptied when selectColumns is clear.
void NormalizeSelectedColumns(DataSourceDefinition& definition);

// Keeps the selected columns in selection order; with nothing matched (or nothing
// selected) the table loses all columns and rows.
void ApplySelectedColumns(const DataSourceDefinition& definition, DataTable& table);

} // namespace Orvex::Native::Integrations
