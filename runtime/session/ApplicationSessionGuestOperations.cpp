// The host's guest operations: each runs one guest session operation and then brings
// the rest of the studio in line with it (the stored configuration, the render state
// and the source demand it drives), with the transition sounds of stage and card moves
// and the return-feed layouts a room needs before it starts.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/ops/CrashDumpService.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

// Operations check that the sessions they need exist, call the guest session and turn its result
// into a runtime result. Those that change stored guest state pass that result to
// CompleteGuestMutationWithRuntimeDemand, which saves, refreshes the render state and reconciles
// the individual recordings. Invite resets and room activation run these steps themselves, because
// their order and their failure rules differ. Requests that only send something to guests, such as
// a private message, return the guest session's result directly. Sounds come last and cannot
// change the outcome.
RuntimeResult GuestUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Guest service is unavailable.");
}

RuntimeResult CoreMissing()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

RuntimeResult Failure(RuntimeCode code, const wchar_t* key)
{
    return MakeResult(code, UiMessage(key));
}

// A sound that fails to play is only recorded, since the guest change it accompanies has already
// succeeded.
void RecordSoundFailure(std::wstring_view operation, const RuntimeResult& status)
{
    if (status.Failed())
    {
        RecordTransitionRuntimeFailure(operation, status);
    }
}

void Breadcrumb(const std::wstring& message)
{
    Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Native Guest", L"Reset guest participant invite", message, 0,
                                                      0);
}

} // namespace

// Takes the result of an operation that has already run. Saving and refreshing happen even when
// that operation failed, so partial changes still reach storage and the screen. The first failure
// in the order operation, save, refresh is the one returned.
RuntimeResult ApplicationSession::CompleteGuestMutationWithRuntimeDemand(RuntimeResult operation, bool persist,
                                                                         std::wstring_view context)
{
    RuntimeResult completion = RuntimeOk();
    if (persist)
    {
        completion = PersistGuestConfiguration(context);
    }
    // Runs after a failed save too, so the picture follows the guest session's state even when
    // that state could not be stored.
    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (completion.Succeeded() && refreshed.Failed())
    {
        completion = std::move(refreshed);
    }
    if (operation.Failed())
    {
        return operation;
    }
    // Recordings are reconciled only if everything before succeeded; their own failure then
    // becomes the result.
    return completion.Failed() ? completion : ReconcileGuestIndividualRecordings();
}

// A failed change still goes through the save and refresh, and its error is what the caller gets
// back.
RuntimeResult ApplicationSession::SetGuestRoomOptions(std::wstring_view roomId,
                                                      const GuestArea::GuestRoomOptions& options)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->SetRoomOptions(roomId, options)), true, {});
}

// The context, which UpsertGuestHostInput matches against collection ids, goes both to the guest
// session and to the save, so the two act on the same target.
RuntimeResult ApplicationSession::UpsertGuestRoom(const GuestArea::GuestRoomRecord& room,
                                                  GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!coreSession)
    {
        return CoreMissing();
    }
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    RuntimeResult operation = GuestResultToRuntimeStatus(guestSession->UpsertRoom(room, mode, context));
    // In the other write modes a failure returns at once, with nothing saved or refreshed. In
    // Upsert mode the completion runs regardless and still hands back the failure.
    if (mode != GuestArea::GuestWriteMode::Upsert && operation.Failed())
    {
        return operation;
    }
    return CompleteGuestMutationWithRuntimeDemand(std::move(operation), true, context);
}

RuntimeResult ApplicationSession::ResetGuestRoomCode(std::wstring_view roomId)
{
    if (!coreSession || !guestSession)
    {
        return Failure(RuntimeCode::Failed,
                       L"automation.guest.room.codeUnavailable.ApplicationSession.ResetGuestRoomCode");
    }
    RuntimeResult operation = GuestResultToRuntimeStatus(guestSession->ResetRoomCode(roomId));
    // A failed reset stops here, so the configuration is saved only when the reset went through.
    if (operation.Failed())
    {
        return operation;
    }
    return CompleteGuestMutationWithRuntimeDemand(std::move(operation), true, {});
}

// The completion also reconciles recordings, so those of a deleted room's guests are looked at in
// the same call.
RuntimeResult ApplicationSession::DeleteGuestRoom(std::wstring_view roomId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(GuestResultToRuntimeStatus(guestSession->DeleteRoom(roomId)), true,
                                                  {});
}

// Unlike UpsertGuestRoom, this treats the write modes alike: the completion runs after a failure
// in any of them.
RuntimeResult ApplicationSession::UpsertGuestParticipant(const GuestArea::GuestParticipantRecord& participant,
                                                         GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!coreSession)
    {
        return CoreMissing();
    }
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->UpsertParticipant(participant, mode, context)), true, context);
}

// The render refresh follows the deletion even when saving fails, so the scene is updated from the
// guest session and not from what was stored.
RuntimeResult ApplicationSession::DeleteGuestParticipant(std::wstring_view roomId, std::wstring_view participantId,
                                                         std::wstring_view context)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->DeleteParticipant(roomId, participantId, context)), true, context);
}

// The save runs as a callback inside the reset, which lets the guest session learn whether the new
// invite was stored before it finishes. Hence the usual completion is not used here, as it would
// save a second time.
RuntimeResult ApplicationSession::ResetGuestParticipantInvite(std::wstring_view context, std::wstring_view roomId,
                                                              std::wstring_view participantId,
                                                              std::wstring_view newParticipantId)
{
    if (!coreSession || !guestSession)
    {
        return GuestUnavailable();
    }
    // Lives outside the callback so that the exact save error survives; the callback itself can
    // only return true or false.
    RuntimeResult stored = RuntimeOk();
    GuestArea::GuestResult media;
    const GuestArea::GuestResult reset = guestSession->ResetParticipantInvite(
        context, roomId, participantId, newParticipantId,
        [&](const GuestArea::GuestSnapshot& configuration)
        {
            stored = PersistGuestConfigurationSnapshot(configuration, context);
            return stored.Succeeded();
        },
        media);
    // Checked before the reset's own result, because a refused save is the cause and its error
    // says more. If the callback did not run, stored is still a success and the test below
    // decides.
    if (stored.Failed())
    {
        return stored;
    }
    if (reset.Failed())
    {
        return GuestResultToRuntimeStatus(reset);
    }
    // The invite is saved; what follows is reported, never failed.
    if (GuestResultToRuntimeStatus(media).Failed())
    {
        Breadcrumb(L"Peer cleanup or refresh failed after the invite was saved.");
    }
    // The recordings are reconciled only if the refresh succeeded. Either failure leaves the same
    // breadcrumb, and the call still returns success because the new invite is already in force.
    if (RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Failed() ||
        ReconcileGuestIndividualRecordings().Failed())
    {
        Breadcrumb(L"Runtime reconciliation failed after the invite was saved.");
    }
    return RuntimeOk();
}

// The record is taken by value so that it can be moved on to the guest session. The scene it names
// is checked beforehand against the domain snapshot, so a bad reference is refused before anything
// changes.
RuntimeResult ApplicationSession::UpsertGuestHostInput(GuestArea::GuestHostInputRecord hostInput,
                                                       GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!coreSession)
    {
        return CoreMissing();
    }
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    if (TextEqualsInvariant(GuestArea::TrimGuestText(hostInput.videoFeedMode), L"return_scene"))
    {
        // A return scene must be a visible, ordinary scene of the collection acted on.
        const std::wstring sceneId = GuestArea::TrimGuestText(hostInput.returnSceneId);
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        // An empty scene id, a missing domain snapshot or a scene of another collection all fail
        // the check. With an empty context the collection is not compared, so a scene from any
        // collection will do.
        const bool usable = !sceneId.empty() && domain &&
                            std::any_of(domain->scenes.begin(), domain->scenes.end(),
                                        [&](const Core::SceneRecord& scene)
                                        {
                                            return scene.id == sceneId &&
                                                   (context.empty() || scene.collection_id == context) &&
                                                   !scene.is_hidden && scene.scene_type != 3;
                                        });
        if (!usable)
        {
            return Failure(RuntimeCode::InvalidArgument, L"native.f1d488c6e7707631");
        }
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->UpsertHostInput(std::move(hostInput), mode, context)), true, context);
}

// An argument without a value stands for a field the caller does not set. A refused update returns
// before the save and the refresh, in contrast to SetGuestParticipantMediaState, which completes
// either way.
RuntimeResult ApplicationSession::UpdateGuestHostCard(std::wstring_view hostInputId,
                                                      std::optional<GuestArea::GuestParticipantStage> stage,
                                                      std::optional<bool> audioEnabled,
                                                      std::optional<bool> videoEnabled,
                                                      std::optional<bool> speakerEnabled)
{
    if (!coreSession || !guestSession)
    {
        return GuestUnavailable();
    }
    RuntimeResult operation = GuestResultToRuntimeStatus(
        guestSession->UpdateHostCard(hostInputId, stage, audioEnabled, videoEnabled, speakerEnabled));
    if (operation.Failed())
    {
        return operation;
    }
    return CompleteGuestMutationWithRuntimeDemand(std::move(operation), true, {});
}

// Removing a host input can end the last use of its camera, so the refresh in the completion
// matters here as much as the save.
RuntimeResult ApplicationSession::DeleteGuestHostInput(std::wstring_view hostInputId, std::wstring_view context)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->DeleteHostInput(hostInputId, context)), true, context);
}

// A sound is played only after the whole completion has succeeded, so a stage change that could
// not be saved stays silent.
RuntimeResult ApplicationSession::SetGuestParticipantStage(std::wstring_view roomId, std::wstring_view participantId,
                                                           GuestArea::GuestParticipantStage stage)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    // Taken before the change, because afterwards the guest session no longer tells which stage
    // the participant came from.
    const GuestArea::GuestSnapshot before = guestSession->Snapshot();
    RuntimeResult completed = CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->SetParticipantStage(roomId, participantId, stage)), true, {});
    if (completed.Failed())
    {
        return completed;
    }
    const auto earlier = std::find_if(before.participants.begin(), before.participants.end(),
                                      [&](const GuestArea::GuestParticipantRecord& p)
                                      { return p.id == participantId && p.roomId == roomId; });
    constexpr auto kOnScreen = GuestArea::GuestParticipantStage::OnScreen;
    // Only a move into or out of OnScreen makes a sound. OnScreen to Removed plays "guest:out",
    // Disconnected to OnScreen plays "guest:in", while Disconnected to Removed and OnScreen to
    // OnScreen play nothing. A participant missing from the earlier snapshot is silent too.
    if (earlier != before.participants.end() && earlier->stage != stage &&
        (earlier->stage == kOnScreen || stage == kOnScreen))
    {
        RecordSoundFailure(L"Guest transition sound",
                           PlayTransitionSound(stage == kOnScreen ? L"guest:in" : L"guest:out", {}));
    }
    return completed;
}

// The three switches are independent: MuteGuestRoomParticipants, for one, passes false for audio
// and no value for video and speaker.
RuntimeResult ApplicationSession::SetGuestParticipantMediaState(std::wstring_view roomId,
                                                                std::wstring_view participantId,
                                                                std::optional<bool> audioEnabled,
                                                                std::optional<bool> videoEnabled,
                                                                std::optional<bool> speakerEnabled)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(
            guestSession->SetParticipantMediaState(roomId, participantId, audioEnabled, videoEnabled, speakerEnabled)),
        true, {});
}

// The batch id is handed to the guest session as it is; this method acts only on whether the order
// changed.
RuntimeResult ApplicationSession::MoveGuestCardOrder(const GuestArea::GuestCardOrderMove& move, std::int64_t batchId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    bool changed = false;
    RuntimeResult operation = GuestResultToRuntimeStatus(guestSession->MoveCardOrder(move, batchId, changed));
    // Covers a failed move as well as one that left the cards where they were. Both skip the save,
    // the refresh and the sound.
    if (!changed)
    {
        return operation;
    }
    RuntimeResult completed = CompleteGuestMutationWithRuntimeDemand(std::move(operation), true, {});
    if (completed.Succeeded())
    {
        RecordSoundFailure(L"Guest shift sound", PlayTransitionSound(L"guest:shift", {}));
    }
    return completed;
}

// Only asks the guests. No state is changed on this side, so nothing is saved or refreshed.
RuntimeResult ApplicationSession::AskAllGuestParticipantsToUnmute(std::wstring_view roomId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return GuestResultToRuntimeStatus(guestSession->AskAllParticipantsToUnmute(roomId));
}

// Mutes guests one at a time but completes once at the end, so a room of ten guests costs one save
// and one refresh instead of ten. It works from a snapshot, so a guest who joins during the loop
// is not muted.
RuntimeResult ApplicationSession::MuteGuestRoomParticipants(std::wstring_view roomId)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    const GuestArea::GuestSnapshot snapshot = guestSession->Snapshot();
    const bool active =
        std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                    [&](const GuestArea::GuestRoomRecord& room) { return room.id == roomId && room.active; });
    // An unknown room and a room that is off get the same NotFound result.
    if (!active)
    {
        return Failure(RuntimeCode::NotFound,
                       L"automation.guest.room.invalidTarget.ApplicationSession.MuteGuestRoomParticipants");
    }
    bool changed = false;
    for (const GuestArea::GuestParticipantRecord& participant : snapshot.participants)
    {
        // Guests who are already muted, removed or disconnected are skipped, so they neither set
        // changed nor risk a failure that would end the loop.
        if (participant.roomId != roomId || !participant.audioEnabled ||
            participant.stage == GuestArea::GuestParticipantStage::Removed ||
            participant.stage == GuestArea::GuestParticipantStage::Disconnected)
        {
            continue;
        }
        RuntimeResult muted = GuestResultToRuntimeStatus(
            guestSession->SetParticipantMediaState(roomId, participant.id, false, std::nullopt, std::nullopt));
        if (muted.Failed())
        {
            // The first failure ends the loop. If the third guest fails after two were muted,
            // those two are saved and shown, and the failure is still what comes back.
            return changed ? CompleteGuestMutationWithRuntimeDemand(std::move(muted), true, {}) : muted;
        }
        changed = true;
    }
    // With nobody left to mute this succeeds without touching storage or the scene.
    return changed ? CompleteGuestMutationWithRuntimeDemand(RuntimeOk(), true, {}) : RuntimeOk();
}

RuntimeResult ApplicationSession::SetGuestHostMediaState(std::optional<bool> audioEnabled,
                                                         std::optional<bool> videoEnabled)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    bool changed = false;
    RuntimeResult operation =
        GuestResultToRuntimeStatus(guestSession->SetHostMediaState(audioEnabled, videoEnabled, changed));
    // Also the way out for a failure that changed nothing. A failure reported together with a
    // change goes through the completion, so the part that took effect is saved.
    if (!changed)
    {
        return operation;
    }
    return CompleteGuestMutationWithRuntimeDemand(std::move(operation), true, {});
}

// Passes false for persist: the scene is refreshed and the recordings reconciled, but the choice
// is not written to the stored configuration by this call.
RuntimeResult ApplicationSession::SetGuestCoordinatedParticipant(std::wstring_view roomId,
                                                                 std::wstring_view participantId, bool coordinated)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    return CompleteGuestMutationWithRuntimeDemand(
        GuestResultToRuntimeStatus(guestSession->SetCoordinatedParticipant(roomId, participantId, coordinated)), false,
        {});
}

// Delivery is left to the guest session, and its result is the answer. A missing session is
// reported as NotFound here, not as the general failure the other operations use.
RuntimeResult ApplicationSession::SendGuestPrivateMessage(std::wstring_view roomId, std::wstring_view participantId,
                                                          std::wstring_view text)
{
    if (!guestSession)
    {
        return Failure(RuntimeCode::NotFound, L"guest.collaboration.unavailable");
    }
    return GuestResultToRuntimeStatus(guestSession->SendPrivateMessage(roomId, participantId, text));
}

// The order matters: return feed layouts are filled in, old recordings stopped, the room switched,
// the scene refreshed, and only then are new recordings started. The guest configuration is not
// saved by this method, unlike in the operations that complete with persist set.
RuntimeResult ApplicationSession::SetGuestRoomActive(std::wstring_view givenRoomId, bool active)
{
    if (!guestSession)
    {
        return GuestUnavailable();
    }
    // The lookups below compare ids exactly, so surrounding spaces would make a room that is on
    // look as if it were off.
    const std::wstring roomId = GuestArea::TrimGuestText(givenRoomId);
    const GuestArea::GuestSnapshot snapshot = guestSession->Snapshot();
    if (active)
    {
        if (!coreSession)
        {
            return CoreMissing();
        }
        const bool alreadyActive =
            std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                        [&](const GuestArea::GuestRoomRecord& room) { return room.id == roomId && room.active; });
        // Switching on a room that is already on skips the layout defaults, so a layout setting
        // emptied while the room runs is not filled in by a repeated call.
        if (!alreadyActive)
        {
            // Each return feed starts on the active layout unless one was chosen.
            const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
            const Core::LayoutRecord* layout = nullptr;
            if (domain)
            {
                const auto found = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                                [](const Core::LayoutRecord& record) { return record.is_active; });
                // Points into the domain snapshot, which the shared pointer in this block keeps
                // alive while the layout id is read.
                layout = found == domain->layouts.end() ? nullptr : &*found;
            }
            std::vector<std::pair<std::wstring, Core::SettingValue>> changes;
            for (const std::uint32_t kind : {1u, 2u, 3u})
            {
                const std::wstring key = GuestReturnFeedSettingKey(kind, L"layoutId");
                std::wstring value;
                if (RuntimeResult read = ReadCoreTextSetting(*coreSession, key, value); read.Failed())
                {
                    return read;
                }
                if (!value.empty())
                {
                    continue;
                }
                // A missing active layout matters only if some feed has no choice of its own. With
                // three chosen layouts the room can go on without one.
                if (layout == nullptr)
                {
                    return Failure(RuntimeCode::InvalidArgument, L"native.fb0ca7db430ddc16");
                }
                changes.emplace_back(key, Core::SettingValue::Text(layout->id));
            }
            if (!changes.empty())
            {
                // The changes are gathered first and written together. If the read for feed 3
                // fails after feeds 1 and 2 were given the default, nothing has been stored yet.
                if (RuntimeResult committed = CommitCoreSettingsAtomically(*coreSession, changes); committed.Failed())
                {
                    return committed;
                }
            }
        }
    }
    // False whenever the room is being switched off, so that path goes through the stop below.
    // Repeating an activation gives true and leaves the running recordings alone.
    const bool alreadyActive =
        active && std::any_of(snapshot.rooms.begin(), snapshot.rooms.end(),
                              [&](const GuestArea::GuestRoomRecord& room) { return room.id == roomId && room.active; });
    if (!alreadyActive)
    {
        // A room going off, or another going on, ends the recordings of the one before.
        if (RuntimeResult stopped = StopGuestIndividualRecordings(); stopped.Failed())
        {
            return stopped;
        }
    }
    RuntimeResult operation = GuestResultToRuntimeStatus(guestSession->SetRoomActive(roomId, active));
    // A refused switch skips the refresh and is returned further down, since the reconciling also
    // requires success.
    RuntimeResult result = operation.Failed() ? std::move(operation)
                                              : RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    if (result.Succeeded())
    {
        result = ReconcileGuestIndividualRecordings();
    }
    // Only a room that has just gone on, with the steps so far successful, gets new recordings. A
    // repeated activation has already had its recordings reconciled above.
    if (alreadyActive || !active || result.Failed())
    {
        return result;
    }
    RuntimeResult started = StartGuestIndividualRecordings(roomId);
    // The three undo steps ignore their own results so that the caller gets the reason why the
    // start failed. Layouts written to the return feed settings earlier stay in place.
    if (started.Failed())
    {
        // A room whose recordings cannot start does not stay on.
        (void)StopGuestIndividualRecordings();
        (void)guestSession->SetRoomActive(roomId, false);
        (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    return started;
}

} // namespace Orvex::Native::Runtime
