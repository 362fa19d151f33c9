#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// How one text element is drawn from its laid-out glyph triangles: rectangles behind
// the text, then effect layers back to front, each a redraw of the glyphs translated by
// an offset in one colour. Soft shadows and glows become rings of copies whose alphas
// compose to the wanted opacity, strokes rings of opaque copies behind the fill, 3D text
// a stack of shaded copies, trims and dashes character ranges, and a ticker every layer
// repeated along its scroll axis.
namespace Orvex::Native::Graphics::Text
{

// The most layers of each kind one plan holds.
inline constexpr std::size_t kTextLayerBudget = 3072;

// Every layer uploads the glyph triangles again, and a frame uploads at most the frame
// encoder's geometry budget: one text's layers keep within an eighth of it, so a large
// text with a soft shadow or glow has those thinned (BuildShadowSamples) rather than
// failing the frame.
inline constexpr std::size_t kTextVertexBudget =
    FrameEncoder::kMaximumGeometryBytes / sizeof(CompositorVertex) / 8;

struct DrawLayer
{
    std::array<float, 4> color{}; // red, green, blue, alpha, each 0..1; alpha above 0
    double offsetX = 0.0;         // output pixels
    double offsetY = 0.0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    // Only glyphs overlapping [textStart, textStart + textLength) are drawn.
    bool limitToTextRange = false;
    // The element's own fill: colour glyphs keep their colours; elsewhere they are
    // silhouettes in the layer colour.
    bool fill = false;
    // A glow layer: its clip rectangle grows by glowPadding on every side.
    bool glow = false;
    double glowPadding = 0.0;

    bool operator==(const DrawLayer&) const = default;
};

struct BoundingLayer
{
    std::array<float, 4> color{};
    double minX = 0.0; // output pixels
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double cornerRadius = 0.0;

    bool operator==(const BoundingLayer&) const = default;
};

struct DrawPlan
{
    std::vector<BoundingLayer> boundingLayers; // drawn first, in order
    std::vector<DrawLayer> layers;             // the first drawn first
    bool ticker = false;
};

// `width`, `height` is the element's box in output pixels (read by tickers); xScale and
// yScale turn design units into output pixels. Throws GraphicsException when a plan
// would pass either layer budget, except that a ticker whose repeated shadows alone
// would pass it is drawn without them, with one diagnostic event for the element.
DrawPlan BuildDrawPlan(const MotionDesignerRenderElement& element, const LayoutGeometry& geometry, double width,
                       double height, double xScale, double yScale);
// The same into `plan`, replacing what it held and keeping its lists' storage.
void BuildDrawPlan(const MotionDesignerRenderElement& element, const LayoutGeometry& geometry, double width,
                   double height, double xScale, double yScale, DrawPlan& plan);

} // namespace Orvex::Native::Graphics::Text
