/*
 * Checks the two builders that turn an engine event into a runtime view, one for pictures and one
 * for sound. PictureEvent and SoundEvent produce events the builders accept; the tests then change
 * fields to see which value is used instead, or that the builder returns false. The views refer to
 * the engine's own texture handle and sample memory, so whatever the event points to has to
 * outlive them.
 */
#include "runtime/guest/RemoteMediaFrames.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace
{

using namespace Orvex::Native::Guest;

// Does nothing, because the builder only requires a release function to be present.
void Release(void*, void*) {}
// Lends its address as a release owner that is not null; the value is not used.
int g_owner = 0;

// A picture event the builder accepts: 1280 x 720, one plane, a texture handle.
std::unique_ptr<OrvexGuestWebRtcEvent> PictureEvent(std::uint32_t width = 1280, std::uint32_t height = 720)
{
    // The record is value-initialised before it is filled, so fields not named below, such as the
    // duration, start out as zero.
    auto event = std::make_unique<OrvexGuestWebRtcEvent>();
    *event = OrvexGuestWebRtcEvent{};
    // The event and its nested records each carry their own size, and the builder refuses wrong
    // ones, so they have to be filled in one by one.
    event->size = sizeof(OrvexGuestWebRtcEvent);
    event->kind = ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME;
    event->peerId = 7;
    // The event's time and sequence differ from the frame's (5,000 against 9,000 and 11 against
    // 42), so a test can tell which one was used.
    event->timestampNs = 5'000;
    event->mediaSequence = 11;
    OrvexGuestWebRtcVideoFrameInfo& frame = event->videoFrame;
    frame.size = sizeof(frame);
    frame.sequenceNumber = 42;
    frame.timestampNs = 9'000;
    frame.storageKind = ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE;
    frame.view.size = sizeof(OrvexRuntimeGpuTextureFrameView);
    frame.view.format.size = sizeof(OrvexRuntimeVideoFormatDescriptor);
    frame.view.format.width = width;
    frame.view.format.height = height;
    frame.view.format.planeCount = 1;
    frame.view.resource.size = sizeof(OrvexGpuTextureResource);
    // Any value except 0 will do, since 0 means there is no texture.
    frame.view.resource.handle = 0x1234;
    frame.view.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    frame.releaseOwner = &g_owner;
    frame.releaseFunction = &Release;
    return event;
}

// A stereo 16-bit block of 480 frames at 48 kHz over `bytes` bytes.
std::unique_ptr<OrvexGuestWebRtcEvent> SoundEvent(const std::vector<std::byte>& samples)
{
    // The event only borrows the sample memory. The caller has to keep the vector alive and
    // unchanged in size while the event or a block built from it is in use.
    auto event = std::make_unique<OrvexGuestWebRtcEvent>();
    *event = OrvexGuestWebRtcEvent{};
    event->size = sizeof(OrvexGuestWebRtcEvent);
    event->kind = ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME;
    event->peerId = 7;
    event->timestampNs = 3'000;
    event->mediaSequence = 5;
    OrvexGuestWebRtcAudioFrameInfo& audio = event->audioFrame;
    audio.size = sizeof(audio);
    audio.sequenceNumber = 9;
    audio.timestampNs = 8'000;
    audio.sampleFormat = ORVEX_GUEST_WEBRTC_SAMPLE_INT16;
    audio.sampleRate = 48000;
    audio.channels = 2;
    audio.frames = 480;
    audio.samples = samples.data();
    // The byte count follows the vector while the 480 frames stay fixed, so a stereo 16-bit event
    // needs 480 x 2 x 2 = 1920 bytes.
    audio.dataBytes = static_cast<std::uint32_t>(samples.size());
    return event;
}

TEST(RemoteMediaFrames, PictureIsDescribedWithoutCopyingPixels)
{
    auto event = PictureEvent();
    OrvexRuntimeGpuTextureFrameView view{};
    ASSERT_TRUE(TryBuildRuntimeGpuVideoFrame(*event, view));
    EXPECT_EQ(view.resource.handle, 0x1234u);
    EXPECT_EQ(view.format.width, 1280u);
    // The fixture leaves the flags at zero, so the builder itself has set this bit.
    EXPECT_EQ(view.resource.flags & 1u, 1u); // synchronization point marked
    EXPECT_EQ(view.presentationTime.value, 9'000);
    // Times are counted in nanoseconds, so 9,000 is kept without scaling.
    EXPECT_EQ(view.presentationTime.timebaseDenominator, 1'000'000'000u);
    EXPECT_EQ(view.presentationTime.flags, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK);
    // The fixture gives no duration, and the builder fills in 33,333,333 ns, a thirtieth of a
    // second.
    EXPECT_EQ(view.duration.value, 33'333'333);
    EXPECT_EQ(view.duration.timebaseNumerator, 1u);
    EXPECT_EQ(view.sequenceNumber, 42u);

    // The frame's own time and sequence missing: the event's stand in.
    event->videoFrame.timestampNs = 0;
    event->videoFrame.sequenceNumber = 0;
    // The same view is filled again, so the checks that follow also show that old values are
    // replaced.
    ASSERT_TRUE(TryBuildRuntimeGpuVideoFrame(*event, view));
    EXPECT_EQ(view.presentationTime.value, 5'000);
    EXPECT_EQ(view.sequenceNumber, 11u);

    // Neither time known: 0 and marked missing.
    event->timestampNs = 0;
    // A missing time does not refuse the picture; the flag tells the receiver that 0 is not a real
    // time.
    ASSERT_TRUE(TryBuildRuntimeGpuVideoFrame(*event, view));
    EXPECT_EQ(view.presentationTime.value, 0);
    EXPECT_EQ(view.presentationTime.flags, ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING);

    // A duration of the engine's own is kept.
    event->videoFrame.view.duration = OrvexRuntimeMediaTime{sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 60, 0, 0};
    ASSERT_TRUE(TryBuildRuntimeGpuVideoFrame(*event, view));
    // The value 1 over a denominator of 60 survives, where the default would have written
    // 33,333,333.
    EXPECT_EQ(view.duration.value, 1);
    EXPECT_EQ(view.duration.timebaseDenominator, 60u);
}

TEST(RemoteMediaFrames, UnusablePicturesAreRefused)
{
    // Each entry damages one field of an otherwise accepted event, so a refusal can be traced to
    // that field. std::function is needed because every lambda has its own type.
    const std::vector<std::pair<const char*, std::function<void(OrvexGuestWebRtcEvent&)>>> cases = {
        {"sound kind", [](OrvexGuestWebRtcEvent& e) { e.kind = ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME; }},
        {"short event", [](OrvexGuestWebRtcEvent& e) { e.size = 2023; }},
        {"frame size", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.size = 655; }},
        {"memory storage", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.storageKind = 2; }},
        {"view size", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.size = 416; }},
        {"format size", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.format.size = 127; }},
        {"width 0", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.format.width = 0; }},
        {"height 16385", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.format.height = 16385; }},
        {"resource size", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.resource.size = 0; }},
        {"no handle", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.resource.handle = 0; }},
        {"sync size", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.synchronization.size = 0; }},
        {"no release owner", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.releaseOwner = nullptr; }},
        {"no release function", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.releaseFunction = nullptr; }},
        {"no planes", [](OrvexGuestWebRtcEvent& e) { e.videoFrame.view.format.planeCount = 0; }},
    };
    for (const auto& [name, spoil] : cases)
    {
        // A fresh event for each case keeps one case's damage out of the next.
        auto event = PictureEvent();
        spoil(*event);
        OrvexRuntimeGpuTextureFrameView view{};
        EXPECT_FALSE(TryBuildRuntimeGpuVideoFrame(*event, view)) << name;
    }
    // The largest side passes, and so does a screen picture.
    auto largest = PictureEvent(16384, 16384);
    largest->kind = ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME;
    OrvexRuntimeGpuTextureFrameView view{};
    EXPECT_TRUE(TryBuildRuntimeGpuVideoFrame(*largest, view));
}

TEST(RemoteMediaFrames, SoundBlockDescribesTheEngineSamples)
{
    // 480 frames x 2 channels x 2 bytes = 1920, exactly what the event needs.
    const std::vector<std::byte> samples(1920);
    auto event = SoundEvent(samples);
    OrvexRuntimeAudioBlockView block{};
    ASSERT_TRUE(TryBuildRuntimeAudioBlock(*event, block));
    // The literal sizes pin the record layouts: a change to one of these structures fails here
    // even if the builder still uses sizeof.
    EXPECT_EQ(block.size, 392u);
    EXPECT_EQ(block.format.size, 28u);
    EXPECT_EQ(block.format.sampleFormat, ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED);
    EXPECT_EQ(block.format.speakerLayout, 2u);
    EXPECT_EQ(block.format.planeCount, 1u);
    EXPECT_EQ(block.format.bytesPerSample, 2u);
    EXPECT_EQ(block.planes[0].size, 32u);
    // The same pointer, not a copy, so the block is usable only as long as the samples are.
    EXPECT_EQ(block.planes[0].data, samples.data());
    EXPECT_EQ(block.planes[0].byteLength, 1920u);
    // One frame across both channels: 2 x 2 bytes.
    EXPECT_EQ(block.planes[0].strideBytes, 4u);
    EXPECT_EQ(block.presentationTime.value, 8'000);
    EXPECT_EQ(block.presentationTime.flags, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK);
    // The duration is counted in frames over the sample rate: 480 / 48000 is 10 ms.
    EXPECT_EQ(block.duration.value, 480);
    EXPECT_EQ(block.duration.timebaseDenominator, 48000u);
    EXPECT_EQ(block.frameCount, 480u);
    EXPECT_EQ(block.sequenceNumber, 9u);
    // The target is a fiftieth of a second in frames: 48000 / 50 = 960, and 44100 / 50 = 882
    // below.
    EXPECT_EQ(block.targetLatencyFrames, 960u);

    event->audioFrame.sampleRate = 44100;
    event->audioFrame.sequenceNumber = 0;
    event->audioFrame.timestampNs = 0;
    ASSERT_TRUE(TryBuildRuntimeAudioBlock(*event, block));
    EXPECT_EQ(block.targetLatencyFrames, 882u);
    // The sequence falls back to the event's 5.
    EXPECT_EQ(block.sequenceNumber, 5u);
    // Unlike a picture, a sound block does not take over the event's time: that is still 3,000
    // here, yet the time is marked missing.
    EXPECT_EQ(block.presentationTime.flags, ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING);

    // Float samples and eight channels (the byte count grown to match).
    const std::vector<std::byte> wide(480 * 8 * 4);
    auto floats = SoundEvent(wide);
    floats->audioFrame.sampleFormat = ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32;
    floats->audioFrame.channels = 8;
    ASSERT_TRUE(TryBuildRuntimeAudioBlock(*floats, block));
    EXPECT_EQ(block.format.sampleFormat, ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED);
    EXPECT_EQ(block.planes[0].strideBytes, 32u);
}

TEST(RemoteMediaFrames, UnusableSoundBlocksAreRefused)
{
    // 7680 bytes are more than seven 16-bit channels need (480 x 7 x 2 = 6720), so that case is
    // refused for its channel count and not for missing bytes.
    const std::vector<std::byte> samples(1920 * 4);
    // The channel cases sit on both sides of the accepted 8, and 1919 is one byte short of the
    // 1920 needed. The negative rate wraps to 4294919296 as an unsigned number and has to be
    // refused as well.
    const std::vector<std::pair<const char*, std::function<void(OrvexGuestWebRtcEvent&)>>> cases = {
        {"picture kind", [](OrvexGuestWebRtcEvent& e) { e.kind = ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME; }},
        {"short event", [](OrvexGuestWebRtcEvent& e) { e.size = 2079; }},
        {"record size", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.size = 55; }},
        {"rate 0", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.sampleRate = 0; }},
        {"no frames", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.frames = 0; }},
        {"no samples", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.samples = nullptr; }},
        {"no bytes", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.dataBytes = 0; }},
        {"7 channels", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.channels = 7; }},
        {"9 channels", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.channels = 9; }},
        {"format 3", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.sampleFormat = 3; }},
        {"1919 bytes", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.dataBytes = 1919; }},
        {"negative rate", [](OrvexGuestWebRtcEvent& e) { e.audioFrame.sampleRate = static_cast<std::uint32_t>(-48000); }},
    };
    for (const auto& [name, spoil] : cases)
    {
        // The vector is shared by the cases because they change only the event, not the samples.
        auto event = SoundEvent(samples);
        spoil(*event);
        OrvexRuntimeAudioBlockView block{};
        EXPECT_FALSE(TryBuildRuntimeAudioBlock(*event, block)) << name;
    }
}

} // namespace
