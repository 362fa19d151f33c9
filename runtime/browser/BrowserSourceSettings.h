#pragma once

#include "runtime/browser/BrowserResult.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Orvex::Native::Browser
{

// What a page's script may do with the studio.
enum class BrowserPagePermissionLevel : std::uint32_t
{
    None = 0,
    ReadStatus = 1,
    ReadSceneInfo = 2,
    BasicControl = 3,
    AdvancedControl = 4,
    FullControl = 5,
};

inline constexpr std::wstring_view kBrowserProviderKey = L"Browser";
inline constexpr std::wstring_view kPtzBrowserProviderKey = L"Ptz";
inline constexpr std::wstring_view kBrowserDefaultUrl = L"https://duckduckgo.com/";
inline constexpr std::wstring_view kBrowserBlankUrl = L"about:blank";

struct BrowserSourceSettings
{
    bool localFile = false;
    bool browserPanel = false;
    bool presentation = false;
    bool visualRegions = false;
    std::wstring url = std::wstring(kBrowserDefaultUrl);
    std::filesystem::path localFilePath;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    bool useCustomFrameRate = false;
    std::uint32_t fps = 30;
    std::wstring customCss;
    bool shutdownWhenNotVisible = false;
    bool refreshWhenSceneBecomesActive = false;
    BrowserPagePermissionLevel pagePermissionLevel = BrowserPagePermissionLevel::ReadStatus;
    bool controlAudioViaMixer = false;
    std::uint32_t refreshSerial = 0;
};

struct PtzSourceSettings
{
    std::wstring deviceId;
    std::wstring name = L"PTZ";
    std::wstring deviceType = L"None";
    std::wstring address;
    std::uint32_t port = 0;
    std::wstring username;
    std::wstring password;
    std::uint32_t cameraNumber = 1;
    std::wstring previewAddress;
    std::uint32_t ptzSpeed = 12;
    std::uint32_t ptzZoomSpeed = 3;
};

// Settings are read from the end of the list: the last entry of a key wins, and only
// that entry is looked at. Missing, mistyped and out-of-range values give defaults.
BrowserSourceSettings
BrowserSourceSettingsFromProviderSettings(const Runtime::Providers::SourceProviderSettings& settings);
PtzSourceSettings PtzSourceSettingsFromProviderSettings(const Runtime::Providers::SourceProviderSettings& settings);

// The text of a text or path entry, else the fallback; texts are not trimmed.
std::wstring TextSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                         std::wstring fallback);

// The default port of a PTZ device type (compared exactly), 0 for unknown types.
std::uint32_t DefaultPtzPort(std::wstring_view deviceType);

BrowserResult ValidateBrowserSourceSettings(const BrowserSourceSettings& settings);

Runtime::Providers::SourceProviderSettings BrowserDefaultProviderSettings();
Runtime::Providers::SourceProviderCatalogEntry BuildBrowserSourceProviderCatalogEntry();
Runtime::Providers::SourceProviderCatalogEntry BuildPtzBrowserSourceProviderCatalogEntry();

// Removes one profile folder below the application data folder's "Browser/Profiles";
// ids that could name anything else are refused. A missing folder counts as removed.
bool RemoveBrowserSourceProfile(const std::wstring& profileId);

} // namespace Orvex::Native::Browser
