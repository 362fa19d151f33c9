// The program channel's sound and clock as the mix and the program source receive
// them: the clock's rising stamps and breaks, which spans a moving channel is
// heard over, blocks turned round for reverse play, folded to stereo, and slowed down
// by linear interpolation.

#include "runtime/replay/ReplayProgramAudio.h"
#include "runtime/replay/ReplayProgramClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Builds interleaved 48 kHz float blocks for the tests. The duration is left unset, so a test that
// depends on it fills it in afterwards.
ReplayDecodedAudioBlock Block(std::uint32_t channels, std::vector<float> samples, std::int64_t index = 0)
{
    ReplayDecodedAudioBlock block;
    block.format.size = sizeof(block.format);
    block.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    block.format.bytesPerSample = 4;
    block.format.channelCount = channels;
    block.format.planeCount = 1;
    block.format.sampleRate = 48000;
    // The frame count is taken before the samples are moved out below, because a moved-from vector
    // no longer has a dependable size. Four samples over two channels make 2 frames.
    block.frame_count = static_cast<std::int64_t>(samples.size() / channels);
    block.samples = std::move(samples);
    block.block_index = index;
    return block;
}

// Without the reverse flag a position lower than the last one means the channel wrapped, so 900 to
// 150 becomes the rest of the range and then its beginning. In reverse the pieces come in play
// order too, but each span still runs from its lower to its higher time. Empty pieces are dropped,
// which is why 1000 to 100 gives no span at all.
TEST(ReplayProgramAudio, TheSpansFollowTheChannelThroughLoopsInBothDirections)
{
    struct Case
    {
        const char* name;
        std::int64_t last;
        std::int64_t now;
        bool reverse;
        Spans spans;
    };
    // The channel plays the range [100, 1000).
    const Case cases[] = {
        {"forward", 200, 300, false, {{200, 300}}},
        {"forward loop: tail then head", 900, 150, false, {{900, 1000}, {100, 150}}},
        {"reverse", 300, 200, true, {{200, 300}}},
        {"reverse loop: head then tail", 150, 900, true, {{100, 150}, {900, 1000}}},
        {"standing still", 400, 400, false, {}},
        {"loop from the very end", 1000, 100, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplayProgramAudioSpans(c.last, c.now, 100, 1000, c.reverse), c.spans);
    }
}

TEST(ReplayProgramAudio, StereoIsKeptFourChannelsFoldAndOtherLayoutsAreNotPlayed)
{
    std::vector<ReplayDecodedAudioBlock> blocks;
    blocks.push_back(Block(1, {0.1f, 0.2f}));
    blocks.push_back(Block(2, {0.1f, 0.2f, 0.3f, 0.4f}, 1));
    blocks.push_back(Block(3, {0.1f, 0.2f, 0.3f}));
    blocks.push_back(Block(4, {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f, 0.0f, -1.0f}, 3));
    blocks.push_back(Block(6, std::vector<float>(12, 0.5f)));
    // This block has two channels like the one that is kept, so its planar sample format alone
    // must be what drops it.
    ReplayDecodedAudioBlock planar = Block(2, {0.5f, 0.5f});
    planar.format.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR;
    blocks.push_back(planar);

    const std::vector<ReplayDecodedAudioBlock> played = PrepareReplayProgramAudioBlocks(blocks, false, 100);
    ASSERT_EQ(played.size(), 2u);
    // The indices 1 and 3 show which blocks came through: mono, three channels, six channels and
    // planar stereo are left out without disturbing the order of the rest.
    EXPECT_EQ(played[0].block_index, 1);
    EXPECT_EQ(played[0].samples, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(played[1].block_index, 3);
    EXPECT_EQ(played[1].format.channelCount, 2u);
    EXPECT_EQ(played[1].format.speakerLayout, ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO);
    // Folding halves the samples from 8 to 4 but keeps the 2 frames. The first frame 0.2, 0.4,
    // 0.6, 0.8 becomes 0.4 and 0.6.
    EXPECT_EQ(played[1].frame_count, 2);
    // left = (ch0 + ch2) / 2, right = (ch1 + ch3) / 2
    EXPECT_FLOAT_EQ(played[1].samples[0], 0.4f);
    EXPECT_FLOAT_EQ(played[1].samples[1], 0.6f);
    EXPECT_FLOAT_EQ(played[1].samples[2], 0.5f);
    EXPECT_FLOAT_EQ(played[1].samples[3], -0.5f);
}

TEST(ReplayProgramAudio, ReversePlayTurnsTheBlocksAndTheirFramesRound)
{
    std::vector<ReplayDecodedAudioBlock> blocks;
    // Right samples are the negated left ones, so turning single samples instead of whole frames
    // would show up as swapped signs.
    blocks.push_back(Block(2, {1, -1, 2, -2, 3, -3}, 0));
    blocks.push_back(Block(2, {4, -4, 5, -5}, 1));
    const std::vector<ReplayDecodedAudioBlock> played = PrepareReplayProgramAudioBlocks(blocks, true, 100);
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].block_index, 1);
    EXPECT_EQ(played[0].samples, (std::vector<float>{5, -5, 4, -4}));
    EXPECT_EQ(played[1].samples, (std::vector<float>{3, -3, 2, -2, 1, -1}));
}

TEST(ReplayProgramAudio, SlowSpeedsStretchTheBlockByInterpolation)
{
    // Half speed: twice the frames, each second frame halfway between its neighbours.
    ReplayDecodedAudioBlock block = Block(2, {0, 0, 1, 10, 2, 20, 3, 30});
    // 4 frames at 48 kHz last 83,333 ns, rounded down.
    block.duration_ns = 83'333;
    std::vector<ReplayDecodedAudioBlock> played = PrepareReplayProgramAudioBlocks({block}, false, 50);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].frame_count, 8);
    // Output frame n reads source position n / 2, so frame 1 is the mean of (0, 0) and (1, 10).
    // Frame 7 falls at 3.5, past the last source frame, and repeats (3, 30) because there is no
    // neighbour to blend with.
    EXPECT_EQ(played[0].samples, (std::vector<float>{0, 0, 0.5f, 5, 1, 10, 1.5f, 15, 2, 20, 2.5f, 25, 3, 30, 3, 30}));
    EXPECT_EQ(played[0].duration_ns, 8 * 1'000'000'000LL / 48000);
    EXPECT_EQ(ReplayAudioBlockDuration(played[0]), 166'666);

    // 3 frames at 40 percent: ceil(3 x 100 / 40) = 8 frames.
    played = PrepareReplayProgramAudioBlocks({Block(2, {0, 0, 1, 1, 2, 2})}, false, 40);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].frame_count, 8);
    // Output frame 1 lies at source position 0.4, between the values 0 and 1.
    EXPECT_FLOAT_EQ(played[0].samples[2], 0.4f);

    // Below 1 percent, or stretched past 4,800,000 frames, nothing is played.
    EXPECT_TRUE(PrepareReplayProgramAudioBlocks({Block(2, {0, 0, 1, 1})}, false, 0).empty());
    // 96,002 samples are 48,001 frames, and 1 percent would stretch them to 4,800,100. The next
    // case reaches 4,800,000 exactly, which is still allowed.
    EXPECT_TRUE(PrepareReplayProgramAudioBlocks({Block(2, std::vector<float>(96'002, 0.0f))}, false, 1).empty());
    EXPECT_EQ(PrepareReplayProgramAudioBlocks({Block(2, std::vector<float>(96'000, 0.0f))}, false, 1).size(), 1u);
    // A block without a rate takes its old duration stretched.
    ReplayDecodedAudioBlock unrated = Block(2, {0, 0, 1, 1});
    unrated.format.sampleRate = 0;
    unrated.duration_ns = 1000;
    played = PrepareReplayProgramAudioBlocks({unrated}, false, 25);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].duration_ns, 4000);
}

} // namespace
} // namespace Orvex::Native::Replay

namespace Orvex::Native::Replay
{
namespace
{

TEST(ReplayProgramClock, TimesRiseByEachDurationAndOnlyTheFirstFrameAfterABreakIsFlagged)
{
    ReplayProgramClock clock;
    ReplayProgramStamp first = clock.Stamp(16'666'667);
    EXPECT_EQ(first.presentationTimeNs, 0);
    EXPECT_EQ(first.sequence, 1u);
    EXPECT_EQ(first.discontinuityFlags, 0u);
    // A break shows on the next stamp and is cleared by it. Time and sequence carry on across it,
    // so the flagged stamp starts where the first one ended.
    clock.MarkDiscontinuity();
    clock.MarkDiscontinuity();
    const ReplayProgramStamp flagged = clock.Stamp(33'366'667);
    EXPECT_EQ(flagged.presentationTimeNs, 16'666'667);
    EXPECT_EQ(flagged.sequence, 2u);
    EXPECT_EQ(flagged.discontinuityFlags, 2u);
    // A negative duration counts as 0, so it cannot move the clock backwards.
    const ReplayProgramStamp next = clock.Stamp(-5);
    EXPECT_EQ(next.presentationTimeNs, 16'666'667 + 33'366'667);
    EXPECT_EQ(next.durationNs, 0);
    EXPECT_EQ(next.discontinuityFlags, 0u);

    // The clock saturates instead of wrapping round.
    clock.Stamp(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(clock.Stamp(1).presentationTimeNs, std::numeric_limits<std::int64_t>::max());
    clock.Reset();
    EXPECT_EQ(clock.Stamp(1).sequence, 1u);
}

} // namespace
} // namespace Orvex::Native::Replay
