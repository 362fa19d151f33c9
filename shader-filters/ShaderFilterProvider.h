#pragma once

// The plug-in's side of the filter provider interface: the entry point that fills the
// 18-slot table, and the slots behind it.
#include "orvex/filter_provider/filter_provider.h"

namespace Orvex::ShaderFilters
{

// What orvex_filter_provider_get_api answers.
OrvexFilterProviderStatus GetProviderApi(uint32_t apiVersion, OrvexFilterProviderApi* api);

} // namespace Orvex::ShaderFilters
