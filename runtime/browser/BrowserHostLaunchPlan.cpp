/*
 * Checks a browser package folder and works out how to start its host process.
 * BuildBrowserPackageProbe turns the platform's package layout into a list of requirements, and
 * ValidateBrowserPackage tests that list against the disk. BuildBrowserHostLaunchPlan reads the
 * layout again and writes the source settings as command-line switches. It neither checks the
 * files it names nor starts anything, so a caller that wants a checked package has to run the
 * validation separately.
 */
#include "runtime/browser/BrowserHostLaunchPlan.h"

#include "foundation/text/Paths.h"

#include <charconv>
#include <system_error>

namespace Orvex::Native::Browser
{
namespace
{

// A failed conversion becomes empty text, so building an error result about an unusual path still
// returns that result instead of throwing.
std::wstring PathText(const std::filesystem::path& path)
{
    try
    {
        return Core::Paths::ToWideText(path);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

std::wstring Decimal(std::uint32_t value)
{
    // A 32-bit value needs at most 10 characters. to_chars ignores the locale, so no grouping
    // marks appear, and it writes no terminator, which is why the returned end pointer bounds the
    // string.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return std::wstring(digits, end);
}

// Every UTF-16 code unit as four upper-case hexadecimal digits.
std::wstring Utf16Hex(std::wstring_view text)
{
    constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    const auto unit = [&](std::uint32_t value)
    {
        for (int shift = 12; shift >= 0; shift -= 4)
        {
            out.push_back(kHex[(value >> shift) & 0xF]);
        }
    };
    for (const wchar_t c : text)
    {
        const auto value = static_cast<std::uint32_t>(c);
        // Where wchar_t is 32 bits wide, one character can lie beyond a single UTF-16 unit and is
        // split into a surrogate pair. U+1F600 has the offset 0xF600, which gives D83D and DE00,
        // so the output is "D83DDE00".
        if (value > 0xFFFF)
        {
            const std::uint32_t offset = value - 0x10000;
            unit(0xD800 + (offset >> 10));
            unit(0xDC00 + (offset & 0x3FF));
        }
        else
        {
            unit(value);
        }
    }
    return out;
}

} // namespace

BrowserPackageProbe BuildBrowserPackageProbe(const std::filesystem::path& packageRoot)
{
    const Platform::BrowserPlatformPackageLayout layout = Platform::CurrentBrowserPlatformPackageLayout();
    BrowserPackageProbe probe;
    probe.packageRoot = packageRoot;
    for (const auto& required : layout.requiredFiles)
    {
        probe.requiredFiles.push_back({required.relativePath, required.minimumBytes});
    }
    probe.forbiddenFiles = layout.forbiddenFiles;
    return probe;
}

BrowserResult ValidateBrowserPackage(const BrowserPackageProbe& probe)
{
    if (probe.packageRoot.empty())
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.b1360246d40afb6f");
    }
    // The overloads that take an error_code report through it instead of throwing, so a folder
    // that cannot be examined ends in a result just like a missing one.
    std::error_code error;
    if (!std::filesystem::is_directory(probe.packageRoot, error) || error)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::ComponentsUnavailable, L"native.db49e2e47a1497e5",
                                          PathText(probe.packageRoot));
    }
    for (const BrowserPackageRequirement& required : probe.requiredFiles)
    {
        const std::filesystem::path file = probe.packageRoot / required.relativePath;
        if (!std::filesystem::is_regular_file(file, error) || error)
        {
            return MakeLocalizedBrowserResult(BrowserErrorCode::ComponentsUnavailable, L"native.d7a492257090d952",
                                              PathText(required.relativePath));
        }
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        // On failure file_size returns the largest possible value, which would pass any minimum,
        // so the error must be tested as well. A file of exactly the minimum size is accepted.
        if (error || size < required.minimumBytes)
        {
            return MakeLocalizedBrowserResult(BrowserErrorCode::ComponentsUnavailable, L"native.546dbe148884ab3c",
                                              PathText(required.relativePath));
        }
    }
    for (const std::filesystem::path& forbidden : probe.forbiddenFiles)
    {
        // The status is taken of the entry itself, without following a link, so a forbidden name
        // counts as present even when it is a link whose target is gone.
        const std::filesystem::file_status status =
            std::filesystem::symlink_status(probe.packageRoot / forbidden, error);
        if (!error && std::filesystem::exists(status))
        {
            return MakeLocalizedBrowserResult(BrowserErrorCode::ForbiddenPackageContent, L"native.426ce175add870af",
                                              PathText(forbidden));
        }
    }
    return OkBrowserResult();
}

BrowserHostLaunchPlan BuildBrowserHostLaunchPlan(const std::filesystem::path& packageRoot,
                                                 const BrowserSourceSettings& settings, const std::wstring& sourceId)
{
    const Platform::BrowserPlatformPackageLayout layout = Platform::CurrentBrowserPlatformPackageLayout();
    BrowserHostLaunchPlan plan;
    plan.executable = packageRoot / layout.hostExecutable;
    // Joining an empty name would yield the package folder itself, so the field stays empty when
    // the layout has no companion.
    if (!layout.companionExecutable.empty())
    {
        plan.companionExecutable = packageRoot / layout.companionExecutable;
    }
    plan.localesDirectory = packageRoot / "locales";
    plan.workingDirectory = packageRoot;

    std::vector<std::wstring>& args = plan.arguments;
    args.push_back(L"--orvex-browser-source-id=" + sourceId);
    // For a local file this switch carries the file path as plain text, not a URL; the local-file
    // flag below tells the host which of the two it got.
    args.push_back(L"--orvex-browser-url=" + (settings.localFile ? PathText(settings.localFilePath) : settings.url));
    args.push_back(L"--orvex-browser-width=" + Decimal(settings.width));
    args.push_back(L"--orvex-browser-height=" + Decimal(settings.height));
    // The stored fps value is ignored unless the custom rate is switched on; the host then gets
    // 30.
    args.push_back(L"--orvex-browser-fps=" + Decimal(settings.useCustomFrameRate ? settings.fps : 30));
    args.push_back(L"--orvex-browser-permission=" + BrowserPermissionToCommandToken(settings.pagePermissionLevel));
    // These switches carry no value: a true setting adds the switch and a false one adds nothing.
    const std::pair<bool, const wchar_t*> flags[] = {
        {settings.localFile, L"--orvex-browser-local-file"},
        {settings.browserPanel, L"--orvex-browser-panel"},
        {settings.presentation, L"--orvex-browser-presentation"},
        {settings.visualRegions, L"--orvex-browser-visual-regions"},
        {settings.controlAudioViaMixer, L"--orvex-browser-reroute-audio"},
        {settings.shutdownWhenNotVisible, L"--orvex-browser-shutdown-when-hidden"},
        {settings.refreshWhenSceneBecomesActive, L"--orvex-browser-refresh-when-active"},
    };
    for (const auto& [set, flag] : flags)
    {
        if (set)
        {
            args.emplace_back(flag);
        }
    }
    // Hexadecimal text keeps quotes, spaces and line breaks of the style sheet out of the command
    // line. "a{}" is passed as 0061007B007D.
    if (!settings.customCss.empty())
    {
        args.push_back(L"--orvex-browser-custom-css-utf16=" + Utf16Hex(settings.customCss));
    }
    return plan;
}

std::wstring BrowserPermissionToCommandToken(BrowserPagePermissionLevel level)
{
    switch (level)
    {
    case BrowserPagePermissionLevel::ReadStatus:
        return L"read-status";
    case BrowserPagePermissionLevel::ReadSceneInfo:
        return L"read-scene-info";
    case BrowserPagePermissionLevel::BasicControl:
        return L"basic-control";
    case BrowserPagePermissionLevel::AdvancedControl:
        return L"advanced-control";
    case BrowserPagePermissionLevel::FullControl:
        return L"full-control";
    default:
        return L"none";
    }
}

} // namespace Orvex::Native::Browser
