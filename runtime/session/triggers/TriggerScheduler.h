#pragma once

// Runs the trigger rules of the active collection: events from committed changes, the
// host's selection, application states and events and source playback become jobs, and
// a worker thread of its own runs the jobs' actions one at a time through the executor,
// with the scheduler's lock released. Rules that activate each other are stopped through
// the trigger chain each job carries.

#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "runtime/session/triggers/TriggerScopeObservation.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Runtime::Triggers
{

// Runs one action; empty on success, otherwise the failure to record.
using TriggerActionExecutor = std::function<std::wstring(const Core::TriggerActionRecord&)>;
// Steady-clock nanoseconds.
using TriggerClock = std::function<std::int64_t()>;

inline constexpr std::size_t kTriggerStateKeyLimit = 16384;

class TriggerScheduler : public TriggerStateListener
{
public:
    // `poll` runs on the worker about every 20 ms and `diagnostics` receives recorded
    // failures, each at most once a second; both may be empty. `clock` defaults to the
    // steady clock.
    TriggerScheduler(TriggerActionExecutor executor, std::function<void()> poll,
                     std::function<void(const std::wstring&)> diagnostics, TriggerClock clock = {});
    ~TriggerScheduler() override;
    TriggerScheduler(const TriggerScheduler&) = delete;
    TriggerScheduler& operator=(const TriggerScheduler&) = delete;

    // Starts the worker with the rules of `domain`; nothing when started already.
    void Start(const Core::DomainSnapshot& domain);
    // Cancels every pending job and joins the worker; safe to call twice.
    void Stop();
    bool Running() const;

    void ObserveDomain(const Core::DomainSnapshot& previous, const Core::DomainSnapshot& current);
    // Fires the selection rules of every newly selected item.
    void ObserveSelection(const std::vector<std::wstring>& sceneItemIds);
    void ObserveApplicationEvent(const std::wstring& name) override;
    void ObserveApplicationState(std::wstring_view activeName, std::wstring_view inactiveName, const std::wstring& key,
                                 const std::wstring& value, bool initial) override;
    void ObserveSource(const std::wstring& sourceId, const SourceObservation& sample);
    // The sources of enabled playback rules, ascending.
    std::vector<std::wstring> WatchedSources() const;
    // Starts one rule on demand, by id or else by name without regard to the case of A-Z;
    // empty on success, otherwise why not.
    std::wstring Request(const std::wstring& ruleId, const std::wstring& ruleName);
    // {"running":...,"pending":...,"executed":...,"canceled":...,"rejected":...}
    std::wstring StatusJson() const;

    static TriggerChain CaptureContext() { return CaptureTriggerChain(); }
    using ContextScope = TriggerChainScope;

private:
    struct Rule
    {
        Core::TriggerRecord record;
        std::uint64_t revision = 0;
        std::uint64_t scopeGeneration = 0;
        bool scopeLive = false;
        std::int64_t lastQueuedAt = 0;
        bool queued = false;
    };
    struct Step
    {
        std::wstring ruleId;
        std::uint64_t revision = 0;
        std::uint64_t scopeGeneration = 0;
        Core::TriggerActionRecord action;
        std::uint32_t delayMs = 0;
    };
    struct Job
    {
        std::uint64_t sequence = 0;
        std::int64_t due = 0;
        std::deque<Step> steps;
        TriggerChain chain;
    };
    struct AutoHide
    {
        std::int64_t start = 0;
        std::int64_t deadline = 0;
        std::int64_t autoHideSeconds = 0;
        std::int64_t showDelaySeconds = 0;
        bool fired = false;
    };

    void Run();
    void UpdateRulesLocked(const Core::DomainSnapshot& domain);
    void UpdateAutoHidesLocked(const Core::DomainSnapshot& domain, const ScopeObservation& scopes);
    void EmitLocked(std::int32_t eventKind, const std::wstring& scope);
    std::wstring QueueLocked(const std::vector<std::wstring>& ruleIds, bool explicitRequest);
    void RecordFailureLocked(const std::wstring& text);
    bool StepValidLocked(const Step& step) const;
    std::int64_t Now() const;

    TriggerActionExecutor executor_;
    std::function<void()> poll_;
    std::function<void(const std::wstring&)> diagnostics_;
    TriggerClock clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stopped_ = true;
    bool executing_ = false;
    std::uint64_t ruleRevisions_ = 0;
    std::uint64_t jobSequence_ = 0;
    std::uint64_t executed_ = 0;
    std::uint64_t canceled_ = 0;
    std::uint64_t rejected_ = 0;
    std::wstring lastFailure_;
    std::int64_t lastReportAt_ = 0;
    bool reported_ = false;
    std::map<std::wstring, Rule> rules_;
    std::map<std::wstring, SourceObservation> lastSamples_;
    std::map<std::wstring, TriggerChain> sourceChains_;
    std::set<std::wstring> selection_;
    std::map<std::pair<std::wstring, std::wstring>, std::wstring> stateValues_;
    std::vector<Job> jobs_;
    std::map<std::wstring, AutoHide> autoHides_;
};

} // namespace Orvex::Native::Runtime::Triggers
