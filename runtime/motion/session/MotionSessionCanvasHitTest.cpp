/*
 * Finds what lies under a pointer on the designer canvas and which drag role it would start. The
 * selected node is tried first, handles before body, and only then are elements searched backwards
 * through the render order. The boxes it builds also serve as the starting boxes for canvas drags.
 * Rotated shapes are tested by turning the point back into their unrotated frame, so plain range
 * checks suffice.
 */
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Orvex::Native::Motion
{
namespace
{

using Point = MotionTemplateDesignerPoint;
using Role = MotionTemplateDesignerDragRole;

// Corners come out as top-left, top-right, bottom-right, bottom-left of the unrotated box, and the
// hit test unpacks them in that order. A 100x40 box at the origin turned by 90 degrees has its
// centre at (50, 20), and its top-left corner moves to (70, -30).
std::array<Point, 4> RotatedCorners(double x, double y, double width, double height, double degrees)
{
    const double cx = x + width / 2.0;
    const double cy = y + height / 2.0;
    const double theta = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const std::array<Point, 4> offsets = {Point{-width / 2.0, -height / 2.0}, Point{width / 2.0, -height / 2.0},
                                          Point{width / 2.0, height / 2.0}, Point{-width / 2.0, height / 2.0}};
    std::array<Point, 4> corners{};
    for (std::size_t index = 0; index < 4; ++index)
        corners[index] = {cx + offsets[index].X * c - offsets[index].Y * s,
                          cy + offsets[index].X * s + offsets[index].Y * c};
    return corners;
}

// The point turned back by `degrees` about (cx, cy).
Point TurnBack(Point point, double cx, double cy, double degrees)
{
    const double theta = -degrees * std::numbers::pi / 180.0;
    const double dx = point.X - cx;
    const double dy = point.Y - cy;
    return {cx + dx * std::cos(theta) - dy * std::sin(theta), cy + dx * std::sin(theta) + dy * std::cos(theta)};
}

// Tolerance widens the element on all four sides. For a 100x40 element at the origin turned by 90
// degrees, the point (50, -20) turns back to (10, 20) and counts as inside.
bool ElementContainsPoint(const MotionTemplateDocumentNodeRecord& node, Point point, double tolerance)
{
    const double width = std::max(node.Width, 1.0);
    const double height = std::max(node.Height, 1.0);
    const Point local = TurnBack(point, node.X + width / 2.0, node.Y + height / 2.0, node.RotationDegrees);
    return node.X - tolerance <= local.X && local.X <= node.X + width + tolerance && node.Y - tolerance <= local.Y &&
           local.Y <= node.Y + height + tolerance;
}

Point Midpoint(Point a, Point b)
{
    return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0};
}

// `distance` beyond the midpoint along the direction from the centre through it.
Point BeyondMidpoint(Point centre, Point midpoint, double distance)
{
    const double dx = midpoint.X - centre.X;
    const double dy = midpoint.Y - centre.Y;
    const double length = std::hypot(dx, dy);
    // Coinciding points give no direction, and dividing by the length would yield NaN.
    if (length == 0.0)
        return midpoint;
    return {midpoint.X + dx / length * distance, midpoint.Y + dy / length * distance};
}

// Compares squared lengths, which avoids a square root; a point exactly at the tolerance counts as
// touching.
bool Touches(Point point, Point handle, double tolerance)
{
    const double dx = point.X - handle.X;
    const double dy = point.Y - handle.Y;
    return dx * dx + dy * dy <= tolerance * tolerance;
}

bool IsTopLevelLayer(const MotionTemplateDocumentNodeRecord& node)
{
    return node.Kind == MotionTemplateDocumentNodeKind::Layer && node.ParentId.empty();
}

} // namespace

// An element yields its own rotated box, while a nested layer yields the upright bounds of its
// visible descendant elements, ignoring its stored geometry. On false, box is left unwritten.
bool TryBuildDesignerBoxForNode(const MotionTemplateDocumentSnapshot& document,
                                const MotionTemplateDocumentNodeRecord& node, MotionTemplateDesignerBox& box)
{
    if (IsTopLevelLayer(node))
        return false;
    if (node.Kind == MotionTemplateDocumentNodeKind::Element)
    {
        box.X = node.X;
        box.Y = node.Y;
        box.Width = std::max(node.Width, 1.0);
        box.Height = std::max(node.Height, 1.0);
        box.RotationDegrees = node.RotationDegrees;
        box.Corners = RotatedCorners(box.X, box.Y, box.Width, box.Height, box.RotationDegrees);
        return true;
    }
    // Infinite starting bounds let the first corner replace all four values; the any flag stops
    // them from reaching the box when no element qualifies.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    for (const MotionTemplateDocumentNodeRecord* element : MotionDocumentNodesInDesignerRenderOrder(document))
    {
        if (!DesignerNodeIsDescendantOf(document, *element, node.Id) ||
            !DesignerNodeVisibleInHierarchy(document, *element))
            continue;
        // Uses rotated corners so the bounds enclose what is drawn: a 100x40 element turned by 90
        // degrees contributes an extent of 40x100.
        for (const Point& corner : RotatedCorners(element->X, element->Y, std::max(element->Width, 1.0),
                                                  std::max(element->Height, 1.0), element->RotationDegrees))
        {
            minX = std::min(minX, corner.X);
            minY = std::min(minY, corner.Y);
            maxX = std::max(maxX, corner.X);
            maxY = std::max(maxY, corner.Y);
        }
        any = true;
    }
    if (!any)
        return false;
    box.X = minX;
    box.Y = minY;
    box.Width = std::max(maxX - minX, 1.0);
    box.Height = std::max(maxY - minY, 1.0);
    box.RotationDegrees = 0.0;
    box.Corners = {Point{box.X, box.Y}, Point{box.X + box.Width, box.Y}, Point{box.X + box.Width, box.Y + box.Height},
                   Point{box.X, box.Y + box.Height}};
    return true;
}

bool DesignerBoxContainsPoint(const MotionTemplateDesignerBox& box, MotionTemplateDesignerPoint point, double tolerance)
{
    const Point local = TurnBack(point, box.X + box.Width / 2.0, box.Y + box.Height / 2.0, box.RotationDegrees);
    return box.X - tolerance <= local.X && local.X <= box.X + box.Width + tolerance && box.Y - tolerance <= local.Y &&
           local.Y <= box.Y + box.Height + tolerance;
}

// Zero, negative and non-finite values fall back to 8, while other values are held between 2 and
// 64, so 1 becomes 2 and 100 becomes 64.
double NormalizeDesignerHitTolerance(double tolerance)
{
    if (!std::isfinite(tolerance) || tolerance <= 0.0)
        return 8.0;
    return std::clamp(tolerance, 2.0, 64.0);
}

MotionTemplateDesignerHitTestResult
MotionSession::HitTestDesignerCanvas(const MotionTemplateDesignerHitTestArgs& args) const
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.HitTestCount;
    ++diagnostics_.HitTestCountSecondary;
    MotionTemplateDesignerHitTestResult result;
    if (!std::isfinite(args.X) || !std::isfinite(args.Y))
    {
        result.Result = MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.29754ba9970f2ba2");
        return result;
    }
    const double tolerance = NormalizeDesignerHitTolerance(args.Tolerance);
    const Point point{args.X, args.Y};
    // A locked node is still reported as a hit, but with role None and not editable, so the caller
    // can identify it without being offered a drag.
    const auto hit = [&](const MotionTemplateDocumentNodeRecord& node, Role role)
    {
        result.NodeId = node.Id;
        result.Visible = DesignerNodeVisibleInHierarchy(document_, node);
        result.Locked = DesignerNodeLockedInHierarchy(document_, node);
        result.Hit = result.Visible;
        result.Editable = result.Visible && !result.Locked;
        result.Role = result.Editable ? role : Role::None;
        return result;
    };

    MotionTemplateDesignerBox box;
    if (const MotionTemplateDocumentNodeRecord* selected = FindDocumentNode(document_, document_.SelectedNodeId);
        selected != nullptr && !IsTopLevelLayer(*selected) && DesignerNodeVisibleInHierarchy(document_, *selected) &&
        TryBuildDesignerBoxForNode(document_, *selected, box))
    {
        // Rotate handles sit at least 26 outside the box and move further out on large ones: a
        // shorter side of 1800 gives 50.
        const double distance = std::max(26.0, std::min(box.Width, box.Height) / 36.0);
        const Point centre{box.X + box.Width / 2.0, box.Y + box.Height / 2.0};
        const auto& [topLeft, topRight, bottomRight, bottomLeft] = box.Corners;
        // Order is priority where handles overlap: rotation, then corners, then sides. On an
        // unrotated 10x10 box with tolerance 8, a pointer at the centre is about 7.07 from the
        // top-left corner, so that resize wins over a move.
        const std::pair<Point, Role> handles[] = {
            {BeyondMidpoint(centre, Midpoint(topLeft, topRight), distance), Role::Rotate},
            {BeyondMidpoint(centre, Midpoint(topRight, bottomRight), distance), Role::Rotate},
            {topLeft, Role::ResizeTopLeft},
            {topRight, Role::ResizeTopRight},
            {bottomRight, Role::ResizeBottomRight},
            {bottomLeft, Role::ResizeBottomLeft},
            {Midpoint(topLeft, topRight), Role::ResizeTop},
            {Midpoint(topRight, bottomRight), Role::ResizeRight},
            {Midpoint(bottomRight, bottomLeft), Role::ResizeBottom},
            {Midpoint(bottomLeft, topLeft), Role::ResizeLeft},
        };
        for (const auto& [handle, role] : handles)
        {
            if (Touches(point, handle, tolerance))
                return hit(*selected, role);
        }
        // The selected body is checked before other elements, so a selected node stays grabbable
        // even when something else is drawn over it.
        if (DesignerBoxContainsPoint(box, point, tolerance))
            return hit(*selected, Role::Move);
    }

    const std::vector<const MotionTemplateDocumentNodeRecord*> order =
        MotionDocumentNodesInDesignerRenderOrder(document_);
    // Walking backwards favours elements later in the render order. A locked element ends the
    // search too, so it shields whatever lies beneath it.
    for (auto element = order.rbegin(); element != order.rend(); ++element)
    {
        if (DesignerNodeVisibleInHierarchy(document_, **element) && ElementContainsPoint(**element, point, tolerance))
            return hit(**element, Role::Move);
    }
    return result;
}

} // namespace Orvex::Native::Motion
