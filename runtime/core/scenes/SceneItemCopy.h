#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <vector>

namespace Orvex::Native::Core
{

// The clipboard form of one scene item: its source, the item, its per-layout states,
// its source filters (owner kinds Source and AudioInput), its item filters (owner kinds
// SceneItem and SceneItemAsSource) and, for a group-kind source, one capture per member.
struct SceneItemCopyRecord
{
    SourceDefinitionRecord source;
    SceneItemRecord item;
    std::vector<SceneItemLayoutStateRecord> layout_states;
    std::vector<FilterNodeRecord> source_filters;
    std::vector<FilterNodeRecord> item_filters;
    std::vector<SceneItemCopyRecord> children;

    bool operator==(const SceneItemCopyRecord&) const = default;
};

// Captures the item with its source (less the settings that are never saved), layout
// states, filters and, for a group-kind source, its members in item order. `out` is
// written only on success.
CoreResult CaptureSceneItemCopy(const DomainSnapshot& snapshot, const SceneItemRecord& item, SceneItemCopyRecord& out);

// The captures of several items, each as CaptureSceneItemCopy gives it, from one pass
// over the items, one over the layout states and one over the filter nodes for them
// all. `out` gets one record per item, in order, and the result says whether that
// capture succeeded; a failed capture leaves its record empty.
std::vector<CoreResult> CaptureSceneItemCopies(const DomainSnapshot& snapshot,
                                               const std::vector<const SceneItemRecord*>& items,
                                               std::vector<SceneItemCopyRecord>& out);

} // namespace Orvex::Native::Core
