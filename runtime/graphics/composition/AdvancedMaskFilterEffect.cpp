/*
 * Turns the parameters of one advanced mask node into fields of the effect record that a render
 * pass receives. AdvancedMask first rejects an image mask without an image, then writes the modes
 * and switches, and passes the record to three helpers for shape, gradient and source mask, and
 * key and ranges. Values are written whatever mask type is chosen, so settings of an earlier
 * advanced mask do not show through; a key colour that cannot be parsed is the exception. Limits
 * are applied here, and percentages, thousandths and rotation angles are converted on the way.
 */
#include "BuiltInFilterEffects.h"

#include <utility>

// "orvex_source_advanced_mask": a shape, gradient, source, image or colour key mask with
// range adjustments. Every field is overwritten, so the last advanced mask of a chain wins.
namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
{

namespace
{

// AdvancedMask asks this twice, to reject a missing image and to decide whether MaskFile is
// filled. A further image type has to be added here so both answers stay the same.
bool IsImageMaskType(std::uint32_t type) noexcept
{
    return type == 3 || type == 8;
}

constexpr std::uint32_t kSourceMaskType = 2;

// The limits are in degrees and apply before the conversion: 90 becomes about 1.571, and 400 is
// held at 360 first.
double Radians(const SceneRenderFilterNode& node, const wchar_t* name)
{
    return Number(node, name, 0.0, -360.0, 360.0) * kDegreesToRadians;
}

// An out-of-range choice moves to the nearest limit, not to the fallback: with limits 1 to 3, a
// super_mode of 7 becomes 3 and 0 becomes 1.
double EnumNumber(const SceneRenderFilterNode& node, const wchar_t* name, std::uint32_t fallback, double lower,
                  double upper)
{
    return ClampParameter(static_cast<double>(EnumParameter(node, name, fallback)), lower, upper);
}

void ApplyShape(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    // Automatic centring puts a marker in both axes instead of a coordinate, and the stored centre
    // parameters are not read. Code that uses these fields has to test for the marker before doing
    // arithmetic with them.
    if (BooleanParameter(node, L"shape_auto_center", true))
    {
        effect.ShapeCenterX = kAutomaticPosition;
        effect.ShapeCenterY = kAutomaticPosition;
    }
    else
    {
        effect.ShapeCenterX = Number(node, L"shape_center_x", 0.0, -6000.0, 6000.0);
        effect.ShapeCenterY = Number(node, L"shape_center_y", 0.0, -6000.0, 6000.0);
    }
    effect.ShapeRotation = Radians(node, L"shape_rotation");
    effect.ShapeFeatherType = EnumParameter(node, L"shape_feather_type", 1);
    // Type 1 forces the amount to 0, so an amount left over from another feather type has no
    // effect. The type must be assigned before this line.
    effect.ShapeFeatherAmount =
        effect.ShapeFeatherType == 1 ? 0.0 : Number(node, L"shape_feather_amount", 0.0, 0.0, 1000.0);
    // The sizes of all shapes are filled in whichever ShapeType is selected, so the values below
    // may belong to a shape that is not drawn.
    effect.RectangleWidth = Number(node, L"rectangle_width", 800.0, 0.0, 5000.0);
    effect.RectangleHeight = Number(node, L"rectangle_height", 600.0, 0.0, 5000.0);
    effect.RectangleCornerRadius = Number(node, L"rectangle_corner_radius", 0.0, 0.0, 2500.0);
    effect.CircleRadius = Number(node, L"circle_radius", 400.0, 0.0, 5000.0);
    effect.EllipseA = Number(node, L"shape_ellipse_a", 800.0, 0.0, 5000.0);
    effect.EllipseB = Number(node, L"shape_ellipse_b", 600.0, 0.0, 5000.0);
    // Three is the smallest number of sides that encloses an area.
    effect.PolygonSides = Number(node, L"shape_num_sides", 6.0, 3.0, 128.0);
    effect.PolygonCornerRadius = Number(node, L"shape_corner_radius", 0.0, 0.0, 2500.0);
    effect.StarPoints = Number(node, L"shape_star_num_points", 5.0, 3.0, 64.0);
    effect.StarOuterRadius = Number(node, L"shape_star_outer_radius", 400.0, 0.0, 5000.0);
    effect.StarInnerRadius = Number(node, L"shape_star_inner_radius", 50.0, 0.0, 100.0);
    effect.StarCornerRadius = Number(node, L"star_corner_radius", 0.0, 0.0, 2500.0);
    effect.HeartSize = Number(node, L"heart_size", 800.0, 0.0, 5000.0);
    effect.SuperMode = EnumNumber(node, L"super_mode", 1, 1.0, 3.0);
    effect.SquircleSize = Number(node, L"super_squircle_size", 800.0, 0.0, 5000.0);
    effect.SquircleCurvature = Number(node, L"super_squircle_curvature", 3.0, 0.1, 20.0);
    effect.SuperEllipseWidth = Number(node, L"super_ellipse_width", 800.0, 0.0, 5000.0);
    effect.SuperEllipseHeight = Number(node, L"super_ellipse_height", 600.0, 0.0, 5000.0);
    effect.SuperEllipseCurvature = Number(node, L"super_ellipse_curvature", 4.0, 0.1, 20.0);
    // The lower limits of 0.05 keep the width, height and N values above zero; SuperShapeM alone
    // may be zero.
    effect.SuperShapeWidth = Number(node, L"super_width", 0.5, 0.05, 10.0);
    effect.SuperShapeHeight = Number(node, L"super_height", 1.9, 0.05, 10.0);
    effect.SuperShapeM = Number(node, L"super_m", 16.0, 0.0, 40.0);
    effect.SuperShapeN1 = Number(node, L"super_n1", 0.5, 0.05, 40.0);
    effect.SuperShapeN2 = Number(node, L"super_n2", 0.5, 0.05, 40.0);
    effect.SuperShapeN3 = Number(node, L"super_n3", 16.0, 0.05, 40.0);
}

void ApplyGradientAndSourceMask(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.GradientWidth = Number(node, L"mask_gradient_width", 500.0, 0.0, 4000.0);
    // Uses the same marker as the shape centre, here for a single position.
    effect.GradientPosition = BooleanParameter(node, L"gradient_auto_center", true)
                                  ? kAutomaticPosition
                                  : Number(node, L"mask_gradient_position", 0.0, -6000.0, 6000.0);
    effect.GradientRotation = Radians(node, L"mask_gradient_rotation");
    effect.GradientDebug = BooleanParameter(node, L"mask_gradient_debug", false);
    effect.MaskFeatherSize = Number(node, L"mask_feather_size", 0.0, 0.0, 50.0);
    // With the defaults only the alpha weight is non-zero, so red, green and blue add nothing
    // until they are set.
    effect.SourceFilterMultiplier = Number(node, L"mask_source_filter_multiplier", 1.0, -100.0, 100.0);
    effect.SourceFilterRed = Number(node, L"mask_source_filter_red", 0.0, -100.0, 100.0);
    effect.SourceFilterGreen = Number(node, L"mask_source_filter_green", 0.0, -100.0, 100.0);
    effect.SourceFilterBlue = Number(node, L"mask_source_filter_blue", 0.0, -100.0, 100.0);
    effect.SourceFilterAlpha = Number(node, L"mask_source_filter_alpha", 1.0, -100.0, 100.0);
    effect.SourceThreshold = Number(node, L"source_threshold_value", 0.5, 0.0, 1.0);
    effect.SourceRangeMin = Number(node, L"source_range_min", 0.0, 0.0, 1.0);
    // The minimum, already clamped, serves as the lower limit, so it has to be read first. A
    // minimum of 0.6 with a maximum of 0.4 gives 0.6 for both, never a reversed range.
    effect.SourceRangeMax = Number(node, L"source_range_max", 1.0, effect.SourceRangeMin, 1.0);
    // Percent becomes a factor before the limits apply: 250 gives 2.5, and anything above 1000 is
    // held at 10.
    effect.SourceMaskScale = ClampParameter(NumberParameter(node, L"mask_source_mask_pct", 100.0) / 100.0, 0.0, 10.0);
    // -1 is both the default and the lowest value, and no real size. Code that reads the width or
    // height has to handle it before using it as a length.
    effect.SourceMaskWidth = Number(node, L"mask_source_mask_width", -1.0, -1.0, 5000.0);
    effect.SourceMaskHeight = Number(node, L"mask_source_mask_height", -1.0, -1.0, 5000.0);
    effect.SourceMaskPositionX = Number(node, L"mask_source_mask_position_x", 0.0, -5000.0, 5000.0);
    effect.SourceMaskPositionY = Number(node, L"mask_source_mask_position_y", 0.0, -5000.0, 5000.0);
    effect.SourceMaskOffsetX = Number(node, L"mask_source_mask_offset_x", 0.0, -5000.0, 5000.0);
    effect.SourceMaskOffsetY = Number(node, L"mask_source_mask_offset_y", 0.0, -5000.0, 5000.0);
    effect.SourceMaskRotation = Radians(node, L"mask_source_mask_rotation");
    effect.SourceMaskScaleBy = EnumNumber(node, L"mask_source_scale_by", 0, 0.0, 3.0);
    effect.SourceMaskAlignment = EnumNumber(node, L"mask_source_positional_alignment", 0, 0.0, 8.0);
    effect.SourceMaskBoundaryHorizontal = EnumNumber(node, L"mask_source_boundary_horiz", 0, 0.0, 3.0);
    effect.SourceMaskBoundaryVertical = EnumNumber(node, L"mask_source_boundary_vert", 0, 0.0, 3.0);
}

void ApplyKeyAndRanges(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    // A malformed colour text keeps the key colour the record had.
    const FilterColor current = effect.AdvancedKeyColor;
    if (EnumParameter(node, L"advanced_color_type", 1) == 2)
    {
        // Each text falls back to the earlier key colour on its own, so one malformed text
        // averages the other colour with that earlier one.
        const FilterColor light =
            ParseArgbColor(TextParameter(node, L"advanced_key_color_double_light", L"#FF3B8561"), current);
        const FilterColor dark =
            ParseArgbColor(TextParameter(node, L"advanced_key_color_double_dark", L"#FF0B301C"), current);
        for (std::size_t channel = 0; channel < 3; ++channel)
        {
            // The key is the midpoint of the two colours: the default reds 3B and 0B are 59 and
            // 11, which average to 35. Only the first three channels change here, while the
            // single-colour branch replaces the whole value.
            effect.AdvancedKeyColor[channel] = (light[channel] + dark[channel]) / 2.0;
        }
    }
    else
    {
        effect.AdvancedKeyColor =
            ParseArgbColor(TextParameter(node, L"advanced_key_color_single", L"#FF28795A"), current);
    }
    effect.SuperKey = EnumParameter(node, L"key_type", 1) == 2;
    // The key parameters are in thousandths: the default 65 becomes 0.065, and 1000 or more
    // becomes 1.
    effect.AdvancedKeySimilarity =
        ClampParameter(NumberParameter(node, L"mask_advanced_key_similarity", 65.0) / 1000.0, 0.0, 1.0);
    // A parameter of 0 becomes 0.000001 here and for the spill reduction, so neither field can be
    // zero if it is used as a divisor.
    effect.AdvancedKeySmoothness =
        ClampParameter(NumberParameter(node, L"mask_advanced_key_smoothness", 35.0) / 1000.0, 0.000001, 1.0);
    effect.AdvancedKeySpillReduction =
        ClampParameter(NumberParameter(node, L"mask_advanced_key_spill_reduction", 40.0) / 1000.0, 0.000001, 1.0);
    effect.AdvancedKeyOpacity = Number(node, L"mask_advanced_key_opacity", 1.0, 0.0, 1.0);
    // Contrast and gamma are passed on as raw numbers; unlike their neighbours they get no limits
    // at this point.
    effect.AdvancedKeyContrast = ClassicContrastMultiplier(NumberParameter(node, L"mask_advanced_key_contrast", 0.0));
    effect.AdvancedKeyBrightness = Number(node, L"mask_advanced_key_brightness", 0.0, -1.0, 1.0);
    effect.AdvancedKeyGamma = ClassicKeyGammaMultiplier(NumberParameter(node, L"mask_advanced_key_gamma", 0.0));
    effect.SuperKeyK = Number(node, L"mask_super_key_k", 1.0, 0.0, 10.0);
    effect.SuperKeyK2 = Number(node, L"mask_super_key_k2", 1.5, 0.0, 10.0);
    effect.SuperKeyVeil = Number(node, L"mask_super_key_veil", 0.1, 0.0, 100.0);
    // Unlike the source range, these pairs are not ordered against each other: a minimum
    // brightness of 0.8 with a maximum of 0.2 is stored as it is.
    effect.MinBrightness = Number(node, L"min_brightness_value", 0.0, -1.0, 1.0);
    effect.MaxBrightness = Number(node, L"max_brightness_value", 0.2, -1.0, 1.0);
    effect.MinContrast = Number(node, L"min_contrast_value", 0.0, -4.0, 4.0);
    effect.MaxContrast = Number(node, L"max_contrast_value", 1.0, -4.0, 4.0);
    effect.MinSaturation = Number(node, L"min_saturation_value", 0.0, 0.0, 5.0);
    effect.MaxSaturation = Number(node, L"max_saturation_value", 4.0, 0.0, 5.0);
    effect.MinHueShift = Number(node, L"min_hue_shift_value", -180.0, -360.0, 360.0); // kept in degrees
    effect.MaxHueShift = Number(node, L"max_hue_shift_value", 180.0, -360.0, 360.0);
}

} // namespace

void AdvancedMask(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::uint32_t type = EnumParameter(node, L"mask_type", 1);
    std::wstring image = TextParameter(node, L"mask_source_image", {});
    // An image mask without an image has no effect, and an earlier advanced mask stays.
    if (IsImageMaskType(type) && image.empty())
    {
        return;
    }
    // The record changes from here on. A new check that can reject the node belongs above this
    // line, since returning later would leave a mix of two masks.
    effect.AdvancedMaskEnabled = true;
    effect.AdvancedMaskEffect = EnumParameter(node, L"mask_effect", 1);
    effect.AdvancedMaskType = type;
    // Not read from a parameter; the fixed 1 replaces whatever opacity the record held before.
    effect.MaskOpacity = 1.0;
    effect.ShapeType = EnumParameter(node, L"shape_type", 1);
    effect.SourceMaskProperties = EnumParameter(node, L"mask_source_mask_properties_list", 1);
    effect.SourceMaskCompression = EnumParameter(node, L"mask_source_compression_list", 1);
    effect.SourceMaskScalingType = EnumParameter(node, L"mask_source_scaling_type", 0);
    effect.ShowMatte = BooleanParameter(node, L"show_matte", false);
    effect.ShapeInvert = BooleanParameter(node, L"shape_invert", false);
    effect.ShapeFrameCheck = BooleanParameter(node, L"shape_frame_check", false);
    effect.GradientInvert = BooleanParameter(node, L"gradient_invert", false);
    effect.SourceInvert = BooleanParameter(node, L"source_invert", false);
    effect.AdjustBrightness = BooleanParameter(node, L"brightness", false);
    effect.AdjustContrast = BooleanParameter(node, L"contrast", false);
    effect.AdjustSaturation = BooleanParameter(node, L"saturation", false);
    effect.AdjustHueShift = BooleanParameter(node, L"hue_shift", false);
    // 100 percent becomes 1. The lower limit of 0.01 keeps the zoom from reaching zero.
    effect.SourceZoom = ClampParameter(NumberParameter(node, L"source_zoom", 100.0) / 100.0, 0.01, 10.0);
    // The three helpers write separate fields, so their order among themselves does not matter;
    // only the order inside each one does.
    ApplyShape(node, effect);
    ApplyGradientAndSourceMask(node, effect);
    // An image type takes the image; any other type clears a file an earlier mask or map set.
    effect.MaskFile = IsImageMaskType(type) ? std::move(image) : std::wstring();
    // Other types clear the id, so a source chosen by an earlier advanced mask does not stay
    // attached to this one.
    effect.MaskSourceId = type == kSourceMaskType ? TextParameter(node, L"mask_source_source", {}) : std::wstring();
    ApplyKeyAndRanges(node, effect);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
