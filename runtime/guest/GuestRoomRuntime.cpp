/*
 * Builds, runs and tears down the media runtime of one guest room. Creation acquires the engine,
 * opens and starts a session, then launches the workers, and hands the runtime out only when all
 * of that succeeded; a failure after the engine is acquired goes through the normal teardown.
 * Teardown silences engine events, stops and joins the workers one by one, and only then closes
 * peers, session and engine. Each worker has an exit flag that allows a timed wait before its
 * join. A step that cannot finish in time aborts the process, because going on would free objects
 * still in use.
 */
#include "runtime/guest/GuestRoomRuntime.h"

#include "foundation/network/WebSocketClient.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignaling.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace Orvex::Native::Guest
{

namespace
{

// Applies to each wait separately, so a slow teardown can take several times this long without
// aborting.
constexpr auto kWorkerExitLimit = std::chrono::seconds(2);

// Destroys a half-made runtime before its creation failure is handed back.
GuestResult Abandon(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestResult failure)
{
    // Works at every stage after the engine is acquired, since teardown acts only on what exists.
    // The failure was built by the caller beforehand, so it does not depend on the runtime.
    DestroyWebRtcRuntime(runtime);
    return failure;
}

} // namespace

std::mutex& GuestWebRtcRuntime::ParticipantLock(std::wstring_view participantId)
{
    // Picks one of 16 shared locks: a hash of 37 gives index 5. Two participants can land on the
    // same lock, so a thread holding one participant's lock must not take another's.
    return participantSignalingLocks[std::hash<std::wstring_view>{}(participantId) & 15];
}

void GuestWebRtcRuntime::MarkWorkerExited(std::atomic<bool>& exitedFlag)
{
    {
        // Set under the mutex so that a waiter cannot test the flag, miss the notification and
        // then sleep until its limit.
        std::lock_guard lock(workerExitMutex);
        exitedFlag.store(true);
    }
    workerExitCondition.notify_all();
}

// Ends the process at once, without running destructors or exit handlers.
void FailFastGuestLifecycle() noexcept { std::abort(); }

GuestResult WebRtcFailure(const WebRtcEngine*, std::int32_t nativeCode, GuestErrorCode errorCode)
{
    // The engine argument is unused and the wording is fixed; only the number tells failures
    // apart. Negative codes wrap, so -5 is stored as 4294967291.
    return GuestFailure(errorCode, L"Guest media operation failed.", L"Guest media reported an error.",
                        static_cast<std::uint32_t>(nativeCode));
}

void CopyWebRtcText(std::uint16_t* destination, std::size_t capacity, std::wstring_view text)
{
    if (destination == nullptr || capacity == 0)
    {
        return;
    }
    std::u16string utf16;
    // Text that does not fit together with its terminator is replaced by an empty string, not cut.
    // A capacity of 128 takes up to 127 UTF-16 units, and a character outside the basic plane uses
    // two.
    if (!Core::Text::TryWideToUtf16(text, utf16) || utf16.size() >= capacity)
    {
        destination[0] = 0;
        return;
    }
    std::memcpy(destination, utf16.data(), utf16.size() * sizeof(char16_t));
    destination[utf16.size()] = 0;
}

void JoinGuestWorkerOrFailFast(GuestWebRtcRuntime& runtime, std::thread& thread, const std::atomic<bool>& exitedFlag)
{
    if (!thread.joinable())
    {
        return;
    }
    // A worker that reaches its own teardown could never finish waiting for itself.
    if (thread.get_id() == std::this_thread::get_id())
    {
        FailFastGuestLifecycle();
    }
    {
        std::unique_lock lock(runtime.workerExitMutex);
        // std::thread::join has no time limit, so the flag is awaited first. Workers set it as
        // their last act, which leaves the join itself little to wait for.
        if (!runtime.workerExitCondition.wait_for(lock, kWorkerExitLimit, [&] { return exitedFlag.load(); }))
        {
            FailFastGuestLifecycle();
        }
    }
    try
    {
        thread.join();
    }
    catch (...)
    {
        FailFastGuestLifecycle();
    }
}

void GuestPeerRemovalLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session)
{
    std::unique_lock lock(runtime->deferredWorkMutex);
    while (session != nullptr && !runtime->peerWorkStopRequested.load())
    {
        std::optional<GuestWebRtcRuntime::DeferredListingRefresh> refresh;
        std::optional<GuestWebRtcRuntime::DeferredControl> control;
        // A due listing refresh goes ahead of queued controls; one that is not due yet only limits
        // how long the worker sleeps.
        const bool refreshDue = runtime->deferredListingRefresh &&
                                runtime->deferredListingRefresh->due <= std::chrono::steady_clock::now();
        if (refreshDue)
        {
            refresh = std::move(runtime->deferredListingRefresh);
            // A moved-from optional still counts as holding a value, so without the reset the same
            // refresh would be taken again on the next pass.
            runtime->deferredListingRefresh.reset();
        }
        else if (!runtime->deferredControls.empty())
        {
            // One control per pass, oldest first, so work for a peer keeps the order in which it
            // was queued.
            control = std::move(runtime->deferredControls.front());
            runtime->deferredControls.pop_front();
        }
        else
        {
            if (runtime->deferredListingRefresh)
            {
                runtime->peerWorkCondition.wait_until(lock, runtime->deferredListingRefresh->due);
            }
            else
            {
                runtime->peerWorkCondition.wait(lock);
            }
            // The state is examined afresh after every wake-up, so a spurious one does no harm.
            continue;
        }
        // The work runs unlocked, so other threads can go on queueing while a send or a session
        // handler takes its time.
        lock.unlock();
        // Stop may have been requested after the item was picked; the item is then dropped. The
        // lock is retaken because the code after the loop releases it.
        if (runtime->peerWorkStopRequested.load())
        {
            lock.lock();
            break;
        }
        if (refresh)
        {
            if (!runtime->destroyed.load() && !runtime->closing.load())
            {
                const GuestResult sent = SendSigraSignalingText(runtime, CreateJoinRoomRequest(refresh->room));
                // A failure that comes from teardown itself is not shown to the user.
                if (sent.Failed() && !runtime->destroyed.load())
                {
                    session->UpdateDependencyMessage(sent.message, sent.detail);
                }
            }
            // Cleared even when nothing was sent; otherwise the refresh would stay marked as
            // pending for good.
            runtime->listingRefreshPending.store(false);
        }
        else if (control)
        {
            using Kind = GuestWebRtcRuntime::DeferredControl::Kind;
            switch (control->kind)
            {
            case Kind::LocalIceCandidate:
                session->ProcessQueuedWebRtcLocalIceCandidate(runtime, control->participantId, control->peerToken,
                                                              control->payload);
                break;
            case Kind::PeerRemoval:
                session->ProcessQueuedWebRtcPeerRemoval(runtime, control->participantId, control->peerToken);
                break;
            case Kind::DataMessage:
                session->ProcessQueuedWebRtcDataMessage(runtime, control->roomId, control->participantId,
                                                        control->peerToken, control->payload);
                break;
            }
        }
        lock.lock();
    }
    // Released before the exit is marked, so this worker never holds deferredWorkMutex and
    // workerExitMutex together.
    lock.unlock();
    runtime->MarkWorkerExited(runtime->peerWorkExited);
}

GuestResult CreateWebRtcRuntime(const GuestDependencySnapshot& dependency, const GuestRoomRecord& room,
                                bool hostAudioEnabled, bool hostVideoEnabled, GuestSession& guestSession,
                                std::shared_ptr<GuestWebRtcRuntime>& out)
{
    // A failed creation leaves the caller with null, not with an earlier runtime.
    out.reset();
    auto runtime = std::make_shared<GuestWebRtcRuntime>();
    // Workers that are never started count as exited, so teardown does not wait for them.
    runtime->signalingExited.store(true);
    runtime->returnVideoExited.store(true);
    runtime->returnAudioExited.store(true);
    runtime->peerWorkExited.store(true);
    const OrvexGuestWebRtcHardwareVideoCallbacks callbacks = guestSession.HardwareVideoCallbacks();
    // Nothing has been opened yet, so this failure returns directly and needs no teardown.
    if (GuestResult acquired = WebRtcEngine::Acquire(dependency.libraryPath, callbacks, runtime->engine);
        acquired.Failed())
    {
        return acquired;
    }
    const WebRtcEngine::Functions& api = runtime->engine->Api();

    std::uint16_t version[256] = {};
    if (const std::int32_t result = api.getVersion(version, 256); result != 0)
    {
        return Abandon(runtime, WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable));
    }
    std::u16string versionText;
    // The bound covers an engine that fills the whole buffer and writes no terminator.
    for (std::size_t i = 0; i < 256 && version[i] != 0; ++i)
    {
        versionText.push_back(static_cast<char16_t>(version[i]));
    }
    std::wstring wideVersion;
    Core::Text::TryUtf16ToWide(versionText, wideVersion);
    runtime->engineVersion = TrimGuestText(wideVersion);
    if (runtime->engineVersion.empty())
    {
        return Abandon(runtime,
                       MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.0268a5ce79ffed15"));
    }

    OrvexGuestWebRtcSessionConfig config{};
    config.size = sizeof(OrvexGuestWebRtcSessionConfig);
    CopyWebRtcText(config.sessionLabel, 128, L"orvex-guest-media-session");
    CopyWebRtcText(config.roomId, 128, room.id);
    CopyWebRtcText(config.displayName, 128, L"OrvexStudio");
    config.maximumPeers = static_cast<std::int32_t>(guestSession.MaximumParticipantsForRoom(room.id));
    config.mode = 0;
    config.returnVideo = hostVideoEnabled ? 1 : 0;
    config.returnAudio = hostAudioEnabled ? 1 : 0;
    OrvexGuestWebRtcSession engineSession = nullptr;
    // A zero result with a null session is a failure too; the reported native code is then 0.
    if (const std::int32_t result = api.createSession(&config, &engineSession); result != 0 || engineSession == nullptr)
    {
        return Abandon(runtime, WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable));
    }
    {
        // Stored before the next step can fail, so that Abandon finds the session and destroys it.
        std::lock_guard lock(runtime->stateMutex);
        runtime->session = engineSession;
    }
    // Registered before the start, so the first events are not lost. The engine keeps the address
    // of guestSession, which must outlive the registration.
    if (const std::int32_t result = api.setEventCallback(engineSession, GuestWebRtcEventCallback, &guestSession);
        result != 0)
    {
        return Abandon(runtime, WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable));
    }
    runtime->eventCallbackRegistered = true;
    if (const std::int32_t result = api.startSession(engineSession); result != 0)
    {
        return Abandon(runtime, WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable));
    }
    OrvexGuestWebRtcSessionState state{};
    state.size = sizeof(OrvexGuestWebRtcSessionState);
    if (const std::int32_t result = api.querySessionState(engineSession, &state); result != 0)
    {
        return Abandon(runtime, WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable));
    }
    // A successful query is not enough: the session must also report itself started and carry a
    // non-zero id.
    if (state.started == 0 || state.sessionId == 0)
    {
        return Abandon(runtime, MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable,
                                                         L"native.GuestSession.609d3445a9e8"));
    }
    // Set before the threads start, because the return workers read roomId without a lock.
    runtime->sessionId = state.sessionId;
    runtime->roomId = room.id;
    runtime->roomCode = room.roomCode;

    try
    {
        // Lowered before the thread exists. Done afterwards, it could overwrite the mark of a
        // worker that ended at once, and teardown would wait in vain and abort.
        runtime->peerWorkExited.store(false);
        // The thread owns a reference to the runtime, so the object outlives the worker;
        // guestSession is passed as a plain pointer and must last until the join.
        runtime->peerWorkThread = std::thread(GuestPeerRemovalLoop, runtime, &guestSession);
        if (hostVideoEnabled)
        {
            runtime->returnVideoExited.store(false);
            runtime->returnVideoThread = std::thread(GuestReturnVideoLoop, runtime, &guestSession, room.fps);
        }
        if (hostAudioEnabled)
        {
            runtime->returnAudioExited.store(false);
            runtime->returnAudioThread = std::thread(GuestReturnAudioLoop, runtime, &guestSession);
        }
        runtime->signalingExited.store(false);
        runtime->signalingThread = std::thread(SigraSignalingLoop, runtime, &guestSession, room);
    }
    catch (...)
    {
        // When a thread fails to start, its flag is already lowered but nobody will raise it. If
        // return video fails, for example, its flag is restored here while the running peer worker
        // is left for teardown to join.
        if (!runtime->peerWorkThread.joinable())
        {
            runtime->peerWorkExited.store(true);
        }
        for (auto [thread, exited] : {std::pair{&runtime->signalingThread, &runtime->signalingExited},
                                      std::pair{&runtime->returnVideoThread, &runtime->returnVideoExited},
                                      std::pair{&runtime->returnAudioThread, &runtime->returnAudioExited}})
        {
            if (!thread->joinable())
            {
                exited->store(true);
            }
        }
        return Abandon(runtime, MakeLocalizedGuestResult(GuestErrorCode::OperationFailed,
                                                         L"native.GuestSession.a94b07a6ca7d"));
    }
    out = std::move(runtime);
    return GuestOk();
}

void DestroyWebRtcRuntime(const std::shared_ptr<GuestWebRtcRuntime>& runtime)
{
    if (!runtime)
    {
        return;
    }
    {
        std::lock_guard lifecycle(runtime->peerLifecycleMutex);
        {
            std::lock_guard state(runtime->stateMutex);
            // Only the first caller tears down; a later one returns here without waiting for the
            // remaining steps. The flag changes under stateMutex, so CollectTargets sees the
            // runtime either live or destroyed.
            if (runtime->destroyed.exchange(true))
            {
                return;
            }
        }
        if (runtime->eventCallbackRegistered && runtime->engine)
        {
            // Events are cut off first, so none can reach the session while its state is being
            // taken apart.
            if (runtime->engine->Api().setEventCallback(runtime->session, nullptr, nullptr) != 0)
            {
                FailFastGuestLifecycle();
            }
            runtime->eventCallbackRegistered = false;
        }
        // Handles are copied so that the engine is not called with stateMutex held.
        std::vector<OrvexGuestWebRtcPeer> pending;
        {
            std::lock_guard state(runtime->stateMutex);
            for (const auto& [participant, peer] : runtime->peers)
            {
                pending.push_back(peer);
            }
        }
        for (OrvexGuestWebRtcPeer peer : pending)
        {
            const std::int32_t result = runtime->engine->Api().requestPeerCancellation(peer);
            // Code -5 is accepted like success; any other result ends the process.
            if (result != 0 && result != -5)
            {
                FailFastGuestLifecycle();
            }
        }
    }
    runtime->closing.store(true);
    runtime->stopSource->store(true);
    runtime->published.store(true);
    // Wakes threads blocked waiting on published; the value has to change first or they would go
    // back to waiting.
    runtime->published.notify_all();
    std::shared_ptr<Platform::Network::PlatformWebSocketClient> client;
    {
        std::lock_guard lock(runtime->signalingClientMutex);
        // Taken out under the lock but closed outside it, before the join, so that the signaling
        // worker does not stay on an open connection.
        client = std::move(runtime->signalingClient);
    }
    if (client)
    {
        client->Close();
    }
    JoinGuestWorkerOrFailFast(*runtime, runtime->signalingThread, runtime->signalingExited);
    // Taking the lock and releasing it at once shows that no sender is still inside a send; only
    // then is the client reference dropped.
    if (!runtime->signalingSendMutex.try_lock_for(kWorkerExitLimit))
    {
        FailFastGuestLifecycle();
    }
    runtime->signalingSendMutex.unlock();
    client.reset();
    {
        // Set under the worker's mutex, so the request cannot fall between its check and its wait
        // and go unnoticed.
        std::lock_guard lock(runtime->deferredWorkMutex);
        runtime->peerWorkStopRequested.store(true);
    }
    runtime->peerWorkCondition.notify_all();
    JoinGuestWorkerOrFailFast(*runtime, runtime->peerWorkThread, runtime->peerWorkExited);
    {
        std::lock_guard lock(runtime->deferredWorkMutex);
        // Cleared only after the worker is joined; controls still queued are discarded, not run.
        runtime->deferredControls.clear();
        runtime->deferredListingRefresh.reset();
        runtime->listingRefreshPending.store(false);
    }
    // The video worker may be asleep for one interval, at most 1000 ms at the lowest rate, which
    // fits in the two-second limit.
    runtime->returnVideoStopRequested.store(true);
    JoinGuestWorkerOrFailFast(*runtime, runtime->returnVideoThread, runtime->returnVideoExited);
    runtime->returnAudioStopRequested.store(true);
    JoinGuestWorkerOrFailFast(*runtime, runtime->returnAudioThread, runtime->returnAudioExited);

    // Waits for every shared holder to leave and keeps new ones out while the handles are closed.
    std::unique_lock gate(runtime->bridgeLifetimeGate.lock);
    std::vector<OrvexGuestWebRtcPeer> peers;
    OrvexGuestWebRtcSession engineSession = nullptr;
    {
        std::lock_guard state(runtime->stateMutex);
        // Collected again, because the peer map may have changed since cancellation was requested.
        for (const auto& [participant, peer] : runtime->peers)
        {
            peers.push_back(peer);
        }
        runtime->peers.clear();
        runtime->peerSignaling.clear();
        runtime->nativePeerIdentities.clear();
        runtime->participantIdsByStreamId.clear();
        runtime->participantIdsByUuid.clear();
        engineSession = runtime->session;
        runtime->session = nullptr;
    }
    if (runtime->engine)
    {
        const WebRtcEngine::Functions& api = runtime->engine->Api();
        // Peers go before the session that contains them, each closed and then destroyed.
        for (OrvexGuestWebRtcPeer peer : peers)
        {
            if (api.closePeer != nullptr)
            {
                api.closePeer(peer);
            }
            if (api.destroyPeer != nullptr)
            {
                api.destroyPeer(peer);
            }
        }
        if (engineSession != nullptr)
        {
            api.stopSession(engineSession);
            api.destroySession(engineSession);
        }
    }
    // Last, because the function table used above belongs to the engine.
    runtime->engine.reset();
}

} // namespace Orvex::Native::Guest
