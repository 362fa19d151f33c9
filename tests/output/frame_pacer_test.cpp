#include "runtime/output/OutputFramePacer.h"

#include "runtime/output/OutputSessionFrameCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;
using Orvex::Native::Graphics::RenderThreadClock;
using Orvex::Native::Graphics::VirtualRenderThreadClock;

constexpr std::int64_t Second = 1'000'000'000;
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

// Virtual time in which every sleep ends at once at its deadline: a worker loop runs
// single-threaded and the time it reads is exactly the time its waits added up to.
class JumpingClock final : public RenderThreadClock
{
public:
    std::int64_t Now() override { return now_; }
    void WaitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, std::int64_t deadline,
                   const std::function<bool()>& ready) override
    {
        if (!ready() && deadline > now_)
        {
            now_ = deadline;
        }
    }
    void Advance(std::int64_t ns) { now_ += ns; }

private:
    std::int64_t now_ = 5 * Second;
};

OutputVideoFrameCapture Capture(std::uint64_t frame, std::uint64_t publishedNs, std::uint32_t rateNumerator,
                                std::uint32_t rateDenominator, std::int64_t durationValue = 1)
{
    OutputVideoFrameCapture capture;
    capture.graphicsFrameFigures[CaptureFigureFrameNumber] = frame;
    capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs] = publishedNs;
    capture.duration.size = sizeof(OrvexRuntimeMediaTime);
    capture.duration.value = durationValue;
    // One frame of the render rate: its denominator over its numerator seconds.
    capture.duration.timebaseNumerator = rateDenominator;
    capture.duration.timebaseDenominator = rateNumerator;
    return capture;
}

OutputResult TimedOut()
{
    OutputResult result;
    result.code = OutputErrorCode::TimedOut;
    return result;
}

// A render thread in virtual time: frame n (from 1) is published at start + n frame
// lengths. Waiting for an unpublished frame lets the time pass to its publication or
// to the end of the time-out.
struct VirtualRender
{
    JumpingClock& clock;
    std::uint32_t numerator;
    std::uint32_t denominator;
    std::int64_t start;

    std::int64_t PublishedAt(std::uint64_t frame) const
    {
        return start + static_cast<std::int64_t>(frame * denominator * Second / numerator);
    }
    std::uint64_t Latest() const
    {
        std::uint64_t frame = 0;
        while (PublishedAt(frame + 1) <= clock.Now())
        {
            ++frame;
        }
        return frame;
    }
    OutputResult Wait(std::uint64_t frame, std::int64_t timeoutMs)
    {
        const std::int64_t at = PublishedAt(frame);
        if (at <= clock.Now())
        {
            return OkOutputResult();
        }
        if (at <= clock.Now() + timeoutMs * 1'000'000)
        {
            clock.Advance(at - clock.Now());
            return OkOutputResult();
        }
        clock.Advance(timeoutMs * 1'000'000);
        return TimedOut();
    }
};

struct Sent
{
    std::int64_t at;
    std::uint64_t frame;
};

// The video worker's loop: wait, capture the latest published frame, tell the pacer.
std::vector<Sent> RunWorker(std::uint32_t outputNumerator, std::uint32_t outputDenominator,
                            std::uint32_t renderNumerator, std::uint32_t renderDenominator, int passes,
                            std::vector<std::int64_t>* deadlines = nullptr)
{
    auto clock = std::make_shared<JumpingClock>();
    VirtualRender render{*clock, renderNumerator, renderDenominator, clock->Now()};
    OutputFramePacer pacer(outputNumerator, outputDenominator, clock);
    const std::atomic<bool> stop{false};
    std::vector<Sent> sent;
    for (int pass = 0; pass < passes; ++pass)
    {
        const OutputResult waited =
            pacer.Wait([&](std::uint64_t frame, std::int64_t timeoutMs) { return render.Wait(frame, timeoutMs); }, stop);
        EXPECT_TRUE(waited.Succeeded());
        const std::uint64_t frame = render.Latest();
        const OutputResult learned = pacer.Captured(Capture(frame, static_cast<std::uint64_t>(render.PublishedAt(frame)),
                                                            renderNumerator, renderDenominator));
        EXPECT_TRUE(learned.Succeeded()) << pass;
        sent.push_back({clock->Now(), frame});
        if (deadlines != nullptr)
        {
            deadlines->push_back(pacer.NextDeadline());
        }
    }
    return sent;
}

TEST(OutputFramePacer, TheIntervalIsTheTruncatedFrameLength)
{
    EXPECT_EQ(OutputFramePacer(60, 1).FrameIntervalNs(), 16'666'666u);
    EXPECT_EQ(OutputFramePacer(30000, 1001).FrameIntervalNs(), 33'366'666u);
    EXPECT_EQ(OutputFramePacer(25, 1).FrameIntervalNs(), 40'000'000u);
    EXPECT_EQ(OutputFramePacer(3'000'000'000u, 1).FrameIntervalNs(), 1u);
}

TEST(OutputFramePacer, EqualRatesSendEveryPublishedFrameOnce)
{
    const std::vector<Sent> sent = RunWorker(30, 1, 30, 1, 90);
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        ASSERT_EQ(sent[i].frame, i + 1);
    }
}

TEST(OutputFramePacer, AFasterOutputRepeatsEachFrameOnItsOwnDeadline)
{
    std::vector<std::int64_t> deadlines;
    const std::vector<Sent> sent = RunWorker(60, 1, 30, 1, 120, &deadlines);
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        ASSERT_EQ(sent[i].frame, i / 2 + 1) << i;
    }
    // The schedule is the output's own, whole output frames apart.
    for (std::size_t i = 1; i < deadlines.size(); ++i)
    {
        ASSERT_EQ(deadlines[i] - deadlines[i - 1], 16'666'666) << i;
    }
    for (std::size_t i = 1; i < sent.size(); ++i)
    {
        const std::int64_t gap = sent[i].at - sent[i - 1].at;
        // A new frame goes out when the render publishes it, which the truncated
        // interval runs ahead of by about a nanosecond per frame.
        ASSERT_GE(gap, 16'666'666 - 1'000) << i;
        ASSERT_LE(gap, 16'666'666 + 1'000) << i;
    }
}

// A slower output skips with an exact remainder: the steps add up to the render's
// frames over any span, so the output neither drifts nor bursts.
TEST(OutputFramePacer, ASlowerOutputSkipsWithAnExactRemainder)
{
    struct Case
    {
        std::uint32_t outputNumerator, outputDenominator, renderNumerator, renderDenominator;
        std::vector<std::uint64_t> steps;
    };
    const std::vector<Case> cases{
        {30, 1, 30, 1, {1, 1, 1}},
        {25, 1, 60, 1, {2, 2, 3, 2, 3, 2, 2, 3, 2, 3}},
        {30, 1, 60, 1, {2, 2, 2, 2}},
        {24000, 1001, 60, 1, {2, 3, 2, 3, 2, 3}},
    };
    for (const Case& c : cases)
    {
        OutputFramePacer pacer(c.outputNumerator, c.outputDenominator, std::make_shared<JumpingClock>());
        std::uint64_t frame = 1;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            ASSERT_TRUE(pacer.Captured(Capture(frame, 1000, c.renderNumerator, c.renderDenominator)).Succeeded());
            ASSERT_FALSE(pacer.RepeatMode());
            ASSERT_EQ(pacer.NextSequence() - frame, c.steps[i]) << c.outputNumerator << " step " << i;
            frame = pacer.NextSequence();
        }
    }
}

TEST(OutputFramePacer, TimingThatIsNotOneFrameOfARateFails)
{
    struct Case
    {
        std::int64_t value;
        std::uint32_t numerator, denominator;
    };
    for (const Case c : {Case{2, 1, 30}, Case{0, 1, 30}, Case{1, 0, 30}, Case{1, 1, 0}})
    {
        OutputFramePacer pacer(30, 1);
        OutputVideoFrameCapture capture = Capture(1, 1000, 30, 1);
        capture.duration.value = c.value;
        capture.duration.timebaseNumerator = c.numerator;
        capture.duration.timebaseDenominator = c.denominator;
        const OutputResult result = pacer.Captured(capture);
        EXPECT_EQ(result.code, OutputErrorCode::InvalidState) << c.value;
        EXPECT_EQ(result.localizationKey, L"native.OutputFramePacer.InvalidTiming");
        EXPECT_EQ(result.message, L"The output could not read valid video timing. Restart the output and try again.");
        EXPECT_TRUE(result.detail.empty());
    }
}

TEST(OutputFramePacer, TheLastFrameNumberFailsOnlyWhereThePacerWouldAdvance)
{
    // Repeat mode, the frame still current: it is awaited again.
    OutputFramePacer repeating(60, 1, std::make_shared<JumpingClock>());
    ASSERT_TRUE(repeating.Captured(Capture(U64Max, 1000, 30, 1)).Succeeded());
    EXPECT_EQ(repeating.NextSequence(), U64Max);
    // The second showing ends the source frame: the pacer would advance past it.
    EXPECT_EQ(repeating.Captured(Capture(U64Max, 1000, 30, 1)).localizationKey,
              L"native.OutputFramePacer.InvalidTiming");

    OutputFramePacer skipping(30, 1, std::make_shared<JumpingClock>());
    EXPECT_EQ(skipping.Captured(Capture(U64Max, 1000, 30, 1)).localizationKey,
              L"native.OutputFramePacer.InvalidTiming");
    // A publish time at the clock's end cannot hold a frame's length.
    OutputFramePacer late(60, 1, std::make_shared<JumpingClock>());
    EXPECT_EQ(late.Captured(Capture(1, U64Max - 10, 30, 1)).localizationKey, L"native.OutputFramePacer.InvalidTiming");
}

TEST(OutputFramePacer, ARateChangeRestartsTheRemainder)
{
    OutputFramePacer pacer(25, 1, std::make_shared<JumpingClock>());
    ASSERT_TRUE(pacer.Captured(Capture(1, 1000, 60, 1)).Succeeded()); // remainder 10 of 25
    ASSERT_TRUE(pacer.Captured(Capture(3, 1000, 60, 1)).Succeeded()); // remainder 20
    EXPECT_EQ(pacer.NextSequence(), 5u);
    // The render moves to 70: a fresh remainder steps 2, not the 3 that the old
    // remainder would carry.
    ASSERT_TRUE(pacer.Captured(Capture(5, 1000, 70, 1)).Succeeded());
    EXPECT_EQ(pacer.NextSequence(), 7u);
}

TEST(OutputFramePacer, WaitAsksForTheAwaitedFrameUntilItIsAnswered)
{
    auto clock = std::make_shared<JumpingClock>();
    OutputFramePacer pacer(30, 1, clock);
    ASSERT_TRUE(pacer.Captured(Capture(4, 1000, 30, 1)).Succeeded());
    const std::atomic<bool> stop{false};
    std::vector<std::pair<std::uint64_t, std::int64_t>> asked;
    OutputResult failure = MakeOutputResult(OutputErrorCode::Failed, L"Render stopped.");
    const OutputResult result = pacer.Wait(
        [&](std::uint64_t frame, std::int64_t timeoutMs) {
            asked.emplace_back(frame, timeoutMs);
            return asked.size() < 3 ? TimedOut() : failure;
        },
        stop);
    // A failure other than a time-out is the answer as it came.
    EXPECT_EQ(result.code, OutputErrorCode::Failed);
    EXPECT_EQ(result.message, failure.message);
    const std::vector<std::pair<std::uint64_t, std::int64_t>> expected{{5, 10}, {5, 10}, {5, 10}};
    EXPECT_EQ(asked, expected);
}

TEST(OutputFramePacer, AStopEndsTheWaitWithCanceled)
{
    OutputFramePacer pacer(30, 1);
    std::atomic<bool> stop{false};
    int calls = 0;
    // Set while the answer was on its way: the answer is dropped.
    OutputResult result = pacer.Wait(
        [&](std::uint64_t, std::int64_t) {
            ++calls;
            stop = true;
            return OkOutputResult();
        },
        stop);
    EXPECT_EQ(result.code, OutputErrorCode::Canceled);
    EXPECT_TRUE(result.message.empty());
    EXPECT_TRUE(result.localizationKey.empty());
    EXPECT_EQ(result.nativeError, 0u);
    EXPECT_EQ(calls, 1);
    // Already set: the render is not asked.
    result = pacer.Wait(
        [&](std::uint64_t, std::int64_t) {
            ++calls;
            return OkOutputResult();
        },
        stop);
    EXPECT_EQ(result.code, OutputErrorCode::Canceled);
    EXPECT_EQ(calls, 1);
}

// A worker asleep until its repeat deadline wakes for a stop from another thread
// without the time ever reaching the deadline.
TEST(OutputFramePacer, AStopWakesTheRepeatSleep)
{
    auto clock = std::make_shared<VirtualRenderThreadClock>();
    OutputFramePacer pacer(60, 1, clock);
    // The first repeat is due at once (nothing was delivered yet); the second one a
    // frame later.
    ASSERT_TRUE(pacer.Captured(Capture(1, 1000, 30, 1)).Succeeded());
    ASSERT_EQ(pacer.NextDeadline(), clock->Now());
    ASSERT_TRUE(pacer.Captured(Capture(1, 1000, 30, 1)).Succeeded());
    ASSERT_TRUE(pacer.RepeatMode());
    ASSERT_GT(pacer.NextDeadline(), clock->Now());
    std::atomic<bool> stop{false};
    std::atomic<bool> asked{false};
    std::atomic<bool> done{false};
    OutputResult result;
    std::thread worker([&] {
        result = pacer.Wait(
            [&](std::uint64_t, std::int64_t) {
                asked = true;
                return OkOutputResult();
            },
            stop);
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!clock->HasWaiter() && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool slept = clock->HasWaiter();
    stop = true;
    clock->Advance(0);
    while (!done && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool wokeForTheStop = done;
    // A worker that kept sleeping is released by the time itself.
    clock->Advance(Second);
    worker.join();
    EXPECT_TRUE(slept);
    EXPECT_TRUE(wokeForTheStop);
    EXPECT_EQ(result.code, OutputErrorCode::Canceled);
    EXPECT_FALSE(asked.load());
}

} // namespace
