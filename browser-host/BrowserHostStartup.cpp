/*
 * Brings the host process up in a fixed order, runs its UI loop and then stops the engine.
 * Arguments are parsed first, then the log is opened, the IPC connection made, the profile folder
 * prepared and the engine started, and only then does the first session begin. A failed step ends
 * the process with an exit code of its own. Failures before the connection can only be logged,
 * while later ones are also sent through the connected client.
 */
#include "browser-host/BrowserHostStartup.h"

#include "browser-common/BrowserPlatformLayout.h"
#include "browser-host/BrowserEngine.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostIpcClient.h"
#include "browser-host/BrowserHostLog.h"
#include "foundation/text/Paths.h"

#include <cstdlib>
#include <memory>
#include <system_error>

namespace Orvex::BrowserHost
{

namespace
{

// "Logs" under the application data root holds the host's diagnostic log; start-up
// goes on without it when the folder cannot be made.
void OpenDiagnosticLog() noexcept
{
    // Resolving and joining paths can throw, and an exception leaving a noexcept function would
    // end the process, so a missing log must not get past this block.
    try
    {
        const std::filesystem::path logs = ::Orvex::Native::Core::Paths::ResolveApplicationDataPath({L"Logs"});
        std::error_code error;
        std::filesystem::create_directories(logs, error);
        if (!error)
        {
            SetBrowserHostLogFile(logs / "browser-host.log");
        }
    }
    catch (...)
    {
    }
}

// The engine's profile folder and its disk cache inside it; empty when either cannot
// be resolved or made.
std::filesystem::path PrepareProfileFolder(std::filesystem::path& cache) noexcept
{
    try
    {
        const std::filesystem::path profile =
            ::Orvex::Native::Core::Paths::ResolveApplicationDataPath({L"Browser", L"Profiles", L"OBrowser"});
        std::error_code error;
        // The comma expression runs create_directories and then tests only the error, because its
        // return value is also false for a folder that already exists.
        if (profile.empty() || (std::filesystem::create_directories(profile, error), error) ||
            !std::filesystem::is_directory(profile, error))
        {
            return {};
        }
        // The caller's path is set before the folder is made, so after a failure it may name an
        // unusable cache. Only the returned profile path tells success.
        cache = profile / "Cache";
        std::filesystem::create_directories(cache, error);
        if (error || !std::filesystem::is_directory(cache, error))
        {
            return {};
        }
        return profile;
    }
    catch (...)
    {
        return {};
    }
}

} // namespace

void TerminateBrowserHostStartup(int code) noexcept
{
    std::_Exit(code);
}

int ExecuteBrowserHostSubprocess(std::span<const std::wstring>)
{
    return -1;
}

int RunBrowserHostRuntime(std::span<const std::wstring> arguments)
{
    BrowserHostConfig config = ParseBrowserHostConfig(arguments);
    if (const int subprocess = ExecuteBrowserHostSubprocess(arguments); subprocess >= 0)
    {
        return subprocess;
    }
    // Opened before the configuration is checked, so that an invalid one can still be logged.
    OpenDiagnosticLog();
    if (!config.valid)
    {
        AppendBrowserHostEvent(kHostArea, kLaunchConfigurationInvalidText);
        TerminateBrowserHostStartup(kExitInvalidConfiguration);
    }
    auto client = std::make_shared<BrowserHostIpcClient>(config);
    if (!client->Connect(kBrowserHostConnectMilliseconds))
    {
        AppendBrowserHostEvent(kHostArea, kCouldNotConnectText);
        TerminateBrowserHostStartup(kExitNoConnection);
    }
    std::filesystem::path cache;
    const std::filesystem::path profile = PrepareProfileFolder(cache);
    if (profile.empty())
    {
        client->SendStatus(-1, kProfileUnavailableText, {}, 0);
        TerminateBrowserHostStartup(kExitProfileUnavailable);
    }
    config.diskCachePath = cache.wstring();

    // The app is built on the loop and the engine, so it is declared after them and destroyed
    // before them.
    BrowserHostUiLoop loop;
    BrowserEngine engine;
    OrvexBrowserHostApp app(engine, loop);
    app.SetDownloadStaging(profile / "Downloads");
    BrowserEngineStartRequest engineStart;
    engineStart.executable = ::Orvex::Native::Browser::Platform::CurrentBrowserHostRuntimePaths().browserSubprocessPath;
    engineStart.profileFolder = profile;
    engineStart.diskCacheFolder = cache;
    // The callback holds the app by reference, and the app is destroyed before the engine. The
    // engine is therefore stopped explicitly below, while the app still exists.
    const auto events = [&app](const std::string& method, const std::string& sessionId,
                               const ::Orvex::Native::Core::Security::JsonValue& params)
    { app.OnEngineEvent(method, sessionId, params); };
    // An empty executable path skips the start and shares the exit code of a failed one.
    if (engineStart.executable.empty() || !engine.Start(engineStart, events))
    {
        client->SendStatus(-1, kInitializationFailedText, {}, 0);
        AppendBrowserHostEvent(kHostArea, kInitializationFailedText);
        TerminateBrowserHostStartup(kExitEngineUnavailable);
    }
    AppendBrowserHostEvent(kHostArea, L"Browser engine started: " + engine.Version());
    // Pages the engine opens by itself (popups) are reported, so they can be closed.
    engine.Call("Target.setDiscoverTargets", R"({"discover":true})", {}, kEngineStartMilliseconds);

    // The first session shows the page of the command line; the loop ends with the
    // last page of the process.
    app.StartSession(std::move(client));
    loop.Run();
    engine.Stop();
    return 0;
}

} // namespace Orvex::BrowserHost
