/*
 * Turns stored element and effect properties into colours, numbers, flags and folded words for
 * drawing. A reader first looks its record up by key, then passes the stored text to a shared
 * parser: ParseColorOr for colours, LeadingFiniteNumber for effect numbers, IsTruthyText for
 * switches. Word comparisons rest on one folding rule, RenderTrimLower, which has a quick path for
 * ASCII and hands other text to the Unicode routines; RenderFoldedText and RenderTrimLowerIs give
 * the same answer with less copying. Effects are gathered as pointers into the document and put in
 * a fixed order. No state is kept between calls, so the functions can be called in any order.
 */
#include "runtime/motion/render/MotionRenderPropertyReaders.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Motion::Sources
{

using namespace std::string_view_literals;
namespace
{

// Linear scan that stops at the first match. The pointer refers into the caller's vector, so it
// holds only while that vector is unchanged; null means the key is absent.
const MotionTemplateElementPropertyRecord* FindElementProperty(const MotionElementProperties& properties,
                                                               MotionTemplateElementPropertyKey key)
{
    for (const MotionTemplateElementPropertyRecord& property : properties)
    {
        if (property.Key == key)
        {
            return &property;
        }
    }
    return nullptr;
}

// Infinity and NaN are dropped here so that callers can divide and clamp the result without
// testing it again; EffectOpacityOr relies on this, since std::clamp would let a NaN through.
std::optional<double> LeadingFiniteNumber(std::wstring_view text)
{
    const std::optional<double> value = ParseElementPropertyNumber(text);
    if (!value.has_value() || !std::isfinite(*value))
    {
        return std::nullopt;
    }
    return value;
}

// Gives 0 to 15, or -1 for any other character: 'b' and 'B' both give 11. Callers must test for
// the negative value before shifting the digit into a number.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
    {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f')
    {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F')
    {
        return c - L'A' + 10;
    }
    return -1;
}

// Compares exactly, so the text must already be trimmed and lower-cased; "True" passed in raw
// would count as false.
bool IsTruthyText(std::wstring_view folded)
{
    return folded == L"true"sv || folded == L"1"sv || folded == L"yes"sv || folded == L"on"sv;
}

// The stored kind is normalised but `kind` is not, so callers must pass the exact spelling that
// the normaliser produces. The node kind is tested first, so the element kind of other nodes is
// never looked at.
bool IsElementOfKind(const MotionTemplateDocumentNodeRecord& node, std::wstring_view kind)
{
    return node.Kind == MotionTemplateDocumentNodeKind::Element &&
           NormalizeMotionTemplateElementKind(node.ElementKind) == kind;
}

} // namespace

// The colour channels are not multiplied by alpha; a byte of 51 becomes 0.2 whatever the alpha is.
MotionDesignerRenderColor ToRenderColor(BgraColor color)
{
    return {BgraRed(color) / 255.0, BgraGreen(color) / 255.0, BgraBlue(color) / 255.0, BgraAlpha(color) / 255.0};
}

BgraColor ParseColorOr(std::wstring_view text, BgraColor fallback)
{
    std::wstring_view digits = Core::Text::TrimWideSpace(text);
    if (!digits.empty() && digits.front() == L'#')
    {
        digits.remove_prefix(1);
    }
    // The length is checked after the '#' is gone, so "#FF0000" passes with six digits. A second
    // '#' would count as a digit here and be refused by HexDigit below.
    if (digits.size() != 8 && digits.size() != 6)
    {
        return fallback;
    }
    std::uint32_t value = 0;
    for (const wchar_t c : digits)
    {
        const int digit = HexDigit(c);
        if (digit < 0)
        {
            return fallback;
        }
        // Four bits per digit, and at most eight digits, fill the 32 bits exactly, so nothing is
        // shifted out.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (digits.size() == 6)
    {
        // Six digits leave the top byte zero, which would read as fully transparent; setting it
        // makes the colour opaque.
        value |= 0xFF000000u;
    }
    // AARRGGBB to the byte order red, green, blue, alpha.
    return MakeBgraColor(static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 24));
}

namespace
{

// A text whose ends are printable ASCII has nothing to trim; most vocabulary texts are
// such, and the wide white space class is not consulted for them.
std::wstring_view RenderTrimmed(std::wstring_view text)
{
    // Both ends must lie strictly between the space and 0x7F. Any other end character, a control
    // character included, sends the text to the full trim, so the shortcut never changes the
    // result.
    const auto plain = [](wchar_t c) { return c > L' ' && static_cast<std::uint32_t>(c) < 0x7F; };
    return !text.empty() && plain(text.front()) && plain(text.back()) ? text : Core::Text::TrimWideSpace(text);
}

wchar_t AsciiLower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

// Lower-cases in place while the characters are ASCII. At the first one that is not, the partly
// folded copy is dropped and the original text is folded again from the start, so one text is
// never folded by two different rules.
std::wstring RenderTrimLower(std::wstring_view text)
{
    // Vocabulary texts are ASCII: lower-case those without the Unicode tables.
    const std::wstring_view trimmed = RenderTrimmed(text);
    std::wstring folded(trimmed);
    for (wchar_t& c : folded)
    {
        if (static_cast<std::uint32_t>(c) >= 0x80)
        {
            return Core::Text::TrimLowerCodePoints(text);
        }
        c = AsciiLower(c);
    }
    return folded;
}

// Texts of up to 40 ASCII characters are folded into the inline buffer, others into the heap
// string; `view_` then points at whichever was filled. The inline buffer gets no terminating null
// and its unused tail stays uninitialised, so it must be read through the view's length only.
RenderFoldedText::RenderFoldedText(std::wstring_view text)
{
    const std::wstring_view trimmed = RenderTrimmed(text);
    if (trimmed.size() <= kInlineLength &&
        std::none_of(trimmed.begin(), trimmed.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) >= 0x80; }))
    {
        std::transform(trimmed.begin(), trimmed.end(), inline_, AsciiLower);
        view_ = std::wstring_view(inline_, trimmed.size());
        return;
    }
    heap_ = RenderTrimLower(text);
    view_ = heap_;
}

// `lowered` must already be lower-case, because only `text` is folded: comparing "on" with "ON"
// gives false.
bool RenderTrimLowerIs(std::wstring_view text, std::wstring_view lowered)
{
    const std::wstring_view trimmed = RenderTrimmed(text);
    if (trimmed.size() != lowered.size())
    {
        // Lower-casing outside ASCII may change the length.
        return std::any_of(trimmed.begin(), trimmed.end(),
                           [](wchar_t c) { return static_cast<std::uint32_t>(c) >= 0x80; }) &&
               RenderTrimLower(text) == lowered;
    }
    for (std::size_t i = 0; i < trimmed.size(); ++i)
    {
        if (static_cast<std::uint32_t>(trimmed[i]) >= 0x80)
        {
            return RenderTrimLower(text) == lowered;
        }
        // Everything before this position was ASCII and folds one character to one, so the first
        // mismatch settles the answer without looking at the rest.
        if (AsciiLower(trimmed[i]) != lowered[i])
        {
            return false;
        }
    }
    return true;
}

std::wstring NormalizeDesignerOption(std::wstring_view text)
{
    std::wstring folded = RenderTrimLower(text);
    // Runs after trimming and also removes separators inside the text, so "Top / Left" and
    // "top_left" both become "topleft". Other inner white space, such as a tab, stays and prevents
    // a match.
    std::erase_if(folded, [](wchar_t c)
                  { return c == L' ' || c == L',' || c == L'-' || c == L'/' || c == L'\\' || c == L'_'; });
    return folded;
}

bool TrimEqualsOrdinalIgnoreCase(std::wstring_view a, std::wstring_view b)
{
    a = Core::Text::TrimWideSpace(a);
    b = Core::Text::TrimWideSpace(b);
    if (a.size() != b.size())
    {
        return false;
    }
    // Identical characters skip the case lookup. Comparing position by position is valid only
    // because the lengths were found equal above.
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i] != b[i] && Core::Text::LowerCodePoint(a[i]) != Core::Text::LowerCodePoint(b[i]))
        {
            return false;
        }
    }
    return true;
}

std::wstring ElementTextProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                                 std::wstring_view fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindElementProperty(properties, key);
    if (property == nullptr || property->ValueKind != kMotionElementValueText)
    {
        return std::wstring(fallback);
    }
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(property->Text);
    return std::wstring(trimmed.empty() ? fallback : trimmed);
}

// The value kind decides only for Booleans. A text outside the accepted words, such as "maybe",
// gives false rather than the fallback; the fallback is kept for a missing record or blank text.
bool ElementFlagProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key, bool fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindElementProperty(properties, key);
    if (property == nullptr)
    {
        return fallback;
    }
    if (property->ValueKind == kMotionElementValueBoolean)
    {
        return property->Boolean;
    }
    const std::wstring folded = RenderTrimLower(property->Text);
    return folded.empty() ? fallback : IsTruthyText(folded);
}

bool ElementBoolProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key, bool fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindElementProperty(properties, key);
    if (property != nullptr && property->ValueKind == kMotionElementValueNumber)
    {
        // A stored number settles the matter by itself: 0 gives false even when the fallback is
        // true, and a NaN also gives false because the comparison fails.
        return std::fabs(property->Number) > 0.000001;
    }
    return ElementFlagProperty(properties, key, fallback);
}

BgraColor ElementColorProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                               BgraColor fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindElementProperty(properties, key);
    if (property == nullptr || property->ValueKind != kMotionElementValueText)
    {
        return fallback;
    }
    return ParseColorOr(property->Text, fallback);
}

// Unlike ElementTextProperty, this ignores the value kind and keeps surrounding white space, so a
// text of only spaces is returned as it is.
std::wstring ElementRawTextProperty(const MotionElementProperties& properties, MotionTemplateElementPropertyKey key,
                                    std::wstring_view fallback)
{
    const MotionTemplateElementPropertyRecord* property = FindElementProperty(properties, key);
    return property == nullptr || property->Text.empty() ? std::wstring(fallback) : property->Text;
}

bool IsMotionImageSequenceElementNode(const MotionTemplateDocumentNodeRecord& node)
{
    return IsElementOfKind(node, L"Image Sequence");
}

bool IsMotionTickerElementNode(const MotionTemplateDocumentNodeRecord& node)
{
    return IsElementOfKind(node, L"Ticker");
}

// Id breaks ties between equal Order values, and the stable sort leaves records equal in both as
// they were given. The input must therefore be in document order for the result to be repeatable.
void SortEffectsForNode(MotionEffectList& effects)
{
    std::stable_sort(effects.begin(), effects.end(),
                     [](const MotionTemplateDocumentEffectRecord* a, const MotionTemplateDocumentEffectRecord* b)
                     {
                         if (a->Order != b->Order)
                         {
                             return a->Order < b->Order;
                         }
                         return a->Id < b->Id;
                     });
}

// The list holds pointers to the document's own records, so the snapshot must outlive it and its
// effects must not be changed meanwhile.
MotionEffectList EffectsForNode(const MotionTemplateDocumentSnapshot& document, std::wstring_view nodeId)
{
    MotionEffectList effects;
    for (const MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (effect.Enabled && effect.NodeId == nodeId)
        {
            effects.push_back(&effect);
        }
    }
    SortEffectsForNode(effects);
    return effects;
}

const MotionTemplateEffectPropertyRecord* FindEffectProperty(const MotionTemplateDocumentEffectRecord& effect,
                                                             MotionTemplateEffectPropertyKey key)
{
    for (const MotionTemplateEffectPropertyRecord& property : effect.Properties)
    {
        if (property.Key == key)
        {
            return &property;
        }
    }
    return nullptr;
}

std::wstring EffectTextOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                          std::wstring_view fallback)
{
    const MotionTemplateEffectPropertyRecord* property = FindEffectProperty(effect, key);
    if (property == nullptr)
    {
        return std::wstring(fallback);
    }
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(property->Text);
    return std::wstring(trimmed.empty() ? fallback : trimmed);
}

BgraColor EffectColorOr(const MotionTemplateDocumentEffectRecord& effect, BgraColor fallback)
{
    return EffectColorPropertyOr(effect, MotionTemplateEffectPropertyKey::Color, fallback);
}

// Blank text needs no test of its own, since ParseColorOr refuses anything without six or eight
// digits.
BgraColor EffectColorPropertyOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                                BgraColor fallback)
{
    const MotionTemplateEffectPropertyRecord* property = FindEffectProperty(effect, key);
    return property == nullptr ? fallback : ParseColorOr(property->Text, fallback);
}

double EffectNumberOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key,
                      double fallback)
{
    const MotionTemplateEffectPropertyRecord* property = FindEffectProperty(effect, key);
    if (property == nullptr)
    {
        return fallback;
    }
    return LeadingFiniteNumber(property->Text).value_or(fallback);
}

double EffectOpacityOr(const MotionTemplateDocumentEffectRecord& effect)
{
    const MotionTemplateEffectPropertyRecord* property =
        FindEffectProperty(effect, MotionTemplateEffectPropertyKey::Opacity);
    if (property == nullptr)
    {
        return 1.0;
    }
    const std::optional<double> percent = LeadingFiniteNumber(property->Text);
    // Out-of-range percentages are clamped rather than refused: 35 gives 0.35, 250 gives 1 and -20
    // gives 0.
    return percent.has_value() ? std::clamp(*percent / 100.0, 0.0, 1.0) : 1.0;
}

// Takes no fallback despite its name: a missing or blank property becomes an empty text, which is
// not among the accepted words, and so reads as false.
bool EffectBoolOr(const MotionTemplateDocumentEffectRecord& effect, MotionTemplateEffectPropertyKey key)
{
    return IsTruthyText(RenderTrimLower(EffectTextOr(effect, key, std::wstring())));
}

// The whole option must match: "Half" gives 0.5, but "half size" normalises to "halfsize" and
// gives 0.
double ReflectionLengthFromSizeText(std::wstring_view text)
{
    const std::wstring option = NormalizeDesignerOption(text);
    if (option == L"small"sv)
    {
        return 0.25;
    }
    if (option == L"half"sv)
    {
        return 0.5;
    }
    if (option == L"full"sv)
    {
        return 1.0;
    }
    return 0.0;
}

BgraColor ApplyEffectAlpha(BgraColor color, double opacity)
{
    // NaN is replaced first because std::clamp would return it unchanged, and converting it to a
    // byte below would be undefined. With opacity 0.5 an alpha of 255 scales to 127.5 and rounds
    // to 128.
    const double factor = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    const double scaled = std::round(factor * BgraAlpha(color));
    const auto alpha = static_cast<std::uint8_t>(std::clamp(scaled, 0.0, 255.0));
    // The mask keeps the three colour bytes as they are and clears the old alpha, so the new one
    // can be merged in with an OR.
    return (color & 0x00FFFFFFu) | (static_cast<BgraColor>(alpha) << 24);
}

} // namespace Orvex::Native::Motion::Sources
