/*
 * Renders the stylizing shader bodies on small pictures and compares pixels with colours worked
 * out by hand. The table in StylizeEffects supplies parameter names for each effect; Draw looks an
 * id up there, builds its definition, applies the test's values and renders one picture. One test
 * compiles the whole table, and the others draw selected effects on inputs chosen so that the
 * answer is known: a flat colour, a half-transparent picture, a ramp. Neighbouring and repeated
 * draws are compared with each other where no simple closed result exists, as for clamped counts
 * and time-driven effects.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
// Compared with tolerance 0 below, so colour left behind under zero alpha fails as well as a trace
// of alpha.
constexpr Bgra kClear{0, 0, 0, 0};

// Built once, on the first call, and shared by reference afterwards. An id must be listed here
// before Draw can use it. The trailing true is set on four entries, the same four that the
// time-driven test draws.
const std::vector<BodyParameters>& StylizeEffects()
{
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_zoom_blur", {"samples", "magnitude", "speed_percent", "ease", "glitch"}, true},
        {"orvex_shader_chromatic_aberration",
         {"num_iter", "power", "distort_radial", "distort_barrel", "use_random", "offset_spectrum_ycgco",
          "offset_spectrum_yuv", "gamma"},
         true},
        {"orvex_shader_chroma_uv_distortion", {"distortion", "amplitude", "chroma"}, true},
        {"orvex_shader_glitch_periodic", {"PERI", "DURA", "AMPL", "SCRA"}, true},
        {"orvex_shader_normal_map", {"invertH", "type", "invertR", "invertG", "strength", "offsetHeight"}},
        {"orvex_shader_edge_detection",
         {"sensitivity", "invert_edge", "edge_color_x", "edge_color_y", "edge_color_z", "edge_color_w",
          "non_edge_color_x", "non_edge_color_y", "non_edge_color_z", "non_edge_color_w", "edge_multiply",
          "non_edge_multiply", "alpha_channel", "alpha_level", "alpha_invert"}},
        {"orvex_shader_cell_shaded", {"Angle_Steps", "Radius_Steps", "ampFactor"}},
        {"orvex_shader_drawings", {"AngleNum", "SampNum"}},
        {"orvex_shader_emboss", {"Use_Color", "Apply_To_Alpha_Layer"}},
        {"orvex_shader_emboss_color",
         {"Angle_Steps", "Radius_Steps", "Up_Down_Percent", "ampFactor", "Apply_To_Alpha_Layer"}},
        {"orvex_shader_cartoon", {"hue_steps", "value_steps", "Apply_To_Alpha_Layer"}},
        {"orvex_shader_density_sat_hue",
         {"density_r",    "density_y",      "density_g",    "density_c",         "density_b",
          "density_m",    "global_density", "saturation_r", "saturation_y",      "saturation_g",
          "saturation_c", "saturation_b",   "saturation_m", "global_saturation", "hueShift_r",
          "hueShift_y",   "hueShift_g",     "hueShift_c",   "hueShift_b",        "hueShift_m"}},
        {"orvex_shader_tetra",
         {"redR", "redG", "redB", "yelR", "yelG", "yelB", "grnR", "grnG", "grnB", "cynR", "cynG", "cynB", "bluR",
          "bluG", "bluB", "magR", "magG", "magB"}},
        {"orvex_shader_intensity_scope", {"gain", "blend"}},
        {"orvex_shader_tv_crt_subpixel", {"channelWidth", "channelHeight", "hGap", "vGap"}},
        {"orvex_shader_gb_camera",
         {"pixelSize", "contrast",  "brightness", "gamma",     "alternative_bayer", "dither_factor",
          "color_1_x", "color_1_y", "color_1_z",  "color_1_w", "color_2_x",         "color_2_y",
          "color_2_z", "color_2_w", "color_3_x",  "color_3_y", "color_3_z",         "color_3_w",
          "color_4_x", "color_4_y", "color_4_z",  "color_4_w"}},
        {"orvex_shader_ascii",
         {"scale", "character_set", "base_color_x", "base_color_y", "base_color_z", "base_color_w", "monochrome"}},
    };
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;

// Neighbouring pixels differ in each colour channel, so sampling from the wrong place shows. Blue
// rises by 7 per column and green by 11 per row; red mixes both. Blue wraps past 255 from column
// 37 on, which matters in the 40-wide picture but not in the 32-wide one.
Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 7 % 256), static_cast<std::uint8_t>(y * 11 % 256),
                                   static_cast<std::uint8_t>((x * 3 + y * 5) % 256), 255};
                       });
}

// Opaque BGRA of unit RGB.
Bgra Opaque(double r, double g, double b)
{
    // Arguments come as red, green, blue, while storage is blue first: Opaque(1, 0, 0) is {0, 0,
    // 255, 255}.
    return {UnitByte(b), UnitByte(g), UnitByte(r), 255};
}

// Adds the table lookup to the shared render fixture, so a test names an effect and just the
// parameters it cares about.
class StylizeBodyTest : public BodyRenderTest
{
protected:
    Picture Draw(const char* id, const Values& values, const Picture& input, FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = BodyDefinition(Effect(StylizeEffects(), id));
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        // Parameters that are not listed keep the definition's defaults, so a short list in a test
        // still describes a complete configuration.
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing);
    }
};

} // namespace

TEST(ShaderStylizeBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(StylizeEffects());
}

using ShaderStylizeBodiesRendering = StylizeBodyTest;

TEST_F(ShaderStylizeBodiesRendering, AUniformInputGivesEachStylizeItsStatedColour)
{
    // (0.4, 0.6, 0.8) straight and opaque.
    const Picture input = SolidPicture(24, 16, Opaque(0.4, 0.6, 0.8));
    const Values nonEdge = {{u"non_edge_color_x", 0.2}, {u"non_edge_color_y", 0.3}, {u"non_edge_color_z", 0.9},
                            {u"non_edge_color_w", 1},   {u"edge_color_x", 1},       {u"edge_color_y", 0},
                            {u"edge_color_z", 0},       {u"edge_color_w", 1}};
    auto inverted = nonEdge;
    // The base list has no invert_edge, so this adds a parameter and does not repeat one; a
    // repeated id is an error when the state is built.
    inverted.push_back({u"invert_edge", 1});
    // On a flat colour the neighbour differences vanish, which fixes most answers: a normal
    // pointing straight out is (0.5, 0.5, 1), an emboss is mid-grey, and edge detection returns
    // its non-edge colour, or the edge colour once inverted. The coloured emboss halves the input.
    // For the chromatic case the tint gives 0.4 * 1.5 = 0.6, 0.6 * 0.75 = 0.45 and 0.8 * 0.75 =
    // 0.6. With white anchors the tetra keeps the largest channel, 0.8.
    const std::vector<std::tuple<const char*, Values, Bgra>> cases = {
        {"orvex_shader_normal_map", {{u"strength", 1}}, Opaque(0.5, 0.5, 1)},
        {"orvex_shader_normal_map", {{u"strength", 3}, {u"offsetHeight", 1}, {u"type", 1}}, Opaque(0.5, 0.5, 1)},
        {"orvex_shader_edge_detection", nonEdge, Opaque(0.2, 0.3, 0.9)},
        {"orvex_shader_edge_detection", inverted, Opaque(1, 0, 0)},
        {"orvex_shader_drawings", {{u"AngleNum", 30}, {u"SampNum", 3}}, Opaque(1, 1, 1)},
        {"orvex_shader_emboss", {}, Opaque(0.5, 0.5, 0.5)},
        {"orvex_shader_emboss_color",
         {{u"Angle_Steps", 4}, {u"Radius_Steps", 2}, {u"ampFactor", 5}},
         Opaque(0.2, 0.3, 0.4)},
        // Posterised to six levels: 0.4, 0.6, 0.8 stay.
        {"orvex_shader_cell_shaded",
         {{u"Angle_Steps", 5}, {u"Radius_Steps", 3}, {u"ampFactor", 4}},
         Opaque(0.4, 0.6, 0.8)},
        {"orvex_shader_zoom_blur", {{u"samples", 0}, {u"magnitude", 0.7}}, Opaque(0.4, 0.6, 0.8)},
        // No displacement, three samples: red, cyan, red weights tint red by 1.5 and the rest by 0.75.
        {"orvex_shader_chromatic_aberration", {{u"num_iter", 1}, {u"gamma", 1}}, Opaque(0.6, 0.45, 0.6)},
        {"orvex_shader_intensity_scope", {{u"gain", 1}}, Opaque(0.4, 0.6, 0.8)},
        // A grey-free pixel: the tetra's anchors all white map every hue to its value.
        {"orvex_shader_tetra",
         {{u"redR", 1},
          {u"redG", 1},
          {u"redB", 1},
          {u"yelR", 1},
          {u"yelG", 1},
          {u"yelB", 1},
          {u"grnR", 1},
          {u"grnG", 1},
          {u"grnB", 1},
          {u"cynR", 1},
          {u"cynG", 1},
          {u"cynB", 1},
          {u"bluR", 1},
          {u"bluG", 1},
          {u"bluB", 1},
          {u"magR", 1},
          {u"magG", 1},
          {u"magB", 1}},
         Opaque(0.8, 0.8, 0.8)},
    };
    for (const auto& [id, values, expected] : cases)
    {
        SCOPED_TRACE(id);
        const Picture output = Draw(id, values, input);
        // Neighbours beyond the picture are transparent, so pixels near the edge see an
        // edge there; the middle sees only the uniform colour.
        for (const auto& [x, y] : {std::pair{12U, 8U}, std::pair{6U, 4U}, std::pair{17U, 11U}})
        {
            EXPECT_TRUE(NearPixel(output.At(x, y), expected)) << x << "," << y;
        }
    }
}

TEST_F(ShaderStylizeBodiesRendering, TheColourEffectsKeepTransparentPixelsTransparent)
{
    // Columns 0 to 5 are clear and 6 to 11 opaque, so the clear half borders on real colour that
    // an effect could spread into it.
    const Picture input = MakePicture(12, 12,
                                      [](std::uint32_t x, std::uint32_t) -> Bgra {
                                          return x < 6 ? kClear : Bgra{50, 100, 150, 255};
                                      });
    // The character check after the loop takes its values from cases.back(), so the ascii entry
    // has to stay last.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_cartoon", {{u"hue_steps", 3}, {u"value_steps", 4}}},
        {"orvex_shader_density_sat_hue", {{u"global_density", 0.5}, {u"global_saturation", 1}}},
        {"orvex_shader_tetra", {{u"redR", 1}, {u"bluG", 1}}},
        {"orvex_shader_intensity_scope", {{u"blend", 1}, {u"gain", 2}}},
        {"orvex_shader_tv_crt_subpixel", {}},
        {"orvex_shader_ascii",
         {{u"scale", 1}, {u"base_color_x", 1}, {u"base_color_y", 1}, {u"base_color_z", 1}, {u"base_color_w", 1}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        const Picture output = Draw(id, values, input);
        for (std::uint32_t y = 0; y < 12; ++y)
        {
            for (std::uint32_t x = 0; x < 6; ++x)
            {
                // A fatal check: the first wrong pixel ends the test instead of reporting up to 72
                // of them for one effect.
                ASSERT_TRUE(NearPixel(output.At(x, y), kClear, 0)) << x << "," << y;
            }
        }
    }
    // A character cell of 6 x 10 pixels at luma level 3 of 8: its centre lies on the bars
    // and keeps the input's colour, its corner lies off the bars and the dot and is clear.
    const Picture glyphs = Draw("orvex_shader_ascii", cases.back().second, input);
    // The opaque half starts at x = 6, where the second cell begins, so (9, 5) is that cell's
    // centre and (6, 0) its corner. The colour's luma is roughly 108 of 255, or 0.42; times 8 that
    // is about 3.4, hence level 3.
    EXPECT_TRUE(NearPixel(glyphs.At(9, 5), {50, 100, 150, 255}));
    EXPECT_TRUE(NearPixel(glyphs.At(6, 0), kClear, 0));
}

TEST_F(ShaderStylizeBodiesRendering, RetroPatternsAndCountsFollowTheirRules)
{
    // Channel widths below 1 and no gaps: three columns, one channel each, tripled.
    const Picture grey = SolidPicture(9, 4, Opaque(0.2, 0.2, 0.2));
    // A width of 0.3 is raised to one pixel, so columns repeat red, green, blue. A column shows
    // one channel out of three, and tripling makes up for it: 0.2 * 3 = 0.6.
    const Picture crt = Draw("orvex_shader_tv_crt_subpixel", {{u"channelWidth", 0.3}}, grey);
    for (std::uint32_t x = 0; x < 9; ++x)
    {
        const Bgra expected = x % 3 == 0 ? Opaque(0.6, 0, 0) : (x % 3 == 1 ? Opaque(0, 0.6, 0) : Opaque(0, 0, 0.6));
        EXPECT_TRUE(NearPixel(crt.At(x, 2), expected)) << x;
    }
    // A row gap of one pixel below rows of two.
    const Picture rows = Draw("orvex_shader_tv_crt_subpixel", {{u"channelHeight", 2}, {u"vGap", 1}}, grey);
    // Rows repeat every 2 + 1 = 3 pixels: rows 0 and 1 are lit and row 2 is the gap. The gap is
    // opaque black, not transparent.
    EXPECT_TRUE(NearPixel(rows.At(0, 1), Opaque(0.6, 0, 0)));
    EXPECT_TRUE(NearPixel(rows.At(0, 2), {0, 0, 0, 255}));

    // Counts are clamped after rounding: below the floor and above the limit.
    const Picture ramp = Ramp(32, 20);
    // Draws the same ramp with an out-of-range count and with the limit it should fall back to.
    // The ramp is essential here: on a flat picture different counts would give the same colour
    // and the comparison would prove nothing.
    const auto same = [&](const char* id, Values a, Values b)
    {
        SCOPED_TRACE(id);
        EXPECT_LE(WorstDifference(Draw(id, a, ramp), Draw(id, b, ramp)), 1);
    };
    // The pairs spell out the limits: zoom samples 1 to 100, at least 3 iterations for the
    // aberration, at most 25 angles and at least 1 sample for the drawing, and at most 20 for both
    // cell-shading counts.
    same("orvex_shader_zoom_blur", {{u"samples", -4}, {u"magnitude", 0.5}}, {{u"samples", 1}, {u"magnitude", 0.5}});
    same("orvex_shader_zoom_blur", {{u"samples", 900}, {u"magnitude", 0.5}}, {{u"samples", 100}, {u"magnitude", 0.5}});
    same("orvex_shader_chromatic_aberration", {{u"num_iter", 0}, {u"power", 0.3}, {u"gamma", 2}},
         {{u"num_iter", 3}, {u"power", 0.3}, {u"gamma", 2}});
    same("orvex_shader_drawings", {{u"AngleNum", 99}, {u"SampNum", 0}}, {{u"AngleNum", 25}, {u"SampNum", 1}});
    same("orvex_shader_cell_shaded", {{u"Angle_Steps", 40}, {u"Radius_Steps", 30}, {u"ampFactor", 2}},
         {{u"Angle_Steps", 20}, {u"Radius_Steps", 20}, {u"ampFactor", 2}});
    // One zoom sample lies halfway along the way toward the centre, not at the pixel.
    const Picture one = Draw("orvex_shader_zoom_blur", {{u"samples", 1}, {u"magnitude", 1}}, ramp);
    // The centre is (16, 10), so halfway from the pixel centre (0.5, 0.5) is (8.25, 5.25), inside
    // pixel (8, 5). The ramp there is about 50 in each colour channel against 0 at the corner, so
    // a tolerance of 12 absorbs the quarter-pixel offset and still tells the two places apart.
    EXPECT_TRUE(NearPixel(one.At(0, 0), ramp.At(8, 5), 12));

    // The four-colour camera: without dither each luma band picks its colour.
    const Values palette = {{u"color_1_x", 1}, {u"color_1_w", 1}, {u"color_2_y", 1}, {u"color_2_w", 1},
                            {u"color_3_z", 1}, {u"color_3_w", 1}, {u"color_4_x", 1}, {u"color_4_y", 1},
                            {u"color_4_z", 1}, {u"color_4_w", 1}, {u"contrast", 1},  {u"gamma", 1},
                            {u"pixelSize", 1}};
    // The four greys are 0.1, 0.37, 0.64 and 0.91, one in each quarter of the range, so the
    // palette appears in order: red, green, blue, white.
    const Picture bands = Draw("orvex_shader_gb_camera", palette,
                               MakePicture(4, 1,
                                           [](std::uint32_t x, std::uint32_t) -> Bgra
                                           { return Opaque(0.1 + 0.27 * x, 0.1 + 0.27 * x, 0.1 + 0.27 * x); }));
    EXPECT_TRUE(NearPixel(bands.At(0, 0), Opaque(1, 0, 0)));
    EXPECT_TRUE(NearPixel(bands.At(1, 0), Opaque(0, 1, 0)));
    EXPECT_TRUE(NearPixel(bands.At(2, 0), Opaque(0, 0, 1)));
    EXPECT_TRUE(NearPixel(bands.At(3, 0), Opaque(1, 1, 1)));
}

TEST_F(ShaderStylizeBodiesRendering, TimeDrivenBodiesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture ramp = Ramp(40, 24);
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_zoom_blur", {{u"samples", 8}, {u"magnitude", 0.6}, {u"glitch", 1}, {u"speed_percent", 40}}},
        {"orvex_shader_chromatic_aberration", {{u"num_iter", 9}, {u"power", 0.4}, {u"use_random", 1}, {u"gamma", 1}}},
        {"orvex_shader_chroma_uv_distortion", {{u"distortion", 40}, {u"amplitude", 300}, {u"chroma", 0.3}}},
        {"orvex_shader_glitch_periodic", {{u"PERI", 1}, {u"DURA", 2}, {u"AMPL", 0.3}, {u"SCRA", 0.5}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        // The first two draws use identical timing and must agree byte for byte, even with the
        // random and glitch options on. The third moves both the frame counters and the time, and
        // has to differ by more than the rounding noise accepted elsewhere.
        const Picture a = Draw(id, values, ramp, {3, 0.3, 3, 1});
        const Picture b = Draw(id, values, ramp, {3, 0.3, 3, 1});
        const Picture later = Draw(id, values, ramp, {29, 1.45, 30, 1});
        EXPECT_EQ(a.bgra, b.bgra);
        EXPECT_GT(WorstDifference(a, later), 2);
    }
    // A negative duration never activates the glitch; full scratches swap red and blue in every column.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_glitch_periodic",
                                   {{u"PERI", 1}, {u"DURA", -1}, {u"AMPL", 0.3}, {u"SCRA", 1}}, ramp, {3, 0.3, 3, 1}),
                              ramp),
              1);
    const Picture swapped =
        Draw("orvex_shader_glitch_periodic", {{u"PERI", 1}, {u"DURA", 2}, {u"SCRA", 1}}, ramp, {3, 0.3, 3, 1});
    for (const auto& [x, y] : {std::pair{3U, 2U}, std::pair{30U, 20U}})
    {
        const Bgra in = ramp.At(x, y);
        // Indices 0 and 2 are blue and red. At (30, 20) the ramp has blue 210 and red 190, and the
        // output must have them the other way round.
        EXPECT_TRUE(NearPixel(swapped.At(x, y), {in[2], in[1], in[0], in[3]})) << x << "," << y;
    }
}
