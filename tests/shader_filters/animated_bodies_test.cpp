/*
 * Renders shader filter bodies on small pictures and checks the pixels against a second render,
 * against the input, or against the same formula worked out here in double precision. A table
 * names the parameters of each effect; the fixture's Draw looks an effect up there, sets the
 * values a test gives and renders at one frame timing. Pictures store premultiplied bytes with
 * blue first, while the formulas work on unit values with red first, and UnitAt and Expected
 * convert between the two. The formula tests allow a small difference for rounding, and the tests
 * of repetition in time compare bytes exactly.
 */
#include "tests/shader_filters/support/PointwiseCases.h"

#include <functional>

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kClear{0, 0, 0, 0};

// Adds the five colour selection parameters that several effects share behind an effect's own
// names. The list is taken by value, so the literal passed in can be extended in place.
std::vector<const char*> WithSelection(std::vector<const char*> ids)
{
    ids.insert(ids.end(), {"Apply_To_Specific_Color", "Color_To_Replace_x", "Color_To_Replace_y", "Color_To_Replace_z",
                           "Color_To_Replace_w"});
    return ids;
}

// The one table of effects, built on the first call and kept, so the returned reference stays
// valid. Colours are listed as one number per component, with _x to _w for red, green, blue and
// alpha; the shine's light has no alpha. The glass and the specular shine leave out the trailing
// true, and the triskele has no parameters. An effect must be listed here before Draw can find it.
const std::vector<BodyParameters>& AnimatedEffects()
{
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_glitch", {"SPEED", "AMT"}, true},
        {"orvex_shader_glitch_analog",
         WithSelection({"pulse_speed_percent", "scan_line_jitter_threshold_percent", "scan_line_jitter_displacement",
                        "horizontal_shake", "vertical_speed", "vertical_jump_amount", "color_drift_amount",
                        "color_drift_speed", "rotate_colors", "Replace_Image_Color", "alpha_percent",
                        "Apply_To_Alpha_Layer"}),
         true},
        {"orvex_shader_vcr",
         {"vertical_height", "vertical_factor", "vertical_shift", "distort", "stripe", "vignet"},
         true},
        {"orvex_shader_vhs",
         WithSelection({"noiseQuality", "noiseIntensity", "range", "offsetIntensity", "colorOffsetIntensity",
                        "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage"}),
         true},
        {"orvex_shader_zigzag",
         {"center_x", "center_y", "angle", "animate", "phase", "amplitude", "period", "radius"},
         true},
        {"orvex_shader_doodle", {"Snap_Percent", "Doodle_Scale_Percent"}, true},
        {"orvex_shader_drunk",
         {"pulse_speed_percent", "ease", "glitch", "blur", "min_brightness", "max_brightness", "glow_color_x",
          "glow_color_y", "glow_color_z", "glow_color_w", "glow_percent", "Apply_To_Alpha_Layer"},
         true},
        {"orvex_shader_rain_window", {"size", "speed", "trail_strength", "blurSize", "trail_color", "debug"}, true},
        {"orvex_shader_frosted_glass",
         {"Animate", "Scale", "Amount", "Horizontal_Border", "Border_Offset", "Border_Color_x", "Border_Color_y",
          "Border_Color_z", "Border_Color_w", "Alpha_Percent"},
         true},
        {"orvex_shader_glass",
         {"xSize", "ySize", "Offset_Amount", "Horizontal_Border", "Border_Offset", "Reflection_Offset",
          "Border_Color_x", "Border_Color_y", "Border_Color_z", "Border_Color_w", "Glass_Color_x", "Glass_Color_y",
          "Glass_Color_z", "Glass_Color_w", "Alpha_Percent"}},
        {"orvex_shader_rotatoe",
         {"Angle_Degrees", "speed_percent", "Axis_X", "Axis_Y", "Axis_Z", "center_width_percentage",
          "center_height_percentage", "Rotate_Transform", "Rotate_Pixels", "Rotate_Colors"},
         true},
        {"orvex_shader_spotlight",
         {"Speed_Percent", "Horizontal_Offset", "Vertical_Offset", "Glitch", "Focus_Percent", "Spotlight_Color_x",
          "Spotlight_Color_y", "Spotlight_Color_z", "Spotlight_Color_w"},
         true},
        {"orvex_shader_specular_shine",
         {"stretchNormalX", "stretchNormalY", "flattenNormal", "LightPositionX", "LightPositionY", "roughness",
          "lightStrength", "Light_Color_x", "Light_Color_y", "Light_Color_z"}},
        {"orvex_shader_rainbow",
         WithSelection({"Vertical", "Rotational", "Rotation_Offset", "Spread", "Speed", "Saturation", "Luminosity",
                        "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage"}),
         true},
        {"orvex_shader_rgb_color_wheel",
         WithSelection({"center_width_percentage", "center_height_percentage", "speed", "color_depth",
                        "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage"}),
         true},
        {"orvex_shader_simple_gradient",
         WithSelection(
             {"speed_percentage", "Animate_Lens_Flair", "Lens_Flair", "alpha_percentage", "Apply_To_Alpha_Layer"}),
         true},
        {"orvex_shader_gradient",
         WithSelection({"gradient_center_width_percentage",
                        "gradient_center_height_percentage",
                        "horizontal",
                        "vertical",
                        "pulse_speed",
                        "ease",
                        "rotate_colors",
                        "start_color_x",
                        "start_color_y",
                        "start_color_z",
                        "start_color_w",
                        "middle_color_x",
                        "middle_color_y",
                        "middle_color_z",
                        "middle_color_w",
                        "end_color_x",
                        "end_color_y",
                        "end_color_z",
                        "end_color_w",
                        "start_step",
                        "middle_step",
                        "end_step",
                        "alpha_percent",
                        "Apply_To_Alpha_Layer"}),
         true},
        {"orvex_shader_triskele", {}, true},
        {"orvex_shader_hexagon",
         {"Quantity", "Zoom_Animate", "Speed_Percent", "Offset_X", "Offset_Y", "Distort_X", "Distort_Y", "Equilateral",
          "Glitch", "Border_Width", "Hex_Color_x", "Hex_Color_y", "Hex_Color_z", "Hex_Color_w", "Alpha_Percent",
          "Blend"},
         true},
        {"orvex_shader_matrix",
         {"mouse_x", "mouse_y", "Invert_Direction", "Ratio", "lumaMin", "lumaMinSmooth", "Alpha_Percentage",
          "Apply_To_Alpha_Layer"},
         true},
        {"orvex_shader_embers",
         {"Layers_Count", "Animation_Speed", "Movement_Direction_Horizontal", "Movement_Direction_Vertical",
          "Movement_Speed_Percent", "lumaMin", "lumaMinSmooth", "Alpha_Percentage", "Apply_To_Alpha_Layer"},
         true},
        {"orvex_shader_fire",
         WithSelection({"Speed", "Flame_Size", "Fire_Type", "Invert", "lumaMin", "lumaMinSmooth", "Replace_Image_Color",
                        "Apply_To_Image", "Alpha_Percentage"}),
         true},
        {"orvex_shader_fire_3",
         WithSelection({"Movement_Direction_Horizontal", "Movement_Direction_Vertical", "Speed", "Full_Width",
                        "Flame_Size", "Spark_Grid_Height", "Flame_Modifier", "Flame_Tongue_Size", "Invert", "lumaMin",
                        "lumaMinSmooth", "Replace_Image_Color", "Apply_To_Image", "Alpha_Percentage"}),
         true},
    };
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;

// Joins the parameter table to the shared render fixture, so that a test can name an effect by its
// id and list just the values it cares about.
class AnimatedBodyTest : public BodyRenderTest
{
protected:
    // Builds the definition and the configuration afresh for each call, with the input's size, so
    // one draw's settings do not carry over to the next. Parameters that are not listed keep what
    // ConfigFor gave them. The second number of the timing is the time in seconds that the
    // formulas below use.
    Picture Draw(const char* id, const Values& values, const Picture& input, FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = BodyDefinition(Effect(AnimatedEffects(), id));
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing);
    }
};

// Gives each pixel its own colour, so a picture that moved or turned can be told from one that did
// not: blue rises by 5 a column, green by 9 a row. A move by one pixel therefore exceeds the
// tolerance of 2. The bytes wrap beyond 52 columns or 29 rows; the largest use, 40 x 24, reaches
// 195 and 207.
Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 9),
                                   static_cast<std::uint8_t>(60 + x), 255};
                       });
}

// The unit premultiplied colour of a pixel.
Rgba UnitAt(const Picture& picture, std::uint32_t x, std::uint32_t y)
{
    // The bytes are stored blue first and the result counts from red, so the entries 0 and 2
    // change places: {0, 0, 255, 255} becomes {1, 0, 0, 1}, opaque red.
    const Bgra p = picture.At(x, y);
    return {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
}

// The picture whose pixel (x, y) is colour(x, y, u, v) (premultiplied, v downward).
Picture Expected(std::uint32_t width, std::uint32_t height,
                 const std::function<Rgba(std::uint32_t, std::uint32_t, double, double)>& colour)
{
    return MakePicture(width, height,
                       [&](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           // The coordinates are taken at the pixel's centre, as a shader samples
                           // them: in a picture 20 wide, column 0 has u = 0.025 and column 19 has
                           // u = 0.975.
                           const Rgba c = colour(x, y, (x + 0.5) / width, (y + 0.5) / height);
                           // Swaps red and blue back into the stored order. The colour must
                           // already be multiplied by its alpha, since that is not done here.
                           return {UnitByte(c[2]), UnitByte(c[1]), UnitByte(c[0]), UnitByte(c[3])};
                       });
}

// The shader function of this name. The first edge may be the larger one, which makes a falling
// ramp: with edges 0.35 and 0.1 the result is 0 at 0.35 and 1 at 0.1. The edges must differ,
// because their distance is the divisor.
double SmoothStep(double e0, double e1, double x)
{
    const double t = Saturate((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// The full colour for a hue measured in turns, not degrees. Taking off the whole part lets the hue
// run past 1 or below 0, as a turning angle does.
std::array<double, 3> HueRgb(double hue)
{
    std::array<double, 3> rgb{};
    const double offsets[3] = {0.0, 2.0 / 3.0, 1.0 / 3.0};
    for (int i = 0; i < 3; ++i)
    {
        // Each channel follows the same curve, shifted by a third of a turn. For hue 0, red gives
        // |0 - 3| - 1 = 2, cut to 1, while green at 2/3 and blue at 1/3 both give |1| - 1 = 0:
        // pure red.
        const double h = hue + offsets[i];
        rgb[i] = Saturate(std::abs((h - std::floor(h)) * 6 - 3) - 1);
    }
    return rgb;
}

// Blends the channels in a straight line: t = 0 gives a, t = 1 gives b. The weight is not limited,
// so the callers keep it between 0 and 1.
std::array<double, 3> Mix(const std::array<double, 3>& a, const std::array<double, 3>& b, double t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

} // namespace

// Takes the whole table, so an effect added there is covered without a change to this test.
TEST(ShaderAnimatedBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(AnimatedEffects());
}

using ShaderAnimatedBodiesRendering = AnimatedBodyTest;

// The colour effects must be a function of the time they are given: the same time repeats the same
// bytes, and a later time shows something else.
TEST_F(ShaderAnimatedBodiesRendering, TimedBodiesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input = Ramp(40, 24);
    // Settings that let the rainbow and the colour wheel replace the picture's colour at full
    // strength. Without them the moving colours could be too weak to see in the comparison.
    const Values over = {{u"Apply_To_Image", 1}, {u"Replace_Image_Color", 1}, {u"Alpha_Percentage", 100}};
    const auto with = [&](Values values)
    {
        // The shared values go behind a case's own. They name different parameters, so the order
        // in which the two groups are applied does not matter.
        values.insert(values.end(), over.begin(), over.end());
        return values;
    };
    // Each case turns on what moves as well as what makes it visible. The gradient, for example,
    // runs from opaque black through green to red, so that turning its colours changes the pixels.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_spotlight",
         {{u"Speed_Percent", 100}, {u"Focus_Percent", 30}, {u"Spotlight_Color_x", 1}, {u"Spotlight_Color_w", 1}}},
        {"orvex_shader_rainbow", with({{u"Spread", 1}, {u"Speed", 1}, {u"Saturation", 1}, {u"Luminosity", 0.5}})},
        {"orvex_shader_rgb_color_wheel", with({{u"center_width_percentage", 50},
                                               {u"center_height_percentage", 50},
                                               {u"speed", 1},
                                               {u"color_depth", 12}})},
        {"orvex_shader_simple_gradient", {{u"speed_percentage", 100}, {u"alpha_percentage", 100}}},
        {"orvex_shader_gradient",
         {{u"horizontal", 1},
          {u"rotate_colors", 1},
          {u"pulse_speed", 10},
          {u"end_color_x", 1},
          {u"end_color_w", 1},
          {u"start_color_w", 1},
          {u"middle_color_y", 1},
          {u"middle_color_w", 1},
          {u"middle_step", 0.5},
          {u"end_step", 1},
          {u"alpha_percent", 100}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        // The reference picture at 2.5 seconds; the next two lines draw it again at that time and
        // then at 7.5 seconds.
        const Picture a = Draw(id, values, input, {3, 2.5, 3, 1});
        EXPECT_EQ(a.bgra, Draw(id, values, input, {3, 2.5, 3, 1}).bgra);
        // More than 2 levels of a byte, so a rounding difference alone does not count as movement.
        EXPECT_GT(WorstDifference(a, Draw(id, values, input, {11, 7.5, 11, 1})), 2);
        // Where the input is transparent these stay transparent.
        EXPECT_LE(
            WorstDifference(Draw(id, values, SolidPicture(8, 8, kClear), {3, 2.5, 3, 1}), SolidPicture(8, 8, kClear)),
            0);
    }
}

// Covers the values at which a colour rule changes its answer: a wheel with no depth, a target
// colour just out of reach, gradient steps that coincide, and a surface without relief.
TEST_F(ShaderAnimatedBodiesRendering, ColourRulesHoldAtTheirEdges)
{
    // In unit terms this is red 160/255, green 120/255 and blue 80/255, the numbers the selection
    // cases below are built from.
    const Picture input = SolidPicture(20, 12, {80, 120, 160, 255});
    const Values over = {{u"Apply_To_Image", 1}, {u"Replace_Image_Color", 1}, {u"Alpha_Percentage", 100}};
    // A colour wheel of depth 1 or less is all hue 0: red.
    Values wheel = over;
    // The hue is the same for all pixels at this depth, which turns the wheel into a plain red
    // fill. The selection cases reuse that: where a pixel is chosen, the new colour is known to be
    // red.
    wheel.push_back({u"color_depth", 0.5});
    wheel.push_back({u"center_width_percentage", 50});
    wheel.push_back({u"center_height_percentage", 50});
    EXPECT_LE(
        WorstDifference(Draw("orvex_shader_rgb_color_wheel", wheel, input), SolidPicture(20, 12, {0, 0, 255, 255})), 1);
    // Colour selection: a target 0.25 or more away keeps the picture; an exact match takes
    // the weight of the target's alpha.
    const auto select = [&](double r, double g, double b, double weight)
    {
        // Copies the red wheel's settings, so the selection is the one thing that differs from the
        // fill checked above.
        Values values = wheel;
        values.insert(values.end(), {{u"Apply_To_Specific_Color", 1},
                                     {u"Color_To_Replace_x", r},
                                     {u"Color_To_Replace_y", g},
                                     {u"Color_To_Replace_z", b},
                                     {u"Color_To_Replace_w", weight}});
        return Draw("orvex_shader_rgb_color_wheel", values, input);
    };
    // Green and blue match exactly and red is off by 0.26, just beyond the reach of 0.25, so the
    // picture comes back unchanged.
    EXPECT_LE(WorstDifference(select(160 / 255.0 - 0.26, 120 / 255.0, 80 / 255.0, 1), input), 1);
    // An exact match with weight 0.5 lands half way between the picture and red: blue goes from 80
    // to 40, green from 120 to 60, and red from 160 to the middle between 160 and 255.
    EXPECT_TRUE(NearPixel(select(160 / 255.0, 120 / 255.0, 80 / 255.0, 0.5).At(4, 4),
                          {UnitByte(80 / 510.0), UnitByte(120 / 510.0), UnitByte((160 / 255.0 + 1) / 2), 255}));
    // A gradient with all steps equal still divides: start colour before, end colour after.
    const Picture steps = Draw("orvex_shader_gradient",
                               {{u"horizontal", 1},
                                {u"start_step", 0.5},
                                {u"middle_step", 0.5},
                                {u"end_step", 0.5},
                                {u"start_color_x", 1},
                                {u"start_color_w", 1},
                                {u"end_color_z", 1},
                                {u"end_color_w", 1},
                                {u"middle_color_w", 1},
                                {u"alpha_percent", 100}},
                               input);
    // Column 2 has u = 0.125, before the shared step at 0.5, and is red; column 17 has u = 0.875,
    // behind it, and is blue. Both are written with blue first.
    EXPECT_TRUE(NearPixel(steps.At(2, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(steps.At(17, 5), {255, 0, 0, 255}));
    // A flat picture has no relief: the normal faces the viewer, and the shine follows the
    // light's direction alone (roughness 1: squared).
    const Picture shine = Draw("orvex_shader_specular_shine",
                               {{u"flattenNormal", 1},
                                {u"LightPositionX", 0.5},
                                {u"LightPositionY", 0.5},
                                {u"roughness", 1},
                                {u"lightStrength", 0.2},
                                {u"Light_Color_x", 1}},
                               input);
    // Three points at different distances from the light, one near the middle and two toward the
    // sides, so a shine that ignored the direction would fail.
    for (const auto& [x, y] : {std::pair{10U, 6U}, std::pair{3U, 3U}, std::pair{16U, 9U}})
    {
        // The vector from the pixel's centre to the light at the middle of the picture, in units
        // of the picture's width and height.
        const double lx = 0.5 - (x + 0.5) / 20, ly = 0.5 - (y + 0.5) / 12;
        // The cosine between that direction and a normal facing the viewer: the light's height of
        // 0.5 over the vector's length, with 0.25 as the height squared.
        const double facing = 0.5 / std::sqrt(lx * lx + ly * ly + 0.25);
        // At (3, 3) the squared cosine is 0.25 / 0.399 = 0.627, so 0.2 of it adds 0.125 to the red
        // of 0.627 and gives the byte 192. Green and blue stay, because the light is red.
        const double red = 160 / 255.0 + facing * facing * 0.2;
        EXPECT_TRUE(NearPixel(shine.At(x, y), {80, 120, UnitByte(red), 255})) << x << "," << y;
    }
}

// Asks the same of the effects that move, bend or cover the picture, and then takes away the
// animation switch from some of them to show that time no longer matters.
TEST_F(ShaderAnimatedBodiesRendering, DistortionsAndPatternsRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input = Ramp(40, 24);
    // An effect needs its strength and its motion both above zero to change with time. The zigzag,
    // the hexagon and the frosted glass come back in the second list without animate, Zoom_Animate
    // and Animate.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_glitch", {{u"SPEED", 1}, {u"AMT", 0.5}}},
        {"orvex_shader_glitch_analog",
         {{u"scan_line_jitter_displacement", 12},
          {u"horizontal_shake", 3},
          {u"vertical_speed", 10},
          {u"Replace_Image_Color", 1},
          {u"alpha_percent", 100}}},
        {"orvex_shader_vcr", {{u"vertical_height", 10}, {u"vertical_factor", 10}, {u"distort", 5}, {u"stripe", 1}}},
        {"orvex_shader_vhs",
         {{u"noiseQuality", 24},
          {u"noiseIntensity", 10},
          {u"range", 0.5},
          {u"offsetIntensity", 0.05},
          {u"colorOffsetIntensity", 2},
          {u"Replace_Image_Color", 1},
          {u"Apply_To_Image", 1},
          {u"Alpha_Percentage", 100}}},
        {"orvex_shader_zigzag",
         {{u"center_x", 0.5},
          {u"center_y", 0.5},
          {u"animate", 2},
          {u"period", 0.2},
          {u"amplitude", 4},
          {u"radius", 1}}},
        {"orvex_shader_doodle", {{u"Snap_Percent", 10}, {u"Doodle_Scale_Percent", 5}}},
        {"orvex_shader_drunk",
         {{u"pulse_speed_percent", 50},
          {u"blur", 3},
          {u"max_brightness", 100},
          {u"glow_color_x", 1},
          {u"glow_color_w", 1},
          {u"glow_percent", 50}}},
        {"orvex_shader_rain_window",
         {{u"size", 0.2}, {u"speed", 50}, {u"trail_strength", 100}, {u"blurSize", 3}, {u"trail_color", 50}}},
        {"orvex_shader_frosted_glass", {{u"Animate", 1}, {u"Scale", 2}, {u"Amount", 0.05}, {u"Alpha_Percent", 100}}},
        {"orvex_shader_rotatoe",
         {{u"speed_percent", 30},
          {u"Axis_Z", 1},
          {u"center_width_percentage", 50},
          {u"center_height_percentage", 50},
          {u"Rotate_Transform", 1}}},
        {"orvex_shader_triskele", {}},
        {"orvex_shader_hexagon",
         {{u"Quantity", 4},
          {u"Zoom_Animate", 1},
          {u"Speed_Percent", 100},
          {u"Distort_X", 1},
          {u"Distort_Y", 1},
          {u"Border_Width", 20},
          {u"Hex_Color_x", 1},
          {u"Hex_Color_w", 1},
          {u"Alpha_Percent", 100}}},
        {"orvex_shader_matrix", {{u"Ratio", 4}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}}},
        {"orvex_shader_embers",
         {{u"Layers_Count", 4},
          {u"Animation_Speed", 1},
          {u"Movement_Direction_Horizontal", 1},
          {u"Movement_Direction_Vertical", 1},
          {u"Movement_Speed_Percent", 100},
          {u"lumaMinSmooth", 1},
          {u"Alpha_Percentage", 100},
          {u"Apply_To_Alpha_Layer", 1}}},
        {"orvex_shader_fire",
         {{u"Speed", 100}, {u"Flame_Size", 50}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}}},
        {"orvex_shader_fire_3",
         {{u"Speed", 100},
          {u"Full_Width", 1},
          {u"Flame_Size", 1},
          {u"Flame_Modifier", 1.5},
          {u"Flame_Tongue_Size", 1},
          {u"lumaMinSmooth", 1},
          {u"Alpha_Percentage", 100}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        const Picture a = Draw(id, values, input, {3, 2.5, 3, 1});
        // Noise and jitter have to come from the time and the position alone; a random source
        // outside the frame's inputs would break this equality.
        EXPECT_EQ(a.bgra, Draw(id, values, input, {3, 2.5, 3, 1}).bgra);
        // The two times lie 4.87 seconds apart, which is enough for the stepped effects in the
        // list to have moved on as well.
        EXPECT_GT(WorstDifference(a, Draw(id, values, input, {11, 7.37, 11, 1})), 2);
    }
    // Time enters these only through their animation switches, and the glass not at all.
    const std::vector<std::pair<const char*, Values>> still = {
        {"orvex_shader_frosted_glass", {{u"Scale", 2}, {u"Amount", 0.05}, {u"Alpha_Percent", 100}}},
        {"orvex_shader_zigzag",
         {{u"center_x", 0.5}, {u"center_y", 0.5}, {u"period", 0.2}, {u"amplitude", 4}, {u"radius", 1}}},
        {"orvex_shader_hexagon",
         {{u"Quantity", 4},
          {u"Speed_Percent", 100},
          {u"Distort_X", 1},
          {u"Distort_Y", 1},
          {u"Border_Width", 20},
          {u"Hex_Color_x", 1},
          {u"Hex_Color_w", 1},
          {u"Alpha_Percent", 100}}},
        {"orvex_shader_glass",
         {{u"xSize", 4},
          {u"ySize", 4},
          {u"Offset_Amount", 3},
          {u"Glass_Color_z", 1},
          {u"Glass_Color_w", 1},
          {u"Alpha_Percent", 100}}},
    };
    for (const auto& [id, values] : still)
    {
        SCOPED_TRACE(id);
        const Picture a = Draw(id, values, input, {3, 2.5, 3, 1});
        // Shows first that the effect does something to the picture. Otherwise an effect that drew
        // nothing would pass the comparison across times below.
        EXPECT_GT(WorstDifference(a, input), 2);
        // The other numbers of the timing change along with the time, so none of them may reach
        // the pixels either.
        EXPECT_EQ(a.bgra, Draw(id, values, input, {11, 7.37, 11, 1}).bgra);
    }
}

// Each effect is left with its amount at zero or behind a limit while its other settings stay on.
// What remains must be the picture, translucent pixels included.
TEST_F(ShaderAnimatedBodiesRendering, NeutralSettingsLeaveThePictureInPlace)
{
    const Picture input = PointwisePicture(30, 18);
    // The settings that are on matter as much as the missing one: the analogue glitch keeps a
    // displacement of 40 pixels that its threshold holds back, and the doodle keeps its cells but
    // has no distance to move them.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_glitch", {{u"SPEED", 1}, {u"AMT", 0}}},
        // Hash values lie below 1: a threshold of 100 percent never jitters a row.
        {"orvex_shader_glitch_analog",
         {{u"scan_line_jitter_threshold_percent", 100},
          {u"scan_line_jitter_displacement", 40},
          {u"pulse_speed_percent", 30},
          {u"Replace_Image_Color", 1},
          {u"alpha_percent", 100}}},
        // The colour channels are shifted unpremultiplied: translucent rows keep their colour.
        {"orvex_shader_vhs",
         {{u"noiseQuality", 24},
          {u"range", 0.5},
          {u"Replace_Image_Color", 1},
          {u"Apply_To_Image", 1},
          {u"Alpha_Percentage", 100}}},
        // Nothing farther than 0.0001 from the centre moves with a radius of 0.
        {"orvex_shader_zigzag",
         {{u"center_x", 0.5}, {u"center_y", 0.5}, {u"amplitude", 10}, {u"period", 0}, {u"radius", 0}}},
        {"orvex_shader_doodle", {{u"Snap_Percent", 10}, {u"Doodle_Scale_Percent", 0}}},
        {"orvex_shader_drunk", {{u"pulse_speed_percent", 50}, {u"max_brightness", 100}, {u"glow_color_w", 1}}},
        {"orvex_shader_rain_window", {{u"size", 0.2}, {u"speed", 50}, {u"trail_color", 50}}},
        {"orvex_shader_frosted_glass",
         {{u"Animate", 1}, {u"Scale", 3}, {u"Border_Color_x", 1}, {u"Alpha_Percent", 100}}},
        {"orvex_shader_glass", {{u"xSize", 4}, {u"ySize", 4}, {u"Glass_Color_z", 1}, {u"Alpha_Percent", 100}}},
        // Without a z component in the axis the transform does not turn the picture.
        {"orvex_shader_rotatoe",
         {{u"Angle_Degrees", 30}, {u"Axis_X", 1}, {u"center_width_percentage", 50}, {u"Rotate_Transform", 1}}},
        {"orvex_shader_hexagon",
         {{u"Quantity", 4}, {u"Distort_X", 1}, {u"Distort_Y", 1}, {u"Hex_Color_x", 1}, {u"Hex_Color_w", 1}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        // Drawn at 2.7 seconds, so the picture is not still merely because the time is zero. One
        // level is allowed for taking the alpha out of a colour and multiplying it in again.
        EXPECT_LE(WorstDifference(Draw(id, values, input, {5, 2.7, 5, 1}), input), 1);
    }
}

// Recomputes four effects pixel by pixel. At time 0 the moving terms drop out, which leaves
// formulas short enough to state here.
TEST_F(ShaderAnimatedBodiesRendering, TapeRainAndGlassMatchTheirFormulas)
{
    const Picture input = PointwisePicture(20, 10);
    // Draws the shared input at time 0 and allows one level against the expected picture. The
    // trace names the effect, since the comparison itself prints just a number.
    const auto check = [&](const char* id, const Values& values, const Picture& expected)
    {
        SCOPED_TRACE(id);
        EXPECT_LE(WorstDifference(Draw(id, values, input, {1, 0, 1, 1}), expected), 1);
    };
    // At time 0 the tape neither creeps nor waves: stripes and vignette scale the colour,
    // and the shift moves the picture by whole pixels here.
    for (const double shift : {0.0, 10.0})
    {
        // The shift is in percent of the width: 10 percent of 20 columns is 2 whole columns, so no
        // filtering between pixels enters the result.
        check("orvex_shader_vcr",
              {{u"vertical_height", 10}, {u"vertical_shift", shift}, {u"stripe", 0.7}, {u"vignet", 1.5}},
              Expected(20, 10,
                       [&](std::uint32_t x, std::uint32_t y, double u, double v) -> Rgba
                       {
                           // Column x shows what lay two columns further right.
                           const std::uint32_t from = x + (shift > 0 ? 2 : 0);
                           // Columns 18 and 19 would read beyond the right edge, where nothing is,
                           // and become transparent instead of repeating the last column.
                           const Rgba c = from < 20 ? UnitAt(input, from, y) : Rgba{0, 0, 0, 0};
                           // The stripe factor runs between 0.7 and 1 with the pixel row, not with
                           // v. The vignette is 1 in the middle, where 16 * 0.5 * 0.5 * 0.5 * 0.5
                           // = 1, and falls toward 0 at all four edges before the power of 1.5 is
                           // taken.
                           const double k = (0.85 + 0.15 * std::sin((y + 0.5) * 0.7)) *
                                            std::pow(Saturate(16 * u * v * (1 - u) * (1 - v)), 1.5);
                           // Only the colour darkens. The alpha is kept, so the edges turn black
                           // and not transparent.
                           return {c[0] * k, c[1] * k, c[2] * k, c[3]};
                       }));
    }
    // One rain cell over the whole picture (its hash is 0 there), shown as its droplet and
    // trail masks: both ramps fall.
    check("orvex_shader_rain_window", {{u"size", 2}, {u"trail_strength", 100}, {u"debug", 1}},
          Expected(20, 10,
                   [](std::uint32_t, std::uint32_t, double u, double v) -> Rgba
                   {
                       // A size of 2 stretches one cell to twice the picture, so lx runs from -0.5
                       // to 0 and ly from 0 to 0.5. The droplet's centre therefore falls on the
                       // picture's upper right corner.
                       const double lx = u / 2 - 0.5, ly = v / 2;
                       // Full inside a distance of 0.1 and gone at 0.35. The factor 1.4 on ly
                       // makes the droplet wider than it is tall.
                       const double droplet = SmoothStep(0.35, 0.1, std::hypot(lx, 1.4 * ly));
                       // A narrow band along the right edge, multiplied by a slow fade downward:
                       // at ly = 0 the second ramp is about 0.58, and it reaches 0 at the bottom,
                       // where ly is 0.5.
                       const double trail = SmoothStep(0.12, 0.02, std::abs(lx)) * SmoothStep(0.5, -0.4, ly);
                       // The debug view puts the droplet in red and the trail in green and is
                       // opaque, so the two masks can be checked apart from the blur they would
                       // drive.
                       return {droplet, trail, 0, 1};
                   }));
    // The frosted glass's border line fades within two pixel widths across both orientations.
    for (const double horizontal : {0.0, 1.0})
    {
        check("orvex_shader_frosted_glass",
              {{u"Horizontal_Border", horizontal},
               {u"Border_Offset", 1},
               {u"Border_Color_x", 1},
               {u"Border_Color_w", 1},
               {u"Alpha_Percent", 100}},
              Expected(20, 10,
                       [&](std::uint32_t x, std::uint32_t y, double u, double v) -> Rgba
                       {
                           const Rgba c = UnitAt(input, x, y);
                           // An offset of 1 puts this line at 0.5, the middle. The fade is 2 / 20
                           // = 0.1 wide for both directions: at u = 0.525 the ramp is at a
                           // quarter, the step gives 0.156, and the line keeps a weight of 0.844.
                           const double mask = 1 - SmoothStep(0, 2.0 / 20, std::abs((horizontal > 0.5 ? v : u) - 0.5));
                           // The border is mixed into the colour without its alpha, and the
                           // input's alpha is multiplied in afterwards, so the line does not
                           // appear on transparent pixels.
                           return Premultiplied(Mix(Straight(c), {1, 0, 0}, mask), c[3]);
                       }));
    }
    // The glass tints by a third of its colour and adds the border's reflection, its offset unhalved.
    check("orvex_shader_glass",
          {{u"xSize", 4},
           {u"ySize", 4},
           {u"Horizontal_Border", 1},
           {u"Border_Offset", 0.25},
           {u"Reflection_Offset", 3},
           {u"Border_Color_x", 1},
           {u"Border_Color_y", 1},
           {u"Border_Color_z", 1},
           {u"Border_Color_w", 0.5},
           {u"Glass_Color_z", 1},
           {u"Glass_Color_w", 1},
           {u"Alpha_Percent", 60}},
          Expected(20, 10,
                   [&](std::uint32_t x, std::uint32_t y, double, double v) -> Rgba
                   {
                       const Rgba c = UnitAt(input, x, y);
                       // Brightest on the line at v = 0.25, which is exactly the centre of row 2,
                       // where it adds the border's alpha of 0.5. It reaches zero a third of the
                       // height away, and the eighth power keeps it tight around the line.
                       const double shine = 0.5 * std::pow(Saturate(1 - std::abs(v - 0.25) * 3), 8);
                       // The weight is 0.35 of the glass colour's alpha, which is 1 here. The tint
                       // comes before the reflection, so the reflection is not tinted.
                       std::array<double, 3> rgb = Mix(Straight(c), {0, 0, 1}, 0.35);
                       for (double& channel : rgb)
                       {
                           // The border is white, so the same amount goes onto all three channels.
                           channel += shine;
                       }
                       // The 60 percent scales the input's own alpha; an opaque pixel ends at 0.6
                       // and a transparent one stays clear.
                       return Premultiplied(rgb, c[3] * 0.6);
                   }));
}

// Recomputes the two effects that draw a figure of their own: the triskele, which makes its own
// alpha, and the hexagon outlines, which are laid over the picture.
TEST_F(ShaderAnimatedBodiesRendering, GeneratedPatternsMatchTheirFormulas)
{
    // The triskele corrects for the aspect ratio and draws without reading the input.
    const double time = 1.5;
    // A picture of 48 x 27 is not square, so a missing aspect correction would turn the round
    // figure into an oval and fail the comparison.
    const Picture triskele = Draw("orvex_shader_triskele", {}, PointwisePicture(48, 27), {2, time, 2, 1});
    EXPECT_LE(WorstDifference(triskele, Expected(48, 27,
                                                 [&](std::uint32_t, std::uint32_t, double u, double v) -> Rgba
                                                 {
                                                     // Coordinates from the middle, with v reaching from
                                                     // -1 to 1 and the width stretched by 48 / 27, about
                                                     // 1.78, so that equal distances are equal in pixels.
                                                     const double px = 2 * (u - 0.5) * 48 / 27, py = 2 * (v - 0.5);
                                                     const double radius = std::hypot(px, py);
                                                     // The figure turns by a quarter radian a second:
                                                     // 0.375 radians at 1.5 seconds.
                                                     const double angle = std::atan2(py, px) + 0.25 * time;
                                                     // Three times the angle gives three arms, and taking
                                                     // off the radius bends them into spirals. The rings
                                                     // below are round and travel with time.
                                                     const double arms = 0.5 + 0.5 * std::cos(3 * angle - 12 * radius);
                                                     const double rings = 0.5 + 0.5 * std::cos(28 * radius - time);
                                                     // The first ramp cuts the smooth product into clear
                                                     // shapes. The second fades the figure out between
                                                     // radius 0.75 and 1, so the corners stay empty.
                                                     const double mask = SmoothStep(0.35, 0.65, arms * rings) *
                                                                         (1 - SmoothStep(0.75, 1, radius));
                                                     // The angle divided by a full circle in radians
                                                     // gives the turns HueRgb expects, so the hue goes
                                                     // once around the figure while it drifts with time.
                                                     const auto hue = HueRgb(angle / 6.28318530718 + 0.03 * time);
                                                     // The colour is multiplied by the mask and the mask
                                                     // is also the alpha, which keeps the result
                                                     // premultiplied.
                                                     return {hue[0] * mask, hue[1] * mask, hue[2] * mask, mask};
                                                 })),
              1);
    // The hexagon outlines, blended with the picture, over a picture with transparent rows.
    const Picture input = PointwisePicture(32, 18);
    const Picture hexagons = Draw("orvex_shader_hexagon",
                                  {{u"Quantity", 3},
                                   {u"Offset_X", 0.1},
                                   {u"Offset_Y", 0.05},
                                   {u"Distort_X", 1.2},
                                   {u"Distort_Y", 1},
                                   {u"Equilateral", 1},
                                   {u"Border_Width", 30},
                                   {u"Hex_Color_x", 1},
                                   {u"Hex_Color_y", 0.5},
                                   {u"Hex_Color_w", 0.8},
                                   {u"Alpha_Percent", 100},
                                   {u"Blend", 1}},
                                  input);
    EXPECT_LE(WorstDifference(hexagons,
                              Expected(32, 18,
                                       [&](std::uint32_t x, std::uint32_t y, double u, double v) -> Rgba
                                       {
                                           // The picture is moved by the offsets, then divided
                                           // into three cells down. Across, the count is also
                                           // scaled by the distortion of 1.2 and by 0.866, the
                                           // height of an equilateral triangle of side 1.
                                           const double qx = (u + 0.1) * 3 * 1.2 * 0.8660254, qy = (v + 0.05) * 3;
                                           // Folds each cell about its centre, so cx and cy run
                                           // from 0 in the middle to 0.5 at the cell's edge and
                                           // one quarter describes the whole outline.
                                           const double cx = std::abs(qx - std::floor(qx) - 0.5);
                                           const double cy = std::abs(qy - std::floor(qy) - 0.5);
                                           // The larger of the two terms is the distance to a
                                           // hexagon's sides, slanted or flat. Taking off 0.45
                                           // leaves the distance from the outline, counted alike
                                           // on both sides of it.
                                           const double edge = std::abs(std::max(0.8660254 * cx + 0.5 * cy, cy) - 0.45);
                                           // The border width of 30 gives a line that is solid up
                                           // to 0.03 from the outline and gone at 0.05. At 0.04
                                           // the step is one half, so the alpha is 0.4 out of the
                                           // colour's 0.8.
                                           const double alpha = (1 - SmoothStep(0.03, 0.05, edge)) * 0.8;
                                           const Rgba c = UnitAt(input, x, y);
                                           const auto straight = Straight(c);
                                           // Blending multiplies the line's colour, 1, 0.5 and 0,
                                           // with the picture's colour, which is why red passes,
                                           // green is halved and blue is gone.
                                           const double rgb[3] = {straight[0], straight[1] * 0.5, 0};
                                           // The usual placing of one layer over another: the
                                           // picture keeps the share the line leaves free. The
                                           // alpha grows by the same rule, so a line is also drawn
                                           // where the picture is transparent.
                                           return {c[0] * (1 - alpha) + rgb[0] * alpha,
                                                   c[1] * (1 - alpha) + rgb[1] * alpha,
                                                   c[2] * (1 - alpha) + rgb[2] * alpha, c[3] * (1 - alpha) + alpha};
                                       })),
              1);
}

// Checks the angle in each of its uses: turning the picture about a centre, moving its pixels, and
// turning the hue of its colours.
TEST_F(ShaderAnimatedBodiesRendering, RotationTurnsThePictureItsPixelsAndItsHue)
{
    // A square with an even side maps pixel centres onto pixel centres in a quarter turn, so the
    // result can be compared with single input pixels. The upper left pixel, for example, shows
    // the one from the upper right.
    const Picture input = Ramp(20, 20);
    const Values centred = {{u"center_width_percentage", 50}, {u"center_height_percentage", 50}};
    // Puts the centre of the turn in the middle of the picture for each case that needs it, after
    // the case's own values.
    const auto with = [&](Values values)
    {
        values.insert(values.end(), centred.begin(), centred.end());
        return values;
    };
    // A quarter turn about the middle: (x, y) shows the input at (19 - y, x).
    EXPECT_LE(WorstDifference(Draw("orvex_shader_rotatoe",
                                   with({{u"Angle_Degrees", 90}, {u"Axis_Z", 1}, {u"Rotate_Transform", 1}}), input),
                              Expected(20, 20,
                                       [&](std::uint32_t x, std::uint32_t y, double, double)
                                       { return UnitAt(input, 19 - y, x); })),
              1);
    // The speed adds degrees per second: 60 degrees and 30 per second for one second.
    EXPECT_LE(WorstDifference(
                  Draw("orvex_shader_rotatoe",
                       with({{u"Angle_Degrees", 60}, {u"speed_percent", 30}, {u"Axis_Z", 1}, {u"Rotate_Transform", 1}}),
                       input, {2, 1, 2, 1}),
                  Expected(20, 20,
                           [&](std::uint32_t x, std::uint32_t y, double, double) { return UnitAt(input, 19 - y, x); })),
              1);
    // Turning the pixels along an x axis moves the picture by 0.05 of its width (one pixel).
    EXPECT_LE(WorstDifference(
                  Draw("orvex_shader_rotatoe",
                       with({{u"Angle_Degrees", 90}, {u"Axis_X", 1}, {u"Rotate_Transform", 1}, {u"Rotate_Pixels", 1}}),
                       input),
                  Expected(20, 20,
                           [&](std::uint32_t x, std::uint32_t y, double, double) {
                               // The last column would read column 20, outside the picture, and is
                               // therefore clear.
                               return x < 19 ? UnitAt(input, x + 1, y) : Rgba{0, 0, 0, 0};
                           })),
              1);
    // A third of a turn moves red to green.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_rotatoe", with({{u"Angle_Degrees", 120}, {u"Rotate_Colors", 1}}),
                                   SolidPicture(6, 6, {0, 0, 255, 255})),
                              SolidPicture(6, 6, {0, 255, 0, 255})),
              1);
    // The analogue glitch's colour rotation takes each channel from the next.
    const Picture rotated = Draw("orvex_shader_glitch_analog",
                                 {{u"scan_line_jitter_threshold_percent", 100},
                                  {u"rotate_colors", 1},
                                  {u"Replace_Image_Color", 1},
                                  {u"alpha_percent", 100}},
                                 input);
    EXPECT_LE(WorstDifference(rotated, Expected(20, 20,
                                                [&](std::uint32_t x, std::uint32_t y, double, double)
                                                {
                                                    const Rgba c = UnitAt(input, x, y);
                                                    // Red takes green, green takes blue and blue takes
                                                    // red. The threshold of 100 percent keeps the rows
                                                    // from jittering, so the colours alone have changed.
                                                    return Rgba{c[1], c[2], c[0], c[3]};
                                                })),
              1);
}

// These effects move in steps of time. Two times inside one step must give the same bytes, and the
// next step must look different.
TEST_F(ShaderAnimatedBodiesRendering, SteppedBodiesHoldStillWithinAStep)
{
    const Picture input = Ramp(40, 24);
    // Doodle cells jump once per snap interval (half a second here).
    const Values doodle = {{u"Snap_Percent", 50}, {u"Doodle_Scale_Percent", 5}};
    // With steps of half a second, 1.1 and 1.4 both lie in the step from 1.0 to 1.5, and 1.6 lies
    // in the one after it.
    const Picture early = Draw("orvex_shader_doodle", doodle, input, {2, 1.1, 2, 1});
    EXPECT_EQ(early.bgra, Draw("orvex_shader_doodle", doodle, input, {3, 1.4, 3, 1}).bgra);
    EXPECT_GT(WorstDifference(early, Draw("orvex_shader_doodle", doodle, input, {4, 1.6, 4, 1})), 2);
    // Each 8 x 8 cell moves as one: over a linear ramp its pixels change by one amount, and
    // the cells do not all move alike (pixels near the border may sample outside).
    const Picture moved = Draw(
        "orvex_shader_doodle", {{u"Snap_Percent", 50}, {u"Doodle_Scale_Percent", 10}},
        MakePicture(40, 24,
                    [](std::uint32_t x, std::uint32_t y) -> Bgra {
                        // Blue depends on the column alone and green on the row alone, so the
                        // change of each byte tells the move along one axis. Starting at 20 and
                        // ending at 215 and 204 leaves room for moves both ways before a byte runs
                        // out of range.
                        return {static_cast<std::uint8_t>(20 + 5 * x), static_cast<std::uint8_t>(20 + 8 * y), 0, 255};
                    }),
        {2, 1.1, 2, 1});
    // One entry for each of the 5 x 3 cells, kept to compare the cells with each other after the
    // loop.
    std::vector<std::array<int, 2>> shifts;
    for (std::uint32_t cy = 0; cy < 3; ++cy)
    {
        for (std::uint32_t cx = 0; cx < 5; ++cx)
        {
            // Looks at the inner 3 x 3 pixels of a cell, the offsets 3 to 5, so a pixel that moved
            // does not have to read across the picture's border.
            const std::uint32_t x0 = cx * 8 + 3, y0 = cy * 8 + 3;
            const auto shift = [&](std::uint32_t x, std::uint32_t y) -> std::array<int, 2>
            {
                const Bgra p = moved.At(x, y);
                // The change of colour against the unmoved ramp. Dividing it by the slopes of 5
                // and 8 would give pixels, but comparing the raw differences is enough here.
                return {int(p[0]) - int(20 + 5 * x), int(p[1]) - int(20 + 8 * y)};
            };
            const std::array<int, 2> first = shift(x0, y0);
            shifts.push_back(first);
            for (std::uint32_t y = y0; y < y0 + 3; ++y)
            {
                for (std::uint32_t x = x0; x < x0 + 3; ++x)
                {
                    const std::array<int, 2> here = shift(x, y);
                    // Measured against the cell's first pixel, with one level for rounding; a cell
                    // whose pixels moved separately would go beyond that.
                    EXPECT_LE(std::abs(here[0] - first[0]), 1) << x << "," << y;
                    EXPECT_LE(std::abs(here[1] - first[1]), 1) << x << "," << y;
                }
            }
        }
    }
    // If all the cells had moved alike, the first shift would be counted as often as there are
    // cells, and the whole picture would merely have slid.
    EXPECT_NE(std::count(shifts.begin(), shifts.end(), shifts.front()), std::ptrdiff_t(shifts.size()));
    // A glitch speed at or below 0.001 advances one step every 1/0.06 seconds.
    const Values glitch = {{u"SPEED", -2}, {u"AMT", 0.8}};
    // A step lasts 1 / 0.06, about 16.7 seconds. The times 1 and 16 give 0.06 and 0.96 and share
    // step 0; the time 17 gives 1.02 and is in step 1.
    const Picture first = Draw("orvex_shader_glitch", glitch, input, {2, 1, 2, 1});
    EXPECT_EQ(first.bgra, Draw("orvex_shader_glitch", glitch, input, {3, 16, 3, 1}).bgra);
    EXPECT_GT(WorstDifference(first, Draw("orvex_shader_glitch", glitch, input, {4, 17, 4, 1})), 2);
}

// Separates the effects that keep the input's alpha from those that bring their own, since a
// source laid over others depends on the difference.
TEST_F(ShaderAnimatedBodiesRendering, TransparentInputStaysClearUnlessTheBodyDrawsItsOwnAlpha)
{
    const Picture clear = SolidPicture(40, 24, kClear);
    // The effects are switched on here, with glows, borders and tints at visible strength, so a
    // clear result comes from the input's alpha and not from idle settings.
    const std::vector<std::pair<const char*, Values>> keep = {
        {"orvex_shader_glitch", {{u"SPEED", 1}, {u"AMT", 0.5}}},
        {"orvex_shader_glitch_analog", {{u"scan_line_jitter_displacement", 12}, {u"alpha_percent", 100}}},
        {"orvex_shader_vcr", {{u"vertical_height", 10}, {u"distort", 5}, {u"stripe", 1}}},
        {"orvex_shader_vhs",
         {{u"noiseQuality", 24}, {u"noiseIntensity", 10}, {u"range", 0.5}, {u"Alpha_Percentage", 100}}},
        {"orvex_shader_zigzag", {{u"animate", 2}, {u"period", 0.2}, {u"amplitude", 4}, {u"radius", 1}}},
        {"orvex_shader_doodle", {{u"Snap_Percent", 10}, {u"Doodle_Scale_Percent", 5}}},
        {"orvex_shader_drunk",
         {{u"min_brightness", -100}, {u"glow_color_x", 1}, {u"glow_color_w", 1}, {u"glow_percent", 50}}},
        {"orvex_shader_rain_window", {{u"size", 0.2}, {u"trail_strength", 100}, {u"blurSize", 3}}},
        {"orvex_shader_frosted_glass", {{u"Border_Color_x", 1}, {u"Border_Color_w", 1}, {u"Alpha_Percent", 100}}},
        {"orvex_shader_glass", {{u"Glass_Color_x", 1}, {u"Glass_Color_w", 1}, {u"Alpha_Percent", 100}}},
        {"orvex_shader_rotatoe", {{u"Rotate_Colors", 1}, {u"Angle_Degrees", 40}}},
        {"orvex_shader_matrix", {{u"Ratio", 2}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}}},
        {"orvex_shader_embers", {{u"Layers_Count", 6}, {u"lumaMinSmooth", 0.5}, {u"Alpha_Percentage", 100}}},
    };
    for (const auto& [id, values] : keep)
    {
        SCOPED_TRACE(id);
        // No tolerance: even one level of colour or alpha on an empty picture would count as a
        // failure.
        EXPECT_LE(WorstDifference(Draw(id, values, clear, {3, 2.5, 3, 1}), clear), 0);
    }
    // The glyphs and the embers appear in both lists. What moves them to this one is
    // Apply_To_Alpha_Layer, which lets their own value set the alpha.
    const std::vector<std::pair<const char*, Values>> draw = {
        {"orvex_shader_triskele", {}},
        {"orvex_shader_hexagon",
         {{u"Quantity", 4},
          {u"Distort_X", 1},
          {u"Distort_Y", 1},
          {u"Hex_Color_x", 1},
          {u"Hex_Color_w", 1},
          {u"Border_Width", 20},
          {u"Alpha_Percent", 100}}},
        {"orvex_shader_matrix",
         {{u"Ratio", 2}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}, {u"Apply_To_Alpha_Layer", 1}}},
        // Far more layers than the loop's bound still finish, drawing 32.
        {"orvex_shader_embers",
         {{u"Layers_Count", 100000},
          {u"lumaMinSmooth", 0.5},
          {u"Alpha_Percentage", 100},
          {u"Apply_To_Alpha_Layer", 1}}},
        {"orvex_shader_fire", {{u"Flame_Size", 50}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}}},
        {"orvex_shader_fire_3",
         {{u"Full_Width", 1},
          {u"Flame_Size", 1},
          {u"Flame_Modifier", 1.5},
          {u"lumaMinSmooth", 1},
          {u"Alpha_Percentage", 100}}},
    };
    for (const auto& [id, values] : draw)
    {
        SCOPED_TRACE(id);
        // Asks for a strong mark somewhere in the picture, well beyond a trace of rounding.
        EXPECT_GT(WorstDifference(Draw(id, values, clear, {3, 2.5, 3, 1}), clear), 100);
    }
    // With its alpha switch on, the drunk glow adds its amount to the alpha: a full mask
    // at half strength over nothing.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_drunk",
                                   {{u"min_brightness", -100},
                                    {u"glow_color_x", 1},
                                    {u"glow_color_w", 1},
                                    {u"glow_percent", 50},
                                    {u"Apply_To_Alpha_Layer", 1}},
                                   clear, {3, 2.5, 3, 1}),
                              SolidPicture(40, 24, {0, 0, 64, 128})),
              1);
}

// The shapes come from noise that is not recomputed here. Instead the rendered alpha is taken as
// the effect's value, and the colour of the same pixel has to follow from it.
TEST_F(ShaderAnimatedBodiesRendering, FlamesEmbersAndGlyphsColourByTheirOwnValue)
{
    // An empty input adds no colour of its own, so the colour and the alpha of a drawn pixel both
    // come from the effect.
    const Picture clear = SolidPicture(64, 36, kClear);
    // One time for all the draws, so that two pictures with different settings can be compared
    // pixel by pixel.
    const FrameTiming at{3, 2.5, 3, 1};
    // The flame gives the alpha and, squared for the fire and linear for the third fire,
    // picks the colour between its two ends; inverting mirrors the flame.
    struct Flame
    {
        const char* id;
        Values values;
        // The colours for the values 0 and 1, red first and not yet multiplied by alpha.
        std::array<double, 3> low, high;
        // Whether the value is squared before it picks the colour, which keeps the weaker parts of
        // a flame closer to the low colour.
        bool squared;
    };
    const std::vector<Flame> flames = {
        {"orvex_shader_fire",
         {{u"Speed", 100}, {u"Flame_Size", 50}, {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}},
         {0.75, 0.02, 0.0},
         {1.0, 0.85, 0.12},
         true},
        {"orvex_shader_fire_3",
         {{u"Speed", 100},
          {u"Flame_Size", 1},
          {u"Flame_Modifier", 1.5},
          {u"Flame_Tongue_Size", 1},
          {u"lumaMinSmooth", 1},
          {u"Alpha_Percentage", 100}},
         {0.85, 0.01, 0.0},
         {1.0, 0.9, 0.2},
         false},
    };
    for (const Flame& flame : flames)
    {
        SCOPED_TRACE(flame.id);
        const Picture plain = Draw(flame.id, flame.values, clear, at);
        Values inverted = flame.values;
        // Everything else stays as in the plain draw, so the two pictures hold the same flame.
        inverted.push_back({u"Invert", 1});
        const Picture mirrored = Draw(flame.id, inverted, clear, at);
        int worst = 0;
        for (std::uint32_t y = 0; y < 36; ++y)
        {
            for (std::uint32_t x = 0; x < 64; ++x)
            {
                // Read back from a byte, so it is off by up to half a level; the tolerance at the
                // end has to allow for that.
                const double a = plain.At(x, y)[3] / 255.0;
                // For the first fire at a = 0.5 the weight is 0.25, which gives 0.8125, 0.2275 and
                // 0.03. Multiplied by the alpha of 0.5, these are about the bytes 104, 29 and 4.
                const auto want = Premultiplied(Mix(flame.low, flame.high, flame.squared ? a * a : a), a);
                const Rgba got = UnitAt(plain, x, y);
                for (int i = 0; i < 4; ++i)
                {
                    worst = std::max(worst, int(std::lround(std::abs(got[i] - want[i]) * 255)));
                }
                // Inverting turns a value v into 1 - v at the same place, so the two alphas add up
                // to 255. It does not flip the picture.
                worst = std::max(worst, std::abs(int(plain.At(x, y)[3]) + int(mirrored.At(x, y)[3]) - 255));
            }
        }
        EXPECT_LE(worst, 2);
        // Over the picture, the flame weighs how much of its colour replaces the input's.
        const Picture grey = SolidPicture(64, 36, {128, 128, 128, 255});
        Values over = flame.values;
        // These two switches bring the input's colour into the result, which the empty picture
        // could not show.
        over.insert(over.end(), {{u"Apply_To_Image", 1}, {u"Replace_Image_Color", 1}});
        const Picture blended = Draw(flame.id, over, grey, at);
        worst = 0;
        for (std::uint32_t y = 0; y < 36; ++y)
        {
            for (std::uint32_t x = 0; x < 64; ++x)
            {
                // The alpha is still the flame's value, although the grey input is opaque, so it
                // can be read back as before.
                const double a = blended.At(x, y)[3] / 255.0;
                const double g = 128 / 255.0;
                const auto want =
                    Premultiplied(Mix({g, g, g}, Mix(flame.low, flame.high, flame.squared ? a * a : a), a), a);
                // The inner blend gave the flame's colour and the outer one weighed it against the
                // grey by the same value, before the alpha was multiplied in.
                const Rgba got = UnitAt(blended, x, y);
                // The three colours alone are compared; the alpha was the source of the expected
                // value and would match itself.
                for (int i = 0; i < 3; ++i)
                {
                    worst = std::max(worst, int(std::lround(std::abs(got[i] - want[i]) * 255)));
                }
            }
        }
        EXPECT_LE(worst, 2);
    }
    // Sparks on every cell of the third fire lift each flame to at least one half.
    Values sparks = flames[1].values;
    sparks.push_back({u"Spark_Grid_Height", 200});
    const Picture lit = Draw("orvex_shader_fire_3", sparks, clear, at);
    // Starts at byte 3 and goes on by four, so it visits the alpha of each pixel, and i / 4 in the
    // message is the pixel's index.
    for (std::size_t i = 3; i < lit.bgra.size(); i += 4)
    {
        // Half of 255 is 127.5, so 127 leaves room for rounding down.
        ASSERT_GE(lit.bgra[i], 127) << i / 4;
    }

    // Embers: the alpha is the ember value, and the colour runs from red to yellow with it;
    // fewer than one layer counts as one.
    const Values embers = {{u"Layers_Count", 6},
                           {u"Animation_Speed", 1},
                           {u"lumaMinSmooth", 0.5},
                           {u"Alpha_Percentage", 100},
                           {u"Apply_To_Alpha_Layer", 1}};
    const Picture glow = Draw("orvex_shader_embers", embers, clear, at);
    int lit_pixels = 0, worst = 0;
    for (std::uint32_t y = 0; y < 36; ++y)
    {
        for (std::uint32_t x = 0; x < 64; ++x)
        {
            const double a = glow.At(x, y)[3] / 255.0;
            // Counts the pixels above half strength. Without them the colour rule could pass on a
            // picture that shows nothing.
            lit_pixels += a > 0.5 ? 1 : 0;
            // Red stays at 1 while green rises from 0.08 to 0.85 and blue from 0 to 0.2. At a =
            // 0.5 that is 1, 0.465 and 0.1, halved again by the alpha.
            const auto want = Premultiplied(Mix({1.0, 0.08, 0.0}, {1.0, 0.85, 0.2}, a), a);
            const Rgba got = UnitAt(glow, x, y);
            for (int i = 0; i < 3; ++i)
            {
                worst = std::max(worst, int(std::lround(std::abs(got[i] - want[i]) * 255)));
            }
        }
    }
    EXPECT_GT(lit_pixels, 0);
    EXPECT_LE(worst, 2);
    Values one = embers, less = embers;
    // The first entry of the list is the layer count, so the order in which the settings above are
    // written must be kept.
    one[0].second = 1;
    less[0].second = 0.2;
    EXPECT_EQ(Draw("orvex_shader_embers", one, clear, at).bgra, Draw("orvex_shader_embers", less, clear, at).bgra);

    // Far more layers than the loop's 32 all lie at a depth near 0 and the sum is scaled
    // up to the count: each spark then shows at the count's strength, where its cell's
    // hash lights it.
    const Picture deep = Draw("orvex_shader_embers",
                              {{u"Layers_Count", 1.0e7},
                               {u"lumaMinSmooth", 1.0e7},
                               {u"Alpha_Percentage", 100},
                               {u"Apply_To_Alpha_Layer", 1}},
                              SolidPicture(240, 144, kClear), at);
    int bright = 0;
    for (std::uint32_t y = 0; y < 144; ++y)
    {
        for (std::uint32_t x = 0; x < 240; ++x)
        {
            // Six cells each way, so on this picture a cell is 40 pixels wide and 24 high, large
            // enough to follow the spark's slope.
            const double qx = (x + 0.5) / 240 * 6, qy = (y + 0.5) / 144 * 6;
            // One at the cell's centre and zero from a third of a cell outward. The eighth power
            // leaves a small bright point: a tenth of a cell from the centre it is already down to
            // 0.7 to the eighth, about 0.058.
            const double spark =
                std::pow(Saturate(1 - 3 * std::hypot(qx - std::floor(qx) - 0.5, qy - std::floor(qy) - 0.5)), 8);
            const int alpha = deep.At(x, y)[3];
            // The count and lumaMinSmooth are both ten million, so they cancel, and the ramp runs
            // over the spark's own range from 0 to 1.
            const int lit = UnitByte(SmoothStep(0, 1, spark));
            // Which cells are lit depends on a hash that is not worked out here, so a pixel may be
            // dark or match the spark, but nothing in between.
            EXPECT_TRUE(alpha <= 1 || std::abs(alpha - lit) <= 2) << x << "," << y << ": " << alpha << " vs " << lit;
            bright += alpha > 50 ? 1 : 0;
        }
    }
    // A picture with all its cells dark would pass the loop, so some pixels have to be bright.
    EXPECT_GT(bright, 0);

    // The falling glyphs never take the input's colour: green tinted, whatever lies below;
    // cells below one pixel count as one pixel.
    const Values glyphs = {{u"mouse_x", -100000}, {u"mouse_y", -100000},      {u"Ratio", 3},
                           {u"lumaMinSmooth", 1}, {u"Alpha_Percentage", 100}, {u"Apply_To_Alpha_Layer", 1}};
    const Picture green = Draw("orvex_shader_matrix", glyphs, SolidPicture(64, 36, {30, 200, 10, 255}), at);
    // The two inputs differ in all three colours and agree in alpha, so equal bytes show that the
    // input's colour does not reach the result.
    EXPECT_EQ(green.bgra, Draw("orvex_shader_matrix", glyphs, SolidPicture(64, 36, {90, 10, 200, 255}), at).bgra);
    int brightest = 0;
    for (std::uint32_t y = 0; y < 36; ++y)
    {
        for (std::uint32_t x = 0; x < 64; ++x)
        {
            const Bgra p = green.At(x, y);
            brightest = std::max(brightest, int(p[1]));
            // The expected blue and red are worked out from the pixel's own green: a green of 200
            // asks for a blue of 40 and a red of 10. The alpha is full at each pixel, between the
            // glyphs too.
            EXPECT_TRUE(NearPixel(p, {UnitByte(0.2 * p[1] / 255.0), p[1], UnitByte(0.05 * p[1] / 255.0), 255}))
                << x << "," << y;
        }
    }
    // Black pixels satisfy the ratio as well, so at least one glyph has to be clearly visible.
    EXPECT_GT(brightest, 60);
    Values fine = glyphs, unit = glyphs;
    // Entry 2 of the list is Ratio, the cell size, so this too relies on the written order. The
    // sizes 0.3 and 1 must give the same bytes.
    fine[2].second = 0.3;
    unit[2].second = 1;
    EXPECT_EQ(Draw("orvex_shader_matrix", fine, clear, at).bgra, Draw("orvex_shader_matrix", unit, clear, at).bgra);
}
