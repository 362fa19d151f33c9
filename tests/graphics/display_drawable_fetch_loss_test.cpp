// A device loss that the fetch of a display's next drawable runs into (making the ring's
// next image submits work of the layer's own) still shows on the display, and the
// testing switch of a lost submission is taken only by work whose owner reports it.
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/DisplaySession.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/RunningSession.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;

class DisplayDrawableFetchLoss : public GraphicsDeviceTest
{
protected:
    void TearDown() override
    {
        Gpu::WaitForQueuedBlocks();
        GraphicsDeviceTest::TearDown();
    }

    DisplayAttachDescriptor Descriptor() const
    {
        DisplayAttachDescriptor descriptor = HeadlessDisplay(*view, {}, kWidth, kHeight);
        descriptor.displayId = 3;
        return descriptor;
    }

    void Settle()
    {
        device->Device()->WaitUntilIdle();
        Gpu::WaitForQueuedBlocks();
    }

    std::shared_ptr<Gpu::HeadlessView> view = Gpu::HeadlessView::Create(kWidth, kHeight);
};

TEST_F(DisplayDrawableFetchLoss, ALossTheFetchRunsIntoShowsOnTheNextFrame)
{
    DisplaySession display(Descriptor());
    display.Attach(*device);
    Gpu::WaitForQueuedBlocks();
    ASSERT_FALSE(display.AcquireFrame(*device).target) << "the first frame only starts the fetch";
    Settle();

    // This frame takes the ring's only image, so its fetch makes the second one while the
    // next submission is to fail: the image is not made, and the loss stays for the
    // frame's own command buffer, committed when the frame is dropped.
    device->Device()->FailNextSubmitAsLostForTesting();
    {
        DisplayFrame held = display.AcquireFrame(*device);
        ASSERT_TRUE(held.target);
        Gpu::WaitForQueuedBlocks();
    }
    Settle();

    EXPECT_EQ(ThrownBy([&] { display.AcquireFrame(*device); }), (Thrown{"The Metal display command failed.", 11}));
    EXPECT_EQ(display.State().state, DisplayPresentationState::Failed);
    EXPECT_EQ(display.State().lastFailureCode, 11);
}

TEST_F(DisplayDrawableFetchLoss, TheLayersOwnWorkFailsWhileALossIsArmedAndLeavesItArmed)
{
    const std::shared_ptr<Gpu::Device>& gpu = device->Device();
    const auto texture = [&] {
        return Gpu::Texture::Create(gpu, Gpu::kPixelFormatBGRA8Unorm, 4, 4, Gpu::kTextureUsageShaderRead,
                                    Gpu::StorageMode::Private);
    };
    const auto commit = [&] {
        auto commandBuffer = Gpu::CommandBuffer::Create(gpu);
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        return std::pair<std::uint32_t, std::uint32_t>{commandBuffer->Status(), commandBuffer->Error()};
    };
    auto uploaded = texture();
    ASSERT_TRUE(uploaded);

    gpu->FailNextSubmitAsLostForTesting();
    EXPECT_FALSE(texture()) << "a new texture's layout";
    EXPECT_FALSE(uploaded->Replace(std::vector<std::uint8_t>(64, 1), 16)) << "an upload";
    EXPECT_TRUE(uploaded->ReadBack().empty()) << "a readback";
    EXPECT_EQ(commit(), (std::pair<std::uint32_t, std::uint32_t>{Gpu::kCommandBufferError, Gpu::kCommandBufferErrorDeviceLost}));
    // Taken: everything works again.
    EXPECT_EQ(commit(), (std::pair<std::uint32_t, std::uint32_t>{Gpu::kCommandBufferCompleted, 0}));
    EXPECT_TRUE(texture());
}

} // namespace
