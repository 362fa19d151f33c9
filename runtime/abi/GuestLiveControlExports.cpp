// The guest live control export: one record for the coordinator, the spotlight, the
// spotlight solo and the spotlight batches, checked as a whole before the operation it
// names runs.

#include "runtime/abi/GuestCommandArgs.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/scenes/DynamicCameraGrids.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

// The three batch operations work on the batch id alone, and the other three name a target. The
// numbers come from the host's record, so they are fixed here; 0 is no operation, and a zeroed
// record is refused.
enum LiveControlOperation : std::uint32_t
{
    kCoordinator = 1,
    kSpotlight = 2,
    kBeginBatch = 3,
    kCommitBatch = 4,
    kCancelBatch = 5,
    kSpotlightSolo = 6,
};

// Refusals share one status code, so only the message tells the host which rule failed.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

bool Given(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Lets a null room id through as an empty string, which target kind 2 relies on.
std::wstring Text(const char16_t* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

} // namespace

// Checks go from the record's shape to the fields an operation may carry and then to the target
// kind. The session is called only after they all pass, so a refused record changes nothing.
OrvexRuntimeStatus ApplyWorkspaceGuestApplyLiveControl(ApplicationSession& session,
                                                       const OrvexRuntimeGuestLiveControlArgs* args,
                                                       std::int64_t batchId)
{
    // The null test has to come first, since the other tests read through the pointer.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeGuestLiveControlArgs) || args->enabled > 1 ||
        args->reserved != 0)
    {
        return Refused(L"native.5f34515ee162f8f3");
    }
    const std::uint32_t operation = args->operation;
    const bool targeted = operation == kCoordinator || operation == kSpotlight || operation == kSpotlightSolo;
    if (targeted && !Given(args->targetId))
    {
        return Refused(L"native.4ed984f832a1eeb6");
    }
    // Unknown numbers count as untargeted too: operation 9 with a target id is refused here, while
    // operation 9 with blank fields gets as far as the default case.
    if (!targeted && (args->targetKind != 0 || Given(args->roomId) || Given(args->targetId) || args->enabled != 0))
    {
        return Refused(L"native.b9df0bf7b900fdba");
    }
    const bool enabled = args->enabled != 0;
    switch (operation)
    {
    case kCoordinator:
        if (args->targetKind != 1 || !Given(args->roomId))
        {
            return Refused(L"native.3db69bc2e934716d");
        }
        return ToStatus(
            session.SetGuestCoordinatedParticipant(Abi::FromAbiText(args->roomId), Abi::FromAbiText(args->targetId),
                                                   enabled));
    case kSpotlight:
    // Both operations take the same checks and target; they differ only in the last flag given to
    // the session.
    case kSpotlightSolo:
    {
        if (args->targetKind != 1 && args->targetKind != 2)
        {
            return Refused(L"native.07fc74488e6843ce");
        }
        // Kind 2 may come without a room.
        if (args->targetKind == 1 && !Given(args->roomId))
        {
            return Refused(L"native.cf83fd36e2170b49");
        }
        const Guest::GuestSpotlightTarget target{static_cast<std::int32_t>(args->targetKind), Text(args->roomId),
                                                 Abi::FromAbiText(args->targetId)};
        return ToStatus(session.SetGuestSpotlightTarget(target, enabled, operation == kSpotlightSolo));
    }
    case kBeginBatch:
        return ToStatus(session.BeginGuestSpotlightBatch(batchId));
    case kCommitBatch:
        return ToStatus(session.CommitGuestSpotlightBatch(batchId));
    case kCancelBatch:
        return ToStatus(session.CancelGuestSpotlightBatch(batchId));
    default:
        return Refused(L"native.74b92b52edc4ffbf");
    }
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_guest_apply_live_control(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGuestLiveControlArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The record is checked inside the callback, after the handle has resolved. This
            // export passes 0 as the batch id.
            return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return ApplyWorkspaceGuestApplyLiveControl(*session, args, 0); });
        });
}
