#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Orvex::Native::Core
{

// Four ARGB colours of an application theme: background, glyph, accent and the theme
// colour that previews are drawn on.
using ApplicationThemePalette = std::array<std::uint32_t, 4>;

// The palette of a theme name, compared exactly; any other name ("dark" included) gives
// the default palette. Never fails.
ApplicationThemePalette ResolveApplicationThemePalette(std::wstring_view themeName) noexcept;

} // namespace Orvex::Native::Core
