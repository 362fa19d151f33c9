// The guest audio demand plan: which guests and host inputs need a live audio input,
// taken from the guest snapshot.

#include "runtime/guest/GuestSession.h"
#include "runtime/session/GuestAudioRuntimeDemand.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace
{

namespace GuestArea = Orvex::Native::Guest;
using Orvex::Native::Runtime::Lifecycle::BuildGuestAudioRuntimeDemandPlan;
using Stage = GuestArea::GuestParticipantStage;

// Takes the room and the connection as arguments, because here both decide whether a guest counts.
GuestArea::GuestParticipantRecord Participant(std::wstring room, std::wstring id, Stage stage, bool connected)
{
    GuestArea::GuestParticipantRecord record;
    record.roomId = std::move(room);
    record.id = std::move(id);
    record.stage = stage;
    record.connected = connected;
    return record;
}

// Stage, microphone, audio switch and id are all arguments: each of them alone can rule a host
// input out.
GuestArea::GuestHostInputRecord HostInput(std::wstring id, std::wstring microphone, Stage stage, bool audio)
{
    GuestArea::GuestHostInputRecord record;
    record.id = std::move(id);
    record.audioInputId = std::move(microphone);
    record.stage = stage;
    record.audioEnabled = audio;
    return record;
}

// Each entry except ann and desk breaks exactly one condition, so a filter that is lost shows up
// as one extra id in the result.
TEST(GuestAudioRuntimeDemand, OnlyConnectedOnScreenGuestsOfActiveRoomsAndLiveHostMicrophonesCount)
{
    GuestArea::GuestSnapshot snapshot;
    GuestArea::GuestRoomRecord live;
    live.id = L"live";
    live.active = true;
    // Its active flag is left at the default, which has to count as inactive for dee to be left
    // out.
    GuestArea::GuestRoomRecord idle;
    idle.id = L"idle";
    snapshot.rooms = {live, idle};
    snapshot.participants = {
        Participant(L"live", L"ann", Stage::OnScreen, true),
        Participant(L"live", L"bob", Stage::Backstage, true),  // not on screen
        Participant(L"live", L"cy", Stage::OnScreen, false),   // not connected
        Participant(L"idle", L"dee", Stage::OnScreen, true),   // inactive room
        Participant(L"gone", L"eve", Stage::OnScreen, true),   // unknown room
        Participant(L"live", L"", Stage::OnScreen, true),      // no id
    };
    snapshot.hostInputs = {
        HostInput(L"desk", L"usb mic", Stage::OnScreen, true),
        HostInput(L"quiet", L"usb mic", Stage::OnScreen, false), // audio off
        HostInput(L"nomic", L"", Stage::OnScreen, true),         // no microphone
        HostInput(L"back", L"usb mic", Stage::Backstage, true),  // not on screen
        HostInput(L"", L"usb mic", Stage::OnScreen, true),       // no id
    };
    const auto plan = BuildGuestAudioRuntimeDemandPlan(snapshot);
    // Guests are listed as pairs of room and id, so equal ids in two rooms stay apart.
    EXPECT_EQ(plan.onScreenParticipants, (std::set<std::pair<std::wstring, std::wstring>>{{L"live", L"ann"}}));
    // Desk and quiet share a microphone, yet only desk is listed: the choice is made per host
    // input, not per device.
    EXPECT_EQ(plan.onScreenHostInputIds, (std::set<std::wstring>{L"desk"}));
}

} // namespace
