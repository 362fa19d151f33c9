#include "runtime/replay/ReplayBufferMarks.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace Orvex::Native::Replay
{
namespace
{

ReplayBufferSegmentSnapshot Closed(std::uint32_t slot, std::int64_t start, std::uint64_t bytes)
{
    ReplayBufferSegmentSnapshot segment;
    segment.path = "/rec/input_0" + std::to_string(slot) + "/stream-" + std::to_string(start) + ".avi";
    segment.sizeBytes = bytes;
    segment.startTime = start;
    segment.endTime = start + 1'000;
    segment.videoFrames = 30;
    segment.audioBlocks = 45;
    segment.inputSlots = {slot};
    return segment;
}

TEST(ReplayBufferSegments, ClosedSegmentsComeFirstThenEveryLiveFileAsItStands)
{
    Tests::TemporaryFolder folder;
    const std::filesystem::path writing = folder.Path() / "stream-9.avi";
    std::ofstream(writing) << std::string(777, 'x');
    const std::deque<ReplayBufferSegmentSnapshot> closed{Closed(1, 100, 10), Closed(2, 100, 20), Closed(1, 2000, 30)};
    const std::vector<ReplayLiveRecording> live{{1, writing, 5'000, 16'666'667, 3, 4, 1, 2},
                                                {2, folder.Path() / "missing.avi", 5'000, 16'666'667, 2, 0, 5, 0}};
    const std::vector<ReplayBufferSegmentSnapshot> segments = CurrentReplaySegments(closed, live);
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(segments[0], closed[0]);
    EXPECT_EQ(segments[2], closed[2]);
    EXPECT_EQ(segments[3].path, writing);
    EXPECT_EQ(segments[3].sizeBytes, 777u);
    EXPECT_EQ(segments[3].endTime, 5'000 + 3 * 16'666'667);
    EXPECT_EQ(segments[3].inputSlots, std::vector<std::uint32_t>{1});
    EXPECT_EQ(segments[4].sizeBytes, 0u);
    EXPECT_EQ(segments[4].inputSlots, std::vector<std::uint32_t>{2});
}

TEST(ReplayBufferSegments, TheSnapshotSumsTheSegmentsAndNeverShowsANegativeBudget)
{
    Tests::TemporaryFolder folder;
    ReplayBufferConfig config;
    config.kind = kReplayBufferKind;
    config.sessionName = L"Final";
    config.recordingFolder = folder.Path();
    config.maxBytes = 100;
    config.estimatedBytesPerSecond = 10;
    ReplayRecordedSegments recorded;
    recorded.closedSegments = {Closed(1, 100, 60), Closed(2, 100, 70)};
    recorded.carriedDroppedFrames = 3;
    recorded.capturedVideoFrames = 61;
    recorded.earliestCapturedTime = 100;
    recorded.latestCapturedTime = 1'100;
    const std::vector<ReplayLiveRecording> live{{1, {}, 1'100, 10, 0, 0, 2, 1}};

    ReplayBufferSnapshot snapshot = BuildReplayBufferSnapshot(config, 3, folder.Path(), recorded, live, {});
    EXPECT_EQ(snapshot.segmentCount, 3u);
    EXPECT_EQ(snapshot.totalBytes, 130u);
    EXPECT_EQ(snapshot.segmentVideoFrames, 60u);
    EXPECT_EQ(snapshot.remainingSeconds, 0u);
    EXPECT_TRUE(snapshot.availableBytesKnown);
    EXPECT_GT(snapshot.availableBytes, 0u);
    EXPECT_EQ(snapshot.capturedVideoFrames, 61u);
    EXPECT_EQ(snapshot.droppedFrames, 5u);
    EXPECT_EQ(snapshot.droppedAudioBlocks, 1u);
    EXPECT_EQ(snapshot.bufferId, L"Final");
    EXPECT_TRUE(snapshot.currentMediaPath.empty());

    // Within the budget the time left is what remains over the estimate.
    config.maxBytes = 1'130;
    snapshot = BuildReplayBufferSnapshot(config, 3, folder.Path(), recorded, live, {});
    EXPECT_EQ(snapshot.remainingSeconds, 100u);
    // Free space that cannot be measured leaves the budget alone.
    config.recordingFolder = folder.Path() / "missing";
    snapshot = BuildReplayBufferSnapshot(config, 3, folder.Path(), recorded, live, {});
    EXPECT_FALSE(snapshot.availableBytesKnown);
    EXPECT_EQ(snapshot.remainingSeconds, 100u);
    config.estimatedBytesPerSecond = 0;
    EXPECT_EQ(BuildReplayBufferSnapshot(config, 3, folder.Path(), recorded, live, {}).remainingSeconds, 0u);
}

TEST(ReplayEventInputs, TheLastSelectedInputStaysSelected)
{
    const std::vector<std::uint32_t> available{1, 2, 3};
    std::vector<std::uint32_t> selection{1};
    EXPECT_TRUE(ToggleReplayEventInput(available, selection, 3).Succeeded());
    EXPECT_EQ(selection, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_TRUE(ToggleReplayEventInput(available, selection, 1).Succeeded());
    EXPECT_EQ(selection, std::vector<std::uint32_t>{3});
    EXPECT_TRUE(ToggleReplayEventInput(available, selection, 3).Succeeded());
    EXPECT_EQ(selection, std::vector<std::uint32_t>{3});
    const ReplayResult refused = ToggleReplayEventInput(available, selection, 4);
    EXPECT_EQ(refused.code, ReplayErrorCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Select an available Replay input.");

    std::vector<std::uint32_t> stale{7, 2, 2, 9};
    NormalizeReplayEventInputSelection(available, stale);
    EXPECT_EQ(stale, std::vector<std::uint32_t>{2});
    std::vector<std::uint32_t> gone{7};
    NormalizeReplayEventInputSelection(available, gone);
    EXPECT_EQ(gone, std::vector<std::uint32_t>{1});
    NormalizeReplayEventInputSelection({}, gone);
    EXPECT_TRUE(gone.empty());
}

TEST(ReplayEventInputs, AnEventCoversConfiguredSlotsAscendingAndOnce)
{
    std::vector<ReplayCaptureInputSlot> configured(3);
    configured[0].slot = 2;
    configured[1].slot = 1;
    configured[2].slot = 5;
    struct Case
    {
        std::vector<std::uint32_t> requested;
        std::vector<std::uint32_t> covered;
        bool valid;
    };
    const Case cases[] = {
        {{2, 2, 1}, {1, 2}, true}, {{}, {2, 1, 5}, true}, {{5}, {5}, true}, {{3}, {}, false}, {{0}, {}, false}};
    for (const Case& c : cases)
    {
        std::vector<std::uint32_t> slots = c.requested;
        const ReplayResult result = NormalizeReplayEventInputSlots(configured, slots);
        EXPECT_EQ(result.Succeeded(), c.valid);
        if (c.valid)
        {
            EXPECT_EQ(slots, c.covered);
        }
        else
        {
            EXPECT_EQ(result.message, L"Replay event input slot is not active.");
        }
    }
    // A program-only recording has slot 0 alone.
    std::vector<std::uint32_t> program{0, 0};
    EXPECT_TRUE(NormalizeReplayEventInputSlots({}, program).Succeeded());
    EXPECT_EQ(program, std::vector<std::uint32_t>{0});
    std::vector<std::uint32_t> none;
    EXPECT_TRUE(NormalizeReplayEventInputSlots({}, none).Succeeded());
    EXPECT_TRUE(none.empty());
    std::vector<std::uint32_t> other{1};
    EXPECT_FALSE(NormalizeReplayEventInputSlots({}, other).Succeeded());
}

TEST(ReplayMarkTime, TheLiveEdgeIsOneFrameBeforeTheNewestAndReviewParksThere)
{
    ReplayMarkPosition position;
    position.liveMode = 1;
    position.reviewPosition = 500'000'000;
    position.earliestCapturedTime = 16'666'666;
    position.latestCapturedTime = 2'000'000'000;
    position.fpsNumerator = 60;
    position.fpsDenominator = 1;
    std::int64_t time = 0;
    bool parked = false;
    ASSERT_TRUE(ResolveReplayMarkTimestamp(position, 1, time, parked).Succeeded());
    EXPECT_EQ(time, 2'000'000'000 - 16'666'666);
    EXPECT_FALSE(parked);
    ASSERT_TRUE(ResolveReplayMarkTimestamp(position, 3, time, parked).Succeeded());
    EXPECT_EQ(time, 500'000'000);

    ASSERT_TRUE(ResolveReplayMarkTimestamp(position, 4, time, parked).Succeeded());
    EXPECT_TRUE(parked);
    EXPECT_EQ(position.liveMode, 2u);
    EXPECT_EQ(position.reviewPosition, 2'000'000'000 - 16'666'666);
    // Now in review: automatic follows the review position.
    position.reviewPosition = 700'000'000;
    ASSERT_TRUE(ResolveReplayMarkTimestamp(position, 1, time, parked).Succeeded());
    EXPECT_EQ(time, 700'000'000);

    for (const std::uint32_t source : {0u, 5u, 7u})
    {
        time = 42;
        const ReplayResult refused = ResolveReplayMarkTimestamp(position, source, time, parked);
        EXPECT_EQ(refused.message, L"Replay mark time source is not valid.");
        EXPECT_EQ(time, 42);
    }
    // A single frame of footage: the live edge does not fall before the earliest.
    position.latestCapturedTime = position.earliestCapturedTime;
    ASSERT_TRUE(ResolveReplayMarkTimestamp(position, 2, time, parked).Succeeded());
    EXPECT_EQ(time, position.earliestCapturedTime);
    position.reviewPosition = position.latestCapturedTime + 1;
    EXPECT_EQ(ResolveReplayMarkTimestamp(position, 3, time, parked).message,
              L"Replay recording has no captured time at the selected position.");
}

} // namespace
} // namespace Orvex::Native::Replay
