#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"
#include "runtime/media/ffmpeg/FfmpegFunctionTable.h"

#include <filesystem>
#include <functional>
#include <string>

extern "C" {
#include <libavutil/hwcontext_drm.h>
}

// Hardware video decoding on Linux: VA-API on a DRM render node, with decoded
// surfaces exported as DRM PRIME buffers whose dmabuf planes the graphics layer
// imports from their descriptors. Without a render node everything decodes in
// software.
namespace Orvex::Platform::Media
{

using Native::Core::GpuContextLease;
using Native::Media::FfmpegDecodedVideoFrame;
using Native::Media::MediaResult;

struct FfmpegHardwareFrameApi
{
    decltype(&::av_hwdevice_ctx_create) av_hwdevice_ctx_create = nullptr;
    decltype(&::av_hwdevice_ctx_alloc) av_hwdevice_ctx_alloc = nullptr;
    decltype(&::av_hwdevice_ctx_init) av_hwdevice_ctx_init = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_hwframe_map) av_hwframe_map = nullptr;
};

// The render node hardware decoding would use, or empty when the machine has none.
// Tests replace the probe; an empty function restores the /dev/dri scan.
std::filesystem::path FindRenderNode();
void SetRenderNodeProbeForTesting(std::function<std::filesystem::path()> probe);

// VA-API when a render node exists, else none (software decoding).
AVHWDeviceType PreferredFfmpegHardwareDeviceType();

// True for an available lease on the Vulkan renderer.
bool LeaseQualifiesForHardwareDecoding(const GpuContextLease& lease) noexcept;

// A VA-API device on the render node; `device` is null first and on failure.
MediaResult CreateFfmpegHardwareDevice(const FfmpegHardwareFrameApi& api, const GpuContextLease& lease,
                                       const std::filesystem::path& source, AVBufferRef*& device);

// Maps a decoded VA-API frame to DRM PRIME and describes its buffers in the frame's
// texture resource; the mapping stays alive with the texture owner.
MediaResult ExportFfmpegHardwareFrame(const FfmpegHardwareFrameApi& api, const GpuContextLease& lease,
                                      const std::filesystem::path& source, const AVFrame& frame,
                                      FfmpegDecodedVideoFrame& out);

// Fills the texture resource from a DRM frame descriptor: one plane record per
// plane of its layers, each naming its buffer's descriptor. `owner` keeps the
// buffers open and is installed only on success.
MediaResult DescribeDrmPrimeFrame(const AVDRMFrameDescriptor& descriptor, const GpuContextLease& lease,
                                  std::shared_ptr<void> owner, FfmpegDecodedVideoFrame& out);

} // namespace Orvex::Platform::Media
