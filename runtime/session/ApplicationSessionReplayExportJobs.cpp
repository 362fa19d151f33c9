// The background replay export: one job at a time, run on its own worker thread,
// read and cancelled by the host while it writes, and kept readable after it ends
// until the next start replaces it.

#include "runtime/session/ApplicationSession.h"

#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/ApplicationSessionReplayExport.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace Orvex::Native::Runtime
{
namespace
{

// Starts an export on a worker thread and shares its progress through one record that the session
// holds as `replayExportJob`. A start prepares the request, retires the finished record, then
// publishes a new one whose worker moves it from queued to running to an end state. Snapshots read
// that record under the session's job mutex followed by the record's own mutex, and a cancel only
// raises an atomic flag that the export polls. Dropping the last reference to a record cancels and
// joins its worker, so code that lets go of one does so after releasing the session's job mutex.
constexpr auto kQueued = static_cast<std::uint32_t>(ReplayExportJobState::Queued);
constexpr auto kRunning = static_cast<std::uint32_t>(ReplayExportJobState::Running);
constexpr auto kComplete = static_cast<std::uint32_t>(ReplayExportJobState::Complete);
constexpr auto kFailed = static_cast<std::uint32_t>(ReplayExportJobState::Failed);
constexpr auto kCanceled = static_cast<std::uint32_t>(ReplayExportJobState::Canceled);

// An empty scope matches a job of any collection. The id and collection id are read without
// `job.mutex` because both are set before the record is published and the worker touches neither.
bool Matches(const ReplayExportJobRecord& job, std::uint64_t jobId, std::wstring_view scope) noexcept
{
    return job.id == jobId && (scope.empty() || job.collectionId == scope);
}

// Called with the session's job mutex held; the record's mutex is still needed because the worker
// changes `state` under that one alone.
bool Unfinished(ReplayExportJobRecord& job)
{
    std::lock_guard lock(job.mutex);
    return job.state == kQueued || job.state == kRunning;
}

// Body of the worker thread. The references stay valid because the thread's lambda owns the buffer
// pointer and the record's destructor joins the thread before its members go away.
void RunReplayExportJob(ReplayExportJobRecord& job, Replay::ReplayBufferSession& buffer,
                        Replay::ReplayExportRequest request) noexcept
{
    {
        // The lock covers only the state change. The progress callback takes the same
        // non-recursive mutex during the export, so holding it across ExportReplay would block the
        // job.
        std::lock_guard lock(job.mutex);
        job.state = kRunning;
    }
    Replay::ReplayExportResult result;
    try
    {
        result = buffer.ExportReplay(std::move(request));
    }
    catch (...)
    {
        // A worker thread ends with a failed job, never with an escaped exception.
        result.result = Replay::MakeReplayResult(Replay::ReplayErrorCode::OperationFailed,
                                                 UiMessage(L"native.022cc6e92d904b8e"));
    }
    FinishReplayExportJob(job, std::move(result));
}

} // namespace

ReplayExportJobRecord::~ReplayExportJobRecord()
{
    // A record whose thread never started, or was already joined by the next start, has nothing to
    // wait for. Destroying a std::thread that is still joinable would terminate the process.
    if (worker.joinable())
    {
        cancelRequested.store(true, std::memory_order_release);
        worker.join();
    }
}

void FinishReplayExportJob(ReplayExportJobRecord& job, Replay::ReplayExportResult result)
{
    std::lock_guard lock(job.mutex);
    // The flag counts even when the export returned success, so a cancel that arrives just before
    // this point ends the job as canceled. Cancel also wins over failure. Both outcomes are read
    // before `result` is moved away below.
    const bool canceled = result.result.code == Replay::ReplayErrorCode::Cancelled ||
                          job.cancelRequested.load(std::memory_order_acquire);
    const bool failed = result.result.Failed();
    job.result = std::move(result);
    if (canceled)
    {
        job.state = kCanceled;
    }
    else if (failed)
    {
        job.state = kFailed;
    }
    else
    {
        job.state = kComplete;
        // The returned file list replaces the last progress report: if that said 2 of 3 and the
        // result lists 3 files, the job ends at 3 of 3.
        job.completedFiles = job.result.files.size();
        // Without a reported total, the written files become the total, so a single file reads as
        // 1 of 1.
        if (job.totalFiles == 0)
        {
            job.totalFiles = job.completedFiles;
        }
    }
}

std::wstring ReplayExportJobStatusText(std::uint32_t state, bool cancelRequested)
{
    // The flag only matters while the job is unfinished; a cancel sent to a job that has ended
    // leaves its final sentence unchanged.
    if (cancelRequested && (state == kQueued || state == kRunning))
    {
        return UiMessage(L"native.a3d2edb832e3f1f1");
    }
    switch (state)
    {
    case kQueued:
        return UiMessage(L"native.ee7962c066bc596c.ApplicationSession.CopyReplayExportJobSnapshot");
    case kRunning:
        return UiMessage(L"native.221cac383c8a0cc8");
    case kComplete:
        return UiMessage(L"native.08c1c2f2bf833495");
    case kFailed:
        return UiMessage(L"native.022cc6e92d904b8e");
    case kCanceled:
        return UiMessage(L"native.ApplicationSession.f40a91e2d85a");
    default:
        return {};
    }
}

std::uint32_t ReplayExportJobProgressPercent(std::uint32_t state, std::uint64_t completedFiles,
                                             std::uint64_t totalFiles) noexcept
{
    if (state == kComplete)
    {
        return 100;
    }
    if (totalFiles != 0)
    {
        // Multiplying before dividing keeps the fraction, and the division rounds down: 2 of 3
        // gives 200 / 3 = 66. The minimum holds 5 of 4 at 400 / 4 = 100.
        return static_cast<std::uint32_t>(std::min(completedFiles, totalFiles) * 100 / totalFiles);
    }
    return completedFiles != 0 ? 100 : 0;
}

// Works in three steps: prepare the request without a lock, take out and join the finished job,
// then publish the new one under the lock. `out` is written only when the start succeeds.
RuntimeResult ApplicationSession::StartReplayExportJob(const ReplayExportArguments& args,
                                                       ReplayExportJobSnapshotState& out)
{
    Replay::ReplayExportRequest request;
    if (RuntimeResult prepared = PrepareReplayExportRequest(args, request); prepared.Failed())
    {
        return prepared;
    }
    // This copy moves into the worker, so the buffer session lives until the export is done even
    // if the session lets go of its own pointer.
    std::shared_ptr<Replay::ReplayBufferSession> buffer = replayBuffer;
    if (!buffer)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.65e03e2e268f"));
    }

    std::shared_ptr<ReplayExportJobRecord> finished;
    {
        std::lock_guard lock(replayExportJobMutex);
        if (replayExportJob && Unfinished(*replayExportJob))
        {
            return MakeResult(RuntimeCode::Conflict, UiMessage(L"native.5247586071c1c94f"));
        }
        // From here on the previous job's id is no longer found by snapshot or cancel.
        finished = std::move(replayExportJob);
    }
    // The finished job's worker has returned or is about to; joining it may still wait
    // for its last instructions, which must not hold the session's job lock.
    if (finished && finished->worker.joinable())
    {
        finished->worker.join();
    }

    auto job = std::make_shared<ReplayExportJobRecord>();
    job->collectionId = args.collectionId;
    // The callbacks and the worker hold a plain pointer on purpose. With a shared one the worker
    // could drop the last reference and run the destructor, which would then join its own thread.
    ReplayExportJobRecord* const record = job.get();
    request.cancelRequested = [record] { return record->cancelRequested.load(std::memory_order_acquire); };
    // The three values change under one lock, so a snapshot never mixes the count of one report
    // with the file of another.
    request.progress = [record](std::uint64_t filesDone, std::uint64_t filesTotal, const std::filesystem::path& file)
    {
        std::lock_guard lock(record->mutex);
        record->completedFiles = filesDone;
        record->totalFiles = filesTotal;
        record->currentFile = file;
    };

    std::lock_guard lock(replayExportJobMutex);
    // The job mutex was free during the join, so another start may have published its job
    // meanwhile. Checking before the thread is created leaves the losing record without a worker.
    if (replayExportJob)
    {
        return MakeResult(RuntimeCode::Conflict, UiMessage(L"native.ApplicationSession.b235fa2cdebb"));
    }
    try
    {
        job->worker = std::thread([record, buffer = std::move(buffer), request = std::move(request)]() mutable
                                  { RunReplayExportJob(*record, *buffer, std::move(request)); });
    }
    catch (const std::system_error&)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.022cc6e92d904b8e"));
    }
    // The id is taken only once the thread exists, so a failed thread start uses none up. The
    // worker may already be running here, which is harmless to the id because it never reads it.
    job->id = nextReplayExportJobId++;
    out = ReplayExportJobSnapshotState{};
    out.jobId = job->id;
    // Reported as queued whatever the worker has reached by now; later snapshots carry the real
    // state.
    out.state = kQueued;
    out.statusText = UiMessage(L"native.ee7962c066bc596c");
    replayExportJob = std::move(job);
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyReplayExportJobSnapshot(std::uint64_t jobId, ReplayExportJobSnapshotState& out,
                                                              std::wstring_view scope)
{
    std::lock_guard lock(replayExportJobMutex);
    if (!replayExportJob || !Matches(*replayExportJob, jobId, scope))
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.c0ff50ca173795b3"));
    }
    ReplayExportJobRecord& job = *replayExportJob;
    // Session mutex first, record mutex second, as in the start. Holding the second for the whole
    // copy keeps state, counts and result from the same moment.
    std::lock_guard jobLock(job.mutex);
    out = ReplayExportJobSnapshotState{};
    out.jobId = job.id;
    out.state = job.state;
    out.completedFiles = job.completedFiles;
    out.totalFiles = job.totalFiles;
    out.currentFile = job.currentFile;
    out.result = job.result;
    out.statusText = ReplayExportJobStatusText(job.state, job.cancelRequested.load(std::memory_order_acquire));
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CancelReplayExportJob(std::uint64_t jobId, std::wstring_view scope)
{
    std::lock_guard lock(replayExportJobMutex);
    if (!replayExportJob || !Matches(*replayExportJob, jobId, scope))
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.747f0aec3a48"));
    }
    // Only asks: the state stays queued or running until the export returns and
    // FinishReplayExportJob records the end. The record's mutex is not needed for the atomic flag.
    replayExportJob->cancelRequested.store(true, std::memory_order_release);
    return RuntimeOk();
}

// Blocks until the export has returned when this was the last reference, and does nothing without
// a job. Afterwards the job's id is no longer found.
void ApplicationSession::StopReplayExportJobNoThrow() noexcept
{
    std::shared_ptr<ReplayExportJobRecord> job;
    {
        std::lock_guard lock(replayExportJobMutex);
        job = std::move(replayExportJob);
    }
    // The record's destructor asks the export to stop and joins its worker, outside
    // the session's job lock.
    job.reset();
}

} // namespace Orvex::Native::Runtime
