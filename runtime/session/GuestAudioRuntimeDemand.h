#pragma once

// Which guests and host inputs need a live audio input of the mix graph: the on-screen
// connected guests of active rooms and the on-screen host inputs whose microphone is
// on. The source demand takes this plan from the guest snapshot on every pass.

#include <set>
#include <string>
#include <utility>

namespace Orvex::Native::Guest
{
struct GuestSnapshot;
}

namespace Orvex::Native::Runtime::Lifecycle
{

struct GuestAudioRuntimeDemandPlan
{
    // (room id, participant id), as the participant records store them.
    std::set<std::pair<std::wstring, std::wstring>> onScreenParticipants;
    std::set<std::wstring> onScreenHostInputIds;
};

GuestAudioRuntimeDemandPlan BuildGuestAudioRuntimeDemandPlan(const ::Orvex::Native::Guest::GuestSnapshot& snapshot);

} // namespace Orvex::Native::Runtime::Lifecycle
