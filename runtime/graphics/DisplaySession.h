#pragma once

#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderTarget.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvex::Native::Graphics
{

class SceneRenderer;
class SourceFrameCache;
struct GraphicsTransitionSnapshot;
struct MotionDesignerRenderState;
struct SceneRenderState;

enum class DisplayPresentationState : std::uint32_t
{
    Detached = 0,
    Attached = 1,
    Rendered = 2,
    Presented = 3,
    Skipped = 4,
    Recovering = 5,
    Failed = 6,
};

// What a display reports about itself (a copy).
struct DisplayState
{
    std::uint64_t displayId = 0;
    std::wstring displayKey;
    std::uint32_t displayKind = 0;
    DisplayFeedDescriptor feed;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double contentsScale = 0.0;
    double secondScale = 0.0;
    std::uint64_t presentedFrames = 0;
    std::uint32_t resetOnPresent = 0;
    std::int32_t lastFailureCode = 0;
    std::uint64_t presentCount = 0;
    std::uint64_t presentTotalNanoseconds = 0;
    std::uint64_t presentLastNanoseconds = 0;
    std::uint64_t presentMaxNanoseconds = 0;
    std::uint64_t renderCount = 0;
    std::uint64_t renderTotalNanoseconds = 0;
    std::uint64_t renderLastNanoseconds = 0;
    std::uint64_t renderMaxNanoseconds = 0;
    std::uint64_t compositionTotalNanoseconds = 0;
    std::uint64_t compositionLastNanoseconds = 0;
    std::uint64_t compositionMaxNanoseconds = 0;
    std::uint64_t overlayTotalNanoseconds = 0;
    std::uint64_t overlayLastNanoseconds = 0;
    std::uint64_t overlayMaxNanoseconds = 0;
    std::uint64_t deviceRevision = 0;
    std::uint64_t resizeCount = 0;
    DisplayPresentationState state = DisplayPresentationState::Detached;
    bool attached = false;
    bool visible = false;
    // In `Presented` after a first present.
    bool presenting = false;
    DisplayRenderState lastRenderState;
};

// The last timings of a display and whether it shows, as the per-frame figures read them.
struct DisplayTimingFigures
{
    bool attached = false;
    bool visible = false;
    // The feed has a feed order.
    bool ordered = false;
    std::uint64_t renderLastNanoseconds = 0;
    std::uint64_t compositionLastNanoseconds = 0;
    std::uint64_t overlayLastNanoseconds = 0;
    std::uint64_t presentLastNanoseconds = 0;
};

// One acquired frame of a display: the target wrapping the drawable, the command buffer
// its drawing goes into and the context that gives the in-flight permit back. An empty
// frame (all null) means nothing is drawn this time.
struct DisplayFrame
{
    struct Context;
    std::shared_ptr<RenderTarget> target;
    std::shared_ptr<Platform::Gpu::CommandBuffer> commandBuffer;
    std::shared_ptr<Context> context;
};

// The picture of one host view. Drawables come from the view's display layer without
// ever blocking the render thread: they are fetched ahead on a worker, at most three
// frames are in flight, and a display with nothing ready skips the frame. View and layer
// changes run on the main queue. Every member runs on the render thread; the main
// queue, the fetch and the completion handlers meet the display only in its shared
// state.
class DisplaySession
{
public:
    struct Impl;

    explicit DisplaySession(DisplayAttachDescriptor descriptor);
    ~DisplaySession();
    DisplaySession(const DisplaySession&) = delete;
    DisplaySession& operator=(const DisplaySession&) = delete;

    std::uint64_t Id() const noexcept { return descriptor_.displayId; }
    std::uint32_t FeedKind() const noexcept { return descriptor_.feed.kind; }
    const DisplayAttachDescriptor& Descriptor() const noexcept { return descriptor_; }
    // What State() reports as its attached and visible flags, without copying it.
    bool Attached() const noexcept { return attached_; }
    bool Visible() const noexcept { return descriptor_.visible; }

    void Attach(GraphicsDevice& device);
    void Detach() noexcept;
    void UpdateContract(std::uint32_t displayKind, DisplayFeedDescriptor feed, double canvasCoverage);
    void Resize(GraphicsDevice& device, std::uint32_t width, std::uint32_t height, double contentsScale,
                double secondScale, bool visible);
    const std::shared_ptr<Impl>& ValidateAttached() const;

    void Render(GraphicsDevice& device, SceneRenderer& renderer, const SceneRenderState& state,
                SourceFrameCache* frameCache, const GraphicsTransitionSnapshot& snapshot,
                const MotionDesignerRenderState* designerState);
    DisplayFrame AcquireFrame(GraphicsDevice& device);
    void PresentFrame(GraphicsDevice& device, DisplayFrame frame);

    void MarkFailure(int nativeError) noexcept;
    void BeginDeviceRecovery() noexcept;
    DisplayState State() const noexcept;
    DisplayTimingFigures TimingFigures() const noexcept;

private:
    struct Timing
    {
        std::uint64_t count = 0;
        std::uint64_t total = 0;
        std::uint64_t last = 0;
        std::uint64_t max = 0;
        void Add(std::uint64_t nanoseconds) noexcept;
    };

    DisplayAttachDescriptor descriptor_;
    std::shared_ptr<Impl> impl_;
    std::uint64_t presentedFrames_ = 0;
    std::uint32_t resetOnPresent_ = 0;
    std::int32_t lastFailureCode_ = 0;
    Timing present_;
    Timing render_;
    Timing composition_;
    Timing overlay_;
    std::uint64_t deviceRevision_ = 0;
    std::uint64_t resizeCount_ = 0;
    DisplayPresentationState state_ = DisplayPresentationState::Detached;
    bool attached_ = false;
    bool firstPresentDone_ = false;
    DisplayRenderState lastRenderState_;
    // Render targets of the frames in flight, reused once their frame is over.
    std::array<std::shared_ptr<RenderTarget>, 4> frameTargets_;
    std::shared_ptr<RenderTarget> FreeFrameTarget();
};

} // namespace Orvex::Native::Graphics
