#pragma once

// The workspace jobs that take scenes to air and edit what transitions are made of:
// scene activation (kind 31), the transition and T-bar control (kind 53), the saved
// transitions' default and duration (kinds 54 and 55) and, inside the utility command,
// the Transition Board and the saved transition properties. Every check runs against
// the workspace before anything changes.

#include "runtime/session/RuntimeResult.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <string>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

RuntimeResult ExecuteActivateSceneJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request);
RuntimeResult ExecuteTransitionControlJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request);
RuntimeResult ExecuteSavedTransitionDurationJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request);
// Sub-kinds 30 to 34 of the utility command; the rule id of an upsert goes to `resultId`.
RuntimeResult ExecuteTransitionBoardJob(ApplicationSession& session, const Jobs::WorkspaceJobRequest& request,
                                        std::wstring& resultId);
// Sub-kind 44: a stinger that names a media source is probed for its file and length
// before the properties are saved.
RuntimeResult ExecuteSavedTransitionPropertiesJob(ApplicationSession& session,
                                                  const Jobs::WorkspaceJobRequest& request, std::wstring& resultId);

} // namespace Orvex::Native::Runtime
