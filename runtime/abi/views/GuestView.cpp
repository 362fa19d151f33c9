#include "runtime/abi/views/GuestView.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace GuestArea = ::Orvex::Native::Guest;

struct OwnedGuestSnapshot
{
    RuntimeAbiTextOwner texts;
    GuestArea::GuestSnapshot snapshot;
    std::wstring statusText;
    std::wstring statusDetail;
    std::vector<OrvexRuntimeGuestRoomView> rooms;
    std::vector<OrvexRuntimeGuestParticipantView> participants;
    std::vector<OrvexRuntimeGuestHostInputView> hostInputs;
    std::vector<OrvexRuntimeGuestScreenShareView> screenShares;
    std::vector<OrvexRuntimeGuestPrivateMessageView> privateMessages;
};

void DeleteOwnedGuestSnapshot(OrvexRuntimeGuestSnapshot& snapshot) noexcept
{
    delete static_cast<OwnedGuestSnapshot*>(snapshot.owner);
    snapshot.owner = nullptr;
}

namespace
{

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Participants are handed out on a stage of 2 to 6, anything else as Waiting.
std::uint32_t ParticipantStage(GuestArea::GuestParticipantStage stage) noexcept
{
    const auto value = static_cast<std::uint32_t>(stage);
    return value >= 2 && value <= 6 ? value : 1u;
}

OrvexRuntimeGuestRoomView RoomView(const GuestArea::GuestRoomRecord& room)
{
    OrvexRuntimeGuestRoomView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(room.id);
    view.name = MakeTextView(room.name);
    view.roomCode = MakeTextView(room.roomCode);
    view.runtimeNote = MakeTextView({});
    view.password = MakeTextView(room.password);
    view.width = static_cast<std::uint32_t>(room.width);
    view.height = static_cast<std::uint32_t>(room.height);
    view.fps = static_cast<std::uint32_t>(room.fps);
    view.active = Flag(room.active);
    view.passwordEnabled = Flag(room.passwordEnabled);
    view.waitingRoomEnabled = Flag(room.waitingRoomEnabled);
    view.lockSession = Flag(room.lockSession);
    view.askAllToUnmute = Flag(room.askAllToUnmute);
    view.muteParticipantsOnEntry = Flag(room.muteParticipantsOnEntry);
    view.allowParticipantsToUnmute = Flag(room.allowParticipantsToUnmute);
    view.allowParticipantsToRename = Flag(room.allowParticipantsToRename);
    view.allowParticipantsToStartVideo = Flag(room.allowParticipantsToStartVideo);
    view.playJoinLeaveSound = Flag(room.playJoinLeaveSound);
    view.hideProfilePictures = Flag(room.hideProfilePictures);
    return view;
}

OrvexRuntimeGuestParticipantView ParticipantView(const GuestArea::GuestParticipantRecord& participant)
{
    OrvexRuntimeGuestParticipantView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(participant.id);
    view.roomId = MakeTextView(participant.roomId);
    view.name = MakeTextView(participant.name);
    view.headline = MakeTextView(participant.headline);
    view.inviteUrl = MakeTextView(participant.inviteUrl);
    view.image = MakeTextView(participant.image);
    view.stage = ParticipantStage(participant.stage);
    view.previousStage = ParticipantStage(participant.previousStage);
    view.audioEnabled = Flag(participant.audioEnabled);
    view.videoEnabled = Flag(participant.videoEnabled);
    view.speakerEnabled = Flag(participant.speakerEnabled);
    view.connected = Flag(participant.connected);
    view.present = Flag(participant.present);
    view.coordinator = Flag(participant.coordinator);
    view.spotlighted = Flag(participant.spotlighted);
    view.spotlightShown = Flag(participant.spotlightShown);
    view.spotlightPending = Flag(participant.spotlightPending);
    view.videoActivity = participant.videoActivity;
    view.audioActivity = participant.audioActivity;
    view.diagnosticText = MakeTextView(participant.diagnosticText);
    view.displayOrder = participant.displayOrder;
    view.fourK = Flag(participant.fourK);
    view.duzedazuzUziv = Flag(participant.duzedazuzUziv);
    return view;
}

OrvexRuntimeGuestHostInputView HostInputView(const GuestArea::GuestHostInputRecord& input)
{
    OrvexRuntimeGuestHostInputView view{};
    view.size = sizeof(view);
    view.id = MakeTextView(input.id);
    view.name = MakeTextView(input.name);
    view.headline = MakeTextView(input.headline);
    view.videoFeedMode = MakeTextView(input.videoFeedMode);
    view.cameraId = MakeTextView(input.cameraId);
    view.returnSceneId = MakeTextView(input.returnSceneId);
    view.audioInputId = MakeTextView(input.audioInputId);
    view.stage = static_cast<std::uint32_t>(input.stage);
    view.audioEnabled = Flag(input.audioEnabled);
    view.videoEnabled = Flag(input.videoEnabled);
    view.speakerEnabled = Flag(input.speakerEnabled);
    view.spotlighted = Flag(input.spotlighted);
    view.spotlightShown = Flag(input.spotlightShown);
    view.spotlightPending = Flag(input.spotlightPending);
    view.displayOrder = input.displayOrder;
    view.image = MakeTextView(input.image);
    view.duzedazuzUziv = Flag(input.duzedazuzUziv);
    return view;
}

template <typename View, typename Record, typename Make>
void Fill(std::vector<View>& views, const std::vector<Record>& records, Make make)
{
    views.reserve(records.size());
    for (const Record& record : records)
    {
        views.push_back(make(record));
    }
}

template <typename View> const View* DataOrNull(const std::vector<View>& views) noexcept
{
    return views.empty() ? nullptr : views.data();
}

} // namespace

RuntimeResult PrepareGuestView(const ApplicationSession& session, OrvexRuntimeGuestSnapshot& snapshot)
{
    auto owner = std::make_unique<OwnedGuestSnapshot>();
    if (RuntimeResult copied = session.CopyGuestSnapshot(owner->snapshot); copied.Failed())
    {
        return copied;
    }
    std::memset(static_cast<void*>(&snapshot), 0, sizeof(snapshot));
    snapshot.size = sizeof(snapshot);
    const GuestArea::GuestSnapshot& copy = owner->snapshot;
    RuntimeAbiTextScope scope(owner->texts);
    snapshot.collectionId = MakeTextView(copy.collectionId);
    snapshot.available = Flag(copy.available);
    owner->statusText = SanitizeUserVisibleRuntimeText(copy.statusText);
    snapshot.statusText = MakeTextView(owner->statusText);
    owner->statusDetail.clear(); // the detail is for diagnostics, not the host
    snapshot.statusDetail = MakeTextView(owner->statusDetail);
    snapshot.revision = copy.revision;
    Fill(owner->rooms, copy.rooms, RoomView);
    Fill(owner->participants, copy.participants, ParticipantView);
    Fill(owner->hostInputs, copy.hostInputs, HostInputView);
    Fill(owner->screenShares, copy.screenShares,
         [](const GuestArea::GuestScreenShareSnapshot& share)
         {
             OrvexRuntimeGuestScreenShareView view{};
             view.roomId = MakeTextView(share.id.roomId);
             view.participantId = MakeTextView(share.id.participantId);
             view.peerToken = share.id.peerToken;
             view.generation = share.id.generation;
             view.selected = Flag(share.selected);
             return view;
         });
    Fill(owner->privateMessages, copy.privateMessages,
         [](const GuestArea::GuestPrivateMessage& message)
         {
             OrvexRuntimeGuestPrivateMessageView view{};
             view.roomId = MakeTextView(message.roomId);
             view.participantId = MakeTextView(message.participantId);
             view.messageId = MakeTextView(message.messageId);
             view.text = MakeTextView(message.text);
             view.outgoing = Flag(message.outgoing);
             view.acknowledged = Flag(message.acknowledged);
             return view;
         });
    snapshot.hostAudioEnabled = Flag(copy.hostAudioEnabled);
    snapshot.hostVideoEnabled = Flag(copy.hostVideoEnabled);
    snapshot.hostReturnAudioLevelPercent = copy.hostReturnAudioLevelPercent;
    snapshot.spotlightActive = Flag(copy.spotlightInUse);
    snapshot.spotlightBatchActive = Flag(copy.spotlightBatchActive);
    snapshot.rooms = DataOrNull(owner->rooms);
    snapshot.roomCount = owner->rooms.size();
    snapshot.participants = DataOrNull(owner->participants);
    snapshot.participantCount = owner->participants.size();
    snapshot.hostInputs = DataOrNull(owner->hostInputs);
    snapshot.hostInputCount = owner->hostInputs.size();
    snapshot.screenShares = DataOrNull(owner->screenShares);
    snapshot.screenShareCount = owner->screenShares.size();
    snapshot.privateMessages = DataOrNull(owner->privateMessages);
    snapshot.privateMessageCount = owner->privateMessages.size();
    snapshot.owner = owner.release();
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
