/*
 * Decodes compressed video packets handed over one at a time into frames converted for the
 * renderer, on the GPU when that can be set up and on the CPU otherwise. Opening checks the
 * configuration, loads a runtime private to this decoder, prepares the hardware session and only
 * then opens the codec; the resulting state moves into the decoder object. Each decode call copies
 * one packet in and collects whatever frames are ready, so output can lag behind input. All FFmpeg
 * objects live in one state struct holding raw pointers, and a single idempotent close routine
 * frees them before the runtime is unloaded.
 */
#include "runtime/media/ffmpeg/FfmpegPacketVideoDecoder.h"

#include "foundation/text/Paths.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/ffmpeg/FfmpegCodecSession.h"
#include "runtime/media/ffmpeg/FfmpegEncodedVideoCodec.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/ffmpeg/H264HardwareProfile.h"

#include <cstring>

namespace Orvex::Native::Media
{
namespace
{

// 64 MiB is 67,108,864 bytes, which fits an int, so the narrowing cast for av_new_packet in Decode
// cannot overflow. Raising this past INT_MAX would break that.
constexpr std::size_t MaxPacketBytes = 64u * 1024u * 1024u;
// Counts over a whole Decode call, not per drain, because Decode passes the same vector to every
// ReceiveFrames call it makes.
constexpr std::size_t MaxFramesPerDecode = 32;
constexpr std::uint32_t MaxDimension = 16384;

MediaResult Failure(MediaErrorCode code, const wchar_t* message)
{
    return MakeMediaResult(code, message);
}

} // namespace

// Has no destructor of its own that frees the raw FFmpeg pointers, so CloseState must run before a
// state with allocated objects is dropped.
struct FfmpegPacketVideoDecoderState
{
    explicit FfmpegPacketVideoDecoderState(const std::filesystem::path& root) : runtime(root)
    {
        timingStream.time_base = AVRational{1, 1000000000};
    }

    // Each decoder loads its own runtime. Its function table supplies the free functions for the
    // pointers below, so it has to stay loaded until they are released.
    FfmpegRuntime runtime;
    AVCodecContext* codecContext = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    HardwareDecodeSession hardware;
    // Carried from packet to packet, and replaced with a fresh one when a packet is judged not
    // decodable.
    H264HardwareProfile h264Profile;
    EncodedVideoCodec codec = EncodedVideoCodec::H264;
    // Stands in for a demuxed stream, so decoded frame times are nanoseconds.
    AVStream timingStream{};
    FfmpegVideoColorRangeOverride colorRangeOverride = FfmpegVideoColorRangeOverride::FromFrame;
    std::filesystem::path sourcePath;
    // Makes CloseState run once; the decoder's methods also read it to tell a closed state from a
    // usable one.
    bool closed = false;
};

namespace
{

// Releases everything in dependency order: packet, frame and codec context first, then the device
// reference and the GPU lease, and the runtime last. Null pointers are skipped, so it also serves
// a half-built state from a failed open.
void CloseState(FfmpegPacketVideoDecoderState& state) noexcept
{
    if (state.closed)
    {
        return;
    }
    const FunctionTable& ffmpeg = state.runtime.Functions();
    if (state.runtime.Loaded())
    {
        if (state.packet != nullptr)
        {
            ffmpeg.av_packet_free(&state.packet);
        }
        if (state.frame != nullptr)
        {
            ffmpeg.av_frame_free(&state.frame);
        }
        if (state.codecContext != nullptr)
        {
            ffmpeg.avcodec_free_context(&state.codecContext);
        }
        if (state.hardware.deviceReference != nullptr)
        {
            ffmpeg.av_buffer_unref(&state.hardware.deviceReference);
        }
    }
    state.hardware.gpuContext = {};
    state.runtime.Unload();
    state.closed = true;
}

// Collects the frames the decoder has ready.
MediaResult ReceiveFrames(FfmpegPacketVideoDecoderState& state, std::vector<FfmpegDecodedVideoFrame>& frames)
{
    const FunctionTable& ffmpeg = state.runtime.Functions();
    for (;;)
    {
        const int received = ffmpeg.avcodec_receive_frame(state.codecContext, state.frame);
        // EAGAIN means the decoder wants more input and EOF that it is fully drained. Both are the
        // normal end of the loop, even when no frame was added.
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
        {
            return OkMediaResult();
        }
        if (received < 0)
        {
            return Failure(MediaErrorCode::InvalidArgument, L"The hardware video decoder could not receive a frame.");
        }
        FfmpegDecodedVideoFrame converted;
        if (state.hardware.active)
        {
            // With an active hardware session, a frame in another pixel format or without a
            // hardware frames context did not come from that session's GPU path, so it is refused
            // rather than passed to the hardware conversion.
            if (state.frame->format != state.hardware.hardwarePixelFormat || state.frame->hw_frames_ctx == nullptr)
            {
                ffmpeg.av_frame_unref(state.frame);
                return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.1459d6286c34fb48");
            }
            converted = ConvertHardwareFrameForRenderer(ffmpeg, state.hardware.gpuContext, state.sourcePath,
                                                        state.timingStream, *state.frame, state.colorRangeOverride);
        }
        else
        {
            converted = ConvertFrameForRenderer(ffmpeg, state.sourcePath, state.timingStream, *state.frame,
                                                state.colorRangeOverride, false);
        }
        // Dropped before the result is checked, so the failure returns below leave no decoder
        // surface held by the reused frame.
        ffmpeg.av_frame_unref(state.frame);
        if (converted.result.Failed())
        {
            return converted.result;
        }
        if (state.hardware.active && !HasDecodedGpuTexture(converted))
        {
            return Failure(MediaErrorCode::OperationFailed, L"The hardware video decoder produced no usable GPU surface.");
        }
        // Tested after conversion: a 33rd frame is converted, then discarded, and the call ends as
        // Incomplete with the first 32 still in the vector.
        if (frames.size() >= MaxFramesPerDecode)
        {
            return Failure(MediaErrorCode::Incomplete, L"The video decoder exceeded its bounded frame output.");
        }
        frames.push_back(std::move(converted));
    }
}

} // namespace

FfmpegPacketVideoDecoder::FfmpegPacketVideoDecoder(std::unique_ptr<FfmpegPacketVideoDecoderState> state) noexcept
    : state_(std::move(state))
{
}

FfmpegPacketVideoDecoder::~FfmpegPacketVideoDecoder()
{
    Close();
}

// The source is left with a null state, which every other method checks for.
FfmpegPacketVideoDecoder::FfmpegPacketVideoDecoder(FfmpegPacketVideoDecoder&& other) noexcept = default;

FfmpegPacketVideoDecoder& FfmpegPacketVideoDecoder::operator=(FfmpegPacketVideoDecoder&& other) noexcept
{
    if (this != &other)
    {
        // Close must come before the assignment: replacing the pointer alone would delete the old
        // state without freeing its FFmpeg objects.
        Close();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool FfmpegPacketVideoDecoder::HardwareDecoding() const noexcept
{
    return state_ && !state_->closed && state_->hardware.active;
}

// Keeps the closed state rather than resetting the pointer, so repeated calls are harmless and a
// later Decode reports that the decoder is closed.
MediaResult FfmpegPacketVideoDecoder::Close()
{
    if (state_)
    {
        CloseState(*state_);
    }
    return OkMediaResult();
}

// Discards buffered input and frames not yet collected while keeping the codec open, so decoding
// can continue from a new position. On a closed or moved-from decoder it succeeds without doing
// anything.
MediaResult FfmpegPacketVideoDecoder::Flush()
{
    if (!state_ || state_->closed)
    {
        return OkMediaResult();
    }
    const FunctionTable& ffmpeg = state_->runtime.Functions();
    if (state_->codecContext != nullptr)
    {
        ffmpeg.avcodec_flush_buffers(state_->codecContext);
    }
    if (state_->packet != nullptr)
    {
        ffmpeg.av_packet_unref(state_->packet);
    }
    if (state_->frame != nullptr)
    {
        ffmpeg.av_frame_unref(state_->frame);
    }
    return OkMediaResult();
}

FfmpegPacketVideoDecodeResult FfmpegPacketVideoDecoder::Decode(std::span<const std::byte> packet,
                                                               std::int64_t ptsNanoseconds, bool keyframe)
{
    FfmpegPacketVideoDecodeResult decoded;
    if (!state_ || state_->closed || state_->codecContext == nullptr || state_->packet == nullptr ||
        state_->frame == nullptr)
    {
        decoded.result = Failure(MediaErrorCode::InvalidArgument, L"The hardware packet video decoder is closed.");
        return decoded;
    }
    FfmpegPacketVideoDecoderState& state = *state_;
    const FunctionTable& ffmpeg = state.runtime.Functions();
    if (packet.empty() || packet.size() > MaxPacketBytes)
    {
        decoded.result = Failure(MediaErrorCode::InvalidArgument, L"The encoded video packet is invalid.");
        return decoded;
    }
    // The profile check matters only to hardware H.264 decoding; CPU decoding and other codecs
    // skip it.
    if (state.hardware.active && state.codec == EncodedVideoCodec::H264)
    {
        const int verdict = state.h264Profile.Inspect(packet);
        if (verdict == H264HardwareProfile::NotDecodable)
        {
            state.h264Profile = H264HardwareProfile{};
            decoded.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.06aab9e7341abbce");
            return decoded;
        }
        if (verdict == H264HardwareProfile::DecodableIgnoringProfile)
        {
            state.codecContext->hwaccel_flags |= AV_HWACCEL_FLAG_ALLOW_PROFILE_MISMATCH;
        }
        else
        {
            // Cleared again for each packet that does not need it, so one lenient verdict does not
            // carry over to later packets.
            state.codecContext->hwaccel_flags &= ~AV_HWACCEL_FLAG_ALLOW_PROFILE_MISMATCH;
        }
    }
    // Collects leftover frames first to make room in the decoder. If this fails, the new packet
    // has not been submitted.
    if (MediaResult waiting = ReceiveFrames(state, decoded.frames); waiting.Failed())
    {
        decoded.result = std::move(waiting);
        return decoded;
    }
    ffmpeg.av_packet_unref(state.packet);
    // Allocates a reference-counted buffer with the padding FFmpeg's bitstream readers require.
    // The caller's span has no such guarantee, and after the copy it need not outlive the call.
    if (ffmpeg.av_new_packet(state.packet, static_cast<int>(packet.size())) < 0 || state.packet->data == nullptr)
    {
        decoded.result = Failure(MediaErrorCode::OperationFailed, L"The encoded video packet could not be retained.");
        return decoded;
    }
    std::memcpy(state.packet->data, packet.data(), packet.size());
    state.packet->pts = ptsNanoseconds;
    // The caller supplies one time per packet, so it serves as both the presentation and the
    // decode time.
    state.packet->dts = ptsNanoseconds;
    state.packet->time_base = AVRational{1, 1000000000};
    state.packet->flags = keyframe ? AV_PKT_FLAG_KEY : 0;

    int sent = ffmpeg.avcodec_send_packet(state.codecContext, state.packet);
    // EAGAIN means the packet was not consumed because output is waiting. Draining and sending the
    // same packet once more resolves that; any error from the second attempt is reported as a
    // rejection.
    if (sent == AVERROR(EAGAIN))
    {
        if (MediaResult drained = ReceiveFrames(state, decoded.frames); drained.Failed())
        {
            ffmpeg.av_packet_unref(state.packet);
            decoded.result = std::move(drained);
            return decoded;
        }
        sent = ffmpeg.avcodec_send_packet(state.codecContext, state.packet);
    }
    // The decoder holds its own reference to the data it accepted, so this one can go whether or
    // not the send succeeded.
    ffmpeg.av_packet_unref(state.packet);
    if (sent < 0)
    {
        decoded.result = Failure(MediaErrorCode::InvalidArgument, L"The hardware video decoder rejected an encoded packet.");
        return decoded;
    }
    // Success with no frames is normal here, since a decoder may hold pictures back for
    // reordering.
    decoded.result = ReceiveFrames(state, decoded.frames);
    return decoded;
}

FfmpegPacketVideoDecoderOpenResult FfmpegRuntime::OpenPacketVideoDecoder(FfmpegPacketVideoDecoderConfig config) const
{
    FfmpegPacketVideoDecoderOpenResult opened;
    // Accepts 0 x 0 (size unknown) and 1920 x 1080, but rejects 1920 x 0 and 16385 x 1080.
    const bool sizeValid = config.width <= MaxDimension && config.height <= MaxDimension &&
                           ((config.width == 0) == (config.height == 0));
    const bool modeValid = config.hardwareMode == FfmpegVideoDecodeMemoryRequirement::PreferHardware ||
                           config.hardwareMode == FfmpegVideoDecodeMemoryRequirement::RequireHardware;
    if (!sizeValid || !modeValid ||
        (config.hardwareMode == FfmpegVideoDecodeMemoryRequirement::RequireHardware && !config.gpuContext.Available()) ||
        config.sourceLabel.empty() || config.stageLabel.empty())
    {
        opened.result = Failure(MediaErrorCode::InvalidArgument,
                                L"The hardware packet video decoder configuration is invalid.");
        return opened;
    }
    const auto codecValue = static_cast<std::uint32_t>(config.videoCodec);
    // An enum can hold any value of its underlying type, so the range is checked before the codec
    // id lookup.
    if (codecValue < 1 || codecValue > 9)
    {
        opened.result = MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.5556d0ad54dc8a1e");
        return opened;
    }
    auto state = std::make_unique<FfmpegPacketVideoDecoderState>(Root());
    if (MediaResult loaded = state->runtime.Load(); loaded.Failed())
    {
        opened.result = std::move(loaded);
        return opened;
    }
    const FunctionTable& ffmpeg = state->runtime.Functions();
    const AVCodec* decoder = ffmpeg.avcodec_find_decoder(FfmpegCodecIdOf(config.videoCodec));
    if (decoder == nullptr)
    {
        // Only the runtime has been acquired at this point, so unloading it is the whole cleanup.
        state->runtime.Unload();
        opened.result = Failure(MediaErrorCode::Unavailable,
                                L"The locked media runtime has no decoder for the selected video format.");
        return opened;
    }
    state->codecContext = ffmpeg.avcodec_alloc_context3(decoder);
    state->packet = ffmpeg.av_packet_alloc();
    state->frame = ffmpeg.av_frame_alloc();
    if (state->codecContext == nullptr || state->packet == nullptr || state->frame == nullptr)
    {
        CloseState(*state);
        opened.result = Failure(MediaErrorCode::OperationFailed,
                                L"The hardware packet video decoder could not allocate its bounded resources.");
        return opened;
    }
    AVCodecContext& context = *state->codecContext;
    context.width = static_cast<int>(config.width);
    context.height = static_cast<int>(config.height);
    // Limits the area to 16384 * 16384 = 268,435,456 pixels, whatever size the stream itself
    // announces.
    context.max_pixels = static_cast<std::int64_t>(MaxDimension) * MaxDimension;
    context.time_base = AVRational{1, 1000000000};
    context.pkt_timebase = AVRational{1, 1000000000};
    state->codec = config.videoCodec;
    state->colorRangeOverride = config.colorRangeOverride;
    state->sourcePath = Core::Paths::FromWideText(config.sourceLabel);

    // Has to precede avcodec_open2, because the codec picks up its hardware setup from the context
    // when it opens.
    if (MediaResult configured = ConfigureHardwareDecodeContext(ffmpeg, state->sourcePath, *decoder, context,
                                                                state->hardware, config.gpuContext);
        configured.Failed())
    {
        // Only a caller that insists on hardware loses the stream.
        if (config.hardwareMode == FfmpegVideoDecodeMemoryRequirement::RequireHardware)
        {
            CloseState(*state);
            opened.result = std::move(configured);
            return opened;
        }
        RecordHardwareDecodeConfigurationBoundary(state->sourcePath, configured,
                                                  L"Packet video codec external CPU decode boundary");
    }
    if (ffmpeg.avcodec_open2(&context, decoder, nullptr) < 0)
    {
        CloseState(*state);
        opened.result = Failure(MediaErrorCode::Unavailable, L"The platform hardware video decoder could not be opened.");
        return opened;
    }
    const bool hardware = state->hardware.active;
    Runtime::Diagnostics::RecordVisualFrameBoundary(
        hardware ? Runtime::Diagnostics::VisualFrameBoundaryKind::HardwareDecode
                 : Runtime::Diagnostics::VisualFrameBoundaryKind::SoftwareDecode,
        static_cast<Runtime::Diagnostics::VisualFramePathKind>(hardware ? 4 : 2), config.sourceLabel,
        config.stageLabel, L"OpenPacketVideoDecoder", 1, 0, 0, false, L"");
    // Ownership of the state passes to the decoder, whose destructor now does the closing that the
    // failure paths above did by hand.
    opened.decoder = std::make_unique<FfmpegPacketVideoDecoder>(std::move(state));
    opened.result = OkMediaResult();
    return opened;
}

} // namespace Orvex::Native::Media
