// The maintenance worker: the hardware inventory check every 15 seconds, retention
// cleanup of the three diagnostic folders in bounded slices, and periodic health
// snapshots from the session's provider.

#include "runtime/ops/OperationsService.h"

#include "foundation/platform/ProcessFacts.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"
#include "runtime/ops/UtcCalendar.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

using SteadyClock = std::chrono::steady_clock;

// Counted from the end of one inventory check to the start of the next, so a slow check does not
// cause a burst of them.
constexpr auto kInventoryPeriod = std::chrono::seconds(15);
// A cleanup slice ends after this many entries or after kSliceTime, whichever comes first. The
// worker then pauses for kSlicePause, which keeps a large folder from occupying it and the disk
// without a break.
constexpr std::size_t kSliceEntries = 256;
constexpr auto kSliceTime = std::chrono::milliseconds(25);
constexpr auto kSlicePause = std::chrono::milliseconds(10);
// How long a caller of CleanupOldDiagnosticLogs waits for the result. It does not limit the
// cleanup itself, which goes on in the worker.
constexpr auto kHostCleanupWait = std::chrono::seconds(2);

// Shared by all service objects of the process, so two snapshots in the same millisecond still get
// different names.
std::atomic<std::uint64_t> g_healthSnapshotSequence{0};

// "orvex-current-pid<digits>.log" (lower-cased) of a process that still runs.
bool IsLiveProcessLog(const std::string& name)
{
    const std::string lowered = Core::Text::AsciiLowered(name);
    constexpr std::string_view prefix = "orvex-current-pid";
    constexpr std::string_view suffix = ".log";
    // Prefix and suffix take 17 and 4 characters, so 22 is the shortest name with a digit. The
    // check also keeps the length subtraction below from wrapping.
    if (lowered.size() < 22 || !lowered.starts_with(prefix) || !lowered.ends_with(suffix))
    {
        return false;
    }
    const std::string_view digits =
        std::string_view(lowered).substr(prefix.size(), lowered.size() - prefix.size() - suffix.size());
    std::uint64_t value = 0;
    for (const char c : digits)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the value never grows far enough to overflow 64 bits,
        // however long the name is. 4294967295 is accepted, while 4294967296 is no 32-bit process
        // id and makes the file an ordinary one.
        if (value > 4294967295ULL)
        {
            return false;
        }
    }
    // Zero is refused before the process lookup.
    return value >= 1 && Platform::Foundation::IsProcessRunning(static_cast<std::uint32_t>(value));
}

// Cleanup carries on after an error, and only the first one is kept for the final result.
void KeepFirst(std::error_code& first, const std::error_code& error) noexcept
{
    if (!first && error)
    {
        first = error;
    }
}

std::string Padded(std::int64_t value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
    {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

} // namespace

// Call with stateMutex held and notify workerChanged afterwards. A request is open while
// cleanupCompleted is below cleanupRequested. Raising wakeGeneration also makes the next health
// snapshot due at once when snapshots are on.
void OperationsService::RequestRetentionCleanupLocked(std::uint32_t days)
{
    cleanupDays = days;
    // At the largest value the numbering restarts at 1 with nothing completed, so the new request
    // still compares as open.
    if (cleanupRequested == std::numeric_limits<std::uint64_t>::max())
    {
        cleanupRequested = 1;
        cleanupCompleted = 0;
    }
    else
    {
        ++cleanupRequested;
    }
    ++wakeGeneration;
}

// Starts the worker once; further calls return true while it is held. Both callers here hold
// healthMutex and stateMutex, so the new thread blocks on its first lock until they have finished
// their changes.
bool OperationsService::StartDiagnosticsWorkerLocked()
{
    if (workerHeld)
    {
        return true;
    }
    // The flags are set before the thread exists, because the thread reads them as soon as it gets
    // the lock. If it cannot be created, both are put back to the stopped state.
    stopRequested = false;
    workerRunning = true;
    ++wakeGeneration;
    try
    {
        worker =
            Core::Threading::JoiningThread([this](Core::Threading::StopToken stop) { HealthSnapshotThreadMain(stop); });
    }
    catch (...)
    {
        stopRequested = true;
        workerRunning = false;
        return false;
    }
    workerHeld = true;
    return true;
}

// Installs the providers and makes sure the worker runs. Only one health provider is accepted:
// while one is set, a second call returns AlreadyRunning and changes nothing. The hardware
// provider is optional.
OperationsResult OperationsService::StartHealthSnapshots(HealthSnapshotProvider provider,
                                                         HardwareFactsProvider hardwareFacts)
{
    if (!provider)
    {
        return OperationsResult::Text(OperationsCode::InvalidArgument,
                                      L"Diagnostic health snapshot provider is required.");
    }
    // The shared copies are made before the locks are taken, so allocation and moving happen
    // outside them. The worker holds such a copy while it calls the provider without the lock.
    auto sharedProvider = std::make_shared<HealthSnapshotProvider>(std::move(provider));
    std::shared_ptr<HardwareFactsProvider> sharedHardware;
    if (hardwareFacts)
    {
        sharedHardware = std::make_shared<HardwareFactsProvider>(std::move(hardwareFacts));
    }
    {
        // healthMutex comes before stateMutex, as in CleanupOldDiagnosticLogs. Taking them in the
        // opposite order elsewhere could deadlock.
        std::lock_guard health(healthMutex);
        std::lock_guard state(stateMutex);
        if (healthProvider)
        {
            return OperationsResult::Key(OperationsCode::AlreadyRunning, L"native.e666ec68792145f5");
        }
        if (!StartDiagnosticsWorkerLocked())
        {
            return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.d25b309a8e7f");
        }
        healthProvider = std::move(sharedProvider);
        hardwareProvider = std::move(sharedHardware);
        // Makes the worker notice the change and schedule the first health snapshot immediately if
        // the policy allows snapshots.
        ++wakeGeneration;
    }
    workerChanged.notify_all();
    return OperationsResult::Ok();
}

// Asks the worker for a cleanup and waits up to two seconds for it. Stopped means the request was
// not finished in that time or the worker ended; in the first case the cleanup continues in the
// background. Days must be from 1 to 3650.
OperationsResult OperationsService::CleanupOldDiagnosticLogs(std::uint32_t days)
{
    if (days == 0 || days > 3650)
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.ae22ebd5741338cf");
    }
    std::uint64_t target = 0;
    {
        std::lock_guard health(healthMutex);
        std::lock_guard state(stateMutex);
        if (!StartDiagnosticsWorkerLocked())
        {
            return OperationsResult::Key(OperationsCode::Failed, L"native.92367cecd2b52716");
        }
        // An open request for the same number of days is joined instead of repeated. With
        // requested 3, completed 2 and equal days, the caller waits for 3; with different days,
        // request 4 replaces it and the worker starts over.
        if (cleanupCompleted >= cleanupRequested || cleanupDays != days)
        {
            RequestRetentionCleanupLocked(days);
        }
        target = cleanupRequested;
    }
    workerChanged.notify_all();
    std::unique_lock state(stateMutex);
    const auto deadline = SteadyClock::now() + kHostCleanupWait;
    // Also ends when the worker stops running, so a caller does not sit out the full time for a
    // result that will not come.
    workerChanged.wait_until(state, deadline, [&] { return cleanupCompleted >= target || !workerRunning; });
    if (cleanupCompleted < target)
    {
        return OperationsResult::Key(OperationsCode::Stopped, L"native.f70bb59921789baa");
    }
    if (lastCleanupError != 0)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.1e6afca996ad1226");
    }
    return OperationsResult::Ok(L"native.44cbb88b10d006ab");
}

OperationsResult OperationsService::WriteHealthSnapshot(const OperationsSnapshot& snapshot,
                                                        Core::Threading::StopToken stop) const
{
    if (stop.StopRequested())
    {
        return OperationsResult::Key(OperationsCode::Stopped, L"native.OperationsService.8aac45ad1c07");
    }
    // All parts have a fixed width, for example hour 7 as "07" and millisecond 42 as "042", so the
    // timestamps in the names sort in time order.
    const UtcDateTime now = UtcFromUnixMilliseconds(Platform::Foundation::UnixMillisecondsNow());
    const std::string name =
        "orvex-health-" + Padded(now.year, 4) + Padded(now.month, 2) + Padded(now.day, 2) + "-" + Padded(now.hour, 2) +
        Padded(now.minute, 2) + Padded(now.second, 2) + "-" + Padded(now.millisecond, 3) + "-pid" +
        std::to_string(Platform::Foundation::CurrentProcessId()) + "-" +
        std::to_string(g_healthSnapshotSequence.fetch_add(1, std::memory_order_acq_rel) + 1) + ".txt";
    const std::wstring text = BuildDiagnosticReportContent(snapshot, true);
    // Asked again because building and redacting the text can take a while; the writer checks the
    // token as well.
    if (stop.StopRequested())
    {
        return OperationsResult::Key(OperationsCode::Stopped, L"native.OperationsService.d9289731196c");
    }
    return WriteWideTextFileAtomically(paths.diagnosticReports / name, text, stop);
}

// Does a limited piece of the cleanup and returns true once all folders are done. False means the
// slice ran out or a stop was requested. Position, counts and first error live in the cursor, so
// the next call continues where this one ended. The worker calls it without stateMutex.
bool OperationsService::RunCleanupSlice(DiagnosticLogCleanupCursor& cursor, Core::Threading::StopToken stop) const
{
    if (cursor.folderIndex >= cursor.folders.size())
    {
        return true;
    }
    const auto deadline = SteadyClock::now() + kSliceTime;
    std::size_t handled = 0;
    while (handled < kSliceEntries)
    {
        // The time limit applies only after one entry was handled, so even on a very slow disk
        // each slice gets somewhere. A stop request takes effect right away.
        if (stop.StopRequested() || (handled != 0 && SteadyClock::now() >= deadline))
        {
            return false;
        }
        if (cursor.folderIndex >= cursor.folders.size())
        {
            return true;
        }
        const std::filesystem::path& folder = cursor.folders[cursor.folderIndex];
        if (!cursor.folderOpen)
        {
            std::error_code error;
            const auto status = std::filesystem::status(folder, error);
            bool open = false;
            // A missing folder simply has nothing to clean and is skipped without an error. Other
            // failures are noted, and the cleanup moves on to the next folder.
            if (error && error != std::errc::no_such_file_or_directory)
            {
                KeepFirst(cursor.firstError, error);
            }
            else if (!error && std::filesystem::exists(status))
            {
                if (!std::filesystem::is_directory(status))
                {
                    KeepFirst(cursor.firstError, std::make_error_code(std::errc::not_a_directory));
                }
                else
                {
                    // Subfolders are included, and those that may not be read are passed over
                    // without an error. Links to directories are not followed, which is the
                    // iterator's default.
                    cursor.iterator = std::filesystem::recursive_directory_iterator(
                        folder, std::filesystem::directory_options::skip_permission_denied, error);
                    if (error)
                    {
                        KeepFirst(cursor.firstError, error);
                    }
                    else
                    {
                        open = true;
                    }
                }
            }
            if (!open)
            {
                ++cursor.folderIndex;
                continue;
            }
            cursor.folderOpen = true;
        }
        if (cursor.iterator == std::filesystem::recursive_directory_iterator())
        {
            cursor.folderOpen = false;
            ++cursor.folderIndex;
            continue;
        }
        // The entry is copied and the iterator moved on before the file is touched. Advancing ends
        // the validity of the iterator's own entry, and the iterator should not stand on a file
        // that is then removed.
        const std::filesystem::directory_entry entry = *cursor.iterator;
        std::error_code error;
        cursor.iterator.increment(error);
        if (error)
        {
            KeepFirst(cursor.firstError, error);
            // After a failed step the walk of this folder ends, but the entry copied above is
            // still handled.
            cursor.iterator = std::filesystem::recursive_directory_iterator();
        }
        ++handled;

        const std::filesystem::path& path = entry.path();
        const bool link = entry.is_symlink(error);
        if (error)
        {
            KeepFirst(cursor.firstError, error);
            continue;
        }
        // Links are left alone. The file type and write time queries below would follow them and
        // judge the target instead of the link.
        if (link)
        {
            continue;
        }
        const bool regular = entry.is_regular_file(error);
        if (error)
        {
            KeepFirst(cursor.firstError, error);
            continue;
        }
        if (!regular)
        {
            continue;
        }
        const std::string name = path.filename().string();
        // Index 0 is the logs folder, where the hardware snapshot file must survive at any age.
        // The log of a running process is kept in each folder.
        if ((cursor.folderIndex == 0 && name == kHardwareSnapshotFileName) || IsLiveProcessLog(name))
        {
            continue;
        }
        const auto written = std::filesystem::last_write_time(path, error);
        if (error)
        {
            KeepFirst(cursor.firstError, error);
            continue;
        }
        // Only files strictly older than the cutoff go. Folders are not removed, even if they end
        // up empty.
        if (written < cursor.cutoff)
        {
            if (std::filesystem::remove(path, error))
            {
                ++cursor.removedFiles;
            }
            else
            {
                // Removal can return false without an error code, for example when the file has
                // already gone. EPERM is then recorded, so that the result still shows a file that
                // was not removed here.
                KeepFirst(cursor.firstError, error ? error : std::error_code(EPERM, std::generic_category()));
            }
        }
    }
    return cursor.folderIndex >= cursor.folders.size();
}

// The worker loop. Each round does at most one job, in the order inventory, cleanup slice, health
// snapshot, and otherwise sleeps. After a job the loop starts again, so a stop or a more urgent
// job is seen soon. stateMutex is held while the shared fields are read or changed and released
// around disk work, provider calls and logging.
void OperationsService::HealthSnapshotThreadMain(Core::Threading::StopToken stop)
{
    std::unique_lock state(stateMutex);
    workerThreadId = std::this_thread::get_id();
    std::uint64_t seenGeneration = wakeGeneration;
    // Due at once, so the first round already checks the hardware.
    auto nextHardwareRefresh = SteadyClock::now();
    constexpr auto kNever = SteadyClock::time_point::max();
    auto nextHealthSnapshot = kNever;
    std::shared_ptr<HardwareFactsProvider> providerInUse;
    bool providerChecked = false;
    std::vector<Platform::Foundation::HardwareDiagnosticFact> lastFacts;
    bool lastInventoryFailed = false;
    DiagnosticLogCleanupCursor cursor;

    const auto stopping = [&] { return stopRequested || stop.StopRequested(); };
    while (!stopping())
    {
        // A new hardware provider is noticed by comparing pointers and triggers a check without
        // waiting for the period. Cleanup slices come back through here too, so a long cleanup
        // does not hold up the inventory.
        if (SteadyClock::now() >= nextHardwareRefresh || !providerChecked || hardwareProvider != providerInUse)
        {
            providerInUse = hardwareProvider;
            providerChecked = true;
            state.unlock();
            const bool saved = RefreshHardwareSnapshot(providerInUse, lastFacts, stop);
            // Warns only on the first of several failures in a row; a success arms the warning
            // again. The results fail, fail, saved, fail give two warnings.
            if (!saved && !lastInventoryFailed && !stop.StopRequested())
            {
                CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Warning, L"Diagnostics",
                                                        L"Hardware inventory could not be saved.");
            }
            nextHardwareRefresh = SteadyClock::now() + kInventoryPeriod;
            lastInventoryFailed = !saved;
            state.lock();
            continue;
        }
        if (cleanupCompleted < cleanupRequested)
        {
            // A new request number discards a half-finished walk. The cutoff is computed once
            // here, so all slices of a request use the same one; 30 days put it 2592000 seconds
            // back.
            if (cursor.request != cleanupRequested)
            {
                cursor = DiagnosticLogCleanupCursor();
                cursor.request = cleanupRequested;
                cursor.days = cleanupDays;
                cursor.cutoff = std::filesystem::file_time_type::clock::now() -
                                std::chrono::seconds(static_cast<std::int64_t>(cleanupDays) * 86400);
                // The order matters: RunCleanupSlice expects the logs folder at index 0.
                cursor.folders = {paths.logs, paths.crashDumps, paths.diagnosticReports};
            }
            state.unlock();
            const bool finished = RunCleanupSlice(cursor, stop);
            state.lock();
            if (stopping())
            {
                break;
            }
            // If a newer request came in during the slice, this result is not published, and the
            // next round starts a fresh cursor.
            if (cleanupRequested == cursor.request)
            {
                if (finished)
                {
                    // Result and completion number change under the same lock, so a waiter that
                    // sees the request completed also sees its error value. Waiters are notified
                    // and the warning logged after unlocking.
                    cleanupCompleted = cursor.request;
                    lastCleanupRemoved = cursor.removedFiles;
                    lastCleanupError = cursor.firstError ? cursor.firstError.value() : 0;
                    const bool failed = lastCleanupError != 0;
                    state.unlock();
                    workerChanged.notify_all();
                    if (failed)
                    {
                        CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Warning, L"Diagnostics",
                                                                L"Expired diagnostic files could not all be cleaned.");
                    }
                    state.lock();
                }
                else
                {
                    const std::uint64_t request = cursor.request;
                    // Sleeps between slices but wakes early for a stop or a newer request.
                    workerChanged.wait_for(state, kSlicePause,
                                           [&] { return stopping() || cleanupRequested != request; });
                }
            }
            continue;
        }

        // Needs the policy switch, a provider object and a callable inside it.
        const bool snapshotsOn = policy.healthSnapshotsEnabled && healthProvider && *healthProvider;
        // Each change of the generation restarts the schedule: a snapshot is due now if snapshots
        // are on, and never if they are off.
        if (wakeGeneration != seenGeneration)
        {
            seenGeneration = wakeGeneration;
            nextHealthSnapshot = snapshotsOn ? SteadyClock::now() : kNever;
        }
        if (snapshotsOn && (nextHealthSnapshot == kNever || SteadyClock::now() >= nextHealthSnapshot))
        {
            // This copy keeps the provider alive during the unlocked call, even if the member is
            // changed meanwhile. The interval is read here for the same reason, while the lock is
            // still held.
            const std::shared_ptr<HealthSnapshotProvider> provider = healthProvider;
            const auto interval = std::chrono::seconds(policy.healthSnapshotIntervalSeconds);
            const std::uint64_t generationAtStart = wakeGeneration;
            const auto cycleStart = SteadyClock::now();
            state.unlock();
            bool succeeded = false;
            // An exception from the provider would otherwise end the process, since nothing above
            // in this thread function catches it. Here it counts as a failed snapshot.
            try
            {
                OperationsSnapshot snapshot;
                const OperationsResult provided = (*provider)(snapshot, stop);
                if (provided.Succeeded() && !stop.StopRequested())
                {
                    succeeded = WriteHealthSnapshot(snapshot, stop).Succeeded();
                }
            }
            catch (...)
            {
                succeeded = false;
            }
            state.lock();
            // Counted from the start of the cycle: with a 60 second interval and 5 seconds of
            // work, 55 seconds remain. If the work took longer than the interval, one snapshot is
            // due at once and missed ones are not made up.
            nextHealthSnapshot = cycleStart + interval;
            // Leaves before the counters change, so a snapshot cut short by a stop is not counted
            // as failed.
            if (stopping())
            {
                break;
            }
            if (succeeded)
            {
                ++healthSnapshotsWritten;
            }
            else
            {
                ++healthSnapshotsFailed;
            }
            // Settings changed while the lock was released, so the schedule just computed may be
            // out of date and the next snapshot is made due now.
            if (wakeGeneration != generationAtStart)
            {
                seenGeneration = wakeGeneration;
                nextHealthSnapshot = SteadyClock::now();
            }
            if (!succeeded)
            {
                state.unlock();
                CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel::Warning, L"Diagnostics",
                                                        L"A periodic health snapshot could not be written.");
                state.lock();
            }
            continue;
        }
        // Sleeps until the earlier of the next inventory check and the next snapshot.
        auto wakeAt = nextHardwareRefresh;
        if (snapshotsOn && nextHealthSnapshot < wakeAt)
        {
            wakeAt = nextHealthSnapshot;
        }
        // Read under the lock that the wait releases, so a change made before or during the sleep
        // is not missed. The condition also filters out wake-ups meant for callers waiting on a
        // cleanup.
        const std::uint64_t generation = wakeGeneration;
        workerChanged.wait_until(
            state, wakeAt,
            [&] { return stopping() || cleanupCompleted < cleanupRequested || wakeGeneration != generation; });
    }
    // Cleared before the notification because callers waiting in CleanupOldDiagnosticLogs test it.
    // Both ways out of the loop arrive here with the lock held.
    workerRunning = false;
    state.unlock();
    workerChanged.notify_all();
}

} // namespace Orvex::Native::Runtime::Ops
