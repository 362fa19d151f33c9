#include "VisualExtentMeasurement.h"

#include "DynamicMotionFrame.h"
#include "ProviderVisualFilters.h"
#include "SceneItemFilterPlan.h"
#include "SourceFilterGeometry.h"
#include "VisualFilterChain.h"
#include "runtime/core/filters/FilterProviderRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Graphics::FilterComposition
{
namespace
{

// The nearest whole pixel count, halves away from zero, at least 1.
std::uint32_t InputSide(double value) noexcept
{
    const double rounded = std::round(value);
    if (!(rounded >= 1.0))
    {
        return 1;
    }
    return rounded >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(rounded);
}

std::pair<double, double> ProviderOutputExtent(const SceneRenderFilterNode& node, double width, double height)
{
    Core::FilterProviderVisualInstanceConfig config;
    config.filterId = node.nodeKind;
    config.filterNodeId = node.id;
    config.frame.inputWidth = InputSide(width);
    config.frame.inputHeight = InputSide(height);
    config.frame.pixelFormat = 1;
    config.parameters = ProviderVisualFilters::ParameterValues(node);
    const std::uint64_t geometry = Core::FilterProviderRegistry::Instance().GetVisualOutputGeometry(config, nullptr);
    return {static_cast<double>(geometry & 0xFFFFFFFFu), static_cast<double>(geometry >> 32)};
}

} // namespace

std::pair<double, double> MeasureVisualFilterChainExtent(const std::vector<SceneRenderFilterNode>& nodes,
                                                         double width, double height, double targetWidth,
                                                         double targetHeight)
{
    std::pair<double, double> extent{width, height};
    SceneRenderSource single;
    for (const SceneRenderFilterNode* node : OrderedActiveVisualFilters(nodes))
    {
        if (ProviderVisualFilters::IsExecutable(*node))
        {
            extent = ProviderOutputExtent(*node, extent.first, extent.second);
            continue;
        }
        // The node alone on a bare source: the geometry planning of its pass.
        single.filters.assign(1, *node);
        const SourceFilterGeometryPlan plan = BuildSourceFilterGeometryPlan(
            &single, extent.first, extent.second, targetWidth, targetHeight, 0.0, DynamicMotionFrame{});
        extent = {plan.OutputWidth, plan.OutputHeight};
    }
    return extent;
}

std::pair<double, double> MeasureSceneItemVisualExtent(const SceneRenderSource& source, const SceneRenderItem& item,
                                                       const std::vector<SceneRenderFilterNode>& leadingFilters,
                                                       double width, double height, double targetWidth,
                                                       double targetHeight)
{
    std::pair<double, double> extent =
        MeasureVisualFilterChainExtent(leadingFilters, width, height, targetWidth, targetHeight);
    if (UsesCurrentFilterEdges(&source, item))
    {
        const SceneItemFilterPlan edges = BuildCurrentFilterEdgesPlan(&source, item);
        const auto [w, h] =
            MeasureVisualFilterChainExtent(edges.Filters, extent.first, extent.second, targetWidth, targetHeight);
        // The edge plan turned the item's own crop into a filter; the natural extent keeps it.
        return {w + item.cropLeft + item.cropRight, h + item.cropTop + item.cropBottom};
    }
    if (HasActiveVisualFilters(&source))
    {
        extent = MeasureVisualFilterChainExtent(source.filters, extent.first, extent.second, targetWidth, targetHeight);
    }
    const SceneItemFilterPlan plan = BuildSceneItemFilterPlan(item, extent.first, extent.second);
    return MeasureVisualFilterChainExtent(plan.Filters, extent.first, extent.second, targetWidth, targetHeight);
}

} // namespace Orvex::Native::Graphics::FilterComposition
