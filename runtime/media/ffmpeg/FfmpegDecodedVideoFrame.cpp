/*
 * Tells from a decoded frame's fields which form its picture takes (CPU pixels, a shared GPU
 * texture or a transparent clear frame without pixels) and how many CPU bytes it holds. Each of
 * the three checks also demands a non-zero width and height, so a default frame passes none of
 * them. A frame with no planes is judged and counted by its packed pixel buffer.
 */
#include "runtime/media/ffmpeg/FfmpegDecodedVideoFrame.h"

namespace Orvex::Native::Media
{

FfmpegDecodedVideoFrame::FfmpegDecodedVideoFrame()
{
    presentationTime.size = sizeof(OrvexRuntimeMediaTime);
    duration.size = sizeof(OrvexRuntimeMediaTime);
}

bool HasDecodedVideoPixels(const FfmpegDecodedVideoFrame& frame) noexcept
{
    // Planes without a pixel format do not count; such a frame is judged by its packed buffer
    // below.
    if (!frame.planes.empty() && frame.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_NONE)
    {
        for (const FfmpegDecodedVideoFrame::Plane& plane : frame.planes)
        {
            if (plane.bytes.empty() || plane.bytesPerRow == 0)
            {
                return false;
            }
        }
        return frame.width != 0 && frame.height != 0;
    }
    return !frame.pixels.empty() && frame.width != 0 && frame.height != 0 && frame.stride != 0;
}

bool HasDecodedGpuTexture(const FfmpegDecodedVideoFrame& frame) noexcept
{
    return frame.gpuTexture.resource.size == sizeof(OrvexGpuTextureResource) && frame.gpuTexture.resource.handle != 0 &&
           frame.gpuTexture.owner != nullptr && frame.width != 0 && frame.height != 0 &&
           frame.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
}

bool IsTransparentClearFrame(const FfmpegDecodedVideoFrame& frame) noexcept
{
    // The flag alone is not enough: a frame that also carries CPU pixels is refused.
    return (frame.frameFlags & TransparentClearFrameFlag) != 0 && frame.width != 0 && frame.height != 0 &&
           frame.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_NONE && frame.pixels.empty() && frame.planes.empty();
}

std::uint64_t DecodedVideoPixelByteCount(const FfmpegDecodedVideoFrame& frame) noexcept
{
    if (frame.planes.empty())
    {
        return frame.pixels.size();
    }
    std::uint64_t total = 0;
    for (const FfmpegDecodedVideoFrame::Plane& plane : frame.planes)
    {
        total += plane.bytes.size();
    }
    return total;
}

} // namespace Orvex::Native::Media
