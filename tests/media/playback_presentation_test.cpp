/*
 * Checks the steps that fit decoded audio and video to a playback range and speed: trimming audio
 * blocks, relabelling their rate, preparing a separate video frame and converting rational media
 * times to nanoseconds. The inputs are built by hand with exact sample values and timebases, so
 * the expected numbers can be worked out on paper.
 */
#include "runtime/media/sources/playback/PlaybackPresentation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;

FfmpegDecodedAudioBlock Block(double startSeconds, std::uint64_t frames, std::uint32_t rate = 48000)
{
    FfmpegDecodedAudioBlock block;
    block.format.size = sizeof(OrvexRuntimeAudioFormatDescriptor);
    block.format.sampleRate = rate;
    block.format.channelCount = 2;
    block.frameCount = frames;
    for (std::uint64_t frame = 0; frame < frames; ++frame)
    {
        // The first channel carries the frame number and the second its negative, so a sample
        // tells which source frame it came from.
        block.samples.push_back(static_cast<float>(frame));
        block.samples.push_back(-static_cast<float>(frame));
    }
    block.presentationTime = NanosecondMediaTime(std::llround(startSeconds * 1e9));
    // The duration counts frames in units of 1/rate s, so 960 frames at 48000 Hz last 20 ms.
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(frames), 1, rate, 0, 0};
    return block;
}

TEST(PlaybackPresentation, AudioIsTrimmedToThePlayableRange)
{
    // 19.98 to 20.02 s with the mark-out at 20 s: the frames before 20 s stay.
    FfmpegDecodedAudioBlock tail = Block(19.98, 1920);
    ASSERT_TRUE(TrimAudioBlockToRange(tail, 19.98, 10.0, 20.0));
    EXPECT_EQ(tail.frameCount, 960u);
    EXPECT_EQ(tail.samples.size(), 1920u);
    // Index 1918 is the first channel of the last kept frame; its value 959 shows that the cut
    // took the end of the block.
    EXPECT_EQ(tail.samples[2 * 959], 959.0f);
    EXPECT_EQ(tail.duration.value, 960);
    EXPECT_EQ(tail.duration.timebaseDenominator, 48000u);

    // A block that starts before the pass start loses its head and moves its start.
    FfmpegDecodedAudioBlock head = Block(4.99, 960);
    ASSERT_TRUE(TrimAudioBlockToRange(head, 4.99, 5.0, std::nullopt));
    EXPECT_EQ(head.frameCount, 480u);
    // 10 ms at 48000 Hz is 480 frames, so frame 480 now comes first and the start moves from 4.99
    // to 5 s.
    EXPECT_EQ(head.samples[0], 480.0f);
    EXPECT_EQ(head.presentationTime.value, 5'000'000'000);
    EXPECT_EQ(head.presentationTime.timebaseDenominator, 1'000'000'000u);

    FfmpegDecodedAudioBlock before = Block(1.0, 480);
    EXPECT_FALSE(TrimAudioBlockToRange(before, 1.0, 5.0, std::nullopt)) << "nothing of it is playable";
    FfmpegDecodedAudioBlock inside = Block(6.0, 480);
    const OrvexRuntimeMediaTime time = inside.presentationTime;
    ASSERT_TRUE(TrimAudioBlockToRange(inside, 6.0, 5.0, 20.0));
    EXPECT_EQ(inside.frameCount, 480u);
    EXPECT_EQ(inside.presentationTime.value, time.value) << "an untouched block keeps its records";
}

TEST(PlaybackPresentation, SpeedRelabelsTheAudioRateAndScalesItsTime)
{
    struct Case
    {
        double speed;
        std::uint32_t rate;
        std::int64_t time;
    };
    // At 200 percent the rate doubles and 2 s becomes 1 s. The last case counts as normal speed:
    // dividing by it would give a time 10 ns short of 2 s.
    const Case cases[] = {{200, 96000, 1'000'000'000},
                          {50, 24000, 4'000'000'000},
                          {100, 48000, 2'000'000'000},
                          {100.0000005, 48000, 2'000'000'000}};
    for (const Case& c : cases)
    {
        FfmpegDecodedAudioBlock block = Block(2.0, 960);
        ApplyPlaybackSpeedToAudio(block, c.speed);
        EXPECT_EQ(block.format.sampleRate, c.rate) << c.speed;
        EXPECT_EQ(block.presentationTime.value, c.time) << c.speed;
        EXPECT_EQ(block.duration.timebaseDenominator, c.rate) << c.speed;
        EXPECT_EQ(block.samples.size(), 1920u) << "the samples stay";
    }
}

TEST(PlaybackPresentation, ThePresentationCopyMarksLinearAlphaAndScalesTime)
{
    FfmpegDecodedVideoFrame frame;
    frame.width = 4;
    frame.height = 2;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    // 4 by 2 pixels at 4 bytes each.
    frame.pixels.assign(32, 7);
    frame.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 90000, 1, 90000, 0, 0};
    frame.duration = {sizeof(OrvexRuntimeMediaTime), 0, 3000, 1, 90000, 0, 0};
    FilePlaybackSourceSettings settings;
    settings.applyAlphaInLinearSpace = true;
    settings.speedPercent = 200;
    const FfmpegDecodedVideoFrame copy = PrepareVideoFrameForPresentation(frame, settings);
    EXPECT_EQ(copy.frameFlags & 0x11u, 0x11u);
    // 90000/90000 is 1 s, halved at 200 percent. The duration of 1/30 s becomes 1/60 s, which is
    // no whole number of nanoseconds, hence the tolerance below.
    EXPECT_EQ(copy.presentationTime.value, 500'000'000);
    EXPECT_EQ(copy.presentationTime.timebaseDenominator, 1'000'000'000u);
    EXPECT_NEAR(static_cast<double>(copy.duration.value), 1e9 / 60.0, 1.0);
    EXPECT_EQ(copy.pixels, frame.pixels);
    EXPECT_EQ(frame.presentationTime.value, 90000) << "the decoded frame stays";

    settings.speedPercent = 100;
    // An empty pixel buffer stands for a frame whose image is not in CPU memory.
    frame.pixels.clear();
    const FfmpegDecodedVideoFrame gpu = PrepareVideoFrameForPresentation(frame, settings);
    EXPECT_EQ(gpu.frameFlags & 0x11u, 0u) << "only CPU BGRA frames carry the mark";
    EXPECT_EQ(gpu.presentationTime.value, 90000);
}

TEST(PlaybackPresentation, MediaTimesConvertOnlyWhenUsable)
{
    EXPECT_EQ(MediaTimeNanoseconds({sizeof(OrvexRuntimeMediaTime), 0, 3, 1, 2, 0, 0}), 1'500'000'000);
    // The nonzero sixth field makes the time unusable unless the second argument turns that check
    // off.
    EXPECT_FALSE(MediaTimeNanoseconds({sizeof(OrvexRuntimeMediaTime), 0, 3, 1, 2, 1, 0}));
    EXPECT_TRUE(MediaTimeNanoseconds({sizeof(OrvexRuntimeMediaTime), 0, 3, 1, 2, 1, 0}, false));
    EXPECT_FALSE(MediaTimeNanoseconds({16, 0, 3, 1, 2, 0, 0}));
    EXPECT_FALSE(MediaTimeNanoseconds({sizeof(OrvexRuntimeMediaTime), 0, 3, 0, 2, 0, 0}));
    // INT64_MAX seconds would not fit a signed 64-bit count of nanoseconds, so no value comes
    // back.
    EXPECT_FALSE(MediaTimeNanoseconds({sizeof(OrvexRuntimeMediaTime), 0, INT64_MAX, 1, 1, 0, 0}));
}

} // namespace
