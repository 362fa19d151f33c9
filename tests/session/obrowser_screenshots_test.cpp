/*
 * Tests how a browser screenshot becomes one PNG: the layout line is parsed, the page tiles are
 * stacked and the ink is drawn over the part the view covered. The first group calls
 * AnnotateScreenshot directly: WriteTile and Layout fill the tile folder, CacheInk submits an ink
 * frame to the graphics session, and Written decodes the result so that Near can sample it. A
 * composition can succeed only when tiles and layout are in place before the call. The second
 * group drives the whole browser session, where command 126 starts the work and the outcome is
 * read from polled state.
 */
#include "foundation/image/PngWriter.h"
#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/session/obrowser/OBrowserAnnotation.h"
#include "runtime/session/obrowser/OBrowserScreenshotsStaging.h"
#include "tests/session/OBrowserSessionFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Runtime = Orvex::Native::Runtime;
namespace Graphics = Orvex::Native::Graphics;
namespace Media = Orvex::Native::Media;
using Orvex::Native::Core::Security::JsonValue;

using Bgra = std::array<std::uint8_t, 4>;

// Channels run blue, green, red, alpha. Page and ink differ by at least 100 in each colour
// channel, far beyond the tolerance in Near, so a sampled pixel can't match both.
constexpr Bgra kPage = {200, 100, 0, 255};
constexpr Bgra kInk = {0, 0, 255, 255};
constexpr Bgra kClear = {0, 0, 0, 0};

std::vector<std::uint8_t> Solid(std::uint32_t width, std::uint32_t height, Bgra colour)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t at = 0; at < pixels.size(); at += 4)
    {
        std::copy(colour.begin(), colour.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return pixels;
}

// Writes a one-colour tile and replaces a file already there, which lets a test swap a bad tile
// for a good one. The ASSERT returns from this helper only: on an encoding failure no file is
// written, and the calling test goes on with the failure recorded.
void WriteTile(const fs::path& file, std::uint32_t width, std::uint32_t height, Bgra colour)
{
    std::vector<std::byte> png;
    const std::vector<std::uint8_t> pixels = Solid(width, height, colour);
    ASSERT_TRUE(Orvex::Native::Core::Image::EncodeBgra8(std::as_bytes(std::span(pixels)), width, height, width * 4, png)
                    .succeeded);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// Compares all four channels, alpha included, with a tolerance of 8, so small rounding differences
// from blending don't fail a test. For a blue of 200, 192 still matches and 191 doesn't.
bool Near(const std::uint8_t* pixel, Bgra colour)
{
    for (int c = 0; c < 4; ++c)
    {
        if (std::abs(pixel[c] - colour[c]) > 8)
        {
            return false;
        }
    }
    return true;
}

// The composition worker on a started graphics session (lavapipe) with the ink layer in
// its frame cache, as the screenshot command leaves it.
class OBrowserScreenshots : public ::testing::Test
{
protected:
    Graphics::GraphicsSession graphics;
    // Members are initialised in the order they are declared, so temp has to stay above tiles and
    // target, which call temp.Path().
    Orvex::Tests::TemporaryFolder temp;
    fs::path tiles = temp.Path() / "tiles";
    fs::path target = temp.Path() / "Downloads" / "Orvex Screenshot.png";
    std::wstring ink = L"test-ink-layer";
    std::shared_ptr<Orvex::Native::Runtime::Av::IRuntimeVideoSink> inkSink;

    // Waits for a first published frame before the ink sink is created and the test runs. A fatal
    // failure here makes GoogleTest skip the test body but still call TearDown, so Stop is reached
    // either way. The tile folder is made here because the file streams in Layout and WriteTile
    // don't create missing parents.
    void SetUp() override
    {
        Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        graphics.Start(config);
        ASSERT_TRUE(graphics.WaitForPublishedFrame(1, 20'000));
        fs::create_directories(tiles);
        fs::create_directories(target.parent_path());
        // The sink is created under the same name that InkLayer uses as its source id; that shared
        // name ties the submitted frame to the layer drawn later.
        inkSink = graphics.CreateSourceVideoSink(ink, 1);
    }

    void TearDown() override { graphics.Stop(); }

    // The ink layer: its left half opaque, its right half clear.
    void CacheInk(std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> pixels = Solid(width, height, kClear);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // The integer division sets the edge: a width of 40 paints columns 0 to 19 and leaves
            // 20 to 39 at alpha 0. The sample points in the tests depend on this edge.
            for (std::uint32_t x = 0; x < width / 2; ++x)
            {
                std::copy(kInk.begin(), kInk.end(), pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
            }
        }
        OrvexRuntimeVideoFrameView view{};
        view.size = sizeof(view);
        view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(
            ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height, ORVEX_RUNTIME_COLOR_SPACE_SRGB,
            ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), width * 4, 0};
        view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
        view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 30, 0, 0};
        view.sequenceNumber = 1;
        view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
        ASSERT_EQ(inkSink->SubmitVideoFrame(view, nullptr), 0u);
    }

    // The ink as a plain source whose frames come from the cache.
    Graphics::SceneRenderSource InkLayer() const
    {
        Graphics::SceneRenderSource source;
        source.id = ink;
        return source;
    }

    // The line holds eight fields split by spaces: tile count, image width and height in CSS
    // pixels, left and top of the ink, width and height of the ink, and 1 for a whole page or 0
    // otherwise. Opening the file truncates it, so a later call replaces the earlier layout. The
    // temporary stream closes at the end of the statement, which flushes the line before the
    // worker reads it.
    void Layout(const std::string& line) { std::ofstream(tiles / "layout") << line << "\n"; }

    // Decodes the target PNG to BGRA in main memory and returns its rows without stride padding,
    // so a pixel starts at (y * width + x) * 4. If no decoder opens, it records a failure, returns
    // an empty vector and leaves width and height alone; callers start them at 0, so their fatal
    // size checks stop the test before a pixel is indexed.
    std::vector<std::uint8_t> Written(std::uint32_t& width, std::uint32_t& height)
    {
        fs::path tools;
        EXPECT_TRUE(Media::ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), tools)
                        .Succeeded());
        Media::FfmpegRuntime ffmpeg(tools);
        EXPECT_TRUE(ffmpeg.Load().Succeeded());
        Media::FfmpegVideoDecodeOptions options;
        options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
        Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(target, options);
        if (!opened.cursor)
        {
            ADD_FAILURE() << "no PNG at " << target;
            return {};
        }
        Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
        width = read.frame.width;
        height = read.frame.height;
        std::vector<std::uint8_t> rows;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            const std::uint8_t* row = read.frame.pixels.data() + static_cast<std::size_t>(y) * read.frame.stride;
            rows.insert(rows.end(), row, row + static_cast<std::size_t>(width) * 4);
        }
        return rows;
    }
};

TEST_F(OBrowserScreenshots, TheLayoutLineIsReadCompletelyAndWithinItsLimits)
{
    // For a whole page the tile count has to match bands of 2048 rows: 4000 rows need 2, while
    // 2048 rows fill exactly 1, so 3 is refused. Without the whole-page flag a count of 2 is
    // refused. A fitting count isn't enough: 33000 rows do need 17 tiles and 32768 rows do need
    // 16, yet both lines are refused. Negative ink offsets are valid, but nan, a decimal comma, a
    // flag of 2 and a missing last field are not.
    const std::pair<const char*, bool> cases[] = {
        {"1 1280 720 0 0 1280 720 0", true},    {"2 1280 4000 0 1500.5 1280 720 1", true},
        {"1 1280 2048 0 0 1280 720 1", true},   {"3 1280 2048 0 0 1280 720 1", false},
        {"2 1280 720 0 0 1280 720 0", false},   {"1 1280 720 -40 -30.5 1280 720 0", true},
        {"0 1280 720 0 0 1280 720 0", false},   {"17 1280 33000 0 0 1280 720 1", false},
        {"1 8193 720 0 0 1280 720 0", false},   {"16 8192 32768 0 0 1280 720 1", false},
        {"1 0.5 720 0 0 1280 720 0", false},    {"1 1280 720 0 0 0 720 0", false},
        {"1 1280 720 0 0 1280 32769 0", false}, {"1 1280 720 0 0 1280 720 2", false},
        {"1 1280 720 nan 0 1280 720 0", false}, {"1 1280 720 0 0 1280 720", false},
        {"1 1280,5 720 0 0 1280 720 0", false},
    };
    for (const auto& [line, valid] : cases)
    {
        EXPECT_EQ(Runtime::ParseScreenshotTileGeometry(line).has_value(), valid) << line;
    }
    const auto geometry = Runtime::ParseScreenshotTileGeometry("2 1280 4000 -3 1500.5 1280 720 1");
    ASSERT_TRUE(geometry);
    EXPECT_DOUBLE_EQ(geometry->inkTop, 1500.5);
    EXPECT_DOUBLE_EQ(geometry->inkLeft, -3);
    EXPECT_TRUE(geometry->wholePage);
}

TEST_F(OBrowserScreenshots, TheCommandNamesTheFileOrTheTileFolderAndTheArea)
{
    JsonValue request;
    std::wstring error;
    ASSERT_TRUE(
        Orvex::Native::Core::Security::ParseJson(R"({"mode":"custom","x":5,"y":6,"width":70})", request, error, 1024));
    // The request carries no height, so 10000 fills in, while x, y and width pass through
    // unchanged. Nothing is staged here, so the path is the PNG itself.
    EXPECT_EQ(Runtime::ScreenshotCommandText("/home/u/Downloads/Orvex Screenshot 1-2.png", L"custom", false, request),
              R"({"path":"/home/u/Downloads/Orvex Screenshot 1-2.png","mode":"custom","stageTiles":false,)"
              R"("x":5,"y":6,"width":70,"height":10000})");
    // An empty request yields 0, 0, 10000 and 10000. The path is now a folder, and its quote has
    // to come out escaped, or the text would no longer be valid JSON.
    EXPECT_EQ(Runtime::ScreenshotCommandText("/tmp/t\"iles", L"full", true, JsonValue(JsonValue::Object{})),
              R"({"path":"/tmp/t\"iles","mode":"full","stageTiles":true,"x":0,"y":0,"width":10000,"height":10000})");
}

TEST_F(OBrowserScreenshots, AClaimedFolderIsAlwaysNewAndNamedFromRandomHexDigits)
{
    std::set<fs::path> claimed;
    for (int i = 0; i < 20; ++i)
    {
        const fs::path folder = Runtime::ClaimDirectory(temp.Path());
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(fs::is_empty(folder));
        const std::string name = folder.filename().string();
        EXPECT_EQ(name.substr(0, 13), ".orvex-image-");
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 13), std::string::npos) << name;
        // The prefix of 13 characters and 32 hex digits make 45.
        EXPECT_EQ(name.size(), 45u);
        EXPECT_TRUE(claimed.insert(folder).second);
    }
    EXPECT_TRUE(Runtime::ClaimDirectory(temp.Path() / "missing").empty()) << "the parent is not created";
}

TEST_F(OBrowserScreenshots, TheVisibleAreaGetsTheInkScaledFromCssToTilePixels)
{
    // A view of 40 × 20 CSS pixels captured at twice the density.
    WriteTile(tiles / "0.png", 80, 40, kPage);
    Layout("1 40 20 0 0 40 20 0");
    CacheInk(40, 20);
    ASSERT_TRUE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {}));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> pixels = Written(width, height);
    ASSERT_EQ(width, 80u);
    ASSERT_EQ(height, 40u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels.data() + (y * width + x) * 4; };
    // The tile is 80 pixels wide for 40 CSS pixels, a scale of 2, so the ink's opaque columns 0 to
    // 19 land on image columns 0 to 39. Columns 5 and 35 are therefore ink, 45 and 79 page.
    // Without scaling the ink would end at column 20, and the sample at 35, 35 would fail.
    EXPECT_TRUE(Near(at(5, 5), kInk)) << "the ink's left half covers the left half of the image";
    EXPECT_TRUE(Near(at(35, 35), kInk));
    EXPECT_TRUE(Near(at(45, 5), kPage)) << "its clear half shows the page";
    EXPECT_TRUE(Near(at(79, 39), kPage));
    // The wide window of 600'000 lets even an older tile frame count as recent, so the check
    // doesn't pass merely because some time went by.
    EXPECT_FALSE(graphics.HasRecentSourceVideoFrame(Runtime::kScreenshotTileSource, 600'000))
        << "the tile frames are gone once the worker ends";
}

TEST_F(OBrowserScreenshots, AWholePageGetsInkOnlyInTheBandsTheViewCovered)
{
    // 3,000 rows in two bands; the view of 64 × 400 was scrolled to row 2,100.
    WriteTile(tiles / "0.png", 64, 2048, kPage);
    WriteTile(tiles / "1.png", 64, 952, kPage);
    Layout("2 64 3000 0 2100 64 400 1");
    CacheInk(64, 400);
    ASSERT_TRUE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {}));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> pixels = Written(width, height);
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 3000u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels.data() + (y * width + x) * 4; };
    // The ink covers page rows 2100 to 2499. The first tile holds 2048 rows, so that is rows 52 to
    // 451 of the second one. The samples at 2099, 2101, 2498 and 2501 bracket both edges and leave
    // out the edge rows themselves, where filtering could mix colours.
    EXPECT_TRUE(Near(at(5, 2099), kPage));
    EXPECT_TRUE(Near(at(5, 2101), kInk));
    EXPECT_TRUE(Near(at(5, 2498), kInk));
    EXPECT_TRUE(Near(at(5, 2501), kPage));
    EXPECT_TRUE(Near(at(40, 2200), kPage)) << "the ink's clear half";
    EXPECT_TRUE(Near(at(5, 100), kPage)) << "the first band is written unchanged";
}

TEST_F(OBrowserScreenshots, ACustomAreaShiftsTheInkByItsNegativeOffset)
{
    // The rectangle starts 10 CSS pixels right of and 10 below the view's corner.
    WriteTile(tiles / "0.png", 30, 20, kPage);
    Layout("1 30 20 -10 -10 40 20 0");
    CacheInk(40, 20);
    ASSERT_TRUE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {}));
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> pixels = Written(width, height);
    ASSERT_EQ(pixels.size(), 30u * 20u * 4u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels.data() + (y * width + x) * 4; };
    // Image x is view x minus 10. Sample 5 is view column 15, inside the opaque half; sample 15 is
    // view column 25, in the clear half. Row 15 is view row 25, past the 20 rows of the ink, so
    // the page shows there.
    EXPECT_TRUE(Near(at(5, 5), kInk)) << "the ink's opaque half ends at the view's x 20";
    EXPECT_TRUE(Near(at(15, 5), kPage));
    EXPECT_TRUE(Near(at(5, 15), kPage)) << "below the view's bottom edge";
}

// The steps build on each other. The second tile is first too narrow, then rewritten at the right
// width, so the stop request meets tiles whose sizes fit the layout, and then it is removed again.
// The download folder is checked once at the end, so a leftover from any of the five calls fails
// the test.
TEST_F(OBrowserScreenshots, BadTilesALyingLayoutOrAStopLeaveNoFile)
{
    Layout("3 64 2048 0 0 64 400 1");
    EXPECT_FALSE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {})) << "3 tiles for one band";

    WriteTile(tiles / "0.png", 64, 2048, kPage);
    WriteTile(tiles / "1.png", 60, 952, kPage);
    Layout("2 64 3000 0 0 64 400 1");
    EXPECT_FALSE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {})) << "the second tile is narrower";

    WriteTile(tiles / "1.png", 64, 952, kPage);
    std::stop_source stop;
    // The stop is requested before the call, so the token is already signalled on entry and the
    // result doesn't depend on timing.
    stop.request_stop();
    EXPECT_FALSE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), stop.get_token()));

    fs::remove(tiles / "1.png");
    EXPECT_FALSE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {})) << "a missing tile";
    fs::remove(tiles / "layout");
    EXPECT_FALSE(Runtime::AnnotateScreenshot(graphics, tiles, target, InkLayer(), {}));

    EXPECT_TRUE(fs::is_empty(target.parent_path())) << "neither the target nor a temporary file is left";
}

// Screenshots through the session over the real dedicated host.
using OBrowserScreenshotsOverTheHost = OrvexOBrowserTest::OBrowserSessionFixture;

TEST_F(OBrowserScreenshotsOverTheHost, ATabWithoutInkIsWrittenByTheHostStraightIntoTheDownloadFolder)
{
    using namespace OrvexOBrowserTest;
    WritePage("green", "<!doctype html><html><head><title>green</title></head>"
                       "<body style=\"margin:0;background:#00ff00\"></body></html>");
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(5, 0, Wide("{\"url\":\"" + Page("green") + "\"}"), out, 0).Succeeded());
    // Loading the address is asynchronous. The title alone could be set while the page still
    // loads, so the wait also needs loading to be false; a screenshot taken earlier could show
    // something else.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const std::vector<Json::JsonValue> tabs = TabsOf(*AwaitState(1).Find("engine"));
            return !tabs.empty() && TextOf(tabs[0], "title") == "green" &&
                   !Native::Core::OBrowser::Boolean(&tabs[0], "loading");
        }))
        << Native::Core::OBrowser::Json(*AwaitState(1).Find("engine")).substr(0, 600);

    const Native::Core::CoreResult unknown = Browser().Execute(126, 0, L"{\"mode\":\"area\"}", out, 0);
    EXPECT_EQ(unknown.messageKey, L"oBrowser.unavailable.command");
    ASSERT_TRUE(Browser().Execute(126, 0, L"{\"mode\":\"visible\"}", out, 0).Succeeded());
    std::string state;
    ASSERT_TRUE(Eventually(
        [&]
        {
            state = TextOf(*AwaitState(1).Find("engine"), "screenshotState");
            // All three end states finish the wait, so a failed capture shows up in the check
            // below with its real state and not as a timeout.
            return state == "saved" || state == "failed" || state == "tooLarge";
        }));
    EXPECT_EQ(state, "saved");

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(Downloads()))
    {
        shots.push_back(entry.path());
    }
    ASSERT_EQ(shots.size(), 1u) << "one file and no tile folder";
    const std::string name = shots[0].filename().string();
    EXPECT_EQ(name.substr(0, 17), "Orvex Screenshot ");
    EXPECT_EQ(shots[0].extension(), ".png");
    EXPECT_NE(name.find('-'), std::string::npos) << name;
    EXPECT_TRUE(!fs::exists(folder_.Path() / "data" / "Orvex" / "Temp" / "BrowserImages") ||
                fs::is_empty(folder_.Path() / "data" / "Orvex" / "Temp" / "BrowserImages"))
        << "a plain screenshot claims no tile folder";

    fs::path tools;
    ASSERT_TRUE(Media::ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), tools)
                    .Succeeded());
    Media::FfmpegRuntime ffmpeg(tools);
    ASSERT_TRUE(ffmpeg.Load().Succeeded());
    Media::FfmpegVideoDecodeOptions options;
    options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(shots[0], options);
    ASSERT_TRUE(opened.cursor);
    const Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
    // This check has to be fatal, because the pointer to the middle pixel below would be out of
    // range for an empty frame.
    ASSERT_GT(read.frame.width, 100u);
    const std::uint8_t* middle = read.frame.pixels.data() +
                                 static_cast<std::size_t>(read.frame.height / 2) * read.frame.stride +
                                 static_cast<std::size_t>(read.frame.width / 2) * 4;
    EXPECT_TRUE(Near(middle, {0, 255, 0, 255})) << "the page's pixels";

    // While the host has no capture running, a second screenshot goes ahead.
    ASSERT_TRUE(Browser().Execute(126, 0, L"{\"mode\":\"full\"}", out, 0).Succeeded());
}

TEST_F(OBrowserScreenshotsOverTheHost, ADownloadFolderWithoutARootIsRefusedBeforeTheHostIsAsked)
{
    using namespace OrvexOBrowserTest;
    // The collection's assets folder, with no collection open: no folder at all.
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    // The current preferences are copied whole and one member is changed, so the stored document
    // stays complete. The browser is closed while the text is replaced and then opened again to
    // load it.
    Json::JsonValue::Object preferences = *AwaitState(1).Find("preferences")->ObjectValue();
    preferences.insert_or_assign("useCollectionAssetsFolder", Json::JsonValue(true));
    ASSERT_TRUE(Browser().Close().Succeeded());
    SetText(L"oBrowser.preferences", Wide(Native::Core::OBrowser::Json(Json::JsonValue(std::move(preferences)))));
    const Native::Core::CoreResult opened = Browser().Open(false);
    ASSERT_TRUE(opened.Succeeded()) << Utf8(opened.message);
    AwaitState(1);
    ASSERT_FALSE(Browser().DownloadFolder().has_root_directory());
    std::wstring out;
    const Native::Core::CoreResult refused = Browser().Execute(126, 0, L"{\"mode\":\"visible\"}", out, 0);
    EXPECT_EQ(refused.code, Native::Core::CoreErrorCode::InvalidArgument);
    EXPECT_EQ(refused.messageKey, L"oBrowser.capture.screenshotFolderUnavailable");
    EXPECT_EQ(TextOf(*AwaitState(1).Find("engine"), "screenshotState"), "") << "the host was not asked";
}

TEST_F(OBrowserScreenshotsOverTheHost, WithInkTheStateShowsPendingAt95UntilTheCompositionEnds)
{
    using namespace OrvexOBrowserTest;
    WritePage("green", "<!doctype html><html><head><title>green</title></head>"
                       "<body style=\"margin:0;background:#00ff00\"></body></html>");
    ASSERT_TRUE(Browser().Open(false).Succeeded());
    AwaitState(1);
    std::wstring out;
    ASSERT_TRUE(Browser().Execute(5, 0, Wide("{\"url\":\"" + Page("green") + "\"}"), out, 0).Succeeded());
    std::string captureKey;
    std::int32_t tab = 0;
    ASSERT_TRUE(Eventually(
        [&]
        {
            const std::vector<Json::JsonValue> tabs = TabsOf(*AwaitState(1).Find("engine"));
            // The key and the tab id are read in the same poll that finds the page loaded, so they
            // belong to that page. With no tab they fall back to an empty text and 0, and the poll
            // goes on.
            captureKey = tabs.empty() ? std::string() : TextOf(tabs[0], "captureKey");
            tab = tabs.empty() ? 0 : static_cast<std::int32_t>(Native::Core::OBrowser::Integer(&tabs[0], "id", 0));
            return !tabs.empty() && TextOf(tabs[0], "title") == "green" &&
                   !Native::Core::OBrowser::Boolean(&tabs[0], "loading");
        }));
    const Native::Core::CoreResult opened = Browser().Execute(140, tab, L"{\"visible\":true,\"tool\":1}", out, 0);
    ASSERT_TRUE(opened.Succeeded()) << Utf8(opened.messageKey) << " " << Utf8(opened.detail);
    // These three inputs make one stroke from 100, 100 to 640, 360. They go out in this order as
    // separate commands, and each carries the capture key read above.
    for (const char* pointer :
         {R"("kind":2,"x":100,"y":100)", R"("kind":1,"x":640,"y":360)", R"("kind":3,"x":640,"y":360)"})
    {
        ASSERT_TRUE(
            Browser().Execute(141, tab, Wide("{\"page\":\"" + captureKey + "\"," + pointer + "}"), out, 0).Succeeded());
    }

    ASSERT_TRUE(Browser().Execute(126, 0, L"{\"mode\":\"visible\"}", out, 0).Succeeded());
    ASSERT_EQ(std::distance(fs::directory_iterator(folder_.Path() / "data" / "Orvex" / "Temp" / "BrowserImages"),
                            fs::directory_iterator{}),
              1)
        << "the host stages its tiles in a claimed folder";
    bool sawComposing = false;
    bool refusedWhileComposing = false;
    std::string state;
    std::int64_t progress = -1;
    ASSERT_TRUE(Eventually(
        [&]
        {
            const Json::JsonValue engine = *AwaitState(1).Find("engine");
            state = TextOf(engine, "screenshotState");
            progress = Native::Core::OBrowser::Integer(&engine, "screenshotProgress", -1);
            // The second request is sent from inside the poll, at the first sight of pending at
            // 95, because the refusal is expected only while the composition runs. The
            // sawComposing flag keeps later polls from sending it again; once the composition has
            // ended, a repeat could be accepted and start another screenshot.
            if (state == "pending" && progress == 95 && !sawComposing)
            {
                sawComposing = true;
                std::wstring second;
                refusedWhileComposing = Browser().Execute(126, 0, L"{\"mode\":\"visible\"}", second, 0).messageKey ==
                                        L"oBrowser.unavailable.command";
            }
            return state == "saved" || state == "failed" || state == "tooLarge";
        }));
    EXPECT_TRUE(sawComposing) << "the composition showed as pending at 95";
    EXPECT_TRUE(refusedWhileComposing) << "a second screenshot waits for the composition";
    EXPECT_EQ(state, "saved");

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(Downloads()))
    {
        shots.push_back(entry.path());
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder_.Path() / "data" / "Orvex" / "Temp" / "BrowserImages"))
        << "the tile folder goes once the composition ended";
    fs::path tools;
    ASSERT_TRUE(Media::ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), tools)
                    .Succeeded());
    Media::FfmpegRuntime ffmpeg(tools);
    ASSERT_TRUE(ffmpeg.Load().Succeeded());
    Media::FfmpegVideoDecodeOptions options;
    options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    Media::FfmpegVideoDecodeCursorOpenResult decoder = ffmpeg.OpenVideoDecodeCursor(shots[0], options);
    ASSERT_TRUE(decoder.cursor);
    const Media::FfmpegVideoCursorRead read = decoder.cursor->ReadNextFrame();
    std::size_t page = 0;
    std::size_t other = 0;
    // The test doesn't set the ink's colour, so pixels are sorted only into page green and all the
    // rest, and the stroke has to show up in the rest.
    for (std::uint32_t y = 0; y < read.frame.height; ++y)
    {
        for (std::uint32_t x = 0; x < read.frame.width; ++x)
        {
            const std::uint8_t* pixel =
                read.frame.pixels.data() + static_cast<std::size_t>(y) * read.frame.stride + x * 4;
            (Near(pixel, {0, 255, 0, 255}) ? page : other) += 1;
        }
    }
    const std::uint8_t* corner = read.frame.pixels.data() + 4;
    EXPECT_GT(page, other) << "mostly the page; a corner pixel is " << int(corner[0]) << "," << int(corner[1]) << ","
                           << int(corner[2]) << "," << int(corner[3]) << " of " << read.frame.width << "x"
                           << read.frame.height;
    // The stroke spans 540 columns in input coordinates, from 100 to 640, so more than 100 changed
    // pixels is a low bar for it, but one that a few stray pixels don't reach.
    EXPECT_GT(other, 100u) << "with the stroke drawn over it";
}

} // namespace
