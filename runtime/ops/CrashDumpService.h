#pragma once

// The process-wide diagnostics of the runtime: the rotating diagnostic log
// "orvex-current.log", breadcrumbs, the watchdog heartbeat, the latest graphics
// facts, report files, the fatal signal, terminate and out-of-memory handlers and
// the hang watchdog. All of it is static: one log per process, whatever number of
// CrashDumpService owners exist. Nothing is written before an owner has installed
// the folders; events appended earlier are dropped. None of the static entry points
// throws or reports a failure to its caller.
//
// A sink installed with InstallSink sees every event, breadcrumb and report after
// the service has handled it (tests use it as a tap).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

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

// The graphics device's state as the graphics layer numbers it; printed as a number.
enum class CrashGraphicsState : std::int32_t
{
};

// What a diagnostic report is written from. An empty text stands for "not given".
struct CrashDiagnosticRecord
{
    std::wstring category;
    std::wstring component;
    std::wstring operation;
    std::wstring message;
    std::wstring technicalDetails;
    std::uint32_t nativeError = 0;
    // 0: the writing thread's id.
    std::uint32_t threadId = 0;
    // 0: the time of writing.
    std::uint64_t timestampUnixMilliseconds = 0;
    std::uint64_t correlationIdentity = 0;
    std::uint64_t correlationSequence = 0;
    // OrvexRuntimeErrorSeverity: 1 information, 2 warning, 3 error, 4 fatal.
    std::uint32_t severity = 3;
    // OrvexRuntimeErrorRecoverability.
    std::uint32_t recoverability = 2;
    // The process is about to end: written whatever the log filter says.
    bool fatal = false;
};

struct DiagnosticLogSnapshot
{
    bool detailedLoggingEnabled = true;
    DiagnosticLogLevel minimumLogLevel = DiagnosticLogLevel::Info;
    std::uint64_t maximumLogBytes = 0;
    std::uint64_t currentLogBytes = 0;
    std::uint64_t rotatedLogCount = 0;
    std::uint64_t failedRotationCount = 0;
};

struct CrashDiagnosticPaths
{
    std::filesystem::path crashRoot;
    // The report to offer the user: the last one this process wrote while it exists,
    // else the newest ".txt" file of the crash folder; empty when there is none.
    std::filesystem::path latestReportPath;
    // Always empty: no dump files are written.
    std::filesystem::path latestDumpPath;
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
    CrashDumpService() noexcept = default;
    // Uninstalls when installed.
    ~CrashDumpService();
    CrashDumpService(const CrashDumpService&) = delete;
    CrashDumpService& operator=(const CrashDumpService&) = delete;

    // Installs crash diagnostics for the process: the crash folder (absolute), the logs
    // folder beside it ("Logs"), the fatal handlers and the hang watchdog. A second
    // owner is only counted; the first owner's folders stay in use. Throws
    // std::runtime_error with a short English text on failure; nothing is installed
    // then. `crashCollector` may be empty.
    void Install(std::filesystem::path crashRoot, std::filesystem::path crashCollector);
    // The last owner to leave stops the watchdog, restores the handlers and closes the
    // log; later events are dropped. Never throws.
    void Uninstall() noexcept;
    bool Installed() const noexcept { return installed; }

    // At Info level.
    static void AppendDiagnosticEvent(const std::wstring& category, const std::wstring& message) noexcept;
    // Fatal bypasses the filter and is flushed to disk.
    static void AppendDiagnosticEvent(DiagnosticLogLevel level, const std::wstring& category,
                                      const std::wstring& message) noexcept;
    static void AppendDiagnosticBreadcrumb(const std::wstring& component, const std::wstring& operation,
                                           const std::wstring& message, std::uint64_t correlation,
                                           std::uint64_t secondaryCorrelation) noexcept;
    // Writes a report file into the crash folder; true when a file was created.
    static bool WriteDiagnosticReport(const CrashDiagnosticRecord& record) noexcept;
    // Component "Orvex session", severity 4 and recoverability 5 when fatal, else 3
    // and 2.
    static bool WriteDiagnosticReport(const std::wstring& category, const std::wstring& message, bool fatal) noexcept;

    // A level of 6 or more becomes Info; a maximum of 0 becomes 10 MiB. May be called
    // before Install.
    static void ConfigureDetailedLogging(bool enabled, DiagnosticLogLevel minimumLevel,
                                         std::uint64_t maximumLogBytes) noexcept;
    static void RecordWatchdogHeartbeat(const std::wstring& component, const std::wstring& operation) noexcept;
    static void RecordGraphicsDiagnostics(std::uint64_t deviceRevision, CrashGraphicsState state,
                                          std::int32_t lastError, std::int32_t deviceRemovedReason,
                                          std::uint32_t renderQueueDepth, std::uint32_t activeDisplayCount,
                                          std::uint32_t recoveryCount) noexcept;
    static DiagnosticLogSnapshot DiagnosticsSnapshot() noexcept;
    static CrashDiagnosticPaths DiagnosticPathsSnapshot() noexcept;

    // Writes a fatal report and aborts the process.
    [[noreturn]] static void FailFast(std::uint32_t code, const wchar_t* message) noexcept;

    // Installs the sink (null removes it) and returns the one it replaces. Calls
    // already running finish with the sink they started with.
    static std::shared_ptr<DiagnosticSink> InstallSink(std::shared_ptr<DiagnosticSink> sink) noexcept;

private:
    bool installed = false;
};

// Parses "trace", "debug", "info", "warning" and "error" (white space around and
// letter case ignored). Anything else, "fatal" included, fails and leaves `level`.
bool TryParseDiagnosticLogLevel(std::wstring_view text, DiagnosticLogLevel& level);
// "Trace" ... "Fatal"; any other value is named "Info".
const wchar_t* DiagnosticLogLevelName(DiagnosticLogLevel level) noexcept;

// The texts diagnostic reports print for severities and recoverabilities.
const wchar_t* SeverityName(std::uint32_t severity) noexcept;
const wchar_t* RecoverabilityName(std::uint32_t recoverability) noexcept;

// The hang watchdog's time-out from the text of ORVEX_HANG_WATCHDOG_TIMEOUT_MS
// (null when unset): 15000 unless it is a plain decimal number, which is clamped to
// 1000 ... 600000.
std::uint64_t HangWatchdogTimeoutMilliseconds(const char* text) noexcept;

// The method names of a managed stack trace ("Stack methods: A.B <- C.D"), at most
// N - 1 characters, NUL-terminated in `buffer`; empty when no line qualifies.
template <std::size_t N> void CopyManagedStackMethods(std::wstring_view text, wchar_t (&buffer)[N]) noexcept;

namespace Detail
{
// Replaces the field by "[redacted]" when it holds a sensitive word, a web address or
// a user folder, else cuts it to `maximumLength` and turns line breaks into blanks.
std::wstring SanitizedField(std::wstring_view text, std::size_t maximumLength);
std::string ToUtf8(std::wstring_view text);
std::size_t CopyManagedStackMethods(std::wstring_view text, wchar_t* buffer, std::size_t capacity) noexcept;
} // namespace Detail

template <std::size_t N> void CopyManagedStackMethods(std::wstring_view text, wchar_t (&buffer)[N]) noexcept
{
    static_assert(N > 0);
    Detail::CopyManagedStackMethods(text, buffer, N);
}

} // namespace Orvex::Native::Runtime::Ops
