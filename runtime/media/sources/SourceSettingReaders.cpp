/*
 * Each typed reader asks FirstAccepted for the first setting that has the key and a kind it can
 * convert, then converts it or returns the caller's default. Colours go another way: the first
 * setting of the key is taken whatever its kind, and TryColorSetting decides, passing text on to
 * TryParseArgbHexColor. The Add functions start a setting with Named, fill the value field that
 * belongs to its kind and append it. All state is in the list the caller passes.
 */
#include "runtime/media/sources/SourceSettingReaders.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

#include <cmath>

namespace Orvex::Native::Media::Sources
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

namespace
{

// Scans in list order and tests the kind along with the key, so an entry of an unsuitable kind
// does not hide a later one: with a Text and then an Int64 under one key, IntSetting gets the
// second. The pointer leads into the list and is good only while the list is unchanged.
template <typename Accept> const SourceProviderSetting* FirstAccepted(const SourceProviderSettings& settings,
                                                                        std::wstring_view key, Accept accept)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key && accept(setting.kind))
        {
            return &setting;
        }
    }
    return nullptr;
}

// Duplicates are not looked for. When a key is added twice with the same kind, the readers find
// the earlier entry.
void Append(SourceProviderSettings& settings, SourceProviderSetting setting)
{
    settings.push_back(std::move(setting));
}

// Sets the key and kind alone; the caller must still fill the value field that this kind selects.
SourceProviderSetting Named(std::wstring key, SourceProviderSettingKind kind)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    return setting;
}

} // namespace

// Double, Boolean and Color entries are passed over. An empty text counts as a value and is
// returned, not replaced by the default.
std::wstring StringSetting(const SourceProviderSettings& settings, std::wstring_view key, std::wstring defaultValue)
{
    const SourceProviderSetting* setting = FirstAccepted(settings, key, [](SourceProviderSettingKind kind) {
        return kind == SourceProviderSettingKind::Int64 || kind == SourceProviderSettingKind::Text ||
               kind == SourceProviderSettingKind::Path;
    });
    if (setting == nullptr)
    {
        return defaultValue;
    }
    return setting->kind == SourceProviderSettingKind::Int64 ? std::to_wstring(setting->intValue) : setting->textValue;
}

// Rounding gives 3 for 2.5 and -3 for -2.5. Text is not parsed, so a Text entry holding digits is
// passed over.
std::int64_t IntSetting(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t defaultValue)
{
    const SourceProviderSetting* setting = FirstAccepted(settings, key, [](SourceProviderSettingKind kind) {
        return kind == SourceProviderSettingKind::Int64 || kind == SourceProviderSettingKind::Double;
    });
    if (setting == nullptr)
    {
        return defaultValue;
    }
    return setting->kind == SourceProviderSettingKind::Int64 ? setting->intValue : std::llround(setting->doubleValue);
}

// Widening is exact up to 2^53 in magnitude; larger integers may lose their low digits.
double DoubleSetting(const SourceProviderSettings& settings, std::wstring_view key, double defaultValue)
{
    const SourceProviderSetting* setting = FirstAccepted(settings, key, [](SourceProviderSettingKind kind) {
        return kind == SourceProviderSettingKind::Int64 || kind == SourceProviderSettingKind::Double;
    });
    if (setting == nullptr)
    {
        return defaultValue;
    }
    return setting->kind == SourceProviderSettingKind::Double ? setting->doubleValue
                                                             : static_cast<double>(setting->intValue);
}

// Numbers do not stand in for truth values: an Int64 entry of 1 is passed over.
bool BoolSetting(const SourceProviderSettings& settings, std::wstring_view key, bool defaultValue)
{
    const SourceProviderSetting* setting = FirstAccepted(
        settings, key, [](SourceProviderSettingKind kind) { return kind == SourceProviderSettingKind::Boolean; });
    return setting != nullptr ? setting->boolValue : defaultValue;
}

// The predicate accepts every kind, so an unusable first entry gives the default even if a valid
// Color entry with the same key follows it. The local is read only after success, because a
// refused integer may have written to it.
std::uint32_t ColorSetting(const SourceProviderSettings& settings, std::wstring_view key, std::uint32_t defaultValue)
{
    const SourceProviderSetting* setting = FirstAccepted(settings, key, [](SourceProviderSettingKind) { return true; });
    std::uint32_t color = 0;
    return setting != nullptr && TryColorSetting(*setting, color) ? color : defaultValue;
}

bool TryColorSetting(const SourceProviderSetting& setting, std::uint32_t& color)
{
    switch (setting.kind)
    {
    case SourceProviderSettingKind::Color:
        color = setting.colorValue;
        return true;
    case SourceProviderSettingKind::Int64:
        // The low 32 bits are stored before the range is tested: -1 stores 0xFFFFFFFF and returns
        // false. Callers must use the colour only when the result is true.
        color = static_cast<std::uint32_t>(setting.intValue);
        return setting.intValue >= 0 && setting.intValue <= 0xFFFFFFFFll;
    case SourceProviderSettingKind::Text:
        // Text has alpha first and is reordered by the parser, whereas an integer is taken as
        // already being in the stored order.
        return TryParseArgbHexColor(setting.textValue, color);
    default:
        return false;
    }
}

// The output is written only at the very end, so a refused text leaves the caller's colour as it
// was.
bool TryParseArgbHexColor(std::wstring text, std::uint32_t& color)
{
    std::wstring_view digits = Core::Text::TrimWideSpace(text);
    // Just one mark is removed, after the trimming. A second mark, or a space between the mark and
    // the digits, stays in the text and makes it fail below.
    if (!digits.empty() && digits.front() == L'#')
    {
        digits.remove_prefix(1);
    }
    std::wstring full(digits);
    if (full.size() == 6)
    {
        full.insert(0, L"FF");
    }
    // Exactly eight digits go on, which fill the 32 bits of the value, so the shifts below lose
    // nothing.
    if (full.size() != 8)
    {
        return false;
    }
    std::uint32_t value = 0;
    for (const wchar_t c : full)
    {
        if (!Core::Text::IsAsciiHexDigit(c))
        {
            return false;
        }
        const wchar_t lower = Core::Text::AsciiLower(c);
        value = (value << 4) | static_cast<std::uint32_t>(Core::Text::IsAsciiDigit(c) ? c - L'0' : lower - L'a' + 10);
    }
    // Rotates left by eight bits to move alpha from the top to the bottom: "#80112233" becomes
    // 0x11223380, and "#112233", completed to FF112233, becomes 0x112233FF.
    color = (value << 8) | (value >> 24);
    return true;
}

std::wstring TrimLower(std::wstring_view text)
{
    return Core::Text::AsciiLowered(Core::Text::TrimWideSpace(text));
}

void AddBoolDefault(SourceProviderSettings& settings, std::wstring key, bool value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Boolean);
    setting.boolValue = value;
    Append(settings, std::move(setting));
}

void AddIntDefault(SourceProviderSettings& settings, std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Int64);
    setting.intValue = value;
    Append(settings, std::move(setting));
}

// StringSetting does not accept Double, so such a default is read back through DoubleSetting or
// IntSetting.
void AddDoubleDefault(SourceProviderSettings& settings, std::wstring key, double value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Double);
    setting.doubleValue = value;
    Append(settings, std::move(setting));
}

void AddTextDefault(SourceProviderSettings& settings, std::wstring key, std::wstring value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Text);
    setting.textValue = std::move(value);
    Append(settings, std::move(setting));
}

// Shares the text field with Text entries and differs in kind: StringSetting reads both, but
// TryColorSetting refuses a Path.
void AddPathDefault(SourceProviderSettings& settings, std::wstring key, std::wstring value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Path);
    setting.textValue = std::move(value);
    Append(settings, std::move(setting));
}

// The value is stored without reordering, so the caller passes alpha in the low byte: opaque red
// is 0xFF0000FF.
void AddColorDefault(SourceProviderSettings& settings, std::wstring key, std::uint32_t value)
{
    SourceProviderSetting setting = Named(std::move(key), SourceProviderSettingKind::Color);
    setting.colorValue = value;
    Append(settings, std::move(setting));
}

} // namespace Orvex::Native::Media::Sources
