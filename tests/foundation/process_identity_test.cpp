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
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = UnixMillisecondsNow();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(now, before * 1000);
    EXPECT_LT(now, (after + 1) * 1000);

    std::uint64_t previous = MonotonicNanosecondsNow();
    EXPECT_GT(previous, 0u);
    for (int index = 0; index < 10000; ++index)
    {
        const std::uint64_t reading = MonotonicNanosecondsNow();
        ASSERT_GE(reading, previous);
        previous = reading;
    }
}

} // namespace
