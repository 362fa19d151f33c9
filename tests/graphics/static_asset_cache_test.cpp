/*
 * Exercises a cache that turns image and cube LUT files into GPU textures and keeps them under
 * keys built from path, frame and owner. Small files are written to a temporary folder and loaded
 * directly with Load, or with LoadTimed, which also picks a GIF frame from a per-source clock and
 * marks the source as used. An equal entry pointer means the same slot, and an equal texture means
 * no reload took place. Failures are compared as a message and code pair. The frame diagnostics
 * counters are shared by the whole process, so tests that read them use a unique label or compare
 * before and after.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/StaticAssetCache.h"
#include "runtime/graphics/backend/SourceTextureResource.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/ImageFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::Gif;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;
using Orvex::Tests::Graphics::WriteFixture;
namespace fs = std::filesystem;
namespace Diagnostics = Orvex::Native::Runtime::Diagnostics;

// LoadTimed gives sources of this type their own entries. The tests pass 0 for a source that owns
// nothing.
constexpr std::int32_t kImageSourceType = 1;

// GoogleTest builds a new fixture object per test, so the folder, cache, clocks and usage start
// out new each time. Only the diagnostics counters carry over from test to test.
class StaticAssets : public GraphicsDeviceTest
{
protected:
    // A width x height PNG of one colour, written with the engine's own PNG writer.
    std::wstring WritePng(const char* name, unsigned width, unsigned height, std::uint8_t shade = 90)
    {
        // The shade fills all four channels, alpha included. Widening to size_t before multiplying
        // keeps the product out of 32-bit arithmetic. A 3 x 2 image takes 24 bytes, with 12 bytes
        // per row.
        std::vector<std::byte> pixels(static_cast<std::size_t>(width) * height * 4, std::byte{shade});
        const fs::path path = folder.Path() / name;
        const auto written = Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, width, height, width * 4);
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded and the path is still returned.
        EXPECT_TRUE(written.succeeded);
        return path.wstring();
    }

    // Takes one delay per frame, in GIF units of 10 ms, so {10, 20} is two frames of 100 and 200
    // ms.
    std::wstring WriteGif(const char* name, const std::vector<int>& delays)
    {
        return WriteFixture(folder.Path(), name, Gif(delays)).wstring();
    }

    std::wstring WriteText(const char* name, const std::string& text)
    {
        const fs::path path = folder.Path() / name;
        // The temporary stream closes at the end of this statement, so the content is on file
        // before the path is used. An existing file of that name is truncated, which the reload
        // test relies on.
        std::ofstream(path, std::ios::binary) << text;
        return path.wstring();
    }

    // Setting the time explicitly lets a test make a rewritten file look unchanged, or clearly
    // newer, without waiting for the clock to move on.
    static void SetWriteTime(const std::wstring& path, fs::file_time_type time)
    {
        fs::last_write_time(fs::path(path), time);
    }

    static SceneRenderSource ImageSource(const wchar_t* id, std::int32_t type = kImageSourceType)
    {
        SceneRenderSource source;
        source.id = id;
        source.name = L"Picture";
        source.sourceType = type;
        return source;
    }

    // The process-wide frame diagnostics counter of an owner, area and operation.
    static Diagnostics::VisualFrameDiagnosticCounterSnapshot Counter(const std::wstring& owner,
                                                                     const std::wstring& area,
                                                                     const std::wstring& operation)
    {
        for (const auto& c : Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
        {
            if (c.owner == owner && c.area == area && c.operation == operation)
            {
                return c;
            }
        }
        // An operation that was not counted yet gives a value-initialised snapshot, not a failure,
        // so callers can take a "before" reading at any time.
        return {};
    }

    // A timed load with the fixture's clocks and usage, premultiplied alpha.
    const StaticAssetResource* Timed(const SceneRenderSource& source, const std::wstring& path, double time)
    {
        return cache.LoadTimed(*device, source, path, false, time, clocks, usage);
    }

    // Fills the cache to `count` entries with owned copies of one small PNG.
    void Fill(std::size_t count)
    {
        // Entries already in the cache count towards the target, since numbering starts at the
        // current size. The fatal check at the end leaves only this helper, not the test that
        // called it.
        const std::wstring png = WritePng("filler.png", 1, 1);
        for (std::size_t i = cache.Size(); i < count; ++i)
        {
            // The owner is part of the key, so a new owner name is enough to get another entry
            // from the same file.
            cache.Load(*device, png, false, 0, L"filler-" + std::to_wstring(i), L"", L"");
        }
        ASSERT_EQ(cache.Size(), count);
    }

    Orvex::Tests::TemporaryFolder folder;
    StaticAssetCache cache;
    // LoadTimed advances these clocks, one per source id. The first timed call for an id starts
    // its clock at zero elapsed time.
    GeneratedSources::AnimationClockRegistry clocks;
    // Collects the ids of image sources shown by timed loads, which the prune test then merges
    // into its set of retained sources.
    GeneratedSources::ImageAssetUsage usage;
};

TEST(StaticAssetKeys, InnerAndClockKeysJoinTheirPartsWithUnitSeparators)
{
    // The literal is split because a hex escape swallows all hex digits that follow it: "\x1F0"
    // would be one character instead of a separator and a zero.
    EXPECT_EQ(StaticAssetCache::InnerKey(L"/a/b.png", false, 0), L"image\x1F/a/b.png\x1F" L"0");
    EXPECT_EQ(StaticAssetCache::InnerKey(L"/a/b.gif", false, 17), L"image\x1F/a/b.gif\x1F" L"17");
    // With LUTs allowed, a .cube path gets a key without a frame, so the 3 passed here leaves no
    // trace.
    EXPECT_EQ(StaticAssetCache::InnerKey(L"/a/grade.cube", true, 3), L"cube\x1F/a/grade.cube");

    // A write time before the clock's epoch has a negative count, and the key keeps the sign.
    const fs::file_time_type before(std::chrono::nanoseconds(-42));
    EXPECT_EQ(StaticAssetCache::AnimationClockKey(L"/a/b.gif", 1, true, before),
              L"/a/b.gif\x1F" L"1\x1Flinear-alpha\x1F-42");
    // This count fits in 64 bits but needs more than the 53 bits of a double, so the last digits
    // would change if the time passed through floating point.
    const fs::file_time_type after(std::chrono::nanoseconds(1'700'000'000'123'456'789));
    EXPECT_EQ(StaticAssetCache::AnimationClockKey(L"/a/b.gif", 6, false, after),
              L"/a/b.gif\x1F" L"6\x1Fpremultiplied-alpha\x1F" L"1700000000123456789");
}

TEST_F(StaticAssets, ImagesLoadOncePerPathFrameAndOwner)
{
    // Width and height differ so that swapping them would show.
    const std::wstring png = WritePng("still.png", 3, 2);
    const StaticAssetResource* shared = cache.Load(*device, png, false, 0, L"", L"", L"");
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->texture && shared->texture->Texture());
    EXPECT_EQ(shared->texture->Width(), 3u);
    EXPECT_EQ(shared->texture->Height(), 2u);
    EXPECT_EQ(shared->frame, 0u);
    // Size and write time are stored with the entry because later loads compare them with the file
    // to decide whether to reload.
    EXPECT_EQ(shared->fileSize, fs::file_size(fs::path(png)));
    EXPECT_EQ(shared->writeTime, fs::last_write_time(fs::path(png)));

    // A designer image without an owner shares the unowned entry.
    const auto texture = shared->texture;
    EXPECT_EQ(cache.Load(*device, png, false, 0, L"", L"", L"")->texture, texture);
    EXPECT_EQ(cache.Find(png, false, 0), shared);
    // Two image sources showing the file get entries of their own.
    const StaticAssetResource* first = cache.Load(*device, png, false, 0, L"source-a", L"", L"");
    const StaticAssetResource* second = cache.Load(*device, png, false, 0, L"source-b", L"", L"");
    EXPECT_NE(first, shared);
    EXPECT_NE(first, second);
    EXPECT_NE(first->texture, texture);
    // One unowned entry plus one each for source-a and source-b. The pointer to the first is used
    // again below, so entries must keep their address while the cache grows.
    EXPECT_EQ(cache.Size(), 3u);
    // Find sees only the unowned entry and never reads the file.
    EXPECT_EQ(cache.Find(L"", false, 0), nullptr);
    EXPECT_EQ(cache.Find(png, false, 1), nullptr);
    // With the file gone, a lookup that touched the disk could not return the entry.
    fs::remove(fs::path(png));
    EXPECT_EQ(cache.Find(png, false, 0), shared);
    // An empty path means no asset and yields null, unlike a bad path, which throws.
    EXPECT_EQ(cache.Load(*device, L"", false, 0, L"", L"", L""), nullptr);
}

TEST_F(StaticAssets, ViewsPresentAnAssetAsAFullRangeSrgbBgraTexture)
{
    const StaticAssetResource* asset = cache.Load(*device, WritePng("view.png", 7, 5), false, 0, L"", L"", L"");
    // The single number passed here fills both the content revision and the texture identity.
    const SourceTextureResource view = StaticAssetView(*asset, 41);
    EXPECT_EQ(view.Texture(), asset->texture->Texture());
    EXPECT_EQ(view.planes[1], nullptr);
    // The view carries the asset's texture along, so it does not depend on the entry, whose
    // texture field is replaced on reload.
    EXPECT_EQ(view.keepAlive, asset->texture);
    EXPECT_EQ(view.outputTarget, nullptr);
    EXPECT_EQ(view.contentRevision, 41u);
    EXPECT_EQ(view.textureIdentity, 41u);
    EXPECT_EQ(view.width, 7u);
    EXPECT_EQ(view.height, 5u);
    EXPECT_EQ(view.planeCount, 1u);
    EXPECT_FALSE(view.blendHint);
    EXPECT_FALSE(view.empty);
    EXPECT_EQ(view.flags, 0u);

    // Starting from an empty descriptor and comparing all bytes also checks the fields not set
    // here, so a value left in one of them fails the test.
    OrvexRuntimeVideoFormatDescriptor format{};
    format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    format.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    format.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    format.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    format.width = 7;
    format.height = 5;
    EXPECT_EQ(std::memcmp(&view.format, &format, sizeof(format)), 0) << "size, plane count and planes stay 0";
}

TEST_F(StaticAssets, BadPathsAndFilesAreRefused)
{
    const std::wstring folderText = folder.Path().wstring();
    const std::wstring corrupt = WriteText("broken.png", "not a picture");
    const std::wstring real = WritePng("real.png", 1, 1);
    // A LUT of size 2 needs 2 x 2 x 2 = 8 rows, and this file has one.
    const std::wstring badLut = WriteText("bad.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    struct Case
    {
        const char* name;
        std::wstring path;
        bool allowLut;
        Thrown thrown;
    };
    // The path must be absolute before the file is looked at, and a directory counts as
    // unavailable just like a missing file. The NUL case starts with the path of a real PNG, so
    // cutting the string at the NUL would load that picture instead of failing. The lone surrogate
    // has no valid Unicode encoding. The last two rows send the same file through the LUT reader
    // and the image decoder, as chosen by allowLut.
    const std::vector<Case> cases{
        {"relative", L"pictures/a.png", false, {"A GPU asset path is not absolute.", 22}},
        {"directory", folderText, false, {"A GPU asset file is unavailable.", 2}},
        {"missing", folderText + L"/missing.png", false, {"A GPU asset file is unavailable.", 2}},
        {"not Unicode", folderText + L"/\xD800.png", false, {"A GPU asset file is unavailable.", 2}},
        {"NUL inside", real + std::wstring(1, L'\0') + L"/other.png", false, {"A GPU asset file is unavailable.", 2}},
        {"undecodable", corrupt, false, {"The image asset could not be decoded.", 22}},
        {"bad LUT", badLut, true, {"The cube LUT asset is invalid.", 22}},
        {"LUT read as image", badLut, false, {"The image asset could not be decoded.", 22}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ThrownBy([&] { cache.Load(*device, c.path, c.allowLut, 0, L"", L"", L""); }), c.thrown) << c.name;
    }
    // A load that throws must not leave an empty entry behind.
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(StaticAssets, CubeLutsLoadUnderTheirOwnKey)
{
    std::string text = "LUT_3D_SIZE 2\n";
    // Writes the 8 corners with the first column changing fastest, as .cube files order them: i =
    // 5 gives "1 0 1".
    for (int i = 0; i < 8; ++i)
    {
        text += std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\n";
    }
    // The upper-case extension checks that a LUT is recognised regardless of case.
    const std::wstring lut = WriteText("Grade.CUBE", text);
    // The folder name makes the label unique, so the process-wide counters for it start with
    // nothing recorded.
    const std::wstring label = L"lut-" + folder.Path().filename().wstring();
    const StaticAssetResource* entry = cache.Load(*device, lut, true, 5, L"", label, L"");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->texture->LutSize(), 2u);
    // A strip of 2 slices of 2 x 2 half-float texels, 8 bytes each.
    EXPECT_EQ(Counter(label, L"cube-lut", L"static LUT retained upload").bytes, 4u * 2u * 8u);
    EXPECT_EQ(Counter(label, L"cube-lut", L"static LUT GPU texture").records, 1u);
    // The LUT key has no frame: any frame finds the same entry.
    EXPECT_EQ(cache.Load(*device, lut, true, 0, L"", L"", L""), entry);
    // Without allowLut the lookup builds an image key, which does not match the LUT entry for the
    // same path.
    EXPECT_EQ(cache.Find(lut, false, 0), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(StaticAssets, ChangedFilesReloadAndUnchangedOnesNever)
{
    const std::wstring png = WritePng("changing.png", 2, 2);
    const fs::file_time_type stamp = fs::last_write_time(fs::path(png));
    const StaticAssetResource* entry = cache.Load(*device, png, false, 0, L"", L"", L"");
    // Keeps the old texture apart from the entry, because a reload changes the entry's own texture
    // field.
    auto texture = entry->texture;

    // Same write time and size: the texture stays, even with new content.
    WritePng("changing.png", 2, 2, 200);
    // Rewriting the file gave it a new write time, so the old one is put back. The case also needs
    // both shades to compress to the same file size.
    SetWriteTime(png, stamp);
    EXPECT_EQ(cache.Load(*device, png, false, 0, L"", L"", L"")->texture, texture);

    // A touched file reloads in place.
    SetWriteTime(png, stamp + std::chrono::seconds(5));
    const StaticAssetResource* touched = cache.Load(*device, png, false, 0, L"", L"", L"");
    // Callers may hold the entry pointer over a reload: the slot stays and only its contents
    // change.
    EXPECT_EQ(touched, entry);
    EXPECT_NE(touched->texture, texture);
    EXPECT_EQ(touched->writeTime, stamp + std::chrono::seconds(5));
    texture = touched->texture;

    // A new size with the old write time reloads too.
    WritePng("changing.png", 4, 1);
    // Both pictures have four pixels and the time is the one already stored, so only the different
    // file size can trigger this reload.
    SetWriteTime(png, stamp + std::chrono::seconds(5));
    const StaticAssetResource* resized = cache.Load(*device, png, false, 0, L"", L"", L"");
    EXPECT_NE(resized->texture, texture);
    EXPECT_EQ(resized->texture->Width(), 4u);
    texture = resized->texture;
    const std::uintmax_t size = resized->fileSize;

    // A failed reload leaves the entry as it was.
    WriteText("changing.png", "garbage");
    SetWriteTime(png, stamp + std::chrono::seconds(9));
    EXPECT_EQ(ThrownBy([&] { cache.Load(*device, png, false, 0, L"", L"", L""); }),
              (Thrown{"The image asset could not be decoded.", 22}));
    EXPECT_EQ(entry->texture, texture);
    EXPECT_EQ(entry->fileSize, size);
    // The stored time stays at 5 seconds past the stamp while the file is at 9, so the next load
    // still sees a changed file.
    EXPECT_EQ(entry->writeTime, stamp + std::chrono::seconds(5));
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(StaticAssets, AFullCacheRefusesNewKeysButServesAndReloadsItsOwn)
{
    Fill(StaticAssetCache::kMaximumEntries);
    const std::wstring png = (folder.Path() / "filler.png").wstring();
    const std::wstring other = WritePng("other.png", 1, 1);
    const Thrown exhausted{"The Metal GPU asset cache is exhausted.", 12};
    EXPECT_EQ(ThrownBy([&] { cache.Load(*device, other, false, 0, L"", L"", L""); }), exhausted);
    // Path and owner are known, but frame 1 makes this a new key. A PNG has no frame 1, so getting
    // this error instead of a decoding error shows that capacity is checked before the file is
    // decoded.
    EXPECT_EQ(ThrownBy([&] { cache.Load(*device, png, false, 1, L"filler-0", L"", L""); }), exhausted);

    const StaticAssetResource* cached = cache.Load(*device, png, false, 0, L"filler-7", L"", L"");
    const auto texture = cached->texture;
    // A stale entry reloads in place without the capacity check.
    SetWriteTime(png, fs::last_write_time(fs::path(png)) + std::chrono::seconds(10));
    const StaticAssetResource* reloaded = cache.Load(*device, png, false, 0, L"filler-7", L"", L"");
    EXPECT_EQ(reloaded, cached);
    EXPECT_NE(reloaded->texture, texture);
    EXPECT_EQ(cache.Size(), StaticAssetCache::kMaximumEntries);
}

TEST_F(StaticAssets, UploadsAreCountedInTheFrameDiagnostics)
{
    const auto counter = Counter;
    const std::wstring png = WritePng("counted.png", 5, 3);
    const std::wstring label = L"diagnostics-" + folder.Path().filename().wstring();
    cache.Load(*device, png, false, 0, L"owner", label, L"designer-image");
    cache.Load(*device, png, false, 0, L"owner", label, L"designer-image"); // cached: not counted
    // The two loads above must give one record of 5 x 3 x 4 = 60 bytes: the size of the decoded
    // pixels, not of the PNG file.
    const auto upload = counter(label, L"designer-image", L"compressed image retained upload");
    EXPECT_EQ(upload.boundaryKind, Diagnostics::VisualFrameBoundaryKind::Upload);
    EXPECT_EQ(upload.pathKind, Diagnostics::VisualFramePathKind{2});
    EXPECT_EQ(upload.records, 1u);
    EXPECT_EQ(upload.bytes, 5u * 3u * 4u);
    const auto texture = counter(label, L"designer-image", L"static image GPU texture");
    EXPECT_EQ(texture.boundaryKind, Diagnostics::VisualFrameBoundaryKind::TextureAllocation);
    EXPECT_EQ(texture.pathKind, Diagnostics::VisualFramePathKind{1});
    EXPECT_EQ(texture.records, 1u);

    // Without a label and kind the defaults name the upload.
    const auto defaultsBefore = counter(L"renderer-assets", L"image-asset", L"compressed image retained upload");
    // The file is already cached for "owner", but the unowned key is new, so it is uploaded again.
    // These default labels are shared with other tests in the process, hence the comparison with
    // the earlier reading.
    cache.Load(*device, png, false, 0, L"", L"", L"");
    const auto defaults = counter(L"renderer-assets", L"image-asset", L"compressed image retained upload");
    EXPECT_EQ(defaults.records, defaultsBefore.records + 1);
    EXPECT_EQ(defaults.bytes, defaultsBefore.bytes + 60);
}

TEST_F(StaticAssets, AnimatedGifsFollowTheirSourceClock)
{
    const std::wstring gif = WriteGif("anim.gif", {10, 10, 20}); // 100, 100 and 200 ms
    const SceneRenderSource source = ImageSource(L"gif-source");
    // The clock starts at the first call; the first step is short enough to count fully.
    struct Step
    {
        double time;
        std::uint32_t frame;
    };
    // Elapsed time wraps at the total of 400 ms. At 8.25 it is 250 ms, inside frame 2, which
    // covers 200 to 400. At 8.4375 it is 437.5, which wraps to 37.5 and frame 0. At 9.05 it is
    // 1050, which wraps to 250 and frame 2 again.
    for (const Step& step : {Step{8.0, 0}, Step{8.0625, 0}, Step{8.125, 1}, Step{8.25, 2}, Step{8.4375, 0},
                             Step{9.05, 2}, Step{9.125, 2}, Step{9.25, 0}})
    {
        const StaticAssetResource* entry = Timed(source, gif, step.time);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->frame, step.frame) << step.time;
    }
    // Every frame was preloaded under the source's owned keys, and nothing else.
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(cache.Find(gif, false, 0), nullptr);
    // An animation is stored under a prefix with the source id, followed by the path. No split is
    // needed after the separators here, as "i" and "g" are not hex digits.
    const AnimationMetadataResource* animation = cache.FindAnimation(L"\x1Fimage-source\x1Fgif-source\x1F" + gif);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frameDurationsNanoseconds, (std::vector<std::uint64_t>{100'000'000, 100'000'000, 200'000'000}));
    EXPECT_EQ(animation->totalDurationNanoseconds, 400'000'000u);
}

TEST_F(StaticAssets, AFirstLongStepAfterPreloadAdvancesOneFrameInterval)
{
    struct Case
    {
        const char* name;
        std::vector<int> delays;
        double elapsed;
    };
    // The half-second gap follows the call that preloaded the frames, so the animation advances by
    // 1/60 s instead of jumping ahead. A GIF with one frame is not treated as an animation, and
    // its clock takes the full 0.5 s.
    for (const Case& c : {Case{"animated", {10, 10, 10}, 1.0 / 60.0}, Case{"one frame", {10}, 0.5}})
    {
        // Both cases use the same file name and source id, so a shared cache or clock registry
        // would carry state from the first into the second.
        StaticAssetCache fresh;
        GeneratedSources::AnimationClockRegistry freshClocks;
        const std::wstring gif = WriteGif("warmup.gif", c.delays);
        const SceneRenderSource source = ImageSource(L"warm");
        fresh.LoadTimed(*device, source, gif, true, 20.0, freshClocks, usage);
        fresh.LoadTimed(*device, source, gif, true, 20.5, freshClocks, usage);
        const auto* clock = freshClocks.Find(L"warm");
        ASSERT_NE(clock, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(clock->ElapsedSeconds, c.elapsed) << c.name;
        // The clock is tied to path, source type, alpha mode and write time. A different identity
        // restarts it, as the next test shows with an edited file.
        EXPECT_EQ(clock->Identity, StaticAssetCache::AnimationClockKey(gif, kImageSourceType, true,
                                                                        fs::last_write_time(fs::path(gif))));
        // Later steps count fully.
        fresh.LoadTimed(*device, source, gif, true, 21.0, freshClocks, usage);
        // The limit applies once: from 20.5 to 21.0 the clock gains the full 0.5 s.
        EXPECT_DOUBLE_EQ(freshClocks.Find(L"warm")->ElapsedSeconds, c.elapsed + 0.5) << c.name;
    }
}

TEST_F(StaticAssets, ChangingTheGifRestartsItsClockAndReinspectsIt)
{
    const std::wstring gif = WriteGif("edit.gif", {10, 10});
    const SceneRenderSource source = ImageSource(L"edited");
    Timed(source, gif, 3.0);
    Timed(source, gif, 3.0625); // a short first step after the preload
    EXPECT_EQ(Timed(source, gif, 3.125)->frame, 1u);

    WriteGif("edit.gif", {10, 10, 10, 10});
    SetWriteTime(gif, fs::last_write_time(fs::path(gif)) + std::chrono::seconds(3));
    // Had the clock run on, 250 ms would have elapsed and frame 2 of the new file would show.
    EXPECT_EQ(Timed(source, gif, 3.25)->frame, 0u) << "the clock restarts";
    // The write time is not part of the entry key, so the two old frames are replaced in place and
    // two are added: 4 entries, not 6.
    EXPECT_EQ(cache.Size(), 4u);
    // The literal is split after the separator because the "e" of "edited" is a hex digit and
    // would join the escape.
    const auto* animation = cache.FindAnimation(L"\x1Fimage-source\x1F" L"edited\x1F" + gif);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frameDurationsNanoseconds.size(), 4u);
}

TEST_F(StaticAssets, AnAnimationIsAdmittedOnlyWhenAllItsFramesFit)
{
    const std::wstring gif = WriteGif("twenty.gif", std::vector<int>(20, 5));
    const SceneRenderSource source = ImageSource(L"big");
    // 500 entries plus 20 frames would be 520, over the budget. The check covers the whole
    // animation before its first frame is stored, so the size stays at 500.
    Fill(500);
    const Thrown budget{"The retained animated GPU texture budget is exhausted.", 12};
    EXPECT_EQ(ThrownBy([&] { Timed(source, gif, 1.0); }), budget);
    // Refused again later instead of creeping in frame by frame.
    EXPECT_EQ(ThrownBy([&] { Timed(source, gif, 1.5); }), budget);
    EXPECT_EQ(cache.Size(), 500u);

    StaticAssetCache roomy;
    // Fill and Timed work on the fixture's cache, so an empty one is swapped in. The full one
    // lives on in the local until the test ends.
    std::swap(cache, roomy);
    Fill(492);
    // An empty Thrown stands for no exception. One call loads all 20 frames, and 492 + 20 = 512
    // just fits.
    EXPECT_EQ(ThrownBy([&] { Timed(source, gif, 1.0); }), Thrown{});
    EXPECT_EQ(cache.Size(), 512u);
}

TEST_F(StaticAssets, TimedLoadsOfStillsAndOtherSources)
{
    const std::wstring png = WritePng("still.png", 2, 2);
    // A still image shows frame 0 under its image source.
    const StaticAssetResource* still = Timed(ImageSource(L"pic"), png, 4.0);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->frame, 0u);
    // The still is stored under its source's owner key, which Find does not look at.
    EXPECT_EQ(cache.Find(png, false, 0), nullptr);
    // A source that is not an image source owns nothing: it uses the unowned entry.
    const StaticAssetResource* unowned = Timed(ImageSource(L"video", 0), png, 4.0);
    EXPECT_EQ(cache.Find(png, false, 0), unowned);
    EXPECT_EQ(Timed(ImageSource(L"pic"), L"", 4.0), nullptr);

    struct Case
    {
        const char* name;
        std::wstring path;
        Thrown thrown;
    };
    // The relative path fails the general path check before the GIF is looked up. "none.GIF "
    // still gets the animation error, so neither upper case nor a trailing space hides the
    // extension.
    for (const Case& c : {Case{"relative", L"anim.gif", {"A GPU asset path is not absolute.", 22}},
                          Case{"missing", folder.Path().wstring() + L"/none.GIF ",
                               {"An animated GPU asset is unavailable.", 2}},
                          Case{"directory", folder.Path().wstring() + L"/sub.gif",
                               {"An animated GPU asset is unavailable.", 2}}})
    {
        // Runs on each pass, which is harmless: create_directory returns false for an existing
        // directory and does not throw.
        fs::create_directory(folder.Path() / "sub.gif");
        EXPECT_EQ(ThrownBy([&] { Timed(ImageSource(L"pic"), c.path, 4.0); }), c.thrown)
            << c.name;
    }
}

TEST_F(StaticAssets, PruneKeepsUnownedEntriesAndRetainedSources)
{
    const std::wstring png = WritePng("shared.png", 1, 1);
    const std::wstring gif = WriteGif("loop.gif", {10, 10});
    cache.Load(*device, png, false, 0, L"", L"", L"");
    cache.Load(*device, png, false, 0, L"kept", L"", L"");
    cache.Load(*device, png, false, 0, L"dropped", L"", L"");
    Timed(ImageSource(L"animated"), gif, 1.0);
    Timed(ImageSource(L"video", 0), png, 1.0); // owns nothing, so it is not marked
    // One entry each for unowned, kept and dropped, plus two GIF frames. The video source reuses
    // the unowned entry and adds none.
    ASSERT_EQ(cache.Size(), 5u);

    // The timed load marked its image source as used.
    std::set<std::wstring> retained{L"kept"};
    // Adds the used ids to the set and keeps what is there. "kept" is listed by hand because a
    // plain Load records no usage.
    usage.RetainUsedSources(retained);
    EXPECT_EQ(retained, (std::set<std::wstring>{L"animated", L"kept"}));
    cache.Prune(retained);
    // Only the entry of "dropped" goes. Both frames of "animated" stay, as does the unowned entry,
    // which belongs to no source.
    EXPECT_EQ(cache.Size(), 4u);
    EXPECT_NE(cache.Find(png, false, 0), nullptr);
    const std::wstring animationKey = L"\x1Fimage-source\x1F" L"animated\x1F" + gif;
    EXPECT_NE(cache.FindAnimation(animationKey), nullptr);

    // Not retained any more: its frames and animation go; the unowned entry stays.
    cache.Prune({});
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.FindAnimation(animationKey), nullptr);
    EXPECT_NE(cache.Find(png, false, 0), nullptr);

    // Clear also removes unowned entries, which Prune leaves alone.
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Find(png, false, 0), nullptr);
}

} // namespace
