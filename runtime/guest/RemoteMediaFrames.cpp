/*
 * Checks a media event from the guest engine and describes its picture or sound in the form the
 * media runtime takes. One builder serves camera and screen pictures, the other serves sound; both
 * test the record sizes before they trust the fields, and share the helpers for times and sequence
 * numbers. Neither copies pixels or samples: the results carry the engine's own texture handle and
 * sample pointer, so they are usable only while the engine's frame is alive. Neither calls the
 * frame's release function.
 */
#include "runtime/guest/RemoteMediaFrames.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Orvex::Native::Guest
{

namespace
{

constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000u;
// About one thirtieth of a second, used when a picture comes without a usable duration.
constexpr std::int64_t kDefaultFrameDurationNs = 33'333'333;
constexpr std::uint32_t kLargestPictureSide = 16384;
// The part of an event record a builder reads: up to the video record for pictures,
// up to the audio record for sound.
constexpr std::uint32_t kEventSizeWithVideo = offsetof(OrvexGuestWebRtcEvent, audioFrame);
constexpr std::uint32_t kEventSizeWithAudio = offsetof(OrvexGuestWebRtcEvent, messageText);
// Pins the record layout at build time: moving either field would shift what the size checks below
// accept.
static_assert(kEventSizeWithVideo == 2024 && kEventSizeWithAudio == 2080);

// A time in nanoseconds as a media time: a positive time on the host's clock, or
// "missing" when the engine gave none.
OrvexRuntimeMediaTime MediaPresentationTime(std::int64_t nanoseconds) noexcept
{
    // With a timebase of 1/1,000,000,000 the value is plain nanoseconds. For a missing time it
    // stays 0, so readers have to look at the flags.
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = kNanosecondsPerSecond;
    if (nanoseconds > 0)
    {
        time.value = nanoseconds;
        time.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
    }
    else
    {
        time.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    }
    return time;
}

// The record's own value when it has one, else the event's; never below 0.
std::uint64_t SequenceNumber(std::int64_t own, std::int64_t fallback) noexcept
{
    // Zero and negative both count as "no number": own 0 with fallback 7 gives 7, and own 0 with
    // fallback -1 gives 0.
    const std::int64_t value = own > 0 ? own : fallback;
    return value < 1 ? 0 : static_cast<std::uint64_t>(value);
}

} // namespace

bool TryBuildRuntimeGpuVideoFrame(const OrvexGuestWebRtcEvent& event, OrvexRuntimeGpuTextureFrameView& view) noexcept
{
    if (event.kind != ORVEX_GUEST_WEBRTC_EVENT_REMOTE_VIDEO_FRAME &&
        event.kind != ORVEX_GUEST_WEBRTC_EVENT_REMOTE_SCREEN_FRAME)
    {
        return false;
    }
    // Must come before videoFrame is read, since a shorter event does not reach that far. A longer
    // event is accepted, while the nested records must match their sizes exactly.
    if (event.size < kEventSizeWithVideo)
    {
        return false;
    }
    const OrvexGuestWebRtcVideoFrameInfo& frame = event.videoFrame;
    const OrvexRuntimeGpuTextureFrameView& source = frame.view;
    if (frame.size != sizeof(OrvexGuestWebRtcVideoFrameInfo) || frame.storageKind != ORVEX_GUEST_WEBRTC_STORAGE_GPU_TEXTURE ||
        source.size != sizeof(OrvexRuntimeGpuTextureFrameView) ||
        source.format.size != sizeof(OrvexRuntimeVideoFormatDescriptor))
    {
        return false;
    }
    if (source.format.width < 1 || source.format.width > kLargestPictureSide || source.format.height < 1 ||
        source.format.height > kLargestPictureSide)
    {
        return false;
    }
    if (source.resource.size != sizeof(OrvexGpuTextureResource) || source.resource.handle == 0 ||
        source.synchronization.size != sizeof(OrvexGpuSynchronizationPoint))
    {
        return false;
    }
    // A texture that comes without a way to release it is refused.
    if (frame.releaseOwner == nullptr || frame.releaseFunction == nullptr)
    {
        return false;
    }

    // Copies the description and the handle value, not the texture. The fields adjusted below have
    // to be set after this, or the copy would overwrite them.
    std::memcpy(&view, &source, sizeof(view));
    view.resource.flags |= 1u; // a synchronization point comes with the texture
    view.presentationTime = MediaPresentationTime(frame.timestampNs > 0 ? frame.timestampNs : event.timestampNs);
    const OrvexRuntimeMediaTime& duration = source.duration;
    // A zero numerator or denominator gives no usable time unit, so the whole duration is replaced
    // rather than patched.
    if (duration.size != sizeof(OrvexRuntimeMediaTime) || duration.timebaseNumerator == 0 ||
        duration.timebaseDenominator == 0)
    {
        view.duration = OrvexRuntimeMediaTime{};
        view.duration.size = sizeof(OrvexRuntimeMediaTime);
        view.duration.value = kDefaultFrameDurationNs;
        view.duration.timebaseNumerator = 1;
        view.duration.timebaseDenominator = kNanosecondsPerSecond;
    }
    view.sequenceNumber =
        SequenceNumber(static_cast<std::int64_t>(frame.sequenceNumber), static_cast<std::int64_t>(event.mediaSequence));
    // The plane count is tested last, so on this failure the view has already been filled; callers
    // must go by the result, not by the view's contents.
    return view.format.planeCount != 0;
}

bool TryBuildRuntimeAudioBlock(const OrvexGuestWebRtcEvent& event, OrvexRuntimeAudioBlockView& block) noexcept
{
    if (event.kind != ORVEX_GUEST_WEBRTC_EVENT_REMOTE_AUDIO_FRAME || event.size < kEventSizeWithAudio)
    {
        return false;
    }
    const OrvexGuestWebRtcAudioFrameInfo& audio = event.audioFrame;
    if (audio.size != sizeof(OrvexGuestWebRtcAudioFrameInfo) || audio.sampleRate == 0 || audio.channels == 0 ||
        audio.frames == 0 || audio.samples == nullptr || audio.dataBytes == 0)
    {
        return false;
    }
    // The engine's sample rate, channel and frame fields are signed on the wire.
    if (static_cast<std::int32_t>(audio.sampleRate) <= 0 || static_cast<std::int32_t>(audio.frames) <= 0 ||
        static_cast<std::int32_t>(audio.dataBytes) <= 0)
    {
        return false;
    }
    // One to six channels or eight are accepted; seven is refused.
    if (!(audio.channels <= 6 || audio.channels == 8))
    {
        return false;
    }
    std::uint32_t bytesPerSample = 0;
    OrvexRuntimeAudioSampleFormat format = 0;
    switch (audio.sampleFormat)
    {
    case ORVEX_GUEST_WEBRTC_SAMPLE_FLOAT32:
        bytesPerSample = 4;
        format = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
        break;
    case ORVEX_GUEST_WEBRTC_SAMPLE_INT16:
        bytesPerSample = 2;
        format = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED;
        break;
    default:
        return false;
    }
    // Widened to 64 bits before multiplying, because a large frame count times channels and sample
    // size can exceed 32 bits. For example, 480 frames of stereo float need 480 * 2 * 4 = 3840
    // bytes; a larger buffer passes, a smaller one is refused.
    const std::uint64_t needed = std::uint64_t{audio.frames} * audio.channels * bytesPerSample;
    if (audio.dataBytes < needed)
    {
        return false;
    }

    // Reached only after every check has passed, so a refused event leaves the caller's block
    // untouched.
    block = OrvexRuntimeAudioBlockView{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    block.format.sampleFormat = format;
    block.format.speakerLayout = audio.channels;
    block.format.sampleRate = audio.sampleRate;
    block.format.channelCount = audio.channels;
    block.format.planeCount = 1;
    block.format.bytesPerSample = bytesPerSample;
    OrvexRuntimeAudioPlaneView& plane = block.planes[0];
    plane.size = sizeof(OrvexRuntimeAudioPlaneView);
    plane.data = audio.samples;
    plane.byteLength = audio.dataBytes;
    plane.planeIndex = 0;
    // Samples are interleaved in one plane, so the stride is one frame across all channels: 8
    // bytes for stereo float.
    plane.strideBytes = audio.channels * bytesPerSample;
    // Unlike pictures, sound does not fall back to the event's timestamp; without its own time it
    // is marked missing.
    block.presentationTime = MediaPresentationTime(audio.timestampNs);
    block.duration.size = sizeof(OrvexRuntimeMediaTime);
    // Counting in units of one sample period keeps the duration exact: 480 frames at 48000 Hz are
    // 480/48000, or 10 ms, with no rounding.
    block.duration.value = audio.frames;
    block.duration.timebaseNumerator = 1;
    block.duration.timebaseDenominator = audio.sampleRate;
    block.frameCount = audio.frames;
    block.sequenceNumber = SequenceNumber(static_cast<std::int64_t>(audio.sequenceNumber), static_cast<std::int64_t>(event.mediaSequence));
    // At 48000 Hz this gives 960 frames; at 11025 Hz, where 20 ms is 220.5 frames, it gives 221.
    block.targetLatencyFrames = (audio.sampleRate + 49) / 50; // 20 ms, rounded up
    return true;
}

} // namespace Orvex::Native::Guest
