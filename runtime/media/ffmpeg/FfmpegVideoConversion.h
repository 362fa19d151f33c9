#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"

#include <string>

// Turning decoded FFmpeg frames into frames the renderer takes, and handing those to
// a video sink. The renderer converts YUV on the GPU, so native planes stay as they
// are; only the image path converts to BGRA on the CPU.
namespace Orvex::Native::Media
{

// The runtime code of an FFmpeg pixel format the renderer takes as planes, else 0.
OrvexRuntimePixelFormat RuntimePixelFormatFromFfmpeg(int format) noexcept;
OrvexRuntimeColorSpace ColorSpaceFromFrame(AVColorSpace space) noexcept;
OrvexRuntimeTransferFunction TransferFunctionFromFrame(AVColorTransferCharacteristic transfer) noexcept;

// A software frame: native planes, or packed BGRA with `convertToBgra`. A refused
// frame carries its failure and failure kind 8.
FfmpegDecodedVideoFrame ConvertFrameForRenderer(const FunctionTable& ffmpeg, const std::filesystem::path& path,
                                                const AVStream& stream, const AVFrame& frame,
                                                FfmpegVideoColorRangeOverride colorRange, bool convertToBgra);

// A hardware frame exported as a shared surface (no read-back).
FfmpegDecodedVideoFrame ConvertHardwareFrameForRenderer(const FunctionTable& ffmpeg, const Core::GpuContextLease& lease,
                                                        const std::filesystem::path& path, const AVStream& stream,
                                                        const AVFrame& frame, FfmpegVideoColorRangeOverride colorRange);

// Delivers a frame as a GPU, transparent-clear or CPU frame view. A CPU frame that
// does not describe its pixels is refused with admission 3 without asking the sink.
bool SubmitDecodedVideoFrame(Runtime::Av::IRuntimeVideoSink& sink, const std::wstring& sourceLabel,
                             const std::wstring& stageLabel, const FfmpegDecodedVideoFrame& frame,
                             unsigned long long frameNumber, OrvexRuntimeQueueAdmission& admission);

} // namespace Orvex::Native::Media
