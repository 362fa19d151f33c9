#include "browser-common/OBrowserText.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

namespace
{

namespace fs = std::filesystem;
namespace Content = Orvex::Native::Runtime::OBrowserContent;
namespace Providers = Orvex::Native::Runtime::Providers;
using Orvex::Native::Core::ContentImportKind;
using Orvex::Native::Core::SettingValueKind;
using Orvex::Tests::TemporaryFolder;

void WriteFile(const fs::path& path, std::string_view bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(OBrowserContentImport, SafeExtensionsKeepOnlyShortPlainExtensionsInLowerCase)
{
    const std::pair<std::wstring_view, std::wstring_view> cases[] = {
        {L"Clip.MP4", L".mp4"},           {L"clip", L".bin"},        {L"a.verylongextension", L".bin"},
        {L"photo.final.JPEG", L".jpeg"},   {L"x.tar-gz", L".bin"},    {L"x.123456789012", L".bin"},
        {L"x.12345678901", L".12345678901"}, {L"x.ü", L".bin"},      {L".hidden", L".bin"},
        {L"dir.v2/clip", L".bin"},         {L"dir/clip.Ogg", L".ogg"}, {L"..", L".bin"},
    };
    for (const auto& [name, extension] : cases)
    {
        EXPECT_EQ(Content::SafeExtension(name), extension) << Orvex::Native::Core::OBrowser::Utf8(name);
    }
}

TEST(OBrowserContentImport, APreparedFileKeepsItsExtensionOnlyForMediaOfTheImportedKind)
{
    struct Case
    {
        std::wstring_view source;
        ContentImportKind kind;
        std::wstring_view prepared;
    };
    const Case cases[] = {
        {L"song.mp4", ContentImportKind::Video, L".mp4"}, {L"song.mp4", ContentImportKind::Audio, L".m4a"},
        {L"clip.MOV", ContentImportKind::Video, L".mov"}, {L"clip.xyz", ContentImportKind::Video, L".mp4"},
        {L"tune.FLAC", ContentImportKind::Audio, L".flac"}, {L"tune.webm", ContentImportKind::Audio, L".m4a"},
        {L"incoming", ContentImportKind::Video, L".mp4"},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(Content::PreparedExtension(row.source, row.kind), row.prepared) << Orvex::Native::Core::OBrowser::Utf8(row.source);
    }
}

TEST(OBrowserContentImport, ContentFoldersAreNewRandomFoldersOfAnAbsoluteDownloadFolder)
{
    TemporaryFolder root;
    const fs::path downloads = root.Path() / "not" / "yet" / "there";
    const fs::path first = Content::ClaimContentDirectory(downloads);
    const fs::path second = Content::ClaimContentDirectory(downloads);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second})
    {
        EXPECT_EQ(folder.parent_path(), downloads);
        EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex("obrowser_[0-9a-f]{32}")));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
    EXPECT_TRUE(Content::ClaimContentDirectory("relative/downloads").empty());
    EXPECT_FALSE(fs::exists("relative"));
    WriteFile(root.Path() / "file");
    EXPECT_TRUE(Content::ClaimContentDirectory(root.Path() / "file").empty()) << "a file is no download folder";
}

TEST(OBrowserContentImport, CleaningRemovesOnlyTheWorkersFilesAndTheDownloadBesideThem)
{
    TemporaryFolder root;
    const fs::path folder = Content::ClaimContentDirectory(root.Path());
    for (const char* name : {"media.png", "media.mp4", "media.opus", "prepared.part", "incoming.jpg",
                             "incoming.jpg.crdownload"})
    {
        WriteFile(folder / name);
    }
    const fs::path outside = root.Path() / "incoming.jpg";
    WriteFile(outside);
    EXPECT_TRUE(Content::CleanContentDirectory(folder, folder / "incoming.jpg"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(outside));

    // A secondary file outside the folder is not ours; an unknown file keeps the folder.
    const fs::path kept = Content::ClaimContentDirectory(root.Path());
    WriteFile(kept / "media.mov");
    WriteFile(kept / "notes.txt");
    EXPECT_FALSE(Content::CleanContentDirectory(kept, outside));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(kept / "notes.txt"));
    EXPECT_FALSE(fs::exists(kept / "media.mov"));
    fs::remove(kept / "notes.txt");
    EXPECT_TRUE(Content::CleanContentDirectory(kept, {}));
    EXPECT_TRUE(Content::CleanContentDirectory({}, outside)) << "no folder needs no cleaning";
    EXPECT_TRUE(fs::exists(outside));
}

TEST(OBrowserContentImport, PageTitlesBecomeSafeFileNames)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Talk", L"Talk"},
        {L"Vortrag über Klänge", L"Vortrag über Klänge"},
        {L"a/b:c", L"a_b_c"},
        {L" . .. ", L"Video"},
        {L"", L"Video"},
        {L"<>:\\/\"|?*", L"_________"},
        {std::wstring(L"tab\there"), L"tab_here"},
        {L"Ends with dots...", L"Ends with dots"},
        {std::wstring(300, L'a'), std::wstring(100, L'a')},
        {std::wstring(99, L'a') + L" .x", std::wstring(99, L'a')},
    };
    for (const auto& [title, name] : cases)
    {
        EXPECT_EQ(Content::DownloadBaseName(title), name) << Orvex::Native::Core::OBrowser::Utf8(title);
    }
}

TEST(OBrowserContentImport, ADownloadOnlySaveTakesTheFirstFreeNumberedName)
{
    TemporaryFolder root;
    const fs::path prepared = root.Path() / "media.mp4";
    WriteFile(root.Path() / "Talk.mp4", "old");
    WriteFile(root.Path() / "Talk (2).mp4", "old");
    WriteFile(prepared, "new");
    const fs::path saved = Content::SaveIntoDownloadFolder(prepared, root.Path(), L"Talk");
    EXPECT_EQ(saved, root.Path() / "Talk (3).mp4");
    EXPECT_FALSE(fs::exists(prepared));
    std::ifstream in(saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    std::ifstream old(root.Path() / "Talk.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");

    WriteFile(prepared, "new");
    EXPECT_EQ(Content::SaveIntoDownloadFolder(prepared, root.Path(), L"Über: Klang"),
              root.Path() / "\xC3\x9C" "ber_ Klang.mp4");

    // A folder of that name is occupied too; the first save of a page is its bare title.
    fs::create_directory(root.Path() / "Video.webm");
    WriteFile(root.Path() / "media.webm");
    EXPECT_EQ(Content::SaveIntoDownloadFolder(root.Path() / "media.webm", root.Path(), L" . "),
              root.Path() / "Video (2).webm");
}

TEST(OBrowserContentImport, ADownloadOnlySaveGivesUpAfterAHundredTakenNames)
{
    TemporaryFolder root;
    WriteFile(root.Path() / "Talk.mp4");
    for (int n = 2; n <= 100; ++n)
    {
        WriteFile(root.Path() / ("Talk (" + std::to_string(n) + ").mp4"));
    }
    WriteFile(root.Path() / "media.mp4");
    EXPECT_TRUE(Content::SaveIntoDownloadFolder(root.Path() / "media.mp4", root.Path(), L"Talk").empty());
    EXPECT_TRUE(fs::exists(root.Path() / "media.mp4"));
    // A missing download folder is a failure, not a reason to try other names.
    EXPECT_TRUE(Content::SaveIntoDownloadFolder(root.Path() / "media.mp4", root.Path() / "gone", L"x").empty());
}

class DefaultsFactory final : public Providers::ISourceProviderFactory
{
public:
    explicit DefaultsFactory(Providers::SourceProviderSettings defaults) { entry_.defaultSettings = std::move(defaults); }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    std::unique_ptr<Providers::ISourceProviderInstance> CreateProvider(const Providers::SourceProviderCreateContext&) override
    {
        return nullptr;
    }

private:
    Providers::SourceProviderCatalogEntry entry_{L"Image", L"Image", L"Image", 2, 1, 0, 0, {}};
};

Providers::SourceProviderSetting Setting(std::wstring key, Providers::SourceProviderSettingKind kind)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    setting.boolValue = true;
    setting.intValue = -7;
    setting.doubleValue = 2.5;
    setting.textValue = L"text";
    setting.colorValue = 0xFF00FF80u;
    return setting;
}

TEST(OBrowserContentImport, ProviderDefaultsBecomeSettingRecordsByKind)
{
    using Kind = Providers::SourceProviderSettingKind;
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(catalog
                    .RegisterProvider(std::make_shared<DefaultsFactory>(Providers::SourceProviderSettings{
                        Setting(L"b", Kind::Boolean), Setting(L"i", Kind::Int64), Setting(L"d", Kind::Double),
                        Setting(L"t", Kind::Text), Setting(L"p", Kind::Path), Setting(L"c", Kind::Color)}))
                    .Succeeded());
    std::vector<Orvex::Native::Core::SourceSettingRecord> records;
    ASSERT_TRUE(Content::ProviderDefaults(catalog, L"Image", records));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].value.kind, SettingValueKind::Boolean);
    EXPECT_TRUE(records[0].value.booleanValue);
    EXPECT_EQ(records[1].value.kind, SettingValueKind::Int64);
    EXPECT_EQ(records[1].value.int64Value, -7);
    EXPECT_EQ(records[2].value.kind, SettingValueKind::Double);
    EXPECT_EQ(records[2].value.doubleValue, 2.5);
    EXPECT_EQ(records[3].value.textValue, L"text");
    EXPECT_EQ(records[4].value.kind, SettingValueKind::Text);
    EXPECT_EQ(records[5].key, L"c");
    EXPECT_EQ(records[5].value.kind, SettingValueKind::Int64);
    EXPECT_EQ(records[5].value.int64Value, 0xFF00FF80LL);

    records.clear();
    EXPECT_FALSE(Content::ProviderDefaults(catalog, L"image", records)) << "provider keys compare exactly";
    EXPECT_TRUE(records.empty());
}

TEST(OBrowserContentImport, AProviderDefaultOfUnknownKindStopsTheCopyThere)
{
    using Kind = Providers::SourceProviderSettingKind;
    Providers::SourceProviderCatalog catalog(false);
    ASSERT_TRUE(catalog
                    .RegisterProvider(std::make_shared<DefaultsFactory>(Providers::SourceProviderSettings{
                        Setting(L"first", Kind::Text), Setting(L"odd", Kind::None), Setting(L"last", Kind::Text)}))
                    .Succeeded());
    std::vector<Orvex::Native::Core::SourceSettingRecord> records;
    EXPECT_FALSE(Content::ProviderDefaults(catalog, L"Image", records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].key, L"first");
}

TEST(OBrowserContentImport, ActionsAreWrittenAsCompactJsonWithQuotedTexts)
{
    Orvex::Native::Core::ContentImportAction action;
    action.sceneId = L"scene \"1\"";
    action.sourceId = L"";
    action.providerKey = L"Image";
    action.name = L"Bühne";
    action.append = true;
    action.fieldKey = L"line\n";
    action.fieldName = L"Title";
    EXPECT_EQ(Content::ActionJson(action),
              "{\"sceneId\":\"scene \\\"1\\\"\",\"sourceId\":\"\",\"providerKey\":\"Image\",\"name\":\"B\xC3\xBChne\","
              "\"fieldKey\":\"line\\n\",\"fieldName\":\"Title\",\"append\":true}");
}

} // namespace
