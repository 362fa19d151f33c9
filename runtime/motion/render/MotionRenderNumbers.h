#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Conversions of a double to an integer that never leave the target range: a stored
// number may be anything, and an out-of-range conversion is undefined behaviour.
namespace Orvex::Native::Motion::Sources
{

// Truncated towards zero; NaN gives 0, values beyond the range its nearest end.
inline std::uint32_t TruncatedUint32(double value)
{
    if (!(value > 0.0))
    {
        return 0;
    }
    if (value >= 4294967295.0)
    {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// Rounded halves away from zero, then as TruncatedUint32.
inline std::uint32_t RoundedUint32(double value)
{
    return TruncatedUint32(std::round(value));
}

// Truncated towards zero; NaN gives 0, values beyond the range its nearest end.
inline std::int64_t TruncatedInt64(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    // 2^63 is exact as a double; every double below it converts.
    if (value >= 9223372036854775808.0)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9223372036854775808.0)
    {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace Orvex::Native::Motion::Sources
