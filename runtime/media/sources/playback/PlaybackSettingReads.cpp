/*
 * Reads typed values out of a provider's settings by key. Each reader looks the entry up, checks
 * its kind and returns nullopt for a missing entry or an unsuitable kind, so callers can apply
 * their own default.
 */
#include "runtime/media/sources/playback/PlaybackSettingReads.h"

#include "runtime/media/sources/ImageProviderSupport.h"

#include <cmath>
#include <limits>

namespace Orvex::Native::Media::Sources::Playback
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

std::optional<std::wstring> ReadTextSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const SourceProviderSetting* entry = FindProviderSetting(settings, key);
    // Text and path entries both keep their content in textValue; an empty string is returned as a
    // value, not as absent.
    if (entry == nullptr ||
        (entry->kind != SourceProviderSettingKind::Text && entry->kind != SourceProviderSettingKind::Path))
    {
        return std::nullopt;
    }
    return entry->textValue;
}

std::optional<bool> ReadBoolSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const SourceProviderSetting* entry = FindProviderSetting(settings, key);
    // Numbers are not converted: an integer 1 does not count as true.
    if (entry == nullptr || entry->kind != SourceProviderSettingKind::Boolean)
    {
        return std::nullopt;
    }
    return entry->boolValue;
}

std::optional<double> ReadNumberSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const SourceProviderSetting* entry = FindProviderSetting(settings, key);
    if (entry == nullptr)
    {
        return std::nullopt;
    }
    if (entry->kind == SourceProviderSettingKind::Int64)
    {
        // Integers beyond 2^53 in magnitude may lose their lowest digits here.
        return static_cast<double>(entry->intValue);
    }
    if (entry->kind == SourceProviderSettingKind::Double)
    {
        return entry->doubleValue;
    }
    return std::nullopt;
}

std::optional<std::int32_t> ReadInt32Setting(const SourceProviderSettings& settings, std::wstring_view key)
{
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const SourceProviderSetting* entry = FindProviderSetting(settings, key);
    if (entry == nullptr)
    {
        return std::nullopt;
    }
    if (entry->kind == SourceProviderSettingKind::Int64)
    {
        // Values out of range are refused rather than clamped, so a caller never gets a number
        // that was not set.
        if (entry->intValue < kMin || entry->intValue > kMax)
        {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(entry->intValue);
    }
    if (entry->kind == SourceProviderSettingKind::Double)
    {
        // Needed before the range test: NaN would pass both comparisons, and casting it to an
        // integer is undefined.
        if (!std::isfinite(entry->doubleValue))
        {
            return std::nullopt;
        }
        const double rounded = std::round(entry->doubleValue); // halves away from zero
        // Tested after rounding: 2147483647.4 is accepted as 2147483647, while 2147483647.5 rounds
        // to 2147483648 and is refused.
        if (rounded < static_cast<double>(kMin) || rounded > static_cast<double>(kMax))
        {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(rounded);
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Media::Sources::Playback
