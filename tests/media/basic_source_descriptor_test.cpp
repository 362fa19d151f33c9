/*
 * Checks the media descriptors of eight basic sources and the rules that decide whether such a
 * descriptor is usable. The table test follows each one from its builder through
 * ValidateMediaProviderDescriptor to BuildSourceProviderCatalogEntry, where the capability bits
 * change layout and the provider kind becomes a default setting. The validation test starts from
 * valid image descriptors and spoils single fields, then combines two faults to pin which check
 * answers first. The last test pins what a move leaves behind.
 */
#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/sources/BasicSourceDescriptors.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;

TEST(MediaProviderDescriptorTest, RuntimeCapabilitiesKeepVideoAudioAndMoveBitsThreeToFive)
{
    // Bits 0 and 1 stay, bits 3 to 5 move down one place, and the rest are dropped. So 33 (bits 0
    // and 5) gives 1 + 16 = 17, 8 gives 4, while 4 and 64 give 0. 127 gives the same 31 as 63,
    // because bit 6 adds nothing.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{33, 17}, {4, 0},   {64, 0}, {63, 31},
                                                             {127, 31}, {3, 3}, {35, 19}, {99, 19}, {8, 4}};
    for (const auto& [media, runtime] : cases)
    {
        EXPECT_EQ(ToRuntimeSourceProviderCapabilities(media), runtime) << media;
    }
}

TEST(MediaProviderDescriptorTest, BasicDescriptorsAndTheirCatalogEntries)
{
    const struct
    {
        MediaProviderDescriptor (*build)();
        const wchar_t* key;
        const wchar_t* name;
        // Kind and type are separate numbers: both text sources share kind 3 and are told apart by
        // types 8 and 9.
        std::uint32_t kind;
        std::uint32_t type;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {Sources::BuildImageSourceDescriptor, L"Image", L"Image", 2, 1, 1920, 1080},
        {Sources::BuildTextGdiSourceDescriptor, L"TextGdi", L"Text", 3, 8, 1920, 240},
        {Sources::BuildDynamicTextSourceDescriptor, L"DynamicText", L"Dynamic Text", 3, 9, 320, 180},
        {Sources::BuildSolidSourceDescriptor, L"Solid", L"Solid", 11, 12, 1920, 1080},
        {Sources::BuildGradientSourceDescriptor, L"Gradient", L"Gradient", 12, 40, 1920, 1080},
        {Sources::BuildNoiseSourceDescriptor, L"Noise", L"Orvex Noise", 17, 75, 1920, 1080},
        {Sources::BuildDrawSourceDescriptor, L"Draw", L"Orvex Draw", 18, 76, 1920, 1080},
        {Sources::BuildSceneZoomSourceDescriptor, L"SceneZoom", L"Scene Zoom", 19, 77, 1920, 1080},
    };
    for (const auto& c : cases)
    {
        const MediaProviderDescriptor descriptor = c.build();
        EXPECT_EQ(descriptor.providerKey, c.key);
        EXPECT_EQ(descriptor.displayName, c.name);
        EXPECT_EQ(descriptor.sourceTypeName, c.key);
        EXPECT_EQ(static_cast<std::uint32_t>(descriptor.providerKind), c.kind);
        EXPECT_EQ(descriptor.sourceTypeValue, c.type);
        // This is the media layout, bits 0 and 5; the catalog entry below holds the same
        // capabilities as 17.
        EXPECT_EQ(descriptor.capabilities, 33u);
        EXPECT_EQ(descriptor.queuePolicy.videoQueueDepth, 2u);
        EXPECT_EQ(descriptor.queuePolicy.audioQueueDepth, 0u);
        // 128 * 1024 * 1024 bytes.
        EXPECT_EQ(descriptor.queuePolicy.maxPacketBytes, 134'217'728u);
        EXPECT_EQ(descriptor.reserved, 0);
        // ASSERT stops the test here, since indexing an empty track list below would be undefined
        // behaviour.
        ASSERT_EQ(descriptor.tracks.size(), 1u);
        const MediaTrackDescriptor& track = descriptor.tracks[0];
        EXPECT_EQ(track.streamId, L"video");
        EXPECT_EQ(track.codecKind, MediaCodecKind::Video);
        EXPECT_EQ(track.queueDepth, 2u);
        EXPECT_EQ(track.timebase.size, 32u);
        EXPECT_EQ(track.timebase.timebaseNumerator, 1u);
        EXPECT_EQ(track.timebase.timebaseDenominator, 1'000'000'000u);
        const OrvexRuntimeVideoFormatDescriptor& f = track.videoFormat;
        EXPECT_EQ(f.size, 128u);
        EXPECT_EQ(f.pixelFormat, 1u);
        EXPECT_EQ(f.colorSpace, 3u);
        EXPECT_EQ(f.colorRange, 1u);
        EXPECT_EQ(f.transferFunction, 1u);
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.planeCount, 1u);
        EXPECT_TRUE(ValidateMediaProviderDescriptor(descriptor).Succeeded());

        const auto entry = BuildSourceProviderCatalogEntry(descriptor);
        EXPECT_EQ(entry.providerKey, c.key);
        EXPECT_EQ(entry.displayName, c.name);
        EXPECT_EQ(entry.sourceTypeValue, c.type);
        EXPECT_EQ(entry.capabilities, 17u);
        EXPECT_EQ(entry.videoDeliveryFlags, 2u);
        EXPECT_EQ(entry.audioDeliveryFlags, 0u);
        ASSERT_EQ(entry.defaultSettings.size(), 1u);
        EXPECT_EQ(entry.defaultSettings[0].key, L"media.providerKind");
        EXPECT_EQ(entry.defaultSettings[0].kind, Runtime::Providers::SourceProviderSettingKind::Int64);
        // The kind reaches the catalog only as an integer setting here, so it is compared with the
        // same column as providerKind above.
        EXPECT_EQ(entry.defaultSettings[0].intValue, c.kind);
    }
}

TEST(MediaProviderDescriptorTest, ValidationOrder)
{
    const auto failsWithGenericText = [](const MediaProviderDescriptor& d) {
        const MediaResult r = ValidateMediaProviderDescriptor(d);
        EXPECT_EQ(r.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(r.message, GenericMediaFailureMessage);
        // Returning the outcome lets the caller's EXPECT_TRUE point at the failing step, while the
        // checks inside report code and text without ending the test.
        return r.Failed();
    };
    MediaProviderDescriptor d = Sources::BuildImageSourceDescriptor();
    d.providerKey.clear();
    EXPECT_TRUE(failsWithGenericText(d));
    // Rebuilt after each fault; otherwise the cleared key would still be there and could hide a
    // missing check on the kind.
    d = Sources::BuildImageSourceDescriptor();
    d.providerKind = MediaProviderKind::None;
    EXPECT_TRUE(failsWithGenericText(d));
    d = Sources::BuildImageSourceDescriptor();
    // 4 is bit 2, which the runtime conversion drops, so nothing would remain. 8 converts to 4 and
    // is accepted.
    d.capabilities = 4;
    EXPECT_TRUE(failsWithGenericText(d));
    d.capabilities = 8;
    EXPECT_TRUE(ValidateMediaProviderDescriptor(d).Succeeded());

    // The file playback form may use source type 0; nothing else may.
    MediaProviderDescriptor video = Sources::BuildImageSourceDescriptor();
    video.providerKey = L"Video";
    video.sourceTypeName = L"Video";
    video.providerKind = MediaProviderKind::FilePlayback;
    video.sourceTypeValue = 0;
    EXPECT_TRUE(ValidateMediaProviderDescriptor(video).Succeeded());
    video.providerKind = MediaProviderKind::Image;
    EXPECT_TRUE(failsWithGenericText(video));
    video.providerKind = MediaProviderKind::FilePlayback;
    // Only the case of the key's first letter changes, and type 0 is refused again.
    video.providerKey = L"video";
    EXPECT_TRUE(failsWithGenericText(video));

    // The queue policy is checked before the track list.
    MediaProviderDescriptor noTracks = Sources::BuildImageSourceDescriptor();
    noTracks.tracks.clear();
    EXPECT_TRUE(failsWithGenericText(noTracks));
    // Both faults are present now, so the message shows which check ran first. Comparing with
    // ValidateQueuePolicy's own result avoids repeating its text here.
    noTracks.queuePolicy.videoQueueDepth = 0;
    EXPECT_EQ(ValidateMediaProviderDescriptor(noTracks).message,
              ValidateQueuePolicy(noTracks.queuePolicy).message);
    MediaProviderDescriptor badTrack = Sources::BuildImageSourceDescriptor();
    badTrack.tracks[0].queueDepth = 0;
    EXPECT_TRUE(ValidateMediaProviderDescriptor(badTrack).Failed());
}

TEST(MediaProviderDescriptorTest, MoveLeavesTheSourceEmpty)
{
    MediaProviderDescriptor source = Sources::BuildDrawSourceDescriptor();
    MediaProviderDescriptor target;
    // Reading the source afterwards is deliberate. The standard leaves a moved-from string merely
    // valid but unspecified, so emptiness is a promise of the descriptor type that this test holds
    // it to.
    target = std::move(source);
    EXPECT_TRUE(source.providerKey.empty());
    EXPECT_TRUE(source.tracks.empty());
    EXPECT_EQ(target.providerKey, L"Draw");
    EXPECT_EQ(target.sourceTypeValue, 76u);
    EXPECT_EQ(target.tracks.size(), 1u);
}

} // namespace
