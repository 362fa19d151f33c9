#pragma once

// The capture of output commands submitted as workspace jobs (kind 75): a family start
// and a broadcast event selection.

#include "orvex/runtime/workspace_jobs.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"

#include <cstdint>

namespace Orvex::Native::Runtime
{

// The output command sub-kinds that carry a record: a family start (its
// `outputStart`) and an event selection (its `broadcastDetails`).
inline constexpr std::uint32_t kOutputFamilyStartJob = 1;
inline constexpr std::uint32_t kBroadcastEventSelectionJob = 14;

inline bool IsCapturedOutputJob(std::uint32_t subKind) noexcept
{
    return subKind == kOutputFamilyStartJob || subKind == kBroadcastEventSelectionJob;
}

// Checks the job's record as the matching export does and stores in the request the
// operation it runs when the job does, from a copy made now: the host may free its
// records once begin returns. The job's outcome holds the snapshot the export would
// have handed out. A refusal leaves the request as it was.
OrvexRuntimeStatus CaptureOutputWorkspaceRequest(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                 Jobs::WorkspaceJobRequest& request);

} // namespace Orvex::Native::Runtime
