// The built-in browser's jobs: the session is made by the first one, runs one job at a
// time under its own mutex, and leaves right after the workspace jobs at shutdown.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace Orvex::Native::Runtime
{

// Runs browser jobs against one session object that is created on demand and deleted through this
// deleter. ExecuteOBrowserJob holds oBrowserJobMutex from its first check to its result, and
// DestroyOBrowserSession takes the same mutex to detach the session, so destruction waits for a
// running job. A job that arrives afterwards would create a new session, so jobs must have ended
// before the session is destroyed.
void OBrowserSessionDeleter::operator()(OBrowserSession* session) const noexcept
{
    delete session;
}

RuntimeResult ApplicationSession::ExecuteOBrowserJob(const Jobs::WorkspaceJobRequest& request,
                                                     Jobs::WorkspaceJobOutcome& outcome)
{
    std::lock_guard lock(oBrowserJobMutex);
    // These five services are dereferenced for the constructor below, so each must exist. The
    // motion session is passed as a plain pointer and may be null.
    if (!coreSession || !graphicsSession || !audioGraphSession || !outputCoordinator ||
        !sourceProviderCatalog)
    {
        return CoreResultToRuntimeStatus(
            Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.unavailable.job"));
    }
    try
    {
        if (!oBrowserSession)
        {
            // Both callbacks capture this, so the browser session must not outlive the application
            // session.
            oBrowserSession.reset(new OBrowserSession(
                oBrowserCapture, *coreSession, *graphicsSession, *audioGraphSession, *outputCoordinator,
                *sourceProviderCatalog, motionSession.get(),
                [this](std::uint64_t generation) { return ContinueOBrowserCountdown(generation); },
                [this](Output::RecordingSessionConfig& config) { return ProvideOBrowserRecordingConfiguration(config); }));
        }
        // Admission keeps the wheel value finite and within 16 bits.
        const double value = std::isfinite(request.value224) ? std::trunc(request.value224) : 0.0;
        // The fraction is cut off and the range limited before the cast: 2.9 becomes 2, -2.9
        // becomes -2, 40000 becomes 32767, and a value that isn't a number becomes 0.
        const Core::CoreResult result = oBrowserSession->Execute(
            request.subKind, static_cast<std::int32_t>(request.number64), request.text40, outcome.resultText,
            static_cast<std::int32_t>(std::clamp(value, -32768.0, 32767.0)));
        // Checked even when the job itself failed. If completing the workspace change fails, that
        // failure is returned in place of the job's own result.
        if (oBrowserSession->TakeWorkspaceChanged())
        {
            if (RuntimeResult completed = CompleteCoreOperation(Core::CoreOk()); completed.Failed())
            {
                return completed;
            }
        }
        return CoreResultToRuntimeStatus(result);
    }
    catch (const std::exception&)
    {
        return CoreResultToRuntimeStatus(
            Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.unavailable.job"));
    }
}

void ApplicationSession::DestroyOBrowserSession() noexcept
{
    // Takes the session out under the lock and deletes it after the lock is released, so its
    // destructor doesn't run with the job mutex held.
    std::unique_ptr<OBrowserSession, OBrowserSessionDeleter> retired;
    {
        std::lock_guard lock(oBrowserJobMutex);
        retired = std::move(oBrowserSession);
    }
    retired.reset();
}

} // namespace Orvex::Native::Runtime
