/*
 * Turns scene items and channel layers into textured quads in normalized device coordinates. An
 * item gets a rectangle from its position, size and bounds, its visibility transition then changes
 * that rectangle or the opacity, and only then are corners and texture coordinates stored; a layer
 * follows the same path without bounds. Rectangles are in canvas pixels with y pointing down, and
 * y turns upward when the corners are stored. A quad holds four floats per corner, position before
 * texture, and the functions that fill it share one corner order. Valid is set last, so callers
 * must check it before using a quad.
 */
#include "SceneItemPlacement.h"

#include "MoveItemInterpolation.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace Orvex::Native::Graphics::Composition
{

namespace
{

// These are bits, one pair per axis, so 5 is top-left. With neither bit of a pair set, the
// position is centred on that axis.
constexpr std::int32_t kAlignLeft = 1;
constexpr std::int32_t kAlignRight = 2;
constexpr std::int32_t kAlignTop = 4;
constexpr std::int32_t kAlignBottom = 8;
constexpr double kMaxComposedExtent = 16384.0;

// Non-finite or negative to 0, above 1 to 1.
double Clamp01(double value) noexcept
{
    return std::isfinite(value) && value > 0.0 ? std::min(value, 1.0) : 0.0;
}

double NonNegative(double value) noexcept
{
    // The comparison sends negative amounts to 0 along with non-finite ones, so a bad crop counts
    // as no crop.
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// The left edge of a span of `size` anchored at `at` by the horizontal alignment bits.
double AlignHorizontally(std::int32_t alignment, double at, double size) noexcept
{
    // Left is tested first and wins if both bits are set. With the anchor at 500 and a size of
    // 200, left gives 500, right gives 300 and centre gives 400.
    if ((alignment & kAlignLeft) != 0)
    {
        return at;
    }
    if ((alignment & kAlignRight) != 0)
    {
        return at - size;
    }
    return at - size / 2.0;
}

double AlignVertically(std::int32_t alignment, double at, double size) noexcept
{
    if ((alignment & kAlignTop) != 0)
    {
        return at;
    }
    if ((alignment & kAlignBottom) != 0)
    {
        return at - size;
    }
    return at - size / 2.0;
}

// The position of a span of `size` inside a box of `boxSize` at `boxAt`.
double PlaceInBox(std::int32_t alignment, std::int32_t lowBit, std::int32_t highBit, double boxAt, double boxSize,
                  double size) noexcept
{
    // In a box from 0 to 1000, a size of 600 gives 0, 400 or 200 for low, high and centre. A size
    // of 1400 centres at -200, so it spills over evenly on both sides.
    if ((alignment & lowBit) != 0)
    {
        return boxAt;
    }
    if ((alignment & highBit) != 0)
    {
        return boxAt + boxSize - size;
    }
    return boxAt + (boxSize - size) / 2.0;
}

// Changes the rectangle, the opacity or both in place for an active transition. Scene items leave
// unknown kinds alone, while channel layers ask for them to fade.
void ApplyVisibility(const SceneRenderItem::VisibilityTransition& transition, ResolvedRect& rect, double& opacity,
                     std::uint32_t sceneWidth, std::uint32_t sceneHeight, bool fadeUnknownKinds)
{
    if (!transition.active)
    {
        return;
    }
    // A progress that is not finite counts as the start of the transition: still hidden when
    // showing, still visible when hiding.
    const double p = std::isfinite(transition.progress) ? std::clamp(transition.progress, 0.0, 1.0) : 0.0;
    const double f = transition.show ? p : 1.0 - p;
    // Kept away from 0 and 1 because kind 7 divides by both this value and its complement.
    const double h = std::isfinite(transition.switchPoint) ? std::clamp(transition.switchPoint, 0.01, 0.99) : 0.01;
    switch (transition.kind)
    {
    case 2:
        opacity *= f;
        return;
    case 3:
    case 4:
    {
        // A cubic ease that is slow at both ends and meets at 0.5 in the middle: 0.25 gives 0.0625
        // and 0.75 gives 0.9375.
        const double eased = p < 0.5 ? 4.0 * p * p * p : 1.0 - std::pow(2.0 - 2.0 * p, 3.0) / 2.0;
        // The direction to which the rectangle is displaced. As y points down, 3 is below and 4 is
        // above; values without a case mean the right.
        double dx = 1.0;
        double dy = 0.0;
        switch (transition.direction)
        {
        case 2: dx = -1.0; break;
        case 3: dx = 0.0; dy = 1.0; break;
        case 4: dx = 0.0; dy = -1.0; break;
        default: break;
        }
        // The share of the displacement still in force. Showing runs from 1 to 0 and ends at the
        // resting place; hiding starts there and runs from 0 to 1.
        const double amount = transition.show ? 1.0 - eased : eased;
        // Only hiding looks at the swipe flag, which sends the rectangle off to the opposite side.
        const double sign = transition.show ? 1.0 : (transition.swipeIn ? -1.0 : 1.0);
        // The distance is measured in the rectangle's own size and not the scene's: at half the
        // amount, a width of 300 moves by 150.
        rect.X += sign * dx * amount * std::max(rect.Width, 1.0);
        rect.Y += sign * dy * amount * std::max(rect.Height, 1.0);
        return;
    }
    case 5:
        // The move gets the clamped but uneased progress together with the show flag, not the fade
        // factor computed above.
        ApplyMoveVisibilityGeometry(transition.effect.moveSettings, transition.show, p, sceneWidth, sceneHeight,
                                    rect.X, rect.Y, rect.Width, rect.Height, opacity);
        return;
    case 7:
    {
        // The picture is absent on one side of the switch point. With the point at 0.4, showing
        // stays at 0 until there and reaches 0.5 at progress 0.7; hiding falls to 0.5 at 0.2 and
        // to 0 at 0.4.
        const double factor = transition.show ? (p <= h ? 0.0 : Clamp01((p - h) / (1.0 - h)))
                                              : (p >= h ? 0.0 : Clamp01(1.0 - p / h));
        opacity *= factor;
        return;
    }
    default:
        // Kinds from 1 to 10 without a case of their own change nothing here, even when the caller
        // asks for the fade.
        if (fadeUnknownKinds && (transition.kind < 1 || transition.kind > 10))
        {
            opacity *= f;
        }
        return;
    }
}

// Rotates the rectangle's corners about its centre and stores them in the NDC of a
// canvas of the given size, in the order top-left, top-right, bottom-left, bottom-right.
void StoreCorners(const ResolvedRect& rect, double rotationDegrees, double canvasWidth, double canvasHeight,
                  QuadVertices& vertices)
{
    const double x0 = rect.X;
    const double y0 = rect.Y;
    const double x1 = rect.X + rect.Width;
    const double y1 = rect.Y + rect.Height;
    const double cx = rect.X + rect.Width / 2.0;
    const double cy = rect.Y + rect.Height / 2.0;
    const double angle = rotationDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    const double width = std::max(canvasWidth, 1.0);
    const double height = std::max(canvasHeight, 1.0);
    for (int index = 0; index < 4; ++index)
    {
        // The rotation happens in pixels, before the division by the canvas size; done afterwards
        // it would skew the picture on a canvas that is not square. As y points down, a positive
        // angle turns clockwise.
        const double dx = corners[index][0] - cx;
        const double dy = corners[index][1] - cy;
        const double px = cx + dx * c - dy * s;
        const double py = cy + dx * s + dy * c;
        // On a 1920x1080 canvas, x 480 gives -0.5 and y 270 gives 0.5. Only the first two floats
        // of a corner are written, so this and StoreTextureCoordinates can run in either order.
        vertices[index * 4 + 0] = static_cast<float>(2.0 * px / width - 1.0);
        vertices[index * 4 + 1] = static_cast<float>(1.0 - 2.0 * py / height);
    }
}

void StoreTextureCoordinates(float left, float right, float top, float bottom, QuadVertices& vertices)
{
    // The corner order must match the one in StoreCorners. Mirroring needs no extra step here,
    // because the caller passes left and right, or top and bottom, swapped.
    const float uv[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int index = 0; index < 4; ++index)
    {
        vertices[index * 4 + 2] = uv[index][0];
        vertices[index * 4 + 3] = uv[index][1];
    }
}

// The displayed size on one axis: the scale itself above 1 in magnitude (or not a
// number), else the cropped size with the scale's sign.
double DisplaySize(double scale, double cropped) noexcept
{
    // Written as a negation so that a value that is not a number takes this branch and reaches the
    // finite check in ResolveSceneItemQuad instead of passing as the cropped size.
    if (!(std::abs(scale) <= 1.0))
    {
        return scale;
    }
    // Negative zero counts as positive, so only a real negative scale mirrors: with 300 pixels,
    // -0.5 gives -300.
    return std::signbit(scale) && scale != 0.0 ? -cropped : cropped;
}

// Gathers the fields that the group conversion takes as input. ResolveItemInSceneSpace copies only
// part of the result back, so a new geometry field may be needed in both places.
Core::SceneItemLayoutStateRecord LayoutState(const SceneRenderItem& item)
{
    Core::SceneItemLayoutStateRecord state;
    state.scene_item_id = item.id;
    state.alignment = item.alignment;
    state.x = item.x;
    state.y = item.y;
    state.scale_x = item.horizontalScale;
    state.scale_y = item.verticalScale;
    state.rotation_degrees = item.rotationDegrees;
    state.crop = {item.cropLeft, item.cropTop, item.cropRight, item.cropBottom};
    state.bounds = {item.boundsType, item.boundsAlignment, item.boundsWidth, item.boundsHeight};
    return state;
}

} // namespace

// Returns the visible items that have no parent group, in render order. The pointers refer to the
// scene's own items, so the scene must outlive the list and its item vector must not change
// meanwhile.
std::vector<const SceneRenderItem*> OrderedVisibleItems(const SceneRenderScene& scene)
{
    std::unordered_map<std::wstring, const SceneRenderItem*> itemsById;
    itemsById.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        // If two items share an id, the later one takes the entry.
        itemsById[item.id] = &item;
    }
    std::vector<const SceneRenderItem*> ordered;
    ordered.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.parentGroupItemId.empty() && ParentChainVisible(item, itemsById))
        {
            ordered.push_back(&item);
        }
    }
    // The stable sort keeps the scene's order for items that the comparison treats as equal.
    std::stable_sort(ordered.begin(), ordered.end(), [](const SceneRenderItem* a, const SceneRenderItem* b) {
        return RenderItemComesBefore(*a, *b);
    });
    return ordered;
}

// Walks from the item up through its groups and succeeds only if every one of them is found and
// visible.
bool ParentChainVisible(const SceneRenderItem& item,
                        const std::unordered_map<std::wstring, const SceneRenderItem*>& itemsById)
{
    if (!item.visible)
    {
        return false;
    }
    // The views point at the parent ids inside the items, which must stay unchanged during the
    // walk.
    std::unordered_set<std::wstring_view> seen;
    const SceneRenderItem* current = &item;
    while (!current->parentGroupItemId.empty())
    {
        // Meeting a parent id for the second time means that the groups form a cycle. The item
        // then counts as hidden, where the loop would otherwise never end.
        if (!seen.insert(current->parentGroupItemId).second)
        {
            return false;
        }
        const auto found = itemsById.find(current->parentGroupItemId);
        if (found == itemsById.end() || found->second == nullptr)
        {
            return false;
        }
        current = found->second;
        if (!current->visible)
        {
            return false;
        }
    }
    return true;
}

// Without bounds the item's size is aligned directly to its position. With bounds there are two
// steps: the item's alignment places the box, then the bounds alignment places the picture inside
// it.
ResolvedRect ResolveItemRect(const SceneRenderItem& item, double x, double y, double width, double height,
                             double sourceWidth, double sourceHeight)
{
    ResolvedRect rect;
    // The sign of a size is moved into a flip flag, and the rest works with magnitudes of at least
    // one pixel.
    rect.FlipX = width < 0.0;
    rect.FlipY = height < 0.0;
    const double w = std::max(std::abs(width), 1.0);
    const double h = std::max(std::abs(height), 1.0);
    if (item.boundsType == 0)
    {
        rect.Width = w;
        rect.Height = h;
        rect.X = AlignHorizontally(item.alignment, x, w);
        rect.Y = AlignVertically(item.alignment, y, h);
        return rect;
    }
    // A bounds size that is missing, zero or not finite falls back to the item's size on that
    // axis.
    const double bw = std::isfinite(item.boundsWidth) && item.boundsWidth > 0.0 ? item.boundsWidth : w;
    const double bh = std::isfinite(item.boundsHeight) && item.boundsHeight > 0.0 ? item.boundsHeight : h;
    const double bx = AlignHorizontally(item.alignment, x, bw);
    const double by = AlignVertically(item.alignment, y, bh);
    const double sw = std::max(sourceWidth, 1.0);
    const double sh = std::max(sourceHeight, 1.0);
    double pw = bw;
    double ph = bh;
    switch (item.boundsType)
    {
    case 2:
    {
        // The smaller factor keeps the whole picture inside the box: 1920x1080 in 1000x1000
        // becomes 1000x562.5.
        const double k = std::min(bw / sw, bh / sh);
        pw = k * sw;
        ph = k * sh;
        break;
    }
    case 3:
    {
        // The larger factor covers the box, and the picture may extend past it: 1920x1080 over
        // 1000x1000 becomes about 1778x1000.
        const double k = std::max(bw / sw, bh / sh);
        pw = k * sw;
        ph = k * sh;
        break;
    }
    case 4:
        pw = bw;
        // The width decides and the height follows from the source's shape, even past the box:
        // 1000 wide at 1920x1080 gives 562.5.
        ph = bw * sh / sw;
        break;
    case 5:
        pw = bh * sw / sh;
        ph = bh;
        break;
    case 6:
    {
        // Starts from the item's size, not the source's, and the limit of 1 means it only shrinks.
        // In a 1000x1000 box, 400x200 stays as it is and 2000x1000 becomes 1000x500.
        const double k = std::min({bw / w, bh / h, 1.0});
        pw = k * w;
        ph = k * h;
        break;
    }
    default:
        // Other types fill the box exactly. For type 7, FillSourceInsets trims the texture so that
        // this does not distort the picture.
        break;
    }
    rect.Width = std::max(pw, 1.0);
    rect.Height = std::max(ph, 1.0);
    rect.X = PlaceInBox(item.boundsAlignment, kAlignLeft, kAlignRight, bx, bw, rect.Width);
    rect.Y = PlaceInBox(item.boundsAlignment, kAlignTop, kAlignBottom, by, bh, rect.Height);
    return rect;
}

void ApplyVisibilityGeometry(const SceneRenderItem::VisibilityTransition& transition, ResolvedRect& rect,
                             double& opacity, std::uint32_t sceneWidth, std::uint32_t sceneHeight, double)
{
    ApplyVisibility(transition, rect, opacity, sceneWidth, sceneHeight, false);
}

std::pair<double, double> FillSourceInsets(const SceneRenderItem& item, double croppedWidth, double croppedHeight)
{
    if (item.boundsType != 7 || !(std::isfinite(item.boundsWidth) && item.boundsWidth > 0.0) ||
        !(std::isfinite(item.boundsHeight) && item.boundsHeight > 0.0))
    {
        return {0.0, 0.0};
    }
    const double cw = std::max(croppedWidth, 1.0);
    const double ch = std::max(croppedHeight, 1.0);
    // The factor that makes the picture cover the box; what sticks out is split between the two
    // sides. For 1920x1080 and a 1000x1000 box it is 0.926, which leaves 1080 source pixels of the
    // width visible and insets of 420 on the left and right.
    const double k = std::max(item.boundsWidth / cw, item.boundsHeight / ch);
    return {std::max((cw - item.boundsWidth / k) / 2.0, 0.0), std::max((ch - item.boundsHeight / k) / 2.0, 0.0)};
}

SceneItemQuad ResolveSceneItemQuad(const SceneRenderScene& scene, const SceneRenderItem& item,
                                   std::uint32_t sourceWidth, std::uint32_t sourceHeight, bool mirrorHorizontally,
                                   bool mirrorVertically, bool textureFlippedVertically, double opacity,
                                   double offsetX, double offsetY)
{
    SceneItemQuad quad;
    if (sourceWidth == 0 || sourceHeight == 0)
    {
        return quad;
    }
    const double width = sourceWidth;
    const double height = sourceHeight;
    const double cropLeft = NonNegative(item.cropLeft);
    const double cropTop = NonNegative(item.cropTop);
    const double cropRight = NonNegative(item.cropRight);
    const double cropBottom = NonNegative(item.cropBottom);
    // Tested before the cropped size is raised to at least 1, since a picture cropped away
    // completely would otherwise show as one pixel.
    if (cropLeft + cropRight >= width || cropTop + cropBottom >= height)
    {
        return quad;
    }
    const double cw = std::max(width - cropLeft - cropRight, 1.0);
    const double ch = std::max(height - cropTop - cropBottom, 1.0);
    const double sx = DisplaySize(item.horizontalScale, cw);
    const double sy = DisplaySize(item.verticalScale, ch);
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0.0 || sy == 0.0)
    {
        return quad;
    }
    // The cropped size is passed as the source size, so bounds fit the shape of the visible part
    // and not of the full picture.
    ResolvedRect rect = ResolveItemRect(item, item.x + offsetX, item.y + offsetY, sx, sy, cw, ch);
    double finalOpacity = Clamp01(opacity) * Clamp01(item.opacity);
    // Must come before the corners are stored, because slides and moves change the rectangle, and
    // before the opacity test, so that a faded-out item is dropped.
    ApplyVisibility(item.visibilityTransition, rect, finalOpacity, scene.width, scene.height, false);
    if (!(finalOpacity > 0.0))
    {
        return quad;
    }
    const auto [insetX, insetY] = FillSourceInsets(item, cw, ch);
    // Crops and insets are both in source pixels and are divided by the full size: 192 cropped on
    // the left of 1920 gives 0.1, and the same on the right gives 0.9.
    const auto uMin = static_cast<float>((cropLeft + insetX) / width);
    const auto vMin = static_cast<float>((cropTop + insetY) / height);
    const auto uMax = static_cast<float>(1.0 - (cropRight + insetX) / width);
    const auto vMax = static_cast<float>(1.0 - (cropBottom + insetY) / height);
    // Two reversals on the same axis cancel out, hence the comparisons for inequality.
    const bool mirrorX = rect.FlipX != mirrorHorizontally;
    const bool mirrorY = (rect.FlipY != mirrorVertically) != textureFlippedVertically;
    StoreTextureCoordinates(mirrorX ? uMax : uMin, mirrorX ? uMin : uMax, mirrorY ? vMax : vMin, mirrorY ? vMin : vMax,
                            quad.Vertices);
    StoreCorners(rect, item.rotationDegrees, scene.width, scene.height, quad.Vertices);
    quad.Opacity = finalOpacity;
    quad.Valid = true;
    return quad;
}

SceneViewport FullTargetViewport(const SceneRenderScene& scene, std::uint32_t targetWidth, std::uint32_t targetHeight)
{
    SceneViewport viewport;
    // Sizes of at least 1 keep a zero target or scene from giving zero scales or a division by
    // zero. A 1920 wide scene on a 1280 wide target gets a scale of 0.667.
    viewport.Width = std::max(targetWidth, 1u);
    viewport.Height = std::max(targetHeight, 1u);
    viewport.ScaleX = static_cast<double>(viewport.Width) / std::max(scene.width, 1u);
    viewport.ScaleY = static_cast<double>(viewport.Height) / std::max(scene.height, 1u);
    return viewport;
}

// Works on its own copy of the quad and changes positions only; texture coordinates and opacity
// pass through.
SceneItemQuad TransformQuadToViewport(SceneItemQuad quad, const SceneViewport& viewport, std::uint32_t targetWidth,
                                      std::uint32_t targetHeight)
{
    if (targetWidth == 0 || targetHeight == 0 || !quad.Valid || viewport.Width == 0 || viewport.Height == 0)
    {
        return SceneItemQuad{};
    }
    for (int index = 0; index < 4; ++index)
    {
        const double x = quad.Vertices[index * 4 + 0];
        const double y = quad.Vertices[index * 4 + 1];
        // Goes from viewport coordinates to target pixels and back to coordinates of the whole
        // target. With a viewport at 960 that is 960 wide on a 1920 target, -1 becomes 0 and 1
        // stays 1.
        const double px = viewport.X + (x + 1.0) / 2.0 * viewport.Width;
        const double py = viewport.Y + (1.0 - y) / 2.0 * viewport.Height;
        quad.Vertices[index * 4 + 0] = static_cast<float>(2.0 * px / targetWidth - 1.0);
        quad.Vertices[index * 4 + 1] = static_cast<float>(1.0 - 2.0 * py / targetHeight);
    }
    return quad;
}

QuadVertices OutputTransformVertices(const GraphicsOutputTransform& transform, std::uint32_t targetWidth,
                                     std::uint32_t targetHeight)
{
    const double tw = std::max(targetWidth, 1u);
    const double th = std::max(targetHeight, 1u);
    const double cw = std::max(transform.contentWidth, 1u);
    const double ch = std::max(transform.contentHeight, 1u);
    // The crops are fractions of the content, not pixels as on scene items: 0.25 on both sides of
    // 1920 leaves 960.
    double pw = (1.0 - transform.cropLeft - transform.cropRight) * cw;
    double ph = (1.0 - transform.cropTop - transform.cropBottom) * ch;
    switch (transform.scaleMode)
    {
    case 0:
        break;
    case 1:
    case 2:
    {
        const double rx = tw / pw;
        const double ry = th / ph;
        // Mode 1 shows the whole content and mode 2 covers the target. Content of 960x1080 on
        // 1920x1080 has the ratios 2 and 1, so mode 1 keeps its size and mode 2 doubles it.
        const double k = transform.scaleMode == 1 ? std::min(rx, ry) : std::max(rx, ry);
        pw *= k;
        ph *= k;
        break;
    }
    default:
        pw = tw;
        ph = th;
        break;
    }
    // The quad is centred and the target spans 2 units, so the share of the target is also the
    // half extent: 960 of 1920 runs from -0.5 to 0.5. A value above 1 reaches past the target's
    // edges.
    const auto hx = static_cast<float>(pw / tw);
    const auto hy = static_cast<float>(ph / th);
    const auto left = static_cast<float>(transform.cropLeft);
    const auto top = static_cast<float>(transform.cropTop);
    const auto right = static_cast<float>(1.0 - transform.cropRight);
    const auto bottom = static_cast<float>(1.0 - transform.cropBottom);
    return {-hx, hy, left, top, hx, hy, right, top, -hx, -hy, left, bottom, hx, -hy, right, bottom};
}

std::array<float, 4> OutputPaddingColor(std::uint32_t argb)
{
    // The colour channels are multiplied by alpha: 0x80FF0000 gives about 0.502 for both red and
    // alpha.
    const double a = ((argb >> 24) & 0xFFu) / 255.0;
    const double r = ((argb >> 16) & 0xFFu) / 255.0;
    const double g = ((argb >> 8) & 0xFFu) / 255.0;
    const double b = (argb & 0xFFu) / 255.0;
    return {static_cast<float>(r * a), static_cast<float>(g * a), static_cast<float>(b * a), static_cast<float>(a)};
}

std::int32_t ResolveBlendMode(std::int32_t blendingMode)
{
    // The modes 1 to 6 become 2 to 7 and everything else becomes 0, so 1 is never returned.
    return blendingMode >= 1 && blendingMode <= 6 ? blendingMode + 1 : 0;
}

// Converts an item from its direct parent group's space to the scene's and returns a copy. An item
// without a parent, or whose group is not in the scene, comes back unchanged.
SceneRenderItem ResolveItemInSceneSpace(const SceneRenderScene& scene, const SceneRenderItem& item)
{
    SceneRenderItem resolved = item;
    if (item.parentGroupItemId.empty())
    {
        return resolved;
    }
    const auto group = std::find_if(scene.items.begin(), scene.items.end(),
                                    [&item](const SceneRenderItem& candidate) {
                                        return candidate.id == item.parentGroupItemId;
                                    });
    if (group == scene.items.end())
    {
        return resolved;
    }
    const Core::SceneItemLayoutStateRecord placed =
        Core::SourceGroups::ToSceneGeometry(LayoutState(item), LayoutState(*group), group->referenceWidth,
                                            group->referenceHeight, item.referenceWidth, item.referenceHeight);
    // Only the converted geometry is taken over; crop, alignment and bounds type stay those of the
    // item.
    resolved.x = placed.x;
    resolved.y = placed.y;
    resolved.horizontalScale = placed.scale_x;
    resolved.verticalScale = placed.scale_y;
    resolved.rotationDegrees = placed.rotation_degrees;
    resolved.boundsWidth = placed.bounds.width;
    resolved.boundsHeight = placed.bounds.height;
    resolved.locked = item.locked || group->locked;
    return resolved;
}

std::vector<const ChannelLayerRenderDefinition*> OrderedActiveChannelLayers(const SceneRenderState& state,
                                                                             const std::wstring& channelId,
                                                                             ChannelLayerRenderKind kind)
{
    std::vector<const ChannelLayerRenderDefinition*> layers;
    for (const ChannelLayerRenderDefinition& layer : state.channelLayers)
    {
        // The same conditions are tested again in ResolveChannelLayerQuad, so both places need the
        // same change. A size that is not a number fails the comparison.
        if (layer.channelId == channelId && layer.kind == kind && layer.alpha != 0 && layer.placementWidth > 0.0 &&
            layer.placementHeight > 0.0 && !layer.sceneIds.empty())
        {
            layers.push_back(&layer);
        }
    }
    // Equal display orders are settled by layer id, so the result does not depend on the order in
    // the state unless the ids tie as well. The pointers refer to the state's own layers.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const ChannelLayerRenderDefinition* a, const ChannelLayerRenderDefinition* b) {
                         if (a->channelDisplayOrder != b->channelDisplayOrder)
                         {
                             return a->channelDisplayOrder < b->channelDisplayOrder;
                         }
                         return IdentifierLess(a->layerId, b->layerId);
                     });
    return layers;
}

ChannelLayerQuad ResolveChannelLayerQuad(const ChannelLayerRenderDefinition& layer, ChannelLayerRenderKind kind,
                                         std::uint32_t targetWidth, std::uint32_t targetHeight)
{
    ChannelLayerQuad quad;
    if (targetWidth == 0 || targetHeight == 0 || layer.alpha == 0 || !(layer.placementWidth > 0.0) ||
        !(layer.placementHeight > 0.0) || layer.sceneIds.empty())
    {
        return quad;
    }
    ResolvedRect rect;
    double canvasWidth = targetWidth;
    double canvasHeight = targetHeight;
    double rotation = 0.0;
    // An underlay covers the whole target, whatever its placement and rotation say.
    if (kind == ChannelLayerRenderKind::Underlay)
    {
        rect.Width = targetWidth;
        rect.Height = targetHeight;
        quad.RenderWidth = targetWidth;
        quad.RenderHeight = targetHeight;
    }
    else
    {
        rect = {layer.placementX, layer.placementY, layer.placementWidth, layer.placementHeight, false, false};
        // The placement is in layout units, so the corners are divided by the layout size and the
        // quad lands in the same relative place on a target of another size.
        canvasWidth = std::max(layer.layoutWidth, 1u);
        canvasHeight = std::max(layer.layoutHeight, 1u);
        rotation = layer.placementRotation;
        const auto renderSize = [](double size) -> std::uint32_t {
            const double rounded = std::round(size);
            // Clamped before the conversion, because casting a double that does not fit the
            // integer is undefined. 1920.6 gives 1921, 20000 gives 16384, and a size that is not
            // finite gives 1.
            return std::isfinite(rounded) ? static_cast<std::uint32_t>(std::clamp(rounded, 1.0, kMaxComposedExtent)) : 1u;
        };
        quad.RenderWidth = renderSize(layer.placementWidth);
        quad.RenderHeight = renderSize(layer.placementHeight);
    }
    // Values above 255 count as opaque. A negative alpha gives a negative opacity, which the test
    // further down drops.
    quad.Opacity = std::min(layer.alpha, 255) / 255.0;
    const SceneRenderVisibilityTransition& transition = layer.visibilityTransition;
    if (transition.active && transition.kind == 7)
    {
        const double p = std::isfinite(transition.progress) ? std::clamp(transition.progress, 0.0, 1.0) : 0.0;
        const double h =
            std::isfinite(transition.switchPoint) ? std::clamp(transition.switchPoint, 0.01, 0.99) : 0.01;
        // The colour rises to full at the switch point, where the picture is at 0, and then falls
        // again: with the point at 0.5, progress 0.25 and 0.75 both give 0.5.
        const double c = p <= h ? p / h : 1.0 - (p - h) / (1.0 - h);
        // Taken before ApplyVisibility multiplies the opacity by the picture's own fade, so that
        // the colour depends on the layer's alpha alone.
        quad.ColorOpacity = Clamp01(c) * quad.Opacity;
    }
    ApplyVisibility(transition, rect, quad.Opacity, static_cast<std::uint32_t>(canvasWidth),
                    static_cast<std::uint32_t>(canvasHeight), true);
    // A quad whose picture has faded out is still kept while its colour is visible, which is the
    // case around the switch point of kind 7.
    if (!(quad.Opacity > 0.0) && !(quad.ColorOpacity > 0.0))
    {
        return quad;
    }
    StoreCorners(rect, rotation, canvasWidth, canvasHeight, quad.Vertices);
    StoreTextureCoordinates(0.0f, 1.0f, 0.0f, 1.0f, quad.Vertices);
    quad.Valid = true;
    return quad;
}

} // namespace Orvex::Native::Graphics::Composition
