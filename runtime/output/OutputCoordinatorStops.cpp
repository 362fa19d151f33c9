// Stopping and forgetting one session: a stop never runs on the caller's thread, and
// an id whose session is still active is forgotten only once it ended.
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputText.h"
#include "runtime/output/RecordingPaths.h"

#include <utility>

namespace Orvex::Native::Output
{

// Looks for the id in a fixed order: a stop already under way, the sender sessions, the mux
// sessions, and last the state recorded in sessionTable_. A live session is moved out of its map
// into a PendingOutputStopSession, so after a successful Begin the only owner is the entry in
// pendingStops_. The result then says that the stop has begun, not that the session has ended.
OutputResult OutputCoordinator::StopSession(const std::wstring& sessionId, std::chrono::milliseconds timeout,
                                            std::uint64_t requestedAtNs)
{
    // Zero means the caller has no request time. The stamp is taken before the mutex, so time
    // spent waiting for the lock does not move the requested moment.
    if (requestedAtNs == 0)
    {
        requestedAtNs = Platform::Foundation::MonotonicNanosecondsNow();
    }
    // The token is declared before the other locals and so is destroyed after them: the operation
    // still counts as running while an abandoned stop is torn down below.
    std::optional<Detail::OutputCoordinatorLifecycleGate::OperationToken> token = lifecycleGate_->TryAcquire();
    if (!token)
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputCoordinator.e62788c87aab",
                                         sessionId);
    }
    std::unique_ptr<PendingOutputStopSession> abandoned;
    OutputResult result = OkOutputResult();
    {
        std::unique_lock lock(mutex_);
        if (IsBlank(sessionId))
        {
            return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument,
                                             L"native.OutputCoordinator.90b35d20d93e");
        }
        // Asking again while an earlier stop still owns the session succeeds without starting a
        // second one. An entry without an owner does not count, and the search goes on.
        if (const auto pending = pendingStops_.find(sessionId);
            pending != pendingStops_.end() && pending->second && pending->second->HasOwner())
        {
            return OkOutputResult();
        }
        if (const auto sender = senderSessions_.find(sessionId);
            sender != senderSessions_.end() && HoldsOutputSession(sender->second))
        {
            // The snapshot has to be taken before the next line moves the session away.
            OutputSessionSnapshot snapshot = OwnedOutputSessionSnapshot(sender->second);
            auto stop = std::make_unique<PendingOutputStopSession>(sessionId, std::move(sender->second));
            senderSessions_.erase(sender);
            snapshot.sessionId = sessionId;
            snapshot.state = OutputSessionState::Stopping;
            sessionTable_[sessionId] = std::move(snapshot);
            result = stop->Begin(timeout, 0);
            if (result.Succeeded())
            {
                pendingStops_[sessionId] = std::move(stop);
                return result;
            }
            // Begin failed but the session can be handed back, so it returns to its map under the
            // same id, where a later stop finds it again.
            if (std::optional<PendingOutputStopSession::Session> owner = stop->ReleaseSession())
            {
                senderSessions_[sessionId] = std::move(*owner);
                return result;
            }
            // With no session to hand back, the stop object is destroyed here. The lock is
            // released first because that destructor may wait for the session, and other callers
            // would be held up meanwhile.
            lock.unlock();
            stop.reset();
            return result;
        }
        const auto live = muxSessions_.find(sessionId);
        // A map entry holding a null pointer is treated like a missing one, and the recorded state
        // decides.
        if (live == muxSessions_.end() || !live->second)
        {
            const auto entry = sessionTable_.find(sessionId);
            if (entry == sessionTable_.end())
            {
                return MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.OutputCoordinator.2bcdb7afdfae",
                                                 sessionId);
            }
            // No live session is left to stop. For these four states that is the expected
            // situation, so repeated stops succeed; a row that claims another state, such as
            // Running, has no session behind it and is reported as InvalidState.
            switch (entry->second.state)
            {
            case OutputSessionState::Configured:
            case OutputSessionState::Stopping:
            case OutputSessionState::Stopped:
            case OutputSessionState::Failed:
                return OkOutputResult();
            default:
                return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.f5967c4f936bc44d", sessionId);
            }
        }
        OutputSessionSnapshot snapshot = live->second->Snapshot();
        std::uint64_t stopAt = 0;
        // Only streaming replaces the caller's timeout and passes on the request time, and the
        // latter only while connected. The other kinds, and a stream without a connection, give
        // Begin a stop time of 0.
        if (snapshot.kind == OutputDestinationKind::Streaming)
        {
            timeout = std::chrono::milliseconds(BroadcastGracefulStopTimeout(snapshot, timeout.count()));
            stopAt = snapshot.connected ? requestedAtNs : 0;
        }
        auto stop = std::make_unique<PendingOutputStopSession>(
            sessionId, PendingOutputStopSession::Session(std::move(live->second)));
        muxSessions_.erase(live);
        if (snapshot.sessionId.empty())
        {
            snapshot.sessionId = sessionId;
        }
        snapshot.state = OutputSessionState::Stopping;
        sessionTable_[sessionId] = std::move(snapshot);
        result = stop->Begin(timeout, stopAt);
        if (result.Succeeded())
        {
            pendingStops_[sessionId] = std::move(stop);
            return result;
        }
        if (std::optional<PendingOutputStopSession::Session> owner = stop->ReleaseSession())
        {
            // std::get cannot throw here, because this stop was built from a FfmpegMuxSession
            // pointer a few lines above.
            muxSessions_[sessionId] = std::move(std::get<std::unique_ptr<FfmpegMuxSession>>(*owner));
            return result;
        }
        // Ownership leaves the locked scope through a variable declared outside it, which lets the
        // object outlive the lock.
        abandoned = std::move(stop);
    }
    // Its destructor interrupts the session and waits for it, outside the table lock.
    abandoned.reset();
    return result;
}

// Finished sessions are reaped before the lock is taken, so the state examined below is as recent
// as possible. An id is unknown only if both the table and configuredSessions_ lack it.
OutputResult OutputCoordinator::RemoveSession(const std::wstring& sessionId)
{
    ReapTerminalSessions();
    const std::lock_guard lock(mutex_);
    if (IsBlank(sessionId))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::InvalidArgument, L"native.550e5c8cec5629e3");
    }
    const auto entry = sessionTable_.find(sessionId);
    if (entry == sessionTable_.end() && !configuredSessions_.contains(sessionId))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::NotFound, L"native.88756a6a654f3a4f", sessionId);
    }
    // The configuration goes at once, even for an active session; the remaining records stay until
    // the session no longer needs them.
    configuredSessions_.erase(sessionId);
    if (entry != sessionTable_.end() && IsActiveOutputSessionState(entry->second.state))
    {
        deferredRemovals_.insert(sessionId);
        return OkOutputResult();
    }
    // Clearing a deferred removal as well keeps an old request from applying to a later session
    // that reuses the id.
    deferredRemovals_.erase(sessionId);
    resourceSessions_.erase(sessionId);
    reservedOutputPaths_.erase(sessionId);
    deckLinkExtraArguments_.erase(sessionId);
    if (entry != sessionTable_.end())
    {
        sessionTable_.erase(entry);
    }
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
