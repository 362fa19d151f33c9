/*
 * Chooses which published frame an output takes next, and when, if the source and output rates
 * differ. The caller alternates two calls: Wait blocks until the wanted frame is there, and
 * Captured then works out the next sequence number from that frame's duration and figures. A
 * source slower than the output has its frames repeated on a timed schedule; otherwise frames are
 * skipped with a running remainder. Both calls share the sequence number, deadline and delivery
 * time without a lock around them, so they belong on one thread.
 */
#include "runtime/output/OutputFramePacer.h"

#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputSessionFrameCapture.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Orvex::Native::Output
{
namespace
{

constexpr std::uint64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t SleepSliceNs = 5'000'000;
constexpr std::int64_t WaitSliceMs = 10;
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

OutputResult InvalidTiming()
{
    return MakeLocalizedOutputResult(OutputErrorCode::InvalidState, L"native.OutputFramePacer.InvalidTiming");
}

OutputResult Cancelled()
{
    OutputResult result;
    result.code = OutputErrorCode::Canceled;
    return result;
}

// Unsigned addition wraps around, so a sum smaller than an operand shows the overflow. `sum` is
// written in either case.
bool AddOverflows(std::uint64_t a, std::uint64_t b, std::uint64_t& sum) noexcept
{
    sum = a + b;
    return sum < a;
}

OutputClock::time_point AsOutputClock(std::int64_t ns) noexcept
{
    return OutputClock::time_point{std::chrono::duration_cast<OutputClock::duration>(std::chrono::nanoseconds(ns))};
}

} // namespace

// A rate of 0 gets an interval of 1 ns only to avoid the division; Captured later refuses it. For
// 60000/1001 the interval is 16,683,333 ns, rounded down. A null clock is replaced by the steady
// one.
OutputFramePacer::OutputFramePacer(std::uint32_t outputRateNumerator, std::uint32_t outputRateDenominator,
                                   std::shared_ptr<Graphics::RenderThreadClock> clock)
    : outputRateNumerator_(outputRateNumerator), outputRateDenominator_(outputRateDenominator),
      frameIntervalNs_(outputRateNumerator == 0
                           ? 1
                           : std::max<std::uint64_t>(
                                 std::uint64_t{outputRateDenominator} * NsPerSecond / outputRateNumerator, 1)),
      clock_(clock ? std::move(clock) : Graphics::SteadyRenderThreadClock())
{
}

OutputResult OutputFramePacer::Wait(const OutputFrameWait& waitForPublishedFrame, const std::atomic<bool>& stop)
{
    // Only repeat mode sleeps to a deadline: the frame to show again is already published, so
    // waiting for it alone would not hold the output to its rate.
    if (repeatMode_)
    {
        std::unique_lock lock(sleepMutex_);
        for (std::int64_t now = clock_->Now(); !stop.load() && now < nextDeadline_; now = clock_->Now())
        {
            // Sleeping at most 5 ms at a time bounds how long a stop can go unnoticed, even if
            // nothing signals the condition.
            const std::int64_t until = nextDeadline_ - now > SleepSliceNs ? now + SleepSliceNs : nextDeadline_;
            clock_->WaitUntil(lock, sleepCondition_, until, [&] { return stop.load(); });
        }
    }
    while (!stop.load())
    {
        OutputResult answer = waitForPublishedFrame(nextSequence_, WaitSliceMs);
        // Stop is checked again after the wait, so an answer that arrives together with a stop is
        // dropped and the caller sees Canceled.
        if (stop.load())
        {
            return Cancelled();
        }
        // A timeout only means the 10 ms slice is over and the loop asks again. Any other answer,
        // errors included, goes to the caller.
        if (answer.code != OutputErrorCode::TimedOut)
        {
            lastDeliveryTime_ = clock_->Now();
            return answer;
        }
    }
    return Cancelled();
}

OutputResult OutputFramePacer::Captured(const OutputVideoFrameCapture& capture)
{
    const OrvexRuntimeMediaTime& duration = capture.duration;
    // The source frame must last exactly one tick of its timebase; the ratio below relies on that.
    if (duration.value != 1 || duration.timebaseNumerator == 0 || duration.timebaseDenominator == 0)
    {
        return InvalidTiming();
    }
    // The two products compare the rates without fractions: sourceTicks / outputTicks is the
    // number of source frames per output frame. A 1/60 s source and a 30/1 output give 60 and 30,
    // so 2.
    const std::uint64_t sourceTicks = std::uint64_t{outputRateDenominator_} * duration.timebaseDenominator;
    const std::uint64_t outputTicks = std::uint64_t{outputRateNumerator_} * duration.timebaseNumerator;
    if (sourceTicks != sourceTicks_ || outputTicks != outputTicks_)
    {
        sourceTicks_ = sourceTicks;
        outputTicks_ = outputTicks;
        // The remainder counts in units of the old ratio and means nothing under a new one.
        remainder_ = 0;
    }
    if (outputTicks_ == 0)
    {
        // An output rate of 0 frames has no step to take.
        return InvalidTiming();
    }

    const bool wasRepeating = repeatMode_;
    repeatMode_ = sourceTicks_ < outputTicks_;
    const std::uint64_t frame = capture.graphicsFrameFigures[CaptureFigureFrameNumber];
    const std::uint64_t published = capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs];

    if (repeatMode_)
    {
        const std::uint64_t interval = frameIntervalNs_;
        std::uint64_t position = published;
        if (hasTimeline_)
        {
            std::uint64_t next = 0;
            if (AddOverflows(outputTimeNs_, interval, next))
            {
                return InvalidTiming();
            }
            // The timeline advances by one interval per output frame, but jumps ahead to the
            // publishing time if the source is already further on.
            position = std::max(next, published);
        }
        outputTimeNs_ = position;
        std::uint64_t sourceEnd = 0;
        std::uint64_t positionEnd = 0;
        // For a 30 fps source from time 0 and a 60 fps output, the length is 33,333,333 ns and the
        // interval 16,666,666. The first output frame ends at 16,666,666, so the source frame
        // repeats; the second ends at 33,333,332, within the 1 ns allowed for rounding, so the
        // next frame is due.
        const std::uint64_t length = std::uint64_t{duration.timebaseNumerator} * NsPerSecond / duration.timebaseDenominator;
        if (AddOverflows(published, length, sourceEnd) || AddOverflows(position, interval, positionEnd))
        {
            return InvalidTiming();
        }
        // The next output frame starts at most 1 ns before this source frame ends, or
        // later: the following frame is due; otherwise this one shows again.
        const std::uint64_t advance = sourceEnd == 0 || positionEnd >= sourceEnd - 1 ? 1 : 0;
        if (advance == 1 && frame == U64Max)
        {
            return InvalidTiming();
        }
        nextSequence_ = frame + advance;
        // The first repeated frame is timed from the last delivery, later ones from the previous
        // deadline, which keeps the spacing even.
        const std::int64_t base = wasRepeating ? nextDeadline_ : lastDeliveryTime_;
        const std::int64_t now = clock_->Now();
        nextDeadline_ = NextOutputFrameDeadline(AsOutputClock(base), std::chrono::nanoseconds(interval),
                                                AsOutputClock(now))
                            .time_since_epoch()
                            .count();
    }
    else
    {
        outputTimeNs_ = published;
        const std::uint64_t step = sourceTicks_ / outputTicks_;
        const std::uint64_t rest = sourceTicks_ % outputTicks_;
        // remainder + rest - outputTicks on a carry, written so that neither side
        // overflows.
        const std::uint64_t carry = remainder_ >= outputTicks_ - rest ? 1 : 0;
        // The remainder always stays below outputTicks_. With 50 source and 30 output ticks, step
        // is 1 and rest 20: the remainder goes 20, 10, 0 and the advances are 1, 2, 2, which is 5
        // source frames for 3 output frames.
        remainder_ = carry == 1 ? remainder_ - (outputTicks_ - rest) : remainder_ + rest;
        std::uint64_t advanced = 0;
        std::uint64_t next = 0;
        if (AddOverflows(step, carry, advanced) || AddOverflows(frame, advanced, next))
        {
            return InvalidTiming();
        }
        nextSequence_ = next;
    }
    // Set in both modes, so a later change to repeat mode continues from the last output time.
    hasTimeline_ = true;
    return OkOutputResult();
}

} // namespace Orvex::Native::Output
