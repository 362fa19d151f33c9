/*
 * Checks how a filter configuration becomes a ShaderFilterState: what is refused and with which
 * message, how values convert, and how padding, expansion and frame margins change the output size
 * and the mapping back to the input. A test fills a ConfigBuilder, then calls Build when it
 * expects a state or BuildError when it wants the refusal text. Messages are compared in full, so
 * rewording one breaks a test here. The last test stands apart and walks the temporal history
 * through a run of frames, where each step depends on the ones before it.
 */
#include "shader-filters/ShaderFilterState.h"
#include "tests/shader_filters/support/ShaderFilterConfigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using namespace Orvex::ShaderFilters;
using Orvex::Tests::ShaderFilters::ConfigBuilder;

namespace
{

// The lookup result is dereferenced directly, so id has to name a registered definition.
const ShaderFilterDefinition& Definition(const char16_t* id)
{
    return *FindShaderFilterDefinition(id);
}

// The invalid-argument text of the build, or "" when it succeeds.
std::string BuildError(ConfigBuilder& builder, const char16_t* id)
{
    // Just std::invalid_argument is turned into text. Another exception type leaves the function
    // and fails the test, so the error category is checked along with the wording.
    try
    {
        (void)BuildShaderFilterState(&builder.Config(), Definition(id));
        return "";
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
}

ShaderFilterState Build(ConfigBuilder& builder, const char16_t* id)
{
    return BuildShaderFilterState(&builder.Config(), Definition(id));
}

} // namespace

TEST(ShaderFilterState, TheConfigurationAndItsValuesAreChecked)
{
    ConfigBuilder many(u"orvex_shader_padding");
    // The second character differs for each i, running from 0x100 to 0x10FF, so no id repeats and
    // the duplicate check cannot answer first. With 4096 entries the build gets as far as the
    // names; one more entry trips the count limit before the names matter.
    for (int i = 0; i < 4096; ++i)
    {
        many.Number(u"unknown_" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(0x100 + i)),
                    1);
    }
    EXPECT_EQ(BuildError(many, u"orvex_shader_padding"), "Shader filter configuration contains an unknown parameter.");
    many.Number(u"one_more", 1);
    EXPECT_EQ(BuildError(many, u"orvex_shader_padding"), "Shader filter configuration is invalid.");

    struct Case
    {
        const char* name;
        ConfigBuilder builder;
        const char* error;
    };
    // Number returns a reference to the builder, so std::move lets the temporary be moved into the
    // table instead of copied. An empty id is reported with the same text as a duplicate. In the
    // last case both amounts pass their own range checks, and it is their combined size that is
    // refused.
    Case cases[] = {
        {"a duplicated id",
         std::move(ConfigBuilder(u"orvex_shader_padding").Number(u"padding_amount", 1).Number(u"padding_amount", 2)),
         "Shader filter parameter is duplicated."},
        {"an empty id", std::move(ConfigBuilder(u"orvex_shader_padding").Number(u"", 1)),
         "Shader filter parameter is duplicated."},
        {"another filter's id", ConfigBuilder(u"orvex_shader_expand"),
         "Shader filter identity does not match its definition."},
        {"a value above the range",
         std::move(ConfigBuilder(u"orvex_shader_padding").Number(u"padding_amount", 4000.0001)),
         "Shader filter numeric parameter is invalid."},
        {"a number given as text", std::move(ConfigBuilder(u"orvex_shader_padding").Text(u"padding_amount", u"4")),
         "Shader filter numeric parameter is invalid."},
        {"a boolean given as number",
         std::move(ConfigBuilder(u"orvex_shader_padding").Number(u"maintain_resolution", 1)),
         "Shader filter boolean parameter is invalid."},
        {"an expansion past the texture limit",
         std::move(ConfigBuilder(u"orvex_shader_padding").Number(u"padding_amount", 4000).Number(u"expand_left", 9999)),
         "Shader filter expansion exceeds the supported GPU texture size."},
    };
    for (Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(BuildError(entry.builder, u"orvex_shader_padding"), entry.error);
    }
    ConfigBuilder atLimit(u"orvex_shader_padding");
    // The other side of the 4000.0001 case: the upper bound itself is accepted.
    atLimit.Number(u"padding_amount", 4000);
    EXPECT_EQ(BuildError(atLimit, u"orvex_shader_padding"), "");
}

TEST(ShaderFilterState, ColoursEnumerationsAndTextsConvertByKind)
{
    struct Case
    {
        const char16_t* colour;
        const char* error;
    };
    // A colour needs eight hex digits with alpha in front. Six digits are refused rather than
    // taken as opaque, and so is a digit outside the hex range.
    for (const Case& entry : {Case{u"#80FF0000", ""}, Case{u"#FF0000", "Shader filter color value is invalid."},
                              Case{u"#GG000000", "Shader filter color value is invalid."}})
    {
        ConfigBuilder builder(u"orvex_blur_selected_face");
        builder.Text(u"mask_color", entry.colour);
        EXPECT_EQ(BuildError(builder, u"orvex_blur_selected_face"), entry.error);
    }
    ConfigBuilder red(u"orvex_blur_selected_face");
    red.Text(u"mask_color", u"#80FF0000").Text(u"style", u"1");
    const ShaderFilterState state = Build(red, u"orvex_blur_selected_face");
    // The text is ordered alpha, red, green, blue, but the uniform stores red first and alpha
    // last: FF becomes 1.0 in slot 0, and 80 is 128, so slot 3 holds 128/255 = 0.50196.
    EXPECT_FLOAT_EQ(state.uniforms.effectParameters[4][0], 1.0F);
    EXPECT_FLOAT_EQ(state.uniforms.effectParameters[4][1], 0.0F);
    EXPECT_FLOAT_EQ(state.uniforms.effectParameters[4][3], 128.0F / 255.0F);
    EXPECT_NEAR(state.uniforms.effectParameters[4][3], 0.50196, 1e-5);
    EXPECT_FLOAT_EQ(state.uniforms.effectParameters[0][0], 1.0F);
    EXPECT_FLOAT_EQ(state.uniforms.identity[0], 160.0F);
    // The two hidden texts are kept as text settings.
    ASSERT_EQ(state.textSettings.size(), 2U);
    EXPECT_EQ(state.textSettings[1].parameterId, u"selected_faces");

    ConfigBuilder notSelectable(u"orvex_blur_selected_face");
    // An enumeration is matched by its text, not by its numeric value: "1" was accepted above,
    // while "1.0" is refused.
    notSelectable.Text(u"style", u"1.0");
    EXPECT_EQ(BuildError(notSelectable, u"orvex_blur_selected_face"),
              "Shader filter enum parameter is not selectable.");
    ConfigBuilder longText(u"orvex_blur_selected_face");
    // 32768 characters are the longest text accepted. The long selected_faces value stays in the
    // builder for the second build, so the failure there comes from analysis_asset, which is one
    // character longer.
    longText.Text(u"selected_faces", std::u16string(32768, u'1'));
    EXPECT_EQ(BuildError(longText, u"orvex_blur_selected_face"), "");
    longText.Text(u"analysis_asset", std::u16string(32769, u'a'));
    EXPECT_EQ(BuildError(longText, u"orvex_blur_selected_face"),
              "Shader filter text value exceeds the supported limit.");
}

TEST(ShaderFilterState, NumbersParseWithoutLocaleOrSurroundingSpace)
{
    EXPECT_DOUBLE_EQ(ParseNumber(u"0.5"), 0.5);
    EXPECT_DOUBLE_EQ(ParseNumber(u"-30"), -30);
    EXPECT_DOUBLE_EQ(ParseNumber(u"1e3"), 1000);
    // The whole text has to be one finite number in plain digits: spaces at either end, a comma as
    // decimal mark, trailing letters and a superscript digit are refused, just as the empty text
    // is. The failure message prints the length of the offending text instead of the UTF-16
    // characters.
    for (const char16_t* bad : {u" 1", u"1 ", u"", u"1,5", u"inf", u"nan", u"1x", u"\u00B2"})
    {
        EXPECT_THROW(ParseNumber(bad), std::invalid_argument)
            << std::string(bad, bad + std::char_traits<char16_t>::length(bad)).size();
    }
}

TEST(ShaderFilterState, PaddingWidensToTheInputAspectAndCanKeepTheResolution)
{
    ConfigBuilder padded(u"orvex_shader_padding", 1920, 1080);
    padded.Number(u"padding_amount", 10);
    const ShaderFilterState grown = Build(padded, u"orvex_shader_padding");
    // Ten pixels above and below make the height 1080 + 20 = 1100. The width follows the input's
    // 16:9 shape, not its own 1920 + 20: 1100 * 1920 / 1080 = 1955.56, which becomes 1956 whole
    // pixels. The left margin is then (1956 - 1920) / 2 = 18.
    EXPECT_EQ(grown.outputWidth, 1956U);
    EXPECT_EQ(grown.outputHeight, 1100U);
    EXPECT_FLOAT_EQ(grown.uniforms.outputToInput[0], 1956.0F);
    EXPECT_FLOAT_EQ(grown.uniforms.outputToInput[1], 1100.0F);
    EXPECT_FLOAT_EQ(grown.uniforms.outputToInput[2], 18.0F);
    EXPECT_FLOAT_EQ(grown.uniforms.outputToInput[3], 10.0F);

    ConfigBuilder kept(u"orvex_shader_padding", 1920, 1080);
    kept.Number(u"padding_amount", 10).Flag(u"maintain_resolution", true);
    const ShaderFilterState same = Build(kept, u"orvex_shader_padding");
    EXPECT_EQ(same.outputWidth, 1920U);
    EXPECT_EQ(same.outputHeight, 1080U);
    // With the resolution kept, the output stays 1920 x 1080 and just the mapping grows. No
    // texture has this width, so it is not rounded: 1955.5556, with a left margin of (1955.5556 -
    // 1920) / 2 = 17.7778.
    EXPECT_NEAR(same.uniforms.outputToInput[0], 1955.5556, 1e-3);
    EXPECT_FLOAT_EQ(same.uniforms.outputToInput[1], 1100.0F);
    EXPECT_NEAR(same.uniforms.outputToInput[2], 17.7778, 1e-3);
    EXPECT_FLOAT_EQ(same.uniforms.outputToInput[3], 10.0F);
    EXPECT_FLOAT_EQ(same.uniforms.outputSize[0], 1920.0F);
    // Both states come from the same input size and padding amount, so the flag and what follows
    // from it must be enough to change the fingerprint.
    EXPECT_NE(same.fingerprint, grown.fingerprint);

    // Expand adds exactly its sides, without the aspect step.
    ConfigBuilder expand(u"orvex_shader_expand", 100, 50);
    expand.Number(u"expand_left", 3).Number(u"expand_top", 2);
    const ShaderFilterState expanded = Build(expand, u"orvex_shader_expand");
    // 100 + 3 and 50 + 2. The result is no longer exactly 2:1, which is how this differs from the
    // padding filter.
    EXPECT_EQ(expanded.outputWidth, 103U);
    EXPECT_EQ(expanded.outputHeight, 52U);
    EXPECT_FLOAT_EQ(expanded.uniforms.outputToInput[2], 3.0F);
}

TEST(ShaderFilterState, TheFrameStyleAddsMarginsForWhatReachesBeyondThePicture)
{
    ConfigBuilder defaults(u"orvex_shader_frame_style", 160, 90);
    const ShaderFilterState plain = Build(defaults, u"orvex_shader_frame_style");
    EXPECT_EQ(plain.outputWidth, 160U);
    EXPECT_FLOAT_EQ(plain.uniforms.outputToInput[0], 160.0F);
    EXPECT_FLOAT_EQ(plain.uniforms.outputToInput[2], 0.0F);

    // An outside border of 4: margins of 4 + 1 on each side, output kept at the input size.
    ConfigBuilder border(u"orvex_shader_frame_style", 160, 90);
    border.Flag(u"border_enabled", true).Number(u"border_width", 4).Text(u"border_position", u"1");
    const ShaderFilterState bordered = Build(border, u"orvex_shader_frame_style");
    EXPECT_EQ(bordered.outputWidth, 160U);
    EXPECT_EQ(bordered.outputHeight, 90U);
    EXPECT_FLOAT_EQ(bordered.uniforms.effectParameters[27][0], 5.0F);
    EXPECT_FLOAT_EQ(bordered.uniforms.effectParameters[29][0], 5.0F);
    // W = 170, H = 100: the height decides, k = 100 over d = 90.
    EXPECT_NEAR(bordered.uniforms.outputToInput[0], 160.0 * 100 / 90, 1e-3);
    EXPECT_FLOAT_EQ(bordered.uniforms.outputToInput[1], 100.0F);

    ConfigBuilder fraction(u"orvex_shader_frame_style", 160, 90);
    fraction.Number(u"shape_sides", 6.5);
    EXPECT_EQ(BuildError(fraction, u"orvex_shader_frame_style"), "Frame shape point counts must be whole numbers.");
}

TEST(ShaderFilterState, TemporalHistoryIsUsableOnlyAfterACommittedPreviousFrame)
{
    ShaderTemporalHistoryState history;
    struct Step
    {
        std::uint64_t frameIndex;
        std::uint64_t sequence;
        std::uint32_t width;
        bool sizeChanged;
        bool previousValid;
        bool commit;
    };
    // Rows are ordered and build on each other. Most failures are isolated to one cause: frame 7
    // follows 6 in both counters, so the missing commit alone drops its history; frame 8 is the
    // next index but its sequence falls from 7 to 2; frame 9 is next in both, so the new width
    // alone is to blame.
    const Step steps[] = {
        {1, 1, 64, true, false, true},                                 // the first frame has no history
        {2, 2, 64, false, true, true},                                 // the next frame reads frame 1
        {3, 3, 64, false, true, true},  {3, 3, 64, false, true, true}, // frame 3 again keeps frame 2's history
        {5, 5, 64, false, false, true},                                // a skipped frame drops it
        {6, 6, 64, false, true, false},                                // not committed...
        {7, 7, 64, false, false, true},                                // ...so frame 7 has none
        {8, 2, 64, false, false, true},                                // the source went back
        {9, 3, 32, true, false, true},                                 // a new size
    };
    ShaderTemporalHistoryState::Frame last;
    // Starts at 0, which no step uses, so the first step cannot enter the repeat branch and read
    // the unset last frame.
    std::uint64_t lastIndex = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frameIndex);
        const auto frame = history.BeginFrame(step.frameIndex, step.sequence, step.width, 36);
        EXPECT_EQ(frame.sizeChanged, step.sizeChanged);
        EXPECT_EQ(frame.previousValid, step.previousValid);
        EXPECT_NE(frame.previousIndex, frame.currentIndex);
        if (step.frameIndex == lastIndex)
        {
            // The same frame renders into the same texture and reads the same history.
            EXPECT_EQ(frame.previousIndex, last.previousIndex);
            EXPECT_EQ(frame.currentIndex, last.currentIndex);
        }
        else if (frame.previousValid)
        {
            // The previous frame's output is in the texture that frame wrote.
            EXPECT_EQ(frame.previousIndex, last.currentIndex);
        }
        last = frame;
        lastIndex = step.frameIndex;
        // The commit comes after the checks, in the place where a real frame would have finished
        // rendering. Leaving it out means the next frame may not read this one's texture.
        if (step.commit)
        {
            history.CommitCurrent();
        }
    }
    // Reset leaves currentIndex at 1, not 0.
    history.Reset();
    EXPECT_FALSE(history.initialized);
    EXPECT_EQ(history.currentIndex, 1U);
    EXPECT_TRUE(UsesTemporalHistory(Effect("orvex_shader_motion_blur", "M", "", 1, {})));
    EXPECT_FALSE(UsesTemporalHistory(*FindShaderFilterDefinition(u"orvex_shader_filter")));
}
