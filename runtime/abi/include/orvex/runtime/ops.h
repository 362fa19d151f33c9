#ifndef ORVEX_RUNTIME_OPS_H
#define ORVEX_RUNTIME_OPS_H

/* Operations and diagnostics: the labelled facts of every running area, the status
 * bar's figures, diagnostic reports and log cleanup, the packaged About documents,
 * help routes and shell opening, host error events and UI heartbeats, the artifact
 * manifest, remote control events and the downloaded image cache. Records start with
 * their size; texts are NUL-terminated UTF-16 owned by the caller and read only
 * during the call; reserved words must be zero; gaps are neither read nor written.
 * The process-level exports and the three dispose exports need no runtime. */

#include "orvex/runtime/types.h"

/* One labelled fact; severity 0 normal, 1 attention, 2 critical. */
typedef struct OrvexRuntimeOpsFactView
{
    uint32_t size; /* 88 */
    uint32_t reserved;
    OrvexRuntimeTextView category;
    OrvexRuntimeTextView name;
    OrvexRuntimeTextView value;
    uint32_t severity;
    int32_t factCode;
} OrvexRuntimeOpsFactView;

/* The operations snapshot: the five operations folders and the facts, valid until
 * orvex_runtime_ops_snapshot_dispose; facts is null when there are none. */
typedef struct OrvexRuntimeOpsSnapshot
{
    uint32_t size; /* 152 */
    uint32_t reserved;
    OrvexRuntimeTextView applicationRoot;
    OrvexRuntimeTextView applicationData;
    OrvexRuntimeTextView logs;
    OrvexRuntimeTextView crashDumps;
    OrvexRuntimeTextView diagnosticReports;
    const OrvexRuntimeOpsFactView* facts;
    uint64_t factCount;
    void* owner;
} OrvexRuntimeOpsSnapshot;

/* The status bar's figures and the memory policy's judgement; memoryLevel 0
 * unavailable, 1 normal, 2 warning, 3 high use, 4 critical. Valid until
 * orvex_runtime_ops_performance_snapshot_dispose. */
typedef struct OrvexRuntimeOpsPerformanceSnapshot
{
    uint32_t size; /* 280 */
    uint32_t reserved;
    OrvexRuntimeTextView processCpuText;
    OrvexRuntimeTextView gpuMemoryText;
    OrvexRuntimeTextView frameRateText;
    uint32_t usageEvaluated;
    uint32_t informationComplete;
    uint32_t memoryLevel;
    uint32_t memorySeverity;
    uint64_t processFootprintBytes;
    uint64_t residentBytes;
    uint64_t physicalMemoryBytes;
    uint64_t availableMemoryBytes;
    uint64_t limitBytes; /* 0: no limit */
    uint32_t usageBasisPoints;
    uint32_t reserved2;
    OrvexRuntimeTextView memorySummary;
    OrvexRuntimeTextView usageText;
    OrvexRuntimeTextView limitText;
    OrvexRuntimeTextView workingMemoryText;
    OrvexRuntimeTextView availableMemoryText;
    void* owner;
    uint32_t processMemoryAvailable;
    uint32_t systemMemoryAvailable;
} OrvexRuntimeOpsPerformanceSnapshot;

/* kind: 1 about text, 2 legal notice, 3 licences of included components, 4 component
 * notices. */
typedef struct OrvexRuntimeOpsDocumentQuery
{
    uint32_t size; /* 12 */
    uint32_t kind;
    uint32_t reserved;
} OrvexRuntimeOpsDocumentQuery;

typedef struct OrvexRuntimeOpsDiagnosticReportArgs
{
    uint32_t size; /* 24 */
    uint32_t unused;
    const OrvexRuntimeChar16* destinationPath; /* required */
    uint64_t unused2;
} OrvexRuntimeOpsDiagnosticReportArgs;

typedef struct OrvexRuntimeOpsLogCleanupArgs
{
    uint32_t size;          /* 12 */
    uint32_t retentionDays; /* 1 to 3650 */
    uint32_t reserved;
} OrvexRuntimeOpsLogCleanupArgs;

/* target: 1 help center, 2 tutorials, 3 web site, 4 support. */
typedef struct OrvexRuntimeOpsHelpRouteQuery
{
    uint32_t size; /* 8 */
    uint32_t target;
} OrvexRuntimeOpsHelpRouteQuery;

/* Freed with orvex_runtime_ops_help_route_dispose. */
typedef struct OrvexRuntimeOpsHelpRoute
{
    uint32_t size; /* 72 */
    uint32_t target;
    OrvexRuntimeOwnedString title;
    OrvexRuntimeOwnedString url;
} OrvexRuntimeOpsHelpRoute;

/* kind: 1 CSV, 2 SPDX tag-value. */
typedef struct OrvexRuntimeOpsArtifactExportArgs
{
    uint32_t size; /* 24 */
    uint32_t kind;
    const OrvexRuntimeChar16* destinationPath; /* required */
    uint32_t reserved;
    uint32_t unused;
} OrvexRuntimeOpsArtifactExportArgs;

/* target: an http, https or mailto address (a local path cannot be opened); label
 * names the target in failure messages. */
typedef struct OrvexRuntimeOpsShellOpenArgs
{
    uint32_t size; /* 32 */
    uint32_t unused;
    const OrvexRuntimeChar16* target; /* required */
    const OrvexRuntimeChar16* label;  /* optional */
    uint32_t reserved;
    uint32_t unused2;
} OrvexRuntimeOpsShellOpenArgs;

/* An error of the host's own code; fatal non-zero means fatal; managedThreadId is the
 * host's thread number, 0 when unknown. */
typedef struct OrvexRuntimeOpsManagedErrorEventArgs
{
    uint32_t size; /* 48 */
    uint32_t unused;
    const OrvexRuntimeChar16* source;  /* required */
    const OrvexRuntimeChar16* message; /* required */
    const OrvexRuntimeChar16* detail;  /* optional */
    uint32_t fatal;
    uint32_t managedThreadId;
    uint32_t reserved;
    uint32_t unused2;
} OrvexRuntimeOpsManagedErrorEventArgs;

/* The crash dump folder and the newest report and dump files (empty when unknown);
 * free each string with orvex_runtime_owned_string_dispose. */
typedef struct OrvexRuntimeOpsDiagnosticPaths
{
    uint32_t size; /* 104 */
    uint32_t reserved;
    OrvexRuntimeOwnedString crashDumps;
    OrvexRuntimeOwnedString latestReport;
    OrvexRuntimeOwnedString latestDump;
} OrvexRuntimeOpsDiagnosticPaths;

typedef struct OrvexRuntimeOpsWatchdogHeartbeatArgs
{
    uint32_t size; /* 32 */
    uint32_t unused;
    const OrvexRuntimeChar16* source; /* optional */
    const OrvexRuntimeChar16* detail; /* optional */
    uint32_t reserved;
    uint32_t unused2;
} OrvexRuntimeOpsWatchdogHeartbeatArgs;

/* Remote control event kinds: 1 client connected, 2 client disconnected, 3 command
 * received, 4 operation could not complete, 5 sign-in rejected. */

ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsSnapshot) == 152, "OrvexRuntimeOpsSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, applicationRoot) == 8,
                            "OrvexRuntimeOpsSnapshot.applicationRoot");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, applicationData) == 32,
                            "OrvexRuntimeOpsSnapshot.applicationData");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, logs) == 56, "OrvexRuntimeOpsSnapshot.logs");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, crashDumps) == 80, "OrvexRuntimeOpsSnapshot.crashDumps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, diagnosticReports) == 104,
                            "OrvexRuntimeOpsSnapshot.diagnosticReports");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, facts) == 128, "OrvexRuntimeOpsSnapshot.facts");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, factCount) == 136, "OrvexRuntimeOpsSnapshot.factCount");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsSnapshot, owner) == 144, "OrvexRuntimeOpsSnapshot.owner");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsFactView) == 88, "OrvexRuntimeOpsFactView size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsFactView, category) == 8, "OrvexRuntimeOpsFactView.category");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsFactView, name) == 32, "OrvexRuntimeOpsFactView.name");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsFactView, value) == 56, "OrvexRuntimeOpsFactView.value");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsFactView, severity) == 80, "OrvexRuntimeOpsFactView.severity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsFactView, factCode) == 84, "OrvexRuntimeOpsFactView.factCode");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsPerformanceSnapshot) == 280,
                            "OrvexRuntimeOpsPerformanceSnapshot size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, processCpuText) == 8,
                            "OrvexRuntimeOpsPerformanceSnapshot.processCpuText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, gpuMemoryText) == 32,
                            "OrvexRuntimeOpsPerformanceSnapshot.gpuMemoryText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, frameRateText) == 56,
                            "OrvexRuntimeOpsPerformanceSnapshot.frameRateText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, usageEvaluated) == 80,
                            "OrvexRuntimeOpsPerformanceSnapshot.usageEvaluated");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, informationComplete) == 84,
                            "OrvexRuntimeOpsPerformanceSnapshot.informationComplete");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, memoryLevel) == 88,
                            "OrvexRuntimeOpsPerformanceSnapshot.memoryLevel");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, memorySeverity) == 92,
                            "OrvexRuntimeOpsPerformanceSnapshot.memorySeverity");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, processFootprintBytes) == 96,
                            "OrvexRuntimeOpsPerformanceSnapshot.processFootprintBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, residentBytes) == 104,
                            "OrvexRuntimeOpsPerformanceSnapshot.residentBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, physicalMemoryBytes) == 112,
                            "OrvexRuntimeOpsPerformanceSnapshot.physicalMemoryBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, availableMemoryBytes) == 120,
                            "OrvexRuntimeOpsPerformanceSnapshot.availableMemoryBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, limitBytes) == 128,
                            "OrvexRuntimeOpsPerformanceSnapshot.limitBytes");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, usageBasisPoints) == 136,
                            "OrvexRuntimeOpsPerformanceSnapshot.usageBasisPoints");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, memorySummary) == 144,
                            "OrvexRuntimeOpsPerformanceSnapshot.memorySummary");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, usageText) == 168,
                            "OrvexRuntimeOpsPerformanceSnapshot.usageText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, limitText) == 192,
                            "OrvexRuntimeOpsPerformanceSnapshot.limitText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, workingMemoryText) == 216,
                            "OrvexRuntimeOpsPerformanceSnapshot.workingMemoryText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, availableMemoryText) == 240,
                            "OrvexRuntimeOpsPerformanceSnapshot.availableMemoryText");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, owner) == 264,
                            "OrvexRuntimeOpsPerformanceSnapshot.owner");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, processMemoryAvailable) == 272,
                            "OrvexRuntimeOpsPerformanceSnapshot.processMemoryAvailable");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsPerformanceSnapshot, systemMemoryAvailable) == 276,
                            "OrvexRuntimeOpsPerformanceSnapshot.systemMemoryAvailable");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsDocumentQuery) == 12, "OrvexRuntimeOpsDocumentQuery size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDocumentQuery, kind) == 4, "OrvexRuntimeOpsDocumentQuery.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDocumentQuery, reserved) == 8,
                            "OrvexRuntimeOpsDocumentQuery.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsDiagnosticReportArgs) == 24,
                            "OrvexRuntimeOpsDiagnosticReportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDiagnosticReportArgs, destinationPath) == 8,
                            "OrvexRuntimeOpsDiagnosticReportArgs.destinationPath");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsLogCleanupArgs) == 12, "OrvexRuntimeOpsLogCleanupArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsLogCleanupArgs, retentionDays) == 4,
                            "OrvexRuntimeOpsLogCleanupArgs.retentionDays");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsLogCleanupArgs, reserved) == 8,
                            "OrvexRuntimeOpsLogCleanupArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsHelpRouteQuery) == 8, "OrvexRuntimeOpsHelpRouteQuery size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsHelpRouteQuery, target) == 4,
                            "OrvexRuntimeOpsHelpRouteQuery.target");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsHelpRoute) == 72, "OrvexRuntimeOpsHelpRoute size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsHelpRoute, target) == 4, "OrvexRuntimeOpsHelpRoute.target");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsHelpRoute, title) == 8, "OrvexRuntimeOpsHelpRoute.title");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsHelpRoute, url) == 40, "OrvexRuntimeOpsHelpRoute.url");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsArtifactExportArgs) == 24, "OrvexRuntimeOpsArtifactExportArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsArtifactExportArgs, kind) == 4,
                            "OrvexRuntimeOpsArtifactExportArgs.kind");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsArtifactExportArgs, destinationPath) == 8,
                            "OrvexRuntimeOpsArtifactExportArgs.destinationPath");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsArtifactExportArgs, reserved) == 16,
                            "OrvexRuntimeOpsArtifactExportArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsShellOpenArgs) == 32, "OrvexRuntimeOpsShellOpenArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsShellOpenArgs, target) == 8, "OrvexRuntimeOpsShellOpenArgs.target");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsShellOpenArgs, label) == 16, "OrvexRuntimeOpsShellOpenArgs.label");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsShellOpenArgs, reserved) == 24,
                            "OrvexRuntimeOpsShellOpenArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsManagedErrorEventArgs) == 48,
                            "OrvexRuntimeOpsManagedErrorEventArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, source) == 8,
                            "OrvexRuntimeOpsManagedErrorEventArgs.source");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, message) == 16,
                            "OrvexRuntimeOpsManagedErrorEventArgs.message");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, detail) == 24,
                            "OrvexRuntimeOpsManagedErrorEventArgs.detail");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, fatal) == 32,
                            "OrvexRuntimeOpsManagedErrorEventArgs.fatal");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, managedThreadId) == 36,
                            "OrvexRuntimeOpsManagedErrorEventArgs.managedThreadId");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsManagedErrorEventArgs, reserved) == 40,
                            "OrvexRuntimeOpsManagedErrorEventArgs.reserved");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsDiagnosticPaths) == 104, "OrvexRuntimeOpsDiagnosticPaths size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDiagnosticPaths, crashDumps) == 8,
                            "OrvexRuntimeOpsDiagnosticPaths.crashDumps");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDiagnosticPaths, latestReport) == 40,
                            "OrvexRuntimeOpsDiagnosticPaths.latestReport");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsDiagnosticPaths, latestDump) == 72,
                            "OrvexRuntimeOpsDiagnosticPaths.latestDump");
ORVEX_RUNTIME_STATIC_ASSERT(sizeof(OrvexRuntimeOpsWatchdogHeartbeatArgs) == 32,
                            "OrvexRuntimeOpsWatchdogHeartbeatArgs size");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsWatchdogHeartbeatArgs, source) == 8,
                            "OrvexRuntimeOpsWatchdogHeartbeatArgs.source");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsWatchdogHeartbeatArgs, detail) == 16,
                            "OrvexRuntimeOpsWatchdogHeartbeatArgs.detail");
ORVEX_RUNTIME_STATIC_ASSERT(offsetof(OrvexRuntimeOpsWatchdogHeartbeatArgs, reserved) == 24,
                            "OrvexRuntimeOpsWatchdogHeartbeatArgs.reserved");

ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_get_snapshot(OrvexRuntimeHandle runtime,
                                                                    OrvexRuntimeOpsSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_ops_snapshot_dispose(OrvexRuntimeOpsSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_get_performance_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeOpsPerformanceSnapshot* snapshot);
ORVEX_RUNTIME_API void orvex_runtime_ops_performance_snapshot_dispose(OrvexRuntimeOpsPerformanceSnapshot* snapshot);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_read_packaged_document(OrvexRuntimeHandle runtime,
                                                                              const OrvexRuntimeOpsDocumentQuery* query,
                                                                              OrvexRuntimeOwnedString* text);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_export_diagnostic_report(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsDiagnosticReportArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_clear_downloaded_image_cache(OrvexRuntimeHandle runtime);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_cleanup_old_diagnostic_logs(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsLogCleanupArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_resolve_help_route(OrvexRuntimeHandle runtime,
                                                                          const OrvexRuntimeOpsHelpRouteQuery* query,
                                                                          OrvexRuntimeOpsHelpRoute* route);
ORVEX_RUNTIME_API void orvex_runtime_ops_help_route_dispose(OrvexRuntimeOpsHelpRoute* route);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_export_artifact_manifest(OrvexRuntimeHandle runtime, const OrvexRuntimeOpsArtifactExportArgs* args);
/* Never waits; a signal for a handle that does not resolve is dropped. */
ORVEX_RUNTIME_API void orvex_runtime_ops_record_usage_signal(OrvexRuntimeHandle runtime, uint32_t kind, uint32_t value,
                                                             uint64_t number);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_open_shell_target(OrvexRuntimeHandle runtime,
                                                                         const OrvexRuntimeOpsShellOpenArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_record_managed_error_event(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsManagedErrorEventArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_record_process_managed_error_event(const OrvexRuntimeOpsManagedErrorEventArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_get_process_diagnostic_paths(OrvexRuntimeOpsDiagnosticPaths* paths);
ORVEX_RUNTIME_API OrvexRuntimeStatus
orvex_runtime_ops_open_process_shell_target(const OrvexRuntimeOpsShellOpenArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_record_watchdog_heartbeat(
    OrvexRuntimeHandle runtime, const OrvexRuntimeOpsWatchdogHeartbeatArgs* args);
ORVEX_RUNTIME_API OrvexRuntimeStatus orvex_runtime_ops_record_remote_control_event(OrvexRuntimeHandle runtime,
                                                                                   uint32_t kind);

#endif
