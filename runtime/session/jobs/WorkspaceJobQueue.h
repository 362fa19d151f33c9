#pragma once

// The application session's queue of workspace jobs: admission under the queue's
// limits, coalescing of a queued job of the same target, seven lane workers (one job
// at a time per lane, lowest id first), the render thread's side items on lane 0,
// read, release and the shutdown that fires every completion not yet fired.
//
// One mutex guards the map (each lane's worker waits on a condition variable of its own); no job runs, no side item is
// applied and no completion is called while the mutex is held. Stop joins the
// workers without a time-out: a running job that never polls its cancel flag holds
// the shutdown until it ends.

#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Orvex::Native::Runtime::Jobs
{

inline constexpr std::uint32_t kJobQueued = 1;
inline constexpr std::uint32_t kJobRunning = 2;
inline constexpr std::uint32_t kJobFinished = 3;
inline constexpr std::uint32_t kJobCancelled = 4;

struct WorkspaceJobRecord
{
    std::uint64_t id = 0;
    std::uint32_t state = kJobQueued;
    bool released = false;
    // The request's estimate while queued or running, the outcome's afterwards.
    std::uint64_t bytes = 0;
    WorkspaceJobRequest request;
    // The cancel flag long jobs poll and the progress the read hands out.
    Core::MissingSourceFileScanProgress progress;
    std::shared_ptr<WorkspaceJobOutcome> outcome;
    std::function<void()> completion;
};

// What a read takes out of a record.
struct WorkspaceJobView
{
    std::uint32_t state = 0;
    std::uint64_t progress = 0;
    bool progressFlag = false;
    std::shared_ptr<const WorkspaceJobOutcome> outcome;
};

class WorkspaceJobQueue
{
public:
    struct Hooks
    {
        // Runs one job on its lane's worker; may throw (the job then fails with code 8).
        std::function<RuntimeResult(WorkspaceJobRecord&, WorkspaceJobOutcome&)> execute;
        // The render thread's side items, applied by the lane 0 worker.
        std::function<void(const Core::SourceVideoDimensionsChange&)> applyDimensions;
        std::function<void(const std::wstring&, std::uint64_t)> applyZoom;
        // An error event under a category; must not throw.
        std::function<void(const std::wstring& category, const std::wstring& text)> reportError;
    };

    explicit WorkspaceJobQueue(Hooks hooks);
    ~WorkspaceJobQueue();
    WorkspaceJobQueue(const WorkspaceJobQueue&) = delete;
    WorkspaceJobQueue& operator=(const WorkspaceJobQueue&) = delete;

    // Admits the request; jobId is 0 unless it was queued. A job it replaced has its
    // completion called on this thread before the call returns.
    RuntimeResult Begin(WorkspaceJobRequest request, std::uint64_t& jobId, std::function<void()> completion);
    RuntimeResult Read(std::uint64_t jobId, WorkspaceJobView& view) const;
    RuntimeResult Release(std::uint64_t jobId, bool cancel);
    // Cancels everything, joins the workers, fires the completions not yet fired.
    // Later begins are refused; a second call does nothing.
    void Stop();

    // From the render thread: kept until lane 0 applies them; dropped once stopping.
    void QueueSourceVideoDimensions(const Core::SourceVideoDimensionsChange& change);
    void QueueSpotlightZoomCompleted(const std::wstring& key, std::uint64_t value);

private:
    void StartWorkersLocked();
    void RunLane(unsigned lane);
    void RunJob(const std::shared_ptr<WorkspaceJobRecord>& record, unsigned lane);
    std::uint64_t KeptBytesLocked(std::uint64_t exceptId) const;
    void Notify(std::function<void()>& completion) noexcept;
    void Report(const std::wstring& category, const std::wstring& text) noexcept;

    Hooks hooks_;
    mutable std::mutex mutex_;
    // One per lane: a new job wakes only its own lane's worker.
    std::array<std::condition_variable, kWorkspaceLaneCount> laneWake_;
    std::map<std::uint64_t, std::shared_ptr<WorkspaceJobRecord>> jobs_;
    std::map<std::wstring, Core::SourceVideoDimensionsChange> pendingDimensions_;
    std::map<std::wstring, std::uint64_t> pendingZooms_;
    // Preview target -> (the latest job that opened or closes it, closing).
    std::map<std::wstring, std::pair<std::uint64_t, bool>> openPreviews_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    bool stopped_ = false;
    std::array<std::jthread, kWorkspaceLaneCount> workers_;
};

} // namespace Orvex::Native::Runtime::Jobs
