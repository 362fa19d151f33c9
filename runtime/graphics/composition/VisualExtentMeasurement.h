#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <utility>
#include <vector>

// The size of a picture after its filters, measured by planning the filter passes
// without drawing: crops shrink it, borders, glows and shadows pad it, scale filters
// resample it and provider filters report their own output size. Runs on the threads
// that refresh the render state; failures of the planning and of filter providers pass
// to the caller.
namespace Orvex::Native::Graphics::FilterComposition
{

// The size after the chain's active visual filters, in their order; the input size when
// there is none.
std::pair<double, double> MeasureVisualFilterChainExtent(const std::vector<SceneRenderFilterNode>& nodes,
                                                         double width, double height, double targetWidth,
                                                         double targetHeight);

// The filtered extent of a scene item of the given natural size: the leading filters,
// then the source's and the item's own filters (or the current filter edges plan, whose
// crop is counted back into the extent).
std::pair<double, double> MeasureSceneItemVisualExtent(const SceneRenderSource& source, const SceneRenderItem& item,
                                                       const std::vector<SceneRenderFilterNode>& leadingFilters,
                                                       double width, double height, double targetWidth,
                                                       double targetHeight);

} // namespace Orvex::Native::Graphics::FilterComposition
