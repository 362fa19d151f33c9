#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Laid-out text as the renderer draws it: filled triangles for outline glyphs and
// decorations, placed bitmaps for colour glyphs and inline artwork, and the ink bounds.
// Coordinates are frame pixels, x to the right and y downwards.
namespace Orvex::Native::Graphics::Text
{

struct Point
{
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point&) const = default;
};

// The triangles of one glyph (or one decoration): points [firstPoint, firstPoint +
// pointCount) of the geometry, and the characters they stand for, as code point
// indices into the element's text.
struct GlyphGeometryRange
{
    std::uint64_t firstPoint = 0;
    std::uint64_t pointCount = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;

    bool operator==(const GlyphGeometryRange&) const = default;
};

// A colour glyph image (its PNG file bytes, decoded by the renderer) or an inline
// artwork box (no bytes, the artwork name instead), with its top-left corner and size.
struct BitmapGlyph
{
    std::shared_ptr<const std::vector<std::uint8_t>> png;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 1;
    std::wstring artworkName;
};

struct LayoutGeometry
{
    // Every three consecutive points of a glyph range are one triangle.
    std::vector<Point> points;
    std::vector<GlyphGeometryRange> glyphRanges;
    std::vector<BitmapGlyph> bitmapGlyphs;
    // Extent of all points and bitmap boxes; 0 when there are none.
    double layoutWidth = 0.0;
    double layoutHeight = 0.0;
    // Laid out in any wider frame of the same height, the text is this same geometry.
    bool sameInWiderFrames = false;
};

// The ink box of a text and the height the text engine suggests for it at the frame
// width.
struct LayoutBounds
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    double suggestedHeight = 0.0;

    bool operator==(const LayoutBounds&) const = default;
};

// A run of characters (code point indices) drawn with the colour emoji font.
struct EmojiFontRange
{
    std::uint32_t start = 0;
    std::uint32_t length = 0;

    bool operator==(const EmojiFontRange&) const = default;
};

} // namespace Orvex::Native::Graphics::Text
