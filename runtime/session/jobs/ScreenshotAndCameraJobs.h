#pragma once

// The screenshot job (kind 22) and the camera queries (kinds 24 and 25).

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

namespace Orvex::Native::Runtime
{
class ApplicationSession;
}

namespace Orvex::Native::Runtime::Jobs
{

// One frame of the feed the request names, saved as an image file: `number64` picks
// the display (1 preview, 2 program, anything else a thumbnail) and the feed kind,
// `text8`, `text16` and `text24` the feed's layout, scene and source, the sub-kind the
// image format.
RuntimeResult ExecuteScreenshotJob(ApplicationSession& session, const WorkspaceJobRequest& request);

// Lists the cameras (kind 24) or the formats of camera `text40` (kind 25) through a
// camera library loaded for this job alone and unloaded before it returns. A query
// the host cancelled succeeds with nothing listed.
RuntimeResult ExecuteCameraQueryJob(WorkspaceJobRecord& record, WorkspaceJobOutcome& outcome);

} // namespace Orvex::Native::Runtime::Jobs
