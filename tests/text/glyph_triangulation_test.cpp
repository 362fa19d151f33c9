/*
 * Checks how glyph contours become triangles, how triangles and bitmap boxes are measured and
 * mapped onto a quad, and which fields of a text element enter its layout hash. Contours go
 * through the triangulator into a geometry that collects points in threes plus one range per
 * glyph; the helpers judge the result by signed area and by counting the triangles over a point.
 * The transform tests use the same kind of geometry and select from it by character range. The
 * hash tests stand apart and compare with a byte-by-byte reference kept here.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Text;

// Corners run clockwise as seen with y downwards. For the other winding the first corner stays and
// the rest are reversed, so both forms cover the same box and differ in winding sign alone, which
// is what makes an inner box a hole.
Contour Rectangle(double left, double top, double right, double bottom, bool clockwise = true)
{
    Contour contour{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (!clockwise)
    {
        return {contour[0], contour[3], contour[2], contour[1]};
    }
    return contour;
}

// Twice the signed area of the triangle, positive when a, b, c run clockwise with y downwards: (0,
// 0), (10, 0), (10, 10) gives 10 * 10 - 10 * 0 = 100. With c as a free point, the sign tells on
// which side of the edge a-b it lies.
double Cross(const Point& a, const Point& b, const Point& c)
{
    return (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
}

double CoveredArea(const LayoutGeometry& geometry)
{
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < geometry.points.size(); i += 3)
    {
        area += 0.5 * Cross(geometry.points[i], geometry.points[i + 1], geometry.points[i + 2]);
    }
    return area;
}

// How many stored triangles contain the point (strictly inside).
int Coverage(const LayoutGeometry& geometry, Point p)
{
    int count = 0;
    for (std::size_t i = 0; i + 2 < geometry.points.size(); i += 3)
    {
        const Point& a = geometry.points[i];
        const Point& b = geometry.points[i + 1];
        const Point& c = geometry.points[i + 2];
        // All three signs must be positive, so a triangle stored with the opposite winding counts
        // for nothing, and a point on a shared edge belongs to neither neighbour. Sample points
        // therefore have to keep off the cuts between triangles.
        if (Cross(a, b, p) > 0 && Cross(b, c, p) > 0 && Cross(c, a, p) > 0)
        {
            ++count;
        }
    }
    return count;
}

TEST(GlyphTriangulation, SquareIsTwoPositiveTrianglesInOneRange)
{
    LayoutGeometry geometry;
    AppendTriangulatedGlyph({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 7, 2, geometry);
    ASSERT_EQ(geometry.points.size(), 6u);
    ASSERT_EQ(geometry.glyphRanges.size(), 1u);
    // A range holds first point, point count, first character and character count; the last two
    // are passed through from the call.
    EXPECT_EQ(geometry.glyphRanges[0], (GlyphGeometryRange{0, 6, 7, 2}));
    for (std::size_t i = 0; i < 6; i += 3)
    {
        EXPECT_GT(Cross(geometry.points[i], geometry.points[i + 1], geometry.points[i + 2]), 0.0);
    }
    EXPECT_DOUBLE_EQ(CoveredArea(geometry), 100.0);

    // A second glyph appends after the first and its range points past it.
    AppendTriangulatedGlyph({Rectangle(20, 0, 30, 5, false)}, 9, 1, geometry);
    ASSERT_EQ(geometry.glyphRanges.size(), 2u);
    EXPECT_EQ(geometry.glyphRanges[1], (GlyphGeometryRange{6, 6, 9, 1}));
}

// A negative area means the area is not checked. Each point in filled must lie in exactly one
// triangle, each point in empty in none.
struct FillCase
{
    const char* name;
    std::vector<Contour> contours;
    double area;
    std::vector<Point> filled;
    std::vector<Point> empty;
};

TEST(GlyphTriangulation, FillsByTheNonZeroRuleWithoutDoubleCoverage)
{
    // Expected areas: the hole takes 16 from 100; the overlapping squares share 25, so 100 + 100 -
    // 25 = 175; the bow tie is two triangles of base 10 and height 5, 25 each.
    const std::vector<FillCase> cases = {
        {"counter-wound hole", {Rectangle(0, 0, 10, 10), Rectangle(3, 3, 7, 7, false)}, 84.0, {{1, 5.5}, {8.3, 8.1}},
         {{5.3, 4.6}}},
        {"same-wound inner square", {Rectangle(0, 0, 10, 10), Rectangle(3, 3, 7, 7)}, 100.0, {{5.3, 4.1}, {1, 1.5}}, {}},
        {"overlapping squares", {Rectangle(0, 0, 10, 10), Rectangle(5, 5, 15, 15)}, 175.0, {{7.3, 6.1}, {2.2, 1.7}, {12.4, 11.3}},
         {{12.2, 2.1}, {2.3, 12.1}}},
        // A bow tie crosses itself at (5, 5): both halves are filled, each wound its way.
        {"self-crossing bow tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 50.0, {{2, 5.3}, {8, 4.7}},
         {{5.3, 2}, {4.7, 8}}},
        // A pentagram's centre has winding 2 under the non-zero rule: filled.
        {"pentagram",
         {{{50, 0}, {79.39, 90.45}, {2.45, 34.55}, {97.55, 34.55}, {20.61, 90.45}}},
         -1.0,
         {{50.3, 50.2}, {50.1, 10.3}},
         {{5, 80}}},
    };
    for (const FillCase& fill : cases)
    {
        SCOPED_TRACE(fill.name);
        LayoutGeometry geometry;
        AppendTriangulatedGlyph(fill.contours, 0, 1, geometry);
        if (fill.area >= 0.0)
        {
            EXPECT_NEAR(CoveredArea(geometry), fill.area, 1e-9);
        }
        for (const Point& p : fill.filled)
        {
            EXPECT_EQ(Coverage(geometry, p), 1) << p.x << "," << p.y;
        }
        for (const Point& p : fill.empty)
        {
            EXPECT_EQ(Coverage(geometry, p), 0) << p.x << "," << p.y;
        }
        for (std::size_t i = 0; i + 2 < geometry.points.size(); i += 3)
        {
            EXPECT_GT(Cross(geometry.points[i], geometry.points[i + 1], geometry.points[i + 2]), 1e-8);
        }
    }
}

TEST(GlyphTriangulation, DegenerateOutlinesAddNothing)
{
    // No contour, fewer than three points, a flat line and a nearly flat one enclose nothing. The
    // glyph gets no range either, rather than one with zero points.
    const std::vector<std::vector<Contour>> cases = {
        {},
        {{{0, 0}, {10, 10}}},
        {{{0, 5}, {10, 5}, {20, 5}, {3, 5}}},
        // Heights closer than the tolerance count as one: the edges are horizontal.
        {{{0, 0}, {10, 5e-9}, {20, 0}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        LayoutGeometry geometry;
        AppendTriangulatedGlyph(cases[i], 0, 1, geometry);
        EXPECT_TRUE(geometry.points.empty());
        EXPECT_TRUE(geometry.glyphRanges.empty());
    }
}

TEST(GlyphTriangulation, InvalidOutlinesThrowAndLeaveTheGeometryAsItWas)
{
    // The NaN case puts the bad value in a contour of a single point, so coordinates have to be
    // checked even in contours too short to enclose anything. In both coordinate cases a sound
    // rectangle comes first, and none of it may remain in the geometry.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The vertex at 0.6e-8 lies exactly on the middle of the slab [0, 1.2e-8] after the
    // heights are thinned: the left side has no edge strictly across the middle while
    // the right side has one, so the winding does not return to zero.
    const Contour unbalanced{{0, -1}, {0, 0.6e-8}, {0, 1}, {5, 1}, {5, 1.2e-8}, {5, 0}, {5, -1}};
    const struct
    {
        std::vector<Contour> contours;
        const char* message;
    } cases[] = {
        {{Rectangle(0, 0, 10, 10), {{nan, 0}}}, "A GPU text glyph outline contains invalid coordinates."},
        {{Rectangle(0, 0, 10, 10), {{0, 0}, {5, inf}, {5, 5}}}, "A GPU text glyph outline contains invalid coordinates."},
        {{unbalanced}, "A GPU text glyph outline is not closed."},
    };
    for (const auto& invalid : cases)
    {
        SCOPED_TRACE(invalid.message);
        LayoutGeometry geometry;
        // One glyph is already stored, so the checks after the throw can tell an untouched
        // geometry from an emptied one: 6 points and 1 range must remain.
        AppendTriangulatedGlyph({Rectangle(0, 0, 1, 1)}, 0, 1, geometry);
        try
        {
            AppendTriangulatedGlyph(invalid.contours, 1, 1, geometry);
            ADD_FAILURE() << "no exception";
        }
        catch (const GraphicsException& error)
        {
            EXPECT_STREQ(error.what(), invalid.message);
            EXPECT_EQ(error.NativeError(), 0);
            EXPECT_EQ(error.Kind(), GraphicsFailureKind::General);
        }
        EXPECT_EQ(geometry.points.size(), 6u);
        EXPECT_EQ(geometry.glyphRanges.size(), 1u);
    }
}

// Pseudo-random star polygons cross themselves many times: the sweep must find exactly
// the crossings the pairwise test finds.
TEST(GlyphTriangulation, SweepMatchesThePairwiseCrossingTest)
{
    std::uint64_t state = 42;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 53 bits divided by 2^53 give a double from 0 up to but not including 1,
        // without rounding.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int shape = 0; shape < 40; ++shape)
    {
        std::vector<Contour> contours(1 + shape % 3);
        for (Contour& contour : contours)
        {
            // Since next() stays below 1, a contour has 3 to 42 points. Odd shapes take their
            // heights from the multiples of 5 up to 95, so points often lie level; even shapes
            // spread them freely below 100.
            const int count = 3 + static_cast<int>(next() * 40);
            for (int i = 0; i < count; ++i)
            {
                // Some points share heights exactly, as glyph outlines often do.
                const double y = shape % 2 ? std::floor(next() * 20) * 5 : next() * 100;
                contour.push_back({next() * 100, y});
            }
        }
        LayoutGeometry sweep;
        LayoutGeometry pairwise;
        AppendTriangulatedGlyph(contours, 3, 1, sweep);
        AppendTriangulatedGlyphPairwise(contours, 3, 1, pairwise);
        // Points are compared in order and with no tolerance: both versions must reach equal
        // coordinates and store the triangles in the same sequence.
        ASSERT_EQ(sweep.points, pairwise.points) << "shape " << shape;
        ASSERT_EQ(sweep.glyphRanges, pairwise.glyphRanges) << "shape " << shape;
        ASSERT_FALSE(sweep.points.empty());
    }
}

TEST(BitmapGlyphQuad, CoversTheBoxWithTwoTriangles)
{
    BitmapGlyph glyph;
    glyph.x = 2;
    glyph.y = 3;
    glyph.width = 10;
    glyph.height = 20;
    glyph.textStart = 4;
    glyph.textLength = 2;
    const LayoutGeometry quad = BitmapGlyphQuad(glyph);
    // The box runs from (2, 3) to (12, 23). The triangles share the diagonal from (12, 3) to (2,
    // 23) and each has a Cross of 200, the same positive winding the triangulator stores.
    EXPECT_EQ(quad.points, (std::vector<Point>{{2, 3}, {12, 3}, {2, 23}, {2, 23}, {12, 3}, {12, 23}}));
    EXPECT_EQ(quad.glyphRanges, (std::vector<GlyphGeometryRange>{{0, 6, 4, 2}}));
    EXPECT_TRUE(quad.bitmapGlyphs.empty());
    EXPECT_EQ(quad.layoutWidth, 0.0);
    EXPECT_EQ(quad.layoutHeight, 0.0);
}

// Corners of a quad in normalised device coordinates: top-left, top-right, bottom-left,
// bottom-right, each x, y, u, v.
const std::array<float, 16> kQuad = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};

LayoutGeometry TwoGlyphs()
{
    LayoutGeometry geometry;
    AppendTriangulatedGlyph({Rectangle(0, 0, 10, 10)}, 0, 1, geometry);
    AppendTriangulatedGlyph({Rectangle(20, 0, 30, 10)}, 1, 1, geometry);
    return geometry;
}

TEST(TransformTriangles, SelectsPointsByCharacterRange)
{
    const LayoutGeometry geometry = TwoGlyphs();
    // After the quad come box width and height, x and y offset, scale, the two mirror flags, then
    // the first character and the number of characters.
    EXPECT_EQ(TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 0, kAllCharacters).size(), 12u);
    EXPECT_EQ(TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 1, 1).size(), 6u);
    EXPECT_EQ(TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 0, 2).size(), 12u);
    EXPECT_TRUE(TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 2, 5).empty());
    EXPECT_TRUE(TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 0, 0).empty());

    // The second glyph's points come from x 20..30 of a 40-wide box: u in 0.5..0.75.
    for (const CompositorVertex& vertex : TransformTriangles(geometry, kQuad, 40, 10, 0, 0, 1, false, false, 1, 1))
    {
        EXPECT_GE(vertex.u, 0.5f);
        EXPECT_LE(vertex.u, 0.75f);
    }

    // A range pointing past the points is skipped, the valid one still drawn.
    LayoutGeometry broken = geometry;
    // Points 10 to 15 are asked for but there are 12, so the whole range is dropped rather than
    // cut to the two that exist.
    broken.glyphRanges[0].firstPoint = 10;
    EXPECT_EQ(TransformTriangles(broken, kQuad, 40, 10, 0, 0, 1, false, false, 0, 2).size(), 6u);
    // Here the start itself lies past the 12 points; a bound computed as 12 - 13 would wrap around
    // in unsigned arithmetic.
    broken.glyphRanges[0] = {13, 0, 0, 1};
    EXPECT_EQ(TransformTriangles(broken, kQuad, 40, 10, 0, 0, 1, false, false, 0, 2).size(), 6u);
}

TEST(TransformTriangles, PlacesMirrorsAndClampsInsideTheQuad)
{
    LayoutGeometry geometry;
    // There are no glyph ranges here, so kAllCharacters has to pass the points through directly,
    // even though two points make no triangle.
    geometry.points = {{10, 30}, {400, -50}};
    // Box 40 x 40: the first point is at u 0.25, v 0.75; offset and scale move it.
    auto vertices = TransformTriangles(geometry, kQuad, 40, 40, 0, 0, 1, false, false, 0, kAllCharacters);
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.75f);
    // On this quad x = 2u - 1 and y = 1 - 2v, so u 0.25 and v 0.75 both lead to -0.5.
    EXPECT_FLOAT_EQ(vertices[0].x, -0.5f);
    EXPECT_FLOAT_EQ(vertices[0].y, -0.5f);
    // u = 10 is clamped to 8 and v = -1.25 stays, then the corner blend extrapolates.
    EXPECT_FLOAT_EQ(vertices[1].u, 8.0f);
    EXPECT_FLOAT_EQ(vertices[1].v, -1.25f);
    EXPECT_FLOAT_EQ(vertices[1].x, 15.0f);
    EXPECT_FLOAT_EQ(vertices[1].y, 3.5f);

    vertices = TransformTriangles(geometry, kQuad, 40, 40, 0, 0, 1, true, false, 0, kAllCharacters);
    // Mirroring replaces u by 1 - u and the position follows from the new value, so 0.75 gives x
    // 0.5; v is untouched.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.75f);
    EXPECT_FLOAT_EQ(vertices[0].x, 0.5f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.75f);
    vertices = TransformTriangles(geometry, kQuad, 40, 40, 0, 0, 1, false, true, 0, kAllCharacters);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.25f);
    EXPECT_FLOAT_EQ(vertices[0].y, 0.5f);

    vertices = TransformTriangles(geometry, kQuad, 40, 40, 10, -20, 2, false, false, 0, kAllCharacters);
    // Scale comes before offset: (10 * 2 + 10) / 40 = 0.75 and (30 * 2 - 20) / 40 = 1. Offset
    // first would give 1 and 0.5.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.75f);
    EXPECT_FLOAT_EQ(vertices[0].v, 1.0f);
    // A box size below 1 counts as 1.
    vertices = TransformTriangles(geometry, kQuad, 0, -5, 0, 0, 0.01, false, false, 0, kAllCharacters);
    EXPECT_FLOAT_EQ(vertices[0].u, 0.1f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.3f);
}

TEST(MeasureLayoutBounds, CoversPointsAndBitmapsOrFallsBackToTheLayoutSize)
{
    LayoutGeometry geometry;
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{0, 0, 1, 1, 0}));
    geometry.layoutWidth = 30;
    geometry.layoutHeight = 0.5;
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{0, 0, 30, 1, 0}));

    geometry.points = {{4, 5}};
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{4, 5, 5, 6, 0}));

    geometry.points = {{4, 5}, {10, 2}};
    BitmapGlyph glyph;
    glyph.x = -3;
    glyph.y = 1;
    glyph.width = 2;
    glyph.height = 20;
    geometry.bitmapGlyphs = {glyph};
    // The points span 4..10 by 2..5 and the bitmap -3..-1 by 1..21; the result is the union of
    // both.
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{-3, 1, 10, 21, 0}));

    geometry.points.push_back({std::numeric_limits<double>::quiet_NaN(), 0});
    // One non-finite point discards the whole measurement, the bitmap's box included, and the
    // layout size 30 x 1 from above applies again.
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{0, 0, 30, 1, 0}));
    geometry.points.back() = {std::numeric_limits<double>::infinity(), 0};
    EXPECT_EQ(MeasureLayoutBounds(geometry), (LayoutBounds{0, 0, 30, 1, 0}));
}

// Fields not set here keep their defaults, which ReferenceIdentity repeats as literals, such as
// size 14 and weight 400. The two have to change together.
MotionDesignerRenderElement TextElement()
{
    MotionDesignerRenderElement element;
    element.elementKind = L"Text";
    element.kind = 4;
    element.text = L"Hello";
    element.fontFamily = L"Arial";
    return element;
}

// The standard FNV-1a of the identity's bytes, spelled out for the default text element.
std::uint64_t ReferenceIdentity(double a, double b)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Feeds the lowest byte first whatever the machine's byte order, and xors before multiplying,
    // which is the 1a form.
    const auto bytes = [&](std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
        {
            hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001b3ull;
        }
    };
    const auto text = [&](const std::wstring& value) {
        // The length goes in before the characters, so that "ab", "c" and "a", "bc" do not produce
        // the same bytes. Each character fills 4 bytes, which keeps the result for these texts
        // independent of the width of wchar_t.
        bytes(value.size(), 8);
        for (const wchar_t c : value)
        {
            bytes(static_cast<std::uint32_t>(c), 4);
        }
    };
    for (const wchar_t* value : {L"Text", L"Hello", L"Arial", L"", L"Left", L"Top"})
    {
        text(value);
    }
    bytes(std::bit_cast<std::uint64_t>(14.0), 8);
    bytes(400, 4);
    for (const int flag : {0, 0, 1, 0, 0, 0})
    {
        bytes(flag, 1);
    }
    text(L"Left");
    bytes(std::bit_cast<std::uint64_t>(a), 8);
    bytes(std::bit_cast<std::uint64_t>(b), 8);
    return hash;
}

TEST(ContentIdentity, HashesTheLayoutInputsOnly)
{
    const MotionDesignerRenderElement base = TextElement();
    const std::uint64_t identity = ContentIdentity(base, 640, 360);
    // Pins the exact value, so a change in field order, width or encoding shows up here even if
    // the comparisons below still hold.
    EXPECT_EQ(identity, ReferenceIdentity(640, 360));
    // The identity for any frame width: the same fields, the height and the scales.
    const std::uint64_t anyWidth = ContentIdentityAtAnyWidth(base, 360, 1, 1);

    using Change = void (*)(MotionDesignerRenderElement&);
    // The lambdas capture nothing and so convert to plain function pointers. Each one alters a
    // single property of a fresh copy, so a property left out of the hash fails under its own
    // name.
    const struct
    {
        const char* name;
        Change change;
    } layoutChanges[] = {
        {"kind text", [](MotionDesignerRenderElement& e) { e.elementKind = L"ticker"; }},
        {"one character", [](MotionDesignerRenderElement& e) { e.text[1] = L'a'; }},
        {"artwork", [](MotionDesignerRenderElement& e) { e.inlineImages.push_back({0, L"logo"}); }},
        {"family", [](MotionDesignerRenderElement& e) { e.fontFamily = L"Helvetica"; }},
        {"style", [](MotionDesignerRenderElement& e) { e.fontStyle = L"Italic"; }},
        {"horizontal alignment", [](MotionDesignerRenderElement& e) { e.horizontalAlign = L"Center"; }},
        {"vertical alignment", [](MotionDesignerRenderElement& e) { e.verticalAlign = L"Bottom"; }},
        {"size", [](MotionDesignerRenderElement& e) { e.fontSize = 14.5; }},
        {"weight", [](MotionDesignerRenderElement& e) { e.fontWeight = 700; }},
        {"underline", [](MotionDesignerRenderElement& e) { e.textDecorations = 1; }},
        {"strikeout", [](MotionDesignerRenderElement& e) { e.textDecorations = 2; }},
        {"wrap", [](MotionDesignerRenderElement& e) { e.wordWrap = false; }},
        {"vertical", [](MotionDesignerRenderElement& e) { e.textLayoutFlags = 1; }},
        {"right to left", [](MotionDesignerRenderElement& e) { e.textLayoutFlags = 2; }},
        {"ticker", [](MotionDesignerRenderElement& e) { e.isTicker = true; }},
        {"ticker direction", [](MotionDesignerRenderElement& e) { e.tickerDirection = L"Right"; }},
    };
    for (const auto& change : layoutChanges)
    {
        SCOPED_TRACE(change.name);
        MotionDesignerRenderElement element = base;
        change.change(element);
        EXPECT_NE(ContentIdentity(element, 640, 360), identity);
        EXPECT_NE(ContentIdentityAtAnyWidth(element, 360, 1, 1), anyWidth);
    }
    EXPECT_NE(ContentIdentityAtAnyWidth(base, 361, 1, 1), anyWidth);
    EXPECT_NE(ContentIdentityAtAnyWidth(base, 360, 2, 1), anyWidth);
    EXPECT_NE(ContentIdentityAtAnyWidth(base, 360, 1, 2), anyWidth);
    EXPECT_NE(ContentIdentity(base, 641, 360), identity);
    EXPECT_NE(ContentIdentity(base, 640, 361), identity);
    EXPECT_NE(ContentIdentity(base, 360, 640), identity);

    // The artwork's position takes part, not only its name.
    MotionDesignerRenderElement first = base;
    first.inlineImages.push_back({0, L"logo"});
    MotionDesignerRenderElement second = base;
    second.inlineImages.push_back({1, L"logo"});
    EXPECT_NE(ContentIdentity(first, 1, 1), ContentIdentity(second, 1, 1));

    // Colour, strokes, shadows, motion, position and depth do not shape the layout, so two
    // elements that differ in them alone must share one identity.
    const struct
    {
        const char* name;
        Change change;
    } drawChanges[] = {
        {"fill colour", [](MotionDesignerRenderElement& e) { e.fillColor = {1, 0, 0, 1}; }},
        {"stroke", [](MotionDesignerRenderElement& e) { e.textStrokes.push_back({}); }},
        {"shadow", [](MotionDesignerRenderElement& e) { e.textShadows.push_back({}); }},
        {"ticker motion", [](MotionDesignerRenderElement& e) { e.tickerDistance = 120; }},
        {"position", [](MotionDesignerRenderElement& e) { e.x = 50; }},
        {"3D depth", [](MotionDesignerRenderElement& e) { e.text3DDepth = 4; }},
    };
    for (const auto& change : drawChanges)
    {
        SCOPED_TRACE(change.name);
        MotionDesignerRenderElement element = base;
        change.change(element);
        EXPECT_EQ(ContentIdentity(element, 640, 360), identity);
        EXPECT_EQ(ContentIdentityAtAnyWidth(element, 360, 1, 1), anyWidth);
    }
}

} // namespace
