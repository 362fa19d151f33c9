/*
 * Checks export and import of motion template presets as CSV by running both on real files in a
 * temporary folder. Settings travel as a flat list of key and value records: export turns them
 * into a header plus one row per preset, and import rebuilds the same kind of list from the rows.
 * The helpers build records, move raw bytes to and from disk, and pick the text values of one
 * preset out of an imported list. The cases cover the exact bytes written, a full round trip,
 * tolerant parsing, the reported errors, and old data surviving a failed export.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/presets/MotionTemplatePresetCsv.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
namespace fs = std::filesystem;

SourceSettingRecord Text(const std::wstring& key, const std::wstring& value)
{
    return {key, SettingValue::Text(value)};
}

SourceSettingRecord Int(const std::wstring& key, std::int64_t value)
{
    return {key, SettingValue::Int64(value)};
}

// Binary mode hands back the bytes as stored, so an expectation can tell \n from \r\n. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next call sees the complete file. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Preset i of imported settings as {name, [key, value]...}.
std::vector<std::wstring> Preset(const std::vector<SourceSettingRecord>& settings, int index)
{
    std::vector<std::wstring> out;
    // The trailing dot keeps index 1 from also matching preset.10, and it leaves out preset.count.
    const std::wstring prefix = L"preset." + std::to_wstring(index) + L".";
    for (const SourceSettingRecord& setting : settings)
    {
        // The kind filter drops the integer field.count record, which leaves the name followed by
        // alternating keys and values in import order.
        if (setting.key.starts_with(prefix) && setting.value.kind == SettingValueKind::Text)
        {
            out.push_back(setting.value.textValue);
        }
    }
    return out;
}

// Each test runs on its own fixture object, so files written by one test do not show up in
// another.
class MotionTemplatePresetCsv : public ::testing::Test
{
protected:
    fs::path File(const char* name) const { return folder_.Path() / name; }
    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(MotionTemplatePresetCsv, ExportWritesColumnsFromFieldsAndPresets)
{
    // Column names are trimmed and a blank one is dropped, so the field records give title and
    // Color, and extra is appended because only a preset uses it. The count 2.9 is cut to 2, which
    // leaves out preset.2. TITLE and title share one column regardless of case, and the later
    // value replaces the first.
    const std::vector<SourceSettingRecord> settings = {
        Text(L"field.title", L"x"),
        Text(L"field. Color ", L"x"),
        Text(L"field.", L"ignored"),
        {L"preset.count", SettingValue::Double(2.9)},
        Text(L"preset.0.name", L" Lower, third "),
        Int(L"preset.0.field.count", 3),
        Text(L"preset.0.field.0.key", L"TITLE"),
        Text(L"preset.0.field.0.value", L"Say \"hi\""),
        Text(L"preset.0.field.1.key", L"extra"),
        Text(L"preset.0.field.1.value", L"line\nbreak"),
        Text(L"preset.0.field.2.key", L"title"),
        Text(L"preset.0.field.2.value", L" last wins "),
        Text(L"preset.1.name", L"Plain"),
        Text(L"preset.2.name", L"Beyond the count"),
    };
    // Nothing here creates the out folder, so the export has to create it.
    const fs::path file = File("out/presets.csv");
    ASSERT_TRUE(ExportMotionTemplateSourcePresetCsv(file, settings).Succeeded());
    // The preset name loses its outer spaces while the field value keeps them. Quotes appear only
    // around cells with a comma or line break, and Plain has no fields, so its three other cells
    // stay empty.
    EXPECT_EQ(ReadFile(file), "Preset,title,Color,extra\n"
                              "\"Lower, third\", last wins ,,\"line\nbreak\"\n"
                              "Plain,,,\n");
}

TEST_F(MotionTemplatePresetCsv, CommasQuotesAndLineBreaksRoundTrip)
{
    const std::vector<std::wstring> values = {L"a,b", L"say \"x\"", L"two\r\nlines", L"  spaced  ", L"é"};
    // The records are listed in the order import produces them, count, name, field count, then key
    // and value pairs, because the final comparison is sensitive to order.
    std::vector<SourceSettingRecord> settings = {Int(L"preset.count", 1), Text(L"preset.0.name", L"One"),
                                                 Int(L"preset.0.field.count", static_cast<std::int64_t>(values.size()))};
    for (std::size_t j = 0; j < values.size(); ++j)
    {
        settings.push_back(Text(L"preset.0.field." + std::to_wstring(j) + L".key", L"k" + std::to_wstring(j)));
        settings.push_back(Text(L"preset.0.field." + std::to_wstring(j) + L".value", values[j]));
    }
    const fs::path file = File("round.csv");
    ASSERT_TRUE(ExportMotionTemplateSourcePresetCsv(file, settings).Succeeded());
    std::vector<SourceSettingRecord> imported;
    ASSERT_TRUE(ImportMotionTemplateSourcePresetCsv(file, imported).Succeeded());
    EXPECT_EQ(imported, settings);
}

TEST_F(MotionTemplatePresetCsv, ImportReadsTheNameColumnAndFillsMissingCells)
{
    const fs::path file = File("in.csv");
    // The header mixes case and padding around PRESET and ends in an unnamed column, and the rows
    // end in \r\n, \r or \n. The unnamed column and the surplus cell are dropped, and the row of
    // blank cells is skipped.
    WriteFile(file, "Name, PRESET ,Color,\r\n"
                    "a,First,red,ignored,beyond\r"
                    " , ,\n"
                    "b\n"
                    "c,\"\",\"bl\"\"ue\"\n");
    // The stale record shows that import replaces the list instead of appending to it.
    std::vector<SourceSettingRecord> settings = {Text(L"stale", L"x")};
    ASSERT_TRUE(ImportMotionTemplateSourcePresetCsv(file, settings).Succeeded());
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(settings[0], Int(L"preset.count", 3));
    EXPECT_EQ(Preset(settings, 0), (std::vector<std::wstring>{L"First", L"Name", L"a", L"Color", L"red"}));
    // Row b has neither a name nor a colour cell. Its fallback name counts kept presets starting
    // at 1, so it becomes Preset 2 although it is the third data row.
    EXPECT_EQ(Preset(settings, 1), (std::vector<std::wstring>{L"Preset 2", L"Name", L"b", L"Color", L""}));
    EXPECT_EQ(Preset(settings, 2), (std::vector<std::wstring>{L"Preset 3", L"Name", L"c", L"Color", L"bl\"ue"}));
    EXPECT_EQ(settings[2], Int(L"preset.0.field.count", 2));

    // Without a "Preset" header the first column names the presets; a byte-order mark
    // stays part of the first cell.
    WriteFile(file, "\xEF\xBB\xBFTitle,Color\nHello,red\n");
    ASSERT_TRUE(ImportMotionTemplateSourcePresetCsv(file, settings).Succeeded());
    EXPECT_EQ(Preset(settings, 0), (std::vector<std::wstring>{L"Hello", L"Color", L"red"}));
}

TEST_F(MotionTemplatePresetCsv, ReportsEachFailure)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        CoreErrorCode code;
        const wchar_t* key;
    };
    const fs::path file = File("bad.csv");
    // The byte C3 opens a two-byte UTF-8 sequence, and the bracket after it is no valid
    // continuation.
    for (const Case& item : {Case{"empty file", "", CoreErrorCode::InvalidArgument, L"native.d8ef70d702c0bb0c"},
                             Case{"blank cells", " , \n\t\n", CoreErrorCode::InvalidArgument, L"native.d8ef70d702c0bb0c"},
                             Case{"header only", "Preset,Color\n\n", CoreErrorCode::InvalidArgument,
                                  L"native.fb49c04e7024e9a6"},
                             Case{"bad UTF-8", "Preset\n\xC3(\n", CoreErrorCode::InvalidArgument,
                                  L"native.9376d96034641299"}})
    {
        WriteFile(file, item.bytes);
        std::vector<SourceSettingRecord> settings = {Text(L"stale", L"x")};
        const CoreResult result = ImportMotionTemplateSourcePresetCsv(file, settings);
        EXPECT_EQ(result.code, item.code) << item.name;
        EXPECT_EQ(result.messageKey, item.key) << item.name;
        // A failed import leaves the list empty, so a caller cannot mistake old records for the
        // result.
        EXPECT_TRUE(settings.empty()) << item.name;
    }
    std::vector<SourceSettingRecord> settings;
    EXPECT_EQ(ImportMotionTemplateSourcePresetCsv(File("missing.csv"), settings).messageKey, L"native.89382cacd3c410bb");
    EXPECT_EQ(ImportMotionTemplateSourcePresetCsv({}, settings).code, CoreErrorCode::InvalidArgument);

    // A name of only spaces does not count as a preset. The path is empty in both exports, and the
    // second supplies a usable name so that the path is what gets rejected.
    const std::vector<SourceSettingRecord> unnamed = {Int(L"preset.count", 1), Text(L"preset.0.name", L"  ")};
    const CoreResult none = ExportMotionTemplateSourcePresetCsv({}, unnamed);
    EXPECT_EQ(none.messageKey, L"native.a4e5d943cf306f07");
    const std::vector<SourceSettingRecord> named = {Int(L"preset.count", 1), Text(L"preset.0.name", L"One")};
    EXPECT_EQ(ExportMotionTemplateSourcePresetCsv({}, named).code, CoreErrorCode::InvalidArgument);
}

TEST_F(MotionTemplatePresetCsv, AFailingExportKeepsThePreviousFile)
{
    const fs::path file = File("keep.csv");
    WriteFile(file, "Preset\nOld\n");
    // A lone surrogate cannot be written as UTF-8.
    std::wstring broken = L"x";
    broken.push_back(static_cast<wchar_t>(0xD800));
    const std::vector<SourceSettingRecord> settings = {Int(L"preset.count", 1), Text(L"preset.0.name", broken)};
    const CoreResult result = ExportMotionTemplateSourcePresetCsv(file, settings);
    EXPECT_EQ(result.code, CoreErrorCode::StorageFailed);
    EXPECT_EQ(result.messageKey, L"native.57c90323b6070a11");
    EXPECT_EQ(ReadFile(file), "Preset\nOld\n");

    // A folder in the way of the target cannot be replaced either.
    const fs::path folder = File("folder.csv");
    fs::create_directory(folder);
    // The file inside shows that a refused export leaves the folder's contents alone.
    fs::path inside = folder / "kept.txt";
    WriteFile(inside, "kept");
    EXPECT_TRUE(ExportMotionTemplateSourcePresetCsv(folder, {Int(L"preset.count", 1), Text(L"preset.0.name", L"A")})
                    .Failed());
    EXPECT_EQ(ReadFile(inside), "kept");

    // A parent that is a file cannot be created.
    const CoreResult parent =
        ExportMotionTemplateSourcePresetCsv(file / "sub.csv", {Int(L"preset.count", 1), Text(L"preset.0.name", L"A")});
    EXPECT_EQ(parent.messageKey, L"native.f025824bd847da8f");
    EXPECT_EQ(ReadFile(file), "Preset\nOld\n");
}

} // namespace
