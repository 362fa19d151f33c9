/*
 * Hands out each frame's start time before moving the clock on by its duration, so one frame's end
 * is the next one's start.
 */
#include "runtime/replay/ReplayProgramClock.h"

#include "runtime/replay/ReplayPlaybackSessionDetail.h"

#include "orvex/runtime/media_records.h"

namespace Orvex::Native::Replay
{

ReplayProgramStamp ReplayProgramClock::Stamp(std::int64_t durationNs) noexcept
{
    ReplayProgramStamp stamp;
    stamp.presentationTimeNs = clock_;
    stamp.durationNs = durationNs > 0 ? durationNs : 0;
    // Incremented before use, so the first frame after a reset gets sequence 1.
    stamp.sequence = ++sequence_;
    if (discontinuity_)
    {
        stamp.discontinuityFlags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY;
        discontinuity_ = false;
    }
    clock_ = PlaybackDetail::SaturatingAdd(clock_, stamp.durationNs);
    return stamp;
}

} // namespace Orvex::Native::Replay
