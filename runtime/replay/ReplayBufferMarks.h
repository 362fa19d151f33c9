#pragma once

// What a running replay buffer tells about itself and how an operator's mark finds
// its time and inputs: the segment list (closed files, then the files the inputs
// write now), the buffer snapshot with its remaining budget, the event input
// selection, the mark time at the live edge or the review position, and the input
// slots an event covers.

#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayEventMarking.h"
#include "runtime/replay/ReplaySessionReload.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

// One input recording as its current file stands.
struct ReplayLiveRecording
{
    std::uint32_t slot = 0;
    std::filesystem::path mediaPath;
    std::int64_t startTime = 0;
    std::int64_t frameInterval = 0;
    std::uint64_t videoFrames = 0;
    std::uint64_t audioBlocks = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t droppedAudioBlocks = 0;
};

struct ReplayBufferSnapshot
{
    std::uint32_t kind = 0;
    std::uint32_t state = 0;
    std::wstring bufferId;
    std::filesystem::path sessionFolder;
    std::filesystem::path currentMediaPath;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
    bool includeAudio = false;
    std::uint64_t maxBytes = 0;
    std::uint64_t estimatedBytesPerSecond = 0;
    std::uint64_t availableBytes = 0;
    bool availableBytesKnown = false;
    std::uint64_t remainingSeconds = 0;
    std::uint32_t retentionSeconds = 0;
    std::uint32_t mediaFileDurationSeconds = 0;
    std::uint64_t segmentCount = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t segmentVideoFrames = 0;
    std::uint64_t segmentAudioBlocks = 0;
    // Counted since the start or reload.
    std::uint64_t capturedVideoFrames = 0;
    std::uint64_t capturedAudioBlocks = 0;
    std::uint64_t droppedFrames = 0;
    std::uint64_t droppedAudioBlocks = 0;
    std::int64_t earliestCapturedTime = 0;
    std::int64_t latestCapturedTime = 0;
    ReplayResult lastFailure;
    std::vector<ReplayBufferSegmentSnapshot> segments;
};

// The closed segments oldest first, then one entry per live recording in recording
// order: its current file with the size on disk (0 when it cannot be read), its start,
// its end after the frames written so far, and its own slot.
std::vector<ReplayBufferSegmentSnapshot> CurrentReplaySegments(const std::deque<ReplayBufferSegmentSnapshot>& closed,
                                                               const std::vector<ReplayLiveRecording>& live);

// The buffer as replay control shows it. The remaining time is the budget left
// (never below 0), lowered to the free space of the storage folders when that could
// be measured, over the storage estimate.
ReplayBufferSnapshot BuildReplayBufferSnapshot(const ReplayBufferConfig& config, std::uint32_t state,
                                               const std::filesystem::path& sessionFolder,
                                               const ReplayRecordedSegments& recorded,
                                               const std::vector<ReplayLiveRecording>& live,
                                               const ReplayResult& lastFailure);

// Adds the slot to the event input selection, or removes it unless it is the last
// one selected; a slot that is not an available event input is refused.
ReplayResult ToggleReplayEventInput(const std::vector<std::uint32_t>& available, std::vector<std::uint32_t>& selection,
                                    std::uint32_t slot);

// Keeps only available slots, each once, in selection order; an empty result selects
// the first available slot.
void NormalizeReplayEventInputSelection(const std::vector<std::uint32_t>& available,
                                        std::vector<std::uint32_t>& selection);

// Where a mark lands: the live edge follows the recording, the review position is
// where the operator is parked.
struct ReplayMarkPosition
{
    // 1 live, 2 review.
    std::uint32_t liveMode = 2;
    std::int64_t reviewPosition = 0;
    std::int64_t earliestCapturedTime = 0;
    std::int64_t latestCapturedTime = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
};

// The mark time of `source` (1 automatic, 2 live edge, 3 review position, 4 live edge
// and park review there). The live edge is one frame before the latest captured time,
// never before the earliest. Source 4 parks the position even when the time is then
// refused; `parked` tells that it did.
ReplayResult ResolveReplayMarkTimestamp(ReplayMarkPosition& position, std::uint32_t source, std::int64_t& time,
                                        bool& parked);

// The slots an event covers: every configured slot for an empty request, else the
// requested slots ascending and once each, all of them configured; without configured
// inputs only the program input (slot 0) can be asked for.
ReplayResult NormalizeReplayEventInputSlots(const std::vector<ReplayCaptureInputSlot>& configured,
                                            std::vector<std::uint32_t>& slots);

} // namespace Orvex::Native::Replay
