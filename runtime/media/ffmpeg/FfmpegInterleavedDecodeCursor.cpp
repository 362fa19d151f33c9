/*
 * Plays one media input as a single sequence of decoded pictures and sound blocks. Opening
 * resolves the locator, loads a private FFmpeg runtime, picks one video and one audio stream,
 * opens their decoders and moves the finished state into a cursor. Each read asks the decoders for
 * output first and feeds them another packet only when neither has any; at the end of input both
 * are drained and the resampler's remainder follows. A seek moves the demuxer and then clears what
 * was buffered or flagged for the old position. The shared state holds raw FFmpeg pointers and has
 * no destructor of its own, so it must pass through CloseState, which both failed opens and the
 * cursor's destructor use.
 */
#include "runtime/media/ffmpeg/FfmpegInterleavedDecodeCursor.h"

#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/ffmpeg/FfmpegAudioConversion.h"
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"

#include <cmath>
#include <limits>

namespace Orvex::Native::Media
{

// Holds what an open cursor owns. A null codec pointer means that stream is absent, and the read,
// drain and seek code tests for that rather than for the index.
struct FfmpegInterleavedDecodeCursorState
{
    // The resampler is built from the runtime's function table, so `runtime` has to stay declared
    // before `resampler`; members are initialised in declaration order.
    explicit FfmpegInterleavedDecodeCursorState(const std::filesystem::path& root)
        : runtime(root), resampler(runtime.Functions())
    {
    }

    FfmpegRuntime runtime;
    // The format context calls back into this object while it blocks, so it may only be released
    // after the context is closed.
    std::unique_ptr<InputIoInterruption> interruption;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // Index of the chosen stream in the container, or -1 when there is none. Packets are routed by
    // comparing their stream index with these two.
    int videoIndex = -1;
    int audioIndex = -1;
    // Its `active` flag decides how decoded pictures are converted and which path kind is
    // reported.
    HardwareDecodeSession hardware;
    std::filesystem::path sourcePath;
    Core::MediaFrameOrigin origin;
    FfmpegVideoColorRangeOverride colorRange = FfmpegVideoColorRangeOverride::FromFrame;
    // One converter for the audio stream, so held-back samples are not lost.
    FfmpegFrameResampler resampler;
    // The demuxer has reported its end. Decoders may still hold output, so this alone does not end
    // the stream.
    bool inputEnded = false;
    // Set once the empty packet that starts draining has been sent, so it is not sent twice. A
    // seek clears both flags.
    bool videoDrainRequested = false;
    bool audioDrainRequested = false;
    // Set when a decoder answers AVERROR_EOF, after which it is not asked again until a seek.
    bool videoEnded = false;
    bool audioEnded = false;
    // The resampler's tail has been requested, so the next pass reports the end instead of
    // flushing again.
    bool audioFlushed = false;
    // While set, video packets without the key flag are dropped before they reach the decoder.
    bool awaitingVideoKeyframe = false;
    bool closed = false;
};

namespace
{

using State = FfmpegInterleavedDecodeCursorState;

MediaResult Invalid(const wchar_t* message)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, message);
}

// Releases everything in dependency order and is harmless to call twice or on a half-opened state,
// because the FFmpeg free functions accept pointers that are still null. The codec contexts go
// before the device reference, and the function table stays loaded until the last FFmpeg object is
// gone.
void CloseState(State& state) noexcept
{
    if (state.closed)
    {
        return;
    }
    // Done while the runtime is still loaded, since the resampler works through its function
    // table.
    state.resampler.Reset();
    if (state.runtime.Loaded())
    {
        const FunctionTable& ffmpeg = state.runtime.Functions();
        ffmpeg.av_packet_free(&state.packet);
        ffmpeg.av_frame_free(&state.videoFrame);
        ffmpeg.av_frame_free(&state.audioFrame);
        ffmpeg.avcodec_free_context(&state.videoCodec);
        ffmpeg.avcodec_free_context(&state.audioCodec);
        if (state.hardware.deviceReference != nullptr)
        {
            ffmpeg.av_buffer_unref(&state.hardware.deviceReference);
        }
        if (state.format != nullptr)
        {
            ffmpeg.avformat_close_input(&state.format);
        }
    }
    // Dropped only after the codec contexts and the device reference that may rest on it.
    state.hardware.gpuContext = {};
    // The format context is closed by now, so nothing can call the interrupt callback through this
    // object any more.
    state.interruption.reset();
    state.runtime.Unload();
    state.closed = true;
}

// H.264 and HEVC pictures usually refer to earlier ones, so decoding that starts mid-stream needs
// a keyframe first. Other codecs, and a null codec, start with whatever packet comes.
bool WaitsForKeyframe(const AVCodecContext* codec) noexcept
{
    return codec != nullptr && (codec->codec_id == AV_CODEC_ID_H264 || codec->codec_id == AV_CODEC_ID_HEVC);
}

// Sets up the decoder for one stream. `stream` and `codec` are references into the cursor state,
// so on failure a partly configured context stays there for CloseState to free. A null `hardware`
// means the stream is decoded in software whatever `hardwareMode` says.
MediaResult OpenDecoderForInterleavedStream(const FunctionTable& ffmpeg, const std::filesystem::path& path,
                                            AVFormatContext& format, int streamIndex, const wchar_t* noDecoderMessage,
                                            AVStream*& stream, AVCodecContext*& codec, HardwareDecodeSession* hardware,
                                            FfmpegVideoDecodeMemoryRequirement hardwareMode,
                                            const Core::GpuContextLease& gpuContext)
{
    // An index of -1 is a missing stream, not an error: the codec stays null and the caller reads
    // that as absence.
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format.nb_streams)
    {
        return OkMediaResult();
    }
    stream = format.streams[streamIndex];
    if (stream == nullptr || stream->codecpar == nullptr)
    {
        return Invalid(L"FFmpeg interleaved stream metadata is invalid.");
    }
    const AVCodec* decoder = ffmpeg.avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr)
    {
        return Invalid(noDecoderMessage);
    }
    codec = ffmpeg.avcodec_alloc_context3(decoder);
    if (codec == nullptr)
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"FFmpeg could not allocate an interleaved codec context.");
    }
    if (ffmpeg.avcodec_parameters_to_context(codec, stream->codecpar) < 0)
    {
        return Invalid(L"FFmpeg could not copy interleaved stream parameters into the decoder.");
    }
    // Hardware has to be configured on the context before avcodec_open2. If that fails under any
    // mode but RequireHardware, the failure is recorded and the same context is opened for
    // software decoding.
    if (hardware != nullptr && hardwareMode != FfmpegVideoDecodeMemoryRequirement::SoftwareBgra)
    {
        if (MediaResult configured = ConfigureHardwareDecodeContext(ffmpeg, path, *decoder, *codec, *hardware, gpuContext);
            configured.Failed())
        {
            // Only a caller that insists on hardware loses the stream.
            if (hardwareMode == FfmpegVideoDecodeMemoryRequirement::RequireHardware)
            {
                return configured;
            }
            RecordHardwareDecodeConfigurationBoundary(path, configured,
                                                      L"FFmpeg interleaved video software-decode boundary");
        }
    }
    if (ffmpeg.avcodec_open2(codec, decoder, nullptr) < 0)
    {
        return Invalid(L"FFmpeg could not open the selected interleaved decoder.");
    }
    return OkMediaResult();
}

// Tells each decoder that no more packets will come, so that it releases the frames it still
// holds. Repeated calls skip decoders already asked.
MediaResult Drain(State& state)
{
    const FunctionTable& ffmpeg = state.runtime.Functions();
    if (state.videoCodec != nullptr && !state.videoDrainRequested)
    {
        state.videoDrainRequested = true;
        // AVERROR_EOF means the decoder is already draining, which is the state wanted here, so it
        // does not count as a failure.
        if (const int sent = ffmpeg.avcodec_send_packet(state.videoCodec, nullptr); sent < 0 && sent != AVERROR_EOF)
        {
            return Invalid(L"FFmpeg interleaved video decoder rejected drain.");
        }
    }
    if (state.audioCodec != nullptr && !state.audioDrainRequested)
    {
        state.audioDrainRequested = true;
        if (const int sent = ffmpeg.avcodec_send_packet(state.audioCodec, nullptr); sent < 0 && sent != AVERROR_EOF)
        {
            return Invalid(L"FFmpeg interleaved audio decoder rejected drain.");
        }
    }
    return OkMediaResult();
}

// Path kind for the diagnostics records: 4 while hardware decoding is active, otherwise 2.
std::uint32_t PathKind(const State& state) noexcept
{
    return state.hardware.active ? 4 : 2;
}

} // namespace

FfmpegInterleavedDecodeCursor::FfmpegInterleavedDecodeCursor(std::unique_ptr<State> state) noexcept
    : state_(std::move(state))
{
}

// A moved-from cursor has a null state, which Close passes over.
FfmpegInterleavedDecodeCursor::~FfmpegInterleavedDecodeCursor()
{
    Close();
}

FfmpegInterleavedDecodeCursor::FfmpegInterleavedDecodeCursor(FfmpegInterleavedDecodeCursor&& other) noexcept = default;

// The current input is closed before the new state arrives, because destroying the old state alone
// would not free its FFmpeg objects.
FfmpegInterleavedDecodeCursor& FfmpegInterleavedDecodeCursor::operator=(FfmpegInterleavedDecodeCursor&& other) noexcept
{
    if (this != &other)
    {
        Close();
        state_ = std::move(other.state_);
    }
    return *this;
}

// Keeps the state object but marks it closed, so later reads and seeks fail with a message instead
// of touching freed contexts.
MediaResult FfmpegInterleavedDecodeCursor::Close()
{
    if (state_)
    {
        CloseState(*state_);
    }
    return OkMediaResult();
}

// Loops until it has one video frame, one audio block, the end of the stream or an error. Each
// turn polls video, then audio, and only then reads a packet, so several packets may be consumed
// for one result.
FfmpegInterleavedCursorRead FfmpegInterleavedDecodeCursor::ReadNext()
{
    FfmpegInterleavedCursorRead read;
    if (!state_ || state_->closed)
    {
        read.result = Invalid(L"FFmpeg interleaved cursor is closed.");
        return read;
    }
    State& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    // The deadline is started once per call, not per packet, so all packet reads made for this one
    // result share it.
    ArmInputIo(state.interruption);
    for (;;)
    {
        // Checked on each turn, so a long run of skipped packets can still be cancelled even if no
        // single read blocks.
        if (MediaResult checked = CheckInputIo(state.interruption); checked.Failed())
        {
            read.result = std::move(checked);
            return read;
        }
        // Output is taken before input is sent. That empties the decoder, so it can accept the
        // packet sent further down, and it puts a ready picture ahead of ready sound.
        if (state.videoCodec != nullptr && !state.videoEnded)
        {
            const int received = ffmpeg.avcodec_receive_frame(state.videoCodec, state.videoFrame);
            if (received == AVERROR_EOF)
            {
                state.videoEnded = true;
            }
            else if (received == 0)
            {
                const AVFrame& frame = *state.videoFrame;
                if (!state.hardware.active)
                {
                    read.video = ConvertFrameForRenderer(ffmpeg, state.sourcePath, *state.videoStream, frame,
                                                         state.colorRange, false);
                }
                else if (frame.format == state.hardware.hardwarePixelFormat)
                {
                    read.video = ConvertHardwareFrameForRenderer(ffmpeg, state.hardware.gpuContext, state.sourcePath,
                                                                 *state.videoStream, frame, state.colorRange);
                }
                else
                {
                    read.video.failureKind = VideoFrameHardwareFrameMissing;
                    if (frame.width > 0 && frame.height > 0)
                    {
                        read.video.width = static_cast<std::uint32_t>(frame.width);
                        read.video.height = static_cast<std::uint32_t>(frame.height);
                    }
                    read.video.result = Invalid(L"The interleaved decoder did not return the requested hardware video frame.");
                }
                // Runs for failed conversions too, so the item is treated alike on all three
                // paths.
                PreserveOriginalMediaTime(read.video, state.origin);
                ffmpeg.av_frame_unref(state.videoFrame);
                // A conversion failure is returned as a video item with a failed result. The frame
                // has been released by then, so the next call can carry on with the following one.
                read.result = read.video.result;
                read.kind = InterleavedVideo;
                return read;
            }
            else if (received != AVERROR(EAGAIN))
            {
                read.result = Invalid(L"FFmpeg interleaved video decoder failed while receiving a frame.");
                return read;
            }
        }
        if (state.audioCodec != nullptr && !state.audioEnded)
        {
            const int received = ffmpeg.avcodec_receive_frame(state.audioCodec, state.audioFrame);
            if (received == AVERROR_EOF)
            {
                state.audioEnded = true;
            }
            else if (received == 0)
            {
                read.audio = state.resampler.Convert(state.sourcePath, *state.audioStream, *state.audioCodec,
                                                     *state.audioFrame, nullptr);
                ffmpeg.av_frame_unref(state.audioFrame);
                // The resampler may hold back all the samples it was given. An empty block is not
                // handed out; the loop goes on until there is sound or something else to return.
                if (read.audio.result.Succeeded() && read.audio.frameCount == 0)
                {
                    continue;
                }
                read.result = read.audio.result;
                read.kind = InterleavedAudio;
                return read;
            }
            else if (received != AVERROR(EAGAIN))
            {
                read.result = Invalid(L"FFmpeg interleaved audio decoder failed while receiving a block.");
                return read;
            }
        }
        // A stream that was never opened counts as finished, so an input with only sound or only
        // pictures can still reach its end.
        const bool videoDone = state.videoCodec == nullptr || state.videoEnded;
        const bool audioDone = state.audioCodec == nullptr || state.audioEnded;
        if (videoDone && audioDone && state.inputEnded)
        {
            if (!state.audioFlushed)
            {
                // Marked before flushing. If the flush yields samples they go out as one last
                // audio block, and the call after that reports the end.
                state.audioFlushed = true;
                FfmpegDecodedAudioBlock last = state.resampler.Flush(state.sourcePath);
                if (last.frameCount > 0)
                {
                    read.audio = std::move(last);
                    read.result = read.audio.result;
                    read.kind = InterleavedAudio;
                    return read;
                }
            }
            read.endOfStream = true;
            return read;
        }
        // The input is exhausted but a decoder is not finished, so no packet may be read. Drain
        // asks any decoder not yet told, and the loop returns to receiving.
        if (state.inputEnded)
        {
            if (MediaResult drained = Drain(state); drained.Failed())
            {
                read.result = std::move(drained);
                return read;
            }
            continue;
        }
        const int packetRead = ffmpeg.av_read_frame(state.format, state.packet);
        // The end of the input is not yet the end of the output: decoders that reorder or delay
        // frames give up the rest only after being drained.
        if (packetRead == AVERROR_EOF)
        {
            state.inputEnded = true;
            if (MediaResult drained = Drain(state); drained.Failed())
            {
                read.result = std::move(drained);
                return read;
            }
            continue;
        }
        if (packetRead < 0)
        {
            read.result = Invalid(L"FFmpeg interleaved cursor packet read failed.");
            // Kept so a caller can tell a refusal no retry mends from a broken connection.
            read.result.nativeCode = static_cast<std::uint32_t>(packetRead);
            return read;
        }
        AVCodecContext* target = nullptr;
        if (state.packet->stream_index == state.videoIndex && state.videoCodec != nullptr)
        {
            // Until the first keyframe, packets are counted as queue drops and discarded. Audio
            // packets are not held back meanwhile, so sound can be returned before the first
            // picture.
            if (state.awaitingVideoKeyframe && (state.packet->flags & AV_PKT_FLAG_KEY) == 0)
            {
                Runtime::Diagnostics::RecordVisualFrameBoundary(
                    Runtime::Diagnostics::VisualFrameBoundaryKind::QueueDrop,
                    static_cast<Runtime::Diagnostics::VisualFramePathKind>(PathKind(state)),
                    L"ffmpeg-interleaved-video-decode", L"media-decode", L"Waiting for initial video keyframe", 1, 0, 0,
                    false, L"");
                ffmpeg.av_packet_unref(state.packet);
                continue;
            }
            // One keyframe is enough; later packets go straight through until a seek sets the flag
            // again.
            state.awaitingVideoKeyframe = false;
            target = state.videoCodec;
        }
        else if (state.packet->stream_index == state.audioIndex && state.audioCodec != nullptr)
        {
            target = state.audioCodec;
        }
        // The packet belongs to a stream that was not selected, such as subtitles or a second
        // audio track.
        if (target == nullptr)
        {
            ffmpeg.av_packet_unref(state.packet);
            continue;
        }
        const int sent = ffmpeg.avcodec_send_packet(target, state.packet);
        // The decoder keeps its own reference to the data it needs, so the packet is released
        // whether or not it was accepted, and can be reused for the next read.
        ffmpeg.av_packet_unref(state.packet);
        if (sent < 0)
        {
            read.result = Invalid(L"FFmpeg interleaved cursor decoder rejected a packet.");
            return read;
        }
    }
}

// Moves to a position counted from the container's start time. Checks and the demuxer seek come
// first, so a failure there leaves the decoders and flags as they were. On success the first
// frames may lie before the target.
MediaResult FfmpegInterleavedDecodeCursor::SeekToSeconds(double seconds)
{
    // Written so that NaN fails as well as negative and infinite values. The upper limit keeps the
    // product with 1,000,000 inside a signed 64-bit integer: 9223372036853 s gives
    // 9223372036853000000, just below the maximum.
    if (!state_ || state_->closed || !(seconds == 0.0 || (seconds > 0.0 && std::isfinite(seconds))) ||
        seconds > 9223372036853.0)
    {
        return Invalid(L"Media seek target is invalid.");
    }
    State& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    // Both values are in microseconds. With a start time of 1400000 and a request for 2.5 s, the
    // demuxer is sent to 3900000. An unknown start counts as 0.
    const std::int64_t start = state.format->start_time == AV_NOPTS_VALUE ? 0 : state.format->start_time;
    const auto offset = static_cast<std::int64_t>(seconds * 1000000.0);
    // Only a positive start can push the sum past the maximum, and the test subtracts so that it
    // cannot overflow itself.
    if (start > 0 && std::numeric_limits<std::int64_t>::max() - start < offset)
    {
        return Invalid(L"Media seek target is outside the timeline.");
    }
    ArmInputIo(state.interruption);
    // Stream -1 makes FFmpeg read the target in its global time base, and the backward flag picks
    // a point at or before it, so decoding can begin from a keyframe.
    if (ffmpeg.av_seek_frame(state.format, -1, start + offset, AVSEEK_FLAG_BACKWARD) < 0)
    {
        return Invalid(L"This input could not seek to the selected position.");
    }
    // Flushing discards frames from the old position and also lets a decoder that was already
    // drained accept packets again.
    for (AVCodecContext* codec : {state.videoCodec, state.audioCodec})
    {
        if (codec != nullptr)
        {
            ffmpeg.avcodec_flush_buffers(codec);
        }
    }
    ffmpeg.av_packet_unref(state.packet);
    for (AVFrame* frame : {state.videoFrame, state.audioFrame})
    {
        if (frame != nullptr)
        {
            ffmpeg.av_frame_unref(frame);
        }
    }
    // Samples held back from the old position must not be joined to sound from the new one.
    state.resampler.Reset();
    // Clearing the end and drain flags makes the cursor readable again after it had reached the
    // end.
    state.inputEnded = state.videoDrainRequested = state.audioDrainRequested = false;
    state.videoEnded = state.audioEnded = state.audioFlushed = false;
    state.awaitingVideoKeyframe = WaitsForKeyframe(state.videoCodec);
    return OkMediaResult();
}

// Opens with default decode and input options.
FfmpegInterleavedDecodeCursorOpenResult FfmpegRuntime::OpenInterleavedDecodeCursor(const std::filesystem::path& path) const
{
    return OpenInterleavedDecodeCursor(path, FfmpegVideoDecodeOptions{});
}

// Wraps the input options in otherwise default decode options.
FfmpegInterleavedDecodeCursorOpenResult
FfmpegRuntime::OpenInterleavedDecodeCursor(const std::filesystem::path& path, const FfmpegInputOpenOptions& options) const
{
    FfmpegVideoDecodeOptions decode;
    decode.inputOptions = options;
    return OpenInterleavedDecodeCursor(path, decode);
}

// Opens the input and both decoders and hands back a cursor ready for ReadNext. An input with just
// one of the two streams is accepted; a stream that is present but cannot be decoded fails the
// whole open.
FfmpegInterleavedDecodeCursorOpenResult
FfmpegRuntime::OpenInterleavedDecodeCursor(const std::filesystem::path& path, const FfmpegVideoDecodeOptions& options) const
{
    FfmpegInterleavedDecodeCursorOpenResult opened;
    FfmpegInputLocator locator;
    if (MediaResult resolved = ResolveFfmpegInputLocator(path, L"Media file was not found for FFmpeg interleaved cursor.",
                                                         L"Media file path could not be made absolute for FFmpeg interleaved cursor.",
                                                         locator);
        resolved.Failed())
    {
        opened.result = std::move(resolved);
        return opened;
    }
    // The cursor gets a runtime of its own, made from the same root, so it does not need this
    // object to be loaded.
    auto state = std::make_unique<State>(Root());
    if (MediaResult loaded = state->runtime.Load(); loaded.Failed())
    {
        opened.result = std::move(loaded);
        return opened;
    }
    const FunctionTable& ffmpeg = state->runtime.Functions();
    // Used for each failure once the runtime is loaded. Letting the state go out of scope would
    // leave its raw FFmpeg pointers unfreed, so it is closed explicitly.
    const auto fail = [&](MediaResult result)
    {
        CloseState(*state);
        opened.result = std::move(result);
        return std::move(opened);
    };
    if (MediaResult input = OpenFormatInputWithOptions(ffmpeg, locator.wideText, locator.utf8Text, options.inputOptions,
                                                       L"FFmpeg could not open media input for interleaved decode.",
                                                       L"FFmpeg could not read stream information for interleaved decode.",
                                                       state->format, state->interruption);
        input.Failed())
    {
        return fail(std::move(input));
    }
    // Takes the first video stream and the first audio stream that has a positive sample rate;
    // later ones are ignored.
    for (unsigned i = 0; i < state->format->nb_streams; ++i)
    {
        const AVStream* stream = state->format->streams[i];
        if (stream == nullptr || stream->codecpar == nullptr)
        {
            continue;
        }
        if (state->videoIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            state->videoIndex = static_cast<int>(i);
        }
        if (state->audioIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            stream->codecpar->sample_rate > 0)
        {
            state->audioIndex = static_cast<int>(i);
        }
    }
    if (state->videoIndex < 0 && state->audioIndex < 0)
    {
        return fail(Invalid(L"FFmpeg media input has no supported audio or video stream."));
    }
    if (MediaResult video = OpenDecoderForInterleavedStream(
            ffmpeg, locator.path, *state->format, state->videoIndex,
            L"FFmpeg locked runtime has no decoder for the selected interleaved video stream.", state->videoStream,
            state->videoCodec, &state->hardware, options.hardwareMode, options.gpuContext);
        video.Failed())
    {
        return fail(std::move(video));
    }
    // With no hardware session passed, the mode argument has no effect and audio is decoded in
    // software.
    if (MediaResult audio = OpenDecoderForInterleavedStream(
            ffmpeg, locator.path, *state->format, state->audioIndex,
            L"FFmpeg locked runtime has no decoder for the selected interleaved audio stream.", state->audioStream,
            state->audioCodec, nullptr, FfmpegVideoDecodeMemoryRequirement::PreferHardware, {});
        audio.Failed())
    {
        return fail(std::move(audio));
    }
    state->packet = ffmpeg.av_packet_alloc();
    // Frames are allocated only for the streams that exist, so the check below must allow a null
    // frame when its codec is null.
    if (state->videoCodec != nullptr)
    {
        state->videoFrame = ffmpeg.av_frame_alloc();
    }
    if (state->audioCodec != nullptr)
    {
        state->audioFrame = ffmpeg.av_frame_alloc();
    }
    if (state->packet == nullptr || (state->videoCodec != nullptr && state->videoFrame == nullptr) ||
        (state->audioCodec != nullptr && state->audioFrame == nullptr))
    {
        return fail(MakeMediaResult(MediaErrorCode::OperationFailed,
                                    L"FFmpeg could not allocate interleaved packet/frame buffers."));
    }
    state->sourcePath = locator.path;
    state->origin = DescribeFileOrigin(locator.path);
    state->colorRange = options.colorRangeOverride;
    opened.hasVideo = state->videoCodec != nullptr;
    opened.hasAudio = state->audioCodec != nullptr;
    // The first video packet read need not be a keyframe, so the wait applies after opening as
    // well as after a seek.
    state->awaitingVideoKeyframe = WaitsForKeyframe(state->videoCodec);
    const AVFormatContext& format = *state->format;
    // Container times are in microseconds, so 12500000 becomes 12.5 s. An unknown duration is
    // reported as 0, while a negative start time is passed on unchanged.
    opened.durationSeconds = format.duration > 0 ? static_cast<double>(format.duration) / 1000000.0 : 0.0;
    opened.startSeconds = format.start_time != AV_NOPTS_VALUE ? static_cast<double>(format.start_time) / 1000000.0 : 0.0;
    // Seeking is offered only with a known duration and no unseekable mark. The input must also
    // allow byte seeks, or use a demuxer that does its own I/O and therefore has no byte stream to
    // ask.
    opened.seekable = format.duration > 0 && (format.ctx_flags & AVFMTCTX_UNSEEKABLE) == 0 &&
                      ((format.pb != nullptr && (format.pb->seekable & AVIO_SEEKABLE_NORMAL) != 0) ||
                       (format.iformat != nullptr && (format.iformat->flags & AVFMT_NOFILE) != 0));
    if (opened.hasVideo)
    {
        Runtime::Diagnostics::RecordVisualFrameBoundary(
            state->hardware.active ? Runtime::Diagnostics::VisualFrameBoundaryKind::HardwareDecode
                                   : Runtime::Diagnostics::VisualFrameBoundaryKind::SoftwareDecode,
            static_cast<Runtime::Diagnostics::VisualFramePathKind>(PathKind(*state)), L"ffmpeg-interleaved-video-decode",
            L"media-decode", L"OpenInterleavedDecodeCursor", 1, 0, 0, false, L"");
    }
    // Ownership passes to the cursor here, so whatever needs `state` has to be done above.
    opened.cursor = std::make_unique<FfmpegInterleavedDecodeCursor>(std::move(state));
    opened.result = OkMediaResult();
    return opened;
}

} // namespace Orvex::Native::Media
