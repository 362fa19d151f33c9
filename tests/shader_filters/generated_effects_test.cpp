/*
 * Tests the built-in catalogue of shader effects against tables of expected values held here. Two
 * views of the data are compared: Generated() keeps the plain output of
 * AppendGeneratedShaderEffects, while ShaderFilterCatalog() and Catalogued() give the finished
 * entries, which can have extra rows, hidden flags and changed labels. Tests that check the
 * builders read the first view, and tests that check what the provider works with read the second,
 * so an expected count or slot belongs to one view. Later tests take the finished entries further,
 * through descriptor copying, state building, output geometry and shader compilation. The tests
 * share no changing state of their own, only the list that Generated() builds once.
 */
#include "runtime/core/filters/ProviderFilterDescriptors.h"
#include "shader-filters/RuntimeShaderCompiler.h"
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterProvider.h"
#include "shader-filters/ShaderFilterState.h"
#include "shader-filters/ShaderProgramAssembly.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::ShaderFilters;

namespace
{

// Effect numbers run from 1 to 159 with 156 left out, which makes 158. Adding a generated effect
// means raising this and adding its row to the headline table, whose length is checked against it.
constexpr std::size_t kGeneratedCount = 158;

// Makes text printable for failure messages and trace lines. Each UTF-16 unit of 0x80 or above
// becomes one question mark, so a character stored as a surrogate pair shows as two. The result
// loses information and must not be used to compare ids or labels.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (const char16_t unit : text)
    {
        narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return narrow;
}

// The generated definitions as the append routine makes them, in builder order.
const std::vector<ShaderFilterDefinition>& Generated()
{
    // The static is filled on the first call and kept until the program ends, so references and
    // iterators into it stay valid across tests. It starts from an empty list, which makes index 0
    // the first builder's effect.
    static const std::vector<ShaderFilterDefinition> generated = []
    {
        std::vector<ShaderFilterDefinition> list;
        AppendGeneratedShaderEffects(list);
        return list;
    }();
    return generated;
}

// Looks up the finished catalogue entry and throws when the id is unknown. A GoogleTest ASSERT
// cannot be used here because the function returns a reference; the exception ends the calling
// test as a failure and its text names the id.
const ShaderFilterDefinition& Catalogued(const char16_t* id)
{
    const ShaderFilterDefinition* definition = FindShaderFilterDefinition(id);
    if (definition == nullptr)
    {
        throw std::runtime_error("not catalogued: " + Narrow(id));
    }
    return *definition;
}

// Finds the first row with the given id by a linear search and throws when there is none, naming
// both the row and the effect. The returned reference points into the definition passed in, so
// that definition has to outlive it.
const ShaderFilterParameter& Parameter(const ShaderFilterDefinition& definition, std::u16string_view id)
{
    const auto found = std::find_if(definition.parameters.begin(), definition.parameters.end(),
                                    [&](const ShaderFilterParameter& parameter) { return parameter.id == id; });
    if (found == definition.parameters.end())
    {
        throw std::runtime_error("no parameter " + Narrow(std::u16string(id)) + " in " + Narrow(definition.id));
    }
    return *found;
}

// Decides by id alone whether a catalogue entry came from the builders. Comparing more fields
// would wrongly reject the alpha-distance entries, whose rows differ between the builders and the
// catalogue.
bool IsGenerated(const ShaderFilterDefinition& definition)
{
    return std::any_of(Generated().begin(), Generated().end(),
                       [&](const ShaderFilterDefinition& generated) { return generated.id == definition.id; });
}

} // namespace

// Runs the append on a list that already holds two entries, then checks that these survive in
// place and that the new ones follow in number order. It looks at the raw builder output, before
// any catalogue step.
TEST(GeneratedEffectCatalogue, TheAppendKeepsTheOldEntriesAndAddsTheGeneratedOnesInBuilderOrder)
{
    std::vector<ShaderFilterDefinition> list;
    // The two old entries are deliberately out of title order, Zeta before Alpha, so finding them
    // unchanged also shows that the append does not sort the list. Their numbers, 900 and 901, lie
    // outside the generated range. The Note row on the first one shows that nested parameters
    // survive the list's growth.
    list.push_back(Effect("first_old", "Zeta", "old", 900, {Information("note", "Note")}));
    list.push_back(Effect("second_old", "Alpha", "old", 901, {}));
    list.reserve(2); // no spare room: the append has to grow the list
    AppendGeneratedShaderEffects(list);
    ASSERT_EQ(list.size(), 2 + kGeneratedCount);
    EXPECT_EQ(list[0].id, u"first_old");
    EXPECT_EQ(list[0].parameters.size(), 1U);
    EXPECT_EQ(list[0].parameters[0].label, u"Note");
    EXPECT_EQ(list[1].id, u"second_old");
    EXPECT_EQ(list[1].effectNumber, 901U);
    // The old entries take indexes 0 and 1, so generated effect i sits at 2 + i. The numbers
    // follow the index up to i = 154, which gives 155; i = 155 then gives 157 and the last, i =
    // 157, gives 159.
    for (std::size_t i = 0; i < kGeneratedCount; ++i)
    {
        const ShaderFilterDefinition& definition = list[2 + i];
        // Number 156 belongs to the built-in custom shader, so the last three builders skip it.
        EXPECT_EQ(definition.effectNumber, i < 155 ? i + 1 : i + 2) << Narrow(definition.id);
        EXPECT_TRUE(definition.expansionEnabled);
        // The builders fill only the readable rows and leave the descriptor side empty, with size
        // 0. The next test needs a filled descriptor and therefore reads its definitions from the
        // catalogue, not from this list.
        EXPECT_TRUE(definition.parameterDefinitions.empty());
        EXPECT_EQ(definition.descriptor.size, 0U);
    }
    EXPECT_EQ(list[2].id, u"orvex_shader_3d_panel");
    EXPECT_EQ(list.back().id, u"orvex_shader_glow_advance");
    // A second call appends the same definitions again.
    AppendGeneratedShaderEffects(list);
    // The append does not look for entries that are already there, so the list now holds 2 + 316 =
    // 318 entries. The second run starts at index 2 + 158 = 160, where the first effect shows up
    // again.
    ASSERT_EQ(list.size(), 2 + 2 * kGeneratedCount);
    EXPECT_EQ(list[2 + kGeneratedCount].id, u"orvex_shader_3d_panel");
}

// Takes each generated entry of the catalogue through the two steps a real instance needs: copying
// its descriptor and building a state from a configuration. It also gathers the texture slots used
// per effect for the checks after the loop.
TEST(GeneratedEffectCatalogue, EveryDefinitionPassesTheRuntimeDescriptorCheckAndBuildsAFullHdState)
{
    // Counts the entries that really were examined. Without the check at the end, a catalogue that
    // had lost its generated effects would skip every turn of the loop and still pass.
    std::size_t seen = 0;
    // Holds the number of distinct texture slots per effect id. An effect whose state could not be
    // built gets no entry, and reading it later through operator[] gives 0; the failure itself has
    // been recorded in the catch block by then.
    std::map<std::u16string, std::size_t> textureSlots;
    for (const ShaderFilterDefinition& definition : ShaderFilterCatalog())
    {
        if (!IsGenerated(definition))
        {
            continue;
        }
        ++seen;
        SCOPED_TRACE(Narrow(definition.id));
        // The two steps have separate try blocks. An exception in one is recorded as a failure of
        // this effect, and the loop still goes on to the other step and to the remaining effects,
        // so a single run lists all the broken ones.
        try
        {
            const auto record = Orvex::Native::Core::CopyFilterDescriptor(
                definition.descriptor, L"orvex.shader-effects", L"Orvex Shader Effects", L"1.0.0");
            // Compares the copied record with the readable rows, which catches a descriptor that
            // was built from a different number of rows than the definition shows.
            EXPECT_EQ(record.parameters.size(), definition.parameters.size());
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
        // No parameter is set on this configuration, so the state comes from the defaults. The
        // four expansion rows default to 0, which is why the output has to stay at exactly 1920 by
        // 1080.
        Orvex::Tests::ShaderFilters::ConfigBuilder config(definition.id, 1920, 1080);
        try
        {
            const ShaderFilterState state = BuildShaderFilterState(&config.Config(), definition);
            EXPECT_EQ(state.outputWidth, 1920U);
            EXPECT_EQ(state.outputHeight, 1080U);
            // A set is used because several settings can name the same slot. The add effect, for
            // instance, has one row for a source and one for an image file, yet its expected count
            // below is 1. Negative slots are left out of the count.
            std::set<std::int32_t> slots;
            for (const ShaderTextureSetting& texture : state.textureSettings)
            {
                if (texture.slot >= 0)
                {
                    slots.insert(texture.slot);
                }
            }
            textureSlots[definition.id] = slots.size();
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << error.what();
        }
        // The first four rows are the expansion group, field for field.
        ASSERT_GE(definition.parameters.size(), 4U);
        // The rest of the test relies on the size check just above, since it reads rows 0 to 3 by
        // index. The order left, right, top, bottom is part of what is checked, because other
        // tables here count on an effect's own rows starting at slot 4.
        const char16_t* expand[] = {u"expand_left", u"expand_right", u"expand_top", u"expand_bottom"};
        const char16_t* labels[] = {u"Expand Left", u"Expand Right", u"Expand Top", u"Expand Bottom"};
        for (std::size_t i = 0; i < 4; ++i)
        {
            const ShaderFilterParameter& row = definition.parameters[i];
            EXPECT_EQ(row.id, expand[i]);
            EXPECT_EQ(row.label, labels[i]);
            EXPECT_EQ(row.kind, kKindNumber);
            EXPECT_EQ(row.defaultText, u"0");
            EXPECT_EQ(row.minimum, 0.0);
            EXPECT_EQ(row.maximum, 9999.0);
            EXPECT_EQ(row.step, 1.0);
            EXPECT_TRUE(row.bounded);
        }
    }
    // Ties the loop to the full set: each of the 158 generated effects has to be found in the
    // catalogue exactly once.
    EXPECT_EQ(seen, kGeneratedCount);
    // Texture pairs share a slot and the audio source takes none.
    EXPECT_EQ(textureSlots[u"orvex_shader_cube_rotating"], 3U);
    EXPECT_EQ(textureSlots[u"orvex_shader_animated_texture"], 2U);
    EXPECT_EQ(textureSlots[u"orvex_shader_digital_rain"], 2U);
    EXPECT_EQ(textureSlots[u"orvex_shader_add"], 1U);
    // This effect has a source row for audio, so a count of 0 shows that having a source row does
    // not by itself give an effect a texture slot.
    EXPECT_EQ(textureSlots[u"orvex_shader_audio"], 0U);
    EXPECT_EQ(textureSlots[u"orvex_shader_gaussian_example"], 3U);
    EXPECT_EQ(textureSlots[u"orvex_shader_gaussian_blur"], 1U);
    EXPECT_EQ(textureSlots[u"orvex_shader_multiply"], 1U);
    EXPECT_EQ(textureSlots[u"orvex_shader_repeat_texture"], 1U);
    EXPECT_EQ(textureSlots[u"orvex_shader_repeat"], 0U);
    EXPECT_EQ(textureSlots[u"orvex_shader_shine"], 1U);
    EXPECT_EQ(textureSlots[u"orvex_shader_stroke_advance"], 1U);
    EXPECT_EQ(textureSlots[u"orvex_shader_shadow_advance"], 1U);
}

// Checks how fractional expansion values turn into whole pixels, using one pair that ends below a
// half and one that ends above it.
TEST(GeneratedEffectCatalogue, AnExpandedInstanceGrowsByTheExpansionRows)
{
    Orvex::Tests::ShaderFilters::ConfigBuilder config(u"orvex_shader_add", 1920, 1080);
    config.Number(u"expand_left", 10)
        .Number(u"expand_right", 2.4)
        .Number(u"expand_top", 3)
        .Number(u"expand_bottom", 0.6);
    const ShaderFilterState state = BuildShaderFilterState(&config.Config(), Catalogued(u"orvex_shader_add"));
    // Left and right add up to 12.4 and the width grows by 12; top and bottom add up to 3.6 and
    // the height grows by 4. Cutting the fraction off would give 3 for the height, and rounding up
    // would give 13 for the width, so the pair pins rounding to nearest.
    EXPECT_EQ(state.outputWidth, 1920U + 12U);
    EXPECT_EQ(state.outputHeight, 1080U + 4U);
}

// Compares the builders' output with a fixed list, by position: id, title, number, row count and
// description. Reordering two builders fails here even when their contents are right.
TEST(GeneratedEffectCatalogue, HeadlinesAreThoseOfTheEffectList)
{
    // One expected effect. The row count includes the four expansion rows, so a value of 4 means
    // that the effect has no settings of its own. The count is that of the builders, which for the
    // last three effects is lower than in the catalogue.
    struct Headline
    {
        const char16_t* id;
        const char16_t* displayName;
        std::uint32_t number;
        std::size_t parameters;
        // Set where the description does not follow from the title.
        const char16_t* description = nullptr;
    };
    // The order must match the builders' order, because entry i is compared with Generated()[i].
    // Index and number differ by one up to 155; after that the gap is two, so the entry at index
    // 155 carries number 157.
    const Headline cases[] = {
        {u"orvex_shader_3d_panel", u"Orvex 3D Panel", 1, 17},
        {u"orvex_shader_add", u"Orvex Add", 2, 6},
        {u"orvex_shader_alpha_border", u"Orvex Alpha Border", 3, 10},
        {u"orvex_shader_quillane_bent_camera", u"Orvex Quillane Bent Camera", 4, 14},
        {u"orvex_shader_animated_path", u"Orvex Animated Path", 5, 8},
        {u"orvex_shader_animated_texture", u"Orvex Animated Texture", 6, 21},
        {u"orvex_shader_ascii", u"Orvex Ascii", 7, 12},
        {u"orvex_shader_aspect_ratio", u"Orvex Aspect Ratio", 8, 9},
        {u"orvex_shader_audio", u"Orvex Audio", 9, 6},
        {u"orvex_shader_background_removal", u"Orvex Background Removal", 10, 15},
        {u"orvex_shader_blend_opacity", u"Orvex Blend Opacity", 11, 13},
        {u"orvex_shader_blink", u"Orvex Blink", 12, 5},
        {u"orvex_shader_bloom", u"Orvex Bloom", 13, 8},
        {u"orvex_shader_border", u"Orvex Border", 14, 8},
        {u"orvex_shader_box_blur", u"Orvex Box Blur", 15, 9},
        {u"orvex_shader_bt601tobt709", u"Orvex BT.601 to BT.709", 16, 4},
        {u"orvex_shader_bt709tobt601", u"Orvex BT.709 to BT.601", 17, 4},
        {u"orvex_shader_bulgepinch", u"Orvex Bulge Pinch", 18, 10},
        {u"orvex_shader_burn", u"Orvex Burn", 19, 16},
        {u"orvex_shader_cartoon", u"Orvex Cartoon", 20, 8},
        {u"orvex_shader_cell_shaded", u"Orvex Cell Shaded", 21, 8},
        {u"orvex_shader_chroma_uv_distortion", u"Orvex Chroma UV Distortion", 22, 7},
        {u"orvex_shader_chromatic_aberration", u"Orvex Chromatic Aberration", 23, 12},
        {u"orvex_shader_circle_mask_filter", u"Orvex Circle Mask Filter", 24, 10},
        {u"orvex_shader_circle", u"Orvex Circle", 25, 4},
        {u"orvex_shader_clock_analog", u"Orvex Clock Analog", 26, 23},
        {u"orvex_shader_clock_digital_led", u"Orvex Clock Digital Led", 27, 14},
        {u"orvex_shader_clock_digital_nixie", u"Orvex Clock Digital Nixie", 28, 22},
        {u"orvex_shader_color_grade_filter", u"Orvex Color Grade Filter", 29, 10},
        {u"orvex_shader_color_depth", u"Orvex Color Depth", 30, 6},
        {u"orvex_shader_corner_pin_bilinear", u"Orvex Corner Pin (Bilinear)", 31, 12},
        {u"orvex_shader_corner_pin_perspective", u"Orvex Corner Pin (Perspective)", 32, 13},
        {u"orvex_shader_crt_curvature", u"Orvex CRT Curvature", 33, 10},
        {u"orvex_shader_cube_rotating", u"Orvex Cube Rotating", 34, 13},
        {u"orvex_shader_curve", u"Orvex Curve", 35, 10},
        {u"orvex_shader_cut_rect_per_corner", u"Orvex Cut Rect Per Corner", 36, 16},
        {u"orvex_shader_cylinder", u"Orvex Cylinder", 37, 6},
        {u"orvex_shader_darken", u"Orvex Darken", 38, 7},
        {u"orvex_shader_dead_pixel_fixer", u"Orvex Dead Pixel Fixer", 39, 6},
        {u"orvex_shader_density_sat_hue", u"Orvex Density Sat Hue", 40, 25},
        {u"orvex_shader_digital_rain", u"Orvex Digital Rain", 41, 15},
        {u"orvex_shader_displacement_map_advanced_invert", u"Orvex Displacement Map Advanced Invert", 42, 28},
        {u"orvex_shader_displacement_map_advanced", u"Orvex Displacement Map Advanced", 43, 28},
        {u"orvex_shader_displacement_map_invert", u"Orvex Displacement Map Invert", 44, 9},
        {u"orvex_shader_displacement_map", u"Orvex Displacement Map", 45, 9},
        {u"orvex_shader_divide_rotate", u"Orvex Divide Rotate", 46, 10},
        {u"orvex_shader_doodle", u"Orvex Doodle", 47, 7},
        {u"orvex_shader_drawings", u"Orvex Drawings", 48, 6},
        {u"orvex_shader_drop_shadow", u"Orvex Drop Shadow", 49, 13},
        {u"orvex_shader_drunk", u"Orvex Drunk", 50, 17},
        {u"orvex_shader_dynamic_mask", u"Orvex Dynamic Mask", 51, 30},
        {u"orvex_shader_edge_detection", u"Orvex Edge Detection", 52, 20},
        {u"orvex_shader_embers", u"Orvex Embers", 53, 14},
        {u"orvex_shader_emboss_color", u"Orvex Emboss Color", 54, 10},
        {u"orvex_shader_emboss", u"Orvex Emboss", 55, 6},
        {u"orvex_shader_zembrik_bent_camera", u"Orvex Zembrik Bent Camera", 56, 14},
        {u"orvex_shader_fill_color_gradient", u"Orvex Fill Color Gradient", 57, 12},
        {u"orvex_shader_fill_color_linear", u"Orvex Fill Color Linear", 58, 10},
        {u"orvex_shader_fill_color_radial_degrees", u"Orvex Fill Color Radial Degrees", 59, 13},
        {u"orvex_shader_fill_color_radial_percentage", u"Orvex Fill Color Radial Percentage", 60, 13},
        {u"orvex_shader_fire_3", u"Orvex Fire 3", 61, 23},
        {u"orvex_shader_fire", u"Orvex Fire", 62, 19},
        {u"orvex_shader_fireworks", u"Orvex Fireworks", 63, 7},
        {u"orvex_shader_fireworks2", u"Orvex Fireworks2", 64, 5},
        {u"orvex_shader_fisheye_xy", u"Orvex Fisheye Xy", 65, 8},
        {u"orvex_shader_fisheye", u"Orvex Fisheye", 66, 7},
        {u"orvex_shader_flip", u"Orvex Flip", 67, 6},
        {u"orvex_shader_frosted_glass", u"Orvex Frosted Glass", 68, 15},
        {u"orvex_shader_gamma_correction", u"Orvex Gamma Correction", 69, 8},
        {u"orvex_shader_gaussian_blur_advanced", u"Orvex Gaussian Blur Advanced", 70, 11},
        {u"orvex_shader_gaussian_blur_simple", u"Orvex Gaussian Blur Simple", 71, 9},
        {u"orvex_shader_gaussian_blur", u"Orvex Gaussian Blur", 72, 17},
        {u"orvex_shader_gaussian_example", u"Orvex Gaussian Example", 73, 16},
        {u"orvex_shader_gaussian_simple", u"Orvex Gaussian Simple", 74, 6},
        {u"orvex_shader_gb_camera", u"Orvex Handheld Palette Camera", 75, 26},
        {u"orvex_shader_glass", u"Orvex Glass", 76, 20},
        {u"orvex_shader_glitch_analog", u"Orvex Glitch Analog", 77, 22},
        {u"orvex_shader_glitch_periodic", u"Orvex Glitch Periodic", 78, 8},
        {u"orvex_shader_glitch", u"Orvex Glitch", 79, 6},
        {u"orvex_shader_glow", u"Orvex Glow", 80, 11},
        {u"orvex_shader_gradient", u"Orvex Gradient", 81, 34},
        {u"orvex_shader_halftone", u"Orvex Halftone", 82, 5},
        {u"orvex_shader_hard_blink", u"Orvex Hard Blink", 83, 6},
        {u"orvex_shader_heat_wave_simple", u"Orvex Heat Wave Simple", 84, 8},
        {u"orvex_shader_hexagon", u"Orvex Hexagon", 85, 21},
        {u"orvex_shader_hsl_hsv_saturation", u"Orvex HSL and HSV Saturation", 86, 9},
        {u"orvex_shader_hue_rotation", u"Orvex Hue Rotation", 87, 6},
        {u"orvex_shader_intensity_scope", u"Orvex Intensity Scope", 88, 6},
        {u"orvex_shader_invert_luma", u"Orvex Invert Luma", 89, 8},
        {u"orvex_shader_invert", u"Orvex Invert", 90, 4},
        {u"orvex_shader_luminance_alpha", u"Orvex Luminance Alpha", 91, 12},
        {u"orvex_shader_luminance", u"Orvex Luminance", 92, 12},
        {u"orvex_shader_luminance2", u"Orvex Luminance2", 93, 15},
        {u"orvex_shader_matrix", u"Orvex Matrix", 94, 12},
        {u"orvex_shader_motion_blur", u"Orvex Motion Blur", 95, 5},
        {u"orvex_shader_multiply", u"Orvex Multiply", 96, 6},
        {u"orvex_shader_night_sky", u"Orvex Night Sky", 97, 34},
        {u"orvex_shader_noise", u"Orvex Noise", 98, 9},
        {u"orvex_shader_normal_map", u"Orvex Normal Map", 99, 10},
        {u"orvex_shader_triskele", u"Orvex Triskele", 100, 4},
        {u"orvex_shader_opacity", u"Orvex Opacity", 101, 5},
        {u"orvex_shader_page_peel", u"Orvex Page Peel", 102, 6},
        {u"orvex_shader_perlin_noise", u"Orvex Perlin Noise", 103, 15},
        {u"orvex_shader_perspective", u"Orvex Perspective", 104, 13},
        {u"orvex_shader_pie_chart", u"Orvex Pie Chart", 105, 58},
        {u"orvex_shader_pixelation_doodle", u"Orvex Pixelation (Doodle)", 106, 9},
        {u"orvex_shader_pixelation_target", u"Orvex Pixelation (Target Resolution)", 107, 7},
        {u"orvex_shader_polar", u"Orvex Polar", 108, 11},
        {u"orvex_shader_pulse", u"Orvex Pulse", 109, 7},
        {u"orvex_shader_quadrilateral_crop", u"Orvex Quadrilateral Crop", 110, 12},
        {u"orvex_shader_rain_window", u"Orvex Rain Window", 111, 10},
        {u"orvex_shader_rainbow", u"Orvex Rainbow", 112, 20},
        {u"orvex_shader_rectangular_drop_shadow", u"Orvex Rectangular Drop Shadow", 113, 11},
        {u"orvex_shader_remove_partial_pixels", u"Orvex Remove Partial Pixels", 114, 6},
        {u"orvex_shader_repeat_grid_center_crop", u"Orvex Repeat Grid Center Crop", 115, 7},
        {u"orvex_shader_repeat_texture", u"Orvex Repeat Texture", 116, 16},
        {u"orvex_shader_repeat", u"Orvex Repeat", 117, 13},
        {u"orvex_shader_rgb_color_wheel", u"Orvex RGB Color Wheel", 118, 16},
        {u"orvex_shader_rgb_split", u"Orvex RGB Split", 119, 10},
        {u"orvex_shader_rgbvisibility", u"Orvex RGB Visibility", 120, 11},
        {u"orvex_shader_rgssaa", u"Orvex Rotated Grid Supersampling", 121, 7},
        {u"orvex_shader_ripple", u"Orvex Ripple", 122, 9},
        {u"orvex_shader_rotating_source", u"Orvex Rotating Source", 123, 10},
        {u"orvex_shader_rotatoe", u"Orvex Animated Rotation", 124, 15},
        {u"orvex_shader_rounded_rect_per_corner", u"Orvex Rounded Rect Per Corner", 125, 16},
        {u"orvex_shader_rounded_rect_per_side", u"Orvex Rounded Rect Per Side", 126, 16},
        {u"orvex_shader_rounded_rect", u"Orvex Rounded Corners", 127, 10,
         u"Applies the rounded rect GPU shader effect."},
        {u"orvex_shader_rounded_rect2", u"Orvex Rounded Rect2", 128, 14},
        {u"orvex_shader_rounded_stroke_gradient", u"Orvex Rounded Stroke Gradient", 129, 19},
        {u"orvex_shader_rounded_stroke", u"Orvex Rounded Stroke", 130, 12},
        {u"orvex_shader_scan_line", u"Orvex Scan Line", 131, 13},
        {u"orvex_shader_seascape", u"Orvex Seascape", 132, 19},
        {u"orvex_shader_seasick", u"Orvex Seasick", 133, 9},
        {u"orvex_shader_selective_color", u"Orvex Selective Color", 134, 15},
        {u"orvex_shader_shake", u"Orvex Shake", 135, 11},
        {u"orvex_shader_shine", u"Orvex Shine", 136, 22},
        {u"orvex_shader_simple_gradient", u"Orvex Simple Gradient", 137, 15},
        {u"orvex_shader_simplex_noise", u"Orvex Simplex Noise", 138, 19},
        {u"orvex_shader_smart_denoise", u"Orvex Smart Denoise", 139, 7},
        {u"orvex_shader_specular_shine", u"Orvex Specular Shine", 140, 15},
        {u"orvex_shader_spotlight", u"Orvex Spotlight", 141, 14},
        {u"orvex_shader_swirl", u"Orvex Swirl", 142, 11},
        {u"orvex_shader_tetra", u"Orvex Tetra", 143, 22},
        {u"orvex_shader_thermal", u"Orvex Thermal", 144, 5},
        {u"orvex_shader_tv_crt_subpixel", u"Orvex CRT Subpixel", 145, 8},
        {u"orvex_shader_twist", u"Orvex Twist", 146, 8},
        {u"orvex_shader_two_pass_drop_shadow", u"Orvex Two Pass Drop Shadow", 147, 12},
        {u"orvex_shader_vcr", u"Orvex VCR", 148, 10},
        {u"orvex_shader_vhs", u"Orvex VHS", 149, 17},
        {u"orvex_shader_vignetting", u"Orvex Vignetting", 150, 8},
        {u"orvex_shader_voronoi_pixelation", u"Orvex Voronoi Pixelation", 151, 6},
        {u"orvex_shader_walking_dead_pixel_fixer", u"Orvex Walking Dead Pixel Fixer", 152, 14},
        {u"orvex_shader_zigzag", u"Orvex Zigzag", 153, 13},
        {u"orvex_shader_zoom_blur", u"Orvex Zoom Blur", 154, 10},
        {u"orvex_shader_zoom", u"Orvex Zoom", 155, 7},
        {u"orvex_shader_stroke_advance", u"Orvex Stroke Advanced", 157, 25,
         u"A production alpha-distance stroke filter with inner, outer, and contour modes."},
        {u"orvex_shader_shadow_advance", u"Orvex Shadow Advance", 158, 20,
         u"A production alpha-distance shadow filter with inner and outer casting."},
        {u"orvex_shader_glow_advance", u"Orvex Grow Advance", 159, 18,
         u"A production alpha-distance glow filter with inner and outer blur modes."},
    };
    // Has to hold before the loop, which uses one index for both lists. A shorter table would
    // otherwise be read past its end.
    ASSERT_EQ(std::size(cases), kGeneratedCount);
    for (std::size_t i = 0; i < kGeneratedCount; ++i)
    {
        const Headline& expected = cases[i];
        const ShaderFilterDefinition& definition = Generated()[i];
        SCOPED_TRACE(Narrow(expected.id));
        EXPECT_EQ(definition.id, expected.id);
        EXPECT_EQ(definition.displayName, expected.displayName);
        EXPECT_EQ(definition.effectNumber, expected.number);
        EXPECT_EQ(definition.parameters.size(), expected.parameters);
        // The descriptions are made from the lower-cased title unless the list names another.
        std::u16string title = definition.displayName.substr(6);
        // The six characters of "Orvex " were cut from the front, and only the letters A to Z are
        // lowered, by adding 32; digits and punctuation stay. "Orvex BT.601 to BT.709" becomes
        // "bt.601 to bt.709". A title shorter than six characters would make substr throw and end
        // the test.
        std::transform(title.begin(), title.end(), title.begin(),
                       [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; });
        // Rounded Corners shows why the override exists: its title would give "rounded corners",
        // while the description speaks of the "rounded rect". The alpha-distance effects have
        // sentences of a wholly different form.
        EXPECT_EQ(definition.description, expected.description != nullptr
                                              ? std::u16string(expected.description)
                                              : u"Applies the " + title + u" GPU shader effect.");
    }
}

// Samples rows across the catalogue and compares them field by field, then checks groups that
// follow a pattern, and last the rows with a list of options. It reads the catalogue's entries, so
// slots count the rows that the catalogue adds.
TEST(GeneratedEffectCatalogue, RowsKeepTheirKindsDefaultsRangesFlagsAndOptions)
{
    // One expected row. The slot is the index within the whole parameter list, where 0 to 3 are
    // the expansion rows and 4 is the first row that belongs to the effect itself.
    struct Row
    {
        const char16_t* effect;
        std::size_t slot;
        const char16_t* id;
        const char16_t* label;
        std::uint32_t kind;
        const char16_t* defaultText;
        double minimum;
        double maximum;
        double step;
        // The first row of a colour group carries a flag for the whole group and the later rows
        // carry 0. In the rows checked here 0x40 goes with groups running from x to w, and 0x20
        // with groups running from x to z.
        std::uint32_t flags;
    };
    // Stands in the range columns of rows that are not numbers. It is still compared, so those
    // rows must have 0 for minimum, maximum and step.
    constexpr double None = 0.0;
    // Ids, labels and default texts are matched letter by letter, capitals and spelling included,
    // so changing one in a builder needs the same change here. In a colour group the first row
    // bears the plain group label and a later one adds its letter: "Border color" at slot 4 and
    // "Border color W" at slot 7. The slots of the last three effects hold for the catalogue only;
    // maintain_resolution at slot 9, for example, is absent from the builders' rows.
    const Row cases[] = {
        {u"orvex_shader_3d_panel", 4, u"credits", u"Credits", kKindText, u"Effect guidance is available in Orvex Help.",
         None, None, None, 5},
        {u"orvex_shader_3d_panel", 5, u"scale", u"\u5927\u304D\u3055 / Scale", kKindNumber, u"1", 0.25, 3, 0.001, 0},
        {u"orvex_shader_3d_panel", 6, u"tilt_x_deg", u"\u7E26\u65B9\u5411\u306E\u50BE\u304D(X) / Tilt (X)", kKindNumber,
         u"20", -360, 360, 0.1, 0},
        {u"orvex_shader_3d_panel", 16, u"wiggle_rot", u"\u89D2\u5EA6\u3082\u3086\u3089\u3086\u3089 / Wiggle Rotation",
         kKindBoolean, u"false", None, None, None, 0},
        {u"orvex_shader_add", 4, u"other_image_source", u"Other Image Source", kKindSource, u"", None, None, None, 0},
        {u"orvex_shader_add", 5, u"other_image", u"Other Image File", kKindImageFile, u"", None, None, None, 0},
        {u"orvex_shader_alpha_border", 4, u"border_color_x", u"Border color", kKindNumber, u"0", 0, 1, 0.01, 0x40},
        {u"orvex_shader_alpha_border", 7, u"border_color_w", u"Border color W", kKindNumber, u"1", 0, 1, 0.01, 0},
        {u"orvex_shader_animated_texture", 4, u"notes", u"Notes", kKindText,
         u"Effect guidance is available in Orvex Help.", None, None, None, 5},
        {u"orvex_shader_animated_texture", 14, u"polar_height", u"Polar Height", kKindNumber, u"1", 0.01, 10, 0.01, 0},
        {u"orvex_shader_audio", 4, u"audio_source", u"Audio Source", kKindSource, u"", None, None, None, 0},
        {u"orvex_shader_blend_opacity", 0, u"expand_left", u"Expand Left", kKindNumber, u"0", 0, 9999, 1, 0},
        {u"orvex_shader_clock_analog", 0, u"expand_left", u"Expand Left", kKindNumber, u"0", 0, 9999, 1, 0},
        {u"orvex_shader_crt_curvature", 9, u"feathering", u"Feathering", kKindNumber, u"33.33", 0, 100, 0.01, 0},
        {u"orvex_shader_fill_color_radial_percentage", 5, u"Fill", u"Fill", kKindNumber, u"0", 0, 1, 5e-05, 0},
        {u"orvex_shader_fill_color_radial_degrees", 5, u"Fill", u"Fill", kKindNumber, u"0", 0, 360, 1, 0},
        {u"orvex_shader_fill_color_gradient", 4, u"Fill", u"Fill", kKindNumber, u"0.5", 0, 1, 0.005, 0},
        {u"orvex_shader_fill_color_linear", 4, u"Fill", u"Fill", kKindNumber, u"0", 0, 1, 0.005, 0},
        {u"orvex_shader_fire", 4, u"Alpha_Percentage", u"Aplha Percentage", kKindNumber, u"90", 0, 100, 1, 0},
        {u"orvex_shader_fire", 5, u"Speed", u"Speed", kKindNumber, u"100", 0, 200, 1, 0},
        {u"orvex_shader_fire", 9, u"lumaMin", u"Luma min", kKindNumber, u"0.01", 0, 1, 0.001, 0},
        {u"orvex_shader_fire", 14, u"Color_To_Replace_x", u"Color To Replace", kKindNumber, u"0", 0, 1, 0.01, 0x40},
        {u"orvex_shader_fire", 17, u"Color_To_Replace_w", u"Color To Replace W", kKindNumber, u"1", 0, 1, 0.01, 0},
        {u"orvex_shader_fire", 18, u"Notes", u"Notes", kKindText, u"Effect guidance is available in Orvex Help.", None,
         None, None, 5},
        {u"orvex_shader_fireworks", 6, u"use_transparancy", u"Use Transparancy", kKindBoolean, u"true", None, None,
         None, 0},
        {u"orvex_shader_fisheye_xy", 6, u"power_x", u"Power x", kKindNumber, u"1.75", -2, 2, 0.01, 0},
        {u"orvex_shader_gaussian_blur_simple", 4, u"Strength", u"Strength (1)", kKindNumber, u"1", 0, 25, 1, 0},
        {u"orvex_shader_gaussian_example", 4, u"initial_image_source", u"Initial Image Source", kKindSource, u"", None,
         None, None, 0},
        {u"orvex_shader_gaussian_example", 9, u"after_image", u"After Image File", kKindImageFile, u"", None, None,
         None, 0},
        {u"orvex_shader_gb_camera", 22, u"color_4_x", u"Color 4", kKindNumber, u"0.97", 0, 1, 0.01, 0x40},
        {u"orvex_shader_glitch_analog", 12, u"alpha_percent", u"Aplha percent", kKindNumber, u"100", 0, 100, 1, 0},
        {u"orvex_shader_gradient", 19, u"alpha_percent", u"Alpha percent", kKindNumber, u"90", 0, 100, 1, 0},
        {u"orvex_shader_gradient", 33, u"notes", u"Notes", kKindText, u"Effect guidance is available in Orvex Help.",
         None, None, None, 5},
        {u"orvex_shader_hexagon", 8, u"Alpha_Percent", u"Alpha percent", kKindNumber, u"100", 0, 100, 1, 0},
        {u"orvex_shader_luminance_alpha", 11, u"invertAlphaChannel", u"Invertalphachannel", kKindBoolean, u"false",
         None, None, None, 0},
        {u"orvex_shader_luminance", 10, u"invertAlphaChannel", u"Invertalphachannel", kKindBoolean, u"false", None,
         None, None, 0},
        {u"orvex_shader_luminance2", 13, u"invertAlphaChannel", u"Invertalphachannel", kKindBoolean, u"false", None,
         None, None, 0},
        {u"orvex_shader_motion_blur", 4, u"strength", u"strength", kKindNumber, u"0", 0, 1, 0.001, 0},
        {u"orvex_shader_multiply", 4, u"other_image_source", u"Other Image Source", kKindSource, u"", None, None, None,
         0},
        {u"orvex_shader_multiply", 5, u"other_image", u"Other Image File", kKindImageFile, u"", None, None, None, 0},
        {u"orvex_shader_night_sky", 8, u"center_height_percentage", u"center height percentage", kKindNumber, u"50", 0,
         100, 1, 0},
        {u"orvex_shader_night_sky", 13, u"SKY_COLOR_x", u"Sky Color", kKindNumber, u"0.027", 0, 1, 0.01, 0x40},
        {u"orvex_shader_night_sky", 25, u"SKY_LIGHTNESS", u"SKY LIGHTNESS", kKindNumber, u"0.3", 0, 1, 0.001, 0},
        {u"orvex_shader_night_sky", 32, u"Moon_Position_x", u"Moon Position x", kKindNumber, u"-0.6", -1, 1, 0.001, 0},
        {u"orvex_shader_normal_map", 4, u"strength", u"Strength", kKindNumber, u"1", 0.001, 10, 0.001, 0},
        {u"orvex_shader_perlin_noise", 9, u"speed_horizonal", u"Speed horizontal", kKindNumber, u"0.5", 0, 10, 0.001,
         0},
        {u"orvex_shader_pie_chart", 53, u"part_10", u"Part 10", kKindNumber, u"0", 0, 1000, 1, 0},
        {u"orvex_shader_pie_chart", 54, u"color_10_x", u"Color 10", kKindNumber, u"0.58", 0, 1, 0.01, 0x40},
        {u"orvex_shader_pie_chart", 57, u"color_10_w", u"Color 10 W", kKindNumber, u"1", 0, 1, 0.01, 0},
        {u"orvex_shader_pixelation_doodle", 8, u"Notes", u"Notes", kKindText,
         u"Effect guidance is available in Orvex Help.", None, None, None, 5},
        {u"orvex_shader_repeat_texture", 4, u"color_range_min_x", u"Color Range Min", kKindNumber, u"0", 0, 1, 0.01,
         0x20},
        {u"orvex_shader_repeat_texture", 9, u"color_range_max_z", u"Color Range Max Z", kKindNumber, u"1", 0, 1, 0.01,
         0},
        {u"orvex_shader_repeat_texture", 10, u"tex_image_source", u"Tex Image Source", kKindSource, u"", None, None,
         None, 0},
        {u"orvex_shader_repeat", 7, u"color_range_max_x", u"Color Range Max", kKindNumber, u"1", 0, 1, 0.01, 0x20},
        {u"orvex_shader_rgb_split", 4, u"redx", u"Red X", kKindNumber, u"2", -10, 10, 0.01, 0},
        {u"orvex_shader_rgb_split", 8, u"bluex", u"Blue X", kKindNumber, u"-2", -10, 10, 0.01, 0},
        {u"orvex_shader_rounded_rect", 5, u"border_thickness", u"border thickness", kKindNumber, u"0", 0, 100, 1, 0},
        {u"orvex_shader_rounded_rect", 6, u"border_color_x", u"Border Color", kKindNumber, u"0", 0, 1, 0.01, 0x40},
        {u"orvex_shader_rounded_rect", 9, u"border_color_w", u"Border Color W", kKindNumber, u"1", 0, 1, 0.01, 0},
        {u"orvex_shader_rounded_rect2", 12, u"alpha_cut_off", u"Aplha cut off", kKindNumber, u"0.5", 0, 1, 0.01, 0},
        {u"orvex_shader_seasick", 4, u"notes", u"Notes", kKindText, u"Effect guidance is available in Orvex Help.",
         None, None, None, 5},
        {u"orvex_shader_shine", 4, u"l_tex_source", u"L Tex Source", kKindSource, u"", None, None, None, 0},
        {u"orvex_shader_shine", 6, u"shine_color_x", u"Shine Color", kKindNumber, u"0", 0, 1, 0.01, 0x40},
        {u"orvex_shader_simplex_noise", 18, u"Notes", u"Notes", kKindText,
         u"Effect guidance is available in Orvex Help.", None, None, None, 5},
        {u"orvex_shader_specular_shine", 4, u"Hint", u"Hint", kKindText, u"Effect guidance is available in Orvex Help.",
         None, None, None, 5},
        {u"orvex_shader_vhs", 6, u"noiseQuality", u"Noise number of lines (250)", kKindNumber, u"250", 1, 1000, 10, 0},
        {u"orvex_shader_vhs", 9, u"Alpha_Percentage", u"Aplha percentage (100.0)", kKindNumber, u"100", 0, 100, 1, 0},
        {u"orvex_shader_walking_dead_pixel_fixer", 10, u"Min_Cluster_Size", u"Min cluster size", kKindNumber, u"324", 0,
         600, 2, 0},
        {u"orvex_shader_stroke_advance", 9, u"maintain_resolution", u"Maintain resolution", kKindBoolean, u"false",
         None, None, None, 0},
        {u"orvex_shader_stroke_advance", 22, u"stroke_fill_color", u"Fill Color", kKindColor, u"#FFFFFFFF", None, None,
         None, 0},
        {u"orvex_shader_stroke_advance", 24, u"stroke_fill_image", u"Fill Source File", kKindImageFile, u"", None, None,
         None, 0},
        {u"orvex_shader_stroke_advance", 25, u"corner_radius", u"Corner Radius (pixels)", kKindNumber, u"0", 0, 4096, 1,
         0},
        {u"orvex_shader_shadow_advance", 9, u"maintain_resolution", u"Maintain resolution", kKindBoolean, u"false",
         None, None, None, 0},
        {u"orvex_shader_shadow_advance", 14, u"shadow_softness", u"Softness", kKindNumber, u"4", 0, 100, 0.1, 0},
        {u"orvex_shader_shadow_advance", 16, u"glow_offset_angle", u"Light Angle", kKindNumber, u"45", -180, 180, 0.1,
         0},
        {u"orvex_shader_shadow_advance", 19, u"glow_fill_color", u"Fill Color", kKindColor, u"#FF111111", None, None,
         None, 0},
        {u"orvex_shader_glow_advance", 9, u"maintain_resolution", u"Maintain resolution", kKindBoolean, u"false", None,
         None, None, 0},
        {u"orvex_shader_glow_advance", 16, u"glow_fill_color", u"Fill Color", kKindColor, u"#FFFFFFFF", None, None,
         None, 0},
    };
    for (const Row& expected : cases)
    {
        const ShaderFilterDefinition& definition = Catalogued(expected.effect);
        SCOPED_TRACE(Narrow(definition.id) + " " + Narrow(expected.id));
        // Protects the index on the next line. Being an ASSERT it ends the whole test, so the
        // remaining rows are not reported when one effect turns out too short.
        ASSERT_LT(expected.slot, definition.parameters.size());
        const ShaderFilterParameter& row = definition.parameters[expected.slot];
        EXPECT_EQ(row.id, expected.id);
        EXPECT_EQ(row.label, expected.label);
        EXPECT_EQ(row.kind, expected.kind);
        EXPECT_EQ(row.defaultText, expected.defaultText);
        // The doubles are compared exactly, with no tolerance. That works for values such as 0.001
        // or 5e-05 only as long as both sides hold the same decimal constant; computing a range in
        // a builder could change its last bit and fail here.
        EXPECT_EQ(row.minimum, expected.minimum);
        EXPECT_EQ(row.maximum, expected.maximum);
        EXPECT_EQ(row.step, expected.step);
        // The bounded mark must be set on number rows and on no other kind, so one comparison
        // covers both directions.
        EXPECT_EQ(row.bounded, expected.kind == kKindNumber);
        // The catalogue hides the expansion rows; everything else keeps its own flags.
        EXPECT_EQ(row.editorFlags & ~kEditorHidden, expected.flags);
        // This table has no row of the enum kind, so each row must come without options. Rows with
        // options are covered by the second table further down.
        EXPECT_TRUE(row.options.empty());
        EXPECT_TRUE(row.visibleWhenParameter.empty());
    }

    // The bilingual labels are held one unit per character.
    const ShaderFilterDefinition& panel = Catalogued(u"orvex_shader_3d_panel");
    // The label has 3 Japanese characters, 3 for the separator and 5 for "Scale", which makes 11.
    // Had its UTF-8 bytes been widened one at a time, the Japanese part alone would take 9 units
    // and the total would be 17.
    EXPECT_EQ(Parameter(panel, u"scale").label.size(), 11U);
    // Here 6 Japanese characters and "(X)" make 9, the separator adds 3 and "Tilt (X)" adds 8,
    // which gives 20.
    EXPECT_EQ(Parameter(panel, u"tilt_x_deg").label.size(), 20U);

    // Exact numbers, as written.
    EXPECT_EQ(Parameter(Catalogued(u"orvex_shader_blend_opacity"), u"Rotation_Offset").maximum, 6.28318531);
    const ShaderFilterParameter& magnitude = Parameter(Catalogued(u"orvex_shader_bulgepinch"), u"magnitude");
    EXPECT_EQ(magnitude.minimum, -1.3333);
    EXPECT_EQ(magnitude.maximum, 1.3333);
    const ShaderFilterDefinition& analog = Catalogued(u"orvex_shader_clock_analog");
    const ShaderFilterParameter& offset = Parameter(analog, u"time_offset_hours");
    EXPECT_EQ(offset.step, 0.25);
    EXPECT_EQ(offset.minimum, -24.0);
    EXPECT_EQ(offset.maximum, 24.0);
    // Counts the colour groups of the clock by their first rows. The loop checks where the flag
    // sits, and the total of six afterwards makes sure that the groups were there to be checked.
    std::size_t threeChannelGroups = 0;
    for (const ShaderFilterParameter& parameter : analog.parameters)
    {
        // The length test comes first because size() is unsigned: for an id of one character,
        // size() - 2 would wrap to a huge position and substr would throw.
        const bool first = parameter.id.size() > 2 && parameter.id.substr(parameter.id.size() - 2) == u"_x";
        // Works in both directions: a row ending in _x must have exactly this flag, and a row with
        // any other ending must not. The expansion rows pass too, since their ids end differently
        // and their flags are not 0x20.
        EXPECT_EQ(parameter.editorFlags == 0x20, first) << Narrow(parameter.id);
        threeChannelGroups += first ? 1 : 0;
    }
    EXPECT_EQ(threeChannelGroups, 6U);
    EXPECT_EQ(Parameter(Catalogued(u"orvex_shader_fire_3"), u"Spark_Grid_Height").label, u"Spark Grid Size");
    EXPECT_EQ(Parameter(Catalogued(u"orvex_shader_cut_rect_per_corner"), u"border_alpha_start").label,
              u"Border aplha start");

    // The pie chart's body composes its ids: every part row is followed by its colour, channel by channel.
    const ShaderFilterDefinition& pie = Catalogued(u"orvex_shader_pie_chart");
    // Must hold before the loop, whose highest index is 3 + 5 * 10 + 4 = 57, the last of the 58
    // rows.
    ASSERT_EQ(pie.parameters.size(), 58U);
    const char16_t* channels[] = {u"_x", u"_y", u"_z", u"_w"};
    const char16_t* suffixes[] = {u"", u" Y", u" Z", u" W"};
    for (int part = 1; part <= 10; ++part)
    {
        // Each part takes five rows, one for its value and four for its colour. Part 1 starts at
        // slot 8, after the expansion rows and four more; part 10 starts at 53, with its colour at
        // 54 to 57, the same slots as in the table above.
        const std::size_t slot = 3 + 5 * static_cast<std::size_t>(part);
        const std::string digits = std::to_string(part);
        // Copies the digits one by one into 16-bit units, which is correct because decimal digits
        // have the same codes in ASCII and UTF-16.
        const std::u16string number(digits.begin(), digits.end());
        SCOPED_TRACE(part);
        EXPECT_EQ(pie.parameters[slot].id, u"part_" + number);
        EXPECT_EQ(pie.parameters[slot].label, u"Part " + number);
        EXPECT_EQ(pie.parameters[slot].editorFlags, 0U);
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            const ShaderFilterParameter& row = pie.parameters[slot + 1 + channel];
            EXPECT_EQ(row.id, u"color_" + number + channels[channel]);
            EXPECT_EQ(row.label, u"Color " + number + suffixes[channel]);
            // Only the first channel carries the group flag. The suffix table has an empty string
            // in the same place, so the row that carries the flag is also the one with the plain
            // label.
            EXPECT_EQ(row.editorFlags, channel == 0 ? 0x40U : 0U);
            EXPECT_EQ(row.minimum, 0.0);
            EXPECT_EQ(row.maximum, 1.0);
        }
    }

    // Options in their order, values and labels.
    struct Options
    {
        const char16_t* effect;
        const char16_t* id;
        const char16_t* defaultText;
        // Each pair holds the stored value first and the label second. The default text above is
        // one of the stored values, not a position in this list.
        std::vector<std::pair<std::u16string, std::u16string>> options;
    };
    // The values are not simply positions: the cube offers 1, 2 and 4, and several lists start at
    // 1. Each default must therefore be read as a value; "1" for the stroke position means Outer
    // Stroke, the first entry.
    const Options enumerations[] = {
        {u"orvex_shader_3d_panel",
         u"light_position",
         u"0",
         {{u"0", u"\u5DE6\u5074\u306B\u5149 / Light From Left"},
          {u"1", u"\u53F3\u5074\u306B\u5149 / Light From Right"}}},
        {u"orvex_shader_cube_rotating", u"images", u"1", {{u"1", u"1"}, {u"2", u"2"}, {u"4", u"4"}}},
        {u"orvex_shader_ascii",
         u"character_set",
         u"0",
         {{u"0", u"Large set of non-letters"}, {u"1", u"Small set of capital letters"}}},
        {u"orvex_shader_fill_color_radial_percentage",
         u"Fill_Direction",
         u"0",
         {{u"0", u"Clockwise"}, {u"1", u"Counter-Clockwise"}}},
        {u"orvex_shader_fill_color_linear",
         u"Fill_Direction",
         u"0",
         {{u"0", u"Left"}, {u"1", u"Right"}, {u"2", u"Top"}, {u"3", u"Bottom"}}},
        {u"orvex_shader_fire",
         u"Fire_Type",
         u"1",
         {{u"0", u"Smaller and more whisps"}, {u"1", u"Larger and more volume"}}},
        {u"orvex_shader_hsl_hsv_saturation",
         u"adjustmentOrder",
         u"1",
         {{u"1", u"Parallel adjustment (both HSL and HSV operate on the original image and then blend)"},
          {u"2", u"HSL first, then HSV"},
          {u"3", u"HSV first, then HSL"}}},
        {u"orvex_shader_normal_map", u"type", u"0", {{u"0", u"Sobel"}, {u"1", u"Scharr"}}},
        {u"orvex_shader_selective_color",
         u"background_type",
         u"0",
         {{u"0", u"Grey"},
          {u"1", u"Luma"},
          {u"2", u"White"},
          {u"3", u"Black"},
          {u"4", u"Transparent"},
          {u"5", u"Background Color"}}},
        {u"orvex_shader_zigzag", u"animate", u"0", {{u"0", u"No"}, {u"1", u"Amplitude"}, {u"2", u"Time"}}},
        {u"orvex_shader_stroke_advance",
         u"stroke_position",
         u"1",
         {{u"1", u"Outer Stroke"}, {u"2", u"Inner Stroke"}, {u"3", u"Outer Contour"}, {u"4", u"Inner Contour"}}},
        {u"orvex_shader_stroke_advance",
         u"stroke_padding",
         u"0",
         {{u"0", u"None"}, {u"1", u"Auto"}, {u"2", u"Manual"}}},
        {u"orvex_shader_shadow_advance", u"glow_position", u"1", {{u"1", u"Outer Shadow"}, {u"2", u"Inner Shadow"}}},
        // The catalogue relabels the second blur; the builders keep their own word (below).
        {u"orvex_shader_shadow_advance", u"blur_type", u"1", {{u"1", u"Triangular"}, {u"2", u"Fast"}}},
        {u"orvex_shader_glow_advance", u"blur_type", u"1", {{u"1", u"Triangular"}, {u"2", u"Fast"}}},
    };
    for (const Options& expected : enumerations)
    {
        const ShaderFilterParameter& parameter = Parameter(Catalogued(expected.effect), expected.id);
        SCOPED_TRACE(Narrow(expected.id));
        EXPECT_EQ(parameter.kind, kKindEnum);
        EXPECT_EQ(parameter.defaultText, expected.defaultText);
        EXPECT_FALSE(parameter.bounded);
        // The loop below indexes both lists together, so a difference in length has to stop the
        // test here.
        ASSERT_EQ(parameter.options.size(), expected.options.size());
        for (std::size_t i = 0; i < expected.options.size(); ++i)
        {
            EXPECT_EQ(parameter.options[i].id, expected.options[i].first);
            EXPECT_EQ(parameter.options[i].label, expected.options[i].second);
        }
    }
}

// Checks both sides of the one place where the catalogue and the builders differ in rows: three
// effects get rows that their builders do not make. Comparing both counts shows that the additions
// go into the catalogue and do not leak back into the builders' output.
TEST(GeneratedEffectCatalogue, TheAlphaDistanceEntriesGainTheCataloguesRowsWhileTheBuildersKeepTheirOwn)
{
    struct Entry
    {
        const char16_t* id;
        std::size_t built;
        std::size_t catalogued;
    };
    // Stroke and glow grow by one row, maintain_resolution. Shadow grows by two, from 20 to 22,
    // because it also gains shadow_softness.
    const Entry entries[] = {
        {u"orvex_shader_stroke_advance", 25, 26},
        {u"orvex_shader_shadow_advance", 20, 22},
        {u"orvex_shader_glow_advance", 18, 19},
    };
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(Narrow(entry.id));
        // Searches the builders' list directly, since Catalogued would return the entry that
        // already has the added rows. The assertion after it has to come before the iterator is
        // used.
        const auto built =
            std::find_if(Generated().begin(), Generated().end(),
                         [&](const ShaderFilterDefinition& definition) { return definition.id == entry.id; });
        ASSERT_NE(built, Generated().end());
        EXPECT_EQ(built->parameters.size(), entry.built);
        // The counts alone could agree by accident if a builder made one of these rows and dropped
        // another, so the absence of both ids is checked as well.
        EXPECT_TRUE(std::none_of(built->parameters.begin(), built->parameters.end(),
                                 [](const ShaderFilterParameter& parameter) {
                                     return parameter.id == u"maintain_resolution" ||
                                            parameter.id == u"shadow_softness";
                                 }));
        EXPECT_EQ(Catalogued(entry.id).parameters.size(), entry.catalogued);
    }
    // The builders' blur keeps its own word; only the catalogue's entry reads "Fast".
    const ShaderFilterDefinition& shadow = *std::find_if(Generated().begin(), Generated().end(),
                                                         [](const ShaderFilterDefinition& definition)
                                                         { return definition.id == u"orvex_shader_shadow_advance"; });
    // The definition was taken from the builders' list without a test for a missing entry; the
    // loop above has already asserted that this id is there and would have ended the test
    // otherwise.
    const ShaderFilterParameter& blur = Parameter(shadow, u"blur_type");
    ASSERT_EQ(blur.options.size(), 2U);
    EXPECT_EQ(blur.options[1].label, u"Dual Kawase");
    // No generated effect takes the custom shader's number.
    for (const ShaderFilterDefinition& definition : Generated())
    {
        EXPECT_NE(definition.effectNumber, 156U) << Narrow(definition.id);
    }
}

// Compares pairs of effects that are meant to have the same rows and names the rows in which they
// may differ. An edit made to just one effect of a pair shows up here as an unexpected id.
TEST(GeneratedEffectCatalogue, TwinsAreTypedWholeAndDifferOnlyWhereTheyShould)
{
    // Compares two definitions row by row in order and collects the left-hand ids of rows that
    // differ. An assertion in a lambda leaves only the lambda, so a pair of unequal length is
    // reported and the following pairs are still compared.
    const auto same =
        [](const ShaderFilterDefinition& left, const ShaderFilterDefinition& right, std::set<std::u16string> differing)
    {
        ASSERT_EQ(left.parameters.size(), right.parameters.size());
        std::set<std::u16string> found;
        for (std::size_t i = 0; i < left.parameters.size(); ++i)
        {
            const ShaderFilterParameter& a = left.parameters[i];
            const ShaderFilterParameter& b = right.parameters[i];
            // Options are compared by number only, so two rows whose options differ just in value
            // or label count as equal here.
            const bool equal = a.id == b.id && a.label == b.label && a.kind == b.kind &&
                               a.defaultText == b.defaultText && a.minimum == b.minimum && a.maximum == b.maximum &&
                               a.step == b.step && a.editorFlags == b.editorFlags &&
                               a.options.size() == b.options.size();
            if (!equal)
            {
                found.insert(a.id);
            }
        }
        // Comparing whole sets fails both when an unlisted row differs and when a listed row turns
        // out to be the same. An empty set thus asks for a complete match.
        EXPECT_EQ(found, differing) << Narrow(left.id);
    };
    same(Catalogued(u"orvex_shader_quillane_bent_camera"), Catalogued(u"orvex_shader_zembrik_bent_camera"), {});
    same(Catalogued(u"orvex_shader_bt601tobt709"), Catalogued(u"orvex_shader_bt709tobt601"), {});
    // Fill runs from 0 to 360 in steps of 1 in the first and from 0 to 1 in steps of 5e-05 in the
    // second, so it is the one row allowed to differ.
    same(Catalogued(u"orvex_shader_fill_color_radial_degrees"),
         Catalogued(u"orvex_shader_fill_color_radial_percentage"), {u"Fill"});
    same(Catalogued(u"orvex_shader_displacement_map_advanced_invert"),
         Catalogued(u"orvex_shader_displacement_map_advanced"), {u"background_layer_source", u"background_layer"});
    same(Catalogued(u"orvex_shader_displacement_map_invert"), Catalogued(u"orvex_shader_displacement_map"),
         {u"background_layer_source", u"background_layer"});
}

// Checks that no id or title occurs twice in the whole catalogue, built-in entries included, and
// that entries are sorted by title, by plain character code.
TEST(GeneratedEffectCatalogue, IdsAndNamesAreUniqueAndSortBesideTheBuiltIns)
{
    const auto& catalog = ShaderFilterCatalog();
    std::set<std::u16string> ids;
    std::set<std::u16string> names;
    for (const ShaderFilterDefinition& definition : catalog)
    {
        // insert reports false in its second member when the value is already in the set, so the
        // failure names the later one of two equal ids.
        EXPECT_TRUE(ids.insert(definition.id).second) << Narrow(definition.id);
        EXPECT_TRUE(names.insert(definition.displayName).second) << Narrow(definition.displayName);
    }
    // Gives the index of a title in the catalogue. A title that is not there gives the catalogue's
    // size, which is why some checks below compare with the size: they only ask whether the title
    // exists.
    const auto position = [&](const char16_t* name)
    {
        return std::find_if(catalog.begin(), catalog.end(),
                            [&](const ShaderFilterDefinition& definition) { return definition.displayName == name; }) -
               catalog.begin();
    };
    // Seven entries come from outside the generated list, so the full catalogue has 165.
    EXPECT_EQ(catalog.size(), 7 + kGeneratedCount);
    // The digit 3 sorts before any letter, which puts this title first among those starting with
    // "Orvex ". The AI entry comes directly before it because A sorts ahead of O.
    EXPECT_EQ(position(u"Orvex 3D Panel"), position(u"AI Background Removal") + 1);
    // After the shared "Orvex B" the comparison is between T and a small a. Capitals have the
    // lower codes, so BT.709 comes first; an order that ignored case would turn this round.
    EXPECT_LT(position(u"Orvex BT.709 to BT.601"), position(u"Orvex Background Removal"));
    EXPECT_LT(position(u"Orvex Fire 3"), static_cast<std::ptrdiff_t>(catalog.size()));
    // A prefix sorts first, capitals before small letters.
    EXPECT_LT(position(u"Orvex Fire"), position(u"Orvex Fire 3"));
    EXPECT_LT(position(u"Orvex Glitch"), position(u"Orvex Glitch Analog"));
    EXPECT_LT(position(u"Orvex Luminance"), position(u"Orvex Luminance Alpha"));
    // The first difference is a space against the digit 2, and the space has the lower code.
    EXPECT_LT(position(u"Orvex Luminance Alpha"), position(u"Orvex Luminance2"));
    EXPECT_LT(position(u"Orvex HSL and HSV Saturation"), position(u"Orvex Halftone"));
    EXPECT_LT(position(u"Orvex Rounded Rect Per Side"), static_cast<std::ptrdiff_t>(catalog.size()));
}

// Asks the provider's API for the output size of the alpha-distance effects under different
// padding and position choices, and for two cases also checks how the output maps back onto the
// input.
TEST(GeneratedEffectPadding, TheAlphaDistanceEffectsGrowAroundTheShapeAsTheirPaddingAsks)
{
    OrvexFilterProviderApi api{};
    // The structure tells its own size to the callee, so this has to be set before the call. The
    // rest is zeroed, which leaves the function pointers null until GetProviderApi fills them; the
    // assertion below keeps the test from calling through a null one.
    api.size = sizeof(api);
    ASSERT_EQ(GetProviderApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api).code, 0);
    struct Case
    {
        const char* name;
        const char16_t* effect;
        // Parameter ids with the value to set, as text. Whatever is not listed keeps its default,
        // so an empty list for the stroke means a padding of "0", None.
        std::vector<std::pair<std::u16string, std::u16string>> choices;
        bool maintain;
        std::uint32_t width;
        std::uint32_t height;
        // The output-to-input mapping (scale x, scale y, origin x, origin y) where it matters.
        std::optional<std::array<float, 4>> mapping;
    };
    // The input is 1920 by 1080 throughout. With automatic padding the width grows by the height's
    // growth times 16/9, rounded up: 8 gives 14.22 and so 15 for the stroke, 28 gives 49.78 and so
    // 50 for the glow, and 56 gives 99.56 and so 100 for the shadow. The stroke's origin is half
    // the growth, 7.5 and 4. Inner positions draw within the shape, so they add nothing even when
    // padding is requested.
    const Case cases[] = {
        {"stroke auto",
         u"orvex_shader_stroke_advance",
         {{u"stroke_padding", u"1"}},
         false,
         1935,
         1088,
         std::array<float, 4>{1935, 1088, 7.5F, 4}},
        {"stroke auto kept at the input size",
         u"orvex_shader_stroke_advance",
         {{u"stroke_padding", u"1"}},
         true,
         1920,
         1080,
         std::array<float, 4>{1934.2222F, 1088, 7.1111F, 4}},
        {"stroke without padding", u"orvex_shader_stroke_advance", {}, false, 1920, 1080, std::nullopt},
        {"inner stroke",
         u"orvex_shader_stroke_advance",
         {{u"stroke_padding", u"1"}, {u"stroke_position", u"2"}},
         false,
         1920,
         1080,
         std::nullopt},
        {"glow auto", u"orvex_shader_glow_advance", {{u"glow_padding", u"1"}}, false, 1970, 1108, std::nullopt},
        {"inner glow",
         u"orvex_shader_glow_advance",
         {{u"glow_padding", u"1"}, {u"glow_position", u"2"}},
         false,
         1920,
         1080,
         std::nullopt},
        {"shadow auto", u"orvex_shader_shadow_advance", {{u"glow_padding", u"1"}}, false, 2020, 1136, std::nullopt},
        {"inner shadow",
         u"orvex_shader_shadow_advance",
         {{u"glow_padding", u"1"}, {u"glow_position", u"2"}},
         false,
         1920,
         1080,
         std::nullopt},
    };
    for (const Case& expected : cases)
    {
        SCOPED_TRACE(expected.name);
        Orvex::Tests::ShaderFilters::ConfigBuilder config(expected.effect, 1920, 1080);
        for (const auto& [id, value] : expected.choices)
        {
            // Choices go in as text because the rows they set are of the enum kind, whose values
            // are strings such as "1".
            config.Text(id, value);
        }
        // Set in each case, also where it is false. When it is true the output stays at 1920 by
        // 1080 and the mapping covers the padded area instead: 1920 * 1088 / 1080 = 1934.2222
        // wide, with an origin of 14.2222 / 2 = 7.1111. Both axes are scaled by the same factor,
        // so the picture keeps its proportions.
        config.Flag(u"maintain_resolution", expected.maintain);
        OrvexFilterProviderVisualOutputGeometry geometry{};
        // As with the API table, the size has to be filled in before the call.
        geometry.size = sizeof(geometry);
        ASSERT_EQ(api.getVisualOutputGeometry(&config.Config(), &geometry).code, 0);
        EXPECT_EQ(geometry.outputWidth, expected.width);
        EXPECT_EQ(geometry.outputHeight, expected.height);
        // Only the cases that list a mapping build a state as well. It is made from the same
        // configuration, so the size reported by the API and the mapping in the uniforms are
        // checked against the same settings.
        if (expected.mapping)
        {
            const ShaderFilterState state = BuildShaderFilterState(&config.Config(), Catalogued(expected.effect));
            for (std::size_t i = 0; i < 4; ++i)
            {
                // The tolerance covers the table's four decimals and the limits of float, whose
                // neighbouring values near 1934 lie about 0.00012 apart.
                EXPECT_NEAR(state.uniforms.outputToInput[i], (*expected.mapping)[i], 1e-3) << i;
            }
        }
    }
}

// Takes each generated effect that has a body through assembly and SPIR-V compilation, and checks
// that the list of implemented effects agrees with which bodies exist.
TEST(GeneratedEffectPrograms, EveryDefinitionWithABodyAssemblesAndCompilesAndOnlyThoseAreOffered)
{
    // The ids are gathered once into a set, so that each effect can be looked up in either
    // direction: offered without a body, or with a body but not offered.
    std::set<std::u16string> offered;
    for (const ShaderFilterDefinition* definition : ImplementedCatalog())
    {
        offered.insert(definition->id);
    }
    std::size_t withBody = 0;
    for (const ShaderFilterDefinition& generated : Generated())
    {
        // The loop takes its ids from the builders but works on the catalogue's entry, because the
        // alpha-distance effects only have their full set of rows there.
        const ShaderFilterDefinition& definition = Catalogued(generated.id.c_str());
        SCOPED_TRACE(Narrow(definition.id));
        std::optional<std::string> body;
        // A logic_error is recorded against this effect and the loop moves on. Exceptions of other
        // types are not caught here and would end the test.
        try
        {
            body = EffectBody(definition);
        }
        catch (const std::logic_error& error)
        {
            ADD_FAILURE() << error.what();
            continue;
        }
        // An empty result means that the effect has no body, which is allowed as long as the
        // effect is not offered. This check therefore has to come before the loop skips such
        // effects.
        EXPECT_EQ(offered.count(definition.id), body ? 1U : 0U);
        if (!body)
        {
            continue;
        }
        ++withBody;
        const std::optional<ShaderEffectProgramSource> program =
            BuildShaderEffectProgram(definition, RuntimeShaderTarget::Spirv, nullptr);
        // The next lines read through the optional, so an empty one must stop the test here. This
        // ends the whole test, unlike the failures above, which let the loop go on.
        ASSERT_TRUE(program);
        const RuntimeShaderCompilation fragment =
            CompileRuntimeShader(program->source, program->fragmentEntryPoint, 2, RuntimeShaderTarget::Spirv, false);
        // Empty code is how a failed compilation shows, and the compiler's diagnostics are then
        // printed with the failure.
        EXPECT_FALSE(fragment.code.empty()) << fragment.diagnostics;
        // Asks for the same source, entry point, target and options that were just compiled. The
        // arguments have to stay equal to those of the call above, or the question would be about
        // a different program.
        EXPECT_TRUE(
            RuntimeShaderIsCached(program->source, program->fragmentEntryPoint, 2, RuntimeShaderTarget::Spirv, false));
    }
    // The bodies of these effects are written; the count only falls when one is lost.
    EXPECT_GT(withBody, 0U);
}
