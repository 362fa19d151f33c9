/*
 * Reads and writes the size that some source types keep in their settings. RuleOf picks the keys,
 * defaults and limits for a source, and Read combines them with the stored settings into a
 * Dimensions. Apply takes such a Dimensions to write a new size under the same keys.
 */
#include "runtime/core/scenes/SourceDimensions.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core::SourceDimensions
{
namespace
{

// Both limits are inclusive and hold for width and height alike. `wholePixels` also decides
// whether the values are stored as Int64 or Double.
struct Rule
{
    const wchar_t* widthKey;
    const wchar_t* heightKey;
    double defaultWidth;
    double defaultHeight;
    double minimum;
    double maximum;
    bool wholePixels;
};

constexpr Rule kPixelRule{L"width", L"height", 1920, 1080, 1, 8192, true};
constexpr Rule kLiveChatRule{L"width", L"height", 600, 1080, 1, 8192, true};
constexpr Rule kTextRule{L"customWidth", L"customHeight", 100, 100, 32, 8000, false};

bool CustomTextExtents(const std::vector<SourceSettingRecord>& settings)
{
    return std::any_of(settings.begin(), settings.end(), [](const SourceSettingRecord& setting) {
        return setting.key == L"customTextExtentsEnabled" && setting.value.kind == SettingValueKind::Boolean &&
               setting.value.booleanValue;
    });
}

// Null means there is no size to handle, which Read turns into nullopt. Text has a size only while
// its custom extents are enabled.
const Rule* RuleOf(const SourceDefinitionRecord& source)
{
    switch (static_cast<SourceType>(source.source_type_value))
    {
    case SourceType::Browser:
    case SourceType::Solid:
    case SourceType::Gradient:
    case SourceType::Noise:
        return &kPixelRule;
    case SourceType::LiveChatSource:
        return &kLiveChatRule;
    case SourceType::TextGdi:
        return CustomTextExtents(source.settings) ? &kTextRule : nullptr;
    default:
        return nullptr;
    }
}

bool Acceptable(double value, const Rule& rule)
{
    // Under kPixelRule 1920 passes, while 0, 8193 and 1920.5 fail; kTextRule accepts 100.5.
    return std::isfinite(value) && value >= rule.minimum && value <= rule.maximum &&
           (!rule.wholePixels || value == std::trunc(value));
}

void WriteDimension(std::vector<SourceSettingRecord>& settings, const std::wstring& key, double value,
                    bool wholePixels)
{
    // trunc drops the fraction, so 1280.9 is stored as 1280.
    SettingValue stored = wholePixels ? SettingValue::Int64(static_cast<std::int64_t>(std::trunc(value)))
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
    const Rule* rule = RuleOf(source);
    if (rule == nullptr)
    {
        return std::nullopt;
    }
    // Starting from the defaults covers missing settings: a Browser source with only a width of
    // 1280 reads as 1280 by 1080.
    Dimensions dimensions{rule->defaultWidth, rule->defaultHeight, rule->widthKey, rule->heightKey,
                          rule->minimum,      rule->maximum,       rule->wholePixels};
    // A later setting of the same key overrides an earlier one.
    for (const SourceSettingRecord& setting : source.settings)
    {
        double* target = setting.key == dimensions.widthKey    ? &dimensions.width
                         : setting.key == dimensions.heightKey ? &dimensions.height
                                                               : nullptr;
        if (target == nullptr)
        {
            continue;
        }
        switch (setting.value.kind)
        {
        case SettingValueKind::Int64:
            *target = static_cast<double>(setting.value.int64Value);
            break;
        case SettingValueKind::Double:
            *target = setting.value.doubleValue;
            break;
        // A width or height of another kind rejects the whole size, even if a later setting of
        // that key holds a number.
        default:
            return std::nullopt;
        }
    }
    // Checked after the loop, so only the final values count and an overridden one may be out of
    // range.
    if (!Acceptable(dimensions.width, *rule) || !Acceptable(dimensions.height, *rule))
    {
        return std::nullopt;
    }
    return dimensions;
}

// The caller passes values within the limits of `dimensions`; Read returns nothing for a stored
// size outside them.
void Apply(const Dimensions& dimensions, double width, double height, std::vector<SourceSettingRecord>& settings)
{
    WriteDimension(settings, dimensions.widthKey, width, dimensions.wholePixels);
    WriteDimension(settings, dimensions.heightKey, height, dimensions.wholePixels);
}

} // namespace Orvex::Native::Core::SourceDimensions
