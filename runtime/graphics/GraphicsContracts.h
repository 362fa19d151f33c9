#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Graphics
{

// How a caller should react to a graphics failure.
enum class GraphicsFailureKind : std::uint32_t
{
    // The operation failed; the same input fails again.
    General = 0,
    // A bounded pool of frames is in use; a later frame may succeed.
    Busy = 1,
};

// The exception every graphics component throws: an English message, the POSIX error
// number of the failure (0 when there is none) and the failure kind.
class GraphicsException : public std::runtime_error
{
public:
    GraphicsException(std::string message, std::int64_t nativeError = 0,
                      GraphicsFailureKind kind = GraphicsFailureKind::General);

    // The native error as the throwing site passed it, kept as its low 32 bits.
    std::int32_t NativeError() const noexcept { return nativeError_; }
    GraphicsFailureKind Kind() const noexcept { return kind_; }

private:
    std::int32_t nativeError_;
    GraphicsFailureKind kind_;
};

// The frame interval of numerator/denominator frames per second, truncated to whole
// nanoseconds. Throws when either value is 0, and also when the interval would be 0
// (a rate above one frame per nanosecond), since every user divides by the interval
// and treats 0 as "stopped".
std::int64_t FrameIntervalNanoseconds(std::uint32_t numerator, std::uint32_t denominator);

} // namespace Orvex::Native::Graphics
