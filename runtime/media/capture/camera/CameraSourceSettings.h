#pragma once

#include "runtime/audio/AudioEndpointCatalog.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <cstdint>
#include <string>
#include <string_view>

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

// The source type values the settings are parsed for.
inline constexpr std::uint32_t CameraSourceTypeValue = 2;
inline constexpr std::uint32_t AppleDeviceScreenSourceTypeValue = 79;

// Never fails: a missing or malformed key leaves its default. Only the first entry of
// a key counts, even when its kind is not the key's.
CameraSourceSettings ParseSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                   std::uint32_t sourceType);

// Success, or code 1 with the localized text of the first rule broken.
MediaResult ValidateCameraSourceSettings(const CameraSourceSettings& settings);

// Copies `settings` and turns MatchLayout into Custom at the size and rate every
// layout showing the source shares.
MediaResult ResolveCameraCaptureSettings(const CameraSourceSettings& settings,
                                         const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                         CameraSourceSettings& resolved);

// Whether the source wants its camera's sound at all.
bool CameraAudioCaptureEnabled(const CameraSourceSettings& settings);

enum class CameraAudioEndpointKind : std::int32_t
{
    None = 0,
    CustomDevice = 1,
    LinkedDevice = 2,
    SelectionRequired = 3,
};

struct CameraAudioEndpointSelection
{
    CameraAudioEndpointKind kind = CameraAudioEndpointKind::None;
    // Empty unless the kind is CustomDevice or LinkedDevice.
    std::wstring endpointId;
};

CameraAudioEndpointSelection
SelectCameraAudioEndpoint(const CameraSourceSettings& settings,
                          const Orvex::Native::Audio::AudioCaptureAssociation& association);

// The texts a writer of settings uses; the parser also takes their synonyms.
std::wstring ToSettingText(CameraResolutionFpsMode mode);
std::wstring ToSettingTextForCameraFormat(std::int32_t videoFormat);
std::wstring ToSettingTextForCameraBuffering(std::int32_t buffering);

// Whole texts equal after lower-casing each code point.
bool EqualsIgnoreCase(std::wstring_view left, std::wstring_view right);
bool SettingEquals(std::wstring_view text, std::wstring_view literal);
// Trimmed and lower-cased: the key under which one physical camera is shared.
std::wstring NormalizeMatchText(std::wstring_view text);

// A media result as the provider framework reports it; the key survives when the
// message does.
Runtime::Providers::SourceProviderResult FromMediaResult(const MediaResult& result);
Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message,
                                                         std::wstring detail = {}, std::uint32_t nativeCode = 0);

} // namespace Orvex::Native::Media::Capture::Camera
