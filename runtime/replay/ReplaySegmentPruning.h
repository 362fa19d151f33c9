#pragma once

// Keeping a replay recording within its limits: the oldest group of closed segments
// (the files the inputs started together) goes when it is older than the retention
// time, when an instant replay is over its byte budget, or when free space is low and
// cleanup is allowed. Files are first renamed aside, so that a refused release check
// or a failed rename puts everything back; only then are they deleted.

#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplaySessionReload.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

// True when the open recordings have reached the media file duration and must
// continue in new files. `firstStartTime` is the start of the first open recording.
bool ReplayRecordingShouldRotate(std::uint32_t recorderState, bool recordingsOpen, std::int64_t firstStartTime,
                                 std::int64_t latestCapturedTime, std::uint32_t mediaFileDurationSeconds);

enum class ReplayPruneDecision : std::uint32_t
{
    Nothing = 0,
    Fail = 1,
    RemoveGroup = 2,
};

struct ReplayPrunePlan
{
    ReplayPruneDecision decision = ReplayPruneDecision::Nothing;
    ReplayResult failure;
    std::vector<ReplayBufferSegmentSnapshot> group;
};

// What one pass would do. `liveBytes` are the current sizes of the open recordings;
// `storageIsLow` answers the free-space question (the error as a system error number).
ReplayPrunePlan PlanReplayPrunePass(const ReplayBufferConfig& config, const ReplayRecordedSegments& segments,
                                    std::uint64_t liveBytes, bool recordingsOpen,
                                    const std::function<bool(unsigned& errorCode)>& storageIsLow);

struct ReplayQuarantinedPath
{
    std::filesystem::path original;
    std::filesystem::path quarantined;
};

struct ReplayQuarantineResult
{
    ReplayResult result;
    std::vector<ReplayQuarantinedPath> files;
};

// Renames the media and index files of every segment of the group to their names
// followed by `suffix`; on failure every file already renamed is put back.
ReplayQuarantineResult QuarantineReplaySegmentGroup(const std::vector<ReplayBufferSegmentSnapshot>& group,
                                                    std::wstring_view suffix);

// Puts quarantined files back, last first; errors are ignored.
void RestoreQuarantinedReplayFiles(const std::vector<ReplayQuarantinedPath>& files) noexcept;

// Deletes the files; those that cannot be deleted are appended to `pending`.
ReplayResult DeleteQuarantinedReplayFiles(const std::vector<std::filesystem::path>& files,
                                          std::vector<std::filesystem::path>& pending);

// The quarantined files found directly in the folders (names ending in ".prune-"
// and digits).
std::vector<std::filesystem::path> FindQuarantinedReplayFiles(const std::vector<std::filesystem::path>& folders);

// What pruning needs of the session that owns the segments. Every `...Locked`
// callable is called with `mutex` held, the others without it.
struct ReplayPruneHost
{
    std::mutex* mutex = nullptr;
    ReplayRecordedSegments* segments = nullptr;
    const ReplayBufferConfig* config = nullptr;
    std::function<bool()> stoppedLocked;
    std::function<std::uint64_t()> liveBytesLocked;
    std::function<bool()> recordingsOpenLocked;
    // Called with `mutex` held.
    std::function<bool(unsigned& errorCode)> storageIsLow;
    // Stores the failure, fails the recording and asks the recorder to stop.
    std::function<void(ReplayResult)> failLocked;
    std::function<void(ReplayResult)> setFailure;
    // Keeps the failure without stopping the recording.
    std::function<void(ReplayResult)> setLastFailureLocked;
    std::function<void()> persistManifestLocked;
    std::function<std::wstring()> quarantineSuffix;
};

// Runs passes until one removes nothing or fails; true when a group was removed.
bool PruneReplaySegments(ReplayPruneHost& host);

} // namespace Orvex::Native::Replay
