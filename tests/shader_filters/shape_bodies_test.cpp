/*
 * Renders the warp, border, shape and fill effects on small pictures and compares the pixels with
 * values worked out on the CPU. ShapeEffects lists the parameter names of each effect; Draw looks
 * up an entry by id, builds a definition and a configuration from it, applies the test's values
 * and returns the rendered picture. Pictures hold premultiplied BGRA bytes while the formulas work
 * in RGBA from 0 to 1, so Bytes converts between the two orders. Comparisons mostly allow a small
 * difference for rounding, and parameters a test does not name stay as ConfigFor leaves them.
 */
#include "tests/shader_filters/support/BodyDefinitions.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::NearPixel;
namespace Sf = Orvex::ShaderFilters;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
constexpr Bgra kClear{0, 0, 0, 0};

// Gives the four component names of a colour group: "border_color" becomes border_color_x, _y, _z
// and _w. The pointers stay valid because the strings live in static storage and are never
// removed. Each call adds four new strings, even for a prefix used before.
std::vector<const char*> Colour(const char* prefix)
{
    // A deque keeps earlier names in place as it grows.
    static std::deque<std::string> names;
    std::vector<const char*> ids;
    for (const char* suffix : {"_x", "_y", "_z", "_w"})
    {
        names.push_back(std::string(prefix) + suffix);
    }
    // The four names just added are the last four, so the start is counted back from the end.
    for (std::size_t i = names.size() - 4; i < names.size(); ++i)
    {
        ids.push_back(names[i].c_str());
    }
    return ids;
}

// Only the pointers are copied, in the order of the parts. The text has to outlive the result,
// which holds for string literals and for names from Colour.
std::vector<const char*> Join(std::vector<std::vector<const char*>> parts)
{
    std::vector<const char*> all;
    for (const auto& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// An effect has to be listed here before Draw can render it, and being listed also brings it under
// the compile test. The trailing true stands on the 3D panel and the stroke gradient, the two
// effects that the test of timed shapes renders at different times.
const std::vector<BodyParameters>& ShapeEffects()
{
    // Built once, on the first call. The name store inside Colour is completed during this
    // initialisation, so it is destroyed after the table that points into it.
    static const std::vector<BodyParameters> effects = []
    {
        const std::vector<const char*> border = Colour("border_color");
        const std::vector<const char*> rectTail = {"alpha_cut_off", "border_thickness", "border_alpha_end",
                                                   "border_alpha_start"};
        const std::vector<const char*> corners = {"Top_Left_X",    "Top_Left_Y",    "Top_Right_X",    "Top_Right_Y",
                                                  "Bottom_Left_X", "Bottom_Left_Y", "Bottom_Right_X", "Bottom_Right_Y"};
        // Both bent cameras share this list, in line with the test that expects one body text for
        // the two.
        const std::vector<const char*> bent = {
            "left_side_width",  "right_side_width", "left_side_size",   "left_flip_width",   "left_side_shadow",
            "left_flip_shadow", "right_side_size",  "right_flip_width", "right_side_shadow", "right_flip_shadow"};
        const std::vector<const char*> fill = Join({{"Fill_Direction", "Fill"}, Colour("Fill_Color")});
        const std::vector<const char*> radial = Join({{"Offset_X", "Offset_Y", "Start_Angle"}, fill});
        return std::vector<BodyParameters>{
            {"orvex_shader_crt_curvature", Join({{"strength", "feathering"}, Colour("border")})},
            {"orvex_shader_cylinder", {"cylinder_factor", "background_cut"}},
            {"orvex_shader_quadrilateral_crop", corners},
            {"orvex_shader_corner_pin_bilinear", {"_TLx", "_TLy", "_TRx", "_TRy", "_DRx", "_DRy", "_DLx", "_DLy"}},
            {"orvex_shader_corner_pin_perspective", Join({corners, {"Antialias_Edges"}})},
            {"orvex_shader_perspective",
             Join({{"angle_x", "angle_y", "angle_z", "perspective", "show_border"}, border})},
            {"orvex_shader_quillane_bent_camera", bent},
            {"orvex_shader_zembrik_bent_camera", bent},
            {"orvex_shader_3d_panel",
             {"wiggle", "tilt_x_deg", "wiggle_rot", "tilt_y_deg", "tilt_z_deg", "scale", "pos_x", "pos_y", "radius_fb",
              "thickness", "light_position", "brightness"},
             true},
            {"orvex_shader_cut_rect_per_corner",
             Join({{"corner_tl", "corner_tr", "corner_br", "corner_bl"}, rectTail, border})},
            {"orvex_shader_rounded_rect_per_corner",
             Join(
                 {{"corner_radius_tl", "corner_radius_tr", "corner_radius_br", "corner_radius_bl"}, rectTail, border})},
            {"orvex_shader_rounded_rect_per_side",
             Join({{"corner_radius_top", "corner_radius_left", "corner_radius_right", "corner_radius_bottom"},
                   rectTail,
                   border})},
            {"orvex_shader_rounded_rect", Join({{"corner_radius", "border_thickness"}, border})},
            {"orvex_shader_rounded_rect2", Join({{"corner_radius", "faster_scan"}, rectTail, border})},
            {"orvex_shader_rounded_stroke",
             Join({{"corner_radius", "border_thickness", "minimum_alpha_percent"}, border})},
            {"orvex_shader_rounded_stroke_gradient",
             Join({{"corner_radius", "border_thickness", "minimum_alpha_percent", "center_width", "center_height",
                    "rotation_speed"},
                   Colour("border_colorL"),
                   Colour("border_colorR")}),
             true},
            {"orvex_shader_alpha_border", Join({{"alpha_cut_off", "border_thickness"}, border})},
            {"orvex_shader_remove_partial_pixels", {"minimum_alpha_percent"}},
            {"orvex_shader_dead_pixel_fixer", {"Dead_Pixel_X", "Dead_Pixel_Y"}},
            {"orvex_shader_fill_color_linear", fill},
            {"orvex_shader_fill_color_gradient", Join({fill, {"Gradient_Offset", "Gradient_Width"}})},
            {"orvex_shader_fill_color_radial_degrees", radial},
            {"orvex_shader_fill_color_radial_percentage", radial},
        };
    }();
    return effects;
}

using Values = std::vector<std::pair<std::u16string, double>>;

// Values for a straight colour parameter group.
Values ColourValues(const char16_t* prefix, double r, double g, double b, double a)
{
    // The suffixes have to match those that Colour appends, or the values would not reach the
    // parameters declared in the table.
    const std::u16string p(prefix);
    return {{p + u"_x", r}, {p + u"_y", g}, {p + u"_z", b}, {p + u"_w", a}};
}

// Appends without looking for duplicates; Draw then applies the entries in order. A bare braced
// list cannot be an operand of +, which is why callers spell out Values on the left.
Values operator+(Values a, const Values& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A smooth opaque picture: every pixel differs from its neighbours.
Picture Ramp(std::uint32_t width, std::uint32_t height)
{
    // Different factors per channel make a shifted, mirrored or transposed picture show up. Pixel
    // (10, 3) has blue 70, green 33 and red 30 + 15 = 45. The values wrap at 256, so blue drops
    // from 252 at x 36 to 3 at x 37.
    return MakePicture(width, height,
                       [](std::uint32_t x, std::uint32_t y) -> Bgra
                       {
                           return {static_cast<std::uint8_t>(x * 7 % 256), static_cast<std::uint8_t>(y * 11 % 256),
                                   static_cast<std::uint8_t>((x * 3 + y * 5) % 256), 255};
                       });
}

// The usual shader curve: 0 up to e0, 1 from e1 on, and smooth between. The edges must differ,
// since their distance is the divisor. For edges -0.5 and 0.5 and x = 0.25, t is 0.75 and the
// result 0.5625 * 1.5 = 0.84375.
double Smoothstep(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

class ShapeBodyTest : public BodyRenderTest
{
protected:
    // The configuration takes its size from the input, so values given in pixels refer to that
    // picture. The test's values are set after ConfigFor has run and so have the last word.
    Picture Draw(const char* id, const Values& values, const Picture& input, FrameTiming timing = {})
    {
        const Sf::ShaderFilterDefinition definition = BodyDefinition(Effect(ShapeEffects(), id));
        ConfigBuilder config = ConfigFor(definition, input.width, input.height);
        for (const auto& [parameter, value] : values)
        {
            config.Number(parameter, value);
        }
        return Render(definition, config, input, timing);
    }
};

// Premultiplied BGRA of premultiplied unit RGBA.
Bgra Bytes(double r, double g, double b, double a)
{
    // The caller has to multiply the colour by alpha beforehand; here only the channel order
    // changes.
    return {UnitByte(b), UnitByte(g), UnitByte(r), UnitByte(a)};
}

} // namespace

TEST(ShaderShapeBodies, EveryBodyAssemblesCompilesAndDeclaresWhatItReads)
{
    // Walks the whole table, so a new entry is covered without any change here.
    ExpectFamilyCompiles(ShapeEffects());
}

TEST(ShaderShapeBodies, BothBentCamerasGetOneTextAndAnIdWithoutABodyGetsNoProgram)
{
    const auto body = [](const char* id) { return Sf::EffectBody(BodyDefinition(Effect(ShapeEffects(), id))); };
    // Stops the test before the next line dereferences a body that is not there.
    ASSERT_TRUE(body("orvex_shader_quillane_bent_camera"));
    EXPECT_EQ(*body("orvex_shader_quillane_bent_camera"), *body("orvex_shader_zembrik_bent_camera"));
    // The definition has a parameter like the others, so its id is what leaves it without a body.
    const Sf::ShaderFilterDefinition unknown = TestDefinition("orvex_shader_no_such_effect", {N("strength")});
    EXPECT_FALSE(Sf::EffectBody(unknown));
    EXPECT_FALSE(Sf::BuildShaderEffectProgram(unknown, Sf::RuntimeShaderTarget::Spirv, nullptr));
}

using ShaderShapeBodiesRendering = ShapeBodyTest;

TEST_F(ShaderShapeBodiesRendering, NeutralWarpsAndPinsLeaveThePictureInPlace)
{
    const Picture input = Ramp(32, 18);
    // Neutral differs between effects: the crop counts corners from 0 to 100, while the
    // perspective pin counts from -100 to 100 with the centre at 0. Where a border can be drawn it
    // is opaque red, so even a thin sliver of it would exceed the tolerance. The dead pixel lies
    // at x = -1, outside the picture, so no pixel is repaired.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_crt_curvature", ColourValues(u"border", 1, 0, 0, 1)},
        {"orvex_shader_quadrilateral_crop",
         {{u"Top_Right_X", 100}, {u"Bottom_Left_Y", 100}, {u"Bottom_Right_X", 100}, {u"Bottom_Right_Y", 100}}},
        {"orvex_shader_corner_pin_bilinear", {}},
        {"orvex_shader_corner_pin_perspective",
         {{u"Top_Left_X", -100},
          {u"Top_Left_Y", -100},
          {u"Top_Right_X", 100},
          {u"Top_Right_Y", -100},
          {u"Bottom_Left_X", -100},
          {u"Bottom_Left_Y", 100},
          {u"Bottom_Right_X", 100},
          {u"Bottom_Right_Y", 100}}},
        {"orvex_shader_perspective",
         Values{{u"perspective", 1}, {u"show_border", 1}} + ColourValues(u"border_color", 1, 0, 0, 1)},
        {"orvex_shader_quillane_bent_camera", {}},
        // No tilt, unit scale: the panel's hard edge at 0.5 lies outside every pixel centre.
        {"orvex_shader_3d_panel", {{u"scale", 1}, {u"brightness", 1}}},
        {"orvex_shader_remove_partial_pixels", {{u"minimum_alpha_percent", 100}}},
        {"orvex_shader_dead_pixel_fixer", {{u"Dead_Pixel_X", -1}, {u"Dead_Pixel_Y", 4}}},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        EXPECT_LE(WorstDifference(Draw(id, values, input), input), 1);
    }
}

TEST_F(ShaderShapeBodiesRendering, ACornerPinThatCannotBeSolvedIsTransparent)
{
    // A bow tie: the bottom corners swapped. Pixels without a real solution are cleared,
    // pixels whose solution lies inside the input show the (uniform) input.
    const Picture input = SolidPicture(40, 30, {40, 80, 160, 255});
    // The offsets are thousandths of the picture, counted inward from each corner. 1000 moves the
    // bottom-right corner from x 1 to 0 and the bottom-left one from 0 to 1, and 300 lowers the
    // top-right corner to y 0.3. These are the corners a to d below.
    const Picture output = Draw("orvex_shader_corner_pin_bilinear",
                                {{u"_TLx", 0}, {u"_DRx", 1000}, {u"_DLx", 1000}, {u"_TRy", 300}}, input);
    // The same inverse on the CPU, corners top-left, top-right, bottom-right, bottom-left.
    struct V
    {
        double x, y;
    };
    // The z component of the cross product; it is 0 when the two vectors are parallel.
    const auto cross = [](V a, V b) { return a.x * b.y - a.y * b.x; };
    const V a{0, 0}, b{1, 0.3}, c{0, 1}, d{1, 1};
    int unsolved = 0;
    int inside = 0;
    for (std::uint32_t y = 0; y < 30; ++y)
    {
        for (std::uint32_t x = 0; x < 40; ++x)
        {
            const V p{(x + 0.5) / 40, (y + 0.5) / 30};
            // A point of the quad is p = a + e*u + f*v + g*u*v, with h = p - a. So h - f*v is
            // parallel to e + g*v, and setting their cross product to 0 removes u and leaves
            // k2*v*v + k1*v + k0 = 0.
            const V e{b.x - a.x, b.y - a.y}, f{d.x - a.x, d.y - a.y};
            const V g{a.x - b.x + c.x - d.x, a.y - b.y + c.y - d.y}, h{p.x - a.x, p.y - a.y};
            // For these corners k2 is -2 * 1 + 0.3 * 1 = -1.7 at every pixel, so the divisions by
            // 2 * k2 below are defined.
            const double k2 = cross(g, f), k1 = cross(e, f) + cross(h, g), k0 = cross(h, e);
            const double disc = k1 * k1 - 4 * k0 * k2;
            // Close to 0 the shader's floats and these doubles may disagree on the sign, so such
            // pixels are not judged.
            if (std::abs(disc) < 0.02)
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Pixel (0, 15) is one of these: k0 is about -0.513 and k1 about 1.730, so the
            // discriminant is 2.991 - 3.488 = -0.496.
            if (disc < 0)
            {
                ++unsolved;
                EXPECT_TRUE(NearPixel(output.At(x, y), kClear));
                continue;
            }
            const double root = std::sqrt(disc);
            double v = (-k1 - root) / (2 * k2);
            // The second root is taken only when the first lies outside the quad. Where both would
            // do, the uniform input makes the choice invisible.
            if (v < 0 || v > 1)
            {
                v = (-k1 + root) / (2 * k2);
            }
            const double denom = e.x + g.x * v;
            // u follows from the x equation unless its divisor vanishes; then the y equation gives
            // it.
            const double u = std::abs(denom) > 0.00001 ? (h.x - f.x * v) / denom : (h.y - f.y * v) / (e.y + g.y * v);
            // The margin leaves out pixels near the quad's outline, where filtering may mix in the
            // cleared surroundings. Pixels solved outside the quad are not checked.
            if (u > 0.05 && u < 0.95 && v > 0.05 && v < 0.95)
            {
                ++inside;
                EXPECT_TRUE(NearPixel(output.At(x, y), input.At(0, 0)));
            }
        }
    }
    // Without these counts the test would also pass if the conditions above skipped every pixel.
    EXPECT_GT(unsolved, 20);
    EXPECT_GT(inside, 20);
}

TEST_F(ShaderShapeBodiesRendering, TiltsOfNinetyDegreesStayFinite)
{
    // Vertical stripes: a picture that only depends on x.
    const Picture input =
        MakePicture(32, 18,
                    [](std::uint32_t x, std::uint32_t) -> Bgra {
                        return {static_cast<std::uint8_t>(x * 8), 60, static_cast<std::uint8_t>(255 - x * 8), 255};
                    });
    // Turned 90 degrees about x without perspective, every row shows the middle row.
    const Picture flat = Draw("orvex_shader_perspective", {{u"angle_x", 90}}, input);
    EXPECT_LE(WorstDifference(flat, input), 1);
    // With perspective the top rows divide by the floor of 0.05 and leave the input.
    const Picture deep = Draw("orvex_shader_perspective", {{u"angle_x", 90}, {u"perspective", 1}}, input);
    EXPECT_TRUE(NearPixel(deep.At(2, 0), kClear));
    // Blue and red change by 8 from column to column, so a tolerance of 24 allows the sampled
    // column to be off by three.
    EXPECT_TRUE(NearPixel(deep.At(2, 17), input.At(9, 0), 24));
    // The panel tilted 90 degrees about x is foreshortened twentyfold: only the middle
    // row (of an odd height) shows the front; everything else is the side at brightness
    // 0, opaque black.
    const Picture tall = MakePicture(32, 19, [&](std::uint32_t x, std::uint32_t) { return input.At(x, 0); });
    const Picture panel =
        Draw("orvex_shader_3d_panel", {{u"tilt_x_deg", 90}, {u"scale", 1}, {u"radius_fb", 0}, {u"thickness", 0}}, tall);
    // With 19 rows, the centre of row 9 lies at 9.5, exactly the middle. Row 8 is 1/19 of the
    // height away, and twentyfold that is about 1.05, well past the panel's edge at 0.5.
    EXPECT_TRUE(NearPixel(panel.At(5, 9), tall.At(5, 9)));
    EXPECT_TRUE(NearPixel(panel.At(5, 8), {0, 0, 0, 255}));
    EXPECT_TRUE(NearPixel(panel.At(30, 16), {0, 0, 0, 255}));
    // The cylinder at a factor of 1 is clamped below it.
    // The cylinder at a factor of 1 is clamped below it: the picture is stretched so far
    // down that every pixel samples beyond the input.
    EXPECT_LE(
        WorstDifference(Draw("orvex_shader_cylinder", {{u"cylinder_factor", 1}}, input), SolidPicture(32, 18, kClear)),
        0);
}

TEST_F(ShaderShapeBodiesRendering, APanelWithoutRoundingHasAHardEdge)
{
    // At half scale the panel covers the middle half; outside, the side at brightness 0.
    const Picture input = SolidPicture(32, 32, {0, 0, 255, 255});
    const Picture output =
        Draw("orvex_shader_3d_panel", {{u"scale", 0.5}, {u"radius_fb", 0}, {u"thickness", 0}}, input);
    for (std::uint32_t x = 0; x < 32; ++x)
    {
        SCOPED_TRACE(x);
        // Pixel centres 8.5 .. 23.5 lie inside, 7.5 and 24.5 outside.
        const bool inside = x >= 8 && x < 24;
        // Row 16 crosses the middle of the panel, so x alone decides. Outside the panel the result
        // is opaque black, not transparent.
        EXPECT_TRUE(NearPixel(output.At(x, 16), inside ? Bgra{0, 0, 255, 255} : Bgra{0, 0, 0, 255}));
    }
}

TEST_F(ShaderShapeBodiesRendering, ShapesAndFillsMatchTheirFormulas)
{
    constexpr std::uint32_t kW = 48;
    constexpr std::uint32_t kH = 28;
    const Picture input = Ramp(kW, kH);
    // Input at a pixel as premultiplied unit RGBA.
    const auto in = [&](std::uint32_t x, std::uint32_t y)
    {
        const Bgra p = input.At(x, y);
        // Swaps blue and red, since the picture stores BGRA and the formulas use RGBA.
        return std::array<double, 4>{p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0};
    };
    // Signed distance in pixels to a rounded rectangle that fills the picture: negative inside, 0
    // on the outline, positive outside. With r = 9, pixel (0, 0) has qx = 23.5 - 15 = 8.5 and qy =
    // 13.5 - 5 = 8.5, so the distance is 12.02 - 9 = 3.02 and the pixel is cut away.
    const auto rounded = [&](double px, double py, double r)
    {
        const double qx = std::abs(px - kW * 0.5) - (kW * 0.5 - r);
        const double qy = std::abs(py - kH * 0.5) - (kH * 0.5 - r);
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    };
    // S·outer·(1 − alpha) + (B·alpha, alpha) for a white border of alpha `borderAlpha`.
    const auto bordered = [&](std::uint32_t x, std::uint32_t y, double outer, double band, double borderAlpha)
    {
        // The outer factor fades the input at the outline, and the border is laid over what
        // remains. The band passed in already contains the outer factor, so the border ends at the
        // same outline.
        const auto s = in(x, y);
        const double alpha = borderAlpha * band;
        return Bytes(s[0] * outer * (1 - alpha) + alpha, s[1] * outer * (1 - alpha) + alpha,
                     s[2] * outer * (1 - alpha) + alpha, s[3] * outer * (1 - alpha) + alpha);
    };
    // Coverage of a border that lies just inside the outline. For t = 3 it is 1 at d = -1.5, 0.5
    // at d = -0.75 and 0 at d = 0 and d = -3. The lower bound of 0.5 prevents a division by zero
    // when the thickness is 0.
    const auto band = [](double d, double t)
    { return std::clamp(1 - std::abs(d + 0.5 * t) / std::max(0.5 * t, 0.5), 0.0, 1.0); };
    const Values white = ColourValues(u"border_color", 1, 1, 1, 1);
    struct Case
    {
        const char* id;
        Values values;
        // The functions capture the test's local variables by reference, so a case must not
        // outlive this test.
        std::function<Bgra(std::uint32_t, std::uint32_t)> expected;
    };
    const std::vector<Case> cases = {
        // Thickness 0 still draws a hairline where the outline passes near a pixel centre.
        {"orvex_shader_rounded_rect", Values{{u"corner_radius", 9}} + white,
         [&](std::uint32_t x, std::uint32_t y)
         {
             // Along the straight sides the outermost pixel centres have d = -0.5, where the band
             // is 0, so the hairline appears only around the rounded corners.
             const double d = rounded(x + 0.5, y + 0.5, 9);
             const double outer = 1 - Smoothstep(-0.5, 0.5, d);
             return bordered(x, y, outer, outer * band(d, 0), 1);
         }},
        {"orvex_shader_rounded_rect2",
         Values{{u"corner_radius", 6},
                {u"border_thickness", 3},
                {u"border_alpha_end", 1},
                {u"border_alpha_start", 0.5},
                {u"faster_scan", 1}} +
             white,
         [&](std::uint32_t x, std::uint32_t y)
         {
             const double d = rounded(x + 0.5, y + 0.5, 6);
             const double outer = 1 - Smoothstep(-0.5, 0.5, d);
             const double b = outer * band(d, 3);
             // The border's alpha moves from the end value to the start value as the band gets
             // stronger: 1 where b is 0, 0.75 at 0.5 and 0.5 at 1.
             return bordered(x, y, outer, b, 1 + (0.5 - 1) * b);
         }},
        {"orvex_shader_rounded_rect_per_corner",
         Values{{u"corner_radius_tl", 12},
                {u"corner_radius_br", 5},
                {u"border_thickness", 2},
                {u"border_alpha_end", 1},
                {u"border_alpha_start", 1}} +
             white,
         [&](std::uint32_t x, std::uint32_t y)
         {
             const double cx = x + 0.5 - kW * 0.5, cy = y + 0.5 - kH * 0.5;
             // The quadrant around the centre selects the radius. The top-right and bottom-left
             // corners are not set and stay square.
             const double r = cx < 0 && cy < 0 ? 12 : (cx >= 0 && cy >= 0 ? 5 : 0);
             const double d = rounded(x + 0.5, y + 0.5, r);
             const double outer = 1 - Smoothstep(-0.5, 0.5, d);
             return bordered(x, y, outer, outer * band(d, 2), 1);
         }},
        {"orvex_shader_rounded_rect_per_side",
         Values{{u"corner_radius_top", 10},
                {u"corner_radius_left", 4},
                {u"corner_radius_right", 12},
                {u"border_thickness", 1},
                {u"border_alpha_end", 1},
                {u"border_alpha_start", 1}} +
             white,
         [&](std::uint32_t x, std::uint32_t y)
         {
             const double cx = x + 0.5 - kW * 0.5, cy = y + 0.5 - kH * 0.5;
             // The top-left corner takes the left side's 4 and the top-right corner the top's 10.
             // Both bottom corners are square, and the 12 given for the right side is expected to
             // have no effect.
             const double r = cy < 0 ? (cx < 0 ? 4 : 10) : 0;
             const double d = rounded(x + 0.5, y + 0.5, r);
             const double outer = 1 - Smoothstep(-0.5, 0.5, d);
             return bordered(x, y, outer, outer * band(d, 1), 1);
         }},
        {"orvex_shader_cut_rect_per_corner",
         Values{{u"corner_tl", 10}, {u"corner_br", 7}, {u"border_alpha_end", 1}, {u"border_alpha_start", 1}} + white,
         [&](std::uint32_t x, std::uint32_t y)
         {
             const double px = x + 0.5, py = y + 0.5, fx = kW - px, fy = kH - py;
             // Each corner is cut by a diagonal line, and dividing by the square root of 2 turns
             // the sum of coordinates into a distance. At pixel (2, 2) the first term is 10 - 2.5
             // - 2.5 = 5 and the largest, so sd is about 3.54 and the pixel lies outside.
             const double sd = std::max(std::max(10 - px - py, -fx - py), std::max(7 - fx - fy, -px - fy)) * 0.70710678;
             // The edge fades over two pixels here, from -1 to 1, twice as wide as for the rounded
             // shapes.
             const double inside = 1 - Smoothstep(-1, 1, sd);
             return bordered(x, y, inside, inside * band(sd, 0), 1);
         }},
        {"orvex_shader_rounded_stroke",
         Values{{u"corner_radius", 8}, {u"border_thickness", 2}, {u"minimum_alpha_percent", 50}} +
             ColourValues(u"border_color", 1, 0.5, 0, 0.8),
         [&](std::uint32_t x, std::uint32_t y)
         {
             const double d = rounded(x + 0.5, y + 0.5, 8);
             // The stroke is centred on the outline, so the sign of d does not matter. It is solid
             // up to 1.5 pixels, half a pixel short of the thickness, and gone at 2.5. The input
             // does not enter the result: inside and outside the stroke the picture is clear.
             const double alpha = 0.8 * (1 - Smoothstep(1.5, 2.5, std::abs(d)));
             return Bytes(alpha, 0.5 * alpha, 0, alpha);
         }},
        {"orvex_shader_fill_color_linear",
         Values{{u"Fill_Direction", 3}, {u"Fill", 0.4}} + ColourValues(u"Fill_Color", 0, 1, 0.5, 1),
         [&](std::uint32_t, std::uint32_t y)
         {
             // Direction 3 fills from the bottom. Row 17 gives 1 - 17.5 / 28 = 0.375 and is
             // filled, row 16 gives about 0.411 and is not, so rows 17 to 27 are coloured.
             const double m = 1 - (y + 0.5) / kH <= 0.4 ? 1 : 0;
             return Bytes(0, m, 0.5 * m, m);
         }},
        {"orvex_shader_fill_color_gradient",
         Values{{u"Fill_Direction", 1}, {u"Fill", 0.3}, {u"Gradient_Offset", 0.1}, {u"Gradient_Width", 0.2}} +
             ColourValues(u"Fill_Color", 1, 0, 0, 0.5),
         [&](std::uint32_t x, std::uint32_t)
         {
             // Direction 1 fills from the right. The fade begins at 0.3 + 0.1 = 0.4 and ends 0.2
             // later at 0.6, so columns from 29 on have the full alpha of 0.5 and columns up to 18
             // are clear.
             const double m = 0.5 * (1 - Smoothstep(0.4, 0.6, 1 - (x + 0.5) / kW));
             return Bytes(m, 0, 0, m);
         }},
        {"orvex_shader_fill_color_radial_degrees",
         Values{{u"Fill", 90}, {u"Start_Angle", 0}} + ColourValues(u"Fill_Color", 1, 1, 0, 1),
         [&](std::uint32_t x, std::uint32_t y)
         {
             // A quarter turn clockwise from the right: the bottom-right quadrant.
             const double m = x >= kW / 2 && y >= kH / 2 ? 1 : 0;
             return Bytes(m, m, 0, m);
         }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.id);
        const Picture output = Draw(entry.id, entry.values, input);
        int failures = 0;
        // Five wrong pixels are enough to see a pattern; the limit keeps a broken effect from
        // reporting all 1344.
        for (std::uint32_t y = 0; y < kH && failures < 5; ++y)
        {
            for (std::uint32_t x = 0; x < kW && failures < 5; ++x)
            {
                const auto result = NearPixel(output.At(x, y), entry.expected(x, y));
                EXPECT_TRUE(result) << x << "," << y;
                failures += result ? 0 : 1;
            }
        }
    }
}

TEST_F(ShaderShapeBodiesRendering, AlphaCutOffsAndRepairTouchExactlyWhatTheyShould)
{
    // An opaque square in a half-transparent field.
    const Bgra opaque{0, 0, 200, 255};
    // Premultiplied, so the green of 64 at alpha 128 stands for a straight green of about one
    // half.
    const Bgra half{0, 64, 0, 128};
    const Picture input = MakePicture(
        16, 16, [&](std::uint32_t x, std::uint32_t y) { return x >= 6 && x < 10 && y >= 6 && y < 10 ? opaque : half; });
    // The alpha border keeps only pixels strictly above its cut-off: at a cut-off of 1
    // even the opaque square is re-coloured, its neighbours within 2 pixels too.
    const Values blue = ColourValues(u"border_color", 0, 0, 1, 1);
    const Picture atOne =
        Draw("orvex_shader_alpha_border", Values{{u"alpha_cut_off", 1}, {u"border_thickness", 2}} + blue, input);
    EXPECT_TRUE(NearPixel(atOne.At(7, 7), {255, 0, 0, 255}));
    // Column 4 is two pixels from the square's first column 6, just within the thickness of 2.
    EXPECT_TRUE(NearPixel(atOne.At(4, 7), {255, 0, 0, 255}));
    // This pixel is five columns and five rows from the square, beyond the border's reach. It is
    // cleared because the half-transparent field itself is below the cut-off.
    EXPECT_TRUE(NearPixel(atOne.At(1, 1), kClear));
    const Picture below =
        Draw("orvex_shader_alpha_border", Values{{u"alpha_cut_off", 0.99}, {u"border_thickness", 2}} + blue, input);
    // The square's alpha of 1 is now above the cut-off, so it keeps its own colour.
    EXPECT_TRUE(NearPixel(below.At(7, 7), opaque));
    // Under half a pixel of border nothing changes.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_alpha_border",
                                   Values{{u"alpha_cut_off", 1}, {u"border_thickness", 0.4}} + blue, input),
                              input),
              1);
    // Removing partial pixels keeps alpha equal to the threshold and clears what is below.
    const Picture kept = Draw("orvex_shader_remove_partial_pixels", {{u"minimum_alpha_percent", 100}}, input);
    EXPECT_TRUE(NearPixel(kept.At(7, 7), opaque));
    EXPECT_TRUE(NearPixel(kept.At(1, 1), kClear));
    // No alpha can reach 100.5 percent, so even the opaque square has to go.
    const Picture above = Draw("orvex_shader_remove_partial_pixels", {{u"minimum_alpha_percent", 100.5}}, input);
    EXPECT_TRUE(NearPixel(above.At(7, 7), kClear));
    // An alpha of 128 is 50.2 percent, so at 45 both the field and the square stay as they are.
    const Picture halfKept = Draw("orvex_shader_remove_partial_pixels", {{u"minimum_alpha_percent", 45}}, input);
    EXPECT_LE(WorstDifference(halfKept, input), 1);

    // The dead pixel fixer floors its coordinates and repairs that one pixel from its
    // four diagonal neighbours; at the picture's corner the outside counts as transparent.
    const Picture ramp = Ramp(16, 16);
    // Takes the coordinates as given to the effect and, separately, the pixel they should select,
    // so the flooring is tested along with the repair.
    const auto check = [&](double deadX, double deadY, std::uint32_t x, std::uint32_t y)
    {
        const Picture output =
            Draw("orvex_shader_dead_pixel_fixer", {{u"Dead_Pixel_X", deadX}, {u"Dead_Pixel_Y", deadY}}, ramp);
        for (std::uint32_t py = 0; py < 16; ++py)
        {
            for (std::uint32_t px = 0; px < 16; ++px)
            {
                if (px == x && py == y)
                {
                    continue;
                }
                // A failed ASSERT leaves only this lambda, and it compiles only because the lambda
                // returns nothing. The calls that follow still run.
                ASSERT_TRUE(NearPixel(output.At(px, py), ramp.At(px, py))) << px << "," << py;
            }
        }
        Bgra expected{};
        for (std::size_t c = 0; c < 4; ++c)
        {
            int sum = 0;
            for (const auto& [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
            {
                // The coordinates become signed before the offset is added; unsigned ones would
                // wrap around at 0 instead of giving -1.
                const int nx = int(x) + dx, ny = int(y) + dy;
                sum += nx >= 0 && ny >= 0 && nx < 16 && ny < 16 ? ramp.At(nx, ny)[c] : 0;
            }
            // The divisor stays 4 even where neighbours are missing. At the corner (0, 0) only
            // pixel (1, 1) counts, with the bytes 7, 11, 8 and 255, so the expected pixel is 2, 3,
            // 2 and 64.
            expected[c] = static_cast<std::uint8_t>(std::lround(sum / 4.0));
        }
        EXPECT_TRUE(NearPixel(output.At(x, y), expected));
    };
    // 5.7 and 9.2 have to select pixel (5, 9); rounding to the nearest would pick column 6
    // instead.
    check(5.7, 9.2, 5, 9);
    check(0, 0, 0, 0);
}

TEST_F(ShaderShapeBodiesRendering, RadialFillsCoverTheWholeDiscAtAFullTurn)
{
    const Picture input = SolidPicture(20, 20, {90, 90, 90, 255});
    const Values green = ColourValues(u"Fill_Color", 0, 1, 0, 1);
    const Picture full = SolidPicture(20, 20, {0, 255, 0, 255});
    // A full turn has to hide the start angle. The odd 37 degrees puts the seam between the end
    // and the start across the picture, where a gap would show.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_fill_color_radial_degrees",
                                   Values{{u"Fill", 360}, {u"Start_Angle", 37}} + green, input),
                              full),
              1);
    // This variant counts the fill as a fraction of a turn, so 1 corresponds to 360 degrees above.
    EXPECT_LE(WorstDifference(Draw("orvex_shader_fill_color_radial_percentage",
                                   Values{{u"Fill", 1}, {u"Fill_Direction", 1}} + green, input),
                              full),
              1);
    // A half turn counter-clockwise from the right is the top half; fills stay clear where the input is.
    const Picture topHalf = Draw("orvex_shader_fill_color_radial_percentage",
                                 Values{{u"Fill", 0.5}, {u"Fill_Direction", 1}} + green, input);
    // Rows count downwards, so row 2 belongs to the upper half and row 17 to the lower.
    EXPECT_TRUE(NearPixel(topHalf.At(3, 2), {0, 255, 0, 255}));
    EXPECT_TRUE(NearPixel(topHalf.At(3, 17), kClear));
    const Picture clear =
        Draw("orvex_shader_fill_color_radial_degrees", Values{{u"Fill", 360}} + green, SolidPicture(20, 20, kClear));
    // Nothing is blended over a clear input, so the match has to be exact, even at a full turn.
    EXPECT_LE(WorstDifference(clear, SolidPicture(20, 20, kClear)), 0);
}

TEST_F(ShaderShapeBodiesRendering, TimedShapesRepeatAtOneTimeAndChangeAtAnother)
{
    const Picture input = Ramp(40, 24);
    // The order matters, because the last check of the test picks the gradient by its position.
    const std::vector<std::pair<const char*, Values>> cases = {
        {"orvex_shader_3d_panel", {{u"wiggle", 1}, {u"wiggle_rot", 2}, {u"scale", 0.8}, {u"brightness", 1}}},
        {"orvex_shader_rounded_stroke_gradient", Values{{u"corner_radius", 5},
                                                        {u"border_thickness", 4},
                                                        {u"center_width", 50},
                                                        {u"center_height", 50},
                                                        {u"rotation_speed", 10}} +
                                                     ColourValues(u"border_colorL", 1, 0, 0, 1) +
                                                     ColourValues(u"border_colorR", 0, 0, 1, 1)},
    };
    for (const auto& [id, values] : cases)
    {
        SCOPED_TRACE(id);
        const Picture a = Draw(id, values, input, {3, 1.3, 3, 1});
        // Compared byte for byte, without a tolerance: the same timing has to give the same
        // picture, whatever was drawn before.
        EXPECT_EQ(a.bgra, Draw(id, values, input, {3, 1.3, 3, 1}).bgra);
        // A difference above 2 cannot be mistaken for the rounding error of 1 that other checks
        // allow.
        EXPECT_GT(WorstDifference(a, Draw(id, values, input, {11, 3.8, 11, 1})), 2);
    }
    // The gradient's colour sweep turns once every 100 / rotation_speed seconds.
    const auto& [id, values] = cases[1];
    // At a speed of 10 a turn takes 100 / 10 = 10 seconds, so 1.3 and 11.3 seconds show the same
    // phase. The frame number differs as well, so the match also shows that the sweep follows time
    // and not the frame count.
    EXPECT_LE(WorstDifference(Draw(id, values, input, {3, 1.3, 3, 1}), Draw(id, values, input, {4, 11.3, 4, 1})), 1);
}
