/*
 * Routes each text received from a guest peer to the handler for its kind, and keeps the list of
 * private messages that both directions write to. ProcessQueuedWebRtcDataMessage checks that the
 * runtime, room and peer are still current, then passes collaboration types to
 * HandleGuestCollaborationMessage and signaling to the Sigra handlers. An orvexGuestFeatures
 * exchange has to succeed first, because it sets dataChannelReady, which the other collaboration
 * types and SendPrivateMessageTo require. Locks nest in one order: the bridge lifetime gate, the
 * peer entry's lock, then the runtime's and session's state mutexes together.
 */
#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignaling.h"
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/json/Json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <shared_mutex>

// The small JSON messages a guest's client and the host exchange over the guest's
// data channel: the feature handshake that opens it for collaboration, packed-alpha
// video and the guest's private chat, and the offers and candidates a guest relays
// over it.
namespace Orvex::Native::Guest
{

namespace
{

namespace Json = Core::Security;
using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

// In bytes. Checked before a collaboration message takes any lock, and handed to the parser as its
// limit too.
constexpr std::size_t kMessageLimit = 16384;

// Accepts 1 to 100 ASCII letters, digits, underscores or hyphens. The chat acknowledgement puts a
// guest's id into its JSON without escaping, so widening this set to quotes or backslashes would
// break that reply.
bool IsMessageId(const std::string& id)
{
    return !id.empty() && id.size() <= 100 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// A finite number, written as an integer or not.
std::optional<double> ReadNumber(const Json::JsonValue& root, std::string_view key)
{
    const Json::JsonValue* value = Json::JsonFind(&root, key);
    // Integers and floating values have separate accessors, so both are tried. Very large integers
    // may round in the cast; callers check the range afterwards.
    if (const std::int64_t* integer = Json::JsonInteger(value))
    {
        return static_cast<double>(*integer);
    }
    // NaN makes every less-than or greater-than test false, so a caller's range check alone would
    // not catch it.
    if (const double* number = Json::JsonNumber(value); number != nullptr && std::isfinite(*number))
    {
        return *number;
    }
    return std::nullopt;
}

// True only when the text parses and its top level is an object; an array or a bare number fails.
// The parser's error text is discarded, since callers simply ignore a message they cannot read.
bool ParseMessage(std::string_view message, Json::JsonValue& root)
{
    std::wstring error;
    return Json::ParseJson(std::string(message), root, error, kMessageLimit) && root.ObjectValue() != nullptr;
}

} // namespace

// The caller must hold stateMutex, because rooms and participants are read here without locking. A
// missing or inactive room, an unknown participant and a disconnected one all give false.
bool GuestSession::HasAdmittedParticipantLocked(std::wstring_view roomId, std::wstring_view participantId) const
{
    const auto room = std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
    if (room == rooms.end() || !room->active)
    {
        return false;
    }
    const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
        return p.roomId == roomId && p.id == participantId;
    });
    if (participant == participants.end() || !participant->connected)
    {
        return false;
    }
    const auto stage = static_cast<std::uint32_t>(participant->stage);
    // Tests the enum's numeric value: 2, 3 and 4 count as admitted, 1 and 5 do not. Renumbering
    // GuestParticipantStage therefore changes who may use the channel.
    return stage >= 2 && stage <= 4;
}

// Stores the name and headline a guest presents for itself. Text is normalized before stateMutex
// is taken, and an unusable name is skipped rather than reported, so the call can succeed without
// changing anything.
GuestResult GuestSession::ApplyAuthenticatedParticipantIdentity(std::wstring_view givenRoomId,
                                                                std::wstring_view givenParticipantId,
                                                                std::wstring_view displayName, std::wstring_view headline)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    const std::wstring name = NormalizeGuestDisplayName(displayName);
    const std::wstring line = NormalizeGuestHeadline(headline);
    if (roomId.empty() || participantId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.81f53a254c9581ef");
    }
    std::lock_guard state(stateMutex);
    const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
        return p.roomId == roomId && p.id == participantId;
    });
    if (participant == participants.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.060c13af96b1");
    }
    bool changed = false;
    // An empty name, or one resembling the participant's id or stream id, leaves the earlier name
    // in place.
    if (!name.empty() && !IsLikelyInternalGuestDisplayName(name, participant->id, ResolveGuestStreamId(*participant)) &&
        name != participant->name)
    {
        participant->name = name;
        changed = true;
    }
    // Unlike the name, an empty headline is accepted and clears the stored one.
    if (line != participant->headline)
    {
        participant->headline = line;
        changed = true;
    }
    // One step even when both fields changed, and none when a guest repeats the same identity.
    if (changed)
    {
        ++revision;
    }
    return GuestOk();
}

void GuestSession::ProcessQueuedWebRtcDataMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                  std::wstring_view roomId, std::wstring_view participantId,
                                                  std::uint64_t peerToken, std::string_view text)
{
    {
        // Held only for this check. The collaboration handler locks stateMutex again itself and
        // repeats the test, since the runtime may be replaced in between.
        std::lock_guard state(stateMutex);
        const bool roomKnown =
            std::any_of(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (!runtime || runtime->destroyed.load() || runtime != activeRuntime || !roomKnown)
        {
            return;
        }
    }
    if (!IsCurrentNativePeerIdentity(runtime, participantId, peerToken) || text.empty())
    {
        return;
    }
    static constexpr std::array<std::string_view, 1> kType{"type"};
    // A missing type becomes an empty string and matches no type below, yet the message can still
    // be recognized by the keys it carries.
    const std::string type = ReadJsonString(text, kType).value_or("");
    // These types are matched exactly and return before the key tests, so a chat message that
    // happens to contain a candidate or description field is not taken for signaling.
    for (const std::string_view collaboration : {"orvexGuestAlpha", "orvexGuestAlphaOff", "orvexGuestScreen",
                                                 "orvexGuestFeatures", "orvexGuestChat", "orvexGuestChatAck"})
    {
        if (type == collaboration)
        {
            HandleGuestCollaborationMessage(runtime, participantId, peerToken, type, text);
            return;
        }
    }
    if (type == "orvexGuestComments")
    {
        return;
    }
    static constexpr std::array<std::string_view, 1> kDescription{"description"};
    static constexpr std::array<std::string_view, 1> kCandidate{"candidate"};
    static constexpr std::array<std::string_view, 1> kCandidates{"candidates"};
    static constexpr std::array<std::string_view, 1> kKind{"kind"};
    static constexpr std::array<std::string_view, 1> kBridge{"orvexBridgeDebug"};
    GuestResult handled;
    // Signaling is recognized by its keys, and the order decides: a message with both description
    // and candidate is handled as an offer.
    if (ReadJsonObject(text, kDescription))
    {
        handled = HandleSigraOffer(runtime, *this, text, true, participantId, peerToken);
    }
    else if (ReadJsonObject(text, kCandidate) || ReadJsonString(text, kCandidate) || ReadJsonArray(text, kCandidates))
    {
        handled = HandleSigraIce(runtime, *this, text, participantId, peerToken);
    }
    else if (IsSigraLeaveSignal(text))
    {
        handled = HandleSigraLeave(runtime, *this, text, participantId, peerToken);
    }
    else if (EqualsAsciiIgnoreCase(type, "orvexBridgeDebug") ||
             EqualsAsciiIgnoreCase(ReadJsonString(text, kKind).value_or(""), "orvexBridgeDebug") ||
             ReadJsonString(text, kBridge))
    {
        HandleSigraBridgeDebug(runtime, participantId, peerToken, text);
    }
    else if (type == "orvexGuestIdentity")
    {
        handled = HandleAuthenticatedGuestIdentity(runtime, *this, participantId, peerToken, text);
    }
    // NotFound leaves the dependency message alone; any other failure replaces it.
    if (handled.Failed() && handled.code != GuestErrorCode::NotFound)
    {
        UpdateDependencyMessage(handled.message, handled.detail);
    }
}

// An empty participantId addresses every admitted peer of the room; otherwise the message goes to
// that one participant.
GuestResult GuestSession::SendPrivateMessage(std::wstring_view roomId, std::wstring_view participantId,
                                             std::wstring_view givenText)
{
    const std::wstring text = TrimGuestText(givenText);
    const std::string utf8 = WideToUtf8Text(text);
    // The limit counts UTF-8 bytes after trimming, not characters: 2000 ASCII letters fit, but 667
    // three-byte characters make 2001 bytes and are refused.
    if (utf8.empty() || utf8.size() > 2000)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"guest.private.invalidMessage");
    }
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        runtime = activeRuntime;
    }
    if (!runtime || runtime->roomId != roomId)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.private.disconnected");
    }
    // Stays held in shared mode until return, covering each use of runtime->engine in
    // SendPrivateMessageTo, which does not take the gate itself.
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    const std::string escaped = JsonEscape(utf8);
    if (!participantId.empty())
    {
        return SendPrivateMessageTo(runtime, SnapshotPeerCallTarget(runtime, participantId), roomId, text, escaped);
    }
    std::vector<std::shared_ptr<PeerEntry>> targets;
    {
        // Recipients are only collected under the state mutexes. Sending waits until they are
        // released, because SendPrivateMessageTo takes the peer's lock first and these mutexes
        // after it. The shared pointers keep the entries alive meanwhile.
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        if (runtime == activeRuntime)
        {
            for (const auto& [id, state] : runtime->peerSignaling)
            {
                if (state.peer && PeerCallTargetMatchesLocked(*runtime, *state.peer) &&
                    HasAdmittedParticipantLocked(roomId, state.peer->participantId))
                {
                    targets.push_back(state.peer);
                }
            }
        }
    }
    if (targets.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.private.noRecipients");
    }
    std::size_t delivered = 0;
    for (const auto& target : targets)
    {
        // A failed recipient does not stop the rest. Every recipient gets its own message id and
        // row, so each acknowledgement marks one row.
        delivered += SendPrivateMessageTo(runtime, target, roomId, text, escaped).Succeeded() ? 1 : 0;
    }
    // With three targets, three deliveries succeed, one or two give the partial message, and none
    // gives the retry message. A peer whose handshake is unfinished counts as a failure.
    if (delivered == targets.size())
    {
        return GuestOk();
    }
    return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable,
                                    delivered > 0 ? L"guest.private.partial" : L"guest.private.retry");
}

// Records the message, sends it, and removes the record if sending fails. The caller holds the
// bridge gate and passes the JSON-escaped UTF-8 form of text as escaped.
GuestResult GuestSession::SendPrivateMessageTo(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                               const std::shared_ptr<PeerEntry>& target, std::wstring_view roomId,
                                               const std::wstring& text, const std::string& escaped)
{
    if (!target)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.private.recipientUnavailable");
    }
    // Held until return, so a features message handled at the same time cannot change
    // dataChannelReady between this test and the send.
    std::lock_guard entryLock(target->lock);
    if (!target->dataChannelReady)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"guest.private.connectionPending");
    }
    std::wstring id;
    if (!Core::Platform::TryCreateRandomIdentifier(L"host", id))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"guest.private.sendFailed");
    }
    const std::string json = R"({"type":"orvexGuestChat","id":")" + WideToUtf8Text(id) + R"(","text":")" + escaped + "\"}";
    {
        // The target was picked under an earlier lock, so the peer may have been replaced or lost
        // admission since; both are checked again before a row is written.
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
            !HasAdmittedParticipantLocked(roomId, target->participantId))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"guest.private.recipientLeft");
        }
        // Drops rows from this participant's other connections. Acknowledgements are matched by
        // peer token, so those rows could no longer be confirmed.
        std::erase_if(privateMessages, [&](const GuestPrivateMessage& m) {
            return m.roomId == roomId && m.participantId == target->participantId && m.peerToken != target->peerToken;
        });
        // The two flags are outgoing and acknowledged. The second turns true when the guest's
        // orvexGuestChatAck arrives with this id.
        privateMessages.push_back(GuestPrivateMessage{std::wstring(roomId), target->participantId, id, text,
                                                      target->peerToken, true, false});
        ++revision;
    }
    const auto sendData = runtime->engine->Api().sendDataMessage;
    // Runs without the state mutexes. A missing entry point yields -99, which takes the same path
    // as any other nonzero result.
    const std::int32_t result = sendData != nullptr ? sendData(target->peerHandle, json.c_str()) : -99;
    std::lock_guard state(stateMutex);
    if (result != 0)
    {
        // Takes back the row added above. The revision moves again because the row was visible to
        // readers while the send ran.
        std::erase_if(privateMessages, [&](const GuestPrivateMessage& m) { return m.messageId == id; });
        ++revision;
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"guest.private.deliveryFailed");
    }
    // Trimming waits for a successful send, so a failed one never pushes out an older message. The
    // limit covers the whole list, not each participant, and the oldest rows go first.
    if (privateMessages.size() > kMaximumPrivateMessages)
    {
        privateMessages.erase(privateMessages.begin(),
                              privateMessages.begin() + static_cast<std::ptrdiff_t>(privateMessages.size() -
                                                                                    kMaximumPrivateMessages));
        ++revision;
    }
    return GuestOk();
}

// Handles the collaboration types for one peer. The entry lock is held for the whole call, so
// messages from the same peer are processed one at a time and do not overlap a private message
// being sent to it.
void GuestSession::HandleGuestCollaborationMessage(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                   std::wstring_view participantId, std::uint64_t peerToken,
                                                   std::string_view type, std::string_view message)
{
    if (!runtime || message.size() > kMessageLimit)
    {
        return;
    }
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    const std::shared_ptr<PeerEntry> target = SnapshotPeerCallTarget(runtime, participantId);
    // A participant id can pass to a newer connection; the token tells the two apart, and a
    // message from the old one is dropped.
    if (!target || target->peerToken != peerToken)
    {
        return;
    }
    std::lock_guard entryLock(target->lock);
    const std::wstring roomId = runtime->roomId;
    // Reports currency and admission separately, because a current guest who is not yet admitted
    // must still get an answer to its features message.
    const auto check = [&](bool& admitted) {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        const bool current = runtime == activeRuntime && PeerCallTargetMatchesLocked(*runtime, *target);
        admitted = current && HasAdmittedParticipantLocked(roomId, participantId);
        return current;
    };
    bool admitted = false;
    if (!check(admitted))
    {
        return;
    }
    // Returns 0 when the message was sent. Call it with the state mutexes released.
    const auto send = [&](const std::string& text) {
        const auto sendData = runtime->engine->Api().sendDataMessage;
        return sendData != nullptr ? sendData(target->peerHandle, text.c_str()) : -99;
    };

    if (type == "orvexGuestFeatures")
    {
        if (admitted)
        {
            // An admitted guest learns its stage first, once per change of stage.
            std::string presence;
            GuestParticipantStage stage = GuestParticipantStage::Waiting;
            {
                std::scoped_lock both(runtime->stateMutex, stateMutex);
                const auto participant =
                    std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
                        return p.roomId == roomId && p.id == participantId;
                    });
                if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
                    participant == participants.end())
                {
                    return;
                }
                stage = participant->stage;
                // If stage 2 was already sent, another features message at stage 2 sends no
                // presence, while a move to stage 3 does.
                if (!target->presenceSent || stage != target->lastPresenceStage)
                {
                    GuestWebRtcRuntime::PeerSignalingState state;
                    state.participantId = participantId;
                    if (const auto entry = runtime->peerSignaling.find(std::wstring(participantId));
                        entry != runtime->peerSignaling.end())
                    {
                        state = entry->second;
                    }
                    presence = CreateGuestControlEnvelope(roomId, participantId, state, "orvex.guest.setPresence",
                                                          CreatePresencePayload(stage));
                }
            }
            // Remembered only after a successful send, so a failed one is tried again at the next
            // features message.
            if (!presence.empty() && send(presence) == 0)
            {
                target->lastPresenceStage = stage;
                target->presenceSent = true;
            }
        }
        else
        {
            // Makes a later admission announce the stage again, even if it equals the last one
            // sent.
            target->presenceSent = false;
        }
        const std::string reply =
            admitted ? R"({"type":"orvexGuestFeatures","available":true,"screen":true,"comments":true,"packedAlpha":1})"
                     : R"({"type":"orvexGuestFeatures","available":false})";
        const bool sent = send(reply) == 0;
        // Opens the channel only if the guest was actually told so. It also closes it again for a
        // guest who has lost admission.
        target->dataChannelReady = admitted && sent;
        const bool commentsBefore = target->commentsEnabled;
        bool comments = false;
        Json::JsonValue root;
        // Comments default to off: a failed reply, unreadable JSON, or a missing or non-boolean
        // value all disable them.
        if (sent && admitted && ParseMessage(message, root))
        {
            if (const bool* value = Json::JsonBoolean(Json::JsonFind(&root, "comments")))
            {
                comments = *value;
            }
        }
        target->commentsEnabled = comments;
        if (comments)
        {
            // Only a change from off to on restarts delivery. A repeated request keeps the
            // delivery state and just flushes.
            if (!commentsBefore)
            {
                // The guest starts over: a reset, then every row.
                target->commentDelivery.resetRequired = true;
                target->lastDeliveredRows.reset();
            }
            FlushViewerComments(runtime, participantId, peerToken);
        }
        return;
    }
    // From here on, a message needs both present admission and a completed features handshake;
    // otherwise it is dropped without a reply.
    if (!admitted || !target->dataChannelReady)
    {
        return;
    }
    if (type == "orvexGuestAlphaOff")
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        if (runtime == activeRuntime && PeerCallTargetMatchesLocked(*runtime, *target))
        {
            target->packedAlpha = false;
        }
        return;
    }
    if (type == "orvexGuestAlpha")
    {
        Json::JsonValue root;
        if (!ParseMessage(message, root))
        {
            return;
        }
        const std::optional<double> width = ReadNumber(root, "width");
        const std::optional<double> height = ReadNumber(root, "height");
        // Width must be a multiple of 4 from 4 to 3840, height an even number from 2 to 3840. So
        // 1280 by 720 passes, while 1282 leaves remainder 2 and fails. Fractions such as 640.5
        // fail as well, which makes the casts below exact.
        if (!width || !height || *width < 4 || *width > 3840 || std::fmod(*width, 4.0) != 0.0 || *height < 2 || *height > 3840 ||
            std::fmod(*height, 2.0) != 0.0)
        {
            return;
        }
        {
            // The earlier check released these mutexes, so it is repeated here. Size and flag
            // change in one locked step, so a reader holding either mutex never sees packedAlpha
            // with a half-updated size.
            std::scoped_lock both(runtime->stateMutex, stateMutex);
            if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
                !HasAdmittedParticipantLocked(roomId, participantId))
            {
                return;
            }
            target->alphaWidth = static_cast<std::uint32_t>(*width);
            target->alphaHeight = static_cast<std::uint32_t>(*height);
            target->packedAlpha = true;
        }
        send(R"({"type":"orvexGuestAlphaAck","width":)" + std::to_string(target->alphaWidth) + R"(,"height":)" +
             std::to_string(target->alphaHeight) + "}");
        return;
    }
    if (type == "orvexGuestScreen")
    {
        HandleGuestScreenAnnouncement(runtime, target, participantId, message);
        return;
    }
    if (type == "orvexGuestChat" || type == "orvexGuestChatAck")
    {
        const bool acknowledgement = type == "orvexGuestChatAck";
        Json::JsonValue root;
        if (!ParseMessage(message, root))
        {
            return;
        }
        const std::string* id = Json::JsonString(Json::JsonFind(&root, "id"));
        if (id == nullptr || !IsMessageId(*id))
        {
            return;
        }
        std::wstring text;
        if (!acknowledgement)
        {
            const std::string* body = Json::JsonString(Json::JsonFind(&root, "text"));
            // Same 2000-byte limit as for the host's messages, measured here before trimming.
            if (body == nullptr || body->empty() || body->size() > 2000 || body->find('\0') != std::string::npos)
            {
                return;
            }
            text = Utf8ToWideText(*body);
            // Trimming only tests for blank text; the stored row keeps the guest's surrounding
            // spaces.
            if (TrimGuestText(text).empty())
            {
                return;
            }
        }
        const std::wstring messageId = Utf8ToWideText(*id);
        {
            std::scoped_lock both(runtime->stateMutex, stateMutex);
            if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
                !HasAdmittedParticipantLocked(roomId, participantId))
            {
                return;
            }
            std::erase_if(privateMessages, [&](const GuestPrivateMessage& m) {
                return m.roomId == roomId && m.participantId == participantId && m.peerToken != peerToken;
            });
            // An acknowledgement looks for a row the host sent, a chat message for one already
            // received. The direction test keeps equal ids on the two sides from being confused.
            const auto found = std::find_if(privateMessages.begin(), privateMessages.end(), [&](const GuestPrivateMessage& m) {
                return m.peerToken == peerToken && m.messageId == messageId && m.outgoing == acknowledgement;
            });
            if (acknowledgement)
            {
                // A repeated or unknown acknowledgement changes nothing and leaves the revision
                // alone.
                if (found != privateMessages.end() && !found->acknowledged)
                {
                    found->acknowledged = true;
                    ++revision;
                }
                return;
            }
            // A resent id adds no second row and the first text stays, but the acknowledgement
            // below still goes out, so a guest that missed the first one gets another.
            if (found == privateMessages.end())
            {
                // Makes room before adding, by dropping the oldest row of the whole list,
                // whichever participant it belongs to.
                if (privateMessages.size() >= kMaximumPrivateMessages)
                {
                    privateMessages.erase(privateMessages.begin());
                }
                privateMessages.push_back(GuestPrivateMessage{roomId, std::wstring(participantId), messageId, text,
                                                              peerToken, false, true});
                ++revision;
            }
        }
        send(R"({"type":"orvexGuestChatAck","id":")" + *id + R"("})");
    }
}

} // namespace Orvex::Native::Guest
