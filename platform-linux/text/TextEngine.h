#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The text engine that stands in for the platform's shaping and layout service: fonts by
// name through Fontconfig, paragraph layout with bidi, line breaking and per-run font
// fallback through Pango, and glyph outlines, font tables and colour glyph images
// through HarfBuzz and FreeType.
//
// Coordinates follow the upward convention of the service it replaces: a line's origin
// is its baseline start measured from the bottom-left corner of the frame, y upwards;
// glyph positions, ink boxes and outlines are relative to that, y upwards too. Text
// positions are code point indices into the paragraph's text.
//
// Objects made here must stay on the thread that made them: every thread that lays out
// text has a font map of its own.
namespace Orvex::Platform::Text
{

struct FontRequest
{
    std::string family; // UTF-8
    double size = 12.0; // pixels per em
    bool italic = false;
    bool bold = false;
};

// One element of a glyph outline, in pixels with y upwards relative to the glyph origin.
enum class PathElementKind : std::uint8_t
{
    MoveTo,
    LineTo,
    QuadraticTo, // control, end
    CubicTo,     // control, control, end
    Close,
};

struct PathPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct PathElement
{
    PathElementKind kind = PathElementKind::MoveTo;
    std::array<PathPoint, 3> points{};
};

// A colour glyph image stored as PNG in the font's colour bitmap tables, with its box
// relative to the glyph origin (x to the right, y downwards to the top-left corner).
struct ColorGlyphImage
{
    std::vector<std::uint8_t> png;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class Font
{
public:
    class Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::string FamilyName() const;
    // Names the face, style and size: two fonts with equal identities draw every glyph
    // alike.
    const std::string& Identity() const;
    double Size() const;
    std::uint32_t GlyphCount() const;
    // Distance of the underline's centre from the baseline, negative below it.
    double UnderlinePosition() const;
    double UnderlineThickness() const;
    double XHeight() const;
    // The glyph's outline; empty when the glyph has none.
    std::vector<PathElement> GlyphPath(std::uint32_t glyph) const;
    // The whole table with that tag, empty when the font has none; valid while the font is.
    std::span<const std::uint8_t> Table(std::uint32_t tag) const;
    // The glyph's PNG from the font's CBDT colour bitmaps, when it has one.
    std::optional<ColorGlyphImage> ColorPng(std::uint32_t glyph) const;

    const Impl& Internal() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The font Fontconfig matches for the request, or null when there is none.
std::shared_ptr<Font> OpenFont(const FontRequest& request);

enum class Alignment : std::uint8_t
{
    Left,
    Center,
    Right,
};

// Characters [start, start + length) drawn with another font family.
struct FamilySpan
{
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::string family;
};

// A character laid out as an empty box of the given metrics (inline artwork).
struct BoxSpan
{
    std::uint32_t index = 0;
    double ascent = 0.0;
    double descent = 0.0;
    double width = 0.0;
};

struct ParagraphRequest
{
    std::u32string text;
    FontRequest font;
    Alignment alignment = Alignment::Left;
    // Right-to-left base direction; otherwise the direction of the first strong character.
    bool rightToLeft = false;
    // Break lines at word boundaries to fit the frame width; otherwise only line feeds
    // break.
    bool wrap = true;
    // Vertical glyph forms: lines become columns laid out top to bottom, the first
    // column on the right.
    bool verticalForms = false;
    double frameWidth = 1.0;
    double frameHeight = 1.0;
    std::vector<FamilySpan> familySpans;
    std::vector<BoxSpan> boxes;
};

// The placement of a run's glyphs: frame = (a x + c y + tx, b x + d y + ty).
struct TextMatrix
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

struct Rectangle
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

inline constexpr std::uint32_t kNoGlyph = 0xFFFFFFFFu;

struct GlyphRun
{
    // The font the run is drawn with: the requested one, a span's or a fallback; null
    // for a run of boxes.
    std::shared_ptr<Font> font;
    // Glyph ids (kNoGlyph for a character without a glyph), positions relative to the
    // line origin, and the code point index of each glyph's first character.
    std::vector<std::uint32_t> glyphs;
    std::vector<PathPoint> positions;
    std::vector<std::uint32_t> characterIndices;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    TextMatrix matrix;
    double typographicWidth = 0.0;
};

struct TextLine
{
    PathPoint origin;
    // Ink box relative to the origin, y upwards from its bottom edge; all 0 without ink.
    Rectangle inkBounds;
    double typographicWidth = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
    std::vector<GlyphRun> runs;
};

struct ParagraphLayout
{
    std::vector<TextLine> lines;
    // The height the whole text needs at the frame width.
    double suggestedHeight = 0.0;
    // The lines stay as they are in any wider frame: horizontal left-aligned text that
    // breaks only at line feeds (not wrapped, or wrapped left-to-right text that fitted).
    bool sameInWiderFrames = false;
};

enum class LayoutStatus : std::uint8_t
{
    Ok,
    FontUnavailable,
    ShapingUnavailable,
};

struct ParagraphResult
{
    LayoutStatus status = LayoutStatus::Ok;
    ParagraphLayout layout;
};

ParagraphResult LayOutParagraph(const ParagraphRequest& request);

// The same into `layout`, whose lines, runs and glyph vectors are used again (with the
// spares the thread keeps), so a caller that keeps one layout lays text out without
// allocating once the storage has grown to the texts it lays out. On failure the layout
// is left empty.
LayoutStatus LayOutParagraph(const ParagraphRequest& request, ParagraphLayout& layout);

// The four-byte tag of an OpenType table name.
constexpr std::uint32_t TableTag(const char (&name)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3]));
}

} // namespace Orvex::Platform::Text
