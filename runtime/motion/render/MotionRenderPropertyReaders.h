#pragma once

#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The readers every render step uses for the typed element properties of template nodes
// and the text properties of their effects. None of them fails: a missing, mistyped or
// unreadable value gives the caller's fallback. Each takes the first record with the
// key; later duplicates are ignored.
namespace Orvex::Native::Motion::Sources
{

// Byte 0 (lowest) red, byte 1 green, byte 2 blue, byte 3 alpha.
using BgraColor = std::uint32_t;

constexpr BgraColor MakeBgraColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    return static_cast<BgraColor>(red) | (static_cast<BgraColor>(green) << 8) | (static_cast<BgraColor>(blue) << 16) |
           (static_cast<BgraColor>(alpha) << 24);
}
constexpr std::uint8_t BgraRed(BgraColor color)
{
    return static_cast<std::uint8_t>(color & 0xFFu);
}
constexpr std::uint8_t BgraGreen(BgraColor color)
{
    return static_cast<std::uint8_t>((color >> 8) & 0xFFu);
}
constexpr std::uint8_t BgraBlue(BgraColor color)
{
    return static_cast<std::uint8_t>((color >> 16) & 0xFFu);
}
constexpr std::uint8_t BgraAlpha(BgraColor color)
{
    return static_cast<std::uint8_t>((color >> 24) & 0xFFu);
}

// The four bytes divided by 255.
MotionDesignerRenderColor ToRenderColor(BgraColor color);

// Trimmed, one leading '#' removed; 8 hexadecimal digits read as AARRGGBB, 6 as RRGGBB
// with alpha 255; anything else gives the fallback.
BgraColor ParseColorOr(std::wstring_view text, BgraColor fallback);

// Trimmed, lower-cased, and without spaces, commas, hyphens, slashes, backslashes and
// underscores: "Top-Left" becomes "topleft".
std::wstring NormalizeDesignerOption(std::wstring_view text);

// Trimmed of the wide white space class and lower-cased per character.
std::wstring RenderTrimLower(std::wstring_view text);
// RenderTrimLower(text) == lowered, without making the lower-cased copy for ASCII texts.
bool RenderTrimLowerIs(std::wstring_view text, std::wstring_view lowered);

// RenderTrimLower(text) held in place for the comparisons that follow it: short ASCII
// texts, as vocabulary texts are, are folded into the object itself rather than onto
// the heap. It refers to itself, so it is neither copied nor moved.
class RenderFoldedText
{
public:
    explicit RenderFoldedText(std::wstring_view text);
    RenderFoldedText(const RenderFoldedText&) = delete;
    RenderFoldedText& operator=(const RenderFoldedText&) = delete;

    std::wstring_view View() const { return view_; }
    operator std::wstring_view() const { return view_; }
    bool empty() const { return view_.empty(); }
    friend bool operator==(const RenderFoldedText& folded, std::wstring_view text) { return folded.view_ == text; }

private:
    static constexpr std::size_t kInlineLength = 40;
    wchar_t inline_[kInlineLength];
    std::wstring heap_;
    std::wstring_view view_;
};

// Both trimmed, equal length and equal per character after lower-casing; two empty
// texts match.
bool TrimEqualsOrdinalIgnoreCase(std::wstring_view a, std::wstring_view b);

using MotionElementProperties = std::vector<MotionTemplateElementPropertyRecord>;

// Numbers are read by ElementNumberProperty(node, key, fallback) of the image asset
// preparation, the one home of that rule.
// A Text property trimmed; another kind or a blank text gives the fallback.
std::wstring ElementTextProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                                 std::wstring_view fallback);
// A Boolean gives itself; any other kind is judged by its text, trimmed and lower-cased:
// empty gives the fallback, "true", "1", "yes", "on" true, anything else false.
bool ElementFlagProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                         bool fallback);
// As ElementFlagProperty, but a Number is true when its magnitude exceeds 0.000001.
bool ElementBoolProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                         bool fallback);
// A Text property's untrimmed text through ParseColorOr; otherwise the fallback.
BgraColor ElementColorProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                               BgraColor fallback);
// The stored text, untrimmed, when it is not empty; otherwise the fallback.
std::wstring ElementRawTextProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                                    std::wstring_view fallback);

// The node is an element whose normalised kind is "Image Sequence" (or "Ticker").
bool IsMotionImageSequenceElementNode(const MotionTemplateDocumentNodeRecord& node);
bool IsMotionTickerElementNode(const MotionTemplateDocumentNodeRecord& node);

using MotionEffectList = std::vector<const MotionTemplateDocumentEffectRecord*>;

// The node's enabled effects (exact node id), stable-sorted by Order then Id.
MotionEffectList EffectsForNode(const MotionTemplateDocumentSnapshot& document, std::wstring_view nodeId);
// Sorts a node's enabled effects, given in document order, into the order above.
void SortEffectsForNode(MotionEffectList& effects);

const MotionTemplateEffectPropertyRecord* FindEffectProperty(const MotionTemplateDocumentEffectRecord& effect,
                                                             MotionTemplateEffectPropertyKey key);
// Trimmed; a missing or blank property gives the fallback.
std::wstring EffectTextOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                          std::wstring_view fallback);
BgraColor EffectColorOr(const MotionTemplateDocumentEffectRecord& effect, BgraColor fallback);
BgraColor EffectColorPropertyOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                                BgraColor fallback);
// The leading decimal number of the text; blank, unreadable, out of range or not
// finite gives the fallback.
double EffectNumberOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                      double fallback);
// `Opacity` percent as 0..1; 1 when missing or unreadable.
double EffectOpacityOr(const MotionTemplateDocumentEffectRecord& effect);
// True only for "true", "1", "yes" and "on" (trimmed, any case).
bool EffectBoolOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key);
// "small" 0.25, "half" 0.5, "full" 1.0 (as NormalizeDesignerOption reads them), else 0.
double ReflectionLengthFromSizeText(std::wstring_view text);

// The colour with its alpha byte scaled by clamp(opacity, 0, 1), rounded halves away.
BgraColor ApplyEffectAlpha(BgraColor color, double opacity);

} // namespace Orvex::Native::Motion::Sources
