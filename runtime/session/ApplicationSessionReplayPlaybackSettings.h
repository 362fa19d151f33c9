#pragma once

// The replay settings the replay recorder plays back with: the audio route, slow
// audio, the music bed and the inputs its channels may show, handed over at start-up
// and after every settings change.

#include "runtime/session/ApplicationSessionReplaySettings.h"

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <vector>

namespace Orvex::Native::Replay
{
class ReplayBufferSession;
}

namespace Orvex::Native::Runtime
{

// The slots of the inputs that carry a picture (a scene), in input order.
std::vector<std::uint32_t> ReplayConfiguredVisualInputSlots(const ReplaySettingsState& state);

// At start-up: audio route, slow audio, music file and volume, then the channels'
// inputs; the first failure stops the chain.
Replay::ReplayResult ApplyReplayPlaybackStartupSettings(Replay::ReplayBufferSession& buffer,
                                                        const ReplaySettingsState& state);

// After a settings change: the mark rolls, music, audio route, slow audio, then the
// channels' inputs; the first failure stops the chain.
Replay::ReplayResult ApplyReplayPlaybackSettingsChange(Replay::ReplayBufferSession& buffer,
                                                       const ReplaySettingsState& state);

} // namespace Orvex::Native::Runtime
