#pragma once

#include "browser-host/BrowserHostConfig.h"

#include <filesystem>
#include <span>
#include <string>

namespace Orvex::BrowserHost
{

// Exit codes of the host process.
inline constexpr int kExitInvalidConfiguration = 10;
inline constexpr int kExitNoConnection = 11;
inline constexpr int kExitProfileUnavailable = 12;
inline constexpr int kExitEngineUnavailable = 20;

inline constexpr std::wstring_view kLaunchConfigurationInvalidText = L"Browser source launch configuration is invalid.";
inline constexpr std::wstring_view kCouldNotConnectText = L"Browser source could not connect during startup.";
inline constexpr std::wstring_view kProfileUnavailableText = L"Browser source profile storage is unavailable.";
inline constexpr std::wstring_view kInitializationFailedText = L"Browser source initialization failed.";

// The whole host run from the process's arguments; the result is the exit code.
// Start-up failures end the process at once with their code.
int RunBrowserHostRuntime(std::span<const std::wstring> arguments);

// The engine starts its own helper processes, so no start of this program is ever
// one of them: always negative.
int ExecuteBrowserHostSubprocess(std::span<const std::wstring> arguments);

// Ends the process at once, without destructors or exit handlers.
[[noreturn]] void TerminateBrowserHostStartup(int code) noexcept;

} // namespace Orvex::BrowserHost
