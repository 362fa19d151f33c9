/*
 * Checks how a recorded session is loaded again from its manifest, media files and index files.
 * The fixture builds a configuration and a matching manifest with four segments, and Reload writes
 * the manifest to disk and loads it into segments_. Tests change the configuration, the manifest
 * or the files in between and check either the rebuilt totals or the failure. A session that was
 * stopped is read as it is, while one still marked as recording first has the newest segment of
 * each input repaired through ffmpeg.
 */
#include "runtime/replay/ReplaySessionReload.h"

#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplaySidecarIndex.h"

#include "tests/replay/StandInFfmpeg.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `records` index records, the last one at `lastOffset` × 100 ns.
void WriteIndex(const std::filesystem::path& path, std::size_t records, std::uint64_t lastOffset)
{
    // The records before the last stay zero. If an index is later cut short, its new last record
    // therefore has offset 0, which the repair test relies on.
    std::string bytes(records * kReplaySidecarRecordBytes, '\0');
    if (records > 0)
    {
        // Writes the offset into the first eight bytes of the record, lowest byte first, whatever
        // the byte order of the machine.
        for (int b = 0; b < 8; ++b)
        {
            bytes[(records - 1) * kReplaySidecarRecordBytes + static_cast<std::size_t>(b)] =
                static_cast<char>((lastOffset >> (8 * b)) & 0xff);
        }
    }
    WriteBytes(path, bytes);
}

class ReplaySessionReload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = folder_.Path() / "session";
        config_.kind = kReplayBufferKind;
        // Name, size, rate and audio must equal the manifest's values below, or the reload is
        // refused before any media is read.
        config_.sessionName = L"Final";
        config_.recordingFolder = session_;
        config_.width = 640;
        config_.height = 360;
        config_.fpsNumerator = 60;
        config_.fpsDenominator = 1;
        config_.recordAudio = true;
        ReplayCaptureInputSlot one;
        one.slot = 1;
        ReplayCaptureInputSlot two;
        two.slot = 2;
        config_.inputs = {one, two};

        manifest_.sessionFolder = session_;
        manifest_.sessionName = config_.sessionName;
        manifest_.recordingFeed.kind = 1;
        manifest_.width = 640;
        manifest_.height = 360;
        manifest_.fpsNumerator = 60;
        manifest_.fpsDenominator = 1;
        manifest_.recordAudio = true;
        manifest_.maxBytes = 1ull << 30;
        manifest_.mediaFileDurationSeconds = 2;
        manifest_.state = kReplayRecorderStopped;
        // Drop counts cannot be worked out from the files, so they are carried over from the
        // manifest.
        manifest_.droppedFrames = 4;
        manifest_.droppedAudioBlocks = 6;
        manifest_.settings.inputs = {ReplaySessionInputSetting{1, L"scene-a", L"", {}},
                                     ReplaySessionInputSetting{2, L"scene-b", L"", {}}};
        // Two groups of two inputs, started together at 16,666,667 and at 2 s.
        AddSegment(1, 16'666'667, 120, 19'833'333, 3);
        // Input 2 has an audio index without records here, which has to be accepted as a segment
        // without sound.
        AddSegment(2, 16'666'667, 120, 19'833'333, 0);
        // At 60 frames a second the 60th frame starts 59/60 s in, which is 9,833,333 units of 100
        // ns.
        AddSegment(1, 2'000'000'000, 60, 9'833'333, 2);
        // One frame more than input 1, so this segment ends last and sets the latest captured
        // time.
        AddSegment(2, 2'000'000'000, 61, 10'000'000, 2);
    }

    std::filesystem::path SegmentPath(std::uint32_t slot, std::int64_t start) const
    {
        return session_ / ("input_0" + std::to_string(slot)) / ("stream-" + std::to_string(start) + ".avi");
    }

    void AddSegment(std::uint32_t slot, std::int64_t start, std::size_t frames, std::uint64_t lastOffset,
                    std::size_t audioBlocks)
    {
        ReplayBufferSegmentSnapshot segment;
        segment.path = SegmentPath(slot, start);
        // Size and end time are deliberately not those of the files, so a reload that trusted the
        // manifest for them would fail the checks.
        segment.sizeBytes = 1;
        segment.startTime = start;
        segment.endTime = start + 1;
        segment.inputSlots = {slot};
        // The length depends on the slot, 101 bytes for input 1 and 102 for input 2, so sizes read
        // from the wrong file would show.
        WriteBytes(segment.path, std::string(100 + slot, 'm'));
        WriteIndex(ReplayVideoIndexPath(segment.path), frames, lastOffset);
        WriteIndex(ReplayAudioIndexPath(segment.path), audioBlocks, 0);
        manifest_.segments.push_back(segment);
    }

    // Writes the manifest anew on each call, so a test can edit manifest_ and call again.
    // segments_ is not cleared in between, and the load has to replace what it holds.
    ReplayResult Reload(const ReplayRecoveryRuntime& recovery = {})
    {
        EXPECT_TRUE(WriteReplayBufferManifest(manifest_).Succeeded());
        return LoadExistingReplaySession(config_, session_ / "session.oxrbmanifest", recovery, segments_);
    }

    Tests::TemporaryFolder folder_;
    std::filesystem::path session_;
    ReplayBufferConfig config_;
    ReplayBufferManifest manifest_;
    ReplayRecordedSegments segments_;
};

TEST_F(ReplaySessionReload, AStoppedSessionIsRebuiltFromItsFilesAndIndexesWithoutFfmpeg)
{
    // A stale total: the expected sum of 406 holds only if the reload replaces it and does not add
    // to it.
    segments_.closedSegmentBytes = 77;
    const ReplayResult result = Reload();
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    ASSERT_EQ(segments_.closedSegments.size(), 4u);
    // Sizes come from the disk, ends from the last video record plus one frame.
    EXPECT_EQ(segments_.closedSegmentBytes, 101u + 102u + 101u + 102u);
    EXPECT_EQ(segments_.closedSegments[0].sizeBytes, 101u);
    // Start, plus one frame of 1,000,000,000 / 60 = 16,666,666 ns, plus the last offset of
    // 19,833,333 x 100 ns.
    EXPECT_EQ(segments_.closedSegments[0].endTime, std::int64_t{16'666'667} + 16'666'666 + 1'983'333'300);
    EXPECT_EQ(segments_.closedSegments[3].endTime, std::int64_t{2'000'000'000} + 16'666'666 + 1'000'000'000);
    EXPECT_EQ(segments_.closedSegments[3].videoFrames, 61u);
    // The sum of the video records of the four indexes: 120 + 120 + 60 + 61.
    EXPECT_EQ(segments_.capturedVideoFrames, 361u);
    // Audio is summed the same way: 3 + 0 + 2 + 2.
    EXPECT_EQ(segments_.capturedAudioBlocks, 7u);
    EXPECT_EQ(segments_.carriedDroppedFrames, 4u);
    EXPECT_EQ(segments_.carriedDroppedAudioBlocks, 6u);
    EXPECT_EQ(segments_.earliestCapturedTime, 16'666'667);
    // The end of the last segment: 2,000,000,000 + 16,666,666 + 1,000,000,000.
    EXPECT_EQ(segments_.latestCapturedTime, 3'016'666'666);
}

TEST_F(ReplaySessionReload, AFirstRecordAtOffsetZeroLastsOneFrame)
{
    // Only the first segment stays listed; the files of the other three remain on disk and must
    // not count.
    manifest_.segments.resize(1);
    WriteIndex(ReplayVideoIndexPath(manifest_.segments[0].path), 1, 0);
    ASSERT_TRUE(Reload().Succeeded());
    // Offset 0 adds nothing, so just the length of one frame follows the start and the segment
    // never has zero length.
    EXPECT_EQ(segments_.closedSegments[0].endTime, 16'666'667 + 16'666'666);
}

TEST_F(ReplaySessionReload, ASessionOfAnotherNameFormatOrStorageIsRefused)
{
    struct Case
    {
        const char* name;
        void (*change)(ReplayBufferConfig&);
        std::wstring key;
    };
    // Differences in name, rate or audio share one message key, and the name is compared with its
    // case: "final" is not "Final". An unknown input and an input whose folder has moved share
    // another key.
    const Case cases[] = {
        {"instant replay", [](ReplayBufferConfig& c) { c.kind = kInstantReplayKind; }, L"native.b027e42453a0f46d"},
        {"another name", [](ReplayBufferConfig& c) { c.sessionName = L"final"; }, L"native.2d0fa0dd6317795e"},
        {"another rate", [](ReplayBufferConfig& c) { c.fpsNumerator = 30; }, L"native.2d0fa0dd6317795e"},
        {"no audio", [](ReplayBufferConfig& c) { c.recordAudio = false; }, L"native.2d0fa0dd6317795e"},
        {"an input the session never had", [](ReplayBufferConfig& c) { c.inputs[1].slot = 3; },
         L"native.a666ad99aa1e48e5"},
        {"an input now on other storage", [](ReplayBufferConfig& c) { c.inputs[0].storageFolder = "/mnt/other"; },
         L"native.a666ad99aa1e48e5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayBufferConfig kept = config_;
        c.change(config_);
        EXPECT_EQ(Reload().message_key, c.key);
        // Each change is undone, so a row fails for its own reason and not because of the row
        // before.
        config_ = kept;
    }
    // A stored input that is no longer configured is not checked.
    config_.inputs.resize(1);
    // Works with input 1 alone although the manifest still lists segments of input 2.
    EXPECT_TRUE(Reload().Succeeded());
}

TEST_F(ReplaySessionReload, BrokenMediaOrIndexesFailWithWhatIsWrong)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayBufferManifest&)> damage;
        ReplayErrorCode code;
        std::wstring message;
    };
    // The repeated segment is spelled with an extra "." folder, so duplicates must be found by
    // place and not by text. Video must have at least one record, while a missing audio index is
    // refused because this session records audio. The start time of 0 is refused since it stands
    // for no time.
    const Case cases[] = {
        {"a segment listed twice",
         [](ReplayBufferManifest& m)
         {
             ReplayBufferSegmentSnapshot again = m.segments[0];
             again.path = again.path.parent_path() / "." / again.path.filename();
             m.segments.push_back(again);
         },
         ReplayErrorCode::InvalidState, L"Replay session media data is not valid."},
        {"a missing media file", [](ReplayBufferManifest& m) { std::filesystem::remove(m.segments[1].path); },
         ReplayErrorCode::StorageFailure, L"Replay session media is unavailable."},
        {"an empty media file", [](ReplayBufferManifest& m) { WriteBytes(m.segments[1].path, ""); },
         ReplayErrorCode::StorageFailure, L"Replay session media is incomplete."},
        {"a 0-byte video index",
         [](ReplayBufferManifest& m) { WriteIndex(ReplayVideoIndexPath(m.segments[2].path), 0, 0); },
         ReplayErrorCode::InvalidState, L"Replay session video index is incomplete."},
        {"a missing video index",
         [](ReplayBufferManifest& m) { std::filesystem::remove(ReplayVideoIndexPath(m.segments[2].path)); },
         ReplayErrorCode::InvalidState, L"Replay session video index is incomplete."},
        {"a 41-byte audio index",
         [](ReplayBufferManifest& m) { WriteBytes(ReplayAudioIndexPath(m.segments[2].path), std::string(41, 'x')); },
         ReplayErrorCode::InvalidState, L"Replay session audio index is incomplete."},
        {"a missing audio index",
         [](ReplayBufferManifest& m) { std::filesystem::remove(ReplayAudioIndexPath(m.segments[2].path)); },
         ReplayErrorCode::InvalidState, L"Replay session audio index is incomplete."},
        {"a segment starting at 0", [](ReplayBufferManifest& m) { m.segments[3].startTime = 0; },
         ReplayErrorCode::InvalidState, L"Replay session media timing is not valid."},
        {"no segments", [](ReplayBufferManifest& m) { m.segments.clear(); }, ReplayErrorCode::InvalidState,
         L"Replay session contains no recorded media."},
    };
    const ReplayBufferManifest good = manifest_;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manifest_ = good;
        // Damage may have been done on disk and not just in the manifest, so the media and both
        // indexes of each segment are written again before the next case.
        for (const ReplayBufferSegmentSnapshot& segment : good.segments)
        {
            WriteBytes(segment.path, std::string(100 + segment.inputSlots[0], 'm'));
            WriteIndex(ReplayVideoIndexPath(segment.path), 60, 9'833'333);
            WriteIndex(ReplayAudioIndexPath(segment.path), 2, 0);
        }
        c.damage(manifest_);
        // Reload writes the damaged manifest itself, so the damage has to be done before this
        // call.
        const ReplayResult result = Reload();
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST_F(ReplaySessionReload, AnAudioIndexThatIsAFolderOrEmptyReadsAsNoAudio)
{
    const std::filesystem::path audio = ReplayAudioIndexPath(manifest_.segments[0].path);
    // The file must be removed first, because a folder cannot be created under a name that is in
    // use.
    std::filesystem::remove(audio);
    std::filesystem::create_directory(audio);
    WriteIndex(ReplayAudioIndexPath(manifest_.segments[1].path), 0, 0);
    ASSERT_TRUE(Reload().Succeeded());
    EXPECT_EQ(segments_.closedSegments[0].audioBlocks, 0u);
    EXPECT_EQ(segments_.closedSegments[1].audioBlocks, 0u);
    // The three blocks of the first segment are lost and the second had none, which leaves 2 + 2.
    EXPECT_EQ(segments_.capturedAudioBlocks, 4u);
}

TEST_F(ReplaySessionReload, AnInterruptedSessionRepairsTheNewestSegmentOfEveryInputFirst)
{
    manifest_.state = kReplayRecorderRecording;
    // Without a recovery runtime an interrupted session is refused outright. The next calls add
    // one requirement at a time, each failing differently: no ffmpeg support, then support but no
    // folder to find the program in.
    EXPECT_EQ(Reload().message_key, L"native.ReplayBufferSession.38cc6086c1b8");
    ReplayRecoveryRuntime recovery;
    recovery.available = true;
    EXPECT_EQ(Reload(recovery).code, ReplayErrorCode::Unsupported);
    recovery.ffmpegAvailable = true;
    EXPECT_EQ(Reload(recovery).message_key, L"native.ReplayBufferSession.59da84f3f2db");

    recovery.ffmpegFolder = Tests::StandInFfmpegProgram::Folder();
    // The killed encoder took the last frames of input 1's newest segment with it;
    // input 2's file holds every frame its index names.
    std::vector<std::filesystem::path> counted;
    recovery.countHeldVideoFrames = [&](const std::filesystem::path& media)
    {
        counted.push_back(media);
        // The index of input 1 names 60 frames and its file holds 57, so the index has to be cut.
        // The 70 for input 2 is more than its 61 records, so that index must stay as it is.
        return ReplayMediaVideoPacketCount{OkReplayResult(), media == manifest_.segments[2].path ? 57u : 70u};
    };
    for (const ReplayBufferSegmentSnapshot& segment : manifest_.segments)
    {
        Tests::WriteStandInBehaviour(segment.path, "printf 'repaired %s' \"$in\" > \"$out\"");
    }
    const ReplayResult repaired = Reload(recovery);
    ASSERT_TRUE(repaired.Succeeded()) << std::string(repaired.message.begin(), repaired.message.end());
    for (const ReplayBufferSegmentSnapshot& segment : manifest_.segments)
    {
        const bool newest = segment.startTime == 2'000'000'000;
        // The arguments file beside the media shows that the program ran on it, which must be so
        // for the group at 2 s only.
        EXPECT_EQ(std::filesystem::exists(segment.path.string() + ".arguments"), newest) << segment.path;
    }
    // The size is that of the program's output, so the repaired file has taken the place of the
    // original before sizes are read.
    EXPECT_EQ(segments_.closedSegments[3].sizeBytes,
              std::string("repaired ").size() + manifest_.segments[3].path.string().size());
    // Frames are counted once per repaired file, input 1 before input 2, and not for the older
    // segments.
    EXPECT_EQ(counted, (std::vector<std::filesystem::path>{manifest_.segments[2].path, manifest_.segments[3].path}));
    // The index is cut on disk too, so a later reload finds media and index in agreement.
    EXPECT_EQ(std::filesystem::file_size(ReplayVideoIndexPath(manifest_.segments[2].path)),
              57 * kReplaySidecarRecordBytes);
    EXPECT_EQ(segments_.closedSegments[2].videoFrames, 57u);
    // Its last kept record starts the segment: the segment ends one frame after it.
    EXPECT_EQ(segments_.closedSegments[2].endTime, std::int64_t{2'000'000'000} + 16'666'666);
    EXPECT_EQ(segments_.closedSegments[3].videoFrames, 61u);
    EXPECT_EQ(segments_.closedSegments[3].endTime, std::int64_t{2'000'000'000} + 16'666'666 + 1'000'000'000);
    EXPECT_EQ(segments_.closedSegments[0].videoFrames, 120u);
    // The total follows the shortened index: 57 instead of the 60 that were first written.
    EXPECT_EQ(segments_.capturedVideoFrames, 120u + 120u + 57u + 61u);

    // A repaired file whose frames cannot be counted fails the reload with that failure.
    recovery.countHeldVideoFrames = [](const std::filesystem::path&)
    {
        return ReplayMediaVideoPacketCount{
            MakeLocalizedReplayResult(ReplayErrorCode::StorageFailure, L"native.ecf7c83f67aa8b31"), 0};
    };
    // The manifest still says recording, so this call repairs and counts again, and the failed
    // count ends it even though the repair itself succeeded.
    EXPECT_EQ(Reload(recovery).message, L"Replay session media could not be recovered.");

    // A repair that fails keeps the file and fails the reload.
    Tests::WriteStandInBehaviour(manifest_.segments[2].path, "exit 1");
    const ReplayResult failed = Reload(recovery);
    EXPECT_EQ(failed.code, ReplayErrorCode::StorageFailure);
    EXPECT_EQ(failed.message, L"Replay session media could not be recovered.");
}

TEST_F(ReplaySessionReload, QuarantinedFilesLeftBehindAreDeleted)
{
    // Carries the kind of suffix pruning gives to files it moves aside, here with a number of
    // several digits after ".prune-".
    const std::filesystem::path left = manifest_.segments[0].path.string() + ".prune-123456";
    // Lies directly in the session folder and belongs to no listed segment, so the search cannot
    // be limited to the names in the manifest.
    const std::filesystem::path indexLeft = session_ / "stream-9.avi.vdata.prune-77";
    // The part after ".prune-" is not a plain number, so this file is not taken for a leftover and
    // must survive.
    const std::filesystem::path notOurs = session_ / "notes.prune-x1";
    WriteBytes(left, "old");
    WriteBytes(indexLeft, "old");
    WriteBytes(notOurs, "keep");
    ASSERT_TRUE(Reload().Succeeded());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_FALSE(std::filesystem::exists(indexLeft));
    EXPECT_TRUE(std::filesystem::exists(notOurs));
    // Both deletions succeeded, so nothing is left for a later pruning pass to try again.
    EXPECT_TRUE(segments_.pendingQuarantinedFiles.empty());
}

} // namespace
} // namespace Orvex::Native::Replay
