/*
 * Checks when a recording must begin new files, and how pruning removes old segment groups from
 * disk and from the in-memory list. The fixture stands in for the session: its host callbacks read
 * plain fields that a test sets and record what pruning reports back. Each pruning test adds
 * groups of real files, sets the limits, runs PruneReplaySegments and then compares list, files
 * and reported failures. Segments recorded together share a start time and are removed or kept as
 * one group.
 */
#include "runtime/replay/ReplaySegmentPruning.h"

#include "runtime/replay/ReplaySidecarIndex.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

// Segment and capture times are in nanoseconds, so test values given in seconds are multiplied by
// this.
constexpr std::int64_t kSecond = 1'000'000'000;

// Creates the parent folders first, since opening the stream would fail without them, and
// truncates so that a file left by an earlier case is replaced.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(ReplayRecordingRotation, NewFilesBeginOnceTheDurationIsRecordedNotBefore)
{
    struct Case
    {
        std::uint32_t state;
        bool open;
        std::int64_t start;
        std::int64_t latest;
        bool rotate;
    };
    constexpr std::int64_t start = 16'666'667;
    // With a limit of 1200 s, rotation is due at exactly start + 1200 s and not one nanosecond
    // earlier. A start of 0 counts as nothing recorded yet, so even 1300 s does not rotate.
    // Neither does a recorder that is stopping, one with no open recording, or a latest time that
    // lies before the start.
    const Case cases[] = {
        {kReplayRecorderRecording, true, start, start + 1200 * kSecond, true},
        {kReplayRecorderRecording, true, start, start + 1200 * kSecond - 1, false},
        {kReplayRecorderRecording, true, 0, 1300 * kSecond, false},
        {kReplayRecorderRecording, false, start, start + 1300 * kSecond, false},
        {kReplayRecorderStopping, true, start, start + 1300 * kSecond, false},
        {kReplayRecorderRecording, true, start, start - 1, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReplayRecordingShouldRotate(c.state, c.open, c.start, c.latest, 1200), c.rotate)
            << c.state << " " << c.open << " " << c.start << " " << c.latest;
    }
}

// A session's pruning side over real files: every failure and persisted manifest is
// recorded, and the release check, free space and open recordings are the test's.
class ReplaySegmentPruning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config_.kind = kReplayBufferKind;
        config_.maxBytes = 1ull << 30;
        // Notes the media it is asked about before answering, so a test can see what was offered
        // even when releaseResult_ is a refusal.
        config_.segmentReleaseCheck = [this](const std::vector<std::filesystem::path>& media)
        {
            released_.insert(released_.end(), media.begin(), media.end());
            return releaseResult_;
        };
        host_.mutex = &mutex_;
        host_.segments = &segments_;
        host_.config = &config_;
        host_.stoppedLocked = [this] { return stopped_; };
        host_.liveBytesLocked = [this] { return liveBytes_; };
        host_.recordingsOpenLocked = [this] { return recordingsOpen_; };
        // The two ways to fail are kept apart: an error means that free space could not be
        // measured, the return value that it was measured and is low.
        host_.storageIsLow = [this](unsigned& error)
        {
            error = storageError_;
            return spaceLow_;
        };
        host_.failLocked = [this](ReplayResult failure)
        {
            EXPECT_FALSE(mutex_.try_lock());
            failure_ = std::move(failure);
            stopped_ = true;
        };
        // This variant is for callers that do not hold the mutex. Taking it here must succeed, and
        // it is given back at once so that pruning can lock it again.
        host_.setFailure = [this](ReplayResult failure)
        {
            EXPECT_TRUE(mutex_.try_lock());
            mutex_.unlock();
            failure_ = std::move(failure);
            stopped_ = true;
        };
        // Unlike the two failure callbacks above, this one leaves stopped_ alone: the failure is
        // remembered but the recording goes on.
        host_.setLastFailureLocked = [this](ReplayResult failure) { lastFailureOnly_ = std::move(failure); };
        host_.persistManifestLocked = [this] { ++persisted_; };
        // A fixed suffix makes the moved-aside names predictable, so the tests can look for them
        // or block them in advance.
        host_.quarantineSuffix = [] { return std::wstring(L".prune-1"); };
    }

    // One closed segment per input of a group that started at `startSeconds`.
    void AddGroup(std::int64_t startSeconds, std::int64_t endSeconds, int inputs = 2)
    {
        for (int input = 1; input <= inputs; ++input)
        {
            ReplayBufferSegmentSnapshot segment;
            segment.path = folder_.Path() / ("input_0" + std::to_string(input)) /
                           ("stream-" + std::to_string(startSeconds) + ".avi");
            // The bookkeeping size, not the five bytes written below. A group of two inputs
            // therefore counts as 20 bytes in the budget tests.
            segment.sizeBytes = 10;
            segment.startTime = startSeconds * kSecond;
            // Inputs of one group end a nanosecond apart: with an end of 85 s, input 1 ends at 85
            // s - 1 ns and input 2 at 85 s - 2 ns. The start time is what they have in common.
            segment.endTime = endSeconds * kSecond - input;
            segment.inputSlots = {static_cast<std::uint32_t>(input)};
            WriteBytes(segment.path, "media");
            WriteBytes(ReplayVideoIndexPath(segment.path), "video");
            WriteBytes(ReplayAudioIndexPath(segment.path), "audio");
            segments_.closedSegments.push_back(segment);
            segments_.closedSegmentBytes += segment.sizeBytes;
        }
        // Keeps the latest time from moving back when groups are added out of order.
        segments_.latestCapturedTime = std::max(segments_.latestCapturedTime, endSeconds * kSecond);
    }

    // True only while the media file and both its index files are under their own names, which
    // shows that nothing was deleted or left moved aside.
    static bool AllThere(const ReplayBufferSegmentSnapshot& segment)
    {
        return std::filesystem::exists(segment.path) && std::filesystem::exists(ReplayVideoIndexPath(segment.path)) &&
               std::filesystem::exists(ReplayAudioIndexPath(segment.path));
    }

    Tests::TemporaryFolder folder_;
    std::mutex mutex_;
    ReplayRecordedSegments segments_;
    ReplayBufferConfig config_;
    ReplayPruneHost host_;
    bool stopped_ = false;
    bool spaceLow_ = false;
    unsigned storageError_ = 0;
    std::uint64_t liveBytes_ = 0;
    // True by default, so the rule that protects the last media while nothing records applies just
    // in tests that clear it.
    bool recordingsOpen_ = true;
    ReplayResult releaseResult_ = OkReplayResult();
    std::vector<std::filesystem::path> released_;
    // Set by the callbacks that also stop the recording; lastFailureOnly_ holds a failure that
    // does not stop it. Tests check which of the two was filled.
    std::optional<ReplayResult> failure_;
    std::optional<ReplayResult> lastFailureOnly_;
    int persisted_ = 0;
};

TEST_F(ReplaySegmentPruning, RetentionRemovesTheGroupsThatEndedBeforeTheCutOff)
{
    // The cut-off is 100 s - 10 s = 90 s. The group that ends just under 85 s has expired, the one
    // that ends just under 95 s has not.
    config_.retentionSeconds = 10;
    AddGroup(70, 85);
    AddGroup(85, 95);
    // AddGroup left this at 95 s; the later value places the cut-off between the two group ends.
    segments_.latestCapturedTime = 100 * kSecond;
    segments_.earliestCapturedTime = 70 * kSecond;
    // Copied before the pass because pruning erases entries from the list, and the removed paths
    // are still needed for the checks below.
    const std::vector<ReplayBufferSegmentSnapshot> before(segments_.closedSegments.begin(),
                                                          segments_.closedSegments.end());

    EXPECT_TRUE(PruneReplaySegments(host_));
    EXPECT_FALSE(failure_.has_value());
    ASSERT_EQ(segments_.closedSegments.size(), 2u);
    EXPECT_EQ(segments_.closedSegments[0], before[2]);
    EXPECT_EQ(segments_.closedSegmentBytes, 20u);
    EXPECT_EQ(persisted_, 1);
    // The release check is given the media paths alone, without their index files, in list order.
    EXPECT_EQ(released_, (std::vector<std::filesystem::path>{before[0].path, before[1].path}));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(std::filesystem::exists(before[i].path));
        EXPECT_FALSE(std::filesystem::exists(before[i].path.string() + ".prune-1"));
        EXPECT_FALSE(std::filesystem::exists(ReplayVideoIndexPath(before[i].path).string() + ".prune-1"));
        EXPECT_TRUE(AllThere(before[i + 2]));
    }
    // Pruning never moves the captured span.
    EXPECT_EQ(segments_.earliestCapturedTime, 70 * kSecond);
    // With the expired group gone there is nothing more to remove, and a pass that removes no
    // group returns false.
    EXPECT_FALSE(PruneReplaySegments(host_));
}

TEST_F(ReplaySegmentPruning, AnInstantReplayOverItsBudgetDropsTheOldestGroup)
{
    config_.kind = kInstantReplayKind;
    // An instant replay prunes without a release check, whereas the replay buffer kind refuses to,
    // as the failure table in the next test shows.
    config_.segmentReleaseCheck = nullptr;
    // Chosen between the totals before and after one removal: 60 is over 45 and 40 is under it, so
    // exactly one group has to go.
    config_.maxBytes = 45;
    AddGroup(1, 3);
    AddGroup(3, 5);
    liveBytes_ = 20;
    // 40 closed + 20 live bytes: one group goes, then 20 + 20 fit.
    EXPECT_TRUE(PruneReplaySegments(host_));
    EXPECT_EQ(segments_.closedSegments.size(), 2u);
    EXPECT_EQ(segments_.closedSegments.front().startTime, 3 * kSecond);
    EXPECT_FALSE(failure_.has_value());
}

TEST_F(ReplaySegmentPruning, StorageAndSafetyFailuresStopTheRecording)
{
    struct Case
    {
        const char* name;
        bool groups;
        bool open;
        bool low;
        unsigned error;
        bool allowCleanup;
        bool check;
        std::wstring key;
    };
    // A measuring error fails the pass even though space is not reported low. With low space, each
    // of the remaining rows takes away one thing cleanup needs: closed media, the permission, an
    // open recording beside the last group, or the release check.
    const Case cases[] = {
        {"space cannot be measured", true, true, false, 28, false, true, L"native.ReplayBufferSession.5d8df52bfe49"},
        {"low space with nothing closed", false, true, true, 0, true, true, L"native.343700d1fa429564"},
        {"low space, cleanup not allowed", true, true, true, 0, false, true, L"native.d9b3329e21a89745"},
        {"low space, the last media is the only media", true, false, true, 0, true, true, L"native.b1e9aed64e24dd4c"},
        {"no release check for the replay buffer", true, true, true, 0, true, false, L"native.365babd915c7f261"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the list only. Files from the previous case stay on disk, and AddGroup overwrites
        // them under the same names.
        segments_ = {};
        if (c.groups)
        {
            AddGroup(1, 3);
        }
        // The previous case stopped the recording, so the flag and the failure must be cleared or
        // this case would start from a stopped session.
        stopped_ = false;
        failure_.reset();
        config_.lowDiskReserveBytes = 1;
        recordingsOpen_ = c.open;
        spaceLow_ = c.low;
        storageError_ = c.error;
        config_.allowStorageCleanup = c.allowCleanup;
        // Nothing puts the check back afterwards, so the case without one has to stay last in the
        // table.
        if (!c.check)
        {
            config_.segmentReleaseCheck = nullptr;
        }
        EXPECT_FALSE(PruneReplaySegments(host_));
        ASSERT_TRUE(failure_.has_value());
        EXPECT_EQ(failure_->message_key, c.key);
        // The missing release check is a fault of state, not of storage, and is the one case with
        // a different code.
        EXPECT_EQ(failure_->code, c.key == L"native.365babd915c7f261" ? ReplayErrorCode::InvalidState
                                                                      : ReplayErrorCode::StorageFailure);
        EXPECT_FALSE(failure_->message.empty());
        // A failed pass leaves the list as it was: both segments of the group, or none where none
        // were added.
        EXPECT_EQ(segments_.closedSegments.size(), c.groups ? 2u : 0u);
    }
    // Nothing low, nothing expired: the single group simply stays.
    segments_ = {};
    AddGroup(1, 3);
    failure_.reset();
    stopped_ = false;
    spaceLow_ = false;
    storageError_ = 0;
    recordingsOpen_ = false;
    // The last group is not in danger just because nothing records; without low space or expiry
    // there is no reason to touch it, and no failure is raised.
    EXPECT_FALSE(PruneReplaySegments(host_));
    EXPECT_FALSE(failure_.has_value());
}

TEST_F(ReplaySegmentPruning, LowSpaceWithCleanupAllowedRemovesOldGroupsButNeverTheLastMedia)
{
    config_.lowDiskReserveBytes = 1;
    config_.allowStorageCleanup = true;
    spaceLow_ = true;
    // With no recording open, the newest closed group is the only media left, which is what makes
    // it untouchable here.
    recordingsOpen_ = false;
    AddGroup(1, 3);
    AddGroup(3, 5);
    // Unexpired, but space is low: the older group goes; the newer one is all the
    // completed media there is while nothing records, so the recording stops.
    EXPECT_TRUE(PruneReplaySegments(host_));
    // The pass both removes a group and ends in a failure. It returns true for the removal, so the
    // return value alone does not tell whether the recording goes on.
    ASSERT_EQ(segments_.closedSegments.size(), 2u);
    EXPECT_EQ(segments_.closedSegments.front().startTime, 3 * kSecond);
    ASSERT_TRUE(failure_.has_value());
    EXPECT_EQ(failure_->message,
              L"Darara Didir recording stopped because no completed media is available for safe cleanup.");
}

TEST_F(ReplaySegmentPruning, ARefusedReleaseOrAFailedRenamePutsEveryFileBack)
{
    // The latest time becomes 50 s, so the cut-off is 49 s: the first group has expired, and the
    // second, ending just under 50 s, has not.
    config_.retentionSeconds = 1;
    AddGroup(1, 3);
    AddGroup(3, 50);
    const std::vector<ReplayBufferSegmentSnapshot> before(segments_.closedSegments.begin(),
                                                          segments_.closedSegments.end());

    // The refusal must reach the session unchanged, with its own message, and nothing may be
    // persisted as removed.
    releaseResult_ = MakeReplayResult(ReplayErrorCode::InvalidState, L"Replay media is in use.");
    EXPECT_FALSE(PruneReplaySegments(host_));
    ASSERT_TRUE(failure_.has_value());
    EXPECT_EQ(failure_->message, L"Replay media is in use.");
    EXPECT_EQ(segments_.closedSegments.size(), 4u);
    EXPECT_EQ(persisted_, 0);
    for (const ReplayBufferSegmentSnapshot& segment : before)
    {
        EXPECT_TRUE(AllThere(segment)) << segment.path;
    }

    // The second segment's video index cannot be moved aside: nothing stays moved.
    stopped_ = false;
    failure_.reset();
    releaseResult_ = OkReplayResult();
    // A folder with something in it already holds the name the video index would be moved to, so
    // that rename fails. By then files of the first segment may already be aside and have to be
    // moved back.
    std::filesystem::create_directories(ReplayVideoIndexPath(before[1].path).string() + ".prune-1/busy");
    EXPECT_FALSE(PruneReplaySegments(host_));
    ASSERT_TRUE(failure_.has_value());
    EXPECT_EQ(failure_->message_key, L"native.19391c2d6b1c751d");
    EXPECT_EQ(segments_.closedSegments.size(), 4u);
    for (const ReplayBufferSegmentSnapshot& segment : before)
    {
        EXPECT_TRUE(AllThere(segment)) << segment.path;
    }
    // Checks the way back as well: the original file exists again and no copy remains under the
    // quarantine name.
    EXPECT_FALSE(std::filesystem::exists(before[0].path.string() + ".prune-1"));
}

TEST_F(ReplaySegmentPruning, AQuarantinedFileThatCannotBeDeletedIsDeletedByALaterPass)
{
    config_.retentionSeconds = 1;
    AddGroup(1, 3);
    AddGroup(3, 50);
    // An audio index folder with something inside: it can be moved aside but not
    // deleted until it is empty.
    const std::filesystem::path audio = ReplayAudioIndexPath(segments_.closedSegments[0].path);
    // The index file has to go first, because WriteBytes then creates a folder of the same name to
    // hold "held".
    std::filesystem::remove(audio);
    WriteBytes(audio / "held", "x");

    EXPECT_TRUE(PruneReplaySegments(host_));
    EXPECT_FALSE(failure_.has_value());
    // The group is already out of the list, so a leftover file is only noted and does not stop the
    // recording.
    ASSERT_TRUE(lastFailureOnly_.has_value());
    EXPECT_EQ(lastFailureOnly_->message_key, L"native.d8c9149d599d65d1");
    const std::filesystem::path aside = audio.string() + ".prune-1";
    ASSERT_TRUE(std::filesystem::exists(aside));
    // The path is remembered under its moved-aside name, since that is where later passes have to
    // look for it.
    EXPECT_EQ(segments_.pendingQuarantinedFiles, std::vector<std::filesystem::path>{aside});

    // Still held: it stays pending.
    EXPECT_FALSE(PruneReplaySegments(host_));
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(segments_.pendingQuarantinedFiles.size(), 1u);

    std::filesystem::remove(aside / "held");
    // Returns false although the leftover is deleted now: the result speaks of groups removed, not
    // of pending files cleared.
    EXPECT_FALSE(PruneReplaySegments(host_));
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_TRUE(segments_.pendingQuarantinedFiles.empty());
}

} // namespace
} // namespace Orvex::Native::Replay
