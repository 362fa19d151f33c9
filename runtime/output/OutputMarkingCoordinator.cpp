/*
 * Runs marking tasks one after another on a single worker thread. Dispatch queues a task under
 * queueMutex_, WorkerLoop takes it out and runs it without the lock, and the result goes to the
 * waiting caller or is kept in pendingFailure_ for a later one. Start must succeed before tasks
 * are accepted; Stop lets the queue drain, after which the worker finalizes the live sessions and
 * clears its state. Configs and sessions are touched by the worker alone, which is why they need
 * no lock.
 */
#include "runtime/output/OutputMarkingCoordinator.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"

#include <exception>
#include <system_error>
#include <utility>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::Localization::Failure;

// The coordinator whose worker runs on this thread, so a call from inside a task runs
// directly instead of queueing behind itself.
thread_local const OutputMarkingCoordinator* currentWorker = nullptr;

} // namespace

// The master switch comes first, then the flag of the category. A category without a case is not
// marked automatically.
bool AutomaticCategoryEnabled(const OutputMarkingSessionConfig& config,
                              Core::PersistedOutputMarkCategory category) noexcept
{
    if (!config.autoEnabled)
    {
        return false;
    }
    switch (category)
    {
    case Core::PersistedOutputMarkCategory::Draw:
        return config.onDraw;
    case Core::PersistedOutputMarkCategory::Zoom:
        return config.onZoom;
    case Core::PersistedOutputMarkCategory::MotionTemplate:
        return config.onMotionTemplate;
    case Core::PersistedOutputMarkCategory::PlatformChat:
        return config.onPlatformChat;
    case Core::PersistedOutputMarkCategory::MediaImage:
        return config.onDynamicImage;
    case Core::PersistedOutputMarkCategory::MediaVideo:
        return config.onDynamicVideo;
    default:
        return false;
    }
}

OutputMarkingCoordinator::~OutputMarkingCoordinator()
{
    (void)Stop();
}

CoreResult OutputMarkingCoordinator::Start(Core::CoreSession* coreSession)
{
    // Start and Stop take this mutex before queueMutex_; keep that order, or the two could
    // deadlock.
    const std::lock_guard lifecycle(lifecycleMutex_);
    const std::lock_guard lock(queueMutex_);
    if (coreSession == nullptr)
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.75b1d4797bd9f68d");
    }
    if (worker_.joinable())
    {
        return Failure(CoreErrorCode::InvalidState, L"native.ce60e9ac0d2a8f79");
    }
    // Results and counters of an earlier run are reset before the thread exists, so they cannot
    // leak into this one.
    coreSession_ = coreSession;
    pendingFailure_ = Core::CoreOk();
    finalResult_ = Core::CoreOk();
    diagnostics_ = {};
    accepting_ = true;
    try
    {
        // The new thread blocks on queueMutex_ at its first step until Start returns.
        worker_ = std::thread([this] { WorkerLoop(); });
    }
    catch (const std::system_error&)
    {
        // Thread creation failed, so the state goes back to stopped and Dispatch keeps refusing
        // tasks.
        accepting_ = false;
        coreSession_ = nullptr;
        return Failure(CoreErrorCode::StorageFailed, L"native.668a0ff93852db8c");
    }
    return Core::CoreOk();
}

CoreResult OutputMarkingCoordinator::Stop()
{
    const std::lock_guard lifecycle(lifecycleMutex_);
    std::unique_lock lock(queueMutex_);
    if (!worker_.joinable())
    {
        return Core::CoreOk();
    }
    accepting_ = false;
    // The worker needs this mutex to drain the queue and store finalResult_, so holding it across
    // join would deadlock.
    lock.unlock();
    queueChanged_.notify_all();
    worker_.join();
    lock.lock();
    return finalResult_;
}

CoreResult OutputMarkingCoordinator::Dispatch(Task task, bool wait, bool collectPendingFailure)
{
    std::shared_ptr<std::promise<CoreResult>> completion;
    std::future<CoreResult> result;
    if (wait)
    {
        completion = std::make_shared<std::promise<CoreResult>>();
        result = completion->get_future();
    }
    std::unique_lock lock(queueMutex_);
    if (wait)
    {
        // A waiting caller is held until the queue has room. The test of accepting_ lets Stop wake
        // it, and it then gets the NotOpen failure.
        queueChanged_.wait(lock, [this] { return queue_.size() < kQueueLimit || !accepting_; });
    }
    if (!accepting_)
    {
        return Failure(CoreErrorCode::NotOpen, L"native.741f2fb984ca87a3");
    }
    // Only callers that do not wait can get here: with 512 tasks queued theirs is refused and
    // counted as failed.
    if (queue_.size() >= kQueueLimit)
    {
        ++diagnostics_.failedCount;
        return Failure(CoreErrorCode::StorageFailed, L"native.3d4c21c32b74a903");
    }
    queue_.push_back(WorkItem{std::move(task), completion, collectPendingFailure});
    diagnostics_.queueDepth = queue_.size();
    if (diagnostics_.queueDepth > diagnostics_.maxQueueDepth)
    {
        diagnostics_.maxQueueDepth = diagnostics_.queueDepth;
    }
    if (wait)
    {
        lock.unlock();
        // The worker and held-back producers share one condition variable, so notify_all is
        // needed; a single wakeup could reach the wrong one.
        queueChanged_.notify_all();
        return result.get();
    }
    // A failure returned here belongs to an earlier task; the new task is already queued either
    // way.
    CoreResult pending = std::exchange(pendingFailure_, Core::CoreOk());
    lock.unlock();
    queueChanged_.notify_all();
    return pending;
}

OutputMarkingDiagnostics OutputMarkingCoordinator::Diagnostics() const
{
    const std::lock_guard lock(queueMutex_);
    return diagnostics_;
}

bool OutputMarkingCoordinator::OnWorker() const noexcept
{
    return currentWorker == this;
}

CoreResult OutputMarkingCoordinator::RunOnWorker(Task work, bool wait)
{
    if (OnWorker())
    {
        // A direct call returns its own result and bypasses the counters and the pending failure.
        return work();
    }
    return Dispatch(std::move(work), wait, true);
}

void OutputMarkingCoordinator::WorkerLoop()
{
    currentWorker = this;
    {
        const std::lock_guard lock(queueMutex_);
        diagnostics_.workerThread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    }
    while (true)
    {
        std::unique_lock lock(queueMutex_);
        queueChanged_.wait(lock, [this] { return !queue_.empty() || !accepting_; });
        // An empty queue at this point means that Stop was called, so tasks queued before it have
        // all run.
        if (queue_.empty())
        {
            break;
        }
        WorkItem item = std::move(queue_.front());
        queue_.pop_front();
        diagnostics_.queueDepth = queue_.size();
        lock.unlock();
        queueChanged_.notify_all();

        CoreResult result;
        try
        {
            result = item.task();
        }
        catch (...)
        {
            // An exception leaving the thread function would end the process, so it becomes a
            // failed result.
            result = Failure(CoreErrorCode::StorageFailed, L"native.470d87ec93570bfd");
        }

        lock.lock();
        ++diagnostics_.processedCount;
        if (result.Failed())
        {
            ++diagnostics_.failedCount;
        }
        // A collecting caller's own failure takes precedence over a pending one, and the pending
        // one is cleared in both cases. If A fails unawaited and B then succeeds, B's caller
        // receives A's failure.
        if (item.completion && item.collectPendingFailure)
        {
            if (result.Succeeded() && pendingFailure_.Failed())
            {
                result = pendingFailure_;
            }
            pendingFailure_ = Core::CoreOk();
        }
        else if (result.Failed() && pendingFailure_.Succeeded())
        {
            // Only the first failure is kept until someone collects it.
            pendingFailure_ = result;
        }
        lock.unlock();
        if (item.completion)
        {
            item.completion->set_value(std::move(result));
        }
    }

    CoreResult finalization;
    // One session's failure does not stop the others from being finalized; the first failure is
    // the one reported.
    for (auto& [sessionId, session] : sessions_)
    {
        CoreResult finalized;
        try
        {
            finalized = FinalizeSessionLocked(session);
        }
        catch (...)
        {
            finalized = Failure(CoreErrorCode::StorageFailed, L"native.ed8746034a1c9421");
        }
        if (finalized.Failed() && finalization.Succeeded())
        {
            finalization = std::move(finalized);
        }
    }
    configs_.clear();
    sessions_.clear();
    manualLayouts_.clear();
    exportingArtifactIds_.clear();
    coreSession_ = nullptr;

    const std::lock_guard lock(queueMutex_);
    // A finalization failure outranks a task failure that nobody collected.
    finalResult_ = finalization.Failed() ? finalization : pendingFailure_.Failed() ? pendingFailure_ : Core::CoreOk();
    currentWorker = nullptr;
}

CoreResult OutputMarkingCoordinator::Configure(std::vector<OutputMarkingSessionConfig> configs)
{
    // The configs are captured by value because the task can run after this call has returned.
    return RunOnWorker([this, configs = std::move(configs)] { return ConfigureLocked(configs); }, false);
}

CoreResult OutputMarkingCoordinator::ConfigureLocked(const std::vector<OutputMarkingSessionConfig>& configs)
{
    if (coreSession_ == nullptr)
    {
        return Failure(CoreErrorCode::NotOpen, L"native.9fcf641d7a2cc80c");
    }
    // The new map is built completely first, so an invalid or duplicate config leaves the current
    // configs and manual marks unchanged.
    std::map<std::wstring, OutputMarkingSessionConfig> next;
    for (const OutputMarkingSessionConfig& config : configs)
    {
        if (config.sessionId.empty() || config.collectionId.empty() || config.layoutId.empty() ||
            config.layoutName.empty() || config.profileId.empty() || config.profileName.empty())
        {
            return Failure(CoreErrorCode::InvalidArgument, L"native.a606dc9d91192d53");
        }
        if (!next.emplace(config.sessionId, config).second)
        {
            return Failure(CoreErrorCode::InvalidState, L"native.f73819234109a2bb");
        }
    }
    // A layout's manual mark survives while at least one new config of that layout allows manual
    // marking: with two sessions on layout A, one enabled config is enough.
    std::erase_if(manualLayouts_,
                  [&next](const std::wstring& layoutId)
                  {
                      for (const auto& [sessionId, config] : next)
                      {
                          if (config.layoutId == layoutId && config.manualEnabled)
                          {
                              return false;
                          }
                      }
                      return true;
                  });
    configs_ = std::move(next);
    return Core::CoreOk();
}

} // namespace Orvex::Native::Output
