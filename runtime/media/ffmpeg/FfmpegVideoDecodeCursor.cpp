/*
 * Opens a media file through its own loaded FFmpeg runtime and hands out the video frames one at a
 * time in a form the renderer takes. Opening resolves the path, loads the runtime, opens a codec
 * session with optional hardware setup and moves the resulting state into a cursor. A read
 * receives one decoded frame, converts it by the hardware or software route, stamps it with the
 * file's origin and releases the decoder's copy. Seeking repositions the demuxer and flushes the
 * codec within the same session. Closing ends the session before unloading the runtime; reads and
 * seeks after that report a closed cursor.
 */
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include "foundation/text/Paths.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"

#include <cmath>
#include <limits>
#include <system_error>

namespace Orvex::Native::Media
{

// Everything a cursor owns. Destroying it does not run CloseState, so whoever holds it must do
// that once opening a session has been tried.
struct FfmpegVideoDecodeCursorState
{
    explicit FfmpegVideoDecodeCursorState(const std::filesystem::path& root) : runtime(root) {}

    FfmpegRuntime runtime;
    OpenedCodecSession session;
    std::filesystem::path sourcePath;
    // Taken once at open, so a file that grows while being read keeps the size and write time seen
    // then.
    Core::MediaFrameOrigin origin;
    FfmpegVideoColorRangeOverride colorRange = FfmpegVideoColorRangeOverride::FromFrame;
    bool convertToBgra = false;
    // Decoder drain progress, carried from one ReceiveDecodedFrame call to the next; a successful
    // seek clears it so that reading can go on after the end of the stream.
    bool drained = false;
    bool closed = false;
};

namespace
{

MediaResult Invalid(const wchar_t* message)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, message);
}

// The session is closed through functions the runtime loaded, so it has to go before Unload. The
// `closed` flag makes a second call a no-op, which lets the destructor follow an explicit Close.
void CloseState(FfmpegVideoDecodeCursorState& state) noexcept
{
    if (state.closed)
    {
        return;
    }
    if (state.runtime.Loaded())
    {
        CloseOpenedCodecSession(state.runtime.Functions(), state.session);
    }
    state.runtime.Unload();
    state.closed = true;
}

// For failures that leave no decoded frame to describe: the result goes on the read, and the frame
// carries only the failure kind.
FfmpegVideoCursorRead FailedRead(MediaResult result, std::uint32_t failureKind)
{
    FfmpegVideoCursorRead read;
    read.result = std::move(result);
    read.frame.failureKind = failureKind;
    return read;
}

} // namespace

// Fills the origin only after every query has succeeded, so a failure on the way returns it empty
// rather than half described.
Core::MediaFrameOrigin DescribeFileOrigin(const std::filesystem::path& path)
{
    Core::MediaFrameOrigin origin;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return origin;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
    {
        return origin;
    }
    const auto written = std::filesystem::last_write_time(path, error);
    if (error)
    {
        return origin;
    }
    try
    {
        origin.MediaKey = Core::Paths::ToWideText(path.lexically_normal());
    }
    catch (const std::exception&)
    {
        return origin;
    }
    origin.MediaIdentityA = size;
    origin.MediaIdentityB = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count());
    // Here the flag only says that the file could be described; PreserveOriginalMediaTime needs it
    // set before it computes a frame's own time.
    origin.HasMediaTime = true;
    return origin;
}

// The file identity is copied in every case. The time is kept only if the origin is valid, the
// time struct has the expected size, both timebase parts are nonzero and the result fits 64 bits;
// otherwise the frame is marked as having no media time.
void PreserveOriginalMediaTime(FfmpegDecodedVideoFrame& frame, const Core::MediaFrameOrigin& origin)
{
    frame.origin = origin;
    const OrvexRuntimeMediaTime& time = frame.presentationTime;
    if (origin.HasMediaTime && time.size == sizeof(OrvexRuntimeMediaTime) && time.timebaseNumerator != 0 &&
        time.timebaseDenominator != 0)
    {
        // Seconds are value * numerator / denominator. A value of 3003 at 1/90000 gives
        // 33366666.67, rounded to 33366667 ns. Working in long double keeps the product from
        // overflowing an integer.
        const long double nanoseconds = std::roundl(static_cast<long double>(time.value) * time.timebaseNumerator *
                                                    1000000000.0L / time.timebaseDenominator);
        // The upper bound is strict because the largest int64 may round up to 2^63 as a long
        // double, and casting that value back would be out of range.
        if (nanoseconds >= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) &&
            nanoseconds < static_cast<long double>(std::numeric_limits<std::int64_t>::max()))
        {
            frame.origin.MediaTimeNanoseconds = static_cast<std::int64_t>(nanoseconds);
            frame.origin.HasMediaTime = true;
            return;
        }
    }
    frame.origin.HasMediaTime = false;
}

FfmpegVideoDecodeCursor::FfmpegVideoDecodeCursor(std::unique_ptr<FfmpegVideoDecodeCursorState> state) noexcept
    : state_(std::move(state))
{
}

FfmpegVideoDecodeCursor::~FfmpegVideoDecodeCursor()
{
    Close();
}

FfmpegVideoDecodeCursor::FfmpegVideoDecodeCursor(FfmpegVideoDecodeCursor&& other) noexcept = default;

FfmpegVideoDecodeCursor& FfmpegVideoDecodeCursor::operator=(FfmpegVideoDecodeCursor&& other) noexcept
{
    if (this != &other)
    {
        // The state held so far must be closed explicitly, since replacing the pointer alone would
        // not do it. The self-assignment test above keeps this from closing the very state being
        // moved.
        Close();
        state_ = std::move(other.state_);
    }
    return *this;
}

// Reports success also when called again or on a moved-from cursor, whose state pointer is null.
MediaResult FfmpegVideoDecodeCursor::Close()
{
    if (state_)
    {
        CloseState(*state_);
    }
    return OkMediaResult();
}

bool FfmpegVideoDecodeCursor::HardwareDecoding() const noexcept
{
    return state_ && !state_->closed && state_->session.hardware.active;
}

// Failure, end of stream and frame are three separate outcomes: the end has no failed result, and
// a frame that could not be converted still comes back with its details. Such a frame does not
// close the cursor, so the caller may read on.
FfmpegVideoCursorRead FfmpegVideoDecodeCursor::ReadNextFrame()
{
    if (!state_ || state_->closed)
    {
        return FailedRead(Invalid(L"FFmpeg video cursor is closed."), VideoFrameCursorClosed);
    }
    FfmpegVideoDecodeCursorState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    OpenedCodecSession& session = state.session;
    static constexpr DecodeLoopMessages Messages{
        L"FFmpeg video cursor rejected decoder drain.", L"FFmpeg video cursor packet read failed.",
        L"FFmpeg video cursor rejected a packet.", L"FFmpeg video cursor failed while receiving a frame."};

    // Armed anew for each read, as SeekToSeconds does before it seeks.
    ArmInputIo(session.interruption);
    DecodeLoopStep step = ReceiveDecodedFrame(ffmpeg, session, state.drained, Messages);
    if (step.outcome == DecodeLoopOutcome::Failed)
    {
        return FailedRead(std::move(step.result), step.failureKind);
    }
    FfmpegVideoCursorRead read;
    if (step.outcome == DecodeLoopOutcome::EndOfStream)
    {
        read.endOfStream = true;
        return read;
    }
    const AVFrame& decoded = *session.frame;
    if (session.hardware.active)
    {
        // An active hardware session accepts only its own pixel format. A frame in another format
        // is reported as a failure, with its size if known, instead of going through the software
        // conversion.
        if (decoded.format == session.hardware.hardwarePixelFormat)
        {
            read.frame = ConvertHardwareFrameForRenderer(ffmpeg, session.hardware.gpuContext, state.sourcePath,
                                                         *session.stream, decoded, state.colorRange);
        }
        else
        {
            read.frame.failureKind = VideoFrameHardwareFrameMissing;
            if (decoded.width > 0 && decoded.height > 0)
            {
                read.frame.width = static_cast<std::uint32_t>(decoded.width);
                read.frame.height = static_cast<std::uint32_t>(decoded.height);
            }
            read.frame.result = Invalid(L"The video decoder did not return the requested hardware frame.");
        }
    }
    else
    {
        read.frame = ConvertFrameForRenderer(ffmpeg, state.sourcePath, *session.stream, decoded, state.colorRange,
                                             state.convertToBgra);
    }
    PreserveOriginalMediaTime(read.frame, state.origin);
    // Released only after the conversion, which reads from it; `decoded` refers to this same frame
    // and must not be used below.
    ffmpeg.av_frame_unref(session.frame);
    read.result = read.frame.result;
    return read;
}

// The codec and the drain state are touched only once the demuxer has moved, so a refused target
// or failed seek leaves them as they were.
MediaResult FfmpegVideoDecodeCursor::SeekToSeconds(double seconds)
{
    if (!state_ || state_->closed)
    {
        return Invalid(L"FFmpeg video cursor is closed.");
    }
    // Written so that NaN fails both comparisons and is refused along with negative and infinite
    // targets.
    if (!(seconds == 0.0 || (seconds > 0.0 && std::isfinite(seconds))))
    {
        return Invalid(L"FFmpeg video cursor seek target is invalid.");
    }
    FfmpegVideoDecodeCursorState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    OpenedCodecSession& session = state.session;
    const AVRational timebase = session.stream->time_base;
    if (timebase.num <= 0 || timebase.den <= 0)
    {
        return Invalid(L"FFmpeg video cursor stream timebase is invalid.");
    }
    // Seconds to stream ticks, the inverse of the timebase: 1.5 s at 1/90000 is 135000, and 2 s at
    // 1001/30000 is 59.94, rounded to 60.
    const auto target = static_cast<std::int64_t>(std::llround(seconds * timebase.den / timebase.num));
    ArmInputIo(session.interruption);
    if (ffmpeg.av_seek_frame(session.format, session.streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
    {
        return Invalid(L"FFmpeg video cursor seek failed.");
    }
    // Without the flush the codec would still return frames from the old position, and one that
    // had been drained would take no more packets.
    ffmpeg.avcodec_flush_buffers(session.codec);
    ffmpeg.av_packet_unref(session.packet);
    ffmpeg.av_frame_unref(session.frame);
    state.drained = false;
    return OkMediaResult();
}

// Looks at the first video packet after the seek. A key packet goes straight to the codec;
// otherwise the search restarts earlier and runs forward to a key packet. `keyIntervalSeconds`
// should be no shorter than the real distance between key frames, or the one found may lie after
// `seconds`.
MediaResult FfmpegVideoDecodeCursor::SeekToKeyFrameAtOrBefore(double seconds, double keyIntervalSeconds)
{
    if (MediaResult sought = SeekToSeconds(seconds); sought.Failed())
    {
        return sought;
    }
    FfmpegVideoDecodeCursorState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    OpenedCodecSession& session = state.session;
    // Reads the stream's next packet; false at the end or on a read failure, which the
    // next frame read reports.
    const auto nextPacket = [&]
    {
        for (;;)
        {
            if (ffmpeg.av_read_frame(session.format, session.packet) < 0)
            {
                return false;
            }
            if (session.packet->stream_index == session.streamIndex)
            {
                return true;
            }
            ffmpeg.av_packet_unref(session.packet);
        }
    };
    // Nothing to look at, so the position is restored and ReadNextFrame meets the end or the error
    // itself.
    if (!nextPacket())
    {
        return SeekToSeconds(seconds);
    }
    if ((session.packet->flags & AV_PKT_FLAG_KEY) == 0)
    {
        ffmpeg.av_packet_unref(session.packet);
        // Clamped to the start: 10 s with an interval of 2 gives 8, while 1.5 s with the same
        // interval gives 0.
        const double earlier = seconds > keyIntervalSeconds ? seconds - keyIntervalSeconds : 0.0;
        if (MediaResult sought = SeekToSeconds(earlier); sought.Failed())
        {
            return sought;
        }
        bool found = false;
        while (!found && nextPacket())
        {
            found = (session.packet->flags & AV_PKT_FLAG_KEY) != 0;
            if (!found)
            {
                ffmpeg.av_packet_unref(session.packet);
            }
        }
        if (!found)
        {
            // The search has read on to the end, so go back and let decoding start from the
            // earlier position without a key packet.
            return SeekToSeconds(earlier);
        }
    }
    // The key packet has already been taken from the demuxer and would be missing from the next
    // read, so it is handed to the codec here.
    const int sent = ffmpeg.avcodec_send_packet(session.codec, session.packet);
    ffmpeg.av_packet_unref(session.packet);
    if (sent < 0 && sent != AVERROR(EAGAIN))
    {
        return Invalid(L"FFmpeg video cursor rejected a packet.");
    }
    return OkMediaResult();
}

FfmpegVideoDecodeCursorOpenResult FfmpegRuntime::OpenVideoDecodeCursor(const std::filesystem::path& path) const
{
    return OpenVideoDecodeCursor(path, FfmpegVideoDecodeOptions{});
}

FfmpegVideoDecodeCursorOpenResult FfmpegRuntime::OpenVideoDecodeCursor(const std::filesystem::path& path,
                                                                       const FfmpegInputOpenOptions& options) const
{
    FfmpegVideoDecodeOptions decode;
    decode.inputOptions = options;
    return OpenVideoDecodeCursor(path, decode);
}

// The other overloads end up here. On failure the result is set and the cursor stays null.
FfmpegVideoDecodeCursorOpenResult FfmpegRuntime::OpenVideoDecodeCursor(const std::filesystem::path& path,
                                                                       const FfmpegVideoDecodeOptions& options) const
{
    FfmpegVideoDecodeCursorOpenResult opened;
    FfmpegInputLocator locator;
    if (MediaResult resolved = ResolveFfmpegInputLocator(path, L"Media file was not found for FFmpeg video cursor.",
                                                         L"Media file path could not be made absolute for FFmpeg video cursor.",
                                                         locator);
        resolved.Failed())
    {
        opened.result = std::move(resolved);
        return opened;
    }
    // The cursor loads a runtime of its own from the same root, so closing it unloads that one and
    // not the runtime this method was called on.
    auto state = std::make_unique<FfmpegVideoDecodeCursorState>(Root());
    if (MediaResult loaded = state->runtime.Load(); loaded.Failed())
    {
        opened.result = std::move(loaded);
        return opened;
    }
    const FunctionTable& ffmpeg = state->runtime.Functions();
    const bool softwareOnly = options.hardwareMode == FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    // Handed to OpenCodecSession to prepare the decoder context. An error returned from here fails
    // the open, so a tolerated hardware failure has to return success.
    const auto configureHardware = [&](const AVCodec& decoder, AVCodecContext& context) -> MediaResult
    {
        if (softwareOnly)
        {
            return OkMediaResult();
        }
        MediaResult configured = ConfigureHardwareDecodeContext(ffmpeg, locator.path, decoder, context,
                                                                state->session.hardware, options.gpuContext);
        if (configured.Failed())
        {
            // Only a caller that insists on hardware loses the stream; everyone else
            // decodes in software, counted at the boundary.
            if (options.hardwareMode == FfmpegVideoDecodeMemoryRequirement::RequireHardware)
            {
                return configured;
            }
            RecordHardwareDecodeConfigurationBoundary(locator.path, configured,
                                                      L"FFmpeg video cursor software-decode boundary");
        }
        return OkMediaResult();
    };
    const auto selectVideo = [](const AVStream& stream) { return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO; };
    if (MediaResult session = OpenCodecSession(ffmpeg, locator, options.inputOptions, selectVideo,
                                               L"FFmpeg media file has no supported video stream.",
                                               L"FFmpeg locked runtime has no decoder for the selected video stream.",
                                               state->session, configureHardware);
        session.Failed())
    {
        // The session may be partly open, and it needs the loaded functions to be released before
        // the state goes away.
        CloseState(*state);
        opened.result = std::move(session);
        return opened;
    }
    state->sourcePath = locator.path;
    state->origin = DescribeFileOrigin(locator.path);
    state->colorRange = options.colorRangeOverride;
    // Only SoftwareBgra converts; a PreferHardware cursor that fell back to software still
    // delivers native planes.
    state->convertToBgra = softwareOnly;
    // Read before the state is moved into the cursor below. It reflects what was really set up,
    // not the mode asked for.
    const bool hardware = state->session.hardware.active;
    Runtime::Diagnostics::RecordVisualFrameBoundary(
        hardware ? Runtime::Diagnostics::VisualFrameBoundaryKind::HardwareDecode
                 : Runtime::Diagnostics::VisualFrameBoundaryKind::SoftwareDecode,
        static_cast<Runtime::Diagnostics::VisualFramePathKind>(hardware ? 4 : 2), L"ffmpeg-video-decode",
        L"media-decode", L"OpenVideoDecodeCursor", 1, 0, 0, false, L"");
    opened.cursor = std::make_unique<FfmpegVideoDecodeCursor>(std::move(state));
    opened.result = OkMediaResult();
    return opened;
}

} // namespace Orvex::Native::Media
