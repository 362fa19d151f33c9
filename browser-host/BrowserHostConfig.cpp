/*
 * Turns the host's command-line arguments into a checked BrowserHostConfig and finds the program's
 * own folder. ParseBrowserHostConfig reads each switch through small lookup helpers that scan the
 * argument list from the front, then checks the values in a fixed order and keeps one error text.
 * Numeric switches share a convention in which 0 means missing or unusable, and the later checks
 * depend on it. The page address is normalized only once the source id and the address are known
 * to be present.
 */
#include "browser-host/BrowserHostConfig.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

namespace Orvex::BrowserHost
{
namespace Text = ::Orvex::Native::Core::Text;

namespace
{

// The view points into the matching argument, so the arguments must outlive it. An absent switch
// gives nullopt and a switch with nothing after its '=' gives an empty view; the zoom check
// depends on that difference.
std::optional<std::wstring_view> SwitchValue(std::span<const std::wstring> arguments, std::wstring_view prefix)
{
    for (const std::wstring& argument : arguments)
    {
        if (std::wstring_view(argument).starts_with(prefix))
        {
            return std::wstring_view(argument).substr(prefix.size());
        }
    }
    return std::nullopt;
}

bool HasFlag(std::span<const std::wstring> arguments, std::wstring_view flag)
{
    for (const std::wstring& argument : arguments)
    {
        if (argument == flag)
        {
            return true;
        }
    }
    return false;
}

// Groups of four hexadecimal digits, each one UTF-16 code unit.
bool DecodeHexUtf16(std::wstring_view hex, std::wstring& out)
{
    // Empty input passes this test and decodes to an empty text.
    if (hex.size() % 4 != 0)
    {
        return false;
    }
    std::u16string units;
    units.reserve(hex.size() / 4);
    for (std::size_t at = 0; at < hex.size(); at += 4)
    {
        std::uint32_t unit = 0;
        for (std::size_t i = at; i < at + 4; ++i)
        {
            const wchar_t c = hex[i];
            if (!Text::IsAsciiHexDigit(c))
            {
                return false;
            }
            // Lowering the letter first lets one subtraction serve both cases: 'B' and 'b' give
            // 11. The group "0041" adds up to 4 * 16 + 1 = 65, the letter A.
            const std::uint32_t digit = Text::IsAsciiDigit(c)
                                            ? static_cast<std::uint32_t>(c - L'0')
                                            : static_cast<std::uint32_t>(Text::AsciiLower(c) - L'a') + 10;
            unit = unit * 16 + digit;
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    return Text::TryUtf16ToWide(units, out);
}

// A name's position is its level, so the order must match the values of BrowserPageControlLevel:
// "basic-control" stands at index 3, as BasicControl does.
constexpr std::array<std::wstring_view, 6> kControlLevels = {
    L"none", L"read-status", L"read-scene-info", L"basic-control", L"advanced-control", L"full-control",
};

// A missing or unknown name gives 0, the level that grants nothing, and sets no error. Letter case
// is ignored.
std::uint32_t ControlLevel(std::optional<std::wstring_view> value)
{
    if (!value)
    {
        return 0;
    }
    std::wstring lowered(*value);
    Text::LowerAsciiInPlace(lowered);
    for (std::size_t level = 0; level < kControlLevels.size(); ++level)
    {
        if (lowered == kControlLevels[level])
        {
            return static_cast<std::uint32_t>(level);
        }
    }
    return 0;
}

} // namespace

std::wstring NormalizeBrowserAddress(const std::wstring& url)
{
    if (url == L"about:blank")
    {
        return url;
    }
    // A drive letter also ends in a colon, so only the three listed schemes count as web
    // addresses; "C:" falls through to the path handling below.
    const std::size_t colon = url.find(L':');
    if (colon != std::wstring::npos && colon >= 1)
    {
        std::wstring scheme = url.substr(0, colon);
        Text::LowerAsciiInPlace(scheme);
        if (scheme == L"http" || scheme == L"https" || scheme == L"file")
        {
            return url;
        }
    }
    // The error code overload keeps a failed lookup from throwing; the path is then used as it was
    // given.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(url), error);
    if (error)
    {
        path = std::filesystem::path(url);
    }
    const std::wstring generic = path.generic_wstring();
    const bool rooted = !generic.empty() && generic[0] == L'/' && (generic.size() < 2 || generic[1] != L':');
    return (rooted ? L"file://" : L"file:///") + generic;
}

std::uint32_t UIntSwitch(std::span<const std::wstring> arguments, std::wstring_view prefix, std::uint32_t minimum,
                         std::uint32_t maximum)
{
    const std::optional<std::wstring_view> value = SwitchValue(arguments, prefix);
    if (!value || value->empty())
    {
        return 0;
    }
    std::uint64_t result = 0;
    for (const wchar_t c : *value)
    {
        if (!Text::IsAsciiDigit(c))
        {
            return 0;
        }
        result = result * 10 + static_cast<std::uint64_t>(c - L'0');
        // Checking after each digit also prevents overflow: the value carried on is at most a
        // 32-bit maximum, so ten times it plus 9 fits in 64 bits. With a maximum of 120, "121"
        // goes 1, 12, 121 and is refused.
        if (result > maximum)
        {
            return 0;
        }
    }
    return result < minimum ? 0 : static_cast<std::uint32_t>(result);
}

BrowserHostConfig ParseBrowserHostConfig(std::span<const std::wstring> arguments)
{
    BrowserHostConfig config;
    config.sourceId = SwitchValue(arguments, L"--orvex-browser-source-id=").value_or(L"");
    config.url = SwitchValue(arguments, L"--orvex-browser-url=").value_or(L"");
    const std::wstring_view style = SwitchValue(arguments, L"--orvex-browser-custom-css-utf16=").value_or(L"");
    // A style that cannot be decoded ends the parse here, so the settings below keep their
    // defaults and `valid` stays false.
    if (!style.empty() && !DecodeHexUtf16(style, config.customCss))
    {
        config.customCss.clear();
        config.error = kStyleSettingInvalidText;
        return config;
    }
    config.ipcEndpoint = SwitchValue(arguments, L"--orvex-browser-ipc-endpoint=").value_or(L"");
    config.parentPid = UIntSwitch(arguments, L"--orvex-browser-parent-pid=", 1, 4294967295u);
    config.width = UIntSwitch(arguments, L"--orvex-browser-width=", 1, 8192);
    config.height = UIntSwitch(arguments, L"--orvex-browser-height=", 1, 8192);
    config.frameRate = UIntSwitch(arguments, L"--orvex-browser-fps=", 1, 120);
    config.permission = ControlLevel(SwitchValue(arguments, L"--orvex-browser-permission="));
    config.rerouteAudio = HasFlag(arguments, L"--orvex-browser-reroute-audio");
    config.presentation = HasFlag(arguments, L"--orvex-browser-presentation");
    config.visualRegions = HasFlag(arguments, L"--orvex-browser-visual-regions");
    config.panel = HasFlag(arguments, L"--orvex-browser-panel");
    config.dedicatedBrowser = HasFlag(arguments, L"--orvex-dedicated-browser");
    if (config.dedicatedBrowser)
    {
        constexpr std::wstring_view kZoom = L"--orvex-browser-default-zoom=";
        if (const auto zoom = SwitchValue(arguments, kZoom); zoom && !zoom->empty())
        {
            config.defaultZoomPercent = UIntSwitch(arguments, kZoom, 25, 500);
            // The accepted range starts at 25, so 0 can only mean a bad value. A missing or empty
            // switch never gets here and keeps the default of 100.
            if (config.defaultZoomPercent == 0)
            {
                config.error = kZoomSettingInvalidText;
                return config;
            }
        }
    }
    config.shareCookies = !HasFlag(arguments, L"--orvex-isolate-browser-cookies");

    if (config.sourceId.empty())
    {
        config.error = kConfigurationIncompleteText;
    }
    else if (config.url.empty())
    {
        config.error = kAddressMissingText;
    }
    else
    {
        config.url = NormalizeBrowserAddress(config.url);
        if (config.ipcEndpoint.empty() || config.parentPid == 0)
        {
            config.error = kStartupChannelUnavailableText;
        }
        else if (config.width == 0 || config.height == 0 || config.frameRate == 0)
        {
            config.error = kViewportInvalidText;
        }
    }
    // The two early returns above skip this line and leave `valid` at its default of false.
    config.valid = config.error.empty();
    return config;
}

std::wstring BrowserHostModuleDirectory()
{
    const std::filesystem::path executable = ::Orvex::Platform::Foundation::ResolveExecutablePath();
    if (executable.empty() || !executable.has_parent_path())
    {
        return {};
    }
    return executable.parent_path().wstring();
}

} // namespace Orvex::BrowserHost
