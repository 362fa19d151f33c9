/*
 * Turns a source type number into the record the media framework publishes for it.
 * BuildCameraDescriptor picks the camera or the device screen names and attaches one video and one
 * audio track. DescribeCameraProvider converts that descriptor to a catalog entry and then has
 * AddCameraDefaultSettings fill in the entry's default settings. No device is opened and no state
 * is kept, so the result depends on the source type alone.
 */
#include "runtime/media/capture/camera/CameraProviderDescriptor.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"
#include "runtime/media/sources/SourceSettingReaders.h"

namespace Orvex::Native::Media::Capture::Camera
{
namespace
{

// Video, audio and the camera bit.
constexpr std::uint32_t kCameraCapabilities = 35;
// The two depths are each used twice, in the provider's queue policy and in the track for the same
// medium, which keeps policy and track in agreement.
constexpr std::uint32_t kCameraVideoQueueDepth = 1;
constexpr std::uint32_t kCameraAudioQueueDepth = 8;
// 64 MiB: 64 * 1024 * 1024 = 67,108,864 bytes.
constexpr std::uint64_t kCameraMaxPacketBytes = 67'108'864;

// One tick lasts 1/denominator of a second: with 48'000, 480 ticks are 10 ms; with 1'000'000'000 a
// tick is one nanosecond. A denominator of zero would have no meaning.
OrvexRuntimeMediaTime Timebase(std::uint32_t denominator)
{
    OrvexRuntimeMediaTime timebase{};
    timebase.size = sizeof(OrvexRuntimeMediaTime);
    timebase.timebaseNumerator = 1;
    timebase.timebaseDenominator = denominator;
    return timebase;
}

} // namespace

// The published source type comes from the two constants and not from the argument, so an unknown
// value such as 5 is described, and labelled, as the ordinary camera.
MediaProviderDescriptor BuildCameraDescriptor(std::uint32_t sourceType)
{
    const bool screen = sourceType == AppleDeviceScreenSourceTypeValue;
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = screen ? kAppleDeviceScreenProviderKey : kCameraProviderKey;
    descriptor.displayName = screen ? L"iPhone/iPad Screen" : L"Camera";
    descriptor.sourceTypeName = screen ? kAppleDeviceScreenProviderKey : kCameraProviderKey;
    descriptor.providerKind = MediaProviderKind::Camera;
    descriptor.sourceTypeValue = screen ? AppleDeviceScreenSourceTypeValue : CameraSourceTypeValue;
    descriptor.capabilities = kCameraCapabilities;
    descriptor.queuePolicy = {kCameraVideoQueueDepth, kCameraAudioQueueDepth, kCameraMaxPacketBytes};
    descriptor.reserved = 0;
    // A fixed description that takes nothing from a source's settings; the format really in use is
    // handed back by the coordinator when a source subscribes.
    const OrvexRuntimeVideoFormatDescriptor video =
        Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1920, 1080, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                         ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    descriptor.tracks.push_back(MakeVideoTrackDescriptor(L"video", MediaCodecKind::Video, video,
                                                         Timebase(1'000'000'000), kCameraVideoQueueDepth));
    // Camera sound is stamped in samples, not in nanoseconds as the other capture tracks.
    const OrvexRuntimeAudioFormatDescriptor audio = Audio::MakeAudioFormatDescriptor(Audio::AudioGraphConfig{});
    descriptor.tracks.push_back(
        MakeAudioTrackDescriptor(L"audio", MediaCodecKind::Audio, audio, Timebase(48'000), kCameraAudioQueueDepth));
    return descriptor;
}

// Values with a field in CameraSourceSettings are read from a default-constructed object, so a
// default changed in that type is published here without a second edit. The keys are the stored
// names of the settings; renaming one would cut it off from settings already saved under the old
// key.
void AddCameraDefaultSettings(Runtime::Providers::SourceProviderSettings& settings)
{
    const CameraSourceSettings defaults;
    Sources::AddTextDefault(settings, L"deviceId", L"");
    Sources::AddTextDefault(settings, L"deviceName", L"");
    Sources::AddTextDefault(settings, L"resolutionFpsType", ToSettingText(defaults.resolutionFpsMode));
    Sources::AddTextDefault(settings, L"resolution", L"");
    Sources::AddIntDefault(settings, L"width", defaults.width);
    Sources::AddIntDefault(settings, L"height", defaults.height);
    Sources::AddTextDefault(settings, L"fps", L"");
    Sources::AddIntDefault(settings, L"fpsNumerator", defaults.fpsNumerator);
    Sources::AddIntDefault(settings, L"fpsDenominator", defaults.fpsDenominator);
    Sources::AddTextDefault(settings, L"videoFormat", ToSettingTextForCameraFormat(defaults.videoFormat));
    Sources::AddTextDefault(settings, L"buffering", ToSettingTextForCameraBuffering(defaults.buffering));
    Sources::AddBoolDefault(settings, L"preferHighestFrameRate", defaults.preferHighestFrameRate);
    Sources::AddBoolDefault(settings, L"deactivateWhenNotShowing", defaults.deactivateWhenNotShowing);
    Sources::AddBoolDefault(settings, L"manuallyDeactivated", defaults.manuallyDeactivated);
    Sources::AddBoolDefault(settings, L"flipVertically", defaults.flipVertically);
    Sources::AddBoolDefault(settings, L"autorotation", defaults.autorotation);
    Sources::AddTextDefault(settings, L"colourSpace", defaults.colourSpace);
    Sources::AddTextDefault(settings, L"colourRange", defaults.colourRange);
    Sources::AddTextDefault(settings, L"audioOutputMode", defaults.audioOutputMode);
    Sources::AddBoolDefault(settings, L"useCustomAudioDevice", defaults.useCustomAudioDevice);
    Sources::AddTextDefault(settings, L"audioDeviceId", defaults.audioDeviceId);
}

Runtime::Providers::SourceProviderCatalogEntry DescribeCameraProvider(std::uint32_t sourceType)
{
    Runtime::Providers::SourceProviderCatalogEntry entry =
        BuildSourceProviderCatalogEntry(BuildCameraDescriptor(sourceType));
    AddCameraDefaultSettings(entry.defaultSettings);
    return entry;
}

} // namespace Orvex::Native::Media::Capture::Camera
