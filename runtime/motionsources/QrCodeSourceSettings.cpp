/*
 * Turns a loosely typed list of provider settings into a QrCodeSettings record, then turns that
 * record into drawable artwork. Parsing looks each key up in one table whose rows pair a key with
 * an error key and a small reader, and the readers share helpers that check the value's kind and
 * limits before they write. Parsing looks only at the values themselves; the logo file is probed
 * and the text encoded in the later preparation step, which expects a record that has already been
 * parsed. The published defaults repeat the record's initial values and have to be kept in step
 * with them and with the readers' limits.
 */
#include "runtime/motionsources/QrCodeSourceSettings.h"

#include "foundation/text/Paths.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"

#include <array>
#include <functional>
#include <initializer_list>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Each refusal in this file goes out as an invalid argument, so only the localisation key tells
// the caller which setting or step was refused.
SourceProviderResult Invalid(std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key);
}

// Choice texts match exactly: no trimming, case counts.
template <typename T>
bool ReadChoice(const SourceProviderSetting& value, T& out,
                std::initializer_list<std::pair<std::wstring_view, T>> names)
{
    // The kind is tested first, so a number or Boolean is refused rather than compared through a
    // text field that does not belong to it.
    if (value.kind != SourceProviderSettingKind::Text)
        return false;
    for (const auto& [name, choice] : names)
    {
        // With "Rounded" in the list, the value "rounded" runs through every pair and is refused,
        // and out keeps what it held before.
        if (value.textValue == name)
        {
            out = choice;
            return true;
        }
    }
    return false;
}

bool ReadBool(const SourceProviderSetting& value, bool& out)
{
    // There is no conversion from other kinds: an integer 1 or the text "true" is refused here.
    if (value.kind != SourceProviderSettingKind::Boolean)
        return false;
    out = value.boolValue;
    return true;
}

// Both bounds are inclusive. Callers must pass bounds that fit 32 unsigned bits, because the cast
// relies on the range test to lose nothing; with 4 and 12, the values 4 and 12 pass while 3, 13
// and -1 are refused.
bool ReadRange(const SourceProviderSetting& value, std::uint32_t& out, std::int64_t lowest, std::int64_t highest)
{
    if (value.kind != SourceProviderSettingKind::Int64 || value.intValue < lowest || value.intValue > highest)
        return false;
    out = static_cast<std::uint32_t>(value.intValue);
    return true;
}

// An integer of 32 bits taken as 0xRRGGBBAA, or a colour value.
bool ReadColor(const SourceProviderSetting& value, std::uint32_t& out, bool visible = false)
{
    // The colour is built in a local so that a refused value leaves out as it was, even when the
    // kind and range were fine and only the alpha failed.
    std::uint32_t color = 0;
    if (value.kind == SourceProviderSettingKind::Color)
        color = value.colorValue;
    else if (value.kind == SourceProviderSettingKind::Int64 && value.intValue >= 0 && value.intValue <= 0xFFFFFFFFll)
        color = static_cast<std::uint32_t>(value.intValue);
    else
        return false;
    // The low byte is alpha, so a visible colour needs at least one bit set there. The integer
    // 16711680 is 0x00FF0000, which reads as green FF with alpha 00: refused for the foreground,
    // yet accepted for the background, which may be fully transparent.
    if (visible && (color & 0xFFu) == 0)
        return false;
    out = color;
    return true;
}

bool ReadText(const SourceProviderSetting& value, std::wstring& out)
{
    // The limit counts wchar_t units, not encoded bytes, so text that passes here can still be too
    // long for the encoder and be refused during preparation. Text of exactly the limit passes,
    // and so does empty text. An embedded null character is refused.
    if (value.kind != SourceProviderSettingKind::Text || value.textValue.size() > kQrCodeTextLimit ||
        value.textValue.find(L'\0') != std::wstring::npos)
        return false;
    out = value.textValue;
    return true;
}

// One row per accepted key. The reader is a plain function pointer, so the lambdas in the table
// must stay without captures; each returns false to refuse a value and must then leave its field
// untouched.
struct Vocabulary
{
    std::wstring_view key;
    std::wstring_view errorKey;
    bool (*read)(const SourceProviderSetting&, QrCodeSettings&);
};

// Shared by the rows that concern appearance, so a refusal of any of them reports the same message
// and not the single setting at fault.
constexpr std::wstring_view kStyle = L"source.qr.error.style";

// The size must equal the number of rows. Too small a number does not compile, but too large a one
// adds rows with an empty key and a null reader, which a setting with an empty key would match and
// call. Keys must also be unique, since the lookup stops at the first match.
const std::array<Vocabulary, 25> kVocabulary{{
    {L"text", L"source.qr.error.content", [](const auto& v, auto& s) { return ReadText(v, s.text); }},
    {L"foregroundColor", L"source.qr.error.foreground",
     [](const auto& v, auto& s) { return ReadColor(v, s.foregroundColor, true); }},
    {L"backgroundColor", L"source.qr.error.background",
     [](const auto& v, auto& s) { return ReadColor(v, s.backgroundColor); }},
    {L"transparentBackground", L"source.qr.error.transparency",
     [](const auto& v, auto& s) { return ReadBool(v, s.transparentBackground); }},
    {L"logoPath", L"source.qr.error.logoPath",
     [](const auto& v, auto& s)
     {
         // Both kinds carry their string in textValue. Only the kind is checked here; the form of
         // the path and the file behind it are checked in PrepareQrCodeArtwork, so parsing
         // succeeds for a logo that does not exist.
         if (v.kind != SourceProviderSettingKind::Text && v.kind != SourceProviderSettingKind::Path)
             return false;
         s.logoPath = v.textValue;
         return true;
     }},
    {L"errorCorrectionLevel", L"source.qr.error.correction",
     [](const auto& v, auto& s)
     {
         using L = MotionQrErrorCorrectionLevel;
         // These short names are the only accepted spellings; "High" is refused although the
         // enumerator is called that.
         return ReadChoice(v, s.errorCorrectionLevel,
                           {{L"L", L::Low}, {L"M", L::Medium}, {L"Q", L::Quartile}, {L"H", L::High}});
     }},
    {L"moduleShape", kStyle,
     [](const auto& v, auto& s)
     {
         using M = QrModuleShape;
         return ReadChoice(v, s.moduleShape,
                           {{L"Square", M::Square},
                            {L"Rounded", M::Rounded},
                            {L"Dots", M::Dots},
                            {L"Diamond", M::Diamond},
                            {L"Horizontal", M::Horizontal},
                            {L"Vertical", M::Vertical}});
     }},
    {L"finderRingShape", kStyle,
     [](const auto& v, auto& s)
     {
         using R = QrFinderRingShape;
         return ReadChoice(
             v, s.finderRingShape,
             {{L"Square", R::Square}, {L"Rounded", R::Rounded}, {L"Circle", R::Circle}, {L"Leaf", R::Leaf}});
     }},
    {L"finderCenterShape", kStyle,
     [](const auto& v, auto& s)
     {
         using C = QrFinderCenterShape;
         return ReadChoice(v, s.finderCenterShape,
                           {{L"Square", C::Square},
                            {L"Rounded", C::Rounded},
                            {L"Circle", C::Circle},
                            {L"Diamond", C::Diamond},
                            {L"Star", C::Star}});
     }},
    {L"customFinderColors", kStyle, [](const auto& v, auto& s) { return ReadBool(v, s.customFinderColors); }},
    {L"finderRingColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.finderRingColor, true); }},
    {L"finderCenterColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.finderCenterColor, true); }},
    {L"quietZoneModules", kStyle, [](const auto& v, auto& s) { return ReadRange(v, s.quietZoneModules, 4, 12); }},
    {L"outerPadding", kStyle,
     [](const auto& v, auto& s)
     {
         // The field is optional while ReadRange writes a plain integer, hence the local.
         // Assigning only after success keeps "absent" distinct from an explicit 0, which means no
         // padding at all instead of the default margins.
         std::uint32_t padding = 0;
         if (!ReadRange(v, padding, 0, 96))
             return false;
         s.outerPadding = padding;
         return true;
     }},
    {L"frameStyle", kStyle,
     [](const auto& v, auto& s)
     {
         using F = QrFrameStyle;
         return ReadChoice(v, s.frameStyle, {{L"None", F::None}, {L"Outline", F::Outline}, {L"Rounded", F::Rounded}});
     }},
    {L"frameColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.frameColor); }},
    {L"frameThickness", kStyle, [](const auto& v, auto& s) { return ReadRange(v, s.frameThickness, 2, 12); }},
    {L"logoSizePercent", kStyle, [](const auto& v, auto& s) { return ReadRange(v, s.logoSizePercent, 25, 100); }},
    {L"logoShape", kStyle,
     [](const auto& v, auto& s)
     {
         using S = QrLogoShape;
         return ReadChoice(v, s.logoShape, {{L"Square", S::Square}, {L"Rounded", S::Rounded}, {L"Circle", S::Circle}});
     }},
    {L"logoCustomBackground", kStyle, [](const auto& v, auto& s) { return ReadBool(v, s.logoCustomBackground); }},
    {L"logoBackgroundColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.logoBackgroundColor); }},
    {L"logoBorderColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.logoBorderColor); }},
    {L"logoBorderThickness", kStyle, [](const auto& v, auto& s) { return ReadRange(v, s.logoBorderThickness, 0, 8); }},
    {L"logoCustomForeground", kStyle, [](const auto& v, auto& s) { return ReadBool(v, s.logoCustomForeground); }},
    {L"logoForegroundColor", kStyle, [](const auto& v, auto& s) { return ReadColor(v, s.logoForegroundColor); }},
}};

// A local absolute file only: no address, no network share.
bool LogoPathAllowed(const std::wstring& text, std::filesystem::path& path)
{
    // The text is tested before it becomes a path, because conversion to a path may change how
    // separators look. Both slash styles of a network share are covered, and "://" is refused
    // wherever it stands in the text.
    if (text.find(L"://") != std::wstring::npos || text.find(L'\0') != std::wstring::npos ||
        text.starts_with(L"\\\\") || text.starts_with(L"//"))
        return false;
    try
    {
        // A failed conversion counts as a refusal, so the exception does not escape into the
        // preparation step. The path is written before the last test, so callers may use it only
        // when the result is true.
        path = Core::Paths::FromWideText(text);
    }
    catch (const std::exception&)
    {
        return false;
    }
    // A path relative to the current directory has no root directory and is refused. On Windows
    // this also refuses "C:logo.png", which names a drive but continues from that drive's current
    // directory, while "C:\logo.png" passes.
    return path.has_root_directory();
}

} // namespace

SourceProviderResult ParseQrCodeSettings(const SourceProviderSettings& settings, QrCodeSettings& out)
{
    // Fields that no setting names keep what the caller put in out, so a freshly constructed
    // record yields the defaults while a used one is updated in place.
    for (const SourceProviderSetting& setting : settings)
    {
        for (const Vocabulary& entry : kVocabulary)
        {
            if (setting.key != entry.key)
                continue;
            if (!entry.read(setting, out))
                return Invalid(entry.errorKey);
            break;
        }
    }
    return Runtime::Providers::OkProviderResult();
}

// Only the parts that the settings ask for are written: without a logo path or text the matching
// member keeps its old content. Pass a fresh artwork for each call, and discard it after a
// failure, since the logo may already be stored when the encoding is refused.
SourceProviderResult PrepareQrCodeArtwork(const QrCodeSettings& settings, QrCodeArtwork& artwork)
{
    if (!settings.logoPath.empty())
    {
        std::filesystem::path path;
        if (!LogoPathAllowed(settings.logoPath, path))
            return Invalid(L"source.qr.error.logo");
        Media::Sources::ImageSourceFileProbe probe;
        // The order of the tests matters: the sizes mean something only once the probe has
        // succeeded. A zero side is refused because zero stands for "no logo" in the artwork.
        if (Media::Sources::ProbeImageMetadataFile(path, probe).Failed() || probe.width == 0 || probe.height == 0)
            return Invalid(L"source.qr.error.logo");
        artwork.logoProbe = probe;
    }
    if (!settings.text.empty())
    {
        // A higher correction level leaves less room for data, so the same text may encode at L
        // and be refused at H.
        MotionQrCodeResult encoded = EncodeMotionQrCode(settings.text, settings.errorCorrectionLevel);
        if (encoded.Result.Failed())
            return Invalid(L"source.qr.error.payload");
        artwork.matrix = std::move(encoded.Matrix);
    }
    return Runtime::Providers::OkProviderResult();
}

// Each colour is published as an integer in the 0xRRGGBBAA form that ReadColor takes: 255 is
// 0x000000FF, opaque black, and 4294967295 is 0xFFFFFFFF, opaque white. The key outerPadding is
// accepted by the parser but left out here, because publishing a number would replace the "absent"
// state that selects the default margins.
SourceProviderSettings QrCodePublishedSettings()
{
    SourceProviderSettings list;
    AddTextDefault(list, L"text", L"");
    AddIntDefault(list, L"foregroundColor", 255);
    AddIntDefault(list, L"backgroundColor", 4294967295);
    AddBoolDefault(list, L"transparentBackground", false);
    AddTextDefault(list, L"logoPath", L"");
    AddTextDefault(list, L"errorCorrectionLevel", L"H");
    AddTextDefault(list, L"moduleShape", L"Square");
    AddTextDefault(list, L"finderRingShape", L"Square");
    AddTextDefault(list, L"finderCenterShape", L"Square");
    AddBoolDefault(list, L"customFinderColors", false);
    AddIntDefault(list, L"finderRingColor", 255);
    AddIntDefault(list, L"finderCenterColor", 255);
    AddIntDefault(list, L"quietZoneModules", 4);
    AddTextDefault(list, L"frameStyle", L"None");
    AddIntDefault(list, L"frameColor", 255);
    AddIntDefault(list, L"frameThickness", 4);
    AddIntDefault(list, L"logoSizePercent", 100);
    AddTextDefault(list, L"logoShape", L"Square");
    AddBoolDefault(list, L"logoCustomBackground", false);
    AddIntDefault(list, L"logoBackgroundColor", 4294967295);
    AddIntDefault(list, L"logoBorderColor", 255);
    AddIntDefault(list, L"logoBorderThickness", 0);
    AddBoolDefault(list, L"logoCustomForeground", false);
    AddIntDefault(list, L"logoForegroundColor", 4294967295);
    return list;
}

} // namespace Orvex::Native::Motion::Sources
