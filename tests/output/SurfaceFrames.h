/*
 * Draws test pictures into shared surfaces and describes them the way the output code receives
 * captures. SurfaceFrame allocates and fills a surface, publishes it if asked, has SurfaceCapture
 * describe it and adds the times. SurfaceCapture copies its device identity from StandInLease, so
 * a frame and a lease handed to the same session name one device. The capture owns its surface,
 * which lives as long as a copy of the capture does.
 */
#pragma once

// Program frames on published shared surfaces, with a GPU lease that names a stand-in
// device: what the software encoder takes without a Vulkan device.

#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <memory>
#include <string>

namespace Orvex::Tests::Output
{

// Only its address is used. Being inline, it has the same address in every translation unit, so
// all leases agree on the device.
inline int g_surfaceDeviceStandIn = 0;

inline Orvex::Native::Core::GpuContextLease StandInLease()
{
    Orvex::Native::Core::GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
    // Device and queue point to a plain int. They are non-null and can be compared, but must never
    // reach a Vulkan call.
    lease.context.device = &g_surfaceDeviceStandIn;
    lease.context.commandQueue = &g_surfaceDeviceStandIn;
    lease.context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    lease.context.adapter.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.adapter.registryId = 0x77;
    lease.context.adapterToken = 1;
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
    // Gives the lease a non-null owner, though there is no device to keep alive.
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

// The capture of a published BGRA surface of the stand-in device, not yet stamped
// with a time.
inline Orvex::Native::Output::OutputVideoFrameCapture
SurfaceCapture(std::shared_ptr<Orvex::Platform::Gpu::Surface> surface, std::wstring ownerId = {})
{
    namespace Gpu = Orvex::Platform::Gpu;
    // The surface must not be null. Its properties and id are read before it is moved into the
    // capture at the end.
    const Gpu::SurfaceProperties properties = surface->Properties();
    Orvex::Native::Output::OutputVideoFrameCapture capture;
    capture.ownerId = std::move(ownerId);
    capture.storage = Orvex::Native::Output::OutputCaptureGpuTexture;
    capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    capture.format.width = properties.width;
    capture.format.height = properties.height;
    capture.gpuPixelFormat = Gpu::kPixelFormatBGRA8Unorm;
    capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
    capture.gpuTexture.backend = ORVEX_GPU_BACKEND_VULKAN;
    capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    capture.gpuTexture.handle = surface->Id();
    capture.gpuTexture.planeCount = 1;
    capture.gpuTexture.deviceIdentity = StandInLease().context.adapter;
    capture.gpuSync.size = sizeof(OrvexGpuSynchronizationPoint);
    capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    capture.gpuSync.waitEvent = 1;
    // The reader waits for the value 1, the one passed to Publish in SurfaceFrame and in
    // FrameSource::PublishHeld. Change all three together, or a frame never counts as finished.
    capture.gpuSync.waitValue = 1;
    capture.gpuLifetime = std::move(surface);
    return capture;
}

// A moving BGRA picture on a surface, published when `publish` is set, stamped as
// frame `index` at 30 frames per second.
inline Orvex::Native::Output::OutputVideoFrameCapture SurfaceFrame(std::uint32_t width, std::uint32_t height,
                                                                   std::uint64_t index, bool publish = true,
                                                                   std::wstring ownerId = L"recording-1")
{
    namespace Gpu = Orvex::Platform::Gpu;
    // A row may be longer than width * 4 because of the alignment, so pixel addresses below step
    // by rowBytes.
    const std::uint64_t rowBytes = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
    auto surface = Gpu::Surface::Create(
        {width, height, 4, rowBytes, Gpu::AlignSurfaceAllocationSize(rowBytes * height), Gpu::kPixelFormatBGRA8Unorm});
    std::uint8_t* data = surface->PlaneData(0);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            std::uint8_t* p = data + y * rowBytes + x * 4;
            // Blue shifts by four per frame and wraps at 256: x = 250 in frame 2 gives 258, stored
            // as 2. Neighbouring frames therefore differ, and the encoder has motion to work on.
            p[0] = static_cast<std::uint8_t>(x + index * 4);
            p[1] = static_cast<std::uint8_t>(y * 2);
            p[2] = static_cast<std::uint8_t>((x ^ y) + index);
            p[3] = 255;
        }
    }
    // Publishing comes after the last pixel is written, since it tells readers that the picture is
    // complete.
    if (publish)
    {
        surface->Publish(1);
    }
    Orvex::Native::Output::OutputVideoFrameCapture capture = SurfaceCapture(std::move(surface), std::move(ownerId));
    // The time is the index in thirtieths of a second: frame 45 lies at 1.5 s. Each frame lasts
    // one such unit.
    capture.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(index), 1, 30, 0, 0};
    capture.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
    return capture;
}

} // namespace Orvex::Tests::Output
