/*
 * Carries the outcome of a virtual camera operation by value: a code, a text for display or logs
 * and an error number, where a default-built result means success.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime::VirtualCamera
{

enum class VirtualCameraResultCode : std::uint32_t
{
    Ok = 0,
    Unavailable = 2,
    NeedsApproval = 3,
    Unsupported = 4,
    Failed = 5,
};

struct VirtualCameraResult
{
    VirtualCameraResultCode code = VirtualCameraResultCode::Ok;
    // English.
    std::wstring message;
    // The failing call's error number, or 0.
    std::uint32_t nativeStatus = 0;

    // NeedsApproval and Unavailable count as failures too, so a caller that treats them
    // differently must look at code first.
    bool Failed() const noexcept { return code != VirtualCameraResultCode::Ok; }
};

inline VirtualCameraResult OkVirtualCameraResult()
{
    return {};
}

inline VirtualCameraResult MakeVirtualCameraResult(VirtualCameraResultCode code, std::wstring message,
                                                   std::uint32_t nativeStatus = 0)
{
    return VirtualCameraResult{code, std::move(message), nativeStatus};
}

} // namespace Orvex::Native::Runtime::VirtualCamera
