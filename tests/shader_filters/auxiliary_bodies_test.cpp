/*
 * Assembles and renders the effect bodies that read an auxiliary image, and compares the pixels
 * with values worked out on the CPU. AuxiliaryEffects lists the effects with their numeric
 * parameters, ImageDefinition turns an entry into a definition with an image parameter, and Draw
 * renders it with the given values and pictures. Pictures hold bytes in blue, green, red, alpha
 * order, so expected colours are written in that order too. Passing no pictures to Draw exercises
 * a body whose image is absent.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kClear{0, 0, 0, 0};

// Builds 24 ids, six for each of the four channels: the base value, four input values and the
// multiplier, such as "red_base_value", "red_green_input_value" and "red_multiplier".
std::vector<const char*> DynamicMaskParameters()
{
    // The strings are static because the returned vector holds bare c_str() pointers into them.
    // With a local vector those pointers would dangle as soon as the function returned.
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> ids;
        for (const char* n : {"red", "green", "blue", "alpha"})
        {
            ids.push_back(std::string(n) + "_base_value");
            for (const char* m : {"red", "green", "blue", "alpha"})
            {
                ids.push_back(std::string(n) + "_" + m + "_input_value");
            }
            ids.push_back(std::string(n) + "_multiplier");
        }
        return ids;
    }();
    std::vector<const char*> ids;
    for (const std::string& name : names)
    {
        ids.push_back(name.c_str());
    }
    return ids;
}

// The ids are keys that the tests repeat when they set values, so spelling and letter case must
// match, as in "Smoke_Horizonal_Speed". Colours are listed as one number per component. The six
// entries ending in true are the same six that the time test draws.
const std::vector<BodyParameters>& AuxiliaryEffects()
{
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_add", {}},
        {"orvex_shader_multiply", {}},
        {"orvex_shader_animated_path", {"speed_percent", "reverse"}, true},
        {"orvex_shader_animated_texture",
         {"bounce", "reverse", "speed_horizontal_percent", "speed_vertical_percent", "tint_speed_horizontal_percent",
          "tint_speed_vertical_percent", "center_animation", "polar_animation", "polar_angle", "polar_height",
          "Use_Animation_Image_Color", "Alpha"},
         true},
        {"orvex_shader_repeat_texture",
         {"copies", "blend", "alpha_percentage", "color_range_min_x", "color_range_min_y", "color_range_min_z",
          "color_range_max_x", "color_range_max_y", "color_range_max_z"}},
        {"orvex_shader_cube_rotating", {"images", "speed", "shadow"}, true},
        {"orvex_shader_divide_rotate", {"alpha_percentage", "speed_percentage", "Apply_To_Alpha_Layer"}, true},
        {"orvex_shader_color_grade_filter", {"lut_scale_percent", "lut_offset_percent", "lut_amount_percent"}},
        {"orvex_shader_background_removal",
         {"color_x", "color_y", "color_z", "color_w", "invert", "Convert_709to601", "Convert_601to709", "opacity"}},
        {"orvex_shader_dynamic_mask", DynamicMaskParameters()},
        {"orvex_shader_burn",
         {"Speed", "Iterations", "Smoke_Horizonal_Speed", "Smoke_Vertical_Speed", "Animated", "Dissolve_Value",
          "Gradient_Adjust", "Apply_to_Channel", "Apply_Smoke"},
         true},
        {"orvex_shader_shine",
         {"speed_percent", "gradient_percent", "delay_percent", "ease", "glitch", "One_Direction", "reverse",
          "start_adjust", "stop_adjust", "shine_color_x", "shine_color_y", "shine_color_z", "shine_color_w",
          "Apply_To_Alpha_Layer", "hide"},
         true},
    };
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;
using Images = std::vector<std::pair<std::u16string, Picture>>;

// The effect's test definition with one image file parameter "image" (auxiliary image 0).
Sf::ShaderFilterDefinition ImageDefinition(const char* id)
{
    const BodyParameters& effect = Effect(AuxiliaryEffects(), id);
    std::vector<Sf::ShaderFilterParameter> parameters;
    for (const char* parameter : effect.parameters)
    {
        parameters.push_back(N(parameter));
    }
    // Draw passes pictures to Render by parameter id, so the u"image" keys in the tests have to
    // match this one.
    Sf::ShaderFilterParameter image;
    image.id = u"image";
    image.label = u"Image";
    image.kind = Sf::kKindImageFile;
    image.defaultText = u"picture.png";
    parameters.push_back(image);
    return TestDefinition(id, std::move(parameters));
}

Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    // Gives an opaque gradient in which neighbouring pixels differ. Pixel (3, 2) has blue 3 * 7 =
    // 21, green 2 * 11 = 22 and red 9 + 10 = 19. At width 40 blue wraps at x = 37, where 259
    // becomes 3.
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 7 % 256), static_cast<std::uint8_t>(y * 11 % 256),
                                   static_cast<std::uint8_t>((x * 3 + y * 5) % 256), 255};
                       });
}

// Premultiplied pictures with partial alpha, so clamping and alpha products show.
Picture Translucent(std::uint32_t width, std::uint32_t height, int seed)
{
    return MakePicture(width, height,
                       [&](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           // Alpha stays between 96 and 255, and taking each colour modulo a + 1
                           // keeps it at or below alpha, as premultiplied pixels require. Pixel
                           // (0, 0) with seed 1 has alpha 96 + 31 = 127, blue 17, green 5 and red
                           // 1.
                           const int a = 96 + (x * 13 + y * 7 + seed * 31) % 160;
                           return {static_cast<std::uint8_t>((x * 9 + seed * 17) % (a + 1)),
                                   static_cast<std::uint8_t>((y * 15 + seed * 5) % (a + 1)),
                                   static_cast<std::uint8_t>((x * y + seed) % (a + 1)), static_cast<std::uint8_t>(a)};
                       });
}

class AuxiliaryBodyTest : public BodyRenderTest
{
protected:
    // Builds a new definition and a configuration of the input's size for each call, then applies
    // the listed values on top. Numbers that a test leaves out keep what ConfigFor gave them, and
    // several expectations below count on that being 0.
    Picture Draw(const char* id, const Values& values, const Picture& input, const Images& images,
                 FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = ImageDefinition(id);
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing, images);
    }
};

} // namespace

TEST(ShaderAuxiliaryBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    // Hands over the whole list, so an entry added to AuxiliaryEffects reaches this check as well.
    ExpectFamilyCompiles(AuxiliaryEffects());
}

using ShaderAuxiliaryBodiesRendering = AuxiliaryBodyTest;

TEST_F(ShaderAuxiliaryBodiesRendering, AddAndMultiplyCombineWithTheImageOrItsAbsence)
{
    const Picture input = Translucent(24, 16, 1);
    const Picture other = Translucent(24, 16, 2);
    // An absent image counts as transparent black: adding it changes nothing, while multiplying by
    // it clears every channel, alpha included. The product is zero whatever the rounding, hence
    // its tolerance of 0.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_add", {}, input, {}), input), 1);
    EXPECT_LE(WorstDifference(Draw("orvex_shader_multiply", {}, input, {}), SolidPicture(24, 16, kClear)), 0);
    const Picture sum = Draw("orvex_shader_add", {}, input, {{u"image", other}});
    const Picture product = Draw("orvex_shader_multiply", {}, input, {{u"image", other}});
    for (std::uint32_t y = 0; y < 16; ++y)
    {
        for (std::uint32_t x = 0; x < 24; ++x)
        {
            Bgra add{};
            Bgra multiply{};
            for (std::size_t c = 0; c < 4; ++c)
            {
                // Both operations treat alpha like a colour, so one loop serves all four channels.
                // At (0, 0) blue is 17 and 34, giving the sum 51 and the product 578 / 255,
                // rounded to 2. Alpha is 127 and 158, so its sum of 285 is clamped to 255 and its
                // product rounds to 79.
                const int a = input.At(x, y)[c];
                const int b = other.At(x, y)[c];
                add[c] = static_cast<std::uint8_t>(std::min(255, a + b));
                multiply[c] = static_cast<std::uint8_t>(std::lround(a * b / 255.0));
            }
            ASSERT_TRUE(NearPixel(sum.At(x, y), add)) << x << "," << y;
            ASSERT_TRUE(NearPixel(product.At(x, y), multiply)) << x << "," << y;
        }
    }
}

TEST_F(ShaderAuxiliaryBodiesRendering, AnIdentityLookupTableLeavesColoursWithinOne)
{
    // 64 slices of 64 x 64 laid out 8 by 8; red along x, green upwards, blue by slice.
    const Picture lut = MakePicture(512, 512,
                                    [](std::uint32_t x, std::uint32_t y) -> Bgra
                                    {
                                        // Slices are numbered row by row. Pixel (130, 70) lies in
                                        // column 2 of row 1, so its slice is 1 * 8 + 2 = 10.
                                        const std::uint32_t slice = (y / 64) * 8 + x / 64;
                                        // Spreads the 64 steps over the full byte range, so that 0
                                        // gives 0 and 63 gives 255.
                                        const auto level = [](std::uint32_t v)
                                        { return static_cast<std::uint8_t>(std::lround(v * 255.0 / 63.0)); };
                                        // Blue comes first in the byte order, hence the slice. For
                                        // pixel (130, 70) the levels are slice 10, green 63 - 6 =
                                        // 57 and red 2, which make the bytes 40, 231 and 8.
                                        return {level(slice), level(63 - y % 64), level(x % 64), 255};
                                    });
    const Picture input = Ramp(40, 24);
    // Scale and amount must both be set to 100 here, since leaving either out counts as 0 and
    // would not show the table's own colours.
    const Picture graded = Draw("orvex_shader_color_grade_filter",
                                {{u"lut_scale_percent", 100}, {u"lut_amount_percent", 100}}, input, {{u"image", lut}});
    EXPECT_LE(WorstDifference(graded, input), 1);
    // An amount of 0 keeps the input; a scale of 0 with an offset grades to the offset.
    EXPECT_LE(
        WorstDifference(
            Draw("orvex_shader_color_grade_filter", {{u"lut_scale_percent", 100}}, input, {{u"image", lut}}), input),
        1);
    // The scale is left out, so the table's colour drops out and the offset alone remains: 40
    // percent of 255 is 102 in each colour. That is the same for every pixel, so checking one is
    // enough.
    const Picture flat = Draw("orvex_shader_color_grade_filter",
                              {{u"lut_offset_percent", 40}, {u"lut_amount_percent", 100}}, input, {{u"image", lut}});
    EXPECT_TRUE(NearPixel(flat.At(7, 7), {102, 102, 102, 255}));
}

TEST_F(ShaderAuxiliaryBodiesRendering, WithoutItsImageTheMaskScalesByBaseTimesMultiplier)
{
    const Picture input = Ramp(16, 8);
    // Only base times multiplier should remain: red 0.5 * 1, green 1 * 0.25, blue 2 * 0 and alpha
    // 1 * 1. The two input values of 9 would shift red and alpha strongly if an absent image still
    // contributed.
    const Picture output = Draw("orvex_shader_dynamic_mask",
                                {{u"red_base_value", 0.5},
                                 {u"red_multiplier", 1},
                                 {u"green_base_value", 1},
                                 {u"green_multiplier", 0.25},
                                 {u"blue_base_value", 2},
                                 {u"blue_multiplier", 0},
                                 {u"alpha_base_value", 1},
                                 {u"alpha_multiplier", 1},
                                 {u"red_red_input_value", 9},
                                 {u"alpha_green_input_value", 9}},
                                input, {});
    for (const auto& [x, y] : {std::pair{3U, 2U}, std::pair{14U, 7U}})
    {
        // Index 1 is green and index 2 is red. Pixel (3, 2) has green 22 and red 19, so 5.5 and
        // 9.5 round up to 6 and 10, while blue is 0 and alpha stays 255.
        const Bgra in = input.At(x, y);
        EXPECT_TRUE(NearPixel(output.At(x, y), {0, static_cast<std::uint8_t>(std::lround(in[1] * 0.25)),
                                                static_cast<std::uint8_t>(std::lround(in[2] * 0.5)), 255}))
            << x << "," << y;
    }
    // The background removal clears exact matches of its reference and keeps the rest.
    const Picture reference = MakePicture(16, 8,
                                          [&](std::uint32_t x, std::uint32_t y) {
                                              // The left half copies the input and must be keyed
                                              // out; the right half is opaque black, which differs
                                              // from the input at the pixel checked there.
                                              return x < 8 ? input.At(x, y) : Bgra{0, 0, 0, 255};
                                          });
    const Picture keyed = Draw("orvex_shader_background_removal",
                               {{u"color_x", 1}, {u"color_y", 1}, {u"color_z", 1}, {u"color_w", 1}, {u"opacity", 0.5}},
                               input, {{u"image", reference}});
    EXPECT_TRUE(NearPixel(keyed.At(3, 2), kClear));
    // The kept pixel is expected unchanged even though opacity is 0.5.
    EXPECT_TRUE(NearPixel(keyed.At(12, 5), input.At(12, 5)));
}

TEST_F(ShaderAuxiliaryBodiesRendering, TimeDrivenBodiesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input = Ramp(40, 24);
    const Picture image = Translucent(40, 24, 3);
    // Every case sets at least one speed above 0, because a speed left out would count as 0 and
    // the picture might stand still.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_animated_path", {{u"speed_percent", 100}}},
        {"orvex_shader_animated_texture",
         {{u"speed_horizontal_percent", 30}, {u"tint_speed_vertical_percent", 20}, {u"Alpha", 1}}},
        {"orvex_shader_cube_rotating", {{u"images", 2}, {u"speed", 1}, {u"shadow", 1}}},
        {"orvex_shader_divide_rotate", {{u"alpha_percentage", 80}, {u"speed_percentage", 50}}},
        {"orvex_shader_burn",
         {{u"Speed", 1},
          {u"Iterations", 4},
          {u"Smoke_Horizonal_Speed", 1},
          {u"Dissolve_Value", 1},
          {u"Gradient_Adjust", 1},
          {u"Apply_to_Channel", 1}}},
        {"orvex_shader_shine",
         {{u"speed_percent", 100}, {u"gradient_percent", 20}, {u"shine_color_x", 1}, {u"shine_color_w", 1}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        const Images images = {{u"image", image}};
        const Picture a = Draw(id, values, input, images, {3, 0.4, 3, 1});
        const Picture b = Draw(id, values, input, images, {3, 0.4, 3, 1});
        const Picture later = Draw(id, values, input, images, {29, 1.3, 30, 1});
        // Two separate draws with equal timing must agree byte for byte, so the result may depend
        // on nothing but the inputs and the given time.
        EXPECT_EQ(a.bgra, b.bgra);
        // The threshold of 2 lies above the rounding differences of 1 accepted elsewhere, so a
        // pass means the picture really moved.
        EXPECT_GT(WorstDifference(a, later), 2);
    }
}

TEST_F(ShaderAuxiliaryBodiesRendering, RepeatedTilesRemapTheirColourAndBlendTowardsTheProduct)
{
    // Four copies: two tiles across each axis, each tile pixel on one input pixel.
    const Picture input = Ramp(40, 24);
    const Picture tile =
        MakePicture(20, 12,
                    [](std::uint32_t x, std::uint32_t y) -> Bgra
                    {
                        // With x up to 19 and y up to 11 the bytes stay within 79 to 250, 30 to
                        // 217 and 40 to 230, so no channel wraps.
                        return {static_cast<std::uint8_t>(250 - x * 9), static_cast<std::uint8_t>(30 + y * 17),
                                static_cast<std::uint8_t>(40 + x * 10), 255};
                    });
    const Picture output = Draw("orvex_shader_repeat_texture",
                                {{u"copies", 4},
                                 {u"blend", 1.5},
                                 {u"alpha_percentage", 60},
                                 {u"color_range_min_x", 0.2},
                                 {u"color_range_max_x", 1},
                                 {u"color_range_max_y", 1},
                                 {u"color_range_max_z", 0.5}},
                                input, {{u"image", tile}});
    // These repeat the colour range set above in red, green, blue order, with the components left
    // out as 0. The index 2 - c below converts to the byte order of the pictures.
    const double minimum[3] = {0.2, 0, 0}, maximum[3] = {1, 1, 0.5};
    for (std::uint32_t y = 0; y < 24; ++y)
    {
        for (std::uint32_t x = 0; x < 40; ++x)
        {
            Bgra want{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c)
            {
                const double b = input.At(x, y)[2 - c] / 255.0;
                // Maps the tile's byte into the channel's range. For red at (10, 0) the tile has
                // 140, so t = 0.2 + 0.8 * 0.549 = 0.639.
                const double t = minimum[c] + (maximum[c] - minimum[c]) * (tile.At(x % 20, y % 12)[2 - c] / 255.0);
                const double mixed = b + (t - b) * 0.6;
                // The blend of 1.5 goes half of the way from the mixed colour to its product with
                // the input. For red at (10, 0), b is 30 / 255 = 0.118, mixed is 0.431 and the
                // product 0.051, so the result is 0.241, or about 61.
                want[2 - c] = UnitByte(mixed + (mixed * b - mixed) * 0.5);
            }
            ASSERT_TRUE(NearPixel(output.At(x, y), want)) << x << "," << y;
        }
    }
}
