#include "platform-linux/camera/VirtualCameraIdentity.h"

#include "foundation/network/LocalIpc.h"

#include <cstdlib>
#include <unistd.h>

namespace Orvex::Platform::Camera
{

#define ORVEX_CAMERA_ID(kind, n) "4F525658-5643-414D-4558-54454E53" #kind "00" #n
#define ORVEX_CAMERA_IDS(kind)                                                                                         \
    {                                                                                                                  \
        ORVEX_CAMERA_ID(kind, 1), ORVEX_CAMERA_ID(kind, 2), ORVEX_CAMERA_ID(kind, 3), ORVEX_CAMERA_ID(kind, 4),        \
            ORVEX_CAMERA_ID(kind, 5), ORVEX_CAMERA_ID(kind, 6), ORVEX_CAMERA_ID(kind, 7), ORVEX_CAMERA_ID(kind, 8)     \
    }

const std::array<std::string_view, kVirtualCameraCount> kDeviceUids = ORVEX_CAMERA_IDS(0);
const std::array<std::string_view, kVirtualCameraCount> kSourceStreamUids = ORVEX_CAMERA_IDS(1);
const std::array<std::string_view, kVirtualCameraCount> kSinkStreamUids = ORVEX_CAMERA_IDS(2);

#undef ORVEX_CAMERA_IDS
#undef ORVEX_CAMERA_ID

const std::array<std::string_view, kVirtualCameraCount> kVirtualCameraNamesUtf8 = {
    "Orvex Virtual Camera",   "Orvex Virtual Camera 2", "Orvex Virtual Camera 3", "Orvex Virtual Camera 4",
    "Orvex Virtual Camera 5", "Orvex Virtual Camera 6", "Orvex Virtual Camera 7", "Orvex Virtual Camera 8"};

std::size_t VirtualCameraRow(std::int64_t slot) noexcept
{
    if (slot <= 1)
    {
        return 0;
    }
    if (slot >= static_cast<std::int64_t>(kVirtualCameraCount))
    {
        return kVirtualCameraCount - 1;
    }
    return static_cast<std::size_t>(slot - 1);
}

std::string VirtualCameraNodeName(std::int64_t slot)
{
    return "orvex-virtual-camera-" + std::to_string(VirtualCameraRow(slot) + 1);
}

std::wstring VirtualCameraServiceName()
{
    using Orvex::Platform::Foundation::LocalIpcServicePrefix;
    std::wstring name(LocalIpcServicePrefix.begin(), LocalIpcServicePrefix.end());
    name += L"camera-extension.";
    name += std::to_wstring(static_cast<unsigned long>(geteuid()));
    const char* scope = std::getenv(kServiceScopeVariable);
    const std::string_view value = scope == nullptr ? std::string_view() : std::string_view(scope);
    const bool usable = !value.empty() && value.size() <= 32 &&
                        value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") ==
                            std::string_view::npos;
    if (usable)
    {
        name += L'.';
        name.append(value.begin(), value.end());
    }
    return name;
}

} // namespace Orvex::Platform::Camera
