#include "tools/src/MediaToolDocumentStore.h"

#include "orvex/runtime/output.h"
#include "tools/src/MediaToolJournalLines.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;

namespace
{

MediaToolDocumentState ToDocumentState(ToolJobState state) noexcept
{
    switch (state)
    {
    case ToolJobState::Queued:
        return MediaToolDocumentState::Queued;
    case ToolJobState::Running:
        return MediaToolDocumentState::Running;
    case ToolJobState::Succeeded:
        return MediaToolDocumentState::Completed;
    case ToolJobState::Canceled:
        return MediaToolDocumentState::Canceled;
    case ToolJobState::Failed:
        break;
    }
    return MediaToolDocumentState::Failed;
}

// Media milliseconds per wall-clock second: 1000 runs as fast as real time.
std::uint32_t ProcessingRateOf(std::uint64_t processedMs, std::uint64_t elapsedMs) noexcept
{
    if (elapsedMs == 0)
    {
        return 0;
    }
    const long double rate = static_cast<long double>(processedMs) * 1000.0L / static_cast<long double>(elapsedMs);
    return rate >= 4294967295.0L ? 4294967295u : static_cast<std::uint32_t>(rate);
}

void UpdateRunningTime(MediaToolDocumentSnapshot& snapshot, std::chrono::steady_clock::time_point since,
                       std::chrono::steady_clock::time_point now)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - since).count();
    snapshot.ElapsedMs = elapsed > 0 ? static_cast<std::uint64_t>(elapsed) / 1'000'000u : 0;
    snapshot.ProcessingRate = ProcessingRateOf(snapshot.ProcessedMs, snapshot.ElapsedMs);
}

// Whether the runtime reports its own FFmpeg usable; false with `answered` false when
// the runtime could not be asked.
bool RuntimeFfmpegAvailable(OrvexRuntimeHandle runtime, bool& answered)
{
    OrvexRuntimeOutputDependencySnapshot dependencies{};
    dependencies.size = sizeof(OrvexRuntimeOutputDependencySnapshot);
    OrvexRuntimeStatus status = orvex_runtime_output_get_dependencies(runtime, &dependencies);
    answered = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    const bool available = answered && dependencies.dependency_flag_1 != 0;
    orvex_runtime_output_dependency_snapshot_dispose(&dependencies);
    return available;
}

} // namespace

ToolStatus MediaToolDocumentStore::ResolveFfmpegRoot(OrvexRuntimeHandle runtime, const fs::path& baseFolder,
                                                     fs::path& ffmpegRoot)
{
    fs::path candidate;
    if (ToolStatus located = LocateInstalledFfmpegTools(baseFolder, candidate); !ToolStatusSucceeded(located))
    {
        ffmpegRoot.clear();
        return located;
    }
    bool answered = false;
    const bool available = RuntimeFfmpegAvailable(runtime, answered);
    if (!answered)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.e73e25a797168cb1");
    }
    if (!available)
    {
        ffmpegRoot.clear();
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.15f81760fffe");
    }
    ffmpegRoot = std::move(candidate);
    return {};
}

std::unique_ptr<MediaToolDocumentStore> MediaToolDocumentStore::Create(OrvexRuntimeHandle runtime,
                                                                       const fs::path& baseFolder,
                                                                       std::uint32_t capacity, ToolStatus& status)
{
    if (capacity == 0)
    {
        status = MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.80efd3cebabfb74f");
        return nullptr;
    }
    fs::path ffmpegRoot;
    status = ResolveFfmpegRoot(runtime, baseFolder, ffmpegRoot);
    if (status.code == ToolStatusCode::NotFound)
    {
        // No usable FFmpeg: the store works without media processing.
        ffmpegRoot.clear();
        status = {};
    }
    else if (!ToolStatusSucceeded(status))
    {
        return nullptr;
    }
    fs::path journalPath;
    status = ResolveMediaToolJournalPath(journalPath);
    if (!ToolStatusSucceeded(status))
    {
        return nullptr;
    }
    return Open(runtime, WeaklyCanonicalNoThrow(baseFolder), std::move(ffmpegRoot), std::move(journalPath), capacity,
                status);
}

std::unique_ptr<MediaToolDocumentStore> MediaToolDocumentStore::Open(OrvexRuntimeHandle runtime, fs::path rootFolder,
                                                                     fs::path ffmpegRoot, fs::path journalPath,
                                                                     std::uint32_t capacity, ToolStatus& status)
{
    auto store = std::make_unique<MediaToolDocumentStore>(runtime, std::move(rootFolder), std::move(ffmpegRoot),
                                                          std::move(journalPath));
    status = store->LoadJournal();
    if (!ToolStatusSucceeded(status))
    {
        return nullptr;
    }
    ToolQueueCreateArgs args;
    args.runtime = runtime;
    args.capacity = capacity;
    args.journal = store.get();
    store->queue_ = ToolOperationQueue::Create(args, status);
    if (store->queue_ == nullptr || !ToolStatusSucceeded(status))
    {
        return nullptr;
    }
    store->operationSlots_ = std::make_unique<MediaToolOperationSlots>(store->nextJobId_, *store->queue_);
    return store;
}

MediaToolDocumentStore::MediaToolDocumentStore(OrvexRuntimeHandle runtime, fs::path rootFolder, fs::path ffmpegRoot,
                                               fs::path journalPath)
    : runtime_(runtime), rootFolder_(std::move(rootFolder)), ffmpegRoot_(std::move(ffmpegRoot)),
      journalPath_(std::move(journalPath))
{
}

MediaToolDocumentStore::~MediaToolDocumentStore()
{
    if (queue_ != nullptr)
    {
        // Its status is of no use here: whatever it says, no worker runs afterwards.
        (void)queue_->ShutdownAndDrain();
    }
    operationSlots_.reset();
    jobDocuments_.clear();
    documents_.clear();
}

void MediaToolDocumentStore::ApplyProgressLocked(const ToolProgress& progress)
{
    const auto job = jobDocuments_.find(progress.jobId);
    if (job == jobDocuments_.end())
    {
        return;
    }
    const auto found = documents_.find(job->second);
    if (found == documents_.end())
    {
        return;
    }
    DocumentRecord& record = found->second;
    MediaToolDocumentSnapshot& snapshot = record.Snapshot;
    snapshot.State = ToDocumentState(progress.state);
    snapshot.ProgressPercent = std::min<std::uint32_t>(progress.percent, 100);
    snapshot.ProcessedMs = progress.completed;
    snapshot.TotalMs = progress.total;
    if (snapshot.State == MediaToolDocumentState::Running || record.RunningClockStarted)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!record.RunningClockStarted)
        {
            record.RunningSince = now;
            record.RunningClockStarted = true;
        }
        UpdateRunningTime(snapshot, record.RunningSince, now);
    }
    if (!progress.message.empty())
    {
        snapshot.StatusMessage = progress.message;
        snapshot.StatusMessageKey = progress.messageKey;
    }
    else
    {
        snapshot.StatusMessage = MediaToolDocumentStateText(snapshot.State);
        snapshot.StatusMessageKey = MediaToolDocumentStateMessageKey(snapshot.State);
    }
    UpdateMediaToolDocumentFlags(snapshot);
}

void MediaToolDocumentStore::RecordAccepted(const ToolProgress& progress)
{
    if (MediaToolOperationSlots::IsSlotJobKind(progress.kind))
    {
        return;
    }
    std::lock_guard lock(mutex_);
    ApplyProgressLocked(progress);
    // A failed write is not the job's failure; the next write stores the state.
    (void)PersistJournalLocked();
}

void MediaToolDocumentStore::RecordProgress(const ToolProgress& progress)
{
    if (MediaToolOperationSlots::IsSlotJobKind(progress.kind))
    {
        return;
    }
    std::lock_guard lock(mutex_);
    ApplyProgressLocked(progress);
}

void MediaToolDocumentStore::RecordCompleted(const ToolProgress& progress, const ToolJobResult& result)
{
    if (MediaToolOperationSlots::IsSlotJobKind(progress.kind))
    {
        if (operationSlots_ != nullptr)
        {
            operationSlots_->RecordCompleted(progress, result);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    const auto job = jobDocuments_.find(progress.jobId);
    if (job == jobDocuments_.end())
    {
        (void)PersistJournalLocked();
        return;
    }
    const std::wstring documentId = job->second;
    ApplyProgressLocked(progress);
    jobDocuments_.erase(progress.jobId);
    const auto found = documents_.find(documentId);
    if (found != documents_.end())
    {
        DocumentRecord& record = found->second;
        if (record.RemoveRequested)
        {
            EraseImageAnnotationSurfacesLocked(found->first);
            documents_.erase(found);
        }
        else
        {
            MediaToolDocumentSnapshot& snapshot = record.Snapshot;
            snapshot.State = ToDocumentState(result.state);
            if (snapshot.State == MediaToolDocumentState::Completed)
            {
                snapshot.ProgressPercent = 100;
            }
            if (!result.message.empty())
            {
                snapshot.StatusMessage = result.message;
                snapshot.StatusMessageKey = result.messageKey;
            }
            else
            {
                snapshot.StatusMessage = MediaToolDocumentStateText(snapshot.State);
                snapshot.StatusMessageKey = MediaToolDocumentStateMessageKey(snapshot.State);
            }
            snapshot.StatusDetail = result.detail;
            record.RunningClockStarted = false;
            UpdateMediaToolDocumentFlags(snapshot);
        }
    }
    (void)PersistJournalLocked();
}

std::vector<MediaToolDocumentSnapshot> MediaToolDocumentStore::Snapshot() const
{
    std::vector<MediaToolDocumentSnapshot> copies;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    copies.reserve(documents_.size());
    for (const auto& [id, record] : documents_)
    {
        if (record.RemoveRequested)
        {
            continue;
        }
        copies.push_back(record.Snapshot);
        if (record.Snapshot.State == MediaToolDocumentState::Running && record.RunningClockStarted)
        {
            UpdateRunningTime(copies.back(), record.RunningSince, now);
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const MediaToolDocumentSnapshot& a, const MediaToolDocumentSnapshot& b)
              { return MediaToolDocumentIdLess(a.Id, b.Id); });
    return copies;
}

} // namespace Orvex::Native::Tools
