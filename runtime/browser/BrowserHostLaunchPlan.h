#pragma once

#include "browser-common/BrowserPlatformLayout.h"
#include "runtime/browser/BrowserResult.h"
#include "runtime/browser/BrowserSourceSettings.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Browser
{

struct BrowserPackageRequirement
{
    std::filesystem::path relativePath;
    std::uint64_t minimumBytes = 0;
};

struct BrowserPackageProbe
{
    std::filesystem::path packageRoot;
    std::vector<BrowserPackageRequirement> requiredFiles;
    std::vector<std::filesystem::path> forbiddenFiles;
};

// The host program to start, where it starts, and its command line (without the
// program itself). Owners append their own switches; the broker appends the IPC
// endpoint and the parent process last.
struct BrowserHostLaunchPlan
{
    std::filesystem::path executable;
    std::filesystem::path companionExecutable;
    std::filesystem::path localesDirectory;
    std::filesystem::path workingDirectory;
    std::vector<std::wstring> arguments;
};

BrowserPackageProbe BuildBrowserPackageProbe(const std::filesystem::path& packageRoot);

// Stops at the first failure: the root, then every required file in order (a regular
// file of at least its minimum size), then the forbidden entries.
BrowserResult ValidateBrowserPackage(const BrowserPackageProbe& probe);

BrowserHostLaunchPlan BuildBrowserHostLaunchPlan(const std::filesystem::path& packageRoot,
                                                 const BrowserSourceSettings& settings, const std::wstring& sourceId);

// "none", "read-status", "read-scene-info", "basic-control", "advanced-control",
// "full-control"; "none" for any other level.
std::wstring BrowserPermissionToCommandToken(BrowserPagePermissionLevel level);

} // namespace Orvex::Native::Browser
