/*
 * Turns a folder of captured page tiles and an ink source into one PNG. AnnotateScreenshot checks
 * the layout line, loads FFmpeg and lets the PNG writer pull rows from TileRows, which holds one
 * decoded tile and fetches the next when a row passes its end. A tile that the ink's rectangle
 * overlaps is submitted as a video frame, rendered under the ink in a transient scene and read
 * back in place of its own pixels. Begin must run before the first Row, and rows must be asked for
 * in ascending order. Errors are thrown inside and end as an empty row or a false result.
 */
#include "runtime/session/obrowser/OBrowserAnnotation.h"

#include "foundation/image/PngWriter.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;

// Height of a whole-page tile except the last, which holds the rest: 5000 rows come as 2048, 2048
// and 904. The parser's tile count and the fit check in Advance both depend on it.
constexpr std::uint32_t kTileRows = 2048;
constexpr std::uint32_t kMaximumTileSide = 8192;
constexpr std::uint32_t kDecodeTimeoutMilliseconds = 5000;

// Scenes of the composition are full-range BGRA in sRGB, as the tiles are.
constexpr Graphics::ResolvedLayoutRenderColorConfig kScreenshotColours{ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};

// One decoded picture. Rows start stride bytes apart, which may be more than width * 4.
struct Tile
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
};

// Adds a source to the state and an item that shows it to the scene. The two are tied by the
// source id, so a scene can hold a given source once under this naming.
void AddLayer(Graphics::SceneRenderState& state, Graphics::SceneRenderScene& scene, Graphics::SceneRenderSource source,
              double x, double y, double width, double height, std::int64_t z)
{
    // Copied before the move below, after which source.id can no longer be relied on.
    const std::wstring id = source.id;
    state.sources.push_back(std::move(source));
    Graphics::SceneRenderItem item;
    item.id = id + L"-item";
    item.sourceId = id;
    item.displayOrder = z;
    item.x = x;
    item.y = y;
    item.horizontalScale = width;
    item.verticalScale = height;
    item.referenceWidth = width;
    item.referenceHeight = height;
    item.alignment = 5;
    scene.items.push_back(std::move(item));
}

// The layout and scene ids set here must equal those in Compose's request, which picks the scene
// by them.
Graphics::SceneRenderScene CompositionScene(std::uint32_t width, std::uint32_t height)
{
    Graphics::SceneRenderScene scene;
    scene.id = kScreenshotScene;
    scene.layoutId = kScreenshotLayout;
    scene.width = width;
    scene.height = height;
    scene.colorProfile = kScreenshotColours;
    return scene;
}

// Decodes, composes and hands out the document's rows tile by tile.
class TileRows
{
public:
    // The graphics session and the FFmpeg runtime are held by reference and must outlive this
    // object; folder, geometry and ink are copied.
    TileRows(Graphics::GraphicsSession& graphics, const Media::FfmpegRuntime& ffmpeg, const fs::path& folder,
             const ScreenshotTileGeometry& geometry, const Graphics::SceneRenderSource& ink, std::stop_token stop)
        : graphics_(graphics), ffmpeg_(ffmpeg), folder_(folder), geometry_(geometry), ink_(ink), stop_(std::move(stop))
    {
    }

    // Also runs when Begin throws, since the object is fully constructed by then.
    ~TileRows() { graphics_.RemoveSourceFrames(kScreenshotTileSource); }

    // Decodes tile 0 and fixes the document size.
    void Begin()
    {
        // The writer needs the document size before its first row, so tile 0 is decoded early and
        // kept for Advance to use.
        next_ = Decode(0);
        width_ = next_.width;
        // A whole page has one row per clip unit, rounded up, so 5000.4 gives 5001. A single tile
        // may be scaled, so its own height counts.
        height_ = geometry_.wholePage ? static_cast<std::uint32_t>(std::ceil(geometry_.clipHeight)) : next_.height;
        sink_ = graphics_.CreateSourceVideoSink(kScreenshotTileSource, 1);
    }

    std::uint32_t Width() const noexcept { return width_; }
    std::uint32_t Height() const noexcept { return height_; }

    // The span points into current_ and lasts until the next tile replaces it. A row below first_
    // would wrap in the unsigned subtraction, hence the ascending order. A requested stop gives an
    // empty span.
    std::span<const std::byte> Row(unsigned row)
    {
        if (stop_.stop_requested())
        {
            return {};
        }
        // With a 2048-row tile starting at 2048, row 4096 is the first to load another. Advance
        // moves by one tile and takes this row as its start, so rows cannot be skipped across a
        // tile.
        if (!started_ || row >= first_ + current_.height)
        {
            Advance(row);
        }
        const std::uint8_t* start = current_.pixels.data() + static_cast<std::size_t>(row - first_) * current_.stride;
        return std::as_bytes(std::span(start, static_cast<std::size_t>(width_) * 4));
    }

private:
    // Reads the first frame of "<index>.png" as software BGRA and throws unless its size, stride
    // and buffer agree.
    Tile Decode(std::uint32_t index) const
    {
        Media::FfmpegVideoDecodeOptions options;
        // Limits FFmpeg to its file protocol, so a tile cannot make it open a network source.
        options.inputOptions.options.push_back({L"protocol_whitelist", L"file", false});
        options.inputOptions.timeoutMilliseconds = kDecodeTimeoutMilliseconds;
        options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
        Media::FfmpegVideoDecodeCursorOpenResult opened =
            ffmpeg_.OpenVideoDecodeCursor(folder_ / (std::to_string(index) + ".png"), options);
        if (opened.result.Failed() || !opened.cursor)
        {
            throw std::runtime_error("The screenshot tile could not be opened.");
        }
        Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
        opened.cursor->Close();
        Media::FfmpegDecodedVideoFrame& frame = read.frame;
        // The side limits are tested first, which keeps width * 4 at 32768 or less. The stride and
        // buffer tests are what let Row compute pointers without checking again.
        if (read.result.Failed() || read.endOfStream || frame.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
            frame.width < 1 || frame.width > kMaximumTileSide || frame.height < 1 || frame.height > kMaximumTileSide ||
            frame.stride < frame.width * 4 ||
            frame.pixels.size() < static_cast<std::size_t>(frame.height) * frame.stride)
        {
            throw std::runtime_error("The screenshot tile is invalid.");
        }
        return Tile{std::move(frame.pixels), frame.width, frame.height, frame.stride};
    }

    // Makes the next tile current, with its first row at document row `row`, and draws the ink on
    // it where they overlap.
    void Advance(unsigned row)
    {
        Tile tile = index_ == 0 ? std::move(next_) : Decode(index_);
        // Equal widths keep Row's span inside the tile. The sum is widened to 64 bits, and passing
        // it means height_ - row cannot wrap in the last test, which wants full tiles up to a
        // shorter final one.
        const bool fits = tile.width == width_ && static_cast<std::uint64_t>(row) + tile.height <= height_ &&
                          (!geometry_.wholePage || tile.height == std::min(kTileRows, height_ - row));
        if (!fits)
        {
            throw std::runtime_error("The screenshot tile size does not match the document.");
        }
        // Pixels per clip unit. For a whole page the clip width is rounded up first, so a clip of
        // 1279.5 with a 1280-pixel tile gives exactly 1; a single 1600-pixel tile of an 800 clip
        // gives 2.
        const double sx =
            geometry_.wholePage ? tile.width / std::ceil(geometry_.clipWidth) : tile.width / geometry_.clipWidth;
        const double sy = geometry_.wholePage ? 1.0 : height_ / geometry_.clipHeight;
        const double x0 = geometry_.inkLeft * sx;
        // Subtracting the row makes the position relative to this tile. Ink at 3000 with scale 1
        // lies at 952 in the tile starting at 2048 and at -1096 in the one starting at 4096, so it
        // continues across the seam.
        const double y0 = geometry_.inkTop * sy - row;
        const double inkWidth = sx * geometry_.viewWidth;
        const double inkHeight = sy * geometry_.viewHeight;
        // Tiles that the ink merely touches at an edge or misses keep their decoded pixels and
        // need no rendering.
        if (x0 < tile.width && y0 < tile.height && x0 + inkWidth > 0 && y0 + inkHeight > 0)
        {
            Compose(tile, x0, y0, inkWidth, inkHeight);
        }
        // The bookkeeping follows Compose because Compose numbers its frame from the old index_,
        // and a throw there must not leave a half-made tile as current_.
        current_ = std::move(tile);
        first_ = row;
        started_ = true;
        ++index_;
    }

    // Replaces the tile's pixels and stride with the rendered result; width and height stay. The
    // plane view points into tile.pixels, so that buffer must not change until it has been
    // submitted.
    void Compose(Tile& tile, double x0, double y0, double inkWidth, double inkHeight)
    {
        OrvexRuntimeVideoFrameView view{};
        view.size = sizeof(view);
        view.format = Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, tile.width, tile.height,
                                              ORVEX_RUNTIME_COLOR_SPACE_SRGB, ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                              ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
        view.planes[0] = {
            sizeof(OrvexRuntimeVideoPlaneView), 0, tile.pixels.data(), tile.pixels.size(), tile.stride, 0};
        // Tile 0 becomes frame 1. As index_ grows between calls, a later tile has a higher number
        // and time than the one before under the same source id.
        const std::int64_t number = static_cast<std::int64_t>(index_) + 1;
        view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, number, 1, 1, 0, 0};
        view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 1, 0, 0};
        view.sequenceNumber = static_cast<std::uint64_t>(number);
        view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
        if (!sink_ || sink_->SubmitVideoFrame(view, nullptr) != 0)
        {
            throw std::runtime_error("The screenshot tile could not be submitted.");
        }
        Graphics::SceneRenderState state;
        Graphics::SceneRenderScene scene = CompositionScene(tile.width, tile.height);
        Graphics::SceneRenderSource page;
        page.id = kScreenshotTileSource;
        AddLayer(state, scene, std::move(page), 0, 0, tile.width, tile.height, 0);
        AddLayer(state, scene, ink_, x0, y0, inkWidth, inkHeight, 1);
        state.scenes.push_back(std::move(scene));
        // Advance has checked that width_ equals the tile's width, so output and scene have the
        // same size and the page is not rescaled.
        Graphics::GraphicsOutputFrameRequest request = ScreenshotRequest(kScreenshotTileSource, width_, tile.height);
        request.feed.kind = 3;
        request.feed.layoutId = kScreenshotLayout;
        request.feed.sceneId = kScreenshotScene;
        request.cpuReadback = true;
        const Graphics::GraphicsOutputVideoFrame frame = graphics_.CaptureTransientOutputFrame(request, state);
        // Kept in 64 bits so that the product with the height below cannot overflow.
        const std::uint64_t stride = frame.cpuRowBytes;
        if (!frame.valid || frame.description.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 ||
            stride < static_cast<std::uint64_t>(width_) * 4 || frame.cpuPixels.size() < stride * tile.height)
        {
            throw std::runtime_error("The annotated screenshot tile could not be read.");
        }
        tile.pixels = frame.cpuPixels;
        tile.stride = static_cast<std::uint32_t>(stride);
    }

    Graphics::GraphicsSession& graphics_;
    const Media::FfmpegRuntime& ffmpeg_;
    fs::path folder_;
    ScreenshotTileGeometry geometry_;
    Graphics::SceneRenderSource ink_;
    std::stop_token stop_;
    std::shared_ptr<Av::IRuntimeVideoSink> sink_;
    Tile next_;
    Tile current_;
    // Number of the tile that Advance will load next, not of the one in current_.
    std::uint32_t index_ = 0;
    // Document row at which current_ begins.
    std::uint32_t first_ = 0;
    bool started_ = false;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

} // namespace

// Expects count, clip width and height, ink left and top, view width and height, then 0 or 1. "3
// 1280 5000 0 600 1280 720 1" passes, as 5000 rows need three tiles. Text after the eighth value
// is not looked at.
std::optional<ScreenshotTileGeometry> ParseScreenshotTileGeometry(std::string_view line)
{
    std::istringstream in{std::string(line)};
    // Keeps the point as decimal sign whatever the process locale is.
    in.imbue(std::locale::classic());
    ScreenshotTileGeometry g;
    int whole = -1;
    if (!(in >> g.tileCount >> g.clipWidth >> g.clipHeight >> g.inkLeft >> g.inkTop >> g.viewWidth >> g.viewHeight >>
          whole) ||
        (whole != 0 && whole != 1))
    {
        return std::nullopt;
    }
    g.wholePage = whole == 1;
    // One infinite or NaN term makes the sum non-finite, so a single test covers the six values.
    // For the ink offsets, which may be negative, it is the only limit.
    const double sum = g.clipWidth + g.clipHeight + g.inkLeft + g.inkTop + g.viewWidth + g.viewHeight;
    // The area limit equals 8192 by 8192, so the full height of 32768 is open to clips up to 2048
    // wide.
    if (!std::isfinite(sum) || g.tileCount < 1 || g.tileCount > 16 || g.clipWidth < 1 || g.clipWidth > 8192 ||
        g.clipHeight < 1 || g.clipHeight > 32768 || g.clipWidth * g.clipHeight > 67'108'864.0 || g.viewWidth <= 0 ||
        g.viewWidth > 32768 || g.viewHeight <= 0 || g.viewHeight > 32768)
    {
        return std::nullopt;
    }
    // 2048 rows need one tile and 2049 need two; the greatest clip height needs 16, the upper
    // limit above.
    const double expected = g.wholePage ? std::ceil(g.clipHeight / kTileRows) : 1.0;
    if (g.tileCount != expected)
    {
        return std::nullopt;
    }
    return g;
}

// Leaves the feed and the readback flag at their defaults; Compose sets both for its own use.
Graphics::GraphicsOutputFrameRequest ScreenshotRequest(const std::wstring& id, std::uint32_t width,
                                                       std::uint32_t height)
{
    Graphics::GraphicsOutputFrameRequest request;
    request.streamId = id;
    request.requesterId = id;
    request.requesterArea = L"browser-screenshot";
    request.width = width;
    request.height = height;
    request.passThroughFlag = true;
    return request;
}

bool AnnotateScreenshot(Graphics::GraphicsSession& graphics, const fs::path& tileFolder, const fs::path& target,
                        const Graphics::SceneRenderSource& ink, std::stop_token stop)
{
    try
    {
        std::ifstream layout(tileFolder / "layout");
        std::string line;
        if (!layout || !std::getline(layout, line))
        {
            return false;
        }
        const std::optional<ScreenshotTileGeometry> geometry = ParseScreenshotTileGeometry(line);
        if (!geometry)
        {
            return false;
        }
        fs::path tools;
        if (Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), tools).Failed())
        {
            return false;
        }
        // Declared before rows, which refers to it, so that it is destroyed after rows.
        Media::FfmpegRuntime ffmpeg(tools);
        if (ffmpeg.Load().Failed())
        {
            return false;
        }
        TileRows rows(graphics, ffmpeg, tileFolder, *geometry, ink, std::move(stop));
        // A bad first tile throws here, before the writer has been called for the target.
        rows.Begin();
        return Core::Image::WriteBgra8RowsAtomically(target, rows.Width(), rows.Height(),
                                                     [&](unsigned row) -> std::span<const std::byte>
                                                     {
                                                         // An empty row makes the writer fail and
                                                         // remove its temporary file.
                                                         try
                                                         {
                                                             return rows.Row(row);
                                                         }
                                                         catch (...)
                                                         {
                                                             return {};
                                                         }
                                                     })
            .succeeded;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Orvex::Native::Runtime
