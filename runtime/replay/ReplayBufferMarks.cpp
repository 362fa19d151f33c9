/*
 * Turns the recorder's closed segments and live recordings into one segment list, sums that list
 * into a status snapshot, and works out the time and input slots of an event mark. The functions
 * keep no state of their own: callers pass in the recordings, selections and mark position, and
 * some of these are changed in place. The snapshot is built on the segment list, so its totals
 * include the files still being written. The selection, timestamp and slot functions are
 * independent of each other and report refusals through a ReplayResult.
 */
#include "runtime/replay/ReplayBufferMarks.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace Orvex::Native::Replay
{

std::vector<ReplayBufferSegmentSnapshot> CurrentReplaySegments(const std::deque<ReplayBufferSegmentSnapshot>& closed,
                                                               const std::vector<ReplayLiveRecording>& live)
{
    std::vector<ReplayBufferSegmentSnapshot> segments;
    segments.reserve(closed.size() + live.size());
    segments.insert(segments.end(), closed.begin(), closed.end());
    for (const ReplayLiveRecording& recording : live)
    {
        ReplayBufferSegmentSnapshot segment;
        segment.path = recording.mediaPath;
        // The error_code overloads keep a file that vanishes or cannot be read from throwing here;
        // such a recording still gets its entry.
        std::error_code error;
        if (!recording.mediaPath.empty() && std::filesystem::is_regular_file(recording.mediaPath, error))
        {
            const std::uintmax_t size = std::filesystem::file_size(recording.mediaPath, error);
            // On failure file_size returns the largest uintmax_t value, which would wrecks the
            // byte totals if it were stored.
            segment.sizeBytes = error ? 0 : size;
        }
        segment.startTime = recording.startTime;
        // The end is derived from the frame count, not from the file: with an interval of
        // 20,000,000 and 150 frames it lies 3,000,000,000 after the start.
        segment.endTime =
            recording.startTime + recording.frameInterval * static_cast<std::int64_t>(recording.videoFrames);
        segment.videoFrames = recording.videoFrames;
        segment.audioBlocks = recording.audioBlocks;
        segment.inputSlots = {recording.slot};
        segments.push_back(std::move(segment));
    }
    return segments;
}

ReplayBufferSnapshot BuildReplayBufferSnapshot(const ReplayBufferConfig& config, std::uint32_t state,
                                               const std::filesystem::path& sessionFolder,
                                               const ReplayRecordedSegments& recorded,
                                               const std::vector<ReplayLiveRecording>& live,
                                               const ReplayResult& lastFailure)
{
    ReplayBufferSnapshot snapshot;
    snapshot.kind = config.kind;
    snapshot.state = state;
    snapshot.bufferId = config.sessionName;
    snapshot.sessionFolder = sessionFolder;
    if (!live.empty())
    {
        snapshot.currentMediaPath = live.front().mediaPath;
    }
    snapshot.width = config.width;
    snapshot.height = config.height;
    snapshot.fpsNumerator = config.fpsNumerator;
    snapshot.fpsDenominator = config.fpsDenominator;
    snapshot.includeAudio = config.recordAudio;
    snapshot.maxBytes = config.maxBytes;
    snapshot.estimatedBytesPerSecond = config.estimatedBytesPerSecond;
    snapshot.retentionSeconds = config.retentionSeconds;
    snapshot.mediaFileDurationSeconds = config.mediaFileDurationSeconds;
    snapshot.segments = CurrentReplaySegments(recorded.closedSegments, live);
    snapshot.segmentCount = snapshot.segments.size();
    // These sums describe the segments listed now, while the captured counters further down come
    // straight from `recorded`, so the two need not agree.
    for (const ReplayBufferSegmentSnapshot& segment : snapshot.segments)
    {
        snapshot.totalBytes += segment.sizeBytes;
        snapshot.segmentVideoFrames += segment.videoFrames;
        snapshot.segmentAudioBlocks += segment.audioBlocks;
    }
    // The subtraction is unsigned, so a total above the budget has to be caught first or it would
    // wrap to a huge remainder.
    std::uint64_t remaining = snapshot.totalBytes > config.maxBytes ? 0 : config.maxBytes - snapshot.totalBytes;
    unsigned error = 0;
    std::uint64_t available = 0;
    // Called only for the free space it measures; its return value is ignored. With an error the
    // budget alone decides and availableBytesKnown is not set.
    ReplayStorageIsLow(config, 0, &available, error);
    if (error == 0)
    {
        snapshot.availableBytes = available;
        snapshot.availableBytesKnown = true;
        remaining = std::min(remaining, available);
    }
    // Whole seconds, rounded down, and 0 without an estimate. With a budget of 1,000, 400 used,
    // 300 free and 10 per second, min(600, 300) / 10 gives 30.
    snapshot.remainingSeconds = config.estimatedBytesPerSecond == 0 ? 0 : remaining / config.estimatedBytesPerSecond;
    snapshot.capturedVideoFrames = recorded.capturedVideoFrames;
    snapshot.capturedAudioBlocks = recorded.capturedAudioBlocks;
    snapshot.droppedFrames = recorded.carriedDroppedFrames;
    snapshot.droppedAudioBlocks = recorded.carriedDroppedAudioBlocks;
    // Dropped counts start from the carried values, and each live recording adds its own on top.
    for (const ReplayLiveRecording& recording : live)
    {
        snapshot.droppedFrames += recording.droppedFrames;
        snapshot.droppedAudioBlocks += recording.droppedAudioBlocks;
    }
    snapshot.earliestCapturedTime = recorded.earliestCapturedTime;
    snapshot.latestCapturedTime = recorded.latestCapturedTime;
    snapshot.lastFailure = lastFailure;
    return snapshot;
}

ReplayResult ToggleReplayEventInput(const std::vector<std::uint32_t>& available, std::vector<std::uint32_t>& selection,
                                    std::uint32_t slot)
{
    if (std::find(available.begin(), available.end(), slot) == available.end())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.d1948e6053fd3010");
    }
    const auto selected = std::find(selection.begin(), selection.end(), slot);
    // Deselecting the only selected slot falls through both branches and still returns success
    // with the selection unchanged.
    if (selected == selection.end())
    {
        selection.push_back(slot);
    }
    else if (selection.size() > 1)
    {
        // The last selected input stays selected: a mark always covers one.
        selection.erase(selected);
    }
    return OkReplayResult();
}

void NormalizeReplayEventInputSelection(const std::vector<std::uint32_t>& available,
                                        std::vector<std::uint32_t>& selection)
{
    // With slots 1, 2, 3 available, a selection of 3, 5, 3, 1 becomes 3, 1. If nothing is
    // available the selection ends up empty.
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t slot : selection)
    {
        if (std::find(available.begin(), available.end(), slot) != available.end() &&
            std::find(kept.begin(), kept.end(), slot) == kept.end())
        {
            kept.push_back(slot);
        }
    }
    if (kept.empty() && !available.empty())
    {
        kept.push_back(available.front());
    }
    selection = std::move(kept);
}

ReplayResult ResolveReplayMarkTimestamp(ReplayMarkPosition& position, std::uint32_t source, std::int64_t& time,
                                        bool& parked)
{
    parked = false;
    // Automatic is settled first, so the switch sees only concrete sources; any liveMode other
    // than 1 means the review position.
    if (source == 1)
    {
        source = position.liveMode == 1 ? 2 : 3;
    }
    // An unset frame rate gives an interval of 0, which puts the live edge exactly on the latest
    // captured time.
    const std::int64_t interval =
        position.fpsNumerator == 0 || position.fpsDenominator == 0
            ? 0
            : Graphics::FrameIntervalNanoseconds(position.fpsNumerator, position.fpsDenominator);
    // With earliest 1,000, latest 1,010 and an interval of 20, the edge is 1,000 rather than 990.
    const std::int64_t liveEdge = std::max(position.latestCapturedTime - interval, position.earliestCapturedTime);
    std::int64_t resolved = 0;
    switch (source)
    {
    case 2:
        resolved = liveEdge;
        break;
    case 3:
        resolved = position.reviewPosition;
        break;
    case 4:
        resolved = liveEdge;
        // The position is changed before the range check below, so a caller must look at `parked`
        // even when the result is a failure.
        position.reviewPosition = liveEdge;
        position.liveMode = 2;
        parked = true;
        break;
    default:
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.5421fd795d997fc3");
    }
    // With nothing captured, earliest and latest are both 0 and the edge resolves to 0, which is
    // refused here. A review position older than the earliest captured time is refused too. `time`
    // is written only on success.
    if (resolved <= 0 || resolved < position.earliestCapturedTime || resolved > position.latestCapturedTime)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.b3c7291f27ee59e5");
    }
    time = resolved;
    return OkReplayResult();
}

ReplayResult NormalizeReplayEventInputSlots(const std::vector<ReplayCaptureInputSlot>& configured,
                                            std::vector<std::uint32_t>& slots)
{
    if (configured.empty())
    {
        if (slots.empty())
        {
            return OkReplayResult();
        }
        // Repeated zeros pass and collapse to a single 0; an empty request stays empty.
        if (std::any_of(slots.begin(), slots.end(), [](std::uint32_t slot) { return slot != 0; }))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                             L"native.ReplayBufferSession.c451f96a5436");
        }
        slots = {0};
        return OkReplayResult();
    }
    if (slots.empty())
    {
        // This path keeps the configured order and does not sort.
        for (const ReplayCaptureInputSlot& input : configured)
        {
            slots.push_back(input.slot);
        }
        return OkReplayResult();
    }
    std::set<std::uint32_t> chosen;
    for (const std::uint32_t slot : slots)
    {
        // Slot 0 is refused once inputs are configured, even if one of them carried that number.
        const bool known =
            slot != 0 && std::any_of(configured.begin(), configured.end(),
                                     [&](const ReplayCaptureInputSlot& input) { return input.slot == slot; });
        if (!known)
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.f58a59a5a2d38cb4");
        }
        chosen.insert(slot);
    }
    // The set sorts and removes duplicates, so 3, 1, 3 becomes 1, 3. Assigning only after the loop
    // leaves the caller's list untouched when a slot is refused.
    slots.assign(chosen.begin(), chosen.end());
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
