/*
 * Turns flattened glyph contours into triangles, places them on a quad as compositor vertices,
 * measures them and hashes the fields a layout is identified by. Triangulate collects the edges,
 * adds the heights where edges cross, and lets FillSlabs cut the outline into horizontal slabs in
 * which no two edges swap sides. The triangles are appended to a LayoutGeometry together with the
 * text range they belong to. TransformTriangles later uses those ranges to draw all characters or
 * only some, and MeasureLayoutBounds reads the same points. The sweep and the pairwise search for
 * crossings differ in cost, not in the heights they find.
 */
#include "runtime/graphics/text/GlyphTriangulation.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace Orvex::Native::Graphics::Text
{
namespace
{

// Heights, x positions and triangle areas closer than this count as equal.
constexpr double kTolerance = 1e-8;

// One side of a contour, turned so that lower has the smaller y. The winding keeps the direction
// lost by this: 1 when the contour ran towards greater y, -1 when it ran back. The ends must
// differ in height, as the constructor divides by the difference; CollectEdges leaves out those
// that do not.
struct OutlineEdge
{
    OutlineEdge(Point lowerEnd, Point upperEnd, std::int32_t edgeWinding)
        : lower(lowerEnd), upper(upperEnd), winding(edgeWinding), inverseHeight(1.0 / (upperEnd.y - lowerEnd.y))
    {
    }

    Point lower;
    Point upper;
    std::int32_t winding = 0;
    // Kept to interpolate by a multiplication; edges are never horizontal.
    double inverseHeight = 0.0;
};

// Where an edge, given by its index, meets the middle height of the current slab.
struct Crossing
{
    std::size_t edge = 0;
    double x = 0.0;
};

bool IsFinite(const Point& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// The edge's x at height y, the parameter clamped to the edge.
double XAt(const OutlineEdge& edge, double y)
{
    // Slab limits are merged within the tolerance and can lie slightly beyond an edge's end; the
    // clamp stops the line from being extended there.
    const double t = std::clamp((y - edge.lower.y) * edge.inverseHeight, 0.0, 1.0);
    return edge.lower.x + (edge.upper.x - edge.lower.x) * t;
}

// Writes each triangle in the same turning direction and drops those without area, such as one
// half of a trapezoid that tapers to a point. The cross product is twice the signed area: for (0,
// 0), (0, 1), (1, 0) it is -1, so the last two points are swapped.
void AppendTriangle(std::vector<Point>& points, const Point& a, const Point& b, const Point& c)
{
    const double cross = (c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y);
    if (std::abs(cross) <= kTolerance)
    {
        return;
    }
    points.push_back(a);
    if (cross > 0.0)
    {
        points.push_back(b);
        points.push_back(c);
    }
    else
    {
        points.push_back(c);
        points.push_back(b);
    }
}

// Validates the contours and collects their non-horizontal edges and point heights.
void CollectEdges(const std::vector<Contour>& contours, std::vector<OutlineEdge>& edges, std::vector<double>& heights)
{
    std::size_t points = 0;
    for (const Contour& contour : contours)
    {
        for (const Point& point : contour)
        {
            // Checked for all contours before any edge is made, including those too short to be
            // used below. A NaN height would also break the ordering that the later sorts rely on.
            if (!IsFinite(point))
            {
                throw GraphicsException("A GPU text glyph outline contains invalid coordinates.");
            }
        }
        points += contour.size();
    }
    // Each point yields at most one edge and one height; only heights from crossings can go beyond
    // this.
    edges.reserve(points);
    heights.reserve(points);
    for (const Contour& contour : contours)
    {
        if (contour.size() < 3)
        {
            continue;
        }
        for (std::size_t i = 0; i < contour.size(); ++i)
        {
            const Point& from = contour[i];
            // The remainder joins the last point to the first, so contours need not repeat their
            // starting point.
            const Point& to = contour[(i + 1) % contour.size()];
            // Recorded even when the edge itself is skipped, so that each vertex of a used contour
            // is a candidate slab limit.
            heights.push_back(from.y);
            // A horizontal edge bounds no slab from the side, and its inverse height would be
            // infinite or meaningless.
            if (std::abs(from.y - to.y) <= kTolerance)
            {
                continue;
            }
            if (from.y < to.y)
            {
                edges.emplace_back(from, to, 1);
            }
            else
            {
                edges.emplace_back(to, from, -1);
            }
        }
    }
}

// Adds the height where edges i < j cross inside their shared height interval.
void AddCrossingHeight(const OutlineEdge& first, const OutlineEdge& second, std::vector<double>& heights)
{
    const double lo = std::max(first.lower.y, second.lower.y);
    const double hi = std::min(first.upper.y, second.upper.y);
    if (hi - lo <= kTolerance)
    {
        return;
    }
    // The horizontal gap between the edges at both ends of the shared interval. Opposite signs
    // mean that they swap sides in between. With lo = 0, hi = 10, u = -2 and v = 3 the crossing is
    // at 10 * -2 / -5 = 4. A gap of zero at an end needs no new height, since lo and hi are edge
    // ends and already in the list.
    const double u = XAt(first, lo) - XAt(second, lo);
    const double v = XAt(first, hi) - XAt(second, hi);
    if ((u < 0.0 && v > 0.0) || (u > 0.0 && v < 0.0))
    {
        heights.push_back(lo + (hi - lo) * u / (u - v));
    }
}

// The order is not needed here; the unnamed parameter gives both searches the signature that
// Triangulate calls.
void AddCrossingHeightsPairwise(const std::vector<OutlineEdge>& edges, const std::vector<std::size_t>&,
                                std::vector<double>& heights)
{
    for (std::size_t i = 0; i < edges.size(); ++i)
    {
        for (std::size_t j = i + 1; j < edges.size(); ++j)
        {
            AddCrossingHeight(edges[i], edges[j], heights);
        }
    }
}

// The edges' indices by ascending lower end.
std::vector<std::size_t> EdgesByLowerEnd(const std::vector<OutlineEdge>& edges)
{
    std::vector<std::size_t> order(edges.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Equal heights are ordered by index, which makes the result the same on each run although
        // std::sort is not stable.
        return edges[a].lower.y < edges[b].lower.y || (edges[a].lower.y == edges[b].lower.y && a < b);
    });
    return order;
}

// The same heights as the pairwise test: edges are visited by ascending lower end, and
// an edge meets only the earlier edges whose upper end is still more than the tolerance
// above its lower end; every other pair's shared interval is too short to cross in.
void AddCrossingHeightsSweep(const std::vector<OutlineEdge>& edges, const std::vector<std::size_t>& order,
                             std::vector<double>& heights)
{
    std::vector<std::size_t> active;
    for (const std::size_t j : order)
    {
        const double lower = edges[j].lower.y;
        // Lower ends only rise along the order, so an edge dropped here cannot meet a later one
        // either. This holds only for an order made by EdgesByLowerEnd.
        std::erase_if(active, [&](std::size_t i) { return edges[i].upper.y - lower <= kTolerance; });
        for (const std::size_t i : active)
        {
            // The pair in index order, so the height is computed exactly as pairwise.
            if (i < j)
            {
                AddCrossingHeight(edges[i], edges[j], heights);
            }
            else
            {
                AddCrossingHeight(edges[j], edges[i], heights);
            }
        }
        // Added after its own tests, so an edge is never paired with itself.
        active.push_back(j);
    }
}

// By x, equal positions in the edges' own order, so the result does not depend on the
// order the edges became active in. A glyph's slab crosses few edges: those are sorted
// by insertion.
void SortCrossings(std::vector<Crossing>& crossings)
{
    // Each edge crosses a slab once, so no two entries compare equal and both sorting methods
    // below give the same sequence.
    const auto before = [](const Crossing& a, const Crossing& b) {
        return a.x < b.x || (a.x == b.x && a.edge < b.edge);
    };
    constexpr std::size_t kInsertionLimit = 32;
    if (crossings.size() > kInsertionLimit)
    {
        std::sort(crossings.begin(), crossings.end(), before);
        return;
    }
    for (std::size_t i = 1; i < crossings.size(); ++i)
    {
        // Copied out, because the shift below overwrites its place.
        const Crossing moving = crossings[i];
        std::size_t j = i;
        for (; j > 0 && before(moving, crossings[j - 1]); --j)
        {
            crossings[j] = crossings[j - 1];
        }
        crossings[j] = moving;
    }
}

// Fills the slabs between consecutive heights with trapezoids by the non-zero rule.
std::vector<Point> FillSlabs(const std::vector<OutlineEdge>& edges, const std::vector<std::size_t>& order,
                             std::vector<double>& heights)
{
    // Sorts the caller's heights in place. The crossings must already be among them, or edges
    // could swap sides inside a slab and the trapezoids would be wrong.
    std::sort(heights.begin(), heights.end());
    std::vector<double> kept;
    kept.reserve(heights.size());
    for (const double height : heights)
    {
        // Measured from the last height kept, not from the one before. Of 0, 5e-9 and 1.2e-8 the
        // first and third stay, so merged heights cannot drift along a chain of close values.
        if (kept.empty() || height - kept.back() > kTolerance)
        {
            kept.push_back(height);
        }
    }

    std::vector<Point> triangles;
    std::size_t nextEdge = 0;
    std::vector<std::size_t> active;
    std::vector<Crossing> crossings;
    for (std::size_t s = 0; s + 1 < kept.size(); ++s)
    {
        const double y0 = kept[s];
        const double y1 = kept[s + 1];
        // Edges are chosen and ordered at the middle, away from the corners where several of them
        // meet. Since edge ends are slab limits, an edge found here runs through the slab from top
        // to bottom, apart from the tolerance.
        const double mid = y0 + (y1 - y0) * 0.5;
        // Slabs ascend, so an edge enters once its lower end is below the middle and
        // leaves for good once its upper end is not above it.
        while (nextEdge < order.size() && edges[order[nextEdge]].lower.y < mid)
        {
            active.push_back(order[nextEdge]);
            ++nextEdge;
        }
        std::erase_if(active, [&](std::size_t i) { return !(edges[i].upper.y > mid); });

        crossings.clear();
        for (const std::size_t i : active)
        {
            crossings.push_back({i, XAt(edges[i], mid)});
        }
        SortCrossings(crossings);

        std::int32_t winding = 0;
        const OutlineEdge* left = nullptr;
        std::size_t c = 0;
        while (c < crossings.size())
        {
            const Crossing& first = crossings[c];
            std::int32_t groupWinding = 0;
            std::size_t g = c;
            // Edges at the same x count as one step. Two coincident edges of opposite winding
            // cancel out instead of opening or closing a span of no width.
            while (g < crossings.size() && std::abs(crossings[g].x - first.x) <= kTolerance)
            {
                groupWinding += edges[crossings[g].edge].winding;
                ++g;
            }
            const std::int32_t before = winding;
            winding += groupWinding;
            // A span opens when the sum leaves zero and closes when it returns. Windings 1, -1, 1,
            // -1 at x = 0, 3, 7, 10 fill 0 to 3 and 7 to 10, leaving a hole; 1, 1, -1, -1 fill 0
            // to 10 in one piece, as the inner contour turns the same way.
            if (before == 0 && winding != 0)
            {
                left = &edges[first.edge];
            }
            else if (before != 0 && winding == 0 && left != nullptr)
            {
                const OutlineEdge& right = edges[first.edge];
                // The sides are chosen at the middle but evaluated at the slab's limits, so
                // trapezoids in neighbouring slabs meet along the same edge.
                const Point l0{XAt(*left, y0), y0};
                const Point l1{XAt(*left, y1), y1};
                const Point r0{XAt(right, y0), y0};
                const Point r1{XAt(right, y1), y1};
                AppendTriangle(triangles, l0, r0, r1);
                AppendTriangle(triangles, l0, r1, l1);
                left = nullptr;
            }
            c = g;
        }
        // Across a closed outline the windings add up to zero at any height, so a remainder means
        // that a span has no right side.
        if (winding != 0)
        {
            throw GraphicsException("A GPU text glyph outline is not closed.");
        }
    }
    return triangles;
}

void AppendTriangles(std::vector<Point>&& triangles, std::uint32_t textStart, std::uint32_t textLength,
                     LayoutGeometry& geometry)
{
    // A glyph without area, such as a space, gets no range either.
    if (triangles.empty())
    {
        return;
    }
    // Must be read before the insertion, as it is the index of the glyph's first point.
    const std::uint64_t first = geometry.points.size();
    geometry.points.insert(geometry.points.end(), triangles.begin(), triangles.end());
    geometry.glyphRanges.push_back({first, triangles.size(), textStart, textLength});
}

// Shared by both public entry points, which differ only in addCrossings. The search has to run
// between collecting the edges and filling the slabs. The geometry is touched only after FillSlabs
// returns, so a GraphicsException leaves it as it was.
template <typename AddCrossings>
void Triangulate(const std::vector<Contour>& contours, std::uint32_t textStart, std::uint32_t textLength,
                 LayoutGeometry& geometry, AddCrossings addCrossings)
{
    std::vector<OutlineEdge> edges;
    std::vector<double> heights;
    CollectEdges(contours, edges, heights);
    if (edges.empty())
    {
        return;
    }
    const std::vector<std::size_t> order = EdgesByLowerEnd(edges);
    addCrossings(edges, order, heights);
    AppendTriangles(FillSlabs(edges, order, heights), textStart, textLength, geometry);
}

// FNV-1a over the little-endian bytes of the identity's parts.
class Fnv1a
{
public:
    void Bytes(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
        {
            hash_ ^= bytes[i];
            hash_ *= 1099511628211ull;
        }
    }

    template <typename T>
    void Number(T value)
    {
        // Number hashes a value's bytes as they lie in memory, which is the little-endian order
        // only on such a machine.
        static_assert(std::endian::native == std::endian::little);
        Bytes(&value, sizeof value);
    }

    // Hashes the bit pattern, so 0.0 and -0.0 count as different although they compare equal.
    void Double(double value) { Number(std::bit_cast<std::uint64_t>(value)); }

    void Byte(bool value) { Number(static_cast<std::uint8_t>(value ? 1 : 0)); }

    // The length in characters, then each character as 4 bytes.
    void Text(std::wstring_view text)
    {
        // The leading length keeps neighbouring texts apart: "ab" then "c" hashes other bytes than
        // "a" then "bc".
        Number(static_cast<std::uint64_t>(text.size()));
        for (const wchar_t character : text)
        {
            Number(static_cast<std::uint32_t>(character));
        }
    }

    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

} // namespace

void AppendTriangulatedGlyph(const std::vector<Contour>& contours, std::uint32_t textStart, std::uint32_t textLength,
                             LayoutGeometry& geometry)
{
    Triangulate(contours, textStart, textLength, geometry, AddCrossingHeightsSweep);
}

// Tests every pair of edges, 19,900 for 200 edges, where the sweep skips those that share no
// height. The heights arrive in another order, but FillSlabs sorts them before use.
void AppendTriangulatedGlyphPairwise(const std::vector<Contour>& contours, std::uint32_t textStart,
                                     std::uint32_t textLength, LayoutGeometry& geometry)
{
    Triangulate(contours, textStart, textLength, geometry, AddCrossingHeightsPairwise);
}

LayoutGeometry BitmapGlyphQuad(const BitmapGlyph& glyph)
{
    const double x = glyph.x;
    const double y = glyph.y;
    const double right = glyph.x + glyph.width;
    const double bottom = glyph.y + glyph.height;
    LayoutGeometry geometry;
    // Two triangles that share the diagonal from top right to bottom left. For a box of positive
    // size they turn the same way as those from AppendTriangle.
    geometry.points = {{x, y}, {right, y}, {x, bottom}, {x, bottom}, {right, y}, {right, bottom}};
    geometry.glyphRanges.push_back({0, 6, glyph.textStart, glyph.textLength});
    return geometry;
}

std::vector<CompositorVertex> TransformTriangles(const LayoutGeometry& geometry, const std::array<float, 16>& quad,
                                                 double width, double height, double offsetX, double offsetY,
                                                 double scale, bool flipX, bool flipY, std::uint32_t textStart,
                                                 std::uint32_t textLength)
{
    std::vector<CompositorVertex> vertices;
    TransformTriangles(geometry, quad, width, height, offsetX, offsetY, scale, flipX, flipY, textStart, textLength,
                       vertices);
    return vertices;
}

// Scales and shifts each layout point, expresses it as a fraction of width and height, and uses
// that fraction to blend the quad's corners. The quad holds four floats per corner, of which the
// first two are used, in the order top left, top right, bottom left, bottom right. The vertices
// are replaced, not appended to, so a caller can reuse one vector's memory between calls.
void TransformTriangles(const LayoutGeometry& geometry, const std::array<float, 16>& quad, double width,
                        double height, double offsetX, double offsetY, double scale, bool flipX, bool flipY,
                        std::uint32_t textStart, std::uint32_t textLength, std::vector<CompositorVertex>& vertices)
{
    // At least 1, so that an empty frame does not cause a division by zero.
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    const double corners[4][2] = {{quad[0], quad[1]}, {quad[4], quad[5]}, {quad[8], quad[9]}, {quad[12], quad[13]}};

    vertices.clear();
    const auto emit = [&](const Point& point) {
        // With an offset of 10, scale 2 and width 100, x = 10 gives u = 0.3, and 0.7 when flipped.
        // Values outside 0 to 1 are allowed, so glyphs may reach beyond the quad, but the clamp
        // keeps far-off points at a bounded distance.
        double u = std::clamp((offsetX + scale * point.x) / w, -8.0, 8.0);
        double v = std::clamp((offsetY + scale * point.y) / h, -8.0, 8.0);
        if (flipX)
        {
            u = 1.0 - u;
        }
        if (flipY)
        {
            v = 1.0 - v;
        }
        double position[2];
        for (int axis = 0; axis < 2; ++axis)
        {
            const double top = (1.0 - u) * corners[0][axis] + u * corners[1][axis];
            const double bottom = (1.0 - u) * corners[2][axis] + u * corners[3][axis];
            position[axis] = (1.0 - v) * top + v * bottom;
        }
        vertices.push_back({static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(u),
                            static_cast<float>(v)});
    };

    // Without ranges the points cannot be assigned to characters, so all of them are drawn
    // whatever part was asked for.
    if (textLength == kAllCharacters || geometry.glyphRanges.empty())
    {
        vertices.reserve(geometry.points.size());
        for (const Point& point : geometry.points)
        {
            emit(point);
        }
        return;
    }
    // Added in 64 bits, as a large start plus length could wrap in 32.
    const std::uint64_t end = static_cast<std::uint64_t>(textStart) + textLength;
    const std::uint64_t pointCount = geometry.points.size();
    for (const GlyphGeometryRange& range : geometry.glyphRanges)
    {
        const std::uint64_t rangeEnd = static_cast<std::uint64_t>(range.textStart) + range.textLength;
        // Half-open ranges that overlap. A request for start 2 and length 3 covers 2 to 4, so a
        // glyph for characters 4 and 5 is drawn whole, while one that starts at 5 is left out.
        if (!(rangeEnd > textStart && range.textStart < end))
        {
            continue;
        }
        // Compared by subtraction, because firstPoint + pointCount could overflow. A range that
        // reaches past the points is skipped as a whole.
        if (range.firstPoint > pointCount || pointCount - range.firstPoint < range.pointCount)
        {
            continue;
        }
        for (std::uint64_t i = 0; i < range.pointCount; ++i)
        {
            emit(geometry.points[range.firstPoint + i]);
        }
    }
}

// Gives the box around all points and bitmap boxes. When there are none, or one coordinate is not
// finite, the layout's own size is used instead, at least 1 by 1.
LayoutBounds MeasureLayoutBounds(const LayoutGeometry& geometry)
{
    const LayoutBounds fallback{0.0, 0.0, std::max(geometry.layoutWidth, 1.0), std::max(geometry.layoutHeight, 1.0),
                                0.0};
    if (geometry.points.empty() && geometry.bitmapGlyphs.empty())
    {
        return fallback;
    }
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool finite = true;
    const auto include = [&](double x, double y) {
        // Tracked separately, because std::min and std::max as called here ignore a NaN and would
        // hide it.
        finite = finite && std::isfinite(x) && std::isfinite(y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (const BitmapGlyph& glyph : geometry.bitmapGlyphs)
    {
        include(glyph.x, glyph.y);
        // Two opposite corners are enough for an upright box, even with a negative width or
        // height.
        include(glyph.x + glyph.width, glyph.y + glyph.height);
    }
    for (const Point& point : geometry.points)
    {
        include(point.x, point.y);
    }
    if (!finite)
    {
        return fallback;
    }
    // Keeps the box from having no width: if all points have x = 5, it runs from 5 to 6.
    if (!(maxX > minX))
    {
        maxX = minX + 1.0;
    }
    if (!(maxY > minY))
    {
        maxY = minY + 1.0;
    }
    return {minX, minY, maxX, maxY, 0.0};
}

namespace
{

// Returns the running hash rather than its value, so that each identity below can mix in its own
// numbers. The order of the fields is part of the result; moving or adding one changes every
// identity.
Fnv1a HashLayoutFields(const MotionDesignerRenderElement& element)
{
    Fnv1a hash;
    hash.Text(element.elementKind);
    hash.Text(element.text);
    for (const auto& [position, reference] : element.inlineImages)
    {
        hash.Number(static_cast<std::uint32_t>(position));
        hash.Text(reference);
    }
    hash.Text(element.fontFamily);
    hash.Text(element.fontStyle);
    hash.Text(element.horizontalAlign);
    hash.Text(element.verticalAlign);
    hash.Double(element.fontSize);
    hash.Number(static_cast<std::uint32_t>(element.fontWeight));
    // Only the two lowest bits are used, each hashed as a byte of its own; other decoration bits
    // leave the identity unchanged. The layout flags below are treated the same way.
    hash.Byte((element.textDecorations & 1u) != 0);
    hash.Byte((element.textDecorations & 2u) != 0);
    hash.Byte(element.wordWrap);
    hash.Byte((element.textLayoutFlags & 1u) != 0);
    hash.Byte((element.textLayoutFlags & 2u) != 0);
    hash.Byte(element.isTicker);
    hash.Text(element.tickerDirection);
    return hash;
}

} // namespace

// Swapping the two numbers gives a different byte sequence, so callers have to pass them in a
// fixed order.
std::uint64_t ContentIdentity(const MotionDesignerRenderElement& element, double a, double b)
{
    Fnv1a hash = HashLayoutFields(element);
    hash.Double(a);
    hash.Double(b);
    return hash.Value();
}

// No width goes into this hash, so the same element laid out in frames 300 and 500 wide gets one
// value, while a change in frame height or either scale is mixed in.
std::uint64_t ContentIdentityAtAnyWidth(const MotionDesignerRenderElement& element, double frameHeight,
                                        double horizontalScale, double verticalScale)
{
    Fnv1a hash = HashLayoutFields(element);
    hash.Double(frameHeight);
    hash.Double(horizontalScale);
    hash.Double(verticalScale);
    return hash.Value();
}

} // namespace Orvex::Native::Graphics::Text
