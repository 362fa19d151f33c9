/*
 * Finds the scene item under a point, the handle the point grabs and the offsets that would snap
 * the item on each axis. HitTest reduces the usable input boxes to a top-left corner and a
 * positive size, sorts them from bottom to top, tries the target's handles if asked to, and
 * otherwise walks the list from the top down. The chosen box goes through PopulateHit, which also
 * measures snapping against the other normalized boxes. Nothing is kept between calls.
 */
#include "runtime/graphics/SceneEditHitTesting.h"

#include "runtime/graphics/composition/SceneZoomSources.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Orvex::Native::Graphics
{
namespace
{

// Serves as both floor and threshold: Extent never returns less than this from a cropped source,
// and Normalize demands strictly more, so an item cropped away entirely is dropped.
constexpr double kMinimumExtent = 0.0001;
// Reach of a handle to each side in target pixels. It is divided by the request's scale, so at
// scale 0.5 a handle reaches 24 scene pixels.
constexpr double kHandleTolerancePixels = 12.0;
constexpr double kRotationHandlePixels = 28.0;

struct NormalizedBox
{
    // Borrowed from the vector passed to HitTest, so an entry must not outlive that call.
    const SceneEditItemBox* Box = nullptr;
    double Left = 0.0;
    double Top = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    double Rotation = 0.0;
};

struct LocalPoint
{
    double X = 0.0;
    double Y = 0.0;
};

bool Finite(std::initializer_list<double> values) noexcept
{
    return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
}

bool PositiveFinite(double value) noexcept
{
    return std::isfinite(value) && value > 0.0;
}

// A scale magnitude above 1 is taken as the extent itself, so 300 and -300 both give 300.
// Otherwise the extent is the source size less its crops: 1920 with crops of 100 and 20 gives
// 1800.
double Extent(double scale, double sourceSize, double cropStart, double cropEnd) noexcept
{
    if (std::abs(scale) > 1.0)
    {
        return std::abs(scale);
    }
    // An unknown source size counts as 1, so an uncropped item without dimensions still gets a
    // usable extent.
    const double natural = sourceSize > kMinimumExtent ? sourceSize : 1.0;
    return std::max(natural - std::max(cropStart, 0.0) - std::max(cropEnd, 0.0), kMinimumExtent);
}

// Turns an anchor into the leading edge of the box. For anchor 100 and size 40 the start flag
// gives 100, the end flag 60 and neither flag the centred 80; the start flag wins if both are set.
double Start(double anchor, double size, std::uint32_t alignment, std::uint32_t startFlag, std::uint32_t endFlag) noexcept
{
    if ((alignment & startFlag) != 0)
    {
        return anchor;
    }
    return (alignment & endFlag) != 0 ? anchor - size : anchor - size / 2.0;
}

// Filters and resolves one box; on false, out is left unchanged. Rejected boxes take no part in
// snapping either, because the same list supplies the snap targets.
bool Normalize(const SceneEditItemBox& box, const SceneEditHitTestRequest& request, NormalizedBox& out)
{
    if ((!request.SceneId.empty() && box.ItemId.empty()) ||
        ((request.Flags & SkipLockedItems) != 0 && box.Locked) || !box.Enabled ||
        SceneZoomSources::IsSceneZoomSource(box.SourceType) ||
        !Finite({box.X, box.Y, box.ScaleX, box.ScaleY, box.Rotation, box.CropLeft, box.CropTop, box.CropRight,
                 box.CropBottom, box.BoundsWidth, box.BoundsHeight}))
    {
        return false;
    }
    double width = 0.0;
    double height = 0.0;
    // Bounds replace the scaled size only when both dimensions are usable; one missing dimension
    // sends both axes back to scale and crop.
    if (box.HasBounds && box.BoundsWidth > kMinimumExtent && box.BoundsHeight > kMinimumExtent)
    {
        width = box.BoundsWidth;
        height = box.BoundsHeight;
    }
    else
    {
        width = Extent(box.ScaleX, box.SourceWidth, box.CropLeft, box.CropRight);
        height = Extent(box.ScaleY, box.SourceHeight, box.CropTop, box.CropBottom);
    }
    if (!(width > kMinimumExtent) || !(height > kMinimumExtent))
    {
        return false;
    }
    out = {&box, Start(box.X, width, box.Alignment, 1, 2), Start(box.Y, height, box.Alignment, 4, 8), width, height,
           box.Rotation};
    return true;
}

// The point in the box's own unrotated frame, relative to its top-left corner.
LocalPoint ToBoxFrame(const NormalizedBox& box, double x, double y) noexcept
{
    // The negative angle undoes the rotation about the box centre. For a 100 by 50 box at the
    // origin turned by 90 degrees, the point (50, 75) becomes (100, 25), the middle of the right
    // edge.
    const double theta = -box.Rotation * std::numbers::pi / 180.0;
    const double cx = box.Left + box.Width / 2.0;
    const double cy = box.Top + box.Height / 2.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {(x - cx) * c - (y - cy) * s + cx - box.Left, (x - cx) * s + (y - cy) * c + cy - box.Top};
}

bool Inside(const NormalizedBox& box, LocalPoint p) noexcept
{
    return p.X >= 0.0 && p.X <= box.Width && p.Y >= 0.0 && p.Y <= box.Height;
}

// Works in the box's own frame, so the handles turn with the item. Handles are tried before the
// interior and their grab areas reach beyond the edges, so a point outside the box can still hit.
bool TryHitInteractionRole(const NormalizedBox& box, double x, double y, double scale, SceneEditInteractionRole& role)
{
    role = SceneEditInteractionRole::None;
    if (box.Box->Locked || box.Box->AutoArranged)
    {
        return false;
    }
    const LocalPoint p = ToBoxFrame(box, x, y);
    const double t = kHandleTolerancePixels / scale;
    const double w = box.Width;
    const double h = box.Height;
    struct Handle
    {
        SceneEditInteractionRole Role;
        double X;
        double Y;
    };
    using enum SceneEditInteractionRole;
    // The first match wins where grab areas overlap. On a 10 by 10 box at scale 1, the centre lies
    // within 12 of the top-left corner and gives ResizeTopLeft, not Move.
    for (const Handle& handle : {Handle{Rotate, w / 2.0, -kRotationHandlePixels / scale}, Handle{ResizeTopLeft, 0, 0},
                                 Handle{ResizeTop, w / 2.0, 0}, Handle{ResizeTopRight, w, 0},
                                 Handle{ResizeLeft, 0, h / 2.0}, Handle{ResizeRight, w, h / 2.0},
                                 Handle{ResizeBottomLeft, 0, h}, Handle{ResizeBottom, w / 2.0, h},
                                 Handle{ResizeBottomRight, w, h}})
    {
        if (std::abs(p.X - handle.X) <= t && std::abs(p.Y - handle.Y) <= t)
        {
            role = handle.Role;
            return true;
        }
    }
    if (Inside(box, p))
    {
        role = Move;
        return true;
    }
    return false;
}

// Finds the smallest move that lines up an edge or the middle of the unrotated box with a snap
// line. Without a line in range, delta and snapped keep their values.
void ApplyAxisSnap(const NormalizedBox& box, const SceneEditHitTestRequest& request,
                   const std::vector<NormalizedBox>& boxes, bool horizontal, double& delta, bool& snapped)
{
    const double s = horizontal ? box.Left : box.Top;
    const double extent = horizontal ? box.Width : box.Height;
    const double e = s + extent;
    const double m = s + extent / 2.0;
    const double k = horizontal ? request.CanvasWidth : request.CanvasHeight;
    const double r = request.SnapSensitivity;
    if (!request.SnapEnabled || !(r > 0.0) || !(s < e) || !(k > 0.0))
    {
        return;
    }
    double best = std::numeric_limits<double>::max();
    double found = 0.0;
    bool taken = false;
    const auto consider = [&](double d) {
        // The range is inclusive but the comparison with the best is strict, so on equal distances
        // the earlier candidate stays: canvas edges, then the centre line, then other items.
        if (std::abs(d) <= r && std::abs(d) < best)
        {
            found = d;
            best = std::abs(d);
            taken = true;
        }
    };
    if (request.SnapScreenEdges)
    {
        consider(-s);
        // With a canvas of 1920 and a box from 1500 to 1900, this offers a move of 20, which a
        // sensitivity of 25 accepts.
        consider(k - e);
    }
    if (request.SnapCenterLines)
    {
        consider(k / 2.0 - m);
    }
    if (request.SnapOtherSources)
    {
        for (const NormalizedBox& other : boxes)
        {
            const double otherExtent = horizontal ? other.Width : other.Height;
            if (other.Box->ItemId == box.Box->ItemId || !(otherExtent > 0.0))
            {
                continue;
            }
            const double os = horizontal ? other.Left : other.Top;
            const double oe = os + otherExtent;
            const double om = os + (oe - os) / 2.0;
            for (const double target : {os, om, oe})
            {
                consider(target - s);
                consider(target - m);
                consider(target - e);
            }
        }
    }
    if (taken)
    {
        delta = found;
        snapped = true;
    }
}

void PopulateHit(const NormalizedBox& box, const SceneEditHitTestRequest& request,
                 const std::vector<NormalizedBox>& boxes, SceneEditHitTestResult& result)
{
    const SceneEditItemBox& item = *box.Box;
    result.Hit = true;
    result.Editable = !item.Locked && !item.AutoArranged;
    result.Enabled = item.Enabled;
    result.Locked = item.Locked;
    result.DisplayOrder = item.DisplayOrder;
    result.ItemId = item.ItemId;
    result.SourceId = item.SourceId;
    result.Left = box.Left;
    result.Top = box.Top;
    result.Width = box.Width;
    result.Height = box.Height;
    result.Rotation = box.Rotation;
    // This is the default for a hit on the body; the handle path in HitTest overwrites it after
    // this call.
    result.Role = SceneEditInteractionRole::Move;
    ApplyAxisSnap(box, request, boxes, true, result.SnapDeltaX, result.SnappedX);
    ApplyAxisSnap(box, request, boxes, false, result.SnapDeltaY, result.SnappedY);
}

bool Selected(const SceneEditHitTestRequest& request, const std::wstring& itemId)
{
    return itemId == request.TargetItemId ||
           std::find(request.SelectedItemIds.begin(), request.SelectedItemIds.end(), itemId) !=
               request.SelectedItemIds.end();
}

} // namespace

SceneEditHitTestResult SceneEditViewService::HitTest(const SceneEditHitTestRequest& request,
                                                     const std::vector<SceneEditItemBox>& boxes) const
{
    SceneEditHitTestResult result;
    result.AllowUnselectedItems = request.AllowUnselectedItems;
    // The scale has to be positive because the handle test divides by it. This exit leaves the
    // candidate count at zero.
    if (!Finite({request.X, request.Y}) || !PositiveFinite(request.CanvasWidth) ||
        !PositiveFinite(request.CanvasHeight) || !PositiveFinite(request.Scale))
    {
        return result;
    }
    std::vector<NormalizedBox> normalized;
    normalized.reserve(boxes.size());
    for (const SceneEditItemBox& box : boxes)
    {
        NormalizedBox entry;
        if (Normalize(box, request, entry))
        {
            normalized.push_back(entry);
        }
    }
    result.CandidateCount = normalized.size();
    // Equal display orders fall back to the item id, so overlapping items resolve the same way
    // whatever order the input has.
    std::stable_sort(normalized.begin(), normalized.end(), [](const NormalizedBox& a, const NormalizedBox& b) {
        if (a.Box->DisplayOrder != b.Box->DisplayOrder)
        {
            return a.Box->DisplayOrder < b.Box->DisplayOrder;
        }
        return a.Box->ItemId < b.Box->ItemId;
    });

    // The target is tried before the items above it, so a covered target can still be grabbed by a
    // handle or its body. A miss, or a locked or auto-arranged target, falls through to the normal
    // walk.
    if ((request.Flags & TargetHandlesFirst) != 0 && !request.TargetItemId.empty())
    {
        const auto target = std::find_if(normalized.begin(), normalized.end(), [&](const NormalizedBox& box) {
            return box.Box->ItemId == request.TargetItemId;
        });
        SceneEditInteractionRole role = SceneEditInteractionRole::None;
        if (target != normalized.end() && TryHitInteractionRole(*target, request.X, request.Y, request.Scale, role))
        {
            PopulateHit(*target, request, normalized, result);
            result.Role = role;
            return result;
        }
    }

    // While this is false, the walk passes over items until it has met the target.
    bool takeFirst = true;
    if (request.AllowUnselectedItems && (request.Flags & SelectBelowTarget) != 0)
    {
        takeFirst = request.TargetItemId.empty();
    }
    for (auto box = normalized.rbegin(); box != normalized.rend(); ++box)
    {
        if (!request.AllowUnselectedItems && !Selected(request, box->Box->ItemId))
        {
            continue;
        }
        if (!Inside(*box, ToBoxFrame(*box, request.X, request.Y)))
        {
            continue;
        }
        if (takeFirst)
        {
            PopulateHit(*box, request, normalized, result);
            break;
        }
        // Reached only if the target itself contains the point. With C over B over A under the
        // pointer and B as target, C is skipped, B switches the flag and A is hit.
        if (box->Box->ItemId == request.TargetItemId)
        {
            takeFirst = true;
        }
    }
    return result;
}

} // namespace Orvex::Native::Graphics
