#pragma once

// Which filter node a quick source control drives: the room echo and echo controls of
// an audio input, the zoom, frame style and colour correction of a scene item. The
// control edits one node per target without knowing whether it exists yet.

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Fills `node` with the node the control means: the best existing node of that filter
// on the target's chain, or a new node (empty id) with the filter's default parameters.
// Audio controls target an audio input id (owner kind 4); visual ones a scene item,
// whose own chain (owner kind 6) is used when its visual filters are solo, else its
// source's (owner kind 1).
CoreResult ResolveQuickSourceFilter(const DomainSnapshot& domain, std::wstring_view targetId,
                                    std::wstring_view filterKind, FilterNodeRecord& node);

} // namespace Orvex::Native::Core
