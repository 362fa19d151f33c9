/*
 * Reads browser and PTZ source settings out of the provider framework's key and value lists,
 * checks them and supplies the matching defaults. Reading reports no errors: odd values become
 * fallbacks or are bounded, and the page address or local file is judged later by the validation
 * step, which returns the first problem it meets. The PTZ catalog entry is built on top of the
 * browser entry, so a change to the browser defaults reaches both. Profile removal stands apart
 * and works on the file system alone.
 */
#include "runtime/browser/BrowserSourceSettings.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <system_error>

namespace Orvex::Native::Browser
{
namespace
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Walks the list backwards and returns the first match, or null. The pointer leads into the
// caller's list and is valid only as long as that list is not changed.
const SourceProviderSetting* LastEntry(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (auto it = settings.rbegin(); it != settings.rend(); ++it)
    {
        if (it->key == key)
        {
            return &*it;
        }
    }
    return nullptr;
}

bool BoolValue(const SourceProviderSettings& settings, std::wstring_view key, bool fallback)
{
    const SourceProviderSetting* entry = LastEntry(settings, key);
    return entry != nullptr && entry->kind == SourceProviderSettingKind::Boolean ? entry->boolValue : fallback;
}

// An Int64 entry in 0..2^32-1, bounded to `maximum`; `minimum` raises 0 to 1.
std::uint32_t BoundedValue(const SourceProviderSettings& settings, std::wstring_view key, std::uint32_t fallback,
                           std::uint32_t minimum, std::uint32_t maximum)
{
    const SourceProviderSetting* entry = LastEntry(settings, key);
    // The range is tested before the cast because 4294967297 would otherwise wrap to 1. For a
    // width with fallback 1920 and bounds 1 to 8192, -5 gives 1920, 0 gives 1 and 10000 gives
    // 8192.
    if (entry == nullptr || entry->kind != SourceProviderSettingKind::Int64 || entry->intValue < 0 ||
        entry->intValue > 0xFFFFFFFFll)
    {
        return fallback;
    }
    const auto value = static_cast<std::uint32_t>(entry->intValue);
    return std::max(std::min(value, maximum), minimum);
}

bool IsSchemeCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
}

bool IsAcceptedPageAddress(const std::wstring& url)
{
    if (url.empty())
    {
        return false;
    }
    const std::wstring lowered = Core::Text::AsciiLowered(url);
    // The blank page is matched whole before the scheme test, which does not list "about".
    if (lowered == kBrowserBlankUrl)
    {
        return true;
    }
    const std::size_t colon = lowered.find(L':');
    if (colon == std::wstring::npos || colon == 0)
    {
        return false;
    }
    // The scheme is what precedes the first colon: "localhost:8080" yields "localhost" and is
    // refused, while an upper-case "HTTPS" was lower-cased above and passes.
    const std::wstring_view scheme = std::wstring_view(lowered).substr(0, colon);
    for (const wchar_t c : scheme)
    {
        if (!IsSchemeCharacter(c))
        {
            return false;
        }
    }
    return scheme == L"http" || scheme == L"https" || scheme == L"file";
}

} // namespace

std::wstring TextSetting(const SourceProviderSettings& settings, std::wstring_view key, std::wstring fallback)
{
    const SourceProviderSetting* entry = LastEntry(settings, key);
    if (entry != nullptr &&
        (entry->kind == SourceProviderSettingKind::Text || entry->kind == SourceProviderSettingKind::Path))
    {
        // An entry that is present but empty wins over the fallback, so an empty url stays empty
        // and later fails validation unless a local file is used.
        return entry->textValue;
    }
    return fallback;
}

std::uint32_t DefaultPtzPort(std::wstring_view deviceType)
{
    if (deviceType == L"PtzOpticsZCam")
    {
        return 80;
    }
    if (deviceType == L"ISmartViscaUdp" || deviceType == L"SonyViscaOverIp" || deviceType == L"PtzOpticsViscaUdp")
    {
        return 52381;
    }
    return 0;
}

BrowserSourceSettings BrowserSourceSettingsFromProviderSettings(const SourceProviderSettings& settings)
{
    // The presentation and visualRegions flags are not read from the list and keep the struct's
    // defaults.
    BrowserSourceSettings result;
    result.localFile = BoolValue(settings, L"localFile", false);
    result.browserPanel = BoolValue(settings, L"browserPanel", false);
    result.url = TextSetting(settings, L"url", std::wstring(kBrowserDefaultUrl));
    try
    {
        result.localFilePath = Core::Paths::FromWideText(TextSetting(settings, L"localFilePath", {}));
    }
    catch (const std::exception&)
    {
        // A path that is not Unicode names no file; validation reports it as missing.
        result.localFilePath.clear();
    }
    result.width = BoundedValue(settings, L"width", 1920, 1, 8192);
    result.height = BoundedValue(settings, L"height", 1080, 1, 8192);
    result.useCustomFrameRate = BoolValue(settings, L"useCustomFrameRate", false);
    result.fps = BoundedValue(settings, L"fps", 30, 1, 120);
    result.customCss = TextSetting(settings, L"customCss", {});
    result.shutdownWhenNotVisible = BoolValue(settings, L"shutdownWhenNotVisible", false);
    result.refreshWhenSceneBecomesActive = BoolValue(settings, L"refreshWhenSceneBecomesActive", false);
    result.pagePermissionLevel =
        static_cast<BrowserPagePermissionLevel>(BoundedValue(settings, L"pagePermissionLevel", 1, 0, 5));
    result.controlAudioViaMixer = BoolValue(settings, L"controlAudioViaMixer", false);
    result.refreshSerial = BoundedValue(settings, L"refreshSerial", 0, 0, 0xFFFFFFFFu);
    return result;
}

PtzSourceSettings PtzSourceSettingsFromProviderSettings(const SourceProviderSettings& settings)
{
    PtzSourceSettings result;
    result.deviceId = TextSetting(settings, L"deviceId", {});
    result.name = TextSetting(settings, L"name", L"PTZ");
    result.deviceType = TextSetting(settings, L"deviceType", L"None");
    result.address = TextSetting(settings, L"address", {});
    result.username = TextSetting(settings, L"username", {});
    result.password = TextSetting(settings, L"password", {});
    result.previewAddress = TextSetting(settings, L"previewAddress", {});
    // Port 0 stands for the device type's own default, so the type has to be read first: 0 with
    // "PtzOpticsZCam" becomes 80, with "None" it remains 0.
    const std::uint32_t defaultPort = DefaultPtzPort(result.deviceType);
    const std::uint32_t port = BoundedValue(settings, L"port", defaultPort, 0, 65535);
    result.port = port == 0 ? defaultPort : port;
    result.cameraNumber = BoundedValue(settings, L"cameraNumber", 1, 1, 7);
    result.ptzSpeed = BoundedValue(settings, L"ptzSpeed", 12, 1, 24);
    result.ptzZoomSpeed = BoundedValue(settings, L"ptzZoomSpeed", 3, 0, 7);
    return result;
}

BrowserResult ValidateBrowserSourceSettings(const BrowserSourceSettings& settings)
{
    // Settings read from a provider list are already within these bounds; the checks matter for a
    // struct filled in another way.
    if (settings.width < 1 || settings.width > 8192 || settings.height < 1 || settings.height > 8192)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.64465e4d452fc66a");
    }
    // Checked even when useCustomFrameRate is off.
    if (settings.fps < 1 || settings.fps > 120)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.c22af895f4419d66");
    }
    // A local file source returns before the address test, so its url may hold anything.
    if (settings.localFile)
    {
        if (settings.localFilePath.empty())
        {
            return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.4b0d86dc13a0183f");
        }
        std::error_code error;
        // The link itself is examined, not what it points to, so a symbolic link counts as present
        // even if its target is gone. A missing file can show up in the error or in the status,
        // hence both tests.
        const std::filesystem::file_status status = std::filesystem::symlink_status(settings.localFilePath, error);
        if (error || !std::filesystem::exists(status))
        {
            std::wstring detail;
            try
            {
                // The path passes the detail filter too: one that contains ":\" ends as an empty
                // detail, and a path that cannot be converted is left out.
                detail = Core::Paths::ToWideText(settings.localFilePath);
            }
            catch (const std::exception&)
            {
                detail.clear();
            }
            return MakeLocalizedBrowserResult(BrowserErrorCode::FileNotFound, L"native.a4e084704066e225",
                                              std::move(detail));
        }
        return OkBrowserResult();
    }
    if (!IsAcceptedPageAddress(settings.url))
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.da06f89e73d2bf18");
    }
    return OkBrowserResult();
}

SourceProviderSettings BrowserDefaultProviderSettings()
{
    using namespace Media::Sources;
    // These values repeat the fallbacks of BrowserSourceSettingsFromProviderSettings and the
    // struct's initializers; change them together, or a source with a missing key behaves
    // differently from a freshly created one.
    SourceProviderSettings settings;
    AddBoolDefault(settings, L"localFile", false);
    AddTextDefault(settings, L"url", std::wstring(kBrowserDefaultUrl));
    AddTextDefault(settings, L"localFilePath", {});
    AddIntDefault(settings, L"width", 1920);
    AddIntDefault(settings, L"height", 1080);
    AddBoolDefault(settings, L"useCustomFrameRate", false);
    AddIntDefault(settings, L"fps", 30);
    AddTextDefault(settings, L"customCss", {});
    AddBoolDefault(settings, L"shutdownWhenNotVisible", false);
    AddBoolDefault(settings, L"refreshWhenSceneBecomesActive", false);
    AddIntDefault(settings, L"pagePermissionLevel", 1);
    AddBoolDefault(settings, L"controlAudioViaMixer", false);
    AddBoolDefault(settings, L"browserPanel", false);
    AddIntDefault(settings, L"refreshSerial", 0);
    return settings;
}

Runtime::Providers::SourceProviderCatalogEntry BuildBrowserSourceProviderCatalogEntry()
{
    Runtime::Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = kBrowserProviderKey;
    entry.displayName = L"Browser";
    entry.sourceTypeName = L"Browser";
    entry.sourceTypeValue = 5;
    entry.capabilities = 0x17;
    entry.videoDeliveryFlags = 1;
    entry.audioDeliveryFlags = 4;
    entry.defaultSettings = BrowserDefaultProviderSettings();
    return entry;
}

Runtime::Providers::SourceProviderCatalogEntry BuildPtzBrowserSourceProviderCatalogEntry()
{
    using namespace Media::Sources;
    // What is not overwritten below, such as the capabilities and delivery flags, is inherited
    // from the browser entry.
    Runtime::Providers::SourceProviderCatalogEntry entry = BuildBrowserSourceProviderCatalogEntry();
    entry.providerKey = kPtzBrowserProviderKey;
    entry.displayName = L"PTZ";
    entry.sourceTypeName = L"Ptz";
    entry.sourceTypeValue = 41;
    SourceProviderSettings& settings = entry.defaultSettings;
    AddTextDefault(settings, L"deviceId", {});
    AddTextDefault(settings, L"name", L"PTZ");
    AddTextDefault(settings, L"deviceType", L"None");
    AddTextDefault(settings, L"address", {});
    AddIntDefault(settings, L"port", 0);
    AddTextDefault(settings, L"username", {});
    AddTextDefault(settings, L"password", {});
    AddIntDefault(settings, L"cameraNumber", 1);
    AddTextDefault(settings, L"previewAddress", {});
    // The page of a PTZ source is its preview address, so its own address starts empty.
    const auto url = std::find_if(settings.begin(), settings.end(), [](const auto& s) { return s.key == L"url"; });
    if (url != settings.end())
    {
        *url = {};
        // The reset wiped key and kind along with the address, so both are written again. Working
        // in place keeps the list to one url entry.
        url->key = L"url";
        url->kind = SourceProviderSettingKind::Text;
    }
    else
    {
        AddTextDefault(settings, L"url", {});
    }
    AddIntDefault(settings, L"ptzSpeed", 12);
    AddIntDefault(settings, L"ptzZoomSpeed", 3);
    return entry;
}

bool RemoveBrowserSourceProfile(const std::wstring& profileId)
{
    // Separators, a colon and the dot names are refused so that the id reads as a single folder
    // name; an empty id would make the target the Profiles folder itself.
    if (profileId.empty() || profileId == L"." || profileId == L".." ||
        profileId.find_first_of(L"/:\\") != std::wstring::npos)
    {
        return false;
    }
    try
    {
        std::error_code error;
        // weakly_canonical resolves links and accepts a path whose end does not exist, so a
        // profile that was never created causes no error here.
        const std::filesystem::path base = std::filesystem::weakly_canonical(
            Core::Paths::ResolveApplicationDataPath({L"Browser", L"Profiles"}), error);
        if (error)
        {
            return false;
        }
        const std::filesystem::path target =
            std::filesystem::weakly_canonical(base / Core::Paths::FromWideText(profileId), error);
        // Both paths are resolved, so the parents can be compared: an id that is a link to a
        // folder elsewhere resolves to another parent and is refused.
        if (error || target.parent_path() != base)
        {
            return false;
        }
        std::filesystem::remove_all(target, error);
        return !error;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace Orvex::Native::Browser
