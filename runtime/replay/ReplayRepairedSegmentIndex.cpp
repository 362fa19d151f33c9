/*
 * Counts the video packets a media file really holds and cuts the sidecar indexes of a segment
 * back to a given number of frames. Counting demuxes the file to its end without decoding.
 * Trimming shortens the video index first, then uses the time of the last kept picture to decide
 * how much of the audio index stays. An index is read whole and checked before it is cut, and a
 * cut counts as done only once it is flushed to disk.
 */
#include "runtime/replay/ReplayRepairedSegmentIndex.h"

#include "runtime/replay/ReplaySidecarIndex.h"
#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

ReplayResult NotRecovered()
{
    return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ecf7c83f67aa8b31");
}

// Reads the whole index; false when it cannot be read or is not whole records.
bool ReadIndexOffsets(const std::filesystem::path& path, std::vector<std::uint64_t>& offsets, bool& present)
{
    offsets.clear();
    std::error_code error;
    // A missing file is not a failure: the result is true with `present` false and no offsets, and
    // the caller decides whether that is acceptable.
    present = std::filesystem::is_regular_file(path, error) && !error;
    if (!present)
    {
        return true;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size % kReplaySidecarRecordBytes != 0)
    {
        return false;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return false;
    }
    const std::uintmax_t count = size / kReplaySidecarRecordBytes;
    offsets.reserve(static_cast<std::size_t>(count));
    unsigned char record[kReplaySidecarRecordBytes];
    for (std::uintmax_t n = 0; n < count; ++n)
    {
        if (!stream.read(reinterpret_cast<char*>(record), sizeof(record)))
        {
            return false;
        }
        std::uint64_t offset = 0;
        // The first eight bytes hold the offset, lowest byte first, so the loop builds it from
        // byte 7 down: E8 03 followed by six zeros gives 1000.
        for (int byte = 7; byte >= 0; --byte)
        {
            offset = (offset << 8) | record[byte];
        }
        offsets.push_back(offset);
    }
    return true;
}

// Opened without O_CREAT, so a missing index fails instead of appearing empty. The flush is
// repeated when a signal interrupts it, and the descriptor is closed even after a failed cut.
bool TruncateAndFlush(const std::filesystem::path& path, std::uint64_t records)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        return false;
    }
    bool done = ::ftruncate(descriptor, static_cast<off_t>(records * kReplaySidecarRecordBytes)) == 0;
    int flushed = 0;
    do
    {
        flushed = ::fsync(descriptor);
    } while (flushed != 0 && errno == EINTR);
    done = done && flushed == 0;
    return ::close(descriptor) == 0 && done;
}

} // namespace

ReplayMediaVideoPacketCount CountReplayMediaVideoPackets(const std::filesystem::path& mediaPath,
                                                         const std::filesystem::path& ffmpegFolder)
{
    ReplayMediaVideoPacketCount counted;
    Media::FfmpegRuntime runtime(ffmpegFolder);
    if (Media::MediaResult loaded = runtime.Load(); loaded.Failed())
    {
        counted.result = MediaToReplayResult(loaded, L"Replay session media could not be recovered.");
        return counted;
    }
    const Media::FunctionTable& ffmpeg = runtime.Functions();
    Media::FfmpegInputLocator locator;
    if (Media::MediaResult resolved = Media::ResolveFfmpegInputLocator(
            mediaPath, L"Replay session media is unavailable.", L"Replay session media is unavailable.", locator);
        resolved.Failed())
    {
        counted.result = MediaToReplayResult(resolved, L"Replay session media is unavailable.");
        return counted;
    }
    AVFormatContext* format = nullptr;
    std::unique_ptr<Media::InputIoInterruption> interruption;
    if (Media::MediaResult opened = Media::OpenFormatInputWithOptions(
            ffmpeg, locator.wideText, locator.utf8Text, {}, L"Replay session media could not be recovered.",
            L"Replay session media could not be recovered.", format, interruption);
        opened.Failed())
    {
        counted.result = MediaToReplayResult(opened, L"Replay session media could not be recovered.");
        return counted;
    }
    int videoStream = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVStream* stream = format->streams[i];
        if (stream != nullptr && stream->codecpar != nullptr && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            videoStream = static_cast<int>(i);
            break;
        }
    }
    // With no video stream no packet is allocated, so that case and a failed allocation share the
    // exit below, which still has to close the input.
    AVPacket* packet = videoStream >= 0 ? ffmpeg.av_packet_alloc() : nullptr;
    if (packet == nullptr)
    {
        ffmpeg.avformat_close_input(&format);
        counted.result = NotRecovered();
        return counted;
    }
    int read = 0;
    while ((read = ffmpeg.av_read_frame(format, packet)) >= 0)
    {
        if (packet->stream_index == videoStream)
        {
            ++counted.packets;
        }
        // av_read_frame returns packets of whatever stream comes next, so those not counted must
        // be released here too, or their buffers would leak.
        ffmpeg.av_packet_unref(packet);
    }
    ffmpeg.av_packet_free(&packet);
    ffmpeg.avformat_close_input(&format);
    // The loop ends on end of file and on read errors alike; after an error `packets` holds just
    // the part counted so far.
    counted.result = read == AVERROR_EOF ? OkReplayResult() : NotRecovered();
    return counted;
}

ReplayResult TrimReplaySegmentIndexes(const std::filesystem::path& mediaPath, std::uint64_t heldFrames,
                                      std::int64_t frameInterval)
{
    std::vector<std::uint64_t> video;
    bool videoPresent = false;
    if (!ReadIndexOffsets(ReplayVideoIndexPath(mediaPath), video, videoPresent) || !videoPresent)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.2583a2c127e378d2");
    }
    // A video index no longer than the media is left as it is, and so is the audio index.
    if (video.size() <= heldFrames)
    {
        return OkReplayResult();
    }
    if (!TruncateAndFlush(ReplayVideoIndexPath(mediaPath), heldFrames))
    {
        return NotRecovered();
    }
    // Audio past the last picture the file keeps belongs to no recorded time.
    std::vector<std::uint64_t> audio;
    bool audioPresent = false;
    if (!ReadIndexOffsets(ReplayAudioIndexPath(mediaPath), audio, audioPresent))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.baf2e5f238d9add4");
    }
    if (!audioPresent)
    {
        return OkReplayResult();
    }
    std::uint64_t end = 0;
    if (heldFrames > 0)
    {
        // `video` still holds the offsets read before the cut, and `heldFrames` is below its size
        // here, so the access is in range. Dividing by 100 brings the interval to the unit of the
        // offsets: 33,333,333 adds 333,333. With no frame held, `end` stays 0 and the audio index
        // is emptied.
        end = video[static_cast<std::size_t>(heldFrames - 1)] +
              static_cast<std::uint64_t>(std::max<std::int64_t>(frameInterval, 1) / 100);
    }
    std::uint64_t kept = 0;
    // Stops at the first record at or past `end`, which relies on the offsets never going down.
    while (kept < audio.size() && audio[static_cast<std::size_t>(kept)] < end)
    {
        ++kept;
    }
    if (kept < audio.size() && !TruncateAndFlush(ReplayAudioIndexPath(mediaPath), kept))
    {
        return NotRecovered();
    }
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
