/*
 * Defines what a motion effect may be: its kinds, the properties of each kind with their defaults,
 * the nodes it may sit on and the stored form of each value. Two constant tables drive this, one
 * pairing property keys with names, the other listing defaults per kind and so deciding which
 * kinds are canonical. Kind lookups compare exactly, so free text passes through
 * NormalizeEffectKindForDefaults first. Values are checked by form, then corner properties are
 * kept in step and references between nodes are checked against the document. The functions keep
 * no state besides the tables and change only the lists and strings handed to them.
 */
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "foundation/text/WideClasses.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <set>
#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

using EK = MotionTemplateEffectPropertyKey;

// Serves both directions: key to name when writing, name to key when reading.
struct EffectKeyRow
{
    EK Key;
    std::wstring_view Name;
};

// EffectPropertyKeyName returns exactly these spellings, while EffectPropertyKeyFromName accepts
// them in any ASCII case. EK::None has no row, which is why it is named "Unknown".
constexpr EffectKeyRow kMotionTemplateEffectPropertyKeys[] = {
    {EK::Color, L"Color"},
    {EK::Opacity, L"Opacity"},
    {EK::CropLeft, L"CropLeft"},
    {EK::CropTop, L"CropTop"},
    {EK::CropRight, L"CropRight"},
    {EK::CropBottom, L"CropBottom"},
    {EK::StrokeThicknessLeft, L"StrokeThicknessLeft"},
    {EK::StrokeDirection, L"StrokeDirection"},
    {EK::StrokeOffset, L"StrokeOffset"},
    {EK::GradientAngle, L"GradientAngle"},
    {EK::GradientType, L"GradientType"},
    {EK::GradientWrap, L"GradientWrap"},
    {EK::GradientStartColor, L"GradientStartColor"},
    {EK::GradientEndColor, L"GradientEndColor"},
    {EK::GradientStartPosition, L"GradientStartPosition"},
    {EK::GradientEndPosition, L"GradientEndPosition"},
    {EK::GradientOffset, L"GradientOffset"},
    {EK::CornerSlot, L"CornerSlot"},
    {EK::CornerAmount, L"CornerAmount"},
    {EK::Corner1Amount, L"Corner1Amount"},
    {EK::Corner2Amount, L"Corner2Amount"},
    {EK::CornerReduceMode, L"CornerReduceMode"},
    {EK::ImageFillSizeMode, L"ImageFillSizeMode"},
    {EK::ImageFillWrapX, L"ImageFillWrapX"},
    {EK::ImageFillWrapY, L"ImageFillWrapY"},
    {EK::ImageFillScaleX, L"ImageFillScaleX"},
    {EK::ImageFillScaleY, L"ImageFillScaleY"},
    {EK::ShadowAngle, L"ShadowAngle"},
    {EK::ShadowDistance, L"ShadowDistance"},
    {EK::GlowSize, L"GlowSize"},
    {EK::GlowIntensity, L"GlowIntensity"},
    {EK::GlowThreshold, L"GlowThreshold"},
    {EK::GlowPaddingAmount, L"GlowPaddingAmount"},
    {EK::GlowPadding, L"GlowPadding"},
    {EK::GlowIgnoreSourceBorder, L"GlowIgnoreSourceBorder"},
    {EK::GlowBlurType, L"GlowBlurType"},
    {EK::GlowPosition, L"GlowPosition"},
    {EK::MaskOpacity, L"MaskOpacity"},
    {EK::MaskInvert, L"MaskInvert"},
    {EK::BoundingPaddingLeft, L"BoundingPaddingLeft"},
    {EK::BoundingPaddingTop, L"BoundingPaddingTop"},
    {EK::BoundingPaddingRight, L"BoundingPaddingRight"},
    {EK::BoundingPaddingBottom, L"BoundingPaddingBottom"},
    {EK::ShadowBlur, L"ShadowBlur"},
    {EK::ShadowSpread, L"ShadowSpread"},
    {EK::FitTarget, L"FitTarget"},
    {EK::FitPaddingLeft, L"FitPaddingLeft"},
    {EK::FitPaddingTop, L"FitPaddingTop"},
    {EK::FitPaddingRight, L"FitPaddingRight"},
    {EK::FitPaddingBottom, L"FitPaddingBottom"},
    {EK::FitOffsetX, L"FitOffsetX"},
    {EK::FitOffsetY, L"FitOffsetY"},
    {EK::FollowTransformSource, L"FollowTransformSource"},
    {EK::ShapeKind, L"ShapeKind"},
    {EK::ShapeMaskPath, L"ShapeMaskPath"},
    {EK::Corner3Amount, L"Corner3Amount"},
    {EK::Corner4Amount, L"Corner4Amount"},
    {EK::StrokeStyle, L"StrokeStyle"},
    {EK::StrokeSpacing, L"StrokeSpacing"},
    {EK::StrokeTrimStart, L"StrokeTrimStart"},
    {EK::StrokeTrimEnd, L"StrokeTrimEnd"},
    {EK::StrokeTrimOffset, L"StrokeTrimOffset"},
    {EK::SkewX, L"SkewX"},
    {EK::SkewY, L"SkewY"},
    {EK::ReflectionSize, L"ReflectionSize"},
    {EK::ReflectionOpacity, L"ReflectionOpacity"},
    {EK::ReflectionDistance, L"ReflectionDistance"},
    {EK::ReflectionFade, L"ReflectionFade"},
    {EK::FeatherAmount, L"FeatherAmount"},
    {EK::TextureFlipHorizontal, L"TextureFlipHorizontal"},
    {EK::TextureFlipVertical, L"TextureFlipVertical"},
    {EK::ColorBrandColor, L"ColorBrandColor"},
    {EK::GradientStartColorBrandColor, L"GradientStartColorBrandColor"},
    {EK::GradientEndColorBrandColor, L"GradientEndColorBrandColor"},
    {EK::FitSizing, L"FitSizing"},
    {EK::FitAnchor, L"FitAnchor"},
    {EK::FitGrowOnly, L"FitGrowOnly"},
    {EK::FitAdjustContents, L"FitAdjustContents"},
};
// Adding or dropping a row stops the build until this count is changed too. It does not notice a
// key paired with the wrong name.
static_assert(std::size(kMotionTemplateEffectPropertyKeys) == 78);

// Stand-ins in the defaults table for the two node-dependent colours.
constexpr std::wstring_view kFillColorDefault = L"\x1"
                                                L"fill";
// The marks are split after \x1 because a hex escape swallows every hex digit behind it: written
// in one piece, the fill mark would start with \x1f. DefaultEffectProperties must replace both
// marks before the text reaches a record.
constexpr std::wstring_view kStrokeColorDefault = L"\x1"
                                                  L"stroke";

// Text is a view, so it has to point at storage that lasts as long as the table, as the string
// literals do.
struct EffectDefault
{
    EK Key;
    std::wstring_view Text;
};

// Properties are kept in the order in which DefaultEffectProperties emits them.
struct EffectKindDefaults
{
    std::wstring_view Kind;
    std::vector<EffectDefault> Properties;
};

// The table is built on the first call and then kept for the rest of the program, so pointers to
// its entries stay valid.
const std::vector<EffectKindDefaults>& EffectDefaultsTable()
{
    // These texts go into records without passing through
    // NormalizeMotionTemplateEffectPropertyValue, so they must already be in stored spelling.
    // Defaults belong to the pair of kind and key: Opacity starts at 100 for Fill, 60 for Shadow
    // and 75 for Glow.
    static const std::vector<EffectKindDefaults> table = {
        {L"Fill", {{EK::Color, kFillColorDefault}, {EK::Opacity, L"100"}, {EK::ColorBrandColor, L"No"}}},
        {L"ImageFill",
         {{EK::Opacity, L"100"},
          {EK::ImageFillSizeMode, L"Stretch"},
          {EK::ImageFillWrapX, L"false"},
          {EK::ImageFillWrapY, L"false"},
          {EK::ImageFillScaleX, L"1"},
          {EK::ImageFillScaleY, L"1"}}},
        {L"Stroke",
         {{EK::Color, kStrokeColorDefault},
          {EK::Opacity, L"100"},
          {EK::StrokeThicknessLeft, L"2"},
          {EK::StrokeStyle, L"Solid"},
          {EK::StrokeSpacing, L"2"},
          {EK::StrokeDirection, L"Normal"},
          {EK::StrokeOffset, L"0"},
          {EK::StrokeTrimStart, L"0"},
          {EK::StrokeTrimEnd, L"100"},
          {EK::StrokeTrimOffset, L"0"},
          {EK::ColorBrandColor, L"No"}}},
        {L"Gradient",
         {{EK::Opacity, L"100"},
          {EK::GradientType, L"Linear"},
          {EK::GradientWrap, L"Clamp"},
          {EK::GradientStartColor, kFillColorDefault},
          {EK::GradientEndColor, L"#FF0F3A0A"},
          {EK::GradientAngle, L"90"},
          {EK::GradientStartPosition, L"0"},
          {EK::GradientEndPosition, L"1"},
          {EK::GradientOffset, L"0"},
          {EK::GradientStartColorBrandColor, L"No"},
          {EK::GradientEndColorBrandColor, L"No"}}},
        {L"Crop", {{EK::CropLeft, L"0"}, {EK::CropTop, L"0"}, {EK::CropRight, L"0"}, {EK::CropBottom, L"0"}}},
        {L"Corner",
         {{EK::CornerReduceMode, L"All"},
          {EK::CornerSlot, L"Corner1"},
          {EK::CornerAmount, L"0"},
          {EK::Corner1Amount, L"0"},
          {EK::Corner2Amount, L"0"},
          {EK::Corner3Amount, L"0"},
          {EK::Corner4Amount, L"0"}}},
        {L"Shadow",
         {{EK::Color, L"#FF000000"},
          {EK::Opacity, L"60"},
          {EK::ShadowAngle, L"45"},
          {EK::ShadowDistance, L"10"},
          {EK::ShadowBlur, L"12"},
          {EK::ShadowSpread, L"0"},
          {EK::ColorBrandColor, L"No"}}},
        {L"Glow",
         {{EK::Color, L"#FFFFFFFF"},
          {EK::Opacity, L"75"},
          {EK::GlowSize, L"18"},
          {EK::GlowIntensity, L"100"},
          {EK::GlowThreshold, L"35"},
          {EK::GlowPadding, L"Auto"},
          {EK::GlowPaddingAmount, L"64"},
          {EK::GlowBlurType, L"Box"},
          {EK::GlowPosition, L"Outer"},
          {EK::GlowIgnoreSourceBorder, L"false"},
          {EK::ColorBrandColor, L"No"}}},
        {L"Bounding",
         {{EK::Color, L"#FFFFFFFF"},
          {EK::Opacity, L"100"},
          {EK::BoundingPaddingLeft, L"0"},
          {EK::BoundingPaddingTop, L"0"},
          {EK::BoundingPaddingRight, L"0"},
          {EK::BoundingPaddingBottom, L"0"},
          {EK::ColorBrandColor, L"No"}}},
        {L"Mask", {{EK::ShapeMaskPath, L""}, {EK::MaskInvert, L"false"}, {EK::MaskOpacity, L"100"}}},
        {L"Skew", {{EK::SkewX, L"0"}, {EK::SkewY, L"0"}}},
        {L"Reflection",
         {{EK::ReflectionSize, L"Half"},
          {EK::ReflectionOpacity, L"45"},
          {EK::ReflectionDistance, L"0"},
          {EK::ReflectionFade, L"100"}}},
        {L"Feather", {{EK::FeatherAmount, L"8"}}},
        {L"TextureFlip", {{EK::TextureFlipHorizontal, L"false"}, {EK::TextureFlipVertical, L"false"}}},
        {L"FitToText",
         {{EK::FitTarget, L""},
          {EK::FitPaddingLeft, L"0"},
          {EK::FitPaddingTop, L"0"},
          {EK::FitPaddingRight, L"0"},
          {EK::FitPaddingBottom, L"0"},
          {EK::FitOffsetX, L"0"},
          {EK::FitOffsetY, L"0"},
          {EK::FitSizing, L"Both"},
          {EK::FitAnchor, L"Text"},
          {EK::FitGrowOnly, L"false"},
          {EK::FitAdjustContents, L"false"}}},
        {L"FollowTransform", {{EK::FollowTransformSource, L""}}},
        {L"Shape", {{EK::ShapeKind, L"Rectangle"}, {EK::ShapeMaskPath, L""}}},
    };
    return table;
}

// The match is exact and case-sensitive: "ImageFill" is found, "Image Fill" is not. A null result
// means that the kind is not canonical, and callers rely on that.
const EffectKindDefaults* FindKindDefaults(std::wstring_view kind)
{
    for (const EffectKindDefaults& entry : EffectDefaultsTable())
    {
        if (entry.Kind == kind)
        {
            return &entry;
        }
    }
    return nullptr;
}

// Groups the keys by how their text is parsed, so that one branch of
// NormalizeMotionTemplateEffectPropertyValue can serve many keys.
enum class ValueForm
{
    Unknown,
    Colour,
    BrandSelection,
    Number,
    Option,
    CornerSlot,
    Flag,
    Text,
};

// Both ends are allowed values.
struct NumberRange
{
    double Low;
    double High;
};

using OptionTable = std::vector<std::pair<std::wstring_view, std::wstring_view>>;

// Classifies a key and hands back what its form needs: range is written only for Number and
// options only for Option, and otherwise both keep what the caller put there. The left column of
// an option table is compared with folded text, so it must be lower case and free of spaces,
// commas, hyphens, slashes and underscores, or it can never match.
ValueForm FormOf(EK key, NumberRange& range, const OptionTable*& options)
{
    // Several inputs may share one stored value: "center" and "centre" are both stored as
    // "Normal".
    static const OptionTable strokeDirection = {{L"normal", L"Normal"},
                                                {L"center", L"Normal"},
                                                {L"centre", L"Normal"},
                                                {L"inside", L"Inside"},
                                                {L"outside", L"Outside"}};
    static const OptionTable gradientType = {{L"linear", L"Linear"}, {L"radial", L"Radial"}};
    static const OptionTable gradientWrap = {{L"clamp", L"Clamp"}, {L"mirror", L"Mirror"}, {L"repeat", L"Repeat"}};
    static const OptionTable cornerReduce = {{L"individual", L"Individual"}, {L"all", L"All"}};
    static const OptionTable sizeMode = {
        {L"stretch", L"Stretch"}, {L"original", L"Original"}, {L"fit", L"Fit"}, {L"fill", L"Fill"}};
    static const OptionTable glowPadding = {{L"none", L"None"}, {L"auto", L"Auto"}, {L"manual", L"Manual"}};
    static const OptionTable glowBlur = {{L"gaussian", L"Gaussian"}, {L"box", L"Box"}};
    static const OptionTable glowPosition = {{L"outer", L"Outer"}, {L"inner", L"Inner"}};
    // "From a Mask" folds to "fromamask" and is stored as "From Mask", which folds to "frommask"
    // and so is accepted again when read back.
    static const OptionTable shapeKind = {
        {L"rectangle", L"Rectangle"}, {L"rect", L"Rectangle"},      {L"square", L"Square"},     {L"circle", L"Circle"},
        {L"oval", L"Oval"},           {L"ellipse", L"Oval"},        {L"triangle", L"Triangle"}, {L"star", L"Star"},
        {L"frommask", L"From Mask"},  {L"fromamask", L"From Mask"}, {L"mask", L"From Mask"}};
    // Short and long spellings meet here: "dot", "dots" and "dotted" all become "Dotted", and
    // "Dash-Dot" becomes "DashDot".
    static const OptionTable strokeStyle = {
        {L"solid", L"Solid"},   {L"dash", L"Dashes"},     {L"dashes", L"Dashes"},
        {L"dashed", L"Dashes"}, {L"dot", L"Dotted"},      {L"dots", L"Dotted"},
        {L"dotted", L"Dotted"}, {L"dashdot", L"DashDot"}, {L"dashdotdot", L"DashDotDot"}};
    static const OptionTable reflectionSize = {
        {L"none", L"None"}, {L"small", L"Small"}, {L"half", L"Half"}, {L"full", L"Full"}};
    static const OptionTable fitSizing = {{L"both", L"Both"}, {L"width", L"Width"}, {L"height", L"Height"}};
    // Stored names may contain spaces because matching uses only the left column: "Top Left" folds
    // to "topleft" and maps back to itself.
    static const OptionTable fitAnchor = {
        {L"text", L"Text"},     {L"topleft", L"Top Left"},        {L"top", L"Top"},     {L"topright", L"Top Right"},
        {L"left", L"Left"},     {L"center", L"Center"},           {L"right", L"Right"}, {L"bottomleft", L"Bottom Left"},
        {L"bottom", L"Bottom"}, {L"bottomright", L"Bottom Right"}};
    // Sets the range and yields the form in one expression, so a case cannot return Number without
    // its limits.
    const auto number = [&range](double low, double high)
    {
        range = {low, high};
        return ValueForm::Number;
    };
    // The tables are static, so the pointer handed out here remains valid after FormOf returns.
    const auto option = [&options](const OptionTable& table)
    {
        options = &table;
        return ValueForm::Option;
    };
    switch (key)
    {
    case EK::Color:
    case EK::GradientStartColor:
    case EK::GradientEndColor:
        return ValueForm::Colour;
    case EK::ColorBrandColor:
    case EK::GradientStartColorBrandColor:
    case EK::GradientEndColorBrandColor:
        return ValueForm::BrandSelection;
    case EK::Opacity:
    case EK::StrokeThicknessLeft:
    case EK::StrokeOffset:
    case EK::GlowIntensity:
    case EK::GlowThreshold:
    case EK::MaskOpacity:
    case EK::StrokeTrimStart:
    case EK::StrokeTrimEnd:
    case EK::ReflectionOpacity:
    case EK::ReflectionFade:
        // StrokeOffset shares this range, so a negative offset such as -1 is refused.
        return number(0, 100);
    case EK::GradientAngle:
    case EK::ShadowAngle:
    case EK::StrokeTrimOffset:
        // Values are limited but not wrapped into one turn, so 725 stays 725.
        return number(-360000, 360000);
    case EK::GradientStartPosition:
    case EK::GradientEndPosition:
    case EK::GradientOffset:
        return number(-1024, 1024);
    case EK::ImageFillScaleX:
    case EK::ImageFillScaleY:
        // The lower limit lies above zero, so an image scale of 0 or a negative one is refused.
        return number(0.01, 64);
    case EK::StrokeSpacing:
        return number(0, 64);
    case EK::SkewX:
    case EK::SkewY:
        // Stops short of 90 on either side, the angle at which the tangent of a skew has no finite
        // value.
        return number(-89, 89);
    case EK::FeatherAmount:
        return number(0, 512);
    case EK::FitOffsetX:
    case EK::FitOffsetY:
    case EK::ReflectionDistance:
        // Offsets may be negative, unlike the paddings and sizes below, which share the upper
        // limit but start at 0.
        return number(-16384, 16384);
    case EK::CropLeft:
    case EK::CropTop:
    case EK::CropRight:
    case EK::CropBottom:
    case EK::CornerAmount:
    case EK::Corner1Amount:
    case EK::Corner2Amount:
    case EK::Corner3Amount:
    case EK::Corner4Amount:
    case EK::ShadowDistance:
    case EK::ShadowBlur:
    case EK::ShadowSpread:
    case EK::GlowSize:
    case EK::GlowPaddingAmount:
    case EK::BoundingPaddingLeft:
    case EK::BoundingPaddingTop:
    case EK::BoundingPaddingRight:
    case EK::BoundingPaddingBottom:
    case EK::FitPaddingLeft:
    case EK::FitPaddingTop:
    case EK::FitPaddingRight:
    case EK::FitPaddingBottom:
        return number(0, 16384);
    case EK::StrokeDirection:
        return option(strokeDirection);
    case EK::GradientType:
        return option(gradientType);
    case EK::GradientWrap:
        return option(gradientWrap);
    case EK::CornerReduceMode:
        return option(cornerReduce);
    case EK::ImageFillSizeMode:
        return option(sizeMode);
    case EK::GlowPadding:
        return option(glowPadding);
    case EK::GlowBlurType:
        return option(glowBlur);
    case EK::GlowPosition:
        return option(glowPosition);
    case EK::ShapeKind:
        return option(shapeKind);
    case EK::StrokeStyle:
        return option(strokeStyle);
    case EK::ReflectionSize:
        return option(reflectionSize);
    case EK::FitSizing:
        return option(fitSizing);
    case EK::FitAnchor:
        return option(fitAnchor);
    case EK::CornerSlot:
        // Has its own form because a bare number such as "2" is accepted as well as a name.
        return ValueForm::CornerSlot;
    case EK::ImageFillWrapX:
    case EK::ImageFillWrapY:
    case EK::GlowIgnoreSourceBorder:
    case EK::MaskInvert:
    case EK::TextureFlipHorizontal:
    case EK::TextureFlipVertical:
    case EK::FitGrowOnly:
    case EK::FitAdjustContents:
        return ValueForm::Flag;
    case EK::FitTarget:
    case EK::FollowTransformSource:
    case EK::ShapeMaskPath:
        return ValueForm::Text;
    default:
        // EK::None and any key without a case end here and are refused as values, so a new key
        // needs a case above as well as a row in the name table.
        return ValueForm::Unknown;
    }
}

// The reason is the middle of a sentence and carries no full stop: Opacity with "requires a
// numeric value" reads "Motion template effect property Opacity requires a numeric value."
MotionResult ValueFailure(EK key, std::wstring_view reason)
{
    return MotionFailure(MotionErrorCode::InvalidArgument, L"Motion template effect property " +
                                                               EffectPropertyKeyName(key) + L" " +
                                                               std::wstring(reason) + L".");
}

// Empty text counts as not numeric, so callers need no separate test for it.
bool AllDigits(std::wstring_view text)
{
    if (text.empty())
    {
        return false;
    }
    for (const wchar_t c : text)
    {
        if (!Core::Text::IsAsciiDigit(c))
        {
            return false;
        }
    }
    return true;
}

// Turns "2" into "Corner2". The upper limit of 4 is given to the parser, while 0 is ruled out
// here, because there are four corner amounts counted from 1.
std::optional<std::wstring> CornerSlotName(std::wstring_view digits)
{
    const std::optional<std::uint64_t> n = Core::Text::ParseBoundedDecimal(digits, 4);
    if (!AllDigits(digits) || !n || *n < 1)
    {
        return std::nullopt;
    }
    return L"Corner" + std::to_wstring(*n);
}

// The enclosing layer of a node: from its ParentId upward, at most as many steps as
// the document has nodes, until an empty id, an unknown id or a Layer node.
std::wstring EnclosingLayer(const MotionTemplateDocumentSnapshot& document,
                            const MotionTemplateDocumentNodeRecord& node)
{
    // Starts at the parent, so a node is never taken for its own layer. For an element in a group
    // in a layer, the first step finds the group and moves on to its parent, the second finds the
    // layer and stops with its id.
    std::wstring id = node.ParentId;
    // The step limit ends the walk even when ParentId links form a loop.
    for (std::size_t step = 0; step < document.Nodes.size() && !id.empty(); ++step)
    {
        const MotionTemplateDocumentNodeRecord* parent = FindDocumentNode(document, id);
        if (parent == nullptr || parent->Kind == MotionTemplateDocumentNodeKind::Layer)
        {
            break;
        }
        id = parent->ParentId;
    }
    return id;
}

// Gives the failure a message key, where ValueFailure composes the message text itself.
MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

} // namespace

// Trims the kind and turns blank text into "Effect". That word has no entry in the defaults table,
// so such a kind has no default properties and is not canonical.
std::wstring NormalizeEffectKind(std::wstring_view kind)
{
    std::wstring trimmed = TrimWhitespace(kind);
    return trimmed.empty() ? std::wstring(L"Effect") : trimmed;
}

// Maps the four spaced names to the compact spelling used by the tables and comparisons. Case is
// kept, so "image fill" passes through unchanged and then matches no table entry. A new kind with
// a spaced name needs a line here and its counterpart in DisplayNameOfNormalized.
std::wstring NormalizeEffectKindForDefaults(std::wstring_view kind)
{
    std::wstring normalized = NormalizeEffectKind(kind);
    if (normalized == L"Image Fill")
    {
        return L"ImageFill";
    }
    if (normalized == L"Fit To Text")
    {
        return L"FitToText";
    }
    if (normalized == L"Follow Transform")
    {
        return L"FollowTransform";
    }
    if (normalized == L"Texture Flip")
    {
        return L"TextureFlip";
    }
    return normalized;
}

// Expects the compact spelling; nothing is trimmed or converted here.
bool IsCanonicalEffectKind(std::wstring_view kind)
{
    return FindKindDefaults(kind) != nullptr;
}

// Answers for the kind alone and does not look at a node; MotionTemplateNodeAlreadyHasEffectKind
// tells whether one is present. The canonical kinds outside this list are Fill, Crop, Shadow,
// Glow, Bounding and Skew.
bool MotionTemplateEffectKindHasSingleInstancePerNode(std::wstring_view kind)
{
    return kind == L"ImageFill" || kind == L"Stroke" || kind == L"Gradient" || kind == L"Corner" || kind == L"Mask" ||
           kind == L"Reflection" || kind == L"Feather" || kind == L"TextureFlip" || kind == L"FitToText" ||
           kind == L"FollowTransform" || kind == L"Shape";
}

// These four are accepted on layers and groups, and on elements of every kind too.
bool MotionTemplateEffectKindIsContainerPostEffect(std::wstring_view kind)
{
    return kind == L"Crop" || kind == L"Shadow" || kind == L"Glow" || kind == L"Bounding";
}

// Lists "ImageFill" in both spellings because the argument is compared as given, without
// normalising.
bool IsPresetAppearanceEffect(std::wstring_view kind)
{
    return kind == L"Fill" || kind == L"Glow" || kind == L"Stroke" || kind == L"Shadow" || kind == L"Corner" ||
           kind == L"Gradient" || kind == L"ImageFill" || kind == L"Image Fill";
}

// Decides in order of node kind: layers and groups take a short list, other nodes that are not
// elements take nothing, and elements are judged by their element kind. The effect kind must come
// in compact spelling, or the first test refuses it.
bool MotionTemplateEffectKindIsAllowedForNode(std::wstring_view kind, const MotionTemplateDocumentNodeRecord& node)
{
    if (!IsCanonicalEffectKind(kind))
    {
        return false;
    }
    if (node.Kind == MotionTemplateDocumentNodeKind::Layer || node.Kind == MotionTemplateDocumentNodeKind::Group)
    {
        return kind == L"FollowTransform" || MotionTemplateEffectKindIsContainerPostEffect(kind);
    }
    if (node.Kind != MotionTemplateDocumentNodeKind::Element)
    {
        return false;
    }
    // These kinds do not depend on what the element shows, so they are settled before its element
    // kind is examined.
    if (MotionTemplateEffectKindIsContainerPostEffect(kind) || kind == L"FollowTransform" || kind == L"Mask" ||
        kind == L"Skew" || kind == L"Reflection" || kind == L"Feather" || kind == L"TextureFlip")
    {
        return true;
    }
    // The element kind is normalised once here because the tests below compare it with fixed names
    // such as "Empty" and "Rectangle".
    const std::wstring elementKind = NormalizeMotionTemplateElementKind(node.ElementKind);
    const bool shape = MotionTemplateElementKindIsShapeLike(elementKind);
    const bool text = MotionTemplateElementKindIsTextLike(elementKind);
    const bool image = MotionTemplateElementKindIsImageLike(elementKind);
    const bool qr = MotionTemplateElementKindIsQrCode(elementKind);
    const bool empty = elementKind == L"Empty";
    // An image element takes ImageFill but no Fill unless it also falls into one of the groups
    // named here.
    if (kind == L"Fill")
    {
        return shape || text || qr || empty;
    }
    if (kind == L"Gradient" || kind == L"FitToText")
    {
        return shape;
    }
    if (kind == L"Stroke")
    {
        return shape || text || image || qr || empty;
    }
    if (kind == L"ImageFill" || kind == L"Shape")
    {
        return shape || image;
    }
    // Names Rectangle and Square instead of using the shape test, so being shape-like is not
    // enough to take a Corner effect.
    if (kind == L"Corner")
    {
        return elementKind == L"Rectangle" || elementKind == L"Square" || image || qr || empty;
    }
    // Every kind in the defaults table is handled above, so a newly added one is refused on
    // elements until it gets a rule here.
    return false;
}

// Only the stored kinds are normalised, not the argument: a stored "Image Fill" matches
// "ImageFill", but asking for "Image Fill" finds nothing. Disabled effects count as well.
bool MotionTemplateNodeAlreadyHasEffectKind(const std::vector<MotionTemplateDocumentEffectRecord>& effects,
                                            const MotionTemplateDocumentNodeRecord& node, std::wstring_view kind)
{
    for (const MotionTemplateDocumentEffectRecord& effect : effects)
    {
        if (effect.NodeId == node.Id && NormalizeEffectKindForDefaults(effect.Kind) == kind)
        {
            return true;
        }
    }
    return false;
}

namespace
{
// Reverses the spelling change of NormalizeEffectKindForDefaults, and both must list the same four
// kinds. Other text is returned unchanged, so an unlisted kind shows under its own name.
std::wstring DisplayNameOfNormalized(std::wstring kind)
{
    if (kind == L"ImageFill")
    {
        return L"Image Fill";
    }
    if (kind == L"FitToText")
    {
        return L"Fit To Text";
    }
    if (kind == L"FollowTransform")
    {
        return L"Follow Transform";
    }
    if (kind == L"TextureFlip")
    {
        return L"Texture Flip";
    }
    return kind;
}
} // namespace

// Accepts either spelling: "FitToText" and " Fit To Text " both give "Fit To Text", and blank text
// gives "Effect".
std::wstring EffectDisplayName(std::wstring_view kind)
{
    return DisplayNameOfNormalized(NormalizeEffectKindForDefaults(NormalizeEffectKind(kind)));
}

// NormalizeEffectKindForDefaults already trims and handles blank text, so no separate
// NormalizeEffectKind step is needed.
std::wstring ReferenceEffectDisplayName(std::wstring_view kind)
{
    return DisplayNameOfNormalized(NormalizeEffectKindForDefaults(kind));
}

// MotionTemplateEffectPropertyIsAllowedForEffectKind compares against the fallback text "Unknown",
// so changing it here means changing it there.
std::wstring EffectPropertyKeyName(MotionTemplateEffectPropertyKey key)
{
    for (const EffectKeyRow& row : kMotionTemplateEffectPropertyKeys)
    {
        if (row.Key == key)
        {
            return std::wstring(row.Name);
        }
    }
    return L"Unknown";
}

// Surrounding white space and ASCII case are ignored. A name without a row gives EK::None instead
// of a failure, so callers have to test for it.
MotionTemplateEffectPropertyKey EffectPropertyKeyFromName(std::wstring_view name)
{
    const std::wstring trimmed = TrimWhitespace(name);
    for (const EffectKeyRow& row : kMotionTemplateEffectPropertyKeys)
    {
        if (Core::Text::EqualsIgnoringAsciiCase(trimmed, row.Name))
        {
            return row.Key;
        }
    }
    return EK::None;
}

// A kind permits exactly the keys that have a default in its table entry, so adding a default also
// makes the property legal. The kind must be in compact spelling.
bool MotionTemplateEffectPropertyIsAllowedForEffectKind(std::wstring_view kind, MotionTemplateEffectPropertyKey key)
{
    const EK target = MotionTemplateEffectBrandColorTarget(key);
    // A brand key is judged by the colour property it belongs to, so it is permitted wherever that
    // colour is.
    const EK looked = target != EK::None ? target : key;
    if (EffectPropertyKeyName(looked) == L"Unknown")
    {
        return false;
    }
    const EffectKindDefaults* defaults = FindKindDefaults(kind);
    if (defaults == nullptr)
    {
        return false;
    }
    for (const EffectDefault& property : defaults->Properties)
    {
        if (property.Key == looked)
        {
            return true;
        }
    }
    return false;
}

// Builds the starting properties for a new effect in table order. Without a node both
// node-dependent colours are opaque white; with one they come from its Fill and Stroke, or from
// the defaults for its element kind. An unknown kind gives an empty list, not an error.
std::vector<MotionTemplateEffectPropertyRecord> DefaultEffectProperties(std::wstring_view kindText,
                                                                        const MotionTemplateDocumentNodeRecord* node)
{
    const std::wstring kind = NormalizeEffectKindForDefaults(kindText);
    std::wstring fill = L"#FFFFFFFF";
    std::wstring stroke = L"#FFFFFFFF";
    if (node != nullptr)
    {
        fill = ElementTextOr(*node, MotionTemplateElementPropertyKey::Fill,
                             MotionTemplateDefaultElementFillColor(node->ElementKind));
        stroke = ElementTextOr(*node, MotionTemplateElementPropertyKey::Stroke,
                               MotionTemplateDefaultElementStrokeColor(node->ElementKind));
    }
    std::vector<MotionTemplateEffectPropertyRecord> properties;
    const EffectKindDefaults* defaults = FindKindDefaults(kind);
    if (defaults == nullptr)
    {
        return properties;
    }
    for (const EffectDefault& property : defaults->Properties)
    {
        std::wstring text(property.Text);
        // Replaces the marks with real colours. The fill colour is used by Fill and also as the
        // start colour of Gradient, so a new gradient begins in the node's own colour.
        if (property.Text == kFillColorDefault)
        {
            text = fill;
        }
        else if (property.Text == kStrokeColorDefault)
        {
            text = stroke;
        }
        UpsertEffectProperty(properties, {property.Key, std::move(text)});
    }
    return properties;
}

// Keeps a key from being added twice: an existing record keeps its place and gets new text,
// otherwise the record goes to the end. If the list already holds duplicates, only the first
// changes, which is also the one EffectTextOr reads.
void UpsertEffectProperty(std::vector<MotionTemplateEffectPropertyRecord>& properties,
                          MotionTemplateEffectPropertyRecord record)
{
    for (MotionTemplateEffectPropertyRecord& property : properties)
    {
        if (property.Key == record.Key)
        {
            property.Text = std::move(record.Text);
            return;
        }
    }
    properties.push_back(std::move(record));
}

// The first record with the key decides, and blank text there counts as unset. Text that is not
// blank comes back untrimmed, so callers that need an id or an amount trim it themselves.
std::wstring EffectTextOr(const std::vector<MotionTemplateEffectPropertyRecord>& properties,
                          MotionTemplateEffectPropertyKey key, const std::wstring& fallback)
{
    for (const MotionTemplateEffectPropertyRecord& property : properties)
    {
        if (property.Key == key)
        {
            return IsBlank(property.Text) ? fallback : property.Text;
        }
    }
    return fallback;
}

// Missing, blank and unrecognised text all read as false, without an error. Strict checking takes
// place when a value is normalised for storage.
bool EffectBoolOr(const std::vector<MotionTemplateEffectPropertyRecord>& properties,
                  MotionTemplateEffectPropertyKey key)
{
    const std::wstring folded = TrimLower(EffectTextOr(properties, key, L"false"));
    return folded == L"true" || folded == L"1" || folded == L"yes" || folded == L"on";
}

bool IsBlank(std::wstring_view text)
{
    return Core::Text::TrimNameWhiteSpace(text).empty();
}

// Trims, drops one leading "#" and upper-cases: " #ff00aa " becomes "FF00AA". Length and digits
// are not checked here; MotionTemplateColorAlphaByte does that.
std::wstring NormalizeMotionTemplateColorPayload(std::wstring_view text)
{
    std::wstring_view payload = Core::Text::TrimNameWhiteSpace(text);
    // Only one "#" is removed, so "##FF00AA" keeps the second one and later fails the hex digit
    // test.
    if (!payload.empty() && payload.front() == L'#')
    {
        payload.remove_prefix(1);
    }
    return Core::Text::AsciiUppered(payload);
}

// Returns the alpha of a colour, or nothing if the text is not a colour, which lets the value
// check use it as a validity test. "#80FF0000" gives 8 * 16 + 0 = 128.
std::optional<std::uint8_t> MotionTemplateColorAlphaByte(std::wstring_view text)
{
    const std::wstring payload = NormalizeMotionTemplateColorPayload(text);
    if (payload.size() != 6 && payload.size() != 8)
    {
        return std::nullopt;
    }
    for (const wchar_t c : payload)
    {
        if (!Core::Text::IsAsciiHexDigit(c))
        {
            return std::nullopt;
        }
    }
    // Six digits carry no alpha and count as fully opaque.
    if (payload.size() == 6)
    {
        return static_cast<std::uint8_t>(255);
    }
    // The loop above has shown every character to be an ASCII hex digit, so narrowing to char
    // loses nothing. Alpha is the first pair, as in #AARRGGBB.
    const auto high = Core::Text::HexDigitValue(static_cast<char>(payload[0]));
    const auto low = Core::Text::HexDigitValue(static_cast<char>(payload[1]));
    return static_cast<std::uint8_t>(high * 16 + low);
}

// Reduces a typed option to the form used in the option tables: "Top-Left", "top left" and
// "TOP_LEFT" all become "topleft".
std::wstring NormalizeMotionTemplateDesignerOption(std::wstring_view text)
{
    std::wstring folded;
    for (const wchar_t c : TrimLower(text))
    {
        // Trimming reaches only the ends, so separators inside the text are dropped here.
        if (c != L' ' && c != L',' && c != L'-' && c != L'/' && c != L'\\' && c != L'_')
        {
            folded.push_back(c);
        }
    }
    return folded;
}

// Accepts "Corner 3", "corner3" or "3". Everything else, including blank text, selects the first
// corner, so this never reports a bad slot.
MotionTemplateEffectPropertyKey CornerAmountKeyForSlot(std::wstring_view slot)
{
    const std::wstring form = NormalizeMotionTemplateDesignerOption(slot);
    if (form == L"corner2" || form == L"2")
    {
        return EK::Corner2Amount;
    }
    if (form == L"corner3" || form == L"3")
    {
        return EK::Corner3Amount;
    }
    if (form == L"corner4" || form == L"4")
    {
        return EK::Corner4Amount;
    }
    return EK::Corner1Amount;
}

// Brings typed text to the form kept in records. The output is assigned only on success, so after
// a refusal it still holds what the caller had in it. Whether the key suits the effect kind is not
// tested here; MotionTemplateEffectPropertyIsAllowedForEffectKind answers that.
MotionResult NormalizeMotionTemplateEffectPropertyValue(MotionTemplateEffectPropertyKey key, std::wstring_view value,
                                                        std::wstring& normalized)
{
    NumberRange range{};
    const OptionTable* options = nullptr;
    switch (FormOf(key, range, options))
    {
    case ValueForm::BrandSelection:
    {
        // The selection is stored exactly as given, with no trimming or case change.
        const std::wstring selection(value);
        if (!MotionTemplateBrandColorSelectionIsValid(selection))
        {
            return Refusal(L"native.4eb3749f283ecb72");
        }
        normalized = selection;
        return OkMotionResult();
    }
    case ValueForm::Colour:
    {
        if (!MotionTemplateColorAlphaByte(value))
        {
            return ValueFailure(key, L"requires #RRGGBB or #AARRGGBB colour text");
        }
        // Stored colours have eight digits with alpha first: "#12ab34" becomes "#FF12AB34", while
        // "80ff0000" becomes "#80FF0000".
        const std::wstring payload = NormalizeMotionTemplateColorPayload(value);
        normalized = payload.size() == 6 ? L"#FF" + payload : L"#" + payload;
        return OkMotionResult();
    }
    case ValueForm::Number:
    {
        // Blank text is caught before parsing so that it gets its own message.
        if (TrimWhitespace(value).empty())
        {
            return ValueFailure(key, L"requires a numeric value");
        }
        const std::optional<double> number = ParseWholeFiniteNumber(value);
        if (!number)
        {
            return ValueFailure(key, L"requires a finite numeric value");
        }
        // The limits themselves pass: for Opacity, 0 and 100 are accepted and 100.5 is refused.
        // Values are refused, not clamped.
        if (*number < range.Low || *number > range.High)
        {
            return ValueFailure(key, L"must be between " + MotionTemplateInvariantNumber(range.Low) + L" and " +
                                         MotionTemplateInvariantNumber(range.High));
        }
        // The text is written anew from the parsed number, so the spelling typed by the user is
        // not kept.
        normalized = MotionTemplateInvariantNumber(*number);
        return OkMotionResult();
    }
    case ValueForm::Option:
    {
        const std::wstring form = NormalizeMotionTemplateDesignerOption(value);
        // FormOf sets the table pointer for every key with this form, so it is not null here.
        for (const auto& [input, stored] : *options)
        {
            if (form == input)
            {
                normalized = std::wstring(stored);
                return OkMotionResult();
            }
        }
        return ValueFailure(key, L"contains an unsupported option");
    }
    case ValueForm::CornerSlot:
    {
        const std::wstring form = NormalizeMotionTemplateDesignerOption(value);
        std::optional<std::wstring> slot;
        // 6 is the length of "corner", and at least one digit has to follow. "Corner 2" folds to
        // "corner2", leaving "2"; a bare "2" takes the branch below. Both are stored as "Corner2".
        if (form.size() > 6 && form.starts_with(L"corner") && AllDigits(std::wstring_view(form).substr(6)))
        {
            slot = CornerSlotName(std::wstring_view(form).substr(6));
        }
        else if (AllDigits(form))
        {
            slot = CornerSlotName(form);
        }
        if (!slot)
        {
            return ValueFailure(key, L"requires a supported Corner slot");
        }
        normalized = *slot;
        return OkMotionResult();
    }
    case ValueForm::Flag:
    {
        const std::optional<bool> flag = ParseElementPropertyBool(value);
        if (!flag)
        {
            return ValueFailure(key, L"requires a boolean value");
        }
        normalized = *flag ? L"true" : L"false";
        return OkMotionResult();
    }
    case ValueForm::Text:
        // Empty text is accepted and means that no node or path is chosen. Whether an id names a
        // fitting node is decided in ValidateMotionTemplateEffectReferences, which has the
        // document at hand.
        normalized = TrimWhitespace(value);
        return OkMotionResult();
    case ValueForm::Unknown:
    default:
        return ValueFailure(key, L"is outside the native MT1 property catalog");
    }
}

// Fills in missing corner amounts from the shared CornerAmount, or from 0 if that is unset. With
// CornerAmount 12 and only Corner2Amount 4 present, corners 1, 3 and 4 get 12 and corner 2 keeps
// 4.
void EnsureCornerSlotAmountProperties(std::vector<MotionTemplateEffectPropertyRecord>& properties)
{
    const std::wstring common = TrimWhitespace(EffectTextOr(properties, EK::CornerAmount, L"0"));
    for (const EK key : {EK::Corner1Amount, EK::Corner2Amount, EK::Corner3Amount, EK::Corner4Amount})
    {
        bool present = false;
        for (const MotionTemplateEffectPropertyRecord& property : properties)
        {
            // Presence is tested by key, not through EffectTextOr, so a record with blank text
            // counts as present and is left alone.
            present = present || property.Key == key;
        }
        if (!present)
        {
            properties.push_back({key, common});
        }
    }
}

// Keeps the shared amount and the four corner amounts in step after an edit. For a change of slot
// or mode the new setting is read from the list, so it must be stored there before the call; value
// is used only when CornerAmount was edited. That branch writes the corner amounts and leaves
// CornerAmount itself to the caller.
void SynchronizeCornerPropertiesByReduceMode(std::vector<MotionTemplateEffectPropertyRecord>& properties,
                                             MotionTemplateEffectPropertyKey editedKey, std::wstring_view value)
{
    // Comes first so that the branches below find a record for each of the four corners.
    EnsureCornerSlotAmountProperties(properties);
    const bool individual =
        NormalizeMotionTemplateDesignerOption(EffectTextOr(properties, EK::CornerReduceMode, L"All")) == L"individual";
    // Individual mode needs a selected corner, so a missing or blank slot becomes the first one.
    if (individual && EffectTextOr(properties, EK::CornerSlot, L"").empty())
    {
        UpsertEffectProperty(properties, {EK::CornerSlot, L"Corner1"});
    }
    if (editedKey == EK::CornerSlot || editedKey == EK::CornerReduceMode)
    {
        const std::wstring common = EffectTextOr(properties, EK::CornerAmount, L"0");
        if (individual)
        {
            // CornerAmount mirrors the selected corner in individual mode: with slot Corner3 and
            // Corner3Amount 8 it becomes 8, so a later edit of the shared amount starts from that
            // corner's value.
            const EK slotKey = CornerAmountKeyForSlot(EffectTextOr(properties, EK::CornerSlot, L"Corner1"));
            UpsertEffectProperty(properties, {EK::CornerAmount, EffectTextOr(properties, slotKey, common)});
        }
        else
        {
            // Leaves the shared amount as it is, or creates it as 0 if it was unset. The four
            // corners keep their amounts until CornerAmount itself is edited.
            UpsertEffectProperty(properties, {EK::CornerAmount, common});
        }
    }
    else if (editedKey == EK::CornerAmount)
    {
        const std::wstring amount = TrimWhitespace(value);
        // In individual mode an edit reaches only the selected corner; otherwise all four take the
        // new amount.
        if (individual)
        {
            UpsertEffectProperty(
                properties, {CornerAmountKeyForSlot(EffectTextOr(properties, EK::CornerSlot, L"Corner1")), amount});
        }
        else
        {
            for (const EK key : {EK::Corner1Amount, EK::Corner2Amount, EK::Corner3Amount, EK::Corner4Amount})
            {
                UpsertEffectProperty(properties, {key, amount});
            }
        }
    }
}

// Checks the links that FitToText and FollowTransform hold to other nodes; other kinds pass. The
// effect may be an edited copy of one in the document, so stored records with its Id are skipped
// in favour of the record passed in.
MotionResult ValidateMotionTemplateEffectReferences(const MotionTemplateDocumentSnapshot& document,
                                                    const MotionTemplateDocumentEffectRecord& effect,
                                                    const MotionTemplateDocumentNodeRecord& owner)
{
    const std::wstring kind = NormalizeEffectKindForDefaults(effect.Kind);
    if (kind == L"FitToText")
    {
        const std::wstring targetId = TrimWhitespace(EffectTextOr(effect.Properties, EK::FitTarget, L""));
        // An unset target is valid, since that is how a new FitToText effect starts.
        if (targetId.empty())
        {
            return OkMotionResult();
        }
        const MotionTemplateDocumentNodeRecord* target = FindDocumentNode(document, targetId);
        // The target must exist, differ from the owner and be a text-like element, even while the
        // effect is disabled.
        if (target == nullptr || target->Id == owner.Id || target->Kind != MotionTemplateDocumentNodeKind::Element ||
            !MotionTemplateElementKindIsTextLike(target->ElementKind))
        {
            return Refusal(L"native.8fa5f212960b76bf");
        }
        // The layer rules below concern only enabled effects that also adjust contents, so a
        // disabled one may break them until it is switched on.
        if (!effect.Enabled || !EffectBoolOr(effect.Properties, EK::FitAdjustContents))
        {
            return OkMotionResult();
        }
        // Owner and target must lie in the same layer, and an owner outside any layer is refused.
        const std::wstring layer = EnclosingLayer(document, owner);
        if (layer.empty() || EnclosingLayer(document, *target) != layer)
        {
            return Refusal(L"native.55ab45e977454cd4");
        }
        // Allows one enabled, content-adjusting FitToText per layer. Effects whose node cannot be
        // found are passed over, as they belong to no layer.
        for (const MotionTemplateDocumentEffectRecord& other : document.Effects)
        {
            if (other.Id == effect.Id || !other.Enabled || NormalizeEffectKindForDefaults(other.Kind) != L"FitToText" ||
                !EffectBoolOr(other.Properties, EK::FitAdjustContents))
            {
                continue;
            }
            const MotionTemplateDocumentNodeRecord* otherOwner = FindDocumentNode(document, other.NodeId);
            if (otherOwner != nullptr && EnclosingLayer(document, *otherOwner) == layer)
            {
                return Refusal(L"native.50479cb8810693ed");
            }
        }
        return OkMotionResult();
    }
    if (kind == L"FollowTransform")
    {
        const std::wstring sourceId = TrimWhitespace(EffectTextOr(effect.Properties, EK::FollowTransformSource, L""));
        if (sourceId.empty())
        {
            return OkMotionResult();
        }
        const MotionTemplateDocumentNodeRecord* source = FindDocumentNode(document, sourceId);
        // A source inside the owner's own subtree is refused along with a missing source and the
        // owner itself, because the owner would then follow something placed beneath it.
        if (source == nullptr || source->Id == owner.Id || DesignerNodeIsDescendantOf(document, *source, owner.Id))
        {
            return Refusal(L"native.147c6b5b5bab6ffa");
        }
        // Walks from source to source to see whether the chain returns to the owner. If A is to
        // follow B, B follows C and C follows A, the walk visits B and C, reaches A and refuses.
        std::set<std::wstring> visited;
        std::wstring current = sourceId;
        while (!current.empty())
        {
            // Catches a loop that leaves out the owner, such as B and C following each other.
            // Without it the walk would never end.
            if (!visited.insert(current).second)
            {
                return Refusal(L"native.MotionSession.d62152c991fe");
            }
            if (current == owner.Id)
            {
                return Refusal(L"native.aac3bc8f23c0d7f4");
            }
            const MotionTemplateDocumentEffectRecord* follow = nullptr;
            // The record passed in takes the place of its stored copy, so an edit is judged by its
            // new source.
            if (effect.NodeId == current && effect.Enabled && kind == L"FollowTransform")
            {
                follow = &effect;
            }
            else
            {
                // The first enabled FollowTransform on the node decides where the chain goes next;
                // disabled ones do not extend it.
                for (const MotionTemplateDocumentEffectRecord& other : document.Effects)
                {
                    if (other.Id != effect.Id && other.Enabled && other.NodeId == current &&
                        NormalizeEffectKindForDefaults(other.Kind) == L"FollowTransform")
                    {
                        follow = &other;
                        break;
                    }
                }
            }
            // This node follows nothing, so the chain ends without reaching the owner.
            if (follow == nullptr)
            {
                return OkMotionResult();
            }
            // A blank source ends the loop and counts as valid, as it does for the effect being
            // checked.
            current = TrimWhitespace(EffectTextOr(follow->Properties, EK::FollowTransformSource, L""));
        }
        return OkMotionResult();
    }
    return OkMotionResult();
}

// Carries a change of an element's fill or stroke over to the matching effect, so both show the
// same colour. It updates one existing effect and never creates one.
void SynchronizeBaseEffectFromElementProperty(std::vector<MotionTemplateDocumentEffectRecord>& effects,
                                              const MotionTemplateDocumentNodeRecord& node,
                                              const MotionTemplateElementPropertyRecord& property)
{
    using Key = MotionTemplateElementPropertyKey;
    std::wstring_view kind;
    EK target = EK::None;
    switch (property.Key)
    {
    case Key::Fill:
        kind = L"Fill";
        target = EK::Color;
        break;
    case Key::FillBrandColor:
        kind = L"Fill";
        target = EK::ColorBrandColor;
        break;
    case Key::Stroke:
        kind = L"Stroke";
        target = EK::Color;
        break;
    case Key::StrokeBrandColor:
        kind = L"Stroke";
        target = EK::ColorBrandColor;
        break;
    // Other element properties have no counterpart in an effect and change nothing.
    default:
        return;
    }
    MotionTemplateDocumentEffectRecord* chosen = nullptr;
    for (MotionTemplateDocumentEffectRecord& effect : effects)
    {
        // The effect with the lowest Order wins, and on a tie the one earlier in the list, because
        // the comparison is strict. This matters for Fill, which a node may carry more than once.
        if (effect.NodeId == node.Id && effect.Kind == kind && (chosen == nullptr || effect.Order < chosen->Order))
        {
            chosen = &effect;
        }
    }
    if (chosen == nullptr)
    {
        return;
    }
    std::wstring text;
    // Effect properties hold only text, so numbers and booleans are converted first. The text is
    // not checked against the rules for effect values here.
    if (property.ValueKind == kMotionElementValueNumber)
    {
        text = MotionTemplateInvariantNumber(property.Number);
    }
    else if (property.ValueKind == kMotionElementValueBoolean)
    {
        text = property.Boolean ? L"true" : L"false";
    }
    else
    {
        text = property.Text;
    }
    // Adds the property if the effect lacks it, so an effect stored without a colour gains one.
    UpsertEffectProperty(chosen->Properties, {target, std::move(text)});
}

} // namespace Orvex::Native::Motion
