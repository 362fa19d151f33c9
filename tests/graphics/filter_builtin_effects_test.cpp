/*
 * Checks how a chain of filter nodes is reduced to one flat SourceFilterEffect record. Two small
 * helpers build a scene source from test nodes and pass it to BuildSourceFilterEffect, and the
 * tests then compare fields of the returned record. Tests with one node pin down defaults, limits
 * and unit conversions, while tests with several nodes show which fields add, multiply, keep the
 * largest value or take the last one written. The later tests run tables of single parameters
 * through a shared checker. The tests share no mutable state, so they can run in any order.
 */
#include "runtime/graphics/composition/SourceFilterEffect.h"

#include "support/FilterNodeBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;
using namespace Orvex::Tests::Graphics;

constexpr double kPi = std::numbers::pi;

// Builds a source from the nodes, gives them an order and an id, and folds them into one record.
// Tests of how filters combine depend on the list position being the chain position, because
// swapping two nodes can change the result.
SourceFilterEffect Fold(std::initializer_list<SceneRenderFilterNode> nodes)
{
    // Chain order follows the list: each node gets its index as its order.
    SceneRenderSource source = SourceWithFilters(nodes);
    // An empty list skips the loop and folds a source without filters.
    for (std::size_t i = 0; i < source.filters.size(); ++i)
    {
        // Overwrites whatever order the builder left, so that the fold sees the nodes in the order
        // in which the test wrote them.
        source.filters[i].displayOrder = static_cast<std::int64_t>(i);
        // Gives ids n0, n1 and so on, which keeps two nodes of the same filter type distinct
        // within one source.
        source.filters[i].id = L"n" + std::to_wstring(i);
    }
    return BuildSourceFilterEffect(&source);
}

// Folds a chain of one node. With the parameter list left out, the record shows the filter's own
// defaults, which many tests use as their baseline.
SourceFilterEffect One(std::wstring filterId, std::initializer_list<SceneRenderFilterParameter> parameters = {})
{
    return Fold({FilterNode(std::move(filterId), parameters)});
}

// Similarity, smoothness and spill are set in thousandths and stored as fractions, with limits at
// both ends. Opacity is already a fraction and is not scaled.
TEST(BuiltInFilterEffects, ChromaKeyValuesAreWholeThousandths)
{
    // The fraction is dropped before the division: 400.9 becomes 400 and then 0.4. Rounding would
    // give 0.401 and fail here.
    EXPECT_DOUBLE_EQ(One(L"orvex_chroma_key", {Real(L"similarity", 400.9)}).KeySimilarity, 0.4);
    // A setting of zero is raised to one thousandth, so the stored similarity stays above zero.
    EXPECT_DOUBLE_EQ(One(L"orvex_chroma_key", {Real(L"similarity", 0.0)}).KeySimilarity, 0.001);
    // 5000 thousandths would be 5.0; the stored spill stops at 1.0.
    EXPECT_DOUBLE_EQ(One(L"orvex_chroma_key", {Real(L"spill", 5000.0)}).KeySpill, 1.0);
    const SourceFilterEffect defaults = One(L"orvex_chroma_key");
    EXPECT_TRUE(defaults.ColorKeyEnabled);
    EXPECT_TRUE(defaults.ChromaKeyMode);
    // The three defaults correspond to settings of 400, 80 and 100 thousandths.
    EXPECT_DOUBLE_EQ(defaults.KeySimilarity, 0.4);
    EXPECT_DOUBLE_EQ(defaults.KeySmoothness, 0.08);
    EXPECT_DOUBLE_EQ(defaults.KeySpill, 0.1);
    // The named preset carries some green, so it differs from the pure blue that a hex colour such
    // as #0000FF gives.
    EXPECT_EQ(One(L"orvex_chroma_key", {Text(L"key_color_type", L"blue")}).KeyColor, (FilterColor{0, 0.6, 1}));
    EXPECT_DOUBLE_EQ(One(L"orvex_chroma_key", {Real(L"opacity", 0.5)}).Opacity, 0.5);
}

// The colour key writes into the same Key fields as the chroma key but has its own limits and
// defaults. The second half shows what is left of a chroma key when a colour key follows it.
TEST(BuiltInFilterEffects, ColourKeyLimitsAndSharedKeyFields)
{
    // 2500 thousandths is 2.5, which is cut to 2.0.
    EXPECT_DOUBLE_EQ(One(L"orvex_source_color_key", {Real(L"similarity", 2500.0)}).KeySimilarity, 2.0);
    // The floor for smoothness is 0.0001, below the single thousandth that is the smallest chroma
    // key similarity.
    EXPECT_DOUBLE_EQ(One(L"orvex_source_color_key", {Real(L"smoothness", 0.0)}).KeySmoothness, 0.0001);
    const SourceFilterEffect alone = One(L"orvex_source_color_key", {Text(L"key_color_type", L"red")});
    // Without a chroma key in the chain the mode flag stays off and spill stays at zero, where a
    // chroma key alone would store 0.1.
    EXPECT_FALSE(alone.ChromaKeyMode);
    EXPECT_EQ(alone.KeySpill, 0.0);
    EXPECT_DOUBLE_EQ(alone.KeySimilarity, 0.08);
    EXPECT_EQ(alone.KeyColor, (FilterColor{1, 0, 0}));

    // A colour key after a chroma key keeps the chroma mode but takes colour and similarity.
    const SourceFilterEffect both =
        Fold({FilterNode(L"orvex_chroma_key", {Real(L"contrast", 1.0)}),
              FilterNode(L"orvex_source_color_key", {Text(L"key_color_type", L"red"), Real(L"similarity", 300.0),
                                                     Real(L"contrast", 1.0)})});
    EXPECT_TRUE(both.ChromaKeyMode);
    EXPECT_EQ(both.KeyColor, (FilterColor{1, 0, 0}));
    // The later node's 300 thousandths replace the 0.4 that the chroma key stored by default; the
    // two are not combined.
    EXPECT_DOUBLE_EQ(both.KeySimilarity, 0.3);
    EXPECT_DOUBLE_EQ(both.Contrast, 4.0); // both keys add their classic adjustments
}

// When the two bounds cross, the minimum is pulled down to the maximum. The advanced mask's source
// range resolves the same conflict the other way, by raising the maximum.
TEST(BuiltInFilterEffects, LumaKeyMinimumNeverPassesTheMaximum)
{
    const SourceFilterEffect effect = One(L"orvex_source_luma_key", {Real(L"luma_min", 0.8), Real(L"luma_max", 0.5),
                                                                     Real(L"luma_max_smooth", 3.0),
                                                                     Real(L"luma_min_smooth", -1.0)});
    EXPECT_TRUE(effect.LumaKeyEnabled);
    // The minimum of 0.8 is lowered to the maximum of 0.5, and the maximum itself is left as
    // given.
    EXPECT_EQ(effect.LumaMin, 0.5);
    EXPECT_EQ(effect.LumaMax, 0.5);
    // Both smoothing widths are held to the range 0 to 1, so 3.0 becomes 1.0 and -1.0 becomes 0.0.
    EXPECT_EQ(effect.LumaMaxSmooth, 1.0);
    EXPECT_EQ(effect.LumaMinSmooth, 0.0);
}

// Crops are kept as separate list entries and not merged into one rectangle, so their order in the
// chain survives the fold.
TEST(BuiltInFilterEffects, CropsAppendInChainOrderWithinLimits)
{
    const SourceFilterEffect effect = Fold({FilterNode(L"orvex_crop", {Real(L"left", -20.0), Real(L"top", 5.0)}),
                                            FilterNode(L"orvex_crop", {Real(L"left", 10000.0), Real(L"bottom", 7.0)})});
    // This is an ASSERT because the next lines index the list; with fewer than two entries they
    // would read past its end.
    ASSERT_EQ(effect.CropPadEffects.size(), 2u);
    // The first number after the flag is left and the second is top. The negative left of -20 is
    // raised to 0, so a crop cannot grow the picture.
    EXPECT_EQ(effect.CropPadEffects[0], (SourceCropPadEffect{true, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0}));
    // Left is cut from 10000 to 8192, and the 7.0 in fourth place is bottom. Nothing from the
    // first crop, such as its top of 5, carries over.
    EXPECT_EQ(effect.CropPadEffects[1], (SourceCropPadEffect{true, 8192.0, 0.0, 0.0, 7.0, 0.0, 0.0}));
}

// The fill opacity is the product of the colour's alpha and the opacity setting, and it goes on
// multiplying across nodes, while the colour is taken from the last node.
TEST(BuiltInFilterEffects, FillMultipliesOpacityAndReplacesTheColour)
{
    const SourceFilterEffect one = One(L"orvex_fill", {Text(L"color", L"#80FF0000"), Real(L"opacity", 0.5)});
    EXPECT_TRUE(one.FillEnabled);
    EXPECT_EQ(one.FillColor, (FilterColor{1, 0, 0}));
    // The eight-digit form puts alpha first: 0x80 is 128, so the result is 128/255 times 0.5,
    // about 0.251.
    EXPECT_DOUBLE_EQ(one.FillOpacity, 128.0 / 255.0 * 0.5);
    const SourceFilterEffect two = Fold({FilterNode(L"orvex_fill", {Text(L"color", L"#80FF0000"), Real(L"opacity", 0.5)}),
                                         FilterNode(L"orvex_fill", {Text(L"color", L"#0000FF"), Real(L"opacity", 0.5)})});
    EXPECT_EQ(two.FillColor, (FilterColor{0, 0, 1}));
    // The second colour has six digits and counts as opaque, so it contributes only its 0.5:
    // 128/255 times 0.5 times 0.5.
    EXPECT_DOUBLE_EQ(two.FillOpacity, 128.0 / 255.0 * 0.25);
    // Text that is not a colour gives white and does not make the fold fail.
    EXPECT_EQ(One(L"orvex_fill", {Text(L"color", L"bad")}).FillColor, (FilterColor{1, 1, 1}));
}

// Repeated blurs keep the largest radius and pass count but multiply their opacities. Repeated
// sharpens add their amounts and keep the largest radius and threshold.
TEST(BuiltInFilterEffects, BlurAndSharpenKeepTheLargestValues)
{
    const SourceFilterEffect blurs =
        Fold({FilterNode(L"orvex_blur", {Real(L"radius", 4.0), Real(L"passes", 2.5), Real(L"opacity", 0.5)}),
              FilterNode(L"orvex_blur", {Real(L"radius", 12.0), Real(L"passes", 1.0), Real(L"opacity", 0.5)})});
    EXPECT_TRUE(blurs.BlurEnabled);
    // The larger radius comes from the second node and the larger pass count from the first, so
    // the maximum is taken for each field on its own and not from one winning node.
    EXPECT_EQ(blurs.BlurRadius, 12.0);
    EXPECT_EQ(blurs.BlurPasses, 3u); // 2.5 rounds away from zero
    // 0.5 times 0.5; opacity is the one blur value here that is not a maximum.
    EXPECT_DOUBLE_EQ(blurs.BlurOpacity, 0.25);
    EXPECT_EQ(One(L"orvex_blur").BlurRadius, 8.0);
    // The radius stops at 256, and the pass count checked on the next line stops at 8.
    EXPECT_EQ(One(L"orvex_blur", {Real(L"radius", 900.0), Real(L"passes", 40.0)}).BlurRadius, 256.0);
    EXPECT_EQ(One(L"orvex_blur", {Real(L"passes", 40.0)}).BlurPasses, 8u);
    // A radius of zero leaves the blur disabled, yet the node's opacity is still folded in.
    // BlurOpacity alone therefore does not tell whether a blur is active.
    const SourceFilterEffect zero = One(L"orvex_blur", {Real(L"radius", 0.0), Real(L"opacity", 0.5)});
    EXPECT_FALSE(zero.BlurEnabled);
    EXPECT_EQ(zero.BlurOpacity, 0.5);

    const SourceFilterEffect sharpen =
        Fold({FilterNode(L"orvex_sharpen", {Real(L"amount", 4.0), Real(L"radius", 3.0), Real(L"threshold", 0.6)}),
              FilterNode(L"orvex_sharpen", {Real(L"amount", 4.0), Real(L"radius", 0.0), Real(L"threshold", 0.1)})});
    EXPECT_TRUE(sharpen.SharpenEnabled);
    // The amounts add up, 4.0 + 4.0, whereas the radius and threshold below both come from the
    // first node because its values are larger.
    EXPECT_EQ(sharpen.SharpenAmount, 8.0);
    EXPECT_EQ(sharpen.SharpenRadius, 3.0);
    EXPECT_EQ(sharpen.SharpenThreshold, 0.6);
    EXPECT_EQ(One(L"orvex_sharpen").SharpenAmount, 0.5);
}

// Glow, shadow and border write the same OutlineThresholdOuter field, so a chain holding several
// of them ends up with the value of the last one. Their other settings have fields of their own.
TEST(BuiltInFilterEffects, GlowShadowAndBorderShareTheOuterThreshold)
{
    const SourceFilterEffect glow = One(L"orvex_glow", {Text(L"color", L"#80FF0000"), Real(L"intensity", 2.0),
                                                        Real(L"threshold", 0.25), Real(L"radius", 600.0)});
    EXPECT_TRUE(glow.GlowEnabled);
    // 600 is cut to the glow limit of 512, twice the 256 allowed for a blur radius.
    EXPECT_EQ(glow.GlowRadius, 512.0);
    // The colour's alpha of 0x80 scales the intensity: 2.0 times 128/255, about 1.004. The alpha
    // then no longer appears in GlowColor.
    EXPECT_DOUBLE_EQ(glow.GlowIntensity, 2.0 * 128.0 / 255.0);
    EXPECT_EQ(glow.GlowColor, (FilterColor{1, 0, 0}));
    EXPECT_EQ(glow.OutlineThresholdOuter, 0.25);
    // Glow stores padding mode 0 where the border below stores 1.
    EXPECT_EQ(glow.OutlinePaddingMode, 0.0);

    const SourceFilterEffect shadow = One(L"orvex_shadow");
    EXPECT_TRUE(shadow.ShadowEnabled);
    // This is 0.8 of the 0.6 that the opaque colour gives further down, so part of the default
    // opacity sits in the alpha of the default colour.
    EXPECT_DOUBLE_EQ(shadow.ShadowOpacity, 0.48);
    EXPECT_EQ(shadow.ShadowOffsetX, 8.0);
    EXPECT_EQ(shadow.ShadowBlurRadius, 12.0);
    // The shadow uses the smallest nonzero step of an 8-bit channel as its threshold, where the
    // border uses 0.5.
    EXPECT_DOUBLE_EQ(shadow.OutlineThresholdOuter, 1.0 / 255.0);
    const SourceFilterEffect blue =
        One(L"orvex_shadow", {Text(L"color", L"#FF0000FF"), Real(L"offsetX", -5000.0), Real(L"offsetY", 3.0)});
    EXPECT_DOUBLE_EQ(blue.ShadowOpacity, 0.6);
    EXPECT_EQ(blue.ShadowColor, (FilterColor{0, 0, 1}));
    // Offsets are signed and limited in size, so -5000 stops at -1024 and keeps its direction.
    EXPECT_EQ(blue.ShadowOffsetX, -1024.0);
    EXPECT_EQ(blue.ShadowOffsetY, 3.0);

    // A thickness of zero leaves the border disabled, but the node still sets the shared threshold
    // and the padding mode.
    const SourceFilterEffect border = One(L"orvex_border", {Real(L"thickness", 0.0)});
    EXPECT_FALSE(border.BorderEnabled);
    EXPECT_EQ(border.OutlineThresholdOuter, 0.5);
    EXPECT_EQ(border.OutlinePaddingMode, 1.0);
    // Three edge filters in a row separate the rules: thickness keeps the maximum, opacity and
    // colour take the last border, and the threshold comes from the glow at the end.
    const SourceFilterEffect borders =
        Fold({FilterNode(L"orvex_border", {Real(L"thickness", 6.0), Real(L"opacity", 0.5)}),
              FilterNode(L"orvex_border", {Real(L"thickness", 3.0), Text(L"color", L"#00FF00"), Real(L"opacity", 0.8)}),
              FilterNode(L"orvex_glow", {Real(L"threshold", 0.75)})});
    EXPECT_TRUE(borders.BorderEnabled);
    // The second border is thinner, so its 3.0 does not lower the 6.0 already stored, even though
    // its colour and opacity win.
    EXPECT_EQ(borders.BorderThickness, 6.0);
    EXPECT_EQ(borders.BorderOpacity, 0.8); // overwritten, not multiplied
    EXPECT_EQ(borders.BorderColor, (FilterColor{0, 1, 0}));
    EXPECT_EQ(borders.OutlineThresholdOuter, 0.75); // the last edge filter decides
}

// A mask node without an asset is skipped as a whole, including its other settings, so it cannot
// disturb a mask set earlier in the chain.
TEST(BuiltInFilterEffects, ImageMaskNeedsAnAsset)
{
    const SourceFilterEffect effect =
        Fold({FilterNode(L"orvex_mask", {Text(L"maskAsset", L"/a.png"), Real(L"opacity", 0.5), Flag(L"invert", true),
                                         Real(L"feather", 400.0)}),
              FilterNode(L"orvex_mask", {Real(L"opacity", 0.1)})});
    EXPECT_EQ(effect.MaskFile, L"/a.png");
    // The second node asks for 0.1 but names no asset, so the 0.5 of the first node stands. It is
    // neither replaced nor multiplied.
    EXPECT_EQ(effect.MaskOpacity, 0.5);
    EXPECT_TRUE(effect.MaskInvert);
    // Feather is cut from 400 to 256.
    EXPECT_EQ(effect.MaskFeather, 256.0);
    EXPECT_TRUE(effect.MaskStretch);
    EXPECT_TRUE(One(L"orvex_mask").MaskFile.empty());
}

// Mask types 3 and 8 depend on an image. If none is given, the advanced mask node has no effect at
// all and the record stays as the earlier filters left it.
TEST(BuiltInFilterEffects, AdvancedMaskImageTypesNeedAnImage)
{
    // Both image types go through the same two checks; the type is added to the first failure
    // message to tell the passes apart.
    for (const wchar_t* type : {L"3", L"8"})
    {
        const SourceFilterEffect effect =
            Fold({FilterNode(L"orvex_mask", {Text(L"maskAsset", L"/a.png")}),
                  FilterNode(L"orvex_source_advanced_mask", {Text(L"mask_type", type), Real(L"circle_radius", 7.0)})});
        EXPECT_FALSE(effect.AdvancedMaskEnabled) << type;
        // 400 is the untouched default. The 7.0 in the skipped node must not leak into the record.
        EXPECT_EQ(effect.CircleRadius, 400.0);
        EXPECT_EQ(effect.MaskFile, L"/a.png");
        const SourceFilterEffect image =
            One(L"orvex_source_advanced_mask", {Text(L"mask_type", type), Text(L"mask_source_image", L"/m.png")});
        EXPECT_TRUE(image.AdvancedMaskEnabled);
        // The advanced mask shares MaskFile with the plain image mask, so the field alone does not
        // show which filter set it.
        EXPECT_EQ(image.MaskFile, L"/m.png");
    }
}

// Mask type 2 reads another source in place of a file. It has to clear the shared mask fields left
// by an earlier image mask, or the record would name both a file and a source.
TEST(BuiltInFilterEffects, AdvancedMaskSourceTypeTakesTheSourceAndClearsTheFile)
{
    const SourceFilterEffect effect =
        Fold({FilterNode(L"orvex_mask", {Text(L"maskAsset", L"/a.png"), Real(L"opacity", 0.3)}),
              FilterNode(L"orvex_source_advanced_mask",
                         {Text(L"mask_type", L"2"), Text(L"mask_source_source", L"cam"), Text(L"mask_effect", L"2")})});
    EXPECT_TRUE(effect.AdvancedMaskEnabled);
    EXPECT_EQ(effect.AdvancedMaskType, 2u);
    EXPECT_EQ(effect.AdvancedMaskEffect, 2u);
    EXPECT_EQ(effect.MaskSourceId, L"cam");
    EXPECT_TRUE(effect.MaskFile.empty());
    // The advanced mask resets the shared opacity to 1.0; the 0.3 of the earlier mask is not
    // multiplied in.
    EXPECT_EQ(effect.MaskOpacity, 1.0);
    // Another type names no source.
    EXPECT_TRUE(One(L"orvex_source_advanced_mask", {Text(L"mask_source_source", L"cam")}).MaskSourceId.empty());
}

// One node carries many out-of-range settings at once, and a second one leaves the automatic
// centres on. Together they show which values are limited, which change unit and which depend on
// another setting.
TEST(BuiltInFilterEffects, AdvancedMaskLimitsAndConversions)
{
    // The automatic centre has to be switched off here, otherwise the two shape centre values
    // would be ignored, as the second record below shows.
    const SourceFilterEffect effect = One(
        L"orvex_source_advanced_mask",
        {Flag(L"shape_auto_center", false), Real(L"shape_center_x", 9000.0), Real(L"shape_center_y", -12.0),
         Real(L"source_range_min", 0.7), Real(L"source_range_max", 0.3), Real(L"mask_advanced_key_contrast", -1.0),
         Real(L"mask_advanced_key_gamma", 1.0), Text(L"shape_feather_type", L"1"), Real(L"shape_feather_amount", 50.0),
         Real(L"min_hue_shift_value", -400.0), Real(L"shape_rotation", 90.0), Real(L"source_zoom", 5000.0),
         Real(L"mask_source_mask_pct", 2000.0), Text(L"mask_source_positional_alignment", L"12"),
         Text(L"super_mode", L"0"), Text(L"key_type", L"2"), Flag(L"hue_shift", true),
         Real(L"mask_advanced_key_similarity", 2000.0)});
    EXPECT_EQ(effect.ShapeCenterX, 6000.0);
    EXPECT_EQ(effect.ShapeCenterY, -12.0);
    EXPECT_EQ(effect.SourceRangeMin, 0.7);
    // The maximum of 0.3 lies below the minimum of 0.7 and is raised to it, so the range collapses
    // to a point and does not turn inside out.
    EXPECT_EQ(effect.SourceRangeMax, 0.7);
    // Contrast and gamma are stored as converted factors, not as given: a contrast of -1 and a
    // gamma of +1 both end at 0.5.
    EXPECT_DOUBLE_EQ(effect.AdvancedKeyContrast, 0.5);
    EXPECT_DOUBLE_EQ(effect.AdvancedKeyGamma, 0.5);
    // Feather type 1 discards the amount of 50. The second record below uses type 3 and keeps it.
    EXPECT_EQ(effect.ShapeFeatherAmount, 0.0);
    EXPECT_EQ(effect.MinHueShift, -360.0); // degrees, not radians
    EXPECT_DOUBLE_EQ(effect.ShapeRotation, kPi / 2);
    // The zoom setting of 5000 ends at the limit of 10; the table test further down shows 0.01 as
    // the lower end.
    EXPECT_EQ(effect.SourceZoom, 10.0);
    EXPECT_EQ(effect.SourceMaskScale, 10.0);
    // Choices sent as text are limited like numbers: alignment 12 becomes 8 here, and super mode 0
    // becomes 1 on the next line.
    EXPECT_EQ(effect.SourceMaskAlignment, 8.0);
    EXPECT_EQ(effect.SuperMode, 1.0);
    EXPECT_TRUE(effect.SuperKey);
    EXPECT_TRUE(effect.AdjustHueShift);
    EXPECT_EQ(effect.AdvancedKeySimilarity, 1.0);

    const SourceFilterEffect automatic = One(L"orvex_source_advanced_mask", {Real(L"shape_center_x", 100.0),
                                                                             Text(L"shape_feather_type", L"3"),
                                                                             Real(L"shape_feather_amount", 50.0)});
    // -1e9 marks an automatic centre, so the given 100 is ignored. The marker lies far below the
    // -6000 at which a manual gradient position stops, so the two cannot be confused.
    EXPECT_EQ(automatic.ShapeCenterX, -1e9);
    EXPECT_EQ(automatic.GradientPosition, -1e9);
    EXPECT_EQ(automatic.ShapeFeatherAmount, 50.0);
    EXPECT_FALSE(automatic.SuperKey);
    EXPECT_DOUBLE_EQ(automatic.AdvancedKeySimilarity, 0.065);
}

// Covers three ways to arrive at the key colour: colour type 2, the single default colour, and
// text that cannot be parsed.
TEST(BuiltInFilterEffects, AdvancedMaskKeyColour)
{
    const SourceFilterEffect doubled = One(L"orvex_source_advanced_mask", {Text(L"advanced_color_type", L"2")});
    // The halves in 90.5 and 62.5 show that the result is not rounded to whole bytes. The small
    // tolerance allows for the last bits of the floating point arithmetic.
    EXPECT_NEAR(doubled.AdvancedKeyColor[0], 35.0 / 255.0, 1e-12);
    EXPECT_NEAR(doubled.AdvancedKeyColor[1], 90.5 / 255.0, 1e-12);
    EXPECT_NEAR(doubled.AdvancedKeyColor[2], 62.5 / 255.0, 1e-12);
    const SourceFilterEffect single = One(L"orvex_source_advanced_mask");
    EXPECT_EQ(single.AdvancedKeyColor, (FilterColor{0x28 / 255.0, 0x79 / 255.0, 0x5A / 255.0}));
    // A malformed text keeps the colour the record had.
    const SourceFilterEffect malformed =
        One(L"orvex_source_advanced_mask", {Text(L"advanced_key_color_single", L"#GG0000")});
    // These are the record's initial values, which have only three decimals. They are close to
    // 0x28/255 and its neighbours but not equal, so the exact comparison can tell a kept colour
    // from the parsed default above.
    EXPECT_EQ(malformed.AdvancedKeyColor, (FilterColor{0.157, 0.475, 0.353}));
}

// The algorithm number is limited to 1 through 5 first, and the limited number then decides what
// happens to the radius.
TEST(BuiltInFilterEffects, CompositeBlurRadiusFollowsTheAlgorithm)
{
    // One table row: the algorithm text and radius that go in, followed by the algorithm number
    // and radius expected in the record.
    struct Case
    {
        const wchar_t* algorithm;
        double radius;
        std::uint32_t storedAlgorithm;
        double storedRadius;
    };
    // Algorithms 3 and 5 store a radius of 0 whatever was asked. Algorithm 4 keeps it between 1
    // and 1024.01, while 1 and 2 stop at 80.01 and 100.01. Text 0 is raised to 1 and keeps its 30.
    // Text 9 is lowered to 5 and so loses its 30, which proves that the radius rule runs on the
    // limited number.
    const Case cases[] = {
        {L"3", 50.0, 3, 0.0},   {L"5", 50.0, 5, 0.0},    {L"4", 0.2, 4, 1.0},  {L"4", 5000.0, 4, 1024.01},
        {L"1", 300.0, 1, 80.01}, {L"2", 300.0, 2, 100.01}, {L"0", 30.0, 1, 30.0}, {L"9", 30.0, 5, 0.0},
    };
    for (const Case& c : cases)
    {
        const SourceFilterEffect effect =
            One(L"orvex_composite_blur", {Text(L"blur_algorithm", c.algorithm), Real(L"radius", c.radius)});
        EXPECT_EQ(effect.CompositeBlurAlgorithm, c.storedAlgorithm) << c.algorithm;
        EXPECT_EQ(effect.CompositeBlurRadius, c.storedRadius) << c.algorithm;
    }
    // The blur type has its own range of 1 to 6, one wider at the top than the algorithm.
    EXPECT_EQ(One(L"orvex_composite_blur", {Text(L"blur_type", L"0")}).CompositeBlurType, 1u);
    EXPECT_EQ(One(L"orvex_composite_blur", {Text(L"blur_type", L"9")}).CompositeBlurType, 6u);
}

// Checks uneven limits, the reversed temporal weight, and the effect mask values that arrive as
// percentages.
TEST(BuiltInFilterEffects, CompositeBlurAnglesWeightsAndMaskBounds)
{
    // The upper limit is 360.1 degrees, which is 6.28493 in radians, while the lower limit on the
    // next line is exactly -360. The range is not symmetric.
    EXPECT_DOUBLE_EQ(One(L"orvex_composite_blur", {Real(L"angle", 400.0)}).CompositeBlurAngle, 6.2849306364315805);
    EXPECT_DOUBLE_EQ(One(L"orvex_composite_blur", {Real(L"angle", -400.0)}).CompositeBlurAngle, -2 * kPi);
    // The stored weight falls as the setting rises: 0 gives 1.0 and 1 gives 0.06. On a straight
    // line between these points, the default of 0.107 checked below matches a setting of 0.95.
    EXPECT_DOUBLE_EQ(One(L"orvex_composite_blur", {Real(L"temporal_current_weight", 0.0)}).TemporalCurrentWeight, 1.0);
    EXPECT_NEAR(One(L"orvex_composite_blur", {Real(L"temporal_current_weight", 1.0)}).TemporalCurrentWeight, 0.06, 1e-12);
    const SourceFilterEffect defaults = One(L"orvex_composite_blur");
    EXPECT_TRUE(defaults.CompositeBlurEnabled);
    EXPECT_NEAR(defaults.TemporalCurrentWeight, 0.107, 1e-12);
    EXPECT_DOUBLE_EQ(defaults.TemporalClearThreshold, 0.05);
    EXPECT_EQ(defaults.CompositeKawasePasses, 10.0);
    EXPECT_EQ(defaults.PixelateAnimationSpeed, 0.5);
    EXPECT_TRUE(defaults.BackgroundSourceId.empty());
    EXPECT_TRUE(defaults.VectorSourceId.empty());
    EXPECT_TRUE(defaults.EffectMaskSourceId.empty());

    // Numeric choices are sent well past their last value and mixed with custom channel weights,
    // to show that the limits apply to one setting without touching the others.
    const SourceFilterEffect custom = One(
        L"orvex_composite_blur",
        {Text(L"effect_mask_source_filter_list", L"7"), Real(L"effect_mask_source_filter_red", 200.0),
         Real(L"effect_mask_source_filter_blue", 0.5), Real(L"effect_mask_crop_top", 150.0),
         Real(L"effect_mask_circle_center_x", -1000.0), Real(L"passes", 2.5), Real(L"kawase_passes", 2.5),
         Text(L"background", L"bg"), Text(L"vector_source", L"vec"), Text(L"effect_mask_source_source", L"msk"),
         Text(L"effect_mask", L"9"), Text(L"vector_blur_channel", L"8"), Text(L"pixelate_type", L"11")});
    EXPECT_EQ(custom.EffectMaskChannelList, 3u);
    // List choice 7 is limited to 3, which takes the weights from the red, green, blue and alpha
    // settings. Red stops at 100.01, blue passes through as 0.5, and the two that were not given
    // are 0.
    EXPECT_EQ(custom.EffectMaskChannelWeights, (std::array<double, 4>{100.01, 0.0, 0.5, 0.0}));
    // 150 percent is 1.5 and stops at 1.0001, just above the full size.
    EXPECT_EQ(custom.EffectMaskCropTop, 1.0001);
    // -1000 percent is -10 and stops at -5.0001, so a circle centre may lie well outside the
    // picture where a crop edge may not.
    EXPECT_EQ(custom.EffectMaskCircleCenterX, -5.0001);
    // Passes are whole numbers, so 2.5 becomes 3. The Kawase count on the next line is a double
    // and keeps its fraction.
    EXPECT_EQ(custom.CompositeBlurPasses, 3u);
    EXPECT_EQ(custom.CompositeKawasePasses, 2.5);
    EXPECT_EQ(custom.BackgroundSourceId, L"bg");
    EXPECT_EQ(custom.VectorSourceId, L"vec");
    EXPECT_EQ(custom.EffectMaskSourceId, L"msk");
    EXPECT_EQ(custom.EffectMaskKind, 5u);
    EXPECT_EQ(custom.VectorBlurChannel, 5u);
    EXPECT_EQ(custom.CompositePixelateType, 6u);

    const SourceFilterEffect grey = One(L"orvex_composite_blur", {Text(L"effect_mask_source_filter_list", L"1")});
    // Choice 1 weighs the three colours equally, and choice 2 below uses the usual luma weights of
    // 0.299, 0.587 and 0.114. Both sum to 1 and leave alpha out.
    EXPECT_EQ(grey.EffectMaskChannelWeights, (std::array<double, 4>{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0}));
    const SourceFilterEffect luma = One(L"orvex_composite_blur", {Text(L"effect_mask_source_filter_list", L"2")});
    EXPECT_EQ(luma.EffectMaskChannelWeights, (std::array<double, 4>{0.299, 0.587, 0.114, 0.0}));
}

// Checks the whole-number settings, where rounding and limits meet, and the small floors that keep
// recursion scale and alpha above zero.
TEST(BuiltInFilterEffects, RecursionAndPixelArtParameters)
{
    // The delay stays between 1 and 1000 milliseconds, and 2.5 rounds up to 3, so a delay of zero
    // cannot be stored.
    EXPECT_EQ(One(L"orvex_recursion_effect", {Real(L"delay_ms", 0.0)}).RecursionDelayMilliseconds, 1u);
    EXPECT_EQ(One(L"orvex_recursion_effect", {Real(L"delay_ms", 1500.0)}).RecursionDelayMilliseconds, 1000u);
    EXPECT_EQ(One(L"orvex_recursion_effect", {Real(L"delay_ms", 2.5)}).RecursionDelayMilliseconds, 3u);
    const SourceFilterEffect recursion =
        One(L"orvex_recursion_effect", {Real(L"rotation", 720.0), Real(L"alpha", 0.0), Text(L"reset_trigger", L"9"),
                                        Flag(L"inversed", true), Real(L"scale_x", 0.0)});
    EXPECT_TRUE(recursion.RecursionEnabled);
    // 720 degrees stops at a full turn. Wrapping the angle would give 0 instead.
    EXPECT_DOUBLE_EQ(recursion.RecursionRotation, 2 * kPi);
    EXPECT_EQ(recursion.RecursionAlpha, 0.001);
    EXPECT_EQ(recursion.RecursionResetTrigger, 5u);
    EXPECT_TRUE(recursion.RecursionInversed);
    EXPECT_EQ(recursion.RecursionScaleX, 0.01);

    const SourceFilterEffect pixel = One(L"orvex_pixel_art", {Real(L"redcount", 0.0), Real(L"greencount", 40.0),
                                                              Real(L"bayerlevel", 1.5), Real(L"downscales", 3.2)});
    EXPECT_TRUE(pixel.PixelArtEnabled);
    // Colour counts run from 1 to 16: red is raised from 0, green is cut from 40, and blue shows
    // the default because it was not given.
    EXPECT_EQ(pixel.PixelArtRedCount, 1u);
    EXPECT_EQ(pixel.PixelArtGreenCount, 16u);
    EXPECT_EQ(pixel.PixelArtBlueCount, 16u);
    // 1.5 rounds up to 2, while the 3.2 downscales on the next line round down to 3.
    EXPECT_EQ(pixel.PixelArtBayerLevel, 2u);
    EXPECT_EQ(pixel.PixelArtDownscales, 3u);
}

// A virtual set enables itself at once, but three further flags depend on its settings: one for a
// map file, one for layer rotation and one for changes to the asset.
TEST(BuiltInFilterEffects, VirtualSetProjectionParameters)
{
    const SourceFilterEffect flat = One(L"orvex_virtual_set_projection", {Real(L"layer_crop_left", 0.2)});
    EXPECT_TRUE(flat.VirtualSetEnabled);
    EXPECT_FALSE(flat.VirtualSetHasMap);
    EXPECT_FALSE(flat.ProjectionEnabled);
    EXPECT_FALSE(flat.AssetTransformActive); // the layer crop does not count
    EXPECT_EQ(flat.LayerCropLeft, 0.2);
    // A thousandth of a degree is enough to turn the projection on, so there is no dead zone
    // around zero.
    EXPECT_TRUE(One(L"orvex_virtual_set_projection", {Real(L"rot_x", 0.001)}).ProjectionEnabled);

    const SourceFilterEffect asset = One(
        L"orvex_virtual_set_projection",
        {Text(L"mapAsset", L"/map.png"), Real(L"asset_zoom_x", -0.0000001), Real(L"asset_zoom_y", 5000.0),
         Real(L"asset_rot_z", 90.0), Real(L"asset_crop_right", 3.0), Real(L"asset_x", 12.5)});
    EXPECT_TRUE(asset.VirtualSetHasMap);
    // The map file is kept in the same MaskFile field that the mask filters write.
    EXPECT_EQ(asset.MaskFile, L"/map.png");
    // The limit on zoom applies to its size and keeps the sign: -0.0000001 is pushed out to
    // -0.000001, so a mirrored asset stays mirrored and the zoom does not reach zero.
    EXPECT_EQ(asset.AssetZoomX, -0.000001);
    EXPECT_EQ(asset.AssetZoomY, 1000.0);
    EXPECT_DOUBLE_EQ(asset.AssetRotationZ, -kPi / 2); // the sign is reversed for Z only
    EXPECT_EQ(asset.AssetCropRight, 1.0);
    EXPECT_EQ(asset.AssetX, 12.5);
    EXPECT_TRUE(asset.AssetTransformActive);

    EXPECT_EQ(One(L"orvex_virtual_set_projection", {Real(L"asset_zoom_x", 0.0)}).AssetZoomX, 0.000001);
    // Negative zero counts as negative. A plain test for values below zero would treat it as
    // positive and give +0.000001, so the sign has to be read from the number itself.
    EXPECT_EQ(One(L"orvex_virtual_set_projection", {Real(L"asset_zoom_x", -0.0)}).AssetZoomX, -0.000001);
    EXPECT_EQ(One(L"orvex_virtual_set_projection", {Real(L"asset_zoom_x", -2.0)}).AssetZoomX, -2.0);
}

// Covers the limits and units of the 3D effect, then its overlap with the virtual set: both write
// the Effect3d rotation fields and the ProjectionEnabled flag, so their order in the chain
// matters.
TEST(BuiltInFilterEffects, Effect3dParametersAndSharedProjection)
{
    const SourceFilterEffect effect =
        One(L"orvex_3d_effect", {Real(L"fov", 0.0), Real(L"scale_x", 50.0), Real(L"shear_y", 300.0),
                                 Real(L"rot_z", 270.0), Text(L"mode", L"4"), Real(L"pos_x", 2e6)});
    EXPECT_TRUE(effect.ProjectionEnabled);
    // A field of view of zero is raised to 0.1 degrees before the conversion to radians; 200
    // degrees further down is cut to 180, which is pi.
    EXPECT_DOUBLE_EQ(effect.Effect3dFieldOfView, 0.1 * kPi / 180.0);
    // Scale and shear are percentages: 50 becomes 0.5, and a shear of 300 becomes 3.0 and then
    // stops at 2.0.
    EXPECT_EQ(effect.Effect3dScaleX, 0.5);
    EXPECT_EQ(effect.Effect3dScaleY, 1.0);
    EXPECT_EQ(effect.Effect3dShearY, 2.0);
    // 270 degrees is cut to 180, not wrapped to -90.
    EXPECT_DOUBLE_EQ(effect.Effect3dRotationZ, kPi);
    EXPECT_EQ(effect.Effect3dMode, 1u);
    EXPECT_EQ(effect.Effect3dPositionX, 100000.0);
    EXPECT_EQ(One(L"orvex_3d_effect", {Real(L"fov", 200.0)}).Effect3dFieldOfView, kPi);
    EXPECT_EQ(One(L"orvex_3d_effect").Effect3dMode, 0u);

    const SourceFilterEffect later = Fold({FilterNode(L"orvex_3d_effect", {Real(L"rot_x", 30.0)}),
                                           FilterNode(L"orvex_virtual_set_projection")});
    EXPECT_FALSE(later.ProjectionEnabled); // a later virtual set with zero rotations clears it
    EXPECT_EQ(later.Effect3dRotationX, 0.0);
    const SourceFilterEffect earlier = Fold({FilterNode(L"orvex_virtual_set_projection", {Real(L"rot_y", 10.0)}),
                                             FilterNode(L"orvex_3d_effect", {Real(L"rot_y", 20.0)})});
    EXPECT_TRUE(earlier.ProjectionEnabled);
    // The later 20 degrees replace the earlier 10; the sum of 30 is not used.
    EXPECT_DOUBLE_EQ(earlier.Effect3dRotationY, 20.0 * kPi / 180.0);
}

// Mask edges are given in percent and stored as fractions from 0 to 1: 150 stops at 1.0, 25
// becomes 0.25 and -5 is raised to 0.
TEST(BuiltInFilterEffects, FreezeMaskEdgesArePercentages)
{
    const SourceFilterEffect effect =
        One(L"orvex_freeze_filter", {Flag(L"mask", true), Real(L"mask_left", 150.0), Real(L"mask_right", 25.0),
                                     Real(L"mask_top", -5.0), Real(L"mask_bottom", 50.0), Real(L"duration", 5000.0)});
    EXPECT_TRUE(effect.FreezeMask);
    EXPECT_EQ(effect.FreezeMaskLeft, 1.0);
    EXPECT_EQ(effect.FreezeMaskRight, 0.25);
    EXPECT_EQ(effect.FreezeMaskTop, 0.0);
    EXPECT_EQ(effect.FreezeMaskBottom, 0.5);
    EXPECT_FALSE(One(L"orvex_freeze_filter").FreezeMask);
}

} // namespace

namespace
{

// One table row: a parameter, the value to set, the record field to read and the number expected
// there.
struct NumberCase
{
    const wchar_t* parameter;
    double value;
    // A pointer to a member lets a table name the field to read. It accepts fields of type double
    // only, so whole-number fields such as the pass counts are checked in separate tests.
    double SourceFilterEffect::*field;
    double expected;
};

// Builds a new record for each row with only that row's parameter set, so the rest are defaults
// and rows cannot influence one another. A failing row is reported and the loop goes on to the
// next.
void ExpectNumberCases(const wchar_t* filterId, std::initializer_list<NumberCase> cases)
{
    for (const NumberCase& c : cases)
    {
        const SourceFilterEffect effect = One(filterId, {Real(c.parameter, c.value)});
        // The member access c.field binds first and yields the member pointer, which is then
        // applied to effect. The tolerance absorbs rounding in the degree and percentage
        // conversions.
        EXPECT_NEAR(effect.*c.field, c.expected, 1e-12) << c.parameter << " = " << c.value;
    }
}

// Many rows step past a limit and expect the limit itself; others check a unit change.
TEST(BuiltInFilterEffects, AdvancedMaskNumberParameters)
{
    const double rad = kPi / 180.0;
    // Shape sizes stop at 5000 and corner radii at 2500. Some units differ from what is stored: an
    // inner star radius of 150 stops at 100, a gradient rotation of 400 stops at 360 degrees in
    // radians, and a spill reduction of 500 becomes 0.5. A mask width of -5 is raised to -1, not
    // to 0.
    ExpectNumberCases(
        L"orvex_source_advanced_mask",
        {
            {L"rectangle_width", 6000, &SourceFilterEffect::RectangleWidth, 5000},
            {L"rectangle_height", -1, &SourceFilterEffect::RectangleHeight, 0},
            {L"rectangle_corner_radius", 3000, &SourceFilterEffect::RectangleCornerRadius, 2500},
            {L"circle_radius", 6000, &SourceFilterEffect::CircleRadius, 5000},
            {L"shape_ellipse_a", 6000, &SourceFilterEffect::EllipseA, 5000},
            {L"shape_ellipse_b", 6000, &SourceFilterEffect::EllipseB, 5000},
            {L"shape_num_sides", 2, &SourceFilterEffect::PolygonSides, 3},
            {L"shape_num_sides", 200, &SourceFilterEffect::PolygonSides, 128},
            {L"shape_corner_radius", 3000, &SourceFilterEffect::PolygonCornerRadius, 2500},
            {L"shape_star_num_points", 100, &SourceFilterEffect::StarPoints, 64},
            {L"shape_star_outer_radius", 6000, &SourceFilterEffect::StarOuterRadius, 5000},
            {L"shape_star_inner_radius", 150, &SourceFilterEffect::StarInnerRadius, 100},
            {L"star_corner_radius", 3000, &SourceFilterEffect::StarCornerRadius, 2500},
            {L"heart_size", 6000, &SourceFilterEffect::HeartSize, 5000},
            {L"super_squircle_size", 6000, &SourceFilterEffect::SquircleSize, 5000},
            {L"super_squircle_curvature", 0, &SourceFilterEffect::SquircleCurvature, 0.1},
            {L"super_ellipse_width", 6000, &SourceFilterEffect::SuperEllipseWidth, 5000},
            {L"super_ellipse_height", 6000, &SourceFilterEffect::SuperEllipseHeight, 5000},
            {L"super_ellipse_curvature", 30, &SourceFilterEffect::SuperEllipseCurvature, 20},
            {L"super_width", 0, &SourceFilterEffect::SuperShapeWidth, 0.05},
            {L"super_height", 20, &SourceFilterEffect::SuperShapeHeight, 10},
            {L"super_m", 50, &SourceFilterEffect::SuperShapeM, 40},
            {L"super_n1", 0, &SourceFilterEffect::SuperShapeN1, 0.05},
            {L"super_n2", 50, &SourceFilterEffect::SuperShapeN2, 40},
            {L"super_n3", 0, &SourceFilterEffect::SuperShapeN3, 0.05},
            {L"mask_gradient_width", 5000, &SourceFilterEffect::GradientWidth, 4000},
            {L"mask_gradient_rotation", 400, &SourceFilterEffect::GradientRotation, 360 * rad},
            {L"mask_feather_size", 60, &SourceFilterEffect::MaskFeatherSize, 50},
            {L"mask_source_filter_multiplier", -200, &SourceFilterEffect::SourceFilterMultiplier, -100},
            {L"mask_source_filter_red", 200, &SourceFilterEffect::SourceFilterRed, 100},
            {L"mask_source_filter_green", -200, &SourceFilterEffect::SourceFilterGreen, -100},
            {L"mask_source_filter_blue", 200, &SourceFilterEffect::SourceFilterBlue, 100},
            {L"mask_source_filter_alpha", -200, &SourceFilterEffect::SourceFilterAlpha, -100},
            {L"source_threshold_value", 2, &SourceFilterEffect::SourceThreshold, 1},
            {L"source_range_min", -1, &SourceFilterEffect::SourceRangeMin, 0},
            {L"source_range_max", 3, &SourceFilterEffect::SourceRangeMax, 1},
            {L"source_zoom", 0, &SourceFilterEffect::SourceZoom, 0.01},
            {L"mask_source_mask_width", -5, &SourceFilterEffect::SourceMaskWidth, -1},
            {L"mask_source_mask_height", 6000, &SourceFilterEffect::SourceMaskHeight, 5000},
            {L"mask_source_mask_position_x", 6000, &SourceFilterEffect::SourceMaskPositionX, 5000},
            {L"mask_source_mask_position_y", -6000, &SourceFilterEffect::SourceMaskPositionY, -5000},
            {L"mask_source_mask_offset_x", -6000, &SourceFilterEffect::SourceMaskOffsetX, -5000},
            {L"mask_source_mask_offset_y", 6000, &SourceFilterEffect::SourceMaskOffsetY, 5000},
            {L"mask_source_mask_rotation", -90, &SourceFilterEffect::SourceMaskRotation, -90 * rad},
            {L"min_brightness_value", -2, &SourceFilterEffect::MinBrightness, -1},
            {L"max_brightness_value", 2, &SourceFilterEffect::MaxBrightness, 1},
            {L"min_contrast_value", -5, &SourceFilterEffect::MinContrast, -4},
            {L"max_contrast_value", 5, &SourceFilterEffect::MaxContrast, 4},
            {L"min_saturation_value", -1, &SourceFilterEffect::MinSaturation, 0},
            {L"max_saturation_value", 6, &SourceFilterEffect::MaxSaturation, 5},
            {L"max_hue_shift_value", 400, &SourceFilterEffect::MaxHueShift, 360},
            {L"mask_advanced_key_smoothness", 0, &SourceFilterEffect::AdvancedKeySmoothness, 0.000001},
            {L"mask_advanced_key_spill_reduction", 500, &SourceFilterEffect::AdvancedKeySpillReduction, 0.5},
            {L"mask_advanced_key_opacity", 2, &SourceFilterEffect::AdvancedKeyOpacity, 1},
            {L"mask_advanced_key_brightness", -2, &SourceFilterEffect::AdvancedKeyBrightness, -1},
            {L"mask_super_key_k", 20, &SourceFilterEffect::SuperKeyK, 10},
            {L"mask_super_key_k2", -1, &SourceFilterEffect::SuperKeyK2, 0},
            {L"mask_super_key_veil", 200, &SourceFilterEffect::SuperKeyVeil, 100},
        });
    // The position needs two settings and so does not fit the table. With automatic centring off,
    // -7000 is used and stops at -6000.
    const SourceFilterEffect positioned =
        One(L"orvex_source_advanced_mask", {Flag(L"gradient_auto_center", false), Real(L"mask_gradient_position", -7000.0)});
    EXPECT_EQ(positioned.GradientPosition, -6000.0);
}

// Runs the composite blur's plain numbers through the table and checks flags, file names and
// whole-number choices in one extra record.
TEST(BuiltInFilterEffects, CompositeBlurNumberParameters)
{
    const double rad = kPi / 180.0;
    // The centre may lie from minus one to two times 3840 across and 2160 down. Several upper
    // limits sit slightly above the round number: a tilt width of 2 stops at 1.01, a tilt angle of
    // 200 at 181 degrees but -200 at -180, and a crop corner radius of 80 percent at 0.5001.
    ExpectNumberCases(
        L"orvex_composite_blur",
        {
            {L"center_x", -5000, &SourceFilterEffect::CompositeCenterX, -3840},
            {L"center_x", 9000, &SourceFilterEffect::CompositeCenterX, 7680},
            {L"center_y", -3000, &SourceFilterEffect::CompositeCenterY, -2160},
            {L"center_y", 5000, &SourceFilterEffect::CompositeCenterY, 4320},
            {L"inactive_radius", 3000, &SourceFilterEffect::CompositeInactiveRadius, 2500},
            {L"kawase_passes", 2000, &SourceFilterEffect::CompositeKawasePasses, 1025},
            {L"tilt_shift_center", 2, &SourceFilterEffect::TiltShiftCenter, 1},
            {L"tilt_shift_width", 2, &SourceFilterEffect::TiltShiftWidth, 1.01},
            {L"tilt_shift_angle", 200, &SourceFilterEffect::TiltShiftAngle, 181 * rad},
            {L"tilt_shift_angle", -200, &SourceFilterEffect::TiltShiftAngle, -180 * rad},
            {L"temporal_clear_threshold", 50, &SourceFilterEffect::TemporalClearThreshold, 0.5},
            {L"temporal_clear_threshold", 500, &SourceFilterEffect::TemporalClearThreshold, 1},
            {L"pixelate_smoothing_pct", 50, &SourceFilterEffect::PixelateSmoothing, 0.5},
            {L"pixelate_origin_x", 7000, &SourceFilterEffect::PixelateOriginX, 6000},
            {L"pixelate_origin_y", -7000, &SourceFilterEffect::PixelateOriginY, -6000},
            {L"pixelate_rotation", 400, &SourceFilterEffect::PixelateRotation, 360 * rad},
            {L"pixelate_time", 2e6, &SourceFilterEffect::PixelateTime, 1e6},
            {L"pixelate_animation_speed", 2000, &SourceFilterEffect::PixelateAnimationSpeed, 10},
            {L"vector_blur_amount", -200, &SourceFilterEffect::VectorBlurAmount, -100},
            {L"vector_blur_smoothing", 2000, &SourceFilterEffect::VectorBlurSmoothing, 1000},
            {L"effect_mask_source_filter_multiplier", 500, &SourceFilterEffect::EffectMaskMultiplier, 100.01},
            {L"effect_mask_crop_bottom", 50, &SourceFilterEffect::EffectMaskCropBottom, 0.5},
            {L"effect_mask_crop_left", -5, &SourceFilterEffect::EffectMaskCropLeft, 0},
            {L"effect_mask_crop_right", 100, &SourceFilterEffect::EffectMaskCropRight, 1},
            {L"effect_mask_crop_corner_radius", 80, &SourceFilterEffect::EffectMaskCropCornerRadius, 0.5001},
            {L"effect_mask_crop_feathering", 300, &SourceFilterEffect::EffectMaskCropFeathering, 1.0001},
            {L"effect_mask_circle_center_y", 1000, &SourceFilterEffect::EffectMaskCircleCenterY, 6.0001},
            {L"effect_mask_circle_radius", 1000, &SourceFilterEffect::EffectMaskCircleRadius, 5.0001},
            {L"effect_mask_circle_feathering", 25, &SourceFilterEffect::EffectMaskCircleFeathering, 0.25},
            {L"effect_mask_rect_center_x", -1000, &SourceFilterEffect::EffectMaskRectCenterX, -5.0001},
            {L"effect_mask_rect_center_y", 20, &SourceFilterEffect::EffectMaskRectCenterY, 0.2},
            {L"effect_mask_rect_width", 1000, &SourceFilterEffect::EffectMaskRectWidth, 5.0001},
            {L"effect_mask_rect_height", 10, &SourceFilterEffect::EffectMaskRectHeight, 0.1},
            {L"effect_mask_rect_corner_radius", 300, &SourceFilterEffect::EffectMaskRectCornerRadius, 1.0001},
            {L"effect_mask_rect_feathering", 30, &SourceFilterEffect::EffectMaskRectFeathering, 0.3},
        });
    const SourceFilterEffect flags = One(
        L"orvex_composite_blur",
        {Flag(L"effect_mask_source_invert", true), Flag(L"effect_mask_crop_invert", true),
         Flag(L"effect_mask_circle_invert", true), Flag(L"effect_mask_rect_invert", true),
         Text(L"effect_mask_source_file", L"/m.png"), Text(L"vector_gradient_type", L"7"), Real(L"passes", 9.0),
         Real(L"effect_mask_source_filter_green", -300.0), Real(L"effect_mask_source_filter_alpha", 0.5),
         Text(L"effect_mask_source_filter_list", L"3")});
    EXPECT_TRUE(flags.EffectMaskInvert);
    EXPECT_TRUE(flags.EffectMaskCropInvert);
    EXPECT_TRUE(flags.EffectMaskCircleInvert);
    EXPECT_TRUE(flags.EffectMaskRectInvert);
    EXPECT_EQ(flags.EffectMaskFile, L"/m.png");
    EXPECT_EQ(flags.VectorGradientType, 2u);
    EXPECT_EQ(flags.CompositeBlurPasses, 5u);
    // Choice 3 takes the weights as given. Green is cut from -300 to -100.01, alpha keeps 0.5, and
    // red and blue are 0 because they were not set.
    EXPECT_EQ(flags.EffectMaskChannelWeights, (std::array<double, 4>{0.0, -100.01, 0.0, 0.5}));
}

// Finishes the tables for the recursion, pixel art, 3D and virtual set filters.
TEST(BuiltInFilterEffects, GeometryAndTimeNumberParameters)
{
    const double rad = kPi / 180.0;
    ExpectNumberCases(L"orvex_recursion_effect",
                      {
                          {L"offset_x", 2000, &SourceFilterEffect::RecursionOffsetX, 1000},
                          {L"offset_y", -2000, &SourceFilterEffect::RecursionOffsetY, -1000},
                          {L"scale_y", 20, &SourceFilterEffect::RecursionScaleY, 10},
                      });
    ExpectNumberCases(L"orvex_pixel_art", {{L"ditherspread", 2, &SourceFilterEffect::PixelArtDitherSpread, 1}});
    // Rotations stop at half a turn either way. The scale of 20000 percent would be 200 and stops
    // at 100, and the shear of -300 percent stops at -2.
    ExpectNumberCases(L"orvex_3d_effect",
                      {
                          {L"rot_x", 200, &SourceFilterEffect::Effect3dRotationX, 180 * rad},
                          {L"rot_y", -200, &SourceFilterEffect::Effect3dRotationY, -180 * rad},
                          {L"pos_y", -2e5, &SourceFilterEffect::Effect3dPositionY, -1e5},
                          {L"pos_z", 2e5, &SourceFilterEffect::Effect3dPositionZ, 1e5},
                          {L"scale_y", 2e4, &SourceFilterEffect::Effect3dScaleY, 100},
                          {L"shear_x", -300, &SourceFilterEffect::Effect3dShearX, -2},
                          {L"fov", 60, &SourceFilterEffect::Effect3dFieldOfView, 60 * rad},
                      });
    // The last row turns 720 degrees into 4 pi without a limit, although the 3D effect cuts the
    // same Effect3dRotationY field at 180 degrees. The asset rotations for X and Y keep their
    // sign, unlike Z. Crops are plain fractions from 0 to 1, not percentages.
    ExpectNumberCases(L"orvex_virtual_set_projection",
                      {
                          {L"asset_y", -3.5, &SourceFilterEffect::AssetY, -3.5},
                          {L"asset_rot_x", 30, &SourceFilterEffect::AssetRotationX, 30 * rad},
                          {L"asset_rot_y", -30, &SourceFilterEffect::AssetRotationY, -30 * rad},
                          {L"layer_crop_top", 2, &SourceFilterEffect::LayerCropTop, 1},
                          {L"layer_crop_right", -1, &SourceFilterEffect::LayerCropRight, 0},
                          {L"layer_crop_bottom", 0.7, &SourceFilterEffect::LayerCropBottom, 0.7},
                          {L"asset_crop_left", 0.1, &SourceFilterEffect::AssetCropLeft, 0.1},
                          {L"asset_crop_top", -1, &SourceFilterEffect::AssetCropTop, 0},
                          {L"asset_crop_bottom", 0.6, &SourceFilterEffect::AssetCropBottom, 0.6},
                          {L"rot_y", 720, &SourceFilterEffect::Effect3dRotationY, 4 * kPi},
                      });
    // Changing any one of these settings is enough to mark the asset as transformed, so each is
    // tried alone; the name in the message shows which one failed.
    for (const wchar_t* name : {L"asset_y", L"asset_rot_x", L"asset_crop_top", L"asset_crop_bottom"})
    {
        EXPECT_TRUE(One(L"orvex_virtual_set_projection", {Real(name, 0.5)}).AssetTransformActive) << name;
    }
}

} // namespace
