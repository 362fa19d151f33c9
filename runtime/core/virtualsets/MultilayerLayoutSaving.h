#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core::VirtualSets
{

// Saves the draft over its set as a new multilayer layout in the library under
// `name` (1 to 160 characters after trimming) and its images, published by one rename;
// `id` receives the new library id. With a snapshot, the multilayer item's id and the
// layout on screen, each unchanged layer takes its item's current placement.
CoreResult SaveMultilayerLayout(const Set& set, const Draft& draft, std::wstring_view name, std::wstring& id,
                                const DomainSnapshot* snapshot = nullptr, std::wstring_view sceneItemId = {},
                                std::wstring_view layoutId = {});

// An empty free slot with a fresh layer id. Throws InvalidSet when the random source
// fails.
Slot NewMultilayerSlot();

} // namespace Orvex::Native::Core::VirtualSets
