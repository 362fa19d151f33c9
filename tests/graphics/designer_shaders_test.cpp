/*
 * Draws the motion designer's pixel shaders and a scope monitor shader into small targets and
 * compares the pixels with values worked out on the CPU. A test fills a constants struct, passes
 * it with its textures to Draw or DrawShader, and gets the pixels back row by row. It then gives
 * ExpectPixels a lambda that computes the colour wanted at (x, y), or probes single pixels itself.
 * The fixture uploads a noise picture and keeps its bytes, so Picture can name the texel a pixel
 * should show. An expected channel of -1 is no possible byte value and stands for a channel that
 * is not compared.
 */
#include "runtime/graphics/composition/MultiviewMonitors.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerImageEffectConstants.h"
#include "tests/graphics/support/ShaderDrawing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

// The picture and the default target share this size, so pixel (x, y) is expected to show texel
// (x, y) unscaled. Both numbers are even, which puts the half-way splits at column 12 and row 8
// exactly on a pixel border.
constexpr std::uint32_t kWidth = 24;
constexpr std::uint32_t kHeight = 16;

using Rgba = std::array<float, 4>;

// Only alpha is scaled, so the expected colours are straight rather than premultiplied: opacity
// 0.8 on an opaque fill changes alpha to 204 and leaves red, green and blue alone.
Rgba8 Bytes(const Rgba& c, float alphaScale = 1.0F)
{
    return {UnitByte(c[0]), UnitByte(c[1]), UnitByte(c[2]), UnitByte(c[3] * alphaScale)};
}

// GoogleTest builds a new fixture for each test, so a test may bind or replace the picture without
// affecting the next one.
class DesignerShaders : public ShaderDrawingTest
{
protected:
    void SetUp() override
    {
        ShaderDrawingTest::SetUp();
        pictureBytes = NoiseBytes(kWidth * kHeight * 4, 31);
        picture = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, pictureBytes);
    }

    // Four bytes per texel in tightly packed rows: (1, 2) starts at byte (2 * 24 + 1) * 4 = 196.
    // There is no range check, so x must stay below 24 and y below 16.
    Rgba Picture(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = &pictureBytes[(y * kWidth + x) * 4];
        return {p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    }

    // Takes the size from the type of the constants, so pass the struct itself and not a pointer
    // to it. The index goes through unchanged: the glyph and image effect shaders are drawn with
    // 0, the others with 1. The target is fixed at kWidth by kHeight, which is why the tests that
    // need another size call DrawShader directly.
    template <typename Constants>
    std::vector<Rgba8> Draw(std::uint32_t shader, const Constants& constants,
                            std::vector<std::shared_ptr<Gpu::Texture>> textures, std::uint32_t index = 1)
    {
        return DrawShader({shader, &constants, sizeof(constants), index, std::move(textures), kWidth, kHeight});
    }

    // Must stay the exact bytes uploaded to the texture below, since the expected values are read
    // from here.
    std::vector<std::uint8_t> pictureBytes;
    std::shared_ptr<Gpu::Texture> picture;
};

TEST_F(DesignerShaders, CheckerboardCountsTilesFromTheViewport)
{
    MotionDesignerCheckerboardConstants c;
    c.viewportLeft = 2;
    c.viewportTop = 1;
    c.tileSize = 4;
    c.opacity = 0.5F;
    const Rgba base{c.baseColor[0], c.baseColor[1], c.baseColor[2], c.baseColor[3]};
    const Rgba alternate{c.alternateColor[0], c.alternateColor[1], c.alternateColor[2], c.alternateColor[3]};
    ExpectPixels(
        Draw(kMotionDesignerCheckerboardPixelShader, c, {}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            // Tiles are counted from pixel centres relative to the viewport corner, and floor
            // keeps the count going below zero to its left. Column 0 gives (0.5 - 2) / 4 = -0.375
            // and so tile -1, while column 2 gives 0.125 and so tile 0.
            const int tx = static_cast<int>(std::floor((static_cast<float>(x) + 0.5F - 2) / 4));
            const int ty = static_cast<int>(std::floor((static_cast<float>(y) + 0.5F - 1) / 4));
            // Adding 2 before the second remainder folds negative sums into 0 or 1: pixel (2, 0)
            // has tiles 0 and -1, sum -1, and takes the alternate colour.
            return Bytes(((tx + ty) % 2 + 2) % 2 == 0 ? base : alternate, 0.5F);
        },
        "checkerboard");
}

TEST_F(DesignerShaders, ElementsFillTheirShapeAndDrawTheBorderInside)
{
    MotionDesignerElementConstants e;
    e.opacity = 0.8F;
    e.shapeAspectRatio = static_cast<float>(kWidth) / kHeight;
    e.fillColor = {0.2F, 0.4F, 0.6F, 1.0F};
    e.strokeColor = {1.0F, 1.0F, 0.0F, 1.0F};
    // Stroke widths are fractions of the element, so each axis divides the same 2 pixels by its
    // own size.
    e.strokeUvX = 2.0F / kWidth;
    e.strokeUvY = 2.0F / kHeight;
    const auto pixels = Draw(kMotionDesignerElementPixelShader, e, {});
    // Two pixels of border round a filled interior.
    ExpectPixels(
        pixels, kWidth, kHeight, 2,
        [&](std::uint32_t x, std::uint32_t y) {
            // Distance in pixels to the nearest side: 0 and 1 are border, 3 and more are fill. The
            // subtractions are unsigned but cannot wrap, because x and y stay inside the target.
            const std::uint32_t edge = std::min({x, y, kWidth - 1 - x, kHeight - 1 - y});
            // The ring where stroke meets fill is left out of the comparison.
            if (edge == 2)
            {
                return Rgba8{-1, -1, -1, -1};
            }
            return edge < 2 ? Bytes({1, 1, 0, 1}, 0.8F) : Bytes({0.2F, 0.4F, 0.6F, 1}, 0.8F);
        },
        "bordered rectangle");

    // A circle leaves the corners empty and fills the centre.
    MotionDesignerElementConstants circle = e;
    circle.shapeKind = 5;
    // A stroke with zero alpha removes the border although the copied stroke widths remain.
    circle.strokeColor = {0, 0, 0, 0};
    const auto round = Draw(kMotionDesignerElementPixelShader, circle, {});
    EXPECT_EQ(round[0][3], 0);
    EXPECT_EQ(round[kWidth - 1][3], 0);
    EXPECT_EQ(round[(kHeight / 2) * kWidth + kWidth / 2], Bytes({0.2F, 0.4F, 0.6F, 1}, 0.8F));

    // A horizontal linear gradient runs from the start to the end colour.
    MotionDesignerElementConstants gradient = circle;
    // Copied from the circle to keep its transparent stroke, so the gradient can be checked right
    // up to the edges once the shape is a rectangle again.
    gradient.shapeKind = 0;
    gradient.gradientEnabled = 1;
    gradient.gradientStartColor = {1, 0, 0, 1};
    gradient.gradientEndColor = {0, 0, 1, 1};
    ExpectPixels(
        Draw(kMotionDesignerElementPixelShader, gradient, {}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t) {
            // Sampled at pixel centres, so t runs from 0.5 / 24 = 0.021 to 0.979 and neither end
            // colour appears pure.
            const float t = (static_cast<float>(x) + 0.5F) / kWidth;
            return Bytes({1 - t, 0, t, 1}, 0.8F);
        },
        "gradient");
}

TEST_F(DesignerShaders, ImagesShowTheirPictureFlippedCroppedAndMasked)
{
    MotionDesignerImageConstants i;
    i.opacity = 0.5F;
    ExpectPixels(
        Draw(kMotionDesignerImagePixelShader, i, {picture}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) { return Bytes(Picture(x, y), 0.5F); }, "plain");
    MotionDesignerImageConstants flipped = i;
    flipped.flipX = 1;
    // The crop hides rows 8 to 15 and does not stretch the rest: row y still shows picture row y.
    flipped.cropUvMaxY = 0.5F;
    ExpectPixels(
        Draw(kMotionDesignerImagePixelShader, flipped, {picture}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            return y < kHeight / 2 ? Bytes(Picture(kWidth - 1 - x, y), 0.5F) : Rgba8{-1, -1, -1, 0};
        },
        "flipped and cropped");
    // The masked variant multiplies the mask's alpha in.
    std::vector<std::uint8_t> maskBytes(kWidth * kHeight * 4, 0);
    for (std::uint32_t p = 0; p < kWidth * kHeight; ++p)
    {
        // The column decides the mask: alpha 255 in columns 0 to 11 and 64 in the others. The
        // colour bytes stay 0, so a shader that read them instead of alpha would fail the test.
        maskBytes[p * 4 + 3] = p % kWidth < kWidth / 2 ? 255 : 64;
    }
    const auto mask = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, maskBytes);
    MotionDesignerImageConstants masked = i;
    masked.maskEnabled = 1;
    ExpectPixels(
        Draw(kMotionDesignerMaskedImagePixelShader, masked, {picture, mask}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            return Bytes(Picture(x, y), 0.5F * (x < kWidth / 2 ? 1.0F : 64.0F / 255.0F));
        },
        "masked");
}

TEST_F(DesignerShaders, TextIsOneColourAndGlyphsShowTheirPictureInTheirRectangle)
{
    MotionDesignerTextConstants t;
    t.color = {0.9F, 0.1F, 0.2F, 0.6F};
    t.clipEnabled = 1;
    t.clipLeft = 0;
    t.clipTop = 0;
    // Clip edges are in pixels and the right one is exclusive, so column 11 is drawn and column 12
    // has zero alpha.
    t.clipRight = 12;
    t.clipBottom = 16;
    ExpectPixels(
        Draw(kMotionDesignerTextPixelShader, t, {}), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t) { return x < 12 ? Bytes({0.9F, 0.1F, 0.2F, 0.6F}) : Rgba8{-1, -1, -1, 0}; },
        "clipped text");

    // A glyph over the right half, in its own colours, then tinted.
    MotionDesignerTextConstants glyph;
    glyph.color = {0.0F, 1.0F, 0.0F, 1.0F};
    // Left, top, width and height in target fractions: the glyph covers columns 12 to 23, one
    // texel per pixel.
    glyph.glyphUvRect = {0.5F, 0.0F, 0.5F, 1.0F};
    glyph.glyphImageEnabled = 1;
    const auto glyphTexture = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth / 2, kHeight,
                                     NoiseBytes(kWidth / 2 * kHeight * 4, 41));
    // Relies on NoiseBytes returning the same bytes for the same size and seed as in the upload
    // above; change both calls together.
    const auto glyphBytes = NoiseBytes(kWidth / 2 * kHeight * 4, 41);
    auto glyphAt = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &glyphBytes[(y * (kWidth / 2) + x) * 4];
        return Rgba{p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    };
    for (float tint : {0.0F, 1.0F})
    {
        glyph.glyphColorEnabled = tint;
        ExpectPixels(
            Draw(kMotionDesignerGlyphPixelShader, glyph, {glyphTexture, glyphTexture}, 0), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                if (x < kWidth / 2)
                {
                    return Rgba8{-1, -1, -1, 0};
                }
                const Rgba g = glyphAt(x - kWidth / 2, y);
                // Tinting takes the colour from the constants and only the alpha from the glyph.
                return tint > 0.5F ? Bytes({0, 1, 0, g[3]}) : Bytes(g);
            },
            tint > 0.5F ? "tinted glyph" : "colour glyph");
    }
}

TEST_F(DesignerShaders, ImageEffectsChangeEveryPixelByTheirKind)
{
    struct Case
    {
        const char* name;
        float kind;
        float p0;
        std::function<Rgba(const Rgba&)> expected;
    };
    // The weights add up to 1, so a grey keeps its own level.
    auto luma = [](const Rgba& c) { return 0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2]; };
    // Each row pairs an effect number and its first parameter with the same sum done on the CPU.
    // Half invert gives 0.5 for every input, since c * 0.5 + (1 - c) * 0.5 does not depend on c.
    const Case cases[] = {
        {"copy", 0, 0, [](const Rgba& c) { return c; }},
        {"greyscale", 1, 1,
         [&](const Rgba& c) {
             return Rgba{luma(c), luma(c), luma(c), c[3]};
         }},
        {"half invert", 3, 0.5F, [](const Rgba& c) { return Rgba{0.5F, 0.5F, 0.5F, c[3]}; }},
        {"threshold", 11, 0.5F,
         [&](const Rgba& c) {
             const float v = luma(c) >= 0.5F ? 1.0F : 0.0F;
             return Rgba{v, v, v, c[3]};
         }},
        {"posterize", 12, 3,
         [](const Rgba& c) {
             // Three levels, 0, 0.5 and 1, rounded to the nearest: 0.3 gives floor(1.1) / 2 = 0.5,
             // and 0.2 gives floor(0.9) / 2 = 0.
             auto level = [](float v) { return std::floor(v * 2 + 0.5F) / 2; };
             return Rgba{level(c[0]), level(c[1]), level(c[2]), c[3]};
         }},
    };
    for (const Case& c : cases)
    {
        MotionDesignerImageEffectConstants e;
        e.kind = c.kind;
        e.texelWidth = 1.0F / kWidth;
        e.texelHeight = 1.0F / kHeight;
        e.parameters[0] = c.p0;
        ExpectPixels(
            Draw(kMotionDesignerImageEffectPixelShader, e, {picture}, 0), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const Rgba want = c.expected(Picture(x, y));
                // This close to the threshold a tiny rounding difference turns black into white, a
                // gap no small tolerance covers, so these pixels are skipped.
                if (c.kind == 11 && std::abs(luma(Picture(x, y)) - 0.5F) < 0.003F)
                {
                    return Rgba8{-1, -1, -1, -1};
                }
                return Bytes(want);
            },
            c.name);
    }
}

TEST_F(DesignerShaders, QrModulesFollowTheMatrixInsideTheQuietZone)
{
    // A 21-module code with 2 modules of quiet zone drawn 25 pixels a side: one pixel
    // per module.
    constexpr std::uint32_t modules = 21;
    std::vector<std::uint8_t> matrix = NoiseBytes(modules * modules, 43);
    for (std::uint8_t& v : matrix)
    {
        // Noise becomes pure 0 or 255, so a module is plainly light or dark.
        v = v > 127 ? 255 : 0;
    }
    const auto moduleTexture = Upload(Gpu::kPixelFormatR8Unorm, modules, modules, matrix);
    MotionDesignerQrConstants q;
    q.elementPixelWidth = 25;
    q.elementPixelHeight = 25;
    q.matrixSize = modules;
    q.quietZoneModules = 2;
    q.matrixValid = 1;
    q.foregroundColor = {0, 0, 0, 1};
    q.backgroundColor = {1, 1, 1, 1};
    const auto pixels = DrawShader({kMotionDesignerQrPixelShader, &q, sizeof(q), 1, {moduleTexture, moduleTexture},
                                    25, 25});
    // The three 7 by 7 corners where a QR code has its finder patterns. The noise matrix holds no
    // such patterns, so these modules are not compared with it.
    auto finder = [](std::uint32_t mx, std::uint32_t my) {
        return (mx < 7 && my < 7) || (mx >= modules - 7 && my < 7) || (mx < 7 && my >= modules - 7);
    };
    for (std::uint32_t y = 0; y < 25; ++y)
    {
        for (std::uint32_t x = 0; x < 25; ++x)
        {
            const Rgba8 got = pixels[y * 25 + x];
            const bool quiet = x < 2 || y < 2 || x >= 23 || y >= 23;
            if (quiet)
            {
                EXPECT_EQ(got, (Rgba8{255, 255, 255, 255})) << x << ", " << y;
                continue;
            }
            // Pixels in the quiet zone have already been passed over, so x and y are at least 2
            // here; the unsigned subtraction cannot wrap and gives modules 0 to 20.
            const std::uint32_t mx = x - 2;
            const std::uint32_t my = y - 2;
            if (finder(mx, my))
            {
                continue;
            }
            const bool dark = matrix[my * modules + mx] != 0;
            EXPECT_EQ(got[0], dark ? 0 : 255) << "module " << mx << ", " << my;
        }
    }
}

TEST_F(DesignerShaders, LumaWaveformTracesTheLevelOfAFlatPicture)
{
    // A flat picture at level 0.75 draws its trace in the rows around 0.75 and nothing
    // in the rows far from it apart from the graticule.
    std::vector<std::uint8_t> flat(kWidth * kHeight * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4)
    {
        // Equal red, green and blue make the luma 191 in every column, so any column can be probed
        // for the trace.
        flat[i] = flat[i + 1] = flat[i + 2] = 191;
        flat[i + 3] = 255;
    }
    const auto texture = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, flat);
    const auto plan = Composition::BuildScopeMonitorRenderPlan(L"WaveformY");
    constexpr std::uint32_t height = 100;
    const auto pixels = DrawShader({kScopeMonitorPixelShader, plan.Constants.data(), sizeof(plan.Constants), 1,
                                    {texture}, kWidth, height});
    // Level 1 is at the top: (1 - 191 / 255) * 100 = 25.1, which truncates to row 25.
    const std::uint32_t traceRow = static_cast<std::uint32_t>((1.0F - 191.0F / 255.0F) * height);
    EXPECT_EQ(pixels[traceRow * kWidth + 5][1], 255) << "the trace";
    // Row 55 stands for a level of about 0.45, well away from the trace. It has no green but is
    // still opaque, as the next check shows.
    EXPECT_EQ(pixels[55 * kWidth + 5][1], 0) << "an empty row";
    EXPECT_EQ(pixels[55 * kWidth + 5][3], 255);
}

} // namespace
