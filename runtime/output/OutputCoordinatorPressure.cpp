// Resource pressure: while it is in force at most a given number of sessions may be
// active; manual pressure refuses starts beyond it and stops the sessions above it,
// lowest priority first, while automatic pressure (from a start that ran out of
// resources) never refuses and ends once the session it stopped is no longer active.
#include "runtime/output/OutputCoordinator.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Output
{
namespace
{

// A copy of what a stop needs, so the stops can run after mutex_ is released and the table may
// have changed.
struct Candidate
{
    std::wstring id;
    std::uint32_t priority = 0;
};

} // namespace

// The caller holds mutex_. Counted from the table on each call, so there is no running total to
// keep in step with state changes.
std::uint32_t OutputCoordinator::ResourceConsumingSessionCountLocked() const
{
    std::uint32_t count = 0;
    for (const auto& [id, entry] : sessionTable_)
    {
        if (IsActiveOutputSessionState(entry.state))
        {
            ++count;
        }
    }
    return count;
}

OutputResult OutputCoordinator::ValidateResourceAdmission(const OutputSessionSnapshot& snapshot)
{
    const std::lock_guard lock(mutex_);
    return ValidateResourceAdmissionLocked(snapshot);
}

OutputResult OutputCoordinator::ValidateResourceAdmissionLocked(const OutputSessionSnapshot& snapshot)
{
    // Without manual pressure the session is admitted, and a record left from an earlier refusal
    // is dropped so that it is no longer reported.
    if (resourcePressure_.level == 0 || resourcePressure_.mode == OutputResourcePressureMode::Automatic)
    {
        resourceSessions_.erase(snapshot.sessionId);
        return OkOutputResult();
    }
    const std::uint32_t priority = ClampOutputPriority(snapshot.priority);
    // The session asking is expected not to be active yet: with a maximum of 2 and two sessions
    // active, the third is refused. A maximum of 0 refuses every start.
    if (ResourceConsumingSessionCountLocked() >= resourcePressure_.maximumActiveSessions)
    {
        OutputResult refused =
            MakeLocalizedOutputResult(OutputErrorCode::Unsupported, L"native.95abd02e389332ab", snapshot.sessionId);
        // A start that returns this subcode counts as a resource failure in
        // StartSessionWithResourceRecovery, which may then stop a session of lower priority and
        // try again.
        refused.subcode = 1; // resources constrained
        ++resourcePressure_.rejectedAdmissions;
        resourcePressure_.lastResult = refused;
        resourceSessions_[snapshot.sessionId] = {snapshot.sessionId, priority, OutputResourceSessionStatus::Rejected,
                                                 refused};
        return refused;
    }
    resourceSessions_[snapshot.sessionId] = {snapshot.sessionId, priority, OutputResourceSessionStatus::Admitted,
                                             OkOutputResult()};
    return OkOutputResult();
}

// Replaces the pressure in force under one lock, then stops the chosen sessions one after another
// without mutex_. Level 0 ends the pressure and stops nothing. The result is the first failed
// stop, or success.
OutputResult OutputCoordinator::ApplyResourcePressure(OutputResourcePressureRequest request)
{
    if (request.level > 2)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.3f17bcf7de0cde62");
    }
    // Both ends are allowed. The limit is handed to each stop in turn, so several stops can
    // together take longer than it.
    if (request.stopTimeoutMs < 1 || request.stopTimeoutMs > 300000)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.86643da9544b587d");
    }
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.31f587180082a2de");
    }
    // Taken before mutex_, in the same order as StartSessionWithResourceRecovery; the reverse
    // order could deadlock. It also keeps a recovery from choosing sessions while this request is
    // doing so.
    const std::lock_guard pressureLock(pressureMutex_);
    std::vector<Candidate> selected;
    {
        const std::lock_guard lock(mutex_);
        if (!started_ || stopping_)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.f1bcd1f05500");
        }
        OutputResourcePressureSnapshot& pressure = resourcePressure_;
        pressure.level = request.level;
        pressure.mode = request.level != 0 ? OutputResourcePressureMode::Manual : OutputResourcePressureMode::None;
        pressure.maximumActiveSessions = request.level != 0 ? request.maximumActiveSessions : 0;
        ++pressure.generation;
        pressure.stoppedSessionIds.clear();
        pressure.lastResult = OkOutputResult();
        // Old records and the automatic victim belong to the pressure being replaced, and would
        // otherwise show up in the report for the new one.
        resourceSessions_.clear();
        automaticPressureSessionId_.clear();
        if (request.level == 0)
        {
            return OkOutputResult();
        }
        std::vector<Candidate> candidates;
        std::uint32_t stopping = 0;
        for (const auto& [id, entry] : sessionTable_)
        {
            // Sessions already stopping are counted but not made candidates, since asking them to
            // stop again would free nothing more.
            switch (entry.state)
            {
            case OutputSessionState::Starting:
            case OutputSessionState::Running:
            case OutputSessionState::Reconnecting:
            case OutputSessionState::Paused:
                candidates.push_back({id, ClampOutputPriority(entry.priority)});
                break;
            case OutputSessionState::Stopping:
                ++stopping;
                break;
            default:
                break;
            }
        }
        // Lowest priority first, with ties settled by id, so the same table gives the same choice
        // every time.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b)
                         { return a.priority != b.priority ? a.priority < b.priority : a.id < b.id; });
        const std::uint32_t active = ResourceConsumingSessionCountLocked();
        // With 5 active, 1 of them stopping, and a maximum of 2, running is 4 and toStop is 2.
        // Both comparisons keep the unsigned subtractions from wrapping below zero.
        const std::uint32_t running = active > stopping ? active - stopping : 0;
        const std::uint32_t toStop =
            running > pressure.maximumActiveSessions ? running - pressure.maximumActiveSessions : 0;
        // The two counts come from different state tests, so this keeps the loop below within the
        // candidates.
        const std::size_t count = std::min<std::size_t>(toStop, candidates.size());
        // Each candidate is first recorded as Retained; the first count of them, the lowest in
        // order, are then turned to Selected.
        for (const Candidate& candidate : candidates)
        {
            resourceSessions_[candidate.id] = {candidate.id, candidate.priority, OutputResourceSessionStatus::Retained,
                                               OkOutputResult()};
        }
        for (std::size_t index = 0; index < count; ++index)
        {
            resourceSessions_[candidates[index].id].status = OutputResourceSessionStatus::Selected;
            pressure.stoppedSessionIds.push_back(candidates[index].id);
            selected.push_back(candidates[index]);
        }
        pressure.stopRequests += count;
    }

    OutputResult overall = OkOutputResult();
    for (const Candidate& candidate : selected)
    {
        // Called with mutex_ released, since a stop can take up to its timeout and other calls
        // need the table meanwhile.
        const OutputResult stopped =
            StopSession(candidate.id, std::chrono::milliseconds(static_cast<std::int64_t>(request.stopTimeoutMs)), 0);
        const std::lock_guard lock(mutex_);
        OutputResourceSessionSnapshot& record = resourceSessions_[candidate.id];
        // A successful call is recorded as Stopping, not Stopped; ResourcePressureSnapshotLocked
        // reports Stopped once the table shows a terminal state.
        record = {candidate.id, candidate.priority,
                  stopped.Succeeded() ? OutputResourceSessionStatus::Stopping : OutputResourceSessionStatus::StopFailed,
                  stopped};
        if (stopped.Succeeded())
        {
            ++resourcePressure_.stoppedSessions;
        }
        else
        {
            ++resourcePressure_.failedStops;
            // Keeps the first failure while the remaining sessions are still asked to stop.
            if (overall.Succeeded())
            {
                overall = stopped;
            }
        }
    }
    const std::lock_guard lock(mutex_);
    resourcePressure_.lastResult = overall;
    return overall;
}

// The caller holds mutex_. Manual pressure is left untouched, and so are the running totals such
// as stoppedSessions; only the state of the current pressure is reset.
void OutputCoordinator::ClearAutomaticResourcePressureLocked()
{
    if (resourcePressure_.mode != OutputResourcePressureMode::Automatic)
    {
        return;
    }
    resourcePressure_.level = 0;
    resourcePressure_.mode = OutputResourcePressureMode::None;
    resourcePressure_.maximumActiveSessions = 0;
    resourcePressure_.activeSessionCount = 0;
    ++resourcePressure_.generation;
    resourcePressure_.lastResult = OkOutputResult();
    resourceSessions_.clear();
    automaticPressureSessionId_.clear();
}

void OutputCoordinator::ReevaluateAutomaticResourcePressureLocked()
{
    // Pressure whose last result is still a resource failure is kept even if the victim ended,
    // because the shortage was not seen to pass. It is also kept during a recovery, when the
    // victim is meant to be ending.
    const std::uint32_t failureClass = resourcePressure_.lastResult.subcode;
    if (resourcePressure_.mode != OutputResourcePressureMode::Automatic || resourceRecoveryActive_ ||
        automaticPressureSessionId_.empty() || failureClass == 1 || failureClass == 2)
    {
        return;
    }
    const auto entry = sessionTable_.find(automaticPressureSessionId_);
    if (entry == sessionTable_.end() || !IsActiveOutputSessionState(entry->second.state))
    {
        automaticPressureSessionId_.clear();
        ClearAutomaticResourcePressureLocked();
    }
}

OutputResourcePressureSnapshot OutputCoordinator::ResourcePressureSnapshot()
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    // Makes this more than a read: automatic pressure that has run its course ends here, before
    // the copy is taken.
    ReevaluateAutomaticResourcePressureLocked();
    return ResourcePressureSnapshotLocked();
}

// The caller holds mutex_. Works on a copy, so sessions left out of the report keep their stored
// records.
OutputResourcePressureSnapshot OutputCoordinator::ResourcePressureSnapshotLocked() const
{
    OutputResourcePressureSnapshot snapshot = resourcePressure_;
    snapshot.activeSessionCount = ResourceConsumingSessionCountLocked();
    snapshot.sessions.clear();
    for (const auto& [id, record] : resourceSessions_)
    {
        const auto entry = sessionTable_.find(id);
        if (entry == sessionTable_.end())
        {
            continue;
        }
        OutputResourceSessionSnapshot reported = record;
        // Uses the priority in the table now, which may differ from the one stored when the record
        // was made.
        reported.priority = ClampOutputPriority(entry->second.priority);
        const bool ended = IsTerminalOutputSessionState(entry->second.state);
        // An ended session that was merely admitted or retained has nothing left to tell about
        // pressure; rejected and failed ones are still reported.
        if (ended && (record.status == OutputResourceSessionStatus::Admitted ||
                      record.status == OutputResourceSessionStatus::Retained))
        {
            continue;
        }
        if (ended && record.status == OutputResourceSessionStatus::Stopping)
        {
            reported.status = OutputResourceSessionStatus::Stopped;
        }
        snapshot.sessions.push_back(std::move(reported));
    }
    return snapshot;
}

} // namespace Orvex::Native::Output
