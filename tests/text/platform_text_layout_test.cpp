/*
 * Exercises text layout from emoji grouping and font matching up to finished triangles, bitmap
 * glyphs and measured bounds. Most tests fill a render element, build its geometry or measure it,
 * and compare numbers worked out from font metrics in 2048ths of an em. The geometry is one shared
 * point array cut up by glyph ranges, and each range names the characters it draws by start and
 * length in code points, so the helpers look glyphs up by those two values. Y grows downwards from
 * the frame's top. The expected numbers hold only where fontconfig resolves names to the families
 * listed in the font matching test. No test depends on another having run first.
 */
#include "platform-linux/text/TextEngine.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/PlatformTextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Text;
namespace Engine = Orvex::Platform::Text;

// Fills only what a piece of text needs and leaves the other fields at their defaults. The tests
// rely on some of those, above all on word wrap being on and on alignment to the left and top.
MotionDesignerRenderElement TextElement(std::wstring text, double fontSize = 100, std::wstring family = L"Arial")
{
    MotionDesignerRenderElement element;
    element.elementKind = L"Text";
    element.kind = 4;
    element.text = std::move(text);
    element.fontSize = fontSize;
    element.fontFamily = std::move(family);
    return element;
}

// Uses one scale for both axes. The case with unequal scales in the point size test has to call
// BuildPlatformTextGeometry itself.
LayoutGeometry Geometry(const MotionDesignerRenderElement& element, double width = 2000, double height = 1000,
                        double scale = 1)
{
    return BuildPlatformTextGeometry(element, width, height, scale, scale);
}

// Measures at scale 1, so a font size of 100 is laid out at 100 points and the bounds can be
// compared with Geometry's points directly.
LayoutBounds Measure(const MotionDesignerRenderElement& element, double width = 2000, double height = 1000)
{
    return MeasurePlatformTextLayout(element, width, height, 1, 1);
}

// The range of y over the points of the glyph ranges that start at the character.
std::pair<double, double> VerticalExtent(const LayoutGeometry& geometry, std::uint32_t textStart,
                                         std::uint32_t textLength)
{
    // Starts inverted, so a character without a matching range gives +infinity and -infinity,
    // which cannot pass a comparison with a finite expected value by EXPECT_NEAR.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const GlyphGeometryRange& range : geometry.glyphRanges)
    {
        // The length must match as well as the start, because a decoration has a range of its own
        // beginning at the same character. In an underlined "xxxx" the first x is start 0, length
        // 1 and the line is start 0, length 4.
        if (range.textStart != textStart || range.textLength != textLength)
        {
            continue;
        }
        for (std::uint64_t i = 0; i < range.pointCount; ++i)
        {
            low = std::min(low, geometry.points[range.firstPoint + i].y);
            high = std::max(high, geometry.points[range.firstPoint + i].y);
        }
    }
    return {low, high};
}

// True only for data that begins with the eight signature bytes and has at least one byte more.
// The null and size checks must come before std::equal, which reads eight bytes from the start
// without checking.
bool IsPng(const BitmapGlyph& glyph)
{
    static const std::vector<std::uint8_t> signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return glyph.png && glyph.png->size() > signature.size() &&
           std::equal(signature.begin(), signature.end(), glyph.png->begin());
}

// Ranges are pairs of start and length, counted in wide characters. With the 32-bit wchar_t of
// Linux a code point takes one, so the family of three people with two joiners between them is {0,
// 5}.
TEST(EmojiFontRanges, GroupsSequencesIntoRanges)
{
    const struct
    {
        const char* name;
        std::wstring text;
        // An empty list means that no character needs the emoji font. A digit gets in only as part
        // of a keycap sequence, and a symbol followed by U+FE0E stays text.
        std::vector<EmojiFontRange> ranges;
    } cases[] = {
        {"keycap with presentation selector", L"1\uFE0F\u20E3", {{0, 3}}},
        {"keycap", L"a#\u20E3", {{1, 2}}},
        {"plain digit", L"123", {}},
        {"flag", L"\U0001F1E9\U0001F1EA", {{0, 2}}},
        {"text presentation", L"\u263A\uFE0E", {}},
        {"emoji presentation", L"x\u263A\uFE0Fy", {{1, 2}}},
        {"joined family", L"\U0001F468\u200D\U0001F469\u200D\U0001F467", {{0, 5}}},
        {"tag sequence", L"\U0001F3F4\U000E0067\U000E0062\U000E007F", {{0, 4}}},
        {"separate emoji", L"\U0001F642 \U0001F642", {{0, 1}, {2, 1}}},
        {"joiner alone", L"a\u200Db", {}},
        {"table edges", L"\u00A9\u00AA\U0001FAF8\U0001FAF9", {{0, 1}, {2, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EmojiFontRanges(c.text), c.ranges);
    }
    // The table must ascend without overlaps. The loop also demands that neighbours share no end
    // point, while a range may be a single code point because its first may equal its second.
    EXPECT_TRUE(std::is_sorted(kEmojiCodePointRanges.begin(), kEmojiCodePointRanges.end()));
    for (std::size_t i = 0; i + 1 < kEmojiCodePointRanges.size(); ++i)
    {
        EXPECT_LE(kEmojiCodePointRanges[i].first, kEmojiCodePointRanges[i].second);
        EXPECT_LT(kEmojiCodePointRanges[i].second, kEmojiCodePointRanges[i + 1].first);
    }
}

// The request goes through fontconfig's substitution, so an unknown name still yields a font.
// FamilyName reports the face that was found, not the name asked for.
TEST(PlatformTextEngine, MatchesFontsByNameThroughFontconfig)
{
    const struct
    {
        const char* requested;
        bool italic;
        bool bold;
        const char* family;
    } cases[] = {
        {"Arial", false, false, "Liberation Sans"},
        {"Helvetica", true, true, "Nimbus Sans"},
        {"Apple Color Emoji", false, false, "Noto Color Emoji"},
        {"No Such Family Anywhere", false, false, "DejaVu Sans"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        const std::shared_ptr<Engine::Font> font = Engine::OpenFont({c.requested, 40, c.italic, c.bold});
        ASSERT_TRUE(font);
        EXPECT_EQ(font->FamilyName(), c.family);
        // The requested size is kept even by the colour emoji font, whose images come in a fixed
        // pixel size and are scaled when drawn.
        EXPECT_DOUBLE_EQ(font->Size(), 40);
        EXPECT_GT(font->GlyphCount(), 0u);
    }
    const std::shared_ptr<Engine::Font> arial = Engine::OpenFont({"Arial", 100, false, false});
    ASSERT_TRUE(arial);
    // Liberation Sans: the underline lies below the baseline, 150/2048 em thick; the
    // x-height is 1082/2048 em.
    EXPECT_LT(arial->UnderlinePosition(), -2);
    // The font measures upwards, so a position below the baseline is negative. Geometry measures
    // downwards, and for that reason the underline test negates this value.
    EXPECT_GT(arial->UnderlinePosition(), -20);
    // Metrics scale with the size: 150 / 2048 * 100 is about 7.32 for the thickness, and 1082 /
    // 2048 * 100 is about 52.83 for the x-height below.
    EXPECT_NEAR(arial->UnderlineThickness(), 150.0 / 2048 * 100, 1e-9);
    EXPECT_NEAR(arial->XHeight(), 1082.0 / 2048 * 100, 0.05);
}

// Looks at the engine's runs before any triangles are made. The characters are H 0, i 1, space 2,
// the Arabic letters 3 to 7, space 8 and the emoji 9, which gives the run starts expected here.
TEST(PlatformTextEngine, GivesRunsInFallbackAndEmojiFonts)
{
    Engine::ParagraphRequest request;
    request.text = U"Hi \u0645\u0631\u062D\u0628\u0627 \U0001F642";
    request.font = {"Arial", 100, false, false};
    // Wide enough to keep everything on one line, so that all runs are found in lines[0].
    request.frameWidth = 2000;
    request.frameHeight = 500;
    const Engine::ParagraphResult result = Engine::LayOutParagraph(request);
    ASSERT_EQ(result.status, Engine::LayoutStatus::Ok);
    ASSERT_EQ(result.layout.lines.size(), 1u);
    std::vector<std::pair<std::string, std::uint32_t>> runs;
    for (const Engine::GlyphRun& run : result.layout.lines[0].runs)
    {
        ASSERT_TRUE(run.font);
        runs.push_back({run.font->FamilyName(), run.textStart});
    }
    // Latin in the requested font, Arabic (laid out right to left) in a fallback font,
    // the emoji in the colour emoji font.
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs.front(), (std::pair<std::string, std::uint32_t>{"Liberation Sans", 0}));
    EXPECT_EQ(runs[1].second, 3u);
    EXPECT_NE(runs[1].first, "Liberation Sans");
    EXPECT_EQ(runs.back(), (std::pair<std::string, std::uint32_t>{"Noto Color Emoji", 9}));
    const Engine::GlyphRun& arabic = result.layout.lines[0].runs[1];
    // Five letters give five glyphs, stored from left to right as seen. In right-to-left text the
    // first glyph therefore belongs to a later character than the last one, and the indices fall.
    ASSERT_EQ(arabic.characterIndices.size(), 5u);
    EXPECT_GT(arabic.characterIndices.front(), arabic.characterIndices.back());
    // Glyph numbers have meaning only within one font, so the path is asked of the run's own font
    // and not of the requested one.
    EXPECT_FALSE(arabic.font->GlyphPath(arabic.glyphs.front()).empty());
}

TEST(PlatformTextLayout, ArabicAfterLatinIsDrawnFromAFallbackFont)
{
    const LayoutGeometry geometry = Geometry(TextElement(L"Hi \u0645\u0631\u062D\u0628\u0627"));
    // A set, because only which characters were drawn matters: ranges of right-to-left text need
    // not come in text order.
    std::set<std::uint32_t> drawn;
    for (const GlyphGeometryRange& range : geometry.glyphRanges)
    {
        EXPECT_EQ(range.textLength, 1u);
        EXPECT_GT(range.pointCount, 0u);
        drawn.insert(range.textStart);
    }
    // Every character but the space has triangles.
    EXPECT_EQ(drawn, (std::set<std::uint32_t>{0, 1, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(geometry.bitmapGlyphs.empty());
}

// Although Arial is requested, the emoji becomes an image and adds no points. The image counts as
// ink, so its size decides both the layout height and the vertical placement.
TEST(PlatformTextLayout, EmojiInAnyFontIsOneColourBitmapGlyph)
{
    const LayoutGeometry geometry = Geometry(TextElement(L"\U0001F642", 40));
    ASSERT_EQ(geometry.bitmapGlyphs.size(), 1u);
    EXPECT_TRUE(geometry.points.empty());
    const BitmapGlyph& glyph = geometry.bitmapGlyphs[0];
    EXPECT_TRUE(IsPng(glyph));
    EXPECT_EQ(glyph.textStart, 0u);
    EXPECT_EQ(glyph.textLength, 1u);
    // The two kinds of bitmap glyph are told apart here: one from a font has PNG data and no name,
    // while inline artwork has a name and no PNG data.
    EXPECT_TRUE(glyph.artworkName.empty());
    // Noto Color Emoji's 136 x 128 images at 109 pixels per em, drawn at 40 pixels.
    EXPECT_NEAR(glyph.width, 136.0 * 40 / 109, 0.01);
    // 128 * 40 / 109 is about 46.97 and the width about 49.91, so the image is larger than the
    // font size of 40.
    EXPECT_NEAR(glyph.height, 128.0 * 40 / 109, 0.01);
    // Top alignment puts the ink top at 0.
    EXPECT_NEAR(glyph.y, 0.0, 1e-9);
    EXPECT_NEAR(geometry.layoutHeight, glyph.height, 1e-9);

    // The keycap sequence is one emoji glyph too.
    const LayoutGeometry keycap = Geometry(TextElement(L"1\uFE0F\u20E3", 40));
    ASSERT_EQ(keycap.bitmapGlyphs.size(), 1u);
    // If the digit were drawn from the text font, its outline would leave points here.
    EXPECT_TRUE(keycap.points.empty());
    EXPECT_EQ(keycap.bitmapGlyphs[0].textStart, 0u);
}

// The emoji are characters 0 and 2, with B at 1 and C at 3. Counting in UTF-16 units would put B
// at 2, since an emoji takes two of them.
TEST(PlatformTextLayout, CharacterIndicesCountCodePoints)
{
    const LayoutGeometry geometry = Geometry(TextElement(L"\U0001F642B\U0001F642C", 40));
    ASSERT_EQ(geometry.bitmapGlyphs.size(), 2u);
    EXPECT_EQ(geometry.bitmapGlyphs[0].textStart, 0u);
    EXPECT_EQ(geometry.bitmapGlyphs[1].textStart, 2u);
    ASSERT_EQ(geometry.glyphRanges.size(), 2u);
    EXPECT_EQ(geometry.glyphRanges[0].textStart, 1u);
    EXPECT_EQ(geometry.glyphRanges[1].textStart, 3u);

    // A code point above U+10FFFF is not drawn, yet later characters keep their index.
    const LayoutGeometry skipped = Geometry(TextElement(std::wstring(L"A") + wchar_t(0x110000) + L"B", 40));
    ASSERT_EQ(skipped.glyphRanges.size(), 2u);
    // B is the second character left after the drop, but it must report its place in the caller's
    // text: A 0, the dropped code point 1, B 2.
    EXPECT_EQ(skipped.glyphRanges[1].textStart, 2u);
}

TEST(PlatformTextLayout, PointSizeIsTheScaledFontSizeWithinOneTo500)
{
    // Liberation Sans's capital H is 1409/2048 em tall.
    const double capHeight = 1409.0 / 2048;
    const struct
    {
        double fontSize;
        double scale;
        // The size expected after scaling and limiting: 1000 is cut to 500, while 0.2 and a scale
        // of 0 are raised to 1.
        double points;
    } cases[] = {{1000, 1, 500}, {14, 0, 1}, {14, 1, 14}, {100, 0.5, 50}, {0.2, 1, 1},
                 // A size that is not a number takes the default size.
                 {std::nan(""), 1, 14}, {20, std::nan(""), 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fontSize);
        // The 0.5 case passes 2 as the vertical scale and still expects 50 points, so a larger
        // vertical scale must not enlarge the text. The ink height of a lone H then gives the
        // point size away: at 500 points it is 1409 / 2048 * 500, about 344.
        const LayoutGeometry geometry =
            BuildPlatformTextGeometry(TextElement(L"H", c.fontSize), 2000, 1000, c.scale, c.scale == 0.5 ? 2 : c.scale);
        EXPECT_NEAR(geometry.layoutHeight, capHeight * c.points, 1e-6 * c.points + 1e-9);
    }
}

// Faces are told apart by their triangles: equal point lists mean that the same face was used at
// the same place.
TEST(PlatformTextLayout, TraitsComeFromTheStyleAndTheWeight)
{
    const auto variant = [](const wchar_t* style, std::int32_t weight) {
        MotionDesignerRenderElement element = TextElement(L"Hello", 60, L"Helvetica");
        element.fontStyle = style;
        element.fontWeight = weight;
        return Geometry(element).points;
    };
    const auto regular = variant(L"", 400);
    const auto italic = variant(L"Italic", 400);
    const auto bold = variant(L"", 700);
    const auto boldItalic = variant(L"Italic", 700);
    EXPECT_NE(regular, italic);
    EXPECT_NE(regular, bold);
    EXPECT_NE(italic, boldItalic);
    EXPECT_NE(bold, boldItalic);
    // Only the slant is read from the style. The word Bold in it adds nothing at weight 400, and
    // oblique in lower case counts as italic.
    EXPECT_EQ(variant(L"Bold Italic", 400), italic);
    EXPECT_EQ(variant(L"oblique", 400), italic);
    EXPECT_EQ(variant(L"Normal", 600), bold);
    // Boldness begins at weight 600, so 599 must still give the regular face.
    EXPECT_EQ(variant(L"Normal", 599), regular);
}

// Alignment words are matched loosely: different case, longer words such as Centered and synonyms
// such as trailing lead to the same three placements.
TEST(PlatformTextLayout, AlignsLinesInTheFrame)
{
    const auto bounds = [](const wchar_t* alignment, bool wrap) {
        MotionDesignerRenderElement element = TextElement(L"Hi", 100);
        element.horizontalAlign = alignment;
        element.wordWrap = wrap;
        return Measure(element, 1000, 400);
    };
    for (const bool wrap : {true, false})
    {
        SCOPED_TRACE(wrap);
        const LayoutBounds left = bounds(L"Left", wrap);
        const double width = left.maxX - left.minX;
        // Ink begins a small side bearing away from the pen, so edges are compared with a
        // tolerance of 10 at this font size and not exactly.
        EXPECT_LT(left.minX, 10);
        for (const wchar_t* centred : {L"Centered", L"align-center"})
        {
            const LayoutBounds centre = bounds(centred, wrap);
            // Without wrapping, only the order of left, centre and right is checked, with gaps of
            // at least 100, and not the position within the 1000 wide frame.
            if (wrap)
            {
                EXPECT_NEAR((centre.minX + centre.maxX) * 0.5, 500, 10);
            }
            // Alignment may move a line but must not change its shape, hence the tight tolerance.
            EXPECT_NEAR(centre.maxX - centre.minX, width, 1e-9);
            EXPECT_GT(centre.minX, left.minX + 100);
        }
        for (const wchar_t* right : {L"RIGHT", L"trailing"})
        {
            const LayoutBounds aligned = bounds(right, wrap);
            EXPECT_GT(aligned.minX, bounds(L"center", wrap).minX + 100);
            if (wrap)
            {
                EXPECT_NEAR(aligned.maxX, 1000, 10);
            }
        }
    }
}

TEST(PlatformTextLayout, WrapsWordsOnlyWhenAsked)
{
    // Word wrap is not set for the first measurement, which therefore relies on the default being
    // on.
    MotionDesignerRenderElement element = TextElement(L"one two three four five six", 50);
    const LayoutBounds wrapped = Measure(element, 200, 1000);
    element.wordWrap = false;
    const LayoutBounds single = Measure(element, 200, 1000);
    // At size 50 the six words need far more than the 200 available. Wrapped, they must be over
    // three times as tall as the single line, and the single line must run past the frame instead
    // of being cut.
    EXPECT_GT(wrapped.maxY - wrapped.minY, 3 * (single.maxY - single.minY));
    EXPECT_GT(single.maxX - single.minX, 400);
    EXPECT_LT(wrapped.maxX, 201);

    // Word wrap is still off from above, so the line feed alone makes the second line.
    element.text = L"one\ntwo";
    const LayoutBounds twoLines = Measure(element, 2000, 1000);
    element.text = L"one two";
    const LayoutBounds oneLine = Measure(element, 2000, 1000);
    EXPECT_GT(twoLines.maxY - twoLines.minY, 1.8 * (oneLine.maxY - oneLine.minY));
    EXPECT_GT(twoLines.suggestedHeight, 1.8 * oneLine.suggestedHeight);
    EXPECT_GT(oneLine.suggestedHeight, 50);
}

// The flag promises that the geometry stays the same in any wider frame. A false promise would let
// a caller keep a stale layout, so each promise is tested by laying the text out again at three
// larger widths.
TEST(PlatformTextLayout, SaysWhenAWiderFrameLaysTheTextOutTheSame)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        bool wrap;
        const wchar_t* align;
        std::uint32_t layoutFlags;
        double width;
        // The value the flag must have. False does not claim that the text moves, only that
        // nothing is promised.
        bool sameInWiderFrames;
        // Set where a wider frame must give other geometry. Where both flags are false, as for
        // text that really wraps, the result in wider frames is not checked.
        bool movesWhenWider;
    };
    const Case cases[] = {
        {"wrapped text that fits", L"one two", true, L"Left", 0, 600, true, false},
        {"lines broken only at line feeds", L"one\ntwo three", true, L"Left", 0, 600, true, false},
        {"wrapped text that wraps", L"one two three four", true, L"Left", 0, 200, false, false},
        {"unwrapped text wider than its frame", L"one two three four", false, L"Left", 0, 200, true, false},
        {"unwrapped right-to-left text", L"\u0645\u0631\u062D abc", false, L"Left", 2, 600, true, false},
        {"wrapped right-to-left text", L"\u0645\u0631\u062D abc", true, L"Left", 2, 600, false, false},
        {"centred", L"one two", true, L"Center", 0, 600, false, true},
        {"right-aligned and unwrapped", L"one two", false, L"Right", 0, 600, false, true},
        {"vertical columns", L"one two", true, L"Left", 1, 600, false, true},
    };
    for (const Case& c : cases)
    {
        MotionDesignerRenderElement element = TextElement(c.text, 50);
        element.wordWrap = c.wrap;
        element.horizontalAlign = c.align;
        element.textLayoutFlags = c.layoutFlags;
        const LayoutGeometry laid = Geometry(element, c.width, 400);
        EXPECT_EQ(laid.sameInWiderFrames, c.sameInWiderFrames) << c.name;
        // Without points the comparison below would find two empty lists equal and prove nothing.
        ASSERT_FALSE(laid.points.empty()) << c.name;
        // The first step is only half a unit, so even the small shift of centred text has to show
        // up as a difference.
        for (const double wider : {c.width + 0.5, c.width * 1.7, 5000.0})
        {
            const LayoutGeometry again = Geometry(element, wider, 400);
            // The sizes are compared first because memcmp reads laid's number of bytes from both
            // arrays. Comparing bytes demands identical values, with no rounding difference
            // allowed.
            const bool same = again.points.size() == laid.points.size() &&
                              std::memcmp(again.points.data(), laid.points.data(),
                                          laid.points.size() * sizeof(Point)) == 0 &&
                              again.glyphRanges.size() == laid.glyphRanges.size() &&
                              again.layoutWidth == laid.layoutWidth && again.layoutHeight == laid.layoutHeight;
            if (c.sameInWiderFrames)
            {
                EXPECT_TRUE(same) << c.name << " at " << wider;
                // The promise has to hold from the wider frame onwards too, not just at the width
                // first used.
                EXPECT_TRUE(again.sameInWiderFrames) << c.name << " at " << wider;
            }
            if (c.movesWhenWider)
            {
                EXPECT_FALSE(same) << c.name << " at " << wider;
            }
        }
    }
    EXPECT_TRUE(Geometry(TextElement(L""), 10, 10).sameInWiderFrames) << "no text is the same anywhere";
}

// Geometry built into storage kept from other texts (longer, shorter, wrapped,
// vertical, with emoji and artwork, empty) is exactly what a fresh build gives; so are
// paragraphs laid out into a kept layout.
TEST(PlatformTextLayout, LayingOutIntoKeptStorageGivesWhatAFreshLayoutGives)
{
    // Neighbours in this list differ in length, line count and kind of glyph, so anything left
    // over from the previous text would show in the next result.
    std::vector<MotionDesignerRenderElement> texts;
    // A code point past U+10FFFF is dropped: the indices after it shift by one.
    texts.push_back(TextElement(std::wstring(L"a") + static_cast<wchar_t>(0x110000) + L"bc smiles on", 40));
    texts.push_back(TextElement(L"A long first line of text that wraps in the frame", 40));
    texts.push_back(TextElement(L"Hi", 30));
    MotionDesignerRenderElement lines = TextElement(L"one\ntwo\nthree", 36);
    // The decoration bits add up: 1 is underline and 2 is strikethrough, so 3 draws both.
    lines.textDecorations = 3;
    texts.push_back(lines);
    MotionDesignerRenderElement vertical = TextElement(L"AB\nC", 50);
    vertical.textLayoutFlags = 1;
    texts.push_back(vertical);
    texts.push_back(TextElement(L"smile \U0001F600 now", 40));
    MotionDesignerRenderElement artwork = TextElement(L"ab\uFFFCc", 40);
    // Index 2 is the place of U+FFFC in the text, which is where the artwork goes.
    artwork.inlineImages.push_back({2, L"logo"});
    texts.push_back(artwork);
    // Empty text must clear what is left in the storage, not merely return early with the artwork
    // text's glyphs still there.
    texts.push_back(TextElement(L""));
    texts.push_back(TextElement(L"\u0645\u0631\u062D abc", 44, L"Helvetica"));
    // The first text comes round again after all the others, now with storage that is no longer
    // new. A vector accepts a reference to its own element in push_back even when it has to grow.
    texts.push_back(texts.front());

    // On a thread of its own, whose layout storage starts with these texts.
    std::vector<LayoutGeometry> keptResults;
    std::thread([&] {
        LayoutGeometry kept;
        for (const MotionDesignerRenderElement& text : texts)
        {
            BuildPlatformTextGeometry(text, 500, 300, 1, 1, kept);
            // Stores a copy, since the same object is overwritten by the next text. Joining the
            // thread makes the copies visible to the loop below.
            keptResults.push_back(kept);
        }
    }).join();
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE(i);
        const LayoutGeometry& kept = keptResults[i];
        const LayoutGeometry fresh = Geometry(texts[i], 500, 300);
        ASSERT_EQ(kept.points.size(), fresh.points.size());
        EXPECT_EQ(std::memcmp(kept.points.data(), fresh.points.data(), fresh.points.size() * sizeof(Point)), 0);
        EXPECT_EQ(kept.glyphRanges, fresh.glyphRanges);
        ASSERT_EQ(kept.bitmapGlyphs.size(), fresh.bitmapGlyphs.size());
        for (std::size_t g = 0; g < fresh.bitmapGlyphs.size(); ++g)
        {
            const BitmapGlyph& a = kept.bitmapGlyphs[g];
            const BitmapGlyph& b = fresh.bitmapGlyphs[g];
            EXPECT_EQ(std::tie(a.x, a.y, a.width, a.height, a.textStart, a.textLength, a.artworkName),
                      std::tie(b.x, b.y, b.width, b.height, b.textStart, b.textLength, b.artworkName));
            // Two builds may hold equal images in different buffers, so the test compares presence
            // and then bytes, never the pointers.
            EXPECT_EQ(a.png == nullptr, b.png == nullptr);
            if (a.png && b.png)
            {
                EXPECT_EQ(*a.png, *b.png);
            }
        }
        EXPECT_EQ(kept.layoutWidth, fresh.layoutWidth);
        EXPECT_EQ(kept.layoutHeight, fresh.layoutHeight);
        EXPECT_EQ(kept.sameInWiderFrames, fresh.sameInWiderFrames);
    }

    Engine::ParagraphLayout layout;
    // The line counts go from three to one, up to two and down to none, so the kept layout has to
    // shrink, grow and empty its lines.
    for (const std::u32string& text : {std::u32string(U"first line\nsecond line\nthird"), std::u32string(U"x"),
                                      std::u32string(U"two words\nand more"), std::u32string()})
    {
        Engine::ParagraphRequest request;
        request.text = text;
        request.font = {"Arial", 30, false, false};
        request.frameWidth = 400;
        request.frameHeight = 200;
        // This overload writes into the caller's layout and returns just the status; the one below
        // returns a new layout together with its status.
        ASSERT_EQ(Engine::LayOutParagraph(request, layout), Engine::LayoutStatus::Ok);
        const Engine::ParagraphResult fresh = Engine::LayOutParagraph(request);
        ASSERT_EQ(layout.lines.size(), fresh.layout.lines.size());
        EXPECT_EQ(layout.suggestedHeight, fresh.layout.suggestedHeight);
        for (std::size_t l = 0; l < layout.lines.size(); ++l)
        {
            const Engine::TextLine& a = layout.lines[l];
            const Engine::TextLine& b = fresh.layout.lines[l];
            EXPECT_EQ(std::tie(a.origin.x, a.origin.y, a.typographicWidth, a.ascent, a.descent),
                      std::tie(b.origin.x, b.origin.y, b.typographicWidth, b.ascent, b.descent));
            ASSERT_EQ(a.runs.size(), b.runs.size());
            for (std::size_t r = 0; r < a.runs.size(); ++r)
            {
                EXPECT_EQ(a.runs[r].glyphs, b.runs[r].glyphs);
                EXPECT_EQ(a.runs[r].characterIndices, b.runs[r].characterIndices);
                ASSERT_EQ(a.runs[r].positions.size(), b.runs[r].positions.size());
                for (std::size_t p = 0; p < a.runs[r].positions.size(); ++p)
                {
                    EXPECT_EQ(a.runs[r].positions[p].x, b.runs[r].positions[p].x);
                    EXPECT_EQ(a.runs[r].positions[p].y, b.runs[r].positions[p].y);
                }
                EXPECT_EQ(std::tie(a.runs[r].textStart, a.runs[r].textLength, a.runs[r].typographicWidth),
                          std::tie(b.runs[r].textStart, b.runs[r].textLength, b.runs[r].typographicWidth));
                ASSERT_TRUE(a.runs[r].font && b.runs[r].font);
                // Compares what the fonts stand for, as the two layouts need not share font
                // objects.
                EXPECT_EQ(a.runs[r].font->Identity(), b.runs[r].font->Identity());
            }
        }
    }
}

// Placement goes by the ink and not by the line box or baseline. The g in "Hg" reaches below the
// baseline, so bottom alignment puts the foot of the g on the frame's edge.
TEST(PlatformTextLayout, VerticalAlignmentPlacesTheInkBox)
{
    const double frameHeight = 600;
    const auto place = [&](const wchar_t* alignment) {
        MotionDesignerRenderElement element = TextElement(L"Hg", 100);
        element.verticalAlign = alignment;
        // Returns both the measured bounds and the geometry, because the two functions must agree
        // on where the text lies.
        return std::pair{Measure(element, 1000, frameHeight), Geometry(element, 1000, frameHeight)};
    };
    const auto [top, topGeometry] = place(L"Top");
    EXPECT_NEAR(top.minY, 0, 1e-9);
    const auto [bottom, bottomGeometry] = place(L"Bottom");
    EXPECT_NEAR(bottom.maxY, frameHeight, 1e-9);
    // Far is another word for bottom, and the mixed case spelling further down is another for the
    // middle.
    const auto [far, farGeometry] = place(L"far");
    EXPECT_NEAR(far.maxY, frameHeight, 1e-9);
    const auto [middle, middleGeometry] = place(L"Middle");
    EXPECT_NEAR((middle.minY + middle.maxY) * 0.5, frameHeight * 0.5, 1e-9);
    const auto [centre, centreGeometry] = place(L"vertical-CENTER");
    EXPECT_NEAR((centre.minY + centre.maxY) * 0.5, frameHeight * 0.5, 1e-9);
    EXPECT_NEAR(middle.maxY - middle.minY, top.maxY - top.minY, 1e-9);

    const auto extent = [](const LayoutGeometry& geometry) {
        // Reads through both iterators without a check, so the geometry must have at least one
        // point.
        const auto [low, high] = std::minmax_element(geometry.points.begin(), geometry.points.end(),
                                                     [](const Point& a, const Point& b) { return a.y < b.y; });
        return std::pair{low->y, high->y};
    };
    EXPECT_NEAR(extent(topGeometry).first, 0, 1e-9);
    EXPECT_NEAR(extent(bottomGeometry).second, frameHeight, 1e-9);
    // Top and bottom adding up to the frame height means that their midpoint lies at half of it,
    // here 300.
    EXPECT_NEAR(extent(middleGeometry).first + extent(middleGeometry).second, frameHeight, 1e-9);
    EXPECT_NEAR(topGeometry.layoutHeight, extent(topGeometry).second - extent(topGeometry).first, 1e-9);
}

TEST(PlatformTextLayout, EmptyTextHasNoInkAndNoGeometry)
{
    // The bounds are plain zeros, not the inverted infinities that a search for a minimum and
    // maximum over no points would leave.
    EXPECT_EQ(Measure(TextElement(L"")), (LayoutBounds{0, 0, 0, 0, 0}));
    const LayoutGeometry geometry = Geometry(TextElement(L""));
    EXPECT_TRUE(geometry.points.empty());
    EXPECT_TRUE(geometry.bitmapGlyphs.empty());
    EXPECT_EQ(geometry.layoutWidth, 0);
    EXPECT_EQ(geometry.layoutHeight, 0);
}

TEST(PlatformTextLayout, UnderlineAndStrikethroughSpanTheRun)
{
    MotionDesignerRenderElement element = TextElement(L"xxxx", 100);
    const LayoutGeometry plain = Geometry(element);
    const auto [xTop, xBottom] = VerticalExtent(plain, 0, 1);
    element.textDecorations = 1;
    const LayoutGeometry underlined = Geometry(element);
    // Replaces the underline instead of adding to it, so the next geometry has only the
    // strikethrough.
    element.textDecorations = 2;
    const LayoutGeometry struck = Geometry(element);

    // The x sits on the baseline; the underline is centred the face's underline
    // position below it, as thick as the face says.
    const std::shared_ptr<Engine::Font> font = Engine::OpenFont({"Arial", 100, false, false});
    ASSERT_TRUE(font);
    const auto [underTop, underBottom] = VerticalExtent(underlined, 0, 4);
    const double thickness = font->UnderlineThickness();
    EXPECT_NEAR(underBottom - underTop, thickness, 1e-6);
    EXPECT_NEAR((underTop + underBottom) * 0.5 - xBottom, -font->UnderlinePosition(), 0.5);
    const auto [strikeTop, strikeBottom] = VerticalExtent(struck, 0, 4);
    EXPECT_NEAR(strikeBottom - strikeTop, thickness, 1e-6);
    // The strikethrough runs through the middle of the x, about 26.4 above the baseline at size
    // 100.
    EXPECT_NEAR((strikeTop + strikeBottom) * 0.5, (xTop + xBottom) * 0.5, 0.5);
    // A decoration is one range for the whole run, not one for each character.
    EXPECT_EQ(underlined.glyphRanges.size(), plain.glyphRanges.size() + 1);
}

// The top is the smallest y. The length of 1 leaves out decorations that cover a longer run.
double BoxTop(const LayoutGeometry& geometry, std::uint32_t textStart)
{
    return VerticalExtent(geometry, textStart, 1).first;
}

TEST(PlatformTextLayout, InlineArtworkIsABoxAtTheReplacementCharacter)
{
    MotionDesignerRenderElement element = TextElement(L"A\uFFFCB", 50);
    // Without a matching entry the replacement character gives no box.
    const LayoutGeometry unmatched = Geometry(element);
    EXPECT_TRUE(unmatched.bitmapGlyphs.empty());

    // Only the first entry takes effect: index 0 is the letter A, and the third entry names a
    // character that already has its artwork.
    element.inlineImages = {{1, L"logo"}, {0, L"not a replacement character"}, {1, L"second"}};
    const LayoutGeometry geometry = Geometry(element);
    ASSERT_EQ(geometry.bitmapGlyphs.size(), 1u);
    const BitmapGlyph& box = geometry.bitmapGlyphs[0];
    EXPECT_EQ(box.artworkName, L"logo");
    EXPECT_FALSE(box.png);
    EXPECT_EQ(box.textStart, 1u);
    EXPECT_DOUBLE_EQ(box.width, 50);
    EXPECT_DOUBLE_EQ(box.height, 50);
    // The box is one point size wide: B starts at its right edge.
    const GlyphGeometryRange& b = geometry.glyphRanges.back();
    EXPECT_EQ(b.textStart, 2u);
    double bLeft = std::numeric_limits<double>::infinity();
    for (std::uint64_t i = 0; i < b.pointCount; ++i)
    {
        bLeft = std::min(bLeft, geometry.points[b.firstPoint + i].x);
    }
    // B's ink starts at its side bearing, so it may lie a little to the right of the box but must
    // never overlap it.
    EXPECT_GE(bLeft, box.x + box.width);
    EXPECT_LT(bLeft, box.x + box.width + 10);
    // The box rises 0.8 point sizes above the baseline, higher than the capital A, so
    // top alignment puts the box top at 0 and A's top lower by the difference.
    EXPECT_NEAR(box.y, 0, 1e-9);
    // The box top is 40 above the baseline and the A's top about 34.4, which leaves the A about
    // 5.6 below the top of the frame.
    EXPECT_NEAR(BoxTop(geometry, 0), 0.8 * 50 - 1409.0 / 2048 * 50, 0.01);

    // Measured with artwork, lines count by their typographic box.
    element.verticalAlign = L"Top";
    const LayoutBounds bounds = Measure(element);
    EXPECT_NEAR(bounds.minX, 0, 1e-9);
    EXPECT_NEAR(bounds.minY, 0, 1e-9);
}

} // namespace

namespace
{

// Starts inverted, so that the first point sets all four sides.
struct InkBox
{
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
};

// Like VerticalExtent, but on both axes and with the same match on start and length. If no range
// matches, the box stays inverted, with infinite sides.
InkBox BoxOf(const LayoutGeometry& geometry, std::uint32_t textStart, std::uint32_t textLength = 1)
{
    InkBox box;
    for (const GlyphGeometryRange& range : geometry.glyphRanges)
    {
        if (range.textStart != textStart || range.textLength != textLength)
        {
            continue;
        }
        for (std::uint64_t i = 0; i < range.pointCount; ++i)
        {
            const Point& p = geometry.points[range.firstPoint + i];
            // The new box is computed in full before it is assigned, so each side is still
            // compared with its old value.
            box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x), std::max(box.maxY, p.y)};
        }
    }
    return box;
}

// In "abc " followed by Arabic, character 0 is the a and character 4 the first Arabic letter.
// Comparing their boxes shows which run stands on the left.
TEST(PlatformTextLayout, RightToLeftOrdersRunsFromTheRight)
{
    MotionDesignerRenderElement element = TextElement(L"abc \u0645\u0631\u062D", 60);
    const LayoutGeometry natural = Geometry(element);
    EXPECT_LT(BoxOf(natural, 0).maxX, BoxOf(natural, 4).minX);
    // Flag 2 makes right to left the direction of the whole paragraph. The runs change places,
    // while the Latin letters keep their own order.
    element.textLayoutFlags = 2;
    const LayoutGeometry rightToLeft = Geometry(element);
    EXPECT_GT(BoxOf(rightToLeft, 0).minX, BoxOf(rightToLeft, 4).maxX);
    // Without the flag the first strong character decides: Arabic first reads from the
    // right.
    const LayoutGeometry arabicFirst = Geometry(TextElement(L"\u0645\u0631\u062D abc", 60));
    EXPECT_LT(BoxOf(arabicFirst, 4).maxX, BoxOf(arabicFirst, 0).minX);
    // Left alignment still means the frame's left edge.
    EXPECT_LT(MeasurePlatformTextLayout(element, 2000, 1000, 1, 1).minX, 20);
}

// The characters are A 0, B 1, the line feed 2 and C 3, so the line feed starts a new column and C
// is looked up at 3.
TEST(PlatformTextLayout, VerticalTextRunsDownColumnsFromTheRight)
{
    const double frameWidth = 1000;
    MotionDesignerRenderElement element = TextElement(L"AB\nC", 100);
    element.textLayoutFlags = 1;
    element.textDecorations = 1;
    const LayoutGeometry geometry = Geometry(element, frameWidth, 800);
    const InkBox a = BoxOf(geometry, 0);
    const InkBox b = BoxOf(geometry, 1);
    const InkBox c = BoxOf(geometry, 3);
    // Liberation Sans's A is 1409/2048 em tall and 1358/2048 em wide: turned a quarter
    // clockwise, its height lies along x.
    EXPECT_NEAR(a.maxX - a.minX, 1409.0 / 2048 * 100, 0.01);
    // The letter's width now runs along y. Without its side bearings of 2 units each it is 1354 /
    // 2048 * 100, about 66.1, while its height along x is about 68.8.
    EXPECT_NEAR(a.maxY - a.minY, (1358.0 - 2 * 2) / 2048 * 100, 0.5);
    // A above B in the first column, at the frame's right; C in the next column left.
    EXPECT_LE(a.maxY, b.minY + 1e-9);
    // Turned letters share the column's centre line although their widths differ.
    EXPECT_NEAR((a.minX + a.maxX) * 0.5, (b.minX + b.maxX) * 0.5, 1e-6);
    EXPECT_LT(c.maxX, a.minX);
    EXPECT_LE(a.maxX, frameWidth);
    EXPECT_GT(a.maxX, frameWidth - 120);
    // The underline runs down the side of the column, as long as the run.
    const InkBox underline = BoxOf(geometry, 0, 2);
    EXPECT_LT(underline.maxX - underline.minX, 10);
    // The line follows the advances, which include the side bearings, so it is longer than the ink
    // from the top of A to the foot of B.
    EXPECT_GT(underline.maxY - underline.minY, b.maxY - a.minY);

    // Measuring must turn the text in the same way as building does, or the bounds would describe
    // a horizontal line at the left.
    const LayoutBounds bounds = MeasurePlatformTextLayout(element, frameWidth, 800, 1, 1);
    EXPECT_NEAR(bounds.maxX, a.maxX, 0.5);
    EXPECT_NEAR(bounds.minY, 0, 1e-9);
}

} // namespace

namespace
{

// Filling a glyph must not depend on where it stands. Both H's have the same number of points in
// the same order, and one fixed shift along x maps one onto the other.
TEST(PlatformTextLayout, RepeatedGlyphsAreTheSameTrianglesAtTheirPens)
{
    const MotionDesignerRenderElement element = TextElement(L"HxH", 80);
    const LayoutGeometry first = Geometry(element);
    const LayoutGeometry again = Geometry(element);
    EXPECT_EQ(first.points, again.points);
    EXPECT_EQ(first.glyphRanges, again.glyphRanges);

    ASSERT_EQ(first.glyphRanges.size(), 3u);
    const GlyphGeometryRange& one = first.glyphRanges[0];
    const GlyphGeometryRange& two = first.glyphRanges[2];
    ASSERT_EQ(one.pointCount, two.pointCount);
    // The distance between the first points covers the H and the x together. It then serves as the
    // expected shift for all remaining points.
    const double advance = first.points[two.firstPoint].x - first.points[one.firstPoint].x;
    EXPECT_GT(advance, 80);
    for (std::uint64_t i = 0; i < one.pointCount; ++i)
    {
        const Point& a = first.points[one.firstPoint + i];
        const Point& b = first.points[two.firstPoint + i];
        EXPECT_NEAR(b.x - a.x, advance, 1e-9);
        EXPECT_NEAR(b.y, a.y, 1e-9);
    }

    // The same glyph of another face, size or placement is filled anew.
    const auto hBox = [](const MotionDesignerRenderElement& e) { return Geometry(e).layoutWidth; };
    MotionDesignerRenderElement other = TextElement(L"H", 80, L"Helvetica");
    EXPECT_NE(hBox(other), hBox(TextElement(L"H", 80)));
    // A difference of one point in size is already enough to need new triangles.
    EXPECT_NE(hBox(TextElement(L"H", 81)), hBox(TextElement(L"H", 80)));
    MotionDesignerRenderElement turned = TextElement(L"H", 80);
    turned.textLayoutFlags = 1;
    const LayoutGeometry upright = Geometry(TextElement(L"H", 80));
    const LayoutGeometry sideways = Geometry(turned);
    // A quarter turn swaps width and height. If the upright triangles were used again for vertical
    // text, the two would stay as they were.
    EXPECT_NEAR(sideways.layoutWidth, upright.layoutHeight, 1e-9);
    EXPECT_NEAR(sideways.layoutHeight, upright.layoutWidth, 1e-9);
}

TEST(PlatformTextLayout, InvalidFamilyTextIsRefused)
{
    MotionDesignerRenderElement element = TextElement(L"Hi", 20);
    // U+D800 is half of a surrogate pair and no character by itself. In a family name it makes the
    // whole call fail, unlike a code point above U+10FFFF in the text, which is merely skipped.
    element.fontFamily = std::wstring(L"Ari") + wchar_t(0xD800);
    try
    {
        Geometry(element);
        // Reached only if the call returns, so a missing exception counts as a failure and not as
        // a silent pass.
        ADD_FAILURE() << "no exception";
    }
    catch (const GraphicsException& error)
    {
        EXPECT_STREQ(error.what(), "The macOS text value is invalid.");
        EXPECT_EQ(error.NativeError(), 22);
        EXPECT_EQ(error.Kind(), GraphicsFailureKind::General);
    }
}

} // namespace

namespace
{

// Fontconfig reads its configuration once per process: a child process runs without
// any font.
TEST(PlatformTextLayout, NoFontAtAllFailsWithTheFontMessage)
{
    // The directory comes from a macro that the build must define, and the helper program has to
    // be built there before this test runs.
    const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/text_without_fonts_main";
    FILE* child = popen(program.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[256];
    // Reads to the end before pclose waits for the child, which could otherwise block on a full
    // pipe. Lines longer than the buffer arrive in pieces and are joined.
    while (fgets(buffer, sizeof buffer, child) != nullptr)
    {
        output += buffer;
    }
    const int status = pclose(child);
    // The exit code can be read only after a normal exit; a child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    // popen succeeds as soon as the shell starts, so a helper that cannot be run shows up here as
    // a nonzero code from the shell.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "19 The macOS system font is unavailable.\n");
}

} // namespace

namespace
{

// Each thread lays text out with Pango objects of its own; results do not depend on the
// thread.
TEST(PlatformTextLayout, ThreadsLayOutTextIndependently)
{
    const std::vector<std::wstring> texts = {L"12:34:56", L"Hi \u0645\u0631\u062D", L"\U0001F642 ok", L"Wrap me"};
    // Filled before any thread starts and only read afterwards, so the threads can share it
    // without a lock.
    std::vector<LayoutGeometry> expected;
    for (const std::wstring& text : texts)
    {
        expected.push_back(Geometry(TextElement(text, 48)));
    }
    std::vector<std::thread> threads;
    // One slot for each thread, created in advance, so no two threads write to the same element
    // and the vector never moves.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < 4; ++t)
    {
        // The index is captured by value because the loop changes it while the threads are
        // running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
            {
                // Each thread starts at a different text and cycles through all four. Thread 1
                // takes 1, 2, 3, 0 and so on, so in equal rounds the threads work on different
                // texts.
                const std::size_t which = (t + static_cast<std::size_t>(round)) % texts.size();
                const LayoutGeometry geometry = Geometry(TextElement(texts[which], 48));
                if (geometry.points != expected[which].points ||
                    geometry.bitmapGlyphs.size() != expected[which].bitmapGlyphs.size())
                {
                    ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        // The counts may be read only after all threads have been joined.
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
