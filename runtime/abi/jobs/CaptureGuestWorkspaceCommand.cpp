/*
 * Turns a guest command submitted as a workspace job into an operation the job queue can run
 * later, after the host's record may be gone. CaptureGuestWorkspaceCommand first checks the
 * sub-kind and the job's number against the collection scope, then picks the record type, its text
 * fields and the guest operation for that sub-kind. The Capture template checks the record, copies
 * it with its texts into shared storage and installs a closure in the request. When the job runs,
 * that closure looks up the session by handle and passes it the copied record. The request is
 * written only after the last check, and its scope text must be filled in before the call.
 */
#include "runtime/abi/jobs/CaptureGuestWorkspaceCommand.h"

#include "runtime/abi/GuestCommandArgs.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

namespace GuestArea = ::Orvex::Native::Guest;

using Text = const OrvexRuntimeChar16*;

// Each refusal in these checks carries the same invalid-argument code, so the host can tell them
// apart only by the localized message chosen by `key`.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// A record copied byte for byte with private copies of its texts; the copies never
// move, so the record's pointers stay valid while the holder lives.
template <typename Args> struct OwnedGuestArguments
{
    // Right after the byte copy the text pointers in here still lead to the host's buffers;
    // Capture then replaces each listed one with a pointer into `texts`. Copying this struct would
    // leave the new record pointing at the old one's texts, which is why it is held through a
    // shared pointer.
    Args args{};
    // A deque keeps its elements in place when one is added at the end. In a vector, growth would
    // move the strings, and a short text stored inside the string object itself would leave its
    // record pointer dangling.
    std::deque<std::u16string> texts;
};

// One sub-kind: its record, the text fields copied (in this order) and the operation,
// given the copied record, the job's number and its collection scope.
template <typename Args> struct GuestJobForm
{
    // Must name each text pointer the operation reads. One left out is still copied as a bare
    // pointer and would lead to host memory that may be freed by the time the job runs.
    std::vector<Text Args::*> texts;
    // Takes the session as an argument instead of holding one, so the same form works with
    // whichever session the handle resolves to when the job runs.
    std::function<OrvexRuntimeStatus(ApplicationSession&, const Args*, std::int64_t, const std::wstring&)> run;
};

// Converts without a check of its own. The sub-kinds that use it, 6, 9 and 13, have had their
// number limited to 0, 1 or 2 by `writeModeValid` before the job is captured.
GuestArea::GuestWriteMode WriteMode(std::int64_t number)
{
    return static_cast<GuestArea::GuestWriteMode>(number);
}

// Builds the job in three steps: check the record, copy it and its texts, then fill the request. A
// return from the first two steps drops the partial copy and leaves the request untouched.
// `bindsScope` tells whether the operation is given the collection scope; without it the operation
// gets an empty string, even if the job carried a scope that was checked earlier.
template <typename Args>
OrvexRuntimeStatus Capture(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                           const GuestJobForm<Args>& form, bool bindsScope, Jobs::WorkspaceJobRequest& request)
{
    const auto* source = static_cast<const Args*>(job.guestArguments);
    // The record states its own size in its first check here, and it must match exactly: a smaller
    // or larger record is refused before any of its other fields is read.
    if (source == nullptr || source->size != sizeof(Args))
    {
        return Refused(L"native.259c8ef115213e74.RuntimeAbi.context2");
    }
    // Shared ownership lets the closure be copied, as std::function requires, while the copies go
    // on using one record whose text pointers stay valid.
    auto owned = std::make_shared<OwnedGuestArguments<Args>>();
    std::memcpy(&owned->args, source, sizeof(Args));
    // The running total is what the request reports as the job's size. A 40-byte record with the
    // text "abc" and one null text counts 40 + 48 + (2 * 3 + 26) = 120; a bound scope of 10
    // characters adds 40 more, giving 160.
    std::uint64_t bytes = sizeof(Args) + 48;
    for (Text Args::*field : form.texts)
    {
        Text text = source->*field;
        // A null text is allowed and stays null in the copy, so the operation can still tell it
        // from an empty text, which gets a copy and counts 26 bytes.
        if (text == nullptr)
        {
            continue;
        }
        std::size_t length = 0;
        while (text[length] != 0)
        {
            // The length is counted by hand so that a text without a terminator is not scanned
            // without end. With 32768 units and then a zero, `length` stops at 32768 and passes; a
            // further non-zero unit makes it 32769 and the whole command is refused.
            if (++length > kLongestGuestJobText)
            {
                return Refused(L"native.6b0e796be878c13c");
            }
        }
        const std::u16string& copy = owned->texts.emplace_back(text, length);
        // Points the copied record at the private text, which std::u16string keeps
        // zero-terminated. The host's own record is not changed.
        owned->args.*field = copy.c_str();
        bytes += 2 * length + 26;
    }
    // Taken by value, because the job must not depend on the request's text still being there when
    // it runs.
    const std::wstring scope = bindsScope ? request.text24 : std::wstring();
    if (bindsScope)
    {
        bytes += 4 * scope.size();
    }
    const std::int64_t number = job.number64;
    request.guestJobBytes = bytes;
    // From here nothing is refused any more, so the request is filled in one go. `run` is copied
    // out of `form`, which is a temporary in the callers and is gone once they return.
    request.guestJob = [handle, owned, run = form.run, number, scope](Jobs::WorkspaceJobOutcome&)
    {
        // The session is looked up when the job runs, not at capture. A queued job therefore holds
        // only the handle and does not keep a session alive.
        return ResultOf(WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                                            { return run(*session, &owned->args, number, scope); }));
    };
    return OkStatus();
}

} // namespace

// Works in two passes over the sub-kind: the first checks how the job's number and scope fit
// together, the second chooses the record type and operation. Keeping the scope rules first means
// that no text is copied for a job whose scope is already wrong.
OrvexRuntimeStatus CaptureGuestWorkspaceCommand(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                Jobs::WorkspaceJobRequest& request)
{
    const std::uint32_t subKind = job.subKind;
    // The last branch of the second switch takes whatever is left as sub-kind 20, so this range
    // check is what keeps an unknown number, such as 0 or 21, from being captured as an invite
    // reset.
    if (subKind < 1 || subKind > 20)
    {
        return Refused(L"native.259c8ef115213e74.RuntimeAbi.context3");
    }
    const std::wstring& scope = request.text24;
    const std::int64_t number = job.number64;
    // Accepts modes 0 to 2, and modes 1 and 2 only with a scope. The conversion to unsigned folds
    // the negative case into the upper limit: -1 becomes 18446744073709551615, which is above 2.
    const auto writeModeValid = [&] {
        const auto mode = static_cast<std::uint64_t>(number);
        return mode <= 2 && (mode == 0 || !scope.empty());
    };
    switch (subKind)
    {
    case 3:
        // The number is passed on as the batch id. Zero is accepted with or without a scope, a
        // positive id needs a scope, and a negative one is refused: 7 with an empty scope fails, 0
        // with an empty scope passes.
        if (number < 0 || (number > 0 && scope.empty()))
        {
            return Refused(L"automation.guest.room.invalidTarget.RuntimeAbi.PreparePreviewGuideSettingsView");
        }
        break;
    case 4:
        // Only a live control that belongs to a batch has these extra limits. With number 0 the
        // record goes straight to Capture, which makes the null and size checks itself.
        if (number != 0)
        {
            const auto* live = static_cast<const OrvexRuntimeGuestLiveControlArgs*>(job.guestArguments);
            // The null and size tests come before `operation` is read, since at this point Capture
            // has not yet checked the record. In a batch only operations 3, 4 and 5 are accepted.
            if (number < 0 || scope.empty() || live == nullptr || live->size != sizeof(*live) || live->operation < 3 ||
                live->operation > 5)
            {
                return Refused(L"automation.guest.room.invalidTarget.RuntimeAbi.PreparePreviewGuideSettingsView2");
            }
        }
        break;
    case 6:
    case 9:
        if (!writeModeValid())
        {
            return Refused(L"automation.guest.profile.invalid.RuntimeAbi.PreparePreviewGuideSettingsView");
        }
        break;
    case 13:
        if (!writeModeValid())
        {
            return Refused(L"automation.guest.room.invalidTarget.RuntimeAbi.PreparePreviewGuideSettingsView3");
        }
        break;
    case 20:
        // An invite reset uses no batch id or write mode, so both number fields must be 0, while
        // the scope is required because the operation receives it.
        if (scope.empty() || number != 0 || job.number72 != 0)
        {
            return Refused(L"automation.guest.profile.invalid.RuntimeAbi.PreparePreviewGuideSettingsView2");
        }
        break;
    // The other sub-kinds have no rule here. Their operations ignore the job's number, and those
    // that receive the scope, 7 and 10, may be given an empty one.
    default:
        break;
    }

    using Stage = OrvexRuntimeGuestParticipantStageArgs;
    using Media = OrvexRuntimeGuestParticipantMediaArgs;
    using Move = OrvexRuntimeGuestCardOrderMoveArgs;
    using Live = OrvexRuntimeGuestLiveControlArgs;
    using RoomAction = OrvexRuntimeGuestRoomActionArgs;
    using ParticipantUpsert = OrvexRuntimeGuestParticipantUpsertArgs;
    using ParticipantId = OrvexRuntimeGuestParticipantIdArgs;
    using HostMedia = OrvexRuntimeGuestHostMediaArgs;
    using HostUpsert = OrvexRuntimeGuestHostInputUpsertArgs;
    using HostId = OrvexRuntimeGuestHostInputIdArgs;
    using RoomActive = OrvexRuntimeGuestRoomActiveArgs;
    using RoomOptions = OrvexRuntimeGuestRoomOptionsArgs;
    using RoomUpsert = OrvexRuntimeGuestRoomUpsertArgs;
    using RoomId = OrvexRuntimeGuestRoomIdArgs;
    using Screen = OrvexRuntimeGuestScreenActionArgs;
    using Message = OrvexRuntimeGuestMessageArgs;
    using HostCard = OrvexRuntimeGuestHostCardUpdateArgs;
    using InviteReset = OrvexRuntimeGuestParticipantInviteResetArgs;
    // Each branch pairs a record type with its text fields and one operation. The type decides the
    // size the record must have, so a record built for another sub-kind is refused only if its
    // size differs.
    switch (subKind)
    {
    case 1:
        return Capture<Stage>(handle, job,
                              {{&Stage::roomId, &Stage::participantId},
                               [](ApplicationSession& s, const Stage* a, std::int64_t, const std::wstring&)
                               { return ApplyWorkspaceGuestSetParticipantStage(s, a); }},
                              false, request);
    case 2:
        return Capture<Media>(handle, job,
                              {{&Media::roomId, &Media::participantId},
                               [](ApplicationSession& s, const Media* a, std::int64_t, const std::wstring&)
                               { return ApplyWorkspaceGuestSetParticipantMedia(s, a); }},
                              false, request);
    // The scope was needed for the check above but is not handed to the operation, which gets only
    // the batch id.
    case 3:
        return Capture<Move>(handle, job,
                             {{&Move::cardRoomId, &Move::cardId, &Move::anchorRoomId, &Move::anchorId},
                              [](ApplicationSession& s, const Move* a, std::int64_t batch, const std::wstring&)
                              { return ApplyWorkspaceGuestMoveCardOrder(s, a, batch); }},
                             false, request);
    case 4:
        return Capture<Live>(handle, job,
                             {{&Live::roomId, &Live::targetId},
                              [](ApplicationSession& s, const Live* a, std::int64_t batch, const std::wstring&)
                              { return ApplyWorkspaceGuestApplyLiveControl(s, a, batch); }},
                             false, request);
    // Sub-kinds 5, 17 and 19 share one record type, so the record cannot show which action was
    // meant; the sub-kind alone decides.
    case 5:
        return Capture<RoomAction>(handle, job,
                                   {{&RoomAction::roomId},
                                    [](ApplicationSession& s, const RoomAction* a, std::int64_t, const std::wstring&)
                                    { return ApplyWorkspaceGuestAskAllToUnmute(s, a); }},
                                   false, request);
    // Here the job's number is the write mode and the scope goes along as context; 9 and 13 work
    // the same way with their own records.
    case 6:
        return Capture<ParticipantUpsert>(
            handle, job,
            {{&ParticipantUpsert::roomId, &ParticipantUpsert::participantId, &ParticipantUpsert::name,
              &ParticipantUpsert::headline, &ParticipantUpsert::image},
             [](ApplicationSession& s, const ParticipantUpsert* a, std::int64_t mode, const std::wstring& context)
             { return ApplyWorkspaceGuestUpsertParticipant(s, a, WriteMode(mode), context); }},
            true, request);
    case 7:
        return Capture<ParticipantId>(
            handle, job,
            {{&ParticipantId::roomId, &ParticipantId::participantId},
             [](ApplicationSession& s, const ParticipantId* a, std::int64_t, const std::wstring& context)
             { return ApplyWorkspaceGuestDeleteParticipant(s, a, context); }},
            true, request);
    // No text field is listed, so the byte copy is the whole capture and the job counts as the
    // record's size plus 48.
    case 8:
        return Capture<HostMedia>(handle, job,
                                  {{},
                                   [](ApplicationSession& s, const HostMedia* a, std::int64_t, const std::wstring&)
                                   { return ApplyWorkspaceGuestSetHostMedia(s, a); }},
                                  false, request);
    case 9:
        return Capture<HostUpsert>(
            handle, job,
            {{&HostUpsert::hostInputId, &HostUpsert::name, &HostUpsert::headline, &HostUpsert::image,
              &HostUpsert::videoFeedMode, &HostUpsert::cameraId, &HostUpsert::returnSceneId,
              &HostUpsert::audioInputId},
             [](ApplicationSession& s, const HostUpsert* a, std::int64_t mode, const std::wstring& context)
             { return ApplyWorkspaceGuestUpsertHostInput(s, a, WriteMode(mode), context); }},
            true, request);
    case 10:
        return Capture<HostId>(handle, job,
                               {{&HostId::hostInputId},
                                [](ApplicationSession& s, const HostId* a, std::int64_t, const std::wstring& context)
                                { return ApplyWorkspaceGuestDeleteHostInput(s, a, context); }},
                               true, request);
    case 11:
        return Capture<RoomActive>(handle, job,
                                   {{&RoomActive::roomId},
                                    [](ApplicationSession& s, const RoomActive* a, std::int64_t, const std::wstring&)
                                    { return ApplyWorkspaceGuestSetRoomActive(s, a); }},
                                   false, request);
    case 12:
        return Capture<RoomOptions>(handle, job,
                                    {{&RoomOptions::roomId},
                                     [](ApplicationSession& s, const RoomOptions* a, std::int64_t, const std::wstring&)
                                     { return ApplyWorkspaceGuestSetRoomOptions(s, a); }},
                                    false, request);
    case 13:
        return Capture<RoomUpsert>(
            handle, job,
            {{&RoomUpsert::roomId, &RoomUpsert::name, &RoomUpsert::roomCode, &RoomUpsert::password},
             [](ApplicationSession& s, const RoomUpsert* a, std::int64_t mode, const std::wstring& context)
             { return ApplyWorkspaceGuestUpsertRoom(s, a, WriteMode(mode), context); }},
            true, request);
    case 14:
        return Capture<RoomId>(handle, job,
                               {{&RoomId::roomId},
                                [](ApplicationSession& s, const RoomId* a, std::int64_t, const std::wstring&)
                                { return ApplyWorkspaceGuestDeleteRoom(s, a); }},
                               false, request);
    case 15:
        return Capture<Screen>(handle, job,
                               {{&Screen::roomId, &Screen::participantId},
                                [](ApplicationSession& s, const Screen* a, std::int64_t, const std::wstring&)
                                { return ApplyWorkspaceGuestScreenAction(s, a); }},
                               false, request);
    case 16:
        return Capture<Message>(handle, job,
                                {{&Message::roomId, &Message::participantId, &Message::text},
                                 [](ApplicationSession& s, const Message* a, std::int64_t, const std::wstring&)
                                 { return ApplyWorkspaceGuestSendMessage(s, a); }},
                                false, request);
    case 17:
        return Capture<RoomAction>(handle, job,
                                   {{&RoomAction::roomId},
                                    [](ApplicationSession& s, const RoomAction* a, std::int64_t, const std::wstring&)
                                    { return ApplyWorkspaceGuestMuteRoom(s, a); }},
                                   false, request);
    case 18:
        return Capture<HostCard>(handle, job,
                                 {{&HostCard::hostInputId},
                                  [](ApplicationSession& s, const HostCard* a, std::int64_t, const std::wstring&)
                                  { return ApplyWorkspaceGuestUpdateHostCard(s, a); }},
                                 false, request);
    case 19:
        return Capture<RoomAction>(handle, job,
                                   {{&RoomAction::roomId},
                                    [](ApplicationSession& s, const RoomAction* a, std::int64_t, const std::wstring&)
                                    { return ApplyWorkspaceGuestResetRoomCode(s, a); }},
                                   false, request);
    // Only sub-kind 20 gets here, because of the range check at the top. Written as the default,
    // it also gives each path through the switch a return value.
    default:
        return Capture<InviteReset>(
            handle, job,
            {{&InviteReset::roomId, &InviteReset::participantId, &InviteReset::newParticipantId},
             [](ApplicationSession& s, const InviteReset* a, std::int64_t, const std::wstring& context)
             { return ApplyWorkspaceGuestResetInvite(s, a, context); }},
            true, request);
    }
}

} // namespace Orvex::Native::Runtime
