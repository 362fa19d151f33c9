#pragma once

// The audio selection texts of the replay settings: the playback audio ("Master",
// "Follow", "Input:<slot>") and the Master audio buses ("AudioBus:<0-8>").

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Replay
{

enum class ReplayPlaybackAudioRouteKind : std::uint32_t
{
    Master = 1,
    Follow = 2,
    Input = 3,
};

struct ReplayPlaybackAudioRoute
{
    ReplayPlaybackAudioRouteKind kind = ReplayPlaybackAudioRouteKind::Master;
    std::uint32_t input_slot = 0;
};

// "Input:" takes 1 to 10 decimal digits without a leading zero, below 2^32; texts
// longer than 16 characters fail.
bool TryParseReplayPlaybackAudioSelection(std::wstring_view text, ReplayPlaybackAudioRoute& route);

// "AudioBus:" and one bus number 0 to 8.
bool TryParseReplayAudioBusSelection(std::wstring_view text, std::uint32_t& bus);

// "AudioBus:" and the bus number in decimal.
std::wstring ReplayAudioBusSelection(std::uint32_t bus);

// "Input:" and the slot number in decimal.
std::wstring ReplayPlaybackAudioInputSelection(std::uint32_t slot);

} // namespace Orvex::Native::Replay
