// The motion template designer canvas: hover hit tests with a short-lived cache, drags
// whose pointer updates are coalesced and applied on the render thread, nudges, and the
// template preview's clock on the render clock.

#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/renderstate/MotionTemplateAuthoringRenderSettings.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

namespace Orvex::Native::Runtime
{
namespace
{

// "ORVEXMD2" and "ORVEXMD3", first letter in the most significant byte.
constexpr std::uint64_t kDragUpdateWorkKey = 0x4F525645584D4432ull;
constexpr std::uint64_t kPreviewCallbackKey = 0x4F525645584D4433ull;
// In nanoseconds, so a remembered hover answer is good for 12 ms. A cache hit does not renew the
// entry, so its age counts from the probe that filled it.
constexpr std::int64_t kHoverCacheNanoseconds = 12'000'000;

RuntimeResult MotionUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Motion service is unavailable.");
}

bool Finite(double value)
{
    return std::isfinite(value);
}

} // namespace

// Swapped under the state mutex because the hit test reads and calls the clock while holding it.
// An empty function puts the hit test back on steady_clock.
void ApplicationSession::SetMotionDesignerSteadyClock(std::function<std::int64_t()> clock)
{
    std::lock_guard lock(motionDesignerStateMutex);
    motionDesignerClock = std::move(clock);
}

// The caller must hold motionDesignerStateMutex. Clearing valid alone forces the next hit test to
// ask the motion session; the other fields are reset so no old node id or position lingers.
void ApplicationSession::ClearMotionDesignerHoverCacheLocked() noexcept
{
    motionDesignerHoverCache.valid = false;
    motionDesignerHoverCache.x = 0;
    motionDesignerHoverCache.y = 0;
    motionDesignerHoverCache.tolerance = 0;
    motionDesignerHoverCache.requestValue = 0;
    for (std::uint8_t& flag : motionDesignerHoverCache.flags)
    {
        flag = 0;
    }
    motionDesignerHoverCache.role = 0;
    motionDesignerHoverCache.nodeId.clear();
    motionDesignerHoverCache.time = 0;
}

// Answers from the hover cache when the pointer has barely moved, otherwise asks the motion
// session and remembers a successful answer. Drags, nudges and document commands clear the cache,
// since they can change what lies under the pointer.
RuntimeResult ApplicationSession::HitTestMotionDesignerCanvas(const Motion::MotionTemplateDesignerHitTestArgs& args,
                                                              Motion::MotionTemplateDesignerHitTestResult& result)
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    // Checked before the cache is touched: a NaN stored as the cached position would make every
    // later distance comparison false.
    if (!Finite(args.X) || !Finite(args.Y) || !Finite(args.Tolerance))
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Viruzi Dedovazu native hit-test coordinates must be finite.");
    }
    std::int64_t probeTime = 0;
    {
        std::lock_guard lock(motionDesignerStateMutex);
        // Read once, before the hit test, and stored with the answer. For a probe at 100 ms whose
        // hit test takes 3 ms, the entry is usable until 112 ms, not 115 ms.
        probeTime = motionDesignerClock ? motionDesignerClock()
                                        : std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count();
        const MotionDesignerHoverCache& cache = motionDesignerHoverCache;
        const double dx = args.X - cache.x;
        const double dy = args.Y - cache.y;
        // The distance is compared squared, so the reach is 2 units around the stored point: a
        // move of (1, 1) gives 2 and hits, (2, 1) gives 5 and misses. The stored point stays put
        // on a hit, so slow drift cannot stretch the reach. A time of 0 counts as no entry.
        if (cache.valid && cache.time != 0 && probeTime - cache.time <= kHoverCacheNanoseconds &&
            cache.requestValue == args.Flags &&
            std::fabs(cache.tolerance - args.Tolerance) <= std::numeric_limits<double>::epsilon() &&
            dx * dx + dy * dy <= 4.0)
        {
            // Starts from a default result so that fields the cache does not hold carry no values
            // from the caller's earlier use of the object.
            result = Motion::MotionTemplateDesignerHitTestResult{};
            result.NodeId = cache.nodeId;
            result.Role = static_cast<Motion::MotionTemplateDesignerDragRole>(cache.role);
            result.Hit = cache.flags[0] != 0;
            result.Editable = cache.flags[1] != 0;
            result.Visible = cache.flags[2] != 0;
            result.Locked = cache.flags[3] != 0;
            ++coalescedHoverHitTests;
            return RuntimeOk();
        }
    }
    // Called without the state mutex, so pointer updates can still be recorded while the session
    // searches the canvas.
    result = motionSession->HitTestDesignerCanvas(args);
    RuntimeResult status = MotionResultToRuntimeStatus(result.Result, L"HitTestMotionDesignerCanvas");
    // A failed hit test is not remembered, so the next probe that misses the cache asks the
    // session again.
    if (status.Succeeded())
    {
        std::lock_guard lock(motionDesignerStateMutex);
        MotionDesignerHoverCache& cache = motionDesignerHoverCache;
        cache.valid = true;
        cache.x = args.X;
        cache.y = args.Y;
        cache.tolerance = args.Tolerance;
        cache.requestValue = args.Flags;
        // The slot order is hit, editable, visible, locked, and the cache read above must use the
        // same one.
        cache.flags[0] = result.Hit ? 1 : 0;
        cache.flags[1] = result.Editable ? 1 : 0;
        cache.flags[2] = result.Visible ? 1 : 0;
        cache.flags[3] = result.Locked ? 1 : 0;
        cache.role = static_cast<std::int32_t>(result.Role);
        cache.nodeId = result.NodeId;
        cache.time = probeTime;
    }
    return status;
}

// Opens a new drag generation, then lets the motion session begin the drag. The drag becomes
// active only once the session accepts it, and until then pointer updates are refused.
RuntimeResult ApplicationSession::BeginMotionDesignerCanvasDrag(const Motion::MotionTemplateDesignerDragBeginArgs& args)
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    if (!Finite(args.X) || !Finite(args.Y))
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Viruzi Dedovazu native drag begin coordinates must be finite.");
    }
    RuntimeResult status;
    {
        // Held over both the reset and the session call, so no render-thread update can reach the
        // session between them. Where both mutexes are held, the drag mutex is taken first and the
        // state mutex second; the reverse order could deadlock.
        std::lock_guard drag(motionDesignerDragMutex);
        {
            std::lock_guard lock(motionDesignerStateMutex);
            // Makes work posted for an earlier drag out of date. If an update was posted with
            // generation 5 and this raises it to 6, that work no longer matches any update
            // recorded from now on and returns without applying one.
            ++motionDesignerDrag.generation;
            motionDesignerDrag.active = false;
            motionDesignerDrag.pending = false;
            motionDesignerDrag.pendingGeneration = 0;
            motionDesignerDrag.pendingArgs = {};
            motionDesignerDrag.coalesced = 0;
            ClearMotionDesignerHoverCacheLocked();
        }
        status = MotionResultToRuntimeStatus(motionSession->BeginDesignerCanvasDrag(args),
                                             L"BeginMotionDesignerCanvasDrag");
    }
    // The drag stays inactive here, so updates that follow a refused begin get InvalidArgument
    // instead of reaching the session.
    if (status.Failed())
    {
        return status;
    }
    std::lock_guard lock(motionDesignerStateMutex);
    motionDesignerDrag.active = true;
    ClearMotionDesignerHoverCacheLocked();
    return RuntimeOk();
}

// Records only the newest pointer position and posts work for the render thread; the session is
// not called here. Success therefore means the update was scheduled, not that it was applied.
RuntimeResult ApplicationSession::UpdateMotionDesignerCanvasDrag(const Motion::MotionTemplateDesignerDragUpdateArgs& args)
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    if (!Finite(args.X) || !Finite(args.Y))
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Viruzi Dedovazu native drag update coordinates must be finite.");
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(motionDesignerStateMutex);
        if (IsDestroying())
        {
            return MakeResult(RuntimeCode::Closing, L"Runtime is shutting down.");
        }
        if (!motionDesignerDrag.active)
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              L"Viruzi Dedovazu native drag update was received without an active drag.");
        }
        generation = motionDesignerDrag.generation;
        // An update is still waiting for the render thread, so this one replaces it and is
        // counted. With three updates before the render thread runs, the first sets the count to
        // 0, the next two raise it to 2, and only the third position is applied.
        if (motionDesignerDrag.pending && motionDesignerDrag.pendingGeneration == generation)
        {
            ++motionDesignerDrag.coalesced;
        }
        else
        {
            motionDesignerDrag.pending = true;
            motionDesignerDrag.pendingGeneration = generation;
            motionDesignerDrag.coalesced = 0;
        }
        motionDesignerDrag.pendingArgs = {args.X, args.Y, args.Flags};
        ClearMotionDesignerHoverCacheLocked();
    }
    // Posted after the state mutex is released, and for coalesced updates too. Work that finds
    // nothing pending simply returns.
    return ScheduleMotionDesignerInteractiveDragUpdate(generation);
}

RuntimeResult ApplicationSession::ScheduleMotionDesignerInteractiveDragUpdate(std::uint64_t generation)
{
    if (!motionSession)
    {
        return RuntimeOk();
    }
    if (!graphicsSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"motion.designer.graphicsUnavailable"));
    }
    try
    {
        // The work carries the generation but no coordinates; it reads the newest pending position
        // when it runs. It also captures this, so the session object must outlive the posted work.
        graphicsSession->PostLatestRuntimeWork(
            kDragUpdateWorkKey, [this, generation] { ApplyMotionDesignerInteractiveDragUpdateOnRenderThread(generation); });
    }
    catch (const std::exception&)
    {
        // The update stays pending: the next one counts it as coalesced and the drag end
        // applies it.
        motionSession->RecordRenderStatePublication(false);
        return MakeResult(RuntimeCode::Failed, L"Viruzi Dedovazu native interaction update could not be scheduled on "
                                               L"the authoritative Graphics render thread.");
    }
    return RuntimeOk();
}

// Takes the pending update out of the shared state and hands it to the motion session. Holding the
// drag mutex throughout keeps begin and end from running in the middle of it.
void ApplicationSession::ApplyMotionDesignerInteractiveDragUpdateOnRenderThread(std::uint64_t generation) noexcept
{
    try
    {
        std::lock_guard drag(motionDesignerDragMutex);
        MotionDesignerDragUpdate update;
        std::uint64_t coalesced = 0;
        {
            std::lock_guard lock(motionDesignerStateMutex);
            // Everything is checked again because the drag may have ended, restarted or been
            // applied by other work since this was posted.
            if (IsDestroying() || !motionSession || !motionDesignerDrag.active || !motionDesignerDrag.pending ||
                motionDesignerDrag.pendingGeneration != generation)
            {
                return;
            }
            update = motionDesignerDrag.pendingArgs;
            coalesced = motionDesignerDrag.coalesced;
            // Emptied before the session is called and the state mutex released, so a pointer
            // update arriving meanwhile becomes a fresh pending one with its own count instead of
            // being lost.
            motionDesignerDrag.pending = false;
            motionDesignerDrag.pendingGeneration = 0;
            motionDesignerDrag.pendingArgs = {};
            motionDesignerDrag.coalesced = 0;
            ClearMotionDesignerHoverCacheLocked();
        }
        if (coalesced > 0)
        {
            motionSession->RecordCoalescedInteractiveUpdates(coalesced);
        }
        const Motion::MotionResult result =
            motionSession->UpdateDesignerCanvasDrag({update.x, update.y, update.modifierFlags});
        motionSession->RecordRenderStatePublication(!result.Failed());
    }
    catch (...)
    {
        // No host call waits for this work; its failures show in the publication counters.
    }
}

// Closes the drag on the calling thread, first applying a pointer update the render thread has not
// reached. There is no check for an active drag here; the motion session decides what an end
// without one returns.
RuntimeResult ApplicationSession::EndMotionDesignerCanvasDrag()
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    RuntimeResult updated;
    RuntimeResult ended;
    {
        std::lock_guard drag(motionDesignerDragMutex);
        std::optional<MotionDesignerDragUpdate> update;
        std::uint64_t coalesced = 0;
        {
            std::lock_guard lock(motionDesignerStateMutex);
            // Copied out before the reset below, so the node finishes at the last pointer position
            // rather than at the last one rendered.
            if (motionDesignerDrag.pending)
            {
                update = motionDesignerDrag.pendingArgs;
                coalesced = motionDesignerDrag.coalesced;
            }
            motionDesignerDrag.pending = false;
            motionDesignerDrag.pendingGeneration = 0;
            motionDesignerDrag.pendingArgs = {};
            motionDesignerDrag.coalesced = 0;
            motionDesignerDrag.active = false;
            // Together with clearing active, this makes work still queued for the finished drag
            // return early.
            ++motionDesignerDrag.generation;
            ClearMotionDesignerHoverCacheLocked();
        }
        if (update)
        {
            if (coalesced > 0)
            {
                motionSession->RecordCoalescedInteractiveUpdates(coalesced);
            }
            updated = MotionResultToRuntimeStatus(
                motionSession->UpdateDesignerCanvasDrag({update->x, update->y, update->modifierFlags}),
                L"UpdateMotionDesignerCanvasDrag");
        }
        // Runs even when the last update failed, so the session's drag is not left open. The
        // update's failure is then the one reported first.
        ended = MotionResultToRuntimeStatus(motionSession->EndDesignerCanvasDrag(), L"EndMotionDesignerCanvasDrag");
    }
    if (updated.Failed())
    {
        return updated;
    }
    if (ended.Failed())
    {
        return ended;
    }
    // Reached only when both steps succeeded, and after the drag mutex is released.
    motionSession->CaptureDocumentDeltaForSelectedNodeChange();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::NudgeMotionDesignerSelection(double x, double y, std::uint32_t flags)
{
    ++motionCallCounter;
    if (!motionSession)
    {
        return MotionUnavailable();
    }
    RuntimeResult status =
        MotionResultToRuntimeStatus(motionSession->NudgeSelectedDesignerNode(x, y, flags), L"NudgeMotionDesignerSelection");
    if (status.Failed())
    {
        return status;
    }
    {
        // The nudged node may no longer be where the cached answer found it.
        std::lock_guard lock(motionDesignerStateMutex);
        ClearMotionDesignerHoverCacheLocked();
    }
    motionSession->CaptureDocumentDeltaForSelectedNodeChange();
    return RuntimeOk();
}

void ApplicationSession::StartMotionDesignerPreviewRendering() noexcept
{
    if (!graphicsSession || !motionSession)
    {
        return;
    }
    try
    {
        // The callback returns true while the preview clock still has frames to run and false when
        // it is done. It reads the document again on each call, so a changed frame rate applies
        // from the next frame.
        graphicsSession->SetRuntimeFrameCallback(kPreviewCallbackKey, [this](std::uint64_t, double seconds) {
            Motion::MotionSession* motion = motionSession.get();
            // Looked up on each call because the motion session can be reset while the callback is
            // still registered.
            if (!motion)
            {
                return false;
            }
            const Motion::MotionTemplateDocumentSnapshot document = motion->DocumentSnapshot();
            const Motion::MotionTemplateAuthoringRenderSettings& authoring = document.AuthoringRenderSettings;
            if (!Graphics::MotionTemplateAuthoringRenderSettingsUsable(authoring))
            {
                return false;
            }
            if (motion->AdvancePreviewRenderClock(seconds, authoring.FrameRateNumerator, authoring.FrameRateDenominator))
            {
                return true;
            }
            // The clock has no further frame, so the preview is marked complete before the
            // callback gives up its place.
            motion->CompletePreviewRenderClock();
            return false;
        });
    }
    catch (...)
    {
        // The function returns nothing and must not throw, so a failed registration shows only as
        // a failed publication.
        motionSession->RecordRenderStatePublication(false);
    }
}

// Needs only the graphics session, unlike the start, so the callback can be removed even when
// there is no motion session.
void ApplicationSession::StopMotionDesignerPreviewRendering() noexcept
{
    if (!graphicsSession)
    {
        return;
    }
    try
    {
        graphicsSession->RemoveRuntimeFrameCallback(kPreviewCallbackKey);
    }
    catch (...)
    {
        // A callback that cannot be removed drops itself once the preview stops.
    }
}

} // namespace Orvex::Native::Runtime
