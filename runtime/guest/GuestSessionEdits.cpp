// The host's edits of the guest configuration: rooms (with their codes, switches and
// the invite links that carry them), participants (with their links and peers) and host
// inputs. The session keeps them in memory only; the application session stores the
// configuration after each edit.

#include "runtime/guest/GuestSession.h"

#include "runtime/guest/GuestSignaling.h"

#include "foundation/core/RandomIdentifier.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Orvex::Native::Guest
{

namespace
{

constexpr std::chrono::milliseconds kListingRefreshAfterEdit{350};
// One prefix letter and 28 digits. ResetRoomCode relies on this length both for its size check and
// for the cut.
constexpr std::size_t kRoomCodeLength = 29;

// An empty context matches whatever collection is loaded, so a caller without a particular one can
// leave it empty; a given context must equal the current collection id.
bool ContextDiffers(std::wstring_view context, const std::wstring& collectionId)
{
    return !context.empty() && context != collectionId;
}

// Card stages are the values 1 to 4. Removed and Disconnected lie outside, so CardStageOr turns
// them into its fallback.
bool IsCardStage(GuestParticipantStage stage)
{
    const auto value = static_cast<std::uint32_t>(stage);
    return value >= 1 && value <= 4;
}

// Calls can be nested to try several candidates in order, as UpsertParticipant does with the
// stored stage, the stored previous stage and Backstage.
GuestParticipantStage CardStageOr(GuestParticipantStage stage, GuestParticipantStage fallback)
{
    return IsCardStage(stage) ? stage : fallback;
}

// The media work after a committed edit: the guest's capture target, then a fresh
// listing so the service announces the guest again. A listing that could not be
// scheduled (the room's connection is down) is not the edit's failure.
GuestResult RefreshParticipantMedia(const std::shared_ptr<GuestWebRtcRuntime>& runtime, const GuestRoomRecord& room,
                                    std::wstring_view participantId, const GuestMediaTarget& target)
{
    // A policy that fails ends the work before a listing is requested.
    if (GuestResult applied = ApplyWebRtcMediaState(runtime, participantId, target); applied.Failed())
    {
        return applied;
    }
    GuestResult listed = RefreshSigraListingAfterPresenceSignal(runtime, room, kListingRefreshAfterEdit);
    if (listed.Failed() && listed.code != GuestErrorCode::MediaUnavailable)
    {
        return listed;
    }
    return GuestOk();
}

// Writes prepared links into the live records, matched by room and id. A participant deleted since
// the links were made is simply not found, and one added since keeps its own link.
void ApplyInviteLinks(std::vector<GuestParticipantRecord>& participants, std::wstring_view roomId,
                      const std::vector<std::pair<std::wstring, GuestParticipantInviteLink>>& links)
{
    for (GuestParticipantRecord& participant : participants)
    {
        for (const auto& [id, link] : links)
        {
            if (participant.roomId == roomId && participant.id == id)
            {
                ApplyGuestParticipantInviteLink(participant, link);
            }
        }
    }
}

} // namespace

// Decides whether a room edit makes the links of its guests stale. A field not compared here, such
// as the room's name, can change without new links, so a setting that becomes part of a link has
// to be added to this comparison.
bool GuestInviteLinkSettingsChanged(const GuestRoomRecord& a, const GuestRoomRecord& b) noexcept
{
    return a.roomCode != b.roomCode || a.password != b.password || a.passwordEnabled != b.passwordEnabled ||
           a.waitingRoomEnabled != b.waitingRoomEnabled || a.lockSession != b.lockSession ||
           a.askAllToUnmute != b.askAllToUnmute || a.muteParticipantsOnEntry != b.muteParticipantsOnEntry ||
           a.allowParticipantsToUnmute != b.allowParticipantsToUnmute ||
           a.allowParticipantsToRename != b.allowParticipantsToRename || a.playJoinLeaveSound != b.playJoinLeaveSound ||
           a.hideProfilePictures != b.hideProfilePictures || a.width != b.width || a.height != b.height ||
           a.fps != b.fps;
}

// Makes one link for each copy and needs no stateMutex, since it works on copies. Stage and stream
// id are settled first because the link is built from the copy. It stops at the first guest whose
// link fails; the callers then return and drop the links gathered so far, so a room's links are
// applied together or not at all.
GuestResult GuestSession::MakeInviteLinks(const GuestRoomRecord& room, std::vector<GuestParticipantRecord>& copies,
                                          std::vector<std::pair<std::wstring, GuestParticipantInviteLink>>& links)
{
    for (GuestParticipantRecord& copy : copies)
    {
        copy.stage = NormalizeParticipantStage(copy.stage);
        copy.streamId = ResolveGuestStreamId(copy);
        GuestParticipantInviteLink link;
        if (GuestResult made = CreateGuestParticipantInviteLink(room, copy, link); made.Failed())
        {
            return made;
        }
        links.emplace_back(copy.id, std::move(link));
    }
    return GuestOk();
}

// Cleans the given room and hands it to SaveRoom. Id, name and code must be non-empty after
// trimming, even though SaveRoom replaces the code of an existing room by the stored one.
GuestResult GuestSession::UpsertRoom(const GuestRoomRecord& given, GuestWriteMode mode, std::wstring_view context)
{
    GuestRoomRecord room = given;
    for (std::wstring* text : {&room.id, &room.name, &room.roomCode, &room.password})
    {
        *text = TrimGuestText(*text);
    }
    room.runtimeNote.clear();
    if (room.id.empty() || room.name.empty() || room.roomCode.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.1675976ae25c9304");
    }
    // Width, height and frame rate are overwritten by the target resolved from the room's video
    // settings, so the stored room holds resolved values and not the caller's raw ones.
    const GuestMediaTarget target = ResolveGuestMediaTarget(room.Video());
    room.width = target.width;
    room.height = target.height;
    room.fps = target.frameRate;
    // Functions here that need both take lifecycleMutex before editMutex, and stateMutex after
    // them. Another order could deadlock against them.
    std::lock_guard lifecycle(lifecycleMutex);
    std::lock_guard edit(editMutex);
    return SaveRoom(std::move(room), false, mode, context);
}

// Callers hold lifecycleMutex and editMutex. The first block checks the request and copies the
// guests that need new links, the links are made with stateMutex free, and the last block stores
// room and links together, so a link that cannot be made leaves the session as it was.
// ResetRoomCode is the caller that passes true for useGivenCode.
GuestResult GuestSession::SaveRoom(GuestRoomRecord room, bool useGivenCode, GuestWriteMode mode,
                                   std::wstring_view context)
{
    std::vector<GuestParticipantRecord> relinked;
    {
        std::lock_guard state(stateMutex);
        if (ContextDiffers(context, collectionId))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.SaveRoom");
        }
        const auto stored =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == room.id; });
        if (mode == GuestWriteMode::CreateOnly && stored != rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                            L"automation.guest.room.invalidTarget.GuestSession.SaveRoom");
        }
        if (mode == GuestWriteMode::UpdateOnly && stored == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.room.invalidTarget.GuestSession.SaveRoom2");
        }
        if (stored != rooms.end() && !useGivenCode)
        {
            room.roomCode = stored->roomCode; // only a reset changes a room's code
        }
        // A code has to be unique among the rooms. The room's own record is left out of the test,
        // or saving it with the same code would count as a clash.
        const bool codeTaken =
            std::any_of(rooms.begin(), rooms.end(),
                        [&](const GuestRoomRecord& r) { return r.id != room.id && r.roomCode == room.roomCode; });
        if (codeTaken)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                            L"automation.guest.room.codeUnavailable.GuestSession.SaveRoom");
        }
        // Compared after the stored code was put back, so a different code sent through UpsertRoom
        // does not by itself cause new links.
        if (stored != rooms.end() && GuestInviteLinkSettingsChanged(*stored, room))
        {
            std::copy_if(participants.begin(), participants.end(), std::back_inserter(relinked),
                         [&](const GuestParticipantRecord& p) { return p.roomId == room.id; });
        }
    }
    std::vector<std::pair<std::wstring, GuestParticipantInviteLink>> links;
    if (GuestResult made = MakeInviteLinks(room, relinked, links); made.Failed())
    {
        return made;
    }
    std::lock_guard state(stateMutex);
    // Kept aside because the room may be moved from before the links are applied.
    const std::wstring roomId = room.id;
    // Searched again, as an iterator from the first block may be stale once the lock has been
    // released.
    if (const auto stored =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == room.id; });
        stored != rooms.end())
    {
        // Whether a room is active is the session's knowledge, so for an existing room the
        // caller's value gives way to the stored one.
        room.active = stored->active;
        *stored = std::move(room);
    }
    else
    {
        rooms.push_back(room);
    }
    ApplyInviteLinks(participants, roomId, links);
    ++revision;
    return GuestOk();
}

// Gives an idle room a new random code by sending a changed copy through SaveRoom, which also
// renews the guests' links, since the code is one of the compared settings.
GuestResult GuestSession::ResetRoomCode(std::wstring_view givenRoomId)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    if (roomId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                        L"automation.guest.room.invalidTarget.GuestSession.ResetRoomCode");
    }
    std::lock_guard lifecycle(lifecycleMutex);
    std::lock_guard edit(editMutex);
    GuestRoomRecord room;
    {
        std::lock_guard state(stateMutex);
        const auto stored =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (stored == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.room.invalidTarget.GuestSession.ResetRoomCode2");
        }
        // An active room is refused, so a reset cannot change the code under a running session.
        if (stored->active)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"automation.guest.room.codeActive");
        }
        room = *stored;
    }
    std::wstring identifier;
    // At least 30 characters are needed: the prefix letter, the character after it that is skipped
    // below, and 28 digits.
    if (!Core::Platform::TryCreateRandomIdentifier(L"s", identifier) || identifier.size() < kRoomCodeLength + 1)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed, L"automation.guest.room.codeUnavailable");
    }
    // "s" and the first 28 of the 32 hexadecimal digits.
    const std::wstring code = (identifier.substr(0, 1) + identifier.substr(2)).substr(0, kRoomCodeLength);
    // Drawing the old code again is reported as a failure, and nothing is stored.
    if (code == room.roomCode)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed,
                                        L"automation.guest.room.codeUnavailable.GuestSession.ResetRoomCode");
    }
    room.roomCode = code;
    // With true SaveRoom keeps this code; with false it would put the stored one back. The empty
    // context accepts the loaded collection.
    return SaveRoom(std::move(room), true, GuestWriteMode::Upsert, {});
}

// Applies the options that carry a value. They go first onto a copy, from which the links are made
// with stateMutex free, and then onto the stored room, so other fields that changed meanwhile are
// not overwritten by the copy.
GuestResult GuestSession::SetRoomOptions(std::wstring_view givenRoomId, const GuestRoomOptions& options)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    if (roomId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.2808266b664f5622");
    }
    // Used for both the copy and the stored room, so the two receive the same options. The result
    // tells whether a value really differed.
    const auto apply = [&](GuestRoomRecord& room)
    {
        const std::pair<const std::optional<bool>*, bool*> fields[] = {
            {&options.waitingRoomEnabled, &room.waitingRoomEnabled},
            {&options.lockSession, &room.lockSession},
            {&options.askAllToUnmute, &room.askAllToUnmute},
            {&options.muteParticipantsOnEntry, &room.muteParticipantsOnEntry},
            {&options.allowParticipantsToUnmute, &room.allowParticipantsToUnmute},
            {&options.allowParticipantsToRename, &room.allowParticipantsToRename},
            {&options.allowParticipantsToStartVideo, &room.allowParticipantsToStartVideo},
            {&options.hideProfilePictures, &room.hideProfilePictures},
        };
        bool changed = false;
        for (const auto& [option, value] : fields)
        {
            // *option is the optional and **option its value. An option that is unset, or equal to
            // what the room already has, is passed over.
            if (option->has_value() && **option != *value)
            {
                *value = **option;
                changed = true;
            }
        }
        return changed;
    };
    std::lock_guard lifecycle(lifecycleMutex);
    std::lock_guard edit(editMutex);
    GuestRoomRecord changedRoom;
    std::vector<GuestParticipantRecord> relinked;
    {
        std::lock_guard state(stateMutex);
        const auto stored =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (stored == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.4e1585311d57", roomId);
        }
        changedRoom = *stored;
        // Options that change nothing succeed without touching the revision or the links.
        if (!apply(changedRoom))
        {
            return GuestOk();
        }
        changedRoom.runtimeNote.clear();
        if (GuestInviteLinkSettingsChanged(*stored, changedRoom))
        {
            std::copy_if(participants.begin(), participants.end(), std::back_inserter(relinked),
                         [&](const GuestParticipantRecord& p) { return p.roomId == roomId; });
        }
    }
    std::vector<std::pair<std::wstring, GuestParticipantInviteLink>> links;
    if (GuestResult made = MakeInviteLinks(changedRoom, relinked, links); made.Failed())
    {
        return made;
    }
    std::lock_guard state(stateMutex);
    // Found afresh because the lock was released while the links were made.
    const auto stored =
        std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
    if (stored == rooms.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.80304164012a", roomId);
    }
    apply(*stored);
    stored->runtimeNote.clear();
    ApplyInviteLinks(participants, roomId, links);
    ++revision;
    return GuestOk();
}

// Removes a room with its guests in two steps. Under stateMutex the records go and the active
// runtime, if it is this room's, is detached. The runtime is then destroyed without the lock,
// which is taken once more to settle the remaining state.
GuestResult GuestSession::DeleteRoom(std::wstring_view givenRoomId)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    if (roomId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.62c9e1ac956ba721");
    }
    std::lock_guard lifecycle(lifecycleMutex);
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        const auto room =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; });
        if (room == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.39c2f2587e46", roomId);
        }
        // The last room cannot be deleted, so this function leaves at least one behind.
        if (rooms.size() == 1)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.b33dd4d617f61c93");
        }
        if (activeRuntime && activeRuntime->roomId == roomId)
        {
            // Taking the pointer out of the session first means that a call which copies
            // activeRuntime from now on no longer gets this runtime.
            runtime = std::move(activeRuntime);
            activeRuntime.reset();
            if (dependency.available)
            {
                dependency.message = L"Guest media is ready; no room session is active.";
                dependency.detail.clear();
            }
        }
        // The predicate runs once for each participant, so a connected guest of this room is
        // reported as lost exactly once. The callback runs under stateMutex and must not lock it
        // again.
        std::erase_if(participants,
                      [&](const GuestParticipantRecord& p)
                      {
                          if (p.roomId != roomId)
                          {
                              return false;
                          }
                          if (p.connected && config.participantConnectionChanged)
                          {
                              config.participantConnectionChanged(false);
                          }
                          return true;
                      });
        // The iterator is still valid: since the search the participants were changed, but not the
        // rooms.
        rooms.erase(room);
        PruneLiveControlsLocked();
        ++revision;
    }
    if (runtime)
    {
        // Done outside stateMutex, so session calls that need only that lock are not blocked by
        // the teardown.
        DestroyWebRtcRuntime(runtime);
        std::lock_guard state(stateMutex);
        // The guests of the deleted room are already erased, so this can concern only participants
        // of other rooms.
        DisconnectAllParticipantsLocked();
        if (dependency.available)
        {
            dependency.message = L"Guest media is ready; no room session is active.";
            dependency.detail.clear();
            statusText = dependency.message;
            statusDetail.clear();
        }
        // Raised a second time because the first raise came before the teardown, and a snapshot
        // taken in between would otherwise look current.
        ++revision;
    }
    return GuestOk();
}

// Compares exactly, so unlike in ContextDiffers an empty id is not a wildcard.
bool GuestSession::HasConfigurationFor(std::wstring_view id) const
{
    std::lock_guard state(stateMutex);
    return id == collectionId;
}

// True when the id names the loaded collection and the room in it is active. An empty id is
// refused up front, so it cannot match a session whose own collection id is empty.
bool GuestSession::IsRoomActive(std::wstring_view id, std::wstring_view roomId) const
{
    std::lock_guard state(stateMutex);
    if (id.empty() || roomId.empty() || id != collectionId)
    {
        return false;
    }
    return std::any_of(rooms.begin(), rooms.end(),
                       [&](const GuestRoomRecord& room) { return room.id == roomId && room.active; });
}

// Stores a participant in three steps: check the request and take over the stored invite, make a
// new link with stateMutex free if one is needed, then check again and commit. It takes editMutex
// but not lifecycleMutex. Media work follows the commit, so a failure returned from it does not
// undo the edit.
GuestResult GuestSession::UpsertParticipant(const GuestParticipantRecord& given, GuestWriteMode mode,
                                            std::wstring_view context)
{
    std::unique_lock edit(editMutex);
    GuestParticipantRecord copy = given;
    for (std::wstring* text : {&copy.id, &copy.roomId, &copy.name, &copy.inviteUrl, &copy.inviteCode, &copy.inviteQuery,
                               &copy.inviteExpiresAt})
    {
        *text = TrimGuestText(*text);
    }
    copy.streamId = ResolveGuestStreamId(copy);
    // Live state is not the caller's to set. Whatever was sent is cleared, and an update takes
    // connection, presence and activity back from the stored record before it is written.
    copy.connected = false;
    copy.present = false;
    copy.coordinator = false;
    copy.spotlighted = false;
    copy.spotlightShown = false;
    copy.spotlightPending = false;
    copy.videoActivity = 0;
    copy.audioActivity = 0;
    copy.stage = NormalizeParticipantStage(copy.stage);
    if (copy.id.empty() || copy.roomId.empty() || copy.name.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.2acc22abdd258a67");
    }
    // Finds the stored participant and checks the context and the write mode.
    const auto admit = [&](std::vector<GuestParticipantRecord>::iterator& stored) -> GuestResult
    {
        // Run in both locked blocks, as the records and the collection may change between them.
        // The iterator it hands out is good only while stateMutex stays held.
        stored =
            std::find_if(participants.begin(), participants.end(),
                         [&](const GuestParticipantRecord& p) { return p.roomId == copy.roomId && p.id == copy.id; });
        if (ContextDiffers(context, collectionId))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.UpsertParticipant");
        }
        if (mode == GuestWriteMode::CreateOnly && stored != participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                            L"automation.guest.profile.invalid.GuestSession.UpsertParticipant");
        }
        if (mode == GuestWriteMode::UpdateOnly && stored == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.profile.invalid.GuestSession.UpsertParticipant2");
        }
        return GuestOk();
    };
    // Asked for before stateMutex is taken, here and again ahead of the second block, so the
    // commit uses a limit read after the link was made.
    std::uint64_t capacity = MaximumParticipantsForRoom(copy.roomId);
    GuestRoomRecord room;
    {
        std::lock_guard state(stateMutex);
        const auto found =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == copy.roomId; });
        if (found == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.172b675046a3f557", copy.roomId);
        }
        room = *found;
        std::vector<GuestParticipantRecord>::iterator stored;
        if (GuestResult admitted = admit(stored); admitted.Failed())
        {
            return admitted;
        }
        if (stored != participants.end())
        {
            // The invite belongs to the stored participant; the caller cannot change it.
            copy.inviteUrl = TrimGuestText(stored->inviteUrl);
            copy.inviteCode = TrimGuestText(stored->inviteCode);
            copy.inviteQuery = TrimGuestText(stored->inviteQuery);
            copy.inviteExpiresAt = TrimGuestText(stored->inviteExpiresAt);
            // The stream id stays with the stored guest as well, so an edit cannot move the guest
            // to another stream.
            copy.streamId = ResolveGuestStreamId(*stored);
        }
        else if (participants.size() >= capacity)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.GuestSession.RoomCapacityReached");
        }
    }
    // The old link is kept when its query equals the one that the room and the edited guest would
    // give now, and its URL fits the code and the fourK flag. A differing query or an empty part
    // leads to a new link.
    const bool inviteReusable = !copy.inviteUrl.empty() && !copy.inviteCode.empty() && !copy.inviteQuery.empty() &&
                                !copy.streamId.empty() && copy.inviteQuery == BuildGuestInviteQuery(room, copy) &&
                                IsExpectedGuestInviteUrl(copy.inviteUrl, copy.inviteCode, copy.fourK);
    if (!inviteReusable)
    {
        GuestParticipantInviteLink link;
        if (GuestResult made = CreateGuestParticipantInviteLink(room, copy, link); made.Failed())
        {
            return made;
        }
        ApplyGuestParticipantInviteLink(copy, link);
    }
    capacity = MaximumParticipantsForRoom(copy.roomId);
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        const auto found =
            std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == copy.roomId; });
        if (found == rooms.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.e1451ab9f844", copy.roomId);
        }
        // Copied again so that the capture target used after the commit follows the room's current
        // video settings.
        room = *found;
        std::vector<GuestParticipantRecord>::iterator stored;
        if (GuestResult admitted = admit(stored); admitted.Failed())
        {
            return admitted;
        }
        if (stored != participants.end())
        {
            // On a disconnect the last card stage is kept: a stored OnScreen (4) gives 4, and a
            // stored Disconnected with previous stage 2 gives 2. Otherwise the new stage itself is
            // remembered, or Backstage when it is no card stage.
            copy.previousStage =
                copy.stage == GuestParticipantStage::Disconnected
                    ? CardStageOr(stored->stage, CardStageOr(stored->previousStage, GuestParticipantStage::Backstage))
                    : CardStageOr(copy.stage, GuestParticipantStage::Backstage);
            copy.connected = stored->connected;
            copy.present = stored->present;
            copy.videoActivity = stored->videoActivity;
            copy.audioActivity = stored->audioActivity;
            *stored = copy;
        }
        else
        {
            // The limit was read anew and the list may have changed since the first block, so a
            // new guest has to pass this test a second time.
            if (participants.size() >= capacity)
            {
                return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                                L"native.GuestSession.RoomCapacityReached.GuestSession.context1");
            }
            // A new record has no stored stage to fall back on, so a disconnected one relies on
            // the previous stage the caller gave, if that is a card stage.
            copy.previousStage =
                CardStageOr(copy.stage == GuestParticipantStage::Disconnected ? copy.previousStage : copy.stage,
                            GuestParticipantStage::Backstage);
            participants.push_back(copy);
        }
        PruneLiveControlsLocked();
        // Media work is for a guest of the active room who is not removed. Otherwise runtime stays
        // null and the call ends with the commit.
        if (activeRuntime && activeRuntime->roomId == copy.roomId && copy.stage != GuestParticipantStage::Removed)
        {
            runtime = activeRuntime;
        }
        ++revision;
    }
    // Released before the engine and the listing are called, so other edits need not wait for
    // them.
    edit.unlock();
    if (runtime)
    {
        return RefreshParticipantMedia(runtime, room, copy.id, ResolveGuestCaptureTarget(room.Video(), copy.fourK));
    }
    return GuestOk();
}

// Takes away the peer first and the record after it. If the peer cannot be removed, the guest
// stays stored and the deletion can be tried again.
GuestResult GuestSession::DeleteParticipant(std::wstring_view givenRoomId, std::wstring_view givenParticipantId,
                                            std::wstring_view context)
{
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    std::lock_guard lifecycle(lifecycleMutex);
    std::lock_guard edit(editMutex);
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        if (ContextDiffers(context, collectionId))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.DeleteParticipant");
        }
        const bool stored =
            std::any_of(participants.begin(), participants.end(),
                        [&](const GuestParticipantRecord& p) { return p.roomId == roomId && p.id == participantId; });
        if (!stored)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.GuestSession.d10b57893909",
                                            participantId);
        }
        if (activeRuntime && activeRuntime->roomId == roomId)
        {
            runtime = activeRuntime;
        }
    }
    if (runtime)
    {
        // Runs without stateMutex, while editMutex stays held, so UpsertParticipant cannot bring
        // the guest back between this step and the erase.
        if (GuestResult removed = RemoveWebRtcPeer(runtime, participantId, 0); removed.Failed())
        {
            return removed;
        }
    }
    std::lock_guard state(stateMutex);
    std::erase_if(participants,
                  [&](const GuestParticipantRecord& p)
                  {
                      // connected is read at the moment of erasing, so a loss that was already
                      // recorded while the peer was being removed is not reported again here.
                      if (p.roomId != roomId || p.id != participantId)
                      {
                          return false;
                      }
                      if (p.connected && config.participantConnectionChanged)
                      {
                          config.participantConnectionChanged(false);
                      }
                      return true;
                  });
    PruneLiveControlsLocked();
    ++revision;
    return GuestOk();
}

// Replaces a guest's identity so that a new invite takes the place of the old one. The order is:
// build the link, persist the changed configuration, store it in memory, then deal with the peer.
// The return value covers the edit; trouble with media afterwards goes to mediaResult alone, so a
// caller has to look at both.
GuestResult GuestSession::ResetParticipantInvite(std::wstring_view context, std::wstring_view givenRoomId,
                                                 std::wstring_view givenParticipantId, std::wstring_view givenNewId,
                                                 const std::function<bool(const GuestSnapshot&)>& persist,
                                                 GuestResult& mediaResult)
{
    mediaResult = GuestOk();
    const std::wstring roomId = TrimGuestText(givenRoomId);
    const std::wstring participantId = TrimGuestText(givenParticipantId);
    const std::wstring newId = TrimGuestText(givenNewId);
    // The context is required here, unlike in the edits that use ContextDiffers. The new id must
    // differ from the old one, or there would be no new identity to invite.
    if (context.empty() || roomId.empty() || participantId.empty() || newId.empty() || newId == participantId)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                        L"automation.guest.profile.invalid.GuestSession.ResetParticipantInvite");
    }
    // The replacement of the stored participant: a new id and stream id, no invite, the
    // same card.
    const auto replacementOf = [&](const GuestParticipantRecord& stored)
    {
        GuestParticipantRecord replacement = stored;
        replacement.id = newId;
        replacement.streamId = BuildGuestStreamId(newId);
        replacement.inviteUrl.clear();
        replacement.inviteCode.clear();
        replacement.inviteQuery.clear();
        replacement.inviteExpiresAt.clear();
        replacement.stage = NormalizeParticipantStage(stored.stage);
        // A disconnected guest keeps the stored previous stage, for instance 4. Otherwise the
        // current stage is used, with Backstage in place of one that is no card stage.
        replacement.previousStage =
            CardStageOr(stored.stage == GuestParticipantStage::Disconnected ? stored.previousStage : replacement.stage,
                        GuestParticipantStage::Backstage);
        replacement.connected = false;
        replacement.present = false;
        replacement.coordinator = false;
        replacement.spotlighted = false;
        replacement.spotlightShown = false;
        replacement.spotlightPending = false;
        replacement.videoActivity = 0;
        replacement.audioActivity = 0;
        replacement.diagnosticText.clear();
        return replacement;
    };
    // Both the id and the stream id must be free within the room. The old record takes part in the
    // test too, so a new id that leads to the old stream id is refused.
    const auto collides = [&](const GuestParticipantRecord& replacement)
    {
        return std::any_of(participants.begin(), participants.end(),
                           [&](const GuestParticipantRecord& p) {
                               return p.roomId == roomId &&
                                      (p.id == newId || ResolveGuestStreamId(p) == replacement.streamId);
                           });
    };
    const auto find = [&]
    {
        return std::find_if(participants.begin(), participants.end(),
                            [&](const GuestParticipantRecord& p)
                            { return p.roomId == roomId && p.id == participantId; });
    };
    const auto findRoom = [&]
    { return std::find_if(rooms.begin(), rooms.end(), [&](const GuestRoomRecord& r) { return r.id == roomId; }); };
    std::unique_lock lifecycle(lifecycleMutex);
    std::unique_lock edit(editMutex);
    GuestRoomRecord room;
    GuestParticipantRecord replacement;
    {
        std::lock_guard state(stateMutex);
        if (context != collectionId || findRoom() == rooms.end() || find() == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.ResetParticipantInvite");
        }
        // This first replacement serves to build the link. The one that gets stored is made again
        // from the record under the second lock.
        replacement = replacementOf(*find());
        if (collides(replacement))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                            L"automation.guest.profile.invalid.GuestSession.ResetParticipantInvite2");
        }
        room = *findRoom();
    }
    GuestParticipantInviteLink link;
    if (GuestResult made = CreateGuestParticipantInviteLink(room, replacement, link); made.Failed())
    {
        return made;
    }
    const GuestMediaTarget captureTarget = ResolveGuestCaptureTarget(room.Video(), replacement.fourK);
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    bool wasConnected = false;
    {
        std::lock_guard state(stateMutex);
        const auto storedRoom = findRoom();
        const auto stored = find();
        if (context != collectionId || storedRoom == rooms.end() || stored == participants.end())
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.ResetParticipantInvite2");
        }
        // Built from the record as it is now, so that a change of switches or stage made while the
        // link was created is not lost.
        replacement = replacementOf(*stored);
        if (collides(replacement))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                            L"automation.guest.profile.invalid.GuestSession.ResetParticipantInvite4");
        }
        // The link was made from the earlier copies. If room or guest have changed so that the
        // query would now differ, the link is stale and the reset is refused before anything is
        // persisted.
        if (BuildGuestInviteQuery(*storedRoom, replacement) != link.query)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.contextChanged.GuestSession.ResetParticipantInvite3");
        }
        ApplyGuestParticipantInviteLink(replacement, link);
        GuestSnapshot configuration;
        // persist gets a copy of the configuration in which this one guest is already exchanged,
        // while the session itself still holds the old record.
        CopyConfigurationLocked(configuration);
        for (GuestParticipantRecord& participant : configuration.participants)
        {
            if (participant.roomId == roomId && participant.id == participantId)
            {
                participant = replacement;
            }
        }
        // Persisting comes before the change in memory, so a failure leaves the session as it was;
        // an empty function counts as a failure. The callback runs with lifecycleMutex, editMutex
        // and stateMutex held and must not call session methods that lock them.
        if (!persist || !persist(configuration))
        {
            return MakeLocalizedGuestResult(GuestErrorCode::OperationFailed,
                                            L"automation.guest.profile.invalid.GuestSession.ResetParticipantInvite5");
        }
        // Read before the overwrite, since the replacement is marked as not connected.
        wasConnected = stored->connected;
        *stored = replacement;
        PruneLiveControlsLocked();
        if (activeRuntime && activeRuntime->roomId == roomId)
        {
            runtime = activeRuntime;
        }
        ++revision;
    }
    // The edit is final from here on. Unlike in DeleteRoom, the connection callback below runs
    // after the locks are released.
    edit.unlock();
    lifecycle.unlock();
    if (wasConnected && config.participantConnectionChanged)
    {
        config.participantConnectionChanged(false);
    }
    if (runtime)
    {
        // The peer was made under the old id, so it is removed by that id, while the refresh below
        // uses the new one.
        mediaResult = RemoveWebRtcPeer(runtime, participantId, 0);
        if (replacement.stage != GuestParticipantStage::Removed)
        {
            // The first failure is kept: if removing the peer failed, a failed refresh does not
            // replace that result. The refresh is tried in both cases.
            if (GuestResult refreshed = RefreshParticipantMedia(runtime, room, newId, captureTarget);
                refreshed.Failed() && mediaResult.Succeeded())
            {
                mediaResult = refreshed;
            }
        }
    }
    return GuestOk();
}

// Needs stateMutex alone: no invite link is made and no peer is called, so check and commit fit in
// one locked block. A stored input is replaced as a whole, apart from a display order the caller
// left open.
GuestResult GuestSession::UpsertHostInput(GuestHostInputRecord input, GuestWriteMode mode, std::wstring_view context)
{
    if (GuestResult normalized = NormalizeHostInputRecord(input); normalized.Failed())
    {
        return normalized;
    }
    input.spotlighted = false;
    input.spotlightShown = false;
    input.spotlightPending = false;
    std::lock_guard state(stateMutex);
    if (ContextDiffers(context, collectionId))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.contextChanged.GuestSession.UpsertHostInput");
    }
    const auto stored = std::find_if(hostInputs.begin(), hostInputs.end(),
                                     [&](const GuestHostInputRecord& h) { return h.id == input.id; });
    if (mode == GuestWriteMode::CreateOnly && stored != hostInputs.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                        L"automation.guest.host.invalidTarget.GuestSession.UpsertHostInput");
    }
    if (mode == GuestWriteMode::UpdateOnly && stored == hostInputs.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.host.invalidTarget.GuestSession.UpsertHostInput2");
    }
    if (stored != hostInputs.end())
    {
        // A negative order means that the caller asks for no particular place: a stored card stays
        // where it is, and a new one goes to the end.
        if (input.displayOrder < 0)
        {
            input.displayOrder = stored->displayOrder;
        }
        *stored = std::move(input);
    }
    else
    {
        if (input.displayOrder < 0)
        {
            // After every card, host or guest, of its stage.
            std::int64_t largest = -1;
            // The search starts from -1, so an empty stage gives order 0. With orders 0 and 3 in
            // the stage and 5 in another, the largest is 3 and the new card gets 4.
            for (const GuestHostInputRecord& other : hostInputs)
            {
                largest = other.stage == input.stage ? std::max(largest, other.displayOrder) : largest;
            }
            for (const GuestParticipantRecord& other : participants)
            {
                largest = other.stage == input.stage ? std::max(largest, other.displayOrder) : largest;
            }
            // At the largest 64-bit value the addition below would overflow, which is undefined
            // for signed integers, so the input is refused instead.
            if (largest == std::numeric_limits<std::int64_t>::max())
            {
                return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.b7b955bca732205d");
            }
            input.displayOrder = largest + 1;
        }
        hostInputs.push_back(std::move(input));
    }
    PruneLiveControlsLocked();
    ++revision;
    return GuestOk();
}

// Changes stage and switches of a host card under one lock, so a reader of the session sees them
// change together. An option without a value keeps what is stored, and a call that changes nothing
// leaves the revision alone.
GuestResult GuestSession::UpdateHostCard(std::wstring_view givenHostId, std::optional<GuestParticipantStage> stage,
                                         std::optional<bool> audio, std::optional<bool> video,
                                         std::optional<bool> speaker)
{
    const std::wstring hostId = TrimGuestText(givenHostId);
    if (hostId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.GuestSession.UpdateHostCard");
    }
    std::lock_guard state(stateMutex);
    const auto input = std::find_if(hostInputs.begin(), hostInputs.end(),
                                    [&](const GuestHostInputRecord& h) { return h.id == hostId; });
    if (input == hostInputs.end())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"native.b8f6d90e8877b1e0", hostId);
    }
    // A removed or disconnected card does not take switch changes on their own. With a stage in
    // the same call they are accepted, whatever that stage is.
    if (!stage &&
        (input->stage == GuestParticipantStage::Removed || input->stage == GuestParticipantStage::Disconnected))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"guest.host.card.mediaUnavailable");
    }
    const GuestParticipantStage newStage = stage.value_or(input->stage);
    const bool newAudio = audio.value_or(input->audioEnabled);
    const bool newVideo = video.value_or(input->videoEnabled);
    const bool newSpeaker = speaker.value_or(input->speakerEnabled);
    const bool stageChanged = newStage != input->stage;
    const bool switchChanged =
        newAudio != input->audioEnabled || newVideo != input->videoEnabled || newSpeaker != input->speakerEnabled;
    if (!stageChanged && !switchChanged)
    {
        return GuestOk();
    }
    input->stage = newStage;
    input->audioEnabled = newAudio;
    input->videoEnabled = newVideo;
    input->speakerEnabled = newSpeaker;
    // A change of switches alone does not prune the live controls; a change of stage does.
    if (stageChanged)
    {
        PruneLiveControlsLocked();
    }
    ++revision;
    return GuestOk();
}

// An unknown host id is ignored without an error, and the id is compared untrimmed. The revision
// moves only when the name or the headline differs, so repeated calls with the same text do not
// make the session look changed.
void GuestSession::UpdateHostIdentity(std::wstring_view hostId, std::wstring_view name, std::wstring_view headline)
{
    std::lock_guard state(stateMutex);
    const auto input = std::find_if(hostInputs.begin(), hostInputs.end(),
                                    [&](const GuestHostInputRecord& h) { return h.id == hostId; });
    if (input != hostInputs.end() && (input->name != name || input->headline != headline))
    {
        input->name = name;
        input->headline = headline;
        ++revision;
    }
}

// The count of erased records doubles as the test for a known id, so no separate search is needed.
// With none erased, the live controls and the revision stay untouched.
GuestResult GuestSession::DeleteHostInput(std::wstring_view givenHostId, std::wstring_view context)
{
    const std::wstring hostId = TrimGuestText(givenHostId);
    if (hostId.empty())
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest,
                                        L"native.64e95446d60f5915.GuestSession.DeleteHostInput");
    }
    std::lock_guard state(stateMutex);
    if (ContextDiffers(context, collectionId))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.contextChanged.GuestSession.DeleteHostInput");
    }
    const std::size_t removed =
        std::erase_if(hostInputs, [&](const GuestHostInputRecord& h) { return h.id == hostId; });
    if (removed == 0)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"native.b8f6d90e8877b1e0.GuestSession.DeleteHostInput", hostId);
    }
    PruneLiveControlsLocked();
    ++revision;
    return GuestOk();
}

} // namespace Orvex::Native::Guest
