#pragma once

#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <array>
#include <cstdint>
#include <vector>

// The geometry operations around laid-out text: glyph outlines filled into triangles,
// the quad of a bitmap glyph, text triangles placed into an element's screen quad, the
// bounds of a layout and the identity of a text element's layout inputs.
namespace Orvex::Native::Graphics::Text
{

// A closed polygon; the edge from the last point back to the first is implied.
using Contour = std::vector<Point>;

// Fills the contours by the non-zero winding rule and appends the triangles to the
// geometry's points, with one glyph range for them when there is at least one. Throws
// GraphicsException, leaving the geometry unchanged, for a non-finite coordinate or an
// outline whose winding does not return to zero.
void AppendTriangulatedGlyph(const std::vector<Contour>& contours, std::uint32_t textStart, std::uint32_t textLength,
                             LayoutGeometry& geometry);

// The same fill, with every pair of edges tested for a crossing; kept to check the
// sweep against and to measure it.
void AppendTriangulatedGlyphPairwise(const std::vector<Contour>& contours, std::uint32_t textStart,
                                     std::uint32_t textLength, LayoutGeometry& geometry);

// Two triangles covering the glyph's box, as one glyph range of six points.
LayoutGeometry BitmapGlyphQuad(const BitmapGlyph& glyph);

// textLength value that selects every character.
inline constexpr std::uint32_t kAllCharacters = 0xFFFFFFFFu;

// The text's points as compositor vertices inside an element's quad (four corners
// top-left, top-right, bottom-left, bottom-right, each x, y then two floats not read).
// The box is width x height pixels; offsetX, offsetY and scale place the text in it.
// Only the glyph ranges overlapping [textStart, textStart + textLength) are taken
// unless textLength is kAllCharacters or the geometry has no ranges.
std::vector<CompositorVertex> TransformTriangles(const LayoutGeometry& geometry, const std::array<float, 16>& quad,
                                                 double width, double height, double offsetX, double offsetY,
                                                 double scale, bool flipX, bool flipY, std::uint32_t textStart,
                                                 std::uint32_t textLength);
// The same into `vertices`, replacing what it held and keeping its storage.
void TransformTriangles(const LayoutGeometry& geometry, const std::array<float, 16>& quad, double width,
                        double height, double offsetX, double offsetY, double scale, bool flipX, bool flipY,
                        std::uint32_t textStart, std::uint32_t textLength, std::vector<CompositorVertex>& vertices);

// The box of all points and bitmap glyphs (at least 1 on each axis), or the layout size
// from the origin when there is none or it is not finite; suggestedHeight is 0.
LayoutBounds MeasureLayoutBounds(const LayoutGeometry& geometry);

// The 64-bit FNV-1a identity of what a text element's layout depends on, plus two
// values chosen by the caller. Colours, effects and motion fields do not take part.
std::uint64_t ContentIdentity(const MotionDesignerRenderElement& element, double a, double b);

// The identity of the same fields with the frame height and the target scales, for a
// layout that does not depend on the frame width (LayoutGeometry::sameInWiderFrames).
std::uint64_t ContentIdentityAtAnyWidth(const MotionDesignerRenderElement& element, double frameHeight,
                                        double horizontalScale, double verticalScale);

} // namespace Orvex::Native::Graphics::Text
