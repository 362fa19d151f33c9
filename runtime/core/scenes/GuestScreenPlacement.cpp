/*
 * Finds the item that shows a guest's screen share and, in a normal content scene, arranges
 * visibility around it. The checks build on each other: a scene is recognised as the content
 * master, then an item in it as the guest screen placement. The projection does not repeat that
 * check on the item it is given. The tree search stands apart: it walks the slot allocations made
 * for camera grids and ranks the guest screens among them.
 */
#include "runtime/core/scenes/GuestScreenPlacement.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/NormalWorkspaceRun.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{

namespace
{

constexpr std::uint32_t kDynamicGuestScreenType = static_cast<std::uint32_t>(SourceType::DynamicGuestScreen);

bool IsAssigned(const VirtualSets::AssignmentRoutes& routes, const std::wstring& itemId)
{
    return routes.AssetLayers.contains(itemId) || routes.LayerAssets.contains(itemId);
}

} // namespace

const SceneRecord* FindNormalContentScene(const DomainSnapshot& domain, std::wstring_view sceneId) noexcept
{
    // A user's own scene that happens to carry the name is not the content scene, nor is
    // the content scene of a collection that has since moved to the Pro workspace.
    const SceneRecord* scene = FindSceneById(domain, sceneId);
    if (scene == nullptr || !scene->managed_by_system || scene->name != kNormalContentMasterName ||
        scene->scene_type != kSceneTypeSingleVisibleSource)
    {
        return nullptr;
    }
    const auto collection =
        std::find_if(domain.collections.begin(), domain.collections.end(),
                     [&](const CollectionRecord& candidate) { return candidate.id == scene->collection_id; });
    return collection != domain.collections.end() && collection->functionality_level == kNormalFunctionalityLevel
               ? scene
               : nullptr;
}

bool IsNormalContentGuestScreenPlacement(const DomainSnapshot& domain, const SceneItemRecord& item)
{
    if (!item.parent_group_item_id.empty() || FindNormalContentScene(domain, item.scene_id) == nullptr)
    {
        return false;
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(domain, item.source_id);
    if (source == nullptr || source->source_type_value != kDynamicGuestScreenType)
    {
        return false;
    }
    // The kind is tested before the text, so a value of another kind under this key does not
    // count. Any matching entry is enough, not just the first with the key.
    return std::any_of(source->settings.begin(), source->settings.end(), [](const SourceSettingRecord& setting) {
        return setting.key == kNormalAssetRoleSetting && setting.value.kind == SettingValueKind::Text &&
               setting.value.textValue == L"guest-screen";
    });
}

void ProjectNormalContentGuestScreenVisibility(DomainSnapshot& domain, SceneItemRecord& item)
{
    const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(domain);
    if (!IsAssigned(routes, item.id))
    {
        for (SceneItemRecord& other : domain.scene_items)
        {
            // Items are told apart by address, so `item` has to be the element inside
            // `domain.scene_items`. With a copy, the loop could disable the original while only
            // the copy gets enabled at the end.
            if (&other != &item && other.scene_id == item.scene_id && other.parent_group_item_id.empty() &&
                !IsAssigned(routes, other.id))
            {
                other.is_enabled = false;
            }
        }
    }
    item.is_enabled = true;
}

const SceneItemRecord* FindDynamicGuestScreenPlacement(const DomainSnapshot& domain, std::wstring_view layoutId,
                                                       std::wstring_view sceneId)
{
    std::unordered_set<std::wstring_view> screens;
    for (const SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (source.source_type_value == kDynamicGuestScreenType)
        {
            screens.insert(source.id);
        }
    }
    if (screens.empty())
    {
        return nullptr;
    }
    const SceneItemRecord* chosen = nullptr;
    std::int32_t chosenDepth = 0;
    // Disabled items are asked for as well, so that a scene whose only guest screen is switched
    // off still yields it.
    for (const DynamicCameraGridAllocation& allocation :
         AllocateDynamicCameraGridSlots(domain, layoutId, sceneId, 0, {}, true))
    {
        if (!screens.contains(allocation.sourceId))
        {
            continue;
        }
        const SceneItemRecord* item = FindSceneItemById(domain, allocation.sceneItemId);
        if (item == nullptr)
        {
            continue;
        }
        // Being enabled outranks depth: a disabled screen at depth 0 loses to an enabled one at
        // depth 2, which loses to an enabled one at depth 1. Equal depth does not replace the
        // choice, so the first met stays.
        const bool better = chosen == nullptr || (item->is_enabled && !chosen->is_enabled) ||
                            (item->is_enabled == chosen->is_enabled && allocation.depth < chosenDepth);
        if (better)
        {
            chosen = item;
            chosenDepth = allocation.depth;
        }
    }
    return chosen;
}

} // namespace Orvex::Native::Core
