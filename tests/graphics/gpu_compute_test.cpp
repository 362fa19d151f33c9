#include "runtime/graphics/PipelineLibrary.h"
#include "tests/graphics/support/GpuTestSupport.h"

#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::GpuTest;
namespace Graphics = Orvex::Native::Graphics;

// The push-constant block of the output conversion shader.
struct ConversionBlock
{
    std::uint32_t width, height, yStride, chromaStride, yOffset, uOffset, vOffset, interleaved;
    float y[4], u[4], v[4];
};
static_assert(sizeof(ConversionBlock) == 80);

class GpuCompute : public GpuTest
{
protected:
    std::shared_ptr<ComputePipeline> Conversion()
    {
        const Graphics::ShaderCatalogEntry* entry = Graphics::FindShader(Graphics::kOutputRgbToI420ComputeShader);
        EXPECT_NE(entry, nullptr);
        auto module = ShaderModule::Create(device, {entry->spirv, entry->spirvWords});
        EXPECT_TRUE(module);
        return module ? ComputePipeline::Create(device, *module) : nullptr;
    }
};

// The conversion shader with coefficients that pick one channel each (Y the red
// byte, Cb the green and Cr the blue average) shows that the dispatch reads the
// texture, the constants and writes the storage buffer, run by run.
TEST_F(GpuCompute, ADispatchReadsItsTextureAndConstantsAndWritesItsBuffer)
{
    constexpr std::uint32_t W = 11;
    constexpr std::uint32_t H = 3;
    auto texture = Texture::Create(device, kPixelFormatBGRA8Unorm, W, H, kTextureUsageShaderRead, StorageMode::Private);
    ASSERT_TRUE(texture);
    std::vector<std::uint8_t> texels(W * H * 4);
    for (std::uint32_t y = 0; y < H; ++y)
    {
        for (std::uint32_t x = 0; x < W; ++x)
        {
            std::uint8_t* p = texels.data() + (y * W + x) * 4;
            p[0] = 40;                                    // blue
            p[1] = static_cast<std::uint8_t>(8 * y);      // green
            p[2] = static_cast<std::uint8_t>(10 * x + y); // red
            p[3] = 255;
        }
    }
    ASSERT_TRUE(texture->Replace(texels, W * 4));
    ConversionBlock block{};
    block.width = W;
    block.height = H;
    block.yStride = 16;
    block.chromaStride = 8;
    block.uOffset = 16 * H;
    block.vOffset = block.uOffset + 8 * 2;
    block.y[0] = 1.0f;
    block.u[1] = 1.0f;
    block.v[2] = 1.0f;
    const std::uint32_t length = block.vOffset + 8 * 2;
    auto buffer = Buffer::Create(device, length, true);
    ASSERT_TRUE(buffer);
    std::memset(buffer->Contents(), 0xEE, length);
    auto pipeline = Conversion();
    ASSERT_TRUE(pipeline);

    const std::uint64_t before = device->Activity().dispatches;
    auto commands = CommandBuffer::Create(device);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&block);
    ASSERT_TRUE(commands->Dispatch(pipeline, {bytes, sizeof(block)}, texture, buffer, 1, 1, 1));
    commands->Commit();
    commands->WaitUntilCompleted();
    ASSERT_EQ(commands->Status(), kCommandBufferCompleted);
    EXPECT_EQ(device->Activity().dispatches, before + 1);

    const std::uint8_t* out = buffer->Contents();
    for (std::uint32_t y = 0; y < H; ++y)
    {
        for (std::uint32_t x = 0; x < W; ++x)
        {
            EXPECT_EQ(out[y * 16 + x], 10 * x + y) << x << "," << y;
        }
        // The second run's bytes past the width are zeros in the stride padding.
        for (std::uint32_t x = W; x < 16; ++x)
        {
            EXPECT_EQ(out[y * 16 + x], 0) << x << "," << y;
        }
    }
    // Chroma row 1 comes from row 2 taken twice (the read below the frame is clamped).
    EXPECT_EQ(out[block.uOffset + 0], 4);      // green of rows 0 and 1: (0 + 8) / 2
    EXPECT_EQ(out[block.uOffset + 8 + 0], 16); // row 2 twice
    EXPECT_EQ(out[block.vOffset + 5], 40);     // the last column averaged with itself
    EXPECT_EQ(out[block.vOffset + 6], 0);      // past the chroma width
}

TEST_F(GpuCompute, RefusesWhatItCannotRecord)
{
    auto texture = Texture::Create(device, kPixelFormatBGRA8Unorm, 4, 4,
                                   kTextureUsageRenderTarget | kTextureUsageShaderRead, StorageMode::Private);
    auto buffer = Buffer::Create(device, 256, true);
    auto pipeline = Conversion();
    ASSERT_TRUE(texture && buffer && pipeline);
    const std::vector<std::uint8_t> tooLong(ComputePipeline::kMaximumConstantBytes + 1);
    auto commands = CommandBuffer::Create(device);
    EXPECT_FALSE(commands->Dispatch(pipeline, tooLong, texture, buffer, 1, 1, 1));
    EXPECT_FALSE(commands->Dispatch(pipeline, {}, texture, nullptr, 1, 1, 1));
    EXPECT_FALSE(commands->Dispatch(nullptr, {}, texture, buffer, 1, 1, 1));
    commands->BeginRendering(texture, {0, 0, 0, 0});
    EXPECT_FALSE(commands->Dispatch(pipeline, {}, texture, buffer, 1, 1, 1)) << "a render pass is open";
    commands->EndRendering();
    auto other = Device::Create(0);
    ASSERT_TRUE(other);
    auto foreign = Buffer::Create(other, 256, true);
    EXPECT_FALSE(commands->Dispatch(pipeline, {}, texture, foreign, 1, 1, 1)) << "a buffer of another device";
    commands->Commit();
    commands->WaitUntilCompleted();
    EXPECT_EQ(commands->Status(), kCommandBufferCompleted);
}

} // namespace
