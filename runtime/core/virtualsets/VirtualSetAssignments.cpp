#include "runtime/core/virtualsets/VirtualSetAssignments.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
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

constexpr std::size_t kNoItem = SceneItemIndex::npos;

// Enabled together with every group above it. The walk ends, enabled, at an item
// without a parent or with a parent that is no item, and after as many steps as there
// are items, so a cycle of groups cannot hold it.
bool IsEffectivelyEnabled(const SceneItemIndex& items, std::size_t position)
{
    for (std::size_t steps = 0; steps <= items.Size(); ++steps)
    {
        const SceneItemRecord& current = items.Item(position);
        if (!current.is_enabled)
        {
            return false;
        }
        if (current.parent_group_item_id.empty() || items.ParentOf(position) == kNoItem)
        {
            return true;
        }
        position = items.ParentOf(position);
    }
    return true;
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

// What a source is to the routes; the first source of an id is the layered one.
struct SourceRole
{
    const SourceDefinitionRecord* layered = nullptr;
    bool imageOwned = false;
    // Some layer item shows it.
    bool layerInput = false;
};

// The role of every source id, kept at the position of the first source with that id
// (a flat table instead of a node per source), and the roles of ids no source holds
// any more, which still pair a layer with the items that show them.
class SourceRoles
{
public:
    explicit SourceRoles(const std::vector<SourceDefinitionRecord>& sources)
        : positions_(sources), roles_(sources.size())
    {
        for (const SourceDefinitionRecord& source : sources)
        {
            const bool layered = IsLayeredSource(source);
            const bool imageOwned = FindSourceSetting(source.settings, kImageOwner) != nullptr;
            if (!layered && !imageOwned)
            {
                continue;
            }
            SourceRole& role = roles_[positions_.PositionOf(source.id)];
            if (layered && role.layered == nullptr)
            {
                role.layered = &source;
                anyLayered_ = true;
            }
            role.imageOwned = role.imageOwned || imageOwned;
        }
    }

    bool AnyLayered() const noexcept { return anyLayered_; }

    // The role of a source id some source holds, or null.
    SourceRole* Find(std::wstring_view id)
    {
        const std::size_t position = positions_.PositionOf(id);
        return position == RecordIndex<SourceDefinitionRecord>::npos ? nullptr : &roles_[position];
    }

    // The role of an id no source holds, made on first use.
    SourceRole& Gone(std::wstring_view id) { return gone_[id]; }
    SourceRole* FindGone(std::wstring_view id)
    {
        const auto found = gone_.find(id);
        return found == gone_.end() ? nullptr : &found->second;
    }

private:
    RecordIndex<SourceDefinitionRecord> positions_;
    std::vector<SourceRole> roles_;
    std::unordered_map<std::wstring_view, SourceRole, WorkspaceKeyHash> gone_;
    bool anyLayered_ = false;
};

struct LayeredPlacement
{
    const SceneItemRecord* item = nullptr;
    const SourceDefinitionRecord* source = nullptr;
    std::wstring_view presetOwner;
    std::wstring_view setId;
    std::wstring_view presetImportSet;
    // What every layer of this placement shares, decided at its first layer.
    enum class Routing : unsigned char
    {
        Undecided,
        Skipped,
        Routed
    };
    Routing routing = Routing::Undecided;
    bool virtualSet = false;
    // A preset copy's layers take their assets from the scene of the copy's owner.
    std::wstring_view presetScene;
};

using SceneSource = std::pair<std::wstring_view, std::wstring_view>;

// The routes over `items` (in workspace order) whose sources are `sources`; only the
// asset items' layers when `assetsOnly`.
AssignmentRoutes ResolveOver(const SceneItemIndex& items, SourceRoles& roles, bool assetsOnly)
{
    AssignmentRoutes routes;
    if (!roles.AnyLayered())
    {
        return routes;
    }

    const std::size_t itemCount = items.Size();
    std::vector<SourceRole*> roleOf(itemCount, nullptr);
    // Per item, its placement when it is a layered item.
    std::vector<std::size_t> placementOf(itemCount, kNoItem);
    std::vector<LayeredPlacement> placements;
    for (std::size_t position = 0; position < itemCount; ++position)
    {
        SourceRole* role = roles.Find(items.Item(position).source_id);
        if (role == nullptr)
        {
            continue;
        }
        roleOf[position] = role;
        if (const SourceDefinitionRecord* source = role->layered)
        {
            placementOf[position] = placements.size();
            placements.push_back({&items.Item(position), source, PresetSettingView(*source, kPresetOwner),
                                  PresetSettingView(*source, kSetId), PresetSettingView(*source, kPresetImportSet),
                                  LayeredPlacement::Routing::Undecided, false, {}});
        }
    }
    const auto ownerPlacement = [&](std::size_t position) -> const LayeredPlacement*
    {
        const std::size_t parent = items.ParentOf(position);
        return parent == kNoItem || placementOf[parent] == kNoItem ? nullptr : &placements[placementOf[parent]];
    };
    const auto imageOwned = [&](std::size_t position)
    { return roleOf[position] != nullptr && roleOf[position]->imageOwned; };
    const auto layered = [&](std::size_t position)
    { return roleOf[position] != nullptr && roleOf[position]->layered != nullptr; };

    std::vector<std::size_t> layers;
    bool unknownInputs = false;
    for (std::size_t position = 0; position < itemCount; ++position)
    {
        if (ownerPlacement(position) != nullptr && !imageOwned(position))
        {
            layers.push_back(position);
            if (roleOf[position] == nullptr)
            {
                // A source that is gone still pairs a layer with the items showing it.
                roleOf[position] = &roles.Gone(items.Item(position).source_id);
                unknownInputs = true;
            }
            roleOf[position]->layerInput = true;
        }
    }

    // The item that stands for a layer input in a scene: the first one of the scene that
    // shows it and is neither layered, nor a layer, nor private artwork.
    std::unordered_map<SceneSource, std::size_t, WorkspaceKeyHash> candidates;
    for (std::size_t position = 0; position < itemCount; ++position)
    {
        if (roleOf[position] == nullptr && unknownInputs)
        {
            roleOf[position] = roles.FindGone(items.Item(position).source_id);
        }
        if (roleOf[position] == nullptr || !roleOf[position]->layerInput || layered(position) ||
            ownerPlacement(position) != nullptr || imageOwned(position))
        {
            continue;
        }
        const SceneItemRecord& item = items.Item(position);
        const auto [kept, inserted] = candidates.try_emplace(SceneSource(item.scene_id, item.source_id), position);
        if (!inserted && ComesFirst(item, items.Item(kept->second)))
        {
            kept->second = position;
        }
    }
    const auto candidateFor = [&](std::wstring_view sceneId, std::wstring_view sourceId)
    {
        if (candidates.empty())
        {
            return kNoItem;
        }
        const auto found = candidates.find(SceneSource(sceneId, sourceId));
        return found == candidates.end() ? kNoItem : found->second;
    };
    // An enabled layer beats a disabled one; otherwise the one that comes first.
    const auto wins = [&](std::size_t challenger, std::size_t holder)
    {
        const bool challengerEnabled = IsEffectivelyEnabled(items, challenger);
        if (challengerEnabled != IsEffectivelyEnabled(items, holder))
        {
            return challengerEnabled;
        }
        return ComesFirst(items.Item(challenger), items.Item(holder));
    };
    // Whether a preset copy's owner qualifies, and the scene its layers take assets from.
    const auto decide = [&](LayeredPlacement& owner)
    {
        owner.virtualSet = MatchesKind(*owner.source, Kind::VirtualSet);
        owner.routing = LayeredPlacement::Routing::Routed;
        if (owner.presetOwner.empty())
        {
            return;
        }
        const std::size_t originalPosition = items.PositionOf(owner.presetOwner);
        const LayeredPlacement* original = originalPosition == kNoItem || placementOf[originalPosition] == kNoItem
                                               ? nullptr
                                               : &placements[placementOf[originalPosition]];
        if (original == nullptr || !original->presetOwner.empty() ||
            original->source->collection_id != owner.source->collection_id ||
            (!owner.presetImportSet.empty() && owner.presetImportSet != original->setId))
        {
            owner.routing = LayeredPlacement::Routing::Skipped;
            return;
        }
        owner.presetScene = original->item->scene_id;
    };

    if (!assetsOnly)
    {
        routes.LockedItems.reserve(2 * layers.size());
        routes.LayerAssets.reserve(layers.size());
    }
    // Per asset item, by position: the layer that holds it and that layer's entry in the
    // routes, and whether it is locked already; many layers share one asset.
    struct Held
    {
        std::size_t layer = kNoItem;
        std::wstring* entry = nullptr;
        bool locked = false;
    };
    std::vector<Held> held(layers.empty() ? 0 : itemCount);
    // The asset items in the order they were first held.
    std::vector<std::size_t> heldAssets;
    for (const std::size_t position : layers)
    {
        const SceneItemRecord& layer = items.Item(position);
        LayeredPlacement& owner = placements[placementOf[items.ParentOf(position)]];
        if (owner.routing == LayeredPlacement::Routing::Undecided)
        {
            decide(owner);
        }
        if (owner.routing == LayeredPlacement::Routing::Skipped)
        {
            continue;
        }
        const bool preset = !owner.presetOwner.empty();
        const std::size_t assetPosition = candidateFor(preset ? owner.presetScene : std::wstring_view(layer.scene_id),
                                                       layer.source_id);
        const SceneItemRecord* asset = assetPosition == kNoItem ? nullptr : &items.Item(assetPosition);
        if (!assetsOnly)
        {
            routes.LockedItems.insert(layer.id);
            if (!preset)
            {
                routes.LayerAssets[layer.id] = asset == nullptr ? std::wstring() : asset->id;
            }
            if (asset != nullptr && owner.virtualSet)
            {
                routes.VirtualSetLayers[layer.id] = asset->id;
            }
            else if (asset != nullptr && !held[assetPosition].locked)
            {
                held[assetPosition].locked = true;
                routes.LockedItems.insert(asset->id);
            }
        }
        if (asset == nullptr || preset)
        {
            // Nothing to hold; preset copies only lock their layers and record the
            // virtual set route.
            continue;
        }
        Held& holder = held[assetPosition];
        if (holder.entry == nullptr)
        {
            holder.entry = &routes.AssetLayers.try_emplace(asset->id, layer.id).first->second;
            holder.layer = position;
            heldAssets.push_back(assetPosition);
        }
        else if (wins(position, holder.layer))
        {
            *holder.entry = layer.id;
            holder.layer = position;
        }
    }

    if (assetsOnly)
    {
        return routes;
    }
    for (const std::size_t assetPosition : heldAssets)
    {
        const std::wstring& asset = items.Item(assetPosition).id;
        const std::wstring& layer = items.Item(held[assetPosition].layer).id;
        if (routes.VirtualSetLayers.contains(layer) && !routes.LockedItems.contains(asset))
        {
            // The first item of the asset's id decides, as for every lookup by id.
            const std::size_t first = items.PositionOf(asset);
            if (first != kNoItem && IsEffectivelyEnabled(items, first))
            {
                routes.VisibleVirtualAssets.insert(asset);
            }
        }
    }
    return routes;
}

std::vector<const SceneItemRecord*> ItemsOf(const std::vector<SceneItemRecord>& records, const std::wstring_view* sceneId)
{
    std::vector<const SceneItemRecord*> items;
    items.reserve(sceneId == nullptr ? records.size() : 0);
    for (const SceneItemRecord& item : records)
    {
        if (sceneId == nullptr || item.scene_id == *sceneId)
        {
            items.push_back(&item);
        }
    }
    return items;
}

} // namespace

SceneItemIndex::SceneItemIndex(const std::vector<SceneItemRecord>& records)
    : records_(&records), data_(records.data()), size_(records.size()), whole_(true)
{
}

SceneItemIndex::SceneItemIndex(const std::vector<SceneItemRecord>& records, std::wstring_view sceneId)
    : records_(&records), data_(records.data()), size_(records.size()), whole_(false),
      table_(std::make_unique<Table>(ItemsOf(records, &sceneId)))
{
}

SceneItemIndex::SceneItemIndex(const std::vector<SceneItemRecord>& records, std::vector<const SceneItemRecord*> listed)
    : records_(&records), data_(records.data()), size_(records.size()), whole_(false),
      table_(std::make_unique<Table>(std::move(listed)))
{
}

SceneItemIndex::~SceneItemIndex() = default;

SceneItemIndex::Table::Table(std::vector<const SceneItemRecord*> list)
    : items(std::move(list)), positions(items), parents(items.size(), npos)
{
    // The members of a group stand together: a run of one parent id costs one lookup.
    std::wstring_view lastParent;
    std::size_t lastPosition = npos;
    for (std::size_t position = 0; position < items.size(); ++position)
    {
        const std::wstring_view parent = items[position]->parent_group_item_id;
        if (parent.empty())
        {
            continue;
        }
        if (lastPosition == npos || parent != lastParent)
        {
            lastParent = parent;
            lastPosition = positions.PositionOf(parent);
            if (lastPosition == npos)
            {
                continue;
            }
        }
        parents[position] = lastPosition;
    }
}

const SceneItemIndex::Table& SceneItemIndex::Built() const
{
    if (!table_)
    {
        table_ = std::make_unique<Table>(ItemsOf(*records_, nullptr));
    }
    return *table_;
}

bool SceneItemIndex::IndexesAllOf(const std::vector<SceneItemRecord>& records) const noexcept
{
    return whole_ && data_ == records.data() && size_ == records.size();
}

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
    const SceneItemIndex items(snapshot.scene_items);
    return ResolveAssignments(snapshot, items);
}

AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot, const SceneItemIndex& items)
{
    if (!items.IndexesAllOf(snapshot.scene_items))
    {
        return ResolveAssignments(snapshot);
    }
    SourceRoles roles(snapshot.source_definitions);
    return ResolveOver(items, roles, false);
}

std::unordered_map<std::wstring, std::wstring> ResolveSceneAssets(const DomainSnapshot& snapshot,
                                                                std::wstring_view sceneId)
{
    const SceneItemIndex items(snapshot.scene_items, sceneId);
    SourceRoles roles(snapshot.source_definitions);
    return std::move(ResolveOver(items, roles, true).AssetLayers);
}

std::unordered_map<std::wstring, std::wstring> ResolveSceneAssets(const DomainSnapshot& snapshot,
                                                                std::vector<const SceneItemRecord*> sceneItems)
{
    const SceneItemIndex items(snapshot.scene_items, std::move(sceneItems));
    SourceRoles roles(snapshot.source_definitions);
    return std::move(ResolveOver(items, roles, true).AssetLayers);
}

bool IsLayerRouted(const AssignmentRoutes& routes, const std::wstring& itemId)
{
    return routes.LayerAssets.contains(itemId) || routes.AssetLayers.contains(itemId) ||
           routes.LockedItems.contains(itemId);
}

void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes)
{
    const SceneItemIndex items(snapshot.scene_items);
    ProjectLayeredSources(snapshot, routes, items);
}

void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes, const SceneItemIndex& items)
{
    if (!items.IndexesAllOf(snapshot.scene_items))
    {
        ProjectLayeredSources(snapshot, routes);
        return;
    }
    std::unordered_set<std::wstring_view, WorkspaceKeyHash> stacked;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (MatchesKind(source, Kind::Multilayer) ||
            (MatchesKind(source, Kind::VirtualSet) &&
             LayerStackBackToFront(Kind::VirtualSet, SourceSettingText(source.settings, kSetId))))
        {
            stacked.insert(source.id);
        }
    }
    const bool routed = !routes.AssetLayers.empty() || !routes.LockedItems.empty();
    if (stacked.empty() && !routed)
    {
        return;
    }
    // The index covers the whole vector, so its positions are the records' own; neither
    // ids nor groups change below, so they hold throughout.
    std::vector<SceneItemRecord>& records = snapshot.scene_items;

    if (!stacked.empty())
    {
        // Per stacked layered item: the lowest and the highest display order of its children.
        constexpr std::pair<std::int64_t, std::int64_t> kEmpty{std::numeric_limits<std::int64_t>::max(),
                                                               std::numeric_limits<std::int64_t>::min()};
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        // Only an item that holds children can have a range: each parent's source is
        // looked up once instead of every item's.
        constexpr std::size_t kUndecided = kNoItem - 1;
        std::vector<std::size_t> rangeOf(records.size(), kUndecided);
        for (std::size_t position = 0; position < records.size(); ++position)
        {
            const std::size_t parent = items.ParentOf(position);
            if (parent != kNoItem && rangeOf[parent] == kUndecided)
            {
                rangeOf[parent] = kNoItem;
                if (stacked.contains(records[parent].source_id))
                {
                    rangeOf[parent] = ranges.size();
                    ranges.push_back(kEmpty);
                }
            }
        }
        const auto rangeFor = [&](std::size_t position) -> std::pair<std::int64_t, std::int64_t>*
        {
            const std::size_t parent = items.ParentOf(position);
            return parent == kNoItem || rangeOf[parent] == kNoItem ? nullptr : &ranges[rangeOf[parent]];
        };
        if (!ranges.empty())
        {
            for (std::size_t position = 0; position < records.size(); ++position)
            {
                if (auto* range = rangeFor(position))
                {
                    range->first = std::min(range->first, records[position].display_order);
                    range->second = std::max(range->second, records[position].display_order);
                }
            }
            for (std::size_t position = 0; position < records.size(); ++position)
            {
                if (const auto* range = rangeFor(position))
                {
                    // The mirrored order lies within the range; unsigned arithmetic keeps the
                    // intermediate sum from overflowing.
                    SceneItemRecord& item = records[position];
                    item.display_order = static_cast<std::int64_t>(static_cast<std::uint64_t>(range->second) +
                                                                   static_cast<std::uint64_t>(range->first) -
                                                                   static_cast<std::uint64_t>(item.display_order));
                }
            }
        }
    }
    if (!routed)
    {
        return;
    }

    // Every routed id is looked up once instead of every item against every route.
    std::unordered_map<std::wstring_view, bool, WorkspaceKeyHash> assetShown;
    assetShown.reserve(routes.AssetLayers.size());
    for (const auto& entry : routes.AssetLayers)
    {
        const std::size_t position = items.PositionOf(entry.first);
        assetShown.emplace(entry.first, position != kNoItem && IsEffectivelyEnabled(items, position));
    }
    for (const std::wstring& id : routes.LockedItems)
    {
        if (const std::size_t position = items.PositionOf(id); position != kNoItem)
        {
            records[position].is_locked = true;
        }
    }
    for (const auto& entry : routes.AssetLayers)
    {
        if (const std::size_t position = items.PositionOf(entry.first); position != kNoItem)
        {
            records[position].is_enabled = false;
        }
    }
    // An asset item stays disabled whatever else the routes say of it.
    for (const auto& [layer, asset] : routes.LayerAssets)
    {
        const std::size_t position = items.PositionOf(layer);
        if (position == kNoItem)
        {
            continue;
        }
        const auto shown = assetShown.find(asset);
        SceneItemRecord& item = records[position];
        item.is_enabled = item.is_enabled && !asset.empty() && shown != assetShown.end() && shown->second;
    }
}

} // namespace Orvex::Native::Core::VirtualSets
