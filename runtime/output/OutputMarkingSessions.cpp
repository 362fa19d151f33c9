// The live side of the marking coordinator: which output sessions are marked, the mark
// session (artifact) of each marked media file, and its ranges opening and closing as
// activities come and go or the manual mark of a layout is switched.

#include "foundation/core/RandomIdentifier.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/output/OutputMarkSidecars.h"
#include "runtime/output/OutputMarkingCoordinator.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace Orvex::Native::Output
{
namespace
{

using Core::CoreErrorCode;
using Core::CoreResult;
using Core::PersistedOutputMarkCategory;
using Core::PersistedOutputMarkFamily;
using Core::Localization::Failure;

// The manual range shares openRanges with the activities under this key.
// SynchronizeActivitiesLocked passes over it, as the manual range would otherwise be closed for
// having no activity.
constexpr wchar_t kManualKey[] = L"$manual";
constexpr std::uint64_t kNanosecondsPerMillisecond = 1'000'000;

// Where a snapshot's marked media is and how much of it is written.
struct MarkedMedia
{
    std::wstring path;
    // Nanoseconds of media in the file at path. It is filled in even when marked is false, so a
    // session that has just stopped can still take over its final length.
    std::uint64_t recorded = 0;
    bool marked = false;
};

// A path that cannot be converted becomes empty text, which MediaOf treats as media that cannot be
// marked.
std::wstring PathText(const std::filesystem::path& path)
{
    try
    {
        return Core::Paths::ToWideText(path);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

// Reconnecting and paused sessions count as well, so an interruption does not end the artifact and
// start a second one for the same file.
bool MarkableState(OutputSessionState state) noexcept
{
    return state == OutputSessionState::Starting || state == OutputSessionState::Running ||
           state == OutputSessionState::Reconnecting || state == OutputSessionState::Paused;
}

// Picks the file whose timeline the marks refer to, together with its length and whether it can be
// marked now.
MarkedMedia MediaOf(const OutputMarkingSessionConfig& config, const OutputSessionSnapshot& snapshot)
{
    MarkedMedia media;
    const bool running = MarkableState(snapshot.state);
    if (config.family == PersistedOutputMarkFamily::Broadcasting)
    {
        // A broadcast is marked in its backup recording only, once that has written media.
        media.path = PathText(snapshot.broadcastBackupOutputPath);
        media.recorded = snapshot.broadcastBackupDurationNs;
        media.marked = running && !media.path.empty() && snapshot.broadcastBackupRecording && media.recorded != 0;
    }
    else
    {
        media.path = PathText(snapshot.outputPath);
        media.recorded = snapshot.mediaDurationNs;
        // Unlike a broadcast backup, a recording is marked from length 0 on, so a range can open
        // before any media has been counted.
        media.marked = running && !media.path.empty() && snapshot.kind == OutputDestinationKind::Recording;
    }
    return media;
}

// Adds without wrapping around. A wrapped sum would put a closing time near 0, before the range it
// belongs to.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) noexcept
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Holds an unsigned length within the signed type of the rows, so a huge value does not turn
// negative.
std::int64_t MediaTime(std::uint64_t nanoseconds) noexcept
{
    return static_cast<std::int64_t>(std::min<std::uint64_t>(nanoseconds, std::numeric_limits<std::int64_t>::max()));
}

// The end is never put before the start. If closeAt lies before in, the range becomes zero length,
// and the saved views leave such a range out.
void CloseRange(Core::PersistedOutputMarkRangeRow& range, std::uint64_t closeAt) noexcept
{
    range.outTimestampNs = std::max(range.inTimestampNs, MediaTime(closeAt));
}

} // namespace

// An empty collection id passes without a check, even with no domain at all. Otherwise the
// collection must be the active one and the layout must belong to it; a layout of an inactive
// collection is refused.
bool OutputMarkingCoordinator::IsActiveMarkingLayout(const Core::DomainSnapshot* domain, const std::wstring& layoutId,
                                                     const std::wstring& collectionId)
{
    if (collectionId.empty())
    {
        return true;
    }
    if (domain == nullptr)
    {
        return false;
    }
    const auto collection = std::find_if(domain->collections.begin(), domain->collections.end(),
                                         [&](const auto& c) { return c.is_active && c.id == collectionId; });
    if (collection == domain->collections.end())
    {
        return false;
    }
    return std::any_of(domain->layouts.begin(), domain->layouts.end(),
                       [&](const auto& layout)
                       { return layout.id == layoutId && layout.collection_id == collectionId; });
}

CoreResult OutputMarkingCoordinator::Synchronize(std::vector<OutputSessionSnapshot> snapshots,
                                                 ActivitiesBySession activities)
{
    return RunOnWorker([this, snapshots = std::move(snapshots), activities = std::move(activities)]
                       { return SynchronizeLocked(snapshots, activities); },
                       false);
}

CoreResult OutputMarkingCoordinator::ToggleManual(std::wstring layoutId, std::wstring collectionId)
{
    return RunOnWorker([this, layoutId = std::move(layoutId), collectionId = std::move(collectionId)]
                       { return ToggleManualLocked(layoutId, collectionId); },
                       true);
}

// Tells whether a session config of the layout allows manual marks. With liveOnly the session must
// also be in sessions_, that is, have an artifact being written.
bool OutputMarkingCoordinator::ManualConfigured(const std::wstring& layoutId, bool liveOnly) const
{
    for (const auto& [sessionId, config] : configs_)
    {
        if (config.layoutId == layoutId && config.manualEnabled && (!liveOnly || sessions_.contains(sessionId)))
        {
            return true;
        }
    }
    return false;
}

// Brings the live sessions in line with the given snapshots: starts, updates and finalizes them,
// and opens or closes their ranges. A failure in one session does not stop the others; the first
// error is returned at the end.
CoreResult OutputMarkingCoordinator::SynchronizeLocked(const std::vector<OutputSessionSnapshot>& snapshots,
                                                       const ActivitiesBySession& activities)
{
    if (coreSession_ == nullptr)
    {
        return Core::CoreOk();
    }
    CoreResult first;
    const auto remember = [&first](CoreResult result)
    {
        if (result.Failed() && first.Succeeded())
        {
            first = std::move(result);
        }
    };
    // Sessions whose media can be marked in this pass. The sweep after the loop finalizes each
    // live session not in here, whether it stopped or its snapshot is missing.
    std::set<std::wstring> seen;
    for (const OutputSessionSnapshot& snapshot : snapshots)
    {
        const auto configured = configs_.find(snapshot.sessionId);
        if (configured == configs_.end())
        {
            continue;
        }
        const OutputMarkingSessionConfig& config = configured->second;
        const MarkedMedia media = MediaOf(config, snapshot);
        auto live = sessions_.find(snapshot.sessionId);
        if (!media.marked)
        {
            if (live != sessions_.end())
            {
                // The last length is taken over before the session is finalized in the sweep
                // below, because that length is where its open ranges end.
                live->second.recordedNanoseconds = std::max(live->second.recordedNanoseconds, media.recorded);
            }
            continue;
        }
        seen.insert(snapshot.sessionId);
        if (config.family == PersistedOutputMarkFamily::Broadcasting && live != sessions_.end() &&
            live->second.artifact.mediaPath != media.path)
        {
            // The backup recording moved on to a new file: its marks start a new artifact.
            remember(FinalizeSessionLocked(live->second));
            sessions_.erase(live);
            live = sessions_.end();
        }
        // Reached for a session's first marked pass and again after a change of backup file, which
        // therefore gets its own artifact and sidecars.
        if (live == sessions_.end())
        {
            const CoreResult started = StartSessionLocked(config, media.recorded, media.path);
            if (started.Failed())
            {
                remember(started);
                continue;
            }
            live = sessions_.find(snapshot.sessionId);
            if (live == sessions_.end())
            {
                continue;
            }
        }
        SessionRuntime& session = live->second;
        // The length only grows. A snapshot reporting less than before, say 9 s after 10 s, leaves
        // it at 10 s, so ranges do not end before times already used.
        session.recordedNanoseconds = std::max(session.recordedNanoseconds, media.recorded);
        // A layout's manual mark also covers sessions that start while it is on. Where the manual
        // range is already open, OpenRangeLocked leaves it alone, so calling it in each pass is
        // fine.
        if (config.manualEnabled && manualLayouts_.contains(config.layoutId))
        {
            remember(OpenRangeLocked(config, session, kManualKey, PersistedOutputMarkCategory::Manual, {}, {}));
        }
        const auto found = activities.find(snapshot.sessionId);
        // No entry for the session is passed as null and treated like an empty list: its active
        // automatic ranges are asked to close.
        remember(SynchronizeActivitiesLocked(config, session, found != activities.end() ? &found->second : nullptr));
    }
    for (auto live = sessions_.begin(); live != sessions_.end();)
    {
        if (seen.contains(live->first))
        {
            ++live;
            continue;
        }
        remember(FinalizeSessionLocked(live->second));
        live = sessions_.erase(live);
    }
    // The manual mark is dropped once no live session of the layout can carry it. Otherwise it
    // would switch itself on in the next recording of that layout.
    std::erase_if(manualLayouts_, [this](const std::wstring& layoutId) { return !ManualConfigured(layoutId, true); });
    return first;
}

// Creates the artifact for a media file and makes the session live. Only the row is stored here;
// the sidecars are first written when a range is opened or the session is finalized.
CoreResult OutputMarkingCoordinator::StartSessionLocked(const OutputMarkingSessionConfig& config,
                                                        std::uint64_t recorded, const std::wstring& mediaPath)
{
    if (mediaPath.empty())
    {
        return Core::CoreOk();
    }
    SessionRuntime session;
    Core::PersistedOutputMarkArtifactRow& artifact = session.artifact;
    if (!Core::Platform::TryCreateRandomIdentifier(L"mark", artifact.artifactId))
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.36431939bfba49f0");
    }
    artifact.collectionId = config.collectionId;
    artifact.layoutId = config.layoutId;
    artifact.layoutName = config.layoutName;
    artifact.profileId = config.profileId;
    artifact.profileName = config.profileName;
    artifact.family = config.family;
    artifact.mediaPath = mediaPath;
    artifact.manualSidecarPath = SidecarPath(mediaPath, kManualSidecarSuffix);
    artifact.autoSidecarPath = SidecarPath(mediaPath, kAutoSidecarSuffix);
    artifact.startedUnixMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    artifact.completed = false;
    // Marking may begin in the middle of a file, so the length starts at what is already written
    // and the first range gets its place on the file's own timeline.
    session.recordedNanoseconds = recorded;
    // The row is saved before the session enters sessions_. If saving fails, nothing is live and
    // the next pass tries again with a new id.
    const CoreResult saved = coreSession_->SaveOutputMarkArtifact(artifact);
    if (saved.Failed())
    {
        return saved;
    }
    sessions_.insert_or_assign(config.sessionId, std::move(session));
    return Core::CoreOk();
}

// Makes sure a range is open under the key. A range already active is left as it is, one still
// within its end buffer is resumed, and otherwise a new row is appended and stored.
CoreResult OutputMarkingCoordinator::OpenRangeLocked(const OutputMarkingSessionConfig& config, SessionRuntime& session,
                                                     const std::wstring& key, PersistedOutputMarkCategory category,
                                                     const std::wstring& sourceId, const std::wstring& sourceName)
{
    const auto existing = session.openRanges.find(key);
    if (existing != session.openRanges.end())
    {
        RangeRuntime& range = existing->second;
        // With a close asked for at 10 s and an end buffer of 2000 ms, closeAt is 12 s. An
        // activity back at 11 s continues the same range, while at 13 s the old range ends at 12 s
        // and a new one begins.
        if (range.closeRequested && session.recordedNanoseconds <= range.closeAtNanoseconds)
        {
            // Back within its end buffer: the same range goes on.
            range.active = true;
            range.closeRequested = false;
            return Core::CoreOk();
        }
        if (range.closeRequested)
        {
            CloseRange(session.artifact.ranges[range.rangeIndex], range.closeAtNanoseconds);
        }
        else if (range.active)
        {
            return Core::CoreOk();
        }
        session.openRanges.erase(existing);
    }
    Core::PersistedOutputMarkRangeRow row;
    if (!Core::Platform::TryCreateRandomIdentifier(L"range", row.rangeId))
    {
        return Failure(CoreErrorCode::StorageFailed, L"native.7520e930dd586fa7");
    }
    const std::uint64_t buffer = static_cast<std::uint64_t>(config.beginningBufferMs) * kNanosecondsPerMillisecond;
    row.category = category;
    // Only automatic ranges carry the key as their occurrence id; manual ones leave it empty.
    if (category != PersistedOutputMarkCategory::Manual)
    {
        row.sourceOccurrenceId = key;
    }
    row.sourceId = sourceId;
    row.sourceName = sourceName;
    // The start is moved back by the beginning buffer but not before the file: with 5000 ms, a
    // range opened at 8 s starts at 3 s and one opened at 3 s starts at 0. The comparison comes
    // first because the unsigned subtraction would wrap.
    row.inTimestampNs = session.recordedNanoseconds < buffer ? 0 : MediaTime(session.recordedNanoseconds - buffer);
    // An end of 0 marks the range as still open until CloseRange sets it.
    row.outTimestampNs = 0;
    session.artifact.ranges.push_back(std::move(row));
    // The runtime entry refers to its row by index, which stays right while the vector grows.
    // Removing or reordering rows of a live artifact would make open ranges close the wrong row.
    session.openRanges[key] = RangeRuntime{session.artifact.ranges.size() - 1, true, false, 0};
    return PersistSessionLocked(session);
}

// Asks for a range to end after the end buffer without closing it yet; AdvancePendingRangesLocked
// does that once the media has reached closeAt. Returns null and closeAt 0 when nothing is open
// under the key.
OutputMarkingCoordinator::RangeRuntime*
OutputMarkingCoordinator::RequestRangeCloseLocked(const OutputMarkingSessionConfig& config, SessionRuntime& session,
                                                  const std::wstring& key, std::uint64_t& closeAt)
{
    const auto found = session.openRanges.find(key);
    if (found == session.openRanges.end())
    {
        closeAt = 0;
        return nullptr;
    }
    RangeRuntime& range = found->second;
    range.active = false;
    range.closeRequested = true;
    range.closeAtNanoseconds = SaturatingAdd(
        session.recordedNanoseconds, static_cast<std::uint64_t>(config.endBufferMs) * kNanosecondsPerMillisecond);
    closeAt = range.closeAtNanoseconds;
    return &range;
}

// Closes the ranges whose requested end has been reached. With force the rest of the end buffer is
// not waited for, but ranges without a close request stay open even then.
void OutputMarkingCoordinator::AdvancePendingRangesLocked(SessionRuntime& session, bool force)
{
    for (auto entry = session.openRanges.begin(); entry != session.openRanges.end();)
    {
        const RangeRuntime& range = entry->second;
        if (!range.closeRequested || (!force && session.recordedNanoseconds < range.closeAtNanoseconds))
        {
            ++entry;
            continue;
        }
        // A forced close must not reach past the media: with closeAt at 12 s and 11 s recorded,
        // the range ends at 11 s. Without force the requested end is kept, even if this pass comes
        // later.
        const std::uint64_t closeAt =
            force ? std::min(range.closeAtNanoseconds, session.recordedNanoseconds) : range.closeAtNanoseconds;
        CloseRange(session.artifact.ranges[range.rangeIndex], closeAt);
        entry = session.openRanges.erase(entry);
    }
}

// Ends each open range at the recorded length, marks the artifact completed and stores it.
// Completed is what lets LoadProfileLocked list the session from storage; the caller removes it
// from sessions_.
CoreResult OutputMarkingCoordinator::FinalizeSessionLocked(SessionRuntime& session)
{
    // Every range gets a close request first, since the forced pass below skips those without one.
    // A pending end buffer is cut off at the same point.
    for (auto& [key, range] : session.openRanges)
    {
        range.active = false;
        range.closeRequested = true;
        range.closeAtNanoseconds = session.recordedNanoseconds;
    }
    AdvancePendingRangesLocked(session, true);
    session.artifact.completed = true;
    return PersistSessionLocked(session);
}

// Opens a range for each wanted activity, asks those that have disappeared to close, then closes
// the ones whose buffer has run out. Opening comes first, so an activity returning exactly at
// closeAt still resumes its range.
CoreResult OutputMarkingCoordinator::SynchronizeActivitiesLocked(const OutputMarkingSessionConfig& config,
                                                                 SessionRuntime& session,
                                                                 const std::vector<OutputMarkingActivity>* activities)
{
    std::set<std::wstring> present;
    if (activities != nullptr)
    {
        for (const OutputMarkingActivity& activity : *activities)
        {
            // An activity whose category is switched off is treated as absent and not added to
            // present, so a range open under its key is asked to close.
            if (!activity.active || activity.key.empty() || !AutomaticCategoryEnabled(config, activity.category))
            {
                continue;
            }
            present.insert(activity.key);
            const CoreResult opened = OpenRangeLocked(config, session, activity.key, activity.category,
                                                      activity.sourceId, activity.sourceName);
            if (opened.Failed())
            {
                return opened;
            }
        }
    }
    std::vector<std::wstring> vanished;
    for (const auto& [key, range] : session.openRanges)
    {
        // Only active ranges are asked to close. One already waiting is left out, because a new
        // request in each pass would push closeAt further on and the range would never end.
        if (key != kManualKey && range.active && !present.contains(key))
        {
            vanished.push_back(key);
        }
    }
    for (const std::wstring& key : vanished)
    {
        std::uint64_t closeAt = 0;
        (void)RequestRangeCloseLocked(config, session, key, closeAt);
    }
    const std::size_t before = session.openRanges.size();
    AdvancePendingRangesLocked(session, false);
    // A close request changes nothing in the artifact, so it is stored only when a range was
    // really closed. OpenRangeLocked has already stored the ones it opened.
    return session.openRanges.size() != before ? PersistSessionLocked(session) : Core::CoreOk();
}

// Switches the manual mark of a layout for all its live sessions together. It needs at least one
// live session with manual marking and gives InvalidArgument otherwise.
CoreResult OutputMarkingCoordinator::ToggleManualLocked(const std::wstring& layoutId, const std::wstring& collectionId)
{
    if (!collectionId.empty())
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain =
            coreSession_ != nullptr ? coreSession_->AcquireDomainState() : nullptr;
        if (coreSession_ == nullptr || !IsActiveMarkingLayout(domain.get(), layoutId, collectionId))
        {
            return Failure(CoreErrorCode::NotFound, L"automation.output.marking.layoutUnavailable");
        }
    }
    if (layoutId.empty())
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.f292e3464cb1f7e4");
    }
    if (!ManualConfigured(layoutId, true))
    {
        return Failure(CoreErrorCode::InvalidArgument, L"native.3abb759f159a1942");
    }
    // Read once before the loop, so all sessions of the layout go the same way, on or off.
    const bool wasOn = manualLayouts_.contains(layoutId);
    CoreResult first;
    for (auto& [sessionId, session] : sessions_)
    {
        const auto configured = configs_.find(sessionId);
        if (configured == configs_.end() || configured->second.layoutId != layoutId ||
            !configured->second.manualEnabled)
        {
            continue;
        }
        const OutputMarkingSessionConfig& config = configured->second;
        CoreResult result;
        if (!wasOn)
        {
            result = OpenRangeLocked(config, session, kManualKey, PersistedOutputMarkCategory::Manual, {}, {});
        }
        else
        {
            std::uint64_t closeAt = 0;
            (void)RequestRangeCloseLocked(config, session, kManualKey, closeAt);
            // With an end buffer of 0 closeAt equals the recorded length and the range closes
            // right here. With a longer one it stays pending until a later pass of
            // SynchronizeLocked.
            AdvancePendingRangesLocked(session, false);
            result = PersistSessionLocked(session);
        }
        if (result.Failed() && first.Succeeded())
        {
            first = std::move(result);
        }
    }
    // The switch is flipped even if a session reported an error. When turned on, a session without
    // an open manual range gets one at the next pass.
    if (wasOn)
    {
        manualLayouts_.erase(layoutId);
    }
    else
    {
        manualLayouts_.insert(layoutId);
    }
    return first;
}

// Stores the whole artifact, open ranges included: first the row, then the manual and the
// automatic sidecar. It stops at the first failure, so an error can leave the row newer than the
// sidecars until the next successful call.
CoreResult OutputMarkingCoordinator::PersistSessionLocked(SessionRuntime& session)
{
    if (coreSession_ == nullptr)
    {
        return Failure(CoreErrorCode::NotOpen, L"native.OutputMarkingCoordinator.e63a10c2df5d");
    }
    const CoreResult saved = coreSession_->SaveOutputMarkArtifact(session.artifact);
    if (saved.Failed())
    {
        return saved;
    }
    const CoreResult manual = WriteSidecar(session.artifact, true);
    if (manual.Failed())
    {
        return manual;
    }
    return WriteSidecar(session.artifact, false);
}

} // namespace Orvex::Native::Output
