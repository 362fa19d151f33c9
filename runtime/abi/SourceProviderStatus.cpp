#include "runtime/abi/SourceProviderStatus.h"

#include "runtime/abi/RuntimeStatus.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

OrvexRuntimeStatus SourceProviderResultToRuntimeStatus(const Providers::SourceProviderResult& result)
{
    if (result.Succeeded())
    {
        return OkStatus();
    }
    if (!result.diagnostic.empty())
    {
        // The report keeps the technical text that the status never shows.
        Ops::CrashDiagnosticRecord record;
        record.category = L"Source";
        record.component = L"Source";
        record.operation = L"Source lifecycle";
        record.message = result.message + L" " + result.diagnostic;
        record.severity = ORVEX_RUNTIME_SEVERITY_ERROR;
        record.recoverability = ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION;
        Ops::CrashDumpService::WriteDiagnosticReport(record);
    }
    std::wstring text = result.messageKey.empty() ? result.message : UiMessage(result.messageKey);
    return MakeStatus(result.code, std::move(text), result.technicalDetail, result.nativeCode, DeriveStatusCategory,
                      ORVEX_RUNTIME_SEVERITY_ERROR, ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
}

} // namespace Orvex::Native::Runtime
