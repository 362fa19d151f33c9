/*
 * Decides which closed replay segments must go and removes them from disk and from the session's
 * lists. PruneReplaySegments drives the work in passes: a plan is made under the host's mutex, the
 * group's files are renamed aside without it, the release check is asked, the lists and manifest
 * are updated under the mutex again, and the renamed files are deleted last. Until the lists
 * change, a refusal or failed rename can be rolled back. Files that cannot be deleted wait in
 * `pendingQuarantinedFiles` for a later call, and the folder search finds such leftovers by their
 * name.
 */
#include "runtime/replay/ReplaySegmentPruning.h"

#include "runtime/replay/ReplaySidecarIndex.h"

#include "foundation/text/Paths.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

ReplayPrunePlan Fail(ReplayErrorCode code, std::wstring_view key, std::uint32_t nativeError = 0)
{
    ReplayPrunePlan plan;
    plan.decision = ReplayPruneDecision::Fail;
    plan.failure = MakeLocalizedReplayResult(code, key, {}, nativeError);
    return plan;
}

// Accepts "clip.mkv.prune-12" but not "clip.mkv.prune-" or "clip.mkv.prune-1x". The last marker in
// the name counts, so a name that holds the marker twice is judged by its final suffix.
bool IsQuarantineName(const std::wstring& name)
{
    constexpr std::wstring_view marker = L".prune-";
    const std::size_t at = name.rfind(marker);
    // The length test is needed because `all_of` is true for an empty range, which would accept a
    // name without digits.
    if (at == std::wstring::npos || at + marker.size() == name.size())
    {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(at + marker.size()), name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

} // namespace

bool ReplayRecordingShouldRotate(std::uint32_t recorderState, bool recordingsOpen, std::int64_t firstStartTime,
                                 std::int64_t latestCapturedTime, std::uint32_t mediaFileDurationSeconds)
{
    // A start time of zero or less counts as no recorded start, so there is no length to measure.
    if (recorderState != kReplayRecorderRecording || !recordingsOpen || firstStartTime <= 0)
    {
        return false;
    }
    if (latestCapturedTime < firstStartTime)
    {
        return false;
    }
    const std::int64_t recorded = latestCapturedTime - firstStartTime;
    // The duration is widened before the multiplication; even the largest 32-bit count of seconds
    // then fits in 64 signed bits. With a 60 second limit and a start at 5 s, rotation begins once
    // the latest time reaches 65 s exactly.
    return recorded >= static_cast<std::int64_t>(mediaFileDurationSeconds) * kNanosecondsPerSecond;
}

// Changes neither the segments nor the files, so the caller can drop the plan without undoing
// anything. It looks at one group only, the one at the front of `closedSegments`, and relies on
// that list being ordered oldest first with the segments of a group next to each other.
ReplayPrunePlan PlanReplayPrunePass(const ReplayBufferConfig& config, const ReplayRecordedSegments& segments,
                                    std::uint64_t liveBytes, bool recordingsOpen,
                                    const std::function<bool(unsigned& errorCode)>& storageIsLow)
{
    const auto& closed = segments.closedSegments;
    bool spaceLow = false;
    // Without a reserve the free-space question is not asked, and `spaceLow` stays false for the
    // rest of the pass.
    if (config.lowDiskReserveBytes == 0)
    {
        if (closed.empty())
        {
            return {};
        }
    }
    else
    {
        unsigned errorCode = 0;
        spaceLow = storageIsLow(errorCode);
        // An error makes the answer unusable, so the pass fails before `spaceLow` can influence a
        // removal.
        if (errorCode != 0)
        {
            return Fail(ReplayErrorCode::StorageFailure, L"native.ReplayBufferSession.5d8df52bfe49", errorCode);
        }
        if (closed.empty())
        {
            // Low space with no closed segment is a failure, because pruning has nothing it could
            // free.
            return spaceLow ? Fail(ReplayErrorCode::StorageFailure, L"native.343700d1fa429564") : ReplayPrunePlan{};
        }
    }

    std::int64_t cutOff = 0;
    if (config.retentionSeconds != 0)
    {
        const std::int64_t kept = static_cast<std::int64_t>(config.retentionSeconds) * kNanosecondsPerSecond;
        // Zero stands for no cut-off, which is also the outcome while the recording is still
        // shorter than the retention time.
        cutOff = std::max<std::int64_t>(0, segments.latestCapturedTime - kept);
    }
    const std::int64_t groupStart = closed.front().startTime;
    std::size_t groupSize = 0;
    std::int64_t groupEnd = 0;
    // An equal start time is what makes a group: starts of 100, 100 and 160 give a group of two.
    // Removing only one of them would leave the inputs covering different stretches of time.
    while (groupSize < closed.size() && closed[groupSize].startTime == groupStart)
    {
        // The group's age is taken from its longest segment, so a short one cannot make the others
        // expire early.
        groupEnd = std::max(groupEnd, closed[groupSize].endTime);
        ++groupSize;
    }
    // With 60 s kept and the latest time at 100 s the cut-off is 40 s: a group ending at 39 s has
    // expired, one ending at exactly 40 s stays.
    const bool expired = cutOff > 0 && groupEnd > 0 && groupEnd < cutOff;
    // The sum is held at the largest value instead of wrapping, since a wrapped total would look
    // small and pass the budget test.
    const std::uint64_t used = liveBytes > std::numeric_limits<std::uint64_t>::max() - segments.closedSegmentBytes
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : liveBytes + segments.closedSegmentBytes;
    const bool overBudget = config.kind == kInstantReplayKind && used > config.maxBytes;

    // Past this block there is a reason to remove the group: age, budget, or low space with
    // cleanup allowed. The cleanup setting does not hold back the first two.
    if (!expired && !overBudget)
    {
        if (!spaceLow)
        {
            return {};
        }
        if (!config.allowStorageCleanup)
        {
            return Fail(ReplayErrorCode::StorageFailure, L"native.d9b3329e21a89745");
        }
    }
    // The last completed media is never removed while nothing newer is recording.
    if (groupSize == closed.size() && !recordingsOpen)
    {
        // Mere expiry is left for a later pass without complaint. Low space or an exceeded budget
        // is reported, because the one group that could be given up has to stay.
        return spaceLow || overBudget ? Fail(ReplayErrorCode::StorageFailure, L"native.b1e9aed64e24dd4c")
                                      : ReplayPrunePlan{};
    }
    // A recording of this kind may not lose media without asking, so a missing check stops the
    // removal before a file is touched.
    if (config.kind == kReplayBufferKind && !config.segmentReleaseCheck)
    {
        return Fail(ReplayErrorCode::InvalidState, L"native.365babd915c7f261");
    }
    ReplayPrunePlan plan;
    plan.decision = ReplayPruneDecision::RemoveGroup;
    // The segments are copied, so the plan stays valid after the mutex is released and the list
    // changes.
    plan.group.assign(closed.begin(), closed.begin() + static_cast<std::ptrdiff_t>(groupSize));
    return plan;
}

ReplayQuarantineResult QuarantineReplaySegmentGroup(const std::vector<ReplayBufferSegmentSnapshot>& group,
                                                    std::wstring_view suffix)
{
    ReplayQuarantineResult quarantine;
    std::error_code kept;
    bool failed = false;
    for (const ReplayBufferSegmentSnapshot& segment : group)
    {
        // The media goes first and its two indexes follow; the suffix is put on each whole name,
        // so the three remain distinct.
        const std::filesystem::path files[] = {segment.path, ReplayVideoIndexPath(segment.path),
                                               ReplayAudioIndexPath(segment.path)};
        for (const std::filesystem::path& file : files)
        {
            std::error_code error;
            // The link itself is examined and not its target, so a link whose target is gone still
            // counts as present and is moved.
            const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
            if (error || !std::filesystem::exists(status))
            {
                // A file that does not exist is no error, as a segment may lack an index. Another
                // error marks the group as failed, which leads to the rollback below.
                if (error && error != std::errc::no_such_file_or_directory)
                {
                    // The segment's other files are still moved aside.
                    failed = true;
                    kept = error;
                }
                continue;
            }
            const std::filesystem::path aside = Core::Paths::AppendWideSuffix(file, suffix);
            std::filesystem::rename(file, aside, error);
            if (error)
            {
                failed = true;
                kept = error;
                break;
            }
            // Only completed renames are noted, so a rollback does not touch files that never
            // moved.
            quarantine.files.push_back({file, aside});
        }
        if (failed)
        {
            break;
        }
    }
    if (failed)
    {
        // The list is emptied after the rollback, so a failed result names no file as still being
        // aside.
        RestoreQuarantinedReplayFiles(quarantine.files);
        quarantine.files.clear();
        quarantine.result = MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.19391c2d6b1c751d", {},
                                                      static_cast<std::uint32_t>(kept.value()));
        return quarantine;
    }
    quarantine.result = OkReplayResult();
    return quarantine;
}

void RestoreQuarantinedReplayFiles(const std::vector<ReplayQuarantinedPath>& files) noexcept
{
    for (auto file = files.rbegin(); file != files.rend(); ++file)
    {
        std::error_code ignored;
        // Each rename gets its own error value, and a file that cannot go back does not stop the
        // others from being restored.
        std::filesystem::rename(file->quarantined, file->original, ignored);
    }
}

ReplayResult DeleteQuarantinedReplayFiles(const std::vector<std::filesystem::path>& files,
                                          std::vector<std::filesystem::path>& pending)
{
    std::error_code last;
    for (const std::filesystem::path& file : files)
    {
        std::error_code error;
        // Removing a file that is already gone sets no error, so it counts as deleted and does not
        // return to `pending`.
        std::filesystem::remove(file, error);
        if (error)
        {
            // With several failures the last error is the one passed on, while `pending` receives
            // every file that failed.
            last = error;
            pending.push_back(file);
        }
    }
    if (last)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.d8c9149d599d65d1", {},
                                         static_cast<std::uint32_t>(last.value()));
    }
    return OkReplayResult();
}

std::vector<std::filesystem::path> FindQuarantinedReplayFiles(const std::vector<std::filesystem::path>& folders)
{
    std::vector<std::filesystem::path> found;
    for (const std::filesystem::path& folder : folders)
    {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        // A folder that cannot be opened, or fails partway through, ends its own loop only; names
        // found so far are kept and the next folder follows.
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        {
            std::error_code typeError;
            // The search for an equal path keeps a folder listed twice from yielding its files
            // twice.
            if (!entries->is_directory(typeError) && IsQuarantineName(entries->path().filename().wstring()) &&
                std::find(found.begin(), found.end(), entries->path()) == found.end())
            {
                found.push_back(entries->path());
            }
        }
    }
    return found;
}

bool PruneReplaySegments(ReplayPruneHost& host)
{
    std::unique_lock lock(*host.mutex);
    // Files an earlier pass could not delete are tried again first.
    if (!host.segments->pendingQuarantinedFiles.empty())
    {
        // The list is taken over under the mutex and deleted without it, so slow disk work does
        // not block the session.
        std::vector<std::filesystem::path> retry = std::move(host.segments->pendingQuarantinedFiles);
        host.segments->pendingQuarantinedFiles.clear();
        lock.unlock();
        std::vector<std::filesystem::path> stillPending;
        DeleteQuarantinedReplayFiles(retry, stillPending);
        lock.lock();
        auto& pending = host.segments->pendingQuarantinedFiles;
        // The leftovers are appended and not assigned, because other files may have been added
        // while the mutex was free.
        pending.insert(pending.end(), stillPending.begin(), stillPending.end());
    }
    lock.unlock();

    bool removed = false;
    for (;;)
    {
        lock.lock();
        // Asked again on each pass, since the session may have stopped while the mutex was free
        // for the file work.
        if (host.stoppedLocked())
        {
            return removed;
        }
        ReplayPrunePlan plan = PlanReplayPrunePass(*host.config, *host.segments, host.liveBytesLocked(),
                                                   host.recordingsOpenLocked(), host.storageIsLow);
        if (plan.decision == ReplayPruneDecision::Fail)
        {
            host.failLocked(std::move(plan.failure));
            return removed;
        }
        if (plan.decision == ReplayPruneDecision::Nothing)
        {
            return removed;
        }
        // Copied while the mutex is held, so that the check can run after the unlock without
        // reading the shared configuration.
        const ReplaySegmentReleaseCheck check = host.config->segmentReleaseCheck;
        lock.unlock();

        ReplayQuarantineResult quarantine = QuarantineReplaySegmentGroup(plan.group, host.quarantineSuffix());
        if (quarantine.result.Failed())
        {
            host.setFailure(std::move(quarantine.result));
            return removed;
        }
        if (check)
        {
            std::vector<std::filesystem::path> media;
            media.reserve(plan.group.size());
            for (const ReplayBufferSegmentSnapshot& segment : plan.group)
            {
                media.push_back(segment.path);
            }
            // The check receives the original media paths although the files carry their
            // quarantine names at this moment. If it refuses, they get their old names back and
            // the lists have not been changed yet.
            if (ReplayResult released = check(media); released.Failed())
            {
                RestoreQuarantinedReplayFiles(quarantine.files);
                host.setFailure(std::move(released));
                return removed;
            }
        }

        lock.lock();
        auto& closed = host.segments->closedSegments;
        for (const ReplayBufferSegmentSnapshot& segment : plan.group)
        {
            // Segments are looked up again by path, because positions from the plan may have
            // shifted while the mutex was free. One that has already gone is skipped and its bytes
            // are not subtracted twice.
            const auto found =
                std::find_if(closed.begin(), closed.end(),
                             [&](const ReplayBufferSegmentSnapshot& s) { return s.path == segment.path; });
            if (found != closed.end())
            {
                // The subtraction stops at zero: taking 120 bytes from a total of 100 leaves 0,
                // where an unsigned value would wrap to a huge one and exceed the budget.
                host.segments->closedSegmentBytes -= std::min(host.segments->closedSegmentBytes, found->sizeBytes);
                closed.erase(found);
            }
        }
        // The manifest is saved before the deletion. A process that dies in between leaves renamed
        // files behind, which LoadExistingReplaySession can find.
        host.persistManifestLocked();
        lock.unlock();
        // Set before the deletion, so the group counts as removed even when some of its files stay
        // pending.
        removed = true;

        std::vector<std::filesystem::path> aside;
        aside.reserve(quarantine.files.size());
        for (const ReplayQuarantinedPath& file : quarantine.files)
        {
            aside.push_back(file.quarantined);
        }
        std::vector<std::filesystem::path> pending;
        if (ReplayResult deleted = DeleteQuarantinedReplayFiles(aside, pending); deleted.Failed())
        {
            lock.lock();
            // A failed deletion does not end the loop: the segments have left the lists, and the
            // next pass judges the group that is now in front.
            host.setLastFailureLocked(std::move(deleted));
            auto& kept = host.segments->pendingQuarantinedFiles;
            kept.insert(kept.end(), pending.begin(), pending.end());
            lock.unlock();
        }
    }
}

} // namespace Orvex::Native::Replay
