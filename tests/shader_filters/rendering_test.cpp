/*
 * Renders single effect nodes over small known pictures and compares the output's size and pixels
 * with hand-worked values. Each rendering test first loads its input with SetPicture or SetSolid,
 * then calls Render, and only then reads Output, OutputBytes or OutputPixel, which show the latest
 * result. The three suite names are aliases of one fixture, so they group the tests without
 * changing the setup. Pixels are BGRA, and comparisons allow a small tolerance for rounding on the
 * way through the renderer.
 */
#include "tests/shader_filters/support/ShaderFilterRendering.h"

#include <gtest/gtest.h>

using namespace Orvex::Tests::ShaderFilters;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::NearPixel;
using Orvex::Tests::Graphics::Real;
using Orvex::Tests::Graphics::Text;
namespace Core = Orvex::Native::Core;

using ShaderFilterRendering = ShaderFilterRenderTest;
using FrameStyle = ShaderFilterRenderTest;
using SelectedFaceBlur = ShaderFilterRenderTest;

TEST_F(ShaderFilterRendering, TheModuleOffersItsEffectsButNotTheFaceDetector)
{
    auto& registry = Core::FilterProviderRegistry::Instance();
    for (const wchar_t* id : {L"orvex_shader_filter", L"orvex_shader_padding", L"orvex_shader_expand",
                              L"orvex_shader_frame_style", L"orvex_blur_selected_face"})
    {
        // A narrow message stream cannot print the wide id as text, so a failure reports its
        // length instead.
        EXPECT_TRUE(registry.IsVisualProviderFilter(id)) << std::wstring(id).size();
    }
    // These ids must stay out of the set of visual provider filters, even though the selected face
    // blur above belongs to it.
    EXPECT_FALSE(registry.IsVisualProviderFilter(L"orvex_face_blur"));
    EXPECT_FALSE(registry.IsVisualProviderFilter(L"orvex_ai_background_removal"));
}

TEST_F(ShaderFilterRendering, TheDefaultTemplatePassesTheInputThrough)
{
    const std::vector<std::uint8_t> input = GradientBytes(64, 36);
    SetPicture(input, 64, 36);
    Render(ShaderNode(L"orvex_shader_filter", {}));
    // The sizes are asserted, not just expected, because the loop below indexes the output by the
    // input's length.
    ASSERT_EQ(Output().width, 64U);
    ASSERT_EQ(Output().height, 36U);
    const std::vector<std::uint8_t> output = OutputBytes();
    ASSERT_EQ(output.size(), input.size());
    int worst = 0;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        // The largest error over all channels is kept, so one bad byte anywhere fails the test. A
        // difference of 1 is left for rounding.
        worst = std::max(worst, std::abs(int(output[i]) - int(input[i])));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(ShaderFilterRendering, AUserTemplateRunsItsOwnMathAndANewTextRebuildsIt)
{
    const std::vector<std::uint8_t> input = GradientBytes(48, 27);
    SetPicture(input, 48, 27);
    // Subtracting from c.a instead of 1 keeps each colour no greater than alpha, as premultiplied
    // colours require. At full alpha it is the plain inversion 255 - input that is checked below.
    const std::wstring invert =
        L"float4 OrvexApply(float2 uv)\n{\n    float4 c = SampleInput(uv);\n    return float4(c.a - c.rgb, c.a);\n}\n";
    Render(ShaderNode(L"orvex_shader_filter", {Text(L"shader_text", invert)}));
    std::vector<std::uint8_t> output = OutputBytes();
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{47U, 26U}, std::pair{20U, 13U}})
    {
        // Rows are tightly packed with four bytes per pixel, so (20, 13) starts at (13 * 48 + 20)
        // * 4 = 2576.
        const std::size_t at = (y * 48 + x) * 4;
        EXPECT_TRUE(NearPixel({output[at], output[at + 1], output[at + 2], output[at + 3]},
                              {std::uint8_t(255 - input[at]), std::uint8_t(255 - input[at + 1]),
                               std::uint8_t(255 - input[at + 2]), 255}));
    }
    // The same node with another text draws the other program.
    const std::wstring red = L"float4 OrvexApply(float2 uv)\n{\n    return float4(1.0, 0.0, 0.0, 1.0);\n}\n";
    // The picture is not loaded again, so only the shader text differs from the first render. A
    // program cached for the node without regard to its text would still draw the inversion.
    Render(ShaderNode(L"orvex_shader_filter", {Text(L"shader_text", red)}), 2);
    output = OutputBytes();
    // The shader returns red first but the bytes are BGRA, so red shows up as the third value.
    EXPECT_TRUE(NearPixel({output[0], output[1], output[2], output[3]}, {0, 0, 255, 255}));
}

TEST_F(ShaderFilterRendering, PaddingGrowsTheOutputAndLeavesTheMarginsTransparent)
{
    SetSolid({40, 80, 120, 255}, 32, 18);
    Render(ShaderNode(L"orvex_shader_padding", {Real(L"padding_amount", 4)}));
    // W = 40, H = 26; 40 x 18 < 26 x 32, so the height decides: 47 x 26.
    ASSERT_EQ(Output().width, 47U);
    // Keeping the 32:18 shape at a height of 26 needs 46.2 columns, rounded up to 47. The side
    // margins are then (47 - 32) / 2 = 7.5, not the 4 that was asked for.
    ASSERT_EQ(Output().height, 26U);
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), {0, 0, 0, 0}));
    EXPECT_TRUE(NearPixel(OutputPixel(46, 25), {0, 0, 0, 0}));
    // Input x = (23.5 / 47) * 47 - 7.5 = 16, y = 13.5 - 4 = 9.5: inside.
    EXPECT_TRUE(NearPixel(OutputPixel(23, 13), {40, 80, 120, 255}));
    // Input x = 7.5 - 7.5 = 0 is the left edge; one pixel further out is margin.
    EXPECT_TRUE(NearPixel(OutputPixel(6, 13), {0, 0, 0, 0}));
    // Column 8 has its centre at 8.5 - 7.5 = 1, inside the picture. Column 7 falls exactly on the
    // edge and is left out of the checks.
    EXPECT_TRUE(NearPixel(OutputPixel(8, 13), {40, 80, 120, 255}));
}

TEST_F(ShaderFilterRendering, ExpandAddsItsSidesAroundAnUnscaledPicture)
{
    const std::vector<std::uint8_t> input = GradientBytes(20, 10);
    SetPicture(input, 20, 10);
    // The sides not named add nothing, so the size becomes 20 + 3 by 10 + 2 and the picture starts
    // at column 3, row 0.
    Render(ShaderNode(L"orvex_shader_expand", {Real(L"expand_left", 3), Real(L"expand_bottom", 2)}));
    ASSERT_EQ(Output().width, 23U);
    ASSERT_EQ(Output().height, 12U);
    EXPECT_TRUE(NearPixel(OutputPixel(2, 0), {0, 0, 0, 0}));
    // Column 3 already belongs to the picture, so only the bottom margin can make this pixel
    // transparent. The check of (2, 0) does the same for the left margin.
    EXPECT_TRUE(NearPixel(OutputPixel(3, 11), {0, 0, 0, 0}));
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{19U, 9U}, std::pair{7U, 4U}})
    {
        const std::size_t at = (y * 20 + x) * 4;
        EXPECT_TRUE(NearPixel(OutputPixel(x + 3, y), {input[at], input[at + 1], input[at + 2], input[at + 3]}));
    }
}

TEST_F(FrameStyle, AFrameStyleWithDefaultsLeavesThePictureUnchanged)
{
    const std::vector<std::uint8_t> input = GradientBytes(40, 30);
    SetPicture(input, 40, 30);
    // No property is set, so any border, shadow or rounding that was on by default would show up
    // as a difference.
    Render(ShaderNode(L"orvex_shader_frame_style", {}));
    ASSERT_EQ(Output().width, 40U);
    const std::vector<std::uint8_t> output = OutputBytes();
    int worst = 0;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        worst = std::max(worst, std::abs(int(output[i]) - int(input[i])));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(FrameStyle, ACircleCoversItsCentreAndLeavesTheCornersTransparent)
{
    SetSolid({40, 80, 120, 255}, 160, 90);
    Render(ShaderNode(L"orvex_shader_frame_style", {Text(L"shape", L"3")}));
    ASSERT_EQ(Output().width, 160U);
    EXPECT_TRUE(NearPixel(OutputPixel(80, 45), {40, 80, 120, 255}));
    // This pixel's centre is 42.5 above the middle, within the radius of 45, so the circle reaches
    // almost the full height.
    EXPECT_TRUE(NearPixel(OutputPixel(80, 2), {40, 80, 120, 255}));
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), {0, 0, 0, 0}));
    // Radius 45 around (80, 45): 50 pixels to the side is outside.
    EXPECT_TRUE(NearPixel(OutputPixel(130, 45), {0, 0, 0, 0}));
}

TEST_F(FrameStyle, RoundedCornersLargerThanHalfTheShortSideGiveRoundEnds)
{
    SetSolid({40, 80, 120, 255}, 160, 90);
    // The requested radius of 100 is more than half of the short side, 90 / 2 = 45, which is what
    // brings the clamp into play.
    Render(ShaderNode(L"orvex_shader_frame_style", {Flag(L"corners_enabled", true), Real(L"corner_radius", 100)}));
    ASSERT_EQ(Output().width, 160U);
    // The radius is clamped to 45: the ends are half circles around (35, 45) and (125, 45).
    EXPECT_TRUE(NearPixel(OutputPixel(80, 45), {40, 80, 120, 255}));
    EXPECT_TRUE(NearPixel(OutputPixel(2, 45), {40, 80, 120, 255}));
    EXPECT_TRUE(NearPixel(OutputPixel(80, 0), {40, 80, 120, 255}));
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), {0, 0, 0, 0}));
    // The corner arc is centred 45 pixels in from both edges. The pixel centre (10.5, 10.5) lies
    // 34.5 * 1.414 = 48.8 from there, just outside, so a noticeably smaller radius would fail
    // here.
    EXPECT_TRUE(NearPixel(OutputPixel(10, 10), {0, 0, 0, 0}));
    EXPECT_TRUE(NearPixel(OutputPixel(150, 80), {0, 0, 0, 0}));
}

TEST_F(FrameStyle, AnOutsideBorderIsDrawnInTheAddedMargins)
{
    SetSolid({40, 80, 120, 255}, 160, 90);
    // No border colour is given, so the white expected below is the default.
    Render(ShaderNode(L"orvex_shader_frame_style",
                      {Flag(L"border_enabled", true), Real(L"border_width", 4), Text(L"border_position", L"1")}));
    // Unlike the padding node, this one keeps the input's size. Room for the margins comes from
    // shrinking the picture inside the frame.
    ASSERT_EQ(Output().width, 160U);
    ASSERT_EQ(Output().height, 90U);
    // Margins of 5: W = 170, H = 100 scaled into 160 x 90, so input y = (oy + 0.5) * 100 / 90 - 5
    // and x = (ox + 0.5) * 177.78 / 160 - 8.89. Row 2 lies at input y = -2.2, inside the band.
    EXPECT_TRUE(NearPixel(OutputPixel(80, 2), {255, 255, 255, 255}));
    // Row 0 lies at y = -4.4, beyond it: at most a trace of the anti-aliased edge.
    EXPECT_LT(OutputPixel(80, 0)[3], 40);
    EXPECT_TRUE(NearPixel(OutputPixel(80, 45), {40, 80, 120, 255}));
}

TEST_F(FrameStyle, AShadowWithoutSoftnessIsAHardCopyOffsetByItsDistance)
{
    SetSolid({40, 80, 120, 255}, 160, 90);
    // Without softness the shadow ends in a step, and with full opacity it is solid black, so each
    // sampled row can be compared with plain black or with nothing.
    Render(ShaderNode(L"orvex_shader_frame_style",
                      {Flag(L"shadow_enabled", true), Real(L"shadow_softness", 0), Real(L"shadow_opacity", 1)}));
    // Margins of 9 and an output scaled from 192 x 108: input x = (ox + 0.5) * 1.2 - 16,
    // y = (oy + 0.5) * 1.2 - 9. Column 150 lies at x = 164.6, right of the picture.
    struct Case
    {
        std::uint32_t row;
        // Only used to label a failure; the check itself depends on row and shadowed.
        double inputY;
        bool shadowed;
    };
    // The rows bracket both ends of the shadow: it begins between 7.2 and 8.4 and ends between
    // 97.2 and 98.4. That is the 90-pixel height of the picture moved down by about 8.
    for (const Case& entry : {Case{11, 4.8, false}, Case{13, 7.2, false}, Case{14, 8.4, true}, Case{86, 94.8, true},
                              Case{88, 97.2, true}, Case{89, 98.4, false}})
    {
        SCOPED_TRACE(entry.inputY);
        EXPECT_TRUE(NearPixel(OutputPixel(150, entry.row), entry.shadowed ? std::array<std::uint8_t, 4>{0, 0, 0, 255}
                                                                          : std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    }
    // The shadow reaches under the centre as well, so this shows that the picture is drawn on top
    // of it.
    EXPECT_TRUE(NearPixel(OutputPixel(80, 45), {40, 80, 120, 255}));
}

TEST_F(SelectedFaceBlur, TheSelectedFaceBlurPaintsTheHostsBoxesWithTheMaskColour)
{
    SetSolid({40, 80, 120, 255}, 64, 36);
    // The host passes the whole frame as the one box when faces are selected but it
    // has no analysis for the picture; rectangle boxes grown by 35 % cover it fully.
    Render(ShaderNode(L"orvex_blur_selected_face", {Text(L"style", L"2"), Text(L"mask_color", L"#80FF0000"),
                                                    Text(L"shape", L"0"), Text(L"selected_faces", L"1")}));
    // The mask colour is written as alpha, red, green, blue, so 80 is an opacity of 128 / 255,
    // about 0.502. The blend gives roughly 20, 40 and 188 for blue, green and red, and the picture
    // stays opaque.
    const double t = 128.0 / 255.0;
    const std::array<std::uint8_t, 4> painted{Byte((40 + (0 - 40) * t) / 255.0), Byte((80 + (0 - 80) * t) / 255.0),
                                              Byte((120 + (255 - 120) * t) / 255.0), 255};
    EXPECT_TRUE(NearPixel(OutputPixel(32, 18), painted));
    // The corner is the point a box smaller than the frame would miss first.
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), painted));

    // No face selected: the mask is cleared and the picture stays as it is.
    Render(ShaderNode(L"orvex_blur_selected_face", {Text(L"style", L"2"), Text(L"mask_color", L"#80FF0000"),
                                                    Text(L"shape", L"0"), Text(L"selected_faces", L"0")}),
           2);
    // The first render left a full mask behind. If it were kept when nothing is selected, this
    // pixel would still have the blended colour.
    EXPECT_TRUE(NearPixel(OutputPixel(32, 18), {40, 80, 120, 255}));
}
