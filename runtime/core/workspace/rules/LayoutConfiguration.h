#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// A layout's configuration holds when its direct render settings are valid, its type,
// size and frame rate are set, its five presets resolve in the catalog (the video preset
// one meant for layouts) and its size and frame rate are exactly the video preset's.
CoreResult ValidateLayoutConfiguration(const LayoutRecord& layout,
                                       const std::vector<LayoutPresetOptionRecord>& catalog);

// Whether another layout of the collection (any id but `excludedId`) bears the name,
// compared as stored and ignoring case.
bool LayoutNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view name,
                      std::wstring_view excludedId);

} // namespace Orvex::Native::Core
