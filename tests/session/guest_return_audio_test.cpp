// The return audio levelling for guests: the gain range, the blocks it refuses unchanged,
// the limiter's ceiling and the buffer swap that keeps a block from allocating.

#include "runtime/audio/AudioFormat.h"
#include "runtime/session/GuestReturnAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using Orvex::Native::Audio::AudioOutputTapBlock;
using Orvex::Native::Runtime::Guest::GuestReturnAudioProcessor;

// Builds an interleaved block whose sample count fits its frames and channels, so a test spoils
// one property at a time. The times keep 48000 whatever rate is passed, so the 44100 case differs
// from a default block only in its format.
AudioOutputTapBlock Block(std::uint64_t frames, float value = 0.01f, std::uint32_t rate = 48000,
                          std::uint32_t channels = 2)
{
    AudioOutputTapBlock block;
    block.format = Orvex::Native::Audio::MakeAudioFormatDescriptor(Orvex::Native::Audio::AudioGraphConfig{});
    block.format.sampleRate = rate;
    block.format.channelCount = channels;
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 0, 1, 48000, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(frames), 1, 48000, 0, 0};
    block.frameCount = frames;
    block.samples.assign(frames * channels, value);
    return block;
}

TEST(GuestReturnAudio, GainsWithinTwentyDecibelsApplyAndOthersRefuseTheBlock)
{
    // NaN compares false with both bounds, so a check written as "below the minimum or above the
    // maximum" would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double gain;
        bool accepted;
    } cases[] = {{20.0, true}, {-20.0, true}, {20.5, false}, {-20.5, false}, {inf, false}, {nan, false}};
    for (const auto& c : cases)
    {
        // A fresh processor for each gain keeps a refused case from inheriting state from an
        // accepted one.
        GuestReturnAudioProcessor processor;
        AudioOutputTapBlock block = Block(960, 0.001f);
        EXPECT_EQ(processor.Process(block, c.gain), c.accepted) << c.gain;
        if (!c.accepted)
        {
            // Exact float comparison is right here, because a refused block must keep the very
            // values it came with.
            EXPECT_TRUE(std::all_of(block.samples.begin(), block.samples.end(), [](float v) { return v == 0.001f; }));
        }
    }
}

TEST(GuestReturnAudio, BlocksOfAnotherShapeAreLeftAsTheyWere)
{
    AudioOutputTapBlock cases[] = {Block(961), Block(0), Block(480, 0.01f, 48000, 1), Block(480, 0.01f, 44100)};
    AudioOutputTapBlock shortSamples = Block(480);
    // Leaves 959 samples where 480 stereo frames need 960, so the frame count and the buffer
    // disagree.
    shortSamples.samples.pop_back();
    GuestReturnAudioProcessor processor;
    for (AudioOutputTapBlock* block : {&cases[0], &cases[1], &cases[2], &cases[3], &shortSamples})
    {
        const std::vector<float> before = block->samples;
        EXPECT_FALSE(processor.Process(*block, 0.0)) << block->frameCount;
        EXPECT_EQ(block->samples, before);
    }
}

TEST(GuestReturnAudio, TheGainLevelsAndTheLimiterHoldsTheCeiling)
{
    GuestReturnAudioProcessor processor;
    // A quiet block raised by 20 dB is ten times as loud once the lookahead has passed.
    float last = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        AudioOutputTapBlock block = Block(960, 0.01f);
        ASSERT_TRUE(processor.Process(block, 20.0));
        // Only the final sample of the tenth block counts, by which time 200 ms have passed
        // through. A gain of 20 dB is a factor of 10^(20/20) = 10, so 0.01 becomes 0.1.
        last = block.samples.back();
    }
    EXPECT_NEAR(last, 0.1f, 0.002f);

    // A loud block raised further stays below -1 dBFS (0.891).
    float peak = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        AudioOutputTapBlock block = Block(960, 0.8f);
        for (std::size_t s = 0; s < block.samples.size(); ++s)
        {
            // Dividing by two gives the frame index, so left and right carry the same sine value.
            block.samples[s] = 0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(s / 2)));
        }
        ASSERT_TRUE(processor.Process(block, 12.0));
        // The first block is left out because the processor still holds the end of the quiet run
        // above.
        if (i > 0)
        {
            for (float v : block.samples)
            {
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    EXPECT_LE(peak, 0.8913f);
    // At 12 dB the sine would peak near 0.8 * 3.98 = 3.2, so the limiter has to act. The lower
    // bound rules out passing the ceiling check by going nearly silent.
    EXPECT_GT(peak, 0.7f);
}

TEST(GuestReturnAudio, ProcessedSamplesMoveInByASwapOfBuffers)
{
    GuestReturnAudioProcessor processor;
    AudioOutputTapBlock block = Block(960);
    // The addresses are compared, not the contents: one call has to hand the block another buffer,
    // and the second has to give this one back.
    const float* original = block.samples.data();
    ASSERT_TRUE(processor.Process(block, 0.0));
    const float* first = block.samples.data();
    EXPECT_NE(first, original);
    ASSERT_TRUE(processor.Process(block, 0.0));
    // The block's former buffer became the scratch and now holds the output again.
    EXPECT_EQ(block.samples.data(), original);
}

} // namespace
