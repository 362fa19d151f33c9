#pragma once

// A graphics session on a virtual clock with one program display on a headless view,
// stepped one frame at a time: commit a render state, render the next frame, capture
// the program, wait until the GPU finished. For measuring and counting whole frames.

#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace Orvex::Tests::Graphics
{

class PacedProgramSession
{
public:
    PacedProgramSession(std::uint32_t width, std::uint32_t height, std::uint32_t rate, const std::wstring& streamId)
        : rate_(rate)
    {
        Native::Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = rate;
        config.frameRateDenominator = 1;
        session_.Start(config);
        view_ = Platform::Gpu::HeadlessView::Create(width, height);
        Native::Graphics::DisplayAttachDescriptor descriptor;
        descriptor.surfaceKind = 4;
        descriptor.nativeSurface = view_->Handle();
        descriptor.displayKind = 2;
        descriptor.feed.kind = 2;
        descriptor.width = width;
        descriptor.height = height;
        descriptor.canvasCoverage = 1.0;
        descriptor.visible = true;
        descriptor.displayKey = L"program";
        session_.AttachDisplay(descriptor);
        request_.feed.kind = 2;
        request_.streamId = streamId;
        request_.requesterId = streamId;
        request_.width = width;
        request_.height = height;
        const auto lease = session_.AcquireNativeGpuContext();
        device_ = std::static_pointer_cast<Native::Graphics::GraphicsDeviceState>(lease.deviceOwner);
    }
    ~PacedProgramSession() { session_.Stop(); }
    PacedProgramSession(const PacedProgramSession&) = delete;
    PacedProgramSession& operator=(const PacedProgramSession&) = delete;

    void Commit(Native::Graphics::SceneRenderState state) { session_.UpdateSceneRenderState(std::move(state)); }

    // Lets the render thread render its next frame (with any commit before it); true once
    // the frame was published.
    bool Render()
    {
        const std::uint64_t next = session_.RenderedFrames() + 1;
        while (!clock_->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock_->Advance(Native::Graphics::FrameIntervalNanoseconds(rate_, 1));
        return session_.WaitForPublishedFrame(next, 30000);
    }

    // Captures the program as a shared GPU frame (kept until the next capture).
    const Native::Graphics::GraphicsOutputVideoFrame& Capture()
    {
        frame_ = session_.CaptureOutputFrame(request_);
        return frame_;
    }

    // Waits until the GPU finished the frame's work and the display queues ran.
    void Finish()
    {
        device_->device->WaitUntilIdle();
        Platform::Gpu::WaitForQueuedBlocks();
    }

    Native::Graphics::GraphicsSession& Session() { return session_; }
    const Native::Graphics::GraphicsOutputFrameRequest& Request() const { return request_; }

private:
    std::uint32_t rate_;
    std::shared_ptr<Native::Graphics::VirtualRenderThreadClock> clock_ =
        std::make_shared<Native::Graphics::VirtualRenderThreadClock>();
    Native::Graphics::GraphicsSession session_{clock_};
    std::shared_ptr<Platform::Gpu::HeadlessView> view_;
    Native::Graphics::GraphicsOutputFrameRequest request_;
    Native::Graphics::GraphicsOutputVideoFrame frame_;
    std::shared_ptr<Native::Graphics::GraphicsDeviceState> device_;
};

} // namespace Orvex::Tests::Graphics
