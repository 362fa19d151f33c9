/*
 * Turns one text element into vertical-aligned triangles and bitmap boxes, or only into its
 * bounds, using the platform text engine for shaping and line breaking. Control goes through
 * LayOut, which converts the text, fills a paragraph request and leaves the engine's result in a
 * per-thread workspace; BuildGeometry or MeasureLines then reads that result. The engine's y axis
 * points up and the geometry's points down, so both readers flip y against the frame height stored
 * beside the layout. Text indices exist in two numberings, the element's and the engine's, and are
 * mapped on the way in and back on the way out. Fonts are released from the workspace once the
 * result has been read, so a layout has to be consumed before then and before the next layout on
 * the same thread.
 */
#include "runtime/graphics/text/PlatformTextLayout.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "platform-linux/text/TextEngine.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/GlyphOutlines.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Orvex::Native::Graphics::Text
{

// Inclusive first and last code points, sorted ascending and not overlapping, because
// IsEmojiCodePoint searches them by binary search. The array size is spelled out: change it
// together with the entries, since one entry too few would leave a {0, 0} pair at the end and
// break the order.
const std::array<std::pair<std::uint32_t, std::uint32_t>, 148> kEmojiCodePointRanges = {{
    {0xA9, 0xA9}, {0xAE, 0xAE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE},
    {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D},
    {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2648, 0x2653}, {0x265F, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666},
    {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267E, 0x267F}, {0x2692, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C},
    {0x26A0, 0x26A1}, {0x26A7, 0x26A7}, {0x26AA, 0x26AB}, {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},
    {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5},
    {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F},
    {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728},
    {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755},
    {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030},
    {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F170, 0x1F171},
    {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F202},
    {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F321},
    {0x1F324, 0x1F393}, {0x1F396, 0x1F397}, {0x1F399, 0x1F39B}, {0x1F39E, 0x1F3F0}, {0x1F3F3, 0x1F3F5},
    {0x1F3F7, 0x1F4FD}, {0x1F4FF, 0x1F53D}, {0x1F549, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F56F, 0x1F570},
    {0x1F573, 0x1F57A}, {0x1F587, 0x1F587}, {0x1F58A, 0x1F58D}, {0x1F590, 0x1F590}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A5}, {0x1F5A8, 0x1F5A8}, {0x1F5B1, 0x1F5B2}, {0x1F5BC, 0x1F5BC}, {0x1F5C2, 0x1F5C4},
    {0x1F5D1, 0x1F5D3}, {0x1F5DC, 0x1F5DE}, {0x1F5E1, 0x1F5E1}, {0x1F5E3, 0x1F5E3}, {0x1F5E8, 0x1F5E8},
    {0x1F5EF, 0x1F5EF}, {0x1F5F3, 0x1F5F3}, {0x1F5FA, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CB, 0x1F6D2},
    {0x1F6D5, 0x1F6D8}, {0x1F6DC, 0x1F6E5}, {0x1F6E9, 0x1F6E9}, {0x1F6EB, 0x1F6EC}, {0x1F6F0, 0x1F6F0},
    {0x1F6F3, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA8A}, {0x1FA8E, 0x1FAC6}, {0x1FAC8, 0x1FAC8},
    {0x1FACD, 0x1FADC}, {0x1FADF, 0x1FAEA}, {0x1FAEF, 0x1FAF8},
}};

namespace
{

namespace Engine = Platform::Text;

constexpr double kSmallestScale = 0.000001;
// Both limits apply after scaling, so they bound the size the engine is asked for and not the
// element's own fontSize.
constexpr double kSmallestPointSize = 1.0;
constexpr double kLargestPointSize = 500.0;
// Used only when the element's size is not finite. With ordinary scales a zero or negative size is
// kept as it is and then ends at kSmallestPointSize.
constexpr double kDefaultFontSize = 14.0;
// Inline artwork boxes: ascent and descent as fractions of the point size; the width
// is the point size.
constexpr double kArtworkAscent = 0.8;
// Ascent and descent add up to 1, so the space reserved in the line is as tall as the pointSize
// square that BuildGeometry places there.
constexpr double kArtworkDescent = 0.2;
constexpr wchar_t kObjectReplacement = 0xFFFC;
constexpr const char* kEmojiFamily = "Apple Color Emoji";
constexpr const char* kDefaultFamily = "Helvetica";

// Finds the first range that ends at or after c, then checks that it also starts at or before c.
// For 0x2195 that is {0x2194, 0x2199}, a match; for 0x219A it is {0x21A9, 0x21AA}, which starts
// too late, so the answer is false.
bool IsEmojiCodePoint(std::uint32_t c)
{
    const auto found = std::lower_bound(kEmojiCodePointRanges.begin(), kEmojiCodePointRanges.end(), c,
                                        [](const auto& range, std::uint32_t value) { return range.second < value; });
    return found != kEmojiCodePointRanges.end() && found->first <= c;
}

bool Contains(std::wstring_view setting, std::wstring_view word)
{
    return Core::Text::ContainsIgnoringAsciiCase(setting, word);
}

// The element's text as the engine reads it, with the index maps between the two: code
// points above U+10FFFF are dropped, lone surrogates become U+FFFD.
struct EngineText
{
    std::u32string text;
    // Element index -> engine index (one past the end included).
    std::vector<std::uint32_t> engineIndex;
    // Engine index -> element index (one past the end included).
    std::vector<std::uint32_t> elementIndex;

    // Clamps an index past the end to the last entry, which is the element text's length. Needs a
    // converted text: ToEngineText leaves at least that one entry even for empty text, while an
    // empty map would make size() - 1 wrap around.
    std::uint32_t ElementIndexOf(std::uint32_t index) const
    {
        return elementIndex[std::min<std::size_t>(index, elementIndex.size() - 1)];
    }
};

// Rebuilds all three members in place, keeping their storage. For the elements 'A', 0x110000, 'B'
// the text becomes "AB", engineIndex {0, 1, 1, 2} and elementIndex {0, 2, 3}: a dropped element
// shares the engine index of whatever follows it.
void ToEngineText(const std::wstring& text, EngineText& converted)
{
    converted.text.clear();
    converted.engineIndex.clear();
    converted.elementIndex.clear();
    converted.text.reserve(text.size());
    converted.engineIndex.reserve(text.size() + 1);
    converted.elementIndex.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // The unsigned cast turns a negative wchar_t into a value above 0x10FFFF, so it is dropped
        // as well.
        const auto c = static_cast<std::uint32_t>(text[i]);
        // Recorded before the range test, so that engineIndex has an entry for dropped elements
        // too and can be indexed by element position.
        converted.engineIndex.push_back(static_cast<std::uint32_t>(converted.text.size()));
        if (c > 0x10FFFF)
        {
            continue;
        }
        converted.elementIndex.push_back(static_cast<std::uint32_t>(i));
        converted.text.push_back(c >= 0xD800 && c <= 0xDFFF ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    // The closing entries let the end of a range be mapped like its start, even when the range
    // reaches the end of the text.
    converted.engineIndex.push_back(static_cast<std::uint32_t>(converted.text.size()));
    converted.elementIndex.push_back(static_cast<std::uint32_t>(text.size()));
}

// Writes the family as UTF-8 into the caller's string so that its storage is reused. An empty name
// selects the default family, and a name that cannot be converted throws instead of falling back.
void FamilyInto(const MotionDesignerRenderElement& element, std::string& family)
{
    if (element.fontFamily.empty())
    {
        family.assign(kDefaultFamily);
        return;
    }
    // A family name that is not valid text cannot name a font.
    if (!Core::Text::TryWideToUtf8(element.fontFamily, family))
    {
        throw GraphicsException("The macOS text value is invalid.", 22);
    }
}

// Scales the font size by the smaller of the two scales, so size 20 with scales 2 and 1.5 gives
// 30. The result lies between 1 and 500 whatever the input, and a product that is not finite gives
// 500.
double PointSize(const MotionDesignerRenderElement& element, double horizontalScale, double verticalScale)
{
    double scale = std::min(horizontalScale, verticalScale);
    // Written as a negated comparison so that a NaN scale takes this branch along with zero and
    // negative ones.
    if (!(scale > kSmallestScale))
    {
        scale = kSmallestScale;
    }
    const double fontSize = std::isfinite(element.fontSize) ? element.fontSize : kDefaultFontSize;
    const double size = fontSize * scale;
    return std::isfinite(size) ? std::clamp(size, kSmallestPointSize, kLargestPointSize) : kLargestPointSize;
}

// Matches words anywhere in the setting, ignoring ASCII case, and tests center first, so a setting
// holding several words resolves in this order. Anything unrecognised, including an empty setting,
// is Left.
Engine::Alignment AlignmentOf(const MotionDesignerRenderElement& element)
{
    const std::wstring_view align = element.horizontalAlign;
    if (Contains(align, L"center"))
    {
        return Engine::Alignment::Center;
    }
    if (Contains(align, L"right") || Contains(align, L"trailing"))
    {
        return Engine::Alignment::Right;
    }
    return Engine::Alignment::Left;
}

// NaN fails the comparison and becomes 1 too, which std::max with the arguments in the wrong order
// would let through.
double AtLeastOne(double value)
{
    return value >= 1.0 ? value : 1.0;
}

// The offset that puts an ink box [minY, maxY] where the element's vertical alignment
// wants it in a frame of height H.
double VerticalOffset(const MotionDesignerRenderElement& element, double frameHeight, double minY, double maxY)
{
    // For a box from 10 to 30 in a frame of 100, h is 20. Centring gives (100 - 20) * 0.5 - 10 =
    // 30 and moves it to 40..60, bottom gives 70 and 80..100, and the default gives -10 and 0..20.
    const double h = std::max(maxY - minY, 0.0);
    const std::wstring_view align = element.verticalAlign;
    if (Contains(align, L"center") || Contains(align, L"middle"))
    {
        return (frameHeight - h) * 0.5 - minY;
    }
    if (Contains(align, L"bottom") || Contains(align, L"far"))
    {
        return frameHeight - h - minY;
    }
    return -minY;
}

// Returns the artwork name for an element index, or null unless the character there is U+FFFC and
// an entry with a non-empty name has that position. With several such entries the first wins. The
// pointer refers into the element itself; LayOut compares it by address to recognise the winning
// entry.
const std::wstring* ArtworkAt(const MotionDesignerRenderElement& element, std::uint32_t index)
{
    if (index >= element.text.size() || element.text[index] != kObjectReplacement)
    {
        return nullptr;
    }
    for (const auto& [position, name] : element.inlineImages)
    {
        if (position == index && !name.empty())
        {
            return &name;
        }
    }
    return nullptr;
}

// Starts inside out, with infinite limits, so the first Include sets all four sides. Until then
// the values are not usable as a box, and callers have to handle the empty case. A NaN coordinate
// fails the comparisons and leaves the limits as they were.
struct Box
{
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Include(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

// A bar along the run, its centre `height` above the baseline in the run's own upward
// coordinates, placed through the run's text matrix like its glyphs (so a column of
// vertical text gets a bar down its side).
void AppendDecoration(Point pen, const Engine::TextMatrix& m, double width, double height, double thickness,
                      std::uint32_t textStart, std::uint32_t textLength, LayoutGeometry& geometry)
{
    // Half the thickness, at least 0.5, so that the bar is at least one unit thick before the
    // matrix is applied.
    const double t = std::max(thickness * 0.5, 0.5);
    const auto place = [&](double x, double y) {
        return Point{pen.x + (m.a * x + m.c * y + m.tx), pen.y - (m.b * x + m.d * y + m.ty)};
    };
    AppendTriangulatedGlyph(
        {{place(0, height + t), place(width, height + t), place(width, height - t), place(0, height - t)}}, textStart,
        textLength, geometry);
}

// The triangles of outline glyphs, laid out at pen position (0, 0), by font identity,
// glyph and placement. Filling an outline costs far more than shaping it, and text on
// screen repeats its glyphs from frame to frame (a clock changes a digit or two), so each
// thread that lays out text keeps the glyphs it filled; translated to the pen they are
// the glyph's triangles.
class GlyphTriangleCache
{
public:
    using Triangles = std::shared_ptr<const std::vector<Point>>;

    // Null means the glyph has not been filled yet; a non-null but empty vector means it was
    // filled and has nothing to draw. The built key stays in key_ for a following Store, so no
    // other Find may come between the two.
    Triangles Find(const Engine::Font& font, std::uint32_t glyph, const Engine::TextMatrix& matrix)
    {
        key_.assign(font.Identity());
        AppendKey(glyph, matrix);
        const auto found = entries_.find(key_);
        return found != entries_.end() ? found->second : nullptr;
    }

    // Stores under the key of the last Find.
    Triangles Store(std::vector<Point>&& triangles)
    {
        // The whole cache is emptied at the limit instead of tracking which entries are old.
        // Triangles already handed out survive this, because callers share ownership of them.
        if (entries_.size() >= kMostEntries)
        {
            entries_.clear();
        }
        Triangles stored = std::make_shared<const std::vector<Point>>(std::move(triangles));
        entries_.emplace(key_, stored);
        return stored;
    }

private:
    static constexpr std::size_t kMostEntries = 8192;

    // Adds a separator, the glyph number and the six matrix values as raw bytes. This tail has a
    // fixed length, so keys with different identities cannot run into each other. The pen is left
    // out on purpose, as the triangles are stored at the origin; Identity() is relied on to tell
    // apart fonts whose outlines differ.
    void AppendKey(std::uint32_t glyph, const Engine::TextMatrix& matrix)
    {
        const auto append = [&](const void* data, std::size_t size) {
            key_.append(static_cast<const char*>(data), size);
        };
        key_.push_back('\0');
        append(&glyph, sizeof glyph);
        for (const double value : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty})
        {
            append(&value, sizeof value);
        }
    }

    std::string key_;
    std::unordered_map<std::string, Triangles> entries_;
};

// One cache for each thread, so lookups need no lock and the shared key_ is not touched by another
// thread.
GlyphTriangleCache& ThreadGlyphTriangles()
{
    thread_local GlyphTriangleCache cache;
    return cache;
}

// Appends the glyph's triangles at the pen, filling its outline once per thread.
void AppendOutlineGlyph(const Engine::Font& font, std::uint32_t glyph, const Engine::TextMatrix& matrix, Point pen,
                        std::uint32_t index, LayoutGeometry& geometry)
{
    GlyphTriangleCache& cache = ThreadGlyphTriangles();
    GlyphTriangleCache::Triangles triangles = cache.Find(font, glyph, matrix);
    if (!triangles)
    {
        const std::vector<Engine::PathElement> path = font.GlyphPath(glyph);
        LayoutGeometry filled;
        // A glyph without an outline, such as a space, still gets an empty entry, which spares
        // asking the font for its path again.
        if (!path.empty())
        {
            // The index given here goes into a range of the temporary geometry that is thrown
            // away: only the points are cached, and the range for this occurrence is added below.
            // If the fill throws, nothing is stored.
            AppendTriangulatedGlyph(FlattenGlyphPath(path, {0.0, 0.0}, matrix), index, 1, filled);
        }
        triangles = cache.Store(std::move(filled.points));
    }
    if (triangles->empty())
    {
        return;
    }
    // Taken before the resize, as it is where this glyph's points begin. With 12 points present
    // and 6 cached ones, the copies fill 12..17 and the range is {12, 6, index, 1}.
    const std::size_t first = geometry.points.size();
    const std::size_t count = triangles->size();
    geometry.points.resize(first + count);
    Point* placed = geometry.points.data() + first;
    const Point* source = triangles->data();
    for (std::size_t i = 0; i < count; ++i)
    {
        placed[i] = {source[i].x + pen.x, source[i].y + pen.y};
    }
    geometry.glyphRanges.push_back({first, triangles->size(), index, 1});
}

// The frame after LayOut has raised it to at least 1 on each axis and widened it for unwrapped
// text, which can differ from the size the caller passed.
struct Frame
{
    double width = 1.0;
    double height = 1.0;
};

// Computes bounds from the engine's line boxes without building triangles and without reading the
// fonts. The lines are joined into one box, which is then moved by the element's vertical
// alignment.
void MeasureLines(const MotionDesignerRenderElement& element, const Engine::ParagraphLayout& layout,
                  const Frame& frame, LayoutBounds& bounds)
{
    Box box;
    for (const Engine::TextLine& line : layout.lines)
    {
        Engine::Rectangle ink = line.inkBounds;
        if (!element.inlineImages.empty())
        {
            // With inline images the full line box replaces the ink box: it starts at the line
            // origin, reaches descent below the baseline and ascent above it.
            ink = {0.0, -line.descent, line.typographicWidth, line.ascent + line.descent};
        }
        // Flips the box to y down. With a frame height of 100, origin.y 80, ink.y -4 and ink
        // height 16, the bottom is 100 - 80 + 4 = 24 and the top is 24 - 16 = 8.
        const double bottom = frame.height - line.origin.y - ink.y;
        box.Include(line.origin.x + ink.x, bottom - ink.height);
        box.Include(line.origin.x + ink.x + ink.width, bottom);
    }
    // With no lines the box is still infinite; zeros keep the offset and the resulting bounds
    // finite.
    if (!std::isfinite(box.minX))
    {
        box = {0.0, 0.0, 0.0, 0.0};
    }
    const double offset = VerticalOffset(element, frame.height, box.minY, box.maxY);
    bounds = {box.minX, box.minY + offset, box.maxX, box.maxY + offset, layout.suggestedHeight};
}

// Appends to a geometry that the caller has already cleared. Each glyph ends as an artwork box, a
// colour bitmap or outline triangles, tried in that order, and vertical alignment is applied at
// the end, when the extent of everything is known.
void BuildGeometry(const MotionDesignerRenderElement& element, const EngineText& text,
                   const Engine::ParagraphLayout& layout, const Frame& frame, double pointSize,
                   LayoutGeometry& geometry)
{
    const bool underline = (element.textDecorations & 1u) != 0;
    const bool strikeout = (element.textDecorations & 2u) != 0;
    for (const Engine::TextLine& line : layout.lines)
    {
        const double ox = line.origin.x;
        const double oy = line.origin.y;
        for (const Engine::GlyphRun& run : line.runs)
        {
            // The decoration code below takes positions.front(), so runs without glyphs have to be
            // skipped before it.
            if (!run.font || run.glyphs.empty())
            {
                continue;
            }
            const Engine::Font& font = *run.font;
            const std::span<const std::uint8_t> sbix = font.Table(Engine::TableTag("sbix"));
            for (std::size_t i = 0; i < run.glyphs.size(); ++i)
            {
                const std::uint32_t glyph = run.glyphs[i];
                // Ranges and artwork are expressed in the element's numbering, so the engine's
                // character index is mapped back first.
                const std::uint32_t index = text.ElementIndexOf(run.characterIndices[i]);
                const Point pen{ox + run.positions[i].x, frame.height - oy - run.positions[i].y};
                // Tested before kNoGlyph, because the placeholder character gets its artwork even
                // if the font has no glyph for it.
                if (const std::wstring* artwork = ArtworkAt(element, index))
                {
                    BitmapGlyph box;
                    box.x = pen.x;
                    // The pen is on the baseline and y grows downwards, so the top lies above it.
                    // At point size 50 the box runs from pen.y - 40 to pen.y + 10.
                    box.y = pen.y - kArtworkAscent * pointSize;
                    box.width = pointSize;
                    box.height = pointSize;
                    box.textStart = index;
                    box.textLength = 1;
                    box.artworkName = *artwork;
                    geometry.bitmapGlyphs.push_back(std::move(box));
                    continue;
                }
                if (glyph == Engine::kNoGlyph)
                {
                    continue;
                }
                std::optional<BitmapGlyph> bitmap;
                // A font with an sbix table is asked only through that table. If it yields no
                // bitmap for the glyph, ColorPng is not tried and the outline is drawn.
                if (!sbix.empty())
                {
                    bitmap = ReadSbixGlyphAsset(sbix, font.GlyphCount(), glyph, font.Size());
                }
                else if (const std::optional<Engine::ColorGlyphImage> image = font.ColorPng(glyph))
                {
                    bitmap = ColorBitmapGlyph(*image);
                }
                if (bitmap)
                {
                    // The bitmap's position is relative to the pen until this point.
                    bitmap->x += pen.x;
                    bitmap->y += pen.y;
                    bitmap->textStart = index;
                    geometry.bitmapGlyphs.push_back(std::move(*bitmap));
                    continue;
                }
                AppendOutlineGlyph(font, glyph, run.matrix, pen, index, geometry);
            }
            if (underline || strikeout)
            {
                const Point pen{ox + run.positions.front().x, frame.height - oy - run.positions.front().y};
                // Both ends are mapped and subtracted, instead of reusing run.textLength, so
                // elements dropped from the engine text are counted. For 'A', 0x110000, 'B' in one
                // run, engine range 0..2 becomes element start 0 and length 3.
                const std::uint32_t start = text.ElementIndexOf(run.textStart);
                const std::uint32_t length = text.ElementIndexOf(run.textStart + run.textLength) - start;
                const double thickness = std::max(font.UnderlineThickness(), 1.0);
                if (underline)
                {
                    AppendDecoration(pen, run.matrix, run.typographicWidth, font.UnderlinePosition(), thickness, start,
                                     length, geometry);
                }
                if (strikeout)
                {
                    AppendDecoration(pen, run.matrix, run.typographicWidth, 0.5 * font.XHeight(), thickness, start,
                                     length, geometry);
                }
            }
        }
    }

    // This box is measured from the produced points and bitmaps, decorations included, and not
    // from the engine's line boxes that MeasureLines uses.
    Box box;
    for (const Point& point : geometry.points)
    {
        box.Include(point.x, point.y);
    }
    for (const BitmapGlyph& glyph : geometry.bitmapGlyphs)
    {
        box.Include(glyph.x, glyph.y);
        box.Include(glyph.x + glyph.width, glyph.y + glyph.height);
    }
    // Nothing was drawn, so the infinite box must not reach the offset or the sizes; the layout
    // size keeps the zeros set by the caller.
    if (geometry.points.empty() && geometry.bitmapGlyphs.empty())
    {
        return;
    }
    const double offset = VerticalOffset(element, frame.height, box.minY, box.maxY);
    // Only y moves, as the x positions already come from the engine's line origins. Glyph ranges
    // hold point indices and need no change.
    for (Point& point : geometry.points)
    {
        point.y += offset;
    }
    for (BitmapGlyph& glyph : geometry.bitmapGlyphs)
    {
        glyph.y += offset;
    }
    geometry.layoutWidth = box.maxX - box.minX;
    geometry.layoutHeight = box.maxY - box.minY;
}

} // namespace

namespace
{

// What a thread keeps between layouts (the engine's objects are thread-bound too), so
// that laying text out again allocates nothing once this storage has grown to it.
struct LayoutWorkspace
{
    EngineText text;
    Engine::ParagraphRequest request;
    Engine::ParagraphLayout layout;
    Engine::FontRequest emoji{kEmojiFamily, 0.0, false, false};
    Frame frame;
    double pointSize = 0.0;
};

// The returned object is shared by all layouts on the thread, so the next LayOut overwrites what
// an earlier reference shows.
LayoutWorkspace& ThreadWorkspace()
{
    thread_local LayoutWorkspace workspace;
    return workspace;
}

// Lays the element's text out into the thread's workspace.
LayoutWorkspace& LayOut(const MotionDesignerRenderElement& element, double frameWidth, double frameHeight,
                        double horizontalScale, double verticalScale)
{
    LayoutWorkspace& workspace = ThreadWorkspace();
    EngineText& text = workspace.text;
    ToEngineText(element.text, text);
    const double pointSize = PointSize(element, horizontalScale, verticalScale);
    workspace.pointSize = pointSize;

    Engine::ParagraphRequest& request = workspace.request;
    request.text = text.text;
    FamilyInto(element, request.font.family);
    request.font.size = pointSize;
    request.font.italic = Contains(element.fontStyle, L"italic") || Contains(element.fontStyle, L"oblique");
    request.font.bold = element.fontWeight >= 600;
    request.alignment = AlignmentOf(element);
    request.rightToLeft = (element.textLayoutFlags & 2u) != 0;
    request.wrap = element.wordWrap;
    request.verticalForms = (element.textLayoutFlags & 1u) != 0;
    // The request outlives the call, so spans and boxes from the previous element have to be
    // removed before new ones are added.
    request.familySpans.clear();
    request.boxes.clear();

    workspace.emoji.size = pointSize;
    // If the emoji font cannot be opened, no spans are added and the whole text keeps the
    // element's family.
    if (Engine::OpenFont(workspace.emoji))
    {
        for (const EmojiFontRange& range : EmojiFontRanges(element.text))
        {
            const std::uint32_t start = text.engineIndex[range.start];
            // start + length may equal the text length, which is valid because engineIndex has an
            // entry for one past the end.
            const std::uint32_t end = text.engineIndex[range.start + range.length];
            request.familySpans.push_back({start, end - start, kEmojiFamily});
        }
    }
    for (const auto& [position, name] : element.inlineImages)
    {
        // Comparing addresses reserves space only for the entry ArtworkAt would draw, so
        // duplicates add no second box. It also rejects positions outside the text before
        // engineIndex is read.
        if (ArtworkAt(element, position) == &name)
        {
            request.boxes.push_back(
                {text.engineIndex[position], kArtworkAscent * pointSize, kArtworkDescent * pointSize, pointSize});
        }
    }

    // Unwrapped horizontal text gets one point size of width per character if that exceeds the
    // frame: 30 characters at size 20 in a frame of 200 are laid out in 600.
    Frame frame{AtLeastOne(frameWidth), AtLeastOne(frameHeight)};
    // A column of vertical text runs along the frame height, which the engine keeps.
    if (!element.wordWrap && !request.verticalForms)
    {
        // Only line feeds break a line that is not wrapped.
        frame.width = std::max(pointSize * static_cast<double>(std::max<std::size_t>(text.text.size(), 1)), frame.width);
    }
    request.frameWidth = frame.width;
    request.frameHeight = frame.height;
    // Kept so that the readers flip y against the same height the engine was given.
    workspace.frame = frame;

    switch (Engine::LayOutParagraph(request, workspace.layout))
    {
    case Engine::LayoutStatus::Ok:
        break;
    case Engine::LayoutStatus::FontUnavailable:
        throw GraphicsException("The macOS system font is unavailable.", 19);
    case Engine::LayoutStatus::ShapingUnavailable:
        throw GraphicsException("The macOS text shaping context is unavailable.", 12);
    }
    return workspace;
}

// The layout keeps its storage but not its fonts: they stay with the engine, whose
// thread state may go first when the thread ends.
void ReleaseFonts(Engine::ParagraphLayout& layout) noexcept
{
    for (Engine::TextLine& line : layout.lines)
    {
        for (Engine::GlyphRun& run : line.runs)
        {
            run.font.reset();
        }
    }
}

} // namespace

// The bounds pointer chooses the work: when it is set, only the bounds are computed and the
// returned geometry is empty; when it is null, the geometry is built.
LayoutGeometry LayoutPlatformText(const MotionDesignerRenderElement& element, double frameWidth, double frameHeight,
                                  double horizontalScale, double verticalScale, LayoutBounds* bounds)
{
    LayoutGeometry geometry;
    if (bounds != nullptr)
    {
        LayoutWorkspace& laidOut = LayOut(element, frameWidth, frameHeight, horizontalScale, verticalScale);
        MeasureLines(element, laidOut.layout, laidOut.frame, *bounds);
        ReleaseFonts(laidOut.layout);
        return geometry;
    }
    BuildPlatformTextGeometry(element, frameWidth, frameHeight, horizontalScale, verticalScale, geometry);
    return geometry;
}

LayoutGeometry BuildPlatformTextGeometry(const MotionDesignerRenderElement& element, double frameWidth,
                                         double frameHeight, double horizontalScale, double verticalScale)
{
    return LayoutPlatformText(element, frameWidth, frameHeight, horizontalScale, verticalScale, nullptr);
}

// Refills the caller's geometry and keeps its vectors' storage. If the layout throws, the geometry
// is left empty; if building throws, it may hold part of the text.
void BuildPlatformTextGeometry(const MotionDesignerRenderElement& element, double frameWidth, double frameHeight,
                               double horizontalScale, double verticalScale, LayoutGeometry& geometry)
{
    geometry.points.clear();
    geometry.glyphRanges.clear();
    geometry.bitmapGlyphs.clear();
    geometry.layoutWidth = 0.0;
    geometry.layoutHeight = 0.0;
    geometry.sameInWiderFrames = false;
    LayoutWorkspace& laidOut = LayOut(element, frameWidth, frameHeight, horizontalScale, verticalScale);
    try
    {
        BuildGeometry(element, laidOut.text, laidOut.layout, laidOut.frame, laidOut.pointSize, geometry);
    }
    catch (...)
    {
        // The fonts must leave the workspace on failure too, because the workspace lives on until
        // the thread ends.
        ReleaseFonts(laidOut.layout);
        throw;
    }
    // Set only after a complete build, so a partly filled geometry still says false.
    geometry.sameInWiderFrames = laidOut.layout.sameInWiderFrames;
    ReleaseFonts(laidOut.layout);
}

LayoutBounds MeasurePlatformTextLayout(const MotionDesignerRenderElement& element, double frameWidth,
                                       double frameHeight, double horizontalScale, double verticalScale)
{
    LayoutBounds bounds{0.0, 0.0, 1.0, 1.0, 0.0};
    LayoutPlatformText(element, frameWidth, frameHeight, horizontalScale, verticalScale, &bounds);
    return bounds;
}

// Returns the stretches to be set in the emoji font, in element indices. Each step consumes one
// character with its variation selector and keycap mark, then extends the last range, starts a new
// one or moves on. For 0x1F468, 0x200D, 0x1F469 the range grows from {0, 1} to {0, 2} and {0, 3},
// so the joined sequence is shaped in one font.
std::vector<EmojiFontRange> EmojiFontRanges(std::wstring_view text)
{
    std::vector<EmojiFontRange> ranges;
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<std::uint32_t>(text[i]);
        bool emoji = IsEmojiCodePoint(c);
        std::size_t next = i + 1;
        // U+FE0E asks for text presentation and overrides the table, while U+FE0F is merely
        // consumed with its base and does not turn another character into emoji.
        if (next < text.size() && text[next] == 0xFE0E)
        {
            next = i + 2;
            emoji = false;
        }
        else if (next < text.size() && text[next] == 0xFE0F)
        {
            next = i + 2;
        }
        // Digits, '#' and '*' are not in the table and count as emoji only when U+20E3 follows,
        // after an optional selector. '1', 0xFE0F, 0x20E3 becomes the single range {0, 3}, while a
        // plain '1' stays in the text font.
        const bool keycapBase = c == '#' || c == '*' || (c >= '0' && c <= '9');
        if (keycapBase && next < text.size() && text[next] == 0x20E3)
        {
            ++next;
            emoji = true;
        }
        // The zero-width joiner and the tag characters continue a range that ends right here but
        // cannot start one, so after ordinary text they stay in the element's font.
        const bool joins = emoji || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F);
        if (!ranges.empty() && ranges.back().start + ranges.back().length == i)
        {
            if (joins)
            {
                ranges.back().length = static_cast<std::uint32_t>(next - ranges.back().start);
            }
        }
        else if (emoji)
        {
            ranges.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(next - i)});
        }
        i = next;
    }
    return ranges;
}

} // namespace Orvex::Native::Graphics::Text
