/*
 * Renders sources, items and scenes on a real device and compares the pixels read back, the
 * texture keys and the draw counts with expected values. Rendered draws a whole feed, while
 * Prepare fills the picture of one source, which the tests then look up in the backend's
 * SourceTextures under its key. That map lives in the backend and keeps its pictures between
 * calls, so many tests prepare twice to see whether a picture is reused, and some clear it between
 * cases. Each render has to be committed and waited for before its pixels are read.
 */
#include "foundation/core/CityHash.h"
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/support/TemporaryFolder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Filters = Orvex::Native::Graphics::FilterComposition;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;

// The bytes are in the order blue, green, red, alpha, so red has its 255 in the third place and
// blue in the first.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};

// Replaces the whole settings list. Tests that change one setting later address it by its place in
// this list.
SceneRenderSource WithSettings(SceneRenderSource source, std::vector<SceneRenderSourceSetting> settings)
{
    source.settings = std::move(settings);
    return source;
}

// `top` drawn premultiplied at coverage `a` over an opaque `bottom`.
Bgra Over(const Bgra& top, double a, const Bgra& bottom)
{
    // Red at coverage 0.5 over blue gives 127.5 in both channels, rounded to 128. The alpha is set
    // to 255 because something drawn over an opaque bottom remains opaque.
    Bgra out{};
    for (int i = 0; i < 3; ++i)
    {
        out[i] = static_cast<std::uint8_t>(std::lround(top[i] * a + bottom[i] * (1 - a)));
    }
    out[3] = 255;
    return out;
}

} // namespace

// Each test gets its own temporary folder for image files, and the helpers share the backend and
// device of the base fixture.
class SceneContentTest : public BackendTest
{
protected:
    // Returns the pixels of the 16 × 8 feed. The read back comes after the wait, since before it
    // the GPU may not have finished the target.
    std::vector<std::uint8_t> Rendered(const SceneRenderState& state, SourceFrameCache* cache = nullptr)
    {
        auto target = FrameTarget(16, 8);
        backend->RenderDisplayFeed(*device, *target, 16, 8, 2, ProgramFeed(), state, cache, nullptr, nullptr, 1.0,
                                   nullptr, nullptr);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // Prepares one source in its own frame and waits for the GPU.
    void Prepare(const SceneRenderState& state, const std::wstring& sourceId, SourceFrameCache* cache = nullptr)
    {
        // The small target only supplies a frame to encode into. The picture itself ends up in
        // SourceTextures, where Pixels finds it.
        auto target = FrameTarget(4, 4);
        std::set<std::wstring> preparing;
        backend->PrepareSource(*device, *target, state, sourceId, L"L", cache, preparing, true);
        CommitAndWait(*target);
    }

    // An unknown key makes `at` throw and ends the test. A known key without a texture is a plain
    // failure and gives an empty vector.
    std::vector<std::uint8_t> Pixels(const std::wstring& key)
    {
        const auto& resource = backend->SourceTextures().at(key);
        EXPECT_TRUE(resource.Texture()) << "no picture under the key";
        return resource.Texture() ? resource.Texture()->ReadBack() : std::vector<std::uint8_t>{};
    }

    // A running total, so tests take it before and after a step and compare the two.
    std::uint64_t Draws() { return backend->Encoder(*device).EncodedDraws(); }

    // Spreads the colours over the width: with two colours and a width of 4, columns 0 and 1 take
    // the first and columns 2 and 3 the second, by x * 2 / 4 in whole numbers. The rows are all
    // alike.
    std::wstring WritePng(const char* name, std::uint32_t width, std::uint32_t height, const std::vector<Bgra>& columns)
    {
        std::vector<std::byte> pixels;
        for (std::uint32_t y = 0; y < height; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                for (const std::uint8_t channel : columns[x * columns.size() / width])
                {
                    pixels.push_back(std::byte{channel});
                }
            }
        }
        const auto path = folder.Path() / name;
        EXPECT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, width, height, width * 4).succeeded);
        return path.wstring();
    }

    // Holds the PNG files, so their paths stay valid while the test body renders from them.
    Orvex::Tests::TemporaryFolder folder;
};

TEST_F(SceneContentTest, FilteredSourcesItemsAndScenesShowThroughTheirChains)
{
    // Two opacity filters cannot be folded into the item's draw: the chain renders the
    // filtered picture, which the draw then shows.
    const SceneRenderFilterNode half = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"half", 0);
    const SceneRenderFilterNode again = FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"again", 1);
    struct Case
    {
        const char* name;
        std::vector<SceneRenderFilterNode> sourceFilters;
        std::vector<SceneRenderFilterNode> itemFilters;
        double coverage;
        std::wstring outputKey;
    };
    // Coverages multiply along the chains: 0.5 * 0.5 = 0.25 for the source, times 0.5 for the item
    // gives 0.125. When both chains exist the item's chain runs last, so the item's key is the one
    // to look for.
    const std::vector<Case> cases{
        {"source chain", {half, again}, {}, 0.25, Filters::FilterOutputTextureKey(L"L", L"cam")},
        {"item chain", {}, {half}, 0.5, Filters::ItemFilterOutputTextureKey(L"L", L"a")},
        {"source and item chains", {half, again}, {half}, 0.125, Filters::ItemFilterOutputTextureKey(L"L", L"a")},
    };
    for (const Case& c : cases)
    {
        SceneRenderSource cam = Source(L"cam");
        cam.filters = c.sourceFilters;
        SceneRenderItem item = PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8);
        item.filters = c.itemFilters;
        const SceneRenderState state = StateWith({cam}, {Scene(L"main", {item})});
        // Without this an output key left by the case before could satisfy the check for the
        // current one.
        backend->SourceTextures().clear();
        // The camera's frame comes through the frame cache, as a video source's does.
        SourceFrameCache cache;
        auto texture = SolidTexture(2, 2, kRed);
        auto sink = cache.CreateVideoSink(L"cam", 4, nullptr);
        // A result of 0 means the frame was accepted. The registry id names the device that owns
        // the texture, here the same one that renders.
        ASSERT_EQ(sink->SubmitGpuTextureFrame(GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2,
                                                       ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, texture->Handle(),
                                                       device->AdapterInfo()->registryId),
                                              nullptr, nullptr, nullptr),
                  0u);
        const auto pixels = Rendered(state, &cache);
        // The tolerance of 2 allows for rounding to eight bits at each stage of the chain.
        EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), Over(kRed, c.coverage, ClearBgra()), 2)) << c.name;
        EXPECT_TRUE(backend->SourceTextures().contains(c.outputKey)) << c.name;
    }

    // An item whose crops cover its whole picture has no item filter output and draws nothing.
    SceneRenderItem cropped = PlacedItem(L"a", L"cam", 0, 0, 0, 16, 8);
    cropped.filters = {half};
    // One pixel from each side of a picture two pixels wide leaves no width at all.
    cropped.cropLeft = 1;
    cropped.cropRight = 1;
    const SceneRenderState croppedState = StateWith({Source(L"cam")}, {Scene(L"main", {cropped})});
    backend->SourceTextures().clear();
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kRed));
    EXPECT_TRUE(NearPixel(Pixel(Rendered(croppedState), 16, 8, 4), ClearBgra()));
    EXPECT_FALSE(backend->SourceTextures().contains(Filters::ItemFilterOutputTextureKey(L"L", L"a")));
}

TEST_F(SceneContentTest, ASceneWithFiltersIsDrawnFromItsFilteredPicture)
{
    // The scene (its clear colour and a red item on the left half) at half opacity over
    // the feed's own clear colour.
    SceneRenderScene scene = Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 8, 8)});
    scene.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})};
    const SceneRenderState state = StateWith({Source(L"cam")}, {scene});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kRed));
    // Set before the first render so that the later PrepareScene falls into the same scope and can
    // find the picture already made.
    backend->SetRenderFrameScope(1);
    const auto pixels = Rendered(state);
    // Column 3 lies under the red item. Column 12 shows the scene's clear colour at half opacity
    // over the same colour, which leaves it unchanged.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), Over(kRed, 0.5, ClearBgra()), 2));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), ClearBgra(), 2));
    const auto& input = backend->SourceTextures().at(Filters::SceneFilterInputTextureKey(L"L", L"main"));
    EXPECT_EQ(input.width, 16u);
    EXPECT_EQ(input.textureIdentity, 3u);
    EXPECT_EQ(backend->SceneTextureRenders(), 1u);

    // Asked for again in the same frame scope, the scene's picture is reused.
    auto target = FrameTarget(4, 4);
    std::set<std::wstring> preparing;
    // Goes straight to the scene, not through the feed. The render count stays at 1 and the reuse
    // count rises to 1.
    backend->PrepareScene(*device, *target, state, *Composition::FindScene(state, L"L", L"main"), nullptr, preparing);
    CommitAndWait(*target);
    EXPECT_EQ(backend->SceneTextureRenders(), 1u);
    EXPECT_EQ(backend->SceneTextureReuses(), 1u);
}

TEST_F(SceneContentTest, ASolidSourceIsItsClearColourWithoutADraw)
{
    SceneRenderSource solid =
        WithSettings(Source(L"solid", 12), {Int(L"width", 4), Int(L"height", 2), Text(L"color", L"#00FF00")});
    SceneRenderState state = StateWith({solid}, {Scene(L"main", {PlacedItem(L"a", L"solid", 0, 0, 0, 16, 8)})});
    // Taken before the first Prepare, so the comparison covers the work for this source alone.
    const std::uint64_t before = Draws();
    Prepare(state, L"solid");
    EXPECT_EQ(Draws(), before) << "a solid source issues no draw";
    const auto& resource = backend->SourceTextures().at(L"solid");
    EXPECT_EQ(resource.width, 4u);
    EXPECT_EQ(resource.height, 2u);
    EXPECT_FALSE(resource.blendHint);
    EXPECT_TRUE(NearPixel(Pixel(Pixels(L"solid"), 4, 3, 1), kGreen));
    // Kept from the first picture: the same texture must come back for the unchanged plan, and a
    // different revision after the colour has changed.
    const auto texture = resource.Texture();
    const std::uint64_t identity = resource.contentRevision;

    // An unchanged plan keeps its picture; a new colour renders it again.
    Prepare(state, L"solid");
    EXPECT_EQ(backend->SourceTextures().at(L"solid").Texture(), texture);
    // Index 2 is the colour in the list above, after width and height. The state has to be built
    // again because it holds its own copy of the source.
    solid.settings[2] = Text(L"color", L"#0000FF");
    state = StateWith({solid}, {Scene(L"main", {PlacedItem(L"a", L"solid", 0, 0, 0, 16, 8)})});
    EXPECT_TRUE(NearPixel(Pixel(Rendered(state), 16, 8, 4), kBlue));
    EXPECT_NE(backend->SourceTextures().at(L"solid").contentRevision, identity);
}

// A text without extents is drawn in a box of its own size whatever its alignment, which
// places lines inside that box: one line comes out the same, and of two lines the
// shorter one moves towards its side.
TEST_F(SceneContentTest, ATextsAlignmentPlacesItsLinesInsideItsOwnBox)
{
    const auto prepared = [&](const wchar_t* text, const wchar_t* horizontal, const wchar_t* vertical)
    {
        const SceneRenderSource source =
            WithSettings(Source(L"text", 8), {Text(L"text", text), Real(L"fontSize", 40.0),
                                              Text(L"horizontalAlignment", horizontal),
                                              Text(L"verticalAlignment", vertical)});
        // The three alignments share one source id, so the picture of the previous call is dropped
        // before the next is made.
        backend->SourceTextures().clear();
        Prepare(StateWith({source}, {}), L"text");
        const auto& resource = backend->SourceTextures().at(L"text");
        return std::tuple{resource.width, resource.height, Pixels(L"text")};
    };
    // The ink's first and last columns and rows.
    const auto inkBox = [](const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h)
    {
        // Starts inside out, with the minimum at the far edge and the maximum at 0, so the first
        // ink pixel sets all four values. Without any ink the box stays {w, 0, h, 0}.
        std::array<std::uint32_t, 4> box{w, 0, h, 0};
        for (std::uint32_t y = 0; y < h; ++y)
        {
            for (std::uint32_t x = 0; x < w; ++x)
            {
                // Half transparent edge pixels of the glyphs are left out, which makes the box
                // less sensitive to smoothing.
                if (Pixel(pixels, w, x, y)[3] > 128)
                {
                    box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y), std::max(box[3], y)};
                }
            }
        }
        return box;
    };
    const auto [width, height, left] = prepared(L"Hello", L"Left", L"Top");
    // The lower limit rules out an empty box, which would have no ink to compare.
    ASSERT_GT(width, 40u);
    ASSERT_LT(width, 400u) << "a box of the text's own size";
    const std::array<std::uint32_t, 4> leftInk = inkBox(left, width, height);
    for (const auto& [horizontal, vertical] : {std::pair{L"Center", L"Center"}, std::pair{L"Right", L"Bottom"}})
    {
        SCOPED_TRACE(horizontal == std::wstring(L"Right") ? "right, bottom" : "centre, centre");
        const auto [w, h, pixels] = prepared(L"Hello", horizontal, vertical);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        const std::array<std::uint32_t, 4> ink = inkBox(pixels, w, h);
        for (std::size_t i = 0; i < ink.size(); ++i)
        {
            // A shift of one pixel is allowed, since centring may place the glyphs at a different
            // fraction of a pixel.
            EXPECT_NEAR(static_cast<double>(ink[i]), static_cast<double>(leftInk[i]), 1.0) << i;
        }
    }

    // The first ink column of the short first line, left, centred and right.
    const auto firstInk = [](const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h)
    {
        for (std::uint32_t x = 0; x < w; ++x)
        {
            for (std::uint32_t y = 0; y < h / 3; ++y)
            {
                if (Pixel(pixels, w, x, y)[3] > 128)
                {
                    return x;
                }
            }
        }
        return w;
    };
    const auto [w1, h1, leftLines] = prepared(L"ab\nA much wider line", L"Left", L"Top");
    const auto [w2, h2, centredLines] = prepared(L"ab\nA much wider line", L"Center", L"Top");
    const auto [w3, h3, rightLines] = prepared(L"ab\nA much wider line", L"Right", L"Top");
    // The wide second line sets the box width, so the three boxes must be equal before columns in
    // them can be compared.
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(w1, w3);
    const std::uint32_t atLeft = firstInk(leftLines, w1, h1);
    const std::uint32_t atCentre = firstInk(centredLines, w2, h2);
    const std::uint32_t atRight = firstInk(rightLines, w3, h3);
    // The bounds are fractions of the box, as the exact column depends on the font: near the left
    // edge, then between a quarter and a half, then in the right half.
    EXPECT_LT(atLeft, w1 / 8);
    EXPECT_GT(atCentre, w1 / 4);
    EXPECT_LT(atCentre, w1 / 2);
    EXPECT_GT(atRight, w1 / 2);
}

TEST_F(SceneContentTest, AGradientSourceIsRenderedOnceFromItsPlan)
{
    // A vertical linear gradient from red at the top to blue at the bottom.
    const SceneRenderSource gradient =
        WithSettings(Source(L"grad", 40), {Int(L"width", 4), Int(L"height", 8), Text(L"startColor", L"#FF0000"),
                                           Text(L"endColor", L"#0000FF"), Real(L"angleDegrees", 90.0)});
    const SceneRenderState state = StateWith({gradient}, {});
    const std::uint64_t before = Draws();
    Prepare(state, L"grad");
    // A gradient costs exactly one draw, whereas the solid source above needs none.
    EXPECT_EQ(Draws(), before + 1);
    const auto pixels = Pixels(L"grad");
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        // Each row is sampled at its middle. The top row has t = 0.5 / 8 = 0.0625, which gives
        // blue 16 and red 239 after rounding.
        const double t = (y + 0.5) / 8.0;
        const Bgra expected{static_cast<std::uint8_t>(std::lround(255 * t)), 0,
                            static_cast<std::uint8_t>(std::lround(255 * (1 - t))), 255};
        EXPECT_TRUE(NearPixel(Pixel(pixels, 4, 1, y), expected)) << "row " << y;
    }
    Prepare(state, L"grad");
    EXPECT_EQ(Draws(), before + 1) << "an unchanged gradient is not drawn again";
}

TEST_F(SceneContentTest, ADrawingSourcePreparesItsCanvasUnderItsFrameKey)
{
    const SceneRenderSource canvas = WithSettings(Source(L"pad", 76), {Int(L"width", 6), Int(L"height", 3)});
    const SceneRenderState state = StateWith({canvas}, {});
    Prepare(state, L"pad");
    // Preparing the source also creates its drawing runtime, which is stored under the source id.
    ASSERT_TRUE(backend->DrawSourceRuntimes().contains(L"pad"));
    const auto& resource = backend->SourceTextures().at(L"pad");
    EXPECT_EQ(resource.width, 6u);
    EXPECT_EQ(resource.height, 3u);
    // The canvas has transparent pixels but is not marked empty: the flag says that there is no
    // picture to show, not that the picture has no ink.
    EXPECT_FALSE(resource.empty);
    EXPECT_EQ(Pixel(Pixels(L"pad"), 6, 2, 1)[3], 0) << "a new canvas is transparent";
}

TEST_F(SceneContentTest, OverlayInkIsComposedOverItsBaseOnlyWhenEitherChanged)
{
    // Lays the canvas "ink" over "solid". The overlay is not part of the state; it reaches the
    // backend through this queued command, which has to come before the source is prepared.
    DrawSources::Command queue;
    queue.Kind = DrawSources::QueueOverlay;
    queue.SourceId = L"ink";
    queue.Settings =
        DrawSources::BuildSettings(WithSettings(Source(L"ink", 76), {Int(L"width", 4), Int(L"height", 2)}));
    queue.TargetSourceIds = {L"solid"};
    backend->QueueDrawSourceCommand(queue);
    const SceneRenderSource solid =
        WithSettings(Source(L"solid", 12), {Int(L"width", 4), Int(L"height", 2), Text(L"color", L"#00FF00")});
    const SceneRenderState state = StateWith({solid}, {});

    Prepare(state, L"solid");
    // While an overlay is attached, the source's own picture moves to this key and the composed
    // one takes the plain id. The separator stands apart from the text because in one literal the
    // "d" after \x1F would be read as another hex digit.
    const std::wstring base = std::wstring(L"solid") + L'\x1F' + L"draw-base";
    ASSERT_TRUE(backend->SourceTextures().contains(base));
    ASSERT_TRUE(backend->SourceTextures().contains(std::wstring(L"ink") + L'\x1F' + L"overlay-ink"));
    const auto& composed = backend->SourceTextures().at(L"solid");
    // The composed picture remembers the revision of the base it was made from, so a later prepare
    // can tell whether the base has changed.
    EXPECT_EQ(composed.overlayBaseRevision, backend->SourceTextures().at(base).contentRevision);
    EXPECT_FALSE(composed.blendHint);
    // The ink is empty: the base shows through it unchanged.
    EXPECT_TRUE(NearPixel(Pixel(Pixels(L"solid"), 4, 2, 1), kGreen));

    // The count is taken after the first composition; with both revisions unchanged, the second
    // Prepare must add nothing to it.
    const std::uint64_t draws = Draws();
    Prepare(state, L"solid");
    EXPECT_EQ(Draws(), draws) << "neither the overlay nor its base changed";
    // A command drawn on the overlay changes its revision: the ink is composed again.
    DrawSources::Command stroke;
    // Clearing an empty canvas changes no pixel, so the extra draws can come only from the changed
    // revision.
    stroke.Kind = DrawSources::Clear;
    stroke.SourceId = L"ink";
    backend->QueueDrawSourceCommand(stroke);
    Prepare(state, L"solid");
    EXPECT_GT(Draws(), draws);
}

TEST_F(SceneContentTest, ImageSourcesShowTheirFileAndNothingWithoutOne)
{
    const std::wstring path = WritePng("two.png", 4, 2, {kRed, kBlue});
    const SceneRenderSource image = WithSettings(Source(L"img", 1), {Text(L"filePath", path)});
    const SceneRenderSource none = Source(L"blank", 1);
    // "blank" is placed above the left half of "img". Red still showing at column 2 proves that an
    // empty picture draws nothing over it.
    const SceneRenderState state = StateWith(
        {image, none},
        {Scene(L"main", {PlacedItem(L"a", L"img", 0, 0, 0, 16, 8), PlacedItem(L"b", L"blank", 1, 0, 0, 8, 8)})});
    const auto pixels = Rendered(state);
    // The file's two halves are scaled to 8 columns each. Columns 2 and 13 lie well away from the
    // blended edge in the middle.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 2, 4), kRed));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 13, 4), kBlue));
    const auto& blank = backend->SourceTextures().at(L"blank");
    EXPECT_TRUE(blank.empty) << "an image without a path has an empty picture";
    const auto& shown = backend->SourceTextures().at(L"img");
    EXPECT_EQ(shown.width, 4u);
    EXPECT_NE(shown.contentRevision, 0u);
    EXPECT_EQ(shown.contentRevision, shown.textureIdentity);

    // Uses the id "img" again, which already has a picture, so a file that cannot be found must
    // raise an error rather than leave the old picture in use unnoticed.
    const SceneRenderState missing =
        StateWith({WithSettings(Source(L"img", 1), {Text(L"filePath", path + L".gone")})}, {});
    auto target = FrameTarget(4, 4);
    std::set<std::wstring> preparing;
    // Calls PrepareSource directly instead of Prepare, because the test needs its own `preparing`
    // set to look at after the throw.
    const Thrown thrown =
        ThrownBy([&] { backend->PrepareSource(*device, *target, missing, L"img", L"L", nullptr, preparing, true); });
    EXPECT_EQ(thrown.nativeError, 2) << thrown;
    // The id is taken out of the set even when the load throws. Left behind, it would make the
    // source look as if it were still being prepared.
    EXPECT_TRUE(preparing.empty());
    // The target's frame is still committed and waited for after the failed prepare.
    CommitAndWait(*target);
}

TEST_F(SceneContentTest, EmptyAutoSizedTextIsTwoPixelsOfItsBackground)
{
    const SceneRenderSource text =
        WithSettings(Source(L"title", 8),
                     {Text(L"text", L""), Text(L"backgroundColor", L"#FF0000"), Real(L"backgroundOpacity", 100)});
    const SceneRenderState state = StateWith({text}, {});
    SourceFrameCache cache;
    Prepare(state, L"title", &cache);
    const auto& resource = backend->SourceTextures().at(L"title");
    // With no text to measure, the box falls back to 2 × 2 pixels instead of zero, which no
    // texture could have.
    EXPECT_EQ(resource.width, 2u);
    EXPECT_EQ(resource.height, 2u);
    EXPECT_TRUE(NearPixel(Pixel(Pixels(L"title"), 2, 1, 1), kRed));
    // The automatic size is also reported to the frame cache, which then answers for the text's
    // dimensions as it does for a video.
    EXPECT_EQ(cache.VideoDimensions(L"title"), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

namespace
{

// An animation time of 0 applies the full factor of 2 in the very first frame, so tests can check
// magnified pixels after a single render.
SceneRenderSource ZoomSource(std::wstring id)
{
    return WithSettings(Source(std::move(id), 77), {Flag(L"zoomEnabled", true), Text(L"anchor", L"center"),
                                                    Real(L"zoomFactor", 2.0), Int(L"animationInMilliseconds", 0)});
}

} // namespace

TEST_F(SceneContentTest, AZoomItemMagnifiesEverythingBelowItAndItemsAboveStayPlain)
{
    // Four 4-pixel columns: red, green, blue, white. Magnified twice about the centre,
    // the scene shows the green and blue columns, each 8 pixels wide.
    auto columns = Orvex::Platform::Gpu::Texture::Create(device->Device(), Orvex::Platform::Gpu::kPixelFormatBGRA8Unorm,
                                                         16, 8, Orvex::Platform::Gpu::kTextureUsageShaderRead,
                                                         Orvex::Platform::Gpu::StorageMode::Private);
    const std::vector<Bgra> colours{kRed, kGreen, kBlue, {255, 255, 255, 255}};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            // x / 4 picks the colour, so each fills four columns: red 0 to 3, green 4 to 7, blue 8
            // to 11, white 12 to 15.
            bytes.insert(bytes.end(), colours[x / 4].begin(), colours[x / 4].end());
        }
    }
    ASSERT_TRUE(columns->Replace(bytes, 16 * 4));
    // The third number of each item is its order. The zoom at 1 takes in the pattern at 0, and the
    // dot at 2 is drawn afterwards.
    const std::vector<SceneRenderItem> items{PlacedItem(L"a", L"pattern", 0, 0, 0, 16, 8),
                                             PlacedItem(L"z", L"zoom", 1, 0, 0, 16, 8),
                                             PlacedItem(L"top", L"dot", 2, 0, 0, 2, 2)};
    const SceneRenderState state =
        StateWith({Source(L"pattern"), ZoomSource(L"zoom"), Source(L"dot")}, {Scene(L"main", items)});
    backend->AcquireResource(L"pattern") = TextureResource(columns);
    backend->AcquireResource(L"dot") = TextureResource(SolidTexture(1, 1, kRed));
    const auto pixels = Rendered(state);
    // Twice about the centre shows the source columns 4 to 11: green lands on 0 to 7 and blue on 8
    // to 15. The checked columns 4 and 12 are the middles of these halves.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 4, 4), kGreen));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), kBlue));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 1, 1), kRed)) << "the item above the zoom is drawn as it is";

    const SceneRenderScene& scene = *Composition::FindScene(state, L"L", L"main");
    // The magnified layer is kept under a key made from the scene and the zoom item, so two zoom
    // items in one scene do not share an output.
    const auto& output = backend->SourceTextures().at(MetalSceneRendererBackend::SceneZoomOutputKey(scene, items[1]));
    EXPECT_EQ(output.width, 16u);
    EXPECT_TRUE(output.blendHint);
    EXPECT_EQ(output.flags, 1u);
    // The parts are the layout, the scene, the item and the source, joined with the same separator
    // the other derived keys use.
    const std::wstring inputKey =
        std::wstring(L"scene-zoom-input") + L'\x1F' + L"L" + L'\x1F' + L"main" + L'\x1F' + L"z" + L'\x1F' + L"zoom";
    ASSERT_TRUE(backend->SourceTextures().contains(inputKey));
    const auto input = backend->SourceTextures().at(inputKey).Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(input, 16, 1, 4), kRed)) << "the input layer holds the plain items below";
    // The dot would cover (1, 1) but not (1, 4), so equal pixels in the two places show that it is
    // absent from the input.
    EXPECT_EQ(Pixel(input, 16, 1, 1), Pixel(input, 16, 1, 4)) << "and not the item above";
}

TEST_F(SceneContentTest, TheUpperOfTwoZoomItemsMagnifiesTheLowerOnesOutputWithTheItemsBetween)
{
    // Red up to column 7, green from there; a white 2 × 2 dot at the centre between the
    // two zooms, each twice about the centre. Each layer is sampled bilinearly, so the
    // expected row is computed stage by stage: a single zoom would leave columns 4 and
    // 5 mostly red, the second one makes them mostly green.
    auto split = Orvex::Platform::Gpu::Texture::Create(device->Device(), Orvex::Platform::Gpu::kPixelFormatBGRA8Unorm,
                                                       16, 8, Orvex::Platform::Gpu::kTextureUsageShaderRead,
                                                       Orvex::Platform::Gpu::StorageMode::Private);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        for (std::uint32_t x = 0; x < 16; ++x)
        {
            const Bgra& colour = x < 7 ? kRed : kGreen;
            bytes.insert(bytes.end(), colour.begin(), colour.end());
        }
    }
    ASSERT_TRUE(split->Replace(bytes, 16 * 4));
    // The orders 0 to 3 give the stack: split, lower zoom, dot, upper zoom. The lower zoom
    // therefore sees the split alone.
    const std::vector<SceneRenderItem> items{
        PlacedItem(L"a", L"split", 0, 0, 0, 16, 8), PlacedItem(L"z1", L"zoom1", 1, 0, 0, 16, 8),
        PlacedItem(L"dot", L"white", 2, 7, 3, 2, 2), PlacedItem(L"z2", L"zoom2", 3, 0, 0, 16, 8)};
    const SceneRenderState state = StateWith(
        {Source(L"split"), ZoomSource(L"zoom1"), Source(L"white"), ZoomSource(L"zoom2")}, {Scene(L"main", items)});
    backend->AcquireResource(L"split") = TextureResource(split);
    backend->AcquireResource(L"white") = TextureResource(SolidTexture(1, 1, {255, 255, 255, 255}));
    const auto pixels = Rendered(state);

    // Tracks the green channel alone. Red is its complement, because the picture is a mix of pure
    // red and pure green.
    std::vector<double> green(16);
    for (std::size_t x = 0; x < 16; ++x)
    {
        green[x] = x < 7 ? 0.0 : 255.0;
    }
    const auto magnify = [](const std::vector<double>& row)
    {
        std::vector<double> out(16);
        for (std::size_t x = 0; x < 16; ++x)
        {
            // Maps the middle of output column x back to the source: 8 + (x + 0.5 - 8) / 2, less
            // 0.5 to get a column index. Column 5 gives 6.25, so it takes three quarters of column
            // 6 and one quarter of column 7.
            const double at = (x + 0.5 + 8.0) / 2.0 - 0.5;
            const auto left = static_cast<std::size_t>(std::floor(at));
            const double f = at - std::floor(at);
            // Rounds after each stage because each layer is stored in eight bits. Column 5 becomes
            // 63.75, so 64, after one zoom; the second zoom reads columns 6 and 7, now 191 and
            // 255, and gives 207.
            out[x] = std::round(row[left] * (1 - f) + row[std::min<std::size_t>(left + 1, 15)] * f);
        }
        return out;
    };
    const std::vector<double> expected = magnify(magnify(green));
    for (std::uint32_t x = 0; x < 16; ++x)
    {
        // Row 0 lies above the dot, which reaches from row 2 to row 6 once doubled, so the dot
        // does not disturb the comparison.
        EXPECT_NEAR(Pixel(pixels, 16, x, 0)[1], expected[x], 2) << "column " << x;
        EXPECT_NEAR(Pixel(pixels, 16, x, 0)[2], 255 - expected[x], 2) << "column " << x;
    }
    // The dot (7..9 × 3..5) is doubled about the centre only by the upper zoom.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 7, 3), {255, 255, 255, 255}));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), {255, 255, 255, 255}));
    EXPECT_FALSE(NearPixel(Pixel(pixels, 16, 5, 1), {255, 255, 255, 255}, 40));
}

TEST(SceneZoomRing, TheRingsEdgesFollowItsDiameterAndStroke)
{
    struct Case
    {
        const char* name;
        double diameter;
        double stroke;
        float inner;
        float outer;
    };
    // The outer edge is 1 - 2 * stroke / diameter, kept between 0 and 0.98, and the inner edge
    // lies 0.02 below it but not under 0. A diameter of 0 with a stroke of 0.25 counts as 1 and
    // gives 0.5 and 0.48.
    const std::vector<Case> cases{
        {"a thin ring", 26, 4, 1.0F - 8.0F / 26.0F - 0.02F, 1.0F - 8.0F / 26.0F},
        {"no diameter counts as 1", 0, 0.25, 0.48F, 0.5F},
        {"a stroke of half the diameter fills the disc", 10, 5, 0.0F, 0.0F},
        {"no stroke stops at the largest edge", 20, 0, 0.96F, 0.98F},
    };
    for (const Case& c : cases)
    {
        const auto constants =
            MetalSceneRendererBackend::SceneZoomRingConstants(c.diameter, c.stroke, 0xff8000ccu, 0.5);
        // Reads the constants as raw bytes, counted from OutputWidth, so the test checks the
        // layout of the block as well as its values. A changed or moved member shifts these
        // offsets.
        const auto* block = reinterpret_cast<const std::uint8_t*>(&constants.OutputWidth);
        const auto floatAt = [block](std::size_t offset)
        {
            float value = 0;
            // Copying the bytes avoids reading a float through a pointer of another type.
            std::memcpy(&value, block + offset, sizeof(value));
            return value;
        };
        // The four stop positions lie 16 bytes apart, from 336 to 384.
        EXPECT_FLOAT_EQ(floatAt(336), c.inner) << c.name;
        EXPECT_FLOAT_EQ(floatAt(352), c.outer) << c.name;
        EXPECT_FLOAT_EQ(floatAt(368), 0.98F) << c.name;
        EXPECT_FLOAT_EQ(floatAt(384), 1.0F) << c.name;
        // The size stays the given diameter, even at 0; the replacement by 1 applies only to the
        // division for the edges.
        EXPECT_FLOAT_EQ(floatAt(0), static_cast<float>(c.diameter)) << c.name;
        EXPECT_FLOAT_EQ(floatAt(4), static_cast<float>(c.diameter)) << c.name;
    }
    // The colour twice, its alpha at the ring's opacity; stops and smoothness of a radial ring.
    const auto constants = MetalSceneRendererBackend::SceneZoomRingConstants(26, 4, 0xff8000ccu, 0.5);
    for (const int stop : {1, 2})
    {
        EXPECT_FLOAT_EQ(constants.StopColors[stop][0], 1.0F);
        EXPECT_FLOAT_EQ(constants.StopColors[stop][1], 128.0F / 255.0F);
        EXPECT_FLOAT_EQ(constants.StopColors[stop][2], 0.0F);
        EXPECT_FLOAT_EQ(constants.StopColors[stop][3], 0.4F);
    }
    // The outermost stops have no alpha, so the ring's colour is confined to the span between the
    // two middle ones.
    EXPECT_FLOAT_EQ(constants.StopColors[0][3], 0.0F);
    EXPECT_FLOAT_EQ(constants.StopColors[3][3], 0.0F);
    EXPECT_EQ(constants.GradientType, 3u);
    EXPECT_FLOAT_EQ(constants.StopCount, 4.0F);
    EXPECT_FLOAT_EQ(constants.Smoothness, 0.15F);
}

TEST_F(SceneContentTest, AnImageSequenceShowsTheFrameOfTheRenderTimeFittedIntoItsCanvas)
{
    const std::vector<Bgra> colours{kRed, kGreen, kBlue};
    std::wstring first;
    for (int i = 0; i < 3; ++i)
    {
        // The numbers in the names run on from frame001. The source is given just the first path
        // and the count, and finds the other frames from them.
        const std::string name = "frame00" + std::to_string(i + 1) + ".png";
        const std::wstring path = WritePng(name.c_str(), 4, 2, {colours[i]});
        // Keeps the path of the first file while the loop writes the rest.
        first = i == 0 ? path : first;
    }
    const auto sequence = [&](double time, std::vector<SceneRenderSourceSetting> extra = {})
    {
        // The canvas takes its size from the natural width and height, 8 × 8, and not from the 4 ×
        // 2 files. At one frame per second the whole seconds of the time are the frame index.
        std::vector<SceneRenderSourceSetting> settings{
            Text(L"firstFramePath", first), Int(L"__orvexRuntimePlaybackItemCount", 3),
            Int(L"__orvexRuntimeNaturalWidth", 8), Int(L"__orvexRuntimeNaturalHeight", 8), Real(L"frameRate", 1.0)};
        settings.insert(settings.end(), extra.begin(), extra.end());
        SceneRenderState state = StateWith({WithSettings(Source(L"seq", 24), settings)}, {});
        state.frameTimeSeconds = time;
        return state;
    };
    Prepare(sequence(1.5), L"seq");
    const auto& resource = backend->SourceTextures().at(L"seq");
    EXPECT_EQ(resource.width, 8u);
    EXPECT_EQ(resource.height, 8u);
    EXPECT_TRUE(resource.blendHint);
    const auto pixels = Pixels(L"seq");
    // The 4 × 2 frame fills the width and is centred: rows 2 to 5.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 8, 3, 4), kGreen)) << "the second frame at 1.5 s";
    EXPECT_EQ(Pixel(pixels, 8, 3, 0)[3], 0) << "transparent above the fitted frame";

    const std::uint64_t draws = Draws();
    // 1.5 s and 1.7 s both fall on index 1, so the picture is kept; 2.5 s moves on to index 2, the
    // blue frame.
    Prepare(sequence(1.7), L"seq");
    EXPECT_EQ(Draws(), draws) << "the same frame is not drawn again";
    Prepare(sequence(2.5), L"seq");
    EXPECT_TRUE(NearPixel(Pixel(Pixels(L"seq"), 8, 3, 4), kBlue));

    // Ended with "show nothing": an empty picture.
    Prepare(sequence(0.0, {Text(L"__orvexRuntimePlaybackState", L"ended"), Flag(L"showNothingWhenPlaybackEnds", true)}),
            L"seq");
    EXPECT_TRUE(backend->SourceTextures().at(L"seq").empty);
}

TEST_F(SceneContentTest, ASlideShowShowsItsSlidesAndFadesBetweenThem)
{
    const std::wstring red = WritePng("red.png", 4, 2, {kRed});
    const std::wstring blue = WritePng("blue.png", 4, 2, {kBlue});
    const auto show = [&](double time, std::vector<SceneRenderSourceSetting> extra = {})
    {
        // Each slide stands for 1000 ms and the fade takes another 1000 ms: red until 1 s, the
        // fade until 2 s, then blue until 3 s.
        std::vector<SceneRenderSourceSetting> settings{
            Int(L"itemCount", 2), Text(L"item0Path", red),  Text(L"item1Path", blue),      Int(L"width", 8),
            Int(L"height", 4),    Int(L"slide_time", 1000), Int(L"transition_speed", 1000)};
        settings.insert(settings.end(), extra.begin(), extra.end());
        SceneRenderState state = StateWith({WithSettings(Source(L"show", 23), settings)}, {});
        state.frameTimeSeconds = time;
        return state;
    };
    struct Case
    {
        const char* name;
        double time;
        std::vector<SceneRenderSourceSetting> extra;
        Bgra expected;
    };
    // The ended case uses the time 0.5, which shows red in a running show, so blue can come only
    // from the playback state.
    const std::vector<Case> cases{
        {"the first slide", 0.5, {}, kRed},
        {"the second slide", 2.5, {}, kBlue},
        {"an ended show stays on its last slide", 0.5, {Text(L"__orvexRuntimePlaybackState", L"ended")}, kBlue},
    };
    for (const Case& c : cases)
    {
        Prepare(show(c.time, c.extra), L"show");
        const auto& resource = backend->SourceTextures().at(L"show");
        EXPECT_EQ(resource.width, 8u) << c.name;
        EXPECT_TRUE(NearPixel(Pixel(Pixels(L"show"), 8, 4, 2), c.expected)) << c.name;
    }
    // Half way through the fade both slides show.
    Prepare(show(1.5), L"show");
    const Bgra middle = Pixel(Pixels(L"show"), 8, 4, 2);
    // Index 0 is blue and index 2 is red. The limit of 60 is well below an even mix and well above
    // what a single slide would leave in the other's channel.
    EXPECT_GT(middle[0], 60);
    EXPECT_GT(middle[2], 60);
    EXPECT_FALSE(backend->SourceTextures().at(L"show").dynamicMotion.AlwaysActive)
        << "without a dynamic motion filter a transition does not mark the content";
}

TEST_F(SceneContentTest, AnImageWithADynamicMotionFilterNamesItsFileAndWriteTime)
{
    const std::wstring path = WritePng("moving.png", 4, 2, {kRed});
    SceneRenderSource image = WithSettings(Source(L"img", 1), {Text(L"filePath", path)});
    Prepare(StateWith({image}, {}), L"img");
    // The content value stays 0 until a filter needs it. The next part adds that filter to the
    // same source and expects a real value.
    EXPECT_EQ(backend->SourceTextures().at(L"img").dynamicMotion.Content, 0u) << "no filter, no content value";

    image.filters = {FilterNode(L"orvex_dynamic_motion")};
    Prepare(StateWith({image}, {}), L"img");
    // The write time is part of the value, so a file replaced under the same path counts as new
    // content.
    const auto written = static_cast<std::uint64_t>(std::filesystem::last_write_time(path).time_since_epoch().count());
    // Repeats the backend's calculation step by step: the hash of the path, then the write time
    // mixed in, then the same mix once more with nothing added. The value depends on the order of
    // the mixes, and the additions wrap around at 64 bits.
    std::uint64_t v = Orvex::Native::Core::TextHash64(path);
    v = v ^ ((v >> 2) + written + (v << 6) + 0x9e3779b97f4a7c15ull);
    v = v ^ ((v << 6) + (v >> 2) + 0x9e3779b97f4a7c15ull);
    // The filter makes the source filtered: its picture is the chain's input.
    const auto& motion = backend->SourceTextures().at(Filters::FilterInputTextureKey(L"img")).dynamicMotion;
    EXPECT_EQ(motion.Content, v);
    // A still image does not count as moving all the time; a change shows through the content
    // value instead.
    EXPECT_FALSE(motion.AlwaysActive);
    EXPECT_TRUE(motion.MotionEnabled);
}

TEST_F(SceneContentTest, FilteredNestedScenesAndGroupsShowTheirFilteredPictures)
{
    // "inner" (red on its left half) at half opacity, shown through a scene source that
    // fills "main": the source's picture is a copy of the inner scene's filter output.
    SceneRenderScene inner = Scene(L"inner", {PlacedItem(L"c", L"cam", 0, 0, 0, 8, 8)});
    inner.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})};
    // A source of this type shows another scene, named by displayedSceneId, which must be part of
    // the same state.
    SceneRenderSource nested = Source(L"nest", 14);
    nested.displayedSceneId = L"inner";
    const SceneRenderState state =
        StateWith({Source(L"cam"), nested}, {Scene(L"main", {PlacedItem(L"a", L"nest", 0, 0, 0, 16, 8)}), inner});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kRed));
    const auto pixels = Rendered(state);
    // The inner scene's red half is filtered first and then shown at full size, so column 3 has
    // red at coverage 0.5 and column 12 keeps the clear colour.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), Over(kRed, 0.5, ClearBgra()), 2));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), ClearBgra(), 2));
    const auto& copy = backend->SourceTextures().at(Composition::LayoutScopedTextureKey(L"L", L"nest"));
    const auto& output = backend->SourceTextures().at(Filters::SceneFilterOutputTextureKey(L"L", L"inner"));
    // The two keys hold the same texture, so showing a filtered scene through a source needs no
    // second set of pixels.
    EXPECT_EQ(copy.Texture(), output.Texture());
}

TEST_F(SceneContentTest, AFilteredGroupIsDrawnFromItsChainsOutput)
{
    SceneRenderSource group = Source(L"grp", 15);
    group.filters = {FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"half", 0),
                     FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"again", 1)};
    SceneRenderItem child = PlacedItem(L"c", L"cam", 0, 0, 0, 8, 8);
    // Names the group's item "g", not its source "grp". This link places the child inside the
    // group's picture instead of directly in the scene.
    child.parentGroupItemId = L"g";
    const SceneRenderState state =
        StateWith({Source(L"cam"), group}, {Scene(L"main", {PlacedItem(L"g", L"grp", 0, 0, 0, 16, 8), child})});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kRed));
    const auto pixels = Rendered(state);
    // Two filters of 0.5 give 0.25 over the child. The right half of the group has no child, so it
    // stays transparent and the feed's clear colour shows.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 3, 4), Over(kRed, 0.25, ClearBgra()), 2));
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 12, 4), ClearBgra(), 2));
    const SceneRenderScene& scene = *Composition::FindScene(state, L"L", L"main");
    // The group's picture depends on the item and its scene, so its key is built from both rather
    // than from the source id.
    const std::wstring groupKey = Composition::SourceGroupTextureKey(scene, scene.items[0]);
    EXPECT_TRUE(backend->SourceTextures().contains(Filters::FilterInputTextureKey(groupKey)))
        << "the group's own picture is the chain's input";
}

TEST_F(SceneContentTest, ADocumentsFramesAreComposedIntoItsBoxFromTheirOwnInput)
{
    SourceFrameCache cache;
    auto texture = SolidTexture(4, 4, kBlue);
    // The sink belongs to the source "doc", so the frame submitted through it is the one the
    // prepare call finds in the cache.
    auto sink = cache.CreateVideoSink(L"doc", 4, nullptr);
    ASSERT_EQ(sink->SubmitGpuTextureFrame(GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4,
                                                   ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS, texture->Handle(),
                                                   device->AdapterInfo()->registryId),
                                          nullptr, nullptr, nullptr),
              0u);
    const SceneRenderState state = StateWith({Source(L"doc", 89)}, {});
    Prepare(state, L"doc", &cache);
    const std::wstring inputKey = std::wstring(L"doc") + L'\x1F' + L"dynamic-video-input";
    ASSERT_TRUE(backend->SourceTextures().contains(inputKey));
    // The submitted texture is used directly without a copy, while the box under the plain id is a
    // texture of its own, as the check for a different one below shows.
    EXPECT_EQ(backend->SourceTextures().at(inputKey).Texture(), texture) << "the frame itself is the box's input";
    const auto& box = backend->SourceTextures().at(L"doc");
    ASSERT_TRUE(box.Texture());
    EXPECT_NE(box.Texture(), texture);
    EXPECT_TRUE(backend->DynamicContentStates().contains(L"doc"));
}

TEST_F(SceneContentTest, NoiseIsEmptyOnlyWhenBothOfItsColoursAreTransparent)
{
    struct Case
    {
        const char* name;
        std::wstring one;
        std::wstring two;
        bool empty;
    };
    // A colour counts as transparent by its alpha digits alone: "#00FFFFFF" is white with no
    // alpha. In the translucent case 80 is enough to keep the picture from being empty.
    const std::vector<Case> cases{
        // Eight digits are AARRGGBB.
        {"opaque", L"#FF000000", L"#FFFFFFFF", false},
        {"translucent", L"#80000000", L"#FFFFFFFF", false},
        {"both transparent", L"#00000000", L"#00FFFFFF", true},
    };
    for (const Case& c : cases)
    {
        const SceneRenderSource noise =
            WithSettings(Source(L"noise", 75),
                         {Int(L"width", 4), Int(L"height", 4), Text(L"colorOne", c.one), Text(L"colorTwo", c.two)});
        Prepare(StateWith({noise}, {}), L"noise");
        const auto& resource = backend->SourceTextures().at(L"noise");
        EXPECT_EQ(resource.empty, c.empty) << c.name;
        // An empty noise source still gets its texture; the flag alone tells the drawing code that
        // there is nothing to show.
        EXPECT_TRUE(resource.Texture()) << c.name;
    }
}

TEST_F(SceneContentTest, APulsedPointerRingIsDrawnOverTheMagnifiedPicture)
{
    // A 64 × 32 scene of blue under a zoom whose pointer pulses at the centre: a red
    // ring 16 pixels across and 4 wide, so its colour lies between half and 0.98 of
    // its radius and the picture shows inside and outside it.
    SceneRenderScene scene =
        Scene(L"main", {PlacedItem(L"a", L"cam", 0, 0, 0, 64, 32), PlacedItem(L"z", L"zoom", 1, 0, 0, 64, 32)});
    // Set by hand because the items fill 64 × 32, larger than the scene the other tests use.
    scene.width = 64;
    scene.height = 32;
    SceneRenderSource zoom = ZoomSource(L"zoom");
    // Added to the settings ZoomSource has already filled in, so the zoom stays at factor 2 about
    // the centre.
    zoom.settings.push_back(Flag(L"showCursorMarker", true));
    zoom.settings.push_back(Int(L"markerSize", 16));
    zoom.settings.push_back(Int(L"markerThickness", 4));
    zoom.settings.push_back(Text(L"markerColor", L"#FF0000"));
    SceneRenderState state = StateWith({Source(L"cam"), zoom}, {scene});
    backend->AcquireResource(L"cam") = TextureResource(SolidTexture(2, 2, kBlue));
    SceneZoomSources::Command pulse;
    pulse.sourceId = L"zoom";
    pulse.kind = SceneZoomSources::PulseMarker;
    // The position is given as a fraction of the scene: 0.5 and 0.5 stand for column 32 and row
    // 16.
    pulse.x = 0.5;
    pulse.y = 0.5;
    backend->SceneZoomRegistry().Queue(pulse);
    // Changes the time in the shared state before each prepare, so the two calls below are two
    // moments of one running pulse.
    const auto prepare = [&](double time)
    {
        state.frameTimeSeconds = time;
        auto target = FrameTarget(4, 4);
        std::set<std::wstring> preparing;
        backend->PrepareScene(*device, *target, state, *Composition::FindScene(state, L"L", L"main"), nullptr,
                              preparing);
        CommitAndWait(*target);
    };
    // The pulse is queued before the first of these two frames, and the pixels are read after the
    // second, 0.1 s into it.
    prepare(0.0);
    prepare(0.1);
    const auto& output = backend->SourceTextures().at(
        MetalSceneRendererBackend::SceneZoomOutputKey(*Composition::FindScene(state, L"L", L"main"), scene.items[1]));
    const auto pixels = output.Texture()->ReadBack();
    // With a radius of 8 the colour runs from about 4 to 7.8 pixels. Column 38 is 6.5 pixels from
    // the centre and row 10 is 5.5, both on the ring, while column 44 is 12.5 pixels away.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 32, 16), kBlue)) << "inside the ring";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 38, 16), kRed)) << "on the ring";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 32, 10), kRed)) << "on the ring";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 44, 16), kBlue)) << "outside the ring";
}

TEST_F(SceneContentTest, AutoSizedTextIsLimitedTo8192PixelsASide)
{
    const SceneRenderSource text =
        WithSettings(Source(L"title", 8), {Text(L"text", std::wstring(400, L'W')), Int(L"fontSize", 120)});
    Prepare(StateWith({text}, {}), L"title");
    const auto& resource = backend->SourceTextures().at(L"title");
    EXPECT_EQ(resource.width, 8192u);
    EXPECT_GT(resource.height, 2u);
    EXPECT_LE(resource.height, 8192u);
}

TEST_F(SceneContentTest, ALumaSlideTransitionRendersBothSlidesAndLoadsItsCustomPattern)
{
    const std::wstring red = WritePng("red.png", 4, 2, {kRed});
    const std::wstring blue = WritePng("blue.png", 4, 2, {kBlue});
    // Black on the left and white on the right, so the pattern has both ends of the brightness
    // range.
    const std::wstring pattern = WritePng("pattern.png", 4, 2, {{0, 0, 0, 255}, {255, 255, 255, 255}});
    SceneRenderState state = StateWith(
        {WithSettings(Source(L"show", 23),
                      {Int(L"itemCount", 2), Text(L"item0Path", red), Text(L"item1Path", blue), Int(L"width", 8),
                       Int(L"height", 4), Int(L"slide_time", 1000), Int(L"transition_speed", 1000),
                       Text(L"transition", L"trn_luma_wipe"), Int(L"__orvexRuntimeSlideShowTransitionLumaPattern", 100),
                       Text(L"__orvexRuntimeSlideShowTransitionLumaCustomImagePath", pattern)})},
        {});
    // Halfway through the fade, when both slides are needed at once.
    state.frameTimeSeconds = 1.5;
    Prepare(state, L"show");
    EXPECT_NE(backend->StaticAssets().Find(pattern, false, 0), nullptr) << "the pattern is kept by its path";
    // A luma transition reads two whole pictures, so each slide is first rendered at the show's
    // size under a key of its own. The 4 × 2 files come out 8 pixels wide.
    const std::wstring from = std::wstring(L"show") + L'\x1F' + L"slideshow-luma-from";
    const std::wstring to = std::wstring(L"show") + L'\x1F' + L"slideshow-luma-to";
    ASSERT_TRUE(backend->SourceTextures().contains(from));
    ASSERT_TRUE(backend->SourceTextures().contains(to));
    EXPECT_EQ(backend->SourceTextures().at(from).width, 8u);
    EXPECT_TRUE(NearPixel(Pixel(Pixels(from), 8, 4, 2), kRed));
    EXPECT_TRUE(NearPixel(Pixel(Pixels(to), 8, 4, 2), kBlue));
    // The slide picture and the final one carry the same revision, which ties them to one and the
    // same plan.
    EXPECT_EQ(backend->SourceTextures().at(from).contentRevision,
              backend->SourceTextures().at(L"show").contentRevision);
}

TEST_F(SceneContentTest, ADynamicMediaImageIsFittedIntoItsBoxOfTheSourcesAspect)
{
    // A 4 × 2 picture in a square box: the smallest square covering it is 4 × 4, the
    // picture fitted at its top left.
    const std::wstring path = WritePng("wide.png", 4, 2, {kRed});
    const SceneRenderSource media =
        WithSettings(Source(L"media", 81),
                     {Text(L"mediaKind", L"Image"), Text(L"imageFilePath", path), Text(L"aspectRatio", L"1:1")});
    Prepare(StateWith({media}, {}), L"media");
    const auto& box = backend->SourceTextures().at(L"media");
    EXPECT_EQ(box.width, 4u);
    EXPECT_EQ(box.height, 4u);
    const auto pixels = Pixels(L"media");
    // The picture fills rows 0 and 1 of the 4 × 4 box. Row 3 lies below it and has no alpha.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 4, 1, 0), kRed));
    EXPECT_EQ(Pixel(pixels, 4, 1, 3)[3], 0) << "the box below the picture stays transparent";
    EXPECT_TRUE(backend->DynamicContentStates().contains(L"media"));
}

TEST_F(SceneContentTest, SourcesThatFiltersReadArePreparedOnceAndNeverRecurse)
{
    // Builds a mask filter that reads the source of the given id, which makes that source
    // something the filter's owner depends on.
    const auto mask = [](std::wstring source)
    {
        return FilterNode(L"orvex_source_advanced_mask",
                          {Text(L"mask_type", L"2"), Text(L"mask_source_source", std::move(source))});
    };
    // The scene's mask reads "matte", a solid no item shows; "self" masks itself.
    SceneRenderScene scene = Scene(L"main", {PlacedItem(L"a", L"self", 0, 0, 0, 16, 8)});
    // No item refers to "matte", so it can be prepared only by following the scene's filter.
    scene.filters = {mask(L"matte")};
    SceneRenderSource self = WithSettings(Source(L"self", 12), {Int(L"width", 2), Int(L"height", 2)});
    // To prepare "self" its filter needs "self" again. The set of ids in progress has to end that
    // circle, or the calls would go on without limit.
    self.filters = {mask(L"self")};
    const SceneRenderState state =
        StateWith({self, WithSettings(Source(L"matte", 12), {Int(L"width", 2), Int(L"height", 2)})}, {scene});
    auto target = FrameTarget(4, 4);
    std::set<std::wstring> preparing;
    backend->PrepareScene(*device, *target, state, *Composition::FindScene(state, L"L", L"main"), nullptr, preparing);
    CommitAndWait(*target);
    // Each id is removed once its source is done, so nothing is left to block the next frame.
    EXPECT_TRUE(preparing.empty());
    EXPECT_TRUE(backend->SourceTextures().contains(L"matte")) << "the scene's mask source was prepared";
    EXPECT_TRUE(backend->SourceTextures().contains(Filters::FilterInputTextureKey(L"self")));
    EXPECT_TRUE(backend->SourceTextures().contains(Filters::SceneFilterOutputTextureKey(L"L", L"main")));
}

TEST_F(SceneContentTest, AGeneratedPictureUnderAKeyThatHeldAnOpaqueFrameIsBlended)
{
    // The key held a converted YCbCr frame before the source became a translucent solid.
    SourceTextureResource earlier = TextureResource(SolidTexture(2, 2, kBlue));
    earlier.opaque = true;
    backend->AcquireResource(L"solid") = earlier;
    const SceneRenderSource solid =
        WithSettings(Source(L"solid", 12), {Int(L"width", 2), Int(L"height", 2), Text(L"color", L"#80FF0000")});
    const auto pixels = Rendered(StateWith({solid}, {Scene(L"main", {PlacedItem(L"a", L"solid", 0, 0, 0, 16, 8)})}));
    EXPECT_FALSE(backend->SourceTextures().at(L"solid").opaque);
    // The digits 80 are the alpha, 128 / 255 or about 0.5, so the clear colour must show through
    // the red.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 16, 8, 4), Over(kRed, 128.0 / 255.0, ClearBgra()), 2));
}
