#pragma once

// The filter command job (kind 42): the sub-kind chooses one filter chain edit or a
// change of the filter catalog's favourites.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// Needs the session's core session.
RuntimeResult ExecuteFilterWorkspaceCommand(ApplicationSession& session, const WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime::Jobs
