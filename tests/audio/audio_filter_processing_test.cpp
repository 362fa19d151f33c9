// The filter chain's block driver and built-in kernels, checked by what they do to
// hand-made signals: silence, constants, impulses, tones and clicks.

#include "runtime/audio/filters/AudioFilterProcessor.h"
#include "tests/audio/support/AudioFilterTestNodes.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

constexpr std::uint32_t kRate = 48000;

// A chain prepared once, then fed block after block; `out` holds the last block.
class Chain
{
public:
    Chain(A::AudioFilterChain chain, std::uint32_t channels = 1, std::uint32_t maxFrames = 480)
        : chain_(std::move(chain)), channels_(channels)
    {
        processor_.PrepareRuntimeState(chain_, kRate, channels_, maxFrames, nullptr, states_);
        scratch_.assign(static_cast<std::size_t>(channels_) * maxFrames, 0.0f);
    }

    A::AudioFilterProcessResult Run(const std::vector<float>& samples,
                                    std::span<const A::AudioFilterSidechainBlock> sidechains = {},
                                    std::wstring_view owner = {})
    {
        const OrvexRuntimeAudioBlockView block = FloatBlock(samples, channels_, kRate, 0, 0);
        const A::AudioFilterProcessResult result =
            processor_.Process(chain_, block, scratch_, states_, sidechains, owner);
        out.assign(scratch_.begin(), scratch_.begin() + samples.size());
        return result;
    }

    // Feeds `samples` in blocks of `block` frames and returns everything that came out.
    std::vector<float> Stream(const std::vector<float>& samples, std::size_t block = 480)
    {
        std::vector<float> all;
        const std::size_t step = block * channels_;
        for (std::size_t i = 0; i < samples.size(); i += step)
        {
            const std::vector<float> part(samples.begin() + i, samples.begin() + std::min(samples.size(), i + step));
            Run(part);
            all.insert(all.end(), out.begin(), out.end());
        }
        return all;
    }

    A::AudioFilterChain chain_;
    A::AudioFilterRuntimeStates states_;
    std::vector<float> out;

private:
    A::AudioFilterProcessor processor_;
    std::uint32_t channels_;
    std::vector<float> scratch_;
};

std::vector<float> Tone(std::size_t frames, double hz, double amplitude)
{
    std::vector<float> samples(frames);
    for (std::size_t f = 0; f < frames; ++f)
    {
        samples[f] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * f / kRate));
    }
    return samples;
}

double Peak(std::span<const float> samples)
{
    double peak = 0.0;
    for (float s : samples)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(s)));
    }
    return peak;
}

TEST(AudioFilterProcessingTest, AnAllDisabledChainReportsNotProcessedAndLeavesTheScratchAlone)
{
    A::AudioFilterNodeConfig gain = GainNode(L"g", 6);
    gain.enabled = false;
    A::AudioFilterChain chain{gain};
    A::AudioFilterRuntimeStates states;
    const A::AudioFilterProcessor processor;
    processor.PrepareRuntimeState(chain, kRate, 1, 4, nullptr, states);
    std::vector<float> scratch{9, 9, 9, 9};
    const std::vector<float> samples{1, 2, 3, 4};
    const A::AudioFilterProcessResult result =
        processor.Process(chain, FloatBlock(samples, 1, kRate, 0, 0), scratch, states, {}, {});
    EXPECT_FALSE(result.processed);
    EXPECT_EQ(result.appliedFilterCount, 0u);
    EXPECT_EQ(scratch, (std::vector<float>{9, 9, 9, 9}));
}

TEST(AudioFilterProcessingTest, NonFiniteInputReachesTheFirstNodeAsZeroAndGainAndPolarityAct)
{
    Chain chain({Node(L"p", A::kAudioInvertPolarityFilterKind, {}), GainNode(L"g", 20 * std::log10(2.0))}, 1, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const A::AudioFilterProcessResult result = chain.Run({nan, inf, 0.25f, -0.125f});
    EXPECT_TRUE(result.processed);
    EXPECT_EQ(result.appliedFilterCount, 2u);
    EXPECT_EQ(chain.out[0], 0.0f);
    EXPECT_EQ(chain.out[1], 0.0f);
    EXPECT_FLOAT_EQ(chain.out[2], -0.5f);
    EXPECT_FLOAT_EQ(chain.out[3], 0.25f);

    // A filter with memory would carry a NaN into every later sample.
    Chain eq({EqNode(L"q")}, 1, 4);
    eq.Run({nan, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(eq.out[0], 0.0f);
    EXPECT_NEAR(eq.out[3], 0.5f, 1e-6);
}

TEST(AudioFilterProcessingTest, StatesThatDoNotMatchTheChainAndShortScratchesAreRefused)
{
    const A::AudioFilterProcessor processor;
    A::AudioFilterChain chain{GainNode(L"g", 0)};
    A::AudioFilterRuntimeStates states;
    processor.PrepareRuntimeState(chain, kRate, 1, 4, nullptr, states);
    const std::vector<float> samples{1, 2, 3, 4};
    std::vector<float> small(3);
    const auto failure = [&](A::AudioFilterChain& c, std::vector<float>& scratch) -> std::string
    {
        try
        {
            processor.Process(c, FloatBlock(samples, 1, kRate, 0, 0), scratch, states, {}, {});
            return {};
        }
        catch (const A::AudioException& e)
        {
            return e.what();
        }
    };
    EXPECT_EQ(failure(chain, small), "Audio filter scratch buffer is smaller than the described audio block.");
    A::AudioFilterChain renamed{GainNode(L"h", 0)};
    std::vector<float> scratch(4);
    EXPECT_EQ(failure(renamed, scratch), "Audio filter runtime state does not match the configured filter node.");
    A::AudioFilterChain longer{GainNode(L"g", 0), GainNode(L"h", 0)};
    EXPECT_EQ(failure(longer, scratch), "Audio filter runtime state does not match the configured chain.");
}

TEST(AudioFilterProcessingTest, PlanarBlocksAreFilteredInTheirOwnLayout)
{
    A::AudioFilterChain chain{GainNode(L"g", 20 * std::log10(2.0))};
    A::AudioFilterRuntimeStates states;
    const A::AudioFilterProcessor processor;
    processor.PrepareRuntimeState(chain, kRate, 2, 3, nullptr, states);
    const std::vector<float> left{0.1f, 0.2f, 0.3f};
    const std::vector<float> right{-0.1f, -0.2f, -0.3f};
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof block;
    block.format = Format(ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_PLANAR, kRate, 2);
    block.frameCount = 3;
    for (std::uint32_t c = 0; c < 2; ++c)
    {
        block.planes[c].size = sizeof(OrvexRuntimeAudioPlaneView);
        block.planes[c].data = (c == 0 ? left : right).data();
        block.planes[c].byteLength = 12;
        block.planes[c].planeIndex = c;
    }
    block.presentationTime = MediaTime(0, kRate);
    block.duration = MediaTime(3, kRate);
    std::vector<float> scratch(6);
    processor.Process(chain, block, scratch, states, {}, {});
    EXPECT_EQ(scratch, (std::vector<float>{0.2f, 0.4f, 0.6f, -0.2f, -0.4f, -0.6f}));
}

TEST(AudioFilterProcessingTest, TheLimiterDelaysByItsLookaheadAndHoldsAFullScaleSampleAtTheCeiling)
{
    Chain chain({LimiterNode(L"l", -6, 5)});
    EXPECT_EQ(chain.states_[0].latencyFrames, 240u);
    EXPECT_EQ(A::AudioFilterProcessor::MaxLatencyFrames(chain.states_), 240u);
    std::vector<float> impulse(960, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> out = chain.Stream(impulse);
    const float ceiling = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    for (std::size_t f = 0; f < out.size(); ++f)
    {
        if (f == 240)
        {
            EXPECT_FLOAT_EQ(out[f], ceiling);
        }
        else
        {
            ASSERT_EQ(out[f], 0.0f) << f;
        }
    }
    // A quiet signal passes unchanged, only late, for lookaheads shorter and longer
    // than a block and blocks that do not divide them.
    const std::vector<float> tone = Tone(1440, 1000, 0.25);
    for (const double lookaheadMs : {1.0, 5.0})
    {
        for (const std::size_t block : {480u, 37u})
        {
            Chain quiet({LimiterNode(L"l", -6, lookaheadMs, true)});
            const std::size_t delay = static_cast<std::size_t>(lookaheadMs * 48);
            const std::vector<float> late = quiet.Stream(tone, block);
            for (std::size_t f = 0; f < late.size(); ++f)
            {
                ASSERT_NEAR(late[f], f < delay ? 0.0f : tone[f - delay], 1e-6) << lookaheadMs << " " << block << " " << f;
            }
        }
    }
}

// The reduction shows at once: a first full-scale frame, even the only frame since a
// reset, is measured by its own magnitude before there is a curve to follow.
TEST(AudioFilterProcessingTest, TheLimiterReportsTheReductionOfItsFirstFrame)
{
    for (const bool truePeak : {false, true})
    {
        Chain chain({LimiterNode(L"l", -6, 5, truePeak)});
        chain.Run({1.0f});
        EXPECT_NEAR(chain.states_[0].gainReductionDb, -6.0, 1e-5) << truePeak;
        EXPECT_EQ(chain.out, std::vector<float>{0.0f});
    }
}

TEST(AudioFilterProcessingTest, TheLimiterWithTruePeakCatchesAPeakBetweenSamples)
{
    // Samples at ±0.6 a quarter period apart around the crest: the waveform between
    // them rises above 0.6, which only the true-peak estimate sees.
    std::vector<float> samples(960);
    for (std::size_t f = 0; f < samples.size(); ++f)
    {
        samples[f] = static_cast<float>(0.6 * std::sqrt(2.0) *
                                        std::sin(2.0 * std::numbers::pi * 12000.0 * f / kRate + std::numbers::pi / 4));
    }
    Chain plain({LimiterNode(L"l", -4, 1, false)});
    Chain truePeak({LimiterNode(L"l", -4, 1, true)});
    plain.Stream(samples);
    truePeak.Stream(samples);
    EXPECT_EQ(plain.states_[0].gainReductionDb, 0.0);
    EXPECT_LT(truePeak.states_[0].gainReductionDb, -0.1);
}

// The true peak of a repeating four-sample pattern is the largest magnitude of the
// Catmull-Rom curve through it at the samples and the quarter points between them; a
// steady pattern settles the limiter's gain at the ceiling over that peak, in mono and
// in either channel of a stereo pair. The patterns peak at the half, first and third
// quarter points.
TEST(AudioFilterProcessingTest, TheTruePeakIsTheCurvesLargestQuarterPoint)
{
    const auto curve = [](float p0, float p1, float p2, float p3, double t)
    {
        const double a = -0.5 * p0 + 1.5 * p1 - 1.5 * p2 + 0.5 * p3;
        const double b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
        const double k = 0.5 * p2 - 0.5 * p0;
        return ((a * t + b) * t + k) * t + p1;
    };
    const std::vector<std::vector<float>> patterns = {
        {0.6f, 0.6f, -0.6f, -0.6f}, {0.8f, -0.8f, -0.7f, -0.6f}, {-0.8f, 0.6f, -0.2f, -0.7f}};
    for (const std::vector<float>& pattern : patterns)
    {
        double truePeak = 0.0;
        for (std::size_t i = 0; i < 4; ++i)
        {
            for (const double t : {0.0, 0.25, 0.5, 0.75})
            {
                truePeak = std::max(truePeak, std::fabs(curve(pattern[i], pattern[(i + 1) % 4], pattern[(i + 2) % 4],
                                                              pattern[(i + 3) % 4], t)));
            }
        }
        // Well above every sample: only the curve between them reaches it.
        ASSERT_GT(truePeak, 1.1 * std::fabs(*std::max_element(pattern.begin(), pattern.end(), [](float a, float b)
                                                               { return std::fabs(a) < std::fabs(b); })));
        const double ceiling = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
        const double expectedDb = 20.0 * std::log10(ceiling / truePeak);
        for (const std::uint32_t channel : {0u, 1u, 2u})
        {
            const std::uint32_t channels = channel == 0 ? 1 : 2;
            std::vector<float> samples(1920 * channels, 0.0f);
            for (std::size_t f = 0; f < 1920; ++f)
            {
                samples[f * channels + (channel == 0 ? 0 : channel - 1)] = pattern[f % 4];
            }
            Chain chain({LimiterNode(L"l", -6, 1, true, 1000)}, channels);
            chain.Stream(samples);
            EXPECT_NEAR(chain.states_[0].gainReductionDb, expectedDb, 0.005) << pattern[1] << " " << channel;
        }
    }
}

// The limiter levels every channel alike whatever the channel count: two loud
// channels come out the same alone, beside a silent third, and beside six more silent
// ones, block after block with the true peak on.
TEST(AudioFilterProcessingTest, TheLimiterGivesTheSameSamplesForAnyChannelCount)
{
    const std::vector<float> left = Tone(1440, 997, 1.6);
    const std::vector<float> right = Tone(1440, 2311, 1.2);
    const auto interleave = [&](std::uint32_t channels)
    {
        std::vector<float> samples(left.size() * channels, 0.0f);
        for (std::size_t f = 0; f < left.size(); ++f)
        {
            samples[f * channels] = left[f];
            samples[f * channels + 1] = right[f];
        }
        return samples;
    };
    const auto firstTwo = [&](const std::vector<float>& samples, std::uint32_t channels)
    {
        std::vector<float> pairs;
        for (std::size_t f = 0; f < samples.size() / channels; ++f)
        {
            pairs.push_back(samples[f * channels]);
            pairs.push_back(samples[f * channels + 1]);
        }
        return pairs;
    };
    Chain stereo({LimiterNode(L"l", -3, 2, true)}, 2);
    const std::vector<float> expected = stereo.Stream(interleave(2));
    for (const std::uint32_t channels : {3u, 8u})
    {
        Chain wider({LimiterNode(L"l", -3, 2, true)}, channels);
        EXPECT_EQ(firstTwo(wider.Stream(interleave(channels)), channels), expected) << channels;
        EXPECT_EQ(wider.states_[0].gainReductionDb, stereo.states_[0].gainReductionDb) << channels;
    }
    EXPECT_LT(stereo.states_[0].gainReductionDb, -1.0);
}

// Programme-like stereo: two tones under a swell that keeps crossing a -3 dB ceiling.
std::vector<float> SwellingStereo(std::size_t frames)
{
    std::vector<float> samples(frames * 2);
    for (std::size_t f = 0; f < frames; ++f)
    {
        const double t = static_cast<double>(f) / kRate;
        const double swell = 0.6 + 0.5 * std::sin(2.0 * std::numbers::pi * 7.0 * t);
        samples[2 * f] = static_cast<float>(swell * std::sin(2.0 * std::numbers::pi * 440.0 * t));
        samples[2 * f + 1] = static_cast<float>(swell * std::sin(2.0 * std::numbers::pi * 9100.0 * t));
    }
    return samples;
}

// The limiter carries its delay line, sample history and envelope across blocks: any
// way of cutting the stream into blocks gives the same samples (to rounding), from the
// first frames after a reset on.
TEST(AudioFilterProcessingTest, TheLimiterGivesTheSameSamplesWhateverTheBlockSizes)
{
    const std::vector<float> signal = SwellingStereo(4800);
    Chain reference({LimiterNode(L"l", -3, 1, true, 20)}, 2, 960);
    const std::vector<float> expected = reference.Stream(signal, 960);
    float peak = 0.0f;
    for (const std::size_t block : {1u, 2u, 3u, 47u, 48u, 49u, 97u, 480u})
    {
        Chain chain({LimiterNode(L"l", -3, 1, true, 20)}, 2, 960);
        const std::vector<float> out = chain.Stream(signal, block);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t s = 0; s < out.size(); ++s)
        {
            ASSERT_NEAR(out[s], expected[s], 1e-6) << block << " " << s;
            peak = std::max(peak, std::fabs(out[s]));
        }
        EXPECT_NEAR(chain.states_[0].gainReductionDb, reference.states_[0].gainReductionDb, 1e-9) << block;
    }
    // The swell reaches 1.1: levelled down to the ceiling, not below it.
    const float ceiling = static_cast<float>(std::pow(10.0, -3.0 / 20.0));
    EXPECT_LE(peak, ceiling);
    EXPECT_GT(peak, 0.98f * ceiling);
}

// A gain just before a limiter is applied inside the limiter's pass: the samples are
// those of the gain and the limiter run one after the other, overflowing and missing
// samples become silence between them, a disabled node between them changes nothing,
// and both still count as applied.
TEST(AudioFilterProcessingTest, AGainBeforeALimiterLevelsAsTheTwoInTurn)
{
    std::vector<float> signal = SwellingStereo(1920);
    signal[100] = std::numeric_limits<float>::max();
    signal[301] = std::numeric_limits<float>::quiet_NaN();
    signal[555] = -std::numeric_limits<float>::infinity();
    for (const bool disabledBetween : {false, true})
    {
        A::AudioFilterChain fused = {GainNode(L"g", 9)};
        if (disabledBetween)
        {
            A::AudioFilterNodeConfig off = CompressorNode(L"c");
            off.enabled = false;
            fused.push_back(off);
        }
        fused.push_back(LimiterNode(L"l", -3, 1, true, 20));
        Chain together(fused, 2, 960);
        Chain gainOnly({GainNode(L"g", 9)}, 2, 960);
        Chain limiterOnly({LimiterNode(L"l", -3, 1, true, 20)}, 2, 960);
        for (std::size_t at = 0; at < signal.size(); at += 960)
        {
            const std::vector<float> block(signal.begin() + static_cast<std::ptrdiff_t>(at),
                                           signal.begin() + static_cast<std::ptrdiff_t>(at + 960));
            const A::AudioFilterProcessResult result = together.Run(block);
            EXPECT_EQ(result.appliedFilterCount, 2u);
            gainOnly.Run(block);
            limiterOnly.Run(gainOnly.out);
            ASSERT_EQ(together.out, limiterOnly.out) << disabledBetween << " " << at;
        }
        EXPECT_EQ(together.states_.back().gainReductionDb, limiterOnly.states_[0].gainReductionDb);
    }
}

TEST(AudioFilterProcessingTest, TheGateOpensFullyAfterItsAttackAndClosesAfterHoldAndRelease)
{
    // Attack 1 ms (48 frames), hold 10 ms, release 10 ms (480 frames).
    Chain chain({GateNode(L"n", -40, -20, 1, 10, 10)});
    const std::vector<float> open = chain.Stream(std::vector<float>(480, 0.5f));
    EXPECT_LT(open[46], 0.5f);
    EXPECT_FLOAT_EQ(open[47], 0.5f);
    EXPECT_FLOAT_EQ(open[479], 0.5f);
    EXPECT_TRUE(chain.states_[0].gateOpen);

    // Silence lets the envelope fall below the close threshold; then the gain holds for
    // 10 ms and falls linearly over 10 ms.
    chain.Stream(std::vector<float>(48000, 0.0f));
    EXPECT_FALSE(chain.states_[0].gateOpen);
    EXPECT_EQ(chain.states_[0].gateGain, 0.0);

    Chain hold({GateNode(L"n", -40, -20, 1, 10, 10)});
    hold.Stream(std::vector<float>(480, 0.5f));
    // Just under the close threshold at once (no envelope memory to fall through).
    hold.states_[0].gateEnvelope = 0.0;
    const float quiet = 0.009f;
    const std::vector<float> closing = hold.Stream(std::vector<float>(1440, quiet));
    EXPECT_FLOAT_EQ(closing[470], quiet);          // inside the hold
    EXPECT_NEAR(closing[720], quiet * 0.5f, 2e-4); // half way through the release
    EXPECT_EQ(closing[1000], 0.0f);                // released
}

TEST(AudioFilterProcessingTest, FlatEqReturnsTheInputAndACutBandTakesOnlyItsBand)
{
    Chain flat({EqNode(L"q")});
    std::vector<float> mix = Tone(4800, 100, 0.3);
    const std::vector<float> high = Tone(4800, 9000, 0.3);
    for (std::size_t f = 0; f < mix.size(); ++f)
    {
        mix[f] += high[f];
    }
    const std::vector<float> same = flat.Stream(mix);
    for (std::size_t f = 0; f < mix.size(); ++f)
    {
        ASSERT_NEAR(same[f], mix[f], 1e-6) << f;
    }
    Chain cut({EqNode(L"q", -30, 0, 0)});
    const std::vector<float> lows = cut.Stream(Tone(4800, 100, 0.5));
    const std::vector<float> highs = Chain({EqNode(L"q", -30, 0, 0)}).Stream(Tone(4800, 16000, 0.5));
    EXPECT_GT(Peak(std::span(lows).subspan(2400)), 0.4);
    EXPECT_LT(Peak(std::span(highs).subspan(2400)), 0.12);
}

TEST(AudioFilterProcessingTest, TheNoiseSuppressorRemovesAConstantOffset)
{
    for (const wchar_t* method : {L"adaptive", L"low_cpu"})
    {
        Chain chain({NoiseNode(L"s", method, -30)});
        const std::vector<float> out = chain.Stream(std::vector<float>(48000, 0.5f));
        EXPECT_LT(Peak(std::span(out).subspan(24000)), 1e-3) << method;
    }
}

TEST(AudioFilterProcessingTest, TheCompressorReducesAboveItsThresholdAndFollowsItsSidechain)
{
    // Ratio 1: no reduction, the output gain alone.
    Chain unity({CompressorNode(L"c", 1, -40, 1, 50, 6)});
    const std::vector<float> loud(4800, 0.5f);
    const std::vector<float> unityOut = unity.Stream(loud);
    EXPECT_NEAR(unityOut.back(), 0.5 * std::pow(10.0, 6.0 / 20.0), 1e-5);

    // Ratio 4 at -20 dB on a -6 dB signal: 14 dB above, reduced by 10.5 dB once settled.
    Chain four({CompressorNode(L"c", 4, -20, 1, 50, 0)});
    const std::vector<float> fourOut = four.Stream(loud);
    EXPECT_NEAR(20 * std::log10(fourOut.back() / 0.5), -10.5, 0.05);

    // A sidechain that is not in the list detects silence: no reduction.
    Chain missing({CompressorNode(L"c", 4, -20, 1, 50, 0, L"desk")});
    EXPECT_NEAR(missing.Stream(loud).back(), 0.5f, 1e-6);

    // A loud sidechain reduces a quiet signal.
    Chain keyed({CompressorNode(L"c", 4, -20, 1, 50, 0, L"desk")});
    const std::vector<float> key(480, 0.5f);
    const std::wstring desk = L"desk";
    const A::AudioFilterSidechainBlock block{desk.c_str(), desk.size(),  key.data(),
                                             key.size(),   desk.c_str(), desk.size()};
    for (int i = 0; i < 10; ++i)
    {
        keyed.Run(std::vector<float>(480, 0.05f), std::span(&block, 1));
    }
    EXPECT_NEAR(20 * std::log10(keyed.out.back() / 0.05), -10.5, 0.05);
}

TEST(AudioFilterProcessingTest, ThePeakExpanderReactsToAClickTheRmsOneBarelyNotices)
{
    // A quiet floor at -60 dB with one full-scale click: the peak detector lifts its
    // gain at the click, the mean-square one hardly moves.
    std::vector<float> signal(9600, 0.001f);
    Chain peak({ExpanderNode(L"e", L"peak", 4, -40)});
    Chain rms({ExpanderNode(L"e", L"rms", 4, -40)});
    peak.Stream(signal);
    rms.Stream(signal);
    EXPECT_LT(peak.states_[0].expansionGainDb[0], -50.0);
    EXPECT_LT(rms.states_[0].expansionGainDb[0], -50.0);
    std::vector<float> click(48, 0.001f);
    click[47] = 1.0f;
    peak.Run(click);
    rms.Run(click);
    EXPECT_GT(peak.states_[0].detectorLevels[0], 0.9);
    EXPECT_LT(rms.states_[0].detectorLevels[0], 0.1);
}

TEST(AudioFilterProcessingTest, TheUpwardCompressorLiftsBelowItsThresholdWithAStraightOrSoftKnee)
{
    // Ratio 0.5, threshold -30: a sine whose RMS is 10 dB below is lifted by 5 dB.
    const double rms = std::pow(10.0, -40.0 / 20.0);
    const std::vector<float> tone = Tone(48000, 1000, rms * std::sqrt(2.0));
    Chain straight({UpwardNode(L"u", 0, 0.5, -30)});
    straight.Stream(tone);
    EXPECT_NEAR(straight.states_[0].expansionGainDb[0], 5.0, 0.3);
    // Above the threshold nothing is lifted.
    Chain above({UpwardNode(L"u", 0, 0.5, -50)});
    above.Stream(tone);
    EXPECT_NEAR(above.states_[0].expansionGainDb[0], 0.0, 1e-3);
    // A 10 dB knee joins the straight line 5 dB below the threshold and lifts less
    // inside it: at the threshold itself, (5)^2 x 0.5 / 20 = 0.625 dB.
    Chain knee({UpwardNode(L"u", 10, 0.5, -40)});
    knee.Stream(tone);
    EXPECT_NEAR(knee.states_[0].expansionGainDb[0], 0.625, 0.3);
    Chain joined({UpwardNode(L"u", 10, 0.5, -30)});
    joined.Stream(tone);
    EXPECT_NEAR(joined.states_[0].expansionGainDb[0], 5.0, 0.3);
}

TEST(AudioFilterProcessingTest, AVst3NodeWithoutAPluginPathPassesTheAudioUncounted)
{
    Chain chain({Vst3Node(L"v", L"")}, 1, 2);
    EXPECT_EQ(chain.states_[0].vst3Runtime, nullptr);
    const A::AudioFilterProcessResult result = chain.Run({0.5f, -0.5f});
    EXPECT_TRUE(result.processed);
    EXPECT_EQ(result.appliedFilterCount, 0u);
    EXPECT_EQ(chain.out, (std::vector<float>{0.5f, -0.5f}));
}

} // namespace
