// The end of an output family's start-up and of its outputs: canceling a countdown,
// stopping the whole family or a selection of it, confirming started outputs as live
// (readiness) and the start-up progress rows built from the control records alone.

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

using State = Output::OutputSessionState;

// Takes a message key, not finished text; UiMessage supplies the wording that goes into the
// result.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Starting, Reconnecting and Paused count as on air, so a stop also reaches sessions that are not
// delivering at the moment. Stopping and Stopped do not, so a stop already under way is not issued
// again. Callers that need a live connection test session.connected as well.
bool IsOnAir(State state) noexcept
{
    return state == State::Starting || state == State::Running || state == State::Reconnecting ||
           state == State::Paused;
}

// Both callers hold outputControlMutex and notify outputControlCondition afterwards.
void CancelCountdownLocked(OutputFamilyControlRecord& record)
{
    // A non-null scheduledStart is what marks a countdown as pending in the progress rows and in
    // the stop and cancel paths, so clearing it takes the family out of that state.
    record.scheduledStart = nullptr;
    // The number is copied into the progress row, so a reader holding an older one can tell that
    // the record has changed.
    ++record.generation;
    record.active = true;
    // Phase 0 lies outside phases 3 and 4, which the readiness pass works on, and outside 1 to 3,
    // which StopOutputFamily counts as a start under way.
    record.phase = 0;
    record.message = UiMessage(L"native.output.startupCanceled");
}

// Brings a session's connection time onto the output control clock. That clock carries an offset
// which connectedAtNs lacks, so the offset is added here; otherwise elapsed times would be wrong
// by that amount. With a connection at 5 s and an offset of 2 s the result is 7 s, and a control
// time of 12 s then gives 5 s active.
OutputControlClock::time_point SessionStartTime(const Output::OutputSessionSnapshot& session,
                                                OutputControlClock::time_point fallback,
                                                OutputControlClock::duration offset)
{
    // Zero means that no connection time is known, so the caller's own time is used instead.
    if (session.connectedAtNs == 0)
    {
        return fallback;
    }
    return OutputControlClock::time_point(std::chrono::nanoseconds(session.connectedAtNs)) + offset;
}

} // namespace

// A held value of 0 means the clock runs freely. The offset is added in both cases, so a held
// clock can still be moved: held at 10 s and advanced by 3 s, it reads 13 s.
OutputControlClock::time_point ApplicationSession::OutputControlNow() const noexcept
{
    const std::int64_t held = outputControlClockHeldAtNs.load();
    const OutputControlClock::time_point base =
        held != 0 ? OutputControlClock::time_point(std::chrono::nanoseconds(held)) : OutputControlClock::now();
    return base + std::chrono::nanoseconds(outputControlClockOffsetNs.load());
}

// Pins the base to the present moment and leaves the offset as it is. A second call pins it again
// at the later time.
void ApplicationSession::HoldOutputControlClock() noexcept
{
    outputControlClockHeldAtNs.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(OutputControlClock::now().time_since_epoch()).count());
}

// Advances add up: 2 s followed by 3 s moves the clock by 5 s in total.
void ApplicationSession::AdvanceOutputControlClock(OutputControlClock::duration by) noexcept
{
    // Stored before the mutex is taken, so a waiter that gets the mutex afterwards tests its
    // deadline against the new time.
    outputControlClockOffsetNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(by).count());
    {
        // Taken so a waiter between its test and its wait still sees the wake-up.
        std::lock_guard controls(outputControlMutex);
    }
    outputControlCondition.notify_all();
}

// Shutdown of the control worker counts as cancellation for whichever family is asked about, even
// if nobody requested a stop of it.
bool ApplicationSession::IsOutputStartupCanceled(std::uint32_t family)
{
    std::lock_guard controls(outputControlMutex);
    return outputControlWorkerStopping || outputFamilyControls[family].cancelRequested;
}

// Files the result of one output's start in the family's record. One success is enough to move the
// whole family to phase 4, even while other outputs are still waiting or have failed.
void ApplicationSession::RecordOutputStartOutcome(std::uint32_t family, const OutputFamilyStartItemResult& item,
                                                  bool started)
{
    OutputControlClock::time_point when = OutputControlNow();
    if (started && outputCoordinator)
    {
        // The session states are read before outputControlMutex is taken, so the coordinator is
        // not called under that lock. If no session matches, the current control time stands in as
        // the start time.
        for (const Output::OutputSessionSnapshot& session : outputCoordinator->ReadStates())
        {
            if (session.sessionId == item.runtimeSessionId)
            {
                when = SessionStartTime(session, when, std::chrono::nanoseconds(outputControlClockOffsetNs.load()));
                break;
            }
        }
    }
    std::lock_guard controls(outputControlMutex);
    OutputFamilyControlRecord& record = outputFamilyControls[family];
    const OutputDestination destination{item.layoutId, item.profileId};
    // Done for success and failure alike: the output no longer waits, so the readiness pass cannot
    // handle it again and the pending count drops.
    record.startingOutputs.erase(destination);
    if (started)
    {
        // A success wipes out an earlier failure of the same destination.
        record.failedOutputs.erase(destination);
        // The generation rises only on entry to phase 4. A second output starting in the same
        // family leaves it unchanged.
        if (record.phase != 4)
        {
            ++record.generation;
        }
        record.phase = 4;
        // A default time_point means unset. Otherwise the earliest start wins: outputs connected
        // at 20 s and then 18 s leave 18 s.
        if (record.activeSince == OutputControlClock::time_point{} || when < record.activeSince)
        {
            record.activeSince = when;
        }
    }
    else if (item.status != 6)
    {
        // Items with status 6 do not get here, so they leave the failure list as it was.
        record.failedOutputs.insert(destination);
    }
}

// Promotes waiting outputs to live from session states the caller has read beforehand. The caller
// must hold outputControlMutex, since the family records are changed in place.
void ApplicationSession::SynchronizeOutputFamilyReadinessLocked(
    const std::vector<Output::OutputSessionSnapshot>& sessions, OutputControlClock::time_point now)
{
    if (outputControlWorkerStopping)
    {
        return;
    }
    const OutputControlClock::duration offset = std::chrono::nanoseconds(outputControlClockOffsetNs.load());
    for (auto& [family, record] : outputFamilyControls)
    {
        // Phase 4 is included because a family enters it with its first live output, while others
        // may still be waiting in startingOutputs.
        if ((record.phase != 3 && record.phase != 4) || record.cancelRequested)
        {
            continue;
        }
        // The loop erases as it goes, so the iterator moves on either by ++ for an entry that
        // stays or by the value erase returns.
        for (auto it = record.startingOutputs.begin(); it != record.startingOutputs.end();)
        {
            // The session id is the two parts of the key joined by a bar: "a" and "b" give "a|b".
            // It has to match the coordinator's ids exactly, or the output is never recognized as
            // live.
            const std::wstring id = it->first.first + L"|" + it->first.second;
            const Output::OutputSessionSnapshot* live = nullptr;
            // An entry whose value is true is not looked up. It stays in startingOutputs and keeps
            // counting as pending.
            if (!it->second)
            {
                for (const Output::OutputSessionSnapshot& session : sessions)
                {
                    // Stricter than IsOnAir: a session that is reconnecting, paused or degraded
                    // does not confirm the start and is tested again on the next pass.
                    if (session.sessionId == id && session.connected && session.state == State::Running &&
                        !session.degraded)
                    {
                        live = &session;
                        break;
                    }
                }
            }
            if (live == nullptr)
            {
                ++it;
                continue;
            }
            const OutputControlClock::time_point since = SessionStartTime(*live, now, offset);
            if (record.activeSince == OutputControlClock::time_point{} || since < record.activeSince)
            {
                record.activeSince = since;
            }
            if (record.phase != 4)
            {
                ++record.generation;
            }
            record.phase = 4;
            it = record.startingOutputs.erase(it);
        }
    }
}

// Not a pure read: it runs the readiness pass first, so asking for progress can itself move a
// family to phase 4 and raise its generation.
std::vector<OutputFamilyControlSnapshot> ApplicationSession::OutputFamilyStartupProgress()
{
    const std::vector<Output::OutputSessionSnapshot> sessions =
        outputCoordinator ? outputCoordinator->ReadStates() : std::vector<Output::OutputSessionSnapshot>{};
    // One time serves the readiness pass and all rows, so countdowns and active times in one
    // answer agree with each other.
    const OutputControlClock::time_point now = OutputControlNow();
    std::lock_guard controls(outputControlMutex);
    SynchronizeOutputFamilyReadinessLocked(sessions, now);
    std::vector<OutputFamilyControlSnapshot> rows;
    for (const auto& [family, record] : outputFamilyControls)
    {
        OutputFamilyControlSnapshot row;
        row.family = family;
        const bool pending = static_cast<bool>(record.scheduledStart);
        // Phase 4 wins over a pending countdown or a running start, giving 3. Either of those
        // alone gives 2, and anything else 1.
        row.controlState = record.phase == 4 ? 3u : (pending || record.startupInProgress) ? 2u : 1u;
        if (pending && record.countdownDeadline > now)
        {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(record.countdownDeadline - now);
            // Rounds up to whole seconds, but ignores a remainder under one millisecond: 2.4 s
            // shows as 3, while 2.0005 s shows as 2.
            row.countdownRemainingSeconds = static_cast<std::uint32_t>((left.count() + 999'000'000) / 1'000'000'000);
        }
        if (record.activeSince != OutputControlClock::time_point{})
        {
            row.activeSeconds = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(now - record.activeSince).count());
        }
        row.generation = record.generation;
        row.active = record.active;
        row.message = record.message;
        row.phaseMarker = record.phaseMarker;
        row.phase = record.phase;
        // The deadline has meaning for the row only in phase 2. The remaining time is cut to whole
        // milliseconds, so 1.9 ms gives 1.
        if (record.phase == 2 && record.phaseDeadline > now)
        {
            row.phaseRemainingMilliseconds = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(record.phaseDeadline - now).count());
        }
        // Can be above zero in phase 4 too, when some outputs are live and others still wait.
        row.pendingCount = static_cast<std::uint32_t>(record.startingOutputs.size());
        rows.push_back(std::move(row));
    }
    return rows;
}

// Ends a countdown only. Once the start itself is running it answers Conflict, and
// StopOutputFamily is the call that can break it off.
RuntimeResult ApplicationSession::CancelOutputFamilyStart(std::uint32_t family)
{
    {
        std::lock_guard controls(outputControlMutex);
        const auto found = outputFamilyControls.find(family);
        if (found == outputFamilyControls.end())
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.3a82d3b77862");
        }
        OutputFamilyControlRecord& record = found->second;
        if (record.startupInProgress)
        {
            return Refuse(RuntimeCode::Conflict, L"native.c9dd683f9100366f");
        }
        if (!record.scheduledStart)
        {
            return Refuse(RuntimeCode::NotFound, L"native.5e910bc6529a1230");
        }
        CancelCountdownLocked(record);
    }
    // Sent after the lock is released, so a woken waiter can take the mutex at once.
    outputControlCondition.notify_all();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::SynchronizeOutputMarkingLocked()
{
    const std::shared_ptr<Output::OutputMarkingCoordinator> marking = OutputMarking();
    if (!marking)
    {
        return RuntimeOk();
    }
    Output::OutputMarkingCoordinator::ActivitiesBySession activities;
    {
        // Copied under its own mutex, which is released before Synchronize runs. The move below
        // therefore consumes only the copy, and outputMarkingActivities keeps its content.
        const std::lock_guard lock(outputMarkingMutex);
        activities = outputMarkingActivities;
    }
    // The states as they are, without reaping the stops the caller has just begun.
    return CoreResultToRuntimeStatus(marking->Synchronize(
        outputCoordinator ? outputCoordinator->ReadStates() : std::vector<Output::OutputSessionSnapshot>{},
        std::move(activities)));
}

// With a selection, stops just those outputs and refuses while the family is starting. With an
// empty selection, stops the whole family and cancels a countdown or running start. In both cases
// a failed stop does not keep the others from being tried, and the first failure is returned.
RuntimeResult ApplicationSession::StopOutputFamily(std::uint32_t family, std::uint32_t stopTimeoutMs,
                                                   const OutputDestinationSelection& selection,
                                                   std::uint64_t requestedAtNs)
{
    // Zero means the caller gave no request time. It is fixed once here, before waiting for locks,
    // so that waiting does not shift it and the sessions share one time.
    if (requestedAtNs == 0)
    {
        requestedAtNs = Platform::Foundation::MonotonicNanosecondsNow();
    }
    if (!selection.Empty())
    {
        std::set<std::wstring> ids;
        {
            // The order is start mutex, output mutex, control mutex, as in the family stop below;
            // keep it, or two calls could deadlock. All three are released before the sessions are
            // stopped.
            std::lock_guard startLock(outputFamilyStartMutex);
            std::lock_guard lock(outputMutex);
            if (!coreSession || !outputCoordinator)
            {
                return Refuse(RuntimeCode::Failed, L"native.output.destinations.unavailable");
            }
            const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
            if (RuntimeResult resolved = ResolveOutputDestinationSelection(*workspace, family, selection, ids);
                resolved.Failed())
            {
                return resolved;
            }
            std::lock_guard controls(outputControlMutex);
            const OutputFamilyControlRecord& record = outputFamilyControls[family];
            if (record.scheduledStart || record.startupInProgress)
            {
                return Refuse(RuntimeCode::Conflict, L"native.output.destinations.startupBusy");
            }
        }
        RuntimeResult first = RuntimeOk();
        const std::vector<Output::OutputSessionSnapshot> sessions = OutputSessionSnapshots();
        for (const std::wstring& id : ids)
        {
            for (const Output::OutputSessionSnapshot& session : sessions)
            {
                // A selected output that is not on air is passed over, so selecting only stopped
                // outputs succeeds without doing anything.
                if (session.sessionId == id && IsOnAir(session.state))
                {
                    const RuntimeResult stopped = StopOutputSession(id, stopTimeoutMs, true, requestedAtNs);
                    if (stopped.Failed() && first.Succeeded())
                    {
                        first = stopped;
                    }
                    break;
                }
            }
        }
        return first;
    }

    // Remembers what was under way before the cancel request goes out. The start may be finished
    // and its traces gone by the time the locks below are won, and the call would then wrongly
    // answer NotFound.
    bool somethingToStop = false;
    {
        std::lock_guard controls(outputControlMutex);
        if (const auto found = outputFamilyControls.find(family); found != outputFamilyControls.end())
        {
            OutputFamilyControlRecord& record = found->second;
            // A start waiting out its confirmation time or starting outputs is under way too.
            somethingToStop =
                record.scheduledStart || record.startupInProgress || (record.phase >= 1 && record.phase <= 3);
            record.cancelRequested = true;
        }
    }
    // A running start sees the request, stops its outputs that are not live yet and
    // returns, letting go of the start mutex.
    outputControlCondition.notify_all();

    std::lock_guard startLock(outputFamilyStartMutex);
    std::lock_guard lock(outputMutex);
    {
        std::lock_guard controls(outputControlMutex);
        // Looked up again because the control mutex was released while waiting for the other two,
        // and the record may have changed.
        const auto found = outputFamilyControls.find(family);
        if (found == outputFamilyControls.end())
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.16e852c58386");
        }
        // Canceling a countdown is all this call does in that case: it returns before touching any
        // session of the family.
        if (found->second.scheduledStart)
        {
            CancelCountdownLocked(found->second);
            outputControlCondition.notify_all();
            return RuntimeOk();
        }
    }
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.c96c98850fb9");
    }
    RuntimeResult first = RuntimeOk();
    std::vector<std::wstring> graceful;
    for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
    {
        const auto binding = outputProfileBindings.find(session.sessionId);
        // The profile binding decides which family a session belongs to. Sessions without a
        // binding or of another family are left alone.
        if (binding == outputProfileBindings.end() ||
            !OutputProfileKindBelongsToFamily(binding->second.profile.kind, family))
        {
            continue;
        }
        // Connected sessions are only collected here, because the switcher step below may put off
        // their stop. The unconnected ones are stopped at once with a zero timeout.
        if (IsOnAir(session.state) && session.connected)
        {
            graceful.push_back(session.sessionId);
        }
        else if (IsOnAir(session.state))
        {
            // Not live yet: nothing to drain.
            const RuntimeResult stopped = OutputResultToRuntimeStatus(
                outputCoordinator->StopSession(session.sessionId, std::chrono::milliseconds(0), 0));
            if (stopped.Succeeded() && family == 1)
            {
                QueueBroadcastCompletionLocked(session.sessionId);
            }
            if (stopped.Failed() && first.Succeeded())
            {
                first = stopped;
            }
            somethingToStop = true;
        }
        else if (session.state == State::Stopping || (session.state == State::Stopped && session.connectedAtNs == 0))
        {
            // A session already stopping, or stopped without ever connecting, counts as work done,
            // so the call does not answer NotFound. One that stopped after having been connected
            // does not count.
            somethingToStop = true;
        }
    }
    if (graceful.empty() && !somethingToStop)
    {
        return Refuse(RuntimeCode::NotFound, L"native.af3588b2f8dd76a0");
    }
    // The collection's before-end switcher plays first; its run stops these later.
    if (!graceful.empty() && DeferOutputStopForAutoSwitcherLocked(graceful, stopTimeoutMs))
    {
        // Leaves before the marking, chat and record steps below, since the connected sessions are
        // still running. The result can still carry a failure from stopping an unconnected one.
        return first;
    }
    for (const std::wstring& id : graceful)
    {
        const RuntimeResult stopped = OutputResultToRuntimeStatus(
            outputCoordinator->StopSession(id, std::chrono::milliseconds(stopTimeoutMs), requestedAtNs));
        if (stopped.Succeeded())
        {
            RecordUsageSignal(3, 4, 0);
            if (family == 1)
            {
                QueueBroadcastCompletionLocked(id);
            }
        }
        else if (first.Succeeded())
        {
            first = stopped;
        }
    }
    // The stopped recordings' mark sessions end now, closing their open ranges and
    // writing their sidecars.
    if (const RuntimeResult synchronized = SynchronizeOutputMarkingLocked();
        synchronized.Failed() && first.Succeeded())
    {
        // A marking failure is reported only if no stop failed before it.
        first = synchronized;
    }
    if (family == 1)
    {
        EndPlatformChatBroadcastUnlessCarried(*this, {graceful.begin(), graceful.end()});
    }
    {
        // Reached even when some stops failed; the record then still shows the stop request, and
        // the failure goes back through the result.
        std::lock_guard controls(outputControlMutex);
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        ++record.generation;
        record.active = true;
        record.message = UiMessage(L"native.output.stopRequested");
        record.failedOutputs.clear();
    }
    outputControlCondition.notify_all();
    return first;
}

} // namespace Orvex::Native::Runtime
