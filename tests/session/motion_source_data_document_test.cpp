// A motion template source's data document judged against its template's field list
// and turned into settings: local values merged by field, manual rows replacing the
// stored table with the selection following its row.

#include "runtime/session/MotionSourceDataDocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

namespace
{

// Hands JSON documents to BuildMotionSourceDataSettings and checks the settings that come back, or
// that the document is refused. A local document holds only "cells"; a manual one gives the order
// of its rows in "rowIds" and their contents in "cellsByRow". The manual table is flattened into
// keys such as manualData.0.field.1.value, with the row count and the selected row beside them.
// Source id, fields and stored settings are all passed in as arguments, so no session has to run.
const std::vector<std::wstring> kFields = {L"title", L"subtitle", L""};

// The kind and the value member have to agree, so they are set together here; the tests then read
// textValue directly.
Core::SourceSettingRecord Text(std::wstring key, std::wstring text)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = std::move(text);
    return setting;
}

// Counterpart of Text() for the row count and the selected row, which are stored as whole numbers.
Core::SourceSettingRecord Integer(std::wstring key, std::int64_t value)
{
    Core::SourceSettingRecord setting;
    setting.key = std::move(key);
    setting.value.kind = Core::SettingValueKind::Int64;
    setting.value.int64Value = value;
    return setting;
}

// The stored table of a source in manual mode: rows "first" and "second", "second"
// selected, and a setting that is not part of the table.
std::vector<Core::SourceSettingRecord> StoredTable()
{
    return {Text(L"templateId", L"lower-third"),   Integer(L"manualData.count", 2),
            Integer(L"manualData.selectedRow", 1), Text(L"manualData.0.id", L"first"),
            Text(L"manualData.1.id", L"second"),   Text(L"manualData.1.field.0.key", L"title")};
}

// Turns the success flag and the output list into one optional, so a refusal cannot be mistaken
// for an empty result. The source id is fixed to "source-1": a document may leave its sourceId
// out, but one naming another source is refused.
std::optional<std::vector<Core::SourceSettingRecord>> Build(bool manual, const std::wstring& json,
                                                            const std::vector<std::wstring>& fields = kFields,
                                                            const std::vector<Core::SourceSettingRecord>& stored = {})
{
    std::vector<Core::SourceSettingRecord> settings;
    if (!BuildMotionSourceDataSettings(L"source-1", manual, json, fields, stored, settings))
    {
        return std::nullopt;
    }
    return settings;
}

// Gives a pointer into the passed list, or null when the key is absent. It is valid only as long
// as that list lives.
const Core::SourceSettingRecord* Find(const std::vector<Core::SourceSettingRecord>& settings, const std::wstring& key)
{
    for (const Core::SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// Starts with an accepted edit, then goes through documents at and beyond the rules for local
// mode.
TEST(MotionSourceDataDocument, ALocalEditGivesTheNamedFieldsOnly)
{
    const auto settings = Build(false, LR"({"sourceId":"source-1","cells":{"title":"Evening news"}})");
    ASSERT_TRUE(settings);
    // One setting for one named field: subtitle is left out rather than reset, so the caller can
    // merge the result into what is stored.
    ASSERT_EQ(settings->size(), 1u);
    EXPECT_EQ(settings->front().key, L"field.title");
    EXPECT_EQ(settings->front().value.textValue, L"Evening news");
    EXPECT_TRUE(Build(false, LR"({"cells":{"subtitle":"Live"}})"));

    // The limit is 8192 bytes. The letter x takes one byte in UTF-8, so characters and bytes agree
    // here.
    const std::wstring longest(8192, L'x');
    const std::wstring tooLong(8193, L'x');
    struct Case
    {
        const char* name;
        std::wstring json;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"the longest value", L"{\"cells\":{\"title\":\"" + longest + L"\"}}", true},
        {"a value one byte longer", L"{\"cells\":{\"title\":\"" + tooLong + L"\"}}", false},
        {"no cells", LR"({"cells":{}})", false},
        {"another source", LR"({"sourceId":"source-2","cells":{"title":"x"}})", false},
        {"a field the template lacks", LR"({"cells":{"titel":"x"}})", false},
        {"a number as value", LR"({"cells":{"title":4}})", false},
        {"a NUL in a value", LR"({"cells":{"title":"a\u0000b"}})", false},
        {"a manual member", LR"({"cells":{"title":"x"},"rowIds":[]})", false},
        {"not an object", LR"(["cells"])", false},
        {"not JSON", LR"({"cells":)", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Build(false, test.json).has_value(), test.accepted);
    }
}

// The stored selection is index 1, "second". After the edit index 1 is "third", so simply keeping
// the number would select the wrong row; the expected 0 shows that the row is followed by its id.
TEST(MotionSourceDataDocument, AManualEditReplacesTheRowsAndKeepsTheSelectedRow)
{
    // "second" moves to index 0 and stays selected; stored row entries are replaced.
    const auto settings =
        Build(true, LR"({"rowIds":["second","third"],"cellsByRow":{"second":{"title":"B"},"third":{}}})", kFields,
              StoredTable());
    ASSERT_TRUE(settings);
    EXPECT_EQ(Find(*settings, L"manualData.count")->value.int64Value, 2);
    EXPECT_EQ(Find(*settings, L"manualData.selectedRow")->value.int64Value, 0);
    // Not part of the table, so it passes through from the stored settings.
    EXPECT_EQ(Find(*settings, L"templateId")->value.textValue, L"lower-third");
    EXPECT_EQ(Find(*settings, L"manualData.0.id")->value.textValue, L"second");
    EXPECT_EQ(Find(*settings, L"manualData.0.field.count")->value.int64Value, 2);
    // Fields in byte order of their keys: subtitle before title.
    EXPECT_EQ(Find(*settings, L"manualData.0.field.0.key")->value.textValue, L"subtitle");
    EXPECT_EQ(Find(*settings, L"manualData.0.field.0.value")->value.textValue, L"");
    EXPECT_EQ(Find(*settings, L"manualData.0.field.1.value")->value.textValue, L"B");
    EXPECT_EQ(Find(*settings, L"manualData.1.id")->value.textValue, L"third");
    // Three settings stand outside the rows: templateId, count and selectedRow. Each of the two
    // rows adds its id and field count, plus a key and a value for each of two fields, so 3 + 2 *
    // (2 + 4) = 15. "third" is counted in full although its cells are empty.
    EXPECT_EQ(settings->size(), 3u + 2u * (2u + 2u * 2u));

    // "selectedIndex" overrides; -1 selects nothing, the row count is out of range.
    const std::wstring rows = LR"("rowIds":["a","b"],"cellsByRow":{"a":{},"b":{}})";
    // Neither "a" nor "b" is the stored selected row, so the 1 comes from the document. The list
    // from Build() is a temporary that lasts until the end of this expression; the pointer from
    // Find() must not be kept beyond it.
    EXPECT_EQ(
        Find(*Build(true, L"{" + rows + L",\"selectedIndex\":1}", kFields, StoredTable()), L"manualData.selectedRow")
            ->value.int64Value,
        1);
    EXPECT_EQ(Find(*Build(true, L"{" + rows + L",\"selectedIndex\":-1}"), L"manualData.selectedRow")->value.int64Value,
              -1);
    // With two rows the valid indexes are 0 and 1.
    EXPECT_FALSE(Build(true, L"{" + rows + L",\"selectedIndex\":2}"));
    // JSON does not separate whole numbers from fractions, so the builder has to refuse 0.5 itself
    // instead of cutting it down to 0.
    EXPECT_FALSE(Build(true, L"{" + rows + L",\"selectedIndex\":0.5}"));

    // No rows: count 0, nothing selected, every stored row entry gone.
    const auto empty = Build(true, LR"({"rowIds":[],"cellsByRow":{}})", kFields, StoredTable());
    ASSERT_TRUE(empty);
    EXPECT_EQ(Find(*empty, L"manualData.count")->value.int64Value, 0);
    EXPECT_EQ(Find(*empty, L"manualData.selectedRow")->value.int64Value, -1);
    EXPECT_EQ(Find(*empty, L"manualData.0.id"), nullptr);
    EXPECT_EQ(Find(*empty, L"manualData.1.field.0.key"), nullptr);
    // What remains is templateId, count and selectedRow.
    EXPECT_EQ(empty->size(), 3u);
}

// Covers the rules for row ids, the match between ids and cells, and the size of the whole table.
TEST(MotionSourceDataDocument, RowIdsAndTableSizeHaveTheirLimits)
{
    struct Case
    {
        const char* name;
        std::wstring json;
        bool accepted;
    };
    // 128 bytes is the longest id; the letter r takes one byte, as with the values above.
    const std::wstring longestId(128, L'r');
    const std::wstring tooLongId(129, L'r');
    // In "a row without cells" both lists have two entries, so comparing their sizes is not
    // enough: only a lookup by id finds that "b" has no cells. The \n in the raw string is a JSON
    // escape that becomes a real line feed when parsed.
    const std::vector<Case> cases = {
        {"ids differing only in case", LR"({"rowIds":["a","A"],"cellsByRow":{"a":{},"A":{}}})", false},
        {"an id ending in a space", LR"({"rowIds":["a "],"cellsByRow":{"a ":{}}})", false},
        {"an id with a line feed", LR"({"rowIds":["a\nb"],"cellsByRow":{"a\nb":{}}})", false},
        {"an empty id", LR"({"rowIds":[""],"cellsByRow":{"":{}}})", false},
        {"the longest id", L"{\"rowIds\":[\"" + longestId + L"\"],\"cellsByRow\":{\"" + longestId + L"\":{}}}", true},
        {"an id one byte longer", L"{\"rowIds\":[\"" + tooLongId + L"\"],\"cellsByRow\":{\"" + tooLongId + L"\":{}}}",
         false},
        {"a row without cells", LR"({"rowIds":["a","b"],"cellsByRow":{"a":{},"c":{}}})", false},
        {"more cell rows than ids", LR"({"rowIds":["a"],"cellsByRow":{"a":{},"b":{}}})", false},
        {"a local member", LR"({"rowIds":[],"cellsByRow":{},"cells":{}})", false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Build(true, test.json).has_value(), test.accepted);
    }
    // Rows need template fields.
    EXPECT_FALSE(Build(true, LR"({"rowIds":["a"],"cellsByRow":{"a":{}}})", {}));

    // 40 fields take 204 rows (8,160 cells) and refuse 205 (8,200).
    std::vector<std::wstring> forty;
    for (int field = 0; field < 40; ++field)
    {
        forty.push_back(L"f" + std::to_wstring(field));
    }
    // The rows are written without any cells, so the refusal depends on rows times template
    // fields, not on cells present in the document.
    const auto table = [](int rows)
    {
        std::wstring ids;
        std::wstring cells;
        for (int row = 0; row < rows; ++row)
        {
            const std::wstring id = L"\"row" + std::to_wstring(row) + L"\"";
            ids += (row == 0 ? L"" : L",") + id;
            cells += (row == 0 ? L"" : L",") + id + L":{}";
        }
        return L"{\"rowIds\":[" + ids + L"],\"cellsByRow\":{" + cells + L"}}";
    };
    EXPECT_TRUE(Build(true, table(204), forty));
    EXPECT_FALSE(Build(true, table(205), forty));
}

} // namespace
