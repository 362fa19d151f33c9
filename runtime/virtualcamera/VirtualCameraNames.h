#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Orvex::Native::Runtime::VirtualCamera
{

// The eight device names, as the camera extension names its devices.
extern const std::array<std::wstring_view, 8> kVirtualCameraNamesWide;

// 1 for 0, n for 1..8, 8 for anything larger.
std::uint32_t NormalizeVirtualCameraIndex(std::uint32_t slot) noexcept;

// The name of a slot: slot 0 or 1 "Orvex Virtual Camera", 2..8 with their number, a
// larger slot that of 8.
std::wstring_view VirtualCameraName(std::uint32_t slot) noexcept;

} // namespace Orvex::Native::Runtime::VirtualCamera
