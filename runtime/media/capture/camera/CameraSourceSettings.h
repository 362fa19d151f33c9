#pragma once

#include <cstdint>
#include <string>

// The typed settings of a camera source (and of a device screen source), as the
// camera providers work with them. A plain value: the defaults are those of a new
// source.
namespace Orvex::Native::Media::Capture::Camera
{

enum class CameraResolutionFpsMode : std::int32_t
{
    // The device's own format.
    DeviceDefault = 0,
    // The size and rate of the layouts that show the source.
    MatchLayout = 1,
    // The width, height and rate fields below.
    Custom = 2,
};

struct CameraSourceSettings
{
    std::int32_t isAppleDeviceScreen = 0;
    std::wstring deviceId;
    std::wstring deviceName;
    CameraResolutionFpsMode resolutionFpsMode = CameraResolutionFpsMode::DeviceDefault;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // A numerator of 0 asks for no particular rate.
    std::int32_t fpsNumerator = 0;
    std::int32_t fpsDenominator = 1;
    // 0 Any, 1 BGRA, 2 RGB32, 3 RGB24, 4 NV12, 5 YUY2, 6 MJPEG.
    std::int32_t videoFormat = 0;
    // 0 Auto, 1 Enable, 2 Disable.
    std::int32_t buffering = 0;
    bool preferHighestFrameRate = false;
    bool deactivateWhenNotShowing = false;
    bool manuallyDeactivated = false;
    bool flipVertically = false;
    bool autorotation = true;
    std::wstring colourSpace = L"Default";
    std::wstring colourRange = L"Default";
    std::wstring audioOutputMode = L"CaptureAudioOnly";
    bool useCustomAudioDevice = false;
    std::wstring audioDeviceId;
};

} // namespace Orvex::Native::Media::Capture::Camera
