/*
 * Turns pointer movement on the designer canvas into move, resize, rotate and crop edits on
 * document nodes. A begin call validates the target and freezes the pointer, box and per-node
 * geometry in dragState_; updates write results into document_, and the end call clears the state.
 * Updates compute from those frozen values rather than from the previous update, so repeated or
 * skipped pointer events build up no drift. Moves and resizes pass through edge arithmetic, size
 * and ratio rules and optional snapping before reaching the nodes, while rotate and crop finish
 * earlier on their own paths.
 */
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/session/MotionSessionMutexScope.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

namespace Orvex::Native::Motion
{
namespace
{

using Role = MotionTemplateDesignerDragRole;
using Kind = MotionTemplateDocumentNodeKind;

// Lets a corner handle change the ratio; without it an element keeps the ratio it had when the
// drag began.
constexpr std::uint32_t kFreeAspectFlag = 1;
// Acts differently per role: rotation skips the 15-degree steps, a move skips snapping, and a
// resize skips snapping and mirrors about the box centre.
constexpr std::uint32_t kPreciseFlag = 4;
// Measured in document coordinates and exclusive, so an edge exactly 8 away stays where it is.
constexpr double kSnapThreshold = 8.0;

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

// A corner role satisfies one horizontal and one vertical predicate of this family, a side role
// satisfies one in total, and Move and Rotate satisfy none. The edge arithmetic depends on that
// split.
bool MovesLeft(Role role)
{
    return role == Role::ResizeLeft || role == Role::ResizeTopLeft || role == Role::ResizeBottomLeft;
}
bool MovesRight(Role role)
{
    return role == Role::ResizeRight || role == Role::ResizeTopRight || role == Role::ResizeBottomRight;
}
bool MovesTop(Role role)
{
    return role == Role::ResizeTop || role == Role::ResizeTopLeft || role == Role::ResizeTopRight;
}
bool MovesBottom(Role role)
{
    return role == Role::ResizeBottom || role == Role::ResizeBottomLeft || role == Role::ResizeBottomRight;
}
bool IsCornerRole(Role role)
{
    return role == Role::ResizeTopLeft || role == Role::ResizeTopRight || role == Role::ResizeBottomLeft ||
           role == Role::ResizeBottomRight;
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

// Brings an angle into the range above -180 up to and including 180, so 190 becomes -170 and -180
// becomes 180. The input must be finite, because subtracting 360 from infinity would never end the
// loop.
double WrapDegrees(double degrees)
{
    while (degrees > 180.0)
        degrees -= 360.0;
    while (degrees <= -180.0)
        degrees += 360.0;
    return degrees;
}

// Holds the box as four edges instead of origin and size, so a handle alters just the edges it
// drags. Right may lie left of Left until NormalizeEdges has run.
struct Edges
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
};

// Enforces a minimum size of 1 on both axes and then, if asked, the starting ratio. The edge
// opposite the handle stays put: with a box from 100 to 200, pulling the left edge to 250 gives a
// width of -50, and Left becomes 199 instead of the box flipping over.
void NormalizeEdges(Edges& edges, const MotionSession::DesignerDragState& drag, bool symmetric, bool keepAspect)
{
    const Role role = drag.Role;
    if (edges.Right - edges.Left < 1.0)
    {
        // A mirrored resize has no fixed edge, so the collapsed box is rebuilt as half a unit on
        // either side of the starting centre.
        if (symmetric && (MovesLeft(role) || MovesRight(role)))
        {
            edges.Left = drag.CenterX - 0.5;
            edges.Right = drag.CenterX + 0.5;
        }
        else if (MovesRight(role) || !MovesLeft(role))
            edges.Right = edges.Left + 1.0;
        else
            edges.Left = edges.Right - 1.0;
    }
    if (edges.Bottom - edges.Top < 1.0)
    {
        if (symmetric && (MovesTop(role) || MovesBottom(role)))
        {
            edges.Top = drag.CenterY - 0.5;
            edges.Bottom = drag.CenterY + 0.5;
        }
        else if (MovesBottom(role) || !MovesTop(role))
            edges.Bottom = edges.Top + 1.0;
        else
            edges.Top = edges.Bottom - 1.0;
    }
    if (!keepAspect)
        return;
    const double startWidth = drag.BoxStartWidth;
    const double startHeight = drag.BoxStartHeight;
    const double aspect = startWidth / startHeight;
    if (!std::isfinite(aspect) || aspect <= std::numeric_limits<double>::epsilon())
        return;
    const double width = std::max(edges.Right - edges.Left, 1.0);
    const double height = std::max(edges.Bottom - edges.Top, 1.0);
    // The axis that changed more, relative to its start, sets the size and the other follows. From
    // 200x100 dragged to 300x110 the changes are 0.5 and 0.1, so width leads and the result is
    // 300x150. Dividing is valid because the drag begins with both sizes at 1 or more.
    const double relativeWidth = std::abs(width - startWidth) / startWidth;
    const double relativeHeight = std::abs(height - startHeight) / startHeight;
    double newWidth = 0.0;
    double newHeight = 0.0;
    if (relativeWidth >= relativeHeight)
    {
        newWidth = width;
        newHeight = newWidth / aspect;
        // Following the ratio can push the other side below 1, so both are raised together. With
        // ratio 4 and width 2 the height would be 0.5, and the box becomes 4x1.
        if (newHeight < 1.0)
        {
            newWidth = aspect;
            newHeight = 1.0;
        }
    }
    else
    {
        newHeight = height;
        newWidth = aspect * newHeight;
        if (newWidth < 1.0)
        {
            newWidth = 1.0;
            newHeight = 1.0 / aspect;
        }
    }
    if (symmetric)
    {
        edges = {drag.CenterX - newWidth / 2.0, drag.CenterY - newHeight / 2.0, drag.CenterX + newWidth / 2.0,
                 drag.CenterY + newHeight / 2.0};
        return;
    }
    // Rebuilds from the starting corner opposite the handle, not from the current edges, so that
    // corner cannot shift. For a 200x100 box at the origin shrunk to 100x50 by its top-left
    // handle, the new origin is (100, 50).
    const double startLeft = drag.BoxStartX;
    const double startTop = drag.BoxStartY;
    const double startRight = startLeft + startWidth;
    const double startBottom = startTop + startHeight;
    switch (role)
    {
    case Role::ResizeTopLeft:
        edges = {startRight - newWidth, startBottom - newHeight, startRight, startBottom};
        break;
    case Role::ResizeTopRight:
        edges = {startLeft, startBottom - newHeight, startLeft + newWidth, startBottom};
        break;
    case Role::ResizeBottomLeft:
        edges = {startRight - newWidth, startTop, startRight, startTop + newHeight};
        break;
    // Handles the bottom-right corner, the one role left, since the ratio is kept for corner roles
    // alone.
    default:
        edges = {startLeft, startTop, startLeft + newWidth, startTop + newHeight};
        break;
    }
}

// The nearest candidate strictly closer than the threshold, as an offset from the edge.
void SnapSearch(const std::vector<double>& candidates, double edge, double& best, double& offset)
{
    for (const double candidate : candidates)
    {
        const double distance = std::abs(candidate - edge);
        // Because best is passed by reference, successive calls compete for one offset. A tie
        // keeps the earlier candidate, and offset is untouched when nothing is close enough.
        if (distance < best)
        {
            best = distance;
            offset = candidate - edge;
        }
    }
}

double SnapEdge(const std::vector<double>& candidates, double edge)
{
    double best = kSnapThreshold;
    double offset = 0.0;
    SnapSearch(candidates, edge, best, offset);
    return edge + offset;
}

// Pulls the box towards the canvas edges and centre lines and the edges and centres of other
// visible elements. A move shifts the whole box, while a resize adjusts just the edges its handle
// controls.
void Snap(const MotionTemplateDocumentSnapshot& document, const MotionSession::DesignerDragState& drag, Edges& edges)
{
    // Dragged nodes must not be targets, or the box would stick to its own current position. The
    // set stores views, so the ids in drag.NodeStarts have to outlive it.
    std::unordered_set<std::wstring_view> dragged;
    for (const MotionSession::DesignerDragNodeStart& start : drag.NodeStarts)
        dragged.insert(start.NodeId);
    std::vector<double> vertical = {0.0, document.Width / 2.0, static_cast<double>(document.Width)};
    std::vector<double> horizontal = {0.0, document.Height / 2.0, static_cast<double>(document.Height)};
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (node.Kind != Kind::Element || dragged.contains(node.Id) || !DesignerNodeVisibleInHierarchy(document, node))
            continue;
        const double width = std::max(node.Width, 1.0);
        const double height = std::max(node.Height, 1.0);
        vertical.insert(vertical.end(), {node.X, node.X + width / 2.0, node.X + width});
        horizontal.insert(horizontal.end(), {node.Y, node.Y + height / 2.0, node.Y + height});
    }
    if (drag.Role == Role::Move)
    {
        // Left, centre and right share one best distance, so the closest of the three decides a
        // single offset and the width is preserved. If the left edge is 5 from a target and the
        // centre is 3 from another, the centre wins. The distance is reset before the vertical
        // axis, which snaps independently.
        double best = kSnapThreshold;
        double offsetX = 0.0;
        SnapSearch(vertical, edges.Left, best, offsetX);
        SnapSearch(vertical, (edges.Left + edges.Right) / 2.0, best, offsetX);
        SnapSearch(vertical, edges.Right, best, offsetX);
        best = kSnapThreshold;
        double offsetY = 0.0;
        SnapSearch(horizontal, edges.Top, best, offsetY);
        SnapSearch(horizontal, (edges.Top + edges.Bottom) / 2.0, best, offsetY);
        SnapSearch(horizontal, edges.Bottom, best, offsetY);
        edges.Left += offsetX;
        edges.Right += offsetX;
        edges.Top += offsetY;
        edges.Bottom += offsetY;
        return;
    }
    if (MovesLeft(drag.Role))
        edges.Left = SnapEdge(vertical, edges.Left);
    if (MovesRight(drag.Role))
        edges.Right = SnapEdge(vertical, edges.Right);
    if (MovesTop(drag.Role))
        edges.Top = SnapEdge(horizontal, edges.Top);
    if (MovesBottom(drag.Role))
        edges.Bottom = SnapEdge(horizontal, edges.Bottom);
}

// A missing property, or text that does not parse as a number, counts as a crop of 0. The first
// property with the key wins.
double CropStartValue(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key)
{
    for (const MotionTemplateEffectPropertyRecord& property : effect.Properties)
    {
        if (property.Key == key)
            return ParseElementPropertyNumber(property.Text).value_or(0.0);
    }
    return 0.0;
}

} // namespace

// Captures the committed document at the first update that is about to edit, so pressing and
// releasing without an update captures nothing. It must run before nodes or effects are written.
// The preview is stopped on every call, not just the first.
void MotionSession::CaptureDragHistoryOnceLocked(DesignerDragState& drag)
{
    if (!drag.HistoryCaptured)
    {
        CaptureCommittedDocument();
        drag.HistoryCaptured = true;
    }
    StopPreviewForDocumentMutation();
}

// Hands out a copy made under the lock, so the caller holds no reference into session state.
std::optional<MotionSession::DesignerDragState> MotionSession::ActiveDesignerDrag() const
{
    std::lock_guard lock(sessionMutex_);
    return dragState_;
}

MotionResult MotionSession::BeginDesignerCanvasDrag(const MotionTemplateDesignerDragBeginArgs& args)
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.DragBeginCount;
    // Clearing first means a refused begin leaves no earlier drag active for later updates to
    // continue.
    dragState_.reset();
    if (!std::isfinite(args.X) || !std::isfinite(args.Y))
        return Refusal(L"native.3f7d9a070926139f");
    // The range test relies on Move being the lowest drag role and Rotate the highest, so a new
    // role has to be declared between them.
    if (args.Role < Role::Move || args.Role > Role::Rotate)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template designer drag requires a native drag role.");
    const MotionTemplateDocumentNodeRecord* target =
        args.NodeId.empty() ? nullptr : FindDocumentNode(document_, args.NodeId);
    if (target == nullptr || (target->Kind == Kind::Layer && target->ParentId.empty()))
        return Refusal(L"native.c30bdf40cc495f04");
    if (!DesignerNodeVisibleInHierarchy(document_, *target))
        return Refusal(L"native.5ebf6e79bbe4ae10");
    if (DesignerNodeLockedInHierarchy(document_, *target))
        return Refusal(L"native.ed207789f7fb8981");
    MotionTemplateDesignerBox box;
    if (!TryBuildDesignerBoxForNode(document_, *target, box))
        return Refusal(L"native.e9b4d793963973d6");

    DesignerDragState drag;
    drag.NodeId = target->Id;
    drag.Role = args.Role;
    drag.PointerStartX = args.X;
    drag.PointerStartY = args.Y;
    drag.BoxStartX = box.X;
    drag.BoxStartY = box.Y;
    // The floor of 1 keeps the later scale and ratio divisions away from zero.
    drag.BoxStartWidth = std::max(box.Width, 1.0);
    drag.BoxStartHeight = std::max(box.Height, 1.0);
    drag.CenterX = drag.BoxStartX + drag.BoxStartWidth / 2.0;
    drag.CenterY = drag.BoxStartY + drag.BoxStartHeight / 2.0;
    drag.StartAngleDegrees = Degrees(std::atan2(args.Y - drag.CenterY, args.X - drag.CenterX));
    // In crop mode a resize handle edits the element's first Crop effect instead of its geometry.
    // With no such effect the drag carries on as an ordinary resize.
    if (cropMode_ && target->Kind == Kind::Element && args.Role != Role::Move && args.Role != Role::Rotate)
    {
        for (const MotionTemplateDocumentEffectRecord& effect : document_.Effects)
        {
            if (effect.NodeId != target->Id || NormalizeEffectKindForDefaults(effect.Kind) != L"Crop")
                continue;
            drag.HasCropEffect = true;
            drag.CropEffectId = effect.Id;
            drag.CropStartLeft = CropStartValue(effect, MotionTemplateEffectPropertyKey::CropLeft);
            drag.CropStartTop = CropStartValue(effect, MotionTemplateEffectPropertyKey::CropTop);
            drag.CropStartRight = CropStartValue(effect, MotionTemplateEffectPropertyKey::CropRight);
            drag.CropStartBottom = CropStartValue(effect, MotionTemplateEffectPropertyKey::CropBottom);
            break;
        }
    }
    // Several elements travel together only when the grabbed one is itself in the selection.
    // Resizing or rotating an element affects that element alone.
    const bool groupMove = args.Role == Role::Move && target->Kind == Kind::Element &&
                           document_.SelectedNodeIds.size() > 1 &&
                           std::find(document_.SelectedNodeIds.begin(), document_.SelectedNodeIds.end(), target->Id) !=
                               document_.SelectedNodeIds.end();
    const std::unordered_set<std::wstring_view> selected(document_.SelectedNodeIds.begin(),
                                                         document_.SelectedNodeIds.end());
    const bool targetIsLayer = target->Kind == Kind::Layer;
    for (const MotionTemplateDocumentNodeRecord& node : document_.Nodes)
    {
        if (node.Kind != Kind::Element)
            continue;
        const bool candidate = groupMove ? selected.contains(node.Id)
                               : target->Kind == Kind::Element
                                   ? node.Id == target->Id
                                   : DesignerNodeIsDescendantOf(document_, node, target->Id);
        // Locked elements stay behind, even inside a dragged layer. Hidden ones are skipped for
        // element drags but follow a layer, so they keep their place relative to its other
        // contents.
        if (!candidate || DesignerNodeLockedInHierarchy(document_, node) ||
            (!targetIsLayer && !DesignerNodeVisibleInHierarchy(document_, node)))
            continue;
        drag.NodeStarts.push_back(
            {node.Id, node.X, node.Y, std::max(node.Width, 1.0), std::max(node.Height, 1.0), node.RotationDegrees});
    }
    // A layer whose descendant elements are all locked ends up here.
    if (drag.NodeStarts.empty())
        return Refusal(L"native.3b65ab480b6a0981");
    // The id and the selection are copied out first because both originals live in document_,
    // which the selection call works on. A group move passes the old selection along; other drags
    // pass an empty list.
    const std::wstring targetId = target->Id;
    const std::vector<std::wstring> keptSelection = groupMove ? document_.SelectedNodeIds : std::vector<std::wstring>{};
    SetDocumentSelection(targetId, keptSelection);
    document_.LastResult = OkMotionResult();
    dragState_ = std::move(drag);
    return document_.LastResult;
}

MotionResult MotionSession::UpdateDesignerCanvasDrag(const MotionTemplateDesignerDragUpdateArgs& args)
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.DragUpdateCount;
    if (!dragState_)
        return MotionFailure(MotionErrorCode::InvalidArgument,
                             L"Motion Template designer drag update was received without an active native drag.");
    if (!std::isfinite(args.X) || !std::isfinite(args.Y))
        return Refusal(L"native.MotionSession.de32d3d67805");
    DesignerDragState& drag = *dragState_;
    // The bounds check keeps a role without a counter slot from indexing past the array.
    const auto roleIndex = static_cast<std::size_t>(drag.Role);
    if (roleIndex < diagnostics_.DragUpdateCountsByRole.size())
        ++diagnostics_.DragUpdateCountsByRole[roleIndex];
    if (drag.Role == Role::Rotate)
        ++diagnostics_.DragRotateUpdateCount;
    else if (drag.Role == Role::Move)
        ++diagnostics_.DragMoveUpdateCount;
    else
        ++diagnostics_.DragResizeUpdateCount;

    if (drag.Role == Role::Rotate)
    {
        CaptureDragHistoryOnceLocked(drag);
        // Wrapping handles a pointer crossing the 180-degree seam: from 170 to -170 the raw
        // difference is -340, which becomes 20. Without the precise flag that rounds to 15.
        double delta =
            WrapDegrees(Degrees(std::atan2(args.Y - drag.CenterY, args.X - drag.CenterX)) - drag.StartAngleDegrees);
        if ((args.Flags & kPreciseFlag) == 0)
            delta = std::round(delta / 15.0) * 15.0;
        const double theta = delta * std::numbers::pi / 180.0;
        const double cosine = std::cos(theta);
        const double sine = std::sin(theta);
        for (const DesignerDragNodeStart& start : drag.NodeStarts)
        {
            MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, start.NodeId);
            if (node == nullptr || node->Kind != Kind::Element)
                continue;
            // Each element's centre orbits the box centre and the element also turns by the same
            // angle. A single element has a zero offset here, so it spins in place; elements of a
            // layer keep their arrangement.
            const double dx = start.X + start.Width / 2.0 - drag.CenterX;
            const double dy = start.Y + start.Height / 2.0 - drag.CenterY;
            const double centerX = drag.CenterX + dx * cosine - dy * sine;
            const double centerY = drag.CenterY + dx * sine + dy * cosine;
            ApplyDesignerGeometryToNode(*node, centerX - start.Width / 2.0, centerY - start.Height / 2.0, start.Width,
                                        start.Height);
            ApplyDesignerRotationToNode(*node, start.RotationDegrees + delta);
        }
        return RecordDesignerChangeLocked();
    }

    const double dx = args.X - drag.PointerStartX;
    const double dy = args.Y - drag.PointerStartY;
    if (drag.HasCropEffect)
    {
        // The effect is looked up by id on every update because it may have gone or changed kind
        // since the drag began. Failing here comes before the capture and before any edit.
        MotionTemplateDocumentEffectRecord* crop = FindDocumentEffect(drag.CropEffectId);
        if (crop == nullptr || NormalizeEffectKindForDefaults(crop->Kind) != L"Crop")
            return MotionFailure(MotionErrorCode::InvalidArgument,
                                 L"Motion Template designer crop drag requires an active native Crop effect.");
        CaptureDragHistoryOnceLocked(drag);
        // Crop amounts grow inwards, so the right and bottom handles subtract the pointer
        // movement: a right crop of 10 with dx of -20 becomes 30. Sides not touched by the handle
        // are rewritten from their starting values.
        const auto clamp = [](double value) { return std::clamp(value, 0.0, 32768.0); };
        const struct
        {
            MotionTemplateEffectPropertyKey Key;
            double Value;
        } values[] = {
            {MotionTemplateEffectPropertyKey::CropLeft,
             clamp(MovesLeft(drag.Role) ? drag.CropStartLeft + dx : drag.CropStartLeft)},
            {MotionTemplateEffectPropertyKey::CropTop,
             clamp(MovesTop(drag.Role) ? drag.CropStartTop + dy : drag.CropStartTop)},
            {MotionTemplateEffectPropertyKey::CropRight,
             clamp(MovesRight(drag.Role) ? drag.CropStartRight - dx : drag.CropStartRight)},
            {MotionTemplateEffectPropertyKey::CropBottom,
             clamp(MovesBottom(drag.Role) ? drag.CropStartBottom - dy : drag.CropStartBottom)},
        };
        for (const auto& [key, value] : values)
            UpsertEffectProperty(crop->Properties,
                                 MotionTemplateEffectPropertyRecord{key, MotionTemplateInvariantNumber(value)});
        return RecordDesignerChangeLocked();
    }

    // The flag that enables mirroring also disables snapping, so a mirrored box is never snapped
    // off its centre. With edges at 100 and 200, moving the right handle by 20 gives 80 and 220.
    const bool symmetric = drag.Role != Role::Move && (args.Flags & kPreciseFlag) != 0;
    Edges edges{drag.BoxStartX, drag.BoxStartY, drag.BoxStartX + drag.BoxStartWidth,
                drag.BoxStartY + drag.BoxStartHeight};
    if (drag.Role == Role::Move)
    {
        edges.Left += dx;
        edges.Right += dx;
        edges.Top += dy;
        edges.Bottom += dy;
    }
    else
    {
        if (MovesLeft(drag.Role))
        {
            edges.Left += dx;
            if (symmetric)
                edges.Right -= dx;
        }
        if (MovesRight(drag.Role))
        {
            edges.Right += dx;
            if (symmetric)
                edges.Left -= dx;
        }
        if (MovesTop(drag.Role))
        {
            edges.Top += dy;
            if (symmetric)
                edges.Bottom -= dy;
        }
        if (MovesBottom(drag.Role))
        {
            edges.Bottom += dy;
            if (symmetric)
                edges.Top -= dy;
        }
    }
    const MotionTemplateDocumentNodeRecord* dragged = FindDocumentNode(document_, drag.NodeId);
    const bool keepAspect = IsCornerRole(drag.Role) && (args.Flags & kFreeAspectFlag) == 0 && dragged != nullptr &&
                            dragged->Kind == Kind::Element;
    NormalizeEdges(edges, drag, symmetric, keepAspect);
    if ((args.Flags & kPreciseFlag) == 0)
    {
        // Snapping can break the minimum size or the ratio, so a resize is normalized again. A
        // 200x100 box dragged to 296x148 may snap its right edge to 300; the second pass then
        // makes the height 150. A move keeps its size and needs no second pass.
        Snap(document_, drag, edges);
        if (drag.Role != Role::Move)
            NormalizeEdges(edges, drag, symmetric, keepAspect);
    }
    CaptureDragHistoryOnceLocked(drag);
    const double width = std::max(edges.Right - edges.Left, 1.0);
    const double height = std::max(edges.Bottom - edges.Top, 1.0);
    const double scaleX = width / drag.BoxStartWidth;
    const double scaleY = height / drag.BoxStartHeight;
    // Positions are scaled relative to the starting box. If a box at 100 doubles from width 200 to
    // 400 with its left edge fixed, a node at 150 with width 40 lands at (150 - 100) * 2 + 100 =
    // 200 with width 80. Nodes that no longer exist are skipped.
    for (const DesignerDragNodeStart& start : drag.NodeStarts)
    {
        MotionTemplateDocumentNodeRecord* node = FindDocumentNode(document_, start.NodeId);
        if (node == nullptr || node->Kind != Kind::Element)
            continue;
        if (drag.Role == Role::Move)
            ApplyDesignerGeometryToNode(*node, start.X + edges.Left - drag.BoxStartX,
                                        start.Y + edges.Top - drag.BoxStartY, start.Width, start.Height);
        else
            ApplyDesignerGeometryToNode(*node, (start.X - drag.BoxStartX) * scaleX + edges.Left,
                                        (start.Y - drag.BoxStartY) * scaleY + edges.Top, start.Width * scaleX,
                                        start.Height * scaleY);
    }
    // A nested layer has its own stored geometry, which is set to the final box after its
    // elements; rotation does not reach this step.
    MotionTemplateDocumentNodeRecord* layer = FindDocumentNode(document_, drag.NodeId);
    if (layer != nullptr && layer->Kind == Kind::Layer && !layer->ParentId.empty())
        ApplyDesignerGeometryToNode(*layer, edges.Left, edges.Top, width, height);
    return RecordDesignerChangeLocked();
}

// Edits were already written during the updates, so ending only drops the state and undoes
// nothing. It also succeeds when no drag is active.
MotionResult MotionSession::EndDesignerCanvasDrag()
{
    MutexDiagnosticsScope scope(*this);
    ++diagnostics_.DragEndCount;
    dragState_.reset();
    document_.LastResult = OkMotionResult();
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
