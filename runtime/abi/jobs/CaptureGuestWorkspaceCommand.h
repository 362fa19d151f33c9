#pragma once

// The capture of guest commands submitted as workspace jobs (kind 65): the record of the
// sub-kind and its texts are copied now, and the job later runs the same checks and
// guest operation as the matching export, with the job's batch id, write mode and
// collection scope.

#include "orvex/runtime/workspace_jobs.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{

// A text of a captured record may hold this many code units; one more is refused.
inline constexpr std::size_t kLongestGuestJobText = 32768;

// Checks the sub-kind, the job's scope fields and the record's size, copies the record
// with its texts and stores the operation in the request. A refusal leaves the request
// as it was.
OrvexRuntimeStatus CaptureGuestWorkspaceCommand(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                Jobs::WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime
