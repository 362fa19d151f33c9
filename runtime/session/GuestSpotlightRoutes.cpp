/*
 * Finds, checks and creates the camera grid that shows a spotlighted guest.
 * ChooseGuestSpotlightGrid picks one of the grid allocations, and GuestSpotlightNestedPath records
 * how that grid is reached through nested scenes. IsGuestSpotlightRouteValid later rebuilds the
 * allocations over a small slice of the workspace and compares ids and path with the stored route.
 * For a route with a temporary grid, AppendGuestSpotlightTemporaryGrid adds the source, item and
 * layout states to a snapshot. The functions keep no state; what persists is in the route and the
 * snapshots passed in.
 */
#include "runtime/session/GuestSpotlightRoutes.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::int32_t kTemporaryGridAlignment = 5;
constexpr std::int32_t kTemporaryGridBoundsType = 1;

// The part of `workspace` a nested route's allocation can visit: the scenes of the
// route's path (with the scenes they reference), their items, those items' states on
// `layoutId` and their sources (the allocation reads nothing else). Branches into other scenes end
// where their scene is missing, which cannot change whether the path's grid is met.
// A few ids, looked up by plain comparison: a path has few scenes, and hashing the scene
// id of every item of the workspace costs more than comparing against two or three.
class FewIds
{
public:
    void Insert(std::wstring_view id)
    {
        if (!Contains(id))
        {
            ids_.push_back(id);
        }
    }
    bool Contains(std::wstring_view id) const noexcept
    {
        return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
    }

private:
    // Views into the strings of the route and the workspace, which must outlive this object.
    std::vector<std::wstring_view> ids_;
};

// Filters in order of dependency: the scene ids select the items, and the items select the layout
// states and sources. The records are copied into the slice, while the lookup sets only borrow ids
// from the workspace.
Core::DomainSnapshot PathSlice(const Core::DomainSnapshot& workspace, const GuestGridSpotlightRoute& route,
                               std::wstring_view layoutId)
{
    Core::DomainSnapshot slice;
    FewIds sceneIds;
    sceneIds.Insert(route.sceneId);
    for (const GuestGridSpotlightRoute::Placement& placement : route.placements)
    {
        // The last placement is the grid itself, so its scene is included along with the scenes
        // leading to it.
        sceneIds.Insert(placement.sceneId);
    }
    for (const Core::SceneRecord& scene : workspace.scenes)
    {
        // A referenced scene has to be in the slice too, or the referring scene could not be
        // resolved there.
        if (sceneIds.Contains(scene.id) && !scene.source_reference_scene_id.empty())
        {
            sceneIds.Insert(scene.source_reference_scene_id);
        }
    }
    for (const Core::SceneRecord& scene : workspace.scenes)
    {
        if (sceneIds.Contains(scene.id))
        {
            slice.scenes.push_back(scene);
        }
    }
    // A path scene may hold many items: these are hashed.
    std::unordered_set<std::wstring_view> itemIds;
    std::unordered_set<std::wstring_view> sourceIds;
    for (const Core::SceneItemRecord& item : workspace.scene_items)
    {
        // An item belongs to the slice by its scene alone; whether it is enabled is not looked at
        // here.
        if (sceneIds.Contains(item.scene_id))
        {
            slice.scene_items.push_back(item);
            itemIds.insert(item.id);
            sourceIds.insert(item.source_id);
        }
    }
    for (const Core::SceneItemLayoutStateRecord& state : workspace.scene_item_layout_states)
    {
        if (state.layout_id == layoutId && itemIds.contains(state.scene_item_id))
        {
            slice.scene_item_layout_states.push_back(state);
        }
    }
    for (const Core::SourceDefinitionRecord& source : workspace.source_definitions)
    {
        if (sourceIds.contains(source.id))
        {
            slice.source_definitions.push_back(source);
        }
    }
    return slice;
}

} // namespace

std::wstring GuestSpotlightTemporaryGridSourceId(std::wstring_view sceneId)
{
    return std::wstring(kGuestSpotlightGridPrefix) + std::wstring(sceneId);
}

std::wstring GuestSpotlightTemporaryGridItemId(std::wstring_view sceneId)
{
    return GuestSpotlightTemporaryGridSourceId(sceneId) + L":item";
}

std::wstring GuestSpotlightFrameId(std::wstring_view gridSourceId, std::uint64_t sequence)
{
    return std::wstring(gridSourceId) + L":guest-spotlight-frame:" + std::to_wstring(sequence);
}

std::wstring GuestSpotlightSceneKey(std::wstring_view sceneId)
{
    return L"scene-spotlight:" + std::wstring(sceneId);
}

const std::wstring& GuestSpotlightOuterItemId(const GuestGridSpotlightRoute& route) noexcept
{
    // The path is stored outermost first, so the front placement lies in the preview scene. The
    // returned reference points into the route and must not outlive it.
    return route.placements.empty() ? route.gridItemId : route.placements.front().sceneItemId;
}

const std::wstring& GuestSpotlightOuterSourceId(const GuestGridSpotlightRoute& route) noexcept
{
    return route.placements.empty() ? route.gridSourceId : route.placements.front().sourceId;
}

std::vector<GuestGridSpotlightRoute::Placement>
GuestSpotlightNestedPath(const std::vector<Core::DynamicCameraGridAllocation>& allocations, std::size_t index)
{
    std::vector<GuestGridSpotlightRoute::Placement> path;
    // An index past the end gives the same empty path as a grid of the root scene, so callers that
    // need to tell them apart must check the index first.
    if (index >= allocations.size() || allocations[index].depth == 0)
    {
        return path;
    }
    const Core::DynamicCameraGridAllocation* at = &allocations[index];
    path.push_back({at->sceneId, at->sceneItemId, at->sourceId});
    // Parents always come earlier in visiting order, so the walk ends.
    while (at->hasParent && at->parentIndex < allocations.size() && &allocations[at->parentIndex] < at)
    {
        at = &allocations[at->parentIndex];
        // Only an item that opens a nested scene adds a level. A container is not recorded, but
        // the walk goes on through it to its parent.
        if (!at->nestedSceneId.empty())
        {
            path.push_back({at->sceneId, at->sceneItemId, at->sourceId});
        }
    }
    // The walk collects from the grid upwards. For a grid inside scene item B, which lies inside
    // scene item A, it yields grid, B, A, and the stored order is A, B, grid.
    std::reverse(path.begin(), path.end());
    return path;
}

std::optional<std::size_t> ChooseGuestSpotlightGrid(const Core::DomainSnapshot& domain,
                                                    const std::vector<Core::DynamicCameraGridAllocation>& allocations,
                                                    std::optional<std::size_t> position)
{
    if (position)
    {
        for (std::size_t index = 0; index < allocations.size(); ++index)
        {
            const Core::DynamicCameraGridAllocation& grid = allocations[index];
            // The range is half open: firstSlot 4 with slotCount 3 holds positions 4, 5 and 6, and
            // position 7 belongs to a later grid. The end is computed in size_t so that the sum is
            // not formed in a narrower type.
            if (grid.isCameraGrid && grid.slotCount > 0 && *position >= grid.firstSlot &&
                *position < static_cast<std::size_t>(grid.firstSlot) + static_cast<std::size_t>(grid.slotCount))
            {
                return index;
            }
        }
    }
    // Reached without a position or when no range holds it. The optional marks whether a candidate
    // exists yet, so the initial count of 0 is never compared.
    std::optional<std::size_t> smallest;
    std::uint32_t smallestCount = 0;
    for (std::size_t index = 0; index < allocations.size(); ++index)
    {
        const Core::DynamicCameraGridAllocation& grid = allocations[index];
        if (!grid.isCameraGrid)
        {
            continue;
        }
        // The count comes from the source's settings, so an allocation whose source is gone cannot
        // compete.
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(domain, grid.sourceId);
        if (source == nullptr)
        {
            continue;
        }
        const std::uint32_t count = Core::DynamicCameraGridConfiguredSlotCount(*source);
        // The strict comparison keeps the earlier grid on a tie: counts 4, 2, 2 choose index 1.
        // Without a usable grid the result is empty.
        if (!smallest || count < smallestCount)
        {
            smallest = index;
            smallestCount = count;
        }
    }
    return smallest;
}

bool IsGuestSpotlightRouteValid(const Core::DomainSnapshot& workspace, const GuestGridSpotlightRoute& route)
{
    const Core::CollectionRecord* collection = Core::FindActiveCollection(workspace);
    // These comparisons come first because they are cheap and rule out a changed collection or
    // preview scene before a slice is built.
    if (collection == nullptr || collection->id != route.collectionId || collection->preview_scene_id != route.sceneId)
    {
        return false;
    }
    if (route.temporaryGrid)
    {
        // The temporary grid need not be in the workspace yet, since it can be appended to a
        // snapshot later. Only its scene has to exist.
        return Core::FindSceneById(workspace, route.sceneId) != nullptr;
    }
    if (route.placements.empty())
    {
        const Core::SceneItemRecord* item = Core::FindSceneItemById(workspace, route.gridItemId);
        // The item must still lie in the same scene and show the same source; an item that was
        // moved or given another source makes the route invalid.
        return item != nullptr && item->scene_id == route.sceneId && item->source_id == route.gridSourceId;
    }
    const Core::LayoutRecord* layout = Core::FindActiveLayout(workspace);
    if (layout == nullptr)
    {
        return false;
    }
    // Only the scenes on the path can hold it: the allocation runs over them alone, which
    // spares indexing the whole workspace on every refresh.
    const Core::DomainSnapshot path = PathSlice(workspace, route, layout->id);
    // Slot numbers computed over the slice can differ from those of the whole workspace, so the
    // loop compares only ids and the path.
    const std::vector<Core::DynamicCameraGridAllocation> allocations =
        Core::AllocateDynamicCameraGridSlots(path, layout->id, route.sceneId, 0, {}, true);
    for (std::size_t index = 0; index < allocations.size(); ++index)
    {
        const Core::DynamicCameraGridAllocation& grid = allocations[index];
        // The same grid item can be reached through more than one nested-scene item. Its ids are
        // then equal and only the path tells the occurrences apart.
        if (grid.isCameraGrid && grid.sceneItemId == route.gridItemId && grid.sourceId == route.gridSourceId &&
            GuestSpotlightNestedPath(allocations, index) == route.placements)
        {
            return true;
        }
    }
    return false;
}

void AppendGuestSpotlightTemporaryGrid(Core::DomainSnapshot& target, const GuestGridSpotlightRoute& route,
                                       const std::wstring& name)
{
    // Makes a repeated call harmless: once the item is in the target, neither a second source nor
    // more layout states are added.
    if (Core::FindSceneItemById(target, route.gridItemId) != nullptr)
    {
        return;
    }
    Core::SourceDefinitionRecord source;
    source.collection_id = route.collectionId;
    source.id = route.gridSourceId;
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid);
    source.provider_key = L"DynamicCameraGrid";
    source.name = name;
    source.hidden_in_mixer = true;
    source.settings.push_back({L"participantCount", Core::SettingValue::Int64(1)});

    // The first item seeds the maximum, so negative orders work too: -5 and -2 give -2, and the
    // new item gets -1. The scan covers the items of every scene in the target, not only the
    // route's scene.
    std::int64_t greatest = 0;
    bool anyItem = false;
    for (const Core::SceneItemRecord& item : target.scene_items)
    {
        greatest = anyItem ? std::max(greatest, item.display_order) : item.display_order;
        anyItem = true;
    }
    Core::SceneItemRecord item;
    item.id = route.gridItemId;
    item.scene_id = route.sceneId;
    item.source_id = route.gridSourceId;
    // An inactive route still gets its grid item, but a disabled one.
    item.is_enabled = route.active;
    item.is_locked = true;
    item.hide_in_mixer = true;
    item.is_group_expanded = true;
    item.spotlight_state.spotlightTemporaryItem = true;
    // Above every other item; with the largest order taken there is nothing above it.
    item.display_order =
        !anyItem || greatest == std::numeric_limits<std::int64_t>::max() ? 0 : greatest + 1;

    target.source_definitions.push_back(std::move(source));
    for (const Core::LayoutRecord& layout : target.layouts)
    {
        // Layouts of other collections do not show this scene item and get no state for it.
        if (layout.collection_id != route.collectionId)
        {
            continue;
        }
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = layout.id;
        state.scene_item_id = item.id;
        state.alignment = kTemporaryGridAlignment;
        state.bounds.type = kTemporaryGridBoundsType;
        state.bounds.alignment = 0;
        // The bounds take each layout's own size, so the grid fills a 1920 x 1080 layout and a
        // 1080 x 1920 one alike.
        state.bounds.width = static_cast<double>(layout.width);
        state.bounds.height = static_cast<double>(layout.height);
        target.scene_item_layout_states.push_back(std::move(state));
    }
    // Moved in last, because the loop above still reads item.id for each layout state.
    target.scene_items.push_back(std::move(item));
}

} // namespace Orvex::Native::Runtime
