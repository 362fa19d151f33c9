/*
 * Builds small workbook packages in memory as maps from part name to XML, zips them with libzip
 * and checks what LocalDataSourceReader makes of them. The XML builders feed OneSheet, and a test
 * changes or erases entries of that map before Read writes the archive and passes its path to
 * ReadFile. Files that do not come from such a map go to ReadFile directly. Reads within one test
 * fill the same table, so expectations on it concern the latest read. Messages and localization
 * keys are compared exactly, so a change to either in the reader has to be repeated here.
 */
#include "runtime/integrations/LocalDataSourceReader.h"
#include "tests/integrations/integrations_test_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <map>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Names = std::vector<std::wstring>;
using Rows = std::vector<std::vector<std::wstring>>;
using Parts = std::map<std::string, std::string>;

// The workbook, shared strings and worksheet builders all declare this namespace; the two
// relationship namespaces are written out where they are needed.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Takes pairs of sheet name and relationship id. Each sheet gets sheetId 1, so only r:id ties a
// sheet to its part. The texts go in unescaped and must already be valid inside an XML attribute.
std::string WorkbookXml(const std::vector<std::pair<std::string, std::string>>& sheets)
{
    std::string xml = std::string("<workbook xmlns=\"") + kMain +
                      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    for (const auto& [name, id] : sheets)
    {
        xml += "<sheet name=\"" + name + "\" sheetId=\"1\" r:id=\"" + id + "\"/>";
    }
    return xml + "</sheets></workbook>";
}

// Takes pairs of relationship id and target. `extra` is raw XML placed after the generated
// entries, for a relationship with attributes this builder does not write, such as TargetMode.
std::string RelationshipsXml(const std::vector<std::pair<std::string, std::string>>& targets,
                             const std::string& extra = {})
{
    std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& [id, target] : targets)
    {
        xml += "<Relationship Id=\"" + id + "\" Type=\"ws\" Target=\"" + target + "\"/>";
    }
    return xml + extra + "</Relationships>";
}

// A string's position is the index that cells refer to: with Name, Qty and Bolt, a cell of type s
// holding 2 means Bolt.
std::string SharedStringsXml(const std::vector<std::string>& strings)
{
    std::string xml = std::string("<sst xmlns=\"") + kMain + "\">";
    for (const std::string& text : strings)
    {
        xml += "<si><t xml:space=\"preserve\">" + text + "</t></si>";
    }
    return xml + "</sst>";
}

// The rows are inserted as they stand, so a caller can pass broken markup to test the refusal of
// it.
std::string SheetXml(const std::string& rows)
{
    return std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// One sheet "Sheet1" in xl/worksheets/sheet1.xml with the given rows.
Parts OneSheet(const std::string& rows, const std::vector<std::string>& shared = {"Name", "Qty", "Bolt"})
{
    return {{"xl/workbook.xml", WorkbookXml({{"Sheet1", "rId1"}})},
            {"xl/_rels/workbook.xml.rels", RelationshipsXml({{"rId1", "worksheets/sheet1.xml"}})},
            {"xl/sharedStrings.xml", SharedStringsXml(shared)},
            {"xl/worksheets/sheet1.xml", SheetXml(rows)}};
}

// Stores each map entry as one archive member. The assertions return from this function only, so
// after a failure here the calling test still goes on to read the file.
void WriteArchive(const std::filesystem::path& path, const Parts& parts)
{
    int error = 0;
    // Truncating matters because Read reuses one path: a part erased from the map must not survive
    // from the archive of an earlier read in the same test.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, content] : parts)
    {
        // The final 0 leaves the buffer with its owner. libzip reads it as late as zip_close, so
        // the strings in `parts` must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // The members are compressed and written here, so errors in reading the sources or writing the
    // file show up at this call.
    ASSERT_EQ(zip_close(archive), 0);
}

// GoogleTest creates a new fixture for each test, so the folder, reader and table are shared
// between the reads of one test but not between tests.
class WorkbookReader : public testing::Test
{
protected:
    IntegrationStatus Read(const Parts& parts, bool header = true, const std::wstring& selector = {})
    {
        const std::filesystem::path path = folder_.Path() / "book.xlsx";
        WriteArchive(path, parts);
        return ReadFile(path, header, selector);
    }
    // An empty selector leaves the choice of sheet to the reader, which takes the first one.
    IntegrationStatus ReadFile(const std::filesystem::path& path, bool header = true, const std::wstring& selector = {})
    {
        DataSourceDefinition definition = LocalSource(DataSourceKind::Excel, path);
        definition.firstRowIsHeader = header;
        definition.selector = selector;
        return reader_.Read(definition, table_);
    }

    TemporaryFolder folder_;
    LocalDataSourceReader reader_;
    DataTable table_;
};

// Three cells point into the default shared strings, 0, 1 and 2, while B2 has no type and holds
// its value directly. The sheet therefore reads as Name, Qty over Bolt, 5.
const std::string kNameQty = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                             R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>5</v></c></row>)";

TEST_F(WorkbookReader, SharedStringsAndValuesWithAndWithoutAHeader)
{
    const IntegrationStatus status = Read(OneSheet(kNameQty));
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(status.message, L"Workbook refreshed.");
    EXPECT_EQ(table_.columns, (Names{L"Name", L"Qty"}));
    EXPECT_EQ(table_.rows, (Rows{{L"Bolt", L"5"}}));

    // Without a header the names are generated, counting from 1, and the first row stays in the
    // data.
    ASSERT_TRUE(Read(OneSheet(kNameQty), false).Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"Column 1", L"Column 2"}));
    EXPECT_EQ(table_.rows, (Rows{{L"Name", L"Qty"}, {L"Bolt", L"5"}}));
}

TEST_F(WorkbookReader, CellsLandInTheColumnTheirReferenceNames)
{
    // The widest row reaches D, so every row is padded to four columns, and the jump from row 2 to
    // row 10 adds no empty rows. The lower-case b10 does not count as column B: its cell lands
    // first, and the two cells without a reference follow it. Numbers keep their written form, and
    // the runs of an inline string are joined with their spaces.
    const std::string rows =
        R"(<row r="1"><c r="A1"><v>a</v></c><c r="C1"><v>c</v></c></row>)"
        R"(<row r="2"><c r="D2"><v>d</v></c></row>)"
        R"(<row r="10"><c r="b10"><v>lower</v></c><c t="b"><v>1</v></c><c t="b"><v>0</v></c></row>)"
        R"(<row r="11"><c r="A11"><v>3.5E-2</v></c><c r="B11" t="inlineStr"><is><r><t xml:space="preserve">Hello </t></r><r><t>World</t></r></is></c></row>)";
    ASSERT_TRUE(Read(OneSheet(rows), false).Succeeded());
    EXPECT_EQ(table_.columns.size(), 4U);
    EXPECT_EQ(table_.rows, (Rows{{L"a", L"", L"c", L""},
                                 {L"", L"", L"", L"d"},
                                 {L"lower", L"true", L"false", L""},
                                 {L"3.5E-2", L"Hello World", L"", L""}}));

    // XFD is the last accepted column: 24 * 676 + 6 * 26 + 4 = 16384. One cell there is enough to
    // make the table that wide.
    ASSERT_TRUE(Read(OneSheet(R"(<row><c r="XFD1"><v>last</v></c></row>)"), false).Succeeded());
    EXPECT_EQ(table_.columns.size(), 16384U);
    EXPECT_EQ(table_.rows[0].back(), L"last");
}

TEST_F(WorkbookReader, RefusalsOfCellsAndSharedStrings)
{
    struct Case
    {
        std::string rows;
        const wchar_t* key;
    };
    // XFE is column 16385, one past the limit. The other cells fail as shared string indexes: 7 is
    // beyond the three strings, the next is empty, and 1x has a character after its digits. Each
    // fault has its own key.
    const Case cases[] = {
        {R"(<row><c r="XFE1"><v>x</v></c></row>)", L"native.85509de1533114d1"},
        {R"(<row><c r="A1" t="s"><v>7</v></c></row>)", L"native.DataSourceReader.72d415db9386"},
        {R"(<row><c r="A1" t="s"><v></v></c></row>)", L"native.e620eb6b6f43cfe2"},
        {R"(<row><c r="A1" t="s"><v>1x</v></c></row>)", L"native.DataSourceReader.e3801ca6966f"},
    };
    for (const Case& item : cases)
    {
        const IntegrationStatus status = Read(OneSheet(item.rows));
        EXPECT_EQ(status.code, IntegrationStatusCode::InvalidData) << item.rows;
        EXPECT_EQ(status.localizationKey, item.key) << item.rows;
    }
    EXPECT_EQ(Read(OneSheet(R"(<row><c r="XFE1"><v>x</v></c></row>)")).message,
              L"The worksheet contains an invalid column.");
    EXPECT_EQ(Read(OneSheet(R"(<row><c r="A1" t="s"><v>7</v></c></row>)")).message,
              L"The workbook contains an invalid shared string.");

    // With the shared strings part gone, even index 0 is out of range and gives the same message
    // as index 7 above.
    Parts withoutStrings = OneSheet(R"(<row><c r="A1" t="s"><v>0</v></c></row>)");
    withoutStrings.erase("xl/sharedStrings.xml");
    EXPECT_EQ(Read(withoutStrings).message, L"The workbook contains an invalid shared string.");
}

TEST_F(WorkbookReader, SheetChoiceAndRelationshipTargets)
{
    Parts parts = OneSheet(kNameQty);
    parts["xl/workbook.xml"] = WorkbookXml({{"Sheet1", "rId1"}, {"Sheet2", "rId2"}});
    // A relative target is resolved from the xl folder and one with a leading slash from the
    // package root, so both end in xl/worksheets.
    parts["xl/_rels/workbook.xml.rels"] =
        RelationshipsXml({{"rId1", "worksheets/sheet1.xml"}, {"rId2", "/xl/worksheets/second.xml"}});
    parts["xl/worksheets/second.xml"] = SheetXml(R"(<row><c><v>two</v></c></row>)");
    ASSERT_TRUE(Read(parts, true, L"Sheet2").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"two"}));
    ASSERT_TRUE(Read(parts, true, L"").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"Name", L"Qty"}));
    // Sheet names are matched without trimming, so the leading space makes this a different name.
    const IntegrationStatus missing = Read(parts, true, L" Sheet2");
    EXPECT_EQ(missing.code, IntegrationStatusCode::NotFound);
    EXPECT_EQ(missing.message, L"The selected worksheet was not found.");

    // Both targets climb out of the xl folder and end at x.xml in the package root. They are
    // refused for the path itself, with a key of its own.
    for (const std::string& target : {std::string("../x.xml"), std::string("worksheets/../../x.xml")})
    {
        parts["xl/_rels/workbook.xml.rels"] = RelationshipsXml({{"rId2", target}});
        EXPECT_EQ(Read(parts, true, L"Sheet2").localizationKey, L"native.d6a34e7b1732d56d") << target;
    }
    // Two relationships share the id rId2. The external one is passed over, although it comes last
    // and names an existing sheet; had it been used, the columns would be Name and Qty.
    parts["xl/_rels/workbook.xml.rels"] =
        RelationshipsXml({{"rId2", "worksheets/second.xml"}},
                         R"(<Relationship Id="rId2" Type="ws" Target="worksheets/sheet1.xml" TargetMode="External"/>)");
    ASSERT_TRUE(Read(parts, true, L"Sheet2").Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"two"}));
}

TEST_F(WorkbookReader, ArchivesThatAreNotUsableWorkbooks)
{
    EXPECT_EQ(ReadFile(WriteFile(folder_, "plain.xlsx", "just text")).message, L"Excel workbook could not be opened.");
    EXPECT_EQ(ReadFile(WriteFile(folder_, "empty.xlsx", "")).localizationKey, L"native.e6513a89378328f3");

    Parts noWorkbook = OneSheet(kNameQty);
    noWorkbook.erase("xl/workbook.xml");
    EXPECT_EQ(Read(noWorkbook).message, L"Excel workbook is missing required content.");

    // Part names are matched without regard to case, so the workbook is found under its upper-case
    // name.
    Parts upperCase = OneSheet(kNameQty);
    upperCase["XL/WORKBOOK.XML"] = upperCase["xl/workbook.xml"];
    upperCase.erase("xl/workbook.xml");
    EXPECT_TRUE(Read(upperCase).Succeeded());

    Parts oversized = OneSheet(kNameQty);
    // The spaces compress to very little, so it is the unpacked size, 16,777,216 bytes plus the
    // sheet itself, that causes the refusal.
    oversized["xl/worksheets/sheet1.xml"] = SheetXml(kNameQty) + std::string(16777216, ' ');
    const IntegrationStatus expanded = Read(oversized);
    EXPECT_EQ(expanded.code, IntegrationStatusCode::InvalidData);
    EXPECT_EQ(expanded.message, L"The workbook exceeds the supported expanded size.");

    Parts badXml = OneSheet("<row>");
    EXPECT_EQ(Read(badXml).localizationKey, L"native.695ce6ff420be55f");
    std::string many;
    for (int i = 0; i < 50000; ++i)
    {
        many += "<row/>";
    }
    // These 100,000 rows are well formed. With the two elements around them they make 100,002
    // elements, and the reader reports such a document with its message for invalid XML.
    EXPECT_EQ(Read(OneSheet(many + many)).message, L"The workbook contains invalid XML.");
}

TEST_F(WorkbookReader, EmptySheetsAndHeaderOnlySheets)
{
    const IntegrationStatus empty = Read(OneSheet(""));
    ASSERT_TRUE(empty.Succeeded());
    EXPECT_EQ(empty.message, L"Worksheet is empty.");
    EXPECT_TRUE(table_.columns.empty());
    // A header cell without text is named after its position, here the second. The header is the
    // only row, so no data rows remain.
    ASSERT_TRUE(Read(OneSheet(R"(<row><c t="s"><v>0</v></c><c><v></v></c></row>)")).Succeeded());
    EXPECT_EQ(table_.columns, (Names{L"Name", L"Column 2"}));
    EXPECT_TRUE(table_.rows.empty());
}

// Needs /usr/bin/python3 with openpyxl installed; without them the command returns a nonzero value
// and the test fails instead of being skipped.
TEST_F(WorkbookReader, AWorkbookWrittenByARealProducerReadsBack)
{
    const std::filesystem::path path = folder_.Path() / "produced.xlsx";
    const std::filesystem::path script = WriteFile(folder_, "make.py",
                                                   "import sys, openpyxl\n"
                                                   "book = openpyxl.Workbook()\n"
                                                   "sheet = book.active\n"
                                                   "sheet.title = 'Stock'\n"
                                                   "sheet.append(['Name', 'Qty', 'Ok'])\n"
                                                   "sheet.append(['Bolt', 5, True])\n"
                                                   "sheet.append(['Nut', 2.5, False])\n"
                                                   "book.create_sheet('Other')\n"
                                                   "book.save(sys.argv[1])\n");
    // The quotes keep a space in the temporary path from splitting an argument. The script
    // receives the output path as argv[1].
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const IntegrationStatus status = ReadFile(path, true, L"Stock");
    ASSERT_TRUE(status.Succeeded()) << status.message;
    EXPECT_EQ(table_.columns, (Names{L"Name", L"Qty", L"Ok"}));
    EXPECT_EQ(table_.rows, (Rows{{L"Bolt", L"5", L"true"}, {L"Nut", L"2.5", L"false"}}));
    // This sheet was created without cells, so the read must also clear the columns left in the
    // table by the Stock sheet.
    ASSERT_TRUE(ReadFile(path, true, L"Other").Succeeded());
    EXPECT_TRUE(table_.columns.empty());
}

} // namespace
} // namespace Orvex::Tests::Integrations
