#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Pairs the existing layer items of a layered item with the slots of a new draft
// through the draft the source was last applied with.
namespace Orvex::Native::Core::VirtualSets
{

struct SavedLayerItem
{
    std::wstring ItemId;
    // Same source, crop and resolved geometry under the new draft.
    bool Unchanged = false;
    // The item's pose captured in the given layout.
    std::optional<VirtualSets::Pose> Pose;
};

// Slot index of `draft` (decoded, zoom resolved) to its existing layer item; empty for
// any unusable input.
std::unordered_map<std::size_t, SavedLayerItem> MatchSavedLayers(const DomainSnapshot& snapshot,
                                                                 std::wstring_view itemId, std::wstring_view setId,
                                                                 const Draft& draft, std::wstring_view layoutId);
// The same with the layer items of `itemId` (every item whose group is `itemId`, in
// workspace order) already found by the caller.
std::unordered_map<std::size_t, SavedLayerItem> MatchSavedLayers(const DomainSnapshot& snapshot,
                                                                 std::wstring_view itemId, std::wstring_view setId,
                                                                 const Draft& draft, std::wstring_view layoutId,
                                                                 std::vector<const SceneItemRecord*> children);

// The same with, for each of those layer items, the first layout state of its id in the
// layout `layoutId` (null for none) found by the caller as well.
std::unordered_map<std::size_t, SavedLayerItem>
MatchSavedLayers(const DomainSnapshot& snapshot, std::wstring_view itemId, std::wstring_view setId, const Draft& draft,
                 std::wstring_view layoutId, std::vector<const SceneItemRecord*> children,
                 const std::vector<const SceneItemLayoutStateRecord*>& childStates);

// The layer items of a layered item (`children`, found by the caller) paired with the
// slots of the draft its source was last applied with (`saved`, already decoded from
// `source`), so each layer item is known by the slot it fills.
std::unordered_map<std::size_t, SavedLayerItem> MatchOwnLayers(const DomainSnapshot& snapshot,
                                                               const SourceDefinitionRecord& source, const Draft& saved,
                                                               std::vector<const SceneItemRecord*> children);

// Slot index to item id of the unchanged matches.
std::unordered_map<std::size_t, std::wstring> PreservedLayerItems(const DomainSnapshot& snapshot,
                                                                  std::wstring_view itemId, std::wstring_view setId,
                                                                  const Draft& draft, std::wstring_view layoutId);

// The import sources that the placements use and the scene does not show outside its
// layered items, each once, in import order.
std::vector<std::wstring> MissingLayerInputs(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                             const std::vector<Placement>& placements,
                                             const std::vector<std::wstring>& importSources);

} // namespace Orvex::Native::Core::VirtualSets
