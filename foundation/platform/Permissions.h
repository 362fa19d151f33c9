#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The operating-system privacy permissions the studio asks about (screen recording,
// camera, microphone, accessibility), for the permission screen the host shows at
// first launch. Linux has no per-application privacy permissions: devices and the
// screen are governed by ordinary file and display-server access, so every kind reports
// NotApplicable, nothing can be requested from the system and there is no settings
// page to open. The start-up requirements are therefore always met.
namespace Orvex::Platform::Permissions
{

enum class PermissionKind : std::uint32_t
{
    ScreenRecording = 1,
    Camera = 2,
    Microphone = 3,
    Accessibility = 4,
};

enum class PermissionState : std::uint32_t
{
    // The system reported a status this code does not know.
    Unknown = 0,
    NotApplicable = 1,
    NotDetermined = 2,
    Denied = 3,
    Restricted = 4,
    Granted = 5,
};

struct PermissionDescriptor
{
    PermissionKind kind = PermissionKind::ScreenRecording;
    // At the time of the query.
    PermissionState state = PermissionState::Unknown;
    // Belongs to the start-up permission screen.
    bool requiredBeforeStartup = false;
    // RequestPermission can ask the system for it.
    bool canRequest = false;
    // OpenPermissionSettings has a page for it.
    bool canOpenSettings = false;
    // Localization keys of the permission's name and of its instruction.
    std::wstring displayNameKey;
    std::wstring instructionKey;
};

using PermissionCallback = std::function<void(PermissionState)>;

// The four descriptors in kind order. The flag is not used.
std::vector<PermissionDescriptor> QueryPermissions(bool includeOptional);

// Asks for a permission. A present callback is called exactly once with the resulting
// state, before this returns. Kinds outside 1..4 fail with 22 (EINVAL).
Foundation::OperationResult RequestPermission(PermissionKind kind, const PermissionCallback& callback);

// Opens the system settings page of a permission. Kinds outside 1..4 fail with 22.
Foundation::OperationResult OpenPermissionSettings(PermissionKind kind);

} // namespace Orvex::Platform::Permissions
