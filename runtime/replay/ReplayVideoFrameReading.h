#pragma once

// The recorded picture of one replay input at a replay time, read from the buffer's
// segment files. A read state keeps its decoder open, so reads at advancing times
// decode forward instead of seeking.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayResult.h"

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"

#include "orvex/runtime/media_records.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orvex::Native::Replay
{

enum class ReplayVideoFrameMemoryRequirement : std::uint32_t
{
    // Hardware decoding preferred, software allowed: GPU texture or CPU planes.
    Any = 0,
    // Hardware decoding required; a frame that is not a GPU texture is refused.
    GpuTexture = 1,
};

struct ReplayDecodedVideoFrame
{
    struct Plane
    {
        std::uint32_t plane_index = 0;
        std::uint32_t bytes_per_row = 0;
        std::vector<std::uint8_t> plane_bytes;
    };

    std::filesystem::path source_path;
    std::uint32_t input_slot = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t row_bytes = 0;
    std::uint32_t reserved_picture_word = 0;
    std::uint32_t pixel_format = 0;
    std::array<std::uint32_t, 3> color_description = {3, 1, 1};
    std::uint32_t frame_flags = 0;
    Media::FfmpegDecodedVideoFrame::GpuTexture gpu_texture;
    // Keeps a GPU frame's texture and the decoder that made it alive.
    std::shared_ptr<void> lifetime;
    std::uint32_t plane_count = 0;
    std::array<Plane, 4> planes;
    std::int64_t decode_index = 0;
    std::int64_t timestamp_ns = 0;
    std::int64_t duration_ns = 0;
};

struct ReplayVideoFrameReadResult
{
    ReplayResult result;
    bool has_frame = false;
    ReplayDecodedVideoFrame frame;
};

struct ReplayVideoReadDiagnostics
{
    std::uint64_t cursor_opens = 0;
    std::uint64_t seeks = 0;
    std::uint64_t decoded_frames = 0;
    std::uint64_t reused_frames = 0;
};

class ReplayVideoReadState
{
public:
    struct Impl;

    ReplayVideoReadState();
    ~ReplayVideoReadState();
    ReplayVideoReadState(const ReplayVideoReadState&) = delete;
    ReplayVideoReadState& operator=(const ReplayVideoReadState&) = delete;

    // Drops the decoder and the frames; the counters stay.
    void Reset();
    ReplayVideoReadDiagnostics Diagnostics() const;

    Impl& State() noexcept { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The frame of `input_slot` shown at `position_ns` inside [range_start_ns,
// range_end_ns): the segment nearest the position that records the input, the last
// frame starting at or before the position. Success without a frame when nothing is
// there to show.
ReplayVideoFrameReadResult
ReadReplayVideoFrameAt(ReplayVideoReadState& state, const std::vector<ReplayBufferSegmentSnapshot>& segments,
                       std::int64_t range_start_ns, std::int64_t range_end_ns, std::int64_t position_ns,
                       std::uint32_t input_slot, ReplayVideoFrameMemoryRequirement requirement,
                       Core::GpuContextLease gpu_context, const std::filesystem::path& ffmpeg_root);

// Media failures as replay failures (2 NotFound, 3 Unsupported, 4 and 5
// StorageFailure, 6 OperationFailed, else StorageFailure).
ReplayResult MediaToReplayResult(const Media::MediaResult& media, std::wstring fallback_message);

// Nanoseconds of a media time record; 0 for an incomplete record or out of range.
std::int64_t MediaTimeToNanoseconds(const OrvexRuntimeMediaTime& time);

// 1..16384 pixels on each side.
bool IsReadableReplayVideoFrameSize(std::uint32_t width, std::uint32_t height) noexcept;

// The most passes one read makes before it gives up, for frames of this duration: one
// key interval (the recorder writes a key frame every second) plus one, and never
// fewer than 180, so a 240 fps recording reads to the end of every GOP.
std::uint64_t ReplayVideoReadPassLimit(std::int64_t frame_duration_ns);

} // namespace Orvex::Native::Replay
