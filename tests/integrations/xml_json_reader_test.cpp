/*
 * Writes short XML and JSON documents to a temporary file, reads them through
 * LocalDataSourceReader and checks the status and the resulting table. XML gives rows of path and
 * value, while JSON gives one row per array element with a column per flattened field. The
 * selector picks the part of the document to read, as an XPath for XML and as a dotted path or
 * JSON Pointer for JSON. Size limits are mostly tested on both sides, with the largest accepted
 * document next to the first refused one.
 */
#include "runtime/integrations/LocalDataSourceReader.h"
#include "tests/integrations/integrations_test_support.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Names = std::vector<std::wstring>;
using Rows = std::vector<std::vector<std::wstring>>;

// The reads of one test share the table, so each read has to replace what the previous one left
// there.
class XmlJsonReader : public testing::Test
{
protected:
    // The Api kinds take the same route as the plain ones: their content is also written to the
    // file and read from it.
    IntegrationStatus Read(DataSourceKind kind, std::string_view content, const std::wstring& selector = {})
    {
        DataSourceDefinition definition = LocalSource(kind, WriteFile(folder_, "doc", content));
        definition.selector = selector;
        return reader_.Read(definition, table_);
    }

    TemporaryFolder folder_;
    LocalDataSourceReader reader_;
    DataTable table_;
};

// Wraps `inner` in `depth` elements: Nested(2, "t") gives <e><e>t</e></e>.
std::string Nested(std::size_t depth, std::string_view inner)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
    {
        text += "<e>";
    }
    text += inner;
    for (std::size_t i = 0; i < depth; ++i)
    {
        text += "</e>";
    }
    return text;
}

TEST_F(XmlJsonReader, XmlDefaultSelectionListsTextNodesThenAttributes)
{
    const IntegrationStatus status = Read(DataSourceKind::Xml, R"(<r a="1"><b>x</b><b>y</b><c> z </c></r>)");
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(status.message, L"XML data source refreshed.");
    EXPECT_EQ(table_.columns, (Names{L"Path", L"Value"}));
    // Text nodes come in document order and attributes after them. Repeated elements share a path
    // without an index, spaces around z are kept, and r has no row of its own because it holds no
    // text directly.
    EXPECT_EQ(table_.rows, (Rows{{L"/r/b", L"x"}, {L"/r/b", L"y"}, {L"/r/c", L" z "}, {L"/r/@a", L"1"}}));
}

TEST_F(XmlJsonReader, XmlSelectorsOfElementsAndTheirRefusals)
{
    const std::string document = R"(<r a="1"><b>x</b><b>y</b></r>)";
    // Spaces around a selector are trimmed before it is evaluated.
    ASSERT_TRUE(Read(DataSourceKind::ApiXml, document, L" /r/b ").Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"/r/b", L"x"}, {L"/r/b", L"y"}}));
    ASSERT_TRUE(Read(DataSourceKind::Xml, document, L"/r").Succeeded());
    // A selected element gives one row with the joined text of its descendants, here x and y.
    EXPECT_EQ(table_.rows, (Rows{{L"/r", L"xy"}}));
    // An XPath that matches nothing is a success with no rows, not an error.
    ASSERT_TRUE(Read(DataSourceKind::Xml, document, L"/nothing").Succeeded());
    EXPECT_TRUE(table_.rows.empty());
    // The first expression is valid XPath but yields a number instead of nodes; the second does
    // not parse. Both get the same answer.
    for (const wchar_t* bad : {L"count(//b)", L"//["})
    {
        const IntegrationStatus status = Read(DataSourceKind::Xml, document, bad);
        EXPECT_EQ(status.code, IntegrationStatusCode::InvalidArgument) << bad;
        EXPECT_EQ(status.message, L"Enter a valid XPath that selects XML nodes.") << bad;
    }
}

TEST_F(XmlJsonReader, XmlDocumentsAreBoundedInNodesAndDepth)
{
    // Sixty-five nested elements are accepted. A text node inside the innermost one adds a level
    // and tips the document over the depth limit.
    EXPECT_TRUE(Read(DataSourceKind::Xml, Nested(65, "")).Succeeded());
    EXPECT_EQ(Read(DataSourceKind::Xml, Nested(65, "t")).localizationKey, L"native.b5eee4f4b771c97e");

    const auto flat = [](std::size_t children)
    {
        std::string text = "<r>";
        for (std::size_t i = 0; i < children; ++i)
        {
            text += "<i/>";
        }
        return text + "</r>";
    };
    // The root counts too: 99,999 children make 100,000 elements, the most accepted, and one more
    // child is refused.
    EXPECT_TRUE(Read(DataSourceKind::Xml, flat(99999)).Succeeded());
    const IntegrationStatus refused = Read(DataSourceKind::Xml, flat(100000));
    EXPECT_EQ(refused.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(refused.message, L"The XML document could not be read.");
    // Empty input and an unclosed root share the key of documents over the limits.
    EXPECT_EQ(Read(DataSourceKind::Xml, "").localizationKey, L"native.b5eee4f4b771c97e");
    EXPECT_EQ(Read(DataSourceKind::Xml, "<r>").localizationKey, L"native.b5eee4f4b771c97e");
}

TEST_F(XmlJsonReader, JsonRowsFlattenToSortedPathColumns)
{
    const IntegrationStatus status =
        Read(DataSourceKind::Json, R"([{"a":1,"b":{"c":true}},{"a":2.5,"d":null,"t":[0.1,-7]}])");
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(status.message, L"JSON data source refreshed.");
    // The columns are the union of the fields in both rows, sorted. A null still creates column d,
    // with an empty cell.
    EXPECT_EQ(table_.columns, (Names{L"a", L"b.c", L"d", L"t[0]", L"t[1]"}));
    // 0.1 has no exact binary form, so at 17 significant digits it shows as 0.10000000000000001,
    // while 2.5 is exact and stays short.
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"true", L"", L"", L""}, {L"2.5", L"", L"", L"0.10000000000000001", L"-7"}}));

    // Array elements that are not objects go into a single column named Value.
    ASSERT_TRUE(Read(DataSourceKind::Json, "[1e21, 0.5, \"s\"]").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"Value"}));
    EXPECT_EQ(table_.rows, (Rows{{L"1e+21"}, {L"0.5"}, {L"s"}}));

    ASSERT_TRUE(Read(DataSourceKind::Json, "[]").Succeeded());
    EXPECT_TRUE(table_.columns.empty());
    EXPECT_TRUE(table_.rows.empty());
    // A lone object counts as one row even when it has no fields, whereas the empty array above
    // has no rows.
    ASSERT_TRUE(Read(DataSourceKind::Json, "{}").Succeeded());
    EXPECT_TRUE(table_.columns.empty());
    EXPECT_EQ(table_.rows.size(), 1U);

    std::string tags = "{\"tags\":[";
    for (int i = 0; i < 11; ++i)
    {
        tags += i == 0 ? "0" : ",0";
    }
    ASSERT_TRUE(Read(DataSourceKind::Json, tags + "]}").Succeeded());
    // Columns are sorted as text, not by index: after the shared "tags[1", the character 0 sorts
    // before the closing bracket, so tags[10] precedes tags[1].
    EXPECT_EQ(table_.columns[1], L"tags[10]");
    EXPECT_EQ(table_.columns[2], L"tags[1]");
}

TEST_F(XmlJsonReader, JsonSelectorsInBothForms)
{
    const std::string document = R"({"items":[{"x":"1"},{"x":"2"}],"a/b":{"~":"t"}})";
    for (const wchar_t* selector : {L"items", L"$.items", L"/items", L" items "})
    {
        ASSERT_TRUE(Read(DataSourceKind::ApiJson, document, selector).Succeeded()) << selector;
        EXPECT_EQ(table_.rows, (Rows{{L"1"}, {L"2"}})) << selector;
    }
    // A selected scalar becomes one row in a Value column. The dotted form accepts leading zeros,
    // so 00 means element 0.
    for (const wchar_t* selector : {L"items.0.x", L"/items/0/x", L"items.00.x"})
    {
        ASSERT_TRUE(Read(DataSourceKind::Json, document, selector).Succeeded()) << selector;
        EXPECT_EQ(table_.columns, (Names{L"Value"}));
        EXPECT_EQ(table_.rows, (Rows{{L"1"}}));
    }
    // In a JSON Pointer ~1 stands for a slash and ~0 for a tilde, so this selects the field "a/b"
    // and then "~".
    ASSERT_TRUE(Read(DataSourceKind::Json, document, L"/a~1b/~0").Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"t"}}));
    ASSERT_TRUE(Read(DataSourceKind::Json, document, L"$").Succeeded());

    struct Case
    {
        const wchar_t* selector;
        IntegrationStatusCode code;
        const wchar_t* key;
    };
    // The array has two elements, so 5 is out of range, and the index too large for an integer
    // also counts as not found. A tilde must be followed by 0 or 1. In the last case the lookup
    // stops at the missing field before its bad escape is reached, so not found wins.
    const Case cases[] = {
        {L"items.5", IntegrationStatusCode::NotFound, L"native.c75a6b58c2890eaa"},
        {L"items.99999999999999999999999", IntegrationStatusCode::NotFound, L"native.c75a6b58c2890eaa"},
        {L"missing", IntegrationStatusCode::NotFound, L"native.c75a6b58c2890eaa"},
        {L"items.", IntegrationStatusCode::NotFound, L"native.c75a6b58c2890eaa"},
        {L"/a~2b", IntegrationStatusCode::InvalidArgument, L"native.82863936e1a68399"},
        {L"/a~", IntegrationStatusCode::InvalidArgument, L"native.82863936e1a68399"},
        {L"/none/a~2", IntegrationStatusCode::NotFound, L"native.c75a6b58c2890eaa"},
    };
    for (const Case& item : cases)
    {
        const IntegrationStatus status = Read(DataSourceKind::Json, document, item.selector);
        EXPECT_EQ(status.code, item.code) << item.selector;
        EXPECT_EQ(status.localizationKey, item.key) << item.selector;
    }
}

TEST_F(XmlJsonReader, JsonRefusalsOfAmbiguityAndSize)
{
    // The field "a.b" and the field b inside a both flatten to the column a.b, which is refused
    // instead of letting one value hide the other.
    EXPECT_EQ(Read(DataSourceKind::Json, R"({"a.b":1,"a":{"b":2}})").message,
              L"JSON data has ambiguous field names or exceeds the supported table size.");
    for (const std::string& bad : {std::string(), std::string("{"), std::string("{} 1")})
    {
        EXPECT_EQ(Read(DataSourceKind::Json, bad).localizationKey, L"native.f64746ae38888859") << bad;
    }
    // Three bytes of JSON and the padding make exactly 2,097,152 bytes, the largest accepted
    // document; one more space is refused with the key for unreadable JSON.
    std::string padded = "[1]" + std::string(2097152 - 3, ' ');
    EXPECT_TRUE(Read(DataSourceKind::Json, padded).Succeeded());
    EXPECT_EQ(Read(DataSourceKind::Json, padded + " ").localizationKey, L"native.f64746ae38888859");

    std::string wide = "{";
    for (int i = 0; i < 16385; ++i)
    {
        wide += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
    }
    // One object with 16,385 fields is one column over the limit of 16,384. Its key differs from
    // that of the case below, where the excess builds up over many rows.
    EXPECT_EQ(Read(DataSourceKind::Json, wide + "}").localizationKey, L"native.73e22b596b12c12a");

    // Each row holds its own columns: 16,385 of them over all rows is above the limit.
    std::string spread = "[";
    for (int i = 0; i < 16385; ++i)
    {
        spread += (i == 0 ? "{\"c" : ",{\"c") + std::to_string(i) + "\":0}";
    }
    EXPECT_EQ(Read(DataSourceKind::Json, spread + "]").localizationKey, L"native.3583750bbb118290");
}

} // namespace
} // namespace Orvex::Tests::Integrations
