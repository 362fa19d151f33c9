/*
 * Marks the active part of a subtitle by adding a text range overlay to an already built render
 * element. AttachSubtitleHighlightOverlays drives the work: it finds the base and holder nodes,
 * splits the element's drawn text into words, picks a range by the holder's mode, and builds the
 * overlay from the holder's effects and runtime transform. Ranges are offsets into that element's
 * text, so the words must be parsed from the same string the overlay is attached to. It has to run
 * after the elements are built and before their text changes. A missing piece at any step leaves
 * the elements as they were.
 */
#include "runtime/motion/render/MotionSubtitleHighlights.h"

#include "runtime/motion/assets/MotionImageAssetPreparation.h"
#include "runtime/motion/render/MotionDesignerElementEffects.h"
#include "runtime/motion/render/MotionNodeRuntimeTransforms.h"
#include "runtime/motion/render/MotionRenderNumbers.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

using EK = MotionTemplateElementPropertyKey;

// Covers the space and U+0009 to U+000D, whatever the locale. Other Unicode spaces, such as the
// no-break space U+00A0, stay inside a word.
bool IsPosixSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// Limits the value before the cast, which would otherwise wrap a larger size round to a small
// number.
std::uint32_t ClampedSize(std::size_t value)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(value, 4294967295u));
}

// The holder's stored index as a number: 0 when it does not read.
double StoredIndex(const MotionTemplateDocumentNodeRecord& holder, EK key)
{
    return ElementNumberProperty(holder, key, 0.0);
}

// Tells a stored 0 from no stored value: a stored 0 pins the first word, while an absent one lets
// the preview clock choose.
bool HasProperty(const MotionTemplateDocumentNodeRecord& node, EK key)
{
    return std::any_of(node.Properties.begin(), node.Properties.end(),
                       [key](const MotionTemplateElementPropertyRecord& property) { return property.Key == key; });
}

std::uint8_t ScaledAlpha(BgraColor color, double factor)
{
    // std::clamp passes NaN through, and casting NaN to an integer is undefined, so NaN becomes 0
    // first. An alpha of 96 with factor 0.5 gives 48.
    const double value = std::round(BgraAlpha(color) * factor);
    return static_cast<std::uint8_t>(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 255.0));
}

MotionDesignerRenderColor DrawnColor(BgraColor color, double factor)
{
    // Keeps the low 24 colour bits and replaces the top byte with the scaled alpha: 0xFF at factor
    // 0.5 is 127.5, rounded to 0x80.
    return ToRenderColor((color & 0x00FFFFFFu) | (static_cast<BgraColor>(ScaledAlpha(color, factor)) << 24));
}

// The effect's own opacity goes in here; callers then scale the result by the holder's opacity, so
// the two combine.
BgraColor EffectColorWithAlpha(const MotionTemplateDocumentEffectRecord& effect, BgraColor fallback)
{
    return ApplyEffectAlpha(EffectColorOr(effect, fallback), EffectOpacityOr(effect));
}

// Needs a text that isn't empty and at least one word parsed from it, since it takes a remainder
// by the text size and reads words[0]. The caller checks both. An unknown mode ends up as the
// single active word.
std::optional<SubtitleHighlightWordRange> HighlightRange(const MotionTemplateDocumentSnapshot& document,
                                                         const MotionTemplateDocumentNodeRecord& holder,
                                                         const MotionGraphicsRuntimeContext& context,
                                                         const std::wstring& text,
                                                         const std::vector<SubtitleHighlightWordRange>& words)
{
    const std::wstring mode =
        RenderTrimLower(ElementTextProperty(holder.Properties, EK::SubtitleHighlightMode, L"Word"sv));
    if (mode == L"none"sv)
    {
        return std::nullopt;
    }
    if (mode == L"character"sv || mode == L"characters"sv || mode == L"char"sv)
    {
        // Counts code units of the whole text, spaces included, and wraps: index 12 in a text of
        // 11 units marks unit 1. The preview clock plays no part here, so without a stored index
        // the first unit is marked.
        const std::uint32_t index = RoundedUint32(StoredIndex(holder, EK::SubtitleActiveWordIndex));
        return SubtitleHighlightWordRange{static_cast<std::uint32_t>(index % text.size()), 1};
    }
    // The index comes back modulo the word count, so it can be used on words without a further
    // check.
    const std::size_t active = SubtitleActiveWordIndex(holder, document, context, words.size());
    const auto end = [&](std::size_t word) { return words[word].Start + words[word].Length; };
    std::size_t first = active;
    std::size_t last = active;
    if (mode == L"phrase"sv)
    {
        // Takes one neighbour on each side, cut off at the ends: of five words, active 0 gives
        // words 0 to 1 and active 4 gives 3 to 4.
        first = active == 0 ? 0 : active - 1;
        last = std::min(active + 1, words.size() - 1);
    }
    else if (mode == L"line"sv)
    {
        // Words hold no white space, so a line break can only sit in the gap between two
        // neighbours. Only a line feed splits lines; a lone carriage return doesn't.
        const auto lineBreakBetween = [&](std::size_t a, std::size_t b)
        {
            const std::wstring_view gap = std::wstring_view(text).substr(end(a), words[b].Start - end(a));
            return gap.find(L'\n') != std::wstring_view::npos;
        };
        // Grows the range both ways until a gap holds a break. In "one two\nthree" with word 1
        // active, it reaches back to "one" and stops before "three", giving start 0 and length 7.
        while (first > 0 && !lineBreakBetween(first - 1, first))
        {
            --first;
        }
        while (last + 1 < words.size() && !lineBreakBetween(last, last + 1))
        {
            ++last;
        }
    }
    else if (mode == L"progressive"sv)
    {
        // Runs from the first word into the active one. In "Hello from me" with word 1 active and
        // progress 0.5, 2 of the 4 letters of "from" count, so the stop is 6 + 2 = 8 and the range
        // is 0 to 8. The minimum of 1 keeps a unit marked at word 0 with progress 0, where the
        // length would be 0 and the caller would drop it.
        const double progress = std::clamp(StoredIndex(holder, EK::SubtitleProgress), 0.0, 1.0);
        const std::uint32_t partial = RoundedUint32(words[active].Length * progress);
        const std::uint32_t stop = words[active].Start + partial;
        return SubtitleHighlightWordRange{words[0].Start, std::max<std::uint32_t>(stop - words[0].Start, 1)};
    }
    // One unbroken range from the first word to the end of the last, so the white space between
    // them is included.
    return SubtitleHighlightWordRange{words[first].Start, static_cast<std::uint32_t>(end(last) - words[first].Start)};
}

} // namespace

bool MotionRenderDocumentIsSubtitleTemplate(const MotionTemplateDocumentSnapshot& document)
{
    return document.SourceTemplateId == kSubtitleTemplateDocumentSourceTemplateId;
}

bool MotionRenderNodeIsSubtitleBase(const MotionTemplateDocumentSnapshot& document,
                                    const MotionTemplateDocumentNodeRecord& node)
{
    return MotionRenderDocumentIsSubtitleTemplate(document) && node.Kind == MotionTemplateDocumentNodeKind::Element &&
           NormalizeMotionTemplateElementKind(node.ElementKind) == L"Subtitle Base"sv;
}

bool MotionRenderNodeIsSubtitleHighlightHolder(const MotionTemplateDocumentSnapshot& document,
                                               const MotionTemplateDocumentNodeRecord& node)
{
    // The name must match exactly, while the kind is normalized first. Another kind of element
    // with the same name is not a holder and is not treated as one.
    return MotionRenderDocumentIsSubtitleTemplate(document) && node.Kind == MotionTemplateDocumentNodeKind::Element &&
           node.Name == kSubtitleTemplateHighlightElementName &&
           NormalizeMotionTemplateElementKind(node.ElementKind) == L"Empty"sv;
}

// Offsets rise and never overlap, which HighlightRange relies on when it subtracts one word's end
// from the next one's start. "Hi  you" gives {0, 2} and {4, 3}.
std::vector<SubtitleHighlightWordRange> ParseSubtitleWords(std::wstring_view text)
{
    std::vector<SubtitleHighlightWordRange> words;
    std::size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsPosixSpace(text[i]))
        {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !IsPosixSpace(text[i]))
        {
            ++i;
        }
        // Trailing white space leads to a last pass that finds no word; without this test it would
        // add one of length 0.
        if (i > start)
        {
            words.push_back({ClampedSize(start), ClampedSize(i - start)});
        }
    }
    return words;
}

std::uint32_t SubtitleActiveWordIndex(const MotionTemplateDocumentNodeRecord& holder,
                                      const MotionTemplateDocumentSnapshot& document,
                                      const MotionGraphicsRuntimeContext& context, std::uint64_t wordCount)
{
    // Guards the remainder below against zero. The 0 returned here is no usable index, as there is
    // no word to point at.
    if (wordCount == 0)
    {
        return 0;
    }
    const std::uint64_t n = std::min<std::uint64_t>(wordCount, 4294967295u);
    if (HasProperty(holder, EK::SubtitleActiveWordIndex))
    {
        // Stored numbers are unbounded: 1e20 counts as the largest index, NaN as 0.
        const double stored = std::max(StoredIndex(holder, EK::SubtitleActiveWordIndex), 0.0);
        // Wraps rather than stopping at the last word: a stored 7 with five words gives word 2.
        return static_cast<std::uint32_t>(RoundedUint32(stored) % n);
    }
    if (document.PreviewState != 0)
    {
        // The comparison is false for NaN as well as for negative times, so both start at word 0.
        const double t = context.elapsedSeconds > 0.0 ? context.elapsedSeconds : 0.0;
        // At 1.5 s, 1.5 / 0.42 is about 3.57, so step 3 is reached: word 3 of five, or word 0
        // again of three.
        return static_cast<std::uint32_t>(TruncatedInt64(std::floor(t / 0.42)) % static_cast<std::int64_t>(n));
    }
    return 0;
}

MotionDesignerRenderTextRangeOverlay BuildSubtitleHighlightOverlay(const MotionTemplateDocumentNodeRecord& holder,
                                                                   const MotionEffectList& effects,
                                                                   SubtitleHighlightWordRange range,
                                                                   const MotionNodeRuntimeTransform& t)
{
    using FK = MotionTemplateEffectPropertyKey;
    MotionDesignerRenderTextRangeOverlay overlay;
    overlay.RangeStart = range.Start;
    overlay.RangeLength = range.Length;
    // Becomes the factor on every alpha below. NaN would pass through the clamp, so it is turned
    // into 0, fully transparent.
    const double f = std::isnan(t.opacity) ? 0.0 : std::clamp(t.opacity, 0.0, 1.0);
    for (const MotionTemplateDocumentEffectRecord* effect : effects)
    {
        if (effect == nullptr || !effect->Enabled)
        {
            continue;
        }
        const RenderFoldedText kind(effect->Kind);
        if (kind == L"fill"sv)
        {
            const BgraColor color = EffectColorWithAlpha(*effect, MakeBgraColor(0x11, 0x18, 0x27, 0xFF));
            // The overlay holds a single fill, so a later fill effect replaces an earlier one,
            // while strokes, shadows and boundings add up in effect order. A last fill with alpha
            // 0 therefore turns HasFill off again.
            overlay.FillColor = DrawnColor(color, f);
            overlay.HasFill = ScaledAlpha(color, f) > 0;
        }
        else if (kind == L"stroke"sv)
        {
            const BgraColor color = EffectColorWithAlpha(*effect, MakeBgraColor(0, 0, 0, 0xFF));
            MotionDesignerRenderTextStroke stroke;
            stroke.Color = DrawnColor(color, f);
            // Rounded to whole units before the limits apply, so 2.4 becomes 2 and 0.4 becomes 0.
            const double thickness = std::round(EffectNumberOr(*effect, FK::StrokeThicknessLeft, 2.0));
            stroke.Thickness = std::clamp(thickness, 0.0, 100.0);
            stroke.Style = EffectTextOr(*effect, FK::StrokeStyle, L"Solid");
            stroke.Spacing = EffectNumberOr(*effect, FK::StrokeSpacing, 2.0);
            stroke.Direction = EffectTextOr(*effect, FK::StrokeDirection, L"Normal");
            // An offset in the runtime transform takes the place of each stroke's own one, and the
            // limits hold for either source: 130 becomes 100.
            stroke.Offset =
                std::clamp(t.strokeOffsetPercent.value_or(EffectNumberOr(*effect, FK::StrokeOffset, 0.0)), 0.0, 100.0);
            stroke.TrimStart = std::clamp(EffectNumberOr(*effect, FK::StrokeTrimStart, 0.0), 0.0, 100.0);
            stroke.TrimEnd = std::clamp(EffectNumberOr(*effect, FK::StrokeTrimEnd, 100.0), 0.0, 100.0);
            stroke.TrimOffset = EffectNumberOr(*effect, FK::StrokeTrimOffset, 0.0);
            overlay.Strokes.push_back(std::move(stroke));
        }
        else if (kind == L"shadow"sv)
        {
            MotionDesignerRenderTextShadow shadow = MotionDesignerShadowOfEffect(*effect);
            // Only the alpha is replaced; the rest of the shadow stays as the helper read it. The
            // render alpha runs from 0 to 1, so a scaled byte of 48 becomes 48 / 255, about 0.19.
            shadow.Color.Alpha = ScaledAlpha(EffectColorWithAlpha(*effect, MakeBgraColor(0, 0, 0, 0x60)), f) / 255.0;
            overlay.Shadows.push_back(shadow);
        }
        else if (kind == L"bounding"sv)
        {
            // The corner radius belongs to the holder, not to the effect, and is 0 when the holder
            // has none; each bounding gets the same one.
            MotionDesignerRenderTextBounding bounding = MotionDesignerBoundingOfEffect(
                *effect, ElementNumberProperty(holder, EK::SubtitleHighlightCornerRadius, 0.0));
            bounding.Color.Alpha =
                ScaledAlpha(EffectColorWithAlpha(*effect, MakeBgraColor(0xFF, 0xD4, 0x00, 0xFF)), f) / 255.0;
            overlay.Boundings.push_back(bounding);
        }
    }
    return overlay;
}

void AttachSubtitleHighlightOverlays(const MotionTemplateDocumentSnapshot& document,
                                     const MotionTemplateSettings& settings,
                                     const MotionGraphicsRuntimeContext& context,
                                     std::vector<MotionDesignerRenderElement>& elements)
{
    if (!MotionRenderDocumentIsSubtitleTemplate(document) || document.Nodes.empty())
    {
        return;
    }
    const MotionTemplateDocumentNodeRecord* base = nullptr;
    const MotionTemplateDocumentNodeRecord* holder = nullptr;
    // Finds both nodes in one pass, in whichever order they stand. The first of each kind wins and
    // later duplicates are ignored.
    for (const MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (base == nullptr && MotionRenderNodeIsSubtitleBase(document, node))
        {
            base = &node;
        }
        if (holder == nullptr && MotionRenderNodeIsSubtitleHighlightHolder(document, node))
        {
            holder = &node;
        }
    }
    // A holder without the enabled property counts as enabled.
    if (base == nullptr || holder == nullptr ||
        !ElementBoolProperty(holder->Properties, EK::SubtitleHighlightEnabled, true))
    {
        return;
    }
    // Looks for the base among the built elements, because the overlay indexes the text that is
    // really drawn. If the base has no text element in the list, there is nothing to mark.
    const auto element = std::find_if(elements.begin(), elements.end(),
                                      [&](const MotionDesignerRenderElement& e)
                                      { return e.Id == base->Id && e.Kind == MotionDesignerRenderElementKindText; });
    if (element == elements.end() || element->Text.empty())
    {
        return;
    }
    const std::vector<SubtitleHighlightWordRange> words = ParseSubtitleWords(element->Text);
    // A text of white space alone passes the test above but has no words, and HighlightRange must
    // not be called without one.
    if (words.empty())
    {
        return;
    }
    const std::optional<SubtitleHighlightWordRange> range =
        HighlightRange(document, *holder, context, element->Text, words);
    if (!range.has_value() || range->Length == 0)
    {
        return;
    }
    // Resolved for the holder, not the base, so an animation on the holder changes the highlight
    // and leaves the base text's own look alone.
    const MotionNodeRuntimeTransform transform = ResolveNodeRuntimeTransform(document, *holder, settings, context);
    MotionDesignerRenderTextRangeOverlay overlay =
        BuildSubtitleHighlightOverlay(*holder, EffectsForNode(document, holder->Id), *range, transform);
    // An overlay that draws nothing is left out, as when the holder has no enabled effects.
    // Overlays already on the element are kept.
    if (overlay.HasFill || !overlay.Strokes.empty() || !overlay.Shadows.empty() || !overlay.Boundings.empty())
    {
        element->TextRangeOverlays.push_back(std::move(overlay));
    }
}

} // namespace Orvex::Native::Motion::Sources
