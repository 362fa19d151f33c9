/*
 * Exercises the worker queue of the marking coordinator without any real marks: tasks are small
 * lambdas handed to Dispatch, and the tests watch their results, their order and the diagnostics
 * counters. The first flag of Dispatch makes the caller wait for the task; the second lets the
 * call pick up a failure left behind by an earlier task nobody waited for. Drain and Block use
 * these flags to bring the worker to a known point, either idle or held inside a task, so that the
 * tests need no sleeps.
 */
#include "runtime/output/OutputMarkingCoordinator.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"
#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::Testing::FailsWith;
using Core::Testing::Succeeds;

// The expected message key when the coordinator is not running, either before Start or once Stop
// has begun.
constexpr wchar_t kUnavailable[] = L"native.741f2fb984ca87a3";
// The expected message key when a caller that does not wait finds the queue full.
constexpr wchar_t kFull[] = L"native.3d4c21c32b74a903";

// Passed to Dispatch as a task of its own; its message key lets a test recognise this failure when
// a later call returns it.
CoreResult Failed()
{
    return Core::Localization::Failure(CoreErrorCode::InvalidState, L"native.f73819234109a2bb");
}

// Each test gets its own coordinator, which stays stopped until the test calls Start.
class MarkingCoordinatorQueueTest : public testing::Test
{
protected:
    MarkingCoordinatorQueueTest()
        : core_([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                [](const Core::SourceDefinitionRecord&) { return std::uint32_t{0}; })
    {
    }

    void Start() { ASSERT_TRUE(Succeeds(coordinator_.Start(&core_))); }

    // Waits until every earlier task ran, without touching the pending failure.
    void Drain()
    {
        // Tasks run in the order they were queued, so waiting for this one means the earlier ones
        // are done. It does not collect, so a failure they left is still there for the test to
        // observe.
        ASSERT_TRUE(Succeeds(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, false)));
    }

    // Holds the worker inside a task until Release.
    void Block()
    {
        // The task holds its own shared copies of both latches, so they stay alive for as long as
        // the worker uses them.
        auto started = std::make_shared<std::latch>(1);
        ASSERT_TRUE(Succeeds(coordinator_.Dispatch(
            [started, release = release_]
            {
                started->count_down();
                release->wait();
                return Core::CoreOk();
            },
            false, true)));
        // Returns only when the worker is inside the task. The task has then left the queue, which
        // makes the queue depth exact for the tests that fill it.
        started->wait();
    }
    // A std::latch works once and must not be counted below zero, so a test may call Block and
    // Release one time each.
    void Release() { release_->count_down(); }

    // Never opened: the coordinator only needs it bound.
    Core::CoreSession core_;
    // Declared after core_ and therefore destroyed before it, because it is started with a pointer
    // to that session.
    OutputMarkingCoordinator coordinator_;
    std::shared_ptr<std::latch> release_ = std::make_shared<std::latch>(1);
};

TEST_F(MarkingCoordinatorQueueTest, StartAndStopFollowTheirLifecycle)
{
    // Stopping a coordinator that never started is a successful no-op.
    EXPECT_TRUE(Succeeds(coordinator_.Stop()));
    EXPECT_TRUE(FailsWith(coordinator_.Start(nullptr), CoreErrorCode::InvalidArgument, L"native.75b1d4797bd9f68d"));
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true), CoreErrorCode::NotOpen,
                          kUnavailable));
    Start();
    // A second Start while running is refused, and the running worker carries on for the steps
    // below.
    EXPECT_TRUE(FailsWith(coordinator_.Start(&core_), CoreErrorCode::InvalidState, L"native.ce60e9ac0d2a8f79"));

    // An unawaited failure still waiting becomes the result of the first Stop only.
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch(Failed, false, true)));
    Drain();
    EXPECT_TRUE(FailsWith(coordinator_.Stop(), CoreErrorCode::InvalidState, L"native.f73819234109a2bb"));
    EXPECT_TRUE(Succeeds(coordinator_.Stop()));

    // A new run starts with fresh counters and no pending failure.
    Start();
    EXPECT_EQ(coordinator_.Diagnostics().processedCount, 0u);
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch([] { return Core::CoreOk(); }, false, true)));
    Drain();
    EXPECT_NE(coordinator_.Diagnostics().workerThread, 0u);
    // Two tasks: the one dispatched above and the one Drain queues itself.
    EXPECT_EQ(coordinator_.Diagnostics().processedCount, 2u);
    EXPECT_TRUE(Succeeds(coordinator_.Stop()));
}

TEST_F(MarkingCoordinatorQueueTest, AnUnawaitedFailureReachesTheNextCallOnce)
{
    Start();
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch(Failed, false, true)));
    Drain();
    // This call does nothing wrong; it reports the failure of the earlier task and clears it, so
    // the dispatch after the next Drain succeeds.
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([] { return Core::CoreOk(); }, false, true),
                          CoreErrorCode::InvalidState, L"native.f73819234109a2bb"));
    Drain();
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch([] { return Core::CoreOk(); }, false, true)));

    // An awaited task that collects returns the earlier failure and clears it.
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch(Failed, false, true)));
    // No Drain is needed in between: the failing task is ahead in the queue and has run by the
    // time the awaited one answers.
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true), CoreErrorCode::InvalidState,
                          L"native.f73819234109a2bb"));
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true)));
    EXPECT_TRUE(Succeeds(coordinator_.Stop()));
    // Two tasks failed, and passing their failures on to later calls adds nothing to the count.
    // The counters can still be read after Stop.
    EXPECT_EQ(coordinator_.Diagnostics().failedCount, 2u);
}

TEST_F(MarkingCoordinatorQueueTest, ATaskThatThrowsFailsAsAnUnsavedMark)
{
    Start();
    // The exception must not escape the worker thread, where it would end the process; it becomes
    // a StorageFailed result for the waiting caller.
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([]() -> CoreResult { throw std::runtime_error("disk"); }, true, true),
                          CoreErrorCode::StorageFailed, L"native.470d87ec93570bfd"));
    // Shows that the worker survived, and that a failure already handed to its waiting caller does
    // not stay pending for the next one.
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true)));
}

TEST_F(MarkingCoordinatorQueueTest, AFullQueueRefusesWhoDoesNotWaitAndHoldsBackWhoWaits)
{
    Start();
    // The held task no longer occupies a queue slot, so exactly kQueueLimit further tasks fit.
    Block();
    std::atomic<int> ran = 0;
    for (std::size_t i = 0; i < OutputMarkingCoordinator::kQueueLimit; ++i)
    {
        ASSERT_TRUE(Succeeds(coordinator_.Dispatch(
            [&ran]
            {
                ++ran;
                return Core::CoreOk();
            },
            false, true)));
    }
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([] { return Core::CoreOk(); }, false, true),
                          CoreErrorCode::StorageFailed, kFull));
    // The refused task never ran, but losing it still counts as a failure.
    EXPECT_EQ(coordinator_.Diagnostics().failedCount, 1u);
    EXPECT_EQ(coordinator_.Diagnostics().queueDepth, OutputMarkingCoordinator::kQueueLimit);

    // The waiting producer gets in once the worker takes an item, after all of them.
    int seenByWaiter = -1;
    // Needs its own thread, since Dispatch blocks here. Whether it reaches the queue before or
    // after Release, it is behind the counting tasks and sees all of them done. It also collects,
    // so its success shows that the refusal above left no pending failure.
    std::future<CoreResult> waiter = std::async(std::launch::async,
                                                [&]
                                                {
                                                    return coordinator_.Dispatch(
                                                        [&]
                                                        {
                                                            seenByWaiter = ran.load();
                                                            return Core::CoreOk();
                                                        },
                                                        true, true);
                                                });
    Release();
    EXPECT_TRUE(Succeeds(waiter.get()));
    // Reading the plain int is fine here because waiter.get() returns only after the task has
    // written it.
    EXPECT_EQ(seenByWaiter, static_cast<int>(OutputMarkingCoordinator::kQueueLimit));
    // The waiting producer did not push the queue past its limit.
    EXPECT_EQ(coordinator_.Diagnostics().maxQueueDepth, OutputMarkingCoordinator::kQueueLimit);
}

TEST_F(MarkingCoordinatorQueueTest, QueuedTasksRunBeforeStopAndLaterOnesAreRefused)
{
    Start();
    Block();
    std::atomic<int> ran = 0;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(Succeeds(coordinator_.Dispatch(
            [&ran]
            {
                ++ran;
                return Core::CoreOk();
            },
            false, true)));
    }
    // Stop waits for the worker, which is still held, so it has to run on another thread while
    // this one releases the worker later.
    std::future<CoreResult> stopped = std::async(std::launch::async, [this] { return coordinator_.Stop(); });
    // Once Stop has begun, new work is refused even while the worker is still busy.
    while (coordinator_.Dispatch([] { return Core::CoreOk(); }, false, false).Succeeded())
    {
        std::this_thread::yield();
    }
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([] { return Core::CoreOk(); }, true, true), CoreErrorCode::NotOpen,
                          kUnavailable));
    // Only now may the worker go on, so the refusal above was seen while queued work was still
    // outstanding.
    Release();
    EXPECT_TRUE(Succeeds(stopped.get()));
    // The three tasks accepted before Stop were run, not dropped.
    EXPECT_EQ(ran.load(), 3);
}

TEST_F(MarkingCoordinatorQueueTest, AnOperationCalledFromATaskRunsDirectly)
{
    Start();
    // Awaiting ToggleManual from inside a task would block forever if it queued.
    EXPECT_TRUE(FailsWith(coordinator_.Dispatch([this] { return coordinator_.ToggleManual(L"", L""); }, true, true),
                          CoreErrorCode::InvalidArgument, L"native.f292e3464cb1f7e4"));
    // An empty configuration list is valid, so this covers a call from inside a task that
    // succeeds, next to the failing one above.
    EXPECT_TRUE(Succeeds(coordinator_.Dispatch([this] { return coordinator_.Configure({}); }, true, true)));
}

} // namespace
} // namespace Orvex::Native::Output
