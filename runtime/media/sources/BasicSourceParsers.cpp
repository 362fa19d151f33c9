/*
 * Converts between the flat key and value settings of a source and the typed settings structure of
 * that source. The Parse functions start from a default-constructed structure and overwrite its
 * fields from the settings, so the initial field values serve as the fallbacks. They return no
 * error: a word or number outside an accepted set leaves the field alone and clears a matching
 * Recognized flag, and a bad gradient stop list clears stopsWellFormed, so a caller has to look at
 * those flags. The Defaults functions build the opposite direction, a settings list under the keys
 * the parsers read. Dynamic text and dynamic media image share one box parser, which turns an
 * aspect ratio into whole pixel dimensions.
 */
#include "runtime/media/sources/BasicSourceParsers.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/media/sources/BasicSourceValidation.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace Orvex::Native::Media::Sources
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;

namespace
{

// One accepted spelling of an option with the integer code it stands for. Several entries may
// carry the same code, which is how aliases such as "center" and "centre" are expressed.
struct Word
{
    // Must be written in lower case without outer spaces, because Lookup compares it with text
    // already passed through TrimLower; an entry such as "Left" could never match.
    std::wstring_view text;
    std::int32_t value;
};

// Normalizes the text once and scans the list in order, so the first equal entry wins. The whole
// text has to match: " Center " finds "center", while "center top" yields nullopt.
std::optional<std::int32_t> Lookup(std::wstring_view text, std::initializer_list<Word> words)
{
    const std::wstring lowered = TrimLower(text);
    for (const Word& word : words)
    {
        if (lowered == word.text)
        {
            return word.value;
        }
    }
    return std::nullopt;
}

// An option read as text: an empty text keeps the default; an unknown word clears the flag.
template <typename Field>
void ReadOption(const ProviderSettings& settings, std::wstring_view key, std::initializer_list<Word> words,
                Field& value, bool& recognized)
{
    // The empty fallback makes an absent setting look the same as an empty one; both leave before
    // the flag is touched, so value and flag keep what the structure was initialized with.
    const std::wstring text = StringSetting(settings, key, {});
    if (text.empty())
    {
        return;
    }
    const std::optional<std::int32_t> found = Lookup(text, words);
    // Assigned in both directions, so a known word also sets the flag to true. For an unknown word
    // the field keeps its earlier value and the flag is the only trace of the bad input.
    recognized = found.has_value();
    if (found)
    {
        // The code is cast straight to the field's type, so for an enum field the codes in the
        // word list must agree with the enumerator values.
        value = static_cast<Field>(*found);
    }
}

// An option read as an integer, taken only within [minimum, maximum].
void ReadRangedOption(const ProviderSettings& settings, std::wstring_view key, std::int64_t minimum,
                      std::int64_t maximum, std::int32_t& value, bool& recognized)
{
    // The current value doubles as the fallback, so an absent key is tested against the range like
    // any other number; the initial value therefore has to lie inside the range for the flag to
    // come out true.
    const std::int64_t read = IntSetting(settings, key, value);
    recognized = read >= minimum && read <= maximum;
    if (recognized)
    {
        // Narrowing only after the test on the 64-bit value keeps large numbers from wrapping into
        // range: 4294967297 would become 1 as a 32-bit integer, but here it is compared in full
        // and rejected.
        value = static_cast<std::int32_t>(read);
    }
}

std::int32_t Int32Setting(const ProviderSettings& settings, std::wstring_view key, std::int32_t defaultValue)
{
    return static_cast<std::int32_t>(IntSetting(settings, key, defaultValue));
}

std::uint32_t RoundedDimension(double value)
{
    return static_cast<std::uint32_t>(std::llround(value));
}

// Rounds first and clamps second, so 0.3 becomes 0 and is then raised to 1, and a box side is
// never zero. NaN would pass through the clamp unchanged, which is why ResolveDynamicBoxDimensions
// tests for finite values before calling this.
double ClampedRound(double value)
{
    return std::clamp(std::round(value), 1.0, static_cast<double>(kMaximumBasicSourceDimension));
}

} // namespace

// Only copies the three values; the path is neither opened nor checked here.
// ValidateDynamicMediaImageProviderSettings also calls this and then replaces two of the fields
// from its own keys.
ImageSourceSettings ParseImageSettings(const ProviderSettings& settings)
{
    ImageSourceSettings parsed;
    parsed.filePath = StringSetting(settings, L"filePath", {});
    parsed.unloadWhenNotShowing = BoolSetting(settings, L"unloadWhenNotShowing", false);
    parsed.applyAlphaInLinearSpace = BoolSetting(settings, L"applyAlphaInLinearSpace", false);
    return parsed;
}

// Passes each field's present value as the fallback of its own read, so changing an initializer in
// the structure changes what a missing key means. The size and wrap fields are settled last
// because they depend on the custom extents read before them. ParseDynamicTextSettings builds on
// the result and overrides part of it.
TextGdiSourceSettings ParseTextSettings(const ProviderSettings& settings)
{
    TextGdiSourceSettings t;
    t.text = StringSetting(settings, L"text", t.text);
    t.filePath = StringSetting(settings, L"filePath", t.filePath);
    t.readFromFile = BoolSetting(settings, L"readFromFile", t.readFromFile);
    t.fontFamily = StringSetting(settings, L"fontFamily", t.fontFamily);
    t.fontSize = DoubleSetting(settings, L"fontSize", t.fontSize);
    t.fontStyle = StringSetting(settings, L"fontStyle", t.fontStyle);
    t.fontWeight = StringSetting(settings, L"fontWeight", t.fontWeight);
    t.fontUnderline = BoolSetting(settings, L"fontUnderline", t.fontUnderline);
    t.fontStrikeout = BoolSetting(settings, L"fontStrikeout", t.fontStrikeout);
    t.antialiasing = BoolSetting(settings, L"antialiasing", t.antialiasing);
    // Accepts names as well as the digits 0 to 3, so both a stored code and a readable word work;
    // "Start Case", "titlecase" and "3" all give code 3.
    ReadOption(settings, L"textTransform",
               {{L"none", 0}, {L"0", 0}, {L"uppercase", 1}, {L"upper", 1}, {L"1", 1}, {L"lowercase", 2},
                {L"lower", 2}, {L"2", 2}, {L"startcase", 3}, {L"start case", 3}, {L"titlecase", 3}, {L"3", 3}},
               t.textTransform, t.textTransformRecognized);
    t.verticalText = BoolSetting(settings, L"verticalText", t.verticalText);
    t.textColor = ColorSetting(settings, L"textColor", t.textColor);
    t.opacity = DoubleSetting(settings, L"opacity", t.opacity);
    t.gradientEnabled = BoolSetting(settings, L"gradientEnabled", t.gradientEnabled);
    t.gradientColor = ColorSetting(settings, L"gradientColor", t.gradientColor);
    t.gradientOpacity = DoubleSetting(settings, L"gradientOpacity", t.gradientOpacity);
    t.gradientDirection = DoubleSetting(settings, L"gradientDirection", t.gradientDirection);
    t.backgroundColor = ColorSetting(settings, L"backgroundColor", t.backgroundColor);
    t.backgroundOpacity = DoubleSetting(settings, L"backgroundOpacity", t.backgroundOpacity);
    ReadOption(settings, L"horizontalAlignment",
               {{L"left", 0}, {L"0", 0}, {L"center", 1}, {L"centre", 1}, {L"1", 1}, {L"right", 2}, {L"2", 2}},
               t.horizontalAlignment, t.horizontalAlignmentRecognized);
    ReadOption(settings, L"verticalAlignment",
               {{L"top", 0}, {L"0", 0}, {L"center", 1}, {L"centre", 1}, {L"1", 1}, {L"bottom", 2}, {L"2", 2}},
               t.verticalAlignment, t.verticalAlignmentRecognized);
    t.outlineEnabled = BoolSetting(settings, L"outlineEnabled", t.outlineEnabled);
    t.outlineColor = ColorSetting(settings, L"outlineColor", t.outlineColor);
    t.outlineSize = DoubleSetting(settings, L"outlineSize", t.outlineSize);
    t.outlineOpacity = DoubleSetting(settings, L"outlineOpacity", t.outlineOpacity);
    t.chatlog = BoolSetting(settings, L"chatlog", t.chatlog);
    t.chatlogLines = static_cast<std::uint32_t>(IntSetting(settings, L"chatlogLines", t.chatlogLines));
    t.customTextExtentsEnabled = BoolSetting(settings, L"customTextExtentsEnabled", t.customTextExtentsEnabled);
    t.customWidth = DoubleSetting(settings, L"customWidth", t.customWidth);
    t.customHeight = DoubleSetting(settings, L"customHeight", t.customHeight);
    t.customTextExtentsWrap = BoolSetting(settings, L"customTextExtentsWrap", t.customTextExtentsWrap);
    t.autoShrink = BoolSetting(settings, L"autoShrink", t.autoShrink);
    // An empty type skips the parse, leaving both the mode and its flag at their initial values; a
    // non-empty one lets the parse result decide the flag.
    if (const std::wstring type = StringSetting(settings, L"textType", {}); !type.empty())
    {
        t.textTypeRecognized = Core::Text::TryParseRenderTextMode(type, t.textType);
    }
    t.textTimerFormat = StringSetting(settings, L"textTimerFormat", t.textTimerFormat);
    t.textTimerCustomFormat = StringSetting(settings, L"textTimerCustomFormat", t.textTimerCustomFormat);
    t.textDateTimeFormat = StringSetting(settings, L"textDateTimeFormat", t.textDateTimeFormat);
    t.textDateTimeCustomFormat = StringSetting(settings, L"textDateTimeCustomFormat", t.textDateTimeCustomFormat);
    t.textDateTimeTimeZoneId = StringSetting(settings, L"textDateTimeTimeZoneId", t.textDateTimeTimeZoneId);
    t.timerStartSeconds = DoubleSetting(settings, L"timerStartSeconds", t.timerStartSeconds);
    t.timerDurationSeconds = DoubleSetting(settings, L"timerDurationSeconds", t.timerDurationSeconds);
    t.width = RoundedDimension(DoubleSetting(settings, L"width", t.width));
    t.height = RoundedDimension(DoubleSetting(settings, L"height", t.height));
    // Has to follow the reads of the custom fields and of width and height, since it replaces the
    // latter. With extents enabled and a customWidth of 300.4, a width setting of 1920 is dropped
    // and the result is 300.
    if (t.customTextExtentsEnabled)
    {
        t.width = RoundedDimension(t.customWidth);
        t.height = RoundedDimension(t.customHeight);
        t.wrap = t.customTextExtentsWrap;
    }
    else
    {
        // The plain wrap key counts only without custom extents; with them, customTextExtentsWrap
        // decides and this key is not read at all.
        t.wrap = BoolSetting(settings, L"wrap", t.wrap);
    }
    return t;
}

// Settles the width first and then derives the height from it unless the ratio leaves the height
// free. Both results are whole numbers from 1 to kMaximumBasicSourceDimension or a fixed fallback.
// Applying it again to its own result changes nothing, which ParseDynamicTextSettings relies on
// when it resolves a box that was already resolved.
std::pair<std::uint32_t, std::uint32_t> ResolveDynamicBoxDimensions(const DynamicSourceBoxSettings& box)
{
    const double width = std::isfinite(box.width) ? ClampedRound(box.width) : 320.0;
    double height = box.height;
    // Replaces a height that is not finite when the box keeps its own height. It matches the 320
    // fallback width at 16:9, as 320 * 9 / 16 is 180.
    double fallback = 180.0;
    switch (box.aspectRatio)
    {
    case 0:
        // 0.0625 is one sixteenth and exact in binary, so this is width * 9 / 16 without a
        // rounding error of its own: a width of 1280 gives 11520 * 0.0625 = 720.
        height = width * 9 * 0.0625;
        break;
    case 1:
        // The square reuses the width, which is already rounded and clamped, and so returns
        // without the height step below; box.height plays no part.
        return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(width)};
    case 2:
        // The portrait ratio makes the height larger than the width: 320 * 16 / 9 is about 568.9,
        // which rounds to 569 below.
        height = width * 16 / 9;
        fallback = 569.0;
        break;
    case 4:
        height = width * 3 * 0.25;
        fallback = 240.0;
        break;
    // Code 3, the free size, and codes without a case of their own keep the height stored in the
    // box.
    default:
        break;
    }
    // The height is limited separately from the width, so the exact ratio can give way at the
    // limits. A portrait box of the maximum width would need a height above the maximum and is cut
    // to it, and a 16:9 box of width 1 computes 0.5625 and ends at 1 by 1.
    height = std::isfinite(height) ? ClampedRound(height) : fallback;
    return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// Reads the group, the three options and no size keys: width and height come from the initial
// values of the structure combined with the chosen ratio. Both dynamic sources go through here, so
// a new box option needs adding only once, with its default in AddDynamicBoxDefaults.
DynamicSourceBoxSettings ParseDynamicBoxSettings(const ProviderSettings& settings)
{
    DynamicSourceBoxSettings box;
    // The copy into a std::wstring happens within the same expression, while the temporary string
    // returned by StringSetting is still alive.
    box.group = std::wstring(Core::Text::TrimWideSpace(StringSetting(settings, L"group", L"Default")));
    // A group of nothing but spaces is empty after trimming and would slip past the fallback given
    // above, so it is replaced here; the group never leaves this function empty.
    if (box.group.empty())
    {
        box.group = L"Default";
    }
    // The digit spellings equal the codes, and corner names are accepted joined, spaced or
    // hyphenated. The comparison ignores case, so the default "TopLeft" is found as "topleft" and
    // gives 4.
    ReadOption(settings, L"fixedPoint",
               {{L"top", 0},           {L"0", 0},           {L"left", 1},          {L"1", 1},
                {L"right", 2},         {L"2", 2},           {L"bottom", 3},        {L"3", 3},
                {L"topleft", 4},       {L"top left", 4},    {L"top-left", 4},      {L"4", 4},
                {L"topright", 5},      {L"top right", 5},   {L"top-right", 5},     {L"5", 5},
                {L"bottomleft", 6},    {L"bottom left", 6}, {L"bottom-left", 6},   {L"6", 6},
                {L"bottomright", 7},   {L"bottom right", 7}, {L"bottom-right", 7}, {L"7", 7},
                {L"center", 8},        {L"centre", 8},      {L"8", 8}},
               box.fixedPoint, box.fixedPointRecognized);
    ReadOption(settings, L"stretch",
               {{L"none", 0},
                {L"0", 0},
                {L"uniform", 1},
                {L"1", 1},
                {L"uniformtofill", 2},
                {L"uniform to fill", 2},
                {L"uniform-to-fill", 2},
                {L"2", 2},
                {L"fill", 3},
                {L"stretch", 3},
                {L"3", 3}},
               box.stretch, box.stretchRecognized);
    // These codes are the case labels of ResolveDynamicBoxDimensions, so the two must change
    // together. Code 4 is reached only through "4:3"; the text "4" counts as unknown and leaves
    // the ratio as it was.
    ReadOption(settings, L"aspectRatio",
               {{L"16:9", 0},
                {L"sixteenbynine", 0},
                {L"sixteen by nine", 0},
                {L"0", 0},
                {L"square", 1},
                {L"1:1", 1},
                {L"1", 1},
                {L"9:16", 2},
                {L"ninebysixteen", 2},
                {L"nine by sixteen", 2},
                {L"2", 2},
                {L"freesize", 3},
                {L"free size", 3},
                {L"free", 3},
                {L"3", 3},
                {L"4:3", 4}},
               box.aspectRatio, box.aspectRatioRecognized);
    // Runs after the ratio has been read, because the height follows from it. The result is
    // written back so that later readers of the box see final pixel sizes rather than the raw
    // initial ones.
    const auto [width, height] = ResolveDynamicBoxDimensions(box);
    box.width = width;
    box.height = height;
    return box;
}

// Runs the ordinary text parser for fonts, colors and effects, then forces the fields a dynamic
// text does not take from its settings. The overrides must stay after ParseTextSettings, which
// would otherwise write over them.
DynamicTextSourceSettings ParseDynamicTextSettings(const ProviderSettings& settings)
{
    DynamicTextSourceSettings parsed;
    parsed.text = ParseTextSettings(settings);
    parsed.text.textType = Core::Text::RenderTextMode::PlainText;
    // Set along with the mode because ParseTextSettings may have cleared it for an unknown
    // textType; as the type is fixed here, such a word no longer matters.
    parsed.text.textTypeRecognized = true;
    parsed.text.readFromFile = false;
    parsed.text.filePath.clear();
    parsed.box = ParseDynamicBoxSettings(settings);
    // Resolves the already resolved box again to get the sides as unsigned integers; the numbers
    // stay the same.
    const auto [width, height] = ResolveDynamicBoxDimensions(parsed.box);
    parsed.text.width = width;
    parsed.text.height = height;
    // Fills the custom extents with the same numbers as width and height, and both wrap flags
    // alike, so code that looks at either set of fields finds the box size. A 320 by 180 box gives
    // 320 and 180 in both places.
    parsed.text.customTextExtentsEnabled = true;
    parsed.text.customWidth = width;
    parsed.text.customHeight = height;
    parsed.text.customTextExtentsWrap = true;
    parsed.text.wrap = true;
    return parsed;
}

// Width and height are taken as read, without a range test or a flag, so the caller receives zero
// or negative sizes as they stand.
SolidSourceSettings ParseSolidSettings(const ProviderSettings& settings)
{
    SolidSourceSettings parsed;
    parsed.color = ColorSetting(settings, L"color", parsed.color);
    parsed.width = Int32Setting(settings, L"width", parsed.width);
    parsed.height = Int32Setting(settings, L"height", parsed.height);
    return parsed;
}

// Leaves kind untouched and returns false for unknown text. Only the full names listed are
// accepted, in upper or lower case; digits are not, so "1" fails although 1 is the code of "linear
// (reflected)".
bool TryParseGradientSourceKind(std::wstring_view text, GradientSourceKind& kind)
{
    const std::optional<std::int32_t> found =
        Lookup(text, {{L"linear", 0},
                      {L"linear (reflected)", 1},
                      {L"diamond", 2},
                      {L"radial", 3},
                      {L"conical", 4},
                      {L"spiral (clockwise)", 5},
                      {L"spiral (counter clockwise)", 6}});
    if (found)
    {
        kind = static_cast<GradientSourceKind>(*found);
    }
    return found.has_value();
}

// Reads the plain values first and the list of stops last, so that each early return below still
// carries all the plain values. stopsWellFormed is only ever cleared here and otherwise keeps its
// initial value.
GradientSourceSettings ParseGradientSettings(const ProviderSettings& settings)
{
    GradientSourceSettings g;
    if (const SourceProviderSetting* type = FindProviderSetting(settings, L"gradientType"))
    {
        // A missing type keeps the initial kind and flag. One that is present but not text clears
        // the flag without being parsed, since the kind test comes first.
        g.kindRecognized = type->kind == SourceProviderSettingKind::Text && TryParseGradientSourceKind(type->textValue, g.kind);
    }
    g.startColor = ColorSetting(settings, L"startColor", g.startColor);
    g.endColor = ColorSetting(settings, L"endColor", g.endColor);
    g.width = Int32Setting(settings, L"width", g.width);
    g.height = Int32Setting(settings, L"height", g.height);
    g.opacity = DoubleSetting(settings, L"opacity", g.opacity);
    g.angleDegrees = DoubleSetting(settings, L"angleDegrees", g.angleDegrees);
    g.startOffset = DoubleSetting(settings, L"startOffset", g.startOffset);
    g.endOffset = DoubleSetting(settings, L"endOffset", g.endOffset);
    g.centerX = DoubleSetting(settings, L"centerX", g.centerX);
    g.centerY = DoubleSetting(settings, L"centerY", g.centerY);
    g.radiusX = DoubleSetting(settings, L"radiusX", g.radiusX);
    g.radiusY = DoubleSetting(settings, L"radiusY", g.radiusY);
    g.smoothness = DoubleSetting(settings, L"smoothness", g.smoothness);
    const SourceProviderSetting* countSetting = FindProviderSetting(settings, L"stopCount");
    // No stopCount means no list of stops was given, which is not an error: the list stays empty
    // and the flag is left alone.
    if (countSetting == nullptr)
    {
        return g;
    }
    std::int64_t count = 0;
    if (countSetting->kind == SourceProviderSettingKind::Int64)
    {
        count = countSetting->intValue;
    }
    else if (countSetting->kind == SourceProviderSettingKind::Double && std::isfinite(countSetting->doubleValue) &&
             std::abs(countSetting->doubleValue - std::round(countSetting->doubleValue)) <= 0.000001)
    {
        count = std::llround(countSetting->doubleValue);
    }
    else
    {
        g.stopsWellFormed = false;
        return g;
    }
    // Bounds the loop before any stop is looked up, so an absurd count costs nothing. 16 is still
    // allowed and uses the indexes 0 to 15.
    if (count < 0 || count > 16)
    {
        g.stopsWellFormed = false;
        return g;
    }
    for (std::int64_t index = 0; index < count; ++index)
    {
        // Stops are numbered from zero without gaps, so a count of 2 needs stop0Color,
        // stop0Offset, stop1Color and stop1Offset.
        const std::wstring prefix = L"stop" + std::to_wstring(index);
        const SourceProviderSetting* color = FindProviderSetting(settings, prefix + L"Color");
        const SourceProviderSetting* offset = FindProviderSetting(settings, prefix + L"Offset");
        GradientSourceStop stop;
        // The null tests have to stay in front, as the later conditions dereference both pointers.
        // Either half missing or of the wrong kind rejects the stop.
        if (offset == nullptr || color == nullptr || !TryColorSetting(*color, stop.color) ||
            (offset->kind != SourceProviderSettingKind::Int64 && offset->kind != SourceProviderSettingKind::Double))
        {
            // Stops read before the bad one remain in the list: with a count of 3 and no
            // stop1Offset, one stop is returned. The flag, not the length of the list, tells
            // whether it is complete.
            g.stopsWellFormed = false;
            return g;
        }
        // The kind decides which member holds the number, so an offset stored as the integer 1
        // becomes 1.0.
        stop.offset = offset->kind == SourceProviderSettingKind::Double ? offset->doubleValue
                                                                        : static_cast<double>(offset->intValue);
        g.stops.push_back(stop);
    }
    return g;
}

// The noise type, the channels and the layer combination are codes with a fixed range and have a
// flag each. The other numbers are copied as read, so this parser does not report unusual values
// among them.
NoiseSourceSettings ParseNoiseSettings(const ProviderSettings& settings)
{
    NoiseSourceSettings n;
    n.preset = Int32Setting(settings, L"preset", n.preset);
    n.width = Int32Setting(settings, L"width", n.width);
    n.height = Int32Setting(settings, L"height", n.height);
    ReadRangedOption(settings, L"noiseType", 0, 4, n.noiseType, n.noiseTypeRecognized);
    ReadRangedOption(settings, L"channels", 0, 3, n.channels, n.channelsRecognized);
    n.billow = BoolSetting(settings, L"billow", n.billow);
    n.ridged = BoolSetting(settings, L"ridged", n.ridged);
    n.contour = BoolSetting(settings, L"contour", n.contour);
    n.contourCount = Int32Setting(settings, L"contourCount", n.contourCount);
    n.brightness = DoubleSetting(settings, L"brightness", n.brightness);
    n.contrast = DoubleSetting(settings, L"contrast", n.contrast);
    n.colorOne = ColorSetting(settings, L"colorOne", n.colorOne);
    n.colorTwo = ColorSetting(settings, L"colorTwo", n.colorTwo);
    n.baseOffsetX = DoubleSetting(settings, L"baseOffsetX", n.baseOffsetX);
    n.baseOffsetY = DoubleSetting(settings, L"baseOffsetY", n.baseOffsetY);
    n.baseRotation = DoubleSetting(settings, L"baseRotation", n.baseRotation);
    n.pixelWidth = DoubleSetting(settings, L"pixelWidth", n.pixelWidth);
    n.pixelHeight = DoubleSetting(settings, L"pixelHeight", n.pixelHeight);
    n.layers = Int32Setting(settings, L"layers", n.layers);
    // This range starts at 1, unlike the other two codes, so 0 is out of range: it keeps the
    // initial value and clears the flag.
    ReadRangedOption(settings, L"layerCombination", 1, 2, n.layerCombination, n.layerCombinationRecognized);
    n.exponent = DoubleSetting(settings, L"exponent", n.exponent);
    n.subScaleX = DoubleSetting(settings, L"subScaleX", n.subScaleX);
    n.subScaleY = DoubleSetting(settings, L"subScaleY", n.subScaleY);
    n.subInfluence = DoubleSetting(settings, L"subInfluence", n.subInfluence);
    n.subRotation = DoubleSetting(settings, L"subRotation", n.subRotation);
    n.subDisplaceX = DoubleSetting(settings, L"subDisplaceX", n.subDisplaceX);
    n.subDisplaceY = DoubleSetting(settings, L"subDisplaceY", n.subDisplaceY);
    n.domainWarpIterations = Int32Setting(settings, L"domainWarpIterations", n.domainWarpIterations);
    n.domainWarpStrengthX = DoubleSetting(settings, L"domainWarpStrengthX", n.domainWarpStrengthX);
    n.domainWarpStrengthY = DoubleSetting(settings, L"domainWarpStrengthY", n.domainWarpStrengthY);
    n.speed = DoubleSetting(settings, L"speed", n.speed);
    return n;
}

// Only the tool code is held to a range here. Sizes, opacity and the number of undo steps are
// passed on as read.
DrawSourceSettings ParseDrawSettings(const ProviderSettings& settings)
{
    DrawSourceSettings d;
    d.width = Int32Setting(settings, L"width", d.width);
    d.height = Int32Setting(settings, L"height", d.height);
    d.drawingEnabled = BoolSetting(settings, L"drawingEnabled", d.drawingEnabled);
    d.temporaryDrawing = BoolSetting(settings, L"temporaryDrawing", d.temporaryDrawing);
    // Twelve codes, 0 to 11, are accepted; 12 leaves the tool as it was and clears the flag.
    ReadRangedOption(settings, L"tool", 0, 11, d.tool, d.toolRecognized);
    d.toolImagePath = StringSetting(settings, L"toolImagePath", d.toolImagePath);
    d.toolColor = ColorSetting(settings, L"toolColor", d.toolColor);
    d.toolAlpha = DoubleSetting(settings, L"toolAlpha", d.toolAlpha);
    d.toolSize = DoubleSetting(settings, L"toolSize", d.toolSize);
    d.showCursor = BoolSetting(settings, L"showCursor", d.showCursor);
    d.cursorColor = ColorSetting(settings, L"cursorColor", d.cursorColor);
    d.cursorCustomSize = BoolSetting(settings, L"cursorCustomSize", d.cursorCustomSize);
    d.cursorSize = DoubleSetting(settings, L"cursorSize", d.cursorSize);
    d.cursorImagePath = StringSetting(settings, L"cursorImagePath", d.cursorImagePath);
    d.cursorHide = BoolSetting(settings, L"cursorHide", d.cursorHide);
    d.cursorHideSeconds = DoubleSetting(settings, L"cursorHideSeconds", d.cursorHideSeconds);
    d.maximumUndoSteps = Int32Setting(settings, L"maximumUndoSteps", d.maximumUndoSteps);
    d.clearOnSceneTransition = BoolSetting(settings, L"clearOnSceneTransition", d.clearOnSceneTransition);
    return d;
}

// Both "canvas center" and the shorter "center" give code 0. On failure the anchor is left alone,
// so the caller's initial value survives.
bool TryParseSceneZoomAnchor(std::wstring_view text, SceneZoomAnchor& anchor)
{
    const std::optional<std::int32_t> found =
        Lookup(text, {{L"canvas center", 0}, {L"cursor static", 1}, {L"cursor follow", 2}, {L"center", 0}});
    if (found)
    {
        anchor = static_cast<SceneZoomAnchor>(*found);
    }
    return found.has_value();
}

SceneZoomSourceSettings ParseSceneZoomSettings(const ProviderSettings& settings)
{
    SceneZoomSourceSettings z;
    z.zoomEnabled = BoolSetting(settings, L"zoomEnabled", z.zoomEnabled);
    z.zoomFactor = DoubleSetting(settings, L"zoomFactor", z.zoomFactor);
    z.wheelZoomInStep = DoubleSetting(settings, L"wheelZoomInStep", z.wheelZoomInStep);
    z.wheelZoomOutStep = DoubleSetting(settings, L"wheelZoomOutStep", z.wheelZoomOutStep);
    z.wheelZoomMinimum = DoubleSetting(settings, L"wheelZoomMinimum", z.wheelZoomMinimum);
    z.wheelZoomMaximum = DoubleSetting(settings, L"wheelZoomMaximum", z.wheelZoomMaximum);
    z.animationInMilliseconds = Int32Setting(settings, L"animationInMilliseconds", z.animationInMilliseconds);
    z.animationOutMilliseconds = Int32Setting(settings, L"animationOutMilliseconds", z.animationOutMilliseconds);
    // The fallback is a real word, so a missing anchor is parsed like a given one and becomes code
    // 2 with the flag set. Unlike ReadOption there is no exit for empty text: if an empty string
    // gets this far, the lookup fails and the flag is cleared.
    z.anchorRecognized = TryParseSceneZoomAnchor(StringSetting(settings, L"anchor", L"Cursor Follow"), z.anchor);
    z.followSpeed = DoubleSetting(settings, L"followSpeed", z.followSpeed);
    z.centerCursorUntilEdge = BoolSetting(settings, L"centerCursorUntilEdge", z.centerCursorUntilEdge);
    z.mouseIdleTimeoutMilliseconds =
        Int32Setting(settings, L"mouseIdleTimeoutMilliseconds", z.mouseIdleTimeoutMilliseconds);
    z.showCursorMarker = BoolSetting(settings, L"showCursorMarker", z.showCursorMarker);
    z.showMarkerWhenNotZoomed = BoolSetting(settings, L"showMarkerWhenNotZoomed", z.showMarkerWhenNotZoomed);
    z.markerColor = ColorSetting(settings, L"markerColor", z.markerColor);
    z.markerSize = Int32Setting(settings, L"markerSize", z.markerSize);
    z.markerThickness = Int32Setting(settings, L"markerThickness", z.markerThickness);
    return z;
}

// Holds the same three keys that ParseImageSettings reads; a renamed key has to change in both
// places.
ProviderSettings ImageDefaults()
{
    ProviderSettings s;
    AddPathDefault(s, L"filePath", {});
    AddBoolDefault(s, L"unloadWhenNotShowing", false);
    AddBoolDefault(s, L"applyAlphaInLinearSpace", false);
    return s;
}

// Option words such as "None", "Left" and "Top" are written for display and still parse, because
// ReadOption ignores case. DynamicTextDefaults starts from this list, so a key added here also
// appears there unless it is removed by name.
ProviderSettings TextDefaults()
{
    ProviderSettings s;
    AddTextDefault(s, L"text", L"Text");
    AddPathDefault(s, L"filePath", {});
    AddBoolDefault(s, L"readFromFile", false);
    AddTextDefault(s, L"fontFamily", L"Arial");
    AddDoubleDefault(s, L"fontSize", 34);
    AddTextDefault(s, L"fontStyle", L"Normal");
    AddTextDefault(s, L"fontWeight", L"Normal");
    AddBoolDefault(s, L"fontUnderline", false);
    AddBoolDefault(s, L"fontStrikeout", false);
    AddBoolDefault(s, L"antialiasing", true);
    AddTextDefault(s, L"textTransform", L"None");
    AddBoolDefault(s, L"verticalText", false);
    AddColorDefault(s, L"textColor", 0xFFFFFFFFu);
    AddDoubleDefault(s, L"opacity", 100);
    AddBoolDefault(s, L"gradientEnabled", false);
    AddColorDefault(s, L"gradientColor", 0xFFFFFFFFu);
    AddDoubleDefault(s, L"gradientOpacity", 100);
    AddDoubleDefault(s, L"gradientDirection", 90);
    AddColorDefault(s, L"backgroundColor", 0x000000FFu);
    AddDoubleDefault(s, L"backgroundOpacity", 0);
    AddTextDefault(s, L"horizontalAlignment", L"Left");
    AddTextDefault(s, L"verticalAlignment", L"Top");
    AddBoolDefault(s, L"outlineEnabled", false);
    AddColorDefault(s, L"outlineColor", 0xFFFFFFFFu);
    AddDoubleDefault(s, L"outlineSize", 2);
    AddDoubleDefault(s, L"outlineOpacity", 100);
    AddBoolDefault(s, L"chatlog", false);
    AddIntDefault(s, L"chatlogLines", 6);
    // While this is off, the width of 1920 and height of 240 below apply; switching it on without
    // other changes makes the text area 100 by 100.
    AddBoolDefault(s, L"customTextExtentsEnabled", false);
    AddDoubleDefault(s, L"customWidth", 100);
    AddDoubleDefault(s, L"customHeight", 100);
    AddBoolDefault(s, L"customTextExtentsWrap", true);
    AddBoolDefault(s, L"autoShrink", false);
    AddTextDefault(s, L"textType", L"Text");
    AddTextDefault(s, L"textTimerFormat", L"mm:ss");
    AddTextDefault(s, L"textTimerCustomFormat", L"hh:mm:ss");
    AddTextDefault(s, L"textDateTimeFormat", L"G");
    AddTextDefault(s, L"textDateTimeCustomFormat", L"yyyy-MM-dd HH:mm:ss");
    AddTextDefault(s, L"textDateTimeTimeZoneId", L"Local");
    AddDoubleDefault(s, L"timerStartSeconds", 0);
    AddDoubleDefault(s, L"timerDurationSeconds", 60);
    AddIntDefault(s, L"width", 1920);
    AddIntDefault(s, L"height", 240);
    AddBoolDefault(s, L"wrap", true);
    return s;
}

// Appends to the caller's list instead of returning one, so it can follow other defaults. Through
// ParseDynamicBoxSettings these words become fixed point 4, stretch 1 and aspect ratio 0.
void AddDynamicBoxDefaults(ProviderSettings& settings)
{
    AddTextDefault(settings, L"group", L"Default");
    AddTextDefault(settings, L"fixedPoint", L"TopLeft");
    AddTextDefault(settings, L"stretch", L"Uniform");
    AddTextDefault(settings, L"aspectRatio", L"16:9");
}

// Derived from TextDefaults in three steps: the sample text is emptied, the keys for timed text
// are dropped and the box keys are appended.
ProviderSettings DynamicTextDefaults()
{
    ProviderSettings s = TextDefaults();
    for (SourceProviderSetting& setting : s)
    {
        // Empties the value but keeps the entry, so the key is still present in the list. The key
        // is added once, which lets the loop stop at the first hit.
        if (setting.key == L"text" && setting.kind == SourceProviderSettingKind::Text)
        {
            setting.textValue.clear();
            break;
        }
    }
    // ParseDynamicTextSettings fixes the mode to plain text, so the keys that choose and shape the
    // other text types are not offered. Being static, the array can be used in the lambda below
    // without a capture.
    static constexpr std::wstring_view timeKeys[] = {
        L"textType",           L"textTimerFormat",       L"textTimerCustomFormat", L"textDateTimeFormat",
        L"textDateTimeCustomFormat", L"textDateTimeTimeZoneId", L"timerStartSeconds", L"timerDurationSeconds"};
    // Removes every entry whose key is in the array and keeps the order of the rest. The names
    // must match the strings in TextDefaults exactly; a key renamed there alone would stay in this
    // list.
    std::erase_if(s, [](const SourceProviderSetting& setting) {
        return std::find(std::begin(timeKeys), std::end(timeKeys), setting.key) != std::end(timeKeys);
    });
    AddDynamicBoxDefaults(s);
    return s;
}

ProviderSettings SolidDefaults()
{
    ProviderSettings s;
    AddColorDefault(s, L"color", 0xFF0000FFu);
    AddIntDefault(s, L"width", 1920);
    AddIntDefault(s, L"height", 1080);
    return s;
}

ProviderSettings GradientDefaults()
{
    ProviderSettings s;
    AddTextDefault(s, L"gradientType", L"Linear");
    AddColorDefault(s, L"startColor", 0x1E3A8AFFu);
    AddColorDefault(s, L"endColor", 0x000000FFu);
    AddIntDefault(s, L"width", 1920);
    AddIntDefault(s, L"height", 1080);
    // The values are of type double, yet whole numbers can be written in the braces because they
    // are constants that convert exactly.
    for (const auto& [key, value] : std::initializer_list<std::pair<const wchar_t*, double>>{
             {L"opacity", 100}, {L"angleDegrees", 90}, {L"startOffset", 0}, {L"endOffset", 1}, {L"centerX", 50},
             {L"centerY", 50}, {L"radiusX", 50}, {L"radiusY", 50}, {L"smoothness", 100}})
    {
        AddDoubleDefault(s, key, value);
    }
    // A count of 0 is valid: ParseGradientSettings skips its loop and returns an empty list
    // without clearing stopsWellFormed.
    AddIntDefault(s, L"stopCount", 0);
    return s;
}

// The three coded values must stay within the ranges in ParseNoiseSettings: noiseType 2 lies in 0
// to 4, channels 0 in 0 to 3, and layerCombination 1 is the lowest one allowed.
ProviderSettings NoiseDefaults()
{
    ProviderSettings s;
    AddIntDefault(s, L"preset", 0);
    AddIntDefault(s, L"width", 1920);
    AddIntDefault(s, L"height", 1080);
    AddIntDefault(s, L"noiseType", 2);
    AddIntDefault(s, L"channels", 0);
    AddBoolDefault(s, L"billow", false);
    AddBoolDefault(s, L"ridged", false);
    AddBoolDefault(s, L"contour", false);
    AddIntDefault(s, L"contourCount", 0);
    AddDoubleDefault(s, L"brightness", 0);
    AddDoubleDefault(s, L"contrast", 0);
    AddColorDefault(s, L"colorOne", 0x000000FFu);
    AddColorDefault(s, L"colorTwo", 0xFFFFFFFFu);
    AddDoubleDefault(s, L"baseOffsetX", 0);
    AddDoubleDefault(s, L"baseOffsetY", 0);
    AddDoubleDefault(s, L"baseRotation", 0);
    AddDoubleDefault(s, L"pixelWidth", 64);
    AddDoubleDefault(s, L"pixelHeight", 64);
    AddIntDefault(s, L"layers", 4);
    AddIntDefault(s, L"layerCombination", 1);
    AddDoubleDefault(s, L"exponent", 1);
    AddDoubleDefault(s, L"subScaleX", 50);
    AddDoubleDefault(s, L"subScaleY", 50);
    AddDoubleDefault(s, L"subInfluence", 0.7);
    AddDoubleDefault(s, L"subRotation", 0);
    AddDoubleDefault(s, L"subDisplaceX", 0);
    AddDoubleDefault(s, L"subDisplaceY", 0);
    AddIntDefault(s, L"domainWarpIterations", 0);
    AddDoubleDefault(s, L"domainWarpStrengthX", 25);
    AddDoubleDefault(s, L"domainWarpStrengthY", 25);
    AddDoubleDefault(s, L"speed", 100);
    return s;
}

// Covers each key ParseDrawSettings reads, with the two image paths at the end. Tool 1 lies within
// the accepted 0 to 11.
ProviderSettings DrawDefaults()
{
    ProviderSettings s;
    AddIntDefault(s, L"width", 1920);
    AddIntDefault(s, L"height", 1080);
    AddBoolDefault(s, L"drawingEnabled", false);
    AddBoolDefault(s, L"temporaryDrawing", false);
    AddIntDefault(s, L"tool", 1);
    AddColorDefault(s, L"toolColor", 0xFF0000FFu);
    AddDoubleDefault(s, L"toolAlpha", 100);
    AddDoubleDefault(s, L"toolSize", 10);
    AddBoolDefault(s, L"showCursor", true);
    AddColorDefault(s, L"cursorColor", 0xFFFF00FFu);
    AddBoolDefault(s, L"cursorCustomSize", true);
    AddDoubleDefault(s, L"cursorSize", 10);
    AddBoolDefault(s, L"cursorHide", false);
    AddDoubleDefault(s, L"cursorHideSeconds", 0.5);
    AddIntDefault(s, L"maximumUndoSteps", 10);
    AddBoolDefault(s, L"clearOnSceneTransition", false);
    AddPathDefault(s, L"toolImagePath", {});
    AddPathDefault(s, L"cursorImagePath", {});
    return s;
}

// The anchor word has to be one that TryParseSceneZoomAnchor knows, and it repeats the fallback
// used in ParseSceneZoomSettings; changing one without the other makes a missing key behave
// differently from a default one.
ProviderSettings SceneZoomDefaults()
{
    ProviderSettings s;
    AddTextDefault(s, L"anchor", L"Cursor Follow");
    AddBoolDefault(s, L"zoomEnabled", false);
    AddDoubleDefault(s, L"zoomFactor", 2);
    AddDoubleDefault(s, L"wheelZoomInStep", 0.2);
    AddDoubleDefault(s, L"wheelZoomOutStep", 0.2);
    AddDoubleDefault(s, L"wheelZoomMinimum", 1);
    AddDoubleDefault(s, L"wheelZoomMaximum", 5);
    AddIntDefault(s, L"animationInMilliseconds", 180);
    AddIntDefault(s, L"animationOutMilliseconds", 320);
    AddDoubleDefault(s, L"followSpeed", 8);
    AddBoolDefault(s, L"centerCursorUntilEdge", true);
    AddIntDefault(s, L"mouseIdleTimeoutMilliseconds", 0);
    AddBoolDefault(s, L"showCursorMarker", false);
    AddBoolDefault(s, L"showMarkerWhenNotZoomed", false);
    AddColorDefault(s, L"markerColor", 0xFF0000FFu);
    AddIntDefault(s, L"markerSize", 26);
    AddIntDefault(s, L"markerThickness", 4);
    return s;
}

// Uses the image-prefixed keys that the validation below reads, with unloadWhenNotShowing as the
// exception. contentTransition has no entry here, so for an untouched list the fallback in the
// validation decides it.
ProviderSettings DynamicMediaImageDefaults()
{
    ProviderSettings s;
    AddPathDefault(s, L"imageFilePath", {});
    AddTextDefault(s, L"mediaKind", L"None");
    AddBoolDefault(s, L"unloadWhenNotShowing", false);
    AddBoolDefault(s, L"imageApplyAlphaInLinearSpace", false);
    AddDynamicBoxDefaults(s);
    return s;
}

// Gathers the image, the box and the transition into one structure, hands it to
// ValidateDynamicMediaImageSettings and converts the outcome to a provider result. The parsed
// structure is local and is not given back.
Runtime::Providers::SourceProviderResult ValidateDynamicMediaImageProviderSettings(const ProviderSettings& settings)
{
    DynamicMediaImageSettings parsed;
    parsed.image = ParseImageSettings(settings);
    // ParseImageSettings looks for filePath and applyAlphaInLinearSpace, while this source stores
    // them under prefixed names. Both are therefore replaced after the call, and of its reads only
    // unloadWhenNotShowing remains.
    parsed.image.filePath = StringSetting(settings, L"imageFilePath", {});
    parsed.image.applyAlphaInLinearSpace = BoolSetting(settings, L"imageApplyAlphaInLinearSpace", false);
    parsed.box = ParseDynamicBoxSettings(settings);
    parsed.contentTransition =
        std::wstring(Core::Text::TrimWideSpace(StringSetting(settings, L"contentTransition", L"trn_fade")));
    // Tested after trimming, so a transition of only spaces counts as none selected, whereas a
    // missing key becomes "trn_fade" and counts as selected.
    parsed.contentTransitionSelected = !parsed.contentTransition.empty();
    return FromMediaResult(ValidateDynamicMediaImageSettings(parsed));
}

} // namespace Orvex::Native::Media::Sources
