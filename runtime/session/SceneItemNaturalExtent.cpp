#include "runtime/session/SceneItemNaturalExtent.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/composition/VisualExtentMeasurement.h"
#include "runtime/session/RenderStateRefresh.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr wchar_t kEdgeReferenceKey[] = L"filters.visual.edgeReference";

bool IsVisualFilterKind(const std::wstring& kind)
{
    const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(kind);
    return filter && filter->domain == Core::FilterProcessingDomain::Visual;
}

bool DrawsItsGroupContent(std::uint32_t sourceType) noexcept
{
    return sourceType == static_cast<std::uint32_t>(Core::SourceType::Group) ||
           sourceType == static_cast<std::uint32_t>(Core::SourceType::VirtualSet) ||
           sourceType == static_cast<std::uint32_t>(Core::SourceType::Multilayer);
}

std::wstring NestedSceneId(const Core::SourceDefinitionRecord& source)
{
    if (source.source_type_value != static_cast<std::uint32_t>(Core::SourceType::Scene))
    {
        return {};
    }
    const auto setting = std::find_if(source.settings.begin(), source.settings.end(),
                                      [](const Core::SourceSettingRecord& candidate) { return candidate.key == L"sceneId"; });
    return setting != source.settings.end() && setting->value.kind == Core::SettingValueKind::Text
               ? setting->value.textValue
               : std::wstring{};
}

// The edges the item's filters are measured against.
std::wstring_view ItemEdgeReference(const Core::DomainSnapshot& domain, const Core::SceneItemRecord& item,
                                    const Core::SourceDefinitionRecord& source)
{
    if (item.visual_filter_solo)
    {
        return item.solo_original_filter_edges ? L"original" : L"current";
    }
    const auto shared = std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                     [&](const Core::SourceDefinitionRecord& candidate) {
                                         return !item.shared_source_id.empty() && candidate.id == item.shared_source_id;
                                     });
    return VisualFilterEdgeReference(shared != domain.source_definitions.end() ? *shared : source);
}

} // namespace

Core::SourceGroups::FrameSizeCallback SourceGroupFrameDimensions(const Graphics::GraphicsSession* graphics)
{
    return [graphics](std::wstring_view sourceId) -> std::pair<std::uint32_t, std::uint32_t> {
        if (graphics == nullptr)
        {
            return {0, 0};
        }
        const std::uint64_t packed = graphics->SourceVideoDimensions(std::wstring(sourceId));
        return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed & 0xFFFFFFFFu)};
    };
}

std::pair<double, double> ResolveSceneItemNaturalExtent(const Core::DomainSnapshot& domain,
                                                        const Core::LayoutRecord& layout,
                                                        const Core::SceneItemRecord& item,
                                                        const Core::SourceDefinitionRecord& source,
                                                        const Graphics::GraphicsSession* graphics,
                                                        std::pair<double, double>* baseExtent)
{
    const Core::SourceGroups::FrameSizeCallback frameSize = SourceGroupFrameDimensions(graphics);
    std::pair<double, double> base = Core::SourceGroups::NaturalExtent(domain, layout.id, item, frameSize);
    if (DrawsItsGroupContent(source.source_type_value))
    {
        const Core::SourceGroups::Rect bounds = Core::SourceGroups::ResolveContentBounds(domain, layout.id, item.id, frameSize);
        base = {bounds.width, bounds.height};
    }
    if (baseExtent != nullptr)
    {
        *baseExtent = base;
    }

    Graphics::SceneRenderSource renderSource;
    renderSource.id = source.id;
    renderSource.sourceType = static_cast<std::int32_t>(source.source_type_value);
    renderSource.displayedSceneId = NestedSceneId(source);
    Graphics::SceneRenderSourceSetting edges;
    edges.key = kEdgeReferenceKey;
    edges.kind = Graphics::SceneRenderValueText;
    edges.textValue = std::wstring(ItemEdgeReference(domain, item, source));
    renderSource.settings.push_back(std::move(edges));

    Graphics::SceneRenderItem renderItem;
    renderItem.id = item.id;
    renderItem.visualFilterSolo = item.visual_filter_solo;
    renderItem.soloOriginalFilterEdges = item.solo_original_filter_edges;
    const auto state = std::find_if(domain.scene_item_layout_states.begin(), domain.scene_item_layout_states.end(),
                                    [&](const Core::SceneItemLayoutStateRecord& candidate) {
                                        return candidate.layout_id == layout.id && candidate.scene_item_id == item.id;
                                    });
    if (state != domain.scene_item_layout_states.end())
    {
        renderItem.cropLeft = state->crop.left;
        renderItem.cropTop = state->crop.top;
        renderItem.cropRight = state->crop.right;
        renderItem.cropBottom = state->crop.bottom;
    }

    const std::wstring& filterSourceId = item.shared_source_id.empty() ? item.source_id : item.shared_source_id;
    std::vector<Graphics::SceneRenderFilterNode> sceneChain;
    for (const Core::FilterNodeRecord& node : domain.filter_nodes)
    {
        if (!IsVisualFilterKind(node.node_kind))
        {
            continue;
        }
        if (!item.visual_filter_solo && node.owner_kind == Core::FilterNodeOwnerKinds::Source &&
            node.owner_id == filterSourceId)
        {
            renderSource.filters.push_back(ToGraphicsFilterNode(node));
        }
        else if (item.visual_filter_solo && node.owner_kind == Core::FilterNodeOwnerKinds::SceneItemAsSource &&
                 node.owner_id == item.id)
        {
            renderSource.filters.push_back(ToGraphicsFilterNode(node));
        }
        else if (node.owner_kind == Core::FilterNodeOwnerKinds::SceneItem && node.owner_id == item.id)
        {
            renderItem.filters.push_back(ToGraphicsFilterNode(node));
        }
        else if (!item.visual_filter_solo && !renderSource.displayedSceneId.empty() &&
                 node.owner_kind == Core::FilterNodeOwnerKinds::Scene && node.owner_id == renderSource.displayedSceneId)
        {
            sceneChain.push_back(ToGraphicsFilterNode(node));
        }
    }
    return Graphics::FilterComposition::MeasureSceneItemVisualExtent(renderSource, renderItem, sceneChain, base.first,
                                                                     base.second, layout.width, layout.height);
}

std::vector<Core::SceneEditItemExtent> BuildSceneEditItemExtents(const Core::DomainSnapshot& domain,
                                                                 const std::wstring& sceneIdOrName,
                                                                 const std::wstring& layoutId,
                                                                 const Graphics::GraphicsSession* graphics,
                                                                 const std::wstring& onlyItemId)
{
    const auto collection = std::find_if(domain.collections.begin(), domain.collections.end(),
                                         [](const Core::CollectionRecord& candidate) { return candidate.is_active; });
    const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(), [&](const Core::SceneRecord& candidate) {
        return candidate.id == sceneIdOrName ||
               (collection != domain.collections.end() && candidate.collection_id == collection->id &&
                candidate.name == sceneIdOrName);
    });
    if (scene == domain.scenes.end())
    {
        return {};
    }
    const auto layout = std::find_if(domain.layouts.begin(), domain.layouts.end(), [&](const Core::LayoutRecord& candidate) {
        return candidate.id == layoutId && candidate.collection_id == scene->collection_id;
    });
    if (layout == domain.layouts.end())
    {
        return {};
    }
    std::vector<Core::SceneEditItemExtent> extents;
    for (const Core::SceneItemRecord& item : domain.scene_items)
    {
        if (item.scene_id != scene->id || (!onlyItemId.empty() && item.id != onlyItemId))
        {
            continue;
        }
        const auto source = std::find_if(domain.source_definitions.begin(), domain.source_definitions.end(),
                                         [&](const Core::SourceDefinitionRecord& candidate) {
                                             return candidate.id == item.source_id;
                                         });
        if (source == domain.source_definitions.end())
        {
            continue;
        }
        const auto [width, height] = ResolveSceneItemNaturalExtent(domain, *layout, item, *source, graphics);
        extents.push_back(Core::SceneEditItemExtent{item.id, width, height});
    }
    return extents;
}

} // namespace Orvex::Native::Runtime
