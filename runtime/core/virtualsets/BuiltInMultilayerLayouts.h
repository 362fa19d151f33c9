#pragma once

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <vector>

namespace Orvex::Native::Core::VirtualSets
{

// The 30 layouts that need no files, built afresh on every call in their fixed order,
// named in English whatever the interface language (NameKey carries the key).
std::vector<Set> BuiltInMultilayerLayouts();

} // namespace Orvex::Native::Core::VirtualSets
