/*
 * Splits what a scene item asks for into a filter list for its picture and an item to place. One
 * plan moves the item's crop to the front of the source's and the item's filters, and leaves the
 * transform filters on the item. The other folds transform filters into position, size and
 * rotation, and writes a virtual set placement into a projection node. Both work on copies and
 * leave the given item unchanged. Scales follow one convention: above 1 in magnitude they are a
 * pixel size, otherwise they stand for the cropped size.
 */
#include "SceneItemFilterPlan.h"

#include "FilterParameterAccess.h"
#include "SoloFilterInstances.h"
#include "SourceSettings.h"
#include "VisualFilterChain.h"


#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

SceneRenderFilterParameter NumberValue(std::wstring name, double value)
{
    SceneRenderFilterParameter parameter;
    parameter.key = std::move(name);
    parameter.kind = SceneRenderValueDouble;
    parameter.doubleValue = value;
    return parameter;
}

SceneRenderFilterParameter BooleanValue(std::wstring name, bool value)
{
    SceneRenderFilterParameter parameter;
    parameter.key = std::move(name);
    parameter.kind = SceneRenderValueBoolean;
    parameter.boolValue = value;
    return parameter;
}

bool IsCropped(const SceneRenderItem& item) noexcept
{
    return item.cropLeft > 0.0 || item.cropTop > 0.0 || item.cropRight > 0.0 || item.cropBottom > 0.0;
}

// A magnitude of at most 1 stands for the given size, with the sign of the value.
double EffectiveSize(double scale, double size) noexcept
{
    // Only the sign of a small scale counts: with a size of 300, 0.5 gives 300, -0.5 gives -300,
    // and 640 stays 640.
    return std::abs(scale) > 1.0 ? scale : std::copysign(size, scale);
}

// Missing parameters count as neutral through their defaults. The right and bottom crops are edge
// positions, not amounts, so their neutral value is 1.
bool IsNeutralProjection(const SceneRenderFilterNode& node)
{
    return TextParameter(node, L"mapAsset", {}).empty() && NumberParameter(node, L"rot_x", 0.0) == 0.0 &&
           NumberParameter(node, L"rot_y", 0.0) == 0.0 && NumberParameter(node, L"layer_crop_left", 0.0) == 0.0 &&
           NumberParameter(node, L"layer_crop_top", 0.0) == 0.0 &&
           NumberParameter(node, L"layer_crop_right", 1.0) == 1.0 &&
           NumberParameter(node, L"layer_crop_bottom", 1.0) == 1.0;
}

// Brings the projection node in line with the placement. Old asset values are removed first, then
// an identity placement drops a node that has nothing else to do, and any other placement writes a
// fresh set of values, creating the node if needed.
void ApplyVirtualSetPlacement(const VirtualSetAssetPlacement& placement, double width, double height,
                              std::vector<SceneRenderFilterNode>& filters)
{
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    const double layerWidth = std::max(placement.layerWidth, 1.0);
    const double layerHeight = std::max(placement.layerHeight, 1.0);
    const double croppedWidth = std::max(w - placement.cropLeft - placement.cropRight, 1.0);
    const double croppedHeight = std::max(h - placement.cropTop - placement.cropBottom, 1.0);
    const auto zoom = [&placement](double explicitSize, double layer, double scale, double cropped) {
        // An explicit size wins over the scale. 960 on a layer of 1920 gives 0.5; without it, a
        // scale of 0.5 and a cropped size of 800 on a layer of 1600 also give 0.5. The sign of the
        // scale is kept in both cases, so mirroring survives an explicit size.
        const double magnitude =
            explicitSize > 0.0
                ? explicitSize / layer
                : (std::abs(scale) > 1.0 ? std::abs(scale) : cropped) / (placement.zoomRelativeToCrop ? cropped : layer);
        return std::copysign(magnitude, scale);
    };
    const double zoomX = zoom(placement.width, layerWidth, placement.scaleX, croppedWidth);
    const double zoomY = zoom(placement.height, layerHeight, placement.scaleY, croppedHeight);
    // The zoom is compared with its sign, so a mirrored placement at -1 is not an identity.
    const bool identity = placement.x == 0.0 && placement.y == 0.0 && zoomX == 1.0 && zoomY == 1.0 &&
                          placement.rotation == 0.0 && placement.cropLeft == 0.0 && placement.cropTop == 0.0 &&
                          placement.cropRight == 0.0 && placement.cropBottom == 0.0;

    auto projection = std::find_if(filters.begin(), filters.end(), [](const SceneRenderFilterNode& node) {
        return node.nodeKind == kVirtualSetProjectionFilterKind;
    });
    if (projection != filters.end())
    {
        // The values are appended further down, so leaving the old ones would give the node the
        // same key twice.
        std::erase_if(projection->parameters,
                      [](const SceneRenderFilterParameter& parameter) { return parameter.key.starts_with(L"asset_"); });
    }
    if (identity)
    {
        // The node is kept if it still carries a map, a rotation or a layer crop of its own.
        if (projection != filters.end() && IsNeutralProjection(*projection))
        {
            filters.erase(projection);
        }
        return;
    }
    if (projection == filters.end())
    {
        SceneRenderFilterNode node;
        node.id = placement.assetId + L":virtual-set-asset";
        node.nodeKind = std::wstring(kVirtualSetProjectionFilterKind);
        node.enabled = true;
        // The node goes to the front so that it precedes the filters already collected. Inserting
        // can move the vector's storage, which is why the returned iterator replaces the old one.
        projection = filters.insert(filters.begin(), std::move(node));
    }
    std::vector<SceneRenderFilterParameter>& parameters = projection->parameters;
    // Pixels become a range in which the layer spans 2 units and y points up: on a 1920x1080
    // layer, x 480 gives 0.5 and y 270 gives -0.5.
    parameters.push_back(NumberValue(L"asset_x", 2.0 * placement.x / layerWidth));
    parameters.push_back(NumberValue(L"asset_y", -2.0 * placement.y / layerHeight));
    parameters.push_back(NumberValue(L"asset_zoom_x", zoomX));
    parameters.push_back(NumberValue(L"asset_zoom_y", zoomY));
    parameters.push_back(NumberValue(L"asset_rot_z", -placement.rotation));
    parameters.push_back(NumberValue(L"asset_crop_left", placement.cropLeft / w));
    parameters.push_back(NumberValue(L"asset_crop_top", placement.cropTop / h));
    // The right and bottom crops are stored as edge positions: 192 pixels cropped from a width of
    // 1920 give 0.9.
    parameters.push_back(NumberValue(L"asset_crop_right", 1.0 - placement.cropRight / w));
    parameters.push_back(NumberValue(L"asset_crop_bottom", 1.0 - placement.cropBottom / h));
}

} // namespace

bool UsesCurrentFilterEdges(const SceneRenderSource* source, const SceneRenderItem& item) noexcept
{
    if (!IsCropped(item))
    {
        return false;
    }
    if (source != nullptr)
    {
        const SceneRenderSourceSetting* edges = SourceSettings::Find(*source, kVisualFilterEdgeReferenceSetting);
        // Only this one value opts out; a missing setting or another text keeps the current edges.
        if (edges != nullptr && edges->textValue == kVisualFilterOriginalEdges)
        {
            return false;
        }
    }
    // Transform filters do not count, because they change the placement and not the picture.
    return HasActiveVisualFilters(source) ||
           std::any_of(item.filters.begin(), item.filters.end(), [](const SceneRenderFilterNode& node) {
               return node.enabled && node.nodeKind != kItemTransformFilterKind;
           });
}

SceneItemFilterPlan BuildCurrentFilterEdgesPlan(const SceneRenderSource* source, const SceneRenderItem& item)
{
    SceneItemFilterPlan plan;
    plan.Item = item;
    if (!UsesCurrentFilterEdges(source, item))
    {
        // The item is returned unchanged with an empty filter list. A plan that was really built
        // has at least the crop filter, so the two can be told apart.
        return plan;
    }
    // The reference points into the vector, so the crop must be filled in completely before
    // further filters are appended and the storage may move.
    SceneRenderFilterNode& crop = plan.Filters.emplace_back();
    crop.id = L"placement-crop:" + item.id;
    crop.nodeKind = std::wstring(kCropFilterKind);
    crop.displayOrder = 0;
    crop.enabled = true;
    crop.parameters = {BooleanValue(L"relative", true), NumberValue(L"left", item.cropLeft),
                       NumberValue(L"top", item.cropTop), NumberValue(L"right", item.cropRight),
                       NumberValue(L"bottom", item.cropBottom)};
    if (source != nullptr)
    {
        for (const SceneRenderFilterNode* node : OrderedActiveVisualFilters(source->filters))
        {
            plan.Filters.push_back(*node);
        }
        // Face blurs run apart from the ordered chain and join it whether enabled or not.
        for (const SceneRenderFilterNode& node : source->filters)
        {
            if (node.nodeKind == kSelectedFaceBlurFilterKind)
            {
                plan.Filters.push_back(node);
            }
        }
    }
    for (const SceneRenderFilterNode* node : OrderedActiveVisualFilters(item.filters))
    {
        if (node->nodeKind != kItemTransformFilterKind)
        {
            plan.Filters.push_back(*node);
        }
    }
    // Source and item number their filters separately. Renumbering by position fixes the combined
    // order, with the crop at 0, and keeps a later sort by display order from mixing the two
    // lists.
    for (std::size_t i = 0; i < plan.Filters.size(); ++i)
    {
        plan.Filters[i].displayOrder = static_cast<std::int64_t>(i);
    }
    // The leading filter now does the cropping; leaving the amounts on the item would crop the
    // picture twice.
    plan.Item.cropLeft = 0.0;
    plan.Item.cropTop = 0.0;
    plan.Item.cropRight = 0.0;
    plan.Item.cropBottom = 0.0;
    std::erase_if(plan.Item.filters,
                  [](const SceneRenderFilterNode& node) { return node.nodeKind != kItemTransformFilterKind; });
    return plan;
}

// Separates the enabled filters into transforms, which change the item, and the rest, which are
// copied into the plan. Several transforms combine by multiplying their scales and adding their
// rotations, so scales of 2 and 0.5 cancel out.
SceneItemFilterPlan BuildSceneItemFilterPlan(const SceneRenderItem& item, double width, double height)
{
    SceneItemFilterPlan plan;
    plan.Item = item;
    std::vector<const SceneRenderFilterNode*> ordered;
    for (const SceneRenderFilterNode& node : item.filters)
    {
        if (node.enabled)
        {
            ordered.push_back(&node);
        }
    }
    // Sorting before the split puts the copied filters in chain order. The pointers refer to the
    // caller's item, which stays unchanged here.
    SortInChainOrder(ordered);

    double scale = 1.0;
    double rotation = 0.0;
    bool transformed = false;
    for (const SceneRenderFilterNode* node : ordered)
    {
        if (node->nodeKind == kItemTransformFilterKind)
        {
            // Clamped so that a transform can neither collapse nor explode the item.
            scale *= ClampParameter(NumberParameter(*node, L"scale", 1.0), 0.01, 100.0);
            rotation += ClampParameter(NumberParameter(*node, L"rotation", 0.0), -360.0, 360.0);
            transformed = true;
        }
        else
        {
            plan.Filters.push_back(*node);
        }
    }
    if (item.virtualSetAssetPlacement)
    {
        ApplyVirtualSetPlacement(*item.virtualSetAssetPlacement, width, height, plan.Filters);
    }
    // Without a transform the scale fields are left as given, so small values keep their meaning
    // of the cropped size.
    if (transformed)
    {
        const double croppedWidth = std::max(width - item.cropLeft - item.cropRight, 1.0);
        const double croppedHeight = std::max(height - item.cropTop - item.cropBottom, 1.0);
        const double effectiveX = EffectiveSize(item.horizontalScale, croppedWidth);
        const double effectiveY = EffectiveSize(item.verticalScale, croppedHeight);
        // The scale fields now hold a pixel size. An item 400 wide at x 100 with a scale of 0.5
        // becomes 200 wide at x 200, since 100 + 200 - 100 = 200.
        plan.Item.horizontalScale = scale * effectiveX;
        plan.Item.verticalScale = scale * effectiveY;
        // The point half-way across the unscaled size stays where it was.
        plan.Item.x = item.x + effectiveX / 2.0 - scale * effectiveX / 2.0;
        plan.Item.y = item.y + effectiveY / 2.0 - scale * effectiveY / 2.0;
        plan.Item.rotationDegrees = item.rotationDegrees + rotation;
    }
    plan.Opacity = ClampParameter(plan.Opacity, 0.0, 1.0);
    return plan;
}

} // namespace Orvex::Native::Graphics::FilterComposition
