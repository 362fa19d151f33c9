/*
 * Checks how ffmpeg arguments for a segmented recording are appended, how a file extension picks
 * the segment format name, and how a tee target is escaped. Expected argument lists fix both the
 * values and their order.
 */
#include "runtime/output/SegmentArguments.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;
using Arguments = std::vector<std::wstring>;

TEST(SegmentArguments, ChunkedRecordingGroup)
{
    Arguments arguments{L"-i", L"x"};
    AppendSegmentArguments(arguments, 60, "/rec/100%/Show-{chunk}.mp4", L"Mov", true);
    // The path is a printf-style pattern for the segment muxer, so a literal % is doubled and
    // {chunk} becomes %05d.
    EXPECT_EQ(arguments,
              (Arguments{L"-i", L"x", L"-force_key_frames", L"expr:gte(t,n_forced*60)", L"-f", L"segment",
                         L"-segment_time", L"60", L"-segment_start_number", L"1", L"-reset_timestamps", L"1",
                         L"-segment_format", L"Mov", L"-segment_format_options",
                         L"movflags=+frag_keyframe+empty_moov+default_base_moof", L"/rec/100%%/Show-%05d.mp4"}));
    for (const wchar_t* format : {L"mp4a", L"mpegts", L"matroska"})
    {
        Arguments plain;
        AppendSegmentArguments(plain, 300, "/rec/Show-{chunk}.mkv", format, false);
        // Without the two leading arguments, the key frame pair and the movflags pair, the 17
        // values above shrink to 17 - 6 = 11.
        EXPECT_EQ(plain.size(), 11u) << format;
        EXPECT_EQ(plain.front(), L"-f");
        EXPECT_EQ(plain[3], L"300");
    }
}

TEST(SegmentArguments, SegmentFormatsByExtension)
{
    EXPECT_EQ(SegmentFormatForExtension(L".MKV"), L"matroska");
    EXPECT_EQ(SegmentFormatForExtension(L".mpeg"), L"mpeg");
    EXPECT_EQ(SegmentFormatForExtension(L".ts"), L"mpegts");
    EXPECT_EQ(SegmentFormatForExtension(L".raw"), L"");
}

TEST(SegmentArguments, TeeTargetsEscapeQuotesBackslashesAndBars)
{
    EXPECT_EQ(EscapeTeeTarget(L"rtmp://host/app|x'y"), L"rtmp://host/app\\|x\\'y");
    EXPECT_EQ(EscapeTeeTarget(L"C:\\a"), L"C:\\\\a");
    EXPECT_EQ(EscapeTeeTarget(L"plain"), L"plain");
    EXPECT_EQ(EscapeTeeTarget(L""), L"");
}

} // namespace
