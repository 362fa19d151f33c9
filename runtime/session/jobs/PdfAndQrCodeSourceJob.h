#pragma once

// The PDF document and QR code source job (kind 93).

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// Needs the session's core session; a job cancelled before it ran answers code 6.
RuntimeResult ExecutePdfAndQrCodeSourceJob(ApplicationSession& session, const WorkspaceJobRecord& record,
                                           WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
