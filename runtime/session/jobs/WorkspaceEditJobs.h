#pragma once

// The workspace edit jobs that hand a request's owned arguments to the scene editing,
// settings and source operations of the application session: dynamic content items
// and groups, dropped media and catalog placements, overlays and camera grids, the
// settings save, ticker overrides and browser addresses, and the scene, panel and tab
// edits. Each runs on its lane's worker and needs the session's core session.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// Kinds 8, 9, 11, 13 and 23.
RuntimeResult ExecuteDynamicContentJob(ApplicationSession& session, WorkspaceJobRecord& record,
                                       WorkspaceJobOutcome& outcome);

// Kinds 26, 28, 29 and 37.
RuntimeResult ExecutePlacementJob(ApplicationSession& session, WorkspaceJobRecord& record,
                                  WorkspaceJobOutcome& outcome);

// Kind 30.
RuntimeResult ExecuteSettingsSaveJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                     WorkspaceJobOutcome& outcome);

// Kinds 78 and 79.
RuntimeResult ExecuteSourceSettingJob(ApplicationSession& session, const WorkspaceJobRequest& request);

// Kinds 57, 81, 83, 84, 86, 87 and 89.
RuntimeResult ExecuteSceneEditJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                  WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
