#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Orvex::BrowserHost
{

// Page control levels a browser source grants its page.
enum class BrowserPageControlLevel : std::uint32_t
{
    None = 0,
    ReadStatus = 1,
    ReadSceneInfo = 2,
    BasicControl = 3,
    AdvancedControl = 4,
    FullControl = 5,
};

// The host's command line as read at start-up; a plain value every session keeps a
// copy of.
struct BrowserHostConfig
{
    std::wstring sourceId;
    std::wstring url;
    std::wstring customCss;
    std::wstring ipcEndpoint;
    // Filled during start-up with the engine's disk cache folder.
    std::wstring diskCachePath;
    std::uint32_t parentPid = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRate = 0;
    std::uint32_t defaultZoomPercent = 100;
    std::uint32_t permission = 0;
    bool rerouteAudio = false;
    bool panel = false;
    bool dedicatedBrowser = false;
    bool shareCookies = true;
    bool presentation = false;
    bool visualRegions = false;
    bool valid = false;
    // The message of the first check that failed.
    std::wstring error;
};

inline constexpr std::wstring_view kStyleSettingInvalidText = L"Browser source style setting is invalid.";
inline constexpr std::wstring_view kZoomSettingInvalidText = L"Browser zoom setting is invalid.";
inline constexpr std::wstring_view kConfigurationIncompleteText = L"Browser source configuration is incomplete.";
inline constexpr std::wstring_view kAddressMissingText = L"Browser source address is missing.";
inline constexpr std::wstring_view kStartupChannelUnavailableText = L"Browser source startup channel is unavailable.";
inline constexpr std::wstring_view kViewportInvalidText = L"Browser source viewport or frame rate is invalid.";

// Never fails: the result says whether every check passed. A switch ending in '='
// takes the rest of the first argument that starts with it; a flag counts only when an
// argument equals it.
BrowserHostConfig ParseBrowserHostConfig(std::span<const std::wstring> arguments);

// The value of the first argument starting with `prefix`, when it is made of decimal
// digits only and lies within [minimum, maximum]; otherwise 0.
std::uint32_t UIntSwitch(std::span<const std::wstring> arguments, std::wstring_view prefix, std::uint32_t minimum,
                         std::uint32_t maximum);

// Web addresses (http, https, file, any letter case) and "about:blank" stay as given;
// everything else is a local path, made absolute against the current folder and
// turned into a file address.
std::wstring NormalizeBrowserAddress(const std::wstring& url);

// The folder that holds the running program; empty when it cannot be told.
std::wstring BrowserHostModuleDirectory();

} // namespace Orvex::BrowserHost
