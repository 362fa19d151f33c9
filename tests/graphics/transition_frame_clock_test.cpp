/*
 * Turns a length in milliseconds into whole frames at a fractional frame rate, and counts the
 * frames since a start frame, stopping at 0 when the current frame lies before it.
 */
#include "runtime/graphics/TransitionFrameClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using namespace Orvex::Native::Graphics;

TEST(FrameClock, DurationsRoundUpToWholeFramesOfAtLeastOne)
{
    struct Case
    {
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::int64_t milliseconds;
        std::uint64_t frames;
    };
    // 500 ms at 30000/1001 is 14.985 frames and gives 15; 501 ms at 60 is 30.06 and gives 31. A
    // zero numerator or denominator counts as 1, so 0/1 over 3000 ms gives 3. Zero and negative
    // lengths still give one frame.
    for (const Case& c : {Case{60, 1, 1, 1}, Case{30000, 1001, 1000, 30}, Case{30000, 1001, 500, 15},
                          Case{60, 1, 500, 30}, Case{60, 1, 501, 31}, Case{30, 1, 1001, 31}, Case{60, 1, 0, 1},
                          Case{60, 1, -250, 1}, Case{0, 0, 1000, 1}, Case{60, 0, 1000, 60}, Case{0, 1, 3000, 3},
                          Case{4294967295u, 1, 2147483647, 9223372030412325u},
                          // The full 32-bit range of both factors is exact, and longer lengths stop there.
                          Case{4294967295u, 1, 4294967295, 18446744065119618u},
                          Case{4294967295u, 1, 9000000000, 18446744065119618u},
                          Case{1, 4294967295u, 4294967295, 1}})
    {
        EXPECT_EQ(FrameClockDurationFrames(c.numerator, c.denominator, c.milliseconds), c.frames)
            << c.numerator << "/" << c.denominator << " " << c.milliseconds << " ms";
    }
}

TEST(FrameClock, ElapsedFramesNeverRunBackwards)
{
    EXPECT_EQ(FrameClockElapsedFrames(10, 10), 0u);
    EXPECT_EQ(FrameClockElapsedFrames(10, 17), 7u);
    EXPECT_EQ(FrameClockElapsedFrames(10, 3), 0u);
    EXPECT_EQ(FrameClockElapsedFrames(0, UINT64_MAX), UINT64_MAX);
}

} // namespace
