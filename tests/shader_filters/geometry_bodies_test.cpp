/*
 * Renders the geometry effects on small computed pictures and compares single pixels with values
 * worked out by hand. A test names an effect and its parameters, and the fixture turns them into a
 * definition and a matching configuration, renders, and hands back the picture. Most inputs are
 * gradients or coloured quadrants, so a shifted or mirrored sample shows up as a different colour.
 * Two tests need no drawing: one compiles the whole family, the other compares macro lines in the
 * assembled shader text.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
// The bytes stand in the order blue, green, red, alpha, so red has its 255 in third place.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kWhite{255, 255, 255, 255};
constexpr Bgra kClear{0, 0, 0, 0};

// Red top-left, green top-right, blue bottom-left, white bottom-right.
Picture Quadrants(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [&](std::uint32_t x, std::uint32_t y)
                       {
                           // Integer halves: in a 16 x 8 picture the right side starts at x 8 and
                           // the bottom at y 4.
                           const bool right = x >= width / 2;
                           const bool bottom = y >= height / 2;
                           return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
                       });
}

// Gives the rendering tests one call that goes from an effect id to a finished picture.
class GeometryBodyTest : public BodyRenderTest
{
protected:
    // Parameters missing from values are left as ConfigFor set them. With expansion on, the result
    // can be larger than the input, so callers should check its size before reading pixels by
    // position.
    Picture Draw(const char* id, std::vector<std::pair<const char16_t*, double>> values, const Picture& input,
                 bool expansion = false, FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = BodyDefinition(Effect(GeometryEffects(), id), expansion);
        // The configuration takes its size from the input, so the two can't disagree.
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing);
    }
};

} // namespace

TEST(ShaderGeometryBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(GeometryEffects());
}

// The single effect has one power for both axes, so its two macros must carry the same value. The
// pair has a power for each axis, so its macros must differ.
TEST(ShaderGeometryBodies, TheSingleFisheyeNamesItsPowerTwiceAndThePairNamesBoth)
{
    const std::string single = *Sf::EffectBody(BodyDefinition(Effect(GeometryEffects(), "orvex_shader_fisheye")));
    const std::string pair = *Sf::EffectBody(BodyDefinition(Effect(GeometryEffects(), "orvex_shader_fisheye_xy")));
    // Returns the text from the macro's name to the end of its line, or an empty string if the
    // name is absent.
    const auto line = [](const std::string& body, const char* macro)
    {
        const std::size_t at = body.find(macro);
        return at == std::string::npos ? std::string() : body.substr(at, body.find('\n', at) - at);
    };
    // Cuts off the 14 characters of the name and its space, leaving the value. If the macro is
    // missing, substr on the empty string throws, so the test fails instead of comparing two empty
    // values.
    EXPECT_EQ(line(single, "ORVEX_POWER_X ").substr(14), line(single, "ORVEX_POWER_Y ").substr(14));
    EXPECT_NE(line(pair, "ORVEX_POWER_X ").substr(14), line(pair, "ORVEX_POWER_Y ").substr(14));
}

using ShaderGeometryBodiesRendering = GeometryBodyTest;

// Runs the four on and off combinations of the two switches. With only the horizontal one, green
// moves from top right to top left.
TEST_F(ShaderGeometryBodiesRendering, FlipMirrorsTheQuadrants)
{
    const Picture input = Quadrants(16, 8);
    struct Case
    {
        double horizontal;
        double vertical;
        std::array<Bgra, 4> corners; // top-left, top-right, bottom-left, bottom-right
    };
    for (const Case& entry : {Case{1, 0, {kGreen, kRed, kWhite, kBlue}}, Case{0, 1, {kBlue, kWhite, kRed, kGreen}},
                              Case{1, 1, {kWhite, kBlue, kGreen, kRed}}, Case{0, 0, {kRed, kGreen, kBlue, kWhite}}})
    {
        // Gives each combination its own number: horizontal only is 2, vertical only 1, both 3 and
        // neither 0.
        SCOPED_TRACE(entry.horizontal * 2 + entry.vertical);
        const Picture output =
            Draw("orvex_shader_flip", {{u"horizontal", entry.horizontal}, {u"vertical", entry.vertical}}, input);
        // The samples lie one pixel in from the corners, well away from the colour changes at x 8
        // and y 4.
        EXPECT_TRUE(NearPixel(output.At(1, 1), entry.corners[0]));
        EXPECT_TRUE(NearPixel(output.At(14, 1), entry.corners[1]));
        EXPECT_TRUE(NearPixel(output.At(1, 6), entry.corners[2]));
        EXPECT_TRUE(NearPixel(output.At(14, 6), entry.corners[3]));
    }
}

// Each effect gets the values at which it should do nothing, often next to others that would show
// if the neutral one were ignored, such as a swirl angle of 90 with radius 0.
TEST_F(ShaderGeometryBodiesRendering, NeutralParametersLeaveThePictureUnchanged)
{
    // The largest values are 19 * 12 = 228, 9 * 25 = 225 and 19 * 9 = 171, so no byte wraps. A
    // shift by one column changes blue by 12 and by one row changes green by 25, far above the
    // tolerance of 1.
    const Picture input = MakePicture(20, 10,
                                      [](std::uint32_t x, std::uint32_t y) -> Bgra
                                      {
                                          return {static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 25),
                                                  static_cast<std::uint8_t>((x * y) % 200), 255};
                                      });
    const std::vector<std::pair<const char*, std::vector<std::pair<const char16_t*, double>>>> cases = {
        {"orvex_shader_zoom", {{u"center_x_percent", 30}, {u"center_y_percent", 70}, {u"power", 1}}},
        {"orvex_shader_fisheye", {{u"center_x_percent", 50}, {u"center_y_percent", 50}, {u"power", 1}}},
        {"orvex_shader_fisheye_xy",
         {{u"center_x_percent", 20}, {u"center_y_percent", 50}, {u"power_x", 1}, {u"power_y", 1}}},
        {"orvex_shader_rgb_split", {}},
        {"orvex_shader_swirl", {{u"center_x", 0.5}, {u"center_y", 0.5}, {u"radius", 0}, {u"angle", 90}}},
        {"orvex_shader_bulgepinch", {{u"center_x", 0.5}, {u"center_y", 0.5}, {u"radius", 0.4}, {u"magnitude", 0}}},
        {"orvex_shader_repeat_grid_center_crop", {{u"columns", 1}, {u"rows", 1}, {u"alpha", 1}}},
        {"orvex_shader_seasick", {{u"frequency", 3}, {u"amplitude", 0.2}, {u"opacity", 0}}},
        {"orvex_shader_heat_wave_simple", {{u"Distortion", 2}, {u"Strength", 0}, {u"Opacity", 100}}},
        {"orvex_shader_repeat",
         {{u"copies", 1},
          {u"color_range_max_x", 1},
          {u"color_range_max_y", 1},
          {u"color_range_max_z", 1},
          {u"alpha", 1}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        // A difference of 1 leaves room for rounding between bytes and shader numbers.
        EXPECT_LE(WorstDifference(Draw(id, values, input), input), 1);
    }
}

// Checks that a block has a single colour, that this colour comes from the right place, and that
// neighbouring blocks differ.
TEST_F(ShaderGeometryBodiesRendering, PixelationCellsAreUniform)
{
    const Picture input = MakePicture(24, 12,
                                      [](std::uint32_t x, std::uint32_t y) -> Bgra
                                      {
                                          return {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 20),
                                                  static_cast<std::uint8_t>(x * 3 + y * 7), 255};
                                      });
    // Four by three blocks of 6 x 4 pixels, each the colour at its centre.
    const Picture target = Draw("orvex_shader_pixelation_target", {{u"Target_Width", 4}, {u"Target_Height", 3}}, input);
    // Blocks of 3 pixels, the mean of their first and last pixel.
    const Picture doodle = Draw("orvex_shader_pixelation_doodle", {{u"pixelation", -3}}, input);
    for (std::uint32_t y = 0; y < 12; ++y)
    {
        for (std::uint32_t x = 0; x < 24; ++x)
        {
            // Integer division finds the block's top left pixel: (13, 7) is compared with (12, 4)
            // here and with (12, 6) for the blocks of 3 below.
            EXPECT_TRUE(NearPixel(target.At(x, y), target.At(x / 6 * 6, y / 4 * 4))) << x << "," << y;
            EXPECT_TRUE(NearPixel(doodle.At(x, y), doodle.At(x / 3 * 3, y / 3 * 3))) << x << "," << y;
        }
    }
    // The block centre (3, 2) of the first block lies between pixels 2 and 3 across and 1 and 2 down.
    const Bgra first = target.At(0, 0);
    // Blue is 10 * x, so the middle of 20 and 30 is 25. Green is 20 * y, so the middle of 20 and
    // 40 is 30.
    EXPECT_NEAR(first[0], 25, 1);
    EXPECT_NEAR(first[1], 30, 1);
    // Without these two checks a picture of one flat colour would pass the loop above.
    EXPECT_NE(target.At(0, 0), target.At(6, 0));
    EXPECT_NE(doodle.At(0, 0), doodle.At(3, 0));
}

TEST_F(ShaderGeometryBodiesRendering, FramesAndMasksCoverWhatTheyShould)
{
    // A 4:3 input shown as 16:9 has bands of 12.5 % of the height at top and bottom.
    const Picture grey = SolidPicture(32, 24, {90, 90, 90, 255});
    // At a width of 32 a 16:9 picture is 18 rows high, which leaves 6 of the 24 rows: 0 to 2 above
    // and 21 to 23 below.
    const Picture framed =
        Draw("orvex_shader_aspect_ratio",
             {{u"borderColor_x", 1}, {u"borderColor_y", 0}, {u"borderColor_z", 0}, {u"borderColor_w", 0.5}}, grey);
    // The border colour (1, 0, 0, 0.5) premultiplied: red and alpha both become 0.5 * 255, rounded
    // to 128.
    const Bgra halfRed{0, 0, 128, 128};
    EXPECT_TRUE(NearPixel(framed.At(16, 0), halfRed));
    EXPECT_TRUE(NearPixel(framed.At(16, 2), halfRed));
    EXPECT_TRUE(NearPixel(framed.At(16, 4), {90, 90, 90, 255}));
    EXPECT_TRUE(NearPixel(framed.At(16, 21), halfRed));
    // The leftmost column still shows the picture, so there are no bands at the sides.
    EXPECT_TRUE(NearPixel(framed.At(0, 12), {90, 90, 90, 255}));

    // The circle is the centred disc of the input height, transparent at the sides.
    const Picture disc = Draw("orvex_shader_circle", {}, SolidPicture(32, 16, {90, 90, 90, 255}));
    EXPECT_TRUE(NearPixel(disc.At(16, 8), {90, 90, 90, 255}));
    // The top pixel lies 0.4698 input heights from the centre: inside the one-pixel rim.
    const double t = (std::hypot(0.5 / 32 * 2, 0.46875) - (0.5 - 1.0 / 16)) / (2.0 / 16);
    // A smoothstep falling across the rim. Here t is about 0.258, which gives a coverage of about
    // 0.834, so the expected pixel is roughly grey 75 with alpha 213.
    const double coverage = 1 - t * t * (3 - 2 * t);
    EXPECT_TRUE(NearPixel(disc.At(16, 0), {UnitByte(90 / 255.0 * coverage), UnitByte(90 / 255.0 * coverage),
                                           UnitByte(90 / 255.0 * coverage), UnitByte(coverage)}));
    // The pixel centre at x 3.5 is 12.5 pixels from the middle at 16, outside the disc's radius of
    // 8.
    EXPECT_TRUE(NearPixel(disc.At(3, 8), kClear));
    EXPECT_TRUE(NearPixel(disc.At(0, 0), kClear));

    // The border paints the margins the expansion adds and passes the picture through.
    const Picture bordered = Draw("orvex_shader_border",
                                  {{u"borderColor_x", 0},
                                   {u"borderColor_y", 0},
                                   {u"borderColor_z", 1},
                                   {u"borderColor_w", 1},
                                   {u"expand_left", 3},
                                   {u"expand_top", 2}},
                                  grey, true);
    // 32 + 3 columns and 24 + 2 rows. The test stops if this is wrong, because the positions below
    // depend on it.
    ASSERT_EQ(bordered.width, 35U);
    ASSERT_EQ(bordered.height, 26U);
    // Column 1 lies in the left margin and row 0 in the top one. The input starts at (3, 2) and
    // its last pixel (31, 23) lands on (34, 25), as nothing was added right or below.
    EXPECT_TRUE(NearPixel(bordered.At(1, 10), kBlue));
    EXPECT_TRUE(NearPixel(bordered.At(20, 0), kBlue));
    EXPECT_TRUE(NearPixel(bordered.At(3, 2), {90, 90, 90, 255}));
    EXPECT_TRUE(NearPixel(bordered.At(34, 25), {90, 90, 90, 255}));
}

TEST_F(ShaderGeometryBodiesRendering, AStillShakeSamplesHalfItsScaleFurtherDown)
{
    // Speed 0, no randomness: jitter (0, 0.5), so the picture moves up by 0.5 x 4 pixels.
    const Picture input = MakePicture(16, 16,
                                      [](std::uint32_t, std::uint32_t y) -> Bgra {
                                          // Rows differ by 16 in blue, up to 240, so a shift that
                                          // is wrong by even one row is caught.
                                          return {static_cast<std::uint8_t>(y * 16), 0, 0, 255};
                                      });
    const Picture output = Draw("orvex_shader_shake", {{u"random_scale", 4}}, input);
    // Row 13 is the last one whose source, row 15, still lies inside the picture.
    for (std::uint32_t y = 0; y < 14; ++y)
    {
        EXPECT_TRUE(NearPixel(output.At(5, y), input.At(5, y + 2))) << y;
    }
    // Row 15 would read row 17, below the picture, and so comes out transparent.
    EXPECT_TRUE(NearPixel(output.At(5, 15), kClear));
}
