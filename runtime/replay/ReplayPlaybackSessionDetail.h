#pragma once

// What the playback session's operations share across its source files: the read
// states of a channel, the control observation and the timing arithmetic.

#include "runtime/replay/ReplayPlaybackSession.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Orvex::Native::Replay
{

// The read states of one channel: its two video readers, one per recorded input it
// has shown, and its audio reader.
struct ReplayPlaybackSession::ReadStates
{
    ReplayVideoReadState video;
    ReplayVideoReadState incoming_video;
    std::map<std::uint32_t, std::shared_ptr<ReplayVideoReadState>> per_input;
    ReplayAudioReadState audio;
};

// Records the control states when an operation takes the state lock and publishes
// the channels whose state changed when it ends.
class ReplayPlaybackSession::ControlObservation
{
public:
    ControlObservation(ReplayPlaybackSession& session, bool refresh_observer)
        : session_(session), before_(session.ControlStatesLocked()), refresh_observer_(refresh_observer)
    {
    }
    ControlObservation(const ControlObservation&) = delete;
    ControlObservation& operator=(const ControlObservation&) = delete;
    ~ControlObservation() { session_.PublishChangedLocked(before_, refresh_observer_); }

private:
    ReplayPlaybackSession& session_;
    std::array<ReplayPlaybackControlState, 2> before_;
    bool refresh_observer_;
};

namespace PlaybackDetail
{

inline constexpr std::int32_t kFastestSpeed = 400;
inline constexpr std::int32_t kCutTransitionKind = 1;
inline constexpr std::int64_t kLongestTransitionMs = 600'000;

inline std::int64_t RoundHalfAway(double value)
{
    return static_cast<std::int64_t>(std::llround(value));
}

inline ReplayResult NotStarted()
{
    return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.7e59068aed21873e");
}

inline ReplayPlaybackSession::ChannelState DefaultChannel(ReplayChannelId id)
{
    ReplayPlaybackSession::ChannelState channel;
    channel.snapshot.channel = id;
    return channel;
}

inline ReplayChannelId ChannelIdOf(ReplayChannelId id) noexcept
{
    return id == ReplayChannelId::B ? ReplayChannelId::B : ReplayChannelId::A;
}

// A 128-bit value held to the signed 64-bit range.
inline std::int64_t Saturate(__int128 value) noexcept
{
    constexpr __int128 kMax = std::numeric_limits<std::int64_t>::max();
    constexpr __int128 kMin = std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::clamp(value, kMin, kMax));
}

inline std::int64_t SaturatingAdd(std::int64_t left, std::int64_t right) noexcept
{
    return Saturate(static_cast<__int128>(left) + right);
}

// round(value / divisor), halves away from zero; divisor positive.
inline __int128 DivideRounded(__int128 value, __int128 divisor) noexcept
{
    const __int128 magnitude = value < 0 ? -value : value;
    const __int128 quotient = (magnitude * 2 + divisor) / (divisor * 2);
    return value < 0 ? -quotient : quotient;
}

// Wall-clock time of `media_ns` played at `speed_percent` (at least 1).
inline std::int64_t WallLength(std::int64_t media_ns, std::int32_t speed_percent) noexcept
{
    return Saturate(
        DivideRounded(static_cast<__int128>(std::max<std::int64_t>(media_ns, 0)) * 100, std::max(speed_percent, 1)));
}

inline bool TransitionOverlaps(const ReplayPlaybackTransitionConfig& transition) noexcept
{
    return transition.duration_ms != 0 && transition.graphics.kind != kCutTransitionKind;
}

// The transition's length in nanoseconds at this speed: stretched to the speed with
// `match_speed`, never above ten minutes.
inline std::int64_t EffectiveTransitionNanoseconds(const ReplayPlaybackTransitionConfig& transition,
                                                   std::int32_t speed_percent) noexcept
{
    std::int64_t ms = transition.duration_ms;
    if (transition.match_speed)
    {
        const std::int64_t speed = std::max(speed_percent, 1);
        ms = (ms * 100 + speed - 1) / speed;
    }
    return std::min(ms, kLongestTransitionMs) * 1'000'000;
}

// Media already played in the snapshot's playing direction.
inline std::int64_t PlayedMedia(const ReplayPlaybackChannelSnapshot& snapshot) noexcept
{
    const std::int64_t played = snapshot.reverse ? snapshot.out_timestamp_ns - snapshot.position_ns
                                                 : snapshot.position_ns - snapshot.in_timestamp_ns;
    return std::max<std::int64_t>(played, 0);
}

// Media still to play in the snapshot's playing direction.
inline std::int64_t RemainingMedia(const ReplayPlaybackChannelSnapshot& snapshot) noexcept
{
    const std::int64_t rest = snapshot.reverse ? snapshot.position_ns - snapshot.in_timestamp_ns
                                               : snapshot.out_timestamp_ns - snapshot.position_ns;
    return std::max<std::int64_t>(rest, 0);
}

} // namespace PlaybackDetail

} // namespace Orvex::Native::Replay
