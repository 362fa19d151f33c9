#pragma once

// The bodies of the two replay status commands, built from the runtime's replay
// snapshots: the recording buffer and the playback decks with their channel views.

#include "orvex/runtime/replay.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Automation
{

std::wstring ReplayBufferStateText(std::uint32_t state);
std::wstring ReplayPlaybackStateText(std::uint32_t state);

// The body of "replay.buffer.status.get".
std::string ReplayBufferStatusBody(const OrvexRuntimeReplayBufferSnapshot& buffer);

// One channel object of the hardware status; without a view the empty form, whose
// channel letter comes from the name ("channelB" gives B).
std::string ReplayChannelHardwareJson(const char* name, const OrvexRuntimeReplayPlaybackChannelView* view);

// The body of "replay.hardware.status.get"; buffer is null when the buffer could not
// be read, which only makes the buffer inactive.
std::string ReplayHardwareStatusBody(const OrvexRuntimeReplayPlaybackSnapshot& playback,
                                     const OrvexRuntimeReplayBufferSnapshot* buffer);

} // namespace Orvex::Native::Automation
