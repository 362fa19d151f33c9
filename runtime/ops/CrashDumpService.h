#pragma once

// Diagnostic events, breadcrumbs and reports of the runtime. Every call forwards to
// the sink installed at the moment; without one, nothing is recorded. The
// operations area installs the diagnostic log as the sink; tests install a
// capturing one. None of these functions throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime::Ops
{

enum class DiagnosticLogLevel : std::uint32_t
{
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Fatal = 5,
};

// What a diagnostic report is written from.
struct CrashDiagnosticRecord
{
    std::wstring category;
    std::wstring component;
    std::wstring operation;
    std::wstring message;
    std::uint32_t nativeError = 0;
    // OrvexRuntimeErrorSeverity: 1 information, 2 warning, 3 error, 4 fatal.
    std::uint32_t severity = 3;
    // OrvexRuntimeErrorRecoverability.
    std::uint32_t recoverability = 2;
    bool fatal = false;
};

// Receives what the runtime records. Called on the thread that records, possibly
// on several threads at once; a sink that throws has its exception swallowed.
class DiagnosticSink
{
public:
    virtual ~DiagnosticSink() = default;
    virtual void Event(DiagnosticLogLevel level, const std::wstring& category, const std::wstring& message) = 0;
    virtual void Breadcrumb(const std::wstring& category, const std::wstring& operation, const std::wstring& message,
                            std::uint64_t correlation, std::uint64_t secondaryCorrelation) = 0;
    virtual void Report(const CrashDiagnosticRecord& record) = 0;
};

class CrashDumpService
{
public:
    // At Info level.
    static void AppendDiagnosticEvent(const std::wstring& category, const std::wstring& message) noexcept;
    static void AppendDiagnosticEvent(DiagnosticLogLevel level, const std::wstring& category,
                                      const std::wstring& message) noexcept;
    static void AppendDiagnosticBreadcrumb(const std::wstring& category, const std::wstring& operation,
                                           const std::wstring& message, std::uint64_t correlation,
                                           std::uint64_t secondaryCorrelation) noexcept;
    static void WriteDiagnosticReport(const CrashDiagnosticRecord& record) noexcept;

    // Installs the sink (null removes it) and returns the one it replaces. Calls
    // already running finish with the sink they started with.
    static std::shared_ptr<DiagnosticSink> InstallSink(std::shared_ptr<DiagnosticSink> sink) noexcept;
};

// The texts diagnostic reports print for severities and recoverabilities.
const wchar_t* SeverityName(std::uint32_t severity) noexcept;
const wchar_t* RecoverabilityName(std::uint32_t recoverability) noexcept;

} // namespace Orvex::Native::Runtime::Ops
