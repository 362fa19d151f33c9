#pragma once

// The operations service: the operations folders, the diagnostics policy, crash
// diagnostics for its lifetime, the maintenance worker (hardware inventory, retention
// cleanup, health snapshots), the operations snapshot rows, report texts, memory
// policy evaluation and the front of usage analytics. The application session owns
// one and builds it before any other area.

#include "foundation/platform/HardwareFacts.h"
#include "foundation/threading/JoiningThread.h"
#include "runtime/ops/ArtifactManifest.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/MemoryPolicy.h"
#include "runtime/ops/OperationsResult.h"
#include "runtime/ops/PackagedDocuments.h"
#include "runtime/ops/UsageAnalytics.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Ops
{

inline constexpr std::string_view kHardwareSnapshotFileName = "orvex-hardware.log";

struct OperationsServiceConfig
{
    // Empty: the runtime payload folder.
    std::filesystem::path applicationRoot;
    // Only their count is shown.
    std::vector<std::wstring> arguments;
    std::wstring productName = L"OrvexStudio";
    std::wstring productVersion = L"0.0.0";
    // The product web site the help routes point to ("https://host"); empty when the
    // installation names none, and the help routes then have no address.
    std::wstring productWebsiteOrigin;
    // The host of the software bill of materials' document namespace ("https://host");
    // empty: a reserved name that resolves nowhere.
    std::wstring spdxNamespaceOrigin;
};

struct OperationsPaths
{
    std::filesystem::path applicationRoot;
    std::filesystem::path applicationData;
    std::filesystem::path logs;
    std::filesystem::path crashDumps;
    std::filesystem::path diagnosticReports;
};

struct DiagnosticsPolicy
{
    bool enabled = true;
    bool healthSnapshotsEnabled = true;
    DiagnosticLogLevel logLevel = DiagnosticLogLevel::Info;
    std::uint32_t healthSnapshotIntervalSeconds = 30;
    std::uint32_t maxLogFileSizeMegabytes = 10;
    std::uint32_t logRetentionDays = 14;

    bool operator==(const DiagnosticsPolicy&) const = default;
};

struct OperationsFact
{
    std::wstring category;
    std::wstring name;
    std::wstring value;
    OperationsSeverity severity = OperationsSeverity::Normal;
    std::int32_t factCode = 0;
};

struct OperationsSnapshot
{
    OperationsPaths paths;
    std::vector<OperationsFact> facts;
};

struct OperationsDiagnosticsSnapshot
{
    DiagnosticsPolicy policy;
    bool healthWorkerRunning = false;
    std::uint64_t healthSnapshotsWritten = 0;
    std::uint64_t healthSnapshotsFailed = 0;
    DiagnosticLogSnapshot logging;
};

using HealthSnapshotProvider = std::function<OperationsResult(OperationsSnapshot&, Core::Threading::StopToken)>;
using HardwareFactsProvider =
    std::function<std::vector<Platform::Foundation::HardwareDiagnosticFact>(Core::Threading::StopToken)>;

// The progress of one retention cleanup across the worker's cycles.
struct DiagnosticLogCleanupCursor
{
    std::uint64_t request = 0;
    std::uint32_t days = 0;
    std::filesystem::file_time_type cutoff{};
    std::array<std::filesystem::path, 3> folders;
    std::size_t folderIndex = 0;
    std::filesystem::recursive_directory_iterator iterator;
    bool folderOpen = false;
    std::uint64_t removedFiles = 0;
    std::error_code firstError;

    DiagnosticLogCleanupCursor() = default;
    DiagnosticLogCleanupCursor(DiagnosticLogCleanupCursor&&) noexcept = default;
    DiagnosticLogCleanupCursor& operator=(DiagnosticLogCleanupCursor&&) noexcept = default;
    ~DiagnosticLogCleanupCursor() = default;
};

class OperationsService
{
public:
    // Creates the folders, configures the log, installs crash diagnostics and starts
    // the maintenance worker with one retention cleanup queued. Throws on failure.
    explicit OperationsService(OperationsServiceConfig config);
    ~OperationsService();
    OperationsService(const OperationsService&) = delete;
    OperationsService& operator=(const OperationsService&) = delete;

    const OperationsPaths& Paths() const noexcept { return paths; }
    const OperationsServiceConfig& Config() const noexcept { return config; }

    OperationsResult UpdateDiagnosticsPolicy(const DiagnosticsPolicy& policy);
    OperationsDiagnosticsSnapshot DiagnosticsSnapshot() const;

    // ---- usage analytics ----
    // Creates (or replaces) the usage analytics over the HTTP client with the
    // configured ingestion endpoint; a failed creation is only counted.
    void StartUsageAnalytics(Core::CoreSession& core);
    void SetUsageAnalyticsEnabled(bool enabled);
    void RecordUsageSignal(UsageSignalKind kind, std::uint32_t value, std::uint64_t surface) const noexcept;
    void StopUsageAnalytics();
    const UsageAnalytics* Analytics() const noexcept { return usageAnalytics.get(); }

    // ---- memory policy ----
    static OperationsResult ValidateMemoryPolicy(const MemoryPolicy& policy);
    static MemoryPolicySnapshot EvaluateMemoryPolicy(const MemoryPolicy& policy, const MemoryUsageSample& sample);
    MemoryPolicySnapshot SampleMemoryPolicy(const MemoryPolicy& policy) const;

    // ---- snapshot and report texts ----
    OperationsSnapshot BuildSnapshot(std::vector<OperationsFact> facts, bool includeDetails) const;
    std::wstring BuildDiagnosticReportContent(const OperationsSnapshot& snapshot, bool healthSnapshot) const;
    std::wstring SanitizeForReport(std::wstring text) const;
    OperationsResult ExportDiagnosticReport(const OperationsSnapshot& snapshot,
                                            const std::filesystem::path& destination) const;

    // ---- maintenance ----
    OperationsResult StartHealthSnapshots(HealthSnapshotProvider provider, HardwareFactsProvider hardwareFacts);
    void StopHealthSnapshots();
    OperationsResult CleanupOldDiagnosticLogs(std::uint32_t days);
    OperationsResult WriteHealthSnapshot(const OperationsSnapshot& snapshot, Core::Threading::StopToken stop) const;
    bool RefreshHardwareSnapshot(const std::shared_ptr<HardwareFactsProvider>& provider,
                                 std::vector<Platform::Foundation::HardwareDiagnosticFact>& lastFacts,
                                 Core::Threading::StopToken stop) const;

    // ---- packaged documents, help routes and shell targets ----
    OperationsResult ReadPackagedDocument(OperationsDocumentKind kind, std::wstring& text) const;
    OperationsHelpRoute ResolveHelpRoute(OperationsHelpTarget target) const;
    OperationsResult OpenShellTarget(const std::wstring& target, const std::wstring& label) const;
    // Also used without a runtime: opens a URL (http, https, mailto) with the desktop.
    static OperationsResult OpenProcessShellTarget(const std::wstring& target, const std::wstring& label);

    // ---- host error events and UI heartbeats ----
    // A breadcrumb and a diagnostic report for an error of the host's own code.
    OperationsResult RecordManagedErrorEvent(const std::wstring& source, const std::wstring& message,
                                             const std::wstring& detail, bool fatal,
                                             std::uint32_t managedThreadId) const;
    // The same report without a runtime (start-up, after shutdown): the crash folder
    // below the application data folder is installed for this call only.
    static OperationsResult RecordProcessManagedErrorEvent(const std::wstring& source, const std::wstring& message,
                                                           const std::wstring& detail, bool fatal,
                                                           std::uint32_t managedThreadId);
    OperationsResult RecordWatchdogHeartbeat(const std::wstring& source, const std::wstring& detail) const;

    // ---- artifact manifest ----
    // Lists every file of the installation and of the packaged runtimes, with size,
    // SHA-256 and architecture, as CSV or SPDX tag-value text at `destination`.
    OperationsResult ExportArtifactManifest(OperationsArtifactExportKind kind,
                                            const std::filesystem::path& destination) const;

private:
    bool StartDiagnosticsWorkerLocked();
    void RequestRetentionCleanupLocked(std::uint32_t days);
    void HealthSnapshotThreadMain(Core::Threading::StopToken stop);
    bool RunCleanupSlice(DiagnosticLogCleanupCursor& cursor, Core::Threading::StopToken stop) const;

    OperationsServiceConfig config;
    OperationsPaths paths;
    std::unique_ptr<UsageAnalytics> usageAnalytics;
    bool analyticsStartFailed = false;
    CrashDumpService crashDiagnostics;

    std::mutex policyMutex;
    std::mutex healthMutex;
    mutable std::mutex stateMutex;
    std::condition_variable workerChanged;

    DiagnosticsPolicy policy;
    std::shared_ptr<HealthSnapshotProvider> healthProvider;
    std::shared_ptr<HardwareFactsProvider> hardwareProvider;
    Core::Threading::JoiningThread worker;
    // The service holds a worker handle (it may have ended by itself).
    bool workerHeld = false;
    std::thread::id workerThreadId;
    bool stopRequested = false;
    bool workerRunning = false;
    std::uint64_t wakeGeneration = 1;
    std::uint64_t healthSnapshotsWritten = 0;
    std::uint64_t healthSnapshotsFailed = 0;
    std::uint64_t cleanupRequested = 0;
    std::uint64_t cleanupCompleted = 0;
    std::uint32_t cleanupDays = 14;
    std::int32_t lastCleanupError = 0;
    std::uint64_t lastCleanupRemoved = 0;
};

// The newest regular file of `folder` (not recursive) whose extension matches
// `extension` without regard to case; false with an empty path and size 0 when none.
bool TryFindNewestFileWithExtension(const std::filesystem::path& folder, std::wstring_view extension,
                                    std::filesystem::path& path, std::uint64_t& sizeBytes);

// ---- report texts ----
bool ContainsSensitiveToken(std::wstring_view text);
bool LooksLikeLocalPath(std::wstring_view text);
std::wstring SanitizeReportStructuralText(std::wstring text);
// "2026-03-05T07:08:09Z" for the given Unix milliseconds (seconds truncated).
std::wstring UtcText(std::int64_t unixMilliseconds);
std::wstring UtcNowText();
// Stores the text as UTF-8 through a temporary file of its own and an atomic replace.
OperationsResult WriteWideTextFileAtomically(const std::filesystem::path& destination, std::wstring_view text,
                                             Core::Threading::StopToken stop) noexcept;

} // namespace Orvex::Native::Runtime::Ops
