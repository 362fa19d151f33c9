/*
 * Runs the render thread's frame timing, work queues, failure handling and shutdown on a virtual
 * clock, so that the tests decide how much time passes. A typical test starts the thread, waits
 * for frame 1, lets the loop block on the clock, advances it by a chosen number of intervals and
 * then compares frame numbers and Snapshot() counters. Frame callbacks and queued items run on the
 * render thread while the assertions run on the test thread, so shared data needs a lock, an
 * atomic or a wait that follows the last write. Real-time waits only keep a broken test from
 * hanging.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/RenderThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Orvex::Native::Graphics::FrameIntervalNanoseconds;
using Orvex::Native::Graphics::GraphicsException;
using Orvex::Native::Graphics::RenderThread;
using Orvex::Native::Graphics::VirtualRenderThreadClock;

constexpr const char* kRateMessage = "Graphics frame-rate contract requires a non-zero numerator and denominator.";
// 1,000,000,000 / 60 is 16,666,666.67, cut down to whole nanoseconds. Products of this constant
// are what the deadlines below are made of.
constexpr std::int64_t kInterval60 = 16'666'666;
constexpr std::int64_t kLongWait = 20'000;

// Only GraphicsException is caught. Another exception type passes through to the test and fails
// it, so a matching message also proves the type.
template <typename F> std::string MessageOf(F&& call)
{
    try
    {
        call();
    }
    catch (const GraphicsException& error)
    {
        return error.what();
    }
    return "";
}

// Waits (on real time, without a limit that matters) until the render thread blocks on
// its virtual clock, so the test knows every earlier step has run.
void WaitUntilIdle(VirtualRenderThreadClock& clock)
{
    while (!clock.HasWaiter())
    {
        std::this_thread::yield();
    }
}

TEST(FrameInterval, ConvertsRationalRatesAndRefusesZeroIntervals)
{
    // 1,000,000,000 * 1001 / 30000 is 33,366,666.67; the fraction is dropped, not rounded.
    EXPECT_EQ(FrameIntervalNanoseconds(30000, 1001), 33'366'666);
    EXPECT_EQ(FrameIntervalNanoseconds(60, 1), 16'666'666);
    EXPECT_EQ(FrameIntervalNanoseconds(1, 1), 1'000'000'000);
    EXPECT_EQ(MessageOf([] { FrameIntervalNanoseconds(0, 1); }), kRateMessage);
    EXPECT_EQ(MessageOf([] { FrameIntervalNanoseconds(60, 0); }), kRateMessage);
    // A rate of more than one frame per nanosecond would give interval 0, read as stopped.
    EXPECT_EQ(MessageOf([] { FrameIntervalNanoseconds(4294967295u, 1); }), kRateMessage);
    // One nanosecond is the shortest interval that is accepted.
    EXPECT_EQ(FrameIntervalNanoseconds(1'000'000'000u, 1), 1);
}

TEST(GraphicsException, KeepsTheLowBitsOfTheNativeErrorAndTheKind)
{
    const GraphicsException error("Pool busy.", 0x1'0000'0010LL, Orvex::Native::Graphics::GraphicsFailureKind::Busy);
    EXPECT_STREQ(error.what(), "Pool busy.");
    // 0x100000010 cut to its low 32 bits is 0x10, which is 16. A value that fits, such as -1
    // below, keeps its sign.
    EXPECT_EQ(error.NativeError(), 16);
    EXPECT_EQ(error.Kind(), Orvex::Native::Graphics::GraphicsFailureKind::Busy);
    EXPECT_EQ(GraphicsException("x", -1).NativeError(), -1);
}

TEST(RenderThread, RefusesBadConstructionAndRatesBeforeAnythingChanges)
{
    EXPECT_EQ(MessageOf([] { RenderThread thread(0); }),
              "Graphics render thread synchronous work timeout must be positive.");
    RenderThread thread(30000);
    // The callback is valid here, so the rate is the only ground for refusal. The failed Start
    // must not leave the thread half started, which the calls further down rely on.
    EXPECT_EQ(MessageOf([&] { thread.Start(0, 1, [](std::uint64_t) {}, nullptr); }), kRateMessage);
    EXPECT_EQ(MessageOf([&] { thread.Start(4294967295u, 1, [](std::uint64_t) {}, nullptr); }), kRateMessage);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(MessageOf([&] { thread.Start(60, 1, nullptr, nullptr); }),
              "Graphics render thread requires a render callback.");
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(MessageOf([&] { thread.SetFrameRate(60, 1); }),
              "Graphics render thread is not accepting frame-rate changes.");
    EXPECT_EQ(MessageOf([&] { thread.Post([] {}); }), "Graphics render thread is not accepting work.");
    // Waiting on a thread that does not run answers at once.
    EXPECT_TRUE(thread.WaitForFrame(5, kLongWait, {}));
    // The two waits answer differently: WaitForFrame returns true when waiting has no more point,
    // WaitForPublishedFrame only when the frame was really published.
    EXPECT_FALSE(thread.WaitForPublishedFrame(5, kLongWait));
    // Stop is accepted without a successful Start, and again after another Stop.
    thread.Stop();
    thread.Stop();
}

class VirtualRenderThread : public ::testing::Test
{
protected:
    // Shared with the thread, so a test can move the time that the loop reads.
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    // The large timeout keeps synchronous calls from expiring in these tests; the timeout test
    // builds its own thread with 1.
    RenderThread thread{30000, clock};
    std::mutex mutex;
    std::vector<std::uint64_t> frames;

    // Called from the frame callback on the render thread, while Frames() is called from the test
    // thread. The lock covers both.
    void RecordFrame(std::uint64_t number)
    {
        std::lock_guard guard(mutex);
        frames.push_back(number);
    }
    std::vector<std::uint64_t> Frames()
    {
        // The returned copy is made before the guard is released, so the caller can compare it
        // while the render thread goes on recording.
        std::lock_guard guard(mutex);
        return frames;
    }
    // Advances to the next deadline and waits until that frame was published.
    void NextFrame(std::int64_t advance, std::uint64_t expectPublished)
    {
        // Advancing while the previous frame is still in its callback would be counted as that
        // frame's render time.
        WaitUntilIdle(*clock);
        clock->Advance(advance);
        ASSERT_TRUE(thread.WaitForPublishedFrame(expectPublished, kLongWait));
    }
    // Advances by `toDeadline`, then lets the frame start `delay` after that: the delay
    // runs as posted work taken together with the due frame. The render thread is held
    // in one item while the clock reaches the deadline and the delaying item queues.
    void DelayedFrame(std::int64_t toDeadline, std::int64_t delay, std::uint64_t expectPublished)
    {
        // The posted item refers to these locals. The wait for the published frame at the end
        // keeps them alive until the item has run.
        std::promise<void> release;
        std::atomic<bool> holding{false};
        WaitUntilIdle(*clock);
        thread.Post(
            [&]
            {
                holding = true;
                release.get_future().wait();
            });
        // Without this wait the clock could reach the deadline while the holding item is still
        // queued. The loop might then take it together with the due frame, and the frame would
        // start without the delay.
        while (!holding)
        {
            std::this_thread::yield();
        }
        clock->Advance(toDeadline);
        thread.Post([this, delay] { clock->Advance(delay); });
        release.set_value();
        ASSERT_TRUE(thread.WaitForPublishedFrame(expectPublished, kLongWait));
    }
};

TEST_F(VirtualRenderThread, SkipsTheSlotsALongFrameOverran)
{
    thread.Start(60, 1, [this](std::uint64_t number) {
        RecordFrame(number);
        if (number == 1)
        {
            // Frame 1 starts at 0 and ends at 2.5 intervals, past the deadlines of frames 2 and 3
            // at 1 and 2 intervals.
            clock->Advance(kInterval60 * 5 / 2);
        }
    },
                 nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // RenderedFrames() follows the frame numbers, skipped ones included, so it is 3 after one
    // callback. The renderedFrames field of the snapshot counts callbacks that ran.
    EXPECT_EQ(thread.RenderedFrames(), 3u);
    // From 2.5 intervals half an interval more reaches the deadline at 3, which belongs to frame
    // 4.
    NextFrame(kInterval60 / 2, 4);
    EXPECT_EQ(Frames(), (std::vector<std::uint64_t>{1, 4}));
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.skippedFrames, 2u);
    EXPECT_EQ(snapshot.lateFrames, 0u);
    EXPECT_EQ(snapshot.renderedFrames, 2u);
    EXPECT_EQ(snapshot.maxRenderNanoseconds, static_cast<std::uint64_t>(kInterval60 * 5 / 2));
    // Frame 4 does not move the clock, so its render time is 0, while the maximum still comes from
    // frame 1.
    EXPECT_EQ(snapshot.lastRenderNanoseconds, 0u);
}

TEST_F(VirtualRenderThread, CountsALateStartAndNumbersTheFrameBySlot)
{
    thread.Start(60, 1, [this](std::uint64_t number) { RecordFrame(number); }, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // Frame 2 is due at 1 interval but starts at 2.5. That is more than a whole interval late, so
    // number 2 is skipped and the frame takes 3, whose deadline was at 2.
    DelayedFrame(kInterval60, kInterval60 * 3 / 2, 3);
    const auto late = thread.Snapshot();
    EXPECT_EQ(late.lateFrames, 1u);
    EXPECT_EQ(late.skippedFrames, 1u);
    // 0.9 intervals late: the next number, nothing skipped.
    DelayedFrame(kInterval60 / 2, kInterval60 * 9 / 10, 4);
    // Frame 4 was due at 3 intervals and began at 3.9, less than one interval late, so it kept its
    // number.
    EXPECT_EQ(Frames(), (std::vector<std::uint64_t>{1, 3, 4}));
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.lateFrames, 1u);
    EXPECT_EQ(snapshot.skippedFrames, 1u);
}

TEST_F(VirtualRenderThread, AStartExactlyOneIntervalAfterItsDeadlineIsNotLate)
{
    thread.Start(
        60, 1, [this](std::uint64_t number) { RecordFrame(number); }, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // The frame keeps its own slot; it ends on the next deadline, and that slot is the
    // one skipped.
    DelayedFrame(kInterval60, kInterval60, 2);
    EXPECT_EQ(Frames(), (std::vector<std::uint64_t>{1, 2}));
    // Frame 2 was due at 1 interval and ran at 2, which is also the deadline of frame 3. That slot
    // is used up without a callback, so the counter stands at 3.
    EXPECT_EQ(thread.RenderedFrames(), 3u);
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.lateFrames, 0u);
    EXPECT_EQ(snapshot.skippedFrames, 1u);
    // One nanosecond more is late and skips the slot ahead of the frame.
    DelayedFrame(kInterval60, kInterval60 + 1, 5);
    // Frame 4 was due at 3 intervals, but the start came at 4 intervals and 1 nanosecond. Number 4
    // was dropped and the frame took 5, due at 4 intervals.
    EXPECT_EQ(Frames(), (std::vector<std::uint64_t>{1, 2, 5}));
    EXPECT_EQ(thread.Snapshot().lateFrames, 1u);
}

TEST_F(VirtualRenderThread, ADueFrameTakesEightPostedItemsAheadOfItAndOtherwiseOneAtATime)
{
    std::atomic<int> ran{0};
    std::vector<int> ranBeforeFrame;
    thread.Start(
        60, 1,
        [&](std::uint64_t)
        {
            std::lock_guard guard(mutex);
            ranBeforeFrame.push_back(ran.load());
        },
        nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    WaitUntilIdle(*clock);
    // Everything is queued from the render thread itself, so the loop finds the whole
    // queue at once. The first item takes the clock to the deadline: taken alone, it
    // leaves the counting items to the due frame's batch.
    thread.Post(
        [&]
        {
            // No frame is due yet when this item is reached, so the loop takes it by itself. After
            // it the frame is due with twelve counting items waiting.
            thread.Post([this] { clock->Advance(kInterval60); });
            for (int i = 0; i < 12; ++i)
            {
                thread.Post([&] { ++ran; });
            }
        });
    ASSERT_TRUE(thread.WaitForPublishedFrame(2, kLongWait));
    // Queued behind the rest, so it returns once every item ran.
    thread.ExecuteAndWait([] {}, false);
    EXPECT_EQ(ran, 12);
    std::lock_guard guard(mutex);
    // Frame 1 ran before any item. Frame 2 ran after eight of the twelve, so a long queue cannot
    // hold a due frame back for good; the other four ran afterwards.
    EXPECT_EQ(ranBeforeFrame, (std::vector<int>{0, 8}));
}

TEST_F(VirtualRenderThread, RunsKeyedWorkInKeyOrderBeforeTheNextFrame)
{
    std::vector<std::string> order;
    thread.Start(60, 1, [&](std::uint64_t number) { order.push_back("frame " + std::to_string(number)); },
                 nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // Posting from inside one item on the render thread means that no frame can start between the
    // posts.
    thread.ExecuteAndWait([&] {
        for (std::uint64_t key : {7u, 3u, 5u})
        {
            thread.PostLatest(key, [&order, key] { order.push_back("key " + std::to_string(key)); });
        }
        // A replacement before the frame: only the newest function of key 5 runs.
        thread.PostLatest(5, [&order] { order.push_back("key 5 newest"); });
    },
                          false);
    NextFrame(kInterval60, 2);
    // The list needs no lock: its writers run on the render thread, the test has waited for frame
    // 2, and no further frame is due until the clock moves. The keys were posted as 7, 3, 5 and
    // ran in ascending order.
    EXPECT_EQ(order, (std::vector<std::string>{"frame 1", "key 3", "key 5 newest", "key 7", "frame 2"}));
    const auto snapshot = thread.Snapshot();
    // Three first posts and one replacement make 4, of which 3 functions ran.
    EXPECT_EQ(snapshot.latestWorkPosts, 4u);
    EXPECT_EQ(snapshot.latestWorkReplacements, 1u);
    EXPECT_EQ(snapshot.latestWorkApplied, 3u);
}

TEST_F(VirtualRenderThread, BoundsThePostedAndKeyedQueues)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    thread.Start(60, 1, [](std::uint64_t) {}, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // Block the render thread inside one posted item so the queue fills.
    std::atomic<bool> blocking{false};
    thread.Post([&] {
        blocking = true;
        released.wait();
    });
    // The blocking item must have left the queue first. If it still took a place, the last of the
    // 256 posts below would be refused.
    while (!blocking)
    {
        std::this_thread::yield();
    }
    for (int i = 0; i < 256; ++i)
    {
        thread.Post([] {});
    }
    EXPECT_EQ(MessageOf([&] { thread.Post([] {}); }), "Graphics render thread work queue is full.");
    for (std::uint64_t key = 0; key < 512; ++key)
    {
        thread.PostLatest(key, [] {});
    }
    // Key 100 is already pending, so its function is replaced and no new entry is needed even
    // though the queue is full. Key 512 would be entry 513.
    EXPECT_NO_THROW(thread.PostLatest(100, [] {}));
    EXPECT_EQ(MessageOf([&] { thread.PostLatest(512, [] {}); }),
              "Graphics render thread latest-work queue is full.");
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.rejectedWork, 2u);
    EXPECT_EQ(snapshot.queuedWork, 256u);
    EXPECT_EQ(snapshot.pendingLatestWork, 512u);
    // Both queues count together: 256 posted and 512 keyed items.
    EXPECT_EQ(snapshot.peakPendingWork, 768u);
    // Stop while the thread is still held: every queued item is discarded unrun.
    std::thread stopper([&] { thread.Stop(); });
    // Stop must have taken effect before the held item is released. Otherwise the loop could run
    // some of the queued items and the count of cancelled ones would fall short. Stop has its own
    // thread so that this one can do the release.
    while (thread.IsRunning())
    {
        std::this_thread::yield();
    }
    release.set_value();
    stopper.join();
    // The held item was already running, so it is not among the 768.
    EXPECT_EQ(thread.Snapshot().cancelledWork, 256u + 512u);
}

TEST_F(VirtualRenderThread, StopsOnTheFirstFailureAndHandsItToLaterCallers)
{
    thread.Start(60, 1, [](std::uint64_t) {}, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    thread.Post([] { throw GraphicsException("Work broke.", 5); });
    // Returns once the failure is recorded, long before frame 100.
    EXPECT_TRUE(thread.WaitForFrame(100, kLongWait, {}));
    EXPECT_FALSE(thread.IsRunning());
    // Both ways of posting hand out the recorded failure, whereas SetFrameRate answers with its
    // own refusal.
    EXPECT_EQ(MessageOf([&] { thread.Post([] {}); }), "Work broke.");
    EXPECT_EQ(MessageOf([&] { thread.PostLatest(1, [] {}); }), "Work broke.");
    EXPECT_EQ(MessageOf([&] { thread.SetFrameRate(30, 1); }),
              "Graphics render thread is not accepting frame-rate changes.");
    // Across these tests the kind is 0 without a failure, 1 for a posted item, 2 for a synchronous
    // timeout, 3 for keyed work and 4 for the frame callback.
    EXPECT_EQ(thread.Snapshot().failureKind, 1);
    thread.Stop();
    // Start clears the failure.
    thread.Start(30, 1, [](std::uint64_t) {}, nullptr);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Snapshot().failureKind, 0);
}

TEST_F(VirtualRenderThread, ClassifiesFrameAndKeyedFailures)
{
    thread.Start(60, 1, [](std::uint64_t number) {
        if (number == 2)
        {
            throw GraphicsException("Frame broke.");
        }
    },
                 nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    WaitUntilIdle(*clock);
    clock->Advance(kInterval60);
    // Frame 100 is far out of reach with one interval of time, so only the recorded failure can
    // end this wait.
    EXPECT_TRUE(thread.WaitForFrame(100, kLongWait, {}));
    thread.Stop();
    // The kind outlives Stop; it is Start that resets it.
    EXPECT_EQ(thread.Snapshot().failureKind, 4);

    int ran = 0;
    thread.Start(60, 1, [](std::uint64_t) {}, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    thread.ExecuteAndWait([&] {
        // Key 1 comes before key 2, so its failure must keep the second function from running. The
        // later check that ran is 0 depends on this order.
        thread.PostLatest(1, [] { throw GraphicsException("Keyed broke."); });
        thread.PostLatest(2, [&] { ++ran; });
    },
                          false);
    WaitUntilIdle(*clock);
    clock->Advance(kInterval60);
    EXPECT_TRUE(thread.WaitForFrame(100, kLongWait, {}));
    thread.Stop();
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.failureKind, 3);
    EXPECT_EQ(snapshot.latestWorkFailures, 1u);
    EXPECT_EQ(ran, 0);
}

TEST_F(VirtualRenderThread, GatesFramesOnThePresentationTime)
{
    std::atomic<bool> present{false};
    thread.Start(60, 1, [this](std::uint64_t number) { RecordFrame(number); }, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // Installed after frame 1, so that frame is not gated. The return value says whether there is
    // a time to present, and the argument receives it.
    thread.SetPresentationTimeProvider([&](std::uint64_t& stamp) {
        stamp = 5'000'000'000ULL;
        return present.load();
    });
    WaitUntilIdle(*clock);
    clock->Advance(kInterval60);
    WaitUntilIdle(*clock);
    // An interval without a presentation time uses up no frame number, so the next frame is 2
    // although two intervals have passed.
    EXPECT_EQ(thread.RenderedFrames(), 1u);
    EXPECT_EQ(thread.Snapshot().renderedFrames, 1u);
    present = true;
    clock->Advance(kInterval60);
    ASSERT_TRUE(thread.WaitForPublishedFrame(2, kLongWait));
    // The published time is the provider's stamp, not the virtual clock, which has moved by just
    // two intervals.
    EXPECT_EQ(thread.PublishedFrameMonotonicNanoseconds(), 5'000'000'000ULL);
    // The same time stamp again is not newer than the published one: no frame.
    clock->Advance(kInterval60);
    WaitUntilIdle(*clock);
    EXPECT_EQ(thread.Snapshot().renderedFrames, 2u);
    EXPECT_EQ(Frames(), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(VirtualRenderThread, ChangesRateAndRefusesTheZeroInterval)
{
    thread.Start(60, 1, [this](std::uint64_t number) { RecordFrame(number); }, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    EXPECT_EQ(MessageOf([&] { thread.SetFrameRate(4294967295u, 1); }), kRateMessage);
    EXPECT_EQ(MessageOf([&] { thread.SetFrameRate(30, 0); }), kRateMessage);
    // Both refused rates leave the running interval as it was.
    EXPECT_EQ(thread.FrameInterval(), kInterval60);
    thread.SetFrameRate(30, 1);
    EXPECT_EQ(thread.FrameInterval(), 33'333'333);
    EXPECT_EQ(MessageOf([&] { thread.Start(60, 1, [](std::uint64_t) {}, nullptr); }),
              "Graphics render thread is already running.");
    thread.Stop();
    // An interval of 0 stands for a stopped thread, which is why a rate that truncates to 0 has to
    // be refused.
    EXPECT_EQ(thread.FrameInterval(), 0);
}

TEST_F(VirtualRenderThread, RunsSynchronousWorkInlineOnTheRenderThread)
{
    std::atomic<int> inlineRuns{0};
    thread.Start(60, 1, [&](std::uint64_t) {
        // On the render thread itself the work must run at once. If it were queued, the thread
        // would wait for an item that only it can run.
        thread.ExecuteAndWait([&] { ++inlineRuns; }, true);
    },
                 nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    EXPECT_EQ(inlineRuns, 1);
    int value = 0;
    // From another thread the call returns after the work has run, so value can be a plain int.
    thread.ExecuteAndWait([&] { value = 42; }, true);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(MessageOf([&] { thread.ExecuteAndWait([] { throw GraphicsException("Sync broke."); }, false); }),
              "Sync broke.");
    // A synchronous failure reaches only its caller; the thread runs on.
    EXPECT_TRUE(thread.IsRunning());
}

TEST_F(VirtualRenderThread, StopReleasesAQueuedSynchronousCaller)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocking{false};
    std::atomic<bool> exitRan{false};
    thread.Start(60, 1, [](std::uint64_t) {}, [&] { exitRan = true; });
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    thread.Post([&] {
        blocking = true;
        released.wait();
    });
    while (!blocking)
    {
        std::this_thread::yield();
    }
    auto waiter = std::async(std::launch::async,
                             [&] { return MessageOf([&] { thread.ExecuteAndWait([] {}, false); }); });
    // The blocking item has left the queue, so a count above 0 means the synchronous one has
    // arrived. If Stop came first, the call would be refused instead of cancelled.
    while (thread.Snapshot().queuedWork == 0)
    {
        std::this_thread::yield();
    }
    std::thread stopper([&] { thread.Stop(); });
    // The caller must be freed while the render thread is still held, so this comes before the
    // release.
    EXPECT_EQ(waiter.get(), "Graphics render thread work was canceled before execution.");
    release.set_value();
    stopper.join();
    // The exit callback passed to Start has run by the time Stop returns.
    EXPECT_TRUE(exitRan);
}

TEST_F(VirtualRenderThread, StopReleasesASynchronousCallerWhoseItemWasAlreadyTaken)
{
    thread.Start(60, 1, [](std::uint64_t) {}, nullptr);
    ASSERT_TRUE(thread.WaitForPublishedFrame(1, kLongWait));
    // Hold the thread in one item while a due frame's batch queues behind it: a plain
    // item that will block, then a synchronous one.
    std::promise<void> releaseHold;
    std::promise<void> releaseFirst;
    std::atomic<bool> holding{false};
    std::atomic<bool> first{false};
    WaitUntilIdle(*clock);
    thread.Post([&] {
        holding = true;
        releaseHold.get_future().wait();
    });
    while (!holding)
    {
        std::this_thread::yield();
    }
    // With the frame due, the loop will take several items in one batch instead of one, so both
    // items posted below leave the queue together.
    clock->Advance(kInterval60);
    thread.Post([&] {
        first = true;
        releaseFirst.get_future().wait();
    });
    auto waiter = std::async(std::launch::async,
                             [&] { return MessageOf([&] { thread.ExecuteAndWait([] {}, false); }); });
    while (thread.Snapshot().queuedWork < 2)
    {
        std::this_thread::yield();
    }
    releaseHold.set_value();
    // Once the first item runs, the synchronous one is no longer in the queue, so cancelling what
    // is queued would not reach its caller.
    while (!first)
    {
        std::this_thread::yield();
    }
    // Both items are in the loop's batch now; stop, then let the first return.
    std::thread stopper([&] { thread.Stop(); });
    // The first item may return only after the stop is visible. Otherwise the loop could go on to
    // the synchronous item and run it, and the caller would get no error.
    while (thread.IsRunning())
    {
        std::this_thread::yield();
    }
    releaseFirst.set_value();
    EXPECT_EQ(waiter.get(), "Graphics render thread work was canceled before execution.");
    stopper.join();
}

TEST(RenderThreadTimeout, CancelsAQueuedItemThatTimedOut)
{
    auto clock = std::make_shared<VirtualRenderThreadClock>();
    RenderThread thread(1, clock);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocking{false};
    thread.Start(60, 1, [](std::uint64_t) {}, nullptr);
    thread.Post([&] {
        blocking = true;
        released.wait();
    });
    while (!blocking)
    {
        std::this_thread::yield();
    }
    bool ran = false;
    // The render thread is held, so the item cannot start before the timeout of 1 runs out. It
    // must be cancelled then, because it refers to locals of a caller that has stopped waiting.
    EXPECT_EQ(MessageOf([&] { thread.ExecuteAndWait([&] { ran = true; }, false); }),
              "Graphics render thread work timed out.");
    release.set_value();
    const auto snapshot = thread.Snapshot();
    EXPECT_EQ(snapshot.synchronousWorkTimeouts, 1u);
    // The timeout is recorded as a failure kind, yet unlike a failing posted item it does not end
    // the thread.
    EXPECT_EQ(snapshot.failureKind, 2);
    EXPECT_EQ(snapshot.cancelledWork, 1u);
    // The item was still queued: the thread keeps running.
    EXPECT_TRUE(thread.IsRunning());
    thread.Stop();
    // Read after Stop, when the render thread can no longer write it.
    EXPECT_FALSE(ran);
}

} // namespace
