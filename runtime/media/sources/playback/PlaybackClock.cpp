#include "runtime/media/sources/playback/PlaybackClock.h"

#include <time.h>

#include <cmath>
#include <limits>

namespace Orvex::Native::Media::Sources::Playback
{

std::int64_t MonotonicNanoseconds() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool StartPlaybackClock(PlaybackClock& clock, double targetSeconds, std::int64_t nowNanoseconds) noexcept
{
    if (clock.started)
    {
        return false;
    }
    clock.started = true;
    clock.anchorMediaSeconds = targetSeconds;
    clock.anchorNanoseconds = nowNanoseconds;
    return true;
}

std::int64_t PlaybackDueNanoseconds(const PlaybackClock& clock, double targetSeconds, double speedPercent) noexcept
{
    const double speed = std::isfinite(speedPercent) && speedPercent > 0.0 ? speedPercent : 100.0;
    const double delay = (targetSeconds - clock.anchorMediaSeconds) * 100.0 / speed * 1e9;
    constexpr double kLimit = 9.2e18;
    if (!std::isfinite(delay) || delay >= kLimit)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (delay <= -kLimit)
    {
        return std::numeric_limits<std::int64_t>::min();
    }
    return clock.anchorNanoseconds + static_cast<std::int64_t>(delay); // truncated to whole nanoseconds
}

void ShiftPlaybackClockForHold(PlaybackClock& clock, std::int64_t heldNanoseconds) noexcept
{
    if (!clock.started)
    {
        return;
    }
    clock.anchorNanoseconds += heldNanoseconds;
    clock.discontinuityPending = true;
}

void ResetPlaybackClock(PlaybackClock& clock) noexcept
{
    clock = PlaybackClock{};
}

} // namespace Orvex::Native::Media::Sources::Playback
