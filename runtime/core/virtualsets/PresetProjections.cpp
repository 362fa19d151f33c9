#include "runtime/core/virtualsets/PresetProjections.h"

#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr std::size_t kUnbounded = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMultilayerType = 86;

struct ZoomMove
{
    Pose baseline;
    Pose target;
};

struct PresetMove
{
    std::wstring ownerId;
    std::wstring ownerSceneId;
};

ProjectedPreset Projected(const SceneItemRecord& owner, const SourceDefinitionRecord& source,
                          const PresetSelection& selection)
{
    return {owner.id,
            owner.scene_id,
            source.collection_id,
            selection.ActiveId,
            selection.Duration,
            ReadPresetSetting(source, kContentZoomInTransition),
            ReadPresetSetting(source, kContentZoomOutTransition)};
}

// The layer each saved layer item (`children`) of a shown item fills, from the draft of its source.
void RecordLayerKeys(const DomainSnapshot& render, const SourceDefinitionRecord& source,
                     std::vector<const SceneItemRecord*> children,
                     std::unordered_map<std::wstring, std::wstring>& layerKeys)
{
    const Kind kind = source.source_type_value == kMultilayerType ? Kind::Multilayer : Kind::VirtualSet;
    const std::wstring setId = ReadPresetSetting(source, kSetId);
    Draft draft;
    if (!DecodeStoredDraft(source.id, PresetSettingView(source, kDraft), kUnbounded, kUnbounded, draft, kind))
    {
        return;
    }
    for (const auto& [slot, saved] : MatchOwnLayers(render, source, draft, std::move(children)))
    {
        if (slot >= draft.Slots.size())
        {
            continue;
        }
        const Slot& filled = draft.Slots[slot];
        layerKeys.try_emplace(saved.ItemId, kind == Kind::Multilayer
                                                ? filled.LayerId
                                                : setId + L":slot:" + std::to_wstring(filled.TemplateIndex));
    }
}

} // namespace

std::vector<ProjectedPreset> ProjectMultilayerPresets(DomainSnapshot& render,
                                                      std::unordered_map<std::wstring, std::wstring>& layerKeys)
{
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*, WorkspaceKeyHash> layered;
    for (const SourceDefinitionRecord& source : render.source_definitions)
    {
        if (IsLayeredSource(source))
        {
            layered.emplace(source.id, &source);
        }
    }
    std::vector<ProjectedPreset> projected;
    if (layered.empty())
    {
        return projected;
    }

    // The index's pass over the items also finds the layered top-level items and the
    // grouped ones, so neither loop below walks the whole workspace again.
    StoredPresetIndex::ItemScan scan;
    const StoredPresetIndex storedPresets(render, scan);
    // The owners whose shown item's layers are keyed, in owner order; their layer items
    // are gathered in one pass once every shown item is known.
    struct KeyedLayers
    {
        const SceneItemRecord* shown;
        const SourceDefinitionRecord* source;
    };
    std::vector<KeyedLayers> keyed;
    std::unordered_map<std::wstring, ZoomMove, WorkspaceKeyHash> zoomed;
    std::unordered_map<std::wstring, PresetMove, WorkspaceKeyHash> shownPresets;
    std::unordered_set<std::wstring, WorkspaceKeyHash> replacedOwners;
    for (const auto& [ownerItem, layeredSource] : scan.layeredItems)
    {
        if (!PresetSettingView(*layeredSource, kPresetOwner).empty())
        {
            continue;
        }
        const SceneItemRecord& owner = *ownerItem;
        const SourceDefinitionRecord& source = *layeredSource;
        if (MatchesKind(source, Kind::VirtualSet))
        {
            const std::vector<ZoomPreset> presets = ReadZoomPresets(source);
            const PresetSelection selection = ResolveZoomPresetSelection(source, owner.id, presets);
            const auto active = std::find_if(presets.begin(), presets.end(),
                                             [&](const ZoomPreset& preset) { return preset.Id == selection.ActiveId; });
            if (active != presets.end())
            {
                zoomed[owner.id] = {ReadZoomBaseline(source), active->Zoom};
            }
            projected.push_back(Projected(owner, source, selection));
            continue;
        }
        const std::vector<const SceneItemRecord*> presets = storedPresets.For(owner.id);
        PresetSelection selection = ResolvePresetSelection(source, owner.id, presets);
        const auto active = std::find_if(presets.begin(), presets.end(), [&](const SceneItemRecord* preset) {
            return preset->id == selection.ActiveId;
        });
        const SceneItemRecord* shown = &owner;
        if (selection.ActiveId == kOriginalPreset || active == presets.end())
        {
            selection.ActiveId = kOriginalPreset;
        }
        else
        {
            shown = *active;
            shownPresets[shown->id] = {owner.id, owner.scene_id};
            replacedOwners.insert(owner.id);
        }
        if (!presets.empty())
        {
            if (const auto shownSource = layered.find(shown->source_id); shownSource != layered.end())
            {
                keyed.push_back({shown, shownSource->second});
            }
        }
        projected.push_back(Projected(owner, source, selection));
    }

    if (!keyed.empty())
    {
        // The layer items of the keyed items alone, in workspace order.
        std::unordered_map<std::wstring_view, std::vector<const SceneItemRecord*>, WorkspaceKeyHash> layers;
        KeySieve keyedIds;
        for (const KeyedLayers& entry : keyed)
        {
            layers.try_emplace(entry.shown->id);
            keyedIds.Add(entry.shown->id);
        }
        for (const SceneItemRecord* item : scan.groupedItems)
        {
            if (!keyedIds.MayHold(item->parent_group_item_id))
            {
                continue;
            }
            if (const auto children = layers.find(item->parent_group_item_id); children != layers.end())
            {
                children->second.push_back(item);
            }
        }
        for (const KeyedLayers& entry : keyed)
        {
            RecordLayerKeys(render, *entry.source, layers.find(entry.shown->id)->second, layerKeys);
        }
    }

    if (!zoomed.empty())
    {
        std::unordered_map<std::wstring, const ZoomMove*> layerMoves;
        std::unordered_map<std::wstring, const SourceDefinitionRecord*> itemSources;
        std::unordered_map<std::wstring, const SourceDefinitionRecord*> sources;
        for (const SourceDefinitionRecord& source : render.source_definitions)
        {
            sources.emplace(source.id, &source);
        }
        for (const SceneItemRecord& item : render.scene_items)
        {
            if (const auto move = zoomed.find(item.parent_group_item_id); move != zoomed.end())
            {
                layerKeys.try_emplace(item.id, item.id);
                layerMoves.emplace(item.id, &move->second);
                if (const auto source = sources.find(item.source_id); source != sources.end())
                {
                    itemSources.emplace(item.id, source->second);
                }
            }
        }
        std::unordered_map<std::wstring, const LayoutRecord*> layouts;
        for (const LayoutRecord& layout : render.layouts)
        {
            layouts.emplace(layout.id, &layout);
        }
        for (SceneItemLayoutStateRecord& state : render.scene_item_layout_states)
        {
            const auto move = layerMoves.find(state.scene_item_id);
            const auto source = itemSources.find(state.scene_item_id);
            const auto layout = layouts.find(state.layout_id);
            if (move != layerMoves.end() && source != itemSources.end() && layout != layouts.end())
            {
                ApplyCameraZoom(state, *layout->second, *source->second, move->second->baseline,
                                move->second->target);
            }
        }
    }

    if (!shownPresets.empty())
    {
        // One pass drops the replaced owners' own layer items, keeping the order of the
        // rest, and moves the shown presets' layer items under their owners.
        KeySieve movedParents;
        for (const std::wstring& owner : replacedOwners)
        {
            movedParents.Add(owner);
        }
        for (const auto& [shown, move] : shownPresets)
        {
            movedParents.Add(shown);
        }
        std::vector<SceneItemRecord>& items = render.scene_items;
        auto kept = items.begin();
        for (auto item = items.begin(); item != items.end(); ++item)
        {
            if (!item->parent_group_item_id.empty() && movedParents.MayHold(item->parent_group_item_id))
            {
                if (replacedOwners.contains(item->parent_group_item_id))
                {
                    continue;
                }
                if (const auto move = shownPresets.find(item->parent_group_item_id); move != shownPresets.end())
                {
                    item->parent_group_item_id = move->second.ownerId;
                    item->scene_id = move->second.ownerSceneId;
                }
            }
            if (kept != item)
            {
                *kept = std::move(*item);
            }
            ++kept;
        }
        items.erase(kept, items.end());
    }
    return projected;
}

} // namespace Orvex::Native::Core::VirtualSets
