/*
 * Checks the builders and validators for track descriptors, queue policies and packets. The
 * helpers make well-formed timebases and formats; each validator is then given valid input and
 * variants with something broken in them, and has to return the matching code. For tracks and
 * policies the message key is compared too, which fixes the rule that refused the input and, for
 * tracks, part of the order of the rules.
 */
#include "runtime/media/MediaTrackDescriptors.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Media;

// The size field has to hold the size of the structure, or validation refuses the timebase. Fields
// not set here stay zero.
OrvexRuntimeMediaTime Timebase(std::uint32_t numerator, std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.timebaseNumerator = numerator;
    time.timebaseDenominator = denominator;
    return time;
}

OrvexRuntimeVideoFormatDescriptor VideoFormat()
{
    OrvexRuntimeVideoFormatDescriptor format{};
    format.size = sizeof(format);
    format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    format.width = 1920;
    format.height = 1080;
    format.planeCount = 1;
    return format;
}

OrvexRuntimeAudioFormatDescriptor AudioFormat()
{
    // The values are matched to fields by position, so a change in the field order of the
    // structure would silently change their meaning here.
    return OrvexRuntimeAudioFormatDescriptor{sizeof(OrvexRuntimeAudioFormatDescriptor), 1, 2, 48000, 2, 1, 4};
}

TEST(MediaTrackDescriptorTest, BuildersFillOneFormatAndZeroTheOther)
{
    // The format that does not apply is left with size 0. Stream kind 1 goes with video and 2 with
    // audio, and validation looks at the format that the kind selects.
    const MediaTrackDescriptor video =
        MakeVideoTrackDescriptor(L"video", MediaCodecKind::Video, VideoFormat(), Timebase(1, 1000000000), 4);
    EXPECT_EQ(video.streamId, L"video");
    EXPECT_EQ(video.streamKind, 1u);
    EXPECT_EQ(video.videoFormat.width, 1920u);
    EXPECT_EQ(video.audioFormat.size, 0u);
    EXPECT_EQ(video.trackMarker, 1u);
    EXPECT_EQ(video.queueDepth, 4u);
    EXPECT_TRUE(ValidateTrackDescriptor(video).Succeeded());

    // The depth of 4096 is the largest one allowed, so this track also passes right at the limit.
    const MediaTrackDescriptor audio =
        MakeAudioTrackDescriptor(L"audio", MediaCodecKind::Audio, AudioFormat(), Timebase(1, 48000), 4096);
    EXPECT_EQ(audio.streamKind, 2u);
    EXPECT_EQ(audio.audioFormat.sampleRate, 48000u);
    EXPECT_EQ(audio.videoFormat.size, 0u);
    EXPECT_EQ(audio.timebase.timebaseDenominator, 48000u);
    EXPECT_TRUE(ValidateTrackDescriptor(audio).Succeeded());
}

TEST(MediaTrackDescriptorTest, ChecksRunInOrderAndNameTheirKey)
{
    const MediaTrackDescriptor good =
        MakeAudioTrackDescriptor(L"audio", MediaCodecKind::Audio, AudioFormat(), Timebase(1, 48000), 8);
    // Each change breaks a valid audio track and names the key expected for it. Depths 0 and 4097
    // share a key because the range is 1 to 4096, and kinds 0 and 4 share one because kinds run
    // from 1 to 3. In the last case kind 1 makes the validator look at the video format, which the
    // audio builder left at size 0, so the video key comes back although the audio format is
    // intact.
    const struct
    {
        const char* name;
        void (*change)(MediaTrackDescriptor&);
        const wchar_t* key;
    } cases[] = {
        {"no id", [](MediaTrackDescriptor& t) { t.streamId.clear(); }, L"native.8dac03743a6d5e4f"},
        {"no codec", [](MediaTrackDescriptor& t) { t.codecKind = MediaCodecKind::None; }, L"native.ed7ba12f22a3186f"},
        {"depth 0", [](MediaTrackDescriptor& t) { t.queueDepth = 0; }, L"native.059ccc332d0b3f24"},
        {"depth 4097", [](MediaTrackDescriptor& t) { t.queueDepth = 4097; }, L"native.059ccc332d0b3f24"},
        {"timebase size", [](MediaTrackDescriptor& t) { t.timebase.size = 24; }, L"native.5745642373c20668"},
        {"timebase zero", [](MediaTrackDescriptor& t) { t.timebase.timebaseNumerator = 0; }, L"native.5745642373c20668"},
        // The timebase is checked before the stream kind.
        {"kind and timebase",
         [](MediaTrackDescriptor& t)
         {
             t.streamKind = 0;
             t.timebase.timebaseDenominator = 0;
         },
         L"native.5745642373c20668"},
        {"kind 0", [](MediaTrackDescriptor& t) { t.streamKind = 0; }, L"native.428af46231b093b4"},
        {"kind 4", [](MediaTrackDescriptor& t) { t.streamKind = 4; }, L"native.428af46231b093b4"},
        {"no planes", [](MediaTrackDescriptor& t) { t.audioFormat.planeCount = 0; }, L"native.62f4a9cf5841cbde"},
        {"audio size", [](MediaTrackDescriptor& t) { t.audioFormat.size = 0; }, L"native.62f4a9cf5841cbde"},
        {"video kind, audio format", [](MediaTrackDescriptor& t) { t.streamKind = 1; }, L"native.63cf90a1cf668d88"},
    };
    for (const auto& c : cases)
    {
        // Every case starts from a fresh copy; otherwise an earlier breakage would still be there
        // and its key could hide the one under test.
        MediaTrackDescriptor track = good;
        c.change(track);
        const MediaResult result = ValidateTrackDescriptor(track);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(result.messageKey, c.key) << c.name;
    }

    MediaTrackDescriptor deepest = good;
    deepest.queueDepth = 4096;
    EXPECT_TRUE(ValidateTrackDescriptor(deepest).Succeeded());
    // Kind 3 needs neither format: the audio one is cleared here and the video one was already
    // zero.
    MediaTrackDescriptor formatless = good;
    formatless.streamKind = 3;
    formatless.audioFormat = {};
    EXPECT_TRUE(ValidateTrackDescriptor(formatless).Succeeded());
}

TEST(MediaTrackDescriptorTest, QueuePolicies)
{
    // One of the two depths may be 0, as in {0, 16, 4194304}, but not both. Either depth over 4096
    // gives the same key, and a third value of 0 is refused even when the depths are fine.
    const struct
    {
        MediaQueuePolicy policy;
        MediaErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {{0, 0, 1}, MediaErrorCode::InvalidArgument, L"native.5d3ae2cbee3461ef"},
        {{4097, 0, 1}, MediaErrorCode::InvalidArgument, L"native.fb30c82b0eb53470"},
        {{0, 4097, 1}, MediaErrorCode::InvalidArgument, L"native.fb30c82b0eb53470"},
        // No key: its text names packets, so the user sees the generic sentence.
        {{4096, 0, 0}, MediaErrorCode::InvalidArgument, L"status.1399a5710a2e0e83"},
        {{4096, 4096, 67108864}, MediaErrorCode::Ok, L""},
        {{0, 16, 4194304}, MediaErrorCode::Ok, L""},
    };
    for (const auto& c : cases)
    {
        const MediaResult result = ValidateQueuePolicy(c.policy);
        EXPECT_EQ(result.code, c.code) << c.policy.videoQueueDepth << "/" << c.policy.audioQueueDepth;
        EXPECT_EQ(result.messageKey, c.key);
    }
}

TEST(MediaTrackDescriptorTest, Packets)
{
    // A packet that passes, so that each breakage below is the sole reason for its refusal.
    MediaPacket good;
    good.streamId = L"video";
    good.streamKind = 1;
    good.codecKind = MediaCodecKind::Video;
    good.timestamp = Timebase(1, 90000);
    good.payload = {0, 0, 1};
    EXPECT_TRUE(ValidatePacket(good).Succeeded());

    const std::vector<void (*)(MediaPacket&)> breakages = {
        [](MediaPacket& p) { p.streamId.clear(); },
        [](MediaPacket& p) { p.streamKind = 0; },
        [](MediaPacket& p) { p.codecKind = MediaCodecKind::None; },
        [](MediaPacket& p) { p.timestamp.size = 0; },
        [](MediaPacket& p) { p.timestamp.timebaseDenominator = 0; },
        [](MediaPacket& p) { p.payload.clear(); },
        [](MediaPacket& p)
        {
            p.payload.clear();
            // The flags add up to 11 and still do not excuse the missing payload; that takes
            // MediaPacketFlagEmptyPayload, as the accepted packet further down shows.
            p.flags = 1 | 2 | 8;
        },
    };
    for (std::size_t i = 0; i < breakages.size(); ++i)
    {
        MediaPacket packet = good;
        breakages[i](packet);
        EXPECT_EQ(ValidatePacket(packet).code, MediaErrorCode::InvalidArgument) << i;
    }
    MediaPacket empty = good;
    empty.payload.clear();
    empty.flags = MediaPacketFlagEmptyPayload;
    EXPECT_TRUE(ValidatePacket(empty).Succeeded());
    // Flags are joined bit by bit, not added: 1 and 4 give 5, and joining 4 to 5 again leaves 5
    // rather than 9.
    EXPECT_EQ(CombinePacketFlags(1, 4), 5u);
    EXPECT_EQ(CombinePacketFlags(5, 4), 5u);
}

} // namespace
