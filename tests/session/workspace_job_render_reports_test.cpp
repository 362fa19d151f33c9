// The render thread's spotlight zoom reports as the application session applies them:
// through the job queue's lane 0 into the scene editing area's pending zooms, where a
// report of an older generation leaves the newer zoom pending, and a report that comes
// while the workers stop is dropped.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

constexpr auto Patience = std::chrono::seconds(30);

class WorkspaceJobRenderReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                       CoreAndGraphicsRows());
        ASSERT_NE(session->CoreSession(), nullptr);
        HostDispatcher dispatcher;
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == HostEvents::CommittedStateChanged)
            {
                auto* self = static_cast<WorkspaceJobRenderReports*>(context);
                std::lock_guard lock(self->mutex);
                ++self->stateChanges;
                self->changed.notify_all();
            }
        };
        dispatcher.context = this;
        ASSERT_EQ(Take(session->RegisterDispatcher(dispatcher)).code, 0u);
    }

    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    int StateChanges()
    {
        std::lock_guard lock(mutex);
        return stateChanges;
    }

    bool WaitForStateChanges(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Patience, [&] { return stateChanges >= count; });
    }

    // Begins an unassigned job, which starts the lane workers, and waits for its end.
    bool RunLaneZeroJob()
    {
        Jobs::WorkspaceJobRequest request;
        request.kind = 17;
        std::uint64_t id = 0;
        bool done = false;
        if (session
                ->BeginWorkspaceJob(std::move(request), id,
                                    [&]
                                    {
                                        std::lock_guard lock(mutex);
                                        done = true;
                                        changed.notify_all();
                                    })
                .Failed())
        {
            return false;
        }
        std::unique_lock lock(mutex);
        const bool ended = changed.wait_for(lock, Patience, [&] { return done; });
        lock.unlock();
        (void)session->ReleaseWorkspaceJob(id, false);
        return ended;
    }

    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    std::mutex mutex;
    std::condition_variable changed;
    int stateChanges = 0;
};

TEST_F(WorkspaceJobRenderReports, AnOlderZoomReportLeavesTheNewerZoomPendingAndReportsAfterStopAreDropped)
{
    // Zoom 4 of the scene was replaced by zoom 5 before zoom 4's end was reported.
    session->RememberPendingSpotlightZoom(L"scene:a", 4);
    session->RememberPendingSpotlightZoom(L"scene:a", 5);
    session->RememberPendingSpotlightZoom(L"scene:b", 1);
    // Reported before any job started the workers: lane 0 takes the reports in key
    // order, the first one before its first job.
    session->QueueSpotlightZoomCompleted(L"scene:a", 4);
    session->QueueSpotlightZoomCompleted(L"scene:b", 1);
    ASSERT_TRUE(RunLaneZeroJob());
    ASSERT_TRUE(WaitForStateChanges(1)) << "the report of scene b's zoom settled it";
    // Zoom 4's report was taken first: had it settled anything, that change would be here
    // too (lane 0 may take scene b's report before the job's end reaches this thread).
    EXPECT_EQ(StateChanges(), 1) << "the report of zoom 4 settled nothing";

    // Zoom 5 is still pending; its own report settles it.
    session->QueueSpotlightZoomCompleted(L"scene:a", 5);
    ASSERT_TRUE(WaitForStateChanges(2));

    session->RememberPendingSpotlightZoom(L"scene:c", 1);
    session->StopWorkspaceJobs();
    session->QueueSpotlightZoomCompleted(L"scene:c", 1);
    EXPECT_EQ(StateChanges(), 2);
    // The dropped report left the zoom pending: settling it here is the first time.
    session->ApplySpotlightZoomCompleted(L"scene:c", 1);
    EXPECT_EQ(StateChanges(), 3);
}

} // namespace
