#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <string>

namespace Orvex::Native::Core::SettingsRows
{

// One preview background per registered source type, in registry order. They are read
// only while "sourcePreview.useForAllTypes" is off.
void AppendSourcePreviewBackgroundRows(std::vector<SettingDescriptor>& rows)
{
    for (const SourceTypeMetadataRecord& type : SourceTypeRegistry::All())
    {
        std::wstring label(type.name);
        label.append(L" preview background");
        rows.push_back(CoreTextSetting(SourcePreviewTypeBackgroundSettingKey(static_cast<std::uint32_t>(type.value)),
                                       std::move(label), L"Source Preview", L"black", {L"black", L"checkerboard"},
                                       false));
    }
}

} // namespace Orvex::Native::Core::SettingsRows
