#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"

#include <functional>
#include <memory>

namespace Orvex::Native::Media
{

// The hardware part of a decoder: what was tried and the device it runs on.
struct HardwareDecodeSession
{
    bool attempted = false;
    // The codec offers a configuration for the device type.
    bool configurationMatched = false;
    // Hardware decoding is attached to the codec context.
    bool active = false;
    AVHWDeviceType deviceType = AV_HWDEVICE_TYPE_NONE;
    AVPixelFormat hardwarePixelFormat = AV_PIX_FMT_NONE;
    AVBufferRef* deviceReference = nullptr;
    // Keeps the renderer's device alive while frames are exported to it.
    Core::GpuContextLease gpuContext;
};

// An open demuxer with the decoder of its selected stream. The FFmpeg objects are
// released by CloseOpenedCodecSession; the interruption outlives the format context.
struct OpenedCodecSession
{
    std::unique_ptr<InputIoInterruption> interruption;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    HardwareDecodeSession hardware;
};

// Attaches a hardware device to the codec context. Fails with
// "native.cccfe4a3bcce3338" when the codec has no configuration for this machine's
// device type; `configurationMatched` tells a configuration that exists but could
// not be brought up.
MediaResult ConfigureHardwareDecodeContext(const FunctionTable& ffmpeg, const std::filesystem::path& source,
                                           const AVCodec& codec, AVCodecContext& context, HardwareDecodeSession& session,
                                           const Core::GpuContextLease& lease);

// The decoder's get_format callback: the session's hardware format when offered,
// else none (so decoding fails rather than silently leaving the hardware).
AVPixelFormat SelectRequestedHardwarePixelFormat(AVCodecContext* context, const AVPixelFormat* offered);

// Counts a decoder that runs in software where hardware was asked for.
void RecordHardwareDecodeConfigurationBoundary(const std::filesystem::path& source, const MediaResult& failure,
                                               const wchar_t* label) noexcept;

// Opens the input, selects the first stream the selector takes (in stream order),
// finds its decoder and opens it. `configure` runs between copying the stream
// parameters and opening the decoder (hardware set-up); a failure it returns ends
// the open. On failure the caller closes the session.
MediaResult OpenCodecSession(const FunctionTable& ffmpeg, const FfmpegInputLocator& locator,
                             const FfmpegInputOpenOptions& inputOptions,
                             const std::function<bool(const AVStream&)>& selector, const wchar_t* noStreamMessage,
                             const wchar_t* noDecoderMessage, OpenedCodecSession& session,
                             const std::function<MediaResult(const AVCodec&, AVCodecContext&)>& configure = {});

// The sentences a cursor reports its decode loop failures with.
struct DecodeLoopMessages
{
    const wchar_t* drainRefused;
    const wchar_t* packetReadFailed;
    const wchar_t* packetRefused;
    const wchar_t* receiveFailed;
};

enum class DecodeLoopOutcome
{
    Frame,
    EndOfStream,
    Failed,
    // The decoder took a packet, or its drain request at the end of the input.
    Fed,
};

struct DecodeLoopStep
{
    DecodeLoopOutcome outcome = DecodeLoopOutcome::Failed;
    MediaResult result;
    // Where it failed, as a video frame failure kind.
    std::uint32_t failureKind = 0;
};

// Reads packets until the decoder takes one of the selected stream, or sends it the
// drain request at the end of the input (setting `drained`). Checks the input's
// interruption before every packet. `receiveFailed` is not used.
DecodeLoopStep FeedDecoder(const FunctionTable& ffmpeg, OpenedCodecSession& session, bool& drained,
                           const DecodeLoopMessages& messages);

// Receives the next decoded frame into session.frame, feeding the decoder packets of
// the selected stream and draining it at the end of the input. Checks the input's
// interruption before every receive and every packet.
DecodeLoopStep ReceiveDecodedFrame(const FunctionTable& ffmpeg, OpenedCodecSession& session, bool& drained,
                                   const DecodeLoopMessages& messages);

// Frees the packet, frame, codec context, device reference and input (each when
// present), then the interruption. Never throws.
void CloseOpenedCodecSession(const FunctionTable& ffmpeg, OpenedCodecSession& session) noexcept;

} // namespace Orvex::Native::Media
