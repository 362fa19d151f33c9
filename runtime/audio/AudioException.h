#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Audio
{

enum class AudioErrorCode : std::uint32_t
{
    // A value, id, size or record out of contract.
    InvalidArgument = 1,
    // The graph, input or session does not allow the call in its current state.
    InvalidState = 2,
    // A sample format, layout, rate or channel count the graph cannot take.
    UnsupportedFormat = 3,
    // An internal invariant or preallocated resource failed while processing.
    InternalFailure = 5,
    // An input queue filled while a block was being prepared.
    QueueFull = 6,
    // A library, component, device or runtime the operation needs is missing.
    Unavailable = 7,
};

// The exception every audio failure travels as: an English message, a code and the
// platform or library status behind it (0 when there is none).
class AudioException : public std::runtime_error
{
public:
    AudioException(std::string message, AudioErrorCode code, int nativeError = 0);

    AudioErrorCode Code() const noexcept { return code_; }
    int NativeError() const noexcept { return nativeError_; }

private:
    AudioErrorCode code_;
    int nativeError_;
};

} // namespace Orvex::Native::Audio
