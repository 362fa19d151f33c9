/*
 * Turns a definition into a table by dispatching on its kind, and implements the delimited and
 * plain-text readers. Read resets the table, refuses definitions it cannot serve, hands over to
 * one reader, then applies the shared size limits and last the exchange of rows and columns.
 * ReadDelimited works in two stages: ParseDelimitedRecords splits the whole text into records of
 * uneven length, which are then padded to a common width and moved into the table. ReadText fills
 * two fixed columns line by line. Apart from the document prefix, the object keeps nothing between
 * reads.
 */
#include "runtime/integrations/LocalDataSourceReader.h"

#include "foundation/text/Paths.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/DataTableShaping.h"

#include <system_error>

namespace Orvex::Native::Integrations
{
namespace
{

using Code = IntegrationStatusCode;

// Ceilings applied while parsing, so an oversized source stops early instead of being split
// completely first. kMaxFields counts the fields of all records together, before any padding.
constexpr std::size_t kMaxRecordFields = 16384;
constexpr std::size_t kMaxRecords = 100000;
constexpr std::size_t kMaxFields = 1000000;
constexpr std::wstring_view kTableSizeKey = L"native.DataSourceReader.bf28f9a55d96";

enum class ParseOutcome
{
    Complete,
    InvalidQuoting,
    LimitReached,
};

struct ParsedRecords
{
    std::vector<std::vector<std::wstring>> records;
    ParseOutcome outcome = ParseOutcome::Complete;
};

// One pass over the text. Fields are never trimmed; a quote may only open a field,
// and after a closing quote only the separator or a line break may follow.
ParsedRecords ParseDelimitedRecords(std::wstring_view text, wchar_t separator)
{
    ParsedRecords parsed;
    std::wstring field;
    std::vector<std::wstring> record;
    bool inQuotes = false;
    // Tells a quoted empty field from no field at all: a line holding just "" becomes a record
    // with one empty field, while a blank line becomes nothing.
    bool fieldStarted = false;
    bool quoteClosed = false;
    std::size_t fieldsEnded = 0;

    // Cannot stop the parse itself when the field limit is passed; it records the outcome, which
    // the loop tests at the next character and once more after the last one.
    const auto endField = [&]
    {
        if (++fieldsEnded > kMaxFields)
        {
            parsed.outcome = ParseOutcome::LimitReached;
            return;
        }
        record.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
        quoteClosed = false;
    };
    const auto endRecord = [&]
    {
        endField();
        parsed.records.push_back(std::move(record));
        record.clear();
    };
    // Drops the records gathered so far, so a failed parse hands back an outcome and no partial
    // data.
    const auto fail = [&](ParseOutcome outcome)
    {
        parsed.records.clear();
        parsed.outcome = outcome;
        return parsed;
    };

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (parsed.outcome != ParseOutcome::Complete)
        {
            return fail(parsed.outcome);
        }
        // Tested before each character: once 100,000 records are stored, any further character,
        // even a line break, ends the parse.
        if (record.size() > kMaxRecordFields - 1 || parsed.records.size() >= kMaxRecords)
        {
            return fail(ParseOutcome::LimitReached);
        }
        const wchar_t c = text[i];
        if (inQuotes)
        {
            if (c == L'"')
            {
                // A doubled quote inside quotes stands for one quote character, and the second is
                // skipped so that it does not close the field: "a""b" yields a"b.
                if (i + 1 < text.size() && text[i + 1] == L'"')
                {
                    field.push_back(L'"');
                    ++i;
                }
                else
                {
                    inQuotes = false;
                    quoteClosed = true;
                }
            }
            else
            {
                field.push_back(c);
            }
            continue;
        }
        const bool lineBreak = c == L'\r' || c == L'\n';
        if (quoteClosed && c != separator && !lineBreak)
        {
            return fail(ParseOutcome::InvalidQuoting);
        }
        if (c == L'"')
        {
            if (fieldStarted)
            {
                return fail(ParseOutcome::InvalidQuoting);
            }
            inQuotes = true;
            fieldStarted = true;
        }
        else if (c == separator)
        {
            endField();
        }
        else if (lineBreak)
        {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            {
                ++i;
            }
            // Blank lines are skipped, but a line such as "a," has a field in its record already
            // and ends as two fields, the second empty.
            if (!(record.empty() && field.empty() && !fieldStarted))
            {
                endRecord();
            }
        }
        else
        {
            field.push_back(c);
            fieldStarted = true;
        }
    }
    if (inQuotes)
    {
        return fail(ParseOutcome::InvalidQuoting);
    }
    // The last record may lack a line break. Text ending in "a," still gets its empty second field
    // because the record is not empty.
    if (!record.empty() || fieldStarted || !field.empty())
    {
        endRecord();
    }
    if (parsed.outcome != ParseOutcome::Complete)
    {
        return fail(parsed.outcome);
    }
    return parsed;
}

bool ExceedsTableLimits(std::size_t columns, std::size_t rows) noexcept
{
    // Dividing instead of multiplying avoids overflow, and the test for zero columns avoids
    // dividing by zero. With 16 columns the cell limit allows 1000000 / 16 = 62,500 rows.
    return columns > MaxTableColumns || rows > MaxTableRows || (columns > 0 && rows > MaxTableCells / columns);
}

} // namespace

LocalDataSourceReader::LocalDataSourceReader(std::wstring googleSheetsDocumentPrefix)
    : googleSheetsDocumentPrefix_(std::move(googleSheetsDocumentPrefix))
{
}

IntegrationStatus LocalDataSourceReader::Read(const DataSourceDefinition& definition, DataTable& table) const
{
    table = DataTable();
    if (IsProviderBackedDataSource(definition.kind))
    {
        return MakeLocalizedIntegrationStatus(Code::ServiceUnavailable, L"native.3298724bdac42315");
    }
    if (definition.path.empty())
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidArgument, L"native.309fad7a3bc4af7e");
    }
    const std::wstring pathText = Core::Paths::ToWideText(definition.path);
    // Addresses skip the file test. For local paths the error_code overload turns a file-system
    // error into NotFound instead of an exception, and a directory gets the same status.
    if (!definition.urlMode && !LooksLikeHttpUrl(pathText))
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(definition.path, error);
        if (error || !std::filesystem::is_regular_file(status))
        {
            return MakeLocalizedIntegrationStatus(Code::NotFound, L"native.cb6df80e720fee83");
        }
    }

    IntegrationStatus result;
    switch (definition.kind)
    {
    case DataSourceKind::Csv:
        result = ReadDelimited(definition, L',', table);
        break;
    case DataSourceKind::Tsv:
        result = ReadDelimited(definition, L'\t', table);
        break;
    case DataSourceKind::Text:
        result = ReadText(definition, table);
        break;
    case DataSourceKind::Xml:
    case DataSourceKind::ApiXml:
        result = ReadXml(definition, table);
        break;
    case DataSourceKind::Json:
    case DataSourceKind::ApiJson:
        result = ReadJson(definition, table);
        break;
    case DataSourceKind::Rss:
        result = ReadRss(definition, table);
        break;
    case DataSourceKind::Excel:
        result = ReadExcel(definition, table);
        break;
    case DataSourceKind::GoogleSheets:
    {
        // Works on a copy, because the definition is const and its own settings are still needed
        // for the exchange of rows and columns below.
        DataSourceDefinition sheet = definition;
        sheet.kind = DataSourceKind::Csv;
        sheet.path = Core::Paths::FromWideText(ResolveGoogleSheetsCsvUrl(definition, googleSheetsDocumentPrefix_));
        sheet.urlMode = true;
        // The resolved address already carries whatever key the document needs.
        sheet.apiKey.clear();
        result = ReadDelimited(sheet, L',', table);
        break;
    }
    default:
        return MakeLocalizedIntegrationStatus(Code::Unsupported, L"native.IntegrationsSession.e81b781012b0");
    }
    if (result.Failed())
    {
        return result;
    }
    if (ExceedsTableLimits(table.columns.size(), table.rows.size()))
    {
        table = DataTable();
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.8ff80106e5680897");
    }
    // Rows become columns in the exchange, so the row count is tested first: 16,383 rows pass and
    // 16,384 are refused.
    if (definition.transposeRowsAndColumns && table.rows.size() >= MaxTableColumns)
    {
        table = DataTable();
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.1f0828a8f72c09d4");
    }
    ApplyRowColumnConversionIfRequested(definition, table);
    return result;
}

IntegrationStatus LocalDataSourceReader::ReadDelimited(const DataSourceDefinition& definition, wchar_t separator,
                                                       DataTable& table) const
{
    std::wstring text;
    IntegrationStatus status = ReadSourceUtf8(definition, text);
    if (status.Failed())
    {
        return status;
    }
    ParsedRecords parsed = ParseDelimitedRecords(text, separator);
    // The parsed fields own their characters, so the raw text can be released before the table is
    // built.
    text = std::wstring();
    if (parsed.outcome == ParseOutcome::InvalidQuoting)
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.1b312921f802a72f");
    }
    if (parsed.outcome == ParseOutcome::LimitReached)
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, kTableSizeKey);
    }
    auto& records = parsed.records;
    if (records.empty())
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.f55df8aa45f4c6b4");
    }
    std::size_t width = 0;
    for (const auto& record : records)
    {
        width = std::max(width, record.size());
    }
    // Padding can multiply the cell count: one record of 10,000 fields plus 200 single-field
    // records parse as 10,200 fields but would fill 2,010,000 cells. The first two tests bound
    // both factors, so the product cannot overflow.
    if (width > MaxTableColumns || records.size() > kMaxRecords || width * records.size() > MaxTableCells)
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, kTableSizeKey);
    }
    std::size_t firstData = 0;
    if (definition.firstRowIsHeader)
    {
        table.columns = std::move(records.front());
        // A header shorter than the widest record gets empty names for the extra columns, and this
        // happens before the names are made unique so that those are covered too.
        table.columns.resize(width);
        MakeColumnNamesUnique(table.columns);
        firstData = 1;
    }
    else
    {
        table.columns.reserve(width);
        for (std::size_t n = 1; n <= width; ++n)
        {
            table.columns.push_back(L"Column " + std::to_wstring(n));
        }
    }
    table.rows.reserve(records.size() - firstData);
    for (std::size_t r = firstData; r < records.size(); ++r)
    {
        records[r].resize(width);
        table.rows.push_back(std::move(records[r]));
    }
    return IntegrationOk(L"Delimited data-source refreshed.");
}

IntegrationStatus LocalDataSourceReader::ReadText(const DataSourceDefinition& definition, DataTable& table) const
{
    std::wstring text;
    IntegrationStatus status = ReadSourceUtf8(definition, text);
    if (status.Failed())
    {
        return status;
    }
    table.columns = {L"Line", L"Text"};
    std::size_t start = 0;
    std::size_t number = 0;
    // "a\r\n\nb" gives rows 1 "a", 2 "" and 3 "b". A final line break adds no row, and empty text
    // succeeds with no rows, whereas ReadDelimited reports InvalidData when it finds no records.
    while (start < text.size())
    {
        std::size_t end = text.find(L'\n', start);
        const std::size_t next = end == std::wstring::npos ? text.size() : end + 1;
        if (end == std::wstring::npos)
        {
            end = text.size();
        }
        std::wstring_view line = std::wstring_view(text).substr(start, end - start);
        if (line.ends_with(L'\r'))
        {
            line.remove_suffix(1);
        }
        if (table.rows.size() >= MaxTextLines)
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.71fe7f7410091bbb");
        }
        table.rows.push_back({std::to_wstring(++number), std::wstring(line)});
        start = next;
    }
    return IntegrationOk(L"Text data-source refreshed.");
}

} // namespace Orvex::Native::Integrations
