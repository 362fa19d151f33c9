/*
 * Checks process and thread ids against the kernel's own answers, and the wall and steady clocks
 * against direct readings. Each expected value is fetched independently through a system call or
 * the C library, so the tests share no logic with the code they check.
 */
#include "foundation/platform/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace
{

using namespace Orvex::Platform::Foundation;

std::uint32_t FoldedSystemThreadId()
{
    // The upper half is XORed into the lower. An id that fits in 32 bits has a zero upper half and
    // comes out unchanged, so 4321 stays 4321.
    const auto id = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return static_cast<std::uint32_t>(id) ^ static_cast<std::uint32_t>(id >> 32);
}

TEST(ProcessIdentityIds, NamesThisProcessAndThread)
{
    EXPECT_EQ(CurrentProcessId(), static_cast<std::uint32_t>(::getpid()));

    const std::uint32_t mine = CurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(CurrentThreadId(), mine);
    EXPECT_EQ(mine, FoldedSystemThreadId());

    std::uint32_t other = 0;
    // Starts different from `other`, so the comparison fails if the worker never stores its two
    // values.
    std::uint32_t otherExpected = 1;
    std::thread worker(
        [&]
        {
            other = CurrentThreadId();
            otherExpected = FoldedSystemThreadId();
        });
    worker.join();
    EXPECT_EQ(other, otherExpected);
    EXPECT_NE(other, mine);
}

TEST(ProcessIdentityClocks, WallClockInMillisecondsAndSteadyClockNeverGoesBack)
{
    // time() reads a coarse clock that may trail the precise one by a tick, so the
    // bounds come from the precise clock itself.
    const auto milliseconds = [] {
        timespec value{};
        clock_gettime(CLOCK_REALTIME, &value);
        // Integer division drops the part below a millisecond: 5 s and 999999999 ns give 5999.
        return static_cast<std::int64_t>(value.tv_sec) * 1000 + value.tv_nsec / 1000000;
    };
    const std::int64_t before = milliseconds();
    const std::int64_t now = UnixMillisecondsNow();
    const std::int64_t after = milliseconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);

    std::uint64_t previous = MonotonicNanosecondsNow();
    EXPECT_GT(previous, 0u);
    for (int index = 0; index < 10000; ++index)
    {
        const std::uint64_t reading = MonotonicNanosecondsNow();
        // Equal readings pass, since two calls may fall within one clock step.
        ASSERT_GE(reading, previous);
        previous = reading;
    }
}

} // namespace
