/*
 * Draws the compositing pixel shaders into a small target and compares the pixels with colours
 * worked out on the CPU. Gradients, colour fills and noise go through Generated, which binds no
 * pictures; the wipe, matte, browser and preset transitions go through Composite, which binds the
 * fixture's three pictures. Those pictures are noise whose bytes stay in memory after the upload,
 * so an expectation reads through Picture::At the same texels the shader samples. Noise is the
 * exception: its pattern is not predicted but held to bounds.
 */
#include "runtime/graphics/TransitionShaderConstants.h"
#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/composition/ShaderTransitionPass.h"
#include "tests/graphics/support/ShaderDrawing.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using GeneratedSources::GeneratedShaderConstants;

// The sides differ, so swapped axes show up as wrong pixels, and a quarter of the width is a whole
// 5 pixels, which the slide test relies on.
constexpr std::uint32_t kWidth = 20;
constexpr std::uint32_t kHeight = 10;

using Rgba = std::array<float, 4>;

// Position of a pixel's centre in the 0 to 1 range: of 20 columns, the first lies at 0.025 and the
// last at 0.975.
float Center(std::uint32_t i, std::uint32_t n)
{
    return (static_cast<float>(i) + 0.5F) / static_cast<float>(n);
}

// Mixes alpha like the colour channels, without premultiplying. A weight of 0 gives a, and 1 gives
// b.
Rgba Mix(const Rgba& a, const Rgba& b, float w)
{
    return {a[0] + (b[0] - a[0]) * w, a[1] + (b[1] - a[1]) * w, a[2] + (b[2] - a[2]) * w, a[3] + (b[3] - a[3]) * w};
}

// Opacity scales alpha alone. The colours are straight, so they keep their values when the picture
// fades.
Rgba8 Bytes(const Rgba& c, float opacity = 1.0F)
{
    return {UnitByte(c[0]), UnitByte(c[1]), UnitByte(c[2]), UnitByte(c[3] * opacity)};
}

// The weights add up to 1, so white has luma 1 and black 0. Alpha plays no part.
float Luma(const Rgba& c)
{
    return 0.2126F * c[0] + 0.7152F * c[1] + 0.0722F * c[2];
}

// A picture uploaded as RGBA with its texels kept for the expectations.
struct Picture
{
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<Gpu::Texture> texture;
    // Kept per picture because it is also the row length in At, and the browser test uses a frame
    // of double width.
    std::uint32_t width = kWidth;

    // Takes texel coordinates and does no range check. Rows are packed with four bytes per texel:
    // at width 20, texel (1, 2) starts at byte (2 * 20 + 1) * 4 = 164.
    Rgba At(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint8_t* p = &bytes[(y * width + x) * 4];
        return {p[0] / 255.0F, p[1] / 255.0F, p[2] / 255.0F, p[3] / 255.0F};
    }
};

// Holds the input pictures as members, so a test can replace one before it draws. Both drawing
// helpers render at kWidth by kHeight and return the pixels.
class CompositeShaders : public ShaderDrawingTest
{
protected:
    void SetUp() override
    {
        // Has to run before Make, which already uploads textures. The seeds differ so that a
        // shader reading the wrong picture gives wrong pixels.
        ShaderDrawingTest::SetUp();
        from = Make(3);
        to = Make(5);
        third = Make(7);
    }

    Picture Make(std::uint32_t seed, std::uint32_t width = kWidth)
    {
        Picture picture{NoiseBytes(width * kHeight * 4, seed), nullptr, width};
        picture.texture = Upload(Gpu::kPixelFormatRGBA8Unorm, width, kHeight, picture.bytes);
        return picture;
    }

    // The order of the textures is the contract with the shaders: outgoing picture, incoming
    // picture, then the matte, pattern or browser frame. The size passed on is that of the
    // constants type, so each test must hand over the type that belongs to its shader.
    template <typename Constants> std::vector<Rgba8> Composite(std::uint32_t shader, const Constants& constants)
    {
        return DrawShader(
            {shader, &constants, sizeof(constants), 1, {from.texture, to.texture, third.texture}, kWidth, kHeight});
    }

    std::vector<Rgba8> Generated(const GeneratedShaderConstants& constants)
    {
        // The block starts at OutputWidth, so members in front of it are not sent. The size is
        // reduced by the same offset to end exactly at the end of the struct.
        return DrawShader({kGeneratedSourcePixelShader, &constants.OutputWidth,
                           sizeof(constants) - offsetof(GeneratedShaderConstants, OutputWidth), 1, {}, kWidth,
                           kHeight});
    }

    Picture from;
    Picture to;
    Picture third;
};

// Puts the two stops at the ends of the gradient, 0 and 1. An offset is stored in the first
// component of its entry.
GeneratedShaderConstants TwoStops(const Rgba& first, const Rgba& second)
{
    GeneratedShaderConstants g;
    g.OutputWidth = kWidth;
    g.OutputHeight = kHeight;
    g.StopCount = 2;
    for (int c = 0; c < 4; ++c)
    {
        g.StopColors[0][c] = first[static_cast<std::size_t>(c)];
        g.StopColors[1][c] = second[static_cast<std::size_t>(c)];
    }
    g.StopOffsets[0][0] = 0.0F;
    g.StopOffsets[1][0] = 1.0F;
    return g;
}

// Each case gives the gradient coordinate as a function of the pixel position, and the expected
// colour is the mix of the two stops at that coordinate. Blue is half transparent, so the blend of
// alpha is checked too.
TEST_F(CompositeShaders, GradientsFollowTheirTypeAngleAndSmoothness)
{
    const Rgba red{1, 0, 0, 1};
    const Rgba blue{0, 0, 1, 0.5F};
    struct Case
    {
        const char* name;
        std::uint32_t type;
        float angle;
        float smoothness;
        float (*position)(float u, float v);
    };
    // Angles are in radians and turn from rightwards to downwards: a quarter turn runs top to
    // bottom, a half turn right to left. With smoothness 0 the ramp becomes a step at the middle;
    // no pixel centre lies on 0.5, as columns 9 and 10 sit at 0.475 and 0.525.
    const Case cases[] = {
        {"linear left to right", 0, 0.0F, 1.0F, [](float u, float) { return u; }},
        {"linear top to bottom", 0, 1.5707963F, 1.0F, [](float, float v) { return v; }},
        {"linear right to left", 0, 3.1415927F, 1.0F, [](float u, float) { return 1 - u; }},
        {"diagonal", 0, 0.7853982F, 1.0F, [](float u, float v) { return (u + v) / 2; }},
        {"reflected", 1, 0.0F, 1.0F, [](float u, float) { return std::abs(2 * u - 1); }},
        {"radial", 3, 0.0F, 1.0F,
         [](float u, float v) { return std::hypot((u - 0.5F) / 0.5F, (v - 0.5F) / 0.5F); }},
        {"diamond", 2, 0.0F, 1.0F,
         [](float u, float v) { return std::abs((u - 0.5F) / 0.5F) + std::abs((v - 0.5F) / 0.5F); }},
        {"hard edge", 0, 0.0F, 0.0F, [](float u, float) { return u < 0.5F ? 0.0F : 1.0F; }},
    };
    for (const Case& c : cases)
    {
        GeneratedShaderConstants g = TwoStops(red, blue);
        g.GradientType = c.type;
        g.AngleRadians = c.angle;
        g.Smoothness = c.smoothness;
        ExpectPixels(
            Generated(g), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                // Radial and diamond coordinates pass 1 towards the corners. The first pixel, at
                // (0.025, 0.05), has a diamond value of 0.95 + 0.9 = 1.85 and must show the last
                // stop's colour.
                const float t = std::clamp(c.position(Center(x, kWidth), Center(y, kHeight)), 0.0F, 1.0F);
                return Bytes(Mix(red, blue, t));
            },
            c.name);
    }

    // Three stops, the middle one at 0.25: the first quarter blends red to green.
    GeneratedShaderConstants three = TwoStops(red, blue);
    three.StopCount = 3;
    const Rgba green{0, 1, 0, 1};
    for (int ch = 0; ch < 4; ++ch)
    {
        // Blue has to move to the third stop before green overwrites the second.
        three.StopColors[2][ch] = three.StopColors[1][ch];
        three.StopColors[1][ch] = green[static_cast<std::size_t>(ch)];
    }
    three.StopOffsets[1][0] = 0.25F;
    three.StopOffsets[2][0] = 1.0F;
    ExpectPixels(
        Generated(three), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t) {
            // Column 2 has its centre at 0.125, half of the first section, so it is half red and
            // half green. From column 5, at 0.275, the blend runs from green to blue over the
            // remaining 0.75.
            const float u = Center(x, kWidth);
            return Bytes(u <= 0.25F ? Mix(red, green, u / 0.25F) : Mix(green, blue, (u - 0.25F) / 0.75F));
        },
        "three stops");
}

TEST_F(CompositeShaders, OneStopFillsWithItsColourAsColourQuadsDo)
{
    // The block a colour quad passes: one stop, every noise value at its neutral default.
    GeneratedShaderConstants quad;
    // The stated size is 1 by 1 although the target is larger: a single stop has to give the same
    // colour wherever it is sampled.
    quad.OutputWidth = 1;
    quad.OutputHeight = 1;
    quad.StopCount = 1;
    quad.StopColors[0][0] = 0.2F;
    quad.StopColors[0][1] = 0.4F;
    quad.StopColors[0][2] = 0.6F;
    quad.StopColors[0][3] = 0.35F;
    ExpectPixels(
        Generated(quad), kWidth, kHeight, 1,
        [](std::uint32_t, std::uint32_t) { return Bytes({0.2F, 0.4F, 0.6F, 0.35F}); }, "colour quad");
}

TEST_F(CompositeShaders, NoiseStaysBetweenItsColoursAndMovesWithTime)
{
    GeneratedShaderConstants noise;
    noise.OutputWidth = kWidth;
    noise.OutputHeight = kHeight;
    noise.NoiseEnabled = 1;
    noise.PixelWidth = 4;
    noise.PixelHeight = 4;
    // The two colours share blue and alpha, so these channels must stay constant whatever the
    // noise value. Red runs from 0.2 to 0.8 and gives the bounds, with one byte step of slack on
    // either side.
    const float one[4] = {0.2F, 0.2F, 0.2F, 1};
    const float two[4] = {0.8F, 0.6F, 0.2F, 1};
    std::copy(one, one + 4, noise.ColorOne);
    std::copy(two, two + 4, noise.ColorTwo);
    for (float type : {0.0F, 1.0F, 2.0F, 3.0F, 4.0F})
    {
        noise.NoiseType = type;
        noise.NoiseTime = 0;
        const auto first = Generated(noise);
        int distinct = 0;
        for (const Rgba8& p : first)
        {
            EXPECT_GE(p[0], UnitByte(0.2F) - 1);
            EXPECT_LE(p[0], UnitByte(0.8F) + 1);
            EXPECT_EQ(p[2], UnitByte(0.2F));
            EXPECT_EQ(p[3], 255);
            // Counts the pixels that differ from the first one. A single one is enough to show
            // that the picture is not flat.
            distinct += p != first[0] ? 1 : 0;
        }
        EXPECT_GT(distinct, 0) << "type " << type << " varies over the picture";
        EXPECT_EQ(Generated(noise), first) << "the same time draws the same pattern";
        // Changed only after the repeated draw at time 0, so a difference now comes from the time
        // and not from an unstable pattern.
        noise.NoiseTime = 0.5F;
        EXPECT_NE(Generated(noise), first) << "type " << type << " moves with time";
    }
}

// A case's weight is the share of the incoming picture in a pixel: 0 shows the outgoing picture, 1
// the incoming one.
TEST_F(CompositeShaders, LumaWipeEndsOnItsPicturesAndFollowsItsPattern)
{
    struct Case
    {
        const char* name;
        LumaTransitionConstants constants;
        std::function<float(std::uint32_t, std::uint32_t)> weight;
    };
    auto with = [](float progress, float softness, float mode, float invert) {
        LumaTransitionConstants c;
        c.progress = progress;
        c.softness = softness;
        c.patternMode = mode;
        c.invert = invert;
        // Below 1 in every case, so each comparison also checks that opacity reaches alpha and
        // leaves the colours alone.
        c.opacity = 0.75F;
        return c;
    };
    // Progress is stretched by 1 + softness, so that the soft band lies wholly outside the picture
    // at both ends and the weights there are exactly 0 and 1. Inverting flips the pattern
    // coordinate: at progress 0.3 the wipe from the bottom has covered rows 7 to 9, whose centres
    // lie below 0.7.
    const Case cases[] = {
        {"start", with(0, 0.2F, 0, 0), [](std::uint32_t, std::uint32_t) { return 0.0F; }},
        {"end", with(1, 0.2F, 0, 0), [](std::uint32_t, std::uint32_t) { return 1.0F; }},
        {"hard half", with(0.5F, 0, 0, 0),
         [](std::uint32_t x, std::uint32_t) { return Center(x, kWidth) < 0.5F ? 1.0F : 0.0F; }},
        {"soft band", with(0.5F, 0.2F, 0, 0),
         [](std::uint32_t x, std::uint32_t) {
             // The front stands at 0.5 * 1.2 = 0.6 and the band reaches back to 0.4. Column 9, at
             // 0.475, gets (0.6 - 0.475) / 0.2 = 0.625.
             return std::clamp((0.5F * 1.2F - Center(x, kWidth)) / 0.2F, 0.0F, 1.0F);
         }},
        {"inverted top to bottom", with(0.3F, 0, 1, 1),
         [](std::uint32_t, std::uint32_t y) { return 1 - Center(y, kHeight) < 0.3F ? 1.0F : 0.0F; }},
        {"custom image", with(0.4F, 0.1F, 100, 0),
         [this](std::uint32_t x, std::uint32_t y) {
             // In mode 100 the third picture's luma replaces the position, so darker texels change
             // first. The band here covers lumas from 0.34 to 0.44.
             return std::clamp((0.4F * 1.1F - Luma(third.At(x, y))) / 0.1F, 0.0F, 1.0F);
         }},
    };
    for (const Case& c : cases)
    {
        ExpectPixels(
            Composite(kLumaTransitionPixelShader, c.constants), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                return Bytes(Mix(from.At(x, y), to.At(x, y), c.weight(x, y)), 0.75F);
            },
            c.name);
    }
}

// The third picture is the matte, and its value is the weight of the incoming picture. One noise
// picture serves both runs, as its alpha is independent of its luma and reading the wrong one
// would show.
TEST_F(CompositeShaders, StingerMatteJoinsThePicturesByLumaOrAlpha)
{
    for (float luma : {0.0F, 1.0F})
    {
        StingerMatteConstants constants;
        constants.matteIsLuma = luma;
        constants.opacity = 0.5F;
        ExpectPixels(
            Composite(kStingerMattePixelShader, constants), kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const Rgba matte = third.At(x, y);
                return Bytes(Mix(from.At(x, y), to.At(x, y), luma > 0.5F ? Luma(matte) : matte[3]), 0.5F);
            },
            luma > 0.5F ? "luma matte" : "alpha matte");
    }
}

TEST_F(CompositeShaders, BrowserTransitionDrawsItsPictureOverTheMattedScenes)
{
    // Side by side: picture left, matte right; the frame is straight colour.
    BrowserTransitionConstants constants;
    constants.trackMatteEnabled = 1;
    constants.matteLayout = 1;
    constants.invertMatte = 1;
    // A frame twice the target's width: each half's texels fall on the target's pixels.
    third = Make(11, 2 * kWidth);
    ExpectPixels(
        Composite(kBrowserTransitionPixelShader, constants), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const Rgba picture = third.At(x, y);
            // The matte half begins at column kWidth of the double-width frame.
            const Rgba matte = third.At(kWidth + x, y);
            // With the matte inverted, white keeps the outgoing picture and black shows the
            // incoming one.
            const Rgba scene = Mix(from.At(x, y), to.At(x, y), 1 - Luma(matte));
            // Source-over for straight colours. With both alphas at 0.5 the result has alpha 0.75,
            // and the picture weighs 0.5 / 0.75, two thirds, against one third for the scene.
            const float alpha = picture[3] + scene[3] * (1 - picture[3]);
            Rgba out{0, 0, 0, alpha};
            // Where nothing covers the pixel the loop is skipped, which leaves black and avoids a
            // division by zero.
            for (std::size_t c = 0; c < 3 && alpha > 0; ++c)
            {
                out[c] = (picture[c] * picture[3] + scene[c] * scene[3] * (1 - picture[3])) / alpha;
            }
            return Bytes(out);
        },
        "side by side matte");
}

// One block for all the modes: each effect strength is set, so a mode that reads one gets a value
// that does something. The direction defaults to rightwards here; the test of the ends overwrites
// the direction and SwipeIn.
Composition::ShaderTransitionConstants TransitionAt(float mode, float progress)
{
    Composition::ShaderTransitionConstants c;
    c.Progress = progress;
    c.Mode = mode;
    c.Opacity = 0.8F;
    c.SwapReflection = 0.4F;
    c.SwapPerspective = 0.2F;
    c.SwapDepth = 3;
    c.DiffuseSamples = 10;
    c.PageTransparency = 0.5F;
    c.SwapBackground = {0, 0, 0, 1};
    c.PageColor = {1, 1, 1, 1};
    c.PixelPower = 3;
    c.PixelCenterX = 0.5F;
    c.PixelCenterY = 0.5F;
    c.ZoomStrength = 0.3F;
    // The cast keeps the division in floating point; here it gives 2.
    c.Aspect = static_cast<float>(kWidth) / kHeight;
    c.Width = kWidth;
    c.Height = kHeight;
    c.DirectionX = 1;
    c.SwitchPoint = 0.5F;
    c.FadeColor = {0.2F, 0.4F, 0.6F, 1};
    return c;
}

// At progress 0 and 1 no trace of an effect may be left, whatever the direction. The loops make 20
// modes * 4 directions * 2 swipe settings * 2 ends = 320 draws.
TEST_F(CompositeShaders, EveryShaderTransitionStartsOnTheOutgoingAndEndsOnTheIncomingPicture)
{
    std::vector<float> modes;
    for (int preset = 1; preset <= 17; ++preset)
    {
        modes.push_back(static_cast<float>(preset));
    }
    modes.insert(modes.end(), {100, 101, 102});
    for (float mode : modes)
    {
        for (const auto& [dx, dy] : {std::pair{1.0F, 0.0F}, {-1.0F, 0.0F}, {0.0F, 1.0F}, {0.0F, -1.0F}})
        {
            for (float swipeIn : {0.0F, 1.0F})
            {
                // The pointer selects both the expected picture and the progress: the address of
                // from stands for 0, that of to for 1.
                for (const Picture* end : {&from, &to})
                {
                    auto constants = TransitionAt(mode, end == &from ? 0.0F : 1.0F);
                    constants.DirectionX = dx;
                    constants.DirectionY = dy;
                    constants.SwipeIn = swipeIn;
                    ExpectPixels(
                        Composite(kShaderTransitionPixelShader, constants), kWidth, kHeight, 1,
                        [&](std::uint32_t x, std::uint32_t y) { return Bytes(end->At(x, y), 0.8F); },
                        "mode " + std::to_string(mode) + (end == &from ? " at 0" : " at 1"));
                }
            }
        }
    }
}

TEST_F(CompositeShaders, ShaderTransitionsBetweenTheEndsFollowTheirGeometry)
{
    // Fade: a plain mix.
    ExpectPixels(
        Composite(kShaderTransitionPixelShader, TransitionAt(3, 0.25F)), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) { return Bytes(Mix(from.At(x, y), to.At(x, y), 0.25F), 0.8F); },
        "fade");
    // Fade through the colour: halfway to it at a quarter, on it at the switch point.
    const Rgba color{0.2F, 0.4F, 0.6F, 1};
    // The weight of the colour is progress over the switch point, 0.25 / 0.5. The incoming picture
    // has no part in it yet.
    ExpectPixels(
        Composite(kShaderTransitionPixelShader, TransitionAt(102, 0.25F)), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) { return Bytes(Mix(from.At(x, y), color, 0.5F), 0.8F); },
        "fade to colour");
    // Slide right at a quarter: the incoming picture's right quarter covers the left
    // quarter, the outgoing picture moved a quarter right.
    ExpectPixels(
        Composite(kShaderTransitionPixelShader, TransitionAt(100, 0.25F)), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            // Five columns: column 0 shows the incoming column 15, and column 5 the outgoing
            // column 0. The whole-pixel shift lets the expectation name single texels.
            const std::uint32_t shift = kWidth / 4;
            return Bytes(x < shift ? to.At(x + kWidth - shift, y) : from.At(x - shift, y), 0.8F);
        },
        "slide");
    // Wipe right halfway: the left part shows the incoming picture, past the soft edge
    // the outgoing one.
    ExpectPixels(
        Composite(kShaderTransitionPixelShader, TransitionAt(8, 0.5F)), kWidth, kHeight, 1,
        [&](std::uint32_t x, std::uint32_t y) {
            const float u = Center(x, kWidth);
            // The front stands at 0.52 and the band is 0.04 wide, so it falls between the centres
            // of columns 9 (0.475) and 10 (0.525). Columns 0 to 9 get weight 1 and the others 0.
            const float w = std::clamp((0.5F * 1.04F - u) / 0.04F, 0.0F, 1.0F);
            return Bytes(Mix(from.At(x, y), to.At(x, y), w), 0.8F);
        },
        "wipe");
}

} // namespace
