/*
 * Reduces a guest snapshot to the sets of participants and host inputs that need live audio,
 * collecting the active rooms first because each participant is checked against them.
 */
#include "runtime/session/GuestAudioRuntimeDemand.h"

#include "runtime/guest/GuestSession.h"

namespace Orvex::Native::Runtime::Lifecycle
{

GuestAudioRuntimeDemandPlan BuildGuestAudioRuntimeDemandPlan(const ::Orvex::Native::Guest::GuestSnapshot& snapshot)
{
    using ::Orvex::Native::Guest::GuestParticipantStage;
    std::set<std::wstring> activeRooms;
    for (const auto& room : snapshot.rooms)
    {
        if (room.active && !room.id.empty())
        {
            activeRooms.insert(room.id);
        }
    }
    GuestAudioRuntimeDemandPlan plan;
    for (const auto& participant : snapshot.participants)
    {
        if (!participant.connected || participant.stage != GuestParticipantStage::OnScreen)
        {
            continue;
        }
        // Empty ids are left out, since they could not identify an input. A participant still
        // marked on screen in an inactive room is dropped as well.
        if (!participant.roomId.empty() && !participant.id.empty() && activeRooms.contains(participant.roomId))
        {
            plan.onScreenParticipants.emplace(participant.roomId, participant.id);
        }
    }
    for (const auto& input : snapshot.hostInputs)
    {
        // The switch alone is not enough: an input with audio enabled but no audio device chosen
        // has nothing to capture.
        if (!input.id.empty() && input.audioEnabled && !input.audioInputId.empty() &&
            input.stage == GuestParticipantStage::OnScreen)
        {
            plan.onScreenHostInputIds.insert(input.id);
        }
    }
    return plan;
}

} // namespace Orvex::Native::Runtime::Lifecycle
