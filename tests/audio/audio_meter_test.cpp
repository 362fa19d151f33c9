// Level meters: peaks (sample and true), ballistics, clip latches, zones and the
// preparation the real-time calls depend on.

#include "runtime/audio/AudioMeter.h"
#include "tests/audio/support/AudioTestBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

namespace A = Orvex::Native::Audio;
using namespace Orvex::Tests::Audio;

// A clock at `seconds` of monotonic time.
OrvexRuntimeClockObservation ClockAt(double seconds)
{
    // The first argument stays 0 for all of these observations and just the nanosecond value
    // moves, so elapsed time in the meter tests comes from monotonic time. 1.1 seconds becomes
    // 1,100,000,000.
    return Clock(0, 48000, 0, static_cast<std::int64_t>(seconds * 1e9));
}

// Does both halves of the setup a measurement needs: storage in the calculator under the id, and a
// snapshot with the same id and channel count. An id that was never prepared, or one prepared for
// another channel count, makes `CalculateInto` throw, as tests below show.
A::AudioMeterSnapshot Prepared(A::AudioMeterCalculator& meters, const std::wstring& id, std::uint32_t channels)
{
    meters.PrepareMeter(id, channels);
    A::AudioMeterSnapshot snapshot;
    snapshot.identity = id;
    snapshot.channels.resize(channels);
    return snapshot;
}

TEST(AudioMeterCalculator, QuarterRateSineBetweenItsCrestsShowsTheTruePeakAboveTheSamplePeak)
{
    std::vector<float> samples;
    for (int i = 0; i < 480; ++i)
    {
        // The signs run +, +, -, - over four samples, a 12 kHz tone at 48 kHz. The samples lie 45
        // degrees from the crests, so they reach sin 45 = 0.7071 while the continuous sine through
        // them reaches 1.0.
        samples.push_back((i / 2) % 2 == 0 ? 0.70710678f : -0.70710678f);
    }
    const OrvexRuntimeAudioBlockView block = FloatBlock(samples, 1, 48000, 0, 1);

    A::AudioMeterCalculator sample;
    A::AudioMeterSnapshot snapshot = Prepared(sample, L"m", 1);
    A::AudioMeterMeasurementFrame frame;
    sample.CalculateInto(snapshot, block, ClockAt(1.0), 1.0f, false, true, &frame);
    // Peak and RMS agree because all samples have the same magnitude.
    EXPECT_NEAR(frame.peak[0], 0.7071f, 1e-4f);
    EXPECT_NEAR(frame.rms[0], 0.7071f, 1e-4f);

    // A separate calculator, so no history from the sample-peak pass can enter the true-peak
    // figure.
    A::AudioMeterCalculator truePeak;
    truePeak.Configure({A::AudioMeterDecayRate::Fast, A::AudioPeakMeterType::True});
    snapshot = Prepared(truePeak, L"m", 1);
    truePeak.CalculateInto(snapshot, block, ClockAt(1.0), 1.0f, false, true, &frame);
    // 1.179 lies even above the ideal crest of 1.0, so the number pins this calculator's own
    // estimate between samples. A change to how that estimate is made will move it.
    EXPECT_NEAR(frame.peak[0], 1.179f, 0.002f);
}

TEST(AudioMeterCalculator, SilenceAfterAClearReadsMinusInfinityInTheSilentZone)
{
    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 2);
    const std::vector<float> silence(960, 0.0f);
    meters.CalculateInto(snapshot, FloatBlock(silence, 2, 48000, 0, 1), ClockAt(1.0), 1.0f, false, true, nullptr);
    for (const A::AudioMeterChannelSnapshot& channel : snapshot.channels)
    {
        // Zero has no finite decibel value, and a tolerance cannot compare infinities, hence the
        // separate checks for infinity and sign.
        EXPECT_TRUE(std::isinf(channel.peakDb) && channel.peakDb < 0);
        EXPECT_TRUE(std::isinf(channel.rmsDb) && channel.rmsDb < 0);
        EXPECT_TRUE(std::isinf(channel.inputPeakDb) && channel.inputPeakDb < 0);
        EXPECT_EQ(channel.peakPercent, 0.0f);
        EXPECT_EQ(channel.peakZone, 1);
        EXPECT_EQ(channel.inputPeakZone, 1);
    }
}

TEST(AudioMeterCalculator, FullScaleLatchesBothClipFlagsForOneSecondAndHalfGainOnlyTheInputOne)
{
    std::vector<float> loud(480, 0.0f);
    // One sample at exactly 1.0 is enough to latch. Index 10 is far from the last four samples,
    // which are measured again with the next block, so the silent blocks below cannot renew the
    // latch.
    loud[10] = 1.0f;
    const OrvexRuntimeAudioBlockView block = FloatBlock(loud, 1, 48000, 0, 1);
    const std::vector<float> quiet(480, 0.0f);
    const OrvexRuntimeAudioBlockView silent = FloatBlock(quiet, 1, 48000, 0, 2);

    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot unity = Prepared(meters, L"unity", 1);
    meters.CalculateInto(unity, block, ClockAt(10.0), 1.0f, false, true, nullptr);
    EXPECT_TRUE(unity.channels[0].clipping);
    EXPECT_TRUE(unity.channels[0].inputClipping);
    EXPECT_EQ(unity.channels[0].peakZone, 5);
    // 0.99 s and then 1.01 s after the latch bracket the one-second hold from both sides.
    meters.CalculateInto(unity, silent, ClockAt(10.99), 1.0f, false, true, nullptr);
    EXPECT_TRUE(unity.channels[0].clipping);
    meters.CalculateInto(unity, silent, ClockAt(11.01), 1.0f, false, true, nullptr);
    EXPECT_FALSE(unity.channels[0].clipping);
    EXPECT_FALSE(unity.channels[0].inputClipping);

    // A second id has its own state, so the latches of `unity` play no part here. Gain 0.5 brings
    // the output peak down to 0.5, while the input flag goes by the 1.0 before gain.
    A::AudioMeterSnapshot half = Prepared(meters, L"half", 1);
    meters.CalculateInto(half, block, ClockAt(10.0), 0.5f, false, true, nullptr);
    EXPECT_FALSE(half.channels[0].clipping);
    EXPECT_TRUE(half.channels[0].inputClipping);
}

TEST(AudioMeterCalculator, FastDecayFallsPerBlockButNeverBelowTheCurrentPeak)
{
    std::vector<float> loud(480, 0.5f);
    std::vector<float> quieter(480, 0.25f);
    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 1);
    meters.CalculateInto(snapshot, FloatBlock(loud, 1, 48000, 0, 1), ClockAt(1.0), 1.0f, false, true, nullptr);
    const float start = snapshot.channels[0].peakDb;
    // 20 * log10(0.5) = -6.0206 dB.
    EXPECT_NEAR(start, -6.0206f, 1e-3f);
    // The next block is measured with the last four samples of this one, so it still
    // peaks at 0.5; the decay starts with the block after.
    meters.CalculateInto(snapshot, FloatBlock(quieter, 1, 48000, 0, 2), ClockAt(1.1), 1.0f, false, true, nullptr);
    EXPECT_NEAR(snapshot.channels[0].peakDb, start, 1e-3f);
    meters.CalculateInto(snapshot, FloatBlock(quieter, 1, 48000, 0, 3), ClockAt(1.2), 1.0f, false, true, nullptr);
    // The fall is 23.53 dB per second: 0.1 s since the previous block takes off 2.353 dB. The
    // block itself lasts 10 ms, so the step follows the clock and not the block length.
    EXPECT_NEAR(snapshot.channels[0].peakDb, start - 2.353f, 1e-3f);
    meters.CalculateInto(snapshot, FloatBlock(quieter, 1, 48000, 0, 4), ClockAt(1.3), 1.0f, false, true, nullptr);
    EXPECT_NEAR(snapshot.channels[0].peakDb, start - 2 * 2.353f, 1e-3f);
    // Falling further would pass the block's own -12.04 dB, which holds it.
    meters.CalculateInto(snapshot, FloatBlock(quieter, 1, 48000, 0, 5), ClockAt(1.6), 1.0f, false, true, nullptr);
    // Without the floor, another 0.3 s would take off 7.059 dB, from -10.73 dB down to -17.79 dB.
    EXPECT_NEAR(snapshot.channels[0].peakDb, -12.0412f, 1e-3f);
}

TEST(AudioMeterCalculator, NonFiniteSamplesCountAsSilence)
{
    std::vector<float> samples(480, 0.0f);
    // A NaN let through would spread into the sum of squares and an infinity would win the peak,
    // so both have to be replaced before anything is measured.
    samples[3] = std::numeric_limits<float>::quiet_NaN();
    samples[7] = std::numeric_limits<float>::infinity();
    samples[9] = 0.25f;
    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 1);
    A::AudioMeterMeasurementFrame frame;
    meters.CalculateInto(snapshot, FloatBlock(samples, 1, 48000, 0, 1), ClockAt(1.0), 1.0f, false, true, &frame);
    EXPECT_FLOAT_EQ(frame.peak[0], 0.25f);
    // The replaced samples still count in the divisor: 0.25 squared is 0.0625, spread over all 480
    // samples, which gives an RMS of about 0.0114.
    EXPECT_NEAR(frame.rms[0], std::sqrt(0.0625 / 480), 1e-6);
}

TEST(AudioMeterCalculator, PreparationKeepsBallisticsForTheSameChannelCountAndClearsThemForAnother)
{
    std::vector<float> samples(960, 0.5f);
    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 2);
    meters.CalculateInto(snapshot, FloatBlock(samples, 2, 48000, 0, 1), ClockAt(1.0), 1.0f, false, true, nullptr);
    // Preparing again with the same count must not reset the meter. Had it done so, the silent
    // block that follows would leave no finite peak to hold.
    meters.PrepareMeter(L"m", 2);
    std::vector<float> silence(960, 0.0f);
    meters.CalculateInto(snapshot, FloatBlock(silence, 2, 48000, 0, 2), ClockAt(1.01), 1.0f, false, true, nullptr);
    EXPECT_TRUE(std::isfinite(snapshot.channels[0].peakHoldDb)) << "the held peak survived";

    // The new count replaces the two-channel storage, so the snapshot and the block, both still
    // two channels wide, no longer fit and the call is refused.
    meters.PrepareMeter(L"m", 1);
    EXPECT_THROW(
        meters.CalculateInto(snapshot, FloatBlock(silence, 2, 48000, 0, 3), ClockAt(1.02), 1.0f, false, true, nullptr),
        A::AudioException);
}

TEST(AudioMeterCalculator, RefusesUnpreparedMetersMismatchedMeasurementsAndBadSettings)
{
    A::AudioMeterCalculator meters;
    std::vector<float> samples(960, 0.0f);
    const OrvexRuntimeAudioBlockView block = FloatBlock(samples, 2, 48000, 0, 1);
    A::AudioMeterSnapshot unprepared;
    unprepared.identity = L"never";
    unprepared.channels.resize(2);
    // Written as try and catch because the message and the code are both checked; `FAIL` covers
    // the case where nothing is thrown.
    try
    {
        meters.CalculateInto(unprepared, block, ClockAt(1.0), 1.0f, false, true, nullptr);
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_STREQ(failure.what(), "Audio meter storage was not prepared before realtime processing.");
        EXPECT_EQ(failure.Code(), A::AudioErrorCode::InvalidState);
    }

    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 2);
    A::AudioMeterMeasurementFrame three;
    // Three measured channels meet a meter, a snapshot and a block of two. The gains are all 1,
    // which rules them out as the cause.
    three.channelCount = 3;
    const float gains[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    try
    {
        meters.CalculateMeasuredInto(snapshot, three, block, ClockAt(1.0), gains, false, true);
        FAIL();
    }
    catch (const A::AudioException& failure)
    {
        EXPECT_STREQ(failure.what(), "Audio meter measurements do not match the graph channel count.");
    }

    EXPECT_THROW(meters.Configure({static_cast<A::AudioMeterDecayRate>(4), A::AudioPeakMeterType::Sample}),
                 A::AudioException);
    EXPECT_THROW(meters.Configure({A::AudioMeterDecayRate::Fast, static_cast<A::AudioPeakMeterType>(3)}),
                 A::AudioException);
    // The two refused calls left the settings untouched.
    EXPECT_EQ(A::AudioMeterCalculator::PackSettings(meters.Settings()), 0x00010001u);
    meters.Configure({A::AudioMeterDecayRate::Slow, A::AudioPeakMeterType::True});
    // The peak type goes into the upper 16 bits and the decay rate into the lower: True packs as 2
    // and Slow as 3.
    EXPECT_EQ(A::AudioMeterCalculator::PackSettings(meters.Settings()), 0x00020003u);
    EXPECT_THROW(meters.PrepareMeter(L"", 2), A::AudioException);
    EXPECT_THROW(meters.PrepareMeter(L"x", 9), A::AudioException);
}

TEST(AudioMeterCalculator, BlocksWithoutAClockThatShareOneTimeDecayByTheirOwnDuration)
{
    A::AudioMeterCalculator meters;
    A::AudioMeterSnapshot snapshot = Prepared(meters, L"m", 1);
    std::vector<float> loud(480, 0.5f);
    OrvexRuntimeAudioBlockView block = FloatBlock(loud, 1, 48000, 0, 1);
    block.presentationTime.flags = 0;
    OrvexRuntimeClockObservation none{};
    // Take the presentation time away too, so only the durations are left.
    block.presentationTime.timebaseDenominator = 1;
    block.presentationTime.value = 0;
    meters.CalculateInto(snapshot, block, none, 1.0f, false, true, nullptr);
    const float first = snapshot.channels[0].peakDb;
    std::vector<float> quiet(480, 0.0f);
    // The copy keeps the sequence number and the presentation time of 0, so neither shows that
    // time has passed. The plane points straight into `quiet`, which therefore has to outlive both
    // calls.
    OrvexRuntimeAudioBlockView next = block;
    next.planes[0].data = quiet.data();
    meters.CalculateInto(snapshot, next, none, 1.0f, false, true, nullptr);
    meters.CalculateInto(snapshot, next, none, 1.0f, false, true, nullptr);
    // The first quiet block still carried the loud history and held the peak. The presentation time says 0 again, so
    // the elapsed time falls back to the 10 ms of the block: a fast decay of 0.2353 dB.
    EXPECT_NEAR(snapshot.channels[0].peakDb, first - 0.2353f, 1e-3f);
}

} // namespace
