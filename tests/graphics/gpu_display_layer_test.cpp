/*
 * Exercises presentation without a real screen: a layer lends drawables, a command buffer fills
 * one, and its completion makes that image the shown one, which is read back as bytes. Further
 * tests cover how headless views own and resize layers and how the main queue orders its blocks.
 * The layer tests share a fixture whose Present() waits for completion, so results can be checked
 * as soon as it returns.
 */
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "tests/graphics/support/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

namespace Gpu = Orvex::Platform::Gpu;

class DisplayLayerTest : public GpuTest
{
protected:
    // The base set-up runs first because the layer is given its device. A layer lends nothing
    // until device, format and size are all set.
    void SetUp() override
    {
        GpuTest::SetUp();
        layer = Gpu::DisplayLayer::Create();
        layer->SetDevice(device);
        layer->SetPixelFormat(Gpu::kPixelFormatBGRA8Unorm);
        layer->SetDrawableSize(8, 4);
    }

    // Clears the drawable to the colour and presents it.
    void Present(const std::shared_ptr<Gpu::LayerDrawable>& drawable, const std::array<float, 4>& rgba)
    {
        auto commandBuffer = Gpu::CommandBuffer::Create(device);
        commandBuffer->BeginRendering(drawable->ImageTexture(), rgba);
        commandBuffer->EndRendering();
        // Registered before Commit so that the outcome of this submission decides whether the
        // drawable is shown.
        drawable->PresentOnCompletion(*commandBuffer);
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
    }

    std::shared_ptr<Gpu::DisplayLayer> layer;
};

// Nanoseconds on the steady clock, the scale on which the presented handler's time is compared
// below.
std::uint64_t Now()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

TEST_F(DisplayLayerTest, APresentedDrawableBecomesTheShownImageAndCallsItsHandlers)
{
    auto drawable = layer->NextDrawable();
    ASSERT_TRUE(drawable);
    EXPECT_EQ(drawable->ImageTexture()->Width(), 8u);
    EXPECT_EQ(drawable->ImageTexture()->Height(), 4u);
    std::atomic<std::uint64_t> presentedAt{0};
    drawable->AddPresentedHandler([&](std::uint64_t at) { presentedAt = at; });
    const std::uint64_t before = Now();
    Present(drawable, {1.0F, 0.0F, 0.0F, 1.0F});
    // The handler must have run by the time Present() returns, or presentedAt would still be 0 and
    // fall below the earlier reading.
    EXPECT_GE(presentedAt.load(), before);
    EXPECT_LE(presentedAt.load(), Now());

    const Gpu::PresentedImage image = layer->ReadPresentedImage();
    ASSERT_EQ(image.bytes.size(), 8u * 4u * 4u);
    EXPECT_EQ(image.presentedCount, 1u);
    // Bytes are in BGRA order, so a red clear reads back as 0, 0, 255, 255.
    EXPECT_EQ((std::array{image.bytes[0], image.bytes[1], image.bytes[2], image.bytes[3]}),
              (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST_F(DisplayLayerTest, AFailedCommandBufferShowsNothingAndFreesItsImage)
{
    auto first = layer->NextDrawable();
    Present(first, {0.0F, 1.0F, 0.0F, 1.0F});
    bool called = false;
    for (int i = 0; i < 2; ++i)
    {
        auto drawable = layer->NextDrawable();
        ASSERT_TRUE(drawable) << i;
        drawable->AddPresentedHandler([&](std::uint64_t) { called = true; });
        // Armed again in each round because the failure applies to a single submit, and only after
        // NextDrawable() so that no submit made there can use it up.
        device->FailNextSubmitAsLostForTesting();
        Present(drawable, {0.0F, 0.0F, 1.0F, 1.0F});
    }
    EXPECT_FALSE(called);
    const Gpu::PresentedImage image = layer->ReadPresentedImage();
    EXPECT_EQ(image.presentedCount, 1u);
    // Byte 1 is green in BGRA. The blue clears of the failed rounds would have left 0 here.
    EXPECT_EQ(image.bytes[1], 255) << "the green image is still shown";
}

TEST_F(DisplayLayerTest, TheRingLendsThreeImagesAndTakesBackOnesNeverPresented)
{
    std::vector<std::shared_ptr<Gpu::LayerDrawable>> lent;
    for (int i = 0; i < 3; ++i)
    {
        lent.push_back(layer->NextDrawable());
        ASSERT_TRUE(lent.back()) << i;
    }
    EXPECT_NE(lent[0]->ImageTexture(), lent[1]->ImageTexture());
    EXPECT_NE(lent[1]->ImageTexture(), lent[2]->ImageTexture());
    // Holds the texture itself so that it can be compared after its drawable is gone. With the
    // other two images still lent, the one just returned is the one handed out again.
    auto returned = lent[1]->ImageTexture();
    lent[1].reset();
    auto again = layer->NextDrawable();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ImageTexture(), returned);

    // An image of the old size is made anew once the size changed.
    again.reset();
    layer->SetDrawableSize(6, 2);
    auto resized = layer->NextDrawable();
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->ImageTexture()->Width(), 6u);
    EXPECT_EQ(resized->ImageTexture()->Height(), 2u);
}

TEST_F(DisplayLayerTest, NoDrawableWithoutADeviceASizeOrAFormat)
{
    // Each missing piece is tested alone: what the previous step left out is supplied before the
    // next one is taken away.
    auto bare = Gpu::DisplayLayer::Create();
    bare->SetDrawableSize(8, 4);
    bare->SetPixelFormat(Gpu::kPixelFormatBGRA8Unorm);
    EXPECT_FALSE(bare->NextDrawable()) << "no device";
    bare->SetDevice(device);
    bare->SetDrawableSize(0, 4);
    EXPECT_FALSE(bare->NextDrawable()) << "no width";
    bare->SetDrawableSize(8, 4);
    bare->SetPixelFormat(0);
    EXPECT_FALSE(bare->NextDrawable()) << "no format";
}

TEST(HeadlessViewTest, SublayersFollowTheViewAndMoveBetweenViews)
{
    auto view = Gpu::HeadlessView::Create(100, 50);
    EXPECT_EQ(view->LayerBounds(), Gpu::LayerRect{}) << "no layer yet";
    view->SetWantsLayer(true);
    EXPECT_EQ(view->LayerBounds(), (Gpu::LayerRect{0, 0, 100, 50}));
    EXPECT_EQ(Gpu::HeadlessView::FromHandle(view->Handle()), view);
    EXPECT_FALSE(Gpu::HeadlessView::FromHandle(nullptr));

    auto layer = Gpu::DisplayLayer::Create();
    layer->SetFrame(view->LayerBounds());
    // Only the width follows the view. Growing it from 100x50 to 200x80 makes the layer 200 wide
    // and leaves its height at 50.
    layer->SetAutoresizingMask(Gpu::kLayerWidthSizable);
    view->AddSublayer(layer);
    EXPECT_TRUE(layer->HasSuperlayer());
    view->SetSize(200, 80);
    EXPECT_EQ(layer->Properties().frame, (Gpu::LayerRect{0, 0, 200, 50})) << "only the width follows";

    auto other = Gpu::HeadlessView::Create(10, 10);
    other->SetWantsLayer(true);
    // A layer has one superlayer at a time, so adding it here also takes it out of the first view.
    other->AddSublayer(layer);
    EXPECT_TRUE(view->Sublayers().empty());
    ASSERT_EQ(other->Sublayers().size(), 1u);
    layer->RemoveFromSuperlayer();
    EXPECT_TRUE(other->Sublayers().empty());
    EXPECT_FALSE(layer->HasSuperlayer());
}

TEST(MainQueueTest, BlocksRunInOrderOnOneThreadAndWaitingCoversBlocksTheyQueue)
{
    std::vector<int> order;
    std::thread::id first;
    bool sameThread = true;
    for (int i = 0; i < 5; ++i)
    {
        // The index is captured by value because the block may run after the loop has moved on.
        // The other variables need no lock: the blocks run one after another on one thread, and
        // the test reads them after the wait.
        Gpu::PerformOnMainQueue([&, i] {
            if (i == 0)
            {
                first = std::this_thread::get_id();
            }
            sameThread = sameThread && first == std::this_thread::get_id();
            order.push_back(i);
            if (i == 4)
            {
                // Block 5 is queued from a worker that block 4 starts, so the wait has to follow
                // the chain from main queue to worker and back.
                Gpu::DispatchToWorker([&] { Gpu::PerformOnMainQueue([&] { order.push_back(5); }); });
            }
        });
    }
    Gpu::WaitForQueuedBlocks();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(sameThread);
}

} // namespace
} // namespace Orvex::Tests::Graphics
