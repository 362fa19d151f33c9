/*
 * Rebuilds the list of closed segments of an existing recording so that a session can continue it.
 * LoadExistingReplaySession first compares the manifest with the configuration, then repairs the
 * newest segments if the recording was not stopped properly, and only then reads each segment back
 * from its files. Sizes, counts and end times come from the media and its indexes and not from the
 * manifest, so repair has to precede reload. At the end, files that earlier pruning left renamed
 * aside are deleted or queued for another try.
 */
#include "runtime/replay/ReplaySessionReload.h"

#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplayInterruptedRecordingRepair.h"
#include "runtime/replay/ReplayRepairedSegmentIndex.h"
#include "runtime/replay/ReplaySegmentPruning.h"
#include "runtime/replay/ReplaySidecarIndex.h"

#include "runtime/graphics/GraphicsContracts.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

ReplayResult Refused(ReplayErrorCode code, std::wstring_view key)
{
    return MakeLocalizedReplayResult(code, key);
}

// Each configured input needs a stored input with the same slot and the same folder. Stored inputs
// that the configuration does not name are not looked at.
bool InputStorageMatches(const ReplayBufferConfig& config, const ReplayBufferManifest& manifest)
{
    for (const ReplayCaptureInputSlot& input : config.inputs)
    {
        const auto stored = std::find_if(manifest.settings.inputs.begin(), manifest.settings.inputs.end(),
                                         [&](const ReplaySessionInputSetting& s) { return s.slot == input.slot; });
        if (stored == manifest.settings.inputs.end())
        {
            return false;
        }
        if (input.storageFolder.empty() && stored->storageFolder.empty())
        {
            continue;
        }
        // Two folders that each lie within the other are the same place, so differently written
        // paths can match where a plain text comparison would fail.
        if (!IsReplayPathWithin(input.storageFolder, stored->storageFolder) ||
            !IsReplayPathWithin(stored->storageFolder, input.storageFolder))
        {
            return false;
        }
    }
    return true;
}

// The newest segment of every single-input recording is the one a crash cut short.
// Its index named frames the killed encoder never wrote, so it is cut back to the
// frames the repaired file holds.
ReplayResult RepairInterruptedSegments(const ReplayBufferManifest& manifest, const ReplayRecoveryRuntime& recovery,
                                       std::int64_t frameInterval)
{
    // Both conditions are tested before the first file is changed, so a refusal here leaves the
    // recording as it was.
    if (!recovery.available)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.ReplayBufferSession.38cc6086c1b8");
    }
    if (!recovery.ffmpegAvailable || recovery.ffmpegFolder.empty())
    {
        return Refused(ReplayErrorCode::Unsupported, L"native.ReplayBufferSession.59da84f3f2db");
    }
    std::map<std::uint32_t, const ReplayBufferSegmentSnapshot*> newest;
    for (const ReplayBufferSegmentSnapshot& segment : manifest.segments)
    {
        // Segments with several inputs, or with slot 0, are not candidates for repair and go to
        // the reload as they are.
        if (segment.inputSlots.size() != 1 || segment.inputSlots.front() == 0)
        {
            continue;
        }
        // A slot seen for the first time gets a null pointer from the map. The pointers lead into
        // `manifest.segments`, which must not change while they are in use.
        const ReplayBufferSegmentSnapshot*& kept = newest[segment.inputSlots.front()];
        // For starts of 100, 300 and 200 in one slot, the segment at 300 is kept. On an equal
        // start the first one stays.
        if (kept == nullptr || segment.startTime > kept->startTime)
        {
            kept = &segment;
        }
    }
    for (const auto& [slot, segment] : newest)
    {
        // The order matters: the frame count is taken from the repaired file, and the indexes are
        // cut to that count. A failure returns at once, and repairs already made to other slots
        // remain.
        if (ReplayResult repaired = RecoverInterruptedReplayContainerFile(segment->path, recovery.ffmpegFolder);
            repaired.Failed())
        {
            return repaired;
        }
        const ReplayMediaVideoPacketCount held =
            recovery.countHeldVideoFrames ? recovery.countHeldVideoFrames(segment->path)
                                          : CountReplayMediaVideoPackets(segment->path, recovery.ffmpegFolder);
        if (held.result.Failed())
        {
            return held.result;
        }
        if (ReplayResult trimmed = TrimReplaySegmentIndexes(segment->path, held.packets, frameInterval);
            trimmed.Failed())
        {
            return trimmed;
        }
    }
    return OkReplayResult();
}

// Works on its own copy of the segment and adds to the totals only after all checks have passed,
// so a refused segment contributes nothing.
ReplayResult ReloadSegment(ReplayBufferSegmentSnapshot segment, std::int64_t frameInterval,
                           std::set<std::filesystem::path>& seen, ReplayRecordedSegments& segments)
{
    // Normalising first lets "a/./b" and "a/b" be recognised as the same file; a repeated file
    // would be counted twice in the totals.
    segment.path = segment.path.lexically_normal();
    if (segment.path.empty() || !seen.insert(segment.path).second)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.09eada6bdb790f2c");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(segment.path, error) || error)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.7b31cae8757487d3");
    }
    const std::uintmax_t size = std::filesystem::file_size(segment.path, error);
    if (error || size == 0)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.c809fc516a2f6b9f");
    }
    segment.sizeBytes = size;
    const ReplaySidecarIndexSummary video = ReadReplaySidecarIndex(ReplayVideoIndexPath(segment.path), true);
    // At least one video record is required, because the end time is derived from the last one.
    // Audio may have none, but its index must still read without failure.
    if (video.result.Failed() || video.record_count == 0)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.2583a2c127e378d2");
    }
    const ReplaySidecarIndexSummary audio = ReadReplaySidecarIndex(ReplayAudioIndexPath(segment.path), false);
    if (audio.result.Failed())
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.baf2e5f238d9add4");
    }
    segment.videoFrames = video.record_count;
    segment.audioBlocks = audio.record_count;
    // The limit is tested by subtraction, since adding first could overflow before the comparison.
    // Requiring a start of at least 1 also keeps 0 free to mean "not set" in the earliest time
    // below.
    if (segment.startTime < 1 || segment.inputSlots.empty() ||
        frameInterval > std::numeric_limits<std::int64_t>::max() - segment.startTime - video.last_offset_ns)
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.c4a09e21099ff4e0");
    }
    // The last frame lasts one interval beyond its offset: a start of 1000, a last offset of
    // 33,333,334 and an interval of 16,666,667 end at 50,001,001.
    segment.endTime = segment.startTime + frameInterval + video.last_offset_ns;

    segments.closedSegmentBytes += segment.sizeBytes;
    segments.capturedVideoFrames += segment.videoFrames;
    segments.capturedAudioBlocks += segment.audioBlocks;
    if (segments.earliestCapturedTime == 0 || segments.earliestCapturedTime > segment.startTime)
    {
        segments.earliestCapturedTime = segment.startTime;
    }
    segments.latestCapturedTime = std::max(segments.latestCapturedTime, segment.endTime);
    segments.closedSegments.push_back(std::move(segment));
    return OkReplayResult();
}

} // namespace

ReplayResult LoadExistingReplaySession(const ReplayBufferConfig& config, const std::filesystem::path& manifestPath,
                                       const ReplayRecoveryRuntime& recovery, ReplayRecordedSegments& segments)
{
    // Recordings of another kind are refused before the manifest is read.
    if (config.kind != kReplayBufferKind)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.b027e42453a0f46d");
    }
    ReplayManifestReadResult read = ReadReplayBufferManifest(manifestPath);
    if (read.result.Failed())
    {
        return read.result;
    }
    const ReplayBufferManifest& manifest = read.manifest;
    // New segments will join the old ones, so name, picture size, frame rate and audio setting
    // must agree exactly. Equal rates written differently, such as 60/1 and 120/2, are refused.
    if (manifest.sessionName != config.sessionName || manifest.width != config.width ||
        manifest.height != config.height || manifest.fpsNumerator != config.fpsNumerator ||
        manifest.fpsDenominator != config.fpsDenominator || manifest.recordAudio != config.recordAudio)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.2d0fa0dd6317795e");
    }
    if (!InputStorageMatches(config, manifest))
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.a666ad99aa1e48e5");
    }
    // About one sixtieth of a second, used when either part of the frame rate is zero and no
    // interval can be computed.
    std::int64_t frameInterval = 16'666'667;
    if (config.fpsNumerator != 0 && config.fpsDenominator != 0)
    {
        frameInterval =
            std::max<std::int64_t>(1, Graphics::FrameIntervalNanoseconds(config.fpsNumerator, config.fpsDenominator));
    }
    if (manifest.state != kReplayRecorderStopped)
    {
        if (ReplayResult repaired = RepairInterruptedSegments(manifest, recovery, frameInterval); repaired.Failed())
        {
            return repaired;
        }
    }

    // The caller's data is replaced only here, so the refusals above leave it untouched. A failure
    // from here on leaves it partly filled, and it must not be used then.
    segments = ReplayRecordedSegments{};
    segments.carriedDroppedFrames = manifest.droppedFrames;
    segments.carriedDroppedAudioBlocks = manifest.droppedAudioBlocks;
    std::set<std::filesystem::path> seen;
    for (const ReplayBufferSegmentSnapshot& segment : manifest.segments)
    {
        // One bad segment rejects the whole session; it is not skipped, which would leave a silent
        // gap in the recording.
        if (ReplayResult reloaded = ReloadSegment(segment, frameInterval, seen, segments); reloaded.Failed())
        {
            return reloaded;
        }
    }
    if (segments.closedSegments.empty())
    {
        return Refused(ReplayErrorCode::InvalidState, L"native.895e63d8d080c180");
    }
    // A run that could not delete the files it pruned left them renamed aside.
    std::vector<std::filesystem::path> folders{manifestPath.parent_path()};
    for (const ReplayBufferSegmentSnapshot& segment : segments.closedSegments)
    {
        // Segments may lie outside the manifest's folder, so each different parent folder is
        // searched, and searched once.
        if (std::find(folders.begin(), folders.end(), segment.path.parent_path()) == folders.end())
        {
            folders.push_back(segment.path.parent_path());
        }
    }
    // The outcome is deliberately not returned: a leftover that cannot be deleted does not prevent
    // loading, and PruneReplaySegments tries the queued files again.
    DeleteQuarantinedReplayFiles(FindQuarantinedReplayFiles(folders), segments.pendingQuarantinedFiles);
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
