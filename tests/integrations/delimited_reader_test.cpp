/*
 * Checks how local CSV, TSV and plain text files become tables, and which input is refused. The
 * fixture writes the content to a file, builds a definition for it and lets the reader fill a
 * shared table, so a test can compare names, cells, status keys and size limits. The table is kept
 * between reads, which means that each read has to replace what the last one left.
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

class DelimitedReader : public testing::Test
{
protected:
    IntegrationStatus Read(std::string_view content, DataSourceKind kind = DataSourceKind::Csv, bool header = true,
                           bool transpose = false)
    {
        DataSourceDefinition definition = LocalSource(kind, WriteFile(folder_, "data.txt", content));
        definition.firstRowIsHeader = header;
        definition.transposeRowsAndColumns = transpose;
        return reader_.Read(definition, table_);
    }

    TemporaryFolder folder_;
    LocalDataSourceReader reader_;
    DataTable table_;
};

// Records(2, 3) gives "x,x,x" twice, each with a line break. One line of 16384 fields is 32768
// bytes, so reserving the full size spares repeated copying while the text grows.
std::string Records(std::size_t records, std::size_t fields)
{
    std::string line;
    for (std::size_t f = 0; f < fields; ++f)
    {
        line += f == 0 ? "x" : ",x";
    }
    line += "\n";
    std::string text;
    text.reserve(line.size() * records);
    for (std::size_t r = 0; r < records; ++r)
    {
        text += line;
    }
    return text;
}

TEST_F(DelimitedReader, HeaderAndPlainColumnNamesAndShortRecords)
{
    ASSERT_TRUE(Read("a,b\r\n1,2\r\n").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"a", L"b"}));
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"2"}}));

    // Without a header the first record stays in the data, and the names are made up from
    // positions.
    const IntegrationStatus plain = Read("a,b\r\n1,2\r\n", DataSourceKind::Csv, false);
    ASSERT_TRUE(plain.Succeeded());
    EXPECT_EQ(plain.message, L"Delimited data-source refreshed.");
    EXPECT_TRUE(plain.localizationKey.empty());
    EXPECT_EQ(table_.columns, (Names{L"Column 1", L"Column 2"}));
    EXPECT_EQ(table_.rows, (Rows{{L"a", L"b"}, {L"1", L"2"}}));

    ASSERT_TRUE(Read("a,b,c\n1\n").Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"", L""}}));
    // The width comes from the widest record, here the first, and not from the last one with its
    // single field.
    ASSERT_TRUE(Read("a,b,c\n1\n", DataSourceKind::Csv, false).Succeeded());
    EXPECT_EQ(table_.columns.back(), L"Column 3");

    ASSERT_TRUE(Read("  Name ,,Name,Column 2\n").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"Name", L"Column 2", L"Name 2", L"Column 2 2"}));
    EXPECT_TRUE(table_.rows.empty());
}

TEST_F(DelimitedReader, QuotingBlankLinesAndSeparators)
{
    // The quoted field keeps its comma, its line break and one of the doubled quotes. The two
    // empty lines vanish, but a line holding a space is a record, and so is a pair of quotes,
    // which gives one empty cell.
    ASSERT_TRUE(Read("h\n\"a\"\"b,\r\nc\"\n\n\n \n\"\"\n", DataSourceKind::Csv).Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"a\"b,\r\nc"}, {L" "}, {L""}}));

    // A comma is ordinary text in TSV, and the last record counts without a closing line break.
    ASSERT_TRUE(Read("a,b\tc\n1,2\t3", DataSourceKind::Tsv).Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"a,b", L"c"}));
    EXPECT_EQ(table_.rows, (Rows{{L"1,2", L"3"}}));

    // The trailing comma opens a second, empty field, which is named by its position.
    ASSERT_TRUE(Read("a,\n1,\n").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"a", L"Column 2"}));

    ASSERT_TRUE(Read("a\rb\rc").Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"b"}, {L"c"}}));
}

TEST_F(DelimitedReader, RefusalsCarryTheirKeys)
{
    struct Case
    {
        std::string content;
        const wchar_t* key;
    };
    // A quote inside an unquoted field, anything between a closing quote and the next separator,
    // even a space, and a quote left open share one key. Content without a single record, whether
    // empty or just blank lines, has another.
    const Case cases[] = {
        {"a,b\"c\n", L"native.1b312921f802a72f"}, {"\"a\" ,b\n", L"native.1b312921f802a72f"},
        {"\"a\"x\n", L"native.1b312921f802a72f"}, {"a,\"open\n", L"native.1b312921f802a72f"},
        {"", L"native.f55df8aa45f4c6b4"},         {"\n\r\n\n", L"native.f55df8aa45f4c6b4"},
    };
    for (const Case& item : cases)
    {
        const IntegrationStatus status = Read(item.content);
        EXPECT_EQ(status.code, IntegrationStatusCode::InvalidData) << item.content;
        EXPECT_EQ(status.localizationKey, item.key) << item.content;
    }
}

TEST_F(DelimitedReader, RecordAndFieldLimits)
{
    // 61 records of 16384 fields are 999424 cells and pass; 62 are 1015808 and fail. The pair
    // further down, 100000 by 10 and by 11, narrows this: exactly one million cells still pass.
    EXPECT_TRUE(Read(Records(61, 16384), DataSourceKind::Csv, false).Succeeded());
    EXPECT_EQ(table_.rows.size(), 61U);
    EXPECT_EQ(table_.columns.size(), 16384U);
    EXPECT_EQ(Read(Records(62, 16384), DataSourceKind::Csv, false).localizationKey,
              L"native.DataSourceReader.bf28f9a55d96");
    // The header is part of the count but not of the rows, hence 60.
    EXPECT_TRUE(Read(Records(61, 16384), DataSourceKind::Csv, true).Succeeded());
    EXPECT_EQ(table_.rows.size(), 60U);
    EXPECT_EQ(Read(Records(1, 16385), DataSourceKind::Csv, false).localizationKey,
              L"native.DataSourceReader.bf28f9a55d96");

    EXPECT_TRUE(Read(Records(100000, 10), DataSourceKind::Csv, false).Succeeded());
    EXPECT_EQ(table_.rows.size(), 100000U);
    EXPECT_EQ(Read(Records(100000, 11), DataSourceKind::Csv, false).localizationKey,
              L"native.DataSourceReader.bf28f9a55d96");
    // Blank lines are left out of the table, yet one after 100000 records is enough to be refused.
    EXPECT_EQ(Read(Records(100000, 1) + "\n", DataSourceKind::Csv, false).localizationKey,
              L"native.DataSourceReader.bf28f9a55d96");
    EXPECT_TRUE(Read(Records(100000, 1), DataSourceKind::Csv, true).Succeeded());
    EXPECT_EQ(table_.rows.size(), 99999U);
}

TEST_F(DelimitedReader, TransposingIsBoundedByTheColumnLimit)
{
    // Each record becomes a column beside the leading Field column, so 16383 records fill the
    // limit of 16384 and one more exceeds it.
    EXPECT_TRUE(Read(Records(16383, 2), DataSourceKind::Csv, false, true).Succeeded());
    EXPECT_EQ(table_.columns.size(), 16384U);
    EXPECT_EQ(table_.rows.size(), 2U);
    const IntegrationStatus refused = Read(Records(16384, 2), DataSourceKind::Csv, false, true);
    EXPECT_EQ(refused.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(refused.message, L"The transposed data exceeds the supported column count.");
    // The previous read left two rows, so this also shows that a refusal clears the table.
    EXPECT_TRUE(table_.rows.empty());
}

TEST_F(DelimitedReader, TextLinesKeepEmptyLinesAndDropOneTrailingCarriageReturn)
{
    const IntegrationStatus status = Read("a\r\n\nb", DataSourceKind::Text);
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(status.message, L"Text data-source refreshed.");
    EXPECT_EQ(table_.columns, (Names{L"Line", L"Text"}));
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"a"}, {L"2", L""}, {L"3", L"b"}}));

    ASSERT_TRUE(Read("x\r", DataSourceKind::Text).Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"x"}}));
    // A lone carriage return stays inside the line here, although it ends a record in CSV. The
    // final line break does not add an empty line.
    ASSERT_TRUE(Read("a\rb\n", DataSourceKind::Text).Succeeded());
    EXPECT_EQ(table_.rows, (Rows{{L"1", L"a\rb"}}));
    ASSERT_TRUE(Read("", DataSourceKind::Text).Succeeded());
    EXPECT_TRUE(table_.rows.empty());

    // 100000 line breaks make 100000 empty lines, which is still accepted; the z starts one line
    // too many.
    EXPECT_TRUE(Read(std::string(100000, '\n'), DataSourceKind::Text).Succeeded());
    EXPECT_EQ(Read(std::string(100000, '\n') + "z", DataSourceKind::Text).localizationKey, L"native.71fe7f7410091bbb");
}

TEST_F(DelimitedReader, DispatchChecksKindPathAndFileBeforeReading)
{
    // This definition has no path either, so getting the kind's own status shows that the kind is
    // checked before the path.
    DataSourceDefinition provider;
    provider.kind = DataSourceKind::Provider;
    EXPECT_EQ(reader_.Read(provider, table_).code, IntegrationStatusCode::ServiceUnavailable);
    provider.kind = static_cast<DataSourceKind>(12);
    EXPECT_EQ(reader_.Read(provider, table_).localizationKey, L"native.3298724bdac42315");

    DataSourceDefinition noPath;
    EXPECT_EQ(reader_.Read(noPath, table_).localizationKey, L"native.309fad7a3bc4af7e");

    // A folder is reported just like a missing file.
    for (const auto& path : {folder_.Path() / "missing.csv", folder_.Path()})
    {
        const IntegrationStatus status = reader_.Read(LocalSource(DataSourceKind::Csv, path), table_);
        EXPECT_EQ(status.code, IntegrationStatusCode::NotFound);
        EXPECT_EQ(status.message, L"Data-source file was not found.");
    }
    // The link itself exists but its target does not, so the check has to follow the link.
    std::filesystem::create_symlink(folder_.Path() / "gone.csv", folder_.Path() / "dangling.csv");
    EXPECT_EQ(reader_.Read(LocalSource(DataSourceKind::Csv, folder_.Path() / "dangling.csv"), table_).code,
              IntegrationStatusCode::NotFound);
}

} // namespace
} // namespace Orvex::Tests::Integrations
