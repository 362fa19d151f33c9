// The graphics session's committed render state, filter chain updates and previews,
// scene edits, item visibility, drawing and zoom commands.
#include "runtime/graphics/GraphicsSession.h"

#include "runtime/graphics/LayerVisibilityTransitions.h"
#include "runtime/graphics/SceneEditOverlay.h"
#include "runtime/graphics/SourceMotionAppearances.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/TransitionFrameClock.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <cmath>
#include <memory>
#include <utility>

namespace Orvex::Native::Graphics
{

namespace
{

// Turns a call on a session that isn't running into a GraphicsException. Callers use it before any
// work is queued on the render thread, so a refused call leaves nothing pending.
void RequireStarted(bool started, const char* message)
{
    if (!started)
    {
        throw GraphicsException(message);
    }
}

} // namespace

// ---- Commit and presentation ----

void GraphicsSession::UpdateSceneRenderState(SceneRenderState state)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before updating scene render state.");
    // The newest state waits in one slot that the keyed work takes it from, so an update
    // moves the state twice and allocates nothing; a newer update replaces both.
    {
        std::lock_guard guard(pendingRenderStateMutex_);
        pendingRenderState_ = std::move(state);
        // A moved-from state can't show whether it was taken already, so this flag alone says that
        // the slot holds something to commit.
        renderStatePending_ = true;
    }
    try
    {
        // The work item carries no state of its own. It reads the slot when it runs, so it commits
        // whatever is newest at that moment, even if the slot was filled again after this post.
        renderThread_.PostLatest(kRenderStateUpdateKey, [this] { CommitPendingSceneRenderState(); });
    }
    catch (...)
    {
        // When posting fails the slot is emptied again. Otherwise a later work item could commit a
        // state whose sender was told by the exception that the update failed.
        std::lock_guard guard(pendingRenderStateMutex_);
        renderStatePending_ = false;
        pendingRenderState_ = SceneRenderState{};
        throw;
    }
}

void GraphicsSession::CommitPendingSceneRenderState()
{
    // An update whose state an earlier work item already took leaves nothing to do. The
    // state is moved out, never default-constructed (its default texts allocate).
    std::unique_lock lock(pendingRenderStateMutex_);
    if (!renderStatePending_)
    {
        return;
    }
    // The flag is lowered under the same lock that guards the move. A producer that fills the slot
    // after the unlock raises it again, and its own work item then finds the new state.
    renderStatePending_ = false;
    SceneRenderState state(std::move(pendingRenderState_));
    // The commit can be long, so the lock is released first and a thread calling
    // UpdateSceneRenderState does not wait for it.
    lock.unlock();
    CommitSceneRenderState(std::move(state));
}

bool GraphicsSession::CommitSceneRenderState(SceneRenderState state)
{
    // Returns false and changes nothing when the state is older than the committed one. Both sides
    // must carry a generation for the comparison to count, and an equal one passes: with 12
    // committed, 11 is dropped and 12 is applied. Filter chain updates also raise the committed
    // generation, so a full state built before such an update is refused here and can't undo it.
    if (state.generationSet && committedState_.generationSet && state.generation < committedState_.generation)
    {
        return false;
    }
    // One frame number is read for the whole commit, so the transitions retargeted here and the
    // rebuild at the end agree on when the change happened.
    const std::uint64_t frame = renderThread_.RenderedFrames();
    // This step compares the outgoing state with the incoming one, so it has to run while
    // committedState_ still holds the old scene.
    PrepareChannelLayerVisibilityTransitions(committedState_, state, frame);
    RetargetSceneArrangementTransitions(state, frame);
    RetargetMultilayerPresetTransitions(state, frame);
    RetargetGuestScreenVisibilityTransition(state, frame);
    RetargetSpotlightTransitions(state, frame);
    // The committed state keeps no one-shot transition requests.
    state.visibilityTransitionStart.reset();
    // The requests are cleared after the transition steps above, which receive the state with them
    // still present. Left in place, they would be stored in committedState_ and copied into each
    // presented state built from it.
    for (std::size_t index = 0; index < state.channelLayers.size(); ++index)
    {
        if (state.channelLayers[index].transitionStart)
        {
            state.channelLayers.Edit(index).transitionStart.reset();
        }
    }
    // The filter nodes of the old state are the baseline for the comparison, so this must come
    // before committedState_ is overwritten. The same holds for the motion appearances on the next
    // line.
    ReconcileFilterParameterPreviews(CollectFilterNodes(committedState_), state);
    UpdateSourceMotionAppearances(state);
    committedState_ = std::move(state);
    // From here on the steps read the new committedState_. Acknowledged previews are dropped
    // before the rebuild, so a preview that this commit has caught up with is not laid over the
    // committed value again.
    PublishMultilayerPresetSelections();
    DropAcknowledgedFilterPreviews();
    RebuildPresentedRenderState(frame);
    return true;
}

void GraphicsSession::RebuildPresentedRenderState(std::uint64_t frame)
{
    // The presented state restarts as a full copy of the committed one, so overlays and previews
    // from an earlier pass can't pile up or outlive their removal. The caches are invalidated
    // last, once the new content is in place.
    presentedState_ = committedState_;
    ApplyScenePresentation(frame);
    InvalidateSceneRenderCaches();
}

void GraphicsSession::UpdateSourceMotionAppearances(SceneRenderState& state)
{
    // During a commit the state is the incoming one and committedState_ the previous one. After
    // filter chain updates the caller passes committedState_ itself, so both arguments then name
    // the same object. The namespace qualifier is needed because the member function hides the
    // free function of the same name.
    Graphics::UpdateSourceMotionAppearances(state, committedState_, sourceMotionAppearances_,
                                            sourceMotionAppearanceStarts_);
}

// ---- Filter parameter previews ----

bool GraphicsSession::IsFilterPreviewAcknowledged(const FilterParameterPreviewDelta& preview) const
{
    // Two records are consulted: the revisions reconciled from changes in committed filter nodes,
    // and those that filter chain updates stored for their id pairs.
    return Graphics::IsFilterPreviewAcknowledged(preview, filterParameterCommitRevisions_,
                                                 filterPreviewAcknowledgedRevisions_);
}

void GraphicsSession::ReconcileFilterParameterPreviews(const std::vector<SceneRenderFilterNode>& previousNodes,
                                                       const SceneRenderState& next)
{
    // The previous nodes must have been collected before the change being reconciled. Nodes read
    // afterwards would match the next state and hide the difference.
    filterParameterCommitRevisions_.Reconcile(previousNodes, next);
}

void GraphicsSession::DropAcknowledgedFilterPreviews()
{
    std::erase_if(appliedFilterParameterPreviews_,
                  [this](const auto& entry) { return IsFilterPreviewAcknowledged(entry.second); });
}

void GraphicsSession::ApplyFilterParameterPreviewsToRenderState()
{
    // Works on presentedState_ and leaves committedState_ alone, so dropping a preview and
    // rebuilding brings the committed value back. Linked geometry is settled before the previewed
    // values go on.
    ApplyLinkedItemGeometry(presentedState_);
    ApplyFilterParameterPreviews(presentedState_, appliedFilterParameterPreviews_, filterParameterCommitRevisions_,
                                 filterPreviewAcknowledgedRevisions_);
}

// Queues one previewed value for the render thread. Values are held per pair of node and
// parameter: a newer value for the same pair replaces the waiting one, while values for other
// parameters stay queued although the keyed work is shared.
void GraphicsSession::PreviewFilterNodeParameter(std::wstring filterNodeId, SceneRenderFilterParameter parameter,
                                                 std::uint64_t revision)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before previewing a filter parameter.");
    // Revision 0 is refused as unset, since acknowledgement works by revision.
    if (filterNodeId.empty() || parameter.key.empty() || revision == 0)
    {
        throw GraphicsException("A filter parameter preview request is invalid.");
    }
    {
        std::lock_guard guard(filterParameterPreviewMutex_);
        // The key copies both texts here, before the next statement moves the originals into the
        // delta.
        FilterParameterKey key{filterNodeId, parameter.key};
        pendingFilterParameterPreviews_[std::move(key)] =
            FilterParameterPreviewDelta{std::move(filterNodeId), std::move(parameter), revision};
    }
    renderThread_.PostLatest(kFilterParameterPreviewKey, [this] { ApplyPendingFilterParameterPreviews(); });
}

void GraphicsSession::ApplyPendingFilterParameterPreviews()
{
    // Swapping with an empty map keeps the lock short and takes the whole batch at once. A preview
    // arriving later lands in the emptied map and is handled by its own post.
    FilterParameterPreviewMap taken;
    {
        std::lock_guard guard(filterParameterPreviewMutex_);
        taken.swap(pendingFilterParameterPreviews_);
    }
    for (auto& [key, preview] : taken)
    {
        // A commit or chain update may have caught up with the preview while it waited. Applying
        // it then would cover the newer committed value with an old one.
        if (!IsFilterPreviewAcknowledged(preview))
        {
            appliedFilterParameterPreviews_.insert_or_assign(key, std::move(preview));
        }
    }
    // A full rebuild starts again from the committed values, so a replaced preview leaves no trace
    // of its earlier value.
    RebuildPresentedRenderState(renderThread_.RenderedFrames());
}

// ---- Filter chain updates ----

void GraphicsSession::UpdateFilterChain(SceneRenderFilterChainUpdate update)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before updating a filter chain.");
    // The revision becomes the committed generation when the update is applied, so 0 is refused
    // along with a missing owner.
    if (update.ownerId.empty() || update.revision == 0)
    {
        throw GraphicsException("A filter chain update request is invalid.");
    }
    {
        std::lock_guard guard(filterChainUpdateMutex_);
        // Updates are collected in the shared container because the posts share one key. A single
        // run of the work item can therefore have several updates to apply.
        QueueFilterChainUpdate(pendingFilterChainUpdates_, std::move(update));
    }
    renderThread_.PostLatest(kFilterChainUpdateKey, [this] { ApplyPendingFilterChainUpdates(); });
}

// Applies the queued chains directly to committedState_, without waiting for a full scene state.
// The generation moves with each applied update: with 20 committed and updates 19, 21 and 23
// waiting, 19 is skipped, the others are applied and the generation ends at 23. A full state of
// generation 22 arriving later is then refused by CommitSceneRenderState.
void GraphicsSession::ApplyPendingFilterChainUpdates()
{
    std::vector<SceneRenderFilterChainUpdate> updates;
    {
        std::lock_guard guard(filterChainUpdateMutex_);
        updates = TakeFilterChainUpdatesInOrder(pendingFilterChainUpdates_);
    }
    bool applied = false;
    for (const SceneRenderFilterChainUpdate& update : updates)
    {
        if (committedState_.generationSet && update.revision < committedState_.generation)
        {
            continue;
        }
        // Collected anew for each update, because the one before it may have changed the chain. It
        // has to be a copy taken before the replacement, or there would be nothing to compare
        // with.
        const std::vector<SceneRenderFilterNode> previousNodes = CollectFilterNodes(committedState_);
        ReplaceOwnerFilterChain(committedState_, update);
        committedState_.generation = update.revision;
        ReconcileFilterParameterPreviews(previousNodes, committedState_);
        // Recording the revision for these pairs lets previews be judged acknowledged through the
        // chain update as well as through a change seen in the nodes.
        for (const auto& pair : update.idPairs)
        {
            filterPreviewAcknowledgedRevisions_.insert_or_assign(pair, update.revision);
        }
        RefreshFilteredItemExtents(committedState_);
        committedState_.generationSet = true;
        applied = true;
    }
    // If every update was outdated, the committed state is unchanged and the presented state and
    // caches can stay as they are.
    if (!applied)
    {
        return;
    }
    // These steps depend on the final chains, so they run once for the batch and not once per
    // update.
    UpdateSourceMotionAppearances(committedState_);
    DropAcknowledgedFilterPreviews();
    RebuildPresentedRenderState(renderThread_.RenderedFrames());
}

// ---- Theme and arrangement previews ----

void GraphicsSession::PreviewApplicationTheme(std::wstring themeId)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before previewing an application theme.");
    // The lambda's captures are const inside it, but the shared pointer still lets the text be
    // moved out when the work runs.
    auto theme = std::make_shared<std::wstring>(std::move(themeId));
    renderThread_.PostLatest(kApplicationThemePreviewKey, [this, theme] {
        applicationThemeId_ = std::move(*theme);
        // The scene edit overlay takes the theme id as an input, so the current edit is applied
        // again under the new theme. The committed state does not change.
        ApplySceneEditDeltaToRenderState(sceneEditState_);
        InvalidateSceneRenderCaches();
    });
}

// Stores the preview on the render thread without rebuilding the presented state or invalidating
// caches. Unlike the theme preview, it makes no check that the session is started.
void GraphicsSession::SetSceneArrangementPreview(SceneArrangementPreview preview)
{
    auto pending = std::make_shared<SceneArrangementPreview>(std::move(preview));
    renderThread_.PostLatest(kSceneArrangementPreviewKey,
                             [this, pending] { sceneArrangementPreview_ = std::move(*pending); });
}

// ---- Questions of the render-state projection ----

void GraphicsSession::PrepareSceneVisibilityTransitions(SceneRenderState& candidate,
                                                        const SceneVisibilityTransitionCallback& callback)
{
    // The comparison runs on the render thread, where committedState_ is changed. The call waits
    // for it, so capturing the candidate by reference is valid.
    renderThread_.ExecuteAndWait([this, &candidate] { Graphics::PrepareSceneVisibilityTransitions(committedState_, candidate); },
                                 false);
    if (!callback)
    {
        return;
    }
    // The callback runs on the calling thread after the render thread has been released, so slow
    // preparation in it does not hold up rendering.
    for (std::size_t index = 0; index < candidate.channelLayers.size(); ++index)
    {
        if (!candidate.channelLayers[index].transitionStart)
        {
            continue;
        }
        ChannelLayerRenderDefinition& definition = candidate.channelLayers.Edit(index);
        callback(definition, *definition.transitionStart);
    }
}

void GraphicsSession::PublishMultilayerPresetSelections()
{
    // The map is built before the lock is taken and swapped in under it. The old map leaves with
    // the local variable, which is destroyed after the guard, so its memory is also freed outside
    // the lock.
    std::map<std::wstring, std::wstring> selections = Graphics::CurrentMultilayerPresetSelections(committedState_);
    std::lock_guard guard(presetSelectionsMutex_);
    presetSelections_.swap(selections);
}

std::map<std::wstring, std::wstring> GraphicsSession::CurrentMultilayerPresetSelections()
{
    // While the render thread runs, callers get a copy of the last published selections and don't
    // wait for queued work.
    if (renderThread_.IsRunning())
    {
        std::lock_guard guard(presetSelectionsMutex_);
        return presetSelections_;
    }
    // A stopped or failed render thread answers as any question put to it does.
    std::map<std::wstring, std::wstring> selections;
    renderThread_.ExecuteAndWait(
        [this, &selections] { selections = Graphics::CurrentMultilayerPresetSelections(committedState_); }, false);
    return selections;
}

std::optional<bool> GraphicsSession::GuestScreenVisibilityChange(const SceneRenderState& candidate)
{
    std::optional<bool> change;
    renderThread_.ExecuteAndWait(
        [this, &candidate, &change] { change = FindGuestScreenVisibilityChange(committedState_, candidate); }, false);
    return change;
}

void GraphicsSession::RetainGuestScreenOutgoingContentFrames(const GuestScreenRenderPlacement& placement,
                                                             const std::wstring& collectionId,
                                                             const std::wstring& programSceneId)
{
    std::set<std::wstring> frameSources;
    // The sources are collected on the render thread and their frames retained afterwards on the
    // calling thread. guestScreenFrameMutex_ is not held during the wait, so a render thread that
    // needs it can't be blocked by this call.
    renderThread_.ExecuteAndWait(
        [&] {
            frameSources = CollectGuestScreenOutgoingContentFrames(committedState_, placement, collectionId, programSceneId);
        },
        false);
    std::lock_guard guard(guestScreenFrameMutex_);
    for (const std::wstring& sourceId : frameSources)
    {
        RetainGuestScreenFrameLocked(sourceId, GuestScreenRetentionKey(sourceId));
    }
}

// The caller must hold guestScreenFrameMutex_. Returns false and records no expiry when there is
// no frame cache or the cache has no frame to retain for the source.
bool GraphicsSession::RetainGuestScreenFrameLocked(const std::wstring& sourceId, const std::wstring& key)
{
    if (!frameCache_ || !frameCache_->RetainLastVideoFrame(sourceId, key))
    {
        return false;
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    // Retaining under a key that already exists moves its expiry forward from now. The steady
    // clock keeps the span unaffected by changes to the system time.
    retainedGuestScreenFrames_[key].expiresSteadyNanoseconds = now + kGuestScreenRetentionNanoseconds;
    return true;
}

// ---- Scene edit overlay ----

void GraphicsSession::ApplySceneEditDeltaToRenderState(const SceneEditRenderDelta& delta)
{
    // The edit overlay goes on first and the filter previews after it, so previewed parameters
    // also reach items that the overlay has just rewritten.
    ApplySceneEditOverlay(presentedState_, committedState_, delta, applicationThemeId_);
    ApplyFilterParameterPreviewsToRenderState();
}

void GraphicsSession::UpdateSceneEditState(SceneEditRenderDelta delta)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before updating scene edit state.");
    // The call waits until the edit is applied, so a hit test made after it returns sees the new
    // geometry.
    renderThread_.ExecuteAndWait(
        [this, &delta] {
            ApplySceneEditDelta(std::move(delta));
            InvalidateSceneRenderCaches();
        },
        true);
}

void GraphicsSession::ApplySceneEditDelta(SceneEditRenderDelta delta)
{
    // The new delta replaces the stored one whole and is not merged with it. It is kept because
    // later passes, such as a theme preview, apply it again. The caller has to invalidate the
    // scene caches.
    sceneEditState_ = std::move(delta);
    // One scene with a spotlit item is enough to choose the full rebuild. Without one, the overlay
    // alone is refreshed and the copy of the committed state is avoided.
    const bool spotlit = std::any_of(presentedState_.scenes.begin(), presentedState_.scenes.end(),
                                     [](const SceneRenderScene& scene) { return !scene.spotlightItemId.empty(); });
    if (spotlit)
    {
        // Spotlight framing follows the edited geometry only through the whole rebuild.
        presentedState_ = committedState_;
        ApplyScenePresentation(renderThread_.RenderedFrames());
    }
    else
    {
        ApplySceneEditDeltaToRenderState(sceneEditState_);
    }
}

// ---- Item show and hide effects ----

void GraphicsSession::StartSourceItemVisibilityTransition(std::wstring itemKey,
                                                          SceneRenderVisibilityTransitionStart start)
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before running source-item visibility transitions.");
    // These requests end quietly without an exception and leave any transition already running for
    // the item untouched.
    if (itemKey.empty() || start.kind == 1 || start.durationMs == 0)
    {
        return;
    }
    // The length is converted to frames because progress is counted from the render thread's frame
    // number. The frame rate is the one in force at the time of the call.
    const std::uint64_t durationFrames =
        FrameClockDurationFrames(frameRateNumerator_.load(), frameRateDenominator_.load(), start.durationMs);
    renderThread_.ExecuteAndWait(
        [&] {
            // The start frame is read inside the render thread's work, so time spent waiting in
            // the queue does not use up part of the effect.
            SetSourceItemVisibilityTransition(itemKey, std::move(start), renderThread_.RenderedFrames(), durationFrames);
            InvalidateSceneRenderCaches();
        },
        true);
}

void GraphicsSession::SetSourceItemVisibilityTransition(const std::wstring& itemKey,
                                                        SceneRenderVisibilityTransitionStart start,
                                                        std::uint64_t startFrame, std::uint64_t durationFrames)
{
    if (start.kind == 6)
    {
        // Each show or hide plays the stinger from its start.
        start.stingerClip = CreateGraphicsStingerPlaybackClip(start.stingerClip);
    }
    // An item has at most one transition. Starting another under the same key overwrites the
    // frames and settings, so it begins again from the new start frame.
    SourceItemVisibilityTransition& transition = itemVisibilityTransitions_[itemKey];
    transition.startFrame = startFrame;
    transition.durationFrames = durationFrames;
    transition.start = std::move(start);
}

void GraphicsSession::ClearSourceItemVisibilityTransition(std::wstring itemKey)
{
    // The empty key is tested before the started check, so such a call does nothing even on a
    // stopped session.
    if (itemKey.empty())
    {
        return;
    }
    RequireStarted(IsStarted(), "GraphicsSession must be started before clearing source-item visibility transitions.");
    renderThread_.ExecuteAndWait(
        [&] {
            // Erasing a key that has no transition is harmless, so callers need not know whether
            // one is running.
            itemVisibilityTransitions_.erase(itemKey);
            InvalidateSceneRenderCaches();
        },
        true);
}

// ---- Scene editing surface and multiview queries ----

std::optional<SceneRenderScene> GraphicsSession::ReadSourceCanvasEditScene(const std::wstring& sourceId,
                                                                           const std::wstring& layoutId)
{
    std::optional<SceneRenderScene> scene;
    // A stopped session gives an empty result here, where the editing calls throw.
    if (!IsStarted())
    {
        return scene;
    }
    // The scene comes from presentedState_, so it includes edits and previews that are not
    // committed yet.
    renderThread_.ExecuteAndWait(
        [&] { scene = Composition::SourceCanvasEditScene(presentedState_, sourceId, layoutId); }, false);
    return scene;
}

SceneEditHitTestResult GraphicsSession::HitTestSceneEdit(const SceneEditHitTestRequest& request,
                                                         const std::vector<SceneEditItemBox>& boxes) const
{
    RequireStarted(IsStarted(), "GraphicsSession must be started before scene edit hit testing.");
    // Works on the boxes supplied by the caller and reads no scene state, so it needs no trip to
    // the render thread.
    return SceneEditViewService{}.HitTest(request, boxes);
}

bool GraphicsSession::HitTestMultiviewItem(const std::wstring& multiviewId, const std::wstring& layoutId, double x,
                                           double y, std::uint32_t width, std::uint32_t height, std::uint32_t page,
                                           bool sourceBadges, std::wstring& sceneId, std::wstring& sourceId)
{
    // Both ids are cleared before anything can fail, so a miss or an exception never leaves the
    // ids of an earlier hit behind.
    sceneId.clear();
    sourceId.clear();
    RequireStarted(IsStarted(), "GraphicsSession must be started before multiview hit testing.");
    // A position that is not finite or an empty area can't hit a cell, so it counts as a miss
    // without asking the render thread.
    if (!std::isfinite(x) || !std::isfinite(y) || width == 0 || height == 0)
    {
        return false;
    }
    const MultiviewHitTestRequest request{multiviewId, layoutId, x, y, width, height, page, sourceBadges};
    bool hit = false;
    // The test uses presentedState_, the same state that edits and previews are applied to, so
    // hits follow what is presented and not just what is committed.
    renderThread_.ExecuteAndWait([&] { hit = HitTestMultiviewCell(presentedState_, request, sceneId, sourceId); },
                                 true);
    return hit;
}

} // namespace Orvex::Native::Graphics
