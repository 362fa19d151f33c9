#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string_view>

// What the camera and device screen providers publish about themselves: the media
// descriptor with its tracks, and the catalog entry with the settings a new source
// starts from.
namespace Orvex::Native::Media::Capture::Camera
{

inline constexpr std::wstring_view kCameraProviderKey = L"Camera";
inline constexpr std::wstring_view kAppleDeviceScreenProviderKey = L"AppleDeviceScreen";

// Source type 79 describes the device screen provider; every other value the camera.
MediaProviderDescriptor BuildCameraDescriptor(std::uint32_t sourceType);

// The defaults of every camera setting, in the order a writer of settings lists them.
void AddCameraDefaultSettings(Runtime::Providers::SourceProviderSettings& settings);

// The generic entry of the descriptor followed by the camera defaults.
Runtime::Providers::SourceProviderCatalogEntry DescribeCameraProvider(std::uint32_t sourceType);

} // namespace Orvex::Native::Media::Capture::Camera
