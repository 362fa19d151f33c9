#pragma once

// Long-running work handed to the runtime as workspace jobs, waited for with a fixed
// deadline; and the activation of the scene at a numbered position of the Scenes
// panel.

#include "orvex/automation/automation.h"
#include "orvex/runtime/workspace_jobs.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Orvex::Native::Automation
{

using WorkspaceJobCompleted = std::function<void(const OrvexRuntimeWorkspaceJobSnapshot&)>;

// The time a wait reads and how it pauses between reads of the job.
struct WorkspaceWaitClock
{
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> sleep;
};
const WorkspaceWaitClock& SystemWaitClock();

// True when the job completed with result 0; onCompleted (may be empty) then sees its
// snapshot. A job still running after 5 seconds answers false and is released with
// its cancel request set; every job is released.
bool RunWorkspaceAction(OrvexRuntimeHandle runtime, const OrvexRuntimeWorkspaceJobArgs& args,
                        const WorkspaceJobCompleted& onCompleted);
bool WaitForWorkspaceAction(OrvexRuntimeHandle runtime, std::uint64_t jobId, const WorkspaceJobCompleted& onCompleted,
                            const WorkspaceWaitClock& clock = SystemWaitClock());

// Activates the scene at the payload's position (1 to 10) in the collection's Scenes
// panel, or its scene when one is named; true at once when that scene is already on
// program.
bool RunScenePositionAction(OrvexRuntimeHandle runtime, const OrvexAutomationCoreDomainMutationPayload& payload);

} // namespace Orvex::Native::Automation
