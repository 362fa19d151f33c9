#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <vector>

// What the backend renders on a scene item's picture before it places the item: the
// item's "orvex_transform" filters fold into its placement, a virtual set asset placement
// becomes parameters of a projection node, and with the current filter edges the item's
// crop becomes a leading crop filter of the chain.
namespace Orvex::Native::Graphics::FilterComposition
{

inline constexpr std::wstring_view kItemTransformFilterKind = L"orvex_transform";
inline constexpr std::wstring_view kCropFilterKind = L"orvex_crop";
inline constexpr std::wstring_view kVirtualSetProjectionFilterKind = L"orvex_virtual_set_projection";

struct SceneItemFilterPlan
{
    SceneRenderItem Item;                        // the item to place
    std::vector<SceneRenderFilterNode> Filters;  // rendered on the item's picture, in execution order
    double Opacity = 1.0;                        // multiplied into the item's opacity
};

// The item is cropped, its source does not ask for the original edges, and something
// filters the picture.
bool UsesCurrentFilterEdges(const SceneRenderSource* source, const SceneRenderItem& item) noexcept;

// The crop as a leading filter, then the source's and the item's visual filters; the
// plan's item keeps no crop and only its transform filters.
SceneItemFilterPlan BuildCurrentFilterEdgesPlan(const SceneRenderSource* source, const SceneRenderItem& item);

// `width` and `height` are the pixel size of the item's current picture.
SceneItemFilterPlan BuildSceneItemFilterPlan(const SceneRenderItem& item, double width, double height);

} // namespace Orvex::Native::Graphics::FilterComposition
