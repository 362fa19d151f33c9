/*
 * Checks how a mark becomes an ffmpeg command line and how that command is run. The table tests
 * compare argument lists, time texts, progress reports and time limits with expected values and
 * start no process. The MarkProcessingRunTest cases start real processes, most of them the
 * system's ffmpeg with the built arguments, and look at the files, messages and reports that come
 * back. Progress is passed as a base and a span, so that several runs can share one scale of 0 to
 * 100.
 */
#include "runtime/session/MarkProcessingCommands.h"

#include "tests/output_marking_session/MarkProcessingSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Arguments = std::vector<std::wstring>;

// The start of the expected commands. "-progress pipe:2" writes key=value lines to standard error,
// where the runner reads them, and "-nostats" keeps ffmpeg's own status line out of that stream.
// "-n" makes ffmpeg refuse an existing output, which the repeated run in
// AKeepRunsFfmpegAndReportsItsStage depends on.
const Arguments kPrefix = {L"-hide_banner", L"-nostdin", L"-nostats", L"-v", L"error", L"-progress", L"pipe:2", L"-n"};
// Streams are copied, not encoded again, so a video cut can only begin cleanly at a key frame.
// "-map 0" takes the input's streams beyond ffmpeg's default choice, and "make_zero" shifts the
// timestamps so that a piece cut from the middle starts at zero.
const Arguments kCopy = {L"-map", L"0", L"-map_metadata", L"0", L"-c", L"copy", L"-avoid_negative_ts", L"make_zero"};

Arguments Join(std::initializer_list<Arguments> parts)
{
    Arguments joined;
    for (const Arguments& part : parts)
    {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

using Testing::Reports;

// A keep gives its length, not its end: marks at 12.5 and 20 become "-ss 12.5" and "-t 7.5". A
// trim from 0 to 20 starts reading at 20, and a trim from 50 to the end at 60 stops after 50. A
// trim from 20 to 30 leaves two pieces, which one run cannot write, so the list is empty.
TEST(MarkProcessingCommandsTest, OneRunKeepsOrTrimsAtAnEndAndTheRestNeedsTwoSegments)
{
    const struct
    {
        const char* name;
        std::uint32_t kind;
        double in;
        double out;
        // Zero means the length is unknown. A keep needs only its two marks, but a trim from 50 to
        // 60 cannot be told to reach the end, so it gives no arguments.
        double duration;
        // The extension decides whether "-movflags +faststart" is added: .mov and .m4v get it, in
        // capitals too, while .mkv and .webm do not.
        const char* target;
        Arguments expected;
    } cases[] = {
        {"keep", kVideoMarkKeep, 12.5, 20, 60, "/r/b.mov",
         Join({kPrefix,
               {L"-ss", L"12.5", L"-i", L"/r/a.mov", L"-t", L"7.5"},
               kCopy,
               {L"-movflags", L"+faststart", L"/r/b.mov"}})},
        {"keep from the start", kVideoMarkKeep, 0, 7.5, 0, "/r/b.MOV",
         Join({kPrefix,
               {L"-ss", L"0.0", L"-i", L"/r/a.mov", L"-t", L"7.5"},
               kCopy,
               {L"-movflags", L"+faststart", L"/r/b.MOV"}})},
        {"trim the head", kVideoMarkTrim, 0, 20, 60, "/r/b.mkv",
         Join({kPrefix, {L"-ss", L"20.0", L"-i", L"/r/a.mov"}, kCopy, {L"/r/b.mkv"}})},
        {"trim the tail", kVideoMarkTrim, 50, 60, 60, "/r/b.webm",
         Join({kPrefix, {L"-i", L"/r/a.mov", L"-t", L"50.0"}, kCopy, {L"/r/b.webm"}})},
        {"trim inside", kVideoMarkTrim, 20, 30, 60, "/r/b.mov", {}},
        {"trim of unknown length", kVideoMarkTrim, 50, 60, 0, "/r/b.mov", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildVideoMarkProcessingArguments("/r/a.mov", c.target, c.kind, c.in, c.out, c.duration), c.expected);
    }
    // The concat demuxer refuses absolute paths in a list unless "-safe 0" is given, and the lists
    // written for joining hold absolute paths.
    EXPECT_EQ(BuildVideoMarkConcatCopyArguments("/x/list.txt", "/x/out.m4v"),
              Join({kPrefix,
                    {L"-f", L"concat", L"-safe", L"0", L"-i", L"/x/list.txt"},
                    kCopy,
                    {L"-movflags", L"+faststart", L"/x/out.m4v"}}));
}

// The rows fit six decimals with the trailing zeros dropped and one digit kept after the point:
// 1234.5678901 becomes 1234.567890 and then 1234.56789, while 0.0000004 ends as 0.0.
TEST(MarkProcessingCommandsTest, SecondsAreWrittenWithoutTrailingZeros)
{
    const struct
    {
        double seconds;
        const wchar_t* text;
    } cases[] = {{12.5, L"12.5"}, {20, L"20.0"}, {1234.5678901, L"1234.56789"}, {0.0000004, L"0.0"}, {0, L"0.0"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(SecondsArgument(c.seconds), c.text) << c.seconds;
    }
}

// A report is base plus span times the finished fraction: 5 of 10 seconds in a stage of 35 from 35
// gives 35 + 17.5 = 52.5. Time past the expected length is capped at the stage's end, so 25 of 10
// seconds reports 100.
TEST(MarkProcessingCommandsTest, ProgressLinesReportWithinTheirStage)
{
    const struct
    {
        // Both out_time_us and out_time_ms count microseconds in ffmpeg's output, so the same
        // number gives the same report. A line may end in a line feed, in a carriage return and
        // line feed, or in neither.
        const char* line;
        // Seconds of output the run should make. With zero there is no fraction to work out, so a
        // time line reports nothing.
        double expected;
        double base;
        double span;
        // Empty when the line must be passed over without a report: a value that is missing, "N/A"
        // or negative, or a key that carries no time.
        std::vector<double> reports;
    } cases[] = {
        {"out_time_us=5000000\n", 10, 35, 35, {52.5}},
        {"out_time_ms=5000000\r\n", 10, 35, 35, {52.5}},
        {"out_time=00:00:05.000000", 10, 35, 35, {52.5}},
        {"out_time_us=N/A", 10, 35, 35, {}},
        {"out_time_us=", 10, 35, 35, {}},
        {"progress=continue", 10, 35, 35, {}},
        {"progress=end", 10, 35, 35, {70}},
        {"out_time=00:00:25.000000", 10, 0, 100, {100}},
        {"out_time=00:-1:05.0", 10, 0, 100, {}},
        {"out_time_us=5000000", 0, 0, 100, {}},
        {"frame=12", 10, 0, 100, {}},
        {"no separator", 10, 0, 100, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        Reports reports;
        ConsumeFfmpegProgressLine(c.line, c.expected, c.base, c.span, &Reports::Record, &reports, L"Cutting");
        EXPECT_EQ(reports.percents, c.reports);
    }
    // Without a callback nothing happens.
    ConsumeFfmpegProgressLine("progress=end", 10, 0, 100, nullptr, nullptr, L"Cutting");
}

// The limit is four seconds per second of output plus 30, held between one minute and thirty. Ten
// seconds give 40 + 30 = 70 s, five give 50 and are raised to 60, and 442.5 give exactly 1,800.
// NaN and infinity get the lower bound, so a broken length cannot buy the longest wait.
TEST(MarkProcessingCommandsTest, ARunMayTakeFourSecondsPerSecondOfOutputWithinBounds)
{
    const struct
    {
        double expected;
        std::int64_t milliseconds;
    } cases[] = {{10, 70'000},
                 {5, 60'000},
                 {442.5, 1'800'000},
                 {1e9, 1'800'000},
                 {0.001, 60'000},
                 {0, 60'000},
                 {std::numeric_limits<double>::quiet_NaN(), 60'000},
                 {std::numeric_limits<double>::infinity(), 60'000}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(VideoMarkProcessingTimeoutMilliseconds(c.expected), c.milliseconds) << c.expected;
    }
}

class MarkProcessingRunTest : public testing::Test
{
protected:
    // The space and the apostrophe are there on purpose: they show that paths survive the argument
    // list and the quoting of the concat list. The folder does not exist until MakeClip creates
    // it.
    std::filesystem::path Folder() const { return folder_.Path() / "Today's clips"; }

    // A key frame every second lets a copied cut begin exactly at the whole seconds the tests use.
    void MakeClip(const std::filesystem::path& path, int seconds) { Testing::MakeTestClip(path, seconds, 1); }

    Tests::TemporaryFolder folder_;
};

TEST_F(MarkProcessingRunTest, AKeepRunsFfmpegAndReportsItsStage)
{
    const std::filesystem::path source = Folder() / "Show 1.mov";
    MakeClip(source, 4);
    const std::filesystem::path target = Folder() / "kept.mov";
    Reports reports;
    // The 2.0 is the output's expected length, from 1 to 3 seconds, and the stage runs from 35 to
    // 35 + 35 = 70.
    const RuntimeResult result = RunLockedFfmpegProcess(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(),
                                                        BuildVideoMarkProcessingArguments(source, target, 1, 1, 3, 4),
                                                        2.0, 35, 35, &Reports::Record, &reports, L"Keeping");
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    EXPECT_GT(std::filesystem::file_size(target), 0u);
    // One report opens the stage at its base and one closes it at its end; how many ffmpeg adds
    // between them depends on its speed.
    ASSERT_GE(reports.percents.size(), 2u);
    EXPECT_EQ(reports.percents.front(), 35);
    EXPECT_EQ(reports.percents.back(), 70);
    for (const double percent : reports.percents)
    {
        EXPECT_GE(percent, 35);
        EXPECT_LE(percent, 70);
    }
    EXPECT_EQ(reports.texts.back(), u"Keeping");

    // The output exists now and is never overwritten.
    const RuntimeResult again = RunLockedFfmpegProcess(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(),
                                                       BuildVideoMarkProcessingArguments(source, target, 1, 1, 3, 4),
                                                       2.0, 0, 100, nullptr, nullptr, L"Keeping");
    EXPECT_EQ(again.code, RuntimeCode::Failed);
    EXPECT_EQ(again.message, L"Video processing failed.");
}

TEST_F(MarkProcessingRunTest, TwoSegmentsJoinThroughAListWithQuotedPaths)
{
    const std::filesystem::path source = Folder() / "Show 1.mov";
    MakeClip(source, 4);
    const std::filesystem::path before = Folder() / "before-mark.mov";
    const std::filesystem::path after = Folder() / "after-mark.mov";
    // What is left of a four-second clip when 1 to 3 is taken out: one second from 0 and one
    // second from 3.
    for (const auto& [segment, start, length] : {std::tuple{before, 0.0, 1.0}, std::tuple{after, 3.0, 1.0}})
    {
        ASSERT_TRUE(
            RunLockedFfmpegProcess(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(),
                                   BuildVideoMarkSegmentCopyArguments(source, segment, true, start, true, length),
                                   length, 0, 100, nullptr, nullptr, L"")
                .Succeeded());
    }
    const std::filesystem::path list = Folder() / "list.txt";
    ASSERT_TRUE(WriteFfmpegConcatList(list, before, after).Succeeded());
    std::ifstream file(list, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    const std::string folder = Folder().string();
    // Inside single quotes an apostrophe is written by closing the quote, escaping it and opening
    // the quote again, so "Today's" becomes "Today'\''s". Only the first apostrophe is replaced
    // here, so the temporary folder's own path must not hold one.
    const std::string quoted = folder.substr(0, folder.find('\'')) + "'\\''" + folder.substr(folder.find('\'') + 1);
    EXPECT_EQ(text,
              "ffconcat version 1.0\nfile '" + quoted + "/before-mark.mov'\nfile '" + quoted + "/after-mark.mov'\n");
    const std::filesystem::path joined = Folder() / "joined.mov";
    ASSERT_TRUE(RunLockedFfmpegProcess(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(),
                                       BuildVideoMarkConcatCopyArguments(list, joined), 2.0, 70, 30, nullptr, nullptr,
                                       L"")
                    .Succeeded());
    EXPECT_GT(std::filesystem::file_size(joined), 0u);
    // The list writer does not create a missing parent folder; it answers with a failure.
    EXPECT_FALSE(WriteFfmpegConcatList(folder_.Path() / "missing" / "list.txt", before, after).Succeeded());
}

TEST_F(MarkProcessingRunTest, ProgressSplitAcrossChunksMakesOneReportAndFailuresAreNamed)
{
    Reports reports;
    // A stand-in writer of progress lines, in two pieces.
    const RuntimeResult split = RunLockedFfmpegProcess(
        "/bin/sh", folder_.Path(),
        {L"-c", L"printf 'out_ti' >&2; sleep 0.2; printf 'me_us=1000000\\nout_time_us=2000000' >&2"}, 4.0, 0, 100,
        &Reports::Record, &reports, L"Cutting");
    ASSERT_TRUE(split.Succeeded());
    // The key cut in two is put together again: 1 of 4 seconds gives 25. The last line has no line
    // end and still counts as 50. The script never writes "progress=end", so 0 and 100 come from
    // the runner, at the start and after a successful exit.
    EXPECT_EQ(reports.percents, (std::vector<double>{0, 25, 50, 100}));

    // A program that cannot be started has its own message, apart from one that started and
    // returned a non-zero code.
    const RuntimeResult missing =
        RunLockedFfmpegProcess(folder_.Path() / "no-ffmpeg", folder_.Path(), {}, 1.0, 0, 100, nullptr, nullptr, L"");
    EXPECT_EQ(missing.message, L"Video processing tools could not start.");
    const RuntimeResult failing =
        RunLockedFfmpegProcess("/bin/sh", folder_.Path(), {L"-c", L"exit 3"}, 1.0, 0, 100, nullptr, nullptr, L"");
    EXPECT_EQ(failing.message, L"Video processing failed.");
}

TEST_F(MarkProcessingRunTest, ARunPastItsTimeOutIsKilledAndTookTooLong)
{
    // A real-time run of ten minutes given two seconds: it is killed with its process
    // group, and what it reported stays below the end of its stage.
    Reports reports;
    const auto started = std::chrono::steady_clock::now();
    const RuntimeResult result = RunLockedFfmpegProcess(
        ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(),
        Join({kPrefix,
              {L"-re", L"-f", L"lavfi", L"-i", L"testsrc=size=160x90:rate=25:duration=600", L"-f", L"null", L"-"}}),
        600, 10, 50, &Reports::Record, &reports, L"Waiting", 2'000);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.code, RuntimeCode::Failed);
    EXPECT_EQ(result.message, L"Video processing took too long.");
    // A wide margin for slow machines, yet well under the 600 seconds an unstopped run would take.
    EXPECT_LT(elapsed, std::chrono::seconds(300));
    ASSERT_FALSE(reports.percents.empty());
    EXPECT_EQ(reports.percents.front(), 10);
    for (const double percent : reports.percents)
    {
        EXPECT_GE(percent, 10);
        // The stage would end at 10 + 50 = 60, which only a finished run may report. About 2 of
        // 600 seconds brings it just above 10.
        EXPECT_LT(percent, 60);
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
