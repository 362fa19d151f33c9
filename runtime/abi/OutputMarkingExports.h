#pragma once

// The bodies behind the marking layout reads and the marking actions, for callers that run it
// outside the export frame (the panel jobs).

#include "orvex/runtime/output_marking.h"
#include "runtime/core/persistence/OutputMarkArtifacts.h"

#include <cstdint>
#include <filesystem>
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

class ApplicationSession;

// One closed range of a broadcast mark session, with the session's row and the length
// recorded so far when the session is still running (0 otherwise).
struct BroadcastMarkSelection
{
    Core::PersistedOutputMarkArtifactRow artifact;
    Core::PersistedOutputMarkRangeRow range;
    std::int64_t liveRecordedNanoseconds = 0;
};

// A selection names a collection and a layout, profile, session and range of 1 to 512
// characters each.
bool ValidBroadcastMarkSelection(const OrvexRuntimeOutputMarkRangeArgs* args, const std::wstring& collectionId);

// Finds the closed range `args` names in a broadcasting profile's marks of the layout;
// a range that is gone or still open is "no longer available".
OrvexRuntimeStatus ReadBroadcastMarkSelection(ApplicationSession& session, const OrvexRuntimeOutputMarkRangeArgs& args,
                                              const std::wstring& collectionId, BroadcastMarkSelection& selection);

// The length of a recording with a video stream, 0 when it cannot be told.
std::int64_t ProbeBroadcastMarkMediaDuration(const std::filesystem::path& payloadRoot, const std::wstring& mediaPath);

} // namespace Orvex::Native::Runtime
