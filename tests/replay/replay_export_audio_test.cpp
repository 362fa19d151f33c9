// The soundtrack of an export file: blocks that follow the picture, each item's sound
// resampled for its speed, levelled, crossfaded over transitions, with the channels
// the export chose.

#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/replay/ReplayExportAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Checks the sound of an export against a made-up recording whose samples follow a formula, so
// that expected values can be worked out by hand. Items are built, laid out on a 25 fps timeline
// and handed to a ReplayExportAudio with an output format, a channel choice and a Recording's
// reader; Next then gives blocks up to a count of picture frames. The reader keeps a pointer to
// its Recording and notes the asked ranges there, so a Recording has to outlive the audio object
// that reads from it.
constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::uint32_t kRate = 48'000;

// The speaker layout is cast straight from the channel count, so this helper fits counts whose
// number is also the value of the wanted layout. The tests use 2 and 4.
OrvexRuntimeAudioFormatDescriptor Format(std::uint32_t channels)
{
    return {sizeof(OrvexRuntimeAudioFormatDescriptor),
            ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED,
            static_cast<OrvexRuntimeSpeakerLayout>(channels),
            kRate,
            channels,
            1,
            4};
}

// A recording whose sample at recorded frame n (from the item's in point) and channel
// c is value(n, c); every read answers with one block over exactly the asked range.
struct Recording
{
    std::uint32_t channels = 2;
    std::function<float(std::int64_t frame, std::size_t channel, const ReplayExportWorkItem&)> value;
    // The asked ranges in order of the calls, in absolute recorded nanoseconds. The speed test
    // compares them to the nanosecond.
    std::vector<std::pair<std::int64_t, std::int64_t>> reads;

    ReplayExportAudioReader Reader()
    {
        return [this](const ReplayExportWorkItem& item, std::size_t, std::int64_t start, std::int64_t end)
        {
            reads.emplace_back(start, end);
            ReplayAudioBlockReadResult read;
            read.result = OkReplayResult();
            ReplayDecodedAudioBlock block;
            block.format = Format(channels);
            // Both ends become frame numbers relative to the item's in point, and whole division
            // drops a part frame. An end 5'041'667 ns after the in point gives 242 frames but
            // 5'041'666 ns gives 241, so the caller has to round its end up to receive the last
            // frame it needs.
            const std::int64_t first = (start - item.startTime) * kRate / kSecond;
            const std::int64_t last = (end - item.startTime) * kRate / kSecond;
            // The timestamp is worked back from the whole frame number, so it names the time of
            // the block's first sample even if the asked start falls between two frames.
            block.timestamp_ns = item.startTime + first * kSecond / kRate;
            block.frame_count = last - first;
            for (std::int64_t n = first; n < last; ++n)
            {
                for (std::size_t c = 0; c < channels; ++c)
                {
                    block.samples.push_back(value(n, c, item));
                }
            }
            read.blocks.push_back(std::move(block));
            read.format = Format(channels);
            return read;
        };
    }
};

// The in point lies at 5 s instead of zero, so mixing up recorded time with time since the in
// point would change the results. Item(10) covers 5 s to 15 s of the recording whatever its speed.
ReplayExportWorkItem Item(std::int64_t seconds, std::int64_t speed = 100, std::uint32_t transitionMs = 0)
{
    ReplayExportWorkItem item;
    item.clip.clip_id = L"clip";
    item.startTime = 5 * kSecond;
    item.endTime = (5 + seconds) * kSecond;
    item.speedPercent = speed;
    item.transition.duration_ms = transitionMs;
    return item;
}

// Takes the items by value, so the caller's vector keeps its old frames and the returned copy
// holds the laid out ones.
std::vector<ReplayExportWorkItem> Laid(std::vector<ReplayExportWorkItem> items, std::uint32_t fps)
{
    LayOutReplayExportTimeline(items, fps, 1);
    return items;
}

// Every block up to the sound of `frames` output frames, interleaved.
std::vector<float> Drain(ReplayExportAudio& audio, std::int64_t frames, std::vector<std::uint64_t>* lengths = nullptr)
{
    std::vector<float> samples;
    Audio::AudioOutputTapBlock block;
    // Next returns false when the sound has caught up with the picture and also after a failure,
    // so a caller of Drain has to check the number of samples to notice a sound that broke off.
    while (audio.Next(frames, block))
    {
        if (lengths != nullptr)
        {
            lengths->push_back(block.frameCount);
        }
        samples.insert(samples.end(), block.samples.begin(), block.samples.end());
    }
    return samples;
}

TEST(ReplayExportAudio, BlocksOfTenMillisecondsFollowThePictureAndNeverRunAhead)
{
    // Three frames of 40 ms are 120 ms, which is 5760 samples at 48'000 Hz.
    EXPECT_EQ(ReplayExportSampleOfFrame(3, 40'000'000, kRate), 5760);
    Recording recording;
    recording.value = [](std::int64_t, std::size_t, const ReplayExportWorkItem&) { return 0.5f; };
    ReplayExportAudio audio(Laid({Item(10)}, 25), 40'000'000, Format(2), kReplayExportAllChannels, recording.Reader());
    std::vector<std::uint64_t> lengths;
    EXPECT_EQ(Drain(audio, 3, &lengths).size(), 5760u * 2);
    // Ten milliseconds are 480 samples, and 5760 / 480 gives twelve full blocks with no short one
    // at the end.
    EXPECT_EQ(lengths, std::vector<std::uint64_t>(12, 480u));
    EXPECT_EQ(audio.FramesWritten(), 5760u);
    Audio::AudioOutputTapBlock block;
    EXPECT_FALSE(audio.Next(3, block)) << "nothing before the next picture";
    // One more picture frame lets the same object go on at sample 5760, where it stopped. The
    // sequence counts from 0, so the thirteenth block carries 12.
    ASSERT_TRUE(audio.Next(4, block));
    EXPECT_EQ(block.presentationTime.value, 5760);
    EXPECT_EQ(block.presentationTime.timebaseDenominator, kRate);
    EXPECT_EQ(block.sequence, 12u);
    EXPECT_EQ(block.samples[0], 0.5f);
}

TEST(ReplayExportAudio, ASlowItemReadsHalfTheSoundAndInterpolatesBetweenItsSamples)
{
    Recording recording;
    // The value grows with the frame number, so each output sample tells which recorded position
    // it came from. A constant would hide a wrong step.
    recording.value = [](std::int64_t n, std::size_t, const ReplayExportWorkItem&) { return n * 0.001f; };
    ReplayExportAudio audio(Laid({Item(10, 50)}, 25), 40'000'000, Format(2), kReplayExportAllChannels,
                            recording.Reader());
    Audio::AudioOutputTapBlock block;
    ASSERT_TRUE(audio.Next(1, block));
    ASSERT_EQ(block.frameCount, 480u);
    ASSERT_EQ(recording.reads.size(), 1u);
    // 240 source frames and the margin of two.
    EXPECT_EQ(recording.reads[0].first, 5 * kSecond);
    // 242 frames last 5'041'666.67 ns; an end rounded down would lose the last of them in the
    // reader's division.
    EXPECT_EQ(recording.reads[0].second, 5 * kSecond + 5'041'667) << "242 frames, rounded up";
    for (std::size_t k = 0; k < 480; ++k)
    {
        // Output sample k lies at recorded frame k / 2, so k = 3 falls midway between frames 1 and
        // 2 and gives 0.0015. The index 2 * k picks the first channel of the pair.
        ASSERT_NEAR(block.samples[2 * k], 0.0005f * k, 1e-6f) << k;
    }
    // Twice as fast reads twice as much.
    Recording fast;
    fast.value = recording.value;
    ReplayExportAudio faster(Laid({Item(10, 200)}, 25), 40'000'000, Format(2), kReplayExportAllChannels, fast.Reader());
    ASSERT_TRUE(faster.Next(1, block));
    ASSERT_EQ(fast.reads.size(), 1u);
    // 480 output samples at double speed span 960 source frames, and the margin makes 962. Whole
    // division gives 20'041'666 ns, and the added 1 rounds that up.
    EXPECT_EQ(fast.reads[0].second - fast.reads[0].first, 962 * kSecond / kRate + 1);
    EXPECT_NEAR(block.samples[2 * 479], 0.002f * 479, 1e-5f);
}

TEST(ReplayExportAudio, LevelsAreClampedAndBrokenSamplesAreSilent)
{
    struct Case
    {
        double level;
        float sample;
        float expected;
    };
    // Columns are the level in percent, the recorded sample and the expected output. A level of
    // 150 counts as 100 and leaves 0.4 alone, 50 halves it, and -20 counts as 0, where an
    // unclamped level would give an inverted -0.08.
    const Case cases[] = {
        {150.0, 0.4f, 0.4f},
        {50.0, 0.4f, 0.2f},
        {-20.0, 0.4f, 0.0f},
        {100.0, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {100.0, std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        Recording recording;
        recording.value = [&](std::int64_t, std::size_t, const ReplayExportWorkItem&) { return c.sample; };
        std::vector<ReplayExportWorkItem> items = Laid({Item(10)}, 25);
        items[0].audioLevelPercent = c.level;
        ReplayExportAudio audio(items, 40'000'000, Format(2), kReplayExportAllChannels, recording.Reader());
        Audio::AudioOutputTapBlock block;
        ASSERT_TRUE(audio.Next(1, block));
        // Index 100 is the first channel of sample frame 50. The lone item has no transition, so
        // no fade mixes into the level under test.
        EXPECT_FLOAT_EQ(block.samples[100], c.expected);
    }
}

TEST(ReplayExportAudio, OverlappingItemsCrossfadeLinearlyOverTheirTransition)
{
    Recording recording;
    // Each item plays one constant value, so any mixed sample shows directly how much of either
    // item it holds.
    recording.value = [](std::int64_t, std::size_t, const ReplayExportWorkItem& item)
    { return item.clip.clip_id == L"first" ? 1.0f : 0.5f; };
    std::vector<ReplayExportWorkItem> items = {Item(2), Item(2, 100, 520)};
    items[0].clip.clip_id = L"first";
    items[1].clip.clip_id = L"second";
    items = Laid(items, 25);
    // 520 ms are 13 frames of 40 ms. The first item covers frames 0 to 49 and the second starts at
    // 37, so they overlap from sample 71'040 up to 96'000.
    ASSERT_EQ(items[1].overlapFrames, 13);
    const std::int64_t overlapStart = ReplayExportSampleOfFrame(items[1].startFrame, 40'000'000, kRate);
    const std::int64_t overlapEnd = ReplayExportSampleOfFrame(items[0].endFrame, 40'000'000, kRate);
    ASSERT_EQ(overlapEnd - overlapStart, 24'960);
    ReplayExportAudio audio(items, 40'000'000, Format(2), kReplayExportAllChannels, recording.Reader());
    const std::vector<float> samples = Drain(audio, items[1].endFrame);
    // The overlap counts once, so the timeline ends at frame 87 instead of 100, which is 167'040
    // samples for each channel.
    ASSERT_EQ(samples.size(),
              static_cast<std::size_t>(ReplayExportSampleOfFrame(items[1].endFrame, 40'000'000, kRate)) * 2);
    EXPECT_FLOAT_EQ(samples[2 * (overlapStart - 1)], 1.0f);
    EXPECT_FLOAT_EQ(samples[2 * overlapStart], 1.0f) << "the overlap opens all on the earlier item";
    // Steps of 20 ms across the overlap. At k = 12'480 the share x is 0.5 and the expected sample
    // is 0.5 + 0.25 = 0.75.
    for (std::int64_t k = 0; k < 24'960; k += 960)
    {
        const float x = static_cast<float>(k) / 24'960.0f;
        ASSERT_NEAR(samples[2 * (overlapStart + k)], (1.0f - x) * 1.0f + x * 0.5f, 1e-5f) << k;
    }
    EXPECT_FLOAT_EQ(samples[2 * overlapEnd], 0.5f);
}

TEST(ReplayExportAudio, FourRecordedChannelsGiveThePairTheExportChose)
{
    Recording recording;
    recording.channels = 4;
    // Channel index 0 holds 0.1 and index 3 holds 0.4, so a value names its recorded channel.
    recording.value = [](std::int64_t, std::size_t channel, const ReplayExportWorkItem&)
    { return 0.1f * static_cast<float>(channel + 1); };
    ReplayExportAudio pair(Laid({Item(10)}, 25), 40'000'000, Format(2), kReplayExportChannels34, recording.Reader());
    Audio::AudioOutputTapBlock block;
    ASSERT_TRUE(pair.Next(1, block));
    EXPECT_EQ(block.format.channelCount, 2u);
    // The third and fourth recorded channels move to the first two places of a two-channel block.
    EXPECT_FLOAT_EQ(block.samples[0], 0.3f);
    EXPECT_FLOAT_EQ(block.samples[1], 0.4f);

    ReplayExportAudio all(Laid({Item(10)}, 25), 40'000'000, Format(4), kReplayExportAllChannels, recording.Reader());
    ASSERT_TRUE(all.Next(1, block));
    EXPECT_EQ(block.samples.size(), 480u * 4);
    EXPECT_FLOAT_EQ(block.samples[3], 0.4f);

    Recording stereo;
    stereo.value = recording.value;
    // The same choice on a recording of two channels has nothing to take, so the first block
    // already fails.
    ReplayExportAudio missing(Laid({Item(10)}, 25), 40'000'000, Format(2), kReplayExportChannels34, stereo.Reader());
    EXPECT_FALSE(missing.Next(1, block));
    EXPECT_EQ(missing.Failure().message, L"The selected Replay export audio channels were not recorded.");
    EXPECT_FALSE(missing.Next(2, block)) << "a failure ends the sound";

    // Here the recording has two channels and the output format four, so the sound is refused
    // instead of being spread or padded to fit.
    ReplayExportAudio other(Laid({Item(10)}, 25), 40'000'000, Format(4), kReplayExportChannels12, stereo.Reader());
    EXPECT_FALSE(other.Next(1, block));
    EXPECT_EQ(other.Failure().message,
              L"The selected Replay recordings use different audio formats. Export them separately.");
}

} // namespace
} // namespace Orvex::Native::Replay
