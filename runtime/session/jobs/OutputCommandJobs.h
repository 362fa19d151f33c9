#pragma once

// Output commands as workspace jobs (kind 75): family stops and start cancels, the
// controls, sessions, events and saved-details views, and the broadcast account
// operations. The family start and the event selection (sub-kinds 1 and 14) run the
// function the boundary captured at begin.

#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

struct WorkspaceJobRecord;
struct WorkspaceJobOutcome;
struct WorkspaceJobViewPreparers;

RuntimeResult ExecuteOutputCommandJob(ApplicationSession& session, WorkspaceJobRecord& record,
                                      const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
