/*
 * Owns the guest configuration and the one runtime that serves the active room. Calls that start,
 * stop or replace a runtime hold lifecycleMutex throughout and take stateMutex inside it for short
 * sections, in that order. They detach the runtime under stateMutex, destroy it with stateMutex
 * released, then lock again to record the outcome. Readers such as Snapshot and the capture
 * methods take stateMutex alone and copy what they need before leaving it. A revision counter,
 * raised with changes of configuration or status, goes out with each snapshot.
 */
#include "runtime/guest/GuestSession.h"

#include "foundation/platform/DynamicModules.h"
#include "runtime/guest/GuestInvite.h"
#include "runtime/guest/GuestRoomRuntime.h"

#include <algorithm>
#include <new>
#include <utility>
#include <system_error>

namespace Orvex::Native::Guest
{

namespace
{

namespace Platform = ::Orvex::Platform::Foundation;

bool Contains(const std::vector<GuestSpotlightTarget>& targets, const GuestSpotlightTarget& target)
{
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

GuestRoomRecord DefaultRoom()
{
    GuestRoomRecord room;
    room.id = std::wstring(kDefaultGuestRoomId);
    room.name = L"Default Room";
    room.roomCode = L"iQmwotVglckebRhqdh";
    return room;
}

} // namespace

// Ends the workers of an active runtime before the session members they can reach are destroyed.
GuestSession::~GuestSession() { Shutdown(); }

// Starting again is a full restart. Shutdown locks lifecycleMutex a second time on this thread, so
// that mutex has to be recursive. The result is a success even when the media library fails its
// check; the reason then appears only in the status.
GuestResult GuestSession::Start(GuestSessionConfig newConfig)
{
    std::lock_guard lifecycle(lifecycleMutex);
    Shutdown();
    std::lock_guard state(stateMutex);
    config = std::move(newConfig);
    // The capture functions move out of config into shared, immutable objects, so a capture call
    // can take a reference under the lock and run the function without it. The members left in
    // config must not be called afterwards.
    returnVideoHook.reset();
    returnAudioHook.reset();
    if (config.captureHostReturnVideoFrame)
    {
        returnVideoHook = std::make_shared<const std::function<GuestHostVideoFrame(GuestReturnFeedKind, std::wstring_view)>>(
            std::move(config.captureHostReturnVideoFrame));
    }
    if (config.captureHostReturnAudioBlock)
    {
        returnAudioHook =
            std::make_shared<const std::function<bool(std::wstring_view, std::wstring_view, GuestHostAudioBlock&)>>(
                std::move(config.captureHostReturnAudioBlock));
    }
    EnsureDefaultRoomLocked();
    // The check builds its path from config.payloadRoot, so config has to be in place before this
    // call.
    dependency = ValidateDependencyLocked();
    if (dependency.available)
    {
        dependency.message = L"Guest media is ready; no room session is active.";
        dependency.detail.clear();
    }
    statusText = dependency.message;
    statusDetail = dependency.detail;
    started = true;
    ++revision;
    return GuestOk();
}

// Runs from both Start and the destructor, so it copes with a session that has no runtime or was
// shut down before. Configured rooms, participants and host inputs are kept for the next Start;
// only their live state is reset.
void GuestSession::Shutdown()
{
    std::lock_guard lifecycle(lifecycleMutex);
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        runtime = std::move(activeRuntime);
        // From here on the capture methods deliver nothing and SetRoomActive refuses to start a
        // room, even while the teardown below is still running.
        started = false;
        presentationEpochValid = false;
        presentedOnScreen.clear();
        privateMessages.clear();
        screenShares.Clear();
        coordinatedRoomId.clear();
        coordinatedParticipantId.clear();
        spotlightTargets.clear();
        pendingSpotlightTargets.clear();
        duzedazuzUziv.reset();
        pendingCardMoves.clear();
        spotlightBatchActive = false;
        for (GuestRoomRecord& room : rooms)
        {
            room.active = false;
        }
    }
    std::vector<std::shared_ptr<GuestMediaSinkRegistration>> registrations;
    {
        std::lock_guard state(stateMutex);
        registrations = std::move(mediaSinkRegistrations);
        mediaSinkRegistrations.clear();
        returnAudioHook.reset();
    }
    // A worker may need stateMutex to finish, so the lock is not held here; one stuck on it would
    // miss its 2 seconds and end the process. The sinks follow only when the workers have been
    // joined.
    DestroyWebRtcRuntime(runtime);
    for (const auto& registration : registrations)
    {
        DeactivateMediaSinkRegistration(registration);
    }
    std::lock_guard state(stateMutex);
    // Done after the teardown, so that nothing a worker recorded before it ended is left behind.
    DisconnectAllParticipantsLocked();
    ++revision;
}

// The list holds one registration for each source id. The same call adds, replaces or removes it,
// depending on what the binding contains; removing an id that is not registered is a success.
GuestResult GuestSession::RegisterMediaSinks(GuestMediaSinkBinding binding)
{
    binding.sourceId = TrimGuestText(binding.sourceId);
    binding.roomId = TrimGuestText(binding.roomId);
    binding.participantId = TrimGuestText(binding.participantId);
    if (binding.sourceId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.0e1458c6ed32f853");
    }
    // A binding that is not for a screen and names no participant, or one with neither sink, means
    // removal. A screen binding may leave the participant empty and still register.
    const bool removal = (!binding.screen && binding.participantId.empty()) ||
                         (binding.videoSink == nullptr && binding.audioSink == nullptr);
    std::shared_ptr<GuestMediaSinkRegistration> old;
    try
    {
        std::shared_ptr<GuestMediaSinkRegistration> created;
        if (!removal)
        {
            // Allocated before the lock is taken and the list touched, so running out of memory
            // here leaves the old registration in use.
            created = std::make_shared<GuestMediaSinkRegistration>(binding);
        }
        std::lock_guard state(stateMutex);
        const auto found = std::find_if(mediaSinkRegistrations.begin(), mediaSinkRegistrations.end(),
                                        [&](const auto& r) { return r->sourceId == binding.sourceId; });
        if (removal)
        {
            if (found != mediaSinkRegistrations.end())
            {
                old = *found;
                mediaSinkRegistrations.erase(found);
                ++revision;
            }
        }
        else
        {
            if (found != mediaSinkRegistrations.end())
            {
                // The new registration takes over the old one's position in the list, and the
                // lookup never finds the source id missing in between.
                old = std::exchange(*found, created);
            }
            else
            {
                mediaSinkRegistrations.push_back(created);
            }
            ++revision;
        }
    }
    catch (const std::bad_alloc&)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.f6f7ebc9d70c8d61");
    }
    // By now the list no longer holds the old registration, so it cannot be picked up there again
    // once deactivated. The lock is released, so the deactivation does not hold up the rest of the
    // session.
    DeactivateMediaSinkRegistration(old);
    return GuestOk();
}

void GuestSession::UnregisterMediaSinks(std::wstring_view givenSourceId)
{
    // Trimming and locking can throw. No exception leaves this method, so cleanup code can call it
    // without handling errors.
    try
    {
        const std::wstring sourceId = TrimGuestText(givenSourceId);
        if (sourceId.empty())
        {
            return;
        }
        std::shared_ptr<GuestMediaSinkRegistration> old;
        {
            std::lock_guard state(stateMutex);
            const auto found = std::find_if(mediaSinkRegistrations.begin(), mediaSinkRegistrations.end(),
                                            [&](const auto& r) { return r->sourceId == sourceId; });
            if (found != mediaSinkRegistrations.end())
            {
                old = *found;
                mediaSinkRegistrations.erase(found);
                ++revision;
            }
        }
        DeactivateMediaSinkRegistration(old);
    }
    catch (...)
    {
    }
}

// An empty frame is returned when the session is stopped, host video is off, no hook is set or the
// hook throws; the caller cannot tell these cases apart.
GuestHostVideoFrame GuestSession::CaptureHostReturnVideoFrame(GuestReturnFeedKind kind, std::wstring_view roomId)
{
    std::shared_ptr<const std::function<GuestHostVideoFrame(GuestReturnFeedKind, std::wstring_view)>> hook;
    {
        std::lock_guard state(stateMutex);
        if (started && hostVideoEnabled)
        {
            // The shared reference keeps the function alive for the whole call, even if Start
            // installs another one meanwhile. Because it runs outside the lock, a slow capture
            // does not block the session.
            hook = returnVideoHook;
        }
    }
    if (!hook)
    {
        return GuestHostVideoFrame{};
    }
    try
    {
        return (*hook)(kind, roomId);
    }
    catch (...)
    {
        return GuestHostVideoFrame{};
    }
}

// Without a hook the block is left untouched, so it may still hold audio from an earlier call. The
// return value decides whether its contents count.
bool GuestSession::CaptureHostReturnAudioBlock(std::wstring_view roomId, std::wstring_view participantId,
                                               GuestHostAudioBlock& block)
{
    std::shared_ptr<const std::function<bool(std::wstring_view, std::wstring_view, GuestHostAudioBlock&)>> hook;
    {
        std::lock_guard state(stateMutex);
        if (started && hostAudioEnabled)
        {
            hook = returnAudioHook;
        }
    }
    if (!hook)
    {
        return false;
    }
    try
    {
        return (*hook)(roomId, participantId, block);
    }
    catch (...)
    {
        // The hook may have filled part of the block before it threw. Flag, count and samples are
        // reset together, so the block does not carry half-written audio next to the error.
        block.result = MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"native.765341139e25668e");
        block.hasData = false;
        block.frameCount = 0;
        block.samples.clear();
        return false;
    }
}

// The caller holds stateMutex, and it stays held during the callback. The callback is called once
// for each participant that was connected; a second run calls it for nobody, because the flag is
// already down.
void GuestSession::DisconnectAllParticipantsLocked()
{
    for (GuestParticipantRecord& participant : participants)
    {
        if (participant.connected && config.participantConnectionChanged)
        {
            config.participantConnectionChanged(false);
        }
        participant.connected = false;
        participant.present = false;
        participant.videoActivity = 0;
        participant.audioActivity = 0;
    }
    PruneScreenSharesLocked();
}

// At most one room is active. Activation detaches the old runtime under stateMutex, destroys it
// without that lock, and leaves creation and publishing to StartRoomRuntime. lifecycleMutex is
// held throughout, so no other start or stop can come between these steps.
GuestResult GuestSession::SetRoomActive(std::wstring_view givenRoomId, bool active)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    if (roomId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.90e8ce048d9a1596");
    }
    std::lock_guard lifecycle(lifecycleMutex);
    std::shared_ptr<GuestWebRtcRuntime> old;
    GuestRoomRecord roomCopy;
    GuestDependencySnapshot dependencyCopy;
    bool audio = false;
    bool video = false;
    {
        std::lock_guard state(stateMutex);
        if (!started)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.GuestSession.b4c471c1dc29");
        }
        const auto room = std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (room == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.0dc247d94cbf", roomId);
        }
        // Activating the room that is already running keeps its runtime and connections; only the
        // flags and the status are set again.
        if (active && activeRuntime && activeRuntime->roomId == roomId)
        {
            for (GuestRoomRecord& each : rooms)
            {
                each.active = each.id == roomId;
            }
            statusText = L"Guest room session is active.";
            statusDetail.clear();
            ++revision;
            return GuestOk();
        }
        // This has to come before the resets below. Otherwise, stopping an inactive room would
        // wipe the coordination and spotlights of another room that is on air.
        if (!active && !room->active)
        {
            return GuestOk();
        }
        coordinatedRoomId.clear();
        coordinatedParticipantId.clear();
        spotlightTargets.clear();
        duzedazuzUziv.reset();
        pendingSpotlightTargets.clear();
        pendingCardMoves.clear();
        spotlightBatchActive = false;
        if (active)
        {
            // The start works on copies, because stateMutex is released before the runtime is
            // built and the rooms can change meanwhile. StartRoomRuntime checks afterwards whether
            // the room is still there.
            roomCopy = *room;
            dependency = ValidateDependencyLocked();
            dependencyCopy = dependency;
            audio = hostAudioEnabled;
            video = hostVideoEnabled;
            old = std::move(activeRuntime);
            // No room counts as active during the switch. StartRoomRuntime raises the flag once
            // the new runtime exists, so after a failed start all rooms stay inactive.
            for (GuestRoomRecord& each : rooms)
            {
                each.active = false;
            }
        }
        else
        {
            room->active = false;
            if (activeRuntime && activeRuntime->roomId == roomId)
            {
                old = std::move(activeRuntime);
            }
            const bool anyActive = std::any_of(rooms.begin(), rooms.end(), [](const GuestRoomRecord& r) { return r.active; });
            if (!anyActive && dependency.available)
            {
                statusText = L"Guest media is ready; no room session is active.";
                statusDetail.clear();
            }
        }
        ++revision;
    }
    // An activation resets the participants even when there was no runtime to destroy. A stop does
    // so only if it took one down.
    if (active || old)
    {
        DestroyWebRtcRuntime(old);
        std::lock_guard state(stateMutex);
        DisconnectAllParticipantsLocked();
        ++revision;
    }
    if (!active)
    {
        std::lock_guard state(stateMutex);
        // Looked up again, since stateMutex was free during the teardown and the rooms or the
        // status may have changed.
        const bool anyActive = std::any_of(rooms.begin(), rooms.end(), [](const GuestRoomRecord& r) { return r.active; });
        if (!anyActive && dependency.available)
        {
            statusText = L"Guest media is ready; no room session is active.";
            statusDetail.clear();
            ++revision;
        }
        return GuestOk();
    }
    if (!dependencyCopy.available)
    {
        std::lock_guard state(stateMutex);
        ++revision;
        return GuestFailure(GuestErrorCode::MediaUnavailable, dependencyCopy.message, dependencyCopy.detail);
    }
    return StartRoomRuntime(roomCopy, dependencyCopy, audio, video, L"native.GuestSession.0d4da27bf9db");
}

// The caller holds lifecycleMutex, has removed the previous runtime and does not hold stateMutex.
// removedKey selects the message returned when the room vanished while its runtime was being
// built.
GuestResult GuestSession::StartRoomRuntime(const GuestRoomRecord& room, const GuestDependencySnapshot& dependencyCopy,
                                           bool audio, bool video, std::wstring_view removedKey)
{
    std::shared_ptr<GuestWebRtcRuntime> created;
    const GuestResult made = CreateWebRtcRuntime(dependencyCopy, room, audio, video, *this, created);
    if (made.Failed())
    {
        std::lock_guard state(stateMutex);
        // A failed creation marks guest media as unavailable. This does not block later attempts,
        // because SetRoomActive and SetHostMediaState repeat the library check before each start.
        dependency.available = false;
        statusText = made.message;
        statusDetail = made.detail;
        ++revision;
        return made;
    }
    {
        std::lock_guard state(stateMutex);
        // Creation ran without stateMutex, so the room may have been removed from the list. In
        // that case the runtime stays unpublished and is destroyed below, once this locked section
        // has ended.
        const bool roomKept =
            std::any_of(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == room.id; });
        if (roomKept)
        {
            for (GuestRoomRecord& each : rooms)
            {
                each.active = each.id == room.id;
            }
            dependency = dependencyCopy;
            statusText = L"Guest room session is active.";
            statusDetail.clear();
            // The runtime is stored before published goes up, so a signalling thread released by
            // the flag can already be matched to the session's active runtime. A thread blocked in
            // an atomic wait also needs the notification; the store alone does not wake it.
            activeRuntime = created;
            created->published.store(true);
            created->published.notify_all();
            ++revision;
            return GuestOk();
        }
    }
    DestroyWebRtcRuntime(created);
    return MakeLocalizedGuestResult(GuestErrorCode::NotFound, removedKey, room.id);
}

// An empty optional keeps the current setting: with both on, false for audio and nothing for video
// gives audio off and video on. The runtime receives the flags at its creation, so a change
// restarts the active room. changed stays true even if that restart fails, because the new
// settings are kept.
GuestResult GuestSession::SetHostMediaState(std::optional<bool> audioEnabled, std::optional<bool> videoEnabled,
                                            bool& changed)
{
    changed = false;
    std::lock_guard lifecycle(lifecycleMutex);
    std::shared_ptr<GuestWebRtcRuntime> old;
    std::optional<GuestRoomRecord> restart;
    GuestDependencySnapshot dependencyCopy;
    bool audio = false;
    bool video = false;
    {
        std::lock_guard state(stateMutex);
        if (!started)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.f348b17ee11d071e");
        }
        audio = audioEnabled.value_or(hostAudioEnabled);
        video = videoEnabled.value_or(hostVideoEnabled);
        if (audio == hostAudioEnabled && video == hostVideoEnabled)
        {
            return GuestOk();
        }
        hostAudioEnabled = audio;
        hostVideoEnabled = video;
        changed = true;
        const auto room = std::find_if(rooms.begin(), rooms.end(), [](const GuestRoomRecord& r) { return r.active; });
        if (room != rooms.end())
        {
            // Copied before the active flags are cleared, since afterwards nothing in the list
            // tells which room has to be started again.
            restart = *room;
            dependency = ValidateDependencyLocked();
            dependencyCopy = dependency;
            old = std::move(activeRuntime);
            for (GuestRoomRecord& each : rooms)
            {
                each.active = false;
            }
        }
        ++revision;
    }
    // With no active room the new flags are only stored, and the next activation uses them.
    if (!restart)
    {
        return GuestOk();
    }
    DestroyWebRtcRuntime(old);
    {
        std::lock_guard state(stateMutex);
        DisconnectAllParticipantsLocked();
        ++revision;
    }
    if (!dependencyCopy.available)
    {
        std::lock_guard state(stateMutex);
        dependency = dependencyCopy;
        ++revision;
        return GuestFailure(GuestErrorCode::MediaUnavailable, dependencyCopy.message, dependencyCopy.detail);
    }
    return StartRoomRuntime(*restart, dependencyCopy, audio, video, L"native.e3893e9ace0851c1");
}

// One participant at most is coordinated across all rooms. Naming another one replaces the first,
// with no separate release needed.
GuestResult GuestSession::SetCoordinatedParticipant(std::wstring_view givenRoomId, std::wstring_view givenParticipantId,
                                                    bool coordinated)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    if (roomId.empty() || participantId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.ea6fbcf17f387ac4");
    }
    std::lock_guard state(stateMutex);
    const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
        return p.roomId == roomId && p.id == participantId;
    });
    if (participant == participants.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.53dd39bab59cd1cc");
    }
    const bool roomActive = std::any_of(rooms.begin(), rooms.end(),
                                        [&](const GuestRoomRecord& r) { return r.id == roomId && r.active; });
    const auto stage = static_cast<std::uint32_t>(participant->stage);
    // Only switching on is restricted. Switching off still works in an inactive room and at stage
    // 5 or 6, so coordination can be ended after the participant has moved there.
    if (coordinated && (!roomActive || stage == 5 || stage == 6))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.5d0eec8e5582eb90");
    }
    // Releasing a participant who is not the coordinated one ends here as a success and leaves the
    // real one in place.
    const bool isCoordinated = coordinatedRoomId == roomId && coordinatedParticipantId == participantId;
    if (coordinated == isCoordinated)
    {
        return GuestOk();
    }
    coordinatedRoomId = coordinated ? roomId : std::wstring();
    coordinatedParticipantId = coordinated ? participantId : std::wstring();
    ++revision;
    return GuestOk();
}

// The ids are compared as given, without trimming, and an unknown participant gets no feed.
GuestReturnFeedKind GuestSession::ResolveParticipantReturnFeed(std::wstring_view roomId,
                                                               std::wstring_view participantId) const
{
    std::lock_guard state(stateMutex);
    const auto participant = std::find_if(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
        return p.roomId == roomId && p.id == participantId;
    });
    if (participant == participants.end())
    {
        return GuestReturnFeedKind::None;
    }
    const auto stage = static_cast<std::uint32_t>(participant->stage);
    // The order of the tests decides. Stages 5 and 6 get no feed even for the coordinated
    // participant, and coordination wins over the rest: at stage 4 that participant gets
    // Coordinator instead of OnScreen.
    if (stage == 5 || stage == 6)
    {
        return GuestReturnFeedKind::None;
    }
    if (roomId == coordinatedRoomId && participantId == coordinatedParticipantId)
    {
        return GuestReturnFeedKind::Coordinator;
    }
    return stage == 4 ? GuestReturnFeedKind::OnScreen : GuestReturnFeedKind::Backstage;
}

// GuestFailure serves only to bring the two texts into the form of a result; its error code is
// dropped. dependency.available keeps its value, so this changes what is displayed and not whether
// media counts as available.
void GuestSession::UpdateDependencyMessage(std::wstring message, std::wstring detail)
{
    const GuestResult normalized = GuestFailure(GuestErrorCode::MediaUnavailable, std::move(message), std::move(detail));
    std::lock_guard state(stateMutex);
    statusText = normalized.message;
    statusDetail = normalized.detail;
    ++revision;
}

OrvexGuestWebRtcHardwareVideoCallbacks GuestSession::HardwareVideoCallbacks() const
{
    std::lock_guard state(stateMutex);
    return config.hardwareVideoCallbacks;
}

std::uint64_t GuestSession::MaximumParticipantsForRoom(std::wstring_view) const { return 12; }

// The reference keeps the object in memory but does not hold off a teardown. A lifecycle call can
// close the runtime while the caller still has it.
std::shared_ptr<GuestWebRtcRuntime> GuestSession::ActiveRuntime() const
{
    std::lock_guard state(stateMutex);
    return activeRuntime;
}

// Everything is checked into new lists before a lock is taken, so a refused configuration leaves
// the session and its running room as they were. An accepted one ends the active runtime, and all
// rooms come back inactive.
GuestResult GuestSession::ReplaceConfiguration(std::wstring newCollectionId, const std::vector<GuestRoomRecord>& newRooms,
                                               const std::vector<GuestParticipantRecord>& newParticipants,
                                               const std::vector<GuestHostInputRecord>& newHostInputs,
                                               bool newHostAudioEnabled, bool newHostVideoEnabled,
                                               double newHostReturnAudioLevelPercent)
{
    std::vector<GuestRoomRecord> validRooms;
    validRooms.reserve(newRooms.size());
    for (const GuestRoomRecord& given : newRooms)
    {
        GuestRoomRecord room = given;
        room.id = TrimGuestText(room.id);
        room.name = TrimGuestText(room.name);
        room.roomCode = TrimGuestText(room.roomCode);
        room.password = TrimGuestText(room.password);
        room.runtimeNote.clear();
        room.active = false;
        if (room.id.empty() || room.name.empty() || room.roomCode.empty())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.9cb49c14a9dd57db");
        }
        // Id and room code must each be unique: two rooms with different ids but the same code are
        // refused as well.
        const bool duplicate = std::any_of(validRooms.begin(), validRooms.end(), [&](const GuestRoomRecord& earlier) {
            return earlier.id == room.id || earlier.roomCode == room.roomCode;
        });
        if (duplicate)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.ef7f23de6594e803");
        }
        // Size and frame rate are replaced by those of the resolved target, so the stored values
        // can differ from the given ones.
        const GuestMediaTarget target = ResolveGuestMediaTarget(room.Video());
        room.width = target.width;
        room.height = target.height;
        room.fps = target.frameRate;
        validRooms.push_back(std::move(room));
    }

    std::vector<GuestParticipantRecord> validParticipants;
    validParticipants.reserve(newParticipants.size());
    for (const GuestParticipantRecord& given : newParticipants)
    {
        GuestParticipantRecord participant = given;
        for (std::wstring* text : {&participant.roomId, &participant.id, &participant.name, &participant.headline,
                                   &participant.image, &participant.inviteUrl, &participant.inviteCode,
                                   &participant.inviteQuery, &participant.inviteExpiresAt})
        {
            *text = TrimGuestText(*text);
        }
        // Derived from the trimmed query, whatever value the caller passed.
        // CopyConfigurationLocked later tests the invite address against this flag.
        participant.fourK = GuestInviteUsesFourK(participant.inviteQuery);
        participant.streamId = ResolveGuestStreamId(participant);
        // Live state in the given records is not taken over. The coordination and spotlight data
        // behind these flags are cleared below too, so a flag kept here would contradict them.
        participant.connected = false;
        participant.present = false;
        participant.coordinator = false;
        participant.spotlighted = false;
        participant.spotlightShown = false;
        participant.spotlightPending = false;
        participant.videoActivity = 0;
        participant.audioActivity = 0;
        participant.stage = NormalizeParticipantStage(participant.stage);
        participant.previousStage = NormalizeParticipantPreviousStage(participant.previousStage);
        if (participant.roomId.empty() || participant.id.empty() || participant.name.empty())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.74f561eb1dca940b");
        }
        // Participants are matched against the new rooms, which is why the rooms are validated
        // first. A room that exists only in the old configuration does not count.
        const bool roomKnown = std::any_of(validRooms.begin(), validRooms.end(),
                                           [&](const GuestRoomRecord& room) { return room.id == participant.roomId; });
        if (!roomKnown)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.edfd3222541e86cd");
        }
        // An id has to be unique only within its room, so the same id in two rooms is accepted.
        const bool duplicate =
            std::any_of(validParticipants.begin(), validParticipants.end(), [&](const GuestParticipantRecord& earlier) {
                return earlier.roomId == participant.roomId && earlier.id == participant.id;
            });
        if (duplicate)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.74f80a667399dc3e");
        }
        validParticipants.push_back(std::move(participant));
    }

    std::vector<GuestHostInputRecord> validHostInputs;
    validHostInputs.reserve(newHostInputs.size());
    for (const GuestHostInputRecord& given : newHostInputs)
    {
        GuestHostInputRecord input = given;
        if (GuestResult normalized = NormalizeHostInputRecord(input); normalized.Failed())
        {
            return normalized;
        }
        const bool duplicate = std::any_of(validHostInputs.begin(), validHostInputs.end(),
                                           [&](const GuestHostInputRecord& earlier) { return earlier.id == input.id; });
        if (duplicate)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.64358682bc7e9b3e");
        }
        validHostInputs.push_back(std::move(input));
    }

    std::lock_guard lifecycle(lifecycleMutex);
    std::unique_lock state(stateMutex);
    // Once detached, the runtime is no longer handed out by ActiveRuntime. While the lock is
    // released below, other threads see the old configuration without a runtime; lifecycleMutex
    // keeps another start from filling that gap.
    std::shared_ptr<GuestWebRtcRuntime> old = std::move(activeRuntime);
    state.unlock();
    DestroyWebRtcRuntime(old);
    state.lock();
    collectionId = std::move(newCollectionId);
    privateMessages.clear();
    presentationEpochValid = false;
    presentedOnScreen.clear();
    rooms = std::move(validRooms);
    participants = std::move(validParticipants);
    hostInputs = std::move(validHostInputs);
    // Coordination, spotlight targets and pending moves name records by id. They are dropped so
    // that they do not attach to new records that happen to reuse those ids.
    coordinatedRoomId.clear();
    coordinatedParticipantId.clear();
    spotlightTargets.clear();
    duzedazuzUziv.reset();
    pendingSpotlightTargets.clear();
    pendingCardMoves.clear();
    spotlightBatchActive = false;
    hostAudioEnabled = newHostAudioEnabled;
    hostVideoEnabled = newHostVideoEnabled;
    hostReturnAudioLevelPercent = newHostReturnAudioLevelPercent;
    EnsureDefaultRoomLocked();
    PruneScreenSharesLocked();
    ++revision;
    state.unlock();
    // This may be the last reference, so it is given up after the unlock and the runtime's
    // destructor does not run under stateMutex.
    old.reset();
    return GuestOk();
}

// Session data is copied in one locked section, so lists, flags and revision belong to the same
// moment. Diagnostics and sorting work on the copies afterwards, and a slow read of the runtime
// does not hold up the session.
GuestSnapshot GuestSession::Snapshot() const
{
    GuestSnapshot snapshot;
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        CopyConfigurationLocked(snapshot);
        snapshot.available = dependency.available;
        snapshot.statusText = statusText;
        snapshot.statusDetail = statusDetail;
        snapshot.spotlightInUse = !spotlightTargets.empty();
        snapshot.spotlightBatchActive = spotlightBatchActive;
        snapshot.privateMessages = privateMessages;
        snapshot.screenShares = screenShares.Snapshot();
        // During a batch, the shown state follows the pending targets while the live state stays
        // as it is. With A live and only B pending, A is spotlighted but not shown, B is shown but
        // not spotlighted, and both are marked pending. Without a batch, shown equals spotlighted
        // and nothing is pending.
        const auto markSpotlight = [&](auto& card, const GuestSpotlightTarget& target) {
            card.spotlighted = Contains(spotlightTargets, target);
            card.duzedazuzUziv = duzedazuzUziv && *duzedazuzUziv == target;
            card.spotlightShown = spotlightBatchActive ? Contains(pendingSpotlightTargets, target) : card.spotlighted;
            card.spotlightPending = spotlightBatchActive && card.spotlightShown != card.spotlighted;
        };
        for (GuestParticipantRecord& participant : snapshot.participants)
        {
            // An empty stored id means that nobody is coordinated, so it never counts as a match.
            participant.coordinator =
                participant.roomId == coordinatedRoomId && participant.id == coordinatedParticipantId &&
                !coordinatedParticipantId.empty();
            // Kind 1 names a participant together with its room; kind 2, used below, names a host
            // input and leaves the room empty.
            markSpotlight(participant, GuestSpotlightTarget{1, participant.roomId, participant.id});
        }
        for (GuestHostInputRecord& input : snapshot.hostInputs)
        {
            markSpotlight(input, GuestSpotlightTarget{2, {}, input.id});
        }
        snapshot.revision = revision;
        runtime = activeRuntime;
    }
    WriteConnectionDiagnostics(runtime, snapshot.participants);
    SortParticipantsForSnapshot(snapshot.participants);
    SortHostInputsForSnapshot(snapshot.hostInputs);
    return snapshot;
}

// Runs a repeating cycle: visible for the display time, then hidden until the interval is over.
// now is in nanoseconds. With 1 minute and 10 seconds, 5 s into the cycle is visible with phase 5,
// 25 s is hidden with phase 15, and 60 s begins a new cycle. Each call can move the stored cycle
// start, so this is more than a query.
GuestInfoPresentationState GuestSession::GuestInfoPresentation(std::uint64_t now, std::uint32_t intervalMinutes,
                                                                std::uint32_t displaySeconds)
{
    std::lock_guard state(stateMutex);
    if (!started)
    {
        return {};
    }
    std::vector<GuestSpotlightTarget> onScreen;
    for (const GuestParticipantRecord& participant : participants)
    {
        if (participant.stage == GuestParticipantStage::OnScreen)
        {
            onScreen.push_back(GuestSpotlightTarget{1, participant.roomId, participant.id});
        }
    }
    for (const GuestHostInputRecord& input : hostInputs)
    {
        if (input.stage == GuestParticipantStage::OnScreen)
        {
            onScreen.push_back(GuestSpotlightTarget{2, {}, input.id});
        }
    }
    // The comparison includes the order, participants first and then host inputs, so the same
    // cards in a different order count as a change.
    const bool unchanged = onScreen == presentedOnScreen;
    presentedOnScreen = onScreen;
    if (onScreen.empty())
    {
        // Ending the cycle here lets the next card that goes on screen begin a new one at once.
        presentationEpochValid = false;
        return {};
    }
    constexpr std::uint64_t kSecond = 1000000000ull;
    // The lower bounds keep a zero from giving no display at all or a restart on every call. A
    // display at least as long as the interval is never hidden: 90 seconds with 1 minute restarts
    // at 60 s while still visible.
    const std::uint64_t display = std::clamp<std::uint64_t>(displaySeconds, 1, 3600) * kSecond;
    const std::uint64_t interval = std::clamp<std::uint64_t>(intervalMinutes, 1, 1440) * 60 * kSecond;
    // The values are unsigned, so subtracting a later start from an earlier now would wrap to a
    // huge number.
    std::uint64_t elapsed = presentationEpochValid && now >= presentationEpochStart ? now - presentationEpochStart : 0;
    // A change of cards restarts the cycle only in its hidden part. With a 10 second display, a
    // change at 25 s is shown at once, while one at 5 s joins the running display without
    // extending it. A clock that went backwards restarts it too.
    if (!presentationEpochValid || now < presentationEpochStart || elapsed >= interval || (!unchanged && elapsed >= display))
    {
        presentationEpochValid = true;
        presentationEpochStart = now;
        elapsed = 0;
    }
    GuestInfoPresentationState presentation;
    presentation.active = true;
    presentation.visible = elapsed < display;
    presentation.elapsedSeconds = static_cast<double>(elapsed) / 1e9;
    presentation.phaseSeconds = static_cast<double>(presentation.visible ? elapsed : elapsed - display) / 1e9;
    return presentation;
}

void GuestSession::CopyConfigurationLocked(GuestSnapshot& snapshot) const
{
    snapshot.collectionId = collectionId;
    snapshot.rooms = rooms;
    for (GuestRoomRecord& room : snapshot.rooms)
    {
        room.runtimeNote.clear();
    }
    snapshot.participants = participants;
    for (GuestParticipantRecord& participant : snapshot.participants)
    {
        // An invite address that does not fit the participant's code and 4K flag is withheld from
        // the snapshot; the stored record keeps it.
        if (!IsExpectedGuestInviteUrl(participant.inviteUrl, participant.inviteCode, participant.fourK))
        {
            participant.inviteUrl.clear();
        }
    }
    snapshot.hostInputs = hostInputs;
    snapshot.hostAudioEnabled = hostAudioEnabled;
    snapshot.hostVideoEnabled = hostVideoEnabled;
    snapshot.hostReturnAudioLevelPercent = hostReturnAudioLevelPercent;
}

// The caller holds stateMutex. Start and ReplaceConfiguration both call this, so an empty
// configuration still leaves one room that can be activated.
void GuestSession::EnsureDefaultRoomLocked()
{
    if (rooms.empty())
    {
        rooms.push_back(DefaultRoom());
    }
}

// Examines the library file without loading it: it must exist, have content and fit the running
// architecture. The first test that fails supplies the message and the later ones are skipped.
GuestDependencySnapshot GuestSession::ValidateDependencyLocked() const
{
    GuestDependencySnapshot snapshot;
    std::filesystem::path file(L"Orvex.Guest.WebRtc.Native");
    // The extension is appended, because replace_extension would treat .Native as the existing
    // extension and cut it off.
    file += std::wstring(Platform::NativeModuleExtension());
    snapshot.libraryPath = config.payloadRoot / "Tools" / "webrtc" / "runtime" /
                           std::wstring(Platform::CurrentNativeArchitectureDirectoryName()) / file;
    // With an error code the file queries report a missing or unreadable path instead of throwing,
    // and an error counts as a failed test.
    std::error_code error;
    GuestResult result;
    if (!std::filesystem::is_regular_file(snapshot.libraryPath, error) || error)
    {
        result = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.d02c14b214053143");
    }
    else if (const std::uintmax_t size = std::filesystem::file_size(snapshot.libraryPath, error); error || size == 0)
    {
        result = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.6b62f8d552ca44aa");
    }
    else if (!Platform::IsNativeModuleArchitectureCompatible(snapshot.libraryPath))
    {
        result = MakeLocalizedGuestResult(GuestErrorCode::MediaUnavailable, L"native.abef512b95a68516");
    }
    // If no test failed, result is still in its default state, which has to count as a success.
    snapshot.available = result.Succeeded();
    snapshot.message = snapshot.available ? L"Guest media is ready." : result.message;
    snapshot.detail = result.detail;
    return snapshot;
}

} // namespace Orvex::Native::Guest
