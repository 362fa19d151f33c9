// Showing and hiding scene items with their show and hide transitions, and the end of a
// spotlight zoom the render thread reports. Every transition is resolved and built
// before the workspace changes, so a transition that cannot play leaves the item as it
// was; what runs after the edit (starting the transitions, the sounds) is recorded when
// it fails and does not take the committed edit back.

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// Prepares a transition for each item from the state before the edit, runs the edit as a callback,
// and only then starts transitions and sounds, refreshes the render state and raises the event.
// SetCoreSceneItemEnabled supplies the snapshot and the callback, and the toggle works out the
// opposite state and goes through it. The spotlight methods are a separate path: a zoom is
// remembered under its key with a generation, and a completion report counts only if it matches
// that entry or ends a guest zoom. Both paths end in the same refresh and event.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Carries what the loop after the edit needs for one item, worked out beforehand because the edit
// replaces the old state.
struct PreparedEyeChange
{
    std::wstring itemId;
    bool shown = false;
    // The item's state differs from the one asked for.
    bool changed = false;
    std::optional<Graphics::SceneRenderVisibilityTransitionStart> transitionStart;
    // Stays empty when the item's own transition was chosen or when none was resolved.
    std::wstring soundContext;
};

// The result points into the given snapshot and is valid only as long as that snapshot is.
const Core::SceneRecord* FindScene(const Core::DomainSnapshot& domain, const std::wstring& sceneId)
{
    const auto found = std::find_if(domain.scenes.begin(), domain.scenes.end(),
                                    [&](const Core::SceneRecord& scene) { return scene.id == sceneId; });
    return found == domain.scenes.end() ? nullptr : &*found;
}

// Without a graphics snapshot no clip can be decoded: the saved transition's own cut
// point stands.
RuntimeResult SavedStingerCutPoint(const Core::SavedSceneTransitionRecord& transition, std::uint32_t,
                                   std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& switchPoint)
{
    // Reset so that a clip left from an earlier call is not paired with this record's cut point.
    clip.reset();
    switchPoint = transition.switch_point;
    return RuntimeOk();
}

} // namespace

// The snapshot must show the state before the edit, and the callback runs at most once, also for
// an empty list of changes. The final result is that of the refresh, so a failure returned here
// does not prove that the edit was not made.
RuntimeResult ApplicationSession::ApplySourceEyeChanges(const Core::DomainSnapshot& before,
                                                        const std::vector<std::pair<std::wstring, bool>>& changes,
                                                        const std::function<RuntimeResult()>& apply)
{
    Graphics::GraphicsSession* graphics = graphicsSession.get();
    // A graphics session that cannot answer cannot take the transitions either: the
    // call ends before anything is edited.
    std::shared_ptr<const Graphics::GraphicsSessionSnapshot> rendered;
    // Without a graphics session the edit still goes ahead; only the transition calls are left
    // out.
    if (graphics != nullptr)
    {
        try
        {
            rendered = std::make_shared<const Graphics::GraphicsSessionSnapshot>(graphics->Snapshot());
        }
        catch (const Graphics::GraphicsException& exception)
        {
            return GraphicsExceptionToRuntimeStatus(exception);
        }
    }
    // Shown and hidden stingers play clips decoded for the rate the renderer runs at.
    StingerClipResolver stingers = SavedStingerCutPoint;
    if (rendered)
    {
        // The lambda shares ownership of the snapshot, so the clips of all items in this call are
        // resolved against the same renderer state.
        stingers = [this, rendered](const Core::SavedSceneTransitionRecord& record, std::uint32_t durationMs,
                                    std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip,
                                    double& switchPoint)
        { return ResolveVisibilityStingerClip(record, durationMs, *rendered, clip, switchPoint); };
    }
    Core::CoreSession* core = coreSession.get();
    // Items of this scene get no transition and simply switch. It is compared by address further
    // down, so both scene pointers have to come from the same snapshot.
    const Core::SceneRecord* normalScene =
        core == nullptr ? nullptr : Core::NormalAssetEdit::FindNormalScene(before, core->SceneEditState());

    std::vector<PreparedEyeChange> prepared;
    prepared.reserve(changes.size());
    for (const auto& [itemId, shown] : changes)
    {
        PreparedEyeChange change{itemId, shown, false, std::nullopt, {}};
        const Core::SceneItemRecord* item = Core::FindSceneItemById(before, itemId);
        // Decides only about the sound. Showing an item that is already shown plays none, though
        // its transition is still resolved and built.
        change.changed = item != nullptr && item->is_enabled != shown;
        const Core::SceneRecord* scene = item == nullptr ? nullptr : FindScene(before, item->scene_id);
        if (item != nullptr && scene != nullptr && scene != normalScene)
        {
            Core::ResolvedTransition resolved;
            const Core::CoreResult resolution = Core::ResolveSourceTransition(
                before, *scene, *item, shown ? Core::TransitionDirection::In : Core::TransitionDirection::Out,
                resolved);
            if (!resolution.Succeeded())
            {
                return CoreResultToRuntimeStatus(resolution);
            }
            // The scene gives the sound context when the transition did not come from the item
            // itself: a scene with id "A" yields "scene-content:A".
            if (resolved.origin != Core::TransitionResolutionOrigin::SourceItem)
            {
                change.soundContext = L"scene-content:" + scene->id;
            }
            if (RuntimeResult built =
                    BuildSceneItemVisibilityTransitionStart(resolved, shown, stingers, change.transitionStart);
                built.Failed())
            {
                return built;
            }
            // A web-page transition gets its page before anything is edited.
            if (change.transitionStart && change.transitionStart->kind == 10)
            {
                if (RuntimeResult page = PrepareBrowserVisibilityRuntime(*change.transitionStart, before,
                                                                         L"item:" + itemId, 0, 0);
                    page.Failed())
                {
                    return page;
                }
            }
        }
        prepared.push_back(std::move(change));
    }

    // A refused edit ends the call here: the prepared transitions are dropped unused, and there is
    // no refresh and no event.
    if (RuntimeResult applied = apply(); applied.Failed())
    {
        return applied;
    }

    for (PreparedEyeChange& change : prepared)
    {
        if (graphics != nullptr)
        {
            // The try block sits inside the loop, so a failure for one item does not keep the
            // others from starting.
            try
            {
                if (change.transitionStart)
                {
                    graphics->StartSourceItemVisibilityTransition(change.itemId, std::move(*change.transitionStart));
                }
                else
                {
                    // An item without a transition must also lose one left from an earlier change,
                    // or that one could play on over the new state.
                    graphics->ClearSourceItemVisibilityTransition(change.itemId);
                }
            }
            catch (const Graphics::GraphicsException& exception)
            {
                RecordTransitionRuntimeFailure(L"Source visibility transition start",
                                               GraphicsExceptionToRuntimeStatus(exception));
            }
        }
        if (change.changed)
        {
            // For item "7" the key is "item:7:show" or "item:7:hide", which keeps the two
            // directions apart.
            const RuntimeResult played = PlayTransitionSound(
                L"item:" + change.itemId + (change.shown ? L":show" : L":hide"), change.soundContext);
            RecordTransitionRuntimeFailure(L"Source visibility sound", played);
        }
    }

    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    // Raised even when the refresh failed, because the edit is already committed and listeners
    // need to learn of it.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return refreshed;
}

RuntimeResult ApplicationSession::SetCoreSceneItemEnabled(const std::wstring& sceneId, const std::wstring& layoutId,
                                                          const std::wstring& itemId, bool enabled,
                                                          bool requireActiveCollection)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // A copy held by value, so the edit made later by the callback cannot alter the state from
    // which the transitions are resolved.
    const Core::DomainSnapshot before = core->DomainState();
    // An item the spotlight hides keeps its state until the spotlight is off.
    std::vector<Core::SceneItemRecord> projected;
    if (ProjectDomainViewSpotlight(before, projected))
    {
        const auto found = std::find_if(projected.begin(), projected.end(),
                                        [&](const Core::SceneItemRecord& item) { return item.id == itemId; });
        // Applies to showing and hiding alike, and is tested on the projected items rather than on
        // those of the snapshot.
        if (found != projected.end() && found->spotlight_state.spotlightHidden)
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"source.visibility.spotlightLocked"));
        }
    }
    // Capturing by reference is enough here because ApplySourceEyeChanges runs the callback before
    // it returns and does not keep it.
    return ApplySourceEyeChanges(before, {{itemId, enabled}},
                                 [&]
                                 {
                                     return CoreResultToRuntimeStatus(core->SetSceneItemEnabled(
                                         sceneId, layoutId, itemId, enabled, requireActiveCollection));
                                 });
}

RuntimeResult ApplicationSession::ToggleCoreSceneItemEnabled(const std::wstring& sceneId, const std::wstring& layoutId,
                                                             const std::wstring& itemId, bool requireActiveCollection)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const std::shared_ptr<const Core::DomainSnapshot> published = core->AcquireDomainState();
    const Core::SceneItemRecord* item = published ? Core::FindSceneItemById(*published, itemId) : nullptr;
    if (item == nullptr)
    {
        // The core names the missing item.
        return CompleteCoreOperation(core->ToggleSceneItemEnabled(sceneId, layoutId, itemId, requireActiveCollection));
    }
    // Going through the set method gives a toggle the same spotlight check, transition and sound:
    // an enabled item becomes a request for false.
    return SetCoreSceneItemEnabled(sceneId, layoutId, itemId, !item->is_enabled, requireActiveCollection);
}

// Holds one zoom per key, so a newer one replaces the older. After generations 4 and 5 for the
// same key only 5 is pending, and a late report for 4 no longer matches.
void ApplicationSession::RememberPendingSpotlightZoom(const std::wstring& key, std::uint64_t generation)
{
    std::lock_guard lock(spotlightMutex);
    pendingSpotlightZooms[key] = generation;
}

void ApplicationSession::ApplySpotlightZoomCompleted(const std::wstring& key, std::uint64_t generation)
{
    if (coreSession == nullptr)
    {
        return;
    }
    // A guest spotlight zoom of the scene ends the same way.
    const bool guestZoom = CompleteGuestSpotlightZoom(key, generation);
    {
        std::lock_guard lock(spotlightMutex);
        const auto pending = pendingSpotlightZooms.find(key);
        // Key and generation must both match. A stale report leaves the newer entry in place, and
        // the call goes on only if the report ended a guest zoom.
        if (pending == pendingSpotlightZooms.end() || pending->second != generation)
        {
            // A report for a zoom that ended or was replaced.
            if (!guestZoom)
            {
                return;
            }
        }
        else
        {
            // Removed so that a repeated report of the same generation is not taken for a second
            // completion.
            pendingSpotlightZooms.erase(pending);
        }
    }
    // The lock has been released by now, so spotlightMutex is not held during the refresh or the
    // event.
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        RecordTransitionRuntimeFailure(L"Spotlight visibility", refreshed);
    }
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
}

} // namespace Orvex::Native::Runtime
