// The module's one export.
#include "shader-filters/ShaderFilterProvider.h"

// C linkage keeps the exported name unmangled, and default visibility lets a loader find it.
extern "C" __attribute__((visibility("default"))) OrvexFilterProviderStatus
orvex_filter_provider_get_api(uint32_t apiVersion, OrvexFilterProviderApi* api)
{
    return Orvex::ShaderFilters::GetProviderApi(apiVersion, api);
}
