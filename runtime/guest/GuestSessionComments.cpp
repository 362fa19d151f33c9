// Viewer comments for the guests: the application session publishes the newest chat
// comments of the active room, and every admitted guest that asked for comments gets
// what it lacks of them on its data channel.

#include "runtime/guest/GuestSession.h"

#include <algorithm>

namespace Orvex::Native::Guest
{

namespace
{

using PeerEntry = GuestWebRtcRuntime::PeerReturnAudioState;

} // namespace

// Gives a room when there is a running session with a collection id and the session's room is
// still active. PublishViewerComments checks the same conditions again, since they may change
// between the two calls.
std::optional<GuestSession::ViewerCommentsTarget> GuestSession::ViewerCommentsRoom() const
{
    std::lock_guard state(stateMutex);
    if (!activeRuntime || collectionId.empty())
    {
        return std::nullopt;
    }
    const bool active =
        std::any_of(rooms.begin(), rooms.end(),
                    [&](const GuestRoomRecord& room) { return room.active && room.id == activeRuntime->roomId; });
    if (!active)
    {
        return std::nullopt;
    }
    return ViewerCommentsTarget{activeRuntime->roomId, collectionId};
}

// Stores the comments as the room's current rows, then offers them to each matching admitted peer.
// Stale or mismatched calls are dropped silently.
void GuestSession::PublishViewerComments(std::wstring_view roomId, std::wstring_view givenCollectionId,
                                         std::span<const GuestViewerComment> comments)
{
    std::shared_ptr<GuestWebRtcRuntime> runtime;
    {
        std::lock_guard state(stateMutex);
        runtime = activeRuntime;
    }
    if (!runtime || roomId.empty() || givenCollectionId.empty() || runtime->roomId != roomId)
    {
        return;
    }
    // Keeps the tail of the span: if the limit were 3, five comments would leave the last three.
    const std::span<const GuestViewerComment> latest =
        comments.size() > ViewerComments::kMaximumRows ? comments.last(ViewerComments::kMaximumRows) : comments;
    std::shared_lock gate(runtime->bridgeLifetimeGate.lock);
    std::vector<std::shared_ptr<PeerEntry>> targets;
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        const bool roomActive = std::any_of(
            rooms.begin(), rooms.end(), [&](const GuestRoomRecord& room) { return room.active && room.id == roomId; });
        // The runtime was read under a lock that has since been released, so it, the collection
        // and the room are checked again before anything is stored.
        if (runtime != activeRuntime || runtime->closing.load() || givenCollectionId != collectionId || !roomActive)
        {
            return;
        }
        // Rows are rebuilt only for different comments. FlushViewerComments compares row lists by
        // pointer, so keeping the old list spares guests that already have it another send.
        if (!std::equal(latest.begin(), latest.end(), runtime->viewerComments.begin(), runtime->viewerComments.end()))
        {
            runtime->viewerCommentRows = ViewerComments::Project(latest);
            runtime->viewerComments.assign(latest.begin(), latest.end());
        }
        for (const auto& [id, state] : runtime->peerSignaling)
        {
            if (state.peer && PeerCallTargetMatchesLocked(*runtime, *state.peer) &&
                HasAdmittedParticipantLocked(roomId, state.peer->participantId))
            {
                targets.push_back(state.peer);
            }
        }
    }
    // Sending starts after both mutexes are released, because FlushViewerComments locks them
    // itself.
    for (const auto& target : targets)
    {
        FlushViewerComments(runtime, target->participantId, target->peerToken);
    }
}

// Brings one peer up to the current rows. It returns without sending if the peer was replaced, its
// data channel is not ready, it did not ask for comments, or it already has these rows.
void GuestSession::FlushViewerComments(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                       std::wstring_view participantId, std::uint64_t peerToken)
{
    const std::shared_ptr<PeerEntry> target = SnapshotPeerCallTarget(runtime, participantId);
    if (!target || target->peerToken != peerToken)
    {
        return;
    }
    // Held until the end, so two flushes to the same peer cannot interleave. The two state mutexes
    // are taken inside it, and that order must be kept to avoid a deadlock.
    std::lock_guard entryLock(target->lock);
    if (!target->dataChannelReady || !target->commentsEnabled)
    {
        return;
    }
    const auto stillCurrent = [&](const std::shared_ptr<const ViewerComments::RowList>* rows)
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        return runtime == activeRuntime && (rows == nullptr || runtime->viewerCommentRows == *rows) &&
               PeerCallTargetMatchesLocked(*runtime, *target) &&
               HasAdmittedParticipantLocked(runtime->roomId, participantId);
    };
    std::shared_ptr<const ViewerComments::RowList> rows;
    {
        std::scoped_lock both(runtime->stateMutex, stateMutex);
        if (runtime != activeRuntime || !PeerCallTargetMatchesLocked(*runtime, *target) ||
            !HasAdmittedParticipantLocked(runtime->roomId, participantId))
        {
            return;
        }
        rows = runtime->viewerCommentRows;
    }
    if (!rows || rows == target->lastDeliveredRows)
    {
        return;
    }
    const auto sendData = runtime->engine ? runtime->engine->Api().sendDataMessage : nullptr;
    // Currency is checked again before each message, so delivery stops once newer rows are
    // published or the guest is no longer admitted. The mutexes are released before the send
    // itself. Without an engine there is no send function and each attempt counts as failed.
    const bool delivered = target->commentDelivery.Flush(
        *rows, [&](const std::string& text)
        { return sendData != nullptr && stillCurrent(&rows) && sendData(target->peerHandle, text.c_str()) == 0; });
    // Recorded only after full delivery, so a failed flush leaves the rows due and the next one
    // tries again.
    if (delivered)
    {
        target->lastDeliveredRows = rows;
    }
}

} // namespace Orvex::Native::Guest
