/*
 * Finds the multiview cell under a window point by rebuilding the grid for that window size.
 * Scenes and then sources, each sorted, form one list of cells; the page picks the first one and
 * the plan's tile count limits how many are tested. Each visible slot is turned into a window
 * rectangle, and the first one holding the point decides the result.
 */
#include "MultiviewHitTesting.h"

#include "composition/DisplayFeedResolution.h"
#include "composition/MultiviewMonitors.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace Orvex::Native::Graphics
{

namespace
{

// The id points into the multiview definition and is not owned, so a cell may not outlive the
// state it was built from.
struct Cell
{
    const std::wstring* id = nullptr;
    bool source = false;
};

bool IsPagedGrid(std::int32_t gridMode) noexcept
{
    return gridMode >= 4 && gridMode <= 6;
}

bool Inside(double x, double y, double left, double top, double width, double height) noexcept
{
    // Both edges count as inside, so a point exactly on the border of two full cells goes to the
    // lower slot, which is tested first.
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

} // namespace

bool HitTestMultiviewCell(const SceneRenderState& state, const MultiviewHitTestRequest& request,
                          std::wstring& sceneId, std::wstring& sourceId)
{
    sceneId.clear();
    sourceId.clear();
    if (!std::isfinite(request.x) || !std::isfinite(request.y) || request.width == 0 || request.height == 0)
    {
        return false;
    }
    const MultiviewRenderDefinition* multiview = Composition::FindMultiview(state, request.multiviewId);
    if (multiview == nullptr || !multiview->showScenes || (multiview->scenes.empty() && multiview->sources.empty()))
    {
        return false;
    }

    std::vector<const MultiviewRenderScene*> scenes;
    for (const MultiviewRenderScene& scene : multiview->scenes)
    {
        scenes.push_back(&scene);
    }
    // Equal display orders fall back to the id, so slot numbers do not depend on the order in
    // which the state lists its scenes.
    std::stable_sort(scenes.begin(), scenes.end(), [](const MultiviewRenderScene* a, const MultiviewRenderScene* b) {
        return std::tie(a->displayOrder, a->sceneId) < std::tie(b->displayOrder, b->sceneId);
    });
    std::vector<const MultiviewRenderSource*> sources;
    for (const MultiviewRenderSource& source : multiview->sources)
    {
        sources.push_back(&source);
    }
    std::stable_sort(sources.begin(), sources.end(), [](const MultiviewRenderSource* a, const MultiviewRenderSource* b) {
        return std::tie(a->displayOrder, a->sourceId) < std::tie(b->displayOrder, b->sourceId);
    });
    std::vector<Cell> cells;
    cells.reserve(scenes.size() + sources.size());
    for (const MultiviewRenderScene* scene : scenes)
    {
        cells.push_back({&scene->sceneId, false});
    }
    for (const MultiviewRenderSource* source : sources)
    {
        cells.push_back({&source->sourceId, true});
    }

    MultiviewRenderPlan plan;
    ComputeMultiviewGeometry(state, request.layoutId, *multiview, request.width, request.height, plan);
    const std::size_t columns = std::max<std::size_t>(plan.Columns, 1);
    // A page moves the start by one row, not by a screenful: with 4 columns, page 2 starts at cell
    // 8. Starting past the last cell leaves nothing visible.
    const std::size_t first = IsPagedGrid(multiview->gridMode) ? static_cast<std::size_t>(request.page) * columns : 0;
    const std::size_t remaining = cells.size() > first ? cells.size() - first : 0;
    const std::size_t visible = std::min<std::size_t>(plan.TileCount, remaining);
    const double w = plan.CellWidth;
    const double h = plan.CellHeight;
    const double margin = plan.TileInset;

    for (std::size_t slot = 0; slot < visible; ++slot)
    {
        const Cell& cell = cells[first + slot];
        const double column = static_cast<double>(slot % columns);
        const double row = static_cast<double>(slot / columns);
        double left = column * w;
        double top = plan.GridTop + row * h;
        double width = w;
        double height = h;
        if (cell.source && request.sourceBadges)
        {
            // The badge sits in the cell's top right corner. For a 200 by 100 cell with inset 2
            // its side is max(18, 0.18 * 100) = 18 and its left edge lies 200 - 18 - 4 = 178 into
            // the cell.
            const double badge = std::max(18.0, 0.18 * std::min(w, h));
            left = column * w + w - badge - 2.0 * margin;
            top = plan.GridTop + row * h + 2.0 * margin;
            width = badge;
            height = badge;
        }
        const double viewLeft = left * plan.Scale + plan.OffsetX;
        const double viewTop = top * plan.Scale + plan.OffsetY;
        const double viewWidth = std::max(width * plan.Scale, 1.0);
        const double viewHeight = std::max(height * plan.Scale, 1.0);
        if (!Inside(request.x, request.y, viewLeft, viewTop, viewWidth, viewHeight))
        {
            continue;
        }
        // A scene cell in badge mode, or a source cell outside it, still ends the search but
        // writes no id, so the result is false.
        if (cell.source == request.sourceBadges)
        {
            (cell.source ? sourceId : sceneId) = *cell.id;
        }
        return !sceneId.empty() || !sourceId.empty();
    }
    return false;
}

} // namespace Orvex::Native::Graphics
