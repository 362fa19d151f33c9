#pragma once

// The playback view of the source view exports, for the boundary's other callers.

#include "orvex/runtime/source_views.h"
#include "runtime/session/RuntimeResult.h"

#include <string>

namespace Orvex::Native::Runtime
{
class ApplicationSession;

// Fills an empty record with the playback state of `sourceId` and hands it an owner
// that orvex_runtime_source_provider_playback_snapshot_dispose frees; code 4 for an id
// that is gone or not ready yet, and then the record stays empty.
RuntimeResult PreparePlaybackRecord(const ApplicationSession& session, const std::wstring& sourceId,
                                    OrvexRuntimeSourceProviderPlaybackSnapshot& record);

} // namespace Orvex::Native::Runtime
