#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignaling.h"
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/text/TextEncoding.h"

#include <array>
#include <cstring>
#include <cwctype>
#include <shared_mutex>

// The signalling handlers of one guest: an announcement asks the service to connect
// the guest's stream (a play request), an offer is answered over the participant's
// engine peer, and candidates are applied or queued until the answer exists. All run
// under the participant's stripe lock, so one guest's signalling happens in order.
namespace Orvex::Native::Guest
{

namespace
{

using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

constexpr std::chrono::milliseconds kRepeatPlayAfter{1200};
constexpr std::chrono::milliseconds kListingRefreshAfterPlay{1200};
constexpr std::size_t kAnswerCapacity = 262144;

enum class Disposition : std::uint8_t
{
    Use = 0,
    Replaced = 1,
    Ignore = 2,
};

std::wstring ReadIdentity(std::string_view message, JsonNames names)
{
    const std::optional<std::string> value = ReadSigraJsonString(message, names, true);
    return value ? Utf8ToWideText(*value) : std::wstring();
}

std::wstring NormalizeForComparison(std::wstring_view text)
{
    std::wstring out = TrimGuestText(text);
    for (wchar_t& c : out)
    {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return out;
}

void ResetNegotiation(PeerSignalingState& state)
{
    state.playRequested = false;
    state.remoteDescriptionApplied = false;
    state.answerSent = false;
    state.lastPlayRequestTime = {};
    state.playRequestsSent = state.offersReceived = state.answersSent = 0;
    state.remoteCandidatesReceived = state.remoteCandidatesApplied = 0;
    state.localCandidatesGathered = state.localCandidatesSent = 0;
    state.playRequestKeys.clear();
    state.pendingRemoteCandidates.clear();
    state.pendingLocalCandidates.clear();
    state.remoteCandidateKeys.clear();
}

// The peer state the engine reports: the first of failed, closed, connected,
// connecting, disconnected, new that either state field holds.
std::int32_t PeerConnectionState(const OrvexGuestWebRtcPeerState& state)
{
    for (const std::int32_t wanted : {5, 6, 3, 2, 4, 1})
    {
        if (state.networkState == wanted || state.connectionState == wanted)
        {
            return wanted;
        }
    }
    return 0;
}

GuestResult PrepareWebRtcPeerForIncomingIdentity(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                 std::wstring_view participantId, std::wstring_view streamId,
                                                 std::wstring_view peerUuid, std::wstring_view session, bool trusted,
                                                 Disposition& disposition)
{
    disposition = Disposition::Use;
    if (!runtime || participantId.empty())
    {
        return GuestOk();
    }
    const std::wstring id(participantId);
    {
        std::lock_guard lock(runtime->stateMutex);
        const auto retired = runtime->retiredPeerUuids.find(id);
        if (!peerUuid.empty() && retired != runtime->retiredPeerUuids.end() &&
            retired->second.contains(std::wstring(peerUuid)))
        {
            disposition = Disposition::Ignore;
            return GuestOk();
        }
    }
    PeerSignalingState stored;
    std::uint64_t token = 0;
    std::int32_t queried = -99;
    OrvexGuestWebRtcPeerState peerState{};
    {
        std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
        const std::shared_ptr<PeerEntry> peer = SnapshotPeerCallTarget(runtime, id);
        if (!peer)
        {
            disposition = runtime->destroyed.load() ? Disposition::Ignore : Disposition::Use;
            return GuestOk();
        }
        std::lock_guard entryLock(peer->lock);
        {
            std::lock_guard lock(runtime->stateMutex);
            if (!PeerCallTargetMatchesLocked(*runtime, *peer))
            {
                return GuestOk();
            }
            token = peer->peerToken;
            stored = runtime->peerSignaling.at(id);
        }
        peerState.size = sizeof(OrvexGuestWebRtcPeerState);
        if (runtime->engine->Api().queryPeerState != nullptr)
        {
            queried = runtime->engine->Api().queryPeerState(peer->peerHandle, &peerState);
        }
    }
    const auto differ = [](std::wstring_view a, std::wstring_view b) { return !a.empty() && !b.empty() && a != b; };
    const bool conflict = differ(streamId, stored.streamId) || differ(peerUuid, stored.peerUuid) ||
                          differ(session, stored.signalingSession);
    bool confirmed = false;
    if (!stored.peerUuid.empty() && !peerUuid.empty())
    {
        confirmed = true;
    }
    else if (!peerUuid.empty())
    {
        confirmed = false;
    }
    else if (!stored.signalingSession.empty())
    {
        confirmed = !session.empty();
    }
    else if (!session.empty())
    {
        confirmed = false;
    }
    else
    {
        confirmed = !streamId.empty() && !stored.streamId.empty();
    }
    const std::int32_t connection = queried == 0 ? PeerConnectionState(peerState) : 0;
    const bool fresh = queried == 0 && !stored.remoteDescriptionApplied && connection == 1;
    if ((queried == 0 && (connection == 5 || connection == 6)) || (fresh && (conflict || stored.offersReceived > 0)))
    {
        disposition = Disposition::Replaced;
        const GuestResult removed = RemoveWebRtcPeer(runtime, id, token);
        if (removed.code == GuestErrorCode::NotFound)
        {
            disposition = Disposition::Ignore;
            return GuestOk();
        }
        return removed;
    }
    if (conflict)
    {
        disposition = Disposition::Ignore;
    }
    else
    {
        disposition = trusted || confirmed || fresh ? Disposition::Use : Disposition::Ignore;
    }
    return GuestOk();
}

GuestResult ApplyRemoteIceCandidate(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                    const std::shared_ptr<PeerEntry>& peer, const RemoteIceCandidate& candidate)
{
    if (!runtime || !peer || candidate.candidate.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.18be87212b02a8c6");
    }
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    std::lock_guard entryLock(peer->lock);
    {
        std::lock_guard lock(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *peer))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.4194851477bb");
        }
    }
    const std::string mid = candidate.sdpMid.empty() ? std::string("0") : candidate.sdpMid;
    const std::int32_t result = runtime->engine->Api().addRemoteIceCandidate(peer->peerHandle, candidate.candidate.c_str(),
                                                                             mid.c_str(), candidate.sdpMLineIndex);
    return result == 0 ? GuestOk() : WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed);
}

// Under stateMutex: the state still exists and its peer is this entry.
PeerSignalingState* MatchingStateLocked(GuestWebRtcRuntime& runtime, const std::wstring& id, const PeerEntry& peer)
{
    const auto state = runtime.peerSignaling.find(id);
    if (state == runtime.peerSignaling.end() || !PeerCallTargetMatchesLocked(runtime, peer))
    {
        return nullptr;
    }
    return &state->second;
}

} // namespace

bool IsLikelyInternalGuestDisplayName(std::wstring_view displayName, std::wstring_view participantId,
                                      std::wstring_view streamId)
{
    const std::wstring name = NormalizeForComparison(displayName);
    if (name.empty())
    {
        return true;
    }
    const std::wstring id = NormalizeForComparison(participantId);
    const std::wstring stream =
        NormalizeForComparison(streamId.empty() ? std::wstring_view(BuildGuestStreamId(participantId)) : streamId);
    if (name == id || name == stream)
    {
        return true;
    }
    if (name.starts_with(L"guest") && name.size() >= 24)
    {
        const bool alnum = std::all_of(name.begin(), name.end(), [](wchar_t c) {
            return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        });
        if (alnum)
        {
            return true;
        }
    }
    return false;
}

GuestResult HandleSigraAnnouncement(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                                    const GuestRoomRecord& room, std::string_view message)
{
    std::optional<std::string> streamValue = ReadSigraJsonString(message, kSigraStreamIdNames, true);
    if (!streamValue)
    {
        streamValue = ReadSigraJsonString(message, kSigraGuestKeyNames, true);
    }
    const std::string streamUtf8 = streamValue.value_or("unknown");
    if (streamUtf8 == "unknown")
    {
        return GuestOk();
    }
    const std::string uuidUtf8 = ReadSigraJsonString(message, kSigraSenderNames, true).value_or("");
    const std::string sessionUtf8 = ReadSigraJsonString(message, kSigraSessionNames, true).value_or("");
    const std::wstring displayName = ReadIdentity(message, kSigraDisplayNameNames);
    const std::wstring guestKey = ResolveGuestKeyFromJson(runtime, message, L"");
    const std::wstring participantId = session.ResolveSignalingParticipantId(runtime, guestKey);
    const std::wstring streamId = Utf8ToWideText(streamUtf8);
    const std::wstring peerUuid = Utf8ToWideText(uuidUtf8);
    const std::wstring signalingSession = Utf8ToWideText(sessionUtf8);
    const std::wstring label =
        IsLikelyInternalGuestDisplayName(displayName, participantId, streamId) ? std::wstring() : displayName;

    std::lock_guard stripe(runtime->ParticipantLock(participantId));
    Disposition disposition = Disposition::Use;
    if (GuestResult prepared = PrepareWebRtcPeerForIncomingIdentity(runtime, participantId, streamId, peerUuid,
                                                                    signalingSession, false, disposition);
        prepared.Failed() || disposition == Disposition::Ignore)
    {
        return prepared;
    }
    if (GuestResult ensured = session.EnsureParticipantPeerForSignaling(runtime, participantId, peerUuid);
        ensured.Failed())
    {
        return ensured;
    }
    const auto now = std::chrono::steady_clock::now();
    PeerSignalingState snapshot;
    bool send = false;
    {
        std::lock_guard lock(runtime->stateMutex);
        PeerSignalingState& entry = runtime->peerSignaling[participantId];
        const auto differ = [](std::wstring_view a, std::wstring_view b) { return !a.empty() && !b.empty() && a != b; };
        if ((!entry.streamId.empty() && entry.streamId != streamId) || differ(entry.peerUuid, peerUuid) ||
            differ(entry.signalingSession, signalingSession))
        {
            ResetNegotiation(entry);
        }
        entry.participantId = participantId;
        entry.streamId = streamId;
        if (!peerUuid.empty())
        {
            entry.peerUuid = peerUuid;
        }
        if (!signalingSession.empty())
        {
            entry.signalingSession = signalingSession;
        }
        if (!label.empty())
        {
            entry.displayLabel = label;
        }
        RememberParticipantIdentityLocked(*runtime, participantId, 0, entry.streamId, entry.peerUuid);
        const std::string key = CreatePlayRequestKey(WideToUtf8Text(entry.streamId), WideToUtf8Text(entry.peerUuid),
                                                     WideToUtf8Text(entry.signalingSession));
        const bool fresh = entry.playRequestKeys.insert(key).second;
        const bool repeatDue = entry.playRequested && !entry.remoteDescriptionApplied &&
                               (entry.lastPlayRequestTime == std::chrono::steady_clock::time_point{} ||
                                now - entry.lastPlayRequestTime >= kRepeatPlayAfter);
        send = fresh || !entry.playRequested || repeatDue;
        if (send)
        {
            entry.playRequested = true;
        }
        snapshot = entry;
    }
    if (!send)
    {
        if (!snapshot.remoteDescriptionApplied)
        {
            RefreshSigraListingAfterPresenceSignal(runtime, room, kListingRefreshAfterPlay);
        }
        return GuestOk();
    }
    const std::string request = CreatePlayRequest(
        streamUtf8, WideToUtf8Text(participantId), WideToUtf8Text(snapshot.peerUuid),
        WideToUtf8Text(snapshot.signalingSession),
        WideToUtf8Text(snapshot.displayLabel.empty() ? label : snapshot.displayLabel));
    const GuestResult sent = SendSigraSignalingText(runtime, request);
    {
        std::lock_guard lock(runtime->stateMutex);
        const auto entry = runtime->peerSignaling.find(participantId);
        if (sent.Failed())
        {
            if (entry != runtime->peerSignaling.end())
            {
                entry->second.playRequested = false;
                entry->second.playRequestKeys.erase(CreatePlayRequestKey(WideToUtf8Text(snapshot.streamId),
                                                                         WideToUtf8Text(snapshot.peerUuid),
                                                                         WideToUtf8Text(snapshot.signalingSession)));
            }
            return sent;
        }
        if (entry != runtime->peerSignaling.end())
        {
            entry->second.playRequested = true;
            ++entry->second.playRequestsSent;
            entry->second.lastPlayRequestTime = now;
        }
    }
    RefreshSigraListingAfterPresenceSignal(runtime, room, kListingRefreshAfterPlay);
    return GuestOk();
}

GuestResult HandleSigraLeave(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                             std::string_view message, std::wstring_view fallbackParticipantId, std::uint64_t peerToken)
{
    const std::wstring guestKey = ResolveGuestKeyFromJson(runtime, message, fallbackParticipantId);
    const std::wstring participantId = session.ResolveSignalingParticipantId(runtime, guestKey);
    if (!runtime || participantId.empty() || participantId == L"unknown")
    {
        return GuestOk();
    }
    std::lock_guard stripe(runtime->ParticipantLock(participantId));
    if (peerToken != 0 && !IsCurrentNativePeerIdentity(runtime, participantId, peerToken))
    {
        return GuestOk();
    }
    bool hasPeer = false;
    PeerSignalingState state;
    std::uint64_t token = peerToken;
    {
        std::lock_guard lock(runtime->stateMutex);
        hasPeer = runtime->peers.contains(participantId);
        if (const auto entry = runtime->peerSignaling.find(participantId); entry != runtime->peerSignaling.end())
        {
            state = entry->second;
        }
        if (token == 0)
        {
            for (const auto& [candidate, owner] : runtime->nativePeerIdentities)
            {
                if (owner == participantId)
                {
                    token = candidate;
                    break;
                }
            }
        }
    }
    if (!hasPeer)
    {
        return GuestOk();
    }
    const std::wstring streamId = ReadIdentity(message, kSigraStreamIdNames);
    const std::wstring peerUuid = ReadIdentity(message, kSigraSenderNames);
    const std::wstring signalingSession = ReadIdentity(message, kSigraSessionNames);
    bool matches = false;
    if (!state.peerUuid.empty())
    {
        matches = !peerUuid.empty() && peerUuid == state.peerUuid;
    }
    else if (!state.signalingSession.empty())
    {
        matches = !signalingSession.empty() && signalingSession == state.signalingSession;
    }
    else if (!state.streamId.empty())
    {
        matches = !streamId.empty() && streamId == state.streamId;
    }
    if ((peerToken != 0 || matches) && token != 0)
    {
        return session.DisconnectSignalingParticipant(runtime, participantId, token);
    }
    return GuestOk();
}

GuestResult HandleSigraOffer(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                             std::string_view message, bool fromDataChannel, std::wstring_view fallbackParticipantId,
                             std::uint64_t peerToken)
{
    static constexpr std::array<std::string_view, 1> kDescription{"description"};
    static constexpr std::array<std::string_view, 1> kType{"type"};
    static constexpr std::array<std::string_view, 1> kSdp{"sdp"};
    const std::optional<std::string> description = ReadJsonObject(message, kDescription);
    if (!description)
    {
        return GuestOk();
    }
    const std::string type = ReadJsonString(*description, kType).value_or("");
    const std::string sdp = ReadJsonString(*description, kSdp).value_or("");
    if (!EqualsAsciiIgnoreCase(type, "offer") || sdp.empty())
    {
        return GuestOk();
    }
    const std::wstring guestKey = ResolveGuestKeyFromJson(runtime, message, fallbackParticipantId);
    const std::wstring participantId = session.ResolveSignalingParticipantId(runtime, guestKey);
    const std::wstring streamId = ReadIdentity(message, kSigraStreamIdNames);
    const std::wstring displayName = ReadIdentity(message, kSigraDisplayNameNames);
    const std::wstring peerUuid = ReadIdentity(message, kSigraSenderNames);
    const std::wstring signalingSession = ReadIdentity(message, kSigraSessionNames);
    const std::wstring label =
        IsLikelyInternalGuestDisplayName(displayName, participantId, streamId) ? std::wstring() : displayName;

    std::lock_guard stripe(runtime->ParticipantLock(participantId));
    if (peerToken != 0 && !IsCurrentNativePeerIdentity(runtime, participantId, peerToken))
    {
        return GuestOk();
    }
    Disposition disposition = Disposition::Use;
    if (GuestResult prepared = PrepareWebRtcPeerForIncomingIdentity(runtime, participantId, streamId, peerUuid,
                                                                    signalingSession, peerToken != 0, disposition);
        prepared.Failed() || disposition == Disposition::Ignore)
    {
        return prepared;
    }
    if (GuestResult ensured = session.EnsureParticipantPeerForSignaling(runtime, participantId, peerUuid);
        ensured.Failed())
    {
        return ensured;
    }
    const std::shared_ptr<PeerEntry> peer = SnapshotPeerCallTarget(runtime, participantId);
    if (!peer)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.0f7a97bee82492c7", participantId);
    }
    std::vector<char> answerBuffer(kAnswerCapacity, 0);
    {
        std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
        std::lock_guard entryLock(peer->lock);
        {
            std::lock_guard lock(runtime->stateMutex);
            PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer);
            if (state == nullptr)
            {
                return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.64d9afd0d0b5");
            }
            state->participantId = participantId;
            if (!streamId.empty())
            {
                state->streamId = streamId;
            }
            else if (state->streamId.empty())
            {
                state->streamId = BuildGuestStreamId(participantId);
            }
            if (!signalingSession.empty() && !state->signalingSession.empty() &&
                signalingSession != state->signalingSession)
            {
                state->remoteDescriptionApplied = false;
                state->answerSent = false;
                state->pendingRemoteCandidates.clear();
                state->pendingLocalCandidates.clear();
                state->remoteCandidateKeys.clear();
            }
            if (!peerUuid.empty())
            {
                state->peerUuid = peerUuid;
            }
            if (!signalingSession.empty())
            {
                state->signalingSession = signalingSession;
            }
            if (!label.empty())
            {
                state->displayLabel = label;
            }
            state->offerOverDataChannel = fromDataChannel;
            state->playRequested = true;
            state->answerSent = false;
            ++state->offersReceived;
            state->offerMediaSummary = SummarizeSdpMedia(sdp);
            state->answerMediaSummary.clear();
            RememberParticipantIdentityLocked(*runtime, participantId, 0, state->streamId, state->peerUuid);
        }
        static constexpr std::array<std::uint16_t, 6> kOffer{u'o', u'f', u'f', u'e', u'r', 0};
        const WebRtcEngine::Functions& api = runtime->engine->Api();
        std::int32_t result = api.setRemoteDescription(peer->peerHandle, kOffer.data(), sdp.c_str());
        if (result == 0)
        {
            result = api.createLocalAnswer(peer->peerHandle, answerBuffer.data(), static_cast<std::int32_t>(kAnswerCapacity));
        }
        if (result != 0)
        {
            return WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed);
        }
    }
    const std::string answer(answerBuffer.data(), ::strnlen(answerBuffer.data(), kAnswerCapacity));
    std::vector<RemoteIceCandidate> queued;
    PeerSignalingState snapshot;
    {
        std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
        std::lock_guard entryLock(peer->lock);
        std::lock_guard lock(runtime->stateMutex);
        PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer);
        if (state == nullptr)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.b60ffc79af44");
        }
        state->remoteDescriptionApplied = true;
        state->answerMediaSummary = SummarizeSdpMedia(answer);
        queued = std::move(state->pendingRemoteCandidates);
        state->pendingRemoteCandidates.clear();
        snapshot = *state;
    }
    for (const RemoteIceCandidate& candidate : queued)
    {
        if (GuestResult applied = ApplyRemoteIceCandidate(runtime, peer, candidate); applied.Failed())
        {
            return applied;
        }
    }
    if (!queued.empty())
    {
        std::lock_guard lock(runtime->stateMutex);
        if (PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer))
        {
            state->remoteCandidatesApplied += queued.size();
        }
    }
    if (GuestResult sent = SendSigraPeerSignalingText(runtime, snapshot, peer, CreateAnswerPayload(snapshot, answer));
        sent.Failed())
    {
        return sent;
    }
    std::vector<RemoteIceCandidate> local;
    {
        std::lock_guard lock(runtime->stateMutex);
        if (PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer))
        {
            state->answerSent = true;
            ++state->answersSent;
            local = std::move(state->pendingLocalCandidates);
            state->pendingLocalCandidates.clear();
            snapshot = *state;
        }
    }
    for (const RemoteIceCandidate& candidate : local)
    {
        if (GuestResult sent = SendSigraPeerSignalingText(runtime, snapshot, peer, CreateIcePayload(snapshot, candidate));
            sent.Failed())
        {
            return sent;
        }
        std::lock_guard lock(runtime->stateMutex);
        if (PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer))
        {
            ++state->localCandidatesSent;
        }
    }
    return GuestOk();
}

GuestResult HandleSigraIce(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                           std::string_view message, std::wstring_view fallbackParticipantId, std::uint64_t peerToken)
{
    static constexpr std::array<std::string_view, 1> kCandidate{"candidate"};
    static constexpr std::array<std::string_view, 1> kCandidates{"candidates"};
    if (!ReadJsonObject(message, kCandidate) && !ReadJsonString(message, kCandidate) &&
        !ReadJsonArray(message, kCandidates))
    {
        return GuestOk();
    }
    const std::wstring guestKey = ResolveGuestKeyFromJson(runtime, message, fallbackParticipantId);
    const std::wstring participantId = session.ResolveSignalingParticipantId(runtime, guestKey);
    const std::wstring streamId = ReadIdentity(message, kSigraStreamIdNames);
    const std::wstring peerUuid = ReadIdentity(message, kSigraSenderNames);
    const std::wstring signalingSession = ReadIdentity(message, kSigraSessionNames);

    std::lock_guard stripe(runtime->ParticipantLock(participantId));
    if (peerToken != 0 && !IsCurrentNativePeerIdentity(runtime, participantId, peerToken))
    {
        return GuestOk();
    }
    Disposition disposition = Disposition::Use;
    if (GuestResult prepared = PrepareWebRtcPeerForIncomingIdentity(runtime, participantId, streamId, peerUuid,
                                                                    signalingSession, peerToken != 0, disposition);
        prepared.Failed() || disposition == Disposition::Ignore)
    {
        return prepared;
    }
    if (GuestResult ensured = session.EnsureParticipantPeerForSignaling(runtime, participantId, peerUuid);
        ensured.Failed())
    {
        return ensured;
    }
    const std::vector<RemoteIceCandidate> candidates = ReadRemoteIceCandidates(message);
    if (candidates.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.GuestSession.4b41f64c2878",
                                        participantId);
    }
    const std::shared_ptr<PeerEntry> peer = SnapshotPeerCallTarget(runtime, participantId);
    if (!peer)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.6a33a0eafbbc3849", participantId);
    }
    std::vector<RemoteIceCandidate> toApply;
    {
        std::lock_guard lock(runtime->stateMutex);
        PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer);
        if (state == nullptr)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.3a07615c4b2d",
                                            participantId);
        }
        state->participantId = participantId;
        if (!streamId.empty())
        {
            state->streamId = streamId;
        }
        else if (state->streamId.empty())
        {
            state->streamId = BuildGuestStreamId(participantId);
        }
        if (state->peerUuid.empty())
        {
            state->peerUuid = peerUuid;
        }
        if (state->signalingSession.empty())
        {
            state->signalingSession = signalingSession;
        }
        if (!signalingSession.empty() && signalingSession != state->signalingSession)
        {
            return GuestOk(); // candidates of another session of the guest
        }
        RememberParticipantIdentityLocked(*runtime, participantId, 0, state->streamId, state->peerUuid);
        toApply = TakeRemoteIceCandidatesLocked(*state, candidates);
    }
    for (const RemoteIceCandidate& candidate : toApply)
    {
        if (GuestResult applied = ApplyRemoteIceCandidate(runtime, peer, candidate); applied.Failed())
        {
            return applied;
        }
    }
    if (!toApply.empty())
    {
        std::lock_guard lock(runtime->stateMutex);
        if (PeerSignalingState* state = MatchingStateLocked(*runtime, participantId, *peer))
        {
            state->remoteCandidatesApplied += toApply.size();
        }
    }
    return GuestOk();
}

} // namespace Orvex::Native::Guest

namespace Orvex::Native::Guest
{

std::wstring SafeBridgeDiagnosticPart(std::wstring_view text, std::size_t maxLength)
{
    const std::wstring trimmed = TrimGuestText(text);
    std::wstring kept;
    for (const wchar_t c : trimmed)
    {
        if (kept.size() >= maxLength)
        {
            break;
        }
        const bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                             std::wstring_view(L"+-./:=_").find(c) != std::wstring_view::npos;
        if (allowed)
        {
            kept.push_back(c);
        }
    }
    return kept.empty() ? std::wstring(L"-") : kept;
}

std::wstring ShortGuestDiagnosticToken(std::wstring_view token)
{
    if (token.empty())
    {
        return L"-";
    }
    if (token.size() <= 12)
    {
        return std::wstring(token);
    }
    return std::wstring(token.substr(0, 6)) + L"..." + std::wstring(token.substr(token.size() - 3));
}

GuestResult HandleAuthenticatedGuestIdentity(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                                             std::wstring_view participantId, std::uint64_t peerToken,
                                             std::string_view message)
{
    if (!runtime || participantId.empty() || peerToken == 0)
    {
        return GuestOk();
    }
    static constexpr std::array<std::string_view, 1> kName{"displayName"};
    static constexpr std::array<std::string_view, 1> kHeadline{"headline"};
    const std::wstring displayName = Utf8ToWideText(ReadJsonString(message, kName).value_or(""));
    const std::wstring headline = Utf8ToWideText(ReadJsonString(message, kHeadline).value_or(""));
    std::lock_guard stripe(runtime->ParticipantLock(participantId));
    if (!IsCurrentNativePeerIdentity(runtime, participantId, peerToken))
    {
        return GuestOk();
    }
    return session.ApplyAuthenticatedParticipantIdentity(runtime->roomId, participantId, displayName, headline);
}

void HandleSigraBridgeDebug(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                            std::uint64_t peerToken, std::string_view message)
{
    if (!runtime || peerToken == 0 || participantId.empty())
    {
        return;
    }
    const auto field = [&](std::string_view name) -> std::optional<std::string> {
        const std::array<std::string_view, 1> names{name};
        return ReadJsonString(message, names);
    };
    const auto part = [&](std::string_view name, std::size_t limit) {
        return SafeBridgeDiagnosticPart(Utf8ToWideText(field(name).value_or("")), limit);
    };
    std::wstring line = L"s=" + part("stage", 28) + L" r=" + part("reason", 28) + L" t=" + part("tracks", 16) +
                        L" ch=" + part("channel", 16) + L" sig=" + part("signaling", 16);
    if (const std::wstring token = ShortGuestDiagnosticToken(Utf8ToWideText(field("uuid").value_or(""))); token != L"-")
    {
        line += L" uuid=" + token;
    }
    for (const std::string_view counter :
         {"videoCaptured", "videoEncoded", "videoSent", "videoPackets", "videoBytes", "videoKeyFrames", "videoNacks",
          "videoPlis", "videoTargetBitrate", "videoActiveEncodings", "returnVideoDecoded"})
    {
        const std::optional<std::string> value = field(counter);
        if (!value || value->empty() || value->size() > 16 ||
            !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }))
        {
            continue;
        }
        const std::uint64_t number = std::stoull(*value);
        if (number >= 9007199254740992ull)
        {
            continue;
        }
        line += L" " + Utf8ToWideText(std::string(counter)) + L"=" + std::to_wstring(number);
    }
    if (const std::optional<std::string> codec = field("videoCodec"); codec && codec->size() <= 24)
    {
        line += L" codec=" + SafeBridgeDiagnosticPart(Utf8ToWideText(*codec), 24);
    }
    std::lock_guard lock(runtime->stateMutex);
    const auto identity = runtime->nativePeerIdentities.find(peerToken);
    const auto entry = runtime->peerSignaling.find(std::wstring(participantId));
    if (identity == runtime->nativePeerIdentities.end() || identity->second != participantId ||
        runtime->destroyed.load() || entry == runtime->peerSignaling.end() || !entry->second.peer ||
        entry->second.peer->peerToken != peerToken)
    {
        return;
    }
    entry->second.participantId = participantId;
    entry->second.bridgeDiagnostics = line;
    ++entry->second.bridgeReports;
}

} // namespace Orvex::Native::Guest
