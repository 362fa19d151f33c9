/*
 * Renders the shadow, glow and blur effects on small pictures and checks pixels on both sides of
 * the edges they should produce. The shape is mostly an opaque square on a transparent ground, so
 * the rows and columns a shadow reaches can be counted by hand. The fixture draws from an effect
 * id or from a finished definition; the second way serves the one shadow that needs more
 * parameters than its body declares. The effects that should change nothing run on an opaque
 * gradient and are compared with their input.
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
// In blue, green, red, alpha order, with three different colour values, so swapped channels would
// show.
constexpr Bgra kSquare{40, 80, 120, 255};

// An opaque square from (left, top), side pixels wide, on transparent black.
Picture Square(std::uint32_t width, std::uint32_t height, std::uint32_t left, std::uint32_t top, std::uint32_t side)
{
    // The far edges are exclusive: from left 8 with side 8 the square covers x 8 to 15.
    return MakePicture(width, height,
                       [&](std::uint32_t x, std::uint32_t y)
                       { return x >= left && x < left + side && y >= top && y < top + side ? kSquare : kClear; });
}

// Has two ways to draw, which end in the same rendering call.
class OutlineBodyTest : public BodyRenderTest
{
protected:
    // Numbers and texts are set separately because some parameters, such as a fill colour, are
    // written as text. What is not listed keeps the value ConfigFor gave it.
    Picture Draw(const Sf::ShaderFilterDefinition& definition, std::vector<std::pair<const char16_t*, double>> values,
                 const Picture& input, std::vector<std::pair<const char16_t*, const char16_t*>> texts = {})
    {
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        for (const auto& [parameter, text] : texts)
        {
            config.Text(parameter, text);
        }
        return Render(definition, config, input);
    }

    // Finds the effect by its id and passes the work on to the overload above.
    Picture Draw(const char* id, std::vector<std::pair<const char16_t*, double>> values, const Picture& input)
    {
        return Draw(BodyDefinition(Effect(OutlineEffects(), id)), std::move(values), input);
    }
};

// The shadow with the parameters its output geometry reads besides the body's own.
Sf::ShaderFilterDefinition ShadowAdvance()
{
    // A local copy, so the added parameters don't reach the shared table of effects.
    BodyParameters effect = Effect(OutlineEffects(), "orvex_shader_shadow_advance");
    for (const char* extra : {"glow_size", "glow_padding", "padding_amount", "maintain_resolution", "expand_left",
                              "expand_right", "expand_top", "expand_bottom"})
    {
        effect.parameters.push_back(extra);
    }
    return BodyDefinition(effect);
}

} // namespace

TEST(ShaderOutlineBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    ExpectFamilyCompiles(OutlineEffects());
}

using ShaderOutlineBodiesRendering = OutlineBodyTest;

// With no blur the shadow has sharp edges, so its exact area and colour can be tested for three
// effects with one set of positions.
TEST_F(ShaderOutlineBodiesRendering, AHardDropShadowIsTheShapeMovedByItsOffset)
{
    const Picture input = Square(32, 20, 8, 5, 8);
    struct Case
    {
        const char* id;
        // Passed on as is_alpha_premultiplied, except to the rectangular shadow, where it only
        // marks the trace.
        double premultiplied;
        Bgra shadow;
    };
    // The square covers x 8..15 and y 5..12, its shadow x 11..18 and y 7..14.
    // Colour (1, 0, 0, 0.5): used unchanged when marked premultiplied, else premultiplied; the
    // rectangular shadow always premultiplies it.
    for (const Case& entry :
         {Case{"orvex_shader_drop_shadow", 1, {0, 0, 255, 128}}, Case{"orvex_shader_drop_shadow", 0, {0, 0, 128, 128}},
          Case{"orvex_shader_two_pass_drop_shadow", 0, {0, 0, 128, 128}},
          Case{"orvex_shader_rectangular_drop_shadow", 1, {0, 0, 128, 128}}})
    {
        SCOPED_TRACE(std::string(entry.id) + std::to_string(entry.premultiplied));
        std::vector<std::pair<const char16_t*, double>> values = {{u"shadow_offset_x", 3},
                                                                  {u"shadow_offset_y", 2},
                                                                  {u"shadow_blur_size", 0},
                                                                  {u"shadow_color_x", 1},
                                                                  {u"shadow_color_w", 0.5}};
        // A string_view compares the characters, whereas comparing the two pointers would not be
        // reliable. The rectangular shadow is not given the switch at all.
        if (std::string_view(entry.id) != "orvex_shader_rectangular_drop_shadow")
        {
            values.emplace_back(u"is_alpha_premultiplied", entry.premultiplied);
        }
        const Picture output = Draw(entry.id, values, input);
        // (10, 8) lies only in the square but (15, 12) lies in the shadow too, so this also checks
        // that the shape is drawn on top.
        EXPECT_TRUE(NearPixel(output.At(10, 8), kSquare));
        EXPECT_TRUE(NearPixel(output.At(15, 12), kSquare));
        // Right of and below the square, within the offset: shadow; beyond it: nothing.
        EXPECT_TRUE(NearPixel(output.At(18, 8), entry.shadow));
        // The far corner of the shadow: 15 + 3 across and 12 + 2 down.
        EXPECT_TRUE(NearPixel(output.At(18, 14), entry.shadow));
        EXPECT_TRUE(NearPixel(output.At(12, 14), entry.shadow));
        EXPECT_TRUE(NearPixel(output.At(11, 13), entry.shadow));
        // These lie right of the shadow, left of the square and above it, so the shadow neither
        // spreads further nor grows the other way.
        EXPECT_TRUE(NearPixel(output.At(21, 8), kClear));
        EXPECT_TRUE(NearPixel(output.At(7, 8), kClear));
        EXPECT_TRUE(NearPixel(output.At(10, 4), kClear));
    }
}

TEST_F(ShaderOutlineBodiesRendering, TheShadowGrowsItsMaskInTheSpatialPass)
{
    // Covers x 12 to 19 and y 6 to 13. Grown by 2 pixels it reaches x 10 to 21 and y 4 to 15.
    const Picture input = Square(32, 20, 12, 6, 8);
    const Sf::ShaderFilterDefinition shadow = ShadowAdvance();
    // Outer, hard, no offset: the grown coverage around the square is painted red.
    const Picture outer =
        Draw(shadow, {{u"glow_position", 1}, {u"glow_size", 2}, {u"glow_intensity", 100}, {u"shadow_softness", 0}},
             input, {{u"glow_fill_color", u"#FFFF0000"}});
    // The picture must not have been enlarged, or the positions below would no longer match those
    // of the input.
    ASSERT_EQ(outer.width, 32U);
    const Bgra red{0, 0, 255, 255};
    EXPECT_TRUE(NearPixel(outer.At(15, 9), kSquare));
    // Points at the left and top limits, at the far corner and just below the square. As (21, 15)
    // is painted too, the growth is square and not round.
    for (const auto& [x, y] : {std::pair{10U, 9U}, std::pair{11U, 4U}, std::pair{21U, 15U}, std::pair{16U, 14U}})
    {
        EXPECT_TRUE(NearPixel(outer.At(x, y), red)) << x << "," << y;
    }
    // One pixel past the grown area on each of its four sides.
    for (const auto& [x, y] : {std::pair{9U, 9U}, std::pair{16U, 3U}, std::pair{22U, 9U}, std::pair{16U, 16U}})
    {
        EXPECT_TRUE(NearPixel(outer.At(x, y), kClear)) << x << "," << y;
    }
    // Inner: the mask erodes, so the rim of the square within 2 pixels of its edge is shadowed.
    const Picture inner =
        Draw(shadow, {{u"glow_position", 2}, {u"glow_size", 2}, {u"glow_intensity", 100}, {u"shadow_softness", 0}},
             input, {{u"glow_fill_color", u"#FFFF0000"}});
    // The left edge is at x 12, so columns 12 and 13 belong to the rim and column 14 is the first
    // to keep its colour.
    EXPECT_TRUE(NearPixel(inner.At(12, 9), red));
    EXPECT_TRUE(NearPixel(inner.At(13, 9), red));
    EXPECT_TRUE(NearPixel(inner.At(14, 9), kSquare));
    EXPECT_TRUE(NearPixel(inner.At(16, 10), kSquare));
    // Outside the square the inner shadow paints nothing.
    EXPECT_TRUE(NearPixel(inner.At(5, 5), kClear));
}

TEST_F(ShaderOutlineBodiesRendering, NeutralSmoothersAndRepairsReturnTheSource)
{
    const Picture input = MakePicture(20, 12,
                                      [](std::uint32_t x, std::uint32_t y) -> Bgra
                                      {
                                          return {static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 20),
                                                  static_cast<std::uint8_t>((x * 5 + y * 9) % 250), 255};
                                      });
    // The pixel fixer has its border switched on as well, which shows that Bypass wins over the
    // other settings. In the bloom case the step counts stay active and only the factor of 0 makes
    // it neutral.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char16_t*, double>>>> cases = {
        {"orvex_shader_gaussian_simple", {{u"samples", 1}, {u"LOD", 6}}},
        {"orvex_shader_walking_dead_pixel_fixer", {{u"Bypass", 1}, {u"Show_Border", 1}, {u"Scan_Width", 30}}},
        {"orvex_shader_bloom", {{u"Angle_Steps", 6}, {u"Radius_Steps", 3}, {u"ampFactor", 0}}},
        {"orvex_shader_gaussian_blur_advanced", {{u"Directions", 8}, {u"Quality", 3}, {u"Size", 4}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        // Allows a difference of 1 for rounding.
        EXPECT_LE(WorstDifference(Draw(id, values, input), input), 1);
    }
    // The dead-pixel scan area's border is drawn red, its far edge included.
    const Picture scanned = Draw("orvex_shader_walking_dead_pixel_fixer",
                                 {{u"Scan_Offset_X", 2},
                                  {u"Scan_Offset_Y", 2},
                                  {u"Scan_Width", 10},
                                  {u"Scan_Height", 6},
                                  {u"Show_Border", 1},
                                  {u"Max_Cluster_Size", -1}},
                                 input);
    // The area starts at 2 and is 10 wide, so its border lies on columns 2 and 2 + 10 - 1 = 11.
    EXPECT_TRUE(NearPixel(scanned.At(2, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(NearPixel(scanned.At(11, 5), {0, 0, 255, 255}));
    // Inside the border and to the right of it the picture stays as it was.
    EXPECT_TRUE(NearPixel(scanned.At(6, 5), input.At(6, 5)));
    EXPECT_TRUE(NearPixel(scanned.At(13, 5), input.At(13, 5)));
}
