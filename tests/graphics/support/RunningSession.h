#pragma once

// A graphics session started at 60/1 on lavapipe whose render thread runs on virtual
// time, with headless views to attach displays to: tests step frames one by one and
// read what the session drew and reports.
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/graphics/support/LayeredScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Graphics
{

// A visible display of kind 2 on the view, showing `feed` at full canvas coverage.
inline Native::Graphics::DisplayAttachDescriptor HeadlessDisplay(Platform::Gpu::HeadlessView& view,
                                                                 Native::Graphics::DisplayFeedDescriptor feed,
                                                                 std::uint32_t width, std::uint32_t height)
{
    Native::Graphics::DisplayAttachDescriptor descriptor;
    descriptor.surfaceKind = 4;
    descriptor.nativeSurface = view.Handle();
    descriptor.displayKind = 2;
    descriptor.feed = std::move(feed);
    descriptor.width = width;
    descriptor.height = height;
    descriptor.canvasCoverage = 1.0;
    descriptor.visible = true;
    return descriptor;
}

// One BGRA frame of a single colour for the sink, with that sequence number.
inline OrvexRuntimeQueueAdmission SubmitSolidFrame(Native::Runtime::Av::IRuntimeVideoSink& sink, std::uint32_t width,
                                                   std::uint32_t height, std::array<std::uint8_t, 4> bgra,
                                                   std::uint64_t sequence)
{
    return SubmitCpuFrame(static_cast<Native::Graphics::SourceVideoSink&>(sink), ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width,
                          height, {SolidBgra(width, height, bgra)}, {width * 4}, sequence);
}

class RunningGraphicsSession : public ::testing::Test
{
protected:
    static constexpr std::int64_t kLongWait = 20'000;

    void SetUp() override
    {
        Native::Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        config.clearColor = {0.0F, 0.0F, 0.0F, 1.0F};
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    void TearDown() override
    {
        session.Stop();
        Platform::Gpu::WaitForQueuedBlocks();
    }

    // Renders the next frame, then lets everything it started finish: its GPU work and
    // presents, the drawable fetches and the main-queue blocks.
    void NextFrame()
    {
        const std::uint64_t next = session.RenderedFrames() + 1;
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock->Advance(Native::Graphics::FrameIntervalNanoseconds(60, 1));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
        Settle();
    }

    void Frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            NextFrame();
        }
    }

    void Settle()
    {
        if (const std::shared_ptr<Native::Graphics::GraphicsDeviceState> state = DeviceState())
        {
            state->device->WaitUntilIdle();
        }
        Platform::Gpu::WaitForQueuedBlocks();
    }

    // The state of the device the session renders with; empty while it has none.
    std::shared_ptr<Native::Graphics::GraphicsDeviceState> DeviceState() const
    {
        return std::static_pointer_cast<Native::Graphics::GraphicsDeviceState>(
            session.AcquireNativeGpuContext().deviceOwner);
    }

    std::uint64_t Attach(Native::Graphics::DisplayFeedDescriptor feed, std::uint32_t width = 16,
                         std::uint32_t height = 8)
    {
        views.push_back(Platform::Gpu::HeadlessView::Create(width, height));
        return session.AttachDisplay(HeadlessDisplay(*views.back(), std::move(feed), width, height));
    }

    // The image the newest layer of the display on views[index] shows.
    Platform::Gpu::PresentedImage Shown(std::size_t index) const
    {
        const auto layers = views.at(index)->Sublayers();
        return layers.empty() ? Platform::Gpu::PresentedImage{} : layers.back()->ReadPresentedImage();
    }

    // Frames until every display presented in one frame (each has its next drawable).
    void UntilAllPresentedInOneFrame()
    {
        for (int frame = 0; frame < 20; ++frame)
        {
            NextFrame();
            bool all = true;
            for (const Native::Graphics::DisplayState& display : session.Snapshot().displays)
            {
                all = all && display.state == Native::Graphics::DisplayPresentationState::Presented;
            }
            if (all)
            {
                return;
            }
        }
        FAIL() << "the displays did not present in one frame";
    }

    // Loses the next submission and renders until the session recovered from it; needs
    // a display, which reports the loss.
    void LoseTheDeviceAndRecover()
    {
        const std::uint64_t recoveries = session.Snapshot().deviceRecoveries;
        UntilAllPresentedInOneFrame();
        DeviceState()->device->FailNextSubmitAsLostForTesting();
        for (int frame = 0; frame < 3; ++frame)
        {
            NextFrame();
            if (session.Snapshot().deviceRecoveries != recoveries)
            {
                return;
            }
        }
        FAIL() << "the lost submission was never reported";
    }

    std::shared_ptr<Native::Graphics::VirtualRenderThreadClock> clock =
        std::make_shared<Native::Graphics::VirtualRenderThreadClock>();
    Native::Graphics::GraphicsSession session{clock};
    std::vector<std::shared_ptr<Platform::Gpu::HeadlessView>> views;
};

} // namespace Orvex::Tests::Graphics
