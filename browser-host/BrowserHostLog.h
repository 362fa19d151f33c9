#pragma once

#include <filesystem>
#include <string_view>

namespace Orvex::BrowserHost
{

// The host's diagnostic events are lines of "Logs/browser-host.log" under the
// application data root: the time, the area in brackets and the message. Until a file
// is set (and when it cannot be written) events go nowhere; logging never fails.
void SetBrowserHostLogFile(const std::filesystem::path& file) noexcept;
void AppendBrowserHostEvent(std::wstring_view area, std::wstring_view message) noexcept;

inline constexpr std::wstring_view kHostArea = L"BrowserHost";
inline constexpr std::wstring_view kIpcArea = L"BrowserHostIpc";
inline constexpr std::wstring_view kClientArea = L"BrowserHostClient";

} // namespace Orvex::BrowserHost
