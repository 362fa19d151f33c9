#pragma once

// The bodies behind the marking layout reads and the marking actions, for callers that run it
// outside the export frame (the panel jobs).

#include "orvex/runtime/output_marking.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime
{

// Fills `snapshot` with the marks `args` names; a non-empty `collectionId` limits the
// read to that collection, and `requireFamily` makes the profile's family a condition.
OrvexRuntimeStatus CopyOutputMarkingLayout(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                                           OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot,
                                           const std::wstring& collectionId, bool requireFamily);

// Deletes saved marks or exports marked ranges, as the marking apply exports do;
// `exportedCount` holds the clips finished so far, also when a later one fails.
OrvexRuntimeStatus ApplyOutputMarkingAction(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkActionArgs* args,
                                            std::uint32_t* exportedCount, const std::wstring& collectionId,
                                            bool requireFamily);

} // namespace Orvex::Native::Runtime
