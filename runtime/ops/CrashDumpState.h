#pragma once

// The state every CrashDumpService owner and the fatal handlers share. It is one
// object that is never destroyed: threads may still record while the process exits,
// and a process that exits while installed must not run the destructor of a running
// watchdog thread.

#include "runtime/ops/CrashDumpService.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace Orvex::Native::Runtime::Ops::Detail
{

inline constexpr std::uint64_t kDefaultMaximumLogBytes = 10485760;
inline constexpr std::size_t kBreadcrumbCapacity = 64;

struct PreviousSignalAction
{
    int signal = 0;
    struct sigaction action
    {
    };
    bool installed = false;
};

struct CrashDumpState
{
    std::mutex installMutex;
    std::mutex logMutex;
    std::mutex pathMutex;
    std::mutex breadcrumbMutex;
    std::mutex heartbeatMutex;
    std::condition_variable watchdogChanged;

    std::atomic<bool> detailedLoggingEnabled{true};
    std::atomic<std::uint32_t> minimumLogLevel{static_cast<std::uint32_t>(DiagnosticLogLevel::Info)};
    std::atomic<std::uint64_t> maximumLogBytes{kDefaultMaximumLogBytes};

    // Guarded by logMutex.
    int logDescriptor = -1;
    std::filesystem::path logRoot;
    std::filesystem::path currentLogPath;

    // Written only by Install and Uninstall; read by the signal handler.
    std::atomic<int> crashRootDescriptor{-1};

    // Guarded by pathMutex.
    std::filesystem::path crashRoot;
    std::filesystem::path latestReportPath;
    std::filesystem::path latestDumpPath;

    std::atomic<std::uint64_t> currentLogBytes{0};
    std::atomic<std::uint64_t> rotatedLogCount{0};
    std::atomic<std::uint64_t> failedRotationCount{0};

    // Guarded by breadcrumbMutex.
    std::array<std::wstring, kBreadcrumbCapacity> breadcrumbs;
    std::uint64_t breadcrumbCursor = 0;

    // Guarded by heartbeatMutex.
    std::wstring heartbeatComponent = L"Runtime";
    std::wstring heartbeatOperation = L"Heartbeat";
    std::atomic<std::uint64_t> heartbeatMonotonicMilliseconds{0};
    std::atomic<std::uint64_t> heartbeatSequence{0};
    std::uint64_t lastWatchdogReportSequence = 0;
    std::atomic<bool> watchdogStop{false};

    // Guarded by installMutex.
    std::thread watchdogThread;
    std::uint32_t installCount = 0;
    std::array<PreviousSignalAction, 6> previousSignalActions{};
    std::terminate_handler previousTerminateHandler = nullptr;
    std::new_handler previousNewHandler = nullptr;

    std::atomic<std::uint64_t> reportSequence{0};

    std::atomic<std::uint64_t> graphicsDeviceRevision{0};
    std::atomic<std::int32_t> graphicsState{0};
    std::atomic<std::int32_t> lastGraphicsError{0};
    std::atomic<std::int32_t> deviceRemovedReason{0};
    std::atomic<std::uint32_t> renderQueueDepth{0};
    std::atomic<std::uint32_t> activeDisplayCount{0};
    std::atomic<std::uint32_t> graphicsRecoveryCount{0};
};

CrashDumpState& State() noexcept;

// The one writer of log lines; `force` bypasses the filter and flushes to disk.
void AppendLog(DiagnosticLogLevel level, std::wstring_view category, std::wstring_view message, bool force) noexcept;
// Call with logMutex held.
void OpenLogLocked();
void RotateLogLocked();

// Writes all bytes, continuing after short writes and retrying on EINTR; stops
// silently on any other error.
void WriteAll(int descriptor, const char* bytes, std::size_t size) noexcept;

std::uint64_t SteadyMilliseconds() noexcept;

// Tells the installed sink (if any); swallows what it throws.
void TellSinkEvent(DiagnosticLogLevel level, const std::wstring& category, const std::wstring& message) noexcept;
void TellSinkReport(const CrashDiagnosticRecord& record) noexcept;
void TellSinkBreadcrumb(const std::wstring& component, const std::wstring& operation, const std::wstring& message,
                        std::uint64_t first, std::uint64_t second) noexcept;
std::shared_ptr<DiagnosticSink> ExchangeSink(std::shared_ptr<DiagnosticSink> sink) noexcept;

} // namespace Orvex::Native::Runtime::Ops::Detail
