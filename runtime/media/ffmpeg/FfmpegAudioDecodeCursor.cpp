/*
 * Opens an audio stream and reads it block by block. Each open call builds a state object with its
 * own loaded runtime, codec session and converter, which the returned cursor owns. A read pulls
 * decoded frames through the converter and, once the decoder is empty, hands out the converter's
 * remainder before reporting the end. Seeking clears decoder, converter and end flags together,
 * and closing tears them down while the function table is still loaded. After a close or a move,
 * reads and seeks fail with a closed-cursor result.
 */
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"

#include "runtime/media/ffmpeg/FfmpegAudioConversion.h"
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"

#include <cmath>
#include <optional>

namespace Orvex::Native::Media
{

// Members are built in order, so the runtime precedes the converter that takes a reference to its
// table. The object stays on the heap and a cursor move passes only the pointer, which keeps that
// reference valid.
struct FfmpegAudioDecodeCursorState
{
    explicit FfmpegAudioDecodeCursorState(const std::filesystem::path& root)
        : runtime(root), resampler(runtime.Functions())
    {
    }

    FfmpegRuntime runtime;
    OpenedCodecSession session;
    std::filesystem::path sourcePath;
    std::optional<OrvexRuntimeAudioFormatDescriptor> targetFormat;
    // Bound to the runtime's table, which stays at one address while loaded.
    FfmpegFrameResampler resampler;
    bool inputDrained = false;
    // The converter's last samples went out after the decoder ran dry.
    bool flushed = false;
    bool closed = false;
};

namespace
{

MediaResult Invalid(const wchar_t* message)
{
    return MakeMediaResult(MediaErrorCode::InvalidArgument, message);
}

// The converter and the session are freed through the function table, so both go before Unload.
// The closed flag makes a repeated call, such as Close followed by the destructor, do nothing.
void CloseState(FfmpegAudioDecodeCursorState& state) noexcept
{
    if (state.closed)
    {
        return;
    }
    state.resampler.Reset();
    if (state.runtime.Loaded())
    {
        CloseOpenedCodecSession(state.runtime.Functions(), state.session);
    }
    state.runtime.Unload();
    state.closed = true;
}

FfmpegAudioCursorRead Failed(MediaResult result)
{
    FfmpegAudioCursorRead read;
    read.result = std::move(result);
    return read;
}

FfmpegAudioCursorRead EndOfStream()
{
    FfmpegAudioCursorRead read;
    read.endOfStream = true;
    return read;
}

} // namespace

FfmpegAudioDecodeCursor::FfmpegAudioDecodeCursor(std::unique_ptr<FfmpegAudioDecodeCursorState> state) noexcept
    : state_(std::move(state))
{
}

FfmpegAudioDecodeCursor::~FfmpegAudioDecodeCursor()
{
    Close();
}

FfmpegAudioDecodeCursor::FfmpegAudioDecodeCursor(FfmpegAudioDecodeCursor&& other) noexcept = default;

// Closes its own session before taking the other's. Without the self check, assigning a cursor to
// itself would close it.
FfmpegAudioDecodeCursor& FfmpegAudioDecodeCursor::operator=(FfmpegAudioDecodeCursor&& other) noexcept
{
    if (this != &other)
    {
        Close();
        state_ = std::move(other.state_);
    }
    return *this;
}

MediaResult FfmpegAudioDecodeCursor::Close()
{
    if (state_)
    {
        CloseState(*state_);
    }
    return OkMediaResult();
}

// Loops until a block has samples, an error occurs or the stream ends; one call may therefore
// consume several frames.
FfmpegAudioCursorRead FfmpegAudioDecodeCursor::ReadNextBlock()
{
    if (!state_ || state_->closed)
    {
        return Failed(Invalid(L"FFmpeg audio cursor is closed."));
    }
    FfmpegAudioDecodeCursorState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    OpenedCodecSession& session = state.session;
    const OrvexRuntimeAudioFormatDescriptor* target = state.targetFormat ? &*state.targetFormat : nullptr;

    static constexpr DecodeLoopMessages Messages{
        L"FFmpeg audio cursor rejected decoder drain.", L"FFmpeg audio cursor packet read failed.",
        L"FFmpeg audio cursor rejected a packet.", L"FFmpeg audio cursor failed while receiving a block."};
    ArmInputIo(session.interruption);
    for (;;)
    {
        DecodeLoopStep step = ReceiveDecodedFrame(ffmpeg, session, state.inputDrained, Messages);
        if (step.outcome == DecodeLoopOutcome::Failed)
        {
            return Failed(std::move(step.result));
        }
        if (step.outcome == DecodeLoopOutcome::EndOfStream)
        {
            // A rate change holds samples back; they are the stream's last block.
            if (!state.flushed)
            {
                // Set before the result is known, so a failed flush is reported once and not tried
                // again.
                state.flushed = true;
                FfmpegDecodedAudioBlock last = state.resampler.Flush(state.sourcePath);
                if (last.frameCount > 0 || last.result.Failed())
                {
                    FfmpegAudioCursorRead read;
                    read.result = last.result;
                    read.block = std::move(last);
                    return read;
                }
            }
            return EndOfStream();
        }

        FfmpegDecodedAudioBlock block =
            state.resampler.Convert(state.sourcePath, *session.stream, *session.codec, *session.frame, target);
        // The converter has read the samples by now; the frame's buffers are released whether or
        // not conversion succeeded.
        ffmpeg.av_frame_unref(session.frame);
        // A converter still filling its filter yields nothing yet; those samples come
        // out with later blocks.
        if (block.result.Succeeded() && block.frameCount == 0)
        {
            continue;
        }
        FfmpegAudioCursorRead read;
        read.result = block.result;
        read.block = std::move(block);
        return read;
    }
}

MediaResult FfmpegAudioDecodeCursor::SeekToSeconds(double seconds)
{
    if (!state_ || state_->closed)
    {
        return Invalid(L"FFmpeg audio cursor is closed.");
    }
    // Written as conditions to pass, so NaN, which fails each comparison, is refused along with
    // negative and infinite values.
    if (!(seconds == 0.0 || (seconds > 0.0 && std::isfinite(seconds))))
    {
        return Invalid(L"FFmpeg audio cursor seek target is invalid.");
    }
    FfmpegAudioDecodeCursorState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    OpenedCodecSession& session = state.session;
    const AVRational timebase = session.stream->time_base;
    if (timebase.num <= 0 || timebase.den <= 0)
    {
        return Invalid(L"FFmpeg audio cursor stream timebase is invalid.");
    }
    // Seconds become stream ticks: 1.5 s in a 1/48000 timebase is 1.5 * 48000 / 1 = 72000.
    const auto target = static_cast<std::int64_t>(std::llround(seconds * timebase.den / timebase.num));
    ArmInputIo(session.interruption);
    if (ffmpeg.av_seek_frame(session.format, session.streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
    {
        return Invalid(L"FFmpeg audio cursor seek failed.");
    }
    // Drops frames from the old position and lets a decoder that was already drained accept
    // packets again. The converter and both flags must follow, or a read after the seek would mix
    // in old samples or end at once.
    ffmpeg.avcodec_flush_buffers(session.codec);
    ffmpeg.av_packet_unref(session.packet);
    ffmpeg.av_frame_unref(session.frame);
    state.resampler.Reset();
    state.inputDrained = false;
    state.flushed = false;
    return OkMediaResult();
}

FfmpegAudioDecodeCursorOpenResult FfmpegRuntime::OpenAudioDecodeCursor(const std::filesystem::path& path) const
{
    return OpenAudioDecodeCursor(path, FfmpegAudioDecodeOptions{});
}

FfmpegAudioDecodeCursorOpenResult FfmpegRuntime::OpenAudioDecodeCursor(const std::filesystem::path& path,
                                                                       const FfmpegInputOpenOptions& options) const
{
    FfmpegAudioDecodeOptions decode;
    decode.inputOptions = options;
    return OpenAudioDecodeCursor(path, decode);
}

FfmpegAudioDecodeCursorOpenResult FfmpegRuntime::OpenAudioDecodeCursor(const std::filesystem::path& path,
                                                                       const FfmpegAudioDecodeOptions& options) const
{
    FfmpegAudioDecodeCursorOpenResult opened;
    // Checked before any path lookup or library load, so a bad target costs nothing.
    if (options.convertToTargetFormat && !IsAcceptableAudioTargetFormat(options.targetFormat))
    {
        opened.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.841f5bf668827280");
        return opened;
    }
    FfmpegInputLocator locator;
    if (MediaResult resolved = ResolveFfmpegInputLocator(path, L"Media file was not found for FFmpeg audio cursor.",
                                                         L"Media file path could not be made absolute for FFmpeg audio cursor.",
                                                         locator);
        resolved.Failed())
    {
        opened.result = std::move(resolved);
        return opened;
    }
    // The cursor loads a runtime of its own from the same root, so it works whether or not this
    // one is loaded.
    auto state = std::make_unique<FfmpegAudioDecodeCursorState>(Root());
    if (MediaResult loaded = state->runtime.Load(); loaded.Failed())
    {
        opened.result = std::move(loaded);
        return opened;
    }
    const FunctionTable& ffmpeg = state->runtime.Functions();
    // For failures after Load only; it reaches the state through a reference, so it can't be used
    // once the cursor has taken ownership below.
    const auto fail = [&](MediaResult result)
    {
        CloseState(*state);
        opened.result = std::move(result);
        return std::move(opened);
    };

    std::uint32_t ordinal = 0;
    // The counter moves only when the first two tests pass, as && stops early. With streams video,
    // audio, audio and an ordinal of 1, the third is chosen.
    const auto selectAudio = [&](const AVStream& stream)
    {
        return stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream.codecpar->sample_rate >= 1 &&
               ordinal++ == options.audioStreamOrdinal;
    };
    if (MediaResult session = OpenCodecSession(ffmpeg, locator, options.inputOptions, selectAudio,
                                               L"FFmpeg media file has no supported audio stream.",
                                               L"FFmpeg locked runtime has no decoder for the selected audio stream.",
                                               state->session);
        session.Failed())
    {
        return fail(std::move(session));
    }
    state->sourcePath = locator.path;
    if (options.convertToTargetFormat)
    {
        state->targetFormat = options.targetFormat;
    }
    opened.cursor = std::make_unique<FfmpegAudioDecodeCursor>(std::move(state));
    opened.result = OkMediaResult();
    return opened;
}

} // namespace Orvex::Native::Media
