/*
 * Hands the replay settings to the replay buffer as a chain of setter calls that run in order
 * until one fails. Both entry points build their list of steps and pass it to one shared runner,
 * which also turns exceptions into a failed result. The channel inputs come last in both chains
 * and are first reduced to those with a scene.
 */
#include "runtime/session/ApplicationSessionReplayPlaybackSettings.h"

#include "foundation/text/Paths.h"
#include "runtime/replay/ReplayBufferSession.h"

#include <functional>
#include <initializer_list>

namespace Orvex::Native::Runtime
{

namespace
{

using Step = std::function<Replay::ReplayResult()>;

// Each step is a callable, so nothing reaches the buffer until its turn comes. Steps after a
// failure do not run, while those before it stay applied; nothing is rolled back.
Replay::ReplayResult FirstFailure(std::initializer_list<Step> steps)
{
    try
    {
        for (const Step& step : steps)
        {
            if (Replay::ReplayResult result = step(); result.Failed())
            {
                return result;
            }
        }
    }
    catch (...)
    {
        // A music path that is not a path, or no memory: the settings are not applied.
        return Replay::MakeLocalizedReplayResult(Replay::ReplayErrorCode::OperationFailed,
                                                 Replay::kReplayGenericMessageKey);
    }
    return Replay::OkReplayResult();
}

} // namespace

std::vector<std::uint32_t> ReplayConfiguredVisualInputSlots(const ReplaySettingsState& state)
{
    std::vector<std::uint32_t> slots;
    for (const Core::ReplayInputSetting& input : state.inputs)
    {
        // An input without a scene, such as one with audio only, is left out: slots 1, 2 and 5
        // with no scene on 2 give 1 and 5.
        if (!input.sceneId.empty())
        {
            slots.push_back(input.slot);
        }
    }
    return slots;
}

Replay::ReplayResult ApplyReplayPlaybackStartupSettings(Replay::ReplayBufferSession& buffer,
                                                        const ReplaySettingsState& state)
{
    // The lambdas capture by reference, which holds because the chain runs to its end within this
    // call.
    return FirstFailure({
        [&] { return buffer.SetPlaybackAudioSelection(state.playback_audio_source); },
        [&] { return buffer.SetPlaybackSlowAudioEnabled(state.play_audio_below_100); },
        [&]
        {
            return buffer.SetPlaybackMusicSettings(Core::Paths::FromWideText(state.music_file_path),
                                                   state.music_volume_percent);
        },
        [&]
        {
            return buffer.ConfigurePlaybackChannels(ReplayConfiguredVisualInputSlots(state), state.show_active_angle,
                                                    state.show_all_angles);
        },
    });
}

Replay::ReplayResult ApplyReplayPlaybackSettingsChange(Replay::ReplayBufferSession& buffer,
                                                       const ReplaySettingsState& state)
{
    // Unlike the start-up chain, this one also passes on the event mark settings, and does so
    // first, so a failure there holds back every later step.
    return FirstFailure({
        [&] {
            return buffer.SetEventMarkSettings(state.pre_roll_seconds, state.post_roll_seconds, state.sort_new_by_time);
        },
        [&]
        {
            return buffer.SetPlaybackMusicSettings(Core::Paths::FromWideText(state.music_file_path),
                                                   state.music_volume_percent);
        },
        [&] { return buffer.SetPlaybackAudioSelection(state.playback_audio_source); },
        [&] { return buffer.SetPlaybackSlowAudioEnabled(state.play_audio_below_100); },
        [&]
        {
            return buffer.ConfigurePlaybackChannels(ReplayConfiguredVisualInputSlots(state), state.show_active_angle,
                                                    state.show_all_angles);
        },
    });
}

} // namespace Orvex::Native::Runtime
