#pragma once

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

} // namespace Orvex::Native::Core
