#include "runtime/core/scenes/SourceDimensions.h"

#include "runtime/core/domain/SourceSettingAccess.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core::SourceDimensions
{
namespace
{

std::optional<double> Number(const std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const SourceSettingRecord& setting) { return setting.key == key; });
    if (found == settings.end())
    {
        return std::nullopt;
    }
    switch (found->value.kind)
    {
    case SettingValueKind::Int64:
        return static_cast<double>(found->value.int64Value);
    case SettingValueKind::Double:
        return found->value.doubleValue;
    default:
        return std::nullopt;
    }
}

bool CustomExtents(const std::vector<SourceSettingRecord>& settings)
{
    return SourceSettingBoolean(settings, L"customTextExtentsEnabled", false);
}

void WriteDimension(std::vector<SourceSettingRecord>& settings, const std::wstring& key, double value)
{
    SettingValue stored = value == std::trunc(value) && std::isfinite(value)
                              ? SettingValue::Int64(static_cast<std::int64_t>(value))
                              : SettingValue::Double(value);
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const SourceSettingRecord& setting) { return setting.key == key; });
    if (found == settings.end())
    {
        settings.push_back(SourceSettingRecord{key, std::move(stored)});
    }
    else
    {
        found->value = std::move(stored);
    }
}

} // namespace

std::optional<Dimensions> Read(const SourceDefinitionRecord& source)
{
    const bool custom = CustomExtents(source.settings);
    Dimensions dimensions;
    dimensions.widthKey = custom ? L"customWidth" : L"width";
    dimensions.heightKey = custom ? L"customHeight" : L"height";
    const std::optional<double> width = Number(source.settings, dimensions.widthKey);
    const std::optional<double> height = Number(source.settings, dimensions.heightKey);
    if (!width || !height || !(*width > 0.0) || !(*height > 0.0) || !std::isfinite(*width) || !std::isfinite(*height))
    {
        return std::nullopt;
    }
    dimensions.width = *width;
    dimensions.height = *height;
    return dimensions;
}

void Apply(double width, double height, std::vector<SourceSettingRecord>& settings)
{
    const bool custom = CustomExtents(settings);
    WriteDimension(settings, custom ? L"customWidth" : L"width", width);
    WriteDimension(settings, custom ? L"customHeight" : L"height", height);
}

} // namespace Orvex::Native::Core::SourceDimensions
