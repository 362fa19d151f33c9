#pragma once

#include "runtime/core/filters/FilterCatalogRecords.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Core
{

// The 40 filters the engine itself implements (26 visual, then 14 audio), in their
// fixed order, with the owned visibility rules already applied. Built once, on the
// first call, under the language's thread-safe static initialisation; every caller
// receives the same read-only vector for the life of the process. A failure while
// it is built (a text look-up, memory) ends the process: no partly built catalog is
// ever returned.
const std::vector<FilterCatalogRecord>& BuiltInCoreFilterCatalog() noexcept;

// The same vector under shared ownership, so that a published catalog snapshot can
// hold it without a copy and outlive the static that made it.
std::shared_ptr<const std::vector<FilterCatalogRecord>> SharedBuiltInCoreFilterCatalog() noexcept;

} // namespace Orvex::Native::Core
