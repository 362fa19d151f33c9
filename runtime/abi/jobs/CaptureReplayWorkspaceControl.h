#pragma once

// The capture of replay control jobs (kind 76, sub-kinds below 100).

#include "orvex/runtime/workspace_jobs.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{

// Checks the job's replay arguments and stores in the request the call that runs the
// command when the job does, with what it needs copied now; the host may free its
// record once begin returns. A refusal leaves the request's replay call as it was.
OrvexRuntimeStatus CaptureReplayWorkspaceControl(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                 Jobs::WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime
