#pragma once

// The command registry's asynchronous worker: operations begun on one of four lanes
// and polled by the host until it releases them, small tasks posted by the registry
// (with a delay and de-duplication by key), and the registry's periodic maintenance.
// Every asynchronous automation operation runs here, not only tally ones.

#include "orvex/automation/automation.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Orvex::Native::Automation
{

class TallyOperations
{
public:
    static constexpr std::uint32_t LaneCount = 4;
    static constexpr std::size_t MaxTrackedOperations = 8;
    static constexpr std::size_t MaxRetiredJobs = 1024;
    static constexpr std::uint64_t MaxRetiredBytes = 67'108'864;
    static constexpr std::size_t MaxQueuedTasks = 512;
    static constexpr std::size_t MaxDocumentBytes = 16'777'216;
    static constexpr std::uint32_t MaxTasksInARowWhileAJobWaits = 8;
    static constexpr std::chrono::milliseconds PeriodicInterval{100};

    // Shared between the worker, the work and the readers. Work that can stop early
    // polls the flag.
    struct Progress
    {
        std::atomic<bool> cancelRequested{false};
        std::atomic<std::uint32_t> value{0};
    };

    // The five outcome texts in interface form, made once after the work; readers
    // borrow them and keep the outcome alive instead of copying.
    struct Published
    {
        Published(std::wstring_view message, std::wstring_view document, std::wstring_view resultText,
                  std::wstring_view messageKey, std::wstring_view payloadText);
        ~Published();
        Published(const Published&) = delete;
        Published& operator=(const Published&) = delete;

        OrvexAutomationOwnedString message{};
        OrvexAutomationOwnedString document{};
        OrvexAutomationOwnedString resultText{};
        OrvexAutomationOwnedString messageKey{};
        OrvexAutomationOwnedString payloadText{};
    };

    struct Outcome
    {
        std::uint32_t code = 0; // 0 success, 1 refused, 7 failed
        std::wstring message;
        std::string document; // UTF-8
        std::wstring resultText;
        std::wstring messageKey;
        std::wstring payloadText;
        std::uint32_t payloadKind = 0;
        std::shared_ptr<const Published> published;
        std::shared_ptr<void> attachment;
        std::uint32_t operationKind = 0;
        std::uint64_t retainedBytes = 0;
        std::uint32_t commandResultCode = 0;
        std::uint32_t auxiliaryCode = 0;
    };

    using Work = std::function<Outcome()>;
    using Callback = std::function<void()>;

    // Starts the four lane threads; if one cannot start, stops and rethrows.
    TallyOperations();
    ~TallyOperations();
    TallyOperations(const TallyOperations&) = delete;
    TallyOperations& operator=(const TallyOperations&) = delete;

    void Configure(Callback periodic, Callback final);

    // Status 1 "Tally is busy. ..." for a lane above 3, while stopping, with 8
    // tracked operations or with the retired limits reached. On 0 the id is set.
    OrvexAutomationStatus Begin(Work work, std::uint64_t& operationId, std::uint32_t lane,
                                std::shared_ptr<Progress> progress, Callback completion, std::uint64_t weight);
    // Status 4 for an unknown or released id; otherwise done and the outcome (empty
    // until the work has finished) and, when asked, the progress value.
    OrvexAutomationStatus Read(std::uint64_t operationId, bool& done, std::shared_ptr<const Outcome>& outcome,
                               std::uint32_t* progressValue) const;
    OrvexAutomationStatus Cancel(std::uint64_t operationId);
    OrvexAutomationStatus Release(std::uint64_t operationId);
    bool Post(Callback action, std::wstring key, std::uint32_t delayMilliseconds);
    // Joins the lane threads and ends what is still tracked; safe to call again.
    void Stop();

    // True on one of the four lane threads: whoever would stop the worker from there
    // must hand that to another thread.
    bool IsWorkerThread() const noexcept;
    std::uint64_t SwallowedFailureCount() const noexcept;

private:
    struct Job
    {
        Work work;
        std::shared_ptr<const Outcome> outcome;
        std::shared_ptr<Progress> progress;
        std::uint64_t weight = 0;
        Callback completion;
    };

    struct Task
    {
        Callback action;
        std::wstring key;
        std::chrono::steady_clock::time_point dueTime;
    };

    void Run(std::uint32_t lane);
    void RunJob(std::uint64_t operationId, Work work);
    void RunGuarded(const Callback& callback) noexcept;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Job> jobs_;
    std::array<std::deque<std::uint64_t>, LaneCount> laneQueues_;
    std::deque<Task> tasks_;
    std::deque<Job> retiredJobs_;
    std::uint64_t retiredBytes_ = 0;
    Callback periodicCallback_;
    Callback finalCallback_;
    std::uint64_t nextOperationId_ = 1;
    bool stopping_ = false;
    std::atomic<std::uint64_t> swallowedFailureCount_{0};
    std::mutex stopMutex_;
    std::array<std::thread::id, LaneCount> workerIds_{};
    std::array<std::thread, LaneCount> workers_;
};

} // namespace Orvex::Native::Automation
