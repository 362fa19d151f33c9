#pragma once

#include <cstdint>

// Which process and thread this is, and the two clocks. Stateless; callable from
// any thread at any time.
namespace Orvex::Platform::Foundation
{

std::uint32_t CurrentProcessId() noexcept;
// The system thread id folded to 32 bits (low half XOR high half); 0 when the query
// fails.
std::uint32_t CurrentThreadId() noexcept;
// Wall clock, truncated to whole milliseconds since the Unix epoch.
std::int64_t UnixMillisecondsNow() noexcept;
// Steady clock; only differences between two readings mean anything.
std::uint64_t MonotonicNanosecondsNow() noexcept;

} // namespace Orvex::Platform::Foundation
