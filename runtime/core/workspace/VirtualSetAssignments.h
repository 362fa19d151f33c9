#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <map>
#include <set>
#include <string>

namespace Orvex::Native::Core::VirtualSets
{

// How layered sources route their scene items: the edit target (the owning layered
// item) of each routed item, and the items whose geometry belongs to a layer.
struct AssignmentRoutes
{
    std::map<std::wstring, std::wstring> editTargets;
    std::set<std::wstring> layerAssignedItems;
};

// The routes of the workspace. Without virtual set definitions no item is routed.
AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core::VirtualSets
