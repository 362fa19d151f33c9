/*
 * Checks how a subtitle's active word becomes a highlight overlay on the base text. A fixture
 * builds a document of two nodes, runs it through the snapshot builder and hands back the overlays
 * of the base, so modes, indexes and switches are tested end to end. Other tests call the word
 * parser, the active-word lookup and the overlay builder directly with hand-made records. Word and
 * character indexes start at zero, and a range is a start with a length.
 */
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/render/MotionSubtitleHighlights.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using EK = M::MotionTemplateElementPropertyKey;
using FK = M::MotionTemplateEffectPropertyKey;
using NK = M::MotionTemplateDocumentNodeKind;

M::MotionTemplateElementPropertyRecord TextProperty(EK key, std::wstring text)
{
    // ValueKind keeps the record's default here, so numbers given this way, such as "12" or
    // "1e20", still have to be parsed from the text.
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.Text = std::move(text);
    return record;
}

M::MotionTemplateElementPropertyRecord NumberProperty(EK key, double number)
{
    M::MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = M::kMotionElementValueNumber;
    record.Number = number;
    return record;
}

// A subtitle template: a base text element and the highlight holder with a fill.
struct Subtitle
{
    M::MotionTemplateDocumentSnapshot document;

    explicit Subtitle(std::wstring text, std::vector<M::MotionTemplateElementPropertyRecord> holderProperties = {})
    {
        // The highlight depends on this template id; under another id the same nodes give no
        // overlay, as a later test shows.
        document.SourceTemplateId = std::wstring(M::kSubtitleTemplateDocumentSourceTemplateId);
        M::MotionTemplateDocumentNodeRecord base;
        base.Id = L"base";
        base.Kind = NK::Element;
        base.ElementKind = L"Subtitle Base";
        base.Width = 800;
        base.Height = 100;
        base.Properties = {TextProperty(EK::Text, std::move(text))};
        M::MotionTemplateDocumentNodeRecord holder;
        holder.Id = L"holder";
        holder.Name = L"Highlight";
        holder.Kind = NK::Element;
        holder.ElementKind = L"Empty";
        holder.Properties = std::move(holderProperties);
        document.Nodes = {base, holder};
        M::MotionTemplateDocumentEffectRecord fill;
        fill.Id = L"fill";
        fill.NodeId = L"holder";
        fill.Kind = L"Fill";
        fill.Properties = {{FK::Color, L"#FFFF0000"}};
        document.Effects = {fill};
    }

    std::vector<M::MotionDesignerRenderTextRangeOverlay> Overlays(double elapsed = 0.0) const
    {
        MotionGraphicsRuntimeContext context;
        context.elapsedSeconds = elapsed;
        const M::MotionDesignerRenderSnapshot snapshot =
            BuildMotionDocumentRenderSnapshot(document, MotionTemplateSettings{}, context, false, nullptr);
        for (const M::MotionDesignerRenderElement& e : snapshot.Elements)
        {
            EXPECT_NE(e.Id, L"holder");
            if (e.Id == L"base")
            {
                return e.TextRangeOverlays;
            }
        }
        // An empty list stands for a missing base as well as for a base without overlays.
        return {};
    }

    // Start and length of the one overlay, or (-1, -1).
    std::pair<long, long> Range(double elapsed = 0.0) const
    {
        const auto overlays = Overlays(elapsed);
        // Two overlays give (-1, -1) just as none does, so a doubled highlight fails a range check
        // instead of passing on its first entry.
        if (overlays.size() != 1)
        {
            return {-1, -1};
        }
        return {overlays[0].RangeStart, overlays[0].RangeLength};
    }
};

TEST(MotionRenderSubtitles, WordsAreRunsBetweenPosixWhiteSpace)
{
    const std::vector<SubtitleHighlightWordRange> words = ParseSubtitleWords(L"  Hello,  big\nworld ");
    ASSERT_EQ(words.size(), 3u);
    // Two blanks put "Hello," at 2, and its comma counts towards the 6. Two more blanks put "big"
    // at 10, and the line feed at 13 puts "world" at 14.
    EXPECT_EQ(words[0].Start, 2u);
    EXPECT_EQ(words[0].Length, 6u);
    EXPECT_EQ(words[1].Start, 10u);
    EXPECT_EQ(words[1].Length, 3u);
    EXPECT_EQ(words[2].Start, 14u);
    EXPECT_EQ(words[2].Length, 5u);
    EXPECT_TRUE(ParseSubtitleWords(L" \t\v\f\r\n").empty());
    // A no-break space is no POSIX white space.
    EXPECT_EQ(ParseSubtitleWords(L"a\u00A0b").size(), 1u);
}

// The expected ranges follow from the word starts. "phrase" at word 4 covers "four five", from 14
// up to 23, and at word 0 "one two", from 0 up to 7. "line" at word 2 covers the 15 characters
// after the line feed. "pop" wraps its index over the five words, so 7 is word 2. "character"
// takes the index as a text position, so 12 is the last letter of "three".
TEST(MotionRenderSubtitles, TheModeChoosesTheHighlightedRange)
{
    struct Case
    {
        const wchar_t* mode;
        double index;
        std::pair<long, long> range;
    };
    // Words: one(0,3) two(4,3) three(8,5) four(14,4) five(19,4), a line feed after "two".
    const Case cases[] = {
        {L" Phrase ", 4, {14, 9}}, {L"phrase", 0, {0, 7}}, {L"line", 2, {8, 15}},       {L"LINE", 1, {0, 7}},
        {L"word", 2, {8, 5}},      {L"pop", 7, {8, 5}},    {L"character", 12, {12, 1}}, {L"none", 1, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        const Subtitle subtitle(L"one two\nthree four five", {TextProperty(EK::SubtitleHighlightMode, c.mode),
                                                              NumberProperty(EK::SubtitleActiveWordIndex, c.index)});
        EXPECT_EQ(subtitle.Range(), c.range) << std::wstring(c.mode).size() << " " << c.index;
    }
    // Characters wrap as words do: 12 over ten letters leaves 2, the "c".
    const Subtitle characters(L"abcdefghij", {TextProperty(EK::SubtitleHighlightMode, L"char"),
                                              NumberProperty(EK::SubtitleActiveWordIndex, 12)});
    EXPECT_EQ(characters.Range(), (std::pair<long, long>{2, 1}));
}

TEST(MotionRenderSubtitles, ProgressiveRangesGrowThroughTheActiveWord)
{
    const Subtitle start(L"one two three", {TextProperty(EK::SubtitleHighlightMode, L"progressive"),
                                            NumberProperty(EK::SubtitleProgress, 0)});
    EXPECT_EQ(start.Range(), (std::pair<long, long>{0, 1}));
    // Word 2 at full progress ends at 13, the length of the text. The range starts at 0, so the
    // earlier words and the blanks between them stay marked.
    const Subtitle end(L"one two three",
                       {TextProperty(EK::SubtitleHighlightMode, L"progressive"),
                        NumberProperty(EK::SubtitleActiveWordIndex, 2), NumberProperty(EK::SubtitleProgress, 1)});
    EXPECT_EQ(end.Range(), (std::pair<long, long>{0, 13}));
}

TEST(MotionRenderSubtitles, TheActiveWordComesFromTheHolderOrThePreviewClock)
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentNodeRecord holder;
    MotionGraphicsRuntimeContext context;
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 0), 0u);
    // A stored 7 wraps over five words to 2, while the -3 below is held at 0 and does not wrap.
    holder.Properties = {NumberProperty(EK::SubtitleActiveWordIndex, 7)};
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 2u);
    holder.Properties = {NumberProperty(EK::SubtitleActiveWordIndex, -3)};
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 0u);
    M::MotionTemplateElementPropertyRecord yes;
    yes.Key = EK::SubtitleActiveWordIndex;
    yes.ValueKind = M::kMotionElementValueBoolean;
    yes.Boolean = true;
    holder.Properties = {yes};
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 1u);

    // Without a stored index the preview clock decides, but only once PreviewState is set: the
    // same second gives word 0 before and word 2 after.
    holder.Properties = {};
    context.elapsedSeconds = 1.0;
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 0u);
    document.PreviewState = 1;
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 2u);
    // By 2.2 s the five words have passed and the count is back at word 0. Together with word 2 at
    // 1.0 s, this fits words of equal length lasting more than 2.2 / 6, about 0.367 s, and at most
    // 2.2 / 5, 0.44 s.
    context.elapsedSeconds = 2.2;
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 0u);
    context.elapsedSeconds = -1.0;
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, context, 5), 0u);
}

TEST(MotionRenderSubtitles, StoredIndexesBeyondThirtyTwoBitsAreHeldNotConverted)
{
    // 1e20 counts as 4294967295: word 3 of seven, character 5 of ten; NaN counts as 0.
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentNodeRecord holder;
    // The text form meets the same limit as a number: 4294967295 is 7 * 613566756 + 3, and for ten
    // characters 10 * 429496729 + 5.
    holder.Properties = {TextProperty(EK::SubtitleActiveWordIndex, L"1e20")};
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, MotionGraphicsRuntimeContext{}, 7), 3u);
    // Converting NaN to an integer is undefined in C++, and a plain clamp lets it through because
    // it compares false with both bounds, so it needs a fixed result.
    holder.Properties = {NumberProperty(EK::SubtitleActiveWordIndex, std::numeric_limits<double>::quiet_NaN())};
    EXPECT_EQ(SubtitleActiveWordIndex(holder, document, MotionGraphicsRuntimeContext{}, 7), 0u);

    // No mode is given, and the default marks a single word: word 3 is "d", at character 6.
    const Subtitle words(L"a b c d e f g", {NumberProperty(EK::SubtitleActiveWordIndex, 1e20)});
    EXPECT_EQ(words.Range(), (std::pair<long, long>{6, 1}));
    const Subtitle characters(L"abcdefghij", {TextProperty(EK::SubtitleHighlightMode, L"character"),
                                              NumberProperty(EK::SubtitleActiveWordIndex, 1e20)});
    EXPECT_EQ(characters.Range(), (std::pair<long, long>{5, 1}));
}

TEST(MotionRenderSubtitles, OverlaysAttachOnlyWhenEnabledAndVisible)
{
    const Subtitle plain(L"hello world");
    ASSERT_EQ(plain.Overlays().size(), 1u);
    EXPECT_TRUE(plain.Overlays()[0].HasFill);
    EXPECT_DOUBLE_EQ(plain.Overlays()[0].FillColor.Red, 1.0);

    for (const wchar_t* off : {L"off", L"0", L"false", L"no"})
    {
        const Subtitle disabled(L"hello world", {TextProperty(EK::SubtitleHighlightEnabled, off)});
        EXPECT_TRUE(disabled.Overlays().empty()) << std::wstring(off).size();
    }
    const Subtitle enabled(L"hello world", {TextProperty(EK::SubtitleHighlightEnabled, L" Yes ")});
    EXPECT_EQ(enabled.Overlays().size(), 1u);

    // A transparent holder leaves no fill, and an overlay without anything is not added.
    Subtitle transparent(L"hello world", {TextProperty(EK::OpacityPercent, L"0")});
    EXPECT_TRUE(transparent.Overlays().empty());

    // Not a subtitle template: never an overlay, and the empty "Highlight" is drawn.
    Subtitle other(L"hello world");
    // Nodes and fill are the same as in the first case, so the template id alone accounts for the
    // missing overlay.
    other.document.SourceTemplateId = L"something-else";
    EXPECT_TRUE(other.Overlays().empty());
}

TEST(MotionRenderSubtitles, TheOverlayCarriesTheHoldersEffects)
{
    M::MotionTemplateDocumentNodeRecord holder;
    holder.Properties = {TextProperty(EK::SubtitleHighlightCornerRadius, L"12")};
    M::MotionTemplateDocumentEffectRecord red;
    red.Kind = L"fill";
    red.Properties = {{FK::Color, L"#FFFF0000"}};
    // The copy keeps the kind, so the list holds two fills. The later one wins: the overlay is
    // blue with no red left.
    M::MotionTemplateDocumentEffectRecord blue = red;
    blue.Properties = {{FK::Color, L"#FF0000FF"}};
    M::MotionTemplateDocumentEffectRecord stroke;
    stroke.Kind = L"Stroke";
    stroke.Properties = {{FK::StrokeThicknessLeft, L"250"}};
    M::MotionTemplateDocumentEffectRecord bounding;
    bounding.Kind = L"bounding";
    MotionNodeRuntimeTransform t;
    // The opacity reaches the fill as a byte: 255 * 0.5 is 127.5, rounded to 128, hence 128 / 255
    // below and not 0.5.
    t.opacity = 0.5;
    const M::MotionDesignerRenderTextRangeOverlay overlay =
        BuildSubtitleHighlightOverlay(holder, {&red, &blue, &stroke, &bounding}, {3, 4}, t);
    EXPECT_EQ(overlay.RangeStart, 3u);
    EXPECT_EQ(overlay.RangeLength, 4u);
    EXPECT_DOUBLE_EQ(overlay.FillColor.Blue, 1.0);
    EXPECT_DOUBLE_EQ(overlay.FillColor.Red, 0.0);
    EXPECT_DOUBLE_EQ(overlay.FillColor.Alpha, 128.0 / 255.0);
    ASSERT_EQ(overlay.Strokes.size(), 1u);
    EXPECT_EQ(overlay.Strokes[0].Thickness, 100.0);
    EXPECT_EQ(overlay.Strokes[0].TrimEnd, 100.0);
    ASSERT_EQ(overlay.Boundings.size(), 1u);
    // The bounding effect sets no radius of its own, so it takes the 12 from the holder's
    // property.
    EXPECT_EQ(overlay.Boundings[0].CornerRadius, 12.0);
}

} // namespace
