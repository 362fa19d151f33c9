// The session's frame with displays on headless views: the order displays are drawn
// in, and the recovery of a lost device.
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;
constexpr std::int64_t kInterval = 16'666'666;
constexpr std::int64_t kLongWait = 20'000;

// A started session at 60/1 on virtual time whose device creations a test can make
// fail.
class GraphicsSessionFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    void TearDown() override
    {
        session.Stop();
        Gpu::WaitForQueuedBlocks();
    }

    void WaitUntilIdle()
    {
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
    }

    // Renders the next frame and waits for its GPU work and the display queues.
    void NextFrame()
    {
        const std::uint64_t next = session.RenderedFrames() + 1;
        WaitUntilIdle();
        clock->Advance(kInterval);
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
        Settle();
    }

    void Settle()
    {
        const Orvex::Native::Core::GpuContextLease lease = session.AcquireNativeGpuContext();
        if (const auto state = std::static_pointer_cast<GraphicsDeviceState>(lease.deviceOwner))
        {
            state->device->WaitUntilIdle();
        }
        Gpu::WaitForQueuedBlocks();
    }

    void FailNextSubmission()
    {
        const Orvex::Native::Core::GpuContextLease lease = session.AcquireNativeGpuContext();
        std::static_pointer_cast<GraphicsDeviceState>(lease.deviceOwner)->device->FailNextSubmitAsLostForTesting();
    }

    std::uint64_t Attach(std::optional<std::uint32_t> feedOrder)
    {
        views.push_back(Gpu::HeadlessView::Create(kWidth, kHeight));
        DisplayAttachDescriptor descriptor;
        descriptor.surfaceKind = 4;
        descriptor.nativeSurface = views.back()->Handle();
        descriptor.displayKind = 2;
        descriptor.feed.kind = 2;
        descriptor.feed.sourceId = L"layer";
        descriptor.feed.orderingWord = feedOrder ? MakeDisplayFeedOrderingWord(*feedOrder) : 0;
        descriptor.width = kWidth;
        descriptor.height = kHeight;
        descriptor.canvasCoverage = 1.0;
        descriptor.visible = true;
        descriptor.displayKey = L"display-" + std::to_wstring(views.size());
        return session.AttachDisplay(descriptor);
    }

    const DisplayState& StateOf(const GraphicsSessionSnapshot& snapshot, std::uint64_t id)
    {
        for (const DisplayState& display : snapshot.displays)
        {
            if (display.displayId == id)
            {
                return display;
            }
        }
        ADD_FAILURE() << "no display " << id;
        static const DisplayState none;
        return none;
    }

    // Frames until every display presented one.
    void UntilAllPresent()
    {
        for (int frame = 0; frame < 10; ++frame)
        {
            NextFrame();
            const GraphicsSessionSnapshot snapshot = session.Snapshot();
            bool all = true;
            for (const DisplayState& display : snapshot.displays)
            {
                all = all && display.presentCount > 0;
            }
            if (all)
            {
                return;
            }
        }
        FAIL() << "the displays did not present";
    }

    void UntilAllPresentedInOneFrame()
    {
        for (int frame = 0; frame < 20; ++frame)
        {
            NextFrame();
            bool all = true;
            for (const DisplayState& display : session.Snapshot().displays)
            {
                all = all && display.state == DisplayPresentationState::Presented;
            }
            if (all)
            {
                return;
            }
        }
        FAIL() << "the displays did not present in one frame";
    }

    // Fails one submission and renders frames until the session shows the loss (`shown`
    // holds for the snapshot after a frame); returns the snapshot taken before that frame.
    // The loss is armed only after a frame in which every display presented: a display
    // still waiting for a drawable skips its draw and would pass the loss on. Whichever
    // submission takes the switch (a display's frame, or the fetch of its next drawable)
    // reports it through that display.
    template <typename Shown>
    GraphicsSessionSnapshot UntilTheLossShows(Shown shown)
    {
        UntilAllPresentedInOneFrame();
        FailNextSubmission();
        GraphicsSessionSnapshot before = session.Snapshot();
        for (int frame = 0; frame < 3; ++frame)
        {
            NextFrame();
            GraphicsSessionSnapshot after = session.Snapshot();
            if (shown(after))
            {
                return before;
            }
            before = std::move(after);
        }
        ADD_FAILURE() << "the lost submission was never reported";
        return session.Snapshot();
    }

    // The displays, in id order, that the next lost submission reached. The display that
    // drew first in the frame after the loss was armed learns of it when its command
    // buffer completes and reports it on a later frame, which then recovers the device.
    std::vector<std::uint64_t> DisplaysThatSawTheLoss()
    {
        const std::uint64_t recoveries = session.Snapshot().deviceRecoveries;
        const GraphicsSessionSnapshot before = UntilTheLossShows(
            [&](const GraphicsSessionSnapshot& after) { return after.deviceRecoveries != recoveries; });
        std::vector<std::uint64_t> reached;
        for (const DisplayState& display : session.Snapshot().displays)
        {
            if (display.lastFailureCode == 11)
            {
                reached.push_back(display.displayId);
            }
            // The frame that recovered attached every display again and drew none after
            // the loss: a display drawn after its attach would have skipped a frame.
            EXPECT_EQ(display.renderCount, StateOf(before, display.displayId).renderCount) << display.displayId;
            EXPECT_EQ(display.state, DisplayPresentationState::Attached) << display.displayId;
        }
        return reached;
    }

    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    std::atomic<int> devicesCreated{0};
    std::atomic<bool> failDevices{false};
    GraphicsSession session{clock, [this](std::uint32_t adapter) -> std::unique_ptr<GraphicsDevice> {
                                ++devicesCreated;
                                if (failDevices)
                                {
                                    throw GraphicsException("The selected graphics adapter is unavailable.");
                                }
                                return GraphicsDevice::CreateHardware(adapter);
                            }};
    std::vector<std::shared_ptr<Gpu::HeadlessView>> views;
};

TEST_F(GraphicsSessionFrame, OrderedDisplaysDrawFirstAndALossStopsTheLaterOnes)
{
    // Ids 1, 2, 3 with orders 5, none, 2: drawn as 3, 1, 2.
    const std::uint64_t five = Attach(5);
    const std::uint64_t unordered = Attach(std::nullopt);
    const std::uint64_t two = Attach(2);
    UntilAllPresent();
    EXPECT_EQ(DisplaysThatSawTheLoss(), std::vector<std::uint64_t>{two});

    GraphicsSessionSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.deviceRecoveries, 1u);
    EXPECT_EQ(snapshot.gpuDeviceRevision, 2u);
    EXPECT_EQ(snapshot.deviceState, 1);
    EXPECT_EQ(devicesCreated.load(), 2);
    for (const std::uint64_t id : {five, unordered})
    {
        EXPECT_TRUE(StateOf(snapshot, id).attached) << id;
    }

    // Without the first one, the order 5 display comes before the unordered one.
    const std::shared_future<void> detached = session.DetachDisplay(two);
    NextFrame();
    detached.wait();
    UntilAllPresent();
    EXPECT_EQ(DisplaysThatSawTheLoss(), std::vector<std::uint64_t>{five});
    snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.deviceRecoveries, 2u);
    EXPECT_EQ(snapshot.gpuDeviceRevision, 3u);
}

TEST_F(GraphicsSessionFrame, ALostDeviceIsRetriedEvery60FramesAndFramesInBetweenDoNothing)
{
    Attach(std::nullopt);
    UntilAllPresent();
    std::atomic<int> callbackFrames{0};
    session.SetRuntimeFrameCallback(1, [&](std::uint64_t, double) {
        ++callbackFrames;
        return true;
    });
    NextFrame();
    ASSERT_EQ(callbackFrames.load(), 1);

    failDevices = true;
    // The display's submission is lost; the display reports it on a later frame and the
    // recovery cannot create a device.
    UntilTheLossShows([](const GraphicsSessionSnapshot& after) { return after.deviceState == 3; });
    GraphicsSessionSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.deviceState, 3);
    EXPECT_EQ(snapshot.deviceRecoveries, 0u);
    EXPECT_EQ(devicesCreated.load(), 2);
    EXPECT_FALSE(session.IsStarted()) << "a lost device is released";
    const int callbacksWhenLost = callbackFrames.load();

    // The next 59 frames do nothing at all: no device attempt, no callback.
    for (int frame = 0; frame < 59; ++frame)
    {
        NextFrame();
    }
    EXPECT_EQ(devicesCreated.load(), 2);
    EXPECT_EQ(callbackFrames.load(), callbacksWhenLost);
    // The 60th tries again and fails again.
    NextFrame();
    EXPECT_EQ(devicesCreated.load(), 3);

    // Once a device can be made again, the next retry recovers and frames resume.
    failDevices = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        NextFrame();
    }
    snapshot = session.Snapshot();
    EXPECT_EQ(devicesCreated.load(), 4);
    EXPECT_EQ(snapshot.deviceState, 1);
    EXPECT_EQ(snapshot.deviceRecoveries, 1u);
    EXPECT_EQ(snapshot.gpuDeviceRevision, 4u);
    EXPECT_GT(callbackFrames.load(), callbacksWhenLost);
    EXPECT_TRUE(StateOf(snapshot, snapshot.displays.front().displayId).attached);
}

} // namespace
