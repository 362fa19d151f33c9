/*
 * Turns a render state into the plan of what to draw, and finished element plans into shader
 * constants and rectangle passes. BuildRenderPlan first places the canvas in the target, then
 * projects each drawable element into its visible faces and has BuildElement fill one plan per
 * face, and last adds the designer's guides and group selection border, which depends on the pixel
 * bounds of those plans. The image, text and rectangle builders read a filled ElementPlan without
 * changing it. A plan passed in again gives its storage to the next build.
 */
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerGeometry.h"

#include "foundation/core/ScalarText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace Detail
{

// These are the code points of Unicode's White_Space property, tested without a locale. The
// zero-width space U+200B is not among them and stays in the text.
bool IsWhiteSpace(wchar_t c) noexcept
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::wstring Lower(std::wstring_view text)
{
    return Core::ToLowerInvariant(std::wstring(text));
}

// Characters are removed before lower-casing, so `alsoRemove` is compared with the original case:
// a letter to be dropped in both cases must be listed in both. "Drop-Shadow " with "-" gives
// "dropshadow".
std::wstring CompactLower(std::wstring_view text, std::wstring_view alsoRemove)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text)
        if (!IsWhiteSpace(c) && alsoRemove.find(c) == std::wstring_view::npos)
            out.push_back(c);
    return Lower(out);
}

} // namespace Detail

using namespace Detail;

// Policy 2 fits the canvas inside the target, 3 covers the target, 1 keeps canvas units as pixels,
// and other values stretch each axis by itself. A 1920 x 1080 canvas in a 1000 x 1000 target has
// ratios of about 0.521 and 0.926: policy 2 gives 1000 x 562.5 at offset (0, 218.75), policy 3
// about 1777.8 x 1000 at (-388.9, 0). Zero sides count as 1, so no division is by zero.
Viewport ResolveViewport(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height)
{
    const double targetX = std::max(width, 1u);
    const double targetY = std::max(height, 1u);
    const double canvasX = std::max(state.canvasWidth, 1u);
    const double canvasY = std::max(state.canvasHeight, 1u);
    const double sx = targetX / canvasX;
    const double sy = targetY / canvasY;
    double sizeX = targetX;
    double sizeY = targetY;
    double scaleX = sx;
    double scaleY = sy;
    switch (state.resizePolicy)
    {
    case 3:
    case 2: {
        const double k = state.resizePolicy == 3 ? std::max(sx, sy) : std::min(sx, sy);
        sizeX = canvasX * k;
        sizeY = canvasY * k;
        scaleX = scaleY = k;
        break;
    }
    case 1:
        sizeX = canvasX;
        sizeY = canvasY;
        scaleX = scaleY = 1.0;
        break;
    default:
        break;
    }
    Viewport viewport;
    // Half the leftover space, which is negative where the canvas overhangs the target.
    viewport.offsetX = (targetX - sizeX) / 2.0;
    viewport.offsetY = (targetY - sizeY) / 2.0;
    viewport.width = std::max(sizeX, 1.0);
    viewport.height = std::max(sizeY, 1.0);
    viewport.pixelsPerUnitX = std::max(scaleX, 1e-6);
    viewport.pixelsPerUnitY = std::max(scaleY, 1e-6);
    return viewport;
}

// Projects a box without perspective. Of two opposite faces at most one can point to the viewer,
// so each of the three pairs picks its side by a sign (s1, s2, s3) and adds at most one face.
// Without rotation only the first remains, with axes (1, 0) and (0, 1). A 200 x 100 element with
// scaleZ 1 has depth 100; turned 90 degrees about Y, only the second remains, its axisU 0.5 of the
// width, which is 100 units.
ElementFaces ProjectElementFaces(const MotionDesignerRenderElement& element)
{
    ElementFaces result;
    const double w = element.width;
    const double h = element.height;
    // Flat elements and those without a positive size keep the defaults of ElementFaces; the count
    // is set to 0 only for a box.
    if (element.cubeGeometry == 0 || !(w > 0.0) || !(h > 0.0))
        return result;
    const auto radians = [](double degrees) {
        // Reduced to -180..180 first, so whole turns drop out before the conversion to radians.
        return std::remainder(degrees, 360.0) * std::numbers::pi / 180.0;
    };
    const double a = radians(element.rotationXDegrees);
    const double b = radians(element.rotationYDegrees);
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    // Depth is measured against the shorter side. A negative scaleZ counts as 0, which leaves the
    // side faces without area.
    const double depth = std::max(element.scaleZ, 0.0) * std::min(w, h);
    // The box's depth edge as seen on screen; the faces take their offset or one of their axes
    // from it.
    const Point2 t{ca * sb * depth, -sa * depth};

    result.count = 0;
    const auto append = [&](const FaceProjection& face) {
        // The cross product is the face's projected area relative to w x h: |ca * cb|, |sb| *
        // depth / w and |sa * cb| * depth / h for the three pairs. An edge-on face comes out near
        // zero and is dropped. An angle that is not finite makes it NaN, the comparison fails, and
        // the element gets no face at all.
        if (face.axisU.x * face.axisV.y - face.axisU.y * face.axisV.x > 1e-10)
            result.faces[result.count++] = face;
    };
    const double s1 = ca * cb >= 0.0 ? 1.0 : -1.0;
    append({{s1 * cb, 0.0}, {sa * sb, ca}, {s1 * t.x / 2.0, s1 * t.y / 2.0}});
    const double s2 = sb <= 0.0 ? 1.0 : -1.0;
    append({{-s2 * t.x / w, -s2 * t.y / w}, {sa * sb, ca}, {s2 * w * cb / 2.0, 0.0}});
    const double s3 = sa * cb >= 0.0 ? 1.0 : -1.0;
    append({{cb, 0.0}, {-s3 * t.x / h, -s3 * t.y / h}, {s3 * sa * sb * h / 2.0, s3 * ca * h / 2.0}});
    return result;
}

RenderPlan BuildRenderPlan(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height,
                           bool designer)
{
    RenderPlan plan;
    BuildRenderPlan(state, width, height, designer, plan);
    return plan;
}

// Rebuilds `plan` in place. Whatever should outlive the reset has to be moved out before it and
// put back after it; all other fields return to their defaults.
void BuildRenderPlan(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height,
                     bool designer, RenderPlan& plan)
{
    // Empties a vector but keeps its capacity for the next build.
    const auto keep = [](auto& member) {
        auto kept = std::move(member);
        kept.clear();
        return kept;
    };
    // Not cleared, unlike the pass vectors, because the element plans themselves are reused along
    // with the storage they own.
    std::vector<ElementPlan> elements = std::move(plan.elements);
    std::vector<ElementPlan> spares = std::move(plan.spareElements);
    auto guidePasses = keep(plan.guidePasses);
    auto groupSelectionPasses = keep(plan.groupSelectionPasses);
    auto groupSelectionStrokes = keep(plan.groupSelectionStrokes);
    plan = RenderPlan{};
    plan.guidePasses = std::move(guidePasses);
    plan.groupSelectionPasses = std::move(groupSelectionPasses);
    plan.groupSelectionStrokes = std::move(groupSelectionStrokes);
    plan.designer = designer;
    plan.canvasGuides = designer && state.designerDocumentFlag;
    plan.viewport = ResolveViewport(state, width, height);
    const Viewport& viewport = plan.viewport;

    // The pattern starts at the viewport's corner and so moves with the canvas instead of the
    // target.
    plan.checkerboard.viewportLeft = static_cast<float>(Finite(viewport.offsetX, 0.0));
    plan.checkerboard.viewportTop = static_cast<float>(Finite(viewport.offsetY, 0.0));
    plan.checkerboard.tileSize = static_cast<float>(ClampFinite(state.guideSize, 1.0, 256.0, 1.0));
    plan.checkerboard.opacity = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        plan.checkerboard.baseColor[i] = static_cast<float>(Clamp01(state.firstGuideColor[i]));
        plan.checkerboard.alternateColor[i] = static_cast<float>(Clamp01(state.secondGuideColor[i]));
    }

    std::set<std::wstring> selectedIds;
    if (designer)
        selectedIds.insert(state.selectedNodeIds.begin(), state.selectedNodeIds.end());

    // The element plans of the last build are rebuilt in place; any left over go.
    std::size_t used = 0;
    elements.reserve(state.elements.size());
    for (const MotionDesignerRenderElement& element : state.elements)
    {
        // Checked before projection, so BuildElement gets only finite, positive sizes.
        if (!element.visible || !std::isfinite(element.width) || !std::isfinite(element.height) ||
            !(element.width > 0.0) || !(element.height > 0.0))
            continue;
        const ElementFaces faces = ProjectElementFaces(element);
        for (std::uint64_t i = 0; i < faces.count; ++i)
        {
            // A place is filled from last build's plans first, then from the spares, and only then
            // by a new plan. With ten plans before and seven faces now, three go to the spares and
            // serve again when the count grows.
            if (used == elements.size())
            {
                if (spares.empty())
                {
                    elements.emplace_back();
                }
                else
                {
                    elements.push_back(std::move(spares.back()));
                    spares.pop_back();
                }
            }
            // Taken only after the vector has grown, since growth can move the plans.
            ElementPlan& elementPlan = elements[used];
            ++used;
            BuildElement(element, viewport, width, height, selectedIds, faces.faces[i], elementPlan);
            // Only an element's first face stays selected, so a box with three visible faces
            // counts once in the group selection below. Outside the designer nothing stays
            // selected.
            elementPlan.selected = elementPlan.selected && designer && i == 0;
        }
    }
    // The plans left over wait among the spares with their storage.
    for (std::size_t i = used; i < elements.size(); ++i)
    {
        // A waiting plan must not point at an element of an earlier state.
        elements[i].element = nullptr;
        spares.push_back(std::move(elements[i]));
    }
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(used), elements.end());
    plan.elements = std::move(elements);
    plan.spareElements = std::move(spares);

    if (plan.canvasGuides)
    {
        // Each guide is one pixel thick and centred on the middle of the viewport: from 499.5 to
        // 500.5 for a viewport 1000 wide at offset 0.
        const double cx = viewport.offsetX + viewport.width / 2.0;
        const double cy = viewport.offsetY + viewport.height / 2.0;
        const MotionDesignerFloat4 guideColor{0.2f, 0.58f, 0.92f, 0.55f};
        SolidRectanglePass vertical;
        vertical.vertices =
            ClipQuad(cx - 0.5, viewport.offsetY, cx + 0.5, viewport.offsetY + viewport.height, width, height);
        vertical.constants.fillColor = guideColor;
        SolidRectanglePass horizontal;
        horizontal.vertices =
            ClipQuad(viewport.offsetX, cy - 0.5, viewport.offsetX + viewport.width, cy + 0.5, width, height);
        horizontal.constants.fillColor = guideColor;
        plan.guidePasses.push_back(vertical);
        plan.guidePasses.push_back(horizontal);
    }

    if (designer && !plan.elements.empty())
    {
        std::size_t count = 0;
        Point2 low{0.0, 0.0};
        Point2 high{0.0, 0.0};
        for (const ElementPlan& element : plan.elements)
        {
            if (!element.selected)
                continue;
            // The first selected element sets the box; merging it with the initial zeros would
            // stretch the box to the target's origin.
            if (count++ == 0)
            {
                low = element.pixelTopLeft;
                high = element.pixelBottomRight;
                continue;
            }
            low = {std::min(low.x, element.pixelTopLeft.x), std::min(low.y, element.pixelTopLeft.y)};
            high = {std::max(high.x, element.pixelBottomRight.x), std::max(high.y, element.pixelBottomRight.y)};
        }
        const double unionWidth = high.x - low.x;
        const double unionHeight = high.y - low.y;
        // One selected element gets no group border; neither does a union without area.
        if (count >= 2 && unionWidth > 0.0 && unionHeight > 0.0)
        {
            SolidRectanglePass border;
            border.vertices = ClipQuad(low.x, low.y, high.x, high.y, width, height);
            // The stroke is a fraction of the box: 3 pixels on a width of 300 give 0.01. The cap
            // of 0.5 applies below 6 pixels, where the strokes of both sides meet.
            border.constants.strokeUvX = static_cast<float>(std::clamp(3.0 / std::max(unionWidth, 1.0), 0.0, 0.5));
            border.constants.strokeUvY = static_cast<float>(std::clamp(3.0 / std::max(unionHeight, 1.0), 0.0, 0.5));
            border.constants.strokeColor = {0.004f, 0.012f, 0.032f, 0.82f};
            border.constants.fillColor = {};
            plan.groupSelectionStrokes.push_back(BuildDesignerOverlayRectangleStrokePass(
                border.vertices, unionWidth, unionHeight, 1.25, {1.0f, 1.0f, 1.0f, 0.98f}, true));
            plan.groupSelectionPasses.push_back(border);
        }
    }
}

// The feather, reflection, crop, clip and mask fields every element shader block shares.
template <typename Constants> void CopyFeatherCropClipAndMask(const MotionDesignerElementConstants& c, Constants& out)
{
    out.featherUvX = c.featherUvX;
    out.featherUvY = c.featherUvY;
    out.reflectionClipRatio = c.reflectionClipRatio;
    out.reflectionFade = c.reflectionFade;
    out.cropUvMinX = c.cropUvMinX;
    out.cropUvMinY = c.cropUvMinY;
    out.cropUvMaxX = c.cropUvMaxX;
    out.cropUvMaxY = c.cropUvMaxY;
    out.clipEnabled = c.clipEnabled;
    out.clipLeft = c.clipLeft;
    out.clipTop = c.clipTop;
    out.clipRight = c.clipRight;
    out.clipBottom = c.clipBottom;
    out.maskEnabled = c.maskEnabled;
    out.maskOpacity = c.maskOpacity;
    out.maskInvert = c.maskInvert;
}

// Works out how large the picture is relative to the shape, where 1 fills that axis. For a 100 x
// 100 texture in a 400 x 200 shape and an imageScale of 1, fit 3 takes the smaller ratio 2 and
// gives (0.5, 1), fit 4 takes 4 and gives (1, 2), and fit 2 shows the texture at its own size
// times the viewport scale, (0.25, 0.5) at scale 1. Other fits use imageScale alone.
MotionDesignerImageConstants BuildImageConstants(const ElementPlan& plan, std::uint32_t textureWidth,
                                                 std::uint32_t textureHeight)
{
    const double texX = std::max(textureWidth, 1u);
    const double texY = std::max(textureHeight, 1u);
    Point2 scale = plan.imageScale;
    const Point2 shape = plan.shapePixelSize;
    if (plan.imageFit == 3 || plan.imageFit == 4)
    {
        const double rx = shape.x / texX;
        const double ry = shape.y / texY;
        const double k = plan.imageFit == 3 ? std::min(rx, ry) : std::max(rx, ry);
        scale.x *= k * texX / std::max(shape.x, 1.0);
        scale.y *= k * texY / std::max(shape.y, 1.0);
    }
    else if (plan.imageFit == 2)
    {
        scale.x *= plan.viewportScale.x * texX / std::max(shape.x, 1.0);
        scale.y *= plan.viewportScale.y * texY / std::max(shape.y, 1.0);
    }

    const MotionDesignerElementConstants& c = plan.constants;
    MotionDesignerImageConstants out;
    // Keeps the scale above zero; one that is not finite becomes the smallest.
    out.displayScaleX = static_cast<float>(ClampFinite(scale.x, 1e-6, 1e6, 1e-6));
    out.displayScaleY = static_cast<float>(ClampFinite(scale.y, 1e-6, 1e6, 1e-6));
    out.opacity = plan.imageOpacity;
    out.wrapX = plan.wrapX ? 1.0f : 0.0f;
    out.wrapY = plan.wrapY ? 1.0f : 0.0f;
    out.flipX = plan.flipX ? 1.0f : 0.0f;
    out.flipY = plan.flipY ? 1.0f : 0.0f;
    CopyFeatherCropClipAndMask(c, out);
    // A plan without an element gets -1, which turns the shape clip off, as kinds 4 and 6 do.
    const std::int32_t kind = plan.element ? plan.element->kind : -1;
    out.shapeClipEnabled = (kind >= 0 && kind <= 10 && kind != 4 && kind != 6) ? 1.0f : 0.0f;
    out.shapeKind = c.shapeKind;
    out.cornerTopLeft = c.cornerTopLeft;
    out.cornerTopRight = c.cornerTopRight;
    out.cornerBottomRight = c.cornerBottomRight;
    out.cornerBottomLeft = c.cornerBottomLeft;
    out.shapeAspectRatio = c.shapeAspectRatio;
    out.maskUvScaleX = c.maskUvScaleX;
    out.maskUvScaleY = c.maskUvScaleY;
    out.maskUvOffsetX = c.maskUvOffsetX;
    out.maskUvOffsetY = c.maskUvOffsetY;
    out.textureOffsetX = static_cast<float>(plan.textureOffset.x);
    out.textureOffsetY = static_cast<float>(plan.textureOffset.y);
    return out;
}

MotionDesignerTextConstants BuildTextConstants(const ElementPlan& plan, const MotionDesignerFloat4& color)
{
    const MotionDesignerElementConstants& c = plan.constants;
    MotionDesignerTextConstants out;
    out.color = color;
    CopyFeatherCropClipAndMask(c, out);
    return out;
}

// Gives one code per module: 0 for unset, 1 for set, 2 for set and marked as a function module.
// Modules {1, 0, 1} with marks {1, 1, 0} give {2, 0, 1}. The result is empty when the low byte of
// qrShapes is 0 or the two lists differ in length; the equal length is what lets the loop share
// one index.
std::vector<std::uint8_t> PackStyledQrModules(const MotionDesignerRenderElement& element)
{
    const bool styled = (element.qrShapes & 0xFF) != 0;
    if (!styled || element.qrFunctionModules.size() != element.qrModules.size())
        return {};
    std::vector<std::uint8_t> codes(element.qrModules.size(), 0);
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (element.qrModules[i] != 0)
            codes[i] = element.qrFunctionModules[i] != 0 ? 2 : 1;
    return codes;
}

// The rectangle is given in pixels of the element and mapped through its quad, so it follows any
// rotation. For a 200 x 100 element, the rectangle from (50, 25) to (150, 75) covers 0.25..0.75 of
// both axes, has an aspect ratio of 2, and a radius of 10 becomes a corner of 10 / 50 = 0.2.
SolidRectanglePass BuildSolidRectanglePass(const ElementPlan& plan, double left, double top, double right,
                                           double bottom, const MotionDesignerFloat4& color, double radius)
{
    const double w = std::max(plan.pixelSize.x, 1.0);
    const double h = std::max(plan.pixelSize.y, 1.0);
    const double u0 = left / w, u1 = right / w, v0 = top / h, v1 = bottom / h;
    SolidRectanglePass pass;
    pass.vertices = SubQuad(plan.quad, u0, v0, u1, v1);

    const MotionDesignerElementConstants& from = plan.constants;
    // Only the fields assigned below are set; the rest, the stroke among them, keep their
    // defaults, so the element's own outline is not repeated on the rectangle.
    MotionDesignerElementConstants& c = pass.constants;
    c.featherUvX = from.featherUvX;
    c.featherUvY = from.featherUvY;
    c.reflectionClipRatio = from.reflectionClipRatio;
    c.reflectionFade = from.reflectionFade;
    c.cropUvMinX = from.cropUvMinX;
    c.cropUvMinY = from.cropUvMinY;
    c.cropUvMaxX = from.cropUvMaxX;
    c.cropUvMaxY = from.cropUvMaxY;
    c.clipEnabled = from.clipEnabled;
    c.clipLeft = from.clipLeft;
    c.clipTop = from.clipTop;
    c.clipRight = from.clipRight;
    c.clipBottom = from.clipBottom;
    c.maskEnabled = from.maskEnabled;
    c.maskOpacity = from.maskOpacity;
    c.maskInvert = from.maskInvert;

    const double rw = std::max(right - left, 1.0);
    const double rh = std::max(bottom - top, 1.0);
    // Corners are fractions of the shorter side, and 0.5 rounds that side completely.
    const float corner = static_cast<float>(ClampFinite(radius / std::min(rw, rh), 0.0, 0.5, 0.0));
    c.cornerTopLeft = c.cornerTopRight = c.cornerBottomRight = c.cornerBottomLeft = corner;
    c.shapeAspectRatio = static_cast<float>(ClampFinite(rw / rh, 1e-6, 1e6, 1e-6));
    // SubQuad gives the rectangle texture coordinates of its own from 0 to 1; this scale and
    // offset lead back to its place in the element, here 0.5 and 0.25 for the example above. All
    // four are set or none, so one bad value cannot leave a mixed mapping.
    const double uvs[4] = {u1 - u0, v1 - v0, u0, v0};
    if (std::all_of(std::begin(uvs), std::end(uvs), [](double value) { return std::isfinite(value); }))
    {
        c.maskUvScaleX = static_cast<float>(uvs[0]);
        c.maskUvScaleY = static_cast<float>(uvs[1]);
        c.maskUvOffsetX = static_cast<float>(uvs[2]);
        c.maskUvOffsetY = static_cast<float>(uvs[3]);
    }
    c.fillColor = color;
    return pass;
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
