// Deleting and exporting the marks of saved sessions. An export holds its session
// between BeginExport and EndExport, so nothing changes the session under the clips
// being cut from the copy it was handed.

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputMarkSidecars.h"
#include "runtime/output/OutputMarkingCoordinator.h"

#include <algorithm>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::PersistedOutputMarkArtifactRow;
using Core::PersistedOutputMarkFamily;
using Core::PersistedOutputMarkRangeRow;
using Core::Localization::Failure;

// Returns a pointer into the given vector, or null when the id is not there. It holds only as long
// as the vector is neither resized nor destroyed.
PersistedOutputMarkArtifactRow* FindArtifact(std::vector<PersistedOutputMarkArtifactRow>& sessions,
                                             const std::wstring& artifactId)
{
    const auto found =
        std::find_if(sessions.begin(), sessions.end(),
                     [&](const PersistedOutputMarkArtifactRow& row) { return row.artifactId == artifactId; });
    return found != sessions.end() ? &*found : nullptr;
}

} // namespace

// True when the selection is not empty and each id in it names a range of the artifact. One
// unknown id rejects the whole selection: for ranges a, b, c and the selection a, b, x, two ranges
// match but three ids were given.
bool OutputMarkingCoordinator::ContainsSelectedMarkRanges(const PersistedOutputMarkArtifactRow& artifact,
                                                          const std::set<std::wstring>& selected)
{
    // More distinct ids than ranges cannot all match, so that case is settled without counting.
    if (selected.empty() || selected.size() > artifact.ranges.size())
    {
        return false;
    }
    const auto named =
        std::count_if(artifact.ranges.begin(), artifact.ranges.end(),
                      [&](const PersistedOutputMarkRangeRow& range) { return selected.contains(range.rangeId); });
    return static_cast<std::size_t>(named) == selected.size();
}

// Removes the chosen ranges, or all of them, from a completed session. Sidecars are rewritten
// before the stored row, and a failure at any step puts both sidecars back to the earlier content.
CoreResult OutputMarkingCoordinator::DeleteSavedMarks(std::wstring layoutId, std::wstring profileId,
                                                      PersistedOutputMarkFamily family, std::wstring artifactId,
                                                      std::vector<std::wstring> rangeIds, bool deleteAll,
                                                      std::wstring collectionId, bool requireFamily)
{
    return RunOnWorker(
        [=, this]
        {
            std::vector<PersistedOutputMarkArtifactRow> sessions;
            // Live sessions are not loaded, so the marks of a running broadcast cannot be deleted
            // here and its artifact id gives NotFound.
            if (CoreResult loaded =
                    LoadProfileLocked(layoutId, profileId, family, sessions, collectionId, requireFamily, false);
                loaded.Failed())
            {
                return loaded;
            }
            PersistedOutputMarkArtifactRow* session = FindArtifact(sessions, artifactId);
            if (session == nullptr)
            {
                return Failure(CoreErrorCode::NotFound, L"native.afeaee18180db496");
            }
            if (exportingArtifactIds_.contains(artifactId))
            {
                return Failure(CoreErrorCode::InvalidArgument, L"native.85c781996073f3d0");
            }
            // The copy must be taken before the ranges are touched; it is what the sidecars are
            // restored from if a later step fails.
            const PersistedOutputMarkArtifactRow previous = *session;
            // The set folds repeated ids together, so a list naming the same range twice still
            // passes the count in ContainsSelectedMarkRanges.
            const std::set<std::wstring> selected(rangeIds.begin(), rangeIds.end());
            // With deleteAll set, rangeIds is not looked at, not even for unknown ids.
            if (deleteAll)
            {
                session->ranges.clear();
            }
            else
            {
                if (!ContainsSelectedMarkRanges(*session, selected))
                {
                    return Failure(CoreErrorCode::InvalidArgument, L"native.5d2a520af994ee4b");
                }
                std::erase_if(session->ranges, [&](const PersistedOutputMarkRangeRow& range)
                              { return selected.contains(range.rangeId); });
            }
            CoreResult result = WriteSidecar(*session, true);
            if (result.Succeeded())
            {
                result = WriteSidecar(*session, false);
            }
            if (result.Succeeded())
            {
                // A session without ranges is not kept as an empty row; deleting the last range
                // deletes the artifact's record as well.
                result = session->ranges.empty() ? coreSession_->DeleteOutputMarkArtifact(artifactId)
                                                 : coreSession_->SaveOutputMarkArtifact(*session);
            }
            if (result.Failed())
            {
                // Both are attempted: each sidecar must go on proving the stored row.
                const bool manualRestored = WriteSidecar(previous, true).Succeeded();
                const bool autoRestored = WriteSidecar(previous, false).Succeeded();
                if (!manualRestored || !autoRestored)
                {
                    return Failure(CoreErrorCode::StorageFailed, L"native.f6bbb81bdbea8629");
                }
            }
            // After a successful restore the caller still gets the error of the step that failed,
            // not a success.
            return result;
        },
        true);
}

// Hands out a copy of the session with just the ranges to export and puts a hold on its artifact.
// After a success the caller must call EndExport with the same id, or edits, deletes and further
// exports of that artifact stay refused.
CoreResult OutputMarkingCoordinator::BeginExport(std::wstring layoutId, std::wstring profileId,
                                                 PersistedOutputMarkFamily family, std::wstring artifactId,
                                                 std::vector<std::wstring> rangeIds, bool exportAll,
                                                 PersistedOutputMarkArtifactRow& row, std::wstring collectionId,
                                                 bool requireFamily)
{
    return RunOnWorker(
        [=, this, &row]
        {
            // The output is cleared first, so a failed call cannot leave an earlier session in it.
            row = PersistedOutputMarkArtifactRow{};
            std::vector<PersistedOutputMarkArtifactRow> sessions;
            // Live sessions are included, so the closed ranges of a running broadcast can be
            // exported before it ends.
            if (CoreResult loaded =
                    LoadProfileLocked(layoutId, profileId, family, sessions, collectionId, requireFamily, true);
                loaded.Failed())
            {
                return loaded;
            }
            const PersistedOutputMarkArtifactRow* session = FindArtifact(sessions, artifactId);
            if (session == nullptr)
            {
                return Failure(CoreErrorCode::NotFound, L"native.OutputMarkingCoordinator.9637da7f0991");
            }
            // Only one export at a time per artifact. The set keeps no count, so with two holds
            // the first EndExport would release both.
            if (exportingArtifactIds_.contains(artifactId))
            {
                return Failure(CoreErrorCode::InvalidArgument, L"native.68011ddbc07d53ce");
            }
            const std::set<std::wstring> selected(rangeIds.begin(), rangeIds.end());
            if (!exportAll && !ContainsSelectedMarkRanges(*session, selected))
            {
                return Failure(CoreErrorCode::InvalidArgument, L"native.ace1f24b6d3e0547");
            }
            // The filter runs on the copy for the caller; nothing stored is changed by choosing
            // fewer ranges.
            row = *session;
            if (!exportAll)
            {
                std::erase_if(row.ranges, [&](const PersistedOutputMarkRangeRow& range)
                              { return !selected.contains(range.rangeId); });
            }
            // The hold is taken last, after every check has passed, so a refused export leaves
            // nothing to release.
            exportingArtifactIds_.insert(artifactId);
            return Core::CoreOk();
        },
        true);
}

// Releases the hold taken by BeginExport; an id that is not held does no harm. The other methods
// read the set in worker tasks, so a call from another thread is queued to the worker, while a
// call already on it erases directly.
void OutputMarkingCoordinator::EndExport(std::wstring artifactId)
{
    if (OnWorker())
    {
        exportingArtifactIds_.erase(artifactId);
        return;
    }
    (void)Dispatch(
        [this, artifactId = std::move(artifactId)]
        {
            exportingArtifactIds_.erase(artifactId);
            return Core::CoreOk();
        },
        true, false);
}

} // namespace Orvex::Native::Output
