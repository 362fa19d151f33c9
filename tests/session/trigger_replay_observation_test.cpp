// What a trigger sees of a source that shows a replay channel: the channel its frame
// source names, or the program channel, and never the source's own playback when the
// channel is listed.

#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "runtime/session/triggers/TriggerReplayObservation.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native;
using Runtime::Triggers::ObserveReplayChannel;
using Runtime::Triggers::SourceObservation;

// The range starts at 500, so its end and its length always differ: an end of 5000 gives a
// duration of 4500. A mix-up of the two therefore shows in the checks.
Replay::ReplayPlaybackChannelSnapshot Channel(Replay::ReplayChannelId id, Replay::ReplayPlaybackChannelState state,
                                              bool loop, std::int64_t position, std::int64_t end)
{
    Replay::ReplayPlaybackChannelSnapshot channel;
    channel.channel = id;
    channel.state = state;
    channel.is_loaded = true;
    channel.loop_enabled = loop;
    channel.position_ns = position;
    channel.in_timestamp_ns = 500;
    channel.out_timestamp_ns = end;
    channel.duration_ns = end - 500;
    return channel;
}

// What the source's own provider reported, to be replaced.
SourceObservation ProviderSaid()
{
    // The position 7 and duration 8 match no channel built in these tests, so a value left over
    // from the provider can be told from a channel's value.
    SourceObservation observation;
    observation.available = true;
    observation.state = Runtime::Triggers::kPlaybackStopped;
    observation.positionNs = 7;
    observation.durationNs = 8;
    return observation;
}

TEST(TriggerReplayObservation, AReplaySourceFollowsTheChannelItShowsOrTheProgramChannel)
{
    Replay::ReplayPlaybackSnapshot playback;
    // B is the program channel, so the case that names A can pass only if the name is honoured,
    // not through the fallback.
    playback.program_channel = Replay::ReplayChannelId::B;
    playback.channels = {
        Channel(Replay::ReplayChannelId::A, Replay::ReplayPlaybackChannelState::Playing, false, 1'000, 5'000),
        Channel(Replay::ReplayChannelId::B, Replay::ReplayPlaybackChannelState::Paused, true, 2'000, 9'000)};
    // The first two cases name a channel. The others fall back to the program channel: an empty
    // name, a channel name that is not known, and the name of A in capitals, which shows that case
    // matters.
    const struct
    {
        std::wstring frameSource;
        bool channelA;
    } cases[] = {{std::wstring(Graphics::kReplayChannelASourceId), true},
                 {std::wstring(Graphics::kReplayChannelBSourceId), false},
                 {L"", false},
                 {L"__orvex_replay_channel_c", false},
                 {L"__ORVEX_REPLAY_CHANNEL_A", false}};
    for (const auto& c : cases)
    {
        // Starts from the provider's values again in each round, so the call has to overwrite
        // state, position and duration itself.
        SourceObservation observation = ProviderSaid();
        ObserveReplayChannel(playback, c.frameSource, observation);
        // The index follows the order of the list built above: A is 0 and B is 1.
        const Replay::ReplayPlaybackChannelSnapshot& expected = playback.channels[c.channelA ? 0 : 1];
        EXPECT_TRUE(observation.available);
        // The observation carries the channel state as its plain number, hence the cast. The frame
        // source is narrowed character by character for the failure text, which works because
        // these names are ASCII.
        EXPECT_EQ(observation.state, static_cast<std::uint32_t>(expected.state))
            << std::string(c.frameSource.begin(), c.frameSource.end());
        EXPECT_EQ(observation.looping, expected.loop_enabled);
        EXPECT_EQ(observation.positionNs, expected.position_ns);
        // The end is the range end, not its length.
        EXPECT_EQ(observation.durationNs, expected.out_timestamp_ns);
    }

    // The program channel moved to A: an unnamed frame source follows it.
    playback.program_channel = Replay::ReplayChannelId::A;
    SourceObservation program = ProviderSaid();
    ObserveReplayChannel(playback, L"", program);
    EXPECT_EQ(program.positionNs, 1'000);
}

TEST(TriggerReplayObservation, AnUnloadedOrUnlistedChannelSaysSoOrLeavesTheObservation)
{
    // Lists channel A alone, so asking for B reaches the case of a channel the snapshot does not
    // hold.
    Replay::ReplayPlaybackSnapshot playback;
    playback.channels = {Channel(Replay::ReplayChannelId::A, Replay::ReplayPlaybackChannelState::Empty, false, 0, 0)};
    // The builder marks channels as loaded, which has to be undone here.
    playback.channels[0].is_loaded = false;
    SourceObservation unloaded = ProviderSaid();
    ObserveReplayChannel(playback, std::wstring(Graphics::kReplayChannelASourceId), unloaded);
    // An unloaded channel is still listed, so it replaces the provider's "available" and its state
    // instead of being skipped.
    EXPECT_FALSE(unloaded.available);
    EXPECT_EQ(unloaded.state, static_cast<std::uint32_t>(Replay::ReplayPlaybackChannelState::Empty));

    // With no entry for B there is nothing to copy, and the provider's four values must come
    // through unchanged.
    SourceObservation unlisted = ProviderSaid();
    ObserveReplayChannel(playback, std::wstring(Graphics::kReplayChannelBSourceId), unlisted);
    EXPECT_TRUE(unlisted.available);
    EXPECT_EQ(unlisted.state, Runtime::Triggers::kPlaybackStopped);
    EXPECT_EQ(unlisted.positionNs, 7);
    EXPECT_EQ(unlisted.durationNs, 8);
}

} // namespace
