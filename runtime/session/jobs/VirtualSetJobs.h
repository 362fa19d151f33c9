#pragma once

// The host's command surface over layered sets (virtual sets and multilayer layouts):
// the library, descriptions, placing and updating a layered source, its layer edits,
// thumbnails, saved layouts and the preset commands. Runs on its lane's worker and needs
// the session's core session.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// Kind 90.
RuntimeResult ExecuteVirtualSetJob(ApplicationSession& session, const WorkspaceJobRequest& request,
                                   WorkspaceJobOutcome& outcome);

// Whether `text` is "vsp-" followed by 32 characters of 0-9 and a-f.
bool IsVirtualSetPreviewId(std::wstring_view text) noexcept;

} // namespace Orvex::Native::Runtime::Jobs
