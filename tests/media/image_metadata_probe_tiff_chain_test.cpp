// The TIFF directory chain of the image probe against chains that loop back, overlap
// or end early: each is judged in a number of steps the file's size bounds.

#include "runtime/media/sources/ImageMetadataProbe.h"

#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources;
using Orvex::Tests::Media::ScratchFolder;

using Bytes = std::vector<unsigned char>;

struct Entry
{
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0;
};

void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 2)
    {
        b.resize(at + 2);
    }
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A little-endian TIFF header whose first directory is at 8.
Bytes Header()
{
    Bytes b = {'I', 'I', 0x2A, 0x00};
    Put32(b, 4, 8);
    return b;
}

// Writes one directory at `offset`: its entries and the offset of the next one.
void PutDirectory(Bytes& b, std::size_t offset, const std::vector<Entry>& entries, std::uint32_t next)
{
    Put16(b, offset, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const std::size_t at = offset + 2 + 12 * i;
        Put16(b, at, entries[i].tag);
        Put16(b, at + 2, entries[i].type);
        Put32(b, at + 4, entries[i].count);
        Put32(b, at + 8, entries[i].value);
    }
    Put32(b, offset + 2 + 12 * entries.size(), next);
}

std::size_t DirectoryBytes(std::size_t entries)
{
    return 2 + 12 * entries + 4;
}

const std::vector<Entry> kSize = {{256, 3, 1, 320}, {257, 4, 1, 200}};

// `count` directories back to back, each with a width and a height entry and `padding`
// entries of another tag; the last one points to directory `backTo` (none: the end).
Bytes Chain(std::size_t count, std::size_t padding, std::optional<std::size_t> backTo)
{
    std::vector<Entry> entries = kSize;
    entries.insert(entries.end(), padding, Entry{300, 3, 1, 7});
    Bytes b = Header();
    const std::size_t step = DirectoryBytes(entries.size());
    for (std::size_t d = 0; d < count; ++d)
    {
        const bool last = d + 1 == count;
        const std::size_t next = last ? (backTo ? 8 + step * *backTo : 0) : 8 + step * (d + 1);
        PutDirectory(b, 8 + step * d, entries, static_cast<std::uint32_t>(next));
    }
    return b;
}

// A first directory with the size, then `count` directories without entries placed
// `spacing` bytes apart. Below 6 bytes apart each one overlaps the next.
Bytes EmptyDirectoriesAfterTheFirst(std::size_t count, std::size_t spacing)
{
    Bytes b = Header();
    const std::size_t first = 8 + DirectoryBytes(kSize.size());
    PutDirectory(b, 8, kSize, static_cast<std::uint32_t>(first));
    for (std::size_t d = 0; d < count; ++d)
    {
        const bool last = d + 1 == count;
        const std::size_t offset = first + spacing * d;
        PutDirectory(b, offset, {}, last ? 0 : static_cast<std::uint32_t>(offset + spacing));
    }
    return b;
}

MediaResult Probe(const ScratchFolder& folder, const std::string& name, const Bytes& bytes, ImageSourceFileProbe& probe)
{
    const std::filesystem::path path = folder.Path() / name;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    probe = {};
    probe.width = 5;
    return ProbeImageMetadataFile(path, probe);
}

TEST(ImageMetadataProbeTiffChain, AChainThatComesBackToAnyDirectoryIsACycle)
{
    // The smallest two-directory loop: one entry each, 44 bytes in all.
    Bytes pair = Header();
    PutDirectory(pair, 8, {{256, 3, 1, 10}}, 26);
    PutDirectory(pair, 26, {{257, 3, 1, 10}}, 8);
    ASSERT_EQ(pair.size(), 44u);

    ScratchFolder folder;
    const struct
    {
        std::string name;
        Bytes bytes;
    } cases[] = {
        {"pair.tif", pair},
        {"self.tif", Chain(1, 0, 0)},
        {"back-to-first.tif", Chain(3, 0, 0)},
        {"back-to-middle.tif", Chain(5, 0, 2)},
        // Directories of many entries: a loop costs no more than one walk of them.
        {"wide-pair.tif", Chain(2, 250, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageSourceFileProbe probe;
        const MediaResult result = Probe(folder, c.name, c.bytes, probe);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, L"TIFF image directory chain contains a cycle.");
        EXPECT_EQ(probe.width, 0u);
        EXPECT_EQ(probe.frameCount, 0u);
    }
}

TEST(ImageMetadataProbeTiffChain, TheAcyclicTwinsCountEveryDirectory)
{
    ScratchFolder folder;
    const struct
    {
        std::string name;
        Bytes bytes;
        std::uint32_t frames;
    } cases[] = {
        {"one.tif", Chain(1, 0, std::nullopt), 1},
        {"five.tif", Chain(5, 0, std::nullopt), 5},
        {"wide-pair.tif", Chain(2, 250, std::nullopt), 2},
        // Directories without entries side by side fill the file exactly.
        {"packed.tif", EmptyDirectoriesAfterTheFirst(300, 6), 301},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageSourceFileProbe probe;
        const MediaResult result = Probe(folder, c.name, c.bytes, probe);
        ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        EXPECT_EQ(probe.width, 320u);
        EXPECT_EQ(probe.height, 200u);
        EXPECT_EQ(probe.frameCount, c.frames);
    }
}

TEST(ImageMetadataProbeTiffChain, OnlyTheFirstDirectoryDescribesTheImage)
{
    ScratchFolder folder;
    Bytes b = Header();
    const std::size_t second = 8 + DirectoryBytes(kSize.size());
    PutDirectory(b, 8, kSize, static_cast<std::uint32_t>(second));
    PutDirectory(b, second, {{256, 3, 1, 999}, {257, 3, 1, 999}}, 0);
    ImageSourceFileProbe probe;
    ASSERT_TRUE(Probe(folder, "pages.tif", b, probe).Succeeded());
    EXPECT_EQ(probe.width, 320u);
    EXPECT_EQ(probe.height, 200u);
    EXPECT_EQ(probe.frameCount, 2u);

    // A later directory that announces more entries than the file holds is not read
    // entry by entry: its chain ends inside the file's missing bytes.
    Bytes cut = Header();
    PutDirectory(cut, 8, kSize, static_cast<std::uint32_t>(second));
    Put16(cut, second, 1000);
    cut.resize(second + 2 + 12 * 3);
    const MediaResult truncated = Probe(folder, "cut.tif", cut, probe);
    EXPECT_EQ(truncated.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(truncated.message, L"TIFF image directory chain is incomplete.");
}

TEST(ImageMetadataProbeTiffChain, OverlappingDirectoriesAreWalkedNoFurtherThanTheFileCanHold)
{
    // 4 bytes apart, every empty directory shares its bytes with the next: a chain of
    // 300 distinct offsets that no file of this size holds without overlap.
    ScratchFolder folder;
    const Bytes overlapping = EmptyDirectoriesAfterTheFirst(300, 4);
    ImageSourceFileProbe probe;
    const MediaResult result = Probe(folder, "overlapping.tif", overlapping, probe);
    EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(result.message, L"TIFF image directory count is too large.");
    EXPECT_EQ(probe.frameCount, 0u);
}

} // namespace
