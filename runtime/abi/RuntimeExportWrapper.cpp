#include "runtime/abi/RuntimeExportWrapper.h"

#include "runtime/ops/CrashDumpService.h"

namespace Orvex::Native::Runtime
{

void RecordBoundaryFailure(BoundaryFailureKind kind, const char* text) noexcept
{
    // The kind and the text stay out of the log on purpose: what an implementation
    // threw may carry paths or other detail the diagnostic log must not collect.
    static_cast<void>(kind);
    static_cast<void>(text);
    try
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(L"Application", L"An operation could not be completed.");
    }
    catch (...)
    {
        // Building the two texts ran out of memory: the event is dropped.
    }
}

OrvexRuntimeStatus BoundaryFailureStatus(BoundaryFailureKind kind, const char* text) noexcept
{
    RecordBoundaryFailure(kind, text);
    try
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"The operation could not be completed.", {}, 0,
                          DeriveStatusCategory, ORVEX_RUNTIME_SEVERITY_ERROR,
                          ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
    }
    catch (...)
    {
        OrvexRuntimeStatus fallback{};
        fallback.size = RuntimeStatusSize;
        fallback.code = ORVEX_RUNTIME_STATUS_FAILED;
        return fallback;
    }
}

} // namespace Orvex::Native::Runtime
