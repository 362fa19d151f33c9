/*
 * Turns an element's border, or a designer overlay rectangle or line, into triangles plus the
 * shader constants to draw them with. BuildStrokePass shapes a path from the element's box, cuts
 * it to the trimmed arc-length intervals, and walks those solid or with a dash pattern. The two
 * overlay builders skip trimming and styles and only choose between solid and dashed. All three
 * write through a StrokeWriter, which appends to the pass's own vertex list under a shared vertex
 * budget and throws once that would be exceeded. Invisible input gives a pass with no vertices.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Outlines as triangle lists in an element plan's pixel space (origin at the area's
// top-left corner, y down, one unit per target pixel), mapped through the plan's quad.
// A path is a list of points read as closed.
namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace
{

using namespace Detail;
using Path = std::vector<Point2>;

// Edges in plan pixels. The defaults make an empty rectangle, which the path builders turn into an
// empty path.
struct Rect
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    // Strict comparisons, so a zero-sized or reversed rectangle is refused, and so is one with a
    // NaN edge.
    bool Usable() const noexcept { return left < right && top < bottom; }
};

// Dash and Dot draw something; Gap only moves the pattern cursor forward.
enum class PatternKind
{
    Dash,
    Dot,
    Gap,
};

// One piece of a repeating pattern; the length is arc length in pixels.
struct PatternSegment
{
    PatternKind kind;
    double length;
};

// Emits the triangles of one stroke pass over its plan's area.
class StrokeWriter
{
public:
    // Keeps references to the vertex list and the quad, so both must outlive the writer. The size
    // is raised to at least 1 because Vertex divides by it.
    StrokeWriter(std::vector<CompositorVertex>& vertices, const CornerQuad& quad, double width, double height)
        : vertices_(vertices), quad_(quad), width_(std::max(width, 1.0)), height_(std::max(height, 1.0))
    {
    }

    // Counts vertices, not triangles, and must run before they are pushed. The remainder is set to
    // 0 once the budget is used up, since the unsigned subtraction would otherwise wrap to a huge
    // number.
    void EnsureBudget(std::size_t additional) const
    {
        const std::size_t used = vertices_.size();
        const std::size_t remaining = used >= kStrokeVertexBudget ? 0 : kStrokeVertexBudget - used;
        if (remaining < additional)
            throw GraphicsException(kStrokeBudgetMessage, 0);
    }

    void Triangle(Point2 a, Point2 b, Point2 c)
    {
        Vertex(a);
        Vertex(b);
        Vertex(c);
    }

    // Draws one segment as two triangles with butt ends, offset half the width to each side along
    // the normal. From (0,0) to (10,0) with width 4 the offset is (0,2), so the band covers y from
    // -2 to 2.
    void Line(Point2 p0, Point2 p1, double strokeWidth)
    {
        const double dx = p1.x - p0.x;
        const double dy = p1.y - p0.y;
        const double length = std::hypot(dx, dy);
        // A segment this short has no usable direction, and the division by its length below would
        // blow up.
        if (strokeWidth <= 0.0 || length <= 1e-6)
            return;
        EnsureBudget(6);
        const Point2 o{-dy / length * strokeWidth / 2.0, dx / length * strokeWidth / 2.0};
        Triangle({p0.x + o.x, p0.y + o.y}, {p1.x + o.x, p1.y + o.y}, {p0.x - o.x, p0.y - o.y});
        Triangle({p0.x - o.x, p0.y - o.y}, {p1.x + o.x, p1.y + o.y}, {p1.x - o.x, p1.y - o.y});
    }

    // An unbroken outline with mitred corners.
    void ClosedPolyline(const Path& path, double strokeWidth)
    {
        // Finds one outer and one inner point per corner, then joins neighbours into a ring.
        // Adjacent edges share those points, so corners have neither gaps nor overlaps, which
        // would show up in a translucent stroke.
        const std::size_t n = path.size();
        if (strokeWidth <= 0.0 || n < 2)
            return;
        const double half = strokeWidth / 2.0;
        std::vector<Point2> outer(n);
        std::vector<Point2> inner(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const Point2 previous = path[(i + n - 1) % n];
            const Point2 point = path[i];
            const Point2 next = path[(i + 1) % n];
            const auto normal = [](Point2 from, Point2 to) {
                const double dx = to.x - from.x;
                const double dy = to.y - from.y;
                const double length = std::max(std::hypot(dx, dy), 1e-6);
                return Point2{-dy / length, dx / length};
            };
            // The mitre direction is the average of the two edge normals. Where the path doubles
            // back on itself the normals cancel out, and the outgoing normal is used instead.
            const Point2 nIn = normal(previous, point);
            const Point2 nOut = normal(point, next);
            const Point2 sum{nIn.x + nOut.x, nIn.y + nOut.y};
            const double sumLength = std::hypot(sum.x, sum.y);
            const Point2 mitre = sumLength > 1e-6 ? Point2{sum.x / sumLength, sum.y / sumLength} : nOut;
            // c is the cosine of half the turn, and half / c keeps both edges at full width. At a
            // right angle with width 4, c is about 0.707 and d about 2.83, which is 2 pixels along
            // each axis. The floor of 0.25 stops sharp corners from growing spikes longer than
            // four half-widths.
            const double c = std::max(std::abs(nOut.x * mitre.x + nOut.y * mitre.y), 0.25);
            const double d = std::min(half / c, 4.0 * half);
            outer[i] = {point.x + d * mitre.x, point.y + d * mitre.y};
            inner[i] = {point.x - d * mitre.x, point.y - d * mitre.y};
        }
        // Checked once for the whole ring, six vertices per edge, so a refusal happens before any
        // of it is written.
        EnsureBudget(6 * n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::size_t j = (i + 1) % n;
            Triangle(outer[i], outer[j], inner[i]);
            Triangle(inner[i], outer[j], inner[j]);
        }
    }

    // The part of the outline between two arc lengths, with butt ends at every corner.
    void PathInterval(const Path& path, double from, double to, double strokeWidth)
    {
        // Walks the edges with `a` as the arc length at the current edge's start and draws the
        // overlap of each with the interval. On a square with sides of 10, the interval 5 to 15
        // gives the second half of the first edge and the first half of the second. It does not
        // wrap past the path's end; callers split such an interval in two.
        const std::size_t n = path.size();
        if (n < 2 || from >= to || strokeWidth <= 0.0)
            return;
        double a = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const Point2 p0 = path[i];
            const Point2 p1 = path[(i + 1) % n];
            const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
            if (length <= 1e-6)
                continue;
            const double start = std::max(a, from);
            const double end = std::min(a + length, to);
            if (start < end)
            {
                const double f0 = (start - a) / length;
                const double f1 = (end - a) / length;
                Line({p0.x + (p1.x - p0.x) * f0, p0.y + (p1.y - p0.y) * f0},
                     {p0.x + (p1.x - p0.x) * f1, p0.y + (p1.y - p0.y) * f1}, strokeWidth);
            }
            // The interval ends on this edge, so the remaining edges cannot meet it.
            if (to <= a + length)
                return;
            a += length;
        }
    }

    // The designer's overlay dashes: 3-width dashes and gaps from the path's start,
    // each drawn as the chord between its ends.
    void DashedInterval(const Path& path, double length, double strokeWidth)
    {
        // The caller gives the length to cover, because an open line must not be dashed back along
        // its closing edge. With width 2 and length 20 the dashes run from 0 to 6 and from 12 to
        // 18; a dash that would pass the length is cut there.
        if (strokeWidth <= 0.0 || length <= 0.0 || path.size() < 2)
            return;
        const double w = strokeWidth;
        for (double s = 0.0; s < length; s += 6.0 * w)
        {
            const double e = std::min(s + 3.0 * w, length);
            Line(PointAt(path, s), PointAt(path, e), w);
        }
    }

    // A fan of 20 triangles around the centre, hence the 60 vertices reserved.
    void Dot(Point2 centre, double radius)
    {
        EnsureBudget(60);
        for (int k = 0; k < 20; ++k)
        {
            const double a0 = 2.0 * std::numbers::pi * k / 20.0;
            const double a1 = 2.0 * std::numbers::pi * (k + 1) / 20.0;
            Triangle(centre, {centre.x + std::cos(a0) * radius, centre.y + std::sin(a0) * radius},
                     {centre.x + std::cos(a1) * radius, centre.y + std::sin(a1) * radius});
        }
    }

    // The point at an arc length along the closed path; its first point past the end.
    static Point2 PointAt(const Path& path, double distance)
    {
        // The path must hold at least one point, since the fallback reads the first. Zero-length
        // edges are skipped because the fraction divides by the edge length.
        const std::size_t n = path.size();
        double a = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const Point2 p0 = path[i];
            const Point2 p1 = path[(i + 1) % n];
            const double length = std::hypot(p1.x - p0.x, p1.y - p0.y);
            if (length > 0.0 && distance <= a + length)
            {
                const double f = std::clamp((distance - a) / length, 0.0, 1.0);
                return {p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f};
            }
            a += length;
        }
        return path.front();
    }

private:
    // u and v are the point's fractions of the plan area. They position the vertex in the quad and
    // are also stored as its texture coordinates. They are not clamped, so a stroke reaching
    // outside the area gets values below 0 or above 1.
    void Vertex(Point2 p)
    {
        const double u = p.x / width_;
        const double v = p.y / height_;
        const Point2 position = MapThroughQuad(quad_, u, v);
        vertices_.push_back({static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(u),
                             static_cast<float>(v)});
    }

    std::vector<CompositorVertex>& vertices_;
    const CornerQuad& quad_;
    double width_;
    double height_;
};

// Drops non-finite points and points within 0.01 pixel of the last one kept, so that neighbours do
// not form edges too short to have a direction. The distance from the last point back to the first
// is not checked here.
void AddPoint(Path& path, double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (!path.empty() && std::hypot(x - path.back().x, y - path.back().y) <= 0.01)
        return;
    path.push_back({x, y});
}

// Includes the closing edge, so a path of just two points 10 apart measures 20.
double Perimeter(const Path& path)
{
    double total = 0.0;
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        const Point2 p0 = path[i];
        const Point2 p1 = path[(i + 1) % path.size()];
        total += std::hypot(p1.x - p0.x, p1.y - p0.y);
    }
    return total;
}

// The results are compared with lower-case names without separators, such as dashdot.
std::wstring Normalize(std::wstring_view text)
{
    return CompactLower(text, L",-/_");
}

// Starts at the middle of the top edge and runs clockwise on screen; trims and dashes are measured
// from that first point.
Path TrianglePath(const Rect& r)
{
    if (!r.Usable())
        return {};
    return {{(r.left + r.right) / 2.0, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

// Ten points, 36 degrees apart, alternate between the outer and the inner radius. The first is at
// -90 degrees, which points up because y runs down. The shorter side sets the radius, so the star
// is not stretched: a 100 by 60 box gives radii 30 and 13.8.
Path StarPath(const Rect& r)
{
    Path path;
    if (!r.Usable())
        return path;
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double outer = std::max(0.5 * std::min(r.right - r.left, r.bottom - r.top), 0.5);
    const double inner = std::max(0.46 * outer, 0.25);
    for (int k = 0; k < 10; ++k)
    {
        const double angle = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
        const double radius = k % 2 == 0 ? outer : inner;
        AddPoint(path, cx + std::cos(angle) * radius, cy + std::sin(angle) * radius);
    }
    return path;
}

// Radii top-left, top-right, bottom-right, bottom-left.
Path RectanglePath(const Rect& r, const double (&radii)[4])
{
    Path path;
    if (!r.Usable())
        return path;
    // No radius may exceed half the shorter side, or neighbouring arcs would overlap. In a 100 by
    // 40 rectangle a radius of 50 becomes 20.
    const double limit = std::max(0.0, std::min(r.right - r.left, r.bottom - r.top) / 2.0);
    double clamped[4];
    for (int i = 0; i < 4; ++i)
        clamped[i] = std::clamp(radii[i], 0.0, limit);
    const double tl = clamped[0], tr = clamped[1], br = clamped[2], bl = clamped[3];
    if (tl <= 0.0 && tr <= 0.0 && br <= 0.0 && bl <= 0.0)
        return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};

    // Adds a quarter circle in pieces of about 8 pixels: radius 100 gives 20 pieces. There are at
    // least 4 and at most 32, so above a radius of roughly 163 the pieces grow longer. k starts at
    // 1 because the arc's first point has already been added as the end of the straight edge.
    const auto arc = [&](double cx, double cy, double radius, double startDegrees) {
        int n = static_cast<int>(std::ceil(std::numbers::pi * radius / 16.0));
        n = std::min(n, 32);
        if (n < 5)
            n = 4;
        for (int k = 1; k <= n; ++k)
        {
            const double angle = (startDegrees + 90.0 * k / n) * std::numbers::pi / 180.0;
            AddPoint(path, cx + std::cos(angle) * radius, cy + std::sin(angle) * radius);
        }
    };
    // Clockwise from the end of the top-left corner. Square corners need no arc, as their two edge
    // points coincide and AddPoint keeps one.
    AddPoint(path, r.left + tl, r.top);
    AddPoint(path, r.right - tr, r.top);
    if (tr > 0.0)
        arc(r.right - tr, r.top + tr, tr, -90.0);
    AddPoint(path, r.right, r.bottom - br);
    if (br > 0.0)
        arc(r.right - br, r.bottom - br, br, 0.0);
    AddPoint(path, r.left + bl, r.bottom);
    if (bl > 0.0)
        arc(r.left + bl, r.bottom - bl, bl, 90.0);
    AddPoint(path, r.left, r.top + tl);
    if (tl > 0.0)
        arc(r.left + tl, r.top + tl, tl, 180.0);
    // The walk ends where it began, at the top-left corner. The repeated point would make a
    // closing edge with no direction and spoil the mitre there.
    if (path.size() > 1 && std::hypot(path.back().x - path.front().x, path.back().y - path.front().y) <= 0.01)
        path.pop_back();
    return path;
}

// Brings a percentage into one turn: 250 becomes 50, -25 becomes 75 and 100 becomes 0. The
// addition is needed because fmod keeps the sign of its input.
double WrapPercent(double value) noexcept
{
    if (!std::isfinite(value))
        return 0.0;
    double wrapped = std::fmod(value, 100.0);
    if (wrapped < 0.0)
        wrapped += 100.0;
    return wrapped;
}

// Lengths are multiples of u, the stroke width but at least 1. With u 2 and spacing 3, a dash is
// 8, a dot 2 and a gap 6 pixels. A style not matched here gives an empty pattern, which the caller
// draws as a solid line.
std::vector<PatternSegment> DashPattern(std::wstring_view style, double u, double spacing)
{
    const double dash = std::max(u + 1.0, 4.0 * u);
    const double dot = u;
    const double gap = ClampFinite(spacing, 0.0, 64.0, 0.0) * u;
    const std::wstring name = Normalize(style);
    if (name == L"dash" || name == L"dashes" || name == L"dashed")
        return {{PatternKind::Dash, dash}, {PatternKind::Gap, gap}};
    if (name == L"dot" || name == L"dots" || name == L"dotted")
        return {{PatternKind::Dot, dot}, {PatternKind::Gap, gap}};
    if (name == L"dashdot")
        return {{PatternKind::Dash, dash}, {PatternKind::Gap, gap}, {PatternKind::Dot, dot}, {PatternKind::Gap, gap}};
    if (name == L"dashdotdot")
        return {{PatternKind::Dash, dash}, {PatternKind::Gap, gap}, {PatternKind::Dot, dot},
                {PatternKind::Gap, gap},   {PatternKind::Dot, dot}, {PatternKind::Gap, gap}};
    return {};
}

} // namespace

// The order matters: the box is placed and shifted for the alignment before the path is built, and
// trims and patterns are then measured along that final path. Each early return leaves the pass
// without vertices.
StrokePass BuildStrokePass(const MotionDesignerRenderElement& element, const CornerQuad& quad, double width,
                           double height, double horizontalScale, double verticalScale,
                           const MotionDesignerElementConstants& constants)
{
    StrokePass pass;
    // One scale, the smaller of the two, serves both stroke width and corner radii, so the stroke
    // stays equally thick on all sides when the axes scale differently.
    const double scale = std::max(std::min(horizontalScale, verticalScale), 1e-6);
    const double w = std::max(element.strokeThickness, 0.0) * scale;
    // The negated comparisons also catch NaN, which a plain <= would let through.
    if (!(w > 0.0) || !(element.strokeColor.alpha > 0.0) || !(element.opacity > 0.0) || element.kind == 4)
        return pass;

    // The mask's UV offset and scale locate the element's box within the plan area. With offset
    // 0.1, scale 0.8 and width 200 the box runs from 20 to 180.
    Rect rect{constants.maskUvOffsetX * width, constants.maskUvOffsetY * height,
              (constants.maskUvOffsetX + constants.maskUvScaleX) * width,
              (constants.maskUvOffsetY + constants.maskUvScaleY) * height};
    const std::wstring alignment = Normalize(element.strokeDirection.empty() ? L"Normal" : element.strokeDirection);
    double radiusAdjustment = 0.0;
    if (alignment == L"inside" || alignment == L"outside")
    {
        // Strokes are drawn centred on the path, so moving the path by half a width puts the whole
        // stroke on one side of the box. A width of 4 set inside turns 20 to 180 into 22 to 178.
        const double grow = alignment == L"inside" ? -w / 2.0 : w / 2.0;
        rect = {rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
        radiusAdjustment = grow;
    }
    // An inside stroke thicker than the box turns it inside out. It then becomes one pixel wide
    // around its middle, so there is still a path to draw.
    if (!(rect.left < rect.right))
    {
        const double mid = (rect.left + rect.right) / 2.0;
        rect.left = mid - 0.5;
        rect.right = mid + 0.5;
    }
    if (!(rect.top < rect.bottom))
    {
        const double mid = (rect.top + rect.bottom) / 2.0;
        rect.top = mid - 0.5;
        rect.bottom = mid + 0.5;
    }

    Path path;
    switch (element.kind)
    {
    // An ellipse of up to 128 points that starts at the top and runs clockwise, so trims are
    // measured from there.
    case 2:
    case 9: {
        const double cx = (rect.left + rect.right) / 2.0;
        const double cy = (rect.top + rect.bottom) / 2.0;
        const double rx = (rect.right - rect.left) / 2.0;
        const double ry = (rect.bottom - rect.top) / 2.0;
        for (int j = 0; j < 128; ++j)
        {
            const double theta = 2.0 * std::numbers::pi * j / 128.0 - std::numbers::pi / 2.0;
            AddPoint(path, cx + std::cos(theta) * rx, cy + std::sin(theta) * ry);
        }
        break;
    }
    case 3: path = TrianglePath(rect); break;
    case 10: path = StarPath(rect); break;
    default: {
        const double limit = std::max(0.0, std::min(rect.right - rect.left, rect.bottom - rect.top) / 2.0);
        // Corner radii change with the moved path so that they stay concentric with the box:
        // radius 10 at scale 1 with an outside stroke of 4 becomes 12.
        const auto radius = [&](double value) { return std::clamp(value * scale + radiusAdjustment, 0.0, limit); };
        const double radii[4] = {radius(element.cornerRadiusTopLeft), radius(element.cornerRadiusTopRight),
                                 radius(element.cornerRadiusBottomRight), radius(element.cornerRadiusBottomLeft)};
        path = RectanglePath(rect, radii);
        break;
    }
    }
    if (path.size() < 2)
        return pass;
    const double p = Perimeter(path);
    if (!(p > 0.0))
        return pass;

    const double trimStart = std::clamp(Finite(element.strokeTrimStart, 0.0), 0.0, 100.0);
    const double trimEnd = std::clamp(Finite(element.strokeTrimEnd, 100.0), 0.0, 100.0);
    // A full outline ignores the trim offset and can be drawn closed with mitred corners. The
    // tolerance absorbs rounding in animated values.
    const bool untrimmed = trimEnd >= 99.9999 && trimStart <= 0.0001;
    std::vector<std::pair<double, double>> intervals;
    if (untrimmed)
    {
        intervals.push_back({0.0, p});
    }
    else if (std::abs(trimEnd - trimStart) > 0.0001)
    {
        // The offset is in degrees, the trims in percent: 90 degrees is 25 percent. Trims of 50
        // and 90 with that offset become 75 and 15, so the piece crosses the path's start and is
        // split into 75 to 100 and 0 to 15.
        const double offset = WrapPercent(Finite(element.strokeTrimOffset, 0.0) / 360.0 * 100.0);
        const double s = WrapPercent(trimStart + offset);
        const double e = WrapPercent(trimEnd + offset);
        const double from = p * std::clamp(s, 0.0, 100.0) / 100.0;
        const double to = p * std::clamp(e, 0.0, 100.0) / 100.0;
        if (s < e)
        {
            intervals.push_back({from, to});
        }
        else
        {
            if (from < p)
                intervals.push_back({from, p});
            if (to > 0.0)
                intervals.push_back({0.0, to});
        }
    }

    StrokeWriter writer(pass.vertices, quad, width, height);
    // Pattern lengths use at least one pixel, so a hairline stroke does not break into countless
    // tiny dashes. The stroke itself is still drawn at w.
    const double u = std::max(w, 1.0);
    const std::vector<PatternSegment> pattern = DashPattern(element.strokeStyle, u, element.strokeSpacing);
    if (pattern.empty())
    {
        if (untrimmed)
            writer.ClosedPolyline(path, w);
        else
            for (const auto& [from, to] : intervals)
                writer.PathInterval(path, from, to, w);
    }
    else
    {
        double period = 0.0;
        for (const PatternSegment& segment : pattern)
            period += std::max(segment.length, 0.0);
        if (period > 0.0 && !intervals.empty())
        {
            // Starts at most one period before the path, so the pattern already covers its first
            // point. With a period of 20, an offset of 25 percent starts at -5; a larger offset
            // shifts the dashes towards the path's start.
            double cursor = -(WrapPercent(Finite(element.strokeOffset, 0.0)) * period / 100.0);
            while (cursor < p)
            {
                // Periods that meet no interval draw nothing: skip them whole, so a
                // short trimmed piece of a very long outline costs no walk around it.
                double nextStart = p;
                // Finds the nearest arc length from the cursor on that still lies in an interval;
                // it stays at p when none is left.
                for (const auto& [from, to] : intervals)
                    if (to > cursor)
                        nextStart = std::min(nextStart, std::max(from, cursor));
                if (nextStart >= p)
                    break;
                // Jumps by whole periods only, which keeps the pattern in phase. From -5 with
                // period 20 and the next interval at 100, it moves five periods to 95.
                if (nextStart > cursor + period)
                    cursor += std::floor((nextStart - cursor) / period) * period;
                for (const PatternSegment& segment : pattern)
                {
                    if (segment.kind != PatternKind::Gap)
                        for (const auto& [from, to] : intervals)
                        {
                            // The part of this segment inside the interval. A dash that meets both
                            // intervals is drawn in two pieces.
                            double lo = std::max(cursor, from);
                            double hi = std::min(cursor + segment.length, to);
                            if (!(lo < p && lo < hi && hi > 0.0))
                                continue;
                            lo = std::clamp(lo, 0.0, p);
                            hi = std::clamp(hi, 0.0, p);
                            // Dashes follow the path round corners. A dot is drawn whole, centred
                            // on the part of its segment that is left after trimming.
                            if (segment.kind == PatternKind::Dash)
                                writer.PathInterval(path, lo, hi, w);
                            else
                                writer.Dot(StrokeWriter::PointAt(path, (lo + hi) / 2.0), w / 2.0);
                        }
                    cursor += segment.length;
                }
            }
        }
    }

    // Opacity scales alpha alone: alpha 0.5 at opacity 0.5 gives 0.25, and the colour channels
    // stay as they are.
    const double opacity = element.opacity;
    pass.constants.color = {static_cast<float>(Clamp01(element.strokeColor.red)),
                            static_cast<float>(Clamp01(element.strokeColor.green)),
                            static_cast<float>(Clamp01(element.strokeColor.blue)),
                            static_cast<float>(Clamp01(element.strokeColor.alpha * opacity))};
    // The stroke repeats the element's feather, reflection, crop, clip and mask settings. The
    // mask's UV offset and scale are not among them; here they only placed the box.
    MotionDesignerTextConstants& c = pass.constants;
    c.featherUvX = constants.featherUvX;
    c.featherUvY = constants.featherUvY;
    c.reflectionClipRatio = constants.reflectionClipRatio;
    c.reflectionFade = constants.reflectionFade;
    c.cropUvMinX = constants.cropUvMinX;
    c.cropUvMinY = constants.cropUvMinY;
    c.cropUvMaxX = constants.cropUvMaxX;
    c.cropUvMaxY = constants.cropUvMaxY;
    c.clipEnabled = constants.clipEnabled;
    c.clipLeft = constants.clipLeft;
    c.clipTop = constants.clipTop;
    c.clipRight = constants.clipRight;
    c.clipBottom = constants.clipBottom;
    c.maskEnabled = constants.maskEnabled;
    c.maskOpacity = constants.maskOpacity;
    c.maskInvert = constants.maskInvert;
    return pass;
}

// The path runs along the area's edge and the stroke is centred on it, so half the width falls
// outside the area.
StrokePass BuildDesignerOverlayRectangleStrokePass(const CornerQuad& quad, double width, double height,
                                                   double strokeWidth, const MotionDesignerFloat4& color,
                                                   bool dashed)
{
    StrokePass pass;
    strokeWidth = std::max(strokeWidth, 0.0);
    if (!(strokeWidth > 0.0) || !(color[3] > 0.0f))
        return pass;
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    const double noRadii[4] = {0.0, 0.0, 0.0, 0.0};
    const Path path = RectanglePath({0.0, 0.0, w, h}, noRadii);
    StrokeWriter writer(pass.vertices, quad, w, h);
    if (dashed)
        writer.DashedInterval(path, Perimeter(path), strokeWidth);
    else
        writer.ClosedPolyline(path, strokeWidth);
    pass.constants.color = color;
    // Apart from the colour and this ratio, the constants keep their defaults.
    pass.constants.reflectionClipRatio = 1.0f;
    return pass;
}

StrokePass BuildDesignerOverlayLineStrokePass(const CornerQuad& quad, double width, double height, double x0,
                                              double y0, double x1, double y1, double strokeWidth,
                                              const MotionDesignerFloat4& color, bool dashed)
{
    StrokePass pass;
    strokeWidth = std::max(strokeWidth, 0.0);
    if (!(strokeWidth > 0.0) || !(color[3] > 0.0f))
        return pass;
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    const Path path{{x0, y0}, {x1, y1}};
    StrokeWriter writer(pass.vertices, quad, w, h);
    // Passes the length of the one segment, not Perimeter, which would count the way back too:
    // from (0,0) to (30,40) that is 50 instead of 100.
    if (dashed)
        writer.DashedInterval(path, std::hypot(x1 - x0, y1 - y0), strokeWidth);
    else
        writer.Line(path[0], path[1], strokeWidth);
    pass.constants.color = color;
    pass.constants.reflectionClipRatio = 1.0f;
    return pass;
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
