/*
 * Checks single rules of two validators: which synchronization a borrowed Direct3D 11 texture
 * frame may carry, and which frame regions lie outside the picture. The texture cases start from
 * one complete frame and vary its handle kind, flags and synchronization kind, so a refusal comes
 * from that combination. The region cases each put a single region into a layout for a 1920 by
 * 1080 frame.
 */
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VideoFrameValidation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using Orvex::Native::Runtime::Av::DescribeVideoFormat;
using Orvex::Native::Runtime::Av::IsValidGpuTextureFrame;
using Orvex::Native::Runtime::Av::ValidVideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameLayout;
using Orvex::Native::Runtime::Av::VideoFrameRegion;

// The value stays 0, and the frames built with it are still expected to pass. What makes a time
// usable is its size and a timebase with neither part zero, here 1/1000.
OrvexRuntimeMediaTime UsableTime()
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1000;
    return time;
}

// A complete one-plane Direct3D 11 frame of the given handle kind, flags and
// synchronization kind.
OrvexRuntimeGpuTextureFrameView Direct3DFrame(std::uint32_t handleKind, std::uint32_t flags, std::uint32_t syncKind)
{
    OrvexRuntimeGpuTextureFrameView frame{};
    frame.size = sizeof(frame);
    frame.format = DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 64, 32, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                       ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    frame.resource.size = sizeof(frame.resource);
    frame.resource.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
    frame.resource.handleKind = handleKind;
    frame.resource.handle = 0x40;
    frame.resource.flags = flags;
    frame.resource.deviceIdentity.size = sizeof(OrvexGpuDeviceIdentity);
    frame.resource.deviceIdentity.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
    frame.resource.planeCount = 1;
    frame.resource.planes[0].size = sizeof(OrvexGpuTexturePlane);
    // Plane 0 has to name the same handle as the resource, or the frame is refused whatever its
    // synchronization.
    frame.resource.planes[0].handle = frame.resource.handle;
    frame.synchronization.size = sizeof(frame.synchronization);
    frame.synchronization.kind = syncKind;
    frame.presentationTime = UsableTime();
    frame.duration = UsableTime();
    return frame;
}

// Handle kind 8 with the borrowed flag passes only with surface use. The last check shows that the
// rule hangs on the handle kind: kind 1 with the same flag passes with producer done.
TEST(IsValidGpuTextureFrameReview, BorrowedDirect3DHandlesNeedTheSurfaceUseGuard)
{
    struct Case
    {
        const char* name;
        std::uint32_t syncKind;
        bool valid;
    };
    const Case cases[] = {
        {"surface use", ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE, true},
        {"no synchronization", ORVEX_GPU_SYNCHRONIZATION_NONE, false},
        {"producer done", ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE, false},
        {"keyed mutex", 1, false},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(IsValidGpuTextureFrame(Direct3DFrame(8, ORVEX_GPU_TEXTURE_FLAG_BORROWED, entry.syncKind)),
                  entry.valid)
            << entry.name;
    }
    // A shared handle that is borrowed may say the producer is done with it.
    EXPECT_TRUE(IsValidGpuTextureFrame(
        Direct3DFrame(1, ORVEX_GPU_TEXTURE_FLAG_BORROWED, ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE)));
}

// In 32-bit arithmetic 1920 - 1930 gives 4294967286, which has room for a width of 1. For a start
// of 0xFFFFFFF0 the difference is 1936, so a width of 8 would fit as well.
TEST(ValidVideoFrameLayoutReview, RegionsStartingPastTheFrameEdgeAreRefused)
{
    // Past the edge, the room left (frame size - start) wraps around to a huge
    // value, so only the start check keeps these out.
    struct Case
    {
        const char* name;
        VideoFrameRegion region;
    };
    const Case cases[] = {
        {"x past the width", {1, 1930, 0, 1, 1}},
        {"y past the height", {1, 0, 1090, 1, 1}},
        {"x far past the width", {1, 0xFFFFFFF0u, 0, 8, 1}},
    };
    for (const Case& entry : cases)
    {
        VideoFrameLayout layout;
        layout.regions.push_back(entry.region);
        EXPECT_FALSE(ValidVideoFrameLayout(layout, 1920, 1080)) << entry.name;
    }
}

} // namespace
