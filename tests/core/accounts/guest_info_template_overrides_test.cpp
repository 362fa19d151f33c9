/*
 * Checks the conversion of template overrides between a JSON document and flat setting rows, in
 * both directions. The tests build rows from short entry lists, encode them to text, and decode
 * text either to a snapshot or back to rows. Both directions put entries in order of id and then
 * key, and apply the same limits to ids and keys. Having no overrides is written as empty text,
 * not as a document with empty lists. A refusal gives one common error and leaves the output
 * empty, so outputs are often filled with old data first.
 */
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// One shape serves both elements and effects; which list an entry is passed in decides its prefix
// and the name of its id row.
struct Entry
{
    std::wstring id;
    std::int64_t key;
    std::wstring value;
};

// Lays out a count row and then three rows per entry, elements before effects. One element {"n",
// 3, ""} gives templateOverride.element.count = 1, then element.0.nodeId, element.0.key and
// element.0.value, and finally templateOverride.effect.count = 0. Tests below change rows by index
// and compare whole lists, so this order must stay.
std::vector<SourceSettingRecord> Rows(const std::vector<Entry>& elements, const std::vector<Entry>& effects)
{
    std::vector<SourceSettingRecord> rows;
    const auto add = [&rows](const std::wstring& prefix, const wchar_t* idName, const std::vector<Entry>& entries) {
        // Written even for an empty list, because the encoder refuses input that lacks the counts.
        rows.push_back({prefix + L"count", SettingValue::Int64(static_cast<std::int64_t>(entries.size()))});
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const std::wstring entry = prefix + std::to_wstring(i) + L".";
            rows.push_back({entry + idName, SettingValue::Text(entries[i].id)});
            rows.push_back({entry + L"key", SettingValue::Int64(entries[i].key)});
            rows.push_back({entry + L"value", SettingValue::Text(entries[i].value)});
        }
    };
    add(L"templateOverride.element.", L"nodeId", elements);
    add(L"templateOverride.effect.", L"effectId", effects);
    return rows;
}

// Refusals are not told apart by cause: encoder and decoders report the same code, key and message
// for all of them.
void ExpectInvalid(const CoreResult& result)
{
    EXPECT_EQ(result.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(result.messageKey, L"native.90ebc3d8f99173bf");
    EXPECT_EQ(result.message, L"The selected template settings are not valid.");
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

TEST(GuestInfoTemplateOverrides, NoOverridesAreTheEmptyTextAndTwoCountRows)
{
    GuestInfoTemplateOverrideSnapshot snapshot;
    // Decoding must replace what the snapshot held, not add to it.
    snapshot.elements.push_back({L"stale", 1, L""});
    ASSERT_TRUE(DecodeGuestInfoTemplateOverrides(L"", snapshot).Succeeded());
    EXPECT_TRUE(snapshot.elements.empty());
    EXPECT_TRUE(snapshot.effects.empty());

    std::vector<SourceSettingRecord> rows;
    ASSERT_TRUE(DecodeGuestInfoTemplateOverridesAsSourceSettings(L"", rows).Succeeded());
    // Empty text still decodes to two count rows of zero, which the encoder below turns back into
    // empty text.
    EXPECT_EQ(rows, Rows({}, {}));

    std::wstring text = L"stale";
    ASSERT_TRUE(EncodeGuestInfoTemplateOverrides(rows, text).Succeeded());
    EXPECT_EQ(text, L"");

    // Without the count rows nothing can be written.
    text = L"stale";
    ExpectInvalid(EncodeGuestInfoTemplateOverrides({}, text));
    EXPECT_EQ(text, L"");
}

TEST(GuestInfoTemplateOverrides, EncodingSortsByIdThenKeyAndEscapesTexts)
{
    std::vector<SourceSettingRecord> rows =
        Rows({{L"b", 1, L"b1"}, {L"a", 2, L"line\nand \"quote\""}, {L"a", 1, L"a1"}}, {{L"fx", 80, L"\x01"}});
    // Puts the count rows behind the entries they count and the entries in falling index order, so
    // the encoder cannot rely on the sequence of rows.
    std::reverse(rows.begin(), rows.end());
    std::wstring text;
    ASSERT_TRUE(EncodeGuestInfoTemplateOverrides(rows, text).Succeeded());
    EXPECT_EQ(Narrow(text), R"({"version":1,"elements":[{"nodeId":"a","key":1,"value":"a1"},)"
                            R"({"nodeId":"a","key":2,"value":"line\nand \"quote\""},)"
                            R"({"nodeId":"b","key":1,"value":"b1"}],)"
                            R"("effects":[{"effectId":"fx","key":80,"value":"\u0001"}]})");

    std::vector<SourceSettingRecord> decoded;
    ASSERT_TRUE(DecodeGuestInfoTemplateOverridesAsSourceSettings(text, decoded).Succeeded());
    // Indexes follow the sorted order after a round trip: the entry "a" with key 1 went in as
    // element 2 and comes back as element 0.
    EXPECT_EQ(decoded, Rows({{L"a", 1, L"a1"}, {L"a", 2, L"line\nand \"quote\""}, {L"b", 1, L"b1"}},
                            {{L"fx", 80, L"\x01"}}));
}

TEST(GuestInfoTemplateOverrides, EncodingRefusesRowsThatBreakTheForm)
{
    // The longest id and the longest value that are accepted; one character more is refused.
    const std::wstring id512(512, L'n');
    const std::wstring value65536(65536, L'v');
    struct Case
    {
        const char* name;
        std::vector<SourceSettingRecord> rows;
        bool valid;
    };
    // Elements and effects have different key ranges. For elements 1 and 79 pass, 0 and 80 fail,
    // and 42 is refused although it lies between. For effects 2 and 80 pass, 1 and 81 fail. An id
    // and key pair must be unique within its list, but may occur once in each. The value 0xD800 is
    // half of a surrogate pair and has no UTF-8 form.
    std::vector<Case> cases = {
        {"element key 1 and 79", Rows({{L"n", 1, L""}, {L"n", 79, L""}}, {}), true},
        {"element key 42", Rows({{L"n", 42, L""}}, {}), false},
        {"element key 80", Rows({{L"n", 80, L""}}, {}), false},
        {"element key 0", Rows({{L"n", 0, L""}}, {}), false},
        {"effect key 2 and 80", Rows({}, {{L"e", 2, L""}, {L"e", 80, L""}}), true},
        {"effect key 1", Rows({}, {{L"e", 1, L""}}), false},
        {"effect key 81", Rows({}, {{L"e", 81, L""}}), false},
        {"same id and key twice", Rows({{L"n", 3, L"x"}, {L"n", 3, L"y"}}, {}), false},
        {"same pair across kinds", Rows({{L"n", 3, L""}}, {{L"n", 3, L""}}), true},
        {"id of 512", Rows({{id512, 3, L""}}, {}), true},
        {"id of 513", Rows({{id512 + L"n", 3, L""}}, {}), false},
        {"empty id", Rows({}, {{L"", 3, L""}}), false},
        {"value of 65536", Rows({{L"n", 3, value65536}}, {}), true},
        {"value of 65537", Rows({{L"n", 3, value65536 + L"v"}}, {}), false},
        {"value without UTF-8", Rows({{L"n", 3, std::wstring(1, static_cast<wchar_t>(0xD800))}}, {}), false},
    };
    {
        auto rows = Rows({{L"n", 3, L""}}, {});
        // The count is 1, so only index 0 belongs to the list; a stray row is refused, not
        // ignored.
        rows.push_back({L"templateOverride.element.1.key", SettingValue::Int64(4)});
        cases.push_back({"row beyond the count", rows, false});
    }
    {
        auto rows = Rows({{L"n", 3, L""}}, {});
        rows.push_back({L"other.key", SettingValue::Int64(4)});
        cases.push_back({"foreign prefix", rows, false});
    }
    {
        auto rows = Rows({{L"n", 3, L""}}, {});
        // The last row is the effect count, so this repeats a row with the very same value. Even a
        // harmless repeat is refused.
        rows.push_back(rows.back());
        cases.push_back({"duplicate row", rows, false});
    }
    {
        auto rows = Rows({{L"n", 3, L""}}, {});
        // Row 0 is the element count. The text "1" names the right number but has the wrong type,
        // and it is not converted.
        rows[0].value = SettingValue::Text(L"1");
        cases.push_back({"count as text", rows, false});
    }
    {
        auto rows = Rows({{L"n", 3, L""}}, {});
        // Row 1 is the nodeId of the first element, which must be text.
        rows[1].value = SettingValue::Int64(7);
        cases.push_back({"id as a number", rows, false});
    }
    {
        auto rows = Rows({}, {});
        rows[0].value = SettingValue::Int64(8193);
        cases.push_back({"count of 8193", rows, false});
    }
    {
        auto rows = Rows({}, {});
        // With no elements, row 1 is the effect count.
        rows[1].value = SettingValue::Int64(-1);
        cases.push_back({"negative count", rows, false});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::wstring text = L"stale";
        const CoreResult result = EncodeGuestInfoTemplateOverrides(c.rows, text);
        EXPECT_EQ(result.Succeeded(), c.valid);
        if (!c.valid)
        {
            ExpectInvalid(result);
            EXPECT_EQ(text, L"");
        }
    }
}

TEST(GuestInfoTemplateOverrides, EncodingRefusesDocumentsTheDecoderCouldNotReadBack)
{
    const std::wstring value(65536, L'v');
    std::vector<Entry> elements;
    // 31 values of 65,536 bytes make 2,031,616, which leaves 65,536 bytes of the limit for ids,
    // keys and punctuation. Every entry is valid alone, so the 32nd below fails only through the
    // size of the whole document.
    for (int i = 0; i < 31; ++i)
    {
        elements.push_back({L"node" + std::to_wstring(i), 3, value});
    }
    std::wstring text;
    ASSERT_TRUE(EncodeGuestInfoTemplateOverrides(Rows(elements, {}), text).Succeeded());
    GuestInfoTemplateOverrideSnapshot snapshot;
    ASSERT_TRUE(DecodeGuestInfoTemplateOverrides(text, snapshot).Succeeded());
    EXPECT_EQ(snapshot.elements.size(), 31u);

    // 32 values of 65,536 bytes pass the 2,097,152 bytes the decoder reads.
    elements.push_back({L"node31", 3, value});
    ExpectInvalid(EncodeGuestInfoTemplateOverrides(Rows(elements, {}), text));
    EXPECT_EQ(text, L"");
}

TEST(GuestInfoTemplateOverrides, DecodingReadsAnyLayoutIntoSortedLists)
{
    // Covers what a reader must tolerate: white space between tokens, members in another order,
    // the version near the end, and unknown members such as "extra" and "note".
    const std::wstring text =
        L" {\n \"effects\" : [ {\"value\":\"v\",\"key\":2,\"effectId\":\"z\",\"extra\":true},"
        L"{\"effectId\":\"a\",\"key\":9,\"value\":\"\"} ],\n \"elements\":[{\"key\":5,\"nodeId\":\"\u00e9\",\"value\":\"x\"},"
        L"{\"nodeId\":\"e\",\"key\":7,\"value\":\"y\"},{\"nodeId\":\"e\",\"key\":6,\"value\":\"w\"}],\"version\":1,\"note\":0}\n";
    GuestInfoTemplateOverrideSnapshot snapshot;
    ASSERT_TRUE(DecodeGuestInfoTemplateOverrides(text, snapshot).Succeeded());
    ASSERT_EQ(snapshot.elements.size(), 3u);
    // The id decides first and then the key, so "e" comes with 6 before 7. U+00E9 sorts after "e"
    // because its code is higher, although it stood first in the text.
    EXPECT_EQ(snapshot.elements[0].nodeId, L"e");
    EXPECT_EQ(snapshot.elements[0].key, 6u);
    EXPECT_EQ(snapshot.elements[1].key, 7u);
    EXPECT_EQ(snapshot.elements[2].nodeId, L"\u00e9");
    ASSERT_EQ(snapshot.effects.size(), 2u);
    EXPECT_EQ(snapshot.effects[0].effectId, L"a");
    EXPECT_EQ(snapshot.effects[1].value, L"v");
}

TEST(GuestInfoTemplateOverrides, DecodingRefusesDocumentsThatBreakTheForm)
{
    // Joins raw JSON fragments, so a case can put a malformed part into an otherwise valid
    // document. Widening by character works because the fragments are ASCII.
    const auto document = [](const std::string& elements, const std::string& effects = "[]",
                             const std::string& version = "1") {
        const std::string text = "{\"version\":" + version + ",\"elements\":" + elements + ",\"effects\":" + effects + "}";
        return std::wstring(text.begin(), text.end());
    };
    std::string many = "[";
    // Ids n0 to n8192 all differ, so the list breaks no rule but the limit of 8192 entries.
    for (int i = 0; i < 8193; ++i)
    {
        many += (i ? ",{\"nodeId\":\"n" : "{\"nodeId\":\"n") + std::to_string(i) + "\",\"key\":1,\"value\":\"\"}";
    }
    many += "]";
    // Cuts at the comma before the last entry and closes the array again, leaving 8192 entries.
    // The pair ",{" occurs only between entries, since commas inside an entry are followed by a
    // quote.
    std::string justEnough = many.substr(0, many.rfind(",{")) + "]";
    struct Case
    {
        const char* name;
        std::wstring text;
        bool valid;
    };
    // Numbers must be written as integers, so 1.0 fails for both version and key. 4294967296 is
    // 2^32 and would become 0 if cut to 32 bits. Member names are case-sensitive, and each list
    // needs its own id name, so an effect with nodeId counts as having no id.
    const Case cases[] = {
        {"valid", document(R"([{"nodeId":"n","key":1,"value":""}])"), true},
        {"8192 entries", document(justEnough), true},
        {"8193 entries", document(many), false},
        {"version 2", document("[]", "[]", "2"), false},
        {"version as text", document("[]", "[]", "\"1\""), false},
        {"version 1.0", document("[]", "[]", "1.0"), false},
        {"no elements", L"{\"version\":1,\"effects\":[]}", false},
        {"no effects", L"{\"version\":1,\"elements\":[]}", false},
        {"Elements in capitals", L"{\"version\":1,\"Elements\":[],\"effects\":[]}", false},
        {"elements not an array", document("{}"), false},
        {"key -1", document(R"([{"nodeId":"n","key":-1,"value":""}])"), false},
        {"key 4294967296", document(R"([{"nodeId":"n","key":4294967296,"value":""}])"), false},
        {"key 1.0", document(R"([{"nodeId":"n","key":1.0,"value":""}])"), false},
        {"element key 42", document(R"([{"nodeId":"n","key":42,"value":""}])"), false},
        {"effect key 1", document("[]", R"([{"effectId":"e","key":1,"value":""}])"), false},
        {"effect with nodeId", document("[]", R"([{"nodeId":"e","key":2,"value":""}])"), false},
        {"repeated pair", document(R"([{"nodeId":"n","key":1,"value":""},{"nodeId":"n","key":1,"value":"x"}])"), false},
        {"empty id", document(R"([{"nodeId":"","key":1,"value":""}])"), false},
        {"value not text", document(R"([{"nodeId":"n","key":1,"value":3}])"), false},
        {"no value", document(R"([{"nodeId":"n","key":1}])"), false},
        {"entry not an object", document("[1]"), false},
        {"not JSON", L"{\"version\":1,", false},
        {"an array", L"[]", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GuestInfoTemplateOverrideSnapshot snapshot;
        // Planted so that a refusal has to clear the snapshot, including a list the bad document
        // never filled.
        snapshot.effects.push_back({L"stale", 2, L""});
        const CoreResult result = DecodeGuestInfoTemplateOverrides(c.text, snapshot);
        EXPECT_EQ(result.Succeeded(), c.valid);
        if (!c.valid)
        {
            ExpectInvalid(result);
            EXPECT_TRUE(snapshot.elements.empty());
            EXPECT_TRUE(snapshot.effects.empty());
            // Starts with the two count rows. After a refusal even these must be gone, unlike the
            // result for empty text, which keeps them.
            std::vector<SourceSettingRecord> rows = Rows({}, {});
            ExpectInvalid(DecodeGuestInfoTemplateOverridesAsSourceSettings(c.text, rows));
            EXPECT_TRUE(rows.empty());
        }
    }
}

TEST(GuestInfoTemplateOverrides, DecodingRefusesTextsAboveTheReadableSize)
{
    // A valid document padded with white space past 2,097,152 bytes.
    const std::wstring text = L"{\"version\":1,\"elements\":[],\"effects\":[]}" + std::wstring(2097152, L' ');
    GuestInfoTemplateOverrideSnapshot snapshot;
    ExpectInvalid(DecodeGuestInfoTemplateOverrides(text, snapshot));
    // The same document with less padding passes, which shows that the size was refused above and
    // not the trailing white space.
    const std::wstring fits = L"{\"version\":1,\"elements\":[],\"effects\":[]}" + std::wstring(1000, L' ');
    EXPECT_TRUE(DecodeGuestInfoTemplateOverrides(fits, snapshot).Succeeded());
    // A lone low surrogate cannot be turned into UTF-8, so the text is refused like any other bad
    // document.
    ExpectInvalid(DecodeGuestInfoTemplateOverrides(std::wstring(1, static_cast<wchar_t>(0xDFFF)), snapshot));
}

} // namespace
