/*
 * Builds typed setting entries and reads them back by key. Each appender pushes one entry with its
 * key, its kind and the single value field that belongs to that kind. The readers look an entry up
 * with FindSetting, check the kind before they use a value field, and give the caller's fallback
 * when the key is missing or the kind does not fit. Whole-number reads go through SettingInteger,
 * so a Double can serve as an integer, while Boolean reads convert nothing.
 */
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <cmath>
#include <utility>

namespace Orvex::Native::Motion::Sources
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Appends without searching for the key, so a default added behind an entry with the same key does
// not override it.
void AddTextDefault(SourceProviderSettings& list, std::wstring key, std::wstring value)
{
    SourceProviderSetting& setting = list.emplace_back();
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
}

void AddIntDefault(SourceProviderSettings& list, std::wstring key, std::int64_t value)
{
    SourceProviderSetting& setting = list.emplace_back();
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
}

void AddBoolDefault(SourceProviderSettings& list, std::wstring key, bool value)
{
    SourceProviderSetting& setting = list.emplace_back();
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
}

void AddDoubleDefault(SourceProviderSettings& list, std::wstring key, double value)
{
    SourceProviderSetting& setting = list.emplace_back();
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
}

const SourceProviderSetting* FindSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            // The pointer leads into the caller's list and must not be used after that list
            // changes or goes away.
            return &setting;
        }
    }
    return nullptr;
}

std::optional<std::int64_t> SettingInteger(const SourceProviderSetting& setting)
{
    if (setting.kind == SourceProviderSettingKind::Int64)
    {
        return setting.intValue;
    }
    // The finite test has to come before the casts: a NaN would fail both range comparisons below
    // and reach the conversion, which is undefined for it.
    if (setting.kind != SourceProviderSettingKind::Double || !std::isfinite(setting.doubleValue))
    {
        return std::nullopt;
    }
    // Beyond the 64-bit range the nearest integer is the range's end.
    const double rounded = std::round(setting.doubleValue);
    // As a double this literal is 2^63, one above INT64_MAX, so >= catches the first value that no
    // longer fits.
    if (rounded >= 9223372036854775807.0)
    {
        return INT64_MAX;
    }
    if (rounded <= -9223372036854775808.0)
    {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t IntSetting(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    // A Double of 2.5 gives 3, while a Text entry gives the fallback.
    return SettingInteger(*setting).value_or(fallback);
}

bool BoolSetting(const SourceProviderSettings& settings, std::wstring_view key, bool fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    return setting != nullptr && setting->kind == SourceProviderSettingKind::Boolean ? setting->boolValue : fallback;
}

double NumberSetting(const SourceProviderSettings& settings, std::wstring_view key, double fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    if (setting->kind == SourceProviderSettingKind::Int64)
    {
        return static_cast<double>(setting->intValue);
    }
    return setting->kind == SourceProviderSettingKind::Double ? setting->doubleValue : fallback;
}

} // namespace Orvex::Native::Motion::Sources
