#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Orvex::Native::Runtime
{

// How long the completion worker waits after a T-bar release before it finishes the
// transition itself: the time the rest of the transition takes at its full duration,
// plus a second of grace for a renderer under load. Progress outside 0..1 is clamped
// and a zero duration counts as one millisecond.
inline std::uint32_t ReleasedTransitionTimeoutMilliseconds(double progress, std::uint32_t durationMilliseconds)
{
    const double remaining = progress > 1.0 ? 0.0 : progress < 0.0 ? 1.0 : 1.0 - progress;
    const double duration = static_cast<double>(std::max<std::uint32_t>(durationMilliseconds, 1));
    return static_cast<std::uint32_t>(std::ceil(duration * remaining)) + 1000u;
}

} // namespace Orvex::Native::Runtime
