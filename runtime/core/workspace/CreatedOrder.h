#pragma once

#include <chrono>
#include <cstdint>

namespace Orvex::Native::Core
{

// The creation stamp of a new source: the system clock in microseconds since 1970.
inline std::int64_t CreatedOrderNow()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace Orvex::Native::Core
