/*
 * Shapes a progress value with one of ten ease-in curves; bounce is built from a four-piece
 * helper, the others are direct formulas.
 */
#include "MoveTransitionEasing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Graphics::MoveTransitionEasing
{

namespace
{

// The piecewise quadratic bounce of u in 0..1.
double Bounce(double u) noexcept
{
    // Neighbouring pieces both reach 1 at their shared break, so the curve has no jumps, and the
    // last piece ends at 1 for u = 1.
    if (u < 0.36363636363636365)
    {
        return 121.0 * u * u * 0.0625;
    }
    if (u < 0.7272727272727273)
    {
        return 9.075 * u * u - 9.9 * u + 3.4;
    }
    if (u < 0.9)
    {
        return 12.066481994459833 * u * u - 19.63545706371191 * u + 8.898060941828255;
    }
    return 10.8 * u * u - 20.52 * u + 10.72;
}

} // namespace

double EaseIn(double progress, GraphicsMoveTransitionEasingFunction function) noexcept
{
    const double t = progress < 0.0 ? 0.0 : (progress > 1.0 ? 1.0 : progress);
    switch (function)
    {
    case 0:
        return t * t;
    case 2:
        return t * t * t * t;
    case 3:
        return t * t * t * t * t;
    case 4:
        return std::sin((t - 1.0) * std::numbers::pi / 2.0) + 1.0;
    case 5:
        return 1.0 - std::sqrt(std::max(1.0 - t * t, 0.0));
    case 6:
        // Without the special case the curve would start at 2^-10, about 0.001, instead of 0.
        return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case 7:
        return std::sin(20.420352248333657 * t) * std::pow(2.0, 10.0 * (t - 1.0));
    case 8:
        // Bounce settles at 1, so running it backwards makes this curve start at 0.
        return 1.0 - Bounce(std::clamp(1.0 - t, 0.0, 1.0));
    case 9:
        return t * t * t - t * std::sin(std::numbers::pi * t);
    default:
        return t * t * t;
    }
}

} // namespace Orvex::Native::Graphics::MoveTransitionEasing
