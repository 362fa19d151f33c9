#pragma once

// The discovery implementations behind the exports, which the workspace job panel
// operations call with their own copied records, and the capture catalog view the
// capture catalog job fills.

#include "orvex/runtime/source_discovery.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus orvex_runtime_ndi_discover_sources_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeNdiDiscoveryArgs* args,
                                                                     OrvexRuntimeNdiSourceDiscoverySnapshot* snapshot);
OrvexRuntimeStatus orvex_runtime_omt_discover_sources_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeOmtDiscoveryArgs* args,
                                                                     OrvexRuntimeOmtSourceDiscoverySnapshot* snapshot);

// Zeroes the record and fills it with the displays, the capturable windows and the
// three choice lists of the capture dialogs; the host disposes it.
OrvexRuntimeStatus PrepareCaptureCatalogView(OrvexRuntimeCaptureCatalogSnapshot& record);

} // namespace Orvex::Native::Runtime
