/*
 * Renders the displacement, page peel, blur and ink outline shaders over small synthetic pictures
 * and compares the pixels with the input or with colours worked out by hand. ImageDefinition turns
 * a row of the WarpEffects table into a filter definition, and Draw sets the given values on a
 * configuration of the input's size before it renders. Most expectations come in pairs: one shows
 * that a setting has an effect, another that it stops at a limit or leaves the input alone. Two
 * tests need no rendering and check only that bodies compile and that ids match exactly.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
// Pixels are stored blue, green, red, alpha, so index 3 is the alpha.
constexpr Bgra kClear{0, 0, 0, 0};

// Shared by the advanced map and its inverted form, so both are built with the same parameters.
const std::vector<const char*> kAdvanced = {"displacement_x",
                                            "displacement_y",
                                            "displacement_curve",
                                            "blue_affects_strength",
                                            "alpha_affects_strength",
                                            "chromatic_aberration",
                                            "blur_size",
                                            "blur_quality",
                                            "blur_directions",
                                            "blur_angle",
                                            "blue_affects_blur",
                                            "colorize_color_x",
                                            "colorize_color_y",
                                            "colorize_color_z",
                                            "colorize_color_w",
                                            "blue_affects_colorize",
                                            "apply_alpha"};

const std::vector<BodyParameters>& WarpEffects()
{
    // Static because callers keep references into the table: ImageDefinition holds one row while
    // it builds a definition.
    static const std::vector<BodyParameters> effects = {
        {"orvex_shader_displacement_map", {"displacement_x", "displacement_y"}},
        {"orvex_shader_displacement_map_invert", {"displacement_x", "displacement_y"}},
        {"orvex_shader_displacement_map_advanced", kAdvanced},
        {"orvex_shader_displacement_map_advanced_invert", kAdvanced},
        {"orvex_shader_page_peel", {"Position", "Speed"}, true},
        {"orvex_shader_gaussian_blur",
         {"imageSize_x", "imageSize_y", "imageTexel_x", "imageTexel_y", "u_texelDelta_x", "u_texelDelta_y",
          "kernelTexel_x", "kernelTexel_y", "pixel_size", "u_radius", "u_diameter"}},
        {"orvex_shader_gaussian_example",
         {"max_distance", "exp", "text_color_x", "text_color_y", "text_color_z", "text_color_w"}},
    };
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;
using Images = std::vector<std::pair<std::u16string, Picture>>;

// The id must have a row in WarpEffects, and the row's parameters keep their order in the
// definition.
Sf::ShaderFilterDefinition ImageDefinition(const char* id)
{
    const BodyParameters& effect = Effect(WarpEffects(), id);
    std::vector<Sf::ShaderFilterParameter> parameters;
    for (const char* parameter : effect.parameters)
    {
        parameters.push_back(N(parameter));
    }
    // The image parameter is declared for every effect, even when a test passes no picture. Draw
    // then exercises the path without an image, and a test that has one binds it under this same
    // id.
    Sf::ShaderFilterParameter image;
    image.id = u"image";
    image.label = u"Image";
    image.kind = Sf::kKindImageFile;
    image.defaultText = u"picture.png";
    parameters.push_back(image);
    return TestDefinition(id, std::move(parameters));
}

// On the 32 x 16 size used here no channel wraps: blue ends at 31 * 7 = 217, green at 15 * 11 =
// 165, red at 93 + 75 = 168. One pixel sideways changes blue by 7 and one pixel down changes green
// by 11, so a shift wrong by a whole pixel exceeds the tolerances of 1 and 2.
Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 7 % 256), static_cast<std::uint8_t>(y * 11 % 256),
                                   static_cast<std::uint8_t>((x * 3 + y * 5) % 256), 255};
                       });
}

class WarpBodyTest : public BodyRenderTest
{
protected:
    Picture Draw(const char* id, const Values& values, const Picture& input, const Images& images = {},
                 FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = ImageDefinition(id);
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        // Only the values a test names are set; the other parameters stay as ConfigFor left them.
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing, images);
    }
};

} // namespace

TEST(ShaderWarpBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(WarpEffects());
}

TEST(ShaderWarpBodies, AnIdOnlyNearAKnownOneGetsNoBody)
{
    // The near misses differ by a capital letter, a trailing space, an extra digit or a missing
    // last letter, so a lookup that ignored case, trimmed or matched prefixes would be caught.
    for (const char* id : {"orvex_shader_Page_peel", "orvex_shader_page_peel ", "orvex_shader_add2",
                           "Orvex_shader_crt_curvature", "orvex_shader_displacement_ma"})
    {
        SCOPED_TRACE(id);
        // The definition offers many parameters, page peel's and the displacement pair among them,
        // so that a refusal comes from the id and not from a parameter the body lacks.
        const Sf::ShaderFilterDefinition definition =
            TestDefinition(id, {N("Position"), N("Speed"), N("displacement_x"), N("displacement_y"), N("strength"),
                                N("feathering"), N("border_x"), N("border_y"), N("border_z"), N("border_w")});
        EXPECT_FALSE(Sf::EffectBody(definition));
        EXPECT_FALSE(Sf::BuildShaderEffectProgram(definition, Sf::RuntimeShaderTarget::Spirv, nullptr));
    }
    // The counterpart: the exact id does get a body, so the refusals above do not come from a
    // lookup that refuses everything.
    EXPECT_TRUE(Sf::EffectBody(TestDefinition("orvex_shader_page_peel", {N("Position"), N("Speed")})));
}

using ShaderWarpBodiesRendering = WarpBodyTest;

TEST_F(ShaderWarpBodiesRendering, DisplacementMapsShiftByTheirMapAndVanishWithoutIt)
{
    const Picture input = Ramp(32, 16);
    // 128 / 255 is slightly above one half, which leaves a shift of 0.004 of the displacement:
    // 0.016 of a pixel across and 0.024 down. On the ramp that is well under one colour step,
    // hence the tolerance of 1 below.
    const Picture still = SolidPicture(32, 16, {0, 128, 128, 255}); // (0.5, 0.5) in red and green
    const Picture right = SolidPicture(32, 16, {0, 128, 255, 255}); // red 1: a full shift right
    // The advanced ones at their plain setting: linear, no blur or tint, the map's alpha applied.
    const auto valuesFor = [](std::string_view id)
    {
        Values values = {{u"displacement_x", 4}, {u"displacement_y", 6}};
        // Only the advanced effects list apply_alpha among their parameters.
        if (id.find("advanced") != std::string_view::npos)
        {
            values.push_back({u"apply_alpha", 1});
        }
        return values;
    };
    for (const char* id : {"orvex_shader_displacement_map", "orvex_shader_displacement_map_advanced"})
    {
        SCOPED_TRACE(id);
        EXPECT_LE(WorstDifference(Draw(id, valuesFor(id), input, {{u"image", still}}), input), 1);
        const Picture moved = Draw(id, valuesFor(id), input, {{u"image", right}});
        // Stops at 28 because the expected pixel lies four columns further on: x = 27 reads column
        // 31, the last one.
        for (std::uint32_t x = 0; x < 28; ++x)
        {
            // Four pixels to the right, 6 x 0.004 of a pixel down.
            EXPECT_TRUE(NearPixel(moved.At(x, 5), input.At(x + 4, 5), 2)) << x;
        }
    }
    // The inverted ones read the map from the input and displace the image.
    for (const char* id : {"orvex_shader_displacement_map_invert", "orvex_shader_displacement_map_advanced_invert"})
    {
        SCOPED_TRACE(id);
        // The roles are swapped here: the drawn input is the neutral map and the ramp is bound as
        // the image, so the result is compared with the ramp.
        EXPECT_LE(WorstDifference(Draw(id, valuesFor(id), still, {{u"image", input}}), input), 1);
    }
    // Without the image both plain ones are transparent everywhere.
    const Picture clear = SolidPicture(32, 16, kClear);
    EXPECT_LE(WorstDifference(Draw("orvex_shader_displacement_map", valuesFor(""), input), clear), 0);
    EXPECT_LE(WorstDifference(Draw("orvex_shader_displacement_map_invert", valuesFor(""), input), clear), 0);
}

TEST_F(ShaderWarpBodiesRendering, AdvancedDisplacementClampsItsCurveAndHonoursAMapAlphaOfZero)
{
    const Picture input = Ramp(32, 16);
    // A map whose red and green vary, so the curve's powers differ.
    const Picture map =
        MakePicture(32, 16,
                    [](std::uint32_t x, std::uint32_t y) -> Bgra {
                        // Neither product overflows a byte: green ends at 15 * 16 = 240 and red at
                        // 31 * 8 = 248. Both pass through the neutral 128, at y = 8 and x = 16, so
                        // the map pushes both ways on each axis.
                        return {0, static_cast<std::uint8_t>(y * 16), static_cast<std::uint8_t>(x * 8), 255};
                    });
    const auto draw = [&](double curve, Values more = {})
    {
        Values values = {{u"displacement_x", 6}, {u"displacement_y", 3}, {u"displacement_curve", curve}};
        values.insert(values.end(), more.begin(), more.end());
        return Draw("orvex_shader_displacement_map_advanced", values, input, {{u"image", map}});
    };
    // Byte equality, not a tolerance: 2.6 has to act as exactly the same curve as 3, and 0 as the
    // same curve as 1.
    EXPECT_EQ(draw(2.6).bgra, draw(3).bgra);
    EXPECT_EQ(draw(0).bgra, draw(1).bgra);
    // Shows that the curve matters at all; the two equalities above would also hold if it were
    // ignored. A red of 192 lies about 0.51 from neutral on a scale of -1 to 1, while its cube is
    // only about 0.13.
    EXPECT_GT(WorstDifference(draw(1), draw(3)), 2);
    // More directions than samples put every sample on one ring: a quality beyond 16 changes nothing.
    EXPECT_EQ(draw(1, {{u"blur_size", 3}, {u"blur_directions", 24}, {u"blur_quality", 1}}).bgra,
              draw(1, {{u"blur_size", 3}, {u"blur_directions", 24}, {u"blur_quality", 9}}).bgra);
    // A transparent map gives the undisplaced input with apply_alpha, else no alpha at all.
    const Picture hidden = SolidPicture(32, 16, {0, 0, 0, 0});
    const Values values = {{u"displacement_x", 6}, {u"apply_alpha", 1}};
    EXPECT_LE(
        WorstDifference(Draw("orvex_shader_displacement_map_advanced", values, input, {{u"image", hidden}}), input), 1);
    const Picture bare =
        Draw("orvex_shader_displacement_map_advanced", {{u"displacement_x", 6}}, input, {{u"image", hidden}});
    // Only the alpha is checked, so the colour under a fully transparent pixel stays open.
    EXPECT_EQ(bare.At(10, 5)[3], 0);
}

TEST_F(ShaderWarpBodiesRendering, ThePagePeelFoldsAlongTheDiagonal)
{
    // One flat colour, so a change in a pixel comes from the fold's lighting or clearing and not
    // from where the picture was sampled.
    const Picture input = SolidPicture(40, 40, {40, 90, 200, 255});
    // Position 0: the first 0.18 of the diagonal is the curl, beyond it nothing.
    const Picture start = Draw("orvex_shader_page_peel", {}, input);
    EXPECT_TRUE(NearPixel(start.At(20, 20), kClear));
    EXPECT_TRUE(NearPixel(start.At(39, 39), kClear));
    // At the corner the fold is 0.025: the curl's lighting is near 1.
    const double fold = 1.0 / 40;
    // The angle is 0.025 / 0.18 of a half turn, about 0.436 radians with a cosine of 0.906, which
    // makes the light about 0.939. The expected channels are then near 37.6, 84.5 and 187.8.
    const double light = 0.35 + 0.65 * std::cos(fold / 0.18 * 3.14159265);
    EXPECT_TRUE(NearPixel(start.At(0, 0), {UnitByte(40 / 255.0 * light), UnitByte(90 / 255.0 * light),
                                           UnitByte(200 / 255.0 * light), 255}));
    // The curl ends 0.18 along the diagonal: its far edge is lit below zero, beyond it is clear.
    const Picture fine = Draw("orvex_shader_page_peel", {}, SolidPicture(100, 100, {40, 90, 200, 255}));
    // The larger picture puts pixel centres close to either side of 0.18. (8, 8) lies at 2 * 8.5 /
    // 100 = 0.17, where the light is about -0.29 and clamps to opaque black; (9, 9) lies at 0.19,
    // past the curl.
    EXPECT_TRUE(NearPixel(fine.At(8, 8), {0, 0, 0, 255}));
    EXPECT_TRUE(NearPixel(fine.At(9, 9), kClear));
    // Just below 1 nearly everything shows.
    const Picture late = Draw("orvex_shader_page_peel", {{u"Position", 99.5}}, input);
    EXPECT_TRUE(NearPixel(late.At(20, 20), input.At(20, 20)));
    EXPECT_TRUE(NearPixel(late.At(35, 35), input.At(35, 35)));
    // Speed 0 stands still; with speed the fold travels.
    const Values moving = {{u"Position", 30}, {u"Speed", 20}};
    const Picture a = Draw("orvex_shader_page_peel", moving, input, {}, {3, 0.5, 3, 1});
    // The same timing drawn twice must match byte for byte: the fold follows from the timing
    // passed in, not from earlier draws.
    EXPECT_EQ(a.bgra, Draw("orvex_shader_page_peel", moving, input, {}, {3, 0.5, 3, 1}).bgra);
    EXPECT_GT(WorstDifference(a, Draw("orvex_shader_page_peel", moving, input, {}, {9, 1.5, 9, 1})), 2);
    // The same two timings as above but without Speed, so the difference found there is due to the
    // speed alone.
    EXPECT_EQ(Draw("orvex_shader_page_peel", {{u"Position", 30}}, input, {}, {3, 0.5, 3, 1}).bgra,
              Draw("orvex_shader_page_peel", {{u"Position", 30}}, input, {}, {9, 1.5, 9, 1}).bgra);
}

TEST_F(ShaderWarpBodiesRendering, TheKernelBlurWeighsByItsKernelOrAGaussian)
{
    const Picture input = Ramp(32, 16);
    // A radius that rounds to 0 returns the input.
    EXPECT_LE(
        WorstDifference(Draw("orvex_shader_gaussian_blur", {{u"u_radius", 0.4}, {u"pixel_size", 1}}, input), input), 1);
    // Without a kernel the gaussian spreads the picture.
    const Values blur = {{u"u_radius", 4}, {u"pixel_size", 1}, {u"u_texelDelta_x", 1.0 / 32}};
    // A symmetric blur cancels out inside a linear ramp, so it is near the left and right borders
    // that the difference has to show.
    EXPECT_GT(WorstDifference(Draw("orvex_shader_gaussian_blur", blur, input), input), 4);
    // A kernel of zeros makes every weight zero: the input again.
    const Picture zeros = SolidPicture(64, 3, {0, 0, 0, 255});
    EXPECT_LE(WorstDifference(Draw("orvex_shader_gaussian_blur", blur, input, {{u"image", zeros}}), input), 1);
    // Radii above 32 behave as 32.
    const Values wide = {{u"u_radius", 80}, {u"pixel_size", 1}, {u"u_texelDelta_x", 1.0 / 32}};
    const Values widest = {{u"u_radius", 32}, {u"pixel_size", 1}, {u"u_texelDelta_x", 1.0 / 32}};
    EXPECT_EQ(Draw("orvex_shader_gaussian_blur", wide, input).bgra,
              Draw("orvex_shader_gaussian_blur", widest, input).bgra);
    // The ink outline without its pictures inks only grey values equal to the text colour's at distance 0.
    const Picture grey = MakePicture(8, 4,
                                     [](std::uint32_t x, std::uint32_t) -> Bgra {
                                         return x < 4 ? Bgra{128, 128, 128, 255} : Bgra{20, 20, 20, 255};
                                     });
    const Picture inked = Draw("orvex_shader_gaussian_example",
                               {{u"text_color_x", 128 / 255.0},
                                {u"text_color_y", 128 / 255.0},
                                {u"text_color_z", 128 / 255.0},
                                {u"text_color_w", 1},
                                {u"exp", 1}},
                               grey);
    // An inked pixel turns white, not the text colour, which here only selects the grey to ink.
    // Column 6 lies two columns past the change of grey at column 4 and keeps its value.
    EXPECT_TRUE(NearPixel(inked.At(1, 1), {255, 255, 255, 255}));
    EXPECT_TRUE(NearPixel(inked.At(6, 1), grey.At(6, 1)));
}
