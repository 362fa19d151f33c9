/*
 * Hands out consecutive camera slots to the camera grids of a scene, walking its items from the
 * highest display order down and going into nested scenes and containers. An index first gathers
 * one layout's lookup tables from a snapshot; each allocation then runs a fresh allocator over
 * them with a single running slot counter. Each item visited leaves an entry with the counter
 * before it and the slots used up to its end, so a parent's range covers those of its children.
 * The tables borrow from the snapshot, which must outlive the index and stay unchanged.
 */
#include "runtime/core/scenes/DynamicCameraGrids.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// Raw numbers compared with source_type_value; they must stay equal to the stored type numbers.
constexpr std::uint32_t kSceneSource = 14;
constexpr std::uint32_t kGroupSource = 15;
constexpr std::uint32_t kCameraGridSource = 25;
constexpr std::uint32_t kVirtualSetSource = 85;
constexpr std::uint32_t kMultilayerSource = 86;
// Scene nesting levels 0 to 32 are visited; containers do not add a level.
constexpr std::int32_t kMaximumDepth = 33;
constexpr std::int64_t kDefaultGridSlots = 4;

bool IsContainerSource(std::uint32_t type) noexcept
{
    return type == kGroupSource || type == kVirtualSetSource || type == kMultilayerSource;
}

// The slots a grid asks for: its Int64 "participantCount" (4 without one), within 1..12.
std::uint32_t ConfiguredSlotCount(const SourceDefinitionRecord& source) noexcept
{
    // The first "participantCount" decides. If it is not an Int64, the search still stops and the
    // default of 4 stands.
    std::int64_t count = kDefaultGridSlots;
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"participantCount")
        {
            if (setting.value.kind == SettingValueKind::Int64)
            {
                count = setting.value.int64Value;
            }
            break;
        }
    }
    // Clamping before the cast matters: -3 becomes 1, whereas a cast first would wrap it to a huge
    // unsigned number.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 1, kDynamicCameraGridMaxSlots));
}

// The first "sceneId" setting decides; one that is not a text gives an empty string, which the
// allocator takes as no nested scene.
std::wstring SceneIdSetting(const SourceDefinitionRecord& source)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"sceneId")
        {
            return setting.value.kind == SettingValueKind::Text ? setting.value.textValue : std::wstring{};
        }
    }
    return {};
}

using ItemGroupKey = std::pair<std::wstring_view, std::wstring_view>; // scene id, parent group item id

// The standard library has no hash for pairs. The mixing is asymmetric, so swapping the two ids
// normally gives another hash.
struct ItemGroupKeyHash
{
    std::size_t operator()(const ItemGroupKey& key) const noexcept
    {
        const std::size_t first = std::hash<std::wstring_view>{}(key.first);
        return first ^ (std::hash<std::wstring_view>{}(key.second) + 0x9E3779B97F4A7C15ull + (first << 6) + (first >> 2));
    }
};

} // namespace

// The lookup tables of one snapshot and one layout. Their keys are views and their values pointers
// into the snapshot, so nothing here owns a record.
struct DynamicCameraGridSlotIndex::Tables
{
    Tables(const DomainSnapshot& workspace, std::wstring_view layoutId) : domain(workspace)
    {
        sources.reserve(domain.source_definitions.size());
        for (const SourceDefinitionRecord& source : domain.source_definitions)
        {
            // try_emplace keeps the first record when an id occurs twice.
            sources.try_emplace(source.id, &source);
        }
        scenes.reserve(domain.scenes.size());
        for (const SceneRecord& scene : domain.scenes)
        {
            scenes.try_emplace(scene.id, &scene);
        }
        for (const SceneItemLayoutStateRecord& state : domain.scene_item_layout_states)
        {
            // Only items with a state in this layout are placed; the allocator skips the others
            // together with whatever they nest.
            if (state.layout_id == layoutId)
            {
                placedItems.insert(state.scene_item_id);
            }
        }
        for (const SceneItemRecord& item : domain.scene_items)
        {
            // Items outside any group have an empty parent id, so a scene's top level is the key
            // (scene id, empty).
            groups[ItemGroupKey{item.scene_id, item.parent_group_item_id}].push_back(&item);
            items.try_emplace(ItemGroupKey{item.scene_id, item.id}, &item);
        }
        for (auto& [key, items] : groups)
        {
            // The order decides which grid gets the lower slots. Orders 5, 9 and 5 with ids "b",
            // "c" and "a" come out as "c", "a", "b".
            std::stable_sort(items.begin(), items.end(), [](const SceneItemRecord* a, const SceneItemRecord* b) {
                if (a->display_order != b->display_order)
                {
                    return a->display_order > b->display_order;
                }
                return a->id < b->id;
            });
        }
    }

    const DomainSnapshot& domain;
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*> sources;
    std::unordered_map<std::wstring_view, const SceneRecord*> scenes;
    std::unordered_set<std::wstring_view> placedItems;
    // Each group highest display order first, ties by id.
    std::unordered_map<ItemGroupKey, std::vector<const SceneItemRecord*>, ItemGroupKeyHash> groups;
    // By (scene id, item id), the first item.
    std::unordered_map<ItemGroupKey, const SceneItemRecord*, ItemGroupKeyHash> items;
};

std::uint32_t DynamicCameraGridConfiguredSlotCount(const SourceDefinitionRecord& source) noexcept
{
    return ConfiguredSlotCount(source);
}

namespace
{

// One allocation pass over an index.
class SlotAllocator
{
public:
    // A first slot above the maximum is lowered to it, and each grid then gets 0 slots.
    SlotAllocator(const DynamicCameraGridSlotIndex::Tables& tables, std::uint32_t firstSlot, bool includeDisabled)
        : tables_(tables), includeDisabled_(includeDisabled), counter_(std::min(firstSlot, kDynamicCameraGridMaxSlots))
    {
    }

    // Call once per allocator: the counter is not reset and the result is moved out. An unknown
    // scene gives an empty list.
    std::vector<DynamicCameraGridAllocation> Run(std::wstring_view sceneId, std::wstring_view group)
    {
        if (const auto root = tables_.scenes.find(sceneId); root != tables_.scenes.end())
        {
            root_ = root->second;
            Visit(sceneId, group, 0, std::nullopt);
        }
        return std::move(allocations_);
    }

private:
    // Visits the direct items of one scene or, with a group id, of one container in it. The parent
    // is the index of the entry that led here, if there is one.
    void Visit(std::wstring_view sceneId, std::wstring_view group, std::int32_t depth, std::optional<std::size_t> parent)
    {
        const auto scene = tables_.scenes.find(sceneId);
        // Scenes of another collection than the root's are not entered, nor are missing ones.
        if (depth >= kMaximumDepth || scene == tables_.scenes.end() ||
            scene->second->collection_id != root_->collection_id)
        {
            return;
        }
        const ItemGroupKey key{sceneId, group};
        // Holds only the path being walked, so a scene that contains itself stops here. The key is
        // erased on the way out, which lets a scene nested twice side by side be counted both
        // times.
        if (!visiting_.insert(key).second)
        {
            return;
        }
        const SceneRecord& record = *scene->second;
        // A hidden single-source scene stands for the item it refers to, so that item is visited
        // instead of the scene's own. If the reference is not found, nothing is visited.
        if (group.empty() && record.is_hidden && record.scene_type == kSceneTypeSingleSource &&
            !record.source_reference_scene_item_id.empty())
        {
            const auto referenced = tables_.items.find(
                ItemGroupKey{record.source_reference_scene_id, record.source_reference_scene_item_id});
            if (referenced != tables_.items.end())
            {
                VisitItem(*referenced->second, depth, parent);
            }
        }
        else if (const auto items = tables_.groups.find(key); items != tables_.groups.end())
        {
            for (const SceneItemRecord* item : items->second)
            {
                VisitItem(*item, depth, parent);
            }
        }
        visiting_.erase(key);
    }

    void VisitItem(const SceneItemRecord& item, std::int32_t depth, std::optional<std::size_t> parent)
    {
        const auto found = tables_.sources.find(item.source_id);
        if (!tables_.placedItems.contains(item.id) || found == tables_.sources.end())
        {
            return;
        }
        const SourceDefinitionRecord& source = *found->second;
        // An item the spotlight hid counts with the state it had.
        const bool enabled =
            item.is_enabled || (item.spotlight_state.spotlightHidden && item.spotlight_state.spotlightHidEnabled);
        const bool nests = source.source_type_value == kSceneSource || IsContainerSource(source.source_type_value);
        // Disabled items are listed only on request, and disabled scenes or containers not even
        // then. A listed disabled grid takes no slots.
        if (!enabled && (!includeDisabled_ || nests))
        {
            return;
        }
        // Entries are added before their children, so a parent index is always lower than the
        // child's. Later code needs the index because the vector may move its elements as it
        // grows.
        const std::size_t index = allocations_.size();
        DynamicCameraGridAllocation& allocation = allocations_.emplace_back();
        allocation.sceneId = item.scene_id;
        allocation.sceneItemId = item.id;
        allocation.sourceId = item.source_id;
        if (source.source_type_value == kSceneSource)
        {
            allocation.nestedSceneId = SceneIdSetting(source);
        }
        allocation.depth = depth;
        allocation.firstSlot = counter_;
        allocation.isCameraGrid = source.source_type_value == kCameraGridSource;
        allocation.hasParent = parent.has_value();
        // Without a parent this is 0, which is also a valid index, so hasParent has to be read
        // first.
        allocation.parentIndex = parent.value_or(0);
        if (enabled)
        {
            if (allocation.isCameraGrid)
            {
                // The counter stops at the maximum: with 12 slots, a grid asking for 4 at counter
                // 10 gets only 2.
                counter_ = std::min(counter_ + ConfiguredSlotCount(source), kDynamicCameraGridMaxSlots);
                MarkContainsCameraGrid(index);
            }
            else if (source.source_type_value == kSceneSource && !allocation.nestedSceneId.empty())
            {
                // The copy is needed because Visit works on views, also in its visiting set, while
                // new entries may reallocate the vector and move the string in the entry.
                const std::wstring nested = allocation.nestedSceneId;
                Visit(nested, {}, depth + 1, index);
            }
            else if (IsContainerSource(source.source_type_value))
            {
                // A container's items belong to the same scene and are keyed by the container's
                // item id, so the depth stays the same.
                Visit(item.scene_id, item.id, depth, index);
            }
        }
        // Fetched again because the reference above may dangle after the nested visit. For a group
        // at slot 0 with grids of 4 and 3, the grids get 0 and 4 as first slots and the group's
        // count is 7.
        DynamicCameraGridAllocation& done = allocations_[index];
        done.slotCount = static_cast<std::int32_t>(counter_ - done.firstSlot);
    }

    void MarkContainsCameraGrid(std::size_t index)
    {
        // Climbs to the outermost entry; it ends because each parent index is lower. Grids that
        // got no slots for lack of room are marked too.
        for (std::optional<std::size_t> at = index; at;)
        {
            DynamicCameraGridAllocation& allocation = allocations_[*at];
            allocation.containsCameraGrid = true;
            at = allocation.hasParent ? std::optional<std::size_t>(allocation.parentIndex) : std::nullopt;
        }
    }

    const DynamicCameraGridSlotIndex::Tables& tables_;
    const bool includeDisabled_;
    std::uint32_t counter_;
    const SceneRecord* root_ = nullptr;
    std::unordered_set<ItemGroupKey, ItemGroupKeyHash> visiting_;
    std::vector<DynamicCameraGridAllocation> allocations_;
};

} // namespace

std::wstring DynamicCameraGridInstanceId(std::wstring_view base, std::uint32_t index)
{
    // The hex escape ends at "g", which is no hex digit; a marker text starting with a to f or a
    // digit would be swallowed into it.
    constexpr std::wstring_view kMarker = L"\x1Fgrid-instance\x1F";
    // Indexes above the maximum share the id of the maximum.
    const std::wstring number = std::to_wstring(std::min(index, kDynamicCameraGridMaxSlots));
    std::wstring id;
    id.reserve(base.size() + kMarker.size() + number.size());
    id.append(base).append(kMarker).append(number);
    return id;
}

// Appends a further separator and the item id to the instance id, so the items of one grid
// instance get distinct ids.
std::wstring DynamicCameraGridItemFrameId(std::wstring_view base, std::wstring_view itemId, std::uint32_t index)
{
    std::wstring id = DynamicCameraGridInstanceId(base, index);
    id.reserve(id.size() + 1 + itemId.size());
    id.push_back(L'\x1F');
    id.append(itemId);
    return id;
}

std::vector<DynamicCameraGridAllocation> AllocateDynamicCameraGridSlots(const DomainSnapshot& domain,
                                                                        std::wstring_view layoutId,
                                                                        std::wstring_view sceneId,
                                                                        std::uint32_t firstSlot,
                                                                        std::wstring_view parentGroupItemId,
                                                                        bool includeDisabled)
{
    // Builds the whole index for a single call; for several scenes of one snapshot and layout,
    // keeping an index saves that work.
    return DynamicCameraGridSlotIndex(domain, layoutId).Allocate(sceneId, firstSlot, parentGroupItemId, includeDisabled);
}

DynamicCameraGridSlotIndex::DynamicCameraGridSlotIndex(const DomainSnapshot& domain, std::wstring_view layoutId)
    : tables_(std::make_unique<const Tables>(domain, layoutId))
{
}

// Defaulted here because unique_ptr needs the complete Tables type to delete it. A moved-from
// index holds no tables and must not be asked to allocate.
DynamicCameraGridSlotIndex::~DynamicCameraGridSlotIndex() = default;
DynamicCameraGridSlotIndex::DynamicCameraGridSlotIndex(DynamicCameraGridSlotIndex&&) noexcept = default;
DynamicCameraGridSlotIndex& DynamicCameraGridSlotIndex::operator=(DynamicCameraGridSlotIndex&&) noexcept = default;

std::vector<DynamicCameraGridAllocation> DynamicCameraGridSlotIndex::Allocate(std::wstring_view sceneId,
                                                                              std::uint32_t firstSlot,
                                                                              std::wstring_view parentGroupItemId,
                                                                              bool includeDisabled) const
{
    // The changing state lives in the temporary allocator, so calls on one index do not affect
    // each other.
    return SlotAllocator(*tables_, firstSlot, includeDisabled).Run(sceneId, parentGroupItemId);
}

} // namespace Orvex::Native::Core
