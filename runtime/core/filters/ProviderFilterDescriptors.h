#pragma once

#include "orvex/filter_provider/filter_provider.h"
#include "runtime/core/filters/FilterCatalogRecords.h"

#include <string_view>

namespace Orvex::Native::Core
{

// The provider id whose rows also receive the engine's own visibility rules.
inline constexpr std::wstring_view kShaderEffectsProviderId = L"orvex.shader-effects";

// Checks a module's filter descriptor with its parameter and option arrays and turns
// it into a catalog row of that provider. Throws std::runtime_error with the reason
// when the descriptor is malformed; reads nothing beyond the arrays it is given.
FilterCatalogRecord CopyFilterDescriptor(const OrvexFilterProviderFilterDescriptor& descriptor,
                                         std::wstring_view providerId, std::wstring_view providerName,
                                         std::wstring_view providerVersion);

} // namespace Orvex::Native::Core
