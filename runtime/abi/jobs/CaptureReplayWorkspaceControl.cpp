// Replay control jobs: the commands that carry no record of their own (the program and
// preview swap, an event input toggle and the removal of all replay content). They run
// the same bodies as the standalone replay exports, with the runtime handle given to
// begin, so those bodies' own checks apply when the job runs. The commands with a
// record are not captured in this runtime yet and are refused at begin.

#include "runtime/abi/jobs/CaptureReplayWorkspaceControl.h"

#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kSwapProgramPreview = 8;
constexpr std::uint32_t kToggleEventInput = 14;
constexpr std::uint32_t kDeleteAllContent = 20;
constexpr std::int64_t kLargestInputNumber = 4294967295;

OrvexRuntimeStatus Refused()
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                      UiMessage(L"native.259c8ef115213e74.RuntimeAbi.context10"));
}

} // namespace

OrvexRuntimeStatus CaptureReplayWorkspaceControl(OrvexRuntimeHandle handle, const OrvexRuntimeWorkspaceJobArgs& job,
                                                 Jobs::WorkspaceJobRequest& request)
{
    // None of the captured commands takes a record.
    if (job.payload != nullptr || job.payloadSize != 0)
    {
        return Refused();
    }
    switch (job.subKind)
    {
    case kSwapProgramPreview:
        request.replayJob = [handle](Jobs::WorkspaceJobOutcome&)
        { return ResultOf(orvex_runtime_replay_swap_program_preview_implementation(handle)); };
        return OkStatus();
    case kToggleEventInput:
    {
        if (job.number64 < 1 || job.number64 > kLargestInputNumber)
        {
            return Refused();
        }
        const auto input = static_cast<std::uint32_t>(job.number64);
        request.replayJob = [handle, input](Jobs::WorkspaceJobOutcome&)
        { return ResultOf(orvex_runtime_replay_toggle_event_input_implementation(handle, input)); };
        return OkStatus();
    }
    case kDeleteAllContent:
    {
        if (request.text8.empty())
        {
            return Refused();
        }
        request.replayJob = [handle, collection = request.text8](Jobs::WorkspaceJobOutcome&)
        {
            return ResultOf(WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                                                { return ToStatus(session->DeleteAllReplayContent(collection)); }));
        };
        request.replayJobBytes = 4 * static_cast<std::uint64_t>(request.text8.size());
        return OkStatus();
    }
    default:
        return Refused();
    }
}

} // namespace Orvex::Native::Runtime
