// What the camera and device screen providers publish in the source provider catalog.
#include "runtime/media/capture/camera/CameraProviderDescriptor.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Capture::Camera;
using Orvex::Native::Runtime::Providers::SourceProviderCatalogEntry;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;

template <std::size_t Count, typename Record> std::array<std::uint32_t, Count> Words(const Record& record)
{
    std::array<std::uint32_t, Count> words{};
    std::memcpy(words.data(), &record, sizeof(std::uint32_t) * Count);
    return words;
}

TEST(CameraSourceDescriptor, BothProvidersShareTheirTracksAndDifferInNames)
{
    const MediaProviderDescriptor camera = BuildCameraDescriptor(CameraSourceTypeValue);
    const MediaProviderDescriptor screen = BuildCameraDescriptor(AppleDeviceScreenSourceTypeValue);
    EXPECT_EQ(camera.providerKey, L"Camera");
    EXPECT_EQ(camera.displayName, L"Camera");
    EXPECT_EQ(camera.sourceTypeName, L"Camera");
    EXPECT_EQ(camera.sourceTypeValue, 2u);
    EXPECT_EQ(screen.providerKey, L"AppleDeviceScreen");
    EXPECT_EQ(screen.displayName, L"iPhone/iPad Screen");
    EXPECT_EQ(screen.sourceTypeName, L"AppleDeviceScreen");
    EXPECT_EQ(screen.sourceTypeValue, 79u);
    for (const MediaProviderDescriptor* descriptor : {&camera, &screen})
    {
        EXPECT_EQ(descriptor->providerKind, MediaProviderKind::Camera);
        EXPECT_EQ(descriptor->capabilities, 35u);
        EXPECT_EQ(descriptor->queuePolicy.videoQueueDepth, 1u);
        EXPECT_EQ(descriptor->queuePolicy.audioQueueDepth, 8u);
        EXPECT_EQ(descriptor->queuePolicy.maxPacketBytes, 67108864u);
        EXPECT_TRUE(ValidateMediaProviderDescriptor(*descriptor).Succeeded());
        ASSERT_EQ(descriptor->tracks.size(), 2u);
        const MediaTrackDescriptor& video = descriptor->tracks[0];
        EXPECT_EQ(video.streamId, L"video");
        EXPECT_EQ(video.codecKind, MediaCodecKind::Video);
        EXPECT_EQ(video.queueDepth, 1u);
        EXPECT_EQ(video.timebase.timebaseDenominator, 1000000000u);
        const std::array<std::uint32_t, 14> videoWords = {128, 1, 3, 1, 1, 1920, 1080, 1, 24, 0, 1, 1, 4, 4};
        EXPECT_EQ(Words<14>(video.videoFormat), videoWords);
        const MediaTrackDescriptor& audio = descriptor->tracks[1];
        EXPECT_EQ(audio.streamId, L"audio");
        EXPECT_EQ(audio.codecKind, MediaCodecKind::Audio);
        EXPECT_EQ(audio.queueDepth, 8u);
        EXPECT_EQ(audio.timebase.size, 32u);
        EXPECT_EQ(audio.timebase.timebaseNumerator, 1u);
        EXPECT_EQ(audio.timebase.timebaseDenominator, 48000u);
        const std::array<std::uint32_t, 7> audioWords = {28, 1, 2, 48000, 2, 1, 4};
        EXPECT_EQ(Words<7>(audio.audioFormat), audioWords);
    }
}

TEST(CameraSourceDescriptor, CatalogEntriesCarryTheDefaultsAfterTheProviderKind)
{
    struct Expected
    {
        const wchar_t* key;
        SourceProviderSettingKind kind;
        const wchar_t* text;
        std::int64_t number;
        bool flag;
    };
    using enum SourceProviderSettingKind;
    const Expected expected[] = {
        {L"deviceId", Text, L"", 0, false},
        {L"deviceName", Text, L"", 0, false},
        {L"resolutionFpsType", Text, L"DeviceDefault", 0, false},
        {L"resolution", Text, L"", 0, false},
        {L"width", Int64, L"", 0, false},
        {L"height", Int64, L"", 0, false},
        {L"fps", Text, L"", 0, false},
        {L"fpsNumerator", Int64, L"", 0, false},
        {L"fpsDenominator", Int64, L"", 1, false},
        {L"videoFormat", Text, L"Any", 0, false},
        {L"buffering", Text, L"Auto", 0, false},
        {L"preferHighestFrameRate", Boolean, L"", 0, false},
        {L"deactivateWhenNotShowing", Boolean, L"", 0, false},
        {L"manuallyDeactivated", Boolean, L"", 0, false},
        {L"flipVertically", Boolean, L"", 0, false},
        {L"autorotation", Boolean, L"", 0, true},
        {L"colourSpace", Text, L"Default", 0, false},
        {L"colourRange", Text, L"Default", 0, false},
        {L"audioOutputMode", Text, L"CaptureAudioOnly", 0, false},
        {L"useCustomAudioDevice", Boolean, L"", 0, false},
        {L"audioDeviceId", Text, L"", 0, false},
    };
    for (const std::uint32_t type : {CameraSourceTypeValue, AppleDeviceScreenSourceTypeValue})
    {
        SCOPED_TRACE(type);
        const SourceProviderCatalogEntry entry = DescribeCameraProvider(type);
        EXPECT_EQ(entry.sourceTypeValue, type);
        ASSERT_EQ(entry.defaultSettings.size(), 22u);
        EXPECT_EQ(entry.defaultSettings[0].key, L"media.providerKind");
        for (std::size_t i = 0; i < std::size(expected); ++i)
        {
            SCOPED_TRACE(i);
            const auto& setting = entry.defaultSettings[i + 1];
            EXPECT_EQ(setting.key, expected[i].key);
            EXPECT_EQ(setting.kind, expected[i].kind);
            if (setting.kind == Text)
            {
                EXPECT_EQ(setting.textValue, expected[i].text);
            }
            if (setting.kind == Int64)
            {
                EXPECT_EQ(setting.intValue, expected[i].number);
            }
            if (setting.kind == Boolean)
            {
                EXPECT_EQ(setting.boolValue, expected[i].flag);
            }
        }
        // The published defaults parse back to the record's defaults.
        const CameraSourceSettings parsed = ParseSettings(entry.defaultSettings, type);
        EXPECT_EQ(parsed.resolutionFpsMode, CameraResolutionFpsMode::DeviceDefault);
        EXPECT_EQ(parsed.fpsDenominator, 1);
        EXPECT_TRUE(parsed.autorotation);
        EXPECT_EQ(parsed.audioOutputMode, L"CaptureAudioOnly");
    }
    EXPECT_EQ(DescribeCameraProvider(AppleDeviceScreenSourceTypeValue).displayName, L"iPhone/iPad Screen");
}

} // namespace
