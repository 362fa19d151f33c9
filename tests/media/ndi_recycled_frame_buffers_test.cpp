/*
 * Tests a bounded pool that keeps the allocations of used frame buffers for later frames. Give
 * moves a buffer in, and Take hands one out emptied, or a vector without any allocation when the
 * pool has none. The tests tell allocations apart by data pointer and recognise a pooled buffer by
 * its nonzero capacity.
 */
#include "runtime/media/ndi/RecycledFrameBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{

using Orvex::Native::Media::RecycledFrameBuffers;

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t value)
{
    return std::vector<std::uint8_t>(size, value);
}

TEST(NdiInputFrameBuffers, AGivenBufferGoesBackEmptiedWithItsAllocationToOneTakerOnly)
{
    RecycledFrameBuffers buffers(2);
    EXPECT_EQ(buffers.Take().capacity(), 0u);

    std::vector<std::uint8_t> frame = Filled(4096, 0x11);
    // Noted before the move, which passes on the heap block without changing its address.
    const std::uint8_t* const storage = frame.data();
    buffers.Give(std::move(frame));
    // Reads the moved-from vector on purpose: no capacity left means the allocation was taken
    // over, not copied.
    EXPECT_EQ(frame.capacity(), 0u);

    const std::vector<std::uint8_t> taken = buffers.Take();
    EXPECT_EQ(taken.data(), storage);
    EXPECT_TRUE(taken.empty());
    EXPECT_GE(taken.capacity(), 4096u);
    EXPECT_EQ(buffers.Take().capacity(), 0u);
}

TEST(NdiInputFrameBuffers, OnlyBuffersWithAnAllocationAreKeptAndNoMoreThanTheCapacity)
{
    RecycledFrameBuffers buffers(2);
    // A buffer without an allocation would save nothing and must not use up a slot.
    buffers.Give({});
    EXPECT_EQ(buffers.Take().capacity(), 0u);

    std::vector<const std::uint8_t*> given;
    for (std::uint8_t i = 0; i < 3; ++i)
    {
        std::vector<std::uint8_t> frame = Filled(256, i);
        given.push_back(frame.data());
        buffers.Give(std::move(frame));
    }
    std::vector<const std::uint8_t*> taken;
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<std::uint8_t> buffer = buffers.Take();
        if (buffer.capacity() > 0)
        {
            taken.push_back(buffer.data());
        }
    }
    // Three were given and two fit. Which two is left open; they must merely differ and come from
    // those given.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_NE(taken[0], taken[1]);
    for (const std::uint8_t* storage : taken)
    {
        EXPECT_NE(std::find(given.begin(), given.end(), storage), given.end());
    }

    RecycledFrameBuffers none(0);
    none.Give(Filled(16, 1));
    EXPECT_EQ(none.Take().capacity(), 0u);
}

// Threads taking and giving back at once never hold the same allocation together: each
// writes its own mark through the buffer it holds and finds it unchanged.
TEST(NdiInputFrameBuffers, ConcurrentTakersNeverShareABuffer)
{
    // Three threads compete for two slots, so a taker can find the pool empty.
    RecycledFrameBuffers buffers(2);
    buffers.Give(Filled(1024, 0));
    buffers.Give(Filled(1024, 0));
    std::atomic<bool> shared{false};
    const auto work = [&](std::uint8_t mark)
    {
        for (int i = 0; i < 2000 && !shared.load(); ++i)
        {
            std::vector<std::uint8_t> buffer = buffers.Take();
            buffer.assign(1024, mark);
            // Gives another thread a chance to write between the marking and the check.
            std::this_thread::yield();
            if (std::any_of(buffer.begin(), buffer.end(), [&](std::uint8_t b) { return b != mark; }))
            {
                shared = true;
            }
            buffers.Give(std::move(buffer));
        }
    };
    std::thread first(work, std::uint8_t{1});
    std::thread second(work, std::uint8_t{2});
    std::thread third(work, std::uint8_t{3});
    // The threads use locals by reference, so they must end before the test returns.
    first.join();
    second.join();
    third.join();
    EXPECT_FALSE(shared.load());
}

} // namespace
