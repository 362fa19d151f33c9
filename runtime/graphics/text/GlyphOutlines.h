#pragma once

#include "platform-linux/text/TextEngine.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The two drawable forms of a shaped glyph: its outline flattened into closed polygons
// in frame space, or a colour bitmap (a PNG the renderer decodes) with its box.
namespace Orvex::Native::Graphics::Text
{

// Walks one glyph outline: each point is placed through the run's text matrix at the
// glyph's pen position (font y upwards becomes frame y downwards) and curves are cut
// into about one segment per 2 pixels of control polygon.
struct PathBuilder
{
    std::vector<Contour> contours;
    Contour current;
    Point lastPoint;
    Point origin;
    Platform::Text::TextMatrix transform;

    // Adds the point unless it repeats the contour's last one; it becomes lastPoint
    // either way.
    void Append(const Point& point);
    // Keeps the contour being built when it has at least 3 points, then starts anew.
    void FinishContour();
};

void ApplyPath(PathBuilder& builder, const Platform::Text::PathElement& element);

// The glyph's contours at the pen position, ready for triangulation.
std::vector<Contour> FlattenGlyphPath(const std::vector<Platform::Text::PathElement>& path, Point origin,
                                      const Platform::Text::TextMatrix& transform);

// The glyph's PNG from a font's 'sbix' table, from the strike that suits the size best,
// with its box relative to the pen position; nothing when no strike has a usable image
// (the glyph's outline is drawn instead).
std::optional<BitmapGlyph> ReadSbixGlyphAsset(std::span<const std::uint8_t> table, std::uint32_t glyphCount,
                                              std::uint32_t glyph, double fontSize);

// A colour glyph image from the font's CBDT bitmaps, with its box relative to the pen
// position, when its PNG passes the same checks as an 'sbix' image.
std::optional<BitmapGlyph> ColorBitmapGlyph(const Platform::Text::ColorGlyphImage& image);

} // namespace Orvex::Native::Graphics::Text
