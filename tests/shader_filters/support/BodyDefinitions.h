/*
 * Keeps three tables that pair an effect id with the parameter names its shader body needs, and
 * turns a row of them into a definition that tests can compile or render. A test picks one row
 * with Effect or walks a whole table, and BodyDefinition makes the parameters of a row and hands
 * them to TestDefinition, which shuffles them. ExpectFamilyCompiles takes that path for each row
 * it is given, first with the full list and then once per parameter with that one left out. The
 * tables are therefore input and expectation at once: a name too many shows up as a removal that
 * is not refused, a name too few as a full list that does not assemble.
 */
#pragma once

// The parameter ids each effect body reads, as the effects' definitions will name
// them, and test definitions built from them (shuffled, behind one unused parameter).
#include "tests/shader_filters/support/BodyRendering.h"

#include <string>
#include <vector>

namespace Orvex::Tests::ShaderFilters
{

// One row of a table. It is an aggregate filled by position, so a new field belongs at the end
// with a default, or the existing rows would need changing.
struct BodyParameters
{
    // A borrowed pointer; the rows use string literals, which live as long as the program.
    const char* id;
    // The names must match what the body asks for exactly, including case and odd spellings. The
    // order here is not the slot order, but it does feed the shuffle, which is seeded from the
    // count: three names give 3 * 7919 + 17 = 23774. Adding or moving a name can therefore change
    // the slots of the others.
    std::vector<const char*> parameters;
    // Reads the frame time, audio levels or frame identity.
    bool readsFrame = false;
};

// The table is built on the first call and lives until the program ends, so references to its
// rows, such as those Effect returns, stay valid between tests.
inline const std::vector<BodyParameters>& ColourToneEffects()
{
    // A row that leaves out the third value gets readsFrame = false, which is itself checked:
    // ExpectFamilyCompiles then requires the effect to be input-only. A row with an empty list
    // still tests assembly and compilation, but has no parameter to remove.
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_invert", {}},
        {"orvex_shader_opacity", {"Opacity"}},
        {"orvex_shader_darken", {"Opacity_Percentage", "Fill_Percentage"}},
        {"orvex_shader_blend_opacity",
         {"Vertical", "Rotational", "Rotation_Offset", "Speed", "Spread", "Opacity_Start_Percent",
          "Opacity_End_Percent", "Apply_To_Alpha_Layer"},
         true},
        {"orvex_shader_blink", {"speed"}, true},
        {"orvex_shader_hard_blink", {"timeon", "timeoff"}, true},
        {"orvex_shader_vignetting", {"innerRadius", "outerRadius", "opacity"}},
        {"orvex_shader_gamma_correction", {"Red", "Green", "Blue"}},
        {"orvex_shader_rgbvisibility", {"Red", "Green", "Blue", "RedVisibility", "GreenVisibility", "BlueVisibility"}},
        {"orvex_shader_color_depth", {"pixelSize", "colorDepth"}},
        {"orvex_shader_bt601tobt709", {}},
        {"orvex_shader_bt709tobt601", {}},
        {"orvex_shader_hue_rotation", {"Speed", "Hue_Override"}, true},
        {"orvex_shader_hsl_hsv_saturation",
         {"hslGamma", "hslSaturationFactor", "hsvGamma", "hsvSaturationFactor", "adjustmentOrder"}},
        {"orvex_shader_invert_luma", {"Gamma_Correction", "Test_Ramp", "Invert_Color", "Invert_Luma"}},
        {"orvex_shader_luminance",
         {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "invertImageColor", "level"}},
        {"orvex_shader_luminance2",
         {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "invertImageColor", "lumaMin",
          "lumaMinSmooth", "lumaMax", "lumaMaxSmooth"}},
        {"orvex_shader_luminance_alpha",
         {"color_x", "color_y", "color_z", "color_w", "invertAlphaChannel", "level", "mul_val", "add_val"}},
        {"orvex_shader_thermal", {"strength"}},
        {"orvex_shader_selective_color",
         {"background_type", "show_Red", "cutoff_Red", "show_Green", "cutoff_Green", "show_Blue", "cutoff_Blue",
          "show_Yellow", "cutoff_Yellow", "acceptance_Amplifier"}},
        {"orvex_shader_audio", {"intensity"}, true},
        {"orvex_shader_motion_blur", {"expand_left", "expand_top", "strength"}, true},
        {"orvex_shader_scan_line",
         {"angle", "lengthwise", "period", "animate", "speed", "floor", "shift", "boost"},
         true},
        {"orvex_shader_noise", {"speed", "use_rand", "scale", "monochromatic", "noiseLevel"}, true},
        {"orvex_shader_perlin_noise",
         {"animated", "speed", "speed_horizonal", "speed_vertical", "iterations", "black_noise", "white_noise",
          "inverted", "multiply", "apply_to_channel"},
         true},
        {"orvex_shader_simplex_noise",
         {"Snap_Percent", "Speed_Percent", "Resolution", "Fractal", "Fore_Color_x", "Fore_Color_y", "Fore_Color_z",
          "Fore_Color_w", "Back_Color_x", "Back_Color_y", "Back_Color_z", "Back_Color_w", "Alpha_Percent",
          "Use_Alpha_Layer"},
         true},
        {"orvex_shader_halftone", {"threshold"}},
    };
    return effects;
}

inline const std::vector<BodyParameters>& GeometryEffects()
{
    // Colours appear here as one number per component, such as borderColor_x to borderColor_w, so
    // each component gets its own slot and its own removal check.
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_flip", {"horizontal", "vertical"}},
        {"orvex_shader_zoom", {"center_x_percent", "center_y_percent", "power"}},
        {"orvex_shader_fisheye", {"center_x_percent", "center_y_percent", "power"}},
        {"orvex_shader_fisheye_xy", {"center_x_percent", "center_y_percent", "power_x", "power_y"}},
        {"orvex_shader_rgb_split", {"redx", "redy", "greenx", "greeny", "bluex", "bluey"}},
        {"orvex_shader_ripple",
         {"center_pos_x", "center_pos_y", "distance_factor", "time_factor", "power_factor"},
         true},
        {"orvex_shader_swirl", {"center_x", "center_y", "radius", "angle", "animate", "inverse"}, true},
        {"orvex_shader_twist", {"center_x_percent", "center_y_percent", "rotation", "power"}},
        {"orvex_shader_bulgepinch", {"center_x", "center_y", "radius", "magnitude", "animate"}, true},
        {"orvex_shader_heat_wave_simple", {"Distortion", "Rate", "Strength", "Opacity"}, true},
        {"orvex_shader_seasick", {"frequency", "speed", "amplitude", "opacity"}, true},
        {"orvex_shader_shake",
         {"speed", "randomize_movement", "min_growth_pixels", "max_growth_pixels", "random_scale", "worble"},
         true},
        {"orvex_shader_pulse", {"min_growth_pixels", "max_growth_pixels", "speed"}, true},
        {"orvex_shader_rotating_source",
         {"x_center", "y_center", "keep_aspectratio", "rotation", "spin_speed", "zoomin"},
         true},
        {"orvex_shader_polar", {"center_x", "center_y", "repeat", "rotate", "scale", "point_y", "flip"}},
        {"orvex_shader_curve",
         {"strength", "scale", "curve_color_x", "curve_color_y", "curve_color_z", "curve_color_w"}},
        {"orvex_shader_aspect_ratio", {"borderColor_x", "borderColor_y", "borderColor_z", "borderColor_w"}},
        {"orvex_shader_border", {"borderColor_x", "borderColor_y", "borderColor_z", "borderColor_w"}},
        {"orvex_shader_circle", {}},
        {"orvex_shader_circle_mask_filter",
         {"Source_Offset_X", "Source_Offset_Y", "Circle_Offset_X", "Circle_Offset_Y", "Radius", "Antialiasing"}},
        {"orvex_shader_repeat",
         {"copies", "color_range_min_x", "color_range_min_y", "color_range_min_z", "color_range_max_x",
          "color_range_max_y", "color_range_max_z", "alpha"}},
        {"orvex_shader_repeat_grid_center_crop", {"columns", "rows", "alpha"}},
        {"orvex_shader_pixelation_target", {"Target_Width", "Target_Height"}},
        {"orvex_shader_pixelation_doodle", {"pixelation", "doodle", "Snap_Percent", "Doodle_Scale_Percent"}, true},
        {"orvex_shader_voronoi_pixelation", {"pixH", "alternative"}},
    };
    return effects;
}

inline const std::vector<BodyParameters>& OutlineEffects()
{
    // stroke_fill_color and glow_fill_color stand as one name each, unlike the shadow colours,
    // which are listed by component. BodyDefinition recognises these two by name and makes colour
    // parameters of them; another colour listed this way would become a plain number unless it is
    // added there too.
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_stroke_advance",
         {"corner_radius", "stroke_position", "jump_flood_threshold_inner", "jump_flood_threshold_outer", "stroke_size",
          "stroke_offset", "stroke_offset_quality", "contour_spacing", "contour_offset", "contour_spacing_power",
          "contour_falloff_start", "contour_falloff_end", "ignore_source_border", "fill", "anti_alias",
          "stroke_fill_color", "stroke_fill_type"}},
        {"orvex_shader_glow_advance",
         {"glow_position", "threshold_inner", "threshold_outer", "glow_size", "blur_type", "ignore_source_border",
          "fill", "glow_fill_color", "glow_fill_type", "glow_intensity"}},
        {"orvex_shader_shadow_advance",
         {"glow_position", "threshold_inner", "threshold_outer", "blur_type", "ignore_source_border", "fill",
          "glow_fill_color", "glow_fill_type", "glow_intensity", "glow_offset_angle", "glow_offset_distance",
          "shadow_softness"}},
        {"orvex_shader_padding", {}},
        {"orvex_shader_expand", {}},
        {"orvex_shader_glow",
         {"blur", "min_brightness", "max_brightness", "pulse_speed", "ease", "glow_percent"},
         true},
        {"orvex_shader_bloom", {"Angle_Steps", "Radius_Steps", "ampFactor"}},
        // "Strength" and the shadow's "glow_size" configure the spatial pass, not the body.
        {"orvex_shader_box_blur", {"Mask_Left", "Mask_Right", "Mask_Top", "Mask_Bottom"}},
        {"orvex_shader_gaussian_blur_simple", {"Mask_Left", "Mask_Right", "Mask_Top", "Mask_Bottom"}},
        {"orvex_shader_gaussian_blur_advanced",
         {"Directions", "Quality", "Size", "Mask_Left", "Mask_Right", "Mask_Top", "Mask_Bottom"}},
        {"orvex_shader_gaussian_simple", {"samples", "LOD"}},
        {"orvex_shader_drop_shadow",
         {"shadow_offset_x", "shadow_offset_y", "shadow_blur_size", "shadow_color_x", "shadow_color_y",
          "shadow_color_z", "shadow_color_w", "is_alpha_premultiplied"}},
        {"orvex_shader_rectangular_drop_shadow",
         {"shadow_offset_x", "shadow_offset_y", "shadow_blur_size", "shadow_color_x", "shadow_color_y",
          "shadow_color_z", "shadow_color_w"}},
        {"orvex_shader_two_pass_drop_shadow",
         {"shadow_offset_x", "shadow_offset_y", "shadow_blur_size", "shadow_color_x", "shadow_color_y",
          "shadow_color_z", "shadow_color_w", "is_alpha_premultiplied"}},
        {"orvex_shader_smart_denoise", {"uSigma", "uKSigma", "uThreshold"}},
        {"orvex_shader_rgssaa", {"SpatialSigma", "ColorSigma"}},
        {"orvex_shader_walking_dead_pixel_fixer",
         {"Bypass", "Scan_Offset_X", "Scan_Offset_Y", "Scan_Width", "Scan_Height", "Show_Border", "Contrast_Threshold",
          "Min_Cluster_Size", "Max_Cluster_Size", "Show_Green"}},
    };
    return effects;
}

// The test definition of one of the effects above; `expansion` adds the four expand
// parameters (where the body does not read them already) and turns expansion on.
inline Orvex::ShaderFilters::ShaderFilterDefinition BodyDefinition(const BodyParameters& effect, bool expansion = false)
{
    std::vector<Orvex::ShaderFilters::ShaderFilterParameter> parameters;
    for (const char* id : effect.parameters)
    {
        // The two fill colours are single colour parameters read as four components.
        const std::string_view name(id);
        // Numbers get the default "0" from N, and the fill colours get a default with all four
        // components at full value. A test that needs other values has to set them in its config.
        parameters.push_back(name == "stroke_fill_color" || name == "glow_fill_color"
                                 ? Orvex::ShaderFilters::Color(id, "#FFFFFFFF")
                                 : N(id));
    }
    // Done before TestDefinition is called so that the added sides are shuffled with the rest. The
    // larger count also changes the seed, so the same effect has a different slot order with
    // expansion than without.
    if (expansion)
    {
        for (const char* side : {"expand_left", "expand_right", "expand_top", "expand_bottom"})
        {
            // Looks in the effect's own list to avoid two parameters with one id. For example,
            // orvex_shader_motion_blur already names expand_left and expand_top, so only
            // expand_right and expand_bottom are added and its three parameters become five. Both
            // sides are compared as string views because comparing the raw pointers would not
            // compare the text.
            if (std::find_if(effect.parameters.begin(), effect.parameters.end(),
                             [&](const char* id) { return std::string_view(id) == side; }) == effect.parameters.end())
            {
                parameters.push_back(N(side));
            }
        }
    }
    return TestDefinition(effect.id, std::move(parameters), expansion);
}

// Finds a row by its id with a linear search; the first match wins. The result refers into
// `family`, so that vector must outlive it, which holds for the static tables above.
inline const BodyParameters& Effect(const std::vector<BodyParameters>& family, std::string_view id)
{
    for (const BodyParameters& effect : family)
    {
        if (effect.id == id)
        {
            return effect;
        }
    }
    // A mistyped id, or one looked up in the wrong table, ends the test here instead of letting it
    // go on with some other effect.
    throw std::out_of_range("unknown test effect");
}

} // namespace Orvex::Tests::ShaderFilters

#include "shader-filters/RuntimeShaderCompiler.h"
#include "shader-filters/ShaderProgramAssembly.h"

namespace Orvex::Tests::ShaderFilters
{

// Every body of the family assembles for its definition and compiles; it reads the
// frame (and so is not input-only) exactly when the effect is time, audio or history
// driven; and a definition that lacks any one of its parameters is refused.
inline void ExpectFamilyCompiles(const std::vector<BodyParameters>& family)
{
    namespace Sf = Orvex::ShaderFilters;
    for (const BodyParameters& effect : family)
    {
        // Adds the effect id to each failure reported in this pass, since the checks below do not
        // name the effect themselves.
        SCOPED_TRACE(effect.id);
        const Sf::ShaderFilterDefinition definition = BodyDefinition(effect);
        const std::optional<Sf::ShaderEffectProgramSource> program =
            Sf::BuildShaderEffectProgram(definition, Sf::RuntimeShaderTarget::Spirv, nullptr);
        // A fatal check, because the program is dereferenced next. It returns from this function,
        // so the remaining effects of the family are not tested after such a failure; the EXPECT
        // checks below let the loop go on.
        ASSERT_TRUE(program);
        const Sf::RuntimeShaderCompilation compiled =
            Sf::CompileRuntimeShader(program->source, "orvexFragment", 2, Sf::RuntimeShaderTarget::Spirv, false);
        EXPECT_FALSE(compiled.code.empty()) << compiled.diagnostics;
        // Checked in both directions: a row marked readsFrame whose effect counts as input-only
        // fails just like an unmarked row whose effect does not.
        EXPECT_EQ(Sf::ShaderEffectIsInputOnly(definition), !effect.readsFrame);
        for (std::size_t missing = 0; missing < effect.parameters.size(); ++missing)
        {
            // Works on a copy, because the row belongs to a shared table and the next pass must
            // again start from the full list.
            BodyParameters without = effect;
            without.parameters.erase(without.parameters.begin() + static_cast<std::ptrdiff_t>(missing));
            try
            {
                // Only the exception matters, so the result is dropped. Reaching the next line
                // means the body accepted a definition without this parameter, so either the table
                // lists a name the body does not need or the body fails to insist on it.
                Sf::EffectBody(BodyDefinition(without));
                ADD_FAILURE() << "assembled without " << effect.parameters[missing];
            }
            catch (const std::logic_error& error)
            {
                // The text is compared because the type alone proves little: std::out_of_range and
                // std::invalid_argument are logic errors too and would be caught here. Rewording
                // the message in the implementation means changing it here as well.
                EXPECT_STREQ(error.what(), "Shader effect implementation is missing a required parameter.")
                    << effect.parameters[missing];
            }
        }
    }
}

} // namespace Orvex::Tests::ShaderFilters
