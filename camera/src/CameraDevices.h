#pragma once

#include "camera/src/CameraFormats.h"
#include "camera/src/V4l2Device.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which video nodes the library offers as cameras, and their formats.
namespace Orvex::Native::Camera
{

// Counts of devices and formats above this fail an enumeration.
inline constexpr std::size_t kMaximumListCount = 16384;

struct CameraDevice
{
    std::string node;
    // "v4l2:" + bus info + ":" + card.
    std::u16string uniqueId;
    // The card name.
    std::u16string localizedName;
};

// The capture nodes in node number order; a node whose unique id an earlier node
// already has is left out. Nodes that cannot be opened or queried are skipped.
std::vector<CameraDevice> CameraDevices(V4l2Backend& backend);

// The first device with exactly this unique id; nothing for an empty id.
std::optional<CameraDevice> FindCameraDevice(V4l2Backend& backend, std::u16string_view uniqueId);

// Every (FourCC, frame size, frame interval) the device enumerates, in enumeration
// order. A stepwise frame size counts as its largest size; a stepwise or continuous
// interval as one format spanning its limits.
std::vector<CameraFormat> DeviceFormats(V4l2Device& device);

} // namespace Orvex::Native::Camera
