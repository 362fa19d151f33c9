/*
 * Moves a stage or switch change from the session's records out to the guest's peer. A call finds
 * the participant under the session's stateMutex, copies out what it needs, and talks to the sinks
 * and the engine once that lock is released. Engine calls made here take the runtime's lifetime
 * gate shared, then the peer's own lock, then the runtime's stateMutex briefly to check that the
 * peer is still the current one; new code has to keep that order. A stage is stored before the
 * guest is told, while an audio or video switch is stored after the engine step has succeeded.
 */
#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignalingJson.h"

#include <algorithm>
#include <shared_mutex>

// The host's live controls of a guest: stage and media commands sent over the guest's
// data channel in the control envelope, the peer's media policy, and the request that
// every guest of a room unmute.
namespace Orvex::Native::Guest
{

namespace
{

using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

// Writes the comma first, so the object must already hold a member; CreateGuestControlEnvelope
// meets this by opening with messageType. The value is escaped but the name is not, so names have
// to be plain literals.
void AppendString(std::string& out, std::string_view name, std::string_view value)
{
    out += ",\"";
    out += name;
    out += "\":\"";
    out += JsonEscape(value);
    out += '"';
}

} // namespace

// Builds the envelope text by appending members in a fixed order. peerId, displayName and
// correlationId are left out when the state has no value for them, while streamId is written even
// then. A default PeerSignalingState is therefore enough to address a guest that has no signalling
// entry.
std::string CreateGuestControlEnvelope(std::wstring_view roomId, std::wstring_view guestKey,
                                       const PeerSignalingState& state, std::string_view command,
                                       std::string_view payloadJson)
{
    std::string out = "{\"messageType\":6";
    AppendString(out, "roomId", WideToUtf8Text(roomId));
    const std::string key = WideToUtf8Text(guestKey);
    // The same key goes out under two names, converted once so that the two cannot differ.
    AppendString(out, "guestKey", key);
    AppendString(out, "orvexGuestKey", key);
    if (!state.peerUuid.empty())
    {
        AppendString(out, "peerId", WideToUtf8Text(state.peerUuid));
    }
    // Without a stream id from signalling, the id is derived from the guest key, so the member is
    // present in both cases.
    AppendString(out, "streamId",
                 WideToUtf8Text(state.streamId.empty() ? BuildGuestStreamId(guestKey) : state.streamId));
    if (!state.displayLabel.empty())
    {
        AppendString(out, "displayName", WideToUtf8Text(state.displayLabel));
    }
    if (!state.signalingSession.empty())
    {
        AppendString(out, "correlationId", WideToUtf8Text(state.signalingSession));
    }
    AppendString(out, "command", command);
    // The payload goes in as a string, not as a nested object, so the receiver has to parse it a
    // second time to reach a member such as audioEnabled.
    AppendString(out, "payloadJson", payloadJson);
    out += '}';
    return out;
}

// Maps a stage to a row of words and writes them as one object. Stage 4, for example, gives
// OnScreen for participantState and presenceState, on_screen for orvexState, and hd for both
// orvexRouting and routingProfile. The words go in unescaped, which holds as long as the rows
// contain no quotes or backslashes.
std::string CreatePresencePayload(GuestParticipantStage stage)
{
    struct Row
    {
        const char* participant;
        const char* presence;
        const char* state;
        const char* routing;
        const char* reason;
    };
    // The row that stays in place when no case names the stage: 0, 3 and values above 6 end as
    // Backstage with low_bitrate routing.
    Row row{"Backstage", "Backstage", "backstage", "low_bitrate", nullptr};
    switch (static_cast<std::uint32_t>(stage))
    {
    // A waiting or joined guest still has the presence Backstage. What tells these two from a
    // backstage guest is participantState, orvexState and the name_only routing.
    case 1: row = {"Waiting", "Backstage", "waiting", "name_only", nullptr}; break;
    case 2: row = {"Joined", "Backstage", "active", "name_only", nullptr}; break;
    case 4: row = {"OnScreen", "OnScreen", "on_screen", "hd", nullptr}; break;
    case 5: row = {"Removed", "Removed", "removed", "paused", "removed"}; break;
    case 6: row = {"Disconnected", "Disconnected", "disconnected", "paused", "disconnected"}; break;
    default: break;
    }
    std::string out = std::string("{\"participantState\":\"") + row.participant + "\",\"presenceState\":\"" +
                      row.presence + "\",\"orvexState\":\"" + row.state + "\",\"orvexRouting\":\"" + row.routing +
                      "\",\"routingProfile\":\"" + row.routing + "\"";
    // Rows 5 and 6 carry a reason; for the other stages the member is absent rather than null.
    if (row.reason != nullptr)
    {
        out += std::string(",\"reason\":\"") + row.reason + "\"";
    }
    out += '}';
    return out;
}

// Joins the text without escaping the name, so callers pass literals: audioEnabled with false
// gives {"audioEnabled":false}.
std::string CreateBooleanPayload(std::string_view name, bool value)
{
    return "{\"" + std::string(name) + "\":" + (value ? "true" : "false") + "}";
}

// Sends one command to the guest's current peer. Missing arguments, a guest without a peer and a
// peer replaced on the way count as success, because there is then nobody to tell; callers need
// not ask first whether the guest is connected. A failure is returned when the engine answers the
// send with a code other than 0 or -7.
GuestResult SendGuestControlCommand(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view roomId,
                                    std::wstring_view participantId, std::string_view command,
                                    std::string_view payloadJson)
{
    if (!runtime || roomId.empty() || participantId.empty() || command.empty() || payloadJson.empty())
    {
        return GuestOk();
    }
    // Held until the send returns, so the lookup of the peer and the engine call on its handle
    // fall under one hold of the gate.
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    const std::shared_ptr<PeerEntry> target = SnapshotPeerCallTarget(runtime, participantId);
    const auto sendCommand = runtime->engine ? runtime->engine->Api().sendDataChannelCommand : nullptr;
    if (!target || sendCommand == nullptr)
    {
        return GuestOk();
    }
    // The signalling entry is copied under the lock and the envelope is built from the copy, so
    // text conversion and escaping do not hold up other users of the runtime's stateMutex.
    PeerSignalingState state;
    {
        std::lock_guard lock(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *target))
        {
            return GuestOk();
        }
        const auto entry = runtime->peerSignaling.find(std::wstring(participantId));
        if (entry != runtime->peerSignaling.end())
        {
            state = entry->second;
        }
        else
        {
            state.participantId = participantId;
        }
    }
    const std::string envelope = CreateGuestControlEnvelope(roomId, participantId, state, command, payloadJson);
    // The peer may be replaced during the wait for its lock, which is why the match is tested
    // again under it. stateMutex is released before the send, while the peer's lock stays held so
    // that the engine calls made here on one peer do not overlap.
    std::lock_guard entryLock(target->lock);
    {
        std::lock_guard lock(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *target))
        {
            return GuestOk();
        }
    }
    const std::int32_t result = sendCommand(target->peerHandle, envelope.c_str());
    // -7 is tolerated: AskAllParticipantsToUnmute treats the same code as a closed channel and
    // goes on to the next guest.
    if (result == 0 || result == -7)
    {
        return GuestOk();
    }
    return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.4625127bed8182ad");
}

// Gives the engine the size, frame rate and bitrate wanted from one peer. A guest without a peer
// is a success while the runtime lives, but a failure once it is destroyed. The audio and video
// switches are not part of this; SetParticipantMediaState sends them as commands.
GuestResult ApplyWebRtcMediaState(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::wstring_view participantId,
                                  const GuestMediaTarget& target)
{
    if (!runtime || participantId.empty())
    {
        return GuestOk();
    }
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    const std::shared_ptr<PeerEntry> peer = SnapshotPeerCallTarget(runtime, participantId);
    if (!peer)
    {
        return runtime->destroyed.load() ? MakeLocalizedGuestResult(GuestErrorCode::OperationFailed,
                                                                    L"native.GuestSession.2607aa780a3b", std::wstring(participantId))
                                         : GuestOk();
    }
    std::lock_guard entryLock(peer->lock);
    {
        // Tested after the peer's lock was obtained, since the snapshot may have gone stale during
        // the wait.
        std::lock_guard lock(runtime->stateMutex);
        if (!PeerCallTargetMatchesLocked(*runtime, *peer))
        {
            return GuestOk();
        }
    }
    // Receiving stays on for both kinds whatever the guest's switches say, so turning a switch off
    // does not stop reception through this policy. The structure carries its own size, which has
    // to be set before the call.
    OrvexGuestWebRtcMediaPolicy policy{};
    policy.size = sizeof(OrvexGuestWebRtcMediaPolicy);
    policy.receiveAudio = 1;
    policy.receiveVideo = 1;
    policy.targetBitrate = target.bitrateKbps;
    policy.targetWidth = target.width;
    policy.targetHeight = target.height;
    policy.targetFrameRate = target.frameRate;
    const std::int32_t result = runtime->engine->Api().setPeerMediaPolicy(peer->peerHandle, &policy);
    return result == 0 ? GuestOk() : WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed);
}

// A removal is prepared before it goes through ChangeParticipantStage; the other stages go there
// directly. The preparation records the peer's uuid as retired and clears the readmission flag,
// and it has to come before the shared code removes the peer.
GuestResult GuestSession::SetParticipantStage(std::wstring_view roomId, std::wstring_view participantId,
                                              GuestParticipantStage stage)
{
    if (stage != GuestParticipantStage::Removed)
    {
        return ChangeParticipantStage(roomId, participantId, stage, nullptr);
    }
    std::lock_guard lifecycle(lifecycleMutex);
    const std::shared_ptr<GuestWebRtcRuntime> runtime = ActiveRuntime();
    const std::wstring id = TrimGuestText(participantId);
    const std::wstring room = TrimGuestText(roomId);
    if (runtime && room == runtime->roomId)
    {
        // Taken ahead of both state mutexes and held through the stage change below, so another
        // holder of this participant's lock cannot come between retiring the uuid and the removal.
        std::lock_guard stripe(runtime->ParticipantLock(id));
        {
            // scoped_lock takes the two mutexes without deadlock whatever order others use. The
            // block has to close before ChangeParticipantStage, which locks stateMutex itself.
            std::scoped_lock both(stateMutex, runtime->stateMutex);
            const auto found = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
                return p.roomId == room && p.id == id;
            });
            // A second removal ends here, so it does not retire the uuid that signalling holds by
            // then.
            if (found != participants.end() && found->stage == GuestParticipantStage::Removed)
            {
                return GuestOk();
            }
            if (const auto entry = runtime->peerSignaling.find(id); entry != runtime->peerSignaling.end())
            {
                entry->second.readmittedAfterRemoval = false;
                if (!entry->second.peerUuid.empty())
                {
                    runtime->retiredPeerUuids[id].insert(entry->second.peerUuid);
                }
            }
        }
        return ChangeParticipantStage(roomId, participantId, stage, nullptr);
    }
    // Without a runtime for this room there is no signalling entry to prepare, but the stored
    // stage still changes.
    return ChangeParticipantStage(roomId, participantId, stage, nullptr);
}

// Stores a stage and carries it out. A null reporter means the host asked: the guest is sent a
// command and, when leaving, loses its peer. A reporter is a runtime telling of its own guest: its
// word counts while it is the active runtime and the participant is not removed, and nothing is
// sent back. The steps run as store, update the sinks, send, remove the peer.
GuestResult GuestSession::ChangeParticipantStage(std::wstring_view givenRoomId, std::wstring_view givenParticipantId,
                                                 GuestParticipantStage stage,
                                                 const std::shared_ptr<GuestWebRtcRuntime>& reporter)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    if (roomId.empty() || participantId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.675e3bc43656391b");
    }
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    std::vector<std::shared_ptr<GuestMediaSinkRegistration>> registrations;
    bool audioEnabled = false;
    bool coordinated = false;
    {
        std::lock_guard state(stateMutex);
        const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
            return p.roomId == roomId && p.id == participantId;
        });
        if (participant == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.f42a758bfe6e", participantId);
        }
        const bool removed = participant->stage == GuestParticipantStage::Removed;
        if (reporter && (reporter != activeRuntime || removed))
        {
            return GuestOk();
        }
        // Removed is final for the host's calls: removing again succeeds without a change, and
        // another stage is refused.
        if (!reporter && removed)
        {
            return stage == GuestParticipantStage::Removed
                       ? GuestOk()
                       : MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"guest.private.send.disconnected");
        }
        const auto active = [](GuestParticipantStage s) {
            const auto value = static_cast<std::uint32_t>(s);
            return value >= 1 && value <= 4;
        };
        // previousStage remembers the last stage from 1 to 4. OnScreen (4) followed by
        // Disconnected (6) stores 4; a repeated Disconnected finds 6, which is not active, and
        // keeps the 4. Backstage is the fallback when neither value is in range.
        if (stage == GuestParticipantStage::Disconnected)
        {
            participant->previousStage = active(participant->stage)       ? participant->stage
                                         : active(participant->previousStage) ? participant->previousStage
                                                                              : GuestParticipantStage::Backstage;
        }
        else
        {
            // Outside a disconnect it follows the new stage, except that a stage outside 1 to 4,
            // such as Removed, leaves Backstage.
            participant->previousStage = active(stage) ? stage : GuestParticipantStage::Backstage;
        }
        const bool stageChanged = participant->stage != stage;
        participant->stage = stage;
        runtime = activeRuntime;
        const bool wasConnected = participant->connected;
        // connected is cleared here and not set anywhere in this function, so the callback further
        // down can report only a loss.
        if (stage == GuestParticipantStage::Removed || stage == GuestParticipantStage::Disconnected)
        {
            participant->connected = false;
        }
        audioEnabled = participant->audioEnabled;
        PruneLiveControlsLocked();
        coordinated = coordinatedRoomId == roomId && coordinatedParticipantId == participantId;
        registrations = mediaSinkRegistrations;
        ++revision;
        // Both callbacks run with stateMutex held, so they must not call session methods that take
        // it.
        if (participant->connected != wasConnected && config.participantConnectionChanged)
        {
            config.participantConnectionChanged(participant->connected);
        }
        if (stageChanged && config.participantStageChanged)
        {
            config.participantStageChanged();
        }
    }
    // The registrations were copied under the lock, and the shared pointers keep them alive for
    // this loop even if the session drops them meanwhile.
    for (const auto& registration : registrations)
    {
        UpdateGuestAudioState(registration, roomId, participantId, stage, audioEnabled, coordinated);
    }
    if (reporter)
    {
        return GuestOk();
    }
    const bool leaving = stage == GuestParticipantStage::Removed || stage == GuestParticipantStage::Disconnected;
    // The disconnect command has to go out before RemoveWebRtcPeer, as it travels over the peer
    // which that call takes away. A failed send becomes the dependency message and does not stop
    // the stage change, which is already stored.
    const GuestResult sent = SendGuestControlCommand(runtime, roomId, participantId,
                                                     leaving ? "orvex.guest.disconnect" : "orvex.guest.setPresence",
                                                     CreatePresencePayload(stage));
    if (sent.Failed())
    {
        UpdateDependencyMessage(sent.message, sent.detail);
    }
    return leaving ? RemoveWebRtcPeer(runtime, participantId, 0) : GuestOk();
}

// The runtime's way to disconnect a guest. The peer goes first, and when that fails the stage
// stays as it was. Passing the runtime as reporter keeps ChangeParticipantStage from sending a
// command or removing the peer again. A token of 0 ends the call as a success without any work.
GuestResult GuestSession::DisconnectSignalingParticipant(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                         std::wstring_view participantId, std::uint64_t peerToken)
{
    if (!runtime || peerToken == 0)
    {
        return GuestOk();
    }
    if (GuestResult removed = RemoveWebRtcPeer(runtime, participantId, peerToken); removed.Failed())
    {
        return removed;
    }
    return ChangeParticipantStage(runtime->roomId, participantId, GuestParticipantStage::Disconnected, runtime);
}

// An option without a value keeps the stored switch. The work has three parts: read the records
// under stateMutex, apply the policy and send the commands without it, then find the participant
// again and store. A speaker change alone skips the middle part, so no engine call or command
// results from it.
GuestResult GuestSession::SetParticipantMediaState(std::wstring_view givenRoomId, std::wstring_view givenParticipantId,
                                                   std::optional<bool> audio, std::optional<bool> video,
                                                   std::optional<bool> speaker)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    if (roomId.empty() || participantId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.56424ff5d3f2ad48");
    }
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    GuestMediaTarget target;
    bool audioValue = false;
    bool videoValue = false;
    {
        std::lock_guard state(stateMutex);
        const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
            return p.roomId == roomId && p.id == participantId;
        });
        if (participant == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.1fa4fa057f3f", participantId);
        }
        const auto room = std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (room == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.aeb37be394239e86", roomId);
        }
        runtime = activeRuntime;
        // Depends on the room's video settings and the guest's fourK flag, not on the switches, so
        // the same target is applied whichever switch changes.
        target = ResolveGuestCaptureTarget(room->Video(), participant->fourK);
        audioValue = audio.value_or(participant->audioEnabled);
        videoValue = video.value_or(participant->videoEnabled);
    }
    if (audio || video)
    {
        // A refused policy ends the call with the stored switches untouched and no command sent.
        if (GuestResult applied = ApplyWebRtcMediaState(runtime, participantId, target); applied.Failed())
        {
            return applied;
        }
        // A command that fails is reported as the dependency message, while the switch is still
        // stored. Commands go out even if the value equals the stored one, because that comparison
        // comes later.
        const auto tell = [&](const char* command, const char* name, bool value) {
            const GuestResult sent =
                SendGuestControlCommand(runtime, roomId, participantId, command, CreateBooleanPayload(name, value));
            if (sent.Failed())
            {
                UpdateDependencyMessage(sent.message, sent.detail);
            }
        };
        if (audio)
        {
            tell("orvex.guest.setAudioEnabled", "audioEnabled", audioValue);
        }
        if (video)
        {
            tell("orvex.guest.setVideoEnabled", "videoEnabled", videoValue);
        }
    }
    std::vector<std::shared_ptr<GuestMediaSinkRegistration>> registrations;
    GuestParticipantStage stage = GuestParticipantStage::Waiting;
    bool audioEnabled = false;
    bool coordinated = false;
    {
        std::lock_guard state(stateMutex);
        // Looked up again, since the records may have changed while the lock was free; a guest
        // deleted meanwhile gives NotFound.
        const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
            return p.roomId == roomId && p.id == participantId;
        });
        if (participant == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.259148a9a27b", participantId);
        }
        // Switches the caller left open are read afresh, so a change made by another call in
        // between is kept.
        const bool newAudio = audio.value_or(participant->audioEnabled);
        const bool newVideo = video.value_or(participant->videoEnabled);
        const bool newSpeaker = speaker.value_or(participant->speakerEnabled);
        if (newAudio == participant->audioEnabled && newVideo == participant->videoEnabled &&
            newSpeaker == participant->speakerEnabled)
        {
            return GuestOk();
        }
        participant->audioEnabled = newAudio;
        participant->videoEnabled = newVideo;
        participant->speakerEnabled = newSpeaker;
        stage = participant->stage;
        audioEnabled = newAudio;
        coordinated = coordinatedRoomId == roomId && coordinatedParticipantId == participantId;
        registrations = mediaSinkRegistrations;
        ++revision;
    }
    for (const auto& registration : registrations)
    {
        UpdateGuestAudioState(registration, roomId, participantId, stage, audioEnabled, coordinated);
    }
    return GuestOk();
}

} // namespace Orvex::Native::Guest

namespace Orvex::Native::Guest
{

// Sends the request to the guests' peers as a short object of its own, without the control
// envelope. One delivery is enough for success: results 0, -7, 0 give two delivered and success,
// while -7 throughout gives MediaUnavailable naming the first guest whose channel was closed.
GuestResult GuestSession::AskAllParticipantsToUnmute(std::wstring_view givenRoomId)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    if (roomId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.0eaab652fc90502f");
    }
    std::vector<std::wstring> ids;
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    GuestDependencySnapshot dependencyCopy;
    {
        std::lock_guard state(stateMutex);
        if (std::none_of(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; }))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.7ddf0b38aebd", roomId);
        }
        for (const GuestParticipantRecord& participant : participants)
        {
            // 5 is Removed and 6 is Disconnected, as in CreatePresencePayload; these guests are
            // not asked. The others count even without a live peer, so a room of such guests
            // passes the test for an empty list and fails later as MediaUnavailable.
            const auto stage = static_cast<std::uint32_t>(participant.stage);
            if (participant.roomId == roomId && stage != 5 && stage != 6)
            {
                ids.push_back(participant.id);
            }
        }
        runtime = activeRuntime;
        dependencyCopy = dependency;
    }
    if (ids.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.c3551b2e84307c03", roomId);
    }
    if (!dependencyCopy.available || !runtime)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.9a5669b1881f",
                                        dependencyCopy.message);
    }
    std::vector<std::shared_ptr<GuestWebRtcRuntime::PeerReturnAudioState>> targets;
    {
        // Peers are gathered in one pass under the runtime's lock; a guest without a current peer
        // is left out without an error.
        std::lock_guard lock(runtime->stateMutex);
        if (runtime->destroyed.load() || runtime->session == nullptr)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.e700a8c4faa8f1c7", roomId);
        }
        for (const std::wstring& id : ids)
        {
            const auto entry = runtime->peerSignaling.find(id);
            if (entry != runtime->peerSignaling.end() && entry->second.peer &&
                PeerCallTargetMatchesLocked(*runtime, *entry->second.peer))
            {
                targets.push_back(entry->second.peer);
            }
        }
    }
    const auto sendCommand = runtime->engine->Api().sendDataChannelCommand;
    std::size_t delivered = 0;
    std::wstring firstClosed;
    for (const auto& target : targets)
    {
        // Gate and peer lock are taken anew for each guest and released before the next, so a slow
        // send does not keep the gate for the whole room. The match is tested again because the
        // peer may have been replaced since it was gathered.
        std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
        std::lock_guard entryLock(target->lock);
        {
            std::lock_guard lock(runtime->stateMutex);
            if (!PeerCallTargetMatchesLocked(*runtime, *target))
            {
                continue;
            }
        }
        // A missing engine function is handled like a closed channel, so the call then ends in
        // MediaUnavailable.
        const std::int32_t result = sendCommand != nullptr ? sendCommand(target->peerHandle, R"({"type":"askAllToUnmute"})") : -7;
        if (result == 0)
        {
            ++delivered;
        }
        else if (result == -7)
        {
            if (firstClosed.empty())
            {
                firstClosed = target->participantId;
            }
        }
        else
        {
            // Another code stops the loop at once; guests earlier in the list may already have
            // been asked.
            return WebRtcFailure(runtime->engine.get(), result, GuestErrorCode::OperationFailed);
        }
    }
    if (delivered > 0)
    {
        return GuestOk();
    }
    // With no closed channel noted, for instance when no guest had a peer, the room takes the
    // guest's place in the message detail.
    return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.9bc7e9c0cfcb5a21",
                                    firstClosed.empty() ? roomId : firstClosed);
}

} // namespace Orvex::Native::Guest
