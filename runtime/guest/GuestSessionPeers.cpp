/*
 * Ties a room's guests to engine peers and turns engine callbacks into participant state, sink
 * deliveries and queued work. EnsureParticipantPeerForSignaling files a peer under its participant
 * id and the engine's token; HandleWebRtcEvent finds the participant again by that token and drops
 * events whose token does not fit. Removals, data messages and local ICE candidates share the
 * bounded queue runtime->deferredControls. Session data lies under stateMutex and connection data
 * under runtime->stateMutex, and code that holds both takes them in one scoped_lock. The locks are
 * dropped around engine and sink calls, so what was checked before such a call is checked again
 * before state is changed.
 */
#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/RemoteMediaFrames.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <shared_mutex>

// The guest session's side of a room's engine peers: creating a participant's peer when
// signalling asks for it, the work queued for the peer-work thread, and the engine's
// events.
namespace Orvex::Native::Guest
{

namespace
{

using Control = GuestWebRtcRuntime::DeferredControl;

// Shown when the deferred queue turned an item away, or gave up a data message to make room for a
// removal.
constexpr std::wstring_view kBusy = L"Guest connection is busy. Ask the guest to reconnect.";

// An inactive room, an unknown participant and a refused removed guest all give this same result,
// so a caller cannot tell the cases apart.
GuestResult NotAuthorized()
{
    return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.fe4b5c59a69f");
}

// Reads a fixed-size UTF-16 field up to its first zero or its capacity, so a field filled to the
// last unit needs no terminator.
std::wstring Utf16FieldText(const std::uint16_t* field, std::size_t capacity)
{
    std::u16string units;
    for (std::size_t i = 0; i < capacity && field[i] != 0; ++i)
    {
        units.push_back(static_cast<char16_t>(field[i]));
    }
    std::wstring text;
    Core::Text::TryUtf16ToWide(units, text);
    return text;
}

// The long text when the engine gave one, else the short field.
std::wstring ReadWebRtcEventMessage(const OrvexGuestWebRtcEvent& event)
{
    // messageLength counts UTF-16 units, not bytes: it is used directly as the length of the
    // char16_t view.
    if (event.messageText != nullptr && event.messageLength != 0)
    {
        std::wstring text;
        Core::Text::TryUtf16ToWide(
            std::u16string_view(reinterpret_cast<const char16_t*>(event.messageText), event.messageLength), text);
        return text;
    }
    return Utf16FieldText(event.message, 512);
}

// A Disconnected guest that comes back returns to its earlier stage; a Removed one
// (re-admitted) to Backstage.
void RestoreStage(GuestParticipantRecord& participant, const GuestRoomRecord* room)
{
    // The cases go by the stage's number: 5 is Removed and 6 is Disconnected. Any other stage is
    // left untouched, so repeated calls for a connected guest change nothing.
    const auto stage = static_cast<std::uint32_t>(participant.stage);
    if (stage == 5)
    {
        participant.stage = GuestParticipantStage::Backstage;
    }
    else if (stage == 6)
    {
        const auto previous = static_cast<std::uint32_t>(participant.previousStage);
        // Only stages 2 to 4 are restored as they were. With previousStage 3 the guest returns to
        // stage 3; with previousStage 1 it goes to Waiting if the room still has a waiting room,
        // otherwise to Backstage, as it does for any other value.
        if (previous >= 2 && previous <= 4)
        {
            participant.stage = participant.previousStage;
        }
        else if (previous == 1 && room != nullptr && room->waitingRoomEnabled)
        {
            participant.stage = GuestParticipantStage::Waiting;
        }
        else
        {
            participant.stage = GuestParticipantStage::Backstage;
        }
    }
    else
    {
        return;
    }
    // Both fields now agree, so the stage from before the disconnect cannot be restored a second
    // time.
    participant.previousStage = participant.stage;
}

} // namespace

// The plain function handed to the engine. userData must be the GuestSession itself, and it has to
// outlive the callbacks, because the cast is unchecked. An event whose size is below this build's
// struct is dropped, since its later fields could not be read.
void GuestWebRtcEventCallback(const OrvexGuestWebRtcEvent* event, void* userData)
{
    if (event == nullptr || userData == nullptr || event->size < sizeof(OrvexGuestWebRtcEvent))
    {
        return;
    }
    static_cast<GuestSession*>(userData)->HandleWebRtcEvent(*event);
}

// Maps an id from signalling to the participant's own id, accepting either that id or the guest's
// stream id. The result is empty when the runtime is no longer the active one or nobody in its
// room matches, so callers must test for empty.
std::wstring GuestSession::ResolveSignalingParticipantId(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                         std::wstring_view id) const
{
    std::lock_guard state(stateMutex);
    if (!runtime || runtime != activeRuntime || id.empty())
    {
        return {};
    }
    for (const GuestParticipantRecord& participant : participants)
    {
        if (participant.roomId == runtime->roomId && (participant.id == id || ResolveGuestStreamId(participant) == id))
        {
            return participant.id;
        }
    }
    return {};
}

// Creates, configures and registers the engine peer, or returns success at once if the participant
// already has one, so repeated requests are harmless. Permission is settled first under both state
// locks. The engine is then called without them, and the new peer is entered in the maps only if
// the runtime and session are still the same.
GuestResult GuestSession::EnsureParticipantPeerForSignaling(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                            std::wstring_view givenParticipantId,
                                                            std::wstring_view peerUuid)
{
    if (!runtime)
    {
        return NotAuthorized();
    }
    // An owned copy, used as a map key and captured by the lambdas below.
    const std::wstring participantId(givenParticipantId);
    GuestParticipantRecord participant;
    GuestMediaTarget target;
    bool readmission = false;
    {
        // scoped_lock takes both mutexes without deadlock whatever their order, which matters
        // because HandleWebRtcEvent names them the other way round.
        std::scoped_lock both(stateMutex, runtime->stateMutex);
        const auto room = std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) {
            return r.id == runtime->roomId && r.active;
        });
        const auto found = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
            return p.roomId == runtime->roomId && p.id == participantId;
        });
        if (runtime != activeRuntime || runtime->destroyed.load() || participantId.empty() || room == rooms.end() ||
            found == participants.end())
        {
            return NotAuthorized();
        }
        // A removed guest gets back in only with a connection uuid that was not retired, or,
        // without a uuid, after an earlier readmission. With A retired, a request from A is
        // refused and one from B passes; an empty uuid passes only if readmittedAfterRemoval is
        // already set.
        if (found->stage == GuestParticipantStage::Removed)
        {
            const auto retired = runtime->retiredPeerUuids.find(participantId);
            const auto signaling = runtime->peerSignaling.find(participantId);
            const bool retiredUuid = !peerUuid.empty() && retired != runtime->retiredPeerUuids.end() &&
                                     retired->second.contains(std::wstring(peerUuid));
            const bool readmitted =
                signaling != runtime->peerSignaling.end() && signaling->second.readmittedAfterRemoval;
            if (retiredUuid || (peerUuid.empty() && !readmitted))
            {
                return NotAuthorized();
            }
            readmission = true;
        }
        // Copied, because the iterator may be used only while stateMutex is held and the rest of
        // the method runs without it.
        participant = *found;
        target = ResolveGuestCaptureTarget(room->Video(), found->fourK);
    }
    const std::uint64_t capacity = MaximumParticipantsForRoom(runtime->roomId);
    const std::wstring streamId = ResolveGuestStreamId(participant);
    const WebRtcEngine::Functions& api = runtime->engine->Api();

    // The shared gate is held to the end of the method, so whoever takes it exclusively waits
    // until peer creation is over. peerLifecycleMutex lets one creation run at a time per runtime,
    // while runtime->stateMutex is taken only for short steps.
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    std::lock_guard lifecycle(runtime->peerLifecycleMutex);
    OrvexGuestWebRtcSession engineSession = nullptr;
    {
        std::lock_guard lock(runtime->stateMutex);
        if (runtime->destroyed.load())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.d2c577fafa75b562", participantId);
        }
        if (runtime->session == nullptr)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.dfc31edcbb3f8f14", participantId);
        }
        if (runtime->peers.contains(participantId))
        {
            return GuestOk();
        }
        // Remembered so that the later checks can tell whether the session was replaced while the
        // state lock was free.
        engineSession = runtime->session;
        // The identity is noted before the engine has a peer, with token 0 as a placeholder. From
        // here on, each failing path has to forget it again unless a peer is registered for the
        // participant.
        RememberParticipantIdentityLocked(*runtime, participantId, 0, streamId, {});
    }
    // Capacity is set before each creation, so the session follows the room's current maximum.
    if (const std::int32_t result = api.setSessionCapacity(engineSession, static_cast<std::int32_t>(capacity));
        result != 0)
    {
        return WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::MediaUnavailable);
    }
    OrvexGuestWebRtcPeerConfig config{};
    config.size = sizeof(OrvexGuestWebRtcPeerConfig);
    // The engine gets the stream id in its participant field, not the participant id.
    // HandleWebRtcEvent therefore also looks up event names in participantIdsByStreamId.
    CopyWebRtcText(config.participantId, 128, streamId);
    CopyWebRtcText(config.displayLabel, 128, participant.name);
    // Takes runtime->stateMutex itself, so it must be called without that lock. The blocks below
    // that already hold the lock repeat its steps inline.
    const auto forgetUnlessPeer = [&] {
        std::lock_guard lock(runtime->stateMutex);
        if (!runtime->peers.contains(participantId))
        {
            ForgetParticipantIdentityLocked(*runtime, participantId);
        }
    };
    {
        std::lock_guard lock(runtime->stateMutex);
        // setSessionCapacity ran without the state lock, so teardown or a new session may have
        // come in between; engineSession would then be a stale handle for createPeer.
        if (runtime->destroyed.load() || runtime->session != engineSession)
        {
            if (!runtime->peers.contains(participantId))
            {
                ForgetParticipantIdentityLocked(*runtime, participantId);
            }
            return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.7c84f7355f31");
        }
        if (runtime->peers.contains(participantId))
        {
            return GuestOk();
        }
    }
    OrvexGuestWebRtcPeer peer = nullptr;
    // The single way out for failures between createPeer and registration: forget the identity,
    // then close and destroy the peer if there is one. It reads peer by reference, so it also
    // works when createPeer failed and left it null.
    const auto discard = [&](GuestResult failure) {
        forgetUnlessPeer();
        if (peer != nullptr)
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
        return failure;
    };
    // A zero result with a null peer counts as failure too, because the calls that follow need a
    // handle.
    if (const std::int32_t result = api.createPeer(engineSession, &config, &peer); result != 0 || peer == nullptr)
    {
        return discard(WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed));
    }
    OrvexGuestWebRtcMediaPolicy policy{};
    policy.size = sizeof(OrvexGuestWebRtcMediaPolicy);
    policy.receiveAudio = 1;
    policy.receiveVideo = 1;
    // Bitrate, size and frame rate come from the room's video settings together with this guest's
    // fourK flag, as they stood when the locks were held above.
    policy.targetBitrate = target.bitrateKbps;
    policy.targetWidth = target.width;
    policy.targetHeight = target.height;
    policy.targetFrameRate = target.frameRate;
    if (const std::int32_t result = api.setPeerMediaPolicy(peer, &policy); result != 0)
    {
        return discard(WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed));
    }
    // The token that later identifies this peer in events comes from the engine, so it must be
    // asked for before the peer can be registered.
    OrvexGuestWebRtcPeerState peerState{};
    peerState.size = sizeof(OrvexGuestWebRtcPeerState);
    if (const std::int32_t result = api.queryPeerState(peer, &peerState); result != 0)
    {
        return discard(WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed));
    }
    // Zero stands for "no token" throughout: events and queued removals that carry it are ignored.
    // A peer with token 0 could never be matched, so it is refused.
    if (peerState.peerId == 0)
    {
        return discard(
            MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.dacbfc472731bd18", participantId));
    }
    // This shared entry pairs the handle with its token. Queued work compares tokens against it,
    // so work left over from an earlier peer of the same participant is not applied to this one.
    auto entry = std::make_shared<GuestWebRtcRuntime::PeerReturnAudioState>();
    entry->roomId = participant.roomId.empty() ? runtime->roomId : participant.roomId;
    entry->participantId = participantId;
    entry->peerHandle = peer;
    entry->peerToken = peerState.peerId;
    {
        std::lock_guard lock(runtime->stateMutex);
        // Last check before the peer becomes visible to other threads. If it fails, the new peer
        // belongs to nobody and is closed and destroyed here. The result is still success when the
        // participant has a registered peer, since that is what the caller asked for.
        if (runtime->destroyed.load() || runtime->session != engineSession || runtime->peers.contains(participantId))
        {
            const bool present = runtime->peers.contains(participantId);
            if (!present)
            {
                ForgetParticipantIdentityLocked(*runtime, participantId);
            }
            if (api.closePeer != nullptr)
            {
                api.closePeer(peer);
            }
            if (api.destroyPeer != nullptr)
            {
                api.destroyPeer(peer);
            }
            return present ? GuestOk()
                           : MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.GuestSession.2cb57156e20a");
        }
        // The handle, the signalling entry and the token's identity are written under one lock, so
        // no reader of these maps sees a peer that is only half registered.
        runtime->peers[participantId] = peer;
        PeerSignalingState& signaling = runtime->peerSignaling[participantId];
        signaling.participantId = participantId;
        // Stream id and label are filled only when empty, so values that signalling has already
        // stored are kept.
        if (signaling.streamId.empty())
        {
            signaling.streamId = streamId;
        }
        if (signaling.displayLabel.empty() && !participant.name.empty())
        {
            signaling.displayLabel = participant.name;
        }
        signaling.peer = entry;
        // HandleWebRtcEvent lets a Removed guest count as connected only with this flag. Without
        // it the readmitted guest would stay disconnected although its peer works.
        if (readmission)
        {
            signaling.readmittedAfterRemoval = true;
        }
        // Second call for the same identity, now with the real token, which is what lets events be
        // traced back to this participant.
        RememberParticipantIdentityLocked(*runtime, participantId, entry->peerToken, signaling.streamId,
                                          signaling.peerUuid);
    }
    return GuestOk();
}

// Asks the peer-work thread to remove a peer. A removal outranks data messages: when the queue is
// full, the one nearest the front is dropped to make room. If there is none to drop, the removal
// is not queued and the busy message is shown.
void GuestSession::QueueWebRtcPeerRemoval(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                          std::wstring_view participantId, std::uint64_t peerToken)
{
    if (!runtime || participantId.empty() || runtime->peerWorkStopRequested.load())
    {
        return;
    }
    bool dropped = false;
    bool queued = false;
    {
        std::lock_guard lock(runtime->deferredWorkMutex);
        // Tested again under the queue's lock, because a stop may have been requested since the
        // first test.
        if (runtime->peerWorkStopRequested.load())
        {
            return;
        }
        for (Control& control : runtime->deferredControls)
        {
            if (control.kind == Control::Kind::PeerRemoval && control.participantId == participantId)
            {
                // One removal per participant is enough. If tokens 7 and 9 are both asked for, the
                // waiting entry ends up with 9, the larger.
                control.peerToken = std::max(control.peerToken, peerToken);
                queued = true;
                break;
            }
        }
        if (!queued)
        {
            if (runtime->deferredControls.size() >= kMaximumDeferredControls)
            {
                const auto oldest = std::find_if(runtime->deferredControls.begin(), runtime->deferredControls.end(),
                                                 [](const Control& c) { return c.kind == Control::Kind::DataMessage; });
                if (oldest != runtime->deferredControls.end())
                {
                    runtime->deferredControls.erase(oldest);
                    dropped = true;
                }
            }
            if (runtime->deferredControls.size() < kMaximumDeferredControls)
            {
                runtime->deferredControls.push_back(
                    Control{Control::Kind::PeerRemoval, {}, std::wstring(participantId), peerToken, {}});
                queued = true;
            }
        }
    }
    // The worker is woken after the queue's lock is released, so it does not wake only to wait for
    // that lock.
    if (queued)
    {
        runtime->peerWorkCondition.notify_one();
    }
    // The user is told even when the removal was queued, if a data message was lost for it.
    if (dropped || !queued)
    {
        UpdateDependencyMessage(std::wstring(kBusy), {});
    }
}

// Shared entry point for data messages and ICE candidates. Unlike a removal, an item that finds
// the queue full is turned away and pushes nothing else out. An empty id or payload is ignored
// without a message.
void GuestSession::QueueDeferredControl(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::uint8_t kind,
                                        std::wstring_view roomId, std::wstring_view participantId,
                                        std::uint64_t peerToken, std::string payload)
{
    if (!runtime || roomId.empty() || participantId.empty() || payload.empty() ||
        runtime->peerWorkStopRequested.load())
    {
        return;
    }
    {
        std::lock_guard lock(runtime->deferredWorkMutex);
        if (!runtime->peerWorkStopRequested.load() && runtime->deferredControls.size() < kMaximumDeferredControls)
        {
            runtime->deferredControls.push_back(Control{static_cast<Control::Kind>(kind), std::wstring(roomId),
                                                        std::wstring(participantId), peerToken, std::move(payload)});
            // kind has already been stored, so it is reused as the success mark. No Control::Kind
            // may therefore have the value 0xFF.
            kind = 0xFF; // queued
        }
    }
    if (kind == 0xFF)
    {
        runtime->peerWorkCondition.notify_one();
        return;
    }
    UpdateDependencyMessage(std::wstring(kBusy), {});
}

// Entries of this kind are the ones that QueueWebRtcPeerRemoval may sacrifice when the queue is
// full.
void GuestSession::QueueWebRtcDataMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                          std::wstring_view participantId, std::uint64_t peerToken, std::string text)
{
    QueueDeferredControl(runtime, static_cast<std::uint8_t>(Control::Kind::DataMessage), roomId, participantId,
                         peerToken, std::move(text));
}

// Candidates count towards the same limit as the other controls but are not given up for a
// removal.
void GuestSession::QueueWebRtcLocalIceCandidate(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                std::wstring_view roomId, std::wstring_view participantId,
                                                std::uint64_t peerToken, std::string candidate)
{
    QueueDeferredControl(runtime, static_cast<std::uint8_t>(Control::Kind::LocalIceCandidate), roomId, participantId,
                         peerToken, std::move(candidate));
}

// Runs a queued removal. The runtime may have been replaced while the entry waited, so it is
// checked first. The token goes along to RemoveWebRtcPeer to say which of the participant's peers
// is meant.
void GuestSession::ProcessQueuedWebRtcPeerRemoval(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                  std::wstring_view participantId, std::uint64_t peerToken)
{
    {
        std::lock_guard state(stateMutex);
        if (!runtime || runtime->destroyed.load() || runtime != activeRuntime || peerToken == 0)
        {
            return;
        }
    }
    const GuestResult removed = RemoveWebRtcPeer(runtime, participantId, peerToken);
    // NotFound means that the peer is already gone, which is the wanted outcome, so it is not
    // reported.
    if (removed.Failed() && removed.code != GuestErrorCode::NotFound)
    {
        UpdateDependencyMessage(removed.message, removed.detail);
    }
}

// Sends one local ICE candidate to the guest, or keeps it until the answer has gone out. Sending
// happens with no lock held, on a copy of the signalling state.
void GuestSession::ProcessQueuedWebRtcLocalIceCandidate(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                        std::wstring_view participantId, std::uint64_t peerToken,
                                                        std::string_view candidateText)
{
    {
        std::lock_guard state(stateMutex);
        if (!runtime || runtime->destroyed.load() || runtime != activeRuntime)
        {
            return;
        }
    }
    const RemoteIceCandidate candidate = ReadRemoteIceCandidate(candidateText);
    if (candidate.candidate.empty())
    {
        return;
    }
    const std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState> peer = SnapshotPeerCallTarget(runtime, participantId);
    // A candidate gathered for an earlier peer carries that peer's token. After a reconnect from
    // token 7 to token 9 it no longer matches and is dropped.
    if (!peer || peerToken == 0 || peerToken != peer->peerToken)
    {
        return;
    }
    PeerSignalingState copy;
    {
        // The locks are taken in the order gate, peer entry, runtime state. Code that needs more
        // than one of them should keep this order, or two threads can block each other.
        std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
        std::lock_guard entryLock(peer->lock);
        std::lock_guard lock(runtime->stateMutex);
        const auto state = runtime->peerSignaling.find(std::wstring(participantId));
        if (!PeerCallTargetMatchesLocked(*runtime, *peer) || state == runtime->peerSignaling.end())
        {
            return;
        }
        // Counts each candidate that reaches this point, whether it is sent, held back or left out
        // because the waiting list is full.
        ++state->second.localCandidatesGathered;
        // Candidates wait in pendingLocalCandidates until answerSent is set. Beyond
        // kMaximumQueuedIceCandidates further ones are not kept.
        if (!state->second.answerSent)
        {
            if (state->second.pendingLocalCandidates.size() < kMaximumQueuedIceCandidates)
            {
                state->second.pendingLocalCandidates.push_back(candidate);
            }
            return;
        }
        copy = state->second;
    }
    const GuestResult sent = SendSigraPeerSignalingText(runtime, copy, peer, CreateIcePayload(copy, candidate));
    if (sent.Failed())
    {
        // A failed send during teardown is expected and would only put a misleading message on
        // screen.
        if (!runtime->destroyed.load())
        {
            UpdateDependencyMessage(sent.message, sent.detail);
        }
        return;
    }
    std::lock_guard lock(runtime->stateMutex);
    const auto state = runtime->peerSignaling.find(std::wstring(participantId));
    // The peer may have been replaced during the send, so the counter is raised only if the entry
    // is still the same peer.
    if (state != runtime->peerSignaling.end() && PeerCallTargetMatchesLocked(*runtime, *peer))
    {
        ++state->second.localCandidatesSent;
    }
}

// Handles one engine event in stages: find the participant, pass messages on to the queue, check
// the video size, update the participant under both locks, then deliver to the sinks without those
// locks. Each stage may end the event early.
void GuestSession::HandleWebRtcEvent(const OrvexGuestWebRtcEvent& event) noexcept
{
    try
    {
        std::unique_lock<std::recursive_mutex> callback(callbackMutex, std::defer_lock);
        // callbackMutex is held for the whole event, including delivery to sinks. Kind 6, the
        // audio blocks, goes without it, so sound does not wait behind a slow video frame. Code
        // reached by audio events must therefore rely on the state mutexes alone.
        if (event.kind != 6)
        {
            callback.lock();
        }
        std::shared_ptr<GuestWebRtcRuntime> runtime;
        {
            std::lock_guard state(stateMutex);
            runtime = activeRuntime;
        }
        // Drops late events from a session that has since been replaced.
        if (!runtime || event.sessionId == 0 || event.sessionId != runtime->sessionId)
        {
            return;
        }
        const std::wstring peerText = Utf16FieldText(event.participant, 128);
        const std::uint64_t token = event.peerId;
        std::wstring participantId;
        std::wstring roomId;
        {
            std::lock_guard lock(runtime->stateMutex);
            // The token is the surest key and is tried first. The event's text is used only when
            // the token is unknown or zero, and is compared with participant ids, stream ids and
            // uuids in turn.
            if (const auto identity = runtime->nativePeerIdentities.find(token);
                token != 0 && identity != runtime->nativePeerIdentities.end())
            {
                participantId = identity->second;
            }
            else if (!peerText.empty())
            {
                if (runtime->peers.contains(peerText) || runtime->peerSignaling.contains(peerText))
                {
                    participantId = peerText;
                }
                else if (const auto stream = runtime->participantIdsByStreamId.find(peerText);
                         stream != runtime->participantIdsByStreamId.end())
                {
                    participantId = stream->second;
                }
                else if (const auto uuid = runtime->participantIdsByUuid.find(peerText);
                         uuid != runtime->participantIdsByUuid.end())
                {
                    participantId = uuid->second;
                }
                else
                {
                    participantId = peerText;
                    for (const auto& [key, state] : runtime->peerSignaling)
                    {
                        if (state.participantId == peerText || state.streamId == peerText ||
                            state.peerUuid == peerText || BuildGuestStreamId(key) == peerText)
                        {
                            participantId = key;
                            break;
                        }
                    }
                }
            }
            if (!participantId.empty())
            {
                if (token != 0)
                {
                    const auto identity = runtime->nativePeerIdentities.find(token);
                    // A name match is not enough when a token is present: the token must be
                    // registered for that same participant, otherwise the event comes from a peer
                    // that is no longer known.
                    if (identity == runtime->nativePeerIdentities.end() || identity->second != participantId)
                    {
                        return;
                    }
                }
                roomId = runtime->roomId;
            }
        }
        if (participantId.empty())
        {
            // Without a participant only an error of the session as a whole is still of interest;
            // other kinds are dropped.
            if (event.kind == 10)
            {
                std::lock_guard state(stateMutex);
                statusText = L"Guest media session reported an error.";
                statusDetail.clear();
                ++revision;
            }
            return;
        }
        if (token == 0)
        {
            return;
        }
        // Messages and candidates are only queued here, so the engine's thread does not wait for
        // signalling to be sent.
        if (event.kind == 11 || event.kind == 7)
        {
            const std::string payload = WideToUtf8Text(ReadWebRtcEventMessage(event));
            if (event.kind == 11)
            {
                QueueWebRtcLocalIceCandidate(runtime, roomId, participantId, token, payload);
            }
            else
            {
                QueueWebRtcDataMessage(runtime, roomId, participantId, token, payload);
            }
            return;
        }
        if (event.kind == 13 || event.kind == 14)
        {
            HandleScreenShareEvent(runtime, event, roomId, participantId);
            return;
        }
        OrvexRuntimeGpuTextureFrameView videoView{};
        OrvexRuntimeAudioBlockView audioView{};
        const bool hasVideo = TryBuildRuntimeGpuVideoFrame(event, videoView);
        const bool hasAudio = TryBuildRuntimeAudioBlock(event, audioView);
        if (hasVideo)
        {
            bool removeForSize = false;
            {
                // Taken again because the lookup above has released its lock; the peer may have
                // been replaced since, which the token comparison catches.
                std::scoped_lock both(runtime->stateMutex, stateMutex);
                const auto signaling = runtime->peerSignaling.find(participantId);
                if (runtime != activeRuntime || signaling == runtime->peerSignaling.end() || !signaling->second.peer ||
                    signaling->second.peer->peerToken != token)
                {
                    return;
                }
                const GuestWebRtcRuntime::PeerReturnAudioState& peer = *signaling->second.peer;
                if (peer.alphaWidth != 0)
                {
                    // A frame one and a half times the announced width carries alpha beside the
                    // picture. With alphaWidth 1920 and alphaHeight 1080, a frame of 2880 by 1080
                    // is marked with 0x200 and its width set to 1920. This must come before the
                    // size check, which would otherwise reject 2880.
                    if (videoView.format.width == peer.alphaWidth * 3 / 2 && videoView.format.height == peer.alphaHeight)
                    {
                        videoView.frameFlags = (videoView.frameFlags & ~0x7u) | 0x200u;
                        videoView.format.width = peer.alphaWidth;
                    }
                    else if (peer.packedAlpha &&
                             (videoView.format.width != peer.alphaWidth || videoView.format.height != peer.alphaHeight))
                    {
                        // With packedAlpha set, a frame that has neither the packed nor the plain
                        // size fits no known layout and is skipped; the peer stays.
                        return;
                    }
                }
                const auto participant =
                    std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
                        return p.roomId == roomId && p.id == participantId;
                    });
                if (participant == participants.end())
                {
                    return;
                }
                // Comparing the longer and shorter sides treats upright video like landscape: 1080
                // by 1920 passes, while 1920 by 1200 is too large because its shorter side exceeds
                // 1080.
                const std::uint32_t longer = std::max(videoView.format.width, videoView.format.height);
                const std::uint32_t shorter = std::min(videoView.format.width, videoView.format.height);
                if ((longer > 1920 || shorter > 1080) && !participant->fourK)
                {
                    participant->diagnosticText =
                        L"This guest sends more than Full HD. Choose Full HD for this guest, then ask them to reconnect.";
                    ++revision;
                    removeForSize = true;
                }
            }
            if (removeForSize)
            {
                // Queued after the locks are released, and not carried out here, because this code
                // runs inside a callback from the engine.
                QueueWebRtcPeerRemoval(runtime, participantId, token);
                return;
            }
        }
        std::vector<std::shared_ptr<GuestMediaSinkRegistration>> videoTargets;
        std::vector<std::shared_ptr<GuestMediaSinkRegistration>> audioTargets;
        std::vector<std::shared_ptr<GuestMediaSinkRegistration>> stateTargets;
        GuestParticipantStage deliveredStage = GuestParticipantStage::Waiting;
        bool deliveredAudioEnabled = false;
        bool deliveredCoordinated = false;
        bool queueRemoval = false;
        bool connectionChanged = false;
        bool nowConnected = false;
        bool stageChanged = false;
        {
            // Everything found earlier is checked once more, now with both locks held, because the
            // steps in between ran without them.
            std::scoped_lock both(runtime->stateMutex, stateMutex);
            const auto signaling = runtime->peerSignaling.find(participantId);
            const auto identity = runtime->nativePeerIdentities.find(token);
            const auto participant =
                std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
                    return p.roomId == roomId && p.id == participantId;
                });
            if (runtime != activeRuntime || runtime->destroyed.load() || event.sessionId != runtime->sessionId ||
                identity == runtime->nativePeerIdentities.end() || identity->second != participantId ||
                signaling == runtime->peerSignaling.end() || !signaling->second.peer ||
                signaling->second.peer->peerToken != token || participant == participants.end())
            {
                return;
            }
            const bool wasConnected = participant->connected;
            const GuestParticipantStage stageBefore = participant->stage;
            switch (event.kind)
            {
            case 3:
            case 5:
            case 6:
                // Media that still arrives from a removed guest must not bring the guest back;
                // only a readmission does.
                if (participant->stage == GuestParticipantStage::Removed && !signaling->second.readmittedAfterRemoval)
                {
                    participant->connected = false;
                }
                else
                {
                    participant->connected = true;
                    participant->present = true;
                    const auto room = std::find_if(rooms.begin(), rooms.end(),
                                                   [&](const GuestRoomRecord& r) { return r.id == roomId; });
                    RestoreStage(*participant, room == rooms.end() ? nullptr : &*room);
                }
                // Kind 3 reports no media, so it leaves the activity times alone, as does a
                // timestamp of zero.
                if (event.kind != 3 && event.timestampNs > 0)
                {
                    (event.kind == 5 ? participant->videoActivity : participant->audioActivity) = event.timestampNs;
                }
                break;
            case 4:
                participant->connected = false;
                participant->present = true;
                if (participant->stage != GuestParticipantStage::Removed)
                {
                    const auto stage = static_cast<std::uint32_t>(participant->stage);
                    const auto previous = static_cast<std::uint32_t>(participant->previousStage);
                    // Remembers where the guest was, for RestoreStage. A second disconnect finds
                    // the stage already Disconnected, so it keeps the earlier previousStage: a
                    // guest who was at stage 3 still returns to 3.
                    participant->previousStage = stage >= 1 && stage <= 4 ? participant->stage
                                                 : previous >= 1 && previous <= 4 ? participant->previousStage
                                                                                  : GuestParticipantStage::Backstage;
                    participant->stage = GuestParticipantStage::Disconnected;
                }
                // With these two codes the peer is given up. After any other code it stays, and a
                // later event of kind 3, 5 or 6 marks the guest connected again.
                queueRemoval = event.code == 5 || event.code == 6;
                break;
            case 10:
                statusText = L"Guest media session reported an error.";
                statusDetail.clear();
                break;
            default: break;
            }
            if (event.kind == 5 && hasVideo)
            {
                // The list of shared pointers is copied, so the sinks can be called without the
                // locks and stay alive even if they are unregistered meanwhile.
                videoTargets = mediaSinkRegistrations;
            }
            if (event.kind == 6 && hasAudio)
            {
                audioTargets = mediaSinkRegistrations;
            }
            // Audio events need no separate state update, because SubmitGuestAudioBlock passes the
            // same values along with each block.
            if (event.kind == 3 || event.kind == 4 || event.kind == 5)
            {
                stateTargets = mediaSinkRegistrations;
            }
            deliveredStage = participant->stage;
            deliveredAudioEnabled = participant->audioEnabled;
            deliveredCoordinated = coordinatedRoomId == participant->roomId && coordinatedParticipantId == participant->id;
            connectionChanged = participant->connected != wasConnected;
            nowConnected = participant->connected;
            PruneLiveControlsLocked();
            stageChanged = participant->stage != stageBefore;
            // These callbacks run with both state mutexes held, so they must be brief and must not
            // wait for another thread that needs either one.
            if (connectionChanged && config.participantConnectionChanged)
            {
                config.participantConnectionChanged(nowConnected);
            }
            if (stageChanged && config.participantStageChanged)
            {
                config.participantStageChanged();
            }
            ++revision;
        }
        // Once the room's teardown began it waits for this event to return (two seconds at
        // most), and a video sink may wait for the GPU queue on every frame it takes: the
        // sinks not reached yet get nothing, so at most the delivery under way delays it.
        const auto tearingDown = [&] { return runtime->destroyed.load(); };
        // State goes out before the picture, so a sink knows the guest's stage before it gets the
        // frame from the same event.
        for (const auto& registration : stateTargets)
        {
            if (tearingDown())
            {
                break;
            }
            UpdateGuestAudioState(registration, roomId, participantId, deliveredStage, deliveredAudioEnabled,
                                  deliveredCoordinated);
        }
        for (const auto& registration : videoTargets)
        {
            if (tearingDown())
            {
                break;
            }
            SubmitGuestVideoFrame(registration, roomId, participantId, videoView, false);
        }
        for (const auto& registration : audioTargets)
        {
            if (tearingDown())
            {
                break;
            }
            SubmitGuestAudioBlock(registration, roomId, participantId, deliveredStage, deliveredAudioEnabled,
                                  deliveredCoordinated, audioView);
        }
        // Comes last, so the sinks have been told of the disconnect before the peer's removal is
        // requested.
        if (queueRemoval)
        {
            QueueWebRtcPeerRemoval(runtime, participantId, token);
        }
    }
    catch (...)
    {
        // An engine thread must never see an exception.
    }
}

} // namespace Orvex::Native::Guest
