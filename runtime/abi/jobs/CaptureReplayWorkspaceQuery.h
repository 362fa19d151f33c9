#pragma once

// The capture of replay query jobs (kind 76, sub-kinds 100 and up).

#include "orvex/runtime/workspace_jobs.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{

// Checks the query's sub-kind and numbers and stores in the request the call that
// reads the replay state when the job runs, with the texts it needs copied now.
// Nothing of the session is read here. A refusal leaves the request's replay call as
// it was.
OrvexRuntimeStatus CaptureReplayWorkspaceQuery(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                               Jobs::WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime
