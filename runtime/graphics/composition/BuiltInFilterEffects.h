/*
 * Gives the visual filters one shared shape: a function that takes a constant scene node and a
 * modifiable effect, so a lookup by id can hand back any of them as a plain function pointer. Find
 * yields that pointer, or null for an id it doesn't map, and the caller then runs it on the node
 * and the effect. Two inline helpers serve the mappings: one reads and limits a numeric parameter,
 * the other turns a limited number into a count.
 */
#pragma once

#include "SourceFilterEffect.h"

#include <string_view>

// The parameter-to-effect mappings of the built-in visual filters, one function per
// filter id; `ApplySourceFilterEffect` dispatches to them.
namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
{

using Apply = void (*)(const SceneRenderFilterNode& node, SourceFilterEffect& effect);

// The mapping of a built-in filter id, or null.
Apply Find(std::wstring_view filterId) noexcept;

// The signature must stay identical to Apply, otherwise the function's address no longer converts
// to the pointer type that Find returns.
void Opacity(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void ColorCorrection(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Lut(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void LumaKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void ColorKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void ChromaKey(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Crop(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Fill(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Blur(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Sharpen(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Glow(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Shadow(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Border(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Mask(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void AdvancedMask(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void CompositeBlur(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Recursion(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void PixelArt(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void VirtualSetProjection(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Effect3d(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void FreezeMask(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void ScaleAspect(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Scroll(const SceneRenderFilterNode& node, SourceFilterEffect& effect);

// The number parameter clamped to lower..upper.
inline double Number(const SceneRenderFilterNode& node, const wchar_t* name, double fallback, double lower,
                     double upper)
{
    // The clamp comes after the fallback is chosen, so a fallback outside the range is limited as
    // well.
    return ClampParameter(NumberParameter(node, name, fallback), lower, upper);
}

// Nearest integer, halves away from zero, of a value already clamped to a small range.
inline std::uint32_t NearestCount(double value) noexcept
{
    // The cast drops the fraction, so adding 0.5 first rounds: 2.4 becomes 2 and 2.5 becomes 3.
    // The value must not be negative, as the result is unsigned.
    return static_cast<std::uint32_t>(value + 0.5);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
