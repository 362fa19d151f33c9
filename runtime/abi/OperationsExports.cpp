// The operations family of the exported interface. Each body checks its record against
// the contract (in the order the contract gives, which decides the status of a
// malformed call and whether a stale handle is reported at all), resolves the runtime
// where it has one, calls one session method or operations function and turns the
// result into a status, an owned string or a view.

#include "orvex/runtime/ops.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/OperationsExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/views/OperationsViews.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

// One constant serves both the size check on entry and the reset in the matching dispose, so the
// two cannot drift apart. The checks compare for equality, which means a larger record is refused
// just like a smaller one.
constexpr std::uint32_t kSnapshotSize = sizeof(OrvexRuntimeOpsSnapshot);
constexpr std::uint32_t kPerformanceSize = sizeof(OrvexRuntimeOpsPerformanceSnapshot);
constexpr std::uint32_t kHelpRouteSize = sizeof(OrvexRuntimeOpsHelpRoute);
constexpr std::uint32_t kDiagnosticPathsSize = sizeof(OrvexRuntimeOpsDiagnosticPaths);

// Takes the message by value so that a literal and a localized string can both be passed, and the
// temporary is then moved into the status.
OrvexRuntimeStatus Refused(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// Null and empty both count as no text. Only the first code unit is read, so a text made of blanks
// passes.
bool HasText(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

// Both callers check the destination with HasText before they get here, so the conversion starts
// from a non-empty text.
std::filesystem::path DestinationPath(const char16_t* text)
{
    return Core::Paths::FromWideText(Abi::FromAbiText(text));
}

// An unknown path reaches the host as an empty owned string. That string can be disposed like any
// other, so the host needs no special case.
OrvexRuntimeOwnedString OwnedPath(const std::filesystem::path& path)
{
    return path.empty() ? EmptyOwnedString() : MakeOwnedString(Core::Paths::ToWideText(path));
}

// The pointer is tested before size, and size before the other fields, because the fields can only
// be relied on when the layout matches. A non-zero reserved field is refused.
bool ShellArgsValid(const OrvexRuntimeOpsShellOpenArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeOpsShellOpenArgs) && HasText(args->target) &&
           args->reserved == 0;
}

// Source and message must both carry text. The fatal flag and the thread id are not judged here,
// so any value in them is accepted.
bool ManagedErrorArgsValid(const OrvexRuntimeOpsManagedErrorEventArgs* args) noexcept
{
    return args != nullptr && args->size == sizeof(OrvexRuntimeOpsManagedErrorEventArgs) && HasText(args->source) &&
           HasText(args->message) && args->reserved == 0;
}

// Kept as shared constants because the session export and the process-wide export of each pair
// refuse with the same wording.
constexpr const wchar_t* kShellContract = L"Operations shell-open arguments did not match the OPS ABI contract.";
constexpr const wchar_t* kManagedErrorContract = L"Managed error event arguments did not match the OPS ABI contract.";

// Returns string literals, so the pointer stays valid for the life of the process and needs no
// freeing. A null answer is how the caller learns that the kind is not one of 1 to 5.
const wchar_t* RemoteControlEventText(std::uint32_t kind) noexcept
{
    switch (kind)
    {
    case 1:
        return L"A remote control client connected.";
    case 2:
        return L"A remote control client disconnected.";
    case 3:
        return L"A remote control command was received.";
    case 4:
        return L"A remote control session could not complete an operation.";
    case 5:
        return L"A remote control sign-in was rejected.";
    default:
        return nullptr;
    }
}

} // namespace

namespace
{

// The snapshot export reads the start-up facts (`first`), the statistics job the
// statistics rows.
OrvexRuntimeStatus FillOperationsSnapshot(OrvexRuntimeHandle runtime, bool first, bool statistics,
                                          OrvexRuntimeOpsSnapshot& record)
{
    // The caller must already have checked the record, as nothing here looks at its size. The
    // record is written only at the very end, so an unresolved handle, a failed copy or a throw
    // leaves it as it was.
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Ops::OperationsSnapshot snapshot;
                                   const RuntimeResult copied =
                                       session->CopyOperationsSnapshot(snapshot, {}, first, statistics);
                                   // Leaves before anything is allocated for the view, so there is
                                   // nothing to free on this path.
                                   if (copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   // Held by a unique_ptr while the view is filled, so a throw in
                                   // the populate call frees the owner along with whatever it had
                                   // gathered.
                                   auto owner = std::make_unique<OwnedOperationsSnapshot>();
                                   OrvexRuntimeOpsSnapshot filled{};
                                   PopulateOperationsSnapshotView(snapshot, *owner, filled);
                                   // From here the caller's record is the only hold on the owner.
                                   // The populate call must have left the owner's address in
                                   // filled.owner, because dispose deletes through that field, and
                                   // release must not move above the populate call.
                                   owner.release();
                                   // Overwrites the whole record, including its owner pointer,
                                   // without freeing anything. A record that still holds a
                                   // snapshot has to be disposed before it is filled again.
                                   record = filled;
                                   return OkStatus();
                               });
}

} // namespace

OrvexRuntimeStatus orvex_runtime_ops_get_snapshot_implementation(OrvexRuntimeHandle runtime,
                                                                 OrvexRuntimeOpsSnapshot* record)
{
    // Tested before the handle is resolved, so a wrong record is reported even when the handle is
    // stale as well.
    if (record == nullptr || record->size != kSnapshotSize)
    {
        return Refused(L"Operations snapshot output did not match the OPS0 ABI contract.");
    }
    // Asks for the start-up facts and leaves the statistics rows out. The statistics view below
    // asks for the opposite pair.
    return FillOperationsSnapshot(runtime, true, false, *record);
}

OrvexRuntimeStatus PrepareOperationsStatisticsView(OrvexRuntimeHandle runtime, OrvexRuntimeOpsSnapshot& record)
{
    // Takes a reference and makes no size check, so the caller vouches for the record. The owner
    // is of the same type as in the snapshot export, so the snapshot dispose is the one to use
    // afterwards.
    return FillOperationsSnapshot(runtime, false, true, record);
}

void orvex_runtime_ops_snapshot_dispose_implementation(OrvexRuntimeOpsSnapshot* record)
{
    if (record == nullptr)
    {
        return;
    }
    // The cast must name the type created in FillOperationsSnapshot, because the field does not
    // carry its type. Deleting a null owner does nothing, so a record that was never filled but
    // was zeroed can be disposed too.
    delete static_cast<OwnedOperationsSnapshot*>(record->owner);
    // Clearing the record sets the owner to null, which turns a second dispose of the same record
    // into a harmless repeat.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    // The clearing also wiped the size, so it is put back. The record can then go straight into
    // another snapshot call and pass its size check.
    record->size = kSnapshotSize;
}

OrvexRuntimeStatus orvex_runtime_ops_get_performance_snapshot_implementation(OrvexRuntimeHandle runtime,
                                                                             OrvexRuntimeOpsPerformanceSnapshot* record)
{
    // Same rule as for the operations snapshot: the caller sets the size beforehand and the record
    // is judged before the handle.
    if (record == nullptr || record->size != kPerformanceSize)
    {
        return Refused(L"Operations performance snapshot output did not match the OPS0 ABI contract.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   Ops::OperationsPerformanceSnapshot figures;
                                   const RuntimeResult copied = session->CopyOperationsPerformanceSnapshot(figures);
                                   if (copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   // Follows the same order as the operations snapshot: allocate
                                   // the owner, fill the view, release, then copy out. Until the
                                   // release, the unique_ptr frees the owner if anything throws.
                                   auto owner = std::make_unique<OwnedOperationsPerformanceSnapshot>();
                                   OrvexRuntimeOpsPerformanceSnapshot filled{};
                                   PopulatePerformanceSnapshotView(figures, *owner, filled);
                                   owner.release();
                                   *record = filled;
                                   return OkStatus();
                               });
}

void orvex_runtime_ops_performance_snapshot_dispose_implementation(OrvexRuntimeOpsPerformanceSnapshot* record)
{
    if (record == nullptr)
    {
        return;
    }
    // The owner type differs from that of the operations snapshot, so the two dispose functions
    // cannot stand in for each other.
    delete static_cast<OwnedOperationsPerformanceSnapshot*>(record->owner);
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->size = kPerformanceSize;
}

OrvexRuntimeStatus orvex_runtime_ops_read_packaged_document_implementation(OrvexRuntimeHandle runtime,
                                                                           const OrvexRuntimeOpsDocumentQuery* query,
                                                                           OrvexRuntimeOwnedString* text)
{
    // The output is tested before the query because it is set to an empty string next. After that,
    // every refusal and failure leaves the caller with a string that can be disposed. Text already
    // held there is not freed, so it has to be disposed beforehand.
    if (text == nullptr)
    {
        return Refused(L"Product information output did not match the Runtime ABI contract.");
    }
    *text = EmptyOwnedString();
    if (query == nullptr || query->size != sizeof(OrvexRuntimeOpsDocumentQuery) || query->reserved != 0)
    {
        return Refused(L"Product information request did not match the Runtime ABI contract.");
    }
    // Kinds 1 to 4 are accepted, so 0 and 5 are refused. The test has to stay ahead of the cast to
    // the document kind below, which checks nothing.
    if (query->kind < 1 || query->kind > 4)
    {
        return Refused(UiMessage(L"native.418ebc1dd42a08eb"));
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The document is read into a local first, so a failed read
                                   // leaves the caller's output as the empty string set at the
                                   // start.
                                   std::wstring document;
                                   const RuntimeResult read = session->ReadOperationsDocument(
                                       static_cast<Ops::OperationsDocumentKind>(query->kind), document);
                                   if (read.Failed())
                                   {
                                       return ToStatus(read);
                                   }
                                   *text = MakeOwnedString(document);
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus
orvex_runtime_ops_export_diagnostic_report_implementation(OrvexRuntimeHandle runtime,
                                                          const OrvexRuntimeOpsDiagnosticReportArgs* args)
{
    // The destination must be present and non-empty. The path is not examined further at this
    // level, so an unusable one shows up in the status of the export itself.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOpsDiagnosticReportArgs) || !HasText(args->destinationPath))
    {
        return Refused(L"Diagnostic report arguments did not match the OPS0 ABI contract.");
    }
    // The path is converted inside the callback, so that work is done only once the handle has
    // resolved.
    return WithResolvedRuntime(
        runtime, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->ExportOperationsDiagnosticReport(DestinationPath(args->destinationPath))); });
}

OrvexRuntimeStatus orvex_runtime_clear_downloaded_image_cache_implementation(OrvexRuntimeHandle runtime)
{
    // With no record to check, the handle is the only input, and the status comes from the handle
    // lookup or from the session.
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ClearDownloadedImageCache()); });
}

OrvexRuntimeStatus
orvex_runtime_ops_cleanup_old_diagnostic_logs_implementation(OrvexRuntimeHandle runtime,
                                                             const OrvexRuntimeOpsLogCleanupArgs* args)
{
    // Both ends of the range are included: 1 and 3650 days pass, 0 and 3651 are refused. A
    // retention of zero days therefore never reaches the cleanup.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOpsLogCleanupArgs) || args->retentionDays < 1 ||
        args->retentionDays > 3650 || args->reserved != 0)
    {
        return Refused(L"Diagnostic log cleanup arguments did not match the OPS ABI contract.");
    }
    return WithResolvedRuntime(runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->CleanupOldOperationsDiagnosticLogs(args->retentionDays)); });
}

OrvexRuntimeStatus orvex_runtime_ops_resolve_help_route_implementation(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeOpsHelpRouteQuery* query,
                                                                       OrvexRuntimeOpsHelpRoute* route)
{
    // Both pointers are tested before either size is read. The caller has to set the size of the
    // output record as well as that of the query.
    if (query == nullptr || route == nullptr || query->size != sizeof(OrvexRuntimeOpsHelpRouteQuery) ||
        route->size != kHelpRouteSize)
    {
        return Refused(L"Help route arguments did not match the OPS0 ABI contract.");
    }
    // Targets 1 to 4 are accepted. The range is tested here because the enumeration cast below
    // takes any number.
    if (query->target < 1 || query->target > 4)
    {
        return Refused(UiMessage(L"native.0566349bff8360c6"));
    }
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const Ops::OperationsHelpRoute resolved =
                session->ResolveOperationsHelpRoute(static_cast<Ops::OperationsHelpTarget>(query->target));
            // An empty address means that no route was found. The request itself was well formed,
            // so the status is a failure and not an invalid argument, and the caller's record is
            // left untouched.
            if (resolved.url.empty())
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(L"native.7431105a26e27fa5"));
            }
            OrvexRuntimeOpsHelpRoute filled{};
            filled.size = kHelpRouteSize;
            filled.target = query->target;
            // The view is built in a local record, so the caller sees either both strings or no
            // change at all.
            filled.title = MakeOwnedString(resolved.title);
            // The record is a plain structure that frees nothing by itself. If making the second
            // string throws, the title made just before has to be released by hand before the
            // exception goes on.
            try
            {
                filled.url = MakeOwnedString(resolved.url);
            }
            catch (...)
            {
                DisposeOwnedString(filled.title);
                throw;
            }
            *route = filled;
            return OkStatus();
        });
}

void orvex_runtime_ops_help_route_dispose_implementation(OrvexRuntimeOpsHelpRoute* route)
{
    if (route == nullptr)
    {
        return;
    }
    // This record has no owner object, so its strings are freed one at a time. A string added to
    // the record needs a line here and care in the catch block of the resolve function.
    DisposeOwnedString(route->title);
    DisposeOwnedString(route->url);
    // Clearing drops the freed pointers, so a second dispose finds empty fields. The size is then
    // restored so that the record can be used for another query.
    std::memset(static_cast<void*>(route), 0, sizeof(*route));
    route->size = kHelpRouteSize;
}

OrvexRuntimeStatus
orvex_runtime_ops_export_artifact_manifest_implementation(OrvexRuntimeHandle runtime,
                                                          const OrvexRuntimeOpsArtifactExportArgs* args)
{
    // A malformed record is reported ahead of an unknown kind, and the two carry different
    // messages, so swapping the checks would change what a host sees.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOpsArtifactExportArgs) || !HasText(args->destinationPath) ||
        args->reserved != 0)
    {
        return Refused(UiMessage(L"native.8f4e05be1db4d69b"));
    }
    // Only 1 and 2 name an export kind. The check guards the cast made in the callback.
    if (args->kind != 1 && args->kind != 2)
    {
        return Refused(UiMessage(L"native.50a57c4d13e1d159"));
    }
    return WithResolvedRuntime(
        runtime,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            return ToStatus(session->ExportOperationsArtifactManifest(
                static_cast<Ops::OperationsArtifactExportKind>(args->kind), DestinationPath(args->destinationPath)));
        });
}

OrvexRuntimeStatus orvex_runtime_ops_open_shell_target_implementation(OrvexRuntimeHandle runtime,
                                                                      const OrvexRuntimeOpsShellOpenArgs* args)
{
    if (!ShellArgsValid(args))
    {
        return Refused(kShellContract);
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The texts are converted within the callback, while the
                                   // caller's record is still valid, and the session receives its
                                   // own wide strings instead of the host's pointers.
                                   return ToStatus(session->OpenOperationsShellTarget(Abi::FromAbiText(args->target),
                                                                                      Abi::FromAbiText(args->label)));
                               });
}

// Counterpart of the session version for a host without a runtime handle. The argument test and
// its message are the same, but the call goes to a static service function.
OrvexRuntimeStatus orvex_runtime_ops_open_process_shell_target_implementation(const OrvexRuntimeOpsShellOpenArgs* args)
{
    if (!ShellArgsValid(args))
    {
        return Refused(kShellContract);
    }
    // Two conversions are needed: the service answers with its own result type, which first
    // becomes a runtime result and then the exported status.
    return ToStatus(OperationsResultToRuntimeStatus(
        Ops::OperationsService::OpenProcessShellTarget(Abi::FromAbiText(args->target), Abi::FromAbiText(args->label))));
}

OrvexRuntimeStatus
orvex_runtime_ops_record_managed_error_event_implementation(OrvexRuntimeHandle runtime,
                                                            const OrvexRuntimeOpsManagedErrorEventArgs* args)
{
    if (!ManagedErrorArgsValid(args))
    {
        return Refused(kManagedErrorContract);
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Any non-zero fatal value counts as true, so 2 is treated just
                                   // like 1.
                                   return ToStatus(session->RecordOperationsManagedErrorEvent(
                                       Abi::FromAbiText(args->source), Abi::FromAbiText(args->message),
                                       Abi::FromAbiText(args->detail), args->fatal != 0, args->managedThreadId));
                               });
}

// Takes no handle, so an error can be recorded before a runtime exists or after it is gone. It
// applies the same argument test as the session version.
OrvexRuntimeStatus
orvex_runtime_ops_record_process_managed_error_event_implementation(const OrvexRuntimeOpsManagedErrorEventArgs* args)
{
    if (!ManagedErrorArgsValid(args))
    {
        return Refused(kManagedErrorContract);
    }
    return ToStatus(OperationsResultToRuntimeStatus(Ops::OperationsService::RecordProcessManagedErrorEvent(
        Abi::FromAbiText(args->source), Abi::FromAbiText(args->message), Abi::FromAbiText(args->detail),
        args->fatal != 0, args->managedThreadId)));
}

OrvexRuntimeStatus orvex_runtime_ops_get_process_diagnostic_paths_implementation(OrvexRuntimeOpsDiagnosticPaths* paths)
{
    // No runtime is involved here, so this is the only refusal the function makes.
    if (paths == nullptr || paths->size != kDiagnosticPathsSize)
    {
        return Refused(L"Diagnostic path arguments did not match the OPS ABI contract.");
    }
    // The record is cleared without freeing what it held, so strings from an earlier call have to
    // be disposed by the caller first.
    std::memset(static_cast<void*>(paths), 0, sizeof(*paths));
    paths->size = kDiagnosticPathsSize;
    // All three strings are set to empty before any real one is made, because the catch block
    // below disposes all three no matter how far the filling got.
    paths->crashDumps = EmptyOwnedString();
    paths->latestReport = EmptyOwnedString();
    paths->latestDump = EmptyOwnedString();
    Ops::CrashDiagnosticPaths known = Ops::CrashDumpService::DiagnosticPathsSnapshot();
    if (known.crashRoot.empty())
    {
        // No crash diagnostics were installed in this process: the folder they would use.
        known.crashRoot = Core::Paths::ResolveApplicationDataPath({L"CrashDumps"});
    }
    try
    {
        // Written straight into the caller's record. The two latest paths stay empty strings when
        // no report or dump is known, and the call still succeeds.
        paths->crashDumps = OwnedPath(known.crashRoot);
        paths->latestReport = OwnedPath(known.latestReportPath);
        paths->latestDump = OwnedPath(known.latestDumpPath);
    }
    catch (...)
    {
        // If the second string throws, the first is a real one and the other two are still empty,
        // so all three can be disposed alike. The exception is then passed on to the guard in the
        // export.
        DisposeOwnedString(paths->crashDumps);
        DisposeOwnedString(paths->latestReport);
        DisposeOwnedString(paths->latestDump);
        throw;
    }
    return OkStatus();
}

OrvexRuntimeStatus
orvex_runtime_ops_record_watchdog_heartbeat_implementation(OrvexRuntimeHandle runtime,
                                                           const OrvexRuntimeOpsWatchdogHeartbeatArgs* args)
{
    // Only the record's shape is judged. Unlike the managed error event, a heartbeat is not
    // refused for an empty source.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeOpsWatchdogHeartbeatArgs) || args->reserved != 0)
    {
        return Refused(L"Watchdog heartbeat arguments did not match the OPS ABI contract.");
    }
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->RecordOperationsWatchdogHeartbeat(
                                       Abi::FromAbiText(args->source), Abi::FromAbiText(args->detail)));
                               });
}

OrvexRuntimeStatus orvex_runtime_ops_record_remote_control_event_implementation(OrvexRuntimeHandle runtime,
                                                                                std::uint32_t kind)
{
    // The kind is looked up before the handle, so an unknown kind such as 0 or 6 is refused even
    // when the handle is stale.
    const wchar_t* text = RemoteControlEventText(kind);
    if (text == nullptr)
    {
        return Refused(UiMessage(L"native.46ae404cad0a9c0c"));
    }
    // The session is not used, hence the unnamed parameter. Resolving the handle only makes sure
    // that the event comes from a live runtime, and the event itself goes to the process-wide
    // diagnostic log.
    return WithResolvedRuntime(runtime,
                               [&](const std::shared_ptr<ApplicationSession>&)
                               {
                                   Ops::CrashDumpService::AppendDiagnosticEvent(L"Remote control", text);
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_get_snapshot(OrvexRuntimeHandle runtime,
                                                                          OrvexRuntimeOpsSnapshot* snapshot)
{
    // The implementations may throw, for example when a string cannot be made, so each export runs
    // its implementation inside a guard at the C boundary. Argument checks belong in the
    // implementation, not here.
    return GuardStatusExport([&] { return orvex_runtime_ops_get_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_ops_snapshot_dispose(OrvexRuntimeOpsSnapshot* snapshot)
{
    // A dispose has no status to return, so it uses the void form of the guard.
    GuardVoidExport([&] { orvex_runtime_ops_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_get_performance_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeOpsPerformanceSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_get_performance_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_ops_performance_snapshot_dispose(OrvexRuntimeOpsPerformanceSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_ops_performance_snapshot_dispose_implementation(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_read_packaged_document(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsDocumentQuery* query, OrvexRuntimeOwnedString* text)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_read_packaged_document_implementation(runtime, query, text); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_export_diagnostic_report(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsDiagnosticReportArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_ops_export_diagnostic_report_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_clear_downloaded_image_cache(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport([&] { return orvex_runtime_clear_downloaded_image_cache_implementation(runtime); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_cleanup_old_diagnostic_logs(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsLogCleanupArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_cleanup_old_diagnostic_logs_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_resolve_help_route(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsHelpRouteQuery* query, OrvexRuntimeOpsHelpRoute* route)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_resolve_help_route_implementation(runtime, query, route); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_ops_help_route_dispose(OrvexRuntimeOpsHelpRoute* route)
{
    GuardVoidExport([&] { orvex_runtime_ops_help_route_dispose_implementation(route); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_export_artifact_manifest(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsArtifactExportArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_ops_export_artifact_manifest_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_ops_record_usage_signal(OrvexRuntimeHandle runtime, std::uint32_t kind,
                                                                   std::uint32_t value, std::uint64_t number)
{
    // Has no implementation function above and no WithResolvedRuntime step: the handle is only
    // converted and passed on. As nothing is returned, the host cannot learn whether the signal
    // was recorded.
    GuardVoidExport([&] { RecordRuntimeUsageSignal(FromAbiHandle(runtime), kind, value, number); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_open_shell_target(OrvexRuntimeHandle runtime,
                                                                               const OrvexRuntimeOpsShellOpenArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_ops_open_shell_target_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_record_managed_error_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsManagedErrorEventArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_record_managed_error_event_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_record_process_managed_error_event(const OrvexRuntimeOpsManagedErrorEventArgs* args)
{
    // No runtime parameter, in contrast to the export just above it, so a host can still report an
    // error when it holds no handle.
    return GuardStatusExport([&] { return orvex_runtime_ops_record_process_managed_error_event_implementation(args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_get_process_diagnostic_paths(OrvexRuntimeOpsDiagnosticPaths* paths)
{
    // On success the caller owns the three strings in the record and has to release them.
    return GuardStatusExport([&] { return orvex_runtime_ops_get_process_diagnostic_paths_implementation(paths); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_ops_open_process_shell_target(const OrvexRuntimeOpsShellOpenArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_ops_open_process_shell_target_implementation(args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_record_watchdog_heartbeat(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsWatchdogHeartbeatArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_ops_record_watchdog_heartbeat_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_ops_record_remote_control_event(OrvexRuntimeHandle runtime,
                                                                                         std::uint32_t kind)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_ops_record_remote_control_event_implementation(runtime, kind); });
}
