/*
 * Pins down how BuildQuadEffectShaderPlan turns filter settings and a pass context into the
 * numbers and switches a quad shader draws with. Each plan test fills a SourceFilterGeometryPlan
 * and a QuadEffectBuildContext, calls the builder and reads back the full constant block, the
 * small fast block and the flags that pick a shader and its textures. The full block's size and
 * some offsets are checked as well, because a shader reads it by position. The later tests cover
 * clamping limits and plain copies in bulk. Tests share no state, but several reuse one geometry
 * or context in steps, so the order of statements inside them matters.
 */
#include "runtime/graphics/composition/QuadEffectPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;

// Reads four bytes at a byte offset through memcpy, so no float pointer is formed into the struct.
// The offset has no range check: the caller must keep offset + 4 within the block, which makes
// 1484 the last usable offset of the 1488 bytes.
float FloatAt(const QuadEffectConstants& constants, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&constants) + offset, sizeof(value));
    return value;
}

// Sets the target size and leaves the other context fields at their defaults, so a test states
// just what it changes. The size feeds texel steps, the mask fit and the projection, so tests that
// check those pass their own numbers.
QuadEffectBuildContext Context(std::uint32_t width = 1920, std::uint32_t height = 1080)
{
    QuadEffectBuildContext context;
    context.Width = width;
    context.Height = height;
    return context;
}

// Compares with an absolute tolerance of 1e-6, because matrix rows come out of trigonometry and
// products that need not round to the exact float literal. Plain copies and clamps are mostly
// checked with EXPECT_EQ instead.
void ExpectRow(const ShaderFloat4& row, float x, float y, float z, float w)
{
    EXPECT_NEAR(row.x, x, 1e-6);
    EXPECT_NEAR(row.y, y, 1e-6);
    EXPECT_NEAR(row.z, z, 1e-6);
    EXPECT_NEAR(row.w, w, 1e-6);
}

// Guards the memory layout. Inserting, removing or resizing a member moves what follows it, so the
// size or one of the later offsets stops matching. The probes are spread from the first float to
// the last to narrow down where a shift began.
TEST(QuadEffectConstants, BlockLayoutAndDefaults)
{
    const QuadEffectConstants constants;
    // 1488 bytes are 372 floats, or 93 rows of four floats. A new member has to keep the layout in
    // whole rows and needs the offsets below updated with it.
    EXPECT_EQ(sizeof(constants), 1488u);
    EXPECT_EQ(FloatAt(constants, 0), 1.0f);       // opacity
    // The value -1e9 is a marker and not a position. It has to survive clamping, which is why the
    // copy test below expects a ShapeCenterY of -2e9 to stop at exactly -1e9.
    EXPECT_EQ(FloatAt(constants, 236), -1e9f);    // shapeCenterX: automatic
    EXPECT_EQ(FloatAt(constants, 468), 0.157f);   // advancedKeyColorR
    EXPECT_EQ(FloatAt(constants, 872), 2000.0f);  // contourFalloffEnd
    EXPECT_EQ(FloatAt(constants, 1148), 10.0f);   // compositeBlurRadius
    EXPECT_EQ(FloatAt(constants, 1296), 0.5f);    // compositeMaskRectHeight
    // The row starts 12 bytes earlier, at 1424, and its w defaults to 1. The asset transform test
    // expects this same w to drop to 0 when the transform cannot be used.
    EXPECT_EQ(FloatAt(constants, 1436), 1.0f);    // assetInverseRow1.w
    EXPECT_EQ(FloatAt(constants, 1484), 1.0f);    // layerCrop bottom, the last float
    EXPECT_EQ(sizeof(FastQuadEffectConstants), 48u);
}

// Fixes the baseline: with nothing requested, the plan asks for no special shader and no extra
// texture. A builder change that writes a constant off its default for an idle pass fails here.
TEST(QuadEffectShaderPlan, AnUnfilteredPassIsAPlainCopy)
{
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, QuadEffectBuildContext{});
    EXPECT_FALSE(plan.UsesEffectShader);
    EXPECT_FALSE(plan.UsesPointwiseColorMatrix);
    EXPECT_FALSE(plan.UsesFastSourceOptions);
    EXPECT_FALSE(plan.BindsAuxiliaryTexture);
    EXPECT_FALSE(plan.BindsFieldOrLutTexture);
    // Comparing the whole block covers members that no other assertion in this test names.
    EXPECT_EQ(plan.Constants, QuadEffectConstants{});
    const FastQuadEffectConstants fast;
    EXPECT_EQ(plan.FastConstants, fast);
    // Twelve floats are 48 bytes, the full size of the fast block, so this pins the order of its
    // defaults as well as their values. memcmp compares bits, so a -0.0f in place of 0.0f would
    // fail even though the two compare equal.
    const float expected[12] = {1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&plan.FastConstants, expected, sizeof(expected)), 0);
}

// Follows the source window through the builder: clamped to 0..1, put in order when reversed, and
// ignored when its switch is off. It also shows that a window by itself stays on the fast path and
// does not need the effect shader.
TEST(QuadEffectShaderPlan, ACropNeedsOnlyTheFastWindowOptions)
{
    SourceFilterGeometryPlan geometry;
    // This switch decides whether the four bounds below count at all. The unbounded case further
    // down keeps the same bounds and clears just this.
    geometry.SourceUvBorderZero = true;
    geometry.SourceUvMinX = 0.25;
    geometry.SourceUvMaxX = 0.75;
    geometry.SourceUvMinY = -0.5; // padding: the valid part starts at 0
    geometry.SourceUvMaxY = 1.5;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context());
    EXPECT_FALSE(plan.UsesEffectShader);
    EXPECT_TRUE(plan.UsesFastSourceOptions);
    EXPECT_EQ(plan.FastConstants.sourceUvBorderZero, 1.0f);
    EXPECT_EQ(plan.FastConstants.sourceUvMinX, 0.25f);
    EXPECT_EQ(plan.FastConstants.sourceUvMaxX, 0.75f);
    EXPECT_EQ(plan.FastConstants.sourceUvMinY, 0.0f);
    EXPECT_EQ(plan.FastConstants.sourceUvMaxY, 1.0f);

    // A reversed window is swapped, not collapsed: 0.8 to 0.2 becomes 0.2 to 0.8. The luma and
    // source ranges are treated differently in later tests, where the maximum is raised to the
    // minimum.
    SourceFilterGeometryPlan inverted;
    inverted.SourceUvBorderZero = true;
    inverted.SourceUvMinX = 0.8;
    inverted.SourceUvMaxX = 0.2;
    const QuadEffectShaderPlan swapped = BuildQuadEffectShaderPlan(inverted, Context());
    EXPECT_EQ(swapped.Constants.sourceUvMinX, 0.2f);
    EXPECT_EQ(swapped.Constants.sourceUvMaxX, 0.8f);

    // The copy still holds 0.25 and 0.75, yet the plan must fall back to the full 0 to 1 window
    // and drop the fast options, because the switch is off.
    SourceFilterGeometryPlan unbounded = geometry;
    unbounded.SourceUvBorderZero = false;
    const QuadEffectShaderPlan whole = BuildQuadEffectShaderPlan(unbounded, Context());
    EXPECT_EQ(whole.Constants.sourceUvMinX, 0.0f);
    EXPECT_EQ(whole.Constants.sourceUvMaxX, 1.0f);
    EXPECT_FALSE(whole.UsesFastSourceOptions);

    // The opaque flag comes from the context and is enough to turn on the fast options with an
    // untouched geometry.
    QuadEffectBuildContext opaque = Context();
    opaque.Flags = QuadEffectSourceOpaque;
    const QuadEffectShaderPlan forced = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, opaque);
    EXPECT_TRUE(forced.UsesFastSourceOptions);
    EXPECT_EQ(forced.FastConstants.forceOpaqueSourceAlpha, 1.0f);
}

// Checks the folding of several colour steps into three rows, where an output channel is the dot
// product of its row's xyz with the input colour, plus w. The later cases show what leaves the
// matrix unused.
TEST(QuadEffectShaderPlan, ColourAdjustmentsFoldIntoThePointwiseMatrix)
{
    SourceFilterGeometryPlan brighter;
    brighter.Effect.Brightness = 0.2;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(brighter, Context());
    EXPECT_TRUE(plan.UsesEffectShader);
    EXPECT_FALSE(plan.UsesFastSourceOptions);
    EXPECT_TRUE(plan.UsesPointwiseColorMatrix);
    // Brightness 0.2 leaves the 3 x 3 part as the identity and lands in w of the three rows as a
    // plain offset.
    ExpectRow(plan.Constants.pointwiseColorRow0, 1, 0, 0, 0.2f);
    ExpectRow(plan.Constants.pointwiseColorRow1, 0, 1, 0, 0.2f);
    ExpectRow(plan.Constants.pointwiseColorRow2, 0, 0, 1, 0.2f);

    // Combines four settings so that their order shows in the result. Saturation 0 replaces every
    // row with the luma weights 0.299, 0.587, 0.114, and the contrast and per-channel factors then
    // scale whole rows.
    SourceFilterGeometryPlan grey;
    grey.Effect.Saturation = 0.0;
    grey.Effect.Contrast = 2.0;
    grey.Effect.MultiplyGreen = 0.5;
    grey.Effect.AddBlue = 0.1;
    const QuadEffectShaderPlan greyPlan = BuildQuadEffectShaderPlan(grey, Context());
    // ASSERT stops the test here, since the row values mean nothing if the matrix was not built.
    ASSERT_TRUE(greyPlan.UsesPointwiseColorMatrix);
    // Contrast 2 doubles the weights: 2 x 0.299 = 0.598, 2 x 0.587 = 1.174, 2 x 0.114 = 0.228. The
    // w of 0 shows that contrast scales around zero; a pivot at 0.5 would leave an offset of -0.5.
    ExpectRow(greyPlan.Constants.pointwiseColorRow0, 0.598f, 1.174f, 0.228f, 0.0f);
    // Contrast 2 times the green factor 0.5 gives 1, so the bare luma weights remain. The factor
    // scales the green output row; applied before the desaturation, it would have halved the
    // middle column of all three rows instead.
    ExpectRow(greyPlan.Constants.pointwiseColorRow1, 0.299f, 0.587f, 0.114f, 0.0f);
    // The added 0.1 is not doubled by the contrast of 2, so the addition comes after the scaling.
    ExpectRow(greyPlan.Constants.pointwiseColorRow2, 0.598f, 1.174f, 0.228f, 0.1f);

    // Hue turns the colour around the grey axis. The diagonal is 1/3 + 2/3 cos(angle), which is
    // -1/3 at half a turn, and the other entries become 2/3. Each row sums to 1, so greys keep
    // their value.
    SourceFilterGeometryPlan turned;
    turned.Effect.HueShift = std::numbers::pi;
    const QuadEffectShaderPlan hue = BuildQuadEffectShaderPlan(turned, Context());
    ASSERT_TRUE(hue.UsesPointwiseColorMatrix);
    ExpectRow(hue.Constants.pointwiseColorRow0, -1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f);
    ExpectRow(hue.Constants.pointwiseColorRow1, 2.0f / 3.0f, -1.0f / 3.0f, 2.0f / 3.0f, 0.0f);

    // At half a turn the sine is 0, so that case cannot tell one direction of rotation from the
    // other. A quarter turn has sine 1 and fixes the signs.
    SourceFilterGeometryPlan quarter;
    quarter.Effect.HueShift = std::numbers::pi / 2;
    const QuadEffectShaderPlan rotated = BuildQuadEffectShaderPlan(quarter, Context());
    const float third = 1.0f / 3.0f;
    // This is 1 / sqrt(3), the weight of the sine term. Row 0 is therefore about 0.333, -0.244,
    // 0.911, and row 2 holds the same three numbers shifted by one place.
    const float root = 0.57735026f;
    ExpectRow(rotated.Constants.pointwiseColorRow0, third, third - root, third + root, 0.0f);
    ExpectRow(rotated.Constants.pointwiseColorRow2, third - root, third + root, third, 0.0f);

    // Gamma is not part of the matrix but keeps the full shader; a key rules the matrix out.
    SourceFilterGeometryPlan gamma;
    gamma.Effect.Gamma = 2.0;
    const QuadEffectShaderPlan gammaPlan = BuildQuadEffectShaderPlan(gamma, Context());
    EXPECT_TRUE(gammaPlan.UsesPointwiseColorMatrix);
    ExpectRow(gammaPlan.Constants.pointwiseColorRow0, 1, 0, 0, 0);
    // Copied from the brighter plan, so brightness 0.2 is still set while the key is on. That
    // makes the key the reason the matrix is dropped.
    SourceFilterGeometryPlan keyed = brighter;
    keyed.Effect.LumaKeyEnabled = true;
    const QuadEffectShaderPlan keyPlan = BuildQuadEffectShaderPlan(keyed, Context());
    EXPECT_TRUE(keyPlan.UsesEffectShader);
    EXPECT_FALSE(keyPlan.UsesPointwiseColorMatrix);
    // The w is 0 and not 0.2: when the matrix is ruled out, its rows stay at the identity and do
    // not carry a fold that the plan has flagged as unused.
    ExpectRow(keyPlan.Constants.pointwiseColorRow0, 1, 0, 0, 0);
    SourceFilterGeometryPlan chroma = brighter;
    // The chroma key switch is separate from the luma key and must rule out the matrix on its own
    // too.
    chroma.Effect.ChromaKeyMode = true;
    EXPECT_FALSE(BuildQuadEffectShaderPlan(chroma, Context()).UsesPointwiseColorMatrix);
}

// Covers the choice of source decoding from TransferFunction and the separate meanings of the
// premultiplied alpha flags.
TEST(QuadEffectShaderPlan, TransferModesAndAlphaFlags)
{
    QuadEffectBuildContext pq = Context();
    // Function 3 selects mode 2 with a scale of 125. It also switches the lookup table off,
    // although a 512 x 512 texture is bound with full mix; the next test accepts that texture size
    // under function 1.
    pq.TransferFunction = 3;
    pq.LutTextureBound = true;
    pq.LutWidth = 512;
    pq.LutHeight = 512;
    SourceFilterGeometryPlan lut;
    lut.Effect.LutMix = 1.0;
    const QuadEffectShaderPlan pqPlan = BuildQuadEffectShaderPlan(lut, pq);
    EXPECT_EQ(pqPlan.Constants.sourceTransferMode, 2.0f);
    EXPECT_EQ(pqPlan.Constants.sourceTransferScale, 125.0f);
    // The scale is written to both blocks, so the value is the same whichever of them the chosen
    // shader reads.
    EXPECT_EQ(pqPlan.FastConstants.sourceTransferScale, 125.0f);
    EXPECT_EQ(pqPlan.Constants.lutEnabled, 0.0f);
    EXPECT_FALSE(pqPlan.BindsFieldOrLutTexture);

    QuadEffectBuildContext linear = Context();
    linear.TransferFunction = 5;
    // This one flag sets two constants, the general premultiplied one and the GPU linear one, but
    // not sourceLinearPremultipliedAlpha. The shader can therefore tell the two linear cases
    // apart.
    linear.Flags = QuadEffectGpuLinearPremultiply;
    const QuadEffectShaderPlan linearPlan = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, linear);
    EXPECT_EQ(linearPlan.Constants.sourceTransferMode, 1.0f);
    EXPECT_EQ(linearPlan.Constants.sourceTransferScale, 1.0f);
    EXPECT_EQ(linearPlan.Constants.sourcePremultipliedAlpha, 1.0f);
    EXPECT_EQ(linearPlan.Constants.sourceLinearPremultipliedAlpha, 0.0f);
    EXPECT_EQ(linearPlan.Constants.gpuLinearPremultiplyAlpha, 1.0f);
    EXPECT_TRUE(linearPlan.UsesFastSourceOptions);

    QuadEffectBuildContext premultiplied = Context();
    premultiplied.Flags = QuadEffectSourcePremultiplied;
    EXPECT_EQ(BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, premultiplied).Constants.sourcePremultipliedAlpha,
              1.0f);
    // Output premultiplication belongs to the effect shader, so asking for it moves an otherwise
    // plain pass off the fast path.
    SourceFilterGeometryPlan output;
    output.Effect.PremultiplyOutputAlpha = true;
    const QuadEffectShaderPlan outputPlan = BuildQuadEffectShaderPlan(output, Context());
    EXPECT_EQ(outputPlan.Constants.premultiplyOutputAlpha, 1.0f);
    EXPECT_TRUE(outputPlan.UsesEffectShader);
}

// Walks one context through accepted and rejected table sizes. The context is changed in place, so
// a value set for one case stays in force for the next unless it is set again.
TEST(QuadEffectShaderPlan, LookupTableSizeFromTheContextOrTheTexture)
{
    SourceFilterGeometryPlan lut;
    lut.Effect.LutMix = 0.5;
    QuadEffectBuildContext context = Context();
    context.LutTextureBound = true;
    context.LutWidth = 512;
    context.LutHeight = 512;
    context.Flags = QuadEffectSourceLinearPremultiplied;
    context.TransferFunction = 1;
    const QuadEffectShaderPlan derived = BuildQuadEffectShaderPlan(lut, context);
    EXPECT_EQ(derived.Constants.lutEnabled, 1.0f);
    // The edge is found from the texel count: 512 x 512 = 262144 = 64 x 64 x 64. Tiles of 64
    // texels then fit 512 / 64 = 8 times in each direction, and 8 x 8 gives the 64 slices.
    EXPECT_EQ(derived.Constants.lutSize, 64.0f);
    EXPECT_EQ(derived.Constants.lutMacroWidth, 8.0f);
    EXPECT_EQ(derived.Constants.lutMacroHeight, 8.0f);
    EXPECT_EQ(derived.Constants.lutWidth, 512.0f);
    EXPECT_EQ(derived.Constants.lutAmount, 0.5f);
    // Linear input follows from TransferFunction 1. The explicit-size case below changes it to 2
    // while the linear premultiplied flag stays set, and the value drops to 0.
    EXPECT_EQ(derived.Constants.lutInputLinear, 1.0f);
    EXPECT_TRUE(derived.BindsFieldOrLutTexture);
    EXPECT_TRUE(derived.UsesEffectShader);
    // A table lookup cannot be written as a 3 x 3 matrix with an offset, so the pass has to keep
    // the full shader.
    EXPECT_FALSE(derived.UsesPointwiseColorMatrix);

    // 512 x 256 = 131072 texels is not a whole cube (50 cubed is 125000, 51 cubed is 132651), so
    // no edge can be derived. The table is turned off, and its size and width become 1 instead of
    // 0.
    context.LutHeight = 256;
    const QuadEffectShaderPlan none = BuildQuadEffectShaderPlan(lut, context);
    EXPECT_EQ(none.Constants.lutEnabled, 0.0f);
    EXPECT_EQ(none.Constants.lutSize, 1.0f);
    EXPECT_EQ(none.Constants.lutWidth, 1.0f);

    // An explicit cube edge: 16 on a 64 x 64 strip of 4 x 4 tiles.
    context.LutWidth = 64;
    context.LutHeight = 64;
    context.LutSize = 16;
    context.TransferFunction = 2;
    const QuadEffectShaderPlan explicitSize = BuildQuadEffectShaderPlan(lut, context);
    EXPECT_EQ(explicitSize.Constants.lutEnabled, 1.0f);
    EXPECT_EQ(explicitSize.Constants.lutMacroWidth, 4.0f);
    EXPECT_EQ(explicitSize.Constants.lutInputLinear, 0.0f); // sRGB input is not linear
    context.LutSize = 17;                                   // does not divide the texture
    EXPECT_EQ(BuildQuadEffectShaderPlan(lut, context).Constants.lutEnabled, 0.0f);
    // Puts back the edge that was accepted above, so the rejection that follows is down to the
    // colour space and not the size.
    context.LutSize = 16;
    context.ColorSpace = 4;
    EXPECT_EQ(BuildQuadEffectShaderPlan(lut, context).Constants.lutEnabled, 0.0f);
    context.ColorSpace = 3;
    lut.Effect.LutMix = 0.0;
    EXPECT_EQ(BuildQuadEffectShaderPlan(lut, context).Constants.lutEnabled, 0.0f);
}

// Covers settings that contradict each other, exceed their limit or have no visible result. An
// effect whose switch is on but which would draw nothing must end up disabled in the constants.
TEST(QuadEffectShaderPlan, KeysBlurAndOutlinesAreClamped)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.LumaKeyEnabled = true;
    // The minimum lies above the maximum. The builder keeps the minimum and raises the maximum to
    // 0.8, so the range is empty but not reversed.
    geometry.Effect.LumaMin = 0.8;
    geometry.Effect.LumaMax = 0.3;
    geometry.Effect.BlurEnabled = true;
    // The radius is limited to 2000 before it is turned into texture steps. The direction (0, 1)
    // then sends all of it into the height, which leaves blurTexelWidth at 0.
    geometry.Effect.BlurRadius = 5000.0;
    geometry.Effect.BlurDirectionX = 0.0;
    geometry.Effect.BlurDirectionY = 1.0;
    geometry.Effect.ShadowEnabled = true;
    geometry.Effect.ShadowOpacity = 0.0;
    geometry.Effect.GlowEnabled = true;
    geometry.Effect.GlowRadius = 10.0;
    geometry.Effect.BorderEnabled = true;
    geometry.Effect.BorderThickness = 0.0;
    // Unequal sides make a mix-up of width and height visible: one texel is 1 / 1000 = 0.001
    // across but would be 0.002 down.
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context(1000, 500));
    EXPECT_EQ(plan.Constants.lumaMax, 0.8f);
    EXPECT_EQ(plan.Constants.blurEnabled, 1.0f);
    EXPECT_EQ(plan.Constants.blurTexelWidth, 0.0f);
    EXPECT_EQ(plan.Constants.blurTexelHeight, 4.0f); // 2000 / 500
    EXPECT_EQ(plan.Constants.texelWidth, 0.001f);
    EXPECT_EQ(plan.Constants.shadowEnabled, 0.0f); // no opacity, blur or offset
    EXPECT_EQ(plan.Constants.glowEnabled, 0.0f);   // no intensity
    EXPECT_EQ(plan.Constants.borderEnabled, 0.0f);

    // The blur switch is on while the radius keeps its default. That counts as no blur, and the
    // pass does not need the effect shader for it.
    SourceFilterGeometryPlan zero;
    zero.Effect.BlurEnabled = true;
    const QuadEffectShaderPlan off = BuildQuadEffectShaderPlan(zero, Context());
    EXPECT_EQ(off.Constants.blurEnabled, 0.0f);
    EXPECT_FALSE(off.UsesEffectShader);
}

// Covers when the auxiliary texture serves as an image mask, how it is fitted to the target, and
// which other uses of that texture push the mask out.
TEST(QuadEffectShaderPlan, ImageMaskBindingAndCoverFit)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.MaskStretch = false;
    geometry.Effect.MaskBlendMode = 9;
    geometry.Effect.MaskColor = {2.0, 0.5, -1.0};
    QuadEffectBuildContext context = Context(1920, 1080);
    // With no texture bound, the mask settings are not copied even in clamped form: the blend mode
    // stays 0 instead of 4, and blue stays 1 instead of the 0 that -1.0 would clamp to.
    const QuadEffectShaderPlan unbound = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(unbound.Constants.maskEnabled, 0.0f);
    EXPECT_EQ(unbound.Constants.maskBlendMode, 0.0f);
    EXPECT_EQ(unbound.Constants.maskColorR, 1.0f);
    EXPECT_EQ(unbound.Constants.maskColorB, 1.0f);
    EXPECT_EQ(unbound.Constants.maskUvMulY, 1.0f);

    context.AuxiliaryTextureBound = true;
    context.AuxiliaryWidth = 1000;
    context.AuxiliaryHeight = 1000;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_TRUE(plan.BindsAuxiliaryTexture);
    EXPECT_EQ(plan.Constants.maskEnabled, 1.0f);
    // Mode 9 is limited to 4, the highest value the plan lets through.
    EXPECT_EQ(plan.Constants.maskBlendMode, 4.0f);
    EXPECT_EQ(plan.Constants.maskColorR, 1.0f);
    EXPECT_EQ(plan.Constants.maskColorG, 0.5f);
    EXPECT_EQ(plan.Constants.maskColorB, 0.0f);
    EXPECT_EQ(plan.Constants.maskTextureWidth, 1000.0f);
    // The square mask covers the wide target: full width, the middle 1080 / 1920 of its height.
    EXPECT_FLOAT_EQ(plan.Constants.maskUvMulX, 1.0f);
    // The target is 1920 / 1080 = 1.778 times as wide as high and the mask is square, so 1 / 1.778
    // = 0.5625 of its height is used.
    EXPECT_FLOAT_EQ(plan.Constants.maskUvMulY, 0.5625f);
    EXPECT_FLOAT_EQ(plan.Constants.maskUvAddX, 0.0f);
    // The unused 0.4375 of the height is split evenly above and below, so sampling runs from
    // 0.21875 to 0.78125.
    EXPECT_FLOAT_EQ(plan.Constants.maskUvAddY, 0.21875f);

    // Suppression comes from the context and wins although the texture is still bound. It is
    // cleared again before the next case, as is the advanced mask, so that each reason for
    // dropping the mask is tried alone.
    context.MaskSuppressed = true;
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    context.MaskSuppressed = false;
    geometry.Effect.AdvancedMaskEnabled = true;
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    geometry.Effect.AdvancedMaskEnabled = false;
    // The glow switch is enough for the outline fill to claim the texture, even though its
    // intensity is left at the default, a state the previous test expects to yield glowEnabled 0.
    geometry.Effect.GlowEnabled = true;
    geometry.Effect.OutlineFillType = 2.0; // the second texture is the outline fill
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    // Stretching maps the mask directly onto the target, so the cover fit is gone: factor 1 and
    // offset 0, despite the square texture on a wide target.
    geometry.Effect.MaskStretch = true;
    geometry.Effect.GlowEnabled = false;
    const QuadEffectShaderPlan stretched = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(stretched.Constants.maskUvMulY, 1.0f);
    EXPECT_EQ(stretched.Constants.maskUvAddY, 0.0f);
}

// Covers the two sources of the asset rows and the fallback for a transform that cannot be
// inverted. The w components carry state: row 0 is 1 when a transform is active, row 1 is 0 when
// it is unusable, and row 2 is 1 for dynamic motion.
TEST(QuadEffectShaderPlan, DynamicMotionRowsWinOverTheAssetTransform)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.AssetTransformActive = true;
    geometry.Effect.AssetZoomX = 2.0;
    geometry.Effect.AssetZoomY = 2.0;
    geometry.Effect.AssetCropRight = 0.5;
    geometry.Effect.LayerCropTop = 0.25;
    const QuadEffectShaderPlan asset = BuildQuadEffectShaderPlan(geometry, Context(1920, 1080));
    // The rows map a target position back to the source, so a zoom of 2 becomes 0.5. The offset
    // 0.25 keeps the centre fixed: 0.5 x 0.5 + 0.25 = 0.5.
    ExpectRow(asset.Constants.assetInverseRow0, 0.5f, 0.0f, 0.25f, 1.0f);
    ExpectRow(asset.Constants.assetInverseRow1, 0.0f, 0.5f, 0.25f, 1.0f);
    ExpectRow(asset.Constants.assetInverseRow2, 0.0f, 0.0f, 1.0f, 0.0f);
    // Crop settings are amounts cut from a side, while the constants hold left, top, right and
    // bottom edges. Cutting 0.5 from the right puts that edge at 1 - 0.5 = 0.5.
    ExpectRow(asset.Constants.assetCrop, 0.0f, 0.0f, 0.5f, 1.0f);
    ExpectRow(asset.Constants.layerCrop, 0.0f, 0.25f, 1.0f, 1.0f);
    EXPECT_TRUE(asset.UsesEffectShader);
    EXPECT_FALSE(asset.UsesPointwiseColorMatrix);

    geometry.Effect.DynamicMotionTransformActive = true;
    // The six numbers go into rows 0 and 1 unchanged, so they must already map target to source;
    // unlike the zoom above, they are not inverted by the builder.
    geometry.Effect.DynamicMotionTransform = {0.8, 0.1, 0.05, -0.1, 0.8, 0.15};
    const QuadEffectShaderPlan motion = BuildQuadEffectShaderPlan(geometry, Context(1920, 1080));
    ExpectRow(motion.Constants.assetInverseRow0, 0.8f, 0.1f, 0.05f, 1.0f);
    ExpectRow(motion.Constants.assetInverseRow1, -0.1f, 0.8f, 0.15f, 1.0f);
    ExpectRow(motion.Constants.assetInverseRow2, 0.0f, 0.0f, 1.0f, 1.0f);
    // The asset crop is back to the full area although AssetCropRight is still 0.5, so dynamic
    // motion replaces the asset's crop together with its zoom.
    ExpectRow(motion.Constants.assetCrop, 0.0f, 0.0f, 1.0f, 1.0f);

    SourceFilterGeometryPlan degenerate;
    degenerate.Effect.AssetTransformActive = true;
    // The inverse of 1e-300 is 1e300, far above the largest float of about 3.4e38. The builder
    // must notice this and write identity rows with the row 1 marker at 0, not an infinity.
    degenerate.Effect.AssetZoomX = 1e-300;
    const QuadEffectShaderPlan invalid = BuildQuadEffectShaderPlan(degenerate, Context());
    ExpectRow(invalid.Constants.assetInverseRow0, 1.0f, 0.0f, 0.0f, 1.0f);
    ExpectRow(invalid.Constants.assetInverseRow1, 0.0f, 1.0f, 0.0f, 0.0f);
}

// Covers a projection that can be inverted and one that cannot. Enabled and valid are separate
// constants, so the shader can tell a broken transform from no projection at all.
TEST(QuadEffectShaderPlan, Effect3dRowsAndValidity)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.ProjectionEnabled = true;
    geometry.Effect.Effect3dRotationX = std::numbers::pi / 6.0;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context(500, 500));
    EXPECT_EQ(plan.Constants.effect3dEnabled, 1.0f);
    EXPECT_EQ(plan.Constants.effect3dTransformValid, 1.0f);
    EXPECT_EQ(plan.Constants.effect3dPerspective, 1.0f);
    // Read as a dot product with (u, v, 1), the row gives depth 1.5 at the top edge, 1 at the
    // centre and 0.5 at the bottom. Turning around the X axis does not change depth along u, hence
    // the leading 0.
    ExpectRow(plan.Constants.effect3dDepthRow, 0.0f, -1.0f, 1.5f, 0.0f);
    EXPECT_EQ(plan.Constants.effect3dInverseRow0.w, 0.0f);

    // A width scale of 0 flattens the quad and leaves no inverse. The projection stays enabled,
    // the valid constant goes to 0, and the rows return to the identity with a constant depth of
    // 1.
    geometry.Effect.Effect3dScaleX = 0.0;
    geometry.Effect.Effect3dMode = 1;
    const QuadEffectShaderPlan invalid = BuildQuadEffectShaderPlan(geometry, Context(500, 500));
    EXPECT_EQ(invalid.Constants.effect3dEnabled, 1.0f);
    EXPECT_EQ(invalid.Constants.effect3dTransformValid, 0.0f);
    EXPECT_EQ(invalid.Constants.effect3dPerspective, 0.0f);
    ExpectRow(invalid.Constants.effect3dInverseRow0, 1, 0, 0, 0);
    ExpectRow(invalid.Constants.effect3dDepthRow, 0, 0, 1, 0);
}

// Requests that read a second texture must take effect only once that texture is bound. The same
// geometry is planned with no texture, then with the field, then with the auxiliary texture added.
TEST(QuadEffectShaderPlan, PassControlsAndBoundTextures)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.AuxiliaryUsesField = true;
    geometry.Effect.CompositeBlurUsesAuxiliary = true;
    geometry.Effect.RecursionHistoryAvailable = true;
    geometry.Effect.FreezeCompositeEnabled = true;
    QuadEffectBuildContext context = Context();
    const QuadEffectShaderPlan unbound = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(unbound.Constants.auxiliaryFieldAvailable, 0.0f);
    EXPECT_EQ(unbound.Constants.compositeBlurAuxiliaryAvailable, 0.0f);
    EXPECT_EQ(unbound.Constants.recursionHistoryAvailable, 0.0f);
    EXPECT_EQ(unbound.Constants.freezeCompositeEnabled, 0.0f);
    EXPECT_FALSE(unbound.UsesEffectShader);

    context.FieldTextureBound = true;
    // A reported width of 0 is raised to 1, while the height of 90 passes through, so the field
    // size in the constants stays at least one texel.
    context.FieldWidth = 0;
    context.FieldHeight = 90;
    const QuadEffectShaderPlan field = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(field.Constants.auxiliaryFieldAvailable, 1.0f);
    EXPECT_EQ(field.Constants.auxiliaryFieldWidth, 1.0f);
    EXPECT_EQ(field.Constants.auxiliaryFieldHeight, 90.0f);
    EXPECT_TRUE(field.UsesEffectShader); // a plain pass that samples the field
    EXPECT_FALSE(field.UsesPointwiseColorMatrix);
    EXPECT_FALSE(field.UsesFastSourceOptions);
    EXPECT_TRUE(field.BindsFieldOrLutTexture);

    // This one texture serves the composite blur, the recursion history and the freeze composite,
    // so binding it makes all three available together.
    context.AuxiliaryTextureBound = true;
    const QuadEffectShaderPlan bound = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(bound.Constants.compositeBlurAuxiliaryAvailable, 1.0f);
    EXPECT_EQ(bound.Constants.recursionHistoryAvailable, 1.0f);
    EXPECT_EQ(bound.Constants.freezeCompositeEnabled, 1.0f);
    EXPECT_TRUE(bound.UsesEffectShader);

    // Brightness by itself would be folded into the matrix, as shown earlier. A composite blur
    // pass must not use that shortcut, even with the brightness set.
    SourceFilterGeometryPlan pass;
    pass.Effect.CompositeBlurPassMode = 2;
    pass.Effect.CompositeBlurMixRatio = 3.0;
    pass.Effect.Brightness = 0.5;
    const QuadEffectShaderPlan blurPass = BuildQuadEffectShaderPlan(pass, Context());
    EXPECT_EQ(blurPass.Constants.compositeBlurPassMode, 2.0f);
    EXPECT_EQ(blurPass.Constants.compositeBlurMixRatio, 1.0f);
    EXPECT_FALSE(blurPass.UsesPointwiseColorMatrix);

    SourceFilterGeometryPlan sampled;
    sampled.ScaleSamplingMode = ScaleSamplingLanczos;
    EXPECT_EQ(BuildQuadEffectShaderPlan(sampled, Context()).Constants.scaleSamplingMode, 3.0f);
    QuadEffectBuildContext point = Context();
    // The sampling mode can also come from the context when the geometry does not ask for one.
    // Mode 0 is not what the fast path does, so it needs the effect shader.
    point.SamplingMode = 0.0f;
    const QuadEffectShaderPlan pointPlan = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, point);
    EXPECT_EQ(pointPlan.Constants.scaleSamplingMode, 0.0f);
    EXPECT_TRUE(pointPlan.UsesEffectShader);
    QuadEffectBuildContext faded = Context();
    // Opacity is limited to 1 in the fast block as well, so a pass without effects gets the same
    // protection from an out-of-range value.
    faded.Opacity = 3.0f;
    EXPECT_EQ(BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, faded).FastConstants.opacity, 1.0f);
}

} // namespace

namespace
{

// One row of the copy table. Pointers to members name the input field and the output constant, so
// a single loop can test many pairs. The input is a double and the result a float, matching the
// conversion the builder makes.
struct CopyCase
{
    double SourceFilterEffect::*field;
    double value;
    float QuadEffectConstants::*member;
    float expected;
};

// Most inputs lie outside the allowed range and expect the nearest limit; the rest lie inside and
// expect the same number back. Values are copied whether or not their effect is switched on, for
// example a border thickness with no border enabled.
TEST(QuadEffectShaderPlan, EffectValuesAreCopiedWithinTheShaderRanges)
{
    using E = SourceFilterEffect;
    using C = QuadEffectConstants;
    // This is const but not constexpr, so results computed from it are not constant expressions.
    // Brace initialisation of the float field therefore needs the explicit casts in the table,
    // which the plain literals do without.
    const double pi = std::numbers::pi;
    // Angles are limited and not wrapped: a hue of 10 becomes 2 pi, about 6.283, where wrapping
    // would give about 3.717. Several lower limits are small positive numbers instead of 0, such
    // as 0.0001 for gamma. Neighbouring in-range rows use different numbers, so two swapped
    // members would show up.
    const CopyCase cases[] = {
        {&E::Brightness, -3, &C::brightness, -1},
        {&E::Contrast, 9, &C::contrast, 8},
        {&E::Saturation, -1, &C::saturation, 0},
        {&E::Gamma, 0, &C::gamma, 0.0001f},
        {&E::HueShift, 10, &C::hueRadians, static_cast<float>(2 * pi)},
        {&E::MultiplyRed, 9, &C::colorMultiplyR, 8},
        {&E::MultiplyGreen, -1, &C::colorMultiplyG, 0},
        {&E::MultiplyBlue, 2, &C::colorMultiplyB, 2},
        {&E::AddRed, -9, &C::colorAddR, -8},
        {&E::AddGreen, 9, &C::colorAddG, 8},
        {&E::AddBlue, 0.5, &C::colorAddB, 0.5f},
        {&E::LumaMinSmooth, 2, &C::lumaMinSmooth, 1},
        {&E::LumaMaxSmooth, -1, &C::lumaMaxSmooth, 0},
        {&E::KeySimilarity, 3, &C::keySimilarity, 2},
        {&E::KeySmoothness, 0, &C::keySmoothness, 0.0001f},
        {&E::KeySpill, 3, &C::keySpill, 2},
        {&E::SharpenAmount, 9, &C::sharpness, 5},
        {&E::SharpenRadius, 0, &C::sharpenRadius, 1},
        {&E::SharpenThreshold, 2, &C::sharpenThreshold, 1},
        {&E::FillOpacity, 2, &C::fillOpacity, 1},
        {&E::BlurOpacity, -1, &C::blurOpacity, 0},
        {&E::MaskOpacity, 2, &C::maskOpacity, 1},
        {&E::MaskFeather, 300, &C::maskFeather, 256},
        {&E::SourceZoom, 20, &C::sourceZoom, 10},
        {&E::ShapeCenterX, 7000, &C::shapeCenterX, 6000},
        {&E::ShapeCenterY, -2e9, &C::shapeCenterY, -1e9f},
        {&E::ShapeRotation, -10, &C::shapeRotationRadians, static_cast<float>(-2 * pi)},
        {&E::ShapeFeatherAmount, 2000, &C::shapeFeatherAmount, 1000},
        {&E::RectangleWidth, 6000, &C::rectangleWidth, 5000},
        {&E::RectangleHeight, 6000, &C::rectangleHeight, 5000},
        {&E::RectangleCornerRadius, 3000, &C::rectangleCornerRadius, 2500},
        {&E::CircleRadius, 6000, &C::circleRadius, 5000},
        {&E::EllipseA, 6000, &C::ellipseWidth, 5000},
        {&E::EllipseB, 6000, &C::ellipseHeight, 5000},
        {&E::PolygonSides, 1, &C::polygonSides, 3},
        {&E::PolygonCornerRadius, 3000, &C::shapeCornerRadius, 2500},
        {&E::StarPoints, 100, &C::starPoints, 64},
        {&E::StarOuterRadius, 6000, &C::starOuterRadius, 5000},
        {&E::StarInnerRadius, 200, &C::starInnerRadius, 100},
        {&E::HeartSize, 6000, &C::heartSize, 5000},
        {&E::SuperMode, 5, &C::superMode, 3},
        {&E::SquircleSize, 6000, &C::superSquircleSize, 5000},
        {&E::SquircleCurvature, 30, &C::superSquircleCurvature, 20},
        {&E::SuperEllipseWidth, 6000, &C::superEllipseWidth, 5000},
        {&E::SuperEllipseHeight, 6000, &C::superEllipseHeight, 5000},
        {&E::SuperEllipseCurvature, 0, &C::superEllipseCurvature, 0.1f},
        {&E::SuperShapeWidth, 20, &C::superWidth, 10},
        {&E::SuperShapeHeight, 0, &C::superHeight, 0.05f},
        {&E::SuperShapeM, 50, &C::superM, 40},
        {&E::SuperShapeN1, 50, &C::superN1, 40},
        {&E::SuperShapeN2, 0, &C::superN2, 0.05f},
        {&E::SuperShapeN3, 50, &C::superN3, 40},
        {&E::GradientWidth, 5000, &C::gradientWidth, 4000},
        {&E::GradientPosition, 7000, &C::gradientPosition, 6000},
        {&E::GradientRotation, 10, &C::gradientRotationRadians, static_cast<float>(2 * pi)},
        {&E::MaskFeatherSize, 60, &C::featherSize, 50},
        {&E::SourceFilterMultiplier, 200, &C::imageMultiplier, 100},
        {&E::SourceFilterRed, -200, &C::imageRed, -100},
        {&E::SourceFilterGreen, 200, &C::imageGreen, 100},
        {&E::SourceFilterBlue, -200, &C::imageBlue, -100},
        {&E::SourceFilterAlpha, 200, &C::imageAlpha, 100},
        {&E::SourceThreshold, 2, &C::threshold, 1},
        {&E::SourceRangeMin, -1, &C::rangeMin, 0},
        {&E::SourceMaskScale, 20, &C::maskSourceScalePercent, 10},
        {&E::SourceMaskWidth, -5, &C::maskSourceMaskWidth, -1},
        {&E::SourceMaskHeight, 6000, &C::maskSourceMaskHeight, 5000},
        {&E::SourceMaskRotation, 10, &C::maskSourceRotationRadians, static_cast<float>(2 * pi)},
        {&E::SourceMaskPositionX, 6000, &C::maskSourcePositionX, 5000},
        {&E::SourceMaskPositionY, -6000, &C::maskSourcePositionY, -5000},
        {&E::SourceMaskOffsetX, -6000, &C::maskSourceOffsetX, -5000},
        {&E::SourceMaskOffsetY, 6000, &C::maskSourceOffsetY, 5000},
        {&E::SourceMaskScaleBy, 5, &C::maskSourceScaleBy, 3},
        {&E::SourceMaskAlignment, 9, &C::maskSourceAlignment, 8},
        {&E::SourceMaskBoundaryHorizontal, 4, &C::maskBoundaryHorizontal, 3},
        {&E::SourceMaskBoundaryVertical, 4, &C::maskBoundaryVertical, 3},
        {&E::AdvancedKeyOpacity, 2, &C::advancedKeyOpacity, 1},
        {&E::AdvancedKeyContrast, 9, &C::advancedKeyContrast, 8},
        {&E::AdvancedKeyGamma, 0, &C::advancedKeyGamma, 0.0001f},
        {&E::AdvancedKeyBrightness, 2, &C::advancedKeyBrightness, 1},
        {&E::AdvancedKeySimilarity, 2, &C::advancedKeySimilarity, 1},
        {&E::AdvancedKeySmoothness, 0, &C::advancedKeySmoothness, 0.000001f},
        {&E::AdvancedKeySpillReduction, 0, &C::advancedKeySpill, 0.000001f},
        {&E::SuperKeyK, 20, &C::superKeyK, 10},
        {&E::SuperKeyK2, 20, &C::superKeyK2, 10},
        {&E::SuperKeyVeil, 200, &C::superKeyVeil, 100},
        {&E::MinBrightness, -2, &C::minBrightness, -1},
        {&E::MaxBrightness, 2, &C::maxBrightness, 1},
        {&E::MinContrast, -5, &C::minContrast, -4},
        {&E::MaxContrast, 5, &C::maxContrast, 4},
        {&E::MinSaturation, -1, &C::minSaturation, 0},
        {&E::MaxSaturation, 6, &C::maxSaturation, 5},
        {&E::MinHueShift, -400, &C::minHueShift, -360},
        {&E::MaxHueShift, 400, &C::maxHueShift, 360},
        {&E::LutMix, 2, &C::lutAmount, 1},
        {&E::StarCornerRadius, 3000, &C::starCornerRadius, 2500},
        {&E::BorderThickness, 3000, &C::borderWidth, 2000},
        {&E::BorderOpacity, 2, &C::borderOpacity, 1},
        {&E::ShadowOffsetX, 2000, &C::shadowOffsetX, 1024},
        {&E::ShadowOffsetY, -2000, &C::shadowOffsetY, -1024},
        {&E::ShadowBlurRadius, 600, &C::shadowBlurRadius, 512},
        {&E::ShadowOpacity, 2, &C::shadowOpacity, 1},
        {&E::GlowRadius, 600, &C::glowRadius, 512},
        {&E::GlowIntensity, 9, &C::glowIntensity, 8},
        {&E::OutlinePosition, 5, &C::outlinePosition, 4},
        {&E::OutlinePaddingMode, 3, &C::outlinePaddingMode, 2},
        {&E::OutlinePaddingAmount, 5000, &C::outlinePaddingAmount, 4000},
        {&E::OutlineBlurType, 3, &C::outlineBlurType, 2},
        {&E::OutlineThresholdInner, 2, &C::outlineThresholdInner, 1},
        {&E::OutlineThresholdOuter, -1, &C::outlineThresholdOuter, 0},
        {&E::OutlineFillType, 0, &C::outlineFillType, 1},
        {&E::StrokeOffset, 3000, &C::strokeOffset, 2000},
        {&E::ContourSpacing, 3000, &C::contourSpacing, 2000},
        {&E::ContourSpacingPower, 0, &C::contourSpacingPower, 0.01f},
        {&E::ContourOffset, -600, &C::contourOffset, -500},
        {&E::ContourFalloffStart, 3000, &C::contourFalloffStart, 2000},
        {&E::AuxiliaryPassValue, 0.75, &C::auxiliaryPassValue, 0.75f},
        {&E::RecursionAlpha, 0, &C::recursionAlpha, 0.001f},
        {&E::RecursionOffsetX, 2000, &C::recursionOffsetX, 1000},
        {&E::RecursionOffsetY, -2000, &C::recursionOffsetY, -1000},
        {&E::RecursionScaleX, 0, &C::recursionScaleX, 0.01f},
        {&E::RecursionScaleY, 20, &C::recursionScaleY, 10},
        {&E::RecursionRotation, -10, &C::recursionRotationRadians, static_cast<float>(-2 * pi)},
        {&E::PixelArtDitherSpread, 2, &C::pixelArtDitherSpread, 1},
        {&E::FreezeMaskLeft, 2, &C::freezeMaskLeft, 1},
        {&E::FreezeMaskRight, 0.25, &C::freezeMaskRight, 0.25f},
        {&E::FreezeMaskTop, -1, &C::freezeMaskTop, 0},
        {&E::FreezeMaskBottom, 0.5, &C::freezeMaskBottom, 0.5f},
        {&E::CompositeBlurRadius, 2000, &C::compositeBlurRadius, 1025},
        {&E::CompositeBlurAngle, 1.5, &C::compositeBlurAngleRadians, 1.5f},
        {&E::CompositeCenterX, 12, &C::compositeBlurCenterX, 12},
        {&E::CompositeCenterY, 13, &C::compositeBlurCenterY, 13},
        {&E::CompositeInactiveRadius, 14, &C::compositeBlurInactiveRadius, 14},
        {&E::TiltShiftCenter, 0.3, &C::compositeTiltCenter, 0.3f},
        {&E::TiltShiftWidth, 0.4, &C::compositeTiltWidth, 0.4f},
        {&E::TiltShiftAngle, 0.5, &C::compositeTiltAngleRadians, 0.5f},
        {&E::PixelateSmoothing, 0.6, &C::compositePixelateSmoothing, 0.6f},
        {&E::PixelateOriginX, 15, &C::compositePixelateOriginX, 15},
        {&E::PixelateOriginY, 16, &C::compositePixelateOriginY, 16},
        {&E::PixelateRotation, 0.7, &C::compositePixelateRotationRadians, 0.7f},
        {&E::PixelateTime, 17, &C::compositePixelateTime, 17},
        {&E::PixelateAnimationSpeed, 2, &C::compositePixelateAnimationSpeed, 2},
        {&E::TemporalCurrentWeight, 0.2, &C::compositeTemporalCurrentWeight, 0.2f},
        {&E::TemporalClearThreshold, 0.3, &C::compositeTemporalClearThreshold, 0.3f},
        {&E::VectorBlurAmount, -5, &C::compositeVectorAmount, -5},
        {&E::VectorBlurSmoothing, 6, &C::compositeVectorSmoothing, 6},
        {&E::EffectMaskCropTop, 0.1, &C::compositeMaskCropTop, 0.1f},
        {&E::EffectMaskCropBottom, 0.15, &C::compositeMaskCropBottom, 0.15f},
        {&E::EffectMaskCropLeft, 0.25, &C::compositeMaskCropLeft, 0.25f},
        {&E::EffectMaskCropRight, 0.35, &C::compositeMaskCropRight, 0.35f},
        {&E::EffectMaskCropCornerRadius, 0.45, &C::compositeMaskCropCornerRadius, 0.45f},
        {&E::EffectMaskCropFeathering, 0.55, &C::compositeMaskCropFeathering, 0.55f},
        {&E::EffectMaskCircleCenterX, 0.65, &C::compositeMaskCircleCenterX, 0.65f},
        {&E::EffectMaskCircleCenterY, 0.75, &C::compositeMaskCircleCenterY, 0.75f},
        {&E::EffectMaskCircleRadius, 0.85, &C::compositeMaskCircleRadius, 0.85f},
        {&E::EffectMaskCircleFeathering, 0.95, &C::compositeMaskCircleFeathering, 0.95f},
        {&E::EffectMaskRectCenterX, 0.12, &C::compositeMaskRectCenterX, 0.12f},
        {&E::EffectMaskRectCenterY, 0.22, &C::compositeMaskRectCenterY, 0.22f},
        {&E::EffectMaskRectWidth, 0.32, &C::compositeMaskRectWidth, 0.32f},
        {&E::EffectMaskRectHeight, 0.42, &C::compositeMaskRectHeight, 0.42f},
        {&E::EffectMaskRectCornerRadius, 0.52, &C::compositeMaskRectCornerRadius, 0.52f},
        {&E::EffectMaskRectFeathering, 0.62, &C::compositeMaskRectFeathering, 0.62f},
        {&E::EffectMaskMultiplier, 3, &C::compositeMaskMultiplier, 3},
        {&E::CompositeBlurMixRatio, -1, &C::compositeBlurMixRatio, 0},
    };
    // A fresh geometry for each row keeps an earlier value from influencing a later one. EXPECT,
    // unlike ASSERT, lets the loop go on, so one run reports every failing row.
    for (const CopyCase& c : cases)
    {
        SourceFilterGeometryPlan geometry;
        // The dot binds tighter than the member pointer operator, so this reads as
        // (geometry.Effect).*(c.field) and needs no brackets.
        geometry.Effect.*c.field = c.value;
        const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context());
        // A member pointer has no printable name, so the byte offset identifies the failing
        // constant. It counts from the start of the block, the same way as the offsets in the
        // layout test.
        const std::size_t offset = static_cast<std::size_t>(
            reinterpret_cast<const unsigned char*>(&(plan.Constants.*c.member)) -
            reinterpret_cast<const unsigned char*>(&plan.Constants));
        // Allows a few rounding steps of float difference, since limits and inputs pass through
        // double before they are stored.
        EXPECT_FLOAT_EQ(plan.Constants.*c.member, c.expected) << "member at offset " << offset;
    }

    // Ranges that depend on another member.
    SourceFilterGeometryPlan ranges;
    // A maximum below the minimum is raised to it, so 0.6 and 0.2 give 0.6 and 0.6.
    ranges.Effect.SourceRangeMin = 0.6;
    ranges.Effect.SourceRangeMax = 0.2;
    // The falloff follows the same rule: the end of 100 moves up to the start of 900, so the
    // distance between them cannot be negative.
    ranges.Effect.ContourFalloffStart = 900;
    ranges.Effect.ContourFalloffEnd = 100;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(ranges, Context());
    EXPECT_FLOAT_EQ(plan.Constants.rangeMax, 0.6f);
    EXPECT_FLOAT_EQ(plan.Constants.contourFalloffEnd, 900.0f);
}

// Covers what the table above cannot hold: integers, booleans, colour arrays and settings outside
// the effect struct. One geometry sets them together, so a constant fed from the wrong member
// tends to show as a wrong number.
TEST(QuadEffectShaderPlan, EnumerationsFlagsAndColoursAreCopied)
{
    SourceFilterGeometryPlan geometry;
    // A reference, so the assignments below write straight into the geometry handed to the
    // builder. A copy here would leave the plan at its defaults.
    SourceFilterEffect& e = geometry.Effect;
    // The limits differ from one choice to the next: effect 0 is raised to 1 and shape 9 is
    // lowered to 7, while mask type 8 is allowed through.
    e.AdvancedMaskEffect = 0;
    e.ShapeType = 9;
    e.AdvancedMaskType = 8;
    e.SourceMaskProperties = 3;
    e.SourceMaskCompression = 2;
    e.SourceMaskScalingType = 1;
    e.ShapeFeatherType = 4;
    // Level 7 is limited to 2. The three colour counts try both ends and the middle: 0 becomes 1,
    // 40 becomes 16 and 5 stays.
    e.PixelArtBayerLevel = 7;
    e.PixelArtRedCount = 0;
    e.PixelArtGreenCount = 40;
    e.PixelArtBlueCount = 5;
    e.CompositeBlurAlgorithm = 3;
    e.CompositeBlurType = 4;
    e.CompositePixelateType = 5;
    e.VectorBlurChannel = 2;
    e.VectorGradientType = 1;
    e.EffectMaskKind = 4;
    e.AuxiliaryPassMode = 6;
    e.EffectMaskChannelWeights = {0.1, 0.2, 0.3, 0.4};
    // Takes in both ends of the colour range, so green 1.5 must become 1 and blue -0.5 must become
    // 0.
    e.KeyColor = {0.2, 1.5, -0.5};
    e.FillColor = {0.3, 0.4, 0.5};
    e.BorderColor = {0.6, 0.7, 0.8};
    e.ShadowColor = {0.9, 0.1, 0.2};
    e.GlowColor = {0.25, 0.35, 0.45};
    e.AdvancedKeyColor = {0.5, 0.6, 2.0};
    e.ShowMatte = e.ShapeInvert = e.ShapeFrameCheck = e.GradientInvert = e.SourceInvert = true;
    e.SuperKey = e.AdjustBrightness = e.AdjustContrast = e.AdjustSaturation = e.AdjustHueShift = true;
    e.GradientDebug = e.MaskInvert = e.OutlineIgnoreSourceBorder = e.BlurCompositeOriginal = true;
    e.AuxiliarySeedTransparent = e.RecursionEnabled = e.RecursionInversed = e.PixelArtEnabled = true;
    e.FreezeMask = e.EffectMaskCropInvert = e.EffectMaskCircleInvert = e.EffectMaskRectInvert = true;
    e.EffectMaskInvert = e.FillEnabled = e.SharpenEnabled = e.ColorKeyEnabled = e.AdvancedMaskEnabled = true;
    e.VirtualSetHasMap = true;
    // Set to false against the run of true values above, so that the 0 expected at the end shows
    // this flag being passed on.
    e.StrokeFillZeroOffset = false;
    geometry.ScaleUndistortEnabled = true;
    geometry.ScaleUndistortFactor = 30.0;
    // The output size supplies two pairs of constants, pixel art and scaling. Both are limited to
    // 1..16384, so 20000 becomes 16384 and 0 becomes 1.
    geometry.OutputWidth = 20000.0;
    geometry.OutputHeight = 0.0;
    geometry.ScrollEnabled = true;
    // The offset is limited and not wrapped: 2 becomes 1, where keeping the fraction would give 0.
    // The -0.5 passes unchanged, so negative offsets are valid.
    geometry.ScrollOffsetX = 2.0;
    geometry.ScrollOffsetY = -0.5;
    // A multiplier of 0 is raised to 0.000001 so that it stays above zero, while 3 is within range
    // and is kept.
    geometry.ScrollMultiplierX = 0.0;
    geometry.ScrollMultiplierY = 3.0;
    geometry.ScrollLoop = false;
    QuadEffectBuildContext context = Context();
    // This flag is part of the context and not of the effect, yet it ends up in the same constant
    // block and is checked in the flag list below.
    context.OutlineFillPremultiplied = true;
    // The constants are copied out by value because the plan is a temporary that is gone at the
    // end of this statement.
    const QuadEffectConstants c = BuildQuadEffectShaderPlan(geometry, context).Constants;
    EXPECT_EQ(c.advancedMaskEffect, 1.0f);
    EXPECT_EQ(c.advancedShapeType, 7.0f);
    EXPECT_EQ(c.advancedMaskType, 8.0f);
    EXPECT_EQ(c.imageChannel, 3.0f);
    EXPECT_EQ(c.imageCompression, 2.0f);
    EXPECT_EQ(c.imageScalingType, 1.0f);
    EXPECT_EQ(c.shapeFeatherType, 4.0f);
    EXPECT_EQ(c.pixelArtBayerLevel, 2.0f);
    EXPECT_EQ(c.pixelArtRedColorCount, 1.0f);
    EXPECT_EQ(c.pixelArtGreenColorCount, 16.0f);
    EXPECT_EQ(c.pixelArtBlueColorCount, 5.0f);
    EXPECT_EQ(c.pixelArtOutputWidth, 16384.0f);
    EXPECT_EQ(c.pixelArtOutputHeight, 1.0f);
    EXPECT_EQ(c.scaleOutputWidth, 16384.0f);
    EXPECT_EQ(c.scaleOutputHeight, 1.0f);
    EXPECT_EQ(c.scaleUndistortEnabled, 1.0f);
    EXPECT_EQ(c.scaleUndistortFactor, 20.0f);
    EXPECT_EQ(c.scrollEnabled, 1.0f);
    EXPECT_EQ(c.scrollOffsetX, 1.0f);
    EXPECT_EQ(c.scrollOffsetY, -0.5f);
    EXPECT_EQ(c.scrollMulX, 0.000001f);
    EXPECT_EQ(c.scrollMulY, 3.0f);
    EXPECT_EQ(c.scrollLoop, 0.0f);
    EXPECT_EQ(c.compositeBlurAlgorithm, 3.0f);
    EXPECT_EQ(c.compositeBlurType, 4.0f);
    EXPECT_EQ(c.compositePixelateType, 5.0f);
    EXPECT_EQ(c.compositeVectorChannel, 2.0f);
    EXPECT_EQ(c.compositeVectorGradientType, 1.0f);
    EXPECT_EQ(c.compositeMaskType, 4.0f);
    EXPECT_EQ(c.auxiliaryPassMode, 6.0f);
    // Exact comparison works because a double 0.1 converted once gives the same float as 0.1f.
    // Extra arithmetic on the way that changed the last bit would fail here.
    EXPECT_EQ(c.compositeMaskWeightR, 0.1f);
    EXPECT_EQ(c.compositeMaskWeightG, 0.2f);
    EXPECT_EQ(c.compositeMaskWeightB, 0.3f);
    EXPECT_EQ(c.compositeMaskWeightA, 0.4f);
    EXPECT_EQ(c.keyColorR, 0.2f);
    EXPECT_EQ(c.keyColorG, 1.0f);
    EXPECT_EQ(c.keyColorB, 0.0f);
    EXPECT_EQ(c.fillR, 0.3f);
    EXPECT_EQ(c.fillG, 0.4f);
    EXPECT_EQ(c.fillB, 0.5f);
    EXPECT_EQ(c.borderR, 0.6f);
    EXPECT_EQ(c.borderG, 0.7f);
    EXPECT_EQ(c.borderB, 0.8f);
    EXPECT_EQ(c.shadowR, 0.9f);
    EXPECT_EQ(c.shadowG, 0.1f);
    EXPECT_EQ(c.shadowB, 0.2f);
    EXPECT_EQ(c.glowR, 0.25f);
    EXPECT_EQ(c.glowG, 0.35f);
    EXPECT_EQ(c.glowB, 0.45f);
    EXPECT_EQ(c.advancedKeyColorR, 0.5f);
    EXPECT_EQ(c.advancedKeyColorG, 0.6f);
    EXPECT_EQ(c.advancedKeyColorB, 1.0f);
    // Booleans are stored as floats, with exactly 1 for true. The braces form an initializer list
    // of float, so an entry of another type would not compile.
    for (const float flag :
         {c.advancedShowMatte, c.shapeInvert, c.shapeFrameCheck, c.gradientInvert, c.imageInvert,
          c.advancedKeySuperMode, c.adjustBrightness, c.adjustContrast, c.adjustSaturation, c.adjustHue,
          c.gradientDebug, c.maskInvert, c.outlineIgnoreSourceBorder, c.blurCompositeOriginal,
          c.auxiliarySeedTransparent, c.recursionEnabled, c.recursionInversed, c.pixelArtEnabled, c.freezeMaskEnabled,
          c.compositeMaskCropInvert, c.compositeMaskCircleInvert, c.compositeMaskRectInvert,
          c.compositeMaskSourceInvert, c.fillEnabled, c.sharpenEnabled, c.colorKeyEnabled, c.advancedMaskEnabled,
          c.virtualSetUvEnabled, c.outlineFillPremultipliedAlpha})
    {
        EXPECT_EQ(flag, 1.0f);
    }
    EXPECT_EQ(c.strokeFillZeroOffset, 0.0f);
    // The colour key is on in this geometry, but ChromaKeyMode was not set. The two constants are
    // independent, so this one must stay 0.
    EXPECT_EQ(c.chromaKeyEnabled, 0.0f);
}

} // namespace
