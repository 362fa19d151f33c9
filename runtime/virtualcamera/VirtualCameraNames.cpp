/*
 * Maps a slot number to a device name by clamping it into 1..8 and indexing a fixed table, so a
 * lookup stays inside the table.
 */
#include "runtime/virtualcamera/VirtualCameraNames.h"

namespace Orvex::Native::Runtime::VirtualCamera
{

const std::array<std::wstring_view, 8> kVirtualCameraNamesWide = {
    L"Orvex Virtual Camera",   L"Orvex Virtual Camera 2", L"Orvex Virtual Camera 3", L"Orvex Virtual Camera 4",
    L"Orvex Virtual Camera 5", L"Orvex Virtual Camera 6", L"Orvex Virtual Camera 7", L"Orvex Virtual Camera 8"};

std::uint32_t NormalizeVirtualCameraIndex(std::uint32_t slot) noexcept
{
    return slot == 0 ? 1 : (slot > 8 ? 8 : slot);
}

std::wstring_view VirtualCameraName(std::uint32_t slot) noexcept
{
    // Slot 0 becomes 1 and reads entry 0; slot 12 becomes 8 and reads entry 7.
    return kVirtualCameraNamesWide[NormalizeVirtualCameraIndex(slot) - 1];
}

} // namespace Orvex::Native::Runtime::VirtualCamera
