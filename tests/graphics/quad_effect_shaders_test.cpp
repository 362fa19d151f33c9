/*
 * Draws a small noise picture through the quad pixel shaders and compares the pixels read back
 * with the same maths done on the CPU. A test fills a constants struct, draws with it and passes a
 * callback that computes the expected bytes for a position, usually from the fixture's copy of the
 * source. Some tests replace the texture with a flat or split picture where the right answer is
 * known without repeating the filter. The seed test instead chains passes through float targets
 * and checks the distances found against a brute-force search.
 */
#include "runtime/graphics/composition/QuadEffectConstants.h"
#include "tests/graphics/support/ShaderDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace Orvex::Tests::Graphics;

// The centre of column x lies at u = (x + 0.5) / 16 and that of row y at v = (y + 0.5) / 8. The
// masks and windows below are placed on pixel edges, so no centre falls on a boundary.
constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;

using Rgba = std::array<float, 4>;

// The standard sRGB curve, with a straight piece near black. An encoded 0.5 gives about 0.214.
// There is no clamp, as the inputs are bytes divided by 255.
float SrgbToLinear(float c)
{
    return c <= 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}

// The inverse of the function above: 0.214 gives about 0.5. The clamp comes first so that pow does
// not receive a negative base.
float LinearToSrgb(float c)
{
    c = std::clamp(c, 0.0F, 1.0F);
    return c <= 0.0031308F ? c * 12.92F : 1.055F * std::pow(c, 1.0F / 2.4F) - 0.055F;
}

// The colour adjustments on the CPU: rows of mul ⊙ (contrast · Hue · Sat · rgb +
// brightness) + add, with the luma weights for saturation and the hue rotation about
// the grey axis.
std::array<std::array<double, 4>, 3> AdjustmentMatrix(const QuadEffectConstants& q)
{
    // The weights add up to 1, so each saturation row does too and greys keep their value. At
    // saturation 0.6 the red row is 0.7196, 0.2348, 0.0456.
    const double w[3] = {0.299, 0.587, 0.114};
    const double c = std::cos(q.hueRadians);
    const double k = (1 - c) / 3;
    // Together these are the terms of a rotation about the axis (1, 1, 1) divided by its length;
    // the constant in the next line is 1/√3. Each row sums to c + 3k = 1, so greys do not move,
    // and an angle of 0 gives the identity.
    const double s = std::sin(q.hueRadians) * 0.5773502691896257;
    double sat[3][3];
    double hue[3][3];
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
        {
            sat[r][col] = (r == col ? q.saturation : 0.0) + (1 - q.saturation) * w[col];
            // The sign of s depends on which neighbour the column is, counting cyclically: the
            // next channel gets k - s and the previous one k + s. Swapping them would turn the hue
            // the other way.
            hue[r][col] = r == col ? c + k : (col == (r + 1) % 3 ? k - s : k + s);
        }
    }
    const double mul[3] = {q.colorMultiplyR, q.colorMultiplyG, q.colorMultiplyB};
    const double add[3] = {q.colorAddR, q.colorAddG, q.colorAddB};
    std::array<std::array<double, 4>, 3> m{};
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
        {
            double v = 0;
            for (int i = 0; i < 3; ++i)
            {
                // Saturation is applied to the colour first and hue second. The order matters,
                // because the luma weights are unequal and the two matrices do not commute.
                v += hue[r][i] * sat[i][col];
            }
            m[r][col] = mul[r] * q.contrast * v;
        }
        // The multiplier scales the brightness but contrast does not, and the add comes last. With
        // a red multiplier of 0.9 and a brightness of 0.05, brightness contributes 0.045 to the
        // red offset.
        m[r][3] = mul[r] * q.brightness + add[r];
    }
    return m;
}

// The matrix, then gamma on the result clamped to 0..1.
std::array<float, 3> AdjustColor(const QuadEffectConstants& q, const std::array<float, 3>& rgb)
{
    const auto m = AdjustmentMatrix(q);
    std::array<float, 3> out{};
    for (std::size_t r = 0; r < 3; ++r)
    {
        // The clamp has to precede the power, since a negative base with a fractional exponent
        // gives NaN. With gamma 1.4 a clamped 0.5 becomes about 0.61.
        const double v = std::clamp(m[r][0] * rgb[0] + m[r][1] * rgb[1] + m[r][2] * rgb[2] + m[r][3], 0.0, 1.0);
        out[r] = static_cast<float>(std::pow(v, 1.0 / q.gamma));
    }
    return out;
}

// The same adjustments folded into the pointwise rows.
void FoldColorMatrix(QuadEffectConstants& q)
{
    // Call this after the adjustment fields are final, because the rows are a snapshot and do not
    // follow later changes. Gamma is not linear and cannot be folded in, so it still has to reach
    // the shader through its own field.
    const auto m = AdjustmentMatrix(q);
    ShaderFloat4* rows[3] = {&q.pointwiseColorRow0, &q.pointwiseColorRow1, &q.pointwiseColorRow2};
    for (std::size_t r = 0; r < 3; ++r)
    {
        *rows[r] = {static_cast<float>(m[r][0]), static_cast<float>(m[r][1]), static_cast<float>(m[r][2]),
                    static_cast<float>(m[r][3])};
    }
}

class QuadEffectShaders : public ShaderDrawingTest
{
protected:
    // The texture and its byte copy are made anew for each test, so a test may replace the picture
    // without affecting another.
    void SetUp() override
    {
        ShaderDrawingTest::SetUp();
        sourceBytes = NoiseBytes(kWidth * kHeight * 4, 29);
        source = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, sourceBytes);
    }

    // Reads the CPU copy, not the texture, so it no longer describes the picture once a test has
    // called Replace on the source. Pixel (3, 2) starts at byte (2 x 16 + 3) x 4 = 140.
    Rgba SourcePixel(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = &sourceBytes[(y * kWidth + x) * 4];
        return {p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    }

    // Takes the constants as raw memory because the shaders read different structs. The length
    // must be the size of the struct that belongs to the chosen shader.
    std::vector<Rgba8> Draw(std::uint32_t shader, const void* constants, std::size_t length)
    {
        return DrawShader({shader, constants, length, 0, {source}, kWidth, kHeight});
    }

    std::vector<std::uint8_t> sourceBytes;
    std::shared_ptr<Gpu::Texture> source;
};

// Adds the fixed picture size to the shared helper, which is named in full to tell it from this
// overload. A callback returns -1 in all four channels for a pixel on which it has no expectation.
void ExpectPixels(const std::vector<Rgba8>& pixels, int tolerance,
                  const std::function<Rgba8(std::uint32_t, std::uint32_t)>& expected, const std::string& name)
{
    Orvex::Tests::Graphics::ExpectPixels(pixels, kWidth, kHeight, tolerance, expected, name);
}

// Colour is multiplied by the source alpha but not by the opacity, which goes into alpha only. For
// colour 1, alpha 0.5 and opacity 0.8 the result is colour 0.5 and alpha 0.4.
Rgba8 PremultipliedBytes(const std::array<float, 3>& rgb, float alpha, float opacity)
{
    return {UnitByte(rgb[0] * alpha), UnitByte(rgb[1] * alpha), UnitByte(rgb[2] * alpha), UnitByte(alpha * opacity)};
}

TEST_F(QuadEffectShaders, FastCopyAppliesItsAlphaWindowAndTransferOptions)
{
    // The callback gets the source pixel along with its position, which only the window case uses.
    struct Case
    {
        const char* name;
        FastQuadEffectConstants constants;
        std::function<Rgba8(const Rgba&, std::uint32_t, std::uint32_t)> expected;
    };
    // The variants are copies of this one, so they keep its opacity of 0.6 and differ only in the
    // option under test.
    FastQuadEffectConstants plain;
    plain.opacity = 0.6F;
    FastQuadEffectConstants opaque = plain;
    opaque.forceOpaqueSourceAlpha = 1;
    FastQuadEffectConstants window = plain;
    // A left edge at 0.25 of 16 columns removes columns 0 to 3, and a bottom edge at 0.5 of 8 rows
    // keeps rows 0 to 3. The other two edges stay at their defaults.
    window.sourceUvBorderZero = 1;
    window.sourceUvMinX = 0.25F;
    window.sourceUvMaxY = 0.5F;
    FastQuadEffectConstants premultiply = plain;
    premultiply.gpuLinearPremultiplyAlpha = 1;
    FastQuadEffectConstants linear = plain;
    linear.sourceTransferMode = 1;
    const Case cases[] = {
        {"opacity into alpha only", plain,
         [](const Rgba& s, std::uint32_t, std::uint32_t) {
             return Rgba8{UnitByte(s[0]), UnitByte(s[1]), UnitByte(s[2]), UnitByte(s[3] * 0.6F)};
         }},
        {"forced opaque", opaque,
         [](const Rgba& s, std::uint32_t, std::uint32_t) {
             // The source alpha is taken as 1, so the noise in that channel disappears and only
             // the opacity is left.
             return Rgba8{UnitByte(s[0]), UnitByte(s[1]), UnitByte(s[2]), UnitByte(0.6F)};
         }},
        {"window", window,
         [](const Rgba& s, std::uint32_t x, std::uint32_t y) {
             // Pixel centres: x 4 is at u 0.28, y 3 at v 0.44, y 4 at 0.56.
             if (x < 4 || y >= 4)
             {
                 // Outside the window the colour is zero as well, not just the alpha.
                 return Rgba8{0, 0, 0, 0};
             }
             return Rgba8{UnitByte(s[0]), UnitByte(s[1]), UnitByte(s[2]), UnitByte(s[3] * 0.6F)};
         }},
        {"linear premultiply", premultiply,
         [](const Rgba& s, std::uint32_t, std::uint32_t) {
             // The multiplication happens in linear light. A channel of 1 with alpha 0.5 comes out
             // near 0.735, where multiplying the encoded value would give 0.5. The opacity again
             // stays out of the colour.
             auto p = [&](float c) { return UnitByte(LinearToSrgb(SrgbToLinear(c) * s[3])); };
             return Rgba8{p(s[0]), p(s[1]), p(s[2]), UnitByte(s[3] * 0.6F)};
         }},
        {"linear source", linear,
         [](const Rgba& s, std::uint32_t, std::uint32_t) {
             // Here the texture values are already linear, so they are only encoded: a stored
             // 0.214 is expected near 0.5.
             return Rgba8{UnitByte(LinearToSrgb(s[0])), UnitByte(LinearToSrgb(s[1])), UnitByte(LinearToSrgb(s[2])),
                          UnitByte(s[3] * 0.6F)};
         }},
    };
    for (const Case& c : cases)
    {
        const auto pixels = Draw(kFastTexturedPixelShader, &c.constants, sizeof(c.constants));
        ExpectPixels(
            pixels, 1, [&](std::uint32_t x, std::uint32_t y) { return c.expected(SourcePixel(x, y), x, y); },
            c.name);
    }
}

TEST_F(QuadEffectShaders, ColorAdjustmentsMatchTheCpuAsEffectAndAsFoldedPointwiseMatrix)
{
    QuadEffectConstants q;
    q.opacity = 0.8F;
    q.brightness = 0.05F;
    q.contrast = 1.1F;
    q.saturation = 0.6F;
    q.hueRadians = 0.7F;
    q.gamma = 1.4F;
    q.colorMultiplyR = 0.9F;
    q.colorMultiplyB = 1.1F;
    q.colorAddG = 0.03F;
    // Has to follow the field assignments above, as the rows are computed from them. The same
    // constants then serve both draws, one shader working from the separate fields and the other
    // from the folded rows.
    FoldColorMatrix(q);
    // One expectation for both shaders also ties them to each other, so a change to the maths in
    // either one alone shows up here.
    auto expected = [&](std::uint32_t x, std::uint32_t y) {
        const Rgba s = SourcePixel(x, y);
        return PremultipliedBytes(AdjustColor(q, {s[0], s[1], s[2]}), s[3], q.opacity);
    };
    ExpectPixels(Draw(kTexturedEffectPixelShader, &q, sizeof(q)), 1, expected, "effect shader");
    ExpectPixels(Draw(kPointwiseTexturedPixelShader, &q, sizeof(q)), 1, expected, "pointwise shader");

    // A premultiplied source is divided by its alpha first; the output is premultiplied
    // again, so neutral adjustments give back the source.
    QuadEffectConstants neutral;
    neutral.sourcePremultipliedAlpha = 1;
    ExpectPixels(
        Draw(kPointwiseTexturedPixelShader, &neutral, sizeof(neutral)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            // Noise often has a channel above its alpha, which no premultiplied colour can have. A
            // red of 200 with alpha 100 divides to 2, is cut to 1 and would return as 100, so such
            // pixels are left out.
            const bool representable = s[0] <= s[3] && s[1] <= s[3] && s[2] <= s[3];
            return representable ? Rgba8{UnitByte(s[0]), UnitByte(s[1]), UnitByte(s[2]), UnitByte(s[3])} : Rgba8{-1, -1, -1, -1};
        },
        "premultiplied source");
}

TEST_F(QuadEffectShaders, FeatureSwitchesSelectTheirVariantAndApplyTheirMaths)
{
    // The key uses other luma weights than the saturation in AdjustmentMatrix, so the two must not
    // be merged into one constant.
    auto luma = [](const Rgba& s) { return 0.2126F * s[0] + 0.7152F * s[1] + 0.0722F * s[2]; };
    QuadEffectConstants keyed;
    keyed.lumaKeyEnabled = 1;
    keyed.lumaMin = 0.3F;
    keyed.lumaMax = 0.7F;
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &keyed, sizeof(keyed)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            const float l = luma(s);
            // Very close to a threshold, rounding in the shader may put the pixel on either side.
            // The margin of 0.002 is about half a byte step, so few pixels are left out.
            if (std::abs(l - 0.3F) < 0.002F || std::abs(l - 0.7F) < 0.002F)
            {
                return Rgba8{-1, -1, -1, -1};
            }
            // Both ends of the range are kept. A rejected pixel gets alpha 0, and premultiplying
            // then makes its colour zero too.
            const float alpha = l >= 0.3F && l <= 0.7F ? s[3] : 0.0F;
            return PremultipliedBytes({s[0], s[1], s[2]}, alpha, 1.0F);
        },
        "luma key");

    // The same thresholds with the switch off select the variant without the key.
    QuadEffectConstants off = keyed;
    off.lumaKeyEnabled = 0;
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &off, sizeof(off)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            return PremultipliedBytes({s[0], s[1], s[2]}, s[3], 1.0F);
        },
        "luma key off");

    QuadEffectConstants fill;
    fill.fillEnabled = 1;
    fill.fillR = 1.0F;
    fill.fillG = 0.25F;
    fill.fillB = 0.0F;
    fill.fillOpacity = 0.4F;
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &fill, sizeof(fill)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            // The fill is mixed into the straight colour before premultiplying, and alpha is
            // unchanged. At opacity 0.4 a red of 0.5 with a fill of 1 becomes 0.3 + 0.4 = 0.7.
            auto mix = [](float a, float b) { return a * 0.6F + b * 0.4F; };
            return PremultipliedBytes({mix(s[0], 1.0F), mix(s[1], 0.25F), mix(s[2], 0.0F)}, s[3], 1.0F);
        },
        "fill");

    // A rectangle of 8 x 4 pixels about the centre keeps the picture inside only.
    QuadEffectConstants shape;
    shape.advancedMaskEnabled = 1;
    shape.advancedMaskType = 1;
    shape.advancedShapeType = 1;
    shape.rectangleWidth = 8;
    shape.rectangleHeight = 4;
    // The rectangle is given in pixels while the shader works in texture coordinates, so it needs
    // the size of one pixel in each direction.
    shape.texelWidth = 1.0F / kWidth;
    shape.texelHeight = 1.0F / kHeight;
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &shape, sizeof(shape)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            // Around the centre (8, 4), half the width gives columns 4 to 11 and half the height
            // rows 2 to 5. The upper limits are exclusive.
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
            return PremultipliedBytes({s[0], s[1], s[2]}, inside ? s[3] : 0.0F, 1.0F);
        },
        "rectangle mask");
    // Reuses the same rectangle, so the expectation differs from the last one only in which side
    // keeps its alpha.
    shape.shapeInvert = 1;
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &shape, sizeof(shape)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            const bool inside = x >= 4 && x < 12 && y >= 2 && y < 6;
            return PremultipliedBytes({s[0], s[1], s[2]}, inside ? 0.0F : s[3], 1.0F);
        },
        "inverted rectangle mask");

    QuadEffectConstants cropped;
    // The values are left, top, right and bottom as fractions of the picture. What remains is
    // columns 8 to 15 and rows 0 to 3.
    cropped.layerCrop = {0.5F, 0.0F, 1.0F, 0.5F};
    ExpectPixels(
        Draw(kTexturedEffectPixelShader, &cropped, sizeof(cropped)), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba s = SourcePixel(x, y);
            return x >= kWidth / 2 && y < kHeight / 2 ? PremultipliedBytes({s[0], s[1], s[2]}, s[3], 1.0F)
                                                      : Rgba8{0, 0, 0, 0};
        },
        "layer crop");
}

TEST_F(QuadEffectShaders, BlurStaysWithinItsTapBudgetAndKeepsFlatAreas)
{
    // A flat opaque picture stays flat under any radius: the taps are normalized and
    // the 2000-pixel radius strides over the picture in 63 taps.
    std::vector<std::uint8_t> flat(kWidth * kHeight * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4)
    {
        flat[i] = 200;
        flat[i + 1] = 100;
        flat[i + 2] = 50;
        flat[i + 3] = 255;
    }
    // The second argument is the length of a row in bytes, 64 here. From now on SourcePixel is out
    // of date, so the expectations below are written as constants.
    ASSERT_TRUE(source->Replace(flat, kWidth * 4));
    for (float radius : {3.0F, 2000.0F})
    {
        QuadEffectConstants blur;
        blur.blurEnabled = 1;
        // The radius is turned into texture units: 3 pixels become 0.1875 and 2000 become 125
        // picture widths. A height of 0 keeps the blur horizontal.
        blur.blurTexelWidth = radius / kWidth;
        blur.blurTexelHeight = 0;
        ExpectPixels(
            Draw(kTexturedEffectPixelShader, &blur, sizeof(blur)), 1,
            [&](std::uint32_t, std::uint32_t) { return Rgba8{200, 100, 50, 255}; }, "flat blur");
    }
    // A horizontal blur of a vertical edge averages across it and leaves rows alike.
    std::vector<std::uint8_t> edge(kWidth * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* p = &edge[(y * kWidth + x) * 4];
            // The edge runs between columns 7 and 8, black on the left and white on the right, the
            // same in each row.
            p[0] = p[1] = p[2] = x < kWidth / 2 ? 0 : 255;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(source->Replace(edge, kWidth * 4));
    QuadEffectConstants blur;
    blur.blurEnabled = 1;
    blur.blurTexelWidth = 4.0F / kWidth;
    const auto pixels = Draw(kTexturedEffectPixelShader, &blur, sizeof(blur));
    // Both pixels come from the top row and touch the edge, so a radius of 4 must mix black and
    // white in them. The limits below only prove that mixing took place and leave the exact
    // weights open.
    const Rgba8 left = pixels[kWidth / 2 - 1];
    const Rgba8 right = pixels[kWidth / 2];
    EXPECT_GT(left[0], 20);
    EXPECT_LT(right[0], 235);
    // Column 0 is 8 pixels from the first white one, twice the radius.
    EXPECT_EQ(pixels[0][0], 0) << "beyond the radius nothing mixes in";
    // Row 0 supplied the reference, so the comparison starts at row 1. A difference would mean
    // that the blur also depended on the row.
    for (std::uint32_t y = 1; y < kHeight; ++y)
    {
        EXPECT_EQ(pixels[y * kWidth + kWidth / 2], right);
    }
}

TEST_F(QuadEffectShaders, DistanceSeedsAndJumpStepsFindTheNearestPicturePixel)
{
    // A few opaque pixels on a transparent picture. Every pixel ends with one of them as
    // its seed: the nearest one close to the picture, and (jump flooding being an
    // approximation) at most two pixels farther than the nearest elsewhere.
    std::vector<std::uint8_t> sparse(kWidth * kHeight * 4, 0);
    const std::array<std::array<std::uint32_t, 2>, 3> opaque{{{2, 1}, {13, 6}, {9, 2}}};
    for (const auto& [x, y] : opaque)
    {
        // Only the alpha byte is set and the colour stays black, so the seed pass has to go by
        // alpha.
        sparse[(y * kWidth + x) * 4 + 3] = 255;
    }
    auto input = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, sparse);
    QuadEffectConstants pass;
    // Mode 1 turns the picture into a field of seeds, and mode 2 below improves such a field. The
    // jumps depend on this pass having run first.
    pass.auxiliaryPassMode = 1;
    // The target holds pixel coordinates, such as 13, which do not fit an 8-bit channel limited to
    // 0..1. Replace blending writes them unchanged, whatever the alpha channel contains.
    auto field = DrawIntoTarget({kTexturedEffectPixelShader, &pass, sizeof(pass), 0, {input}, kWidth, kHeight,
                                 kUprightCorners, kBlendReplace, Gpu::kPixelFormatRGBA32Float});
    // The steps halve from the picture's width down to 1. Large jumps carry seeds across the
    // picture and small ones settle the details, so the order matters.
    for (float step : {16.0F, 8.0F, 4.0F, 2.0F, 1.0F})
    {
        QuadEffectConstants jump;
        jump.auxiliaryPassMode = 2;
        jump.auxiliaryPassValue = step;
        // Each pass reads the result of the one before. The texture is taken from the old field
        // before the assignment replaces it.
        field = DrawIntoTarget({kTexturedEffectPixelShader, &jump, sizeof(jump), 0, {field->Texture()}, kWidth,
                                kHeight, kUprightCorners, kBlendReplace, Gpu::kPixelFormatRGBA32Float});
    }
    const auto bytes = field->Texture()->ReadBack();
    // A pixel is four floats, so the index below matches a readback without padding: 16 x 8 x 4 =
    // 512 values.
    std::vector<float> seeds(bytes.size() / 4);
    std::memcpy(seeds.data(), bytes.data(), bytes.size());
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            float nearest = 1e9F;
            for (const auto& [ox, oy] : opaque)
            {
                nearest = std::min(nearest, std::hypot(float(ox) - float(x), float(oy) - float(y)));
            }
            const float* seed = &seeds[(y * kWidth + x) * 4];
            // Exact comparison works because seeds are whole pixel indices handed from pass to
            // pass, not computed anew. It also shows that they carry no half-pixel offset.
            const bool isOpaque = std::any_of(opaque.begin(), opaque.end(), [&](const auto& o) {
                return float(o[0]) == seed[0] && float(o[1]) == seed[1];
            });
            ASSERT_TRUE(isOpaque) << x << ", " << y << " has seed " << seed[0] << ", " << seed[1];
            const float found = std::hypot(seed[0] - float(x), seed[1] - float(y));
            // Distances are compared and not the seeds themselves, so either of two equally near
            // pixels is accepted. Pixel (0, 0) is about 2.24 from (2, 1) and therefore falls under
            // the strict check.
            if (nearest <= 3.0F)
            {
                EXPECT_NEAR(found, nearest, 1e-4) << x << ", " << y;
            }
            else
            {
                EXPECT_LE(found, nearest + 2.0F) << x << ", " << y;
            }
        }
    }
}

TEST_F(QuadEffectShaders, HelperPassesThresholdMixAndCompositeTheirInputs)
{
    const auto other = NoiseBytes(kWidth * kHeight * 4, 37);
    const auto auxiliary = Upload(Gpu::kPixelFormatRGBA8Unorm, kWidth, kHeight, other);
    auto at = [&](const std::vector<std::uint8_t>& bytes, std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = &bytes[(y * kWidth + x) * 4];
        return Rgba{p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    };
    // The source is bound first and the auxiliary picture second. The mixes below are not
    // symmetric, so swapping them would change the expected values.
    auto draw = [&](const QuadEffectConstants& q) {
        return DrawShader({kTexturedEffectPixelShader, &q, sizeof(q), 0, {source, auxiliary}, kWidth, kHeight});
    };
    QuadEffectConstants threshold;
    threshold.auxiliaryPassMode = 3;
    threshold.auxiliaryPassValue = 0.5F;
    ExpectPixels(
        draw(threshold), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            // No byte equals exactly 0.5: 127 gives 0.498 and becomes 0, while 128 gives 0.502 and
            // becomes 255. The result goes to all four channels.
            const int v = SourcePixel(x, y)[3] >= 0.5F ? 255 : 0;
            return Rgba8{v, v, v, v};
        },
        "alpha threshold");

    QuadEffectConstants residual;
    residual.auxiliaryPassMode = 6;
    residual.auxiliaryPassValue = 0.25F;
    ExpectPixels(
        draw(residual), 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba a = SourcePixel(x, y);
            const Rgba b = at(other, x, y);
            // The pass value is the share of the auxiliary picture, and alpha is mixed like the
            // colour. Bytes of 100 and 200 give 75 + 50 = 125.
            return Rgba8{UnitByte(a[0] * 0.75F + b[0] * 0.25F), UnitByte(a[1] * 0.75F + b[1] * 0.25F),
                         UnitByte(a[2] * 0.75F + b[2] * 0.25F), UnitByte(a[3] * 0.75F + b[3] * 0.25F)};
        },
        "kawase residual mix");

    QuadEffectConstants temporal;
    temporal.compositeBlurPassMode = 5;
    temporal.compositeBlurAuxiliaryAvailable = 1;
    temporal.compositeTemporalCurrentWeight = 0.75F;
    // The history is premultiplied; the result is premultiplied again.
    ExpectPixels(
        draw(temporal), 2,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba current = SourcePixel(x, y);
            Rgba history = at(other, x, y);
            // The history is noise as well, so pixels with a channel above their alpha are not
            // valid premultiplied colours and are left out.
            if (history[0] > history[3] || history[1] > history[3] || history[2] > history[3])
            {
                return Rgba8{-1, -1, -1, -1};
            }
            // The alpha test in the loop condition prevents a division by zero. After the check
            // above, a pixel with alpha 0 has zero colour and stays as it is.
            for (std::size_t c = 0; c < 3 && history[3] > 0; ++c)
            {
                history[c] /= history[3];
            }
            Rgba mixed{};
            for (std::size_t c = 0; c < 4; ++c)
            {
                // Straight colour and alpha are mixed separately and multiplied afterwards.
                // History colour 0.4 with alpha 0.5 and current colour 0.8 with alpha 1 give 0.7
                // and 0.875, so 0.6125 is written.
                mixed[c] = history[c] * 0.25F + current[c] * 0.75F;
            }
            return PremultipliedBytes({mixed[0], mixed[1], mixed[2]}, mixed[3], 1.0F);
        },
        "temporal");

    // Kawase levels keep a flat picture flat.
    std::vector<std::uint8_t> flat(kWidth * kHeight * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4)
    {
        flat[i] = 40;
        flat[i + 1] = 120;
        flat[i + 2] = 200;
        flat[i + 3] = 255;
    }
    // This has to come after the checks above, which still compare against the noise through
    // SourcePixel. The auxiliary texture keeps its noise, so a level that mixed it in would not
    // stay flat.
    ASSERT_TRUE(source->Replace(flat, kWidth * 4));
    for (float mode : {4.0F, 5.0F, 7.0F})
    {
        QuadEffectConstants level;
        level.auxiliaryPassMode = mode;
        level.auxiliaryPassValue = 3;
        ExpectPixels(
            draw(level), 1, [](std::uint32_t, std::uint32_t) { return Rgba8{40, 120, 200, 255}; },
            "flat level " + std::to_string(mode));
    }
}

} // namespace
