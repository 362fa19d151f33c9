// Cutting a repaired segment's indexes back to the frames its file holds.

#include "runtime/replay/ReplayRepairedSegmentIndex.h"
#include "runtime/replay/ReplaySidecarIndex.h"
#include "tests/support/TemporaryFolder.h"

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// Index records with the given offsets (100 ns units), the other fields zero.
void WriteIndex(const std::filesystem::path& path, const std::vector<std::uint64_t>& offsets)
{
    // Truncating matters when a test writes the same path twice: no bytes of the earlier file may
    // stay behind the new records.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (std::uint64_t offset : offsets)
    {
        unsigned char record[kReplaySidecarRecordBytes] = {};
        for (int byte = 0; byte < 8; ++byte)
        {
            // The offset fills the first eight bytes with the lowest byte first. 333,333 is
            // 0x051615, so the record begins 15 16 05 and continues with zeros.
            record[byte] = static_cast<unsigned char>(offset >> (8 * byte));
        }
        out.write(reinterpret_cast<const char*>(record), sizeof(record));
    }
}

std::vector<std::uint64_t> ReadOffsets(const std::filesystem::path& path)
{
    std::vector<std::uint64_t> offsets;
    std::ifstream in(path, std::ios::binary);
    unsigned char record[kReplaySidecarRecordBytes];
    // A partial record at the end makes the read fail and ends the loop, so only whole records are
    // returned. A file that cannot be opened gives an empty list.
    while (in.read(reinterpret_cast<char*>(record), sizeof(record)))
    {
        std::uint64_t offset = 0;
        for (int byte = 7; byte >= 0; --byte)
        {
            // Going from the highest byte down undoes the order in which WriteIndex stored them.
            offset = (offset << 8) | record[byte];
        }
        offsets.push_back(offset);
    }
    return offsets;
}

TEST(ReplayRepairedSegmentIndex, IndexesAreCutBackToTheHeldFramesAndTheirTime)
{
    // 30 fps: a frame every 333,333 units of 100 ns; audio blocks every 213,333.
    const std::vector<std::uint64_t> video{0, 333'333, 666'666, 999'999, 1'333'332};
    const std::vector<std::uint64_t> audio{0, 213'333, 426'666, 639'999, 853'332, 1'066'665, 1'279'998};
    // The held count is the number of frames said to be in the media file. The two kept counts are
    // how many records must remain at the front of each index.
    struct Case
    {
        const char* name;
        std::uint64_t held;
        std::size_t videoKept;
        std::size_t audioKept;
    };
    // Video is cut by count, but audio by time. With one frame held the picture ends at 333,333:
    // the blocks at 0 and 213,333 start before that and stay, while the one at 426,666 goes, which
    // leaves two.
    const Case cases[] = {
        // The last kept frame starts at 666,666 and ends at 999,999: blocks from there on go.
        {"three frames held", 3, 3, 5},
        {"one frame held", 1, 1, 2},
        // A file holding every indexed frame (or more) leaves both indexes as written.
        {"all held", 5, 5, 7},
        {"more held than indexed", 9, 5, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tests::TemporaryFolder folder;
        const std::filesystem::path media = folder.Path() / "stream-1.avi";
        // One byte is enough, because the number of frames is passed in and not read from the
        // file. The paths of both indexes are derived from this one.
        std::ofstream(media) << "x";
        WriteIndex(ReplayVideoIndexPath(media), video);
        WriteIndex(ReplayAudioIndexPath(media), audio);
        // The last argument is the length of a frame in nanoseconds: 33,333,333 ns are 333,333
        // units of the index. It is needed because a record gives the start of the last frame but
        // not its end.
        const ReplayResult trimmed = TrimReplaySegmentIndexes(media, c.held, 33'333'333);
        ASSERT_TRUE(trimmed.Succeeded());
        EXPECT_EQ(ReadOffsets(ReplayVideoIndexPath(media)),
                  std::vector<std::uint64_t>(video.begin(), video.begin() + c.videoKept));
        EXPECT_EQ(ReadOffsets(ReplayAudioIndexPath(media)),
                  std::vector<std::uint64_t>(audio.begin(), audio.begin() + c.audioKept));
    }
}

TEST(ReplayRepairedSegmentIndex, AMissingOrTornVideoIndexIsRefusedAndAMissingAudioIndexIsFine)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path media = folder.Path() / "stream-1.avi";
    std::ofstream(media) << "x";
    // No index has been written at this point, so this is the case of the missing file.
    EXPECT_EQ(TrimReplaySegmentIndexes(media, 1, 33'333'333).message, L"Replay session video index is incomplete.");

    // Thirty bytes stand for an index that was cut off inside a record. It is refused with the
    // same message as a missing one.
    std::ofstream(ReplayVideoIndexPath(media), std::ios::binary) << std::string(30, '\0');
    EXPECT_EQ(TrimReplaySegmentIndexes(media, 1, 33'333'333).message, L"Replay session video index is incomplete.");

    // This replaces the torn file with two whole records. There is still no audio index, and that
    // must not stop the video index from being cut.
    WriteIndex(ReplayVideoIndexPath(media), {0, 333'333});
    ASSERT_TRUE(TrimReplaySegmentIndexes(media, 1, 33'333'333).Succeeded());
    EXPECT_EQ(ReadOffsets(ReplayVideoIndexPath(media)), std::vector<std::uint64_t>{0});
    // Trimming must not create an audio index where there was none.
    EXPECT_FALSE(std::filesystem::exists(ReplayAudioIndexPath(media)));
}

TEST(ReplayRepairedSegmentIndex, TheVideoPacketsOfAFileAreCountedAndAFileThatIsNoMediaFails)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path media = folder.Path() / "stream-1.avi";
    // 37 pictures beside a sound track, so that packets of another stream are interleaved.
    const std::string record = std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM +
                               "\" -y -hide_banner -loglevel error -f lavfi -i testsrc2=s=160x90:r=30 "
                               "-f lavfi -i sine=frequency=440:sample_rate=48000 -frames:v 37 -t 1.2333 "
                               "-c:v libx264 -preset ultrafast -bf 0 -g 30 -c:a pcm_f32le \"" +
                               media.string() + "\"";
    // The command has to succeed before anything can be counted. 37 frames at 30 fps last 1.2333
    // s, and the time limit also ends the sine source, which has no end of its own. The paths are
    // quoted because they may contain spaces.
    ASSERT_EQ(std::system(record.c_str()), 0) << record;
    // Counting uses the FFmpeg from the runtime payload, not the program that made the file, so
    // this test needs both.
    const std::filesystem::path ffmpegFolder =
        Platform::Foundation::ResolveRuntimePayloadRoot() / Platform::Media::LockedFfmpegRuntimePackage().folder;

    const ReplayMediaVideoPacketCount counted = CountReplayMediaVideoPackets(media, ffmpegFolder);
    ASSERT_TRUE(counted.result.Succeeded())
        << std::string(counted.result.message.begin(), counted.result.message.end());
    EXPECT_EQ(counted.packets, 37u);

    // The name ends in .avi like a real segment, so the failure has to come from the content.
    const std::filesystem::path text = folder.Path() / "notes.avi";
    std::ofstream(text) << "not a recording";
    EXPECT_TRUE(CountReplayMediaVideoPackets(text, ffmpegFolder).result.Failed());
}

} // namespace
} // namespace Orvex::Native::Replay
