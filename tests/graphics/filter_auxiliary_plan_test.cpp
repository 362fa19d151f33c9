/*
 * Checks how BuildFilterAuxiliaryPlan turns a filter's settings and a picture size into one plan:
 * a distance field, a blur field or nothing. Each test fills a SourceFilterEffect, builds the plan
 * and compares its fields, so no device or texture is involved. Numbers are compared exactly with
 * EXPECT_EQ, so a changed limit or clamp shows up here at once.
 */
#include "runtime/graphics/composition/FilterAuxiliaryPlan.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics::FilterComposition;

// The inner and outer thresholds differ on purpose, so the plan's Threshold reveals which of the
// two the position selected.
SourceFilterEffect Border(double thickness, double position)
{
    SourceFilterEffect effect;
    effect.BorderEnabled = true;
    effect.BorderThickness = thickness;
    effect.OutlinePosition = position;
    effect.OutlineThresholdInner = 0.25;
    effect.OutlineThresholdOuter = 0.75;
    return effect;
}

TEST(FilterAuxiliaryPlan, BordersNeedADistanceFieldByTheirPosition)
{
    // Positions 2.0 and 4.0 measure inside with the inner threshold, the others outside with the
    // outer one. Up to 2.0 the extent is thickness plus stroke offset, 10 + 2 = 12; from 3.0 on it
    // is the larger picture side, 1920.
    const struct
    {
        double position;
        double threshold;
        bool inside;
        double extent;
    } cases[] = {{1.0, 0.75, false, 12.0}, {1.5, 0.75, false, 12.0},  {2.0, 0.25, true, 12.0},
                 {3.0, 0.75, false, 1920.0}, {3.5, 0.75, false, 1920.0}, {4.0, 0.25, true, 1920.0}};
    for (const auto& c : cases)
    {
        SourceFilterEffect effect = Border(10.0, c.position);
        effect.StrokeOffset = 2.0;
        effect.OutlineIgnoreSourceBorder = true;
        const FilterAuxiliaryPlan plan = BuildFilterAuxiliaryPlan(effect, 1920, 1080);
        EXPECT_EQ(plan.Kind, AuxiliaryDistanceField) << c.position;
        EXPECT_EQ(plan.Threshold, c.threshold) << c.position;
        EXPECT_EQ(plan.Inside, c.inside) << c.position;
        EXPECT_EQ(plan.Extent, c.extent) << c.position;
        EXPECT_TRUE(plan.IgnoreSourceBorder);
        EXPECT_EQ(plan.Downsample, 1u);
    }
    SourceFilterEffect thin = Border(0.25, 1.0);
    // An outer threshold of 1.0 comes back as 0.9999, so the plan's threshold stays below full
    // alpha.
    thin.OutlineThresholdOuter = 1.0;
    const FilterAuxiliaryPlan reach = BuildFilterAuxiliaryPlan(thin, 640, 360);
    EXPECT_EQ(reach.Extent, 1.0) << "at least one pixel";
    EXPECT_EQ(reach.Threshold, 0.9999);
    EXPECT_EQ(BuildFilterAuxiliaryPlan(Border(5000.0, 1.0), 640, 360).Extent, 640.0) << "at most the larger side";
    // A zero thickness yields no plan even though BorderEnabled is set.
    EXPECT_EQ(BuildFilterAuxiliaryPlan(Border(0.0, 1.0), 640, 360).Kind, AuxiliaryNone);
}

TEST(FilterAuxiliaryPlan, OutlineMasksMeasureInsideTheirFeather)
{
    SourceFilterEffect effect;
    effect.AdvancedMaskEnabled = true;
    effect.AdvancedMaskType = 7;
    effect.MaskFeatherSize = 1.0;
    const FilterAuxiliaryPlan plan = BuildFilterAuxiliaryPlan(effect, 800, 600);
    EXPECT_EQ(plan.Kind, AuxiliaryDistanceField);
    EXPECT_EQ(plan.Threshold, 0.0001);
    EXPECT_EQ(plan.Extent, 2.0);
    EXPECT_TRUE(plan.Inside);
    EXPECT_TRUE(plan.IgnoreSourceBorder);
    // The reach is capped at the larger side here too: 3000 becomes 800.
    effect.MaskFeatherSize = 3000.0;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(effect, 800, 600).Extent, 800.0);
    // Type 7 and a feather above zero are both needed; the two checks below break one condition at
    // a time.
    effect.AdvancedMaskType = 6;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(effect, 800, 600).Kind, AuxiliaryNone);
    effect.AdvancedMaskType = 7;
    effect.MaskFeatherSize = 0.0;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(effect, 800, 600).Kind, AuxiliaryNone);
}

TEST(FilterAuxiliaryPlan, GlowsAndShadowsNeedABlurField)
{
    SourceFilterEffect glow;
    glow.GlowEnabled = true;
    glow.GlowRadius = 200.0;
    glow.ShadowBlurRadius = 5.0;
    glow.OutlineThresholdOuter = 0.5;
    const FilterAuxiliaryPlan wide = BuildFilterAuxiliaryPlan(glow, 1920, 1080);
    EXPECT_EQ(wide.Kind, AuxiliaryBlurField);
    EXPECT_EQ(wide.BlurRadius, 200.0);
    EXPECT_EQ(wide.Downsample, 2u);
    EXPECT_EQ(wide.Threshold, 0.5);
    EXPECT_FALSE(wide.Inside);
    // The radius is capped at 512. Downsampling depends on the radius as well: 200 gives 2, while
    // 128 still gives 1.
    glow.GlowRadius = 1000.0;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(glow, 1920, 1080).BlurRadius, 512.0);
    glow.GlowRadius = 128.0;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(glow, 1920, 1080).Downsample, 1u);

    SourceFilterEffect shadow;
    shadow.ShadowEnabled = true;
    shadow.ShadowBlurRadius = 12.0;
    // This radius must be ignored because GlowEnabled is not set by this test; otherwise the plan
    // would report 300 instead of 12.
    shadow.GlowRadius = 300.0;
    shadow.OutlinePosition = 2.0;
    // Zero is raised to 0.0001, the counterpart of the 0.9999 upper limit.
    shadow.OutlineThresholdInner = 0.0;
    shadow.OutlineIgnoreSourceBorder = true;
    const FilterAuxiliaryPlan soft = BuildFilterAuxiliaryPlan(shadow, 1920, 1080);
    EXPECT_EQ(soft.BlurRadius, 12.0) << "the shadow's radius without a glow";
    EXPECT_EQ(soft.Threshold, 0.0001) << "the inner threshold past position 1.5";
    EXPECT_TRUE(soft.IgnoreSourceBorder);

    SourceFilterEffect both = Border(8.0, 1.0);
    both.GlowEnabled = true;
    both.GlowRadius = 50.0;
    EXPECT_EQ(BuildFilterAuxiliaryPlan(both, 1920, 1080).Kind, AuxiliaryDistanceField) << "the border wins";
    EXPECT_EQ(BuildFilterAuxiliaryPlan(SourceFilterEffect{}, 1920, 1080).Kind, AuxiliaryNone);
}

} // namespace
