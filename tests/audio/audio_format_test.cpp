// The graph's configuration and block checks, bus labels and level conversions.

#include "runtime/audio/AudioFormat.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// Returns nothing when the configuration is accepted. The code is written only on a refusal, so on
// success the caller's variable keeps its earlier value. The text is copied into a string because
// the pointer from what() is not valid once the exception is gone.
std::optional<std::string> ConfigFailure(const A::AudioGraphConfig& config, A::AudioErrorCode* code = nullptr)
{
    try
    {
        A::ValidateAudioGraphConfig(config);
        return std::nullopt;
    }
    catch (const A::AudioException& failure)
    {
        if (code != nullptr)
        {
            *code = failure.Code();
        }
        return std::string(failure.what());
    }
}

// Keeps only the sentence; the error codes of block checks are not examined in these tests.
std::optional<std::string> BlockFailure(const OrvexRuntimeAudioBlockView& block)
{
    try
    {
        A::ValidateAudioBlockView(block);
        return std::nullopt;
    }
    catch (const A::AudioException& failure)
    {
        return std::string(failure.what());
    }
}

// Rows with two faults also fix the order of the checks. Nine channels with layout 8 do not match,
// but the channel-count sentence is expected, so the count is judged before the format. Seven
// channels pass the count check and are refused only as an unsupported format.
TEST(AudioGraphSessionConfig, AcceptsTheProductionRangeAndRefusesEachRuleWithItsSentence)
{
    struct Case
    {
        std::uint32_t rate;
        std::uint32_t channels;
        std::uint32_t layout;
        std::uint32_t quantum;
        std::uint32_t format;
        // Null marks an accepted configuration, and the code beside it is then ignored.
        const char* failure;
        A::AudioErrorCode code;
    };
    const char* rate = "Audio graph sample rate is outside the supported production range.";
    const char* channels = "Audio graph channel count is outside the supported production range.";
    const char* quantum = "Audio graph quantum size is invalid.";
    const char* format = "Audio graph format is unsupported.";
    const auto invalid = A::AudioErrorCode::InvalidArgument;
    const auto unsupported = A::AudioErrorCode::UnsupportedFormat;
    // Both ends of the rate range are inclusive: 8000 and 384000 pass, 7999 and 384001 fail. The
    // quantum passes at 48000 frames and fails at 0 and 48001. Two channels with layout 1 are
    // refused, so the layout has to suit the channel count.
    const Case cases[] = {
        {8000, 2, 2, 480, 1, nullptr, invalid},     {384000, 2, 2, 480, 1, nullptr, invalid},
        {7999, 2, 2, 480, 1, rate, invalid},        {384001, 2, 2, 480, 1, rate, invalid},
        {48000, 0, 2, 480, 1, channels, invalid},   {48000, 9, 8, 480, 1, channels, invalid},
        {48000, 2, 2, 48000, 1, nullptr, invalid},  {48000, 2, 2, 0, 1, quantum, invalid},
        {48000, 2, 2, 48001, 1, quantum, invalid},  {48000, 6, 6, 480, 1, nullptr, invalid},
        {48000, 7, 7, 480, 1, format, unsupported}, {48000, 2, 1, 480, 1, format, unsupported},
        {48000, 2, 2, 480, 6, nullptr, invalid},    {48000, 2, 2, 480, 7, format, unsupported},
    };
    for (const Case& c : cases)
    {
        A::AudioGraphConfig config = GraphConfig(c.rate, c.channels, c.quantum);
        // Layout and sample format are set after GraphConfig has run, because some rows need
        // combinations that do not match, such as two channels with layout 1.
        config.speakerLayout = c.layout;
        config.sampleFormat = c.format;
        A::AudioErrorCode code{};
        const auto failure = ConfigFailure(config, &code);
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, layout " +
                     std::to_string(c.layout) + ", quantum " + std::to_string(c.quantum));
        if (c.failure == nullptr)
        {
            // The streamed text is evaluated only when the expectation fails, which is when the
            // optional holds a value, so the dereference never meets an empty one.
            EXPECT_FALSE(failure.has_value()) << *failure;
        }
        else
        {
            // Has to be an ASSERT: the next line dereferences the optional, which would be
            // undefined if nothing had been refused.
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(*failure, c.failure);
            EXPECT_EQ(code, c.code);
        }
    }
}

// Planar audio has one plane for each channel, so six channels of 16-bit samples give six planes
// of 2-byte samples.
TEST(AudioGraphSessionConfig, FormatDescriptorDerivesPlanesAndSampleSize)
{
    A::AudioGraphConfig config = GraphConfig(44100, 6);
    config.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_INT16_PLANAR;
    const OrvexRuntimeAudioFormatDescriptor planar = A::MakeAudioFormatDescriptor(config);
    EXPECT_EQ(planar.size, 28u);
    EXPECT_EQ(planar.planeCount, 6u);
    EXPECT_EQ(planar.bytesPerSample, 2u);
    EXPECT_TRUE(A::IsSupportedAudioFormat(planar));

    // An unknown format does not throw here. It gives a descriptor with one plane and zero bytes
    // per sample, so a caller must ask IsSupportedAudioFormat before dividing by the sample size.
    config.sampleFormat = 9;
    const OrvexRuntimeAudioFormatDescriptor unknown = A::MakeAudioFormatDescriptor(config);
    EXPECT_EQ(unknown.planeCount, 1u);
    EXPECT_EQ(unknown.bytesPerSample, 0u);
    EXPECT_FALSE(A::IsSupportedAudioFormat(unknown));
}

TEST(AudioGraphSessionConfig, BlockChecksRunInOrderAndMeasurePlanesByTheirStride)
{
    // Room for 96001 stereo frames, one more than two seconds at 48 kHz. The plane is long enough
    // even for the refused count, so only the duration rule can object to it.
    std::vector<float> samples(2 * 96001, 0.0f);
    const OrvexRuntimeAudioBlockView good = FloatBlock(samples, 2, 48000, 0, 1);

    OrvexRuntimeAudioBlockView block = good;
    // 96000 frames at 48000 Hz are exactly two seconds, and the limit is inclusive.
    block.frameCount = 96000;
    EXPECT_FALSE(BlockFailure(block).has_value());
    block.frameCount = 96001;
    EXPECT_EQ(BlockFailure(block), "Audio block duration exceeds the bounded two-second admission range.");

    // The checks after the duration run on a block of ten frames.
    OrvexRuntimeAudioBlockView shortBlock = good;
    // The plane keeps its full length, far more than ten frames need. Surplus bytes are accepted,
    // so each refusal below comes from the one field changed after the fresh copy.
    shortBlock.frameCount = 10;
    block = shortBlock;
    block.frameCount = 0;
    EXPECT_EQ(BlockFailure(block), "Audio block must contain at least one frame.");
    block = shortBlock;
    block.reserved1 = 1;
    EXPECT_EQ(BlockFailure(block), "Audio block reserved fields must be zero.");
    block = shortBlock;
    block.discontinuityFlags = 16;
    EXPECT_EQ(BlockFailure(block), "Audio block contains unknown discontinuity flags.");
    block = shortBlock;
    block.format.speakerLayout = 7;
    EXPECT_EQ(BlockFailure(block), "Audio block format is unsupported by the audio graph.");
    block = shortBlock;
    block.duration.timebaseDenominator = 0;
    EXPECT_EQ(BlockFailure(block), "Audio block timestamps require valid typed timebases.");

    // Stride 0 is tightly packed: 8 bytes a stereo float frame; stride 16 needs
    // 16 × (frames − 1) + 8.
    block = good;
    block.frameCount = 10;
    // Ten frames of 8 bytes need 80, so 79 is one byte short.
    block.planes[0].byteLength = 79;
    EXPECT_EQ(BlockFailure(block), "Audio block plane byte length is shorter than the described frame span.");
    block.planes[0].byteLength = 80;
    EXPECT_FALSE(BlockFailure(block).has_value());
    block.planes[0].strideBytes = 16;
    // Ten frames at stride 16 need 16 × 9 + 8 = 152 bytes, and this is 151. The last frame counts
    // only its own 8 bytes, so a buffer without trailing padding is accepted although ten full
    // strides would take 160.
    block.planes[0].byteLength = 16 * 9 + 7;
    EXPECT_EQ(BlockFailure(block), "Audio block plane byte length is shorter than the described frame span.");
    block.planes[0].byteLength = 16 * 9 + 8;
    EXPECT_FALSE(BlockFailure(block).has_value());
}

// The first plane must pass before the second is looked at. While both are bad the length of plane
// 0 is reported, and once that is put right the empty plane 1 is.
TEST(AudioGraphSessionConfig, PlanarPlanesAreCheckedOneAfterTheOther)
{
    std::vector<float> left(10, 0.0f);
    OrvexRuntimeAudioBlockView block = FloatBlock(left, 1, 48000, 0, 1);
    block.format = Format(ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR, 48000, 2);
    block.frameCount = 10;
    // In planar form a plane holds a single channel, so ten float frames take 40 bytes, not the 80
    // of interleaved stereo.
    block.planes[0].byteLength = 39;
    block.planes[1] = {};
    EXPECT_EQ(BlockFailure(block), "Audio block plane byte length is shorter than the described frame span.");
    block.planes[0].byteLength = 40;
    EXPECT_EQ(BlockFailure(block), "Audio block contains an invalid plane view.");
}

// Index 0 is the master and 1 to 8 are the lettered buses; 9 is already past the end and gets a
// fixed label instead of a failure.
TEST(AudioGraphSessionConfig, BusLabelsAndLevelConversions)
{
    EXPECT_STREQ(A::AudioBusLabel(0), L"Master");
    EXPECT_STREQ(A::AudioBusLabel(1), L"Bus A");
    EXPECT_STREQ(A::AudioBusLabel(8), L"Bus H");
    EXPECT_STREQ(A::AudioBusLabel(9), L"Unknown");

    EXPECT_DOUBLE_EQ(A::LinearToDecibels(1.0), 0.0);
    // 20 × log10(0.000001) is -120, which is also what a value that is not a number is given.
    EXPECT_DOUBLE_EQ(A::LinearToDecibels(0.000001), -120.0);
    EXPECT_DOUBLE_EQ(A::LinearToDecibels(std::nan("")), -120.0);
    EXPECT_NEAR(A::LinearToDecibels(0.5), -6.0206, 1e-4);

    // The scale runs from -60 dB at 0 percent to 0 dB at 100, so -30 lands on 50. Values outside
    // are clamped: 6 dB would work out at 110 and gives 100. NaN gives 0, while positive infinity
    // gives 100.
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(-30.0f), 50.0f);
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(-60.0f), 0.0f);
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(-90.0f), 0.0f);
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(6.0f), 100.0f);
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(A::DecibelsToPercent(INFINITY), 100.0f);

    // Both ends are compared exactly: full travel must leave samples unchanged and zero must be
    // true silence, not merely a very small gain.
    EXPECT_EQ(A::LogarithmicFaderPercentToLinearGain(100.0), 1.0f);
    EXPECT_EQ(A::LogarithmicFaderPercentToLinearGain(0.0), 0.0f);
    EXPECT_EQ(A::LogarithmicFaderPercentToLinearGain(-5.0), 0.0f);
    // Half travel gives a gain of about 0.1156, not 0.5. The next line states the same point in
    // decibels: 20 × log10(0.1156) is about -18.74.
    EXPECT_NEAR(A::LogarithmicFaderPercentToLinearGain(50.0), 0.1156, 0.0005);
    EXPECT_NEAR(20.0 * std::log10(A::LogarithmicFaderPercentToLinearGain(50.0)), -18.74, 0.01);
}

} // namespace
