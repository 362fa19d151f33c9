#pragma once

#include <cstdint>

namespace Orvex::Platform::Foundation
{

// The platform layer's plain result. Platform functions never throw for ordinary
// failures; they report them here with the errno (or equivalent status) of the step
// that failed.
struct OperationResult
{
    bool succeeded = false;
    // The time ran out, or the awaited peer or service was not there yet.
    bool timedOut = false;
    // errno or the failing service's status; 0 on success.
    std::uint32_t nativeError = 0;
};

inline OperationResult SucceededResult() noexcept { return OperationResult{true, false, 0}; }

inline OperationResult FailedResult(std::uint32_t nativeError) noexcept { return OperationResult{false, false, nativeError}; }

inline OperationResult TimedOutResult(std::uint32_t nativeError = 0) noexcept
{
    return OperationResult{false, true, nativeError};
}

} // namespace Orvex::Platform::Foundation
