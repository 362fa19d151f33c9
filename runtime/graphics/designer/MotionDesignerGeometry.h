#pragma once

#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

// Number and colour rules shared by the designer planners.
namespace Orvex::Native::Graphics::MotionDesignerComposition::Detail
{

inline double Finite(double value, double fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// Clamped to lo..hi; a value that is not finite becomes fallback.
inline double ClampFinite(double value, double lo, double hi, double fallback) noexcept
{
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

inline double Clamp01(double value) noexcept
{
    return ClampFinite(value, 0.0, 1.0, 0.0);
}

inline MotionDesignerFloat4 ClampedColor(const MotionDesignerColor& color) noexcept
{
    return {static_cast<float>(Clamp01(color.red)), static_cast<float>(Clamp01(color.green)),
            static_cast<float>(Clamp01(color.blue)), static_cast<float>(Clamp01(color.alpha))};
}

// The point (u, v) of the unit square mapped through a corner quad's positions.
inline Point2 MapThroughQuad(const CornerQuad& quad, double u, double v) noexcept
{
    const auto lerp = [&](auto member) {
        const double top = (1.0 - u) * static_cast<double>(quad[0].*member) + u * static_cast<double>(quad[1].*member);
        const double bottom =
            (1.0 - u) * static_cast<double>(quad[2].*member) + u * static_cast<double>(quad[3].*member);
        return (1.0 - v) * top + v * bottom;
    };
    return {lerp(&CompositorVertex::x), lerp(&CompositorVertex::y)};
}

// A quad's four corners from a rectangle of its unit square, with the unit square's
// texture coordinates.
inline CornerQuad SubQuad(const CornerQuad& quad, double u0, double v0, double u1, double v1) noexcept
{
    CornerQuad out{};
    const double us[4] = {u0, u1, u0, u1};
    const double vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i)
    {
        const Point2 p = MapThroughQuad(quad, us[i], vs[i]);
        out[i] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(i % 2), static_cast<float>(i / 2)};
    }
    return out;
}

// A rectangle of target pixels in clip space.
inline CornerQuad ClipQuad(double left, double top, double right, double bottom, double targetWidth,
                           double targetHeight) noexcept
{
    const double w = std::max(targetWidth, 1.0);
    const double h = std::max(targetHeight, 1.0);
    const double xs[4] = {left, right, left, right};
    const double ys[4] = {top, top, bottom, bottom};
    CornerQuad out{};
    for (int i = 0; i < 4; ++i)
        out[i] = {static_cast<float>(2.0 * xs[i] / w - 1.0), static_cast<float>(1.0 - 2.0 * ys[i] / h),
                  static_cast<float>(i % 2), static_cast<float>(i / 2)};
    return out;
}

bool IsWhiteSpace(wchar_t c) noexcept;

// Lower-cased, every white-space character removed, and every character of `alsoRemove`.
std::wstring CompactLower(std::wstring_view text, std::wstring_view alsoRemove = {});

// Lower-cased copy.
std::wstring Lower(std::wstring_view text);

} // namespace Orvex::Native::Graphics::MotionDesignerComposition::Detail
