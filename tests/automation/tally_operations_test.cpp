// The operation worker: lanes, limits, outcomes, posted tasks and stopping.

#include "automation/src/TallyOperations.h"

#include "tests/automation/automation_test_support.h"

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

using namespace Orvex::Native::Automation;
using OrvexAutomationTest::Ascii;
using Outcome = TallyOperations::Outcome;

// Upper bound for every polling wait in these tests. A wait ends as soon as its condition holds,
// so the length costs time only when a test is about to fail.
constexpr auto Generous = std::chrono::seconds(60);

// Polls the predicate on the calling thread about once a millisecond and gives up after Generous.
// A timeout is only returned, not reported, so the caller has to check the result. State that
// another thread writes must be atomic or read under its lock inside the predicate.
template <typename Predicate> bool WaitFor(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + Generous;
    while (!predicate())
    {
        // The clock is looked at only after the predicate was false, so a condition that already
        // holds is never taken for a timeout.
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A work that blocks its lane until the test opens the gate. The work holds its own
// shares of the gate's state, so a gate that goes before the worker leaves nothing
// dangling.
struct Gate
{
    // May be set once per gate. It has to stay declared before the future below, whose initializer
    // uses it.
    std::promise<void> open;
    // A shared future, so that every work made from one gate can wait on its own copy and a single
    // set_value lets them all go.
    std::shared_future<void> opened = open.get_future().share();
    std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);

    // Makes a work that reports its entry, waits for the gate and then returns a copy of the given
    // result. Once Entered() is true, the lane is known to be occupied.
    TallyOperations::Work Work(Outcome result = {})
    {
        // Copies of the members are captured instead of this, since the tests declare the gate
        // after the worker and it is therefore destroyed first.
        return [opened = opened, entered = entered, result]
        {
            *entered = true;
            // wait() and not get(): when a test ends early with the gate still shut, destroying
            // the promise makes the state ready with an error. wait() then simply returns and the
            // lane is freed, while get() would throw.
            opened.wait();
            return result;
        };
    }

    bool Entered() const { return entered->load(); }
};

// Copies the text out before the status is disposed of. The status is used up by this, so anything
// else needed from it, such as its code, has to be read first.
std::string Message(OrvexAutomationStatus status)
{
    std::string message = Ascii(status.message);
    DisposeStatus(status);
    return message;
}

// The same for the code: read first, then dispose, so that a status can be checked in one
// expression without being kept.
std::uint32_t Code(OrvexAutomationStatus status)
{
    const std::uint32_t code = status.code;
    DisposeStatus(status);
    return code;
}

// Begins a work without a progress object and expects code 0. The check does not end the test, so
// after a refusal the returned id is not one to rely on.
std::uint64_t BeginOk(TallyOperations& worker, TallyOperations::Work work, std::uint32_t lane = 0,
                      TallyOperations::Callback completion = {})
{
    std::uint64_t id = 0;
    EXPECT_EQ(Code(worker.Begin(std::move(work), id, lane, nullptr, std::move(completion), 2'097'152)), 0u);
    return id;
}

// Polls Read until the operation is done and returns the last outcome read. Each poll also expects
// code 0, so the id must still be tracked: after a Release, Read answers with code 4 and this
// would fail. After a timeout the result can be null.
std::shared_ptr<const Outcome> WaitForOutcome(TallyOperations& worker, std::uint64_t id)
{
    std::shared_ptr<const Outcome> outcome;
    const bool finished = WaitFor(
        [&]
        {
            bool done = false;
            EXPECT_EQ(Code(worker.Read(id, done, outcome, nullptr)), 0u);
            return done;
        });
    EXPECT_TRUE(finished);
    return outcome;
}

// The first operation holds lane 1 behind the gate and seven short ones follow, which fills all
// eight places. Only a release gives a place back; finishing does not.
TEST(TallyOperations, EightTrackedOperationsMakeTheNinthBusyUntilOneIsReleased)
{
    TallyOperations worker;
    Gate gate;
    std::vector<std::uint64_t> ids;
    ids.push_back(BeginOk(worker, gate.Work(), 1));
    // Indexes 1 to 7 go to lanes 1, 2, 3, 0, 1, 2 and 3, so 1 and 5 queue behind the gated work.
    for (int index = 1; index < 8; ++index)
    {
        ids.push_back(BeginOk(
            worker, [] { return Outcome{}; }, static_cast<std::uint32_t>(index % 4)));
    }
    for (std::size_t index = 0; index < ids.size(); ++index)
    {
        // Ids start at 1 and rise by one in the order of the Begin calls, whatever the lane.
        EXPECT_EQ(ids[index], index + 1);
    }
    // Finished operations stay tracked until they are released.
    for (std::size_t index = 1; index < ids.size(); ++index)
    {
        // The operations at indexes 1 and 5 are stuck on lane 1 until the gate opens at the end,
        // and waiting for them here would run into the deadline.
        if (index % 4 != 1)
        {
            WaitForOutcome(worker, ids[index]);
        }
    }
    // An arbitrary starting value that shows a refused Begin leaves the caller's id untouched.
    std::uint64_t id = 77;
    EXPECT_EQ(Message(worker.Begin([] { return Outcome{}; }, id, 0, nullptr, {}, 1)),
              "Tally is busy. Wait for the current operation and try again.");
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(Code(worker.Release(ids[2])), 0u);
    // The new id is 9: the released id 3 is not handed out again, and the refused Begin has not
    // used up a number.
    EXPECT_EQ(BeginOk(worker, [] { return Outcome{}; }), 9u);
    gate.open.set_value();
}

// Lanes run from 0 to 3. Lane 4 is refused on an idle worker too, with the same text as a full
// one.
TEST(TallyOperations, ALaneAboveThreeIsBusy)
{
    TallyOperations worker;
    std::uint64_t id = 0;
    OrvexAutomationStatus status = worker.Begin([] { return Outcome{}; }, id, 4, nullptr, {}, 1);
    EXPECT_EQ(status.code, 1u);
    EXPECT_EQ(Message(status), "Tally is busy. Wait for the current operation and try again.");
    EXPECT_EQ(id, 0u);
}

// Follows one operation through its life: held by the gate, finished with published texts, then
// released.
TEST(TallyOperations, ReadReportsQueuedThenFinishedThenNoLongerAvailable)
{
    TallyOperations worker;
    Gate gate;
    Outcome result;
    result.message = L"done";
    // The bytes C3 A9 are the UTF-8 form of U+00E9. The published document must hold it as one
    // UTF-16 unit, which shows the text is converted and not widened byte by byte.
    result.document = "{\"a\":\"\xC3\xA9\"}";
    result.resultText = L"mapping-1";
    result.messageKey = L"key";
    result.payloadText = L"payload";
    const std::uint64_t id = BeginOk(worker, gate.Work(result));
    // These three start with values that are wrong for an unfinished operation, so the checks
    // below pass only if Read really overwrites them.
    bool done = true;
    std::shared_ptr<const Outcome> outcome = std::make_shared<Outcome>();
    std::uint32_t progress = 9;
    EXPECT_EQ(Code(worker.Read(id, done, outcome, &progress)), 0u);
    EXPECT_FALSE(done);
    EXPECT_EQ(outcome, nullptr);
    EXPECT_EQ(progress, 0u);
    gate.open.set_value();
    outcome = WaitForOutcome(worker, id);
    ASSERT_NE(outcome, nullptr);
    ASSERT_NE(outcome->published, nullptr);
    EXPECT_EQ(Ascii(outcome->published->message), "done");
    EXPECT_EQ(OrvexAutomationTest::Text(outcome->published->document), u"{\"a\":\"\u00e9\"}");
    EXPECT_EQ(Ascii(outcome->published->resultText), "mapping-1");
    EXPECT_EQ(Ascii(outcome->published->messageKey), "key");
    EXPECT_EQ(Ascii(outcome->published->payloadText), "payload");
    EXPECT_EQ(Code(worker.Release(id)), 0u);
    // A separate pointer, so that this Read cannot touch the share held in outcome, which is
    // checked again below.
    std::shared_ptr<const Outcome> after;
    OrvexAutomationStatus status = worker.Read(id, done, after, nullptr);
    EXPECT_EQ(status.code, 4u);
    EXPECT_EQ(Message(status), "This Tally operation is no longer available.");
    // The reader's share keeps the published texts alive after the release.
    EXPECT_EQ(Ascii(outcome->published->message), "done");
    // Unlike Read, Cancel and Release answer 0 for an id that is gone or was never given out, so
    // releasing twice does no harm.
    EXPECT_EQ(Code(worker.Cancel(id)), 0u);
    EXPECT_EQ(Code(worker.Release(id)), 0u);
    EXPECT_EQ(Code(worker.Release(12345)), 0u);
}

// One row: a work and what its outcome must look like. documentBytes is the size left in the
// outcome, not the size the work returned, and published tells whether the outcome has its
// published texts.
struct OutcomeCase
{
    const char* name;
    std::function<Outcome()> work;
    std::uint32_t code;
    const char* message;
    std::size_t documentBytes;
    bool published;
};

// The limit is 16'777'216 bytes, which is 16 MiB: that size passes with code 0, while one byte
// more gives code 7 and an emptied document. A throwing work also becomes code 7 with a text of
// its own. The byte FF cannot occur in UTF-8, so that outcome keeps its message and its one byte
// but has nothing published.
TEST(TallyOperations, WorkResultsBecomeOutcomesWithinTheirLimits)
{
    const std::vector<OutcomeCase> cases = {
        {"throws", []() -> Outcome { throw std::runtime_error("x"); }, 7,
         "The Tally operation could not be completed. Try again.", 0, true},
        {"document at the limit",
         []
         {
             Outcome outcome;
             outcome.document.assign(16'777'216, 'a');
             return outcome;
         },
         0, "", 16'777'216, true},
        {"document past the limit",
         []
         {
             Outcome outcome;
             outcome.document.assign(16'777'217, 'a');
             return outcome;
         },
         7, "There is too much Tally data to display. Reduce the number of mappings.", 0, true},
        {"document not UTF-8",
         []
         {
             Outcome outcome;
             outcome.message = L"kept";
             outcome.document = "\xFF";
             return outcome;
         },
         7, "kept", 1, false},
    };
    TallyOperations worker;
    for (const OutcomeCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::uint64_t id = BeginOk(worker, entry.work);
        const std::shared_ptr<const Outcome> outcome = WaitForOutcome(worker, id);
        ASSERT_NE(outcome, nullptr);
        EXPECT_EQ(outcome->code, entry.code);
        // Narrowing character by character is enough here because the expected messages are plain
        // ASCII.
        EXPECT_EQ(std::string(outcome->message.begin(), outcome->message.end()), entry.message);
        EXPECT_EQ(outcome->document.size(), entry.documentBytes);
        EXPECT_EQ(outcome->published != nullptr, entry.published);
        // Without the release each row would keep one of the eight tracked places.
        worker.Release(id);
    }
}

// Two operations share lane 1 and the first is held, so the second must wait although the other
// lanes keep finishing work begun after it.
TEST(TallyOperations, OneLaneRunsInBeginOrderWhileOtherLanesRunAtOnce)
{
    TallyOperations worker;
    Gate gate;
    std::atomic<bool> secondOnLaneOneRan{false};
    const std::uint64_t first = BeginOk(worker, gate.Work(), 1);
    const std::uint64_t second = BeginOk(
        worker,
        [&]
        {
            secondOnLaneOneRan = true;
            return Outcome{};
        },
        1);
    // Until the gated work has been entered, lane 1 is not proven to be held and the check on the
    // second one would mean little.
    ASSERT_TRUE(WaitFor([&] { return gate.Entered(); }));
    // Lanes 0, 2 and 3 finish while lane 1 is held.
    for (std::uint32_t lane : {0u, 2u, 3u})
    {
        const std::uint64_t id = BeginOk(
            worker, [] { return Outcome{}; }, lane);
        EXPECT_NE(WaitForOutcome(worker, id), nullptr);
        worker.Release(id);
    }
    EXPECT_FALSE(secondOnLaneOneRan);
    gate.open.set_value();
    WaitForOutcome(worker, second);
    EXPECT_TRUE(secondOnLaneOneRan);
    worker.Release(first);
    worker.Release(second);
}

// Both operations are on lane 2, one inside its work and one still queued. Releasing the queued
// one takes away its run, and releasing the running one lets the work end but drops its
// completion.
TEST(TallyOperations, AReleasedQueuedOperationNeverRunsAndARunningOneDropsItsOutcomeAndCompletion)
{
    TallyOperations worker;
    Gate gate;
    std::atomic<int> completions{0};
    std::atomic<bool> queuedRan{false};
    const std::uint64_t running = BeginOk(worker, gate.Work(), 2, [&] { ++completions; });
    const std::uint64_t queued = BeginOk(
        worker,
        [&]
        {
            queuedRan = true;
            return Outcome{};
        },
        2, [&] { ++completions; });
    // The first must be running before the releases, or both would be released while queued and
    // the running case would go untested.
    ASSERT_TRUE(WaitFor([&] { return gate.Entered(); }));
    worker.Release(queued);
    worker.Release(running);
    gate.open.set_value();
    // A later operation on the same lane runs once the held one has finished.
    const std::uint64_t later = BeginOk(
        worker, [] { return Outcome{}; }, 2);
    // Serves as a barrier: a lane keeps its order, so by now the queued work and both completions
    // would have happened if they were going to.
    WaitForOutcome(worker, later);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(completions, 0);
}

// The held work sits on lane 0, where posted tasks run too, so everything posted here stays queued
// until the gate opens.
TEST(TallyOperations, PostedTasksOfOneKeyKeepOnlyTheNewestAndTheQueueHoldsFiveHundredTwelve)
{
    TallyOperations worker;
    Gate gate;
    const std::uint64_t blocker = BeginOk(worker, gate.Work());
    ASSERT_TRUE(WaitFor([&] { return gate.Entered(); }));
    std::mutex mutex;
    std::vector<std::string> ran;
    // Makes a task that notes its name. The name is captured by value because the parameter is
    // gone when the task runs; the list and its mutex are shared by reference.
    const auto record = [&](std::string name)
    {
        return [&, name]
        {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    };
    // pulse-b replaces pulse-a and pulse-c replaces pulse-b, each going to the back of the queue.
    // Tasks with an empty key never replace each other, and "pulse:70" is a different key from
    // "pulse:7" because the whole key counts.
    EXPECT_TRUE(worker.Post(record("pulse-a"), L"pulse:7", 0));
    EXPECT_TRUE(worker.Post(record("plain-1"), L"", 0));
    EXPECT_TRUE(worker.Post(record("pulse-b"), L"pulse:7", 0));
    EXPECT_TRUE(worker.Post(record("other"), L"pulse:70", 0));
    EXPECT_TRUE(worker.Post(record("plain-2"), L"", 0));
    EXPECT_TRUE(worker.Post(record("pulse-c"), L"pulse:7", 0));
    // Four tasks are queued: the replaced ones of "pulse:7" no longer count.
    for (int index = 4; index < 512; ++index)
    {
        // Adds 508 tasks to the four, which makes 512. They record nothing, so they cannot disturb
        // the order checked below.
        ASSERT_TRUE(worker.Post([] {}, L"", 60'000));
    }
    // The 513th task is refused.
    EXPECT_FALSE(worker.Post([] {}, L"", 0));
    gate.open.set_value();
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::lock_guard lock(mutex);
            return ran.size() == 4;
        }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<std::string>{"plain-1", "other", "plain-2", "pulse-c"}));
    worker.Release(blocker);
}

// Lane 0 shares its time between operations and posted tasks. With one operation and 20 tasks
// waiting, eight tasks run, then the operation, then the other twelve.
TEST(TallyOperations, AJobWaitingOnLaneZeroRunsAfterAtMostEightDueTasks)
{
    TallyOperations worker;
    Gate gate;
    const std::uint64_t blocker = BeginOk(worker, gate.Work());
    ASSERT_TRUE(WaitFor([&] { return gate.Entered(); }));
    std::mutex mutex;
    std::vector<int> order;
    const std::uint64_t waiting = BeginOk(worker,
                                          [&]
                                          {
                                              std::lock_guard lock(mutex);
                                              // -1 marks the operation, as the tasks note 0 to 19.
                                              order.push_back(-1);
                                              return Outcome{};
                                          });
    for (int index = 0; index < 20; ++index)
    {
        ASSERT_TRUE(worker.Post(
            [&, index]
            {
                std::lock_guard lock(mutex);
                order.push_back(index);
            },
            L"", 0));
    }
    gate.open.set_value();
    WaitForOutcome(worker, waiting);
    // The operation finishes while tasks are still left, so its outcome alone does not mean that
    // the list has all 21 entries.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            std::lock_guard lock(mutex);
            return order.size() == 21;
        }));
    std::lock_guard lock(mutex);
    const auto job = std::find(order.begin(), order.end(), -1);
    // Index 8 means that exactly eight tasks came before the operation.
    EXPECT_EQ(job - order.begin(), 8);
    worker.Release(blocker);
    worker.Release(waiting);
}

// The task throws a standard exception and the completion throws a plain int, so the worker must
// catch any type for the count to reach 2 and the lane to live on.
TEST(TallyOperations, FailuresOfTasksAndCompletionsAreCountedAndTheWorkerGoesOn)
{
    TallyOperations worker;
    std::atomic<bool> after{false};
    ASSERT_TRUE(worker.Post([] { throw std::runtime_error("task"); }, L"", 0));
    const std::uint64_t id = BeginOk(
        worker, [] { return Outcome{}; }, 0, [] { throw 3; });
    // The outcome is visible before its completion runs on the same lane, so the
    // task that shows the worker went on is posted after it: it runs once the
    // throwing completion is over.
    WaitForOutcome(worker, id);
    ASSERT_TRUE(worker.Post([&] { after = true; }, L"", 0));
    ASSERT_TRUE(WaitFor([&] { return after.load(); }));
    EXPECT_EQ(worker.SwallowedFailureCount(), 2u);
}

// Stop meets one running and one queued operation on lane 3. The running one is asked to cancel,
// and the queued one never runs but still gets its completion.
TEST(TallyOperations, StopEndsQueuedOperationsThroughTheirCompletionAndRefusesNewWork)
{
    TallyOperations worker;
    std::atomic<int> periodicRuns{0};
    std::atomic<int> finalRuns{0};
    // The first callback runs without any operation or task being given to the worker; the second
    // runs once, as part of Stop.
    worker.Configure([&] { ++periodicRuns; }, [&] { ++finalRuns; });
    ASSERT_TRUE(WaitFor([&] { return periodicRuns.load() > 0; }));

    // The running work stops early once it sees the cancel flag Stop sets.
    auto progress = std::make_shared<TallyOperations::Progress>();
    std::atomic<bool> entered{false};
    std::uint64_t running = 0;
    // Begin is called directly because BeginOk passes no progress object, and the work needs one
    // to see the cancel request.
    ASSERT_EQ(Code(worker.Begin(
                  [&, progress]
                  {
                      entered = true;
                      WaitFor([&] { return progress->cancelRequested.load(); });
                      return Outcome{};
                  },
                  running, 3, progress, {}, 1)),
              0u);
    // Makes sure that lane 3 is taken, so the next operation is still queued when Stop is called.
    ASSERT_TRUE(WaitFor([&] { return entered.load(); }));
    std::atomic<bool> queuedRan{false};
    std::atomic<int> queuedCompletions{0};
    BeginOk(
        worker,
        [&]
        {
            queuedRan = true;
            return Outcome{};
        },
        3, [&] { ++queuedCompletions; });

    // The checks after this do not poll: by the time Stop returns, the completion of the queued
    // operation and the final callback must have run.
    worker.Stop();
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(queuedCompletions, 1);
    EXPECT_EQ(finalRuns, 1);
    std::uint64_t id = 0;
    EXPECT_EQ(Message(worker.Begin([] { return Outcome{}; }, id, 0, nullptr, {}, 1)),
              "Tally is busy. Wait for the current operation and try again.");
    EXPECT_FALSE(worker.Post([] {}, L"", 0));
    // A second Stop is allowed and must not repeat the completion or the final callback.
    worker.Stop();
    EXPECT_EQ(queuedCompletions, 1);
    EXPECT_EQ(finalRuns, 1);
}

// The test's own thread must answer false and a work on lane 2 true, so the answer covers more
// than the thread of lane 0.
TEST(TallyOperations, TheWorkersKnowTheirOwnThreads)
{
    TallyOperations worker;
    EXPECT_FALSE(worker.IsWorkerThread());
    std::atomic<bool> onWorker{false};
    const std::uint64_t id = BeginOk(
        worker,
        [&]
        {
            onWorker = worker.IsWorkerThread();
            return Outcome{};
        },
        2);
    WaitForOutcome(worker, id);
    EXPECT_TRUE(onWorker);
}

} // namespace
