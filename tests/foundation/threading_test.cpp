/*
 * Exercises a thread wrapper that signals and joins its worker, the token through which the worker
 * sees the signal, and a shared-pointer holder used from several threads. The thread tests mostly
 * run a polling loop that writes what it saw into a record; as destruction and assignment join
 * before they return, the flags can be checked right afterwards. The holder tests cover plain
 * replacement, the moment the old object is released, and reads that race with writes. Workers
 * hold references to locals of the test, so those locals must be declared before the thread
 * object.
 */
#include "foundation/threading/AtomicSharedPtr.h"
#include "foundation/threading/JoiningThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{

using Orvex::Native::Core::Threading::AtomicSharedPtr;
using Orvex::Native::Core::Threading::JoiningThread;
using Orvex::Native::Core::Threading::StopToken;

// What one polling worker saw. The loop gives up on its own after a bounded number
// of rounds, so a stop that never arrives shows up as `stopSeen` false, not as a hang.
struct WorkerRecord
{
    std::atomic<bool> started{false};
    std::atomic<bool> stopSeen{false};
    std::atomic<bool> finished{false};
};

// The worker keeps a reference to the record, so the caller's record has to outlive the returned
// thread.
JoiningThread StartPollingWorker(WorkerRecord& record)
{
    return JoiningThread(
        [&record](StopToken token)
        {
            record.started = true;
            // 200000 rounds of at least 50 microseconds keep the loop alive for ten seconds or
            // more, far longer than a stop should take to arrive.
            for (int round = 0; round < 200000; ++round)
            {
                if (token.StopRequested())
                {
                    record.stopSeen = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            // Set on both ways out of the loop: finished without stopSeen means that the rounds
            // ran out.
            record.finished = true;
        });
}

// A loaded machine can take a while to schedule a new thread: wait on the clock, not
// on a count of yields.
void WaitUntilStarted(const WorkerRecord& record)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!record.started && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(record.started);
}

TEST(JoiningThread, DestructionStopsThePollingWorkerAndWaitsForIt)
{
    WorkerRecord record;
    {
        JoiningThread worker = StartPollingWorker(record);
        WaitUntilStarted(record);
        EXPECT_FALSE(record.finished);
    }
    EXPECT_TRUE(record.stopSeen);
    EXPECT_TRUE(record.finished);
}

TEST(JoiningThread, MoveAssignmentStopsAndJoinsTheOldWorkerFirst)
{
    WorkerRecord first;
    WorkerRecord second;
    JoiningThread worker = StartPollingWorker(first);
    WaitUntilStarted(first);

    // The second worker is already running before the assignment touches the first, hence the
    // separate records. The first one's flags are checked without waiting, because the assignment
    // must have joined it.
    worker = StartPollingWorker(second);
    EXPECT_TRUE(first.stopSeen);
    EXPECT_TRUE(first.finished);
    WaitUntilStarted(second);
    EXPECT_FALSE(second.stopSeen);

    worker = JoiningThread();
    EXPECT_TRUE(second.stopSeen);
    EXPECT_TRUE(second.finished);
}

TEST(JoiningThread, SelfAssignmentAndMovesKeepOneRunningWorker)
{
    WorkerRecord record;
    JoiningThread worker = StartPollingWorker(record);
    WaitUntilStarted(record);

    JoiningThread& alias = worker;
    // An assignment that stopped its old worker without checking for itself would end the only
    // worker here.
    worker = std::move(alias);
    EXPECT_FALSE(record.stopSeen);

    JoiningThread moved(std::move(worker));
    {
        // The moved-from object is empty: destroying it leaves the worker running.
        JoiningThread emptied = std::move(worker);
    }
    EXPECT_FALSE(record.stopSeen);
    // This only signals. The assignment below joins, and so makes finished certain by the time it
    // is checked.
    moved.RequestStop();
    moved = JoiningThread();
    EXPECT_TRUE(record.stopSeen);
    EXPECT_TRUE(record.finished);
}

TEST(JoiningThread, RequestStopWakesAWorkerWaitingOnItsOwnerCondition)
{
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> leftLoop{false};
    JoiningThread worker(
        [&](StopToken token)
        {
            std::unique_lock lock(mutex);
            // Bounded: a missed wake-up ends in a failed expectation, not a hang.
            wake.wait_for(lock, std::chrono::seconds(30), [&] { return token.StopRequested(); });
            leftLoop = token.StopRequested();
        });
    {
        // Holding the mutex keeps the stop from falling between the worker's check of the
        // predicate and its going to sleep. The notification could otherwise be lost in that gap,
        // and the worker would sleep out its 30 seconds.
        std::lock_guard lock(mutex);
        worker.RequestStop();
    }
    wake.notify_all();
    worker = JoiningThread();
    EXPECT_TRUE(leftLoop);
}

TEST(StopToken, WithoutAFlagNeverReportsAStop)
{
    const StopToken token;
    EXPECT_FALSE(token.StopRequested());
    JoiningThread empty;
    empty.RequestStop(); // nothing to stop, nothing to join
}

TEST(AtomicSharedPtr, ExchangeAndStoreReplaceThePointer)
{
    AtomicSharedPtr<int> shared(std::make_shared<int>(1));
    EXPECT_EQ(*shared.load(), 1);
    const std::shared_ptr<int> previous = shared.exchange(std::make_shared<int>(2), std::memory_order_relaxed);
    EXPECT_EQ(*previous, 1);
    shared.store(std::make_shared<int>(3), std::memory_order_release);
    EXPECT_EQ(*shared.load(), 3);
    shared.store(nullptr);
    EXPECT_EQ(shared.load(), nullptr);
}

// Reads the holder while being destroyed: if `store` released the old pointer while
// still holding the holder's internal lock, this would never return.
struct ReadsHolderOnDestruction
{
    AtomicSharedPtr<ReadsHolderOnDestruction>* holder = nullptr;
    bool* sawReplacement = nullptr;
    int value = 0;
    ~ReadsHolderOnDestruction()
    {
        // The holder must already show the new state when the old object dies. After a store of
        // nullptr there is no current object, hence the null check.
        const auto current = holder->load();
        *sawReplacement = current != nullptr && current->value == 2;
    }
};

TEST(AtomicSharedPtr, StoreReleasesTheOldPointerAfterTheExchange)
{
    bool sawReplacement = false;
    AtomicSharedPtr<ReadsHolderOnDestruction> holder;
    auto first = std::make_shared<ReadsHolderOnDestruction>();
    first->holder = &holder;
    first->sawReplacement = &sawReplacement;
    first->value = 1;
    // Moving leaves the holder with the last reference, so the next store runs the destructor at
    // once.
    holder.store(std::move(first));

    auto second = std::make_shared<ReadsHolderOnDestruction>();
    // The second object dies when the holder is cleared and then reports false, so it gets a flag
    // of its own.
    bool ignored = false;
    second->holder = &holder;
    second->sawReplacement = &ignored;
    second->value = 2;
    holder.store(std::move(second));
    EXPECT_TRUE(sawReplacement);

    // The second object reads the holder once more when the holder itself is cleared.
    holder.store(nullptr);
}

TEST(AtomicSharedPtr, ConcurrentReadersAlwaysSeeACompleteValue)
{
    struct Pair
    {
        int a;
        int b;
    };
    AtomicSharedPtr<Pair> shared(std::make_shared<Pair>(Pair{0, 0}));
    std::atomic<int> torn{0};
    {
        // Leaving this scope destroys the vector and joins the workers, so torn is final when it
        // is read.
        std::vector<JoiningThread> threads;
        for (int writer = 0; writer < 2; ++writer)
        {
            // writer is captured by value because the loop changes it while the thread runs.
            threads.emplace_back(
                [&, writer](StopToken)
                {
                    for (int round = 1; round <= 20000; ++round)
                    {
                        // The writers never share a value: round 3 gives 6 for writer 0 and 7 for
                        // writer 1.
                        const int value = round * 2 + writer;
                        if (round % 2 == 0)
                        {
                            shared.store(std::make_shared<Pair>(Pair{value, -value}));
                        }
                        else
                        {
                            shared.exchange(std::make_shared<Pair>(Pair{value, -value}));
                        }
                    }
                });
        }
        for (int reader = 0; reader < 2; ++reader)
        {
            threads.emplace_back(
                [&](StopToken)
                {
                    for (int round = 0; round < 20000; ++round)
                    {
                        // The holder starts filled and no writer stores null, so the pointer needs
                        // no check.
                        const auto current = shared.load();
                        if (current->a != -current->b)
                        {
                            ++torn;
                        }
                    }
                });
        }
    }
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
