// Every generated effect on the real path: its catalogued definition, the plug-in's
// state and GPU runtime on Mesa's CPU driver with the validation layer on, at 1080p.
#include "foundation/image/PngWriter.h"
#include "tests/shader_filters/support/BodyRendering.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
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

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The ids of the generated effects, in builder order.
const std::vector<std::u16string>& GeneratedIds()
{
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

const ShaderFilterDefinition& Catalogued(const std::u16string& id)
{
    const ShaderFilterDefinition* definition = FindShaderFilterDefinition(id.c_str());
    if (definition == nullptr)
    {
        throw std::logic_error("no catalogued definition for " + Narrow(id));
    }
    return *definition;
}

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
        return kBars[x * 8 / width];
    }
    if (x >= width / 2)
    {
        return {90, 160, 30, 0};
    }
    const std::uint32_t below = y - height / 2;
    if (x * (height / 2) < below * (width / 2))
    {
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
    FrameTiming timing;
    timing.frameIndex = frameIndex;
    timing.timeSeconds = seconds;
    timing.sourceSequence = sequence;
    timing.inputFlags = 0;
    timing.audioLevels = {0.5F, 0.25F};
    return timing;
}

class GeneratedEffectTest : public BodyRenderTest
{
protected:
    // A 256 x 256 picture (hue ramp across, alpha ramp down) written as PNG for the
    // effects' picture rows.
    std::u16string PicturePath()
    {
        const std::filesystem::path path = folder_.Path() / "picture.png";
        if (!std::filesystem::exists(path))
        {
            const Picture picture =
                MakePicture(256, 256,
                            [](std::uint32_t x, std::uint32_t y)
                            {
                                const double hue = x / 256.0 * 6.0;
                                const auto channel = [&](double offset)
                                {
                                    const double d = std::fmod(hue + offset, 6.0);
                                    return UnitByte(std::clamp(std::abs(d - 3.0) - 1.0, 0.0, 1.0));
                                };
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
                found = parameter.id == wide ? &parameter : found;
            }
            if (found == nullptr)
            {
                ADD_FAILURE() << Narrow(definition.id) << " has no parameter " << id;
                continue;
            }
            const std::string value(text);
            if (found->kind == Orvex::ShaderFilters::kKindBoolean)
            {
                config.Flag(wide, value == "true");
            }
            else if (found->kind == Orvex::ShaderFilters::kKindNumber || found->kind == Orvex::ShaderFilters::kKindEnum)
            {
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
            Frame(input, Timing(36, 1.25 - 1.0 / 60.0, 1));
        }
        return Frame(input, Timing(37, 1.25, 2));
    }

    Orvex::Tests::TemporaryFolder folder_;
};

std::string CaseName(const ::testing::TestParamInfo<std::u16string>& info)
{
    std::string name = Narrow(info.param);
    if (name.rfind("orvex_shader_", 0) == 0)
    {
        name = name.substr(13);
    }
    for (char& c : name)
    {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name + "_" + std::to_string(info.index);
}

} // namespace

class GeneratedEffectRendering : public GeneratedEffectTest, public ::testing::WithParamInterface<std::u16string>
{
};

TEST(GeneratedEffectCatalogue, EveryGeneratedEffectIsOffered)
{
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
    static const Picture input = Fixture(kWidth, kHeight);
    const auto started = std::chrono::steady_clock::now();
    const Picture output = Draw(definition, Config(definition, kWidth, kHeight, {}, true), input);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_GT(state_.outputWidth, 0U);
    ASSERT_GT(state_.outputHeight, 0U);
    EXPECT_EQ(output.bgra.size(), std::size_t(state_.outputWidth) * state_.outputHeight * 4);
    std::printf("%s: %.1f ms\n", Narrow(definition.id).c_str(), ms);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GeneratedEffectRendering, ::testing::ValuesIn(GeneratedIds()), CaseName);

using GeneratedEffectNeutral = GeneratedEffectTest;

TEST_F(GeneratedEffectNeutral, NeutralSettingsGiveThePremultipliedInputBack)
{
    struct Case
    {
        const char* effect;
        std::vector<std::pair<const char*, const char*>> values;
        bool pictures = false;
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
        ASSERT_EQ(output.width, kWidth);
        ASSERT_EQ(output.height, kHeight);
        EXPECT_LE(WorstDifference(output, expected), entry.tolerance);
    }
}

using GeneratedEffectInputOnly = GeneratedEffectTest;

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
        const Picture second = Frame(input, Timing(400, 13.7, 9));
        EXPECT_EQ(WorstDifference(first, second), 0);
    }
    EXPECT_GT(checked, 0U);
}

namespace
{

// Premultiplied red, green, blue, alpha in 0..1.
using Unit = std::array<double, 4>;

double Smooth(double e0, double e1, double x)
{
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

std::array<double, 3> StraightOf(const Unit& c)
{
    return c[3] <= 0.000001 ? std::array<double, 3>{0, 0, 0}
                            : std::array<double, 3>{c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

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
             if (value >= 0.8333)
             {
                 red *= (1.1 - value) * 5;
             }
             const double green = value > 0.6 ? Smooth(1.0, 0.7, value) : Smooth(0.0, 0.7, value);
             double blue = Smooth(1.0, 0.0, value);
             if (value <= 0.3333)
             {
                 blue *= value / 0.3;
             }
             return PremultipliedOf({red, green, blue}, c[3]);
         }},
        {"orvex_shader_opacity",
         {{"Opacity", "50"}},
         [](const Unit& c) {
             return Unit{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, c[3] * 0.5};
         }},
        {"orvex_shader_darken",
         {{"Opacity_Percentage", "80"}, {"Fill_Percentage", "50"}},
         [](const Unit& c) {
             return Unit{c[0] * 0.6, c[1] * 0.6, c[2] * 0.6, c[3]};
         }},
        {"orvex_shader_gamma_correction",
         {{"Red", "2"}, {"Green", "0.5"}, {"Blue", "1"}},
         [](const Unit& c)
         {
             const auto rgb = StraightOf(c);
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
        for (const auto& [left, top] : {std::pair{kWidth / 2 - 32, kHeight / 2 - 32}, std::pair{0U, kHeight - 64}})
        {
            for (std::uint32_t y = top; y < top + 64; ++y)
            {
                for (std::uint32_t x = left; x < left + 64; ++x)
                {
                    // The effect multiplies the straight input by alpha before it reads it.
                    const auto in = input.At(x, y);
                    const double alpha = in[3] / 255.0;
                    const Unit want =
                        entry.expected({in[2] / 255.0 * alpha, in[1] / 255.0 * alpha, in[0] / 255.0 * alpha, alpha});
                    const auto got = output.At(x, y);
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
