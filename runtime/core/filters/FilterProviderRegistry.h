#pragma once

#include "foundation/threading/AtomicSharedPtr.h"
#include "runtime/core/filters/FilterCatalogRecords.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// One published state of the merged filter catalog. It never changes; loading or
// unloading provider modules publishes a new one, and a reader keeps the rows it
// holds alive for as long as it holds them.
using FilterCatalogSnapshot = std::shared_ptr<const std::vector<FilterCatalogRecord>>;

// The process-wide merged filter catalog: the built-in rows first, in their fixed
// order, then the rows of loaded provider modules. Until a module is loaded, and
// again after the modules are unloaded, it holds the built-in rows alone.
class FilterProviderRegistry
{
public:
    // Created on the first call, safely under concurrent first calls.
    static FilterProviderRegistry& Instance();

    FilterProviderRegistry(const FilterProviderRegistry&) = delete;
    FilterProviderRegistry& operator=(const FilterProviderRegistry&) = delete;

    // The current catalog. Lock-free.
    FilterCatalogSnapshot Catalog() const;

    // The first row whose kind equals `kind` exactly (length and every code unit), or
    // null. The row shares ownership of the snapshot it was found in.
    std::shared_ptr<const FilterCatalogRecord> Find(std::wstring_view kind) const;

    // Releases every provider module and publishes the built-in catalog alone.
    void UnloadProviderModules();

private:
    FilterProviderRegistry();

    // Serialises the changes of the published catalog (and of the module list).
    std::mutex mutex_;
    Threading::AtomicSharedPtr<const std::vector<FilterCatalogRecord>> catalog_;
};

} // namespace Orvex::Native::Core
