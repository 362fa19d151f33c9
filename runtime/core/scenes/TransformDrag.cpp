/*
 * Turns the dragging of a handle on a scene item into a new rotation, size or crop.
 * BeginTransformDrag checks the target and stores the item's start state and the snap targets.
 * Each UpdateTransformDrag then computes the result afresh from that start state: the pointer's
 * path is turned into the item's axes, corrected by snapping and given to the resize or crop step.
 * PrepareTransformDragCommit converts the result into updates for the caller to save, after which
 * FinishTransformDragCommit or CancelTransformDrag ends the drag. The session methods share state_
 * under mutex_, while the geometry functions work on the item passed to them.
 */
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/scenes/SceneEditSession.h"
#include "runtime/core/scenes/SceneEditSessionDetail.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core
{
namespace SceneEdit
{
namespace
{

using Role = SceneEditTransformDragRole;
using namespace Detail;

// Snap offsets and edge movements up to this size count as zero.
constexpr double kEpsilon = 0.0001;
// The smallest width and height, in canvas pixels, that a resize may leave.
constexpr double kMinimumBoxSize = 24.0;
// A crop always leaves this many source pixels visible.
constexpr double kMinimumVisibleSource = 2.0;
// The largest correction snapping may add to one axis of a rotated item. When an edge barely
// answers the pointer, the division below gives huge values.
constexpr double kLargestSnapCorrection = 4096.0;
// The distance, inclusive, at which a free rotation is pulled to a magnetic angle.
constexpr double kMagneticAngleDegrees = 5.0;

// A corner counts on both axes: TopLeft is a left and a top handle, so one drag moves two edges.
// Rotate passes none of these tests.
bool IsLeftHandle(Role role) noexcept
{
    return role == Role::TopLeft || role == Role::Left || role == Role::BottomLeft;
}

bool IsRightHandle(Role role) noexcept
{
    return role == Role::TopRight || role == Role::Right || role == Role::BottomRight;
}

bool IsTopHandle(Role role) noexcept
{
    return role == Role::TopLeft || role == Role::Top || role == Role::TopRight;
}

bool IsBottomHandle(Role role) noexcept
{
    return role == Role::BottomLeft || role == Role::Bottom || role == Role::BottomRight;
}

bool IsCornerHandle(Role role) noexcept
{
    return role == Role::TopLeft || role == Role::TopRight || role == Role::BottomLeft || role == Role::BottomRight;
}

bool HasRotation(double degrees) noexcept
{
    return std::abs(degrees) >= kRotationEpsilon;
}

double NormalizeAngle(double degrees) noexcept
{
    // An angle that is not a number, or is infinite, becomes 0 rather than spreading through the
    // geometry.
    if (!std::isfinite(degrees))
    {
        return 0.0;
    }
    // std::fmod keeps the sign of its input, so -30 stays -30 here and becomes 330 below.
    double normalized = std::fmod(degrees, 360.0);
    if (normalized < 0.0)
    {
        normalized += 360.0;
    }
    // A tiny negative angle plus 360 can round to exactly 360; folding it to 0 keeps the result
    // below 360.
    return normalized >= 360.0 ? 0.0 : normalized;
}

double AngularDistance(double a, double b) noexcept
{
    // The shorter way round, from 0 to 180. For 350 and 10 the sum is 880, the remainder 160, and
    // the distance from 180 is 20. The second std::fmod handles a negative remainder.
    return std::abs(std::fmod(std::fmod(a - b + 540.0, 360.0) + 360.0, 360.0) - 180.0);
}

// Rounds halves away from zero.
double RoundHalfAway(double value) noexcept
{
    return std::round(value);
}

// A box with edges, unrotated.
struct Box
{
    // While a handle is dragged past the opposite edge, left can exceed right or top can exceed
    // bottom, and the size turns negative. ComputeResize repairs this with its minimum size.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    double Width() const noexcept { return right - left; }
    double Height() const noexcept { return bottom - top; }
    double CentreX() const noexcept { return left + Width() / 2; }
    double CentreY() const noexcept { return top + Height() / 2; }
};

Box BoxAt(PointD corner, PointD size) noexcept
{
    return {corner.x, corner.y, corner.x + size.x, corner.y + size.y};
}

PointD Anchor(Role role, const Box& box, double rotation) noexcept
{
    return ResizeAnchorWorld(role, box.left, box.top, box.right, box.bottom, rotation);
}

void Shift(Box& box, double dx, double dy) noexcept
{
    box.left += dx;
    box.right += dx;
    box.top += dy;
    box.bottom += dy;
}

// The item's geometry after a resize with that delta, from its start state alone.
struct ResizeResult
{
    DomainTransform transform;
    DomainBounds bounds;
};

ResizeResult ComputeResize(const SceneEditTransactionItem& item, Role role, PointD delta, std::uint32_t flags) noexcept
{
    // The delta is in the item's own axes. The steps build on each other: move the dragged edges,
    // restore the ratio, enforce the minimum size, then shift the box so that the point opposite
    // the handle stays in place.
    const DomainTransform& start = item.startTransform;
    bool boundsMode = false;
    DomainBounds working = item.startBounds;
    double w = 0.0;
    double h = 0.0;
    if (item.usesFlexyContainer)
    {
        // A flexy container always resizes its fit-inside bounds.
        boundsMode = true;
        if (HasPositiveBounds(item.startBounds))
        {
            w = item.startBounds.width;
            h = item.startBounds.height;
        }
        else
        {
            // Without bounds the magnitude of the scale serves as the size in pixels. A value of 1
            // or less carries no such size, so 1 is used.
            w = std::abs(start.scale_x) > 1.0 ? std::abs(start.scale_x) : 1.0;
            h = std::abs(start.scale_y) > 1.0 ? std::abs(start.scale_y) : 1.0;
        }
        working = DomainBounds{2, 0, w, h};
    }
    else
    {
        boundsMode = HasPositiveBounds(item.startBounds);
        const PointD size = BoxSize(item.startBounds, start);
        w = size.x;
        h = size.y;
    }
    // The stored position refers to the item's alignment point, so it is first converted to the
    // top left corner. All edge work is done on the unrotated box.
    const Box startBox = BoxAt(TopLeft(start.x, start.y, w, h, item.alignment), {w, h});
    const double cx = startBox.CentreX();
    const double cy = startBox.CentreY();
    // The point that must not move, taken with rotation before any edge changes.
    const PointD fixed = Anchor(role, startBox, start.rotation_degrees);

    Box box = startBox;
    if (IsLeftHandle(role))
    {
        box.left += delta.x;
    }
    if (IsRightHandle(role))
    {
        box.right += delta.x;
    }
    if (IsTopHandle(role))
    {
        box.top += delta.y;
    }
    if (IsBottomHandle(role))
    {
        box.bottom += delta.y;
    }

    const bool alternate = (flags & kTransformDragAlternate) != 0;
    const bool sourceSize = item.sourceDefinition.has_value();
    // The default depends on the kind of item. For a flexy container or a resize of the source
    // itself, corners keep the ratio and sides are free, and the alternate flag frees the corners.
    // Other items with bounds are free unless the flag is set. The remaining items keep the ratio
    // on all handles unless it is set.
    bool keepRatio = false;
    double ratio = 0.0;
    if (item.usesFlexyContainer || sourceSize)
    {
        keepRatio = IsCornerHandle(role) && !alternate;
        ratio = w / h;
    }
    else if (boundsMode)
    {
        keepRatio = alternate;
        ratio = std::max(item.naturalWidth, 1.0) / std::max(item.naturalHeight, 1.0);
    }
    else
    {
        keepRatio = !alternate;
        // The ratio is that of the visible part: a 1920 by 1080 source with 240 cropped on the
        // left and on the right gives 1440 / 1080, or about 1.33. Sizes below 1 count as 1 to
        // avoid a zero divisor.
        const double cw = item.naturalWidth - item.startCrop.left - item.startCrop.right;
        const double ch = item.naturalHeight - item.startCrop.top - item.startCrop.bottom;
        ratio = (cw > 1.0 ? cw : 1.0) / (ch > 1.0 ? ch : 1.0);
    }
    const double rawWidth = box.Width();
    const double rawHeight = box.Height();
    // A collapsed or inverted box has no usable ratio and goes straight on to the minimum size.
    if (keepRatio && ratio > 0.0 && std::isfinite(ratio) && rawWidth > 0.0 && rawHeight > 0.0)
    {
        double newWidth = rawWidth;
        double newHeight = rawHeight;
        if (IsCornerHandle(role))
        {
            // At a corner the larger demand wins, so the box reaches at least as far as the drag
            // on both axes. With ratio 2, a raw 300 by 100 becomes 300 by 150, and a raw 200 by
            // 150 becomes 300 by 150.
            if (std::abs(rawWidth / ratio) > std::abs(rawHeight))
            {
                newHeight = rawWidth / ratio;
            }
            else
            {
                newWidth = ratio * rawHeight;
            }
        }
        else if (role == Role::Top || role == Role::Bottom)
        {
            newWidth = ratio * rawHeight;
        }
        else
        {
            newHeight = rawWidth / ratio;
        }
        // The edge opposite the handle stays and the dragged edge is recomputed from the new size.
        if (IsLeftHandle(role))
        {
            box.left = box.right - newWidth;
        }
        else if (IsRightHandle(role))
        {
            box.right = box.left + newWidth;
        }
        else
        {
            // A top or bottom handle has no horizontal side to hold, so the width changes evenly
            // around the start centre. The height does the same for left and right handles below.
            box.left = cx - newWidth / 2;
            box.right = cx + newWidth / 2;
        }
        if (IsTopHandle(role))
        {
            box.top = box.bottom - newHeight;
        }
        else if (IsBottomHandle(role))
        {
            box.bottom = box.top + newHeight;
        }
        else
        {
            box.top = cy - newHeight / 2;
            box.bottom = cy + newHeight / 2;
        }
    }
    // Also catches the negative width of an inverted box. Each axis is raised on its own after the
    // ratio step, so 40 by 20 becomes 40 by 24.
    if (box.Width() < kMinimumBoxSize)
    {
        if (IsLeftHandle(role))
        {
            box.left = box.right - kMinimumBoxSize;
        }
        else
        {
            box.right = box.left + kMinimumBoxSize;
        }
    }
    if (box.Height() < kMinimumBoxSize)
    {
        if (IsTopHandle(role))
        {
            box.top = box.bottom - kMinimumBoxSize;
        }
        else
        {
            box.bottom = box.top + kMinimumBoxSize;
        }
    }
    // The box turns about its own centre, and resizing has moved that centre. The opposite point
    // would therefore drift on a rotated item even though its unrotated edge stayed put. Shifting
    // by the difference puts it back where it was at the start.
    const PointD moved = Anchor(role, box, start.rotation_degrees);
    Shift(box, fixed.x - moved.x, fixed.y - moved.y);

    ResizeResult result{start, working};
    const PointD point = AlignmentPoint(box.left, box.top, box.Width(), box.Height(), item.alignment);
    result.transform.x = point.x;
    result.transform.y = point.y;
    if (boundsMode)
    {
        // With bounds, only the bounds take the new size; the scale keeps its start value.
        result.bounds.width = box.Width();
        result.bounds.height = box.Height();
    }
    else
    {
        // Without bounds, the scale fields carry the box size in pixels, and their sign carries
        // the mirroring. Copying the start sign keeps a mirrored item mirrored.
        result.transform.scale_x = std::copysign(box.Width(), start.scale_x);
        result.transform.scale_y = std::copysign(box.Height(), start.scale_y);
    }
    return result;
}

std::optional<SceneEditSnapReferenceBounds> ResizedBounds(const SceneEditTransactionItem& item, Role role,
                                                          PointD delta, std::uint32_t flags) noexcept
{
    // A trial resize that leaves the item untouched. Snapping calls it with several deltas to see
    // where the edges would land.
    const ResizeResult resized = ComputeResize(item, role, delta, flags);
    return CurrentBounds(resized.transform, resized.bounds, item.alignment);
}

// One axis of a crop drag: the new dragged and opposite crops.
void CropAxis(double& dragged, double& opposite, double amount, double natural, bool symmetric) noexcept
{
    if (symmetric)
    {
        double grow = RoundHalfAway(amount);
        // Both crops change by the same amount, so the smaller one limits how far they can open
        // and the visible rest limits how far they can close. With natural size 100 and crops 10
        // and 30, the change lies between -10 and 29; at 29 the crops are 39 and 59, leaving 2.
        const double lower = std::ceil(-std::min(opposite, dragged));
        const double upper = std::max(std::floor((natural - dragged - opposite - kMinimumVisibleSource) / 2), 0.0);
        if (grow < lower)
        {
            grow = lower;
        }
        else if (grow > upper)
        {
            grow = upper;
        }
        dragged += grow;
        opposite += grow;
        return;
    }
    // A positive amount crops more and a negative one uncovers. With natural size 100 and an
    // opposite crop of 30, the dragged crop stays between 0 and 68.
    dragged = std::clamp(dragged + RoundHalfAway(amount), 0.0,
                         std::max(natural - opposite - kMinimumVisibleSource, 0.0));
}

// The display scale per axis: canvas pixels per visible source pixel.
PointD DisplayScale(const SceneEditTransactionItem& item, double visibleWidth, double visibleHeight) noexcept
{
    constexpr double kSmallestScale = 0.000001;
    const DomainTransform& start = item.startTransform;
    // Without usable bounds, the size held in the scale fields is divided by the visible source
    // size. Magnitudes below 1 count as 1.
    PointD scale{std::max(std::abs(start.scale_x), 1.0) / visibleWidth,
                 std::max(std::abs(start.scale_y), 1.0) / visibleHeight};
    const DomainBounds& bounds = item.startBounds;
    if (HasPositiveBounds(bounds) && bounds.type >= 1 && bounds.type <= 7)
    {
        const double rx = std::max(bounds.width, 1.0) / visibleWidth;
        const double ry = std::max(bounds.height, 1.0) / visibleHeight;
        // Each type fits the content into the bounds in its own way. For 400 by 400 bounds and a
        // visible 200 by 100, the two quotients are 2 and 4: type 1 uses both, type 2 uses 2,
        // types 3 and 7 use 4, type 4 follows the width and type 5 the height. Type 6 is like type
        // 2 but does not enlarge, so it gives 1.
        switch (bounds.type)
        {
        case 1:
            scale = {rx, ry};
            break;
        case 2:
            scale.x = scale.y = std::min(rx, ry);
            break;
        case 4:
            scale.x = scale.y = rx;
            break;
        case 5:
            scale.x = scale.y = ry;
            break;
        case 6:
            scale.x = scale.y = std::min({rx, ry, 1.0});
            break;
        default: // 3 and 7
            scale.x = scale.y = std::max(rx, ry);
            break;
        }
    }
    // ApplyCropDrag divides by these values, so neither may be zero.
    return {std::max(scale.x, kSmallestScale), std::max(scale.y, kSmallestScale)};
}

} // namespace

PointD ResizeAnchorWorld(SceneEditTransformDragRole role, double left, double top, double right, double bottom,
                         double rotationDegrees) noexcept
{
    const double cx = left + (right - left) / 2;
    const double cy = top + (bottom - top) / 2;
    PointD anchor{cx, cy};
    // Each axis takes the side opposite the handle: Right gives the middle of the left edge,
    // TopLeft the bottom right corner. Rotate keeps the centre.
    if (role != Role::Rotate)
    {
        anchor.x = IsLeftHandle(role) ? right : IsRightHandle(role) ? left : cx;
        anchor.y = IsTopHandle(role) ? bottom : IsBottomHandle(role) ? top : cy;
    }
    if (HasRotation(rotationDegrees))
    {
        anchor = Rotate(anchor.x, anchor.y, cx, cy, rotationDegrees);
    }
    return anchor;
}

void ApplyTransactionRect(SceneEditTransactionItem& item, const ItemRect& rect, const DomainTransform& transform,
                          bool useBounds) noexcept
{
    // The given transform supplies the rotation and the mirror signs, while the rectangle supplies
    // position and size. The crop is not touched.
    item.currentTransform = transform;
    const PointD point = AlignmentPoint(rect.x, rect.y, rect.width, rect.height, item.alignment);
    item.currentTransform.x = point.x;
    item.currentTransform.y = point.y;
    item.currentBounds = item.startBounds;
    if (useBounds)
    {
        item.currentBounds.width = rect.width;
        item.currentBounds.height = rect.height;
    }
    else
    {
        item.currentTransform.scale_x = std::copysign(rect.width, transform.scale_x);
        item.currentTransform.scale_y = std::copysign(rect.height, transform.scale_y);
    }
}

void ApplyRotationDrag(SceneEditTransactionItem& item, PointD start, PointD current, std::uint32_t flags) noexcept
{
    const DomainTransform& from = item.startTransform;
    const PointD size = BoxSize(item.startBounds, from);
    const PointD corner = TopLeft(from.x, from.y, size.x, size.y, item.alignment);
    const PointD pivot{corner.x + size.x / 2, corner.y + size.y / 2};
    // The angle swept by the pointer around the box centre is added to the start rotation.
    // std::atan2 jumps where a half turn is crossed: going from 179 to -179 degrees gives -358,
    // which NormalizeAngle later turns into the true 2.
    const double free = (std::atan2(current.y - pivot.y, current.x - pivot.x) -
                         std::atan2(start.y - pivot.y, start.x - pivot.x)) /
                            kRadiansPerDegree +
                        from.rotation_degrees;
    double result = 0.0;
    if ((flags & kTransformDragAlternate) != 0)
    {
        // Steps of 15 degrees: 22.4 becomes 15 and 22.5 becomes 30. This flag is tested first, so
        // it wins when the no-snap flag is set as well.
        result = NormalizeAngle(RoundHalfAway(free / 15.0) * 15.0);
    }
    else if ((flags & kTransformDragNoSnap) != 0)
    {
        result = NormalizeAngle(free);
    }
    else
    {
        // Magnetic angles: first towards the start angle, else towards a multiple of 45.
        const double normalizedFree = NormalizeAngle(free);
        const double normalizedStart = NormalizeAngle(from.rotation_degrees);
        double candidate =
            AngularDistance(normalizedFree, normalizedStart) <= kMagneticAngleDegrees ? normalizedStart : free;
        // True when the start angle did not pull the angle away, or when the two agree already.
        // From a start of 20, a free 23 returns to 20 and skips this step, while a free 43 goes on
        // to 45.
        if (AngularDistance(candidate, normalizedFree) <= kRotationEpsilon)
        {
            // Close to a full turn the nearest multiple is 360, for example for 358.
            // AngularDistance sees 2 degrees and the final normalizing makes it 0.
            const double nearest = std::round(normalizedFree / 45.0) * 45.0;
            if (AngularDistance(nearest, normalizedFree) <= kMagneticAngleDegrees)
            {
                candidate = nearest;
            }
        }
        result = NormalizeAngle(candidate);
    }
    // Position, size and crop go back to their start values, because the turn is about the centre
    // and changes only the angle.
    item.currentTransform = from;
    item.currentTransform.rotation_degrees = result;
    item.currentCrop = item.startCrop;
    item.currentBounds = item.startBounds;
}

void ApplyResizeDrag(SceneEditTransactionItem& item, SceneEditTransformDragRole role, PointD delta,
                     std::uint32_t flags) noexcept
{
    const ResizeResult resized = ComputeResize(item, role, delta, flags);
    item.currentTransform = resized.transform;
    item.currentBounds = resized.bounds;
    item.currentCrop = item.startCrop;
}

void ApplyCropDrag(SceneEditTransactionItem& item, SceneEditTransformDragRole role, PointD delta,
                   bool symmetric) noexcept
{
    const DomainTransform& start = item.startTransform;
    const bool boundsMode = HasPositiveBounds(item.startBounds);
    const PointD size = BoxSize(item.startBounds, start);
    const Box startBox = BoxAt(TopLeft(start.x, start.y, size.x, size.y, item.alignment), size);
    const DomainCrop& from = item.startCrop;
    // At least one source pixel counts as visible, since DisplayScale divides by these sizes.
    const double visibleWidth = std::max(item.naturalWidth - from.left - from.right, 1.0);
    const double visibleHeight = std::max(item.naturalHeight - from.top - from.bottom, 1.0);
    const PointD scale = DisplayScale(item, visibleWidth, visibleHeight);

    DomainCrop crop = from;
    if (IsLeftHandle(role) || IsRightHandle(role))
    {
        // A mirrored item shows its right crop on the left.
        const bool dragLeft = IsLeftHandle(role) != (start.scale_x < 0.0);
        double& dragged = dragLeft ? crop.left : crop.right;
        double& opposite = dragLeft ? crop.right : crop.left;
        // Converts canvas pixels to source pixels, with inward movement positive. At scale 2,
        // moving the left handle 50 to the right, or the right handle 50 to the left, crops 25
        // more.
        const double amount = IsLeftHandle(role) ? delta.x / scale.x : -delta.x / scale.x;
        CropAxis(dragged, opposite, amount, item.naturalWidth, symmetric);
    }
    if (IsTopHandle(role) || IsBottomHandle(role))
    {
        const bool dragTop = IsTopHandle(role) != (start.scale_y < 0.0);
        double& dragged = dragTop ? crop.top : crop.bottom;
        double& opposite = dragTop ? crop.bottom : crop.top;
        const double amount = IsTopHandle(role) ? delta.y / scale.y : -delta.y / scale.y;
        CropAxis(dragged, opposite, amount, item.naturalHeight, symmetric);
    }
    item.currentTransform = start;
    item.currentBounds = item.startBounds;
    item.currentCrop = crop;
    if (boundsMode)
    {
        // The box keeps its size and fits its content again.
        return;
    }
    // The box shrinks or grows with the visible part at an unchanged scale, so the remaining
    // picture does not stretch.
    const double newWidth = scale.x * std::max(item.naturalWidth - crop.left - crop.right, 1.0);
    const double newHeight = scale.y * std::max(item.naturalHeight - crop.top - crop.bottom, 1.0);
    Box box;
    if (symmetric)
    {
        // Both sides change alike, so the centre stays where it was and rotation needs no
        // correction.
        box.left = startBox.left + (size.x - newWidth) / 2;
        box.top = startBox.top + (size.y - newHeight) / 2;
        box.right = box.left + newWidth;
        box.bottom = box.top + newHeight;
    }
    else
    {
        // The edge opposite the handle stays; the shift below then corrects for the rotation about
        // the new centre, as in ComputeResize.
        box.left = IsLeftHandle(role) ? startBox.right - newWidth : startBox.left;
        box.top = IsTopHandle(role) ? startBox.bottom - newHeight : startBox.top;
        box.right = box.left + newWidth;
        box.bottom = box.top + newHeight;
        const PointD before = Anchor(role, startBox, start.rotation_degrees);
        const PointD after = Anchor(role, box, start.rotation_degrees);
        Shift(box, before.x - after.x, before.y - after.y);
    }
    const PointD point = AlignmentPoint(box.left, box.top, newWidth, newHeight, item.alignment);
    item.currentTransform.x = point.x;
    item.currentTransform.y = point.y;
    item.currentTransform.scale_x = std::copysign(newWidth, start.scale_x);
    item.currentTransform.scale_y = std::copysign(newHeight, start.scale_y);
}

PointD ApplyTransformDragEdgeSnapping(const SceneEditSnapContext& snapContext, const SceneEditTransactionItem& item,
                                      SceneEditTransformDragRole role, PointD delta, std::uint32_t flags,
                                      const SceneEditSnapConfig& snapConfig) noexcept
{
    // Returns the delta as it came for rotation, for crops and when snapping is off. Writing the
    // layout tests as negated comparisons also rejects NaN.
    if (!snapConfig.enabled || role == Role::Rotate || (flags & (kTransformDragCrop | kTransformDragNoSnap)) != 0 ||
        !(snapContext.layoutWidth > 0.0) || !(snapContext.layoutHeight > 0.0))
    {
        return delta;
    }
    // Snapping measures the edges of the resized box rather than the pointer, because the ratio
    // and the minimum size decide where the edges really land.
    const auto b0 = ResizedBounds(item, role, delta, flags);
    if (!b0)
    {
        return delta;
    }
    // Only edges the handle moves may snap: a side handle works on one axis and a corner on both.
    const bool horizontalEdge = IsLeftHandle(role) || IsRightHandle(role);
    const bool verticalEdge = IsTopHandle(role) || IsBottomHandle(role);
    const auto edgeX = [&](const SceneEditSnapReferenceBounds& bounds) {
        return IsLeftHandle(role) ? bounds.minX : bounds.maxX;
    };
    const auto edgeY = [&](const SceneEditSnapReferenceBounds& bounds) {
        return IsTopHandle(role) ? bounds.minY : bounds.maxY;
    };
    const double offsetX = horizontalEdge ? ChooseEdgeSnapOffset(edgeX(*b0), snapContext.layoutWidth,
                                                                 snapContext.references, snapConfig, true)
                                          : 0.0;
    const double offsetY = verticalEdge ? ChooseEdgeSnapOffset(edgeY(*b0), snapContext.layoutHeight,
                                                               snapContext.references, snapConfig, false)
                                        : 0.0;
    if (std::abs(offsetX) <= kEpsilon && std::abs(offsetY) <= kEpsilon)
    {
        return delta;
    }
    // std::fmod keeps the sign, so angles just short of a full turn in either direction count as
    // unrotated too.
    const double turns = std::fmod(item.startTransform.rotation_degrees, 360.0);
    if (std::abs(turns) <= kRotationEpsilon || std::abs(turns) >= 360.0 - kRotationEpsilon)
    {
        // The item's axes are the canvas axes.
        if (horizontalEdge)
        {
            delta.x += offsetX;
        }
        if (verticalEdge)
        {
            delta.y += offsetY;
        }
        return delta;
    }
    // How the moving edges answer one pixel of delta along each of the item's axes.
    const auto b1 = ResizedBounds(item, role, {delta.x + 1.0, delta.y}, flags);
    const auto b2 = ResizedBounds(item, role, {delta.x, delta.y + 1.0}, flags);
    double ex = 0.0;
    double ey = 0.0;
    double fx = 0.0;
    double fy = 0.0;
    if (b1)
    {
        ex = horizontalEdge ? edgeX(*b1) - edgeX(*b0) : 0.0;
        ey = verticalEdge ? edgeY(*b1) - edgeY(*b0) : 0.0;
    }
    if (b2)
    {
        fx = horizontalEdge ? edgeX(*b2) - edgeX(*b0) : 0.0;
        fy = verticalEdge ? edgeY(*b2) - edgeY(*b0) : 0.0;
    }
    double cx = 0.0;
    double cy = 0.0;
    // Takes an offset through whichever axis the edge answers more strongly.
    const auto through = [&](double offset, double alongX, double alongY) {
        // The offset is divided by the edge's movement per pixel: 3 pixels at a response of 0.5
        // need 6 pixels of delta. Equal responses go through x, and an edge that answers neither
        // axis adds nothing.
        if (std::abs(alongX) > kEpsilon && std::abs(alongX) >= std::abs(alongY))
        {
            cx += offset / alongX;
        }
        else if (std::abs(alongY) > kEpsilon)
        {
            cy += offset / alongY;
        }
    };
    if (horizontalEdge && verticalEdge)
    {
        // Solves ex * cx + fx * cy = offsetX together with ey * cx + fy * cy = offsetY. With ex =
        // 1, fx = 1, ey = -1, fy = 1 and offsets 4 and 2, det is 2, cx is 1 and cy is 3, which
        // moves the edges by exactly 4 and 2.
        const double det = ex * fy - ey * fx;
        if (std::abs(det) > kEpsilon)
        {
            cx = (fy * offsetX - fx * offsetY) / det;
            cy = (ex * offsetY - ey * offsetX) / det;
        }
        else
        {
            // A kept ratio can leave one delta axis without effect, which makes det zero. No
            // single solution exists then, so each offset goes through its stronger axis.
            through(offsetX, ex, fx);
            through(offsetY, ey, fy);
        }
    }
    else if (horizontalEdge)
    {
        through(offsetX, ex, fx);
    }
    else
    {
        through(offsetY, ey, fy);
    }
    // A correction that is too large or not finite is dropped, not cut to the limit, and the other
    // axis may still snap.
    if (std::isfinite(cx) && std::abs(cx) <= kLargestSnapCorrection)
    {
        delta.x += cx;
    }
    if (std::isfinite(cy) && std::abs(cy) <= kLargestSnapCorrection)
    {
        delta.y += cy;
    }
    return delta;
}

CoreResult UpdateSourceDimensionsPreview(SceneEditTransactionItem& item, SceneEditTransformDragRole role)
{
    // Cleared before any check, so a failure leaves no settings that PrepareTransformDragCommit
    // could pass on.
    item.sourceSettingsPreview.clear();
    // The source is present just for an item in source size mode; for others the resize from
    // ApplyResizeDrag stands.
    if (!item.sourceDefinition)
    {
        return CoreOk();
    }
    const auto dimensions = SourceDimensions::Read(*item.sourceDefinition);
    if (!dimensions)
    {
        return Fail(CoreErrorCode::InvalidState, L"quickSource.size.unavailable");
    }
    const DomainCrop& crop = item.startCrop;
    const PointD a = BoxSize(item.startBounds, item.startTransform);
    const PointD b = BoxSize(item.currentBounds, item.currentTransform);
    const double cropX = crop.left + crop.right;
    const double cropY = crop.top + crop.bottom;
    // Scales the visible part by the growth of the box and adds the crop back. For a source 500
    // wide with 100 cropped in all, a box going from 400 to 600 gives 600 * 400 / 400 + 100 = 700.
    double width = b.x * (dimensions->width - cropX) / a.x + cropX;
    double height = b.y * (dimensions->height - cropY) / a.y + cropY;
    // A start box of zero size would divide by zero; the result is refused before it can reach the
    // settings.
    if (!std::isfinite(width) || !std::isfinite(height))
    {
        return Fail(CoreErrorCode::InvalidState, L"quickSource.size.unavailable.SceneEditSession1");
    }
    const auto limit = [&](double value) {
        value = value < dimensions->minimum ? dimensions->minimum : std::min(value, dimensions->maximum);
        return dimensions->wholePixels ? RoundHalfAway(value) : value;
    };
    width = limit(width);
    height = limit(height);
    // The limits may have made the source smaller than the drag asked for, so the crop is checked
    // against the final size. Some of the source must stay visible.
    if (item.currentCrop.left + item.currentCrop.right >= width ||
        item.currentCrop.top + item.currentCrop.bottom >= height)
    {
        return Fail(CoreErrorCode::InvalidState, L"quickSource.size.crop");
    }
    // Starts from the full settings, so that values other than the dimensions are carried over.
    item.sourceSettingsPreview = item.sourceDefinition->settings;
    SourceDimensions::Apply(*dimensions, width, height, item.sourceSettingsPreview);

    // The item keeps its start scale, with the handle's anchor where it was at the start.
    const double rotation = item.startTransform.rotation_degrees;
    // The inverse of the calculation above, from the limited and rounded dimensions, so the box
    // matches the size the source will have. If 700 was limited to 650 in that example, the box
    // becomes 550 wide instead of 600.
    const PointD size{(width - cropX) * a.x / (dimensions->width - cropX),
                      (height - cropY) * a.y / (dimensions->height - cropY)};
    const DomainTransform& start = item.startTransform;
    const Box startBox = BoxAt(TopLeft(start.x, start.y, a.x, a.y, item.alignment), a);
    const DomainTransform& current = item.currentTransform;
    Box box = BoxAt(TopLeft(current.x, current.y, b.x, b.y, item.alignment), size);
    // The limits may have changed the size since the resize placed the box, so the anchor is
    // matched again.
    const PointD before = Anchor(role, startBox, rotation);
    const PointD after = Anchor(role, box, rotation);
    Shift(box, before.x - after.x, before.y - after.y);
    ApplyTransactionRect(item, {box.left, box.top, size.x, size.y}, start, HasPositiveBounds(item.startBounds));
    return CoreOk();
}

} // namespace SceneEdit

using namespace SceneEdit;
using namespace SceneEdit::Detail;

CoreResult SceneEditSession::BeginTransformDrag(const DomainSnapshot& snapshot, std::wstring_view sceneNameOrId,
                                                std::wstring_view layoutId, std::wstring_view itemId,
                                                SceneEditTransformDragRole role, double startX, double startY,
                                                const SceneEditSnapConfig& snapConfig,
                                                const std::vector<SceneEditItemExtent>& extents)
{
    // The arguments and the snapshot are checked before the lock is taken and before state_
    // changes, so a refused begin leaves the session as it was.
    if (sceneNameOrId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.8b5a05fbd9747ab3");
    }
    if (itemId.empty())
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.9586f089bf5b07a7");
    }
    const auto roleValue = static_cast<std::int32_t>(role);
    // Relies on Rotate being the first role and BottomRight the last.
    if (roleValue < static_cast<std::int32_t>(SceneEditTransformDragRole::Rotate) ||
        roleValue > static_cast<std::int32_t>(SceneEditTransformDragRole::BottomRight))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.604b98e26bbbba32");
    }
    if (!std::isfinite(startX) || !std::isfinite(startY))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.0a22606aa921c490");
    }
    const SceneRecord* scene = FindScene(snapshot, sceneNameOrId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.936c0193be14fecd", sceneNameOrId);
    }
    const LayoutRecord* layout = FindLayout(snapshot, layoutId);
    // A layout of another collection is treated as not found, because the item's state is looked
    // up through it.
    if (layout == nullptr || layout->collection_id != scene->collection_id)
    {
        return Fail(CoreErrorCode::NotFound, L"native.71146d006102c21d", layoutId);
    }
    const SceneItemRecord* item = FindSceneItem(snapshot, scene->id, itemId);
    if (item == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.0deaccc3dece747d", itemId);
    }
    if (IsDrawSourceItem(snapshot, *item))
    {
        return Fail(CoreErrorCode::InvalidState, L"native.SceneEditSession.e831cf2a3b5e", itemId);
    }
    const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, layout->id, itemId);
    if (layoutState == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.5408ff54fc5dafc4", itemId);
    }
    const bool locked = SourceGroups::IsEffectivelyLocked(snapshot, *layoutState);
    if (locked)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.cc35c753be71f466", itemId);
    }

    std::lock_guard lock(mutex_);
    // Tested under the lock and before the first write: a second gesture would overwrite the start
    // state of the one in progress.
    if (GestureActiveLocked())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.8afe5b2b46ac93c5");
    }
    // Must be read before the scene and layout ids are overwritten, or an item selected in another
    // scene or layout could pass as already selected.
    const bool alreadySelected =
        state_.sceneId == scene->id && state_.layoutId == layout->id && ContainsId(state_.selectedItemIds, itemId);
    state_.sceneId = scene->id;
    state_.layoutId = layout->id;
    // Grabbing an item of the current selection keeps the whole selection. Any other item becomes
    // the sole one, and source size mode ends.
    if (!alreadySelected)
    {
        state_.selectedItemIds.assign(1, std::wstring(itemId));
        state_.sourceSizeItemId.clear();
    }
    state_.transformDragActive = true;
    state_.transformDragRole = role;
    state_.transformDragStart = {startX, startY};
    state_.transformDragCurrent = {startX, startY};
    state_.transformDragFlags = 0;
    state_.transactionItems.clear();

    const SceneGeometry geometry =
        ComputeSceneGeometry(snapshot, *layout, *item, *layoutState, extents, sourceSizeProvider_);
    SceneEditTransactionItem entry;
    entry.itemId = item->id;
    // Kept beside the resolved start transform, which can differ from what the layout stores. The
    // commit of a rotation needs the stored scale.
    entry.layoutTransform = TransformOf(*layoutState);
    entry.startTransform = geometry.resolved;
    entry.currentTransform = geometry.resolved;
    entry.startCrop = layoutState->crop;
    entry.currentCrop = layoutState->crop;
    entry.alignment = static_cast<std::uint32_t>(layoutState->alignment);
    entry.startBounds = geometry.state.bounds;
    entry.currentBounds = geometry.state.bounds;
    entry.naturalWidth = geometry.natural.x;
    entry.naturalHeight = geometry.natural.y;
    entry.locked = locked;
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item->source_id);
    entry.usesFlexyContainer = source != nullptr && SourceGroups::UsesFlexyContainer(snapshot, *source);
    // Copies the source just when this item is in source size mode. Its presence switches the
    // resize to changing the source's dimensions, and the commit compares the copy with the live
    // source.
    if (source != nullptr && state_.sourceSizeItemId == itemId)
    {
        if (const auto dimensions = SourceDimensions::Read(*source))
        {
            entry.sourceDefinition = *source;
            if (role != SceneEditTransformDragRole::Rotate)
            {
                // The current dimensions in their canonical kind.
                entry.sourceSettingsPreview = source->settings;
                SourceDimensions::Apply(*dimensions, dimensions->width, dimensions->height,
                                        entry.sourceSettingsPreview);
            }
        }
    }
    state_.transactionItems.push_back(std::move(entry));
    // Built once per drag, after the selection has been set in state_, which it reads. Later
    // updates measure against these same targets.
    snapContext_ = BuildSnapContext(snapshot, *scene, state_, extents, sourceSizeProvider_);
    snapConfig_ = snapConfig;
    BumpRevisionLocked();
    return CoreOk();
}

CoreResult SceneEditSession::UpdateTransformDrag(double x, double y, std::uint32_t flags)
{
    std::lock_guard lock(mutex_);
    if (!state_.transformDragActive)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.376fe18950353d5b");
    }
    constexpr std::uint32_t kAllFlags =
        kTransformDragCrop | kTransformDragAlternate | kTransformDragNoSnap | kTransformDragSymmetricCrop;
    // The symmetric flag has a meaning for crops alone and is refused without the crop flag.
    if (flags > kAllFlags || ((flags & kTransformDragSymmetricCrop) != 0 && (flags & kTransformDragCrop) == 0))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.cdb0292272dc707a");
    }
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        return Fail(CoreErrorCode::InvalidArgument, L"native.7fd945b092f2e4fa");
    }
    if (state_.transactionItems.empty())
    {
        return Fail(CoreErrorCode::InvalidState, L"native.f2e82a132239cac2");
    }
    state_.transformDragCurrent = {x, y};
    state_.transformDragFlags = flags;
    SceneEditTransactionItem& item = state_.transactionItems.front();
    // Each update starts over from the start state, so the result depends on the current pointer
    // position and flags, not on the path taken. Returning the pointer to its start undoes the
    // drag, apart from snapping.
    item.currentTransform = item.startTransform;
    item.currentCrop = item.startCrop;
    item.currentBounds = item.startBounds;
    item.sourceSettingsPreview.clear();

    const SceneEditTransformDragRole role = state_.transformDragRole;
    if (role == SceneEditTransformDragRole::Rotate)
    {
        ApplyRotationDrag(item, state_.transformDragStart, {x, y}, flags);
    }
    else
    {
        PointD delta{x - state_.transformDragStart.x, y - state_.transformDragStart.y};
        const double rotation = item.startTransform.rotation_degrees;
        if (HasRotation(rotation))
        {
            // Into the item's own axes.
            const double radians = rotation * kRadiansPerDegree;
            const double c = std::cos(radians);
            const double s = std::sin(radians);
            // Turns the canvas movement back by the item's rotation. At 90 degrees, moving the
            // pointer by (0, 10) becomes (10, 0), a movement along the item's own x axis.
            delta = {c * delta.x + s * delta.y, -s * delta.x + c * delta.y};
        }
        SceneEditSnapConfig config = snapConfig_;
        if ((flags & kTransformDragNoSnap) != 0)
        {
            config.enabled = false;
        }
        // Snapping comes before the resize and works on the delta, so ratio, minimum size and
        // anchor also hold for the snapped result.
        delta = ApplyTransformDragEdgeSnapping(snapContext_, item, role, delta, flags, config);
        if ((flags & kTransformDragCrop) != 0)
        {
            ApplyCropDrag(item, role, delta, (flags & kTransformDragSymmetricCrop) != 0);
        }
        else
        {
            ApplyResizeDrag(item, role, delta, flags);
            // Runs after ApplyResizeDrag because it reads the resized box from the item. On
            // failure the settings preview is empty, and a commit of this resize is refused until
            // a later update succeeds.
            if (CoreResult result = UpdateSourceDimensionsPreview(item, role); result.Failed())
            {
                return result;
            }
        }
    }
    BumpRevisionLocked();
    return CoreOk();
}

CoreResult SceneEditSession::PrepareTransformDragCommit(const DomainSnapshot& snapshot, std::wstring& sceneId,
                                                        std::vector<SceneEditTransformCropUpdate>& updates) const
{
    std::lock_guard lock(mutex_);
    updates.clear();
    if (!state_.transformDragActive)
    {
        return Fail(CoreErrorCode::InvalidState, L"native.0107d9d3b33d2d05");
    }
    // Looked up again by id, because the workspace may have changed since the drag began. The drag
    // stays active whatever the result here, so the caller must still finish or cancel it.
    const SceneRecord* scene = FindScene(snapshot, state_.sceneId);
    if (scene == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.9da6741251bcbf23", state_.sceneId);
    }
    const LayoutRecord* layout = FindSceneLayout(snapshot, *scene, state_.layoutId);
    if (layout == nullptr)
    {
        return Fail(CoreErrorCode::NotFound, L"native.989c5b5f4726651b", state_.layoutId);
    }
    // Gathered separately and moved out at the end, so a failure on a later item does not hand
    // over a partial list.
    std::vector<SceneEditTransformCropUpdate> built;
    for (const SceneEditTransactionItem& entry : state_.transactionItems)
    {
        const SceneItemRecord* item = FindSceneItem(snapshot, scene->id, entry.itemId);
        if (item == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.8bb42c33bebf77c0", entry.itemId);
        }
        const SceneItemLayoutStateRecord* layoutState = FindSceneItemLayoutState(snapshot, layout->id, entry.itemId);
        if (layoutState == nullptr)
        {
            return Fail(CoreErrorCode::NotFound, L"native.dc0653fd37779e14", entry.itemId);
        }
        // The item may have been locked during the drag, so the check from the beginning is
        // repeated on the given snapshot.
        if (SourceGroups::IsEffectivelyLocked(snapshot, *layoutState))
        {
            return Fail(CoreErrorCode::InvalidState, L"native.8d235957e60015eb", entry.itemId);
        }
        // A copy of the current record takes the dragged values and is then converted to the
        // parent's geometry, the form in which the layout state is saved.
        SceneItemLayoutStateRecord geometry = *layoutState;
        WriteTransform(geometry, entry.currentTransform);
        geometry.crop = entry.currentCrop;
        geometry.bounds = entry.currentBounds;
        geometry = SourceGroups::ToParentGeometry(snapshot, std::move(geometry), entry.naturalWidth,
                                                  entry.naturalHeight, sourceSizeProvider_);
        SceneEditTransformCropUpdate update;
        update.layoutId = state_.layoutId;
        update.itemId = entry.itemId;
        update.transform = TransformOf(geometry);
        const bool rotate = state_.transformDragRole == SceneEditTransformDragRole::Rotate;
        if (rotate)
        {
            // Only a rotation leaves a natural size natural.
            if (std::abs(entry.layoutTransform.scale_x) <= 1.0)
            {
                update.transform.scale_x = entry.layoutTransform.scale_x;
            }
            if (std::abs(entry.layoutTransform.scale_y) <= 1.0)
            {
                update.transform.scale_y = entry.layoutTransform.scale_y;
            }
        }
        update.crop = entry.currentCrop;
        update.alignment = static_cast<std::int32_t>(entry.alignment);
        update.bounds = geometry.bounds;
        // Source settings go along with a resize alone; a rotation or a crop leaves the source's
        // dimensions as they are.
        if (entry.sourceDefinition && !rotate && (state_.transformDragFlags & kTransformDragCrop) == 0)
        {
            const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, item->source_id);
            // The new settings were derived from the copy taken at the beginning. If the source
            // has changed since then, saving them would undo that change, so the commit is
            // refused.
            if (source == nullptr || source->id != entry.sourceDefinition->id ||
                source->settings != entry.sourceDefinition->settings)
            {
                return Fail(CoreErrorCode::InvalidState, L"quickSource.size.stale");
            }
            if (entry.sourceSettingsPreview.empty())
            {
                return Fail(CoreErrorCode::InvalidState, L"quickSource.size.unavailable.SceneEditSession3");
            }
            // The old settings travel with the new ones, so the update also says which state it
            // was computed from.
            update.expectedSourceSettings = source->settings;
            update.sourceSettings = entry.sourceSettingsPreview;
        }
        built.push_back(std::move(update));
    }
    updates = std::move(built);
    sceneId = scene->id;
    return CoreOk();
}

void SceneEditSession::FinishTransformDragCommit()
{
    // Belongs after the caller has saved the prepared updates, because it discards the drag they
    // were built from.
    std::lock_guard lock(mutex_);
    EndTransformDragLocked();
    BumpRevisionLocked();
}

CoreResult SceneEditSession::CancelTransformDrag()
{
    std::lock_guard lock(mutex_);
    // Without a drag this succeeds and leaves the revision alone. There is nothing to restore in
    // the workspace, since a drag changes just the session's own state.
    if (state_.transformDragActive)
    {
        EndTransformDragLocked();
        BumpRevisionLocked();
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
