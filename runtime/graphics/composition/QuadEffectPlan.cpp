/*
 * Turns one pass's geometry plan and binding context into the constants the quad shaders read,
 * then decides from those constants which shader path the draw takes. BuildQuadEffectShaderPlan
 * passes one constants block through a chain of fill helpers, each writing its own group of
 * members as floats. The path decision reads the finished block rather than the raw effect, so it
 * sees clamped values and resolved switches and has to come after the fills. The colour matrix is
 * folded only when that decision asks for it, and the fast block is copied from the same constants
 * at the end. Nothing is kept between calls.
 */
#include "QuadEffectPlan.h"

#include "Effect3dProjectiveTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace
{

// Bounds angles to one full turn either way. The value is clamped, not wrapped: 450 degrees in
// radians (7.85) becomes 360 degrees (6.28), not 90.
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Slack for calling a colour setting neutral, so that tiny rounding in a brightness or gain does
// not force the heavier shader.
constexpr double kNeutralTolerance = 1e-4;
// Well under the largest float (about 3.4e38), so a coefficient within it stays finite when
// narrowed from double and leaves headroom for products.
constexpr double kMaximumTransformValue = 1e30;
// Cube edge assumed when the context gives no LUT size. It is only used when the texture holds
// exactly kDerivedLutTexels texels, which is 64 * 64 * 64.
constexpr std::uint32_t kDerivedLutSize = 64;
constexpr std::uint32_t kDerivedLutTexels = 512 * 512;

// A value clamped into the member; a NaN leaves the member at its default.
void Put(float& member, double value, double lower, double upper) noexcept
{
    if (!std::isnan(value))
    {
        member = static_cast<float>(ClampParameter(value, lower, upper));
    }
}

// The unbounded form still drops a NaN, but an infinity or an extreme value passes through.
// Members written this way rely on the effect already holding a sensible range.
void Put(float& member, double value) noexcept
{
    if (!std::isnan(value))
    {
        member = static_cast<float>(value);
    }
}

// The constant block holds switches as floats. On reads them back against 0.5, so exact comparison
// is not needed.
float Flag(bool value) noexcept
{
    return value ? 1.0f : 0.0f;
}

// Integers up to 2^24 convert exactly, which covers the mode numbers and ordinary texture sizes
// passed here.
float Count(std::uint32_t value) noexcept
{
    return static_cast<float>(value);
}

void PutColor(float& red, float& green, float& blue, const FilterColor& color) noexcept
{
    Put(red, color[0], 0.0, 1.0);
    Put(green, color[1], 0.0, 1.0);
    Put(blue, color[2], 0.0, 1.0);
}

// Fills the members that ColorsNeutral and FillPointwiseColorMatrix read later. The limits matter
// to both, since they work on the clamped floats and not on the effect's own values.
void FillColorAdjustments(const SourceFilterEffect& e, QuadEffectConstants& c) noexcept
{
    Put(c.brightness, e.Brightness, -1.0, 1.0);
    Put(c.contrast, e.Contrast, 0.0, 8.0);
    Put(c.saturation, e.Saturation, 0.0, 8.0);
    // The lower bound keeps gamma above zero, so it can serve as a divisor or be inverted.
    Put(c.gamma, e.Gamma, 0.0001, 8.0);
    Put(c.hueRadians, e.HueShift, -kTwoPi, kTwoPi);
    Put(c.colorMultiplyR, e.MultiplyRed, 0.0, 8.0);
    Put(c.colorMultiplyG, e.MultiplyGreen, 0.0, 8.0);
    Put(c.colorMultiplyB, e.MultiplyBlue, 0.0, 8.0);
    Put(c.colorAddR, e.AddRed, -8.0, 8.0);
    Put(c.colorAddG, e.AddGreen, -8.0, 8.0);
    Put(c.colorAddB, e.AddBlue, -8.0, 8.0);
}

// Takes the target size already raised to at least 1 by the caller, because it divides by both
// sides to get texel steps.
void FillKeysSharpenFillBlur(const SourceFilterEffect& e, double width, double height,
                             QuadEffectConstants& c) noexcept
{
    c.lumaKeyEnabled = Flag(e.LumaKeyEnabled);
    Put(c.lumaMin, e.LumaMin, 0.0, 1.0);
    // The maximum never falls below the minimum.
    Put(c.lumaMax, e.LumaMax, c.lumaMin, 1.0);
    Put(c.lumaMinSmooth, e.LumaMinSmooth, 0.0, 1.0);
    Put(c.lumaMaxSmooth, e.LumaMaxSmooth, 0.0, 1.0);
    c.colorKeyEnabled = Flag(e.ColorKeyEnabled);
    PutColor(c.keyColorR, c.keyColorG, c.keyColorB, e.KeyColor);
    Put(c.keySimilarity, e.KeySimilarity, 0.0, 2.0);
    // Kept above zero so that a falloff divided by the smoothness stays finite; a setting of 0
    // becomes a very narrow edge.
    Put(c.keySmoothness, e.KeySmoothness, 0.0001, 2.0);
    Put(c.keySpill, e.KeySpill, 0.0, 2.0);
    c.sharpenEnabled = Flag(e.SharpenEnabled);
    Put(c.sharpness, e.SharpenAmount, 0.0, 5.0);
    Put(c.sharpenRadius, e.SharpenRadius, 1.0, 8.0);
    Put(c.sharpenThreshold, e.SharpenThreshold, 0.0, 1.0);
    // Size of one target pixel in texture coordinates; a 1920 wide target gives about 0.00052.
    c.texelWidth = static_cast<float>(1.0 / width);
    c.texelHeight = static_cast<float>(1.0 / height);
    c.fillEnabled = Flag(e.FillEnabled);
    PutColor(c.fillR, c.fillG, c.fillB, e.FillColor);
    Put(c.fillOpacity, e.FillOpacity, 0.0, 1.0);
    // A NaN radius becomes 0 here because the radius is used in arithmetic below, where Put could
    // only discard the finished product. It then also turns the blur off.
    const double radius = std::isnan(e.BlurRadius) ? 0.0 : ClampParameter(e.BlurRadius, 0.0, 2000.0);
    // A switched-on blur with radius 0 is stored as off, so it does not count as a feature when
    // the shader is chosen.
    c.blurEnabled = Flag(e.BlurEnabled && radius > 0.0);
    // The step of one pass along the pass's own direction.
    Put(c.blurTexelWidth, e.BlurDirectionX * radius / width);
    // Direction times radius over the target side: a vertical direction of 1, radius 10 and height
    // 1080 give about 0.0093. The result is not clamped, so the direction's length scales the
    // step.
    Put(c.blurTexelHeight, e.BlurDirectionY * radius / height);
    Put(c.blurOpacity, e.BlurOpacity, 0.0, 1.0);
}

// Decides whether the bound auxiliary texture acts as an image mask and how its coordinates map
// onto the target. The one auxiliary slot serves several effects, so being bound is not enough to
// turn the mask on.
void FillImageMask(const SourceFilterEffect& e, const QuadEffectBuildContext& context, QuadEffectConstants& c) noexcept
{
    const bool bound = context.AuxiliaryTextureBound;
    // The fill type is a floating-point number from 1 to 3, so 1.5 separates type 1 from the
    // others without an exact comparison. With types above that, a switched-on border, shadow or
    // glow keeps the image mask off.
    const bool outlineFill = (e.BorderEnabled || e.ShadowEnabled || e.GlowEnabled) && e.OutlineFillType > 1.5;
    // Each condition after the first names another reason to leave the mask off even though a
    // texture is bound. Adding a new user of the auxiliary slot means adding its exclusion here,
    // or its texture is also applied as a mask.
    c.maskEnabled =
        Flag(bound && !outlineFill && !e.AdvancedMaskEnabled && !e.VirtualSetHasMap && !context.MaskSuppressed);
    c.maskBlendMode = bound ? Count(std::min(e.MaskBlendMode, 4u)) : 0.0f;
    Put(c.maskOpacity, e.MaskOpacity, 0.0, 1.0);
    c.maskInvert = Flag(e.MaskInvert);
    Put(c.maskFeather, e.MaskFeather, 0.0, 256.0);
    if (bound)
    {
        PutColor(c.maskColorR, c.maskColorG, c.maskColorB, e.MaskColor);
    }
    // A mask that is not stretched is scaled to cover the target and centred.
    if (bound && !e.MaskStretch && context.Width > 0 && context.Height > 0 && context.AuxiliaryWidth > 0 &&
        context.AuxiliaryHeight > 0)
    {
        // Held as doubles so the ratios below are not cut down by integer division.
        const double w = context.Width;
        const double h = context.Height;
        const double mw = context.AuxiliaryWidth;
        const double mh = context.AuxiliaryHeight;
        // The larger ratio makes the scaled mask cover both sides. For a 1920 by 1080 target and a
        // 1000 by 1000 mask, k is max(1.92, 1.08) = 1.92 and the mask becomes 1920 by 1920.
        const double k = std::max(w / mw, h / mh);
        const double sw = mw * k;
        const double sh = mh * k;
        // The visible share of the scaled mask on each axis, at most 1 apart from rounding. In the
        // example above it is 1 across and 1080 / 1920 = 0.5625 down.
        c.maskUvMulX = static_cast<float>(w / sw);
        c.maskUvMulY = static_cast<float>(h / sh);
        // Half of the overhang, as a share of the scaled mask, centres the visible part. The
        // example gives 0 across and 840 / 3840 = 0.21875 down, so the vertical range runs from
        // 0.21875 to 0.78125.
        c.maskUvAddX = static_cast<float>((sw - w) / (2.0 * sw));
        c.maskUvAddY = static_cast<float>((sh - h) / (2.0 * sh));
    }
    // Never 0, even for a bound texture reported with no size, so that dividing by it stays
    // defined.
    c.maskTextureWidth = bound ? Count(std::max(context.AuxiliaryWidth, 1u)) : 1.0f;
    c.maskTextureHeight = bound ? Count(std::max(context.AuxiliaryHeight, 1u)) : 1.0f;
}

// Copies the advanced mask's settings for every shape and source kind, whichever one is selected.
// The enable switch, effect and type tell the shader which of them apply, so inactive groups may
// hold values without effect.
void FillAdvancedMask(const SourceFilterEffect& e, QuadEffectConstants& c) noexcept
{
    c.advancedMaskEnabled = Flag(e.AdvancedMaskEnabled);
    // Effect and shape numbers start at 1, so a 0 selects the first one and a number past the end
    // selects the last.
    c.advancedMaskEffect = Count(std::clamp(e.AdvancedMaskEffect, 1u, 2u));
    c.advancedMaskType = Count(e.AdvancedMaskType);
    c.advancedShowMatte = Flag(e.ShowMatte);
    c.advancedShapeType = Count(std::clamp(e.ShapeType, 1u, 7u));
    c.shapeInvert = Flag(e.ShapeInvert);
    c.shapeFrameCheck = Flag(e.ShapeFrameCheck);
    Put(c.sourceZoom, e.SourceZoom, 0.01, 10.0);
    // Using kAutomaticPosition as the lower bound lets that marker through the clamp unchanged.
    // Raising the bound would turn an automatic position into a fixed one.
    Put(c.shapeCenterX, e.ShapeCenterX, kAutomaticPosition, 6000.0);
    Put(c.shapeCenterY, e.ShapeCenterY, kAutomaticPosition, 6000.0);
    Put(c.shapeRotationRadians, e.ShapeRotation, -kTwoPi, kTwoPi);
    Put(c.shapeFeatherAmount, e.ShapeFeatherAmount, 0.0, 1000.0);
    Put(c.rectangleWidth, e.RectangleWidth, 0.0, 5000.0);
    Put(c.rectangleHeight, e.RectangleHeight, 0.0, 5000.0);
    Put(c.rectangleCornerRadius, e.RectangleCornerRadius, 0.0, 2500.0);
    Put(c.circleRadius, e.CircleRadius, 0.0, 5000.0);
    Put(c.ellipseWidth, e.EllipseA, 0.0, 5000.0);
    Put(c.ellipseHeight, e.EllipseB, 0.0, 5000.0);
    // A polygon needs at least three sides; the upper limit bounds the value handed to the shader.
    Put(c.polygonSides, e.PolygonSides, 3.0, 128.0);
    Put(c.shapeCornerRadius, e.PolygonCornerRadius, 0.0, 2500.0);
    Put(c.starPoints, e.StarPoints, 3.0, 64.0);
    Put(c.starOuterRadius, e.StarOuterRadius, 0.0, 5000.0);
    Put(c.starInnerRadius, e.StarInnerRadius, 0.0, 100.0);
    Put(c.heartSize, e.HeartSize, 0.0, 5000.0);
    Put(c.superMode, e.SuperMode, 1.0, 3.0);
    Put(c.superSquircleSize, e.SquircleSize, 0.0, 5000.0);
    Put(c.superSquircleCurvature, e.SquircleCurvature, 0.1, 20.0);
    Put(c.superEllipseWidth, e.SuperEllipseWidth, 0.0, 5000.0);
    Put(c.superEllipseHeight, e.SuperEllipseHeight, 0.0, 5000.0);
    Put(c.superEllipseCurvature, e.SuperEllipseCurvature, 0.1, 20.0);
    Put(c.superWidth, e.SuperShapeWidth, 0.05, 10.0);
    Put(c.superHeight, e.SuperShapeHeight, 0.05, 10.0);
    Put(c.superM, e.SuperShapeM, 0.0, 40.0);
    // The three exponents stay at 0.05 or more, which keeps them clear of zero where the shape
    // formula would divide by them.
    Put(c.superN1, e.SuperShapeN1, 0.05, 40.0);
    Put(c.superN2, e.SuperShapeN2, 0.05, 40.0);
    Put(c.superN3, e.SuperShapeN3, 0.05, 40.0);
    Put(c.gradientWidth, e.GradientWidth, 0.0, 4000.0);
    Put(c.gradientPosition, e.GradientPosition, kAutomaticPosition, 6000.0);
    Put(c.gradientRotationRadians, e.GradientRotation, -kTwoPi, kTwoPi);
    c.gradientInvert = Flag(e.GradientInvert);
    Put(c.featherSize, e.MaskFeatherSize, 0.0, 50.0);
    c.imageChannel = Count(e.SourceMaskProperties);
    c.imageCompression = Count(e.SourceMaskCompression);
    c.imageInvert = Flag(e.SourceInvert);
    Put(c.imageMultiplier, e.SourceFilterMultiplier, -100.0, 100.0);
    Put(c.imageRed, e.SourceFilterRed, -100.0, 100.0);
    Put(c.imageGreen, e.SourceFilterGreen, -100.0, 100.0);
    Put(c.imageBlue, e.SourceFilterBlue, -100.0, 100.0);
    Put(c.imageAlpha, e.SourceFilterAlpha, -100.0, 100.0);
    Put(c.threshold, e.SourceThreshold, 0.0, 1.0);
    Put(c.rangeMin, e.SourceRangeMin, 0.0, 1.0);
    // Depends on rangeMin having been stored on the line before. With a minimum of 0.6 and a
    // maximum of 0.4 both end at 0.6, so the range can be empty but not reversed.
    Put(c.rangeMax, e.SourceRangeMax, c.rangeMin, 1.0);
    c.imageScalingType = Count(e.SourceMaskScalingType);
    Put(c.maskSourceScalePercent, e.SourceMaskScale, 0.0, 10.0);
    // The lower bound of -1 lets a -1 pass as a distinct value instead of being merged with a size
    // of 0.
    Put(c.maskSourceMaskWidth, e.SourceMaskWidth, -1.0, 5000.0);
    Put(c.maskSourceMaskHeight, e.SourceMaskHeight, -1.0, 5000.0);
    Put(c.maskSourceRotationRadians, e.SourceMaskRotation, -kTwoPi, kTwoPi);
    Put(c.maskSourcePositionX, e.SourceMaskPositionX, -5000.0, 5000.0);
    Put(c.maskSourcePositionY, e.SourceMaskPositionY, -5000.0, 5000.0);
    Put(c.maskSourceOffsetX, e.SourceMaskOffsetX, -5000.0, 5000.0);
    Put(c.maskSourceOffsetY, e.SourceMaskOffsetY, -5000.0, 5000.0);
    Put(c.maskSourceScaleBy, e.SourceMaskScaleBy, 0.0, 3.0);
    c.advancedKeySuperMode = Flag(e.SuperKey);
    Put(c.advancedKeyOpacity, e.AdvancedKeyOpacity, 0.0, 1.0);
    Put(c.advancedKeyContrast, e.AdvancedKeyContrast, 0.0, 8.0);
    Put(c.advancedKeyGamma, e.AdvancedKeyGamma, 0.0001, 8.0);
    PutColor(c.advancedKeyColorR, c.advancedKeyColorG, c.advancedKeyColorB, e.AdvancedKeyColor);
    Put(c.advancedKeyBrightness, e.AdvancedKeyBrightness, -1.0, 1.0);
    Put(c.advancedKeySimilarity, e.AdvancedKeySimilarity, 0.0, 1.0);
    // The tiny lower bound keeps the divisor positive while leaving the edge practically hard.
    Put(c.advancedKeySmoothness, e.AdvancedKeySmoothness, 0.000001, 1.0);
    Put(c.advancedKeySpill, e.AdvancedKeySpillReduction, 0.000001, 1.0);
    Put(c.superKeyK, e.SuperKeyK, 0.0, 10.0);
    Put(c.superKeyK2, e.SuperKeyK2, 0.0, 10.0);
    Put(c.superKeyVeil, e.SuperKeyVeil, 0.0, 100.0);
    c.adjustBrightness = Flag(e.AdjustBrightness);
    Put(c.minBrightness, e.MinBrightness, -1.0, 1.0);
    Put(c.maxBrightness, e.MaxBrightness, -1.0, 1.0);
    c.adjustContrast = Flag(e.AdjustContrast);
    Put(c.minContrast, e.MinContrast, -4.0, 4.0);
    Put(c.maxContrast, e.MaxContrast, -4.0, 4.0);
    c.adjustSaturation = Flag(e.AdjustSaturation);
    Put(c.minSaturation, e.MinSaturation, 0.0, 5.0);
    Put(c.maxSaturation, e.MaxSaturation, 0.0, 5.0);
    c.adjustHue = Flag(e.AdjustHueShift);
    Put(c.minHueShift, e.MinHueShift, -360.0, 360.0);
    Put(c.maxHueShift, e.MaxHueShift, -360.0, 360.0);
    Put(c.starCornerRadius, e.StarCornerRadius, 0.0, 2500.0);
    c.gradientDebug = Flag(e.GradientDebug);
    Put(c.maskSourceAlignment, e.SourceMaskAlignment, 0.0, 8.0);
    Put(c.maskBoundaryHorizontal, e.SourceMaskBoundaryHorizontal, 0.0, 3.0);
    Put(c.maskBoundaryVertical, e.SourceMaskBoundaryVertical, 0.0, 3.0);
    c.shapeFeatherType = Count(e.ShapeFeatherType);
}

// The valid part of the source; outside it the shaders return transparent.
void FillSourceWindow(const SourceFilterGeometryPlan& plan, QuadEffectConstants& c) noexcept
{
    c.sourceUvBorderZero = Flag(plan.SourceUvBorderZero);
    if (!plan.SourceUvBorderZero)
    {
        return;
    }
    // Orders and limits one axis. Bounds of 0.8 and 0.2 become 0.2 to 0.8, and a span wholly
    // outside, such as 1.2 to 1.5, collapses to 1 to 1 instead of reversing.
    const auto axis = [](double min, double max, float& outMin, float& outMax) {
        const double clampedMin = ClampParameter(std::min(min, max), 0.0, 1.0);
        outMin = static_cast<float>(clampedMin);
        outMax = static_cast<float>(std::min(std::max({max, min, clampedMin}), 1.0));
    };
    axis(plan.SourceUvMinX, plan.SourceUvMaxX, c.sourceUvMinX, c.sourceUvMaxX);
    axis(plan.SourceUvMinY, plan.SourceUvMaxY, c.sourceUvMinY, c.sourceUvMaxY);
}

// Works out how a lookup cube is laid out as square tiles in a 2D texture, and enables it only if
// all its slices fit. The layout is stored whenever it is usable, even if the mix or the colour
// format keeps the table off.
void FillLookupTable(const SourceFilterEffect& e, const QuadEffectBuildContext& context,
                     QuadEffectConstants& c) noexcept
{
    const std::uint32_t w = context.LutWidth;
    const std::uint32_t h = context.LutHeight;
    std::uint32_t n = 0;
    // A size given by the context wins over the derived one, but it still has to pass the fit test
    // below.
    if (context.LutSize >= 2)
    {
        n = context.LutSize;
    }
    else if (context.LutTextureBound && w >= kDerivedLutSize && h >= kDerivedLutSize && w % kDerivedLutSize == 0 &&
             h % kDerivedLutSize == 0 && static_cast<std::uint64_t>(w) * h == kDerivedLutTexels)
    {
        n = kDerivedLutSize;
    }
    // The test for n comes before the remainders, so n = 0 never divides. The tiles must number at
    // least n, one per slice: 512 by 512 with n = 64 gives 8 * 8 = 64, which just fits.
    const bool usable = context.LutTextureBound && n >= 2 && w % n == 0 && h % n == 0 &&
                        static_cast<std::uint64_t>(w / n) * (h / n) >= n;
    // A NaN mix fails the comparison and leaves the table off. The last two tests restrict it to
    // the lower transfer function and colour space numbers.
    const bool enabled = usable && e.LutMix > 0.0 && context.TransferFunction < 3 && context.ColorSpace < 4;
    c.lutEnabled = Flag(enabled);
    Put(c.lutAmount, e.LutMix, 0.0, 1.0);
    if (usable)
    {
        c.lutWidth = Count(w);
        c.lutHeight = Count(h);
        // Tiles per row and per column, not pixels; a 4096 by 64 texture with n = 64 gives 64 and
        // 1.
        c.lutMacroWidth = Count(w / n);
        c.lutMacroHeight = Count(h / n);
        c.lutSize = Count(n);
    }
    // Set only while the table is enabled, for a linear premultiplied source whose transfer
    // function is not sRGB.
    c.lutInputLinear = Flag(enabled && (context.Flags & QuadEffectSourceLinearPremultiplied) != 0 &&
                            context.TransferFunction != ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
}

void FillScaleAndScroll(const SourceFilterGeometryPlan& plan, const QuadEffectBuildContext& context,
                        QuadEffectConstants& c) noexcept
{
    // The plan's sampling mode wins unless it is the bilinear default, in which case the context's
    // mode is used. AnyFeature compares the stored value with 1, so a different mode from either
    // side brings in the effect shader.
    const double sampling =
        plan.ScaleSamplingMode != ScaleSamplingBilinear ? plan.ScaleSamplingMode : context.SamplingMode;
    Put(c.scaleSamplingMode, sampling, 0.0, 4.0);
    c.scaleUndistortEnabled = Flag(plan.ScaleUndistortEnabled);
    Put(c.scaleUndistortFactor, plan.ScaleUndistortFactor, 0.05, 20.0);
    Put(c.scaleOutputWidth, plan.OutputWidth, 1.0, kMaximumFilteredTextureSide);
    Put(c.scaleOutputHeight, plan.OutputHeight, 1.0, kMaximumFilteredTextureSide);
    c.scrollEnabled = Flag(plan.ScrollEnabled);
    Put(c.scrollOffsetX, plan.ScrollOffsetX, -1.0, 1.0);
    Put(c.scrollOffsetY, plan.ScrollOffsetY, -1.0, 1.0);
    // The multiplier is kept above zero, which rules out a collapsed or mirrored axis.
    Put(c.scrollMulX, plan.ScrollMultiplierX, 0.000001, kMaximumFilteredTextureSide);
    Put(c.scrollMulY, plan.ScrollMultiplierY, 0.000001, kMaximumFilteredTextureSide);
    c.scrollLoop = Flag(plan.ScrollLoop);
}

// Resolves the border, shadow and glow switches against their sizes, so that an outline that is on
// but has nothing to draw does not force the effect shader. The auxiliary and field members for
// the outline passes are filled here too.
void FillOutlines(const SourceFilterEffect& e, const QuadEffectBuildContext& context, QuadEffectConstants& c) noexcept
{
    c.borderEnabled = Flag(e.BorderEnabled && e.BorderThickness > 0.0);
    Put(c.borderWidth, e.BorderThickness, 0.0, 2000.0);
    Put(c.borderOpacity, e.BorderOpacity, 0.0, 1.0);
    PutColor(c.borderR, c.borderG, c.borderB, e.BorderColor);
    // One non-zero value among opacity, blur and offsets is enough. An opacity of 0 with an offset
    // of 5 still counts as on.
    c.shadowEnabled = Flag(e.ShadowEnabled && (e.ShadowOpacity > 0.0 || e.ShadowBlurRadius > 0.0 ||
                                               e.ShadowOffsetX != 0.0 || e.ShadowOffsetY != 0.0));
    Put(c.shadowOffsetX, e.ShadowOffsetX, -1024.0, 1024.0);
    Put(c.shadowOffsetY, e.ShadowOffsetY, -1024.0, 1024.0);
    Put(c.shadowBlurRadius, e.ShadowBlurRadius, 0.0, 512.0);
    Put(c.shadowOpacity, e.ShadowOpacity, 0.0, 1.0);
    PutColor(c.shadowR, c.shadowG, c.shadowB, e.ShadowColor);
    // Needs both radius and intensity, unlike the shadow test, since either one at 0 leaves no
    // glow.
    c.glowEnabled = Flag(e.GlowEnabled && e.GlowRadius > 0.0 && e.GlowIntensity > 0.0);
    Put(c.glowRadius, e.GlowRadius, 0.0, 512.0);
    Put(c.glowIntensity, e.GlowIntensity, 0.0, 8.0);
    PutColor(c.glowR, c.glowG, c.glowB, e.GlowColor);
    c.chromaKeyEnabled = Flag(e.ChromaKeyMode);
    Put(c.outlinePosition, e.OutlinePosition, 1.0, 4.0);
    c.outlineIgnoreSourceBorder = Flag(e.OutlineIgnoreSourceBorder);
    Put(c.outlinePaddingMode, e.OutlinePaddingMode, 0.0, 2.0);
    Put(c.outlinePaddingAmount, e.OutlinePaddingAmount, 0.0, 4000.0);
    Put(c.outlineBlurType, e.OutlineBlurType, 1.0, 2.0);
    Put(c.outlineThresholdInner, e.OutlineThresholdInner, 0.0, 1.0);
    Put(c.outlineThresholdOuter, e.OutlineThresholdOuter, 0.0, 1.0);
    Put(c.outlineFillType, e.OutlineFillType, 1.0, 3.0);
    c.strokeFillZeroOffset = Flag(e.StrokeFillZeroOffset);
    Put(c.strokeOffset, e.StrokeOffset, 0.0, 2000.0);
    Put(c.contourSpacing, e.ContourSpacing, 0.0, 2000.0);
    Put(c.contourSpacingPower, e.ContourSpacingPower, 0.01, 2.0);
    Put(c.contourOffset, e.ContourOffset, -500.0, 500.0);
    Put(c.contourFalloffStart, e.ContourFalloffStart, 0.0, 2000.0);
    // Uses the falloff start stored just before as its lower bound, so the end cannot lie in front
    // of the start.
    Put(c.contourFalloffEnd, e.ContourFalloffEnd, c.contourFalloffStart, 2000.0);
    c.outlineFillPremultipliedAlpha = Flag(context.OutlineFillPremultiplied);
    c.blurCompositeOriginal = Flag(e.BlurCompositeOriginal);
    c.auxiliaryPassMode = Count(e.AuxiliaryPassMode);
    Put(c.auxiliaryPassValue, e.AuxiliaryPassValue);
    c.auxiliarySeedTransparent = Flag(e.AuxiliarySeedTransparent);
    // Needs the texture as well as the effect's request, so the shader is not told to sample a
    // field that is unbound. This flag alone can bring in the effect shader for an otherwise plain
    // draw.
    c.auxiliaryFieldAvailable = Flag(context.FieldTextureBound && e.AuxiliaryUsesField);
    // Stays at 1 or more, so texel steps derived from it are finite with or without a field
    // texture.
    c.auxiliaryFieldWidth = context.FieldTextureBound ? Count(std::max(context.FieldWidth, 1u)) : 1.0f;
    c.auxiliaryFieldHeight = context.FieldTextureBound ? Count(std::max(context.FieldHeight, 1u)) : 1.0f;
}

void FillRecursionAndPixelArt(const SourceFilterGeometryPlan& plan, const QuadEffectBuildContext& context,
                              QuadEffectConstants& c) noexcept
{
    const SourceFilterEffect& e = plan.Effect;
    c.recursionEnabled = Flag(e.RecursionEnabled);
    Put(c.recursionAlpha, e.RecursionAlpha, 0.001, 1.0);
    Put(c.recursionOffsetX, e.RecursionOffsetX, -1000.0, 1000.0);
    Put(c.recursionOffsetY, e.RecursionOffsetY, -1000.0, 1000.0);
    Put(c.recursionScaleX, e.RecursionScaleX, 0.01, 10.0);
    Put(c.recursionScaleY, e.RecursionScaleY, 0.01, 10.0);
    Put(c.recursionRotationRadians, e.RecursionRotation, -kTwoPi, kTwoPi);
    c.recursionInversed = Flag(e.RecursionInversed);
    // History counts as available only with an auxiliary texture bound; recursion itself stays
    // enabled without it, so the shader has to handle a missing history.
    c.recursionHistoryAvailable = Flag(context.AuxiliaryTextureBound && e.RecursionHistoryAvailable);
    c.pixelArtEnabled = Flag(e.PixelArtEnabled);
    Put(c.pixelArtOutputWidth, plan.OutputWidth, 1.0, kMaximumFilteredTextureSide);
    Put(c.pixelArtOutputHeight, plan.OutputHeight, 1.0, kMaximumFilteredTextureSide);
    Put(c.pixelArtDitherSpread, e.PixelArtDitherSpread, 0.0, 1.0);
    c.pixelArtBayerLevel = Count(std::min(e.PixelArtBayerLevel, 2u));
    // At least one level per channel, so a count of 0 becomes 1; the upper limit is 16.
    c.pixelArtRedColorCount = Count(std::clamp(e.PixelArtRedCount, 1u, 16u));
    c.pixelArtGreenColorCount = Count(std::clamp(e.PixelArtGreenCount, 1u, 16u));
    c.pixelArtBlueColorCount = Count(std::clamp(e.PixelArtBlueCount, 1u, 16u));
}

// Guards the narrowing to float. Infinities exceed the limit and a NaN fails the comparison, so
// either one rejects the whole transform.
bool WithinTransformLimit(const Effect3dProjectiveTransform& transform) noexcept
{
    const auto within = [](double v) { return std::abs(v) <= kMaximumTransformValue; };
    return std::all_of(transform.Matrix.begin(), transform.Matrix.end(), within) &&
           std::all_of(transform.DepthRow.begin(), transform.DepthRow.end(), within);
}

// The fourth component is the caller's own slot, not part of the matrix: projection rows leave it
// 0, asset rows use it for flags and colour rows use it for the offset.
void PutRow(ShaderFloat4& row, double x, double y, double z, float w) noexcept
{
    row = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), w};
}

void FillProjection(const SourceFilterEffect& e, const QuadEffectBuildContext& context,
                    QuadEffectConstants& c) noexcept
{
    // Set from the effect alone, so the projection stays enabled even when no usable transform
    // comes out. effect3dTransformValid is what tells those two cases apart.
    c.effect3dEnabled = Flag(e.ProjectionEnabled);
    c.virtualSetUvEnabled = Flag(e.VirtualSetHasMap);
    if (e.ProjectionEnabled)
    {
        c.effect3dPerspective = Flag(e.Effect3dMode == 0);
        const Effect3dProjectiveTransform transform =
            BuildEffect3dProjectiveTransform(e, context.Width, context.Height);
        // Both checks must pass before any row is written, so the block never mixes new rows with
        // default ones.
        if (transform.Valid && WithinTransformLimit(transform))
        {
            const auto& m = transform.Matrix;
            c.effect3dTransformValid = 1.0f;
            // The nine coefficients are stored row by row, three to a row.
            PutRow(c.effect3dInverseRow0, m[0], m[1], m[2], 0.0f);
            PutRow(c.effect3dInverseRow1, m[3], m[4], m[5], 0.0f);
            PutRow(c.effect3dInverseRow2, m[6], m[7], m[8], 0.0f);
            PutRow(c.effect3dDepthRow, transform.DepthRow[0], transform.DepthRow[1], transform.DepthRow[2], 0.0f);
        }
    }
}

// Fills the freeze and composite blur groups. Most of the composite values go through the
// unbounded Put, so only NaN is filtered and their ranges must already hold in the effect.
void FillFreezeAndCompositeBlur(const SourceFilterEffect& e, const QuadEffectBuildContext& context,
                                QuadEffectConstants& c) noexcept
{
    // A freeze with no auxiliary texture bound is turned off, since there would be no held picture
    // to combine with.
    c.freezeCompositeEnabled = Flag(e.FreezeCompositeEnabled && context.AuxiliaryTextureBound);
    c.freezeMaskEnabled = Flag(e.FreezeMask);
    Put(c.freezeMaskLeft, e.FreezeMaskLeft, 0.0, 1.0);
    Put(c.freezeMaskRight, e.FreezeMaskRight, 0.0, 1.0);
    Put(c.freezeMaskTop, e.FreezeMaskTop, 0.0, 1.0);
    Put(c.freezeMaskBottom, e.FreezeMaskBottom, 0.0, 1.0);
    c.compositeBlurPassMode = Count(e.CompositeBlurPassMode);
    c.compositeBlurAlgorithm = Count(e.CompositeBlurAlgorithm);
    c.compositeBlurType = Count(e.CompositeBlurType);
    Put(c.compositeBlurRadius, e.CompositeBlurRadius, 0.0, 1025.0);
    Put(c.compositeBlurAngleRadians, e.CompositeBlurAngle);
    Put(c.compositeBlurCenterX, e.CompositeCenterX);
    Put(c.compositeBlurCenterY, e.CompositeCenterY);
    Put(c.compositeBlurInactiveRadius, e.CompositeInactiveRadius);
    Put(c.compositeTiltCenter, e.TiltShiftCenter);
    Put(c.compositeTiltWidth, e.TiltShiftWidth);
    Put(c.compositeTiltAngleRadians, e.TiltShiftAngle);
    c.compositePixelateType = Count(e.CompositePixelateType);
    Put(c.compositePixelateSmoothing, e.PixelateSmoothing);
    Put(c.compositePixelateOriginX, e.PixelateOriginX);
    Put(c.compositePixelateOriginY, e.PixelateOriginY);
    Put(c.compositePixelateRotationRadians, e.PixelateRotation);
    Put(c.compositePixelateTime, e.PixelateTime);
    Put(c.compositePixelateAnimationSpeed, e.PixelateAnimationSpeed);
    Put(c.compositeTemporalCurrentWeight, e.TemporalCurrentWeight);
    Put(c.compositeTemporalClearThreshold, e.TemporalClearThreshold);
    c.compositeVectorChannel = Count(e.VectorBlurChannel);
    c.compositeVectorGradientType = Count(e.VectorGradientType);
    Put(c.compositeVectorAmount, e.VectorBlurAmount);
    Put(c.compositeVectorSmoothing, e.VectorBlurSmoothing);
    c.compositeMaskType = Count(e.EffectMaskKind);
    Put(c.compositeMaskCropTop, e.EffectMaskCropTop);
    Put(c.compositeMaskCropBottom, e.EffectMaskCropBottom);
    Put(c.compositeMaskCropLeft, e.EffectMaskCropLeft);
    Put(c.compositeMaskCropRight, e.EffectMaskCropRight);
    Put(c.compositeMaskCropCornerRadius, e.EffectMaskCropCornerRadius);
    Put(c.compositeMaskCropFeathering, e.EffectMaskCropFeathering);
    c.compositeMaskCropInvert = Flag(e.EffectMaskCropInvert);
    Put(c.compositeMaskCircleCenterX, e.EffectMaskCircleCenterX);
    Put(c.compositeMaskCircleCenterY, e.EffectMaskCircleCenterY);
    Put(c.compositeMaskCircleRadius, e.EffectMaskCircleRadius);
    Put(c.compositeMaskCircleFeathering, e.EffectMaskCircleFeathering);
    c.compositeMaskCircleInvert = Flag(e.EffectMaskCircleInvert);
    Put(c.compositeMaskRectCenterX, e.EffectMaskRectCenterX);
    Put(c.compositeMaskRectCenterY, e.EffectMaskRectCenterY);
    Put(c.compositeMaskRectWidth, e.EffectMaskRectWidth);
    Put(c.compositeMaskRectHeight, e.EffectMaskRectHeight);
    Put(c.compositeMaskRectCornerRadius, e.EffectMaskRectCornerRadius);
    Put(c.compositeMaskRectFeathering, e.EffectMaskRectFeathering);
    c.compositeMaskRectInvert = Flag(e.EffectMaskRectInvert);
    // The weights are read in red, green, blue, alpha order, so the effect's array must keep that
    // order.
    Put(c.compositeMaskWeightR, e.EffectMaskChannelWeights[0]);
    Put(c.compositeMaskWeightG, e.EffectMaskChannelWeights[1]);
    Put(c.compositeMaskWeightB, e.EffectMaskChannelWeights[2]);
    Put(c.compositeMaskWeightA, e.EffectMaskChannelWeights[3]);
    Put(c.compositeMaskMultiplier, e.EffectMaskMultiplier);
    c.compositeMaskSourceInvert = Flag(e.EffectMaskInvert);
    // The request and the binding must both be present; the field flag on the next line follows
    // the same rule and also feeds BindsFieldOrLutTexture.
    c.compositeBlurAuxiliaryAvailable = Flag(e.CompositeBlurUsesAuxiliary && context.AuxiliaryTextureBound);
    c.compositeBlurFieldAvailable = Flag(e.CompositeBlurUsesField && context.FieldTextureBound);
    Put(c.compositeBlurMixRatio, e.CompositeBlurMixRatio, 0.0, 1.0);
}

// The transform applied to source coordinates before sampling: a dynamic motion
// transform wins over a virtual set asset placement.
void FillAssetTransform(const SourceFilterEffect& e, const QuadEffectBuildContext& context,
                        QuadEffectConstants& c) noexcept
{
    // The motion transform is affine and brings only two rows, so the third is fixed at 0, 0, 1.
    // All three fourth components are set to 1, and the first of them is what AnyFeature reads as
    // active.
    if (e.DynamicMotionTransformActive)
    {
        const auto& m = e.DynamicMotionTransform;
        PutRow(c.assetInverseRow0, m[0], m[1], m[2], 1.0f);
        PutRow(c.assetInverseRow1, m[3], m[4], m[5], 1.0f);
        PutRow(c.assetInverseRow2, 0.0, 0.0, 1.0, 1.0f);
    }
    else if (e.AssetTransformActive)
    {
        // A temporary effect carries the asset's placement so that the projection builder can be
        // reused. Mode 1 is chosen because FillProjection marks only mode 0 as perspective.
        SourceFilterEffect asset;
        asset.Effect3dMode = 1;
        asset.Effect3dRotationX = e.AssetRotationX;
        asset.Effect3dRotationY = e.AssetRotationY;
        asset.Effect3dRotationZ = e.AssetRotationZ;
        asset.Effect3dScaleX = e.AssetZoomX;
        asset.Effect3dScaleY = e.AssetZoomY;
        const double width = std::max(context.Width, 1u);
        const double height = std::max(context.Height, 1u);
        // Converts the relative position to pixels from half the target, divided by the zoom:
        // width 1920, position 0.5 and zoom 2 give 240. The vertical value is negated, so height
        // 1080, position 0.5 and zoom 1 give -270.
        asset.Effect3dPositionX = width * e.AssetX * 0.5 / e.AssetZoomX;
        asset.Effect3dPositionY = -height * e.AssetY * 0.5 / e.AssetZoomY;
        const Effect3dProjectiveTransform transform =
            BuildEffect3dProjectiveTransform(asset, context.Width, context.Height);
        // The first flag says that a placement is active and the second that its matrix is valid.
        // Keeping them apart lets the shader recognise an active asset whose transform failed.
        c.assetInverseRow0.w = 1.0f;
        c.assetInverseRow1.w = transform.Valid ? 1.0f : 0.0f;
        if (transform.Valid)
        {
            const auto& m = transform.Matrix;
            PutRow(c.assetInverseRow0, m[0], m[1], m[2], 1.0f);
            PutRow(c.assetInverseRow1, m[3], m[4], m[5], 1.0f);
            // The third row's fourth component is passed back unchanged, so it keeps its default
            // here, while a motion transform sets it to 1.
            PutRow(c.assetInverseRow2, m[6], m[7], m[8], c.assetInverseRow2.w);
        }
        c.assetCrop = {static_cast<float>(e.AssetCropLeft), static_cast<float>(e.AssetCropTop),
                       static_cast<float>(e.AssetCropRight), static_cast<float>(e.AssetCropBottom)};
    }
    // Filled in every case, with or without a transform. Full coverage is 0, 0, 1, 1, so right and
    // bottom are edge positions and not amounts to cut off.
    c.layerCrop = {static_cast<float>(e.LayerCropLeft), static_cast<float>(e.LayerCropTop),
                   static_cast<float>(e.LayerCropRight), static_cast<float>(e.LayerCropBottom)};
}

// Folds saturation, hue, contrast, brightness, multiply and add into three rows, applied in that
// order. Gamma is not linear and cannot be folded, so it stays in its own member. Must run after
// FillColorAdjustments, whose clamped results it reads.
void FillPointwiseColorMatrix(QuadEffectConstants& c) noexcept
{
    // Weights for the grey value; they sum to 1, so saturation leaves greys unchanged.
    constexpr std::array<double, 3> luma{0.299, 0.587, 0.114};
    constexpr double inverseRoot3 = 0.5773502691896257;
    const double s = c.saturation;
    const double theta = c.hueRadians;
    const double cosine = std::cos(theta);
    const double sine = std::sin(theta);
    const double third = (1.0 - cosine) / 3.0;
    // Rotation about the grey axis. Each row sums to 1, so greys keep their value. An angle of 0
    // gives the identity; at 120 degrees the cosine is -0.5 and third is 0.5, so the row entries
    // become 0, 0 and 1, and red output takes the blue input.
    double hue[3][3];
    for (int r = 0; r < 3; ++r)
    {
        hue[r][r] = cosine + third;
        hue[r][(r + 1) % 3] = third - sine * inverseRoot3;
        hue[r][(r + 2) % 3] = third + sine * inverseRoot3;
    }
    double sat[3][3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            // Blends the identity with the grey weights: s = 1 leaves colours alone, s = 0 makes
            // every row the grey value, and s above 1 pushes colours away from grey.
            sat[i][j] = (i == j ? s : 0.0) + (1.0 - s) * luma[j];
        }
    }
    const double multiply[3] = {c.colorMultiplyR, c.colorMultiplyG, c.colorMultiplyB};
    const double add[3] = {c.colorAddR, c.colorAddG, c.colorAddB};
    ShaderFloat4* rows[3] = {&c.pointwiseColorRow0, &c.pointwiseColorRow1, &c.pointwiseColorRow2};
    for (int r = 0; r < 3; ++r)
    {
        double row[3] = {};
        for (int j = 0; j < 3; ++j)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Hue is the left factor, so saturation acts on the colour first. Swapping the
                // factors would change the order of the two steps.
                row[j] += hue[r][k] * sat[k][j];
            }
            row[j] *= multiply[r] * c.contrast;
        }
        // Brightness is scaled by the channel multiplier but not by contrast, while the add comes
        // last and is unscaled. Contrast 2, brightness 0.1, multiply 0.5 and add 0.05 give a scale
        // of 1 and an offset of 0.1.
        PutRow(*rows[r], row[0], row[1], row[2], static_cast<float>(multiply[r] * c.brightness + add[r]));
    }
}

bool Neutral(float value, float neutral) noexcept
{
    return std::abs(value - neutral) <= kNeutralTolerance;
}

// True when the colour stage would change nothing visible. Output premultiplication is included
// because it needs shader work even with neutral colours. A new colour setting must be added here,
// or a draw using only that setting is treated as plain.
bool ColorsNeutral(const QuadEffectConstants& c) noexcept
{
    return Neutral(c.brightness, 0.0f) && Neutral(c.hueRadians, 0.0f) && Neutral(c.colorAddR, 0.0f) &&
           Neutral(c.colorAddG, 0.0f) && Neutral(c.colorAddB, 0.0f) && Neutral(c.contrast, 1.0f) &&
           Neutral(c.saturation, 1.0f) && Neutral(c.gamma, 1.0f) && Neutral(c.colorMultiplyR, 1.0f) &&
           Neutral(c.colorMultiplyG, 1.0f) && Neutral(c.colorMultiplyB, 1.0f) && c.premultiplyOutputAlpha <= 0.5f;
}

bool On(float value) noexcept
{
    return value > 0.5f;
}

// Lists the switches that need the full effect shader. Chroma key and the auxiliary field are left
// out and tested by the caller. A new effect must be added here, or it is skipped on plain draws
// and can be lost to the colour matrix path.
bool AnyFeature(const QuadEffectConstants& c) noexcept
{
    // An exact comparison suits here because 0 and 1 convert to float without rounding; the
    // smallest crop counts.
    const bool layerCropped = !(c.layerCrop == ShaderFloat4{0.0f, 0.0f, 1.0f, 1.0f});
    return On(c.lumaKeyEnabled) || On(c.colorKeyEnabled) || On(c.sharpenEnabled) || On(c.fillEnabled) ||
           On(c.blurEnabled) || On(c.maskEnabled) || On(c.advancedMaskEnabled) || On(c.lutEnabled) ||
           c.scaleSamplingMode != 1.0f || On(c.scaleUndistortEnabled) || On(c.scrollEnabled) ||
           On(c.recursionEnabled) || On(c.pixelArtEnabled) || On(c.virtualSetUvEnabled) ||
           On(c.assetInverseRow0.w) || layerCropped || On(c.effect3dEnabled) || On(c.freezeCompositeEnabled) ||
           On(c.compositeBlurPassMode) || On(c.auxiliaryPassMode) || On(c.borderEnabled) || On(c.shadowEnabled) ||
           On(c.glowEnabled);
}

} // namespace

// Builds the complete plan for one draw. The constants are filled whichever path is chosen, so a
// caller can read them even when the effect shader is not used.
QuadEffectShaderPlan BuildQuadEffectShaderPlan(const SourceFilterGeometryPlan& plan,
                                               const QuadEffectBuildContext& context) noexcept
{
    QuadEffectShaderPlan result;
    QuadEffectConstants& c = result.Constants;
    const SourceFilterEffect& e = plan.Effect;
    // A target side of 0 counts as 1, so the texel steps stay finite.
    const double width = std::max(context.Width, 1u);
    const double height = std::max(context.Height, 1u);

    // Alpha and transfer, from the context.
    c.forceOpaqueSourceAlpha = Flag((context.Flags & QuadEffectSourceOpaque) != 0);
    c.gpuLinearPremultiplyAlpha = Flag((context.Flags & QuadEffectGpuLinearPremultiply) != 0);
    // Only PQ and linear set the transfer mode and scale; other transfer functions keep the
    // block's defaults.
    if (context.TransferFunction == ORVEX_RUNTIME_TRANSFER_FUNCTION_PQ)
    {
        c.sourceTransferMode = 2.0f;
        c.sourceTransferScale = 125.0f;
    }
    else if (context.TransferFunction == ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR)
    {
        c.sourceTransferMode = 1.0f;
        c.sourceTransferScale = 1.0f;
    }
    // Any of the three flags marks the source as premultiplied, while the next member is set by
    // the linear premultiplied flag alone.
    c.sourcePremultipliedAlpha =
        Flag((context.Flags & (QuadEffectSourceLinearPremultiplied | QuadEffectSourcePremultiplied |
                               QuadEffectGpuLinearPremultiply)) != 0);
    c.sourceLinearPremultipliedAlpha = Flag((context.Flags & QuadEffectSourceLinearPremultiplied) != 0);
    c.premultiplyOutputAlpha = Flag(e.PremultiplyOutputAlpha);

    Put(c.opacity, context.Opacity, 0.0, 1.0);
    FillColorAdjustments(e, c);
    FillKeysSharpenFillBlur(e, width, height, c);
    FillImageMask(e, context, c);
    FillAdvancedMask(e, c);
    FillSourceWindow(plan, c);
    FillLookupTable(e, context, c);
    FillScaleAndScroll(plan, context, c);
    FillOutlines(e, context, c);
    FillRecursionAndPixelArt(plan, context, c);
    FillProjection(e, context, c);
    FillFreezeAndCompositeBlur(e, context, c);
    FillAssetTransform(e, context, c);

    // Opacity and the transfer mode play no part in this test. Both are copied into the fast
    // block, so changing them alone does not call for the effect shader.
    const bool plain = ColorsNeutral(c) && !AnyFeature(c);
    if (plain)
    {
        // With neutral colours and no listed feature, only an available auxiliary field still
        // needs the effect shader. Otherwise the fast options are considered, so the two flags are
        // never both set; both may be false for a bare copy.
        result.UsesEffectShader = On(c.auxiliaryFieldAvailable);
        if (!result.UsesEffectShader)
        {
            result.UsesFastSourceOptions =
                On(c.forceOpaqueSourceAlpha) || On(c.sourceUvBorderZero) || On(c.gpuLinearPremultiplyAlpha);
        }
    }
    else
    {
        result.UsesEffectShader = true;
        // Only the colour adjustments remain: fold them into one matrix.
        result.UsesPointwiseColorMatrix = !AnyFeature(c) && !On(c.chromaKeyEnabled) &&
                                          !On(c.auxiliaryFieldAvailable) && c.compositeBlurPassMode < 0.5f;
        // The rows are computed only on this path; otherwise they keep their defaults, so a shader
        // must check the flag before using them.
        if (result.UsesPointwiseColorMatrix)
        {
            FillPointwiseColorMatrix(c);
        }
    }
    // Reports the binding itself, whether or not an enabled effect samples the texture.
    result.BindsAuxiliaryTexture = context.AuxiliaryTextureBound;
    // One flag covers both kinds of texture and does not tell which is meant; the separate
    // constants do.
    result.BindsFieldOrLutTexture =
        On(c.compositeBlurFieldAvailable) || On(c.auxiliaryFieldAvailable) || On(c.lutEnabled);

    // Copied from the finished block so both shaders see the same clamped values. A member added
    // to the fast block needs its own line here.
    FastQuadEffectConstants& fast = result.FastConstants;
    fast.opacity = c.opacity;
    fast.forceOpaqueSourceAlpha = c.forceOpaqueSourceAlpha;
    fast.gpuLinearPremultiplyAlpha = c.gpuLinearPremultiplyAlpha;
    fast.sourceUvBorderZero = c.sourceUvBorderZero;
    fast.sourceUvMinX = c.sourceUvMinX;
    fast.sourceUvMinY = c.sourceUvMinY;
    fast.sourceUvMaxX = c.sourceUvMaxX;
    fast.sourceUvMaxY = c.sourceUvMaxY;
    fast.sourceTransferMode = c.sourceTransferMode;
    fast.sourceTransferScale = c.sourceTransferScale;
    return result;
}

} // namespace Orvex::Native::Graphics::FilterComposition
