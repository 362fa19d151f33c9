// The session methods through which the exported interface reaches the operations
// service, the release update service and the host's small persistent data. Each
// checks that its service exists and otherwise answers a fixed status, so a runtime
// whose start-up left a service out still answers every call. Also the late start-up
// stage that starts health snapshots and the release update service, and its stop.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/OperationsServiceHosts.h"
#include "runtime/ops/ReleaseUpdateService.h"
#include "runtime/session/CacheMaintenanceCallbacks.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <mutex>

namespace Orvex::Native::Runtime
{

namespace
{

// Keeps the answer for a missing service in one place, so the methods that return it report the
// same code and text. The text is fixed English and does not go through UiMessage.
RuntimeResult NoOperationsService()
{
    return MakeResult(RuntimeCode::Failed, L"Native Operations service is unavailable.");
}

// A session status as the operations service's providers answer.
Ops::OperationsResult ToOperationsResult(const RuntimeResult& result)
{
    // Success is settled first and drops any message the status carries. The switch below
    // therefore deals with failures alone.
    if (result.Succeeded())
    {
        return Ops::OperationsResult::Ok();
    }
    // Starts from the general failure, so a code without a case of its own still arrives as a
    // failure and never as success. The message is passed on either way.
    Ops::OperationsCode code = Ops::OperationsCode::Failed;
    switch (result.code)
    {
    case RuntimeCode::InvalidArgument:
        code = Ops::OperationsCode::InvalidArgument;
        break;
    case RuntimeCode::NotFound:
        code = Ops::OperationsCode::NotFound;
        break;
    // The operations side gets a timeout as Stopped, so after this step it can no longer be told
    // apart by code from other stops.
    case RuntimeCode::TimedOut:
        code = Ops::OperationsCode::Stopped;
        break;
    case RuntimeCode::Closing:
        code = Ops::OperationsCode::Closing;
        break;
    default:
        break;
    }
    return Ops::OperationsResult::Text(code, result.message);
}

} // namespace

// Works in two steps: it takes a fresh snapshot of the session, then has the service write it to
// the destination. The snapshot is needed because the service is given the facts to export.
RuntimeResult ApplicationSession::ExportOperationsDiagnosticReport(const std::filesystem::path& destination) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    Ops::OperationsSnapshot snapshot;
    // Passes an empty stop token, so no stop request can reach this copy. The flag after it is
    // true here, while the periodic health snapshots pass false.
    const RuntimeResult copied = CopyOperationsSnapshot(snapshot, {}, true, false);
    // A failed copy is returned as it is and nothing is written, so no report is made from a
    // half-filled snapshot.
    if (copied.Failed())
    {
        return copied;
    }
    return OperationsResultToRuntimeStatus(operationsService->ExportDiagnosticReport(snapshot, destination));
}

// Hands the number of days on unchanged. Zero gets no special treatment here, so its meaning is up
// to the service.
RuntimeResult ApplicationSession::CleanupOldOperationsDiagnosticLogs(std::uint32_t retentionDays) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    return OperationsResultToRuntimeStatus(operationsService->CleanupOldDiagnosticLogs(retentionDays));
}

RuntimeResult ApplicationSession::ExportOperationsArtifactManifest(Ops::OperationsArtifactExportKind kind,
                                                                   const std::filesystem::path& destination) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    return OperationsResultToRuntimeStatus(operationsService->ExportArtifactManifest(kind, destination));
}

// Forwards the five values untouched and turns the service's answer into a session status. The
// method is const because it changes the service's records, not the session's members.
RuntimeResult ApplicationSession::RecordOperationsManagedErrorEvent(const std::wstring& source,
                                                                    const std::wstring& message,
                                                                    const std::wstring& detail, bool fatal,
                                                                    std::uint32_t managedThreadId) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    return OperationsResultToRuntimeStatus(
        operationsService->RecordManagedErrorEvent(source, message, detail, fatal, managedThreadId));
}

RuntimeResult ApplicationSession::RecordOperationsWatchdogHeartbeat(const std::wstring& source,
                                                                    const std::wstring& detail) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    return OperationsResultToRuntimeStatus(operationsService->RecordWatchdogHeartbeat(source, detail));
}

RuntimeResult ApplicationSession::OpenOperationsShellTarget(const std::wstring& target, const std::wstring& label) const
{
    if (!operationsService)
    {
        return NoOperationsService();
    }
    return OperationsResultToRuntimeStatus(operationsService->OpenShellTarget(target, label));
}

// The return type has no room for an error, so a missing service is answered with a usable route:
// a fixed title and an empty second member.
Ops::OperationsHelpRoute ApplicationSession::ResolveOperationsHelpRoute(Ops::OperationsHelpTarget target) const
{
    if (!operationsService)
    {
        return Ops::OperationsHelpRoute{L"Orvex Help", {}};
    }
    return operationsService->ResolveHelpRoute(target);
}

// The text is written by the service alone. When the service is missing it keeps what the caller
// had in it, so the status must be checked before the text is used.
RuntimeResult ApplicationSession::ReadOperationsDocument(Ops::OperationsDocumentKind kind, std::wstring& text) const
{
    if (!operationsService)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.b27b5f8664c27cb8"));
    }
    return OperationsResultToRuntimeStatus(operationsService->ReadPackagedDocument(kind, text));
}

RuntimeResult ApplicationSession::ClearDownloadedImageCache()
{
    // The remote image cache belongs to the motion session, which the session does not
    // own yet.
    return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.c5b5ed2f046f"));
}

// Holds the session mutex for the whole command, which makes commands run one after another and
// keeps CopyReleaseUpdate waiting until the current one returns. Once the session is being
// destroyed, no new command gets through.
RuntimeResult ApplicationSession::ExecuteReleaseUpdate(Ops::ReleaseUpdateCommand command, std::wstring_view argument)
{
    std::lock_guard sessionLock(workspaceEditMutex);
    if (IsDestroying() || !releaseUpdateService)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.f1ca48c65d2bad42"));
    }
    // Anything thrown by the service becomes a failed status here, so it does not reach the
    // caller. Success means that Execute returned without throwing, and no more.
    try
    {
        releaseUpdateService->Execute(command, argument);
    }
    catch (...)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.1696037029f8e399"));
    }
    return RuntimeOk();
}

Ops::ReleaseUpdateSnapshot ApplicationSession::CopyReleaseUpdate() const
{
    // Locking changes the mutex, but in this const method it is seen as const, hence the cast. The
    // mutex is recursive, so a thread that already holds it can call this without blocking itself.
    std::lock_guard sessionLock(const_cast<std::recursive_mutex&>(workspaceEditMutex));
    if (!releaseUpdateService)
    {
        return Ops::UnavailableReleaseUpdateSnapshot();
    }
    return releaseUpdateService->Snapshot();
}

// One method for both directions. When save is true the history is the input; otherwise it is the
// output that the load fills. Passing the wrong flag would replace the stored history with the
// caller's text.
RuntimeResult ApplicationSession::AssistantHistory(bool save, std::wstring& history)
{
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Closing, UiMessage(L"assistant.status.unavailable.context5"));
    }
    Core::PersistenceSession& persistence = coreSession->Persistence();
    return CoreResultToRuntimeStatus(save ? persistence.SaveAssistantHistory(history)
                                          : persistence.LoadAssistantHistory(history));
}

RuntimeResult ApplicationSession::LoadDesktopWindowSizes(std::wstring& json)
{
    // Stays null both when the session is being destroyed and when there is no core session, so
    // the single test below covers the two cases with the same Closing answer.
    Core::CoreSession* core = nullptr;
    {
        std::lock_guard sessionLock(workspaceEditMutex);
        if (!IsDestroying())
        {
            core = coreSession.get();
        }
    }
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Closing,
                          UiMessage(L"native.581cd6d0165ecaba.ApplicationSession.LoadDesktopWindowSizes"));
    }
    return CoreResultToRuntimeStatus(core->Persistence().LoadDesktopWindowSizes(json));
}

// Stores the size of one window under its key, whereas loading returns the sizes together as one
// JSON text. The core session is looked up as in LoadDesktopWindowSizes.
RuntimeResult ApplicationSession::SaveDesktopWindowSize(const std::wstring& key, std::uint32_t width,
                                                        std::uint32_t height)
{
    Core::CoreSession* core = nullptr;
    {
        std::lock_guard sessionLock(workspaceEditMutex);
        if (!IsDestroying())
        {
            core = coreSession.get();
        }
    }
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Closing,
                          UiMessage(L"native.581cd6d0165ecaba.ApplicationSession.SaveDesktopWindowSize"));
    }
    return CoreResultToRuntimeStatus(core->Persistence().SaveDesktopWindowSize(key, width, height));
}

// Runs three stages, each with its own conditions: health snapshots, upkeep of the remote image
// cache, and the release update service. A stage whose conditions are not met is passed over and
// the next one is still tried.
void ApplicationSession::StartOperationsLateServices(StartupContext& context)
{
    if (operationsService && !outcome.coreStartupFailed)
    {
        // Both callbacks capture the session itself, so they may run only while it exists. The
        // first reuses CopyOperationsSnapshot with both flags off and translates its status
        // through ToOperationsResult, as the service expects its own result type.
        const Ops::OperationsResult started = operationsService->StartHealthSnapshots(
            [this](Ops::OperationsSnapshot& snapshot, Core::Threading::StopToken stop)
            { return ToOperationsResult(CopyOperationsSnapshot(snapshot, std::move(stop), false, false)); },
            [this](Core::Threading::StopToken stop) { return CollectHardwareDiagnosticFacts(std::move(stop)); });
        // The failure is recorded twice, in the start-up outcome and in the diagnostic log. It
        // does not end the method, so the later stages still start.
        if (started.Failed())
        {
            context.Fail(StartupArea::Operations, L"Diagnostic health monitoring could not start.");
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Diagnostics",
                                                         L"Diagnostic health monitoring could not start.");
        }
    }
    // The chat pictures' cache is kept fresh on its own worker by the user's cleanup
    // schedule; a cleanup also prunes unused face analysis before it is recorded.
    if (motionSession && coreSession)
    {
        // The motion session may have no cache. The pointer is then null and no maintenance is
        // started.
        if (Motion::Sources::MotionRemoteImageCache* cache = motionSession->RemoteImageCache())
        {
            // The callbacks capture this plain pointer rather than the session. It does not keep
            // the core session alive, so maintenance must have ended before that object goes away.
            Core::CoreSession* core = coreSession.get();
            // The first callback fills in the interval and the time of the last cleanup through
            // its references; the second is given the time of a cleanup to record.
            cache->StartMaintenance([core](std::int64_t& intervalDays, std::int64_t& lastCleanup)
                                    { return ReadCacheMaintenanceSchedule(core, intervalDays, lastCleanup); },
                                    [core](std::int64_t cleanupTime) { return CompleteCacheMaintenance(core, cleanupTime); });
        }
    }
    // The service is created only on an open core session. Otherwise the pointer stays null, and
    // then ExecuteReleaseUpdate answers with a failure and CopyReleaseUpdate with the unavailable
    // snapshot.
    if (coreSession && coreSession->IsOpen())
    {
        const Ops::OperationsServiceHosts hosts = Ops::CurrentOperationsServiceHosts();
        releaseUpdateService = std::make_unique<Ops::ReleaseUpdateService>(
            *coreSession, Ops::ReleaseUpdateHosts{hosts.releaseCatalogOrigin, hosts.productWebsiteOrigin});
    }
}

// Stops the service but keeps the object, so CopyReleaseUpdate goes on asking it for its snapshot
// afterwards. Without a service the call does nothing.
void ApplicationSession::StopReleaseUpdateService() noexcept
{
    // The method is noexcept, so an exception from the lock or from Stop that got out would end
    // the process. The empty handler lets the rest of the shutdown go on.
    try
    {
        // Under the session mutex, so a release command still in flight never overlaps
        // the stop.
        std::lock_guard sessionLock(workspaceEditMutex);
        if (releaseUpdateService)
        {
            releaseUpdateService->Stop();
        }
    }
    catch (...)
    {
    }
}

} // namespace Orvex::Native::Runtime
