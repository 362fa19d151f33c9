/*
 * Computes where an item is, how large it is and how opaque it is at a moment of a move
 * transition. An item present on one side only first gets an edge state, a copy placed where it
 * comes from or goes to, and is then interpolated between that state and its own. Progress passes
 * through the delay, then the easing, and only then drives position, size and opacity. Item
 * positions are top left corners and the scales serve as sizes in canvas units. The visibility
 * function wraps plain numbers in a temporary scene and item to reuse the same path.
 */
#include "MoveItemInterpolation.h"

#include "MoveTransitionEasing.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Graphics::Composition
{

namespace
{

// NaN and both infinities give 0, so even positive infinity counts as the start and not the end.
double Clamp01OrZero(double value) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

double Lerp(double a, double b, double p) noexcept
{
    return a + (b - a) * p;
}

// Settings values are compared with these numbers. A value outside the list moves with easing at
// full opacity.
enum MoveTransitionType : std::uint32_t
{
    TypeNone = 0,
    TypeCut = 1,
    TypeFade = 2,
};

// The item at the canvas edge (or point) it arrives from or leaves to.
SceneRenderItem EdgeState(const SceneRenderItem& item, const SceneRenderScene& scene, std::uint32_t position,
                          double zoomPercent, double customX, double customY)
{
    SceneRenderItem edge = item;
    // Returns before the zoom is read, so this position keeps the item's size as well as its
    // place.
    if (position == PositionNone)
    {
        return edge;
    }
    // Percent to factor, limited to 0..10: 150 gives 1.5, and a negative or non-finite value gives
    // 0.
    const double zoom = !std::isfinite(zoomPercent) || zoomPercent < 0.0 ? 0.0
                        : zoomPercent > 1000.0                          ? 10.0
                                                                        : zoomPercent / 100.0;
    // Positions are worked out for the centre, so that the zoomed size can be placed around it and
    // turned back into a corner at the end.
    const double cx = item.x + item.horizontalScale / 2.0;
    const double cy = item.y + item.verticalScale / 2.0;
    const double sw = std::max(zoom * item.horizontalScale, 0.0);
    const double sh = std::max(zoom * item.verticalScale, 0.0);
    const double w = scene.width == 0 ? 1.0 : static_cast<double>(scene.width);
    const double h = scene.height == 0 ? 1.0 : static_cast<double>(scene.height);
    double px = cx;
    double py = cy;
    switch (position)
    {
    case PositionCenter: px = w / 2.0; py = h / 2.0; break;
    case PositionAwayFromCenter:
    {
        double vx = cx - w / 2.0;
        double vy = cy - h / 2.0;
        double length = std::sqrt(vx * vx + vy * vy);
        // An item in the middle of the canvas has no direction of its own, and dividing by its
        // length would fail. It leaves towards the top left; the length is the square root of 2,
        // matching the vector -1, -1.
        if (length < 0.001)
        {
            vx = -1.0;
            vy = -1.0;
            length = 1.4142135623730951;
        }
        // The canvas diagonal plus the longer side carries the item clear of the canvas in any
        // direction. For a 200 x 100 item on 1920 x 1080 this is about 2203 + 200 = 2403.
        const double distance = std::max(sw, sh) + std::sqrt(w * w + h * h);
        px = cx + distance * vx / length;
        py = cy + distance * vy / length;
        break;
    }
    // The centre lies half the item's size outside, so the item just touches the canvas from
    // beyond it. At the right edge of a 1920 canvas, a width of 200 gives px = 2020 and x = 1920.
    case PositionTopLeft: px = -sw / 2.0; py = -sh / 2.0; break;
    case PositionTopCenter: px = w / 2.0; py = -sh / 2.0; break;
    case PositionTopRight: px = w + sw / 2.0; py = -sh / 2.0; break;
    case PositionCenterRight: px = w + sw / 2.0; py = h / 2.0; break;
    case PositionBottomRight: px = w + sw / 2.0; py = h + sh / 2.0; break;
    case PositionBottomCenter: px = w / 2.0; py = h + sh / 2.0; break;
    case PositionBottomLeft: px = -sw / 2.0; py = h + sh / 2.0; break;
    case PositionCenterLeft: px = -sw / 2.0; py = h / 2.0; break;
    // These four keep the item's own centre on the other axis, unlike the centre positions above,
    // which use the middle of the canvas.
    case PositionLeft: px = -sw / 2.0; py = cy; break;
    case PositionTop: px = cx; py = -sh / 2.0; break;
    case PositionRight: px = w + sw / 2.0; py = cy; break;
    case PositionBottom: px = cx; py = h + sh / 2.0; break;
    // An unknown position keeps the item's centre, so only the zoom changes it.
    default: break;
    }
    if (position == PositionCustom)
    {
        // Custom coordinates are the top left corner itself and are not shifted by half the size.
        edge.x = customX;
        edge.y = customY;
    }
    else
    {
        edge.x = px - sw / 2.0;
        edge.y = py - sh / 2.0;
    }
    edge.horizontalScale = sw;
    edge.verticalScale = sh;
    return edge;
}

} // namespace

double EaseMoveProgress(double x, std::uint32_t mode, GraphicsMoveTransitionEasingFunction function) noexcept
{
    using MoveTransitionEasing::EaseIn;
    switch (mode)
    {
    case 1:
        return EaseIn(x, function);
    case 2:
        // Ease-out is ease-in run backwards from the end. If EaseIn squared its input, 0.25 would
        // give 1 - 0.5625 = 0.4375.
        return 1.0 - EaseIn(1.0 - x, function);
    case 3:
        // Each half is squeezed into half the time and half the distance, and both meet at 0.5.
        // With a squaring EaseIn, 0.25 gives 0.25 * 0.5 = 0.125.
        return x < 0.5 ? EaseIn(2.0 * x, function) * 0.5 : 1.0 - EaseIn(2.0 * (1.0 - x), function) * 0.5;
    default:
        return x;
    }
}

SceneRenderItem InterpolateMoveItem(const SceneRenderItem& from, const SceneRenderItem& to,
                                    const SceneRenderItem& base, double progress, double curve,
                                    GraphicsMoveTransitionScaleType scaleType)
{
    // Fields not blended or switched below keep the value of the base item.
    SceneRenderItem item = base;
    const double p = Clamp01OrZero(progress);

    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Written as a negation so that a NaN curve also takes the straight path.
    if (!(std::abs(curve) >= 0.0001))
    {
        item.x = from.x + p * dx;
        item.y = from.y + p * dy;
    }
    else
    {
        // The control point of a quadratic Bezier curve: the midpoint moved at right angles to the
        // path, by the curve factor times its length. From 0, 0 to 100, 0 with a curve of 0.5 it
        // is 50, 50, and halfway the item is at 50, 25. The curve still starts and ends on the two
        // positions.
        const double kx = (from.x + to.x) / 2.0 + curve * -dy;
        const double ky = (from.y + to.y) / 2.0 + curve * dx;
        const double q = 1.0 - p;
        item.x = q * q * from.x + 2.0 * q * p * kx + p * p * to.x;
        item.y = q * q * from.y + 2.0 * q * p * ky + p * p * to.y;
    }

    // Sizes are blended without their sign, so a mirrored item does not shrink to nothing on the
    // way. The sign is put back below.
    const double m0x = std::abs(from.horizontalScale);
    const double m0y = std::abs(from.verticalScale);
    const double lx = std::max(Lerp(m0x, std::abs(to.horizontalScale), p), 0.0);
    const double ly = std::max(Lerp(m0y, std::abs(to.verticalScale), p), 0.0);
    double width = lx;
    double height = ly;
    if (scaleType != 2)
    {
        // Growth relative to the starting size; the lower limit of 1 avoids dividing by zero.
        const double rx = lx / std::max(m0x, 1.0);
        const double ry = ly / std::max(m0y, 1.0);
        // One factor for both axes keeps the starting aspect ratio. Going from 100 x 100 to 200 x
        // 50, the end ratios are 2 and 0.5: type 0 takes the larger but never exceeds 1, giving
        // 100 x 100, and the average gives 125 x 125. Type 2 skips this and reaches 200 x 50.
        const double k = scaleType == 0 ? std::min(std::max(rx, ry), 1.0) : (rx + ry) / 2.0;
        width = std::max(m0x * k, 0.0);
        height = std::max(m0y * k, 0.0);
    }
    // The item flips where the signed blend crosses zero. From 100 to -100 it stays 100 up to
    // halfway and is -100 after that.
    item.horizontalScale = Lerp(from.horizontalScale, to.horizontalScale, p) < 0.0 ? -width : width;
    item.verticalScale = Lerp(from.verticalScale, to.verticalScale, p) < 0.0 ? -height : height;

    item.rotationDegrees = Lerp(from.rotationDegrees, to.rotationDegrees, p);
    item.cropLeft = Lerp(from.cropLeft, to.cropLeft, p);
    item.cropTop = Lerp(from.cropTop, to.cropTop, p);
    item.cropRight = Lerp(from.cropRight, to.cropRight, p);
    item.cropBottom = Lerp(from.cropBottom, to.cropBottom, p);
    item.boundsWidth = Lerp(from.boundsWidth, to.boundsWidth, p);
    item.boundsHeight = Lerp(from.boundsHeight, to.boundsHeight, p);

    // These fields are discrete and cannot be blended, so they change over at the halfway point.
    const SceneRenderItem& switched = p < 0.5 ? from : to;
    item.alignment = switched.alignment;
    item.boundsType = switched.boundsType;
    item.boundsAlignment = switched.boundsAlignment;
    return item;
}

MoveTransitionRenderEntry ResolveUnmatchedMoveTransitionItem(const SceneRenderItem& item,
                                                             const SceneRenderScene& scene,
                                                             const GraphicsMoveTransitionSettings& settings,
                                                             bool appearing, double progress)
{
    const double delayPercent = appearing ? settings.appearingDelayPercent : settings.disappearingDelayPercent;
    // Capped at 0.99 so that some time is left for the movement.
    const double delay = !std::isfinite(delayPercent) || delayPercent < 0.0 ? 0.0
                         : delayPercent > 99.0                             ? 0.99
                                                                           : delayPercent / 100.0;
    // Stretches the time after the delay over 0..1. With a delay of 0.2, a progress of 0.6 gives
    // 0.4 / 0.8 = 0.5, and anything before 0.2 gives 0.
    const double u = std::isfinite(progress) ? Clamp01OrZero((progress - delay) / std::max(1.0 - delay, 0.001)) : 0.0;
    const double eased = appearing
                             ? EaseMoveProgress(u, settings.appearingEasing, settings.appearingEasingFunction)
                             : EaseMoveProgress(u, settings.disappearingEasing, settings.disappearingEasingFunction);
    const double switchPercent = settings.switchPointPercent;
    const double switchFraction = !std::isfinite(switchPercent) || switchPercent < 0.0 ? 0.0
                                  : switchPercent > 100.0                             ? 1.0
                                                                                      : switchPercent / 100.0;
    const std::uint32_t type = appearing ? settings.appearingTransitionType : settings.disappearingTransitionType;
    // A cut jumps from start to end at the switch point and is timed by u, before easing. TypeNone
    // holds the end state throughout.
    const double geometry = type == TypeNone ? 1.0 : type == TypeCut ? (u < switchFraction ? 0.0 : 1.0) : eased;

    const SceneRenderItem edge =
        appearing ? EdgeState(item, scene, settings.appearingPosition, settings.appearingZoomPercent,
                              settings.appearingCustomX, settings.appearingCustomY)
                  : EdgeState(item, scene, settings.disappearingPosition, settings.disappearingZoomPercent,
                              settings.disappearingCustomX, settings.disappearingCustomY);

    MoveTransitionRenderEntry entry;
    // Stores a pointer, so the scene must outlive the returned entry.
    entry.Scene = &scene;
    entry.Item = appearing
                     ? InterpolateMoveItem(edge, item, item, geometry, settings.appearingCurve, settings.scaleType)
                     : InterpolateMoveItem(item, edge, item, geometry, settings.disappearingCurve, settings.scaleType);
    if (type == TypeFade)
    {
        // Easing results are limited to 0..1 here, and a non-finite one falls back to the starting
        // opacity: 0 when appearing, 1 when disappearing.
        entry.OpacityScale = appearing ? (std::isfinite(eased) ? std::clamp(eased, 0.0, 1.0) : 0.0)
                                       : (std::isfinite(eased) ? std::clamp(1.0 - eased, 0.0, 1.0) : 1.0);
    }
    else if (type == TypeCut)
    {
        // Uses the same u and switch point as the geometry, so the jump in position and the change
        // in visibility fall together.
        entry.OpacityScale = appearing ? (switchFraction <= u ? 1.0 : 0.0) : (u < switchFraction ? 1.0 : 0.0);
    }
    else
    {
        entry.OpacityScale = 1.0;
    }
    return entry;
}

void ApplyMoveVisibilityGeometry(const GraphicsMoveTransitionSettings& settings, bool showing, double progress,
                                 std::uint32_t canvasWidth, std::uint32_t canvasHeight, double& x, double& y,
                                 double& width, double& height, double& opacity)
{
    // Only the canvas size is filled in, which is what the edge placement reads. The entry points
    // to this local scene, so only its values are copied out and the entry is not returned.
    SceneRenderScene scene;
    scene.width = canvasWidth;
    scene.height = canvasHeight;
    SceneRenderItem item;
    item.x = x;
    item.y = y;
    item.horizontalScale = width;
    item.verticalScale = height;
    const MoveTransitionRenderEntry entry = ResolveUnmatchedMoveTransitionItem(item, scene, settings, showing, progress);
    x = entry.Item.x;
    y = entry.Item.y;
    width = entry.Item.horizontalScale;
    height = entry.Item.verticalScale;
    // Multiplies into the caller's opacity, while the position and size are overwritten.
    opacity *= entry.OpacityScale;
}

} // namespace Orvex::Native::Graphics::Composition
