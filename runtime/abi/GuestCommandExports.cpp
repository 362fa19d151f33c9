// The guest command exports: each checks its record, turns it into the arguments of the
// application session's guest operation and returns that operation's status. The
// checks and conversions are the `ApplyWorkspaceGuest...` functions, which guest
// workspace jobs run on their copied records as well.

#include "runtime/abi/GuestCommandArgs.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

constexpr std::int32_t kLongestCardMove = 1024;

OrvexRuntimeStatus Refused(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

OrvexRuntimeStatus RefusedWithKey(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

bool Required(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

bool AllFlags(std::span<const std::uint32_t> values) noexcept
{
    return std::all_of(values.begin(), values.end(), IsFlag);
}

std::wstring Optional(const char16_t* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// 2 to 6 are kept; every other stage is Waiting.
GuestArea::GuestParticipantStage ArgumentStage(std::uint32_t stage) noexcept
{
    return static_cast<GuestArea::GuestParticipantStage>(stage >= 2 && stage <= 6 ? stage : 1u);
}

// Switch `bit` is given when the mask is 0 or holds the bit.
std::optional<bool> Masked(std::uint32_t mask, std::uint32_t bit, std::uint32_t value) noexcept
{
    return mask == 0 || (mask & (1u << bit)) != 0 ? std::optional<bool>(value != 0) : std::nullopt;
}

template <typename Record> bool Sized(const Record* args) noexcept
{
    return args != nullptr && args->size == sizeof(Record);
}

} // namespace

OrvexRuntimeStatus ApplyWorkspaceGuestSetParticipantStage(ApplicationSession& session,
                                                          const OrvexRuntimeGuestParticipantStageArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->participantId) || args->reserved != 0)
    {
        return Refused(L"Guest participant-stage arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.SetGuestParticipantStage(
        Abi::FromAbiText(args->roomId), Abi::FromAbiText(args->participantId), ArgumentStage(args->stage)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestSetParticipantMedia(ApplicationSession& session,
                                                          const OrvexRuntimeGuestParticipantMediaArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->participantId) || !IsFlag(args->audioEnabled) ||
        !IsFlag(args->videoEnabled) || !IsFlag(args->speakerEnabled) || args->fieldMask >= 8)
    {
        return Refused(L"Guest participant-media arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.SetGuestParticipantMediaState(
        Abi::FromAbiText(args->roomId), Abi::FromAbiText(args->participantId),
        Masked(args->fieldMask, 0, args->audioEnabled), Masked(args->fieldMask, 1, args->videoEnabled),
        Masked(args->fieldMask, 2, args->speakerEnabled)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestMoveCardOrder(ApplicationSession& session,
                                                    const OrvexRuntimeGuestCardOrderMoveArgs* args,
                                                    std::int64_t batchId)
{
    if (!Sized(args))
    {
        return RefusedWithKey(L"automation.guest.room.invalidTarget.RuntimeAbi.PrepareGuestView");
    }
    const bool hostCard = (args->flags & 1u) != 0;
    const bool anchored = Required(args->anchorId);
    const std::wstring cardRoomId = Optional(args->cardRoomId);
    const bool valid =
        args->flags <= 3 && Required(args->cardId) && hostCard == cardRoomId.empty() &&
        (anchored ? args->offset == 0
                  : args->offset != 0 && args->offset >= -kLongestCardMove && args->offset <= kLongestCardMove &&
                        (args->flags & 2u) == 0 && Optional(args->anchorRoomId).empty());
    if (!valid)
    {
        return RefusedWithKey(L"automation.guest.room.invalidTarget.RuntimeAbi.PrepareGuestView2");
    }
    GuestArea::GuestCardOrderMove move;
    move.card = GuestArea::GuestSpotlightTarget{hostCard ? 2 : 1, cardRoomId, Abi::FromAbiText(args->cardId)};
    move.offset = args->offset;
    move.placeAfter = (args->flags & 2u) != 0;
    if (anchored)
    {
        const std::wstring anchorRoomId = Optional(args->anchorRoomId);
        move.anchor = GuestArea::GuestSpotlightTarget{anchorRoomId.empty() ? 2 : 1, anchorRoomId,
                                                      Abi::FromAbiText(args->anchorId)};
    }
    return ToStatus(session.MoveGuestCardOrder(move, batchId));
}

OrvexRuntimeStatus ApplyWorkspaceGuestAskAllToUnmute(ApplicationSession& session,
                                                     const OrvexRuntimeGuestRoomActionArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || args->reserved != 0)
    {
        return Refused(L"Guest room action arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.AskAllGuestParticipantsToUnmute(Abi::FromAbiText(args->roomId)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestUpsertParticipant(ApplicationSession& session,
                                                        const OrvexRuntimeGuestParticipantUpsertArgs* args,
                                                        GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->participantId) || !Required(args->name) ||
        !IsFlag(args->audioEnabled) || !IsFlag(args->videoEnabled) || !IsFlag(args->speakerEnabled) ||
        !IsFlag(args->fourK))
    {
        return Refused(L"Guest participant-upsert arguments did not match the W1 ABI contract.");
    }
    GuestArea::GuestParticipantRecord participant;
    participant.id = Abi::FromAbiText(args->participantId);
    participant.roomId = Abi::FromAbiText(args->roomId);
    participant.name = Abi::FromAbiText(args->name);
    participant.headline = Optional(args->headline);
    participant.image = Optional(args->image);
    participant.stage = ArgumentStage(args->stage);
    participant.audioEnabled = args->audioEnabled != 0;
    participant.videoEnabled = args->videoEnabled != 0;
    participant.speakerEnabled = args->speakerEnabled != 0;
    participant.displayOrder = args->displayOrder;
    participant.fourK = args->fourK != 0;
    return ToStatus(session.UpsertGuestParticipant(participant, mode, context));
}

OrvexRuntimeStatus ApplyWorkspaceGuestDeleteParticipant(ApplicationSession& session,
                                                        const OrvexRuntimeGuestParticipantIdArgs* args,
                                                        std::wstring_view context)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->participantId) || args->reserved != 0)
    {
        return Refused(L"Guest participant-delete arguments did not match the W1 ABI contract.");
    }
    return ToStatus(
        session.DeleteGuestParticipant(Abi::FromAbiText(args->roomId), Abi::FromAbiText(args->participantId), context));
}

OrvexRuntimeStatus ApplyWorkspaceGuestSetHostMedia(ApplicationSession& session,
                                                   const OrvexRuntimeGuestHostMediaArgs* args)
{
    if (!Sized(args) || !IsFlag(args->audioEnabled) || !IsFlag(args->videoEnabled) || args->fieldMask >= 4)
    {
        return Refused(L"Guest host-media arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.SetGuestHostMediaState(Masked(args->fieldMask, 0, args->audioEnabled),
                                                   Masked(args->fieldMask, 1, args->videoEnabled)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestUpsertHostInput(ApplicationSession& session,
                                                      const OrvexRuntimeGuestHostInputUpsertArgs* args,
                                                      GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!Sized(args) || !Required(args->name) || !Required(args->videoFeedMode) || args->reserved != 0)
    {
        return Refused(L"Guest host-input upsert arguments did not match the W1 ABI contract.");
    }
    GuestArea::GuestHostInputRecord input;
    input.id = Optional(args->hostInputId);
    input.name = Abi::FromAbiText(args->name);
    input.headline = Optional(args->headline);
    input.videoFeedMode = Abi::FromAbiText(args->videoFeedMode);
    input.cameraId = Optional(args->cameraId);
    input.returnSceneId = Optional(args->returnSceneId);
    input.audioInputId = Optional(args->audioInputId);
    input.stage = static_cast<GuestArea::GuestParticipantStage>(args->stage);
    input.audioEnabled = args->audioEnabled != 0;
    input.videoEnabled = args->videoEnabled != 0;
    input.speakerEnabled = args->speakerEnabled != 0;
    input.displayOrder = args->displayOrder;
    input.image = Optional(args->image);
    return ToStatus(session.UpsertGuestHostInput(std::move(input), mode, context));
}

OrvexRuntimeStatus ApplyWorkspaceGuestDeleteHostInput(ApplicationSession& session,
                                                      const OrvexRuntimeGuestHostInputIdArgs* args,
                                                      std::wstring_view context)
{
    if (!Sized(args) || !Required(args->hostInputId) || args->reserved != 0)
    {
        return Refused(L"Guest host-input delete arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.DeleteGuestHostInput(Abi::FromAbiText(args->hostInputId), context));
}

OrvexRuntimeStatus ApplyWorkspaceGuestSetRoomActive(ApplicationSession& session,
                                                    const OrvexRuntimeGuestRoomActiveArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || !IsFlag(args->active) || args->reserved != 0)
    {
        return Refused(L"Guest room-active arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.SetGuestRoomActive(Abi::FromAbiText(args->roomId), args->active != 0));
}

OrvexRuntimeStatus ApplyWorkspaceGuestSetRoomOptions(ApplicationSession& session,
                                                     const OrvexRuntimeGuestRoomOptionsArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || args->fieldMask >= 256)
    {
        return Refused(L"Guest room-options arguments did not match the W1 ABI contract.");
    }
    const std::uint32_t values[] = {args->waitingRoomEnabled,
                                    args->lockSession,
                                    args->askAllToUnmute,
                                    args->muteParticipantsOnEntry,
                                    args->allowParticipantsToUnmute,
                                    args->allowParticipantsToRename,
                                    args->allowParticipantsToStartVideo,
                                    args->hideProfilePictures};
    if (!AllFlags(values))
    {
        return Refused(L"Guest room-options arguments did not match the W1 ABI contract.");
    }
    GuestArea::GuestRoomOptions options;
    std::optional<bool>* targets[] = {&options.waitingRoomEnabled,
                                      &options.lockSession,
                                      &options.askAllToUnmute,
                                      &options.muteParticipantsOnEntry,
                                      &options.allowParticipantsToUnmute,
                                      &options.allowParticipantsToRename,
                                      &options.allowParticipantsToStartVideo,
                                      &options.hideProfilePictures};
    for (std::uint32_t bit = 0; bit < 8; ++bit)
    {
        *targets[bit] = Masked(args->fieldMask, bit, values[bit]);
    }
    return ToStatus(session.SetGuestRoomOptions(Abi::FromAbiText(args->roomId), options));
}

OrvexRuntimeStatus ApplyWorkspaceGuestUpsertRoom(ApplicationSession& session,
                                                 const OrvexRuntimeGuestRoomUpsertArgs* args,
                                                 GuestArea::GuestWriteMode mode, std::wstring_view context)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->name) || !Required(args->roomCode) ||
        args->width <= 0 || args->height <= 0 || args->fps <= 0 || args->reserved != 0)
    {
        return Refused(L"Guest room-upsert arguments did not match the W1 ABI contract.");
    }
    const std::uint32_t switches[] = {args->passwordEnabled,
                                      args->waitingRoomEnabled,
                                      args->lockSession,
                                      args->askAllToUnmute,
                                      args->muteParticipantsOnEntry,
                                      args->allowParticipantsToUnmute,
                                      args->allowParticipantsToRename,
                                      args->allowParticipantsToStartVideo,
                                      args->playJoinLeaveSound,
                                      args->hideProfilePictures};
    if (!AllFlags(switches))
    {
        return Refused(L"Guest room-upsert arguments did not match the W1 ABI contract.");
    }
    GuestArea::GuestRoomRecord room;
    room.id = Abi::FromAbiText(args->roomId);
    room.name = Abi::FromAbiText(args->name);
    room.roomCode = Abi::FromAbiText(args->roomCode);
    room.password = Optional(args->password);
    room.width = args->width;
    room.height = args->height;
    room.fps = args->fps;
    room.passwordEnabled = args->passwordEnabled != 0;
    room.waitingRoomEnabled = args->waitingRoomEnabled != 0;
    room.lockSession = args->lockSession != 0;
    room.askAllToUnmute = args->askAllToUnmute != 0;
    room.muteParticipantsOnEntry = args->muteParticipantsOnEntry != 0;
    room.allowParticipantsToUnmute = args->allowParticipantsToUnmute != 0;
    room.allowParticipantsToRename = args->allowParticipantsToRename != 0;
    room.allowParticipantsToStartVideo = args->allowParticipantsToStartVideo != 0;
    room.playJoinLeaveSound = args->playJoinLeaveSound != 0;
    room.hideProfilePictures = args->hideProfilePictures != 0;
    return ToStatus(session.UpsertGuestRoom(room, mode, context));
}

OrvexRuntimeStatus ApplyWorkspaceGuestDeleteRoom(ApplicationSession& session, const OrvexRuntimeGuestRoomIdArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || args->reserved != 0)
    {
        return Refused(L"Guest room-delete arguments did not match the W1 ABI contract.");
    }
    return ToStatus(session.DeleteGuestRoom(Abi::FromAbiText(args->roomId)));
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
namespace GuestWrite = Orvex::Native::Guest;

#define ORVEX_GUEST_COMMAND_EXPORT(verb, Record, call)                                                                 \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_guest_##verb(OrvexRuntimeHandle runtime,                  \
                                                                          const Record* args)                          \
    {                                                                                                                  \
        return GuardStatusExport(                                                                                      \
            [&] {                                                                                                      \
                return WithResolvedRuntime(runtime,                                                                    \
                                           [&](const std::shared_ptr<ApplicationSession>& session) { return call; });  \
            });                                                                                                        \
    }

ORVEX_GUEST_COMMAND_EXPORT(set_participant_stage, OrvexRuntimeGuestParticipantStageArgs,
                           ApplyWorkspaceGuestSetParticipantStage(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(set_participant_media, OrvexRuntimeGuestParticipantMediaArgs,
                           ApplyWorkspaceGuestSetParticipantMedia(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(move_card_order, OrvexRuntimeGuestCardOrderMoveArgs,
                           ApplyWorkspaceGuestMoveCardOrder(*session, args, 0))
ORVEX_GUEST_COMMAND_EXPORT(ask_all_to_unmute, OrvexRuntimeGuestRoomActionArgs,
                           ApplyWorkspaceGuestAskAllToUnmute(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(upsert_participant, OrvexRuntimeGuestParticipantUpsertArgs,
                           ApplyWorkspaceGuestUpsertParticipant(*session, args, GuestWrite::GuestWriteMode::Upsert, {}))
ORVEX_GUEST_COMMAND_EXPORT(delete_participant, OrvexRuntimeGuestParticipantIdArgs,
                           ApplyWorkspaceGuestDeleteParticipant(*session, args, {}))
ORVEX_GUEST_COMMAND_EXPORT(set_host_media, OrvexRuntimeGuestHostMediaArgs,
                           ApplyWorkspaceGuestSetHostMedia(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(upsert_host_input, OrvexRuntimeGuestHostInputUpsertArgs,
                           ApplyWorkspaceGuestUpsertHostInput(*session, args, GuestWrite::GuestWriteMode::Upsert, {}))
ORVEX_GUEST_COMMAND_EXPORT(delete_host_input, OrvexRuntimeGuestHostInputIdArgs,
                           ApplyWorkspaceGuestDeleteHostInput(*session, args, {}))
ORVEX_GUEST_COMMAND_EXPORT(set_room_active, OrvexRuntimeGuestRoomActiveArgs,
                           ApplyWorkspaceGuestSetRoomActive(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(set_room_options, OrvexRuntimeGuestRoomOptionsArgs,
                           ApplyWorkspaceGuestSetRoomOptions(*session, args))
ORVEX_GUEST_COMMAND_EXPORT(upsert_room, OrvexRuntimeGuestRoomUpsertArgs,
                           ApplyWorkspaceGuestUpsertRoom(*session, args, GuestWrite::GuestWriteMode::Upsert, {}))
ORVEX_GUEST_COMMAND_EXPORT(delete_room, OrvexRuntimeGuestRoomIdArgs, ApplyWorkspaceGuestDeleteRoom(*session, args))
