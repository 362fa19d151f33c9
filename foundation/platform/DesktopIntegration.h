#pragma once

#include "foundation/platform/OperationResult.h"

#include <string_view>

// Opening web and mail links in the user's default applications, and a passive
// desktop notification. Nothing here throws.
namespace Orvex::Platform::DesktopIntegration
{

using Foundation::OperationResult;

// The notification replaces an earlier one of the same purpose instead of stacking.
inline constexpr std::wstring_view PassiveNotificationIdentifier = L"remote-control-connection";

// Opens http, https and mailto links only (EINVAL for anything else), through a
// detached xdg-open; EIO when no opener is installed or it cannot start.
OperationResult OpenExternalUrl(std::wstring_view url) noexcept;

// Title of 1 to 128 characters and body of 1 to 512, without NUL (EINVAL otherwise).
// Refuses the main thread (ENOTSUP). Over the session bus's notification service:
// ENOTSUP without a bus or service, EACCES when it refuses, ETIMEDOUT after 2 s.
OperationResult ShowPassiveNotification(std::wstring_view title, std::wstring_view body) noexcept;

} // namespace Orvex::Platform::DesktopIntegration
