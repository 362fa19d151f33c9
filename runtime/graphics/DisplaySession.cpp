/*
 * Shows rendered frames in a host view or an X11 window through a GPU display layer. AcquireFrame
 * takes one of three permits and an image that a worker fetched earlier, Render draws into it, and
 * PresentFrame commits the command buffer, whose completion handler returns the permit. Impl holds
 * what is shared with the main queue, the worker and the GPU handlers, and can outlive the
 * attachment while a callback still holds it. A GPU failure is left in Impl and thrown by a later
 * AcquireFrame. Attach has to come first: Resize, AcquireFrame, Render and PresentFrame throw
 * without it.
 */
#include "runtime/graphics/DisplaySession.h"

#include "foundation/memory/RecyclingAllocator.h"
#include "platform-linux/display/X11WindowPresenter.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/SceneRenderer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <semaphore>
#include <syslog.h>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// With this kind nativeSurface is a view handle; with the next one its pointer value is itself the
// window id.
constexpr std::uint32_t kHostViewSurfaceKind = 4;
constexpr std::uint32_t kX11WindowSurfaceKind = 5;
// Sizes both the permit semaphore and the layer's drawable count, so the two stay equal.
constexpr std::uint32_t kFramesInFlight = 3;
// Presents number 0, 300, 600 and so on are timed in the log, which keeps handlers and log lines
// few.
constexpr std::uint64_t kTimingSampleInterval = 300;

std::uint64_t SteadyNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool InformationalLoggingOn()
{
    // setlogmask(0) returns the current mask and leaves it unchanged.
    return (setlogmask(0) & LOG_MASK(LOG_INFO)) != 0;
}

// Both times become double before the subtraction, so a reversed pair gives a negative figure
// instead of wrapping: 1,000,000 minus 3,000,000 gives -2.0.
double Milliseconds(std::uint64_t later, std::uint64_t earlier)
{
    return (static_cast<double>(later) - static_cast<double>(earlier)) / 1'000'000.0;
}

} // namespace

// Callbacks capture this by shared_ptr, so it must not refer back to the session, which may be
// detached or gone when they run. They look at alive to learn that.
struct DisplaySession::Impl
{
    Core::GpuContextLease context;
    std::shared_ptr<Gpu::HeadlessView> view;
    std::shared_ptr<Gpu::DisplayLayer> layer;
    // One permit covers a frame from AcquireFrame until its command buffer completed or the frame
    // was given up. A release too many or too few would break the limit for the rest of the
    // attachment.
    std::counting_semaphore<kFramesInFlight> inFlight{kFramesInFlight};
    // Zero means no failure. GPU handlers and the window path store a code here, and AcquireFrame
    // swaps it back to zero as it throws.
    std::atomic<std::int32_t> failureCode{0};

    // Guards the fields from nextDrawable to firstFramePresented once Attach has handed the Impl
    // to other threads. The context, view, layer and window pointers are set before that and then
    // only read.
    std::mutex mutex;
    std::shared_ptr<Gpu::LayerDrawable> nextDrawable;
    // Goes up when the size or visibility changes and on Detach, so that a fetch started before
    // the change can tell that its image is out of date.
    std::uint64_t drawableGeneration = 0;
    bool alive = true;
    bool layerInstalled = false;
    bool drawableRequestInFlight = false;
    // True from a Resize until its main-queue layout ran. Meanwhile AcquireFrame hands out no
    // image and starts no fetch, as the layer still has its old size.
    bool layoutUpdatePending = false;
    double drawableWidth = 0.0;
    double drawableHeight = 0.0;
    double contentsScale = 1.0;
    bool visible = false;
    bool firstFramePresented = false;

    // A window display keeps its own view for the layer and puts every image that
    // became the shown one into the window from the main queue.
    std::shared_ptr<Platform::Display::X11WindowPresenter> window;
    // Has no lock because only PutShownImageIntoWindow uses it, and that runs on the main queue.
    std::uint64_t windowPresentedCount = 0;

    // The lock covers only the test of alive, so reading the image back and putting it into the
    // window hold up no other thread.
    void PutShownImageIntoWindow()
    {
        {
            std::lock_guard guard(mutex);
            if (!alive || !window)
            {
                return;
            }
        }
        // This test avoids a needless read-back when several calls are queued. With images 7 and 8
        // shown, the first call may read image 8 and put it; the second then finds 8 <= 8 and
        // returns.
        if (layer->PresentedCount() <= windowPresentedCount)
        {
            return;
        }
        const Gpu::PresentedImage image = layer->ReadPresentedImage();
        if (image.presentedCount <= windowPresentedCount)
        {
            return;
        }
        windowPresentedCount = image.presentedCount;
        if (!window->Put(image.width, image.height, image.bytes.data()))
        {
            // The window is gone (or its server): the display reports it on its next frame.
            int expected = 0;
            // Stores 5 only over a zero, so an earlier error that is still unreported is kept.
            failureCode.compare_exchange_strong(expected, 5);
        }
    }
};

// Ties a permit, a layer image and a command buffer to one frame. It cannot be copied, since two
// destructors would return the same permit twice. impl must be set before it is destroyed.
struct DisplayFrame::Context
{
    std::shared_ptr<DisplaySession::Impl> impl;
    std::shared_ptr<RenderTarget> target;
    std::shared_ptr<Gpu::CommandBuffer> commandBuffer;
    // The layer image the target draws into; it goes back to the layer unless presented.
    std::shared_ptr<Gpu::LayerDrawable> layerDrawable;
    // Once true, the completion handler added by PresentFrame returns the permit and the
    // destructor leaves it alone.
    bool submitted = false;

    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A frame that was never submitted still gives its permit back, once, after any
    // work already recorded into its command buffer completed.
    ~Context()
    {
        if (submitted)
        {
            return;
        }
        if (!commandBuffer)
        {
            impl->inFlight.release();
            return;
        }
        // Its work still ran on the device: an error (a lost device above all) is the
        // display's to report on its next frame, as for a presented frame.
        commandBuffer->AddCompletedHandler(
            [impl = impl](Gpu::CommandBuffer& completed)
            {
                if (completed.Status() == Gpu::kCommandBufferError)
                {
                    const std::uint32_t error = completed.Error();
                    // An error status without a code is stored as 5, because a zero would read as
                    // no failure.
                    impl->failureCode.store(error != 0 ? static_cast<std::int32_t>(error) : 5);
                }
                impl->inFlight.release();
            });
        // The handler runs only when the buffer completes, so a buffer not yet enqueued is
        // committed even though nothing will be presented; otherwise the permit would stay taken.
        if (commandBuffer->Status() == Gpu::kCommandBufferNotEnqueued)
        {
            commandBuffer->Commit();
        }
    }
};

// Keeps a running sum and no average; a reader divides total by count. Adding 4 and then 2 gives
// count 2, total 6, last 2 and max 4.
void DisplaySession::Timing::Add(std::uint64_t nanoseconds) noexcept
{
    ++count;
    total += nanoseconds;
    last = nanoseconds;
    max = std::max(max, nanoseconds);
}

DisplaySession::DisplaySession(DisplayAttachDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

DisplaySession::~DisplaySession()
{
    Detach();
}

// Builds the attachment in a local Impl and stores it in impl_ only after the checks passed, so a
// failed check leaves the session unattached and Attach can be tried again.
void DisplaySession::Attach(GraphicsDevice& device)
{
    if (attached_)
    {
        throw GraphicsException("The Metal display is already attached.");
    }
    const bool windowSurface = descriptor_.surfaceKind == kX11WindowSurfaceKind;
    if (descriptor_.displayId == 0 || (descriptor_.surfaceKind != kHostViewSurfaceKind && !windowSurface) ||
        descriptor_.nativeSurface == nullptr || descriptor_.width == 0 || descriptor_.height == 0)
    {
        throw GraphicsException("The Metal display descriptor is invalid.");
    }
    auto impl = std::make_shared<Impl>();
    impl->context = device.AcquireNativeGpuContext(1);
    if (!impl->context.Available())
    {
        throw GraphicsException("The Metal graphics context is unavailable.");
    }
    if (windowSurface)
    {
        const auto windowId = reinterpret_cast<std::uintptr_t>(descriptor_.nativeSurface);
        // An X11 window id has 32 bits. A larger value opens no window, which leaves the view
        // empty and ends in the exception with code 12 below.
        if (windowId <= 0xFFFFFFFFu)
        {
            impl->window = Platform::Display::X11WindowPresenter::Open(static_cast<std::uint32_t>(windowId));
        }
        if (impl->window)
        {
            impl->view = Gpu::HeadlessView::Create(descriptor_.width, descriptor_.height);
        }
    }
    else
    {
        impl->view = Gpu::HeadlessView::FromHandle(descriptor_.nativeSurface);
    }
    if (!impl->view)
    {
        throw GraphicsException("The Metal display surface could not be initialized.", 12);
    }
    impl->visible = descriptor_.visible;

    auto layer = Gpu::DisplayLayer::Create();
    if (layer)
    {
        layer->SetDevice(device.Device());
        layer->SetPixelFormat(Gpu::kPixelFormatBGRA8Unorm);
        layer->SetFramebufferOnly(true);
        layer->SetOpaque(true);
        layer->SetContentsGravity(Gpu::ContentsGravity::ResizeAspect);
        layer->SetBackgroundColor({0.0F, 0.0F, 0.0F, 1.0F});
        layer->SetDisplaySyncEnabled(false);
        layer->SetMaximumDrawableCount(kFramesInFlight);
        // NextDrawable may then come back empty, which the worker in AcquireFrame tests before it
        // looks at the image.
        layer->SetAllowsNextDrawableTimeout(true);
        layer->SetContentsScale(descriptor_.contentsScale > 0.0 ? descriptor_.contentsScale : 1.0);
        layer->SetDrawableSize(descriptor_.width, descriptor_.height);
        // The size is read back from the layer because the worker compares each fetched image with
        // these numbers exactly.
        const Gpu::DisplayLayerProperties properties = layer->Properties();
        impl->drawableWidth = properties.drawableWidth;
        impl->drawableHeight = properties.drawableHeight;
        // The layer stays hidden until the first present, so its black background does not cover
        // the view before there is a picture.
        layer->SetHidden(true);
        impl->layer = layer;

        // Detach may come before this block runs, hence the test of alive. Until layerInstalled is
        // set, AcquireFrame starts no fetch and returns empty frames.
        Gpu::PerformOnMainQueue(
            [impl, view = impl->view, layer]
            {
                std::lock_guard guard(impl->mutex);
                if (!impl->alive)
                {
                    return;
                }
                view->SetWantsLayer(true);
                layer->SetFrame(view->LayerBounds());
                layer->SetAutoresizingMask(Gpu::kLayerWidthSizable | Gpu::kLayerHeightSizable);
                view->AddSublayer(layer);
                impl->layerInstalled = true;
            });
    }
    if (!impl->layer)
    {
        throw GraphicsException("The Metal display layer could not be created.");
    }
    deviceRevision_ = impl->context.context.adapterToken;
    impl_ = std::move(impl);
    attached_ = true;
    state_ = DisplayPresentationState::Attached;
}

// Can be called at any time, also twice or before Attach. Marking the Impl dead under the lock
// comes first, so queued blocks that run later change nothing. Counters and timings are kept and
// go on through the next attachment.
void DisplaySession::Detach() noexcept
{
    if (impl_)
    {
        // Declared outside the locked block so that the image is given up after the mutex is free.
        std::shared_ptr<Gpu::LayerDrawable> dropped;
        {
            std::lock_guard guard(impl_->mutex);
            impl_->alive = false;
            ++impl_->drawableGeneration;
            dropped = std::move(impl_->nextDrawable);
        }
        dropped.reset();
        try
        {
            Gpu::PerformOnMainQueue([layer = impl_->layer] { layer->RemoveFromSuperlayer(); });
        }
        catch (...)
        {
            // Without memory for the block the layer stays in the view, hidden and idle.
        }
        impl_.reset();
    }
    // The kept targets refer to the drawables and the device of the attachment.
    for (std::shared_ptr<RenderTarget>& target : frameTargets_)
    {
        target.reset();
    }
    state_ = DisplayPresentationState::Detached;
    attached_ = false;
    // The next attachment gets a new hidden layer, and only a first present shows it.
    firstPresentDone_ = false;
}

// Changes only the descriptor, so it works without an attachment and takes effect at the next
// Render.
void DisplaySession::UpdateContract(std::uint32_t displayKind, DisplayFeedDescriptor feed, double canvasCoverage)
{
    descriptor_.displayKind = displayKind;
    descriptor_.feed = std::move(feed);
    descriptor_.canvasCoverage = canvasCoverage;
}

// The reference points at impl_ itself, so it must not be used after Detach resets that.
const std::shared_ptr<DisplaySession::Impl>& DisplaySession::ValidateAttached() const
{
    if (!attached_ || !impl_)
    {
        throw GraphicsException("The Metal display is not attached.");
    }
    return impl_;
}

// Stores the new values at once and leaves the layer itself to the main queue. Until that layout
// ran, AcquireFrame returns empty frames.
void DisplaySession::Resize(GraphicsDevice&, std::uint32_t width, std::uint32_t height, double contentsScale,
                            double secondScale, bool visible)
{
    const std::shared_ptr<Impl>& impl = ValidateAttached();
    // A zero extent is raised to one: 0 by 720 becomes 1 by 720.
    width = std::max<std::uint32_t>(width, 1);
    height = std::max<std::uint32_t>(height, 1);
    const bool sameSize = width == descriptor_.width && height == descriptor_.height;
    const bool sameVisibility = visible == descriptor_.visible;
    descriptor_.width = width;
    descriptor_.height = height;
    descriptor_.contentsScale = contentsScale;
    descriptor_.secondScale = secondScale;
    descriptor_.visible = visible;
    ++resizeCount_;

    std::shared_ptr<Gpu::LayerDrawable> dropped;
    {
        std::lock_guard guard(impl->mutex);
        // The waiting image is dropped only if the size or visibility changed; a new scale alone
        // leaves its pixel size right.
        if (!sameSize || !sameVisibility)
        {
            ++impl->drawableGeneration;
            dropped = std::move(impl->nextDrawable);
        }
        impl->drawableWidth = width;
        impl->drawableHeight = height;
        impl->contentsScale = contentsScale > 0.0 ? contentsScale : 1.0;
        impl->visible = visible;
        // The layout already queued reads the fields when it runs, so it picks up the values just
        // stored. Resizes to 800, 900 and 1000 before it runs give one layout at 1000.
        if (impl->layoutUpdatePending)
        {
            return;
        }
        impl->layoutUpdatePending = true;
    }
    // One main-queue layout applies the latest values of a burst of resizes.
    Gpu::PerformOnMainQueue(
        [impl, layer = impl->layer, view = impl->view]
        {
            std::lock_guard guard(impl->mutex);
            // Cleared under the same lock that covers reading the values, so a later Resize queues
            // a layout of its own and none is lost.
            impl->layoutUpdatePending = false;
            if (!impl->alive)
            {
                return;
            }
            layer->SetContentsScale(impl->contentsScale);
            if (impl->window)
            {
                // The window's own view follows the drawable size the host's resizes give.
                view->SetSize(impl->drawableWidth, impl->drawableHeight);
            }
            layer->SetFrame(view->LayerBounds());
            layer->SetDrawableSize(impl->drawableWidth, impl->drawableHeight);
            // Becoming visible is not enough: before a first present the layer stays hidden, and
            // the block in PresentFrame shows it.
            layer->SetHidden(!(impl->visible && impl->firstFramePresented));
        });
}

// Returns an empty frame instead of waiting when the display is hidden, all permits are out or no
// image is ready. Each call that gets past the permit also starts the fetch for a later frame, so
// the first call after Attach normally finds nothing.
DisplayFrame DisplaySession::AcquireFrame(GraphicsDevice& device)
{
    const std::shared_ptr<Impl>& impl = ValidateAttached();
    if (!descriptor_.visible)
    {
        return {};
    }
    // The exchange makes one failure throw once. A hidden display returned above, so its failure
    // waits until it is visible again.
    if (const std::int32_t failure = impl->failureCode.exchange(0); failure != 0)
    {
        lastFailureCode_ = failure;
        state_ = DisplayPresentationState::Failed;
        throw GraphicsException("The Metal display command failed.", failure);
    }
    // From here until the context owns the permit, each early exit has to release it.
    if (!impl->inFlight.try_acquire())
    {
        return {};
    }

    std::shared_ptr<Gpu::LayerDrawable> drawable;
    {
        std::lock_guard guard(impl->mutex);
        if (!impl->layoutUpdatePending)
        {
            drawable = std::move(impl->nextDrawable);
        }
        // While a layout is pending the image was not taken above; it is dropped here since its
        // size may be the old one.
        impl->nextDrawable.reset();
        // Only one fetch runs at a time, and on a worker, because NextDrawable may wait for a free
        // image.
        if (impl->layerInstalled && !impl->layoutUpdatePending && !impl->drawableRequestInFlight)
        {
            impl->drawableRequestInFlight = true;
            Gpu::DispatchToWorker(
                [impl, generation = impl->drawableGeneration]
                {
                    std::shared_ptr<Gpu::LayerDrawable> fetched = impl->layer->NextDrawable();
                    std::lock_guard fetchGuard(impl->mutex);
                    // The layer was asked without the lock, so everything is tested again. If a
                    // fetch began at generation 4 with 1280 wide and a resize to 1920 made it 5,
                    // the 1280 image fails and is not kept.
                    const bool fits = fetched && impl->alive && impl->layerInstalled && !impl->layoutUpdatePending &&
                                      generation == impl->drawableGeneration &&
                                      static_cast<double>(fetched->ImageTexture()->Width()) == impl->drawableWidth &&
                                      static_cast<double>(fetched->ImageTexture()->Height()) == impl->drawableHeight;
                    if (fits)
                    {
                        impl->nextDrawable = std::move(fetched);
                    }
                    // Cleared for a misfit or empty result as well, or no further fetch would ever
                    // start.
                    impl->drawableRequestInFlight = false;
                    // A drawable that does not fit goes back to the layer as `fetched` ends.
                });
        }
    }
    if (!drawable)
    {
        impl->inFlight.release();
        return {};
    }

    auto commandBuffer = Gpu::CommandBuffer::Create(device.Device());
    if (!commandBuffer)
    {
        impl->inFlight.release();
        throw GraphicsException("The Metal display command buffer could not be created.", 12);
    }
    // Every frame makes these objects anew; their blocks are reused, and so is a target
    // of an earlier frame that nothing holds any more.
    auto context =
        std::allocate_shared<DisplayFrame::Context>(Core::Memory::RecyclingAllocator<DisplayFrame::Context>{});
    // Set right after creation: from here the context's destructor returns the permit if the frame
    // is dropped.
    context->impl = impl;
    context->commandBuffer = commandBuffer;
    auto targetDrawable = std::allocate_shared<Drawable>(Core::Memory::RecyclingAllocator<Drawable>{});
    targetDrawable->texture = drawable->ImageTexture();
    context->layerDrawable = std::move(drawable);
    std::shared_ptr<RenderTarget> target = FreeFrameTarget();
    target->CreateFromDrawable(device, targetDrawable);
    // The target records into the buffer that PresentFrame later commits, so drawing and
    // presenting complete together.
    target->SetCommandBuffer(commandBuffer);
    context->target = target;
    return {std::move(target), std::move(commandBuffer), std::move(context)};
}

std::shared_ptr<RenderTarget> DisplaySession::FreeFrameTarget()
{
    for (std::shared_ptr<RenderTarget>& target : frameTargets_)
    {
        if (!target)
        {
            target = std::make_shared<RenderTarget>();
            return target;
        }
        // A count of one means that only frameTargets_ holds the target. A frame holds it twice,
        // directly and through its context, so it is free only when both are gone.
        if (target.use_count() == 1)
        {
            return target;
        }
    }
    // Every kept target is still held (by a caller keeping its frame): one of its own.
    return std::make_shared<RenderTarget>();
}

// An empty frame counts as skipped, not as an error. If the renderer throws, the frame is
// destroyed on the way out and its context returns the permit.
void DisplaySession::Render(GraphicsDevice& device, SceneRenderer& renderer, const SceneRenderState& state,
                            SourceFrameCache* frameCache, const GraphicsTransitionSnapshot& snapshot,
                            const MotionDesignerRenderState* designerState)
{
    ValidateAttached();
    DisplayFrame frame = AcquireFrame(device);
    if (!frame.target)
    {
        state_ = DisplayPresentationState::Skipped;
        return;
    }
    const std::uint64_t start = SteadyNanoseconds();
    DisplayRenderState rendered = renderer.RenderDisplayFeed(
        device, *frame.target, frame.target->Width(), frame.target->Height(), descriptor_.displayKind, descriptor_.feed,
        state, frameCache, &snapshot, designerState, descriptor_.canvasCoverage, nullptr);
    const std::uint64_t elapsed = SteadyNanoseconds() - start;
    rendered.DisplayRenderNanoseconds = elapsed;
    render_.Add(elapsed);
    composition_.Add(rendered.SceneRenderNanoseconds);
    overlay_.Add(rendered.OverlayRenderNanoseconds);
    // Moved only after its scene and overlay times were added above.
    lastRenderState_ = std::move(rendered);
    state_ = DisplayPresentationState::Rendered;
    PresentFrame(device, std::move(frame));
}

// Takes the frame over. The checks come before any handler is added, so a rejected frame still
// returns its permit through its context, and a frame can be presented once.
void DisplaySession::PresentFrame(GraphicsDevice&, DisplayFrame frame)
{
    const std::shared_ptr<Impl>& impl = ValidateAttached();
    if (!frame.target || !frame.commandBuffer || !frame.context)
    {
        throw GraphicsException("The Metal display frame is invalid.");
    }
    Gpu::LayerDrawable* drawable = frame.context->layerDrawable.get();
    if (frame.context->submitted || !frame.target->DrawableObject() || drawable == nullptr)
    {
        throw GraphicsException("The Metal display frame has already been submitted.");
    }

    const std::uint64_t start = SteadyNanoseconds();
    const std::uint64_t requested = start;
    // present_.count goes up only at the end of this method, so the first present sees 0 and is
    // sampled.
    const bool sampled = present_.count % kTimingSampleInterval == 0;
    // Copied for the handlers, which run later and must not touch the session.
    const std::uint64_t displayId = descriptor_.displayId;
    if (sampled)
    {
        drawable->AddPresentedHandler(
            [displayId, kind = descriptor_.displayKind, requested](std::uint64_t presentedAt)
            {
                // A presentedAt of zero carries no time and is not logged.
                if (presentedAt > 0 && InformationalLoggingOn())
                {
                    syslog(LOG_INFO, "Orvex display timing: display=%llu kind=%u presentation_ms=%.3f",
                           static_cast<unsigned long long>(displayId), kind, Milliseconds(presentedAt, requested));
                }
            });
    }
    if (impl->window)
    {
        // The weak pointer keeps a handler that is still waiting from holding the Impl after
        // Detach. The work goes to the main queue, where windowPresentedCount is used without a
        // lock.
        drawable->AddPresentedHandler(
            [weak = std::weak_ptr<Impl>(impl)](std::uint64_t)
            {
                if (std::shared_ptr<Impl> shown = weak.lock())
                {
                    Gpu::PerformOnMainQueue([shown] { shown->PutShownImageIntoWindow(); });
                }
            });
    }
    drawable->PresentOnCompletion(*frame.commandBuffer);
    // Holding impl strongly keeps the semaphore and failure code valid until the GPU is done, even
    // after Detach. With a request at 10 ms, GPU work from 12 to 15 and this handler at 16, the
    // log shows queue 2, GPU 3 and completion 6.
    frame.commandBuffer->AddCompletedHandler(
        [impl, displayId, requested, sampled](Gpu::CommandBuffer& completed)
        {
            if (sampled && InformationalLoggingOn())
            {
                const std::uint64_t gpuStart = completed.GpuStartNanoseconds();
                const std::uint64_t gpuEnd = completed.GpuEndNanoseconds();
                syslog(LOG_INFO, "Orvex display GPU timing: display=%llu queue_ms=%.3f gpu_ms=%.3f completion_ms=%.3f",
                       static_cast<unsigned long long>(displayId), Milliseconds(gpuStart, requested),
                       Milliseconds(gpuEnd, gpuStart), Milliseconds(SteadyNanoseconds(), requested));
            }
            if (completed.Status() == Gpu::kCommandBufferError)
            {
                const std::uint32_t error = completed.Error();
                impl->failureCode.store(error != 0 ? static_cast<std::int32_t>(error) : 5);
            }
            impl->inFlight.release();
        });
    // Set before the commit, since the handler may run at once; with the flag still false, the
    // context would release the permit a second time.
    frame.context->submitted = true;
    frame.commandBuffer->Commit();

    present_.Add(SteadyNanoseconds() - start);
    resetOnPresent_ = 0;
    ++presentedFrames_;
    state_ = DisplayPresentationState::Presented;
    // Runs once per attachment. If the display was hidden meanwhile, only firstFramePresented is
    // recorded, and the layout of a later Resize shows the layer.
    if (!firstPresentDone_)
    {
        firstPresentDone_ = true;
        Gpu::PerformOnMainQueue(
            [impl, layer = impl->layer]
            {
                std::lock_guard guard(impl->mutex);
                if (!impl->alive)
                {
                    return;
                }
                impl->firstFramePresented = true;
                if (impl->visible)
                {
                    layer->SetHidden(false);
                }
            });
    }
}

// Only records the failure: the session stays attached, and the next Render sets the state anew.
void DisplaySession::MarkFailure(int nativeError) noexcept
{
    lastFailureCode_ = nativeError;
    state_ = DisplayPresentationState::Failed;
}

void DisplaySession::BeginDeviceRecovery() noexcept
{
    Detach();
    // Must follow Detach, which sets the state to Detached.
    state_ = DisplayPresentationState::Recovering;
}

// Copies flags and numbers but no texts, so it is lighter than State for frequent polling.
DisplayTimingFigures DisplaySession::TimingFigures() const noexcept
{
    DisplayTimingFigures figures;
    figures.attached = attached_;
    figures.visible = descriptor_.visible;
    figures.ordered = HasDisplayFeedOrder(descriptor_.feed);
    figures.renderLastNanoseconds = render_.last;
    figures.compositionLastNanoseconds = composition_.last;
    figures.overlayLastNanoseconds = overlay_.last;
    figures.presentLastNanoseconds = present_.last;
    return figures;
}

DisplayState DisplaySession::State() const noexcept
{
    DisplayState state;
    try
    {
        state.displayKey = descriptor_.displayKey;
        state.feed = descriptor_.feed;
        state.lastRenderState = lastRenderState_;
    }
    catch (...)
    {
        // Without memory the texts stay empty; the figures are still reported.
    }
    state.displayId = descriptor_.displayId;
    state.displayKind = descriptor_.displayKind;
    state.width = descriptor_.width;
    state.height = descriptor_.height;
    state.contentsScale = descriptor_.contentsScale;
    state.secondScale = descriptor_.secondScale;
    state.presentedFrames = presentedFrames_;
    state.resetOnPresent = resetOnPresent_;
    state.lastFailureCode = lastFailureCode_;
    state.presentCount = present_.count;
    state.presentTotalNanoseconds = present_.total;
    state.presentLastNanoseconds = present_.last;
    state.presentMaxNanoseconds = present_.max;
    state.renderCount = render_.count;
    state.renderTotalNanoseconds = render_.total;
    state.renderLastNanoseconds = render_.last;
    state.renderMaxNanoseconds = render_.max;
    state.compositionTotalNanoseconds = composition_.total;
    state.compositionLastNanoseconds = composition_.last;
    state.compositionMaxNanoseconds = composition_.max;
    state.overlayTotalNanoseconds = overlay_.total;
    state.overlayLastNanoseconds = overlay_.last;
    state.overlayMaxNanoseconds = overlay_.max;
    state.deviceRevision = deviceRevision_;
    state.resizeCount = resizeCount_;
    state.state = state_;
    state.attached = attached_;
    state.visible = descriptor_.visible;
    // A skipped frame changes state_, so this turns false until the next present even though the
    // earlier picture may still be on screen.
    state.presenting = state_ == DisplayPresentationState::Presented && firstPresentDone_;
    return state;
}

} // namespace Orvex::Native::Graphics
