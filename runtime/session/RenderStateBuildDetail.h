#pragma once

// The working tables one render-state build shares between its steps. Built once per
// build from the working copy; every lookup by id goes through them, so each item
// costs a constant number of lookups. Views point into the working copy, which
// outlives the build.

#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/SceneItemNaturalExtent.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Runtime::RenderStateBuildDetail
{

template <typename Record> using IdIndex = std::unordered_map<std::wstring_view, const Record*>;

// What the id-keyed inputs of the build hold for one item id. Every item of the build
// reads them, and most inputs name only a few items (the layered ones), so they are
// resolved once per entry of each input instead of once per item and input.
struct ItemInputs
{
    const Core::SourcePresentationFlags* presentationFlags = nullptr;
    // Routed: the item is among the routes' locked items.
    bool locked = false;
    // The item whose placement the item takes.
    const std::wstring* placementTarget = nullptr;
    const std::wstring* mappedText = nullptr;
    const std::wstring* previewOrigin = nullptr;
    const std::wstring* presetText = nullptr;
    const std::vector<Graphics::SceneRenderFilterNode>* itemChain = nullptr;
    const std::vector<Graphics::SceneRenderFilterNode>* itemSourceChain = nullptr;
};

struct BuildContext
{
    BuildContext(const Core::DomainSnapshot& workingCopy, const RenderStateBuildInputs& buildInputs,
                 std::vector<Core::SourceGroups::GeometryPreview> editPreviews);

    const Core::DomainSnapshot& copy;
    const RenderStateBuildInputs& inputs;
    // The inputs' snapshot, or an empty one.
    const Core::SceneEditSnapshot& edit;

    SourceDefinitionIndex sources;
    // The first item showing a group, virtual set or multilayer source.
    IdIndex<Core::SceneItemRecord> ownerItems;
    // Item source id to the shared source id of the first item that names one.
    std::unordered_map<std::wstring_view, std::wstring_view> sharedSources;
    // Per item (by position in the working copy), the position of the first item with
    // its id: whatever is keyed by id is the same for every item of that id. Filled
    // while the items are indexed below, so it is declared first.
    std::vector<std::size_t> firstOfId;
    // The working copy's items by id; a key held by several items finds the first.
    Core::RecordIndex<Core::SceneItemRecord> itemPositions;
    // By first position.
    std::vector<ItemInputs> itemInputs;
    // Per item (by position), the first source with its source id, or null.
    std::vector<const Core::SourceDefinitionRecord*> itemSources;
    // Per layout id, the positions of its layout states in the working copy, in order.
    std::unordered_map<std::wstring_view, std::vector<std::size_t>> layoutStatePositions;
    // Visual filter chains by owner, each in filter node order.
    VisualFilterChainIndex chains;
    // The members of each group item, in workspace order.
    std::unordered_map<std::wstring_view, std::vector<const Core::SceneItemRecord*>> membersByGroup;
    // The items of each scene, in workspace order.
    std::unordered_map<std::wstring_view, std::vector<const Core::SceneItemRecord*>> itemsByScene;
    IdIndex<Core::SceneEditTransactionItem> transactionItems;
    // The geometry the running edit would give, by item id (first preview wins).
    std::vector<Core::SourceGroups::GeometryPreview> previewList;
    IdIndex<Core::SourceGroups::GeometryPreview> previews;
    // Source frame sizes as the graphics session knows them.
    Core::SourceGroups::FrameSizeCallback frameSize;

    SceneItemExtentLookups ExtentLookups() const { return {copy, sources, chains}; }
    // `item` is a record of the working copy (every item the build reads is).
    std::size_t FirstOfId(const Core::SceneItemRecord& item) const
    {
        return firstOfId[static_cast<std::size_t>(&item - copy.scene_items.data())];
    }
    const ItemInputs& InputsOf(const Core::SceneItemRecord& item) const { return itemInputs[FirstOfId(item)]; }
    const Core::SourceDefinitionRecord* SourceOf(const Core::SceneItemRecord& item) const
    {
        return itemSources[static_cast<std::size_t>(&item - copy.scene_items.data())];
    }

private:
    void IndexItemInputs();
};

// The entry of `map` for `key`, or null (also for a null map).
template <typename Map> const typename Map::mapped_type* Lookup(const Map* map, const std::wstring& key)
{
    if (map == nullptr)
    {
        return nullptr;
    }
    const auto found = map->find(key);
    return found == map->end() ? nullptr : &found->second;
}

template <typename Value>
const Value* Lookup(const std::unordered_map<std::wstring_view, Value>& map, std::wstring_view key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// The colour configuration of a layout's video colour profile; `missingKey` names the
// failure when no preset matches the profile.
RuntimeResult ResolveLayoutColor(const RenderStateBuildInputs& inputs, const Core::LayoutRecord& layout,
                                 std::wstring_view missingKey, Graphics::ResolvedLayoutRenderColorConfig& config);

// One render scene per scene and layout to build, in layout order.
RuntimeResult BuildRenderScenes(const BuildContext& context, Graphics::SceneRenderState& state);

// The multiviews, then the overlay and underlay channel layers.
RuntimeResult BuildMultiviewsAndChannelLayers(const BuildContext& context, Graphics::SceneRenderState& state);

} // namespace Orvex::Native::Runtime::RenderStateBuildDetail
