/*
 * Holds the rules for template elements: turning loose kind names into canonical ones, deciding
 * which properties a kind may carry, typing, reading and checking their values, and writing brand
 * colours and a brand font into a document. Two conventions carry the rest: a property key's
 * number is its row in the name table and the basis of the range tests, and kinds are compared as
 * exact canonical text, so kind text is normalized before the predicates see it.
 * DefaultElementProperties joins the parts by normalizing the kind, building typed records,
 * filtering them through the allow rule and upserting them. No state is kept between calls;
 * changes are made in the record, node or document passed in.
 */
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

using Key = MotionTemplateElementPropertyKey;

// The number doubles as the row in kElementPropertyNames and as the operand of the range tests
// below. Renumbering or inserting a key therefore means changing the table, the allow rule and the
// value kind rule together.
constexpr std::uint32_t Number(Key key)
{
    return static_cast<std::uint32_t>(key);
}

// Names by number; index 0 and 42 have none.
constexpr std::wstring_view kElementPropertyNames[86] = {
    L"",
    L"X",
    L"Y",
    L"Z",
    L"Width",
    L"Height",
    L"RotationX",
    L"RotationY",
    L"RotationZ",
    L"ScaleZ",
    L"Size",
    L"OpacityPercent",
    L"Fill",
    L"Stroke",
    L"Text",
    L"Font",
    L"Style",
    L"Weight",
    L"Underline",
    L"Strikeout",
    L"WordWrap",
    L"VerticalText",
    L"AutoSize",
    L"AutoShrink",
    L"HorizontalAlign",
    L"VerticalAlign",
    L"ImagePath",
    L"ImageSequenceFrameCount",
    L"ImageSequenceFrameRate",
    L"ImageSequenceLoop",
    L"Text3DAngle",
    L"Text3DDepth",
    L"Text3DColor",
    L"TickerDirection",
    L"TickerGap",
    L"TickerSpeed",
    L"TickerLoop",
    L"TickerPaused",
    L"TimerStartSeconds",
    L"TimerDurationSeconds",
    L"DataHidden",
    L"DataEventsDisabled",
    L"",
    L"DataField",
    L"TextType",
    L"TextFlipHorizontal",
    L"TextFlipVertical",
    L"TextTimerFormat",
    L"TextTimerCustomFormat",
    L"TextDateTimeFormat",
    L"TextDateTimeCustomFormat",
    L"TextDateTimeTimeZoneId",
    L"ImageFlipHorizontal",
    L"ImageFlipVertical",
    L"Text3DBevelSize",
    L"Text3DBevelColor",
    L"Text3DLightAngle",
    L"Text3DLightIntensity",
    L"Text3DShading",
    L"Text3DPerspective",
    L"QrBackgroundColor",
    L"QrErrorCorrectionLevel",
    L"QrQuietZoneModules",
    L"QrModuleStyle",
    L"QrFinderStyle",
    L"QrLogoPath",
    L"QrLogoSizePercent",
    L"QrLogoBackgroundColor",
    L"QrLogoShape",
    L"SubtitleHighlightEnabled",
    L"SubtitleHighlightMode",
    L"SubtitleActiveWordIndex",
    L"SubtitleProgress",
    L"SubtitleHighlightCornerRadius",
    L"FillBrandColor",
    L"StrokeBrandColor",
    L"Text3DColorBrandColor",
    L"Text3DBevelColorBrandColor",
    L"QrBackgroundColorBrandColor",
    L"QrLogoBackgroundColorBrandColor",
    L"ReplaceWithBrandFont",
    L"AutoUppercase",
    L"RightToLeft",
    L"CubeGeometry",
    L"TickerAppend",
    L"CompositingMode",
};

// Both ends are included: InRange(9, 1, 9) is true and InRange(10, 1, 9) is false.
bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high)
{
    return value >= low && value <= high;
}

// The left side must be in the folded form NormalizeMotionTemplateElementKind builds: lower case,
// with no space, '-' or '_'. A row written as "qr code" could never match. Each canonical name
// also folds to a row of its own, which makes normalizing an already canonical kind harmless.
constexpr std::pair<std::wstring_view, std::wstring_view> kElementKindAliases[] = {
    {L"rect", L"Rectangle"},
    {L"rectangle", L"Rectangle"},
    {L"ellipse", L"Ellipse"},
    {L"circle", L"Ellipse"},
    {L"triangle", L"Triangle"},
    {L"text", L"Text"},
    {L"textblock", L"Text"},
    {L"image", L"Image"},
    {L"bitmap", L"Image"},
    {L"raster", L"Image"},
    {L"imagesequence", L"Image Sequence"},
    {L"sequence", L"Image Sequence"},
    {L"text3d", L"Text 3D"},
    {L"extrudedtext", L"Text 3D"},
    {L"ticker", L"Ticker"},
    {L"qrcode", L"QR Code"},
    {L"countdowntimer", L"Countdown Timer"},
    {L"countdown", L"Countdown Timer"},
    {L"countuptimer", L"Count Up Timer"},
    {L"countup", L"Count Up Timer"},
    {L"timer", L"Timer"},
    {L"empty", L"Empty"},
    {L"element", L"Empty"},
    {L"subtitlebase", L"Subtitle Base"},
    {L"subtitletemplate", L"Subtitle Template"},
};

// The same fifteen names that appear on the right side of kElementKindAliases. A new kind has to
// go into both tables, or normalization would yield a name that IsCanonicalElementKind rejects.
constexpr std::wstring_view kCanonicalElementKinds[] = {
    L"Empty",           L"Rectangle",      L"Ellipse", L"Triangle",      L"Text",
    L"Image",           L"Image Sequence", L"Text 3D", L"Ticker",        L"QR Code",
    L"Countdown Timer", L"Count Up Timer", L"Timer",   L"Subtitle Base", L"Subtitle Template",
};

// The position is the index into the four brand colours passed to the branding code, so
// "Secondary" takes brandColors[1]. Reordering these names would silently swap colours. The
// comparison is exact, case and spaces included.
constexpr std::wstring_view kBrandSelections[] = {L"Primary", L"Secondary", L"Primary Text", L"Secondary Text"};

// Empty text passes, because the loop finds nothing to refuse. Callers check the length as well.
bool IsHexText(std::wstring_view digits)
{
    for (const wchar_t c : digits)
    {
        if (!Core::Text::IsAsciiHexDigit(c))
        {
            return false;
        }
    }
    return true;
}

// The target colour text after one selection; none when the selection, the brand
// colour or the target is invalid.
std::optional<std::wstring> BrandedColor(const std::wstring& selection, const std::array<std::wstring, 4>& brandColors,
                                         const std::wstring* target)
{
    // The array size stands for "not found", as no valid index can equal it.
    std::size_t index = std::size(kBrandSelections);
    for (std::size_t i = 0; i < std::size(kBrandSelections); ++i)
    {
        if (selection == kBrandSelections[i])
        {
            index = i;
            break;
        }
    }
    if (index == std::size(kBrandSelections) || target == nullptr)
    {
        return std::nullopt;
    }
    const std::wstring& brand = brandColors[index];
    // The brand colour has to be exactly '#' and six digits, without alpha. The size test comes
    // first so that brand[0] and substr(1) have something to read. A malformed brand colour is
    // noticed only when a property selects it.
    if (brand.size() != 7 || brand[0] != L'#' || !IsHexText(std::wstring_view(brand).substr(1)))
    {
        return std::nullopt;
    }
    // The target may be "#AARRGGBB" or "#RRGGBB". The size is tested before the first character is
    // read, since an empty text has none.
    if ((target->size() != 9 && target->size() != 7) || (*target)[0] != L'#' ||
        !IsHexText(std::wstring_view(*target).substr(1)))
    {
        return std::nullopt;
    }
    // The alpha comes from the target and the other six digits from the brand. With brand
    // "#112233", the target "#80AABBCC" becomes "#80112233", while "#AABBCC" has no alpha and
    // becomes "#FF112233".
    std::wstring alpha = target->size() == 9 ? target->substr(1, 2) : std::wstring(L"FF");
    return L"#" + alpha + brand.substr(1);
}

// Writes the brand colour each colour selection names into the property it targets, keeping the target's
// alpha. Element and effect properties share this; only the key type and the target table differ.
// Returns false at the first selection that cannot be applied (unknown selection, missing target,
// malformed colour); properties already written stay written.
template <typename PropertyRecord, typename TargetOf>
bool BrandPropertyColors(std::vector<PropertyRecord>& properties, const std::array<std::wstring, 4>& brandColors,
                         TargetOf targetOf)
{
    using PropertyKey = decltype(PropertyRecord::Key);
    // Writing while iterating is sound here because only the Text of existing records changes;
    // nothing is added or removed, so references stay valid. The targets are plain colour keys,
    // never selection keys, so a written colour is not read later as a selection.
    for (const PropertyRecord& property : properties)
    {
        const PropertyKey target = targetOf(property.Key);
        // Keys that are not colour selections map to None. "No" is the explicit opt-out and leaves
        // the target colour alone; it also does not need a target to exist.
        if (target == PropertyKey::None || property.Text == L"No")
        {
            continue;
        }
        PropertyRecord* targetProperty = nullptr;
        // Takes the first record with the target key; a later duplicate keeps its old colour.
        for (PropertyRecord& candidate : properties)
        {
            if (candidate.Key == target)
            {
                targetProperty = &candidate;
                break;
            }
        }
        // A missing target is passed as null, which BrandedColor answers with none. That is why
        // targetProperty can be dereferenced after the check below without a test of its own.
        const std::optional<std::wstring> branded =
            BrandedColor(property.Text, brandColors, targetProperty != nullptr ? &targetProperty->Text : nullptr);
        if (!branded)
        {
            return false;
        }
        targetProperty->Text = *branded;
    }
    return true;
}

// Trims, drops inner spaces, '-', '/', '\' and '_', and lowers ASCII letters, so " Progress-ive"
// and "PROGRESSIVE" both give "progressive". It drops the two slashes as well, which the folding
// of element kinds does not.
std::wstring FoldedOption(std::wstring_view text)
{
    std::wstring folded;
    for (const wchar_t c : TrimWhitespace(text))
    {
        if (c == L' ' || c == L'-' || c == L'/' || c == L'\\' || c == L'_')
        {
            continue;
        }
        folded.push_back(Core::Text::AsciiLower(c));
    }
    return folded;
}

// Shared by the refusals of NormalizeQrElementPropertyRecord, so the result alone does not tell
// which property was wrong.
MotionResult QrFailure()
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.5eb337a84b1f710b");
}

MotionResult HighlightFailure()
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.add23b407a1da21c");
}

// Both limits are accepted; NaN and the infinities are refused.
bool FiniteWithin(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

} // namespace

// Blank text gives "Empty". Otherwise the text is folded and looked up: "image_sequence" and
// "Sequence" both give "Image Sequence". A kind without an alias comes back trimmed but otherwise
// as written, so the result is not guaranteed to be canonical; IsCanonicalElementKind answers
// that.
std::wstring NormalizeMotionTemplateElementKind(std::wstring kind)
{
    std::wstring trimmed = TrimWhitespace(kind);
    if (trimmed.empty())
    {
        return L"Empty";
    }
    std::wstring key;
    for (const wchar_t c : trimmed)
    {
        if (c != L' ' && c != L'-' && c != L'_')
        {
            key.push_back(Core::Text::AsciiLower(c));
        }
    }
    for (const auto& [alias, canonical] : kElementKindAliases)
    {
        if (key == alias)
        {
            return std::wstring(canonical);
        }
    }
    return trimmed;
}

// Like the predicates after it, this expects a normalized kind: "Rectangle" is true, but "rect" is
// false.
bool MotionTemplateElementKindIsShapeLike(const std::wstring& kind)
{
    return kind == L"Rectangle" || kind == L"Ellipse" || kind == L"Triangle";
}

// Wider than plain text: the ticker, the timers and both subtitle kinds count too, and so receive
// the font and layout properties in the allow rule.
bool MotionTemplateElementKindIsTextLike(const std::wstring& kind)
{
    return kind == L"Text" || kind == L"Text 3D" || kind == L"Ticker" || kind == L"Countdown Timer" ||
           kind == L"Count Up Timer" || kind == L"Timer" || kind == L"Subtitle Base" || kind == L"Subtitle Template";
}

bool MotionTemplateElementKindIsQrCode(const std::wstring& kind)
{
    return kind == L"QR Code";
}

bool MotionTemplateElementKindIsImageLike(const std::wstring& kind)
{
    return kind == L"Image" || kind == L"Image Sequence";
}

// Expects a normalized kind; a kind without a branch gets opaque white. The colours put alpha
// first, so "#00000000" is fully transparent.
std::wstring MotionTemplateDefaultElementFillColor(const std::wstring& kind)
{
    if (MotionTemplateElementKindIsShapeLike(kind))
    {
        return L"#FF2563EB";
    }
    if (kind == L"QR Code")
    {
        return L"#FF000000";
    }
    if (kind == L"Empty")
    {
        return L"#00000000";
    }
    // Has to stay ahead of the text-like test. "Subtitle Base" is text-like too, and would
    // otherwise turn from white to black.
    if (kind == L"Subtitle Base")
    {
        return L"#FFFFFFFF";
    }
    if (MotionTemplateElementKindIsTextLike(kind))
    {
        return L"#FF000000";
    }
    if (kind == L"Image")
    {
        return L"#FF22C55E";
    }
    if (kind == L"Image Sequence")
    {
        return L"#FF14B8A6";
    }
    return L"#FFFFFFFF";
}

// The kind plays no part: the default stroke is fully transparent for whatever kind is passed.
std::wstring MotionTemplateDefaultElementStrokeColor(const std::wstring&)
{
    return L"#00000000";
}

// Normalizes the kind itself, so aliases are welcome here. Each branch answers for one group of
// key numbers, and the first group that holds the key decides. A newly added key is refused until
// a branch covers it.
bool MotionTemplateElementPropertyIsAllowedForElementKind(const std::wstring& kindText,
                                                          MotionTemplateElementPropertyKey key)
{
    const Key target = MotionTemplateElementBrandColorTarget(key);
    // A brand selection is allowed exactly where its colour is. FillBrandColor, row 74, is tested
    // as Fill, row 12, and is thus allowed for "Rectangle" and refused for "Image".
    const std::uint32_t k = Number(target != Key::None ? target : key);
    const std::wstring kind = NormalizeMotionTemplateElementKind(kindText);
    const bool shape = MotionTemplateElementKindIsShapeLike(kind);
    const bool text = MotionTemplateElementKindIsTextLike(kind);
    const bool image = MotionTemplateElementKindIsImageLike(kind);
    const bool qr = MotionTemplateElementKindIsQrCode(kind);
    // Position, size, rotation, ScaleZ, opacity and compositing mode apply to any kind, even one
    // that normalization did not recognize.
    if (InRange(k, 1, 9) || k == 11 || k == 85)
    {
        return true;
    }
    if (k == 12)
    {
        return shape || text || qr;
    }
    if (k == 13)
    {
        return shape || text;
    }
    if (k == 14)
    {
        return text || qr;
    }
    // Size sits among the geometry rows but is a text property here, which is why the range above
    // stops at 9. Rows 80 to 82 are the brand font switch, upper-casing and right-to-left.
    if (k == 10 || InRange(k, 15, 25) || InRange(k, 80, 82))
    {
        return text;
    }
    if (k == 26 || k == 52 || k == 53)
    {
        return image;
    }
    if (InRange(k, 27, 29))
    {
        return kind == L"Image Sequence";
    }
    if (InRange(k, 30, 32) || InRange(k, 54, 59))
    {
        return kind == L"Text 3D";
    }
    if (InRange(k, 33, 37) || k == 84)
    {
        return kind == L"Ticker";
    }
    // Narrower than text-like: the ticker and the subtitle kinds have no timer range, while "Text"
    // and "Text 3D" do, alongside the timer formats among rows 44 to 51.
    if (k == 38 || k == 39)
    {
        return kind == L"Timer" || kind == L"Countdown Timer" || kind == L"Count Up Timer" || kind == L"Text" ||
               kind == L"Text 3D";
    }
    // Row 42 is left out on purpose of the numbering: it has no name and is allowed nowhere.
    if (k == 40 || k == 41 || k == 43)
    {
        return text || image || qr;
    }
    if (InRange(k, 44, 51))
    {
        return kind == L"Text" || kind == L"Text 3D";
    }
    if (InRange(k, 60, 68))
    {
        return qr;
    }
    if (k == 83)
    {
        return shape || image;
    }
    // Reached by the numbers without a branch, among them 0, 42, 69 to 73 and anything above 85.
    return false;
}

// Doubles as the test for a selection key: None means the key is not one. Both the allow rule and
// the branding of nodes rely on this mapping, so a new brand selection needs its case here to work
// in either.
MotionTemplateElementPropertyKey MotionTemplateElementBrandColorTarget(MotionTemplateElementPropertyKey key)
{
    switch (key)
    {
    case Key::FillBrandColor:
        return Key::Fill;
    case Key::StrokeBrandColor:
        return Key::Stroke;
    case Key::Text3DColorBrandColor:
        return Key::Text3DColor;
    case Key::Text3DBevelColorBrandColor:
        return Key::Text3DBevelColor;
    case Key::QrBackgroundColorBrandColor:
        return Key::QrBackgroundColor;
    case Key::QrLogoBackgroundColorBrandColor:
        return Key::QrLogoBackgroundColor;
    default:
        return Key::None;
    }
}

// The effect side of the same mapping, handed to BrandPropertyColors when effects are branded.
MotionTemplateEffectPropertyKey MotionTemplateEffectBrandColorTarget(MotionTemplateEffectPropertyKey key)
{
    using EffectKey = MotionTemplateEffectPropertyKey;
    switch (key)
    {
    case EffectKey::ColorBrandColor:
        return EffectKey::Color;
    case EffectKey::GradientStartColorBrandColor:
        return EffectKey::GradientStartColor;
    case EffectKey::GradientEndColorBrandColor:
        return EffectKey::GradientEndColor;
    default:
        return EffectKey::None;
    }
}

// "No" is valid here although kBrandSelections lacks it, since it names no colour;
// BrandPropertyColors skips it before any lookup. The match is exact, so "primary" is invalid.
bool MotionTemplateBrandColorSelectionIsValid(const std::wstring& selection)
{
    if (selection == L"No")
    {
        return true;
    }
    for (const std::wstring_view valid : kBrandSelections)
    {
        if (selection == valid)
        {
            return true;
        }
    }
    return false;
}

// Works in place, nodes first and effects after them. A failure returns at once and undoes
// nothing: if the third node fails, the first two stay branded, and a failing effect leaves all
// nodes changed. A caller that needs all or nothing has to pass a copy.
MotionResult ApplyMotionTemplateCollectionBranding(MotionTemplateDocumentSnapshot& document,
                                                   const std::array<std::wstring, 4>& brandColors,
                                                   const std::wstring& brandFont)
{
    // Checked before any node is touched, so an empty font leaves the document unchanged.
    if (brandFont.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.dc8bcbdc0df7df9a");
    }
    for (MotionTemplateDocumentNodeRecord& node : document.Nodes)
    {
        if (!BrandPropertyColors(node.Properties, brandColors, MotionTemplateElementBrandColorTarget))
        {
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.387361ba030c6dc8");
        }
        MotionTemplateElementPropertyRecord* font = nullptr;
        const MotionTemplateElementPropertyRecord* follows = nullptr;
        // One pass finds the first Font and the first ReplaceWithBrandFont, in whichever order
        // they are stored. The decision has to wait until the loop ends, because the switch may
        // come after the font.
        for (MotionTemplateElementPropertyRecord& property : node.Properties)
        {
            if (property.Key == Key::Font && font == nullptr)
            {
                font = &property;
            }
            if (property.Key == Key::ReplaceWithBrandFont && follows == nullptr)
            {
                follows = &property;
            }
        }
        // A missing switch counts as on, so only an explicit false keeps the node's own font. A
        // node without a Font record gets none added.
        if (font != nullptr && (follows == nullptr || follows->Boolean))
        {
            font->Text = brandFont;
        }
    }
    for (MotionTemplateDocumentEffectRecord& effect : document.Effects)
    {
        if (!BrandPropertyColors(effect.Properties, brandColors, MotionTemplateEffectBrandColorTarget))
        {
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.MotionTypes.e3056fb0358d");
        }
    }
    return OkMotionResult();
}

// No folding or trimming: "QR Code" is canonical, while "qrcode" and " QR Code" are not.
bool IsCanonicalElementKind(std::wstring_view kind)
{
    for (const std::wstring_view canonical : kCanonicalElementKinds)
    {
        if (kind == canonical)
        {
            return true;
        }
    }
    return false;
}

// Names the same three kinds as MotionTemplateElementKindIsShapeLike and likewise expects a
// canonical kind. DefaultElementProperties does not consult it; there a shape starts with the
// fixed default fill.
bool MotionTemplateElementKindUsesRandomizedInitialFill(std::wstring_view kind)
{
    return kind == L"Rectangle" || kind == L"Ellipse" || kind == L"Triangle";
}

std::wstring ElementPropertyKeyName(MotionTemplateElementPropertyKey key)
{
    const std::uint32_t k = Number(key);
    // The range test has to come before the table access, as a key may hold a number beyond the
    // last row. Rows 0 and 42 have an empty name and also give "Unknown".
    if (k == 0 || k > 85 || kElementPropertyNames[k].empty())
    {
        return L"Unknown";
    }
    return std::wstring(kElementPropertyNames[k]);
}

// The inverse of ElementPropertyKeyName for named keys. "Unknown" is not a row, so it comes back
// as None rather than as a key.
MotionTemplateElementPropertyKey ElementPropertyKeyFromName(std::wstring_view name)
{
    const std::wstring trimmed = TrimWhitespace(name);
    for (std::uint32_t k = 1; k <= 85; ++k)
    {
        // The unnamed row 42 has to be skipped; otherwise blank text would match its empty name
        // and return a key instead of None.
        if (!kElementPropertyNames[k].empty() && Core::Text::EqualsIgnoringAsciiCase(trimmed, kElementPropertyNames[k]))
        {
            return static_cast<Key>(k);
        }
    }
    return Key::None;
}

// Gives the kind of value a key is stored with, in agreement with the records
// DefaultElementProperties builds. The lists name the exceptions and what remains is text, so a
// new numeric or boolean key must be added to its list.
std::uint32_t ElementPropertyValueKind(MotionTemplateElementPropertyKey key)
{
    const std::uint32_t k = Number(key);
    if (InRange(k, 74, 79))
    {
        return kMotionElementValueText;
    }
    // Rows 1 to 11 are the geometry, Size and opacity numbers. Key 0 and numbers past the table
    // also land here and report a number instead of an error.
    if (k < 12 || k > 85)
    {
        return kMotionElementValueNumber;
    }
    if (InRange(k, 18, 23) || k == 29 || k == 36 || k == 37 || k == 40 || k == 41 || k == 45 || k == 46 || k == 52 ||
        k == 53 || k == 69 || InRange(k, 80, 84))
    {
        return kMotionElementValueBoolean;
    }
    if (k == 27 || k == 28 || k == 30 || k == 31 || k == 34 || k == 35 || k == 38 || k == 39 || k == 42 || k == 54 ||
        k == 56 || k == 57 || k == 59 || k == 62 || k == 66 || InRange(k, 71, 73))
    {
        return kMotionElementValueNumber;
    }
    return kMotionElementValueText;
}

// The three builders set the key, the value kind and the one matching value, leaving the other
// value fields at the record's defaults. They do not compare the kind with
// ElementPropertyValueKind, so picking the right builder is up to the caller.
MotionTemplateElementPropertyRecord ElementTextProperty(MotionTemplateElementPropertyKey key, std::wstring text)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueText;
    record.Text = std::move(text);
    return record;
}

MotionTemplateElementPropertyRecord ElementNumberProperty(MotionTemplateElementPropertyKey key, double number)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueNumber;
    record.Number = number;
    return record;
}

MotionTemplateElementPropertyRecord ElementBooleanProperty(MotionTemplateElementPropertyKey key, bool value)
{
    MotionTemplateElementPropertyRecord record;
    record.Key = key;
    record.ValueKind = kMotionElementValueBoolean;
    record.Boolean = value;
    return record;
}

// The first record with the key decides, even when its value is unusable: the fallback is returned
// then, and later duplicates are not tried. A boolean reads as 1 or 0.
double ElementNumberOr(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                       double fallback)
{
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key != key)
        {
            continue;
        }
        if (property.ValueKind == kMotionElementValueBoolean)
        {
            return property.Boolean ? 1.0 : 0.0;
        }
        if (property.ValueKind == kMotionElementValueNumber)
        {
            // NaN and infinity are replaced by the fallback, so a stored non-finite number does
            // not reach the caller.
            return std::isfinite(property.Number) ? property.Number : fallback;
        }
        // Any value kind other than boolean and number is read as text and parsed, which lets a
        // number stored as text still count.
        return ParseElementPropertyNumber(property.Text).value_or(fallback);
    }
    return fallback;
}

// The text counterpart of ElementNumberOr, again decided by the first record with the key. It
// differs on an unrecognized value kind, where it returns the fallback instead of trying the text.
std::wstring ElementTextOr(const MotionTemplateDocumentNodeRecord& node, MotionTemplateElementPropertyKey key,
                           const std::wstring& fallback)
{
    for (const MotionTemplateElementPropertyRecord& property : node.Properties)
    {
        if (property.Key != key)
        {
            continue;
        }
        switch (property.ValueKind)
        {
        case kMotionElementValueBoolean:
            return property.Boolean ? L"true" : L"false";
        case kMotionElementValueNumber:
            return MotionTemplateInvariantNumber(property.Number);
        case kMotionElementValueText:
            // Trimming only decides whether the text is blank; a text with content is returned
            // with its outer spaces intact.
            return TrimWhitespace(property.Text).empty() ? fallback : property.Text;
        default:
            return fallback;
        }
    }
    return fallback;
}

// Replaces the whole record, value kind included, and keeps its position in the list. If the list
// already holds duplicates, just the first is replaced, which is also the one the readers above
// look at.
void UpsertElementProperty(std::vector<MotionTemplateElementPropertyRecord>& properties,
                           MotionTemplateElementPropertyRecord record)
{
    for (MotionTemplateElementPropertyRecord& property : properties)
    {
        if (property.Key == record.Key)
        {
            property = std::move(record);
            return;
        }
    }
    properties.push_back(std::move(record));
}

// A node keeps its own copies of these five values beside its property list; this carries an
// edited record into them. It reads Number whatever the value kind says, so the record must hold a
// number. Other keys leave the node as it is.
void SynchronizeNodeFromElementProperty(MotionTemplateDocumentNodeRecord& node,
                                        const MotionTemplateElementPropertyRecord& record)
{
    switch (record.Key)
    {
    case Key::X:
        node.X = record.Number;
        break;
    case Key::Y:
        node.Y = record.Number;
        break;
    case Key::Width:
        // The node's size is held to at least 1, so a width of 0.25 becomes 1 on the node while
        // the record keeps 0.25.
        node.Width = std::max(record.Number, 1.0);
        break;
    case Key::Height:
        node.Height = std::max(record.Number, 1.0);
        break;
    case Key::RotationZ:
        node.RotationDegrees = record.Number;
        break;
    default:
        break;
    }
}

// Folds the text but not the aliases, so the table has to list them folded. The first match wins
// and its canonical spelling is returned. Despite the name, the subtitle highlight mode uses it
// too.
std::optional<std::wstring>
NormalizeQrOptionValue(std::wstring_view text,
                       const std::vector<std::pair<std::wstring_view, std::wstring_view>>& aliases)
{
    const std::wstring folded = FoldedOption(text);
    for (const auto& [alias, canonical] : aliases)
    {
        if (folded == alias)
        {
            return std::wstring(canonical);
        }
    }
    return std::nullopt;
}

// Checks one record and rewrites option texts to their canonical spelling. Numbers out of range
// are refused, not clamped, and a refused record keeps its content. Numeric cases read Number
// without looking at the value kind.
MotionResult NormalizeQrElementPropertyRecord(MotionTemplateElementPropertyRecord& record)
{
    const auto replaceWith = [&record](const std::vector<std::pair<std::wstring_view, std::wstring_view>>& aliases)
    {
        const std::optional<std::wstring> canonical = NormalizeQrOptionValue(record.Text, aliases);
        if (!canonical)
        {
            return QrFailure();
        }
        record.Text = *canonical;
        return OkMotionResult();
    };
    switch (record.Key)
    {
    case Key::QrBackgroundColor:
    case Key::QrLogoBackgroundColor:
    {
        // Accepts six or eight hexadecimal digits with or without one leading '#'. The digits are
        // only checked on a view, so the stored text keeps its spelling, including outer white
        // space and a missing '#'.
        std::wstring_view payload = Core::Text::TrimNameWhiteSpace(record.Text);
        if (!payload.empty() && payload.front() == L'#')
        {
            payload.remove_prefix(1);
        }
        if ((payload.size() != 6 && payload.size() != 8) || !IsHexText(payload))
        {
            return QrFailure();
        }
        return OkMotionResult();
    }
    case Key::QrErrorCorrectionLevel:
        return replaceWith({{L"l", L"L"},
                            {L"low", L"L"},
                            {L"m", L"M"},
                            {L"medium", L"M"},
                            {L"q", L"Q"},
                            {L"quartile", L"Q"},
                            {L"h", L"H"},
                            {L"high", L"H"}});
    case Key::QrQuietZoneModules:
        return FiniteWithin(record.Number, 0.0, 16.0) ? OkMotionResult() : QrFailure();
    case Key::QrModuleStyle:
    case Key::QrFinderStyle:
        // In this table "circle" means "Dots"; for the logo shape below it stays "Circle". The two
        // tables therefore cannot be merged.
        return replaceWith({{L"square", L"Square"},
                            {L"rounded", L"Rounded"},
                            {L"round", L"Rounded"},
                            {L"dot", L"Dots"},
                            {L"dots", L"Dots"},
                            {L"circle", L"Dots"},
                            {L"circles", L"Dots"}});
    case Key::QrLogoPath:
        // An empty path is accepted and simply means that no path is set; whether a file exists is
        // not checked here.
        record.Text = TrimWhitespace(record.Text);
        return OkMotionResult();
    case Key::QrLogoSizePercent:
        return FiniteWithin(record.Number, 0.0, 30.0) ? OkMotionResult() : QrFailure();
    case Key::QrLogoShape:
        return replaceWith(
            {{L"rounded", L"Rounded"}, {L"round", L"Rounded"}, {L"square", L"Square"}, {L"circle", L"Circle"}});
    // Other keys succeed untouched, so a caller can pass any record without sorting out the QR
    // ones first.
    default:
        return OkMotionResult();
    }
}

// Follows the same pattern as the QR rules, with one difference: progress is clamped, while the
// word index and the corner radius are refused when out of range. Keys of other groups succeed
// unchanged.
MotionResult NormalizeSubtitleHighlightElementPropertyRecord(MotionTemplateElementPropertyRecord& record)
{
    switch (record.Key)
    {
    case Key::SubtitleHighlightMode:
    {
        const std::optional<std::wstring> canonical =
            NormalizeQrOptionValue(record.Text, {{L"word", L"Word"},
                                                 {L"character", L"Character"},
                                                 {L"characters", L"Character"},
                                                 {L"char", L"Character"},
                                                 {L"phrase", L"Phrase"},
                                                 {L"line", L"Line"},
                                                 {L"progressive", L"Progressive"},
                                                 {L"progress", L"Progressive"},
                                                 {L"pop", L"Pop"},
                                                 {L"none", L"None"}});
        if (!canonical)
        {
            return HighlightFailure();
        }
        record.Text = *canonical;
        return OkMotionResult();
    }
    case Key::SubtitleActiveWordIndex:
        // Fractions pass: the test looks at the range, not at whether the index is whole.
        return FiniteWithin(record.Number, 0.0, 100000.0) ? OkMotionResult() : HighlightFailure();
    case Key::SubtitleProgress:
        // Has to precede the clamp, which would let NaN through. Finite values are then pulled
        // into range: 1.7 becomes 1 and -0.2 becomes 0.
        if (!std::isfinite(record.Number))
        {
            return HighlightFailure();
        }
        record.Number = std::clamp(record.Number, 0.0, 1.0);
        return OkMotionResult();
    case Key::SubtitleHighlightCornerRadius:
        return FiniteWithin(record.Number, 0.0, 256.0) ? OkMotionResult() : HighlightFailure();
    default:
        return OkMotionResult();
    }
}

// The name must match exactly, but the kind is normalized first, so an element stored with a blank
// kind or as "element" still counts as "Empty".
bool MotionNodeIsFixedSubtitleHighlightElement(const MotionTemplateDocumentSnapshot& document,
                                               const MotionTemplateDocumentNodeRecord& node)
{
    return MotionDocumentIsSubtitleTemplate(document) && node.Kind == MotionTemplateDocumentNodeKind::Element &&
           node.Name == kSubtitleTemplateHighlightElementName &&
           NormalizeMotionTemplateElementKind(node.ElementKind) == L"Empty";
}

// Three elements count as fixed in a subtitle template: any "Subtitle Base", whatever its name,
// the highlight element, and the rectangle with the background name. Outside a subtitle template
// the answer is false, so the same names are free to use there.
bool MotionNodeIsFixedSubtitleTemplateElement(const MotionTemplateDocumentSnapshot& document,
                                              const MotionTemplateDocumentNodeRecord& node)
{
    if (!MotionDocumentIsSubtitleTemplate(document) || node.Kind != MotionTemplateDocumentNodeKind::Element)
    {
        return false;
    }
    const std::wstring kind = NormalizeMotionTemplateElementKind(node.ElementKind);
    return kind == L"Subtitle Base" || MotionNodeIsFixedSubtitleHighlightElement(document, node) ||
           (kind == L"Rectangle" && node.Name == kSubtitleTemplateBackgroundElementName);
}

// One shared refusal for data binding edits. It carries its message as plain text, unlike the
// localized results above.
MotionResult SubtitleTemplateFixedDataFailure()
{
    return MotionFailure(MotionErrorCode::InvalidArgument,
                         L"Subtitle Template Designer owns the native SubtitleText runtime field; data binding "
                         L"structure edits are not allowed.");
}

// Runs one list of defaults for any kind and lets the allow rule drop what does not fit. "Empty"
// ends up with 11 records: the nine geometry keys, opacity and compositing mode. "Rectangle" has
// 14, adding Fill, Stroke and CubeGeometry. The records keep the order of the calls below.
std::vector<MotionTemplateElementPropertyRecord> DefaultElementProperties(const std::wstring& kindText, double width,
                                                                          double height)
{
    const std::wstring kind = NormalizeMotionTemplateElementKind(kindText);
    const bool textLike = MotionTemplateElementKindIsTextLike(kind);
    std::wstring sampleText;
    if (kind == L"Text")
    {
        sampleText = L"TextBlock";
    }
    else if (kind == L"Text 3D")
    {
        sampleText = L"Text 3D";
    }
    else if (kind == L"Ticker")
    {
        sampleText = L"Ticker text";
    }
    else if (kind == L"QR Code")
    {
        sampleText = std::wstring(kMotionTemplateQrPlaceholderText);
    }
    else if (kind == L"Countdown Timer")
    {
        sampleText = L"Countdown";
    }
    else if (kind == L"Count Up Timer")
    {
        sampleText = L"Count Up";
    }
    else if (kind == L"Timer")
    {
        sampleText = L"Timer";
    }
    else if (kind == L"Subtitle Base" || kind == L"Subtitle Template")
    {
        sampleText = L"This subtitle template highlights every spoken word clearly.";
    }

    std::vector<MotionTemplateElementPropertyRecord> properties;
    // The filter through which the defaults below pass. A default for a new key therefore has no
    // effect until the allow rule accepts that key for the kind.
    const auto add = [&](MotionTemplateElementPropertyRecord record)
    {
        if (MotionTemplateElementPropertyIsAllowedForElementKind(kind, record.Key))
        {
            UpsertElementProperty(properties, std::move(record));
        }
    };
    const auto number = [&](Key key, double value) { add(ElementNumberProperty(key, value)); };
    const auto text = [&](Key key, std::wstring value) { add(ElementTextProperty(key, std::move(value))); };
    const auto flag = [&](Key key, bool value) { add(ElementBooleanProperty(key, value)); };

    number(Key::X, 0);
    number(Key::Y, 0);
    number(Key::Z, 0);
    // Stored as passed in; the minimum of 1 is applied only when
    // SynchronizeNodeFromElementProperty copies a size to the node.
    number(Key::Width, width);
    number(Key::Height, height);
    number(Key::RotationX, 0);
    number(Key::RotationY, 0);
    number(Key::RotationZ, 0);
    number(Key::ScaleZ, 1);
    number(Key::Size, textLike ? 72 : 48);
    number(Key::OpacityPercent, 100);
    // No brand selection is added for this or any other colour, so branding leaves the colours of
    // a new element alone until a selection is set.
    text(Key::Fill, MotionTemplateDefaultElementFillColor(kind));
    text(Key::Stroke, MotionTemplateDefaultElementStrokeColor(kind));
    text(Key::Text, sampleText);
    text(Key::Font, L"Segoe UI");
    text(Key::Style, L"Normal");
    text(Key::Weight, textLike ? L"SemiBold" : L"Normal");
    // Spells out what a missing record would mean anyway: branding replaces the default font until
    // this is switched off.
    flag(Key::ReplaceWithBrandFont, true);
    flag(Key::Underline, false);
    flag(Key::Strikeout, false);
    flag(Key::WordWrap, true);
    flag(Key::VerticalText, false);
    flag(Key::AutoUppercase, false);
    flag(Key::RightToLeft, false);
    text(Key::CompositingMode, L"Blend");
    flag(Key::CubeGeometry, false);
    flag(Key::AutoSize, false);
    flag(Key::AutoShrink, false);
    text(Key::HorizontalAlign, L"Left");
    text(Key::VerticalAlign, L"Top");
    text(Key::TextType, L"Text");
    flag(Key::TextFlipHorizontal, false);
    flag(Key::TextFlipVertical, false);
    text(Key::TextTimerFormat, L"mm:ss");
    text(Key::TextTimerCustomFormat, L"hh:mm:ss");
    text(Key::TextDateTimeFormat, L"G");
    text(Key::TextDateTimeCustomFormat, L"yyyy-MM-dd HH:mm:ss");
    text(Key::TextDateTimeTimeZoneId, L"Local");
    text(Key::ImagePath, L"");
    // The QR defaults are already in the form NormalizeQrElementPropertyRecord accepts: canonical
    // option names, a quiet zone of 4 within 0 to 16 and a logo size of 0 within 0 to 30.
    text(Key::QrBackgroundColor, L"#FFFFFFFF");
    text(Key::QrErrorCorrectionLevel, L"H");
    number(Key::QrQuietZoneModules, 4);
    text(Key::QrModuleStyle, L"Square");
    text(Key::QrFinderStyle, L"Square");
    text(Key::QrLogoPath, L"");
    number(Key::QrLogoSizePercent, 0);
    text(Key::QrLogoBackgroundColor, L"#FFFFFFFF");
    text(Key::QrLogoShape, L"Rounded");
    flag(Key::SubtitleHighlightEnabled, true);
    text(Key::SubtitleHighlightMode, L"Word");
    number(Key::SubtitleActiveWordIndex, 0);
    number(Key::SubtitleProgress, 0);
    number(Key::SubtitleHighlightCornerRadius, 8);
    flag(Key::ImageFlipHorizontal, false);
    flag(Key::ImageFlipVertical, false);
    number(Key::ImageSequenceFrameCount, 0);
    number(Key::ImageSequenceFrameRate, 30);
    flag(Key::ImageSequenceLoop, true);
    number(Key::Text3DAngle, 45);
    number(Key::Text3DDepth, 12);
    text(Key::Text3DColor, L"#FF000000");
    number(Key::Text3DBevelSize, 2);
    text(Key::Text3DBevelColor, L"#FFFFFFFF");
    number(Key::Text3DLightAngle, 315);
    number(Key::Text3DLightIntensity, 70);
    text(Key::Text3DShading, L"Depth Fade");
    number(Key::Text3DPerspective, 0);
    text(Key::TickerDirection, L"Left");
    number(Key::TickerGap, 32);
    number(Key::TickerSpeed, 80);
    flag(Key::TickerLoop, true);
    flag(Key::TickerAppend, false);
    flag(Key::TickerPaused, false);
    // Kept for "Text" and "Text 3D" as well as the timers, matching the timer branch of the allow
    // rule.
    number(Key::TimerStartSeconds, 0);
    number(Key::TimerDurationSeconds, 60);
    flag(Key::DataHidden, false);
    flag(Key::DataEventsDisabled, false);
    text(Key::DataField, L"");
    return properties;
}

} // namespace Orvex::Native::Motion
