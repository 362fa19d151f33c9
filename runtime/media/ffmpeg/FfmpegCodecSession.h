#pragma once

#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"
#include "runtime/media/ffmpeg/FfmpegInput.h"

#include <memory>

namespace Orvex::Native::Media
{

// The hardware part of a decoder: what was tried and the device it runs on.
struct HardwareDecodeSession
{
    bool attempted = false;
    bool active = false;
    AVHWDeviceType deviceType = AV_HWDEVICE_TYPE_NONE;
    AVPixelFormat hardwarePixelFormat = AV_PIX_FMT_NONE;
    AVBufferRef* deviceReference = nullptr;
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

// Frees the packet, frame, codec context, device reference and input (each when
// present), then the interruption. Never throws.
void CloseOpenedCodecSession(const FunctionTable& ffmpeg, OpenedCodecSession& session) noexcept;

} // namespace Orvex::Native::Media
