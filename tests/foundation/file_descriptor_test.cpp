/*
 * Checks an owning descriptor wrapper and a full-buffer write helper against real pipes. Ownership
 * is judged from outside, by asking the kernel whether a descriptor number is still open.
 */
#include "foundation/io/FileDescriptor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Orvex::Platform::Foundation::UniqueFd;
using Orvex::Platform::Foundation::WriteAll;

// F_GETFD just reads the descriptor flags, so the probe changes nothing. The answer is reliable
// only while nothing else opens descriptors, because the kernel hands out freed numbers again.
bool IsOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesWhatItOwnsAndNothingItGaveAway)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int reader = ends[0];
    const int writer = ends[1];
    {
        UniqueFd owner(reader);
        UniqueFd moved(std::move(owner));
        EXPECT_FALSE(owner.Valid());
        EXPECT_EQ(moved.Get(), reader);
        UniqueFd other(writer);
        other = std::move(moved);
        EXPECT_FALSE(IsOpen(writer)) << "taking another descriptor closes the one held";
        EXPECT_TRUE(IsOpen(reader));
    }
    EXPECT_FALSE(IsOpen(reader));

    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    {
        UniqueFd owner(ends[0]);
        EXPECT_EQ(owner.Release(), ends[0]);
        owner.Reset(ends[1]);
        owner.Reset(ends[1]);
        EXPECT_TRUE(IsOpen(ends[1])) << "resetting to the same descriptor keeps it";
    }
    EXPECT_TRUE(IsOpen(ends[0]));
    EXPECT_FALSE(IsOpen(ends[1]));
    ::close(ends[0]);
}

TEST(WriteAll, WritesEverythingThroughShortWritesAndNamesTheError)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    UniqueFd reader(ends[0]);
    UniqueFd writer(ends[1]);
    // Far more than a pipe holds, so the writes come back short while the reader drains.
    std::vector<std::uint8_t> data(4 * 1024 * 1024);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        // On its own, i * 31 repeats every 256 bytes. Adding i / 4093 breaks that period, so a
        // lost or swapped block shows up in the final comparison.
        data[i] = static_cast<std::uint8_t>(i * 31 + i / 4093);
    }
    std::vector<std::uint8_t> received;
    std::thread drain(
        [&]
        {
            std::uint8_t chunk[65536];
            for (;;)
            {
                const ssize_t count = ::read(reader.Get(), chunk, sizeof chunk);
                if (count <= 0)
                {
                    return;
                }
                received.insert(received.end(), chunk, chunk + count);
            }
        });
    EXPECT_EQ(WriteAll(writer.Get(), data.data(), data.size()), 0);
    // Closing the write end gives the drain thread its end of file; without it the join below
    // would wait forever. The received bytes are compared only after the join, when no thread
    // still appends.
    writer.Reset();
    drain.join();
    EXPECT_EQ(received, data);

    // The read end of a pipe is not open for writing, hence EBADF although the descriptor is
    // valid.
    EXPECT_EQ(WriteAll(reader.Get(), data.data(), 1), EBADF);
    EXPECT_EQ(WriteAll(-1, data.data(), 1), EBADF);
    EXPECT_EQ(WriteAll(-1, data.data(), 0), 0);
}

} // namespace
