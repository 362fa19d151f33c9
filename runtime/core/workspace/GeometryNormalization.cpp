/*
 * Rewrites stored layout geometry in a snapshot for Draw items, dynamic media and text boxes, and
 * top-level items of centre-and-fit scenes. Each function first collects the items concerned,
 * returns early if there are none, then looks up item and layout for each layout state and changes
 * it in place. The lookup maps use string views into the snapshot as keys, so ids must not change
 * while they are in use; the passes write geometry fields only.
 */
#include "runtime/core/workspace/GeometryNormalization.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

struct LayoutSize
{
    double width;
    double height;
};

// A width or height of 0 is replaced by 1, which keeps scales and shrink factors derived from it
// from becoming 0. The keys view the layout ids, so the map must not outlive the snapshot.
std::unordered_map<std::wstring_view, LayoutSize> LayoutSizes(const DomainSnapshot& snapshot)
{
    std::unordered_map<std::wstring_view, LayoutSize> sizes;
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        sizes.emplace(layout.id, LayoutSize{layout.width == 0 ? 1.0 : static_cast<double>(layout.width),
                                            layout.height == 0 ? 1.0 : static_cast<double>(layout.height)});
    }
    return sizes;
}

// The items whose source matches, keyed by item id, with their source type.
template <typename Matches>
std::unordered_map<std::wstring_view, std::uint32_t> ItemsOfSources(const DomainSnapshot& snapshot, Matches matches)
{
    // Works in two passes, matching sources first and then the items that refer to them. An item
    // whose source is missing or does not match gets no entry.
    std::unordered_map<std::wstring_view, std::uint32_t> sources;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (matches(source.source_type_value))
        {
            sources.emplace(source.id, source.source_type_value);
        }
    }
    std::unordered_map<std::wstring_view, std::uint32_t> items;
    if (sources.empty())
    {
        return items;
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (const auto found = sources.find(item.source_id); found != sources.end())
        {
            items.emplace(item.id, found->second);
        }
    }
    return items;
}

} // namespace

void NormalizeDrawSourceLayoutGeometries(DomainSnapshot& snapshot)
{
    const auto items =
        ItemsOfSources(snapshot, [](std::uint32_t type) { return type == static_cast<std::uint32_t>(SourceType::Draw); });
    if (items.empty())
    {
        return;
    }
    const auto layouts = LayoutSizes(snapshot);
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        const auto layout = layouts.find(state.layout_id);
        if (layout == layouts.end() || !items.contains(state.scene_item_id))
        {
            continue;
        }
        state.alignment = kAlignmentTopLeft;
        state.x = 0;
        state.y = 0;
        // Scale carries the size itself here: a layout of 1920 by 1080 gives 1920 and 1080.
        state.scale_x = layout->second.width;
        state.scale_y = layout->second.height;
        state.rotation_degrees = 0;
        state.crop = DomainCrop{};
        state.bounds = DomainBounds{};
    }
}

// Changes the two scales only; position, alignment, rotation, crop and bounds stay as they were. A
// box that already fits is left alone and never enlarged.
void NormalizeDynamicMediaBoxLayoutGeometries(DomainSnapshot& snapshot)
{
    const auto items = ItemsOfSources(snapshot, [](std::uint32_t type) {
        return type == static_cast<std::uint32_t>(SourceType::DynamicMedia) ||
               type == static_cast<std::uint32_t>(SourceType::DynamicText);
    });
    if (items.empty())
    {
        return;
    }
    const auto layouts = LayoutSizes(snapshot);
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        const auto layout = layouts.find(state.layout_id);
        // The scales are divisors below, so values that are not finite or lie within 0.0001 of
        // zero are skipped.
        if (layout == layouts.end() || !items.contains(state.scene_item_id) || !std::isfinite(state.scale_x) ||
            !std::isfinite(state.scale_y) || std::abs(state.scale_x) < 0.0001 || std::abs(state.scale_y) < 0.0001)
        {
            continue;
        }
        // One factor for both axes keeps the proportions. In a 1920 by 1080 layout a box of 2400
        // by 900 gives the smallest of 1, 0.8 and 1.2, so it becomes 1920 by 720. The absolute
        // values let a negative scale keep its sign: -2400 becomes -1920.
        const double factor = std::min({1.0, layout->second.width / std::abs(state.scale_x),
                                        layout->second.height / std::abs(state.scale_y)});
        if (factor < 1.0)
        {
            state.scale_x *= factor;
            state.scale_y *= factor;
        }
    }
}

void NormalizeCenterAndFitSceneGeometries(DomainSnapshot& snapshot)
{
    std::unordered_set<std::wstring_view> scenes;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        if (scene.center_and_fit && scene.auto_arrange == 0)
        {
            scenes.insert(scene.id);
        }
    }
    if (scenes.empty())
    {
        return;
    }
    // Items are chosen by scene here, not by source kind; the type is needed only to pick the
    // scale at the end.
    std::unordered_map<std::wstring_view, std::uint32_t> sourceTypes;
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        sourceTypes.emplace(source.id, source.source_type_value);
    }
    std::unordered_map<std::wstring_view, std::uint32_t> items;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (!item.parent_group_item_id.empty() || !scenes.contains(item.scene_id))
        {
            continue;
        }
        // An item whose source cannot be found is left out, so its layout states keep their
        // geometry.
        if (const auto type = sourceTypes.find(item.source_id); type != sourceTypes.end())
        {
            items.emplace(item.id, type->second);
        }
    }
    const auto layouts = LayoutSizes(snapshot);
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        const auto layout = layouts.find(state.layout_id);
        const auto item = items.find(state.scene_item_id);
        if (layout == layouts.end() || item == items.end())
        {
            continue;
        }
        // Both cases get bounds of the layout's size and differ only in scale. In a 1280 by 720
        // layout a natural-size type gets 1 by 1, another type 1280 by 720.
        const bool natural = SourceTypeRegistry::UsesNaturalSizePlacement(item->second);
        state.x = 0;
        state.y = 0;
        state.rotation_degrees = 0;
        state.crop = DomainCrop{};
        state.alignment = kAlignmentTopLeft;
        state.bounds = DomainBounds{2, 0, layout->second.width, layout->second.height};
        state.scale_x = natural ? 1.0 : layout->second.width;
        state.scale_y = natural ? 1.0 : layout->second.height;
    }
}

} // namespace Orvex::Native::Core
