/*
 * Runs tool jobs on two worker threads, one for control jobs and one for the rest, so a control
 * job need not wait behind long general work. Enqueue puts a job into a list ordered by priority;
 * a worker moves it to the running set, brackets its function with a runtime operation and records
 * a terminal state. One mutex guards the list, the running set and the latest progress by job id.
 * The journal is called with that mutex released, so it may call back into the queue. Shutdown
 * cancels what is queued, flags what is running and joins both workers.
 */
#include "tools/src/ToolOperationQueue.h"

#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/lifecycle.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Tools
{
namespace
{

// Enqueue refuses a descriptor whose size field holds another value.
constexpr std::uint32_t descriptorSize = 48;
// Prioritised control jobs may pass a full queue by this many.
constexpr std::uint32_t controlHeadroom = 8;

bool IsControl(const ToolJobDescriptor& descriptor) noexcept
{
    return descriptor.kind == ToolJobKind::Control;
}

// Leaves the completed and total counts at their defaults; PublishProgress fills them in
// afterwards.
ToolProgress MakeProgress(const ToolJobDescriptor& descriptor, ToolJobState state, std::uint32_t percent,
                          std::wstring message, std::wstring messageKey)
{
    ToolProgress progress;
    progress.jobId = descriptor.jobId;
    progress.kind = descriptor.kind;
    progress.state = state;
    progress.percent = percent;
    progress.message = std::move(message);
    progress.messageKey = std::move(messageKey);
    return progress;
}

ToolStatus Ok()
{
    return MakeToolStatus(ToolStatusCode::Ok, L"");
}

// Each byte of an error's description becomes one character.
std::wstring DescriptionText(const char* what)
{
    std::wstring text;
    for (const char* c = what; c != nullptr && *c != '\0'; ++c)
    {
        // Going through unsigned char keeps bytes above 0x7F from being sign-extended where char
        // is signed: 0xE9 becomes character 0x00E9.
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    }
    return text;
}

// Copies the text, so the caller may dispose the status afterwards. A missing, empty or
// unconvertible message gives an empty string.
std::wstring RuntimeMessage(const OrvexRuntimeStatus& status)
{
    std::wstring message;
    if (status.message.data != nullptr && status.message.length != 0 &&
        Core::Text::TryUtf16ToWide(std::u16string_view(reinterpret_cast<const char16_t*>(status.message.data),
                                                       static_cast<std::size_t>(status.message.length)),
                                   message))
    {
        return message;
    }
    return {};
}

} // namespace

ToolJobExecution::ToolJobExecution(ToolJobDescriptor descriptor, ToolCancellationToken token, ProgressCallback progress)
    : descriptor_(std::move(descriptor)), token_(std::move(token)), progress_(std::move(progress))
{
}

void ToolJobExecution::ReportProgress(const ToolProgressUpdate& update) const
{
    if (progress_)
    {
        progress_(update);
    }
}

ToolOperationQueue::ToolOperationQueue(const ToolQueueCreateArgs& args)
    : runtime_(args.runtime), capacity_(args.capacity), journal_(args.journal)
{
}

// Blocks until the running jobs have returned. It must not happen on a worker thread, which would
// then try to join itself.
ToolOperationQueue::~ToolOperationQueue()
{
    ShutdownAndDrain();
}

std::unique_ptr<ToolOperationQueue> ToolOperationQueue::Create(const ToolQueueCreateArgs& args, ToolStatus& status)
{
    if (args.capacity == 0)
    {
        status = MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.df3ed79e5bbfc367");
        return nullptr;
    }
    if (args.journal == nullptr)
    {
        status = MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.a8b0f5657df349ba");
        return nullptr;
    }
    if (args.runtime.id == 0 || args.runtime.generation == 0 || args.runtime.kind != ORVEX_RUNTIME_HANDLE_KIND_RUNTIME)
    {
        status = MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.153802c8cfc27b88");
        return nullptr;
    }
    // If Start fails, the queue is destroyed on return. Its destructor finds the queue already
    // stopped and drained, and does nothing more.
    std::unique_ptr<ToolOperationQueue> queue(new ToolOperationQueue(args));
    status = queue->Start();
    if (!ToolStatusSucceeded(status))
    {
        return nullptr;
    }
    return queue;
}

ToolStatus ToolOperationQueue::Start()
{
    try
    {
        generalWorker_ = std::thread([this] { WorkerLoop(false); });
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        controlWorker_ = std::thread([this] { WorkerLoop(true); });
    }
    catch (const std::system_error& error)
    {
        {
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        // When only the second thread fails to start, the first is already waiting for work. It
        // has to be stopped and joined, since destroying a joinable std::thread ends the process.
        ShutdownAndDrain();
        const auto detail = DescriptionText(error.what());
        return detail.empty()
                   ? MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.ToolOperationQueue.09153b009c7d")
                   : MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.d26287ff6b22e506", detail);
    }
    return Ok();
}

// The caller holds the mutex. Finished jobs stay in progress_ until ReleaseCompleted, so their ids
// count as in use until then.
bool ToolOperationQueue::ContainsJobLocked(std::uint64_t jobId) const
{
    return progress_.contains(jobId) || running_.contains(jobId) ||
           std::any_of(pending_.begin(), pending_.end(),
                       [jobId](const JobRecord& record) { return record.descriptor.jobId == jobId; });
}

ToolStatus ToolOperationQueue::Enqueue(ToolJobDescriptor descriptor, ToolJobFunction function)
{
    if (descriptor.size != descriptorSize || descriptor.jobId == 0 || descriptor.label.empty() ||
        !IsKnownToolJobKind(descriptor.kind) || !function)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.462d0e6f18e9a91f");
    }
    ToolProgress accepted;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::ShuttingDown, L"native.a6a68840ed839b12");
        }
        if (ContainsJobLocked(descriptor.jobId))
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.6e56658672fbc042");
        }
        // Both lanes share this limit, running jobs included. With a capacity of 4, an ordinary
        // job is refused once 4 exist, a prioritised control job once 12 do. The 64-bit sum cannot
        // wrap for a large capacity.
        const std::uint64_t limit = static_cast<std::uint64_t>(capacity_) +
                                    (IsControl(descriptor) && descriptor.priority != 0 ? controlHeadroom : 0);
        if (running_.size() + pending_.size() >= limit)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Busy, L"native.ca3926e90ee11b83");
        }
        JobRecord record{std::move(descriptor), std::move(function), std::make_shared<std::atomic<bool>>(false),
                         nextSequence_++};
        accepted = MakeProgress(record.descriptor, ToolJobState::Queued, 0, L"Queued.",
                                L"native.ToolOperationQueue.234bec5ba050");
        progress_[accepted.jobId] = accepted;
        const auto priority = record.descriptor.priority;
        // Goes in front of the first job with a lower priority, so equal priorities keep their
        // arrival order. With 1, 1, 0 queued, a new 1 becomes third and a new 0 goes last.
        const auto position =
            std::find_if(pending_.begin(), pending_.end(),
                         [priority](const JobRecord& queued) { return queued.descriptor.priority < priority; });
        pending_.insert(position, std::move(record));
    }
    journal_->RecordAccepted(accepted);
    // Both workers wait on this one condition for different jobs. Waking a single thread could
    // pick the wrong lane and leave the job waiting.
    changed_.notify_all();
    return Ok();
}

void ToolOperationQueue::WorkerLoop(bool controlLane)
{
    const auto ofLane = [controlLane](const JobRecord& record) { return IsControl(record.descriptor) == controlLane; };
    for (;;)
    {
        ToolJobDescriptor descriptor;
        ToolJobFunction function;
        std::shared_ptr<std::atomic<bool>> cancel;
        {
            std::unique_lock lock(mutex_);
            auto next = pending_.end();
            // The predicate runs under the lock and leaves its find in `next`. The lock is still
            // held when wait returns, so the iterator is valid below.
            changed_.wait(lock,
                          [&]
                          {
                              next = std::find_if(pending_.begin(), pending_.end(), ofLane);
                              return stopping_ || next != pending_.end();
                          });
            // Reached only when stopping. Shutdown empties the list in the same locked step that
            // sets stopping_, and Enqueue refuses new jobs from then on.
            if (next == pending_.end())
            {
                return;
            }
            JobRecord record = std::move(*next);
            pending_.erase(next);
            // Local copies let the job run without the lock after the record has moved to
            // running_. The cancel flag stays shared, so Cancel and shutdown reach the job through
            // running_.
            descriptor = record.descriptor;
            function = record.function;
            cancel = record.cancel;
            progress_[descriptor.jobId] = MakeProgress(descriptor, ToolJobState::Running, 0, L"Running.",
                                                       L"native.ToolOperationQueue.49cf5ff6b067");
            running_.emplace(descriptor.jobId, std::move(record));
        }
        // Has to follow the insertion into running_, because PublishProgress drops reports for
        // jobs it does not find there.
        PublishProgress(descriptor,
                        ToolProgressUpdate{0, 0, 0, L"Running.", L"native.ToolOperationQueue.d9042ee3eb4a"});

        ToolJobResult result;
        OrvexRuntimeHandle operation{};
        const auto begun = BeginRuntimeOperation(descriptor, operation);
        if (!ToolStatusSucceeded(begun))
        {
            // Without a runtime operation the job function is not called at all; the job ends as
            // failed with the runtime's reason.
            result = ToolJobResultFromStatus(ToolJobState::Failed, begun);
        }
        else
        {
            try
            {
                ToolJobExecution execution(descriptor, ToolCancellationToken(cancel),
                                           [this, descriptor](const ToolProgressUpdate& update)
                                           { PublishProgress(descriptor, update); });
                // Catches a cancel that arrived after the job left the list but before its
                // function was called.
                if (execution.IsCancellationRequested())
                {
                    result =
                        MakeLocalizedToolJobResult(ToolJobState::Canceled, L"native.ToolOperationQueue.bb2428ff895d");
                }
                else
                {
                    result = function(execution);
                    // A function must return a final state. Anything else would be recorded as
                    // completion while Cancel and ReleaseCompleted still took the job for
                    // unfinished.
                    if (!IsTerminalToolJobState(result.state))
                    {
                        result = MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.8eeb03051baad7ed");
                    }
                    // A cancel request turns a late success into a canceled job, even if the
                    // function ignored the token. A failure stays a failure.
                    if (execution.IsCancellationRequested() && result.state == ToolJobState::Succeeded)
                    {
                        result = MakeLocalizedToolJobResult(ToolJobState::Canceled,
                                                            L"native.ToolOperationQueue.0ee5d1936fac");
                    }
                }
            }
            catch (const std::exception& error)
            {
                const auto detail = DescriptionText(error.what());
                result = detail.empty() ? MakeLocalizedToolJobResult(ToolJobState::Failed,
                                                                     L"native.ToolOperationQueue.9a45de2f45ca")
                                        : MakeLocalizedToolJobResult(ToolJobState::Failed,
                                                                     L"native.ToolOperationQueue.3d8cfccff721", detail);
            }
            catch (...)
            {
                // No exception from a job may leave the thread function, since that would
                // terminate the process.
                result = MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.ToolOperationQueue.9a45de2f45ca");
            }
            // Reached on success, cancellation and exception alike, so each operation that was
            // begun is also completed, before the job's end is published.
            CompleteRuntimeOperation(operation);
        }
        CompleteJob(descriptor, result);
    }
}

// Stores the latest report and then journals it. Percentages above 100 are cut, so 130 is recorded
// as 100.
void ToolOperationQueue::PublishProgress(const ToolJobDescriptor& descriptor, const ToolProgressUpdate& update)
{
    auto record = MakeProgress(descriptor, ToolJobState::Running, std::min<std::uint32_t>(update.percent, 100),
                               update.message, update.messageKey);
    record.completed = update.completed;
    record.total = update.total;
    {
        std::lock_guard lock(mutex_);
        // A report that arrives after CompleteJob is dropped here; otherwise it would overwrite
        // the terminal state with "running".
        if (!running_.contains(descriptor.jobId))
        {
            return;
        }
        progress_[descriptor.jobId] = record;
    }
    journal_->RecordProgress(record);
}

ToolStatus ToolOperationQueue::BeginRuntimeOperation(const ToolJobDescriptor& descriptor, OrvexRuntimeHandle& operation)
{
    // The runtime names the operation after the job.
    std::u16string label;
    (void)Core::Text::TryWideToUtf16(descriptor.label, label);
    OrvexRuntimeOperationBeginArgs args{};
    args.size = sizeof(args);
    // The label's address travels as an integer. The string is local to this method and so stays
    // alive throughout the call below.
    args.reserved1 = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(label.c_str()));
    OrvexRuntimeStatus status = orvex_runtime_begin_operation(runtime_, &args, &operation);
    if (status.code == ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        orvex_runtime_status_dispose(&status);
        return Ok();
    }
    // The message is copied first, because disposing the status may release the text it points to.
    auto message = RuntimeMessage(status);
    orvex_runtime_status_dispose(&status);
    operation = {};
    return MakeToolStatus(ToolStatusCode::Unavailable, message.empty() ? L"Tool operation could not start." : message);
}

void ToolOperationQueue::CompleteRuntimeOperation(OrvexRuntimeHandle& operation)
{
    // A zero id means that no operation was begun.
    if (operation.id == 0)
    {
        return;
    }
    OrvexRuntimeStatus status = orvex_runtime_complete_operation(&operation);
    orvex_runtime_status_dispose(&status);
}

// Leaves the running set and enters the terminal state under one lock, so Cancel finds the job in
// one of them. The journal hears of it afterwards, when ReleaseCompleted can already drop the
// record. Only a success shows 100 percent; failed and canceled jobs fall back to 0.
void ToolOperationQueue::CompleteJob(const ToolJobDescriptor& descriptor, const ToolJobResult& result)
{
    const auto record = MakeProgress(descriptor, result.state, result.state == ToolJobState::Succeeded ? 100 : 0,
                                     result.message, result.messageKey);
    {
        std::lock_guard lock(mutex_);
        running_.erase(descriptor.jobId);
        progress_[descriptor.jobId] = record;
    }
    journal_->RecordProgress(record);
    journal_->RecordCompleted(record, result);
}

// A queued job is finished here on the caller's thread, while a running one is only asked to stop.
// For a job that has already ended the call succeeds without effect; an unknown or released id is
// not found.
ToolStatus ToolOperationQueue::Cancel(std::uint64_t jobId)
{
    if (jobId == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.c7a00a4f228c5e3c");
    }
    std::unique_lock lock(mutex_);
    const auto queued = std::find_if(pending_.begin(), pending_.end(),
                                     [jobId](const JobRecord& record) { return record.descriptor.jobId == jobId; });
    if (queued != pending_.end())
    {
        queued->cancel->store(true);
        const auto record = MakeProgress(queued->descriptor, ToolJobState::Canceled, 0, L"Canceled before execution.",
                                         L"native.825e4c5d6f910d2e");
        progress_[jobId] = record;
        // No worker can pick the job up once it is erased under the lock, so its completion is
        // reported just once, below.
        pending_.erase(queued);
        lock.unlock();
        const auto result =
            MakeLocalizedToolJobResult(ToolJobState::Canceled, L"native.ToolOperationQueue.967c4cb6095f");
        journal_->RecordProgress(record);
        journal_->RecordCompleted(record, result);
        changed_.notify_all();
        return Ok();
    }
    if (const auto running = running_.find(jobId); running != running_.end())
    {
        // Returns before the job has ended. Its worker records the final state once the function
        // returns.
        running->second.cancel->store(true);
        lock.unlock();
        changed_.notify_all();
        return Ok();
    }
    if (const auto known = progress_.find(jobId);
        known != progress_.end() && IsTerminalToolJobState(known->second.state))
    {
        return Ok();
    }
    return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.ce0befbae8585aeb");
}

// Ignores unknown ids and jobs still queued or running. Once the record is gone, the id may be
// enqueued again.
void ToolOperationQueue::ReleaseCompleted(std::uint64_t jobId)
{
    std::lock_guard lock(mutex_);
    if (const auto known = progress_.find(jobId);
        known != progress_.end() && IsTerminalToolJobState(known->second.state))
    {
        progress_.erase(known);
    }
}

std::vector<ToolProgress> ToolOperationQueue::Snapshot() const
{
    std::lock_guard lock(mutex_);
    std::vector<ToolProgress> copies;
    copies.reserve(progress_.size());
    // The map keeps its records by ascending job id.
    for (const auto& [jobId, progress] : progress_)
    {
        copies.push_back(progress);
    }
    return copies;
}

ToolStatus ToolOperationQueue::ShutdownAndDrain()
{
    // Collected under the lock and journaled after it is released.
    std::vector<std::pair<ToolProgress, ToolJobResult>> canceled;
    {
        std::lock_guard lock(mutex_);
        // A repeated call after a finished drain ends here, for instance the destructor's after an
        // explicit shutdown.
        if (stopping_ && !started_)
        {
            return Ok();
        }
        stopping_ = true;
        while (!pending_.empty())
        {
            JobRecord record = std::move(pending_.front());
            pending_.pop_front();
            record.cancel->store(true);
            auto progress = MakeProgress(record.descriptor, ToolJobState::Canceled, 0,
                                         L"Canceled during Tools shutdown.", L"native.996902c125a10055");
            progress_[progress.jobId] = progress;
            canceled.emplace_back(
                std::move(progress),
                MakeLocalizedToolJobResult(ToolJobState::Canceled, L"native.ToolOperationQueue.bdde2bfc51e0"));
        }
        // Running jobs are only flagged. One that ignores its token runs to its end, and the joins
        // below wait for it.
        for (auto& [jobId, record] : running_)
        {
            record.cancel->store(true);
        }
    }
    for (const auto& [progress, result] : canceled)
    {
        journal_->RecordProgress(progress);
        journal_->RecordCompleted(progress, result);
    }
    // Wakes workers that are waiting for a job so that they see stopping_ and leave their loops;
    // without it the joins could wait forever.
    changed_.notify_all();
    if (generalWorker_.joinable())
    {
        generalWorker_.join();
    }
    if (controlWorker_.joinable())
    {
        controlWorker_.join();
    }
    std::lock_guard lock(mutex_);
    started_ = false;
    return Ok();
}

} // namespace Orvex::Native::Tools
