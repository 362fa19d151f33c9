#pragma once

// Rules of a mux session that need no running session: which codec a hardware encoder
// name means, which recording containers can hold that codec, how long a stream waits
// before its next reconnect attempt, and when the stream delay releases an item.

#include "runtime/media/EncodedVideoCodec.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace Orvex::Native::Output
{

// HEVC when the name holds "hevc" or "h265", else H.264 when it holds "h264" or "avc"
// (ignoring case); none otherwise.
std::optional<Media::EncodedVideoCodec> CodecForEncoder(std::wstring_view encoderName);

// Whether a recording file of this extension can hold the codec's video. Measured, not
// asked of the muxer (which cannot decide for TS, MXF or MPEG-PS): MXF with H.264
// fails every write and MPEG-PS with H.264 leaves an unreadable file, and HEVC only
// fits MP4, Matroska and TS.
bool RecordingContainerHoldsVideoCodec(const std::filesystem::path& path, Media::EncodedVideoCodec codec);

// The wait before reconnect attempt `attempt` (1 for the first): the retry delay grown
// by half of itself per earlier attempt, never above the maximum.
std::uint64_t ReconnectDelayMs(std::uint32_t retryDelayMs, std::uint32_t maximumDelayMs,
                               std::uint64_t attempt) noexcept;

// The stream delay is measured in media time: an item is due once media `delayNs`
// newer than it has been queued behind it.
bool IsDelayedItemDue(std::int64_t itemTimeNs, std::int64_t newestQueuedTimeNs, std::int64_t delayNs) noexcept;

} // namespace Orvex::Native::Output
