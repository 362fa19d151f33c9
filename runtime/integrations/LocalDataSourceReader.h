#pragma once

#include "runtime/integrations/IntegrationTypes.h"

#include <string>

// Turns one data-source definition into one table: checks the definition, reads with
// the reader of its kind, enforces the table-size limits every source shares and
// exchanges rows and columns when asked. Every member is const and takes no lock;
// a read may block for a whole HTTP time-out, so callers hold no session lock.
namespace Orvex::Native::Integrations
{

inline constexpr std::size_t MaxTableColumns = 16384;
inline constexpr std::size_t MaxTableRows = 100000;
inline constexpr std::size_t MaxTableCells = 1000000;
inline constexpr std::size_t MaxTextLines = 100000;

class LocalDataSourceReader
{
public:
    LocalDataSourceReader() = default;
    // `googleSheetsDocumentPrefix` is the spreadsheet service's document prefix from
    // the services configuration; empty means spreadsheet addresses are fetched as
    // given.
    explicit LocalDataSourceReader(std::wstring googleSheetsDocumentPrefix);

    // On failure the table's content is unspecified; callers discard it.
    IntegrationStatus Read(const DataSourceDefinition& definition, DataTable& table) const;
    IntegrationStatus ReadDelimited(const DataSourceDefinition& definition, wchar_t separator, DataTable& table) const;
    IntegrationStatus ReadText(const DataSourceDefinition& definition, DataTable& table) const;
    // Rows of (node path, value) for the nodes an XPath selects; every text node and
    // attribute when the selector is blank.
    IntegrationStatus ReadXml(const DataSourceDefinition& definition, DataTable& table) const;
    // One row per element of the selected array (or one row for another value), one
    // column per dotted and indexed path of a scalar inside it.
    IntegrationStatus ReadJson(const DataSourceDefinition& definition, DataTable& table) const;
    // RSS 2.0, RSS 1.0 and Atom: ten fixed columns, one row per item or entry.
    IntegrationStatus ReadRss(const DataSourceDefinition& definition, DataTable& table) const;
    // One worksheet of an .xlsx workbook (a local file): cells placed by their
    // references, shared and inline strings resolved, values as stored.
    IntegrationStatus ReadExcel(const DataSourceDefinition& definition, DataTable& table) const;

private:
    std::wstring googleSheetsDocumentPrefix_;
};

} // namespace Orvex::Native::Integrations
