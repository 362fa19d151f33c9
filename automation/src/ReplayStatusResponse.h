#pragma once

// The bodies of the two replay status commands, built from the runtime's replay
// snapshots as byte images: the buffer snapshot (304 bytes), the playback snapshot
// (88 bytes) and its channel views (288 bytes each).

#include <cstdint>
#include <string>

namespace Orvex::Native::Automation
{

std::wstring ReplayBufferStateText(std::uint32_t state);
std::wstring ReplayPlaybackStateText(std::uint32_t state);

// The body of "replay.buffer.status.get".
std::string ReplayBufferStatusBody(const std::uint8_t* bufferSnapshot);

// One channel object of the hardware status; without a view the empty form, whose
// channel letter comes from the name ("channelB" gives B).
std::string ReplayChannelHardwareJson(const char* name, const std::uint8_t* view);

// The body of "replay.hardware.status.get"; bufferSnapshot is null when the buffer
// could not be read, which only makes the buffer inactive.
std::string ReplayHardwareStatusBody(const std::uint8_t* playbackSnapshot, const std::uint8_t* bufferSnapshot);

} // namespace Orvex::Native::Automation
