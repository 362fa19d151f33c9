// The input converter over the staged FFmpeg resampler: passthrough, rate and format
// conversion with one resampler per stream, the break bits it reports and the
// target latency it rescales.

#include "runtime/audio/AudioInputConverter.h"
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Feeds audio blocks to an input converter and checks the samples, frame counts, times and
// discontinuity bits that come back in the graph format. A converter carries state from one
// Convert call to the next, such as the last format, the last sequence number and what the
// resampler holds, so each test makes its own and passes blocks in stream order. Blocks are views
// that point into the caller's vectors, which must outlive the call. Tests that only copy, or that
// expect a refusal, pass no factory; the others load the staged one first.
std::shared_ptr<A::IAudioInputResamplerFactory> StagedFactory()
{
    auto factory = std::make_shared<Orvex::Native::Media::FfmpegAudioResamplerFactory>(
        std::filesystem::path(ORVEX_TEST_HELPER_DIR) / "Tools" / "ffmpeg");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(factory->Load().Succeeded());
    return factory;
}

const OrvexRuntimeAudioFormatDescriptor kGraph = Format(1, 48000, 2);

// Describes interleaved stereo samples without copying them, so the vector has to live until
// Convert returns. A vector of 882 values gives 441 frames and 1764 bytes. The start is counted in
// frames at the block's own rate.
OrvexRuntimeAudioBlockView Int16Block(const std::vector<std::int16_t>& samples, std::uint32_t rate, std::int64_t start,
                                      std::uint64_t sequence)
{
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format = Format(ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_INTERLEAVED, rate, 2);
    block.frameCount = samples.size() / 2;
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].data = samples.data();
    block.planes[0].byteLength = samples.size() * 2;
    block.presentationTime = MediaTime(start, rate);
    block.duration = MediaTime(static_cast<std::int64_t>(block.frameCount), rate);
    block.sequenceNumber = sequence;
    return block;
}

TEST(AudioConverter, ABlockInTheGraphFormatIsCopiedUnchanged)
{
    // No factory is needed while blocks already arrive in the graph format.
    A::AudioInputConverter converter(kGraph, nullptr);
    const std::vector<float> samples = {0.1f, -0.2f, 0.3f, -0.4f};
    OrvexRuntimeAudioBlockView block = FloatBlock(samples, 2, 48000, 960, 1);
    block.targetLatencyFrames = 480;
    const A::AudioInputConversion out = converter.Convert(block, {});
    EXPECT_EQ(out.samples, samples);
    EXPECT_EQ(out.frames, 2u);
    EXPECT_EQ(out.targetLatencyFrames, 480u);
    EXPECT_EQ(out.presentationTime.value, 960);
    EXPECT_EQ(out.discontinuityFlags, 0u);
}

TEST(AudioConverter, RefusesATargetOutsideFloatInterleavedAndConversionWithoutAFactory)
{
    // A planar target is refused by the constructor, before there is a block to convert.
    try
    {
        A::AudioInputConverter planar(Format(2, 48000, 2), nullptr);
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::UnsupportedFormat);
    }
    // The missing factory does not stop construction. It matters only at the first block that
    // needs converting, here one with the graph's rate and channels but another sample format.
    A::AudioInputConverter converter(kGraph, nullptr);
    const std::vector<std::int16_t> samples(20, 100);
    try
    {
        converter.Convert(Int16Block(samples, 48000, 0, 1), {});
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::Unavailable);
        EXPECT_STREQ(failure.what(), "Provider audio conversion requires the locked native FFmpeg resampler factory.");
    }
}

TEST(AudioConverter, TargetLatencyIsRescaledUpToTheGraphRate)
{
    A::AudioInputConverter converter(kGraph, StagedFactory());
    const std::vector<std::int16_t> samples(2 * 441, 0);
    OrvexRuntimeAudioBlockView block = Int16Block(samples, 44100, 0, 1);
    block.targetLatencyFrames = 441;
    // 441 frames at 44100 Hz last 10 ms, and 441 * 48000 / 44100 = 480 frames at the graph rate.
    EXPECT_EQ(converter.Convert(block, {}).targetLatencyFrames, 480u);
}

TEST(AudioConverter, SixtySecondsOfSmallBlocksComeOutAsSixtySecondsThroughOneResampler)
{
    A::AudioInputConverter converter(kGraph, StagedFactory());
    std::vector<std::int16_t> samples(2 * 441);
    std::uint64_t frames = 0;
    std::vector<float> buffer;
    std::int64_t heldBack = 0;
    // 6000 blocks of 441 frames are 2,646,000 frames, exactly 60 seconds at 44100 Hz.
    for (std::uint64_t i = 0; i < 6000; ++i)
    {
        for (std::size_t f = 0; f < 441; ++f)
        {
            // Time comes from the absolute frame number, so the sine runs on without a jump from
            // block to block.
            const double t = static_cast<double>(i * 441 + f) / 44100.0;
            samples[2 * f] = samples[2 * f + 1] = static_cast<std::int16_t>(8000.0 * std::sin(2 * M_PI * 440.0 * t));
        }
        const auto start = static_cast<std::int64_t>(i * 441);
        // The storage of the previous output goes back in with each call and is taken out again at
        // the end of the round.
        A::AudioInputConversion out = converter.Convert(Int16Block(samples, 44100, start, i + 1), std::move(buffer));
        frames += out.frames;
        EXPECT_EQ(out.discontinuityFlags, 0u) << "block " << i;
        // The presentation time moves back by what the resampler holds.
        heldBack = start - out.presentationTime.value;
        buffer = std::move(out.samples);
    }
    // Whatever is not out yet is still inside the one resampler, never lost between
    // blocks: a resampler per block would drop its delay every 10 ms.
    const double held = static_cast<double>(heldBack) * 48000.0 / 44100.0;
    // 60 seconds are 2,880,000 output frames, so fewer than 64 of them may still be missing when
    // the last block has gone in.
    EXPECT_GT(frames, 60u * 48000u - 64u);
    // heldBack is from the last block and counts input frames, hence the scaling to 48000 above.
    // Frames delivered plus frames held must match the full length to within 2.
    EXPECT_NEAR(static_cast<double>(frames) + held, 60.0 * 48000.0, 2.0);
}

TEST(AudioConverter, AFormatChangeAndARepeatedSequenceAreReportedOnTheNextOutput)
{
    A::AudioInputConverter converter(kGraph, StagedFactory());
    const std::vector<std::int16_t> pcm(2 * 480, 1000);
    EXPECT_EQ(converter.Convert(Int16Block(pcm, 48000, 0, 1), {}).discontinuityFlags, 0u);

    const std::vector<float> floats(2 * 480, 0.25f);
    // The stream turns from 16-bit samples to the graph's own format. The bit is tested through a
    // mask, so other bits may be set as well, and the first sample must already belong to the new
    // block.
    const A::AudioInputConversion changed = converter.Convert(FloatBlock(floats, 2, 48000, 480, 2), {});
    EXPECT_EQ(changed.discontinuityFlags & A::kAudioDiscontinuityFormatChange, A::kAudioDiscontinuityFormatChange);
    EXPECT_EQ(changed.samples[0], 0.25f);

    // The bit is reported once: the next block in the same format comes out with no flags.
    EXPECT_EQ(converter.Convert(FloatBlock(floats, 2, 48000, 960, 3), {}).discontinuityFlags, 0u);
    // The time moves on as expected, from 960 to 1440, so the sequence number 3 coming a second
    // time is what marks the break.
    const A::AudioInputConversion repeated = converter.Convert(FloatBlock(floats, 2, 48000, 1440, 3), {});
    EXPECT_EQ(repeated.discontinuityFlags & A::kAudioDiscontinuityTimelineBreak, A::kAudioDiscontinuityTimelineBreak);
}

TEST(AudioConverter, StridedPlanarInputIsRepackedBeforeConversion)
{
    A::AudioInputConverter converter(kGraph, StagedFactory());
    // Two planes whose frames sit 8 bytes apart, with a foreign float between them.
    std::vector<float> left, right;
    // Frame f of a plane lies at index 2 * f. Reading the planes as tightly packed would bring
    // 99.0 into the output.
    for (int f = 0; f < 480; ++f)
    {
        left.push_back(0.5f);
        left.push_back(99.0f);
        right.push_back(-0.25f);
        right.push_back(99.0f);
    }
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format = Format(ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR, 48000, 2);
    block.frameCount = 480;
    for (std::uint32_t p = 0; p < 2; ++p)
    {
        block.planes[p].size = sizeof(OrvexRuntimeAudioPlaneView);
        block.planes[p].data = p == 0 ? left.data() : right.data();
        // The length covers the foreign floats too: 960 floats, or 3840 bytes, for 480 frames.
        block.planes[p].byteLength = left.size() * 4;
        block.planes[p].strideBytes = 8;
        block.planes[p].planeIndex = p;
    }
    block.presentationTime = MediaTime(0, 48000);
    block.duration = MediaTime(480, 48000);
    block.sequenceNumber = 1;
    const A::AudioInputConversion out = converter.Convert(block, {});
    // Fatal, because the loop below indexes the output by frame. Its step of 97 visits frames 0,
    // 97, 194, 291 and 388.
    ASSERT_EQ(out.frames, 480u);
    for (std::size_t f = 0; f < 480; f += 97)
    {
        EXPECT_FLOAT_EQ(out.samples[2 * f], 0.5f);
        EXPECT_FLOAT_EQ(out.samples[2 * f + 1], -0.25f);
    }
}

} // namespace
