// The guest spotlight as the application session runs it: the plain spotlight and its
// batches in the guest session, and the spotlight solo, which routes one card into a
// camera grid of the preview scene and leaves a zoom for the next render state. The
// reconcile and projections here are what every render-state refresh sees of it.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/GuestSpotlightRoutes.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

using PresentationFlagMap = std::unordered_map<std::wstring, Core::SourcePresentationFlags>;

RuntimeResult GuestUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Guest service is unavailable.");
}

RuntimeResult WorkspaceUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"The workspace is unavailable.");
}

// The key is looked up as interface text here, unlike the fixed messages above, and the code is
// InvalidArgument because the request no longer fits the current workspace.
RuntimeResult ContextChanged(const wchar_t* key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// A host input card has no room; a participant's ids are compared trimmed.
GuestArea::GuestSpotlightTarget NormalizedTarget(GuestArea::GuestSpotlightTarget target)
{
    target.id = GuestArea::TrimGuestText(target.id);
    target.roomId = target.kind == 2 ? std::wstring() : GuestArea::TrimGuestText(target.roomId);
    return target;
}

// A source id with no definition gives default flags instead of an error, so callers need not
// check for it.
Core::SourcePresentationFlags SourceFlags(const Core::DomainSnapshot& domain, std::wstring_view sourceId)
{
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(domain, sourceId);
    return source != nullptr ? Core::GetSourcePresentationFlags(*source) : Core::SourcePresentationFlags{};
}

void MarkSpotlightSource(Core::SourceDefinitionRecord& source)
{
    // Any older entries go first, so the source ends with exactly one behavior.spotlight setting,
    // whatever its value was before.
    std::erase_if(source.settings,
                  [](const Core::SourceSettingRecord& setting) { return setting.key == L"behavior.spotlight"; });
    source.settings.push_back({L"behavior.spotlight", Core::SettingValue::Boolean(true)});
}

// The items of a nested route copied for the render state build, each level's items as
// seen from the level's scene, with the spotlight on the item of the next level down.
void ProjectNestedRouteItems(const ApplicationSession& session, const Core::DomainSnapshot& target,
                             GuestGridSpotlightRoute& route)
{
    // Flags are collected by item id for the copies alone; the visibility pass at the end applies
    // them to projectedItems, while target stays untouched.
    PresentationFlagMap nested;
    // Level 0 is skipped because the caller flags the items of the route's own scene itself. A
    // route with one placement therefore adds nothing here.
    for (std::size_t level = 1; level < route.placements.size(); ++level)
    {
        const GuestGridSpotlightRoute::Placement& placement = route.placements[level];
        for (const Core::SceneItemRecord& item : target.scene_items)
        {
            // The placement's item is taken even when its record belongs to another scene; other
            // items count only if they are in the level's scene.
            const bool byId = item.id == placement.sceneItemId;
            if (!byId && item.scene_id != placement.sceneId)
            {
                continue;
            }
            Core::SceneItemRecord copy = item;
            if (byId && item.scene_id != placement.sceneId)
            {
                // An item brought in from another scene loses its parent group, since that id
                // refers to an item of the scene it came from.
                copy.parent_group_item_id.clear();
            }
            copy.scene_id = placement.sceneId;
            Core::SourcePresentationFlags flags;
            // Only gerro is carried over from the source. The source's own spotlight flag is left
            // out, so within a level the spotlight falls on the placement's item alone.
            flags.gerro = SourceFlags(target, copy.source_id).gerro;
            flags.spotlight = byId;
            nested.insert_or_assign(copy.id, flags);
            route.projectedItems.push_back(std::move(copy));
        }
    }
    session.ProjectSpotlightVisibility(route.projectedItems, target.source_definitions, nested, nullptr);
}

} // namespace

// Returns a copy made under the lock, so the caller can go on using it while another thread
// changes or drops the solo.
std::optional<GuestGridSpotlightRoute> ApplicationSession::CurrentGuestSpotlightRoute() const
{
    std::lock_guard lock(guestGridSpotlightMutex);
    return guestGridSpotlightRoute;
}

// The previous route is the solo that was replaced or switched off. It is kept until its zoom
// completes or a reconcile finds that it no longer holds.
std::optional<GuestGridSpotlightRoute> ApplicationSession::PreviousGuestSpotlightRoute() const
{
    std::lock_guard lock(guestGridSpotlightMutex);
    return previousGuestGridSpotlightRoute;
}

std::map<std::wstring, ApplicationSession::PendingSpotlightZoom> ApplicationSession::PendingGuestSpotlightZooms() const
{
    std::lock_guard lock(guestGridSpotlightMutex);
    return pendingGuestSpotlightZooms;
}

// Ends a zoom only if it is still the one pending for the scene. If change 5 has replaced change
// 4, a late completion of 4 returns false and leaves 5 in place.
bool ApplicationSession::CompleteGuestSpotlightZoom(const std::wstring& sceneId, std::uint64_t sequence)
{
    std::lock_guard lock(guestGridSpotlightMutex);
    const auto zoom = pendingGuestSpotlightZooms.find(sceneId);
    if (zoom == pendingGuestSpotlightZooms.end() || zoom->second.sequence != sequence)
    {
        return false;
    }
    pendingGuestSpotlightZooms.erase(zoom);
    // With the zoom finished nothing needs the outgoing solo any more, so its route is released
    // along with it.
    if (previousGuestGridSpotlightRoute && previousGuestGridSpotlightRoute->sceneId == sceneId)
    {
        previousGuestGridSpotlightRoute.reset();
    }
    return true;
}

RuntimeResult ApplicationSession::BeginGuestSpotlightBatch(std::int64_t batchId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return GuestResultToRuntimeStatus(guestSession->BeginSpotlightBatch(batchId));
}

RuntimeResult ApplicationSession::CancelGuestSpotlightBatch(std::int64_t batchId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return GuestResultToRuntimeStatus(guestSession->CancelSpotlightBatch(batchId));
}

RuntimeResult ApplicationSession::CommitGuestSpotlightBatch(std::int64_t batchId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    // Filled in by the guest session; it tells the completion step and the sound below whether the
    // commit altered anything.
    bool changed = false;
    RuntimeResult committed = GuestResultToRuntimeStatus(guestSession->CommitSpotlightBatch(batchId, changed));
    RuntimeResult completed = CompleteGuestMutationWithRuntimeDemand(std::move(committed), changed, {});
    if (changed && completed.Succeeded())
    {
        // A sound that fails to play is only recorded, since the batch is already committed and
        // its result must stand.
        if (RuntimeResult sound = PlayTransitionSound(L"guest:shift", {}); sound.Failed())
        {
            RecordTransitionRuntimeFailure(L"Guest shift sound", sound);
        }
    }
    return completed;
}

// Resolves the scene's spotlight transition into a start the zoom can carry. The effect is
// assigned only at the very end, so after a failure, or when the transition yields no start, it
// keeps the caller's value.
RuntimeResult ApplicationSession::PrepareSpotlightEffect(
    const Core::DomainSnapshot& domain, const Core::SceneRecord& scene,
    std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart>& effect)
{
    Core::ResolvedTransition resolved;
    if (Core::CoreResult core = Core::ResolveSpotlightTransition(domain, scene, resolved); !core.Succeeded())
    {
        return CoreResultToRuntimeStatus(core);
    }
    Graphics::GraphicsSession* graphics = graphicsSession.get();
    // The clip is resolved through a callback, so a missing graphics session is an error only when
    // the builder asks for a stinger.
    const StingerClipResolver stingers =
        [this, graphics](const Core::SavedSceneTransitionRecord& record, std::uint32_t durationMs,
                         std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& switchPoint)
    {
        if (graphics == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, L"The workspace is unavailable.");
        }
        return ResolveVisibilityStingerClip(record, durationMs, graphics->Snapshot(), clip, switchPoint);
    };
    std::optional<Graphics::SceneRenderVisibilityTransitionStart> start;
    if (RuntimeResult built = BuildSceneItemVisibilityTransitionStart(resolved, true, stingers, start); built.Failed())
    {
        return built;
    }
    // No start is a valid outcome: the spotlight then changes without an effect, and the call
    // still succeeds.
    if (!start)
    {
        return RuntimeOk();
    }
    // A browser transition also needs its page prepared, under the scene's spotlight key. This
    // happens before the effect is handed out, so a failed page leaves no half-ready effect.
    if (start->kind == Core::TransitionKindValue(Core::SceneTransitionKind::Browser))
    {
        if (RuntimeResult page =
                PrepareBrowserVisibilityRuntime(*start, domain, GuestSpotlightSceneKey(scene.id), 0, 0);
            page.Failed())
        {
            return page;
        }
    }
    effect = std::make_shared<const Graphics::SceneRenderVisibilityTransitionStart>(std::move(*start));
    return RuntimeOk();
}

// Without solo the change goes straight to the guest session. With solo, the route, effect and
// hidden items are worked out first, then everything is committed under guestGridSpotlightMutex,
// and the refresh and sound follow once the locks are released. guestSpotlightMutex keeps two solo
// changes from interleaving and is taken before guestGridSpotlightMutex.
RuntimeResult ApplicationSession::SetGuestSpotlightTarget(const GuestArea::GuestSpotlightTarget& requested,
                                                          bool enabled, bool solo)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    const GuestArea::GuestSpotlightTarget target = NormalizedTarget(requested);
    if (!solo)
    {
        // Inside an open batch the change waits for the commit.
        const bool batchOpen = guestSession->Snapshot().spotlightBatchActive;
        RuntimeResult status = GuestResultToRuntimeStatus(guestSession->SetSpotlightTarget(target, enabled, false));
        if (batchOpen)
        {
            return status;
        }
        // The refresh runs even when the change failed, but the change's own failure is the one
        // reported.
        RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
        if (status.Failed())
        {
            return status;
        }
        return refreshed.Failed() ? refreshed : ReconcileGuestIndividualRecordings();
    }

    if (!coreSession || !graphicsSession)
    {
        return WorkspaceUnavailable();
    }
    std::unique_lock changeLock(guestSpotlightMutex);
    std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return WorkspaceUnavailable();
    }
    // Clears out a solo that no longer holds, so the previous route read below is not a leftover
    // from another scene or collection.
    ReconcileGuestGridSpotlight(*domain);
    const Core::CollectionRecord* collection = Core::FindActiveCollection(*domain);
    const Core::SceneRecord* scene =
        collection != nullptr ? Core::FindSceneById(*domain, collection->preview_scene_id) : nullptr;
    const Core::LayoutRecord* layout = Core::FindActiveLayout(*domain);
    if (collection == nullptr || scene == nullptr || layout == nullptr)
    {
        return ContextChanged(L"automation.guest.contextChanged.ApplicationSession.SetGuestSpotlightTarget");
    }

    std::optional<GuestGridSpotlightRoute> previous;
    {
        std::lock_guard lock(guestGridSpotlightMutex);
        previous = guestGridSpotlightRoute;
    }
    // Enabling the solo that is on, or clearing one that is not, changes nothing.
    if (previous ? (previous->target == target) == enabled : !enabled)
    {
        // With A solo, enabling A again or clearing B ends here, while enabling B or clearing A
        // goes on. With no solo, only enabling goes on.
        return RuntimeOk();
    }

    // When clearing, this route supplies just the collection and scene ids for the checks and the
    // zoom key; it is not stored.
    GuestGridSpotlightRoute route;
    route.target = target;
    route.collectionId = collection->id;
    route.sceneId = scene->id;
    route.active = true;
    if (enabled)
    {
        const GuestArea::GuestSnapshot snapshot = guestSession->Snapshot();
        // The guest session and the workspace must be on the same collection, or the card would be
        // looked up among another collection's guests.
        if (snapshot.collectionId != collection->id)
        {
            return ContextChanged(L"automation.guest.contextChanged.ApplicationSession.SetGuestSpotlightTarget2");
        }
        const std::optional<GuestArea::GuestCardIndex> card = FindOnScreenGuestSpotlightCard(snapshot, target);
        if (!card)
        {
            return ContextChanged(L"native.2f51d1e6467aab7c.ApplicationSession.SetGuestSpotlightTarget");
        }
        const std::vector<GuestArea::GuestCardIndex> order = GuestOnScreenCardOrder(snapshot);
        // The card's zero-based place in the on-screen order, so the third card gives 2. It stays
        // empty if the order does not contain the card, and the grid choice has to cope with that.
        std::optional<std::size_t> position;
        if (const auto at = std::find(order.begin(), order.end(), *card); at != order.end())
        {
            position = static_cast<std::size_t>(at - order.begin());
        }
        const std::vector<Core::DynamicCameraGridAllocation> allocations =
            Core::AllocateDynamicCameraGridSlots(*domain, layout->id, scene->id, 0, {}, true);
        if (const std::optional<std::size_t> grid = ChooseGuestSpotlightGrid(*domain, allocations, position))
        {
            // The ids are copied out of the allocations, which end with this block, while the
            // route lives on as session state.
            route.gridItemId = allocations[*grid].sceneItemId;
            route.gridSourceId = allocations[*grid].sourceId;
            route.placements = GuestSpotlightNestedPath(allocations, *grid);
        }
        else
        {
            // With no grid to use, the route names a temporary one with ids derived from the
            // scene. It is not added to the workspace; ProjectGuestGridSpotlight appends it to
            // each snapshot it projects.
            route.temporaryGrid = true;
            route.gridSourceId = GuestSpotlightTemporaryGridSourceId(scene->id);
            route.gridItemId = GuestSpotlightTemporaryGridItemId(scene->id);
        }
    }

    // Prepared before any state changes, so a failing effect leaves the current solo exactly as it
    // was.
    std::shared_ptr<const Graphics::SceneRenderVisibilityTransitionStart> effect;
    if (RuntimeResult prepared = PrepareSpotlightEffect(*domain, *scene, effect); prepared.Failed())
    {
        return prepared;
    }

    // What the spotlight shows now decides which items the zoom hides and which scene
    // spotlight item the guest solo replaces.
    Core::DomainSnapshot shown = *domain;
    // Passing flags makes the projection report per-item flags instead of marking sources, so the
    // sources in the copy keep their own spotlight settings for the search below.
    PresentationFlagMap flags;
    (void)ProjectGuestGridSpotlight(shown, &flags);
    ProjectSpotlightVisibility(shown.scene_items, shown.source_definitions, flags);
    std::set<std::wstring> hiddenItemIds;
    std::wstring soloItemId;
    std::wstring soloSourceId;
    for (const Core::SceneItemRecord& item : shown.scene_items)
    {
        if (item.scene_id != route.sceneId)
        {
            continue;
        }
        // Both conditions are needed: the spotlight must have hidden the item, and the item must
        // actually be off in this projection.
        if (item.spotlight_state.spotlightHidden && !item.is_enabled)
        {
            hiddenItemIds.insert(item.id);
        }
        // Only looked for when no guest solo is on, because a running solo is itself what the new
        // one replaces. If several items carry the flag, the last one wins.
        if (!previous)
        {
            const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(shown, item.source_id);
            if (source != nullptr && Core::GetSourcePresentationFlags(*source).spotlight)
            {
                soloItemId = item.id;
                soloSourceId = item.source_id;
            }
        }
    }

    std::wstring soundKey;
    {
        std::lock_guard lock(guestGridSpotlightMutex);
        // The collection or preview scene may have changed while the route was being built, so
        // both are checked again under the lock. Replacing the snapshot may free the old one, so
        // collection, scene and layout must not be used from here on; the route holds copies of
        // the ids.
        domain = coreSession->AcquireDomainState();
        const Core::CollectionRecord* now = domain ? Core::FindActiveCollection(*domain) : nullptr;
        if (now == nullptr || now->id != route.collectionId || now->preview_scene_id != route.sceneId)
        {
            return ContextChanged(L"automation.guest.contextChanged.ApplicationSession.SetGuestSpotlightTarget3");
        }
        // The guest session goes first, so if it refuses, the routes, zooms and sequence are still
        // unchanged.
        if (RuntimeResult set = GuestResultToRuntimeStatus(guestSession->SetSpotlightTarget(target, enabled, true));
            set.Failed())
        {
            return set;
        }
        // A guest solo takes over from the scene's own spotlight, so that source's flag is
        // switched off in the workspace. Moving from one guest solo to another skips this.
        if (enabled && !previous && !soloItemId.empty() && Core::FindSceneItemById(shown, soloItemId) != nullptr)
        {
            if (Core::CoreResult switched = coreSession->SetSourceMetadataFlag(soloSourceId, L"behavior.spotlight", false);
                !switched.Succeeded())
            {
                // Takes back the target set just above; otherwise the guest session would hold a
                // solo that has no route.
                guestSession->ClearDuzedazuzUziv(target);
                return CoreResultToRuntimeStatus(switched);
            }
        }

        // The first change is 1: a zoom frame of 0 means no zoom to the render thread.
        const std::uint64_t sequence = ++guestSpotlightSequence;
        // The item the zoom moves away from: the scene's own spotlight item, or the outer item of
        // the solo being replaced. It is empty if there was neither.
        std::wstring previousItemId = soloItemId;
        if (previous)
        {
            // An inactive route is still projected for its nested items, but no longer puts the
            // spotlight on anything.
            previous->active = false;
            previousItemId = GuestSpotlightOuterItemId(*previous);
        }
        previousGuestGridSpotlightRoute = previous;
        const GuestGridSpotlightRoute* zoomRoute = nullptr;
        if (enabled)
        {
            // The frame id includes the sequence, so each change gets its own frame even when it
            // lands on the same grid.
            route.frameId = GuestSpotlightFrameId(route.gridSourceId, sequence);
            guestGridSpotlightRoute = route;
            zoomRoute = &*guestGridSpotlightRoute;
        }
        else
        {
            guestGridSpotlightRoute.reset();
            // There is a previous route here for certain: clearing with no solo on already
            // returned above as no change.
            zoomRoute = &*previousGuestGridSpotlightRoute;
        }
        PendingSpotlightZoom zoom;
        zoom.sourceId = GuestSpotlightOuterSourceId(*zoomRoute);
        zoom.itemId = GuestSpotlightOuterItemId(*zoomRoute);
        zoom.sequence = sequence;
        zoom.zoomOut = !enabled;
        zoom.effect = effect;
        zoom.hiddenItemIds = std::move(hiddenItemIds);
        zoom.previousItemId = std::move(previousItemId);
        // A scene has at most one pending zoom. A newer change replaces the older entry, whose
        // completion is then refused by its sequence.
        pendingGuestSpotlightZooms.insert_or_assign(route.sceneId, std::move(zoom));
        soundKey = GuestSpotlightSceneKey(route.sceneId);
    }
    // Both locks are free before the refresh, because it goes through the reconcile and the
    // projection, which take guestGridSpotlightMutex themselves.
    changeLock.unlock();

    RuntimeResult result = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (result.Succeeded())
    {
        result = ReconcileGuestIndividualRecordings();
    }
    if (result.Succeeded() && HasTransitionSound(soundKey))
    {
        if (RuntimeResult sound = PlayTransitionSound(soundKey, {}); sound.Failed())
        {
            RecordTransitionRuntimeFailure(L"Spotlight sound", sound);
        }
    }
    // Raised even if the refresh or the recordings failed, because the solo itself is already
    // committed by now.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return result;
}

// Drops the routes and zooms that the given workspace or the guest session no longer supports. It
// changes session state only, never the workspace passed in, and takes guestGridSpotlightMutex, so
// the caller must not hold it.
void ApplicationSession::ReconcileGuestGridSpotlight(const Core::DomainSnapshot& workspace)
{
    std::lock_guard lock(guestGridSpotlightMutex);
    const Core::CollectionRecord* collection = Core::FindActiveCollection(workspace);
    std::array<std::wstring, 3> context;
    // Without an active collection the three ids stay empty, which itself counts as a context to
    // compare.
    if (collection != nullptr)
    {
        context = {collection->id, collection->preview_scene_id, collection->program_scene_id};
    }
    if (context != guestSpotlightContext)
    {
        guestSpotlightContext = context;
        // The current solo decides which zoom may stay; with none on, the one that is zooming out
        // does.
        const GuestGridSpotlightRoute* route = guestGridSpotlightRoute ? &*guestGridSpotlightRoute
                                               : previousGuestGridSpotlightRoute
                                                   ? &*previousGuestGridSpotlightRoute
                                                   : nullptr;
        // Only a zoom on the route's scene survives, and only while that scene is still the
        // preview. If the preview moves from S1 to S2, the zoom on S1 goes; if just the program
        // scene changes, it stays.
        std::erase_if(pendingGuestSpotlightZooms,
                      [&](const auto& entry)
                      {
                          return route == nullptr || collection == nullptr || entry.first != route->sceneId ||
                                 collection->id != route->collectionId ||
                                 collection->preview_scene_id != route->sceneId;
                      });
    }
    if (!guestSession)
    {
        return;
    }
    if (guestGridSpotlightRoute)
    {
        // A solo needs both sides: the guest session must still hold the target, and the workspace
        // must still contain the route.
        if (!guestSession->HoldsDuzedazuzUziv(guestGridSpotlightRoute->target) ||
            !IsGuestSpotlightRouteValid(workspace, *guestGridSpotlightRoute))
        {
            // The target and scene id are read from the route, so the reset has to come after
            // these calls.
            guestSession->ClearDuzedazuzUziv(guestGridSpotlightRoute->target);
            pendingGuestSpotlightZooms.erase(guestGridSpotlightRoute->sceneId);
            guestGridSpotlightRoute.reset();
            previousGuestGridSpotlightRoute.reset();
        }
    }
    // Covers a solo that is already replaced or switched off: once its place is gone, its zoom has
    // nothing left to show.
    if (previousGuestGridSpotlightRoute && !IsGuestSpotlightRouteValid(workspace, *previousGuestGridSpotlightRoute))
    {
        pendingGuestSpotlightZooms.erase(previousGuestGridSpotlightRoute->sceneId);
        previousGuestGridSpotlightRoute.reset();
    }
}

// Adds the solo to a snapshot in one of two ways. Without flags, the active route is written into
// the items and source settings; with flags, those stay as they are and the result goes into the
// map, including nested items of the outgoing route. Temporary grids are appended to target either
// way.
std::vector<GuestGridSpotlightRoute> ApplicationSession::ProjectGuestGridSpotlight(Core::DomainSnapshot& target,
                                                                                   PresentationFlagMap* flags) const
{
    std::vector<GuestGridSpotlightRoute> routes;
    const Core::CollectionRecord* collection = Core::FindActiveCollection(target);
    if (collection == nullptr)
    {
        return routes;
    }
    {
        std::lock_guard lock(guestGridSpotlightMutex);
        // The routes are copied under the lock, so the rest works without it. The current route
        // comes before the previous one.
        for (const std::optional<GuestGridSpotlightRoute>* stored :
             {&guestGridSpotlightRoute, &previousGuestGridSpotlightRoute})
        {
            // The outgoing route counts only when flags are wanted, and either route only while
            // its collection is active and its scene is the preview.
            if (stored->has_value() && (flags != nullptr || (*stored)->active) &&
                (*stored)->collectionId == collection->id && (*stored)->sceneId == collection->preview_scene_id)
            {
                routes.push_back(**stored);
            }
        }
    }
    if (routes.empty())
    {
        return routes;
    }
    const std::wstring temporaryName = UiMessage(L"dynamicGrid.guestSpotlight.temporarySource");
    // Temporary grids must be in the snapshot before the steps below, which look for their items
    // and sources by id.
    for (const GuestGridSpotlightRoute& route : routes)
    {
        if (route.temporaryGrid)
        {
            AppendGuestSpotlightTemporaryGrid(target, route, temporaryName);
        }
    }

    if (flags == nullptr)
    {
        for (const GuestGridSpotlightRoute& route : routes)
        {
            if (!route.active)
            {
                continue;
            }
            const std::wstring& spotlightItem = GuestSpotlightOuterItemId(route);
            const std::wstring& spotlightSource = GuestSpotlightOuterSourceId(route);
            for (Core::SceneItemRecord& item : target.scene_items)
            {
                // Both the grid and the outer item are switched on, because a grid inside a nested
                // scene stays unseen if the item leading to it is off.
                if (item.id == route.gridItemId || item.id == spotlightItem)
                {
                    item.is_enabled = true;
                }
            }
            for (Core::SourceDefinitionRecord& source : target.source_definitions)
            {
                if (source.id == route.gridSourceId || source.id == spotlightSource)
                {
                    MarkSpotlightSource(source);
                }
            }
        }
        return routes;
    }

    // The keys are views into the ids in target, so source_definitions must not grow or be
    // reordered while this map is in use.
    std::unordered_map<std::wstring_view, Core::SourcePresentationFlags> sourceFlags;
    sourceFlags.reserve(target.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : target.source_definitions)
    {
        sourceFlags.try_emplace(source.id, Core::GetSourcePresentationFlags(source));
    }
    for (GuestGridSpotlightRoute& route : routes)
    {
        if (!route.placements.empty())
        {
            // Runs for the outgoing route too, so its nested items are still there while the
            // picture zooms away from it.
            ProjectNestedRouteItems(*this, target, route);
        }
        if (!route.active)
        {
            continue;
        }
        const std::wstring& spotlightItem = GuestSpotlightOuterItemId(route);
        for (const Core::SceneItemRecord& item : target.scene_items)
        {
            if (item.scene_id != route.sceneId)
            {
                continue;
            }
            Core::SourcePresentationFlags itemFlags;
            // Flags already in the caller's map take precedence, then those of the source, then
            // the defaults.
            if (const auto own = flags->find(item.id); own != flags->end())
            {
                itemFlags = own->second;
            }
            else if (const auto source = sourceFlags.find(item.source_id); source != sourceFlags.end())
            {
                itemFlags = source->second;
            }
            // Set for every item of the scene, not just the chosen one, so a spotlight of the
            // scene's own is turned off in this projection while the solo is on.
            itemFlags.spotlight = item.id == spotlightItem;
            flags->insert_or_assign(item.id, itemFlags);
        }
    }
    return routes;
}

} // namespace Orvex::Native::Runtime
