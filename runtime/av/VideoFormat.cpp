/*
 * Turns a pixel format number into a full format record by looking up its plane layout in a
 * constant table. The caller's size and color values are copied through unchanged, and the table
 * supplies the plane count and each plane's subsampling and element sizes. Nothing is allocated
 * and there is no shared mutable state, so calls may run at the same time.
 */
#include "runtime/av/VideoFormat.h"

#include <array>

namespace Orvex::Native::Runtime::Av
{
namespace
{

// Subsampling is the divisor from frame size to plane size, and the element values are in bytes.
// For NV12 at 1920x1080 the second plane has divisors 2 and 2, so it holds 960x540 elements of 2
// bytes each.
struct PlaneGeometry
{
    std::uint8_t horizontalSubsampling;
    std::uint8_t verticalSubsampling;
    std::uint8_t elementSize;
    std::uint8_t elementStride;
};

// Only the first `planeCount` entries are meaningful; the rest are zero because the table leaves
// them out.
struct FormatGeometry
{
    std::uint8_t planeCount;
    std::array<PlaneGeometry, 3> planes;
};

constexpr PlaneGeometry kFull1{1, 1, 1, 1};
constexpr PlaneGeometry kFull2{1, 1, 2, 2};
constexpr PlaneGeometry kFull4{1, 1, 4, 4};
constexpr PlaneGeometry kFull8{1, 1, 8, 8};
constexpr PlaneGeometry kFull16{1, 1, 16, 16};
// Size and stride differ only here: each element has 3 bytes of data and the next one starts 4
// bytes on.
constexpr PlaneGeometry kFull3In4{1, 1, 3, 4};
constexpr PlaneGeometry kQuarter1{2, 2, 1, 1};
constexpr PlaneGeometry kQuarter2{2, 2, 2, 2};
constexpr PlaneGeometry kQuarter4{2, 2, 4, 4};
constexpr PlaneGeometry kHalfWidth1{2, 1, 1, 1};
// One element spans two pixels: a 1920 pixel YUYV row is 960 elements of 4 bytes, or 3840 bytes.
constexpr PlaneGeometry kHalfWidth4{2, 1, 4, 4};

// Plane geometry of pixel formats 1 to 20, indexed by format - 1.
constexpr std::array<FormatGeometry, 20> kFormats{{
    {1, {kFull4}},                           // 1 BGRA 8-bit
    {1, {kFull4}},                           // 2 BGRX 8-bit
    {1, {kFull4}},                           // 3 RGBA 8-bit
    {2, {kFull1, kQuarter2}},                // 4 NV12
    {3, {kFull1, kQuarter1, kQuarter1}},     // 5 I420
    {3, {kFull1, kHalfWidth1, kHalfWidth1}}, // 6 YUV 4:2:2, three planes
    {3, {kFull1, kFull1, kFull1}},           // 7 YUV 4:4:4, three planes
    {2, {kFull2, kQuarter4}},                // 8 P010
    {2, {kFull2, kQuarter4}},                // 9 P016
    {1, {kFull4}},                           // 10 R10G10B10A2
    {1, {kFull8}},                           // 11 RGBA 16-bit
    {1, {kFull8}},                           // 12 RGBA half float
    {1, {kFull16}},                          // 13 RGBA 32-bit float
    {1, {kHalfWidth4}},                      // 14 YUYV, two pixels in four bytes
    {1, {kHalfWidth4}},                      // 15 UYVY
    {2, {kFull2, kHalfWidth4}},              // 16 two-plane 16-bit 4:2:2
    {1, {kFull3In4}},                        // 17 BGR 24-bit
    {1, {kFull3In4}},                        // 18 RGB 24-bit
    {1, {kFull2}},                           // 19 single-plane 16-bit
    {1, {kFull2}},                           // 20 single-plane 16-bit
}};

} // namespace

OrvexRuntimeVideoFormatDescriptor DescribeVideoFormat(OrvexRuntimePixelFormat format, std::uint32_t width,
                                                      std::uint32_t height, OrvexRuntimeColorSpace colorSpace,
                                                      OrvexRuntimeColorRange colorRange,
                                                      OrvexRuntimeTransferFunction transferFunction) noexcept
{
    // Zeroed first, so plane records beyond the format's count stay empty.
    OrvexRuntimeVideoFormatDescriptor descriptor{};
    descriptor.size = sizeof(OrvexRuntimeVideoFormatDescriptor);
    descriptor.pixelFormat = format;
    descriptor.colorSpace = colorSpace;
    descriptor.colorRange = colorRange;
    descriptor.transferFunction = transferFunction;
    descriptor.width = width;
    descriptor.height = height;
    // Must come before the lookup, since 0 or 21 would index outside the table. The record
    // returned here has a plane count of 0, which IsValidGpuTextureFrame refuses.
    if (format < 1 || format > kFormats.size())
    {
        return descriptor;
    }
    const FormatGeometry& geometry = kFormats[format - 1];
    descriptor.planeCount = geometry.planeCount;
    for (std::uint32_t index = 0; index < geometry.planeCount; ++index)
    {
        const PlaneGeometry& plane = geometry.planes[index];
        OrvexRuntimeVideoPlaneFormat& out = descriptor.planes[index];
        out.size = sizeof(OrvexRuntimeVideoPlaneFormat);
        out.planeIndex = index;
        out.horizontalSubsampling = plane.horizontalSubsampling;
        out.verticalSubsampling = plane.verticalSubsampling;
        out.elementSize = plane.elementSize;
        out.elementStride = plane.elementStride;
    }
    return descriptor;
}

} // namespace Orvex::Native::Runtime::Av
