// The output control worker: one thread of the application session that runs the
// countdown starts of output families when they are due, one at a time, ends the
// platform broadcast events of stopped outputs once every output that streamed to an
// event has stopped, and pumps the automatic switcher that plays before outputs stop.

#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace Orvex::Native::Runtime
{
namespace
{

using State = Output::OutputSessionState;

// The worker thread repeats one round: end finished broadcast events, pump the automatic switcher,
// then look for the countdown with the earliest deadline and run it if it is due. Countdown
// records are guarded by outputControlMutex, while sessions, bindings and pending completions are
// guarded by outputMutex; where both are needed, outputMutex is taken first. For that reason a due
// start is moved out of its record and called with no lock held, and its outcome is written back
// afterwards. Each wait is short and simply leads to the next round, so an early wake does no
// harm.
constexpr auto kFastPoll = std::chrono::milliseconds(25);
// Used only when no countdown is pending and the session has no switcher or broadcast work; a
// pending countdown caps the wait at kFastPoll.
constexpr auto kIdlePoll = std::chrono::milliseconds(250);

// Stopping counts as active, because an output that is still winding down may still be sending to
// its broadcast event.
bool IsActive(State state) noexcept
{
    return state == State::Starting || state == State::Running || state == State::Stopping ||
           state == State::Reconnecting || state == State::Paused;
}

// Every output of a completion has finished: stopped, failed, only configured, or gone.
bool BroadcastTransportsFinished(const std::set<std::wstring>& outputIds,
                                 const std::vector<Output::OutputSessionSnapshot>& sessions)
{
    // An entry without outputs proves nothing about its event, so it never counts as finished.
    if (outputIds.empty())
    {
        return false;
    }
    for (const std::wstring& id : outputIds)
    {
        const auto session = std::find_if(sessions.begin(), sessions.end(),
                                          [&](const Output::OutputSessionSnapshot& s) { return s.sessionId == id; });
        // A session that is no longer in the snapshot counts as finished. With A stopped and B
        // gone the result is true; with A paused it is false, and the event stays open.
        if (session != sessions.end() && session->state != State::Configured && session->state != State::Stopped &&
            session->state != State::Failed)
        {
            return false;
        }
    }
    return true;
}

} // namespace

void ApplicationSession::StartOutputFamilyControlWorker()
{
    std::lock_guard controls(outputControlMutex);
    // A second call while the thread exists changes nothing, so there is one worker at most.
    if (outputControlWorker.joinable())
    {
        return;
    }
    // Reset before the thread is created, since a flag left over from an earlier stop would make
    // the new worker return in its first round.
    outputControlWorkerStopping = false;
    for (std::uint32_t family = 1; family <= 3; ++family)
    {
        (void)outputFamilyControls[family];
    }
    outputControlWorker = std::thread([this] { RunOutputFamilyControlWorker(); });
}

void ApplicationSession::StopOutputFamilyControlWorker() noexcept
{
    // The thread and the dropped starts are moved into locals so that joining and destroying
    // captures happen after outputControlMutex is released. Joining under the lock would deadlock,
    // as the worker needs that mutex to see the stop flag.
    std::thread worker;
    std::vector<std::function<OutputFamilyStartResult()>> dropped;
    {
        std::lock_guard controls(outputControlMutex);
        outputControlWorkerStopping = true;
        for (auto& [family, record] : outputFamilyControls)
        {
            if (record.scheduledStart)
            {
                dropped.push_back(std::move(record.scheduledStart));
                // A moved-from std::function is not guaranteed to be empty, and an empty one is
                // what marks a record as having no countdown, so it is cleared explicitly.
                record.scheduledStart = nullptr;
            }
        }
        worker = std::move(outputControlWorker);
    }
    outputControlCondition.notify_all();
    // The dropped starts never run; their captures go outside the lock.
    dropped.clear();
    // A thread cannot join itself. When the stop is called from a start that the worker is
    // running, the thread is detached instead and leaves its loop when it next reads the flag.
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
    {
        worker.join();
    }
    else if (worker.joinable())
    {
        worker.detach();
    }
}

void ApplicationSession::RunOutputFamilyControlWorker()
{
    while (true)
    {
        // The pump and the switcher have separate handlers, so an exception in one neither skips
        // the other nor ends the thread and with it the pending countdowns.
        try
        {
            PumpBroadcastCompletions();
        }
        catch (...)
        {
            Ops::CrashDumpService::AppendDiagnosticEvent(
                Ops::DiagnosticLogLevel::Warning, L"Broadcast",
                L"Broadcast stop status could not be refreshed. The pending stop will be checked again.");
        }
        try
        {
            PumpOutputAutoSwitcher();
        }
        catch (...)
        {
            std::lock_guard lock(outputMutex);
            ClearBeforeEndSequenceLocked();
            SetOutputAutoSwitcherMessageLocked(L"Automatic scene switching stopped unexpectedly. Review the "
                                               L"sequence; outputs were left running.");
        }
        // Fast while a switcher tied to outputs may need the pump, or while the host holds
        // the session.
        bool fast = true;
        // Only a try-lock, so that a busy session does not delay countdowns; without the lock the
        // round assumes there is work and stays fast. The lock ends with this if statement, before
        // outputControlMutex is taken.
        if (std::unique_lock lock(outputMutex, std::try_to_lock); lock.owns_lock())
        {
            fast = outputAutoSwitcher.active || !pendingBroadcastCompletions.empty();
        }

        std::unique_lock controls(outputControlMutex);
        std::function<OutputFamilyStartResult()> start;
        std::uint32_t family = 0;
        std::uint64_t countdownGeneration = 0;
        while (true)
        {
            if (outputControlWorkerStopping)
            {
                return;
            }
            OutputFamilyControlRecord* next = nullptr;
            for (auto& [id, record] : outputFamilyControls)
            {
                // Picks the earliest deadline over all families. With equal deadlines the record
                // met first wins, and the other is found in the next round.
                if (record.scheduledStart && (next == nullptr || record.countdownDeadline < next->countdownDeadline))
                {
                    next = &record;
                    family = id;
                }
            }
            if (next == nullptr)
            {
                // Breaking with an empty start leads to the continue below, which runs both pumps
                // again.
                outputControlCondition.wait_for(controls, fast ? kFastPoll : kIdlePoll);
                break;
            }
            const OutputControlClock::time_point now = OutputControlNow();
            if (next->countdownDeadline > now)
            {
                // With 10 seconds left the wait is 25 ms, with 5 ms left it is 5 ms. The cap keeps
                // the pumps running during a long countdown.
                outputControlCondition.wait_for(
                    controls, std::min<OutputControlClock::duration>(next->countdownDeadline - now, kFastPoll));
                break;
            }
            countdownGeneration = next->countdownGeneration;
            start = std::move(next->scheduledStart);
            next->scheduledStart = nullptr;
            // From here the record has no scheduledStart, so startupInProgress is what makes
            // ScheduleOutputFamilyStart refuse a second start for the family.
            next->startupInProgress = true;
            ++next->generation;
            next->message = UiMessage(L"native.output.worker.starting");
            break;
        }
        if (!start)
        {
            continue;
        }
        // The start takes outputFamilyStartMutex, outputMutex and then outputControlMutex itself,
        // so holding the last one here would deadlock.
        controls.unlock();

        OutputFamilyStartResult result;
        bool closing = false;
        {
            // Read just before the call: a session being destroyed skips the start, and the
            // default result with startedCount 0 leaves the family inactive.
            std::lock_guard lifecycle(lifecycleMutex);
            closing = destroying;
        }
        if (closing)
        {
            result.message = UiMessage(L"native.output.worker.closing");
        }
        else
        {
            try
            {
                result = start();
            }
            catch (...)
            {
                result = {};
                result.message = UiMessage(L"native.output.start.couldNotStart");
            }
        }
        controls.lock();
        // Looked up again by id, because the lock was released while the start ran.
        OutputFamilyControlRecord& record = outputFamilyControls[family];
        record.startupInProgress = false;
        // The generation must end above both its present value and that of the countdown. If the
        // countdown was 8 and taking it made the generation 9, the result is max(10, 9) = 10, so a
        // reader sees that the record changed.
        record.generation = std::max(record.generation + 1, countdownGeneration + 1);
        // A cancel that came in during the start wins over outputs that did start.
        record.active = !record.cancelRequested && result.startedCount != 0;
        std::wstring message = result.message;
        if (message.empty())
        {
            message = UiMessage(record.active ? L"native.output.worker.started" : L"native.output.start.couldNotStart");
        }
        record.message = std::move(message);
        if (record.active)
        {
            // A moment already recorded is kept, so the running time is not restarted.
            if (record.activeSince == OutputControlClock::time_point{})
            {
                record.activeSince = OutputControlNow();
            }
        }
        else
        {
            record.activeSince = {};
        }
        controls.unlock();
        // The condition is shared with the waits inside an output family start, which have to look
        // at their flags again.
        outputControlCondition.notify_all();
    }
}

// The caller holds outputMutex. An output without a binding, without a remote event, or without an
// account or event id has nothing to end and is passed over silently.
void ApplicationSession::QueueBroadcastCompletionLocked(const std::wstring& outputId)
{
    const auto binding = outputProfileBindings.find(outputId);
    if (binding == outputProfileBindings.end())
    {
        return;
    }
    const Core::OutputProfileRecord& profile = binding->second.profile;
    if (!UsesRemoteBroadcastEvent(profile.broadcast_provider_subtype) || profile.broadcast_account_id.empty() ||
        profile.broadcast_event_id.empty())
    {
        return;
    }
    const std::pair<std::wstring, std::wstring> key{profile.broadcast_account_id, profile.broadcast_event_id};
    // Entries are keyed by account and event, so two outputs that stream to the same event share
    // one entry and the event is ended once.
    std::set<std::wstring>& outputs = pendingBroadcastCompletions[key];
    outputs.insert(outputId);
    if (outputCoordinator)
    {
        // Other outputs still active on the same event join the entry. Stopping A while B streams
        // to the event therefore waits for B as well.
        for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
        {
            const auto other = outputProfileBindings.find(session.sessionId);
            if (other != outputProfileBindings.end() && IsActive(session.state) &&
                other->second.profile.broadcast_account_id == key.first &&
                other->second.profile.broadcast_event_id == key.second)
            {
                outputs.insert(session.sessionId);
            }
        }
    }
    // Cuts short an idle wait of up to 250 ms, so the pump looks at the new entry at once.
    outputControlCondition.notify_all();
}

bool ApplicationSession::HasPendingBroadcastCompletion(const std::wstring& outputId) const
{
    std::lock_guard lock(outputMutex);
    return std::any_of(pendingBroadcastCompletions.begin(), pendingBroadcastCompletions.end(),
                       [&](const auto& entry) { return entry.second.contains(outputId); });
}

void ApplicationSession::PumpBroadcastCompletions()
{
    // outputMutex is released during the platform call below, so this second mutex is what keeps
    // another caller from ending the same event at the same time. Whoever finds it taken leaves.
    std::unique_lock completions(broadcastCompletionMutex, std::try_to_lock);
    if (!completions.owns_lock())
    {
        return;
    }
    // A session in use is not waited for; the entry stays pending and the next round tries again.
    std::unique_lock lock(outputMutex, std::try_to_lock);
    if (!lock.owns_lock() || !outputCoordinator || !coreSession || pendingBroadcastCompletions.empty())
    {
        return;
    }
    const std::vector<Output::OutputSessionSnapshot> sessions = outputCoordinator->Snapshot();
    for (auto& [key, outputs] : pendingBroadcastCompletions)
    {
        // Repeated on each pump, because an output may have started on the event after the entry
        // was queued.
        for (const Output::OutputSessionSnapshot& session : sessions)
        {
            const auto binding = outputProfileBindings.find(session.sessionId);
            if (binding != outputProfileBindings.end() && IsActive(session.state) &&
                binding->second.profile.broadcast_account_id == key.first &&
                binding->second.profile.broadcast_event_id == key.second)
            {
                outputs.insert(session.sessionId);
            }
        }
        if (!BroadcastTransportsFinished(outputs, sessions))
        {
            continue;
        }
        // The key is copied because it lives in the map node, which the erase below destroys. The
        // platform call then runs without outputMutex, so the session stays usable meanwhile.
        const std::pair<std::wstring, std::wstring> event = key;
        lock.unlock();
        bool completed = false;
        try
        {
            completed = coreSession->CompleteBroadcastEvent(event.first, event.second, L"").Succeeded();
        }
        catch (...)
        {
            completed = false;
        }
        lock.lock();
        // Erased on failure too: an event the platform would not end is reported once and not
        // asked for again.
        pendingBroadcastCompletions.erase(event);
        if (!completed)
        {
            const std::wstring message = UiMessage(L"native.broadcast.stop.completeFailed");
            {
                std::lock_guard controls(outputControlMutex);
                // Family 1 is the broadcast family, so the message shows on its row; the new
                // generation marks the row as changed.
                OutputFamilyControlRecord& record = outputFamilyControls[1];
                record.message = message;
                ++record.generation;
            }
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Broadcast", message);
        }
        // The map may have changed while the lock was off, so the loop must not go on. One event
        // is ended per call, and the next pump takes the next.
        return;
    }
}

} // namespace Orvex::Native::Runtime
