// The commands of one output session: starts (each rebuilt from its profile first and
// taken through the automatic switcher gate), pause and resume of a recording, a
// broadcast's backup recording, stop and removal.

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

// An automatic switcher that runs before an output starts.
constexpr std::int32_t kRunTriggerWithOutputStart = 1;

// The code need not be a failure: StopOutputSession passes Success here to report a deferred stop
// together with a message.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Stopping counts as active, so a session stays active until its stop has finished.
// SaveOutputBroadcastDetails tests the same five states by hand, so a new state has to be
// considered in both places.
bool IsActive(Output::OutputSessionState state) noexcept
{
    using State = Output::OutputSessionState;
    return state == State::Starting || state == State::Running || state == State::Stopping ||
           state == State::Reconnecting || state == State::Paused;
}

// Matches by id alone, whatever the profile's kind. The pointer leads into the snapshot and is
// valid only while the caller holds it.
const Core::OutputProfileRecord* FindProfile(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.id == id)
        {
            return &profile;
        }
    }
    return nullptr;
}

// A broadcast of this profile that must start with its family: its platform prepares
// the stream target per broadcast.
bool NeedsFamilyStart(const Core::DomainSnapshot& snapshot, const Core::OutputProfileRecord& profile)
{
    if (profile.kind != static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast))
    {
        return false;
    }
    // The account with the profile's id decides. If no account matches, the answer is false and
    // the profile takes the ordinary start.
    for (const Core::BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (account.id == profile.broadcast_account_id)
        {
            return RequiresProviderPreparedBroadcastTarget(account.subtype);
        }
    }
    return false;
}

} // namespace

// Without a coordinator there can be no session, so the answer is false and not an error.
bool ApplicationSession::HasActiveOutputSessions() const
{
    if (outputCoordinator)
    {
        for (const Output::OutputSessionSnapshot& session : outputCoordinator->ReadStates())
        {
            if (IsActive(session.state))
            {
                return true;
            }
        }
    }
    return false;
}

std::vector<Output::OutputSessionSnapshot> ApplicationSession::OutputSessionSnapshots() const
{
    return outputCoordinator ? outputCoordinator->Snapshot() : std::vector<Output::OutputSessionSnapshot>{};
}

namespace
{

// The flags come by reference so that they are read after the lifecycle mutex is taken; passed by
// value they would be read before it. Callers already hold outputMutex, so code that takes both
// has to lock outputMutex first to avoid a deadlock.
bool RestartPending(std::mutex& lifecycle, const bool& destroying, const bool& restartPrepared)
{
    std::lock_guard lock(lifecycle);
    return destroying || restartPrepared;
}

} // namespace

// The inner block checks and synchronizes under outputMutex and releases it before the start.
// StartOutputWithAutoSwitcher takes outputAdmissionMutex and then outputMutex, so calling it with
// outputMutex still held would reverse that order and could deadlock.
RuntimeResult ApplicationSession::StartOutputRecording(const std::wstring& sessionId)
{
    {
        std::lock_guard lock(outputMutex);
        if (RestartPending(lifecycleMutex, destroying, restartPrepared))
        {
            return Refuse(RuntimeCode::Closing, L"output.start.restart_pending.recording");
        }
        if (!coreSession)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
        }
        if (!outputCoordinator)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.a7495483928c");
        }
        // Only this session's id is passed, so the synchronization is asked for the session about
        // to start and not for all of them.
        const std::set<std::wstring> ids{sessionId};
        if (RuntimeResult synced = SyncOutputSessionsFromProfiles(*coreSession->AcquireDomainState(), &ids, nullptr);
            synced.Failed())
        {
            return synced;
        }
    }
    return StartOutputWithAutoSwitcher(sessionId, Output::OutputDestinationKind::Recording, {});
}

// Follows the same steps as StartOutputRecording, including the release of outputMutex before the
// start, but names the external monitor kind so that the coordinator's matching start method is
// used.
RuntimeResult ApplicationSession::StartOutputExternalMonitor(const std::wstring& sessionId)
{
    {
        std::lock_guard lock(outputMutex);
        if (RestartPending(lifecycleMutex, destroying, restartPrepared))
        {
            return Refuse(RuntimeCode::Closing, L"output.start.restart_pending.monitor");
        }
        if (!coreSession)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
        }
        if (!outputCoordinator)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.48670eea25d5");
        }
        const std::set<std::wstring> ids{sessionId};
        if (RuntimeResult synced = SyncOutputSessionsFromProfiles(*coreSession->AcquireDomainState(), &ids, nullptr);
            synced.Failed())
        {
            return synced;
        }
    }
    return StartOutputWithAutoSwitcher(sessionId, Output::OutputDestinationKind::ExternalMonitor, {});
}

// Finds the layout and profile behind the session id and then chooses the way to start. A
// broadcast that needs a prepared target goes through the broadcast family start, everything else
// through the switcher gate. The family mutex is held throughout and taken before outputMutex.
RuntimeResult ApplicationSession::StartOutputSession(const std::wstring& sessionId)
{
    std::lock_guard familyLock(outputFamilyStartMutex);
    bool familyStart = false;
    {
        std::lock_guard lock(outputMutex);
        if (RestartPending(lifecycleMutex, destroying, restartPrepared))
        {
            return Refuse(RuntimeCode::Closing, L"output.start.restart_pending.session");
        }
        if (!outputCoordinator)
        {
            return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.aa9f0d9ab276");
        }
        if (!coreSession)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
        }
        // An empty id matches no layout, so the search is skipped and the coordinator's own start
        // decides the outcome.
        if (!sessionId.empty())
        {
            const std::shared_ptr<const Core::DomainSnapshot> workspace = coreSession->AcquireDomainState();
            const Core::OutputProfileRecord* matched = nullptr;
            bool found = false;
            for (const Core::LayoutRecord& layout : workspace->layouts)
            {
                for (const std::wstring& profileId : layout.destination_profile_ids)
                {
                    // The id is not taken apart. It is built for each layout and profile pair and
                    // compared, so the format is known only to OutputProfileRuntimeSessionId.
                    if (Core::OutputProfileRuntimeSessionId(layout.id, profileId) == sessionId)
                    {
                        matched = FindProfile(*workspace, profileId);
                        // Set even when the profile record is missing. The layout still names the
                        // session, so it is synchronized and any error comes from there. An id
                        // that no layout yields skips the synchronization.
                        found = true;
                        break;
                    }
                }
                if (found)
                {
                    break;
                }
            }
            if (found)
            {
                if (matched != nullptr && NeedsFamilyStart(*workspace, *matched))
                {
                    // Its platform hands out the stream target only to a prepared
                    // broadcast, which the broadcast family start does.
                    familyStart = true;
                }
                const std::set<std::wstring> ids{sessionId};
                // A family start skips the synchronization here, because
                // StartOutputFamilyImmediate takes over the session from this point.
                if (RuntimeResult synced =
                        familyStart ? RuntimeOk() : SyncOutputSessionsFromProfiles(*workspace, &ids, nullptr);
                    synced.Failed())
                {
                    return synced;
                }
            }
        }
    }
    if (familyStart)
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        request.stopTimeoutMs = 5000;
        OutputFamilyStartResult result;
        // The call can succeed while the result is not ready, which means that the broadcast did
        // not start. Only a failure or a ready result is returned as it is; the rest is turned
        // into an error below.
        if (RuntimeResult started = StartOutputFamilyImmediate(request, result, sessionId);
            started.Failed() || result.ready)
        {
            return started;
        }
        // The message of this session's own item is the most exact one, so it is preferred to the
        // message of the whole family, and that one to the general text.
        for (const OutputFamilyStartItemResult& item : result.items)
        {
            if (item.runtimeSessionId == sessionId && !item.message.empty())
            {
                return MakeResult(RuntimeCode::InvalidArgument, item.message);
            }
        }
        return result.message.empty() ? Refuse(RuntimeCode::InvalidArgument, L"native.output.broadcast.notStarted")
                                      : MakeResult(RuntimeCode::InvalidArgument, result.message);
    }
    // No kind is given, so the coordinator's general StartSession is used.
    return StartOutputWithAutoSwitcher(sessionId, std::nullopt, {});
}

// Holds the admission mutex from the first check to the end, so starts pass one at a time,
// including any wait for a switcher. It picks the switcher under outputMutex, waits for its gate
// without that mutex, starts the output, and then keeps or stops the switcher by the outcome.
RuntimeResult ApplicationSession::StartOutputWithAutoSwitcher(const std::wstring& sessionId,
                                                              std::optional<Output::OutputDestinationKind> kind,
                                                              const std::function<bool()>& cancelled)
{
    std::lock_guard admission(outputAdmissionMutex);
    // Asked only after the admission mutex is held, because the wait behind another start may have
    // been long. An empty function means that the start cannot be cancelled.
    if (cancelled && cancelled())
    {
        return Refuse(RuntimeCode::TimedOut, L"native.output.start.admissionCanceled");
    }
    std::wstring switcherId;
    {
        std::lock_guard lock(outputMutex);
        // Checked again although the callers have done so: they released outputMutex before coming
        // here, and a restart may have been prepared in the meantime.
        if (!coreSession || !outputCoordinator || RestartPending(lifecycleMutex, destroying, restartPrepared))
        {
            return Refuse(RuntimeCode::Closing, L"native.output.start.admissionRestartPending");
        }
        // StopOutputSession queues the end of the platform's event. Until that is done, the same
        // session may not start again.
        if (HasPendingBroadcastCompletion(sessionId))
        {
            return Refuse(RuntimeCode::TimedOut, L"native.broadcast.stop.previousPending");
        }
        // Brings the switcher's state up to date before active is read below; a stale value would
        // decide wrongly whether a switcher has to be started.
        RefreshOutputAutoSwitcherSessionLocked();
        // The collection's switcher that runs with outputs plays once per output session.
        if (!outputAutoSwitcher.active)
        {
            if (const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState())
            {
                // Only the first active collection counts, and within it the first switcher with
                // the matching trigger. With no active collection the id stays empty and the
                // output starts without a gate.
                const auto collection =
                    std::find_if(domain->collections.begin(), domain->collections.end(),
                                 [](const Core::CollectionRecord& record) { return record.is_active; });
                for (const Core::AutoSwitcherRecord& record : domain->auto_switchers)
                {
                    if (collection != domain->collections.end() && record.collection_id == collection->id &&
                        record.run_trigger == kRunTriggerWithOutputStart)
                    {
                        switcherId = record.id;
                        break;
                    }
                }
            }
        }
    }
    std::shared_ptr<OutputAutoSwitcherStartGate> gate;
    if (!switcherId.empty())
    {
        // Shared with the switcher, which needs the gate beyond this block. A null gate later
        // means that this call started no switcher and has none to stop.
        gate = std::make_shared<OutputAutoSwitcherStartGate>();
        if (RuntimeResult started = StartAutoSwitcher(switcherId, {}, gate, {}); started.Failed())
        {
            return started;
        }
        if (RuntimeResult ready = WaitOutputAutoSwitcherStartGate(gate, cancelled); ready.Failed())
        {
            return ready;
        }
    }
    RuntimeResult status = RuntimeOk();
    // Asked a second time because the wait at the gate can take long. The switcher is already
    // running by now, so it has to be stopped as well.
    if (cancelled && cancelled())
    {
        if (gate)
        {
            StopOutputAutoSwitcherOfGate(gate);
        }
        status = Refuse(RuntimeCode::TimedOut, L"native.output.start.admissionCanceled");
    }
    else
    {
        // Recording and external monitor have their own start methods; any other kind, or none,
        // goes to the general one.
        Output::OutputResult started;
        if (kind == Output::OutputDestinationKind::Recording)
        {
            started = outputCoordinator->StartRecordingSession(sessionId);
        }
        else if (kind == Output::OutputDestinationKind::ExternalMonitor)
        {
            started = outputCoordinator->StartExternalMonitorSession(sessionId);
        }
        else
        {
            started = outputCoordinator->StartSession(sessionId);
        }
        status = OutputResultToRuntimeStatus(started);
        if (status.Succeeded())
        {
            std::lock_guard lock(outputMutex);
            // Needs outputMutex, which was free during the start. The session is reported only
            // after a successful start, and StopOutputSession later looks for it among the
            // switcher's outputs.
            OnOutputAutoSwitcherStartedLocked(sessionId);
        }
        else if (gate)
        {
            // Without its output the switcher would play on for nothing, so the one started by
            // this call is stopped.
            StopOutputAutoSwitcherOfGate(gate);
        }
    }
    if (gate)
    {
        // Reached after success, failure and a late cancel alike, once the outcome is settled, so
        // the switcher is not left held at the gate.
        ReleaseOutputAutoSwitcherStartGate(gate);
    }
    return status;
}

// Takes only outputMutex and not the admission mutex, so a pause does not wait for another
// output's start to finish.
RuntimeResult ApplicationSession::PauseOutputRecording(const std::wstring& sessionId)
{
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed,
                      L"native.ApplicationSession.18f19eb25702.ApplicationSession.PauseOutputRecording");
    }
    return OutputResultToRuntimeStatus(outputCoordinator->PauseRecordingSession(sessionId));
}

RuntimeResult ApplicationSession::ResumeOutputRecording(const std::wstring& sessionId)
{
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.cc3d5a1a8f72");
    }
    return OutputResultToRuntimeStatus(outputCoordinator->ResumeRecordingSession(sessionId));
}

// Takes the admission mutex too, so the setting cannot change in the middle of a start. The order,
// admission before outputMutex, is the one StartOutputWithAutoSwitcher uses and has to stay the
// same.
RuntimeResult ApplicationSession::SetBroadcastBackupRecording(const std::wstring& sessionId, bool enabled)
{
    std::lock_guard admission(outputAdmissionMutex);
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.18f19eb25702");
    }
    return OutputResultToRuntimeStatus(outputCoordinator->SetBroadcastBackupRecording(sessionId, enabled));
}

// Notes what the session was before stopping it, since the later steps depend on that. An active
// output that belongs to the switcher may have its stop deferred. Otherwise the coordinator stops
// it, and output marking, chat and the platform's event follow.
RuntimeResult ApplicationSession::StopOutputSession(const std::wstring& sessionId, std::uint32_t stopTimeoutMs,
                                                    bool deferForAutoSwitcher, std::uint64_t requestedAtNs)
{
    // The stop's deadline counts from the request, not from when the locks were free.
    if (requestedAtNs == 0)
    {
        requestedAtNs = Platform::Foundation::MonotonicNanosecondsNow();
    }
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.4e42e84730e5");
    }
    bool remoteBroadcast = false;
    if (const auto binding = outputProfileBindings.find(sessionId); binding != outputProfileBindings.end())
    {
        const Core::OutputProfileRecord& profile = binding->second.profile;
        // All three are needed: a platform with remote events, a connected account and a selected
        // event. Without one of them there is no event to end on the platform.
        remoteBroadcast = UsesRemoteBroadcastEvent(profile.broadcast_provider_subtype) &&
                          !profile.broadcast_account_id.empty() && !profile.broadcast_event_id.empty();
        // Refused before the stop and not after it, so the output keeps running instead of ending
        // while its platform event stays open.
        if (remoteBroadcast && !coreSession)
        {
            return MakeResult(RuntimeCode::Failed, L"The connected broadcast service is unavailable.");
        }
    }
    bool active = false;
    for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
    {
        if (session.sessionId == sessionId)
        {
            // Read before the stop, because afterwards the session would no longer show that it
            // was running. An id the coordinator does not know leaves this false.
            active = IsActive(session.state);
            break;
        }
    }
    // The order of the tests matters: the deferral has an effect of its own, so it is tried last,
    // when the other conditions hold. If it declines, the stop goes on at once.
    if (active && deferForAutoSwitcher && outputAutoSwitcher.outputs.contains(sessionId) &&
        DeferOutputStopForAutoSwitcherLocked({sessionId}, stopTimeoutMs))
    {
        // Success here means that the stop was accepted, not that the output has stopped.
        return Refuse(RuntimeCode::Success, L"native.ApplicationSession.1622e40d49de");
    }
    const RuntimeResult stopped = OutputResultToRuntimeStatus(
        outputCoordinator->StopSession(sessionId, std::chrono::milliseconds(stopTimeoutMs), requestedAtNs));
    // Stopping a session that was not active can succeed as well, but is not counted as use.
    if (stopped.Succeeded() && active)
    {
        RecordUsageSignal(3, 4, 0);
    }
    // Kept apart from stopped, because later steps can fail after the output has ended. If the
    // marking fails, for example, the caller gets that failure and the chat is left alone, yet the
    // platform's event is still queued to end.
    RuntimeResult status = stopped;
    if (status.Succeeded())
    {
        status = SynchronizeOutputMarkingLocked();
    }
    if (status.Succeeded())
    {
        EndPlatformChatBroadcastUnlessCarried(*this, {sessionId});
    }
    // The platform's event ends once every output that streamed to it has stopped.
    if (stopped.Succeeded() && remoteBroadcast)
    {
        QueueBroadcastCompletionLocked(sessionId);
    }
    return status;
}

// Works out from the profile binding whether the session was a broadcast with platform chat before
// it removes the session, and ends the chat broadcast only if the removal succeeded.
RuntimeResult ApplicationSession::RemoveOutputSession(const std::wstring& sessionId)
{
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.4e42e84730e5");
    }
    const auto binding = outputProfileBindings.find(sessionId);
    // The end of the map is tested first, since a session without a binding has no profile to
    // read.
    const bool chatBroadcast =
        binding != outputProfileBindings.end() &&
        binding->second.profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast) &&
        Integrations::FindPlatformChatProvider(binding->second.profile.broadcast_provider_subtype) != nullptr;
    const RuntimeResult removed = OutputResultToRuntimeStatus(outputCoordinator->RemoveSession(sessionId));
    if (removed.Succeeded() && chatBroadcast)
    {
        // No session is named here, unlike in the stop, which passes the id of the session it has
        // stopped.
        EndPlatformChatBroadcastUnlessCarried(*this, {});
    }
    return removed;
}

} // namespace Orvex::Native::Runtime
