/*
 * Draws small glyph pictures through DrawBitmapGlyphs into a 32 by 16 target and checks the pixels
 * read back, then drives GlyphTextureCache directly. In the drawing tests Png turns colours into
 * encoded bytes, Glyph gives them a rectangle and a character range, and Render records, submits
 * and waits before it reads the target. The backend's own glyph cache lives on between the draws
 * of one test, which is how those tests see what was decoded and kept. The cache tests choose
 * their keys by hand, so that they can force collisions and fill the cache to its bounds.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/backend/BitmapGlyphDrawing.h"
#include "runtime/graphics/backend/GlyphTextureCache.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/ImageFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::BackendTest;
using Orvex::Tests::Graphics::NearPixel;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;
using Bgra = std::array<std::uint8_t, 4>;
using PngBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The bytes stand in the order blue, green, red, alpha, so red has its 255 in the third place. The
// float colours given to the layers and constants below run red, green, blue, alpha instead.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kNothing{0, 0, 0, 0};
constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;

// A PNG whose columns take the colours in turn, `height` rows high.
PngBytes Png(const std::vector<Bgra>& columns, unsigned height = 1, unsigned repeat = 1)
{
    // Every colour fills `repeat` neighbouring pixels: two colours with a repeat of 4 make a
    // picture 8 wide, where x 0 to 3 divide down to column 0 and x 4 to 7 to column 1.
    const unsigned width = static_cast<unsigned>(columns.size()) * repeat;
    std::vector<std::byte> pixels;
    for (unsigned y = 0; y < height; ++y)
    {
        for (unsigned x = 0; x < width; ++x)
        {
            for (const std::uint8_t channel : columns[x / repeat])
            {
                pixels.push_back(static_cast<std::byte>(channel));
            }
        }
    }
    std::vector<std::byte> png;
    // Rows are packed without padding, so the stride is the width times 4 bytes. EXPECT is used
    // because an ASSERT cannot return from a function that yields a value.
    EXPECT_TRUE(Orvex::Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, png).succeeded);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    for (const std::byte b : png)
    {
        bytes->push_back(static_cast<std::uint8_t>(b));
    }
    return bytes;
}

// A square glyph picture of one colour whose bytes differ with `seed`.
PngBytes SolidPng(unsigned side, std::uint32_t seed)
{
    // One column repeated `side` times gives the full width. The seed reaches the picture through
    // its low 16 bits alone, so seeds 65536 apart would give identical bytes.
    return Png({Bgra{static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8), 7, 255}}, side, side);
}

// The rectangle starts at the top and spans the full text height, so callers vary the horizontal
// placement alone. By default the glyph stands for the single character 0.
Text::BitmapGlyph Glyph(PngBytes png, double x, double width, std::uint32_t textStart = 0, std::uint32_t textLength = 1)
{
    Text::BitmapGlyph glyph;
    glyph.png = std::move(png);
    glyph.x = x;
    glyph.y = 0;
    glyph.width = width;
    glyph.height = kHeight;
    glyph.textStart = textStart;
    glyph.textLength = textLength;
    return glyph;
}

// The whole target as the element quad.
constexpr std::array<float, 16> kFullQuad{-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

// Fixture for drawing glyphs with a real backend and device. The Render overloads fill in defaults
// and end in the one that takes the device, which may be null to try drawing without one.
class BitmapGlyphDrawing : public BackendTest
{
protected:
    // The defaults describe an opaque white fill layer drawn as plain text, neither mirrored nor
    // shifted. A test changes just the fields it is about, so a difference in the pixels can be
    // traced to them.
    struct Draw
    {
        Text::DrawLayer layer = FillLayer();
        bool mirrorX = false;
        bool mirrorY = false;
        double offsetX = 0;
        CompositorDrawRequest request = TextRequest();
        MotionDesignerTextConstants constants = WhiteText();
    };

    static Text::DrawLayer FillLayer()
    {
        Text::DrawLayer layer;
        layer.color = {1, 1, 1, 1};
        layer.fill = true;
        return layer;
    }

    static CompositorDrawRequest TextRequest()
    {
        CompositorDrawRequest request;
        request.shader = kMotionDesignerTextPixelShader;
        request.blendMode = kBlendReplace;
        return request;
    }

    static MotionDesignerTextConstants WhiteText()
    {
        MotionDesignerTextConstants constants;
        constants.color = {1, 1, 1, 1};
        return constants;
    }

    // The target's pixels after drawing the geometry's glyphs over a transparent clear.
    std::vector<std::uint8_t> Render(const Text::LayoutGeometry& geometry, const Draw& draw,
                                     const GraphicsDevice* glyphDevice)
    {
        auto target = FrameTarget(kWidth, kHeight);
        FrameEncoder& encoder = backend->Encoder(*device);
        encoder.Begin(*target, {0, 0, 0, 0});
        DrawBitmapGlyphs(*backend, glyphDevice, encoder, geometry, kFullQuad, kWidth, kHeight, draw.offsetX, 0,
                         draw.mirrorX, draw.mirrorY, draw.layer, draw.request, draw.constants);
        // The order matters: the recorded drawing is submitted to the target first, then the
        // target is committed and waited for. Reading back sooner could return pixels that the GPU
        // has not written yet.
        encoder.Submit();
        CommitAndWait(*target);
        return target->Texture()->ReadBack();
    }

    std::vector<std::uint8_t> Render(const Text::LayoutGeometry& geometry, const Draw& draw)
    {
        return Render(geometry, draw, device.get());
    }

    std::vector<std::uint8_t> Render(const Text::LayoutGeometry& geometry)
    {
        return Render(geometry, Draw{}, device.get());
    }

    // Reads the middle row, y 8, unless told otherwise. The glyphs span the whole height, so that
    // row is well inside them.
    static Bgra At(const std::vector<std::uint8_t>& pixels, std::uint32_t x, std::uint32_t y = kHeight / 2)
    {
        return Pixel(pixels, kWidth, x, y);
    }
};

TEST_F(BitmapGlyphDrawing, PlacesThePictureAtTheGlyphRectangleMirroredWithTheText)
{
    // Left half red, right half green, 8 pixels wide at the text's left edge.
    Text::LayoutGeometry geometry;
    // The two-pixel picture is stretched to 8 pixels, so red covers x 0 to 3 and green x 4 to 7.
    // The samples at 1 and 6 keep clear of the seam, where filtering could mix the colours.
    geometry.bitmapGlyphs.push_back(Glyph(Png({kRed, kGreen}), 0, 8));

    struct Case
    {
        const char* name;
        bool mirrorX;
        double offsetX;
        std::vector<std::pair<std::uint32_t, Bgra>> expected;
    };
    // Mirroring acts on the whole 32-pixel text: the rectangle 0 to 8 moves to 24 to 32 and the
    // picture turns with it, leaving green at 24 to 27 and red at 28 to 31. An offset of 10 moves
    // the plain rectangle to 10 to 18, with its seam at 14.
    const std::vector<Case> cases{
        {"plain", false, 0, {{1, kRed}, {6, kGreen}, {12, kNothing}, {30, kNothing}}},
        {"mirrored: drawn at the right edge, its picture flipped",
         true,
         0,
         {{30, kRed}, {25, kGreen}, {6, kNothing}, {1, kNothing}}},
        {"shifted by the layer offset", false, 10, {{11, kRed}, {16, kGreen}, {6, kNothing}, {20, kNothing}}},
    };
    for (const Case& c : cases)
    {
        Draw draw;
        draw.mirrorX = c.mirrorX;
        draw.offsetX = c.offsetX;
        const auto pixels = Render(geometry, draw);
        for (const auto& [x, colour] : c.expected)
        {
            EXPECT_TRUE(NearPixel(At(pixels, x), colour)) << c.name << " at x " << x;
        }
    }
}

TEST_F(BitmapGlyphDrawing, MirrorsVerticallyWithTheText)
{
    // Top row red, bottom row green, 16 pixels high over the whole text height.
    Text::LayoutGeometry geometry;
    auto png = std::make_shared<std::vector<std::uint8_t>>();
    {
        // Built by hand because Png repeats the same columns in every row, while this picture
        // needs two rows that differ.
        std::vector<std::byte> pixels;
        for (const Bgra& row : {kRed, kGreen})
        {
            for (const std::uint8_t channel : row)
            {
                pixels.push_back(static_cast<std::byte>(channel));
            }
        }
        std::vector<std::byte> encoded;
        ASSERT_TRUE(Orvex::Native::Core::Image::EncodeBgra8(pixels, 1, 2, 4, encoded).succeeded);
        for (const std::byte b : encoded)
        {
            png->push_back(static_cast<std::uint8_t>(b));
        }
    }
    geometry.bitmapGlyphs.push_back(Glyph(png, 0, 8));
    Draw draw;
    // Stretched over 16 rows, red takes y 0 to 7 and green y 8 to 15. Mirroring sends row y to 15
    // - y, so y 1 then shows what was at 14, and the other way round.
    EXPECT_TRUE(NearPixel(At(Render(geometry, draw), 3, 1), kRed));
    draw.mirrorY = true;
    const auto mirrored = Render(geometry, draw);
    EXPECT_TRUE(NearPixel(At(mirrored, 3, 1), kGreen));
    EXPECT_TRUE(NearPixel(At(mirrored, 3, 14), kRed));
}

TEST_F(BitmapGlyphDrawing, DrawsOnlyGlyphsOverlappingTheLayerCharacters)
{
    // Five glyphs side by side, each 6 pixels wide, for characters 0-4, 5, 9-10, none
    // (at 7) and 16 characters from 0xFFFFFFF8 (past 32 bits).
    Text::LayoutGeometry geometry;
    geometry.bitmapGlyphs.push_back(Glyph(Png({kRed}), 0, 6, 0, 5));
    geometry.bitmapGlyphs.push_back(Glyph(Png({kGreen}), 6, 6, 5, 1));
    geometry.bitmapGlyphs.push_back(Glyph(Png({kBlue}), 12, 6, 9, 2));
    geometry.bitmapGlyphs.push_back(Glyph(Png({kRed}), 18, 6, 7, 0));
    // Start plus length is 0x100000008 here. A sum kept in 32 bits would wrap to 8, below the
    // glyph's own start, and the glyph would seem to end before it begins.
    geometry.bitmapGlyphs.push_back(Glyph(Png({kGreen}), 24, 6, 0xFFFFFFF8u, 0x10));

    struct Case
    {
        const char* name;
        bool limit;
        std::uint32_t start;
        std::uint32_t length;
        std::array<bool, 5> drawn;
    };
    // Ranges are half open and overlap when each starts before the other ends. Characters 5 to 9
    // end at 10, so the glyph starting at 9 is drawn, while a layer starting at 11 misses it
    // because it ends at 11. The empty glyph at 7 would pass that comparison for 5 to 9, so
    // emptiness has to be ruled out separately. The last glyph and the layer from 0xFFFFFFF0 both
    // need ends wider than 32 bits.
    const Case cases[] = {
        {"no range draws every glyph, the empty one too", false, 0, 0, {true, true, true, true, true}},
        {"characters 5..9; the empty glyph inside overlaps nothing", true, 5, 5, {false, true, true, false, false}},
        {"the character just past the first glyph", true, 5, 1, {false, true, false, false, false}},
        {"an empty range", true, 5, 0, {false, false, false, false, false}},
        {"a glyph whose end passes 32 bits", true, 0xFFFFFFFAu, 1, {false, false, false, false, true}},
        {"a layer whose end passes 32 bits", true, 0xFFFFFFF0u, 0x20, {false, false, false, false, true}},
        {"a start past the glyphs", true, 11, 4, {false, false, false, false, false}},
    };
    const Bgra colours[5] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (const Case& c : cases)
    {
        Draw draw;
        draw.layer.limitToTextRange = c.limit;
        draw.layer.textStart = c.start;
        draw.layer.textLength = c.length;
        const auto pixels = Render(geometry, draw);
        for (std::uint32_t i = 0; i < 5; ++i)
        {
            // Samples the centre of each 6-pixel glyph: x 3, 9, 15, 21 and 27.
            EXPECT_TRUE(NearPixel(At(pixels, i * 6 + 3), c.drawn[i] ? colours[i] : kNothing))
                << c.name << ", glyph " << i;
        }
    }
}

TEST_F(BitmapGlyphDrawing, KeepsColoursOnlyForTheFillLayer)
{
    Text::LayoutGeometry geometry;
    geometry.bitmapGlyphs.push_back(Glyph(Png({Bgra{0, 0, 255, 128}}), 0, 32));
    Draw draw;
    // The layer colour is half-transparent blue and the picture red, so the pixel tells which
    // colour was used. Alpha is 128/255 times 0.5, about 0.25, and 0.25 of 255 is 64, found in the
    // red byte for the fill and in the blue byte for the silhouette.
    draw.constants.color = {0, 0, 1, 0.5F};
    // Source-over onto transparent black: colour times alpha, alpha a quarter.
    EXPECT_TRUE(NearPixel(At(Render(geometry, draw), 5), Bgra{0, 0, 64, 64}, 2))
        << "the fill shows the picture's colour; its alpha times the layer alpha";
    draw.layer.fill = false;
    EXPECT_TRUE(NearPixel(At(Render(geometry, draw), 5), Bgra{64, 0, 0, 64}, 2))
        << "another layer draws a silhouette in its colour";
}

TEST_F(BitmapGlyphDrawing, MaskedTextKeepsItsMaskAndSamplesThePictureFromTheSecondSlot)
{
    // The mask keeps the left half of the text.
    auto mask = SolidTexture(2, 1, {0, 0, 0, 0});
    {
        // One row of two pixels, 8 bytes in all: the first fully on, the second fully off.
        // Stretched over the text, it keeps x 4 and hides x 28.
        const std::vector<std::uint8_t> bytes{255, 255, 255, 255, 0, 0, 0, 0};
        ASSERT_TRUE(mask->Replace(bytes, 8));
    }
    Text::LayoutGeometry geometry;
    geometry.bitmapGlyphs.push_back(Glyph(Png({kGreen}), 0, 32));
    Draw draw;
    draw.request.shader = kMotionDesignerMaskedTextPixelShader;
    // The mask takes the first source slot, so the glyph picture must go in after it. Overwriting
    // slot 0 would replace the mask with the picture, and x 28 would no longer be hidden.
    draw.request.sourceTextures[0] = mask;
    draw.request.sourceTextureCount = 1;
    draw.constants.maskEnabled = 1.0F;
    const auto pixels = Render(geometry, draw);
    EXPECT_TRUE(NearPixel(At(pixels, 4), kGreen));
    EXPECT_TRUE(NearPixel(At(pixels, 28), kNothing));

    // The mask texture and maskEnabled stay set and just the shader changes. This also proves that
    // the picture reaches x 28, so the empty pixel above came from the mask.
    draw.request.shader = kMotionDesignerTextPixelShader;
    const auto unmasked = Render(geometry, draw);
    EXPECT_TRUE(NearPixel(At(unmasked, 28), kGreen)) << "plain text has no mask to apply";
}

TEST_F(BitmapGlyphDrawing, SkipsGlyphsWithoutAPictureAndDrawsEmoteImages)
{
    Orvex::Tests::TemporaryFolder folder;
    const auto emote = Orvex::Tests::Graphics::WriteFixture(folder.Path(), "emote.png", *Png({kBlue}));
    // The asset is loaded under the same path string that the last glyph carries as its
    // artworkName, which is how the draw finds it.
    backend->StaticAssets().Load(*device, emote.wstring(), false, 0, L"", L"emote", L"image");

    Text::LayoutGeometry geometry;
    geometry.bitmapGlyphs.push_back(Glyph(nullptr, 0, 8));
    geometry.bitmapGlyphs.push_back(Glyph(std::make_shared<std::vector<std::uint8_t>>(), 8, 8));
    // This glyph carries valid red bytes as well as a name with no loaded asset. It must stay
    // blank: once a name is set, the bytes are no fallback.
    Text::BitmapGlyph missing = Glyph(Png({kRed}), 16, 8);
    missing.artworkName = (folder.Path() / "missing.png").wstring();
    geometry.bitmapGlyphs.push_back(missing);
    Text::BitmapGlyph shown = Glyph(nullptr, 24, 8);
    shown.artworkName = emote.wstring();
    geometry.bitmapGlyphs.push_back(shown);

    const auto pixels = Render(geometry);
    for (std::uint32_t x : {4u, 12u, 20u})
    {
        EXPECT_TRUE(NearPixel(At(pixels, x), kNothing)) << "x " << x;
    }
    EXPECT_TRUE(NearPixel(At(pixels, 28), kBlue)) << "the emote asset stands in for the bytes";
    EXPECT_EQ(backend->GlyphTextures().Size(), 0u) << "an image path is never decoded from the bytes";

    Text::LayoutGeometry emoji;
    emoji.bitmapGlyphs.push_back(Glyph(Png({kRed}), 0, 8));
    // The overload with a null device skips the glyph instead of throwing, even though its bytes
    // are a valid picture.
    EXPECT_TRUE(NearPixel(At(Render(emoji, Draw{}, nullptr), 4), kNothing)) << "without a device nothing is decoded";
    EXPECT_EQ(backend->GlyphTextures().Size(), 0u);
}

TEST_F(BitmapGlyphDrawing, AnUndecodablePictureFailsTheDraw)
{
    Text::LayoutGeometry geometry;
    // Eight equal bytes cannot be a PNG, since they lack its signature. Unlike null or empty
    // bytes, which are skipped, bytes that are present but unreadable raise an error.
    geometry.bitmapGlyphs.push_back(Glyph(std::make_shared<std::vector<std::uint8_t>>(8, 0x42), 0, 8));
    auto target = FrameTarget(kWidth, kHeight);
    FrameEncoder& encoder = backend->Encoder(*device);
    encoder.Begin(*target, {0, 0, 0, 0});
    const Draw draw;
    EXPECT_EQ(ThrownBy(
                  [&]
                  {
                      DrawBitmapGlyphs(*backend, device.get(), encoder, geometry, kFullQuad, kWidth, kHeight, 0, 0,
                                       false, false, draw.layer, draw.request, draw.constants);
                  }),
              (Thrown{"The color glyph asset could not be decoded.", 22}));
    // The exception left the frame begun but not submitted, so it is cancelled here in place of
    // Submit.
    encoder.Cancel();
    EXPECT_EQ(backend->GlyphTextures().Size(), 0u);
}

TEST_F(BitmapGlyphDrawing, TheSameEmojiInTwoTextsDecodesOnce)
{
    const PngBytes first = Png({kRed});
    // Equal bytes in a separate allocation, so a hit has to come from the content and not from the
    // pointer.
    const PngBytes copy = std::make_shared<std::vector<std::uint8_t>>(*first);
    Text::LayoutGeometry a;
    a.bitmapGlyphs.push_back(Glyph(first, 0, 8));
    Text::LayoutGeometry b;
    b.bitmapGlyphs.push_back(Glyph(copy, 8, 8));
    Render(a);
    const GlyphTextureResource* entry = backend->GlyphTextures().Find(GlyphTextureCache::Key(*first));
    ASSERT_NE(entry, nullptr);
    const auto decoded = entry->texture;
    const auto pixels = Render(b);
    EXPECT_TRUE(NearPixel(At(pixels, 12), kRed));
    EXPECT_EQ(backend->GlyphTextures().Size(), 1u);
    // Looked up again after the second draw, because `entry` points into the cache and may not
    // outlast a change to it. The same texture shows that nothing was decoded twice.
    EXPECT_EQ(backend->GlyphTextures().Find(GlyphTextureCache::Key(*first))->texture, decoded);
    // The total counts decoded pixels, 1 x 1 x 4 bytes, not the length of the PNG.
    EXPECT_EQ(backend->GlyphTextures().Bytes(), 4u);
}

TEST_F(BitmapGlyphDrawing, ReleasingTheDeviceDropsTheGlyphPictures)
{
    Text::LayoutGeometry text;
    text.bitmapGlyphs.push_back(Glyph(Png({kRed}), 0, 8));
    Render(text);
    ASSERT_EQ(backend->GlyphTextures().Size(), 1u);
    backend->ReleaseDeviceResources(*device);
    EXPECT_EQ(backend->GlyphTextures().Size(), 0u);
    // The byte total has to fall along with the entries; a stale total would make later pictures
    // pass the byte bound too early.
    EXPECT_EQ(backend->GlyphTextures().Bytes(), 0u);
}

// Holds a cache of its own, apart from any backend. GoogleTest builds a new fixture for each test,
// so the sizes and totals below start from zero.
class GlyphTextures : public Orvex::Tests::Graphics::GraphicsDeviceTest
{
protected:
    GlyphTextureCache cache;
};

TEST(GlyphTextureKey, IsTheFnv1aHashOfTheBytes)
{
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> a{'a'};
    const std::vector<std::uint8_t> foobar{'f', 'o', 'o', 'b', 'a', 'r'};
    // With no bytes to mix in, the hash is its 64-bit starting value. The longer inputs also fix
    // the order of the steps, as FNV-1a combines each byte before it multiplies.
    EXPECT_EQ(GlyphTextureCache::Key(empty), 0xCBF29CE484222325ULL);
    EXPECT_EQ(GlyphTextureCache::Key(a), 0xAF63DC4C8601EC8CULL);
    EXPECT_EQ(GlyphTextureCache::Key(foobar), 0x85944171F73967E8ULL);
}

TEST_F(GlyphTextures, PicturesSharingAKeyReplaceEachOther)
{
    const PngBytes small = SolidPng(1, 1);
    const PngBytes large = SolidPng(2, 2);
    // Key 7 is given by hand to both pictures to force a collision that hashing would hardly ever
    // produce. The cache must therefore compare the bytes too, or it would return the wrong
    // picture.
    const auto first = cache.Obtain(*device, 7, small);
    EXPECT_EQ(cache.Obtain(*device, 7, std::make_shared<std::vector<std::uint8_t>>(*small)), first)
        << "equal bytes are the cached picture";
    const auto second = cache.Obtain(*device, 7, large);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Width(), 2u);
    EXPECT_EQ(cache.Size(), 1u);
    // The 2 x 2 picture takes 16 bytes; 20 would mean that the replaced 4 were still counted.
    // `first` is still held here, so the new texture cannot reuse its address and pass for it.
    EXPECT_EQ(cache.Bytes(), 16u) << "the replaced texture's bytes leave the total";
    const auto third = cache.Obtain(*device, 7, small);
    EXPECT_NE(third, first) << "the first picture was replaced, so it decodes again";
    EXPECT_EQ(third->Width(), 1u);
    EXPECT_EQ(cache.Bytes(), 4u);
    // A different key adds an entry instead of replacing one: 4 + 16 = 20 bytes.
    cache.Obtain(*device, 8, large);
    EXPECT_EQ(cache.Bytes(), 20u);
}

TEST_F(GlyphTextures, EmptiesWholeWhenANewPicturePassesTheEntryBound)
{
    const PngBytes picture = SolidPng(1, 0);
    std::shared_ptr<StaticImageTexture> kept;
    for (std::uint64_t key = 0; key < 512; ++key)
    {
        // The bytes need not differ: the cache compares them under one key only.
        kept = cache.Obtain(*device, key, picture);
    }
    EXPECT_EQ(cache.Size(), 512u) << "the 512th entry still fits";
    // Asked for while the cache is full, so the bound may be applied only after the lookup has
    // missed.
    EXPECT_EQ(cache.Obtain(*device, 511, picture), kept) << "a hit never empties the cache";
    EXPECT_EQ(cache.Size(), 512u);
    // Key 512 would be the 513th entry. The cache drops all 512 and keeps the new one, rather than
    // evicting a single old entry.
    cache.Obtain(*device, 512, picture);
    EXPECT_EQ(cache.Size(), 1u) << "the next new picture is decoded into an empty cache";
    EXPECT_EQ(cache.Bytes(), 4u);
    EXPECT_NE(cache.Find(512), nullptr);
}

TEST_F(GlyphTextures, EmptiesWholeWhenANewPicturePassesTheByteBound)
{
    // 512 x 512 pictures are 1 MiB each: 15 of them reach the bound without passing it.
    for (std::uint32_t i = 0; i < 16; ++i)
    {
        cache.Obtain(*device, i, SolidPng(512, i));
    }
    EXPECT_EQ(cache.Size(), 16u);
    // One picture is 512 x 512 x 4 = 1,048,576 bytes, so sixteen come to exactly 16 MiB and are
    // all still held. The 4 bytes of the next picture pass the bound, with the entry count at 17,
    // far below its own limit.
    EXPECT_EQ(cache.Bytes(), 16u << 20);
    cache.Obtain(*device, 16, SolidPng(1, 16));
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.Bytes(), 4u);
}

TEST_F(GlyphTextures, ADecodeFailureKeepsTheCachedPictures)
{
    const PngBytes picture = SolidPng(1, 3);
    cache.Obtain(*device, 1, picture);
    // Key 1 is cached with other bytes, so this is a miss that tries to decode. The old entry may
    // be dropped only after decoding succeeds, or the lookup below would find nothing.
    EXPECT_EQ(ThrownBy([&] { cache.Obtain(*device, 1, std::make_shared<std::vector<std::uint8_t>>(4, 0)); }),
              (Thrown{"The color glyph asset could not be decoded.", 22}));
    ASSERT_NE(cache.Find(1), nullptr);
    EXPECT_EQ(*cache.Find(1)->png, *picture);
    EXPECT_EQ(cache.Bytes(), 4u);
}

TEST_F(GlyphTextures, AnotherDeviceStartsFromAnEmptyCache)
{
    const PngBytes picture = SolidPng(1, 4);
    const auto first = cache.Obtain(*device, 1, picture);
    // A second entry makes the later size of 1 meaningful: it shows that both pictures of the
    // first device were dropped, not just the one asked for again.
    cache.Obtain(*device, 2, SolidPng(1, 5));
    auto other = GraphicsDevice::CreateHardware(0);
    ASSERT_TRUE(other && other->Device());
    // On the first device this key with these bytes would be a hit. A texture belongs to the
    // device that made it, so the picture has to be decoded again for the other one.
    const auto again = cache.Obtain(*other, 1, picture);
    EXPECT_NE(again, first);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_EQ(cache.Bytes(), 4u);
    // Waits for the second device's work to finish before `other` goes out of scope.
    other->Device()->WaitUntilIdle();
}

} // namespace
