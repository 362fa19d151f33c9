#pragma once

// The clock the replay program picture or sound is stamped with: whichever channel is
// on program, times rise by each frame's duration, sequences by one, and the first
// frame after a playback change carries the discontinuity flag.

#include <cstdint>

namespace Orvex::Native::Replay
{

struct ReplayProgramStamp
{
    std::int64_t presentationTimeNs = 0;
    std::int64_t durationNs = 0;
    std::uint64_t sequence = 0;
    // ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY (2) or 0.
    std::uint32_t discontinuityFlags = 0;
};

class ReplayProgramClock
{
public:
    // The next frame is stamped as the first after a break.
    void MarkDiscontinuity() noexcept { discontinuity_ = true; }
    void Reset() noexcept { *this = ReplayProgramClock(); }
    // Stamps one frame of `durationNs` (negative counts as 0) and advances, saturating
    // at the largest time.
    ReplayProgramStamp Stamp(std::int64_t durationNs) noexcept;

private:
    std::int64_t clock_ = 0;
    std::uint64_t sequence_ = 0;
    bool discontinuity_ = false;
};

} // namespace Orvex::Native::Replay
