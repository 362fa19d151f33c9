/*
 * Checks the plan that turns a source's filter chain into an output size, a window of source
 * coordinates and per-effect values, and the separate test of whether a source can be drawn
 * without that pass. Sizes are in pixels, while the window is normalized to the texture, so crops
 * move its edges inwards and outline padding moves them below 0 or above 1. The plan tests go
 * through one helper that fixes the order of the chain, with time and motion frame as inputs.
 */
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/SourceFilterGeometry.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

// The default frame is not valid, so dynamic motion stays off unless a test passes its own frame.
SourceFilterGeometryPlan Plan(std::initializer_list<SceneRenderFilterNode> nodes, double width, double height,
                              double targetWidth = 1920.0, double targetHeight = 1080.0, double time = 0.0,
                              const DynamicMotionFrame& frame = {})
{
    SceneRenderSource source = SourceWithFilters(nodes);
    for (std::size_t i = 0; i < source.filters.size(); ++i)
    {
        // The display order follows the list, so the order in which a test writes its filters is
        // the order of the chain. The ids are made distinct as well.
        source.filters[i].displayOrder = static_cast<std::int64_t>(i);
        source.filters[i].id = L"n" + std::to_wstring(i);
    }
    return BuildSourceFilterGeometryPlan(&source, width, height, targetWidth, targetHeight, time, frame);
}

// The amounts are pixels cut from the sides, in the order left, top, right, bottom.
SceneRenderFilterNode Crop(double left, double top, double right, double bottom)
{
    return FilterNode(L"orvex_crop", {Real(L"left", left), Real(L"top", top), Real(L"right", right),
                                      Real(L"bottom", bottom)});
}

TEST(SourceFilterGeometryPlan, WithoutFiltersTheWindowIsTheWholeTexture)
{
    const SourceFilterGeometryPlan plan = Plan({}, 1280.0, 720.0);
    EXPECT_EQ(plan.OutputWidth, 1280.0);
    EXPECT_EQ(plan.OutputHeight, 720.0);
    EXPECT_EQ(plan.SourceUvMinX, 0.0);
    EXPECT_EQ(plan.SourceUvMaxY, 1.0);
    EXPECT_FALSE(plan.SourceUvBorderZero);
    EXPECT_EQ(plan.ScaleSamplingMode, static_cast<std::uint32_t>(ScaleSamplingBilinear));
    EXPECT_FALSE(plan.ScrollEnabled);
    EXPECT_TRUE(plan.ScrollLoop);

    // Sizes of zero or less are raised to 1, so later divisions by the output size stay defined. A
    // null source gives a width of 1 even when a real texture size is passed.
    const SourceFilterGeometryPlan empty = Plan({}, 0.0, -5.0);
    EXPECT_EQ(empty.OutputWidth, 1.0);
    EXPECT_EQ(empty.OutputHeight, 1.0);
    const SourceFilterGeometryPlan none =
        BuildSourceFilterGeometryPlan(nullptr, 1280.0, 720.0, 1920.0, 1080.0, 0.0, DynamicMotionFrame{});
    EXPECT_EQ(none.OutputWidth, 1.0);
}

TEST(SourceFilterGeometryPlan, CropsCutTheWindowInChainOrder)
{
    const SourceFilterGeometryPlan plan = Plan({Crop(100, 100, 100, 100)}, 1920.0, 1080.0);
    // 1920 - 100 - 100 = 1720 and 1080 - 100 - 100 = 880. The right edge of the window is then
    // (1920 - 100) / 1920.
    EXPECT_EQ(plan.OutputWidth, 1720.0);
    EXPECT_EQ(plan.OutputHeight, 880.0);
    EXPECT_DOUBLE_EQ(plan.SourceUvMinX, 100.0 / 1920.0);
    EXPECT_DOUBLE_EQ(plan.SourceUvMinY, 100.0 / 1080.0);
    EXPECT_DOUBLE_EQ(plan.SourceUvMaxX, 1820.0 / 1920.0);
    EXPECT_DOUBLE_EQ(plan.SourceUvMaxY, 980.0 / 1080.0);
    EXPECT_TRUE(plan.SourceUvBorderZero);

    // A crop wider than the texture still leaves one pixel.
    const SourceFilterGeometryPlan tooMuch = Plan({Crop(2000, 0, 0, 0)}, 1920.0, 1080.0);
    EXPECT_EQ(tooMuch.OutputWidth, 1.0);

    // Successive crops add up in source pixels: 10 + 10 = 20 off the left, leaving 980 of 1000,
    // with the right edge untouched.
    const SourceFilterGeometryPlan twice = Plan({Crop(10, 0, 0, 0), Crop(10, 0, 0, 0)}, 1000.0, 500.0);
    EXPECT_EQ(twice.OutputWidth, 980.0);
    EXPECT_DOUBLE_EQ(twice.SourceUvMinX, 20.0 / 1000.0);
    EXPECT_DOUBLE_EQ(twice.SourceUvMaxX, 1.0);
}

TEST(SourceFilterGeometryPlan, OutlinePaddingForBordersGlowsAndShadows)
{
    const SourceFilterGeometryPlan border = Plan({FilterNode(L"orvex_border", {Real(L"thickness", 8.0)})}, 1280, 720);
    // The padding is added on both sides, 1280 + 2 * 8 = 1296. The window then starts at -8 /
    // 1280, outside the texture, so the border flag has to be set for the outline area to read as
    // empty.
    EXPECT_EQ(border.OutputWidth, 1296.0);
    EXPECT_EQ(border.OutputHeight, 736.0);
    EXPECT_DOUBLE_EQ(border.SourceUvMinX, -8.0 / 1280.0);
    EXPECT_DOUBLE_EQ(border.SourceUvMaxY, 1.0 + 8.0 / 720.0);
    EXPECT_TRUE(border.SourceUvBorderZero);

    const SourceFilterGeometryPlan glow = Plan({FilterNode(L"orvex_glow", {Real(L"radius", 10.0)})}, 1280, 720);
    // A glow by itself does not enlarge the output. Together with a border filter, even one of
    // thickness 0, its reach counts: 3.5 * 10 = 35 pixels on either side.
    EXPECT_EQ(glow.OutputWidth, 1280.0);
    EXPECT_FALSE(glow.SourceUvBorderZero);
    const SourceFilterGeometryPlan glowAndBorder = Plan(
        {FilterNode(L"orvex_glow", {Real(L"radius", 10.0)}), FilterNode(L"orvex_border", {Real(L"thickness", 0.0)})},
        1280, 720);
    EXPECT_EQ(glowAndBorder.OutputWidth, 1280.0 + 70.0);
    const SourceFilterGeometryPlan shadowAndBorder =
        Plan({FilterNode(L"orvex_shadow", {Real(L"offsetX", 3.0), Real(L"offsetY", 4.0), Real(L"blurRadius", 2.0)}),
              FilterNode(L"orvex_border", {Real(L"thickness", 0.0)})},
             100, 100);
    // The reach of a shadow is the length of its offset, 5 for (3, 4), plus 3.5 times the blur
    // radius, 7. That makes 12 pixels on either side.
    EXPECT_EQ(shadowAndBorder.OutputWidth, 100.0 + 2.0 * (5.0 + 7.0));

    // The output is limited to 16384, which leaves (16384 - 16000) / 2 = 192 pixels on either
    // side. The same cut applies to the height, 1000 + 2 * 192 = 1384, so the outline keeps an
    // even width.
    const SourceFilterGeometryPlan wide =
        Plan({FilterNode(L"orvex_border", {Real(L"thickness", 400.0)})}, 16000.0, 1000.0);
    EXPECT_EQ(wide.OutputWidth, 16384.0); // a border of 256 (its limit) is cut to 192
    EXPECT_EQ(wide.OutputHeight, 1384.0);
    // With no room left in the width the padding drops to 0 and the window stays inside the
    // texture.
    const SourceFilterGeometryPlan full = Plan({FilterNode(L"orvex_border", {Real(L"thickness", 8.0)})}, 16384, 10);
    EXPECT_EQ(full.OutputWidth, 16384.0);
    EXPECT_FALSE(full.SourceUvBorderZero);
}

TEST(SourceFilterGeometryPlan, VirtualSetEnlargesToTheCompositionSize)
{
    const SceneRenderFilterNode projection = FilterNode(L"orvex_virtual_set_projection");
    const SourceFilterGeometryPlan canvas = Plan({projection}, 640, 360, 1920, 1080);
    EXPECT_EQ(canvas.OutputWidth, 1920.0);
    EXPECT_EQ(canvas.OutputHeight, 1080.0);
    // The size is capped at 4096 with the aspect kept: 4320 * 4096 / 7680 = 2304.
    const SourceFilterGeometryPlan huge = Plan({projection}, 640, 360, 7680, 4320);
    EXPECT_EQ(huge.OutputWidth, 4096.0);
    EXPECT_EQ(huge.OutputHeight, 2304.0);
    const SourceFilterGeometryPlan small = Plan({projection}, 640, 360, 320, 180);
    EXPECT_EQ(small.OutputWidth, 640.0); // never shrinks
}

TEST(SourceFilterGeometryPlan, ScaleScrollAndPixelateAnimation)
{
    // Scaling runs first and raises 640 x 360 to the base size of 1920 x 1080. The scroll then
    // works on that width: 100 pixels per second for 4.8 s is 480, and 480 / 1920 = 0.25. The
    // limit of 960 narrows the output and gives the multiplier 960 / 1920 = 0.5.
    const SourceFilterGeometryPlan scaled = Plan(
        {FilterNode(L"orvex_source_scaling_aspect_ratio", {Text(L"resolution", L"base"), Text(L"sampling", L"area")}),
         FilterNode(L"orvex_source_scroll", {Real(L"speed_x", 100.0), Flag(L"limit_cx", true), Real(L"cx", 960.0)})},
        640, 360, 1920, 1080, 4.8);
    EXPECT_EQ(scaled.ScaleSamplingMode, static_cast<std::uint32_t>(ScaleSamplingArea));
    EXPECT_EQ(scaled.OutputWidth, 960.0);
    EXPECT_EQ(scaled.OutputHeight, 1080.0);
    EXPECT_TRUE(scaled.ScrollEnabled);
    EXPECT_DOUBLE_EQ(scaled.ScrollOffsetX, 0.25);
    EXPECT_DOUBLE_EQ(scaled.ScrollMultiplierX, 0.5);
    EXPECT_EQ(scaled.ScrollMultiplierY, 1.0);

    const SceneRenderFilterNode pixelate =
        FilterNode(L"orvex_composite_blur", {Flag(L"pixelate_animate", true), Real(L"pixelate_animation_speed", 200.0),
                                             Real(L"pixelate_time", 3.0)});
    // The speed is a percentage: 3 + 10 * 200 / 100 = 23. A negative time adds nothing, and
    // without the animate flag the stored time is used unchanged.
    EXPECT_DOUBLE_EQ(Plan({pixelate}, 100, 100, 100, 100, 10.0).Effect.PixelateTime, 23.0);
    EXPECT_DOUBLE_EQ(Plan({pixelate}, 100, 100, 100, 100, -4.0).Effect.PixelateTime, 3.0);
    EXPECT_DOUBLE_EQ(Plan({FilterNode(L"orvex_composite_blur", {Real(L"pixelate_time", 3.0)})}, 100, 100, 100, 100, 10.0)
                         .Effect.PixelateTime,
                     3.0);
}

TEST(SourceFilterGeometryPlan, DynamicMotionTransformFromTheFirstEnabledNode)
{
    DynamicMotionFrame frame;
    frame.Valid = true;
    // The disabled node has a different intensity on purpose: if it were picked, the diagonal
    // would be 2.0 instead of 1.35.
    SceneRenderFilterNode off = FilterNode(std::wstring(kDynamicMotionFilterKind), {Real(L"intensity", 100.0)});
    off.enabled = false;
    const SceneRenderFilterNode on = FilterNode(std::wstring(kDynamicMotionFilterKind), {Real(L"intensity", 35.0)});
    const SourceFilterGeometryPlan plan = Plan({off, on}, 200, 100, 200, 100, 0.0, frame);
    EXPECT_TRUE(plan.Effect.DynamicMotionTransformActive);
    EXPECT_DOUBLE_EQ(plan.Effect.DynamicMotionTransform[0], 1.35);
    EXPECT_DOUBLE_EQ(plan.Effect.DynamicMotionTransform[4], 1.35);
    EXPECT_FALSE(Plan({off, on}, 200, 100).Effect.DynamicMotionTransformActive); // an empty frame
}

TEST(SourceFilterGeometryPlan, PointwiseSourcesDrawDirectly)
{
    // This pair of filters is the accepted baseline. The cases that follow change one condition at
    // a time, so a refusal can be traced to that change.
    SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_color_correction"),
                                                  FilterNode(L"orvex_source_render_delay")});
    EXPECT_TRUE(CanDrawPointwiseSourceDirectly(&source));
    EXPECT_TRUE(CanDrawPointwiseSourceDirectly(&source, SceneRenderItem{}));
    SceneRenderItem blended;
    blended.blendingMode = 3;
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&source, blended));
    SceneRenderItem transitioning;
    transitioning.visibilityTransition.active = true;
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&source, transitioning));
    SceneRenderItem cropped;
    cropped.cropTop = 2.0;
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&source, cropped)); // current edges need the pass
    SceneRenderItem transformed;
    // An item may carry a transform filter and still be drawn directly, but adding a blur, which
    // needs neighbouring pixels, forces the pass.
    transformed.filters = {FilterNode(L"orvex_transform")};
    EXPECT_TRUE(CanDrawPointwiseSourceDirectly(&source, transformed));
    transformed.filters.push_back(FilterNode(L"orvex_blur"));
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&source, transformed));

    // A second colour correction in the chain is enough to refuse direct drawing.
    SceneRenderSource two = source;
    two.filters.push_back(FilterNode(L"orvex_color_correction", {}, L"second"));
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&two));
    SceneRenderSource provider = SourceWithFilters({FilterNode(L"orvex_opacity")});
    provider.filters[0].isProviderVisualEffect = true;
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&provider));
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(nullptr));
    // A source without filters is refused too, just like a null source.
    const SceneRenderSource none = SourceWithFilters({});
    EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&none));
    const SceneRenderSource motion = SourceWithFilters({FilterNode(L"orvex_dynamic_motion")});
    EXPECT_TRUE(CanDrawPointwiseSourceDirectly(&motion));
    // These source types are refused although their filter chain is the accepted one.
    for (const std::int32_t type : {15, 82, 85, 86})
    {
        SceneRenderSource kind = source;
        kind.sourceType = type;
        EXPECT_FALSE(CanDrawPointwiseSourceDirectly(&kind)) << type;
    }
}

} // namespace
