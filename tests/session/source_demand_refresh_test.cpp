// The consumer of source demand requests: the worker on its own (bursts, runs that
// overlap requests, its stop), and in a running session (graphics on the CPU Vulkan
// driver, the Solid provider replaced by a counting one) where attaching, hiding and
// detaching host displays starts and stops the sources they show with no other refresh.

#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/SourceDemandRefreshWorker.h"
#include "runtime/session/StateFeedback.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/source_sync_providers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace std::chrono_literals;
namespace Core = Orvex::Native::Core;
namespace Gpu = Orvex::Platform::Gpu;
namespace Output = Orvex::Native::Output;
using SourceSyncProviders::CountingFactory;

using RuleIds = std::vector<std::wstring>;

// What a worker's refresh saw, and a gate that holds a run until it is opened.
class RefreshLog
{
public:
    // The returned callable keeps a pointer to this log, so the log must outlive the worker that
    // calls it. The tests declare the log before the worker, which makes the worker go first when
    // the scope ends.
    SourceDemandRefreshWorker::Refresh Refresh()
    {
        return [this](RuleIds ruleIds)
        {
            std::unique_lock lock(mutex_);
            // The run is recorded before the gate is checked, so a run counts from the moment it
            // starts. That lets a test wait for a run and know it is still inside the refresh.
            runs_.push_back(std::move(ruleIds));
            changed_.notify_all();
            // Waiting releases the mutex, so Runs, WaitForRuns and Open keep working while a run
            // is held. With the gate open, the predicate is already true and the run returns at
            // once.
            changed_.wait(lock, [this] { return open_; });
        };
    }
    void Hold()
    {
        // Closing the gate holds only runs that have not yet passed it, so tests call this before
        // they make the first request.
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // The gate and the run count share one condition variable, so everyone is woken: waking a
        // single waiter could pick the test thread and leave the held run asleep.
        changed_.notify_all();
    }
    bool WaitForRuns(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // Returns true as soon as at least this many runs have started, and false after 30
        // seconds. More runs than asked for also pass, so tests that need an exact count compare
        // Runs afterwards.
        return changed_.wait_for(lock, 30s, [&] { return runs_.size() >= count; });
    }
    std::vector<RuleIds> Runs()
    {
        // Returns a copy taken under the lock, so a test can compare it while the worker adds
        // further runs.
        std::lock_guard lock(mutex_);
        return runs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RuleIds> runs_;
    bool open_ = true;
};

// Long enough for a worker that wrongly ran again to have done so.
void GiveAnExtraRunTheChance()
{
    std::this_thread::sleep_for(SourceDemandRefreshWorker::kSettle * 10);
}

TEST(SourceDemandRefreshWorker, ABurstOfRequestsIsOneRunWithEveryRuleIdOnceInRequestOrder)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    RefreshLog log;
    // All requests of the burst are made before the worker exists, so none of them can be taken
    // early and split the burst. The ids merge as a, b, then c, then d from the chain, with the
    // repeated b and a dropped.
    demand->Request({L"a", L"b"});
    demand->Request({L"b", L"c"});
    {
        // A request without ids carries the calling thread's trigger chain.
        const Triggers::TriggerChainScope chain({L"d", L"a"});
        demand->Request();
    }
    // Outside any trigger chain a request without ids adds none, so the expected list stays at
    // four.
    demand->Request();

    SourceDemandRefreshWorker worker(demand, log.Refresh());
    ASSERT_TRUE(log.WaitForRuns(1));
    GiveAnExtraRunTheChance();
    EXPECT_EQ(log.Runs(), (std::vector<RuleIds>{{L"a", L"b", L"c", L"d"}}));

    // Once taken, the next request is a run of its own with only its ids.
    demand->Request({L"e"});
    // This request comes after the first run was taken, so it cannot merge with it. The run holds
    // just e, which shows that the earlier ids were cleared.
    ASSERT_TRUE(log.WaitForRuns(2));
    EXPECT_EQ(log.Runs().back(), (RuleIds{L"e"}));
}

TEST(SourceDemandRefreshWorker, RequestsMadeDuringARunLeadToExactlyOneMoreRun)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    RefreshLog log;
    // The gate is closed before the worker starts, so the first run is sure to stop inside the
    // refresh.
    log.Hold();
    SourceDemandRefreshWorker worker(demand, log.Refresh());
    demand->Request({L"first"});
    // From here the first request has been taken and its run is blocked, so the requests that
    // follow certainly overlap it.
    ASSERT_TRUE(log.WaitForRuns(1));

    // The first run still holds what it read; these must not be lost or run one by one.
    demand->Request({L"x"});
    demand->Request({L"y"});
    demand->Request({L"x"});
    log.Open();
    ASSERT_TRUE(log.WaitForRuns(2));
    GiveAnExtraRunTheChance();
    // Three requests give one run: x and y in the order they were first asked for, with the second
    // x dropped.
    EXPECT_EQ(log.Runs(), (std::vector<RuleIds>{{L"first"}, {L"x", L"y"}}));
}

TEST(SourceDemandRefreshWorker, StopWaitsForTheRunInProgressAndRunsNothingMore)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    RefreshLog log;
    log.Hold();
    SourceDemandRefreshWorker worker(demand, log.Refresh());
    demand->Request();
    ASSERT_TRUE(log.WaitForRuns(1));
    // Made while the run is held, this request stays pending and must still be there after the
    // stop.
    demand->Request({L"pending"});

    // Stop blocks until the held run ends, so it is called from another thread while this one
    // keeps control of the gate.
    std::future<void> stopped = std::async(std::launch::async, [&] { worker.Stop(); });
    EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout) << "Stop returned during a run";
    log.Open();
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    // A second Stop on a stopped worker must return too, and the destructor follows at the end of
    // the test.
    worker.Stop();

    // This request carries no ids, so it would show up as a second run but leaves the pending list
    // at one id.
    demand->Request();
    GiveAnExtraRunTheChance();
    EXPECT_EQ(log.Runs().size(), 1u);
    // A stopped worker leaves the requests to whoever takes them.
    RuleIds left;
    EXPECT_TRUE(demand->Take(&left));
    EXPECT_EQ(left, (RuleIds{L"pending"}));
}

TEST(SourceDemandRefreshWorker, AStopBeforeAnyRequestReturnsAtOnce)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    std::atomic<int> runs = 0;
    // The worker is held by pointer so that its destructor can run on another thread. If it hung,
    // the wait below would report that after 30 seconds.
    auto worker = std::make_unique<SourceDemandRefreshWorker>(demand, [&](RuleIds) { ++runs; });
    std::future<void> stopped = std::async(std::launch::async, [&] { worker.reset(); });
    ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(runs.load(), 0);
}

TEST(SourceDemandRefreshWorker, AFailingRefreshDoesNotEndTheWorker)
{
    auto demand = std::make_shared<SourceDemandRefresh>();
    std::atomic<int> runs = 0;
    SourceDemandRefreshWorker worker(demand,
                                     [&](RuleIds)
                                     {
                                         // The count is raised before the throw, so the failed run
                                         // is visible to the wait below.
                                         if (++runs == 1)
                                         {
                                             throw std::runtime_error("refresh failed");
                                         }
                                     });
    demand->Request();
    ASSERT_TRUE(Eventually([&] { return runs.load() == 1; }));
    // The second request is made only after the first run has begun. Made earlier, both could
    // merge into one run and the count would stay at 1.
    demand->Request();
    EXPECT_TRUE(Eventually([&] { return runs.load() == 2; }));
}

// A session whose sources run: core, graphics, motion, the source providers and the
// demand refresh worker, over a fresh workspace whose program scene holds a Solid
// source "Program colour" and whose second scene "Studio" holds "Studio colour". The
// Solid provider counts its calls.
class SourceDemandRefreshSession : public testing::Test
{
protected:
    void SetUp() override
    {
        // The environment is set before the session is built, so paths the session derives from
        // these variables lie in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables rows = CoreAndGraphicsRows();
        AppendMotionSessionRows(rows);
        // The fixtures below set both flags in their constructors, which the test framework runs
        // before SetUp.
        if (withOutputs_)
        {
            AppendAudioSessionRows(rows);
            AppendOutputSessionRows(rows);
        }
        AppendSourceProviderSessionRows(rows);
        if (withWorker_)
        {
            AppendSourceDemandRefreshSessionRows(rows);
        }
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(rows));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_TRUE(CompleteShowSetup(Core()));
        // The provider already registered under this name is removed first, so that the counting
        // one takes its place before any Solid source is created.
        session_->SourceProviders()->UnregisterProvider(L"Solid");
        solid_ = std::make_shared<CountingFactory>(L"Solid", static_cast<std::uint32_t>(Core::SourceType::Solid), 1);
        ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(solid_).Succeeded());

        // The layout pointer below points into this snapshot, so the snapshot is held until the
        // last use of it. It stays valid when CreateScene changes the domain, because the snapshot
        // is const.
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const Core::LayoutRecord* layout = Core::FindActiveLayout(*domain);
        ASSERT_NE(layout, nullptr);
        layoutId_ = layout->id;
        programSceneId_ = Core::FindActiveCollection(*domain)->program_scene_id;
        Core::SceneRecord studio;
        ASSERT_TRUE(Core().CreateScene(layout->collection_id, L"Studio", studio).Succeeded());
        studioSceneId_ = studio.id;
        // AddSolid uses layoutId_, so the layout has to be found first.
        programSourceId_ = AddSolid(programSceneId_, L"Program colour");
        studioSourceId_ = AddSolid(studioSceneId_, L"Studio colour");
        view_ = Gpu::HeadlessView::Create(64, 36);
        // The starting point for every test: without it, a later check that a source runs would
        // not prove that a display started it.
        ASSERT_FALSE(Running(programSourceId_)) << "nothing shows the program yet";
    }

    void TearDown() override
    {
        // The session is ended here rather than by member destruction, because solid_ and view_
        // are declared after it and would be destroyed first, while displays may still use the
        // view's handle.
        session_.reset();
        Gpu::WaitForQueuedBlocks();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }

    std::wstring AddSolid(const std::wstring& sceneId, const std::wstring& name)
    {
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        // This uses EXPECT because the ASSERT macros work only in functions that return void.
        // After a failure the returned id may be unusable, but the test is already marked as
        // failed.
        EXPECT_TRUE(Core().CreateSourceInScene(sceneId, layoutId_, L"Solid", name, true, source, item).Succeeded());
        return source.id;
    }

    bool Running(const std::wstring& sourceId) const
    {
        // Each call looks at a fresh snapshot of the running table, so the answer holds only for
        // that moment.
        return session_->SourceProviderBindingTablesSnapshot().running.contains(sourceId);
    }
    // Polls until the source is in the wanted state. Waiting for false passes at once if the
    // source never started, so tests first wait for true and then for the stop.
    bool EventuallyRunning(const std::wstring& sourceId, bool running)
    {
        return Eventually([&] { return Running(sourceId) == running; });
    }

    // Builds a request for the program or the base of another: the caller adds the feed's sceneId
    // or sourceId where the feed kind needs one. As used here, kind 2 shows the program, 3 a scene
    // and 4 a single source.
    GraphicsDisplayAttachRequest Display(const std::wstring& surfaceId, std::uint32_t displayKind,
                                         std::uint32_t feedKind, bool visible)
    {
        GraphicsDisplayAttachRequest request;
        request.nativeSurfaceSize = 32;
        request.surfaceKind = 4;
        // The request carries only the raw handle as an integer, so view_ has to stay alive while
        // the display is attached.
        request.surfaceHandle = reinterpret_cast<std::uint64_t>(view_->Handle());
        request.surfaceId = surfaceId;
        request.displayKind = displayKind;
        request.feed.kind = feedKind;
        request.feed.layoutId = layoutId_;
        request.width = 64;
        request.height = 36;
        request.visible = visible;
        request.generation = 1;
        return request;
    }
    RuntimeResult Detach(const std::wstring& surfaceId)
    {
        GraphicsDisplayDetachRequest request;
        request.surfaceId = surfaceId;
        request.generation = 1;
        return session_->DetachGraphicsDisplay(request);
    }
    // Visibility changes through a resize that repeats the attached size of 64 by 36, so the
    // visible flag is the only thing that differs.
    RuntimeResult Show(const std::wstring& surfaceId, bool visible)
    {
        GraphicsDisplayResizeRequest request;
        request.surfaceId = surfaceId;
        request.width = 64;
        request.height = 36;
        request.visible = visible;
        request.generation = 1;
        return session_->ResizeGraphicsDisplay(request);
    }

    // Both flags are read once in SetUp; changing them in a test body has no effect.
    bool withOutputs_ = false;
    bool withWorker_ = true;
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<CountingFactory> solid_;
    std::shared_ptr<Gpu::HeadlessView> view_;
    std::wstring layoutId_;
    std::wstring programSceneId_;
    std::wstring studioSceneId_;
    std::wstring programSourceId_;
    std::wstring studioSourceId_;
};

TEST_F(SourceDemandRefreshSession, AnAttachedDisplayRunsTheSourcesOfItsFeedUntilItIsDetached)
{
    enum class Shows
    {
        Program,
        StudioScene,
        StudioSource
    };
    struct Case
    {
        const char* name;
        std::uint32_t displayKind;
        std::uint32_t feedKind;
        Shows shows;
        bool visible;
    };
    // Thumbnails keep their sources while hidden; the others only while visible.
    const Case cases[] = {
        {"program view", kDisplayKindProgram, 2, Shows::Program, true},
        {"hidden thumbnail of a scene", kDisplayKindThumbnail, 3, Shows::StudioScene, false},
        {"source preview", kDisplayKindSourcePreview, 4, Shows::StudioSource, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsDisplayAttachRequest request = Display(L"view", c.displayKind, c.feedKind, c.visible);
        // Both studio cases expect the same source, since the Studio scene holds just the one.
        const std::wstring& shown = c.shows == Shows::Program ? programSourceId_ : studioSourceId_;
        const std::wstring& other = c.shows == Shows::Program ? studioSourceId_ : programSourceId_;
        if (c.shows == Shows::StudioScene)
        {
            request.feed.sceneId = studioSceneId_;
        }
        if (c.shows == Shows::StudioSource)
        {
            request.feed.sourceId = studioSourceId_;
        }
        ASSERT_TRUE(session_->AttachGraphicsDisplay(request).Succeeded());
        EXPECT_TRUE(EventuallyRunning(shown, true));
        // Checked only after the shown source runs, so the refresh has already acted and a wrongly
        // started source has had its chance to appear.
        EXPECT_FALSE(Running(other));

        ASSERT_TRUE(Detach(L"view").Succeeded());
        // The wait matters for the next case too: the second and third show the same source under
        // the same surface id, so a source still running would pass the next check without a new
        // start.
        EXPECT_TRUE(EventuallyRunning(shown, false));
    }
}

TEST_F(SourceDemandRefreshSession, HidingShowingAndRetargetingADisplayFollowsWhatItShows)
{
    ASSERT_TRUE(session_->AttachGraphicsDisplay(Display(L"program", kDisplayKindProgram, 2, true)).Succeeded());
    ASSERT_TRUE(EventuallyRunning(programSourceId_, true));

    // Each step waits for its result before the next change. Otherwise hide and show could merge
    // into one refresh and the stop would never be seen.
    ASSERT_TRUE(Show(L"program", false).Succeeded());
    EXPECT_TRUE(EventuallyRunning(programSourceId_, false)) << "a hidden program view";
    ASSERT_TRUE(Show(L"program", true).Succeeded());
    EXPECT_TRUE(EventuallyRunning(programSourceId_, true)) << "shown again";

    // The same surface attached again with another feed is updated in place.
    GraphicsDisplayAttachRequest studio = Display(L"program", kDisplayKindProjector, 3, true);
    studio.feed.sceneId = studioSceneId_;
    ASSERT_TRUE(session_->AttachGraphicsDisplay(studio).Succeeded());
    EXPECT_TRUE(EventuallyRunning(studioSourceId_, true));
    EXPECT_TRUE(EventuallyRunning(programSourceId_, false));
    // The one surface now shows the studio feed, so detaching it stops the studio source, not the
    // program's.
    ASSERT_TRUE(Detach(L"program").Succeeded());
    EXPECT_TRUE(EventuallyRunning(studioSourceId_, false));
}

TEST_F(SourceDemandRefreshSession, TheRefreshRunsInTheTriggerChainThatAskedForIt)
{
    std::mutex mutex;
    RuleIds chainAtCreation;
    solid_->beforeCreate = [&]
    {
        // The provider is called on the worker's thread while the test thread reads the result, so
        // both take the mutex.
        std::lock_guard lock(mutex);
        chainAtCreation = Triggers::CaptureTriggerChain();
    };
    {
        // The chain ends with this block, possibly before the worker runs. The id can reach the
        // creation only by travelling with the request.
        const Triggers::TriggerChainScope chain({L"rule-7"});
        ASSERT_TRUE(session_->AttachGraphicsDisplay(Display(L"program", kDisplayKindProgram, 2, true)).Succeeded());
    }
    // Once the source runs, its creation has passed through beforeCreate and the captured chain is
    // filled in.
    ASSERT_TRUE(EventuallyRunning(programSourceId_, true));
    std::lock_guard lock(mutex);
    EXPECT_EQ(chainAtCreation, (RuleIds{L"rule-7"}));
}

// The same session with the audio graph and the output coordinator.
class SourceDemandRefreshOutputs : public SourceDemandRefreshSession
{
protected:
    SourceDemandRefreshOutputs() { withOutputs_ = true; }
};

TEST_F(SourceDemandRefreshOutputs, AnOutputReportingThatItRunsStartsTheSourcesOfItsFeed)
{
    Output::OutputCoordinator* outputs = session_->OutputCoordinator();
    ASSERT_NE(outputs, nullptr);
    // A recording of the Studio scene, reporting itself to the session's state feedback.
    const Output::OutputStateCallback report = MakeOutputStateFeedbackFactory(nullptr, session_->SourceDemand())();
    Output::OutputSessionSnapshot output;
    output.sessionId = L"studio-recording";
    output.feed.kind = 3;
    output.feed.layoutId = layoutId_;
    output.feed.sceneId = studioSceneId_;

    // A stopped recording shows nothing: the refresh it asks for runs nothing of it.
    output.state = Output::OutputSessionState::Stopped;
    // The state is stored before it is reported, so the refresh that the report asks for finds the
    // new state.
    outputs->StoreConfiguredSession(output);
    const std::uint64_t before = session_->LatestSourceDemandGeneration();
    report(output, false);
    // A source that does not run looks the same before and after a refresh. Waiting for the
    // generation to pass its earlier value makes the check below mean something.
    ASSERT_TRUE(Eventually([&] { return session_->LatestSourceDemandGeneration() > before; }));
    EXPECT_FALSE(Running(studioSourceId_));

    // Same session id and feed as before; only the state differs, so the source's start is due to
    // it alone.
    output.state = Output::OutputSessionState::Running;
    outputs->StoreConfiguredSession(output);
    report(output, false);
    EXPECT_TRUE(EventuallyRunning(studioSourceId_, true));
}

// The same session without the worker: only refreshes answer the requests.
class SourceDemandRefreshWithoutWorker : public SourceDemandRefreshSession
{
protected:
    SourceDemandRefreshWithoutWorker() { withWorker_ = false; }
};

TEST_F(SourceDemandRefreshWithoutWorker, AFullRefreshAnswersThePendingRequestInItsChain)
{
    std::mutex mutex;
    RuleIds chainAtCreation;
    solid_->beforeCreate = [&]
    {
        std::lock_guard lock(mutex);
        chainAtCreation = Triggers::CaptureTriggerChain();
    };
    {
        const Triggers::TriggerChainScope chain({L"rule-7"});
        ASSERT_TRUE(session_->AttachGraphicsDisplay(Display(L"program", kDisplayKindProgram, 2, true)).Succeeded());
    }
    // No event marks that nothing happens, so the test gives a run the time in which one would
    // have shown.
    GiveAnExtraRunTheChance();
    ASSERT_FALSE(Running(programSourceId_)) << "nothing but a refresh answers the request";

    // A lightweight refresh redraws only: the request stays for the next full one.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_FALSE(Running(programSourceId_));

    {
        // The edit's own chain comes first; the requester's rule joins it.
        const Triggers::TriggerChainScope chain({L"rule-3"});
        // The attach left rule-7 with the pending request and this call runs under rule-3, so the
        // sources are created under rule-3, rule-7.
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        EXPECT_EQ(Triggers::CaptureTriggerChain(), (RuleIds{L"rule-3"})) << "only the refresh runs in the joined chain";
    }
    // Checked without polling: a full refresh has started the sources by the time it returns.
    EXPECT_TRUE(Running(programSourceId_));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(chainAtCreation, (RuleIds{L"rule-3", L"rule-7"}));
    }
    EXPECT_FALSE(session_->SourceDemand()->Take()) << "the refresh took the request; a worker would find none";

    // The detach asks again; the next full refresh, in no chain, answers that too.
    ASSERT_TRUE(Detach(L"program").Succeeded());
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    EXPECT_FALSE(Running(programSourceId_));
    // Like the first, this request is used up by the refresh, so nothing stays pending.
    EXPECT_FALSE(session_->SourceDemand()->Take());
}

} // namespace
