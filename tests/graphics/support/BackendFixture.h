/*
 * Builds a scene renderer backend on the test's graphics device and supplies what a test feeds it:
 * frame targets, solid textures and texture resources. A test gets a target from FrameTarget, lets
 * the backend record into that target's command buffer, then calls CommitAndWait before reading
 * pixels back, since recorded work does not run until it is committed. Colours are passed and
 * compared as BGRA bytes, while the clear colour is held as RGBA floats and converted by
 * ClearBgra.
 */
#pragma once

#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orvex::Tests::Graphics
{

// A GPU backend on the test device with frame targets that share one command buffer,
// as the render thread's frame does.
class BackendTest : public GraphicsDeviceTest
{
protected:
    // Ordered red, green, blue, alpha. The four values all differ, so a swapped channel shows up
    // in a comparison.
    static constexpr std::array<float, 4> kClear{0.2F, 0.4F, 0.6F, 1.0F};

    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        backend = std::make_unique<Native::Graphics::MetalSceneRendererBackend>(kClear);
    }

    void TearDown() override
    {
        // Released before the base teardown, which compares the validation error count, so an
        // error raised while the backend frees its GPU objects still fails the test.
        backend.reset();
        GraphicsDeviceTest::TearDown();
    }

    // An owned BGRA target with a fresh command buffer.
    std::unique_ptr<Native::Graphics::RenderTarget> FrameTarget(std::uint32_t width, std::uint32_t height,
                                                                std::uint32_t format = 80)
    {
        auto target = std::make_unique<Native::Graphics::RenderTarget>();
        target->CreateOwned(*device, format, width, height,
                            Platform::Gpu::kTextureUsageShaderRead | Platform::Gpu::kTextureUsageRenderTarget);
        // A new buffer for each target keeps its work apart from that of earlier targets, so
        // CommitAndWait runs exactly what was recorded for this one.
        target->SetCommandBuffer(Platform::Gpu::CommandBuffer::Create(device->Device()));
        return target;
    }

    static void CommitAndWait(const Native::Graphics::RenderTarget& target)
    {
        target.CommandBuffer()->Commit();
        target.CommandBuffer()->WaitUntilCompleted();
    }

    // A texture filled with one BGRA colour.
    std::shared_ptr<Platform::Gpu::Texture> SolidTexture(std::uint32_t width, std::uint32_t height,
                                                         std::array<std::uint8_t, 4> bgra)
    {
        auto texture = Platform::Gpu::Texture::Create(device->Device(), Platform::Gpu::kPixelFormatBGRA8Unorm, width,
                                                      height, Platform::Gpu::kTextureUsageShaderRead,
                                                      Platform::Gpu::StorageMode::Private);
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < width * height; ++i)
        {
            bytes.insert(bytes.end(), bgra.begin(), bgra.end());
        }
        // Rows are tightly packed: a 4 x 2 texture takes 32 bytes at 16 per row. A failed upload
        // marks the test as failed but still returns the texture.
        EXPECT_TRUE(texture->Replace(bytes, width * 4));
        return texture;
    }

    // A resource drawn straight from one texture.
    static Native::Graphics::SourceTextureResource TextureResource(std::shared_ptr<Platform::Gpu::Texture> texture)
    {
        Native::Graphics::SourceTextureResource resource;
        // The size is read before the pointer is moved into planes[0], because the move leaves
        // `texture` null.
        resource.width = texture->Width();
        resource.height = texture->Height();
        resource.planes[0] = std::move(texture);
        resource.planeCount = 1;
        resource.empty = false;
        return resource;
    }

    static std::array<std::uint8_t, 4> Pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                             std::uint32_t x, std::uint32_t y, std::uint32_t bytesPerPixel = 4)
    {
        // Expects rows without padding. With width 4, pixel (1, 1) starts at (1 * 4 + 1) * 4 =
        // byte 20. A larger bytesPerPixel changes only this offset; the first four bytes of the
        // pixel are returned.
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * bytesPerPixel;
        return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    }

    // The clear colour as BGRA bytes.
    static std::array<std::uint8_t, 4> ClearBgra()
    {
        // Rounds to the nearest byte, so a float just under a whole value is not cut down by one.
        // kClear gives {153, 102, 51, 255}.
        const auto byte = [](float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0F)); };
        return {byte(kClear[2]), byte(kClear[1]), byte(kClear[0]), byte(kClear[3])};
    }

    std::unique_ptr<Native::Graphics::MetalSceneRendererBackend> backend;
};

// Within `tolerance` per channel.
inline ::testing::AssertionResult NearPixel(const std::array<std::uint8_t, 4>& actual,
                                            const std::array<std::uint8_t, 4>& expected, int tolerance = 1)
{
    // Stops at the first channel that is too far off. A difference equal to the tolerance passes:
    // at 1, 100 against 101 is accepted and 100 against 102 is not.
    for (std::size_t i = 0; i < 4; ++i)
    {
        if (std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > tolerance)
        {
            return ::testing::AssertionFailure()
                   << "channel " << i << ": " << int(actual[i]) << " vs " << int(expected[i]) << " (got "
                   << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2]) << "," << int(actual[3]) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace Orvex::Tests::Graphics
