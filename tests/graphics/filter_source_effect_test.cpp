/*
 * Folds a source's chain of filter nodes into a single SourceFilterEffect record and checks what
 * each node leaves in it. Fold wraps the nodes in a source and runs BuildSourceFilterEffect, and
 * ExpectDefault tells whether the record still looks untouched. Some fields accumulate over the
 * chain by product or sum, so their order does not matter. The LUT fields are replaced instead, so
 * there the order decides.
 */
#include "runtime/graphics/composition/SourceFilterEffect.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <numbers>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

// The source ends with this call, so the tests read a record that has outlived the nodes it was
// built from.
SourceFilterEffect Fold(std::initializer_list<SceneRenderFilterNode> nodes)
{
    const SceneRenderSource source = SourceWithFilters(nodes);
    return BuildSourceFilterEffect(&source);
}

// Compares a sample of fields: two factors, the switches, the effect lists and the LUT path. Other
// fields, such as Brightness, are not compared here.
void ExpectDefault(const SourceFilterEffect& effect)
{
    EXPECT_EQ(effect.Opacity, 1.0);
    EXPECT_EQ(effect.Contrast, 1.0);
    EXPECT_FALSE(effect.LumaKeyEnabled);
    EXPECT_FALSE(effect.ColorKeyEnabled);
    EXPECT_FALSE(effect.BlurEnabled);
    EXPECT_FALSE(effect.AdvancedMaskEnabled);
    EXPECT_FALSE(effect.CompositeBlurEnabled);
    EXPECT_TRUE(effect.CropPadEffects.empty());
    EXPECT_TRUE(effect.ScaleAspectEffects.empty());
    EXPECT_TRUE(effect.ScrollEffects.empty());
    EXPECT_TRUE(effect.LutFile.empty());
}

TEST(SourceFilterEffect, DefaultsOfAFreshRecord)
{
    const SourceFilterEffect effect;
    ExpectDefault(effect);
    EXPECT_EQ(effect.KeyColor, (FilterColor{0, 1, 0}));
    EXPECT_EQ(effect.KeySimilarity, 0.4);
    EXPECT_EQ(effect.PixelArtRedCount, 16u);
    // The angle is in radians, so this is 90 degrees.
    EXPECT_EQ(effect.Effect3dFieldOfView, std::numbers::pi / 2);
    EXPECT_EQ(effect.AssetCropRight, 1.0);
    EXPECT_EQ(effect.CompositeBlurRadius, 10.0);
    EXPECT_EQ(effect.TemporalCurrentWeight, 0.95);
    EXPECT_EQ(effect.EffectMaskChannelWeights, (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(effect.ShapeCenterX, -1e9);
    EXPECT_EQ(effect.AdvancedKeyColor, (FilterColor{0.157, 0.475, 0.353}));
    EXPECT_EQ(effect.ContourFalloffEnd, 2000.0);
    EXPECT_TRUE(effect.StrokeFillZeroOffset);
    EXPECT_TRUE(effect.MaskStretch);
    EXPECT_EQ(effect.OutlineThresholdOuter, 1.0);
}

TEST(SourceFilterEffect, NullSourceAndEmptyChainGiveTheDefaults)
{
    // A null source gives a usable record, the same as a source with no filters.
    ExpectDefault(BuildSourceFilterEffect(nullptr));
    ExpectDefault(Fold({}));
}

TEST(SourceFilterEffect, MultipliedAndAddedFieldsAccumulateInAnyOrder)
{
    // 0.5 * 0.5 = 0.25: the second node multiplies the first one's result instead of replacing it.
    const SourceFilterEffect twice = Fold({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"a", 1),
                                           FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"b", 2)});
    EXPECT_DOUBLE_EQ(twice.Opacity, 0.25);

    const SceneRenderFilterNode correction = FilterNode(
        L"orvex_color_correction", {Real(L"hue", 120.0), Real(L"brightness", 0.25), Real(L"contrast", 2.0),
                                    Real(L"saturation", 9.0), Real(L"gamma", 0.01), Real(L"mul_g", 0.5),
                                    Real(L"add_b", -3.0), Real(L"opacity", 0.8)});
    SceneRenderFilterNode second = correction;
    // Both nodes share one order, and the id settles such ties, so the copy gets an id of its own.
    second.id = L"second";
    const SourceFilterEffect effect = Fold({correction, second});
    EXPECT_DOUBLE_EQ(effect.HueShift, 240.0 * std::numbers::pi / 180.0); // no wrap
    EXPECT_DOUBLE_EQ(effect.Brightness, 0.5);
    EXPECT_DOUBLE_EQ(effect.Contrast, 4.0);
    // Limits apply to each node before the results are combined: 9.0 counts as 4 and 4 * 4 = 16.
    // In the same way gamma 0.01 counts as 0.1 per node, and add_b -3.0 as -1, which sums to -2.
    EXPECT_DOUBLE_EQ(effect.Saturation, 16.0);
    EXPECT_DOUBLE_EQ(effect.Gamma, 0.01);
    EXPECT_DOUBLE_EQ(effect.MultiplyGreen, 0.25);
    EXPECT_EQ(effect.MultiplyRed, 1.0);
    EXPECT_DOUBLE_EQ(effect.AddBlue, -2.0);
    EXPECT_DOUBLE_EQ(effect.Opacity, 0.64);

    // One node's hue stops at 180 degrees, which is pi. The sum of several nodes has no such
    // limit, as the 240 degrees above show.
    const SourceFilterEffect clamped = Fold({FilterNode(L"orvex_color_correction", {Real(L"hue", 400.0)})});
    EXPECT_DOUBLE_EQ(clamped.HueShift, std::numbers::pi);
}

TEST(SourceFilterEffect, DisabledAndUnknownNodesChangeNothing)
{
    SceneRenderFilterNode disabled = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)});
    disabled.enabled = false;
    SceneRenderFilterNode provider = FilterNode(L"provider_shader", {Real(L"opacity", 0.5)});
    provider.isProviderVisualEffect = true;
    // All three nodes carry an opacity of 0.5, so if one of them were folded in, Opacity would no
    // longer be 1.0.
    ExpectDefault(Fold({disabled, provider, FilterNode(L"orvex_source_render_delay", {Real(L"opacity", 0.5)})}));
}

TEST(SourceFilterEffect, ChainRunsByOrderThenId)
{
    // The last LUT of the chain wins: order 1 "b" runs after order 1 "a", order 0 first.
    const SourceFilterEffect effect =
        Fold({FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/b.cube")}, L"b", 1),
              FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/a.cube")}, L"a", 1),
              FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/zero.cube")}, L"z", 0)});
    EXPECT_EQ(effect.LutFile, L"/b.cube");
    // None of the nodes sets a mix, and the LUT then applies in full.
    EXPECT_EQ(effect.LutMix, 1.0);
}

TEST(SourceFilterEffect, EmptyOrMutedLutKeepsTheEarlierOne)
{
    // A mix of zero or below makes a node skip both fields, so the path and mix of the first node
    // stay together as a pair.
    const SourceFilterEffect effect = Fold({FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/a.cube"), Real(L"mix", 0.4)}, L"a", 0),
                                            FilterNode(L"orvex_lut", {Text(L"lutAsset", L"")}, L"b", 1),
                                            FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/c.cube"), Real(L"mix", 0.0)}, L"c", 2),
                                            FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/d.cube"), Real(L"mix", -1.0)}, L"d", 3)});
    EXPECT_EQ(effect.LutFile, L"/a.cube");
    EXPECT_DOUBLE_EQ(effect.LutMix, 0.4);
    // A mix above 1 is cut to 1.
    const SourceFilterEffect clamped = Fold({FilterNode(L"orvex_lut", {Text(L"lutAsset", L"/a.cube"), Real(L"mix", 3.0)})});
    EXPECT_EQ(clamped.LutMix, 1.0);
}

} // namespace
