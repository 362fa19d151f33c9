#pragma once

// Internal to the settings catalog: how its rows are written down and built.

#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core::SettingsRows
{

enum class Restart : bool
{
    No = false,
    Yes = true,
};

// Fixed rows whose default or options are known only while the catalog is built.
enum class RowRule : std::uint8_t
{
    None,
    // Options: the supported interface languages, "system" first.
    SupportedLanguageOptions,
    // Default: the user's Pictures folder, or "" when it cannot be resolved.
    PicturesFolderDefault,
};

// One fixed row as it stands in the source tables. Int64 and Double rows always carry
// both bounds of their kind. Everything points at literals, so the tables are constant
// data that is never destroyed.
struct StaticSettingRow
{
    std::wstring_view key;
    std::wstring_view label;
    std::wstring_view category;
    SettingValueKind kind = SettingValueKind::Boolean;
    bool booleanDefault = false;
    std::int64_t integerDefault = 0;
    double numberDefault = 0.0;
    std::wstring_view textDefault;
    std::int64_t minimumInteger = 0;
    std::int64_t maximumInteger = 0;
    double minimumNumber = 0.0;
    double maximumNumber = 0.0;
    std::span<const std::wstring_view> options;
    bool requiresRestart = false;
    RowRule rule = RowRule::None;
};

using OptionList = std::span<const std::wstring_view>;

constexpr StaticSettingRow BooleanRow(std::wstring_view key, std::wstring_view label, std::wstring_view category,
                                      bool defaultValue, Restart restart = Restart::No)
{
    StaticSettingRow row;
    row.key = key;
    row.label = label;
    row.category = category;
    row.kind = SettingValueKind::Boolean;
    row.booleanDefault = defaultValue;
    row.requiresRestart = restart == Restart::Yes;
    return row;
}

constexpr StaticSettingRow IntegerRow(std::wstring_view key, std::wstring_view label, std::wstring_view category,
                                      std::int64_t defaultValue, std::int64_t minimum, std::int64_t maximum)
{
    StaticSettingRow row;
    row.key = key;
    row.label = label;
    row.category = category;
    row.kind = SettingValueKind::Int64;
    row.integerDefault = defaultValue;
    row.minimumInteger = minimum;
    row.maximumInteger = maximum;
    return row;
}

constexpr StaticSettingRow NumberRow(std::wstring_view key, std::wstring_view label, std::wstring_view category,
                                     double defaultValue, double minimum, double maximum)
{
    StaticSettingRow row;
    row.key = key;
    row.label = label;
    row.category = category;
    row.kind = SettingValueKind::Double;
    row.numberDefault = defaultValue;
    row.minimumNumber = minimum;
    row.maximumNumber = maximum;
    return row;
}

constexpr StaticSettingRow TextRow(std::wstring_view key, std::wstring_view label, std::wstring_view category,
                                   std::wstring_view defaultValue, OptionList options = {})
{
    StaticSettingRow row;
    row.key = key;
    row.label = label;
    row.category = category;
    row.kind = SettingValueKind::Text;
    row.textDefault = defaultValue;
    row.options = options;
    return row;
}

constexpr StaticSettingRow SecretRow(std::wstring_view key, std::wstring_view label, std::wstring_view category)
{
    StaticSettingRow row;
    row.key = key;
    row.label = label;
    row.category = category;
    row.kind = SettingValueKind::SecretReference;
    return row;
}

// The interface language; a change needs a restart.
constexpr StaticSettingRow LanguageRow(std::wstring_view key, std::wstring_view label, std::wstring_view category,
                                       std::wstring_view defaultValue)
{
    StaticSettingRow row = TextRow(key, label, category, defaultValue);
    row.requiresRestart = true;
    row.rule = RowRule::SupportedLanguageOptions;
    return row;
}

constexpr StaticSettingRow PicturesFolderRow(std::wstring_view key, std::wstring_view label, std::wstring_view category)
{
    StaticSettingRow row = TextRow(key, label, category, {});
    row.rule = RowRule::PicturesFolderDefault;
    return row;
}

// The fixed rows, group by group, in catalog order.
std::span<const StaticSettingRow> SoundEffectGuestAndChatRows() noexcept;    // 80 rows
std::span<const StaticSettingRow> RuntimeAndRemoteControlRows() noexcept;    // 26 rows
std::span<const StaticSettingRow> WorkspaceAndEditorRows() noexcept;         // 125 rows
std::span<const StaticSettingRow> UpdateDiagnosticsAndMemoryRows() noexcept; // 28 rows
std::span<const StaticSettingRow> OutputAndPreviewGuideRows() noexcept;      // 71 rows
std::span<const StaticSettingRow> ReplayRows() noexcept;                     // 47 rows

// What the fixed rows need from outside the tables.
struct StaticRowContext
{
    std::vector<std::wstring> languageIds;
    std::wstring picturesFolder;
};

SettingDescriptor MakeDescriptor(const StaticSettingRow& row, const StaticRowContext& context);

// The Pictures folder as wide text, or "" (with one line on standard error) when the
// home folder cannot be resolved or its path is not valid UTF-8.
std::wstring ResolveScreenshotFolderDefault();

// Row builders for generated rows.
SettingDescriptor CoreTextSetting(std::wstring key, std::wstring label, std::wstring category,
                                  std::wstring defaultValue, std::vector<std::wstring> options, bool requiresRestart);
SettingDescriptor CoreSecretSetting(std::wstring key, std::wstring label, std::wstring category);
SettingDescriptor CoreBooleanSetting(std::wstring key, std::wstring label, std::wstring category, bool defaultValue,
                                     bool requiresRestart);
SettingDescriptor AudioTextSetting(std::wstring key, std::wstring label, std::wstring defaultValue,
                                   std::vector<std::wstring> options);
SettingDescriptor AudioBooleanSetting(std::wstring key, std::wstring label, bool defaultValue);
SettingDescriptor AudioGainSetting(std::wstring key, std::wstring label);
SettingDescriptor AudioBalanceSetting(std::wstring key, std::wstring label);
SettingDescriptor AudioIntegerSetting(std::wstring key, std::wstring label, std::int64_t defaultValue,
                                      std::int64_t minimum, std::int64_t maximum);

// "audio.global.<slotName>.<slotIndex + 1>.<field>".
std::wstring GlobalAudioSlotSettingKey(std::wstring_view slotName, std::uint32_t slotIndex, std::wstring_view field);

// Generated rows, in the order the catalog appends them.
void AppendSourcePreviewBackgroundRows(std::vector<SettingDescriptor>& rows);
void AppendDefaultMonitoringDeviceRow(std::vector<SettingDescriptor>& rows);
void AppendDesktopAndMicAudioSlotRows(std::vector<SettingDescriptor>& rows);
void AppendMeterMixerAndMasterRows(std::vector<SettingDescriptor>& rows, bool systemAudioDucking);
void AppendAudioBusRows(std::vector<SettingDescriptor>& rows);
void AppendAudioMonitorRows(std::vector<SettingDescriptor>& rows);
void AppendVirtualCameraRows(std::vector<SettingDescriptor>& rows, bool windowCaptureExclusion);
void AppendEffectAudioSlotRows(std::vector<SettingDescriptor>& rows);

// The 105 control rows of one global audio slot.
void AppendGlobalAudioControlSettings(std::vector<SettingDescriptor>& rows, std::wstring_view slotWord,
                                      std::uint32_t slotIndex, std::wstring labelPrefix);

// The built catalog: the rows and an index from each row's key to its position. The
// index's keys view the rows' own texts, so the storage is neither copied nor moved.
class SettingsCatalogStorage
{
public:
    // Throws std::logic_error at the first key that two rows share.
    explicit SettingsCatalogStorage(std::vector<SettingDescriptor> rows);
    SettingsCatalogStorage(const SettingsCatalogStorage&) = delete;
    SettingsCatalogStorage& operator=(const SettingsCatalogStorage&) = delete;

    std::span<const SettingDescriptor> Rows() const noexcept { return rows_; }
    const SettingDescriptor* Find(std::wstring_view key) const noexcept;

private:
    std::vector<SettingDescriptor> rows_;
    std::unordered_map<std::wstring_view, std::size_t> index_;
};

} // namespace Orvex::Native::Core::SettingsRows
