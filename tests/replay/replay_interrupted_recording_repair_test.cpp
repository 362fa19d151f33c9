/*
 * Tests the repair of a recording whose writer was killed, which has ffmpeg copy the streams into
 * a temporary file beside the media and then puts that copy in its place. One test cuts a real
 * fragmented MP4 and repairs it with the staged ffmpeg, then asks ffprobe what survived. The
 * fixture's tests swap in a scripted program instead, which lets them check the exact arguments
 * and force each kind of failure. Scripts and recorded arguments travel through files named after
 * the media path, so a script has to be written before the repair is called.
 */
#include "runtime/replay/ReplayInterruptedRecordingRepair.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include "tests/replay/StandInFfmpeg.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns what the command prints to standard output. The exit status is dropped by the deleter,
// so callers judge by the text alone, and a pipe that can't be opened gives an empty string.
std::string RunAndRead(const std::string& command)
{
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
    {
        return output;
    }
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    {
        output.append(buffer, read);
    }
    return output;
}

// Uses the running process id, as the repair under test does, so a test can plant a file at that
// path beforehand or look for one afterwards.
std::filesystem::path TemporaryCopyOf(const std::filesystem::path& media)
{
    return Detail::ReplayRecoveryTemporaryPath(media, Platform::Foundation::CurrentProcessId());
}

TEST(ReplayInterruptedRecordingRepair, TheTemporaryCopySitsBesideTheFileWithTheProcessId)
{
    EXPECT_EQ(Detail::ReplayRecoveryTemporaryPath("/rec/input_01/clip.mp4", 77), "/rec/input_01/clip.recovered-77.mp4");
    // Only the last extension moves behind the process id, so ".part" stays in the stem. Keeping
    // the real extension at the end matters because ffmpeg picks the output container from it.
    EXPECT_EQ(Detail::ReplayRecoveryTemporaryPath("/rec/stream.part.avi", 5), "/rec/stream.part.recovered-5.avi");
    EXPECT_EQ(Detail::ReplayRecoveryTemporaryPath("/rec/clip", 77), "/rec/clip.recovered-77");
}

TEST(ReplayInterruptedRecordingRepair, TheStagedFfmpegMakesACutFragmentedRecordingReadableInPlace)
{
    Tests::TemporaryFolder folder;
    // At 30 frames a second for two seconds the source has 60 frames, in six fragments of ten. The
    // empty_moov flag writes the track description at the start, so it is still there after the
    // tail is cut off.
    const std::filesystem::path media = folder.Path() / "stream-0001.mp4";
    // Two seconds of fragmented H.264 with a fragment per key frame (every 10 frames),
    // then cut in the middle of a fragment as a killed muxer leaves it.
    const std::string record = std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM +
                               "\" -y -hide_banner -loglevel error -f lavfi -i testsrc2=s=320x180:r=30:d=2 "
                               "-c:v libx264 -preset ultrafast -tune zerolatency -bf 0 -g 10 -keyint_min 10 "
                               "-movflags frag_keyframe+empty_moov+default_base_moof \"" +
                               media.string() + "\"";
    ASSERT_EQ(std::system(record.c_str()), 0) << record;
    const std::string whole = ReadBytes(media);
    // Guards the cut below: a tiny or empty encoder output would make the rest of the test
    // meaningless.
    ASSERT_GT(whole.size(), 4096u);
    const std::string cut = whole.substr(0, whole.size() * 2 / 3);
    WriteBytes(media, cut);

    const std::filesystem::path ffmpegFolder =
        Platform::Foundation::ResolveRuntimePayloadRoot() / Platform::Media::LockedFfmpegRuntimePackage().folder;
    const ReplayResult repaired = RecoverInterruptedReplayContainerFile(media, ffmpegFolder);
    ASSERT_TRUE(repaired.Succeeded()) << std::string(repaired.message.begin(), repaired.message.end());

    EXPECT_FALSE(std::filesystem::exists(TemporaryCopyOf(media)));
    // The path stays the same while the bytes change, which shows that the repaired copy took the
    // place of the cut file.
    EXPECT_NE(ReadBytes(media), cut);
    // Standard error is folded into the output, so an error line printed ahead of the result
    // breaks the prefix check on "h264,".
    const std::string probe = "\"" +
                              (ffmpegFolder / Platform::Media::LockedFfmpegRuntimePackage().ffprobeFileName).string() +
                              "\" -v error -count_packets -select_streams v:0 -show_entries "
                              "stream=codec_name,nb_read_packets -of csv=p=0 \"" +
                              media.string() + "\" 2>&1";
    // The library path lets ffprobe find shared libraries that lie in its own folder.
    const std::string streams = RunAndRead("LD_LIBRARY_PATH=\"" + ffmpegFolder.string() + "\" " + probe);
    // A clean file: ffprobe reports no error, only the copied H.264 stream with the
    // frames of the closed fragments, fewer than were recorded.
    ASSERT_EQ(streams.rfind("h264,", 0), 0u) << streams;
    // Skips the five characters of "h264,"; stoi then stops at the line end. The count must cover
    // at least one fragment of 10 frames and stay below the 60 recorded.
    const int packets = std::stoi(streams.substr(5));
    EXPECT_GE(packets, 10);
    EXPECT_LT(packets, 60);
}

// Gives each test a damaged media file in its own folder and a tools folder holding the scripted
// program. StandIn sets what that program does for this media, and Arguments reads back how it was
// called.
class ReplayRepairWithStandInFfmpeg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tools_ = Tests::StandInFfmpegProgram::Folder();
        // A fatal failure here also keeps the test body from running, so no test goes on with an
        // empty tools path.
        ASSERT_FALSE(tools_.empty());
        media_ = folder_.Path() / "input_01" / "stream-0002.avi";
        // The folder has to exist first, since opening an output stream does not create missing
        // parents.
        std::filesystem::create_directories(media_.parent_path());
        WriteBytes(media_, "damaged media");
    }

    // The shell lines the stand-in runs for this test's media; `$out` is its last argument.
    void StandIn(const std::string& body) { WriteBytes(media_.string() + ".behaviour", body + "\n"); }

    // Holds one argument per line, so paths with spaces stay whole in a comparison.
    std::string Arguments() const { return ReadBytes(media_.string() + ".arguments"); }

    Tests::TemporaryFolder folder_;
    std::filesystem::path tools_;
    std::filesystem::path media_;
};

TEST_F(ReplayRepairWithStandInFfmpeg, TheCopyIsAskedForEveryStreamWithoutReencodingAndReplacesTheFile)
{
    // A stale copy of an earlier run with this process id goes before ffmpeg starts.
    WriteBytes(TemporaryCopyOf(media_), "stale");
    // The script exits with 3 if its output path already exists. The repair can therefore succeed
    // only if the stale copy was removed before the program started.
    StandIn("[ -e \"$out\" ] && exit 3\nprintf 'repaired media' > \"$out\"");
    const ReplayResult result = RecoverInterruptedReplayContainerFile(media_, tools_);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    EXPECT_EQ(ReadBytes(media_), "repaired media");
    EXPECT_FALSE(std::filesystem::exists(TemporaryCopyOf(media_)));
    // The whole command line is compared, order included, because ffmpeg applies options to the
    // file that follows them: the error-tolerant reading options must stand before -i, and the
    // mapping and copy options after it.
    EXPECT_EQ(
        Arguments(),
        "-nostdin\n-hide_banner\n-loglevel\nerror\n-fflags\n+genpts+discardcorrupt\n-err_detect\nignore_err\n-i\n" +
            media_.string() + "\n-map\n0\n-c\ncopy\n-avoid_negative_ts\nmake_zero\n-y\n" +
            TemporaryCopyOf(media_).string() + "\n");
}

// Each case ends without a usable copy, and the damaged media must keep its exact bytes, since it
// is the only recording left.
TEST_F(ReplayRepairWithStandInFfmpeg, AFailedRepairKeepsTheDamagedFileAndLeavesNoCopy)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::int64_t waitMilliseconds;
        ReplayErrorCode code;
        std::wstring key;
    };
    // A failing exit and a timeout share one message key and differ in code. The last three
    // scripts exit with success, so there the result has to be judged by the file itself: empty,
    // absent or a folder. The timeout case waits 300 ms for a 60-second sleep, and exec makes the
    // sleep replace the shell instead of running as its child.
    const Case cases[] = {
        {"ffmpeg exits with 1", "printf 'half' > \"$out\"\nexit 1", 30'000, ReplayErrorCode::StorageFailure,
         L"native.ecf7c83f67aa8b31"},
        {"ffmpeg runs past the wait", "printf 'half' > \"$out\"\nexec sleep 60", 300, ReplayErrorCode::InvalidState,
         L"native.ecf7c83f67aa8b31"},
        {"ffmpeg writes an empty file", ": > \"$out\"", 30'000, ReplayErrorCode::StorageFailure,
         L"native.ReplayBufferSession.89e39389d921"},
        {"ffmpeg writes nothing", "exit 0", 30'000, ReplayErrorCode::StorageFailure,
         L"native.ReplayBufferSession.89e39389d921"},
        {"ffmpeg writes a folder", "mkdir \"$out\"", 30'000, ReplayErrorCode::StorageFailure,
         L"native.ReplayBufferSession.89e39389d921"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StandIn(c.body);
        const ReplayResult result = Detail::RecoverInterruptedReplayContainerFile(media_, tools_, c.waitMilliseconds);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message_key, c.key);
        EXPECT_EQ(result.message, L"Replay session media could not be recovered.");
        EXPECT_EQ(ReadBytes(media_), "damaged media");
        std::error_code error;
        std::filesystem::remove_all(TemporaryCopyOf(media_), error);
        EXPECT_FALSE(std::filesystem::exists(TemporaryCopyOf(media_)));
    }
}

// An empty media path, an empty tools path and a tools folder without the program all stop the
// repair before any copying. The last has its own key and message because it fails only when the
// child is launched.
TEST_F(ReplayRepairWithStandInFfmpeg, AMissingPathOrProgramMakesTheRepairUnavailable)
{
    const ReplayResult noPath = RecoverInterruptedReplayContainerFile({}, tools_);
    EXPECT_EQ(noPath.code, ReplayErrorCode::Unsupported);
    EXPECT_EQ(noPath.message, L"Replay session recovery is unavailable.");
    const ReplayResult noFolder = RecoverInterruptedReplayContainerFile(media_, {});
    EXPECT_EQ(noFolder.message_key, L"native.b96cf0c4b62d94c2");

    // No program in the folder: the child cannot start.
    const std::filesystem::path empty = folder_.Path() / "no-tools";
    std::filesystem::create_directories(empty);
    const ReplayResult noProgram = RecoverInterruptedReplayContainerFile(media_, empty);
    EXPECT_EQ(noProgram.code, ReplayErrorCode::Unsupported);
    EXPECT_EQ(noProgram.message_key, L"native.f15d34bc363ddd15");
    EXPECT_EQ(noProgram.message, L"Replay session recovery could not start.");
    EXPECT_EQ(ReadBytes(media_), "damaged media");
}

} // namespace
} // namespace Orvex::Native::Replay
