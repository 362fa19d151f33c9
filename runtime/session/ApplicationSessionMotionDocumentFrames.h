#pragma once

#include <cstdint>

namespace Orvex::Native::Runtime
{

// The interval of a designer document frame at an authoring frame rate, in whole
// nanoseconds (denominator x 10^9 / numerator, rounded down); never 0.
std::uint64_t MotionDesignerDocumentFrameInterval(std::uint32_t numerator, std::uint32_t denominator) noexcept;

} // namespace Orvex::Native::Runtime
