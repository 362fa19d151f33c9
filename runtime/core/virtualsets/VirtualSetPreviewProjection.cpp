#include "runtime/core/virtualsets/VirtualSetPreviewProjection.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/PresetPreviews.h"
#include "runtime/core/virtualsets/RenderRecordCopies.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::uint32_t kTypeImage = static_cast<std::uint32_t>(SourceType::Image);
constexpr std::uint32_t kTypeGroup = static_cast<std::uint32_t>(SourceType::Group);
constexpr std::uint32_t kTypeVirtualSet = static_cast<std::uint32_t>(SourceType::VirtualSet);
constexpr std::uint32_t kTypeMultilayer = static_cast<std::uint32_t>(SourceType::Multilayer);

const SceneItemRecord* FindItem(const DomainSnapshot& snapshot, const std::wstring& sceneId,
                                const std::wstring& itemId)
{
    const auto found = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                    [&](const SceneItemRecord& item)
                                    { return item.scene_id == sceneId && item.id == itemId; });
    return found == snapshot.scene_items.end() ? nullptr : &*found;
}

template <typename Record> const Record* FindById(const std::vector<Record>& records, const std::wstring& id)
{
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const Record& record) { return record.id == id; });
    return found == records.end() ? nullptr : &*found;
}

// The layer positions of a group-like set are relative to its content, not the canvas.
bool UsesContentExtent(const SourceDefinitionRecord& source)
{
    if (source.source_type_value == kTypeGroup)
    {
        return true;
    }
    const auto legacy = std::find_if(source.settings.begin(), source.settings.end(),
                                     [](const SourceSettingRecord& setting) { return setting.key == kLegacyExtent; });
    return legacy != source.settings.end() && legacy->value.booleanValue;
}

SceneItemRecord NewItem(std::wstring id, const std::wstring& sceneId, std::wstring sourceId)
{
    SceneItemRecord item;
    item.id = std::move(id);
    item.scene_id = sceneId;
    item.source_id = std::move(sourceId);
    item.is_enabled = true;
    item.is_group_expanded = true;
    return item;
}

// The set item's source: the previewed item's source carrying the preview's set id.
SourceDefinitionRecord SetSourceFrom(const SourceDefinitionRecord& previewed, const ScenePreview& preview,
                                     const std::wstring& setItemId)
{
    SourceDefinitionRecord source = previewed;
    source.id = setItemId;
    if (MatchesKind(source, Kind::VirtualSet))
    {
        if (ReadPresetSetting(source, kSetId) == preview.SetId)
        {
            // The set item keeps the previewed item's zoom preset.
            source.settings.push_back(
                {PresetOptionKey(setItemId, L"active"),
                 SettingValue::Text(ReadPresetSelection(source, preview.SceneItemId).ActiveId)});
        }
        else
        {
            // Those presets belong to another set.
            std::erase_if(source.settings, [](const SourceSettingRecord& setting) { return setting.key == kZoomPresets; });
        }
    }
    std::erase_if(source.settings, [](const SourceSettingRecord& setting)
                  { return setting.key == kSetId || setting.key == kPresetOwner; });
    source.settings.push_back({kSetId, SettingValue::Text(preview.SetId)});
    return source;
}

using IdSet = std::unordered_set<std::wstring, WorkspaceKeyHash>;

// The view itself, as the key of an index over views.
struct ViewKey
{
    std::wstring_view operator()(std::wstring_view key) const noexcept { return key; }
};

// The asset items of one scene's layers. An asset is always found in the scene of the
// layer it stands for (stored presets only lock theirs), so the routes are resolved over
// that scene's items alone (`positions`, in workspace order) instead of the whole
// workspace.
class SceneAssets
{
public:
    SceneAssets(const DomainSnapshot& snapshot, const std::vector<std::size_t>& positions)
    {
        std::vector<const SceneItemRecord*> items;
        items.reserve(positions.size());
        for (const std::size_t position : positions)
        {
            items.push_back(&snapshot.scene_items[position]);
        }
        layers_ = ResolveSceneAssets(snapshot, std::move(items));
        for (const auto& entry : layers_)
        {
            assets_.insert(entry.first);
        }
    }
    bool Contains(std::wstring_view itemId) const { return assets_.contains(itemId); }

private:
    std::unordered_map<std::wstring, std::wstring> layers_;
    std::unordered_set<std::wstring_view, WorkspaceKeyHash> assets_;
};

// Room for `extra` more records without moving the ones there, growing as appending
// one by one would.
template <typename Record> void MakeRoom(std::vector<Record>& records, std::size_t extra)
{
    const std::size_t needed = records.size() + extra;
    if (needed > records.capacity())
    {
        records.reserve(std::max(needed, 2 * records.capacity()));
    }
}

} // namespace

bool ProjectPreview(DomainSnapshot& snapshot, const ScenePreview& preview,
                    std::unordered_map<std::wstring, std::wstring>* idMap)
{
    const LayoutRecord* layout = FindById(snapshot.layouts, preview.LayoutId);
    const SceneRecord* scene = FindById(snapshot.scenes, preview.SceneId);
    if (layout == nullptr || scene == nullptr || scene->collection_id != layout->collection_id)
    {
        return false;
    }
    const std::wstring& P = preview.Id;
    const std::wstring collectionId = layout->collection_id;

    if (preview.ZoomPose)
    {
        const SceneItemRecord* item = FindItem(snapshot, preview.SceneId, preview.SceneItemId);
        if (item != nullptr)
        {
            ProjectZoomPreview(snapshot, *item, P, *preview.ZoomPose);
        }
        return false;
    }

    // The previewed source and, for a stored preset, the owner item it belongs to.
    std::optional<SourceDefinitionRecord> previewed;
    const SceneItemRecord* owner = nullptr;
    std::wstring ownerSourceId;
    if (!preview.LayersOnly && !preview.SceneItemId.empty())
    {
        const SceneItemRecord* item = FindItem(snapshot, preview.SceneId, preview.SceneItemId);
        if (item == nullptr)
        {
            return false;
        }
        const SourceDefinitionRecord* source = FindById(snapshot.source_definitions, item->source_id);
        if (source == nullptr || !MatchesKind(*source, preview.Draft.Kind))
        {
            return false;
        }
        previewed = *source;
        ownerSourceId = source->id;
        owner = FindPresetOwner(snapshot, *source);
    }
    const std::wstring copiedSceneId = owner != nullptr ? owner->scene_id : preview.SceneId;
    const std::wstring ownerItemId = owner != nullptr ? owner->id : preview.SceneItemId;

    bool selected = true;
    if (owner != nullptr)
    {
        const SourceDefinitionRecord* ownerSource = FindById(snapshot.source_definitions, owner->source_id);
        selected = ownerSource != nullptr &&
                   ResolvePresetSelection(*ownerSource, owner->id, StoredPresets(snapshot, owner->id)).ActiveId ==
                       preview.SceneItemId;
    }

    const std::vector<std::wstring> inputs =
        preview.LayersOnly
            ? std::vector<std::wstring>{}
            : MissingLayerInputs(snapshot, copiedSceneId, preview.Placements, preview.Draft.ImportSources);

    // One pass over the workspace's items finds the copied scene's items, any item that
    // already names the preview scene and the previewed item's layers.
    const std::size_t itemCount = snapshot.scene_items.size();
    const std::size_t workspaceStates = snapshot.scene_item_layout_states.size();
    std::vector<std::size_t> copiedItems;
    std::vector<std::size_t> previewSceneItems;
    std::vector<std::size_t> previewedLayers;
    // The newly routed copies are only ever enabled: unless some item of the preview
    // scene can be disabled, the routes before and after change nothing and are not
    // resolved. An id made here begins with P and a colon; an item already there with
    // such an id counts too.
    const auto madeHere = [&](std::wstring_view id)
    { return id.size() > P.size() && id[P.size()] == L':' && id.starts_with(P); };
    bool mayEnable = false;
    for (std::size_t index = 0; index < itemCount; ++index)
    {
        const SceneItemRecord& item = snapshot.scene_items[index];
        mayEnable = mayEnable || (!item.is_enabled && madeHere(item.id));
        if (SameIdText(item.scene_id, copiedSceneId))
        {
            copiedItems.push_back(index);
        }
        if (SameIdText(item.scene_id, P))
        {
            previewSceneItems.push_back(index);
        }
        if (!preview.SceneItemId.empty() && SameIdText(item.parent_group_item_id, preview.SceneItemId))
        {
            previewedLayers.push_back(index);
        }
    }
    // Every item this preview appends fits without moving the items there, so views of
    // their ids stay valid throughout.
    MakeRoom(snapshot.scene_items,
             (preview.LayersOnly ? 0 : copiedItems.size() + 1) + inputs.size() + preview.Placements.size());

    // The copies keep their flags, all but the owner's. A hidden layer item can only be
    // marked when a copy has its id, which takes an item id beginning "layer:".
    bool layerLikeCopy = false;
    for (const std::size_t index : copiedItems)
    {
        const SceneItemRecord& item = snapshot.scene_items[index];
        const bool enabledAsOwner = previewed && item.id == ownerItemId;
        mayEnable = mayEnable || (!item.is_enabled && !enabledAsOwner &&
                                  (ownerItemId.empty() || item.parent_group_item_id != ownerItemId));
        layerLikeCopy = layerLikeCopy || item.id.starts_with(L"layer:");
    }
    const bool hiddenLayer = std::any_of(preview.Placements.begin(), preview.Placements.end(),
                                         [](const Placement& placement) { return !placement.Visible; });
    mayEnable = mayEnable || (layerLikeCopy && hiddenLayer);
    const std::optional<SceneAssets> assetsBefore =
        preview.LayersOnly || !mayEnable ? std::nullopt
                                         : std::optional<SceneAssets>(std::in_place, snapshot, copiedItems);
    IdSet ownerLayerSources;
    if (owner != nullptr)
    {
        for (const std::size_t index : previewedLayers)
        {
            ownerLayerSources.insert(snapshot.scene_items[index].source_id);
        }
    }

    SceneRecord previewScene;
    previewScene.id = P;
    previewScene.name = preview.Name;
    previewScene.collection_id = collectionId;
    previewScene.is_hidden = true;
    previewScene.managed_by_system = true;
    previewScene.user_panel_visible = false;
    snapshot.scenes.push_back(std::move(previewScene));

    std::vector<const LayoutRecord*> collectionLayouts;
    // Layouts are never appended here, so the pointers stay valid.
    for (const LayoutRecord& candidate : snapshot.layouts)
    {
        if (candidate.collection_id == collectionId)
        {
            collectionLayouts.push_back(&candidate);
        }
    }

    const std::wstring setItemId = preview.LayersOnly ? std::wstring() : P + L":set";
    bool contentExtent = false;
    // The copies are made first, in workspace order; the item map is built over them
    // afterwards, so its keys are read in place from items that no longer change.
    std::vector<std::pair<std::size_t, std::size_t>> copies; // original position, copy position
    if (!preview.LayersOnly)
    {
        bool ownerVisited = false;
        if (idMap != nullptr)
        {
            idMap->reserve(idMap->size() + copiedItems.size() + preview.Placements.size());
        }
        copies.reserve(copiedItems.size());
        for (const std::size_t index : copiedItems)
        {
            SceneItemRecord& original = snapshot.scene_items[index];
            if (!ownerItemId.empty() && original.parent_group_item_id == ownerItemId)
            {
                continue; // the owner's layers are replaced by the preview's own
            }
            const bool isOwner = original.id == ownerItemId;
            std::wstring copyId = isOwner ? setItemId : QualifiedId(P, original.id);
            std::wstring parentId = original.parent_group_item_id.empty()
                                        ? std::wstring()
                                        : QualifiedId(P, original.parent_group_item_id);
            if (idMap != nullptr)
            {
                idMap->try_emplace(copyId, original.id);
            }
            SceneItemRecord copy = CopyReplacing(original, std::pair(&SceneItemRecord::id, std::move(copyId)),
                                                 std::pair(&SceneItemRecord::scene_id, std::cref(P)),
                                                 std::pair(&SceneItemRecord::parent_group_item_id, std::move(parentId)));
            if (isOwner && previewed)
            {
                ownerVisited = true;
                SourceDefinitionRecord source = SetSourceFrom(*previewed, preview, setItemId);
                contentExtent = UsesContentExtent(source);
                copy.source_id = setItemId;
                copy.is_enabled = true;
                snapshot.source_definitions.push_back(std::move(source));
            }
            copies.emplace_back(index, snapshot.scene_items.size());
            snapshot.scene_items.push_back(std::move(copy));
        }
        if (!ownerVisited)
        {
            SourceDefinitionRecord source;
            source.id = setItemId;
            source.name = preview.Name;
            source.collection_id = collectionId;
            const bool multilayer = preview.Draft.Kind == Kind::Multilayer;
            source.source_type_value = multilayer ? kTypeMultilayer : kTypeVirtualSet;
            source.provider_key = multilayer ? L"Multilayer" : L"VirtualSet";
            source.settings.push_back({kSetId, SettingValue::Text(preview.SetId)});
            snapshot.source_definitions.push_back(std::move(source));
            SceneItemRecord item = NewItem(setItemId, P, setItemId);
            item.display_order = -1;
            snapshot.scene_items.push_back(std::move(item));
            for (const LayoutRecord* target : collectionLayouts)
            {
                SceneItemLayoutStateRecord state;
                state.layout_id = target->id;
                state.scene_item_id = setItemId;
                state.alignment = 5;
                state.scale_x = static_cast<double>(target->width);
                state.scale_y = static_cast<double>(target->height);
                snapshot.scene_item_layout_states.push_back(std::move(state));
            }
        }
    }

    // Per item id met in the passes below: the position of the copy of the first copied
    // item with that id, and for a layer item of the previewed item (any of which may be
    // matched to a slot as a saved layer) the positions of its layout states and of its
    // own filters. The keys are the layer items' ids, then the copied items' ids; an id
    // held by several keys has its entry at the first of them.
    struct ItemEntry
    {
        std::size_t copy = SceneItemIndex::npos;
        bool layer = false;
        std::vector<std::size_t> states;
        std::vector<std::size_t> filters;
    };
    std::vector<std::wstring_view> mappedKeys;
    mappedKeys.reserve(previewedLayers.size() + copies.size());
    for (const std::size_t index : previewedLayers)
    {
        mappedKeys.push_back(snapshot.scene_items[index].id);
    }
    const std::size_t layerKeys = mappedKeys.size();
    for (const auto& [original, copy] : copies)
    {
        mappedKeys.push_back(snapshot.scene_items[original].id);
    }
    std::vector<std::size_t> firstKey;
    const RecordIndex<std::wstring_view, ViewKey> itemMap(mappedKeys, firstKey);
    std::vector<ItemEntry> entries(mappedKeys.size());
    // Most states and filters of the workspace belong to items of other scenes.
    KeySieve mappedIds;
    for (std::size_t key = 0; key < mappedKeys.size(); ++key)
    {
        mappedIds.Add(mappedKeys[key]);
        ItemEntry& entry = entries[firstKey[key]];
        if (key < layerKeys)
        {
            entry.layer = true;
        }
        else if (entry.copy == SceneItemIndex::npos)
        {
            entry.copy = copies[key - layerKeys].second;
        }
    }
    const auto findMapped = [&](std::wstring_view itemId) -> ItemEntry*
    {
        if (!mappedIds.MayHold(itemId))
        {
            return nullptr;
        }
        const std::size_t key = itemMap.PositionOf(itemId);
        return key == decltype(itemMap)::npos ? nullptr : &entries[key];
    };
    // In layers-only mode nothing is copied: the passes only look for the layer items.
    if (!preview.LayersOnly || !mappedKeys.empty())
    {
        // One lookup per state serves both the copy and the layer items' states.
        const std::size_t stateCount = snapshot.scene_item_layout_states.size();
        for (std::size_t index = 0; index < stateCount; ++index)
        {
            SceneItemLayoutStateRecord& state = snapshot.scene_item_layout_states[index];
            ItemEntry* mapped = findMapped(state.scene_item_id);
            if (mapped == nullptr)
            {
                continue;
            }
            if (mapped->layer)
            {
                mapped->states.push_back(index);
            }
            if (mapped->copy != SceneItemIndex::npos)
            {
                SceneItemLayoutStateRecord copy = CopyReplacing(
                    state, std::pair(&SceneItemLayoutStateRecord::scene_item_id,
                                     std::cref(snapshot.scene_items[mapped->copy].id)));
                snapshot.scene_item_layout_states.push_back(std::move(copy));
            }
        }
        for (std::size_t index = stateCount; index < snapshot.scene_item_layout_states.size(); ++index)
        {
            if (ItemEntry* found = findMapped(snapshot.scene_item_layout_states[index].scene_item_id);
                found != nullptr && found->layer)
            {
                found->states.push_back(index);
            }
        }
        // One lookup per item filter serves both the copy and the filters a layer item
        // carries over when a new layer replaces it (all but its projection node, which is
        // rebuilt).
        const std::size_t nodeCount = snapshot.filter_nodes.size();
        for (std::size_t index = 0; index < nodeCount; ++index)
        {
            FilterNodeRecord& node = snapshot.filter_nodes[index];
            const std::wstring* ownerId = nullptr;
            switch (node.owner_kind)
            {
            case FilterNodeOwnerKinds::SceneItem:
            case FilterNodeOwnerKinds::SceneItemAsSource:
                if (ItemEntry* found = findMapped(node.owner_id))
                {
                    if (found->layer && node.owner_kind == FilterNodeOwnerKinds::SceneItem &&
                        node.node_kind != kProjectionFilter)
                    {
                        found->filters.push_back(index);
                    }
                    if (found->copy != SceneItemIndex::npos)
                    {
                        ownerId = &snapshot.scene_items[found->copy].id;
                    }
                }
                break;
            case FilterNodeOwnerKinds::Scene:
                if (node.owner_id == copiedSceneId)
                {
                    ownerId = &P;
                }
                break;
            case FilterNodeOwnerKinds::Source:
                if (!ownerSourceId.empty() && node.owner_id == ownerSourceId)
                {
                    ownerId = &setItemId;
                }
                break;
            default:
                break;
            }
            if (preview.LayersOnly || ownerId == nullptr || ownerId->empty())
            {
                continue;
            }
            FilterNodeRecord copy = CopyReplacing(node, std::pair(&FilterNodeRecord::id, QualifiedId(P, node.id)),
                                                  std::pair(&FilterNodeRecord::owner_id, std::cref(*ownerId)));
            snapshot.filter_nodes.push_back(std::move(copy));
        }
    }

    // The layer items paired with the draft's slots, each with its first state in the
    // preview's layout among the workspace's own states, as found above.
    std::vector<const SceneItemRecord*> previewedChildren;
    std::vector<const SceneItemLayoutStateRecord*> childStates;
    previewedChildren.reserve(previewedLayers.size());
    childStates.reserve(previewedLayers.size());
    for (const std::size_t index : previewedLayers)
    {
        previewedChildren.push_back(&snapshot.scene_items[index]);
        const SceneItemLayoutStateRecord* first = nullptr;
        for (const std::size_t state : findMapped(snapshot.scene_items[index].id)->states)
        {
            if (state < workspaceStates && snapshot.scene_item_layout_states[state].layout_id == preview.LayoutId)
            {
                first = &snapshot.scene_item_layout_states[state];
                break;
            }
        }
        childStates.push_back(first);
    }
    const std::unordered_map<std::size_t, SavedLayerItem> saved =
        MatchSavedLayers(snapshot, preview.SceneItemId, preview.SetId, preview.Draft, preview.LayoutId,
                         std::move(previewedChildren), childStates);

    // Items of the inputs the copied scene lacks, so every layer has an item to route to.
    for (const std::wstring& input : inputs)
    {
        SceneItemRecord item = NewItem(P + L":input:" + input, P, input);
        snapshot.scene_items.push_back(std::move(item));
    }

    const auto storedState = [&](const std::wstring& itemId,
                                 const std::wstring& layoutId) -> const SceneItemLayoutStateRecord* {
        const ItemEntry* entry = findMapped(itemId);
        if (entry == nullptr || !entry->layer)
        {
            return nullptr;
        }
        for (const std::size_t index : entry->states)
        {
            if (snapshot.scene_item_layout_states[index].layout_id == layoutId)
            {
                return &snapshot.scene_item_layout_states[index];
            }
        }
        return nullptr;
    };

    IdSet preservedLayers;
    const bool backToFront = LayerStackBackToFront(preview.Draft.Kind, preview.SetId);
    std::size_t n = 0;
    for (auto placement = preview.Placements.rbegin(); placement != preview.Placements.rend(); ++placement, ++n)
    {
        const std::wstring number = std::to_wstring(n);
        std::wstring layerSourceId;
        if (!placement->ArtworkPath.empty())
        {
            SourceDefinitionRecord artwork;
            artwork.id = P + L":" + preview.SetId + L":asset:" + number;
            artwork.collection_id = collectionId;
            artwork.name = placement->LayerName;
            artwork.source_type_value = kTypeImage;
            artwork.provider_key = L"Image";
            artwork.settings.push_back({L"filePath", SettingValue::Text(placement->ArtworkPath)});
            artwork.settings.push_back({kImageOwner, SettingValue::Text(preview.SetId)});
            layerSourceId = artwork.id;
            snapshot.source_definitions.push_back(std::move(artwork));
        }
        else
        {
            const SourceDefinitionRecord* input = FindById(snapshot.source_definitions, placement->SourceId);
            if (input == nullptr || input->collection_id != collectionId)
            {
                continue;
            }
            layerSourceId = placement->SourceId;
        }
        const std::wstring layerId = P + L":layer:" + number;
        SceneItemRecord item = NewItem(layerId, P, layerSourceId);
        item.is_enabled = placement->Visible;
        item.parent_group_item_id = setItemId;
        item.display_order = static_cast<std::int64_t>(n);
        if (preview.LayersOnly && backToFront)
        {
            item.display_order = -static_cast<std::int64_t>(n + 1);
        }
        AppendLayerProjection(snapshot.filter_nodes, *placement, layerId);
        const auto savedLayer = saved.find(static_cast<std::size_t>(placement->SlotIndex));
        if (savedLayer != saved.end())
        {
            if (idMap != nullptr)
            {
                idMap->try_emplace(layerId, savedLayer->second.ItemId);
            }
            if (const ItemEntry* entry = findMapped(savedLayer->second.ItemId); entry != nullptr && entry->layer)
            {
                for (const std::size_t index : entry->filters)
                {
                    FilterNodeRecord node = CopyReplacing(snapshot.filter_nodes[index],
                                                          std::pair(&FilterNodeRecord::owner_id, std::cref(layerId)));
                    snapshot.filter_nodes.push_back(std::move(node));
                }
            }
        }
        snapshot.scene_items.push_back(std::move(item));

        for (const LayoutRecord* target : collectionLayouts)
        {
            SceneItemLayoutStateRecord geometry = LayerGeometry(*placement, *target, layerId);
            if (savedLayer != saved.end() && (savedLayer->second.Unchanged || savedLayer->second.Pose))
            {
                const SavedLayerItem& layer = savedLayer->second;
                if (const SceneItemLayoutStateRecord* stored = storedState(layer.ItemId, target->id))
                {
                    geometry = *stored;
                    if (!layer.Unchanged)
                    {
                        if (const SourceDefinitionRecord* source =
                                FindById(snapshot.source_definitions, layerSourceId))
                        {
                            geometry = ApplyLayerPoseEdit(geometry, *target, *source, *layer.Pose, placement->Pose);
                        }
                    }
                    if (geometry.bounds.type == 2)
                    {
                        geometry.bounds.type = 7;
                    }
                    geometry.scene_item_id = layerId;
                    preservedLayers.insert(layerId);
                }
            }
            snapshot.scene_item_layout_states.push_back(std::move(geometry));
        }
    }
    if (preview.LayersOnly)
    {
        return false;
    }

    // An input newly shown by one of the preview's layers must be enabled for the layer
    // to be drawn; the layered projection then hides the input item itself.
    if (mayEnable)
    {
        for (std::size_t index = itemCount; index < snapshot.scene_items.size(); ++index)
        {
            if (snapshot.scene_items[index].scene_id == P)
            {
                previewSceneItems.push_back(index);
            }
        }
        const SceneAssets assetsAfter(snapshot, previewSceneItems);
        IdSet newlyRouted;
        for (std::size_t key = 0; key < mappedKeys.size(); ++key)
        {
            const ItemEntry& entry = entries[key];
            if (firstKey[key] != key || entry.copy == SceneItemIndex::npos)
            {
                continue;
            }
            const std::wstring& copy = snapshot.scene_items[entry.copy].id;
            if (!assetsBefore->Contains(mappedKeys[key]) && assetsAfter.Contains(copy))
            {
                newlyRouted.insert(copy);
            }
        }
        if (!newlyRouted.empty())
        {
            for (SceneItemRecord& item : snapshot.scene_items)
            {
                if (newlyRouted.contains(item.id) && !ownerLayerSources.contains(item.source_id))
                {
                    item.is_enabled = true;
                }
            }
        }
    }

    if (contentExtent)
    {
        const std::wstring layerPrefix = P + L":layer:";
        for (const LayoutRecord* target : collectionLayouts)
        {
            const SourceGroups::Rect bounds =
                SourceGroups::ResolveContentBounds(snapshot, target->id, setItemId, {});
            for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
            {
                if (state.layout_id == target->id && state.scene_item_id.starts_with(layerPrefix) &&
                    !preservedLayers.contains(state.scene_item_id))
                {
                    state.x -= bounds.left;
                    state.y -= bounds.top;
                }
            }
        }
    }

    for (CollectionRecord& collection : snapshot.collections)
    {
        if (collection.is_active && collection.id == collectionId)
        {
            if (selected && collection.preview_scene_id == copiedSceneId)
            {
                collection.preview_scene_id = P;
                return true;
            }
            return false;
        }
    }
    return false;
}

} // namespace Orvex::Native::Core::VirtualSets
