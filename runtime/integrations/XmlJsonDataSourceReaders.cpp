/*
 * Reads XML and JSON sources into tables, and holds the text conversion and XML limit helpers that
 * the workbook reader calls too. ReadXml loads the document, runs an XPath query and writes one
 * path and value row per selected node. ReadJson parses the text, follows the selector to one
 * value, flattens that value or each element of it into name and text pairs, and lines the pairs
 * up under the union of the names. Both refuse a result that passes their limits instead of
 * cutting it short.
 */
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/LocalDataSourceReader.h"
#include "runtime/integrations/ReaderSupport.h"
#include "runtime/integrations/XmlSourceDocument.h"

#include <locale>
#include <map>
#include <set>
#include <sstream>

namespace Orvex::Native::Integrations
{
namespace
{

using Code = IntegrationStatusCode;
using Core::Security::JsonType;
using Core::Security::JsonValue;

constexpr std::size_t kMaxXmlSelectionBytes = 16777216;
constexpr std::size_t kMaxJsonBytes = 2097152;
constexpr std::size_t kMaxJsonScalars = 1000000;
constexpr std::size_t kMaxJsonRowCells = 16384;
constexpr const char* kDefaultXPath = "//text()[normalize-space(.) != ''] | //@*";

class Walker final : public pugi::xml_tree_walker
{
public:
    bool for_each(pugi::xml_node&) override
    {
        ++visited_;
        return visited_ <= MaxXmlNodes && depth() <= MaxXmlDepth;
    }

private:
    std::size_t visited_ = 0;
};

// A selector that does not convert comes back empty, which ReadXml treats as no selector.
std::string TrimmedSelector(const DataSourceDefinition& definition)
{
    return Utf8OrEmpty(Core::Text::TrimWideSpace(definition.selector));
}

// The path and value of one selected node, as the XML table shows them.
std::pair<std::string, std::string> XmlRow(const pugi::xpath_node& selected, const pugi::xpath_query& stringValue)
{
    // An attribute result has no node of its own, so it is tested first and the path is built from
    // its owner: "/feed/item/@id".
    if (const pugi::xml_attribute attribute = selected.attribute())
    {
        return {selected.parent().path('/') + "/@" + attribute.name(), attribute.value()};
    }
    const pugi::xml_node node = selected.node();
    switch (node.type())
    {
    // Text nodes have no name; the parent's path stands for them, and two text nodes of one
    // element share a path.
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return {node.parent().path('/'), node.value()};
    case pugi::node_element:
        return {node.path('/'), stringValue.evaluate_string(selected)};
    default:
        return {node.path('/'), node.value()};
    }
}

// One instance spans the rows of a read: scalars adds up over them, and failed, once set, makes
// later calls return at once.
struct JsonFlattening
{
    std::size_t scalars = 0;
    bool failed = false;
};

std::wstring ScalarText(const JsonValue& value)
{
    switch (value.Kind())
    {
    case JsonType::String:
        return WideOrEmpty(*value.String());
    case JsonType::Boolean:
        return *value.Boolean() ? L"true" : L"false";
    case JsonType::Integer:
        return std::to_wstring(*value.Integer());
    case JsonType::Number:
    {
        // The classic locale keeps the decimal point and leaves out digit grouping; 17 significant
        // digits let a double be read back exactly, at the price of 0.1 showing as
        // 0.10000000000000001.
        std::wostringstream stream;
        stream.imbue(std::locale::classic());
        stream.precision(17);
        stream << *value.Number();
        return stream.str();
    }
    default:
        return {};
    }
}

// Walks depth first and writes a cell per scalar, named by the way to it: {"a":{"b":1},"c":[5,6]}
// gives a.b = 1, c[0] = 5 and c[1] = 6. Null becomes an empty cell, while an empty object or array
// leaves no cell. A bare scalar is named Value.
void Flatten(const JsonValue& value, const std::wstring& prefix, std::map<std::wstring, std::wstring>& row,
             JsonFlattening& state)
{
    if (state.failed)
    {
        return;
    }
    if (const JsonValue::Object* object = value.ObjectValue())
    {
        for (const auto& [key, member] : *object)
        {
            const std::wstring name = WideOrEmpty(key);
            Flatten(member, prefix.empty() ? name : prefix + L"." + name, row, state);
            if (state.failed)
            {
                return;
            }
        }
        return;
    }
    if (const JsonValue::Array* array = value.ArrayValue())
    {
        for (std::size_t i = 0; i < array->size(); ++i)
        {
            Flatten((*array)[i], prefix + L"[" + std::to_wstring(i) + L"]", row, state);
            if (state.failed)
            {
                return;
            }
        }
        return;
    }
    if (++state.scalars > kMaxJsonScalars || row.size() > kMaxJsonRowCells - 1)
    {
        state.failed = true;
        return;
    }
    // Two ways to one name fail the read: {"a.b":1,"a":{"b":2}} yields a.b twice, and keeping
    // either would drop data.
    if (!row.emplace(prefix.empty() ? std::wstring(L"Value") : prefix, ScalarText(value)).second)
    {
        state.failed = true;
    }
}

// The element an array token names, or null: a non-empty run of digits below the
// element count; the scan stops once the value passes the count, so it cannot overflow.
const JsonValue* ArrayElement(const JsonValue::Array& array, std::wstring_view token)
{
    if (token.empty())
    {
        return nullptr;
    }
    std::size_t index = 0;
    for (const wchar_t c : token)
    {
        if (c < L'0' || c > L'9')
        {
            return nullptr;
        }
        index = index * 10 + static_cast<std::size_t>(c - L'0');
        if (index > array.size())
        {
            return nullptr;
        }
    }
    // The loop lets a value equal to the count pass, so this last test matters: with 3 elements,
    // "3" gets here and gives null.
    return index < array.size() ? &array[index] : nullptr;
}

// Unescapes ~0 and ~1 of a pointer token; false for any other use of "~".
bool UnescapePointerToken(std::wstring& token)
{
    std::wstring out;
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i)
    {
        if (token[i] != L'~')
        {
            out.push_back(token[i]);
            continue;
        }
        if (i + 1 >= token.size() || (token[i + 1] != L'0' && token[i + 1] != L'1'))
        {
            return false;
        }
        // One pass from the left, so "~01" becomes "~1" and is not unescaped again into a slash.
        out.push_back(token[i + 1] == L'0' ? L'~' : L'/');
        ++i;
    }
    token = std::move(out);
    return true;
}

// Accepts a pointer such as "/items/0/name" or a dotted path, "$.items.0.name" or "items.0.name".
// Each token moves selected one level down, by index in an array and by key elsewhere. The result
// points into root, which has to outlive it. Keys with a dot in them are within reach of the
// pointer form alone.
IntegrationStatus SelectJson(const JsonValue& root, std::wstring_view selector, const JsonValue*& selected)
{
    selected = &root;
    if (selector.empty() || selector == L"$")
    {
        return IntegrationOk({});
    }
    const bool pointer = selector.starts_with(L'/');
    const wchar_t separator = pointer ? L'/' : L'.';
    std::wstring_view rest = selector;
    if (pointer)
    {
        rest.remove_prefix(1);
    }
    else if (selector.starts_with(L"$."))
    {
        rest.remove_prefix(2);
    }
    for (;;)
    {
        const std::size_t end = rest.find(separator);
        std::wstring token(rest.substr(0, end));
        if (pointer && !UnescapePointerToken(token))
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidArgument, L"native.82863936e1a68399");
        }
        const JsonValue* next = nullptr;
        if (const JsonValue::Array* array = selected->ArrayValue())
        {
            next = ArrayElement(*array, token);
        }
        else
        {
            next = selected->Find(Utf8OrEmpty(token));
        }
        if (next == nullptr)
        {
            return MakeLocalizedIntegrationStatus(Code::NotFound, L"native.c75a6b58c2890eaa");
        }
        selected = next;
        if (end == std::wstring_view::npos)
        {
            return IntegrationOk({});
        }
        rest.remove_prefix(end + 1);
    }
}

} // namespace

// A failed conversion gives the same result as empty text. Callers that must tell the two apart
// call the Try function themselves, as ReadXml does for its cells.
std::string Utf8OrEmpty(std::wstring_view text)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(text, utf8))
    {
        utf8.clear();
    }
    return utf8;
}

std::wstring WideOrEmpty(std::string_view utf8)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(utf8, wide))
    {
        wide.clear();
    }
    return wide;
}

bool XmlWithinBounds(const pugi::xml_document& document)
{
    Walker walker;
    // traverse answers false when the walker stopped it.
    return const_cast<pugi::xml_document&>(document).traverse(walker);
}

IntegrationStatus LoadXmlSourceDocument(const DataSourceDefinition& definition, pugi::xml_document& document,
                                        std::wstring_view invalidKey)
{
    std::wstring text;
    IntegrationStatus status = ReadSourceUtf8(definition, text);
    if (status.Failed())
    {
        return status;
    }
    // The parse copies the bytes, so neither text form is kept past this point.
    const std::string utf8 = Utf8OrEmpty(text);
    text = std::wstring();
    const pugi::xml_parse_result parsed =
        document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed || !XmlWithinBounds(document))
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, invalidKey);
    }
    return status;
}

// Rows go into table as they pass the checks, so a refusal midway leaves the columns and earlier
// rows in it; the status decides whether they count.
IntegrationStatus LocalDataSourceReader::ReadXml(const DataSourceDefinition& definition, DataTable& table) const
{
    pugi::xml_document document;
    if (IntegrationStatus loaded = LoadXmlSourceDocument(definition, document, L"native.b5eee4f4b771c97e");
        loaded.Failed())
    {
        return loaded;
    }
    table.columns = {L"Path", L"Value"};
    std::string xpath = TrimmedSelector(definition);
    if (xpath.empty())
    {
        xpath = kDefaultXPath;
    }
    pugi::xpath_node_set nodes;
    // pugixml reports a bad query by exception or, when built without them, by a query that tests
    // false; both end in the same status. "count(//item)" compiles but yields a number, so the
    // type test refuses it.
    try
    {
        const pugi::xpath_query query(xpath.c_str());
        if (!query || query.return_type() != pugi::xpath_type_node_set)
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidArgument, L"native.cb6b6eed9c6b0a22");
        }
        nodes = query.evaluate_node_set(document);
    }
    catch (const pugi::xpath_exception&)
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidArgument, L"native.cb6b6eed9c6b0a22");
    }
    const pugi::xpath_query stringValue("string(.)");
    std::size_t totalBytes = 0;
    for (const pugi::xpath_node& node : nodes)
    {
        auto [path, value] = XmlRow(node, stringValue);
        totalBytes += path.size() + value.size();
        // Paths count as well as values, since a long path is repeated in each row. The row test
        // comes before the push, so the table holds at most MaxTableRows.
        if (totalBytes > kMaxXmlSelectionBytes || table.rows.size() >= MaxTableRows)
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.7ffde29c740af736");
        }
        std::wstring widePath;
        std::wstring wideValue;
        if (!Core::Text::TryUtf8ToWide(path, widePath) || !Core::Text::TryUtf8ToWide(value, wideValue))
        {
            return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.9f7f3746038e7b40");
        }
        table.rows.push_back({std::move(widePath), std::move(wideValue)});
    }
    return IntegrationOk(L"XML data source refreshed.");
}

IntegrationStatus LocalDataSourceReader::ReadJson(const DataSourceDefinition& definition, DataTable& table) const
{
    std::wstring text;
    IntegrationStatus status = ReadSourceUtf8(definition, text);
    if (status.Failed())
    {
        return status;
    }
    const std::string utf8 = Utf8OrEmpty(text);
    text = std::wstring();
    JsonValue root;
    std::wstring parseError;
    if (!Core::Security::ParseJson(utf8, root, parseError, kMaxJsonBytes))
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.f64746ae38888859");
    }
    const JsonValue* selected = nullptr;
    status = SelectJson(root, Core::Text::TrimWideSpace(definition.selector), selected);
    if (status.Failed())
    {
        return status;
    }

    std::vector<std::map<std::wstring, std::wstring>> rows;
    JsonFlattening state;
    // Tests the row limit before adding. After a failure it adds nothing more, and the one check
    // after the loop covers the elements together.
    const auto addRow = [&](const JsonValue& value)
    {
        if (state.failed || rows.size() >= MaxTableRows)
        {
            state.failed = true;
            return;
        }
        Flatten(value, {}, rows.emplace_back(), state);
    };
    // An array gives one row per element and anything else a single row; [1,2] becomes two rows
    // under Value, and an empty array an empty table.
    if (const JsonValue::Array* array = selected->ArrayValue())
    {
        for (const JsonValue& element : *array)
        {
            addRow(element);
        }
    }
    else
    {
        addRow(*selected);
    }
    if (state.failed)
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.73e22b596b12c12a");
    }
    // The set removes duplicates and sorts by character, which fixes the column order: c[10] comes
    // before c[2].
    std::set<std::wstring> columns;
    for (const auto& row : rows)
    {
        for (const auto& cell : row)
        {
            columns.insert(cell.first);
        }
    }
    // Dividing instead of multiplying cannot overflow, and the empty test keeps the divisor from
    // being zero when the elements are all {}.
    if (columns.size() > MaxTableColumns || (!columns.empty() && rows.size() > MaxTableCells / columns.size()))
    {
        return MakeLocalizedIntegrationStatus(Code::InvalidData, L"native.3583750bbb118290");
    }
    table.columns.assign(columns.begin(), columns.end());
    table.rows.reserve(rows.size());
    for (auto& row : rows)
    {
        std::vector<std::wstring> cells;
        cells.reserve(table.columns.size());
        for (const std::wstring& column : table.columns)
        {
            // Names are unique, so each cell is moved out once. A name the row lacks gives a
            // blank: {"a":1} and {"b":2} become (1, blank) and (blank, 2).
            const auto found = row.find(column);
            cells.push_back(found == row.end() ? std::wstring() : std::move(found->second));
        }
        table.rows.push_back(std::move(cells));
    }
    return IntegrationOk(L"JSON data source refreshed.");
}

} // namespace Orvex::Native::Integrations
