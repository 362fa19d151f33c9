#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{

// Which preset an owner item shows and how long a change to another one takes.
struct PresetSelection
{
    std::wstring ActiveId = kOriginalPreset;
    // Milliseconds, 0 to 60,000.
    std::uint32_t Duration = 2000;
};

// One change of an owner's presets, applied by the workspace editing code.
struct PresetCommand
{
    // 1 select, 2 delete, 3 restore the set's template presets, 4 re-pose a zoom
    // preset; any other value adds a preset.
    std::int32_t Action = 0;
    std::wstring ItemId;
    std::wstring SceneId;
    std::wstring LayoutId;
    std::wstring PresetId;
    std::uint32_t Duration = 0;
    VirtualSets::Pose Zoom;
};

// The stored selection of the owner item: "original" and 2,000 ms unless its settings
// say otherwise (a duration of 1 to 5 digits, capped at 60,000).
PresetSelection ReadPresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId);

// The stored selection with an active id that names one of `presets`: otherwise the
// first preset for a virtual set, "original" for any other source.
PresetSelection ResolvePresetSelection(const SourceDefinitionRecord& source, std::wstring_view itemId,
                                       const std::vector<const SceneItemRecord*>& presets);

// The top-level item of the layered source that owns this stored preset source, or
// null.
const SceneItemRecord* FindPresetOwner(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source);

// The stored preset items of a multilayer owner item, in import order, then by their
// scene's display order and id. Throws InvalidSet for an import index that is not
// Unicode.
std::vector<const SceneItemRecord*> StoredPresets(const DomainSnapshot& snapshot, std::wstring_view ownerItemId);

// The stored preset items of every owner item of one workspace, gathered in a single
// pass, for callers that ask about many owners. The snapshot must outlive the index
// and stay unchanged while it is used.
class StoredPresetIndex
{
public:
    // Neighbouring items of one group: positions `First` to `First + Count - 1` of the
    // snapshot's items, all with the parent group item id of the first.
    struct GroupRun
    {
        std::size_t First = 0;
        std::size_t Count = 0;
    };
    // What the index's own pass over the items finds for a caller that walks the layered
    // items next, in workspace order: every top-level item whose source id names a
    // layered source (with the first layered source of that id) and every item in a
    // group, as the longest runs of neighbours that share their group, so a caller asks
    // about each group once per run instead of once per item.
    struct ItemScan
    {
        std::vector<std::pair<const SceneItemRecord*, const SourceDefinitionRecord*>> layeredItems;
        std::vector<GroupRun> groupRuns;
    };

    explicit StoredPresetIndex(const DomainSnapshot& snapshot);
    // The same, filling `scan` in the same pass.
    StoredPresetIndex(const DomainSnapshot& snapshot, ItemScan& scan);

    // What StoredPresets answers for this owner item; with `sources`, also the source of
    // each preset item (the first source of its id, which is layered), in the same order.
    std::vector<const SceneItemRecord*> For(std::wstring_view ownerItemId,
                                            std::vector<const SourceDefinitionRecord*>* sources = nullptr) const;

private:
    struct Candidate
    {
        const SceneItemRecord* Item;
        const SourceDefinitionRecord* Source;
        std::int64_t SceneOrder;
    };
    void Build(const DomainSnapshot& snapshot, ItemScan* scan);

    RecordIndex<SourceDefinitionRecord> sources_;
    // Every owner id a stored preset names: the first item with that id, or null.
    std::unordered_map<std::wstring_view, const SceneItemRecord*, WorkspaceKeyHash> owners_;
    std::unordered_map<std::wstring_view, std::vector<Candidate>, WorkspaceKeyHash> byOwner_;
};

// The text of the first text setting with `key`; empty when there is none.
std::wstring ReadPresetSetting(const SourceDefinitionRecord& source, std::wstring_view key);
// The same text read in place: valid while the source keeps its settings.
std::wstring_view PresetSettingView(const SourceDefinitionRecord& source, std::wstring_view key);

// "multilayer.preset." + item id + "." + option.
std::wstring PresetOptionKey(std::wstring_view itemId, std::wstring_view option);

// Rewrites the preset owner and the per-item preset options of a layered source whose
// scene items were copied under new ids (`itemIds`: old id to new id). The order of
// the settings is kept.
void RemapPresetPlacements(SourceDefinitionRecord& source,
                           const std::unordered_map<std::wstring, std::wstring>& itemIds);

} // namespace Orvex::Native::Core::VirtualSets
