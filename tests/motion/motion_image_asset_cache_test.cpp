/*
 * Checks how image references become decoded frames held in a bounded cache, and how images from a
 * package reach the disk. The cache tests write small text files as images, load them through a
 * decoder that counts its calls, and compare that count with the cache's own counters to tell hits
 * from misses. Package images take one more step: they are first written to a folder below
 * XDG_DATA_HOME, which the fixture points into its temporary folder, and decoded from there. The
 * last tests call the file naming and file writing functions directly, including several threads
 * writing one target.
 */
#include "runtime/motion/assets/MotionGpuImageAssets.h"
#include "runtime/motion/session/MotionImageCaches.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Motion::Sources;
using Orvex::Tests::ScopedEnvironment;
using Orvex::Tests::TemporaryFolder;

// Test images are text files "<width> <height> [<stride>]"; the decoder fills every byte
// with the first byte of the file name so that two images can be told apart.
struct CountingDecoder
{
    // Shared ownership lets the fixture read the same counter that the callable inside the cache
    // increments, even after that callable has been copied or moved.
    std::shared_ptr<std::atomic<int>> Calls = std::make_shared<std::atomic<int>>(0);

    MotionImageDecoder Make() const
    {
        // The lambda captures this local copy rather than the struct, so it stays valid whatever
        // happens to the CountingDecoder that made it.
        auto calls = Calls;
        return [calls](const std::filesystem::path& file, MotionDocumentBgraFrame& frame, std::wstring& error)
        {
            // Counted before the file is read, so a decode that fails still counts as a call.
            ++*calls;
            std::ifstream in(file);
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            if (!(in >> width >> height))
            {
                error = L"unreadable test image";
                return false;
            }
            // Tightly packed rows of four bytes per pixel are the default. When the header ends
            // after the height, the extraction below fails before it touches the variable, so "3
            // 2" keeps a stride of 12.
            std::uint32_t stride = 4 * width;
            in >> stride;
            // Widened before multiplying so that large headers do not wrap at 32 bits.
            const std::size_t size = static_cast<std::size_t>(stride) * height;
            std::shared_ptr<std::uint8_t[]> pixels(new std::uint8_t[size]);
            std::memset(pixels.get(), file.filename().string()[0], size);
            frame.Width = width;
            frame.Height = height;
            frame.Stride = stride;
            frame.Pixels = std::move(pixels);
            return true;
        };
    }
};

class MotionImageAssetCacheTest : public testing::Test
{
protected:
    // Tests that load package images list the asset folder and expect exactly one file in it, so
    // that folder has to start empty for each test.
    void SetUp() override { environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string()); }

    // Writes a fake image and returns its path. Calling it again with the same name replaces the
    // content, which the rewrite and bad shape tests rely on. The temporary stream closes at the
    // end of its statement, so the file is complete before the path is returned.
    std::filesystem::path Image(const std::string& name, const std::string& header)
    {
        const std::filesystem::path path = folder.Path() / name;
        std::ofstream(path, std::ios::trunc) << header;
        return path;
    }

    std::shared_ptr<const MotionDocumentBgraFrame> Load(std::wstring_view reference)
    {
        // Without this, a message from an earlier failed load could satisfy a check on the current
        // one.
        error.clear();
        return cache.Load(document, reference, error);
    }

    TemporaryFolder folder;
    ScopedEnvironment environment;
    CountingDecoder decoder;
    // Built from the decoder, so it must stay declared after it: members are initialised in
    // declaration order.
    MotionImageAssetCache cache{decoder.Make()};
    Motion::MotionTemplateDocumentSnapshot document;
    std::wstring error;
};

TEST_F(MotionImageAssetCacheTest, RefusesReferencesItCannotPlaceWithTheirReason)
{
    const struct
    {
        std::wstring Reference;
        std::wstring Error;
        // How many misses this case adds. A reference refused by its form or for want of a package
        // adds none, while a file path that gets as far as being looked up adds one even if it
        // cannot be read.
        std::uint64_t Misses;
    } cases[] = {
        {L"   ", L"Motion template image asset is not selected.", 0},
        {L"assets/logo.png", L"Motion template image asset could not be found in its package.", 0},
        {L"images/logo.png", L"Motion template image asset reference is not valid.", 0},
        {(folder.Path() / "missing.png").wstring(), L"Motion template image asset could not be read.", 1},
        {folder.Path().wstring(), L"Motion template image asset could not be read.", 1},
    };
    std::uint64_t misses = 0;
    for (const auto& item : cases)
    {
        EXPECT_EQ(Load(item.Reference), nullptr);
        EXPECT_EQ(error, item.Error) << std::string(item.Reference.begin(), item.Reference.end());
        // The running total goes 0, 0, 0, 1, 2 over the table, since one cache serves all the
        // cases.
        misses += item.Misses;
        EXPECT_EQ(cache.DiagnosticsSnapshot().Misses, misses);
    }
    EXPECT_EQ(cache.DiagnosticsSnapshot().Entries, 0u);
    // A missing file and a folder are both turned down before the decoder is asked.
    EXPECT_EQ(*decoder.Calls, 0);
}

TEST_F(MotionImageAssetCacheTest, ASecondLoadIsAHitThatSharesTheDecodedImage)
{
    const auto path = Image("a.img", "3 2");
    const auto first = Load(path.wstring());
    ASSERT_NE(first, nullptr) << std::string(error.begin(), error.end());
    EXPECT_EQ(first->Width, 3u);
    EXPECT_EQ(first->Height, 2u);
    const auto second = Load(path.wstring());
    // Compares pointers, not pixels: a hit returns the very same frame object.
    EXPECT_EQ(second, first);
    EXPECT_EQ(*decoder.Calls, 1);
    const auto figures = cache.DiagnosticsSnapshot();
    EXPECT_EQ(figures.Hits, 1u);
    EXPECT_EQ(figures.Misses, 1u);
    EXPECT_EQ(figures.Entries, 1u);
    // 3 pixels by 4 bytes by 2 rows is 24.
    EXPECT_EQ(figures.Bytes, 24u);
    EXPECT_EQ(figures.PeakBytes, 24u);
}

TEST_F(MotionImageAssetCacheTest, TheThirtyThirdImageEvictsTheLeastRecentlyUsed)
{
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < 33; ++i)
        paths.push_back(Image("image-" + std::to_string(i) + ".img", "1 1"));
    // Fills the cache to its limit of 32 entries without evicting, leaving image 0 the least
    // recently used.
    for (int i = 0; i < 32; ++i)
        ASSERT_NE(Load(paths[i].wstring()), nullptr);
    // Touch the oldest so that the second one becomes the least recently used.
    ASSERT_NE(Load(paths[0].wstring()), nullptr);
    // With image 0 refreshed, this load has to push out image 1.
    ASSERT_NE(Load(paths[32].wstring()), nullptr);
    auto figures = cache.DiagnosticsSnapshot();
    EXPECT_EQ(figures.Entries, 32u);
    EXPECT_EQ(figures.Evictions, 1u);
    EXPECT_EQ(figures.Bytes, 32u * 4u);

    // The count is 33 here, because the second load of image 0 was a hit. Loading image 0 again
    // leaves it at 33, and loading the evicted image 1 raises it to 34.
    const int decodes = *decoder.Calls;
    ASSERT_NE(Load(paths[0].wstring()), nullptr);
    EXPECT_EQ(*decoder.Calls, decodes);
    ASSERT_NE(Load(paths[1].wstring()), nullptr);
    EXPECT_EQ(*decoder.Calls, decodes + 1);
}

TEST_F(MotionImageAssetCacheTest, PixelBytesAboveTheLimitEvictTheOldestImages)
{
    // Each image takes 4096 * 4096 * 4 bytes, which is 64 MiB. Two fit together, but the third
    // would bring the total to 192 MiB, so one has to go although the entry limit is far away.
    const auto a = Image("a.img", "4096 4096");
    const auto b = Image("b.img", "4096 4096");
    const auto c = Image("c.img", "4096 4096");
    ASSERT_NE(Load(a.wstring()), nullptr);
    ASSERT_NE(Load(b.wstring()), nullptr);
    ASSERT_NE(Load(c.wstring()), nullptr);
    const auto figures = cache.DiagnosticsSnapshot();
    EXPECT_EQ(figures.Entries, 2u);
    EXPECT_EQ(figures.Evictions, 1u);
    EXPECT_EQ(figures.Bytes, 2u * 64u * 1024u * 1024u);
    // The peak stays at 128 MiB: the moment when a third image arrives is not recorded as 192 MiB.
    EXPECT_EQ(figures.PeakBytes, figures.Bytes);
    const int decodes = *decoder.Calls;
    ASSERT_NE(Load(c.wstring()), nullptr);
    EXPECT_EQ(*decoder.Calls, decodes);
}

TEST_F(MotionImageAssetCacheTest, TheLargestImageIsHandedOutButNeverKept)
{
    // 8192 is the longest side accepted, and at four bytes per pixel the frame takes 256 MiB, more
    // than the cache will hold for a single image.
    const auto huge = Image("huge.img", "8192 8192");
    const auto first = Load(huge.wstring());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width, 8192u);
    const auto second = Load(huge.wstring());
    ASSERT_NE(second, nullptr);
    // The first frame is still held here, so the second cannot reuse its address and different
    // pointers prove a fresh decode.
    EXPECT_NE(second, first);
    EXPECT_EQ(*decoder.Calls, 2);
    const auto figures = cache.DiagnosticsSnapshot();
    EXPECT_EQ(figures.Oversized, 2u);
    EXPECT_EQ(figures.Misses, 2u);
    // An oversized frame leaves the stored bytes and the peak untouched and evicts nothing to make
    // room.
    EXPECT_EQ(figures.Entries, 0u);
    EXPECT_EQ(figures.Bytes, 0u);
    EXPECT_EQ(figures.PeakBytes, 0u);
}

TEST_F(MotionImageAssetCacheTest, RefusesFramesOutsideTheAcceptedShape)
{
    const struct
    {
        // In order: a width and a height one above 8192, a stride of 15 where four pixels need 16
        // bytes, and a width of zero. The decoder itself succeeds for all four, so the refusal
        // comes from the cache's check of the frame.
        std::string Header;
    } cases[] = {{"8193 1"}, {"1 8193"}, {"4 1 15"}, {"0 1"}};
    for (const auto& item : cases)
    {
        const auto path = Image("bad.img", item.Header);
        EXPECT_EQ(Load(path.wstring()), nullptr) << item.Header;
        EXPECT_EQ(error, L"Motion template image could not be decoded.") << item.Header;
    }
    EXPECT_EQ(cache.DiagnosticsSnapshot().Entries, 0u);
}

TEST_F(MotionImageAssetCacheTest, WithoutADecoderEveryMissFails)
{
    // Default constructed, so it holds no decoder. The file does exist, which makes the missing
    // decoder the only reason to fail, and the miss is counted before that is noticed.
    MotionImageAssetCache bare;
    const auto path = Image("a.img", "1 1");
    EXPECT_EQ(bare.Load(document, path.wstring(), error), nullptr);
    EXPECT_EQ(error, L"Motion template image decoder is unavailable.");
    EXPECT_EQ(bare.DiagnosticsSnapshot().Misses, 1u);
}

TEST_F(MotionImageAssetCacheTest, ARewrittenFileIsDecodedAgain)
{
    const auto path = Image("a.img", "1 1");
    ASSERT_NE(Load(path.wstring()), nullptr);
    // The trailing spaces change the file length from 3 to 5 bytes, and the next line moves the
    // write time forward, so the change shows even where file times are coarse.
    Image("a.img", "2 2  ");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    const auto again = Load(path.wstring());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width, 2u);
    const auto figures = cache.DiagnosticsSnapshot();
    // Replacing the outdated entry counts as an eviction, and its 4 bytes are released: the total
    // is 2 * 2 * 4 = 16, not 20.
    EXPECT_EQ(figures.Evictions, 1u);
    EXPECT_EQ(figures.Misses, 2u);
    EXPECT_EQ(figures.Hits, 0u);
    EXPECT_EQ(figures.Entries, 1u);
    EXPECT_EQ(figures.Bytes, 16u);
}

TEST_F(MotionImageAssetCacheTest, ClearDropsTheEntriesButKeepsTheCounters)
{
    const auto a = Image("a.img", "2 1");
    const auto huge = Image("huge.img", "8192 8192");
    ASSERT_NE(Load(a.wstring()), nullptr);
    ASSERT_NE(Load(a.wstring()), nullptr);
    ASSERT_NE(Load(huge.wstring()), nullptr);
    cache.Clear();
    const auto figures = cache.DiagnosticsSnapshot();
    EXPECT_EQ(figures.Entries, 0u);
    EXPECT_EQ(figures.Bytes, 0u);
    EXPECT_EQ(figures.Hits, 1u);
    EXPECT_EQ(figures.Misses, 2u);
    EXPECT_EQ(figures.Oversized, 1u);
    // Only the 2 by 1 image was ever stored, giving 8 bytes. The huge one counts as a miss and as
    // oversized but never enters the peak.
    EXPECT_EQ(figures.PeakBytes, 8u);
    // A third miss shows that the entry itself is gone, not just its figures.
    ASSERT_NE(Load(a.wstring()), nullptr);
    EXPECT_EQ(cache.DiagnosticsSnapshot().Misses, 3u);
}

TEST_F(MotionImageAssetCacheTest, APackageImageIsWrittenOutOnceAndDecodedFromThatFile)
{
    const auto package = folder.Path() / "one.motion";
    // The entry differs in case from the references used below, and the first reference also has
    // backslashes and a leading separator. They all have to meet at one normalised key, or the
    // second load would return another frame.
    Orvex::Tests::WriteArchive(package, {{"assets/Logo.PNG", Orvex::Tests::Bytes("2 3")}});
    document.PackagePath = package.wstring();
    const auto image = Load(L"\\assets\\logo.png");
    ASSERT_NE(image, nullptr) << std::string(error.begin(), error.end());
    EXPECT_EQ(image->Height, 3u);
    EXPECT_EQ(cache.Load(document, L"assets/logo.png", error), image);

    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(MotionDesignerGpuAssetFolder()))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".png");
    // The name is derived from the normalised reference, not from the spelling of the entry in the
    // archive.
    EXPECT_EQ(written[0].filename().wstring(),
              MotionDesignerGpuAssetFileName(document.PackagePath, L"assets/logo.png", Orvex::Tests::Bytes("2 3")));
}

TEST_F(MotionImageAssetCacheTest, APackageImageThatCannotBeReadNamesTheEmbeddedAsset)
{
    const auto package = folder.Path() / "one.motion";
    Orvex::Tests::WriteArchive(package, {{"assets/empty.png", {}}});
    document.PackagePath = package.wstring();
    // An entry without content is treated like one that is absent.
    for (const std::wstring_view reference : {L"assets/empty.png", L"assets/absent.png"})
    {
        EXPECT_EQ(Load(reference), nullptr);
        EXPECT_EQ(error, L"Motion template embedded image asset could not be read.");
    }
    // No such file is created, so opening the package itself fails, with the same message as a bad
    // entry.
    document.PackagePath = (folder.Path() / "not-a-package.motion").wstring();
    EXPECT_EQ(Load(L"assets/empty.png"), nullptr);
    EXPECT_EQ(error, L"Motion template embedded image asset could not be read.");
}

TEST(MotionGpuAssetFileNames, DependOnPackageEntryAndContentWithAKnownExtension)
{
    const auto content = Orvex::Tests::Bytes("pixels");
    const std::wstring name = MotionDesignerGpuAssetFileName(L"/a/one.motion", L"assets/x.png", content);
    EXPECT_TRUE(name.starts_with(L"asset-"));
    // The number before the extension is the content length: "pixels" has 6 bytes.
    EXPECT_TRUE(name.ends_with(L"-6.png"));
    EXPECT_NE(name, MotionDesignerGpuAssetFileName(L"/b/one.motion", L"assets/x.png", content));
    // "pixelz" has the same length, so only the hash can make these names differ.
    EXPECT_NE(name, MotionDesignerGpuAssetFileName(L"/a/one.motion", L"assets/x.png", Orvex::Tests::Bytes("pixelz")));
    // Known extensions are kept in lower case; an unknown or missing one becomes .img.
    const struct
    {
        std::wstring Reference;
        std::wstring Extension;
    } cases[] = {{L"assets/x.PNG", L".png"},
                 {L"assets/x.Jpeg", L".jpeg"},
                 {L"assets/x.tiff", L".tiff"},
                 {L"assets/x.svg", L".img"},
                 {L"assets/x", L".img"}};
    for (const auto& item : cases)
        EXPECT_TRUE(MotionDesignerGpuAssetFileName(L"/a/one.motion", item.Reference, content).ends_with(item.Extension))
            << std::string(item.Reference.begin(), item.Reference.end());
}

TEST(MotionGpuAssetFileNames, HashTheWideTextAndContentWithFnv)
{
    // Offset 0x14650FB0739D0383 fed with nothing but one content byte 0x00:
    // (offset ^ 0) * 0x100000001B3 mod 2^64.
    const std::uint64_t expected = 0x14650FB0739D0383ULL * 0x100000001B3ULL;
    std::ostringstream hex;
    // The hash appears in the name as lower case hexadecimal without padding, so a value with
    // leading zeros gives fewer digits.
    hex << std::hex << expected;
    const std::string digits = hex.str();
    EXPECT_EQ(MotionDesignerGpuAssetFileName(L"", L"", {0}),
              L"asset-" + std::wstring(digits.begin(), digits.end()) + L"-1.img");

    // A wide character contributes its low byte, then its second byte.
    std::uint64_t wide = 0x14650FB0739D0383ULL;
    // The first two bytes come from U+0141, low byte first, and the last is the single content
    // byte. The character adds two rounds even where wchar_t is four bytes wide.
    for (const std::uint8_t byte : {0x41, 0x01, 0x00})
        wide = (wide ^ byte) * 0x100000001B3ULL;
    std::ostringstream wideHex;
    wideHex << std::hex << wide;
    const std::string wideDigits = wideHex.str();
    EXPECT_EQ(MotionDesignerGpuAssetFileName(L"\u0141", L"", {0}),
              L"asset-" + std::wstring(wideDigits.begin(), wideDigits.end()) + L"-1.img");
}

TEST(MotionGpuAssetFiles, AreWrittenWholeOrNotAtAll)
{
    TemporaryFolder folder;
    const auto target = folder.Path() / "deep" / "er" / "asset-1-3.png";
    // Empty content and an empty path are both refused. The successful write that follows also has
    // to create the two missing parent folders.
    EXPECT_FALSE(WriteMotionDesignerGpuAssetFile(target, {}));
    EXPECT_FALSE(WriteMotionDesignerGpuAssetFile({}, {1}));
    ASSERT_TRUE(WriteMotionDesignerGpuAssetFile(target, {1, 2, 3}));
    EXPECT_EQ(Orvex::Tests::ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    // No temporary sibling is left behind.
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, (std::vector<std::filesystem::path>{target.filename()}));
    // A folder in the way of the parent refuses the write and leaves nothing behind.
    Orvex::Tests::WriteBytes(folder.Path() / "blocked", {9});
    // The parent path is a regular file here, so no folder can be created in its place.
    EXPECT_FALSE(WriteMotionDesignerGpuAssetFile(folder.Path() / "blocked" / "asset-1-1.png", {1}));
}

TEST(MotionGpuAssetFiles, ConcurrentWritersOfOneFileNeverExposeAPartialFile)
{
    TemporaryFolder folder;
    const auto target = folder.Path() / "asset-7-4194304.png";
    // All writers store the same 4 MiB, so the final content check holds whichever of them
    // finishes last.
    const std::vector<std::uint8_t> content(4u << 20, 0x5A);
    std::atomic<bool> stop{false};
    std::atomic<int> partial{0};
    std::thread watcher(
        [&]
        {
            while (!stop.load())
            {
                std::error_code ec;
                const auto size = std::filesystem::file_size(target, ec);
                // Before the first write completes the file does not exist; that sets the error
                // code and is not counted. Only a file that is present with another size is
                // partial.
                if (!ec && size != content.size())
                    ++partial;
            }
        });
    std::vector<std::thread> writers;
    std::atomic<int> failed{0};
    for (int w = 0; w < 4; ++w)
        writers.emplace_back(
            [&]
            {
                for (int round = 0; round < 12; ++round)
                {
                    if (!WriteMotionDesignerGpuAssetFile(target, content))
                        ++failed;
                }
            });
    // The writers are joined before the stop flag is set, so the watcher runs through all 48
    // writes, and it is joined before its counter is read.
    for (auto& writer : writers)
        writer.join();
    stop = true;
    watcher.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(Orvex::Tests::ReadBytes(target), content);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    // A temporary file left by any of the writers would raise this count.
    EXPECT_EQ(files, 1u);
}

} // namespace
