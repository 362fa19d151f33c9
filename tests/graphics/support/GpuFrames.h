/*
 * Fills the runtime's records for a frame held in a GPU texture. Each record starts zeroed and
 * gets its own size, and GpuFrame uses MediaTime for its timestamps. No texture is created or
 * owned here: the handle is just a number copied into the view.
 */
#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/VideoFormat.h"

#include <cstdint>

namespace Orvex::Tests::Graphics
{

// The timebase of 1 / 1,000,000,000 makes `value` a count of nanoseconds: 16'666'666 is about
// 16.67 ms, one frame at 60 per second.
inline OrvexRuntimeMediaTime MediaTime(std::int64_t value, std::uint32_t flags = 0)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = value;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1'000'000'000;
    time.flags = flags;
    return time;
}

// A GPU frame view of a format and size with one resource of `handleKind`.
inline OrvexRuntimeGpuTextureFrameView GpuFrame(OrvexRuntimePixelFormat format, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t handleKind, std::uint64_t handle,
                                                std::uint64_t registryId, std::uint32_t planeCount = 1)
{
    OrvexRuntimeGpuTextureFrameView view{};
    view.size = sizeof(view);
    view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(format, width, height, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                                                  ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                                                  ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    OrvexGpuTextureResource& resource = view.resource;
    resource.size = sizeof(resource);
    resource.backend = ORVEX_GPU_BACKEND_VULKAN;
    resource.handleKind = handleKind;
    resource.handle = handle;
    resource.deviceIdentity = {32, ORVEX_GPU_BACKEND_VULKAN, 0, registryId, 0};
    resource.planeCount = planeCount;
    // All planes carry the resource's own handle and differ by planeIndex: a planeCount of 2 gives
    // planes 0 and 1. The count must fit the record's fixed plane array.
    for (std::uint32_t i = 0; i < planeCount; ++i)
    {
        resource.planes[i].size = sizeof(OrvexGpuTexturePlane);
        resource.planes[i].handle = handle;
        resource.planes[i].planeIndex = i;
    }
    // Apart from its size the synchronization point stays zeroed.
    view.synchronization.size = sizeof(OrvexGpuSynchronizationPoint);
    view.presentationTime = MediaTime(1'000'000);
    view.duration = MediaTime(16'666'666);
    return view;
}

} // namespace Orvex::Tests::Graphics
