#pragma once

#include <cstdint>

namespace Orvex::Platform::Foundation
{

// Result of one send or receive over a socket or a local IPC connection.
struct TransferResult
{
    bool succeeded = false;
    std::uint64_t transferredBytes = 0;
    // errno or the transport's own status; 0 on success.
    std::uint32_t nativeError = 0;
};

} // namespace Orvex::Platform::Foundation
