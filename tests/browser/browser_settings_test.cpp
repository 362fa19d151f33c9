#include "foundation/text/Paths.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Runtime::Providers::SourceProviderSetting;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;

SourceProviderSetting Int(std::wstring key, std::int64_t value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Int64;
    s.intValue = value;
    return s;
}

SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Text;
    s.textValue = std::move(value);
    return s;
}

SourceProviderSetting Bool(std::wstring key, bool value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Boolean;
    s.boolValue = value;
    return s;
}

TEST(BrowserSettings, NumbersAreReadFromTheLastEntryAndBounded)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings settings;
        std::uint32_t BrowserSourceSettings::*field;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"later width wins", {Int(L"width", 800), Int(L"width", 1200)}, &BrowserSourceSettings::width, 1200},
        {"later mistyped width", {Int(L"width", 1200), Text(L"width", L"800")}, &BrowserSourceSettings::width, 1920},
        {"width 0", {Int(L"width", 0)}, &BrowserSourceSettings::width, 1},
        {"width 10000", {Int(L"width", 10000)}, &BrowserSourceSettings::width, 8192},
        {"width -5", {Int(L"width", -5)}, &BrowserSourceSettings::width, 1920},
        {"height above 32 bits", {Int(L"height", 4294967296ll)}, &BrowserSourceSettings::height, 1080},
        {"fps 0", {Int(L"fps", 0)}, &BrowserSourceSettings::fps, 1},
        {"fps 500", {Int(L"fps", 500)}, &BrowserSourceSettings::fps, 120},
        {"refresh serial above 32 bits",
         {Int(L"refreshSerial", 4294967296ll)},
         &BrowserSourceSettings::refreshSerial,
         0},
        {"refresh serial at 32 bits",
         {Int(L"refreshSerial", 4294967295ll)},
         &BrowserSourceSettings::refreshSerial,
         4294967295u},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(BrowserSourceSettingsFromProviderSettings(row.settings).*row.field, row.expected) << row.name;
    }
    EXPECT_EQ(BrowserSourceSettingsFromProviderSettings({Int(L"pagePermissionLevel", 0)}).pagePermissionLevel,
              BrowserPagePermissionLevel::None);
    EXPECT_EQ(BrowserSourceSettingsFromProviderSettings({Int(L"pagePermissionLevel", 9)}).pagePermissionLevel,
              BrowserPagePermissionLevel::FullControl);
    const BrowserSourceSettings flags = BrowserSourceSettingsFromProviderSettings(
        {Bool(L"localFile", true), Int(L"localFile", 0), Bool(L"browserPanel", true), Text(L"url", L" x ")});
    EXPECT_FALSE(flags.localFile);
    EXPECT_TRUE(flags.browserPanel);
    EXPECT_EQ(flags.url, L" x ");
}

TEST(BrowserSettings, PtzSettingsTakeTheirDeviceTypesPortAndBounds)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings settings;
        std::uint32_t PtzSourceSettings::*field;
        std::uint32_t expected;
    };
    const SourceProviderSetting sony = Text(L"deviceType", L"SonyViscaOverIp");
    const Case cases[] = {
        {"type without port", {sony}, &PtzSourceSettings::port, 52381},
        {"port 0", {sony, Int(L"port", 0)}, &PtzSourceSettings::port, 52381},
        {"port 70000", {sony, Int(L"port", 70000)}, &PtzSourceSettings::port, 65535},
        {"port 8080", {sony, Int(L"port", 8080)}, &PtzSourceSettings::port, 8080},
        {"type in lower case", {Text(L"deviceType", L"sonyviscaoverip")}, &PtzSourceSettings::port, 0},
        {"zoom camera", {Text(L"deviceType", L"PtzOpticsZCam")}, &PtzSourceSettings::port, 80},
        {"camera 0", {Int(L"cameraNumber", 0)}, &PtzSourceSettings::cameraNumber, 1},
        {"camera 9", {Int(L"cameraNumber", 9)}, &PtzSourceSettings::cameraNumber, 7},
        {"speed 0", {Int(L"ptzSpeed", 0)}, &PtzSourceSettings::ptzSpeed, 1},
        {"speed 30", {Int(L"ptzSpeed", 30)}, &PtzSourceSettings::ptzSpeed, 24},
        {"zoom speed 0", {Int(L"ptzZoomSpeed", 0)}, &PtzSourceSettings::ptzZoomSpeed, 0},
        {"zoom speed 9", {Int(L"ptzZoomSpeed", 9)}, &PtzSourceSettings::ptzZoomSpeed, 7},
    };
    for (const Case& row : cases)
    {
        EXPECT_EQ(PtzSourceSettingsFromProviderSettings(row.settings).*row.field, row.expected) << row.name;
    }
}

TEST(BrowserSettings, PageAddressesNeedAnAcceptedScheme)
{
    struct Case
    {
        std::wstring url;
        bool accepted;
    };
    const Case cases[] = {
        {L"ABOUT:BLANK", true},
        {L"about:blank#top", false},
        {L"HTTPS://example.test/", true},
        {L"ftp://example.test/", false},
        {L"example.test:8080", false},
        {L":8080", false},
        {L"http:anything", true},
        {L" https://example.test/", false},
        {L"", false},
        {L"file:///tmp/page.html", true},
        {L"ht tp://x", false},
    };
    for (const Case& row : cases)
    {
        BrowserSourceSettings settings;
        settings.url = row.url;
        const BrowserResult result = ValidateBrowserSourceSettings(settings);
        EXPECT_EQ(result.Succeeded(), row.accepted) << std::string(row.url.begin(), row.url.end());
        if (!row.accepted)
        {
            // The key's own text names a URL, so the generic sentence stands in for it.
            EXPECT_EQ(result.code, BrowserErrorCode::InvalidRequest);
            EXPECT_EQ(result.messageKey, L"status.6150281d35b19877");
        }
    }
}

TEST(BrowserSettings, SizesFrameRatesAndLocalFilesAreValidated)
{
    Orvex::Tests::TemporaryFolder folder;
    BrowserSourceSettings settings;
    settings.width = 0;
    EXPECT_EQ(ValidateBrowserSourceSettings(settings).messageKey, L"native.64465e4d452fc66a");
    settings.width = 1920;
    settings.fps = 121;
    EXPECT_EQ(ValidateBrowserSourceSettings(settings).messageKey, L"native.c22af895f4419d66");
    settings.fps = 30;
    settings.localFile = true;
    settings.url.clear();
    const BrowserResult empty = ValidateBrowserSourceSettings(settings);
    EXPECT_EQ(empty.code, BrowserErrorCode::InvalidRequest);
    EXPECT_EQ(empty.message, L"Browser request could not be applied.");
    settings.localFilePath = folder.Path();
    EXPECT_TRUE(ValidateBrowserSourceSettings(settings).Succeeded());
    settings.localFilePath = folder.Path() / "missing.html";
    const BrowserResult missing = ValidateBrowserSourceSettings(settings);
    EXPECT_EQ(missing.code, BrowserErrorCode::FileNotFound);
    EXPECT_EQ(missing.messageKey, L"native.a4e084704066e225");
    EXPECT_EQ(missing.detail, Orvex::Native::Core::Paths::ToWideText(settings.localFilePath));
}

TEST(BrowserSettings, DefaultsAndCatalogEntriesListTheirSettingsInOrder)
{
    const auto browser = BuildBrowserSourceProviderCatalogEntry();
    EXPECT_EQ(browser.providerKey, L"Browser");
    EXPECT_EQ(browser.sourceTypeValue, 5u);
    EXPECT_EQ(browser.capabilities, 0x17u);
    ASSERT_EQ(browser.defaultSettings.size(), 14u);
    EXPECT_EQ(browser.defaultSettings[1].key, L"url");
    EXPECT_EQ(browser.defaultSettings[1].textValue, kBrowserDefaultUrl);
    EXPECT_EQ(browser.defaultSettings[13].key, L"refreshSerial");
    // The defaults read back as the default record.
    const BrowserSourceSettings read = BrowserSourceSettingsFromProviderSettings(browser.defaultSettings);
    EXPECT_EQ(read.width, 1920u);
    EXPECT_EQ(read.pagePermissionLevel, BrowserPagePermissionLevel::ReadStatus);
    EXPECT_TRUE(ValidateBrowserSourceSettings(read).Succeeded());

    const auto ptz = BuildPtzBrowserSourceProviderCatalogEntry();
    EXPECT_EQ(ptz.providerKey, L"Ptz");
    EXPECT_EQ(ptz.displayName, L"PTZ");
    EXPECT_EQ(ptz.sourceTypeValue, 41u);
    ASSERT_EQ(ptz.defaultSettings.size(), 25u);
    EXPECT_EQ(ptz.defaultSettings[1].key, L"url");
    EXPECT_EQ(ptz.defaultSettings[1].kind, SourceProviderSettingKind::Text);
    EXPECT_TRUE(ptz.defaultSettings[1].textValue.empty());
    EXPECT_EQ(ptz.defaultSettings[22].key, L"previewAddress");
    EXPECT_EQ(ptz.defaultSettings[24].key, L"ptzZoomSpeed");
}

TEST(BrowserSettings, ProfileRemovalStaysInsideTheProfilesFolder)
{
    const std::filesystem::path profiles =
        Orvex::Native::Core::Paths::ResolveApplicationDataPath({L"Browser", L"Profiles"});
    std::filesystem::create_directories(profiles / "kept");
    std::filesystem::create_directories(profiles / "gone" / "Cache");
    std::ofstream(profiles / "gone" / "Cache" / "data") << "x";
    for (const std::wstring id : {L"", L".", L"..", L"a/b", L"a:b", L"a\\b"})
    {
        EXPECT_FALSE(RemoveBrowserSourceProfile(id)) << std::string(id.begin(), id.end());
    }
    EXPECT_TRUE(std::filesystem::exists(profiles / "kept"));
    EXPECT_TRUE(RemoveBrowserSourceProfile(L"gone"));
    EXPECT_FALSE(std::filesystem::exists(profiles / "gone"));
    EXPECT_TRUE(RemoveBrowserSourceProfile(L"never-made"));
    EXPECT_TRUE(std::filesystem::exists(profiles / "kept"));
}

} // namespace
