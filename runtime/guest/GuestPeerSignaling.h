#pragma once

#include "runtime/guest/GuestResult.h"
#include "runtime/guest/GuestRoomRuntime.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The per-participant side of a guest's signalling: which participant a message speaks
// for, the identities remembered for it, the media summary of its SDP, the answer and
// candidate messages sent back, and the rules by which its ICE candidates are taken.
namespace Orvex::Native::Guest
{

using RemoteIceCandidate = GuestWebRtcRuntime::RemoteIceCandidate;
using PeerSignalingState = GuestWebRtcRuntime::PeerSignalingState;

inline constexpr std::size_t kMaximumQueuedIceCandidates = 128;

// The guest key a message names: its guest key, its stream id (resolved through the
// runtime's aliases), the fallback, or the participant its peer UUID belongs to;
// "unknown" when nothing identifies the guest. Takes the runtime's stateMutex.
std::wstring ResolveGuestKeyFromJson(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::string_view message,
                                     std::wstring_view fallbackParticipantId);
// Aliases of a participant (its id, built and announced stream ids, UUID, peer token).
// The caller holds the runtime's stateMutex.
void RememberParticipantIdentityLocked(GuestWebRtcRuntime& runtime, std::wstring_view participantId,
                                       std::uint64_t peerToken, std::wstring_view streamId, std::wstring_view peerUuid);
void ForgetParticipantIdentityLocked(GuestWebRtcRuntime& runtime, std::wstring_view participantId);

// "v<count>:<direction>/a<count>:<direction>" of an SDP's video and audio sections;
// the direction is the first direction line of the kind, "implicit" without one and
// "missing" without a section.
std::wstring SummarizeSdpMedia(std::string_view sdp);
std::string CreateAnswerPayload(const PeerSignalingState& state, std::string_view answerSdp);

// One candidate from a "candidate" object, or from the message's top level.
RemoteIceCandidate ReadRemoteIceCandidate(std::string_view text);
std::string CreateRemoteIceCandidateKey(std::wstring_view signalingSession, const RemoteIceCandidate& candidate);
std::string CreateIcePayload(const PeerSignalingState& state, const RemoteIceCandidate& candidate);
// The candidates of a message: those of a "candidates" array, then a single one;
// candidates without a line are dropped.
std::vector<RemoteIceCandidate> ReadRemoteIceCandidates(std::string_view message);
// Records the new candidates of a message in the participant's state: repeats (same
// session, media id, index and line) are skipped; before the offer is applied new ones
// queue (at most 128, later ones dropped with their key kept); after it they are
// returned to be applied. Counts every new one. The caller holds stateMutex.
std::vector<RemoteIceCandidate> TakeRemoteIceCandidatesLocked(PeerSignalingState& state,
                                                              const std::vector<RemoteIceCandidate>& candidates);

// Sends an answer or candidate message to the guest: over the signalling service, and
// also over the data channel when the guest's offer came that way (either route will do).
GuestResult SendSigraPeerSignalingText(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                       const PeerSignalingState& state,
                                       const std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState>& peer,
                                       std::string_view text);

class GuestSession;

// A display name that only repeats an id, or looks generated, is not shown.
bool IsLikelyInternalGuestDisplayName(std::wstring_view displayName, std::wstring_view participantId,
                                      std::wstring_view streamId);
// A guest announced in the room (a listing entry or a presence message): asks the
// service to connect its stream, at most once per 1.2 s until its offer is applied.
GuestResult HandleSigraAnnouncement(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                                    const GuestRoomRecord& room, std::string_view message);
// One sanitised part of a bridge report: ASCII letters, digits and "+-./:=_", at most
// `maxLength` of them; "-" when none is left.
std::wstring SafeBridgeDiagnosticPart(std::wstring_view text, std::size_t maxLength);
// "-" for nothing; a long token as its first 6 characters, "..." and its last 3.
std::wstring ShortGuestDiagnosticToken(std::wstring_view token);
// The name and headline a guest announced over its current data channel.
GuestResult HandleAuthenticatedGuestIdentity(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                                             std::wstring_view participantId, std::uint64_t peerToken,
                                             std::string_view message);
// A guest's report of its side of the media bridge, kept as one diagnostics line.
void HandleSigraBridgeDebug(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                            std::uint64_t peerToken, std::string_view message);
// A guest that left (service or data channel): its peer removed, the participant
// disconnected, when the leave names the guest's current identity.
GuestResult HandleSigraLeave(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                             std::string_view message, std::wstring_view fallbackParticipantId, std::uint64_t peerToken);
// A guest's offer, answered over the participant's engine peer.
GuestResult HandleSigraOffer(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                             std::string_view message, bool fromDataChannel, std::wstring_view fallbackParticipantId,
                             std::uint64_t peerToken);
// A guest's ICE candidates, applied at once after the answer and queued before it.
GuestResult HandleSigraIce(const std::shared_ptr<GuestWebRtcRuntime>& runtime, GuestSession& session,
                           std::string_view message, std::wstring_view fallbackParticipantId, std::uint64_t peerToken);

} // namespace Orvex::Native::Guest
