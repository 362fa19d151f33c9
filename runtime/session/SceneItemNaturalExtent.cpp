/*
 * Computes the size a scene item covers in a layout in two stages: a base size from the content
 * bounds of a group or the source's own size, then the size left after the visual filter chains
 * that apply to the item. ResolveSceneItemNaturalExtent does this for one item, while
 * BuildSceneEditItemExtents indexes sources, chains and layout states once and runs the same
 * stages over a scene. The indexes hold string views and pointers into the domain snapshot, so the
 * snapshot must stay alive and unmodified while they are in use. Missing records lead to defaults
 * or omitted items rather than errors.
 */
#include "runtime/session/SceneItemNaturalExtent.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/VisualExtentMeasurement.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/session/RenderStateRefresh.h"

#include <algorithm>
#include <unordered_map>

namespace Orvex::Native::Runtime
{

namespace
{

// Key of the one setting MeasureSceneItemFilteredExtent puts on the render source it builds; its
// value is the text ItemEdgeReference returns.
constexpr wchar_t kEdgeReferenceKey[] = L"filters.visual.edgeReference";

// A kind the catalogue does not know gives a null record and counts as not visual, so
// IndexVisualFilterChains drops its nodes.
bool IsVisualFilterKind(const std::wstring& kind)
{
    const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(kind);
    return filter && filter->domain == Core::FilterProcessingDomain::Visual;
}

// The scene a scene source shows. Empty for other source types and when the first `sceneId`
// setting is missing or not text; the caller reads empty as "no nested scene filters".
std::wstring NestedSceneId(const Core::SourceDefinitionRecord& source)
{
    if (source.source_type_value != static_cast<std::uint32_t>(Core::SourceType::Scene))
    {
        return {};
    }
    const auto setting = std::find_if(source.settings.begin(), source.settings.end(),
                                      [](const Core::SourceSettingRecord& candidate) { return candidate.key == L"sceneId"; });
    // The kind is checked first, so a `sceneId` stored as another kind counts as absent instead of
    // lending whatever its text field holds.
    return setting != source.settings.end() && setting->value.kind == Core::SettingValueKind::Text
               ? setting->value.textValue
               : std::wstring{};
}

// The edges the item's filters are measured against.
std::wstring_view ItemEdgeReference(const SourceDefinitionIndex& sources, const Core::SceneItemRecord& item,
                                    const Core::SourceDefinitionRecord& source)
{
    // A solo item decides by its own flag alone; neither its source's nor a shared source's edge
    // setting is consulted.
    if (item.visual_filter_solo)
    {
        return item.solo_original_filter_edges ? L"original" : L"current";
    }
    // A shared source takes precedence over the item's own. When the shared id is empty or no
    // source has it, the edge reference comes from `source`.
    const auto shared = item.shared_source_id.empty() ? sources.end() : sources.find(item.shared_source_id);
    return VisualFilterEdgeReference(shared != sources.end() ? *shared->second : source);
}

// Returns a pointer into the index, valid only while that index lives unchanged. Null means the
// owner has no visual filter: entries are created when a first node is added, so a chain that is
// found is never empty.
const std::vector<Graphics::SceneRenderFilterNode>* ChainOf(const VisualFilterChains& chains, std::wstring_view owner)
{
    const auto found = chains.find(owner);
    return found == chains.end() ? nullptr : &found->second;
}

SourceDefinitionIndex IndexSources(const Core::DomainSnapshot& domain)
{
    SourceDefinitionIndex sources;
    sources.reserve(domain.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        // The first record of an id wins; a later record with the same id is ignored.
        sources.try_emplace(source.id, &source);
    }
    return sources;
}

// Scans all layout states for one item, which suits a single measurement;
// BuildSceneEditItemExtents builds a map instead. The first matching state wins, and null means
// the item has none in this layout.
const Core::SceneItemLayoutStateRecord* StoredState(const Core::DomainSnapshot& domain, const Core::LayoutRecord& layout,
                                                    const Core::SceneItemRecord& item)
{
    const auto state = std::find_if(domain.scene_item_layout_states.begin(), domain.scene_item_layout_states.end(),
                                    [&](const Core::SceneItemLayoutStateRecord& candidate) {
                                        return candidate.layout_id == layout.id && candidate.scene_item_id == item.id;
                                    });
    return state == domain.scene_item_layout_states.end() ? nullptr : &*state;
}

} // namespace

Core::SourceGroups::FrameSizeCallback SourceGroupFrameDimensions(const Graphics::GraphicsSession* graphics)
{
    // The callback keeps the raw session pointer, so it must not be called after the session is
    // gone.
    return [graphics](std::wstring_view sourceId) -> std::pair<std::uint32_t, std::uint32_t> {
        if (graphics == nullptr)
        {
            return {0, 0};
        }
        const std::uint64_t packed = graphics->SourceVideoDimensions(std::wstring(sourceId));
        // Width is in the upper 32 bits and height in the lower: 0x0000078000000438 unpacks to
        // 1920 by 1080.
        return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed & 0xFFFFFFFFu)};
    };
}

bool MeasuresGroupContent(const Core::SourceDefinitionRecord& source) noexcept
{
    const auto type = static_cast<Core::SourceType>(source.source_type_value);
    return type == Core::SourceType::Group || type == Core::SourceType::VirtualSet ||
           type == Core::SourceType::Multilayer;
}

// One pass sorts the nodes into a chain per owner, a second puts each chain into render order. The
// map keys view the nodes' `owner_id` texts, so the index must not outlive `domain`.
VisualFilterChainIndex IndexVisualFilterChains(const Core::DomainSnapshot& domain)
{
    VisualFilterChainIndex index;
    // Nodes of one kind share a catalogue entry; look each kind up once.
    std::unordered_map<std::wstring_view, bool> visualKinds;
    for (const Core::FilterNodeRecord& node : domain.filter_nodes)
    {
        VisualFilterChains* chains = nullptr;
        switch (node.owner_kind)
        {
        case Core::FilterNodeOwnerKinds::Source:
            chains = &index.sources;
            break;
        case Core::FilterNodeOwnerKinds::SceneItem:
            chains = &index.items;
            break;
        case Core::FilterNodeOwnerKinds::Scene:
            chains = &index.scenes;
            break;
        case Core::FilterNodeOwnerKinds::SceneItemAsSource:
            chains = &index.itemSources;
            break;
        default:
            // This goes on to the next node, so `chains` is not null below the switch.
            continue; // audio owners
        }
        // `added` is true only for the first node of a kind, which is when the catalogue is asked.
        // Forty nodes of three kinds cost three catalogue lookups.
        auto [kind, added] = visualKinds.try_emplace(node.node_kind);
        if (added)
        {
            kind->second = IsVisualFilterKind(node.node_kind);
        }
        // The owner's entry is created only for a visual node. ChainOf relies on this to report an
        // owner with nothing but other filters as having no chain.
        if (kind->second)
        {
            (*chains)[node.owner_id].push_back(ToGraphicsFilterNode(node));
        }
    }
    // Sorting waits until every node is in place, since nodes arrive in domain order, which need
    // not be the order in which they run.
    for (VisualFilterChains* chains : {&index.sources, &index.items, &index.scenes, &index.itemSources})
    {
        for (auto& [owner, nodes] : *chains)
        {
            std::sort(nodes.begin(), nodes.end(),
                      [](const Graphics::SceneRenderFilterNode& a, const Graphics::SceneRenderFilterNode& b) {
                          return Graphics::FilterNodeComesBefore(a, b);
                      });
        }
    }
    return index;
}

std::pair<double, double> SceneItemBaseExtent(const Core::DomainSnapshot& domain, const Core::LayoutRecord& layout,
                                              const Core::SceneItemRecord& item,
                                              const Core::SourceDefinitionRecord& source,
                                              const Core::SourceGroups::FrameSizeCallback& frameSize)
{
    if (MeasuresGroupContent(source))
    {
        // The bounds belong to this item in this layout, hence the ids. Only their size is used;
        // the position of the rectangle is dropped.
        const Core::SourceGroups::Rect bounds = Core::SourceGroups::ResolveContentBounds(domain, layout.id, item.id, frameSize);
        return {bounds.width, bounds.height};
    }
    return Core::SourceGroups::NaturalExtent(&layout, source, frameSize);
}

// Builds a temporary render source and render item holding just the ids, the edge setting, the
// filters and the crops, and lets the composition code measure them. The chains are copied out of
// the index, which stays untouched and can serve the next item.
std::pair<double, double> MeasureSceneItemFilteredExtent(const SceneItemExtentLookups& lookups,
                                                         const Core::LayoutRecord& layout,
                                                         const Core::SceneItemRecord& item,
                                                         const Core::SourceDefinitionRecord& source,
                                                         const Core::SceneItemLayoutStateRecord* state,
                                                         std::pair<double, double> base)
{
    const VisualFilterChainIndex& chains = lookups.chains;
    const bool solo = item.visual_filter_solo;
    // In solo mode the item's own source chain stands in for its source's and the nested
    // scene's filters.
    const std::vector<Graphics::SceneRenderFilterNode>* sourceChain =
        solo ? ChainOf(chains.itemSources, item.id)
             : ChainOf(chains.sources, item.shared_source_id.empty() ? item.source_id : item.shared_source_id);
    // The item's own chain applies with and without solo; solo only replaces the source chain and
    // drops the nested scene's.
    const std::vector<Graphics::SceneRenderFilterNode>* itemChain = ChainOf(chains.items, item.id);
    std::wstring nestedSceneId = NestedSceneId(source);
    const std::vector<Graphics::SceneRenderFilterNode>* sceneChain =
        solo || nestedSceneId.empty() ? nullptr : ChainOf(chains.scenes, nestedSceneId);
    // Crops matter only together with filters: without a chain `base` is returned as it came, even
    // if `state` has crops.
    if (sourceChain == nullptr && itemChain == nullptr && sceneChain == nullptr)
    {
        return base; // nothing can change the outline
    }

    Graphics::SceneRenderSource renderSource;
    renderSource.id = source.id;
    renderSource.sourceType = static_cast<std::int32_t>(source.source_type_value);
    // The id may be moved away here because the scene chain has already been looked up, and that
    // pointer refers to the index rather than to this string.
    renderSource.displayedSceneId = std::move(nestedSceneId);
    Graphics::SceneRenderSourceSetting edges;
    edges.key = kEdgeReferenceKey;
    edges.kind = Graphics::SceneRenderValueText;
    edges.textValue = std::wstring(ItemEdgeReference(lookups.sources, item, source));
    renderSource.settings.push_back(std::move(edges));
    if (sourceChain != nullptr)
    {
        renderSource.filters = *sourceChain;
    }

    Graphics::SceneRenderItem renderItem;
    renderItem.id = item.id;
    renderItem.visualFilterSolo = item.visual_filter_solo;
    renderItem.soloOriginalFilterEdges = item.solo_original_filter_edges;
    // Without a stored state the crop fields keep the defaults of a new render item.
    if (state != nullptr)
    {
        renderItem.cropLeft = state->crop.left;
        renderItem.cropTop = state->crop.top;
        renderItem.cropRight = state->crop.right;
        renderItem.cropBottom = state->crop.bottom;
    }
    if (itemChain != nullptr)
    {
        renderItem.filters = *itemChain;
    }
    // A named empty chain lets the conditional below yield a reference in both cases, so the
    // nested scene's chain is not copied.
    static const std::vector<Graphics::SceneRenderFilterNode> kNoChain;
    return Graphics::FilterComposition::MeasureSceneItemVisualExtent(renderSource, renderItem,
                                                                     sceneChain != nullptr ? *sceneChain : kNoChain,
                                                                     base.first, base.second, layout.width,
                                                                     layout.height);
}

std::pair<double, double> ResolveSceneItemNaturalExtent(const Core::DomainSnapshot& domain,
                                                        const Core::LayoutRecord& layout,
                                                        const Core::SceneItemRecord& item,
                                                        const Core::SourceDefinitionRecord& source,
                                                        const Graphics::GraphicsSession* graphics,
                                                        std::pair<double, double>* baseExtent)
{
    const std::pair<double, double> base = SceneItemBaseExtent(domain, layout, item, source, SourceGroupFrameDimensions(graphics));
    // The base is handed out before filters are measured, so a caller can compare both sizes from
    // one call.
    if (baseExtent != nullptr)
    {
        *baseExtent = base;
    }
    // Both indexes cover the whole domain although one item is measured. For many items, build
    // them once as BuildSceneEditItemExtents does.
    const SourceDefinitionIndex sources = IndexSources(domain);
    const VisualFilterChainIndex chains = IndexVisualFilterChains(domain);
    return MeasureSceneItemFilteredExtent(SceneItemExtentLookups{domain, sources, chains}, layout, item, source,
                                          StoredState(domain, layout, item), base);
}

std::vector<Core::SceneEditItemExtent> BuildSceneEditItemExtents(const Core::DomainSnapshot& domain,
                                                                 const std::wstring& sceneIdOrName,
                                                                 const std::wstring& layoutId,
                                                                 const Graphics::GraphicsSession* graphics,
                                                                 const std::wstring& onlyItemId)
{
    // The active collection serves only to match a scene by name. Without one, only a scene id can
    // match.
    const auto collection = std::find_if(domain.collections.begin(), domain.collections.end(),
                                         [](const Core::CollectionRecord& candidate) { return candidate.is_active; });
    // Scenes are tried in domain order and the first that matches by id or by name wins. An id
    // matches in any collection, a name only in the active one.
    const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(), [&](const Core::SceneRecord& candidate) {
        return candidate.id == sceneIdOrName ||
               (collection != domain.collections.end() && candidate.collection_id == collection->id &&
                candidate.name == sceneIdOrName);
    });
    if (scene == domain.scenes.end())
    {
        return {};
    }
    // The layout must belong to the scene's collection; a layout with the right id in another
    // collection gives an empty result.
    const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(), [&](const Core::LayoutRecord& candidate) {
        return candidate.id == layoutId && candidate.collection_id == scene->collection_id;
    });
    if (layout == domain.layouts.end())
    {
        return {};
    }
    const SourceDefinitionIndex sources = IndexSources(domain);
    const VisualFilterChainIndex chains = IndexVisualFilterChains(domain);
    const SceneItemExtentLookups lookups{domain, sources, chains};
    std::unordered_map<std::wstring_view, const Core::SceneItemLayoutStateRecord*> states;
    for (const Core::SceneItemLayoutStateRecord& state : domain.scene_item_layout_states)
    {
        // Only this layout's states are indexed, and the first state of an item wins, as in
        // StoredState.
        if (state.layout_id == layout->id)
        {
            states.try_emplace(state.scene_item_id, &state);
        }
    }
    const Core::SourceGroups::FrameSizeCallback frameSize = SourceGroupFrameDimensions(graphics);
    std::vector<Core::SceneEditItemExtent> extents;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        // An empty `onlyItemId` lets every item of the scene through.
        if (item.scene_id != scene->id || (!onlyItemId.empty() && item.id != onlyItemId))
        {
            continue;
        }
        // The base size comes from the item's `source_id`; a shared source affects only the
        // filters and their edge reference.
        const auto source = sources.find(item.source_id);
        if (source == sources.end())
        {
            continue;
        }
        const auto state = states.find(item.id);
        const auto [width, height] = MeasureSceneItemFilteredExtent(
            lookups, *layout, item, *source->second, state == states.end() ? nullptr : state->second,
            SceneItemBaseExtent(domain, *layout, item, *source->second, frameSize));
        // Items are appended as the domain lists them, so the result keeps model order.
        extents.push_back(Core::SceneEditItemExtent{item.id, width, height});
    }
    return extents;
}

} // namespace Orvex::Native::Runtime
