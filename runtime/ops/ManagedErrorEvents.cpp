// Errors of the desktop host's own code and the liveness of its UI thread, recorded in
// the same log and report folder as the engine's failures.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "runtime/ops/OperationsService.h"

#include <charconv>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Turns errors reported by the managed UI, and the heartbeats of its dispatcher, into breadcrumbs
// and diagnostic records for CrashDumpService. One entry point belongs to a running service and
// leaves a breadcrumb before its report; the other resolves the crash folder and installs the
// crash service itself before writing. Both set severity, recoverability and the fatal flag
// through one helper, so the three fields agree. They differ in what the caller learns: the first
// ignores the outcome of the write, the second answers Failed.
constexpr std::uint32_t kSeverityError = 3;
constexpr std::uint32_t kSeverityFatal = 4;
constexpr std::uint32_t kRecoverable = 3;
constexpr std::uint32_t kRecoverabilityFatal = 5;

void SetSeverity(CrashDiagnosticRecord& record, bool fatal)
{
    record.severity = fatal ? kSeverityFatal : kSeverityError;
    record.recoverability = fatal ? kRecoverabilityFatal : kRecoverable;
    record.fatal = fatal;
}

std::wstring Decimal(std::uint32_t value)
{
    // The largest 32-bit value, 4294967295, has ten digits, so 16 characters are enough.
    // std::to_chars writes no terminating zero, which is why the string is built from the range
    // that ends at its returned pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return std::wstring(digits, end);
}

} // namespace

OperationsResult OperationsService::RecordManagedErrorEvent(const std::wstring& source, const std::wstring& message,
                                                            const std::wstring& detail, bool fatal,
                                                            std::uint32_t managedThreadId) const
{
    if (source.empty() || message.empty())
    {
        return OperationsResult::Text(OperationsCode::InvalidArgument,
                                      L"Managed error event source and message are required.");
    }
    // Tabs separate the fields: a non-fatal error from thread 7 gives the source, then fatal=0,
    // managedThread=7 and the message.
    const std::wstring summary = SanitizeForReport(source) + L"\tfatal=" + (fatal ? L"1" : L"0") + L"\tmanagedThread=" +
                                 Decimal(managedThreadId) + L"\tmessage=" + SanitizeForReport(message);
    CrashDumpService::AppendDiagnosticBreadcrumb(L"Avalonia UI", source, message, 0, managedThreadId);

    const auto now = static_cast<std::uint64_t>(::Orvex::Platform::Foundation::UnixMillisecondsNow());
    CrashDiagnosticRecord record;
    record.category = fatal ? L"Managed Fatal" : L"Managed Error";
    record.component = L"Avalonia UI";
    record.operation = source;
    record.message = message;
    // The one-line summary stands in only when the host sent no detail, so the technical details
    // are not left blank.
    record.technicalDetails = detail.empty() ? summary : detail;
    // A managed thread number of 0 counts as unknown and is replaced by the calling thread, while
    // the correlation sequence below keeps the 0.
    record.threadId = managedThreadId != 0 ? managedThreadId : ::Orvex::Platform::Foundation::CurrentThreadId();
    record.timestampUnixMilliseconds = now;
    record.correlationIdentity = now;
    record.correlationSequence = managedThreadId;
    SetSeverity(record, fatal);
    // Whether a non-fatal report file is written is the report writer's rule; the host
    // is not told about a report that could not be written.
    CrashDumpService::WriteDiagnosticReport(record);
    return OperationsResult::Ok();
}

OperationsResult OperationsService::RecordProcessManagedErrorEvent(const std::wstring& source,
                                                                   const std::wstring& message,
                                                                   const std::wstring& detail, bool fatal,
                                                                   std::uint32_t managedThreadId)
{
    const OperationsResult unwritten =
        OperationsResult::Text(OperationsCode::Failed, L"Managed error report could not be written.");
    try
    {
        const std::filesystem::path crashDumps =
            ::Orvex::Platform::Foundation::ResolveApplicationDataRoot() / "CrashDumps";
        // The overload without an error code throws on failure, which the catch block turns into
        // the Failed answer. A folder that already exists is no error.
        std::filesystem::create_directories(crashDumps);
        // This platform has no separate crash handler executable.
        CrashDumpService installation;
        // The installation is a local object that lives until the report has been written and the
        // function returns.
        installation.Install(crashDumps, {});

        CrashDiagnosticRecord record;
        record.category = L"Managed";
        record.component = source;
        record.operation = fatal ? L"Unhandled exception" : L"Recoverable exception";
        record.message = message;
        record.technicalDetails = detail;
        record.threadId = managedThreadId;
        SetSeverity(record, fatal);
        return CrashDumpService::WriteDiagnosticReport(record) ? OperationsResult::Ok() : unwritten;
    }
    catch (...)
    {
        return unwritten;
    }
}

OperationsResult OperationsService::RecordWatchdogHeartbeat(const std::wstring& source,
                                                            const std::wstring& detail) const
{
    // Each empty argument gets its own default, so a named source with no detail is still recorded
    // under its name.
    CrashDumpService::RecordWatchdogHeartbeat(source.empty() ? std::wstring(L"Orvex UI Dispatcher") : source,
                                              detail.empty() ? std::wstring(L"Heartbeat") : detail);
    return OperationsResult::Ok();
}

} // namespace Orvex::Native::Runtime::Ops
