/*
 * Checks how RSS, Atom and RDF feeds become rows with one fixed set of ten columns. The fixture
 * wraps a test's items in a feed document, writes it to a file and reads it through the same local
 * reader that handles delimited files. The tests then look at single cells, mostly where several
 * elements compete for one column.
 */
#include "runtime/integrations/LocalDataSourceReader.h"
#include "tests/integrations/integrations_test_support.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Row = std::vector<std::wstring>;

// The order has to match the column names compared in the first test, since the values index
// straight into a row. It is unscoped so that they convert to an index without a cast.
enum Column : std::size_t
{
    Title,
    Link,
    Description,
    Published,
    Author,
    Id,
    Category,
    MediaUrl,
    MediaType,
    ImageUrl,
};

class FeedReader : public testing::Test
{
protected:
    IntegrationStatus Read(std::string_view content)
    {
        return reader_.Read(LocalSource(DataSourceKind::Rss, WriteFile(folder_, "feed.xml", content)), table_);
    }
    // The rows of one feed document holding `items`.
    std::vector<Row> Rss(const std::string& items)
    {
        const IntegrationStatus status =
            Read(R"(<rss xmlns:dc="d" xmlns:media="m" xmlns:atom="a"><channel><title>C</title>)" + items +
                 "</channel></rss>");
        // A fatal assertion cannot be used in a function that returns a value, so after a failure
        // the caller still gets whatever rows the table holds.
        EXPECT_TRUE(status.Succeeded()) << status.message;
        return table_.rows;
    }
    std::vector<Row> Atom(const std::string& entries)
    {
        const IntegrationStatus status = Read(R"(<feed xmlns="http://www.w3.org/2005/Atom">)" + entries + "</feed>");
        EXPECT_TRUE(status.Succeeded()) << status.message;
        return table_.rows;
    }

    TemporaryFolder folder_;
    LocalDataSourceReader reader_;
    DataTable table_;
};

TEST_F(FeedReader, RssItemFillsItsColumnsAndCollectsCategories)
{
    // The escaped tag must come back as literal text, and the two categories are joined into one
    // cell.
    const auto rows = Rss("<item><title>T</title><link>L</link><description>&lt;b&gt;D</description>"
                          "<pubDate>P</pubDate><dc:creator>A</dc:creator><guid>G</guid>"
                          "<category>News</category><category>Sports</category></item>");
    EXPECT_EQ(table_.columns, (Row{L"Title", L"Link", L"Description", L"Published", L"Author", L"Id", L"Category",
                                   L"MediaUrl", L"MediaType", L"ImageUrl"}));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0], (Row{L"T", L"L", L"<b>D", L"P", L"A", L"G", L"News, Sports", L"", L"", L""}));
}

TEST_F(FeedReader, AtomLinksByRelationAndFirstComeFields)
{
    // The self link is passed over, and the link without a relation counts as an alternate one, so
    // u2 replaces u1. The enclosure fills the media columns instead. Summary wins over content and
    // published over updated, whichever comes first, as the second entry shows for summary. A
    // category's term is preferred to its text.
    const auto rows = Atom(
        R"(<entry><link rel="self" href="s"/><link rel="alternate" href="u1"/><link href="u2"/>)"
        R"(<link rel="enclosure" href="u3" type="audio/mpeg"/><summary>S</summary><content>C</content>)"
        R"(<updated>U</updated><published>P</published><category term="a"/><category term="b">x</category></entry>)"
        R"(<entry><content>C</content><summary>S</summary><updated>U</updated></entry>)");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0][Link], L"u2");
    EXPECT_EQ(rows[0][MediaUrl], L"u3");
    EXPECT_EQ(rows[0][MediaType], L"audio/mpeg");
    EXPECT_EQ(rows[0][Description], L"S");
    EXPECT_EQ(rows[0][Published], L"P");
    EXPECT_EQ(rows[0][Category], L"a, b");
    EXPECT_EQ(rows[0][ImageUrl], L"");
    EXPECT_EQ(rows[1][Description], L"S");
    EXPECT_EQ(rows[1][Published], L"U");
}

TEST_F(FeedReader, MediaAndImageAddresses)
{
    // An enclosure serves as the image when its type is an image type in lower case, so e2 gives
    // none. A thumbnail takes precedence over the enclosure e3.
    const auto rows =
        Rss(R"(<item><enclosure url="e1" type="image/jpeg"/></item>)"
            R"(<item><enclosure url="e2" type="IMAGE/JPEG"/></item>)"
            R"(<item><enclosure url="e3" type="image/png"/><media:thumbnail url="t"/></item>)"
            R"(<item><media:content url="m" type="video/mp4"/><link>L</link><atom:link href="x"/></item>)");
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0][ImageUrl], L"e1");
    EXPECT_EQ(rows[1][ImageUrl], L"");
    EXPECT_EQ(rows[2][ImageUrl], L"t");
    EXPECT_EQ(rows[3][MediaUrl], L"m");
    EXPECT_EQ(rows[3][MediaType], L"video/mp4");
    EXPECT_EQ(rows[3][Description], L"");
    // The later atom:link has an address but no text, and it replaces the L read before it.
    EXPECT_EQ(rows[3][Link], L"");
}

TEST_F(FeedReader, OtherDocumentsAreRefused)
{
    // Having an item inside is not enough; the document itself must be a feed.
    EXPECT_EQ(Read("<html><item><title>x</title></item></html>").message, L"Select an RSS or Atom feed.");
    const IntegrationStatus broken = Read("<rss><channel>");
    EXPECT_EQ(broken.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(broken.localizationKey, L"native.c3de9738c33d9c48");
    const IntegrationStatus rdf = Read(R"(<rdf:RDF xmlns:rdf="r"><item><title>1</title></item></rdf:RDF>)");
    ASSERT_TRUE(rdf.Succeeded());
    EXPECT_EQ(rdf.message, L"Feed refreshed.");
    EXPECT_EQ(table_.rows.size(), 1U);
    // A feed without items succeeds, and the check after it relies on this read: the columns are
    // there even with no rows.
    EXPECT_TRUE(Rss("").empty());
    EXPECT_EQ(table_.columns.size(), 10U);
}

} // namespace
} // namespace Orvex::Tests::Integrations
