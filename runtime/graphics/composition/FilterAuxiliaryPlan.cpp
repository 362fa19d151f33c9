/*
 * Picks the one extra field that has to be rendered ahead of the main filter pass and works out
 * its reach, threshold and resolution. The cases are tested in a fixed order and the first match
 * wins, so a border hides an outline mask and either one hides a glow or shadow. Lengths are
 * limited by the longer side of the target. When no case applies, the default plan goes back
 * untouched and asks for no field.
 */
#include "FilterAuxiliaryPlan.h"

#include "FilterParameterAccess.h"

#include <algorithm>

namespace Orvex::Native::Graphics::FilterComposition
{
namespace
{

constexpr double kMaximumBlurRadius = 512.0;
constexpr double kDownsampledBlurRadius = 128.0;
constexpr std::uint32_t kOutlineMaskType = 7;

double FieldThreshold(double threshold) noexcept
{
    return ClampParameter(threshold, 0.0001, 0.9999);
}

} // namespace

FilterAuxiliaryPlan BuildFilterAuxiliaryPlan(const SourceFilterEffect& effect, std::uint32_t width,
                                             std::uint32_t height) noexcept
{
    FilterAuxiliaryPlan plan;
    const double side = std::max(width, height);
    if (effect.BorderEnabled && effect.BorderThickness > 0.0)
    {
        plan.Kind = AuxiliaryDistanceField;
        plan.IgnoreSourceBorder = effect.OutlineIgnoreSourceBorder;
        const double position = effect.OutlinePosition;
        // Positions 1 and 2 reach as far as the stroke, 3 and 4 across the whole picture;
        // 2 and 4 measure inside it.
        const bool inside = (position > 1.5 && position < 2.5) || position > 3.5;
        plan.Inside = inside;
        plan.Threshold = FieldThreshold(inside ? effect.OutlineThresholdInner : effect.OutlineThresholdOuter);
        // The lower bound is applied before the side limit: thickness 10 with offset 4 reaches 14
        // pixels, while thickness 4 with offset -6 gives -2 and is raised to 1.
        plan.Extent = position <= 2.5 ? std::min(std::max(effect.BorderThickness + effect.StrokeOffset, 1.0), side)
                                      : side;
        return plan;
    }
    if (effect.AdvancedMaskEnabled && effect.AdvancedMaskType == kOutlineMaskType && effect.MaskFeatherSize > 0.0)
    {
        plan.Kind = AuxiliaryDistanceField;
        plan.Threshold = 0.0001;
        plan.Extent = std::min(std::max(effect.MaskFeatherSize, 2.0), side);
        plan.Inside = true;
        plan.IgnoreSourceBorder = true;
        return plan;
    }
    if (effect.GlowEnabled || effect.ShadowEnabled)
    {
        plan.Kind = AuxiliaryBlurField;
        plan.Threshold = FieldThreshold(effect.OutlinePosition <= 1.5 ? effect.OutlineThresholdOuter
                                                                      : effect.OutlineThresholdInner);
        // With both effects on, the glow radius decides and the shadow radius is not read here.
        plan.BlurRadius =
            ClampParameter(effect.GlowEnabled ? effect.GlowRadius : effect.ShadowBlurRadius, 0.0, kMaximumBlurRadius);
        // A radius of exactly 128 still renders at full size.
        plan.Downsample = plan.BlurRadius > kDownsampledBlurRadius ? 2u : 1u;
        plan.IgnoreSourceBorder = effect.OutlineIgnoreSourceBorder;
    }
    return plan;
}

} // namespace Orvex::Native::Graphics::FilterComposition
