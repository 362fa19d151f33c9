/*
 * Translates filter nodes into fields of one shared effect record, with one function for each kind
 * of filter. The functions read a node's parameters with defaults, limit the numbers and write the
 * result, so several filters on a source meet in the same fields. How they combine differs by
 * field: some values are replaced, some multiplied or added, some keep the larger one, and crops
 * are appended to a list. The order in which filters are applied therefore matters.
 */
#include "BuiltInFilterEffects.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Keys, crop, fill, blur, sharpen, the silhouette edges and the image mask.
namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
{

namespace
{

constexpr FilterColor kWhite{1.0, 1.0, 1.0};

// Drops the fraction before dividing, so 400.7 gives 0.4. The lower limit of 1 means the result is
// at least 0.001 and never zero.
double Thousandths(double value) noexcept
{
    return std::trunc(ClampParameter(value, 1.0, 1000.0)) / 1000.0;
}

} // namespace

void LumaKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.LumaKeyEnabled = true;
    effect.LumaMax = ClampParameter(NumberParameter(node, L"luma_max", 1.0), 0.0, 1.0);
    // The upper limit is the maximum stored just above, so that line must come first. A maximum of
    // 0.4 with a minimum of 0.7 gives 0.4 for both.
    effect.LumaMin = ClampParameter(NumberParameter(node, L"luma_min", 0.0), 0.0, effect.LumaMax);
    effect.LumaMaxSmooth = ClampParameter(NumberParameter(node, L"luma_max_smooth", 0.0), 0.0, 1.0);
    effect.LumaMinSmooth = ClampParameter(NumberParameter(node, L"luma_min_smooth", 0.0), 0.0, 1.0);
}

void ColorKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    // The two colour keys share one set of key fields; the mode stays as an earlier key left it.
    effect.ColorKeyEnabled = true;
    effect.KeyColor = KeyColorFromFilter(node);
    // The setting is in thousandths, so the default 80 becomes 0.08 and the limit of 2.0 is
    // reached at 2000.
    effect.KeySimilarity = ClampParameter(NumberParameter(node, L"similarity", 80.0) / 1000.0, 0.0, 2.0);
    // The lower limit keeps the smoothness above zero.
    effect.KeySmoothness = ClampParameter(NumberParameter(node, L"smoothness", 50.0) / 1000.0, 0.0001, 2.0);
    // Clears the spill an earlier chroma key may have left in the shared fields.
    effect.KeySpill = 0.0;
    ApplyClassicColorAdjustments(node, effect);
}

void ChromaKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.ColorKeyEnabled = true;
    // ColorKey does not reset this flag, so it stays on for a colour key applied afterwards.
    effect.ChromaKeyMode = true;
    effect.KeyColor = OrvexKeyColorFromFilter(node);
    effect.KeySimilarity = Thousandths(NumberParameter(node, L"similarity", 400.0));
    effect.KeySmoothness = Thousandths(NumberParameter(node, L"smoothness", 80.0));
    effect.KeySpill = Thousandths(NumberParameter(node, L"spill", 100.0));
    ApplyClassicColorAdjustments(node, effect);
}

void Crop(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    SourceCropPadEffect crop;
    crop.Crop = true;
    crop.Left = ClampParameter(NumberParameter(node, L"left", 0.0), 0.0, 8192.0);
    crop.Top = ClampParameter(NumberParameter(node, L"top", 0.0), 0.0, 8192.0);
    crop.Right = ClampParameter(NumberParameter(node, L"right", 0.0), 0.0, 8192.0);
    crop.Bottom = ClampParameter(NumberParameter(node, L"bottom", 0.0), 0.0, 8192.0);
    // Each crop is a separate entry, so repeated crops add up in order and do not replace one
    // another.
    effect.CropPadEffects.push_back(crop);
}

void Fill(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::wstring color = TextParameter(node, L"color", L"#FFFFFFFF");
    effect.FillEnabled = true;
    effect.FillColor = ParseArgbColor(color, kWhite);
    // The colour is replaced but the opacity multiplies, so two fills at 0.5 leave a quarter of
    // the starting opacity.
    effect.FillOpacity *=
        ParseArgbOpacity(color, 1.0) * ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
}

void Blur(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::uint32_t passes = NearestCount(ClampParameter(NumberParameter(node, L"passes", 1.0), 1.0, 8.0));
    // Radius and passes keep the larger value: blurs of 8 and 20 give one blur of 20, not 28.
    effect.BlurRadius = std::max(effect.BlurRadius, ClampParameter(NumberParameter(node, L"radius", 8.0), 0.0, 256.0));
    effect.BlurOpacity *= ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
    effect.BlurPasses = std::max(effect.BlurPasses, passes);
    // Tested on the combined radius, so a later blur of radius 0 does not switch off an earlier
    // one.
    effect.BlurEnabled = effect.BlurRadius > 0.0;
}

void Sharpen(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.SharpenEnabled = true;
    // Amounts add up, and the limit of 5 applies to each filter's share and not to the sum. Radius
    // and threshold keep the larger value.
    effect.SharpenAmount += ClampParameter(NumberParameter(node, L"amount", 0.5), 0.0, 5.0);
    effect.SharpenRadius =
        std::max(effect.SharpenRadius, ClampParameter(NumberParameter(node, L"radius", 1.0), 1.0, 8.0));
    effect.SharpenThreshold =
        std::max(effect.SharpenThreshold, ClampParameter(NumberParameter(node, L"threshold", 0.0), 0.0, 1.0));
}

void Glow(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::wstring color = TextParameter(node, L"color", L"#FFFFFFFF");
    effect.GlowEnabled = true;
    effect.GlowRadius = std::max(effect.GlowRadius, ClampParameter(NumberParameter(node, L"radius", 12.0), 0.0, 512.0));
    // Held in a local so that the larger intensity is chosen before the alpha is applied. An
    // intensity of 0.8 with a half-transparent colour ends as 0.4.
    const double intensity =
        std::max(effect.GlowIntensity, ClampParameter(NumberParameter(node, L"intensity", 0.5), 0.0, 8.0));
    effect.GlowColor = ParseArgbColor(color, kWhite);
    // The colour's alpha scales the intensity.
    effect.GlowIntensity = intensity * ParseArgbOpacity(color, 1.0);
    // Glow, shadow and border all write this one threshold, so the filter applied last decides it.
    effect.OutlineThresholdOuter = ClampParameter(NumberParameter(node, L"threshold", 0.5), 0.0, 1.0);
}

void Shadow(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::wstring color = TextParameter(node, L"color", L"#CC000000");
    effect.ShadowEnabled = true;
    // One step of an 8-bit channel.
    effect.OutlineThresholdOuter = 1.0 / 255.0;
    effect.ShadowOffsetX = ClampParameter(NumberParameter(node, L"offsetX", 8.0), -1024.0, 1024.0);
    effect.ShadowOffsetY = ClampParameter(NumberParameter(node, L"offsetY", 8.0), -1024.0, 1024.0);
    effect.ShadowBlurRadius = ClampParameter(NumberParameter(node, L"blurRadius", 12.0), 0.0, 512.0);
    // Replaces the earlier opacity and does not multiply into it. With the defaults, 0.8 from the
    // colour times 0.6 gives 0.48.
    effect.ShadowOpacity =
        ParseArgbOpacity(color, 0.8) * ClampParameter(NumberParameter(node, L"opacity", 0.6), 0.0, 1.0);
    effect.ShadowColor = ParseArgbColor(color, {0.0, 0.0, 0.0});
}

void Border(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    const std::wstring color = TextParameter(node, L"color", L"#FFFFFFFF");
    effect.BorderThickness =
        std::max(effect.BorderThickness, ClampParameter(NumberParameter(node, L"thickness", 2.0), 0.0, 256.0));
    effect.BorderOpacity =
        ParseArgbOpacity(color, 1.0) * ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
    effect.BorderColor = ParseArgbColor(color, kWhite);
    // Uses the thickness kept from all borders so far, so a later border of thickness 0 leaves an
    // earlier one enabled, though with the new colour and opacity.
    effect.BorderEnabled = effect.BorderThickness > 0.0;
    effect.OutlinePaddingMode = 1.0;
    effect.OutlineThresholdOuter = 0.5;
}

void Mask(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    std::wstring file = TextParameter(node, L"maskAsset", {});
    // Leaves before anything is written, so a mask filter without a file keeps an earlier mask
    // whole.
    if (file.empty())
    {
        return;
    }
    // The local string is given up here and must not be read afterwards.
    effect.MaskFile = std::move(file);
    effect.MaskBlendMode = 0;
    effect.MaskOpacity = ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
    effect.MaskColor = kWhite;
    effect.MaskStretch = true;
    effect.MaskInvert = BooleanParameter(node, L"invert", false);
    effect.MaskFeather = ClampParameter(NumberParameter(node, L"feather", 0.0), 0.0, 256.0);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
