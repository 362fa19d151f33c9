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

// The settings holding a layered source's zoom-in and zoom-out content transitions.
inline constexpr wchar_t kContentZoomInTransition[] = L"layeredContentZoomInTransition";
inline constexpr wchar_t kContentZoomOutTransition[] = L"layeredContentZoomOutTransition";

// A virtual set or multilayer source, or a group made from a virtual set library entry.
bool IsLayeredSource(const SourceDefinitionRecord& source);

// A layer copy that belongs to one owner: it carries "multilayer.presetOwner" or
// "virtualSet.imageOwner".
bool IsPrivateLayerSource(const SourceDefinitionRecord& source);

// The routes of the workspace. Without virtual set definitions no item is routed.
AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core::VirtualSets
