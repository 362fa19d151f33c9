/*
 * Checks how a fixed number of download slots is handed out: grants follow the queue order, a
 * stopped or withdrawn entry leaves the queue, and a lease gives its slot back once. The helper
 * runs a download on its own thread, which acquires a slot and holds the lease until the test lets
 * it go, reporting through lists guarded by one mutex and condition variable. The tests read those
 * lists together with the slot counters. The slots object has to outlive the helper, whose
 * destructor joins the threads.
 */
#include "browser-common/OBrowserDownloadSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{

using Orvex::Native::Core::OBrowser::DownloadSlots;
using namespace std::chrono_literals;

// Runs one download per id on its own thread: each asks for a slot and records the
// order of the grants; the test ends a grant by releasing that id's lease.
class Downloads
{
public:
    explicit Downloads(DownloadSlots& slots) : slots_(slots) {}

    // The flags are set before the join because a thread that holds a lease waits for its flag and
    // does not watch its stop token; joining first would hang. Clearing the map destroys the
    // jthreads, which request a stop and join, and that stop ends the threads still waiting in
    // Acquire.
    ~Downloads()
    {
        {
            std::lock_guard guard(mutex_);
            for (auto& [id, release] : release_)
            {
                release = true;
            }
        }
        changed_.notify_all();
        threads_.clear();
    }

    // Queues the id first, as the session does before starting the worker.
    void Start(std::uint64_t id)
    {
        slots_.Enqueue(id);
        {
            std::lock_guard guard(mutex_);
            // The flag exists before the thread starts, so the thread finds it false when it
            // begins to wait.
            release_[id] = false;
        }
        threads_.emplace(id, std::jthread([this, id](std::stop_token stop) {
                             // The lease is declared before the lock, so on exit the mutex is
                             // released first and the slot afterwards.
                             DownloadSlots::Lease lease = slots_.Acquire(id, stop);
                             std::unique_lock guard(mutex_);
                             if (!lease)
                             {
                                 stopped_.push_back(id);
                                 changed_.notify_all();
                                 return;
                             }
                             granted_.push_back(id);
                             changed_.notify_all();
                             changed_.wait(guard, [&] { return release_[id]; });
                         }));
    }

    void Finish(std::uint64_t id)
    {
        {
            std::lock_guard guard(mutex_);
            release_[id] = true;
        }
        changed_.notify_all();
        // Erasing joins the thread, so its lease is gone by the time Finish returns.
        threads_.erase(id);
    }

    void Stop(std::uint64_t id) { threads_.at(id).request_stop(); }

    // Waits until `count` grants happened (or two seconds passed) and returns them.
    std::vector<std::uint64_t> GrantsAfter(std::size_t count)
    {
        std::unique_lock guard(mutex_);
        // After a timeout the list is shorter than asked for, so callers check its size before
        // they index into it.
        changed_.wait_for(guard, 2s, [&] { return granted_.size() >= count; });
        return granted_;
    }

    std::vector<std::uint64_t> StoppedAfter(std::size_t count)
    {
        std::unique_lock guard(mutex_);
        changed_.wait_for(guard, 2s, [&] { return stopped_.size() >= count; });
        return stopped_;
    }

private:
    DownloadSlots& slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, bool> release_;
    std::vector<std::uint64_t> granted_;
    std::vector<std::uint64_t> stopped_;
    std::map<std::uint64_t, std::jthread> threads_;
};

std::set<std::uint64_t> FirstThree(const std::vector<std::uint64_t>& grants)
{
    // The clamp keeps a short list, such as two grants after a timeout, from moving the iterator
    // past the end.
    return std::set<std::uint64_t>(grants.begin(), grants.begin() + std::min<std::size_t>(grants.size(), 3));
}

TEST(OBrowserDownloadSlots, ThreeRunAtOnceAndTheOthersFollowInQueueOrder)
{
    DownloadSlots slots(3);
    Downloads downloads(slots);
    for (std::uint64_t id = 1; id <= 5; ++id)
    {
        downloads.Start(id);
    }
    // The first three run at once, so their grants may be written down in any order.
    EXPECT_EQ(FirstThree(downloads.GrantsAfter(3)), (std::set<std::uint64_t>{1, 2, 3}));
    // Three grants are already recorded, so the next call returns at once; the pause gives a
    // wrongly granted fourth download time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(downloads.GrantsAfter(3).size(), 3u) << "a fourth download ran while three held slots";
    EXPECT_EQ(slots.Active(), 3u);

    // The slot of 2 goes to 4, the older of the waiting 4 and 5, and index 3 holds that fourth
    // grant.
    downloads.Finish(2);
    ASSERT_EQ(downloads.GrantsAfter(4).size(), 4u);
    EXPECT_EQ(downloads.GrantsAfter(4)[3], 4u);
    downloads.Finish(1);
    ASSERT_EQ(downloads.GrantsAfter(5).size(), 5u);
    EXPECT_EQ(downloads.GrantsAfter(5)[4], 5u);
    EXPECT_EQ(slots.Waiting(), 0u);
}

TEST(OBrowserDownloadSlots, AStoppedWaiterLeavesTheQueueAndTheNextBecomesTheFront)
{
    DownloadSlots slots(3);
    Downloads downloads(slots);
    for (std::uint64_t id = 1; id <= 5; ++id)
    {
        downloads.Start(id);
    }
    EXPECT_EQ(FirstThree(downloads.GrantsAfter(3)), (std::set<std::uint64_t>{1, 2, 3}));
    // With 1, 2 and 3 running, the queue is 4, 5. Stopping 4 leaves 5 as the one waiter, so the
    // slot that 3 gives back goes to 5.
    downloads.Stop(4);
    EXPECT_EQ(downloads.StoppedAfter(1), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(slots.Waiting(), 1u);

    downloads.Finish(3);
    ASSERT_EQ(downloads.GrantsAfter(4).size(), 4u);
    EXPECT_EQ(downloads.GrantsAfter(4)[3], 5u);
    EXPECT_EQ(slots.Active(), 3u);
}

TEST(OBrowserDownloadSlots, AFreeSlotWaitsForTheOlderDownloadAtTheFront)
{
    DownloadSlots slots(3);
    slots.Enqueue(7);
    slots.Enqueue(8);
    std::optional<DownloadSlots::Lease> younger;
    // Nobody acquires 7, so 8 has to wait behind it although three slots are free. The optional is
    // declared before the thread, so it outlives the thread's write.
    std::jthread waiter([&](std::stop_token stop) { younger.emplace(slots.Acquire(8, stop)); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(slots.Active(), 0u) << "the younger download overtook the older one";

    // Withdrawing the older one wakes the younger one, which is now the front.
    slots.Withdraw(7);
    waiter.join();
    ASSERT_TRUE(younger.has_value());
    EXPECT_TRUE(static_cast<bool>(*younger));
    EXPECT_EQ(slots.Active(), 1u);
    younger.reset();
    EXPECT_EQ(slots.Active(), 0u);
}

TEST(OBrowserDownloadSlots, AStopBeforeTheWaitGivesNoSlotEvenWhenOneIsFree)
{
    DownloadSlots slots(3);
    slots.Enqueue(1);
    std::stop_source stop;
    stop.request_stop();
    // The id is at the front and slots are free, so the stop is the one reason for an empty lease;
    // the queue entry has to go as well.
    DownloadSlots::Lease lease = slots.Acquire(1, stop.get_token());
    EXPECT_FALSE(static_cast<bool>(lease));
    EXPECT_EQ(slots.Active(), 0u);
    EXPECT_EQ(slots.Waiting(), 0u);
}

TEST(OBrowserDownloadSlots, AMovedLeaseGivesItsSlotBackOnce)
{
    DownloadSlots slots(1);
    slots.Enqueue(1);
    DownloadSlots::Lease first = slots.Acquire(1, {});
    DownloadSlots::Lease second = std::move(first);
    EXPECT_FALSE(static_cast<bool>(first));
    EXPECT_EQ(slots.Active(), 1u);
    // Assigning an empty lease gives up the slot held by the target. Both leases are empty
    // afterwards, so their destructors have nothing to return.
    second = DownloadSlots::Lease();
    EXPECT_EQ(slots.Active(), 0u);
}

} // namespace
