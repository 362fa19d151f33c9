/*
 * Gives GPU output tests a Vulkan device per test and builds capture frames whose pixels the test
 * computes. SetUp creates the device, and TearDown lets it go idle before comparing the validation
 * error count with the one taken at the start. TextureFrame uploads the texels, creates an event
 * and packs both into a capture. Lease hands out the same device under the same identity, so that
 * a consumer can match a frame to its lease. Both use the device and can be called only after
 * SetUp succeeded.
 */
#pragma once

#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace Orvex::Tests::Output
{

namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Native::Output::OutputCaptureGpuTexture;
using Orvex::Native::Output::OutputVideoFrameCapture;

struct Rgb
{
    std::uint8_t r, g, b;
};

// Texture objects of this process on a real device, with the lease a reader or an
// encoder is given for it and one event per frame.
class TextureFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the device exists, so that errors raised by its creation count too.
        // Comparing with this value instead of zero keeps errors of earlier tests from failing
        // this one.
        validationErrorsBefore_ = Gpu::ValidationErrorCount();
        device = Gpu::Device::Create(0);
        ASSERT_TRUE(device) << "no Vulkan device (is VK_DRIVER_FILES set to lavapipe?)";
    }

    void TearDown() override
    {
        // GoogleTest still runs TearDown after a fatal failure in SetUp, and then there is no
        // device.
        if (device)
        {
            device->WaitUntilIdle();
        }
        EXPECT_EQ(Gpu::ValidationErrorCount(), validationErrorsBefore_) << Gpu::LastValidationMessage();
    }

    Orvex::Native::Core::GpuContextLease Lease() const
    {
        const Gpu::NativeHandles handles = device->Handles();
        Orvex::Native::Core::GpuContextLease lease;
        lease.context.size = sizeof(OrvexNativeGpuContext);
        lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
        lease.context.device = handles.device;
        lease.context.commandQueue = handles.queue;
        lease.context.adapter = Identity();
        lease.context.adapterToken = 1;
        lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
        // The handles above are raw. Sharing ownership of the device keeps them valid for as long
        // as the lease lives.
        lease.deviceOwner = device;
        return lease;
    }

    OrvexGpuDeviceIdentity Identity() const
    {
        OrvexGpuDeviceIdentity identity{};
        identity.size = sizeof(OrvexGpuDeviceIdentity);
        identity.backend = ORVEX_GPU_BACKEND_VULKAN;
        identity.registryId = device->Adapter().registryId;
        return identity;
    }

    // A texture frame whose pixels `color(x, y)` gives; its event reaches `value`
    // when `signal` is set. `event` receives the event.
    template <typename Color>
    OutputVideoFrameCapture TextureFrame(std::uint32_t width, std::uint32_t height, Color color, std::uint64_t value,
                                         bool signal, std::shared_ptr<Gpu::SharedEvent>* event = nullptr,
                                         std::uint32_t gpuFormat = Gpu::kPixelFormatBGRA8Unorm)
    {
        auto texture = Gpu::Texture::Create(device, gpuFormat, width, height, Gpu::kTextureUsageShaderRead,
                                            Gpu::StorageMode::Private);
        EXPECT_TRUE(texture);
        // Widened before multiplying, because the product of two 32-bit sizes could wrap. Four
        // bytes per pixel are assumed, so callers pass a four-byte format.
        std::vector<std::uint8_t> texels(std::size_t{width} * height * 4);
        // Any format other than RGBA8 is written in BGRA order and reported as BGRA8 below.
        const bool rgba = gpuFormat == Gpu::kPixelFormatRGBA8Unorm;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const Rgb c = color(x, y);
                // Rows are packed without padding: in a frame 8 wide, pixel (3, 1) starts at byte
                // (1 * 8 + 3) * 4 = 44.
                std::uint8_t* p = texels.data() + (std::size_t{y} * width + x) * 4;
                p[0] = rgba ? c.r : c.b;
                p[1] = c.g;
                p[2] = rgba ? c.b : c.r;
                p[3] = 255;
            }
        }
        EXPECT_TRUE(texture->Replace(texels, width * 4));
        auto produced = Gpu::SharedEvent::Create(device);
        // Without the signal a consumer waiting for `value` stays blocked until the test signals
        // the event it got through `event`.
        if (signal)
        {
            produced->Signal(value);
        }
        OutputVideoFrameCapture capture;
        capture.ownerId = L"session";
        capture.storage = OutputCaptureGpuTexture;
        capture.format.pixelFormat = rgba ? ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8 : ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        capture.format.width = width;
        capture.format.height = height;
        capture.gpuPixelFormat = gpuFormat;
        capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
        capture.gpuTexture.backend = ORVEX_GPU_BACKEND_VULKAN;
        capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
        capture.gpuTexture.handle = texture->Handle();
        capture.gpuTexture.deviceIdentity = Identity();
        capture.gpuTexture.planeCount = 1;
        capture.gpuTexture.planes[0].size = sizeof(OrvexGpuTexturePlane);
        capture.gpuTexture.planes[0].handle = texture->Handle();
        capture.gpuSync.size = sizeof(OrvexGpuSynchronizationPoint);
        capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
        capture.gpuSync.waitEvent = produced->Handle();
        capture.gpuSync.waitValue = value;
        // Must come before the move below, which leaves `produced` empty.
        if (event != nullptr)
        {
            *event = produced;
        }
        // The capture holds only raw handles of the texture and the event. This pair owns both, so
        // they live as long as some copy of the capture keeps it.
        capture.gpuLifetime =
            std::make_shared<std::pair<std::shared_ptr<Gpu::Texture>, std::shared_ptr<Gpu::SharedEvent>>>(
                std::move(texture), std::move(produced));
        return capture;
    }

    std::shared_ptr<Gpu::Device> device;

private:
    std::uint64_t validationErrorsBefore_ = 0;
};

} // namespace Orvex::Tests::Output
