/*
 * Turns one worksheet of a zipped workbook into a table of text cells. ReadExcel opens the archive
 * through ZipReader, loads the shared strings, finds the chosen sheet in the workbook part,
 * follows its relationship to the sheet's entry and walks the rows there. Rows are gathered at
 * their own widths in a local grid while the size limits are checked. The caller's table is
 * written after the last check, so a refused workbook leaves it as it was.
 */
#include "foundation/text/TextEncoding.h"
#include "runtime/integrations/DataTableShaping.h"
#include "runtime/integrations/LocalDataSourceReader.h"
#include "runtime/integrations/ReaderSupport.h"

#include <zip.h>

#include <array>
#include <fstream>

namespace Orvex::Native::Integrations
{
namespace
{

using Code = IntegrationStatusCode;

constexpr std::uint64_t kMaxWorkbookBytes = 67108864;
constexpr std::uint64_t kMaxEntryBytes = 16777216;
constexpr std::uint64_t kMaxExpandedBytes = 67108864;
constexpr std::size_t kMaxWorksheetRows = 100000;
constexpr std::size_t kMaxWorksheetCells = 1000000;
constexpr std::size_t kMaxColumnNumber = 16384;
constexpr std::size_t kMaxCellCharacters = 16777216;

IntegrationStatus Refusal(Code code, std::wstring_view key)
{
    return MakeLocalizedIntegrationStatus(code, key);
}

// The workbook of one read: the file's bytes and the archive opened over them, read
// only. Entries are extracted one at a time, each after its declared expanded size
// passed the per-entry and total budgets.
class ZipReader
{
public:
    ZipReader() = default;
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    // Copying is ruled out above because two readers would discard one handle. The body runs
    // before the members are destroyed, so bytes_ is still there while libzip lets go of it.
    ~ZipReader()
    {
        if (archive_ != nullptr)
        {
            zip_discard(archive_);
        }
    }

    // Has to succeed once before Contains or ReadPart is called, since both hand archive_ to
    // libzip. After a failure archive_ stays null.
    IntegrationStatus Open(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        if (!stream.is_open())
        {
            return Refusal(Code::StorageFailure, L"native.f70d0d88757a81b0");
        }
        std::array<char, 8192> chunk{};
        for (;;)
        {
            stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            const auto got = static_cast<std::size_t>(stream.gcount());
            // A short last block sets the failure state yet still delivers bytes, so the loop ends
            // on a read that brings none: a 10,000-byte file gives 8192, 1808, then 0.
            if (got == 0 && !stream)
            {
                break;
            }
            if (bytes_.size() + got > kMaxWorkbookBytes)
            {
                return Refusal(Code::InvalidData, L"native.55954e25e1bd457d");
            }
            bytes_.append(chunk.data(), got);
        }
        // libzip opens an empty source as an empty archive; an empty file is no workbook.
        if (!stream.eof() || bytes_.empty())
        {
            return Refusal(Code::InvalidData, L"native.e6513a89378328f3");
        }
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to free the buffer. The source reads bytes_ in place, so that
        // string must stay unchanged as long as the archive is open.
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
        if (source != nullptr)
        {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (archive_ == nullptr)
            {
                // A successful open takes over the source; after a failed one it still belongs to
                // this code.
                zip_source_free(source);
            }
        }
        zip_error_fini(&error);
        if (archive_ == nullptr)
        {
            return Refusal(Code::InvalidData, L"native.e6513a89378328f3");
        }
        return IntegrationOk({});
    }

    // Entry names match without regard to ASCII letter case.
    bool Contains(const char* name) const { return zip_name_locate(archive_, name, ZIP_FL_NOCASE) >= 0; }

    IntegrationStatus ReadPart(const char* name, pugi::xml_document& document)
    {
        const zip_int64_t index = zip_name_locate(archive_, name, ZIP_FL_NOCASE);
        if (index < 0)
        {
            return Refusal(Code::InvalidData, L"native.811a13a65aad3643");
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The single-entry test comes first and keeps the sum too small to wrap. With 60,000,000
        // bytes already counted, an entry of 10,000,000 passes its own limit but is refused, as
        // 70,000,000 exceeds 67,108,864.
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxEntryBytes ||
            expandedBytes_ + stat.size > kMaxExpandedBytes)
        {
            return Refusal(Code::InvalidData, L"native.66e0c73606bff637");
        }
        expandedBytes_ += stat.size;
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (file == nullptr)
        {
            return Refusal(Code::InvalidData, L"native.1b241fa2d83c0f51");
        }
        const zip_int64_t read = content.empty() ? 0 : zip_fread(file, content.data(), content.size());
        zip_fclose(file);
        // The buffer has the declared size, so a part that unpacks shorter is refused rather than
        // parsed with zero bytes at its end.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        {
            return Refusal(Code::InvalidData, L"native.1b241fa2d83c0f51");
        }
        std::string_view view = content;
        if (view.starts_with("\xEF\xBB\xBF"))
        {
            view.remove_prefix(3);
        }
        std::wstring text;
        if (!view.empty() && !Core::Text::TryUtf8ToWide(view, text))
        {
            return Refusal(Code::InvalidData, L"native.DataSourceReader.48e74d00bbc0");
        }
        // Parsing the re-encoded text with the encoding fixed to UTF-8 keeps pugixml from guessing
        // it from the first bytes or the declaration.
        const std::string utf8 = Utf8OrEmpty(text);
        const pugi::xml_parse_result parsed =
            document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed || !XmlWithinBounds(document))
        {
            return Refusal(Code::InvalidData, L"native.695ce6ff420be55f");
        }
        return IntegrationOk({});
    }

private:
    std::string bytes_;
    zip_t* archive_ = nullptr;
    std::uint64_t expandedBytes_ = 0;
};

// Joins the text of the t elements at any depth below node, so a string stored as the runs "Net"
// and "Total" comes out as "NetTotal". Finding none gives an empty string.
std::wstring JoinedTexts(const pugi::xml_node& node, const pugi::xpath_query& texts)
{
    std::string joined;
    for (const pugi::xpath_node& t : texts.evaluate_node_set(node))
    {
        joined += t.node().text().get();
    }
    return WideOrEmpty(joined);
}

std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Looks at direct children and stops at the first v element. Having none yields the same empty
// text as a blank one, which SharedString refuses.
std::wstring FirstValueText(const pugi::xml_node& cell, const pugi::xpath_query& stringValue)
{
    for (const pugi::xml_node& child : cell.children())
    {
        if (child.type() == pugi::node_element && LocalName(child) == "v")
        {
            return WideOrEmpty(stringValue.evaluate_string(pugi::xpath_node(child)));
        }
    }
    return {};
}

IntegrationStatus SharedString(const std::wstring& v, const std::vector<std::wstring>& shared, std::wstring& value)
{
    if (v.empty())
    {
        return Refusal(Code::InvalidData, L"native.e620eb6b6f43cfe2");
    }
    std::size_t index = 0;
    for (const wchar_t c : v)
    {
        // The size test runs before the next digit is added, so the index cannot overflow. With 3
        // shared strings, "125" reaches 12 after two digits and stops here, while "12" leaves the
        // loop and is refused by the range test below.
        if (c < L'0' || c > L'9' || index > shared.size())
        {
            return Refusal(Code::InvalidData, L"native.DataSourceReader.e3801ca6966f");
        }
        index = index * 10 + static_cast<std::size_t>(c - L'0');
    }
    if (index >= shared.size())
    {
        return Refusal(Code::InvalidData, L"native.DataSourceReader.72d415db9386");
    }
    value = shared[index];
    return IntegrationOk({});
}

} // namespace

// Expects a fresh table: rows are appended and, without a header row, columns already present
// would survive the resize.
IntegrationStatus LocalDataSourceReader::ReadExcel(const DataSourceDefinition& definition, DataTable& table) const
{
    ZipReader zip;
    IntegrationStatus status = zip.Open(definition.path);
    if (status.Failed())
    {
        return status;
    }
    pugi::xml_document workbook;
    pugi::xml_document relationships;
    if (status = zip.ReadPart("xl/workbook.xml", workbook); status.Failed())
    {
        return status;
    }
    if (status = zip.ReadPart("xl/_rels/workbook.xml.rels", relationships); status.Failed())
    {
        return status;
    }
    const pugi::xpath_query texts(".//*[local-name()='t']");
    const pugi::xpath_query stringValue("string(.)");
    std::vector<std::wstring> shared;
    // The part is optional. Without it the list stays empty, and a cell that refers to a shared
    // string is refused later.
    if (zip.Contains("xl/sharedStrings.xml"))
    {
        pugi::xml_document strings;
        if (status = zip.ReadPart("xl/sharedStrings.xml", strings); status.Failed())
        {
            return status;
        }
        for (const pugi::xpath_node& si : strings.select_nodes("/*[local-name()='sst']/*[local-name()='si']"))
        {
            // An item without text still takes its place as an empty string, because cells refer
            // to items by position.
            shared.push_back(JoinedTexts(si.node(), texts));
        }
    }

    pugi::xml_node sheet;
    for (const pugi::xpath_node& candidate :
         workbook.select_nodes("/*[local-name()='workbook']/*[local-name()='sheets']/*[local-name()='sheet']"))
    {
        // An empty selector takes the first sheet listed; otherwise the name has to match exactly,
        // case and spaces included.
        if (definition.selector.empty() ||
            WideOrEmpty(candidate.node().attribute("name").value()) == definition.selector)
        {
            sheet = candidate.node();
            break;
        }
    }
    if (!sheet)
    {
        return Refusal(Code::NotFound, L"native.e34ca5c3cf288948");
    }
    std::string relationshipId;
    for (const pugi::xml_attribute& attribute : sheet.attributes())
    {
        const std::string_view name = attribute.name();
        // The prefix is up to the file, so "r:id" and "rel:id" both count, while "sheetId" has no
        // colon and does not.
        if (name.size() >= 4 && name.ends_with(":id"))
        {
            relationshipId = attribute.value();
        }
    }
    std::string target;
    for (const pugi::xpath_node& relationship :
         relationships.select_nodes("/*[local-name()='Relationships']/*[local-name()='Relationship']"))
    {
        const pugi::xml_node node = relationship.node();
        if (relationshipId == node.attribute("Id").value() &&
            std::string_view(node.attribute("TargetMode").value()) != "External")
        {
            target = node.attribute("Target").value();
        }
    }
    std::string entry;
    if (!target.empty())
    {
        // Targets are relative to the xl folder unless they start with a slash: "worksheets/a.xml"
        // and "/xl/worksheets/a.xml" both become "xl/worksheets/a.xml". "../other/a.xml" becomes
        // "other/a.xml" and fails the prefix test below.
        const std::string joined = target.starts_with('/') ? target.substr(1) : "xl/" + target;
        entry = std::filesystem::path(joined).lexically_normal().generic_string();
    }
    if (target.empty() || entry.size() < 3 || !entry.starts_with("xl/") || entry.find("..") != std::string::npos)
    {
        return Refusal(Code::InvalidData, L"native.d6a34e7b1732d56d");
    }
    pugi::xml_document worksheet;
    if (status = zip.ReadPart(entry.c_str(), worksheet); status.Failed())
    {
        return status;
    }

    std::vector<std::vector<std::wstring>> rows;
    std::size_t width = 0;
    std::size_t cells = 0;
    std::size_t characters = 0;
    for (const pugi::xpath_node& rowNode :
         worksheet.select_nodes("/*[local-name()='worksheet']/*[local-name()='sheetData']/*[local-name()='row']"))
    {
        if (rows.size() >= kMaxWorksheetRows)
        {
            return Refusal(Code::InvalidData, L"native.87b14bae86369093");
        }
        std::vector<std::wstring> row;
        std::size_t next = 0;
        for (const pugi::xml_node& cell : rowNode.node().children())
        {
            if (++cells > kMaxWorksheetCells)
            {
                return Refusal(Code::InvalidData, L"native.b6cc45793d424b00");
            }
            std::size_t number = 0;
            bool lettered = false;
            // Reads the column letters as a number with A as 1: "AB7" gives 1, then 1 * 26 + 2 =
            // 28, hence position 27. The digits are not read, so rows follow their order in the
            // part and gaps in row numbers leave no blank rows.
            for (const char* c = cell.attribute("r").value(); *c >= 'A' && *c <= 'Z'; ++c)
            {
                number = number * 26 + static_cast<std::size_t>(*c - 'A' + 1);
                lettered = true;
                if (number > kMaxColumnNumber)
                {
                    return Refusal(Code::InvalidData, L"native.85509de1533114d1");
                }
            }
            const std::size_t position = lettered ? number - 1 : next;
            if (position >= MaxTableColumns)
            {
                return Refusal(Code::InvalidData, L"native.7b1da4877e95afab");
            }
            // Skipped columns become empty cells: A1 followed by D1 gives a row of four. The row
            // does not shrink, so cells out of order keep their places and a repeated column keeps
            // its last value.
            if (row.size() < position + 1)
            {
                row.resize(position + 1);
            }
            next = position + 1;

            const std::string_view type = cell.attribute("t").value();
            std::wstring value;
            if (type == "s")
            {
                if (status = SharedString(FirstValueText(cell, stringValue), shared, value); status.Failed())
                {
                    return status;
                }
            }
            else if (type == "inlineStr")
            {
                value = JoinedTexts(cell, texts);
            }
            else if (type == "b")
            {
                value = FirstValueText(cell, stringValue) == L"1" ? L"true" : L"false";
            }
            else
            {
                value = FirstValueText(cell, stringValue);
            }
            // Shared strings count again at each use: 1,000 characters used by 20,000 cells make
            // 20,000,000 and are refused.
            characters += value.size();
            if (characters > kMaxCellCharacters)
            {
                return Refusal(Code::InvalidData, L"native.149214d3078fa77a");
            }
            row[position] = std::move(value);
        }
        width = std::max(width, row.size());
        // Measures the padded table, not the cells present: one row 500 wide among 1,000 rows
        // means 500,000 cells.
        if ((rows.size() + 1) * width > MaxTableCells)
        {
            return Refusal(Code::InvalidData, L"native.3ab8ddb07ffe4172");
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty())
    {
        return IntegrationOk(L"Worksheet is empty.");
    }
    std::size_t first = 0;
    if (definition.firstRowIsHeader)
    {
        table.columns = std::move(rows.front());
        first = 1;
    }
    // The header may be narrower than the widest row. It is padded before the names are made
    // unique, so the added blanks take part in that step.
    table.columns.resize(width);
    MakeColumnNamesUnique(table.columns);
    table.rows.reserve(rows.size() - first);
    for (std::size_t r = first; r < rows.size(); ++r)
    {
        rows[r].resize(width);
        table.rows.push_back(std::move(rows[r]));
    }
    return IntegrationOk(L"Workbook refreshed.");
}

} // namespace Orvex::Native::Integrations
