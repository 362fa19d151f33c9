#pragma once

// The recorded audio of one replay input over a span of replay time, read from the
// buffer's segment files as 32-bit float interleaved blocks cut exactly to the span.
// A read state keeps its decoder and the remainder of its last block, so spans read
// in sequence continue without seeking.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayResult.h"

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Orvex::Native::Replay
{

// The most blocks one read decodes and returns.
inline constexpr std::uint64_t kReplayAudioMaxBlocks = 4096;

struct ReplayDecodedAudioBlock
{
    std::filesystem::path source_path;
    std::uint32_t input_slot = 0;
    OrvexRuntimeAudioFormatDescriptor format{};
    std::int64_t frame_count = 0;
    std::int64_t block_index = 0;
    std::int64_t timestamp_ns = 0;
    std::int64_t duration_ns = 0;
    std::vector<float> samples;
};

struct ReplayAudioBlockReadResult
{
    ReplayResult result;
    std::vector<ReplayDecodedAudioBlock> blocks;
    // The format of the first block decoded by the read; all zero when none was.
    OrvexRuntimeAudioFormatDescriptor format{};
};

struct ReplayAudioReadDiagnostics
{
    std::uint64_t cursor_opens = 0;
    std::uint64_t seeks = 0;
    std::uint64_t decoded_blocks = 0;
};

class ReplayAudioReadState
{
public:
    struct Impl;

    ReplayAudioReadState();
    ~ReplayAudioReadState();
    ReplayAudioReadState(const ReplayAudioReadState&) = delete;
    ReplayAudioReadState& operator=(const ReplayAudioReadState&) = delete;

    // Drops the decoder and the kept block; the counters stay.
    void Reset();
    ReplayAudioReadDiagnostics Diagnostics() const;

    Impl& State() noexcept { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The audio of `input_slot` (the file's audio stream `audio_track`) from read_start_ns
// up to read_end_ns, which must lie inside [range_start_ns, range_end_ns]; at most
// `max_blocks` (and never more than 4096) blocks, in segment list order.
ReplayAudioBlockReadResult
ReadReplayAudioBlocksInRange(ReplayAudioReadState& state, const std::vector<ReplayBufferSegmentSnapshot>& segments,
                             std::int64_t range_start_ns, std::int64_t range_end_ns, std::int64_t read_start_ns,
                             std::int64_t read_end_ns, std::uint64_t max_blocks, std::uint32_t input_slot,
                             std::uint32_t audio_track, const std::filesystem::path& ffmpeg_root);

} // namespace Orvex::Native::Replay
