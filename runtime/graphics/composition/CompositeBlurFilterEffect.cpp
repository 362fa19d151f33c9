/*
 * Turns the parameters of a composite blur node into the blur, pixelate, tilt-shift, temporal,
 * vector and mask fields of an effect. Small helpers read a parameter and force it into its range,
 * so a value outside it is limited and not rejected. The fields are filled in one pass; the radius
 * has to follow the algorithm, because its limits depend on the algorithm already stored. Mask
 * shapes are filled in whichever mask kind is chosen.
 */
#include "BuiltInFilterEffects.h"

#include <algorithm>

// "orvex_composite_blur": every field is overwritten, so the last composite blur wins.
// Percent parameters are divided by 100 before clamping; the bounds just past 1, 0.5, 5,
// 6 and 100 let the exact end values through unchanged.
namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
{

namespace
{

// The fallback is given in percent but the bounds as fractions: a fallback of 5.0 with bounds 0
// and 1 gives 0.05.
double Percent(const SceneRenderFilterNode& node, const wchar_t* name, double fallback, double lower, double upper)
{
    return ClampParameter(NumberParameter(node, name, fallback) / 100.0, lower, upper);
}

std::uint32_t EnumAtMost(const SceneRenderFilterNode& node, const wchar_t* name, std::uint32_t fallback,
                         std::uint32_t upper)
{
    // The value is unsigned, so only the upper end needs a limit: with an upper end of 6, a 9
    // becomes 6.
    return std::min(EnumParameter(node, name, fallback), upper);
}

std::uint32_t EnumWithin(const SceneRenderFilterNode& node, const wchar_t* name, std::uint32_t upper)
{
    // These codes start at 1, which is also the fallback. With an upper end of 5, 0 becomes 1 and
    // 7 becomes 5.
    return std::clamp(EnumParameter(node, name, 1), 1u, upper);
}

double RadiusFor(std::uint32_t algorithm, double radius) noexcept
{
    // The limits differ by algorithm, so a radius of 0 stays 0 for algorithms 1 and 2 but becomes
    // 1 for pixelate, whose blocks can't have zero size.
    switch (algorithm)
    {
    case 1:
        return ClampParameter(radius, 0.0, 80.01);
    case 2:
        return ClampParameter(radius, 0.0, 100.01);
    case 4: // pixelate: the radius is the pixel size
        return ClampParameter(radius, 1.0, 1024.01);
    default: // dual Kawase and temporal take no radius
        return 0.0;
    }
}

} // namespace

void CompositeBlur(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.CompositeBlurEnabled = true;
    // This must be set before CompositeBlurRadius, which reads the limited value back from the
    // effect.
    effect.CompositeBlurAlgorithm = EnumWithin(node, L"blur_algorithm", 5);
    effect.CompositeBlurType = EnumWithin(node, L"blur_type", 6);
    effect.CompositePixelateType = EnumAtMost(node, L"pixelate_type", 0, 6);
    effect.CompositeBlurRadius = RadiusFor(effect.CompositeBlurAlgorithm, NumberParameter(node, L"radius", 10.0));
    // Clamping to 1..5 before rounding keeps the count in that range too; 2.5 passes become 3. The
    // Kawase passes below keep their fraction.
    effect.CompositeBlurPasses = NearestCount(Number(node, L"passes", 1.0, 1.0, 5.0));
    effect.CompositeKawasePasses = Number(node, L"kawase_passes", 10.0, 0.0, 1025.0);
    // The limits are in degrees, so the clamp has to come before the conversion to radians.
    effect.CompositeBlurAngle = Number(node, L"angle", 0.0, -360.0, 360.1) * kDegreesToRadians;
    effect.CompositeCenterX = Number(node, L"center_x", 0.0, -3840.0, 7680.0);
    effect.CompositeCenterY = Number(node, L"center_y", 0.0, -2160.0, 4320.0);
    effect.CompositeInactiveRadius = Number(node, L"inactive_radius", 0.0, 0.0, 2500.0);
    effect.TiltShiftCenter = Number(node, L"tilt_shift_center", 0.0, 0.0, 1.0);
    effect.TiltShiftWidth = Number(node, L"tilt_shift_width", 0.0, 0.0, 1.01);
    effect.TiltShiftAngle = Number(node, L"tilt_shift_angle", 0.0, -180.0, 181.0) * kDegreesToRadians;
    // The stored weight falls as the parameter rises: 0 gives 1.0, the fallback 0.95 gives 0.107
    // and 1 gives 0.06. The clamp holds parameters outside 0..1 to those same ends.
    effect.TemporalCurrentWeight =
        ClampParameter(1.0 - 0.94 * NumberParameter(node, L"temporal_current_weight", 0.95), 0.06, 1.0);
    effect.TemporalClearThreshold = Percent(node, L"temporal_clear_threshold", 5.0, 0.0, 1.0);
    effect.PixelateSmoothing = Percent(node, L"pixelate_smoothing_pct", 0.0, 0.0, 1.0);
    effect.PixelateOriginX = Number(node, L"pixelate_origin_x", 0.0, -6000.0, 6000.0);
    effect.PixelateOriginY = Number(node, L"pixelate_origin_y", 0.0, -6000.0, 6000.0);
    effect.PixelateRotation = Number(node, L"pixelate_rotation", 0.0, -360.0, 360.0) * kDegreesToRadians;
    effect.PixelateAnimate = BooleanParameter(node, L"pixelate_animate", false);
    effect.PixelateTime = Number(node, L"pixelate_time", 0.0, 0.0, 1000000.0);
    // The upper bound of 10 is a fraction, so speeds up to 1000 percent are kept; the fallback of
    // 50 becomes 0.5.
    effect.PixelateAnimationSpeed = Percent(node, L"pixelate_animation_speed", 50.0, 0.0, 10.0);
    effect.VectorSourceId = TextParameter(node, L"vector_source", {});
    effect.VectorBlurChannel = EnumAtMost(node, L"vector_blur_channel", 0, 5);
    effect.VectorGradientType = EnumAtMost(node, L"vector_gradient_type", 0, 2);
    effect.VectorBlurAmount = Number(node, L"vector_blur_amount", 0.0, -100.0, 100.0);
    effect.VectorBlurSmoothing = Number(node, L"vector_blur_smoothing", 0.0, 0.0, 1000.0);
    effect.BackgroundSourceId = TextParameter(node, L"background", {});
    effect.EffectMaskKind = EnumAtMost(node, L"effect_mask", 0, 5);
    effect.EffectMaskFile = TextParameter(node, L"effect_mask_source_file", {});
    effect.EffectMaskSourceId = TextParameter(node, L"effect_mask_source_source", {});

    // The raw value drives the switch and only the stored copy is capped. A 7 is stored as 3 and
    // takes the default branch, so the stored code and the weights agree.
    const std::uint32_t list = EnumParameter(node, L"effect_mask_source_filter_list", 0);
    effect.EffectMaskChannelList = std::min(list, 3u);
    switch (list)
    {
    case 0: // alpha only
        effect.EffectMaskChannelWeights = {0.0, 0.0, 0.0, 1.0};
        break;
    case 1: // grey value
        // The weights are in the order red, green, blue, alpha. They add up to 1, so a white pixel
        // gives a mask value of 1 before the multiplier.
        effect.EffectMaskChannelWeights = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0.0};
        break;
    case 2: // luminosity, BT.601 weights
        effect.EffectMaskChannelWeights = {0.299, 0.587, 0.114, 0.0};
        break;
    default:
        // Custom weights are taken as given within their limits: they may be negative and are not
        // scaled to add up to 1. The fallbacks are 0, so a channel without a parameter adds
        // nothing.
        effect.EffectMaskChannelWeights = {
            Number(node, L"effect_mask_source_filter_red", 0.0, -100.01, 100.01),
            Number(node, L"effect_mask_source_filter_green", 0.0, -100.01, 100.01),
            Number(node, L"effect_mask_source_filter_blue", 0.0, -100.01, 100.01),
            Number(node, L"effect_mask_source_filter_alpha", 0.0, -100.01, 100.01),
        };
        break;
    }
    effect.EffectMaskMultiplier = Number(node, L"effect_mask_source_filter_multiplier", 1.0, -100.01, 100.01);
    effect.EffectMaskInvert = BooleanParameter(node, L"effect_mask_source_invert", false);

    // Each edge has its own inset, with a fallback of 20 percent stored as 0.2.
    effect.EffectMaskCropTop = Percent(node, L"effect_mask_crop_top", 20.0, 0.0, 1.0001);
    effect.EffectMaskCropBottom = Percent(node, L"effect_mask_crop_bottom", 20.0, 0.0, 1.0001);
    effect.EffectMaskCropLeft = Percent(node, L"effect_mask_crop_left", 20.0, 0.0, 1.0001);
    effect.EffectMaskCropRight = Percent(node, L"effect_mask_crop_right", 20.0, 0.0, 1.0001);
    // The corner radius stops at about one half here, while the rectangle mask below allows about
    // 1.
    effect.EffectMaskCropCornerRadius = Percent(node, L"effect_mask_crop_corner_radius", 0.0, 0.0, 0.5001);
    effect.EffectMaskCropFeathering = Percent(node, L"effect_mask_crop_feathering", 0.0, 0.0, 1.0001);
    effect.EffectMaskCropInvert = BooleanParameter(node, L"effect_mask_crop_invert", false);

    // A centre may lie well outside the 0..1 span, from about -5 to 6, so a shape can be moved
    // partly or wholly out of view. The fallback of 50 percent gives 0.5, the middle.
    effect.EffectMaskCircleCenterX = Percent(node, L"effect_mask_circle_center_x", 50.0, -5.0001, 6.0001);
    effect.EffectMaskCircleCenterY = Percent(node, L"effect_mask_circle_center_y", 50.0, -5.0001, 6.0001);
    effect.EffectMaskCircleRadius = Percent(node, L"effect_mask_circle_radius", 40.0, 0.0, 5.0001);
    effect.EffectMaskCircleFeathering = Percent(node, L"effect_mask_circle_feathering", 0.0, 0.0, 1.0001);
    effect.EffectMaskCircleInvert = BooleanParameter(node, L"effect_mask_circle_invert", false);

    effect.EffectMaskRectCenterX = Percent(node, L"effect_mask_rect_center_x", 50.0, -5.0001, 6.0001);
    effect.EffectMaskRectCenterY = Percent(node, L"effect_mask_rect_center_y", 50.0, -5.0001, 6.0001);
    // Width and height may reach about 5, five times the full span, so the rectangle can still
    // cover the picture when its centre is moved away.
    effect.EffectMaskRectWidth = Percent(node, L"effect_mask_rect_width", 50.0, 0.0, 5.0001);
    effect.EffectMaskRectHeight = Percent(node, L"effect_mask_rect_height", 50.0, 0.0, 5.0001);
    effect.EffectMaskRectCornerRadius = Percent(node, L"effect_mask_rect_corner_radius", 0.0, 0.0, 1.0001);
    effect.EffectMaskRectFeathering = Percent(node, L"effect_mask_rect_feathering", 0.0, 0.0, 1.0001);
    effect.EffectMaskRectInvert = BooleanParameter(node, L"effect_mask_rect_invert", false);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
