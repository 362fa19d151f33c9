/*
 * Picks the replay channel that a source shows and copies that channel's playback values into the
 * source's observation, so that triggers can judge it like other sources.
 */
#include "runtime/session/triggers/TriggerReplayObservation.h"

#include "runtime/graphics/composition/ReplayFrameSources.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Triggers
{

Replay::ReplayChannelId ReplayFedChannel(std::wstring_view frameSourceId, Replay::ReplayChannelId program) noexcept
{
    // With B on program, an empty id gives B, while the id of channel A still gives A: a source
    // tied to a channel does not follow program changes.
    return frameSourceId == Graphics::kReplayChannelASourceId   ? Replay::ReplayChannelId::A
           : frameSourceId == Graphics::kReplayChannelBSourceId ? Replay::ReplayChannelId::B
                                                                : program;
}

void ObserveReplayChannel(const Replay::ReplayPlaybackSnapshot& playback, std::wstring_view frameSourceId,
                          SourceObservation& observation) noexcept
{
    const Replay::ReplayChannelId channel = ReplayFedChannel(frameSourceId, playback.program_channel);
    const auto shown =
        std::find_if(playback.channels.begin(), playback.channels.end(),
                     [&](const Replay::ReplayPlaybackChannelSnapshot& c) { return c.channel == channel; });
    // Returning before the first assignment keeps old and new values from being mixed in one
    // observation.
    if (shown == playback.channels.end())
    {
        return;
    }
    observation.available = shown->is_loaded;
    observation.state = static_cast<std::uint32_t>(shown->state);
    observation.looping = shown->loop_enabled;
    observation.positionNs = shown->position_ns;
    observation.durationNs = shown->out_timestamp_ns;
}

} // namespace Orvex::Native::Runtime::Triggers
