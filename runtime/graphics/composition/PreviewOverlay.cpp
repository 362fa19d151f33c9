/*
 * Builds the list of draw commands for what is laid over a preview picture: guides, item outlines
 * with handles, crop dashes, off-canvas shading and distance labels. Nothing is drawn here; a plan
 * holds solid quads and text labels in device coordinates. BuildRenderPlan works in scene pixels,
 * which SceneSpace turns into target pixels through the viewport, and AddQuad makes the last step
 * to device units. BuildChannelLayerDesignerPlan skips the viewport and hands layout units
 * straight to AddQuad. Commands are appended in a fixed order, guides first and then shading,
 * measurements and outlines, so moving a call changes the order of the plan.
 */
#include "runtime/graphics/composition/PreviewOverlay.h"

#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SceneZoomSources.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace Orvex::Native::Graphics::PreviewOverlay
{
namespace
{

using Composition::SceneViewport;

constexpr std::uint32_t kSelectedColor = 0xFFFF3B3B;
constexpr std::uint32_t kActiveColor = 0xFFFFFFFF;
constexpr std::uint32_t kCropDashColor = 0xFF00FF40;
constexpr std::uint32_t kShadingColor = 0x586A7280;
constexpr std::uint32_t kMeasureColor = 0xE6FF3B3B;
constexpr std::uint32_t kLabelBackground = 0xCC111827;
constexpr std::uint32_t kLabelText = 0xFFFFFFFF;
// Segments no longer than this have no usable direction and are skipped; scales are raised to at
// least this before they divide.
constexpr double kEpsilon = 0.0001;
// Points this close to a clip line count as lying on the kept side, which absorbs rounding from
// rotation.
constexpr double kClipTolerance = 0.000001;
// Outline, handle, stem, measure line and dash sizes are in target pixels, so they look the same
// at any preview scale.
constexpr double kOutlinePixels = 2.0;
constexpr double kHandlePixels = 10.0;
constexpr double kRotationStemPixels = 28.0;
constexpr double kMeasureLinePixels = 1.35;
constexpr double kDashPixels = 8.0;
// Start-to-start distance of the dashes: 8 pixels drawn, 5 left open.
constexpr double kDashPeriodPixels = 13.0;
// Clipping a quad against one line adds at most two points per side, 8 in all, so this capacity is
// not reached.
constexpr std::size_t kMaximumPolygonPoints = 16;

// Used for scene, target and layout pixels alike, with Y pointing down; the type does not tell
// which space a value is in, so callers must keep track.
struct Point
{
    double X = 0.0;
    double Y = 0.0;
};

struct Bounds
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
};

// Fixed storage, so clipping needs no heap allocation; Add ignores points beyond the capacity.
struct Polygon
{
    std::array<Point, kMaximumPolygonPoints> Points{};
    std::size_t Count = 0;

    void Add(Point p) noexcept
    {
        if (Count < Points.size())
        {
            Points[Count++] = p;
        }
    }
};

Point Mid(Point a, Point b) noexcept
{
    return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0};
}

double Length(Point a, Point b) noexcept
{
    return std::hypot(b.X - a.X, b.Y - a.Y);
}

// Appends a quad of four points in target pixels (or any space of the given size).
void AddQuad(RenderPlan& plan, std::uint32_t color, const std::array<Point, 4>& corners, double spaceWidth,
             double spaceHeight)
{
    // Keeps the divisions below away from zero for an empty space.
    const double w = std::max(spaceWidth, 1.0);
    const double h = std::max(spaceHeight, 1.0);
    // The corners must come as top-left, top-right, bottom-left, bottom-right to match these
    // texture coordinates, which is not the order that runs around the outline.
    static constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    Command command;
    command.Kind = SolidQuad;
    command.Color = color;
    for (std::size_t i = 0; i < 4; ++i)
    {
        // In a 1920x1080 space the point (480, 270) becomes (-0.5, 0.5): X runs from -1 to 1, and
        // Y is flipped because device Y points up.
        command.Vertices[i * 4 + 0] = static_cast<float>(2.0 * corners[i].X / w - 1.0);
        command.Vertices[i * 4 + 1] = static_cast<float>(1.0 - 2.0 * corners[i].Y / h);
        command.Vertices[i * 4 + 2] = kUv[i][0];
        command.Vertices[i * 4 + 3] = kUv[i][1];
    }
    plan.Commands.push_back(std::move(command));
}

// Rectangles of half a pixel or less in either direction are dropped, which is also how bars
// squashed to nothing by clamping disappear.
void AddRect(RenderPlan& plan, std::uint32_t color, double x, double y, double width, double height,
             std::uint32_t targetWidth, std::uint32_t targetHeight)
{
    if (width <= 0.5 || height <= 0.5)
    {
        return;
    }
    AddQuad(plan, color, {Point{x, y}, Point{x + width, y}, Point{x, y + height}, Point{x + width, y + height}},
            targetWidth, targetHeight);
}

// Takes the angle in radians and turns clockwise on screen, since Y points down: at 90 degrees the
// offset (10, 0) becomes (0, 10). The result is in the corner order AddQuad expects, so code that
// walks the outline must swap the last two.
std::array<Point, 4> RotatedCorners(Point centre, double width, double height, double angle) noexcept
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto turn = [&](double dx, double dy) {
        return Point{centre.X + dx * c - dy * s, centre.Y + dx * s + dy * c};
    };
    return {turn(-width / 2, -height / 2), turn(width / 2, -height / 2), turn(-width / 2, height / 2),
            turn(width / 2, height / 2)};
}

void AddRotatedRect(RenderPlan& plan, std::uint32_t color, Point centre, double width, double height, double angle,
                    double spaceWidth, double spaceHeight)
{
    // Written as negations so that NaN sizes are dropped too. There is no half-pixel limit as in
    // AddRect, because the sizes may be in layout units.
    if (!(width > 0.0) || !(height > 0.0))
    {
        return;
    }
    AddQuad(plan, color, RotatedCorners(centre, width, height, angle), spaceWidth, spaceHeight);
}

void AddLayoutRotatedRect(RenderPlan& plan, Point centre, double width, double height, double angle,
                          double canvasWidth, double canvasHeight)
{
    AddRotatedRect(plan, kSelectedColor, centre, width, height, angle, canvasWidth, canvasHeight);
}

// A bar along the segment a..b, `thickness` wide; nothing for a degenerate segment.
void AddSegment(RenderPlan& plan, std::uint32_t color, Point a, Point b, double thickness, double spaceWidth,
                double spaceHeight)
{
    // A segment from (0, 0) to (0, 100) becomes a bar of length 100 centred at (0, 50) and turned
    // by 90 degrees.
    const double length = Length(a, b);
    if (length > kEpsilon)
    {
        AddRotatedRect(plan, color, Mid(a, b), length, thickness, std::atan2(b.Y - a.Y, b.X - a.X), spaceWidth,
                       spaceHeight);
    }
}

// Maps scene pixels into target pixels through the viewport.
struct SceneSpace
{
    // Held by reference, so a SceneSpace must not outlive the viewport it was built from.
    const SceneViewport& Viewport;
    double W = 1.0; // the canvas, each at least 1
    double H = 1.0;
    std::uint32_t TargetWidth = 1;
    std::uint32_t TargetHeight = 1;

    // Does not clamp: with X 100 and ScaleX 0.5, scene x 400 lands at 300, and off-canvas points
    // land outside the viewport.
    Point ToTarget(Point p) const noexcept
    {
        return {Viewport.X + p.X * Viewport.ScaleX, Viewport.Y + p.Y * Viewport.ScaleY};
    }

    // A scene rectangle in target pixels, clamped to the viewport.
    void AddClampedBar(RenderPlan& plan, std::uint32_t color, double x0, double y0, double x1, double y1) const
    {
        const Point a = ToTarget({x0, y0});
        const Point b = ToTarget({x1, y1});
        const double left = static_cast<double>(Viewport.X);
        const double top = static_cast<double>(Viewport.Y);
        const double right = left + Viewport.Width;
        const double bottom = top + Viewport.Height;
        // Sorting the ends first keeps the width from going negative. A bar wholly outside has
        // both ends clamped to the same edge, so its size is 0 and AddRect drops it.
        const double cx0 = std::clamp(std::min(a.X, b.X), left, right);
        const double cx1 = std::clamp(std::max(a.X, b.X), left, right);
        const double cy0 = std::clamp(std::min(a.Y, b.Y), top, bottom);
        const double cy1 = std::clamp(std::max(a.Y, b.Y), top, bottom);
        AddRect(plan, color, cx0, cy0, cx1 - cx0, cy1 - cy0, TargetWidth, TargetHeight);
    }
};

// --- Preview guides ---

void AddFrame(RenderPlan& plan, const SceneSpace& space, std::uint32_t color, Bounds r, double t)
{
    // A frame around an empty area still gets a pixel of extent, so its opposite sides do not fall
    // on one line.
    r.Width = std::max(r.Width, 1.0);
    r.Height = std::max(r.Height, 1.0);
    // Each bar straddles its edge by half of `t`. Where the frame lies on the canvas edge the
    // outer half is clamped away, so such a side is drawn at half thickness.
    space.AddClampedBar(plan, color, r.X, r.Y - t / 2, r.X + r.Width, r.Y + t / 2);
    space.AddClampedBar(plan, color, r.X, r.Y + r.Height - t / 2, r.X + r.Width, r.Y + r.Height + t / 2);
    space.AddClampedBar(plan, color, r.X - t / 2, r.Y, r.X + t / 2, r.Y + r.Height);
    space.AddClampedBar(plan, color, r.X + r.Width - t / 2, r.Y, r.X + r.Width + t / 2, r.Y + r.Height);
}

// Both values are fractions of the area, applied to width and height alike: 0.05 and 0.9 on
// 1920x1080 give a 1728x972 rectangle at (96, 54).
Bounds Inset(Bounds area, double origin, double size) noexcept
{
    return {area.X + origin * area.Width, area.Y + origin * area.Height, size * area.Width, size * area.Height};
}

Bounds Centred(double width, double height, double canvasWidth, double canvasHeight) noexcept
{
    return {(canvasWidth - width) / 2.0, (canvasHeight - height) / 2.0, width, height};
}

// Starts at 1 and stops before `divisions`, so the canvas edges get no line; three divisions of a
// 1920 wide canvas give verticals at 640 and 1280.
void AddGrid(RenderPlan& plan, const SceneSpace& space, std::uint32_t color, int divisions, double t)
{
    for (int i = 1; i < divisions; ++i)
    {
        const double x = space.W * i / divisions;
        const double y = space.H * i / divisions;
        space.AddClampedBar(plan, color, x - t / 2, 0.0, x + t / 2, space.H);
        space.AddClampedBar(plan, color, 0.0, y - t / 2, space.W, y + t / 2);
    }
}

// Decides which switch governs a guide. An id must be listed here or in IsLayoutGuide as well as
// in DrawGuide, otherwise AddPreviewGuides never draws it.
bool IsSafeAreaGuide(std::wstring_view id) noexcept
{
    return id == L"action-safe" || id == L"title-safe" || id == L"smpte-ebu" || id == L"smpte-ebu-4-3" ||
           id == L"ninety-eighty" || id == L"ninety-eighty-4-3";
}

// Returns 0 for an id that is not a grid, which both callers use as the test for one.
int GridDivisions(std::wstring_view id) noexcept
{
    if (id == L"grid-3") return 3;
    if (id == L"grid-4") return 4;
    if (id == L"grid-10") return 10;
    if (id == L"grid-16") return 16;
    if (id == L"grid-32") return 32;
    if (id == L"grid-64") return 64;
    return 0;
}

bool IsLayoutGuide(std::wstring_view id) noexcept
{
    return GridDivisions(id) != 0 || id == L"square-1-1" || id == L"vertical-9-16" || id == L"horizontal-center" ||
           id == L"vertical-center";
}

// Thickness `t` is in scene pixels, like all the geometry here. An unknown id adds nothing.
void DrawGuide(RenderPlan& plan, const SceneSpace& space, std::wstring_view id, std::uint32_t color, double t)
{
    const double w = space.W;
    const double h = space.H;
    const Bounds canvas{0.0, 0.0, w, h};
    // The largest centred 4:3 area. On 1920x1080 the height limits it, giving 1440x1080 at x 240;
    // on 1080x1920 the width does, giving 1080x810 at y 555.
    const Bounds fourThree = h < 0.75 * w ? Centred(4.0 / 3.0 * h, h, w, h) : Centred(w, 0.75 * w, w, h);
    const auto frame = [&](Bounds r) { AddFrame(plan, space, color, r, t); };
    if (id == L"action-safe")
    {
        frame(Inset(canvas, 0.05, 0.9));
    }
    else if (id == L"title-safe")
    {
        frame(Inset(canvas, 0.1, 0.8));
    }
    else if (id == L"smpte-ebu" || id == L"smpte-ebu-4-3")
    {
        const Bounds area = id == L"smpte-ebu" ? canvas : fourThree;
        if (id == L"smpte-ebu-4-3")
        {
            // The 4:3 area does not coincide with the canvas edges, so its own border is drawn
            // before the margins inside it.
            frame(area);
        }
        // Margins of 3.5 and then 5 percent on each side, measured on the chosen area rather than
        // on the canvas.
        frame(Inset(area, 0.035, 0.93));
        frame(Inset(area, 0.05, 0.9));
    }
    else if (id == L"ninety-eighty" || id == L"ninety-eighty-4-3")
    {
        const Bounds area = id == L"ninety-eighty" ? canvas : fourThree;
        if (id == L"ninety-eighty-4-3")
        {
            frame(area);
        }
        frame(Inset(area, 0.05, 0.9));
        frame(Inset(area, 0.1, 0.8));
    }
    else if (const int divisions = GridDivisions(id); divisions != 0)
    {
        AddGrid(plan, space, color, divisions, t);
    }
    else if (id == L"square-1-1")
    {
        const double side = std::min(w, h);
        frame(Centred(side, side, w, h));
    }
    else if (id == L"vertical-9-16")
    {
        // The largest centred 9:16 area: on 1920x1080 it is 607.5 wide at x 656.25; on a canvas
        // narrower than 9:16 the full width is used instead.
        frame(h < 16.0 / 9.0 * w ? Centred(9.0 / 16.0 * h, h, w, h) : Centred(w, 16.0 / 9.0 * w, w, h));
    }
    else if (id == L"horizontal-center")
    {
        space.AddClampedBar(plan, color, 0.0, h / 2 - t / 2, w, h / 2 + t / 2);
    }
    else if (id == L"vertical-center")
    {
        space.AddClampedBar(plan, color, w / 2 - t / 2, 0.0, w / 2 + t / 2, h);
    }
}

// Two switches gate two families of guides independently, so an enabled guide still needs the
// switch of its own family.
void AddPreviewGuides(RenderPlan& plan, const SceneRenderState& state, const SceneSpace& space)
{
    const bool safeAreas = state.drawSafeAreas;
    const bool layoutGuides = state.showPixelAlignmentGuides;
    if (state.previewGuides.empty() || (!safeAreas && !layoutGuides))
    {
        return;
    }
    const double m = std::min(space.Viewport.ScaleX, space.Viewport.ScaleY);
    // Aims at 2.25 target pixels, expressed in scene pixels: a scale of 0.5 gives 4.5. The limits
    // take over at the extremes, so a scale of 2 gives 2 instead of 1.125 and 0.1 gives 8 instead
    // of 22.5. The fallback avoids dividing by a scale near zero and ends at 8 as well.
    const double t = std::clamp(m > kEpsilon ? 2.25 / m : 22500.0, 2.0, 8.0);
    for (const SceneRenderPreviewGuide& guide : state.previewGuides)
    {
        if (!guide.enabled)
        {
            continue;
        }
        if ((safeAreas && IsSafeAreaGuide(guide.kind)) || (layoutGuides && IsLayoutGuide(guide.kind)))
        {
            DrawGuide(plan, space, guide.kind, guide.color, t);
        }
    }
}

// --- Edit overlay ---

using ItemIndex = std::unordered_map<std::wstring, const SceneRenderItem*>;

// The item's corners in scene pixels: top-left, top-right, bottom-right, bottom-left.
std::array<Point, 4> RotatedItemCorners(const SceneRenderItem& item)
{
    double width = 1.0;
    double height = 1.0;
    // With a bounds type set, the bounds box alone gives the size, and scale and crop play no
    // part.
    if (item.boundsType != 0)
    {
        width = std::max(item.boundsWidth, 1.0);
        height = std::max(item.boundsHeight, 1.0);
    }
    else
    {
        // A scale of magnitude above 1 is itself the size in pixels, so 640 means 640 wide.
        // Otherwise the cropped reference size is used, at least 1: a reference of 1920 with crops
        // of 100 and 20 gives 1800.
        const auto extent = [](double scale, double source, double cropA, double cropB) {
            if (!(std::abs(scale) <= 1.0))
            {
                return std::abs(scale);
            }
            const double cropped = source - cropA - cropB;
            return cropped > 1.0 ? cropped : 1.0;
        };
        width = extent(item.horizontalScale, item.referenceWidth, item.cropLeft, item.cropRight);
        height = extent(item.verticalScale, item.referenceHeight, item.cropTop, item.cropBottom);
    }
    // The bits say which point of the box lies at the item's position: 1 left, 2 right, 4 top, 8
    // bottom, and the centre of an axis when neither of its bits is set. With x 500, width 200 and
    // bit 2 the box starts at 300. Left wins over right, and top over bottom.
    const std::uint32_t alignment = static_cast<std::uint32_t>(item.alignment);
    const double left = (alignment & 1) != 0 ? item.x : (alignment & 2) != 0 ? item.x - width : item.x - width / 2;
    const double top = (alignment & 4) != 0 ? item.y : (alignment & 8) != 0 ? item.y - height : item.y - height / 2;
    // Rotation is about the centre of the box, not about the aligned point.
    const std::array<Point, 4> turned = RotatedCorners({left + width / 2, top + height / 2}, width, height,
                                                       item.rotationDegrees * std::numbers::pi / 180.0);
    // Swaps the last two corners, so that neighbours in the array are neighbours on the outline;
    // clipping, sides and crops depend on this order.
    return {turned[0], turned[1], turned[3], turned[2]};
}

// Items whose source has one of these types get neither outline nor shading.
bool IsAudioOnly(std::int32_t type) noexcept
{
    return type == 6 || type == 7 || type == 35 || type == 38 || type == 78;
}

// Whether the item is outlined (or, without the selection test, shaded).
bool PassesItemFilter(const SceneRenderState& state, const SceneRenderItem& item, const ItemIndex& index,
                      bool selectionTest, bool visibilityTest)
{
    if (item.locked)
    {
        return false;
    }
    // Any one of three marks is enough: the item's own selected flag, its geometry preview flag,
    // or its id in the state's selection.
    if (selectionTest && !item.editSelected && !item.editGeometryPreview &&
        std::find(state.editSelection.begin(), state.editSelection.end(), item.id) == state.editSelection.end())
    {
        return false;
    }
    // Looks beyond the item's own flag: a hidden parent hides it as well, which is why the index
    // of all the scene's items is needed.
    if (visibilityTest && !Composition::ParentChainVisible(item, index))
    {
        return false;
    }
    // An item whose source cannot be found is kept; only a known source can rule it out below.
    const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
    if (source != nullptr && IsAudioOnly(source->sourceType))
    {
        return false;
    }
    return !(state.noSceneEdit && source != nullptr &&
             SceneZoomSources::IsSceneZoomSource(static_cast<std::uint32_t>(source->sourceType)));
}

// Keeps the part of the quad beyond one canvas edge by walking its sides and adding a point
// wherever a side crosses the line. The corners must run around the outline. For a box from x -100
// to 300 clipped at 0 with `keepBelow`, the top side crosses at t = 100 / 400 = 0.25, which leaves
// the strip from -100 to 0.
Polygon ClipOutside(const std::array<Point, 4>& quad, bool horizontal, double bound, bool keepBelow)
{
    const auto coordinate = [horizontal](Point p) { return horizontal ? p.X : p.Y; };
    const auto inside = [&](Point p) {
        return keepBelow ? coordinate(p) <= bound + kClipTolerance : coordinate(p) >= bound - kClipTolerance;
    };
    Polygon clipped;
    for (std::size_t i = 0; i < quad.size(); ++i)
    {
        const Point a = quad[i];
        const Point b = quad[(i + 1) % quad.size()];
        if (inside(a))
        {
            clipped.Add(a);
        }
        if (inside(a) != inside(b))
        {
            const double span = coordinate(b) - coordinate(a);
            // A side almost parallel to the line would divide by nearly zero, so its end point is
            // taken as the crossing.
            if (std::abs(span) <= kClipTolerance)
            {
                clipped.Add(b);
                continue;
            }
            // The tolerance lets an end point lie slightly past the line, which would push t just
            // outside 0 to 1 without the clamp.
            const double t = std::clamp((bound - coordinate(a)) / span, 0.0, 1.0);
            clipped.Add({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t});
        }
    }
    return clipped;
}

void AddOffCanvasShading(RenderPlan& plan, const SceneSpace& space, const std::array<Point, 4>& corners)
{
    const auto [minX, maxX] = std::minmax({corners[0].X, corners[1].X, corners[2].X, corners[3].X});
    const auto [minY, maxY] = std::minmax({corners[0].Y, corners[1].Y, corners[2].Y, corners[3].Y});
    // An item that merely touches an edge would still yield pieces without area, because points on
    // the line count as kept; leaving here avoids those commands.
    if (minX >= 0.0 && minY >= 0.0 && maxX <= space.W && maxY <= space.H)
    {
        return;
    }
    const Polygon pieces[] = {ClipOutside(corners, true, 0.0, true), ClipOutside(corners, true, space.W, false),
                              ClipOutside(corners, false, 0.0, true), ClipOutside(corners, false, space.H, false)};
    for (const Polygon& piece : pieces)
    {
        // Cuts the piece into a fan of triangles around its first point: five points give three,
        // and fewer than three points give none.
        for (std::size_t i = 2; i < piece.Count; ++i)
        {
            const Point a = space.ToTarget(piece.Points[0]);
            const Point b = space.ToTarget(piece.Points[i - 1]);
            const Point c = space.ToTarget(piece.Points[i]);
            // Repeating the last corner folds the quad into a single triangle. The points are not
            // clamped to the viewport, since this shading belongs outside the canvas.
            AddQuad(plan, kShadingColor, {a, b, c, c}, space.TargetWidth, space.TargetHeight);
        }
    }
}

// Values below 1, negative ones included, are shown as 0; 1.5 is shown as 2.
std::wstring Rounded(double value)
{
    return std::to_wstring(value < 1.0 ? 0LL : std::llround(value));
}

// Takes scene pixels and adds two commands, the background first and then the text over the same
// rectangle.
void AddLabel(RenderPlan& plan, const SceneSpace& space, const std::wstring& text, Bounds label)
{
    if (label.Width <= 0.5 || label.Height <= 0.5 || text.empty())
    {
        return;
    }
    const Point origin = space.ToTarget({label.X, label.Y});
    const double width = label.Width * space.Viewport.ScaleX;
    const double height = label.Height * space.Viewport.ScaleY;
    // Checked again after scaling, because a label large enough in the scene can shrink to nothing
    // on the target.
    if (width <= 0.5 || height <= 0.5)
    {
        return;
    }
    AddRect(plan, kLabelBackground, origin.X, origin.Y, width, height, space.TargetWidth, space.TargetHeight);
    AddQuad(plan, kLabelText,
            {origin, Point{origin.X + width, origin.Y}, Point{origin.X, origin.Y + height},
             Point{origin.X + width, origin.Y + height}},
            space.TargetWidth, space.TargetHeight);
    // AddQuad always appends, so the last command is the quad just made, and it is turned into the
    // text label in place. Nothing may be added to the plan in between, or while this reference is
    // in use.
    Command& command = plan.Commands.back();
    command.Kind = TextLabel;
    command.Text = text;
    command.TextX = origin.X;
    command.TextY = origin.Y;
    command.TextWidth = width;
    command.TextHeight = height;
}

// Sizes in scene pixels, derived from the preview scale so that labels stay about equally large on
// the target.
struct LabelMetrics
{
    double MinimumWidth = 0.0;
    double Height = 0.0;
    double Gap = 0.0;
};

void AddMeasureLine(RenderPlan& plan, const SceneSpace& space, Point a, Point b)
{
    AddSegment(plan, kMeasureColor, space.ToTarget(a), space.ToTarget(b), kMeasureLinePixels, space.TargetWidth,
               space.TargetHeight);
}

// For a 1920x1080 source cropped by 100 on the left and 20 on the right, the text adds 1920×1080
// and then 1800×1080 in brackets. Crops larger than the source show 0, not a negative size.
std::wstring SizeText(const SceneRenderItem& item)
{
    std::wstring text = L" \u00B7 " + Rounded(std::max(item.referenceWidth, 0.0)) + L"\u00D7" +
                        Rounded(std::max(item.referenceHeight, 0.0));
    if (item.cropLeft > 0.0 || item.cropTop > 0.0 || item.cropRight > 0.0 || item.cropBottom > 0.0)
    {
        const auto cropped = [](double size) { return std::to_wstring(std::max(std::llround(size), 0LL)); };
        text += L" (" + cropped(item.referenceWidth - item.cropLeft - item.cropRight) + L"\u00D7" +
                cropped(item.referenceHeight - item.cropTop - item.cropBottom) + L")";
    }
    return text;
}

void AddVerticalMeasurement(RenderPlan& plan, const SceneSpace& space, const LabelMetrics& metrics,
                            const SceneRenderItem& item, Point p, double from, double to, double distance,
                            bool withSize)
{
    // The label with the size is kept even when the distance is small or negative, so an item
    // reaching above the canvas still shows its size, with 0 px. Plain distances under 4 pixels
    // are left out.
    if (!std::isfinite(distance) || (!withSize && (distance < 4.0 || std::abs(to - from) <= 0.5)))
    {
        return;
    }
    const double x = std::clamp(p.X, 0.0, space.W);
    const double y0 = std::clamp(from, 0.0, space.H);
    const double y1 = std::clamp(to, 0.0, space.H);
    if (std::abs(y1 - y0) > 0.5)
    {
        AddMeasureLine(plan, space, {x, y0}, {x, y1});
    }
    std::wstring text = Rounded(distance) + L" px";
    double width = metrics.MinimumWidth;
    if (withSize)
    {
        text += SizeText(item);
        // Estimates the text width as 7 target pixels per character plus 14, converted to scene
        // pixels. "0 px · 1920×1080" has 16 characters, so it needs 126, or 252 at a scale of 0.5.
        // The result is never wider than the canvas.
        width = std::min(std::max((static_cast<double>(text.size()) * 7.0 + 14.0) /
                                      std::max(space.Viewport.ScaleX, kEpsilon),
                                  metrics.MinimumWidth),
                         space.W);
    }
    // Places the label just right of the line and pulls it back inside the canvas; the inner
    // maximum keeps the limit from going negative when the label does not fit.
    const double left = std::max(0.0, std::min(x + metrics.Gap, std::max(space.W - width, 0.0)));
    const double top =
        std::max(0.0, std::min((y0 + y1) / 2.0 - metrics.Height / 2.0, std::max(space.H - metrics.Height, 0.0)));
    AddLabel(plan, space, text, {left, top, width, metrics.Height});
}

void AddHorizontalMeasurement(RenderPlan& plan, const SceneSpace& space, const LabelMetrics& metrics, Point p,
                              double from, double to, double distance)
{
    // An item reaching past the side has a negative distance and gets no measurement at all;
    // unlike the vertical one, this label carries no size.
    if (!std::isfinite(distance) || distance < 4.0 || std::abs(to - from) <= 0.5)
    {
        return;
    }
    const double y = std::clamp(p.Y, 0.0, space.H);
    const double x0 = std::clamp(from, 0.0, space.W);
    const double x1 = std::clamp(to, 0.0, space.W);
    AddMeasureLine(plan, space, {x0, y}, {x1, y});
    const double w = metrics.MinimumWidth;
    const double h = metrics.Height;
    const double left = std::max(0.0, std::min((x0 + x1) / 2.0 - w / 2.0, std::max(space.W - w, 0.0)));
    // The label sits above the line, and is pushed down to the canvas top when there is no room.
    const double top = std::max(0.0, std::min(y - h - metrics.Gap, std::max(space.H - h, 0.0)));
    AddLabel(plan, space, Rounded(distance) + L" px", {left, top, w, h});
}

void AddDistanceMeasurements(RenderPlan& plan, const SceneSpace& space, const SceneRenderItem& item,
                             const std::array<Point, 4>& c)
{
    // Uses the smaller scale, so labels stay readable in the tighter direction. At 0.5 the metrics
    // are 116, 40 and 14; at 0.25 the width is held to 150 and the height to 54.
    const double v = std::max(std::min(space.Viewport.ScaleX, space.Viewport.ScaleY), kEpsilon);
    const LabelMetrics metrics{std::clamp(58.0 / v, 42.0, 150.0), std::clamp(20.0 / v, 16.0, 54.0),
                               std::clamp(7.0 / v, 4.0, 30.0)};
    // Measures from the middles of the sides, not from the corners. This needs the outline order
    // of RotatedItemCorners; on a tie the earlier side stays chosen.
    const std::array<Point, 4> mids{Mid(c[0], c[1]), Mid(c[1], c[2]), Mid(c[2], c[3]), Mid(c[3], c[0])};
    Point topmost = mids[0];
    Point bottommost = mids[0];
    Point leftmost = mids[0];
    Point rightmost = mids[0];
    for (const Point& m : mids)
    {
        topmost = m.Y < topmost.Y ? m : topmost;
        bottommost = m.Y > bottommost.Y ? m : bottommost;
        leftmost = m.X < leftmost.X ? m : leftmost;
        rightmost = m.X > rightmost.X ? m : rightmost;
    }
    // The line's end is clamped to the canvas but the distance is passed unclamped, so the
    // measurement can tell an item beyond the edge from one touching it.
    AddVerticalMeasurement(plan, space, metrics, item, topmost, 0.0, std::clamp(topmost.Y, 0.0, space.H), topmost.Y,
                           true);
    AddVerticalMeasurement(plan, space, metrics, item, bottommost, std::clamp(bottommost.Y, 0.0, space.H), space.H,
                           space.H - bottommost.Y, false);
    AddHorizontalMeasurement(plan, space, metrics, leftmost, 0.0, std::clamp(leftmost.X, 0.0, space.W), leftmost.X);
    AddHorizontalMeasurement(plan, space, metrics, rightmost, std::clamp(rightmost.X, 0.0, space.W), space.W,
                             space.W - rightmost.X);
}

// Takes target pixels, and runs the full length of the side. The length check also protects the
// divisions below.
void AddCropDashes(RenderPlan& plan, const SceneSpace& space, Point a, Point b)
{
    const double length = Length(a, b);
    if (!(length > kEpsilon))
    {
        return;
    }
    for (double s = 0.0; s < length; s += kDashPeriodPixels)
    {
        // The last dash is cut at the corner: a side of 30 pixels gets dashes at 0 to 8, 13 to 21
        // and 26 to 30.
        const double e = s + std::min(length - s, kDashPixels);
        const Point from{a.X + (b.X - a.X) * s / length, a.Y + (b.Y - a.Y) * s / length};
        const Point to{a.X + (b.X - a.X) * e / length, a.Y + (b.Y - a.Y) * e / length};
        AddSegment(plan, kCropDashColor, from, to, kOutlinePixels, space.TargetWidth, space.TargetHeight);
    }
}

// Expects an item already resolved into scene space, since its position is used as it stands.
void AddItemOutline(RenderPlan& plan, const SceneRenderState& state, const SceneRenderScene& scene,
                    const SceneSpace& space, const SceneRenderItem& item)
{
    const std::array<Point, 4> c = RotatedItemCorners(item);
    // When overflow is always visible, AddEditOverlay has already shaded this item, and a second
    // layer of the translucent colour would darken it.
    if (!state.hideOverflow && !state.overflowAlwaysVisible)
    {
        AddOffCanvasShading(plan, space, c);
    }
    if (state.showPixelAlignmentGuides)
    {
        AddDistanceMeasurements(plan, space, item, c);
    }
    const std::uint32_t color = item.id == scene.activeEditItemId ? kActiveColor : kSelectedColor;
    const std::array<Point, 4> p{space.ToTarget(c[0]), space.ToTarget(c[1]), space.ToTarget(c[2]),
                                 space.ToTarget(c[3])};
    const double tw = space.TargetWidth;
    const double th = space.TargetHeight;
    for (std::size_t i = 0; i < 4; ++i)
    {
        AddSegment(plan, color, p[i], p[(i + 1) % 4], kOutlinePixels, tw, th);
    }
    // The order matches the sides, where side i runs from corner i to the next: top, right,
    // bottom, left.
    const double crops[4] = {item.cropTop, item.cropRight, item.cropBottom, item.cropLeft};
    for (std::size_t i = 0; i < 4; ++i)
    {
        if (crops[i] > 0.0)
        {
            AddCropDashes(plan, space, p[i], p[(i + 1) % 4]);
        }
    }
    // Handles are placed in target pixels but turned with the item, so they line up with its
    // sides: four on the corners and four on the side middles.
    const double angle = item.rotationDegrees * std::numbers::pi / 180.0;
    for (const Point& centre :
         {p[0], Mid(p[0], p[1]), p[1], Mid(p[0], p[3]), Mid(p[1], p[2]), p[3], Mid(p[2], p[3]), p[2]})
    {
        AddRotatedRect(plan, color, centre, kHandlePixels, kHandlePixels, angle, tw, th);
    }
    // The direction from the centre through the middle of the top side points out of the item at
    // any rotation. With the centre at (200, 150) and the top middle at (200, 100), the stem ends
    // at (200, 72).
    const Point m{(p[0].X + p[1].X + p[2].X + p[3].X) / 4.0, (p[0].Y + p[1].Y + p[2].Y + p[3].Y) / 4.0};
    const Point t = Mid(p[0], p[1]);
    const double dx = t.X - m.X;
    const double dy = t.Y - m.Y;
    const double d = std::hypot(dx, dy);
    // Without height on the target the direction is undefined, so the rotation handle is left out.
    if (d > kEpsilon)
    {
        const Point r{t.X + kRotationStemPixels * dx / d, t.Y + kRotationStemPixels * dy / d};
        AddSegment(plan, color, t, r, kOutlinePixels, tw, th);
        AddRotatedRect(plan, color, r, kHandlePixels, kHandlePixels, angle, tw, th);
    }
}

void AddEditOverlay(RenderPlan& plan, const SceneRenderState& state, const SceneRenderScene& scene,
                    const SceneSpace& space)
{
    // An edit item named by the scene takes precedence: only that item is outlined, and the checks
    // on the state's layout, scene and selection are skipped. Otherwise the selection applies only
    // to the very scene and layout being edited.
    const std::wstring& focus = scene.editItemId;
    if (focus.empty())
    {
        if ((state.basicFunctionality && state.noSceneEdit) || state.editSelection.empty() ||
            scene.layoutId != state.editLayoutId || state.editSceneId.empty() || state.editSceneId != scene.id)
        {
            return;
        }
    }
    // Serves the selection lookup and the walk up the parents. It points into scene.items, and the
    // first of several items with one id is the one found.
    ItemIndex index;
    index.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        index.emplace(item.id, &item);
    }
    // Shades every item that passes the filter, selected or not, before any outline is added, so
    // the shading of one item never follows the outline of another in the plan.
    if (focus.empty() && !state.hideOverflow && state.overflowAlwaysVisible)
    {
        for (const SceneRenderItem& item : scene.items)
        {
            if (PassesItemFilter(state, item, index, false, !state.showOverflowEvenWhenSourceInvisible))
            {
                AddOffCanvasShading(plan, space, RotatedItemCorners(Composition::ResolveItemInSceneSpace(scene, item)));
            }
        }
    }
    const std::vector<std::wstring> focusOnly{focus};
    for (const std::wstring& id : focus.empty() ? state.editSelection : focusOnly)
    {
        const auto found = index.find(id);
        // A selected id may have no item in this scene; it is skipped and the rest are still
        // drawn.
        if (found == index.end())
        {
            continue;
        }
        const SceneRenderItem& item = *found->second;
        // The filter looks at the stored item, while the outline gets the one resolved into scene
        // space. An item named by the scene must still pass the selection test.
        if (PassesItemFilter(state, item, index, true, !item.editOverlayIgnoresVisibility))
        {
            AddItemOutline(plan, state, scene, space, Composition::ResolveItemInSceneSpace(scene, item));
        }
    }
}

} // namespace

// Returns an empty plan for a target or viewport without area, so the code below can count on real
// sizes. Either part can be requested alone.
RenderPlan BuildRenderPlan(const SceneRenderState& state, const SceneRenderScene& scene,
                           const SceneViewport& viewport, std::uint32_t targetWidth, std::uint32_t targetHeight,
                           bool drawGuides, bool drawEditOverlay)
{
    RenderPlan plan;
    if (targetWidth == 0 || targetHeight == 0 || viewport.Width == 0 || viewport.Height == 0)
    {
        return plan;
    }
    // Canvas sizes are raised to at least 1 because guides and label limits are computed from
    // them. The space refers to the caller's viewport and is used only during this call.
    const SceneSpace space{viewport, std::max<double>(scene.width, 1.0), std::max<double>(scene.height, 1.0),
                           targetWidth, targetHeight};
    if (drawGuides)
    {
        AddPreviewGuides(plan, state, space);
    }
    if (drawEditOverlay)
    {
        AddEditOverlay(plan, state, scene, space);
    }
    return plan;
}

// Outlines one channel layer in layout units, with the layout stretched over the whole target. It
// has handles on the corners only, and no side handles or rotation stem.
RenderPlan BuildChannelLayerDesignerPlan(const ChannelLayerRenderDefinition& definition, std::uint32_t targetWidth,
                                         std::uint32_t targetHeight)
{
    RenderPlan plan;
    if (targetWidth == 0 || targetHeight == 0)
    {
        return plan;
    }
    const double width = std::max(definition.placementWidth, 1.0);
    const double height = std::max(definition.placementHeight, 1.0);
    const double angle = definition.placementRotation * std::numbers::pi / 180.0;
    // The placement is the top-left corner before rotation; the turn is about the box centre, as
    // it is for scene items.
    const std::array<Point, 4> turned = RotatedCorners(
        {definition.placementX + width / 2.0, definition.placementY + height / 2.0}, width, height, angle);
    const std::array<Point, 4> corners{turned[0], turned[1], turned[3], turned[2]};
    const double kw = std::max<double>(definition.layoutWidth, 1.0);
    const double kh = std::max<double>(definition.layoutHeight, 1.0);
    // Layout units per target pixel, taking the larger of the two axes. A 1920x1080 layout on a
    // 960x540 target gives 2, so lines are 4 units thick and handles 20 units wide, which is 2 and
    // 10 target pixels.
    const double f = std::max(kw / targetWidth, kh / targetHeight);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % 4];
        const double length = Length(a, b);
        if (length > kEpsilon)
        {
            AddLayoutRotatedRect(plan, Mid(a, b), length, std::max(2.0 * f, 1.0), std::atan2(b.Y - a.Y, b.X - a.X),
                                 kw, kh);
        }
    }
    const double handle = std::max(10.0 * f, 4.0);
    for (const Point& corner : corners)
    {
        AddLayoutRotatedRect(plan, corner, handle, handle, angle, kw, kh);
    }
    return plan;
}

} // namespace Orvex::Native::Graphics::PreviewOverlay
