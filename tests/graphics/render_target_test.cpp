/*
 * Exercises RenderTarget through four ways of giving it a texture: owned, shared through a
 * surface, wrapped from an existing texture and taken from a drawable. Accepted requests are read
 * back through the getters, while refused ones are compared as a pair of message and native error
 * number. A refusal must also leave the target holding what it held before. The last test follows
 * the state a target carries after creation, where a content flag and the status of the attached
 * command buffer together decide ContentComplete().
 */
#include "runtime/graphics/RenderTarget.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

constexpr std::uint64_t kRenderUsage = Gpu::kTextureUsageRenderTarget | Gpu::kTextureUsageShaderRead;

class RenderTargets : public GraphicsDeviceTest
{
};

TEST_F(RenderTargets, SharedTargetsDescribeTheirSurfaceByFormat)
{
    struct Case
    {
        std::uint32_t format;
        std::uint32_t bytesPerElement;
        std::uint32_t surfaceFormat;
    };
    // Only formats 80 and 81 expect a non-zero surface format; the others still get a surface,
    // with 0 in that field. A width of 33 gives rows of 132, 264 or 528 bytes before alignment,
    // for 4, 8 and 16 bytes per element.
    for (const Case& c : {Case{80, 4, 0x42475241}, Case{81, 4, 0x42475241}, Case{70, 4, 0}, Case{90, 4, 0},
                          Case{115, 8, 0}, Case{110, 8, 0}, Case{125, 16, 0}})
    {
        RenderTarget target;
        target.CreateOwnedShared(*device, c.format, 33, 5, kRenderUsage);
        ASSERT_TRUE(target.IsShared()) << c.format;
        const auto properties = target.Surface()->Properties();
        EXPECT_EQ(properties.pixelFormat, c.surfaceFormat) << c.format;
        EXPECT_EQ(properties.bytesPerElement, c.bytesPerElement) << c.format;
        EXPECT_EQ(properties.bytesPerRow, Gpu::AlignSurfaceBytesPerRow(33ULL * c.bytesPerElement)) << c.format;
        EXPECT_EQ(properties.width, 33u);
        EXPECT_EQ(properties.height, 5u);
        EXPECT_NE(target.SurfaceId(), 0u);
        // The id alone must lead back to the very same surface object, not to an equal copy.
        EXPECT_EQ(Gpu::Surface::Lookup(target.SurfaceId()), target.Surface());
        EXPECT_EQ(target.Format(), c.format);
    }
}

TEST_F(RenderTargets, RefusesSharedRequestsThatCannotBeBuilt)
{
    RenderTarget target;
    // At 16 bytes per element one row takes 2^30 * 16 = 2^34 bytes, more than 32 bits can hold, so
    // a single row is enough to be too large.
    EXPECT_EQ(ThrownBy([&] { target.CreateOwnedShared(*device, 125, 1U << 30, 1, kRenderUsage); }),
              (Thrown{"The requested Metal shared render target is too large.", 84}));
    EXPECT_EQ(ThrownBy([&] { target.CreateOwnedShared(*device, 10, 4, 4, kRenderUsage); }),
              (Thrown{"The requested Metal shared render-target format is unsupported.", 0}));
    // A usage without the render-target bit and a zero width share one message, whereas format 10
    // above is refused with a message of its own.
    EXPECT_EQ(ThrownBy([&] { target.CreateOwnedShared(*device, 80, 4, 4, Gpu::kTextureUsageShaderRead); }),
              (Thrown{"A shared Metal render target requires a valid format and usage.", 0}));
    EXPECT_EQ(ThrownBy([&] { target.CreateOwnedShared(*device, 80, 0, 4, kRenderUsage); }),
              (Thrown{"A shared Metal render target requires a valid format and usage.", 0}));
    EXPECT_FALSE(target.Texture());
}

TEST_F(RenderTargets, OwnedTargetsCheckUsageBeforeAllocatingAndFailUnderMemoryPressure)
{
    RenderTarget target;
    target.CreateOwned(*device, 80, 16, 16, kRenderUsage);
    const auto kept = target.Texture();
    const std::uint64_t allocated = device->Device()->AllocatedBytes();
    // A refused request leaves the target as it was.
    EXPECT_EQ(ThrownBy([&] { target.CreateOwned(*device, 80, 16, 16, Gpu::kTextureUsageShaderRead); }),
              (Thrown{"A Metal owned render target requires a valid format and usage.", 0}));
    // An unchanged byte count shows that the usage check comes before the allocation.
    EXPECT_EQ(device->Device()->AllocatedBytes(), allocated);
    EXPECT_EQ(target.Texture(), kept);
    // The limit equals what is already allocated, so whatever the next two calls need goes beyond
    // it. It has to be set after the first target exists.
    device->Device()->SetWorkingSetLimitForTesting(allocated);
    EXPECT_EQ(ThrownBy([&] { target.CreateOwned(*device, 80, 64, 64, kRenderUsage); }),
              (Thrown{"A Metal owned render target could not be allocated.", 12}));
    EXPECT_EQ(ThrownBy([&] { target.CreateOwnedShared(*device, 80, 64, 64, kRenderUsage); }),
              (Thrown{"A shared Metal render target could not be created.", 12}));
    EXPECT_EQ(target.Texture(), kept);
}

TEST_F(RenderTargets, TakesOnlyTexturesOfItsOwnDevice)
{
    auto other = GraphicsDevice::CreateHardware(0);
    // Format, size and usage are all acceptable here, which leaves the owning device as the reason
    // for the refusal.
    auto foreign =
        Gpu::Texture::Create(other->Device(), 80, 8, 8, kRenderUsage, Gpu::StorageMode::Private);
    RenderTarget target;
    EXPECT_EQ(ThrownBy([&] { target.CreateFromTexture(*device, foreign); }),
              (Thrown{"A Metal render target requires a same-device 2D texture.", 0}));
    // A drawable that carries no texture is refused; the one below differs in having a texture of
    // the right device.
    EXPECT_EQ(ThrownBy([&] { target.CreateFromDrawable(*device, std::make_shared<Drawable>()); }),
              (Thrown{"A Metal render target requires a valid drawable.", 0}));
    auto drawable = std::make_shared<Drawable>();
    drawable->texture = Gpu::Texture::Create(device->Device(), 80, 12, 6, kRenderUsage, Gpu::StorageMode::Private);
    target.CreateFromDrawable(*device, drawable);
    EXPECT_EQ(target.DrawableObject(), drawable);
    EXPECT_EQ(target.Width(), 12u);
    EXPECT_EQ(target.Height(), 6u);
    EXPECT_FALSE(target.IsShared());
    EXPECT_EQ(target.SurfaceId(), 0u);
}

TEST_F(RenderTargets, CountsPublicationValuesAndJudgesContentByTheCommandBuffer)
{
    RenderTarget empty;
    // Without a texture there is nothing to publish, so advancing returns 0 and does not count. A
    // created target starts at 1.
    EXPECT_EQ(empty.AdvancePublicationValue(), 0u);
    EXPECT_EQ(empty.PublicationValue(), 0u);
    EXPECT_FALSE(empty.ContentComplete());
    EXPECT_EQ(empty.Format(), 0u);

    RenderTarget shared;
    shared.CreateOwnedShared(*device, 80, 4, 4, kRenderUsage);
    EXPECT_EQ(shared.AdvancePublicationValue(), 1u);
    EXPECT_EQ(shared.AdvancePublicationValue(), 2u);
    EXPECT_FALSE(shared.ContentComplete());
    shared.SetContentComplete(true);
    EXPECT_TRUE(shared.ContentComplete());

    // Content of a frame whose command buffer failed is not complete.
    shared.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
    // A buffer that has not failed does not withdraw the flag set above.
    EXPECT_TRUE(shared.ContentComplete());
    // The failure hits the next submit, so it must be armed before the commit.
    device->Device()->FailNextSubmitAsLostForTesting();
    shared.CommitDiscardedCommands();
    shared.CommandBuffer()->WaitUntilCompleted();
    EXPECT_EQ(shared.CommandBuffer()->Status(), Gpu::kCommandBufferError);
    // The flag was not cleared by the test; the error status alone overrides it.
    EXPECT_FALSE(shared.ContentComplete());

    // Discarded commands are committed once; a committed buffer is left alone.
    shared.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
    shared.CommitDiscardedCommands();
    // The buffer may already have moved on to a later state, so the test only rules out the state
    // before the commit.
    EXPECT_NE(shared.CommandBuffer()->Status(), Gpu::kCommandBufferNotEnqueued);
    shared.CommitDiscardedCommands();
    shared.CommandBuffer()->WaitUntilCompleted();
    EXPECT_EQ(shared.CommandBuffer()->Status(), Gpu::kCommandBufferCompleted);
    shared.Release();
    EXPECT_FALSE(shared.Texture());
}

} // namespace
