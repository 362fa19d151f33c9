/*
 * Decides by key, and in one case by source type too, which source settings persist, and filters a
 * source's list by that same rule.
 */
#include "runtime/core/workspace/SourceSettingPersistence.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>

namespace Orvex::Native::Core
{

bool IsPersistentSourceSetting(std::uint32_t sourceTypeValue, std::wstring_view key) noexcept
{
    if (key == kRuntimeOnlySpotlightSettingKey)
    {
        return false;
    }
    // Both conditions must hold: the same key on another type of source stays persistent.
    return !(key == kRuntimeOnlyCameraGridSettingKey &&
             sourceTypeValue == static_cast<std::uint32_t>(SourceType::DynamicCameraGrid));
}

void RemoveNonPersistentSourceSettings(SourceDefinitionRecord& source)
{
    std::erase_if(source.settings, [&](const SourceSettingRecord& setting) {
        return !IsPersistentSourceSetting(source.source_type_value, setting.key);
    });
}

} // namespace Orvex::Native::Core
