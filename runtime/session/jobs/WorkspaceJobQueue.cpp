// Admission, the lane workers, read, release and shutdown of the workspace job queue.

#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// The key is turned into the interface text here, so callers pass message keys rather than
// finished sentences.
RuntimeResult Refusal(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Begin treats these kinds differently: they skip the kept bytes check, have a higher job limit
// and succeed without a job when there is nothing to close.
bool IsClosingPreviewKind(std::uint32_t kind)
{
    return kind == 15 || kind == 60 || kind == 70;
}

bool IsOpeningPreviewKind(std::uint32_t kind)
{
    return kind == 14 || kind == 59 || kind == 69;
}

// Meaningful only for a request already on lane 6; Begin checks the lane before it asks.
bool CountsOnLaneSix(const WorkspaceJobRequest& request)
{
    if (request.providerCommand)
    {
        return true;
    }
    return request.kind == 82 && (request.subKind == 103 || request.subKind == 141);
}

// An exempt request passes the lane 6 count and the limit on kept jobs. The byte limits in Begin
// still apply to it.
bool ExemptFromQueueLimits(const WorkspaceJobRequest& request)
{
    return WorkspaceLane(request) == 6 && request.providerCommand && request.providerCommand->command.kind == 10 &&
           (request.providerCommand->command.flags & 0x2000u) != 0;
}

// Compares sign bits, so 0.0 matches positive values while -0.0 matches negative ones.
bool SameSign(double left, double right)
{
    return std::signbit(left) == std::signbit(right);
}

// Whether the newest queued request `older` is replaced by `newer`; both passed
// Coalescible and share target, kind and sub-kind.
bool Supersedes(const WorkspaceJobRequest& older, WorkspaceJobRequest& newer)
{
    if (newer.kind == 82)
    {
        if (older.number72 != newer.number72)
        {
            return false;
        }
        // Values are merged only within one number64 and one direction, so a change of direction
        // stays a separate job and the order of the movements is kept.
        if (newer.number72 == 6 && (older.number64 != newer.number64 || !SameSign(older.value224, newer.value224)))
        {
            return false;
        }
        // The replaced job's value would be lost, so it is added to the newer request and held
        // within the range Begin admits. 120 and 120 become 240; 30000 and 5000 become 32767.
        // Nothing after this step can return false, so a request that replaces nothing keeps its
        // own value.
        if (newer.subKind == 103 && newer.number72 == 6)
        {
            const double sum = older.value224 + newer.value224;
            newer.value224 = sum < -32768.0 ? -32768.0 : (sum > 32767.0 ? 32767.0 : sum);
        }
        return true;
    }
    // Both sides must carry a provider command of the same kind and flags. Otherwise the older job
    // stays queued and both run in turn.
    if (WorkspaceLane(newer) == 6)
    {
        return older.text24 == newer.text24 && older.providerCommand && newer.providerCommand &&
               older.providerCommand->command.kind == newer.providerCommand->command.kind &&
               older.providerCommand->command.flags == newer.providerCommand->command.flags;
    }
    if (newer.kind == 45)
    {
        return older.text24 == newer.text24;
    }
    if (newer.kind == 73)
    {
        // For this sub-kind an older request without setting mutations is left to run, even when
        // the texts match.
        if (newer.subKind == 46)
        {
            return older.text24 == newer.text24 && !older.settingMutations.empty();
        }
        return true;
    }
    if (newer.kind == 42)
    {
        // The older request must hold exactly one parameter, the one the newer request starts
        // with. With two parameters, the second could be dropped without any newer value for it.
        return older.filterParameters.size() == 1 && !newer.filterParameters.empty() &&
               older.filterParameters.front().parameter_id == newer.filterParameters.front().parameter_id;
    }
    return true;
}

// The request emptied down to its kind, its secrets wiped before their memory goes.
void EmptyRequest(WorkspaceJobRequest& request)
{
    request.WipeSecretTexts();
    WorkspaceJobRequest empty;
    // The kind has to survive, because Begin refuses kinds 39 and 64 while any record of that kind
    // is kept, finished ones included.
    empty.kind = request.kind;
    request = std::move(empty);
}

// A cancel request alone doesn't decide the final state. The first group of kinds ends cancelled
// whenever one was made, the second only if its outcome affected nothing, and the remaining kinds
// end finished. RunJob must store the outcome before calling this.
bool EndsCancelled(const WorkspaceJobRecord& record)
{
    if (!record.progress.cancel_requested.load())
    {
        return false;
    }
    const std::uint32_t kind = record.request.kind;
    if (kind == 6 || kind == 18 || kind == 19 || kind == 24 || kind == 25)
    {
        return true;
    }
    return (kind == 8 || kind == 26 || kind == 28) && record.outcome && record.outcome->affectedCount == 0;
}

std::uint64_t MonotonicNanoseconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Every field goes, not just the large ones, so the reader gets a status and a message but no
// partial result.
void ReplaceWithEmpty(WorkspaceJobOutcome& outcome, std::wstring message)
{
    outcome = WorkspaceJobOutcome{};
    outcome.statusCode = static_cast<std::uint32_t>(RuntimeCode::InvalidArgument);
    outcome.message = std::move(message);
}

// The byte comparison catches the fields OutcomeBytes counts, while the pointer checks catch views
// it leaves out or counts only through separate size fields. Plain numbers such as affectedCount
// don't make an outcome non-empty. RunJob lets an empty outcome past the total limit, so an error
// message still reaches the reader when memory is full.
bool IsEmpty(const WorkspaceJobOutcome& outcome)
{
    return OutcomeBytes(outcome) <= 1104 + 4 * static_cast<std::uint64_t>(outcome.message.size()) && !outcome.domain &&
           !outcome.settings && !outcome.filterCatalog && !outcome.studioTransition && !outcome.replaySettings &&
           !outcome.sceneSourceNote && !outcome.panelResult &&
           !outcome.replayRecorder && !outcome.replayRecorder2 && !outcome.replayPlayback && !outcome.replayCatalog &&
           !outcome.outputView && !outcome.broadcastEvents && !outcome.outputFamilyControl &&
           !outcome.outputSessions && !outcome.broadcastCreateDefaults && !outcome.audioSourcePreview;
}

} // namespace

WorkspaceJobQueue::WorkspaceJobQueue(Hooks hooks) : hooks_(std::move(hooks)) {}

WorkspaceJobQueue::~WorkspaceJobQueue()
{
    Stop();
}

// Checks run from the cheap ones outside the lock to those that need the job map, and a refused
// request leaves no record behind. The completion of an admitted job is called after it has run,
// after a newer job replaces it, or from Stop; a queued job cancelled through Release drops it.
RuntimeResult WorkspaceJobQueue::Begin(WorkspaceJobRequest request, std::uint64_t& jobId,
                                       std::function<void()> completion)
{
    // Zero stays in place on each refusal and also when a preview needs no closing. Read answers
    // id 0 with a finished, empty outcome, so the caller can treat that success like any other.
    jobId = 0;
    const std::uint32_t kind = request.kind;
    // Stamped before the lock is taken, so time spent waiting for the queue isn't hidden from
    // whoever reads it.
    if (kind == 75 && request.subKind == 2 && request.number64 == 1)
    {
        request.admissionTime = MonotonicNanoseconds();
    }
    if (kind < kFirstWorkspaceJobKind || kind > kLastWorkspaceJobKind)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"native.259c8ef115213e74.WorkspaceJobs.context1");
    }
    if (kind == 58 && request.ids.size() > 256)
    {
        return Refusal(RuntimeCode::InvalidArgument, L"workspace.playback.query.limit");
    }
    // The finite check is needed on its own: NaN compares false against both bounds and would pass
    // the range test.
    if (kind == 82 && (!std::isfinite(request.value224) || request.value224 < -32768.0 || request.value224 > 32767.0))
    {
        return Refusal(RuntimeCode::InvalidArgument, L"oBrowser.command.invalid.admission");
    }

    // Filled under the lock but called after it is released, because a completion may call back
    // into the queue and mutex_ would then be locked twice.
    std::function<void()> replacedCompletion;
    unsigned lane = 0;
    {
        std::unique_lock lock(mutex_);
        if (stopping_)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.WorkspaceJobs.ddb3cc1fbe1d");
        }
        lane = WorkspaceLane(request);
        const bool exempt = ExemptFromQueueLimits(request);
        const bool countedLaneSix = lane == 6 && !exempt && CountsOnLaneSix(request);
        if (countedLaneSix)
        {
            std::size_t laneSix = 0;
            // Counts queued and running jobs of the lane, including exempt ones. Finished jobs
            // awaiting release don't count here, though they do count towards the limit on kept
            // jobs below.
            for (const auto& [id, record] : jobs_)
            {
                if ((record->state == kJobQueued || record->state == kJobRunning) &&
                    WorkspaceLane(record->request) == 6)
                {
                    ++laneSix;
                }
            }
            if (laneSix >= 128)
            {
                return Refusal(RuntimeCode::Conflict, L"workspace.operations.busy");
            }
        }
        const bool closing = IsClosingPreviewKind(kind);
        if (closing)
        {
            const auto preview = openPreviews_.find(request.text8);
            // An entry holds the id of the last job for that preview and whether that job closes
            // it. With no entry, or with a close already under way, there is nothing left to do.
            if (preview == openPreviews_.end() || preview->second.second)
            {
                return RuntimeOk();
            }
        }
        // The state is deliberately not tested: a finished job of these kinds blocks the next one
        // until it is released.
        if (kind == 39 || kind == 64)
        {
            for (const auto& [id, record] : jobs_)
            {
                if (record->request.kind == kind)
                {
                    return Refusal(RuntimeCode::Conflict, L"workspace.operations.busy.WorkspaceJobs.context1");
                }
            }
        }
        // Here only a queued or running save blocks another, so a finished one may still be
        // waiting for its release.
        if (kind == 30 && request.subKind == 1)
        {
            for (const auto& [id, record] : jobs_)
            {
                if ((record->state == kJobQueued || record->state == kJobRunning) && record->request.kind == 30 &&
                    record->request.subKind == 1)
                {
                    return Refusal(RuntimeCode::Conflict, L"settings.save.already_pending");
                }
            }
        }
        if (!exempt)
        {
            // Kept jobs of all lanes and states count. With 100 records kept, an ordinary request
            // is refused, while a closing request and a counted lane 6 request still get in.
            const std::size_t limit = countedLaneSix ? 256 : (closing ? 128 : 64);
            if (jobs_.size() >= limit)
            {
                return Refusal(RuntimeCode::InvalidArgument, L"native.73b7c1d742b1b025");
            }
        }
        // Opening a preview that already has an entry adds none, so it is allowed even when 32 are
        // open.
        if (IsOpeningPreviewKind(kind) && openPreviews_.find(request.text8) == openPreviews_.end() &&
            openPreviews_.size() >= 32)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.a2a2ffbb4f88bcce");
        }
        const std::uint64_t estimate = RequestBytes(request);
        // A request carrying a scene source note may take 28 MiB, any other 4 MiB.
        const std::uint64_t requestCap = request.sceneSourceNote ? 29360128u : 4194304u;
        if (estimate > requestCap)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.a47ef29ab2c5422f");
        }
        // Id 0 stands for no job, so the sum includes every record. Closing requests skip this
        // check, so a preview can still be closed when memory is used up.
        if (!closing && estimate + KeptBytesLocked(0) > kKeptJobBytes)
        {
            return Refusal(RuntimeCode::InvalidArgument, L"native.2fa0fa222587ed7c");
        }
        // Refusing at the largest value keeps the increment below from wrapping round and handing
        // out an id again.
        if (nextId_ == std::numeric_limits<std::uint64_t>::max())
        {
            return Refusal(RuntimeCode::Failed, L"native.08ecc85cb38ef29b");
        }
        // Placed after the last refusal, so a request that is turned down doesn't start the
        // threads.
        StartWorkersLocked();

        auto record = std::make_shared<WorkspaceJobRecord>();
        record->id = nextId_++;
        if (Coalescible(request))
        {
            // Only the newest queued job is looked at: an older one behind another
            // job keeps its place.
            for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it)
            {
                WorkspaceJobRecord& older = *it->second;
                if (older.state != kJobQueued)
                {
                    continue;
                }
                // Supersedes must come last in this condition, since it may add the older value to
                // the new request and should do so only for a matching target, kind and sub-kind.
                if (older.request.kind == kind && older.request.subKind == request.subKind &&
                    older.request.text8 == request.text8 && Supersedes(older.request, request))
                {
                    // The replaced record stays in the map as cancelled, so its id can still be
                    // read and released. Its bytes drop to zero because its request has been
                    // emptied.
                    older.state = kJobCancelled;
                    older.progress.cancel_requested.store(true);
                    EmptyRequest(older.request);
                    older.bytes = 0;
                    replacedCompletion = std::move(older.completion);
                    older.completion = nullptr;
                }
                break;
            }
        }
        record->completion = std::move(completion);
        record->request = std::move(request);
        record->bytes = estimate;
        jobId = record->id;
        if (closing || IsOpeningPreviewKind(kind))
        {
            // A newer job for the same preview takes over the entry. RunJob compares the id stored
            // here before it removes the entry.
            openPreviews_[record->request.text8] = {record->id, closing};
        }
        // The request has been moved into the record, and the record is moved into the map next,
        // so the lane is read at this point.
        lane = WorkspaceLane(record->request);
        jobs_.emplace(record->id, std::move(record));
    }
    // Each lane has one worker, so a single wake is enough.
    laneWake_[lane].notify_one();
    Notify(replacedCompletion);
    return RuntimeOk();
}

// The view shares ownership of the outcome, so it stays valid after the job is released. Before
// the job ends, the progress counters can already be followed.
RuntimeResult WorkspaceJobQueue::Read(std::uint64_t jobId, WorkspaceJobView& view) const
{
    if (jobId == 0)
    {
        view.state = kJobFinished;
        view.progress = 0;
        view.progressFlag = false;
        view.outcome = std::make_shared<const WorkspaceJobOutcome>();
        return RuntimeOk();
    }
    std::lock_guard lock(mutex_);
    const auto found = jobs_.find(jobId);
    if (found == jobs_.end())
    {
        return Refusal(RuntimeCode::NotFound, L"native.92fa5de620d31bf2");
    }
    const WorkspaceJobRecord& record = *found->second;
    view.state = record.state;
    view.progress = record.progress.entries_scanned.load();
    view.progressFlag = record.progress.incomplete.load();
    view.outcome = record.outcome;
    return RuntimeOk();
}

// Succeeds for unknown ids too, so releasing twice does no harm. A running job, or a queued one
// released without cancel, is only marked; RunJob removes its record once it has run.
RuntimeResult WorkspaceJobQueue::Release(std::uint64_t jobId, bool cancel)
{
    std::shared_ptr<WorkspaceJobRecord> removed;
    {
        std::lock_guard lock(mutex_);
        const auto found = jobs_.find(jobId);
        if (found != jobs_.end())
        {
            WorkspaceJobRecord& record = *found->second;
            record.released = true;
            if (cancel)
            {
                record.progress.cancel_requested.store(true);
            }
            if (record.state == kJobFinished || record.state == kJobCancelled || (record.state == kJobQueued && cancel))
            {
                // A queued job cancelled here never runs and its completion is dropped.
                removed = std::move(found->second);
                removed->completion = nullptr;
                jobs_.erase(found);
            }
        }
    }
    // The record (and its request, whose secrets the destructor wipes) goes outside
    // the lock.
    removed.reset();
    return RuntimeOk();
}

// Shuts down in steps: refuse new work and ask jobs to cancel, wake and join the workers, then
// call the completions still held. A running job is waited for, while queued ones don't start any
// more. A later call, such as the destructor's, returns at once.
void WorkspaceJobQueue::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        stopping_ = true;
        stopped_ = true;
        for (const auto& [id, record] : jobs_)
        {
            record->progress.cancel_requested.store(true);
        }
    }
    for (std::condition_variable& wake : laneWake_)
    {
        wake.notify_all();
    }
    // Joined without holding the lock, because a worker finishing its job needs mutex_ in RunJob
    // and would otherwise wait forever.
    for (std::jthread& worker : workers_)
    {
        if (worker.joinable())
        {
            worker.join();
        }
    }
    // The jobs are swapped out so that completions run without the lock. Jobs that have already
    // run gave up their completion in RunJob, so Notify does nothing for them.
    std::map<std::uint64_t, std::shared_ptr<WorkspaceJobRecord>> remaining;
    {
        std::lock_guard lock(mutex_);
        remaining.swap(jobs_);
        pendingDimensions_.clear();
        pendingZooms_.clear();
        openPreviews_.clear();
    }
    for (auto& [id, record] : remaining)
    {
        std::function<void()> completion = std::move(record->completion);
        record->completion = nullptr;
        Notify(completion);
    }
}

// Keeps one pending change per source, so a burst of size changes reaches the hook as a single
// step.
void WorkspaceJobQueue::QueueSourceVideoDimensions(const Core::SourceVideoDimensionsChange& change)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
        {
            return;
        }
        const auto found = pendingDimensions_.find(change.sourceId);
        if (found == pendingDimensions_.end())
        {
            pendingDimensions_.emplace(change.sourceId, change);
        }
        else
        {
            // Keep the oldest known previous size and the latest new size.
            Core::SourceVideoDimensionsChange& pending = found->second;
            // If the pending change is 0x0 to 1280x720 and 1920x1080 arrives, it becomes 1280x720
            // to 1920x1080. If it was 640x360 to 1280x720, the 640x360 stays and only the new size
            // moves on.
            if (pending.previousWidth == 0 || pending.previousHeight == 0)
            {
                pending.previousWidth = pending.width;
                pending.previousHeight = pending.height;
            }
            pending.width = change.width;
            pending.height = change.height;
        }
    }
    laneWake_[0].notify_one();
}

void WorkspaceJobQueue::QueueSpotlightZoomCompleted(const std::wstring& key, std::uint64_t value)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
        {
            return;
        }
        // A later value for the same key overwrites one not yet applied, so the hook sees just the
        // latest.
        pendingZooms_[key] = value;
    }
    laneWake_[0].notify_one();
}

// Needs the lock held. Lane 0 is started first and stands for all lanes, so later calls do
// nothing. A new worker waits for mutex_ until the caller lets go of it.
void WorkspaceJobQueue::StartWorkersLocked()
{
    if (workers_[0].joinable())
    {
        return;
    }
    for (unsigned lane = 0; lane < kWorkspaceLaneCount; ++lane)
    {
        workers_[lane] = std::jthread([this, lane] { RunLane(lane); });
    }
}

// A record counts its request's estimate until it has run and its outcome's bytes afterwards.
// RunJob leaves its own record out, because the new outcome is about to replace that figure.
std::uint64_t WorkspaceJobQueue::KeptBytesLocked(std::uint64_t exceptId) const
{
    std::uint64_t total = 0;
    for (const auto& [id, record] : jobs_)
    {
        if (id != exceptId)
        {
            total += record->bytes;
        }
    }
    return total;
}

// The worker runs one item at a time: it picks under the lock and works without it, so jobs of one
// lane never overlap while other lanes carry on.
void WorkspaceJobQueue::RunLane(unsigned lane)
{
    // Lane 0 alternates between jobs and side items while both wait.
    bool preferSide = true;
    for (;;)
    {
        std::shared_ptr<WorkspaceJobRecord> job;
        std::optional<Core::SourceVideoDimensionsChange> dimensions;
        std::optional<std::pair<std::wstring, std::uint64_t>> zoom;
        {
            std::unique_lock lock(mutex_);
            const auto firstQueued = [&]() -> std::shared_ptr<WorkspaceJobRecord>
            {
                // The map is ordered by id and ids only grow, so the oldest queued job of the lane
                // comes first.
                for (const auto& [id, record] : jobs_)
                {
                    if (record->state == kJobQueued && WorkspaceLane(record->request) == lane)
                    {
                        return record;
                    }
                }
                return nullptr;
            };
            // The condition is tested before sleeping as well, so work queued before the worker
            // got here isn't missed.
            laneWake_[lane].wait(lock,
                                 [&]
                                 {
                                     return stopping_ || firstQueued() != nullptr ||
                                            (lane == 0 && (!pendingDimensions_.empty() || !pendingZooms_.empty()));
                                 });
            // Stopping wins over waiting work; Stop deals with the jobs left in the map.
            if (stopping_)
            {
                return;
            }
            job = firstQueued();
            // With two jobs and two side items waiting, the order is side item, job, side item,
            // job. Without the alternation a steady stream of either could hold up the other.
            // Zooms go before dimension changes.
            const bool sideTurn = job == nullptr || preferSide;
            if (lane == 0 && sideTurn && !pendingZooms_.empty())
            {
                zoom.emplace(pendingZooms_.begin()->first, pendingZooms_.begin()->second);
                pendingZooms_.erase(pendingZooms_.begin());
                // The job was not marked as running, so it stays queued and is found again on the
                // next round.
                job = nullptr;
            }
            else if (lane == 0 && sideTurn && !pendingDimensions_.empty())
            {
                dimensions = std::move(pendingDimensions_.begin()->second);
                pendingDimensions_.erase(pendingDimensions_.begin());
                job = nullptr;
            }
            if (job)
            {
                // Set under the same lock as the choice, so Begin can't replace this job and
                // Release can't remove it once it has been picked.
                job->state = kJobRunning;
                preferSide = true;
            }
            else
            {
                preferSide = false;
            }
        }
        if (dimensions)
        {
            // An exception leaving the thread function would end the process, so a failing hook is
            // reported and the lane goes on.
            try
            {
                if (hooks_.applyDimensions)
                {
                    hooks_.applyDimensions(*dimensions);
                }
            }
            catch (...)
            {
                Report(L"SourceGeometry", L"Source dimension update could not complete.");
            }
            continue;
        }
        if (zoom)
        {
            try
            {
                if (hooks_.applyZoom)
                {
                    hooks_.applyZoom(zoom->first, zoom->second);
                }
            }
            catch (...)
            {
                Report(L"SourceVisibility", L"Spotlight visibility update could not complete.");
            }
            continue;
        }
        RunJob(job, lane);
    }
}

// Runs the hook without the lock, limits the size of the result, then publishes it in one locked
// step, so a reader sees the final state together with its outcome.
void WorkspaceJobQueue::RunJob(const std::shared_ptr<WorkspaceJobRecord>& record, unsigned)
{
    std::shared_ptr<WorkspaceJobOutcome> outcome;
    // If even the outcome can't be allocated, the hook is not run, but the job still ends and its
    // completion is called, with a null outcome.
    try
    {
        outcome = std::make_shared<WorkspaceJobOutcome>();
    }
    catch (...)
    {
    }
    if (outcome)
    {
        try
        {
            RuntimeResult status =
                hooks_.execute ? hooks_.execute(*record, *outcome)
                               : MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
            // The returned status overwrites any code or message the hook wrote into the outcome
            // itself.
            outcome->statusCode = static_cast<std::uint32_t>(status.code);
            outcome->message = std::move(status.message);
        }
        catch (...)
        {
            // Other fields the hook filled before throwing are kept; just the code and the message
            // are set.
            outcome->statusCode = static_cast<std::uint32_t>(RuntimeCode::Failed);
            outcome->message.clear();
        }
        const std::uint32_t kind = record->request.kind;
        const std::uint64_t cap = outcome->sceneSourceNote ? kNoteOutcomeCapBytes : kOutcomeCapBytes;
        if (OutcomeBytes(*outcome) > cap)
        {
            ReplaceWithEmpty(*outcome, (kind == 24 || kind == 25)
                                           ? UiMessage(L"camera.source.query.too_large")
                                           : std::wstring(L"Too many files were found. Select a smaller folder "
                                                          L"and try again."));
        }
    }

    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        // First the single outcome was capped, now the total is checked. With 30 MiB held by other
        // jobs, a 3 MiB result is dropped for a busy message although it is within its own cap.
        if (outcome && !IsEmpty(*outcome) && OutcomeBytes(*outcome) + KeptBytesLocked(record->id) > kKeptJobBytes)
        {
            ReplaceWithEmpty(*outcome, UiMessage(L"workspace.operations.busy.WorkspaceJobs.context2"));
        }
        const std::uint32_t kind = record->request.kind;
        if (IsClosingPreviewKind(kind))
        {
            const auto preview = openPreviews_.find(record->request.text8);
            // If the preview was opened again while this close ran, the entry carries the newer
            // job's id and must stay.
            if (preview != openPreviews_.end() && preview->second.first == record->id)
            {
                openPreviews_.erase(preview);
            }
        }
        record->outcome = outcome;
        record->bytes = outcome ? OutcomeBytes(*outcome) : 0;
        completion = std::move(record->completion);
        record->completion = nullptr;
        // The order matters: EndsCancelled reads the outcome stored above, and the request may be
        // emptied only after its preview text has been used.
        record->state = EndsCancelled(*record) ? kJobCancelled : kJobFinished;
        EmptyRequest(record->request);
        // The caller gave the job up while it was waiting or running. The worker's own pointer
        // keeps the record alive until this method returns, and the completion is still called.
        if (record->released)
        {
            jobs_.erase(record->id);
        }
    }
    // Called without the lock, so the completion may read or release this very job.
    Notify(completion);
}

// A throwing completion is reported rather than passed on, which would end a worker or break off
// Stop. Clearing the function afterwards frees what it captured.
void WorkspaceJobQueue::Notify(std::function<void()>& completion) noexcept
{
    if (!completion)
    {
        return;
    }
    try
    {
        completion();
    }
    catch (...)
    {
        Report(L"WorkspaceJobs", L"Job completion notification failed.");
    }
    completion = nullptr;
}

// Reporting is the last resort, so a reporter that throws is ignored; callers rely on this inside
// their own catch blocks.
void WorkspaceJobQueue::Report(const std::wstring& category, const std::wstring& text) noexcept
{
    try
    {
        if (hooks_.reportError)
        {
            hooks_.reportError(category, text);
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime::Jobs
