/*
 * Builds the descriptors of the simple picture sources, each with a single BGRA8 video track. One
 * helper fills in what they share, namely capabilities, queue limits, colour description and
 * timebase, and the small builders supply names, kind, type value and frame size.
 */
#include "runtime/media/sources/BasicSourceDescriptors.h"

#include "runtime/av/VideoFormat.h"

namespace Orvex::Native::Media::Sources
{

namespace
{

constexpr std::uint32_t kBasicSourceCapabilities = 33;
// Used for both the provider's queue policy and its track, so the two depths stay equal.
constexpr std::uint32_t kBasicVideoQueueDepth = 2;
// Equals 128 MiB. A 1920 by 1080 BGRA8 frame takes 8,294,400 bytes, so sixteen of them would fit.
constexpr std::uint64_t kBasicMaxPacketBytes = 134'217'728;

} // namespace

// The strings are taken by value and moved into the descriptor, which avoids a second copy. Width
// and height are passed on unchecked.
MediaProviderDescriptor BuildBasicVideoDescriptor(std::wstring providerKey, std::wstring displayName,
                                                  std::wstring sourceTypeName, MediaProviderKind kind,
                                                  std::uint32_t sourceTypeValue, std::uint32_t width,
                                                  std::uint32_t height)
{
    MediaProviderDescriptor descriptor;
    descriptor.providerKey = std::move(providerKey);
    descriptor.displayName = std::move(displayName);
    descriptor.sourceTypeName = std::move(sourceTypeName);
    descriptor.providerKind = kind;
    descriptor.sourceTypeValue = sourceTypeValue;
    descriptor.capabilities = kBasicSourceCapabilities;
    descriptor.queuePolicy = {kBasicVideoQueueDepth, 0, kBasicMaxPacketBytes};
    // One tick is a nanosecond, so a frame at 60 per second lasts about 16,666,667 ticks. The size
    // field holds the structure's own byte size.
    OrvexRuntimeMediaTime timebase{};
    timebase.size = sizeof(OrvexRuntimeMediaTime);
    timebase.timebaseNumerator = 1;
    timebase.timebaseDenominator = 1'000'000'000;
    const OrvexRuntimeVideoFormatDescriptor format = Runtime::Av::DescribeVideoFormat(
        ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height, ORVEX_RUNTIME_COLOR_SPACE_REC709,
        ORVEX_RUNTIME_COLOR_RANGE_LIMITED, ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
    descriptor.tracks.push_back(
        MakeVideoTrackDescriptor(L"video", MediaCodecKind::Video, format, timebase, kBasicVideoQueueDepth));
    return descriptor;
}

MediaProviderDescriptor BuildImageSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"Image", L"Image", L"Image", MediaProviderKind::Image, 1, 1920, 1080);
}

// The key and the display name differ here, so the two are not interchangeable. The default frame
// is a wide strip.
MediaProviderDescriptor BuildTextGdiSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"TextGdi", L"Text", L"TextGdi", MediaProviderKind::Text, 8, 1920, 240);
}

// Shares MediaProviderKind::Text with the GDI text source, so the kind alone cannot tell them
// apart; the key and the type value (9 against 8) do.
MediaProviderDescriptor BuildDynamicTextSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"DynamicText", L"Dynamic Text", L"DynamicText", MediaProviderKind::Text, 9, 320,
                                     180);
}

MediaProviderDescriptor BuildSolidSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"Solid", L"Solid", L"Solid", MediaProviderKind::Solid, 12, 1920, 1080);
}

MediaProviderDescriptor BuildGradientSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"Gradient", L"Gradient", L"Gradient", MediaProviderKind::Gradient, 40, 1920, 1080);
}

MediaProviderDescriptor BuildNoiseSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"Noise", L"Orvex Noise", L"Noise", MediaProviderKind::Noise, 75, 1920, 1080);
}

MediaProviderDescriptor BuildDrawSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"Draw", L"Orvex Draw", L"Draw", MediaProviderKind::Draw, 76, 1920, 1080);
}

// The key is written without the space that the display name has.
MediaProviderDescriptor BuildSceneZoomSourceDescriptor()
{
    return BuildBasicVideoDescriptor(L"SceneZoom", L"Scene Zoom", L"SceneZoom", MediaProviderKind::SceneZoom, 77, 1920,
                                     1080);
}

} // namespace Orvex::Native::Media::Sources
