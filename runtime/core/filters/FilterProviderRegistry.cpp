#include "runtime/core/filters/FilterProviderRegistry.h"

#include "runtime/core/filters/BuiltInFilterCatalog.h"

namespace Orvex::Native::Core
{

FilterProviderRegistry& FilterProviderRegistry::Instance()
{
    static FilterProviderRegistry registry;
    return registry;
}

FilterProviderRegistry::FilterProviderRegistry() : catalog_(SharedBuiltInCoreFilterCatalog()) {}

FilterCatalogSnapshot FilterProviderRegistry::Catalog() const
{
    return catalog_.load();
}

std::shared_ptr<const FilterCatalogRecord> FilterProviderRegistry::Find(std::wstring_view kind) const
{
    FilterCatalogSnapshot snapshot = catalog_.load();
    for (const FilterCatalogRecord& row : *snapshot)
    {
        if (row.kind == kind)
        {
            return std::shared_ptr<const FilterCatalogRecord>(snapshot, &row);
        }
    }
    return nullptr;
}

void FilterProviderRegistry::UnloadProviderModules()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    catalog_.store(SharedBuiltInCoreFilterCatalog());
}

} // namespace Orvex::Native::Core
