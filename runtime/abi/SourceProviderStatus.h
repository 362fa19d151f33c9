#pragma once

// The status record a source provider result leaves the exported interface as.

#include "orvex/runtime/types.h"
#include "runtime/media/providers/SourceProviderResult.h"

namespace Orvex::Native::Runtime
{

// Success gives the plain success status. A failure with a diagnostic first writes
// one diagnostic report (component "Source", operation "Source lifecycle"); the
// status carries the localized text of the result's key, or its message without
// one, as an error the caller can recover from by abandoning the operation.
OrvexRuntimeStatus SourceProviderResultToRuntimeStatus(const Providers::SourceProviderResult& result);

} // namespace Orvex::Native::Runtime
