/*
 * Exercises the cursor that decodes an audio file block by block into interleaved float samples.
 * OpenOrFail opens it, either at the source format or with a target format to convert to, and
 * ReadAll drains it while counting frames, blocks and failures. The tests compare those totals
 * with the known length of generated media, then cover refused targets, failed opens, seeking,
 * closing and moving. A cursor stays usable after reaching the end, since a seek rewinds it, but
 * not after Close or after being moved from.
 */
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"

#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// Builds an interleaved 32-bit float format. The layout number doubles as the channel count, which
// suits the mono (1) and stereo (2) targets used here: FloatTarget(2, 48000) gives layout 2, 2
// channels, 1 plane and 4 bytes per sample.
OrvexRuntimeAudioFormatDescriptor FloatTarget(std::uint32_t layout, std::uint32_t rate)
{
    return OrvexRuntimeAudioFormatDescriptor{sizeof(OrvexRuntimeAudioFormatDescriptor), 1, layout, rate, layout, 1, 4};
}

fs::path SevenChannelWav()
{
    return MakeMedia("seven.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=1", "-ac", "7",
                                   "-c:a", "pcm_s16le"});
}

fs::path MonoWav()
{
    return MakeMedia("mono.wav", {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=48000:duration=1", "-c:a",
                                  "pcm_f32le"});
}

// May return null: EXPECT_TRUE records the failure but doesn't stop the test, so callers check the
// pointer before using it. The runtime is a temporary that is gone before the first read, so the
// cursor has to work without it. No Load call is needed first.
std::unique_ptr<FfmpegAudioDecodeCursor> OpenOrFail(const fs::path& path, const FfmpegAudioDecodeOptions& options = {})
{
    FfmpegAudioDecodeCursorOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenAudioDecodeCursor(path, options);
    EXPECT_TRUE(opened.result.Succeeded()) << std::string(opened.result.message.begin(), opened.result.message.end());
    return std::move(opened.cursor);
}

struct Totals
{
    std::uint64_t frames = 0;
    std::size_t blocks = 0;
    std::size_t failures = 0;
};

// Reads until the end of the stream and returns the totals. A failed read is counted and reading
// goes on, so one damaged block doesn't hide the ones after it.
Totals ReadAll(FfmpegAudioDecodeCursor& cursor, const std::function<void(const FfmpegDecodedAudioBlock&)>& each = {})
{
    Totals totals;
    for (;;)
    {
        FfmpegAudioCursorRead read = cursor.ReadNextBlock();
        // Tested before failure because the end is reported as a successful read with an empty
        // block, which must not be counted as a block.
        if (read.endOfStream)
        {
            EXPECT_TRUE(read.result.Succeeded());
            EXPECT_EQ(read.block.frameCount, 0u);
            return totals;
        }
        if (read.result.Failed())
        {
            // Gives up at the 1001st failure. A cursor that fails on every read would never reach
            // the end and would hang the test.
            if (++totals.failures > 1000)
            {
                return totals;
            }
            continue;
        }
        // Samples are interleaved, so the vector holds one value per channel and frame: 1024
        // stereo frames make 2048 samples.
        EXPECT_EQ(read.block.samples.size(), read.block.frameCount * read.block.format.channelCount);
        totals.frames += read.block.frameCount;
        ++totals.blocks;
        if (each)
        {
            each(read.block);
        }
    }
}

TEST(FfmpegAudioCursorTest, DecodesEachFrameAtTheSourceFormat)
{
    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    std::size_t fullBlocks = 0;
    const Totals totals = ReadAll(*cursor,
                                  [&](const FfmpegDecodedAudioBlock& block)
                                  {
                                      EXPECT_EQ(block.format.size, 28u);
                                      EXPECT_EQ(block.format.sampleFormat, 1u);
                                      EXPECT_EQ(block.format.speakerLayout, 2u);
                                      EXPECT_EQ(block.format.channelCount, 2u);
                                      EXPECT_EQ(block.format.sampleRate, 44100u);
                                      EXPECT_EQ(block.format.planeCount, 1u);
                                      EXPECT_EQ(block.format.bytesPerSample, 4u);
                                      EXPECT_EQ(block.duration.value, static_cast<std::int64_t>(block.frameCount));
                                      EXPECT_EQ(block.duration.timebaseDenominator, 44100u);
                                      EXPECT_EQ(block.presentationTime.flags, 0u);
                                      EXPECT_LE(block.frameCount, 1024u);
                                      fullBlocks += block.frameCount == 1024 ? 1 : 0;
                                  });
    EXPECT_EQ(totals.failures, 0u);
    // At most one block may be shorter than 1024 frames, which leaves room for a partial one at
    // the end of the clip.
    EXPECT_GE(fullBlocks + 1, totals.blocks);
    // Two seconds at 44100 Hz are 88200 frames. The tolerance of 2048 is two full blocks, for
    // padding that the codec may add or trim.
    EXPECT_NEAR(static_cast<double>(totals.frames), 88200.0, 2048.0);
    // Past the end every read says so again.
    EXPECT_TRUE(cursor->ReadNextBlock().endOfStream);
}

TEST(FfmpegAudioCursorTest, ARateChangingTargetLosesNoSamples)
{
    // Ten minutes of mono at 44.1 kHz read at 48 kHz: every sample the converter holds
    // back at the end of a frame must come out with the next one or at the end.
    const fs::path wav = MakeMedia("ten-minutes.wav", {"-f", "lavfi", "-i",
                                                       "sine=frequency=1000:sample_rate=44100:duration=600", "-c:a",
                                                       "pcm_s16le"});
    FfmpegAudioDecodeOptions options;
    options.convertToTargetFormat = true;
    options.targetFormat = FloatTarget(1, 48000);
    auto cursor = OpenOrFail(wav, options);
    ASSERT_NE(cursor, nullptr);
    const Totals totals = ReadAll(*cursor,
                                  [](const FfmpegDecodedAudioBlock& block)
                                  {
                                      // ASSERT inside a lambda leaves only the lambda, so a
                                      // mismatch is recorded for this block and ReadAll carries on
                                      // with the next.
                                      ASSERT_EQ(block.format.sampleRate, 48000u);
                                      ASSERT_EQ(block.format.channelCount, 1u);
                                  });
    EXPECT_EQ(totals.failures, 0u);
    // 600 seconds at 48 kHz are 28,800,000 frames. The length makes small losses visible: a single
    // frame dropped at each block boundary would add up to far more than the 2 allowed.
    EXPECT_NEAR(static_cast<double>(totals.frames), 600.0 * 48000.0, 2.0);
    RecordProperty("frames", std::to_string(totals.frames));
}

TEST(FfmpegAudioCursorTest, TargetFormatsConvertLayoutAndRate)
{
    FfmpegAudioDecodeOptions options;
    options.convertToTargetFormat = true;
    options.targetFormat = FloatTarget(2, 48000);
    auto cursor = OpenOrFail(TestClip(), options);
    ASSERT_NE(cursor, nullptr);
    const Totals totals = ReadAll(*cursor,
                                  [](const FfmpegDecodedAudioBlock& block)
                                  {
                                      EXPECT_EQ(block.format.sampleRate, 48000u);
                                      EXPECT_EQ(block.format.speakerLayout, 2u);
                                      // A full source block of 1024 frames grows to 1114.6 at 48
                                      // kHz, rounded up to 1115. The extra 256 allow for samples
                                      // held back from earlier blocks, so the limit is 1371.
                                      EXPECT_LE(block.frameCount, static_cast<std::uint64_t>(std::ceil(1024.0 * 48000 / 44100)) + 256);
                                  });
    EXPECT_EQ(totals.failures, 0u);

    // Mono spread over both channels.
    auto mono = OpenOrFail(MonoWav(), options);
    ASSERT_NE(mono, nullptr);
    ReadAll(*mono,
            [](const FfmpegDecodedAudioBlock& block)
            {
                // Steps through left and right pairs. Writing the bound as i + 1 < size keeps an
                // empty block from wrapping the unsigned size below zero.
                for (std::size_t i = 0; i + 1 < block.samples.size(); i += 2)
                {
                    ASSERT_FLOAT_EQ(block.samples[i], block.samples[i + 1]);
                }
            });
}

TEST(FfmpegAudioCursorTest, SevenChannelsNeedATarget)
{
    auto cursor = OpenOrFail(SevenChannelWav());
    ASSERT_NE(cursor, nullptr);
    // Opening succeeds and the refusal comes with the first read. It is an error and not the end
    // of the stream, so a caller can't mistake the file for an empty one.
    const FfmpegAudioCursorRead read = cursor->ReadNextBlock();
    EXPECT_EQ(read.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(read.result.messageKey, L"native.675decb24ba35289");
    EXPECT_FALSE(read.endOfStream);

    FfmpegAudioDecodeOptions options;
    options.convertToTargetFormat = true;
    options.targetFormat = FloatTarget(2, 48000);
    auto converted = OpenOrFail(SevenChannelWav(), options);
    ASSERT_NE(converted, nullptr);
    const Totals totals = ReadAll(*converted);
    EXPECT_EQ(totals.failures, 0u);
    // Source and target both run at 48 kHz, so only the channels are mixed down and the one second
    // must give exactly 48000 frames.
    EXPECT_EQ(totals.frames, 48000u);
}

TEST(FfmpegAudioCursorTest, UnacceptableTargetsFailBeforeTheInputIsTouched)
{
    // Starts from an acceptable stereo format and applies one change, so a refusal can be put down
    // to that change alone. Lambdas without captures convert to the plain function pointer it
    // takes.
    const auto with = [](void (*change)(OrvexRuntimeAudioFormatDescriptor&))
    {
        OrvexRuntimeAudioFormatDescriptor format = FloatTarget(2, 48000);
        change(format);
        return format;
    };
    for (const OrvexRuntimeAudioFormatDescriptor& target : {
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.speakerLayout = 7, f.channelCount = 7; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.channelCount = 3; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.planeCount = 2; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.bytesPerSample = 2; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.sampleFormat = 2; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.sampleRate = 0; }),
             with([](OrvexRuntimeAudioFormatDescriptor& f) { f.size = 32; }),
         })
    {
        FfmpegAudioDecodeOptions options;
        options.convertToTargetFormat = true;
        options.targetFormat = target;
        // The path doesn't exist, which alone would give NotFound. Getting the format error
        // instead proves that the target is checked first.
        const FfmpegAudioDecodeCursorOpenResult opened =
            FfmpegRuntime(ToolsRoot()).OpenAudioDecodeCursor("/nonexistent/clip.wav", options);
        EXPECT_EQ(opened.result.messageKey, L"native.841f5bf668827280");
        EXPECT_EQ(opened.cursor, nullptr);
    }
}

TEST(FfmpegAudioCursorTest, OpeningFailures)
{
    FfmpegRuntime runtime(ToolsRoot());
    EXPECT_EQ(runtime.OpenAudioDecodeCursor("/nonexistent/clip.wav").result.code, MediaErrorCode::NotFound);

    FfmpegAudioDecodeOptions second;
    // The clip has no audio stream at ordinal 1. That gives the same code as a missing file, so
    // the code alone doesn't tell the two apart.
    second.audioStreamOrdinal = 1;
    const FfmpegAudioDecodeCursorOpenResult opened = runtime.OpenAudioDecodeCursor(TestClip(), second);
    EXPECT_EQ(opened.result.code, MediaErrorCode::NotFound);
    EXPECT_EQ(opened.cursor, nullptr);

    // Nothing has been put in this folder, so used as the tools root it offers no libraries to
    // bind. That is Unavailable, even though the clip itself exists.
    ScratchFolder folder;
    const FfmpegAudioDecodeCursorOpenResult unbound = FfmpegRuntime(folder.Path()).OpenAudioDecodeCursor(TestClip());
    EXPECT_EQ(unbound.result.code, MediaErrorCode::Unavailable);
}

TEST(FfmpegAudioCursorTest, SeeksAcceptOnlyZeroAndPositiveFiniteTargets)
{
    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    // NaN needs its own case because it compares false with everything, so a plain test for less
    // than zero would let it through.
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_EQ(cursor->SeekToSeconds(bad).code, MediaErrorCode::InvalidArgument) << bad;
    }
    const Totals first = ReadAll(*cursor);
    // Negative zero equals zero and is accepted. The cursor has just been read to its end, so this
    // also shows that a seek rewinds it and the second pass yields the same number of frames.
    EXPECT_TRUE(cursor->SeekToSeconds(-0.0).Succeeded());
    const Totals again = ReadAll(*cursor);
    EXPECT_EQ(again.frames, first.frames);
    ASSERT_TRUE(cursor->SeekToSeconds(0.0).Succeeded());

    ASSERT_TRUE(cursor->SeekToSeconds(1.0).Succeeded());
    const FfmpegAudioCursorRead read = cursor->ReadNextBlock();
    ASSERT_TRUE(read.result.Succeeded());
    // Converts the timestamp to seconds. The cast comes first so that the division isn't done in
    // integers: value 44032 at 1/44100 gives about 0.998, not 0.
    const double start = static_cast<double>(read.block.presentationTime.value) *
                         read.block.presentationTime.timebaseNumerator / read.block.presentationTime.timebaseDenominator;
    // A seek may land early but never late, so a caller that needs an exact position has to
    // discard the frames before it.
    EXPECT_LE(start, 1.0);
    EXPECT_GT(start, 0.5);
}

TEST(FfmpegAudioCursorTest, ClosingIsFinalAndRepeatable)
{
    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->Close().Succeeded());
    EXPECT_TRUE(cursor->Close().Succeeded());
    EXPECT_EQ(cursor->ReadNextBlock().result.code, MediaErrorCode::InvalidArgument);
    // Zero is a valid target on an open cursor, so the refusal here comes from the closed state.
    EXPECT_EQ(cursor->SeekToSeconds(0).code, MediaErrorCode::InvalidArgument);

    auto moved = OpenOrFail(TestClip());
    // Moves the cursor object, not the unique_ptr, so moved still points to an emptied cursor.
    // That one must answer like a closed cursor while the target reads on.
    FfmpegAudioDecodeCursor target(std::move(*moved));
    EXPECT_EQ(moved->ReadNextBlock().result.code, MediaErrorCode::InvalidArgument);
    EXPECT_TRUE(target.ReadNextBlock().result.Succeeded());
}

} // namespace
