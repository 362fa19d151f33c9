/*
 * Runs queued operations, delayed tasks and a periodic callback on four threads that share one
 * mutex and one condition variable. Begin records a job and queues its id on a lane; that lane's
 * thread takes the work out, runs it unlocked, stores the outcome in the job and then calls the
 * completion. The job stays tracked until Release moves it to the retired list, where the next
 * free lane destroys it, or until Stop ends it. Lane 0 also runs the tasks, the periodic callback
 * and, while stopping, the final callback.
 */
#include "automation/src/TallyOperations.h"

#include "automation/src/AutomationRecords.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

// Gives a lane with nothing scheduled a finite deadline; when it passes, the loop looks again and
// waits anew.
constexpr std::chrono::hours LongestIdleWait{24};

OrvexAutomationStatus BusyStatus()
{
    return MakeStatus(ORVEX_AUTOMATION_STATUS_INVALID_ARGUMENT,
                      L"Tally is busy. Wait for the current operation and try again.");
}

std::uint64_t PublishedBytes(const TallyOperations::Published& published) noexcept
{
    // Each unit counts as two bytes, so texts of 100 units in all weigh 200 bytes plus the struct.
    const std::uint64_t units = published.message.length + published.document.length + published.resultText.length +
                                published.messageKey.length + published.payloadText.length;
    return units * 2 + sizeof(TallyOperations::Published);
}

// What a finished outcome holds, so that released results waiting for destruction
// are bounded by their memory and not only by their number.
std::uint64_t OutcomeBytes(const TallyOperations::Outcome& outcome) noexcept
{
    std::uint64_t bytes = outcome.document.capacity();
    bytes += sizeof(wchar_t) * (outcome.message.capacity() + outcome.resultText.capacity() +
                                outcome.messageKey.capacity() + outcome.payloadText.capacity());
    bytes += sizeof(TallyOperations::Outcome) + outcome.retainedBytes;
    if (outcome.published)
    {
        bytes += PublishedBytes(*outcome.published);
    }
    return bytes;
}

} // namespace

TallyOperations::Published::Published(std::wstring_view messageText, std::wstring_view documentText,
                                      std::wstring_view resultTextText, std::wstring_view messageKeyText,
                                      std::wstring_view payloadTextText)
{
    try
    {
        message = MakeOwnedString(messageText);
        document = MakeOwnedString(documentText);
        resultText = MakeOwnedString(resultTextText);
        messageKey = MakeOwnedString(messageKeyText);
        payloadText = MakeOwnedString(payloadTextText);
    }
    catch (...)
    {
        // C++ runs no destructor for an object whose constructor threw, so the strings made so far
        // are released here.
        this->~Published();
        throw;
    }
}

TallyOperations::Published::~Published()
{
    DisposeOwnedString(message);
    DisposeOwnedString(document);
    DisposeOwnedString(resultText);
    DisposeOwnedString(messageKey);
    DisposeOwnedString(payloadText);
}

TallyOperations::TallyOperations()
{
    try
    {
        for (std::uint32_t lane = 0; lane < LaneCount; ++lane)
        {
            workers_[lane] = std::thread([this, lane] { Run(lane); });
            workerIds_[lane] = workers_[lane].get_id();
        }
    }
    catch (...)
    {
        // Destroying a thread object that is still joinable ends the process, so the lanes already
        // started are joined before the exception leaves.
        Stop();
        throw;
    }
}

TallyOperations::~TallyOperations()
{
    Stop();
}

void TallyOperations::Configure(Callback periodic, Callback final)
{
    {
        std::lock_guard lock(mutex_);
        periodicCallback_ = std::move(periodic);
        finalCallback_ = std::move(final);
    }
    // Lane 0 may be asleep on a deadline that ignores the new periodic callback; waking it makes
    // it work out another.
    wake_.notify_all();
}

OrvexAutomationStatus TallyOperations::Begin(Work work, std::uint64_t& operationId, std::uint32_t lane,
                                             std::shared_ptr<Progress> progress, Callback completion,
                                             std::uint64_t weight)
{
    {
        std::unique_lock lock(mutex_);
        // Finished operations count until they are released: eight unreleased outcomes block a
        // ninth Begin, whichever lane it asks for.
        if (lane >= LaneCount || stopping_ || jobs_.size() >= MaxTrackedOperations ||
            retiredJobs_.size() >= MaxRetiredJobs || retiredBytes_ >= MaxRetiredBytes)
        {
            lock.unlock();
            return BusyStatus();
        }
        Job job;
        job.work = std::move(work);
        job.progress = progress ? std::move(progress) : std::make_shared<Progress>();
        job.weight = weight;
        job.completion = std::move(completion);
        const std::uint64_t id = nextOperationId_;
        // Queued before the job is stored and taken back if storing throws, so no queue keeps an
        // id without a job. The mutex hides the step between from the lanes.
        laneQueues_[lane].push_back(id);
        try
        {
            jobs_.emplace(id, std::move(job));
        }
        catch (...)
        {
            laneQueues_[lane].pop_back();
            throw;
        }
        // Advanced only after success. Ids start at 1, so 0 is not handed out.
        ++nextOperationId_;
        operationId = id;
    }
    // The lanes share one condition variable, so notifying a single thread could wake a lane that
    // does not serve this id.
    wake_.notify_all();
    return OkStatus();
}

OrvexAutomationStatus TallyOperations::Read(std::uint64_t operationId, bool& done,
                                            std::shared_ptr<const Outcome>& outcome, std::uint32_t* progressValue) const
{
    std::unique_lock lock(mutex_);
    const auto found = jobs_.find(operationId);
    if (found == jobs_.end())
    {
        lock.unlock();
        return MakeStatus(ORVEX_AUTOMATION_STATUS_NOT_FOUND, L"This Tally operation is no longer available.");
    }
    // The outcome pointer is the only mark of completion. The caller's copy shares ownership, so
    // the texts stay alive after a later Release.
    done = found->second.outcome != nullptr;
    outcome = found->second.outcome;
    if (progressValue != nullptr)
    {
        *progressValue = found->second.progress->value.load();
    }
    return OkStatus();
}

OrvexAutomationStatus TallyOperations::Cancel(std::uint64_t operationId)
{
    std::lock_guard lock(mutex_);
    const auto found = jobs_.find(operationId);
    if (found != jobs_.end())
    {
        // Only raises the flag: a queued job still runs, and running work ends early only if it
        // polls. An unknown id is accepted too.
        found->second.progress->cancelRequested = true;
    }
    return OkStatus();
}

// A queued job leaves its lane and never runs. Running work continues, but RunJob no longer finds
// the job, so its outcome is dropped and its completion is not called.
OrvexAutomationStatus TallyOperations::Release(std::uint64_t operationId)
{
    {
        std::lock_guard lock(mutex_);
        const auto found = jobs_.find(operationId);
        if (found != jobs_.end())
        {
            Job& job = found->second;
            job.progress->cancelRequested = true;
            if (job.outcome)
            {
                // An unfinished job has no outcome to measure and is retired with the weight given
                // to Begin alone.
                job.weight += OutcomeBytes(*job.outcome);
            }
            // The job (its copies, its outcome, what its callables hold) is destroyed
            // by a worker, never on the host's thread.
            retiredJobs_.push_back(std::move(job));
            retiredBytes_ += retiredJobs_.back().weight;
            jobs_.erase(found);
        }
        for (auto& queue : laneQueues_)
        {
            queue.erase(std::remove(queue.begin(), queue.end(), operationId), queue.end());
        }
    }
    wake_.notify_all();
    return OkStatus();
}

bool TallyOperations::Post(Callback action, std::wstring key, std::uint32_t delayMilliseconds)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
        {
            return false;
        }
        if (!key.empty())
        {
            // A waiting task with the same key gives way to the new one, whose delay starts
            // afresh. Removing it before the limit check lets a replacement in even when 512 tasks
            // are waiting.
            tasks_.erase(
                std::remove_if(tasks_.begin(), tasks_.end(), [&](const Task& task) { return task.key == key; }),
                tasks_.end());
        }
        if (tasks_.size() >= MaxQueuedTasks)
        {
            return false;
        }
        tasks_.push_back(Task{std::move(action), std::move(key),
                              std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMilliseconds)});
    }
    wake_.notify_all();
    return true;
}

void TallyOperations::Stop()
{
    // A second caller waits here, then finds nothing to join and no job left. Completions below
    // run with this mutex held, so they must not call Stop.
    std::lock_guard stopLock(stopMutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (auto& entry : jobs_)
        {
            entry.second.progress->cancelRequested = true;
        }
        // Work that has not started is dropped, but its job stays in jobs_ so that its completion
        // is still called below.
        for (auto& queue : laneQueues_)
        {
            queue.clear();
        }
    }
    wake_.notify_all();
    // Joined without mutex_, which the lanes need to finish their current step.
    for (auto& worker : workers_)
    {
        if (worker.joinable())
        {
            worker.join();
        }
    }
    // Swapped out so that completions run without mutex_. RunJob clears the completion it takes,
    // so none is called twice.
    std::map<std::uint64_t, Job> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(jobs_);
    }
    // Operations that never got an outcome still tell their caller they are over.
    for (auto& entry : ended)
    {
        if (entry.second.completion)
        {
            RunGuarded(entry.second.completion);
        }
    }
    ended.clear();
}

bool TallyOperations::IsWorkerThread() const noexcept
{
    const std::thread::id self = std::this_thread::get_id();
    // Compares with ids copied at the start, since a thread object loses its id once it has been
    // joined.
    return std::find(workerIds_.begin(), workerIds_.end(), self) != workerIds_.end();
}

std::uint64_t TallyOperations::SwallowedFailureCount() const noexcept
{
    return swallowedFailureCount_.load();
}

void TallyOperations::RunGuarded(const Callback& callback) noexcept
{
    // An exception that left a lane's thread function would end the process; here it only raises
    // the count.
    try
    {
        callback();
    }
    catch (...)
    {
        ++swallowedFailureCount_;
    }
}

// Each pass does at most one thing and starts over with the mutex held, so the order of the blocks
// is the priority: retired jobs, stopping, periodic callback, due tasks, the lane's next job,
// sleep.
void TallyOperations::Run(std::uint32_t lane)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextPeriodic = Clock::now();
    std::uint32_t tasksSinceJob = 0;
    std::unique_lock lock(mutex_);
    for (;;)
    {
        if (!retiredJobs_.empty())
        {
            std::uint64_t weight = 0;
            {
                Job retired = std::move(retiredJobs_.front());
                retiredJobs_.pop_front();
                weight = retired.weight;
                // Unlocking as the block's last statement makes the job's destructor run without
                // the mutex.
                lock.unlock();
            }
            lock.lock();
            // The bytes count until the job is really destroyed, so Begin's limit includes jobs on
            // their way out.
            retiredBytes_ -= weight;
            continue;
        }
        if (stopping_)
        {
            if (lane == 0)
            {
                // Moved out so that it runs once. Stop returns only after it, as it joins this
                // thread, but other lanes may still be finishing their jobs.
                Callback final = std::move(finalCallback_);
                finalCallback_ = nullptr;
                tasks_.clear();
                lock.unlock();
                if (final)
                {
                    RunGuarded(final);
                }
            }
            return;
        }
        if (lane == 0 && periodicCallback_ && Clock::now() >= nextPeriodic)
        {
            Callback periodic = periodicCallback_;
            lock.unlock();
            RunGuarded(periodic);
            // Measured from the end of the run: after one that took 250 ms the next is due 100 ms
            // later, with no burst to catch up.
            nextPeriodic = Clock::now() + PeriodicInterval;
            ++tasksSinceJob;
            lock.lock();
            continue;
        }
        if (lane == 0)
        {
            const Clock::time_point now = Clock::now();
            const auto due =
                std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& task) { return task.dueTime <= now; });
            // Once eight tasks or periodic runs have gone by since the last job, a waiting job is
            // taken first, so a stream of tasks cannot starve it.
            if (due != tasks_.end() && (laneQueues_[0].empty() || tasksSinceJob < MaxTasksInARowWhileAJobWaits))
            {
                Callback action = std::move(due->action);
                tasks_.erase(due);
                lock.unlock();
                if (action)
                {
                    RunGuarded(action);
                }
                // Destroys the captures while the mutex is free; at the end of the block it would
                // be held again.
                action = nullptr;
                ++tasksSinceJob;
                lock.lock();
                continue;
            }
        }
        auto& queue = laneQueues_[lane];
        if (!queue.empty())
        {
            const std::uint64_t id = queue.front();
            queue.pop_front();
            const auto found = jobs_.find(id);
            if (found == jobs_.end())
            {
                continue;
            }
            Work work = std::move(found->second.work);
            found->second.work = nullptr;
            lock.unlock();
            RunJob(id, std::move(work));
            if (lane == 0)
            {
                tasksSinceJob = 0;
            }
            lock.lock();
            continue;
        }
        Clock::time_point deadline = Clock::now() + LongestIdleWait;
        // With a task due in 30 ms and the periodic run in 80, lane 0 sleeps for 30. The other
        // lanes wait for a notification.
        if (lane == 0)
        {
            if (periodicCallback_)
            {
                deadline = std::min(deadline, nextPeriodic);
            }
            for (const Task& task : tasks_)
            {
                deadline = std::min(deadline, task.dueTime);
            }
        }
        wake_.wait_until(lock, deadline);
    }
}

void TallyOperations::RunJob(std::uint64_t operationId, Work work)
{
    auto outcome = std::make_shared<Outcome>();
    try
    {
        *outcome = work();
    }
    catch (...)
    {
        *outcome = Outcome{};
        outcome->code = ORVEX_AUTOMATION_STATUS_FAILED;
        outcome->message = L"The Tally operation could not be completed. Try again.";
    }
    // What the work captured (copies, a share of the registry) goes here, on the
    // worker, before the outcome becomes visible.
    work = nullptr;
    if (outcome->document.size() > MaxDocumentBytes)
    {
        outcome->document.clear();
        // Clearing alone keeps the buffer, which would then stay allocated until the release.
        outcome->document.shrink_to_fit();
        outcome->code = ORVEX_AUTOMATION_STATUS_FAILED;
        outcome->message = L"There is too much Tally data to display. Reduce the number of mappings.";
    }
    try
    {
        std::wstring document;
        // A document that is not valid UTF-8 leaves published empty, so a finished outcome may
        // come without published texts.
        if (!Core::Text::TryUtf8ToWide(outcome->document, document))
        {
            outcome->code = ORVEX_AUTOMATION_STATUS_FAILED;
        }
        else
        {
            outcome->published = std::make_shared<const Published>(outcome->message, document, outcome->resultText,
                                                                   outcome->messageKey, outcome->payloadText);
        }
    }
    catch (...)
    {
        outcome->code = ORVEX_AUTOMATION_STATUS_FAILED;
        outcome->published.reset();
    }
    Callback completion;
    {
        // The outcome is stored before the completion runs, so the completion can already Read it.
        std::lock_guard lock(mutex_);
        const auto found = jobs_.find(operationId);
        if (found != jobs_.end())
        {
            completion = std::move(found->second.completion);
            found->second.completion = nullptr;
            found->second.outcome = std::move(outcome);
        }
    }
    if (completion)
    {
        RunGuarded(completion);
    }
}

} // namespace Orvex::Native::Automation
