#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/media/MediaResult.h"

#include <cstdint>
#include <string>
#include <vector>

// The contract records with which a media provider states what it emits: one track
// descriptor per stream, the provider's queue policy, and the packet record.
namespace Orvex::Native::Media
{

// 0 is none. Track builders pass Video for video tracks and Audio for audio tracks;
// the file probe maps FFmpeg's codecs onto the values up to 23.
enum class MediaCodecKind : std::uint32_t
{
    None = 0,
    Video = 1,
    Audio = 2,
};

inline constexpr std::uint32_t MediaStreamKindVideo = 1;
inline constexpr std::uint32_t MediaStreamKindAudio = 2;
// A stream that carries no format (data, subtitles).
inline constexpr std::uint32_t MediaStreamKindFormatless = 3;

inline constexpr std::uint32_t MaxMediaQueueDepth = 4096;

struct MediaTrackDescriptor
{
    std::wstring streamId;
    std::uint32_t streamKind = 0;
    MediaCodecKind codecKind = MediaCodecKind::None;
    OrvexRuntimeVideoFormatDescriptor videoFormat{};
    OrvexRuntimeAudioFormatDescriptor audioFormat{};
    // Zero ticks; the numerator and denominator state the track's timebase.
    OrvexRuntimeMediaTime timebase{};
    std::uint32_t trackMarker = 0;
    // 1 to 4096.
    std::uint32_t queueDepth = 0;
};

struct MediaQueuePolicy
{
    std::uint32_t videoQueueDepth = 0;
    std::uint32_t audioQueueDepth = 0;
    std::uint64_t maxPacketBytes = 0;
};

using MediaPacketFlags = std::uint32_t;
// Admits a packet without payload bytes.
inline constexpr MediaPacketFlags MediaPacketFlagEmptyPayload = 4;

struct MediaPacket
{
    std::wstring streamId;
    std::uint32_t streamKind = 0;
    MediaCodecKind codecKind = MediaCodecKind::None;
    OrvexRuntimeMediaTime timestamp{};
    // Decode time and duration for producers that carry them; read by nothing here.
    OrvexRuntimeMediaTime decodeTimestamp{};
    std::int64_t durationTicks = 0;
    MediaPacketFlags flags = 0;
    std::vector<std::uint8_t> payload;
};

// Stream kind 1 (or 2), trackMarker 1, the other format zeroed. Nothing is checked.
MediaTrackDescriptor MakeVideoTrackDescriptor(std::wstring streamId, MediaCodecKind codecKind,
                                              const OrvexRuntimeVideoFormatDescriptor& format,
                                              OrvexRuntimeMediaTime timebase, unsigned queueDepth);
MediaTrackDescriptor MakeAudioTrackDescriptor(std::wstring streamId, MediaCodecKind codecKind,
                                              const OrvexRuntimeAudioFormatDescriptor& format,
                                              OrvexRuntimeMediaTime timebase, unsigned queueDepth);

// Each stops at its first failing check (code InvalidArgument).
MediaResult ValidateQueuePolicy(const MediaQueuePolicy& policy);
MediaResult ValidateTrackDescriptor(const MediaTrackDescriptor& track);
MediaResult ValidatePacket(const MediaPacket& packet);

MediaPacketFlags CombinePacketFlags(MediaPacketFlags a, MediaPacketFlags b) noexcept;

} // namespace Orvex::Native::Media
