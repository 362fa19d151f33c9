// Feed and scene demand: which scenes, items and sources one rendered feed shows, and
// the scene walk every scene demand goes through.

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/rules/MultiviewResolution.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/SourceDemandBuilder.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace Orvex::Native::Runtime::Demand
{

namespace
{

using Core::SourceType;

// Feed kinds that show a single channel layer side. DemandChannelLayers takes them as its filter,
// and any other kind, such as 0, means both sides.
constexpr std::uint32_t kOverlayLayerFeed = 9;
constexpr std::uint32_t kUnderlayLayerFeed = 10;

// False for a null source, so a caller may use the source without another null check once this
// returned true.
bool IsSourceType(const Core::SourceDefinitionRecord* source, SourceType type) noexcept
{
    return source != nullptr && source->source_type_value == static_cast<std::uint32_t>(type);
}

// Sources whose content is the items placed below their own item, which are reached by walking
// that item's scene with it as the root.
bool IsContainerSource(const Core::SourceDefinitionRecord* source) noexcept
{
    return IsSourceType(source, SourceType::Group) || IsSourceType(source, SourceType::VirtualSet) ||
           IsSourceType(source, SourceType::Multilayer);
}

// A reference scene has no content of its own to walk: it stands for one item of another scene.
// Without both ids it is treated as an ordinary scene.
bool IsReferenceScene(const Core::SceneRecord& scene) noexcept
{
    return scene.is_hidden && scene.scene_type == Core::kSceneTypeSingleSource &&
           !scene.source_reference_scene_id.empty() && !scene.source_reference_scene_item_id.empty();
}

// Modes 2 and 5 have six tiles, 3 and 6 have eight, and the rest have four. Modes 4 to 6 are the
// paged ones, where DemandFeed uses this number as the page step too.
std::uint32_t MultiviewTilesPerPage(std::int32_t gridMode) noexcept
{
    switch (gridMode)
    {
    case 2:
    case 5:
        return 6;
    case 3:
    case 6:
        return 8;
    default:
        return 4;
    }
}

// Looks for a record matching all three ids. An empty `sceneId` finds the record that names no
// item scene, which callers read as excluding the whole side.
bool ExcludedScene(const std::vector<Core::SceneChannelExcludedSceneRecord>& excluded, const std::wstring& collectionId,
                   const std::wstring& shownSceneId, const std::wstring& sceneId)
{
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](const Core::SceneChannelExcludedSceneRecord& record) {
                           return record.collection_id == collectionId && record.scene_id == shownSceneId &&
                                  record.item_scene_id == sceneId;
                       });
}

// Gathers the scenes of the channels behind the layers of one side, for both overlay and underlay
// record types. An empty `layerId` takes every layer of the collection. Scenes are appended as
// found, so a scene can appear more than once.
template <typename Layer, typename Channel>
void CollectLayerScenes(const std::vector<Layer>& layers, const std::vector<Channel>& channels,
                        const std::vector<Core::SceneChannelPanelSceneRecord>& panelScenes,
                        const std::vector<Core::SceneChannelAssignmentRecord>& assignments,
                        const std::wstring& collectionId, const std::wstring& layerId, bool overlaySide,
                        std::vector<std::wstring>& scenes)
{
    for (const Layer& layer : layers)
    {
        if (layer.collection_id != collectionId || (!layerId.empty() && layer.id != layerId))
        {
            continue;
        }
        // Each record type has only its own side's size fields, so the others must be compiled
        // out. A layer whose type lacks the fields for the requested side stays unsized and is
        // skipped.
        bool sized = false;
        if constexpr (requires { layer.overlay_width; })
        {
            sized = overlaySide && layer.overlay_width > 0.0 && layer.overlay_height > 0.0;
        }
        if constexpr (requires { layer.underlay_width; })
        {
            sized = !overlaySide && layer.underlay_width > 0.0 && layer.underlay_height > 0.0;
        }
        // A fully transparent layer or one without a positive area shows nothing, so its scenes
        // need not run.
        if (layer.alpha == 0 || !sized)
        {
            continue;
        }
        // The layer names its channel by entity id, while the panel scenes and assignments are
        // looked up by the channel's `channel_id`, so the channel record is needed to get from one
        // to the other.
        const auto channel =
            std::find_if(channels.begin(), channels.end(),
                         [&](const Channel& candidate) {
                             return candidate.id == layer.channel_entity_id && candidate.collection_id == collectionId;
                         });
        if (channel == channels.end())
        {
            continue;
        }
        std::vector<std::wstring> collected =
            CollectChannelScenes(panelScenes, assignments, collectionId, channel->channel_id);
        scenes.insert(scenes.end(), std::make_move_iterator(collected.begin()),
                      std::make_move_iterator(collected.end()));
    }
}

// The visibility rule's records for one walked layout: domain items and their sources
// by position; a spotlight route's projected items, when given, stand for the items.
class WalkRecords final : public SceneItemVisibilityRecords
{
public:
    // Keeps references and a pointer to what it is given, so the lookups, the layout states and
    // the projected items must outlive it.
    WalkRecords(const SourceRenderContextLookups& lookups, const SourceRenderContextLookups::LayoutStateTable& states,
                const SceneItemsById* projectedItems)
        : lookups_(lookups), states_(states), projectedItems_(projectedItems)
    {
    }
    const Core::SceneItemRecord* Item(const std::wstring& itemId) const override
    {
        // With projected items given, an id they lack yields null; there is no fallback to the
        // domain item, whose state may differ from the projection.
        if (projectedItems_ == nullptr)
        {
            return lookups_.Item(itemId);
        }
        const auto found = projectedItems_->find(itemId);
        return found != projectedItems_->end() ? found->second : nullptr;
    }
    bool HasLayoutState(const Core::SceneItemRecord& item) const override { return states_.Of(item) != nullptr; }
    const Core::SourceDefinitionRecord* Source(const Core::SceneItemRecord& item) const override
    {
        const std::uint32_t position = lookups_.ItemPosition(item);
        // An item the lookups have no position for is resolved by its source id instead. A known
        // item whose source has no position gives null.
        if (position == SourceRenderContextLookups::kNoPosition)
        {
            return lookups_.Source(item.source_id);
        }
        const std::uint32_t source = lookups_.SourcePositionOfItem(position);
        return source != SourceRenderContextLookups::kNoPosition ? &lookups_.Domain().source_definitions[source]
                                                                 : nullptr;
    }

private:
    const SourceRenderContextLookups& lookups_;
    const SourceRenderContextLookups::LayoutStateTable& states_;
    const SceneItemsById* projectedItems_;
};

} // namespace

// State shared by the recursion of one DemandScene call. Several members refer to that call's
// arguments, so it must not outlive the call.
struct SourceDemandBuilder::SceneWalk
{
    const Core::LayoutRecord& layout;
    const std::wstring& reason;
    bool fromTransition = false;
    bool fromCollectionScene = false;
    std::uint8_t viewKind = 0;
    // The scene the walk started from, not the nested one being read; spotlight routes are matched
    // against it at any depth.
    const std::wstring& callSceneId;
    // Owns the records that gridsByItem points into and whose ids it uses as keys, so it must not
    // change once that map is filled.
    std::vector<Core::DynamicCameraGridAllocation> allocations;
    // The dynamic camera grid allocations by item, in allocation order.
    std::unordered_map<std::wstring_view, std::vector<const Core::DynamicCameraGridAllocation*>> gridsByItem;
    const GuestGridSpotlightRoute* route = nullptr;
    SceneItemsById routeItemsById;
    // Presentation flags of the projected items, used in place of the domain's flags when a
    // projected item's visibility is decided.
    PresentationFlagsByItemId routeFlags;
    // Scene, visibility, root item and route index of each visit. Visibility is part of the key so
    // that a scene first reached hidden is walked again when it is also shown; the whole key ends
    // scenes that nest each other.
    std::set<std::tuple<std::wstring, bool, std::wstring, std::int64_t>> visited;
    // The layout id and the reason, interned once per walk (null when empty).
    const std::wstring* layoutText = nullptr;
    const std::wstring* reasonText = nullptr;
};

// Hands out guest card slots to the grids of a scene, starting at `firstSlot` and below
// `rootItemId` when it is given. The slot index is built once per layout and reused, and without
// grid sources the result is empty.
std::vector<Core::DynamicCameraGridAllocation> SourceDemandBuilder::Allocate(const Core::LayoutRecord& layout,
                                                                             const std::wstring& sceneId,
                                                                             std::uint32_t firstSlot,
                                                                             const std::wstring& rootItemId)
{
    if (!hasGridSources_)
    {
        return {};
    }
    auto index = slotIndexes_.find(layout.id);
    if (index == slotIndexes_.end())
    {
        index = slotIndexes_.emplace(layout.id, Core::DynamicCameraGridSlotIndex(domain_, layout.id)).first;
    }
    return index->second.Allocate(sceneId, firstSlot, rootItemId, false);
}

// Translates a feed descriptor into scene and source demands. An empty layout id means the active
// layout, and an unresolvable layout or collection demands nothing for the kinds that need it.
// Without `viewKind`, program and preview pictures pick their own activity kind and the rest pass
// 0.
void SourceDemandBuilder::DemandFeed(const Graphics::DisplayFeedDescriptor& descriptor, const std::wstring& reason,
                                     std::optional<std::uint8_t> viewKind)
{
    const Core::LayoutRecord* layout = descriptor.layoutId.empty() ? activeLayout_ : FindLayout(descriptor.layoutId);
    // Without studio mode the preview picture is the program, so its activity is reported as
    // program as well.
    const std::uint8_t studioPreviewKind =
        viewKind.value_or(StudioModeOn() ? kSourceViewActivityPreview : kSourceViewActivityProgram);
    const std::uint8_t given = viewKind.value_or(0);
    const Core::CollectionRecord* collection = layout != nullptr ? FindCollection(layout->collection_id) : nullptr;
    switch (descriptor.kind)
    {
    case 1:
        if (collection != nullptr)
        {
            DemandCollectionScene(*layout, *collection, reason, true, studioPreviewKind);
        }
        break;
    case 2:
        if (collection != nullptr)
        {
            DemandCollectionScene(*layout, *collection, reason, false, viewKind.value_or(kSourceViewActivityProgram));
        }
        break;
    case 3:
        if (layout != nullptr)
        {
            DemandScene(descriptor.sceneId, *layout, reason, false, false, {}, given);
        }
        break;
    case 4:
    case 8:
        DemandSource(descriptor.sourceId, layout, reason, given);
        break;
    case 5:
        if (layout == nullptr)
        {
            break;
        }
        for (const Core::MultiviewRecord& multiview : domain_.multiviews)
        {
            // An empty multiview id stands for all multiviews of the layout's collection.
            if (multiview.collection_id != layout->collection_id ||
                (!descriptor.multiviewId.empty() && multiview.id != descriptor.multiviewId))
            {
                continue;
            }
            if (collection != nullptr && multiview.show_preview)
            {
                DemandCollectionScene(*layout, *collection, reason, true, studioPreviewKind);
            }
            if (collection != nullptr && multiview.show_program)
            {
                DemandCollectionScene(*layout, *collection, reason, false,
                                      viewKind.value_or(kSourceViewActivityProgram));
            }
            const std::vector<Core::MultiviewSceneRecord> scenes = Core::ResolveMultiviewScenes(domain_, multiview);
            const std::vector<Core::MultiviewSourceRecord> sources = Core::ResolveMultiviewSources(domain_, multiview);
            const std::size_t tiles = MultiviewTilesPerPage(multiview.grid_mode);
            const bool paged = multiview.grid_mode >= 4 && multiview.grid_mode <= 6;
            // Scenes and then sources form one row of cells, and two pages' worth are demanded
            // from the first. Mode 5 at row 1 has 6 tiles, so cells 6 to 17 are wanted; with 10
            // scenes and 4 sources that leaves scenes 6 to 9 and sources 0 to 3. A row past the
            // end demands nothing.
            const std::size_t first = paged ? tiles * descriptor.sceneRow : 0;
            const std::size_t end = std::min(first + 2 * tiles, scenes.size() + sources.size());
            for (std::size_t cell = first; cell < end; ++cell)
            {
                if (cell < scenes.size())
                {
                    DemandScene(scenes[cell].scene_id, *layout, reason, false, false, {}, given);
                }
                else
                {
                    DemandSource(sources[cell - scenes.size()].source_id, layout, reason, given);
                }
            }
        }
        break;
    case 6:
        if (layout != nullptr && flags_.engagesLayout)
        {
            engagedLayoutIds_.insert(layout->id);
        }
        // Demanded even without a layout, in which case the layout id stays empty; an empty source
        // id falls back to the replay program.
        AddSourceDemand(descriptor.sourceId.empty() ? std::wstring(Graphics::kReplayProgramSourceId)
                                                    : descriptor.sourceId,
                        layout != nullptr ? layout->id : std::wstring{}, {}, reason,
                        SourceDemandOptions{.visible = true, .viewKind = given});
        break;
    case 7:
        if (collection != nullptr)
        {
            // Takes the preview scene directly, whatever the studio mode, and without the channel
            // layers or transition scenes that kind 1 can add.
            DemandScene(collection->preview_scene_id, *layout, reason, false, true, {}, given);
        }
        break;
    case kOverlayLayerFeed:
    case kUnderlayLayerFeed:
        if (layout != nullptr && !descriptor.channelLayerId.empty())
        {
            DemandChannelLayers(*layout, reason, given, descriptor.kind, descriptor.channelLayerId, {});
        }
        break;
    case 11:
        if (collection != nullptr)
        {
            // Both ends of the transition are demanded, since either can be in the picture while
            // it runs.
            DemandScene(studio_.fromSceneId, *layout, reason, true, false, {}, given);
            DemandScene(studio_.toSceneId, *layout, reason, true, false, {}, given);
        }
        break;
    default:
        break;
    }
}

// Demands what a program or preview picture is made of: the scene itself, the channel layers shown
// with it, and the two transition scenes when the picture is the program and a transition is
// active.
void SourceDemandBuilder::DemandCollectionScene(const Core::LayoutRecord& layout,
                                                const Core::CollectionRecord& collection, const std::wstring& reason,
                                                bool wantPreview, std::uint8_t viewKind)
{
    // Outside studio mode the preview shows the program.
    const bool preview = wantPreview && StudioModeOn();
    const std::wstring& sceneId = preview ? collection.preview_scene_id : collection.program_scene_id;
    DemandScene(sceneId, layout, reason, false, true, {}, viewKind);
    DemandChannelLayers(layout, reason, viewKind, 0, {}, sceneId);
    // Tests the resolved choice, not `wantPreview`: a preview that falls back to the program must
    // include the transition too.
    if (!preview && studio_.active)
    {
        DemandScene(studio_.fromSceneId, layout, reason, true, false, {}, viewKind);
        DemandScene(studio_.toSceneId, layout, reason, true, false, {}, viewKind);
    }
}

// Demands a source shown on its own, then whatever it contains. The source's own demand is added
// even when its record or the layout is unknown; the content needs both.
void SourceDemandBuilder::DemandSource(const std::wstring& sourceId, const Core::LayoutRecord* layout,
                                       const std::wstring& reason, std::uint8_t viewKind)
{
    AddSourceDemand(sourceId, layout != nullptr ? layout->id : std::wstring{}, {}, reason,
                    SourceDemandOptions{.visible = true, .viewKind = viewKind});
    if (layout == nullptr)
    {
        return;
    }
    if (flags_.engagesLayout)
    {
        engagedLayoutIds_.insert(layout->id);
    }
    const Core::SourceDefinitionRecord* source = FindSource(sourceId);
    if (source == nullptr)
    {
        return;
    }
    if (IsSourceType(source, SourceType::DynamicCameraGrid) && flags_.engagesLayout)
    {
        // Queued with a copy of the flags and run by RunGridDemands, because flags_ may belong to
        // another feed by then. The source and layout are kept as pointers and must stay in place
        // until that run.
        gridDemands_.push_back(SourceGridDemand{source, layout, reason, viewKind, flags_});
        // Grid audio is routed only for demands that count in the active layout, so the queued
        // copy drops it otherwise.
        if (!flags_.countsInActiveLayout)
        {
            gridDemands_.back().flags.carriesGridAudio = false;
        }
    }
    else if (IsSourceType(source, SourceType::Scene))
    {
        DemandScene(Core::SourceSettingText(source->settings, L"sceneId"), *layout, reason, false, false, {}, viewKind);
    }
    else if (IsContainerSource(source))
    {
        // A container's children belong to its placement in a scene, not to the source. The first
        // item using the source is taken as the root, and a container placed nowhere has no
        // children to demand.
        if (const std::span<const Core::SceneItemRecord* const> items = lookups_.ItemsOfSource(source->id);
            !items.empty())
        {
            DemandScene(items.front()->scene_id, *layout, reason, false, false, items.front()->id, viewKind);
        }
    }
}

// Demands the scenes in the overlay and underlay channels, minus those excluded for
// `shownSceneId`. An empty `layerId` takes all layers of the collection.
void SourceDemandBuilder::DemandChannelLayers(const Core::LayoutRecord& layout, const std::wstring& reason,
                                              std::uint8_t viewKind, std::uint32_t feedKind,
                                              const std::wstring& layerId, const std::wstring& shownSceneId)
{
    const std::wstring& collectionId = layout.collection_id;
    const auto demandSide = [&](bool overlaySide)
    {
        const std::vector<Core::SceneChannelExcludedSceneRecord>& excluded =
            overlaySide ? domain_.overlay_excluded_scenes : domain_.underlay_excluded_scenes;
        // A record without an excluded scene turns the whole side off for the shown scene.
        if (ExcludedScene(excluded, collectionId, shownSceneId, {}))
        {
            // Leaves the lambda only, so the other side is still demanded.
            return;
        }
        std::vector<std::wstring> scenes;
        if (overlaySide)
        {
            CollectLayerScenes(domain_.overlay_channel_layers, domain_.overlay_channels, domain_.overlay_panel_scenes,
                               domain_.overlay_scene_channel_assignments, collectionId, layerId, true, scenes);
        }
        else
        {
            CollectLayerScenes(domain_.underlay_channel_layers, domain_.underlay_channels,
                               domain_.underlay_panel_scenes, domain_.underlay_scene_channel_assignments, collectionId,
                               layerId, false, scenes);
        }
        for (const std::wstring& sceneId : scenes)
        {
            if (!ExcludedScene(excluded, collectionId, shownSceneId, sceneId))
            {
                DemandScene(sceneId, layout, reason, false, false, {}, viewKind);
            }
        }
    };
    if (feedKind != kUnderlayLayerFeed)
    {
        demandSide(true);
    }
    if (feedKind != kOverlayLayerFeed)
    {
        demandSide(false);
    }
}

// Entry of every scene demand: it allocates grid slots, publishes them in the snapshot, picks the
// spotlight route and then walks the scene. With `rootItemId` set, only the items below that item
// are demanded and no spotlight route is followed.
void SourceDemandBuilder::DemandScene(const std::wstring& sceneId, const Core::LayoutRecord& layout,
                                      const std::wstring& reason, bool fromTransition, bool fromCollectionScene,
                                      const std::wstring& rootItemId, std::uint8_t viewKind)
{
    if (flags_.engagesLayout)
    {
        engagedLayoutIds_.insert(layout.id);
    }
    SceneWalk walk{layout, reason, fromTransition, fromCollectionScene, viewKind, sceneId, {}, {}, nullptr, {}, {}, {}};
    walk.layoutText = InternUnlessEmpty(layout.id);
    walk.reasonText = InternUnlessEmpty(reason);
    walk.allocations = Allocate(layout, sceneId, 0, {});
    if (!rootItemId.empty())
    {
        std::uint32_t firstSlot = 0;
        // Two allocations are needed for a root item. The first covers the whole scene to learn
        // where the root's slots begin, and the second gives slots below the root from there. If
        // the root starts at slot 4, its grids keep showing cards from 4 on instead of restarting
        // at 0.
        for (const Core::DynamicCameraGridAllocation& allocation : walk.allocations)
        {
            if (allocation.depth == 0 && allocation.sceneItemId == rootItemId)
            {
                firstSlot = allocation.firstSlot;
                break;
            }
        }
        walk.allocations = Allocate(layout, sceneId, firstSlot, rootItemId);
    }
    // Filled after the last assignment to the allocations, which would leave earlier pointers
    // dangling.
    for (const Core::DynamicCameraGridAllocation& allocation : walk.allocations)
    {
        if (allocation.isCameraGrid)
        {
            walk.gridsByItem[allocation.sceneItemId].push_back(&allocation);
        }
    }
    if (flags_.engagesLayout)
    {
        for (const Core::DynamicCameraGridAllocation& allocation : walk.allocations)
        {
            if (!allocation.isCameraGrid || allocation.sourceId.empty())
            {
                continue;
            }
            std::vector<Core::DynamicCameraGridAllocation>& stored =
                snapshot_.gridAllocationsBySource[allocation.sourceId][layout.id];
            // The same scene can be demanded by several feeds, so an allocation with the same item
            // and first slot is stored once. The same item at another first slot is a separate
            // entry.
            const bool known = std::any_of(stored.begin(), stored.end(),
                                           [&](const auto& existing) {
                                               return existing.sceneItemId == allocation.sceneItemId &&
                                                      existing.firstSlot == allocation.firstSlot;
                                           });
            if (!known)
            {
                stored.push_back(allocation);
            }
        }
    }
    if (rootItemId.empty())
    {
        for (const GuestGridSpotlightRoute& route : routes_)
        {
            // The first active route with placements for this scene is followed; later matches are
            // ignored by the walk.
            if (route.active && route.sceneId == sceneId && !route.placements.empty())
            {
                walk.route = &route;
                break;
            }
        }
    }
    if (walk.route != nullptr)
    {
        for (const Core::SceneItemRecord& projected : walk.route->projectedItems)
        {
            // Points into the route's own projected items, so the route must stay unchanged during
            // the walk. The first item of an id wins here and in the flags below.
            walk.routeItemsById.try_emplace(projected.id, &projected);
            const Core::SourceDefinitionRecord* source = FindSource(projected.source_id);
            Core::SourcePresentationFlags flags =
                source != nullptr ? Core::GetSourcePresentationFlags(*source) : Core::SourcePresentationFlags{};
            // An item counts as spotlighted when one of the route's placements names it,
            // overriding what its source's flags say.
            flags.spotlight = std::any_of(walk.route->placements.begin(), walk.route->placements.end(),
                                          [&](const auto& placement) { return placement.sceneItemId == projected.id; });
            walk.routeFlags.try_emplace(projected.id, flags);
        }
    }
    // Index 0 means the walk stands at the route's first placement; no index means it is off the
    // route.
    WalkScene(walk, sceneId, true, rootItemId,
              walk.route != nullptr ? std::optional<std::size_t>(0) : std::optional<std::size_t>());
    if (guest_ == nullptr || !flags_.engagesLayout || !rootItemId.empty())
    {
        return;
    }
    // A spotlight placement that is not shown yet still runs its grid for the card, so
    // that the spotlight can appear at once; its grid carries no grid audio meanwhile.
    for (const GuestGridSpotlightRoute& route : routes_)
    {
        // Active routes are skipped here because the walk above handles them.
        if (route.active || route.sceneId != sceneId || route.placements.empty())
        {
            continue;
        }
        const Core::SourceDefinitionRecord* source = FindSource(route.gridSourceId);
        const Core::SceneItemRecord* item = lookups_.Item(route.gridItemId);
        const std::optional<Guest::GuestCardIndex> card = FindOnScreenGuestSpotlightCard(*guest_, route.target);
        // The grid source, its item and an on-screen card are all needed; a route missing one of
        // them is left out.
        if (source == nullptr || item == nullptr || !card)
        {
            continue;
        }
        // DemandGrid reads the audio flag from flags_, so it is lowered around the call and then
        // restored for the scenes that follow.
        const bool carriedGridAudio = flags_.carriesGridAudio;
        flags_.carriesGridAudio = false;
        DemandGrid(*source, layout, item, reason, true, fromTransition, fromCollectionScene, viewKind, nullptr,
                   &*card);
        AddSourceDemand(route.gridSourceId, layout.id, route.gridItemId, reason,
                        SourceDemandOptions{.visible = true,
                                            .fromTransition = fromTransition,
                                            .fromCollectionScene = fromCollectionScene,
                                            .viewKind = viewKind,
                                            .hiddenBySpotlight = true});
        flags_.carriesGridAudio = carriedGridAudio;
    }
}

// Walks the items of one scene, decides whether each is visible and demands its source, following
// nested scenes. `visible` is false below a hidden scene item, where only sources that stay active
// when hidden are still demanded.
void SourceDemandBuilder::WalkScene(SceneWalk& walk, const std::wstring& sceneId, bool visible,
                                    const std::wstring& rootItemId, std::optional<std::size_t> routeIndex)
{
    if (sceneId.empty() || !walk.visited
                                .emplace(sceneId, visible, rootItemId,
                                         routeIndex ? static_cast<std::int64_t>(*routeIndex) : std::int64_t{-1})
                                .second)
    {
        return;
    }
    const Core::SceneRecord* scene = FindSceneInCollection(sceneId, walk.layout.collection_id);
    const SourceRenderContextLookups::LayoutStateTable* states = lookups_.LayoutStates(walk.layout.id);
    // Without the scene in the layout's collection or any state table for the layout, nothing can
    // be placed and the walk ends.
    if (scene == nullptr || states == nullptr)
    {
        return;
    }
    const SourceRenderContextLookups::LayoutStateTable& layoutStates = *states;
    const WalkRecords records(lookups_, layoutStates, nullptr);
    const WalkRecords routeRecords(lookups_, layoutStates, &walk.routeItemsById);
    const bool reference = IsReferenceScene(*scene);
    // The scene's own items are read in place: nothing below changes the index.
    const Core::SceneItemRecord* referenced = nullptr;
    std::span<const Core::SceneItemRecord* const> items;
    if (reference)
    {
        if (const auto candidates = itemsByScene_.find(scene->source_reference_scene_id);
            candidates != itemsByScene_.end())
        {
            for (const Core::SceneItemRecord* item : candidates->second)
            {
                if (item->id == scene->source_reference_scene_item_id)
                {
                    referenced = item;
                    // A span over the local pointer, so that the one referenced item goes through
                    // the same loop as a full item list. It is valid only within this call.
                    items = std::span<const Core::SceneItemRecord* const>(&referenced, 1);
                    break;
                }
            }
        }
    }
    else if (const auto own = itemsByScene_.find(sceneId); own != itemsByScene_.end())
    {
        items = own->second;
    }

    for (const Core::SceneItemRecord* item : items)
    {
        if (item->source_id.empty())
        {
            continue;
        }
        // Combines the item's own enabled state with that of its parents below the root. With
        // group G in root R and an item in G, disabling G hides the item, while R's own state is
        // left out because the climb stops before reading it.
        bool enabledBelowRoot = item->is_enabled;
        if (!rootItemId.empty())
        {
            bool underRoot = false;
            std::set<std::wstring> seen{item->id};
            const Core::SceneItemRecord* current = item;
            while (!current->parent_group_item_id.empty())
            {
                const std::wstring& parentId = current->parent_group_item_id;
                if (parentId == rootItemId)
                {
                    underRoot = true;
                    break;
                }
                const Core::SceneItemRecord* parent = lookups_.Item(parentId);
                // The climb ends at a missing parent, at one from another scene, or at one already
                // seen, which keeps a circular parent chain from looping forever.
                if (parent == nullptr || parent->scene_id != item->scene_id || !seen.insert(parentId).second)
                {
                    break;
                }
                current = parent;
                enabledBelowRoot = enabledBelowRoot && current->is_enabled;
            }
            if (!underRoot)
            {
                continue;
            }
        }

        // The item's source by position: the lookups resolved every item's source id once.
        const std::uint32_t itemPosition = lookups_.ItemPosition(*item);
        const Core::SourceDefinitionRecord* source = nullptr;
        if (itemPosition == SourceRenderContextLookups::kNoPosition)
        {
            source = FindSource(item->source_id);
        }
        else if (const std::uint32_t sourcePosition = lookups_.SourcePositionOfItem(itemPosition);
                 sourcePosition != SourceRenderContextLookups::kNoPosition)
        {
            source = &domain_.source_definitions[sourcePosition];
        }
        bool itemVisible = false;
        if (visible)
        {
            // Projected items apply from the second placement on. At index 0 the scene's own items
            // are used, and an item that the route does not project falls through to the ordinary
            // rules.
            const auto projected = walk.route != nullptr && routeIndex && *routeIndex >= 1
                                       ? walk.routeItemsById.find(item->id)
                                       : walk.routeItemsById.end();
            if (projected != walk.routeItemsById.end())
            {
                itemVisible = SceneItemVisible(*projected->second, routeRecords, walk.routeFlags);
            }
            else if (reference)
            {
                // The referenced item is judged by its layout state rather than the full
                // visibility rule. Its enabled state matters only when the system manages the
                // scene, so elsewhere a disabled item still shows.
                itemVisible = layoutStates.Of(*item) != nullptr && (!scene->managed_by_system || item->is_enabled);
            }
            else if (!rootItemId.empty())
            {
                itemVisible = layoutStates.Of(*item) != nullptr && enabledBelowRoot;
            }
            else
            {
                itemVisible = SceneItemVisible(*item, records, presentationFlags_);
            }
        }
        const bool keepActive = source != nullptr && KeepsActiveWhenHidden(*source);

        if (IsSourceType(source, SourceType::Scene))
        {
            // A scene source gets view activity only when visible and no source demand of its own;
            // what it needs are the sources inside it.
            if (itemVisible)
            {
                AddViewActivity(item->source_id, walk.layout.id, walk.viewKind);
            }
            std::optional<std::size_t> next;
            // The route goes one level deeper only through the item its current placement names,
            // and only while another placement follows. With two placements, the item at index 0
            // leads to index 1, and from there nested scenes are walked off the route.
            if (routeIndex && *routeIndex + 1 < walk.route->placements.size() &&
                walk.route->placements[*routeIndex].sceneItemId == item->id)
            {
                next = *routeIndex + 1;
            }
            // Hidden scenes are walked as well, since they can hold sources that stay active when
            // hidden.
            WalkScene(walk, Core::SourceSettingText(source->settings, L"sceneId"), itemVisible, {}, next);
            continue;
        }
        if (!itemVisible && !keepActive)
        {
            continue;
        }
        // A reference scene lists only the referenced item, so a container's children must be
        // fetched from the item's own scene. In an ordinary scene they are in the list already.
        // This runs before the audio flag is lowered, so the children keep it.
        if (reference && IsContainerSource(source))
        {
            WalkScene(walk, item->scene_id, itemVisible, item->id, std::nullopt);
        }
        // While a spotlight route shows this item, its grids carry no grid audio.
        const bool carriedGridAudio = flags_.carriesGridAudio;
        // A route without placements affects its item wherever it is walked. A route with
        // placements does so only when the walk is on a route path that started from that route's
        // scene.
        const bool routed = std::any_of(routes_.begin(), routes_.end(),
                                        [&](const GuestGridSpotlightRoute& route)
                                        {
                                            if (!route.active || route.gridItemId != item->id)
                                            {
                                                return false;
                                            }
                                            return routeIndex
                                                       ? (route.placements.empty() || route.sceneId == walk.callSceneId)
                                                       : route.placements.empty();
                                        });
        if (routed)
        {
            flags_.carriesGridAudio = false;
        }
        if (const auto grids = walk.gridsByItem.find(item->id); grids != walk.gridsByItem.end() && source != nullptr)
        {
            // An item can hold several allocations, and each demands the cards of its own slot
            // range.
            for (const Core::DynamicCameraGridAllocation* allocation : grids->second)
            {
                DemandGrid(*source, walk.layout, item, walk.reason, itemVisible, walk.fromTransition,
                           walk.fromCollectionScene, walk.viewKind, allocation);
            }
        }
        // A spotlight route on this item shows its card in the item's grid.
        if (guest_ != nullptr && itemVisible && flags_.engagesLayout && source != nullptr)
        {
            for (const GuestGridSpotlightRoute& route : routes_)
            {
                // Routes without placements pass even when inactive. A route with placements must
                // be active, belong to the scene the walk started from, and be reached along the
                // route path.
                if (route.gridItemId != item->id ||
                    (!route.placements.empty() && (route.sceneId != walk.callSceneId || !routeIndex || !route.active)))
                {
                    continue;
                }
                if (const std::optional<Guest::GuestCardIndex> card =
                        FindOnScreenGuestSpotlightCard(*guest_, route.target))
                {
                    // Only an active route gives its card grid audio, and only if the walk carried
                    // it on arrival; the saved value is used because the flag may have been
                    // lowered above.
                    flags_.carriesGridAudio = carriedGridAudio && route.active;
                    DemandGrid(*source, walk.layout, item, walk.reason, true, walk.fromTransition,
                               walk.fromCollectionScene, walk.viewKind, nullptr, &*card);
                }
            }
        }
        // Restored before the source demand and the next item, which would otherwise lose grid
        // audio because of this item's route.
        flags_.carriesGridAudio = carriedGridAudio;
        // `keepActive` and `hiddenBySpotlight` are set only for hidden items: the first explains
        // why a source runs unseen, the second that a spotlight is what hides it. The item's
        // position is passed along to reuse the lookup made above.
        AddResolvedSourceDemand(
            source, item->source_id, walk.layoutText, item->id, itemPosition, walk.reasonText,
            SourceDemandOptions{.visible = itemVisible,
                                .fromTransition = walk.fromTransition,
                                .fromCollectionScene = walk.fromCollectionScene,
                                .keepActive = !itemVisible && keepActive,
                                .viewKind = walk.viewKind,
                                .hiddenBySpotlight = !itemVisible && item->spotlight_state.spotlightHidden});
    }
}

} // namespace Orvex::Native::Runtime::Demand
