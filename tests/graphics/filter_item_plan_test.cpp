/*
 * Checks how a scene item's crop, transform filters and virtual-set placement become a plan: a
 * list of filters to run and a copy of the item with its placement adjusted.
 * UsesCurrentFilterEdges decides whether the crop moves into the filter chain, and
 * BuildCurrentFilterEdgesPlan carries that out. BuildSceneItemFilterPlan folds transform nodes
 * into position, size and rotation and turns a virtual-set placement into projection parameters.
 * The tests build small items by hand, so the expected numbers can be worked out on paper.
 */
#include "runtime/graphics/composition/FilterParameterAccess.h"
#include "runtime/graphics/composition/SceneItemFilterPlan.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

SceneRenderItem CroppedItem(double left)
{
    SceneRenderItem item;
    item.id = L"item";
    item.sourceId = L"src";
    item.cropLeft = left;
    return item;
}

std::vector<std::wstring> Ids(const std::vector<SceneRenderFilterNode>& nodes)
{
    std::vector<std::wstring> ids;
    for (const SceneRenderFilterNode& node : nodes)
    {
        ids.push_back(node.id);
    }
    return ids;
}

TEST(SceneItemFilterPlan, CurrentEdgesNeedACropAndAFilter)
{
    SceneRenderSource blurred = SourceWithFilters({FilterNode(L"orvex_blur")});
    EXPECT_TRUE(UsesCurrentFilterEdges(&blurred, CroppedItem(10.0)));
    EXPECT_FALSE(UsesCurrentFilterEdges(&blurred, CroppedItem(0.0)));
    blurred.settings.push_back(Text(L"filters.visual.edgeReference", L"original"));
    EXPECT_FALSE(UsesCurrentFilterEdges(&blurred, CroppedItem(10.0)));
    blurred.settings.insert(blurred.settings.begin(), Text(L"filters.visual.edgeReference", L"current"));
    EXPECT_TRUE(UsesCurrentFilterEdges(&blurred, CroppedItem(10.0))); // the first setting decides

    // A chain holding nothing but a render delay does not count as a filter here, and neither does
    // a lone transform on the item; the sharpen node added below does, even with no source.
    const SceneRenderSource delayed = SourceWithFilters({FilterNode(L"orvex_source_render_delay")});
    EXPECT_FALSE(UsesCurrentFilterEdges(&delayed, CroppedItem(10.0)));
    SceneRenderItem transformed = CroppedItem(10.0);
    transformed.filters = {FilterNode(L"orvex_transform")};
    EXPECT_FALSE(UsesCurrentFilterEdges(&delayed, transformed));
    EXPECT_FALSE(UsesCurrentFilterEdges(nullptr, transformed));
    transformed.filters.push_back(FilterNode(L"orvex_sharpen"));
    EXPECT_TRUE(UsesCurrentFilterEdges(nullptr, transformed));
}

TEST(SceneItemFilterPlan, EdgePlanLeadsWithTheCropAndRenumbers)
{
    // The face node has display order 0 but is disabled, and it is expected behind fade (2) and
    // blur (5). The item's own sharpen node follows the source's chain, and the numbers then run
    // from 0 to 4 without gaps.
    SceneRenderFilterNode face = FilterNode(L"orvex_blur_selected_face", {}, L"face", 0);
    face.enabled = false;
    const SceneRenderSource source = SourceWithFilters(
        {FilterNode(L"orvex_blur", {}, L"blur", 5), face, FilterNode(L"orvex_opacity", {}, L"fade", 2)});
    SceneRenderItem item = CroppedItem(10.0);
    item.cropBottom = 4.0;
    item.filters = {FilterNode(L"orvex_transform", {}, L"t", 0), FilterNode(L"orvex_sharpen", {}, L"sharp", 1)};

    const SceneItemFilterPlan plan = BuildCurrentFilterEdgesPlan(&source, item);
    EXPECT_EQ(Ids(plan.Filters), (std::vector<std::wstring>{L"placement-crop:item", L"fade", L"blur", L"face", L"sharp"}));
    for (std::size_t i = 0; i < plan.Filters.size(); ++i)
    {
        EXPECT_EQ(plan.Filters[i].displayOrder, static_cast<std::int64_t>(i));
    }
    const SceneRenderFilterNode& crop = plan.Filters[0];
    EXPECT_EQ(crop.nodeKind, L"orvex_crop");
    EXPECT_TRUE(crop.enabled);
    EXPECT_FALSE(crop.isProviderVisualEffect);
    EXPECT_TRUE(BooleanParameter(crop, L"relative", false));
    // The fallback of -1 tells a stored 0 from a missing parameter, which matters for the
    // uncropped top edge.
    EXPECT_EQ(NumberParameter(crop, L"left", -1.0), 10.0);
    EXPECT_EQ(NumberParameter(crop, L"bottom", -1.0), 4.0);
    EXPECT_EQ(NumberParameter(crop, L"top", -1.0), 0.0);
    // The crop is now a filter, so the item's own crop must be 0 or the edges would be cut twice.
    // The transform stays with the item because it belongs to the placement.
    EXPECT_EQ(plan.Item.cropLeft, 0.0);
    EXPECT_EQ(plan.Item.cropBottom, 0.0);
    EXPECT_EQ(Ids(plan.Item.filters), (std::vector<std::wstring>{L"t"}));

    SceneRenderSource original = source;
    original.settings.push_back(Text(L"filters.visual.edgeReference", L"original"));
    const SceneItemFilterPlan untouched = BuildCurrentFilterEdgesPlan(&original, item);
    EXPECT_TRUE(untouched.Filters.empty());
    EXPECT_EQ(untouched.Item.cropLeft, 10.0);
    EXPECT_EQ(untouched.Item.filters.size(), 2u);
}

TEST(SceneItemFilterPlan, TransformsFoldIntoThePlacement)
{
    SceneRenderItem item;
    item.x = 100.0;
    item.y = 50.0;
    item.horizontalScale = 0.0; // the cropped source size
    item.verticalScale = 400.0;
    item.rotationDegrees = 10.0;
    item.cropLeft = 100.0;
    item.cropRight = 100.0;
    item.filters = {FilterNode(L"orvex_transform", {Real(L"scale", 2.0), Real(L"rotation", 30.0)}, L"a", 0),
                    FilterNode(L"orvex_blur", {}, L"blur", 1),
                    FilterNode(L"orvex_transform", {Real(L"scale", 0.5), Real(L"rotation", 45.0)}, L"b", 2)};
    const SceneItemFilterPlan plan = BuildSceneItemFilterPlan(item, 1920.0, 1080.0);
    EXPECT_EQ(Ids(plan.Filters), (std::vector<std::wstring>{L"blur"}));
    // A size of 0 takes the source width without the crops: 1920 - 100 - 100 = 1720. The two
    // scales cancel out, 2 × 0.5 = 1, and the rotations add up: 10 + 30 + 45 = 85.
    EXPECT_EQ(plan.Item.horizontalScale, 1720.0);
    EXPECT_EQ(plan.Item.verticalScale, 400.0);
    EXPECT_EQ(plan.Item.x, 100.0);
    EXPECT_EQ(plan.Item.rotationDegrees, 85.0);
    EXPECT_EQ(plan.Opacity, 1.0);

    SceneRenderItem big;
    // Here -2 acts as a width of -2 and 1 as a factor on the source height of 50. The limited
    // scale of 100 then gives -200 and 5000.
    big.horizontalScale = -2.0;
    big.verticalScale = 1.0;
    big.filters = {FilterNode(L"orvex_transform", {Real(L"scale", 1000.0), Real(L"rotation", 900.0)})};
    const SceneItemFilterPlan grown = BuildSceneItemFilterPlan(big, 100.0, 50.0);
    EXPECT_EQ(grown.Item.horizontalScale, -200.0); // 100 x -2: the scale of 1000 is used as 100
    EXPECT_EQ(grown.Item.verticalScale, 5000.0);
    // Scaling keeps the centre in place. Across, the centre is -2 / 2 = -1 and half the new width
    // is -100, so x = -1 + 100 = 99; down, y = 25 - 2500 = -2475.
    EXPECT_EQ(grown.Item.x, -2.0 / 2.0 + 200.0 / 2.0);
    EXPECT_EQ(grown.Item.y, 25.0 - 2500.0);
    EXPECT_EQ(grown.Item.rotationDegrees, 360.0);
    big.filters[0].parameters[0].doubleValue = 0.0;
    // A scale of 0 is raised to 0.01, so the width becomes -2 × 0.01 = -0.02 instead of collapsing
    // to 0.
    EXPECT_DOUBLE_EQ(BuildSceneItemFilterPlan(big, 100.0, 50.0).Item.horizontalScale, -0.02);

    // Without a transform the placement stays, disabled nodes are dropped.
    SceneRenderItem plain;
    plain.horizontalScale = 0.5;
    SceneRenderFilterNode off = FilterNode(L"orvex_transform", {Real(L"scale", 3.0)});
    off.enabled = false;
    plain.filters = {off};
    const SceneItemFilterPlan same = BuildSceneItemFilterPlan(plain, 100.0, 100.0);
    EXPECT_EQ(same.Item.horizontalScale, 0.5);
    EXPECT_TRUE(same.Filters.empty());
}

TEST(SceneItemFilterPlan, VirtualSetPlacementBecomesProjectionParameters)
{
    SceneRenderItem item;
    VirtualSetAssetPlacement placement;
    placement.assetId = L"asset7";
    placement.layerWidth = 1000.0;
    placement.layerHeight = 500.0;
    placement.x = 100.0;
    placement.y = 50.0;
    placement.scaleX = -400.0;
    placement.scaleY = 0.0;
    placement.rotation = 15.0;
    placement.cropLeft = 64.0;
    placement.cropBottom = 36.0;
    item.virtualSetAssetPlacement = placement;
    item.filters = {FilterNode(L"orvex_blur", {}, L"blur", 0)};
    const SceneItemFilterPlan plan = BuildSceneItemFilterPlan(item, 640.0, 360.0);
    ASSERT_EQ(Ids(plan.Filters), (std::vector<std::wstring>{L"asset7:virtual-set-asset", L"blur"}));
    const SceneRenderFilterNode& node = plan.Filters[0];
    EXPECT_EQ(node.nodeKind, L"orvex_virtual_set_projection");
    EXPECT_TRUE(node.enabled);
    ASSERT_EQ(node.parameters.size(), 9u);
    EXPECT_EQ(node.parameters[0].key, L"asset_x");
    // Positions are measured in half layers and y points the other way: 100 / 500 = 0.2 and -(50 /
    // 250) = -0.2. The negative scaleX keeps its sign: -400 / 1000 = -0.4.
    EXPECT_EQ(NumberParameter(node, L"asset_x", 0), 0.2);
    EXPECT_EQ(NumberParameter(node, L"asset_y", 0), -0.2);
    EXPECT_EQ(NumberParameter(node, L"asset_zoom_x", 0), -0.4);
    EXPECT_DOUBLE_EQ(NumberParameter(node, L"asset_zoom_y", 0), (360.0 - 36.0) / 500.0);
    EXPECT_EQ(NumberParameter(node, L"asset_rot_z", 0), -15.0);
    // The left crop is a distance from the left edge, 64 / 640 = 0.1; right and bottom are the
    // positions where the picture ends, so no crop gives 1 and 36 of 360 gives 1 - 0.1 = 0.9.
    EXPECT_EQ(NumberParameter(node, L"asset_crop_left", 0), 0.1);
    EXPECT_EQ(NumberParameter(node, L"asset_crop_right", 0), 1.0);
    EXPECT_EQ(NumberParameter(node, L"asset_crop_bottom", 0), 0.9);

    // An existing projection node takes the values in place of its own asset parameters.
    item.filters.push_back(FilterNode(L"orvex_virtual_set_projection",
                                      {Real(L"asset_x", 9.0), Text(L"mapAsset", L"/map.png")}, L"vs", 1));
    item.virtualSetAssetPlacement->zoomRelativeToCrop = true;
    item.virtualSetAssetPlacement->width = 250.0;
    const SceneItemFilterPlan existing = BuildSceneItemFilterPlan(item, 640.0, 360.0);
    ASSERT_EQ(Ids(existing.Filters), (std::vector<std::wstring>{L"blur", L"vs"}));
    // Ten are the nine asset parameters plus mapAsset; the old asset_x of 9 is gone, not kept
    // beside the new one.
    EXPECT_EQ(existing.Filters[1].parameters.size(), 10u);
    EXPECT_EQ(NumberParameter(existing.Filters[1], L"asset_x", 0), 0.2);
    EXPECT_EQ(NumberParameter(existing.Filters[1], L"asset_zoom_x", 0), -0.25); // explicit width / layer
    EXPECT_EQ(NumberParameter(existing.Filters[1], L"asset_zoom_y", 0), 1.0);   // relative to the crop
}

TEST(SceneItemFilterPlan, IdentityPlacementDropsANeutralProjection)
{
    SceneRenderItem item;
    VirtualSetAssetPlacement placement;
    placement.layerWidth = 640.0;
    placement.layerHeight = 360.0;
    item.virtualSetAssetPlacement = placement; // zoom 640 / 640 = 1: the identity
    EXPECT_TRUE(BuildSceneItemFilterPlan(item, 640.0, 360.0).Filters.empty());

    // The placement takes over asset_x, and a layer_crop_right of 1 crops nothing, so the node has
    // nothing left to do and goes as well.
    item.filters = {FilterNode(L"orvex_virtual_set_projection", {Real(L"asset_x", 0.5), Real(L"layer_crop_right", 1.0)},
                               L"vs")};
    EXPECT_TRUE(BuildSceneItemFilterPlan(item, 640.0, 360.0).Filters.empty());

    // rot_x is not an asset parameter, so it survives the placement and keeps the node;
    // layer_crop_right stays with it.
    item.filters[0].parameters.push_back(Real(L"rot_x", 5.0));
    const SceneItemFilterPlan kept = BuildSceneItemFilterPlan(item, 640.0, 360.0);
    ASSERT_EQ(kept.Filters.size(), 1u);
    EXPECT_EQ(kept.Filters[0].parameters.size(), 2u); // the asset parameters are gone
}

} // namespace
