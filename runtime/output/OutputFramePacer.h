#pragma once

// Paces a sender's video worker against the frames the render thread publishes. Before
// each capture the worker waits for the frame number the pacer names; after it, the
// pacer learns what arrived. An output faster than the render repeats the current
// frame on its own deadline; a slower one skips frames with an exact remainder, so the
// output keeps its own rate without drift.
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSenderCallbacks.h"
#include "runtime/output/OutputVideoFrameCapture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Orvex::Native::Output
{

class OutputFramePacer
{
public:
    // `clock` null is the steady clock.
    OutputFramePacer(std::uint32_t outputRateNumerator, std::uint32_t outputRateDenominator,
                     std::shared_ptr<Graphics::RenderThreadClock> clock = nullptr);

    // Sleeps to the repeat deadline when repeating, then waits for the frame number
    // the pacer expects in 10 ms slices; the first answer that is not TimedOut is
    // returned. Canceled (empty texts) once `stop` is set.
    OutputResult Wait(const OutputFrameWait& waitForPublishedFrame, const std::atomic<bool>& stop);

    // Learns the capture that arrived and chooses the next frame number and deadline;
    // InvalidState "native.OutputFramePacer.InvalidTiming" for a frame duration that is
    // not one frame of a rate, or timing that would overflow.
    OutputResult Captured(const OutputVideoFrameCapture& capture);

    std::uint64_t FrameIntervalNs() const noexcept { return frameIntervalNs_; }
    std::uint64_t NextSequence() const noexcept { return nextSequence_; }
    // On the pacer's clock; meaningful in repeat mode.
    std::int64_t NextDeadline() const noexcept { return nextDeadline_; }
    bool RepeatMode() const noexcept { return repeatMode_; }
    // The instant of the output frame being produced (the publish time's clock).
    std::uint64_t OutputTimeNs() const noexcept { return outputTimeNs_; }

private:
    std::uint32_t outputRateNumerator_;
    std::uint32_t outputRateDenominator_;
    std::uint64_t frameIntervalNs_;
    std::int64_t nextDeadline_ = 0;
    std::int64_t lastDeliveryTime_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t sourceTicks_ = 0;
    std::uint64_t outputTicks_ = 1;
    std::uint64_t remainder_ = 0;
    bool repeatMode_ = false;
    bool hasTimeline_ = false;
    std::uint64_t outputTimeNs_ = 0;

    std::shared_ptr<Graphics::RenderThreadClock> clock_;
    // Only the clock's timed wait uses these: nothing else notifies them, so the sleep
    // ends on time or on the clock's own wake-up.
    std::mutex sleepMutex_;
    std::condition_variable sleepCondition_;
};

} // namespace Orvex::Native::Output
