#pragma once

// Requests of the playback calls that the replay buffer session decides itself rather
// than passing them to the playback channels.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayPlaybackSession.h"

#include <cstdint>
#include <filesystem>

namespace Orvex::Native::Replay
{

// The quad view's two further channels; the numbers cross the exported interface.
enum class ReplayQuadChannelId : std::uint32_t
{
    C = 3,
    D = 4,
};

// Plays the newest finished event on the targeted channels, each at its own angle.
struct ReplayLastEventPlaybackRequest
{
    ReplayControlTarget target = ReplayControlTarget::Both;
    std::filesystem::path session_directory;
    ReplayCatalogSnapshot catalog;
    std::uint32_t speed_percent = 100;
    bool speed_given = false;
    bool loop_enabled = false;
    bool reverse = false;
};

struct ReplayPlaybackMusicControlRequest
{
    bool enabled = false;
    std::filesystem::path music_file;
    double volume_percent = 100.0;
};

} // namespace Orvex::Native::Replay
