/*
 * Owns the running output sessions and keeps a table of their last known states. A session enters
 * through adoption, has its state copied into the table by reaping, moves to a pending stop once
 * it has ended, and leaves after that stop is joined. One mutex guards the tables, while joins,
 * tap removal and the final teardown run outside it. The lifecycle gate lets Stop wait for
 * operations already under way. Start must come before adoption, and it also probes which media
 * runtimes can be used.
 */
#include "runtime/output/OutputCoordinator.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegRuntimeProbe.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/output/DeckLinkRuntimeProbe.h"
#include "runtime/output/MuxDestinationOptions.h"
#include "runtime/output/OutputAudioRouteReaders.h"

#include <utility>

namespace Orvex::Native::Output
{
namespace
{

using namespace std::chrono_literals;

// Every session of a shutdown shares this budget; one that overruns it is waited for.
constexpr auto ShutdownBudget = 15s;
// A session that ended by itself gets this long to finish its file or stream.
constexpr auto ReapStopTimeout = 2000ms;

// An empty result means that no root was configured and resolving the default one threw; the
// caller gets no exception.
std::filesystem::path PayloadRootOr(const std::filesystem::path& configured)
{
    if (!configured.empty())
    {
        return configured;
    }
    try
    {
        return Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (...)
    {
        return {};
    }
}

// Entries in other states keep them, so a session that has already failed does not turn into a
// stopped one at shutdown.
void MarkActiveEntries(std::map<std::wstring, OutputSessionSnapshot>& table, OutputSessionState state)
{
    for (auto& [id, entry] : table)
    {
        if (IsActiveOutputSessionState(entry.state))
        {
            entry.state = state;
        }
    }
}

// With 0 retries the delays do not matter and are not checked. Otherwise 1 to 1000 retries are
// accepted, with delays of 1 to 300000 ms and a maximum not below the base: 1000 and 30000 ms
// pass, 5000 and 2000 ms do not.
bool ValidReconnectPolicy(const OutputReconnectPolicy& policy) noexcept
{
    if (policy.maximumRetries == 0)
    {
        return true;
    }
    return policy.maximumRetries <= 1000 && policy.retryDelayMs >= 1 && policy.retryDelayMs <= 300000 &&
           policy.maximumRetryDelayMs >= policy.retryDelayMs && policy.maximumRetryDelayMs <= 300000;
}

// Entries of other destination kinds keep their values, as the policy is about network outputs.
void CopyReconnectPolicy(std::map<std::wstring, OutputSessionSnapshot>& table, const OutputReconnectPolicy& policy)
{
    for (auto& [id, entry] : table)
    {
        if (IsNetworkOutputDestinationKind(entry.kind))
        {
            entry.reconnectMaximumAttempts = policy.maximumRetries;
            entry.reconnectRetryDelayMs = policy.retryDelayMs;
            entry.reconnectMaximumDelayMs = policy.maximumRetryDelayMs;
        }
    }
}

// The table key stands in for an ID the session has not filled in, so the snapshot can still be
// matched to its entry.
OutputSessionSnapshot SnapshotOf(const FfmpegMuxSession& session, const std::wstring& id)
{
    OutputSessionSnapshot snapshot = session.Snapshot();
    if (snapshot.sessionId.empty())
    {
        snapshot.sessionId = id;
    }
    return snapshot;
}

} // namespace

OutputCoordinator::OutputCoordinator() : lifecycleGate_(Detail::OutputCoordinatorLifecycleGate::Create()) {}

OutputCoordinator::~OutputCoordinator()
{
    Stop();
}

// Refused while a stop is running or after an earlier start, so the configuration is not swapped
// under live sessions. After a completed Stop it can be called again; the gate is reopened and the
// resource pressure state begins afresh.
OutputResult OutputCoordinator::Start(OutputCoordinatorConfig config)
{
    const std::lock_guard lock(mutex_);
    if (stopping_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.712f769abd93dfa7");
    }
    if (started_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.3488a8934d7524ce");
    }
    config_ = std::move(config);
    // Stores the resolved root in the configuration, so later refreshes look in the same place.
    config_.runtimePayloadRoot = PayloadRootOr(config_.runtimePayloadRoot);
    lifecycleGate_->Open();
    started_ = true;
    resourcePressure_ = {};
    resourcePressure_.lastResult = OkOutputResult();
    resourceSessions_.clear();
    resourceRecoveryActive_ = false;
    automaticPressureSessionId_.clear();
    (void)RefreshDependenciesLocked();
    return OkOutputResult();
}

// Shuts down in a fixed order: take the sessions out of the tables, interrupt them, wait for
// admitted operations, then join or stop them one after another within the shared budget. The
// destructor calls it too, so it also has to work without a prior Start, when the tables are
// simply empty.
void OutputCoordinator::Stop()
{
    const auto deadline = std::chrono::steady_clock::now() + ShutdownBudget;
    std::map<std::wstring, std::unique_ptr<FfmpegMuxSession>> muxSessions;
    std::map<std::wstring, std::unique_ptr<PendingOutputStopSession>> pendingStops;
    std::map<std::wstring, PendingOutputStopSession::Session> senderSessions;
    {
        std::unique_lock lock(mutex_);
        if (stopping_)
        {
            // A second caller returns only when the first has finished, so on return the sessions
            // are gone for both.
            stopFinished_.wait(lock, [this] { return !stopping_; });
            return;
        }
        stopDeadline_ = deadline;
        started_ = false;
        stopping_ = true;
        // From here on the gate refuses new operations; the ones already admitted are
        // waited for below, once the sessions are out of the tables.
        (void)lifecycleGate_->Close(0ms);
        // Swapping into locals lets the long waits below run without the mutex, which
        // PublishFinalSnapshot has to take for itself.
        muxSessions.swap(muxSessions_);
        pendingStops.swap(pendingStops_);
        senderSessions.swap(senderSessions_);
        MarkActiveEntries(sessionTable_, OutputSessionState::Stopping);
    }

    // Every session starts winding down before any is waited for.
    for (auto& [id, stop] : pendingStops)
    {
        if (stop && stop->HasOwner() && !stop->Finished())
        {
            try
            {
                stop->RequestShutdownInterrupt();
            }
            catch (...)
            {
            }
        }
    }
    for (auto& [id, session] : muxSessions)
    {
        if (session)
        {
            try
            {
                session->InterruptPendingStopForShutdown();
            }
            catch (...)
            {
            }
        }
    }

    for (auto& [id, session] : senderSessions)
    {
        try
        {
            InterruptOwnedOutputSession(session);
        }
        catch (...)
        {
        }
    }

    (void)lifecycleGate_->Close(std::nullopt);

    for (auto& [id, stop] : pendingStops)
    {
        if (!stop || !stop->HasOwner())
        {
            continue;
        }
        try
        {
            // A stop that has not finished by now is interrupted once more, so that the join does
            // not sit out its full timeout.
            if (!stop->Finished())
            {
                stop->RequestShutdownInterrupt();
            }
            PublishFinalSnapshot(stop->Join());
        }
        catch (...)
        {
        }
    }
    for (auto& [id, session] : muxSessions)
    {
        if (!session)
        {
            continue;
        }
        try
        {
            // The budget is shared: if earlier sessions used 6 of the 15 seconds, this one gets 9.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A spent budget becomes 0 ms and not a negative time, since the call below uses -1 to
            // wait without a limit. One second past the deadline, `left` is -1000 ms and 0 is
            // passed.
            const OutputResult stopped = session->Stop(left.count() > 0 ? left : 0ms, 0);
            if (stopped.code == OutputErrorCode::TimedOut)
            {
                (void)session->Stop(std::chrono::milliseconds(-1), 0);
            }
            PublishFinalSnapshot(SnapshotOf(*session, id));
        }
        catch (...)
        {
        }
    }

    for (auto& [id, session] : senderSessions)
    {
        if (!HoldsOutputSession(session))
        {
            continue;
        }
        try
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Same scheme as for the mux sessions: first the rest of the budget, then an
            // open-ended wait if that timed out.
            if (StopOwnedOutputSession(session, left.count() > 0 ? left : 0ms, 0).code == OutputErrorCode::TimedOut)
            {
                (void)StopOwnedOutputSession(session, std::chrono::milliseconds(-1), 0);
            }
            OutputSessionSnapshot last = OwnedOutputSessionSnapshot(session);
            if (last.sessionId.empty())
            {
                last.sessionId = id;
            }
            PublishFinalSnapshot(last);
        }
        catch (...)
        {
        }
    }

    {
        const std::lock_guard lock(mutex_);
        // Catches entries that got no final snapshot, for example because stopping their session
        // threw; they would otherwise stay in Stopping.
        MarkActiveEntries(sessionTable_, OutputSessionState::Stopped);
        reservedOutputPaths_.clear();
    }
    // The sessions are destroyed without the mutex but before stopping_ is cleared, so a new Start
    // cannot overlap with their teardown.
    pendingStops.clear();
    muxSessions.clear();
    senderSessions.clear();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = false;
        stopDeadline_ = {};
    }
    stopFinished_.notify_all();
}

// Records how a session ended: removes its audio taps, stores the last state and frees its
// reserved output path. Must be called without the mutex, which it takes twice, with the tap
// removal in between so the graph is not called under it.
void OutputCoordinator::PublishFinalSnapshot(const OutputSessionSnapshot& snapshot)
{
    Audio::AudioGraphSession* graph = nullptr;
    {
        const std::lock_guard lock(mutex_);
        graph = config_.audioGraphSession;
    }
    if (snapshot.audioEnabled && snapshot.kind != OutputDestinationKind::RecordingVariant)
    {
        RemoveSessionAudioTaps(graph, snapshot);
    }
    try
    {
        const std::lock_guard lock(mutex_);
        // Updates an existing entry but does not create one, so a session already removed from the
        // table does not come back.
        if (const auto entry = sessionTable_.find(snapshot.sessionId); entry != sessionTable_.end())
        {
            entry->second = snapshot;
        }
        reservedOutputPaths_.erase(snapshot.sessionId);
    }
    catch (...)
    {
    }
}

OutputResult OutputCoordinator::RefreshDependencies()
{
    const std::lock_guard lock(mutex_);
    return RefreshDependenciesLocked();
}

// Collects the result in a local record and replaces dependencies_ in one step at the end, so an
// exception on the way leaves the previous snapshot whole. The probes run with the mutex held, and
// other calls that need it wait meanwhile.
OutputResult OutputCoordinator::RefreshDependenciesLocked()
{
    OutputDependencySnapshot next;
    try
    {
        for (const Media::FfmpegRuntimeBinary& binary : Media::LockedFfmpegRuntimeBinaries())
        {
            next.ffmpegBinaries.push_back({L"Tools/ffmpeg/" + binary.fileName, binary.byteSize, binary.sha256});
        }
    }
    catch (...)
    {
        // A list that broke off halfway is emptied, so it cannot pass for the complete set.
        next.ffmpegBinaries.clear();
    }
    try
    {
        const Media::NdiRuntimeBinary& ndi = Media::LockedNdiRuntimeBinary();
        next.ndiBinaries.push_back({L"Tools/ndi/" + ndi.fileName, ndi.byteSize, ndi.sha256});
        for (const Media::OmtRuntimeBinary& binary : Media::LockedOmtRuntimeBinaries())
        {
            next.omtBinaries.push_back({L"Tools/omt/" + binary.fileName, binary.byteSize, binary.sha256});
        }
        for (const DeckLinkLockedBinary& binary : LockedDeckLinkRuntimeBinaries())
        {
            next.deckLinkBinaries.push_back({binary.relativePath, binary.byteSize, binary.sha256});
        }
    }
    catch (...)
    {
        // The three lists are filled in one attempt, so a failure in one of them empties them
        // together.
        next.ndiBinaries.clear();
        next.omtBinaries.clear();
        next.deckLinkBinaries.clear();
    }
    // Resolved again here because a refresh may come before Start, when the configuration has no
    // root yet.
    const std::filesystem::path root = PayloadRootOr(config_.runtimePayloadRoot);

    bool deckLinkFormat = false;
    std::filesystem::path toolsRoot;
    // The pattern for the runtimes below as well: paths are resolved first, and the probe runs
    // only if that worked. On failure the paths found so far are still kept beside the error, to
    // show where it looked.
    if (const Media::MediaResult resolved = Media::ResolveLockedFfmpegToolsRoot(root, toolsRoot); !resolved.Succeeded())
    {
        next.ffmpegPath = toolsRoot;
        next.ffmpegResult = FromMediaResult(resolved, L"");
    }
    else
    {
        const Media::FfmpegRuntimeProbe probe = Media::ProbeLockedFfmpegRuntime(toolsRoot);
        next.ffmpegAvailable = probe.result.Succeeded();
        next.ffmpegPath = probe.root.empty() ? toolsRoot : probe.root;
        next.ffmpegVersion = probe.version;
        next.ffmpegSrtAvailable = probe.srtProtocolAvailable;
        next.ffmpegRistAvailable = probe.ristProtocolAvailable;
        next.ffmpegTcpLocalAddressAvailable = probe.tcpLocalAddressAvailable;
        next.ffmpegTcpLocalPortAvailable = probe.tcpLocalPortAvailable;
        deckLinkFormat = probe.deckLinkOutputAvailable;
        next.ffmpegResult = probe.result.Succeeded() ? OkOutputResult() : FromMediaResult(probe.result, L"");
    }

    std::filesystem::path bridgePath;
    std::filesystem::path ndiRuntimePath;
    if (const Media::MediaResult resolved = Media::ResolveLockedNdiBridgeRuntimePaths(root, bridgePath, ndiRuntimePath);
        !resolved.Succeeded())
    {
        next.ndiBridgePath = bridgePath;
        next.ndiRuntimePath = ndiRuntimePath;
        next.ndiResult = FromMediaResult(resolved, L"");
    }
    else
    {
        const Media::NdiBridgeRuntimeProbe probe = Media::ProbeLockedNdiBridgeRuntime(bridgePath, ndiRuntimePath);
        next.ndiAvailable = probe.result.Succeeded();
        next.ndiBridgePath = probe.bridgePath.empty() ? bridgePath : probe.bridgePath;
        next.ndiRuntimePath = probe.runtimePath.empty() ? ndiRuntimePath : probe.runtimePath;
        next.ndiVersion = probe.bridgeVersion;
        next.ndiResult = probe.result.Succeeded() ? OkOutputResult() : FromMediaResult(probe.result, L"");
    }

    Media::OmtRuntimePaths omtPaths;
    if (const Media::MediaResult resolved = Media::ResolveLockedOmtRuntimePaths(root, omtPaths); !resolved.Succeeded())
    {
        next.omtLibraryPath = omtPaths.runtimeLibrary;
        next.omtCodecLibraryPath = omtPaths.codecLibrary;
        next.omtExtraLibraryPath = omtPaths.additionalLibrary;
        next.omtResult = FromMediaResult(resolved, L"");
    }
    else
    {
        const Media::OmtRuntimeProbe probe = Media::ProbeLockedOmtRuntime(omtPaths);
        const auto either = [](const std::filesystem::path& probed, const std::filesystem::path& resolved)
        { return probed.empty() ? resolved : probed; };
        next.omtAvailable = probe.result.Succeeded();
        next.omtLibraryPath = either(probe.paths.runtimeLibrary, omtPaths.runtimeLibrary);
        next.omtCodecLibraryPath = either(probe.paths.codecLibrary, omtPaths.codecLibrary);
        next.omtExtraLibraryPath = either(probe.paths.additionalLibrary, omtPaths.additionalLibrary);
        next.omtVersion = probe.packageVersion;
        next.omtResult = probe.result.Succeeded() ? OkOutputResult() : FromMediaResult(probe.result, L"");
    }

    next.deckLinkComponentName = L"Desktop Video driver";
    std::filesystem::path deckLinkLibrary;
    if (OutputResult resolved = ResolveLockedDeckLinkRuntimeRoot(root, deckLinkLibrary); resolved.Failed())
    {
        next.deckLinkResult = std::move(resolved);
    }
    else
    {
        DeckLinkRuntimeProbe probe = ProbeLockedDeckLinkRuntime(deckLinkLibrary);
        next.deckLinkAvailable = probe.result.Succeeded();
        next.deckLinkRuntimeRoot = probe.runtimePath;
        next.deckLinkComponentName = probe.displayName;
        next.deckLinkResult = std::move(probe.result);
    }
    // Output through DeckLink needs three things at once: a working FFmpeg, the driver, and an
    // FFmpeg build that offers the DeckLink format.
    next.deckLinkOutputAvailable = next.ffmpegAvailable && next.deckLinkAvailable && deckLinkFormat;

    dependencies_ = std::move(next);
    // One usable runtime is enough for success. If there is none, the first failure in the order
    // FFmpeg, NDI, OMT, DeckLink is returned.
    if (dependencies_.ffmpegAvailable || dependencies_.ndiAvailable || dependencies_.omtAvailable ||
        dependencies_.deckLinkAvailable)
    {
        return OkOutputResult();
    }
    for (const OutputResult* result : {&dependencies_.ffmpegResult, &dependencies_.ndiResult, &dependencies_.omtResult})
    {
        if (result->Failed())
        {
            return *result;
        }
    }
    return dependencies_.deckLinkResult;
}

OutputDependencySnapshot OutputCoordinator::DependencySnapshot() const
{
    const std::lock_guard lock(mutex_);
    return dependencies_;
}

// Empty when the gate refuses the operation. The caller keeps the token for as long as it works,
// since Stop waits for tokens still out.
std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> OutputCoordinator::TryAcquireOperation()
{
    return lifecycleGate_->TryAcquire();
}

// Brings the state table up to date and moves ended sessions on by one stage: from running to a
// pending stop, or from a finished stop to joined and gone. A full wind-down therefore takes at
// least two calls. Does nothing while the gate is closed, because Stop then handles the sessions.
void OutputCoordinator::ReapTerminalSessions()
{
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return;
    }
    std::vector<std::unique_ptr<PendingOutputStopSession>> finished;
    try
    {
        {
            const std::lock_guard lock(mutex_);
            // Pending stops are visited before the running sessions, so a stop begun further down
            // is looked at on the next call at the earliest.
            for (auto entry = pendingStops_.begin(); entry != pendingStops_.end();)
            {
                if (!entry->second)
                {
                    entry = pendingStops_.erase(entry);
                    continue;
                }
                sessionTable_[entry->first] = entry->second->Snapshot();
                if (entry->second->Finished())
                {
                    // Set aside to be joined after the mutex is released.
                    finished.push_back(std::move(entry->second));
                    entry = pendingStops_.erase(entry);
                    continue;
                }
                ++entry;
            }
            for (auto entry = muxSessions_.begin(); entry != muxSessions_.end();)
            {
                if (!entry->second)
                {
                    entry = muxSessions_.erase(entry);
                    continue;
                }
                const OutputSessionSnapshot snapshot = SnapshotOf(*entry->second, entry->first);
                sessionTable_[entry->first] = snapshot;
                if (!IsTerminalOutputSessionState(snapshot.state))
                {
                    ++entry;
                    continue;
                }
                // A session that ended by itself still closes its file or stream, on a
                // thread of its own; a stop that cannot begin is tried on the next reap.
                auto stop = std::make_unique<PendingOutputStopSession>(
                    entry->first, PendingOutputStopSession::Session(std::move(entry->second)));
                if (stop->Begin(ReapStopTimeout, 0).Failed())
                {
                    if (std::optional<PendingOutputStopSession::Session> owner = stop->ReleaseSession())
                    {
                        // The stop was built from a mux session, so that is the alternative it
                        // hands back. It returns to its old place in the table.
                        entry->second = std::move(std::get<std::unique_ptr<FfmpegMuxSession>>(*owner));
                        ++entry;
                        continue;
                    }
                    // The stop neither began nor gave the session back, so it stays among the
                    // pending stops, where later calls and Stop find it.
                    pendingStops_[entry->first] = std::move(stop);
                    entry = muxSessions_.erase(entry);
                    continue;
                }
                pendingStops_[entry->first] = std::move(stop);
                entry = muxSessions_.erase(entry);
            }
            for (auto entry = senderSessions_.begin(); entry != senderSessions_.end();)
            {
                if (!HoldsOutputSession(entry->second))
                {
                    entry = senderSessions_.erase(entry);
                    continue;
                }
                OutputSessionSnapshot snapshot = OwnedOutputSessionSnapshot(entry->second);
                // The table key is set without a test for an empty ID, so the entry and its
                // snapshot agree.
                snapshot.sessionId = entry->first;
                // Read before the snapshot is moved into the table on the next line.
                const bool terminal = IsTerminalOutputSessionState(snapshot.state);
                sessionTable_[entry->first] = std::move(snapshot);
                if (!terminal)
                {
                    ++entry;
                    continue;
                }
                auto stop = std::make_unique<PendingOutputStopSession>(entry->first, std::move(entry->second));
                if (stop->Begin(ReapStopTimeout, 0).Failed())
                {
                    if (std::optional<PendingOutputStopSession::Session> owner = stop->ReleaseSession())
                    {
                        entry->second = std::move(*owner);
                        ++entry;
                        continue;
                    }
                }
                // Reached when the stop has begun, and also when it failed without returning the
                // session.
                pendingStops_[entry->first] = std::move(stop);
                entry = senderSessions_.erase(entry);
            }
        }
        Audio::AudioGraphSession* graph = nullptr;
        {
            const std::lock_guard lock(mutex_);
            graph = config_.audioGraphSession;
        }
        for (std::unique_ptr<PendingOutputStopSession>& stop : finished)
        {
            // Joining and removing taps happen without the mutex; it is taken again per session to
            // store the last state and free the output path.
            const OutputSessionSnapshot last = stop->Join();
            if (last.audioEnabled)
            {
                RemoveSessionAudioTaps(graph, last);
            }
            const std::lock_guard lock(mutex_);
            sessionTable_[last.sessionId] = last;
            reservedOutputPaths_.erase(last.sessionId);
        }
        finished.clear();
    }
    catch (...)
    {
        // Unwinding has released the earlier lock, so it can be taken again. The exception does
        // not tell which session caused it, so the sessions left in the three tables are marked
        // Failed; the next call that succeeds overwrites this with their real state.
        const std::lock_guard lock(mutex_);
        for (const auto& [id, session] : muxSessions_)
        {
            OutputSessionSnapshot& entry = sessionTable_[id];
            entry.sessionId = id;
            entry.state = OutputSessionState::Failed;
            entry.errorMessage = L"Output status could not be updated.";
            entry.errorMessageId = L"native.fd607d6753b15795";
        }
        for (const auto& [id, session] : senderSessions_)
        {
            OutputSessionSnapshot& entry = sessionTable_[id];
            entry.sessionId = id;
            entry.state = OutputSessionState::Failed;
            entry.errorMessage = L"Output status could not be updated.";
            entry.errorMessageId = L"native.fd607d6753b15795";
        }
        for (const auto& [id, stop] : pendingStops_)
        {
            OutputSessionSnapshot& entry = sessionTable_[id];
            entry.sessionId = id;
            entry.state = OutputSessionState::Failed;
            entry.errorMessage = L"Broadcast output could not finish stopping.";
            entry.errorMessageId = L"native.144b313222af1965";
        }
    }
    const std::lock_guard lock(mutex_);
    // Comes after the states were refreshed, so a session that ended during this call can be
    // removed at once.
    ApplyDeferredSessionRemovalsLocked();
    ReevaluateAutomaticResourcePressureLocked();
}

// Carries out removals that were asked for while a session was active. An ID whose entry is still
// active stays in the list for the next call; for the others the entry goes together with the
// resource data, the path reservation and the extra arguments, even if the entry itself is already
// gone.
void OutputCoordinator::ApplyDeferredSessionRemovalsLocked()
{
    for (auto id = deferredRemovals_.begin(); id != deferredRemovals_.end();)
    {
        const auto entry = sessionTable_.find(*id);
        if (entry != sessionTable_.end() && IsActiveOutputSessionState(entry->second.state))
        {
            ++id;
            continue;
        }
        if (entry != sessionTable_.end())
        {
            sessionTable_.erase(entry);
        }
        resourceSessions_.erase(*id);
        reservedOutputPaths_.erase(*id);
        deckLinkExtraArguments_.erase(*id);
        id = deferredRemovals_.erase(id);
    }
}

void OutputCoordinator::StoreConfiguredSession(OutputSessionSnapshot snapshot)
{
    const std::lock_guard lock(mutex_);
    StoreConfiguredSessionLocked(std::move(snapshot));
}

// The configuration is stored in either case and cancels a removal still waiting for this ID. The
// visible entry is replaced only when the session is not active, so a running output keeps its
// live state and its path reservation.
void OutputCoordinator::StoreConfiguredSessionLocked(OutputSessionSnapshot snapshot)
{
    const std::wstring id = snapshot.sessionId;
    configuredSessions_[id] = snapshot;
    deferredRemovals_.erase(id);
    const auto entry = sessionTable_.find(id);
    if (entry == sessionTable_.end() || !IsActiveOutputSessionState(entry->second.state))
    {
        resourceSessions_.erase(id);
        reservedOutputPaths_.erase(id);
        sessionTable_[id] = std::move(snapshot);
    }
}

// Takes over a session that is already running. A refused session is not handed back: it is
// destroyed along with the parameter, so the caller must not count on it after a failure.
OutputResult OutputCoordinator::AdoptStartedMuxSession(std::unique_ptr<FfmpegMuxSession> session,
                                                       std::wstring reservedOutputPath)
{
    if (!session)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.cdec6a150793915b");
    }
    const std::lock_guard lock(mutex_);
    // Without this check, a session started while Stop was emptying the tables could be added
    // afterwards, and that Stop would miss it.
    if (!started_ || stopping_)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.e52b7c0d1a96");
    }
    OutputSessionSnapshot snapshot = session->Snapshot();
    const std::wstring id = snapshot.sessionId;
    // The ID must be free in the three tables. One among the pending stops still belongs to an
    // earlier run that is finishing.
    if (muxSessions_.contains(id) || senderSessions_.contains(id) || pendingStops_.contains(id))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.00f80cf9b6189f72");
    }
    sessionTable_[id] = std::move(snapshot);
    if (!reservedOutputPath.empty())
    {
        reservedOutputPaths_[id] = std::move(reservedOutputPath);
    }
    muxSessions_[id] = std::move(session);
    return OkOutputResult();
}

// Gives one state per table entry, in the order of the IDs. A live session is asked directly, then
// a pending stop, and the stored entry serves if neither exists. Nothing is reaped or written
// back.
std::vector<OutputSessionSnapshot> OutputCoordinator::ReadStates() const
{
    const std::lock_guard lock(mutex_);
    std::vector<OutputSessionSnapshot> states;
    states.reserve(sessionTable_.size());
    for (const auto& [id, entry] : sessionTable_)
    {
        if (const auto mux = muxSessions_.find(id); mux != muxSessions_.end() && mux->second)
        {
            states.push_back(SnapshotOf(*mux->second, id));
        }
        else if (const auto sender = senderSessions_.find(id);
                 sender != senderSessions_.end() && HoldsOutputSession(sender->second))
        {
            OutputSessionSnapshot snapshot = OwnedOutputSessionSnapshot(sender->second);
            snapshot.sessionId = id;
            states.push_back(std::move(snapshot));
        }
        else if (const auto stop = pendingStops_.find(id); stop != pendingStops_.end() && stop->second)
        {
            states.push_back(stop->second->Snapshot());
        }
        else
        {
            states.push_back(entry);
        }
    }
    return states;
}

// Reaps first, so the states include sessions that have just ended. While the coordinator is
// stopping the reap is skipped and the states are still returned.
std::vector<OutputSessionSnapshot> OutputCoordinator::Snapshot()
{
    ReapTerminalSessions();
    return ReadStates();
}

// Reports the current states once more, from the same sources as ReadStates, except that a pending
// stop without an owner falls back to the stored entry. Without a callback nothing is published,
// not even by the sessions themselves.
void OutputCoordinator::PublishStates() const
{
    const std::lock_guard lock(mutex_);
    if (!config_.stateCallbackFactory)
    {
        return;
    }
    const OutputStateCallback callback = config_.stateCallbackFactory();
    if (!callback)
    {
        return;
    }
    for (const auto& [id, entry] : sessionTable_)
    {
        if (const auto mux = muxSessions_.find(id); mux != muxSessions_.end() && mux->second)
        {
            mux->second->PublishState();
        }
        else if (const auto sender = senderSessions_.find(id);
                 sender != senderSessions_.end() && HoldsOutputSession(sender->second))
        {
            PublishOwnedOutputSessionState(sender->second);
        }
        else if (const auto stop = pendingStops_.find(id);
                 stop != pendingStops_.end() && stop->second && stop->second->HasOwner())
        {
            stop->second->PublishState();
        }
        else
        {
            // Runs with mutex_ held, so the callback must not wait for something that needs this
            // coordinator.
            callback(entry, true);
        }
    }
}

// Checks the policy before touching anything, then passes it to the running mux sessions. The two
// tables take the new values after those sessions have accepted it, so a refusal leaves the stored
// settings as they were.
OutputResult OutputCoordinator::UpdateNetworkReconnectPolicy(const OutputReconnectPolicy& policy)
{
    if (!ValidReconnectPolicy(policy))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"output.reconnect.settings.invalid");
    }
    const std::lock_guard lock(mutex_);
    for (auto& [id, session] : muxSessions_)
    {
        if (!session)
        {
            continue;
        }
        if (OutputResult updated = session->UpdateReconnectPolicy(policy); updated.Failed())
        {
            return updated;
        }
    }
    CopyReconnectPolicy(configuredSessions_, policy);
    CopyReconnectPolicy(sessionTable_, policy);
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
