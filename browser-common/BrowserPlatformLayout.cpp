/*
 * Names the host and engine files relative to the package, then derives the running host's engine
 * paths from that same layout. Framework, resources and locales follow the file the engine path
 * resolves to, not the link itself.
 */
#include "browser-common/BrowserPlatformLayout.h"

#include "foundation/platform/ApplicationFolders.h"

#include <system_error>

namespace Orvex::Native::Browser::Platform
{

BrowserPlatformPackageLayout CurrentBrowserPlatformPackageLayout()
{
    BrowserPlatformPackageLayout layout;
    layout.hostExecutable = "Orvex.Browser.Host";
    layout.companionExecutable = std::filesystem::path("engine") / "chromium";
    layout.requiredFiles = {{layout.hostExecutable, 1}, {layout.companionExecutable, 1}};
    return layout;
}

BrowserHostRuntimePaths CurrentBrowserHostRuntimePaths()
{
    const std::filesystem::path hostFolder = ::Orvex::Platform::Foundation::ResolveExecutablePath().parent_path();
    BrowserHostRuntimePaths paths;
    paths.mainBundlePath = hostFolder;
    paths.browserSubprocessPath = hostFolder / CurrentBrowserPlatformPackageLayout().companionExecutable;
    // The engine executable is usually a link to the installed engine; its files lie
    // beside the file it resolves to.
    std::error_code error;
    // With "engine/chromium" linked to "/opt/e/chrome", the framework folder becomes "/opt/e" and
    // the locales "/opt/e/locales". The error overload reports failure without throwing.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(paths.browserSubprocessPath, error);
    if (error)
    {
        // Falls back to the unresolved path, so the framework folder is then "engine" beside the
        // host.
        resolved = paths.browserSubprocessPath;
    }
    paths.frameworkDirectory = resolved.parent_path();
    paths.resourcesDirectory = paths.frameworkDirectory;
    paths.localesDirectory = paths.frameworkDirectory / "locales";
    return paths;
}

} // namespace Orvex::Native::Browser::Platform
