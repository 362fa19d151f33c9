/*
 * Reads decoded video frames and audio blocks of one input through a single cursor and checks
 * counts, seeking, closing and the choice of hardware decoding. Opening reports which kinds of
 * stream exist; each ReadNext then yields a frame, a block, a failure or the end of the stream.
 * ReadAll runs that loop from the cursor's current position and tallies the outcome, so a test can
 * seek and count again.
 */
#include "runtime/media/ffmpeg/FfmpegInterleavedDecodeCursor.h"

#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

struct Counts
{
    std::size_t frames = 0;
    std::size_t blocks = 0;
    std::uint64_t audioFrames = 0;
    std::size_t failures = 0;
};

Counts ReadAll(FfmpegInterleavedDecodeCursor& cursor)
{
    Counts counts;
    // Failed reads are counted and reading goes on, so a cursor that failed forever would never
    // reach the end. The cap keeps such a test from hanging.
    for (int guard = 0; guard < 100000; ++guard)
    {
        const FfmpegInterleavedCursorRead read = cursor.ReadNext();
        if (read.result.Failed())
        {
            ++counts.failures;
            continue;
        }
        if (read.endOfStream)
        {
            // The end carries neither a frame nor a block.
            EXPECT_EQ(read.kind, 0u);
            break;
        }
        if (read.kind == InterleavedVideo)
        {
            EXPECT_EQ(read.video.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
            ++counts.frames;
        }
        else if (read.kind == InterleavedAudio)
        {
            EXPECT_EQ(read.audio.format.sampleRate, 44100u);
            counts.audioFrames += read.audio.frameCount;
            ++counts.blocks;
        }
    }
    return counts;
}

TEST(InterleavedCursorTest, DeliversVideoAndAudioOfOneInput)
{
    FfmpegInterleavedDecodeCursorOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenInterleavedDecodeCursor(TestClip());
    ASSERT_TRUE(opened.result.Succeeded());
    EXPECT_TRUE(opened.hasVideo);
    EXPECT_TRUE(opened.hasAudio);
    EXPECT_TRUE(opened.seekable);
    EXPECT_NEAR(opened.durationSeconds, 2.0, 0.1);
    const Counts counts = ReadAll(*opened.cursor);
    EXPECT_EQ(counts.failures, 0u);
    EXPECT_EQ(counts.frames, 60u);
    // Two seconds at 44.1 kHz are 88,200 frames, or about 86 blocks of 1,024; the limit leaves
    // some room below that.
    EXPECT_GT(counts.blocks, 80u);
    // Reading past the end reports the end again and not an error.
    EXPECT_TRUE(opened.cursor->ReadNext().endOfStream);

    // A seek after the end reads again from the start.
    ASSERT_TRUE(opened.cursor->SeekToSeconds(-0.0).Succeeded());
    EXPECT_EQ(ReadAll(*opened.cursor).frames, 60u);
    // The last value is finite but too large: 1e13 seconds are 1e19 microseconds, above the signed
    // 64-bit limit of about 9.2e18.
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e13})
    {
        EXPECT_EQ(opened.cursor->SeekToSeconds(bad).code, MediaErrorCode::InvalidArgument) << bad;
    }
    EXPECT_TRUE(opened.cursor->Close().Succeeded());
    // Closing twice is fine. Reading after Close is an error, not an end of stream.
    EXPECT_TRUE(opened.cursor->Close().Succeeded());
    EXPECT_EQ(opened.cursor->ReadNext().result.code, MediaErrorCode::InvalidArgument);
}

TEST(InterleavedCursorTest, InputsWithOneKindOfStream)
{
    const fs::path tone = MakeMedia("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"});
    FfmpegInterleavedDecodeCursorOpenResult audio = FfmpegRuntime(ToolsRoot()).OpenInterleavedDecodeCursor(tone);
    ASSERT_TRUE(audio.result.Succeeded());
    EXPECT_FALSE(audio.hasVideo);
    EXPECT_TRUE(audio.hasAudio);
    std::uint64_t frames = 0;
    for (FfmpegInterleavedCursorRead read = audio.cursor->ReadNext(); !read.endOfStream; read = audio.cursor->ReadNext())
    {
        // Leaves the test on the first failure, which also keeps this loop from running on when
        // the end is never reached.
        ASSERT_TRUE(read.result.Succeeded());
        ASSERT_EQ(read.kind, InterleavedAudio);
        frames += read.audio.frameCount;
    }
    EXPECT_EQ(frames, 48000u);

    ScratchFolder folder;
    // A file with subtitles alone has nothing this cursor can deliver, so the open itself must
    // fail.
    std::ofstream(folder.Path() / "lines.srt") << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    const fs::path subtitles = MakeMedia("subtitles-only.mkv", {"-i", (folder.Path() / "lines.srt").string()});
    EXPECT_EQ(FfmpegRuntime(ToolsRoot()).OpenInterleavedDecodeCursor(subtitles).result.code,
              MediaErrorCode::InvalidArgument);
}

TEST(InterleavedCursorTest, HardwareThatCannotComeUpFallsBackUnlessRequired)
{
    // Points hardware decoding at a device that does not exist. The object stays alive across both
    // opens, so each of them meets the same missing device.
    RenderNodeOverride node{"/nonexistent/renderD128"};
    // The default options tolerate the missing device: the open succeeds and the first read
    // delivers something. RequireHardware turns the same situation into Unavailable.
    FfmpegVideoDecodeOptions options;
    FfmpegInterleavedDecodeCursorOpenResult preferred =
        FfmpegRuntime(ToolsRoot()).OpenInterleavedDecodeCursor(TestClip(), options);
    ASSERT_TRUE(preferred.result.Succeeded());
    EXPECT_EQ(preferred.cursor->ReadNext().kind != InterleavedNothing, true);
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::RequireHardware;
    EXPECT_EQ(FfmpegRuntime(ToolsRoot()).OpenInterleavedDecodeCursor(TestClip(), options).result.code,
              MediaErrorCode::Unavailable);
}

} // namespace
