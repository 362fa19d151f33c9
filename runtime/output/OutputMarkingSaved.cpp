// The marking coordinator's views of saved and live mark sessions and the edit of a
// broadcast range. A saved session is offered only while its media file exists and
// each range only while the sidecar of its kind still holds what the session wrote.

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputMarkSidecars.h"
#include "runtime/output/OutputMarkingCoordinator.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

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

// A range counts as closed only when 0 <= in < out. OpenRangeLocked stores an open range with out
// 0, so it fails here even when in is 0 too, and so does a range closed at its own start, such as
// 5 s to 5 s.
bool Closed(const PersistedOutputMarkRangeRow& range) noexcept
{
    return range.inTimestampNs >= 0 && range.inTimestampNs < range.outTimestampNs;
}

bool IsManual(const PersistedOutputMarkRangeRow& range) noexcept
{
    return range.category == Core::PersistedOutputMarkCategory::Manual;
}

// True only when the file can be read as a regular file of at least one byte. A path text that
// cannot be converted, a missing file or an access error all give false, so one bad row hides its
// own session and does not fail the whole load.
bool NonEmptyRegularFile(const std::wstring& pathText)
{
    try
    {
        const std::filesystem::path path = Core::Paths::FromWideText(pathText);
        std::error_code error;
        // The error_code forms report trouble through the variable instead of throwing, so a
        // missing file is an ordinary false and the catch is left for the path conversion.
        if (!std::filesystem::is_regular_file(path, error) || error)
        {
            return false;
        }
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // file_size returns the largest uintmax_t on failure, which would pass the size test, so
        // the error has to be looked at first.
        return !error && size > 0;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Compares the texts after lexical normalization and does not go to disk: "clips/./a" equals
// "clips/a", but links are not resolved. An empty first path matches nothing, not even another
// empty one.
bool SamePath(const std::wstring& a, const std::wstring& b)
{
    try
    {
        return !a.empty() &&
               Core::Paths::FromWideText(a).lexically_normal() == Core::Paths::FromWideText(b).lexically_normal();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// The sidecars still sit where the media file's name puts them.
bool SidecarsInPlace(const PersistedOutputMarkArtifactRow& artifact)
{
    return SamePath(artifact.manualSidecarPath, SidecarPath(artifact.mediaPath, kManualSidecarSuffix)) &&
           SamePath(artifact.autoSidecarPath, SidecarPath(artifact.mediaPath, kAutoSidecarSuffix));
}

// Rows hold signed times while the live length is unsigned. Values above the int64 maximum are
// held at that maximum, since a plain cast would make them negative and every range would seem to
// end after the recording.
std::int64_t MediaTime(std::uint64_t nanoseconds) noexcept
{
    return static_cast<std::int64_t>(std::min<std::uint64_t>(nanoseconds, std::numeric_limits<std::int64_t>::max()));
}

} // namespace

// Finds the running session that is writing this artifact, or null when the artifact is a saved
// one. sessions_ is keyed by output session id, hence the scan. The pointer leads into sessions_,
// so use it within the same worker task and do not keep it across an erase.
OutputMarkingCoordinator::SessionRuntime*
OutputMarkingCoordinator::LiveSessionOfArtifact(const std::wstring& artifactId)
{
    for (auto& [sessionId, session] : sessions_)
    {
        if (session.artifact.artifactId == artifactId)
        {
            return &session;
        }
    }
    return nullptr;
}

// The result is written through a reference from inside the worker task, so out must stay alive
// until that task has run.
CoreResult OutputMarkingCoordinator::Snapshot(std::wstring layoutId, OutputMarkingLayoutSnapshot& out,
                                              std::wstring collectionId)
{
    return RunOnWorker([this, &out, layoutId = std::move(layoutId), collectionId = std::move(collectionId)]
                       { return SnapshotLocked(layoutId, out, collectionId); },
                       true);
}

// Fills the manual state of a layout from the configs and the live sessions. Only a call without a
// collection id goes on to list artifacts; with one, the layout is checked against the active
// collection and the list stays empty.
CoreResult OutputMarkingCoordinator::SnapshotLocked(const std::wstring& layoutId, OutputMarkingLayoutSnapshot& out,
                                                    const std::wstring& collectionId)
{
    out = {};
    if (coreSession_ == nullptr)
    {
        return Failure(CoreErrorCode::NotOpen, L"native.OutputMarkingCoordinator.ae401efba36f");
    }
    if (!collectionId.empty())
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession_->AcquireDomainState();
        if (!IsActiveMarkingLayout(domain.get(), layoutId, collectionId))
        {
            return Failure(CoreErrorCode::NotFound,
                           L"automation.output.marking.layoutUnavailable.OutputMarkingCoordinator.Snapshot");
        }
    }
    for (const auto& [sessionId, config] : configs_)
    {
        // Only sessions that may be marked by hand count here, so a layout with automatic marking
        // alone reports neither manualEnabled nor active.
        if (config.layoutId != layoutId || !config.manualEnabled)
        {
            continue;
        }
        out.manualEnabled = true;
        // A configured session is not in sessions_ before it has marked media, so manualEnabled
        // can be true while active is still false.
        if (sessions_.contains(sessionId))
        {
            out.active = true;
            out.manualOpen = manualLayouts_.contains(layoutId);
        }
    }
    // With a collection id the caller gets the three flags and no artifacts.
    if (!collectionId.empty())
    {
        return Core::CoreOk();
    }
    if (CoreResult loaded = coreSession_->GetOutputMarkArtifacts(layoutId, out.artifacts); loaded.Failed())
    {
        out.artifacts.clear();
        return loaded;
    }
    // Adds live artifacts that the stored list does not hold. The comparison by artifact id keeps
    // a session that is both stored and live from showing up twice; in that case the stored row is
    // the one shown.
    for (const auto& [sessionId, session] : sessions_)
    {
        const bool listed = std::any_of(out.artifacts.begin(), out.artifacts.end(),
                                        [&](const PersistedOutputMarkArtifactRow& row)
                                        { return row.artifactId == session.artifact.artifactId; });
        if (session.artifact.layoutId == layoutId && !listed)
        {
            out.artifacts.push_back(session.artifact);
        }
    }
    return Core::CoreOk();
}

// Collects the sessions of a profile that have at least one usable range: completed ones from
// storage, then, on request, the running broadcast ones. Rows are not compared with layoutId, so a
// caller to whom the layout matters has to check it, as UpdateBroadcastRangeLocked does. On
// failure out is left empty.
CoreResult OutputMarkingCoordinator::LoadProfileLocked(const std::wstring& layoutId, const std::wstring& profileId,
                                                       PersistedOutputMarkFamily family,
                                                       std::vector<PersistedOutputMarkArtifactRow>& out,
                                                       const std::wstring& collectionId, bool requireFamily,
                                                       bool includeLive)
{
    out.clear();
    if (coreSession_ == nullptr)
    {
        return Failure(CoreErrorCode::NotOpen, L"native.OutputMarkingCoordinator.f8ca18057c42");
    }
    if (layoutId.empty() || profileId.empty())
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.16d8f5dbe20a0c8f");
    }
    // A collection id turns on the checks against the current domain: the layout must belong to
    // the active collection and the profile to that same collection. Without one, the family
    // passed in is used as it is and requireFamily has no effect.
    if (!collectionId.empty())
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession_->AcquireDomainState();
        if (!IsActiveMarkingLayout(domain.get(), layoutId, collectionId))
        {
            return Failure(CoreErrorCode::NotFound,
                           L"automation.output.marking.layoutUnavailable.OutputMarkingCoordinator.LoadProfileLocked");
        }
        const auto profile = std::find_if(domain->output_profiles.begin(), domain->output_profiles.end(),
                                          [&](const Core::OutputProfileRecord& record)
                                          { return record.id == profileId && record.collection_id == collectionId; });
        // Only broadcast and recording profiles can have marks to show; any other kind is answered
        // like a profile that does not exist.
        const bool markable = profile != domain->output_profiles.end() &&
                              (profile->kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast) ||
                               profile->kind == static_cast<std::int32_t>(Core::OutputProfileKind::Recording));
        if (!markable)
        {
            return Failure(CoreErrorCode::NotFound,
                           L"automation.output.marking.profileUnavailable.OutputMarkingCoordinator.LoadProfileLocked");
        }
        const PersistedOutputMarkFamily own =
            profile->kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast)
                ? PersistedOutputMarkFamily::Broadcasting
                : PersistedOutputMarkFamily::Recording;
        // A caller that insists on a family gets NotFound on a mismatch. Otherwise the profile's
        // own family replaces the one passed in, so asking for Recording on a broadcast profile
        // lists its broadcast marks.
        if (requireFamily && own != family)
        {
            return Failure(CoreErrorCode::NotFound,
                           L"automation.output.marking.profileUnavailable.OutputMarkingCoordinator.LoadProfileLocked2");
        }
        family = own;
    }
    std::vector<PersistedOutputMarkArtifactRow> loaded;
    if (CoreResult result = coreSession_->GetOutputMarkArtifacts(L"", loaded); result.Failed())
    {
        return result;
    }
    for (PersistedOutputMarkArtifactRow& artifact : loaded)
    {
        // Rows not yet completed are left out, which also keeps a running session from being
        // listed here and again from sessions_ below. A session whose media file is gone or empty,
        // or whose sidecar paths no longer follow from the media path, is passed over without an
        // error.
        if (artifact.profileId != profileId || artifact.family != family || !artifact.completed ||
            (!collectionId.empty() && artifact.collectionId != collectionId) ||
            !NonEmptyRegularFile(artifact.mediaPath) || !SidecarsInPlace(artifact))
        {
            continue;
        }
        // Both answers are taken before any range is erased, because SidecarMatches is given the
        // whole artifact and must see it as it was stored.
        const bool manualMatches = SidecarMatches(artifact, true);
        const bool autoMatches = SidecarMatches(artifact, false);
        // Each range depends on the sidecar of its own kind. If only the automatic sidecar was
        // changed, the manual ranges stay and the automatic ones drop out, and a session left with
        // no range is not listed.
        std::erase_if(artifact.ranges, [&](const PersistedOutputMarkRangeRow& range)
                      { return !(IsManual(range) ? manualMatches : autoMatches) || !Closed(range); });
        if (!artifact.ranges.empty())
        {
            out.push_back(std::move(artifact));
        }
    }
    // Only broadcasts are offered while they run. Their ranges come from memory and are not held
    // against the sidecars.
    if (includeLive && family == PersistedOutputMarkFamily::Broadcasting)
    {
        for (const auto& [sessionId, session] : sessions_)
        {
            const PersistedOutputMarkArtifactRow& live = session.artifact;
            if (live.profileId != profileId || live.family != family ||
                (!collectionId.empty() && live.collectionId != collectionId))
            {
                continue;
            }
            // The filter works on a copy. The live artifact must keep its open ranges, since the
            // running session refers to them by index.
            PersistedOutputMarkArtifactRow copy = live;
            const std::int64_t recorded = MediaTime(session.recordedNanoseconds);
            // A live range is usable only if its end is already recorded: with 60 s written, a
            // range ending at 60 s stays and one ending at 61 s is left out.
            std::erase_if(copy.ranges, [recorded](const PersistedOutputMarkRangeRow& range)
                          { return !Closed(range) || range.outTimestampNs > recorded; });
            if (!copy.ranges.empty())
            {
                out.push_back(std::move(copy));
            }
        }
    }
    return Core::CoreOk();
}

// Lists the profile's sessions like LoadProfileLocked and adds how much of each running broadcast
// is recorded. Both are read in one worker task, so the lengths belong to the ranges listed with
// them.
CoreResult OutputMarkingCoordinator::ProfileSnapshot(std::wstring layoutId, std::wstring profileId,
                                                     PersistedOutputMarkFamily family, OutputMarkingLayoutSnapshot& out,
                                                     std::wstring collectionId, bool requireFamily, bool includeLive)
{
    return RunOnWorker(
        [=, this, &out]
        {
            out = {};
            const CoreResult loaded =
                LoadProfileLocked(layoutId, profileId, family, out.artifacts, collectionId, requireFamily, includeLive);
            if (loaded.Succeeded() && family == PersistedOutputMarkFamily::Broadcasting && includeLive)
            {
                for (const PersistedOutputMarkArtifactRow& artifact : out.artifacts)
                {
                    // Completed artifacts need no lookup; only one still being written can belong
                    // to a live session.
                    const SessionRuntime* live =
                        artifact.completed ? nullptr : LiveSessionOfArtifact(artifact.artifactId);
                    if (live != nullptr)
                    {
                        out.liveRecordedNanoseconds[artifact.artifactId] = live->recordedNanoseconds;
                    }
                }
            }
            return loaded;
        },
        true);
}

CoreResult OutputMarkingCoordinator::UpdateBroadcastRange(std::wstring layoutId, std::wstring profileId,
                                                          std::wstring collectionId, std::wstring artifactId,
                                                          std::wstring rangeId, std::int64_t inNanoseconds,
                                                          std::int64_t outNanoseconds,
                                                          std::int64_t mediaDurationNanoseconds)
{
    return RunOnWorker(
        [=, this]
        {
            return UpdateBroadcastRangeLocked(layoutId, profileId, collectionId, artifactId, rangeId, inNanoseconds,
                                              outNanoseconds, mediaDurationNanoseconds);
        },
        true);
}

// Moves the in and out points of one closed range of a broadcast, saved or still running. The new
// times go to the sidecar, then to the stored row, and last to the live session, so memory never
// holds an edit that storage refused.
CoreResult
OutputMarkingCoordinator::UpdateBroadcastRangeLocked(const std::wstring& layoutId, const std::wstring& profileId,
                                                     const std::wstring& collectionId, const std::wstring& artifactId,
                                                     const std::wstring& rangeId, std::int64_t inNanoseconds,
                                                     std::int64_t outNanoseconds, std::int64_t mediaDurationNanoseconds)
{
    std::vector<PersistedOutputMarkArtifactRow> list;
    // Running sessions are included, and with a collection id a profile that is not a broadcast is
    // refused.
    if (CoreResult loaded = LoadProfileLocked(layoutId, profileId, PersistedOutputMarkFamily::Broadcasting, list,
                                              collectionId, true, true);
        loaded.Failed())
    {
        return loaded;
    }
    const auto listed =
        std::find_if(list.begin(), list.end(),
                     [&](const PersistedOutputMarkArtifactRow& artifact) { return artifact.artifactId == artifactId; });
    // The loaded list may hold sessions made in other layouts of the same profile, so the layout
    // is compared here.
    if (listed == list.end() || listed->layoutId != layoutId)
    {
        return Failure(CoreErrorCode::NotFound, L"native.afeaee18180db496");
    }
    // The clips of a running export are cut from a copy of the old times, so edits wait until
    // EndExport.
    if (exportingArtifactIds_.contains(artifactId))
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.85c781996073f3d0");
    }
    SessionRuntime* live = LiveSessionOfArtifact(artifactId);
    // For a running session the edit must start from the live artifact. The listed copy has lost
    // its open ranges, and saving that one would drop them and shift the positions that openRanges
    // refers to.
    const PersistedOutputMarkArtifactRow& previous = live != nullptr ? live->artifact : *listed;
    PersistedOutputMarkArtifactRow copy = previous;
    const auto range = std::find_if(copy.ranges.begin(), copy.ranges.end(),
                                    [&](const PersistedOutputMarkRangeRow& row) { return row.rangeId == rangeId; });
    if (range == copy.ranges.end() || range->inTimestampNs >= range->outTimestampNs)
    {
        return Failure(CoreErrorCode::InvalidArgument, L"automation.output.marking.rangeNotClosed");
    }
    // A running broadcast can be edited up to what is recorded so far. For a saved one the limit
    // is the larger of the present end and the duration passed in: an end of 40 s with duration 0
    // gives 40 s, with duration 90 s it gives 90 s.
    const std::int64_t limit = live != nullptr ? MediaTime(live->recordedNanoseconds)
                                               : std::max(range->outTimestampNs, mediaDurationNanoseconds);
    // The new range must satisfy 0 <= in < out <= limit, so a range cannot be emptied or turned
    // around by an edit.
    if (inNanoseconds < 0 || inNanoseconds >= outNanoseconds || outNanoseconds > limit)
    {
        return Failure(CoreErrorCode::InvalidArgument, L"automation.output.marking.rangeOutsideRecording");
    }
    range->inTimestampNs = inNanoseconds;
    range->outTimestampNs = outNanoseconds;
    const bool manual = IsManual(*range);
    // Only the sidecar of the range's own kind is rewritten; the other kind has not changed.
    CoreResult stored = WriteSidecar(copy, manual);
    if (stored.Succeeded())
    {
        stored = coreSession_->SaveOutputMarkArtifact(copy);
    }
    if (stored.Failed())
    {
        // The sidecar must keep proving the stored row, or the range leaves the history.
        if (WriteSidecar(previous, manual).Failed())
        {
            return Failure(CoreErrorCode::StorageFailed, L"native.f6bbb81bdbea8629");
        }
        return stored;
    }
    if (live != nullptr)
    {
        // The copy has the same ranges in the same order, so the indexes kept in openRanges still
        // point at the right rows after the swap.
        live->artifact = std::move(copy);
    }
    return Core::CoreOk();
}

} // namespace Orvex::Native::Output
