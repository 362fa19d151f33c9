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
