/*
 * Builds track descriptors for video and audio streams and checks descriptors, queue policies and
 * packets before they are used. The builders take their input as it is, so an unusable descriptor
 * shows up only once it is handed to ValidateTrackDescriptor. The checks keep no state and report
 * through the result builders, some with a catalog key and some with literal English text.
 */
#include "runtime/media/MediaTrackDescriptors.h"

namespace Orvex::Native::Media
{
namespace
{

MediaResult Invalid(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

// The size field must equal the record's compiled size, so a zero-initialised record fails here.
// The tick count is not looked at.
bool ValidTimebase(const OrvexRuntimeMediaTime& time) noexcept
{
    return time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 && time.timebaseDenominator != 0;
}

} // namespace

MediaTrackDescriptor MakeVideoTrackDescriptor(std::wstring streamId, MediaCodecKind codecKind,
                                              const OrvexRuntimeVideoFormatDescriptor& format,
                                              OrvexRuntimeMediaTime timebase, unsigned queueDepth)
{
    // `audioFormat` keeps its zero initialisation. That does not fail the track later, because
    // ValidateTrackDescriptor reads only the format that belongs to `streamKind`.
    MediaTrackDescriptor track;
    track.streamId = std::move(streamId);
    track.streamKind = MediaStreamKindVideo;
    track.codecKind = codecKind;
    track.videoFormat = format;
    track.timebase = timebase;
    track.trackMarker = 1;
    track.queueDepth = queueDepth;
    return track;
}

MediaTrackDescriptor MakeAudioTrackDescriptor(std::wstring streamId, MediaCodecKind codecKind,
                                              const OrvexRuntimeAudioFormatDescriptor& format,
                                              OrvexRuntimeMediaTime timebase, unsigned queueDepth)
{
    MediaTrackDescriptor track;
    track.streamId = std::move(streamId);
    track.streamKind = MediaStreamKindAudio;
    track.codecKind = codecKind;
    track.audioFormat = format;
    track.timebase = timebase;
    track.trackMarker = 1;
    track.queueDepth = queueDepth;
    return track;
}

MediaResult ValidateQueuePolicy(const MediaQueuePolicy& policy)
{
    // Refused only when both depths are 0: a policy of 0 for video and 64 for audio describes an
    // audio-only provider and passes.
    if (policy.videoQueueDepth == 0 && policy.audioQueueDepth == 0)
    {
        return Invalid(L"native.5d3ae2cbee3461ef");
    }
    if (policy.videoQueueDepth > MaxMediaQueueDepth || policy.audioQueueDepth > MaxMediaQueueDepth)
    {
        return Invalid(L"native.fb30c82b0eb53470");
    }
    if (policy.maxPacketBytes == 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Media queue policy must declare a maximum packet size.");
    }
    return OkMediaResult();
}

MediaResult ValidateTrackDescriptor(const MediaTrackDescriptor& track)
{
    if (track.streamId.empty())
    {
        return Invalid(L"native.8dac03743a6d5e4f");
    }
    if (track.codecKind == MediaCodecKind::None)
    {
        return Invalid(L"native.ed7ba12f22a3186f");
    }
    // Unlike a queue policy, where one depth may be 0, a track needs a depth of its own. 4096
    // still passes, 4097 does not.
    if (track.queueDepth == 0 || track.queueDepth > MaxMediaQueueDepth)
    {
        return Invalid(L"native.059ccc332d0b3f24");
    }
    if (!ValidTimebase(track.timebase))
    {
        return Invalid(L"native.5745642373c20668");
    }
    switch (track.streamKind)
    {
    // The checks above have already run, so even a formatless stream needs a codec kind other than
    // None and a valid timebase.
    case MediaStreamKindFormatless:
        return OkMediaResult();
    case MediaStreamKindAudio:
    {
        const OrvexRuntimeAudioFormatDescriptor& audio = track.audioFormat;
        if (audio.size != sizeof(OrvexRuntimeAudioFormatDescriptor) || audio.sampleRate == 0 ||
            audio.channelCount == 0 || audio.planeCount == 0)
        {
            return Invalid(L"native.62f4a9cf5841cbde");
        }
        return OkMediaResult();
    }
    case MediaStreamKindVideo:
    {
        const OrvexRuntimeVideoFormatDescriptor& video = track.videoFormat;
        if (video.size != sizeof(OrvexRuntimeVideoFormatDescriptor) || video.width == 0 || video.height == 0 ||
            video.planeCount == 0)
        {
            return Invalid(L"native.63cf90a1cf668d88");
        }
        return OkMediaResult();
    }
    default:
        return Invalid(L"native.428af46231b093b4");
    }
}

// The literal messages here contain "packet", one of the technical markers in MediaResult.cpp, so
// MakeMediaResult swaps them for the generic sentence. Callers therefore cannot tell from the
// result which check failed.
MediaResult ValidatePacket(const MediaPacket& packet)
{
    if (packet.streamId.empty())
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Media packet requires a stream id.");
    }
    // Any non-zero stream kind passes, 7 as well as 1 to 3; the known kinds are enforced by
    // ValidateTrackDescriptor.
    if (packet.streamKind == 0 || packet.codecKind == MediaCodecKind::None)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Media packet requires stream and codec kinds.");
    }
    if (!ValidTimebase(packet.timestamp))
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Media packet requires a valid timestamp.");
    }
    // Tests a single bit: flags of 5 (4 | 1) admit an empty payload, flags of 3 do not. The flag
    // does not forbid payload bytes.
    if (packet.payload.empty() && (packet.flags & MediaPacketFlagEmptyPayload) == 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"Media packet payload is empty.");
    }
    return OkMediaResult();
}

MediaPacketFlags CombinePacketFlags(MediaPacketFlags a, MediaPacketFlags b) noexcept
{
    return a | b;
}

} // namespace Orvex::Native::Media
