#pragma once

// The workspace jobs that take scenes to air: scene activation (kind 31) and the
// transition and T-bar control (kind 53). Every check runs against the workspace
// before anything changes.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{

class ApplicationSession;

RuntimeResult ExecuteActivateSceneJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request);
RuntimeResult ExecuteTransitionControlJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime
