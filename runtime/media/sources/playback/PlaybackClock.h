#pragma once

#include <cstdint>

// The clock one playback run paces its items against: an item with output time t is due
// at the anchor time plus (t - anchor media time) * 100 / speed. A pause moves the anchor
// forward by its length, so every later deadline moves with it. Times are monotonic
// nanoseconds (CLOCK_MONOTONIC).
namespace Orvex::Native::Media::Sources::Playback
{

struct PlaybackClock
{
    bool started = false;
    double anchorMediaSeconds = 0.0;
    std::int64_t anchorNanoseconds = 0;
    // The next audio block starts a break: set at creation, reset and after a hold.
    bool discontinuityPending = true;
};

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t MonotonicNanoseconds() noexcept;

// A clock that has not started anchors `targetSeconds` at `nowNanoseconds`; true when it
// did.
bool StartPlaybackClock(PlaybackClock& clock, double targetSeconds, std::int64_t nowNanoseconds) noexcept;

// When `targetSeconds` is due; a speed that is not positive and finite counts as 100.
std::int64_t PlaybackDueNanoseconds(const PlaybackClock& clock, double targetSeconds, double speedPercent) noexcept;

// After a hold of `heldNanoseconds`: a started clock moves its anchor by the hold and
// marks the next audio block as a break.
void ShiftPlaybackClockForHold(PlaybackClock& clock, std::int64_t heldNanoseconds) noexcept;

// Back to a fresh run: not started, a break pending.
void ResetPlaybackClock(PlaybackClock& clock) noexcept;

} // namespace Orvex::Native::Media::Sources::Playback
