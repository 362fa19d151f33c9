/*
 * Carries out one output command by handing it to the session, to a view preparer or to the
 * function stored in the request, and returns that call's result. The sub-kind alone decides the
 * route and which of the request's general fields are read. Whatever a command produces beyond its
 * status is written into the outcome by the called function. Preparers are supplied from outside
 * and may be absent, so they are tested before use.
 */
#include "runtime/session/jobs/OutputCommandJobs.h"

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/OutputFamilyStart.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

RuntimeResult Refused(std::wstring_view key)
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(key));
}

// A view the boundary has not installed cannot be prepared.
RuntimeResult Unprepared()
{
    return Refused(L"native.052cc4082b802008");
}

// Sub-kind 2's destinations: `text8` is the layout (none when empty) and `ids` the
// profiles (no array at all when empty).
OutputDestinationSelection SelectionOf(const WorkspaceJobRequest& request)
{
    OutputDestinationSelection selection;
    selection.layoutId = request.text8;
    selection.profileIds = request.ids;
    // The flag is derived from the list, so a request cannot ask for an explicitly empty choice of
    // profiles: two ids give true, none gives false.
    selection.profileIdsGiven = !request.ids.empty();
    return selection;
}

} // namespace

RuntimeResult ExecuteOutputCommandJob(ApplicationSession& session, WorkspaceJobRecord& record,
                                      const WorkspaceJobViewPreparers& prepare, WorkspaceJobOutcome& outcome)
{
    const WorkspaceJobRequest& request = record.request;
    const std::uint32_t subKind = request.subKind;
    switch (subKind)
    {
    case 1:
    case 14:
        // Both sub-kinds depend on a captured function, and an empty one cannot be called, so its
        // absence is refused with its own message.
        if (!request.outputJob)
        {
            return Refused(L"native.276b112386e34a2d.WorkspaceJobs.context1");
        }
        return request.outputJob(outcome);
    case 2:
        return session.StopOutputFamily(static_cast<std::uint32_t>(request.number64),
                                        static_cast<std::uint32_t>(request.number72), SelectionOf(request),
                                        request.admissionTime);
    case 3:
        return session.CancelOutputFamilyStart(static_cast<std::uint32_t>(request.number64));
    case 4:
    {
        // Both preparers are tested before either runs, so a half-installed pair leaves the
        // outcome untouched.
        if (!prepare.outputControls || !prepare.outputSessions)
        {
            return Unprepared();
        }
        // The controls stay in the outcome even when the sessions view then fails.
        if (RuntimeResult controls = prepare.outputControls(session, false, outcome.outputFamilyControl);
            controls.Failed())
        {
            return controls;
        }
        return prepare.outputSessions(session, outcome.outputSessions);
    }
    case 5:
        if (!prepare.outputControls)
        {
            return Unprepared();
        }
        // The same preparer as in sub-kind 4, called here with true instead of false and without
        // the sessions view.
        return prepare.outputControls(session, true, outcome.outputFamilyControl);
    case 6:
    {
        // Reads the flag anew at each call, so a cancel that arrives while the account is being
        // connected can be noticed. It refers to the record and must not be kept beyond this job.
        const std::function<bool()> cancelled = [&record] { return record.progress.cancel_requested.load(); };
        return session.ConnectCoreBroadcastAccount(request.text48, request.text8, outcome.resultId, cancelled);
    }
    case 7:
        return session.RefreshCoreBroadcastAccount(request.text8, outcome.resultId);
    case 8:
        return session.ValidateCoreBroadcastAccount(request.text8, outcome.resultId);
    case 9:
        return session.DisconnectCoreBroadcastAccount(request.text8);
    case 10:
        if (!prepare.broadcastEvents)
        {
            return Unprepared();
        }
        return prepare.broadcastEvents(session, request.text8, request.text16, outcome.broadcastEvents);
    case 11:
    case 12:
    case 13:
        if (!prepare.broadcastDefaults)
        {
            return Unprepared();
        }
        // Turns 11, 12 and 13 into 0, 1 and 2. The three cases have to stay consecutive for this
        // subtraction to hold.
        return prepare.broadcastDefaults(session, request.text8, subKind - 11, outcome.broadcastCreateDefaults);
    case 15:
        return session.ClearOutputProfileBroadcastEvent(request.text8);
    default:
        return Refused(L"native.276b112386e34a2d.WorkspaceJobs.context2");
    }
}

} // namespace Orvex::Native::Runtime::Jobs
