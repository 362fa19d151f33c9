// The checks and operations of the guest records that only workspace jobs carry.

#include "runtime/abi/GuestCommandArgs.h"

#include "runtime/abi/RuntimeStatus.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <optional>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

bool Required(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

template <typename Record> bool Sized(const Record* args) noexcept
{
    return args != nullptr && args->size == sizeof(Record);
}

bool RoomAction(const OrvexRuntimeGuestRoomActionArgs* args) noexcept
{
    return Sized(args) && Required(args->roomId) && args->reserved == 0;
}

std::optional<bool> Switch(const OrvexRuntimeGuestHostCardUpdateArgs& args, std::uint32_t bit) noexcept
{
    return (args.fieldMask & bit) != 0 ? std::optional<bool>((args.switches & bit) != 0) : std::nullopt;
}

} // namespace

OrvexRuntimeStatus ApplyWorkspaceGuestScreenAction(ApplicationSession& session,
                                                   const OrvexRuntimeGuestScreenActionArgs* args)
{
    if (!Sized(args) || args->show > 1 || !Required(args->roomId) || !Required(args->participantId) ||
        args->peerToken == 0 || args->generation == 0)
    {
        return Refused(L"guest.screen.invalidRequest.RuntimeAbi.PrepareGuestView");
    }
    const GuestArea::GuestScreenShareId id{Abi::FromAbiText(args->roomId), Abi::FromAbiText(args->participantId),
                                           args->peerToken, args->generation};
    return ToStatus(session.ShowGuestScreen(id, args->show != 0));
}

OrvexRuntimeStatus ApplyWorkspaceGuestSendMessage(ApplicationSession& session, const OrvexRuntimeGuestMessageArgs* args)
{
    if (!Sized(args) || !Required(args->roomId) || !Required(args->text))
    {
        return Refused(L"guest.private.invalidRequest");
    }
    const std::wstring participant = args->participantId == nullptr ? std::wstring() : Abi::FromAbiText(args->participantId);
    return ToStatus(
        session.SendGuestPrivateMessage(Abi::FromAbiText(args->roomId), participant, Abi::FromAbiText(args->text)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestMuteRoom(ApplicationSession& session, const OrvexRuntimeGuestRoomActionArgs* args)
{
    if (!RoomAction(args))
    {
        return Refused(L"automation.guest.room.invalidTarget.RuntimeAbi.PrepareGuestView3");
    }
    return ToStatus(session.MuteGuestRoomParticipants(Abi::FromAbiText(args->roomId)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestResetRoomCode(ApplicationSession& session,
                                                    const OrvexRuntimeGuestRoomActionArgs* args)
{
    if (!RoomAction(args))
    {
        return Refused(L"automation.guest.room.invalidTarget.RuntimeAbi.PrepareGuestView4");
    }
    return ToStatus(session.ResetGuestRoomCode(Abi::FromAbiText(args->roomId)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestUpdateHostCard(ApplicationSession& session,
                                                     const OrvexRuntimeGuestHostCardUpdateArgs* args)
{
    // Exactly one kind of change: a stage, or switches within their mask.
    const bool stageChange = Sized(args) && args->stage >= 3 && args->stage <= 5 && args->fieldMask == 0 &&
                             args->switches == 0;
    const bool switchChange = Sized(args) && args->stage == 0 && args->fieldMask != 0 && args->fieldMask <= 7 &&
                              (args->switches & ~args->fieldMask) == 0;
    if (!Sized(args) || !Required(args->hostInputId) || (!stageChange && !switchChange))
    {
        return Refused(L"automation.guest.host.invalidTarget.RuntimeAbi.PrepareGuestView");
    }
    std::optional<GuestArea::GuestParticipantStage> stage;
    if (stageChange)
    {
        stage = static_cast<GuestArea::GuestParticipantStage>(args->stage);
    }
    return ToStatus(session.UpdateGuestHostCard(Abi::FromAbiText(args->hostInputId), stage, Switch(*args, 1),
                                                Switch(*args, 2), Switch(*args, 4)));
}

OrvexRuntimeStatus ApplyWorkspaceGuestResetInvite(ApplicationSession& session,
                                                  const OrvexRuntimeGuestParticipantInviteResetArgs* args,
                                                  std::wstring_view context)
{
    if (context.empty() || !Sized(args) || !Required(args->roomId) || !Required(args->participantId) ||
        !Required(args->newParticipantId) || args->reserved != 0)
    {
        return Refused(L"automation.guest.profile.invalid.RuntimeAbi.PrepareGuestView");
    }
    return ToStatus(session.ResetGuestParticipantInvite(context, Abi::FromAbiText(args->roomId),
                                                        Abi::FromAbiText(args->participantId),
                                                        Abi::FromAbiText(args->newParticipantId)));
}

} // namespace Orvex::Native::Runtime
