#pragma once

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The built-in layout preset options followed by the snapshot's custom presets, ordered
// by kind, then (for every kind but the layout types) by name and id.
std::vector<LayoutPresetOptionRecord> BuildLayoutPresetCatalogForState(const DomainSnapshot& snapshot);

// Some scene has exactly that id and that collection.
bool IsSceneInCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                         std::wstring_view collectionId) noexcept;

} // namespace Orvex::Native::Core
