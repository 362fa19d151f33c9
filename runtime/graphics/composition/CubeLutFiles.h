#pragma once

#include "runtime/graphics/CubeLutPayload.h"

#include <cstdint>
#include <filesystem>
#include <optional>

// Three-dimensional colour lookup tables stored as ".cube" text files, turned into the
// half-float strip the backend uploads: N slices of N x N texels side by side, one per
// blue index, so entry (r, g, b) lies at column r + b * N and row g.
namespace Orvex::Native::Graphics::Assets
{

// True when the path's extension, ASCII letters lowered, is exactly ".cube".
bool IsCubeLutPath(const std::filesystem::path& path);

// The table read from the file, or nothing when it cannot be read or is malformed in any way.
std::optional<CubeLutPayload> ParseCubeLutFile(const std::filesystem::path& path);

// IEEE half precision of a float: not-finite gives 0, magnitudes clamp to 65504, the
// mantissa rounds half up in magnitude.
std::uint16_t FloatToHalf(float value) noexcept;

// One strip texel: R in the low 16 bits, then G, B and A (the texture's memory order).
constexpr std::uint64_t PackHalfRgba(std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t a) noexcept
{
    return static_cast<std::uint64_t>(r) | (static_cast<std::uint64_t>(g) << 16) |
           (static_cast<std::uint64_t>(b) << 32) | (static_cast<std::uint64_t>(a) << 48);
}

inline constexpr std::uint16_t kHalfOne = 0x3C00;
inline constexpr std::uint32_t kCubeLutMinimumSize = 2;
inline constexpr std::uint32_t kCubeLutMaximumSize = 128;

} // namespace Orvex::Native::Graphics::Assets
