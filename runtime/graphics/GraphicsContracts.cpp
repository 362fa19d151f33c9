/*
 * Builds the exception the graphics code throws and turns a frame rate into a checked frame
 * interval.
 */
#include "runtime/graphics/GraphicsContracts.h"

#include <utility>

namespace Orvex::Native::Graphics
{

GraphicsException::GraphicsException(std::string message, std::int64_t nativeError, GraphicsFailureKind kind)
    : std::runtime_error(std::move(message)),
      nativeError_(static_cast<std::int32_t>(static_cast<std::uint32_t>(nativeError & 0xFFFFFFFF))), kind_(kind)
{
}

std::int64_t FrameIntervalNanoseconds(std::uint32_t numerator, std::uint32_t denominator)
{
    // Widening first keeps the product within 64 bits: 60000/1001 gives 1001 * 1000000000 / 60000
    // = 16683333 ns.
    const std::uint64_t interval =
        numerator == 0 ? 0 : static_cast<std::uint64_t>(denominator) * 1'000'000'000ULL / numerator;
    if (interval == 0)
    {
        throw GraphicsException("Graphics frame-rate contract requires a non-zero numerator and denominator.");
    }
    return static_cast<std::int64_t>(interval);
}

} // namespace Orvex::Native::Graphics
