/*
 * Builds small motion designer documents, renders them through the backend and checks the pixels
 * read back together with the caches and resources that the frame leaves behind. The helpers make
 * elements and a document, the fixture renders it into a new target, waits for the GPU and returns
 * the bytes, and the tests sample single points. The target is new for each helper call but the
 * backend is not, so textures, geometry and runtimes from one render are seen by the next one in
 * the same test. Document frames and designer frames take the same state, and only the latter add
 * the checkerboard and selection outlines. Frames that fail are still committed, and the backend
 * must remain usable after them.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/graphics/backend/DesignerCanvasCaches.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

// The sample coordinates in the tests are written for this size. The two tests that check the
// pixels of a 63-unit QR code use a 64 x 64 target instead, since 32 rows would cut the code off.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 32;
using Bgra = std::array<std::uint8_t, 4>;
// Mostly compared with tolerance 0: an untouched pixel must have zero colour as well as zero
// alpha.
constexpr Bgra kTransparentPixel{0, 0, 0, 0};

// Channels run from 0 to 1 in red, green, blue order, while pixels read back are BGRA bytes.
// Rgb(1, 0, 0) is therefore expected as {0, 0, 255, 255}.
MotionDesignerColor Rgb(double red, double green, double blue, double alpha = 1.0)
{
    return {red, green, blue, alpha};
}

// Tests turn this into other elements by changing the kind afterwards: 4 for text, 5 for an image,
// 6 for a QR code. Those that must show only their picture pass a fill with alpha 0. The id
// matters beyond naming, as the selection, the text geometry and the QR textures are looked up by
// it.
MotionDesignerRenderElement Rectangle(const wchar_t* id, double x, double y, double width, double height,
                                      MotionDesignerColor fill)
{
    MotionDesignerRenderElement element;
    element.id = id;
    element.kind = 1;
    element.x = x;
    element.y = y;
    element.width = width;
    element.height = height;
    element.fillColor = fill;
    return element;
}

// A document whose canvas is the target's size, so canvas units are target pixels.
MotionDesignerRenderState Document(std::vector<MotionDesignerRenderElement> elements)
{
    MotionDesignerRenderState state;
    // Without this flag the frame comes out transparent, whatever the elements are.
    state.valid = true;
    state.canvasWidth = kWidth;
    state.canvasHeight = kHeight;
    state.elements = std::move(elements);
    return state;
}

} // namespace

class DesignerCanvasTest : public BackendTest
{
protected:
    // Renders with neither scene nor source, so no slot filtering takes part. Passing a cache lets
    // elements with a video source find live frames; passing regions lets the frame write its card
    // regions there.
    std::vector<std::uint8_t> RenderDocument(const MotionDesignerRenderState& state, SourceFrameCache* cache = nullptr,
                                             std::vector<Orvex::Native::Runtime::Av::VideoFrameRegion>* regions =
                                                 nullptr)
    {
        auto target = FrameTarget(kWidth, kHeight);
        backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight, state, cache, nullptr, nullptr,
                                                   L"", regions);
        // The frame call encodes into the target's command buffer. The texture holds the picture
        // only after that buffer has been committed and completed, so the read back must come
        // last.
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // The designer call takes no frame cache, scene, source or regions, so what differs from a
    // document frame of the same state is the editor's own drawing.
    std::vector<std::uint8_t> RenderDesigner(const MotionDesignerRenderState& state)
    {
        auto target = FrameTarget(kWidth, kHeight);
        backend->RenderMotionDesignerDesignerFrame(*device, *target, kWidth, kHeight, state);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    // Uses kWidth as the row length, so it fits the pixels returned by the two render helpers.
    static Bgra At(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y)
    {
        return Pixel(pixels, kWidth, x, y);
    }

    // A width x height PNG of one BGRA colour.
    std::wstring WritePng(const char* name, std::uint32_t width, std::uint32_t height, Bgra bgra)
    {
        std::vector<std::byte> pixels;
        for (std::uint32_t i = 0; i < width * height; ++i)
        {
            // Four bytes are appended per pixel in BGRA order without row padding, which is why
            // the stride given to the writer is width * 4.
            for (const std::uint8_t channel : bgra)
            {
                pixels.push_back(std::byte{channel});
            }
        }
        const auto path = folder.Path() / name;
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot be
        // used in a method that returns one. A failed write is reported and the test goes on with
        // the path.
        EXPECT_TRUE(Orvex::Native::Core::Image::WriteBgra8Atomically(path, pixels, width, height, width * 4).succeeded);
        return path.wstring();
    }

    bool EncoderActive() { return backend->Encoder(*device).Active(); }

    // googletest builds a new fixture for each test, so file names such as picture.png can be used
    // again by another test. Within one test, the same name overwrites the earlier file.
    Orvex::Tests::TemporaryFolder folder;
};

// Tries one flaw at a time and expects the same message and code for each, then checks that no
// source texture was created and no encoder was left open.
TEST_F(DesignerCanvasTest, AnInvalidTargetIsRefusedBeforeAnythingIsEncoded)
{
    const MotionDesignerRenderState state = Document({Rectangle(L"a", 0, 0, 8, 8, Rgb(1, 0, 0))});
    auto matching = FrameTarget(kWidth, kHeight);
    // Has the right size and usage but is not made by FrameTarget, so the missing command buffer
    // is the only thing that can get it refused.
    auto bare = std::make_unique<RenderTarget>();
    bare->CreateOwned(*device, 80, kWidth, kHeight,
                      Orvex::Platform::Gpu::kTextureUsageShaderRead | Orvex::Platform::Gpu::kTextureUsageRenderTarget);
    struct Case
    {
        const char* name;
        RenderTarget* target;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The sizes must match exactly, not merely fit: asking for 63 columns of a 64-column target is
    // refused just like asking for 33 rows of a 32-row one.
    const Case cases[] = {
        {"no command buffer", bare.get(), kWidth, kHeight},
        {"one pixel narrower than asked", matching.get(), kWidth - 1, kHeight},
        {"one pixel taller than asked", matching.get(), kWidth, kHeight + 1},
        {"zero width", matching.get(), 0, kHeight},
    };
    const Thrown invalid{"The Metal Viruzi Dedovazu target is invalid.", 22};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ThrownBy([&] {
                      backend->RenderMotionDesignerDocumentFrame(*device, *c.target, c.width, c.height, state, nullptr,
                                                                 nullptr, nullptr, L"", nullptr);
                  }),
                  invalid)
            << c.name;
    }
    EXPECT_TRUE(backend->SourceTextures().empty());
    EXPECT_FALSE(EncoderActive());
}

TEST_F(DesignerCanvasTest, ADisabledDocumentIsTransparentAndLeavesTheRegions)
{
    // The rectangle covers the whole canvas, so a transparent pixel can only mean that the element
    // was not drawn.
    MotionDesignerRenderState state = Document({Rectangle(L"a", 0, 0, kWidth, kHeight, Rgb(1, 0, 0))});
    state.valid = false;
    state.cardRegions.push_back({5, 1, 2, 3, 4, 0, 0, {}});
    // Region 9 is a marker from before the call. A valid document replaces the caller's list, but
    // a disabled one must leave it alone, even though the state carries a card region of its own.
    std::vector<Orvex::Native::Runtime::Av::VideoFrameRegion> regions{{9, 0, 0, 1, 1}};
    const auto pixels = RenderDocument(state, nullptr, &regions);
    EXPECT_TRUE(NearPixel(At(pixels, 10, 10), kTransparentPixel, 0));
    ASSERT_EQ(regions.size(), 1U);
    EXPECT_EQ(regions[0].id, 9U);
}

TEST_F(DesignerCanvasTest, ElementsDrawInPlanOrderOverATransparentCanvas)
{
    // The red square covers columns 0 to 31 and the green one columns 16 to 47 in rows 8 to 23.
    // The samples hit red alone, the overlap, green alone and neither.
    const auto pixels = RenderDocument(Document(
        {Rectangle(L"back", 0, 0, 32, 32, Rgb(1, 0, 0)), Rectangle(L"front", 16, 8, 32, 16, Rgb(0, 1, 0))}));
    EXPECT_TRUE(NearPixel(At(pixels, 4, 4), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(At(pixels, 24, 16), {0, 255, 0, 255})) << "the later element covers the earlier";
    EXPECT_TRUE(NearPixel(At(pixels, 40, 16), {0, 255, 0, 255}));
    EXPECT_TRUE(NearPixel(At(pixels, 56, 4), kTransparentPixel, 0));
}

// The expected regions are not written out as numbers. They come from running the same layout step
// on a copy of the state, so the test holds whatever that step does with the card direction.
TEST_F(DesignerCanvasTest, TheRegionsAreTheCardRegionsAfterTheirTextLayout)
{
    MotionDesignerRenderState state = Document({});
    state.cardRegions.push_back({5, 1, 12, 3, 4, 0, 0, {}});
    state.cardRegions.push_back({6, 7, 20, 8, 2, 0, 0, {}});
    state.cardDirection = L"down";
    // The layout step changes the state it is given. Working on a copy keeps the original cards as
    // the input of the render, which must do the layout itself.
    MotionDesignerRenderState laidOut = state;
    MotionDesignerComposition::TextLayoutMetricsCache metrics;
    // The document has no elements and so no text to measure, which lets the measuring callback
    // return empty bounds.
    MotionDesignerComposition::ResolveTextLayoutEffects(laidOut, 1, 1, metrics, [](const auto&) {
        return Orvex::Native::Graphics::Text::LayoutBounds{};
    });

    // The list starts with a stale region. Ending with exactly two entries shows that the frame
    // replaced the list instead of appending to it.
    std::vector<Orvex::Native::Runtime::Av::VideoFrameRegion> regions{{9, 0, 0, 1, 1}};
    RenderDocument(state, nullptr, &regions);
    ASSERT_EQ(regions.size(), 2U);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const MotionDesignerRenderCardRegion& card = laidOut.cardRegions[i];
        EXPECT_EQ(regions[i].id, card.cardKey);
        EXPECT_EQ(regions[i].x, card.cardX);
        EXPECT_EQ(regions[i].y, card.cardY);
        EXPECT_EQ(regions[i].width, card.cardWidth);
        EXPECT_EQ(regions[i].height, card.cardHeight);
    }
}

TEST_F(DesignerCanvasTest, AnElementWithItsClearFlagMakesItsAreaTransparentFirst)
{
    // With ordinary blending a fill of alpha 0 would leave the red below untouched. Only the
    // replacing blend turns the area transparent, so the sample at (8, 8) tells the two apart.
    MotionDesignerRenderElement hole = Rectangle(L"hole", 0, 0, 32, 32, Rgb(0, 0, 0, 0));
    hole.replaceBlend = true;
    const auto pixels = RenderDocument(Document({Rectangle(L"back", 0, 0, kWidth, kHeight, Rgb(1, 0, 0)), hole}));
    EXPECT_TRUE(NearPixel(At(pixels, 8, 8), kTransparentPixel, 0));
    EXPECT_TRUE(NearPixel(At(pixels, 48, 8), {0, 0, 255, 255}));
}

// Renders the same state both ways, first without and then with a selection, so each difference
// can be put down to the designer frame.
TEST_F(DesignerCanvasTest, TheDesignerFrameDrawsTheCheckerboardAndOutlinesTheSelection)
{
    MotionDesignerRenderState state = Document({Rectangle(L"box", 24, 8, 32, 16, Rgb(0, 0, 1))});
    const auto document = RenderDocument(state);
    const auto designer = RenderDesigner(state);
    // Tiles of 12 pixels from the viewport's corner, the base colour on even tiles.
    const Bgra base{201, 205, 209, 255};
    const Bgra alternate{229, 231, 234, 255};
    // The tile of a point is its coordinates divided by 12, and the parity of their sum picks the
    // colour. (2, 2) is tile 0, 0 with sum 0; (14, 2) is tile 1, 0 with sum 1; (14, 14) is tile 1,
    // 1 with sum 2, the base colour again.
    EXPECT_TRUE(NearPixel(At(designer, 2, 2), base));
    EXPECT_TRUE(NearPixel(At(designer, 14, 2), alternate));
    EXPECT_TRUE(NearPixel(At(designer, 14, 14), base));
    EXPECT_TRUE(NearPixel(At(document, 2, 2), kTransparentPixel, 0)) << "a document frame has no checkerboard";

    // Unselected, the designer shows the element as the document does.
    EXPECT_TRUE(NearPixel(At(designer, 32, 10), {255, 0, 0, 255}));

    // Selection goes by element id, so this must equal the id given to the rectangle above.
    state.selectedNodeIds = {L"box"};
    const auto selected = RenderDesigner(state);
    const Bgra inside = At(selected, 40, 16);
    EXPECT_TRUE(NearPixel(inside, {255, 0, 0, 255})) << "the fill stays inside the outline";
    // Two pixels inside the top edge, away from the handles: the dark 3-pixel outline.
    const Bgra edge = At(selected, 31, 10);
    // The box starts at row 8, so row 10 is the third and last row of the outline. Index 0 is the
    // blue channel, which is 255 in the bare fill and must drop below 80 here.
    EXPECT_LT(edge[0], 80) << "outline over the blue fill";
    EXPECT_TRUE(NearPixel(At(RenderDocument(state), 31, 10), {255, 0, 0, 255}))
        << "a document frame draws no selection";
}

TEST_F(DesignerCanvasTest, AnImageElementShowsItsPictureStretchedOverTheElement)
{
    // The picture is 4 x 2 and the element 32 x 16, so it has to be enlarged eight times. The
    // samples lie near opposite corners of the element, which a picture drawn at its own size
    // would not reach.
    const std::wstring path = WritePng("picture.png", 4, 2, {10, 200, 30, 255});
    MotionDesignerRenderElement image = Rectangle(L"image", 8, 8, 32, 16, Rgb(0, 0, 0, 0));
    image.kind = 5;
    image.imagePath = path;
    const auto pixels = RenderDocument(Document({image}));
    EXPECT_TRUE(NearPixel(At(pixels, 10, 10), {10, 200, 30, 255}));
    EXPECT_TRUE(NearPixel(At(pixels, 37, 21), {10, 200, 30, 255}));
    EXPECT_TRUE(NearPixel(At(pixels, 50, 10), kTransparentPixel, 0));
    // The loaded picture stays in the static asset cache, where it is found by its path.
    EXPECT_NE(backend->StaticAssets().Find(path, false, 0), nullptr);

    // A rectangle filled with the picture keeps its own fill beneath it.
    MotionDesignerRenderElement filled = Rectangle(L"filled", 0, 0, 16, 16, Rgb(1, 0, 0));
    // Each pixel of this picture has alpha 0. Red must still show at the sample, which proves that
    // the picture is blended over the fill and does not replace it.
    filled.imagePath = WritePng("half.png", 2, 2, {0, 0, 0, 0});
    const auto over = RenderDocument(Document({filled}));
    EXPECT_TRUE(NearPixel(At(over, 8, 8), {0, 0, 255, 255}));
}

// A frame can fail after encoding has begun. The test checks that the encoder is closed then, that
// the failed target can still be committed, and that the same backend draws the next document
// correctly.
TEST_F(DesignerCanvasTest, AMissingImageFileFailsTheFrameAndTheNextFrameStillRenders)
{
    MotionDesignerRenderElement image = Rectangle(L"image", 8, 8, 32, 16, Rgb(0, 0, 0, 0));
    image.kind = 5;
    image.imagePath = (folder.Path() / "missing.png").wstring();
    auto target = FrameTarget(kWidth, kHeight);
    const Thrown thrown = ThrownBy([&] {
        backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight, Document({image}), nullptr,
                                                   nullptr, nullptr, L"", nullptr);
    });
    EXPECT_EQ(thrown.nativeError, 2) << thrown;
    // An encoder left open here would belong to the failed frame's command buffer and stand in the
    // way of the commit below.
    EXPECT_FALSE(EncoderActive()) << "the failed frame was cancelled";
    CommitAndWait(*target);

    const auto pixels = RenderDocument(Document({Rectangle(L"a", 0, 0, 8, 8, Rgb(1, 0, 0))}));
    EXPECT_TRUE(NearPixel(At(pixels, 4, 4), {0, 0, 255, 255}));
}

// One frame is submitted and the document is rendered twice. The first render takes the frame from
// the cache into a backend texture; the second finds nothing new and must draw from that texture.
TEST_F(DesignerCanvasTest, ALiveFrameIsTakenFromTheCacheOnceAndKeptWhenNoNewOneComes)
{
    SourceFrameCache cache;
    auto texture = SolidTexture(4, 4, {0, 0, 255, 255});
    auto sink = cache.CreateVideoSink(L"cam", 4, nullptr);
    auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                         texture->Handle(), device->AdapterInfo()->registryId);
    view.sequenceNumber = 1;
    ASSERT_EQ(sink->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr), 0U);

    // The fill is transparent, so red in the picture can only come from the camera frame.
    MotionDesignerRenderElement live = Rectangle(L"live", 0, 0, 32, 32, Rgb(0, 0, 0, 0));
    live.videoSourceId = L"cam";
    const MotionDesignerRenderState state = Document({live});
    auto pixels = RenderDocument(state, &cache);
    EXPECT_TRUE(NearPixel(At(pixels, 16, 16), {0, 0, 255, 255}));
    // The literal is split on purpose. A hex escape swallows each hex digit that follows, so
    // writing cam directly after \x1F would take the c and the a into the escape.
    const std::wstring key = std::wstring(L"designer-frame\x1F") + L"cam";
    ASSERT_TRUE(backend->SourceTextures().contains(key));
    EXPECT_EQ(backend->SourceTextures().at(key).contentRevision, 1U);

    // No frame was submitted in between, so this render depends on the texture kept under the key
    // checked above.
    pixels = RenderDocument(state, &cache);
    EXPECT_TRUE(NearPixel(At(pixels, 16, 16), {0, 0, 255, 255})) << "the last frame stays";
    EXPECT_TRUE(NearPixel(At(pixels, 48, 16), kTransparentPixel, 0));
}

TEST_F(DesignerCanvasTest, QrCodesDrawFromTheirModuleTextureAndAnInvalidGridFromAPlaceholder)
{
    // 21 modules of 3 pixels without a quiet zone; one dark module in the middle.
    MotionDesignerRenderElement qr = Rectangle(L"qr", 0, 0, 63, 63, Rgb(0, 0, 0));
    qr.kind = 6;
    qr.qrModuleCount = 21;
    qr.qrModules.assign(21 * 21, 0);
    // Row 10, column 10 is the centre of the 21 x 21 grid and covers pixels 30 to 32 both ways.
    // Pixel 31 is its middle, and pixel 34 is the middle of the next module, which covers 33 to
    // 35.
    qr.qrModules[10 * 21 + 10] = 1;
    qr.qrQuietZoneModules = 0;
    qr.qrBackgroundColor = Rgb(1, 1, 1);
    MotionDesignerRenderState state = Document({qr});
    state.canvasWidth = state.canvasHeight = 64;
    auto target = FrameTarget(64, 64);
    backend->RenderMotionDesignerDocumentFrame(*device, *target, 64, 64, state, nullptr, nullptr, nullptr, L"",
                                               nullptr);
    CommitAndWait(*target);
    const auto pixels = target->Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 31, 31), {0, 0, 0, 255}, 2)) << "the dark module";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 34, 31), {255, 255, 255, 255}, 2)) << "a light module beside it";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 31, 34), {255, 255, 255, 255}, 2)) << "a light module below it";
    ASSERT_NE(backend->QrTextures().Find(L"qr"), nullptr);
    EXPECT_EQ(backend->QrTextures().Find(L"qr")->moduleCount, 21U);

    // Leaves 440 modules where a count of 21 needs 441. The grid no longer matches its count, so
    // the entry under the same id becomes a placeholder one pixel wide with a module count of 0.
    qr.qrModules.pop_back();
    RenderDocument(Document({qr}));
    const QrTextureResource* placeholder = backend->QrTextures().Find(L"qr");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->moduleCount, 0U);
    EXPECT_EQ(placeholder->texture->Width(), 1U);
}

// Checks both ends of text drawing: the geometry stored under the element's id, and the ink, which
// must stay within columns 8 to 55 and rows 4 to 27.
TEST_F(DesignerCanvasTest, TextIsLaidOutOnceIntoTheGeometryCacheAndDrawnInsideItsBox)
{
    MotionDesignerRenderElement text = Rectangle(L"title", 8, 4, 48, 24, Rgb(1, 1, 1));
    text.kind = 4;
    text.text = L"HH";
    text.fontSize = 20;
    const MotionDesignerRenderState state = Document({text});
    const auto pixels = RenderDocument(state);
    const TextGeometryResource* geometry = backend->DesignerTextGeometry().Find(L"title");
    ASSERT_NE(geometry, nullptr);
    EXPECT_FALSE(geometry->geometry.points.empty());
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            // Any alpha above 0 counts as ink, so the soft edges of the glyphs must stay inside
            // the box too.
            if (At(pixels, x, y)[3] == 0)
            {
                continue;
            }
            ++inked;
            EXPECT_TRUE(x >= 8 && x < 56 && y >= 4 && y < 28) << "ink outside the box at " << x << "," << y;
        }
    }
    // The loop alone would also pass on an empty picture; this makes sure that letters were really
    // drawn.
    EXPECT_GT(inked, 20U);

    // The same text again keeps the cached geometry.
    const auto* before = &geometry->geometry.points;
    RenderDocument(state);
    EXPECT_EQ(&backend->DesignerTextGeometry().Find(L"title")->geometry.points, before);
}

// Geometry may be reused for a wider box only if a new layout would give the same result. The
// steps go through wrapped text, text that fits on one line, centred text and a changed font size,
// and each relies on what the step before left in the cache.
TEST_F(DesignerCanvasTest, TextWhoseBoxWidensKeepsTheGeometryItHadOnceItFitsAndDrawsAsIfLaidOutAgain)
{
    MotionDesignerRenderElement text = Rectangle(L"name", 2, 2, 10, 28, Rgb(1, 1, 1));
    text.kind = 4;
    text.text = L"Hi all";
    text.fontSize = 11;
    text.wordWrap = true;
    text.horizontalAlign = L"Left";
    text.verticalAlign = L"Middle";
    // Changes the shared element, so the width stays set for later steps. The returned pointer
    // leads into the cache, and the next render may replace what it points to; the tests therefore
    // copy heights, points and widths before rendering again.
    const auto geometryAt = [&](double width) {
        text.width = width;
        RenderDocument(Document({text}));
        const TextGeometryResource* cached = backend->DesignerTextGeometry().Find(L"name");
        EXPECT_NE(cached, nullptr);
        return cached;
    };
    // Too narrow, the words wrap onto two lines: a wider box lays out again.
    const TextGeometryResource* wrapped = geometryAt(14);
    ASSERT_NE(wrapped, nullptr);
    // Wrapped lines would break elsewhere in a wider box, so this geometry must not be marked as
    // reusable.
    EXPECT_FALSE(wrapped->geometry.sameInWiderFrames);
    const double wrappedHeight = wrapped->geometry.layoutHeight;
    const TextGeometryResource* fitted = geometryAt(48);
    ASSERT_NE(fitted, nullptr);
    EXPECT_TRUE(fitted->geometry.sameInWiderFrames);
    EXPECT_LT(fitted->geometry.layoutHeight, wrappedHeight) << "one line now";
    // The entry records the width it was laid out for. It still reads 48 after the render at 60,
    // which is how the test sees that the layout was reused.
    EXPECT_EQ(fitted->frameWidth, 48.0);
    const std::vector<Text::Point> fittedPoints = fitted->geometry.points;
    const double fittedHeight = fitted->geometry.layoutHeight;

    // Wider still, the same geometry serves, and the picture is the one a fresh layout
    // at that width draws.
    text.width = 60;
    const auto widened = RenderDocument(Document({text}));
    EXPECT_EQ(backend->DesignerTextGeometry().Find(L"name")->frameWidth, 48.0) << "not laid out again";
    // Emptying the cache forces a real layout at width 60. The two pictures are then compared byte
    // for byte, with no tolerance.
    backend->DesignerTextGeometry().Clear();
    const auto fresh = RenderDocument(Document({text}));
    EXPECT_EQ(widened, fresh);
    ASSERT_EQ(backend->DesignerTextGeometry().Find(L"name")->geometry.points.size(), fittedPoints.size());
    // The points are compared bit by bit. The size check before this has to stop the test on a
    // mismatch, or the comparison could read past the end of the shorter list.
    EXPECT_EQ(0, std::memcmp(backend->DesignerTextGeometry().Find(L"name")->geometry.points.data(), fittedPoints.data(),
                             fittedPoints.size() * sizeof(Text::Point)))
        << "laid out afresh in the wider box, the text is the same geometry";

    // Narrower again it wraps: laid out again.
    EXPECT_GT(geometryAt(14)->geometry.layoutHeight, fittedHeight * 1.5);

    // Centred text moves with the box: every width lays out again.
    text.horizontalAlign = L"Center";
    const TextGeometryResource* centred = geometryAt(48);
    ASSERT_NE(centred, nullptr);
    EXPECT_FALSE(centred->geometry.sameInWiderFrames);
    const double left = centred->geometry.points.front().x;
    // Widening the box from 48 to 60 moves its centre by 6, so the first point must move by more
    // than 5. Reused geometry would not move at all.
    EXPECT_GT(geometryAt(60)->geometry.points.front().x, left + 5.0);

    // A changed font size is another text, whatever the width.
    text.horizontalAlign = L"Left";
    // Puts a one-line layout marked as reusable back into the cache. With width as the only test
    // it would serve the box of 60 below; the larger font size must rule it out, which shows as a
    // greater layout width.
    geometryAt(48);
    text.fontSize = 14;
    const double before = backend->DesignerTextGeometry().Find(L"name")->geometry.layoutWidth;
    EXPECT_GT(geometryAt(60)->geometry.layoutWidth, before);
}

// Each text has its own id and needs its own cache entry, so 600 texts exceed the 512 that fit.
// The frame fails instead of dropping entries that it has itself just stored.
TEST_F(DesignerCanvasTest, MoreTextsInOneFrameThanTheGeometryCacheHoldsFailWithCode12)
{
    std::vector<MotionDesignerRenderElement> texts;
    for (int i = 0; i < 600; ++i)
    {
        MotionDesignerRenderElement text = Rectangle(L"", 0, 0, 8, 8, Rgb(1, 1, 1));
        text.id = L"text-" + std::to_wstring(i);
        text.kind = 4;
        text.text = L"-";
        texts.push_back(text);
    }
    auto target = FrameTarget(kWidth, kHeight);
    EXPECT_EQ(ThrownBy([&] {
                  backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight,
                                                             Document(std::move(texts)), nullptr, nullptr, nullptr,
                                                             L"", nullptr);
              }),
              (Thrown{"The Metal GPU text geometry cache is exhausted.", 12}));
    EXPECT_EQ(backend->DesignerTextGeometry().Size(), 512U) << "entries stored before the failure stay";
    CommitAndWait(*target);
}

// The green square overlaps the red one in columns 16 to 31. Adding gives red and green together,
// {0, 255, 255} in BGRA, where ordinary blending would leave only green.
TEST_F(DesignerCanvasTest, LayersThatAddAreRenderedApartAndAddedOntoTheCanvas)
{
    MotionDesignerRenderElement added = Rectangle(L"add", 16, 0, 32, 32, Rgb(0, 1, 0));
    added.compositingMode = L"Additive";
    const auto pixels = RenderDocument(Document({Rectangle(L"back", 0, 0, 32, 32, Rgb(1, 0, 0)), added}));
    EXPECT_TRUE(NearPixel(At(pixels, 8, 16), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(At(pixels, 24, 16), {0, 255, 255, 255})) << "red plus green";
    EXPECT_TRUE(NearPixel(At(pixels, 40, 16), {0, 255, 0, 255}));
    bool nested = false;
    // Only the start of the key of the intermediate texture is checked, so the test looks through
    // the keys instead of asking for one.
    for (const auto& [key, resource] : backend->SourceTextures())
    {
        nested = nested || key.starts_with(std::wstring(L"designer-frame\x1F") + L"::motion-composite-");
    }
    EXPECT_TRUE(nested);
}

// Slot resources are grouped by source and key suffix. A frame for src with the suffix feed may
// drop that group only: not the stinger group and not the source's ordinary textures.
TEST_F(DesignerCanvasTest, ASourceWithoutASceneStatePrunesOnlyItsOwnSlotTextures)
{
    const std::wstring ours = MetalSceneRendererBackend::DesignerFrameKeyPrefix(L"src", L"feed");
    const std::wstring other = MetalSceneRendererBackend::DesignerFrameKeyPrefix(L"src", L"stinger");
    // Pins the shape of the prefix: its parts are joined by the 0x1F character, and there is one
    // at the end as well. That final separator keeps a suffix from also matching a longer one that
    // begins with the same letters.
    EXPECT_EQ(ours, std::wstring(L"designer-frame\x1F") + L"src\x1Fgrid-slot\x1F" + L"feed\x1F");
    for (const std::wstring& key : {ours + L"slot\x1F" + L"canvas", other + L"slot\x1F" + L"canvas",
                                    std::wstring(L"src\x1F") + L"frame"})
    {
        backend->AcquireResource(key) = TextureResource(SolidTexture(1, 1, {1, 2, 3, 4}));
    }
    // Filter runtimes made for the slots live under the same prefixes.
    const std::wstring oursRuntime = ours + L"slot\x1F" + L"node";
    const std::wstring otherRuntime = other + L"slot\x1F" + L"node";
    for (const std::wstring& key : {oursRuntime, otherRuntime})
    {
        // Indexing creates an empty entry, which is enough here because the test only asks whether
        // the key is still present.
        backend->ProviderVisualRuntimes()[key];
        backend->RecursionRuntimes()[key];
        backend->FreezeRuntimes()[key];
        backend->CompositeBlurTemporalRuntimes()[key];
    }
    SceneRenderSource source;
    source.id = L"src";
    auto target = FrameTarget(kWidth, kHeight);
    // The source is given but the scene is null, so no slot can be filtered and the group's
    // textures and runtimes are out of use.
    backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight, Document({}), nullptr, nullptr,
                                               &source, L"feed", nullptr);
    CommitAndWait(*target);
    EXPECT_FALSE(backend->SourceTextures().contains(ours + L"slot\x1F" + L"canvas"));
    EXPECT_TRUE(backend->SourceTextures().contains(other + L"slot\x1F" + L"canvas"));
    EXPECT_TRUE(backend->SourceTextures().contains(std::wstring(L"src\x1F") + L"frame"));
    EXPECT_FALSE(backend->ProviderVisualRuntimes().contains(oursRuntime));
    EXPECT_FALSE(backend->RecursionRuntimes().contains(oursRuntime));
    EXPECT_FALSE(backend->FreezeRuntimes().contains(oursRuntime));
    EXPECT_FALSE(backend->CompositeBlurTemporalRuntimes().contains(oursRuntime));
    EXPECT_TRUE(backend->ProviderVisualRuntimes().contains(otherRuntime));
    EXPECT_TRUE(backend->RecursionRuntimes().contains(otherRuntime));
    EXPECT_TRUE(backend->FreezeRuntimes().contains(otherRuntime));
    EXPECT_TRUE(backend->CompositeBlurTemporalRuntimes().contains(otherRuntime));
}

TEST_F(DesignerCanvasTest, ADeviceChangeEmptiesTheDesignerCaches)
{
    MotionDesignerRenderElement qr = Rectangle(L"qr", 0, 0, 32, 32, Rgb(0, 0, 0));
    qr.kind = 6;
    // No modules were set, yet the frame stores one QR entry, so there is something for the
    // release to remove.
    RenderDocument(Document({qr}));
    ASSERT_EQ(backend->QrTextures().Size(), 1U);
    backend->ReleaseDeviceResources(*device);
    EXPECT_EQ(backend->QrTextures().Size(), 0U);
    EXPECT_EQ(backend->DesignerTextGeometry().Size(), 0U);
}

// Draws a plain rectangle and an image side by side with the same mask, since the mask has to work
// for both ways of filling an element.
TEST_F(DesignerCanvasTest, AShapeMaskSelectsTheMaskedShadersAndHidesWhereItIsClear)
{
    struct Case
    {
        const char* name;
        Bgra mask;
        bool shows;
    };
    // Both masks are black and differ only in alpha, so it is the alpha channel that decides what
    // shows.
    const Case cases[] = {
        {"an opaque mask shows the element", {0, 0, 0, 255}, true},
        {"a clear mask hides it", {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionDesignerRenderElement shape = Rectangle(L"shape", 0, 0, 32, 32, Rgb(1, 0, 0));
        // The two masks get different file names because static assets are found by path, and both
        // cases run on the same backend.
        shape.maskImagePath = WritePng(c.shows ? "opaque-mask.png" : "clear-mask.png", 2, 2, c.mask);
        MotionDesignerRenderElement picture = Rectangle(L"picture", 32, 0, 32, 32, Rgb(0, 0, 0, 0));
        picture.kind = 5;
        picture.imagePath = WritePng("green.png", 2, 2, {0, 255, 0, 255});
        picture.maskImagePath = shape.maskImagePath;
        const auto pixels = RenderDocument(Document({shape, picture}));
        EXPECT_TRUE(NearPixel(At(pixels, 16, 16), c.shows ? Bgra{0, 0, 255, 255} : kTransparentPixel));
        EXPECT_TRUE(NearPixel(At(pixels, 48, 16), c.shows ? Bgra{0, 255, 0, 255} : kTransparentPixel));
    }
}

TEST_F(DesignerCanvasTest, AnImageWithEffectsShowsTheLastEffectPassInsteadOfTheFile)
{
    MotionDesignerRenderElement image = Rectangle(L"image", 0, 0, 32, 32, Rgb(0, 0, 0, 0));
    image.kind = 5;
    image.imagePath = WritePng("picture.png", 2, 2, {10, 200, 30, 255});
    MotionDesignerImageEffect invert;
    invert.kind = 3;
    invert.parameters[0] = 1.0;
    image.imageEffects = {invert};
    const auto pixels = RenderDocument(Document({image}));
    // Full inversion takes each colour from 255: 10 becomes 245, 200 becomes 55 and 30 becomes
    // 225. Alpha stays at 255.
    EXPECT_TRUE(NearPixel(At(pixels, 16, 16), {245, 55, 225, 255}));
}

// Follows one grid slot through three frames: filtered under one suffix, filtered under another,
// and then unfiltered under the first. The slot textures that exist after each frame show which
// group the frame made or pruned.
TEST_F(DesignerCanvasTest, CameraGridSlotsOfAFilteredSourceAreFilteredApartPerKeySuffix)
{
    // A slot's camera frame in red; the source's opacity filter halves it.
    const MotionDesignerRenderState state =
        Document({Rectangle(L"dynamic-camera-grid-p1::__camera-frame", 0, 0, 32, 32, Rgb(1, 0, 0)),
                  Rectangle(L"label", 40, 0, 8, 8, Rgb(0, 1, 0))});
    const SceneRenderSource filtered = SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})});
    SceneRenderState scene;
    scene.layoutId = L"L";
    scene.frameNumber = 1;
    SharedList<SceneRenderSource> sources;
    sources.push_back(filtered);
    scene.sources = std::move(sources);

    const auto render = [&](const SceneRenderSource& source, const std::wstring& suffix) {
        auto target = FrameTarget(kWidth, kHeight);
        backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight, state, nullptr, &scene, &source,
                                                   suffix, nullptr);
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    };
    // The slot's part of the key is the element id up to the double colon, here
    // dynamic-camera-grid-p1. The last part tells the unfiltered canvas from the filtered result.
    const auto slotKey = [](const std::wstring& suffix, const wchar_t* part) {
        return MetalSceneRendererBackend::DesignerFrameKeyPrefix(L"src", suffix) + L"dynamic-camera-grid-p1" +
               L'\x1F' + part;
    };

    auto pixels = render(filtered, L"feed");
    const Bgra slot = At(pixels, 16, 16);
    // Half of 255 is 127.5, so 128 with a tolerance of 2 allows for rounding either way.
    EXPECT_NEAR(slot[3], 128, 2) << "the slot shows its filtered picture";
    EXPECT_GT(slot[2], 100);
    EXPECT_TRUE(NearPixel(At(pixels, 44, 4), {0, 255, 0, 255})) << "other elements are drawn as they are";
    ASSERT_TRUE(backend->SourceTextures().contains(slotKey(L"feed", L"canvas")));
    const SourceTextureResource& canvas = backend->SourceTextures().at(slotKey(L"feed", L"canvas"));
    // The slot's canvas has the size of the element, not that of the 64 x 32 target.
    EXPECT_EQ(canvas.width, 32U);
    EXPECT_EQ(canvas.height, 32U);
    EXPECT_TRUE(canvas.blendHint);
    EXPECT_TRUE(backend->SourceTextures().contains(slotKey(L"feed", L"filtered")));

    render(filtered, L"stinger");
    EXPECT_TRUE(backend->SourceTextures().contains(slotKey(L"stinger", L"filtered")));
    EXPECT_TRUE(backend->SourceTextures().contains(slotKey(L"feed", L"filtered")))
        << "another key suffix keeps its own slots";

    // Without an active filter the slot is an ordinary element and keeps no textures.
    SceneRenderSource plain = filtered;
    plain.filters.clear();
    pixels = render(plain, L"feed");
    EXPECT_TRUE(NearPixel(At(pixels, 16, 16), {0, 0, 255, 255}));
    EXPECT_FALSE(backend->SourceTextures().contains(slotKey(L"feed", L"canvas")));
    EXPECT_FALSE(backend->SourceTextures().contains(slotKey(L"feed", L"filtered")));
    EXPECT_TRUE(backend->SourceTextures().contains(slotKey(L"stinger", L"filtered")));
}

TEST_F(DesignerCanvasTest, TheSelectionOfACompositedElementIsOutlinedWhereTheElementIs)
{
    // Compositing replaces the element by a full-canvas picture; the outline still
    // follows the element.
    MotionDesignerRenderElement added = Rectangle(L"add", 24, 8, 32, 16, Rgb(0, 0, 1));
    added.compositingMode = L"Additive";
    MotionDesignerRenderState state = Document({added});
    state.selectedNodeIds = {L"add"};
    const auto pixels = RenderDesigner(state);
    // The same sample as for an element without compositing: the box begins at row 8, so row 10 is
    // still in the outline and its blue must be low.
    EXPECT_LT(At(pixels, 31, 10)[0], 80) << "outline two pixels inside the element's top edge";
    EXPECT_TRUE(NearPixel(At(pixels, 40, 16), {255, 0, 0, 255}, 2));
    // An outline 3 pixels wide around the full-canvas picture would cover (1, 1), so finding the
    // checkerboard's base colour there rules it out.
    const Bgra canvasCorner = At(pixels, 1, 1);
    EXPECT_TRUE(NearPixel(canvasCorner, {201, 205, 209, 255})) << "no outline at the canvas edge";
}

TEST_F(DesignerCanvasTest, AFitToTextBoxTakesTheMeasuredTextSizeInCanvasUnits)
{
    // The canvas is half the target's size: two target pixels per canvas unit.
    MotionDesignerRenderElement text = Rectangle(L"t", 4, 2, 24, 12, Rgb(1, 1, 1));
    text.kind = 4;
    text.text = L"HH";
    text.fontSize = 8;
    // Comes before the text in the document so that the text is drawn on top. Left unfitted, its
    // 30 units would be 60 target pixels wide, well above the limit of 40 checked at the end.
    MotionDesignerRenderElement box = Rectangle(L"box", 0, 0, 30, 14, Rgb(1, 0, 0));
    box.fitToTextEnabled = true;
    box.fitTargetId = L"t";
    MotionDesignerRenderState state = Document({box, text});
    state.canvasWidth = kWidth / 2;
    state.canvasHeight = kHeight / 2;
    const auto pixels = RenderDocument(state);

    // Collects the bounds of the pixels added to it. Left and top start at the far edge and right
    // and bottom at 0, so without any pixel left is greater than right, which the assertions below
    // catch. Right and bottom are exclusive, making right - left the width.
    struct Box
    {
        std::uint32_t left = kWidth, top = kHeight, right = 0, bottom = 0;
        void Add(std::uint32_t x, std::uint32_t y)
        {
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    } red, ink;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            const Bgra p = At(pixels, x, y);
            // Red and white both have a high red channel, so green separates them. Soft edge
            // pixels between the two colours count as neither.
            if (p[3] > 200 && p[2] > 200 && p[1] < 60)
            {
                red.Add(x, y);
            }
            if (p[3] > 200 && p[1] > 200)
            {
                ink.Add(x, y);
            }
        }
    }
    ASSERT_LT(ink.left, ink.right);
    ASSERT_LT(red.left, red.right);
    EXPECT_LE(red.right - red.left, ink.right - ink.left + 4) << red.left << ".." << red.right;
    // The height gets more slack than the width because capital letters do not fill a whole text
    // line.
    EXPECT_LE(red.bottom - red.top, ink.bottom - ink.top + 8) << red.top << ".." << red.bottom;
    EXPECT_LT(red.right - red.left, 40U) << "the box was fitted, not left at 30 canvas units";
}

// Queues one signal before each frame, then checks that the frame empties the queue both when it
// draws and when it throws. Work waiting on the event would otherwise hang after a failed frame.
TEST_F(DesignerCanvasTest, TheFrameSendsThePendingSignalsWhetherItSucceedsOrFails)
{
    MotionDesignerRenderElement missing = Rectangle(L"image", 0, 0, 8, 8, Rgb(0, 0, 0, 0));
    missing.kind = 5;
    missing.imagePath = (folder.Path() / "missing.png").wstring();
    struct Case
    {
        const char* name;
        MotionDesignerRenderState state;
        bool fails;
    };
    const Case cases[] = {
        {"a drawn document", Document({Rectangle(L"a", 0, 0, 8, 8, Rgb(1, 0, 0))}), false},
        {"a document whose image is missing", Document({missing}), true},
    };
    auto texture = SolidTexture(2, 2, {1, 2, 3, 255});
    std::uint64_t value = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new event for each case, so a value reached in the first cannot satisfy the second.
        auto event = Orvex::Platform::Gpu::SharedEvent::Create(device->Device());
        CachedSourceVideoFrame frame;
        frame.kind = kCachedFrameGpu;
        const auto view = GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, 2, ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS,
                                   texture->Handle(), device->AdapterInfo()->registryId);
        frame.format = view.format;
        frame.textureResource = view.resource;
        frame.textures[0] = texture;
        // The value is raised before it is used: the first case asks for 7 and the second for 8,
        // the same value + 6 that is checked at the end.
        frame.synchronization = {sizeof(OrvexGpuSynchronizationPoint), ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT,
                                 event->Handle(), 0, 0, ++value + 6, 0};
        frame.frameStamp = value;
        auto target = FrameTarget(kWidth, kHeight);
        backend->UpdateSourceTexture(*device, *target, backend->AcquireResource(L"cam"), frame);
        // Without a pending signal the checks after the frame would prove nothing, so the test
        // stops here if the update queued none.
        ASSERT_EQ(backend->PendingSignals().size(), 1U);

        const Thrown thrown = ThrownBy([&] {
            backend->RenderMotionDesignerDocumentFrame(*device, *target, kWidth, kHeight, c.state, nullptr, nullptr,
                                                       nullptr, L"", nullptr);
        });
        // Thrown keeps -12345 as its code when nothing was thrown, so any other code means that
        // the frame failed.
        EXPECT_EQ(thrown.nativeError != -12345, c.fails) << thrown;
        EXPECT_TRUE(backend->PendingSignals().empty());
        CommitAndWait(*target);
        // Can only be read after the commit, as the signal is part of the GPU work of the target's
        // command buffer.
        EXPECT_EQ(event->SignaledValue(), value + 6);
    }
}

// The two settings act as an exclusive or, separately for each axis. In the layout flags 4 flips
// horizontally and 8 vertically; with the texture flip also set, the two cancel.
TEST_F(DesignerCanvasTest, TextIsMirroredWhenItsTwoFlipSettingsDiffer)
{
    struct Case
    {
        const char* name;
        bool flip;
        std::uint32_t layoutFlags;
        bool mirroredX;
        bool mirroredY;
    };
    const Case cases[] = {
        {"no flip", false, 0, false, false},
        {"flipped texture", true, 0, true, true},
        {"flipped layout", false, 4 | 8, true, true},
        {"both flips cancel", true, 4 | 8, false, false},
        {"only the horizontal layout flip", false, 4, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Left- and top-aligned text in the left part of a wide box.
        MotionDesignerRenderElement text = Rectangle(L"t", 0, 0, kWidth, kHeight, Rgb(1, 1, 1));
        text.kind = 4;
        text.text = L"H";
        text.fontSize = 10;
        text.textureFlipHorizontal = c.flip;
        text.textureFlipVertical = c.flip;
        text.textLayoutFlags = c.layoutFlags;
        const auto pixels = RenderDocument(Document({text}));
        // Averages the positions of the inked pixels. A small letter starts near the top left, so
        // an average beyond the middle of the canvas means that it was mirrored along that axis.
        double sumX = 0, sumY = 0, count = 0;
        for (std::uint32_t y = 0; y < kHeight; ++y)
        {
            for (std::uint32_t x = 0; x < kWidth; ++x)
            {
                if (At(pixels, x, y)[3] > 128)
                {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }
        }
        // Guards the divisions below and makes sure that the letter was drawn at all.
        ASSERT_GT(count, 0);
        EXPECT_EQ(sumX / count > kWidth / 2.0, c.mirroredX);
        EXPECT_EQ(sumY / count > kHeight / 2.0, c.mirroredY);
    }
}

// The box covers columns 8 to 31 and its shadow 16 to 39. Column 36 is therefore shadow alone,
// column 20 lies in both and must be blue, and column 4 lies in neither.
TEST_F(DesignerCanvasTest, ShadowsDrawBeneathAndOutlinesOverTheElement)
{
    // A blue box with a red shadow 8 pixels to the right and a 4-pixel green outline.
    MotionDesignerRenderElement box = Rectangle(L"box", 8, 8, 24, 16, Rgb(0, 0, 1));
    MotionDesignerRenderTextShadow shadow;
    shadow.color = Rgb(1, 0, 0);
    shadow.offsetX = 8;
    box.shadows = {shadow};
    const auto shadowed = RenderDocument(Document({box}));
    EXPECT_TRUE(NearPixel(At(shadowed, 36, 16), {0, 0, 255, 255}, 2)) << "the shadow past the element's right edge";
    EXPECT_TRUE(NearPixel(At(shadowed, 20, 16), {255, 0, 0, 255}, 2)) << "the element covers its shadow";
    EXPECT_TRUE(NearPixel(At(shadowed, 4, 16), kTransparentPixel, 0));

    box.shadows.clear();
    box.strokeThickness = 4;
    box.strokeColor = Rgb(0, 1, 0);
    const auto outlined = RenderDocument(Document({box}));
    // Row 9 is just inside the top edge at row 8, while row 16 is the middle of the box, out of
    // reach of a 4-pixel outline.
    EXPECT_TRUE(NearPixel(At(outlined, 20, 9), {0, 255, 0, 255}, 2)) << "the outline along the top edge";
    EXPECT_TRUE(NearPixel(At(outlined, 20, 16), {255, 0, 0, 255}, 2)) << "the fill inside it";
}

TEST_F(DesignerCanvasTest, AQrLogoIsDrawnFromItsImageInTheMiddleOfTheCode)
{
    MotionDesignerRenderElement qr = Rectangle(L"qr", 0, 0, 63, 63, Rgb(0, 0, 0));
    qr.kind = 6;
    qr.qrModuleCount = 21;
    // With each module dark and no quiet zone the code is one black square, so red in its middle
    // can only come from the logo. The sample at row 4 is far enough from the middle to show that
    // the logo does not cover the code.
    qr.qrModules.assign(21 * 21, 1);
    qr.qrQuietZoneModules = 0;
    qr.qrBackgroundColor = Rgb(1, 1, 1);
    qr.qrLogoPath = WritePng("logo.png", 2, 2, {0, 0, 255, 255});
    qr.qrLogoSizePercent = 30;
    qr.qrLogoShape = L"Square";
    MotionDesignerRenderState state = Document({qr});
    state.canvasWidth = state.canvasHeight = 64;
    auto target = FrameTarget(64, 64);
    backend->RenderMotionDesignerDocumentFrame(*device, *target, 64, 64, state, nullptr, nullptr, nullptr, L"",
                                               nullptr);
    CommitAndWait(*target);
    const auto pixels = target->Texture()->ReadBack();
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 31, 31), {0, 0, 255, 255}, 2)) << "the red logo in the middle";
    EXPECT_TRUE(NearPixel(Pixel(pixels, 64, 31, 4), {0, 0, 0, 255}, 2)) << "dark modules around it";
    // The logo is loaded through the same static asset cache as the picture of an image element.
    EXPECT_NE(backend->StaticAssets().Find(qr.qrLogoPath, false, 0), nullptr);
}
