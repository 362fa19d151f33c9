#pragma once

// The playback query, the media preview and the browser source query jobs (kinds 58,
// 69 to 72 and 80): they read playback rows and a browser's state into the job's
// outcome and open, steer and close the media previews the host shows beside the
// program.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{
struct WorkspaceJobRecord;
struct WorkspaceJobViewPreparers;

// Kind 58: one playback row per id of `ids` that names a ready source, in their
// order; a cancel stops before the next id and keeps the rows gathered so far.
RuntimeResult ExecutePlaybackQueryJob(const ApplicationSession& session, WorkspaceJobRecord& record,
                                      const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome);

// Kind 61: the view of audio source preview `text8`, then its playback row when the
// source is ready; the preview view stays in the outcome when the row then fails.
RuntimeResult ExecuteAudioPreviewQueryJob(const ApplicationSession& session, const WorkspaceJobRequest& request,
                                          const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome);

// Kinds 69 to 72: open, close, set the audio of and command media preview `text8`.
RuntimeResult ExecuteMediaPreviewJob(ApplicationSession& session, const WorkspaceJobRequest& request);

// Kind 80: the navigation state of browser source `text8`, which must still be a
// browser source of the active collection `text24` (else code 4).
RuntimeResult ExecuteBrowserSourceQueryJob(const ApplicationSession& session, const WorkspaceJobRequest& request,
                                           WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
