/*
 * Checks how text measurements are cached and how boxes are resized to the text they follow. The
 * tests build a render state in memory, run the resolve pass on it and read the changed elements
 * back by index, so the order given to Canvas matters. Measuring is replaced by simple arithmetic,
 * which makes the expected sizes exact, and a counter tells a cache hit from a fresh layout.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;

// A monospaced layout: characters half the font size wide, lines one font size high,
// wrapped at the element width when word wrap is on. Counts its layouts.
struct MonospacedText
{
    int layouts = 0;
    // Found by text alone: font size, width and wrapping do not change such a result, which lets a
    // test build a text that shrinking cannot help.
    std::map<std::wstring, Text::LayoutBounds> fixed; // exact bounds for some texts

    Text::LayoutBounds operator()(const MotionDesignerRenderElement& element)
    {
        ++layouts;
        if (const auto found = fixed.find(element.text); found != fixed.end())
            return found->second;
        const double charWidth = element.fontSize / 2.0;
        const double length = static_cast<double>(element.text.size());
        double perLine = length;
        // At least one character stays on a line, so a width below one character cannot lead to a
        // division by zero. With font size 20 and width 100, 25 characters of 10 go 10 to a line
        // and give 3 lines, 60 high.
        if (element.wordWrap && element.width > 0.0)
            perLine = std::max(1.0, std::floor(element.width / charWidth));
        // Empty text without wrapping would divide 0 by 0, so it gets 0 lines directly.
        const double lines = length == 0.0 ? 0.0 : std::ceil(length / perLine);
        // The first four values are left, top, right and bottom, not a width and a height; they
        // look alike here because the layout starts at 0, 0.
        return {0.0, 0.0, std::min(length, perLine) * charWidth, lines * element.fontSize, 0.0};
    }

    MeasureTextFunction Function()
    {
        // The function holds a pointer to this object, so the object must outlive it; copies of
        // the function raise the same counter.
        return [this](const MotionDesignerRenderElement& element) { return (*this)(element); };
    }
};

MotionDesignerRenderElement Text(const wchar_t* id, const std::wstring& text, double x, double y, double w,
                                 double h, double fontSize = 20)
{
    MotionDesignerRenderElement element;
    element.id = id;
    // The fit pass follows an element of kind 4 as text, while it ignores a target of kind 1, the
    // default of Box.
    element.kind = 4;
    element.text = text;
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    element.fontSize = fontSize;
    return element;
}

MotionDesignerRenderElement Box(const wchar_t* id, double x, double y, double w, double h, std::int32_t kind = 1)
{
    MotionDesignerRenderElement element;
    element.id = id;
    element.kind = kind;
    element.x = x;
    element.y = y;
    element.width = w;
    element.height = h;
    return element;
}

MotionDesignerRenderState Canvas(std::vector<MotionDesignerRenderElement> elements, std::uint32_t w = 1920,
                                 std::uint32_t h = 1080)
{
    MotionDesignerRenderState state;
    state.canvasWidth = w;
    state.canvasHeight = h;
    state.elements = std::move(elements);
    return state;
}

TEST(DesignerTextMetricsCache, KeepsFiveHundredTwelveAndEvictsTheLeastRecentlyUsed)
{
    MonospacedText text;
    const MeasureTextFunction measure = text.Function();
    TextLayoutMetricsCache cache;
    for (int i = 0; i < 512; ++i)
        cache.Resolve(Text(L"t", L"text " + std::to_wstring(i), 0, 0, 100, 20), 1, 1, measure);
    EXPECT_EQ(cache.Size(), 512u);
    EXPECT_EQ(text.layouts, 512);

    // A hit lays nothing out and evicts nothing, and makes its entry the newest.
    cache.Resolve(Text(L"t", L"text 0", 0, 0, 100, 20), 1, 1, measure);
    EXPECT_EQ(text.layouts, 512);
    EXPECT_EQ(cache.Size(), 512u);

    cache.Resolve(Text(L"t", L"new text", 0, 0, 100, 20), 1, 1, measure);
    EXPECT_EQ(cache.Size(), 512u) << "one entry made room";
    EXPECT_EQ(text.layouts, 513);
    // Had the hit above not renewed it, text 0 would have been the oldest entry and this lookup
    // would lay it out again.
    cache.Resolve(Text(L"t", L"text 0", 0, 0, 100, 20), 1, 1, measure);
    EXPECT_EQ(text.layouts, 513) << "the entry just used stays";
    cache.Resolve(Text(L"t", L"text 1", 0, 0, 100, 20), 1, 1, measure);
    EXPECT_EQ(text.layouts, 514) << "the least recently used one left";

    // The same text at another size or scale is another layout.
    cache.Resolve(Text(L"t", L"text 0", 0, 0, 101, 20), 1, 1, measure);
    cache.Resolve(Text(L"t", L"text 0", 0, 0, 100, 20), 2, 1, measure);
    EXPECT_EQ(text.layouts, 516);
}

TEST(DesignerTextMetricsCache, RefusesInvalidMeasurementsEveryTime)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: the left edge lies beyond the right, the top lies beyond the bottom, the right edge
    // is not a number, and the last value is negative.
    for (const Text::LayoutBounds bad : {Text::LayoutBounds{5, 0, 1, 1, 0}, Text::LayoutBounds{0, 3, 1, 1, 0},
                                         Text::LayoutBounds{0, 0, nan, 1, 0}, Text::LayoutBounds{0, 0, 1, 1, -1}})
    {
        int calls = 0;
        TextLayoutMetricsCache cache;
        const MeasureTextFunction measure = [&](const MotionDesignerRenderElement&) {
            ++calls;
            return bad;
        };
        // A refused measurement is not stored, so the second round must measure again, giving 2
        // calls and an empty cache.
        for (int frame = 0; frame < 2; ++frame)
        {
            try
            {
                cache.Resolve(Text(L"t", L"x", 0, 0, 10, 10), 1, 1, measure);
                FAIL() << "an invalid measurement is refused";
            }
            catch (const GraphicsException& failure)
            {
                EXPECT_STREQ(failure.what(), "Motion text layout measurements are invalid.");
            }
        }
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(cache.Size(), 0u);
    }
    TextLayoutMetricsCache cache;
    // An empty std::function throws by itself when called, and that exception reaches the caller
    // as it is, not as a GraphicsException.
    EXPECT_THROW(cache.Resolve(Text(L"t", L"x", 0, 0, 10, 10), 1, 1, MeasureTextFunction{}), std::bad_function_call);
}

MotionDesignerRenderElement FittedBox(const wchar_t* target, const wchar_t* anchor, double x = 100, double y = 100,
                                      double w = 50, double h = 50)
{
    MotionDesignerRenderElement box = Box(L"box", x, y, w, h);
    box.fitToTextEnabled = true;
    box.fitTargetId = target;
    box.fitAnchor = anchor;
    box.fitPaddingLeft = box.fitPaddingTop = box.fitPaddingRight = box.fitPaddingBottom = 10;
    return box;
}

TEST(DesignerFitToText, BoxesTakeTheTextSizeAboutTheirAnchor)
{
    MonospacedText text;
    // 200 by 40 plus a padding of 10 on both sides gives the 220 by 60 used below.
    text.fixed[L"name"] = {0, 0, 200, 40, 0};
    struct Case
    {
        const wchar_t* anchor;
        double x;
        double y;
    };
    // The document box is (100, 100) 50 x 50; the fitted box is 220 x 60.
    for (const Case c : {Case{L"TopLeft", 100, 100}, Case{L"BottomRight", 100 - 170, 100 - 10},
                         Case{L"Middle", 100 - 85, 100 - 5}, Case{L"Left Bottom", 100, 90}})
    {
        // The box gains 170 in width and 10 in height. A right or bottom anchor moves it back by
        // the full gain, the middle by half (85 and 5), and a left or top edge stays. The label's
        // own place at (500, 500) plays no part in the expected positions.
        MotionDesignerRenderState state =
            Canvas({FittedBox(L"label", c.anchor), Text(L"label", L"name", 500, 500, 300, 100)});
        TextLayoutMetricsCache cache;
        ASSERT_TRUE(HasTextLayoutEffects(state));
        ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
        const MotionDesignerRenderElement& box = state.elements[0];
        const std::wstring anchor = c.anchor;
        EXPECT_EQ(box.width, 220.0) << std::string(anchor.begin(), anchor.end());
        EXPECT_EQ(box.height, 60.0);
        EXPECT_EQ(box.x, c.x) << std::string(anchor.begin(), anchor.end());
        EXPECT_EQ(box.y, c.y) << std::string(anchor.begin(), anchor.end());
    }

    // One axis only, and never below the document size with grow-only.
    MotionDesignerRenderElement heightOnly = FittedBox(L"label", L"TopLeft");
    heightOnly.fitSizing = L"Height";
    MotionDesignerRenderElement widthOnly = FittedBox(L"label", L"TopLeft");
    widthOnly.id = L"box2";
    widthOnly.fitSizing = L"Width";
    // The text asks for 220 by 60 and the document has 400 by 10, so with this flag the width
    // stays 400 and the height grows to 60.
    MotionDesignerRenderElement grow = FittedBox(L"label", L"TopLeft", 0, 0, 400, 10);
    grow.id = L"box3";
    grow.fitFlags = 1;
    MotionDesignerRenderState state =
        Canvas({heightOnly, widthOnly, grow, Text(L"label", L"name", 500, 500, 300, 100)});
    TextLayoutMetricsCache cache;
    ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
    EXPECT_EQ(state.elements[0].width, 50.0);
    EXPECT_EQ(state.elements[0].height, 60.0);
    EXPECT_EQ(state.elements[1].width, 220.0);
    EXPECT_EQ(state.elements[1].height, 50.0);
    EXPECT_EQ(state.elements[2].width, 400.0);
    EXPECT_EQ(state.elements[2].height, 60.0);
}

TEST(DesignerFitToText, OnlyAVisibleTextOtherThanItselfIsFollowed)
{
    MonospacedText text;
    const std::vector<std::pair<const char*, MotionDesignerRenderState>> cases = {
        {"unknown target", Canvas({FittedBox(L"nobody", L"Left"), Text(L"t", L"abc", 0, 0, 100, 20)})},
        {"itself", Canvas({FittedBox(L"box", L"Left")})},
        {"hidden text",
         [] {
             auto state = Canvas({FittedBox(L"t", L"Left"), Text(L"t", L"abc", 0, 0, 100, 20)});
             state.elements[1].visible = false;
             return state;
         }()},
        {"not text", Canvas({FittedBox(L"t", L"Left"), Box(L"t", 0, 0, 100, 20)})},
    };
    // Bound by value, since resolving writes to the state and the list is const.
    for (auto [name, state] : cases)
    {
        TextLayoutMetricsCache cache;
        ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
        EXPECT_EQ(state.elements[0].width, 50.0) << name;
        EXPECT_EQ(state.elements[0].x, 100.0) << name;
    }
    // None of the cases gets as far as measuring, so a refused target costs no layout.
    EXPECT_EQ(text.layouts, 0);

    // The first of two elements with the target's id is followed.
    MotionDesignerRenderState twins = Canvas({FittedBox(L"t", L"TopLeft"), Text(L"t", L"abcd", 0, 0, 500, 20),
                                              Text(L"t", L"abcdefgh", 0, 0, 500, 20)});
    TextLayoutMetricsCache cache;
    ResolveTextLayoutEffects(twins, 1, 1, cache, text.Function());
    EXPECT_EQ(twins.elements[0].width, 4 * 10 + 20.0);
}

TEST(DesignerFitToText, FollowingTheTextTakesItsInkBoxRotationAndSkews)
{
    MonospacedText text;
    text.fixed[L"name"] = {10, 5, 110, 25, 0};
    MotionDesignerRenderElement label = Text(L"label", L"name", 200, 100, 300, 100);
    // This anchor places the box on the ink of the text instead of at its own document position.
    // The ink is 100 by 20, or 120 by 40 with padding.
    MotionDesignerRenderElement box = FittedBox(L"label", L"Text");
    box.fitOffsetX = 3;
    box.fitOffsetY = -2;
    MotionDesignerRenderState state = Canvas({box, label});
    TextLayoutMetricsCache cache;
    ResolveTextLayoutEffects(state, 1, 1, cache, text.Function());
    const auto& fitted = state.elements[0];
    EXPECT_EQ(fitted.width, 120.0);
    EXPECT_EQ(fitted.height, 40.0);
    // The text's x plus the ink's left edge, less the padding, plus the offset: 203. The y works
    // out to 93 in the same way.
    EXPECT_DOUBLE_EQ(fitted.x, 200 + 10 - 10 + 3);
    EXPECT_DOUBLE_EQ(fitted.y, 100 + 5 - 10 - 2);

    // Turned half way round the text's centre (350, 150).
    label.rotationDegrees = 180;
    // A skew of zero leaves the geometry alone but shows in the count that the box takes over the
    // text's skews.
    label.skewEffects.push_back({0, 0});
    MotionDesignerRenderState turned = Canvas({box, label});
    ResolveTextLayoutEffects(turned, 1, 1, cache, text.Function());
    const auto& t = turned.elements[0];
    const double boxCentreX = 203 + 60;
    const double boxCentreY = 93 + 20;
    // A half turn sends the box's centre (263, 113) to (437, 187). Half its size, 60 and 20, is
    // added because x and y are its corner. The tolerance allows for rounding in the trigonometry.
    EXPECT_NEAR(t.x + 60, 2 * 350 - boxCentreX, 1e-9);
    EXPECT_NEAR(t.y + 20, 2 * 150 - boxCentreY, 1e-9);
    EXPECT_EQ(t.rotationDegrees, 180);
    EXPECT_EQ(t.skewEffects.size(), 1u);
}

TEST(DesignerFitToText, KeepInLayerStopsAtTheLayerMarginAndShrinksTheText)
{
    // A layer 20 from the canvas edge: a left-anchored box may grow to the right only
    // until the layer's right edge is 20 from the canvas's right edge.
    MonospacedText text;
    const auto layered = [](std::wstring words) {
        MotionDesignerRenderElement box = FittedBox(L"label", L"Left", 20, 20, 100, 40);
        box.fitFlags = 2;
        box.layerId = L"lower-third";
        box.fitPaddingLeft = box.fitPaddingRight = box.fitPaddingTop = box.fitPaddingBottom = 0;
        MotionDesignerRenderElement label = Text(L"label", std::move(words), 20, 20, 100, 40, 40);
        label.layerId = L"lower-third";
        // With wrapping on, the text would break at 100 and not ask for more width.
        label.wordWrap = false;
        MotionDesignerRenderElement plate = Box(L"plate", 20, 20, 100, 40);
        plate.layerId = L"lower-third";
        // Sets the layer's right edge at 140, 20 beyond the box, so the layer's edge and not the
        // box's is what meets the margin.
        MotionDesignerRenderElement right = Box(L"right", 130, 20, 10, 40);
        right.layerId = L"lower-third";
        return Canvas({box, label, plate, right}, 400, 300);
    };
    // 10 characters of 20 = 200 wide: fits (the layer, 20 to 140, may reach 400 - 20).
    MotionDesignerRenderState fits = layered(std::wstring(10, L'a'));
    TextLayoutMetricsCache cache;
    ResolveTextLayoutEffects(fits, 1, 1, cache, text.Function());
    EXPECT_EQ(fits.elements[0].width, 200.0);
    EXPECT_EQ(fits.elements[1].fontSize, 40.0);
    EXPECT_EQ(fits.elements[1].width, 200.0) << "the text grows with its box";
    EXPECT_EQ(fits.elements[2].width, 200.0) << "the plate spans the text and stretches";
    EXPECT_EQ(fits.elements[3].x, 230.0) << "what lies right of the text moves on";

    // 30 characters (600) do not: the box stops at 100 + (400 - 20 - 140) = 340 and the
    // text shrinks until it fits in 340.
    MotionDesignerRenderState shrinks = layered(std::wstring(30, L'a'));
    ResolveTextLayoutEffects(shrinks, 1, 1, cache, text.Function());
    EXPECT_EQ(shrinks.elements[0].width, 340.0);
    const double size = shrinks.elements[1].fontSize;
    EXPECT_LE(30 * size / 2, 340.0);
    // 15 times the size must not pass 340, so the largest size is about 22.67, and the result may
    // lie less than 0.1 below it.
    EXPECT_GT(30 * (size + 0.1) / 2, 340.0);
    EXPECT_LT(size, 40.0);

    // A text that fits at no size ends at size 1.
    MonospacedText wide;
    wide.fixed[std::wstring(30, L'a')] = {0, 0, 5000, 10, 0};
    MotionDesignerRenderState never = layered(std::wstring(30, L'a'));
    // A cache of its own, because the earlier one already holds this text at size 40, measured 600
    // wide by the other function.
    TextLayoutMetricsCache other;
    ResolveTextLayoutEffects(never, 1, 1, other, wide.Function());
    EXPECT_EQ(never.elements[1].fontSize, 1.0);
}

} // namespace
