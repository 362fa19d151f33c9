#include "runtime/ops/CrashDumpService.h"

#include <atomic>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Never destroyed: destroy threads may still record while the process exits.
std::atomic<std::shared_ptr<DiagnosticSink>>& SinkSlot() noexcept
{
    static auto* slot = new std::atomic<std::shared_ptr<DiagnosticSink>>();
    return *slot;
}

template <typename Call> void WithSink(Call&& call) noexcept
{
    try
    {
        const std::shared_ptr<DiagnosticSink> sink = SinkSlot().load(std::memory_order_acquire);
        if (sink)
        {
            call(*sink);
        }
    }
    catch (...)
    {
        // Recording a diagnostic must never become a failure of its own.
    }
}

} // namespace

void CrashDumpService::AppendDiagnosticEvent(const std::wstring& category, const std::wstring& message) noexcept
{
    AppendDiagnosticEvent(DiagnosticLogLevel::Info, category, message);
}

void CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel level, const std::wstring& category,
                                             const std::wstring& message) noexcept
{
    WithSink([&](DiagnosticSink& sink) { sink.Event(level, category, message); });
}

void CrashDumpService::AppendDiagnosticBreadcrumb(const std::wstring& category, const std::wstring& operation,
                                                  const std::wstring& message, std::uint64_t correlation,
                                                  std::uint64_t secondaryCorrelation) noexcept
{
    WithSink([&](DiagnosticSink& sink)
             { sink.Breadcrumb(category, operation, message, correlation, secondaryCorrelation); });
}

void CrashDumpService::WriteDiagnosticReport(const CrashDiagnosticRecord& record) noexcept
{
    WithSink([&](DiagnosticSink& sink) { sink.Report(record); });
}

std::shared_ptr<DiagnosticSink> CrashDumpService::InstallSink(std::shared_ptr<DiagnosticSink> sink) noexcept
{
    return SinkSlot().exchange(std::move(sink), std::memory_order_acq_rel);
}

const wchar_t* SeverityName(std::uint32_t severity) noexcept
{
    switch (severity)
    {
    case 1:
        return L"Info";
    case 2:
        return L"Warning";
    case 4:
        return L"Fatal";
    default:
        return L"Error";
    }
}

const wchar_t* RecoverabilityName(std::uint32_t recoverability) noexcept
{
    switch (recoverability)
    {
    case 3:
        return L"Recoverable";
    case 4:
        return L"RestartRequired";
    case 5:
        return L"Fatal";
    default:
        return L"AbandonOperation";
    }
}

} // namespace Orvex::Native::Runtime::Ops
