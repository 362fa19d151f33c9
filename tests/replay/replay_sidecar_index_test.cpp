/*
 * Appends replay sidecar records through the writer and decodes the resulting files byte by byte
 * with a separate reader, so the stored layout is checked independently of the library's own
 * reader. Times go in as nanoseconds and are stored in units of 100 ns, one 20-byte record per
 * append. Records can wait in the writer's buffer, so the tests destroy or close it before they
 * read back what was appended. The last test goes the other way and gives hand-made files to the
 * library's reader.
 */
#include "runtime/replay/ReplaySidecarIndex.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace Orvex::Native::Replay
{
namespace
{

// Decoded form of one record. With alignment padding this struct usually takes 24 bytes while a
// stored record has 20, so the fields are assembled one by one instead of being copied from the
// file.
struct Record
{
    std::uint64_t offset_100ns;
    std::int64_t reserved;
    std::int32_t payload;
};

std::vector<Record> ReadRecords(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A failed check here does not stop the function; the loop then leaves out the incomplete
    // tail. A file that cannot be opened reads as no bytes and gives no records.
    EXPECT_EQ(bytes.size() % 20, 0u);
    std::vector<Record> records;
    for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20)
    {
        // The step through unsigned char keeps a byte such as 0xA0 from being sign-extended where
        // char is signed, which would set the higher bits too.
        const auto byte = [&](std::size_t i)
        { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])); };
        Record record{};
        for (std::size_t i = 0; i < 8; ++i)
        {
            // Low byte first: A0 86 01 followed by five zero bytes gives 0x186A0, which is 100000.
            record.offset_100ns |= byte(i) << (8 * i);
            record.reserved |= static_cast<std::int64_t>(byte(8 + i) << (8 * i));
        }
        std::uint32_t payload = 0;
        for (std::size_t i = 0; i < 4; ++i)
        {
            payload |= static_cast<std::uint32_t>(byte(16 + i) << (8 * i));
        }
        record.payload = static_cast<std::int32_t>(payload);
        records.push_back(record);
    }
    return records;
}

class ReplaySidecarIndex : public ::testing::Test
{
protected:
    std::filesystem::path Segment() const { return folder_.Path() / "stream-20260101-120000-000-1.mp4"; }
    Tests::TemporaryFolder folder_;
};

TEST_F(ReplaySidecarIndex, IndexesLieBesideTheSegmentWithItsExtension)
{
    EXPECT_EQ(ReplayVideoIndexPath(Segment()).filename(), "stream-20260101-120000-000-1.mp4.vdata");
    EXPECT_EQ(ReplayAudioIndexPath(Segment()).filename(), "stream-20260101-120000-000-1.mp4.adata");
    // An empty segment path gives a null pointer instead of a writer.
    EXPECT_EQ(ReplayBufferSidecarIndexWriter::Open({}), nullptr);
}

TEST_F(ReplaySidecarIndex, VideoOffsetsAreHundredsOfNanoseconds)
{
    {
        const auto writer = ReplayBufferSidecarIndexWriter::Open(Segment());
        ASSERT_NE(writer, nullptr);
        // Division by 100 drops the remainder: 99 gives 0, 150 gives 1 and 16,666,667 gives
        // 166,666. The negative time must end as 0 and not wrap to a huge unsigned offset.
        for (const std::int64_t time : {0ll, -5ll, 99ll, 150ll, 16'666'667ll, 2 * 16'666'667ll})
        {
            writer->AppendVideo(time);
        }
    }
    // The writer was destroyed at the end of the block above, which puts its six buffered records
    // on disk.
    const std::vector<Record> records = ReadRecords(ReplayVideoIndexPath(Segment()));
    ASSERT_EQ(records.size(), 6u);
    const std::uint64_t expected[] = {0, 0, 0, 1, 166666, 333333};
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].offset_100ns, expected[i]) << i;
        EXPECT_EQ(records[i].reserved, 0);
        EXPECT_EQ(records[i].payload, 0);
    }
    EXPECT_TRUE(ReadRecords(ReplayAudioIndexPath(Segment())).empty());
}

TEST_F(ReplaySidecarIndex, AudioRecordsCarryTheirPayloadSize)
{
    {
        const auto writer = ReplayBufferSidecarIndexWriter::Open(Segment());
        ASSERT_NE(writer, nullptr);
        writer->AppendAudio(0, 480 * 2 * 4);
        // 480 * 1,000,000,000 / 48,000 is 10,000,000 ns, stored as 100,000 units.
        writer->AppendAudio(480ll * 1'000'000'000 / 48'000, 3840);
        // This size does not fit the signed 32-bit field and is stored as its maximum, 2147483647.
        writer->AppendAudio(20'000'000, 4'000'000'000u);
    }
    const std::vector<Record> records = ReadRecords(ReplayAudioIndexPath(Segment()));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].payload, 3840);
    EXPECT_EQ(records[1].offset_100ns, 100000u);
    EXPECT_EQ(records[2].payload, 2147483647);
}

TEST_F(ReplaySidecarIndex, OpeningAgainStartsEmptyAndEveryThirtiethAppendFlushes)
{
    {
        const auto first = ReplayBufferSidecarIndexWriter::Open(Segment());
        first->AppendVideo(100);
    }
    const auto writer = ReplayBufferSidecarIndexWriter::Open(Segment());
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(std::filesystem::file_size(ReplayVideoIndexPath(Segment())), 0u);
    for (int i = 0; i < 29; ++i)
    {
        writer->AppendVideo(i * 100);
    }
    // The two kinds are counted apart: with a shared count this would be the thirtieth append and
    // would flush the video file.
    writer->AppendAudio(0, 8);
    EXPECT_EQ(std::filesystem::file_size(ReplayVideoIndexPath(Segment())), 0u);
    writer->AppendVideo(2900);
    EXPECT_EQ(std::filesystem::file_size(ReplayVideoIndexPath(Segment())), 30u * 20u);
    EXPECT_EQ(std::filesystem::file_size(ReplayAudioIndexPath(Segment())), 0u);

    writer->CloseNoThrow();
    EXPECT_EQ(std::filesystem::file_size(ReplayAudioIndexPath(Segment())), 20u);
    // An append after closing is dropped and a second close does no harm, so the size stays at 600
    // bytes.
    writer->AppendVideo(3000);
    writer->CloseNoThrow();
    EXPECT_EQ(std::filesystem::file_size(ReplayVideoIndexPath(Segment())), 30u * 20u);

    ReplayBufferSidecarIndexWriter::DeleteIndexes(Segment());
    EXPECT_FALSE(std::filesystem::exists(ReplayVideoIndexPath(Segment())));
    EXPECT_FALSE(std::filesystem::exists(ReplayAudioIndexPath(Segment())));
}

TEST_F(ReplaySidecarIndex, AWriterThatCannotOpenIsEmpty)
{
    EXPECT_EQ(ReplayBufferSidecarIndexWriter::Open(folder_.Path() / "missing-folder" / "s.avi"), nullptr);
}

TEST_F(ReplaySidecarIndex, ReadingChecksSizeAndRecords)
{
    const std::filesystem::path index = folder_.Path() / "s.avi.vdata";
    const auto write = [&](std::size_t bytes, std::uint64_t last_offset)
    {
        std::string content(bytes, '\0');
        // Without this guard, bytes - 20 would wrap around for the empty file.
        if (bytes >= 20)
        {
            std::memcpy(content.data() + bytes - 20, &last_offset, 8);
        }
        // The temporary stream closes at the end of the statement, so the content is complete
        // before the reader opens it.
        std::ofstream(index, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    };
    write(60, 333333);
    ReplaySidecarIndexSummary summary = ReadReplaySidecarIndex(index, true);
    ASSERT_TRUE(summary.result.Succeeded());
    EXPECT_EQ(summary.record_count, 3u);
    EXPECT_EQ(summary.last_offset_ns, 33333300);

    struct Case
    {
        std::size_t bytes;
        std::uint64_t last;
        bool video;
        bool valid;
    };
    // A size that is not a multiple of 20 is refused, and an empty index is valid for audio but
    // not for video. The last two offsets lie on either side of the signed 64-bit limit once
    // multiplied by 100: 9223372036854775800 fits, 9223372036854775900 does not.
    const Case cases[] = {{59, 0, true, false},
                          {0, 0, true, false},
                          {0, 0, false, true},
                          {40, 92233720368547758ull, true, true},
                          {40, 92233720368547759ull, true, false}};
    for (const Case& entry : cases)
    {
        write(entry.bytes, entry.last);
        summary = ReadReplaySidecarIndex(index, entry.video);
        EXPECT_EQ(summary.result.Succeeded(), entry.valid) << entry.bytes << " " << entry.last;
    }
    EXPECT_EQ(ReadReplaySidecarIndex(folder_.Path() / "none.vdata", true).result.message,
              L"Replay session video index is incomplete.");
    EXPECT_FALSE(ReadReplaySidecarIndex(folder_.Path(), true).result.Succeeded());
}

} // namespace
} // namespace Orvex::Native::Replay
