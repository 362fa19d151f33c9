/*
 * Drives the FFmpeg audio resampler through its factory and checks the samples, the refusals and
 * how long the libraries stay loaded. A converter is made for one source and target format after a
 * successful Load, then fed blocks through Convert, which hands back interleaved float samples, a
 * frame count and a delay. The helpers build format descriptors and block views over vectors owned
 * by the test, and turn an expected exception into a code and message to compare. The fixture
 * loads the libraries before each of its tests; the plain tests own their factory because they
 * look at failed loads and at its destruction.
 */
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"

#include "runtime/audio/AudioException.h"
#include "tests/media/support/MappedLibraries.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;

// The layout number doubles as the channel count, and as the plane count of planar formats.
// Format(2, 2, 48000) therefore describes two planes and Format(1, 2, 48000) a single interleaved
// one.
OrvexRuntimeAudioFormatDescriptor Format(std::uint32_t sampleFormat, std::uint32_t layout, std::uint32_t rate)
{
    const bool planar = sampleFormat == 2 || sampleFormat == 4 || sampleFormat == 6;
    // Formats 3 and 4 get 2 bytes a sample, which fits the 16-bit planes the rate test pairs with
    // format 3. Any other number gets 4.
    const std::uint32_t bytes = sampleFormat == 3 || sampleFormat == 4 ? 2 : 4;
    return OrvexRuntimeAudioFormatDescriptor{sizeof(OrvexRuntimeAudioFormatDescriptor), sampleFormat, layout, rate,
                                             layout, planar ? layout : 1, bytes};
}

// The view borrows the vectors' memory, so `planes` must outlive it and must not be resized while
// it is in use. `frames` is taken as given and not compared with the plane sizes.
template <class Sample>
OrvexRuntimeAudioBlockView Block(const OrvexRuntimeAudioFormatDescriptor& format, std::vector<std::vector<Sample>>& planes,
                                 std::uint64_t frames)
{
    // Zeroed first, so plane entries beyond planes.size() stay empty instead of holding stray
    // pointers.
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(block);
    block.format = format;
    block.frameCount = frames;
    for (std::size_t i = 0; i < planes.size(); ++i)
    {
        block.planes[i].size = sizeof(OrvexRuntimeAudioPlaneView);
        block.planes[i].data = planes[i].data();
        block.planes[i].byteLength = planes[i].size() * sizeof(Sample);
        block.planes[i].planeIndex = static_cast<std::uint32_t>(i);
    }
    return block;
}

// The code and message of what `action` throws.
template <class Action> std::pair<Audio::AudioErrorCode, std::string> Thrown(Action action)
{
    try
    {
        action();
    }
    catch (const Audio::AudioException& error)
    {
        // Checked here so that each refusal compared through this helper also proves to carry no
        // native error.
        EXPECT_EQ(error.NativeError(), 0);
        return {error.Code(), error.what()};
    }
    // Marks the test as failed but lets it go on; the default pair keeps the caller's comparisons
    // valid. An exception of another type is not caught here and reaches the test framework.
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

class ResamplerTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so no test runs against a factory without
    // libraries.
    void SetUp() override { ASSERT_TRUE(factory_.Load().Succeeded()); }
    FfmpegAudioResamplerFactory factory_{ToolsRoot()};
};

TEST(ResamplerFactoryTest, CreateNeedsASuccessfulLoad)
{
    const auto stereo = Format(1, 2, 48000);
    const auto mono = Format(1, 1, 48000);
    FfmpegAudioResamplerFactory unloaded(ToolsRoot());
    const auto before = Thrown([&] { unloaded.Create(mono, stereo); });
    EXPECT_EQ(before.first, Audio::AudioErrorCode::Unavailable);
    EXPECT_EQ(before.second, "Locked Tools/ffmpeg runtime is unavailable for Audio provider conversion.");

    // A folder without libraries makes Load itself fail, whereas the factory above was never
    // loaded. Create must answer both cases with Unavailable.
    ScratchFolder empty;
    FfmpegAudioResamplerFactory failed(empty.Path());
    EXPECT_EQ(failed.Load().code, MediaErrorCode::Unavailable);
    // The failed attempt is final.
    EXPECT_EQ(failed.Load().code, MediaErrorCode::Unavailable);
    EXPECT_EQ(Thrown([&] { failed.Create(mono, stereo); }).first, Audio::AudioErrorCode::Unavailable);
}

TEST_F(ResamplerTest, RefusesIdenticalAndUnknownFormats)
{
    auto source = Format(1, 2, 48000);
    auto target = source;
    // With this the descriptors differ in their size field alone. They still count as the same
    // format, so the size takes no part in the comparison.
    target.size = 0;
    const auto same = Thrown([&] { factory_.Create(source, target); });
    EXPECT_EQ(same.first, Audio::AudioErrorCode::InvalidArgument);
    EXPECT_EQ(same.second, "Exact-format audio must use the Audio-owned passthrough path, not FFmpeg conversion.");

    // Seven channels have no known speaker layout here. The format is tried as source and then as
    // target, since each side is checked.
    auto seven = Format(1, 7, 48000);
    const auto layout = Thrown([&] { factory_.Create(seven, Format(1, 2, 48000)); });
    EXPECT_EQ(layout.first, Audio::AudioErrorCode::UnsupportedFormat);
    EXPECT_EQ(layout.second, "Locked FFmpeg resampler requires a known speaker layout.");
    EXPECT_EQ(Thrown([&] { factory_.Create(Format(1, 2, 48000), seven); }).first,
              Audio::AudioErrorCode::UnsupportedFormat);

    // These are the neighbours of the range 1 to 6, so both ends of the check are covered.
    for (std::uint32_t bad : {0u, 7u})
    {
        auto format = Format(1, 2, 44100);
        format.sampleFormat = bad;
        const auto thrown = Thrown([&] { factory_.Create(format, Format(1, 2, 48000)); });
        EXPECT_EQ(thrown.first, Audio::AudioErrorCode::UnsupportedFormat);
        EXPECT_EQ(thrown.second, "Locked FFmpeg resampler received an unsupported sample format.");
    }
}

TEST_F(ResamplerTest, MonoReachesEveryChannelAtFullLevel)
{
    // Equal rates give one output frame per input frame, so samples can be compared one by one. An
    // input of 0.5 must come out as 0.5 on both sides, not scaled down by a mixing gain.
    auto converter = factory_.Create(Format(1, 1, 48000), Format(1, 2, 48000));
    std::vector<std::vector<float>> planes = {{0.5f, -0.25f, 1.0f, 0.0f}};
    const Audio::AudioResamplerOutput output = converter->Convert(Block(Format(1, 1, 48000), planes, 4), {});
    ASSERT_EQ(output.frames, 4u);
    ASSERT_EQ(output.samples.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(output.samples[2 * i], planes[0][i]);
        EXPECT_FLOAT_EQ(output.samples[2 * i + 1], planes[0][i]);
    }
}

TEST_F(ResamplerTest, RateChangesCarryWhatTheConverterHoldsBack)
{
    const auto source = Format(3, 2, 44100);
    auto converter = factory_.Create(source, Format(1, 2, 48000));
    std::int64_t inputFrames = 0;
    std::uint64_t outputFrames = 0;
    std::vector<float> lent;
    // Each block is 10 ms: 441 frames in, 480 expected out. Fifty of them make 22,050 frames in
    // and about 24,000 out.
    for (int blockIndex = 0; blockIndex < 50; ++blockIndex)
    {
        std::vector<std::vector<std::int16_t>> planes(1);
        for (int i = 0; i < 441; ++i)
        {
            // The phase counts from the first frame of the stream, so the tone runs on across
            // block borders without a jump.
            const auto value = static_cast<std::int16_t>(8000 * std::sin((inputFrames + i) * 0.05));
            planes[0].push_back(value);
            planes[0].push_back(value);
        }
        // The previous output's vector is handed back for the converter to use again; on the first
        // pass it is empty.
        const Audio::AudioResamplerOutput output = converter->Convert(Block(source, planes, 441), std::move(lent));
        // The bound allows 64 frames on top of the block: 505 * 48000 / 44100 is 549.7, so at most
        // 550 frames.
        EXPECT_LE(output.frames, static_cast<std::uint64_t>(std::ceil((441 + 64) * 48000.0 / 44100)));
        EXPECT_GE(output.delayNanoseconds, 0);
        // Both counters still leave out the current block, so the delay is compared as what was
        // held back before this block went in. On the second block, the frames already out plus
        // the delay must come to 480, within 2.
        if (blockIndex > 0)
        {
            // What came out so far plus what was held back covers the input so far.
            EXPECT_NEAR(static_cast<double>(outputFrames) + output.delayNanoseconds * 48000.0 / 1e9,
                        inputFrames * 48000.0 / 44100, 2.0);
        }
        inputFrames += 441;
        outputFrames += output.frames;
        lent = output.samples;
    }
    // Nothing drains the converter at the end, so up to 64 frames may still be inside it.
    EXPECT_NEAR(static_cast<double>(outputFrames), inputFrames * 48000.0 / 44100, 64.0);
}

TEST_F(ResamplerTest, PlanarSourcesReadOnePlanePerChannel)
{
    const auto source = Format(2, 2, 48000);
    auto converter = factory_.Create(source, Format(1, 2, 48000));
    // The third plane is more than a two-channel source needs. Its 9.0 values would show up in the
    // output if it were read.
    std::vector<std::vector<float>> planes = {{0.1f, 0.2f, 0.3f}, {-0.1f, -0.2f, -0.3f}, {9.0f, 9.0f, 9.0f}};
    const Audio::AudioResamplerOutput output = converter->Convert(Block(source, planes, 3), {});
    ASSERT_EQ(output.frames, 3u);
    EXPECT_EQ(output.samples, (std::vector<float>{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}));
}

TEST_F(ResamplerTest, BlocksOutsideTheSourceFormatAreRefused)
{
    const auto source = Format(1, 2, 44100);
    auto converter = factory_.Create(source, Format(1, 2, 48000));
    std::vector<std::vector<float>> planes = {std::vector<float>(20)};
    auto other = source;
    other.sampleRate = 48000;
    const auto thrown = Thrown([&] { converter->Convert(Block(other, planes, 10), {}); });
    EXPECT_EQ(thrown.first, Audio::AudioErrorCode::InvalidArgument);
    EXPECT_EQ(thrown.second, "Locked FFmpeg resampler received a block outside its configured source format.");

    auto sized = source;
    // A differing size field does not make the block foreign. The rate change leaves the exact
    // frame count open, so the check is for whole stereo frames.
    sized.size = 99;
    EXPECT_EQ(converter->Convert(Block(sized, planes, 10), {}).samples.size() % 2, 0u);
    // A block of zero frames must yield zero frames and not push out what the block before it left
    // inside.
    EXPECT_EQ(converter->Convert(Block(source, planes, 0), {}).frames, 0u);

    auto tooLong = Block(source, planes, 1);
    // One more than the largest signed 32-bit value. The planes hold just 20 samples, so the
    // refusal has to come before any sample is read.
    tooLong.frameCount = 2147483648ull;
    EXPECT_EQ(Thrown([&] { converter->Convert(tooLong, {}); }).second,
              "Locked FFmpeg resampler input exceeds its bounded frame range.");
}

TEST(ResamplerFactoryTest, ConvertersKeepTheLibrariesLoaded)
{
    auto factory = std::make_unique<FfmpegAudioResamplerFactory>(ToolsRoot());
    ASSERT_TRUE(factory->Load().Succeeded());
    auto converter = factory->Create(Format(1, 1, 48000), Format(1, 2, 48000));
    // From here on the converter alone can keep the libraries mapped. The test does not use the
    // fixture, whose own loaded factory would hide that.
    factory.reset();
    EXPECT_EQ(MappedFfmpegLibraries().size(), 7u);
    std::vector<std::vector<float>> planes = {{0.5f}};
    EXPECT_EQ(converter->Convert(Block(Format(1, 1, 48000), planes, 1), {}).frames, 1u);
    converter.reset();
    EXPECT_TRUE(FfmpegLibrariesReleased());
}

} // namespace
