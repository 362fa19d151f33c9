/*
 * Cuts the decoded audio of one time window out of recorded segment files.
 * ReadReplayAudioBlocksInRange walks the segments in the order given, decodes block after block
 * and copies the samples inside the window. The decoder, its position and the last unfinished
 * block stay in ReplayAudioReadState, so a following read can carry on without reopening or
 * seeking. That state covers one segment at a time and is used under its mutex; a failure after
 * the lock is taken clears it, and the next read opens afresh.
 */
#include "runtime/replay/ReplayAudioBlockReading.h"

#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Replay
{

// The cursor is opened from ffmpeg_runtime. Declared after it, the cursor is destroyed first, the
// same order ClearLocked follows.
struct ReplayAudioReadState::Impl
{
    mutable std::mutex mutex;
    std::unique_ptr<Media::FfmpegRuntime> ffmpeg_runtime;
    std::unique_ptr<Media::FfmpegAudioDecodeCursor> cursor;
    std::filesystem::path ffmpeg_root;
    std::filesystem::path segment_path;
    // The block at which the last read stopped, kept because the next window may need the rest of
    // it.
    Media::FfmpegDecodedAudioBlock current_block;
    std::uint32_t audio_track = 0;
    std::int64_t last_read_start_ns = -1;
    // The segment's block count at the last read; a larger one after the end of the stream shows
    // that the file has grown.
    std::int64_t known_audio_block_count = 0;
    bool has_current_block = false;
    bool end_of_stream = false;
    // Remembers that the open segment lacks the requested track, so later reads do not open it
    // again.
    bool no_audio = false;
    ReplayAudioReadDiagnostics diagnostics;

    // The caller holds the mutex. The diagnostics survive, so their counts run on across resets.
    // audio_track and known_audio_block_count keep old values, which are not consulted until a
    // cursor or no_audio is set again.
    void ClearLocked()
    {
        cursor.reset();
        ffmpeg_runtime.reset();
        ffmpeg_root.clear();
        segment_path.clear();
        current_block = Media::FfmpegDecodedAudioBlock{};
        last_read_start_ns = -1;
        has_current_block = false;
        end_of_stream = false;
        no_audio = false;
    }
};

namespace
{

constexpr std::int64_t kSecond = 1'000'000'000;
// Forward jumps up to this length are decoded through; longer ones seek.
constexpr std::int64_t kNoSeekGapNs = kSecond;

ReplayAudioBlockReadResult Failure(ReplayResult result)
{
    ReplayAudioBlockReadResult failed;
    failed.result = std::move(result);
    return failed;
}

bool Records(const ReplayBufferSegmentSnapshot& segment, std::uint32_t slot)
{
    return std::find(segment.inputSlots.begin(), segment.inputSlots.end(), slot) != segment.inputSlots.end();
}

// The rate must not be zero. 1024 frames at 48,000 Hz give 21,333,333 ns.
std::int64_t RoundedNanoseconds(std::int64_t frames, std::uint32_t rate)
{
    return static_cast<std::int64_t>(std::llround(static_cast<long double>(frames) * 1e9L / rate));
}

// A media time in units of unit_numerator / unit_denominator seconds.
bool ConvertMediaTime(const OrvexRuntimeMediaTime& time, std::uint32_t unit_numerator, std::uint32_t unit_denominator,
                      std::int64_t& out)
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0 ||
        unit_numerator == 0 || unit_denominator == 0)
    {
        return false;
    }
    // With a unit of 1/48,000 second, a value of 90,000 in a 1/90,000 timebase becomes sample
    // 48,000.
    const long double value =
        std::nearbyint(static_cast<long double>(time.value) * time.timebaseNumerator * unit_denominator /
                       (static_cast<long double>(time.timebaseDenominator) * unit_numerator));
    // The negated form also rejects NaN. The upper bound is strict because the largest 64-bit
    // integer may round up to 2^63 as a floating-point value, which would not fit.
    if (!(value >= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) &&
          value < static_cast<long double>(std::numeric_limits<std::int64_t>::max())))
    {
        return false;
    }
    out = static_cast<std::int64_t>(value);
    return true;
}

// The index in the block of the sample at time t: samples counted from the segment
// start (the part below a second rounded up), less the block's own start.
std::int64_t SampleIndex(std::int64_t t, std::int64_t segment_start, std::uint32_t rate, std::int64_t block_start,
                         std::int64_t frame_count)
{
    const std::int64_t d = std::max<std::int64_t>(t - segment_start, 0);
    const std::int64_t whole = d / kSecond;
    const std::int64_t rest = d % kSecond;
    // Splitting off whole seconds keeps the products within 64 bits; d * rate would overflow after
    // about 53 hours at 48,000 Hz. One nanosecond past a second gives 48,001. As the end of one
    // read and the start of the next round alike, no sample is repeated or lost between them.
    const std::int64_t samples = whole * rate + (rest * rate + kSecond - 1) / kSecond;
    // A time before the block gives 0 and one after it gives frame_count, so a window that misses
    // the block yields an empty cut.
    return std::clamp<std::int64_t>(samples - block_start, 0, frame_count);
}

bool SameFormat(const OrvexRuntimeAudioFormatDescriptor& a, const OrvexRuntimeAudioFormatDescriptor& b)
{
    // The remaining format fields need no comparison, since each block is checked against fixed
    // values before it gets here.
    return a.sampleRate == b.sampleRate && a.channelCount == b.channelCount && a.speakerLayout == b.speakerLayout;
}

} // namespace

ReplayAudioReadState::ReplayAudioReadState() : impl_(std::make_unique<Impl>()) {}

// Defaulted here, where Impl is a complete type and can be deleted.
ReplayAudioReadState::~ReplayAudioReadState() = default;

void ReplayAudioReadState::Reset()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->ClearLocked();
}

ReplayAudioReadDiagnostics ReplayAudioReadState::Diagnostics() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->diagnostics;
}

// Too many blocks is a failure, not a shortened result, and blocks already gathered are dropped
// with it. The argument checks come before the lock and leave the decoder state untouched.
ReplayAudioBlockReadResult
ReadReplayAudioBlocksInRange(ReplayAudioReadState& read_state, const std::vector<ReplayBufferSegmentSnapshot>& segments,
                             std::int64_t range_start_ns, std::int64_t range_end_ns, std::int64_t read_start_ns,
                             std::int64_t read_end_ns, std::uint64_t max_blocks, std::uint32_t input_slot,
                             std::uint32_t audio_track, const std::filesystem::path& ffmpeg_root)
{
    // The read window is half-open, must not be empty and must lie within the outer range.
    if (range_start_ns >= range_end_ns || read_start_ns < range_start_ns || read_start_ns >= read_end_ns ||
        read_end_ns > range_end_ns || max_blocks == 0)
    {
        return Failure(MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.b7308882bdb0765e"));
    }
    if (ffmpeg_root.empty())
    {
        return Failure(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.07a440fe12c4b0b2"));
    }
    ReplayAudioReadState::Impl& state = read_state.State();
    const std::lock_guard lock(state.mutex);
    const std::uint64_t cap = std::min(max_blocks, kReplayAudioMaxBlocks);
    std::uint64_t decodedThisRead = 0;
    ReplayAudioBlockReadResult read;
    bool haveFormat = false;
    // To be called with the state's mutex held, as ClearLocked requires.
    const auto fail = [&state](ReplayResult result)
    {
        state.ClearLocked();
        return Failure(std::move(result));
    };

    for (const ReplayBufferSegmentSnapshot& segment : segments)
    {
        // Segments that merely touch the window are skipped: one ending exactly at read_start_ns
        // adds nothing.
        if (!Records(segment, input_slot) || segment.endTime <= read_start_ns || segment.startTime >= read_end_ns)
        {
            continue;
        }
        std::error_code error;
        if (segment.path.empty() || !std::filesystem::is_regular_file(segment.path, error))
        {
            return fail(
                MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ReplaySegmentReader.6c2883b29e1c"));
        }
        const auto blockCount = static_cast<std::int64_t>(segment.audioBlocks);
        // The open cursor is reused for the same file, FFmpeg folder and track. If the stream
        // ended at 40 known blocks and the snapshot now counts 45, the file is reopened to reach
        // the new ones; at 40 the end still holds.
        const bool continues = (state.cursor != nullptr || state.no_audio) && state.segment_path == segment.path &&
                               state.ffmpeg_root == ffmpeg_root && state.audio_track == audio_track &&
                               (!state.end_of_stream || blockCount <= state.known_audio_block_count);
        // After a read at 10.0 s, one at 10.02 s decodes onward, while one at 9.9 s or 12.0 s
        // seeks.
        bool seek = !continues || read_start_ns < state.last_read_start_ns ||
                    read_start_ns - state.last_read_start_ns > kNoSeekGapNs;
        if (continues && state.has_current_block)
        {
            const std::int64_t blockStart =
                segment.startTime + MediaTimeToNanoseconds(state.current_block.presentationTime);
            // Samples before the kept block have already left the decoder. If a read to 100 ms
            // kept the block starting at 80 ms, a read from 50 ms must seek although it moves
            // forward.
            seek = seek || read_start_ns < blockStart;
        }
        if (!continues)
        {
            state.ClearLocked();
            state.segment_path = segment.path;
            state.ffmpeg_root = ffmpeg_root;
            state.audio_track = audio_track;
            state.ffmpeg_runtime = std::make_unique<Media::FfmpegRuntime>(ffmpeg_root);
            Media::FfmpegAudioDecodeOptions options;
            options.audioStreamOrdinal = audio_track;
            Media::FfmpegAudioDecodeCursorOpenResult opened =
                state.ffmpeg_runtime->OpenAudioDecodeCursor(segment.path, options);
            // The file itself was found above, so NotFound is taken as a missing track. The
            // segment then adds no blocks and the read goes on.
            if (opened.result.code == Media::MediaErrorCode::NotFound)
            {
                state.no_audio = true;
            }
            else if (opened.result.Failed())
            {
                return fail(MediaToReplayResult(opened.result, L"Replay media file could not be opened."));
            }
            else if (opened.cursor == nullptr)
            {
                return fail(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported,
                                                      L"native.ReplaySegmentReader.0e1522d96975"));
            }
            else
            {
                state.cursor = std::move(opened.cursor);
                ++state.diagnostics.cursor_opens;
            }
        }
        state.known_audio_block_count = blockCount;
        state.last_read_start_ns = read_start_ns;
        if (state.no_audio)
        {
            continue;
        }
        if (seek)
        {
            // Cursor time counts from the segment's start. A window that began in an earlier
            // segment seeks to 0 here.
            const double seconds =
                static_cast<double>(std::max<std::int64_t>(read_start_ns - segment.startTime, 0)) / 1e9;
            const Media::MediaResult sought = state.cursor->SeekToSeconds(seconds);
            if (sought.Failed())
            {
                return fail(MediaToReplayResult(sought, L"Replay media could not seek to the requested position."));
            }
            ++state.diagnostics.seeks;
            // The kept block and the end mark belong to the old position; leaving the mark set
            // would skip the decode loop.
            state.current_block = Media::FfmpegDecodedAudioBlock{};
            state.has_current_block = false;
            state.end_of_stream = false;
        }

        // Each pass either uses up the current block and fetches another, or leaves it in the
        // state for the next read.
        while (!state.end_of_stream)
        {
            if (!state.has_current_block)
            {
                // Counts decode calls over all segments of this read, skipped blocks included,
                // which bounds the work when decoding starts far before the window.
                if (++decodedThisRead > kReplayAudioMaxBlocks)
                {
                    return fail(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.1485dcbf8e8f234c"));
                }
                Media::FfmpegAudioCursorRead next = state.cursor->ReadNextBlock();
                if (next.result.Failed())
                {
                    return fail(MediaToReplayResult(next.result, L"Replay audio could not be decoded."));
                }
                if (next.endOfStream)
                {
                    state.end_of_stream = true;
                    break;
                }
                ++state.diagnostics.decoded_blocks;
                state.current_block = std::move(next.block);
                state.has_current_block = true;
            }
            const Media::FfmpegDecodedAudioBlock& block = state.current_block;
            const OrvexRuntimeAudioFormatDescriptor& format = block.format;
            // The copy below relies on these checks: the sample count must equal frames times
            // channels, 2048 for 1024 stereo frames, or the iterators could run past the end.
            if (format.size != sizeof(OrvexRuntimeAudioFormatDescriptor) || format.sampleFormat != 1 ||
                format.bytesPerSample != 4 || format.sampleRate == 0 || format.channelCount == 0 ||
                block.frameCount == 0 || block.samples.size() != block.frameCount * format.channelCount)
            {
                return fail(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.5a1d3166b4b0f52c"));
            }
            if (!haveFormat)
            {
                // The first block seen sets the format for the whole read, even if it lies before
                // the window, and later segments must match it.
                read.format = format;
                haveFormat = true;
            }
            else if (!SameFormat(read.format, format))
            {
                return fail(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.1f9b2f838b9f4007"));
            }
            const auto frames = static_cast<std::int64_t>(block.frameCount);
            const std::int64_t blockStart = segment.startTime + MediaTimeToNanoseconds(block.presentationTime);
            const std::int64_t blockLength = RoundedNanoseconds(frames, format.sampleRate);
            // Not dropped, because this block belongs to a later window.
            if (blockStart >= read_end_ns)
            {
                break;
            }
            // Decoding may start before the window, so blocks that end by its start are passed
            // over.
            if (blockStart + std::max<std::int64_t>(blockLength, 0) <= read_start_ns)
            {
                state.has_current_block = false;
                continue;
            }
            std::int64_t blockStartSamples = 0;
            if (!ConvertMediaTime(block.presentationTime, 1, format.sampleRate, blockStartSamples))
            {
                return fail(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.63390564ebca3331"));
            }
            // Take a block starting at sample 1024 with 1024 frames at 48,000 Hz, and a window
            // from 30 to 40 ms after the segment's start. Those times are samples 1440 and 1920,
            // so first is 416 and end is 896: 480 frames, or 10,000,000 ns. Samples past the
            // segment's end are cut off as well.
            const std::int64_t first = SampleIndex(std::max(read_start_ns, segment.startTime), segment.startTime,
                                                   format.sampleRate, blockStartSamples, frames);
            const std::int64_t end = SampleIndex(std::min(segment.endTime, read_end_ns), segment.startTime,
                                                 format.sampleRate, blockStartSamples, frames);
            if (first < end)
            {
                if (read.blocks.size() >= cap)
                {
                    return fail(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState,
                                                          L"native.ReplaySegmentReader.9ef168e2c19f"));
                }
                ReplayDecodedAudioBlock cut;
                cut.source_path = segment.path;
                cut.input_slot = input_slot;
                cut.format = format;
                cut.frame_count = end - first;
                // Numbers the blocks of this read from 0, across segments.
                cut.block_index = static_cast<std::int64_t>(read.blocks.size());
                cut.timestamp_ns = blockStart + (first == 0 ? 0 : RoundedNanoseconds(first, format.sampleRate));
                cut.duration_ns = RoundedNanoseconds(end - first, format.sampleRate);
                const auto channels = static_cast<std::ptrdiff_t>(format.channelCount);
                // Samples are interleaved, so frame positions are multiplied by the channels:
                // frames 416 to 896 in stereo are values 832 to 1792. They are copied, since the
                // block may serve the next read too.
                cut.samples.assign(block.samples.begin() + first * channels, block.samples.begin() + end * channels);
                read.blocks.push_back(std::move(cut));
            }
            // A block that reaches or passes the window's end stays in the state. If it ends
            // exactly there, a read continuing from that point drops it in the check above.
            if (blockStart + blockLength < read_end_ns)
            {
                state.has_current_block = false;
                continue;
            }
            break;
        }
    }
    // A window without matching audio arrives here with an empty block list and does not count as
    // a failure.
    return read;
}

} // namespace Orvex::Native::Replay
