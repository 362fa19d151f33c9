#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A plan area of w x h pixels that fills the clip square, so a vertex's texture
// coordinate times the size is its place in the area.
CornerQuad UnitQuad()
{
    return {CompositorVertex{-1, 1, 0, 0}, CompositorVertex{1, 1, 1, 0}, CompositorVertex{-1, -1, 0, 1},
            CompositorVertex{1, -1, 1, 1}};
}

MotionDesignerRenderElement Outlined(std::int32_t kind = 1)
{
    MotionDesignerRenderElement element;
    element.kind = kind;
    element.width = element.height = 100;
    element.strokeThickness = 2;
    element.strokeColor = {1, 0.5, 0, 0.8};
    element.opacity = 0.5;
    return element;
}

StrokePass Stroke(const MotionDesignerRenderElement& element, double w = 100, double h = 100,
                  MotionDesignerElementConstants constants = {})
{
    return BuildStrokePass(element, UnitQuad(), w, h, 1, 1, constants);
}

struct Extent
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

Extent ExtentOf(const StrokePass& pass, double w = 100, double h = 100)
{
    Extent e;
    for (const CompositorVertex& v : pass.vertices)
    {
        e.minX = std::min(e.minX, v.u * w);
        e.maxX = std::max(e.maxX, v.u * w);
        e.minY = std::min(e.minY, v.v * h);
        e.maxY = std::max(e.maxY, v.v * h);
    }
    return e;
}

TEST(DesignerStrokes, NothingToDrawGivesAnEmptyPass)
{
    const std::vector<std::pair<const char*, void (*)(MotionDesignerRenderElement&)>> cases = {
        {"zero width", [](MotionDesignerRenderElement& e) { e.strokeThickness = 0; }},
        {"negative width", [](MotionDesignerRenderElement& e) { e.strokeThickness = -3; }},
        {"transparent", [](MotionDesignerRenderElement& e) { e.strokeColor.alpha = 0; }},
        {"invisible element", [](MotionDesignerRenderElement& e) { e.opacity = 0; }},
        {"text", [](MotionDesignerRenderElement& e) { e.kind = 4; }},
        {"trimmed to nothing",
         [](MotionDesignerRenderElement& e) {
             e.strokeTrimStart = 20;
             e.strokeTrimEnd = 20;
         }},
    };
    for (const auto& [name, change] : cases)
    {
        MotionDesignerRenderElement element = Outlined();
        change(element);
        EXPECT_TRUE(Stroke(element).vertices.empty()) << name;
    }
}

TEST(DesignerStrokes, AnUnbrokenOutlineIsMitredAndColouredLikeItsElement)
{
    MotionDesignerElementConstants constants;
    constants.clipEnabled = 1;
    constants.clipRight = 33;
    constants.maskOpacity = 0.25f;
    constants.featherUvX = 0.1f;
    const StrokePass pass = Stroke(Outlined(), 100, 100, constants);
    // Four corners, two triangles each.
    ASSERT_EQ(pass.vertices.size(), 24u);
    const Extent e = ExtentOf(pass);
    EXPECT_NEAR(e.minX, -1, 1e-5);
    EXPECT_NEAR(e.maxX, 101, 1e-5);
    EXPECT_FLOAT_EQ(pass.constants.color[3], 0.4f);
    EXPECT_EQ(pass.constants.color[1], 0.5f);
    EXPECT_EQ(pass.constants.clipEnabled, 1.0f);
    EXPECT_EQ(pass.constants.clipRight, 33.0f);
    EXPECT_EQ(pass.constants.maskOpacity, 0.25f);
    EXPECT_EQ(pass.constants.featherUvX, 0.1f);
    EXPECT_EQ(pass.constants.glyphImageEnabled, 0.0f);
    // Positions follow the quad: texture (0.5, 0) is clip (0, 1).
    for (const CompositorVertex& v : pass.vertices)
    {
        EXPECT_NEAR(v.x, v.u * 2 - 1, 1e-5);
        EXPECT_NEAR(v.y, 1 - v.v * 2, 1e-5);
    }

    // A trim offset does not break an untrimmed outline.
    MotionDesignerRenderElement offset = Outlined();
    offset.strokeTrimOffset = 90;
    EXPECT_EQ(Stroke(offset).vertices.size(), 24u);
}

TEST(DesignerStrokes, AlignmentMovesThePathInsideOrOutside)
{
    struct Case
    {
        const wchar_t* alignment;
        double min;
        double max;
    };
    for (const Case c : {Case{L"Inside", 0, 100}, Case{L"in-side", 0, 100}, Case{L"OUTSIDE", -2, 102},
                         Case{L"", -1, 101}, Case{L"Normal", -1, 101}, Case{L"center", -1, 101}})
    {
        MotionDesignerRenderElement element = Outlined();
        element.strokeDirection = c.alignment;
        const Extent e = ExtentOf(Stroke(element));
        EXPECT_NEAR(e.minX, c.min, 1e-5) << std::string(c.alignment, c.alignment + std::wcslen(c.alignment));
        EXPECT_NEAR(e.maxY, c.max, 1e-5) << std::string(c.alignment, c.alignment + std::wcslen(c.alignment));
    }

    // Too narrow for an inside stroke: a 1-pixel extent around the middle.
    MotionDesignerRenderElement narrow = Outlined();
    narrow.strokeDirection = L"inside";
    narrow.strokeThickness = 10;
    const Extent e = ExtentOf(Stroke(narrow, 4, 100), 4, 100);
    EXPECT_NEAR(e.minX, 1.5 - 5, 1e-4);
    EXPECT_NEAR(e.maxX, 2.5 + 5, 1e-4);
}

TEST(DesignerStrokes, RoundedCornersGetArcPoints)
{
    MotionDesignerRenderElement rounded = Outlined();
    rounded.cornerRadiusTopLeft = rounded.cornerRadiusTopRight = 3;
    rounded.cornerRadiusBottomRight = rounded.cornerRadiusBottomLeft = 3;
    // Per corner two straight ends and four arc points; the last arc point meets the first.
    EXPECT_EQ(Stroke(rounded).vertices.size(), 20u * 6u);

    MotionDesignerRenderElement pill = Outlined();
    pill.strokeThickness = 0.5;
    pill.cornerRadiusTopLeft = pill.cornerRadiusTopRight = 500;
    pill.cornerRadiusBottomRight = pill.cornerRadiusBottomLeft = 500;
    const StrokePass pass = Stroke(pill, 200, 40);
    // Radii clamp to half the height: a stadium, every point about 20 from its centre line.
    for (const CompositorVertex& v : pass.vertices)
    {
        const double x = v.u * 200.0;
        const double y = v.v * 40.0;
        const double cx = std::clamp(x, 20.0, 180.0);
        const double distance = std::hypot(x - cx, y - 20.0);
        // Half a width either side of the arc; the mitres of its points reach a little further.
        EXPECT_LE(distance, 20.26);
        EXPECT_GE(distance, 19.74);
    }
}

TEST(DesignerStrokes, ShapesOtherThanRectangles)
{
    const StrokePass ellipse = Stroke(Outlined(2));
    EXPECT_EQ(ellipse.vertices.size(), 128u * 6u);
    const Extent e = ExtentOf(ellipse);
    EXPECT_NEAR(e.minY, -1, 0.01);
    EXPECT_NEAR(e.maxX, 101, 0.01);
    EXPECT_EQ(Stroke(Outlined(9)).vertices.size(), 128u * 6u);
    EXPECT_EQ(Stroke(Outlined(3)).vertices.size(), 3u * 6u);
    EXPECT_EQ(Stroke(Outlined(10)).vertices.size(), 10u * 6u);
    for (std::int32_t kind : {0, 5, 6, 7, 8})
        EXPECT_EQ(Stroke(Outlined(kind)).vertices.size(), 24u) << kind;
}

TEST(DesignerStrokes, MitresStopAtTwiceTheWidth)
{
    // A triangle of 2 x 100: its apex turns by far more than 151 degrees.
    MotionDesignerRenderElement thin = Outlined(3);
    thin.strokeThickness = 4;
    const StrokePass pass = Stroke(thin, 2, 100);
    const std::vector<std::pair<double, double>> path = {{1, 0}, {2, 100}, {0, 100}};
    for (const CompositorVertex& v : pass.vertices)
    {
        const double x = v.u * 2.0;
        const double y = v.v * 100.0;
        double nearest = 1e300;
        for (const auto& [px, py] : path)
            nearest = std::min(nearest, std::hypot(x - px, y - py));
        EXPECT_LE(nearest, 8.0 + 1e-3);
    }
}

TEST(DesignerStrokes, TrimmingCutsThePerimeter)
{
    MotionDesignerRenderElement trimmed = Outlined();
    trimmed.strokeTrimStart = 80;
    trimmed.strokeTrimEnd = 100;
    // One piece on the left edge, from 80 % (y = 80) up to the start.
    const Extent piece = ExtentOf(Stroke(trimmed));
    EXPECT_NEAR(piece.minX, -1, 1e-5);
    EXPECT_NEAR(piece.maxX, 1, 1e-5);
    EXPECT_NEAR(piece.minY, 0, 1e-5);
    EXPECT_NEAR(piece.maxY, 80, 1e-5);

    // A 36 degree offset (10 %) makes two pieces, 90 % to the end and the start to 10 %.
    trimmed.strokeTrimOffset = 36;
    const StrokePass two = Stroke(trimmed);
    ASSERT_EQ(two.vertices.size(), 12u) << "two butt-ended pieces";
    const Extent e = ExtentOf(two);
    EXPECT_NEAR(e.maxX, 40, 1e-5);
    EXPECT_NEAR(e.maxY, 40, 1e-5);
    EXPECT_NEAR(e.minX, -1, 1e-5);
    EXPECT_NEAR(e.minY, -1, 1e-5);

    // A trimmed piece has butt ends at the corners it crosses.
    MotionDesignerRenderElement corner = Outlined();
    corner.strokeTrimStart = 10;
    corner.strokeTrimEnd = 40;
    EXPECT_EQ(Stroke(corner).vertices.size(), 12u);
    MotionDesignerRenderElement bad = Outlined();
    bad.strokeTrimStart = kNaN;
    bad.strokeTrimEnd = kNaN;
    EXPECT_EQ(Stroke(bad).vertices.size(), 24u);
}

TEST(DesignerStrokes, DashPatterns)
{
    const auto styled = [](const wchar_t* style, double spacing = 1, double offset = 0) {
        MotionDesignerRenderElement element = Outlined();
        element.strokeStyle = style;
        element.strokeSpacing = spacing;
        element.strokeOffset = offset;
        return Stroke(element);
    };
    // Width 2: dashes of 8, gaps of 2 x spacing, dots of 2.
    EXPECT_EQ(styled(L"Dashed").vertices.size(), 40u * 6u);
    EXPECT_EQ(styled(L"Dash-Dot").vertices.size(), styled(L"dash_dot").vertices.size());
    // Dash 8, gap 2, dot 2, gap 2: 29 dashes (three of them split at a corner) and 28 dots;
    // the last period's dot lies past the end.
    EXPECT_EQ(styled(L"DASH DOT").vertices.size(), 32u * 6u + 28u * 60u);
    EXPECT_EQ(styled(L"wavy").vertices.size(), 24u);
    EXPECT_EQ(styled(L"Solid").vertices.size(), 24u);
    // Dots of 2 with gaps of 2: 100 discs of 20 triangles.
    EXPECT_EQ(styled(L"dotted").vertices.size(), 100u * 60u);
    // Spacing 0 makes dashes touch; 100 acts as 64.
    // 50 dashes of 8, two of them across a corner (at 100 and 300; 200 is a dash end).
    EXPECT_EQ(styled(L"dash", 0).vertices.size(), 52u * 6u);
    const auto positions = [](const StrokePass& pass) {
        std::vector<float> out;
        for (const CompositorVertex& v : pass.vertices)
        {
            out.push_back(v.u);
            out.push_back(v.v);
        }
        return out;
    };
    EXPECT_EQ(positions(styled(L"dash", 100)), positions(styled(L"dash", 64)));
    EXPECT_EQ(positions(styled(L"dash", kNaN)), positions(styled(L"dash", 0)));
    // Offsets wrap into one period.
    EXPECT_EQ(positions(styled(L"dash", 1, 150)), positions(styled(L"dash", 1, 50)));
    EXPECT_EQ(positions(styled(L"dash", 1, -50)), positions(styled(L"dash", 1, 50)));
    EXPECT_NE(positions(styled(L"dash", 1, 50)), positions(styled(L"dash", 1, 0)));
    // Shifted back by half a period (5 pixels): the top edge shows a dash from 0 to 3,
    // a gap to 5, then the next dash.
    std::vector<double> topEdge;
    for (const CompositorVertex& v : styled(L"dash", 1, 50).vertices)
        if (std::abs(v.v * 100.0) <= 1.01 && v.u * 100.0 > 0.5 && v.u * 100.0 < 20)
            topEdge.push_back(v.u * 100.0);
    EXPECT_TRUE(std::any_of(topEdge.begin(), topEdge.end(), [](double x) { return std::abs(x - 3) < 1e-4; }));
    EXPECT_TRUE(std::any_of(topEdge.begin(), topEdge.end(), [](double x) { return std::abs(x - 5) < 1e-4; }));
    EXPECT_FALSE(std::any_of(topEdge.begin(), topEdge.end(), [](double x) { return x > 3.01 && x < 4.99; }));

    // A dot cut by the trim end is centred on its visible part.
    MotionDesignerRenderElement cut = Outlined();
    cut.strokeStyle = L"dots";
    cut.strokeSpacing = 0;
    cut.strokeThickness = 10; // dots of 10 along the top edge
    cut.strokeTrimEnd = 1.25; // 5 pixels
    const StrokePass dot = Stroke(cut);
    ASSERT_EQ(dot.vertices.size(), 60u);
    EXPECT_NEAR(dot.vertices[0].u * 100.0, 2.5, 1e-4);
    EXPECT_NEAR(dot.vertices[0].v * 100.0, 0, 1e-4);
}

TEST(DesignerStrokes, TheVertexBudgetHolds)
{
    const auto dotted = [](double side) {
        MotionDesignerRenderElement element = Outlined();
        element.strokeThickness = 1;
        element.strokeStyle = L"Dot";
        element.strokeSpacing = 0;
        return Stroke(element, side, side);
    };
    // One 60-vertex dot per pixel of perimeter: 4,369 fit, 4,370 do not.
    EXPECT_EQ(dotted(1092.25).vertices.size(), 4369u * 60u);
    EXPECT_THROW(dotted(1092.5), GraphicsException);
    // A trimmed piece of a very long outline: 8,000 pixels of a 4e9-pixel perimeter
    // in dashes of 4.
    MotionDesignerRenderElement piece = Outlined();
    piece.strokeThickness = 1;
    piece.strokeStyle = L"Dash";
    piece.strokeSpacing = 0;
    piece.strokeTrimStart = 50;
    piece.strokeTrimEnd = 50.0002;
    const StrokePass long1 = Stroke(piece, 1e9, 1e9);
    EXPECT_GE(long1.vertices.size(), 2000u * 6u);
    EXPECT_LE(long1.vertices.size(), 2002u * 6u);
}

TEST(DesignerStrokes, OverlayOutlinesAndLines)
{
    const StrokePass solid = BuildDesignerOverlayRectangleStrokePass(UnitQuad(), 100, 50, 2, {1, 1, 1, 1}, false);
    EXPECT_EQ(solid.vertices.size(), 24u);
    EXPECT_EQ(solid.constants.reflectionClipRatio, 1.0f);
    EXPECT_EQ(solid.constants.color[0], 1.0f);
    // 3-width dashes every 6 widths round a 300-pixel perimeter.
    const StrokePass dashed = BuildDesignerOverlayRectangleStrokePass(UnitQuad(), 100, 50, 2, {1, 1, 1, 1}, true);
    EXPECT_EQ(dashed.vertices.size(), 25u * 6u);
    EXPECT_TRUE(BuildDesignerOverlayRectangleStrokePass(UnitQuad(), 100, 50, 0, {1, 1, 1, 1}, true).vertices.empty());
    EXPECT_TRUE(BuildDesignerOverlayRectangleStrokePass(UnitQuad(), 100, 50, 2, {1, 1, 1, 0}, true).vertices.empty());

    const StrokePass line = BuildDesignerOverlayLineStrokePass(UnitQuad(), 100, 100, 50, 0, 50, 30, 2, {0, 0, 0, 1},
                                                               true);
    // Dashes at 0..6, 12..18 and 24..30 of the line.
    ASSERT_EQ(line.vertices.size(), 18u);
    EXPECT_NEAR(line.vertices[0].v * 100.0, 0, 1e-4);
    EXPECT_NEAR(line.vertices.back().v * 100.0, 30, 1e-4);
    const StrokePass full = BuildDesignerOverlayLineStrokePass(UnitQuad(), 100, 100, 50, 0, 50, 30, 2, {0, 0, 0, 1},
                                                               false);
    EXPECT_EQ(full.vertices.size(), 6u);
}

} // namespace
