// Every generated effect on the real path: its catalogued definition, the plug-in's
// state and GPU runtime on Mesa's CPU driver with the validation layer on, at 1080p.
#include "foundation/image/PngWriter.h"
#include "tests/shader_filters/support/BodyRendering.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::ShaderFilters::FindShaderFilterDefinition;
using Orvex::ShaderFilters::ImplementedCatalog;
using Orvex::ShaderFilters::ShaderEffectIsInputOnly;
using Orvex::ShaderFilters::ShaderFilterDefinition;
using Orvex::ShaderFilters::ShaderFilterParameter;

namespace
{

// Several expectations further down are written in pixels of this exact size: the pixelation case
// counts on 320 x 180 blocks being 1920 / 320 = 6 pixels wide, and the dead pixel case names pixel
// (959, 539), just above and left of the centre. Another size needs those numbers worked out
// again.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

// Cuts each UTF-16 unit down to one char, so the result is right for ASCII text alone, which is
// what effect ids, parameter ids and numeric defaults have to be here.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The ids of the generated effects, in builder order.
const std::vector<std::u16string>& GeneratedIds()
{
    // Built on the first call and then shared, so the position of an id stays the same for the
    // whole run; CaseName puts that position into the test names.
    static const std::vector<std::u16string> ids = []
    {
        std::vector<ShaderFilterDefinition> definitions;
        Orvex::ShaderFilters::AppendGeneratedShaderEffects(definitions);
        std::vector<std::u16string> result;
        for (const ShaderFilterDefinition& definition : definitions)
        {
            result.push_back(definition.id);
        }
        return result;
    }();
    return ids;
}

// Throws instead of returning null, so callers can use the reference without a check and a
// mistyped id ends the test with the id in its message.
const ShaderFilterDefinition& Catalogued(const std::u16string& id)
{
    const ShaderFilterDefinition* definition = FindShaderFilterDefinition(id.c_str());
    if (definition == nullptr)
    {
        throw std::logic_error("no catalogued definition for " + Narrow(id));
    }
    return *definition;
}

// Compares ids rather than addresses, because the definition asked about may come from another
// list than the one searched here.
bool Implemented(const std::u16string& id)
{
    for (const ShaderFilterDefinition* definition : ImplementedCatalog())
    {
        if (definition->id == id)
        {
            return true;
        }
    }
    return false;
}

// Straight-alpha 1080p fixture: colour bars over the top half; below, a grey ramp
// cut by a hard diagonal edge (half-transparent tint above it) on the left, and a fully
// transparent quarter (colour left in, alpha 0) on the right.
std::array<std::uint8_t, 4> FixtureTexel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    // Bytes run blue, green, red, alpha, so the bars from left to right are white, yellow, cyan,
    // green, magenta, red, blue and black.
    static constexpr std::array<std::array<std::uint8_t, 4>, 8> kBars = {{{255, 255, 255, 255},
                                                                          {0, 255, 255, 255},
                                                                          {255, 255, 0, 255},
                                                                          {0, 255, 0, 255},
                                                                          {255, 0, 255, 255},
                                                                          {0, 0, 255, 255},
                                                                          {255, 0, 0, 255},
                                                                          {0, 0, 0, 255}}};
    if (y < height / 2)
    {
        // Multiplying before dividing keeps the index in 0..7: at width 1920 each bar is 240
        // pixels wide, and the last column gives 1919 * 8 / 1920 = 7.
        return kBars[x * 8 / width];
    }
    if (x >= width / 2)
    {
        // Premultiplying turns this colour into 0, so an effect that passes the colour on without
        // its alpha differs from the expected picture here.
        return {90, 160, 30, 0};
    }
    const std::uint32_t below = y - height / 2;
    // Compares x / (width / 2) with below / (height / 2) by cross-multiplying, which avoids a
    // rounding division. At 1080p and 270 rows below the middle, 540x < 270 * 960 holds for x <
    // 480, so columns 0 to 479 are grey and the rest of the left half is tint. The first row below
    // the middle has no grey at all.
    if (x * (height / 2) < below * (width / 2))
    {
        // Dividing by width / 2 - 1 would bring column 959 to 255, but the diagonal stops the last
        // row at x = 958, so the brightest grey in the 1080p fixture is 958 * 255 / 959 = 254.
        const auto grey = static_cast<std::uint8_t>(x * 255 / (width / 2 - 1));
        return {grey, grey, grey, 255};
    }
    return {40, 200, 120, 128};
}

Picture Fixture(std::uint32_t width, std::uint32_t height)
{
    return MakePicture(width, height,
                       [&](std::uint32_t x, std::uint32_t y) { return FixtureTexel(x, y, width, height); });
}

// The fixture as the effects see it: colours multiplied by alpha.
Picture Premultiplied(const Picture& straight)
{
    // Works on a copy and leaves the alpha bytes alone. The tint {40, 200, 120, 128} becomes {20,
    // 100, 60, 128}.
    Picture result = straight;
    for (std::size_t i = 0; i < result.bgra.size(); i += 4)
    {
        const double alpha = result.bgra[i + 3] / 255.0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            result.bgra[i + c] = UnitByte(result.bgra[i + c] / 255.0 * alpha);
        }
    }
    return result;
}

// The test's timing: 1.25 s, frame 37, audio at 0.5 and 0.25, straight-alpha input.
FrameTiming Timing(std::uint64_t frameIndex = 37, double seconds = 1.25, std::uint64_t sequence = 1)
{
    // The spotlight and gradient formulas below have 1.25 seconds written into them, so the
    // default time and those formulas must change together.
    FrameTiming timing;
    timing.frameIndex = frameIndex;
    timing.timeSeconds = seconds;
    timing.sourceSequence = sequence;
    timing.inputFlags = 0;
    timing.audioLevels = {0.5F, 0.25F};
    return timing;
}

// Shared base of the suites here. A test asks Config for the settings of a definition and either
// hands them to Draw or calls Create and then Frame itself; the frame that comes back is
// premultiplied, so expectations are premultiplied as well. The aliases used with TEST_F are this
// same class under other suite names.
class GeneratedEffectTest : public BodyRenderTest
{
protected:
    // A 256 x 256 picture (hue ramp across, alpha ramp down) written as PNG for the
    // effects' picture rows.
    std::u16string PicturePath()
    {
        // The folder belongs to the fixture object, which gtest builds anew for each test, so a
        // test that goes through many effects writes the file once and then reuses it. A failed
        // write marks the test as failed, but the path is still returned.
        const std::filesystem::path path = folder_.Path() / "picture.png";
        if (!std::filesystem::exists(path))
        {
            const Picture picture =
                MakePicture(256, 256,
                            [](std::uint32_t x, std::uint32_t y)
                            {
                                // Hue runs over 0..6 across the picture and each channel reads it
                                // with its own offset. At x = 0 the red channel gives |0 - 3| - 1
                                // = 2, clamped to 1, while green and blue give 0, so the left edge
                                // is red; at x = 128 the hue is 3 and the result is cyan.
                                const double hue = x / 256.0 * 6.0;
                                const auto channel = [&](double offset)
                                {
                                    const double d = std::fmod(hue + offset, 6.0);
                                    return UnitByte(std::clamp(std::abs(d - 3.0) - 1.0, 0.0, 1.0));
                                };
                                // Blue, green and red in byte order, then the row number as alpha:
                                // 0 in the top row and 255 in the bottom one.
                                return std::array<std::uint8_t, 4>{channel(2.0), channel(4.0), channel(0.0),
                                                                   static_cast<std::uint8_t>(y)};
                            });
            const auto written = Orvex::Native::Core::Image::WriteBgra8Atomically(
                path, std::as_bytes(std::span(picture.bgra)), 256, 256, 256 * 4);
            EXPECT_TRUE(written.succeeded);
        }
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }

    // The configuration of `definition` at its defaults, with `values` (texts, read by
    // the parameter's kind) over them; picture rows get the test picture when `pictures`.
    ConfigBuilder Config(const ShaderFilterDefinition& definition, std::uint32_t width, std::uint32_t height,
                         const std::vector<std::pair<const char*, const char*>>& values, bool pictures)
    {
        // Rows that get neither a picture nor a value are not touched. Pictures are set before the
        // values, so a text given for a picture row comes second.
        ConfigBuilder config(definition.id, width, height);
        for (const ShaderFilterParameter& parameter : definition.parameters)
        {
            if (pictures && parameter.kind == Orvex::ShaderFilters::kKindImageFile)
            {
                config.Text(parameter.id, PicturePath());
            }
        }
        for (const auto& [id, text] : values)
        {
            const std::u16string wide(id, id + std::strlen(id));
            const ShaderFilterParameter* found = nullptr;
            for (const ShaderFilterParameter& parameter : definition.parameters)
            {
                // Keeps a pointer into the definition's own parameter list, which has to stay as
                // it is until the value has been written.
                found = parameter.id == wide ? &parameter : found;
            }
            if (found == nullptr)
            {
                // Records a failure but carries on, so the remaining values still reach the
                // configuration and further wrong names are reported in the same run.
                ADD_FAILURE() << Narrow(definition.id) << " has no parameter " << id;
                continue;
            }
            const std::string value(text);
            if (found->kind == Orvex::ShaderFilters::kKindBoolean)
            {
                // The exact text "true" switches the row on; any other text, \"1\" included,
                // switches it off.
                config.Flag(wide, value == "true");
            }
            else if (found->kind == Orvex::ShaderFilters::kKindNumber || found->kind == Orvex::ShaderFilters::kKindEnum)
            {
                // An enum row takes its choice as a number too. std::stod throws on text that does
                // not start with a number, which ends the test.
                config.Number(wide, std::stod(value));
            }
            else
            {
                config.Text(wide, std::u16string(value.begin(), value.end()));
            }
        }
        return config;
    }

    // Creates the instance and draws the fixture; motion blur draws two frames so its
    // history is read.
    Picture Draw(const ShaderFilterDefinition& definition, ConfigBuilder config, const Picture& input)
    {
        Create(definition, config);
        if (definition.id == u"orvex_shader_motion_blur")
        {
            // The earlier frame is number 36, a sixtieth of a second before frame 37, with a lower
            // source sequence. Both frames draw the same input, so a history mixed into the second
            // one still has to give that input back in the neutral test.
            Frame(input, Timing(36, 1.25 - 1.0 / 60.0, 1));
        }
        // The sequence is 2 for all effects, which makes this frame a new source picture after the
        // motion blur's first one.
        return Frame(input, Timing(37, 1.25, 2));
    }

    Orvex::Tests::TemporaryFolder folder_;
};

// gtest accepts letters, digits and underscores in these names and needs each to be unique. The
// appended index keeps two ids apart that become equal once their other characters are replaced.
std::string CaseName(const ::testing::TestParamInfo<std::u16string>& info)
{
    std::string name = Narrow(info.param);
    if (name.rfind("orvex_shader_", 0) == 0)
    {
        // 13 is the length of \"orvex_shader_\", so orvex_shader_add at index 0 is named add_0.
        // The number must follow the prefix if that changes.
        name = name.substr(13);
    }
    for (char& c : name)
    {
        // std::isalnum is undefined for negative values, which a plain char can hold, hence the
        // cast.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + "_" + std::to_string(info.index);
}

} // namespace

// TEST_P needs WithParamInterface for GetParam, so this suite is a class of its own and not an
// alias like the others.
class GeneratedEffectRendering : public GeneratedEffectTest, public ::testing::WithParamInterface<std::u16string>
{
};

TEST(GeneratedEffectCatalogue, EveryGeneratedEffectIsOffered)
{
    // Pins the number of generated effects, so adding or removing one means changing it here. It
    // also stops an empty list from passing the loop below without a single check.
    ASSERT_EQ(GeneratedIds().size(), 158U);
    for (const std::u16string& id : GeneratedIds())
    {
        EXPECT_TRUE(Implemented(id)) << Narrow(id);
    }
}

TEST_P(GeneratedEffectRendering, RendersOneFullHdFrameAtItsDefaults)
{
    const ShaderFilterDefinition& definition = Catalogued(GetParam());
    ASSERT_TRUE(Implemented(definition.id));
    // Static, so the fixture is computed once and shared by the cases of this suite that run in
    // one process; it is const because all of them read it.
    static const Picture input = Fixture(kWidth, kHeight);
    // The clock covers building the configuration, with the PNG if a picture row asks for it,
    // creating the instance and drawing. The figure is printed and has no limit to meet.
    const auto started = std::chrono::steady_clock::now();
    const Picture output = Draw(definition, Config(definition, kWidth, kHeight, {}, true), input);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The size is checked against the instance's own output size, not against 1920 x 1080, which
    // leaves room for an effect that changes the size. No pixel is compared here.
    ASSERT_GT(state_.outputWidth, 0U);
    ASSERT_GT(state_.outputHeight, 0U);
    EXPECT_EQ(output.bgra.size(), std::size_t(state_.outputWidth) * state_.outputHeight * 4);
    std::printf("%s: %.1f ms\n", Narrow(definition.id).c_str(), ms);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GeneratedEffectRendering, ::testing::ValuesIn(GeneratedIds()), CaseName);

using GeneratedEffectNeutral = GeneratedEffectTest;

// Each entry sets its effect so that nothing should change. An empty value list means the
// catalogued defaults are neutral already; the others name the rows that have to move, such as a
// strength of 0, a gamma of 1 or a grid of one column and one row.
TEST_F(GeneratedEffectNeutral, NeutralSettingsGiveThePremultipliedInputBack)
{
    struct Case
    {
        const char* effect;
        std::vector<std::pair<const char*, const char*>> values;
        // Set for the dynamic mask alone. The add effect stays without a picture on purpose of its
        // formula: its second term is then zero, while a bound picture would brighten the result.
        bool pictures = false;
        // Largest difference allowed in a channel, in byte steps; 1 leaves room for the rounding
        // of the premultiplied colours.
        int tolerance = 1;
    };
    const std::vector<Case> cases = {
        {"orvex_shader_density_sat_hue", {}},
        {"orvex_shader_dynamic_mask", {}, true},
        {"orvex_shader_corner_pin_bilinear", {}},
        {"orvex_shader_flip", {}},
        {"orvex_shader_gaussian_blur", {}},
        {"orvex_shader_motion_blur", {}},
        {"orvex_shader_opacity", {}},
        {"orvex_shader_hsl_hsv_saturation", {}},
        {"orvex_shader_zoom", {}},
        {"orvex_shader_border", {}},
        {"orvex_shader_aspect_ratio", {}},
        {"orvex_shader_corner_pin_perspective", {{"Antialias_Edges", "false"}}},
        {"orvex_shader_darken", {{"Opacity_Percentage", "0"}}},
        {"orvex_shader_curve", {{"strength", "0"}}},
        {"orvex_shader_crt_curvature", {{"strength", "0"}, {"feathering", "0"}}},
        {"orvex_shader_doodle", {{"Doodle_Scale_Percent", "0"}}},
        {"orvex_shader_gamma_correction", {{"Red", "1"}, {"Green", "1"}, {"Blue", "1"}}},
        {"orvex_shader_rgbvisibility",
         {{"Red", "1"},
          {"Green", "1"},
          {"Blue", "1"},
          {"RedVisibility", "1"},
          {"GreenVisibility", "1"},
          {"BlueVisibility", "1"}}},
        {"orvex_shader_noise", {{"noiseLevel", "0"}}},
        {"orvex_shader_rgb_split",
         {{"redx", "0"}, {"redy", "0"}, {"greenx", "0"}, {"greeny", "0"}, {"bluex", "0"}, {"bluey", "0"}}},
        {"orvex_shader_repeat_grid_center_crop", {{"columns", "1"}, {"rows", "1"}}},
        {"orvex_shader_fisheye", {{"power", "1"}}},
        {"orvex_shader_swirl", {{"radius", "0"}}},
        {"orvex_shader_zoom_blur", {{"magnitude", "0"}}},
        {"orvex_shader_intensity_scope", {{"blend", "0"}}},
        {"orvex_shader_glitch", {{"AMT", "0"}}},
        {"orvex_shader_scan_line", {{"floor", "100"}, {"shift", "false"}, {"boost", "false"}}},
        {"orvex_shader_color_grade_filter", {{"lut_amount_percent", "0"}}},
        {"orvex_shader_add", {}},
        {"orvex_shader_digital_rain", {}},
    };
    const Picture input = Fixture(kWidth, kHeight);
    const Picture expected = Premultiplied(input);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.effect);
        const std::string id(entry.effect);
        const ShaderFilterDefinition& definition = Catalogued(std::u16string(id.begin(), id.end()));
        const Picture output =
            Draw(definition, Config(definition, kWidth, kHeight, entry.values, entry.pictures), input);
        // A wrong size ends the whole test, the remaining entries included, because the comparison
        // below needs pictures of equal size. A wrong pixel is recorded and the loop goes on.
        ASSERT_EQ(output.width, kWidth);
        ASSERT_EQ(output.height, kHeight);
        EXPECT_LE(WorstDifference(output, expected), entry.tolerance);
    }
}

using GeneratedEffectInputOnly = GeneratedEffectTest;

// Backs up the classification with pixels: an effect classed as depending on its input alone is
// drawn twice from the same input at different frame numbers, times and source sequences, and the
// two results have to agree.
TEST_F(GeneratedEffectInputOnly, InputOnlyEffectsDrawTheSamePictureAtAnyTime)
{
    const Picture input = Fixture(320, 180);
    std::size_t checked = 0;
    for (const std::u16string& id : GeneratedIds())
    {
        const ShaderFilterDefinition& definition = Catalogued(id);
        if (!Implemented(id))
        {
            continue;
        }
        if (id == u"orvex_shader_motion_blur")
        {
            // Motion blur reads earlier frames, so its output follows from more than the current
            // input and it must not be classed as input-only.
            EXPECT_FALSE(ShaderEffectIsInputOnly(definition));
        }
        if (!ShaderEffectIsInputOnly(definition))
        {
            continue;
        }
        SCOPED_TRACE(Narrow(id));
        ++checked;
        Create(definition, Config(definition, 320, 180, {}, true));
        const Picture first = Frame(input, Timing(37, 1.25, 1));
        // Drawn by the same instance without another Create, so anything carried over from the
        // first frame would show as well as a use of the time.
        const Picture second = Frame(input, Timing(400, 13.7, 9));
        // Zero and not 1: both frames go through the same computation with the same input, so no
        // rounding difference is allowed for.
        EXPECT_EQ(WorstDifference(first, second), 0);
    }
    // Fails if the loop skipped every effect, in which case nothing above would have been
    // compared.
    EXPECT_GT(checked, 0U);
}

namespace
{

// Premultiplied red, green, blue, alpha in 0..1.
using Unit = std::array<double, 4>;

// Smooth step from 0 at e0 to 1 at e1. The edges may be given in falling order: Smooth(1.0, 0.7,
// 0.85) has t = -0.15 / -0.3 = 0.5 and gives 0.5, with 1 at 0.7 and 0 at 1.0. The edges must
// differ, since their distance is the divisor.
double Smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Near zero alpha the colour cannot be recovered by dividing, so it counts as black. This is what
// formulas working on straight colour see in the transparent quarter.
std::array<double, 3> StraightOf(const Unit& c)
{
    return c[3] <= 0.000001 ? std::array<double, 3>{0, 0, 0}
                            : std::array<double, 3>{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

// Clamps the colour before multiplying, so no channel can end up above alpha even when a formula
// overshoots 1.
Unit PremultipliedOf(const std::array<double, 3>& rgb, double alpha)
{
    const double a = std::clamp(alpha, 0.0, 1.0);
    return {std::clamp(rgb[0], 0.0, 1.0) * a, std::clamp(rgb[1], 0.0, 1.0) * a, std::clamp(rgb[2], 0.0, 1.0) * a, a};
}

} // namespace

using GeneratedEffectReference = GeneratedEffectTest;

// Pointwise effects with their catalogued definitions against their formulas, over a
// 64 x 64 window at the centre (where bars, ramp, edge and the transparent quarter meet)
// and one at the bottom-left corner.
TEST_F(GeneratedEffectReference, PointwiseEffectsMatchTheirFormulasAtTheCentreAndACorner)
{
    // The formula receives and returns premultiplied red, green, blue, alpha, while pictures store
    // blue first; the comparison loop swaps the order on both sides.
    struct Case
    {
        const char* effect;
        std::vector<std::pair<const char*, const char*>> values;
        std::function<Unit(const Unit&)> expected;
    };
    const std::vector<Case> cases = {
        {"orvex_shader_bt601tobt709",
         {},
         [](const Unit& c)
         {
             // Each row adds up to 1, so greys and white pass unchanged. Pure red becomes (1.0864,
             // 0.0965, -0.0141), which PremultipliedOf clamps to (1, 0.0965, 0).
             constexpr double m[3][3] = {
                 {1.0864, -0.0723, -0.0141}, {0.0965, 0.8451, 0.0584}, {-0.0141, -0.0277, 1.0418}};
             const auto rgb = StraightOf(c);
             std::array<double, 3> out{};
             for (int i = 0; i < 3; ++i)
             {
                 out[i] = m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2];
             }
             return PremultipliedOf(out, c[3]);
         }},
        {"orvex_shader_thermal",
         {{"strength", "100"}},
         [](const Unit& c)
         {
             const auto rgb = StraightOf(c);
             const double value = rgb[0] * 0.29 + rgb[1] * 0.60 + rgb[2] * 0.11;
             double red = Smooth(0.5, 0.8, value);
             // Darkens the hottest end: white has value 1, so red falls to (1.1 - 1) * 5 = 0.5
             // while green and blue are 0. Just above the threshold the factor is about 1.33, and
             // the later clamp holds the result at 1.
             if (value >= 0.8333)
             {
                 red *= (1.1 - value) * 5;
             }
             // Green rises up to 0.6 and then follows the falling curve, which stays at 1 until
             // 0.7 and reaches 0 at 1. At 0.6 it steps from about 0.94 to 1, so the choice of >
             // matters for values right there.
             const double green = value > 0.6 ? Smooth(1.0, 0.7, value) : Smooth(0.0, 0.7, value);
             double blue = Smooth(1.0, 0.0, value);
             // Fades blue out towards black: at value 0 the curve gives 1 but the factor is 0, so
             // black stays black.
             if (value <= 0.3333)
             {
                 blue *= value / 0.3;
             }
             return PremultipliedOf({red, green, blue}, c[3]);
         }},
        {"orvex_shader_opacity",
         {{"Opacity", "50"}},
         [](const Unit& c) {
             // The colour is premultiplied, so all four channels shrink together; scaling alpha
             // alone would leave colours brighter than their alpha allows.
             return Unit{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, c[3] * 0.5};
         }},
        {"orvex_shader_darken",
         {{"Opacity_Percentage", "80"}, {"Fill_Percentage", "50"}},
         [](const Unit& c) {
             // The factor is 1 - 0.8 * 0.5 = 0.6 and applies to the colour, while alpha stays as
             // it was.
             return Unit{c[0] * 0.6, c[1] * 0.6, c[2] * 0.6, c[3]};
         }},
        {"orvex_shader_gamma_correction",
         {{"Red", "2"}, {"Green", "0.5"}, {"Blue", "1"}},
         [](const Unit& c)
         {
             const auto rgb = StraightOf(c);
             // The exponent is one over the setting, applied to straight colour: 2 gives a square
             // root, 0.5 gives a square and 1 leaves blue alone.
             return PremultipliedOf({std::pow(rgb[0], 0.5), std::pow(rgb[1], 2.0), rgb[2]}, c[3]);
         }},
    };
    const Picture input = Fixture(kWidth, kHeight);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.effect);
        const std::string id(entry.effect);
        const ShaderFilterDefinition& definition = Catalogued(std::u16string(id.begin(), id.end()));
        const Picture output = Draw(definition, Config(definition, kWidth, kHeight, entry.values, false), input);
        ASSERT_EQ(output.width, kWidth);
        ASSERT_EQ(output.height, kHeight);
        int worst = 0;
        // Columns 928 to 991 with rows 508 to 571, then columns 0 to 63 with rows 1016 to 1079.
        // The 0U keeps both pairs of the same type, without which the braced list would not
        // compile.
        for (const auto& [left, top] : {std::pair{kWidth / 2 - 32, kHeight / 2 - 32}, std::pair{0U, kHeight - 64}})
        {
            for (std::uint32_t y = top; y < top + 64; ++y)
            {
                for (std::uint32_t x = left; x < left + 64; ++x)
                {
                    // The effect multiplies the straight input by alpha before it reads it.
                    const auto in = input.At(x, y);
                    const double alpha = in[3] / 255.0;
                    // Passed on in doubles without rounding to bytes in between, so a formula that
                    // divides by alpha gets the straight colour back precisely.
                    const Unit want =
                        entry.expected({in[2] / 255.0 * alpha, in[1] / 255.0 * alpha, in[0] / 255.0 * alpha, alpha});
                    const auto got = output.At(x, y);
                    // Position in the picture's bytes for each channel of a formula: red is byte
                    // 2, green 1, blue 0 and alpha 3.
                    const int order[4] = {2, 1, 0, 3};
                    for (int i = 0; i < 4; ++i)
                    {
                        worst = std::max(worst, std::abs(int(got[order[i]]) - int(UnitByte(want[i]))));
                    }
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// The split at its defaults reads red two texels to the right and blue two to the left
// (transparent outside the picture), green and alpha in place: exact texel offsets, so
// the windows at the centre and at the left edge compare byte for byte within rounding.
TEST_F(GeneratedEffectReference, TheRgbSplitShiftsRedAndBlueByItsOffsets)
{
    const Picture input = Fixture(kWidth, kHeight);
    const Picture premultiplied = Premultiplied(input);
    const ShaderFilterDefinition& definition = Catalogued(u"orvex_shader_rgb_split");
    const Picture output = Draw(definition, Config(definition, kWidth, kHeight, {}, false), input);
    ASSERT_EQ(output.width, kWidth);
    ASSERT_EQ(output.height, kHeight);
    // Reads the premultiplied input at whole texels, so no filtering is needed. Just x is tested
    // against the picture, because the rows never move.
    const auto at = [&](std::int64_t x, std::int64_t y)
    {
        return x < 0 || x >= std::int64_t(kWidth) ? std::array<std::uint8_t, 4>{0, 0, 0, 0}
                                                  : premultiplied.At(std::uint32_t(x), std::uint32_t(y));
    };
    int worst = 0;
    for (const auto& [left, top] : {std::pair{kWidth / 2 - 32, kHeight / 2 - 32}, std::pair{0U, kHeight - 64}})
    {
        for (std::uint32_t y = top; y < top + 64; ++y)
        {
            for (std::uint32_t x = left; x < left + 64; ++x)
            {
                // In byte order, so the first entry is blue. x - 2 is computed in 32 unsigned
                // bits: at x = 0 it wraps to 4294967294, and it is the upper bound in the lambda,
                // not the test for x < 0, that makes it transparent.
                const std::array<std::uint8_t, 4> want = {at(x - 2, y)[0], at(x, y)[1], at(x + 2, y)[2], at(x, y)[3]};
                const auto got = output.At(x, y);
                for (int i = 0; i < 4; ++i)
                {
                    worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
                }
            }
        }
    }
    EXPECT_LE(worst, 1);
}

namespace
{

// What a body reads, computed on the CPU: the fixture through SampleInput (the straight
// texels filtered bilinearly, clamped at the edges, premultiplied after filtering,
// transparent outside the picture) and a bound picture through SampleAuxiliary (its
// texels filtered as they are). Positions are in pixels of the picture read.
class Reads
{
public:
    // Keeps a reference and a pointer and copies neither picture, so both must outlive the object.
    // A null auxiliary stands for no bound picture and reads as zero.
    Reads(const Picture& input, const Picture* auxiliary) : input_(input), auxiliary_(auxiliary) {}

    Unit Input(double x, double y) const
    {
        // The border itself counts as inside: x = 0 still reads the first column, while the centre
        // of the texel left of it, at -0.5, is transparent.
        if (x < 0 || y < 0 || x > input_.width || y > input_.height)
        {
            return {0, 0, 0, 0};
        }
        // The order of filtering and premultiplying shows at alpha edges. Halfway between opaque
        // white and the transparent texel {90, 160, 30, 0}, green is (1 + 0.627) / 2 * 0.5 =
        // 0.407; premultiplying first would give 0.5.
        const Unit straight = Filtered(input_, x, y);
        return {straight[0] * straight[3], straight[1] * straight[3], straight[2] * straight[3], straight[3]};
    }

    // SampleInput at the centre of texel (x, y) moved by (dx, dy) pixels.
    Unit At(double x, double y, double dx = 0, double dy = 0) const { return Input(x + 0.5 + dx, y + 0.5 + dy); }

    // SampleAuxiliary(0, uv) of output texel (x, y) of an input-sized output.
    Unit Auxiliary(double x, double y) const
    {
        // Stretches the bound picture over the whole output, whatever its own size. For a picture
        // 256 wide, output column 959 reads position 959.5 / 1920 * 256 = 127.93. The colours are
        // not multiplied by alpha here.
        return auxiliary_ == nullptr ? Unit{0, 0, 0, 0}
                                     : Filtered(*auxiliary_, (x + 0.5) / input_.width * auxiliary_->width,
                                                (y + 0.5) / input_.height * auxiliary_->height);
    }

    std::uint32_t Width() const { return input_.width; }
    std::uint32_t Height() const { return input_.height; }

private:
    // Repeats the edge texel for positions outside, so the filter can ask for column -1 or for one
    // past the end, and returns red first.
    static Unit Texel(const Picture& picture, std::int64_t x, std::int64_t y)
    {
        const auto at = picture.At(static_cast<std::uint32_t>(std::clamp<std::int64_t>(x, 0, picture.width - 1)),
                                   static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, picture.height - 1)));
        return {at[2] / 255.0, at[1] / 255.0, at[0] / 255.0, at[3] / 255.0};
    }

    static Unit Filtered(const Picture& picture, double x, double y)
    {
        // Texel centres lie at half positions: 3.5 gives fx = 3 and reads texel 3 alone, while 4.0
        // gives fx = 3.5 and mixes texels 3 and 4 equally.
        const double fx = x - 0.5;
        const double fy = y - 0.5;
        // Rounds down rather than towards zero, so -0.25 becomes texel -1 with weight 0.75 for
        // texel 0. A plain cast would give texel 0 and a negative weight.
        const auto left = static_cast<std::int64_t>(std::floor(fx));
        const auto top = static_cast<std::int64_t>(std::floor(fy));
        const double ax = fx - left;
        const double ay = fy - top;
        Unit result{};
        for (int i = 0; i < 4; ++i)
        {
            const double upper = Texel(picture, left, top)[i] * (1 - ax) + Texel(picture, left + 1, top)[i] * ax;
            const double lower =
                Texel(picture, left, top + 1)[i] * (1 - ax) + Texel(picture, left + 1, top + 1)[i] * ax;
            result[i] = upper * (1 - ay) + lower * ay;
        }
        return result;
    }

    const Picture& input_;
    const Picture* auxiliary_;
};

Unit Scaled(const Unit& c, double factor)
{
    return {c[0] * factor, c[1] * factor, c[2] * factor, c[3] * factor};
}

Unit Sum(const Unit& a, const Unit& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

// Taken from the straight colour, so a half-transparent texel is as bright as an opaque one of the
// same colour, and a fully transparent one counts as black.
double Luma601(const Unit& c)
{
    const auto rgb = StraightOf(c);
    return 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
}

// Accepts any hue, since removing the whole part wraps it into 0..1. At hue 0 red gives |0 - 3| -
// 1 = 2, clamped to 1, while green and blue come out at 0 or within rounding of it.
std::array<double, 3> HueRgb(double hue)
{
    std::array<double, 3> rgb{};
    const double offsets[3] = {0.0, 0.666666667, 0.333333333};
    for (int i = 0; i < 3; ++i)
    {
        const double shifted = hue + offsets[i] - std::floor(hue + offsets[i]);
        rgb[i] = std::clamp(std::abs(shifted * 6.0 - 3.0) - 1.0, 0.0, 1.0);
    }
    return rgb;
}

// Hue, saturation and value, each in 0..1. A grey has no hue and gets 0, and black also gets
// saturation 0, so neither divides by zero.
std::array<double, 3> Hsv(const std::array<double, 3>& rgb)
{
    const double maximum = std::max({rgb[0], rgb[1], rgb[2]});
    const double chroma = maximum - std::min({rgb[0], rgb[1], rgb[2]});
    double hue = 0;
    if (chroma > 0.000001)
    {
        if (maximum == rgb[0])
        {
            hue = (rgb[1] - rgb[2]) / chroma / 6.0;
            // Between red and magenta the quotient is negative and wraps to the upper end: (1, 0,
            // 0.5) gives -0.083, which becomes 0.917.
            hue -= std::floor(hue);
        }
        else if (maximum == rgb[1])
        {
            hue = ((rgb[2] - rgb[0]) / chroma + 2.0) / 6.0;
        }
        else
        {
            hue = ((rgb[0] - rgb[1]) / chroma + 4.0) / 6.0;
        }
    }
    return {hue, maximum > 0.000001 ? chroma / maximum : 0.0, maximum};
}

// The advanced Gaussian: `directions` spokes of `quality` rings out to `size` pixels,
// ring q weighed exp(-2q^2/quality^2), the centre 1.
std::function<Unit(const Reads&, std::uint32_t, std::uint32_t)> RingBlur(int directions, int quality, double size)
{
    // Captures by value, because the returned function is stored in the case table and runs long
    // after this call has ended.
    return [=](const Reads& in, std::uint32_t x, std::uint32_t y)
    {
        Unit sum = in.At(x, y);
        double total = 1;
        for (int d = 0; d < directions; ++d)
        {
            // The half step keeps the spokes off the horizontal axis: with 16 directions the first
            // lies at 11.25 degrees and the next at 33.75.
            const double theta = 6.28318530718 * (d + 0.5) / directions;
            for (int q = 1; q <= quality; ++q)
            {
                // The division is in doubles because -2.0 starts the product. With quality 4 the
                // rings weigh 0.88, 0.61, 0.32 and 0.14 from the inside out.
                const double w = std::exp(-2.0 * q * q / (quality * quality));
                const double radius = size * q / quality;
                sum = Sum(sum, Scaled(in.At(x, y, std::cos(theta) * radius, std::sin(theta) * radius), w));
                total += w;
            }
        }
        // Dividing by the sum of the weights leaves an even area unchanged. Taps outside the
        // picture add nothing to the sum but still count in the total, so the result fades near
        // the border.
        return Scaled(sum, 1 / total);
    };
}

// The worst channel difference between the output and `expected` (premultiplied red,
// green, blue, alpha of output texel x, y) over a 64 x 64 window at the centre, where
// bars, ramp, edge, tint and the transparent quarter meet, and one at the bottom-left
// corner.
int WorstInWindows(const Picture& output, const std::function<Unit(std::uint32_t, std::uint32_t)>& expected)
{
    // Needs an output of at least 64 pixels in both directions, since the unsigned window
    // positions would wrap below that. Callers check the size first.
    int worst = 0;
    for (const auto& [left, top] :
         {std::pair{output.width / 2 - 32, output.height / 2 - 32}, std::pair{0U, output.height - 64}})
    {
        for (std::uint32_t y = top; y < top + 64; ++y)
        {
            for (std::uint32_t x = left; x < left + 64; ++x)
            {
                const Unit want = expected(x, y);
                const auto got = output.At(x, y);
                const int order[4] = {2, 1, 0, 3};
                for (int i = 0; i < 4; ++i)
                {
                    worst = std::max(worst, std::abs(int(got[order[i]]) - int(UnitByte(want[i]))));
                }
            }
        }
    }
    return worst;
}

} // namespace

// Effects that read around the pixel or a bound picture, with their catalogued
// definitions, against the formulas of their bodies over the two windows. Taps on texel
// centres compare within rounding; taps between texels within 2, the driver's filter
// weights having 8 bits.
TEST_F(GeneratedEffectReference, NeighbourhoodAndPictureEffectsMatchTheirFormulas)
{
    // A map that moves every pixel 3 right and 2 up (red 1, green 0) at alpha 0.8.
    const Picture shift = SolidPicture(4, 4, {0, 0, 255, 204});
    // Each channel varies, alpha included, which falls from 255 in the top row to 128 in the
    // bottom one, so a mirrored picture or swapped red and blue would change the result.
    const Picture hues = MakePicture(256, 256,
                                     [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 4>
                                     {
                                         return {static_cast<std::uint8_t>(255 - x), static_cast<std::uint8_t>(y),
                                                 static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - y / 2)};
                                     });
    // pictureId and picture go together: the id names the row that the picture is bound to, and
    // the same picture serves the formula through Reads. The pointers refer to the local pictures
    // above, which must live as long as the table.
    struct Case
    {
        const char* effect;
        std::vector<std::pair<const char*, const char*>> values;
        std::function<Unit(const Reads&, std::uint32_t, std::uint32_t)> expected;
        int tolerance = 1;
        const char* pictureId = nullptr;
        const Picture* picture = nullptr;
    };
    const std::vector<Case> cases = {
        // 16 directions of 4 rings, 2 pixels apart, weighed exp(-2q^2/16), the centre 1;
        // and with other counts, which the program compiles in (too many taps to unroll whole).
        {"orvex_shader_gaussian_blur_advanced", {}, RingBlur(16, 4, 8), 2},
        {"orvex_shader_gaussian_blur_advanced",
         {{"Directions", "20"}, {"Quality", "5"}, {"Size", "4.5"}},
         RingBlur(20, 5, 4.5),
         2},
        // Along the pixel diagonal both ways, weighed exp(-i^2/8).
        {"orvex_shader_gaussian_blur",
         {{"u_radius", "4"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             Unit sum = in.At(x, y);
             double total = 1;
             for (int i = 1; i <= 4; ++i)
             {
                 // The weights on one side are 0.88, 0.61, 0.32 and 0.14, so the total is about
                 // 4.9. The offsets are whole pixels, which puts each tap on a texel centre and
                 // lets the case keep a tolerance of 1.
                 const double w = std::exp(-i * i / 8.0);
                 sum = Sum(sum, Scaled(Sum(in.At(x, y, i, i), in.At(x, y, -i, -i)), w));
                 total += 2 * w;
             }
             return Scaled(sum, 1 / total);
         }},
        // Opaque black behind the picture, where the picture 5 pixels up and left is.
        {"orvex_shader_drop_shadow",
         {{"shadow_blur_size", "0"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const Unit source = in.At(x, y);
             const double shadow = in.At(x, y, -5, -5)[3];
             // The picture lies over its shadow, so the shadow adds alpha just where the picture
             // lets it through and black adds no colour. Inside the tint, with alpha 0.502, the
             // sum is 0.502 + 0.502 * 0.498 = 0.752.
             return Sum(source, Unit{0, 0, 0, shadow * (1 - source[3])});
         }},
        // A bilateral filter over 13 x 13 pixels.
        {"orvex_shader_smart_denoise",
         {},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const Unit centre = in.At(x, y);
             const auto centreColour = StraightOf(centre);
             Unit sum{};
             double total = 0;
             for (int dy = -6; dy <= 6; ++dy)
             {
                 for (int dx = -6; dx <= 6; ++dx)
                 {
                     // Falls with distance from the centre: a corner tap at (6, 6) weighs exp(-72
                     // / 98) = 0.48.
                     const double spatial = std::exp(-(dx * dx + dy * dy) / (2.0 * 7 * 7));
                     const Unit c = in.At(x, y, dx, dy);
                     const auto colour = StraightOf(c);
                     const double delta = std::hypot(colour[0] - centreColour[0], colour[1] - centreColour[1],
                                                     colour[2] - centreColour[2]);
                     // Colours that differ weigh less. An equal colour keeps its full spatial
                     // weight, while black against white has a squared distance of 3 and is scaled
                     // by exp(-3 / 3.42) = 0.42. The comparison uses straight colours, but the sum
                     // is taken over premultiplied ones.
                     const double w = spatial * std::exp(-delta * delta / (2.0 * 3 * 3 * 0.19));
                     sum = Sum(sum, Scaled(c, w));
                     total += w;
                 }
             }
             // The centre tap has weight 1, so the total is at least 1 in this formula and the
             // lower bound never comes into play.
             return Scaled(sum, 1 / std::max(total, 0.0001));
         }},
        // 320 x 180 blocks of 6 pixels, each the picture at its centre (between four texels).
        {"orvex_shader_pixelation_target",
         {},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         { return in.Input(std::floor((x + 0.5) / 6) * 6 + 3, std::floor((y + 0.5) / 6) * 6 + 3); }},
        // The left half in the fill colour, shaped by the picture's alpha; the rest clear.
        {"orvex_shader_fill_color_linear",
         {{"Fill", "0.5"},
          {"Fill_Color_x", "1"},
          {"Fill_Color_y", "0.5"},
          {"Fill_Color_z", "0.25"},
          {"Fill_Color_w", "0.8"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             // Column 959 has its centre at 0.4997 and is filled, column 960 is not, so the edge
             // of the fill runs through the middle of the centre window.
             const double mask = (x + 0.5) / in.Width() <= 0.5 ? 1 : 0;
             const double alpha = in.At(x, y)[3] * 0.8 * mask;
             return Unit{alpha, 0.5 * alpha, 0.25 * alpha, alpha};
         }},
        // The dead pixel where bars, ramp and the transparent quarter meet becomes the mean
        // of its four diagonal neighbours.
        {"orvex_shader_dead_pixel_fixer",
         {{"Dead_Pixel_X", "959"}, {"Dead_Pixel_Y", "539"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             if (x != 959 || y != 539)
             {
                 return in.At(x, y);
             }
             // The four neighbours are the green bar, the magenta bar, the tint and a transparent
             // texel, so the expected alpha is (1 + 1 + 0.502 + 0) / 4 = 0.626. The average is
             // taken over premultiplied colours.
             return Scaled(
                 Sum(Sum(in.At(x, y, -1, -1), in.At(x, y, 1, -1)), Sum(in.At(x, y, -1, 1), in.At(x, y, 1, 1))), 0.25);
         }},
        // Sobel on Rec. 601 luma; edges keep the picture's colour (white times it),
        // the rest is clear.
        {"orvex_shader_edge_detection",
         {{"edge_multiply", "true"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const auto l = [&](int dx, int dy) { return Luma601(in.At(x, y, dx, dy)); };
             // Right column minus left column, with the middle row counted twice; the next line
             // does the same for rows. A vertical edge with a luma step of s gives gx = 4s.
             const double gx = (l(1, -1) - l(-1, -1)) + 2 * (l(1, 0) - l(-1, 0)) + (l(1, 1) - l(-1, 1));
             const double gy = (l(-1, 1) - l(-1, -1)) + 2 * (l(0, 1) - l(0, -1)) + (l(1, 1) - l(1, -1));
             // The threshold applies to the squared length, so a straight edge needs a luma step
             // of more than about 0.056, as 16 * 0.056 * 0.056 is 0.05.
             return gx * gx + gy * gy > 0.05 ? in.At(x, y) : Unit{0, 0, 0, 0};
         }},
        // Hue to 5 steps and value to 2, alpha to 2 steps too.
        {"orvex_shader_cartoon",
         {},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const Unit source = in.At(x, y);
             auto [h, s, v] = Hsv(StraightOf(source));
             // Adding a half and rounding down picks the nearest step. Yellow at 0.167 goes to
             // 0.2, and a hue of 0.95 goes to 1.0, which HueRgb wraps back to red.
             h = std::floor(h * 5 + 0.5) / 5;
             v = std::floor(v * 2 + 0.5) / 2;
             const auto hue = HueRgb(h);
             const std::array<double, 3> rgb = {((hue[0] - 1) * s + 1) * v, ((hue[1] - 1) * s + 1) * v,
                                                ((hue[2] - 1) * s + 1) * v};
             // The tint's alpha of 0.502 gives floor(1.504) / 2 = 0.5, so half-transparent areas
             // stay half-transparent and are not rounded to clear or opaque.
             return PremultipliedOf(rgb, std::floor(source[3] * 2 + 0.5) / 2);
         }},
        // A spot of focus 0.8 around (0.3, 0.5) moved along its path for t = 1.25,
        // adding its colour to the straight picture.
        {"orvex_shader_spotlight",
         {{"Focus_Percent", "80"},
          {"Horizontal_Offset", "-0.2"},
          {"Vertical_Offset", "0"},
          {"Spotlight_Color_x", "1"},
          {"Spotlight_Color_y", "0.5"},
          {"Spotlight_Color_z", "0.25"},
          {"Spotlight_Color_w", "0.8"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             // 0.3 is the middle plus the horizontal offset of -0.2. At 1.25 seconds the spot
             // stands at about (0.537, 0.638).
             const double cx = 0.3 + 0.25 * std::sin(1.25);
             const double cy = 0.5 + 0.25 * std::cos(0.79 * 1.25);
             // Measured in fractions of width and height, so the spot is an ellipse on a 16:9
             // frame.
             const double d = std::hypot((x + 0.5) / in.Width() - cx, (y + 0.5) / in.Height() - cy);
             const double mask = std::pow(std::clamp(1 - d / 0.8, 0.0, 1.0), 2);
             const Unit source = in.At(x, y);
             const auto rgb = StraightOf(source);
             // 0.8, 0.4 and 0.2 are the spotlight's colour 1, 0.5 and 0.25 times its fourth
             // component 0.8. The light is added to the straight colour, so transparent areas stay
             // transparent.
             return PremultipliedOf({rgb[0] + 0.8 * mask, rgb[1] + 0.4 * mask, rgb[2] + 0.2 * mask}, source[3]);
         }},
        // Diagonal hue bands shifted by 0.001 * 1.25 s * 240, multiplying the straight
        // picture, plus the flare around the centre, at 90 percent.
        {"orvex_shader_simple_gradient",
         {{"Lens_Flair", "true"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const double u = (x + 0.5) / in.Width();
             const double v = (y + 0.5) / in.Height();
             // The time shifts the hue by 0.3. In the middle of the frame u + v is about 1, so the
             // hue there is 1.3, which wraps to 0.3.
             const auto gradient = HueRgb(u + v + 0.001 * 1.25 * 240);
             const double flare = std::pow(std::clamp(1 - 2 * std::hypot(u - 0.5, v - 0.5), 0.0, 1.0), 6);
             const Unit source = in.At(x, y);
             const auto c = StraightOf(source);
             std::array<double, 3> rgb{};
             for (int i = 0; i < 3; ++i)
             {
                 // Mixes 90 percent of the effect with 10 percent of the source, so a channel
                 // whose gradient and flare are both 0 still keeps a tenth of its value.
                 rgb[i] = c[i] + (c[i] * gradient[i] + flare - c[i]) * 0.9;
             }
             return PremultipliedOf(rgb, source[3]);
         }},
        {"orvex_shader_add",
         {},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const Unit sum = Sum(in.At(x, y), in.Auxiliary(x, y));
             // Alpha is limited to 1 like the colours, since an opaque pixel plus the picture's
             // alpha would pass it.
             return Unit{std::min(sum[0], 1.0), std::min(sum[1], 1.0), std::min(sum[2], 1.0), std::min(sum[3], 1.0)};
         },
         2,
         "other_image",
         &hues},
        {"orvex_shader_multiply",
         {},
         [](const Reads& in, std::uint32_t x, std::uint32_t y)
         {
             const Unit a = in.At(x, y);
             const Unit b = in.Auxiliary(x, y);
             return Unit{a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
         },
         2,
         "other_image",
         &hues},
        {"orvex_shader_displacement_map",
         {{"displacement_x", "3"}, {"displacement_y", "2"}},
         [](const Reads& in, std::uint32_t x, std::uint32_t y) { return Scaled(in.At(x, y, 3, -2), 0.8); },
         1,
         "mask_layer",
         &shift},
    };
    const Picture input = Fixture(kWidth, kHeight);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.effect);
        const std::string id(entry.effect);
        const ShaderFilterDefinition& definition = Catalogued(std::u16string(id.begin(), id.end()));
        // A picture binds to its row once the row names a file.
        Create(definition, Config(definition, kWidth, kHeight, entry.values, entry.picture != nullptr));
        // The frame gets the test picture directly under the id of its row. Reads below uses that
        // same picture, so the formula never depends on the pixels of the PNG the row names.
        std::vector<std::pair<std::u16string, Picture>> auxiliary;
        if (entry.picture != nullptr)
        {
            const std::string pictureId(entry.pictureId);
            auxiliary.emplace_back(std::u16string(pictureId.begin(), pictureId.end()), *entry.picture);
        }
        const Picture output = Frame(input, Timing(), auxiliary);
        ASSERT_EQ(output.width, kWidth);
        ASSERT_EQ(output.height, kHeight);
        const Reads reads(input, entry.picture);
        EXPECT_LE(WorstInWindows(output, [&](std::uint32_t x, std::uint32_t y) { return entry.expected(reads, x, y); }),
                  entry.tolerance);
    }
}

namespace
{

// The number the definition's parameter `id` has, `values` over its default.
double ValueOf(const ShaderFilterDefinition& definition, const std::map<std::string, double>& values,
               const std::string& id)
{
    // Looks at the given values first and falls back to the catalogued default text, so the
    // expected picture follows the catalogue if a default changes. An id found in neither throws.
    if (const auto found = values.find(id); found != values.end())
    {
        return found->second;
    }
    for (const ShaderFilterParameter& parameter : definition.parameters)
    {
        if (Narrow(parameter.id) == id)
        {
            return std::stod(Narrow(parameter.defaultText));
        }
    }
    throw std::logic_error("no parameter " + id);
}

// The values as the texts Config reads, kept in `storage` (whose elements never move).
std::vector<std::pair<const char*, const char*>> AsTexts(const std::map<std::string, double>& values,
                                                         std::deque<std::string>& storage)
{
    std::vector<std::pair<const char*, const char*>> texts;
    for (const auto& [id, value] : values)
    {
        storage.push_back(id);
        // A short string keeps its characters inside the object itself, so moving it would leave
        // this pointer dangling. The deque adds elements without moving the earlier ones, and it
        // has to outlive the use of the returned pairs.
        const char* key = storage.back().c_str();
        // Writes six decimals, so 0.2 becomes 0.200000; finer values would differ from the number
        // the expected picture uses.
        storage.push_back(std::to_string(value));
        texts.emplace_back(key, storage.back().c_str());
    }
    return texts;
}

} // namespace

// The pie chart's slices with its catalogued shares, over the whole frame: every pixel
// that is not within float rounding of a slice or ring boundary has its slice's colour.
TEST_F(GeneratedEffectReference, ThePieChartsSlicesStartAndEndWhereTheirSharesSay)
{
    const ShaderFilterDefinition& definition = Catalogued(u"orvex_shader_pie_chart");
    // A wider ring turned by 30 degrees, so the slices cross the frame's centre lines.
    const std::map<std::string, double> values = {{"inner_radius", 10}, {"outer_radius", 95}, {"start_angle", 30}};
    std::deque<std::string> storage;
    const Picture output = Draw(definition, Config(definition, kWidth, kHeight, AsTexts(values, storage), false),
                                Fixture(kWidth, kHeight));
    ASSERT_EQ(output.width, kWidth);
    ASSERT_EQ(output.height, kHeight);
    const double inner = ValueOf(definition, values, "inner_radius");
    const double outer = ValueOf(definition, values, "outer_radius");
    const double total = ValueOf(definition, values, "total");
    std::size_t wrong = 0;
    std::size_t compared = 0;
    std::set<int> slicesSeen;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            // Scaled by width over height so that both axes are in units of the frame's height: px
            // covers about -0.89 to 0.89 and py -0.5 to 0.5. Without it the ring would come out as
            // an ellipse.
            const double px = ((x + 0.5) / kWidth - 0.5) * kWidth / kHeight;
            const double py = (y + 0.5) / kHeight - 0.5;
            // A radius of 100 is half the frame's height, so the outer radius of 95 is 513 pixels.
            const double radius = std::hypot(px, py) * 200;
            // Rows grow downwards, so the angle grows clockwise on screen and starts on the right,
            // here turned by 30 degrees. Removing the whole part brings it into 0..1, ready to be
            // scaled by the total.
            double angle = std::atan2(py, px) / 6.28318530718 - 30.0 / 360.0;
            angle -= std::floor(angle);
            const double value = angle * total;
            // 0.01 in this radius is about a twentieth of a pixel. The last test covers the start
            // of the first slice, where the angle jumps between 1 and 0.
            bool nearBoundary = std::abs(radius - inner) < 0.01 || std::abs(radius - outer) < 0.01 ||
                                std::min(angle, 1 - angle) < 0.0001;
            Unit want{0, 0, 0, 0};
            // Stays at -1 for pixels that no slice covers, and is counted as a value of its own in
            // slicesSeen.
            int slice = -1;
            if (radius >= inner && radius <= outer)
            {
                double boundary = 0;
                for (int i = 1; i <= 10; ++i)
                {
                    const std::string n = std::to_string(i);
                    const double part = ValueOf(definition, values, "part_" + n);
                    nearBoundary =
                        nearBoundary || std::abs(value - boundary) < 0.001 || std::abs(value - boundary - part) < 0.001;
                    // Open at the upper end, so neighbouring slices never share a pixel and a
                    // share of zero matches none.
                    if (value >= boundary && value < boundary + part)
                    {
                        slice = i;
                        const double a = ValueOf(definition, values, "color_" + n + "_w");
                        want = {ValueOf(definition, values, "color_" + n + "_x") * a,
                                ValueOf(definition, values, "color_" + n + "_y") * a,
                                ValueOf(definition, values, "color_" + n + "_z") * a, a};
                    }
                    boundary += part;
                }
            }
            if (nearBoundary)
            {
                continue;
            }
            ++compared;
            slicesSeen.insert(slice);
            const auto got = output.At(x, y);
            const int order[4] = {2, 1, 0, 3};
            for (int i = 0; i < 4; ++i)
            {
                if (std::abs(int(got[order[i]]) - int(UnitByte(want[i]))) > 1)
                {
                    ++wrong;
                    // Leaves after the first bad channel, so wrong counts pixels and not channels.
                    break;
                }
            }
        }
    }
    // Keeps the skipped boundary pixels rare: of 2073600 pixels, more than 2052864 must have been
    // compared, or the check for wrong ones would mean little.
    EXPECT_GT(compared, std::size_t(kWidth) * kHeight * 99 / 100);
    EXPECT_EQ(wrong, 0U);
    // Outside the ring or past the shares (which add up to 98 of 100), and each of the
    // nine shares that is not zero.
    EXPECT_EQ(slicesSeen.size(), 10U);
}

// The analogue clock over the whole frame in UTC, at the time of day read around the
// frame (again when a second boundary passed during it).
TEST_F(GeneratedEffectReference, TheAnalogueClocksHandsFollowTheTimeOfDay)
{
    const ShaderFilterDefinition& definition = Catalogued(u"orvex_shader_clock_analog");
    const std::map<std::string, double> values = {{"hour_handle_color_x", 0},   {"hour_handle_color_y", 0},
                                                  {"minute_handle_color_x", 0}, {"minute_handle_color_z", 0},
                                                  {"background_color_x", 0.2},  {"background_color_y", 0.3},
                                                  {"background_color_z", 0.4}};
    std::deque<std::string> storage;
    const Picture input = Fixture(kWidth, kHeight);
    Picture output;
    std::time_t shown = 0;
    {
        // tzset makes the C library read TZ again, so it has to follow the change, and it is
        // called once more after this block, when the scoped change has ended, so that later local
        // times do not stay in UTC.
        Orvex::Tests::ScopedEnvironment environment;
        environment.Set("TZ", "UTC");
        ::tzset();
        // Stops at the first frame that is known to lie within one second and gives up after five;
        // an empty output marks that none was accepted.
        for (int attempt = 0; attempt < 5 && output.bgra.empty(); ++attempt)
        {
            const std::time_t before = std::time(nullptr);
            Picture drawn =
                Draw(definition, Config(definition, kWidth, kHeight, AsTexts(values, storage), false), input);
            // The clock counts whole seconds, so equal readings before and after mean the frame
            // was drawn within that second and the expected hands can be computed from it.
            if (std::time(nullptr) == before)
            {
                output = std::move(drawn);
                shown = before;
            }
        }
    }
    ::tzset();
    ASSERT_FALSE(output.bgra.empty()) << "the second kept changing during the frame";
    ASSERT_EQ(output.width, kWidth);
    ASSERT_EQ(output.height, kHeight);
    // Seconds since midnight, which is right because the frame was drawn with the time zone set to
    // UTC.
    const double seconds = static_cast<double>(shown % 86400);
    const auto colour = [&](const char* name)
    {
        const std::string base(name);
        return std::array<double, 3>{ValueOf(definition, values, base + "_x"), ValueOf(definition, values, base + "_y"),
                                     ValueOf(definition, values, base + "_z")};
    };
    // Distance from a point to the segment from a to b: t is the nearest place along it, clamped
    // to the ends, which gives the hands round tips. The lower bound on the divisor covers a
    // segment of no length.
    const auto segment = [](double px, double py, double ax, double ay, double bx, double by)
    {
        const double ex = bx - ax;
        const double ey = by - ay;
        const double t =
            std::clamp(((px - ax) * ex + (py - ay) * ey) / std::max(ex * ex + ey * ey, 0.000001), 0.0, 1.0);
        return std::hypot(px - ax - ex * t, py - ay - ey * t);
    };
    const auto mix = [](std::array<double, 3>& c, const std::array<double, 3>& to, double w)
    {
        for (int i = 0; i < 3; ++i)
        {
            c[i] += (to[i] - c[i]) * w;
        }
    };
    const double turn = 6.28318530718;
    const double quarter = 1.57079633;
    // Angle 0 points right, so taking off a quarter turn makes each hand start at twelve. The hour
    // and minute hands move on within their steps: at 15:30:00 the hour hand is at 3.5 / 12 of a
    // turn, 105 degrees past twelve, and the minute hand at 180.
    const double angles[3] = {std::fmod(seconds / 3600.0, 12.0) / 12.0 * turn - quarter,
                              std::fmod(seconds / 60.0, 60.0) / 60.0 * turn - quarter,
                              std::fmod(seconds, 60.0) / 60.0 * turn - quarter};
    const double lengths[3] = {0.23, 0.34, 0.39};
    // Distances, in frame heights, at which the hour, minute and second hands begin to fade and
    // are gone. Within the first they have their full colour.
    const double edges[3][2] = {{0.008, 0.014}, {0.006, 0.011}, {0.003, 0.007}};
    const std::array<double, 3> hands[3] = {colour("hour_handle_color"), colour("minute_handle_color"),
                                            colour("second_handle_color")};
    int worst = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            const double px = ((x + 0.5) / kWidth - 0.5) * kWidth / kHeight;
            const double py = (y + 0.5) / kHeight - 0.5;
            const double radius = std::hypot(px, py);
            // The disc ends sharply at 0.48, where float rounding in the shader can put a pixel on
            // either side; the skipped band is about a tenth of a pixel each way.
            if (std::abs(radius - 0.48) < 0.0001)
            {
                continue;
            }
            // Each layer is mixed over the ones before it, so the order counts: background,
            // outline, the mark at twelve, then the hour, minute and second hands, with the last
            // on top where they cross.
            std::array<double, 3> c = colour("background_color");
            mix(c, colour("outline_color"), 1 - Smooth(0.006, 0.012, std::abs(radius - 0.46)));
            // y is negative above the centre, so this short line from -0.43 to -0.35 stands at the
            // top of the dial.
            mix(c, colour("top_line_color"), 1 - Smooth(0.01, 0.02, segment(px, py, 0, -0.43, 0, -0.35)));
            for (int hand = 0; hand < 3; ++hand)
            {
                const double d = segment(px, py, 0, 0, std::cos(angles[hand]) * lengths[hand],
                                         std::sin(angles[hand]) * lengths[hand]);
                mix(c, hands[hand], 1 - Smooth(edges[hand][0], edges[hand][1], d));
            }
            const double alpha = radius <= 0.48 ? 1 : 0;
            const Unit want = {c[0] * alpha, c[1] * alpha, c[2] * alpha, alpha};
            const auto got = output.At(x, y);
            const int order[4] = {2, 1, 0, 3};
            for (int i = 0; i < 4; ++i)
            {
                worst = std::max(worst, std::abs(int(got[order[i]]) - int(UnitByte(want[i]))));
            }
        }
    }
    // Adds the time of day to a failure message, because the expected hands differ from run to
    // run.
    SCOPED_TRACE(testing::Message() << "UTC seconds " << seconds);
    EXPECT_LE(worst, 1);
}
