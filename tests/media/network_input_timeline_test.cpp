#include "runtime/media/sources/playback/NetworkInputTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;

TEST(NetworkInputTimeline, ALiveStreamStartsAtItsArrivalAndKeepsItsSpacing)
{
    NetworkInputTimeline timeline;
    const NetworkInputMapping first = timeline.Map(true, 900000.0, true, 3.0, 0.04);
    EXPECT_DOUBLE_EQ(first.mappedSeconds, 3.0);
    EXPECT_TRUE(first.discontinuity);
    EXPECT_FALSE(first.late);
    const NetworkInputMapping second = timeline.Map(true, 900000.04, true, 3.01, 0.04);
    EXPECT_NEAR(second.mappedSeconds, 3.04, 1e-9);
    EXPECT_FALSE(second.discontinuity);
    // Audio maps on the same base and carries its own first discontinuity.
    const NetworkInputMapping audio = timeline.Map(false, 900000.02, true, 3.02, 0.02);
    EXPECT_NEAR(audio.mappedSeconds, 3.02, 1e-9);
    EXPECT_TRUE(audio.discontinuity);
}

TEST(NetworkInputTimeline, AJumpIsRebasedToItsArrivalAndMarksBothStreams)
{
    NetworkInputTimeline timeline;
    timeline.Map(true, 100.0, true, 1.0, 0.04);
    timeline.Map(false, 100.0, true, 1.0, 0.02);
    const NetworkInputMapping jumped = timeline.Map(true, 110.04, true, 1.05, 0.04);
    EXPECT_DOUBLE_EQ(jumped.mappedSeconds, 1.05);
    EXPECT_TRUE(jumped.discontinuity);
    const NetworkInputMapping audio = timeline.Map(false, 110.06, true, 1.07, 0.02);
    EXPECT_TRUE(audio.discontinuity);
    EXPECT_NEAR(audio.mappedSeconds, 1.07, 1e-9);
    // Steps back by more than a millisecond rebase too.
    const NetworkInputMapping back = timeline.Map(true, 109.0, true, 1.2, 0.04);
    EXPECT_TRUE(back.discontinuity);
    EXPECT_DOUBLE_EQ(back.mappedSeconds, 1.2);
}

TEST(NetworkInputTimeline, LateVideoIsDroppedAndTheNextFrameIsMarked)
{
    NetworkInputTimeline timeline;
    timeline.Map(true, 10.0, true, 1.0, 0.04);
    const NetworkInputMapping late = timeline.Map(true, 10.04, true, 1.34, 0.04);
    EXPECT_TRUE(late.late);
    EXPECT_NEAR(late.mappedSeconds, 1.04, 1e-9);
    // The late frame did not advance the output, and the next one carries the break.
    EXPECT_NEAR(timeline.Video().lastOutputSeconds, 1.0, 1e-12);
    const NetworkInputMapping next = timeline.Map(true, 10.08, true, 1.1, 0.04);
    EXPECT_FALSE(next.late);
    EXPECT_TRUE(next.discontinuity);
    // Audio is never late.
    EXPECT_FALSE(timeline.Map(false, 10.0, true, 1.5, 0.02).late);
}

TEST(NetworkInputTimeline, OutputTimesKeepIncreasingAcrossStallsAndReconnections)
{
    NetworkInputTimeline timeline;
    timeline.Map(true, 5.0, true, 2.0, 0.04);
    // The same timestamp again: pushed past the last output.
    const NetworkInputMapping repeated = timeline.Map(true, 5.0, true, 2.0, 0.04);
    EXPECT_NEAR(repeated.mappedSeconds, 2.04, 1e-9);
    EXPECT_TRUE(repeated.discontinuity);
    // A missing timestamp follows the last output by its duration.
    const NetworkInputMapping missing = timeline.Map(true, 0.0, false, 2.05, 0.04);
    EXPECT_NEAR(missing.mappedSeconds, 2.08, 1e-9);
    // A durations outside (0, 1] counts as none.
    const NetworkInputMapping longDuration = timeline.Map(true, 0.0, false, 2.06, 5.0);
    EXPECT_NEAR(longDuration.mappedSeconds, 2.08 + 1e-6, 1e-9);

    timeline.StartConnection();
    EXPECT_TRUE(timeline.Video().discontinuity);
    EXPECT_FALSE(timeline.Video().hasInput);
    // A new stream whose clock starts at 0 arriving right away still maps past the
    // last output of the old connection.
    const NetworkInputMapping reconnected = timeline.Map(true, 0.0, true, 2.0, 0.04);
    EXPECT_GT(reconnected.mappedSeconds, 2.08);
    EXPECT_TRUE(reconnected.discontinuity);
}

TEST(NetworkInputTimeline, MappedTimesStayWithinTwoSecondsOfArrival)
{
    NetworkInputTimeline timeline;
    // Negative and not-finite arrivals count as 0.
    EXPECT_DOUBLE_EQ(timeline.Map(false, 1.0, true, -4.0, 0.02).mappedSeconds, 0.0);
    EXPECT_DOUBLE_EQ(timeline.Map(false, 1.5, true, std::nan(""), 0.02).mappedSeconds, 0.5);
    const NetworkInputMapping ahead = timeline.Map(false, 4.0, true, 0.6, 0.02);
    EXPECT_DOUBLE_EQ(ahead.mappedSeconds, 0.6);
    EXPECT_TRUE(ahead.discontinuity);
}

TEST(NetworkInputTimeline, OnlyRefusalsNoRetryMendsAreTerminal)
{
    struct Case
    {
        MediaErrorCode code;
        std::int32_t native;
        bool terminal;
    };
    const Case cases[] = {
        {MediaErrorCode::Unavailable, 0, true},
        {MediaErrorCode::InvalidArgument, -825242872, true},
        {MediaErrorCode::InvalidArgument, -858797304, true},
        {MediaErrorCode::InvalidArgument, -1330794744, true},
        {MediaErrorCode::InvalidArgument, -1296385272, true},
        {MediaErrorCode::InvalidArgument, -1128613112, true},
        {MediaErrorCode::InvalidArgument, -1414549496, true},
        {MediaErrorCode::InvalidArgument, -111, false}, // connection refused
        {MediaErrorCode::NotFound, 0, false},
        {MediaErrorCode::Ok, 0, false},
    };
    for (const Case& c : cases)
    {
        MediaResult result;
        result.code = c.code;
        result.nativeCode = static_cast<std::uint32_t>(c.native);
        EXPECT_EQ(IsTerminalNetworkPlaybackFailure(result), c.terminal) << c.native;
    }
}

} // namespace
