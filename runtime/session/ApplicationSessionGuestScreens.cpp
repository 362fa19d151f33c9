// A guest's screen share on air: the application session shows it through a Dynamic
// Guest Screen item of the Program scene, keeps the route of that placement, and brings
// the route into every render state (or ends it when its share or item is gone).

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/GuestScreenPlacement.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/guest/GuestSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

// Puts one guest's screen share on air, or takes it off, by tying the accepted share to an item of
// the program scene. ShowGuestScreen finds the item, selects the share and stores the pair as
// activeGuestScreenRoute; reconciling later moves that route along with the scene and layout or
// ends it, and the projection methods write it into copies of the domain. guestScreenMutex lets
// one show or hide request run at a time, while guestScreenRouteMutex guards the route. Where both
// are needed, the request lock is taken first, and the route lock is not held while the render
// state is refreshed.
RuntimeResult ScreenFailure(const wchar_t* key)
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(key));
}

// The stored item a render copy was projected from, else the item itself.
const std::wstring& WorkspaceItemId(const Core::StudioRenderSnapshot& studio, const std::wstring& itemId)
{
    const auto origin = studio.duplicatedItemOrigins.find(itemId);
    return origin != studio.duplicatedItemOrigins.end() ? origin->second : itemId;
}

} // namespace

// The route fits only while the active collection, its stored program scene and the active layout
// are all those it was made for; a change in one of them is enough to make it stale.
bool ApplicationSession::IsGuestScreenPlacementCurrent(const Core::DomainSnapshot& domain,
                                                       const GuestScreenPlacementRoute& route)
{
    const Core::CollectionRecord* collection = Core::FindActiveCollection(domain);
    const Core::LayoutRecord* layout = Core::FindActiveLayout(domain);
    return collection != nullptr && layout != nullptr && collection->id == route.collectionId &&
           collection->program_scene_id == route.programSceneId && layout->id == route.layoutId;
}

// Hands out a copy, so the caller can use it without the lock. The route counts only while its
// share is also the one the guest session has accepted.
std::optional<ApplicationSession::GuestScreenPlacementRoute>
ApplicationSession::ActiveGuestScreenPlacement(const Core::DomainSnapshot& domain) const
{
    std::lock_guard lock(guestScreenRouteMutex);
    if (!activeGuestScreenRoute || !guestSession || !IsGuestScreenPlacementCurrent(domain, *activeGuestScreenRoute))
    {
        return std::nullopt;
    }
    const std::optional<GuestArea::GuestScreenShareId> accepted = guestSession->AcceptedScreenShare();
    if (!accepted || !(*accepted == activeGuestScreenRoute->shareId))
    {
        return std::nullopt;
    }
    return activeGuestScreenRoute;
}

// Hiding clears the route and refreshes. Showing validates the placement, switches share and route
// together, then applies the change and rolls back if that fails.
RuntimeResult ApplicationSession::ShowGuestScreen(const GuestArea::GuestScreenShareId& id, bool show)
{
    if (!guestSession || !coreSession)
    {
        return ScreenFailure(L"guest.screen.sessionUnavailable");
    }
    std::unique_lock requestLock(guestScreenMutex);
    if (!show)
    {
        {
            std::unique_lock routeLock(guestScreenRouteMutex);
            // Deselecting comes first: if the guest session refuses, the route is still whole and
            // the share stays as it was.
            if (RuntimeResult deselected = GuestResultToRuntimeStatus(guestSession->SelectScreenShare(id, false));
                deselected.Failed())
            {
                return deselected;
            }
            // Another share, or none, is on air. Its route must survive, so the call ends without
            // a refresh or an event.
            if (!activeGuestScreenRoute || !(activeGuestScreenRoute->shareId == id))
            {
                return RuntimeOk();
            }
            activeGuestScreenRoute.reset();
        }
        RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        // The route is already gone and stays gone. A failed refresh is reported to the caller,
        // and a source demand refresh is requested as well.
        if (refreshed.Failed())
        {
            if (const std::shared_ptr<SourceDemandRefresh> demand = SourceDemand())
            {
                demand->Request();
            }
        }
        // Unlocked before the event, so a handler that shows or hides a screen in turn doesn't
        // wait on this request.
        requestLock.unlock();
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        return refreshed;
    }

    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    const Core::CollectionRecord* collection = domain ? Core::FindActiveCollection(*domain) : nullptr;
    if (collection == nullptr || Core::FindSceneById(*domain, collection->program_scene_id) == nullptr)
    {
        return ScreenFailure(L"guest.screen.programUnavailable");
    }
    const Core::LayoutRecord* layout = Core::FindActiveLayout(*domain);
    if (layout == nullptr)
    {
        return ScreenFailure(L"guest.screen.layoutUnavailable");
    }
    // The studio's render snapshot can name another program scene than the stored collection, and
    // can hold copies of items. The placement is searched in this snapshot, while the route keeps
    // the stored scene's id.
    const Core::StudioRenderSnapshot studio = coreSession->StudioRenderState({});
    const Core::CollectionRecord* shown = Core::FindActiveCollection(studio.domain);
    if (shown == nullptr || shown->id != collection->id ||
        Core::FindSceneById(studio.domain, shown->program_scene_id) == nullptr)
    {
        return ScreenFailure(L"guest.screen.programUnavailable");
    }

    GuestScreenPlacementRoute route;
    route.shareId = id;
    route.collectionId = collection->id;
    route.programSceneId = collection->program_scene_id;
    route.layoutId = layout->id;
    const Core::SceneItemRecord* placement =
        Core::FindDynamicGuestScreenPlacement(studio.domain, layout->id, shown->program_scene_id);
    if (placement == nullptr)
    {
        return ScreenFailure(L"guest.screen.addToProgram");
    }
    if (const auto origin = studio.duplicatedItemOrigins.find(placement->id);
        origin != studio.duplicatedItemOrigins.end())
    {
        // Example: the placement found is copy "b" of stored item "a". The route then keeps itemId
        // "a", for changes to the workspace, and projectedItemId "b", for finding the copy in a
        // projected scene.
        route.itemId = origin->second;
        route.projectedItemId = placement->id;
    }
    else
    {
        route.itemId = placement->id;
    }
    route.isNormalContent = Core::IsNormalContentGuestScreenPlacement(studio.domain, *placement);
    const Core::SceneItemRecord* stored = Core::FindSceneItemById(*domain, route.itemId);
    // Normal content needs its stored item, which the steps below read without a null check. Other
    // placements may lack one and are then only refreshed.
    if (route.isNormalContent && stored == nullptr)
    {
        return ScreenFailure(L"guest.screen.normal.addToProgram");
    }

    std::optional<GuestArea::GuestScreenShareId> previousShare;
    std::optional<GuestScreenPlacementRoute> previousRoute;
    {
        std::lock_guard routeLock(guestScreenRouteMutex);
        // The workspace may have changed since the first snapshot, so the route is checked against
        // a fresh one just before the share is switched.
        const std::shared_ptr<const Core::DomainSnapshot> now = coreSession->AcquireDomainState();
        if (!now || !IsGuestScreenPlacementCurrent(*now, route))
        {
            return ScreenFailure(L"guest.screen.programUnavailable");
        }
        // Read before the selection, which replaces the accepted share; afterwards the rollback
        // would have nothing to go back to.
        previousShare = guestSession->AcceptedScreenShare();
        if (RuntimeResult selected = GuestResultToRuntimeStatus(guestSession->SelectScreenShare(id, true));
            selected.Failed())
        {
            return selected;
        }
        previousRoute = activeGuestScreenRoute;
        activeGuestScreenRoute = route;
    }

    RuntimeResult applied = RuntimeOk();
    if (route.isNormalContent)
    {
        // The stored item stays off; the projection shows it while the share is on air.
        applied = stored->is_enabled ? CompleteCoreOperation(coreSession->SetSceneItemEnabled(
                                           stored->scene_id, route.layoutId, route.itemId, false, true))
                                     : RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    else if (!placement->is_enabled && stored != nullptr && !stored->is_enabled &&
             stored->source_id == placement->source_id)
    {
        // The stored item is switched on only when both it and the placement shown are off and
        // both use the same source. With another source, enabling it would not show this
        // placement.
        applied = CompleteCoreOperation(
            coreSession->SetSceneItemEnabled(stored->scene_id, route.layoutId, stored->id, true, true));
    }
    else
    {
        // The placement is already on, or no matching stored item can be switched on; the new
        // route only has to reach the render state.
        applied = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }

    if (applied.Failed())
    {
        std::lock_guard routeLock(guestScreenRouteMutex);
        const std::optional<GuestArea::GuestScreenShareId> accepted = guestSession->AcceptedScreenShare();
        // Undone only if this share is still the accepted one, so a selection made in the meantime
        // isn't cancelled.
        if (accepted && *accepted == id)
        {
            (void)guestSession->SelectScreenShare(id, false);
            activeGuestScreenRoute.reset();
        }
        const std::shared_ptr<const Core::DomainSnapshot> now = coreSession->AcquireDomainState();
        // Example: A is on air, showing B fails. B is deselected above, A is selected again and
        // gets its old route back. The selection stands last in the condition, so A is only asked
        // for when the workspace still fits the route just tried.
        if (previousShare && now && IsGuestScreenPlacementCurrent(*now, route) &&
            guestSession->SelectScreenShare(*previousShare, true).code == GuestArea::GuestErrorCode::Ok)
        {
            activeGuestScreenRoute = previousRoute;
        }
        if (const std::shared_ptr<SourceDemandRefresh> demand = SourceDemand())
        {
            demand->Request();
        }
    }
    requestLock.unlock();
    // Raised after a failure too, since the selection and the route may have changed on the way.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return applied;
}

// Follows the placement to a new program scene or layout while the share is still accepted; when
// no fitting item is left, it ends the route.
void ApplicationSession::ReconcileGuestScreenPlacement(const Core::DomainSnapshot& workspace,
                                                       const Core::StudioRenderSnapshot& studio)
{
    std::lock_guard lock(guestScreenRouteMutex);
    if (!activeGuestScreenRoute || !guestSession)
    {
        return;
    }
    GuestScreenPlacementRoute& route = *activeGuestScreenRoute;
    const std::optional<GuestArea::GuestScreenShareId> accepted = guestSession->AcceptedScreenShare();
    // If another share or none is accepted, this block is skipped and only the route is dropped:
    // there is nothing of this route left to deselect.
    if (accepted && *accepted == route.shareId)
    {
        const Core::CollectionRecord* collection = Core::FindActiveCollection(workspace);
        const Core::CollectionRecord* shown = Core::FindActiveCollection(studio.domain);
        const Core::LayoutRecord* layout = Core::FindActiveLayout(workspace);
        const Core::SceneItemRecord* placement =
            collection != nullptr && shown != nullptr && layout != nullptr && collection->id == route.collectionId &&
                    shown->id == collection->id
                ? Core::FindDynamicGuestScreenPlacement(studio.domain, layout->id, shown->program_scene_id)
                : nullptr;
        if (placement != nullptr)
        {
            const std::wstring& itemId = WorkspaceItemId(studio, placement->id);
            const bool normalContent = Core::IsNormalContentGuestScreenPlacement(studio.domain, *placement);
            // Normal content holds as long as its stored item exists, even when off. Another
            // placement must be on, unless it is the item the route already uses, which may be off
            // without ending the share.
            const bool holds = normalContent ? Core::FindSceneItemById(workspace, itemId) != nullptr
                                             : placement->is_enabled || itemId == route.itemId;
            if (holds)
            {
                route.programSceneId = collection->program_scene_id;
                route.layoutId = layout->id;
                // Differing addresses mean WorkspaceItemId found an origin, so the placement is a
                // copy and its own id is needed too. An item that is no copy clears the projected
                // id left from an earlier scene.
                route.projectedItemId = &itemId != &placement->id ? placement->id : std::wstring();
                route.itemId = itemId;
                route.isNormalContent = normalContent;
                return;
            }
        }
        // The placement is gone: the share leaves the air.
        (void)guestSession->SelectScreenShare(route.shareId, false);
    }
    activeGuestScreenRoute.reset();
    // Only marks the change; no event is raised here, where the route lock is still held.
    guestScreenStateChangedPending.store(true);
}

// Whether the route is valid is judged by workspace, but the item is looked up and possibly
// switched on in target, so target must be a copy the caller owns. An empty result means no guest
// screen is to be drawn.
std::optional<Graphics::GuestScreenRenderPlacement>
ApplicationSession::ProjectGuestScreenPlacement(Core::DomainSnapshot& target, const Core::DomainSnapshot& workspace,
                                                bool keepHidden) const
{
    const std::optional<GuestScreenPlacementRoute> route = ActiveGuestScreenPlacement(workspace);
    const Core::CollectionRecord* collection = route ? Core::FindActiveCollection(target) : nullptr;
    if (collection == nullptr)
    {
        return std::nullopt;
    }
    // When target shows the route's own program scene, the stored item is meant; in any other
    // scene it is the projected copy.
    const bool routeScene = collection->program_scene_id == route->programSceneId;
    const std::wstring& lookup = routeScene ? route->itemId : route->projectedItemId;
    Core::SceneItemRecord* item = nullptr;
    for (Core::SceneItemRecord& candidate : target.scene_items)
    {
        if (candidate.id == lookup)
        {
            item = &candidate;
            break;
        }
    }
    if (item == nullptr)
    {
        return std::nullopt;
    }
    if (!item->is_enabled)
    {
        if (Core::IsNormalContentGuestScreenPlacement(target, *item))
        {
            // The projection may leave the item off, so its state is read again before a placement
            // is returned.
            Core::ProjectNormalContentGuestScreenVisibility(target, *item);
            if (!item->is_enabled)
            {
                return std::nullopt;
            }
        }
        else if (!routeScene && !keepHidden)
        {
            // Only a projected copy is switched on here, and only if the caller doesn't keep
            // hidden items hidden. A stored item that is off in its own scene stays off and yields
            // no placement.
            item->is_enabled = true;
        }
        else
        {
            return std::nullopt;
        }
    }
    Graphics::GuestScreenRenderPlacement placement;
    placement.sceneId = item->scene_id;
    // The placement's route text names the layout it is placed on.
    placement.routeText = route->layoutId;
    placement.itemId = item->id;
    placement.mode = route->isNormalContent ? 1 : 0;
    return placement;
}

// The domain must not be null. With no spotlight route and no current screen route the same
// pointer comes back, so the full copy is made only when there may be something to project.
std::shared_ptr<const Core::DomainSnapshot>
ApplicationSession::ProjectGuestDomainView(std::shared_ptr<const Core::DomainSnapshot> domain) const
{
    bool project = false;
    {
        // The spotlight lock ends with this scope, before the screen route's lock is taken, so the
        // two are not held together here.
        std::lock_guard lock(guestGridSpotlightMutex);
        project = guestGridSpotlightRoute.has_value();
    }
    project = project || ActiveGuestScreenPlacement(*domain).has_value();
    if (!project)
    {
        return domain;
    }
    // Both projections write into this one copy, the spotlight first, and the shared snapshot
    // stays unchanged for its other readers. The screen projection still checks its route against
    // the original domain.
    auto copy = std::make_shared<Core::DomainSnapshot>(*domain);
    (void)ProjectGuestGridSpotlight(*copy, nullptr);
    (void)ProjectGuestScreenPlacement(*copy, *domain, true);
    return copy;
}

} // namespace Orvex::Native::Runtime
