// The connection diagnostics line of each participant in the snapshot: what the room
// runtime knows of the guest's signalling (requests, offers, answers, candidates, the
// media summaries, the guest's own bridge report) and, for a live peer, what the engine
// reports of its connection and media.

#include "runtime/guest/GuestSession.h"

#include "runtime/guest/GuestPeerSignaling.h"

#include <string>

namespace Orvex::Native::Guest
{

namespace
{

// Puts a dash in place of empty text, so that a part such as o(-) still shows where the summary
// belongs.
std::wstring OrDash(const std::wstring& text)
{
    return text.empty() ? std::wstring(L"-") : text;
}

const wchar_t* YesNo(bool value)
{
    return value ? L"Y" : L"N";
}

std::wstring Number(std::uint64_t value)
{
    return std::to_wstring(value);
}

// A counter with its top bit set is read as negative and shown as 0: with all 64 bits set it is -1
// as a signed number.
std::wstring NonNegative(std::uint64_t value)
{
    return static_cast<std::int64_t>(value) < 0 ? std::wstring(L"0") : std::to_wstring(value);
}

// Writes what signalling knows as key=value parts. Without a state the line ends at once, as in
// peer=Y state=N. The state is read in place through a pointer, so the caller must hold the
// runtime's stateMutex.
std::wstring SignalingLine(bool hasPeer, const std::wstring& participantId,
                           const GuestWebRtcRuntime::PeerSignalingState* state)
{
    std::wstring line = std::wstring(L"peer=") + YesNo(hasPeer);
    if (state == nullptr)
    {
        return line + L" state=N";
    }
    line += L" slot=" + participantId;
    line += L" play=" + Number(state->playRequestsSent);
    line += L" offer=" + Number(state->offersReceived);
    line += L" answer=" + Number(state->answersSent);
    line += std::wstring(L" rd=") + YesNo(state->remoteDescriptionApplied);
    line += std::wstring(L" dcOffer=") + YesNo(state->offerOverDataChannel);
    // Pairs read as progress: received then applied for the remote side, gathered then sent for
    // the local one, so iceR=5/3 means 5 received and 3 applied. pend differs: it gives the two
    // queue lengths, remote then local.
    line += L" iceR=" + Number(state->remoteCandidatesReceived) + L"/" + Number(state->remoteCandidatesApplied);
    line += L" iceL=" + Number(state->localCandidatesGathered) + L"/" + Number(state->localCandidatesSent);
    line +=
        L" pend=" + Number(state->pendingRemoteCandidates.size()) + L"/" + Number(state->pendingLocalCandidates.size());
    line += L" sdp=o(" + OrDash(state->offerMediaSummary) + L") a(" + OrDash(state->answerMediaSummary) + L")";
    line += L" stream=" + OrDash(state->streamId);
    line += L" uuid=" + ShortGuestDiagnosticToken(state->peerUuid);
    line += L" sid=" + ShortGuestDiagnosticToken(state->signalingSession);
    // Present once there is bridge text to show; the number before the colon counts the reports.
    if (!state->bridgeDiagnostics.empty())
    {
        line += L" bridge=" + Number(state->bridgeReports) + L":" + state->bridgeDiagnostics;
    }
    return line;
}

// Starts with a space because it is appended to a finished signalling line.
std::wstring EngineLine(const OrvexGuestWebRtcPeerState& peer)
{
    std::wstring line = L" lib=" + std::to_wstring(peer.signalingState) + L"/" + std::to_wstring(peer.networkState) +
                        L"/" + std::to_wstring(peer.connectionState);
    line += L" tracks=V" + std::to_wstring(peer.remoteVideoPresent) + L"/" + Number(peer.remoteVideoTracks);
    line += L" A" + std::to_wstring(peer.remoteAudioPresent) + L"/" + Number(peer.remoteAudioTracks);
    line += L" libFrames=" + NonNegative(peer.remoteVideoSequence) + L"/" + NonNegative(peer.remoteAudioBlocks);
    line += L" target=" + std::to_wstring(peer.targetWidth) + L"x" + std::to_wstring(peer.targetHeight) + L"@" +
            std::to_wstring(peer.targetFrameRate) + L"/" + std::to_wstring(peer.targetBitrate);
    // The rate arrives in hundredths of a frame. 2997 gives 29 and 97, shown as 29.97; 3005 gives
    // 30 and 5, padded to 30.05. In C++ the remainder takes the sign of the dividend, so it is
    // turned positive to keep a second minus sign out of the text.
    const std::int32_t hundredths = peer.remoteFrameRateHundredths;
    const std::wstring remainder = std::to_wstring(hundredths % 100 < 0 ? -(hundredths % 100) : hundredths % 100);
    line += L" actual=" + std::to_wstring(peer.lastRemoteWidth) + L"x" + std::to_wstring(peer.lastRemoteHeight) + L"@" +
            std::to_wstring(hundredths / 100) + L"." + (remainder.size() < 2 ? L"0" : L"") + remainder;
    return line;
}

} // namespace

// Makes two passes over the copies: the signalling part under the runtime's stateMutex, then the
// engine part without it. A null runtime leaves the copies as they came.
void GuestSession::WriteConnectionDiagnostics(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                              std::vector<GuestParticipantRecord>& copies) const
{
    if (!runtime)
    {
        return;
    }
    // Engine calls on peers run under the lifetime gate, never under a state lock.
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    // Has the same indexes as copies, with null for a guest without a peer. The raw handles are
    // collected and used under one hold of the gate.
    std::vector<OrvexGuestWebRtcPeer> handles(copies.size(), nullptr);
    {
        std::lock_guard lock(runtime->stateMutex);
        for (std::size_t i = 0; i < copies.size(); ++i)
        {
            const std::wstring& id = copies[i].id;
            const auto peer = runtime->peers.find(id);
            // A participant of another room shows peer=N state=N even if its id also occurs in
            // this runtime, as ids count only within the runtime's room.
            const bool hasPeer =
                copies[i].roomId == runtime->roomId && peer != runtime->peers.end() && peer->second != nullptr;
            const auto signaling = runtime->peerSignaling.find(id);
            const bool hasState = copies[i].roomId == runtime->roomId && signaling != runtime->peerSignaling.end();
            copies[i].connectionDiagnostics = SignalingLine(hasPeer, id, hasState ? &signaling->second : nullptr);
            handles[i] = hasPeer ? peer->second : nullptr;
        }
    }
    const auto queryPeerState = runtime->engine ? runtime->engine->Api().queryPeerState : nullptr;
    // Without the engine query the lines keep their signalling part.
    if (queryPeerState == nullptr || runtime->destroyed.load())
    {
        return;
    }
    for (std::size_t i = 0; i < copies.size(); ++i)
    {
        if (handles[i] == nullptr)
        {
            continue;
        }
        OrvexGuestWebRtcPeerState state{};
        state.size = sizeof(OrvexGuestWebRtcPeerState);
        // A failed query adds nothing, so a line without lib= can also belong to a live peer.
        if (queryPeerState(handles[i], &state) == 0)
        {
            copies[i].connectionDiagnostics += EngineLine(state);
        }
    }
}

} // namespace Orvex::Native::Guest
