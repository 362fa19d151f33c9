#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A layered source (a virtual set or a multilayer layout) sits in a scene as one item,
// the layered item; its layers are that item's direct children, each showing one input
// source. Another item of the scene showing the same source is the layer's asset item:
// the routes say which asset stands for which layer, where edits of an item go and which
// items' geometry the layered source drives.
namespace Orvex::Native::Core::VirtualSets
{

struct AssignmentRoutes
{
    // Every layer item of a layered item that is not a preset copy: its asset item, or
    // empty when the scene has none.
    std::unordered_map<std::wstring, std::wstring> LayerAssets;
    // Asset item: the one layer item it stands for.
    std::unordered_map<std::wstring, std::wstring> AssetLayers;
    // Items whose geometry a layered source drives: every routed layer item and the
    // asset items of multilayer layers.
    std::unordered_set<std::wstring> LockedItems;
    // Layer item of a virtual set: its asset item.
    std::unordered_map<std::wstring, std::wstring> VirtualSetLayers;
    // Asset items of virtual set layers that are effectively enabled and not locked.
    std::unordered_set<std::wstring> VisibleVirtualAssets;

    // An asset item of a virtual set layer that is not locked: edited itself.
    bool IsEditableVirtualAsset(const std::wstring& itemId) const;
    // Where an edit of the item goes: its layer for an asset item that is not an
    // editable virtual set asset, else the item itself.
    const std::wstring& EditTarget(const std::wstring& itemId) const;
    // Every id replaced by its edit target, repeats dropped (the first one stays).
    // Without asset items the list is left as it is.
    void RouteSelection(std::vector<std::wstring>& itemIds) const;
};

// A virtual set or multilayer source, or a group made from a virtual set library entry.
bool IsLayeredSource(const SourceDefinitionRecord& source);

// Multilayer: a multilayer source. Virtual set: a virtual set source, or a group made
// from a virtual set library entry.
bool MatchesKind(const SourceDefinitionRecord& source, Kind kind);

// A layer copy that belongs to one owner: it carries "multilayer.presetOwner" or
// "virtualSet.imageOwner".
bool IsPrivateLayerSource(const SourceDefinitionRecord& source);

// The routes of the workspace's layered sources; empty without any.
AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot);

// The asset items and the layers they stand for (the routes' AssetLayers) among one
// scene's items alone, as if the workspace held no other item.
std::unordered_map<std::wstring, std::wstring> ResolveSceneAssets(const DomainSnapshot& snapshot,
                                                                std::wstring_view sceneId);

// Whether the item's picture or geometry belongs to a layer: a layer item, an asset
// item or a locked item. Scene type rules leave such items alone.
bool IsLayerRouted(const AssignmentRoutes& routes, const std::wstring& itemId);

// Rewrites a throw-away copy of the workspace into its drawn form: the children of
// stacked layered items in reverse order within their span, routed items locked, asset
// items hidden (their picture shows through their layer) and layers shown only while
// their asset item is effectively enabled. `routes` come from the same content.
void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes);

} // namespace Orvex::Native::Core::VirtualSets
