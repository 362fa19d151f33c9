/*
 * Compares colour effects with reference formulas worked out in double precision on the CPU. Each
 * table case names an effect, its parameter values, a formula for the expected pixel and, where
 * time matters, a frame timing; Check runs it against the colour and tone family. Pixels are
 * premultiplied by alpha, so formulas that are not linear go through Straight first and
 * Premultiplied afterwards. Motion blur has its own test because its result depends on earlier
 * frames and thus on the order of the Frame calls.
 */
#include "tests/shader_filters/support/PointwiseCases.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Orvex::Tests::ShaderFilters;

namespace
{

// Expects straight colour. The weights add up to 1, so a grey pixel's luma equals its channel
// value.
double Luma601(const std::array<double, 3>& rgb)
{
    return rgb[0] * 0.299 + rgb[1] * 0.587 + rgb[2] * 0.114;
}

// The edges may be given in falling order, which turns the curve round: with edges 1.0 and 0.7, x
// = 0.85 gives t = -0.15 / -0.3 = 0.5 and 1.0 gives 0. They must differ, or the division is by
// zero.
double Smoothstep(double e0, double e1, double x)
{
    const double t = Saturate((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Each row of m yields one output channel. Alpha passes through untouched.
Rgba Matrix(const Rgba& c, const double (&m)[3][3])
{
    const auto rgb = Straight(c);
    std::array<double, 3> out{};
    for (int i = 0; i < 3; ++i)
    {
        out[i] = m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2];
    }
    return Premultiplied(out, c[3]);
}

// The channel index goes to f as well, so a formula can pick a separate constant for red, green
// and blue.
std::array<double, 3> Each(const std::array<double, 3>& rgb, auto&& f)
{
    return {f(rgb[0], 0), f(rgb[1], 1), f(rgb[2], 2)};
}

} // namespace

TEST(ShaderColourBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(ColourToneEffects());
}

using ShaderColourBodiesRendering = PointwiseBodyTest;

TEST_F(ShaderColourBodiesRendering, PointwiseBodiesMatchTheirFormulas)
{
    // Each row of both matrices adds up to 1, for example 1.0864 - 0.0723 - 0.0141, so greys come
    // out unchanged and only coloured pixels shift.
    constexpr double k601To709[3][3] = {
        {1.0864, -0.0723, -0.0141}, {0.0965, 0.8451, 0.0584}, {-0.0141, -0.0277, 1.0418}};
    constexpr double k709To601[3][3] = {{0.9136, 0.0785, 0.0079}, {-0.1049, 1.1722, -0.0673}, {0.0096, 0.0322, 0.9582}};
    // The formulas receive the premultiplied pixel and its u and v position. A colour depth of 5
    // means four steps, so 0.3 becomes round(1.2) / 4 = 0.25. A depth of 1 is still expected to
    // give one step, not zero, which would divide by zero.
    const std::vector<PointwiseCase> cases = {
        {"orvex_shader_invert",
         {},
         [](const Rgba& c, double, double) {
             // Inverting premultiplied colour is alpha minus the channel. With alpha 0.5 and
             // straight red 0.2, the stored 0.1 becomes 0.4, which is 0.5 * 0.8.
             return Rgba{c[3] - c[0], c[3] - c[1], c[3] - c[2], c[3]};
         }},
        {"orvex_shader_opacity",
         {{u"Opacity", 50}},
         [](const Rgba& c, double, double) {
             // Colour has to be scaled along with alpha to stay premultiplied. The next case asks
             // for 140 and expects the input back, so opacity stops at 100.
             return Rgba{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, c[3] * 0.5};
         }},
        {"orvex_shader_opacity", {{u"Opacity", 140}}, [](const Rgba& c, double, double) { return c; }},
        {"orvex_shader_darken",
         {{u"Opacity_Percentage", 80}, {u"Fill_Percentage", 50}},
         [](const Rgba& c, double, double) {
             // The factor is 1 - 0.8 * 0.5 = 0.6. Alpha is kept, so the picture darkens without
             // becoming more transparent.
             return Rgba{c[0] * 0.6, c[1] * 0.6, c[2] * 0.6, c[3]};
         }},
        {"orvex_shader_gamma_correction",
         {{u"Red", 2}, {u"Green", 0.5}, {u"Blue", 1}},
         [](const Rgba& c, double, double)
         {
             // The exponent is the reciprocal: 2 takes the square root, 0.5 squares, and 1 changes
             // nothing. Raising premultiplied values would bend alpha into the colour, hence the
             // trip through straight colour.
             const double gamma[3] = {2, 0.5, 1};
             return Premultiplied(Each(Straight(c), [&](double v, int i) { return std::pow(v, 1 / gamma[i]); }), c[3]);
         }},
        {"orvex_shader_rgbvisibility",
         {{u"Red", 2},
          {u"Green", 1},
          {u"Blue", 0.5},
          {u"RedVisibility", 1},
          {u"GreenVisibility", 0.5},
          {u"BlueVisibility", 1}},
         [](const Rgba& c, double, double)
         {
             // Unlike the gamma case, the parameter is the exponent itself, and the visibility
             // factor is applied after the power.
             const double power[3] = {2, 1, 0.5};
             const double visible[3] = {1, 0.5, 1};
             return Premultiplied(
                 Each(Straight(c), [&](double v, int i) { return std::pow(v, power[i]) * visible[i]; }), c[3]);
         }},
        {"orvex_shader_bt601tobt709", {}, [&](const Rgba& c, double, double) { return Matrix(c, k601To709); }},
        {"orvex_shader_bt709tobt601", {}, [&](const Rgba& c, double, double) { return Matrix(c, k709To601); }},
        {"orvex_shader_color_depth",
         {{u"pixelSize", 0.5}, {u"colorDepth", 5}},
         [](const Rgba& c, double, double)
         { return Premultiplied(Each(Straight(c), [](double v, int) { return std::round(v * 4) / 4; }), c[3]); }},
        {"orvex_shader_color_depth",
         {{u"pixelSize", 1}, {u"colorDepth", 1}},
         [](const Rgba& c, double, double)
         { return Premultiplied(Each(Straight(c), [](double v, int) { return std::round(v); }), c[3]); }},
        {"orvex_shader_luminance",
         {{u"color_x", 1},
          {u"color_y", 0.5},
          {u"color_z", 0.25},
          {u"color_w", 0.8},
          {u"level", 2},
          {u"invertImageColor", 1}},
         [](const Rgba& c, double, double)
         {
             // Inversion comes before the tint, and the new alpha comes from the tinted colour,
             // not from the source alpha. Black turns into the tint with luma 0.621; doubled it is
             // capped at 1, giving alpha 0.8. White turns into 0 and becomes fully transparent.
             const double tint[3] = {1, 0.5, 0.25};
             const auto tinted = Each(Straight(c), [&](double v, int i) { return (1 - v) * tint[i]; });
             return Premultiplied(tinted, Saturate(Luma601(tinted) * 2) * 0.8);
         }},
        {"orvex_shader_luminance2",
         {{u"color_x", 1},
          {u"color_y", 1},
          {u"color_z", 1},
          {u"color_w", 1},
          {u"lumaMin", 0.2},
          {u"lumaMinSmooth", 0.3},
          {u"lumaMax", 0.9},
          {u"lumaMaxSmooth", 0.2},
          {u"invertAlphaChannel", 1}},
         [](const Rgba& c, double, double)
         {
             // The smooth widths reach inwards from the limits: 0.2 + 0.3 = 0.5 and 0.9 - 0.2 =
             // 0.7. Inverted, a luma of 0.6 gives alpha 0, while 0.1 gives alpha 1.
             const auto rgb = Straight(c);
             const double luma = Luma601(rgb);
             return Premultiplied(rgb, 1 - Smoothstep(0.2, 0.5, luma) * (1 - Smoothstep(0.7, 0.9, luma)));
         }},
        {"orvex_shader_thermal",
         {{u"strength", 100}},
         [](const Rgba& c, double, double)
         {
             // This effect has its own brightness weights, so Luma601 would not match it.
             const auto rgb = Straight(c);
             const double value = rgb[0] * 0.29 + rgb[1] * 0.60 + rgb[2] * 0.11;
             double red = Smoothstep(0.5, 0.8, value);
             // Dims red towards the hot end: the factor is 1 at 0.9 and 0.5 at 1.0.
             if (value >= 0.8333)
                 red *= (1.1 - value) * 5;
             // Green rises up to 0.7 and falls again to 0 at 1.0 through the reversed edges. The
             // switch at 0.6 comes before the rise is complete, so green steps from about 0.94 to
             // 1 there.
             const double green = value > 0.6 ? Smoothstep(1.0, 0.7, value) : Smoothstep(0.0, 0.7, value);
             double blue = Smoothstep(1.0, 0.0, value);
             // Pulls blue down to 0 for black, where the falling curve alone would give full blue.
             // At 0.15 the factor is 0.5.
             if (value <= 0.3333)
                 blue *= value / 0.3;
             return Premultiplied({red, green, blue}, c[3]);
         }},
        {"orvex_shader_blink",
         {{u"speed", 0}},
         [](const Rgba& c, double, double) {
             // At speed 0 the factor is a steady 0.5, even though the frame time of 3.7 s is well
             // past the start.
             return Rgba{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, c[3] * 0.5};
         },
         FrameTiming{1, 3.7}},
        // On for 1 s, off for 2 s: 4.5 s lies in the on part, 2.0 s in the off part.
        {"orvex_shader_hard_blink",
         {{u"timeon", 1}, {u"timeoff", 2}},
         [](const Rgba& c, double, double) { return c; },
         FrameTiming{1, 3.5}},
        {"orvex_shader_hard_blink",
         {{u"timeon", 1}, {u"timeoff", 2}},
         [](const Rgba&, double, double) {
             // A cycle lasts 1 + 2 = 3 s. The frame at 3.5 s is 0.5 s into its cycle and therefore
             // visible; the one at 2.0 s is past the first second and fully transparent.
             return Rgba{0, 0, 0, 0};
         },
         FrameTiming{1, 2.0}},
        {"orvex_shader_hard_blink",
         {{u"timeon", 0}, {u"timeoff", 0}},
         [](const Rgba&, double, double) {
             // With both durations zero there is no cycle to divide by, and the expected result is
             // transparent, not the input.
             return Rgba{0, 0, 0, 0};
         },
         FrameTiming{1, 0.0}},
        {"orvex_shader_selective_color",
         {{u"background_type", 3}, {u"acceptance_Amplifier", 1}},
         [](const Rgba& c, double, double) {
             return Rgba{0, 0, 0, c[3]};
         }},
        {"orvex_shader_scan_line",
         {{u"floor", 100}, {u"boost", 1}, {u"period", 3}},
         [](const Rgba& c, double, double) {
             // The formula uses neither u nor v: with these settings every row is brightened
             // alike, so the period leaves no pattern. Each channel is capped at 1 by itself.
             return Rgba{Saturate(c[0] * 2), Saturate(c[1] * 2), Saturate(c[2] * 2), c[3]};
         }},
        {"orvex_shader_noise", {{u"noiseLevel", 0}, {u"scale", 0}}, [](const Rgba& c, double, double) { return c; }},
        {"orvex_shader_invert_luma",
         {{u"Invert_Color", 1}, {u"Invert_Luma", 1}},
         [](const Rgba& c, double, double)
         {
             // After the colour inversion, adding 1 - 2 * luma to each channel moves the luma from
             // L to 1 - L, because the weights add up to 1. A luma of 0.3 shifts by 0.4 and lands
             // on 0.7.
             auto rgb = Each(Straight(c), [](double v, int) { return 1 - v; });
             const double luma = rgb[0] * 0.2126 + rgb[1] * 0.7152 + rgb[2] * 0.0722;
             return Premultiplied(Each(rgb, [&](double v, int) { return v + 1 - 2 * luma; }), c[3]);
         }},
        {"orvex_shader_hsl_hsv_saturation",
         {{u"hslGamma", 1},
          {u"hslSaturationFactor", 1},
          {u"hsvGamma", 1},
          {u"hsvSaturationFactor", 1},
          {u"adjustmentOrder", 2}},
         [](const Rgba& c, double, double) { return c; }},
        {"orvex_shader_vignetting",
         {{u"innerRadius", 0.2}, {u"outerRadius", 0.9}, {u"opacity", 1}},
         [](const Rgba& c, double u, double v)
         {
             // The centre has distance 0 and keeps full brightness. The middle of the top or
             // bottom edge has distance 2 * 0.5 = 1, beyond the outer radius of 0.9, and turns
             // black. Alpha is kept throughout.
             const double px = (u - 0.5) * 24.0 / 9.0;
             const double py = v - 0.5;
             const double fade = Saturate(1 - Smoothstep(0.2, 0.9, 2 * std::sqrt(px * px + py * py)));
             return Rgba{c[0] * fade, c[1] * fade, c[2] * fade, c[3]};
         }},
    };
    for (const PointwiseCase& entry : cases)
    {
        Check(ColourToneEffects(), entry);
    }
}

TEST_F(ShaderColourBodiesRendering, MotionBlurSeesThePreviousOutputOnlyOnTheNextConsecutiveFrame)
{
    const auto definition = BodyDefinition(Effect(ColourToneEffects(), "orvex_shader_motion_blur"));
    const Picture first = SolidPicture(24, 12, {200, 100, 0, 255});
    const Picture second = SolidPicture(24, 12, {0, 0, 255, 255});
    // Created once for the whole test: the history lives on between the Frame calls below, so
    // their order and frame indices are part of the test.
    Create(definition, ConfigFor(definition, 24, 12).Number(u"strength", 1));
    // No history yet: the input itself.
    EXPECT_LE(WorstDifference(Frame(first, {1, 0.0, 1}), first), 1);
    // The next frame weighs the previous output by 1 - 2^-7.
    const double weight = 1.0 - std::pow(2.0, -7.0);
    // The old picture dominates: red is 200 * 0.992 = 198.4, while the new blue adds only about 2
    // of 255.
    const Picture blended = Frame(second, {2, 0.04, 2});
    const std::array<std::uint8_t, 4> expected{UnitByte(200 / 255.0 * weight), UnitByte(100 / 255.0 * weight),
                                               UnitByte((1 - weight)), 255};
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(blended.At(0, 0), expected));
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(blended.At(23, 11), expected));
    // A gap in the frame indices drops the history.
    EXPECT_LE(WorstDifference(Frame(second, {4, 0.12, 4}), second), 1);
    // Rendering the same frame again keeps the history of the one before it.
    const Picture again = Frame(first, {5, 0.16, 5});
    // If the repeat took frame 5's own output as history, blue would drop from about 253 to 251,
    // which is more than the allowed difference of 1.
    const Picture repeated = Frame(first, {5, 0.16, 5});
    EXPECT_LE(WorstDifference(again, repeated), 1);
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(
        again.At(3, 3),
        {UnitByte(200 / 255.0 * (1 - weight)), UnitByte(100 / 255.0 * (1 - weight)), UnitByte(weight), 255}));
}
