/*
 * Writes and reads the two index files kept beside a recorded segment. While recording, each
 * appended frame or audio block becomes one fixed-size record; a single mutex covers both streams,
 * their flush counters and the closed flag, so appending and closing may come from different
 * threads. Closing is final, and later appends are dropped. On reading, the file size gives the
 * record count, and only the last record is decoded to learn where the segment's last frame or
 * block starts.
 */
#include "runtime/replay/ReplaySidecarIndex.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>
#include <type_traits>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kPayloadLimit = std::numeric_limits<std::int32_t>::max();
// The largest last offset whose nanoseconds still fit into 63 bits.
constexpr std::uint64_t kLastOffsetLimit = 92233720368547758ull;

// Puts the lowest byte first whatever the machine's own byte order, so 300 as a 32-bit value
// becomes 2C 01 00 00 in hex. Shifting the unsigned form keeps a sign bit from being copied
// downwards.
template <typename Integer> void PutLittleEndian(char* out, Integer value)
{
    using Unsigned = std::make_unsigned_t<Integer>;
    auto bits = static_cast<Unsigned>(value);
    for (std::size_t i = 0; i < sizeof(Integer); ++i)
    {
        out[i] = static_cast<char>(bits & 0xFFu);
        bits = static_cast<Unsigned>(bits >> 8);
    }
}

std::uint64_t GetLittleEndian64(const unsigned char* in)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return value;
}

ReplaySidecarIndexSummary IndexFailure(bool video)
{
    ReplaySidecarIndexSummary failed;
    failed.result = MakeReplayResult(ReplayErrorCode::InvalidState, video ? L"Replay session video index is incomplete."
                                                                          : L"Replay session data is incomplete.");
    return failed;
}

} // namespace

std::filesystem::path ReplayVideoIndexPath(const std::filesystem::path& segment_path)
{
    return Core::Paths::AppendWideSuffix(segment_path, L".vdata");
}

std::filesystem::path ReplayAudioIndexPath(const std::filesystem::path& segment_path)
{
    return Core::Paths::AppendWideSuffix(segment_path, L".adata");
}

std::shared_ptr<ReplayBufferSidecarIndexWriter>
ReplayBufferSidecarIndexWriter::Open(const std::filesystem::path& segment_path)
{
    if (segment_path.empty())
    {
        return {};
    }
    try
    {
        auto writer = std::make_shared<ReplayBufferSidecarIndexWriter>(segment_path);
        if (!writer->OpenStreams())
        {
            return {};
        }
        return writer;
    }
    catch (const std::exception&)
    {
        return {};
    }
}

void ReplayBufferSidecarIndexWriter::DeleteIndexes(const std::filesystem::path& segment_path) noexcept
{
    if (segment_path.empty())
    {
        return;
    }
    try
    {
        std::error_code ignored;
        std::filesystem::remove(ReplayVideoIndexPath(segment_path), ignored);
        std::filesystem::remove(ReplayAudioIndexPath(segment_path), ignored);
    }
    catch (const std::exception&)
    {
        // A path that cannot name its index files has none to remove.
    }
}

ReplayBufferSidecarIndexWriter::ReplayBufferSidecarIndexWriter(std::filesystem::path segment_path)
    : segment_path_(std::move(segment_path))
{
}

ReplayBufferSidecarIndexWriter::~ReplayBufferSidecarIndexWriter()
{
    CloseNoThrow();
}

// Takes no lock itself, because the failure path calls CloseNoThrow, which locks the same mutex.
// If just one of the files opens, both are closed and the writer is marked closed for good.
bool ReplayBufferSidecarIndexWriter::OpenStreams()
{
    DeleteIndexes(segment_path_);
    video_stream_.open(ReplayVideoIndexPath(segment_path_), std::ios::binary | std::ios::trunc);
    audio_stream_.open(ReplayAudioIndexPath(segment_path_), std::ios::binary | std::ios::trunc);
    if (video_stream_.is_open() && audio_stream_.is_open())
    {
        return true;
    }
    CloseNoThrow();
    return false;
}

void ReplayBufferSidecarIndexWriter::AppendVideo(std::int64_t time_ns)
{
    Append(video_stream_, video_records_since_flush_, time_ns, 0);
}

void ReplayBufferSidecarIndexWriter::AppendAudio(std::int64_t time_ns, std::uint32_t payload_bytes)
{
    Append(audio_stream_, audio_records_since_flush_, time_ns, payload_bytes);
}

void ReplayBufferSidecarIndexWriter::Append(std::ofstream& stream, std::uint32_t& since_flush, std::int64_t time_ns,
                                            std::int64_t payload_bytes)
{
    const std::lock_guard lock(mutex_);
    if (closed_ || !stream.is_open())
    {
        return;
    }
    try
    {
        std::array<char, kReplaySidecarRecordBytes> record{};
        // Offsets are stored in steps of 100 ns, rounded down: 33333333 ns becomes 333333 and
        // reads back as 33333300. Zero and negative times become 0, since a negative one cast to
        // unsigned would turn into a huge offset.
        PutLittleEndian(record.data(), static_cast<std::uint64_t>(time_ns >= 1 ? time_ns / 100 : 0));
        PutLittleEndian(record.data() + 8, std::int64_t{0});
        // A size above 2147483647 is capped, because the field is a signed 32-bit number; carrying
        // the size in 64 bits up to here keeps a large one from turning negative.
        PutLittleEndian(record.data() + 16,
                        static_cast<std::int32_t>(payload_bytes > 0 ? std::min(payload_bytes, kPayloadLimit) : 0));
        stream.write(record.data(), static_cast<std::streamsize>(record.size()));
        // Each file counts its own appends, so a flush comes with every 30th record and at most 29
        // wait in between.
        if (++since_flush >= kReplaySidecarFlushInterval)
        {
            stream.flush();
            since_flush = 0;
        }
    }
    catch (const std::exception&)
    {
        // The stream's fail state drops the rest; recording goes on.
    }
}

void ReplayBufferSidecarIndexWriter::CloseNoThrow() noexcept
{
    const std::lock_guard lock(mutex_);
    if (closed_)
    {
        return;
    }
    // Set before the streams are touched, so even a failing close leaves the writer closed and a
    // second call, such as the destructor's, returns at once.
    closed_ = true;
    try
    {
        video_stream_.flush();
        audio_stream_.flush();
        if (video_stream_.is_open())
        {
            video_stream_.close();
        }
        if (audio_stream_.is_open())
        {
            audio_stream_.close();
        }
    }
    catch (const std::exception&)
    {
        // Closing reports nothing.
    }
}

ReplaySidecarIndexSummary ReadReplaySidecarIndex(const std::filesystem::path& index_path, bool video)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(index_path, error);
    if (error)
    {
        return IndexFailure(video);
    }
    if (!std::filesystem::is_regular_file(status))
    {
        // Something that is there but holds no records reads as an empty index; a
        // video index still needs a record.
        return video ? IndexFailure(video) : ReplaySidecarIndexSummary{};
    }
    const std::uintmax_t size = std::filesystem::file_size(index_path, error);
    // A remainder means a record was cut short: 95 bytes would be 4 whole records and 15 stray
    // bytes.
    if (error || size % kReplaySidecarRecordBytes != 0 || (video && size == 0))
    {
        return IndexFailure(video);
    }
    ReplaySidecarIndexSummary summary;
    summary.record_count = size / kReplaySidecarRecordBytes;
    if (summary.record_count == 0)
    {
        return summary;
    }
    std::ifstream file(index_path, std::ios::binary);
    std::array<unsigned char, kReplaySidecarRecordBytes> record{};
    // With 100 bytes this seeks to byte 80, the fifth and last record. If the file could not be
    // opened, the read below fails as well, so opening needs no check of its own.
    file.seekg(static_cast<std::streamoff>(size - kReplaySidecarRecordBytes));
    if (!file.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size())))
    {
        return IndexFailure(video);
    }
    const std::uint64_t lastOffset = GetLittleEndian64(record.data());
    // At the limit the product below is 9223372036854775800, just under the signed 64-bit maximum
    // of 9223372036854775807; one step more would overflow it.
    if (lastOffset > kLastOffsetLimit)
    {
        return IndexFailure(video);
    }
    summary.last_offset_ns = static_cast<std::int64_t>(lastOffset * 100);
    return summary;
}

} // namespace Orvex::Native::Replay
