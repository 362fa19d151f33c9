#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

using MotionDesignerFloat4 = std::array<float, 4>;

// The constant block of "MotionDesignerCheckerboardPixelShader".
struct MotionDesignerCheckerboardConstants
{
    float viewportLeft = 0.0f;
    float viewportTop = 0.0f;
    float tileSize = 12.0f;
    float opacity = 1.0f;
    MotionDesignerFloat4 baseColor{0.82f, 0.804f, 0.788f, 1.0f};
    MotionDesignerFloat4 alternateColor{0.918f, 0.906f, 0.898f, 1.0f};
};
static_assert(sizeof(MotionDesignerCheckerboardConstants) == 48);

// The constant block of "MotionDesignerElementPixelShader". Fractions ("Uv") are of the
// drawn area's width, height or shorter side; clip rectangles are target pixels.
struct MotionDesignerElementConstants
{
    float shapeKind = 0.0f; // 0 rectangle, 1 ellipse, 2 triangle, 3 star, 4 square, 5 circle
    float opacity = 1.0f;
    float strokeUvX = 0.0f;
    float strokeUvY = 0.0f;
    float featherUvX = 0.0f;
    float featherUvY = 0.0f;
    float cornerTopLeft = 0.0f;
    float cornerTopRight = 0.0f;
    float cornerBottomRight = 0.0f;
    float cornerBottomLeft = 0.0f;
    float gradientEnabled = 0.0f;
    float gradientKind = 0.0f; // 0 linear, 1 radial
    float gradientAngleRadians = 0.0f;
    float gradientStart = 0.0f;
    float gradientEnd = 1.0f;
    float gradientOffset = 0.0f;
    float gradientWrap = 0.0f; // 0 clamp, 1 repeat, 2 mirror
    float reflectionClipRatio = 1.0f;
    float reflectionFade = 0.0f;
    float cropUvMinX = 0.0f;
    float cropUvMinY = 0.0f;
    float cropUvMaxX = 1.0f;
    float cropUvMaxY = 1.0f;
    float clipEnabled = 0.0f;
    float clipLeft = 0.0f;
    float clipTop = 0.0f;
    float clipRight = 0.0f;
    float clipBottom = 0.0f;
    float maskEnabled = 0.0f;
    float maskOpacity = 1.0f;
    float maskInvert = 0.0f;
    float shapeAspectRatio = 1.0f;
    float visualEffectMode = 0.0f; // 0 none, 1 outer effect, 2 inner glow
    float visualEffectSpreadUv = 0.0f;
    float visualEffectBlurUv = 0.0f;
    float visualEffectFlags = 0.0f; // 1 box falloff, 2 hollow
    float maskUvScaleX = 1.0f;
    float maskUvScaleY = 1.0f;
    float maskUvOffsetX = 0.0f;
    float maskUvOffsetY = 0.0f;
    MotionDesignerFloat4 fillColor{};
    MotionDesignerFloat4 strokeColor{};
    MotionDesignerFloat4 gradientStartColor{};
    MotionDesignerFloat4 gradientEndColor{};
};
static_assert(sizeof(MotionDesignerElementConstants) == 224);

// The constant block of the text, glyph and stroke shaders.
struct MotionDesignerTextConstants
{
    MotionDesignerFloat4 color{};
    float featherUvX = 0.0f;
    float featherUvY = 0.0f;
    float reflectionClipRatio = 1.0f;
    float reflectionFade = 0.0f;
    float cropUvMinX = 0.0f;
    float cropUvMinY = 0.0f;
    float cropUvMaxX = 1.0f;
    float cropUvMaxY = 1.0f;
    float clipEnabled = 0.0f;
    float clipLeft = 0.0f;
    float clipTop = 0.0f;
    float clipRight = 0.0f;
    float clipBottom = 0.0f;
    float maskEnabled = 0.0f;
    float maskOpacity = 1.0f;
    float maskInvert = 0.0f;
    MotionDesignerFloat4 glyphUvRect{};
    float glyphImageEnabled = 0.0f;
    float glyphColorEnabled = 0.0f;
    float glyphReserved = 0.0f;
    float padding = 0.0f;
};
static_assert(sizeof(MotionDesignerTextConstants) == 112);

// The constant block of the image shaders.
struct MotionDesignerImageConstants
{
    float opacity = 1.0f;
    float displayScaleX = 1.0f;
    float displayScaleY = 1.0f;
    float wrapX = 0.0f;
    float wrapY = 0.0f;
    float featherUvX = 0.0f;
    float featherUvY = 0.0f;
    float reflectionClipRatio = 1.0f;
    float reflectionFade = 0.0f;
    float cropUvMinX = 0.0f;
    float cropUvMinY = 0.0f;
    float cropUvMaxX = 1.0f;
    float cropUvMaxY = 1.0f;
    float clipEnabled = 0.0f;
    float clipLeft = 0.0f;
    float clipTop = 0.0f;
    float clipRight = 0.0f;
    float clipBottom = 0.0f;
    float maskEnabled = 0.0f;
    float maskOpacity = 1.0f;
    float maskInvert = 0.0f;
    float maskReserved = 0.0f;
    float clipPadding0 = 0.0f;
    float clipPadding1 = 0.0f;
    float clipPadding2 = 0.0f;
    float shapeClipEnabled = 0.0f;
    float shapeKind = 0.0f;
    float cornerTopLeft = 0.0f;
    float cornerTopRight = 0.0f;
    float cornerBottomRight = 0.0f;
    float cornerBottomLeft = 0.0f;
    float shapeAspectRatio = 1.0f;
    float maskUvScaleX = 1.0f;
    float maskUvScaleY = 1.0f;
    float maskUvOffsetX = 0.0f;
    float maskUvOffsetY = 0.0f;
    float flipX = 0.0f;
    float flipY = 0.0f;
    float textureOffsetX = 0.0f;
    float textureOffsetY = 0.0f;
};
static_assert(sizeof(MotionDesignerImageConstants) == 160);

// The constant block of the QR shaders. Styles are 0 square, 1 rounded, 2 dot.
struct MotionDesignerQrConstants
{
    float elementPixelWidth = 0.0f;
    float elementPixelHeight = 0.0f;
    float matrixSize = 0.0f;
    float quietZoneModules = 0.0f;
    float moduleStyle = 0.0f;
    float finderStyle = 0.0f;
    float opacity = 1.0f;
    float matrixValid = 0.0f;
    MotionDesignerFloat4 foregroundColor{};
    MotionDesignerFloat4 backgroundColor{};
    float cornerTopLeft = 0.0f;
    float cornerTopRight = 0.0f;
    float cornerBottomRight = 0.0f;
    float cornerBottomLeft = 0.0f;
    float logoEnabled = 0.0f;
    float logoSizeFraction = 0.0f;
    float logoShape = 0.0f;
    float finderCenterStyle = 0.0f;
    MotionDesignerFloat4 logoBackgroundColor{};
    float featherUvX = 0.0f;
    float featherUvY = 0.0f;
    float reflectionClipRatio = 1.0f;
    float reflectionFade = 0.0f;
    float cropUvMinX = 0.0f;
    float cropUvMinY = 0.0f;
    float cropUvMaxX = 1.0f;
    float cropUvMaxY = 1.0f;
    float clipEnabled = 0.0f;
    float clipLeft = 0.0f;
    float clipTop = 0.0f;
    float clipRight = 0.0f;
    float clipBottom = 0.0f;
    float maskEnabled = 0.0f;
    float maskOpacity = 1.0f;
    float maskInvert = 0.0f;
    float logoTextureAvailable = 0.0f;
    float flipX = 0.0f;
    float flipY = 0.0f;
    float styledPatterns = 0.0f;
    MotionDesignerFloat4 finderRingColor{};
    MotionDesignerFloat4 finderCenterColor{};
};
static_assert(sizeof(MotionDesignerQrConstants) == 224);

// Planning of designer documents: what the renderer draws for one frame of a
// MotionDesignerRenderState. Pure functions; a plan lives for one frame.
namespace MotionDesignerComposition
{

// Four vertices in clip space, top-left, top-right, bottom-left, bottom-right, with
// the texture coordinates of the unit square.
using CornerQuad = std::array<CompositorVertex, 4>;

struct Point2
{
    double x = 0.0;
    double y = 0.0;
};

// Where the canvas lies on the target, in target pixels.
struct Viewport
{
    double offsetX = 0.0;
    double offsetY = 0.0;
    double width = 1.0;
    double height = 1.0;
    double pixelsPerUnitX = 1.0;
    double pixelsPerUnitY = 1.0;
};

// Maps (u, v), canvas units about the element's centre, to u * axisU + v * axisV + offset.
struct FaceProjection
{
    Point2 axisU{1.0, 0.0};
    Point2 axisV{0.0, 1.0};
    Point2 offset{0.0, 0.0};
};

// The faces of an element's box turned towards the viewer; the first count are valid.
struct ElementFaces
{
    std::array<FaceProjection, 3> faces{};
    std::uint64_t count = 1;
};

// A rectangle drawn with the element shader; its vertices carry the unit square's
// texture coordinates.
struct SolidRectanglePass
{
    CornerQuad vertices{};
    MotionDesignerElementConstants constants;
};

// A plain triangle list in one colour; no vertices draw nothing.
struct StrokePass
{
    std::vector<CompositorVertex> vertices;
    MotionDesignerTextConstants constants;
};

// What one visible face of one element draws.
struct ElementPlan
{
    std::int32_t passKind = 1; // 1 element shader, 2 image, 3 text, 4 QR code
    std::wstring elementId;
    CornerQuad shapeQuad{};
    CornerQuad quad{};
    CornerQuad maskQuad{};
    MotionDesignerElementConstants constants;
    std::wstring liveSourceId;
    std::string imagePath; // UTF-8
    std::string maskPath;  // UTF-8
    std::wstring text;
    std::wstring fontFamily;
    double fontSize = 14.0;
    std::uint64_t textIdentity = 0;
    // The text's identity without its frame width, for a layout that holds at any width.
    std::uint64_t textAnyWidthIdentity = 0;
    Point2 shapePixelSize{1.0, 1.0};
    Point2 pixelSize{1.0, 1.0};
    Point2 pixelTopLeft{0.0, 0.0};
    Point2 pixelBottomRight{1.0, 1.0};
    Point2 viewportScale{1.0, 1.0};
    Point2 textureOffset{0.0, 0.0};
    Point2 imageScale{1.0, 1.0};
    float imageOpacity = 1.0f;
    std::int32_t imageFit = 1; // 1 stretch, 2 original, 3 fit, 4 fill
    bool wrapX = false;
    bool wrapY = false;
    bool flipX = false;
    bool flipY = false;
    bool hasImageSource = false;
    bool selected = false;
    bool locked = false;
    // Points into the render state the plan was built from.
    const MotionDesignerRenderElement* element = nullptr;
    std::uint64_t qrContentHash = 0;
    MotionDesignerQrConstants qr;
    CornerQuad logoQuad{};
    std::wstring logoPath;
    std::vector<SolidRectanglePass> behindPasses;
    std::vector<SolidRectanglePass> innerGlowPasses;
    std::vector<StrokePass> selectionStrokes;
    std::vector<SolidRectanglePass> selectionPasses;
    StrokePass stroke;

    ElementPlan() = default;
    ElementPlan(ElementPlan&&) noexcept = default;
    ElementPlan& operator=(ElementPlan&&) noexcept = default;
    ElementPlan(const ElementPlan&) = delete;
    ElementPlan& operator=(const ElementPlan&) = delete;
    ~ElementPlan() = default;
};

struct RenderPlan
{
    Viewport viewport;
    MotionDesignerCheckerboardConstants checkerboard;
    bool designer = false;
    bool canvasGuides = false;
    std::vector<ElementPlan> elements;
    std::vector<SolidRectanglePass> guidePasses;
    std::vector<SolidRectanglePass> groupSelectionPasses;
    std::vector<StrokePass> groupSelectionStrokes;
    // Element plans of earlier builds beyond this one's count, kept with their storage
    // for a later build with more elements (a frame with nothing to show then costs
    // the next one nothing). Not part of the plan.
    std::vector<ElementPlan> spareElements;

    RenderPlan() = default;
    RenderPlan(RenderPlan&&) noexcept = default;
    RenderPlan& operator=(RenderPlan&&) noexcept = default;
    RenderPlan(const RenderPlan&) = delete;
    RenderPlan& operator=(const RenderPlan&) = delete;
    ~RenderPlan() = default;
};

// The plan of one frame on a target of width x height pixels (0 counts as 1); the
// designer's selection overlays only when designer is set. The plan points into
// state, which must outlive it unchanged.
RenderPlan BuildRenderPlan(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height,
                           bool designer);

// The same into `plan`, replacing what it held: the element plans it held (and its
// spares) are rebuilt in place, keeping the storage of their texts and lists, so that a
// plan rebuilt every frame for at most as many elements allocates nothing for them.
void BuildRenderPlan(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height,
                     bool designer, RenderPlan& plan);

// The canvas's place on the target by the state's resize mode: 1 exact, 2 fit, 3 fill,
// anything else stretch; centred.
Viewport ResolveViewport(const MotionDesignerRenderState& state, std::uint32_t width, std::uint32_t height);

// The element seen as the front of a box turned about its two axes (one identity face
// unless the element's box switch is set).
ElementFaces ProjectElementFaces(const MotionDesignerRenderElement& element);

MotionDesignerImageConstants BuildImageConstants(const ElementPlan& plan, std::uint32_t textureWidth,
                                                 std::uint32_t textureHeight);
MotionDesignerTextConstants BuildTextConstants(const ElementPlan& plan, const MotionDesignerFloat4& color);

// Module codes 0 light, 1 plain dark, 2 dark of a styled pattern; empty when the
// element's plain modules are to be used.
std::vector<std::uint8_t> PackStyledQrModules(const MotionDesignerRenderElement& element);

// A rectangle given in the plan's element pixels, mapped through its quad.
SolidRectanglePass BuildSolidRectanglePass(const ElementPlan& plan, double left, double top, double right,
                                           double bottom, const MotionDesignerFloat4& color, double radius);

// The plan of one face of one element.
ElementPlan BuildElement(const MotionDesignerRenderElement& element, const Viewport& viewport, std::uint32_t width,
                         std::uint32_t height, const std::set<std::wstring>& selectedIds,
                         const FaceProjection& face);
// The same into a plan made or used before, whose text and list storage it keeps.
void BuildElement(const MotionDesignerRenderElement& element, const Viewport& viewport, std::uint32_t width,
                  std::uint32_t height, const std::set<std::wstring>& selectedIds, const FaceProjection& face,
                  ElementPlan& plan);

// The element's corner quad in clip space: placed, turned onto the face, skewed,
// mirrored and rotated.
CornerQuad ElementVertices(const MotionDesignerRenderElement& element, const Viewport& viewport,
                           std::uint32_t width, std::uint32_t height, const FaceProjection& face);

// 0 square, 1 rounded ("round", "rounded"), 2 dot ("dot", "dots", "circle", "circles"),
// compared lower-cased without white space.
float ResolveQrStyle(std::wstring_view text);

// The element's outline as a triangle list over its plan's quad (width x height
// pixels, the viewport's scales). Throws GraphicsException when the outline would
// exceed the pass's vertex budget.
StrokePass BuildStrokePass(const MotionDesignerRenderElement& element, const CornerQuad& quad, double width,
                           double height, double horizontalScale, double verticalScale,
                           const MotionDesignerElementConstants& constants);

// The designer's outline of a whole plan area, dashed or unbroken.
StrokePass BuildDesignerOverlayRectangleStrokePass(const CornerQuad& quad, double width, double height,
                                                   double strokeWidth, const MotionDesignerFloat4& color,
                                                   bool dashed);

// One designer line from (x0, y0) to (x1, y1), in plan pixels.
StrokePass BuildDesignerOverlayLineStrokePass(const CornerQuad& quad, double width, double height, double x0,
                                              double y0, double x1, double y1, double strokeWidth,
                                              const MotionDesignerFloat4& color, bool dashed);

// Most vertices one stroke pass holds.
inline constexpr std::size_t kStrokeVertexBudget = 262144;
inline constexpr const char* kStrokeBudgetMessage = "The GPU Viruzi Dedovazu stroke geometry budget is exhausted.";

} // namespace MotionDesignerComposition
} // namespace Orvex::Native::Graphics
