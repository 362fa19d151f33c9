// The surface's pointer gestures: drawing a new annotation with a drawing tool, and
// with the selection tool moving, resizing and rotating the item of a layer, snapped to
// the picture and to the other layers.

#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/core/RandomIdentifier.h"
#include "tools/src/image/ImageAnnotationSurfaceGeometry.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <utility>

namespace Orvex::Native::Tools
{

using Media::ImageAnnotationItem;
using Media::ImageAnnotationKind;
using Media::ImageAnnotationLayer;
using Media::ImageAnnotationPoint;
using namespace SurfaceDetail;

namespace
{

// Turns pointer events into edited annotation items, keeping the gesture between events in
// interaction_. HandlePointer reads the event kind: 1 starts a gesture, 2 advances it, 3 ends it
// and 4 cancels it. A press with the selection tool copies the item to StartItem, and moves,
// resizes and rotations are computed from that copy, so snapping and rounding do not add up from
// event to event. A new drawing instead grows in PreviewItem. The document is not written here: a
// finished item goes back in the result, and the caller stores it and redraws.
constexpr std::uint32_t noSnapModifier = 4;

// Falls back to the process id and the steady clock's nanoseconds when no random identifier can be
// made, so a drawing can start even then. The process id keeps apart two processes that read the
// same tick.
std::wstring NewAnnotationId()
{
    std::wstring id;
    if (Core::Platform::TryCreateRandomIdentifier(L"annotation", id))
    {
        return id;
    }
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    return L"annotation_" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(ticks);
}

} // namespace

// Corrects p on each axis independently by the smallest shift that puts an edge on a guide, and
// leaves an axis alone when no guide is within reach. The guide that won is written to
// interaction_ for display. The active flags are only ever set here, so the caller has to clear
// them first.
ImageAnnotationPoint ImageAnnotationGpuSurface::Snapped(const ImageAnnotationEditorRenderState& state,
                                                        ImageAnnotationPoint p)
{
    ImageAnnotationBounds start;
    // While moving, the left, middle and right of the dragged item are matched against the guides.
    // In any other mode the three edges of an axis all stay at p itself, so the point alone snaps.
    const bool edgesFromItem = interaction_.Mode == modeMoving && GetItemBounds(interaction_.StartItem, start);
    const double dx = p.X - interaction_.StartPoint.X;
    const double dy = p.Y - interaction_.StartPoint.Y;

    struct Axis
    {
        double edges[3];
        // Starts as the snapping reach and shrinks to the nearest distance found so far.
        double best;
        double offset = 0.0;
        double* guide;
        bool* active;
    };
    // The reach of 6 is measured in the view and converted to image units for each axis.
    Axis x{{p.X, p.X, p.X}, ViewToImageX(state, 6.0), 0.0, &interaction_.SnapX, &interaction_.SnapXActive};
    Axis y{{p.Y, p.Y, p.Y}, ViewToImageY(state, 6.0), 0.0, &interaction_.SnapY, &interaction_.SnapYActive};
    if (edgesFromItem)
    {
        x.edges[0] = start.Left + dx;
        x.edges[1] = (start.Left + start.Right) / 2.0 + dx;
        x.edges[2] = start.Right + dx;
        y.edges[0] = start.Top + dy;
        y.edges[1] = (start.Top + start.Bottom) / 2.0 + dy;
        y.edges[2] = start.Bottom + dy;
    }
    // The comparison is strict, so a guide exactly at the reach does not snap and the first of two
    // equally near guides wins. With edges at 98, 108 and 118, a reach of 5 and a guide at 100,
    // the edge at 98 is 2 away, best becomes 2 and the offset +2.
    const auto consider = [](Axis& axis, double guide)
    {
        for (const double edge : axis.edges)
        {
            const double distance = std::abs(guide - edge);
            if (distance < axis.best)
            {
                axis.best = distance;
                axis.offset = guide - edge;
                *axis.guide = guide;
                *axis.active = true;
            }
        }
    };
    const double width = state.ImageWidth;
    const double height = state.ImageHeight;
    for (const double guide : {0.0, width / 2.0, width})
    {
        consider(x, guide);
    }
    for (const double guide : {0.0, height / 2.0, height})
    {
        consider(y, guide);
    }
    for (const ImageAnnotationLayer& layer : state.Layers)
    {
        ImageAnnotationBounds bounds;
        // The dragged layer is left out because its stored bounds still lie at the start of the
        // gesture and would pull it back there. Locked layers do serve as guides.
        if (!layer.Visible || layer.Id == interaction_.LayerId || !GetItemBounds(layer.Item, bounds))
        {
            continue;
        }
        const ImageAnnotationPoint centre = Centre(bounds);
        for (const double guide : {bounds.Left, centre.X, bounds.Right})
        {
            consider(x, guide);
        }
        for (const double guide : {bounds.Top, centre.Y, bounds.Bottom})
        {
            consider(y, guide);
        }
    }
    return {p.X + x.offset, p.Y + y.offset};
}

// Moves the gesture's start item when that layer is being dragged, so dx and dy are then the whole
// distance since the press. Otherwise it moves the layer's current item. The lookup accepts hidden
// and locked layers, and nullopt means that no layer has the id.
std::optional<ImageAnnotationItem>
ImageAnnotationGpuSurface::BuildMovedAnnotation(const ImageAnnotationEditorRenderState& state,
                                                std::wstring_view layerId, double dx, double dy) const
{
    std::optional<ImageAnnotationItem> moved;
    if (interaction_.Mode == modeMoving && interaction_.LayerId == layerId && !interaction_.StartItem.Id.empty())
    {
        moved = interaction_.StartItem;
    }
    else if (const ImageAnnotationLayer* layer = FindLayer(state, layerId, false); layer != nullptr)
    {
        moved = layer->Item;
    }
    else
    {
        return std::nullopt;
    }
    // The store finds the layer to update by this id, so it has to be the layer's id whatever the
    // item carried.
    moved->Id = std::wstring(layerId);
    moved->StartX += dx;
    moved->StartY += dy;
    moved->EndX += dx;
    moved->EndY += dy;
    // The end points and the stroke points are both shifted, which makes a check of the kind
    // unnecessary.
    for (ImageAnnotationPoint& point : moved->Points)
    {
        point.X += dx;
        point.Y += dy;
    }
    return moved;
}

// Maps the start item's bounds onto the box that results from putting the dragged handle at q.
// Handles 1 to 3 run along the top from left to right, 4 and 5 are the left and right sides, and 6
// to 8 run along the bottom. q is the handle's place on the bounds, which HandlePointer has
// already worked out from the pointer.
std::optional<ImageAnnotationItem> ImageAnnotationGpuSurface::BuildResizedAnnotation(ImageAnnotationPoint q) const
{
    if (interaction_.Mode != modeResizing || interaction_.Handle < 1 || interaction_.Handle > 8)
    {
        return std::nullopt;
    }
    ImageAnnotationItem item = interaction_.StartItem;
    item.Id = interaction_.LayerId;
    ImageAnnotationBounds b;
    const bool valid = GetItemBounds(item, b);
    // Without points or bounds there is no box to scale from, so the item comes back with only its
    // id set. Text goes on regardless of its bounds.
    if ((item.Kind == ImageAnnotationKind::Pencil && item.Points.empty()) ||
        (item.Kind != ImageAnnotationKind::Pencil && item.Kind != ImageAnnotationKind::Text && !valid))
    {
        return item;
    }
    ImageAnnotationPoint first{};
    ImageAnnotationPoint second{b.Right, b.Bottom};
    // Each case keeps the edges its handle does not touch. For a box from (10, 20) to (50, 60),
    // handle 3 at q = (70, 5) gives the corners (10, 5) and (70, 60).
    switch (interaction_.Handle)
    {
    case 1:
        first = q;
        break;
    case 2:
        first = {b.Left, q.Y};
        break;
    case 3:
        first = {b.Left, q.Y};
        second = {q.X, b.Bottom};
        break;
    case 4:
        first = {q.X, b.Top};
        break;
    case 5:
        first = {b.Left, b.Top};
        second = {q.X, b.Bottom};
        break;
    case 6:
        first = {q.X, b.Top};
        second = {b.Right, q.Y};
        break;
    case 7:
        first = {b.Left, b.Top};
        second = {b.Right, q.Y};
        break;
    default:
        first = {b.Left, b.Top};
        second = q;
        break;
    }
    // Dragging a handle past the opposite edge swaps the corners, so they are put in order again.
    // A right edge pulled to 4 with the left edge at 10 gives a box from 4 to 10.
    const ImageAnnotationPoint newMin{std::min(first.X, second.X), std::min(first.Y, second.Y)};
    const ImageAnnotationPoint newMax{std::max(first.X, second.X), std::max(first.Y, second.Y)};
    if (item.Kind == ImageAnnotationKind::Pencil)
    {
        // The lower limit avoids a division by zero for a box without width or height. Widening a
        // box from 10..50 to 10..70 gives sx = 1.5, and a point at 30 lands on 10 + 20 * 1.5 = 40.
        const double sx = (newMax.X - newMin.X) / std::max(b.Right - b.Left, 0.0001);
        const double sy = (newMax.Y - newMin.Y) / std::max(b.Bottom - b.Top, 0.0001);
        for (ImageAnnotationPoint& point : item.Points)
        {
            point = {newMin.X + (point.X - b.Left) * sx, newMin.Y + (point.Y - b.Top) * sy};
        }
        return item;
    }
    item.StartX = newMin.X;
    item.StartY = newMin.Y;
    item.EndX = newMax.X;
    item.EndY = newMax.Y;
    if (item.Kind == ImageAnnotationKind::Text)
    {
        // The height of the box becomes the font size, with a floor of 10: a height of 24 gives
        // 24, a height of 6 gives 10.
        item.FontSize = std::max(newMax.Y - newMin.Y, 10.0);
    }
    return item;
}

// Turns the item by the angle the pointer has swept around its centre since the press. The centre
// comes from StartItem, as it did when StartAngle was taken, so both angles share one origin.
// Returns nullopt outside a rotation or when the item has no bounds.
std::optional<ImageAnnotationItem> ImageAnnotationGpuSurface::BuildRotatedAnnotation(ImageAnnotationPoint q) const
{
    ImageAnnotationBounds bounds;
    if (interaction_.Mode != modeRotating || !GetItemBounds(interaction_.StartItem, bounds))
    {
        return std::nullopt;
    }
    ImageAnnotationItem item = interaction_.StartItem;
    item.Id = interaction_.LayerId;
    const ImageAnnotationPoint centre = Centre(bounds);
    // Subtracting StartAngle keeps the item from jumping to the pointer when it is grabbed.
    // Pressed at -90 with a rotation of 170 and now at -60, the angle is 30 + 170 = 200, which the
    // loops bring to -160.
    double angle =
        Degrees(std::atan2(q.Y - centre.Y, q.X - centre.X)) - interaction_.StartAngle + interaction_.StartRotation;
    // A non-finite rotation would never leave the loops below.
    if (!std::isfinite(angle))
    {
        return std::nullopt;
    }
    while (angle > 180.0)
    {
        angle -= 360.0;
    }
    while (angle < -180.0)
    {
        angle += 360.0;
    }
    item.Rotation = angle;
    return item;
}

// Clears the result first, so an ignored event leaves Handled false. An event that changes only
// the gesture is drawn here from the given state. When a finished item is returned, nothing is
// drawn, because the state does not contain it yet.
ToolStatus ImageAnnotationGpuSurface::HandlePointer(const ImageAnnotationEditorRenderState& state,
                                                    const ImageAnnotationEditorPointerEvent& event,
                                                    ImageAnnotationEditorPointerResult& result)
{
    result = ImageAnnotationEditorPointerResult{};
    // A cancel returns no item, so the document keeps its layers and the redraw removes the
    // preview.
    if (event.Kind == 4)
    {
        ResetInteraction();
        result.Handled = true;
        return Render(state);
    }
    // A press ends any gesture before its position is read, so a release that never
    // arrived cannot shift or snap where the next gesture starts.
    if (event.Kind == 1)
    {
        ResetInteraction();
    }
    ImageAnnotationPoint p = SurfaceToImagePoint(state, event.X, event.Y);
    // Cleared on each event that gets this far, since otherwise a guide from the previous event
    // would still show after the item has left it.
    interaction_.SnapXActive = false;
    interaction_.SnapYActive = false;
    // The handle is seldom pressed exactly on the bounds, so p is shifted by the gap between the
    // press and the true edge. With the corner at (50, 60), a press at (56, 66) and the pointer
    // now at (66, 76), p becomes (60, 70). Without this the item would jump on the first move, and
    // snapping would compare the pointer instead of the edge.
    if (ImageAnnotationBounds b; interaction_.Mode == modeResizing && GetItemBounds(interaction_.StartItem, b))
    {
        const ImageAnnotationPoint centre = Centre(b);
        ImageAnnotationPoint anchor{b.Right, b.Bottom};
        switch (interaction_.Handle)
        {
        case 1:
            anchor = {b.Left, b.Top};
            break;
        case 2:
            anchor = {centre.X, b.Top};
            break;
        case 3:
            anchor = {b.Right, b.Top};
            break;
        case 4:
            anchor = {b.Left, centre.Y};
            break;
        case 5:
            anchor = {b.Right, centre.Y};
            break;
        case 6:
            anchor = {b.Left, b.Bottom};
            break;
        case 7:
            anchor = {centre.X, b.Bottom};
            break;
        default:
            break;
        }
        p.X += anchor.X - interaction_.StartPoint.X;
        p.Y += anchor.Y - interaction_.StartPoint.Y;
    }
    // Done before the switch so that moves and the release use the same snapped position. Drawing
    // and rotating take the pointer as it is.
    if ((interaction_.Mode == modeMoving || interaction_.Mode == modeResizing) &&
        (event.Modifiers & noSnapModifier) == 0)
    {
        p = Snapped(state, p);
    }

    InteractionState& gesture = interaction_;
    switch (event.Kind)
    {
    case 1:
    {
        if (tool_.Kind == 0)
        {
            // Handles are tested before layers, so a handle lying over another item still acts on
            // the selected one.
            if (const std::uint32_t handle = HitTestSelectedHandle(state, p, state.SelectedLayerId); handle != 0)
            {
                const ImageAnnotationLayer* layer = FindLayer(state, state.SelectedLayerId, true);
                // Handle 9 rotates; the others resize.
                gesture.Mode = handle == 9 ? modeRotating : modeResizing;
                gesture.PointerId = event.PointerId;
                gesture.LayerId = state.SelectedLayerId;
                gesture.StartPoint = gesture.LastPoint = p;
                // StartItem stays as it was at the press for the whole gesture, while PreviewItem
                // is replaced on every move.
                gesture.StartItem = gesture.PreviewItem = layer->Item;
                gesture.Handle = handle;
                if (handle == 9)
                {
                    gesture.StartRotation = layer->Item.Rotation;
                    if (ImageAnnotationBounds bounds; GetItemBounds(layer->Item, bounds))
                    {
                        const ImageAnnotationPoint centre = Centre(bounds);
                        gesture.StartAngle = Degrees(std::atan2(p.Y - centre.Y, p.X - centre.X));
                    }
                }
                result.SelectionChanged = true;
                result.SelectedLayerId = gesture.LayerId;
                result.Handled = true;
                return Render(state);
            }
            const std::wstring id = HitTestLayer(state, p);
            // Reported even when nothing was hit: an empty id tells the store to clear the
            // selection.
            result.SelectionChanged = true;
            result.SelectedLayerId = id;
            result.Handled = true;
            if (!id.empty())
            {
                // A plain click also begins a move; the distance check at release keeps it from
                // becoming an edit.
                gesture.Mode = modeMoving;
                gesture.PointerId = event.PointerId;
                gesture.LayerId = id;
                gesture.StartPoint = gesture.LastPoint = p;
                gesture.StartItem = gesture.PreviewItem = FindLayer(state, id, true)->Item;
            }
            return Render(state);
        }
        gesture.Mode = modeDrawing;
        gesture.PointerId = event.PointerId;
        gesture.StartPoint = gesture.LastPoint = p;
        ImageAnnotationItem item;
        item.Id = NewAnnotationId();
        // Kinds 1 to 4 are cast straight to the enumeration, so its values have to stay in step
        // with the tool numbers. Any other drawing tool makes a highlight.
        item.Kind = tool_.Kind >= 1 && tool_.Kind <= 4 ? static_cast<ImageAnnotationKind>(tool_.Kind)
                                                       : ImageAnnotationKind::Highlight;
        item.Color = tool_.Color;
        item.BorderColor = tool_.BorderColor;
        item.Thickness = tool_.Thickness;
        item.Opacity = tool_.Opacity;
        item.Text = tool_.Text;
        item.FontSize = tool_.FontSize;
        item.FontWeight = tool_.FontWeight;
        item.FontFlags = tool_.FontFlags;
        item.FontFamily = IsBlank(tool_.FontFamily) ? std::wstring(L"Segoe UI") : tool_.FontFamily;
        item.StartX = item.EndX = p.X;
        item.StartY = item.EndY = p.Y;
        if (item.Kind == ImageAnnotationKind::Pencil)
        {
            item.Points.push_back(p);
        }
        else if (item.Kind == ImageAnnotationKind::Text && IsBlank(item.Text))
        {
            // Blank text would be discarded at release, so a placeholder takes its place.
            item.Text = L"Text";
        }
        gesture.PreviewItem = std::move(item);
        result.Handled = true;
        return Render(state);
    }
    case 2:
        // Only the pointer that started the gesture may advance it, which keeps a second contact
        // from disturbing it.
        if (gesture.Mode == modeIdle || event.PointerId != gesture.PointerId)
        {
            return {};
        }
        gesture.LastPoint = p;
        switch (gesture.Mode)
        {
        case modeDrawing:
            if (gesture.PreviewItem.Kind == ImageAnnotationKind::Pencil)
            {
                gesture.PreviewItem.Points.push_back(p);
            }
            else
            {
                gesture.PreviewItem.EndX = p.X;
                gesture.PreviewItem.EndY = p.Y;
            }
            break;
        case modeMoving:
            // The offset is counted from the press, not from the last event, because the move is
            // applied to StartItem. Positions 5 and then 8 units away end at 8, not 13.
            if (auto moved = BuildMovedAnnotation(state, gesture.LayerId, p.X - gesture.StartPoint.X,
                                                  p.Y - gesture.StartPoint.Y))
            {
                gesture.PreviewItem = std::move(*moved);
            }
            break;
        case modeResizing:
            if (auto resized = BuildResizedAnnotation(p))
            {
                gesture.PreviewItem = std::move(*resized);
            }
            break;
        default:
            if (auto rotated = BuildRotatedAnnotation(p))
            {
                gesture.PreviewItem = std::move(*rotated);
            }
            break;
        }
        result.Handled = true;
        return Render(state);
    case 3:
    {
        if (gesture.Mode == modeIdle || event.PointerId != gesture.PointerId)
        {
            return {};
        }
        if (gesture.Mode == modeDrawing)
        {
            gesture.LastPoint = p;
            ImageAnnotationItem& item = gesture.PreviewItem;
            if (item.Kind == ImageAnnotationKind::Pencil)
            {
                // A release where the stroke already ends adds no point: a click
                // without movement stays a single point and is dropped.
                if (item.Points.empty() || item.Points.back().X != p.X || item.Points.back().Y != p.Y)
                {
                    item.Points.push_back(p);
                }
            }
            else
            {
                item.EndX = p.X;
                item.EndY = p.Y;
            }
            bool finished = false;
            // Decides whether the drawing is kept. Text needs no drag, a stroke needs two points,
            // and other shapes need 3 units along at least one axis: 3 by 0 is kept, 2 by 2 is
            // dropped.
            switch (item.Kind)
            {
            case ImageAnnotationKind::Text:
                finished = !IsBlank(item.Text);
                break;
            case ImageAnnotationKind::Pencil:
                finished = item.Points.size() >= 2;
                break;
            default:
                finished = std::abs(item.EndX - item.StartX) >= 3.0 || std::abs(item.EndY - item.StartY) >= 3.0;
                break;
            }
            if (finished)
            {
                // The id has to be copied before the item is moved into the result on the next
                // line.
                result.SelectedLayerId = item.Id;
                result.CreatedAnnotation = std::move(item);
                result.Handled = true;
                result.SelectionChanged = true;
                // A drawing tool serves for one annotation, after which the surface is back to
                // selecting.
                tool_.Kind = 0;
                ResetInteraction();
                return {};
            }
            ResetInteraction();
            return Render(state);
        }
        if (gesture.Mode == modeMoving)
        {
            const double dx = p.X - gesture.StartPoint.X;
            const double dy = p.Y - gesture.StartPoint.Y;
            // A shift of at most 0.25 on both axes counts as a click, so selecting an item does
            // not produce an update.
            if (std::abs(dx) > 0.25 || std::abs(dy) > 0.25)
            {
                result.UpdatedAnnotation = BuildMovedAnnotation(state, gesture.LayerId, dx, dy);
                result.Handled = result.UpdatedAnnotation.has_value();
                result.SelectedLayerId = gesture.LayerId;
                result.SelectionChanged = true;
            }
        }
        else
        {
            // Computed from the release position rather than taken from PreviewItem, so the result
            // is right even if no move event came just before.
            result.UpdatedAnnotation =
                gesture.Mode == modeResizing ? BuildResizedAnnotation(p) : BuildRotatedAnnotation(p);
            if (result.UpdatedAnnotation)
            {
                result.Handled = true;
                result.SelectedLayerId = gesture.LayerId;
                result.SelectionChanged = true;
            }
        }
        // Has to follow the builders, which read the mode, layer id and start item from
        // interaction_.
        ResetInteraction();
        if (result.UpdatedAnnotation)
        {
            return {};
        }
        return Render(state);
    }
    default:
        return {};
    }
}

} // namespace Orvex::Native::Tools
