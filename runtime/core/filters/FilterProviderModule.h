#pragma once

#include "foundation/platform/DynamicModules.h"
#include "orvex/filter_provider/filter_provider.h"
#include "runtime/core/filters/FilterCatalogRecords.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// One provider module a pass accepted. Shared by the registry's list, by every
// instance and face analysis made from it; the last holder unloads it: the module's
// Unload callback runs once, then the library is closed.
struct FilterProviderModule
{
    FilterProviderModule() = default;
    FilterProviderModule(const FilterProviderModule&) = delete;
    FilterProviderModule& operator=(const FilterProviderModule&) = delete;
    ~FilterProviderModule();

    ::Orvex::Platform::Foundation::DynamicModuleHandle handle = nullptr;
    // The file as the directory listing named it.
    std::filesystem::path modulePath;
    // Set when a loading pass keeps the module; model files are found below it.
    std::filesystem::path payloadRoot;
    std::wstring providerId;
    std::wstring providerName;
    std::wstring providerVersion;
    OrvexFilterProviderApi api{};
    // The rows accepted from this module, in descriptor order.
    std::vector<FilterCatalogRecord> rows;
};

} // namespace Orvex::Native::Core
