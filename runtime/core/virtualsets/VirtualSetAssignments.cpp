#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

using ItemIndex = std::unordered_map<std::wstring_view, const SceneItemRecord*>;

ItemIndex IndexItems(const DomainSnapshot& snapshot)
{
    ItemIndex items;
    items.reserve(snapshot.scene_items.size());
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        items.emplace(item.id, &item);
    }
    return items;
}

// Enabled together with every group above it. The walk ends, enabled, at an item
// without a parent or with a parent that is no item, and after as many steps as there
// are items, so a cycle of groups cannot hold it.
bool IsEffectivelyEnabled(const ItemIndex& items, const SceneItemRecord& item)
{
    const SceneItemRecord* current = &item;
    for (std::size_t steps = 0; steps <= items.size(); ++steps)
    {
        if (!current->is_enabled)
        {
            return false;
        }
        if (current->parent_group_item_id.empty())
        {
            return true;
        }
        const auto parent = items.find(current->parent_group_item_id);
        if (parent == items.end())
        {
            return true;
        }
        current = parent->second;
    }
    return true;
}

bool IsEffectivelyEnabled(const ItemIndex& items, const std::wstring& itemId)
{
    const auto found = items.find(itemId);
    return found != items.end() && IsEffectivelyEnabled(items, *found->second);
}

// Lower display order first, then the smaller id (a proper prefix is smaller).
bool ComesFirst(const SceneItemRecord& left, const SceneItemRecord& right)
{
    if (left.display_order != right.display_order)
    {
        return left.display_order < right.display_order;
    }
    return left.id < right.id;
}

struct LayeredPlacement
{
    const SceneItemRecord* item = nullptr;
    const SourceDefinitionRecord* source = nullptr;
    std::wstring presetOwner;
    std::wstring setId;
    std::wstring presetImportSet;
};

// The item that stands for a source in a scene: per scene, per source id.
using AssetCandidates =
    std::unordered_map<std::wstring_view, std::unordered_map<std::wstring_view, const SceneItemRecord*>>;

} // namespace

bool IsLayeredSource(const SourceDefinitionRecord& source)
{
    return MatchesKind(source, Kind::VirtualSet) || MatchesKind(source, Kind::Multilayer);
}

bool MatchesKind(const SourceDefinitionRecord& source, Kind kind)
{
    const auto type = static_cast<SourceType>(source.source_type_value);
    if (kind == Kind::Multilayer)
    {
        return type == SourceType::Multilayer;
    }
    return type == SourceType::VirtualSet ||
           (type == SourceType::Group && !SourceSettingText(source.settings, kSetId).empty());
}

bool IsPrivateLayerSource(const SourceDefinitionRecord& source)
{
    return !SourceSettingText(source.settings, kPresetOwner).empty() ||
           !SourceSettingText(source.settings, kImageOwner).empty();
}

bool AssignmentRoutes::IsEditableVirtualAsset(const std::wstring& itemId) const
{
    const auto layer = AssetLayers.find(itemId);
    return layer != AssetLayers.end() && !LockedItems.contains(itemId) && VirtualSetLayers.contains(layer->second);
}

const std::wstring& AssignmentRoutes::EditTarget(const std::wstring& itemId) const
{
    const auto layer = AssetLayers.find(itemId);
    if (layer == AssetLayers.end() || IsEditableVirtualAsset(itemId))
    {
        return itemId;
    }
    return layer->second;
}

void AssignmentRoutes::RouteSelection(std::vector<std::wstring>& itemIds) const
{
    if (AssetLayers.empty())
    {
        return;
    }
    std::vector<std::wstring> routed;
    routed.reserve(itemIds.size());
    std::unordered_set<std::wstring> seen;
    for (const std::wstring& id : itemIds)
    {
        const std::wstring& target = EditTarget(id);
        if (seen.insert(target).second)
        {
            routed.push_back(target);
        }
    }
    itemIds = std::move(routed);
}

AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot)
{
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*> layered;
    std::unordered_set<std::wstring_view> imageOwned;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (IsLayeredSource(source))
        {
            layered.emplace(source.id, &source);
        }
        if (FindSourceSetting(source.settings, kImageOwner) != nullptr)
        {
            imageOwned.insert(source.id);
        }
    }
    AssignmentRoutes routes;
    if (layered.empty())
    {
        return routes;
    }

    const ItemIndex items = IndexItems(snapshot);
    std::unordered_map<std::wstring_view, LayeredPlacement> placements;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        const auto source = layered.find(item.source_id);
        if (source != layered.end())
        {
            placements.emplace(item.id,
                               LayeredPlacement{&item, source->second, ReadPresetSetting(*source->second, kPresetOwner),
                                                ReadPresetSetting(*source->second, kSetId),
                                                ReadPresetSetting(*source->second, kPresetImportSet)});
        }
    }

    AssetCandidates candidates;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (layered.contains(item.source_id) || placements.contains(item.parent_group_item_id) ||
            imageOwned.contains(item.source_id))
        {
            continue;
        }
        const SceneItemRecord*& kept = candidates[item.scene_id][item.source_id];
        if (kept == nullptr || ComesFirst(item, *kept))
        {
            kept = &item;
        }
    }
    const auto candidateFor = [&](std::wstring_view sceneId, std::wstring_view sourceId) -> const SceneItemRecord*
    {
        const auto scene = candidates.find(sceneId);
        if (scene == candidates.end())
        {
            return nullptr;
        }
        const auto found = scene->second.find(sourceId);
        return found == scene->second.end() ? nullptr : found->second;
    };
    // An enabled layer beats a disabled one; otherwise the one that comes first.
    const auto wins = [&](const SceneItemRecord& challenger, const SceneItemRecord& holder)
    {
        const bool challengerEnabled = IsEffectivelyEnabled(items, challenger);
        if (challengerEnabled != IsEffectivelyEnabled(items, holder))
        {
            return challengerEnabled;
        }
        return ComesFirst(challenger, holder);
    };

    for (const SceneItemRecord& layer : snapshot.scene_items)
    {
        const auto parent = placements.find(layer.parent_group_item_id);
        if (parent == placements.end() || imageOwned.contains(layer.source_id))
        {
            continue;
        }
        const LayeredPlacement& owner = parent->second;
        const bool virtualSet = MatchesKind(*owner.source, Kind::VirtualSet);
        const bool preset = !owner.presetOwner.empty();
        std::wstring_view referenceScene = layer.scene_id;
        if (preset)
        {
            const auto original = placements.find(owner.presetOwner);
            if (original == placements.end() || !original->second.presetOwner.empty() ||
                original->second.source->collection_id != owner.source->collection_id ||
                (!owner.presetImportSet.empty() && owner.presetImportSet != original->second.setId))
            {
                continue;
            }
            referenceScene = original->second.item->scene_id;
        }
        else
        {
            routes.LayerAssets[layer.id].clear();
        }
        routes.LockedItems.insert(layer.id);
        const SceneItemRecord* asset = candidateFor(referenceScene, layer.source_id);
        if (asset == nullptr)
        {
            continue;
        }
        if (virtualSet)
        {
            routes.VirtualSetLayers[layer.id] = asset->id;
        }
        else
        {
            routes.LockedItems.insert(asset->id);
        }
        if (preset)
        {
            // Preset copies only lock their layers and record the virtual set route.
            continue;
        }
        routes.LayerAssets[layer.id] = asset->id;
        const auto [held, inserted] = routes.AssetLayers.try_emplace(asset->id, layer.id);
        if (!inserted)
        {
            const auto holder = items.find(held->second);
            if (holder == items.end() || wins(layer, *holder->second))
            {
                held->second = layer.id;
            }
        }
    }

    for (const auto& [asset, layer] : routes.AssetLayers)
    {
        if (routes.VirtualSetLayers.contains(layer) && !routes.LockedItems.contains(asset) &&
            IsEffectivelyEnabled(items, asset))
        {
            routes.VisibleVirtualAssets.insert(asset);
        }
    }
    return routes;
}

bool IsLayerRouted(const AssignmentRoutes& routes, const std::wstring& itemId)
{
    return routes.LayerAssets.contains(itemId) || routes.AssetLayers.contains(itemId) ||
           routes.LockedItems.contains(itemId);
}

void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes)
{
    std::unordered_set<std::wstring_view> stacked;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (MatchesKind(source, Kind::Multilayer) ||
            (MatchesKind(source, Kind::VirtualSet) &&
             LayerStackBackToFront(Kind::VirtualSet, SourceSettingText(source.settings, kSetId))))
        {
            stacked.insert(source.id);
        }
    }
    if (!stacked.empty())
    {
        // Per stacked layered item: the lowest and the highest display order of its children.
        std::unordered_map<std::wstring, std::pair<std::int64_t, std::int64_t>> ranges;
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (stacked.contains(item.source_id))
            {
                ranges.try_emplace(item.id, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min());
            }
        }
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            const auto range = ranges.find(item.parent_group_item_id);
            if (range != ranges.end())
            {
                range->second.first = std::min(range->second.first, item.display_order);
                range->second.second = std::max(range->second.second, item.display_order);
            }
        }
        for (SceneItemRecord& item : snapshot.scene_items)
        {
            const auto range = ranges.find(item.parent_group_item_id);
            if (range != ranges.end())
            {
                // The mirrored order lies within the range; unsigned arithmetic keeps the
                // intermediate sum from overflowing.
                item.display_order = static_cast<std::int64_t>(static_cast<std::uint64_t>(range->second.second) +
                                                               static_cast<std::uint64_t>(range->second.first) -
                                                               static_cast<std::uint64_t>(item.display_order));
            }
        }
    }
    if (routes.AssetLayers.empty() && routes.LockedItems.empty())
    {
        return;
    }

    const ItemIndex items = IndexItems(snapshot);
    std::unordered_map<std::wstring_view, bool> assetShown;
    for (const auto& entry : routes.AssetLayers)
    {
        assetShown.emplace(entry.first, IsEffectivelyEnabled(items, entry.first));
    }
    for (SceneItemRecord& item : snapshot.scene_items)
    {
        if (routes.LockedItems.contains(item.id))
        {
            item.is_locked = true;
        }
        if (routes.AssetLayers.contains(item.id))
        {
            item.is_enabled = false;
            continue;
        }
        const auto asset = routes.LayerAssets.find(item.id);
        if (asset != routes.LayerAssets.end())
        {
            const auto shown = assetShown.find(asset->second);
            item.is_enabled = item.is_enabled && !asset->second.empty() && shown != assetShown.end() && shown->second;
        }
    }
}

} // namespace Orvex::Native::Core::VirtualSets
