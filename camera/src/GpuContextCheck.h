#pragma once

#include "orvex/camera/camera.h"

#include <cstdint>

// Whether a request's GPU context is the renderer's Vulkan device, as the camera's
// frames are meant for it.
namespace Orvex::Native::Camera
{

// The registry id a Vulkan device goes by: the first eight bytes of its deviceUUID
// (little-endian), 1 when they are all zero, since 0 means "no device".
std::uint64_t RegistryIdFromDeviceUuid(const std::uint8_t (&uuid)[16]) noexcept;

// True only for a 112-byte context of backend 2 with instance, physical device,
// device and queue present, a 32-byte identity, a non-zero revision, the ready bit
// set, and an identity registry id equal to the physical device's, read through the
// context's own vkGetInstanceProcAddr.
bool ValidGpuContext(const OrvexNativeGpuContext& context) noexcept;

} // namespace Orvex::Native::Camera
