/*
 * Checks the blur at three levels: the schedule planned from a filter state, the generated shader
 * text, and the pixels that rendering produces. A test takes a definition with fixed defaults,
 * lays parameter values over it through ConfigFor, and turns both into a state. The schedule tests
 * pass that state to Spatial::BuildSchedule. The rendering tests go through Render, or through
 * Create followed by Frame, and compare the picture with CpuBlur, a reference computed in double
 * precision. The radii handed to CpuBlur are written by hand, so they rely on the rounding rule
 * that the first test pins down.
 */
#include "shader-filters/SpatialBlur.h"
#include "tests/shader_filters/support/BodyRendering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Orvex::ShaderFilters;
using namespace Orvex::Tests::ShaderFilters;

namespace
{

// The defaults carry meaning for the tests. A strength of 4 is the radius expected when no
// Strength is set, and four mask edges at 1 leave the blur at full effect, which is what lets a
// plain CpuBlur result serve as the expected picture.
ShaderFilterDefinition BlurDefinition(const char* id)
{
    return TestDefinition(
        id, {N("Strength", "4"), N("Mask_Left", "1"), N("Mask_Right", "1"), N("Mask_Top", "1"), N("Mask_Bottom", "1")});
}

// This definition gets mask seed and growth steps in place of a blur pair. The default
// glow_position of 1 is the growing case, so a test that wants erosion has to set 2 itself.
ShaderFilterDefinition ShadowDefinition()
{
    return TestDefinition("orvex_shader_shadow_advance", {N("glow_position", "1"),
                                                          N("ignore_source_border"),
                                                          N("glow_size"),
                                                          N("threshold_inner"),
                                                          N("threshold_outer"),
                                                          N("blur_type"),
                                                          N("fill"),
                                                          N("glow_fill_type"),
                                                          N("glow_intensity", "100"),
                                                          N("glow_fill_color_x"),
                                                          N("glow_offset_angle"),
                                                          N("glow_offset_distance"),
                                                          N("shadow_softness"),
                                                          N("glow_padding"),
                                                          N("padding_amount"),
                                                          N("maintain_resolution"),
                                                          N("expand_left"),
                                                          N("expand_right"),
                                                          N("expand_top"),
                                                          N("expand_bottom")});
}

// Taking the builder by value lets callers pass a whole ConfigFor chain. The parameter is gone
// after the return, so whatever a test reads later has to be held by the state itself.
ShaderFilterState StateOf(const ShaderFilterDefinition& definition, ConfigBuilder config)
{
    return BuildShaderFilterState(&config.Config(), definition);
}

// The separable blur on the CPU: horizontal taps from the input (zero outside), then
// vertical taps of that result (zero outside), each normalised by its total weight.
Picture CpuBlur(const Picture& input, int radius, bool gaussian)
{
    // Signed sizes are needed because a tap position such as x - radius goes below zero; in
    // unsigned arithmetic it would wrap and the lower bound test would be meaningless.
    const int w = static_cast<int>(input.width);
    const int h = static_cast<int>(input.height);
    // Box taps weigh 1. A Gaussian tap weighs exp(-o*o / (2*r*r)): at radius 4 the divisor is 32,
    // so the outermost tap still gets exp(-16/32), about 0.61. The lower bound of 1 keeps radius 0
    // from dividing zero by zero; its single tap then weighs exp(0) = 1.
    const auto weight = [&](int offset)
    { return gaussian ? std::exp(-double(offset * offset) / std::max(2.0 * radius * radius, 1.0)) : 1.0; };
    // The intermediate stays in doubles, so rounding to bytes happens once, at the very end.
    // Rounding here as well would use up part of the one-level tolerance in the comparisons.
    std::vector<double> horizontal(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0;
                double total = 0;
                for (int o = -radius; o <= radius; ++o)
                {
                    const int at = x + o;
                    // A tap outside adds nothing to the sum, yet its weight still enters the
                    // total, so borders darken instead of being renormalised. With a box radius of
                    // 3 at x = 0, four of seven taps hit the picture and a flat colour falls to
                    // 4/7. Alpha goes through the same sum and fades too.
                    sum += (at >= 0 && at < w ? input.bgra[(y * w + at) * 4 + c] / 255.0 : 0.0) * weight(o);
                    total += weight(o);
                }
                horizontal[(y * w + x) * 4 + c] = sum / std::max(total, 1.0);
            }
    Picture output{input.width, input.height, std::vector<std::uint8_t>(input.bgra.size())};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                double sum = 0;
                double total = 0;
                for (int o = -radius; o <= radius; ++o)
                {
                    const int at = y + o;
                    // The vertical taps read finished horizontal results, so a corner is darkened
                    // by both passes: with a box radius of 3, a flat colour ends at 4/7 * 4/7 =
                    // 16/49.
                    sum += (at >= 0 && at < h ? horizontal[(at * w + x) * 4 + c] : 0.0) * weight(o);
                    total += weight(o);
                }
                output.bgra[(y * w + x) * 4 + c] = UnitByte(sum / std::max(total, 1.0));
            }
    return output;
}

// Cells are three pixels wide and two high, so swapped axes would show up. Both colours are
// opaque, which makes premultiplying them a no-op and keeps alpha handling out of the size and
// radius tests.
Picture Checker(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(
        width, height,
        [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4>
        {
            const bool on = ((x / 3) + (y / 2)) % 2 == 0;
            return on ? std::array<std::uint8_t, 4>{200, 40, 255, 255} : std::array<std::uint8_t, 4>{10, 180, 60, 255};
        });
}

} // namespace

TEST(SpatialBlur, StrengthRoundsToEvenAndClampsTheRadius)
{
    const ShaderFilterDefinition box = BlurDefinition("orvex_shader_box_blur");
    const ShaderFilterDefinition gaussian = BlurDefinition("orvex_shader_gaussian_blur_simple");
    EXPECT_TRUE(Spatial::UsesSeparableBlur(box));
    EXPECT_TRUE(Spatial::UsesSeparableBlur(gaussian));
    EXPECT_FALSE(Spatial::UsesSeparableBlur(ShadowDefinition()));
    struct Case
    {
        double strength;
        float radius;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and 0.5 gives 0. The result
    // is held between 0 and 25, as the cases 40 and -3 show.
    for (const Case& entry : {Case{2.5, 2}, Case{3.5, 4}, Case{40, 25}, Case{-3, 0}, Case{7.49, 7}, Case{0.5, 0}})
    {
        SCOPED_TRACE(entry.strength);
        const auto schedule =
            Spatial::BuildSchedule(StateOf(box, ConfigFor(box, 40, 20).Number(u"Strength", entry.strength)));
        // A fatal check, because the lines below index both entries. Horizontal has to come first:
        // the vertical pass works on its result.
        ASSERT_EQ(schedule.size(), 2U);
        EXPECT_EQ(schedule[0].geometry.operation[0], Spatial::kKindHorizontal);
        EXPECT_EQ(schedule[1].geometry.operation[0], Spatial::kKindVertical);
        EXPECT_EQ(schedule[0].index, 0U);
        EXPECT_EQ(schedule[1].index, 1U);
        for (const auto& step : schedule)
        {
            EXPECT_EQ(step.geometry.operation[1], entry.radius);
            EXPECT_EQ(step.geometry.operation[2], 0.0F);
            EXPECT_EQ(step.geometry.outputSize[0], 40.0F);
            EXPECT_EQ(step.geometry.inputSize[1], 20.0F);
        }
    }
    // Strength is left out here, so the radius is the definition's default of 4. operation[2] is
    // what separates the two kernels: 0 for the box above, 1 for the Gaussian.
    const auto schedule = Spatial::BuildSchedule(StateOf(gaussian, ConfigFor(gaussian, 40, 20)));
    EXPECT_EQ(schedule[0].geometry.operation[2], 1.0F);
    EXPECT_EQ(schedule[0].geometry.operation[1], 4.0F);
}

TEST(SpatialBlur, MaskGrowthTriplesItsStepsUntilTheSizeIsReached)
{
    const ShaderFilterDefinition shadow = ShadowDefinition();
    struct Case
    {
        double size;
        std::vector<float> steps; // per axis, in pixels
    };
    // Steps run 1, 3, 9 and so on, with the last one cut to what is left of the size. A size of 13
    // is used up exactly by 1 + 3 + 9; a size of 5 leaves 5 - 1 - 3 = 1 for its third step; 2.5
    // ends on the fraction 1.5. Size 0 needs no step at all.
    for (const Case& entry : {Case{0, {}}, Case{1, {1}}, Case{13, {1, 3, 9}}, Case{5, {1, 3, 1}}, Case{2.5, {1, 1.5}}})
    {
        SCOPED_TRACE(entry.size);
        const auto schedule = Spatial::BuildSchedule(
            StateOf(shadow, ConfigFor(shadow, 40, 20).Number(u"glow_size", entry.size).Number(u"glow_position", 2)));
        // One seed entry plus the same steps for both axes: size 13 gives 1 + 2 * 3 = 7 entries,
        // and size 0 leaves the seed alone.
        ASSERT_EQ(schedule.size(), 1 + 2 * entry.steps.size());
        EXPECT_EQ(schedule[0].geometry.operation[0], Spatial::kKindMaskSeed);
        EXPECT_EQ(schedule[0].index, 0U);
        for (std::size_t i = 0; i < schedule.size(); ++i)
        {
            EXPECT_EQ(schedule[i].geometry.operation[1], 1.0F) << "erode";
            if (i > 0)
            {
                EXPECT_EQ(schedule[i].geometry.operation[0], Spatial::kKindMaskStep);
                // Successive entries alternate between index 0 and 1, starting from the seed's 0,
                // and the alternation carries on across the change from the horizontal to the
                // vertical steps.
                EXPECT_EQ(schedule[i].index, 1 - schedule[i - 1].index);
            }
        }
        for (std::size_t i = 0; i < entry.steps.size(); ++i)
        {
            // The horizontal steps come as one block after the seed, then the vertical ones.
            // Offsets are fractions of the picture, so a step of 1 pixel is 1/40 = 0.025 across
            // but 1/20 = 0.05 down, and the other axis stays exactly 0.
            const auto& x = schedule[1 + i].geometry.mapping;
            const auto& y = schedule[1 + entry.steps.size() + i].geometry.mapping;
            EXPECT_FLOAT_EQ(x[2], entry.steps[i] / 40.0F);
            EXPECT_EQ(x[3], 0.0F);
            EXPECT_EQ(y[2], 0.0F);
            EXPECT_FLOAT_EQ(y[3], entry.steps[i] / 20.0F);
        }
    }
    // The outer position dilates; the border flag rides along.
    const auto grow = Spatial::BuildSchedule(
        StateOf(shadow, ConfigFor(shadow, 40, 20).Number(u"glow_size", 1).Number(u"ignore_source_border", 1)));
    EXPECT_EQ(grow[1].geometry.operation[1], 0.0F);
    EXPECT_EQ(grow[1].geometry.operation[2], 1.0F);
}

TEST(SpatialBlur, AMissingControlIsAContractError)
{
    ShaderFilterDefinition box = TestDefinition("orvex_shader_box_blur", {N("Mask_Left", "1")});
    // std::invalid_argument derives from std::logic_error, so its handler must stand first; in the
    // other order the general handler would take it and the category check would be lost. State
    // building runs inside the same try, and the message comparison ties the error to the control
    // lookup.
    try
    {
        Spatial::BuildSchedule(StateOf(box, ConfigFor(box, 8, 8)));
        FAIL() << "no error";
    }
    catch (const std::invalid_argument&)
    {
        FAIL() << "wrong category";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Spatial filter control is unavailable.");
    }
}

TEST(SpatialBlur, TheProgramDeclaresItsResourcesPerTarget)
{
    const std::string spirv = Spatial::Program(RuntimeShaderTarget::Spirv, true);
    // rfind with position 0 can match at the very start and nowhere else, so this demands that the
    // defines open the program. The values 4 and 8 are the flag bits used in
    // InputFlagsApplyToEveryTap.
    EXPECT_EQ(spirv.rfind("#define SEPARABLE_BLUR 1\n#define IGNORE_ALPHA 4u\n#define BOTTOM_UP 8u\n", 0), 0U);
    for (int binding = 0; binding < 5; ++binding)
    {
        EXPECT_NE(spirv.find("[[vk::binding(" + std::to_string(binding) + ",0)]]"), std::string::npos) << binding;
    }
    EXPECT_NE(spirv.find("RWTexture2D<float4> nextColor : register(u0)"), std::string::npos);
    // With the separable switch off, the output is the single-channel nextMask instead of the
    // four-channel nextColor. Metal text must be free of both the register and the Vulkan binding
    // annotations.
    const std::string metal = Spatial::Program(RuntimeShaderTarget::Metal, false);
    EXPECT_NE(metal.find("#define SEPARABLE_BLUR 0\n"), std::string::npos);
    EXPECT_EQ(metal.find(" : register("), std::string::npos);
    EXPECT_EQ(metal.find("vk::binding"), std::string::npos);
    EXPECT_NE(metal.find("RWTexture2D<float> nextMask;"), std::string::npos);
}

using SpatialBlurRendering = BodyRenderTest;

TEST_F(SpatialBlurRendering, BoxAndGaussianBlursMatchTheTwoPassAverageWithDarkenedEdges)
{
    const Picture input = Checker(37, 21);
    struct Case
    {
        const char* id;
        double strength;
        int radius;
        bool gaussian;
    };
    // Radius 0 has one tap of weight 1, so the output should equal the input. Strength 4.5 is a
    // tie and rounds to the even 4.
    for (const Case& entry : {Case{"orvex_shader_box_blur", 3, 3, false}, Case{"orvex_shader_box_blur", 0, 0, false},
                              Case{"orvex_shader_gaussian_blur_simple", 4.5, 4, true}})
    {
        SCOPED_TRACE(entry.id + std::to_string(entry.radius));
        const ShaderFilterDefinition definition = BlurDefinition(entry.id);
        const Picture output =
            Render(definition, ConfigFor(definition, 37, 21).Number(u"Strength", entry.strength), input);
        EXPECT_LE(WorstDifference(output, CpuBlur(input, entry.radius, entry.gaussian)), 1);
    }
}

TEST_F(SpatialBlurRendering, AnOutputSizeChangeRecreatesBothTextures)
{
    const ShaderFilterDefinition box = BlurDefinition("orvex_shader_box_blur");
    const Picture small = Checker(20, 12);
    Create(box, ConfigFor(box, 20, 12).Number(u"Strength", 2));
    EXPECT_LE(WorstDifference(Frame(small), CpuBlur(small, 2, false)), 1);
    // The same runtime with a larger picture: results beyond the old size need new textures.
    ConfigBuilder larger = ConfigFor(box, 44, 30);
    // This state is assigned directly instead of through Create, so the test attaches the GPU
    // context to the configuration itself.
    larger.Number(u"Strength", 2).Gpu(lease_.context);
    state_ = BuildShaderFilterState(&larger.Config(), box);
    const Picture big = Checker(44, 30);
    EXPECT_LE(WorstDifference(Frame(big, {2, 0.0, 2}), CpuBlur(big, 2, false)), 1);
    ConfigBuilder back = ConfigFor(box, 20, 12);
    back.Number(u"Strength", 2).Gpu(lease_.context);
    state_ = BuildShaderFilterState(&back.Config(), box);
    // Going back to the small size checks the shrinking direction too: the borders must darken at
    // 20 x 12, not at the edges of the larger picture drawn just before.
    EXPECT_LE(WorstDifference(Frame(small, {3, 0.0, 3}), CpuBlur(small, 2, false)), 1);
}

TEST_F(SpatialBlurRendering, MaskParametersBlendTheBlurTowardsTheSource)
{
    const Picture input = Checker(40, 10);
    const Picture blurred = CpuBlur(input, 3, false);
    // Left 0, right 1, top and bottom 0: mask = 0.5 * uv.x, from 0 at the left edge.
    const ShaderFilterDefinition box = BlurDefinition("orvex_shader_box_blur");
    const Picture output = Render(box,
                                  ConfigFor(box, 40, 10)
                                      .Number(u"Strength", 3)
                                      .Number(u"Mask_Left", 0)
                                      .Number(u"Mask_Top", 0)
                                      .Number(u"Mask_Bottom", 0),
                                  input);
    for (std::uint32_t x : {0U, 13U, 39U})
    {
        // Pixel centres sit at x + 0.5, so the three columns get masks of about 0.006, 0.169 and
        // 0.494. The first is almost pure source, the last nearly an even mix. The mask does not
        // depend on y here, so one row is enough.
        const double mask = 0.5 * (x + 0.5) / 40.0;
        const auto source = input.At(x, 5);
        const auto blur = blurred.At(x, 5);
        std::array<std::uint8_t, 4> expected{};
        for (int c = 0; c < 4; ++c)
        {
            expected[c] = UnitByte((source[c] + (blur[c] - source[c]) * mask) / 255.0);
        }
        EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(output.At(x, 5), expected, 2)) << x;
    }
}

TEST_F(SpatialBlurRendering, InputFlagsApplyToEveryTap)
{
    // Straight colour with varying alpha.
    const Picture input = MakePicture(30, 14,
                                      [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4>
                                      {
                                          // Over this size no product exceeds a byte: x * 8
                                          // reaches 232 and y * 18 reaches 234. Alpha stays
                                          // between 60 and 249, so no pixel is opaque and a missed
                                          // multiplication changes the colours.
                                          return {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 18),
                                                  200, static_cast<std::uint8_t>(60 + (x * 13 + y * 7) % 190)};
                                      });
    const auto transform = [&](auto&& pixel)
    { return MakePicture(30, 14, [&](std::uint32_t x, std::uint32_t y) { return pixel(x, y); }); };
    const Picture premultiplied = transform(
        [&](std::uint32_t x, std::uint32_t y)
        {
            const auto p = input.At(x, y);
            // For example, 200 at alpha 60 becomes 200/255 * 60/255 = 0.185, which is byte 47.
            const auto mul = [&](std::uint8_t c) { return UnitByte(c / 255.0 * p[3] / 255.0); };
            return std::array<std::uint8_t, 4>{mul(p[0]), mul(p[1]), mul(p[2]), p[3]};
        });
    const Picture opaque = transform(
        [&](std::uint32_t x, std::uint32_t y)
        {
            const auto p = input.At(x, y);
            return std::array<std::uint8_t, 4>{p[0], p[1], p[2], 255};
        });
    const Picture flipped = transform([&](std::uint32_t x, std::uint32_t y) { return input.At(x, 13 - y); });
    struct Case
    {
        std::uint32_t flags;
        const Picture* expectedSource;
    };
    const ShaderFilterDefinition box = BlurDefinition("orvex_shader_box_blur");
    // Flags 0 expects the colours to be multiplied by alpha. Flags 5 adds the ignore-alpha bit 4
    // to bit 1, flags 9 adds the bottom-up bit 8 to bit 1; in the last case the colours stay
    // unmultiplied, so bit 1 stands for input that is premultiplied already.
    for (const Case& entry : {Case{0, &premultiplied}, Case{5, &opaque}, Case{9, &flipped}})
    {
        SCOPED_TRACE(entry.flags);
        Create(box, ConfigFor(box, 30, 14).Number(u"Strength", 3));
        const Picture output = Frame(input, {1, 0.0, 1, entry.flags});
        // The tolerance is 2 rather than 1 because the premultiplied reference was itself rounded
        // to bytes before being blurred.
        EXPECT_LE(WorstDifference(output, CpuBlur(*entry.expectedSource, 3, false)), 2);
    }
}
