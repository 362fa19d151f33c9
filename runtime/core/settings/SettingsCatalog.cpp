#include "runtime/core/settings/CoreSettingsCatalog.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace Orvex::Native::Core
{
namespace SettingsRows
{

SettingsCatalogStorage::SettingsCatalogStorage(std::vector<SettingDescriptor> rows) : rows_(std::move(rows))
{
    // Sized once for every row, so filling it never rehashes.
    index_.max_load_factor(1.0F);
    index_.reserve(rows_.size());
    for (std::size_t position = 0; position < rows_.size(); ++position)
    {
        if (!index_.emplace(std::wstring_view(rows_[position].key), position).second)
        {
            throw std::logic_error("The native Core settings catalog contains a duplicate key.");
        }
    }
}

const SettingDescriptor* SettingsCatalogStorage::Find(std::wstring_view key) const noexcept
{
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &rows_[found->second];
}

} // namespace SettingsRows

namespace
{

using namespace SettingsRows;

constexpr std::size_t StaticRowCount = 377;
constexpr std::size_t RowsPerGlobalAudioSlot = 105;

std::size_t GeneratedRowCount(const ::Orvex::Platform::Features::PlatformFeatureCatalog& features)
{
    std::size_t count = SourceTypeRegistry::All().size();
    count += 1;                                       // default monitoring device
    count += (16 + 6) * (1 + RowsPerGlobalAudioSlot); // desktop and mic slots with their endpoints
    count += 14 + (features.systemAudioDucking ? 1 : 0);
    count += 8 * (7 + 8 * 5); // buses with their monitor sends
    count += 8 * 5;           // monitors
    count += 8 * 3 + (features.windowCaptureExclusion ? 1 : 0);
    count += 2 + 2 * RowsPerGlobalAudioSlot; // sound effect and transition slots
    return count;
}

const SettingsCatalogStorage& CatalogStorage() noexcept
{
    // Built once under the thread-safe initialization of the static and never freed, so
    // readers that outlive static destruction never touch released rows. A duplicate key
    // escapes this noexcept function and ends the process.
    static const SettingsCatalogStorage* const catalog =
        new SettingsCatalogStorage(BuildCoreSettingsRows(::Orvex::Platform::Features::QueryPlatformFeatureCatalog()));
    return *catalog;
}

} // namespace

std::vector<SettingDescriptor>
BuildCoreSettingsRows(const ::Orvex::Platform::Features::PlatformFeatureCatalog& features)
{
    const StaticRowContext context{Localization::SupportedLanguageIds(), ResolveScreenshotFolderDefault()};

    std::vector<SettingDescriptor> rows;
    rows.reserve(StaticRowCount + GeneratedRowCount(features));
    for (std::span<const StaticSettingRow> group :
         {SoundEffectGuestAndChatRows(), RuntimeAndRemoteControlRows(), WorkspaceAndEditorRows(),
          UpdateDiagnosticsAndMemoryRows(), OutputAndPreviewGuideRows(), ReplayRows()})
    {
        for (const StaticSettingRow& row : group)
        {
            rows.push_back(MakeDescriptor(row, context));
        }
    }

    AppendSourcePreviewBackgroundRows(rows);
    AppendDefaultMonitoringDeviceRow(rows);
    AppendDesktopAndMicAudioSlotRows(rows);
    AppendMeterMixerAndMasterRows(rows, features.systemAudioDucking);
    AppendAudioBusRows(rows);
    AppendAudioMonitorRows(rows);
    AppendVirtualCameraRows(rows, features.windowCaptureExclusion);
    AppendEffectAudioSlotRows(rows);
    return rows;
}

std::span<const SettingDescriptor> CoreSettingsCatalog() noexcept
{
    return CatalogStorage().Rows();
}

const SettingDescriptor* FindCoreSettingDescriptor(std::wstring_view key) noexcept
{
    return CatalogStorage().Find(key);
}

} // namespace Orvex::Native::Core
