/*
 * Opens a media input, picks one stream, sets up its decoder and then pulls frames from it one at
 * a time. Opening can run a caller's configure step, which is where a hardware device can be
 * attached to the codec context. Receiving asks the decoder first and feeds it packets only when
 * it wants more, with the caller's drained flag carrying end of input between calls. The session
 * holds every FFmpeg object along the way, and closing releases them in dependency order.
 */
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"

#include "foundation/text/Paths.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"

namespace Orvex::Native::Media
{

// Attaches a GPU device to a codec context that is not open yet. The session's attempted,
// configurationMatched and active flags record how far it got. The context is changed only at the
// end, after every step that can fail, so a failure leaves it as it came in.
MediaResult ConfigureHardwareDecodeContext(const FunctionTable& ffmpeg, const std::filesystem::path& source,
                                           const AVCodec& codec, AVCodecContext& context, HardwareDecodeSession& session,
                                           const Core::GpuContextLease& lease)
{
    session.attempted = true;
    session.deviceType = Platform::Media::PreferredFfmpegHardwareDeviceType();
    const AVCodecHWConfig* matched = nullptr;
    if (session.deviceType != AV_HWDEVICE_TYPE_NONE)
    {
        // The codec's configurations are listed by index until FFmpeg returns null. One counts
        // only if it both accepts a device context and is for the preferred device type; the first
        // such entry wins.
        for (int index = 0;; ++index)
        {
            const AVCodecHWConfig* config = ffmpeg.avcodec_get_hw_config(&codec, index);
            if (config == nullptr)
            {
                break;
            }
            if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) != 0 &&
                config->device_type == session.deviceType)
            {
                matched = config;
                break;
            }
        }
    }
    // Also reached when the platform has no preferred device type, because the search is then
    // skipped and matched stays null.
    if (matched == nullptr || matched->pix_fmt == AV_PIX_FMT_NONE)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.cccfe4a3bcce3338");
    }
    session.configurationMatched = true;
    const Platform::Media::FfmpegHardwareFrameApi api{ffmpeg.av_hwdevice_ctx_create, ffmpeg.av_hwdevice_ctx_alloc,
                                                      ffmpeg.av_hwdevice_ctx_init};
    AVBufferRef* device = nullptr;
    if (MediaResult created = Platform::Media::CreateFfmpegHardwareDevice(api, lease, source, device); created.Failed())
    {
        // A failed creation may still have left a reference behind, so it is dropped before the
        // error is returned.
        if (device != nullptr)
        {
            ffmpeg.av_buffer_unref(&device);
        }
        return created;
    }
    // Two references are needed because there are two owners: the session keeps one, and the codec
    // context gets the other and releases it when freed. Sharing one would release it twice.
    AVBufferRef* second = ffmpeg.av_buffer_ref(device);
    if (second == nullptr)
    {
        ffmpeg.av_buffer_unref(&device);
        return MakeMediaResult(MediaErrorCode::OperationFailed,
                               L"The hardware video decoder could not retain its graphics device.");
    }
    session.hardwarePixelFormat = matched->pix_fmt;
    session.deviceReference = device;
    session.gpuContext = lease;
    session.active = true;
    context.hw_device_ctx = second;
    // The format callback reads the session through this raw pointer, so the session must stay at
    // the same address for as long as the codec context is in use.
    context.opaque = &session;
    context.get_format = &SelectRequestedHardwarePixelFormat;
    return OkMediaResult();
}

// Called by FFmpeg with a list ended by AV_PIX_FMT_NONE. With a hardware format set, only that
// format is accepted: an offer of just YUV420P returns NONE, so decoding fails and does not slip
// into software frames. Without one, the first offer is taken.
AVPixelFormat SelectRequestedHardwarePixelFormat(AVCodecContext* context, const AVPixelFormat* offered)
{
    const auto* session = context != nullptr ? static_cast<const HardwareDecodeSession*>(context->opaque) : nullptr;
    if (session != nullptr && session->attempted && session->hardwarePixelFormat != AV_PIX_FMT_NONE)
    {
        for (const AVPixelFormat* format = offered; format != nullptr && *format != AV_PIX_FMT_NONE; ++format)
        {
            if (*format == session->hardwarePixelFormat)
            {
                return *format;
            }
        }
        return AV_PIX_FMT_NONE;
    }
    return offered != nullptr ? offered[0] : AV_PIX_FMT_NONE;
}

// Notes in the diagnostics that decoding goes through the CPU, adding the failure's message when
// it has one. Building the strings can throw, and an exception leaving a noexcept function would
// end the process, so everything is caught and the note is simply lost.
void RecordHardwareDecodeConfigurationBoundary(const std::filesystem::path& source, const MediaResult& failure,
                                               const wchar_t* label) noexcept
{
    try
    {
        std::wstring note = L"The selected codec and platform expose no usable GPU decode surface; the external "
                            L"decoder boundary will upload source planes once.";
        if (!failure.message.empty())
        {
            note += L" " + failure.message;
        }
        Runtime::Diagnostics::RecordVisualFrameBoundary(
            Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
            static_cast<Runtime::Diagnostics::VisualFramePathKind>(2), Core::Paths::ToWideText(source), L"media-decode",
            label, 1, 0, 0, true, note);
    }
    catch (...)
    {
    }
}

namespace
{

// These failures share one error code, so failureKind is what tells the causes apart. Kind 0 is
// used for interrupted input and for steps that did not fail.
DecodeLoopStep LoopFailure(const wchar_t* message, std::uint32_t failureKind)
{
    return DecodeLoopStep{DecodeLoopOutcome::Failed, MakeMediaResult(MediaErrorCode::InvalidArgument, message),
                          failureKind};
}

// Splits a refused packet by FFmpeg error: invalid data gives 9, a bad argument 10, an external
// library error 11, and other errors 5.
std::uint32_t PacketRefusalKind(int error) noexcept
{
    switch (error)
    {
    case AVERROR_INVALIDDATA:
        return 9;
    case AVERROR(EINVAL):
        return 10;
    case AVERROR_EXTERNAL:
        return 11;
    default:
        return 5;
    }
}

} // namespace

// Expects an empty session. An early return leaves whatever was already opened in it, and
// CloseOpenedCodecSession can release such a partial session because it tests each pointer.
MediaResult OpenCodecSession(const FunctionTable& ffmpeg, const FfmpegInputLocator& locator,
                             const FfmpegInputOpenOptions& inputOptions,
                             const std::function<bool(const AVStream&)>& selector, const wchar_t* noStreamMessage,
                             const wchar_t* noDecoderMessage, OpenedCodecSession& session,
                             const std::function<MediaResult(const AVCodec&, AVCodecContext&)>& configure)
{
    if (MediaResult input = OpenFormatInputWithOptions(ffmpeg, locator.wideText, locator.utf8Text, inputOptions,
                                                       L"FFmpeg could not open media file for decode.",
                                                       L"FFmpeg could not read stream information for decode.",
                                                       session.format, session.interruption);
        input.Failed())
    {
        return input;
    }
    for (unsigned i = 0; i < session.format->nb_streams; ++i)
    {
        AVStream* stream = session.format->streams[i];
        // The first stream the selector accepts wins. Streams without codec parameters are passed
        // over, since the decoder lookup below reads them.
        if (stream != nullptr && stream->codecpar != nullptr && selector(*stream))
        {
            session.stream = stream;
            session.streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (session.stream == nullptr)
    {
        return MakeMediaResult(MediaErrorCode::NotFound, noStreamMessage);
    }
    const AVCodec* decoder = ffmpeg.avcodec_find_decoder(session.stream->codecpar->codec_id);
    if (decoder == nullptr)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, noDecoderMessage);
    }
    session.codec = ffmpeg.avcodec_alloc_context3(decoder);
    if (session.codec == nullptr)
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"FFmpeg could not allocate a codec context.");
    }
    // Must come before configure and avcodec_open2, since the decoder needs the stream's
    // dimensions, extra data and similar settings when it opens.
    if (ffmpeg.avcodec_parameters_to_context(session.codec, session.stream->codecpar) < 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"FFmpeg could not copy stream parameters into the decoder.");
    }
    // Runs after the stream parameters are in place and before the decoder opens, the point at
    // which a device context and format callback can still take effect. An empty function skips
    // the step.
    if (configure)
    {
        if (MediaResult configured = configure(*decoder, *session.codec); configured.Failed())
        {
            return configured;
        }
    }
    if (ffmpeg.avcodec_open2(session.codec, decoder, nullptr) < 0)
    {
        return MakeMediaResult(MediaErrorCode::InvalidArgument, L"FFmpeg could not open the selected decoder.");
    }
    session.packet = ffmpeg.av_packet_alloc();
    session.frame = ffmpeg.av_frame_alloc();
    if (session.packet == nullptr || session.frame == nullptr)
    {
        return MakeMediaResult(MediaErrorCode::OperationFailed, L"FFmpeg could not allocate decode packet/frame buffers.");
    }
    return OkMediaResult();
}

// Returns one frame, the end of the stream or a failure. Each pass asks for a frame, and on EAGAIN
// feeds the decoder and asks again. The frame lives in session.frame and is overwritten by the
// next call, so the caller must use it or take its own reference first.
DecodeLoopStep ReceiveDecodedFrame(const FunctionTable& ffmpeg, OpenedCodecSession& session, bool& drained,
                                   const DecodeLoopMessages& messages)
{
    for (;;)
    {
        if (MediaResult checked = CheckInputIo(session.interruption); checked.Failed())
        {
            return DecodeLoopStep{DecodeLoopOutcome::Failed, std::move(checked), 0};
        }
        const int received = ffmpeg.avcodec_receive_frame(session.codec, session.frame);
        if (received == 0)
        {
            return DecodeLoopStep{DecodeLoopOutcome::Frame, OkMediaResult(), 0};
        }
        // Once drained there is nothing left to feed, so EAGAIN also means the end; without that
        // test the loop would read past the end of the input again.
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && drained))
        {
            drained = true;
            return DecodeLoopStep{DecodeLoopOutcome::EndOfStream, OkMediaResult(), 0};
        }
        if (received != AVERROR(EAGAIN))
        {
            return LoopFailure(messages.receiveFailed, 2);
        }
        if (DecodeLoopStep fed = FeedDecoder(ffmpeg, session, drained, messages); fed.outcome == DecodeLoopOutcome::Failed)
        {
            return fed;
        }
    }
}

// Reads until it has sent one packet of the chosen stream or has reached the end of the input. Fed
// means only that the decoder was given something; a frame may still need more packets.
DecodeLoopStep FeedDecoder(const FunctionTable& ffmpeg, OpenedCodecSession& session, bool& drained,
                           const DecodeLoopMessages& messages)
{
    for (;;)
    {
        if (MediaResult checked = CheckInputIo(session.interruption); checked.Failed())
        {
            return DecodeLoopStep{DecodeLoopOutcome::Failed, std::move(checked), 0};
        }
        const int read = ffmpeg.av_read_frame(session.format, session.packet);
        if (read == AVERROR_EOF)
        {
            drained = true;
            // A null packet switches the decoder to draining, so frames it still holds come out of
            // later receive calls. AVERROR_EOF here means it was already flushed and is accepted.
            const int flushed = ffmpeg.avcodec_send_packet(session.codec, nullptr);
            if (flushed < 0 && flushed != AVERROR_EOF)
            {
                return LoopFailure(messages.drainRefused, 3);
            }
            return DecodeLoopStep{DecodeLoopOutcome::Fed, OkMediaResult(), 0};
        }
        if (read < 0)
        {
            return LoopFailure(messages.packetReadFailed, 4);
        }
        if (session.packet->stream_index != session.streamIndex)
        {
            // The one packet is reused for each read, so data from other streams is released
            // before the next.
            ffmpeg.av_packet_unref(session.packet);
            continue;
        }
        const int sent = ffmpeg.avcodec_send_packet(session.codec, session.packet);
        // The decoder takes its own reference to what it needs, so ours is released before the
        // result is examined and the error return cannot leak it.
        ffmpeg.av_packet_unref(session.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
        {
            return LoopFailure(messages.packetRefused, PacketRefusalKind(sent));
        }
        return DecodeLoopStep{DecodeLoopOutcome::Fed, OkMediaResult(), 0};
    }
}

// Works on a partly opened session and can be called twice, because the FFmpeg free functions null
// the pointers they are given.
void CloseOpenedCodecSession(const FunctionTable& ffmpeg, OpenedCodecSession& session) noexcept
{
    if (session.packet != nullptr)
    {
        ffmpeg.av_packet_free(&session.packet);
    }
    if (session.frame != nullptr)
    {
        ffmpeg.av_frame_free(&session.frame);
    }
    if (session.codec != nullptr)
    {
        // Freed ahead of the device reference and the GPU lease, because the context holds its own
        // device reference and may point back at the hardware session.
        ffmpeg.avcodec_free_context(&session.codec);
    }
    if (session.hardware.deviceReference != nullptr)
    {
        ffmpeg.av_buffer_unref(&session.hardware.deviceReference);
    }
    if (session.format != nullptr)
    {
        ffmpeg.avformat_close_input(&session.format);
    }
    // The stream belonged to the format context closed above, so the pointer would now dangle.
    session.stream = nullptr;
    session.streamIndex = -1;
    // The lease is given up only after both device references are released, so the graphics
    // context outlasts the session's use of the device.
    session.hardware.gpuContext = {};
    session.interruption.reset();
}

} // namespace Orvex::Native::Media
