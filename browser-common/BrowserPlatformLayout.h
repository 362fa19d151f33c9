#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Where the browser host's files lie in its package, and where a running host finds
// the engine it drives. The runtime checks a package against the layout before it
// starts a host; the host asks for the engine paths when it sets the engine up.
namespace Orvex::Native::Browser::Platform
{

struct BrowserPlatformPackageRequirement
{
    std::filesystem::path relativePath;
    std::uint64_t minimumBytes = 0;
};

struct BrowserPlatformPackageLayout
{
    std::filesystem::path hostExecutable;
    // Empty when the layout has none.
    std::filesystem::path companionExecutable;
    std::vector<BrowserPlatformPackageRequirement> requiredFiles;
    std::vector<std::filesystem::path> forbiddenFiles;
};

struct BrowserHostRuntimePaths
{
    std::filesystem::path resourcesDirectory;
    std::filesystem::path localesDirectory;
    std::filesystem::path browserSubprocessPath;
    std::filesystem::path frameworkDirectory;
    std::filesystem::path mainBundlePath;
};

// The host program "Orvex.Browser.Host" and the engine executable "engine/chromium"
// beside it, both required with at least one byte.
BrowserPlatformPackageLayout CurrentBrowserPlatformPackageLayout();

// The engine paths of the running host program, from its own folder: the engine
// executable, the folder it resolves to (framework and resources), that folder's
// "locales" and the host's folder.
BrowserHostRuntimePaths CurrentBrowserHostRuntimePaths();

} // namespace Orvex::Native::Browser::Platform
