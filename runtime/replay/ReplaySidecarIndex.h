#pragma once

// The ".vdata" and ".adata" index files beside every recorded segment: 20-byte
// little-endian records (u64 offset from the segment start in 100 ns, i64 reserved,
// i32 payload bytes), one per video frame or audio block. They let a session that
// is loaded again learn a segment's frames and end without opening its media.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

namespace Orvex::Native::Replay
{

inline constexpr std::size_t kReplaySidecarRecordBytes = 20;
// Appends to one file between two flushes.
inline constexpr std::uint32_t kReplaySidecarFlushInterval = 30;

std::filesystem::path ReplayVideoIndexPath(const std::filesystem::path& segment_path);
std::filesystem::path ReplayAudioIndexPath(const std::filesystem::path& segment_path);

class ReplayBufferSidecarIndexWriter
{
public:
    // Both index files of the segment, any earlier ones deleted first; empty when the
    // path is empty or either file cannot be opened.
    static std::shared_ptr<ReplayBufferSidecarIndexWriter> Open(const std::filesystem::path& segment_path);
    // Removes both index files of a segment; never throws.
    static void DeleteIndexes(const std::filesystem::path& segment_path) noexcept;

    explicit ReplayBufferSidecarIndexWriter(std::filesystem::path segment_path);
    ~ReplayBufferSidecarIndexWriter();
    ReplayBufferSidecarIndexWriter(const ReplayBufferSidecarIndexWriter&) = delete;
    ReplayBufferSidecarIndexWriter& operator=(const ReplayBufferSidecarIndexWriter&) = delete;

    bool OpenStreams();
    void AppendVideo(std::int64_t time_ns);
    void AppendAudio(std::int64_t time_ns, std::uint32_t payload_bytes);
    void CloseNoThrow() noexcept;

private:
    void Append(std::ofstream& stream, std::uint32_t& since_flush, std::int64_t time_ns, std::int64_t payload_bytes);

    std::mutex mutex_;
    std::filesystem::path segment_path_;
    std::ofstream video_stream_;
    std::ofstream audio_stream_;
    bool closed_ = false;
    std::uint32_t video_records_since_flush_ = 0;
    std::uint32_t audio_records_since_flush_ = 0;
};

// What a segment's index file tells when a session is loaded again.
struct ReplaySidecarIndexSummary
{
    ReplayResult result;
    std::uint64_t record_count = 0;
    // Start of the last record in nanoseconds (0 without records).
    std::int64_t last_offset_ns = 0;
};

// Reads one index file: it must exist, and a regular file's size must be a multiple
// of 20 (anything else that exists, a folder say, reads as no records);
// a video index must hold at least one record and a last offset that fits 63 bits
// in nanoseconds. Failures are InvalidState "Replay session video index is
// incomplete." (the audio index: "Replay session data is incomplete.").
ReplaySidecarIndexSummary ReadReplaySidecarIndex(const std::filesystem::path& index_path, bool video);

} // namespace Orvex::Native::Replay
