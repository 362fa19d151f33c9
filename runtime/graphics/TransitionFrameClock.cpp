#include "runtime/graphics/TransitionFrameClock.h"

#include <algorithm>

namespace Orvex::Native::Graphics
{

std::uint64_t FrameClockDurationFrames(std::uint32_t numerator, std::uint32_t denominator,
                                       std::int64_t milliseconds) noexcept
{
    // The product of a 32-bit rate and a 32-bit duration needs up to 64 bits, and the
    // rounding term one more: the sum is formed in 128 bits and the quotient fits 64.
    using Wide = unsigned __int128;
    const Wide rate = std::max<std::uint32_t>(numerator, 1);
    const Wide divisor = static_cast<Wide>(std::max<std::uint32_t>(denominator, 1)) * 1000u;
    const Wide ms = static_cast<Wide>(std::clamp<std::int64_t>(milliseconds, 0, std::int64_t{0xFFFFFFFF}));
    const auto frames = static_cast<std::uint64_t>((rate * ms + divisor - 1) / divisor);
    return std::max<std::uint64_t>(frames, 1);
}

} // namespace Orvex::Native::Graphics
