/*
 * Turns one face of one render element into an ElementPlan: quads in clip space, shader constants,
 * and lists of the extra passes drawn around the element. BuildElement empties the plan first,
 * then fills in quads, pixel sizes and element constants. That order matters, because the QR
 * block, the shadow, glow and bounding passes, the outline and the selection overlay read those
 * values back from the plan. Corners are worked out in target pixels and turned into clip space
 * last; effects and handles are then given in plan pixels and mapped through the finished quad.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/designer/MotionDesignerDiagnostics.h"
#include "runtime/graphics/designer/MotionDesignerGeometry.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace
{

using namespace Detail;

// A dark backing for the light handles and the line above the element, so that they stay visible
// on light content.
constexpr MotionDesignerFloat4 kHandleBorder{0.004f, 0.012f, 0.032f, 0.88f};

std::string Utf8(const std::wstring& text)
{
    std::string out;
    Core::Text::TryWideToUtf8(text, out);
    return out;
}

// Two indices close in from both ends. Text of white space alone makes them meet and gives an
// empty string, which FillQr takes as no logo.
std::wstring Trimmed(const std::wstring& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsWhiteSpace(text[first]))
        ++first;
    while (last > first && IsWhiteSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Whether `word` (lower case) is in `text` once A-Z are lowered, without a lowered copy:
// the plan is built every frame.
bool Contains(std::wstring_view text, std::wstring_view word)
{
    if (word.size() > text.size())
        return false;
    // Tries the starts at which the whole word still fits, so "InnerGlow" matches "inner" at start
    // 0. An empty word matches at once.
    for (std::size_t start = 0; start + word.size() <= text.size(); ++start)
    {
        std::size_t i = 0;
        while (i < word.size() && Core::Text::AsciiLower(text[start + i]) == word[i])
            ++i;
        if (i == word.size())
            return true;
    }
    return false;
}

// Adds one shadow or glow rectangle, given in plan pixels from the element's top-left corner, to
// the given list. The offsets say how far the effect is moved from the element; the caller has
// already moved the rectangle by them. An empty rectangle or an invisible colour adds nothing.
void AppendEffectPass(const ElementPlan& plan, std::vector<SolidRectanglePass>& passes, double opacity, double left,
                      double top, double right, double bottom, double offsetX, const MotionDesignerColor& color,
                      double offsetY, double spread, bool inner, bool boxFalloff, bool thirdSwitch, double blur,
                      double alphaFactor)
{
    MotionDesignerFloat4 rgba = ClampedColor(color);
    // The factor, a glow's intensity for instance, is clamped together with the colour's alpha
    // before the opacity applies, so it cannot lift the pass above the element's opacity. Alpha
    // 0.8, factor 0.5 and opacity 0.5 give 0.2.
    rgba[3] = static_cast<float>(Clamp01(Clamp01(color.alpha * alphaFactor) * opacity));
    // The alpha test is a negated comparison so that NaN is dropped as well.
    if (left >= right || top >= bottom || !(rgba[3] > 0.0f))
        return;
    SolidRectanglePass pass = BuildSolidRectanglePass(plan, left, top, right, bottom, rgba, 0.0);
    MotionDesignerElementConstants& c = pass.constants;
    // The pass takes over the element's shape and corners, so an ellipse gets an elliptical shadow
    // instead of a rectangular one. The feather is cleared, since the blur set below softens the
    // edge.
    c.shapeKind = plan.constants.shapeKind;
    c.cornerTopLeft = plan.constants.cornerTopLeft;
    c.cornerTopRight = plan.constants.cornerTopRight;
    c.cornerBottomRight = plan.constants.cornerBottomRight;
    c.cornerBottomLeft = plan.constants.cornerBottomLeft;
    c.shapeAspectRatio = plan.constants.shapeAspectRatio;
    c.featherUvX = 0.0f;
    c.featherUvY = 0.0f;
    // The mask offset moves against the shift, as a fraction of the element's size: 20 pixels on
    // an element 200 pixels wide subtract 0.1. A shift that is not finite leaves the offset as it
    // was.
    const double shiftU = offsetX / std::max(plan.pixelSize.x, 1.0);
    const double shiftV = offsetY / std::max(plan.pixelSize.y, 1.0);
    if (std::isfinite(shiftU))
        c.maskUvOffsetX = static_cast<float>(c.maskUvOffsetX - shiftU);
    if (std::isfinite(shiftV))
        c.maskUvOffsetY = static_cast<float>(c.maskUvOffsetY - shiftV);
    c.visualEffectMode = inner ? 2.0f : 1.0f;
    // Spread and blur become fractions of the shorter side, so 10 pixels on a 200 x 100 element
    // give 0.1. The blur keeps a tiny minimum and so does not reach zero even for a hard edge.
    const double m = std::max(std::min(plan.pixelSize.x, plan.pixelSize.y), 1.0);
    c.visualEffectSpreadUv = static_cast<float>(ClampFinite(std::max(spread, 0.0) / m, 0.0, 16.0, 0.0));
    c.visualEffectBlurUv = static_cast<float>(ClampFinite(std::max(blur, 0.0001) / m, 0.000001, 16.0, 0.000001));
    // Two independent bits carried in a float: both switches together give 3.
    c.visualEffectFlags = static_cast<float>((boxFalloff ? 1 : 0) + (thirdSwitch ? 2 : 0));
    passes.push_back(pass);
}

// Overlay passes keep the element's mask but none of its look.
SolidRectanglePass OverlayPass(SolidRectanglePass pass)
{
    MotionDesignerElementConstants& c = pass.constants;
    // Handles reach beyond the element's edges, so its clip rectangle, crop or shortened
    // reflection would cut parts of them away if they stayed in force.
    c.featherUvX = c.featherUvY = 0.0f;
    c.reflectionClipRatio = 1.0f;
    c.reflectionFade = 0.0f;
    c.cropUvMinX = c.cropUvMinY = 0.0f;
    c.cropUvMaxX = c.cropUvMaxY = 1.0f;
    c.clipEnabled = 0.0f;
    return pass;
}

// Plans a dashed outline, eight square handles and, unless the element is locked, a round handle
// above the top edge. Sizes are in plan pixels, so the handles do not grow with the element or the
// viewport's scale. Within the pass list the parts go from back to front: backing, fill, ring.
void AppendSelectionOverlay(ElementPlan& plan)
{
    const double w = plan.pixelSize.x;
    const double h = plan.pixelSize.y;
    const bool locked = plan.locked;
    const double outlineWidth = locked ? 1.5 : 1.25;
    const MotionDesignerFloat4 outline = locked ? MotionDesignerFloat4{1.0f, 1.0f, 1.0f, 0.78f}
                                                : MotionDesignerFloat4{1.0f, 1.0f, 1.0f, 0.98f};
    const MotionDesignerFloat4 handleFill = locked ? MotionDesignerFloat4{0.94f, 0.945f, 0.952f, 1.0f}
                                                   : MotionDesignerFloat4{1.0f, 1.0f, 1.0f, 1.0f};
    plan.selectionStrokes.push_back(
        BuildDesignerOverlayRectangleStrokePass(plan.quad, w, h, outlineWidth, outline, true));

    // An outline without a fill: the fill colour is fully transparent and the stroke is a fraction
    // of the rectangle's side. 1/9 of a 9 pixel handle and 0.1 of the 10 pixel round handle both
    // come to one pixel.
    const auto ring = [&](double left, double top, double right, double bottom, double radius, float strokeUv) {
        SolidRectanglePass pass = BuildSolidRectanglePass(plan, left, top, right, bottom, {}, radius);
        pass.constants.strokeUvX = pass.constants.strokeUvY = strokeUv;
        pass.constants.strokeColor = kHandleBorder;
        return OverlayPass(pass);
    };
    // Corners and edge midpoints. A 12 pixel dark square lies under a 9 pixel fill, which leaves a
    // dark margin of 1.5 pixels around it.
    const Point2 handles[8] = {{0, 0}, {w / 2, 0}, {w, 0}, {0, h / 2}, {w, h / 2}, {0, h}, {w / 2, h}, {w, h}};
    for (const Point2& c : handles)
    {
        plan.selectionPasses.push_back(
            OverlayPass(BuildSolidRectanglePass(plan, c.x - 6, c.y - 6, c.x + 6, c.y + 6, kHandleBorder, 0.0)));
        plan.selectionPasses.push_back(
            OverlayPass(BuildSolidRectanglePass(plan, c.x - 4.5, c.y - 4.5, c.x + 4.5, c.y + 4.5, handleFill, 0.0)));
        plan.selectionPasses.push_back(ring(c.x - 4.5, c.y - 4.5, c.x + 4.5, c.y + 4.5, 0.0, 1.0f / 9.0f));
    }
    // A locked element keeps its outline and square handles but gets neither the line nor the
    // round handle above it.
    if (locked)
        return;
    const double cx = w / 2;
    // Negative y lies above the top edge. The line runs from there up to -26, which is also the
    // centre of the round handle (-33 to -19); a radius of 7 on that 14 pixel square makes it a
    // circle.
    plan.selectionPasses.push_back(
        OverlayPass(BuildSolidRectanglePass(plan, cx - 1.5, -26, cx + 1.5, 0, kHandleBorder, 0.0)));
    plan.selectionStrokes.push_back(
        BuildDesignerOverlayLineStrokePass(plan.quad, w, h, cx, -26, cx, 0, 1.25, outline, true));
    plan.selectionPasses.push_back(
        OverlayPass(BuildSolidRectanglePass(plan, cx - 7, -33, cx + 7, -19, kHandleBorder, 7.0)));
    plan.selectionPasses.push_back(
        OverlayPass(BuildSolidRectanglePass(plan, cx - 5, -31, cx + 5, -21, handleFill, 5.0)));
    plan.selectionPasses.push_back(ring(cx - 5, -31, cx + 5, -21, 5.0, 0.1f));
}

// Fills the QR constants, the content hash and the logo's quad. It copies opacity, corners,
// feather, crop, clip and mask from plan.constants and measures by shapePixelSize and shapeQuad,
// so it must run after these are set.
void FillQr(ElementPlan& plan, const MotionDesignerRenderElement& element)
{
    const std::uint32_t size = element.qrModuleCount;
    // The low byte of qrShapes switches styling on; the three bytes above it hold the module,
    // finder and finder centre styles. Styling also needs a function module list as long as the
    // module list; otherwise the style names of the element apply.
    const bool styledSwitch = (element.qrShapes & 0xFF) != 0;
    const bool styled = styledSwitch && element.qrFunctionModules.size() == element.qrModules.size();

    // A 64-bit FNV-1a hash over the size, the modules and, for a styled code, the function
    // modules. Colours and style choices are not mixed in, so changing those alone leaves it the
    // same.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // Mixed from the lowest byte up by shifting, so the result does not depend on the machine's
    // byte order.
    for (int i = 0; i < 4; ++i)
        mix(static_cast<std::uint8_t>(size >> (8 * i)));
    for (const std::uint8_t module : element.qrModules)
        mix(module);
    if (styled && !element.qrFunctionModules.empty())
        for (const std::uint8_t style : element.qrFunctionModules)
            mix(style);
    plan.qrContentHash = hash;

    MotionDesignerQrConstants& qr = plan.qr;
    const MotionDesignerElementConstants& c = plan.constants;
    qr.elementPixelWidth = static_cast<float>(Finite(plan.shapePixelSize.x, 1.0));
    qr.elementPixelHeight = static_cast<float>(Finite(plan.shapePixelSize.y, 1.0));
    qr.matrixSize = static_cast<float>(size);
    // Held to whole modules from 0 to 16: 2.6 becomes 3, and a value that is not finite becomes 4.
    qr.quietZoneModules = static_cast<float>(
        std::isfinite(element.qrQuietZoneModules) ? std::clamp(std::round(element.qrQuietZoneModules), 0.0, 16.0)
                                                  : 4.0);
    qr.moduleStyle = ResolveQrStyle(element.qrModuleStyle);
    qr.finderStyle = ResolveQrStyle(element.qrFinderStyle);
    if (styled)
    {
        qr.styledPatterns = 1.0f;
        // Styled shapes need at least 4 pixels per module. A code of 25 modules with a quiet zone
        // of 4 on both sides spans 33: at 132 pixels it has exactly 4 and keeps its styles, at 120
        // it has about 3.6 and falls back to squares.
        const double modulePixels = static_cast<double>(std::min(qr.elementPixelWidth, qr.elementPixelHeight)) /
                                    std::max(2.0 * qr.quietZoneModules + qr.matrixSize, 1.0);
        if (modulePixels >= 4.0)
        {
            qr.moduleStyle = static_cast<float>((element.qrShapes >> 8) & 0xFF);
            qr.finderStyle = static_cast<float>((element.qrShapes >> 16) & 0xFF);
            qr.finderCenterStyle = static_cast<float>((static_cast<std::uint32_t>(element.qrShapes) >> 24) & 0xFF);
        }
        else
        {
            qr.moduleStyle = qr.finderStyle = qr.finderCenterStyle = 0.0f;
        }
        // Without custom colours the finders take the fill colour, which is also the foreground of
        // the other modules.
        qr.finderRingColor =
            element.qrCustomFinderColors ? ClampedColor(element.qrFinderRingColor) : ClampedColor(element.fillColor);
        qr.finderCenterColor = element.qrCustomFinderColors ? ClampedColor(element.qrFinderCenterColor)
                                                            : ClampedColor(element.fillColor);
    }
    qr.opacity = c.opacity;
    // The matrix counts as valid when the list holds exactly size x size modules, 625 for a size
    // of 25. The product is taken in 64 bits so that a huge size cannot wrap round to a matching
    // length.
    qr.matrixValid =
        size != 0 && element.qrModules.size() == static_cast<std::uint64_t>(size) * size ? 1.0f : 0.0f;
    qr.foregroundColor = ClampedColor(element.fillColor);
    qr.backgroundColor = ClampedColor(element.qrBackgroundColor);
    qr.cornerTopLeft = c.cornerTopLeft;
    qr.cornerTopRight = c.cornerTopRight;
    qr.cornerBottomRight = c.cornerBottomRight;
    qr.cornerBottomLeft = c.cornerBottomLeft;
    qr.featherUvX = c.featherUvX;
    qr.featherUvY = c.featherUvY;
    qr.reflectionClipRatio = c.reflectionClipRatio;
    qr.reflectionFade = c.reflectionFade;
    qr.cropUvMinX = c.cropUvMinX;
    qr.cropUvMinY = c.cropUvMinY;
    qr.cropUvMaxX = c.cropUvMaxX;
    qr.cropUvMaxY = c.cropUvMaxY;
    qr.clipEnabled = c.clipEnabled;
    qr.clipLeft = c.clipLeft;
    qr.clipTop = c.clipTop;
    qr.clipRight = c.clipRight;
    qr.clipBottom = c.clipBottom;
    qr.maskEnabled = c.maskEnabled;
    qr.maskOpacity = c.maskOpacity;
    qr.maskInvert = c.maskInvert;
    qr.flipX = element.textureFlipHorizontal ? 1.0f : 0.0f;
    qr.flipY = element.textureFlipVertical ? 1.0f : 0.0f;

    plan.logoPath = Trimmed(element.qrLogoPath);
    // The limit of 30 percent bounds how much of the code a logo can hide. A blank path, a size of
    // zero or an invalid matrix turns the logo off.
    const double logoSize = ClampFinite(element.qrLogoSizePercent, 0.0, 30.0, 0.0);
    qr.logoEnabled = qr.matrixValid > 0.5f && !plan.logoPath.empty() && logoSize > 0.0 ? 1.0f : 0.0f;
    qr.logoSizeFraction = static_cast<float>(logoSize / 100.0);
    qr.logoShape = ResolveQrStyle(element.qrLogoShape);
    qr.logoBackgroundColor = ClampedColor(element.qrLogoBackgroundColor);

    const double w = plan.shapePixelSize.x;
    const double h = plan.shapePixelSize.y;
    const double f = logoSize / 100.0;
    // The logo area is a centred square measured on the shorter side, and its image is inset by a
    // twelfth of that square, at least one pixel. On 400 x 200 pixels at 20 percent the square is
    // 40 pixels wide, so halfU is 0.05, halfV is 0.1 and pad is about 3.3 pixels.
    const double pad = std::max(logoSize * std::min(w, h) / 100.0 / 12.0, 1.0);
    const double halfU = std::min(h / w, 1.0) * f / 2.0;
    const double halfV = std::min(w / h, 1.0) * f / 2.0;
    plan.logoQuad = SubQuad(plan.shapeQuad, 0.5 - halfU + pad / w, 0.5 - halfV + pad / h, 0.5 + halfU - pad / w,
                            0.5 + halfV - pad / h);
}

} // namespace

// Used for modules, finders and the logo's shape alike. An unknown or empty name falls through to
// square, so a misspelt style still draws.
float ResolveQrStyle(std::wstring_view text)
{
    const std::wstring word = CompactLower(text);
    if (word == L"dot" || word == L"dots" || word == L"circle" || word == L"circles")
        return 2.0f;
    if (word == L"round" || word == L"rounded")
        return 1.0f;
    return 0.0f;
}

namespace
{

// The quad of the rectangle (x, y, w, h) in canvas units, turned, skewed, mirrored and
// rotated as the element is.
CornerQuad TransformedQuad(const MotionDesignerRenderElement& element, double x, double y, double areaWidth,
                           double areaHeight,
                           const Viewport& viewport, std::uint32_t width, std::uint32_t height,
                           const FaceProjection& face)
{
    const double sx = viewport.pixelsPerUnitX;
    const double sy = viewport.pixelsPerUnitY;
    const double x0 = viewport.offsetX + sx * x;
    const double x1 = viewport.offsetX + sx * (x + areaWidth);
    const double y0 = viewport.offsetY + sy * y;
    const double y1 = viewport.offsetY + sy * (y + areaHeight);
    // The steps below turn about this centre in a fixed order: face, skew, mirror, rotation. They
    // do not commute, so swapping them changes the picture. The centred square of a square or
    // circle shares the element's centre, which keeps both quads turning about the same point.
    const double cx = (x0 + x1) / 2.0;
    const double cy = (y0 + y1) / 2.0;
    // The low bit of the index picks the right side and the high bit the bottom; the texture
    // coordinates below rely on this order.
    Point2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};

    if (element.cubeGeometry != 0)
        for (Point2& p : corners)
        {
            // The face works in canvas units, so the pixel scales are divided out and put back
            // afterwards. Otherwise unequal scales would distort the turn.
            const double u = (p.x - cx) / sx;
            const double v = (p.y - cy) / sy;
            p = {cx + sx * (u * face.axisU.x + v * face.axisV.x + face.offset.x),
                 cy + sy * (u * face.axisU.y + v * face.axisV.y + face.offset.y)};
        }
    for (const MotionDesignerRenderSkewEffect& skew : element.skewEffects)
    {
        // The limit of 89 degrees keeps the tangent away from its pole at 90. Several skews apply
        // one after the other, each to the corners the previous one left.
        const double kx = std::tan(std::clamp(skew.skewXDegrees, -89.0, 89.0) * std::numbers::pi / 180.0);
        const double ky = std::tan(std::clamp(skew.skewYDegrees, -89.0, 89.0) * std::numbers::pi / 180.0);
        // Both new coordinates are computed from the old point before it is replaced. At 45
        // degrees of horizontal skew, a corner 50 pixels below the centre moves 50 pixels to the
        // right.
        for (Point2& p : corners)
            p = {p.x + kx * (p.y - cy), p.y + ky * (p.x - cx)};
    }
    const double theta = Finite(element.rotationDegrees * std::numbers::pi / 180.0, 0.0);
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);
    const double w = std::max(width, 1u);
    const double h = std::max(height, 1u);
    CornerQuad quad{};
    for (int i = 0; i < 4; ++i)
    {
        double dx = corners[i].x - cx;
        double dy = corners[i].y - cy;
        // Mirroring comes before the rotation, so it acts along the element's own axes and not the
        // target's. With y pointing down, a positive angle then turns the element clockwise.
        if (element.mirrorHorizontal)
            dx = -dx;
        if (element.reflectionFlipped)
            dy = -dy;
        const double x = cx + dx * cosT - dy * sinT;
        const double y = cy + dy * cosT + dx * sinT;
        // Clip space runs from -1 to 1 with y pointing up, hence the reversed sign: pixel (960, 0)
        // of a 1920 x 1080 target becomes (0, 1). Texture coordinates stay with their corner, so a
        // mirrored element shows mirrored content.
        quad[i] = {static_cast<float>(2.0 * x / w - 1.0), static_cast<float>(1.0 - 2.0 * y / h),
                   static_cast<float>(i % 2), static_cast<float>(i / 2)};
    }
    return quad;
}

} // namespace

CornerQuad ElementVertices(const MotionDesignerRenderElement& element, const Viewport& viewport,
                           std::uint32_t width, std::uint32_t height, const FaceProjection& face)
{
    return TransformedQuad(element, element.x, element.y, element.width, element.height, viewport, width, height,
                           face);
}

namespace
{

// Makes a used plan as a new one is, keeping the storage of its texts and lists.
void ResetKeepingStorage(ElementPlan& plan)
{
    // A moved-from string or vector has unspecified contents, so each one is taken out whole,
    // emptied, and put back after the reset. A text or list member left out here would still be
    // reset but would lose its storage.
    const auto keep = [](auto& member) {
        auto kept = std::move(member);
        kept.clear();
        return kept;
    };
    auto elementId = keep(plan.elementId);
    auto liveSourceId = keep(plan.liveSourceId);
    auto imagePath = keep(plan.imagePath);
    auto maskPath = keep(plan.maskPath);
    auto text = keep(plan.text);
    auto fontFamily = keep(plan.fontFamily);
    auto logoPath = keep(plan.logoPath);
    auto behindPasses = keep(plan.behindPasses);
    auto innerGlowPasses = keep(plan.innerGlowPasses);
    auto selectionStrokes = keep(plan.selectionStrokes);
    auto selectionPasses = keep(plan.selectionPasses);
    auto strokeVertices = keep(plan.stroke.vertices);
    // Sets the flags, constants, hashes and pointers back to their defaults. BuildElement sets
    // several of these only under conditions, so values of an earlier element would otherwise show
    // through.
    plan = ElementPlan{};
    plan.elementId = std::move(elementId);
    plan.liveSourceId = std::move(liveSourceId);
    plan.imagePath = std::move(imagePath);
    plan.maskPath = std::move(maskPath);
    plan.text = std::move(text);
    plan.fontFamily = std::move(fontFamily);
    plan.logoPath = std::move(logoPath);
    plan.behindPasses = std::move(behindPasses);
    plan.innerGlowPasses = std::move(innerGlowPasses);
    plan.selectionStrokes = std::move(selectionStrokes);
    plan.selectionPasses = std::move(selectionPasses);
    plan.stroke.vertices = std::move(strokeVertices);
}

void Utf8Into(const std::wstring& text, std::string& out)
{
    // Clearing keeps the string's storage and spares the conversion for elements without an image
    // or mask.
    if (text.empty())
    {
        out.clear();
        return;
    }
    out = Utf8(text);
}

} // namespace

ElementPlan BuildElement(const MotionDesignerRenderElement& element, const Viewport& viewport, std::uint32_t width,
                         std::uint32_t height, const std::set<std::wstring>& selectedIds,
                         const FaceProjection& face)
{
    ElementPlan plan;
    BuildElement(element, viewport, width, height, selectedIds, face, plan);
    return plan;
}

// The plan passed in may come from any earlier element, since it is reset first. An element of
// zero size still gets a plan, with its pixel sizes raised to 1.
void BuildElement(const MotionDesignerRenderElement& element, const Viewport& viewport, std::uint32_t width,
                  std::uint32_t height, const std::set<std::wstring>& selectedIds, const FaceProjection& face,
                  ElementPlan& plan)
{
    ResetKeepingStorage(plan);
    plan.element = &element;
    plan.elementId = element.id;

    plan.quad = ElementVertices(element, viewport, width, height, face);
    // Squares and circles draw in a centred square of the shorter side (at least 1).
    double shapeX = element.x, shapeY = element.y, shapeW = element.width, shapeH = element.height;
    if (element.kind == 8 || element.kind == 9)
    {
        // An element 200 x 100 at x = 10 gets a side of 100 and shapeX = 60. The shape has its own
        // quad from here on, while plan.quad still covers the whole element for effects, outline
        // and handles.
        const double smaller = std::min(element.width, element.height);
        const double side = smaller > 1.0 ? smaller : 1.0;
        shapeX = element.x + (element.width - side) / 2.0;
        shapeY = element.y + (element.height - side) / 2.0;
        shapeW = shapeH = side;
        plan.shapeQuad = TransformedQuad(element, shapeX, shapeY, side, side, viewport, width, height, face);
    }
    else
    {
        plan.shapeQuad = plan.quad;
    }
    plan.maskQuad = plan.shapeQuad;

    plan.liveSourceId = element.videoSourceId;
    Utf8Into(element.imagePath, plan.imagePath);
    Utf8Into(element.maskImagePath, plan.maskPath);
    plan.hasImageSource = !element.videoSourceId.empty() || !element.imagePath.empty();
    plan.text = element.text;
    plan.fontFamily = element.fontFamily;
    plan.fontSize = element.fontSize;

    plan.imageOpacity = static_cast<float>(Clamp01(element.opacity * element.imageFillOpacity));
    const std::wstring_view fit = element.imageFillSizeMode;
    using Core::Text::EqualsIgnoringAsciiCase;
    // The name is compared without regard to ASCII case; an empty or unknown one means stretch.
    plan.imageFit = EqualsIgnoringAsciiCase(fit, L"original") ? 2
                    : EqualsIgnoringAsciiCase(fit, L"fit")    ? 3
                    : EqualsIgnoringAsciiCase(fit, L"fill")   ? 4
                                                              : 1;
    // The minimum keeps a zero or negative scale from collapsing or reversing the image; reversing
    // is left to the flip flags.
    plan.imageScale = {std::max(Finite(element.imageFillScaleX, 1.0), 0.01),
                       std::max(Finite(element.imageFillScaleY, 1.0), 0.01)};
    plan.textureOffset = {element.textureOffsetX, element.textureOffsetY};
    plan.wrapX = (element.imageFillWrap & 1u) != 0;
    plan.wrapY = (element.imageFillWrap & 2u) != 0;
    plan.viewportScale = {viewport.pixelsPerUnitX, viewport.pixelsPerUnitY};
    // Inequality of two bools is an exclusive or: an image flip and a texture flip along the same
    // axis cancel out.
    plan.flipX = ((element.imageFlip & 1u) != 0) != element.textureFlipHorizontal;
    plan.flipY = ((element.imageFlip & 2u) != 0) != element.textureFlipVertical;
    plan.selected = element.selected || selectedIds.count(element.id) != 0;
    plan.locked = element.locked;

    MotionDesignerElementConstants& c = plan.constants;
    // Text, image and QR kinds choose a pass; the other listed kinds stay with the element shader
    // and choose a shape, whose code differs from the kind (kind 2 is shape 1, the ellipse). Kinds
    // not listed draw as rectangles.
    switch (element.kind)
    {
    case 4: plan.passKind = 3; break;
    case 5: plan.passKind = 2; break;
    case 6: plan.passKind = 4; break;
    case 2: c.shapeKind = 1.0f; break;
    case 3: c.shapeKind = 2.0f; break;
    case 10: c.shapeKind = 3.0f; break;
    case 8: c.shapeKind = 4.0f; break;
    case 9: c.shapeKind = 5.0f; break;
    default: break;
    }
    c.opacity = static_cast<float>(Clamp01(element.opacity));

    const double sx = viewport.pixelsPerUnitX;
    const double sy = viewport.pixelsPerUnitY;
    // Sizes are made positive and at least one pixel because the code below divides by them. The
    // two differ for squares and circles, whose shape is smaller than a frame with unequal sides.
    plan.shapePixelSize = {std::max(std::abs(shapeW * sx), 1.0), std::max(std::abs(shapeH * sy), 1.0)};
    plan.pixelSize = {std::max(std::abs(element.width * sx), 1.0), std::max(std::abs(element.height * sy), 1.0)};
    plan.pixelTopLeft = {viewport.offsetX + sx * element.x, viewport.offsetY + sy * element.y};
    plan.pixelBottomRight = {plan.pixelTopLeft.x + plan.pixelSize.x, plan.pixelTopLeft.y + plan.pixelSize.y};

    if (plan.passKind == 3)
    {
        plan.textIdentity = Text::ContentIdentity(element, plan.shapePixelSize.x, plan.shapePixelSize.y);
        plan.textAnyWidthIdentity = Text::ContentIdentityAtAnyWidth(element, plan.shapePixelSize.y, sx, sy);
    }

    // A feather of half a pixel or less is dropped; a larger one becomes a fraction of that axis,
    // at most 0.5, where opposite edges meet. 10 units at scale 2 over 100 pixels give 0.2.
    const auto feather = [&](double scale, double pixels) {
        const double extent = element.featherAmount * scale;
        if (!std::isfinite(extent) || extent <= 0.5)
            return 0.0f;
        return static_cast<float>(ClampFinite(extent / pixels, 0.0, 0.5, 0.0));
    };
    c.featherUvX = feather(sx, plan.pixelSize.x);
    c.featherUvY = feather(sy, plan.pixelSize.y);

    const double m = std::min(sx, sy);
    const double shorter = std::min(plan.shapePixelSize.x, plan.shapePixelSize.y);
    // Radii are fractions of the shape's shorter side, up to 0.5 for a full half circle. The
    // smaller scale is used for both axes: radius 10 at scale 2 on a shape of 200 x 80 pixels
    // gives 0.25.
    const auto corner = [&](double radius) {
        return static_cast<float>(ClampFinite(radius * m / shorter, 0.0, 0.5, 0.0));
    };
    c.cornerTopLeft = corner(element.cornerRadiusTopLeft);
    c.cornerTopRight = corner(element.cornerRadiusTopRight);
    c.cornerBottomRight = corner(element.cornerRadiusBottomRight);
    c.cornerBottomLeft = corner(element.cornerRadiusBottomLeft);

    c.gradientEnabled = element.gradientEnabled ? 1.0f : 0.0f;
    c.gradientKind = Contains(element.gradientType, L"radial") ? 1.0f : 0.0f;
    // Texture flips turn the gradient with the content: a horizontal flip negates the angle, a
    // vertical one takes it from 180, so 30 becomes 150. The shader's angle is measured from 90 in
    // the opposite sense, so 90 becomes 0 radians.
    double angle = Finite(element.gradientAngle, 90.0);
    if (element.textureFlipHorizontal)
        angle = -angle;
    if (element.textureFlipVertical)
        angle = 180.0 - angle;
    c.gradientAngleRadians = static_cast<float>(Finite((90.0 - angle) * std::numbers::pi / 180.0, 0.0));
    c.gradientStart = static_cast<float>(ClampFinite(element.gradientStartPosition, -1024.0, 1024.0, -1024.0));
    c.gradientEnd = static_cast<float>(ClampFinite(element.gradientEndPosition, -1024.0, 1024.0, -1024.0));
    // Ends that coincide are moved slightly apart, so that the gradient keeps a length that can be
    // divided by.
    if (std::abs(c.gradientEnd - c.gradientStart) <= 0.0001f)
        c.gradientEnd = c.gradientStart + 0.0001f;
    c.gradientOffset = static_cast<float>(Finite(element.gradientOffset, 0.0));
    const std::wstring_view spread = element.gradientWrap;
    // These are substring tests, and mirror comes first: a name holding both "mirror" and "repeat"
    // mirrors. A name with none of the words clamps.
    c.gradientWrap = Contains(spread, L"mirror") ? 2.0f
                     : (Contains(spread, L"repeat") || Contains(spread, L"wrap")) ? 1.0f
                                                                                   : 0.0f;

    const double visible = element.reflectionLength;
    // The ratio leaves its default of 1 only when the cut lies more than half a pixel inside both
    // the top and the bottom. A length of 50 on a height of 200 gives 0.25.
    if (visible > 0.0 && element.height > 0.0 && visible * sy > 0.5 && visible * sy < plan.pixelSize.y - 0.5)
        c.reflectionClipRatio = static_cast<float>(Clamp01(visible / element.height));
    c.reflectionFade = element.reflectionFadeEnabled ? static_cast<float>(Clamp01(element.reflectionFade)) : 0.0f;

    // Crops are canvas units measured inwards from their edge: 20 off the right of a width of 200
    // makes the maximum 0.9. The divisors are at least 1, so an empty element does not divide by
    // zero.
    const double cropW = std::max(element.width, 1.0);
    const double cropH = std::max(element.height, 1.0);
    c.cropUvMinX = static_cast<float>(Clamp01(element.cropLeft / cropW));
    c.cropUvMinY = static_cast<float>(Clamp01(element.cropTop / cropH));
    c.cropUvMaxX = static_cast<float>(Clamp01(1.0 - element.cropRight / cropW));
    c.cropUvMaxY = static_cast<float>(Clamp01(1.0 - element.cropBottom / cropH));

    c.clipEnabled = element.hasClip ? 1.0f : 0.0f;
    // The clip rectangle follows the viewport but not the element's rotation or skew, so it stays
    // aligned with the target.
    c.clipLeft = static_cast<float>(Finite(viewport.offsetX + sx * element.clipLeft, 0.0));
    c.clipTop = static_cast<float>(Finite(viewport.offsetY + sy * element.clipTop, 0.0));
    c.clipRight = static_cast<float>(Finite(viewport.offsetX + sx * element.clipRight, 0.0));
    c.clipBottom = static_cast<float>(Finite(viewport.offsetY + sy * element.clipBottom, 0.0));

    c.maskEnabled = plan.maskPath.empty() ? 0.0f : 1.0f;
    c.maskOpacity = static_cast<float>(Clamp01(element.maskOpacity));
    c.maskInvert = element.maskInvert ? 1.0f : 0.0f;
    c.shapeAspectRatio =
        static_cast<float>(ClampFinite(plan.shapePixelSize.x / plan.shapePixelSize.y, 1e-6, 1e6, 1e-6));

    const double ew = std::max(element.width, 1e-6);
    const double eh = std::max(element.height, 1e-6);
    // Places the shape inside the element's frame as fractions. The square of a 200 x 100 element
    // has scale 0.5 by 1 and offset 0.25 by 0; a kind that fills its frame has scale 1 and offset
    // 0.
    c.maskUvScaleX = static_cast<float>(ClampFinite(shapeW / ew, 0.0, 1e6, 0.0));
    c.maskUvScaleY = static_cast<float>(ClampFinite(shapeH / eh, 0.0, 1e6, 0.0));
    c.maskUvOffsetX = static_cast<float>(Finite((shapeX - element.x) / ew, 0.0));
    c.maskUvOffsetY = static_cast<float>(Finite((shapeY - element.y) / eh, 0.0));

    c.fillColor = ClampedColor(element.fillColor);
    c.strokeColor = ClampedColor(element.strokeColor);
    c.gradientStartColor = ClampedColor(element.gradientStartColor);
    c.gradientEndColor = ClampedColor(element.gradientEndColor);

    if (plan.passKind == 4)
        FillQr(plan, element);

    const double s = std::max(std::min(sx, sy), 1e-6);
    const double opacity = c.opacity;
    for (const MotionDesignerRenderTextShadow& shadow : element.shadows)
    {
        const double blur = std::max(shadow.blur, 0.0) * s;
        const double spreadPixels = std::max(shadow.spread, 0.0) * s;
        const double ox = shadow.offsetX * sx;
        const double oy = shadow.offsetY * sy;
        // The rectangle grows by the spread and three times the blur, leaving room for the falloff
        // to fade before the edge. Blur 4 and spread 2 at scale 1 add 14 pixels on each side.
        const double e = spreadPixels + 3.0 * blur;
        AppendEffectPass(plan, plan.behindPasses, opacity, ox - e, oy - e, ox + e + plan.pixelSize.x,
                         oy + e + plan.pixelSize.y, ox, shadow.color, oy, spreadPixels, false, false, false, blur,
                         1.0);
    }

    if (plan.passKind != 3)
    {
        // Estimates the strongest alpha the element can show from its fill, outline, gradient and
        // image, times its opacity. A glow whose threshold lies above that is skipped. Text
        // elements get no glow passes here.
        double strongest = element.fillColor.alpha;
        if (element.strokeThickness > 0.0)
            strongest = std::max(strongest, element.strokeColor.alpha);
        if (element.gradientEnabled)
            strongest = std::max({strongest, element.gradientStartColor.alpha, element.gradientEndColor.alpha});
        if (plan.hasImageSource)
            strongest = std::max(strongest, element.imageFillOpacity);
        strongest *= element.opacity;
        // The margin of one millionth lets a glow through whose threshold equals the strength,
        // despite rounding.
        const double threshold = strongest > 1.0 ? 1.000001 : strongest < 0.0 ? 0.000001 : strongest + 0.000001;
        for (const MotionDesignerRenderGlow& glow : element.glows)
        {
            double t = Finite(glow.threshold, 0.0);
            // A threshold above 1 is read as a percentage: 50 becomes 0.5, while 1 stays 1.
            if (t > 1.0)
                t /= 100.0;
            t = std::clamp(t, 0.0, 1.0);
            if (t > threshold)
                continue;
            const double size = std::max(glow.size, 0.0) * s;
            if (Contains(glow.position, L"inner"))
            {
                // An inner glow stays within the element's own area, so it needs no padding and
                // goes into a separate list from the passes behind the element.
                const bool box = Contains(glow.blurType, L"box");
                AppendEffectPass(plan, plan.innerGlowPasses, opacity, 0, 0, plan.pixelSize.x, plan.pixelSize.y, 0,
                                 glow.color, 0, 0, true, box, false, size, Clamp01(glow.intensity));
                continue;
            }
            // The default falloff differs by position: an outer glow is a box unless "gaussian" is
            // named, an inner one is a box only when "box" is.
            const bool gaussian = Contains(glow.blurType, L"gaussian");
            const std::wstring_view padding = glow.padding;
            // Manual padding wins over automatic. Automatic padding is three times the size for a
            // gaussian and once for a box, so size 8 at scale 2 gives 48 or 16 pixels. With
            // neither word the pass ends at the element's edge.
            double extent = 0.0;
            if (Contains(padding, L"manual"))
                extent = std::max(glow.paddingAmount, 0.0);
            else if (Contains(padding, L"auto"))
                extent = (gaussian ? 3.0 : 1.0) * std::max(glow.size, 0.0);
            const double e = extent * s;
            AppendEffectPass(plan, plan.behindPasses, opacity, -e, -e, plan.pixelSize.x + e, plan.pixelSize.y + e, 0,
                             glow.color, 0, 0, false, !gaussian, glow.ignoreSourceBorder, size,
                             Clamp01(glow.intensity));
        }
    }

    for (const MotionDesignerRenderTextBounding& box : element.boundings)
    {
        MotionDesignerFloat4 color = ClampedColor(box.color);
        color[3] = static_cast<float>(opacity * Clamp01(box.color.alpha));
        // Padding widens the box by each axis's own scale, and negative padding counts as zero.
        // These boxes follow the shadows and glows in the list.
        const double left = -std::max(box.paddingLeft, 0.0) * sx;
        const double top = -std::max(box.paddingTop, 0.0) * sy;
        const double right = plan.pixelSize.x + std::max(box.paddingRight, 0.0) * sx;
        const double bottom = plan.pixelSize.y + std::max(box.paddingBottom, 0.0) * sy;
        // The negated comparisons also skip a box whose size or alpha came out as NaN.
        if (!(right - left > 0.0) || !(bottom - top > 0.0) || !(color[3] > 0.0f))
            continue;
        plan.behindPasses.push_back(
            BuildSolidRectanglePass(plan, left, top, right, bottom, color, std::max(box.cornerRadius, 0.0) * s));
    }

    try
    {
        plan.stroke = BuildStrokePass(element, plan.quad, plan.pixelSize.x, plan.pixelSize.y, sx, sy, c);
    }
    catch (const GraphicsException& failure)
    {
        // An outline too fine for the vertex budget (a dotted hairline around a very
        // long perimeter) must not cost the frame: the element is drawn without it.
        ReportDroppedEffectOnce(element.id, failure.what());
    }
    // The outline is now held as triangles in plan.stroke, so the element shader's own stroke is
    // switched off to avoid drawing it twice. This must follow BuildStrokePass, which is handed
    // these constants with the stroke colour still in them.
    c.strokeColor[3] = 0.0f;
    c.strokeUvX = c.strokeUvY = 0.0f;

    if (plan.selected)
        AppendSelectionOverlay(plan);
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
