#pragma once

// Playable previews of marked broadcast ranges for the output marking panel: a range of
// a finished recording plays from the recording itself; a range of a recording still
// being written is cut into a clip of its own, which the application session keeps
// until the host releases it by its token.

#include "orvex/runtime/output_marking.h"

#include <string>

namespace Orvex::Native::Runtime
{

// Fills `preview` (its size already set) for the closed range `args` names in the
// collection; the range fields of `args` must be 0.
OrvexRuntimeStatus PrepareBroadcastMarkPreview(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkRangeArgs& args,
                                               const std::wstring& collectionId,
                                               OrvexRuntimeOutputMarkPreviewSnapshot& preview);

// Releases the clip of the preview whose token `args` carries in place of the mark
// session id (`artifact_id`); a release
// names nothing else, neither in `args` nor as the job's collection.
OrvexRuntimeStatus ReleaseBroadcastMarkPreview(OrvexRuntimeHandle handle, const OrvexRuntimeOutputMarkRangeArgs& args,
                                               const std::wstring& jobCollectionId);

} // namespace Orvex::Native::Runtime
