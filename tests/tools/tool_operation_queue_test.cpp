/*
 * Runs a ToolOperationQueue against the live runtime of the lifecycle fixture and checks which
 * jobs it accepts, in what order they run and how each one ends. Job functions run away from the
 * test's own thread, so gates hold them at known points and a recording journal reports how far
 * the queue has got. A typical test enqueues gated jobs, waits until one is known to be running,
 * cancels or adds something, opens the gate and then reads the recorded completion. Waiting in
 * that order matters, since a job that is still queued is cancelled, ordered and reported
 * differently from one that has started.
 */
#include "tools/src/ToolOperationQueue.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace std::chrono_literals;

// Generous: the waits end as soon as the event happens.
constexpr auto eventBound = 60s;

// Holds job functions until opened.
class Gate
{
public:
    // There is no way to close a gate again, so a Wait that comes after Open returns at once and
    // the two sides may arrive in either order. All waiters are woken because several jobs can
    // share one gate.
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers both a spurious wake-up and a gate opened before the wait began.
        // Unlike the journal's waits this one has no time limit, so a gate that is never opened
        // hangs its waiter.
        changed.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

// Stands between the queue, which records from its own threads, and the test body, which waits.
// One mutex guards all the lists, and each record notifies the condition variable so that a waiter
// checks its predicate again.
class RecordingJournal : public ToolQueueJournal
{
public:
    struct Completion
    {
        ToolProgress progress;
        ToolJobResult result;
    };

    void RecordAccepted(const ToolProgress& progress) override
    {
        std::lock_guard lock(mutex);
        accepted.push_back(progress);
        changed.notify_all();
    }
    void RecordProgress(const ToolProgress& progress) override
    {
        std::lock_guard lock(mutex);
        progressed.push_back(progress);
        lastProgress[progress.jobId] = progress;
        // Running ids get a list of their own because lastProgress is overwritten by later states:
        // a job that started and finished before the test looked would no longer show as running
        // there. An id is added again for each further report made while running, which is
        // harmless as WaitRunning only asks whether it is present.
        if (progress.state == ToolJobState::Running)
        {
            runningIds.push_back(progress.jobId);
        }
        changed.notify_all();
    }
    void RecordCompleted(const ToolProgress& progress, const ToolJobResult& result) override
    {
        std::lock_guard lock(mutex);
        // The job's matching progress record comes first.
        const auto last = lastProgress.find(progress.jobId);
        // An EXPECT records the failure and carries on, where an ASSERT would leave the method
        // before the completion is stored and keep the waiting test blocked until its time limit.
        // The check that follows keeps the missing entry from being dereferenced.
        EXPECT_NE(last, lastProgress.end());
        if (last != lastProgress.end())
        {
            EXPECT_EQ(last->second.state, progress.state);
            EXPECT_EQ(last->second.message, progress.message);
        }
        completed.push_back({progress, result});
        changed.notify_all();
    }

    // The completion of `jobId`, once it arrives.
    std::optional<Completion> WaitCompleted(std::uint64_t jobId)
    {
        std::unique_lock lock(mutex);
        std::optional<Completion> found;
        // The predicate runs under the lock and copies the match out, so the caller's value stays
        // valid while the list grows. If the time runs out, `found` is still empty, which is why
        // callers assert on it before reading it.
        changed.wait_for(lock, eventBound,
                         [&]
                         {
                             for (const auto& completion : completed)
                             {
                                 if (completion.progress.jobId == jobId)
                                 {
                                     found = completion;
                                     return true;
                                 }
                             }
                             return false;
                         });
        return found;
    }

    bool WaitRunning(std::uint64_t jobId)
    {
        std::unique_lock lock(mutex);
        // Returns the predicate's last value, so false means the time ran out. True means the job
        // was recorded as running at some point, not that it still is.
        return changed.wait_for(lock, eventBound,
                                [&]
                                { return std::find(runningIds.begin(), runningIds.end(), jobId) != runningIds.end(); });
    }

    // The order is that in which completions were recorded, which the priority test compares
    // directly.
    std::vector<std::uint64_t> CompletedIds()
    {
        std::lock_guard lock(mutex);
        std::vector<std::uint64_t> ids;
        for (const auto& completion : completed)
        {
            ids.push_back(completion.progress.jobId);
        }
        return ids;
    }

    // Public so that tests can read the lists themselves. Such a direct read takes no lock, so it
    // belongs after the jobs concerned have completed or the queue has drained.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<ToolProgress> accepted;
    std::vector<ToolProgress> progressed;
    std::vector<std::uint64_t> runningIds;
    std::map<std::uint64_t, ToolProgress> lastProgress;
    std::vector<Completion> completed;
};

// Builds a descriptor the queue accepts, so that a test can spoil one field at a time. The label
// has to be non-empty, and `size` keeps the value the type gives it, since the queue refuses a job
// when either is wrong.
ToolJobDescriptor Job(std::uint64_t id, ToolJobKind kind = ToolJobKind::MediaProcessing, std::uint32_t priority = 0)
{
    ToolJobDescriptor descriptor;
    descriptor.jobId = id;
    descriptor.kind = kind;
    descriptor.priority = priority;
    descriptor.label = L"Media processing";
    return descriptor;
}

// State and message are captured by value because the function runs after this call has returned.
ToolJobFunction Returns(ToolJobState state, std::wstring message = {})
{
    return [state, message](ToolJobExecution&) { return MakeToolJobResult(state, message); };
}

// `entered` is opened before the wait, which tells the test that the function itself has been
// reached and not just that the job was accepted. The function ignores its execution object, so
// cancelling does not end it early; only the gate does.
ToolJobFunction Blocks(Gate& gate, ToolJobState state = ToolJobState::Succeeded, Gate* entered = nullptr)
{
    return [&gate, state, entered](ToolJobExecution&)
    {
        if (entered != nullptr)
        {
            entered->Open();
        }
        gate.Wait();
        return MakeToolJobResult(state, L"");
    };
}

OrvexRuntimeQuiescence Quiescence(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeQuiescence quiescence{};
    quiescence.size = sizeof(quiescence);
    EXPECT_EQ(OrvexLifecycleTest::Code(orvex_runtime_get_quiescence(runtime, &quiescence)), 0u);
    return quiescence;
}

class ToolOperationQueueTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    std::unique_ptr<ToolOperationQueue> MakeQueue(std::uint32_t capacity = 16)
    {
        ToolStatus status;
        auto queue = ToolOperationQueue::Create({runtime, capacity, &journal}, status);
        EXPECT_EQ(status.code, ToolStatusCode::Ok) << status.message;
        return queue;
    }

    // The queue is given a plain pointer to this journal. As a fixture member it is destroyed
    // after the queue, which is a local of the test body.
    RecordingJournal journal;
};

TEST_F(ToolOperationQueueTest, CreationNeedsCapacityAJournalAndARuntime)
{
    ToolStatus status;
    EXPECT_EQ(ToolOperationQueue::Create({runtime, 0, &journal}, status), nullptr);
    EXPECT_EQ(status.message, L"Tool queue capacity must be greater than zero.");
    EXPECT_EQ(ToolOperationQueue::Create({runtime, 2, nullptr}, status), nullptr);
    EXPECT_EQ(status.message, L"Tool queue journal is unavailable.");
    // The handles have a zero id, a zero generation, and the real id and generation with kind 4.
    // Creation refuses each by its shape alone; a well-formed handle to no live runtime gets
    // through, as the last test shows.
    for (const OrvexRuntimeHandle handle : {OrvexRuntimeHandle{0, 1, 1, 0}, OrvexRuntimeHandle{1, 0, 1, 0},
                                            OrvexRuntimeHandle{runtime.id, runtime.generation, 4, 0}})
    {
        EXPECT_EQ(ToolOperationQueue::Create({handle, 2, &journal}, status), nullptr);
        EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
        EXPECT_EQ(status.message, L"Tool queue requires an active session.");
    }
}

TEST_F(ToolOperationQueueTest, RefusesMalformedJobs)
{
    auto queue = MakeQueue();
    auto wrongSize = Job(1);
    wrongSize.size = 40;
    auto noLabel = Job(1);
    noLabel.label.clear();
    // Each descriptor breaks one rule: id zero, kind 5 or 11, which are not known kinds, no label,
    // or a size of 40.
    for (const auto& descriptor :
         {Job(0), Job(1, static_cast<ToolJobKind>(5)), Job(1, static_cast<ToolJobKind>(11)), noLabel, wrongSize})
    {
        EXPECT_EQ(queue->Enqueue(descriptor, Returns(ToolJobState::Succeeded)).code, ToolStatusCode::InvalidArgument);
    }
    EXPECT_EQ(queue->Enqueue(Job(1), {}).code, ToolStatusCode::InvalidArgument);
    // A refused job leaves no trace, neither in the snapshot nor as an accepted record in the
    // journal.
    EXPECT_TRUE(queue->Snapshot().empty());
    EXPECT_TRUE(journal.accepted.empty());
}

TEST_F(ToolOperationQueueTest, CapacityLeavesRoomForPrioritisedControlJobs)
{
    auto queue = MakeQueue(2);
    Gate gate;
    ASSERT_EQ(queue->Enqueue(Job(1), Blocks(gate)).code, ToolStatusCode::Ok);
    ASSERT_EQ(queue->Enqueue(Job(2), Blocks(gate)).code, ToolStatusCode::Ok);
    auto refused = queue->Enqueue(Job(3), Blocks(gate));
    EXPECT_EQ(refused.code, ToolStatusCode::Busy);
    EXPECT_EQ(refused.message, L"Tool queue capacity has been reached.");
    // Being a control job is not enough to pass a full queue; with priority 0 it is refused like
    // the media job.
    EXPECT_EQ(queue->Enqueue(Job(3, ToolJobKind::Control, 0), Blocks(gate)).code, ToolStatusCode::Busy);

    // With capacity 2 already used up, eight control jobs of priority 1, ids 10 to 17, still get
    // in. The loop leaves `id` at 18, which is the one refused next, and the snapshot then holds 2
    // + 8 = 10 jobs.
    std::uint64_t id = 10;
    for (; id < 18; ++id)
    {
        ASSERT_EQ(queue->Enqueue(Job(id, ToolJobKind::Control, 1), Blocks(gate)).code, ToolStatusCode::Ok) << id;
    }
    EXPECT_EQ(queue->Enqueue(Job(id, ToolJobKind::Control, 1), Blocks(gate)).code, ToolStatusCode::Busy);
    EXPECT_EQ(queue->Snapshot().size(), 10u);
    gate.Open();
    for (std::uint64_t done = 10; done < 18; ++done)
    {
        ASSERT_TRUE(journal.WaitCompleted(done)) << done;
    }
}

TEST_F(ToolOperationQueueTest, HigherPriorityRunsFirstAndEqualPrioritiesInArrivalOrder)
{
    auto queue = MakeQueue();
    Gate gate;
    ASSERT_EQ(queue->Enqueue(Job(1), Blocks(gate)).code, ToolStatusCode::Ok);
    // Job 1 must be running before the others arrive. Were it still queued, jobs 4 and 5 with
    // their higher priority could start ahead of it.
    ASSERT_TRUE(journal.WaitRunning(1));
    ASSERT_EQ(queue->Enqueue(Job(2), Returns(ToolJobState::Succeeded)).code, ToolStatusCode::Ok);
    ASSERT_EQ(queue->Enqueue(Job(3), Returns(ToolJobState::Succeeded)).code, ToolStatusCode::Ok);
    ASSERT_EQ(queue->Enqueue(Job(4, ToolJobKind::ImageEditing, 1), Returns(ToolJobState::Succeeded)).code,
              ToolStatusCode::Ok);
    ASSERT_EQ(queue->Enqueue(Job(5, ToolJobKind::Transcription, 1), Returns(ToolJobState::Succeeded)).code,
              ToolStatusCode::Ok);
    gate.Open();
    // Job 3 has the lowest priority and came last among its equals, so once it completes the other
    // four are recorded too. Arrival order was 1, 2, 3, 4, 5; priority 1 lifts 4 and 5 over 2 and
    // 3, although their kinds differ.
    ASSERT_TRUE(journal.WaitCompleted(3));
    EXPECT_EQ(journal.CompletedIds(), (std::vector<std::uint64_t>{1, 4, 5, 2, 3}));
}

TEST_F(ToolOperationQueueTest, ControlJobsRunBesideALongMediaJobInsideRuntimeOperations)
{
    auto queue = MakeQueue();
    Gate gate;
    Gate entered;
    ASSERT_EQ(queue->Enqueue(Job(1), Blocks(gate, ToolJobState::Succeeded, &entered)).code, ToolStatusCode::Ok);
    entered.Wait();
    // The running job holds a runtime operation open.
    EXPECT_EQ(Quiescence(runtime).openOperations, 1u);

    ASSERT_EQ(queue->Enqueue(Job(2, ToolJobKind::Control), Returns(ToolJobState::Succeeded, L"Done.")).code,
              ToolStatusCode::Ok);
    const auto control = journal.WaitCompleted(2);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->result.state, ToolJobState::Succeeded);
    EXPECT_EQ(control->progress.percent, 100u);
    EXPECT_EQ(control->progress.message, L"Done.");
    // Job 2 is the only completion while job 1 still sits at its gate, so the control job did not
    // wait for the media job.
    EXPECT_EQ(journal.CompletedIds(), (std::vector<std::uint64_t>{2}));

    gate.Open();
    ASSERT_TRUE(journal.WaitCompleted(1));
    // Draining before the count is read makes sure the job's runtime operation has ended, and not
    // merely that its completion was recorded.
    queue->ShutdownAndDrain();
    EXPECT_EQ(Quiescence(runtime).openOperations, 0u);
}

TEST_F(ToolOperationQueueTest, ResultsFollowCancellationAndTheStateAJobReturns)
{
    auto queue = MakeQueue();
    // The first two fields are what the test does, the last two what the queue must report for it.
    struct Case
    {
        ToolJobState returned;
        bool cancel;
        ToolJobState state;
        std::wstring_view message;
    };
    // A cancel request turns a returned success into Canceled but leaves a failure as it is.
    // Running and Queued are no way for a job to end, so returning either of them counts as a
    // failure.
    const Case cases[] = {
        {ToolJobState::Succeeded, true, ToolJobState::Canceled, L"Canceled."},
        {ToolJobState::Failed, true, ToolJobState::Failed, L"Tool operation could not be completed."},
        {ToolJobState::Running, false, ToolJobState::Failed, L"Tool operation could not be completed."},
        {ToolJobState::Queued, false, ToolJobState::Failed, L"Tool operation could not be completed."},
        {ToolJobState::Succeeded, false, ToolJobState::Succeeded, L""},
    };
    std::uint64_t id = 1;
    for (const auto& c : cases)
    {
        Gate gate;
        Gate entered;
        ASSERT_EQ(queue->Enqueue(Job(id), Blocks(gate, c.returned, &entered)).code, ToolStatusCode::Ok);
        // The cancel has to reach a running job. One that was still queued would end without
        // running, with the message for jobs cancelled before execution.
        entered.Wait();
        if (c.cancel)
        {
            EXPECT_EQ(queue->Cancel(id).code, ToolStatusCode::Ok);
        }
        gate.Open();
        const auto completion = journal.WaitCompleted(id);
        ASSERT_TRUE(completion);
        EXPECT_EQ(completion->result.state, c.state) << id;
        EXPECT_EQ(completion->result.message, c.message) << id;
        EXPECT_EQ(completion->progress.state, c.state) << id;
        ++id;
    }

    // A job that throws ends failed with its description kept as detail.
    ASSERT_EQ(
        queue->Enqueue(Job(id), [](ToolJobExecution&) -> ToolJobResult { throw std::runtime_error("Frame 3"); }).code,
        ToolStatusCode::Ok);
    const auto thrown = journal.WaitCompleted(id);
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->result.state, ToolJobState::Failed);
    EXPECT_EQ(thrown->result.detail, L"Frame 3");
}

TEST_F(ToolOperationQueueTest, ProgressIsCappedAndDroppedOnceTheJobEnded)
{
    auto queue = MakeQueue();
    Gate reported;
    Gate finish;
    std::optional<ToolJobExecution> kept;
    ASSERT_EQ(queue
                  ->Enqueue(Job(7),
                            [&](ToolJobExecution& execution)
                            {
                                execution.ReportProgress({250, 5, 10, L"Processing media.", L""});
                                // The copy outlives the job function, so the test can report
                                // through it after the job has ended.
                                kept.emplace(execution);
                                reported.Open();
                                // Two gates are needed: `reported` says that the progress is in,
                                // and `finish` keeps the job running while the snapshot is
                                // examined.
                                finish.Wait();
                                return MakeToolJobResult(ToolJobState::Succeeded, L"");
                            })
                  .code,
              ToolStatusCode::Ok);
    reported.Wait();
    auto snapshot = queue->Snapshot();
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].state, ToolJobState::Running);
    // The job reported 250 percent, which is capped at 100; the counts 5 and 10 pass through
    // unchanged.
    EXPECT_EQ(snapshot[0].percent, 100u);
    EXPECT_EQ(snapshot[0].completed, 5u);
    EXPECT_EQ(snapshot[0].total, 10u);
    EXPECT_EQ(snapshot[0].message, L"Processing media.");
    // A running job is not released.
    queue->ReleaseCompleted(7);
    EXPECT_EQ(queue->Snapshot().size(), 1u);

    finish.Open();
    ASSERT_TRUE(journal.WaitCompleted(7));
    const auto reports = journal.progressed.size();
    kept->ReportProgress({50, 1, 2, L"Late.", L""});
    EXPECT_EQ(journal.progressed.size(), reports);
    // An ended job stays in the snapshot until it is released, so entry 0 still exists and shows
    // the final state rather than the late report.
    EXPECT_EQ(queue->Snapshot()[0].state, ToolJobState::Succeeded);
}

TEST_F(ToolOperationQueueTest, QueuedJobsCancelWithoutRunningAndIdsReturnOnRelease)
{
    auto queue = MakeQueue();
    Gate gate;
    ASSERT_EQ(queue->Enqueue(Job(1), Blocks(gate)).code, ToolStatusCode::Ok);
    bool ran = false;
    ASSERT_EQ(queue
                  ->Enqueue(Job(2),
                            [&ran](ToolJobExecution&)
                            {
                                ran = true;
                                return MakeToolJobResult(ToolJobState::Succeeded, L"");
                            })
                  .code,
              ToolStatusCode::Ok);
    // Job 2 is certain to be waiting here: it has the same priority as job 1, arrived later, and
    // job 1 cannot finish before the gate opens.
    EXPECT_EQ(queue->Cancel(2).code, ToolStatusCode::Ok);
    const auto canceled = journal.WaitCompleted(2);
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->result.state, ToolJobState::Canceled);
    EXPECT_EQ(canceled->result.message, L"Canceled before execution.");
    EXPECT_EQ(canceled->progress.messageKey, L"native.825e4c5d6f910d2e");

    // Until it is released, an ended job still owns its id: cancelling it again succeeds without
    // effect on its result, and reusing the id is a conflict. After the release the id is unknown
    // to Cancel and free for a new job.
    EXPECT_EQ(queue->Cancel(2).code, ToolStatusCode::Ok);
    EXPECT_EQ(queue->Enqueue(Job(2), Returns(ToolJobState::Succeeded)).code, ToolStatusCode::Conflict);
    queue->ReleaseCompleted(2);
    EXPECT_EQ(queue->Cancel(2).code, ToolStatusCode::NotFound);
    EXPECT_EQ(queue->Cancel(0).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(queue->Enqueue(Job(2), Returns(ToolJobState::Succeeded)).code, ToolStatusCode::Ok);
    gate.Open();
    ASSERT_TRUE(journal.WaitCompleted(1));
    queue->ShutdownAndDrain();
    // Read only after the drain, when no job can still be writing the flag. The second job 2 has a
    // function of its own, so only the cancelled one could have set it.
    EXPECT_FALSE(ran);
}

TEST_F(ToolOperationQueueTest, ShutdownCancelsQueuedJobsAndWaitsForTheRunningOne)
{
    auto queue = MakeQueue();
    Gate started;
    ASSERT_EQ(queue
                  ->Enqueue(Job(1),
                            [&started](ToolJobExecution& execution)
                            {
                                started.Open();
                                // Runs until asked to stop.
                                while (!execution.IsCancellationRequested())
                                {
                                    std::this_thread::yield();
                                }
                                return MakeToolJobResult(ToolJobState::Canceled, L"");
                            })
                  .code,
              ToolStatusCode::Ok);
    // Without this wait, job 1 might still be queued at shutdown and end with the shutdown message
    // instead of that of a cancelled run.
    started.Wait();
    for (std::uint64_t id = 2; id <= 4; ++id)
    {
        ASSERT_EQ(queue->Enqueue(Job(id), Returns(ToolJobState::Succeeded)).code, ToolStatusCode::Ok);
    }
    // Nothing else asks job 1 to stop, so the drain returns only because shutdown also requests
    // cancellation of the running job.
    EXPECT_EQ(queue->ShutdownAndDrain().code, ToolStatusCode::Ok);
    // The queued ones in their order; the running one may finish before or between them.
    std::vector<std::uint64_t> queuedIds;
    for (const auto& completion : journal.completed)
    {
        if (completion.progress.jobId == 1)
        {
            // The job returned Canceled with an empty message, which is filled with the default
            // sentence for that state.
            EXPECT_EQ(completion.result.message, L"Operation canceled.");
            continue;
        }
        queuedIds.push_back(completion.progress.jobId);
        EXPECT_EQ(completion.result.state, ToolJobState::Canceled);
        EXPECT_EQ(completion.result.message, L"Canceled during Tools shutdown.");
        EXPECT_EQ(completion.progress.message, L"Canceled during Tools shutdown.");
    }
    EXPECT_EQ(queuedIds, (std::vector<std::uint64_t>{2, 3, 4}));
    EXPECT_EQ(journal.completed.size(), 4u);
    EXPECT_EQ(queue->ShutdownAndDrain().code, ToolStatusCode::Ok);
    const auto refused = queue->Enqueue(Job(9), Returns(ToolJobState::Succeeded));
    EXPECT_EQ(refused.code, ToolStatusCode::ShuttingDown);
    EXPECT_EQ(refused.message, L"Tool queue is shutting down.");
}

TEST_F(ToolOperationQueueTest, ARefusedRuntimeOperationFailsTheJobWithoutRunningIt)
{
    // A handle of the right shape that names no live runtime.
    const OrvexRuntimeHandle stale{runtime.id + 1000, runtime.generation, runtime.kind, 0};
    ToolStatus status;
    auto queue = ToolOperationQueue::Create({stale, 4, &journal}, status);
    // Creation looks at the handle's shape only, so the refusal comes later, when the job is about
    // to start and its runtime operation cannot be opened.
    ASSERT_TRUE(queue);
    bool ran = false;
    ASSERT_EQ(queue
                  ->Enqueue(Job(1),
                            [&ran](ToolJobExecution&)
                            {
                                ran = true;
                                return MakeToolJobResult(ToolJobState::Succeeded, L"");
                            })
                  .code,
              ToolStatusCode::Ok);
    const auto completion = journal.WaitCompleted(1);
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->result.state, ToolJobState::Failed);
    // The exact wording is left open; the user just has to be told something.
    EXPECT_FALSE(completion->result.message.empty());
    EXPECT_FALSE(ran);
    queue->ShutdownAndDrain();
    EXPECT_EQ(Quiescence(runtime).openOperations, 0u);
}

} // namespace
