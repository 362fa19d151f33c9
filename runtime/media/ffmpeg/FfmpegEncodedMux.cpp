/*
 * Writes already encoded video packets, and float audio that it encodes itself, into one container
 * at a local path or URL through FFmpeg. Opening checks the configuration, resolves the target,
 * loads FFmpeg, builds the streams and writes the header; the session then takes packets until it
 * is finalized. Audio passes an optional resampler into a pending queue, is cut into encoder
 * frames and leaves as packets interleaved with the video. One state object holds the FFmpeg
 * objects, the mutex and the latched failure that later writes return. Finalizing drains the
 * audio, writes the trailer and frees the FFmpeg objects.
 */
#include "runtime/media/ffmpeg/FfmpegEncodedMux.h"

#include "foundation/platform/ProcessFacts.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegEncodedVideoCodec.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Media
{
namespace fs = std::filesystem;

// Lives on the heap at one address, because FFmpeg's interrupt callback holds a pointer to it;
// moving a session moves only the owning pointer.
struct FfmpegEncodedMuxSessionState
{
    struct AudioState
    {
        FfmpegAudioStreamConfig config;
        // Owned by the format context, so it is not freed on its own.
        AVStream* stream = nullptr;
        AVCodecContext* encoder = nullptr;
        // Turns interleaved float into the encoder's sample format; rate and channel count stay
        // the same.
        SwrContext* encoderConverter = nullptr;
        // Null when the input already has the output's rate and channel count; blocks then skip
        // resampling.
        SwrContext* inputConverter = nullptr;
        std::vector<float> converted;
        // Interleaved float samples at the output rate that have not been sent to the encoder yet.
        std::vector<float> pending;
        // Position of the first pending sample, counted in samples per channel. With base 1000 and
        // 480 stereo frames (960 floats) pending, the next sample belongs at 1480.
        std::int64_t basePosition = 0;
        bool hasBasePosition = false;
        bool variableFrameSize = false;
    };

    explicit FfmpegEncodedMuxSessionState(const fs::path& root) : runtime(root) {}

    FfmpegRuntime runtime;
    const FunctionTable* functions = nullptr;
    AVFormatContext* formatContext = nullptr;
    AVStream* videoStream = nullptr;
    std::vector<AudioState> audioStreams;
    std::wstring target;
    // Polled by FFmpeg during blocking I/O, also while a write holds the mutex, so it must not
    // call back into the session.
    std::function<bool()> shouldInterrupt;
    MediaResult failure;
    // Serializes video writes, audio writes and finalizing, which share the muxer and the pending
    // queues.
    std::mutex mutex;
    // Decides whether writes are accepted and whether finalizing owes a trailer.
    bool headerWritten = false;
    bool finalized = false;
};

namespace
{

using State = FfmpegEncodedMuxSessionState;
using AudioState = FfmpegEncodedMuxSessionState::AudioState;

constexpr std::size_t MaxAudioStreams = 64;
constexpr AVRational Nanoseconds{1, 1000000000};

MediaResult Keyed(MediaErrorCode code, const wchar_t* key)
{
    return MakeLocalizedMediaResult(code, key);
}

// AVERROR_EXIT is what FFmpeg reports when the interrupt callback stopped an operation, so it
// becomes a cancellation. Any other value, including 0 for a failure without an FFmpeg code, gives
// OperationFailed.
MediaErrorCode CodeFor(int error) noexcept
{
    return error == AVERROR_EXIT ? MediaErrorCode::Cancelled : MediaErrorCode::OperationFailed;
}

bool DiagnosticsRequested()
{
    // Only the exact value 1 turns diagnostics on; a standard exception while reading counts as
    // off.
    try
    {
        const auto value = Platform::Foundation::ReadEnvironmentVariable(L"ORVEX_BROADCAST_DIAGNOSTICS");
        return value && *value == L"1";
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Prints one line to stderr for a failed stage. The setting is read once per process, on the first
// call, so later changes to the variable have no effect here.
void TraceEncodedOutputFailure(const char* stage, int ffmpegError, int unusedOptions)
{
    static const bool enabled = DiagnosticsRequested();
    if (enabled)
    {
        std::fprintf(stderr, "[broadcast-transport] stage=%s error=%d unused_options=%d\n", stage, ffmpegError,
                     unusedOptions);
        std::fflush(stderr);
    }
}

// Reports three yes/no facts about an rtmps target instead of its text, so the host and path do
// not reach the log. Targets of other schemes print nothing.
void TraceTargetShape(const std::string& target)
{
    if (!DiagnosticsRequested() || !target.starts_with("rtmps://"))
    {
        return;
    }
    // Drops the eight characters of the scheme. A remainder of host:443/app/x splits into
    // host:443, which gives explicit_port=1, and /app/x, which gives app_path=1. Without a slash
    // the path is empty.
    const std::string rest = target.substr(8);
    const std::size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    std::fprintf(stderr, "[broadcast-target-shape] ivs=%d explicit_port=%d app_path=%d\n",
                 host.find(".global-contribute.live-video.net") != std::string::npos ? 1 : 0,
                 host.find(':') != std::string::npos ? 1 : 0, path.starts_with("/app/") ? 1 : 0);
    std::fflush(stderr);
}

// Returns 1 to abort FFmpeg's blocking call and 0 to let it go on. OpenState also calls it
// directly to notice a cancellation before connecting.
int InterruptEncodedMuxIo(void* opaque)
{
    const auto* state = static_cast<const State*>(opaque);
    if (state == nullptr || !state->shouldInterrupt)
    {
        return 0;
    }
    try
    {
        return state->shouldInterrupt() ? 1 : 0;
    }
    catch (...)
    {
        // An exception must not unwind through FFmpeg's C frames, so a throwing callback counts as
        // a request to stop.
        return 1;
    }
}

// Stops at the first bad option. Entries set before it stay in the dictionary, so the caller frees
// it on failure too. A repeated name keeps the later value.
MediaResult BuildDictionary(const FunctionTable& ffmpeg, const std::vector<FfmpegMuxOption>& options,
                            AVDictionary*& dictionary)
{
    for (const FfmpegMuxOption& option : options)
    {
        if (option.name.empty())
        {
            return Keyed(MediaErrorCode::InvalidArgument, L"native.db559c3f9fe0120a");
        }
        std::string name;
        std::string value;
        if (MediaResult converted = WideToUtf8(option.name, name); converted.Failed())
        {
            return converted;
        }
        if (MediaResult converted = WideToUtf8(option.value, value); converted.Failed())
        {
            return converted;
        }
        if (ffmpeg.av_dict_set(&dictionary, name.c_str(), value.c_str(), 0) < 0)
        {
            return Keyed(MediaErrorCode::InvalidArgument, L"native.ce972217adfe38a1");
        }
    }
    return OkMediaResult();
}

// Frees each stream's converters and encoder. The FFmpeg free calls accept null pointers, so a
// half-built stream from a failed open can be passed through here as well.
void ReleaseEncodedMuxState(State& state) noexcept
{
    if (state.functions == nullptr)
    {
        return;
    }
    for (AudioState& audio : state.audioStreams)
    {
        state.functions->swr_free(&audio.encoderConverter);
        state.functions->swr_free(&audio.inputConverter);
        state.functions->avcodec_free_context(&audio.encoder);
        audio.stream = nullptr;
        audio.pending.clear();
    }
    state.audioStreams.clear();
}

// Stores the failure so later writes return it. Takes no lock, because the callers already hold
// the mutex.
MediaResult EncodedMuxFailure(State& state, const wchar_t* message, int ffmpegError)
{
    state.failure = MakeMediaResult(CodeFor(ffmpegError), message);
    return state.failure;
}

// Does the same for a result that is already built, keeping its code and message.
MediaResult Latch(State& state, MediaResult failure)
{
    state.failure = failure;
    return failure;
}

// Encoders that take any frame length may report a frame size of 0; their audio is cut into frames
// of 1024 samples.
int FrameSizeOf(const AudioState& audio) noexcept
{
    return audio.encoder->frame_size >= 1 ? audio.encoder->frame_size : 1024;
}

// Moves the packets the encoder has ready into the muxer. Called after each frame sent, and once
// more after the drain request in Finalize.
MediaResult WriteEncodedAudioPackets(State& state, AudioState& audio)
{
    const FunctionTable& ffmpeg = *state.functions;
    AVPacket* packet = ffmpeg.av_packet_alloc();
    if (packet == nullptr)
    {
        return EncodedMuxFailure(state, L"Audio output could not prepare encoded data.", 0);
    }
    MediaResult result = OkMediaResult();
    for (;;)
    {
        const int received = ffmpeg.avcodec_receive_packet(audio.encoder, packet);
        // EAGAIN means the encoder wants another frame and EOF that a drain is complete; neither
        // is a failure.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        {
            break;
        }
        if (received < 0)
        {
            result = EncodedMuxFailure(state, L"Audio output encoding failed.", received);
            break;
        }
        // The encoder counts samples, while the muxer may have picked another time base when the
        // header was written. At 48000 Hz with a stream base of 1/1000, tick 96000 becomes 2000.
        ffmpeg.av_packet_rescale_ts(packet, audio.encoder->time_base, audio.stream->time_base);
        packet->stream_index = audio.stream->index;
        const int written = ffmpeg.av_interleaved_write_frame(state.formatContext, packet);
        // The muxer has taken over the packet's data; this leaves an empty packet for the next
        // receive.
        ffmpeg.av_packet_unref(packet);
        if (written < 0)
        {
            TraceEncodedOutputFailure("audio-write", written, 0);
            result = EncodedMuxFailure(state, L"Audio output could not be written.", written);
            break;
        }
    }
    ffmpeg.av_packet_free(&packet);
    return result;
}

// Cuts the pending queue into encoder frames and encodes them. Without `complete`, a remainder
// shorter than one frame stays queued for the next block. With it the remainder is sent too, which
// suits only a break in the timeline or its end.
MediaResult EncodePendingAudio(State& state, AudioState& audio, bool complete)
{
    const FunctionTable& ffmpeg = *state.functions;
    const int frameSize = FrameSizeOf(audio);
    const auto channels = static_cast<std::size_t>(audio.config.channels);
    while (!audio.pending.empty())
    {
        const auto available = static_cast<int>(audio.pending.size() / channels);
        if (!complete && available < frameSize)
        {
            break;
        }
        const int take = std::min(available, frameSize);
        if (take <= 0)
        {
            break;
        }
        // A fixed-size encoder gets its short last frame filled with silence: with 300 samples
        // left and a frame size of 1024, 724 silent samples follow. A variable-size encoder gets a
        // frame of 300.
        const bool pad = complete && !audio.variableFrameSize && take < frameSize;
        AVFrame* frame = ffmpeg.av_frame_alloc();
        if (frame == nullptr)
        {
            return EncodedMuxFailure(state, L"Audio output could not allocate an encoder frame.", 0);
        }
        // Format, sample count and channel layout must be set before av_frame_get_buffer, which
        // sizes its allocation from them.
        frame->format = audio.encoder->sample_fmt;
        frame->sample_rate = audio.encoder->sample_rate;
        frame->nb_samples = pad ? frameSize : take;
        frame->pts = audio.basePosition;
        ffmpeg.av_channel_layout_default(&frame->ch_layout, static_cast<int>(channels));
        if (const int prepared = ffmpeg.av_frame_get_buffer(frame, 0) < 0 ? -1 : ffmpeg.av_frame_make_writable(frame);
            prepared < 0)
        {
            ffmpeg.av_frame_free(&frame);
            return EncodedMuxFailure(state, L"Audio output could not prepare an encoder frame.", prepared);
        }
        const auto* input = reinterpret_cast<const std::uint8_t*>(audio.pending.data());
        // Both sides run at the same rate, so `take` input samples must give exactly `take` output
        // samples; with any other count the queue and the timeline would drift apart.
        const int converted =
            ffmpeg.swr_convert(audio.encoderConverter, frame->extended_data, frame->nb_samples, &input, take);
        if (converted != take)
        {
            ffmpeg.av_frame_free(&frame);
            return EncodedMuxFailure(state, L"Audio output format conversion failed.",
                                     converted < 0 ? converted : AVERROR(EINVAL));
        }
        if (pad)
        {
            if (const int silenced =
                    ffmpeg.av_samples_set_silence(frame->extended_data, take, frameSize - take,
                                                  static_cast<int>(channels), audio.encoder->sample_fmt);
                silenced < 0)
            {
                ffmpeg.av_frame_free(&frame);
                return EncodedMuxFailure(state, L"Audio output could not finalize its last frame.", silenced);
            }
        }
        const int samples = frame->nb_samples;
        // The encoder keeps its own reference to the data, so the frame is freed whether or not it
        // was accepted.
        const int sent = ffmpeg.avcodec_send_frame(audio.encoder, frame);
        ffmpeg.av_frame_free(&frame);
        if (sent < 0)
        {
            return EncodedMuxFailure(state, L"Audio output encoding failed.", sent);
        }
        // Packets are taken out after each frame, since an encoder with unread output may refuse
        // the next one.
        if (MediaResult written = WriteEncodedAudioPackets(state, audio); written.Failed())
        {
            return written;
        }
        // The base moves by what was encoded, padding included, but the queue loses only what was
        // taken: 1024 and 300 in the padded case above.
        audio.basePosition += samples;
        audio.pending.erase(audio.pending.begin(),
                            audio.pending.begin() + static_cast<std::ptrdiff_t>(take * channels));
    }
    return OkMediaResult();
}

// Resamples one block into `converted`, replacing its contents. A null block with 0 frames makes
// the resampler give up the samples it still holds, which Finalize uses.
MediaResult ConvertMuxAudioInput(State& state, AudioState& audio, const float* block, std::uint64_t frames)
{
    const FunctionTable& ffmpeg = *state.functions;
    // The delay is asked for in input samples, so it can be added to the frame count. For 1024
    // frames and a delay of 16, from 44100 to 48000 Hz, 1040 * 48000 / 44100 rounds up to 1132,
    // and the buffer gets room for 1164 frames.
    const std::int64_t delay = ffmpeg.swr_get_delay(audio.inputConverter, audio.config.inputSampleRate);
    const long double capacity = std::ceil(static_cast<long double>(delay + static_cast<std::int64_t>(frames)) *
                                           audio.config.sampleRate / audio.config.inputSampleRate);
    // Checked before the cast to int: the lower bound keeps the room at 1 or more, the upper one
    // near two seconds of output.
    if (capacity < -31 || capacity > 2.0L * audio.config.sampleRate + 96)
    {
        return Latch(state, Keyed(MediaErrorCode::OperationFailed, L"native.output.audioResampleBounds"));
    }
    const auto room = static_cast<int>(capacity) + 32;
    audio.converted.assign(static_cast<std::size_t>(room) * audio.config.channels, 0.0f);
    std::uint8_t* output[] = {reinterpret_cast<std::uint8_t*>(audio.converted.data())};
    const auto* input = reinterpret_cast<const std::uint8_t*>(block);
    const int converted = ffmpeg.swr_convert(audio.inputConverter, output, room, block != nullptr ? &input : nullptr,
                                             static_cast<int>(frames));
    if (converted < 0)
    {
        return Latch(state, Keyed(MediaErrorCode::OperationFailed, L"native.output.audioResampleFailed"));
    }
    // Callers take the frame count from the vector's size. It can be empty when the resampler only
    // buffered its input.
    audio.converted.resize(static_cast<std::size_t>(converted) * audio.config.channels);
    return OkMediaResult();
}

// Undoes a failed open: the I/O context, the encoders and the container.
void DiscardOpenState(State& state) noexcept
{
    // The format context is created first, so without one there is no stream or encoder to free.
    if (state.functions != nullptr && state.formatContext != nullptr)
    {
        // Formats with AVFMT_NOFILE handle their own I/O. For the others the I/O context is closed
        // first, because freeing the format context does not close it.
        if (state.formatContext->pb != nullptr && (state.formatContext->oformat->flags & AVFMT_NOFILE) == 0)
        {
            state.functions->avio_closep(&state.formatContext->pb);
        }
        ReleaseEncodedMuxState(state);
        state.functions->avformat_free_context(state.formatContext);
        state.formatContext = nullptr;
    }
}

// Refuses values that later steps cannot work with, such as a zero rate or channel count, which
// would end up as a divisor. Output without video is allowed as long as there is an audio stream.
MediaResult CheckConfig(const FfmpegEncodedMuxConfig& config)
{
    const auto codec = static_cast<std::uint32_t>(config.videoCodec);
    if (config.target.empty() || config.formatName.empty() ||
        (config.hasVideo &&
         (codec < 1 || codec > 9 || config.width == 0 || config.height == 0 || config.frameRateNumerator == 0 ||
          config.frameRateDenominator == 0 || config.videoBitrateKbps == 0)) ||
        (!config.hasVideo && config.audioStreams.empty()) || config.audioStreams.size() > MaxAudioStreams)
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.66e7dcb7f0a233f7");
    }
    for (const FfmpegAudioStreamConfig& audio : config.audioStreams)
    {
        if (audio.encoderName.empty() || audio.sampleRate == 0 || audio.inputSampleRate == 0 ||
            audio.inputChannels < 1 || audio.inputChannels > 64 || audio.channels < 1 || audio.channels > 64 ||
            audio.bitrateKbps == 0)
        {
            return Keyed(MediaErrorCode::InvalidArgument, L"native.4de2dbb53238adbe");
        }
    }
    return OkMediaResult();
}

// A target containing :// passes unchanged; anything else is a local path and is made absolute. A
// directory is refused even when overwriting is allowed.
MediaResult ResolveTarget(const FfmpegEncodedMuxConfig& config, std::wstring& target)
{
    target = config.target;
    if (target.find(L"://") != std::wstring::npos)
    {
        return OkMediaResult();
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(Core::Paths::FromWideText(target), error);
    if (error || absolute.parent_path().empty())
    {
        return Keyed(MediaErrorCode::NotFound, L"native.19e218b3e9ad4129");
    }
    // A missing file is no error here: it gives false with a clear code, so a set code means the
    // path could not be examined.
    const bool exists = fs::exists(absolute, error);
    if (error)
    {
        return Keyed(MediaErrorCode::NotFound, L"native.2ab6d062bd84e4ae");
    }
    if (exists)
    {
        const bool directory = fs::is_directory(absolute, error);
        if (error)
        {
            return Keyed(MediaErrorCode::NotFound, L"native.FfmpegRuntime.e15a0fcba9f0");
        }
        if (directory)
        {
            return Keyed(MediaErrorCode::InvalidArgument, L"native.0d0478e5b1bfa020");
        }
        if (!config.overwriteExisting)
        {
            return Keyed(MediaErrorCode::InvalidArgument, L"native.b5e4cddeb077f2c2");
        }
    }
    target = Core::Paths::ToWideText(absolute);
    return OkMediaResult();
}

// Opens the named encoder and prepares the converters around it. On failure the partly built entry
// stays in `audioStreams`, where DiscardOpenState finds and frees what it holds.
MediaResult AddAudioStream(State& state, const FfmpegAudioStreamConfig& config)
{
    const FunctionTable& ffmpeg = *state.functions;
    std::string name;
    if (MediaResult converted = WideToUtf8(config.encoderName, name); converted.Failed())
    {
        return converted;
    }
    const AVCodec* encoder = ffmpeg.avcodec_find_encoder_by_name(name.c_str());
    if (encoder == nullptr || encoder->type != AVMEDIA_TYPE_AUDIO)
    {
        return Keyed(MediaErrorCode::Unavailable, L"native.d914d53136b2db3f");
    }
    AudioState& audio = state.audioStreams.emplace_back();
    audio.config = config;
    audio.stream = ffmpeg.avformat_new_stream(state.formatContext, encoder);
    audio.encoder = ffmpeg.avcodec_alloc_context3(encoder);
    if (audio.stream == nullptr || audio.stream->codecpar == nullptr || audio.encoder == nullptr)
    {
        return Keyed(MediaErrorCode::OperationFailed, L"native.cf25d83b552b76e5");
    }
    AVCodecContext& context = *audio.encoder;
    context.sample_rate = static_cast<int>(config.sampleRate);
    // FFmpeg 5.1 lists an encoder's sample formats in the codec itself.
    if (encoder->sample_fmts != nullptr && encoder->sample_fmts[0] == AV_SAMPLE_FMT_NONE)
    {
        return Keyed(MediaErrorCode::Unavailable, L"native.8ff2375ae3efee39");
    }
    // Takes the first format the encoder lists, or planar float when it has no list.
    context.sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    audio.variableFrameSize = (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    context.bit_rate = static_cast<std::int64_t>(config.bitrateKbps) * 1000;
    // One tick per sample, so positions on the audio timeline are plain sample counts.
    context.time_base = AVRational{1, static_cast<int>(config.sampleRate)};
    ffmpeg.av_channel_layout_default(&context.ch_layout, static_cast<int>(config.channels));
    // Has to be set before the encoder opens: these containers want the codec's setup data in the
    // header, not in the packets.
    if ((state.formatContext->oformat->flags & AVFMT_GLOBALHEADER) != 0)
    {
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (ffmpeg.avcodec_open2(&context, encoder, nullptr) < 0)
    {
        return Keyed(MediaErrorCode::Unavailable, L"native.5f228522a10be50c");
    }
    audio.stream->time_base = context.time_base;
    // Copied after opening, because the encoder fills in its frame size and setup data then.
    if (ffmpeg.avcodec_parameters_from_context(audio.stream->codecpar, &context) < 0)
    {
        return Keyed(MediaErrorCode::OperationFailed, L"native.cdd70b5cbcc29cc9");
    }
    AVChannelLayout layout{};
    ffmpeg.av_channel_layout_default(&layout, static_cast<int>(config.channels));
    int made = ffmpeg.swr_alloc_set_opts2(&audio.encoderConverter, &layout, context.sample_fmt, context.sample_rate,
                                          &layout, AV_SAMPLE_FMT_FLT, static_cast<int>(config.sampleRate), 0, nullptr);
    if (made < 0 || audio.encoderConverter == nullptr || ffmpeg.swr_init(audio.encoderConverter) < 0)
    {
        ffmpeg.av_channel_layout_uninit(&layout);
        return Keyed(MediaErrorCode::OperationFailed, L"native.e9a16ad324bc25f0");
    }
    // The output of this second converter is interleaved float as well, so `pending` has one
    // format whether or not the input is resampled.
    if (config.inputSampleRate != config.sampleRate || config.inputChannels != config.channels)
    {
        AVChannelLayout input{};
        ffmpeg.av_channel_layout_default(&input, static_cast<int>(config.inputChannels));
        made = ffmpeg.swr_alloc_set_opts2(&audio.inputConverter, &layout, AV_SAMPLE_FMT_FLT,
                                          static_cast<int>(config.sampleRate), &input, AV_SAMPLE_FMT_FLT,
                                          static_cast<int>(config.inputSampleRate), 0, nullptr);
        ffmpeg.av_channel_layout_uninit(&input);
        if (made < 0 || audio.inputConverter == nullptr || ffmpeg.swr_init(audio.inputConverter) < 0)
        {
            ffmpeg.av_channel_layout_uninit(&layout);
            return Keyed(MediaErrorCode::OperationFailed, L"native.output.audioResampleUnavailable");
        }
    }
    ffmpeg.av_channel_layout_uninit(&layout);
    // Room for two encoder frames, for example 2 * 2 * 1024 = 4096 floats in stereo. It is no
    // limit; a longer queue reallocates.
    audio.pending.reserve(2 * config.channels * static_cast<std::size_t>(FrameSizeOf(audio)));
    return OkMediaResult();
}

// Builds the container in the order FFmpeg needs: streams with their parameters, then the
// connection, then the header. It returns at the first failure and leaves the cleanup to the
// caller.
MediaResult OpenState(State& state, FfmpegEncodedMuxConfig& config, const std::string& target,
                      const std::string& formatName)
{
    const FunctionTable& ffmpeg = *state.functions;
    if (ffmpeg.avformat_alloc_output_context2(&state.formatContext, nullptr, formatName.c_str(), target.c_str()) < 0 ||
        state.formatContext == nullptr)
    {
        return Keyed(MediaErrorCode::OperationFailed, L"native.11a6d4a22084c12c");
    }
    AVFormatContext& context = *state.formatContext;
    context.flags |= AVFMT_FLAG_FLUSH_PACKETS;
    // In microseconds: the muxer holds back about one second of media while it waits for a lagging
    // stream, then writes what it has.
    context.max_interleave_delta = 1000000;
    // Installed before any I/O, so a stuck connection attempt can be cancelled as well.
    context.interrupt_callback.callback = &InterruptEncodedMuxIo;
    context.interrupt_callback.opaque = &state;

    if (config.hasVideo)
    {
        state.videoStream = ffmpeg.avformat_new_stream(&context, nullptr);
        if (state.videoStream == nullptr || state.videoStream->codecpar == nullptr)
        {
            return Keyed(MediaErrorCode::OperationFailed, L"native.2830dd39ecc33051");
        }
        AVStream& stream = *state.videoStream;
        const AVRational rate{static_cast<int>(config.frameRateNumerator),
                              static_cast<int>(config.frameRateDenominator)};
        // One tick is one frame: 30000/1001 frames per second gives 1001/30000. The muxer may
        // replace this base when it writes the header.
        stream.time_base = AVRational{rate.den, rate.num};
        stream.avg_frame_rate = rate;
        stream.r_frame_rate = rate;
        AVCodecParameters& parameters = *stream.codecpar;
        parameters.codec_type = AVMEDIA_TYPE_VIDEO;
        parameters.codec_id = FfmpegCodecIdOf(config.videoCodec);
        // Zero lets the muxer choose the tag that fits its container.
        parameters.codec_tag = 0;
        parameters.format = AV_PIX_FMT_NONE;
        parameters.bit_rate = static_cast<std::int64_t>(config.videoBitrateKbps) * 1000;
        parameters.width = static_cast<int>(config.width);
        parameters.height = static_cast<int>(config.height);
        parameters.sample_aspect_ratio = AVRational{1, 1};
        if (!config.videoCodecConfiguration.empty())
        {
            const std::size_t size = config.videoCodecConfiguration.size();
            // Keeps size plus padding within an int: 0x7FFFFFC0 plus 64 bytes of padding would
            // already be 2 to the power of 31.
            if (size >= 0x7FFFFFC0u)
            {
                return Keyed(MediaErrorCode::InvalidArgument, L"native.ddaa27600a0dcf31");
            }
            // FFmpeg frees this buffer with the stream parameters, so it must come from FFmpeg's
            // allocator. The zeroed padding covers readers that run past the end.
            auto* extra = static_cast<std::uint8_t*>(ffmpeg.av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
            if (extra == nullptr)
            {
                return Keyed(MediaErrorCode::OperationFailed, L"native.d56e5816897af556");
            }
            std::memcpy(extra, config.videoCodecConfiguration.data(), size);
            parameters.extradata = extra;
            parameters.extradata_size = static_cast<int>(size);
        }
    }
    for (const FfmpegAudioStreamConfig& audio : config.audioStreams)
    {
        if (MediaResult added = AddAudioStream(state, audio); added.Failed())
        {
            return added;
        }
    }
    // Nothing has been opened at the target yet, so a cancellation here leaves it untouched.
    if (InterruptEncodedMuxIo(&state) != 0)
    {
        return MakeMediaResult(MediaErrorCode::Cancelled, L"Output startup was cancelled.");
    }
    // Runs when the streams are ready and just before the connection; an open that failed or was
    // cancelled earlier does not reach it.
    if (config.beforeOpen)
    {
        config.beforeOpen();
    }
    if ((context.oformat->flags & AVFMT_NOFILE) == 0)
    {
        AVDictionary* dictionary = nullptr;
        MediaResult built = BuildDictionary(ffmpeg, config.connectionOptions, dictionary);
        if (built.Failed())
        {
            ffmpeg.av_dict_free(&dictionary);
            return built;
        }
        // avio_open2 takes the options it knows out of the dictionary, so whatever is left is
        // unsupported.
        const int opened =
            ffmpeg.avio_open2(&context.pb, target.c_str(), AVIO_FLAG_WRITE, &context.interrupt_callback, &dictionary);
        const int unused = ffmpeg.av_dict_count(dictionary);
        ffmpeg.av_dict_free(&dictionary);
        // A leftover option fails the open even when the connection stands; DiscardOpenState then
        // closes it.
        if (opened < 0 || context.pb == nullptr || unused > 0)
        {
            TraceEncodedOutputFailure("connection-open", opened, unused > 0 ? 1 : 0);
            return MakeMediaResult(CodeFor(opened), unused > 0
                                                        ? L"Encoded output contains an unsupported connection option."
                                                        : L"Encoded output target could not be opened.");
        }
    }
    AVDictionary* dictionary = nullptr;
    if (MediaResult built = BuildDictionary(ffmpeg, config.muxerOptions, dictionary); built.Failed())
    {
        ffmpeg.av_dict_free(&dictionary);
        return built;
    }
    // Consumes the muxer options in the same way and may change the streams' time bases, so
    // packets must be rescaled to the base found after this call.
    const int header = ffmpeg.avformat_write_header(&context, &dictionary);
    const int unused = ffmpeg.av_dict_count(dictionary);
    ffmpeg.av_dict_free(&dictionary);
    if (header < 0)
    {
        TraceEncodedOutputFailure("mux-header", header, unused);
        return Keyed(CodeFor(header), L"native.438363a6b0140abe");
    }
    if (unused > 0)
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.34322eebe26fe076");
    }
    // From here on writes are accepted and Finalize writes a trailer.
    state.headerWritten = true;
    if (context.pb != nullptr)
    {
        ffmpeg.avio_flush(context.pb);
    }
    return OkMediaResult();
}

} // namespace

// Checks and converts the input before any FFmpeg object exists, so the early returns need no
// cleanup. A failed OpenState is undone here; on success the session takes over the state.
FfmpegEncodedMuxOpenResult FfmpegRuntime::OpenEncodedMux(FfmpegEncodedMuxConfig config) const
{
    FfmpegEncodedMuxOpenResult opened;
    if (MediaResult checked = CheckConfig(config); checked.Failed())
    {
        opened.result = std::move(checked);
        return opened;
    }
    std::wstring target;
    if (MediaResult resolved = ResolveTarget(config, target); resolved.Failed())
    {
        opened.result = std::move(resolved);
        return opened;
    }
    std::string utf8Target;
    std::string utf8Format;
    if (MediaResult converted = WideToUtf8(target, utf8Target); converted.Failed())
    {
        opened.result = std::move(converted);
        return opened;
    }
    TraceTargetShape(utf8Target);
    if (MediaResult converted = WideToUtf8(config.formatName, utf8Format); converted.Failed())
    {
        opened.result = std::move(converted);
        return opened;
    }
    auto state = std::make_unique<State>(Root());
    if (MediaResult loaded = state->runtime.Load(); loaded.Failed())
    {
        opened.result = std::move(loaded);
        return opened;
    }
    state->functions = &state->runtime.Functions();
    state->target = target;
    // Moved in before OpenState, whose cancellation check and I/O callback read it from the state.
    state->shouldInterrupt = std::move(config.shouldInterrupt);
    if (MediaResult result = OpenState(*state, config, utf8Target, utf8Format); result.Failed())
    {
        DiscardOpenState(*state);
        opened.result = std::move(result);
        return opened;
    }
    opened.session = std::make_unique<FfmpegEncodedMuxSession>(std::move(state));
    opened.result = OkMediaResult();
    return opened;
}

FfmpegEncodedMuxSession::FfmpegEncodedMuxSession(std::unique_ptr<FfmpegEncodedMuxSessionState> state) noexcept
    : state_(std::move(state))
{
}

// The result is dropped here; a caller that must know whether the output was completed calls
// Finalize first.
FfmpegEncodedMuxSession::~FfmpegEncodedMuxSession()
{
    Finalize();
}

// Leaves the source without a state: its writes then fail and its Finalize succeeds without doing
// anything.
FfmpegEncodedMuxSession::FfmpegEncodedMuxSession(FfmpegEncodedMuxSession&& other) noexcept = default;

FfmpegEncodedMuxSession& FfmpegEncodedMuxSession::operator=(FfmpegEncodedMuxSession&& other) noexcept
{
    // Without this check a self-assignment would finalize the session's own output.
    if (this != &other)
    {
        Finalize();
        state_ = std::move(other.state_);
    }
    return *this;
}

// Copies one encoded picture into a packet and hands it to the muxer, which orders it against the
// audio. Negative times count as 0. Bad arguments are not latched, so the session stays usable,
// while allocation and write failures are.
MediaResult FfmpegEncodedMuxSession::WriteVideoPacket(std::span<const std::byte> data, std::int64_t ptsNanoseconds,
                                                      std::int64_t dtsNanoseconds, std::int64_t durationNanoseconds,
                                                      bool keyframe)
{
    State* state = state_.get();
    if (state == nullptr || state->functions == nullptr || state->formatContext == nullptr ||
        state->videoStream == nullptr || !state->headerWritten || state->finalized)
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.7e16917cd2afffb6");
    }
    if (data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.1d773c3b786a2355");
    }
    std::lock_guard lock(state->mutex);
    if (state->failure.Failed())
    {
        return state->failure;
    }
    const FunctionTable& ffmpeg = *state->functions;
    AVPacket* packet = ffmpeg.av_packet_alloc();
    if (packet == nullptr)
    {
        return Latch(*state, Keyed(MediaErrorCode::OperationFailed, L"native.b7851aa2933e94bc"));
    }
    if (ffmpeg.av_new_packet(packet, static_cast<int>(data.size())) < 0)
    {
        ffmpeg.av_packet_free(&packet);
        return Latch(*state, Keyed(MediaErrorCode::OperationFailed, L"native.FfmpegRuntime.e749468b50c8"));
    }
    std::memcpy(packet->data, data.data(), data.size());
    const AVRational timebase = state->videoStream->time_base;
    packet->stream_index = state->videoStream->index;
    // With a time base of 1/1000, 33333333 ns becomes tick 33.
    packet->pts = ffmpeg.av_rescale_q(std::max<std::int64_t>(ptsNanoseconds, 0), Nanoseconds, timebase);
    packet->dts = ffmpeg.av_rescale_q(std::max<std::int64_t>(dtsNanoseconds, 0), Nanoseconds, timebase);
    // Raised to at least one tick: 1 ns rounds to 0 in a base of 1/1000 and becomes 1.
    packet->duration = std::max<std::int64_t>(
        ffmpeg.av_rescale_q(durationNanoseconds < 2 ? 1 : durationNanoseconds, Nanoseconds, timebase), 1);
    packet->flags = keyframe ? AV_PKT_FLAG_KEY : 0;
    const int written = ffmpeg.av_interleaved_write_frame(state->formatContext, packet);
    ffmpeg.av_packet_free(&packet);
    if (written < 0)
    {
        TraceEncodedOutputFailure("video-write", written, 0);
        return Latch(*state, Keyed(MediaErrorCode::OperationFailed, L"native.b9b3fd9fd26452b3"));
    }
    if (state->formatContext->pb != nullptr)
    {
        ffmpeg.avio_flush(state->formatContext->pb);
    }
    return OkMediaResult();
}

// Places a block on the stream's timeline by its timestamp: it resamples, turns the time into a
// sample position, fills or jumps a gap, drops an overlap, then queues and encodes. Success can
// also mean that the samples are only queued or were dropped as already covered.
MediaResult FfmpegEncodedMuxSession::WriteFloatAudioPacket(std::uint32_t streamIndex, std::span<const float> samples,
                                                           std::uint64_t frameCount, std::int64_t ptsNanoseconds)
{
    State* state = state_.get();
    if (state == nullptr || state->functions == nullptr || state->formatContext == nullptr ||
        streamIndex >= state->audioStreams.size() || !state->headerWritten || state->finalized)
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.58b05a2241f1e642");
    }
    AudioState& audio = state->audioStreams[streamIndex];
    const std::uint64_t total = frameCount * audio.config.inputChannels;
    // `frameCount` counts samples per channel and is limited to two seconds at the input rate.
    // Samples beyond `total` are ignored.
    if (samples.empty() || frameCount == 0 || samples.size() < total ||
        frameCount > 2ull * audio.config.inputSampleRate || total >= (1ull << 31))
    {
        return Keyed(MediaErrorCode::InvalidArgument, L"native.d55925ac30e8123a");
    }
    std::lock_guard lock(state->mutex);
    if (state->failure.Failed())
    {
        return state->failure;
    }
    const FunctionTable& ffmpeg = *state->functions;
    const float* block = samples.data();
    std::uint64_t count = total;
    std::uint64_t frames = frameCount;
    std::int64_t pts = ptsNanoseconds;
    if (audio.inputConverter != nullptr)
    {
        // Read before converting, which changes it. It tells in nanoseconds how much input the
        // resampler still held, and so how far the first output sample lies before this block; the
        // timestamp is moved back by it below.
        const std::int64_t delay = ffmpeg.swr_get_delay(audio.inputConverter, 1000000000);
        if (MediaResult converted = ConvertMuxAudioInput(*state, audio, block, frameCount); converted.Failed())
        {
            return converted;
        }
        // The resampler kept the block; its samples come out with a later one or in Finalize.
        if (audio.converted.size() < audio.config.channels)
        {
            return OkMediaResult();
        }
        block = audio.converted.data();
        count = audio.converted.size();
        frames = count / audio.config.channels;
        pts = std::max<std::int64_t>(0, pts - delay);
    }
    // The limit is in floats: 2 * 48000 * 2 = 192000 for stereo at 48 kHz. It holds for the block
    // alone and for the block plus the queue.
    const std::uint64_t twoSeconds = 2ull * audio.config.sampleRate * audio.config.channels;
    if (count > twoSeconds || audio.pending.size() + count > twoSeconds)
    {
        return Latch(*state, Keyed(MediaErrorCode::OperationFailed, L"native.6a53cf9c398afeed"));
    }
    const std::int64_t offset = static_cast<std::int64_t>(audio.config.delayMilliseconds) * 1000000;
    if (pts > std::numeric_limits<std::int64_t>::max() - offset)
    {
        return EncodedMuxFailure(*state, L"Audio timing is outside the supported range.", 0);
    }
    // A delay of 20 ms and a time of 1 s add up to 1020000000 ns, which is position 48960 at 48
    // kHz.
    const std::int64_t position =
        ffmpeg.av_rescale_q(offset + std::max<std::int64_t>(pts, 0), Nanoseconds, audio.encoder->time_base);
    // The first block sets the start of the timeline, so no silence is put before it.
    if (!audio.hasBasePosition)
    {
        audio.basePosition = position;
        audio.hasBasePosition = true;
    }
    const auto channels = static_cast<std::int64_t>(audio.config.channels);
    std::int64_t next = audio.basePosition + static_cast<std::int64_t>(audio.pending.size()) / channels;
    // Where the block should start, less where the queue ends. A gap of 1 is not corrected and the
    // block just follows on; a negative gap is an overlap, handled further down.
    const std::int64_t gap = position - next;
    if (gap >= 2 && gap <= static_cast<std::int64_t>(audio.config.sampleRate))
    {
        // A gap of up to one second becomes silence. With the queue ending at 1480 and the block
        // due at 1500, 20 frames go in, 40 zeros in stereo. Encoding at once leaves less than one
        // frame queued before the block is added.
        audio.pending.insert(audio.pending.end(), static_cast<std::size_t>(gap * channels), 0.0f);
        if (MediaResult encoded = EncodePendingAudio(*state, audio, false); encoded.Failed())
        {
            return encoded;
        }
    }
    else if (gap > static_cast<std::int64_t>(audio.config.sampleRate))
    {
        // A longer gap is not filled: the queue is encoded to its end and the base jumps to the
        // block. Padding may have carried the base further than the queue reached, so the larger
        // value is used and positions do not run backwards.
        if (MediaResult encoded = EncodePendingAudio(*state, audio, true); encoded.Failed())
        {
            return encoded;
        }
        audio.basePosition = std::max(audio.basePosition, position);
    }
    // Computed again, because both branches above can move the base and the queue. An overlapping
    // block loses its start: with the queue ending at 1480 and a block of 1024 frames due at 1000,
    // 480 are dropped and 544 queued.
    next = audio.basePosition + static_cast<std::int64_t>(audio.pending.size()) / channels;
    const auto skip = static_cast<std::uint64_t>(std::max<std::int64_t>(0, next - position));
    if (skip >= frames)
    {
        return OkMediaResult();
    }
    audio.pending.insert(audio.pending.end(), block + skip * audio.config.channels,
                         block + frames * audio.config.channels);
    if (MediaResult encoded = EncodePendingAudio(*state, audio, false); encoded.Failed())
    {
        return encoded;
    }
    if (state->formatContext->pb != nullptr)
    {
        ffmpeg.avio_flush(state->formatContext->pb);
    }
    return OkMediaResult();
}

// Completes the output once; a repeated call returns the stored result. After an earlier failure
// the audio drain is skipped, but the trailer is still tried and the resources are freed. The
// first failure is the one reported.
MediaResult FfmpegEncodedMuxSession::Finalize()
{
    State* state = state_.get();
    if (state == nullptr)
    {
        return OkMediaResult();
    }
    std::lock_guard lock(state->mutex);
    if (state->finalized)
    {
        return state->failure;
    }
    state->finalized = true;
    MediaResult result = state->failure;
    if (state->functions != nullptr && state->formatContext != nullptr)
    {
        const FunctionTable& ffmpeg = *state->functions;
        if (state->headerWritten && result.Succeeded())
        {
            for (AudioState& audio : state->audioStreams)
            {
                if (audio.inputConverter != nullptr)
                {
                    // The resampler is emptied into the queue before the queue is encoded to its
                    // end; otherwise the samples it still holds would be lost.
                    if (MediaResult drained = ConvertMuxAudioInput(*state, audio, nullptr, 0); drained.Failed())
                    {
                        result = drained;
                        break;
                    }
                    audio.pending.insert(audio.pending.end(), audio.converted.begin(), audio.converted.end());
                }
                if (MediaResult encoded = EncodePendingAudio(*state, audio, true); encoded.Failed())
                {
                    result = encoded;
                    break;
                }
                // A null frame asks the encoder for the packets it still holds. EOF means it was
                // already drained.
                const int sent = ffmpeg.avcodec_send_frame(audio.encoder, nullptr);
                if (sent < 0 && sent != AVERROR_EOF)
                {
                    result = EncodedMuxFailure(*state, L"Audio output could not be finalized.", sent);
                    break;
                }
                if (MediaResult written = WriteEncodedAudioPackets(*state, audio); written.Failed())
                {
                    result = written;
                    break;
                }
            }
        }
        if (state->headerWritten)
        {
            // The call comes first in the condition, so the trailer is written even when draining
            // the audio failed; its own error counts only if nothing failed before.
            if (const int trailer = ffmpeg.av_write_trailer(state->formatContext); trailer < 0 && result.Succeeded())
            {
                TraceEncodedOutputFailure("write-trailer", trailer, 0);
                result = Keyed(CodeFor(trailer), L"native.7dcccdb11e62bfd5");
            }
        }
        if (state->formatContext->pb != nullptr && (state->formatContext->oformat->flags & AVFMT_NOFILE) == 0)
        {
            ffmpeg.avio_flush(state->formatContext->pb);
            // librist's close reports an external error with or without a peer; after
            // a written trailer a RIST stream has delivered everything.
            const bool rist = state->target.size() >= 7 &&
                              std::equal(state->target.begin(), state->target.begin() + 7, L"rist://",
                                         [](wchar_t a, wchar_t b) { return Core::Text::AsciiLower(a) == b; });
            // Also sets `pb` to null. A close error counts only if nothing failed earlier, and for
            // a RIST target only when no header was written.
            if (const int closed = ffmpeg.avio_closep(&state->formatContext->pb);
                closed < 0 && result.Succeeded() && !(rist && state->headerWritten))
            {
                TraceEncodedOutputFailure("close", closed, 0);
                result = Keyed(CodeFor(closed), L"native.75b6b5d902972083");
            }
        }
        // The audio entries point to streams inside the container, so they are cleared before it
        // is freed.
        ReleaseEncodedMuxState(*state);
        ffmpeg.avformat_free_context(state->formatContext);
        state->formatContext = nullptr;
    }
    state->videoStream = nullptr;
    state->headerWritten = false;
    // Kept for repeated calls, which return it from the `finalized` check.
    state->failure = result;
    return result;
}

} // namespace Orvex::Native::Media
