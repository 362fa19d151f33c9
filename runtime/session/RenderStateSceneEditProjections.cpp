/*
 * Adjusts a workspace and an edit snapshot in place to show scene edits and automatic arrangement.
 * The size preview carries a drag's proposed source dimensions into the workspace and reconciles
 * what depends on them. The arrangement picks scenes, then their eligible items, then groups the
 * layout states by scene and layout and overwrites position and bounds in each group. The last
 * function reduces the edit selection to what may stay selected in a locked preview. Sources and
 * items are matched by id, and an id that is not found is skipped without an error.
 */
#include "runtime/session/RenderStateSceneEditProjections.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/AutoArrangement.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::DomainSnapshot;
using Core::SceneItemLayoutStateRecord;
using Core::SceneItemRecord;
using Core::SceneRecord;
using Core::SourceDefinitionRecord;

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Pairs an item, which gives the order, with the layout state to be written. Both point into the
// workspace vectors, so those must not grow or shrink while entries exist.
struct ArrangedEntry
{
    const SceneItemRecord* item;
    SceneItemLayoutStateRecord* state;
};

// Greater display order first; equal orders by id, a prefix before its extensions.
bool ArrangementOrder(const ArrangedEntry& left, const ArrangedEntry& right)
{
    if (left.item->display_order != right.item->display_order)
    {
        return left.item->display_order > right.item->display_order;
    }
    return left.item->id < right.item->id;
}

bool IsArrangedScene(const SceneRecord& scene, std::wstring_view sceneFilter)
{
    // An empty filter lets every scene with automatic arrangement through.
    return (sceneFilter.empty() || scene.id == sceneFilter) && Core::HasSceneAutoArrangement(scene);
}

// Mode 1 puts all items in one row and mode 2 in one column; any other mode uses the smallest
// square grid that holds them. For 5 items the root is cut to 2, 2 x 2 is too small, and the
// result is 3.
std::size_t ColumnCount(std::uint32_t mode, std::size_t count)
{
    switch (mode)
    {
    case 1:
        return count;
    case 2:
        return 1;
    default:
    {
        auto columns = static_cast<std::size_t>(std::sqrt(static_cast<double>(count)));
        while (columns * columns < count)
        {
            ++columns;
        }
        return std::max<std::size_t>(columns, 1);
    }
    }
}

void Arrange(std::vector<ArrangedEntry>& entries, const SceneRecord& scene, double width, double height)
{
    std::sort(entries.begin(), entries.end(), ArrangementOrder);
    const std::size_t n = entries.size();
    const std::size_t columns = ColumnCount(scene.auto_arrange, n);
    // Rounds up, so 5 items in 3 columns give (5 + 2) / 3 = 2 rows. Groups exist only once an
    // entry is added, so neither count is zero.
    const std::size_t rows = (n + columns - 1) / columns;
    const double c = static_cast<double>(columns);
    const double r = static_cast<double>(rows);

    // Limits the margin so that each cell keeps at least one unit per side where the layout allows
    // it. For 1920 x 1080 with 3 columns and 2 rows the limit is min(958.5, 539) = 539; a set
    // margin of 10 stays and gives cells of about 633.3 x 530.
    double margin = std::min((width - c) / 2.0, (height - r) / 2.0);
    margin = std::min(std::max(margin, 0.0), static_cast<double>(scene.auto_arrange_margin));
    const double cellWidth = (width - 2.0 * margin) / c;
    const double cellHeight = (height - 2.0 * margin) / r;
    // The same limit for the padding, taken from the shorter cell side: 530 allows at most 264.5.
    double padding = (std::min(cellWidth, cellHeight) - 1.0) / 2.0;
    padding = std::min(std::max(padding, 0.0), static_cast<double>(scene.auto_arrange_padding));
    // Two neighbours each give half, so the gap between them equals the full padding found at the
    // outer edges.
    const double inner = padding / 2.0;

    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t row = i / columns;
        const std::size_t col = i % columns;
        const std::size_t inRow = std::min(n - row * columns, columns);
        // Centres a short last row: with 5 items in 3 columns it holds 2, so both move right by
        // half a cell.
        const double shift = static_cast<double>(columns - inRow) / 2.0;
        const double left = col == 0 ? padding : inner;
        const double top = row == 0 ? padding : inner;
        // Compares with the items in this row and not with the column count, so the last item of a
        // short row also gets the full outer padding.
        const double right = col + 1 == inRow ? padding : inner;
        const double bottom = row + 1 == rows ? padding : inner;

        SceneItemLayoutStateRecord& state = *entries[i].state;
        // The centre of the padded area, not of the cell: with 8 on the left and 4 on the right it
        // lies 2 to the right of the cell's centre.
        state.x = margin + (static_cast<double>(col) + shift + 0.5) * cellWidth + (left - right) / 2.0;
        state.y = margin + (static_cast<double>(row) + 0.5) * cellHeight + (top - bottom) / 2.0;
        state.alignment = 0;
        state.bounds.type = 2;
        state.bounds.alignment = 0;

        // The largest box of the area's shape, turned with the item, that fits the area.
        const double areaWidth = cellWidth - left - right;
        const double areaHeight = cellHeight - top - bottom;
        // The item's rotation is kept; only the box is fitted to it.
        const double angle = state.rotation_degrees * kRadiansPerDegree;
        const double cs = std::abs(std::cos(angle));
        const double sn = std::abs(std::sin(angle));
        // Past 45 degrees the sides are swapped, so the turned box follows the area's shape. For
        // an area of 200 x 100 at 90 degrees, w is 100 and h is 200, the factor is 1, and the
        // turned box fills the area.
        const double w = cs >= sn ? areaWidth : areaHeight;
        const double h = cs >= sn ? areaHeight : areaWidth;
        // The divisors are the width and height that the turned box takes up; the smaller ratio
        // makes both fit.
        const double factor = std::min(areaWidth / (w * cs + h * sn), areaHeight / (w * sn + h * cs));
        state.bounds.width = w * factor;
        state.bounds.height = h * factor;
    }
}

} // namespace

void ApplySourceSizePreview(DomainSnapshot& workspace, const Core::SceneEditSnapshot& edit)
{
    // Outside a move or transform drag the workspace keeps its stored sizes.
    if (!edit.moveActive && !edit.transformDragActive)
    {
        return;
    }
    for (const Core::SceneEditTransactionItem& item : edit.transactionItems)
    {
        // Only a drag in source size mode carries the source it resizes.
        if (!item.sourceDefinition || item.sourceSettingsPreview.empty())
        {
            continue;
        }
        const auto found = std::find_if(
            workspace.source_definitions.begin(), workspace.source_definitions.end(),
            [&](const SourceDefinitionRecord& source) { return source.id == item.sourceDefinition->id; });
        if (found == workspace.source_definitions.end())
        {
            continue;
        }
        SourceDefinitionRecord& source = *found;
        const auto current = Core::SourceDimensions::Read(source);
        // The preview settings go into a copy, so both sizes are read by the same rules. Only
        // width and height are then carried over; other previewed settings stay out of the
        // workspace.
        SourceDefinitionRecord proposedSource = source;
        proposedSource.settings = item.sourceSettingsPreview;
        const auto proposed = Core::SourceDimensions::Read(proposedSource);
        if (!current || !proposed)
        {
            continue;
        }
        // Copied before the sizes are applied, because the reconciliation is given the source as
        // it was.
        const SourceDefinitionRecord previous = source;
        Core::SourceDimensions::Apply(*current, proposed->width, proposed->height, source.settings);
        Core::SourceGroups::ReconcileConfiguredSourceDimensions(workspace, previous, {});
    }
}

void ProjectSceneAutoArrangement(DomainSnapshot& workspace, std::wstring_view sceneFilter,
                                 std::wstring_view layoutFilter)
{
    // The keys are views of ids inside the workspace. They stay valid because this function writes
    // only to layout states and never to ids.
    std::unordered_map<std::wstring_view, const SceneRecord*> scenes;
    for (const SceneRecord& scene : workspace.scenes)
    {
        if (IsArrangedScene(scene, sceneFilter))
        {
            scenes.emplace(scene.id, &scene);
        }
    }
    if (scenes.empty())
    {
        return;
    }
    std::unordered_map<std::wstring_view, const SourceDefinitionRecord*> sources;
    sources.reserve(workspace.source_definitions.size());
    for (const SourceDefinitionRecord& source : workspace.source_definitions)
    {
        sources.emplace(source.id, &source);
    }
    std::unordered_map<std::wstring_view, const SceneItemRecord*> items;
    for (const SceneItemRecord& item : workspace.scene_items)
    {
        // Disabled items and items inside a group take no cell, so the remaining items close up.
        if (!item.is_enabled || !item.parent_group_item_id.empty() || !scenes.contains(item.scene_id))
        {
            continue;
        }
        const auto source = sources.find(item.source_id);
        if (source != sources.end() && Core::IsAutoArrangeControlledSource(*source->second))
        {
            items.emplace(item.id, &item);
        }
    }
    if (items.empty())
    {
        return;
    }
    // Keyed by scene id and layout id; each group is laid out on its own.
    std::map<std::pair<std::wstring_view, std::wstring_view>, std::vector<ArrangedEntry>> groups;
    for (SceneItemLayoutStateRecord& state : workspace.scene_item_layout_states)
    {
        // An empty layout filter arranges every layout; otherwise the other layouts' states stay
        // as they are.
        if (!layoutFilter.empty() && state.layout_id != layoutFilter)
        {
            continue;
        }
        const auto item = items.find(state.scene_item_id);
        if (item != items.end())
        {
            groups[{item->second->scene_id, state.layout_id}].push_back({item->second, &state});
        }
    }
    for (auto& [key, entries] : groups)
    {
        const auto layout =
            std::find_if(workspace.layouts.begin(), workspace.layouts.end(),
                         [&](const Core::LayoutRecord& candidate) { return candidate.id == key.second; });
        // A layout that is unknown or has a zero side leaves its states unchanged, since there is
        // no area to divide.
        if (layout == workspace.layouts.end() || layout->width == 0 || layout->height == 0)
        {
            continue;
        }
        const auto scene = scenes.find(key.first);
        if (scene == scenes.end())
        {
            continue;
        }
        Arrange(entries, *scene->second, static_cast<double>(layout->width), static_cast<double>(layout->height));
    }
}

void RestrictLockedPreviewSelection(const DomainSnapshot& workspace, Core::SceneEditSnapshot& edit)
{
    // Only a selection of exactly one item can survive, so two selected Draw items are cleared as
    // well.
    if (edit.selectedItemIds.size() == 1)
    {
        const auto item = std::find_if(workspace.scene_items.begin(), workspace.scene_items.end(),
                                       [&](const SceneItemRecord& candidate) {
                                           return candidate.id == edit.selectedItemIds.front();
                                       });
        if (item != workspace.scene_items.end())
        {
            const auto source = std::find_if(
                workspace.source_definitions.begin(), workspace.source_definitions.end(),
                [&](const SourceDefinitionRecord& candidate) { return candidate.id == item->source_id; });
            if (source != workspace.source_definitions.end())
            {
                const auto type = static_cast<Core::SourceType>(source->source_type_value);
                if (type == Core::SourceType::Draw || type == Core::SourceType::SceneZoom)
                {
                    return;
                }
            }
        }
    }
    // Reached by every other case, including an item or source that is not in the workspace.
    edit.selectedItemIds.clear();
}

} // namespace Orvex::Native::Runtime
