// What other threads learn of the graphics session: performance figures refreshed on
// the render thread, the program transition, the render clock and the frame waits.
#include "runtime/graphics/GraphicsSession.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/graphics/DisplaySession.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{

namespace
{

// The comparison against this is strictly greater, so a refresh happens once a full second or more
// has passed: a gap of 999,999,999 ns is still too short and 1,000,000,000 ns is enough.
constexpr std::int64_t kPerformanceRefreshNanoseconds = 999'999'999;

// Folds one display into totals for all of them. Counts and total times add up, while last and max
// keep the largest value seen: displays with last times of 2 ms and 5 ms give 5 ms, not 7. The
// totals must start at zero.
void AddTiming(GraphicsDisplayTimingTotals& totals, std::uint64_t count, std::uint64_t total, std::uint64_t last,
               std::uint64_t max) noexcept
{
    totals.count += count;
    totals.totalNanoseconds += total;
    totals.lastNanoseconds = std::max(totals.lastNanoseconds, last);
    totals.maxNanoseconds = std::max(totals.maxNanoseconds, max);
}

} // namespace

// Prepares the figures that PerformanceSnapshot later hands to other threads. It copies the
// published figures, updates the copy without holding the lock and writes it back whole. That
// relies on one publisher at a time, since two overlapping runs could overwrite each other's
// results.
void GraphicsSession::PublishPerformanceSnapshot()
{
    const std::int64_t now = clock_->Now();
    GraphicsPerformanceSnapshot figures;
    std::int64_t lastRefresh = 0;
    {
        std::lock_guard guard(performanceMutex_);
        figures = performance_;
        lastRefresh = performanceRefreshNanoseconds_;
    }
    if (device_ && deviceState_.load() == kDeviceReady)
    {
        figures.available = true;
        // A refresh time of 0 means that none has happened yet, so the first call with a ready
        // device fills the figures at once. Between refreshes the earlier values are published
        // again.
        if (lastRefresh == 0 || now - lastRefresh > kPerformanceRefreshNanoseconds)
        {
            const GraphicsMemoryBudget budget = device_->QueryMemoryBudget();
            figures.gpuMemoryAllocatedBytes = budget.allocatedBytes;
            figures.gpuMemoryRecommendedBytes = budget.recommendedBytes;
            // Without a renderer the chain and texture counts keep their earlier values, while the
            // display figures below are still refreshed.
            if (renderer_)
            {
                const SceneRendererResourceDiagnostics resources = renderer_->ResourceDiagnosticsSnapshot();
                figures.filterChainRenders = resources.FilterChainRenders;
                figures.filterChainReuses = resources.FilterChainReuses;
                figures.filterChainPixels = resources.FilterChainPixels;
                figures.renderReasonMissingOutput = resources.RenderReasonMissingOutput;
                figures.renderReasonChangedSettings = resources.RenderReasonChangedSettings;
                figures.renderReasonChangedInput = resources.RenderReasonChangedInput;
                figures.renderReasonChangedTexture = resources.RenderReasonChangedTexture;
                figures.renderReasonTimeDependent = resources.RenderReasonTimeDependent;
                figures.sceneTextureRenders = resources.SceneTextureRenders;
                figures.sceneTextureReuses = resources.SceneTextureReuses;
            }
            // The working copy still holds the last refresh, and the loop takes maxima and adds
            // sums onto these fields. Without the reset, an old peak would never fall and the sums
            // would grow with each refresh.
            figures.maxLastRenderNanoseconds = 0;
            figures.maxLastCompositionNanoseconds = 0;
            figures.maxLastOverlayNanoseconds = 0;
            figures.maxLastPresentNanoseconds = 0;
            figures.showingDisplays = 0;
            figures.lastRenderNanosecondsSum = 0;
            figures.lastPresentNanosecondsSum = 0;
            figures.orderedLastRenderNanosecondsSum = 0;
            figures.orderedLastPresentNanosecondsSum = 0;
            for (const auto& [id, display] : displays_)
            {
                // The figures alone, without the texts a full state copies.
                const DisplayTimingFigures state = display->TimingFigures();
                // Detached or hidden displays keep their last timings, which would distort the
                // figures for what is being shown now.
                if (!state.attached || !state.visible)
                {
                    continue;
                }
                ++figures.showingDisplays;
                figures.maxLastRenderNanoseconds = std::max(figures.maxLastRenderNanoseconds, state.renderLastNanoseconds);
                figures.maxLastCompositionNanoseconds =
                    std::max(figures.maxLastCompositionNanoseconds, state.compositionLastNanoseconds);
                figures.maxLastOverlayNanoseconds =
                    std::max(figures.maxLastOverlayNanoseconds, state.overlayLastNanoseconds);
                figures.maxLastPresentNanoseconds =
                    std::max(figures.maxLastPresentNanoseconds, state.presentLastNanoseconds);
                // The sum tells what the displays cost together and the maximum what the slowest
                // one costs: render times of 2 ms and 3 ms give a sum of 5 ms and a maximum of 3
                // ms.
                figures.lastRenderNanosecondsSum += state.renderLastNanoseconds;
                figures.lastPresentNanosecondsSum += state.presentLastNanoseconds;
                // Ordered displays are counted in both sets of sums, so the ordered sums are a
                // part of the general ones and must not be added to them.
                if (state.ordered)
                {
                    figures.orderedLastRenderNanosecondsSum += state.renderLastNanoseconds;
                    figures.orderedLastPresentNanosecondsSum += state.presentLastNanoseconds;
                }
            }
            lastRefresh = now;
        }
    }
    else
    {
        // Only the availability changes. The old figures and their refresh time stay, so a device
        // that returns within the second shows them again until the next refresh is due.
        figures.available = false;
    }
    std::lock_guard guard(performanceMutex_);
    performance_ = figures;
    performanceRefreshNanoseconds_ = lastRefresh;
}

// Builds the full report in layers, so that something useful comes back even from a stopped or
// failed session. Values readable from any thread come first, then the device and render thread
// counters, and last the parts that must be read on the render thread itself. This can wait for
// the render thread, which PerformanceSnapshot avoids.
GraphicsSessionSnapshot GraphicsSession::Snapshot()
{
    GraphicsSessionSnapshot snapshot;
    // The local shared pointer keeps this device alive for the whole call, even if the session
    // lets go of it meanwhile.
    const std::shared_ptr<GraphicsDevice> device = CurrentDevice();
    snapshot.running = device && renderThread_.IsRunning();
    snapshot.deviceState = deviceState_.load();
    snapshot.renderedFrames = renderThread_.RenderedFrames();
    snapshot.frameRateNumerator = frameRateNumerator_.load();
    snapshot.frameRateDenominator = frameRateDenominator_.load();
    snapshot.renderClock.mediaTime.size = sizeof(OrvexRuntimeMediaTime);
    snapshot.renderClock.mediaTime.value = static_cast<std::int64_t>(snapshot.renderedFrames);
    // The timebase is the length of one frame, so it is the frame rate turned upside down. At 60/1
    // the timebase is 1/60, and a value of 120 frames stands for 120 × 1/60 = 2 seconds.
    snapshot.renderClock.mediaTime.timebaseNumerator = snapshot.frameRateDenominator;
    snapshot.renderClock.mediaTime.timebaseDenominator = snapshot.frameRateNumerator;
    snapshot.renderClock.hostMonotonicNanoseconds = Platform::Foundation::MonotonicNanosecondsNow();
    snapshot.visualPipeline = Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Snapshot();
    // Without a device the report ends here. The clock, frame rate and pipeline figures are filled
    // and the remaining fields keep their defaults.
    if (!device)
    {
        return snapshot;
    }

    if (const GraphicsAdapterInfo* adapter = device->AdapterInfo())
    {
        snapshot.adapter = *adapter;
    }
    snapshot.capabilityLevel = device->CapabilityLevel();
    snapshot.memoryBudget = device->QueryMemoryBudget();
    const RenderThreadSnapshot thread = renderThread_.Snapshot();
    // Ordinary queued work and keyed latest-only work are counted separately by the thread, so the
    // depth is their sum.
    snapshot.renderQueueDepth = thread.queuedWork + thread.pendingLatestWork;
    snapshot.coalescedRenderWork = thread.latestWorkReplacements;
    snapshot.latestRenderWorkPosted = thread.latestWorkPosts;
    snapshot.latestRenderWorkExecuted = thread.latestWorkApplied;
    snapshot.latestRenderWorkFailed = thread.latestWorkFailures;
    snapshot.peakRenderQueueDepth = thread.peakPendingWork;
    snapshot.refusedRenderWork = thread.rejectedWork;
    snapshot.timedOutRenderWaits = thread.synchronousWorkTimeouts;
    snapshot.droppedRenderWork = thread.cancelledWork;
    snapshot.lastRenderFailureKind = thread.failureKind;
    snapshot.lateFrames = thread.lateFrames;
    snapshot.skippedFrames = thread.skippedFrames;
    snapshot.threadRenderedFrames = thread.renderedFrames;
    snapshot.totalFrameRenderNanoseconds = thread.totalRenderNanoseconds;
    snapshot.lastFrameRenderNanoseconds = thread.lastRenderNanoseconds;
    snapshot.maxFrameRenderNanoseconds = thread.maxRenderNanoseconds;
    const bool threadFailed = thread.failureKind != 0;
    // A device that still reports ready is no use without a working render thread, so it is shown
    // as lost. A session that was stopped on purpose keeps its stopped state.
    if ((!renderThread_.IsRunning() || threadFailed) && snapshot.deviceState != kDeviceStopped)
    {
        snapshot.deviceState = kDeviceLost;
    }

    try
    {
        // If the work runs, it replaces the device state with the value current at that moment. If
        // it throws, the figures gathered so far are still returned, marked as not running.
        renderThread_.ExecuteAndWait([this, &snapshot] { FillRenderThreadSnapshot(snapshot); }, true);
    }
    catch (...)
    {
        snapshot.running = false;
        if (snapshot.deviceState != kDeviceStopped)
        {
            snapshot.deviceState = kDeviceLost;
        }
    }
    return snapshot;
}

// Must run on the render thread, because it walks the displays and the renderer without a lock.
// Snapshot waits for it, so writing into the caller's object by reference is valid.
void GraphicsSession::FillRenderThreadSnapshot(GraphicsSessionSnapshot& snapshot)
{
    snapshot.renderStateRevision = presentedState_.generation;
    snapshot.deviceState = deviceState_.load();
    snapshot.gpuDeviceRevision = deviceRevision_.load();
    snapshot.deviceRecoveries = deviceRecoveries_;
    snapshot.displayFailures = displayFailures_;
    snapshot.displayCount = static_cast<std::uint32_t>(displays_.size());
    snapshot.displays.clear();
    // AddTiming adds to what it finds, so the totals are zeroed before the displays are folded in.
    snapshot.presentTiming = {};
    snapshot.renderTiming = {};
    snapshot.compositionTiming = {};
    snapshot.overlayTiming = {};
    for (const auto& [id, display] : displays_)
    {
        DisplayState state = display->State();
        // The timings are read before the state is moved into the list at the end of the loop
        // body.
        AddTiming(snapshot.presentTiming, state.presentCount, state.presentTotalNanoseconds,
                  state.presentLastNanoseconds, state.presentMaxNanoseconds);
        AddTiming(snapshot.renderTiming, state.renderCount, state.renderTotalNanoseconds, state.renderLastNanoseconds,
                  state.renderMaxNanoseconds);
        // Composition and overlay times are passed with a count of 0, so their totals carry no
        // count of their own. An average can't be formed from these two fields alone.
        AddTiming(snapshot.compositionTiming, 0, state.compositionTotalNanoseconds, state.compositionLastNanoseconds,
                  state.compositionMaxNanoseconds);
        AddTiming(snapshot.overlayTiming, 0, state.overlayTotalNanoseconds, state.overlayLastNanoseconds,
                  state.overlayMaxNanoseconds);
        snapshot.displays.push_back(std::move(state));
    }
    if (renderer_)
    {
        const SceneRendererResourceDiagnostics resources = renderer_->ResourceDiagnosticsSnapshot();
        snapshot.liveResources = resources.SourceTextureEntries;
        snapshot.liveTextures = resources.Textures;
        // Each display adds one render target view to those counted by the renderer.
        snapshot.liveRenderTargetViews = resources.RenderTargetTextures + displays_.size();
        snapshot.liveShaderResourceViews = resources.OwnedTextures;
        // The reserved slots are read by position, so this order must match the code that fills
        // them. Slots 0 to 2 go to named fields and the loop below takes the next four: i = 0
        // reads slot 3 and i = 3 reads slot 6.
        snapshot.liveKeyedMutexes = resources.ReservedA[0];
        snapshot.liveBuffers = resources.ReservedA[1];
        snapshot.liveShaders = resources.ReservedA[2];
        for (std::size_t i = 0; i < 4; ++i)
        {
            snapshot.furtherResourceCounts[i] = resources.ReservedA[3 + i];
        }
        snapshot.liveProviderVisuals = resources.ProviderVisualRuntimes;
    }
    // The shared pointer is held for the length of the block, so the importer can't be destroyed
    // while its snapshot is taken.
    if (const std::shared_ptr<BorrowedFrameImporter> importer = ReadBorrowedFrameImporter())
    {
        snapshot.importer = importer->Snapshot();
    }
    snapshot.designerDisplayAttached = HasAttachedMotionDesignerDisplay();
    snapshot.designerProviderInstalled = static_cast<bool>(motionDesignerProvider_);
    // The designer values describe the last sampled state. Whether that sample is valid is
    // reported separately from whether a provider is installed, since one does not imply the
    // other.
    snapshot.designerStateAvailable = sampledDesignerState_.valid;
    snapshot.designerSamples = designerSamples_;
    snapshot.designerMisses = designerMisses_;
    snapshot.designerRevision = sampledDesignerState_.documentRevision;
    snapshot.designerCanvasWidth = sampledDesignerState_.canvasWidth;
    snapshot.designerCanvasHeight = sampledDesignerState_.canvasHeight;
    snapshot.designerElementCount = sampledDesignerState_.elements.size();
}

// Combines the last published figures with live counters from the render thread's snapshot. It
// posts no work to that thread, so callers don't wait for a frame as they may in Snapshot.
GraphicsPerformanceSnapshot GraphicsSession::PerformanceSnapshot() const
{
    GraphicsPerformanceSnapshot figures;
    {
        std::lock_guard guard(performanceMutex_);
        figures = performance_;
    }
    // The stored flag is changed only by a publish. Once the thread has stopped it could stay
    // true, so it is also tied to the thread running now.
    figures.available = figures.available && renderThread_.IsRunning();
    const RenderThreadSnapshot thread = renderThread_.Snapshot();
    figures.renderedFrames = thread.renderedFrames;
    figures.lateFrames = thread.lateFrames;
    figures.skippedFrames = thread.skippedFrames;
    figures.totalFrameRenderNanoseconds = thread.totalRenderNanoseconds;
    figures.lastFrameRenderNanoseconds = thread.lastRenderNanoseconds;
    figures.maxFrameRenderNanoseconds = thread.maxRenderNanoseconds;
    return figures;
}

GraphicsTransitionSnapshot GraphicsSession::TransitionSnapshot()
{
    // A stopped session gives default values, so callers can poll without handling an exception.
    if (!IsStarted())
    {
        return GraphicsTransitionSnapshot{};
    }
    GraphicsTransitionSnapshot snapshot;
    renderThread_.ExecuteAndWait([this, &snapshot] { snapshot = programTransition_.Snapshot(); }, false);
    return snapshot;
}

std::int64_t GraphicsSession::RenderClockNanoseconds() const noexcept
{
    // The time is derived from the number of rendered frames and the frame rate, not from a system
    // clock, so it stands still while no frame is rendered. A change of rate affects the whole
    // result, because the full frame count is converted at the current rate.
    return Graphics::RenderClockNanoseconds(renderThread_.RenderedFrames(), frameRateNumerator_.load(),
                                            frameRateDenominator_.load());
}

bool GraphicsSession::WaitForFrames(std::uint64_t frames, std::int64_t timeoutMilliseconds,
                                    std::stop_token stop) const
{
    // The stop token is passed on so that the wait can be ended before the frame or the timeout is
    // reached.
    return renderThread_.WaitForFrame(frames, timeoutMilliseconds, std::move(stop));
}

bool GraphicsSession::WaitForPublishedFrame(std::uint64_t frame, std::int64_t timeoutMilliseconds) const
{
    return renderThread_.WaitForPublishedFrame(frame, timeoutMilliseconds);
}

} // namespace Orvex::Native::Graphics
