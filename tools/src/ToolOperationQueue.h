#pragma once

#include "orvex/runtime/types.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/ToolCancellationToken.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The jobs of a tools session, in priority order on two workers: control work (kind
// 9) on a lane of its own so it never waits behind a long conversion, everything else
// on the general lane. Every run is bracketed by a runtime operation, so the runtime
// does not close under a tool job, and every change reaches the journal.
namespace Orvex::Native::Tools
{

class ToolQueueJournal
{
public:
    virtual ~ToolQueueJournal() = default;
    virtual void RecordAccepted(const ToolProgress& progress) = 0;
    virtual void RecordProgress(const ToolProgress& progress) = 0;
    // Always preceded by RecordProgress with the same record.
    virtual void RecordCompleted(const ToolProgress& progress, const ToolJobResult& result) = 0;
};

struct ToolQueueCreateArgs
{
    OrvexRuntimeHandle runtime{};
    // Jobs queued and running at once; prioritised control jobs get 8 more.
    std::uint32_t capacity = 0;
    // Not owned.
    ToolQueueJournal* journal = nullptr;
};

struct ToolJobDescriptor
{
    std::uint32_t size = 48;
    // Never 0; unique among the jobs the queue still knows.
    std::uint64_t jobId = 0;
    ToolJobKind kind = ToolJobKind::MediaProcessing;
    // Higher runs earlier.
    std::uint32_t priority = 0;
    std::wstring label;
};

class ToolJobExecution
{
public:
    using ProgressCallback = std::function<void(const ToolProgressUpdate&)>;

    ToolJobExecution(ToolJobDescriptor descriptor, ToolCancellationToken token, ProgressCallback progress);

    const ToolJobDescriptor& Descriptor() const noexcept { return descriptor_; }
    bool IsCancellationRequested() const noexcept { return token_.IsCancellationRequested(); }
    void ReportProgress(const ToolProgressUpdate& update) const;

private:
    ToolJobDescriptor descriptor_;
    ToolCancellationToken token_;
    ProgressCallback progress_;
};

using ToolJobFunction = std::function<ToolJobResult(ToolJobExecution&)>;

class ToolOperationQueue
{
public:
    // The started queue, or null with `status` saying why.
    static std::unique_ptr<ToolOperationQueue> Create(const ToolQueueCreateArgs& args, ToolStatus& status);

    ToolOperationQueue(const ToolOperationQueue&) = delete;
    ToolOperationQueue& operator=(const ToolOperationQueue&) = delete;
    ~ToolOperationQueue();

    ToolStatus Enqueue(ToolJobDescriptor descriptor, ToolJobFunction function);
    ToolStatus Cancel(std::uint64_t jobId);
    // Forgets a finished job, so its id may be used again.
    void ReleaseCompleted(std::uint64_t jobId);
    // By ascending job id.
    std::vector<ToolProgress> Snapshot() const;
    // Cancels the queued jobs, asks the running ones to stop and waits for them.
    ToolStatus ShutdownAndDrain();

private:
    struct JobRecord
    {
        ToolJobDescriptor descriptor;
        ToolJobFunction function;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::uint64_t sequence = 0;
    };

    explicit ToolOperationQueue(const ToolQueueCreateArgs& args);

    ToolStatus Start();
    void WorkerLoop(bool controlLane);
    bool ContainsJobLocked(std::uint64_t jobId) const;
    void PublishProgress(const ToolJobDescriptor& descriptor, const ToolProgressUpdate& update);
    ToolStatus BeginRuntimeOperation(const ToolJobDescriptor& descriptor, OrvexRuntimeHandle& operation);
    void CompleteRuntimeOperation(OrvexRuntimeHandle& operation);
    void CompleteJob(const ToolJobDescriptor& descriptor, const ToolJobResult& result);

    OrvexRuntimeHandle runtime_{};
    std::uint32_t capacity_ = 0;
    ToolQueueJournal* journal_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<JobRecord> pending_;
    std::map<std::uint64_t, JobRecord> running_;
    std::map<std::uint64_t, ToolProgress> progress_;
    std::thread generalWorker_;
    std::thread controlWorker_;
    std::uint64_t nextSequence_ = 1;
    bool stopping_ = false;
    bool started_ = false;
};

} // namespace Orvex::Native::Tools
