/*
 * Maps a source frame's pixel format to the GPU plane textures that hold it, and picks the texture
 * of a resource to draw. The format is switched on twice, once for the plane count and once for
 * each plane's texel format and size. The two must agree: a format that counts two planes has to
 * resolve planes 0 and 1. Pictures drawn by the renderer bypass both and are described directly as
 * one BGRA plane.
 */
#include "runtime/graphics/backend/SourceTextureResource.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;

std::shared_ptr<Gpu::Texture> SourceTextureResource::Texture() const
{
    if (outputTarget)
    {
        // Plane 0 is no fallback here: for format 4 it holds a single channel, which would be
        // drawn as if it were the whole picture.
        return outputTarget->ContentComplete() ? outputTarget->Texture() : nullptr;
    }
    return planes[0];
}

std::uint32_t SourcePlaneCount(std::uint32_t pixelFormat) noexcept
{
    switch (pixelFormat)
    {
    case 0:
        return 0;
    case 4: case 8: case 9: case 16:
        return 2;
    case 5: case 6: case 7:
        return 3;
    // One plane does not promise a layout: ResolvePlaneLayout returns an empty one for numbers it
    // does not list.
    default:
        return 1;
    }
}

SourcePlaneLayout ResolvePlaneLayout(const OrvexRuntimeVideoFormatDescriptor& format, std::uint32_t planeIndex) noexcept
{
    if (planeIndex > 3 || format.width == 0 || format.height == 0)
    {
        return {};
    }
    std::uint32_t horizontal = 1;
    std::uint32_t vertical = 1;
    if (planeIndex < format.planeCount)
    {
        // A subsampling of 0 counts as 1, which also keeps the divisions below from dividing by
        // zero.
        horizontal = std::max(format.planes[planeIndex].horizontalSubsampling, 1u);
        vertical = std::max(format.planes[planeIndex].verticalSubsampling, 1u);
    }
    SourcePlaneLayout layout;
    // Rounds up so an odd size keeps its last column or row: width 1921 halved is (1921 + 1) / 2 =
    // 961.
    layout.width = (format.width + horizontal - 1) / horizontal;
    layout.height = (format.height + vertical - 1) / vertical;
    // A plane the format lacks never reaches this, so it keeps pixel format 0 and Empty() holds
    // even though its size is filled in.
    const auto set = [&layout](std::uint32_t pixelFormat, std::uint32_t bytes) {
        layout.pixelFormat = pixelFormat;
        layout.bytesPerTexel = bytes;
    };
    switch (format.pixelFormat)
    {
    case 1: case 2:
        if (planeIndex == 0) set(Gpu::kPixelFormatBGRA8Unorm, 4);
        break;
    case 3:
        if (planeIndex == 0) set(Gpu::kPixelFormatRGBA8Unorm, 4);
        break;
    case 4:
        if (planeIndex == 0) set(Gpu::kPixelFormatR8Unorm, 1);
        if (planeIndex == 1) set(Gpu::kPixelFormatRG8Unorm, 2);
        break;
    case 5: case 6: case 7:
        if (planeIndex <= 2) set(Gpu::kPixelFormatR8Unorm, 1);
        break;
    case 8: case 9: case 16:
        if (planeIndex == 0) set(Gpu::kPixelFormatR16Unorm, 2);
        if (planeIndex == 1) set(Gpu::kPixelFormatRG16Unorm, 4);
        break;
    case 10:
        if (planeIndex == 0) set(Gpu::kPixelFormatRGB10A2Unorm, 4);
        break;
    case 11:
        if (planeIndex == 0) set(Gpu::kPixelFormatRGBA16Unorm, 8);
        break;
    case 12:
        if (planeIndex == 0) set(Gpu::kPixelFormatRGBA16Float, 8);
        break;
    case 13:
        if (planeIndex == 0) set(Gpu::kPixelFormatRGBA32Float, 16);
        break;
    case 14: case 15:
        if (planeIndex == 0)
        {
            set(Gpu::kPixelFormatRGBA8Unorm, 4);
            // Two pixels share one 4-byte texel, whatever the subsampling says: width 5 needs 3
            // texels.
            layout.width = (format.width + 1) / 2;
            layout.height = format.height;
        }
        break;
    case 17: case 18:
        if (planeIndex == 0)
        {
            set(Gpu::kPixelFormatR8Unorm, 1);
            // Each pixel takes three one-byte texels side by side, so width 1920 becomes 5760.
            layout.width = 3 * format.width;
            layout.height = format.height;
        }
        break;
    case 19: case 20:
        if (planeIndex == 0) set(Gpu::kPixelFormatR16Unorm, 2);
        break;
    default:
        break;
    }
    return layout;
}

void DescribeRenderedPicture(SourceTextureResource& resource, std::uint32_t width, std::uint32_t height,
                             bool premultiplied) noexcept
{
    resource.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    resource.format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    resource.format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    resource.format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    resource.format.width = width;
    resource.format.height = height;
    resource.format.planeCount = 1;
    resource.width = width;
    resource.height = height;
    resource.planeCount = 1;
    // Other bits, such as kSourceTextureRowsFlipped, survive in a reused resource.
    resource.flags &= ~kSourceTextureBlendHintFlags;
    resource.blendHint = premultiplied;
    resource.opaque = false;
    resource.empty = false;
}

} // namespace Orvex::Native::Graphics
