/*
 * Drives the audio router with hand-made blocks and checks what comes out: mixed or interleaved
 * samples, delays, alignment on the timeline, the tail after a cutoff and refusals. A test fills
 * one queue per route, wraps each in a reader, moves the readers into a router and pulls blocks
 * with TryRead. The queues stay shared with the test, which can therefore count reads after the
 * router took the readers over. Ramp samples carry their own frame number, so an expected value
 * names the input frame that arrived at that position.
 */
#include "runtime/output/OutputAudioRouter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;
using Orvex::Native::Audio::AudioOutputTapBlock;

// Delays in milliseconds convert at 48 frames each: 5 ms are 240 frames and 20 ms are 960.
constexpr std::uint32_t Rate = 48'000;

// The router wants one format for all its routes. Only the channel count varies here, which is
// enough to produce a mismatch.
OrvexRuntimeAudioFormatDescriptor GraphFormat(std::uint32_t channels)
{
    OrvexRuntimeAudioFormatDescriptor format{};
    format.size = 28;
    format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    format.speakerLayout = 3;
    format.sampleRate = Rate;
    format.channelCount = channels;
    format.planeCount = 1;
    format.bytesPerSample = 4;
    return format;
}

// A block starting at `startFrame` on the graph timeline whose samples are produced by
// `value(frame, channel)`.
template <typename Value>
AudioOutputTapBlock Block(std::int64_t startFrame, std::uint64_t frames, std::uint32_t channels, Value value,
                          std::uint32_t flags = 0)
{
    AudioOutputTapBlock block;
    block.tapId = L"tap";
    block.format = GraphFormat(channels);
    block.presentationTime.size = 32;
    block.presentationTime.value = startFrame;
    block.presentationTime.timebaseNumerator = 1;
    // With a timebase of 1/48000 s one tick is one frame, so `startFrame` is the timestamp itself:
    // 480 stands for 10 ms.
    block.presentationTime.timebaseDenominator = Rate;
    block.presentationTime.flags = flags;
    block.frameCount = frames;
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        for (std::uint32_t c = 0; c < channels; ++c)
        {
            // The channel loop is the inner one, which gives interleaved samples. `value` receives
            // the frame's position on the timeline, not its index in the block.
            block.samples.push_back(value(static_cast<std::int64_t>(f) + startFrame, c));
        }
    }
    return block;
}

// What one route has to offer, and how often it was asked.
struct Feed
{
    std::deque<AudioOutputTapBlock> blocks;
    int reads = 0;
};

OutputAudioRouteReader Reader(const std::shared_ptr<Feed>& feed, std::uint32_t channels, std::uint32_t delayMs = 0)
{
    OutputAudioRouteReader reader;
    reader.route.delayMs = delayMs;
    reader.tapId = L"route";
    reader.format = GraphFormat(channels);
    // The lambda holds its own reference to the feed, so the queue lives as long as the router's
    // reader. The count goes up before the queue is looked at, so it includes reads that find
    // nothing, and those leave `block` as it was.
    reader.read = [feed](AudioOutputTapBlock& block)
    {
        ++feed->reads;
        if (feed->blocks.empty())
        {
            return false;
        }
        block = std::move(feed->blocks.front());
        feed->blocks.pop_front();
        return true;
    };
    return reader;
}

// The whole part is the frame and the fraction the channel: frame 480, channel 1 gives 480.25.
// Such values are exact in a float, so the tests can compare for equality.
float Ramp(std::int64_t frame, std::uint32_t channel)
{
    return static_cast<float>(frame) + 0.25f * static_cast<float>(channel);
}

TEST(OutputAudioRouter, OneUndelayedRouteIsDeliveredUnchangedWithConsecutiveSequences)
{
    auto feed = std::make_shared<Feed>();
    feed->blocks.push_back(Block(0, 480, 2, Ramp));
    feed->blocks.push_back(Block(480, 480, 2, Ramp));
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(feed, 2));
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    for (std::uint64_t i = 0; i < 2; ++i)
    {
        AudioOutputTapBlock block;
        ASSERT_TRUE(router.TryRead(block));
        EXPECT_EQ(block.tapId, L"output-audio-mix");
        EXPECT_EQ(block.sequence, i);
        EXPECT_EQ(block.presentationTime.value, static_cast<std::int64_t>(i * 480));
        ASSERT_EQ(block.samples.size(), 960u);
        // Sample 1 is the second channel of the block's first frame: 0.25 in the first block and
        // 480.25 in the second.
        EXPECT_EQ(block.samples[1], Ramp(static_cast<std::int64_t>(i * 480), 1));
    }
    // Both blocks are used up, so this read has to fail and leave the caller's block alone.
    AudioOutputTapBlock untouched;
    untouched.tapId = L"mine";
    EXPECT_FALSE(router.TryRead(untouched));
    EXPECT_EQ(untouched.tapId, L"mine");
}

TEST(OutputAudioRouter, ADelayedRouteStartsWithItsDelayOfSilence)
{
    auto feed = std::make_shared<Feed>();
    for (int i = 0; i < 3; ++i)
    {
        feed->blocks.push_back(Block(i * 480, 480, 1, [](std::int64_t, std::uint32_t) { return 1.0f; }));
    }
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(feed, 1, 20));
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    std::vector<float> delivered;
    for (int i = 0; i < 3; ++i)
    {
        AudioOutputTapBlock block;
        ASSERT_TRUE(router.TryRead(block));
        delivered.insert(delivered.end(), block.samples.begin(), block.samples.end());
    }
    // The delay of 960 frames fills the first two blocks of 480 with silence. The third block then
    // carries input frames 0 to 479.
    for (std::size_t i = 0; i < delivered.size(); ++i)
    {
        EXPECT_EQ(delivered[i], i < 960 ? 0.0f : 1.0f) << i;
    }
}

TEST(OutputAudioRouter, InterleavedTracksLayRoutesSideBySide)
{
    auto first = std::make_shared<Feed>();
    auto second = std::make_shared<Feed>();
    // Tens give the frame and units the channel, and the second route is negative, so each sample
    // shows which route and position it came from.
    first->blocks.push_back(Block(0, 4, 2, [](std::int64_t f, std::uint32_t c) { return 10.0f * f + c; }));
    second->blocks.push_back(Block(0, 4, 2, [](std::int64_t f, std::uint32_t c) { return -(10.0f * f + c); }));
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(first, 2));
    readers.push_back(Reader(second, 2));
    OutputAudioRouter router(OutputAudioDeliveryMode::InterleavedTracks, std::move(readers));
    // The channels of the routes add up, 2 + 2, and the result does not keep the speaker layout of
    // the single routes.
    EXPECT_EQ(router.OutputFormat().channelCount, 4u);
    EXPECT_EQ(router.OutputFormat().speakerLayout, 0u);
    AudioOutputTapBlock block;
    ASSERT_TRUE(router.TryRead(block));
    EXPECT_EQ(block.tapId, L"output-audio-interleaved");
    EXPECT_EQ(block.format.channelCount, 4u);
    // Four channels per frame put frame 3 at samples 12 to 15: the first route's pair, then the
    // second's.
    const std::vector<float> frame3(block.samples.begin() + 12, block.samples.begin() + 16);
    EXPECT_EQ(frame3, (std::vector<float>{30.0f, 31.0f, -30.0f, -31.0f}));
}

TEST(OutputAudioRouter, MixingSkipsNonFiniteSamplesAndSilencesOverflowingSums)
{
    const float largest = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto first = std::make_shared<Feed>();
    auto second = std::make_shared<Feed>();
    first->blocks.push_back(Block(0, 2, 1, [=](std::int64_t f, std::uint32_t) { return f == 0 ? nan : largest; }));
    second->blocks.push_back(Block(0, 2, 1, [=](std::int64_t f, std::uint32_t) { return f == 0 ? 0.5f : largest; }));
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(first, 1));
    readers.push_back(Reader(second, 1));
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    AudioOutputTapBlock block;
    ASSERT_TRUE(router.TryRead(block));
    // In frame 0 the NaN is left out and 0.5 remains. In frame 1 the two largest floats add up to
    // infinity, which is replaced by silence.
    EXPECT_EQ(block.samples, (std::vector<float>{0.5f, 0.0f}));
}

TEST(OutputAudioRouter, RoutesAheadOfOthersAreAlignedByDroppingEarlierBlocks)
{
    auto late = std::make_shared<Feed>();
    auto early = std::make_shared<Feed>();
    // The first route has nothing before frame 480, so the second route's block at 0 has no
    // partner and must be dropped before the two can be joined.
    late->blocks.push_back(Block(480, 480, 1, Ramp));
    early->blocks.push_back(Block(0, 480, 1, Ramp));
    early->blocks.push_back(Block(480, 480, 1, Ramp));
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(late, 1));
    readers.push_back(Reader(early, 1));
    OutputAudioRouter router(OutputAudioDeliveryMode::InterleavedTracks, std::move(readers));
    AudioOutputTapBlock block;
    ASSERT_TRUE(router.TryRead(block));
    EXPECT_EQ(block.presentationTime.value, 480);
    // With one channel per route, sample 0 belongs to the first route and sample 1 to the second.
    // Equal values prove that they come from the same moment.
    EXPECT_EQ(block.samples[0], 480.0f);
    EXPECT_EQ(block.samples[1], 480.0f);

    // Routes that never meet give up after the round limit.
    auto ahead = std::make_shared<Feed>();
    auto behind = std::make_shared<Feed>();
    ahead->blocks.push_back(Block(100'000, 480, 1, Ramp));
    // These blocks end at frame 9600, far short of 100000, so no amount of reading would align the
    // routes. There are more of them than the router reads: it stops after 5 because of its limit,
    // not because the queue ran dry.
    for (int i = 0; i < 20; ++i)
    {
        behind->blocks.push_back(Block(i * 480, 480, 1, Ramp));
    }
    std::vector<OutputAudioRouteReader> apart;
    apart.push_back(Reader(ahead, 1));
    apart.push_back(Reader(behind, 1));
    OutputAudioRouter never(OutputAudioDeliveryMode::Mixed, std::move(apart));
    EXPECT_FALSE(never.TryRead(block));
    EXPECT_EQ(behind->reads, 5);
}

TEST(OutputAudioRouter, AJumpOnTheTimelineClearsTheDelayLine)
{
    auto feed = std::make_shared<Feed>();
    const auto ones = [](std::int64_t, std::uint32_t) { return 1.0f; };
    feed->blocks.push_back(Block(0, 480, 1, ones));
    // The first block ends at frame 480, so that is where this one was expected.
    feed->blocks.push_back(Block(580, 480, 1, ones)); // 100 frames later than expected
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(feed, 1, 5)); // 240 frames
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    AudioOutputTapBlock block;
    ASSERT_TRUE(router.TryRead(block));
    ASSERT_TRUE(router.TryRead(block));
    // After the jump the delay starts over with 240 frames of silence. Had the old line been kept,
    // the ones still held from the first block would be heard here.
    EXPECT_EQ(block.samples[239], 0.0f);
    EXPECT_EQ(block.samples[240], 1.0f);
}

TEST(OutputAudioRouter, TheTailContinuesEachRouteFromTheCutoff)
{
    auto feed = std::make_shared<Feed>();
    feed->blocks.push_back(Block(0, 480, 1, Ramp));
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(feed, 1, 5)); // 240 frames of delay
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    std::vector<float> tail(300);
    // Before a block has been delivered there is nothing to continue.
    EXPECT_EQ(router.ReadDelayedTail(0, 0, tail), 0u);
    AudioOutputTapBlock block;
    ASSERT_TRUE(router.TryRead(block));
    // The delivered block held 240 frames of silence and input frames 0..239; with
    // 100 frames of it unused the tail starts at delivered frame 380 (input frame 140).
    ASSERT_EQ(router.ReadDelayedTail(100, 0, tail), 240u);
    // The tail is as long as the delay, 240 frames, although the buffer has room for 300. Its
    // first 100 frames repeat the unused end of the block, input frames 140 to 239. The other 140
    // come out of the delay line, input frames 240 to 379.
    EXPECT_EQ(tail[0], 140.0f);
    EXPECT_EQ(tail[99], 239.0f);
    EXPECT_EQ(tail[100], 240.0f);
    EXPECT_EQ(tail[239], 379.0f);
    std::vector<float> piece(10);
    // The second argument is an offset into the tail. From 235 only 5 of the 240 frames are left,
    // however large the buffer, and the first is input frame 140 + 235 = 375.
    ASSERT_EQ(router.ReadDelayedTail(100, 235, piece), 5u);
    EXPECT_EQ(piece[0], 375.0f);
    // An offset at the end of the tail yields zero frames and is not an error.
    EXPECT_EQ(router.ReadDelayedTail(0, 240, piece), 0u);
    // The last block had 480 frames, so no more than 480 of them can be unused.
    EXPECT_THROW(router.ReadDelayedTail(481, 0, tail), std::invalid_argument);
    // Called again to compare the text, since EXPECT_THROW checks only the type.
    try
    {
        router.ReadDelayedTail(481, 0, tail);
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "The audio cutoff lies outside the last routed block.");
    }
}

TEST(OutputAudioRouter, ConstructionRefusesWhatItCannotRoute)
{
    auto feed = std::make_shared<Feed>();
    // Runs `make` and returns the text of what it threw. If nothing was thrown the result is
    // empty, so a refusal that fails to happen shows up as a mismatch.
    const auto message = [](auto make)
    {
        try
        {
            make();
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([] { OutputAudioRouter(OutputAudioDeliveryMode::Mixed, {}); }),
              "Output audio routing requires at least one route reader.");
    EXPECT_EQ(message(
                  [&]
                  {
                      std::vector<OutputAudioRouteReader> readers;
                      readers.push_back(Reader(feed, 2));
                      OutputAudioRouter(OutputAudioDeliveryMode::SeparateStreams, std::move(readers));
                  }),
              "Separate audio streams do not use the shared audio router.");
    EXPECT_EQ(message(
                  [&]
                  {
                      std::vector<OutputAudioRouteReader> readers;
                      readers.push_back(Reader(feed, 2));
                      readers.push_back(Reader(feed, 1));
                      OutputAudioRouter(OutputAudioDeliveryMode::Mixed, std::move(readers));
                  }),
              "Output audio routes must use one matching native graph format.");
    // At 48 frames per millisecond the largest 32-bit delay is about 206 billion frames. The
    // constructor has to report the overflow instead of working with a wrapped length.
    EXPECT_THROW(
        {
            std::vector<OutputAudioRouteReader> readers;
            readers.push_back(Reader(feed, 2, 4'294'967'295u));
            OutputAudioRouter(OutputAudioDeliveryMode::Mixed, std::move(readers));
        },
        std::overflow_error);
}

TEST(OutputAudioRouter, AnUnplaceableTimestampThrows)
{
    auto feed = std::make_shared<Feed>();
    // The block still has the value 0 as its time, but the flag says that it is not to be used.
    // The router must go by the flag and not place the block at frame 0.
    AudioOutputTapBlock missing = Block(0, 480, 1, Ramp, ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING);
    feed->blocks.push_back(missing);
    std::vector<OutputAudioRouteReader> readers;
    readers.push_back(Reader(feed, 1));
    OutputAudioRouter router(OutputAudioDeliveryMode::Mixed, std::move(readers));
    AudioOutputTapBlock block;
    // Construction succeeded above, because timestamps are seen only once a block is read.
    EXPECT_THROW(router.TryRead(block), std::invalid_argument);
}

} // namespace
