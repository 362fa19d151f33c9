/*
 * Opens a short clip through FfmpegRuntime and checks the resulting decode cursor from the
 * outside: reading to the end, seeking, closing, and the choice between hardware and software
 * decoding. A read returns a result, an end flag and a frame, and the tests look at them in that
 * order. Fallback to software is observed through a process-wide diagnostics counter, so those
 * tests take a count before the open and compare the difference afterwards. The last test uses no
 * cursor and covers how file origins and media times are attached to a frame.
 */
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/platform/FfmpegHardwareDevice.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace Diagnostics = Orvex::Native::Runtime::Diagnostics;
namespace fs = std::filesystem;

// A failed open is recorded with EXPECT, which does not stop the test, so the returned pointer can
// be null. Callers have to check it with ASSERT_NE before using it.
std::unique_ptr<FfmpegVideoDecodeCursor> OpenOrFail(const fs::path& path, const FfmpegVideoDecodeOptions& options = {})
{
    // The runtime is a temporary that ends with this statement, so the cursor has to keep working
    // after the runtime that opened it is gone.
    FfmpegVideoDecodeCursorOpenResult opened = FfmpegRuntime(ToolsRoot()).OpenVideoDecodeCursor(path, options);
    EXPECT_TRUE(opened.result.Succeeded()) << std::string(opened.result.message.begin(), opened.result.message.end());
    // The cursor is a member of a local, not a local itself, so it would not be moved implicitly,
    // and a unique_ptr cannot be copied.
    return std::move(opened.cursor);
}

// Adds up the fallback records for one source. The counters accumulate across tests in the
// process, so a single value means little; callers subtract an earlier one.
std::uint64_t SoftwareFallbacks(const fs::path& source)
{
    std::uint64_t records = 0;
    for (const auto& counter : Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
    {
        // The owner is compared as text, so the caller must pass the same spelling of the path
        // that was opened. The operation text is matched whole too: rewording it in the cursor
        // would make this sum 0 and fail the fallback tests.
        if (counter.boundaryKind == Diagnostics::VisualFrameBoundaryKind::ExternalCpu &&
            static_cast<std::uint32_t>(counter.pathKind) == 2 && counter.owner == source.wstring() &&
            counter.area == L"media-decode" && counter.operation == L"FFmpeg video cursor software-decode boundary")
        {
            records += counter.records;
        }
    }
    return records;
}

// Reads the clip from start to end on the default options and checks plane layout, timing and
// origin of each frame.
TEST(FfmpegVideoCursorTest, DecodesEveryFrameAsNativePlanes)
{
    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    EXPECT_FALSE(cursor->HardwareDecoding());
    std::size_t frames = 0;
    // Starting at the lowest value lets the first frame pass the strictly-greater check even when
    // its timestamp is 0 or negative.
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (;;)
    {
        FfmpegVideoCursorRead read = cursor->ReadNextFrame();
        // This must be an ASSERT: a read that kept failing without setting the end flag would
        // otherwise loop forever.
        ASSERT_TRUE(read.result.Succeeded());
        // The end arrives as a successful read without a frame, so it is tested before the frame
        // is looked at.
        if (read.endOfStream)
        {
            break;
        }
        const FfmpegDecodedVideoFrame& frame = read.frame;
        ASSERT_EQ(frame.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
        ASSERT_EQ(frame.width, 320u);
        ASSERT_EQ(frame.height, 240u);
        ASSERT_EQ(frame.planes.size(), 3u);
        EXPECT_GE(frame.planes[0].bytesPerRow, 320u);
        // The last row carries no padding, so the size is 239 full strides plus 320 visible bytes.
        // With a stride of 384 that is 239 * 384 + 320 = 92096, not 240 * 384 = 92160.
        EXPECT_EQ(frame.planes[0].bytes.size(), 239u * frame.planes[0].bytesPerRow + 320u);
        // Chroma is halved both ways to 160 by 120, which gives 119 strides plus 160 bytes.
        EXPECT_EQ(frame.planes[1].bytes.size(), 119u * frame.planes[1].bytesPerRow + 160u);
        EXPECT_EQ(frame.planes[2].bytes.size(), 119u * frame.planes[2].bytesPerRow + 160u);
        EXPECT_EQ(frame.presentationTime.flags, 0u);
        // Frames come in presentation order, and two frames with the same timestamp would fail
        // here.
        EXPECT_GT(frame.presentationTime.value, previous);
        previous = frame.presentationTime.value;
        EXPECT_GE(frame.duration.value, 1);
        EXPECT_TRUE(frame.origin.HasMediaTime);
        EXPECT_EQ(frame.origin.MediaKey, TestClip().wstring());
        EXPECT_EQ(frame.origin.MediaIdentityA, fs::file_size(TestClip()));
        ++frames;
    }
    EXPECT_EQ(frames, 60u);
    // Reading past the end is allowed and reports the end again, with an empty frame.
    const FfmpegVideoCursorRead after = cursor->ReadNextFrame();
    EXPECT_TRUE(after.endOfStream);
    EXPECT_TRUE(after.frame.planes.empty());

    // After the end, a seek reads again.
    ASSERT_TRUE(cursor->SeekToSeconds(-0.0).Succeeded());
    // Negative zero is not less than zero, so the seek above is accepted although -1.0 is refused.
    EXPECT_FALSE(cursor->ReadNextFrame().endOfStream);
}

TEST(FfmpegVideoCursorTest, SeeksOnlyToZeroOrPositiveFiniteTimes)
{
    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    // NaN makes every ordering comparison false, so a plain "less than zero" test would let it
    // through; it needs a check of its own, as infinity does.
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    {
        EXPECT_EQ(cursor->SeekToSeconds(bad).code, MediaErrorCode::InvalidArgument);
    }
    // The refused seeks leave the cursor usable, since this one succeeds on the same cursor.
    EXPECT_TRUE(cursor->SeekToSeconds(0.0).Succeeded());
    ASSERT_TRUE(cursor->SeekToSeconds(1.5).Succeeded());
    const FfmpegVideoCursorRead read = cursor->ReadNextFrame();
    ASSERT_TRUE(read.result.Succeeded());
    // Ticks times the timebase gives seconds: 30 ticks of 1/30 are 1.0. The cast comes first so
    // that the whole product is computed in floating point.
    const double start = static_cast<double>(read.frame.presentationTime.value) *
                         read.frame.presentationTime.timebaseNumerator / read.frame.presentationTime.timebaseDenominator;
    // Key frames every second: the one at or before the target.
    EXPECT_NEAR(start, 1.0, 0.05);
}

TEST(FfmpegVideoCursorTest, SoftwareBgraConvertsEveryFrame)
{
    FfmpegVideoDecodeOptions options;
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    auto cursor = OpenOrFail(TestClip(), options);
    ASSERT_NE(cursor, nullptr);
    const FfmpegVideoCursorRead read = cursor->ReadNextFrame();
    ASSERT_TRUE(read.result.Succeeded());
    EXPECT_EQ(read.frame.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(read.frame.nativePixelFormat, 28);
    // BGRA takes 4 bytes per pixel and the rows are packed: 320 * 4 = 1280.
    EXPECT_EQ(read.frame.stride, 1280u);
    EXPECT_EQ(read.frame.pixels.size(), 1280u * 240u);
    ASSERT_EQ(read.frame.planes.size(), 1u);
    // The packed image is available twice, as the single plane and as the pixels field, and the
    // two must hold the same bytes.
    EXPECT_EQ(read.frame.planes[0].bytes, read.frame.pixels);
}

TEST(FfmpegVideoCursorTest, WithoutARenderNodeOnlyRequireHardwareFails)
{
    // The braces are needed: with parentheses this line would declare a function. The named local
    // also keeps the override alive for both opens below.
    RenderNodeOverride none{fs::path()};
    FfmpegVideoDecodeOptions options;
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::RequireHardware;
    const FfmpegVideoDecodeCursorOpenResult required = FfmpegRuntime(ToolsRoot()).OpenVideoDecodeCursor(TestClip(), options);
    EXPECT_EQ(required.result.messageKey, L"native.cccfe4a3bcce3338");
    EXPECT_EQ(required.cursor, nullptr);

    // Counted after the refused open, so whatever that open recorded stays out of the difference.
    const std::uint64_t before = SoftwareFallbacks(TestClip());
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::PreferHardware;
    auto preferred = OpenOrFail(TestClip(), options);
    ASSERT_NE(preferred, nullptr);
    EXPECT_FALSE(preferred->HardwareDecoding());
    EXPECT_TRUE(preferred->ReadNextFrame().result.Succeeded());
    // Opening and then reading a frame adds one record in total: the fallback is noted per cursor,
    // not per frame.
    EXPECT_EQ(SoftwareFallbacks(TestClip()), before + 1);
}

TEST(FfmpegVideoCursorTest, AConfigurationThatCannotComeUpFallsBackUnlessHardwareIsRequired)
{
    // A render node makes VA-API the device type, and H.264 has a VA-API
    // configuration, but without a graphics lease no device can be made.
    RenderNodeOverride node{"/nonexistent/renderD128"};
    FfmpegVideoDecodeOptions options;
    options.hardwareMode = FfmpegVideoDecodeMemoryRequirement::RequireHardware;
    const FfmpegVideoDecodeCursorOpenResult required = FfmpegRuntime(ToolsRoot()).OpenVideoDecodeCursor(TestClip(), options);
    EXPECT_EQ(required.result.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(required.result.message, L"Hardware video decoding requires the active graphics device.");

    const std::uint64_t before = SoftwareFallbacks(TestClip());
    // Default options are used here, so this also pins that the default mode accepts software
    // decoding.
    auto preferred = OpenOrFail(TestClip());
    ASSERT_NE(preferred, nullptr);
    EXPECT_FALSE(preferred->HardwareDecoding());
    const FfmpegVideoCursorRead read = preferred->ReadNextFrame();
    EXPECT_TRUE(read.result.Succeeded());
    EXPECT_EQ(read.frame.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
    EXPECT_EQ(SoftwareFallbacks(TestClip()), before + 1);
}

TEST(FfmpegVideoCursorTest, OpeningAndClosing)
{
    FfmpegRuntime runtime(ToolsRoot());
    EXPECT_EQ(runtime.OpenVideoDecodeCursor("/nonexistent.mp4").result.code, MediaErrorCode::NotFound);
    // The file exists and can be read but has just an audio stream, so NotFound here means that no
    // video stream was found.
    const fs::path audioOnly =
        MakeMedia("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"});
    EXPECT_EQ(runtime.OpenVideoDecodeCursor(audioOnly).result.code, MediaErrorCode::NotFound);

    auto cursor = OpenOrFail(TestClip());
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->Close().Succeeded());
    // Closing twice is allowed and succeeds both times.
    EXPECT_TRUE(cursor->Close().Succeeded());
    const FfmpegVideoCursorRead closed = cursor->ReadNextFrame();
    // A closed cursor answers with an error, not with the end flag, so a read loop has to test the
    // result as well as endOfStream.
    EXPECT_EQ(closed.result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(closed.frame.failureKind, 1u);
    EXPECT_EQ(cursor->SeekToSeconds(0).code, MediaErrorCode::InvalidArgument);
}

TEST(FfmpegVideoCursorTest, OriginsDescribeFilesAndStampMediaTime)
{
    const Orvex::Native::Core::MediaFrameOrigin missing = DescribeFileOrigin("/nonexistent/file");
    EXPECT_TRUE(missing.MediaKey.empty());
    EXPECT_FALSE(missing.HasMediaTime);
    EXPECT_EQ(missing.FrameIndex, -1);

    const fs::path clip = TestClip();
    // The extra "." gives another spelling of the same path. The key must come out equal to the
    // plain one, or one file would appear under two identities.
    const Orvex::Native::Core::MediaFrameOrigin origin = DescribeFileOrigin(clip.parent_path() / "." / clip.filename());
    EXPECT_EQ(origin.MediaKey, clip.wstring());
    EXPECT_TRUE(origin.HasMediaTime);

    FfmpegDecodedVideoFrame frame;
    // Value 3 in a timebase of 1/30 is 0.1 seconds, hence the 100000000 nanoseconds expected
    // below.
    frame.presentationTime = {32, 0, 3, 1, 30, 0, 0};
    PreserveOriginalMediaTime(frame, origin);
    EXPECT_TRUE(frame.origin.HasMediaTime);
    EXPECT_EQ(frame.origin.MediaTimeNanoseconds, 100000000);

    // A zero denominator gives no usable time. The frame still holds the time from the previous
    // call, so this also shows that the flag is cleared and not just left unset.
    frame.presentationTime.timebaseDenominator = 0;
    PreserveOriginalMediaTime(frame, origin);
    EXPECT_FALSE(frame.origin.HasMediaTime);
    // The largest 64-bit number of seconds does not fit in nanoseconds, so the time is dropped and
    // not wrapped around.
    frame.presentationTime = {32, 0, std::numeric_limits<std::int64_t>::max(), 1, 1, 0, 0};
    PreserveOriginalMediaTime(frame, origin);
    EXPECT_FALSE(frame.origin.HasMediaTime);
    // The time itself is valid now, but the origin has no media time, and the frame must not claim
    // one on its own.
    frame.presentationTime = {32, 0, 1, 1, 1, 0, 0};
    PreserveOriginalMediaTime(frame, missing);
    EXPECT_FALSE(frame.origin.HasMediaTime);
}

} // namespace
