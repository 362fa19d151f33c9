/*
 * Finds the decoded picture that an input slot shows at a given time, out of recorded segment
 * files. ReadReplayVideoFrameAt picks the segment nearest to the position, opens or reuses the
 * decoder kept in ReplayVideoReadState, seeks if decoding onward will not do, and decodes until a
 * frame fits. The state keeps the newest frame at or before the position and the first one after
 * it, so later reads can reuse them. Its mutex is held during the whole decode, so reads that
 * share a state run one after the other.
 */
#include "runtime/replay/ReplayVideoFrameReading.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Replay
{

namespace
{

// A position up to this far past the current frame is reached by decoding on; one farther ahead,
// or behind it, costs a seek.
constexpr std::int64_t kNoSeekWindowNs = 500'000'000;
constexpr std::uint64_t kMinimumPasses = 180;
constexpr std::uint32_t kLargestSide = 16384;
// The recorder writes one key frame a second.
constexpr double kKeyIntervalSeconds = 1.0;

// Keeps a GPU frame's texture, then the decoder that produced it.
struct DecoderFrameLifetime
{
    std::shared_ptr<Media::FfmpegVideoDecodeCursor> cursor;
    std::shared_ptr<void> texture_owner;

    // The body runs before the members are destroyed, so the texture is released while the cursor
    // is still held.
    ~DecoderFrameLifetime() { texture_owner.reset(); }
};

// The cursor is opened with a lease, so a change in one of these three fields forces a new cursor.
bool SameLease(const Core::GpuContextLease& left, const Core::GpuContextLease& right)
{
    return left.context.backend == right.context.backend && left.context.device == right.context.device &&
           left.context.adapterToken == right.context.adapterToken;
}

ReplayVideoFrameReadResult Failure(ReplayResult result)
{
    ReplayVideoFrameReadResult failed;
    failed.result = std::move(result);
    return failed;
}

ReplayVideoFrameReadResult NoFrame()
{
    return ReplayVideoFrameReadResult{};
}

bool Records(const ReplayBufferSegmentSnapshot& segment, std::uint32_t slot)
{
    return std::find(segment.inputSlots.begin(), segment.inputSlots.end(), slot) != segment.inputSlots.end();
}

// Tests a frame against the half-open range. For the range 1000 to 2000, a frame at 900 lasting
// 100 ends exactly at the start and is out, while one lasting 101 is in. With a duration of zero
// or less the end is unknown, and only the start time counts.
bool Shows(const ReplayDecodedVideoFrame& frame, std::int64_t range_start, std::int64_t range_end)
{
    return frame.timestamp_ns < range_end &&
           (frame.duration_ns <= 0 || frame.timestamp_ns + frame.duration_ns > range_start);
}

} // namespace

struct ReplayVideoReadState::Impl
{
    mutable std::mutex mutex;
    std::unique_ptr<Media::FfmpegRuntime> ffmpeg_runtime;
    std::shared_ptr<Media::FfmpegVideoDecodeCursor> cursor;
    std::filesystem::path ffmpeg_root;
    std::filesystem::path segment_path;
    Core::GpuContextLease gpu_context;
    std::uint32_t memory_requirement = 0;
    std::uint32_t input_slot = 0;
    std::int64_t known_video_frame_count = 0;
    ReplayDecodedVideoFrame current_frame;
    // The first decoded frame past the position; it waits here until a later position reaches it.
    ReplayDecodedVideoFrame pending_frame;
    bool has_current_frame = false;
    bool has_pending_frame = false;
    bool end_of_stream = false;
    ReplayVideoReadDiagnostics diagnostics;

    // Call with the mutex held. The cursor is let go before the runtime that opened it. The
    // diagnostics keep counting across decoders; the slot, memory requirement and frame count may
    // stay, because without a cursor the next read opens a new one and sets them again.
    void ClearLocked()
    {
        cursor.reset();
        ffmpeg_runtime.reset();
        ffmpeg_root.clear();
        segment_path.clear();
        gpu_context = Core::GpuContextLease{};
        current_frame = ReplayDecodedVideoFrame{};
        pending_frame = ReplayDecodedVideoFrame{};
        has_current_frame = false;
        has_pending_frame = false;
        end_of_stream = false;
    }
};

ReplayVideoReadState::ReplayVideoReadState() : impl_(std::make_unique<Impl>()) {}

ReplayVideoReadState::~ReplayVideoReadState() = default;

void ReplayVideoReadState::Reset()
{
    const std::lock_guard lock(impl_->mutex);
    impl_->ClearLocked();
}

ReplayVideoReadDiagnostics ReplayVideoReadState::Diagnostics() const
{
    const std::lock_guard lock(impl_->mutex);
    return impl_->diagnostics;
}

// Three failure codes are translated and the others become StorageFailure. The fallback message is
// used only when the media result has none of its own.
ReplayResult MediaToReplayResult(const Media::MediaResult& media, std::wstring fallback_message)
{
    if (media.Succeeded())
    {
        return OkReplayResult();
    }
    ReplayErrorCode code = ReplayErrorCode::StorageFailure;
    switch (media.code)
    {
    case Media::MediaErrorCode::NotFound:
        code = ReplayErrorCode::NotFound;
        break;
    case Media::MediaErrorCode::Unavailable:
        code = ReplayErrorCode::Unsupported;
        break;
    case Media::MediaErrorCode::OperationFailed:
        code = ReplayErrorCode::OperationFailed;
        break;
    default:
        break;
    }
    return MakeReplayResult(code, media.message.empty() ? std::move(fallback_message) : media.message, media.detail,
                            media.nativeCode);
}

// Computes value * numerator / denominator seconds in nanoseconds: 3003 ticks of 1/90000 s give
// 33366667. Another struct size, a zero in the timebase or a result outside 64 bits yields 0,
// which a caller cannot tell from a real zero.
std::int64_t MediaTimeToNanoseconds(const OrvexRuntimeMediaTime& time)
{
    if (time.size != sizeof(OrvexRuntimeMediaTime) || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return 0;
    }
    const long double nanoseconds =
        static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L / time.timebaseDenominator;
    const long double rounded = std::nearbyint(nanoseconds);
    // The upper test is strict because the largest 64-bit integer rounds up to 2^63 where long
    // double is no wider than double, and casting that back would be undefined.
    if (!(rounded >= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) &&
          rounded < static_cast<long double>(std::numeric_limits<std::int64_t>::max())))
    {
        return 0;
    }
    return static_cast<std::int64_t>(rounded);
}

bool IsReadableReplayVideoFrameSize(std::uint32_t width, std::uint32_t height) noexcept
{
    return width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide;
}

// Rounds the frames per second up and adds one: 4166667 ns gives 240 and so 241 passes, while
// 40000000 ns gives 25 and stays at the minimum. That covers decoding through one key frame
// interval plus the pass that delivers.
std::uint64_t ReplayVideoReadPassLimit(std::int64_t frame_duration_ns)
{
    if (frame_duration_ns <= 0)
    {
        return kMinimumPasses;
    }
    const std::uint64_t framesPerSecond =
        static_cast<std::uint64_t>((1'000'000'000 + frame_duration_ns - 1) / frame_duration_ns);
    return std::max(kMinimumPasses, framesPerSecond + 1);
}

namespace
{

struct BuiltFrame
{
    ReplayResult result;
    ReplayDecodedVideoFrame frame;
};

// Turns a decoded picture into the frame handed out, either as a GPU texture or as planes in
// memory. Call it with the state locked. A failure can leave `frame` partly filled, so test
// `result` first. Without the GpuTexture requirement both forms are accepted, and a texture wins
// if there is one.
BuiltFrame BuildFrame(ReplayVideoReadState::Impl& state, const ReplayBufferSegmentSnapshot& segment,
                      Media::FfmpegDecodedVideoFrame decoded, ReplayVideoFrameMemoryRequirement requirement)
{
    BuiltFrame built;
    ReplayDecodedVideoFrame& frame = built.frame;
    // The presentation time counts from the start of the segment; adding the segment start puts
    // the frame on the same clock as the requested position.
    frame.timestamp_ns = segment.startTime + MediaTimeToNanoseconds(decoded.presentationTime);
    frame.duration_ns = MediaTimeToNanoseconds(decoded.duration);
    if (!IsReadableReplayVideoFrameSize(decoded.width, decoded.height) ||
        decoded.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NONE)
    {
        built.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.5be0076354c949eb");
        return built;
    }
    bool gpu = Media::HasDecodedGpuTexture(decoded) && decoded.gpuTexture.owner != nullptr;
    if (requirement == ReplayVideoFrameMemoryRequirement::GpuTexture && !gpu)
    {
        // Without a hardware decoder the software picture goes to a surface on the
        // lease's device, the GPU form of a frame here; only an unusable lease fails.
        gpu = Media::ExportSoftwareFrameToSurface(state.gpu_context, decoded).Succeeded() &&
              decoded.gpuTexture.owner != nullptr;
    }
    if (requirement == ReplayVideoFrameMemoryRequirement::GpuTexture && !gpu)
    {
        built.result = MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.9384e10d09909dcc");
        return built;
    }
    frame.source_path = segment.path;
    frame.input_slot = state.input_slot;
    frame.width = decoded.width;
    frame.height = decoded.height;
    frame.row_bytes = decoded.stride;
    frame.reserved_picture_word = decoded.reservedPictureWord;
    frame.pixel_format = static_cast<std::uint32_t>(decoded.pixelFormat);
    frame.color_description = {static_cast<std::uint32_t>(decoded.colorSpace),
                               static_cast<std::uint32_t>(decoded.colorRange),
                               static_cast<std::uint32_t>(decoded.transferFunction)};
    frame.frame_flags = decoded.frameFlags;
    if (gpu)
    {
        frame.gpu_texture = decoded.gpuTexture;
        auto lifetime = std::make_shared<DecoderFrameLifetime>();
        // A frame handed out can outlast the state's own use of this cursor, so it holds the
        // cursor itself.
        lifetime->cursor = state.cursor;
        lifetime->texture_owner = decoded.gpuTexture.owner;
        frame.lifetime = std::move(lifetime);
    }
    else
    {
        if (decoded.planes.empty() || decoded.planes.size() > frame.planes.size())
        {
            built.result =
                MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.ReplaySegmentReader.304271017708");
            return built;
        }
        for (std::size_t i = 0; i < decoded.planes.size(); ++i)
        {
            Media::FfmpegDecodedVideoFrame::Plane& plane = decoded.planes[i];
            if (plane.bytes.empty() || plane.bytesPerRow == 0)
            {
                built.result = MakeLocalizedReplayResult(ReplayErrorCode::InvalidState,
                                                         L"native.ReplaySegmentReader.9c2e038ad472");
                return built;
            }
            frame.planes[i] =
                ReplayDecodedVideoFrame::Plane{plane.planeIndex, plane.bytesPerRow, std::move(plane.bytes)};
        }
        frame.plane_count = static_cast<std::uint32_t>(decoded.planes.size());
        if (frame.row_bytes == 0)
        {
            frame.row_bytes = frame.planes[0].bytes_per_row;
        }
    }
    // The counter already includes this picture, so the first one gets 0. It is not reset with the
    // decoder, so indexes go on rising after a reopen or a seek.
    frame.decode_index = static_cast<std::int64_t>(state.diagnostics.decoded_frames) - 1;
    return built;
}

} // namespace

ReplayVideoFrameReadResult
ReadReplayVideoFrameAt(ReplayVideoReadState& read_state, const std::vector<ReplayBufferSegmentSnapshot>& segments,
                       std::int64_t range_start_ns, std::int64_t range_end_ns, std::int64_t position_ns,
                       std::uint32_t input_slot, ReplayVideoFrameMemoryRequirement requirement,
                       Core::GpuContextLease gpu_context, const std::filesystem::path& ffmpeg_root)
{
    if (range_start_ns >= range_end_ns || position_ns < range_start_ns || position_ns >= range_end_ns)
    {
        return Failure(MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.2d4d976672fd0995"));
    }
    if (ffmpeg_root.empty())
    {
        return Failure(MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.f5adb592878913e5"));
    }
    const ReplayBufferSegmentSnapshot* chosen = nullptr;
    std::int64_t best = 0;
    for (const ReplayBufferSegmentSnapshot& segment : segments)
    {
        if (!Records(segment, input_slot) || segment.endTime <= range_start_ns || segment.startTime >= range_end_ns)
        {
            continue;
        }
        // Zero for a segment that contains the position. An end is exclusive, so a segment that
        // stopped exactly at the position gets 1 and loses to one that starts there. With segments
        // 0 to 100 and 150 to 250 and position 120, the distances are 21 and 30, and the first is
        // taken.
        std::int64_t distance = 0;
        if (segment.startTime > position_ns)
        {
            distance = segment.startTime - position_ns;
        }
        else if (segment.endTime <= position_ns)
        {
            distance = position_ns + 1 - segment.endTime;
        }
        // Strictly less, so the earlier list entry wins a tie.
        if (chosen == nullptr || distance < best)
        {
            chosen = &segment;
            best = distance;
        }
    }
    if (chosen == nullptr)
    {
        return NoFrame();
    }
    const ReplayBufferSegmentSnapshot& segment = *chosen;

    ReplayVideoReadState::Impl& state = read_state.State();
    const std::lock_guard lock(state.mutex);
    std::error_code error;
    if (segment.path.empty() || !std::filesystem::is_regular_file(segment.path, error))
    {
        state.ClearLocked();
        return Failure(MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.f9b7cdc3ea3d5fe2"));
    }

    const auto frameCount = static_cast<std::int64_t>(segment.videoFrames);
    // The open decoder can go on only if file, FFmpeg folder, slot, memory requirement and device
    // are all unchanged.
    bool serves = state.cursor != nullptr && state.segment_path == segment.path && state.ffmpeg_root == ffmpeg_root &&
                  state.input_slot == input_slot &&
                  state.memory_requirement == static_cast<std::uint32_t>(requirement) &&
                  SameLease(state.gpu_context, gpu_context);
    // A segment that is still recorded has grown past the end this decoder saw.
    if (serves && state.end_of_stream && frameCount > state.known_video_frame_count &&
        (!state.has_current_frame || position_ns >= state.current_frame.timestamp_ns + state.current_frame.duration_ns))
    {
        serves = false;
    }

    bool seek = true;
    if (!serves)
    {
        state.ClearLocked();
        state.ffmpeg_root = ffmpeg_root;
        state.segment_path = segment.path;
        state.input_slot = input_slot;
        state.memory_requirement = static_cast<std::uint32_t>(requirement);
        state.gpu_context = gpu_context;
        state.ffmpeg_runtime = std::make_unique<Media::FfmpegRuntime>(ffmpeg_root);
        Media::FfmpegVideoDecodeOptions options;
        // GPU frames too: a software decode is copied to a surface (see BuildFrame).
        options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::PreferHardware;
        options.gpuContext = gpu_context;
        Media::FfmpegVideoDecodeCursorOpenResult opened =
            state.ffmpeg_runtime->OpenVideoDecodeCursor(segment.path, options);
        if (opened.result.Failed())
        {
            state.ClearLocked();
            return Failure(MediaToReplayResult(opened.result, L"Replay media file could not be opened."));
        }
        if (opened.cursor == nullptr)
        {
            state.ClearLocked();
            return Failure(
                MakeLocalizedReplayResult(ReplayErrorCode::Unsupported, L"native.ReplaySegmentReader.ea286d6f9904"));
        }
        state.cursor = std::shared_ptr<Media::FfmpegVideoDecodeCursor>(std::move(opened.cursor));
        ++state.diagnostics.cursor_opens;
        state.known_video_frame_count = frameCount;
    }
    else
    {
        state.known_video_frame_count = frameCount;
        // With the current frame at 2.0 s, a position of 2.3 s decodes on, while 2.6 s or 1.9 s
        // seeks. Without a current frame, reading also goes on from where the cursor stands.
        if (!state.has_current_frame || (position_ns >= state.current_frame.timestamp_ns &&
                                         position_ns - state.current_frame.timestamp_ns <= kNoSeekWindowNs))
        {
            seek = false;
        }
    }

    if (seek)
    {
        // The nearest segment need not contain the position; one that lies before the segment
        // seeks to 0.
        const double seconds = static_cast<double>(std::max<std::int64_t>(position_ns - segment.startTime, 0)) / 1e9;
        const Media::MediaResult sought = state.cursor->SeekToKeyFrameAtOrBefore(seconds, kKeyIntervalSeconds);
        if (sought.Failed())
        {
            state.ClearLocked();
            return Failure(MediaToReplayResult(sought, L"Replay media could not seek to the requested position."));
        }
        ++state.diagnostics.seeks;
        // What was decoded before belongs to another place in the file; a kept pending frame or
        // end mark would be taken as following the new position.
        state.end_of_stream = false;
        state.has_current_frame = false;
        state.has_pending_frame = false;
        state.current_frame = ReplayDecodedVideoFrame{};
        state.pending_frame = ReplayDecodedVideoFrame{};
    }

    const std::uint64_t decodedBefore = state.diagnostics.decoded_frames;
    const auto deliver = [&](const ReplayDecodedVideoFrame& frame)
    {
        // The chosen frame may lie outside the requested range, and then the answer is no frame
        // and not an error.
        if (!Shows(frame, range_start_ns, range_end_ns))
        {
            return NoFrame();
        }
        if (state.diagnostics.decoded_frames == decodedBefore)
        {
            ++state.diagnostics.reused_frames;
        }
        ReplayVideoFrameReadResult read;
        read.has_frame = true;
        read.frame = frame;
        return read;
    };

    std::uint64_t limit = kMinimumPasses;
    // With 33 ms frames at 0, 33 and 66 ms and position 70 ms after a seek to 0, three passes each
    // decode one frame into current, and the fourth finds 70 inside 66 to 99 and delivers it.
    for (std::uint64_t pass = 0; pass < limit; ++pass)
    {
        if (state.has_pending_frame)
        {
            if (position_ns < state.pending_frame.timestamp_ns)
            {
                // The position falls before the next known frame, so the current one stays on show
                // even if its duration is over. Ahead of the first frame there is no current one,
                // and the coming frame is used.
                return deliver(state.has_current_frame ? state.current_frame : state.pending_frame);
            }
            state.current_frame = std::move(state.pending_frame);
            state.pending_frame = ReplayDecodedVideoFrame{};
            state.has_current_frame = true;
            state.has_pending_frame = false;
        }
        if (state.has_current_frame)
        {
            const ReplayDecodedVideoFrame& current = state.current_frame;
            limit = std::max(limit, ReplayVideoReadPassLimit(current.duration_ns));
            // A frame without a duration cannot prove that it covers the position; the loop then
            // reads on until a later frame becomes pending or the stream ends.
            if (state.end_of_stream || (current.duration_ns > 0 && position_ns >= current.timestamp_ns &&
                                        position_ns - current.timestamp_ns < current.duration_ns))
            {
                return deliver(current);
            }
        }

        Media::FfmpegVideoCursorRead next = state.cursor->ReadNextFrame();
        if (next.result.Failed())
        {
            ReplayResult failed = MediaToReplayResult(next.result, L"Replay video frame could not be decoded.");
            state.ClearLocked();
            return Failure(std::move(failed));
        }
        if (next.endOfStream)
        {
            state.end_of_stream = true;
            if (state.has_current_frame)
            {
                return deliver(state.current_frame);
            }
            return NoFrame();
        }
        // Counted before BuildFrame, which derives decode_index from it.
        ++state.diagnostics.decoded_frames;
        BuiltFrame built = BuildFrame(state, segment, std::move(next.frame), requirement);
        if (built.result.Failed())
        {
            state.ClearLocked();
            return Failure(std::move(built.result));
        }
        if (position_ns < built.frame.timestamp_ns)
        {
            state.pending_frame = std::move(built.frame);
            state.has_pending_frame = true;
        }
        else
        {
            state.current_frame = std::move(built.frame);
            state.has_current_frame = true;
        }
    }
    // Reached when the pass limit runs out. The state is kept, so the next read can go on from the
    // frame reached.
    return Failure(MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.fdf30c5395bcdbf5"));
}

} // namespace Orvex::Native::Replay
