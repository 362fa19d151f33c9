#pragma once

#include "runtime/core/filters/FilterCatalogRecords.h"

namespace Orvex::Native::Core
{

// Appends the parameter visibility conditions that the engine owns for certain filter
// kinds (the advanced mask, noise suppression and the shader effects' filters) and
// for every filter of the provider "orvex.shader-effects". Only ever appends: no
// condition is removed, replaced or reordered, no parameter is added, and nothing
// else in the record changes. A rule naming a parameter the record lacks is skipped;
// a rule for a parameter whose identifier occurs twice goes to the first of them.
// Applying it twice appends every condition twice.
void ApplyOwnedFilterVisibilityRules(FilterCatalogRecord& record);

} // namespace Orvex::Native::Core
