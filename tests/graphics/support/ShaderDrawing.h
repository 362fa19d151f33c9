#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{

// A pixel as 8-bit RGBA values; -1 in an expectation means any value.
using Rgba8 = std::array<int, 4>;

// Deterministic bytes for test pictures.
inline std::vector<std::uint8_t> NoiseBytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
    {
        seed = seed * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// A 0..1 value as the 8-bit value a unorm target stores.
inline int UnitByte(float v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F));
}

// Every pixel within `tolerance` per channel of the expectation at its position; reports
// the first few mismatches.
inline void ExpectPixels(const std::vector<Rgba8>& pixels, std::uint32_t width, std::uint32_t height, int tolerance,
                         const std::function<Rgba8(std::uint32_t, std::uint32_t)>& expected, const std::string& name)
{
    int mismatches = 0;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const Rgba8 want = expected(x, y);
            const Rgba8 got = pixels[static_cast<std::size_t>(y) * width + x];
            for (int c = 0; c < 4; ++c)
            {
                if (want[c] >= 0 && std::abs(want[c] - got[c]) > tolerance && mismatches++ < 5)
                {
                    ADD_FAILURE() << name << " at (" << x << ", " << y << ") channel " << c << ": " << got[c]
                                  << " instead of " << want[c];
                }
            }
        }
    }
}

// Texture coordinates of the top-left, top-right, bottom-left and bottom-right corners.
using QuadCorners = std::array<std::array<float, 2>, 4>;
inline constexpr QuadCorners kUprightCorners{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};

// One full-target draw of a compositor shader.
struct ShaderDraw
{
    std::uint32_t shader = 0;
    const void* constants = nullptr;
    std::size_t constantBytes = 0;
    std::uint32_t parameterIndex = 0;
    std::vector<std::shared_ptr<Platform::Gpu::Texture>> textures;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    QuadCorners corners = kUprightCorners;
    std::uint32_t blendMode = Native::Graphics::kBlendReplace;
    std::uint32_t targetFormat = Platform::Gpu::kPixelFormatBGRA8Unorm;
};

// A graphics device with a frame encoder that draws shaders into fresh targets and reads
// their pixels back.
class ShaderDrawingTest : public GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        encoder = std::make_unique<Native::Graphics::FrameEncoder>(*device);
    }
    void TearDown() override
    {
        encoder.reset();
        GraphicsDeviceTest::TearDown();
    }

    std::shared_ptr<Platform::Gpu::Texture> Upload(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& bytes)
    {
        auto texture = Platform::Gpu::Texture::Create(device->Device(), format, width, height,
                                                      Platform::Gpu::kTextureUsageShaderRead,
                                                      Platform::Gpu::StorageMode::Private);
        EXPECT_TRUE(texture && texture->Replace(bytes, static_cast<std::uint32_t>(bytes.size() / height)));
        return texture;
    }

    // Draws into a target of the draw's format cleared to transparent black and waits.
    std::shared_ptr<Native::Graphics::RenderTarget> DrawIntoTarget(const ShaderDraw& draw)
    {
        namespace Gpu = Platform::Gpu;
        auto owned = std::make_shared<Native::Graphics::RenderTarget>();
        Native::Graphics::RenderTarget& target = *owned;
        target.CreateOwned(*device, draw.targetFormat, draw.width, draw.height,
                           Gpu::kTextureUsageRenderTarget | Gpu::kTextureUsageShaderRead);
        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        encoder->Begin(target, {0, 0, 0, 0});
        Native::Graphics::CompositorDrawRequest request;
        const float positions[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (std::size_t i = 0; i < 4; ++i)
        {
            request.vertices[i] = {positions[i][0], positions[i][1], draw.corners[i][0], draw.corners[i][1]};
        }
        request.shader = draw.shader;
        request.blendMode = draw.blendMode;
        request.fragmentParameters = draw.constants;
        request.fragmentParameterLength = draw.constantBytes;
        request.fragmentParameterIndex = draw.parameterIndex;
        for (const auto& texture : draw.textures)
        {
            request.sourceTextures[request.sourceTextureCount++] = texture;
        }
        encoder->Draw(request);
        encoder->Submit();
        target.CommandBuffer()->Commit();
        target.CommandBuffer()->WaitUntilCompleted();
        return owned;
    }

    // Draws into a BGRA target; the pixels come back as RGBA.
    std::vector<Rgba8> DrawShader(const ShaderDraw& draw)
    {
        const auto bytes = DrawIntoTarget(draw)->Texture()->ReadBack();
        std::vector<Rgba8> pixels(static_cast<std::size_t>(draw.width) * draw.height);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            pixels[i] = {bytes[i * 4 + 2], bytes[i * 4 + 1], bytes[i * 4], bytes[i * 4 + 3]};
        }
        return pixels;
    }

    std::unique_ptr<Native::Graphics::FrameEncoder> encoder;
};

} // namespace Orvex::Tests::Graphics
