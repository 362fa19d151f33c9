/*
 * Turns a source's flat list of keyed settings into one structured MotionTemplateSettings.
 * Template id, size, show delay and overrides are read for every source; a widget then adds its
 * element visibility and returns early. Other sources go on to field values, data binding, manual
 * rows and the dynamic content flag. Field bindings are built from the field values, so those must
 * be read first. Repeated groups are stored as a count plus numbered keys, and counts are clamped
 * before they drive a loop.
 */
#include "runtime/motionsources/MotionTemplateSourceSettings.h"

#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionCustomEventValues.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cwctype>
#include <limits>
#include <string>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Counts come from the settings themselves, so these caps bound the loops and allocations. The
// group cap applies to element and effect overrides separately, and the field cap to each manual
// row.
constexpr std::int64_t kMaxOverrideGroups = 8192;
constexpr std::int64_t kMaxManualRows = 512;
constexpr std::int64_t kMaxManualFields = 512;
constexpr std::int64_t kMaxPropertyKey = 10000;

// Blanks inside the text stay: "  a b " becomes "a b". The second loop stops at the first kept
// character, so an all-blank text yields an empty one.
std::wstring TrimSpaces(std::wstring_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])) != 0)
    {
        ++first;
    }
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])) != 0)
    {
        --last;
    }
    return std::wstring(text.substr(first, last - first));
}

// The prefix brings its own trailing dot: "templateOverride.element.", 3 and "nodeId" give
// "templateOverride.element.3.nodeId".
std::wstring Indexed(std::wstring_view prefix, std::int64_t index, std::wstring_view field)
{
    std::wstring key(prefix);
    key += std::to_wstring(index);
    key += L'.';
    key += field;
    return key;
}

// Flags of these sources default to true when absent or mistyped.
bool FlagSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    return BoolSetting(settings, key, true);
}

// The fallback covers only a missing setting or one of another kind; a stored 0 is kept. Clamping
// comes before the cast so that values don't wrap: -5 gives 0 and 5000000000 gives 4294967295.
std::uint32_t DimensionSetting(const SourceProviderSettings& settings, std::wstring_view key, std::uint32_t fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    if (setting == nullptr || setting->kind != SourceProviderSettingKind::Int64)
    {
        return fallback;
    }
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(setting->intValue, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::int64_t ClampedCount(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t maximum)
{
    return std::clamp<std::int64_t>(IntSetting(settings, key, 0), 0, maximum);
}

// Booleans as words, integers in decimal, doubles in the shortest six-digit general
// form, texts as stored; independent of the process locale.
std::wstring FieldValueText(const SourceProviderSetting& setting)
{
    switch (setting.kind)
    {
    case SourceProviderSettingKind::Boolean:
        return setting.boolValue ? L"true" : L"false";
    case SourceProviderSettingKind::Int64:
        return std::to_wstring(setting.intValue);
    case SourceProviderSettingKind::Double: {
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer), setting.doubleValue, std::chars_format::general, 6);
        // No terminator is written, so the returned end pointer marks the length. Six significant
        // digits always fit the buffer: 0.5 gives "0.5" and 1234567.0 gives "1.23457e+06".
        return std::wstring(buffer, written.ptr);
    }
    case SourceProviderSettingKind::Text:
    case SourceProviderSettingKind::Path:
        return setting.textValue;
    default:
        return {};
    }
}

// Shared by both override types, which differ only in the name of their id field.
template <typename Override>
void ReadOverrides(const SourceProviderSettings& settings, std::wstring_view prefix, std::wstring_view idField,
                   std::vector<Override>& out)
{
    const std::int64_t count = ClampedCount(settings, std::wstring(prefix) + L"count", kMaxOverrideGroups);
    for (std::int64_t index = 0; index < count; ++index)
    {
        std::wstring id = TrimSpaces(TextSetting(settings, Indexed(prefix, index, idField), L""));
        const std::int64_t key = IntSetting(settings, Indexed(prefix, index, L"key"), 0);
        // A bad group is skipped without ending the loop, so gaps in the numbering do no harm. The
        // upper bound on the key also makes the later narrowing to 32 bits lossless.
        if (id.empty() || key < 1 || key > kMaxPropertyKey)
        {
            continue;
        }
        Override& added = out.emplace_back();
        // Decided at compile time by whether the type has a nodeId member.
        if constexpr (requires { added.nodeId; })
        {
            added.nodeId = std::move(id);
        }
        else
        {
            added.effectId = std::move(id);
        }
        added.key = static_cast<std::int32_t>(key);
        added.value = TextSetting(settings, Indexed(prefix, index, L"value"), L"");
    }
}

// Case and outer blanks don't matter, and an unknown mode falls back to Local.
MotionTemplateDataSourceMode DataSourceMode(std::wstring_view text)
{
    const std::wstring mode = TrimLower(text);
    if (mode == L"databinding")
    {
        return MotionTemplateDataSourceMode::DataBinding;
    }
    if (mode == L"manual" || mode == L"manualdata")
    {
        return MotionTemplateDataSourceMode::Manual;
    }
    return MotionTemplateDataSourceMode::Local;
}

} // namespace

MotionTemplateSettings ParseMotionTemplateSettings(const SourceProviderSettings& settings,
                                                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context,
                                                   bool isWidget)
{
    MotionTemplateSettings parsed;
    parsed.templateId = TextSetting(settings, L"templateId", L"");
    parsed.templateWidth = DimensionSetting(settings, L"templateWidth", 1920);
    parsed.templateHeight = DimensionSetting(settings, L"templateHeight", 1080);
    parsed.showDelaySeconds = IntSetting(settings, Core::MotionShowDelaySettingKey, 0);
    ReadOverrides(settings, L"templateOverride.element.", L"nodeId", parsed.elementOverrides);
    ReadOverrides(settings, L"templateOverride.effect.", L"effectId", parsed.effectOverrides);

    // The early return leaves the field, binding and manual data members of a widget at their
    // defaults.
    if (isWidget)
    {
        parsed.isWidget = true;
        parsed.applicationDataFallback = context.isPreview;
        Core::DecodeWidgetVisibility(TextSetting(settings, Core::kWidgetVisibilitySetting, L""),
                                     parsed.widgetElementVisibility);
        return parsed;
    }

    parsed.activeEventElementId = TextSetting(settings, L"activeEventElementId", L"");
    parsed.animationPlaybackMode =
        NormalizeMotionTemplateAnimationPlaybackMode(TextSetting(settings, L"animationPlaybackMode", L""));

    constexpr std::wstring_view kFieldPrefix = L"field.";
    // Field names aren't known beforehand, so the whole list is scanned for the prefix. "field.
    // Title " yields the name "Title", and a blank name is dropped.
    for (const SourceProviderSetting& setting : settings)
    {
        if (!setting.key.starts_with(kFieldPrefix))
        {
            continue;
        }
        std::wstring name = TrimSpaces(std::wstring_view(setting.key).substr(kFieldPrefix.size()));
        if (!name.empty())
        {
            parsed.templateFieldValues.emplace_back(std::move(name), FieldValueText(setting));
        }
    }

    parsed.dataSourceMode = DataSourceMode(TextSetting(settings, L"dataSource.mode", L"local"));
    parsed.dataSourceLive = FlagSetting(settings, L"dataSource.live");
    parsed.dataBindingSourceId = TrimSpaces(TextSetting(settings, L"dataBinding.sourceId", L""));
    parsed.dataBindingRow = TrimSpaces(TextSetting(settings, L"dataBinding.row", L"0"));
    // Clamped before narrowing, but not compared with the row count, which is read further down,
    // so it can lie past the last row.
    parsed.manualSelectedRow =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(IntSetting(settings, L"manualData.selectedRow", 0), 0, 512));
    parsed.manualAutoNext = FlagSetting(settings, L"manualData.autoNext");
    parsed.manualLoop = FlagSetting(settings, L"manualData.loop");
    // The lower bound of 1 keeps the interval from being zero, which would give the automatic
    // advance no step.
    parsed.manualIntervalSeconds = std::clamp<std::int64_t>(IntSetting(settings, L"manualData.intervalSeconds", 5), 1, 3600);

    // Gives one binding per field value, in the same order; binding keys for a field without a
    // "field." setting are ignored. For "Title" the table is read from
    // "dataBinding.field.Title.table".
    for (const auto& [name, value] : parsed.templateFieldValues)
    {
        const std::wstring base = L"dataBinding.field." + name + L".";
        MotionTemplateFieldBinding& binding = parsed.fieldBindings.emplace_back();
        binding.fieldName = name;
        binding.table = TextSetting(settings, base + L"table", L"Default");
        binding.column = TextSetting(settings, base + L"column", L"Auto");
        binding.format = TextSetting(settings, base + L"format", L"{0}");
    }

    const std::int64_t rows = ClampedCount(settings, L"manualData.count", kMaxManualRows);
    parsed.manualRows.reserve(static_cast<std::size_t>(rows));
    for (std::int64_t row = 0; row < rows; ++row)
    {
        const std::wstring rowPrefix = L"manualData." + std::to_wstring(row) + L".";
        // Added even when the row turns out to have no fields, so a position in manualRows always
        // equals the row number in the settings keys.
        MotionTemplateTextPairs& pairs = parsed.manualRows.emplace_back();
        const std::int64_t fields = ClampedCount(settings, rowPrefix + L"field.count", kMaxManualFields);
        for (std::int64_t field = 0; field < fields; ++field)
        {
            // For row 2 and field 0 the key is read from "manualData.2.field.0.key"; entries with
            // a blank key are left out.
            const std::wstring fieldPrefix = rowPrefix + L"field.";
            std::wstring key = TrimSpaces(TextSetting(settings, Indexed(fieldPrefix, field, L"key"), L""));
            if (!key.empty())
            {
                pairs.emplace_back(std::move(key), TextSetting(settings, Indexed(fieldPrefix, field, L"value"), L""));
            }
        }
    }

    // Presence is recorded apart from the value, so an absent key can be told from one set to
    // false. A key that is present but not a boolean counts as true.
    if (FindSetting(settings, kMotionTemplateDynamicContentActiveSettingKey) != nullptr)
    {
        parsed.dynamicContentKeyPresent = true;
        parsed.dynamicContentActive = FlagSetting(settings, kMotionTemplateDynamicContentActiveSettingKey);
    }
    return parsed;
}

} // namespace Orvex::Native::Motion::Sources
