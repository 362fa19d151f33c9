/*
 * Starts configured outputs, making room when resources run out, and controls recordings and
 * backups that are already running. A start passes through StartSessionWithResourceRecovery,
 * AttemptStart and StartConfiguredSessionOnce, which picks the start for the session's kind. If
 * the attempt ends in a resource failure, one session of lower priority is stopped and the start
 * is tried once more. pressureMutex_ covers that whole path and is taken before mutex_, which
 * guards the tables and is released around starts, stops and waits. The other calls work on a
 * table entry and the mux session behind it, then copy the session's snapshot back.
 */
#include "runtime/output/OutputCoordinator.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/output/OutputAudioRouteReaders.h"
#include "runtime/output/OutputSessionFrameCapture.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingPaths.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <system_error>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

using namespace std::chrono_literals;

// A lower-priority session stopped to make room gets this long to end.
constexpr auto VictimStopTimeout = 5000ms;
// Counted from the moment the stop call returned, not from when the stop was asked for.
constexpr auto VictimReleaseWait = 5s;

// AttemptStart gives 1 for failed memory allocation and for system errors that mean a shortage; a
// refused admission carries 1 as well. Subcode 2 also leads to recovery but skips the manual limit
// test made for 1.
bool IsResourceFailure(const OutputResult& result) noexcept
{
    return result.subcode == 1 || result.subcode == 2;
}

OutputResourceSessionSnapshot ResourceRecord(const std::wstring& id, std::uint32_t priority,
                                             OutputResourceSessionStatus status, OutputResult result)
{
    return {id, priority, status, std::move(result)};
}

} // namespace

// The caller holds mutex_. A session waiting in pendingStops_ still counts as live, although it
// may have left the other two tables.
bool OutputCoordinator::IsLiveLocked(const std::wstring& sessionId) const
{
    return muxSessions_.contains(sessionId) || senderSessions_.contains(sessionId) || pendingStops_.contains(sessionId);
}

OutputResult OutputCoordinator::StartRecordingSession(const std::wstring& sessionId)
{
    return StartSessionWithResourceRecovery(sessionId, OutputDestinationKind::Recording);
}

OutputResult OutputCoordinator::StartSession(const std::wstring& sessionId)
{
    // With no kind demanded, the kind stored in the configuration decides which start runs.
    return StartSessionWithResourceRecovery(sessionId, std::nullopt);
}

// One attempt without recovery: refreshes the table entry from the configuration, then hands over
// to the start for the kind. The lock ends before that call, so the kind is copied out first.
OutputResult OutputCoordinator::StartConfiguredSessionOnce(const std::wstring& sessionId,
                                                           std::optional<OutputDestinationKind> requestedKind)
{
    ReapTerminalSessions();
    OutputDestinationKind kind = OutputDestinationKind::Recording;
    {
        const std::lock_guard lock(mutex_);
        if (IsBlank(sessionId))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.OutputCoordinator.bebdb80bbb7b");
        }
        const auto configured = configuredSessions_.find(sessionId);
        if (configured == configuredSessions_.end())
        {
            return MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.OutputCoordinator.688a4173816c",
                                             sessionId);
        }
        // An active entry is left alone, so a second start cannot overwrite the state of a running
        // session. Any other entry is replaced by the configured one, which also clears the error
        // of an earlier failed run.
        const auto entry = sessionTable_.find(sessionId);
        if (entry == sessionTable_.end() || !IsActiveOutputSessionState(entry->second.state))
        {
            sessionTable_[sessionId] = configured->second;
        }
        kind = configured->second.kind;
    }
    if (requestedKind == OutputDestinationKind::ExternalMonitor)
    {
        // The monitor start refuses an entry of another kind itself.
        return StartExternalMonitorSessionInternal(sessionId, true);
    }
    // When the demanded kind differs, the switch is skipped: Recording demanded for an Ndi session
    // goes to the mux start with the demanded kind, not to the Ndi start.
    if (!requestedKind || *requestedKind == kind)
    {
        switch (kind)
        {
        case OutputDestinationKind::Ndi:
            return StartNdiSessionInternal(sessionId, true);
        case OutputDestinationKind::Omt:
            return StartOmtSessionInternal(sessionId, true);
        case OutputDestinationKind::DeckLink:
            return StartDeckLinkSessionInternal(sessionId, true);
        case OutputDestinationKind::ExternalMonitor:
            return StartExternalMonitorSessionInternal(sessionId, true);
        default:
            break;
        }
    }
    // Every other kind goes to the mux start, which refuses what it cannot run.
    return StartFfmpegMuxSession(sessionId, requestedKind);
}

// Turns exceptions into results and then settles the table, so a start that broke off halfway does
// not leave its entry in Starting for good.
OutputResult OutputCoordinator::AttemptStart(const std::wstring& sessionId,
                                             std::optional<OutputDestinationKind> requestedKind)
{
    OutputResult attempt;
    try
    {
        attempt = StartConfiguredSessionOnce(sessionId, requestedKind);
    }
    catch (const std::bad_alloc&)
    {
        attempt = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.82f8724872ff35f4", sessionId);
        // Marks the failure as a shortage, which is what makes StartSessionWithResourceRecovery
        // look for a session to stop.
        attempt.subcode = 1;
    }
    catch (const std::system_error& failure)
    {
        const bool resources = IsResourceSystemError(failure.code());
        attempt = MakeOutputResult(OutputErrorCode::Failed,
                                   resources ? L"Output resources are currently constrained."
                                             : L"Selected output could not be started.",
                                   sessionId);
        // The message is fixed text and not one looked up by key, so no key may accompany it.
        attempt.localizationKey.clear();
        attempt.subcode = resources ? 1 : 0;
    }
    catch (...)
    {
        attempt = MakeLocalizedOutputResult(OutputErrorCode::Failed, L"native.2b2ecea4fe8e1e82", sessionId);
    }
    if (attempt.Succeeded())
    {
        return attempt;
    }
    OutputSessionSnapshot marked;
    Audio::AudioGraphSession* graph = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto entry = sessionTable_.find(sessionId);
        // Only an entry still in Starting with no live session behind it is settled here. A live
        // session or a pending stop reports its own end, and an entry already in another state
        // keeps it.
        if (entry == sessionTable_.end() || IsLiveLocked(sessionId) ||
            entry->second.state != OutputSessionState::Starting)
        {
            return attempt;
        }
        entry->second.state = OutputSessionState::Failed;
        entry->second.settledState = OutputSessionState::Failed;
        entry->second.errorMessage = attempt.message;
        entry->second.errorMessageId = attempt.localizationKey;
        if (!entry->second.audioEnabled || config_.audioGraphSession == nullptr)
        {
            return attempt;
        }
        // Copied so that the audio taps can be removed after mutex_ is released.
        marked = entry->second;
        graph = config_.audioGraphSession;
    }
    RemoveSessionAudioTaps(graph, marked);
    return attempt;
}

// Tries the start, and after a resource failure stops the lowest-priority session below this one,
// waits for it to be gone and tries once more. If a session of priority 5 fails while others run
// at 1, 3 and 5, the one at 1 is stopped. When no victim can be found or stopped, the first
// attempt's result is returned.
OutputResult OutputCoordinator::StartSessionWithResourceRecovery(const std::wstring& sessionId,
                                                                 std::optional<OutputDestinationKind> requestedKind)
{
    // Held until the retry is done, waiting included, so starts run one at a time and
    // ApplyResourcePressure cannot change the limits in between.
    const std::lock_guard pressure(pressureMutex_);
    {
        const std::lock_guard lock(mutex_);
        // Stops ReevaluateAutomaticResourcePressureLocked, which a snapshot request can reach at
        // any time, from ending the pressure as soon as the victim becomes inactive but before the
        // retry.
        resourceRecoveryActive_ = true;
    }
    // Runs on every way out, once the result is final.
    struct ExitStep
    {
        OutputCoordinator& coordinator;
        ~ExitStep()
        {
            const std::lock_guard lock(coordinator.mutex_);
            coordinator.resourceRecoveryActive_ = false;
            coordinator.ReevaluateAutomaticResourcePressureLocked();
        }
    } exitStep{*this};

    const OutputResult attempt = AttemptStart(sessionId, requestedKind);
    if (attempt.Succeeded())
    {
        // A start that worked shows the shortage is over, so automatic pressure ends; manual
        // pressure stays until it is replaced.
        const std::lock_guard lock(mutex_);
        ClearAutomaticResourcePressureLocked();
        return attempt;
    }
    // Stopping another session cannot cure a failure of another sort, so none is touched.
    if (!IsResourceFailure(attempt))
    {
        return attempt;
    }

    std::wstring victim;
    std::uint32_t victimPriority = 0;
    std::uint32_t priority = 0;
    {
        const std::lock_guard lock(mutex_);
        const auto entry = sessionTable_.find(sessionId);
        // The entry may have been removed while mutex_ was free, and a coordinator that is
        // stopping should not give up a session for a start that cannot last.
        if (entry == sessionTable_.end() || !started_ || stopping_)
        {
            return attempt;
        }
        priority = ClampOutputPriority(entry->second.priority);
        const auto active = static_cast<std::uint32_t>(
            std::count_if(sessionTable_.begin(), sessionTable_.end(),
                          [](const auto& item) { return IsActiveOutputSessionState(item.second.state); }));
        OutputResourcePressureSnapshot& state = resourcePressure_;
        bool recover = true;
        // Under a manual limit, stopping one session has to bring the count below the maximum, or
        // the retry would be refused again. With a maximum of 3, 3 active gives 2 < 3 and recovery
        // goes on; 4 active gives 3 < 3 and it does not.
        if (attempt.subcode == 1 && state.mode == OutputResourcePressureMode::Manual)
        {
            recover = state.maximumActiveSessions != 0 && active != 0 && active - 1 < state.maximumActiveSessions;
        }
        else if (state.mode != OutputResourcePressureMode::Manual)
        {
            state.level = 1;
            state.mode = OutputResourcePressureMode::Automatic;
            // One fewer than are active now: 4 active gives a limit of 3. The test for 0 keeps the
            // unsigned value from wrapping.
            state.maximumActiveSessions = active == 0 ? 0 : active - 1;
            resourceSessions_.clear();
            automaticPressureSessionId_.clear();
        }
        ++state.generation;
        ++state.resourceStartFailures;
        state.stoppedSessionIds.clear();
        state.lastResult = attempt;
        resourceSessions_[sessionId] =
            ResourceRecord(sessionId, priority, OutputResourceSessionStatus::StartFailed, attempt);
        if (recover)
        {
            std::vector<std::pair<std::uint32_t, std::wstring>> candidates;
            for (const auto& [id, other] : sessionTable_)
            {
                const std::uint32_t otherPriority = ClampOutputPriority(other.priority);
                // Strictly lower priority is required, so two sessions of equal priority cannot
                // push each other out.
                if (id != sessionId && IsStoppableOutputSessionState(other.state) && otherPriority < priority)
                {
                    candidates.emplace_back(otherPriority, id);
                }
            }
            // Pairs compare by priority and then by id, so the front is the lowest priority, with
            // ties settled the same way as in ApplyResourcePressure.
            std::sort(candidates.begin(), candidates.end());
            for (const auto& [otherPriority, id] : candidates)
            {
                resourceSessions_[id] =
                    ResourceRecord(id, otherPriority, OutputResourceSessionStatus::Retained, OkOutputResult());
            }
            if (!candidates.empty())
            {
                victimPriority = candidates.front().first;
                victim = candidates.front().second;
                // Remembered for automatic pressure alone, which ends with this session's
                // activity; manual pressure has no such end.
                if (state.mode == OutputResourcePressureMode::Automatic)
                {
                    automaticPressureSessionId_ = victim;
                }
                resourceSessions_[victim].status = OutputResourceSessionStatus::Selected;
                state.stoppedSessionIds.push_back(victim);
                ++state.stopRequests;
            }
        }
        // Automatic pressure set above stays in force here: with no victim remembered, the
        // re-evaluation on the way out leaves it, and a later successful start clears it.
        if (victim.empty())
        {
            ++state.recoveryFailures;
            return attempt;
        }
    }

    // Runs without mutex_ but still under pressureMutex_, so the victim can settle in the table
    // while no other start takes the room.
    const OutputResult stop = StopSession(victim, VictimStopTimeout, 0);
    {
        const std::lock_guard lock(mutex_);
        resourceSessions_[victim] = ResourceRecord(
            victim, victimPriority,
            stop.Succeeded() ? OutputResourceSessionStatus::Stopping : OutputResourceSessionStatus::StopFailed, stop);
        if (stop.Succeeded())
        {
            ++resourcePressure_.stoppedSessions;
        }
        else
        {
            ++resourcePressure_.failedStops;
            ++resourcePressure_.recoveryFailures;
            resourcePressure_.lastResult = stop;
            // The caller gets the reason its own start failed; the failed stop is kept in
            // lastResult and in the victim's record.
            return attempt;
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + VictimReleaseWait;
    while (true)
    {
        ReapTerminalSessions();
        {
            const std::lock_guard lock(mutex_);
            const auto entry = sessionTable_.find(victim);
            // A settled state is not enough by itself: the victim must also be out of the mux,
            // sender and pending-stop tables, or the retry could run while its session still holds
            // resources.
            const bool released = !IsLiveLocked(victim) &&
                                  (entry == sessionTable_.end() || entry->second.state == OutputSessionState::Stopped ||
                                   entry->second.state == OutputSessionState::Failed ||
                                   entry->second.state == OutputSessionState::Configured);
            if (released)
            {
                resourceSessions_[victim] =
                    ResourceRecord(victim, victimPriority, OutputResourceSessionStatus::Stopped, OkOutputResult());
                resourceSessions_[sessionId] =
                    ResourceRecord(sessionId, priority, OutputResourceSessionStatus::Retrying, attempt);
                break;
            }
        }
        // Checked after the release test, so a victim that is gone by the last look still counts.
        // The steady clock keeps changes to the system time from shortening or stretching the
        // wait.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            const OutputResult timeout =
                MakeLocalizedOutputResult(OutputErrorCode::TimedOut, L"native.f2cc7eff6d9be6a2", victim);
            const std::lock_guard lock(mutex_);
            resourceSessions_[victim] =
                ResourceRecord(victim, victimPriority, OutputResourceSessionStatus::StopFailed, timeout);
            ++resourcePressure_.failedStops;
            ++resourcePressure_.recoveryFailures;
            resourcePressure_.lastResult = timeout;
            return attempt;
        }
        std::this_thread::sleep_for(10ms);
    }

    // The one retry. A second shortage is returned as it is, with no further session stopped.
    const OutputResult retry = AttemptStart(sessionId, requestedKind);
    // Declared after exitStep and so released before it; exitStep locks mutex_ itself and would
    // deadlock if this lock were still held.
    const std::lock_guard lock(mutex_);
    if (retry.Succeeded())
    {
        ++resourcePressure_.recoverySuccesses;
        // Remains visible under manual pressure only, since clearing automatic pressure on the
        // next line sets lastResult to success again.
        resourcePressure_.lastResult = retry;
        ClearAutomaticResourcePressureLocked();
        return retry;
    }
    ++resourcePressure_.recoveryFailures;
    resourcePressure_.lastResult = retry;
    resourceSessions_[sessionId] = ResourceRecord(sessionId, priority, OutputResourceSessionStatus::StartFailed, retry);
    // The shortage is gone if the retry failed for another reason, so automatic pressure ends.
    // After another resource failure it stays, and the subcode in lastResult keeps the
    // re-evaluation from ending it.
    if (!IsResourceFailure(retry))
    {
        ClearAutomaticResourcePressureLocked();
    }
    return retry;
}

OutputResult OutputCoordinator::PauseRecordingSession(const std::wstring& sessionId)
{
    return RecordingControl(sessionId, true);
}

OutputResult OutputCoordinator::ResumeRecordingSession(const std::wstring& sessionId)
{
    return RecordingControl(sessionId, false);
}

// Shared by pause and resume, which differ in the call made and the message keys chosen. mutex_ is
// held throughout, so the session cannot leave the table between the lookup and the call.
OutputResult OutputCoordinator::RecordingControl(const std::wstring& sessionId, bool pause)
{
    const auto key = [pause](std::wstring_view pauseKey, std::wstring_view resumeKey)
    { return pause ? pauseKey : resumeKey; };
    const std::lock_guard lock(mutex_);
    if (!started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, key(L"native.OutputCoordinator.62c4d65d77ce",
                                                                            L"native.OutputCoordinator.13922cfe0bd8"));
    }
    if (IsBlank(sessionId))
    {
        return MakeLocalizedOutputResult(
            OutputErrorCode::InvalidArgument,
            key(L"native.OutputCoordinator.1d77889c48d5", L"native.OutputCoordinator.e32b2333ca40"));
    }
    const auto entry = sessionTable_.find(sessionId);
    if (entry == sessionTable_.end())
    {
        return MakeLocalizedOutputResult(
            OutputErrorCode::NotFound,
            key(L"native.OutputCoordinator.212173fc6db1", L"native.OutputCoordinator.1d025806c59d"), sessionId);
    }
    if (entry->second.kind != OutputDestinationKind::Recording)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                         key(L"native.95c96946a8ff73da", L"native.OutputCoordinator.14d9d7070877"),
                                         sessionId);
    }
    // An entry may exist for a recording that is configured but not started; without a mux session
    // there is nothing to pause.
    const auto session = muxSessions_.find(sessionId);
    if (session == muxSessions_.end() || !session->second)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                         key(L"native.6627d03b891a6b35", L"native.OutputCoordinator.5eb62d903b3d"),
                                         sessionId);
    }
    const OutputResult result = pause ? session->second->Pause() : session->second->Resume();
    // Copied back after a failure too, so the table shows the state the session is really in.
    entry->second = session->second->Snapshot();
    return result;
}

// Switches the backup file of a live stream on or off while it runs. The new settings are built in
// a local snapshot, so a refusal on the way leaves the table as it was.
OutputResult OutputCoordinator::SetBroadcastBackupRecording(const std::wstring& sessionId, bool enabled)
{
    const std::lock_guard lock(mutex_);
    const auto session = muxSessions_.find(sessionId);
    if (!started_ || session == muxSessions_.end() || !session->second)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"output.backup.requiresLive");
    }
    OutputSessionSnapshot snapshot = session->second->Snapshot();
    const bool live =
        snapshot.kind == OutputDestinationKind::Streaming && snapshot.connected &&
        (snapshot.state == OutputSessionState::Running || snapshot.state == OutputSessionState::Reconnecting);
    if (!live)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                         L"output.backup.requiresLive.OutputCoordinator.SetBroadcastBackupRecording");
    }
    // A path is prepared when no backup is enabled or the last one failed. Enabling one that is
    // already working skips this and passes its current settings on.
    if (enabled && (!snapshot.broadcastBackupEnabled || snapshot.broadcastBackupFailed))
    {
        if (snapshot.broadcastBackupFolder.empty())
        {
            snapshot.broadcastBackupFolder = Platform::Foundation::ResolveVideosDirectory();
        }
        snapshot.broadcastBackupEnabled = true;
        // The paths reserved for other sessions go along, so that preparation can take them into
        // account when it picks the backup file.
        ReservedOutputPaths reserved;
        for (const auto& [id, path] : reservedOutputPaths_)
        {
            reserved.emplace_back(path);
        }
        PrepareBroadcastBackupForStartInternal(snapshot, &reserved);
        // Preparation returns nothing here; this flag in the snapshot is how its failure is seen.
        if (!snapshot.broadcastBackupRecording)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.03eb859dc54348c0.OutputCoordinator.SetBroadcastBackupRecording");
        }
    }
    const OutputResult result = session->second->SetBackupRecording(snapshot, enabled);
    if (result.Succeeded())
    {
        OutputSessionSnapshot& entry = sessionTable_[sessionId];
        entry = session->second->Snapshot();
        if (enabled)
        {
            // Taken from the refreshed entry, so the reservation names the file the session
            // reports and not merely the one asked for.
            reservedOutputPaths_[sessionId] = entry.broadcastBackupOutputPath.wstring();
        }
    }
    return result;
}

// Moves the captured area without changing its size. With crops of 0.25 left and 0.25 right the
// width is 0.5; moving left to 0.4 makes the right crop 0.1. Left and top are fractions of the
// page, like the crops.
OutputResult OutputCoordinator::MoveOBrowserRecording(const std::wstring& sessionId, double left, double top)
{
    const std::lock_guard lock(mutex_);
    const auto entry = sessionTable_.find(sessionId);
    if (!started_ || entry == sessionTable_.end())
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                         L"oBrowser.capture.outputMoveSessionUnavailable");
    }
    OutputSessionSnapshot& snapshot = entry->second;
    OutputRenderProfileConfig& profile = snapshot.renderProfile;
    // Computed before any crop is changed, because both the bounds test and the new right and
    // bottom crops depend on the old size.
    const double width = 1.0 - profile.cropLeft - profile.cropRight;
    const double height = 1.0 - profile.cropTop - profile.cropBottom;
    // The small allowance keeps an area that ends exactly at the page's edge movable
    // there despite rounding in the stored fractions.
    const bool within = snapshot.kind == OutputDestinationKind::Recording && snapshot.feed.kind == 9 &&
                        std::isfinite(left) && std::isfinite(top) && left >= 0.0 && top >= 0.0 &&
                        left + width <= 1.000000001 && top + height <= 1.000000001;
    if (!within)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                         L"oBrowser.capture.outputMoveSessionInvalid");
    }
    const auto session = muxSessions_.find(sessionId);
    if (session != muxSessions_.end() && session->second)
    {
        // The running session moves first; if it refuses, neither the table nor the configuration
        // has been changed. Otherwise its snapshot supplies the new crops.
        if (OutputResult moved = session->second->MoveOBrowserCapture(left, top); moved.Failed())
        {
            return moved;
        }
        snapshot = session->second->Snapshot();
    }
    else
    {
        // Without a mux session only an entry that has not started can be edited directly, since
        // no running capture would follow the change.
        if (snapshot.state != OutputSessionState::Configured)
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                             L"oBrowser.capture.outputMoveSessionInactive");
        }
        profile.cropLeft = left;
        profile.cropTop = top;
        // The allowance above lets left + width slightly exceed 1, which would give a tiny
        // negative crop; the lower bound of 0 removes it.
        profile.cropRight = std::max(1.0 - left - width, 0.0);
        profile.cropBottom = std::max(1.0 - top - height, 0.0);
    }
    // The next start records the moved area.
    if (const auto configured = configuredSessions_.find(sessionId); configured != configuredSessions_.end())
    {
        configured->second.renderProfile = snapshot.renderProfile;
    }
    return OkOutputResult();
}

// Copies the session's entry under mutex_ and captures from that copy without the lock, so a slow
// capture does not block the coordinator. Changes made to the entry meanwhile show in the next
// frame.
OutputVideoFrameCapture OutputCoordinator::CaptureSessionFrameInto(const std::wstring& sessionId,
                                                                   std::vector<std::byte>* scratch)
{
    OutputVideoFrameCapture refused;
    refused.ownerId = sessionId;
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        refused.result = MakeLocalizedOutputResult(OutputErrorCode::InvalidState,
                                                   L"native.OutputCoordinator.8516126fd719", sessionId);
        return refused;
    }
    OutputSessionSnapshot snapshot;
    Graphics::GraphicsSession* graphics = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (!started_)
        {
            refused.result =
                MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.e4d894c4b85a");
            return refused;
        }
        if (IsBlank(sessionId))
        {
            refused.result =
                MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.OutputCoordinator.e6144e9627bc");
            return refused;
        }
        const auto entry = sessionTable_.find(sessionId);
        if (entry == sessionTable_.end())
        {
            refused.result = MakeLocalizedOutputResult(OutputErrorCode::NotFound,
                                                       L"native.OutputCoordinator.36689cd78cfe", sessionId);
            return refused;
        }
        snapshot = entry->second;
        // The pointer is copied without ownership; the gate token, not mutex_, covers its use
        // during the capture.
        graphics = config_.graphicsSession;
    }
    // The token is held until the capture returned: a stop waits for it.
    return CaptureOutputFrameForSession(snapshot, graphics, scratch);
}

OutputVideoFrameCapture OutputCoordinator::CaptureSessionFrame(const std::wstring& sessionId)
{
    return CaptureSessionFrameInto(sessionId, nullptr);
}

} // namespace Orvex::Native::Output
