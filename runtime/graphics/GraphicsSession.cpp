/*
 * Owns the graphics device and the render thread and gives other threads a controlled way to
 * change what that thread uses. Start builds the device, importer, renderer, exporter and frame
 * cache and starts the thread last; Stop ends the thread first and takes them down in the reverse
 * sense. In between, setters for callbacks, providers and designer states post their change to the
 * render thread, or write directly when no thread is running. The sampling methods then read those
 * providers for a frame. A non-null device_ is what counts as started, and the device and the
 * importer each have their own mutex.
 */
#include "runtime/graphics/GraphicsSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

constexpr std::int64_t kSynchronousWorkTimeoutMilliseconds = 30000;

[[noreturn]] void ThrowNotStarted(const char* message)
{
    throw GraphicsException(message);
}

} // namespace

// Converts a media time to nanoseconds as value * numerator * 1e9 / denominator, rounded to the
// nearest. With value 1001 and timebase 1/30000 that is 33366666.67, so 33366667. On false the
// output argument is left as it was, so callers must look at the result first.
bool MediaTimeToRenderClockNanoseconds(const OrvexRuntimeMediaTime& time, std::uint64_t& nanoseconds) noexcept
{
    // Both timebase terms must be non-zero: a zero denominator would divide by zero below, and a
    // zero numerator would turn every value into time 0.
    if ((time.flags & 8u) == 0 || time.size != 32 || time.timebaseNumerator == 0 || time.timebaseDenominator == 0)
    {
        return false;
    }
    const long double value = std::roundl(static_cast<long double>(time.value) * time.timebaseNumerator *
                                          1'000'000'000.0L / time.timebaseDenominator);
    // The limit is 2^63 although the result is unsigned, so an accepted time also fits a signed
    // 64-bit clock. Negative times are refused, not clamped.
    if (!(value >= 0.0L) || value >= 9223372036854775808.0L)
    {
        return false;
    }
    nanoseconds = static_cast<std::uint64_t>(value);
    return true;
}

// Start time of a frame on the render clock: frames * denominator * 1e9 / numerator. Frame 30 at
// 30000/1001 gives 1001000000 ns. A zero rate term gives 0, and so does a product that leaves the
// signed range; only a frame number that itself exceeds that range gives the maximum.
std::int64_t RenderClockNanoseconds(std::uint64_t frames, std::uint32_t numerator, std::uint32_t denominator) noexcept
{
    if (frames > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (numerator == 0 || denominator == 0)
    {
        return 0;
    }
    const long double value =
        std::roundl(static_cast<long double>(frames) * denominator * 1'000'000'000.0L / numerator);
    if (!(value >= -9223372036854775808.0L) || value >= 9223372036854775808.0L)
    {
        return 0;
    }
    return static_cast<std::int64_t>(value);
}

// Refills the caller's meter frame in place, so the same storage serves frame after frame. Without
// a provider the result is an empty frame, and a provider that throws is treated like one that
// returns false.
void SampleAudioMeterFrame(const std::function<bool(SceneRenderAudioMeterFrame&)>& provider,
                           SceneRenderAudioMeterFrame& meters)
{
    // Only the entries the last frame used can be non-zero.
    std::fill_n(meters.entries.begin(), std::min(meters.count, SceneRenderAudioMeterFrame::kCapacity),
                SceneRenderAudioMeterFrame::Entry{});
    meters.count = 0;
    meters.sequence = 0;
    if (!provider)
    {
        return;
    }
    bool usable = false;
    try
    {
        // A count above the capacity makes the whole frame unusable: its entries could not all be
        // in the array, so none of them is used.
        usable = provider(meters) && meters.count <= SceneRenderAudioMeterFrame::kCapacity;
    }
    catch (...)
    {
        usable = false;
    }
    if (!usable)
    {
        // Resets everything, not just count, because a provider that failed midway may have
        // written entries already, and the partial clear at the top relies on unused entries being
        // zero.
        meters = SceneRenderAudioMeterFrame{};
    }
}

// Copies meter values onto the sources with a matching key; a source with key 0, no entry or an
// inactive entry ends up with zero levels and no meter. The left field receives the level and the
// right field the peak, each clamped to 0 to 1, so a level of 1.4 is stored as 1.0.
void ApplyAudioMeterFrame(const SceneRenderAudioMeterFrame& meters, SharedList<SceneRenderSource>& sources)
{
    const std::uint32_t count = std::min(meters.count, SceneRenderAudioMeterFrame::kCapacity);
    for (std::size_t index = 0; index < sources.size(); ++index)
    {
        const SceneRenderSource& source = sources[index];
        float level = 0.0f;
        float peak = 0.0f;
        bool hasMeter = false;
        if (source.audioMeterKey != 0)
        {
            for (std::uint32_t entry = 0; entry < count; ++entry)
            {
                const SceneRenderAudioMeterFrame::Entry& meter = meters.entries[entry];
                if (meter.key != source.audioMeterKey)
                {
                    continue;
                }
                if (!meter.inactive)
                {
                    level = std::clamp(meter.level, 0.0f, 1.0f);
                    peak = std::clamp(meter.peak, 0.0f, 1.0f);
                    hasMeter = true;
                }
                // The first entry with the key decides, even when it is inactive; later duplicates
                // are not looked at.
                break;
            }
        }
        // Written only when it changes, so that a frame without meters shares every
        // source with the committed state.
        if (source.audioLevelLeft != level || source.audioLevelRight != peak || source.hasAudioLevels != hasMeter)
        {
            SceneRenderSource& edited = sources.Edit(index);
            edited.audioLevelLeft = level;
            edited.audioLevelRight = peak;
            edited.hasAudioLevels = hasMeter;
        }
    }
}

// The clock is copied for renderThread_ and then moved into clock_. Members are initialised in the
// order of their declaration, so renderThread_ has to stay declared ahead of clock_, or it would
// be given the emptied pointer.
GraphicsSession::GraphicsSession(std::shared_ptr<RenderThreadClock> clock, DeviceFactory deviceFactory)
    : renderThread_(kSynchronousWorkTimeoutMilliseconds, clock), deviceFactory_(std::move(deviceFactory)),
      clock_(std::move(clock))
{
}

GraphicsSession::~GraphicsSession()
{
    Stop();
}

// True from the moment Start stores the device until Stop resets it. The render thread may not be
// running for all of that time, which is why several methods also ask renderThread_.IsRunning().
bool GraphicsSession::IsStarted() const
{
    std::lock_guard guard(deviceMutex_);
    return device_ != nullptr;
}

// The returned pointer shares ownership, so a caller that keeps it keeps the device alive beyond
// Stop.
std::shared_ptr<GraphicsDevice> GraphicsSession::CurrentDevice() const
{
    std::lock_guard guard(deviceMutex_);
    return device_;
}

void GraphicsSession::Start(const GraphicsSessionConfig& config)
{
    if (IsStarted())
    {
        throw GraphicsException("GraphicsSession is already started.");
    }
    // The result is unused. The call stands ahead of all writes, so a rate it throws on leaves the
    // session unchanged.
    FrameIntervalNanoseconds(config.frameRateNumerator, config.frameRateDenominator);

    config_ = config;
    transitionPreviewState_ = SceneRenderTransitionState{};
    transitionPreviewState_.sequence = 0;
    transitionPreviewState_.kind = 2;
    transitionPreviewState_.fromSceneId = kTransitionPreviewSlideASceneId;
    transitionPreviewState_.toSceneId = kTransitionPreviewSlideBSceneId;
    frameRateNumerator_.store(config.frameRateNumerator);
    frameRateDenominator_.store(config.frameRateDenominator);
    // Lets ReleaseRenderResourcesForStop do its work again; after an earlier Stop the flag is
    // still set and the release would return at once.
    renderResourcesReleased_ = false;

    std::shared_ptr<GraphicsDevice> device = deviceFactory_(config.adapterIndex);
    if (!device)
    {
        throw GraphicsException("The selected graphics adapter is unavailable.");
    }
    {
        std::lock_guard guard(deviceMutex_);
        device_ = device;
        // Revision 1 belongs to the first device of a run, and the importer and the frame cache
        // below are given the same number. Stop returns it to 0, a revision
        // CreateGraphicsFrameExporter refuses.
        deviceRevision_.store(1);
    }
    ReplaceBorrowedFrameImporter(std::make_shared<BorrowedFrameImporter>(*device, 1, device));
    renderer_ = std::make_unique<SceneRenderer>(config.clearColor);
    CreateFrameExporter();
    frameCache_ = std::make_unique<SourceFrameCache>();
    frameCache_->SetGpuDeviceRevision(1);

    deviceState_.store(kDeviceReady);
    designerSamples_ = 0;
    designerMisses_ = 0;
    deviceRecoveries_ = 0;
    deviceRecoveryFailures_ = 0;
    recoveryRetryFrame_ = 0;
    {
        std::lock_guard guard(displayDetachMutex_);
        // Reopens what the release closed at the last stop; this must happen before the thread
        // runs.
        detachClosed_ = false;
    }

    try
    {
        // Started last, because the frame callback uses the renderer, exporter and cache created
        // above. Each tick renders first and then publishes the performance snapshot. The second
        // callback and the catch below both lead to the same release, which runs only once per
        // start.
        renderThread_.Start(
            config.frameRateNumerator, config.frameRateDenominator,
            [this](std::uint64_t frame) {
                RenderFrame(frame);
                PublishPerformanceSnapshot();
            },
            [this] { ReleaseRenderResourcesForStop(); });
    }
    catch (...)
    {
        ReleaseRenderResourcesForStop();
        throw;
    }
}

// Ends the thread, then empties all state it worked on. Also called by the destructor, so it must
// cope with a session that never started or is already stopped; hence the null checks on the cache
// and the device.
void GraphicsSession::Stop() noexcept
{
    // The cache is shut down while the render thread may still be running, but destroyed only
    // after that thread has stopped, since frames in progress may still reach it.
    if (frameCache_)
    {
        frameCache_->SetVideoDimensionsChanged({});
        frameCache_->Shutdown();
    }
    renderThread_.Stop();
    // Does nothing if the render thread already released its resources; otherwise this thread does
    // it, now that no frame can run.
    ReleaseRenderResourcesForStop();
    {
        std::lock_guard guard(sourceRemovalMutex_);
        pendingSourceRemovals_.clear();
    }
    {
        // An update the stopped render thread never committed is dropped with its work.
        std::lock_guard guard(pendingRenderStateMutex_);
        renderStatePending_ = false;
        pendingRenderState_ = SceneRenderState{};
    }

    runtimeFrameCallbacks_.clear();
    motionDesignerProvider_ = nullptr;
    sampledDesignerState_ = MotionDesignerRenderState{};
    audioMeterProvider_ = nullptr;
    audioMeterFrame_ = SceneRenderAudioMeterFrame{};
    designerRenderStates_.clear();
    designerSamples_ = 0;
    designerMisses_ = 0;
    itemVisibilityTransitions_.clear();
    guestScreenVisibilityTransitions_.clear();
    {
        std::lock_guard guard(guestScreenFrameMutex_);
        retainedGuestScreenFrames_.clear();
    }
    channelLayerVisibilityTransitions_.clear();
    displays_.clear();

    frameCache_.reset();
    // The exporter works on references to the device and the renderer, which must both outlive it,
    // so it goes first, then the renderer, and the device at the end.
    frameExporter_.reset();
    renderer_.reset();
    // The GPU may still run the last frames, whose command buffers hold render targets
    // and with them the device. Waiting here lets the device go on this thread: left to
    // the last completion it would be destroyed on the completion thread at some later
    // point, racing the driver's teardown when the process exits.
    if (device_ && device_->Device())
    {
        try
        {
            device_->Device()->WaitUntilIdle();
        }
        catch (...)
        {
            // Stopping goes on; the completion thread releases what is left.
        }
    }
    {
        // Device and revision change under one lock, so AcquireNativeGpuContext can't pair a
        // device with the revision 0 of a stopped session. From here on IsStarted is false.
        std::lock_guard guard(deviceMutex_);
        device_.reset();
        deviceRevision_.store(0);
    }
    frameRateNumerator_.store(0);
    frameRateDenominator_.store(0);

    sceneEditState_ = SceneEditRenderDelta{};
    previewCopy_ = SceneRenderState{};
    arrangementCopy_ = SceneRenderState{};
    previewSlides_ = PreviewSlides{};
    presentedState_ = SceneRenderState{};
    committedState_ = SceneRenderState{};
    PublishMultilayerPresetSelections();
    sourceMotionAppearances_.clear();
    sourceMotionAppearanceStarts_.clear();
    arrangementTransitions_.clear();
    spotlightTransitions_.clear();
    spotlightTargets_.clear();
    sceneArrangementPreview_ = SceneArrangementPreview{};
    appliedFilterParameterPreviews_.clear();
    filterPreviewAcknowledgedRevisions_.clear();
    filterParameterCommitRevisions_.clear();
    {
        std::lock_guard guard(filterChainUpdateMutex_);
        pendingFilterChainUpdates_.clear();
    }
    {
        std::lock_guard guard(filterParameterPreviewMutex_);
        pendingFilterParameterPreviews_.clear();
    }
    transitionPreviewState_ = SceneRenderTransitionState{};
    transitionPreviewState_.sequence = 0;
    transitionPreviewState_.kind = 2;

    deviceState_.store(kDeviceStopped);
    std::lock_guard guard(performanceMutex_);
    performance_ = GraphicsPerformanceSnapshot{};
    performanceRefreshNanoseconds_ = 0;
}

// Lets go of what depends on the device while the device still exists: displays first, then the
// cached output, exporter and importer, then the renderer's own resources. The flag makes a second
// call return at once, so the render thread, a failed Start and Stop can all call it. Being
// noexcept, it has to swallow what the renderer throws.
void GraphicsSession::ReleaseRenderResourcesForStop() noexcept
{
    if (renderResourcesReleased_)
    {
        return;
    }
    for (auto& [id, display] : displays_)
    {
        if (display && DisplayFacts(*display).attached)
        {
            DetachDisplayForStop(*display);
        }
    }
    displays_.clear();
    ResetCachedOutputFrame();
    ResetFrameExporter();
    // Swapped out under the importer's mutex but destroyed on the next line, after the lock is
    // released. Readers that fetched it earlier hold their own reference.
    std::shared_ptr<BorrowedFrameImporter> importer = ReplaceBorrowedFrameImporter(nullptr);
    importer.reset();
    displayFeedSourcePublications_.clear();
    if (renderer_ && device_)
    {
        try
        {
            renderer_->ReleaseDeviceResources(*device_);
        }
        catch (...)
        {
            // Stopping goes on: the renderer is destroyed with its resources anyway.
        }
    }
    renderResourcesReleased_ = true;

    // Closing and taking the pending completions happen under one lock, so code holding that mutex
    // can't add an entry between the two and leave its waiter stranded. The promises are fulfilled
    // outside the lock, so a woken waiter can take the mutex.
    std::map<std::uint64_t, std::shared_ptr<DisplayDetachCompletion>> completions;
    {
        std::lock_guard guard(displayDetachMutex_);
        detachClosed_ = true;
        completions.swap(pendingDetachCompletions_);
    }
    for (auto& [id, completion] : completions)
    {
        // The try sits inside the loop so that one promise already fulfilled doesn't keep the
        // remaining waiters from being released.
        try
        {
            completion->promise.set_value();
        }
        catch (const std::future_error&)
        {
            // Already fulfilled by its detach.
        }
    }
}

// Changes the rate of a running session. The rate goes to the thread and the atomics first, and
// the scene caches are then invalidated on the render thread, which owns that flag while it runs.
void GraphicsSession::UpdateFrameRate(std::uint32_t numerator, std::uint32_t denominator)
{
    FrameIntervalNanoseconds(numerator, denominator);
    if (!IsStarted())
    {
        ThrowNotStarted("GraphicsSession must be started before updating the render frame rate.");
    }
    // Compares the terms, not the quotient: going from 60/1 to 120/2 counts as a change and
    // invalidates the caches.
    if (numerator == frameRateNumerator_.load() && denominator == frameRateDenominator_.load())
    {
        return;
    }
    renderThread_.SetFrameRate(numerator, denominator);
    frameRateNumerator_.store(numerator);
    frameRateDenominator_.store(denominator);
    renderThread_.ExecuteAndWait([this] { sceneRenderCachesValid_ = false; }, true);
}

std::pair<std::uint32_t, std::uint32_t> GraphicsSession::FrameRateSnapshot() const noexcept
{
    return {frameRateNumerator_.load(), frameRateDenominator_.load()};
}

// Holds the lock across both reads so that the lease carries the revision belonging to this very
// device. Without a device the lease is empty.
Core::GpuContextLease GraphicsSession::AcquireNativeGpuContext() const
{
    std::lock_guard guard(deviceMutex_);
    if (!device_)
    {
        return Core::GpuContextLease{};
    }
    return device_->AcquireNativeGpuContext(deviceRevision_.load());
}

std::shared_ptr<BorrowedFrameImporter> GraphicsSession::ReadBorrowedFrameImporter() const
{
    std::lock_guard guard(importerMutex_);
    return importer_;
}

// Returns the previous importer instead of dropping it, so its destruction, if this was the last
// reference, happens in the caller and not under importerMutex_.
std::shared_ptr<BorrowedFrameImporter>
GraphicsSession::ReplaceBorrowedFrameImporter(std::shared_ptr<BorrowedFrameImporter> importer)
{
    std::lock_guard guard(importerMutex_);
    importer_.swap(importer);
    return importer;
}

// Throws when the session isn't started, even for empty work; otherwise empty work is ignored. The
// key is passed on unchanged and shares one key space with the session's own posts.
void GraphicsSession::PostLatestRuntimeWork(std::uint64_t key, RenderThread::Work work)
{
    if (!IsStarted())
    {
        ThrowNotStarted("GraphicsSession must be started before posting runtime work.");
    }
    if (!work)
    {
        return;
    }
    renderThread_.PostLatest(key, std::move(work));
}

// Registers or replaces the callback for a key; an empty callback removes it. The map is changed
// on the render thread, so it needs no lock.
void GraphicsSession::SetRuntimeFrameCallback(std::uint64_t key, RuntimeFrameCallback callback)
{
    if (!IsStarted())
    {
        ThrowNotStarted("GraphicsSession must be started before registering runtime frame callbacks.");
    }
    if (!callback)
    {
        RemoveRuntimeFrameCallback(key);
        return;
    }
    // The mask sets these posts apart from runtime work posted under the same number. Removal uses
    // the same masked key, so setting and removing go through one slot, while the map itself is
    // indexed by the plain key.
    renderThread_.PostLatest(key ^ kRuntimeFrameCallbackKeyMask,
                             [this, key, callback = std::move(callback)]() mutable {
                                 runtimeFrameCallbacks_.insert_or_assign(key, std::move(callback));
                             });
}

void GraphicsSession::RemoveRuntimeFrameCallback(std::uint64_t key)
{
    if (IsStarted() && renderThread_.IsRunning())
    {
        renderThread_.PostLatest(key ^ kRuntimeFrameCallbackKeyMask, [this, key] { runtimeFrameCallbacks_.erase(key); });
        return;
    }
    // With no render thread running, nothing else uses the map, so it is changed directly.
    runtimeFrameCallbacks_.erase(key);
}

void GraphicsSession::SetMotionDesignerRenderStateProvider(MotionDesignerRenderStateProvider provider)
{
    if (!IsStarted())
    {
        ThrowNotStarted("GraphicsSession must be started before registering a Viruzi Dedovazu render-state provider.");
    }
    renderThread_.PostLatest(kMotionDesignerProviderKey, [this, provider = std::move(provider)]() mutable {
        motionDesignerProvider_ = std::move(provider);
        sceneRenderCachesValid_ = false;
    });
}

// Besides the provider, this clears each copy of a state it has already delivered: the sampled,
// frame, presented and committed ones. Dropping the provider alone would leave the last document
// in them. The work is posted without waiting, so the caller must not count on the provider being
// gone on return.
void GraphicsSession::ClearMotionDesignerRenderStateProvider() noexcept
{
    const auto clear = [this] {
        motionDesignerProvider_ = nullptr;
        sampledDesignerState_ = MotionDesignerRenderState{};
        frameDesignerState_ = MotionDesignerRenderState{};
        presentedState_.motionDesigner = MotionDesignerRenderState{};
        committedState_.motionDesigner = MotionDesignerRenderState{};
        sceneRenderCachesValid_ = false;
    };
    if (IsStarted() && renderThread_.IsRunning())
    {
        try
        {
            renderThread_.PostLatest(kMotionDesignerProviderKey, clear);
        }
        catch (...)
        {
            // The thread stopped meanwhile; Stop resets the provider.
        }
        return;
    }
    clear();
}

// Installs the meter provider and the media time provider in one step on the render thread, so no
// frame sees one without the other. An empty meter provider clears both, and the media time
// provider passed with it is dropped.
void GraphicsSession::SetAudioFrameProviders(AudioMeterFrameProvider meterProvider,
                                             MediaTimeProvider mediaTimeProvider)
{
    if (!IsStarted() || !renderThread_.IsRunning())
    {
        ThrowNotStarted("GraphicsSession must be started before registering an audio meter provider.");
    }
    if (!meterProvider)
    {
        ClearAudioFrameProviders();
        return;
    }
    // The captures by reference depend on this call waiting for the lambda; turning it into a post
    // would need captures by value.
    renderThread_.ExecuteAndWait(
        [this, &meterProvider, &mediaTimeProvider] {
            audioMeterProvider_ = std::move(meterProvider);
            if (frameCache_)
            {
                frameCache_->SetPresentationTimeProvider(std::move(mediaTimeProvider));
            }
            // The thread's clock doesn't call the media time provider itself but goes through the
            // frame cache, which is why the cache gets its provider first.
            renderThread_.SetPresentationTimeProvider(
                [this](std::uint64_t& nanoseconds) { return RenderClockFromMediaTime(nanoseconds); });
            audioMeterFrame_ = SceneRenderAudioMeterFrame{};
        },
        true);
}

// Unlike the designer provider, this one is cleared by waiting for the render thread. The cache
// loses its time provider first, on the calling thread; then the thread's own provider and the
// meter state go together.
void GraphicsSession::ClearAudioFrameProviders() noexcept
{
    if (frameCache_)
    {
        frameCache_->SetPresentationTimeProvider({});
    }
    const auto clear = [this] {
        audioMeterProvider_ = nullptr;
        audioMeterFrame_ = SceneRenderAudioMeterFrame{};
    };
    if (IsStarted() && renderThread_.IsRunning())
    {
        try
        {
            renderThread_.ExecuteAndWait(
                [this, &clear] {
                    renderThread_.SetPresentationTimeProvider({});
                    clear();
                },
                true);
        }
        catch (...)
        {
            // The thread stopped meanwhile; Stop resets the providers.
        }
        return;
    }
    clear();
}

// Gives the render thread its media-driven time. False without a cache, without a time, or with a
// time that doesn't convert; nanoseconds then keeps its value.
bool GraphicsSession::RenderClockFromMediaTime(std::uint64_t& nanoseconds) const
{
    OrvexRuntimeMediaTime time{};
    return frameCache_ && frameCache_->TryGetPresentationTime(std::wstring(), time) &&
           MediaTimeToRenderClockNanoseconds(time, nanoseconds);
}

// Stores the state a designer renders from, replacing an earlier one with the same id. An empty
// id, an invalid state or a canvas with a zero side throws before anything is posted.
void GraphicsSession::UpdateDesignerRenderState(std::wstring designerId, MotionDesignerRenderState state)
{
    if (designerId.empty() || !state.valid || state.canvasWidth == 0 || state.canvasHeight == 0)
    {
        throw GraphicsException("Designer render state is invalid.");
    }
    // Computed ahead of the post because the capture moves designerId away.
    // RemoveDesignerRenderState must build the key the same way, so that updates and removals of
    // one designer share a slot.
    const std::uint64_t key = std::hash<std::wstring>{}(designerId) ^ kDesignerRenderStateKeyMask;
    renderThread_.PostLatest(key, [this, designerId = std::move(designerId), state = std::move(state)]() mutable {
        designerRenderStates_.insert_or_assign(std::move(designerId), std::move(state));
        sceneRenderCachesValid_ = false;
    });
}

void GraphicsSession::RemoveDesignerRenderState(const std::wstring& designerId) noexcept
{
    if (designerId.empty())
    {
        return;
    }
    if (IsStarted() && renderThread_.IsRunning())
    {
        try
        {
            const std::uint64_t key = std::hash<std::wstring>{}(designerId) ^ kDesignerRenderStateKeyMask;
            // Copies the id into the work, as the caller's string may be gone by the time it runs.
            renderThread_.PostLatest(key, [this, designerId] {
                designerRenderStates_.erase(designerId);
                sceneRenderCachesValid_ = false;
            });
        }
        catch (...)
        {
            // The thread stopped meanwhile; Stop empties the table.
        }
        return;
    }
    designerRenderStates_.erase(designerId);
}

// Can be set before Start, when it is stored directly. Stop leaves it in place, so it carries over
// to the next start.
void GraphicsSession::SetSpotlightZoomCompleted(SpotlightZoomCompleted callback)
{
    if (!IsStarted() || !renderThread_.IsRunning())
    {
        spotlightZoomCompleted_ = std::move(callback);
        return;
    }
    renderThread_.Post([this, callback = std::move(callback)]() mutable { spotlightZoomCompleted_ = std::move(callback); });
}

// Seconds from frame 0 to this frame: frame 90 at 30000/1001 is 3.003. Stop sets the rate to 0,
// and the answer is then 0.0.
double GraphicsSession::FrameSeconds(std::uint64_t frame) const noexcept
{
    const std::uint32_t numerator = frameRateNumerator_.load();
    if (numerator == 0)
    {
        return 0.0;
    }
    return static_cast<double>(frame) * static_cast<double>(frameRateDenominator_.load()) /
           static_cast<double>(numerator);
}

// Applies the presentation steps in a fixed order, with the scene edit delta between the
// visibility steps and the arrangement, preset, guest screen and spotlight steps. A step placed
// elsewhere would work on a different intermediate state. The edit delta is the only step that
// doesn't depend on the frame number.
void GraphicsSession::ApplyScenePresentation(std::uint64_t frame)
{
    ApplySourceItemVisibilityTransitions(frame);
    ApplyChannelLayerVisibilityTransitions(frame);
    ApplySceneEditDeltaToRenderState(sceneEditState_);
    ApplySceneArrangementTransitions(frame);
    ApplyMultilayerPresetTransitions(frame);
    ApplyGuestScreenVisibilityTransition(frame);
    ApplySpotlightTransitions(frame);
}

void GraphicsSession::SampleAudioMeterFrame()
{
    // The qualifier is needed: the member of the same name hides the free function. Levels go only
    // into the presented sources, not into the committed state.
    Graphics::SampleAudioMeterFrame(audioMeterProvider_, audioMeterFrame_);
    ApplyAudioMeterFrame(audioMeterFrame_, presentedState_.sources);
}

// Asks the provider for this frame's designer state and counts the outcome. Ten calls with one
// exception and two invalid states add 10 samples and 3 misses; without a provider nothing is
// counted. An invalid state is kept as delivered, so users of it must check valid.
void GraphicsSession::SampleMotionDesignerRenderState(std::uint64_t frame, double seconds)
{
    if (!motionDesignerProvider_)
    {
        sampledDesignerState_ = MotionDesignerRenderState{};
        return;
    }
    ++designerSamples_;
    try
    {
        sampledDesignerState_ = motionDesignerProvider_(frame, seconds);
    }
    catch (...)
    {
        sampledDesignerState_ = MotionDesignerRenderState{};
        ++designerMisses_;
        // Leaves here so that the validity check below can't count the same failure twice.
        return;
    }
    if (!sampledDesignerState_.valid)
    {
        ++designerMisses_;
    }
}

// Looks for an attached display whose feed kind is 12. Null entries and displays without a
// descriptor are passed over, and the descriptor is tested before it is read.
bool GraphicsSession::HasAttachedMotionDesignerDisplay() const
{
    for (const auto& [id, display] : displays_)
    {
        if (!display)
        {
            continue;
        }
        const DisplayFrameFacts facts = DisplayFacts(*display);
        if (facts.attached && facts.descriptor && facts.descriptor->feed.kind == 12)
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Graphics
