#pragma once

// The body behind the marking layout and history reads, for callers that run it
// outside the export frame (the panel jobs).

#include "orvex/runtime/output_marking.h"

#include <string>

namespace Orvex::Native::Runtime
{

// Fills `snapshot` with the marks `args` names; a non-empty `collectionId` limits the
// read to that collection, and `requireFamily` makes the profile's family a condition.
OrvexRuntimeStatus CopyOutputMarkingLayout(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkingLayoutArgs* args,
                                           OrvexRuntimeOutputMarkingLayoutSnapshot* snapshot,
                                           const std::wstring& collectionId, bool requireFamily);

} // namespace Orvex::Native::Runtime
