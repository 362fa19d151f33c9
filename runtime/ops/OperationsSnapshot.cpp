// The operations service's own snapshot rows: application, folders, updates and
// package, crash reporting, usage analytics and diagnostics, ahead of the session's
// facts.

#include "runtime/ops/OperationsService.h"

#include "foundation/platform/ProcessFacts.h"

#include <system_error>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

struct FolderState
{
    const wchar_t* text;
    OperationsSeverity severity;
};

FolderState StateOfFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
    {
        return {L"Not resolved", OperationsSeverity::Attention};
    }
    std::error_code error;
    if (std::filesystem::is_directory(folder, error) && !error)
    {
        return {L"Present", OperationsSeverity::Normal};
    }
    return {L"Missing", OperationsSeverity::Attention};
}

void Add(std::vector<OperationsFact>& facts, std::wstring category, std::wstring name, std::wstring value,
         OperationsSeverity severity = OperationsSeverity::Normal)
{
    facts.push_back(OperationsFact{std::move(category), std::move(name), std::move(value), severity, 0});
}

void AddFolder(std::vector<OperationsFact>& facts, const wchar_t* category, const wchar_t* name,
               const std::filesystem::path& folder)
{
    const FolderState state = StateOfFolder(folder);
    Add(facts, category, name, state.text, state.severity);
}

} // namespace

OperationsSnapshot OperationsService::BuildSnapshot(std::vector<OperationsFact> facts, bool includeDetails) const
{
    OperationsSnapshot snapshot;
    snapshot.paths = paths;
    std::vector<OperationsFact>& rows = snapshot.facts;
    rows.reserve(facts.size() + 18);

    Add(rows, L"Application", L"Product", config.productName);
    Add(rows, L"Application", L"Version", config.productVersion);
    Add(rows, L"Application", L"Process architecture", L"x64");
    Add(rows, L"Application", L"Argument count", std::to_wstring(config.arguments.size()));
    AddFolder(rows, L"Operations storage", L"Application files", paths.applicationRoot);
    AddFolder(rows, L"Operations storage", L"Application data", paths.applicationData);
    AddFolder(rows, L"Operations storage", L"Logs", paths.logs);
    AddFolder(rows, L"Operations storage", L"Crash reports", paths.crashDumps);
    AddFolder(rows, L"Operations storage", L"Diagnostic reports", paths.diagnosticReports);
    if (includeDetails)
    {
        Add(rows, L"Updates", L"Delivery", Platform::Foundation::ProductionDistributionChannelName());
        Add(rows, L"Updates", L"Status", Platform::Foundation::ProductionUpdateStatusText());
        Add(rows, L"Package", L"Application file list", L"Export available.", OperationsSeverity::Attention);
        Add(rows, L"Package", L"Software inventory", L"Export available.", OperationsSeverity::Attention);
        AddFolder(rows, L"Package", L"Application files", paths.applicationRoot);
        Add(rows, L"Package", L"Crash reporter", L"Operating-system crash diagnostics");
        Add(rows, L"Package", L"Crash reporter architecture", L"Native platform");
    }

    std::filesystem::path found;
    std::uint64_t size = 0;
    if (TryFindNewestFileWithExtension(paths.logs, L".log", found, size))
    {
        Add(rows, L"Crash reporting", L"Application log", L"Present");
        Add(rows, L"Crash reporting", L"Application log bytes", std::to_wstring(size));
    }
    else
    {
        Add(rows, L"Crash reporting", L"Application log", L"Missing", OperationsSeverity::Attention);
    }
    if (TryFindNewestFileWithExtension(paths.crashDumps, L".dmp", found, size))
    {
        Add(rows, L"Crash reporting", L"Latest crash report", L"Captured", OperationsSeverity::Attention);
        Add(rows, L"Crash reporting", L"Latest crash report bytes", std::to_wstring(size),
            OperationsSeverity::Attention);
    }
    else
    {
        Add(rows, L"Crash reporting", L"Latest crash report", L"No crash report has been captured yet.");
    }
    if (TryFindNewestFileWithExtension(paths.crashDumps, L".txt", found, size))
    {
        std::error_code error;
        Add(rows, L"Crash reporting", L"Crash report metadata",
            std::filesystem::is_regular_file(found, error) ? L"Present" : L"Missing", OperationsSeverity::Attention);
    }

    UsageAnalyticsDiagnostics analytics;
    if (usageAnalytics)
    {
        analytics = usageAnalytics->Diagnostics();
    }
    if (analyticsStartFailed)
    {
        ++analytics.failures;
    }
    Add(rows, L"Usage analytics", L"Enabled", analytics.enabled ? L"Yes" : L"No");
    Add(rows, L"Usage analytics", L"Queued events", std::to_wstring(analytics.queued));
    Add(rows, L"Usage analytics", L"Accepted by collector", std::to_wstring(analytics.accepted));
    Add(rows, L"Usage analytics", L"Dropped events", std::to_wstring(analytics.dropped));
    Add(rows, L"Usage analytics", L"Delivery failures", std::to_wstring(analytics.failures));

    const OperationsDiagnosticsSnapshot diagnostics = DiagnosticsSnapshot();
    const DiagnosticsPolicy& current = diagnostics.policy;
    Add(rows, L"Diagnostics policy", L"Detailed local logging", current.enabled ? L"Enabled" : L"Disabled");
    Add(rows, L"Diagnostics policy", L"Minimum log level", DiagnosticLogLevelName(current.logLevel));
    Add(rows, L"Diagnostics policy", L"Health snapshots", current.healthSnapshotsEnabled ? L"Enabled" : L"Disabled");
    Add(rows, L"Diagnostics policy", L"Health snapshot interval seconds",
        std::to_wstring(current.healthSnapshotIntervalSeconds));
    Add(rows, L"Diagnostics policy", L"Maximum log size MB", std::to_wstring(current.maxLogFileSizeMegabytes));
    Add(rows, L"Diagnostics policy", L"Retention days", std::to_wstring(current.logRetentionDays));
    Add(rows, L"Diagnostics runtime", L"Health worker", diagnostics.healthWorkerRunning ? L"Running" : L"Stopped");
    Add(rows, L"Diagnostics runtime", L"Health snapshots written / failed",
        std::to_wstring(diagnostics.healthSnapshotsWritten) + L" / " +
            std::to_wstring(diagnostics.healthSnapshotsFailed),
        diagnostics.healthSnapshotsFailed != 0 ? OperationsSeverity::Attention : OperationsSeverity::Normal);
    Add(rows, L"Diagnostics runtime", L"Log rotations / failures",
        std::to_wstring(diagnostics.logging.rotatedLogCount) + L" / " +
            std::to_wstring(diagnostics.logging.failedRotationCount),
        diagnostics.logging.failedRotationCount != 0 ? OperationsSeverity::Attention : OperationsSeverity::Normal);

    for (OperationsFact& fact : facts)
    {
        rows.push_back(std::move(fact));
    }
    return snapshot;
}

} // namespace Orvex::Native::Runtime::Ops
