#include "foundation/platform/Permissions.h"

#include <cerrno>

namespace Orvex::Platform::Permissions
{

namespace
{

bool IsKnownKind(PermissionKind kind) noexcept
{
    const auto value = static_cast<std::uint32_t>(kind);
    return value >= 1 && value <= 4;
}

// No kind is subject to a system privacy decision here; devices and the screen are
// reached through ordinary access rights, which the capture paths report themselves.
PermissionState CurrentState(PermissionKind) noexcept
{
    return PermissionState::NotApplicable;
}

PermissionDescriptor Describe(PermissionKind kind, bool requiredBeforeStartup, const wchar_t* displayNameKey,
                              const wchar_t* instructionKey)
{
    PermissionDescriptor descriptor;
    descriptor.kind = kind;
    descriptor.state = CurrentState(kind);
    descriptor.requiredBeforeStartup = requiredBeforeStartup;
    // There is neither a system prompt to raise nor a settings page to open.
    descriptor.canRequest = false;
    descriptor.canOpenSettings = false;
    descriptor.displayNameKey = displayNameKey;
    descriptor.instructionKey = instructionKey;
    return descriptor;
}

} // namespace

std::vector<PermissionDescriptor> QueryPermissions(bool)
{
    std::vector<PermissionDescriptor> descriptors;
    descriptors.reserve(4);
    descriptors.push_back(Describe(PermissionKind::ScreenRecording, true, L"permission.mac.screen.name",
                                   L"permission.mac.screen.instruction"));
    descriptors.push_back(
        Describe(PermissionKind::Camera, true, L"permission.mac.camera.name", L"permission.mac.camera.instruction"));
    descriptors.push_back(Describe(PermissionKind::Microphone, true, L"permission.mac.microphone.name",
                                   L"permission.mac.microphone.instruction"));
    descriptors.push_back(Describe(PermissionKind::Accessibility, false, L"permission.mac.accessibility.name",
                                   L"permission.mac.accessibility.instruction"));
    return descriptors;
}

Foundation::OperationResult RequestPermission(PermissionKind kind, const PermissionCallback& callback)
{
    if (!IsKnownKind(kind))
    {
        return Foundation::FailedResult(EINVAL);
    }
    if (callback)
    {
        callback(CurrentState(kind));
    }
    return Foundation::SucceededResult();
}

Foundation::OperationResult OpenPermissionSettings(PermissionKind kind)
{
    if (!IsKnownKind(kind))
    {
        return Foundation::FailedResult(EINVAL);
    }
    // No page exists for a permission that does not apply; nothing to open.
    return Foundation::SucceededResult();
}

} // namespace Orvex::Platform::Permissions
