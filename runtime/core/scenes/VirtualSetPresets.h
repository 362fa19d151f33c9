#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvex::Native::Core::VirtualSets
{

// The text of the first text setting with `key`; empty when there is none.
std::wstring ReadPresetSetting(const SourceDefinitionRecord& source, std::wstring_view key);

// "multilayer.preset." + item id + "." + option.
std::wstring PresetOptionKey(std::wstring_view itemId, std::wstring_view option);

// Rewrites the preset owner and the per-item preset options of a layered source whose
// scene items were copied under new ids (`itemIds`: old id to new id). The order of
// the settings is kept.
void RemapPresetPlacements(SourceDefinitionRecord& source,
                           const std::unordered_map<std::wstring, std::wstring>& itemIds);

} // namespace Orvex::Native::Core::VirtualSets
