/*
 * Asks the kernel for process and thread ids and clock readings, and turns each answer into a
 * fixed-width integer.
 */
#include "foundation/platform/ProcessIdentity.h"

#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

std::uint32_t CurrentProcessId() noexcept
{
    return static_cast<std::uint32_t>(::getpid());
}

std::uint32_t CurrentThreadId() noexcept
{
    const long threadId = ::syscall(SYS_gettid);
    if (threadId <= 0)
    {
        return 0;
    }
    const auto wide = static_cast<std::uint64_t>(threadId);
    // Linux thread ids fit in 32 bits, so the high half is 0 and id 4321 comes back as 4321.
    return static_cast<std::uint32_t>(wide) ^ static_cast<std::uint32_t>(wide >> 32);
}

std::int64_t UnixMillisecondsNow() noexcept
{
    // Half a millisecond before the epoch reads as tv_sec -1 and tv_nsec 999500000, giving -1000 +
    // 999 = -1.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Truncate towards the past, also for instants before 1970.
    const std::int64_t milliseconds = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return milliseconds;
}

std::uint64_t MonotonicNanosecondsNow() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace Orvex::Platform::Foundation
