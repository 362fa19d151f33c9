#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <cstddef>
#include <memory>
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

// The scene items the routes are resolved over, by position: each item's position by
// id and its parent's position (the item that holds its group id), built once. One index
// serves every pass over the same items, for example the routes and the drawn form of one
// render copy, as long as no item is added, removed or given another id or group in
// between (flags and display orders may change). The index of every item is built on
// first use, so a pass that finds no layered source costs nothing; an index is not
// shared between threads. It keeps pointers to the records: the vector must not
// reallocate while it is in use.
class SceneItemIndex
{
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Every item of the vector; positions are the vector's own.
    explicit SceneItemIndex(const std::vector<SceneItemRecord>& records);
    // The items of one scene alone, in vector order.
    SceneItemIndex(const std::vector<SceneItemRecord>& records, std::wstring_view sceneId);
    // The listed items of the vector alone, in list order, for a caller that has found
    // them already.
    SceneItemIndex(const std::vector<SceneItemRecord>& records, std::vector<const SceneItemRecord*> listed);
    ~SceneItemIndex();
    SceneItemIndex(const SceneItemIndex&) = delete;
    SceneItemIndex& operator=(const SceneItemIndex&) = delete;

    std::size_t Size() const { return Built().items.size(); }
    const SceneItemRecord& Item(std::size_t position) const { return *Built().items[position]; }
    // The first item with that id, or npos.
    std::size_t PositionOf(std::wstring_view id) const { return Built().positions.PositionOf(id); }
    // The position of the item's parent; npos without a group id or when no item holds it.
    std::size_t ParentOf(std::size_t position) const { return Built().parents[position]; }
    // An index of every item of `records` as the vector stood when it was made (same
    // storage, same size).
    bool IndexesAllOf(const std::vector<SceneItemRecord>& records) const noexcept;

private:
    struct IdOf
    {
        std::wstring_view operator()(const SceneItemRecord* item) const noexcept { return item->id; }
    };
    struct Table
    {
        explicit Table(std::vector<const SceneItemRecord*> list);
        std::vector<const SceneItemRecord*> items;
        RecordIndex<const SceneItemRecord*, IdOf> positions;
        std::vector<std::size_t> parents;
    };
    const Table& Built() const;

    const std::vector<SceneItemRecord>* records_;
    const SceneItemRecord* data_;
    std::size_t size_;
    bool whole_;
    mutable std::unique_ptr<Table> table_;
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
// The same over an index of every item of the snapshot; an index of anything else is
// not used (the routes are resolved as above).
AssignmentRoutes ResolveAssignments(const DomainSnapshot& snapshot, const SceneItemIndex& items);

// The asset items and the layers they stand for (the routes' AssetLayers) among one
// scene's items alone, as if the workspace held no other item.
std::unordered_map<std::wstring, std::wstring> ResolveSceneAssets(const DomainSnapshot& snapshot,
                                                                std::wstring_view sceneId);
// The same over the scene's items found by the caller: every item of the snapshot with
// that scene id, in workspace order.
std::unordered_map<std::wstring, std::wstring> ResolveSceneAssets(const DomainSnapshot& snapshot,
                                                                std::vector<const SceneItemRecord*> sceneItems);

// Whether the item's picture or geometry belongs to a layer: a layer item, an asset
// item or a locked item. Scene type rules leave such items alone.
bool IsLayerRouted(const AssignmentRoutes& routes, const std::wstring& itemId);

// Rewrites a throw-away copy of the workspace into its drawn form: the children of
// stacked layered items in reverse order within their span, routed items locked, asset
// items hidden (their picture shows through their layer) and layers shown only while
// their asset item is effectively enabled. `routes` come from the same content.
void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes);
// The same with the index the routes were resolved over; an index that does not cover
// every item of the snapshot is not used.
void ProjectLayeredSources(DomainSnapshot& snapshot, const AssignmentRoutes& routes, const SceneItemIndex& items);

} // namespace Orvex::Native::Core::VirtualSets
