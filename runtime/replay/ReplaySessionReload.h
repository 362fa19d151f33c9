#pragma once

// Taking up the recording a session folder already holds: the manifest must belong to
// the same session, format and input storage; the last segment of every input of a
// recording that never stopped cleanly is repaired with ffmpeg; then the closed
// segments are rebuilt from the media files and their index files, so that new
// recordings continue the same timeline.

#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayRepairedSegmentIndex.h"
#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <vector>

namespace Orvex::Native::Replay
{

// The closed segments of a session and the counters kept beside them.
struct ReplayRecordedSegments
{
    std::deque<ReplayBufferSegmentSnapshot> closedSegments;
    std::uint64_t closedSegmentBytes = 0;
    std::uint64_t capturedVideoFrames = 0;
    std::uint64_t capturedAudioBlocks = 0;
    std::uint64_t carriedDroppedFrames = 0;
    std::uint64_t carriedDroppedAudioBlocks = 0;
    std::int64_t earliestCapturedTime = 0;
    std::int64_t latestCapturedTime = 0;
    // Quarantined files of pruned segments that could not be deleted yet; every
    // later pruning pass tries again.
    std::vector<std::filesystem::path> pendingQuarantinedFiles;
};

// Where the repair of an interrupted recording finds ffmpeg.
struct ReplayRecoveryRuntime
{
    // No output system: nothing can repair.
    bool available = false;
    bool ffmpegAvailable = false;
    std::filesystem::path ffmpegFolder;
    // The video frames a repaired file holds; empty counts its packets with the FFmpeg
    // libraries of `ffmpegFolder`.
    std::function<ReplayMediaVideoPacketCount(const std::filesystem::path& mediaPath)> countHeldVideoFrames;
};

// Rebuilds `segments` from the manifest at `manifestPath`. The first failure is
// returned and leaves `segments` as far as it was rebuilt. Quarantined files that an
// earlier run left in the session's folders are deleted, or kept pending for the
// next pruning pass.
ReplayResult LoadExistingReplaySession(const ReplayBufferConfig& config, const std::filesystem::path& manifestPath,
                                       const ReplayRecoveryRuntime& recovery, ReplayRecordedSegments& segments);

} // namespace Orvex::Native::Replay
