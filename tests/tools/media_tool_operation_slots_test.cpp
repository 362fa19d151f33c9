/*
 * Drives the operation slots through a real ToolOperationQueue on the lifecycle runtime. An
 * enqueue call reserves a job id and a slot, the queue runs the operation, and the queue's journal
 * passes the completion on to the slots, after which a take call hands the result over and frees
 * the slot. Gates hold operations back so that a pending state lasts as long as a test needs it.
 * Tests wait for the journal before they expect a result, because a take that comes earlier only
 * reports that the job has not completed.
 */
#include "tools/src/MediaToolOperationSlots.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace std::chrono_literals;

// Limits how long a failing test hangs. The wait ends as soon as the completion arrives, so
// passing tests do not spend this time.
constexpr auto eventBound = 60s;

// Stays open once opened, so it releases the operations already waiting and those that arrive
// later. Operations hold it by reference, so it has to outlive the jobs that use it.
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wakeups and a gate opened before the wait began. There is
        // no time limit: a job stays here until its test opens the gate.
        changed.wait(lock, [this] { return open; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};

// Hands slot completions on as the store does and tells the test when they came.
class SlotJournal : public ToolQueueJournal
{
public:
    void RecordAccepted(const ToolProgress&) override {}
    void RecordProgress(const ToolProgress&) override {}
    void RecordCompleted(const ToolProgress& progress, const ToolJobResult& result) override
    {
        // The pointer is null until SetUp has built the slots. Completions of other job kinds
        // belong to no slot and are not passed on.
        if (slots != nullptr && MediaToolOperationSlots::IsSlotJobKind(progress.kind))
        {
            slots->RecordCompleted(progress, result);
        }
        // Published only after the slots have the result. In the other order a test could wake
        // from WaitCompleted, take at once and still find the job not completed. The slots are
        // also called before this lock is taken, so the two are not nested.
        std::lock_guard lock(mutex);
        completed.insert(progress.jobId);
        states[progress.jobId] = result.state;
        changed.notify_all();
    }
    // Completed ids are kept, so a job that finished before the call counts at once. False means
    // the time ran out.
    bool WaitCompleted(std::uint64_t jobId)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, eventBound, [&] { return completed.count(jobId) != 0; });
    }

    // Not owned. The journal has to exist before the queue, and the slots need the queue, so the
    // link is set last.
    MediaToolOperationSlots* slots = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::uint64_t> completed;
    // The end state the queue reported for each job. Read it under the mutex, since completions
    // write to it.
    std::map<std::uint64_t, ToolJobState> states;
};

class MediaToolOperationSlotsTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        OrvexLifecycleTest::LifecycleRuntime::SetUp();
        ToolStatus status;
        queue = ToolOperationQueue::Create({runtime, 64, &journal}, status);
        ASSERT_EQ(status.code, ToolStatusCode::Ok);
        // The counter is atomic and cannot be copied, so the slots work on the fixture's own
        // nextJobId. A test can set it and see the effect on the next id.
        slots = std::make_unique<MediaToolOperationSlots>(nextJobId, *queue);
        journal.slots = slots.get();
    }
    void TearDown() override
    {
        // SetUp may have stopped before there was a queue.
        if (queue != nullptr)
        {
            // Jobs that end during the drain still reach the slots through the journal, so the
            // slots may only go once the queue has finished. The runtime the queue was created
            // with goes last.
            queue->ShutdownAndDrain();
        }
        queue.reset();
        slots.reset();
        OrvexLifecycleTest::LifecycleRuntime::TearDown();
    }

    // Enqueues an operation that cannot finish before the gate opens and returns its job id.
    std::uint64_t BlockedImageOperation(Gate& gate)
    {
        std::uint64_t id = 0;
        // EXPECT instead of ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_EQ(slots
                      ->EnqueueImageOperation(
                          [&gate](MediaToolDocumentSnapshot&)
                          {
                              gate.Wait();
                              return ToolStatus{};
                          },
                          id)
                      .code,
                  ToolStatusCode::Ok);
        return id;
    }

    std::atomic<std::uint64_t> nextJobId{1};
    // Declared before the queue, which holds a pointer to it, so it is destroyed after the queue.
    SlotJournal journal;
    std::unique_ptr<ToolOperationQueue> queue;
    std::unique_ptr<MediaToolOperationSlots> slots;
};

TEST_F(MediaToolOperationSlotsTest, AnImageResultIsTakenOnceAfterItsJobCompleted)
{
    Gate gate;
    std::uint64_t id = 0;
    ASSERT_EQ(slots
                  ->EnqueueImageOperation(
                      [&gate](MediaToolDocumentSnapshot& snapshot)
                      {
                          gate.Wait();
                          snapshot.Id = L"image-1";
                          snapshot.ScaleWidth = 640;
                          return ToolStatus{};
                      },
                      id)
                  .code,
              ToolStatusCode::Ok);
    EXPECT_EQ(id, 1u);

    MediaToolDocumentSnapshot out;
    out.Name = L"untouched";
    // Starts as true so that the early take is seen to write false. Taking too soon is no error:
    // the status is Ok, out stays as it was and the slot is kept for a later take.
    bool completed = true;
    ToolStatus status = slots->TakeImageOperation(id, completed, out);
    EXPECT_EQ(status.code, ToolStatusCode::Ok);
    EXPECT_FALSE(completed);
    EXPECT_EQ(out.Name, L"untouched");

    gate.Open();
    ASSERT_TRUE(journal.WaitCompleted(id));
    status = slots->TakeImageOperation(id, completed, out);
    EXPECT_EQ(status.code, ToolStatusCode::Ok);
    EXPECT_TRUE(completed);
    EXPECT_EQ(out.Id, L"image-1");
    EXPECT_EQ(out.ScaleWidth, 640u);

    // The successful take freed the slot, so the same id now names nothing.
    status = slots->TakeImageOperation(id, completed, out);
    EXPECT_EQ(status.code, ToolStatusCode::NotFound);
    EXPECT_FALSE(completed);
    EXPECT_EQ(status.message, L"Image processing is no longer available.");
    EXPECT_EQ(status.messageKey, L"native.8eaeaa46cb2e25a2");
}

TEST_F(MediaToolOperationSlotsTest, AControlPayloadIsSharedWithTheTaker)
{
    std::uint64_t id = 0;
    auto shared = std::make_shared<std::wstring>(L"payload");
    ASSERT_EQ(slots
                  ->EnqueueControlOperation(
                      [shared](std::shared_ptr<void>& payload)
                      {
                          payload = shared;
                          return ToolStatus{};
                      },
                      id, ToolJobKind::Control, false)
                  .code,
              ToolStatusCode::Ok);
    ASSERT_TRUE(journal.WaitCompleted(id));
    bool completed = false;
    std::shared_ptr<void> out;
    EXPECT_EQ(slots->TakeControlOperation(id, completed, out).code, ToolStatusCode::Ok);
    EXPECT_TRUE(completed);
    // The same address, so the taker gets the operation's own object and not a copy. Nothing here
    // records the type behind the void pointer; the taker has to know it.
    EXPECT_EQ(out.get(), shared.get());

    const ToolStatus missing = slots->TakeControlOperation(id, completed, out);
    EXPECT_EQ(missing.code, ToolStatusCode::NotFound);
    EXPECT_EQ(missing.message, L"The requested item could not be found.");
}

TEST_F(MediaToolOperationSlotsTest, ThirtyTwoPendingSlotsLeaveRoomOnlyForPrioritisedOperations)
{
    // While this gate is closed no image job can finish, so the slots they hold stay occupied
    // through the checks below.
    Gate gate;
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < 32; ++i)
    {
        ids.push_back(BlockedImageOperation(gate));
    }
    // Ids start at 1, so the 32 jobs hold 1 to 32 and the next reservation draws 33.
    std::uint64_t refused = 0;
    const ToolStatus busy =
        slots->EnqueueImageOperation([](MediaToolDocumentSnapshot&) { return ToolStatus{}; }, refused);
    EXPECT_EQ(busy.code, ToolStatusCode::Busy);
    EXPECT_EQ(busy.message, L"The tool is busy. Try again shortly.");
    // The refused reservation consumed its id, which names no slot.
    EXPECT_EQ(refused, 33u);
    bool completed = false;
    MediaToolDocumentSnapshot out;
    EXPECT_EQ(slots->TakeImageOperation(refused, completed, out).code, ToolStatusCode::NotFound);

    const auto control = [](std::shared_ptr<void>&) { return ToolStatus{}; };
    std::uint64_t id = 0;
    // The limit is shared: a control operation without priority is refused because of the image
    // slots.
    EXPECT_EQ(slots->EnqueueControlOperation(control, id, ToolJobKind::Control, false).code, ToolStatusCode::Busy);
    int accepted = 0;
    // The flag true opens 8 more slots, 40 in all. The loop ends at the first refusal, and the
    // check inside stops it if no refusal comes.
    while (slots->EnqueueControlOperation(control, id, ToolJobKind::Control, true).code == ToolStatusCode::Ok)
    {
        ++accepted;
        ASSERT_LE(accepted, 8);
        ids.push_back(id);
    }
    // Control jobs run on their own lane and may finish meanwhile: their untaken
    // results still hold their slots.
    EXPECT_EQ(accepted, 8);
    // The gate is a local that the jobs refer to, so every job has to end before the test returns.
    gate.Open();
    for (const std::uint64_t each : ids)
    {
        ASSERT_TRUE(journal.WaitCompleted(each));
    }
}

TEST_F(MediaToolOperationSlotsTest, FailuresReachTheTakerAndUnstartedJobsFailPlainly)
{
    Gate gate;
    // Goes in first, so the jobs behind it are queued while it waits at the gate.
    const std::uint64_t blocker = BlockedImageOperation(gate);
    std::uint64_t failing = 0;
    ASSERT_EQ(slots
                  ->EnqueueImageOperation([](MediaToolDocumentSnapshot&)
                                          { return MakeToolStatus(ToolStatusCode::Conflict, L"Layer is locked."); },
                                          failing)
                  .code,
              ToolStatusCode::Ok);
    std::uint64_t canceled = 0;
    bool ran = false;
    ASSERT_EQ(slots
                  ->EnqueueImageOperation(
                      [&ran](MediaToolDocumentSnapshot&)
                      {
                          ran = true;
                          return ToolStatus{};
                      },
                      canceled)
                  .code,
              ToolStatusCode::Ok);
    // Cancelling goes to the queue, not to the slots. The job still has to report a completion, or
    // its slot would never be filled and the wait below would time out.
    EXPECT_EQ(queue->Cancel(canceled).code, ToolStatusCode::Ok);
    gate.Open();
    for (const std::uint64_t id : {blocker, failing, canceled})
    {
        ASSERT_TRUE(journal.WaitCompleted(id));
    }

    bool completed = false;
    MediaToolDocumentSnapshot out;
    // The take returns the operation's own status. Look at completed first: true with an error
    // code means the operation failed, while false with NotFound means there is no such slot.
    ToolStatus status = slots->TakeImageOperation(failing, completed, out);
    EXPECT_TRUE(completed);
    EXPECT_EQ(status.code, ToolStatusCode::Conflict);
    EXPECT_EQ(status.message, L"Layer is locked.");

    status = slots->TakeImageOperation(canceled, completed, out);
    EXPECT_TRUE(completed);
    // The cancelled operation never ran and so left no status of its own, which is why the taker
    // gets the general failure.
    EXPECT_FALSE(ran);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.message, L"Image processing could not finish. Please try again.");
    EXPECT_EQ(status.messageKey, L"native.5e4a09d979c88898");
}

TEST_F(MediaToolOperationSlotsTest, AFailedOperationEndsItsJobFailedAndKeepsWhatItFilledIn)
{
    std::uint64_t refused = 0;
    ASSERT_EQ(slots
                  ->EnqueueImageOperation(
                      [](MediaToolDocumentSnapshot& snapshot)
                      {
                          // Filled in before the failure is returned, to show that the snapshot
                          // reaches the taker together with the error.
                          snapshot.Id = L"image-7";
                          snapshot.ScaleHeight = 480;
                          return MakeToolStatus(ToolStatusCode::NotFound, L"Layer was not found.");
                      },
                      refused)
                  .code,
              ToolStatusCode::Ok);
    std::uint64_t thrown = 0;
    ASSERT_EQ(slots
                  ->EnqueueControlOperation([](std::shared_ptr<void>&) -> ToolStatus
                                            { throw std::runtime_error("disk gone"); },
                                            thrown, ToolJobKind::Control, false)
                  .code,
              ToolStatusCode::Ok);
    std::uint64_t succeeded = 0;
    ASSERT_EQ(slots
                  ->EnqueueControlOperation([](std::shared_ptr<void>&) { return ToolStatus{}; }, succeeded,
                                            ToolJobKind::Control, false)
                  .code,
              ToolStatusCode::Ok);
    for (const std::uint64_t id : {refused, thrown, succeeded})
    {
        ASSERT_TRUE(journal.WaitCompleted(id));
    }
    {
        // operator[] may insert into the map, so even this reading needs the lock.
        std::lock_guard lock(journal.mutex);
        EXPECT_EQ(journal.states[refused], ToolJobState::Failed);
        EXPECT_EQ(journal.states[thrown], ToolJobState::Failed);
        EXPECT_EQ(journal.states[succeeded], ToolJobState::Succeeded);
    }

    bool completed = false;
    MediaToolDocumentSnapshot out;
    ToolStatus status = slots->TakeImageOperation(refused, completed, out);
    EXPECT_TRUE(completed);
    // The code is the operation's own NotFound. Only completed being true sets it apart from an
    // unknown slot.
    EXPECT_EQ(status.code, ToolStatusCode::NotFound);
    EXPECT_EQ(status.message, L"Layer was not found.");
    EXPECT_EQ(out.Id, L"image-7");
    EXPECT_EQ(out.ScaleHeight, 480u);

    // The queue reports what was thrown; the taker only learns that it did not finish.
    std::shared_ptr<void> payload;
    status = slots->TakeControlOperation(thrown, completed, payload);
    EXPECT_TRUE(completed);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.message, L"Image processing could not finish. Please try again.");
    // The operation threw before it set a payload, so there is none to hand over.
    EXPECT_EQ(payload, nullptr);
    EXPECT_EQ(slots->TakeControlOperation(succeeded, completed, payload).code, ToolStatusCode::Ok);
}

TEST_F(MediaToolOperationSlotsTest, RefusedOperationsLeaveNoSlot)
{
    // A marker value. An empty operation is turned down before anything is reserved, so both the
    // marker and the counter stay as they were.
    std::uint64_t id = 77;
    EXPECT_EQ(slots->EnqueueImageOperation({}, id).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(slots->EnqueueControlOperation({}, id, ToolJobKind::Control, true).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(nextJobId.load(), 1u);

    // From here the refusal comes after the reservation: the id is written and used up, but the
    // slot is given back. TearDown shuts the queue down a second time, so the call has to stand
    // repetition.
    queue->ShutdownAndDrain();
    const ToolStatus refused =
        slots->EnqueueImageOperation([](MediaToolDocumentSnapshot&) { return ToolStatus{}; }, id);
    EXPECT_NE(refused.code, ToolStatusCode::Ok);
    EXPECT_EQ(id, 1u);
    bool completed = true;
    MediaToolDocumentSnapshot out;
    EXPECT_EQ(slots->TakeImageOperation(id, completed, out).code, ToolStatusCode::NotFound);
    EXPECT_FALSE(completed);
}

TEST_F(MediaToolOperationSlotsTest, SlotJobsShareTheDocumentJobCounter)
{
    // Stands in for ids already used up by document jobs. The slot job takes the current value,
    // 41, and leaves 42 for the next job of either sort.
    nextJobId = 41;
    std::uint64_t id = 0;
    ASSERT_EQ(slots
                  ->EnqueueControlOperation([](std::shared_ptr<void>&) { return ToolStatus{}; }, id,
                                            ToolJobKind::Control, false)
                  .code,
              ToolStatusCode::Ok);
    EXPECT_EQ(id, 41u);
    EXPECT_EQ(nextJobId.load(), 42u);
    ASSERT_TRUE(journal.WaitCompleted(id));
}

} // namespace
