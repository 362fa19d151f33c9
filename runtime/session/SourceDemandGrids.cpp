// Dynamic camera grid and host feed demand: the grids found by the scene walks, and the
// return feeds of host inputs, demanded until nothing changes, a feed that would show
// itself dropped.

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "runtime/session/SourceRenderContexts.h"
#include "runtime/session/SourceDemandBuilder.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Demand
{

// Demands what one grid needs for the cards it shows: audio routes for participants and host
// inputs, camera sources for hosts that send a raw camera, and return feeds that RunHostFeeds
// walks later. The cards come from `card` when given, otherwise from a slot range over cardOrder_.
// The grid source itself is demanded by the callers, not here.
void SourceDemandBuilder::DemandGrid(const Core::SourceDefinitionRecord& source, const Core::LayoutRecord& layout,
                                     const Core::SceneItemRecord* item, const std::wstring& reason, bool visible,
                                     bool fromTransition, bool fromCollectionScene, std::uint8_t viewKind,
                                     const Core::DynamicCameraGridAllocation* allocation,
                                     const Guest::GuestCardIndex* card)
{
    // A grid shows guest cards: its guests' audio and its host inputs' cameras and return
    // feeds come from the guest snapshot's on-screen card order.
    if (guest_ == nullptr || !visible || !flags_.engagesLayout ||
        source.source_type_value != static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid))
    {
        return;
    }
    // Four participants stand in when the setting is absent or is not an Int64.
    std::int64_t participantCount = 4;
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"participantCount")
        {
            if (setting.value.kind == Core::SettingValueKind::Int64)
            {
                participantCount = setting.value.int64Value;
            }
            // The first participantCount setting decides, even when its kind is wrong: the search
            // stops there and the default stays.
            break;
        }
    }
    std::uint32_t firstSlot = 0;
    // Clamped while still 64 bits wide, so the narrowing cannot change the value: 0 becomes 1 and
    // 40 becomes 12.
    std::uint32_t slotCount = static_cast<std::uint32_t>(std::clamp<std::int64_t>(participantCount, 1, 12));
    // An allocation from a scene walk overrides the grid's own count, and its slot count may be
    // zero. A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    if (allocation != nullptr)
    {
        firstSlot = allocation->firstSlot;
        slotCount = static_cast<std::uint32_t>(std::max(allocation->slotCount, 0));
    }
    else
    {
        // The grid's item is found among the items the demand shows so far.
        FlushPendingDemand();
        if (const std::optional<DynamicCameraGridSceneItemRenderContext> context =
                ResolveDynamicCameraGridSceneItemRenderContext(lookups_, snapshot_, source.id, layout.id, sceneEdit_))
        {
            firstSlot = context->gridFirstSlot;
            slotCount = context->gridSlotCount;
        }
    }

    std::vector<Guest::GuestCardIndex> cards;
    // A spotlight card replaces the whole slot range, so the slots worked out above do not matter
    // for it.
    if (card != nullptr)
    {
        cards.push_back(*card);
    }
    else if (firstSlot < cardOrder_.size() && slotCount > 0)
    {
        // The sum is taken in std::size_t and cut at the end of the card order. With 10 cards,
        // first slot 8 and 4 slots, the end is 10 and the grid gets cards 8 and 9.
        const std::size_t end = std::min<std::size_t>(cardOrder_.size(), std::size_t{firstSlot} + slotCount);
        cards.assign(cardOrder_.begin() + firstSlot, cardOrder_.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (cards.empty())
    {
        return;
    }

    const bool audible = !Core::SourceSettingBoolean(source.settings, L"audio.muted", false);
    const bool gridMonitoring = Core::SourceSettingBoolean(source.settings, L"audio.grid.monitoring", false);
    // Audio routes are written only when the demand counts in the active layout and its grids
    // carry audio. Cameras and return feeds below do not depend on this.
    const bool routesAudio = flags_.countsInActiveLayout && flags_.carriesGridAudio;
    // Several grids can show the same guest, so routes are merged with "or": one unmuted grid
    // makes the guest audible, and a later muted grid does not take that back.
    const auto mergeRoute = [&](Lifecycle::GridAudioRoute& route)
    {
        route.audible = route.audible || audible;
        route.gridMonitoring = route.gridMonitoring || gridMonitoring;
    };
    for (const Guest::GuestCardIndex& shown : cards)
    {
        // Kind 2 indexes the host inputs and other kinds index the participants. The index is
        // checked against the matching list before use, and a card outside it is skipped.
        if (shown.kind != 2)
        {
            if (!routesAudio || shown.index >= guest_->participants.size())
            {
                continue;
            }
            const Guest::GuestParticipantRecord& participant = guest_->participants[shown.index];
            // A participant who is not in planParticipants_ gets neither an audio source id nor a
            // route.
            if (planParticipants_.contains({participant.roomId, participant.id}))
            {
                const std::wstring id = GuestParticipantAudioSourceId(participant.roomId, participant.id);
                if (!id.empty())
                {
                    snapshot_.participantAudioSourceIds.insert(id);
                    mergeRoute(snapshot_.participantGridAudioRoutes[id]);
                }
            }
            continue;
        }
        if (shown.index >= guest_->hostInputs.size())
        {
            continue;
        }
        const Guest::GuestHostInputRecord& host = guest_->hostInputs[shown.index];
        if (routesAudio && !host.id.empty())
        {
            mergeRoute(snapshot_.hostInputGridAudioRoutes[host.id]);
        }
        // A host card's picture is its raw camera or a rendered return feed.
        if (!host.videoEnabled || TextEqualsInvariant(host.videoFeedMode, L"none"))
        {
            continue;
        }
        // The suffix keeps host demands apart from the grid's own: reason "output:7" becomes
        // "output:7:dynamic-camera-grid-host".
        const std::wstring hostReason =
            reason.empty() ? std::wstring(L"dynamic-camera-grid-host") : reason + L":dynamic-camera-grid-host";
        if (TextEqualsInvariant(host.videoFeedMode, L"camera"))
        {
            if (const std::wstring camera = GuestHostRawCameraSourceId(host.cameraId); !camera.empty())
            {
                AddSourceDemand(camera, layout.id, item != nullptr ? item->id : std::wstring{}, hostReason,
                                SourceDemandOptions{.visible = visible,
                                                    .fromTransition = fromTransition,
                                                    .fromCollectionScene = fromCollectionScene,
                                                    .viewKind = viewKind});
            }
            continue;
        }
        // The feed is only recorded here, with its demand merged under the same id. Walking it at
        // once would recurse through feeds that show grids with further hosts.
        if (auto feed = HostInputReturnFeed(host, layout))
        {
            snapshot_.hostFeeds.insert_or_assign(feed->second, std::move(feed->first));
            MergeHostFeedDemand(feed->second, viewKind);
        }
    }
}

// Turns a host's video mode into the display feed it receives and that feed's id. There is no feed
// when video is off, when the mode is none, camera or unknown, or when the return scene is not in
// the layout's collection.
std::optional<std::pair<Graphics::DisplayFeedDescriptor, std::wstring>>
SourceDemandBuilder::HostInputReturnFeed(const Guest::GuestHostInputRecord& hostInput,
                                         const Core::LayoutRecord& layout) const
{
    const std::wstring& mode = hostInput.videoFeedMode;
    if (!hostInput.videoEnabled || TextEqualsInvariant(mode, L"none") || TextEqualsInvariant(mode, L"camera"))
    {
        return std::nullopt;
    }
    Graphics::DisplayFeedDescriptor descriptor;
    descriptor.layoutId = layout.id;
    std::wstring sceneId;
    if (TextEqualsInvariant(mode, L"return_scene"))
    {
        if (FindSceneInCollection(hostInput.returnSceneId, layout.collection_id) == nullptr)
        {
            return std::nullopt;
        }
        // The kinds set here are the ones DemandFeed and HostFeedLoops switch on: 3 for a given
        // scene, 2 for the program and 1 for the preview.
        descriptor.kind = 3;
        descriptor.sceneId = hostInput.returnSceneId;
        sceneId = hostInput.returnSceneId;
    }
    else if (TextEqualsInvariant(mode, L"program"))
    {
        descriptor.kind = 2;
    }
    else if (TextEqualsInvariant(mode, L"preview"))
    {
        descriptor.kind = 1;
    }
    else
    {
        return std::nullopt;
    }
    // The id is built from mode, scene and layout, with the scene empty for program and preview.
    // The host plays no part in it, so hosts can share one feed and its merged demand.
    std::wstring id = DynamicCameraGridHostFeedSourceId(mode, sceneId, layout.id);
    if (id.empty())
    {
        return std::nullopt;
    }
    return std::pair{std::move(descriptor), std::move(id)};
}

// Runs the grid demands that DemandSource queued. Call it before RunHostFeeds, since these grids
// can add host feeds; the walks of host feeds go through scenes and queue no grid demands in
// return.
void SourceDemandBuilder::RunGridDemands()
{
    const std::vector<SourceGridDemand> demands = std::move(gridDemands_);
    gridDemands_.clear();
    for (const SourceGridDemand& demand : demands)
    {
        // Each queued demand brings the flags of the feed that asked for it, because flags_ has
        // moved on to other feeds since.
        flags_ = demand.flags;
        // An active spotlight route on the grid narrows it to the spotlighted card.
        const auto route = std::find_if(routes_.begin(), routes_.end(),
                                        [&](const GuestGridSpotlightRoute& candidate)
                                        { return candidate.active && candidate.gridSourceId == demand.source->id; });
        if (route != routes_.end())
        {
            if (guest_ != nullptr)
            {
                if (const std::optional<Guest::GuestCardIndex> card =
                        FindOnScreenGuestSpotlightCard(*guest_, route->target))
                {
                    DemandGrid(*demand.source, *demand.layout, nullptr, demand.reason, true, false, false,
                               demand.viewKind, nullptr, &*card);
                }
            }
            // When the spotlighted card is not on screen the grid demands nothing, rather than
            // falling back to its full slot range.
            continue;
        }
        DemandGrid(*demand.source, *demand.layout, nullptr, demand.reason, true, false, false, demand.viewKind,
                   nullptr);
    }
}

// Adds the current flags_ and view kinds to what is already asked of the feed. Values are only
// switched on, so view kinds 1 and 2 give 3, and the repeated passes of RunHostFeeds come to an
// end.
void SourceDemandBuilder::MergeHostFeedDemand(const std::wstring& hostFeedId, std::uint8_t viewKinds)
{
    HostFeedDemand& demand = hostFeedDemands_[hostFeedId];
    demand.viewKinds = static_cast<std::uint8_t>(demand.viewKinds | viewKinds);
    demand.flags.countsInActiveLayout = demand.flags.countsInActiveLayout || flags_.countsInActiveLayout;
    demand.flags.countsAsPrimary = demand.flags.countsAsPrimary || flags_.countsAsPrimary;
    demand.flags.engagesLayout = demand.flags.engagesLayout || flags_.engagesLayout;
    // The two flags must come from the same demand. If one demand counts in the active layout
    // without grid audio and another carries grid audio without counting, a plain merge would set
    // both and route audio that neither asked for.
    demand.flags.carriesGridAudio =
        demand.flags.carriesGridAudio || (flags_.carriesGridAudio && flags_.countsInActiveLayout);
    demand.flags.countsAsNonPreview = demand.flags.countsAsNonPreview || flags_.countsAsNonPreview;
}

// Depth-first search for a path from the feed's scene back to `hostFeedId`. It also answers true
// when the layout, collection or scene cannot be resolved, so the caller drops such a feed too.
// `visited` must already hold `hostFeedId`.
bool SourceDemandBuilder::HostFeedLoops(const std::wstring& hostFeedId,
                                        const Graphics::DisplayFeedDescriptor& descriptor,
                                        std::set<std::wstring>& visited) const
{
    const Core::LayoutRecord* layout = FindLayout(descriptor.layoutId);
    if (layout == nullptr)
    {
        return true;
    }
    std::wstring sceneId;
    if (descriptor.kind == 1 || descriptor.kind == 2)
    {
        const Core::CollectionRecord* collection = FindCollection(layout->collection_id);
        if (collection == nullptr)
        {
            return true;
        }
        sceneId = descriptor.kind == 1 ? collection->preview_scene_id : collection->program_scene_id;
    }
    else if (descriptor.kind == 3)
    {
        sceneId = descriptor.sceneId;
    }
    else
    {
        return true;
    }
    if (FindSceneInCollection(sceneId, layout->collection_id) == nullptr)
    {
        return true;
    }
    // The host feeds the scene's spotlight routes show; a feed that reaches `hostFeedId`
    // again, directly or through another feed, would show itself.
    std::vector<std::pair<std::wstring, Graphics::DisplayFeedDescriptor>> shown;
    if (guest_ != nullptr)
    {
        for (const GuestGridSpotlightRoute& route : routes_)
        {
            // Kind 2 targets are host inputs, the only cards with a return feed. A route counts
            // here whether or not it is active.
            if (route.sceneId != sceneId || route.target.kind != 2)
            {
                continue;
            }
            const std::optional<Guest::GuestCardIndex> card = FindOnScreenGuestSpotlightCard(*guest_, route.target);
            if (!card || card->index >= guest_->hostInputs.size())
            {
                continue;
            }
            if (auto feed = HostInputReturnFeed(guest_->hostInputs[card->index], *layout))
            {
                shown.emplace_back(std::move(feed->second), std::move(feed->first));
            }
        }
    }
    for (const auto& [id, next] : shown)
    {
        // Compared before the visited check: `hostFeedId` is in `visited` from the start, so the
        // insert below would skip it and miss the loop.
        if (id == hostFeedId)
        {
            return true;
        }
        // Each feed is entered once, which ends cycles that do not pass through `hostFeedId`. If A
        // shows B, B shows C and C shows B, the check for A stops at the second B and finds no
        // loop.
        if (visited.insert(id).second && HostFeedLoops(hostFeedId, next, visited))
        {
            return true;
        }
    }
    return false;
}

// Walks host feeds until each has run with its current demand. One walk can add feeds or widen the
// demand of a feed already walked, so the search restarts from the first feed after every step.
void SourceDemandBuilder::RunHostFeeds()
{
    std::map<std::wstring, HostFeedDemand> processed;
    for (;;)
    {
        auto entry = snapshot_.hostFeeds.begin();
        for (; entry != snapshot_.hostFeeds.end(); ++entry)
        {
            const auto done = processed.find(entry->first);
            // A feed is done only while its merged demand equals the one it last ran with; a new
            // flag or view kind makes it run again.
            if (done == processed.end() || !(done->second == hostFeedDemands_[entry->first]))
            {
                break;
            }
        }
        if (entry == snapshot_.hostFeeds.end())
        {
            return;
        }
        const std::wstring hostFeedId = entry->first;
        const HostFeedDemand demand = hostFeedDemands_[hostFeedId];
        // Recorded before the walk, so that a demand that grows during the feed's own walk is seen
        // as changed.
        processed[hostFeedId] = demand;
        std::set<std::wstring> visited{hostFeedId};
        if (HostFeedLoops(hostFeedId, entry->second, visited))
        {
            snapshot_.hostFeeds.erase(entry);
            continue;
        }
        flags_ = demand.flags;
        // A copy, because the walk can assign to this same map entry while the descriptor is still
        // being read.
        const Graphics::DisplayFeedDescriptor descriptor = entry->second;
        DemandFeed(descriptor, kHostFeedDemandReasonPrefix + hostFeedId, demand.viewKinds);
    }
}

} // namespace Orvex::Native::Runtime::Demand
