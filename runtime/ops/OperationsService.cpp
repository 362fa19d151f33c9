// The operations service's life: folders, logging and crash diagnostics at
// construction, the diagnostics policy, the usage analytics front and the orderly
// stop of everything it runs.

#include "runtime/ops/OperationsService.h"

#include "foundation/network/HttpClient.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"

#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Runtime::Ops
{

// Sets up folders, logging and crash capture, runs a background worker, takes policy changes and
// stops everything again. The constructor creates the folders before it installs the crash
// service, and throws if a folder or the worker cannot be had. The destructor stops analytics
// first, then the health snapshots, then the worker. stateMutex guards the policy, the counters
// and the worker's state; where healthMutex or policyMutex is needed too, it is taken first.
// Analytics calls do nothing until StartUsageAnalytics has made its object. The search for the
// newest file uses none of this state.
OperationsService::OperationsService(OperationsServiceConfig given) : config(std::move(given))
{
    if (config.applicationRoot.empty())
    {
        paths.applicationRoot = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    else
    {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(config.applicationRoot, error);
        // If the absolute path cannot be formed, the configured one is kept as given. Otherwise
        // "." and ".." parts are resolved by text alone, without looking at the disk.
        paths.applicationRoot = error ? config.applicationRoot : absolute.lexically_normal();
    }
    paths.applicationData = Platform::Foundation::ResolveApplicationDataRoot();
    paths.logs = paths.applicationData / "Logs";
    paths.crashDumps = paths.applicationData / "CrashDumps";
    paths.diagnosticReports = paths.applicationData / "DiagnosticReports";

    std::filesystem::create_directories(paths.logs);
    std::filesystem::create_directories(paths.crashDumps);
    std::filesystem::create_directories(paths.diagnosticReports);

    CrashDumpService::ConfigureDetailedLogging(true, DiagnosticLogLevel::Info, 10ULL * 1048576ULL);
    // This platform has no separate crash collector program, so no path is passed.
    crashDiagnostics.Install(paths.crashDumps, std::filesystem::path());
    CrashDumpService::AppendDiagnosticEvent(L"Lifecycle", L"Operations service started.");

    std::lock_guard health(healthMutex);
    std::lock_guard state(stateMutex);
    // The cleanup is requested before the worker starts, so the request is already in place when
    // the thread begins.
    RequestRetentionCleanupLocked(policy.logRetentionDays);
    if (!StartDiagnosticsWorkerLocked())
    {
        // The destructor does not run for an object whose constructor throws, so no "stopped"
        // event follows in that case.
        throw std::runtime_error("Diagnostic maintenance worker could not start.");
    }
}

OperationsService::~OperationsService()
{
    if (usageAnalytics)
    {
        usageAnalytics->Stop();
    }
    StopHealthSnapshots();
    CrashDumpService::AppendDiagnosticEvent(L"Lifecycle", L"Operations service stopped.");
    worker.RequestStop();
    workerChanged.notify_all();
    worker = Core::Threading::JoiningThread();
}

OperationsResult OperationsService::UpdateDiagnosticsPolicy(const DiagnosticsPolicy& next)
{
    // Held for the whole call, so that two updates cannot store their policies in one order and
    // configure logging in the other. All checks come before the first change: a refused policy
    // leaves everything as it was.
    std::lock_guard policyLock(policyMutex);
    if (static_cast<std::uint32_t>(next.logLevel) >= 5)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.2d50ecb59514a8a6");
    }
    if (next.healthSnapshotIntervalSeconds < 5 || next.healthSnapshotIntervalSeconds > 3600)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.f10986c4404e8843");
    }
    if (next.maxLogFileSizeMegabytes < 1 || next.maxLogFileSizeMegabytes > 1024)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.cc072c90aa9608ad");
    }
    if (next.logRetentionDays < 1 || next.logRetentionDays > 3650)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.OperationsService.d9f81e1d7cf7");
    }
    bool loggingChanged = false;
    bool wake = false;
    {
        std::lock_guard state(stateMutex);
        // An unchanged policy neither reconfigures logging nor wakes the worker.
        if (next == policy)
        {
            return OperationsResult::Ok();
        }
        loggingChanged = next.enabled != policy.enabled || next.logLevel != policy.logLevel ||
                         next.maxLogFileSizeMegabytes != policy.maxLogFileSizeMegabytes;
        const bool healthChanged = next.healthSnapshotsEnabled != policy.healthSnapshotsEnabled ||
                                   next.healthSnapshotIntervalSeconds != policy.healthSnapshotIntervalSeconds;
        const bool retentionChanged = next.logRetentionDays != policy.logRetentionDays;
        policy = next;
        if (healthChanged)
        {
            // A notification is lost on a thread that is not waiting at that moment; the counter,
            // changed under stateMutex, still shows that something happened.
            ++wakeGeneration;
            wake = true;
        }
        if (retentionChanged)
        {
            RequestRetentionCleanupLocked(next.logRetentionDays);
            wake = true;
        }
    }
    // Done after stateMutex is released, so readers of the state need not wait for the logging
    // change. A limit of 10 MB is passed on as 10485760 bytes.
    if (loggingChanged)
    {
        CrashDumpService::ConfigureDetailedLogging(
            next.enabled, next.logLevel, static_cast<std::uint64_t>(next.maxLogFileSizeMegabytes) * 1048576ULL);
    }
    if (wake)
    {
        workerChanged.notify_all();
    }
    return OperationsResult::Ok();
}

OperationsDiagnosticsSnapshot OperationsService::DiagnosticsSnapshot() const
{
    OperationsDiagnosticsSnapshot snapshot;
    {
        std::lock_guard state(stateMutex);
        snapshot.policy = policy;
        snapshot.healthWorkerRunning = workerRunning;
        snapshot.healthSnapshotsWritten = healthSnapshotsWritten;
        snapshot.healthSnapshotsFailed = healthSnapshotsFailed;
    }
    // Read outside the lock, so during an update the snapshot can pair the new policy with logging
    // figures from before the change.
    snapshot.logging = CrashDumpService::DiagnosticsSnapshot();
    return snapshot;
}

void OperationsService::StartUsageAnalytics(Core::CoreSession& core)
{
    try
    {
        auto created = std::make_unique<UsageAnalytics>(core, "2.0.1.0", &Platform::Network::SendHttpRequest,
                                                        CurrentUsageAnalyticsEndpoint());
        // The member is replaced only once construction has succeeded. If it throws, the flag
        // below is set and the caller sees no exception.
        usageAnalytics = std::move(created);
    }
    catch (...)
    {
        analyticsStartFailed = true;
    }
}

void OperationsService::SetUsageAnalyticsEnabled(bool enabled)
{
    if (usageAnalytics)
    {
        usageAnalytics->SetEnabled(enabled);
    }
}

void OperationsService::RecordUsageSignal(UsageSignalKind kind, std::uint32_t value,
                                          std::uint64_t surface) const noexcept
{
    // Signals that arrive before analytics has started are dropped. The function is noexcept, so
    // an exception escaping Record would end the process.
    if (usageAnalytics)
    {
        usageAnalytics->Record(kind, value, surface);
    }
}

void OperationsService::StopUsageAnalytics()
{
    if (usageAnalytics)
    {
        // The object is stopped but kept, and the destructor calls Stop on it once more.
        usageAnalytics->Stop();
    }
}

// Ends the worker in one of three ways: called on the worker itself, it only asks for a stop;
// called from another thread, it takes the thread object over and waits for it; with no worker
// held, it just clears the state. healthMutex is held throughout, so concurrent calls from other
// threads take turns.
void OperationsService::StopHealthSnapshots()
{
    std::lock_guard health(healthMutex);
    Core::Threading::JoiningThread finished;
    bool joinFinished = false;
    bool onWorker = false;
    {
        std::lock_guard state(stateMutex);
        stopRequested = true;
        ++wakeGeneration;
        if (workerHeld)
        {
            if (std::this_thread::get_id() == workerThreadId)
            {
                // A thread cannot join itself: it leaves its loop at the next check.
                worker.RequestStop();
                // workerHeld stays true and the providers stay set, so a later call from another
                // thread can still take the thread over and finish the cleanup.
                onWorker = true;
            }
            else
            {
                // Moved out under the lock so that the wait below can happen without stateMutex.
                finished = std::move(worker);
                workerHeld = false;
                joinFinished = true;
            }
        }
        else
        {
            workerRunning = false;
            healthProvider.reset();
            hardwareProvider.reset();
        }
    }
    workerChanged.notify_all();
    if (onWorker)
    {
        return;
    }
    if (joinFinished)
    {
        finished.RequestStop();
        // The first notification came before this thread's stop request, so a second one is needed
        // for a waiter that looks at that request.
        workerChanged.notify_all();
        finished = Core::Threading::JoiningThread();
        // The providers are released only after the thread has been dealt with, so they are not
        // taken away from under a running worker.
        std::lock_guard state(stateMutex);
        workerRunning = false;
        workerThreadId = {};
        healthProvider.reset();
        hardwareProvider.reset();
    }
}

// Walks one folder, without its subfolders, and keeps the latest match in the output arguments,
// which are cleared first. The wanted extension must include its dot, as std::filesystem returns
// it that way. Letter case is ignored by lowering both sides.
bool TryFindNewestFileWithExtension(const std::filesystem::path& folder, std::wstring_view extension,
                                    std::filesystem::path& path, std::uint64_t& sizeBytes)
{
    path.clear();
    sizeBytes = 0;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || error)
    {
        return false;
    }
    std::filesystem::directory_iterator entries(folder, std::filesystem::directory_options::skip_permission_denied,
                                                error);
    if (error)
    {
        return false;
    }
    const std::wstring wanted = Core::Text::LowerCodePoints(extension);
    bool found = false;
    std::filesystem::file_time_type newest{};
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
    {
        // An error while stepping ends the walk, but the newest file found so far is still
        // returned.
        if (error)
        {
            break;
        }
        const std::filesystem::path& candidate = entries->path();
        std::error_code entryError;
        if (!std::filesystem::is_regular_file(candidate, entryError) || entryError)
        {
            continue;
        }
        std::wstring candidateExtension;
        if (!Core::Text::TryUtf8ToWide(candidate.extension().string(), candidateExtension) ||
            Core::Text::LowerCodePoints(candidateExtension) != wanted)
        {
            continue;
        }
        const auto written = std::filesystem::last_write_time(candidate, entryError);
        // A file whose time cannot be read, perhaps because it has just been deleted, is passed
        // over and the search goes on.
        if (entryError)
        {
            continue;
        }
        // On equal times the file met first stays, and the order of a directory walk is
        // unspecified.
        if (!found || written > newest)
        {
            found = true;
            newest = written;
            path = candidate;
            const auto size = std::filesystem::file_size(candidate, entryError);
            // An unreadable size is reported as 0 and the file still counts as found, so 0 does
            // not prove that the file is empty.
            sizeBytes = entryError ? 0 : static_cast<std::uint64_t>(size);
        }
    }
    return found;
}

} // namespace Orvex::Native::Runtime::Ops
