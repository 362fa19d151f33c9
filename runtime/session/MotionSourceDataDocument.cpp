/*
 * Turns a JSON edit of a motion source's data into the setting records to store. The document is
 * first checked for shape, and then its cells are matched against the template's fields. A manual
 * edit rebuilds the whole row table on top of the stored settings, while a plain edit yields only
 * the fields it names. Any bad part rejects the whole edit, and since records are written as rows
 * are checked, the output is meaningful only when the result is true.
 */
#include "runtime/session/MotionSourceDataDocument.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;

// These bounds are checked before or while the edit is read. The cell value and row id limits
// count UTF-8 bytes, not characters, so an accented letter uses two or more.
constexpr std::size_t kLargestDocument = 1'048'576;
constexpr std::size_t kMostCells = 512;
constexpr std::size_t kLongestCellValue = 8192;
constexpr std::size_t kMostRows = 512;
constexpr std::size_t kMostRowCells = 8192;
constexpr std::size_t kLongestRowId = 128;

// The template's field keys by their UTF-8 form, in byte order.
using TemplateFields = std::map<std::string, std::wstring>;
// Cell values by wide field key.
using Cells = std::map<std::wstring, std::wstring>;

std::optional<std::wstring> Wide(std::string_view utf8)
{
    std::wstring wide;
    return Core::Text::TryUtf8ToWide(utf8, wide) ? std::optional<std::wstring>(std::move(wide)) : std::nullopt;
}

// The cells of one object, each naming a template field with a text value.
std::optional<Cells> ReadCells(const Json::JsonValue* value, const TemplateFields& fields)
{
    const Json::JsonObject* object = Json::JsonObjectValue(value);
    if (object == nullptr || object->size() > kMostCells)
    {
        return std::nullopt;
    }
    Cells cells;
    for (const auto& [name, cell] : *object)
    {
        const auto field = fields.find(name);
        const std::string* text = Json::JsonString(&cell);
        // A name the template lacks fails the edit instead of being skipped, and so does a value
        // that isn't text. NUL characters are refused as well.
        if (field == fields.end() || text == nullptr || text->size() > kLongestCellValue ||
            text->find('\0') != std::string::npos)
        {
            return std::nullopt;
        }
        std::optional<std::wstring> wide = Wide(*text);
        if (!wide)
        {
            return std::nullopt;
        }
        // Stored under the template's own wide key, so later lookups use exactly the spelling the
        // template has.
        cells.emplace(field->second, std::move(*wide));
    }
    return cells;
}

Core::SourceSettingRecord TextSetting(std::wstring key, std::wstring text)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = std::move(text);
    return setting;
}

Core::SourceSettingRecord IntegerSetting(std::wstring key, std::int64_t value)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value.kind = Core::SettingValueKind::Int64;
    setting.value.int64Value = value;
    return setting;
}

// Replaces the first setting of the key in place, or appends it.
void Put(std::vector<Core::SourceSettingRecord>& settings, Core::SourceSettingRecord setting)
{
    // Only the first match is replaced and it keeps its position, so the order of the other
    // settings doesn't change.
    const auto found =
        std::find_if(settings.begin(), settings.end(),
                     [&](const Core::SourceSettingRecord& candidate) { return candidate.key == setting.key; });
    if (found != settings.end())
    {
        *found = std::move(setting);
    }
    else
    {
        settings.push_back(std::move(setting));
    }
}

const Core::SourceSettingRecord* Find(const std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// A row entry: "manualData." followed by a digit.
bool IsRowEntry(std::wstring_view key) noexcept
{
    constexpr std::wstring_view prefix = L"manualData.";
    // The digit test separates rows from table-wide entries: "manualData.0.id" matches, while
    // "manualData.count" and "manualData.selectedRow" do not.
    return key.size() > prefix.size() && key.starts_with(prefix) && key[prefix.size()] >= L'0' &&
           key[prefix.size()] <= L'9';
}

std::string AsciiFolded(std::string text)
{
    // Folds ASCII letters only, so "Row1" equals "row1" but accented capitals stay distinct from
    // their small forms.
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::optional<std::wstring> RowId(const Json::JsonValue& value)
{
    const std::string* text = Json::JsonString(&value);
    // The explicit length of 3 is needed because the set starts with NUL; without it the view
    // would be empty and nothing would be found.
    if (text == nullptr || text->empty() || text->size() > kLongestRowId ||
        text->find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
    {
        return std::nullopt;
    }
    std::optional<std::wstring> wide = Wide(*text);
    // An id with blanks at either end is rejected, not trimmed, because it must still match its
    // key in cellsByRow exactly.
    if (!wide || Core::Text::TrimWideSpace(*wide).size() != wide->size())
    {
        return std::nullopt;
    }
    return wide;
}

bool BuildManual(const Json::JsonValue& document, const TemplateFields& fields,
                 const std::vector<Core::SourceSettingRecord>& stored, std::vector<Core::SourceSettingRecord>& settings)
{
    // Rows come in the order of rowIds, and cellsByRow holds the contents of each. Equal sizes
    // here, together with distinct ids that must each be found below, mean that no entry of
    // cellsByRow goes unused. The cell limit counts every template field for every row, filled or
    // not: 512 rows of 16 fields just fit, while 17 fields allow at most 481 rows.
    const Json::JsonValue::Array* rowIds = Json::JsonArrayValue(Json::JsonFind(&document, "rowIds"));
    const Json::JsonObject* cellsByRow = Json::JsonObjectValue(Json::JsonFind(&document, "cellsByRow"));
    if (rowIds == nullptr || cellsByRow == nullptr || rowIds->size() > kMostRows ||
        rowIds->size() != cellsByRow->size() || rowIds->size() * fields.size() > kMostRowCells ||
        (!rowIds->empty() && fields.empty()))
    {
        return false;
    }
    const std::int64_t rows = static_cast<std::int64_t>(rowIds->size());

    // Settings unrelated to rows are carried over. Old row entries are removed first, or rows
    // beyond a shorter new table would remain behind.
    settings = stored;
    std::erase_if(settings, [](const Core::SourceSettingRecord& setting) { return IsRowEntry(setting.key); });
    Put(settings, IntegerSetting(L"manualData.count", rows));

    // The row selected before keeps its selection wherever it moved.
    const Core::SourceSettingRecord* storedSelection = Find(stored, L"manualData.selectedRow");
    // A missing selection, one of another kind or a negative one counts as row 0.
    std::int64_t previous = storedSelection != nullptr && storedSelection->value.kind == Core::SettingValueKind::Int64
                                ? std::max<std::int64_t>(storedSelection->value.int64Value, 0)
                                : 0;
    const Core::SourceSettingRecord* previousRow = Find(stored, L"manualData." + std::to_wstring(previous) + L".id");
    const std::wstring previousId = previousRow != nullptr && previousRow->value.kind == Core::SettingValueKind::Text
                                        ? previousRow->value.textValue
                                        : std::wstring();
    // The fallback when the old row is gone: with row 4 selected before and 3 rows now, it is row
    // 2. An empty table has -1.
    std::int64_t selection = rows == 0 ? -1 : std::min(previous, rows - 1);

    std::set<std::string> seen;
    for (std::int64_t i = 0; i < rows; ++i)
    {
        const Json::JsonValue& idValue = (*rowIds)[static_cast<std::size_t>(i)];
        const std::optional<std::wstring> rowId = RowId(idValue);
        // Ids that differ only in ASCII case count as duplicates, though the lookup in cellsByRow
        // below is by exact spelling.
        if (!rowId || !seen.insert(AsciiFolded(*Json::JsonString(&idValue))).second)
        {
            return false;
        }
        const auto row = cellsByRow->find(*Json::JsonString(&idValue));
        if (row == cellsByRow->end())
        {
            return false;
        }
        const std::optional<Cells> cells = ReadCells(&row->second, fields);
        if (!cells)
        {
            return false;
        }
        // If row 1 had the id "b" and the new order is "b", "a", the selection becomes 0. An empty
        // previousId matches nothing, since RowId refuses empty ids.
        if (*rowId == previousId)
        {
            selection = i;
        }
        const std::wstring prefix = L"manualData." + std::to_wstring(i) + L".";
        settings.push_back(TextSetting(prefix + L"id", *rowId));
        settings.push_back(IntegerSetting(prefix + L"field.count", static_cast<std::int64_t>(fields.size())));
        std::size_t j = 0;
        // The map's order fixes each field's number, so field j is the same key in every row,
        // whatever order the document lists its cells in.
        for (const auto& [utf8, key] : fields)
        {
            const auto value = cells->find(key);
            const std::wstring fieldPrefix = prefix + L"field." + std::to_wstring(j++) + L".";
            settings.push_back(TextSetting(fieldPrefix + L"key", key));
            // A cell the document omits is written as empty text, so its earlier value is not
            // kept.
            settings.push_back(
                TextSetting(fieldPrefix + L"value", value == cells->end() ? std::wstring() : value->second));
        }
    }
    // An explicit index wins over the one carried over. It may run from -1, for no selection, to
    // the last row; with no rows only -1 passes.
    if (const Json::JsonValue* selected = Json::JsonFind(&document, "selectedIndex"))
    {
        const std::int64_t* index = Json::JsonInteger(selected);
        if (index == nullptr || *index < -1 || *index >= rows)
        {
            return false;
        }
        selection = *index;
    }
    Put(settings, IntegerSetting(L"manualData.selectedRow", selection));
    return true;
}

// The document as JSON when it is an object within the size limit whose "sourceId" names
// the source and whose other members all belong to the edit.
bool ReadDocument(const std::wstring& sourceId, bool manual, const std::wstring& dataJson, Json::JsonValue& document)
{
    std::string utf8;
    std::wstring error;
    // The size limit goes to the parser, and a document whose top level is an array or a plain
    // value is refused.
    if (!Core::Text::TryWideToUtf8(dataJson, utf8) || !Json::ParseJson(utf8, document, error, kLargestDocument) ||
        Json::JsonObjectValue(&document) == nullptr)
    {
        return false;
    }
    for (const auto& [name, value] : *Json::JsonObjectValue(&document))
    {
        if (name == "sourceId")
        {
            const std::string* text = Json::JsonString(&value);
            const std::optional<std::wstring> wide = text == nullptr ? std::nullopt : Wide(*text);
            if (!wide || *wide != sourceId)
            {
                return false;
            }
            continue;
        }
        // Members of the other kind of edit are refused too: "cells" in a manual edit, or "rowIds"
        // in a plain one.
        const bool allowed =
            manual ? name == "rowIds" || name == "cellsByRow" || name == "selectedIndex" : name == "cells";
        if (!allowed)
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckMotionSourceDataDocument(const std::wstring& sourceId, bool manual, const std::wstring& dataJson)
{
    // Checks only the outer shape and the member names; cells, row ids and template fields are not
    // examined until the settings are built.
    Json::JsonValue document;
    return ReadDocument(sourceId, manual, dataJson, document);
}

bool BuildMotionSourceDataSettings(const std::wstring& sourceId, bool manual, const std::wstring& dataJson,
                                   const std::vector<std::wstring>& templateFields,
                                   const std::vector<Core::SourceSettingRecord>& stored,
                                   std::vector<Core::SourceSettingRecord>& settings)
{
    // Emptied before stored is read, so the caller must not pass the same vector for both.
    settings.clear();
    Json::JsonValue document;
    if (!ReadDocument(sourceId, manual, dataJson, document))
    {
        return false;
    }
    TemplateFields fields;
    for (const std::wstring& key : templateFields)
    {
        std::string keyUtf8;
        // Empty keys and keys that can't be converted are left out, so a cell naming one is
        // rejected. A repeated key keeps its first entry and doesn't count twice.
        if (!key.empty() && Core::Text::TryWideToUtf8(key, keyUtf8))
        {
            fields.emplace(std::move(keyUtf8), key);
        }
    }
    if (manual)
    {
        return BuildManual(document, fields, stored, settings);
    }
    // A plain edit doesn't use stored: {"cells":{"title":"Hi"}} gives the single setting
    // "field.title" with "Hi", provided the template has that field. An edit without any cell is
    // refused, whereas a manual edit may leave the table empty.
    const std::optional<Cells> cells = ReadCells(Json::JsonFind(&document, "cells"), fields);
    if (!cells || cells->empty())
    {
        return false;
    }
    for (const auto& [key, value] : *cells)
    {
        settings.push_back(TextSetting(L"field." + key, value));
    }
    return true;
}

} // namespace Orvex::Native::Runtime
