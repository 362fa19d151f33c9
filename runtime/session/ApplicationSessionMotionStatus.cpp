/*
 * Converts motion results into runtime results and records failures for diagnostics. One
 * conversion prefers the localized message and records the failure; the direct one uses the plain
 * message and records nothing. The recorder works on the converted status, so the diagnostics hold
 * the same text the caller gets.
 */
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/MotionRuntimeStatus.h"
#include "runtime/session/UiLocalization.h"

#include <string>

namespace Orvex::Native::Runtime
{

RuntimeResult MotionResultToRuntimeStatus(const Motion::MotionResult& result, const wchar_t* operation)
{
    if (!result.Failed())
    {
        return RuntimeOk();
    }
    // Only InvalidArgument keeps its meaning; every other motion error becomes Failed.
    const RuntimeCode code =
        result.Code == Motion::MotionErrorCode::InvalidArgument ? RuntimeCode::InvalidArgument : RuntimeCode::Failed;
    std::wstring message;
    // The key wins over the plain message, and the fixed text is used only when both are empty.
    if (!result.MessageKey.empty())
    {
        message = UiMessage(result.MessageKey);
    }
    else if (!result.Message.empty())
    {
        message = result.Message;
    }
    else
    {
        message = L"Native Motion operation failed.";
    }
    RuntimeResult status = MakeResult(code, std::move(message));
    RecordMotionRuntimeFailure(operation, status);
    return status;
}

// Ignores both the error code and the message key, so a result that carries only a key yields the
// fixed text.
RuntimeResult MotionResultToDirectStatus(const Motion::MotionResult& result)
{
    if (!result.Failed())
    {
        return RuntimeOk();
    }
    return MakeResult(RuntimeCode::InvalidArgument,
                      result.Message.empty() ? std::wstring(L"Native Motion operation failed.") : result.Message);
}

void RecordMotionRuntimeFailure(const wchar_t* operation, const RuntimeResult& status) noexcept
{
    if (status.Succeeded())
    {
        return;
    }
    try
    {
        const std::wstring named =
            operation == nullptr || *operation == L'\0' ? std::wstring(L"Motion operation") : std::wstring(operation);
        const std::wstring message =
            status.message.empty() ? std::wstring(L"Native Motion operation failed.") : status.message;
        // The breadcrumb goes first, so a report that throws does not prevent it.
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"Native Motion", named, message, 0, 0);
        Ops::CrashDiagnosticRecord record;
        record.category = L"Viruzi Dedovazu";
        record.component = L"Native Motion";
        record.operation = named;
        record.message = message;
        record.severity = static_cast<std::uint32_t>(status.severity);
        record.recoverability = static_cast<std::uint32_t>(status.recoverability);
        record.fatal = false;
        Ops::CrashDumpService::WriteDiagnosticReport(record);
    }
    catch (...)
    {
        // Recording never becomes a failure of its own.
    }
}

} // namespace Orvex::Native::Runtime
