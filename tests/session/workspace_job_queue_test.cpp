// The workspace job queue with a stub executor: lanes, admission limits, coalescing,
// callbacks that fire exactly once, release, shutdown, the render thread's side
// items, outcome caps and the wiping of service keys; and the execution frame's own
// refusals on a real session.

#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalogPreferences.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Jobs;
using namespace OrvexSessionTest;

namespace
{

// Upper limit for one wait. A passing test moves on as soon as its condition holds, so this long
// limit costs time only when something never happens.
constexpr auto Patience = std::chrono::seconds(30);

// Fills in the three fields that most tests vary. The other fields keep their defaults, and a test
// that needs them sets them on the returned request.
WorkspaceJobRequest Request(std::uint32_t kind, std::uint32_t subKind = 0, std::wstring text8 = {})
{
    WorkspaceJobRequest request;
    request.kind = kind;
    request.subKind = subKind;
    request.text8 = std::move(text8);
    return request;
}

// A queue whose executor records what ran; jobs of kind 5 wait at a gate so that
// later jobs of lane 0 stay queued until the test opens it.
class StubQueue
{
public:
    // The hooks capture this and write into the stub's own members, so those members have to
    // outlive the queue that calls the hooks.
    StubQueue()
    {
        WorkspaceJobQueue::Hooks hooks;
        hooks.execute = [this](WorkspaceJobRecord& record, WorkspaceJobOutcome& outcome) -> RuntimeResult
        {
            {
                std::unique_lock lock(mutex);
                // An id enters started before the gate and ran after it. A test can therefore tell
                // a job that occupies its lane from one that has got through.
                started.push_back(record.id);
                changed.notify_all();
                // Kind 5 holds lane 0. The text48 mark lets a job of another kind wait as well,
                // which is how a test can block a different lane.
                if (record.request.kind == 5 || record.request.text48 == L"gate")
                {
                    // The wait gives up the mutex, so other hooks, callbacks and the test thread
                    // can go on while this job holds its lane.
                    changed.wait(lock, [this] { return gateOpen; });
                }
                ran.push_back(record.id);
                runKinds.push_back(record.request.kind);
                runValues.push_back(record.request.value224);
            }
            changed.notify_all();
            // Called without the mutex, so a test has to set fill before it begins the first job
            // and leave it alone afterwards.
            if (fill)
            {
                fill(outcome);
            }
            return RuntimeOk();
        };
        hooks.applyDimensions = [this](const Core::SourceVideoDimensionsChange& change)
        {
            std::lock_guard lock(mutex);
            dimensions.push_back(change);
            changed.notify_all();
        };
        // Records each zoom the queue hands over, in order of arrival, and wakes the test so that
        // it can check its predicate again.
        hooks.applyZoom = [this](const std::wstring& key, std::uint64_t value)
        {
            std::lock_guard lock(mutex);
            zooms.emplace_back(key, value);
            changed.notify_all();
        };
        queue = std::make_unique<WorkspaceJobQueue>(std::move(hooks));
    }

    // Begins a job whose completion counts into its own counter.
    std::uint64_t Begin(WorkspaceJobRequest request, RuntimeCode expected = RuntimeCode::Success)
    {
        // Starts at a value that no test expects, so a refused Begin must really write 0 to the id
        // for the tests comparing with 0 to pass.
        std::uint64_t id = 99;
        // The callback shares ownership of the counter and does not look it up in callbacks,
        // because the job may finish before its entry has been added there.
        auto counter = std::make_shared<std::atomic<int>>(0);
        // The stub's mutex must not be held during this call. The queue can fire a replaced job's
        // callback on this same thread, and that callback locks the mutex.
        const RuntimeResult result = queue->Begin(std::move(request), id,
                                                  [this, counter]
                                                  {
                                                      // The count goes up before the lock is taken. A
                                                      // waiter therefore either sees the new count when it
                                                      // checks its predicate or is already waiting when
                                                      // the notification comes.
                                                      ++*counter;
                                                      std::lock_guard lock(mutex);
                                                      changed.notify_all();
                                                  });
        EXPECT_EQ(result.code, expected) << std::string(result.message.begin(), result.message.end());
        if (result.Succeeded() && id != 0)
        {
            // Only accepted jobs get an entry. The map is written and read on the test thread
            // alone, since the callbacks use their own pointer to the counter.
            callbacks[id] = counter;
        }
        // Each call overwrites this, including a successful one, so a test has to read the message
        // right after the refusal it belongs to.
        lastMessage = result.message;
        return id;
    }

    // The gate is never closed again: once it is open, later gate jobs pass straight through.
    void OpenGate()
    {
        std::lock_guard lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }

    // The predicate runs with the mutex held, so it may read the recorded vectors but must not
    // call a method that locks the mutex. The result is false if Patience runs out while the
    // predicate is still false.
    template <typename Predicate> bool WaitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return predicate(); });
    }

    // The id must come from an accepted Begin. For a refused one the map has no entry, and at()
    // throws.
    bool WaitForCallback(std::uint64_t id)
    {
        return WaitFor([&] { return callbacks.at(id)->load() > 0; });
    }

    // For a gate job, a true result means the job now occupies its lane, so what is begun on that
    // lane afterwards stays queued. Tests wait for this before they queue anything whose order
    // matters.
    bool WaitForStart(std::uint64_t id)
    {
        return WaitFor([&] { return std::find(started.begin(), started.end(), id) != started.end(); });
    }

    // A failed read is recorded as a test failure but does not stop the test, and the state of an
    // untouched view is returned.
    std::uint32_t StateOf(std::uint64_t id)
    {
        WorkspaceJobView view;
        EXPECT_TRUE(queue->Read(id, view).Succeeded());
        return view.state;
    }

    // Guards what the hooks record, and gateOpen. Together with changed it serves every wait in
    // the stub.
    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = false;
    std::vector<std::uint64_t> started;
    std::vector<std::uint64_t> ran;
    std::vector<std::uint32_t> runKinds;
    std::vector<double> runValues;
    std::vector<Core::SourceVideoDimensionsChange> dimensions;
    std::vector<std::pair<std::wstring, std::uint64_t>> zooms;
    std::map<std::uint64_t, std::shared_ptr<std::atomic<int>>> callbacks;
    std::function<void(WorkspaceJobOutcome&)> fill;
    std::wstring lastMessage;
    // Declared last and so destroyed first, while the mutex, the condition variable and the
    // vectors used by its hooks still exist.
    std::unique_ptr<WorkspaceJobQueue> queue;
};

// WorkspaceLane works from the request alone, so no queue is needed. Neighbouring rows differ in
// one argument to show what decides: utility 44 gets lane 4 with target 6 and a sourceId setting,
// and lane 0 when either is changed.
TEST(WorkspaceJobLanes, EachRequestRunsOnTheLaneItsKindAndArgumentsGive)
{
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t subKind;
        std::int64_t number64;
        bool sourceIdSetting;
        unsigned lane;
    };
    const std::vector<Case> cases = {
        {"utility 44 on a source", 73, 44, 6, true, 4},
        {"utility 44 without a source setting", 73, 44, 6, false, 0},
        {"utility 44 for another target", 73, 44, 5, true, 0},
        {"browser source query", 80, 0, 0, false, 6},
        {"browser command", 82, 3, 0, false, 6},
        {"virtual set load", 90, 29, 0, false, 4},
        {"virtual set other", 90, 5, 0, false, 0},
        {"motion binding", 92, 2, 0, false, 4},
        {"pdf open", 93, 2, 0, false, 4},
        {"qr edit", 93, 10, 0, false, 0},
        {"panel probe", 77, 11, 0, false, 4},
        {"panel replay", 77, 45, 0, false, 5},
        {"panel marking", 77, 26, 0, false, 3},
        {"panel other", 77, 12, 0, false, 0},
        {"replay control", 76, 99, 0, false, 5},
        {"replay query", 76, 100, 0, false, 0},
        {"source preview", 14, 0, 0, false, 1},
        {"media preview command", 72, 0, 0, false, 1},
        {"audio preview query", 61, 0, 0, false, 1},
        {"chat send", 74, 4, 0, false, 2},
        {"chat other", 74, 5, 0, false, 0},
        {"output broadcast", 75, 14, 0, false, 4},
        {"output start", 75, 1, 0, false, 3},
        {"output other", 75, 11, 0, false, 0},
        {"workspace query", 39, 0, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        WorkspaceJobRequest request = Request(c.kind, c.subKind);
        request.number64 = c.number64;
        Core::SourceSettingRecord setting;
        // Every request carries one setting, so the row without a source setting tests the key's
        // name and not an empty list.
        setting.key = c.sourceIdSetting ? L"sourceId" : L"url";
        request.sourceSettings.push_back(setting);
        EXPECT_EQ(WorkspaceLane(request), c.lane) << c.name;
    }
}

TEST(WorkspaceJobQueue, IdsStartAtOneAreNeverReusedAndEveryCallbackFiresOnce)
{
    StubQueue stub;
    const std::uint64_t first = stub.Begin(Request(17));
    ASSERT_EQ(first, 1u);
    ASSERT_TRUE(stub.WaitForCallback(first));
    // The callback has already fired here, so the finished state must be visible by the time the
    // host is told.
    EXPECT_EQ(stub.StateOf(first), kJobFinished);
    ASSERT_TRUE(stub.queue->Release(first, false).Succeeded());
    const std::uint64_t second = stub.Begin(Request(17));
    EXPECT_EQ(second, 2u);
    ASSERT_TRUE(stub.WaitForCallback(second));
    // A finished job's record is gone once released.
    WorkspaceJobView view;
    EXPECT_EQ(stub.queue->Read(first, view).code, RuntimeCode::NotFound);
    // The counts are read after Stop, so a second call made during shutdown would be noticed too.
    stub.queue->Stop();
    EXPECT_EQ(stub.callbacks.at(first)->load(), 1);
    EXPECT_EQ(stub.callbacks.at(second)->load(), 1);
}

TEST(WorkspaceJobQueue, KindsOutsideTheTableAreRefusedAndNothingIsQueued)
{
    StubQueue stub;
    for (const std::uint32_t kind : {4u, 94u})
    {
        EXPECT_EQ(stub.Begin(Request(kind), RuntimeCode::InvalidArgument), 0u) << kind;
    }
    // The first accepted job still gets id 1, so the two refusals used up no id.
    EXPECT_EQ(stub.Begin(Request(17)), 1u);
}

// The limit for this kind is one unreleased record, whether it is still running or not, and the
// refusal is a Conflict. The host has to release the first query before it can begin another.
TEST(WorkspaceJobQueue, ASecondWorkspaceQueryIsBusyUntilTheFirstIsReleased)
{
    StubQueue stub;
    const std::uint64_t first = stub.Begin(Request(39, 1));
    ASSERT_TRUE(stub.WaitForCallback(first));
    // Finished but not released still counts.
    EXPECT_EQ(stub.Begin(Request(39, 1), RuntimeCode::Conflict), 0u);
    EXPECT_EQ(stub.lastMessage, L"Please finish the current operations and try again.");
    ASSERT_TRUE(stub.queue->Release(first, false).Succeeded());
    EXPECT_NE(stub.Begin(Request(39, 1)), 0u);
}

// Waiting for all 64 callbacks first shows that finished records fill the limit as well as running
// ones. Releasing a single record makes room for the next job.
TEST(WorkspaceJobQueue, SixtyFourUnreleasedRecordsRefuseTheNextJob)
{
    StubQueue stub;
    std::vector<std::uint64_t> ids;
    for (int index = 0; index < 64; ++index)
    {
        ids.push_back(stub.Begin(Request(17)));
    }
    for (const std::uint64_t id : ids)
    {
        ASSERT_TRUE(stub.WaitForCallback(id));
    }
    // This limit answers with InvalidArgument, unlike the Conflict of a second workspace query,
    // and it has a message of its own.
    EXPECT_EQ(stub.Begin(Request(17), RuntimeCode::InvalidArgument), 0u);
    EXPECT_EQ(stub.lastMessage, L"Please wait for the current operations to finish.");
    ASSERT_TRUE(stub.queue->Release(ids.front(), false).Succeeded());
    EXPECT_NE(stub.Begin(Request(17)), 0u);
}

// The gate job keeps lane 0 busy, so both later jobs are certain to be still queued when they are
// released. The cancel flag decides what follows: with it the job is dropped silently, without it
// the job runs, reports and then disappears.
TEST(WorkspaceJobQueue, AQueuedJobReleasedWithCancelNeverRunsAndFiresNoCallback)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    const std::uint64_t cancelled = stub.Begin(Request(17));
    const std::uint64_t kept = stub.Begin(Request(17));
    EXPECT_EQ(stub.StateOf(cancelled), kJobQueued);
    ASSERT_TRUE(stub.queue->Release(cancelled, true).Succeeded());
    // A queued job released without cancel still runs and then goes away.
    ASSERT_TRUE(stub.queue->Release(kept, false).Succeeded());
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitForCallback(kept));
    ASSERT_TRUE(stub.WaitForCallback(gate));
    // That something did not happen can be judged only once the queue has stopped and nothing more
    // can run or report.
    stub.queue->Stop();
    EXPECT_EQ(stub.callbacks.at(cancelled)->load(), 0);
    EXPECT_EQ(std::count(stub.ran.begin(), stub.ran.end(), cancelled), 0);
    EXPECT_EQ(stub.callbacks.at(kept)->load(), 1);
    WorkspaceJobView view;
    EXPECT_EQ(stub.queue->Read(kept, view).code, RuntimeCode::NotFound);
    // Releasing an unknown id succeeds.
    EXPECT_TRUE(stub.queue->Release(12345, true).Succeeded());
}

// A replaced job never runs, but its host still gets its callback, unlike a job released with
// cancel. A host waiting for the older edit is therefore not left hanging.
TEST(WorkspaceJobQueue, ANewerEditSelectionReplacesTheQueuedOneWhoseCallbackStillFires)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    WorkspaceJobRequest older = Request(45, 1, L"scene");
    // The second text is part of what identifies the target. Both requests carry the same kind,
    // sub kind, text8 and text24, and so they coalesce.
    older.text24 = L"item";
    const std::uint64_t replaced = stub.Begin(std::move(older));
    WorkspaceJobRequest newer = Request(45, 1, L"scene");
    newer.text24 = L"item";
    const std::uint64_t replacing = stub.Begin(std::move(newer));
    // The replaced job's callback fired on the thread that began the newer one.
    EXPECT_EQ(stub.callbacks.at(replaced)->load(), 1);
    // The replaced record stays readable as cancelled, so the host can find out why its callback
    // fired.
    EXPECT_EQ(stub.StateOf(replaced), kJobCancelled);
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitForCallback(replacing));
    stub.queue->Stop();
    EXPECT_EQ(std::count(stub.ran.begin(), stub.ran.end(), replaced), 0);
    EXPECT_EQ(stub.callbacks.at(replaced)->load(), 1);
}

// Merging across the kind 17 job would move an edit past work queued between the two, so the first
// edit stays although the later one has the same target.
TEST(WorkspaceJobQueue, OnlyTheNewestQueuedJobIsLookedAtForCoalescing)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    const std::uint64_t first = stub.Begin(Request(45, 1, L"scene"));
    stub.Begin(Request(17));
    const std::uint64_t last = stub.Begin(Request(45, 1, L"scene"));
    // A different second text is another target.
    WorkspaceJobRequest other = Request(45, 1, L"scene");
    other.text24 = L"other";
    const std::uint64_t different = stub.Begin(std::move(other));
    EXPECT_EQ(stub.StateOf(first), kJobQueued);
    EXPECT_EQ(stub.StateOf(last), kJobQueued);
    stub.OpenGate();
    // This job was queued last on the lane, so once it has reported, the earlier ones have run
    // too.
    ASSERT_TRUE(stub.WaitForCallback(different));
    EXPECT_EQ(std::count(stub.ran.begin(), stub.ran.end(), first), 1);
    EXPECT_EQ(std::count(stub.ran.begin(), stub.ran.end(), last), 1);
}

// Wheel steps are summed when they coalesce, so that no movement is lost, while an edit selection
// is simply replaced. Here 20000 + 20000 gives 40000, which is cut to 32767.
TEST(WorkspaceJobQueue, BrowserWheelStepsAddUpClampedWhenTheyCoalesce)
{
    StubQueue stub;
    WorkspaceJobRequest hold = Request(80);
    // Browser queries and browser commands share lane 6. A gate of kind 5 would hold lane 0 and
    // let the first wheel step run at once, before the second could join it.
    hold.text48 = L"gate";
    const std::uint64_t gate = stub.Begin(std::move(hold));
    ASSERT_TRUE(stub.WaitForStart(gate));
    std::vector<std::uint64_t> ids;
    for (const double step : {20000.0, 20000.0})
    {
        WorkspaceJobRequest wheel = Request(82, 103, L"browser");
        wheel.number72 = 6;
        wheel.value224 = step;
        ids.push_back(stub.Begin(std::move(wheel)));
    }
    EXPECT_EQ(stub.StateOf(ids[0]), kJobCancelled);
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitForCallback(ids[1]));
    std::lock_guard lock(stub.mutex);
    // Two runs for three begun jobs: the gate job, then the single merged step at index 1.
    ASSERT_EQ(stub.runKinds.size(), 2u);
    EXPECT_EQ(stub.runKinds[1], 82u);
    EXPECT_EQ(stub.runValues[1], 32767.0);
}

// On shutdown a queued job does not run but its callback still fires once, so every host that is
// waiting hears back.
TEST(WorkspaceJobQueue, StopFiresTheCallbacksOfQueuedJobsAndRefusesLaterBegins)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    const std::uint64_t queued = stub.Begin(Request(17));
    // Stop blocks this thread until the running job ends, and that job waits for the gate, so
    // another thread has to open it.
    std::thread opener(
        [&]
        {
            // The running job ends only when its gate opens; Stop waits for it
            // whichever comes first.
            stub.OpenGate();
        });
    stub.queue->Stop();
    opener.join();
    EXPECT_EQ(stub.callbacks.at(gate)->load(), 1);
    EXPECT_EQ(stub.callbacks.at(queued)->load(), 1);
    EXPECT_EQ(std::count(stub.ran.begin(), stub.ran.end(), queued), 0);
    EXPECT_EQ(stub.Begin(Request(17), RuntimeCode::InvalidArgument), 0u);
    EXPECT_EQ(stub.lastMessage, L"The application is closing.");
}

// The job still finishes and reports when its outcome is too large. The host then finds a failure
// with a message in place of the rows.
TEST(WorkspaceJobQueue, AnOutcomeOverItsCapIsReplacedByAnEmptyFailure)
{
    StubQueue stub;
    stub.fill = [](WorkspaceJobOutcome& outcome)
    {
        // These bytes fill the cap by themselves, and the outcome's own weight comes on top, which
        // puts it over.
        outcome.resultBytes.assign(kOutcomeCapBytes, 1);
        // Set so that the checks can show the whole outcome being replaced and not just its bytes
        // being dropped.
        outcome.affectedCount = 3;
    };
    const std::uint64_t id = stub.Begin(Request(17));
    ASSERT_TRUE(stub.WaitForCallback(id));
    WorkspaceJobView view;
    ASSERT_TRUE(stub.queue->Read(id, view).Succeeded());
    // An assertion that ends the test, because the lines below dereference the pointer.
    ASSERT_NE(view.outcome, nullptr);
    EXPECT_EQ(view.outcome->statusCode, 1u);
    EXPECT_EQ(view.outcome->message, L"Too many files were found. Select a smaller folder and try again.");
    EXPECT_TRUE(view.outcome->resultBytes.empty());
    EXPECT_EQ(view.outcome->affectedCount, 0u);
}

// Each outcome of 7 MiB is small enough by itself, but unreleased ones add up. Four make 28 MiB
// and are kept; the fifth would make 35 MiB and is dropped, while the earlier ones stay as they
// were.
TEST(WorkspaceJobQueue, OutcomesKeptTogetherBeyondTheQueueBudgetAreDropped)
{
    StubQueue stub;
    stub.fill = [](WorkspaceJobOutcome& outcome) { outcome.resultBytes.assign(7 * 1024 * 1024, 1); };
    std::vector<std::uint64_t> ids;
    for (int index = 0; index < 5; ++index)
    {
        ids.push_back(stub.Begin(Request(17)));
        // Waiting inside the loop fixes the order in which outcomes are stored, so it is certain
        // that the fifth is the one that meets the full budget.
        ASSERT_TRUE(stub.WaitForCallback(ids.back()));
    }
    WorkspaceJobView view;
    ASSERT_TRUE(stub.queue->Read(ids[3], view).Succeeded());
    EXPECT_EQ(view.outcome->statusCode, 0u);
    ASSERT_TRUE(stub.queue->Read(ids[4], view).Succeeded());
    EXPECT_EQ(view.outcome->statusCode, 1u);
    EXPECT_EQ(view.outcome->message, L"Please finish the current operations and try again.");
    EXPECT_TRUE(view.outcome->resultBytes.empty());
}

TEST(WorkspaceJobQueue, SizeChangesOfOneSourceApplyOnceWithTheOldestPreviousAndTheLatestSize)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    // Lane 0 is busy with the gate job, so the changes wait.
    stub.queue->QueueSourceVideoDimensions({L"camera", 0, 0, 1280, 720});
    // The first report gave 0 x 0 as its previous size, so the previous size expected below, 1280
    // x 720, comes from this second report. The latest size comes from the third.
    stub.queue->QueueSourceVideoDimensions({L"camera", 1280, 720, 1920, 1080});
    stub.queue->QueueSourceVideoDimensions({L"camera", 1920, 1080, 1280, 720});
    stub.queue->QueueSourceVideoDimensions({L"a-first", 0, 0, 640, 480});
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitFor([&] { return stub.dimensions.size() == 2; }));
    // Queued last but applied first: the order here follows the source ids, not the order of
    // arrival.
    EXPECT_EQ(stub.dimensions[0].sourceId, L"a-first");
    const Core::SourceVideoDimensionsChange& change = stub.dimensions[1];
    EXPECT_EQ(change.sourceId, L"camera");
    EXPECT_EQ(change.previousWidth, 1280u);
    EXPECT_EQ(change.previousHeight, 720u);
    // The size went to 1920 x 1080 and back, so the merged change has equal previous and new
    // sizes. It is applied all the same.
    EXPECT_EQ(change.width, 1280u);
    EXPECT_EQ(change.height, 720u);
}

// Zoom reports are merged per key: item-a was reported with 4 and then 5, and just the 5 is
// applied. Three reports and one job therefore end as two zooms and one callback.
TEST(WorkspaceJobQueue, SideItemsAndJobsAlternateOnLaneZeroAndReportsAfterStopAreDropped)
{
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    const std::uint64_t job = stub.Begin(Request(17));
    stub.queue->QueueSpotlightZoomCompleted(L"item-a", 4);
    stub.queue->QueueSpotlightZoomCompleted(L"item-a", 5);
    stub.queue->QueueSpotlightZoomCompleted(L"item-b", 1);
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitFor([&] { return stub.zooms.size() == 2 && stub.callbacks.at(job)->load() == 1; }));
    // One entry per key with the latest value.
    EXPECT_EQ(stub.zooms[0], std::make_pair(std::wstring(L"item-a"), std::uint64_t{5}));
    EXPECT_EQ(stub.zooms[1], std::make_pair(std::wstring(L"item-b"), std::uint64_t{1}));
    stub.queue->Stop();
    // Neither call returns a result, so a report that comes after Stop shows itself only by the
    // absence of a new entry.
    stub.queue->QueueSpotlightZoomCompleted(L"late", 1);
    stub.queue->QueueSourceVideoDimensions({L"late", 0, 0, 1, 1});
    EXPECT_EQ(stub.zooms.size(), 2u);
}

std::mutex wipedMutex;
// Kept at namespace scope because the observer is a plain function pointer and cannot capture
// anything.
std::vector<std::wstring> wiped;

// Copies the text by its length, so the zeros are kept instead of ending the string. The copy is
// needed because the buffer is about to be freed, and the lock because wipes can happen on the
// queue's threads.
void RecordWipe(const wchar_t* data, std::size_t units)
{
    std::lock_guard lock(wipedMutex);
    wiped.emplace_back(data, units);
}

// Covers both ways a request with keys can end: one runs to completion, the other is cancelled
// while queued. Neither may leave a readable key in freed memory.
TEST(WorkspaceJobQueue, ServiceKeysAreWipedAfterTheRunAndWhenACancelledRequestIsDestroyed)
{
    {
        std::lock_guard lock(wipedMutex);
        // The list outlives a single run of the test, so entries from an earlier run in the same
        // process have to go.
        wiped.clear();
    }
    SetSecretWipeObserver(&RecordWipe);
    StubQueue stub;
    const std::uint64_t gate = stub.Begin(Request(5));
    ASSERT_TRUE(stub.WaitForStart(gate));
    WorkspaceJobRequest ran = Request(73, 3);
    ran.text40 = L"giphy-key-0123456789";
    ran.text32 = L"youtube-key-0123456789";
    const std::uint64_t runs = stub.Begin(std::move(ran));
    WorkspaceJobRequest cancelled = Request(73, 3);
    cancelled.text40 = L"second-giphy-key-0123";
    cancelled.text32 = L"second-youtube-key-01";
    const std::uint64_t dropped = stub.Begin(std::move(cancelled));
    ASSERT_TRUE(stub.queue->Release(dropped, true).Succeeded());
    stub.OpenGate();
    ASSERT_TRUE(stub.WaitForCallback(runs));
    // The observer must stay registered until the queue has stopped, or a wipe on a worker thread
    // could be missed.
    stub.queue->Stop();
    SetSecretWipeObserver(nullptr);
    std::lock_guard lock(wipedMutex);
    // Both texts of both requests were seen overwritten with zeros before being freed.
    ASSERT_EQ(wiped.size(), 4u);
    std::vector<std::size_t> seen;
    for (const std::wstring& text : wiped)
    {
        EXPECT_EQ(text.find_first_not_of(L'\0'), std::wstring::npos);
        seen.push_back(text.size());
    }
    std::sort(seen.begin(), seen.end());
    // The sizes tell which texts were wiped, since their contents are now zeros: 20 and 22 belong
    // to the request that ran, and both 21s to the cancelled one.
    EXPECT_EQ(seen, (std::vector<std::size_t>{20, 21, 21, 22}));
}

// Readiness is checked before the kind. Kind 17 is refused as not ready here, but as unavailable
// once there is a core session.
TEST(WorkspaceJobFrame, WithoutACoreSessionEveryJobIsRefusedAsNotReady)
{
    ApplicationSession session({}, ApplicationSessionTables{});
    for (const std::uint32_t kind : {39u, 43u, 17u, 5u})
    {
        WorkspaceJobRecord record;
        record.request.kind = kind;
        WorkspaceJobOutcome outcome;
        const Outcome result = Take(session.ExecuteWorkspaceJob(record, outcome));
        EXPECT_EQ(result.code, 8u) << kind;
        EXPECT_EQ(result.message, L"The application is not ready.") << kind;
        // A refused job leaves the outcome untouched.
        EXPECT_EQ(outcome.domain, nullptr);
    }
}

TEST(WorkspaceJobFrame, KindsOutsideTheTableAndUnassignedOnesAreUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    // Without a core session each kind would be refused with code 8, and the checks below would be
    // testing the wrong refusal.
    ASSERT_NE(session.CoreSession(), nullptr);
    // The queue refuses 4 and 94 itself but accepts 17, so the frame needs its own refusal for
    // kinds that pass the queue and have nothing to run.
    for (const std::uint32_t kind : {4u, 94u, 17u, 27u, 88u})
    {
        WorkspaceJobRecord record;
        record.request.kind = kind;
        WorkspaceJobOutcome outcome;
        const Outcome result = Take(session.ExecuteWorkspaceJob(record, outcome));
        EXPECT_EQ(result.code, 1u) << kind;
        EXPECT_EQ(result.message, L"This operation is unavailable.") << kind;
        // 1104 is the weight of an empty outcome, so this shows that nothing was added to it.
        EXPECT_EQ(OutcomeBytes(outcome), 1104u) << kind;
    }
}

// A session with its core session over a database of its own.
class CoreJobSession : public ::testing::Test
{
protected:
    // Called while the fixture's members are still being initialised, so it must not touch any of
    // them.
    ApplicationSessionTables CoreRows()
    {
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        return tables;
    }

    // Goes straight to the execution frame, past the queue with its lanes, limits and callbacks.
    // The outcome is discarded, so these tests judge a job by its code, its message and what it
    // changed in the core session.
    Outcome Run(WorkspaceJobRequest request)
    {
        WorkspaceJobRecord record;
        record.request = std::move(request);
        WorkspaceJobOutcome outcome;
        return Take(session.ExecuteWorkspaceJob(record, outcome));
    }

    // Acquires the settings state anew on each call, so it sees what the job before it stored.
    std::vector<std::wstring> Favorites()
    {
        return Core::ReadFilterCatalogPreferences(*session.CoreSession()->AcquireSettingsState(),
                                                  L"filters.catalog.favorites");
    }

    // Must stay ahead of session: the session's database argument is built from this folder, and
    // the session has to be destroyed before the folder is.
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSession session{{DatabaseArgument(folder)}, CoreRows()};
};

TEST_F(CoreJobSession, FavouriteFiltersAreAddedOnceRemovedAndCheckedFirst)
{
    ASSERT_NE(session.CoreSession(), nullptr);
    // number64 selects the action: 1 adds the type, 0 removes it, and other values are refused.
    const auto toggle = [](std::wstring type, std::int64_t add)
    {
        WorkspaceJobRequest request = Request(42, 18, std::move(type));
        request.number64 = add;
        return request;
    };
    EXPECT_EQ(Run(toggle(L"orvex_audio_gain", 1)).code, 0u);
    EXPECT_EQ(Run(toggle(L"orvex_audio_gain", 1)).code, 0u);
    EXPECT_EQ(Favorites(), std::vector<std::wstring>{L"orvex_audio_gain"});
    struct Refused
    {
        const char* name;
        std::wstring type;
        std::int64_t add;
    };
    // The first text starts with a known type and the last uses one unchanged, so each case fails
    // for a single reason.
    for (const Refused& c : {Refused{"line feed", L"orvex_audio_gain\nx", 1}, Refused{"unknown", L"no_such_filter", 1},
                             Refused{"flag 2", L"orvex_audio_gain", 2}})
    {
        const Outcome refused = Run(toggle(c.type, c.add));
        EXPECT_EQ(refused.code, 1u) << c.name;
        EXPECT_EQ(refused.message, L"The requested operation is not available.") << c.name;
    }
    EXPECT_EQ(Run(toggle(L"orvex_audio_gain", 0)).code, 0u);
    EXPECT_TRUE(Favorites().empty());
    // Removing what is not there succeeds.
    EXPECT_EQ(Run(toggle(L"orvex_audio_gain", 0)).code, 0u);
    EXPECT_EQ(Run(Request(42, 19)).code, 1u);
}

TEST_F(CoreJobSession, SourcePropertiesSoloNeedsAnItemAndAnOnOffValue)
{
    // Each pair breaks one rule: an empty item with a valid mode, then an item with a mode that is
    // neither on nor off.
    for (const auto& [item, mode] : {std::pair<std::wstring, std::uint32_t>{L"", 1}, {L"item", 2}})
    {
        WorkspaceJobRequest request = Request(85, mode);
        request.text16 = item;
        const Outcome refused = Run(std::move(request));
        EXPECT_EQ(refused.code, 1u) << mode;
        EXPECT_EQ(refused.message, L"Invalid Source Properties Solo request.") << mode;
    }
    // Well formed, so it gets past both argument checks and fails because the item does not exist.
    // Just the failure is checked, not its code or text.
    WorkspaceJobRequest unknown = Request(85, 1);
    unknown.text16 = L"no-such-item";
    EXPECT_NE(Run(std::move(unknown)).code, 0u);
}

TEST_F(CoreJobSession, EditSelectionRefusesModesOtherThanReplaceAndClear)
{
    // The mode travels in the sub kind. Of the values from 0 to 5, the list leaves out 1 and 4.
    for (const std::uint32_t mode : {0u, 2u, 3u, 5u})
    {
        const Outcome refused = Run(Request(45, mode, L"scene"));
        EXPECT_EQ(refused.code, 1u) << mode;
        EXPECT_EQ(refused.message, L"The requested operation is not available.") << mode;
    }
}

// Each row gives a sub kind, its number64 and the expected refusal. Two bits allow 0 to 3 for the
// service key choice, so 4 sets a bit too many, and -1 has every bit set.
TEST_F(CoreJobSession, UtilityCommandsRefuseUnknownSubKindsAndCheckTheirArguments)
{
    struct Case
    {
        std::uint32_t subKind;
        std::int64_t number64;
        std::uint32_t code;
        std::wstring message;
    };
    const std::wstring notAvailable = L"The requested operation is not available.";
    const std::vector<Case> cases = {
        {0, 0, 1, notAvailable},
        {35, 0, 1, notAvailable},
        {38, 0, 1, notAvailable},
        {47, 0, 1, notAvailable},
        {42, 2, 1, notAvailable},
        // This session has no graphics session to preview a theme on.
        {39, 0, 8, L"Graphics are unavailable."},
        // The service key choice has two bits.
        {3, 4, 1, notAvailable},
        {3, -1, 1, notAvailable},
    };
    for (const Case& c : cases)
    {
        WorkspaceJobRequest request = Request(73, c.subKind, L"collection");
        request.number64 = c.number64;
        const Outcome outcome = Run(std::move(request));
        EXPECT_EQ(outcome.code, c.code) << c.subKind;
        EXPECT_EQ(outcome.message, c.message) << c.subKind;
    }
}

// The source must exist in the collection named by the request, that collection must be the active
// one, and the source must be a browser. Each refused call breaks one of these rules, and they
// share one message.
TEST_F(CoreJobSession, ABrowserAddressJobNeedsABrowserSourceOfTheNamedActiveCollection)
{
    ASSERT_TRUE(session
                    .CreateCoreCollection(L"Studio", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                          true, L"", L"", true, false, 0)
                    .Succeeded());
    Core::CoreSession& core = *session.CoreSession();
    Core::SourceDefinitionRecord page;
    ASSERT_TRUE(core.CreateSourceDefinition(
                        L"Browser", L"Page",
                        {{L"width", Core::SettingValue::Int64(1280)}, {L"height", Core::SettingValue::Int64(720)}},
                        page)
                    .Succeeded());
    Core::SourceDefinitionRecord solid;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Backdrop", solid).Succeeded());
    // Returns a setting as text, read from a newly acquired domain state. A missing source, a
    // missing key and an empty value all give an empty string, so an empty result does not tell
    // them apart.
    const auto setting = [&](const std::wstring& sourceId, const std::wstring& key) -> std::wstring
    {
        // Held in a local so that the records the loops refer to stay alive until the value has
        // been copied out.
        const auto domain = core.AcquireDomainState();
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            for (const Core::SourceSettingRecord& row : source.settings)
            {
                if (source.id == sourceId && row.key == key)
                {
                    if (row.value.kind == Core::SettingValueKind::Int64)
                    {
                        return std::to_wstring(row.value.int64Value);
                    }
                    return row.value.kind == Core::SettingValueKind::Boolean
                               ? (row.value.booleanValue ? L"true" : L"false")
                               : row.value.textValue;
                }
            }
        }
        return L"";
    };
    const auto address = [&](const std::wstring& sourceId, const std::wstring& collectionId)
    {
        WorkspaceJobRequest request = Request(79, 0, sourceId);
        request.text24 = collectionId;
        request.text40 = L"https://example.invalid/show";
        return Run(std::move(request));
    };
    const std::wstring changed =
        L"The browser source is no longer available in this collection. Open the menu and choose a source again.";
    EXPECT_EQ(address(page.id, L"col-elsewhere").message, changed);
    EXPECT_EQ(address(page.id, L"").message, changed);
    EXPECT_EQ(address(solid.id, page.collection_id).message, changed);
    // The three refused calls must not have stored the address.
    EXPECT_EQ(setting(page.id, L"url"), L"");

    // A browser source of the named active collection passes the checks and reaches the
    // settings store (which, without the source providers of a full runtime, cannot
    // judge a browser's settings).
    EXPECT_NE(address(page.id, page.collection_id).message, changed);
    // The width given at creation is still there, so the address job has not cleared the source's
    // other settings.
    EXPECT_EQ(setting(page.id, L"width"), L"1280");
}

} // namespace
