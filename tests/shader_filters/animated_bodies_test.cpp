#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kClear{0, 0, 0, 0};

std::vector<const char*> WithSelection(std::vector<const char*> ids)
{
    ids.insert(ids.end(), {"Apply_To_Specific_Color", "Color_To_Replace_x", "Color_To_Replace_y", "Color_To_Replace_z",
                           "Color_To_Replace_w"});
    return ids;
}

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

class AnimatedBodyTest : public BodyRenderTest
{
protected:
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

Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 9),
                                   static_cast<std::uint8_t>(60 + x), 255};
                       });
}

} // namespace

TEST(ShaderAnimatedBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(AnimatedEffects());
}

using ShaderAnimatedBodiesRendering = AnimatedBodyTest;

TEST_F(ShaderAnimatedBodiesRendering, TimedBodiesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input = Ramp(40, 24);
    const Values over = {{u"Apply_To_Image", 1}, {u"Replace_Image_Color", 1}, {u"Alpha_Percentage", 100}};
    const auto with = [&](Values values)
    {
        values.insert(values.end(), over.begin(), over.end());
        return values;
    };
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
        const Picture a = Draw(id, values, input, {3, 2.5, 3, 1});
        EXPECT_EQ(a.bgra, Draw(id, values, input, {3, 2.5, 3, 1}).bgra);
        EXPECT_GT(WorstDifference(a, Draw(id, values, input, {11, 7.5, 11, 1})), 2);
        // Where the input is transparent these stay transparent.
        EXPECT_LE(
            WorstDifference(Draw(id, values, SolidPicture(8, 8, kClear), {3, 2.5, 3, 1}), SolidPicture(8, 8, kClear)),
            0);
    }
}

TEST_F(ShaderAnimatedBodiesRendering, ColourRulesHoldAtTheirEdges)
{
    const Picture input = SolidPicture(20, 12, {80, 120, 160, 255});
    const Values over = {{u"Apply_To_Image", 1}, {u"Replace_Image_Color", 1}, {u"Alpha_Percentage", 100}};
    // A colour wheel of depth 1 or less is all hue 0: red.
    Values wheel = over;
    wheel.push_back({u"color_depth", 0.5});
    wheel.push_back({u"center_width_percentage", 50});
    wheel.push_back({u"center_height_percentage", 50});
    EXPECT_LE(
        WorstDifference(Draw("orvex_shader_rgb_color_wheel", wheel, input), SolidPicture(20, 12, {0, 0, 255, 255})), 1);
    // Colour selection: a target 0.25 or more away keeps the picture; an exact match takes
    // the weight of the target's alpha.
    const auto select = [&](double r, double g, double b, double weight)
    {
        Values values = wheel;
        values.insert(values.end(), {{u"Apply_To_Specific_Color", 1},
                                     {u"Color_To_Replace_x", r},
                                     {u"Color_To_Replace_y", g},
                                     {u"Color_To_Replace_z", b},
                                     {u"Color_To_Replace_w", weight}});
        return Draw("orvex_shader_rgb_color_wheel", values, input);
    };
    EXPECT_LE(WorstDifference(select(160 / 255.0 - 0.26, 120 / 255.0, 80 / 255.0, 1), input), 1);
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
    for (const auto& [x, y] : {std::pair{10U, 6U}, std::pair{3U, 3U}, std::pair{16U, 9U}})
    {
        const double lx = 0.5 - (x + 0.5) / 20, ly = 0.5 - (y + 0.5) / 12;
        const double facing = 0.5 / std::sqrt(lx * lx + ly * ly + 0.25);
        const double red = 160 / 255.0 + facing * facing * 0.2;
        EXPECT_TRUE(NearPixel(shine.At(x, y), {80, 120, UnitByte(red), 255})) << x << "," << y;
    }
}
