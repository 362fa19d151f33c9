/*
 * Builds small text elements, pairs them with synthetic glyph squares and checks the draw plan
 * that BuildDrawPlan derives from the two. A plan is an ordered list of layers, back to front, so
 * many checks are about index and count: what lies behind the fill, what follows it, and how many
 * copies an effect takes. Expected values come from the helpers' round numbers, multiplied by the
 * scale and the element's opacity, or from the sample builders when the number of copies is not
 * the point. The later tests cover the limits on layers and vertices, and the reuse of a plan or a
 * vertex vector that still holds older content.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/TextDrawPlans.h"
#include "runtime/graphics/text/TextEffectSamples.h"
#include "runtime/ops/CrashDumpService.h"
#include "tests/graphics/support/DiagnosticEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Text;
namespace Ops = Orvex::Native::Runtime::Ops;

// Laid-out text of `count` characters, each an 8 x 10 square glyph 10 px apart; a
// second line starts at character `lineBreak` 20 px lower.
LayoutGeometry SquareGlyphs(std::uint32_t count, std::uint32_t lineBreak = 0xFFFFFFFFu)
{
    LayoutGeometry geometry;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // With the default lineBreak no index reaches the second line. With count 8 and lineBreak
        // 5, glyph 5 lands at x = 0, y = 20 and glyph 7 at x = 20.
        const bool second = i >= lineBreak;
        // The unsigned subtraction is evaluated only when i >= lineBreak, so it cannot wrap
        // around.
        const double x = 10.0 * (second ? i - lineBreak : i);
        const double y = second ? 20.0 : 0.0;
        // The glyph is tagged with character i and length 1, which is what lets range, dash and
        // bounding checks pick squares by character index.
        AppendTriangulatedGlyph({{{x, y}, {x + 8.0, y}, {x + 8.0, y + 10.0}, {x, y + 10.0}}}, i, 1, geometry);
    }
    // The width counts whole 10 px advances, so it includes the 2 px after the last square: five
    // glyphs give a layout of 50 but end at 48. Ticker periods are reckoned from the 50, bounding
    // boxes from the 48.
    geometry.layoutWidth = 10.0 * std::min(count, lineBreak);
    geometry.layoutHeight = lineBreak < count ? 30.0 : 10.0;
    return geometry;
}

// The three fill channels differ from one another and from the effect colours below, so a swapped
// channel or a mixed-up layer shows in a comparison. Tests turn the element into a ticker or 3D
// text by changing elementKind or isTicker afterwards.
MotionDesignerRenderElement TextElement(std::wstring text = L"Hello", double opacity = 1.0)
{
    MotionDesignerRenderElement element;
    element.id = L"headline";
    element.kind = 4;
    element.elementKind = L"Text";
    element.text = std::move(text);
    element.opacity = opacity;
    element.fillColor = {0.2, 0.4, 0.6, 1.0};
    return element;
}

// The long-text test finds shadow layers by this 0.1 red and green, so a change of colour here
// must be made there too.
MotionDesignerRenderTextShadow Shadow(double alpha, double blur, double x = 3.0, double y = 4.0)
{
    MotionDesignerRenderTextShadow shadow;
    shadow.color = {0.1, 0.1, 0.1, alpha};
    shadow.offsetX = x;
    shadow.offsetY = y;
    shadow.blur = blur;
    return shadow;
}

// Position, padding and blurType are passed as raw strings so that tests can vary their case and
// spaces. Size is in unscaled units: 10 at a plan scale of 2 acts as 20.
MotionDesignerRenderGlow Glow(const wchar_t* position, const wchar_t* padding, const wchar_t* blurType, double size)
{
    MotionDesignerRenderGlow glow;
    glow.color = {1.0, 1.0, 0.0, 1.0};
    glow.intensity = 1.0;
    glow.size = size;
    glow.position = position;
    glow.padding = padding;
    glow.blurType = blurType;
    return glow;
}

// The style and spacing matter for broken strokes, where spacing is the gap counted in characters:
// a dotted stroke with spacing 1 marks characters 0, 2, 4 and so on.
MotionDesignerRenderTextStroke Stroke(double width, double alpha = 1.0, const wchar_t* style = L"Solid",
                                      double spacing = 0.0)
{
    MotionDesignerRenderTextStroke stroke;
    stroke.color = {0.0, 0.0, 0.0, alpha};
    stroke.width = width;
    stroke.style = style;
    stroke.spacing = spacing;
    return stroke;
}

// One padding serves the four sides, so with unequal scales any difference between the horizontal
// and vertical margins comes from the scales alone.
MotionDesignerRenderTextBounding Bounding(double alpha, double padding = 0.0, double radius = 0.0)
{
    MotionDesignerRenderTextBounding bounding;
    bounding.color = {0.0, 0.0, 1.0, alpha};
    bounding.paddingLeft = padding;
    bounding.paddingTop = padding;
    bounding.paddingRight = padding;
    bounding.paddingBottom = padding;
    bounding.cornerRadius = radius;
    return bounding;
}

// Gives one square per wchar_t of the text, all on one line, and the same scale on both axes.
// Tests that need a line break, unequal scales or special geometry call BuildDrawPlan directly.
DrawPlan Plan(const MotionDesignerRenderElement& element, double scale = 1.0, double width = 400.0,
              double height = 100.0)
{
    return BuildDrawPlan(element, SquareGlyphs(static_cast<std::uint32_t>(element.text.size())), width, height,
                         scale, scale);
}

// Returns the message of the GraphicsException that planning raises, or an empty string when
// planning succeeds, so comparing with a message also proves that something was thrown. Other
// exception types pass through and fail the test.
std::string ThrownBy(const MotionDesignerRenderElement& element, double width = 400.0)
{
    try
    {
        Plan(element, 1.0, width);
    }
    catch (const GraphicsException& exception)
    {
        EXPECT_EQ(exception.NativeError(), 0);
        EXPECT_EQ(exception.Kind(), GraphicsFailureKind::General);
        return exception.what();
    }
    return {};
}

// The layers that are (or are not) the element's fill.
std::vector<DrawLayer> FillLayers(const DrawPlan& plan, bool fill = true)
{
    std::vector<DrawLayer> layers;
    for (const DrawLayer& layer : plan.layers)
    {
        if (layer.fill == fill)
        {
            layers.push_back(layer);
        }
    }
    return layers;
}

// Since layers are drawn in order, the index of the first fill is also the number of layers behind
// it. A plan without a fill gives the layer count, one past the last index.
std::size_t IndexOfFill(const DrawPlan& plan)
{
    for (std::size_t i = 0; i < plan.layers.size(); ++i)
    {
        if (plan.layers[i].fill)
        {
            return i;
        }
    }
    return plan.layers.size();
}

// Empty text wins over everything else that is set: the ticker flag on the element does not reach
// the plan, and neither the shadow nor the box leaves a layer.
TEST(TextDrawPlans, EmptyTextDrawsNothing)
{
    MotionDesignerRenderElement element = TextElement(L"");
    element.isTicker = true;
    element.textShadows = {Shadow(1.0, 0.0)};
    element.textBoundings = {Bounding(1.0)};
    const DrawPlan plan = Plan(element);
    EXPECT_TRUE(plan.layers.empty());
    EXPECT_TRUE(plan.boundingLayers.empty());
    EXPECT_FALSE(plan.ticker);
}

TEST(TextDrawPlans, TheFillLayerCarriesTheFillColourAndTheElementRange)
{
    const DrawPlan plain = Plan(TextElement(L"Hello", 0.5));
    ASSERT_EQ(plain.layers.size(), 1u);
    const DrawLayer& fill = plain.layers[0];
    // The alpha is the fill's 1.0 times the element's opacity 0.5; red, green and blue are not
    // multiplied by the opacity.
    EXPECT_EQ(fill.color, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(fill.offsetX, 0.0);
    EXPECT_EQ(fill.offsetY, 0.0);
    EXPECT_EQ(fill.textStart, 0u);
    EXPECT_EQ(fill.textLength, 5u);
    EXPECT_FALSE(fill.limitToTextRange);
    EXPECT_TRUE(fill.fill);
    EXPECT_FALSE(fill.glow);
    EXPECT_FALSE(plain.ticker);

    // A character range of the element limits the fill, cut to the text.
    MotionDesignerRenderElement ranged = TextElement(L"Hello");
    ranged.rangeOverlayFlag = true;
    // The range is packed into 64 bits, start in the low half and length in the high half. Start 3
    // and length 10 on a text of 5 characters are cut to 5 - 3 = 2.
    ranged.rangeOverlayValues = 3u | (std::uint64_t{10} << 32);
    const DrawLayer limited = Plan(ranged).layers.at(0);
    EXPECT_EQ(limited.textStart, 3u);
    EXPECT_EQ(limited.textLength, 2u);
    EXPECT_TRUE(limited.limitToTextRange);

    // Colours are clamped into 0..1.
    MotionDesignerRenderElement bright = TextElement();
    bright.fillColor = {1.5, -0.5, 0.5, 2.0};
    EXPECT_EQ(Plan(bright).layers.at(0).color, (std::array<float, 4>{1.0f, 0.0f, 0.5f, 1.0f}));
}

TEST(TextDrawPlans, ATransparentFillIsDrawnAsAPlaceholderOnlyWhenAskedTo)
{
    MotionDesignerRenderElement element = TextElement(L"Hi", 0.8);
    element.fillColor.alpha = 0.0;
    element.clearFillPlaceholder = true;
    const DrawPlan placeholder = Plan(element);
    ASSERT_EQ(placeholder.layers.size(), 1u);
    // The placeholder has its own near-white colour and takes its alpha from the element's
    // opacity, 0.8, because the fill's own alpha is zero. It still counts as the fill, so effects
    // keep their order around it.
    EXPECT_EQ(placeholder.layers[0].color, (std::array<float, 4>{0.97f, 0.98f, 0.99f, 0.8f}));
    EXPECT_TRUE(placeholder.layers[0].fill);

    element.clearFillPlaceholder = false;
    EXPECT_TRUE(Plan(element).layers.empty());
}

TEST(TextDrawPlans, ShadowsAreDrawnBehindTheFillAndComposeToTheirOpacity)
{
    MotionDesignerRenderElement element = TextElement(L"Hi", 0.5);
    // A blur of 0.25 at scale 2 is half a pixel, too little to spread, so the shadow stays a
    // single copy. Its offset 3, 4 becomes 6, 8 and its alpha is 0.8 * 0.5 = 0.4.
    element.textShadows = {Shadow(0.8, 0.25)};
    const DrawPlan sharp = Plan(element, 2.0);
    ASSERT_EQ(sharp.layers.size(), 2u);
    EXPECT_EQ(sharp.layers[0].offsetX, 6.0);
    EXPECT_EQ(sharp.layers[0].offsetY, 8.0);
    EXPECT_FLOAT_EQ(sharp.layers[0].color[3], 0.4f);
    EXPECT_FALSE(sharp.layers[0].fill);
    EXPECT_TRUE(sharp.layers[1].fill);

    element.textShadows = {Shadow(0.8, 6.0)};
    const DrawPlan soft = Plan(element);
    const std::vector<DrawLayer> shadow = FillLayers(soft, false);
    ASSERT_GT(shadow.size(), 1u);
    EXPECT_LE(shadow.size(), 257u);
    EXPECT_EQ(IndexOfFill(soft), shadow.size());
    // Copies laid over one another cover 1 - (1 - a1)(1 - a2)..., so the alphas must not simply
    // add up to the target. Two copies meant to reach 0.4, for instance, need about 0.225 each,
    // since 0.775 * 0.775 is about 0.6.
    double uncovered = 1.0;
    for (const DrawLayer& layer : shadow)
    {
        uncovered *= 1.0 - layer.color[3];
    }
    EXPECT_NEAR(1.0 - uncovered, 0.4, 1e-5);

    // A fully transparent shadow is dropped before it is split into copies, leaving the fill
    // alone.
    element.textShadows = {Shadow(0.0, 6.0)};
    EXPECT_EQ(Plan(element).layers.size(), 1u);
}

TEST(TextDrawPlans, GlowsCarryTheirPaddingAndInnerGlowsComeAfterTheFill)
{
    struct Case
    {
        MotionDesignerRenderGlow glow;
        double padding;
        bool afterFill;
    };
    // With size 10 at scale 2, automatic padding is 20 for a box blur and three times that, 60,
    // for a Gaussian one. A manual amount of 7 scales to 14, while no padding and an inner glow
    // both give 0. The spellings vary because the names are matched without regard to case or
    // outer spaces.
    const Case cases[] = {
        {Glow(L"Outer", L"Auto", L"Box", 10.0), 20.0, false},
        {Glow(L" outer", L"auto", L"Gaussian", 10.0), 60.0, false},
        {[] {
             MotionDesignerRenderGlow glow = Glow(L"Outer", L"Manual", L"Box", 10.0);
             glow.paddingAmount = 7.0;
             return glow;
         }(),
         14.0, false},
        {Glow(L"Outer", L"none", L"Box", 10.0), 0.0, false},
        {Glow(L"INNER", L"Auto", L"Box", 10.0), 0.0, true},
    };
    for (const Case& c : cases)
    {
        MotionDesignerRenderElement element = TextElement();
        element.glows = {c.glow};
        const DrawPlan plan = Plan(element, 2.0);
        const std::vector<DrawLayer> glows = FillLayers(plan, false);
        ASSERT_FALSE(glows.empty());
        EXPECT_EQ(glows.size(), BuildGlowSamples(c.glow, 2.0, 1.0).size());
        for (const DrawLayer& layer : glows)
        {
            EXPECT_TRUE(layer.glow);
            EXPECT_EQ(layer.glowPadding, c.padding) << c.glow.padding << c.glow.blurType;
        }
        // An inner glow must cover the fill, so the fill is at index 0; an outer glow has all its
        // copies behind the fill.
        EXPECT_EQ(IndexOfFill(plan), c.afterFill ? 0u : glows.size());
    }

    // Below the threshold, or hollow and too small to blur, a glow adds nothing.
    MotionDesignerRenderElement element = TextElement(L"Hi", 0.5);
    MotionDesignerRenderGlow glow = Glow(L"Outer", L"Auto", L"Box", 10.0);
    // The glow's alpha and intensity are 1 and the opacity is 0.5, so a threshold of 0.6 removes
    // it. The threshold 0.5 below is the boundary, where equality keeps the glow.
    glow.threshold = 0.6;
    element.glows = {glow};
    EXPECT_EQ(Plan(element).layers.size(), 1u);
    element.glows[0].threshold = 0.5;
    EXPECT_GT(Plan(element).layers.size(), 1u);
    // Size 0.2 at scale 2 is 0.4 px, below what gets blurred, and ignoreSourceBorder leaves out
    // the unblurred copy, so nothing remains to draw.
    glow = Glow(L"Outer", L"Auto", L"Box", 0.2);
    glow.ignoreSourceBorder = true;
    element.glows = {glow};
    EXPECT_EQ(Plan(element, 2.0).layers.size(), 1u);
}

TEST(TextDrawPlans, StrokesAreOpaqueRingsPerCharacterRange)
{
    MotionDesignerRenderElement element = TextElement(L"0123456789", 0.5);
    element.textStrokes = {Stroke(3.0, 0.8)};
    const DrawPlan solid = Plan(element);
    const std::vector<DrawLayer> rings = FillLayers(solid, false);
    ASSERT_EQ(rings.size(), BuildStrokeSamples(element.textStrokes[0], 1.0).size());
    EXPECT_EQ(IndexOfFill(solid), rings.size());
    for (const DrawLayer& layer : rings)
    {
        // Each ring copy carries the full 0.8 * 0.5 = 0.4, unlike shadow copies, which share their
        // opacity among them.
        EXPECT_FLOAT_EQ(layer.color[3], 0.4f);
        EXPECT_EQ(layer.textStart, 0u);
        EXPECT_EQ(layer.textLength, 10u);
        EXPECT_FALSE(layer.limitToTextRange);
    }

    // Dashes of the element's own stroke draw their own characters.
    element.textStrokes = {Stroke(3.0, 0.8, L"Dashed", 2.0)};
    const std::vector<DrawLayer> dashed = FillLayers(Plan(element), false);
    // Ten characters with a gap of 2 split into two dashes of 4, at 0 to 3 and 6 to 9. Each dash
    // needs its own full set of ring copies limited to its characters, hence twice the layers.
    ASSERT_EQ(dashed.size(), 2 * rings.size());
    EXPECT_EQ(dashed.front().textStart, 0u);
    EXPECT_EQ(dashed.front().textLength, 4u);
    EXPECT_EQ(dashed.back().textStart, 6u);
    EXPECT_EQ(dashed.back().textLength, 4u);
    EXPECT_TRUE(dashed.front().limitToTextRange);

    // No width, no alpha or a trim that leaves nothing: no stroke layers.
    MotionDesignerRenderTextStroke trimmed = Stroke(3.0);
    trimmed.trimStart = trimmed.trimEnd = 40.0;
    // The list also has a stroke 0.3 wide, which is above zero yet too thin to give a ring. In
    // each case only the fill is left.
    for (const MotionDesignerRenderTextStroke& stroke : {Stroke(0.0), Stroke(3.0, 0.0), Stroke(0.3), trimmed})
    {
        element.textStrokes = {stroke};
        EXPECT_EQ(Plan(element).layers.size(), 1u);
    }
}

TEST(TextDrawPlans, ThreeDimensionalTextStacksShadedCopies)
{
    MotionDesignerRenderElement element = TextElement(L"3D");
    // The outer spaces are deliberate input: the kind must still be recognised as 3D text.
    element.elementKind = L" Text3D ";
    element.text3DColor = {0.5, 0.5, 0.5, 1.0};
    element.text3DBevelColor = {1.0, 1.0, 1.0, 0.5};
    element.text3DDepth = 200.0;
    element.text3DBevelSize = 40.0;
    element.text3DAngle = 0.0;
    element.text3DLightAngle = 0.0;
    element.text3DLightIntensity = 100.0;
    element.text3DPerspective = 100.0;
    element.text3DShading = L"Flat";
    const DrawPlan plan = Plan(element);
    // The depth of 200 is held to 128 extrusion copies and the bevel of 40 to 32 steps, which are
    // used twice, once for the highlight and once for the edge shade. So the fill comes after 192
    // layers.
    ASSERT_EQ(IndexOfFill(plan), 128u + 32u + 32u);
    // The farthest extrusion copy first, stretched by the taper; flat shading keeps the colour.
    EXPECT_NEAR(plan.layers[0].offsetX, 128.0 * 1.35, 1e-9);
    EXPECT_NEAR(plan.layers[0].offsetY, 0.0, 1e-9);
    EXPECT_EQ(plan.layers[0].color, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    // The last extrusion copy is the nearest one, a single pixel from the text and not stretched,
    // while the farthest is moved by 128 * 1.35 = 172.8.
    EXPECT_NEAR(plan.layers[127].offsetX, 1.0, 1e-9);
    // Bevel highlights towards the light, then the edge shade.
    EXPECT_NEAR(plan.layers[128].offsetX, -32.0, 1e-9);
    EXPECT_FLOAT_EQ(plan.layers[128].color[0], 1.0f);
    EXPECT_FLOAT_EQ(plan.layers[128].color[3], 0.5f);
    EXPECT_NEAR(plan.layers[160].offsetX, 32.0, 1e-9);
    // The edge shade darkens the 3D colour from 0.5 to 0.31, and lies on the opposite side from
    // the highlight.
    EXPECT_FLOAT_EQ(plan.layers[160].color[0], 0.31f);

    // Glossy shading in full light (L = 1): the nearest copy (t = 0) is shaded by
    // 0.35 + 0.55 + 0.55, the farthest (t = 1) by 0.55 + 0.55.
    element.text3DShading = L"glossy";
    element.text3DDepth = 2.0;
    element.text3DBevelSize = 0.0;
    const DrawPlan glossy = Plan(element);
    // A depth of 2 gives two copies and a bevel of 0 gives none, so layer 0 is the farthest copy
    // and layer 1 the nearest. Their reds are 0.5 * 1.10 = 0.55 and 0.5 * 1.45 = 0.725.
    ASSERT_EQ(IndexOfFill(glossy), 2u);
    EXPECT_FLOAT_EQ(glossy.layers[1].color[0], static_cast<float>(0.5 * (0.35 + 0.55 + 0.55)));
    EXPECT_FLOAT_EQ(glossy.layers[0].color[0], static_cast<float>(0.5 * (0.55 + 0.55)));

    // The depth and colours are still set, but they have no effect once the kind is plain text.
    element.elementKind = L"Text";
    EXPECT_EQ(Plan(element).layers.size(), 1u);
}

TEST(TextDrawPlans, RangeOverlaysRestyleTheirCharacters)
{
    MotionDesignerRenderElement element = TextElement(L"0123456789", 0.5);
    MotionDesignerRenderTextRangeOverlay overlay;
    overlay.hasFill = true;
    overlay.fillColor = {1.0, 0.0, 0.0, 0.6};
    // Start 7 with length 10 runs past the ten characters and is cut to 3, so the overlay covers
    // 7, 8 and 9.
    overlay.rangeStart = 7;
    overlay.rangeLength = 10;
    overlay.strokes = {Stroke(3.0, 1.0, L"dotted", 1.0)};
    overlay.shadows = {Shadow(1.0, 0.0)};
    element.textRangeOverlays = {overlay};
    const DrawPlan plan = Plan(element);
    ASSERT_EQ(IndexOfFill(plan), 0u);
    const std::size_t rings = BuildStrokeSamples(overlay.strokes[0], 1.0).size();
    // After the element's fill: the shadow, the dots at 7 and 9, then the overlay's fill.
    ASSERT_EQ(plan.layers.size(), 1u + 1u + 2 * rings + 1u);
    const DrawLayer& shadow = plan.layers[1];
    EXPECT_EQ(shadow.textStart, 7u);
    EXPECT_EQ(shadow.textLength, 3u);
    EXPECT_TRUE(shadow.limitToTextRange);
    EXPECT_EQ(plan.layers[2].textStart, 7u);
    EXPECT_EQ(plan.layers[2].textLength, 1u);
    EXPECT_EQ(plan.layers[2 + rings].textStart, 9u);
    EXPECT_TRUE(plan.layers[2 + rings].limitToTextRange);
    const DrawLayer& fill = plan.layers.back();
    EXPECT_EQ(fill.color, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.3f}));
    // The fill flag marks the element's own fill only; an overlay's fill is an ordinary layer with
    // alpha 0.6 * 0.5 = 0.3.
    EXPECT_FALSE(fill.fill);
    EXPECT_TRUE(fill.limitToTextRange);

    // A range that starts at the text length holds no characters, so the whole overlay is dropped.
    element.textRangeOverlays[0].rangeStart = 10;
    EXPECT_EQ(Plan(element).layers.size(), 1u);
}

TEST(TextDrawPlans, BoundingBoxesCoverEachLineOfTheirRange)
{
    MotionDesignerRenderElement element = TextElement(L"abcdefgh", 0.5);
    // The second bounding is transparent and must add nothing, so two layers are expected, one per
    // line of the first, and not four.
    element.textBoundings = {Bounding(0.8, 2.0, 3.0), Bounding(0.0, 1.0)};
    const DrawPlan plan =
        BuildDrawPlan(element, SquareGlyphs(8, 5), 400.0, 100.0, 2.0, 3.0); // two lines: 5 and 3 glyphs
    ASSERT_EQ(plan.boundingLayers.size(), 2u);
    const BoundingLayer& first = plan.boundingLayers[0];
    // Scale applies to the padding but not to the glyph bounds, which are used as laid out:
    // padding 2 becomes 4 across and 6 down, while the line still ends at 48. The radius 3 grows
    // by the factor 2, not 3.
    EXPECT_EQ(first.minX, -4.0);
    EXPECT_EQ(first.minY, -6.0);
    EXPECT_EQ(first.maxX, 48.0 + 4.0);
    EXPECT_EQ(first.maxY, 10.0 + 6.0);
    EXPECT_EQ(first.cornerRadius, 6.0);
    EXPECT_EQ(first.color, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.4f}));
    EXPECT_EQ(plan.boundingLayers[1].minY, 20.0 - 6.0);
    // The second line has three glyphs, the last at x = 20, so it ends at 28 before the padding.
    EXPECT_EQ(plan.boundingLayers[1].maxX, 28.0 + 4.0);

    // An overlay's boxes cover only its characters; a range without glyphs falls back
    // to the bounds of the whole layout.
    element.textBoundings.clear();
    MotionDesignerRenderTextRangeOverlay overlay;
    overlay.rangeStart = 1;
    overlay.rangeLength = 2;
    overlay.boundings = {Bounding(1.0)};
    element.textRangeOverlays = {overlay};
    const DrawPlan covered = BuildDrawPlan(element, SquareGlyphs(8, 5), 400.0, 100.0, 1.0, 1.0);
    ASSERT_EQ(covered.boundingLayers.size(), 1u);
    // Characters 1 and 2 are the squares at 10 to 18 and 20 to 28.
    EXPECT_EQ(covered.boundingLayers[0].minX, 10.0);
    EXPECT_EQ(covered.boundingLayers[0].maxX, 28.0);
    // This geometry has a size but no triangles or bitmaps, so the box has to come from the layout
    // size.
    LayoutGeometry empty;
    empty.layoutWidth = 120.0;
    empty.layoutHeight = 30.0;
    const DrawPlan fallback = BuildDrawPlan(element, empty, 400.0, 100.0, 1.0, 1.0);
    ASSERT_EQ(fallback.boundingLayers.size(), 1u);
    EXPECT_EQ(fallback.boundingLayers[0].maxX, 120.0);
    EXPECT_EQ(fallback.boundingLayers[0].maxY, 30.0);

    // Colour glyph boxes count as glyphs.
    LayoutGeometry emoji;
    BitmapGlyph glyph;
    glyph.x = 50.0;
    glyph.y = 5.0;
    glyph.width = 20.0;
    glyph.height = 20.0;
    // The glyph covers characters 1 and 2, exactly the overlay's range, so its own box, 50 to 70
    // by 5 to 25, becomes the bounds.
    glyph.textStart = 1;
    glyph.textLength = 2;
    emoji.bitmapGlyphs.push_back(glyph);
    const DrawPlan bitmap = BuildDrawPlan(element, emoji, 400.0, 100.0, 1.0, 1.0);
    ASSERT_EQ(bitmap.boundingLayers.size(), 1u);
    EXPECT_EQ(bitmap.boundingLayers[0].minX, 50.0);
    EXPECT_EQ(bitmap.boundingLayers[0].maxY, 25.0);
}

TEST(TextDrawPlans, TickersRepeatEveryLayerAlongTheirAxis)
{
    struct Case
    {
        const char* name;
        const wchar_t* direction;
        bool loop;
        double seconds;
        std::vector<double> offsets;
    };
    // Text 50 px wide in a 200 px box, gap 30, speed 100: a period of 80 px.
    const Case cases[] = {
        {"still", L"Left", false, 0.0, {0.0}},
        {"once to the left", L"left", false, 1.0, {-100.0}},
        {"once, to its end", L"Right", false, 10.0, {280.0}},
        {"looping left", L"", true, 1.25, {-45.0, 35.0, 115.0, 195.0}},
        {"looping right", L"RIGHT", true, 1.25, {45.0, -35.0}},
    };
    for (const Case& c : cases)
    {
        MotionDesignerRenderElement element = TextElement(L"Ticks");
        element.elementKind = L" Ticker";
        element.tickerDirection = c.direction;
        element.tickerLoop = c.loop ? 1 : 0;
        element.tickerGap = 30.0;
        element.tickerSpeed = 100.0;
        element.tickerElapsedSeconds = c.seconds;
        const DrawPlan plan = Plan(element, 1.0, 200.0, 100.0);
        EXPECT_TRUE(plan.ticker);
        std::vector<double> offsets;
        for (const DrawLayer& layer : plan.layers)
        {
            offsets.push_back(layer.offsetX);
            EXPECT_EQ(layer.offsetY, 0.0);
        }
        // The sizes must match before the loop below indexes the expected offsets.
        ASSERT_EQ(offsets.size(), c.offsets.size()) << c.name;
        for (std::size_t i = 0; i < offsets.size(); ++i)
        {
            EXPECT_NEAR(offsets[i], c.offsets[i], 1e-9) << c.name << i;
        }
    }

    // Vertical tickers move along y; given run offsets are scaled; boundings stay.
    MotionDesignerRenderElement element = TextElement(L"Up");
    element.isTicker = true;
    element.tickerDirection = L"up";
    element.tickerTextOffsets = {5.0, 15.0};
    element.textShadows = {Shadow(1.0, 0.0, 1.0, 0.0)};
    element.textBoundings = {Bounding(1.0)};
    const DrawPlan plan = Plan(element, 2.0);
    // A layer is repeated at both offsets before the next layer begins, so both shadows come first
    // and both fills after, which keeps a shadow from covering a neighbouring run's fill. The
    // shadow's own x offset 1 * 2 = 2 is kept, and the runs 5 and 15 become 10 and 30 along y.
    ASSERT_EQ(plan.layers.size(), 4u);
    EXPECT_EQ(plan.layers[0].offsetX, 2.0);
    EXPECT_EQ(plan.layers[0].offsetY, 10.0);
    EXPECT_EQ(plan.layers[1].offsetY, 30.0);
    EXPECT_TRUE(plan.layers[3].fill);
    EXPECT_EQ(plan.boundingLayers.size(), 1u);
}

TEST(TextDrawPlans, ExactlyTheBudgetOfEffectLayersFits)
{
    MotionDesignerRenderElement element = TextElement(L"Full");
    element.isTicker = true;
    // One plain fill repeated once per offset gives exactly as many layers as there are offsets,
    // so this hits the limit itself and one more offset goes past it.
    element.tickerTextOffsets.assign(kTextLayerBudget, 1.0);
    EXPECT_EQ(Plan(element).layers.size(), kTextLayerBudget);
    element.tickerTextOffsets.push_back(1.0);
    EXPECT_EQ(ThrownBy(element), "The GPU text effect layer budget is exhausted.");

    // Twelve blurred shadows of 257 copies pass the budget before the fill.
    MotionDesignerRenderElement shadows = TextElement(L"Soft");
    MotionDesignerRenderTextShadow wide = Shadow(1.0, 500.0);
    ASSERT_EQ(BuildShadowSamples(wide, 1.0, 1.0, 1.0, 1.0).size(), 257u);
    shadows.textShadows.assign(12, wide);
    EXPECT_EQ(ThrownBy(shadows), "The GPU text effect layer budget is exhausted.");
    // Eleven shadows and the fill make 2828 layers and fit, while twelve already make 3084.
    shadows.textShadows.resize(11);
    EXPECT_EQ(Plan(shadows).layers.size(), 11u * 257u + 1u);

    // A dotted stroke of 320 copies over ten dots passes it inside the stroke loop.
    MotionDesignerRenderElement stroked = TextElement(L"0123456789abcdefghij");
    stroked.textStrokes = {Stroke(200.0, 1.0, L"dot", 1.0)};
    EXPECT_EQ(ThrownBy(stroked), "The GPU text effect layer budget is exhausted.");

    MotionDesignerRenderElement boxed = TextElement(L"Box");
    // Boxes are counted apart from the effect layers, against the same number but with a message
    // of their own.
    boxed.textBoundings.assign(kTextLayerBudget, Bounding(1.0));
    EXPECT_EQ(Plan(boxed).boundingLayers.size(), kTextLayerBudget);
    boxed.textBoundings.push_back(Bounding(1.0));
    EXPECT_EQ(ThrownBy(boxed), "The GPU text bounding layer budget is exhausted.");
}

// Every layer uploads the glyph triangles again: a long text with a soft shadow, a glow
// and an outline thins the soft copies until its layers fit its share of a frame's
// geometry, the fill and the stroke drawn in full and the shadow still at its opacity.
TEST(TextDrawPlans, ALongTextThinsItsSoftCopiesToItsShareOfTheFrameGeometry)
{
    MotionDesignerRenderElement element = TextElement(std::wstring(1000, L'x'));
    const MotionDesignerRenderTextShadow shadow = Shadow(0.5, 12.0);
    const MotionDesignerRenderGlow glow = Glow(L"Outer", L"Auto", L"Gaussian", 6.0);
    const MotionDesignerRenderTextStroke stroke = Stroke(2.0);
    element.textShadows = {shadow};
    element.glows = {glow};
    element.textStrokes = {stroke};
    // Picks out one effect by its red and green, 0.1 for the shadow, 1 for the glow and 0 for the
    // stroke, and returns how many copies it has and the opacity they compose to. The colours must
    // stay distinct for this to work.
    const auto count = [](const DrawPlan& plan, float red, float green) {
        std::size_t layers = 0;
        double uncovered = 1.0;
        for (const DrawLayer& layer : plan.layers)
        {
            if (!layer.fill && layer.color[0] == red && layer.color[1] == green)
            {
                ++layers;
                uncovered *= 1.0 - layer.color[3];
            }
        }
        return std::pair{layers, 1.0 - uncovered};
    };

    const std::size_t vertices = SquareGlyphs(1000).points.size();
    const DrawPlan plan = Plan(element);
    // The cost is layers times vertices, because each layer holds the whole text again.
    EXPECT_LE(plan.layers.size() * vertices, kTextVertexBudget);
    const auto [shadows, shadowCoverage] = count(plan, 0.1f, 0.1f);
    const auto [glows, glowCoverage] = count(plan, 1.0f, 1.0f);
    EXPECT_LT(shadows, BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 1.0).size());
    // Thinning has a floor, so a soft shadow keeps at least nine copies. The copies that remain
    // must get higher alphas, or the coverage checked next would fall below 0.5.
    EXPECT_GE(shadows, 9u);
    EXPECT_NEAR(shadowCoverage, 0.5, 1e-6);
    EXPECT_LT(glows, BuildGlowSamples(glow, 1.0, 1.0).size());
    // The glow composes to just under 1, since reaching 1 exactly would take a copy that is opaque
    // by itself.
    EXPECT_NEAR(glowCoverage, 0.999999, 1e-6);
    EXPECT_EQ(count(plan, 0.0f, 0.0f).first, BuildStrokeSamples(stroke, 1.0).size());
    EXPECT_TRUE(plan.layers.back().fill);

    // A short text keeps every copy.
    element.text = L"Short";
    // Plan lays out glyphs from the current text, so changing the text alone shrinks the geometry
    // to five squares.
    const DrawPlan full = Plan(element);
    EXPECT_EQ(count(full, 0.1f, 0.1f).first, BuildShadowSamples(shadow, 1.0, 1.0, 1.0, 1.0).size());
    EXPECT_EQ(count(full, 1.0f, 1.0f).first, BuildGlowSamples(glow, 1.0, 1.0).size());
}

TEST(TextDrawPlans, ALoopingTickerWhoseRepeatedShadowPassesTheBudgetIsDrawnWithoutIt)
{
    // The capture has to be in place before the first plan, since that is the one that writes the
    // warning.
    const Orvex::Tests::Graphics::ScopedDiagnosticEvents events(L"Graphics");

    // 257 shadow copies and the fill, repeated 12 times across the box: 3096 layers.
    MotionDesignerRenderElement element = TextElement(L"News");
    element.id = L"ticker-with-a-soft-shadow";
    element.isTicker = true;
    element.tickerGap = 10.0;
    element.textShadows = {Shadow(1.0, 500.0)};
    element.textBoundings = {Bounding(1.0)};
    const DrawPlan plan = Plan(element, 1.0, 600.0, 100.0);
    // Four glyphs and the gap give a period of 40 + 10 = 50, so 600 px take 12 runs. What is left
    // is one fill per run, with the shadow gone from all of them rather than from some.
    ASSERT_EQ(plan.layers.size(), 12u);
    for (const DrawLayer& layer : plan.layers)
    {
        EXPECT_TRUE(layer.fill);
    }
    EXPECT_EQ(plan.boundingLayers.size(), 1u);
    // Every frame draws it the same way; the fault is written once per element.
    EXPECT_EQ(Plan(element, 1.0, 600.0, 100.0).layers.size(), 12u);
    EXPECT_EQ(events->Levels(), std::vector{Ops::DiagnosticLogLevel::Warning});
    // Take also empties the capture, so the later calls count just the events written since.
    std::vector<std::wstring> messages = events->Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(L"The GPU text effect layer budget is exhausted.", 0), 0u);
    EXPECT_NE(messages[0].find(L"ticker-with-a-soft-shadow"), std::wstring::npos);
    // A new id gets its own warning although the text and effects are the same, which shows that
    // the once-only rule goes by id.
    element.id = L"another-ticker-with-a-soft-shadow";
    EXPECT_EQ(Plan(element, 1.0, 600.0, 100.0).layers.size(), 12u);
    EXPECT_EQ(events->Take().size(), 1u);

    // With a box narrow enough for the shadow, it is repeated as usual.
    EXPECT_EQ(Plan(element, 1.0, 100.0, 100.0).layers.size(), 2u * 258u);
    // Layers other than shadows that still pass the budget fail the plan.
    element.textShadows.clear();
    element.textStrokes = {Stroke(200.0)};
    // The wide stroke repeated over 12 runs is too much even without shadows. This path throws and
    // writes no warning.
    EXPECT_EQ(ThrownBy(element, 600.0), "The GPU text effect layer budget is exhausted.");
    EXPECT_TRUE(events->Take().empty());
}

} // namespace

namespace
{

// A plan kept from one text and rebuilt for another is what a new plan of the other is.
TEST(TextDrawPlans, RebuildingAKeptPlanGivesWhatANewPlanGives)
{
    MotionDesignerRenderElement busy = TextElement(L"Busy headline");
    busy.elementKind = L" Ticker ";
    busy.textShadows = {Shadow(1.0, 0.0), Shadow(0.5, 0.0, -2.0, 1.0)};
    busy.textBoundings = {Bounding(1.0, 2.0)};
    MotionDesignerRenderElement tickerByKind = TextElement(L"Tick");
    tickerByKind.elementKind = L"\tTICKER";
    MotionDesignerRenderElement notATicker = TextElement(L"Tick");
    notATicker.elementKind = L"tickers";
    // The order puts plain and empty elements right after busy ones, so layers, boxes or a ticker
    // flag left from the step before would show up, and it ends by filling the plan again.
    const std::vector<MotionDesignerRenderElement> steps = {TextElement(L"Calm"), busy, TextElement(L""),
                                                            tickerByKind, notATicker, busy};

    // The kept plan starts with a ticker flag and boxes, and the assertions below make sure there
    // is something stale to clear.
    DrawPlan kept = Plan(busy);
    ASSERT_TRUE(kept.ticker);
    ASSERT_FALSE(kept.boundingLayers.empty());
    for (const MotionDesignerRenderElement& element : steps)
    {
        SCOPED_TRACE(std::wstring(element.elementKind) + L"|" + element.text);
        const LayoutGeometry geometry = SquareGlyphs(static_cast<std::uint32_t>(element.text.size()));
        // This form writes into the kept plan, while the next call returns a new one from the same
        // arguments.
        BuildDrawPlan(element, geometry, 400.0, 100.0, 1.0, 1.0, kept);
        const DrawPlan fresh = BuildDrawPlan(element, geometry, 400.0, 100.0, 1.0, 1.0);
        EXPECT_EQ(kept.ticker, fresh.ticker);
        EXPECT_EQ(kept.layers, fresh.layers);
        EXPECT_EQ(kept.boundingLayers, fresh.boundingLayers);
    }
    EXPECT_TRUE(Plan(tickerByKind).ticker);
    // The kind must match as a whole word: a tab and capitals are accepted, a longer word is not.
    EXPECT_FALSE(Plan(notATicker).ticker);
}

// Triangles made into kept storage are those made new, for the whole text and a range.
TEST(TextDrawPlans, TrianglesMadeIntoKeptStorageAreThoseMadeNew)
{
    const LayoutGeometry sixGlyphs = SquareGlyphs(6);
    const LayoutGeometry twoGlyphs = SquareGlyphs(2);
    const std::array<float, 16> quad{-1, 1, 0, 0, 1, 1, 0, 0, -1, -1, 0, 0, 1, -1, 0, 0};
    // Vertices are compared byte by byte, and the sizes come first because memcmp reads as many
    // bytes from b as a has.
    const auto same = [](const std::vector<CompositorVertex>& a, const std::vector<CompositorVertex>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CompositorVertex)) == 0;
    };
    std::vector<CompositorVertex> kept;
    TransformTriangles(sixGlyphs, quad, 60.0, 10.0, 0.0, 0.0, 1.0, false, false, 0, kAllCharacters, kept);
    ASSERT_FALSE(kept.empty());
    // Going from six glyphs to two checks that the vector shrinks: vertices left from the first
    // call would make it too long.
    TransformTriangles(twoGlyphs, quad, 60.0, 10.0, 2.0, 1.0, 1.0, true, false, 0, kAllCharacters, kept);
    EXPECT_TRUE(same(kept, TransformTriangles(twoGlyphs, quad, 60.0, 10.0, 2.0, 1.0, 1.0, true, false, 0,
                                              kAllCharacters)));
    // Start 4 and length 1 choose a single square, so the result must be a sixth of the vertices
    // of the whole text, as checked below.
    TransformTriangles(sixGlyphs, quad, 60.0, 10.0, 0.0, 0.0, 1.0, false, true, 4, 1, kept);
    EXPECT_TRUE(same(kept, TransformTriangles(sixGlyphs, quad, 60.0, 10.0, 0.0, 0.0, 1.0, false, true, 4, 1)));
    EXPECT_EQ(kept.size(), TransformTriangles(sixGlyphs, quad, 60.0, 10.0, 0.0, 0.0, 1.0, false, false, 0, kAllCharacters)
                                   .size() /
                               6);
}

} // namespace
