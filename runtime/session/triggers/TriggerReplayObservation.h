#pragma once

// What a trigger sees of a source that shows a replay playback channel: such a source has
// no playback of its own, so its observation is the channel's.

#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/triggers/TriggerScopeObservation.h"

#include <string_view>

namespace Orvex::Native::Runtime::Triggers
{

// The channel a replay source shows: A or B by its frame source id, otherwise (the empty
// id included) whichever channel is on program.
Replay::ReplayChannelId ReplayFedChannel(std::wstring_view frameSourceId, Replay::ReplayChannelId program) noexcept;

// Overwrites availability, state, loop, position and end with the shown channel's
// loaded flag, state, loop flag, position and range end; leaves `observation` as it is
// when the snapshot does not list that channel.
void ObserveReplayChannel(const Replay::ReplayPlaybackSnapshot& playback, std::wstring_view frameSourceId,
                          SourceObservation& observation) noexcept;

} // namespace Orvex::Native::Runtime::Triggers
