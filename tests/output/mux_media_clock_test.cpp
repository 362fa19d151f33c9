#include "runtime/output/MuxMediaClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Second = 1'000'000'000;
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();

const std::vector<MuxFrameRate> Rates{{30, 1}, {30000, 1001}, {60, 1}, {25, 1}, {24000, 1001}, {120, 1}};

TEST(MuxMediaClock, FrameIntervalIsTheRoundedFrameLength)
{
    EXPECT_EQ(FrameIntervalNs({30, 1}), 33'333'333);
    EXPECT_EQ(FrameIntervalNs({30000, 1001}), 33'366'667);
    EXPECT_EQ(FrameIntervalNs({60, 1}), 16'666'667);
    EXPECT_EQ(FrameIntervalNs({3'000'000'000u, 1}), 1);
    EXPECT_EQ(FrameIntervalNs({0, 1}), 0);
    EXPECT_EQ(FrameIntervalNs({30, 0}), 0);
}

// A producer waits for a frame's start and then asks which frame is showing: the two
// must agree at every frame boundary, or frames are encoded twice or skipped.
TEST(MuxMediaClock, FrameStartsAndFrameIndicesAgreeAtEveryBoundary)
{
    for (const MuxFrameRate rate : Rates)
    {
        for (std::int64_t index = 1; index < 4000; ++index)
        {
            const std::int64_t start = FrameStartMediaTimeNs(index, rate);
            ASSERT_EQ(FrameIndexAtMediaTime(start, rate), index) << rate.numerator << "/" << rate.denominator;
            ASSERT_EQ(FrameIndexAtMediaTime(start - 1, rate), index - 1) << rate.numerator << "/" << rate.denominator;
            // The rounded-up start lies after the exact one unless that is a whole ns.
            const bool exactStartBefore = static_cast<__int128>(index) * rate.denominator * Second <
                                          static_cast<__int128>(start) * rate.numerator;
            ASSERT_EQ(LastFrameBeforeCutoff(start, rate), exactStartBefore ? index : index - 1);
            ASSERT_EQ(LastFrameBeforeCutoff(start + 1, rate), index);
        }
    }
    // A week of media time at a large rate numerator still counts exactly.
    const MuxFrameRate ntsc{60000, 1001};
    const std::int64_t week = 7 * 24 * 3600 * Second;
    EXPECT_EQ(FrameIndexAtMediaTime(week, ntsc), 36'251'748);
    EXPECT_LE(FrameStartMediaTimeNs(36'251'748, ntsc), week);
    EXPECT_GT(FrameStartMediaTimeNs(36'251'749, ntsc), week);
}

TEST(MuxMediaClock, FrameIndicesAtTheEdges)
{
    EXPECT_EQ(FrameIndexAtMediaTime(0, {30, 1}), 0);
    EXPECT_EQ(FrameIndexAtMediaTime(-5 * Second, {30, 1}), 0);
    EXPECT_EQ(FrameIndexAtMediaTime(Second, {30, 1}), 30);
    EXPECT_EQ(FrameIndexAtMediaTime(Int64Max, {0, 1}), 0);
    EXPECT_EQ(FrameIndexAtMediaTime(Int64Max, {3'000'000'000u, 1}), Int64Max);
    EXPECT_EQ(FrameStartMediaTimeNs(0, {30, 1}), 0);
    EXPECT_EQ(FrameStartMediaTimeNs(30, {30, 1}), Second);
    EXPECT_EQ(FrameStartMediaTimeNs(Int64Max, {1, 1}), Int64Max);
    EXPECT_EQ(FrameStartMediaTimeNs(5, {30, 0}), 0);
}

TEST(MuxMediaClock, NoFrameStartsBeforeACutoffAtOrBeforeTheStart)
{
    EXPECT_EQ(LastFrameBeforeCutoff(0, {25, 1}), -1);
    EXPECT_EQ(LastFrameBeforeCutoff(-Second, {25, 1}), -1);
    EXPECT_EQ(LastFrameBeforeCutoff(1, {25, 1}), 0);
    EXPECT_EQ(LastFrameBeforeCutoff(40 * Ms, {25, 1}), 0);
    EXPECT_EQ(LastFrameBeforeCutoff(40 * Ms + 1, {25, 1}), 1);
    EXPECT_EQ(LastFrameBeforeCutoff(Second, {25, 1}), 24);
    EXPECT_EQ(LastFrameBeforeCutoff(Second, {0, 1}), -1);
}

TEST(MuxMediaClock, MediaDurationEndsWithTheLastWrittenFrame)
{
    EXPECT_EQ(MediaDurationThroughFrameNs(0, {30000, 1001}), 33'366'667);
    EXPECT_EQ(MediaDurationThroughFrameNs(29, {30000, 1001}), 1'001'000'000);
    EXPECT_EQ(MediaDurationThroughFrameNs(59, {60, 1}), Second);
    EXPECT_EQ(MediaDurationThroughFrameNs(Int64Max - 1, {1, 1}), 0);
    EXPECT_EQ(MediaDurationThroughFrameNs(10, {0, 1}), 0);
}

TEST(MuxMediaClock, AudioDurations)
{
    EXPECT_EQ(AudioFramesDurationNs(48000, 48000), Second);
    EXPECT_EQ(AudioFramesDurationNs(480, 48000), 10 * Ms);
    EXPECT_EQ(AudioFramesDurationNs(1, 44100), 22'676);
    EXPECT_EQ(AudioFramesDurationNs(0, 44100), 0);
    EXPECT_EQ(AudioFramesDurationNs(100, 0), 0);
    EXPECT_EQ(AudioFramesDurationNs(std::numeric_limits<std::uint64_t>::max(), 1), 0);
}

// Frame k of a block starts k / rate after the block: a cutoff keeps exactly the frames
// that start before it and an epoch drops exactly those.
TEST(MuxMediaClock, AudioFramesStartingWithinASpanCountTheFramesThatStartBeforeItsEnd)
{
    for (const std::uint32_t rate : {44100u, 48000u, 8000u, 96000u})
    {
        const std::uint64_t block = rate / 100;
        for (std::int64_t span = 1; span <= 12 * Ms; span += 977)
        {
            std::uint64_t starting = 0;
            while (starting < block && static_cast<__int128>(starting) * Second < static_cast<__int128>(span) * rate)
            {
                ++starting;
            }
            ASSERT_EQ(AudioFramesStartingWithin(span, rate, block), starting) << rate << " " << span;
        }
    }
    EXPECT_EQ(AudioFramesStartingWithin(5 * Ms, 48000, 480), 240u);
    EXPECT_EQ(AudioFramesStartingWithin(5 * Ms + 1, 48000, 480), 241u);
    EXPECT_EQ(AudioFramesStartingWithin(0, 48000, 480), 0u);
    EXPECT_EQ(AudioFramesStartingWithin(-Ms, 48000, 480), 0u);
    EXPECT_EQ(AudioFramesStartingWithin(Second, 48000, 480), 480u);
    EXPECT_EQ(AudioFramesStartingWithin(Int64Max, 48000, 480), 480u);
    EXPECT_EQ(AudioFramesStartingWithin(Second, 0, 480), 0u);
}

TEST(MuxMediaClock, APauseMovesEveryLaterMediaTimeBackByItsLength)
{
    MuxMediaClock clock(10 * Second);
    EXPECT_EQ(clock.MediaTimeNs(10 * Second), 0);
    EXPECT_EQ(clock.MediaTimeNs(9 * Second), -Second);
    EXPECT_EQ(clock.AudioEpochNs(), 10 * Second);

    clock.NotePaused(12 * Second);
    clock.NotePaused(13 * Second); // still the same pause
    EXPECT_TRUE(clock.IsPaused());
    clock.Resume(15 * Second);
    EXPECT_FALSE(clock.IsPaused());
    EXPECT_EQ(clock.PausedTotalNs(), 3 * Second);
    EXPECT_EQ(clock.AudioEpochNs(), 15 * Second);
    EXPECT_EQ(clock.MediaTimeNs(15 * Second), 2 * Second);
    EXPECT_EQ(clock.MonotonicNs(2 * Second), 15 * Second);

    clock.Resume(16 * Second); // not paused: nothing moves
    EXPECT_EQ(clock.PausedTotalNs(), 3 * Second);
    EXPECT_EQ(clock.AudioEpochNs(), 15 * Second);

    clock.NotePaused(20 * Second);
    clock.Resume(20 * Second + 500 * Ms);
    EXPECT_EQ(clock.PausedTotalNs(), 3 * Second + 500 * Ms);
    EXPECT_EQ(clock.MediaTimeNs(21 * Second), 7 * Second + 500 * Ms);

    clock.NotePaused(30 * Second);
    clock.Resume(29 * Second); // a clock read earlier than the pause adds nothing
    EXPECT_EQ(clock.PausedTotalNs(), 3 * Second + 500 * Ms);
}

TEST(MuxMediaClock, APauseThatStartsAtClockZeroStillCounts)
{
    MuxMediaClock clock(0);
    clock.NotePaused(0);
    EXPECT_TRUE(clock.IsPaused());
    clock.Resume(Second);
    EXPECT_GE(clock.PausedTotalNs(), Second - 1);
    EXPECT_EQ(clock.AudioEpochNs(), Second);
}

TEST(MuxMediaClock, LiveAudioIsPlacedAfterTheEpoch)
{
    MuxMediaClock clock(Second);

    PlacedAudioBlock placed = PlaceLiveAudioBlock(clock, Second + 20 * Ms, 48000, 480);
    EXPECT_EQ(placed.placement, AudioPlacement::Placed);
    EXPECT_EQ(placed.droppedFrames, 0u);
    EXPECT_EQ(placed.ptsNs, 20 * Ms);

    // Straddling the start: the frames captured before it go.
    placed = PlaceLiveAudioBlock(clock, Second - 5 * Ms, 48000, 480);
    EXPECT_EQ(placed.placement, AudioPlacement::Placed);
    EXPECT_EQ(placed.droppedFrames, 240u);
    EXPECT_EQ(placed.ptsNs, 0);
    placed = PlaceLiveAudioBlock(clock, Second - 5 * Ms + 1, 48000, 480);
    EXPECT_EQ(placed.droppedFrames, 240u);
    EXPECT_EQ(placed.ptsNs, 1);

    EXPECT_EQ(PlaceLiveAudioBlock(clock, Second - 10 * Ms, 48000, 480).placement, AudioPlacement::BeforeEpoch);
    EXPECT_EQ(PlaceLiveAudioBlock(clock, 0, 48000, 480).placement, AudioPlacement::BeforeEpoch);

    // Audio captured during a pause goes; audio after the resume follows on from the
    // media time the pause began at.
    clock.NotePaused(2 * Second);
    clock.Resume(4 * Second);
    EXPECT_EQ(PlaceLiveAudioBlock(clock, 3 * Second, 48000, 480).placement, AudioPlacement::BeforeEpoch);
    placed = PlaceLiveAudioBlock(clock, 4 * Second - 2500 * 1000, 48000, 480);
    EXPECT_EQ(placed.placement, AudioPlacement::Placed);
    EXPECT_EQ(placed.droppedFrames, 120u);
    EXPECT_EQ(placed.ptsNs, Second);
    placed = PlaceLiveAudioBlock(clock, 4 * Second + 10 * Ms, 48000, 480);
    EXPECT_EQ(placed.ptsNs, Second + 10 * Ms);
}

TEST(MuxMediaClock, AudioOutsideTheSessionClockIsRefused)
{
    const MuxMediaClock clock(-5);
    EXPECT_EQ(PlaceLiveAudioBlock(clock, Int64Max, 48000, 480).placement, AudioPlacement::OutOfRange);
    EXPECT_EQ(PlaceLiveAudioBlock(clock, Int64Max - 5, 48000, 480).placement, AudioPlacement::Placed);
    // A block without a rate is never trimmed by rate arithmetic.
    EXPECT_EQ(PlaceLiveAudioBlock(MuxMediaClock(Second), 0, 0, 480).placement, AudioPlacement::OutOfRange);
    EXPECT_EQ(PlaceLiveAudioBlock(MuxMediaClock(Second), 0, 48000, 0).placement, AudioPlacement::BeforeEpoch);
}

TEST(MuxMediaClock, AudioAgainstACutoffAndItsGaps)
{
    EXPECT_FALSE(AudioReachesCutoff(-1, 0));
    EXPECT_TRUE(AudioReachesCutoff(0, 0));
    EXPECT_TRUE(AudioReachesCutoff(Second - 1, Second));
    EXPECT_FALSE(AudioReachesCutoff(Second - 2, Second));
    EXPECT_TRUE(AudioReachesCutoff(Int64Max, Int64Max));

    // One frame at 48 kHz is 20833 ns: a block may start up to a frame and 1 ns late.
    EXPECT_FALSE(AudioGapBefore(-1, Second, 48000));
    EXPECT_FALSE(AudioGapBefore(10 * Ms, 10 * Ms, 48000));
    EXPECT_FALSE(AudioGapBefore(10 * Ms, 10 * Ms + 20'834, 48000));
    EXPECT_TRUE(AudioGapBefore(10 * Ms, 10 * Ms + 20'835, 48000));
    EXPECT_FALSE(AudioGapBefore(10 * Ms, Second, 0));
    EXPECT_FALSE(AudioGapBefore(Int64Max - 1, Int64Max, 1'000'000'000u));
}

TEST(MuxMediaClock, TheBroadcastTailResumesAfterTheFramesBeforeTheCutoff)
{
    // A 10 ms block at 48 kHz that starts 4 ms before the cutoff keeps 192 frames.
    BroadcastAudioTail tail = LocateBroadcastAudioTail(Second, Second - 4 * Ms, 480, Second + 6 * Ms, 48000);
    EXPECT_EQ(tail.keptFrames, 192u);
    EXPECT_EQ(tail.firstFrame, 288u);
    EXPECT_EQ(tail.startNs, Second);

    // Inside a frame: the frame that starts before the cutoff is kept whole.
    tail = LocateBroadcastAudioTail(Second, Second - 4 * Ms - 1, 480, Second + 6 * Ms, 48000);
    EXPECT_EQ(tail.keptFrames, 193u);
    EXPECT_EQ(tail.startNs, Second - 4 * Ms - 1 + 4'020'833);

    // The whole block lies before the cutoff.
    tail = LocateBroadcastAudioTail(Second, Second - 20 * Ms, 480, Second - 10 * Ms, 48000);
    EXPECT_EQ(tail.keptFrames, 480u);
    EXPECT_EQ(tail.firstFrame, 0u);
    EXPECT_EQ(tail.startNs, Second - 10 * Ms);

    // A block at or after the cutoff keeps nothing: the tail starts where accepted audio ends.
    for (const std::int64_t blockStart : {Second, Second + Ms})
    {
        tail = LocateBroadcastAudioTail(Second, blockStart, 480, 990 * Ms, 48000);
        EXPECT_EQ(tail.keptFrames, 0u);
        EXPECT_EQ(tail.firstFrame, 480u);
        EXPECT_EQ(tail.startNs, 990 * Ms);
    }
    tail = LocateBroadcastAudioTail(Second, 0, 480, 10 * Ms, 0);
    EXPECT_EQ(tail.keptFrames, 0u);
    EXPECT_EQ(tail.startNs, 10 * Ms);
}

} // namespace
