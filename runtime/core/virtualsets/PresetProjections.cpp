/*
 * Rewrites the render copy so that every layered owner item shows its active preset, and records a
 * layer key for the layer items involved. One scan of the workspace finds the owners and the runs
 * of grouped items, and a loop then settles each owner's selection. Layer keys are looked up or
 * made next, zoomed layouts are changed after that, and items are dropped or moved under other
 * parents last. That order matters, because the earlier steps hold pointers and positions into the
 * item list which the last step invalidates. The layer key cache is shared by all calls and
 * guarded by its own lock.
 */
#include "runtime/core/virtualsets/PresetProjections.h"

#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/SavedLayerMatching.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// Passed as both limits when a stored draft is decoded here.
constexpr std::size_t kUnbounded = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMultilayerType = 86;

// Both ends of a camera move for one virtual set owner. ApplyCameraZoom gets the pair for each
// layout state of that owner's layer items.
struct ZoomMove
{
    Pose baseline;
    Pose target;
};

// Holds copies of the owner's ids rather than a pointer to its record, since the owner may itself
// be shifted within the item list while the layer items are moved.
struct PresetMove
{
    std::wstring ownerId;
    std::wstring ownerSceneId;
};

// Copies the selection as it stands, so a fallback to the original preset has to be written into
// `selection` before this is called.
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

// The layer keys of one shown item and everything they were made from: the kind and
// set id of its source, the draft and placed slots texts, and its layer items' ids,
// display orders and sources in workspace order. Nothing else is read to make them.
struct LayerKeyRecord
{
    struct Child
    {
        std::wstring id;
        std::int64_t displayOrder = 0;
        std::wstring sourceId;
    };
    std::wstring itemId;
    Kind kind = Kind::VirtualSet;
    std::wstring setId;
    std::wstring draft;
    std::wstring placedSlots;
    std::vector<Child> children;
    // In the order they were first added, so a replay keeps the same key of an item id
    // that more than one slot names.
    std::vector<std::pair<std::wstring, std::wstring>> keys;
};

// Borrows what a LayerKeyRecord owns, so that a comparison copies no text. It must not outlive the
// source and the child list it was built from; MakeLayerKeys copies the values into the record
// that is kept.
struct LayerKeyInputs
{
    Kind kind;
    std::wstring_view setId;
    std::wstring_view draft;
    std::wstring_view placedSlots;
    const std::vector<const SceneItemRecord*>& children;
};

// Sizes and short values are compared first and the full draft text last, so most of the cost is
// met only when all else agrees. Children are compared by position: the same layer items in
// another order count as a difference.
bool MadeFrom(const LayerKeyRecord& record, const LayerKeyInputs& inputs)
{
    if (record.kind != inputs.kind || record.children.size() != inputs.children.size() ||
        record.draft.size() != inputs.draft.size() || record.setId != inputs.setId ||
        record.placedSlots != inputs.placedSlots)
    {
        return false;
    }
    // Both lists have the same length here, as checked above, so one index serves both.
    for (std::size_t index = 0; index < record.children.size(); ++index)
    {
        const LayerKeyRecord::Child& was = record.children[index];
        const SceneItemRecord& now = *inputs.children[index];
        if (was.displayOrder != now.display_order || was.id != now.id || was.sourceId != now.source_id)
        {
            return false;
        }
    }
    return record.draft == inputs.draft;
}

// The layer keys last made for each shown item, kept from one refresh to the next:
// comparing what they were made from costs far less than decoding the draft and
// matching the layers again, and any difference makes them afresh. Emptied whole when
// it outgrows what a workspace's layered items need.
class LayerKeyCache
{
public:
    // Hands out shared ownership, so a record stays alive for its reader even if another thread
    // replaces it or empties the cache meanwhile.
    std::shared_ptr<const LayerKeyRecord> Find(std::wstring_view itemId)
    {
        const std::lock_guard lock(mutex_);
        const auto found = records_.find(itemId);
        return found == records_.end() ? nullptr : found->second;
    }

    void Store(std::shared_ptr<const LayerKeyRecord> record)
    {
        const std::lock_guard lock(mutex_);
        // The old entry goes first, for two reasons: its characters must not count against the
        // limit together with those of its successor, and its key views the id inside the old
        // record, so the entry cannot simply be given a new value.
        if (const auto found = records_.find(record->itemId); found != records_.end())
        {
            characters_ -= Characters(*found->second);
            records_.erase(found);
        }
        // Storing a 513th item id finds 512 records, empties the cache and leaves just the new
        // one. A record that alone exceeds the character limit is still stored, and the next store
        // of another item then clears it.
        if (records_.size() >= kMaxRecords || characters_ + Characters(*record) > kMaxCharacters)
        {
            records_.clear();
            characters_ = 0;
        }
        characters_ += Characters(*record);
        // The key views the record's own id, which lives as long as the entry.
        records_.emplace(record->itemId, std::move(record));
    }

private:
    // Counts wide characters of text, not bytes, and leaves out the containers' own overhead.
    // Stored records are const, so the amount subtracted on removal equals the amount added.
    static std::size_t Characters(const LayerKeyRecord& record)
    {
        std::size_t characters =
            record.itemId.size() + record.setId.size() + record.draft.size() + record.placedSlots.size();
        for (const LayerKeyRecord::Child& child : record.children)
        {
            characters += child.id.size() + child.sourceId.size();
        }
        for (const auto& [item, key] : record.keys)
        {
            characters += item.size() + key.size();
        }
        return characters;
    }

    static constexpr std::size_t kMaxRecords = 512;
    // 2 << 20 is 2,097,152 characters, summed over all records.
    static constexpr std::size_t kMaxCharacters = std::size_t{2} << 20;
    // Guards both the map and the running character count, which have to change together.
    std::mutex mutex_;
    std::size_t characters_ = 0;
    std::unordered_map<std::wstring_view, std::shared_ptr<const LayerKeyRecord>, WorkspaceKeyHash> records_;
};

// Created on first use and kept for the life of the process, which is what lets keys carry over
// from one refresh to the next.
LayerKeyCache& LayerKeys()
{
    static LayerKeyCache cache;
    return cache;
}

// The layer keys of `shown` made afresh: the layer each of its saved layer items
// (`children`) fills, from the draft of its source.
std::shared_ptr<const LayerKeyRecord> MakeLayerKeys(const DomainSnapshot& render, const SceneItemRecord& shown,
                                                    const SourceDefinitionRecord& source, const LayerKeyInputs& inputs)
{
    // The inputs are copied in before decoding. When the draft cannot be decoded, the record is
    // still returned with no keys, and caching it avoids repeating the failed decode until an
    // input changes.
    auto record = std::make_shared<LayerKeyRecord>();
    record->itemId = shown.id;
    record->kind = inputs.kind;
    record->setId = inputs.setId;
    record->draft = inputs.draft;
    record->placedSlots = inputs.placedSlots;
    record->children.reserve(inputs.children.size());
    for (const SceneItemRecord* child : inputs.children)
    {
        record->children.push_back({child->id, child->display_order, child->source_id});
    }
    Draft draft;
    if (DecodeStoredDraft(source.id, inputs.draft, kUnbounded, kUnbounded, draft, inputs.kind))
    {
        for (const auto& [slot, saved] : MatchOwnLayers(render, source, draft, inputs.children))
        {
            if (slot >= draft.Slots.size())
            {
                continue;
            }
            const Slot& filled = draft.Slots[slot];
            // A multilayer slot is keyed by its layer id alone. A virtual set slot is keyed by set
            // and template place: set id "studio" with template index 2 gives "studio:slot:2".
            record->keys.emplace_back(saved.ItemId,
                                      inputs.kind == Kind::Multilayer
                                          ? filled.LayerId
                                          : record->setId + L":slot:" + std::to_wstring(filled.TemplateIndex));
        }
    }
    return record;
}

// Adds the keys of one shown item to `layerKeys`, from the cache when its inputs are unchanged.
// Keys are made outside the cache's lock, so two threads may both make them for one item; the
// later store then replaces the earlier one.
void RecordLayerKeys(const DomainSnapshot& render, const SceneItemRecord& shown, const SourceDefinitionRecord& source,
                     const std::vector<const SceneItemRecord*>& children,
                     std::unordered_map<std::wstring, std::wstring>& layerKeys)
{
    const LayerKeyInputs inputs{source.source_type_value == kMultilayerType ? Kind::Multilayer : Kind::VirtualSet,
                                PresetSettingView(source, kSetId), PresetSettingView(source, kDraft),
                                SourceSettingText(source, kPlacedSlots), children};
    std::shared_ptr<const LayerKeyRecord> record = LayerKeys().Find(shown.id);
    if (record == nullptr || !MadeFrom(*record, inputs))
    {
        record = MakeLayerKeys(render, shown, source, inputs);
        LayerKeys().Store(record);
    }
    // try_emplace leaves a key that is already in the map as it is, which keeps the promise made
    // to the caller about existing keys.
    for (const auto& [item, key] : record->keys)
    {
        layerKeys.try_emplace(item, key);
    }
}

} // namespace

std::vector<ProjectedPreset> ProjectMultilayerPresets(DomainSnapshot& render,
                                                      std::unordered_map<std::wstring, std::wstring>& layerKeys)
{
    std::vector<ProjectedPreset> projected;
    // Without a layered source there can be no owner item, so the index and its pass over the
    // items are skipped.
    if (std::none_of(render.source_definitions.begin(), render.source_definitions.end(),
                     [](const SourceDefinitionRecord& source) { return IsLayeredSource(source); }))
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
    // Filled in the owner loop and used after it. The pointers lead into `render`, whose items and
    // sources must stay in place until the keys are recorded.
    std::vector<KeyedLayers> keyed;
    std::unordered_map<std::wstring, ZoomMove, WorkspaceKeyHash> zoomed;
    std::unordered_map<std::wstring, PresetMove, WorkspaceKeyHash> shownPresets;
    // Owners whose own layer items give way to those of a stored preset. Owners showing their
    // original are left out, so their layer items survive the last step.
    std::unordered_set<std::wstring, WorkspaceKeyHash> replacedOwners;
    for (const auto& [ownerItem, layeredSource] : scan.layeredItems)
    {
        // A source that names a preset owner belongs to a stored preset of another item. It is
        // reached through that owner below and gets no entry of its own.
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
            // Without a matching zoom preset the owner gets no move: its layers keep their layout
            // and no layer keys are added for them, but the owner is still reported. The zoom is
            // copied because `presets` ends with this iteration.
            if (active != presets.end())
            {
                zoomed[owner.id] = {ReadZoomBaseline(source), active->Zoom};
            }
            projected.push_back(Projected(owner, source, selection));
            continue;
        }
        std::vector<const SourceDefinitionRecord*> presetSources;
        // `presetSources` is filled in step with the returned items, so the same position in both
        // lists means the same preset.
        const std::vector<const SceneItemRecord*> presets = storedPresets.For(owner.id, &presetSources);
        PresetSelection selection = ResolvePresetSelection(source, owner.id, presets);
        const auto active = std::find_if(presets.begin(), presets.end(), [&](const SceneItemRecord* preset) {
            return preset->id == selection.ActiveId;
        });
        // The first layered source of the shown item's source id: the scan's for the
        // owner, the index's for a preset item.
        const SceneItemRecord* shown = &owner;
        const SourceDefinitionRecord* shownSource = &source;
        // An active id that matches none of the owner's stored presets falls back to the original,
        // so the reported id agrees with the layers that are shown.
        if (selection.ActiveId == kOriginalPreset || active == presets.end())
        {
            selection.ActiveId = kOriginalPreset;
        }
        else
        {
            shown = *active;
            // If the active preset is the second of three, the difference is 1 and
            // presetSources[1] is its source.
            shownSource = presetSources[static_cast<std::size_t>(active - presets.begin())];
            shownPresets[shown->id] = {owner.id, owner.scene_id};
            replacedOwners.insert(owner.id);
        }
        // Keys are made for an owner with stored presets even while its original is shown. An
        // owner without any gets none.
        if (!presets.empty())
        {
            keyed.push_back({shown, shownSource});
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
            // Every keyed item gets an entry, even one without layer items, so the unchecked
            // lookup in the loop that records the keys finds at least an empty list.
            layers.try_emplace(entry.shown->id);
            keyedIds.Add(entry.shown->id);
        }
        for (const StoredPresetIndex::GroupRun& run : scan.groupRuns)
        {
            // The items of a run share one parent, so the first one answers for all. The sieve
            // only rules parents out; the map lookup after it decides. A parent may have several
            // runs, and appending them in turn keeps workspace order.
            const std::wstring& parent = render.scene_items[run.First].parent_group_item_id;
            if (!keyedIds.MayHold(parent))
            {
                continue;
            }
            if (const auto children = layers.find(parent); children != layers.end())
            {
                for (std::size_t position = run.First; position < run.First + run.Count; ++position)
                {
                    children->second.push_back(&render.scene_items[position]);
                }
            }
        }
        for (const KeyedLayers& entry : keyed)
        {
            RecordLayerKeys(render, *entry.shown, *entry.source, layers.find(entry.shown->id)->second, layerKeys);
        }
    }

    if (!zoomed.empty())
    {
        // Pointers into `zoomed` are kept here, which holds because that map no longer changes.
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
                // A virtual set's layers remain the same items under every zoom preset, so each
                // item's own id serves as its key.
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
        // Each layout state is moved within its own layout, so an item placed in several layouts
        // is moved in each. A state whose layout or source cannot be found keeps its pose.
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
        // One pass over the group runs drops the replaced owners' own layer items, keeping
        // the order of the rest, and moves the shown presets' layer items under their owners.
        KeySieve movedParents;
        for (const std::wstring& owner : replacedOwners)
        {
            movedParents.Add(owner);
        }
        for (const auto& [shown, move] : shownPresets)
        {
            movedParents.Add(shown);
        }
        // Only layout states have changed since the scan, so its runs still name the items.
        std::vector<SceneItemRecord>& items = render.scene_items;
        // Items before `kept` are final and those from `next` on are still to be handled. With O,
        // P, a and b under O, c under P, then d, where P is shown for O: O and P stay, a and b are
        // skipped, c moves to position 2 under O, d to 3, and everything from 4 is erased.
        std::size_t kept = 0;
        const auto keep = [&](std::size_t from, std::size_t to)
        {
            // Nothing has been dropped yet when both are equal, and moving records onto themselves
            // could empty their strings. Otherwise the target lies before the range, which a
            // forward move allows.
            if (kept != from)
            {
                std::move(items.begin() + static_cast<std::ptrdiff_t>(from),
                          items.begin() + static_cast<std::ptrdiff_t>(to),
                          items.begin() + static_cast<std::ptrdiff_t>(kept));
            }
            kept += to - from;
        };
        std::size_t next = 0;
        // Relies on the runs coming in item order: what lies between two runs is kept as one
        // block.
        for (const StoredPresetIndex::GroupRun& run : scan.groupRuns)
        {
            const std::size_t end = run.First + run.Count;
            const std::wstring& parent = items[run.First].parent_group_item_id;
            if (!movedParents.MayHold(parent))
            {
                continue;
            }
            // Writes only below run.First, so `parent`, which refers into the first item of the
            // run, still reads correctly afterwards.
            keep(next, run.First);
            next = end;
            if (replacedOwners.contains(parent))
            {
                continue;
            }
            // The lookup has to come before the loop, whose first assignment overwrites the text
            // `parent` refers to. A run that matches neither map, let through by the sieve, is
            // kept unchanged.
            if (const auto move = shownPresets.find(parent); move != shownPresets.end())
            {
                for (std::size_t position = run.First; position < end; ++position)
                {
                    items[position].parent_group_item_id = move->second.ownerId;
                    items[position].scene_id = move->second.ownerSceneId;
                }
            }
            keep(run.First, end);
        }
        // Keeps the items after the last handled run; without it they would be erased with the
        // dropped ones.
        keep(next, items.size());
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    }
    return projected;
}

} // namespace Orvex::Native::Core::VirtualSets
