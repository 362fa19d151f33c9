#include "runtime/graphics/composition/QuadEffectPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::FilterComposition;

float FloatAt(const QuadEffectConstants& constants, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&constants) + offset, sizeof(value));
    return value;
}

QuadEffectBuildContext Context(std::uint32_t width = 1920, std::uint32_t height = 1080)
{
    QuadEffectBuildContext context;
    context.Width = width;
    context.Height = height;
    return context;
}

void ExpectRow(const ShaderFloat4& row, float x, float y, float z, float w)
{
    EXPECT_NEAR(row.x, x, 1e-6);
    EXPECT_NEAR(row.y, y, 1e-6);
    EXPECT_NEAR(row.z, z, 1e-6);
    EXPECT_NEAR(row.w, w, 1e-6);
}

TEST(QuadEffectConstants, BlockLayoutAndDefaults)
{
    const QuadEffectConstants constants;
    EXPECT_EQ(sizeof(constants), 1488u);
    EXPECT_EQ(FloatAt(constants, 0), 1.0f);       // opacity
    EXPECT_EQ(FloatAt(constants, 236), -1e9f);    // shapeCenterX: automatic
    EXPECT_EQ(FloatAt(constants, 468), 0.157f);   // advancedKeyColorR
    EXPECT_EQ(FloatAt(constants, 872), 2000.0f);  // contourFalloffEnd
    EXPECT_EQ(FloatAt(constants, 1148), 10.0f);   // compositeBlurRadius
    EXPECT_EQ(FloatAt(constants, 1296), 0.5f);    // compositeMaskRectHeight
    EXPECT_EQ(FloatAt(constants, 1436), 1.0f);    // assetInverseRow1.w
    EXPECT_EQ(FloatAt(constants, 1484), 1.0f);    // layerCrop bottom, the last float
    EXPECT_EQ(sizeof(FastQuadEffectConstants), 48u);
}

TEST(QuadEffectShaderPlan, AnUnfilteredPassIsAPlainCopy)
{
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, QuadEffectBuildContext{});
    EXPECT_FALSE(plan.UsesEffectShader);
    EXPECT_FALSE(plan.UsesPointwiseColorMatrix);
    EXPECT_FALSE(plan.UsesFastSourceOptions);
    EXPECT_FALSE(plan.BindsAuxiliaryTexture);
    EXPECT_FALSE(plan.BindsFieldOrLutTexture);
    EXPECT_EQ(plan.Constants, QuadEffectConstants{});
    const FastQuadEffectConstants fast;
    EXPECT_EQ(plan.FastConstants, fast);
    const float expected[12] = {1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&plan.FastConstants, expected, sizeof(expected)), 0);
}

TEST(QuadEffectShaderPlan, ACropNeedsOnlyTheFastWindowOptions)
{
    SourceFilterGeometryPlan geometry;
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

    SourceFilterGeometryPlan inverted;
    inverted.SourceUvBorderZero = true;
    inverted.SourceUvMinX = 0.8;
    inverted.SourceUvMaxX = 0.2;
    const QuadEffectShaderPlan swapped = BuildQuadEffectShaderPlan(inverted, Context());
    EXPECT_EQ(swapped.Constants.sourceUvMinX, 0.2f);
    EXPECT_EQ(swapped.Constants.sourceUvMaxX, 0.8f);

    SourceFilterGeometryPlan unbounded = geometry;
    unbounded.SourceUvBorderZero = false;
    const QuadEffectShaderPlan whole = BuildQuadEffectShaderPlan(unbounded, Context());
    EXPECT_EQ(whole.Constants.sourceUvMinX, 0.0f);
    EXPECT_EQ(whole.Constants.sourceUvMaxX, 1.0f);
    EXPECT_FALSE(whole.UsesFastSourceOptions);

    QuadEffectBuildContext opaque = Context();
    opaque.Flags = QuadEffectSourceOpaque;
    const QuadEffectShaderPlan forced = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, opaque);
    EXPECT_TRUE(forced.UsesFastSourceOptions);
    EXPECT_EQ(forced.FastConstants.forceOpaqueSourceAlpha, 1.0f);
}

TEST(QuadEffectShaderPlan, ColourAdjustmentsFoldIntoThePointwiseMatrix)
{
    SourceFilterGeometryPlan brighter;
    brighter.Effect.Brightness = 0.2;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(brighter, Context());
    EXPECT_TRUE(plan.UsesEffectShader);
    EXPECT_FALSE(plan.UsesFastSourceOptions);
    EXPECT_TRUE(plan.UsesPointwiseColorMatrix);
    ExpectRow(plan.Constants.pointwiseColorRow0, 1, 0, 0, 0.2f);
    ExpectRow(plan.Constants.pointwiseColorRow1, 0, 1, 0, 0.2f);
    ExpectRow(plan.Constants.pointwiseColorRow2, 0, 0, 1, 0.2f);

    SourceFilterGeometryPlan grey;
    grey.Effect.Saturation = 0.0;
    grey.Effect.Contrast = 2.0;
    grey.Effect.MultiplyGreen = 0.5;
    grey.Effect.AddBlue = 0.1;
    const QuadEffectShaderPlan greyPlan = BuildQuadEffectShaderPlan(grey, Context());
    ASSERT_TRUE(greyPlan.UsesPointwiseColorMatrix);
    ExpectRow(greyPlan.Constants.pointwiseColorRow0, 0.598f, 1.174f, 0.228f, 0.0f);
    ExpectRow(greyPlan.Constants.pointwiseColorRow1, 0.299f, 0.587f, 0.114f, 0.0f);
    ExpectRow(greyPlan.Constants.pointwiseColorRow2, 0.598f, 1.174f, 0.228f, 0.1f);

    SourceFilterGeometryPlan turned;
    turned.Effect.HueShift = std::numbers::pi;
    const QuadEffectShaderPlan hue = BuildQuadEffectShaderPlan(turned, Context());
    ASSERT_TRUE(hue.UsesPointwiseColorMatrix);
    ExpectRow(hue.Constants.pointwiseColorRow0, -1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f);
    ExpectRow(hue.Constants.pointwiseColorRow1, 2.0f / 3.0f, -1.0f / 3.0f, 2.0f / 3.0f, 0.0f);

    SourceFilterGeometryPlan quarter;
    quarter.Effect.HueShift = std::numbers::pi / 2;
    const QuadEffectShaderPlan rotated = BuildQuadEffectShaderPlan(quarter, Context());
    const float third = 1.0f / 3.0f;
    const float root = 0.57735026f;
    ExpectRow(rotated.Constants.pointwiseColorRow0, third, third - root, third + root, 0.0f);
    ExpectRow(rotated.Constants.pointwiseColorRow2, third - root, third + root, third, 0.0f);

    // Gamma is not part of the matrix but keeps the full shader; a key rules the matrix out.
    SourceFilterGeometryPlan gamma;
    gamma.Effect.Gamma = 2.0;
    const QuadEffectShaderPlan gammaPlan = BuildQuadEffectShaderPlan(gamma, Context());
    EXPECT_TRUE(gammaPlan.UsesPointwiseColorMatrix);
    ExpectRow(gammaPlan.Constants.pointwiseColorRow0, 1, 0, 0, 0);
    SourceFilterGeometryPlan keyed = brighter;
    keyed.Effect.LumaKeyEnabled = true;
    const QuadEffectShaderPlan keyPlan = BuildQuadEffectShaderPlan(keyed, Context());
    EXPECT_TRUE(keyPlan.UsesEffectShader);
    EXPECT_FALSE(keyPlan.UsesPointwiseColorMatrix);
    ExpectRow(keyPlan.Constants.pointwiseColorRow0, 1, 0, 0, 0);
    SourceFilterGeometryPlan chroma = brighter;
    chroma.Effect.ChromaKeyMode = true;
    EXPECT_FALSE(BuildQuadEffectShaderPlan(chroma, Context()).UsesPointwiseColorMatrix);
}

TEST(QuadEffectShaderPlan, TransferModesAndAlphaFlags)
{
    QuadEffectBuildContext pq = Context();
    pq.TransferFunction = 3;
    pq.LutTextureBound = true;
    pq.LutWidth = 512;
    pq.LutHeight = 512;
    SourceFilterGeometryPlan lut;
    lut.Effect.LutMix = 1.0;
    const QuadEffectShaderPlan pqPlan = BuildQuadEffectShaderPlan(lut, pq);
    EXPECT_EQ(pqPlan.Constants.sourceTransferMode, 2.0f);
    EXPECT_EQ(pqPlan.Constants.sourceTransferScale, 125.0f);
    EXPECT_EQ(pqPlan.FastConstants.sourceTransferScale, 125.0f);
    EXPECT_EQ(pqPlan.Constants.lutEnabled, 0.0f);
    EXPECT_FALSE(pqPlan.BindsFieldOrLutTexture);

    QuadEffectBuildContext linear = Context();
    linear.TransferFunction = 5;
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
    SourceFilterGeometryPlan output;
    output.Effect.PremultiplyOutputAlpha = true;
    const QuadEffectShaderPlan outputPlan = BuildQuadEffectShaderPlan(output, Context());
    EXPECT_EQ(outputPlan.Constants.premultiplyOutputAlpha, 1.0f);
    EXPECT_TRUE(outputPlan.UsesEffectShader);
}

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
    EXPECT_EQ(derived.Constants.lutSize, 64.0f);
    EXPECT_EQ(derived.Constants.lutMacroWidth, 8.0f);
    EXPECT_EQ(derived.Constants.lutMacroHeight, 8.0f);
    EXPECT_EQ(derived.Constants.lutWidth, 512.0f);
    EXPECT_EQ(derived.Constants.lutAmount, 0.5f);
    EXPECT_EQ(derived.Constants.lutInputLinear, 1.0f);
    EXPECT_TRUE(derived.BindsFieldOrLutTexture);
    EXPECT_TRUE(derived.UsesEffectShader);
    EXPECT_FALSE(derived.UsesPointwiseColorMatrix);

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
    context.LutSize = 16;
    context.ColorSpace = 4;
    EXPECT_EQ(BuildQuadEffectShaderPlan(lut, context).Constants.lutEnabled, 0.0f);
    context.ColorSpace = 3;
    lut.Effect.LutMix = 0.0;
    EXPECT_EQ(BuildQuadEffectShaderPlan(lut, context).Constants.lutEnabled, 0.0f);
}

TEST(QuadEffectShaderPlan, KeysBlurAndOutlinesAreClamped)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.LumaKeyEnabled = true;
    geometry.Effect.LumaMin = 0.8;
    geometry.Effect.LumaMax = 0.3;
    geometry.Effect.BlurEnabled = true;
    geometry.Effect.BlurRadius = 5000.0;
    geometry.Effect.BlurDirectionX = 0.0;
    geometry.Effect.BlurDirectionY = 1.0;
    geometry.Effect.ShadowEnabled = true;
    geometry.Effect.ShadowOpacity = 0.0;
    geometry.Effect.GlowEnabled = true;
    geometry.Effect.GlowRadius = 10.0;
    geometry.Effect.BorderEnabled = true;
    geometry.Effect.BorderThickness = 0.0;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context(1000, 500));
    EXPECT_EQ(plan.Constants.lumaMax, 0.8f);
    EXPECT_EQ(plan.Constants.blurEnabled, 1.0f);
    EXPECT_EQ(plan.Constants.blurTexelWidth, 0.0f);
    EXPECT_EQ(plan.Constants.blurTexelHeight, 4.0f); // 2000 / 500
    EXPECT_EQ(plan.Constants.texelWidth, 0.001f);
    EXPECT_EQ(plan.Constants.shadowEnabled, 0.0f); // no opacity, blur or offset
    EXPECT_EQ(plan.Constants.glowEnabled, 0.0f);   // no intensity
    EXPECT_EQ(plan.Constants.borderEnabled, 0.0f);

    SourceFilterGeometryPlan zero;
    zero.Effect.BlurEnabled = true;
    const QuadEffectShaderPlan off = BuildQuadEffectShaderPlan(zero, Context());
    EXPECT_EQ(off.Constants.blurEnabled, 0.0f);
    EXPECT_FALSE(off.UsesEffectShader);
}

TEST(QuadEffectShaderPlan, ImageMaskBindingAndCoverFit)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.MaskStretch = false;
    geometry.Effect.MaskBlendMode = 9;
    geometry.Effect.MaskColor = {2.0, 0.5, -1.0};
    QuadEffectBuildContext context = Context(1920, 1080);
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
    EXPECT_EQ(plan.Constants.maskBlendMode, 4.0f);
    EXPECT_EQ(plan.Constants.maskColorR, 1.0f);
    EXPECT_EQ(plan.Constants.maskColorG, 0.5f);
    EXPECT_EQ(plan.Constants.maskColorB, 0.0f);
    EXPECT_EQ(plan.Constants.maskTextureWidth, 1000.0f);
    // The square mask covers the wide target: full width, the middle 1080 / 1920 of its height.
    EXPECT_FLOAT_EQ(plan.Constants.maskUvMulX, 1.0f);
    EXPECT_FLOAT_EQ(plan.Constants.maskUvMulY, 0.5625f);
    EXPECT_FLOAT_EQ(plan.Constants.maskUvAddX, 0.0f);
    EXPECT_FLOAT_EQ(plan.Constants.maskUvAddY, 0.21875f);

    context.MaskSuppressed = true;
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    context.MaskSuppressed = false;
    geometry.Effect.AdvancedMaskEnabled = true;
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    geometry.Effect.AdvancedMaskEnabled = false;
    geometry.Effect.GlowEnabled = true;
    geometry.Effect.OutlineFillType = 2.0; // the second texture is the outline fill
    EXPECT_EQ(BuildQuadEffectShaderPlan(geometry, context).Constants.maskEnabled, 0.0f);
    geometry.Effect.MaskStretch = true;
    geometry.Effect.GlowEnabled = false;
    const QuadEffectShaderPlan stretched = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(stretched.Constants.maskUvMulY, 1.0f);
    EXPECT_EQ(stretched.Constants.maskUvAddY, 0.0f);
}

TEST(QuadEffectShaderPlan, DynamicMotionRowsWinOverTheAssetTransform)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.AssetTransformActive = true;
    geometry.Effect.AssetZoomX = 2.0;
    geometry.Effect.AssetZoomY = 2.0;
    geometry.Effect.AssetCropRight = 0.5;
    geometry.Effect.LayerCropTop = 0.25;
    const QuadEffectShaderPlan asset = BuildQuadEffectShaderPlan(geometry, Context(1920, 1080));
    ExpectRow(asset.Constants.assetInverseRow0, 0.5f, 0.0f, 0.25f, 1.0f);
    ExpectRow(asset.Constants.assetInverseRow1, 0.0f, 0.5f, 0.25f, 1.0f);
    ExpectRow(asset.Constants.assetInverseRow2, 0.0f, 0.0f, 1.0f, 0.0f);
    ExpectRow(asset.Constants.assetCrop, 0.0f, 0.0f, 0.5f, 1.0f);
    ExpectRow(asset.Constants.layerCrop, 0.0f, 0.25f, 1.0f, 1.0f);
    EXPECT_TRUE(asset.UsesEffectShader);
    EXPECT_FALSE(asset.UsesPointwiseColorMatrix);

    geometry.Effect.DynamicMotionTransformActive = true;
    geometry.Effect.DynamicMotionTransform = {0.8, 0.1, 0.05, -0.1, 0.8, 0.15};
    const QuadEffectShaderPlan motion = BuildQuadEffectShaderPlan(geometry, Context(1920, 1080));
    ExpectRow(motion.Constants.assetInverseRow0, 0.8f, 0.1f, 0.05f, 1.0f);
    ExpectRow(motion.Constants.assetInverseRow1, -0.1f, 0.8f, 0.15f, 1.0f);
    ExpectRow(motion.Constants.assetInverseRow2, 0.0f, 0.0f, 1.0f, 1.0f);
    ExpectRow(motion.Constants.assetCrop, 0.0f, 0.0f, 1.0f, 1.0f);

    SourceFilterGeometryPlan degenerate;
    degenerate.Effect.AssetTransformActive = true;
    degenerate.Effect.AssetZoomX = 1e-300;
    const QuadEffectShaderPlan invalid = BuildQuadEffectShaderPlan(degenerate, Context());
    ExpectRow(invalid.Constants.assetInverseRow0, 1.0f, 0.0f, 0.0f, 1.0f);
    ExpectRow(invalid.Constants.assetInverseRow1, 0.0f, 1.0f, 0.0f, 0.0f);
}

TEST(QuadEffectShaderPlan, Effect3dRowsAndValidity)
{
    SourceFilterGeometryPlan geometry;
    geometry.Effect.ProjectionEnabled = true;
    geometry.Effect.Effect3dRotationX = std::numbers::pi / 6.0;
    const QuadEffectShaderPlan plan = BuildQuadEffectShaderPlan(geometry, Context(500, 500));
    EXPECT_EQ(plan.Constants.effect3dEnabled, 1.0f);
    EXPECT_EQ(plan.Constants.effect3dTransformValid, 1.0f);
    EXPECT_EQ(plan.Constants.effect3dPerspective, 1.0f);
    ExpectRow(plan.Constants.effect3dDepthRow, 0.0f, -1.0f, 1.5f, 0.0f);
    EXPECT_EQ(plan.Constants.effect3dInverseRow0.w, 0.0f);

    geometry.Effect.Effect3dScaleX = 0.0;
    geometry.Effect.Effect3dMode = 1;
    const QuadEffectShaderPlan invalid = BuildQuadEffectShaderPlan(geometry, Context(500, 500));
    EXPECT_EQ(invalid.Constants.effect3dEnabled, 1.0f);
    EXPECT_EQ(invalid.Constants.effect3dTransformValid, 0.0f);
    EXPECT_EQ(invalid.Constants.effect3dPerspective, 0.0f);
    ExpectRow(invalid.Constants.effect3dInverseRow0, 1, 0, 0, 0);
    ExpectRow(invalid.Constants.effect3dDepthRow, 0, 0, 1, 0);
}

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

    context.AuxiliaryTextureBound = true;
    const QuadEffectShaderPlan bound = BuildQuadEffectShaderPlan(geometry, context);
    EXPECT_EQ(bound.Constants.compositeBlurAuxiliaryAvailable, 1.0f);
    EXPECT_EQ(bound.Constants.recursionHistoryAvailable, 1.0f);
    EXPECT_EQ(bound.Constants.freezeCompositeEnabled, 1.0f);
    EXPECT_TRUE(bound.UsesEffectShader);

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
    point.SamplingMode = 0.0f;
    const QuadEffectShaderPlan pointPlan = BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, point);
    EXPECT_EQ(pointPlan.Constants.scaleSamplingMode, 0.0f);
    EXPECT_TRUE(pointPlan.UsesEffectShader);
    QuadEffectBuildContext faded = Context();
    faded.Opacity = 3.0f;
    EXPECT_EQ(BuildQuadEffectShaderPlan(SourceFilterGeometryPlan{}, faded).FastConstants.opacity, 1.0f);
}

} // namespace
