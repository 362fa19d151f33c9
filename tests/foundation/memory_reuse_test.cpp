/*
 * Checks where a callable is stored, when stored objects end and when freed memory is handed out
 * again. The tests observe this from outside: through a counter of live objects, the use count of
 * a shared pointer, or the address of a block. The count of free blocks is read through the
 * allocator type and not through an instance, so it can include blocks from earlier tests; it is
 * therefore compared with a starting value and never with a fixed number.
 */
#include "foundation/memory/InlineFunction.h"
#include "foundation/memory/RecyclingAllocator.h"
#include "foundation/memory/RingQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

using Orvex::Native::Core::Memory::InlineFunction;
using Orvex::Native::Core::Memory::RecyclingAllocator;
using Orvex::Native::Core::Memory::RingQueue;

// Counts the live copies of itself, so a test sees every construction end exactly once.
struct Counted
{
    explicit Counted(int* live) : live(live) { ++*live; }
    Counted(const Counted& other) : live(other.live) { ++*live; }
    // A moved-from object still runs its destructor, so the new object adds one and the source
    // keeps its pointer. Clearing that pointer here would make the source's destructor write
    // through null.
    Counted(Counted&& other) noexcept : live(other.live) { ++*live; }
    ~Counted() { --*live; }
    int* live;
};

// The object has no data and would easily fit in place. Its move constructor is declared as
// possibly throwing, so that alone sends it to the heap.
struct ThrowingMove
{
    ThrowingMove() = default;
    ThrowingMove(const ThrowingMove&) = default;
    ThrowingMove(ThrowingMove&&) noexcept(false) {}
    int operator()(int value) const { return value + 1; }
};

TEST(InlineFunctionTest, KeepsSmallNothrowCallablesInPlaceAndOthersOnTheHeap)
{
    auto shared = std::make_shared<int>(7);
    // Two shared pointers are captured, and both are read in the call: 7 + 7 + 1 = 15.
    InlineFunction<int(int)> twoPointers = [shared, other = shared](int value) { return *shared + *other + value; };
    EXPECT_FALSE(twoPointers.StoredOnHeap());
    EXPECT_EQ(twoPointers(1), 15);

    std::array<char, 64> large{};
    // The last byte is set and read back, so a callable copied only in part would not give 5 + 1 =
    // 6.
    large[63] = 5;
    InlineFunction<int(int)> tooLarge = [large](int value) { return large[63] + value; };
    EXPECT_TRUE(tooLarge.StoredOnHeap());
    EXPECT_EQ(tooLarge(1), 6);

    InlineFunction<int(int)> throwingMove = ThrowingMove{};
    EXPECT_TRUE(throwingMove.StoredOnHeap());
    EXPECT_EQ(throwingMove(1), 2);
}

TEST(InlineFunctionTest, EndsEveryCallableOnceAcrossMovesResetsAndDestruction)
{
    // Declared outside the block because the destructors of the captured objects still write to it
    // when the wrappers end.
    int live = 0;
    {
        InlineFunction<int()> small = [counted = Counted(&live)] { return *counted.live; };
        std::array<char, 64> padding{};
        InlineFunction<int()> large = [counted = Counted(&live), padding] { return padding[0] + 1; };
        EXPECT_EQ(live, 2);

        // The count stays at 2 because the move also ends the callable left in the source. The
        // call then returns the live count itself, which is 2.
        InlineFunction<int()> moved = std::move(small);
        EXPECT_FALSE(small);
        EXPECT_EQ(live, 2);
        EXPECT_EQ(moved(), 2);

        // The target held the small callable, which ends here, while the large one moves in. One
        // object is left, and the call gives padding[0] + 1 = 1.
        moved = std::move(large);
        EXPECT_EQ(live, 1) << "the callable replaced by an assignment ends";
        EXPECT_EQ(moved(), 1);

        moved = nullptr;
        EXPECT_EQ(live, 0);
        EXPECT_FALSE(moved);
    }
    EXPECT_EQ(live, 0);
    {
        InlineFunction<int()> kept = [counted = Counted(&live)] { return 1; };
    }
    EXPECT_EQ(live, 0) << "destruction ends the callable";
}

TEST(InlineFunctionTest, EmptyCallablesGiveAnEmptyWrapperThatThrowsWhenCalled)
{
    const std::function<void()> emptyFunction;
    void (*nullPointer)() = nullptr;
    // The third entry wraps a std::function object that exists but holds nothing, and the fourth a
    // null function pointer. Both must be recognised as empty when wrapped, and not only when
    // called.
    const std::vector<InlineFunction<void()>> empties = [&] {
        std::vector<InlineFunction<void()>> all;
        all.emplace_back();
        all.emplace_back(nullptr);
        all.emplace_back(emptyFunction);
        all.emplace_back(nullPointer);
        return all;
    }();
    for (std::size_t i = 0; i < empties.size(); ++i)
    {
        EXPECT_FALSE(empties[i]) << "case " << i;
    }
    InlineFunction<void()> empty;
    EXPECT_THROW(empty(), std::bad_function_call);

    int calls = 0;
    const std::function<void()> wrapped = [&calls] { ++calls; };
    InlineFunction<void()> fromFunction = wrapped;
    ASSERT_TRUE(fromFunction);
    fromFunction();
    EXPECT_EQ(calls, 1);
}

TEST(InlineFunctionTest, PassesReferenceArgumentsThrough)
{
    // The vector is taken by reference, so the values must arrive in the caller's vector; a copy
    // made on the way would leave it empty.
    InlineFunction<void(std::vector<int>&, int)> append = [](std::vector<int>& values, int value) {
        values.push_back(value);
    };
    std::vector<int> values;
    append(values, 3);
    append(values, 4);
    EXPECT_EQ(values, (std::vector<int>{3, 4}));
}

struct Tracked
{
    int value = 0;
    std::array<char, 40> padding{};
};

TEST(RecyclingAllocatorTest, SharedObjectsTakeTheBlockOfTheLastFreedOne)
{
    using Allocator = RecyclingAllocator<Tracked>;
    void* firstBlock = nullptr;
    {
        auto first = std::allocate_shared<Tracked>(Allocator{});
        first->value = 1;
        firstBlock = first.get();
    }
    // The first object ended with its block and nothing was allocated since, so its memory is the
    // last freed and the first to be reused. The value 1 written there before must not show
    // through.
    auto second = std::allocate_shared<Tracked>(Allocator{});
    EXPECT_EQ(second.get(), firstBlock) << "the freed block (object and counts) is the next one handed out";
    EXPECT_EQ(second->value, 0) << "a reused block holds a newly constructed object";
    auto third = std::allocate_shared<Tracked>(Allocator{});
    EXPECT_NE(third.get(), second.get()) << "two live objects never share a block";
}

TEST(RecyclingAllocatorTest, SingleBlocksFreedOnAnyThreadAreReusedAndArraysAreNotKept)
{
    using Allocator = RecyclingAllocator<Tracked>;
    // Only raw memory is requested from here on. No Tracked object is constructed in it, and the
    // pointers serve just as addresses to compare.
    Allocator allocator;
    std::vector<Tracked*> blocks;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back(allocator.allocate(1));
    }
    // Read after the eight allocations, because those may already have used up free blocks from
    // earlier.
    const std::size_t before = Allocator::FreeBlocks();
    // The blocks are freed on another thread but must be available to this one. The join comes
    // before the count is read, so all eight are back by then.
    std::thread([&] {
        for (Tracked* block : blocks)
        {
            allocator.deallocate(block, 1);
        }
    }).join();
    EXPECT_EQ(Allocator::FreeBlocks(), before + 8);
    // Only membership is checked, not the order in which the blocks return. Afterwards the free
    // count is back at its start, so the heap supplied none of them.
    for (int i = 0; i < 8; ++i)
    {
        Tracked* block = allocator.allocate(1);
        EXPECT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end()) << "allocation " << i;
    }
    EXPECT_EQ(Allocator::FreeBlocks(), before);

    Tracked* array = allocator.allocate(3);
    allocator.deallocate(array, 3);
    EXPECT_EQ(Allocator::FreeBlocks(), before) << "arrays go back to the heap";
    // The second round handed out the same addresses again, so the old list still names the blocks
    // to give back.
    for (Tracked* block : blocks)
    {
        allocator.deallocate(block, 1);
    }
}

TEST(RingQueueTest, KeepsFirstInFirstOutAcrossWrapsAndGrowth)
{
    // The elements can only be moved, so growing the ring has to move them to the new storage.
    RingQueue<std::unique_ptr<int>> queue;
    std::vector<int> popped;
    int next = 0;
    // Pushes and pops in uneven steps, so the ring wraps and then grows while wrapped.
    const std::vector<std::pair<int, int>> steps = {{10, 7}, {12, 3}, {20, 15}, {1, 18}};
    // The size after each step is 3, 12, 17 and 0, with a peak of 32 before the pops of the third
    // step. In total 43 values go in and 43 come out.
    for (const auto& [pushes, pops] : steps)
    {
        for (int i = 0; i < pushes; ++i)
        {
            queue.push_back(std::make_unique<int>(next++));
            EXPECT_EQ(*queue.back(), next - 1);
        }
        for (int i = 0; i < pops; ++i)
        {
            popped.push_back(*queue.front());
            queue.pop_front();
        }
    }
    ASSERT_TRUE(queue.empty());
    ASSERT_EQ(popped.size(), 43u);
    // The values were numbered from 0 as they were pushed, so in first-in, first-out order each
    // one equals its position.
    for (std::size_t i = 0; i < popped.size(); ++i)
    {
        EXPECT_EQ(popped[i], static_cast<int>(i)) << "element " << i;
    }
}

TEST(RingQueueTest, PopAndClearReleaseWhatTheSlotsHeld)
{
    auto shared = std::make_shared<int>(1);
    RingQueue<std::shared_ptr<int>> queue;
    queue.push_back(shared);
    queue.push_back(shared);
    queue.push_back(shared);
    // The local pointer and the three slots make four owners. The pop must reset its slot and not
    // just step past it, or the count would stay at 4.
    EXPECT_EQ(shared.use_count(), 4);
    queue.pop_front();
    EXPECT_EQ(shared.use_count(), 3) << "a popped slot keeps nothing";
    EXPECT_EQ(queue.size(), 2u);
    queue.clear();
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_TRUE(queue.empty());
}

} // namespace
