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

void Opacity(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void ColorCorrection(const SceneRenderFilterNode& node, SourceFilterEffect& effect);
void Lut(const SceneRenderFilterNode& node, SourceFilterEffect& effect);

// Nearest integer, halves away from zero, of a value already clamped to a small range.
inline std::uint32_t NearestCount(double value) noexcept
{
    return static_cast<std::uint32_t>(value + 0.5);
}

} // namespace Orvex::Native::Graphics::FilterComposition::BuiltInFilterEffects
