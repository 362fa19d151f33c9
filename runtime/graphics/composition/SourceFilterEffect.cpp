/*
 * Folds a source's filter chain into one SourceFilterEffect. The enabled nodes are put in chain
 * order, and each is sent through a table from its kind to the function that adds its share to the
 * effect. Factors are multiplied and offsets added, so repeated filters build on each other, while
 * a lookup table replaces the one before it. The order of the nodes therefore matters.
 */
#include "SourceFilterEffect.h"

#include "BuiltInFilterEffects.h"
#include "VisualFilterChain.h"

#include "runtime/core/filters/FilterCatalogRecords.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Graphics::FilterComposition
{

namespace BuiltInFilterEffects
{

// Compares ids exactly, including case, and returns null for a kind that is not in the table. A
// new built-in filter needs its entry here to have an effect.
Apply Find(std::wstring_view filterId) noexcept
{
    static constexpr std::pair<std::wstring_view, Apply> kMappings[] = {
        {L"orvex_opacity", &Opacity},
        {L"orvex_color_correction", &ColorCorrection},
        {L"orvex_lut", &Lut},
        {L"orvex_source_luma_key", &LumaKey},
        {L"orvex_source_color_key", &ColorKey},
        {L"orvex_chroma_key", &ChromaKey},
        {L"orvex_crop", &Crop},
        {L"orvex_fill", &Fill},
        {L"orvex_blur", &Blur},
        {L"orvex_sharpen", &Sharpen},
        {L"orvex_glow", &Glow},
        {L"orvex_shadow", &Shadow},
        {L"orvex_border", &Border},
        {Core::kMaskerFilterKind, &Mask},
        {L"orvex_source_advanced_mask", &AdvancedMask},
        {L"orvex_composite_blur", &CompositeBlur},
        {L"orvex_recursion_effect", &Recursion},
        {L"orvex_pixel_art", &PixelArt},
        {L"orvex_virtual_set_projection", &VirtualSetProjection},
        {L"orvex_3d_effect", &Effect3d},
        {L"orvex_freeze_filter", &FreezeMask},
        {L"orvex_source_scaling_aspect_ratio", &ScaleAspect},
        {L"orvex_source_scroll", &Scroll},
    };
    for (const auto& [id, apply] : kMappings)
    {
        if (id == filterId)
        {
            return apply;
        }
    }
    return nullptr;
}

// Multiplies into the same field as ColorCorrection: two filters at 0.5 scale the opacity by 0.25.
void Opacity(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.Opacity *= ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
}

// Each parameter is limited before it is combined, but the running result is not: two filters with
// brightness 0.8 add 1.6 in all, and two with contrast 4 multiply it by 16. Missing parameters
// default to 1 for factors and 0 for offsets, which change nothing.
void ColorCorrection(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    effect.Opacity *= ClampParameter(NumberParameter(node, L"opacity", 1.0), 0.0, 1.0);
    effect.Brightness += ClampParameter(NumberParameter(node, L"brightness", 0.0), -1.0, 1.0);
    effect.Contrast *= ClampParameter(NumberParameter(node, L"contrast", 1.0), 0.0, 4.0);
    effect.Saturation *= ClampParameter(NumberParameter(node, L"saturation", 1.0), 0.0, 4.0);
    effect.Gamma *= ClampParameter(NumberParameter(node, L"gamma", 1.0), 0.1, 3.0);
    // The limit applies to degrees and comes before the conversion, so a hue of 90 adds about
    // 1.571 radians.
    effect.HueShift += ClampParameter(NumberParameter(node, L"hue", 0.0), -180.0, 180.0) * kDegreesToRadians;
    effect.MultiplyRed *= ClampParameter(NumberParameter(node, L"mul_r", 1.0), 0.0, 4.0);
    effect.MultiplyGreen *= ClampParameter(NumberParameter(node, L"mul_g", 1.0), 0.0, 4.0);
    effect.MultiplyBlue *= ClampParameter(NumberParameter(node, L"mul_b", 1.0), 0.0, 4.0);
    effect.AddRed += ClampParameter(NumberParameter(node, L"add_r", 0.0), -1.0, 1.0);
    effect.AddGreen += ClampParameter(NumberParameter(node, L"add_g", 0.0), -1.0, 1.0);
    effect.AddBlue += ClampParameter(NumberParameter(node, L"add_b", 0.0), -1.0, 1.0);
}

void Lut(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    std::wstring file = TextParameter(node, L"lutAsset", {});
    const double mix = ClampParameter(NumberParameter(node, L"mix", 1.0), 0.0, 1.0);
    // An empty or muted table leaves an earlier one of the chain in place.
    if (!file.empty() && mix > 0.0)
    {
        // File and mix are replaced together, so a mix is not applied to the table of another
        // filter.
        effect.LutFile = std::move(file);
        effect.LutMix = mix;
    }
}

} // namespace BuiltInFilterEffects

SourceFilterEffect BuildSourceFilterEffect(const SceneRenderSource* source)
{
    SourceFilterEffect effect;
    // A null source is allowed and gives the same untouched effect as one without filters.
    if (source == nullptr || source->filters.empty())
    {
        return effect;
    }
    // Pointers are sorted instead of copies of the nodes; they stay valid because the source's
    // filter list is not changed here.
    std::vector<const SceneRenderFilterNode*> ordered;
    ordered.reserve(source->filters.size());
    for (const SceneRenderFilterNode& node : source->filters)
    {
        if (node.enabled)
        {
            ordered.push_back(&node);
        }
    }
    // Must come before the effects are applied, since the last table in the chain is the one that
    // remains.
    SortInChainOrder(ordered);
    for (const SceneRenderFilterNode* node : ordered)
    {
        ApplySourceFilterEffect(*node, effect);
    }
    return effect;
}

// A node of an unknown kind leaves the effect unchanged. The enabled flag is not looked at here,
// so a direct caller has to check it first, as BuildSourceFilterEffect does.
void ApplySourceFilterEffect(const SceneRenderFilterNode& node, SourceFilterEffect& effect)
{
    if (const BuiltInFilterEffects::Apply apply = BuiltInFilterEffects::Find(node.nodeKind))
    {
        apply(node, effect);
    }
}

} // namespace Orvex::Native::Graphics::FilterComposition
