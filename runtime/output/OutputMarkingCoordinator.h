#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputMarkingRecords.h"
#include "runtime/output/OutputSessionRecords.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
}

namespace Orvex::Native::Output
{

// What the host's marking views show: the layout's manual mark state and the artifacts
// (saved and live) with the recorded time of each live one.
struct OutputMarkingLayoutSnapshot
{
    bool manualEnabled = false;
    bool active = false;
    bool manualOpen = false;
    std::vector<Core::PersistedOutputMarkArtifactRow> artifacts;
    std::map<std::wstring, std::uint64_t> liveRecordedNanoseconds;
};

// Keeps the recording marks of the engine: one artifact per marked media file of a
// recording or of a broadcast's backup recording, with manual ranges toggled per
// layout and automatic ranges that follow what is on air. Everything it knows lives on
// one worker thread of its own; every public operation becomes a task that runs there
// in submission order, and a call made from inside a task runs directly.
class OutputMarkingCoordinator
{
public:
    using Task = std::function<Core::CoreResult()>;
    using ActivitiesBySession = std::map<std::wstring, std::vector<OutputMarkingActivity>>;

    // The bound on queued tasks; producers that wait are held back, others refused.
    static constexpr std::size_t kQueueLimit = 512;

    OutputMarkingCoordinator() = default;
    ~OutputMarkingCoordinator();

    OutputMarkingCoordinator(const OutputMarkingCoordinator&) = delete;
    OutputMarkingCoordinator& operator=(const OutputMarkingCoordinator&) = delete;

    // Binds the core session (not owned) and starts the worker.
    Core::CoreResult Start(Core::CoreSession* coreSession);
    // Refuses new tasks, runs the queued ones, finalizes every live session and joins
    // the worker; returns the outcome of that run. Success when nothing runs.
    Core::CoreResult Stop();

    // Queues a task. A caller that waits gets the task's result (or an earlier unawaited
    // failure when `collectPendingFailure` and the task succeeded); one that does not wait
    // gets the first failure of an earlier unawaited task, once.
    Core::CoreResult Dispatch(Task task, bool wait, bool collectPendingFailure);
    OutputMarkingDiagnostics Diagnostics() const;

    // Replaces the session configs (not awaited).
    Core::CoreResult Configure(std::vector<OutputMarkingSessionConfig> configs);
    // Follows the output sessions: starts, feeds and finalizes mark sessions (not awaited).
    Core::CoreResult Synchronize(std::vector<OutputSessionSnapshot> snapshots, ActivitiesBySession activities);
    // Switches the manual mark of a layout on or off (awaited). An empty collection id
    // skips the active collection check.
    Core::CoreResult ToggleManual(std::wstring layoutId, std::wstring collectionId);

    // The manual mark state of a layout; without a collection id also every saved and
    // live artifact of the layout (awaited).
    Core::CoreResult Snapshot(std::wstring layoutId, OutputMarkingLayoutSnapshot& out, std::wstring collectionId);
    // The trusted history of an output profile: completed sessions whose media and
    // sidecars are still in place, with only the ranges their sidecars still prove;
    // with `includeLive` also the closed ranges of live broadcast sessions (awaited).
    Core::CoreResult ProfileSnapshot(std::wstring layoutId, std::wstring profileId,
                                     Core::PersistedOutputMarkFamily family, OutputMarkingLayoutSnapshot& out,
                                     std::wstring collectionId, bool requireFamily, bool includeLive);
    // Moves Mark In and Mark Out of a closed range of a broadcast session; the media
    // duration is the caller's probe of the saved file, 0 when unknown (awaited).
    Core::CoreResult UpdateBroadcastRange(std::wstring layoutId, std::wstring profileId, std::wstring collectionId,
                                          std::wstring artifactId, std::wstring rangeId, std::int64_t inNanoseconds,
                                          std::int64_t outNanoseconds, std::int64_t mediaDurationNanoseconds);

    // Removes the selected ranges (or all) of a saved session: sidecars rewritten or
    // removed, the row saved or deleted with its last range; the media stays. A failure
    // writes the sidecars back (awaited).
    Core::CoreResult DeleteSavedMarks(std::wstring layoutId, std::wstring profileId,
                                      Core::PersistedOutputMarkFamily family, std::wstring artifactId,
                                      std::vector<std::wstring> rangeIds, bool deleteAll, std::wstring collectionId,
                                      bool requireFamily);
    // Hands out the session restricted to the selected ranges (or with all) and holds
    // it as being exported until EndExport: no deletion, edit or second export until then.
    Core::CoreResult BeginExport(std::wstring layoutId, std::wstring profileId, Core::PersistedOutputMarkFamily family,
                                 std::wstring artifactId, std::vector<std::wstring> rangeIds, bool exportAll,
                                 Core::PersistedOutputMarkArtifactRow& row, std::wstring collectionId,
                                 bool requireFamily);
    void EndExport(std::wstring artifactId);
    // Every selected id names a range of the artifact, and there is at least one.
    static bool ContainsSelectedMarkRanges(const Core::PersistedOutputMarkArtifactRow& artifact,
                                           const std::set<std::wstring>& selected);

    // True on the thread of this coordinator's worker.
    bool OnWorker() const noexcept;

    // The layout belongs to the active collection of that id (true for an empty id).
    static bool IsActiveMarkingLayout(const Core::DomainSnapshot* domain, const std::wstring& layoutId,
                                      const std::wstring& collectionId);

private:
    struct WorkItem
    {
        Task task;
        std::shared_ptr<std::promise<Core::CoreResult>> completion;
        bool collectPendingFailure = false;
    };

    struct RangeRuntime
    {
        std::uint64_t rangeIndex = 0;
        bool active = false;
        bool closeRequested = false;
        std::uint64_t closeAtNanoseconds = 0;
    };

    struct SessionRuntime
    {
        Core::PersistedOutputMarkArtifactRow artifact;
        std::uint64_t recordedNanoseconds = 0;
        std::map<std::wstring, RangeRuntime> openRanges;
    };

    // Runs `work` here when on the worker, else queues it.
    Core::CoreResult RunOnWorker(Task work, bool wait);
    void WorkerLoop();

    Core::CoreResult ConfigureLocked(const std::vector<OutputMarkingSessionConfig>& configs);
    Core::CoreResult SynchronizeLocked(const std::vector<OutputSessionSnapshot>& snapshots,
                                       const ActivitiesBySession& activities);
    Core::CoreResult ToggleManualLocked(const std::wstring& layoutId, const std::wstring& collectionId);
    Core::CoreResult StartSessionLocked(const OutputMarkingSessionConfig& config, std::uint64_t recorded,
                                        const std::wstring& mediaPath);
    Core::CoreResult OpenRangeLocked(const OutputMarkingSessionConfig& config, SessionRuntime& session,
                                     const std::wstring& key, Core::PersistedOutputMarkCategory category,
                                     const std::wstring& sourceId, const std::wstring& sourceName);
    RangeRuntime* RequestRangeCloseLocked(const OutputMarkingSessionConfig& config, SessionRuntime& session,
                                          const std::wstring& key, std::uint64_t& closeAt);
    static void AdvancePendingRangesLocked(SessionRuntime& session, bool force);
    Core::CoreResult FinalizeSessionLocked(SessionRuntime& session);
    Core::CoreResult SynchronizeActivitiesLocked(const OutputMarkingSessionConfig& config, SessionRuntime& session,
                                                 const std::vector<OutputMarkingActivity>* activities);
    Core::CoreResult PersistSessionLocked(SessionRuntime& session);
    Core::CoreResult SnapshotLocked(const std::wstring& layoutId, OutputMarkingLayoutSnapshot& out,
                                    const std::wstring& collectionId);
    Core::CoreResult LoadProfileLocked(const std::wstring& layoutId, const std::wstring& profileId,
                                       Core::PersistedOutputMarkFamily family,
                                       std::vector<Core::PersistedOutputMarkArtifactRow>& out,
                                       const std::wstring& collectionId, bool requireFamily, bool includeLive);
    Core::CoreResult UpdateBroadcastRangeLocked(const std::wstring& layoutId, const std::wstring& profileId,
                                                const std::wstring& collectionId, const std::wstring& artifactId,
                                                const std::wstring& rangeId, std::int64_t inNanoseconds,
                                                std::int64_t outNanoseconds, std::int64_t mediaDurationNanoseconds);
    SessionRuntime* LiveSessionOfArtifact(const std::wstring& artifactId);
    bool ManualConfigured(const std::wstring& layoutId, bool liveOnly) const;

    std::mutex lifecycleMutex_;
    mutable std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<WorkItem> queue_;
    std::thread worker_;
    bool accepting_ = false;
    OutputMarkingDiagnostics diagnostics_;
    Core::CoreResult pendingFailure_;
    Core::CoreResult finalResult_;

    // Owned by the worker while it runs; no lock guards them.
    std::set<std::wstring> exportingArtifactIds_;
    Core::CoreSession* coreSession_ = nullptr;
    std::map<std::wstring, OutputMarkingSessionConfig> configs_;
    std::map<std::wstring, SessionRuntime> sessions_;
    std::set<std::wstring> manualLayouts_;
};

} // namespace Orvex::Native::Output
