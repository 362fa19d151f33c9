// The graphics session's displays: attach, contract, resize and detach work, display
// feed publications, retained guest screen frames and what the frame asks of a display;
// with them the source sinks and frame queries, designer document frames and the source
// commands posted to the render thread.
#include "runtime/graphics/GraphicsSession.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/DisplayFeedPublications.h"
#include "runtime/graphics/DisplaySession.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/VisualFilterChain.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace Orvex::Native::Graphics
{
namespace
{

// Connects callers on other threads with the displays, sources and designer documents that the
// render thread draws. Public calls check their arguments, then either post keyed or plain work
// and return, or wait for the work's result. The display map and the feed publications are changed
// inside that work, where a failing display is marked and counted instead of reported to the
// caller. Source frames live in the frame cache, while textures, streams and import data made from
// them are dropped separately on the render thread. Work that changes the picture clears
// sceneRenderCachesValid_, so the output capture renders anew.
constexpr std::uint32_t kMaxFrameExtent = 16384;
// Returned for input that a document submission turns down, and the starting value of its result,
// so that work which ends early also counts as refused.
constexpr std::uint32_t kSinkRefused = 3;

// Accepts values above 0 up to and including 1: 0.5 and 1.0 pass, while 0, 1.5, infinity and NaN
// do not.
bool ValidCanvasCoverage(double coverage)
{
    return std::isfinite(coverage) && coverage > 0.0 && coverage <= 1.0;
}

// 1 and 16384 pass, 0 and 16385 do not.
bool ValidExtent(std::uint32_t value)
{
    return value >= 1 && value <= kMaxFrameExtent;
}

// Retention deadlines are set and compared with this same clock, so a change of the system time
// does not shorten or extend them.
std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A zero in one of the four fields counts as unset, and one unset field is enough to refuse the
// state.
bool HasColorSettings(const MotionDesignerRenderState& state)
{
    return state.pixelFormat != 0 && state.colorSpace != 0 && state.colorRange != 0 && state.transferFunction != 0;
}

} // namespace

// A command or commit changes what the next frame shows: the output capture may not
// reuse its last frame, and the renderer composes its program scenes again.
void GraphicsSession::InvalidateSceneRenderCaches() noexcept
{
    // Cleared before the renderer check, so the output capture renders again even if there is no
    // renderer at this moment.
    sceneRenderCachesValid_ = false;
    if (renderer_)
    {
        renderer_->InvalidateProgramCompositions();
    }
}

void GraphicsSession::DisplaySessionDelete::operator()(DisplaySession* display) const noexcept
{
    delete display;
}

// ---- source sinks and frames ----

std::shared_ptr<Runtime::Av::IRuntimeVideoSink> GraphicsSession::CreateSourceVideoSink(const std::wstring& sourceId,
                                                                                       std::uint64_t capacity)
{
    if (!IsStarted() || !frameCache_)
    {
        throw GraphicsException("GraphicsSession must be started before creating source video sinks.");
    }
    // The callback keeps its own copy of the source id but a plain pointer to the session, so the
    // session must still exist whenever the sink calls it.
    return frameCache_->CreateVideoSink(
        sourceId, capacity,
        [this, sourceId](const OrvexRuntimeGpuTextureFrameView& view, const Runtime::Av::GpuFrameRegion& region) {
            return CopyBorrowedSourceFrame(sourceId, view, region);
        });
}

// Copies a frame lent by a producer into a resource of the current device. Failures on the way,
// exceptions included, come back as an empty resource, since the function must not throw into the
// sink's caller.
Platform::RetainedGpuResource GraphicsSession::CopyBorrowedSourceFrame(const std::wstring& sourceId,
                                                                       const OrvexRuntimeGpuTextureFrameView& view,
                                                                       const Runtime::Av::GpuFrameRegion& region) noexcept
{
    if (sourceId.empty())
    {
        return {};
    }
    try
    {
        // The revision is read before the importer. If a recovery falls between the two reads, the
        // importer is new but the revision old, and the comparison after the copy rejects the
        // frame.
        const std::uint64_t revision = deviceRevision_.load();
        const std::shared_ptr<BorrowedFrameImporter> importer = ReadBorrowedFrameImporter();
        if (revision == 0 || !importer)
        {
            return {};
        }
        // Complete is called right here, so the borrowed view is needed no longer than this call.
        Platform::RetainedGpuResource copy = importer->BeginCopy(sourceId, view, region).Complete();
        // ---- test seams (gfx38h) ----
        if (borrowedCopyCompletedHook_)
        {
            // Runs between the copy and the comparison below, the one point where a test can stage
            // a recovery in the middle of a copy.
            borrowedCopyCompletedHook_();
        }
        // ---- end test seams (gfx38h) ----
        // A recovery that ran during the copy made it a frame of a device the renderer
        // no longer draws with.
        if (deviceRevision_.load() != revision || ReadBorrowedFrameImporter() != importer)
        {
            return {};
        }
        // Only a successful copy is marked as copied and given its revision; another status goes
        // back to the caller unchanged.
        if (copy.status == 0)
        {
            copy.copied = true;
            copy.deviceRevision = revision;
        }
        return copy;
    }
    catch (...)
    {
        return {};
    }
}

// An empty id or a missing cache counts as having no frame, and out is then left alone.
bool GraphicsSession::TryReadLatestSourceVideoFrame(const std::wstring& sourceId, CachedSourceVideoFrame& out)
{
    if (sourceId.empty() || !frameCache_)
    {
        return false;
    }
    return frameCache_->TryConsumeLatestVideoFrame(sourceId, out);
}

std::vector<SourceFrameCacheSourceSnapshot> GraphicsSession::SourceFrameCacheSnapshot() const
{
    return frameCache_ ? frameCache_->Snapshot() : std::vector<SourceFrameCacheSourceSnapshot>{};
}

bool GraphicsSession::HasRecentSourceVideoFrame(const std::wstring& sourceId, std::uint32_t maxAgeMilliseconds) const
{
    return frameCache_ && frameCache_->HasRecentVideoFrame(sourceId, maxAgeMilliseconds);
}

// Packs both dimensions into one value, the width in the upper 32 bits: 1920 by 1080 becomes
// 0x0000078000000438. Zero is returned when there is no cache.
std::uint64_t GraphicsSession::SourceVideoDimensions(const std::wstring& sourceId) const
{
    if (!frameCache_)
    {
        return 0;
    }
    const auto [width, height] = frameCache_->VideoDimensions(sourceId);
    // The width is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return (static_cast<std::uint64_t>(width) << 32) | height;
}

void GraphicsSession::SetSourceVideoDimensionsChanged(SourceFrameCache::VideoDimensionsChanged callback)
{
    // Without a cache the callback is dropped and not kept for later, so it has to be set once the
    // cache exists.
    if (frameCache_)
    {
        frameCache_->SetVideoDimensionsChanged(std::move(callback));
    }
}

// Cached frames go at once on the calling thread. The resources made from them wait for the render
// thread while it runs, because it may be drawing with them.
void GraphicsSession::RemoveSourceFrames(const std::wstring& sourceId) noexcept
{
    try
    {
        // Comes before the checks below, so cached frames are dropped even when no renderer
        // exists.
        if (frameCache_)
        {
            frameCache_->RemoveSource(sourceId);
        }
        if (sourceId.empty() || !renderer_)
        {
            return;
        }
        if (renderThread_.IsRunning())
        {
            {
                // The id is in the set before the drain is posted, so that drain cannot miss it. A
                // source removed twice before the drain is kept once.
                std::lock_guard guard(sourceRemovalMutex_);
                pendingSourceRemovals_.insert(sourceId);
            }
            // One drain before the next frame removes every source that is pending by then.
            renderThread_.PostLatest(kSourceRemovalKey, [this] { DrainSourceRemovals(); });
            return;
        }
        // With the render thread stopped there is no frame in progress to protect, so the removal
        // happens right here.
        RemoveSourceResources({sourceId});
    }
    catch (...)
    {
        // A source whose resources cannot be dropped now loses them with the renderer.
    }
}

// Takes the whole set in one swap and releases the lock before the removals. An id added meanwhile
// lands in the emptied set, and its own post brings the next drain.
void GraphicsSession::DrainSourceRemovals()
{
    std::unordered_set<std::wstring> pending;
    {
        std::lock_guard guard(sourceRemovalMutex_);
        pending.swap(pendingSourceRemovals_);
    }
    if (!renderer_)
    {
        return;
    }
    RemoveSourceResources({pending.begin(), pending.end()});
}

void GraphicsSession::RemoveSourceResources(const std::vector<std::wstring>& sourceIds)
{
    // Read once as a shared pointer, so the importer stays alive for the whole loop even if a
    // recovery replaces it.
    const std::shared_ptr<BorrowedFrameImporter> importer = ReadBorrowedFrameImporter();
    for (const std::wstring& sourceId : sourceIds)
    {
        // Renderer, exporter and importer each hold something of their own for a source, so each
        // is checked by itself and a missing one does not stop the others.
        if (renderer_)
        {
            renderer_->RemoveSourceTexture(sourceId);
        }
        if (frameExporter_)
        {
            frameExporter_->RemoveStream(sourceId);
        }
        if (importer)
        {
            importer->RemoveSource(sourceId);
        }
    }
}

// Ends a guest's screen share, keeping its last picture under a separate retention key for a
// limited time if asked. The picture must be retained before the source's own frames are removed
// at the end, or there would be nothing left to keep.
void GraphicsSession::ClearGuestScreenSourceFrames(const std::wstring& sourceId, bool retainLast) noexcept
{
    try
    {
        const std::wstring key = GuestScreenRetentionKey(sourceId);
        bool dropRetained = false;
        {
            std::lock_guard guard(guestScreenFrameMutex_);
            // The other branch also runs when retention was asked for but there was no frame to
            // keep. An older retained picture is then dropped instead of outliving the newer
            // share.
            if (retainLast && frameCache_ && frameCache_->RetainLastVideoFrame(sourceId, key))
            {
                // The index operator reuses an existing entry, so clearing the same share again
                // restarts its retention time from now.
                retainedGuestScreenFrames_[key].expiresSteadyNanoseconds = SteadyNanoseconds() + kGuestScreenRetentionNanoseconds;
            }
            else
            {
                // True only if an entry was there, which spares a removal for a key that was never
                // retained.
                dropRetained = retainedGuestScreenFrames_.erase(key) != 0;
            }
        }
        // Done after the lock is released, because RemoveSourceFrames takes sourceRemovalMutex_
        // and the two locks should not nest.
        if (dropRetained)
        {
            RemoveSourceFrames(key);
        }
        RemoveSourceFrames(sourceId);
    }
    catch (...)
    {
        // Without memory for the key the share's frames go with its source later.
    }
}

// Collects the expired keys under the lock and removes their frames after it, for the same reason
// as in ClearGuestScreenSourceFrames.
void GraphicsSession::ReleaseExpiredGuestScreenFrames()
{
    std::vector<std::wstring> expired;
    {
        std::lock_guard guard(guestScreenFrameMutex_);
        if (retainedGuestScreenFrames_.empty())
        {
            return;
        }
        const std::int64_t now = SteadyNanoseconds();
        for (auto entry = retainedGuestScreenFrames_.begin(); entry != retainedGuestScreenFrames_.end();)
        {
            // A deadline equal to the current time has passed: at 5000 an entry expiring at 5000
            // goes, one expiring at 5001 stays. An expired picture that a visibility transition
            // still shows is kept and looked at again on the next call, so it does not vanish in
            // mid-transition.
            if (entry->second.expiresSteadyNanoseconds > now || GuestScreenTransitionShows(entry->first))
            {
                ++entry;
                continue;
            }
            // The key is copied out before the erase destroys it, and the erase supplies the next
            // iterator, which is why the loop header has no increment.
            expired.push_back(entry->first);
            entry = retainedGuestScreenFrames_.erase(entry);
        }
    }
    for (const std::wstring& key : expired)
    {
        RemoveSourceFrames(key);
    }
}

// Sources retained by a transition carry the retention key as their id, so comparing ids is
// enough.
bool GraphicsSession::GuestScreenTransitionShows(const std::wstring& retentionKey) const noexcept
{
    for (const GuestScreenVisibilityTransition& transition : guestScreenVisibilityTransitions_)
    {
        for (const SceneRenderSource& source : transition.retainedSources)
        {
            if (source.id == retentionKey)
            {
                return true;
            }
        }
    }
    return false;
}

// ---- displays ----

std::uint64_t GraphicsSession::AttachDisplay(DisplayAttachDescriptor descriptor)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before attaching displays.");
    }
    if (!ValidCanvasCoverage(descriptor.canvasCoverage))
    {
        throw GraphicsException("Graphics display canvas coverage is invalid.");
    }
    // The atomic counter gives concurrent callers different ids. The id is returned before the
    // display is attached, so a later failure shows in the display's mark and the failure count,
    // not here.
    const std::uint64_t id = nextDisplayId_.fetch_add(1);
    descriptor.displayId = id;
    // The key joins the id with the kind of work, so attach, contract, resize and detach of one
    // display do not share a key. This needs ids that stay clear of the bits used for the kind.
    renderThread_.PostLatest(id | kAttachDisplayKey,
                             [this, descriptor = std::move(descriptor)] { AttachDisplayWork(descriptor); });
    return id;
}

// Makes at most two attempts: a device loss on the first leads to one recovery and one retry. No
// exception leaves the method, so a display that cannot be attached does not disturb the render
// thread.
void GraphicsSession::AttachDisplayWork(DisplayAttachDescriptor descriptor)
{
    try
    {
        // Built outside the inner try, so that its handlers have a display to mark. If
        // construction itself throws, the outer handler counts the failure and no display is
        // stored.
        std::unique_ptr<DisplaySession, DisplaySessionDelete> display(new DisplaySession(std::move(descriptor)));
        try
        {
            AttachDisplayToDevice(*display);
        }
        catch (const GraphicsException& failure)
        {
            // The recovery runs only for a device loss, as the second operand is not evaluated
            // otherwise. If it fails, the display is marked with the first error.
            if (GraphicsDevice::IsDeviceLoss(failure.NativeError()) && RecoverDeviceOnRenderThread())
            {
                try
                {
                    AttachDisplayToDevice(*display);
                }
                catch (const GraphicsException& again)
                {
                    display->MarkFailure(again.NativeError());
                    ++displayFailures_;
                }
                catch (...)
                {
                    // Exceptions other than GraphicsException bring no native error code, so -1 is
                    // recorded.
                    display->MarkFailure(-1);
                    ++displayFailures_;
                }
            }
            else
            {
                display->MarkFailure(failure.NativeError());
                ++displayFailures_;
            }
        }
        catch (...)
        {
            display->MarkFailure(-1);
            ++displayFailures_;
        }
        // A failed display is kept, marked: the next device recovery attaches it again.
        const std::uint64_t id = display->Id();
        // The id is read in a step of its own: the right side of an assignment is evaluated first,
        // so calling Id() inside the index would use a pointer already moved from.
        displays_[id] = std::move(display);
    }
    catch (...)
    {
        ++displayFailures_;
    }
}

void GraphicsSession::UpdateDisplayContract(std::uint64_t displayId, std::uint32_t displayKind,
                                            DisplayFeedDescriptor feed, double canvasCoverage)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before updating display contracts.");
    }
    if (!ValidCanvasCoverage(canvasCoverage))
    {
        throw GraphicsException("Graphics display canvas coverage is invalid.");
    }
    // Arguments are checked before posting, while the caller can still be told; what goes wrong
    // later is only counted.
    renderThread_.PostLatest(displayId | kDisplayContractKey,
                             [this, displayId, displayKind, feed = std::move(feed), canvasCoverage] {
                                 // Looked up when the work runs, because the display may have been
                                 // detached since the call. An unknown id is ignored.
                                 const auto found = displays_.find(displayId);
                                 if (found == displays_.end())
                                 {
                                     return;
                                 }
                                 try
                                 {
                                     // A failure here adds to the count but does not mark the
                                     // display, unlike a failed attach or resize.
                                     found->second->UpdateContract(displayKind, feed, canvasCoverage);
                                 }
                                 catch (...)
                                 {
                                     ++displayFailures_;
                                 }
                             });
}

void GraphicsSession::ResizeDisplay(std::uint64_t displayId, std::uint32_t width, std::uint32_t height,
                                    double contentsScale, double secondScale, bool visible)
{
    if (!IsStarted())
    {
        throw GraphicsException("GraphicsSession must be started before resizing displays.");
    }
    // All arguments are captured by value, since the caller has returned long before the work may
    // run.
    renderThread_.PostLatest(displayId | kResizeDisplayKey, [=, this] {
        ResizeDisplayWork(displayId, width, height, contentsScale, secondScale, visible);
    });
}

// Unknown ids are ignored, since a resize may arrive after the detach of its display.
void GraphicsSession::ResizeDisplayWork(std::uint64_t displayId, std::uint32_t width, std::uint32_t height,
                                        double contentsScale, double secondScale, bool visible)
{
    const auto found = displays_.find(displayId);
    if (found == displays_.end())
    {
        return;
    }
    DisplaySession& display = *found->second;
    try
    {
        display.Resize(*device_, width, height, contentsScale, secondScale, visible);
    }
    catch (const GraphicsException& failure)
    {
        // A lost device concerns all displays, so recovery takes over and this one is neither
        // marked nor counted. The resize itself is not repeated here.
        if (GraphicsDevice::IsDeviceLoss(failure.NativeError()))
        {
            RecoverDeviceOnRenderThread();
            return;
        }
        display.MarkFailure(failure.NativeError());
        ++displayFailures_;
    }
    catch (...)
    {
        display.MarkFailure(-1);
        ++displayFailures_;
    }
}

// The future becomes ready when the render thread has let go of the display, which is the point to
// wait for before releasing what the display draws into.
std::shared_future<void> GraphicsSession::DetachDisplay(std::uint64_t displayId)
{
    std::lock_guard guard(displayDetachMutex_);
    // No work is posted once detaching is closed, so the caller gets a future that is ready
    // already and does not wait for nothing.
    if (detachClosed_)
    {
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    }
    // A second request for the same display while the first is pending shares its future; no
    // further work is posted.
    if (const auto pending = pendingDetachCompletions_.find(displayId); pending != pendingDetachCompletions_.end())
    {
        return pending->second->future;
    }
    auto completion = std::make_shared<DisplayDetachCompletion>();
    // Registered before the post, and both under the lock that CompleteDisplayDetach takes, so
    // work that starts at once still finds its entry.
    pendingDetachCompletions_.emplace(displayId, completion);
    try
    {
        renderThread_.PostLatest(displayId | kDetachDisplayKey, [this, displayId] { DetachDisplayWork(displayId); });
    }
    catch (...)
    {
        // Nothing will complete it: the caller gets the refusal instead of a future
        // that never becomes ready.
        pendingDetachCompletions_.erase(displayId);
        throw;
    }
    return completion->future;
}

// The completion runs for an unknown display as well, otherwise a caller who detaches an id that
// was never stored would wait forever.
void GraphicsSession::DetachDisplayWork(std::uint64_t displayId)
{
    if (const auto found = displays_.find(displayId); found != displays_.end())
    {
        found->second->Detach();
        displays_.erase(found);
    }
    // Comes after the erase, so a caller woken by the future can rely on the display being out of
    // the map.
    CompleteDisplayDetach(displayId);
}

void GraphicsSession::CompleteDisplayDetach(std::uint64_t displayId)
{
    std::shared_ptr<DisplayDetachCompletion> completion;
    {
        std::lock_guard guard(displayDetachMutex_);
        const auto pending = pendingDetachCompletions_.find(displayId);
        // No entry means that no caller is waiting for this display, so there is no promise to
        // set. Leaving here also keeps a promise from being set twice, which would throw.
        if (pending == pendingDetachCompletions_.end())
        {
            return;
        }
        completion = std::move(pending->second);
        pendingDetachCompletions_.erase(pending);
    }
    // Set after the lock is released, so a woken caller that goes on to detach another display
    // does not run into the held mutex. The shared pointer keeps the completion alive although its
    // map entry is gone.
    completion->promise.set_value();
}

// The descriptor is handed out as a pointer into the display, so the facts must not be used after
// the display is gone.
DisplayFrameFacts GraphicsSession::DisplayFacts(const DisplaySession& display) const
{
    DisplayFrameFacts facts;
    facts.attached = display.Attached();
    facts.visible = display.Visible();
    facts.descriptor = &display.Descriptor();
    facts.key = display.Descriptor().displayKey;
    return facts;
}

// Device and renderer are dereferenced and must exist; the frame cache goes along as a pointer
// that may be null.
void GraphicsSession::RenderDisplay(DisplaySession& display, const SceneRenderState& state,
                                    const GraphicsTransitionSnapshot& snapshot, const MotionDesignerRenderState* designer)
{
    display.Render(*device_, *renderer_, state, frameCache_.get(), snapshot, designer);
}

void GraphicsSession::MarkDisplayFailure(DisplaySession& display, std::int32_t nativeError) noexcept
{
    display.MarkFailure(nativeError);
}

void GraphicsSession::BeginDisplayDeviceRecovery(DisplaySession& display) noexcept
{
    display.BeginDeviceRecovery();
}

void GraphicsSession::AttachDisplayToDevice(DisplaySession& display)
{
    // The exception lands in the handlers of AttachDisplayWork, which keep the display as failed
    // so that it can be attached again later.
    if (!device_)
    {
        throw GraphicsException("The Metal graphics context is unavailable.");
    }
    display.Attach(*device_);
}

void GraphicsSession::DetachDisplayForStop(DisplaySession& display) noexcept
{
    // Only detaches: the map entry and any pending completion are left for the caller to deal
    // with.
    display.Detach();
}

// ---- display feed publications ----

void GraphicsSession::UpdateDisplayFeedSourcePublications(std::vector<GraphicsDisplayFeedSourcePublication> publications)
{
    if (!IsStarted() || !frameCache_)
    {
        throw GraphicsException("GraphicsSession must be started before updating display-feed source publications.");
    }
    // Validated on the calling thread, so the posted work receives a finished map keyed by source
    // id.
    auto keyed = ValidateDisplayFeedSourcePublications(std::move(publications));
    // The captured map is constant inside the lambda, so the call passes a copy, which
    // ReplaceDisplayFeedSourcePublications is free to take apart.
    renderThread_.PostLatest(kDisplayFeedPublicationsKey, [this, keyed = std::move(keyed)] {
        ReplaceDisplayFeedSourcePublications(keyed);
    });
}

// Runs directly and touches the cache and the exporter stream only. Renderer textures and import
// data stay, unlike with RemoveSourceFrames.
void GraphicsSession::RemovePublicationFrames(const std::wstring& sourceId)
{
    if (frameCache_)
    {
        frameCache_->RemoveSource(sourceId);
    }
    if (frameExporter_)
    {
        frameExporter_->RemoveStream(sourceId);
    }
}

// Brings the running publications in line with the new set. With A and B running and a changed B
// plus C coming in, A is removed, B keeps its sink but loses its old frames, and C gets a new
// sink. An unchanged publication is left untouched and keeps its frames.
void GraphicsSession::ReplaceDisplayFeedSourcePublications(
    std::map<std::wstring, GraphicsDisplayFeedSourcePublication> publications)
{
    for (auto runtime = displayFeedSourcePublications_.begin(); runtime != displayFeedSourcePublications_.end();)
    {
        const auto next = publications.find(runtime->first);
        if (next == publications.end())
        {
            RemovePublicationFrames(runtime->first);
            runtime = displayFeedSourcePublications_.erase(runtime);
            continue;
        }
        if (!(next->second == runtime->second.publication))
        {
            // Frames of the old settings must not show; the sink stays.
            RemovePublicationFrames(runtime->first);
            runtime->second.publication = std::move(next->second);
        }
        // Matched entries are taken out, so whatever remains after this loop is new and gets a
        // sink in the next one.
        publications.erase(next);
        ++runtime;
    }
    for (auto& [sourceId, publication] : publications)
    {
        DisplayFeedSourcePublicationRuntime runtime;
        // The null argument stands where CreateSourceVideoSink passes its copy callback: these
        // frames come from the session's own exporter and need no import. Without a cache the sink
        // stays null, which the publishing step allows for.
        runtime.sink = frameCache_ ? frameCache_->CreateVideoSink(sourceId, 1, nullptr) : nullptr;
        runtime.publication = std::move(publication);
        displayFeedSourcePublications_.emplace(sourceId, std::move(runtime));
    }
}

// Uses the count of rendered frames, whereas FrameTimingAt takes the frame number from its caller.
GraphicsFrameTiming GraphicsSession::CurrentFrameTiming() const noexcept
{
    return {renderThread_.RenderedFrames(), frameRateNumerator_.load(), frameRateDenominator_.load()};
}

// Renders each published display feed into its own source, so that a feed can appear in a scene
// like other sources. It takes the transition snapshots of the frame from its caller, which keeps
// all feeds at the same transition position.
void GraphicsSession::PublishDisplayFeedSourceFrames(std::uint64_t frame,
                                                     const GraphicsTransitionSnapshot& programSnapshot,
                                                     const GraphicsTransitionSnapshot& previewSnapshot)
{
    if (!device_ || !renderer_ || !frameExporter_ || !frameCache_ || displayFeedSourcePublications_.empty())
    {
        return;
    }
    const GraphicsFrameTiming timing{frame, frameRateNumerator_.load(), frameRateDenominator_.load()};
    for (auto& [sourceId, runtime] : displayFeedSourcePublications_)
    {
        // Without a sink no new frame can arrive, so what the cache still holds for the source is
        // removed instead of being shown as current.
        if (!runtime.sink)
        {
            frameCache_->RemoveSource(sourceId);
            continue;
        }
        const std::uint32_t result =
            frameExporter_->PublishDisplayFeedSourceFrame(runtime.publication, presentedState_, transitionPreviewState_,
                                                          programSnapshot, previewSnapshot, *runtime.sink, timing,
                                                          frameCache_.get());
        // Result 1 takes the source's frames away. Each other result counts as a possible change
        // of the picture, so the last output frame may not be reused.
        if (result == 1)
        {
            RemovePublicationFrames(sourceId);
        }
        else
        {
            sceneRenderCachesValid_ = false;
        }
    }
}

// ---- designer documents ----

std::uint32_t GraphicsSession::SubmitMotionDesignerDocumentGpuFrame(
    const std::wstring& streamKey, Runtime::Av::IRuntimeVideoSink& sink, MotionDesignerRenderState state,
    std::uint64_t presentationValue, std::uint64_t durationNanoseconds, const std::wstring& filterSourceId,
    const std::wstring& documentSourceId)
{
    // The state is passed on by reference, which holds because the callee waits for its work
    // before returning and this parameter lives until then.
    return SubmitMotionDesignerDocumentGpuFrameFrom(streamKey, sink, state, presentationValue, durationNanoseconds,
                                                    filterSourceId, documentSourceId);
}

// Renders a designer document into a source's sink and returns the sink or exporter result.
// Unusable input returns kSinkRefused, while a session that is not running throws. The caller must
// leave the state unchanged until the call returns, because the render thread reads it by
// reference.
std::uint32_t GraphicsSession::SubmitMotionDesignerDocumentGpuFrameFrom(
    const std::wstring& streamKey, Runtime::Av::IRuntimeVideoSink& sink, const MotionDesignerRenderState& state,
    std::uint64_t presentationValue, std::uint64_t durationNanoseconds, const std::wstring& filterSourceId,
    const std::wstring& documentSourceId)
{
    if (!IsStarted() || !renderer_ || !frameExporter_)
    {
        throw GraphicsException("GraphicsSession must be started before submitting Viruzi Dedovazu document frames.");
    }
    if (streamKey.empty() || !state.valid)
    {
        return kSinkRefused;
    }
    // Each side is chosen on its own: with surface 0 by 720 and canvas 1920 by 1080 the frame is
    // 1920 by 720.
    const std::uint32_t width = state.surfaceWidth != 0 ? state.surfaceWidth : state.canvasWidth;
    const std::uint32_t height = state.surfaceHeight != 0 ? state.surfaceHeight : state.canvasHeight;
    if (!ValidExtent(width) || !ValidExtent(height) || !HasColorSettings(state))
    {
        return kSinkRefused;
    }
    std::uint32_t result = kSinkRefused;
    // Posted through one reference, so that the work fits the render thread's inline
    // storage and submitting a frame allocates nothing for it.
    const auto work = [&]
    {
        if (state.elements.empty())
        {
            // An empty document clears the source's picture: a frame without pixels.
            OrvexRuntimeVideoFrameView view{};
            view.size = sizeof(view);
            view.format = Runtime::Av::DescribeVideoFormat(
                static_cast<OrvexRuntimePixelFormat>(state.pixelFormat), width, height, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
            // Replaces the color fields that the call above filled in. The document's own color
            // settings are not used for a clear frame; only its pixel format is.
            view.format.colorSpace = 3;
            view.format.colorRange = 1;
            view.format.transferFunction = 1;
            // The value counts in units of 1/1,000,000,000 second, so 2,500,000,000 stands for 2.5
            // seconds on the steady clock. The caller's presentationValue is not used as a time
            // here; it becomes the sequence number.
            view.presentationTime = {sizeof(OrvexRuntimeMediaTime),
                                     0,
                                     SteadyNanoseconds(),
                                     1,
                                     1'000'000'000,
                                     ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK,
                                     0};
            view.duration = {sizeof(OrvexRuntimeMediaTime),
                             0,
                             static_cast<std::int64_t>(durationNanoseconds),
                             1,
                             1'000'000'000,
                             0,
                             0};
            view.sequenceNumber = presentationValue;
            view.presentationFlags =
                ORVEX_RUNTIME_VIDEO_PRESENTATION_PREMULTIPLIED | ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;
            result = sink.SubmitVideoFrame(view, nullptr);
            // If the sink turns the frame down, the old texture and dimensions stay as they were,
            // since the source has not been cleared.
            if (result != 0)
            {
                return;
            }
            // The clear frame brings no pixels that would replace the old texture, so the texture
            // is removed explicitly.
            if (renderer_)
            {
                renderer_->RemoveSourceTexture(streamKey);
            }
            if (frameCache_)
            {
                // An empty document still has a size. Publishing it keeps the dimensions known
                // although no picture comes with them.
                frameCache_->PublishGeneratedVideoDimensions(streamKey, width, height);
            }
            sceneRenderCachesValid_ = false;
            return;
        }
        // Checked again because the exporter may have gone between the call's own check and this
        // work; the result then remains kSinkRefused.
        if (!frameExporter_)
        {
            return;
        }
        const SceneRenderSource* filterSource = nullptr;
        if (!filterSourceId.empty())
        {
            // Looks in the committed state, not the presented one. An unknown source or one
            // without active filters leaves filterSource null, and the exporter then gets no scene
            // state either. The pointer leads into committedState_, so it must not be kept beyond
            // this work.
            const SceneRenderSource* found = Composition::FindSource(committedState_, filterSourceId);
            if (found != nullptr && FilterComposition::HasActiveVisualFilters(found->filters))
            {
                filterSource = found;
            }
        }
        result = frameExporter_->SubmitMotionDesignerDocumentFrame(
            streamKey, sink, state, width, height, presentationValue, durationNanoseconds, CurrentFrameTiming(),
            frameCache_.get(), filterSource != nullptr ? &committedState_ : nullptr, filterSource, documentSourceId);
        sceneRenderCachesValid_ = false;
    };
    renderThread_.ExecuteAndWait([&work] { work(); }, true);
    return result;
}

// Renders a document at the size the caller asks for, ignoring the surface and canvas size in the
// state. Unlike the submission above, it throws for unusable input, because it has no result code
// to return.
GraphicsOutputVideoFrame GraphicsSession::CaptureMotionDesignerDocumentFrame(MotionDesignerRenderState state,
                                                                             std::uint32_t width, std::uint32_t height)
{
    if (!IsStarted() || !renderer_ || !frameExporter_)
    {
        throw GraphicsException("GraphicsSession must be started before capturing Viruzi Dedovazu document frames.");
    }
    if (!state.valid)
    {
        throw GraphicsException("Viruzi Dedovazu document frame capture is unavailable.");
    }
    if (!ValidExtent(width) || !ValidExtent(height))
    {
        throw GraphicsException("Viruzi Dedovazu document frame capture requested invalid dimensions.");
    }
    if (!HasColorSettings(state))
    {
        throw GraphicsException("Viruzi Dedovazu document frame capture requires resolved video color settings.");
    }
    GraphicsOutputVideoFrame captured;
    renderThread_.ExecuteAndWait(
        [&] {
            // Checked again on the render thread, since the exporter may have been taken away
            // while the work was waiting.
            if (!frameExporter_)
            {
                throw GraphicsException("Viruzi Dedovazu document frame capture is unavailable.");
            }
            captured = frameExporter_->CaptureMotionDesignerDocumentFrame(state, width, height, CurrentFrameTiming(),
                                                                          frameCache_.get());
            // The document was drawn through the exporter that also serves output captures, so the
            // next output capture renders again instead of using its stored frame.
            sceneRenderCachesValid_ = false;
        },
        true);
    return captured;
}

// Works like the capture above, but takes the state from the ones the session holds, by document
// id.
GraphicsOutputVideoFrame GraphicsSession::CaptureStoredDesignerDocumentFrame(const std::wstring& documentId,
                                                                             std::uint32_t width, std::uint32_t height)
{
    if (!ValidExtent(width) || !ValidExtent(height) || documentId.empty())
    {
        throw GraphicsException("Stored designer document frame capture is invalid.");
    }
    if (!IsStarted() || !renderer_ || !frameExporter_)
    {
        throw GraphicsException("GraphicsSession must be started before capturing stored designer document frames.");
    }
    GraphicsOutputVideoFrame captured;
    renderThread_.ExecuteAndWait(
        [&] {
            // The lookup belongs in this work: the stored state is passed to the exporter by
            // reference, and it must not be replaced while the frame is drawn.
            const auto stored = designerRenderStates_.find(documentId);
            if (stored == designerRenderStates_.end() || !stored->second.valid || !frameExporter_)
            {
                throw GraphicsException("Stored designer document render state is unavailable.");
            }
            captured = frameExporter_->CaptureMotionDesignerDocumentFrame(stored->second, width, height,
                                                                          CurrentFrameTiming(), frameCache_.get());
            sceneRenderCachesValid_ = false;
        },
        true);
    return captured;
}

// ---- source commands ----

void GraphicsSession::SubmitDrawSourceCommand(DrawSources::Command command)
{
    // Without a source id the command has no target, so it is dropped before anything is posted.
    if (command.SourceId.empty())
    {
        return;
    }
    // Posted without a key, so a later command does not share a slot with this one. The lambda is
    // mutable because the command is moved out of it into the renderer's queue.
    renderThread_.Post([this, command = std::move(command)]() mutable {
        if (!renderer_)
        {
            return;
        }
        renderer_->QueueDrawSourceCommand(std::move(command));
        InvalidateSceneRenderCaches();
    });
}

// Waits for the render thread, because the caller wants to know whether the command was queued.
// True means queued, not yet drawn.
bool GraphicsSession::ExecuteSceneZoomSourceCommand(std::wstring collectionId, std::wstring layoutId,
                                                    std::wstring previewSceneId, SceneZoomSources::Command command)
{
    bool queued = false;
    renderThread_.ExecuteAndWait(
        [&] {
            if (!renderer_)
            {
                return;
            }
            // A command built against another collection, layout or preview scene does
            // nothing.
            if (collectionId != presentedState_.collectionId || layoutId != presentedState_.layoutId ||
                previewSceneId != presentedState_.previewSceneId ||
                !SceneZoomSources::CanApplyPreviewCommand(presentedState_, command))
            {
                return;
            }
            // The checks above and this step run in the same work, so the presented state cannot
            // move on to another scene between them.
            renderer_->QueueSceneZoomSourceCommand(std::move(command));
            InvalidateSceneRenderCaches();
            queued = true;
        },
        false);
    return queued;
}

void GraphicsSession::SubmitSceneZoomDisplayInput(SceneZoomSources::DisplayInput input)
{
    renderThread_.Post([this, input = std::move(input)] {
        if (!renderer_)
        {
            return;
        }
        // One input can yield several commands or none. They are built from the state presented
        // when the work runs, not when the input was made.
        for (SceneZoomSources::Command& command : SceneZoomSources::BuildDisplayCommands(presentedState_, input))
        {
            renderer_->QueueSceneZoomSourceCommand(std::move(command));
            // Called inside the loop, so input that yields no command leaves the stored frame and
            // compositions usable.
            InvalidateSceneRenderCaches();
        }
    });
}

void GraphicsSession::SubmitDrawDisplayPointer(DrawSources::DisplayPointerInput input)
{
    renderThread_.Post([this, input = std::move(input)] {
        if (!renderer_)
        {
            return;
        }
        // Yields at most one command. A pointer event that gives none changes nothing in the
        // picture, so the caches stay valid.
        std::optional<DrawSources::Command> command = DrawSources::BuildDisplayPointerCommand(presentedState_, input);
        if (command)
        {
            renderer_->QueueDrawSourceCommand(std::move(*command));
            InvalidateSceneRenderCaches();
        }
    });
}

} // namespace Orvex::Native::Graphics
