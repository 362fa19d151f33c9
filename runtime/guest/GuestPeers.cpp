#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSignaling.h"

#include <shared_mutex>

namespace Orvex::Native::Guest
{

namespace
{

bool AcceptedRemovalResult(std::int32_t result) noexcept { return result == 0 || result == -5; }

} // namespace

bool PeerCallTargetMatchesLocked(const GuestWebRtcRuntime& runtime, const GuestWebRtcRuntime::PeerReturnAudioState& peer)
{
    if (peer.participantId.empty() || peer.peerHandle == nullptr || peer.peerToken == 0 || runtime.destroyed.load())
    {
        return false;
    }
    const auto identity = runtime.nativePeerIdentities.find(peer.peerToken);
    if (identity == runtime.nativePeerIdentities.end() || identity->second != peer.participantId)
    {
        return false;
    }
    const auto handle = runtime.peers.find(peer.participantId);
    if (handle == runtime.peers.end() || handle->second != peer.peerHandle)
    {
        return false;
    }
    const auto state = runtime.peerSignaling.find(peer.participantId);
    return state != runtime.peerSignaling.end() && state->second.peer.get() == &peer;
}

std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState> SnapshotPeerCallTarget(
    const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId)
{
    if (!runtime || participantId.empty())
    {
        return {};
    }
    std::lock_guard lock(runtime->stateMutex);
    const auto state = runtime->peerSignaling.find(std::wstring(participantId));
    if (state == runtime->peerSignaling.end() || !state->second.peer ||
        !PeerCallTargetMatchesLocked(*runtime, *state->second.peer))
    {
        return {};
    }
    return state->second.peer;
}

bool IsCurrentNativePeerIdentity(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                                 std::uint64_t peerToken)
{
    if (!runtime || participantId.empty() || peerToken == 0)
    {
        return false;
    }
    std::lock_guard lock(runtime->stateMutex);
    if (runtime->destroyed.load())
    {
        return false;
    }
    const auto identity = runtime->nativePeerIdentities.find(peerToken);
    return identity != runtime->nativePeerIdentities.end() && identity->second == participantId;
}

GuestResult RemoveWebRtcPeer(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                             std::uint64_t peerToken)
{
    if (!runtime || participantId.empty())
    {
        return GuestOk();
    }
    const std::wstring id(participantId);
    const auto gone = [&] {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.da1422205476af6b", id);
    };
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState> peer = SnapshotPeerCallTarget(runtime, id);
    if (!peer)
    {
        std::lock_guard lifecycle(runtime->peerLifecycleMutex);
        std::lock_guard state(runtime->stateMutex);
        if (runtime->destroyed.load())
        {
            return GuestOk();
        }
        const auto entry = runtime->peerSignaling.find(id);
        if (entry != runtime->peerSignaling.end() && entry->second.peer &&
            PeerCallTargetMatchesLocked(*runtime, *entry->second.peer))
        {
            peer = entry->second.peer;
        }
        else
        {
            return peerToken == 0 ? GuestOk() : gone();
        }
    }
    if (peerToken != 0 && peerToken != peer->peerToken)
    {
        return gone();
    }
    std::lock_guard entryLock(peer->lock);
    {
        std::lock_guard lifecycle(runtime->peerLifecycleMutex);
        std::lock_guard state(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *peer))
        {
            return peerToken == 0 ? GuestOk() : gone();
        }
        runtime->peers.erase(id);
        runtime->peerSignaling.erase(id);
        ForgetParticipantIdentityLocked(*runtime, id);
    }
    const WebRtcEngine::Functions& api = runtime->engine->Api();
    if (const std::int32_t closed = api.closePeer(peer->peerHandle); !AcceptedRemovalResult(closed))
    {
        return WebRtcFailure(runtime->engine.get(), closed, GuestErrorCode::OperationFailed);
    }
    if (const std::int32_t destroyed = api.destroyPeer(peer->peerHandle); !AcceptedRemovalResult(destroyed))
    {
        return WebRtcFailure(runtime->engine.get(), destroyed, GuestErrorCode::OperationFailed);
    }
    return GuestOk();
}

} // namespace Orvex::Native::Guest

namespace Orvex::Native::Guest
{

GuestResult SendSigraPeerSignalingText(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                       const PeerSignalingState& state,
                                       const std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState>& peer,
                                       std::string_view text)
{
    if (!runtime || !peer || text.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.86c6c963d565");
    }
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    std::lock_guard entryLock(peer->lock);
    {
        std::lock_guard lock(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *peer))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.f3ed51baff8b");
        }
    }
    if (!state.offerOverDataChannel)
    {
        return SendSigraSignalingText(runtime, text);
    }
    GuestResult channel;
    if (runtime->engine->Api().sendDataMessage != nullptr)
    {
        const std::string terminated(text);
        if (const std::int32_t result = runtime->engine->Api().sendDataMessage(peer->peerHandle, terminated.c_str());
            result != 0)
        {
            channel = MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.f3520b96454f", {},
                                               static_cast<std::uint32_t>(result));
        }
    }
    else
    {
        channel = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.04d965cbfa66");
    }
    const GuestResult service = SendSigraSignalingText(runtime, text);
    return channel.Succeeded() || service.Succeeded() ? GuestOk() : channel;
}

} // namespace Orvex::Native::Guest
