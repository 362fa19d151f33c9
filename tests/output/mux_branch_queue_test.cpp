/*
 * Feeds hand-built encoded items into a queue that stands between the encoders and one output
 * writer, and checks what each push decides: queue, drop, refuse or wait. A push is given the
 * current time, whether the connection is open, when it opened and whether the broadcast is
 * closing, so stalls are simulated with plain numbers and no real clock. The policy given to the
 * constructor selects the behaviour for recordings, backups, live streams and delayed streams.
 * Reading the queue's content empties it, so size and byte checks must come before that step.
 */
#include "runtime/output/MuxBranchQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

// Nanoseconds in a millisecond. The queue works in nanoseconds, while the tests state their times
// in milliseconds.
constexpr std::int64_t Ms = 1000000;

// The presentation time set here is separate from the time passed to Push. Staleness is judged by
// the latter, so a test can let a frame grow old without touching its timestamp.
MuxEncodedItem Video(std::int64_t ptsMs, bool key, std::size_t bytes = 100)
{
    auto packet = std::make_shared<PlatformEncodedVideoPacket>();
    packet->data.resize(bytes);
    packet->presentationTimeNanoseconds = ptsMs * Ms;
    packet->keyFrame = key;
    MuxEncodedItem item;
    item.kind = MuxEncodedItem::Video;
    item.videoPacket = std::move(packet);
    return item;
}

// Samples are interleaved stereo, hence half as many frames as samples. A sample takes 4 bytes, so
// the default 1024 samples count as 4096 bytes in the queue, the figure the byte checks below rely
// on.
MuxEncodedItem Audio(std::int64_t ptsMs, std::size_t samples = 1024)
{
    auto payload = std::make_shared<MuxAudioPayload>();
    payload->ptsNs = ptsMs * Ms;
    payload->frameCount = samples / 2;
    payload->samples.resize(samples);
    MuxEncodedItem item;
    item.kind = MuxEncodedItem::Audio;
    item.audio = std::move(payload);
    return item;
}

// Takes items until TakeFront returns an empty optional, so the queue is empty afterwards.
// TakeFront does not wait for a stream delay, which lets this helper drain a delayed queue too.
std::vector<std::int64_t> QueuedTimesMs(MuxBranchQueue& queue)
{
    std::vector<std::int64_t> times;
    while (auto item = queue.TakeFront())
    {
        times.push_back(MuxItemTime(*item) / Ms);
    }
    return times;
}

// The size is the payload alone: 960 samples of 4 bytes give 3840. An item with neither packet nor
// audio has size 0 and time 0 instead of dereferencing a null pointer, and audio never counts as a
// key frame.
TEST(MuxBranchQueue, ItemSizesAndTimes)
{
    EXPECT_EQ(MuxItemSize(Video(5, true, 321)), 321u);
    EXPECT_EQ(MuxItemSize(Audio(5, 960)), 3840u);
    EXPECT_EQ(MuxItemSize(MuxEncodedItem{}), 0u);
    EXPECT_EQ(MuxItemTime(Audio(7)), 7 * Ms);
    EXPECT_EQ(MuxItemTime(MuxEncodedItem{}), 0);
    EXPECT_TRUE(IsMuxKeyFrame(Video(0, true)));
    EXPECT_FALSE(IsMuxKeyFrame(Video(0, false)));
    EXPECT_FALSE(IsMuxKeyFrame(Audio(0)));
}

// Age runs from the push time of the oldest queued non-key frame, here 10 ms after connecting. At
// 710 ms it is 700 ms old and passes; at 711 ms it is 701 ms old and the drop starts. The queued
// key frame and the audio stay.
TEST(MuxBranchQueue, AStalledStreamDropsQueuedNonKeyVideoAndWaitsForAKeyFrame)
{
    MuxBranchQueue queue({.isNetwork = true, .failOnOverflow = false});
    const std::int64_t connectedAt = 1000 * Ms;
    ASSERT_EQ(queue.Push(Video(0, true), connectedAt, true, connectedAt, false).verdict, MuxPushVerdict::Queued);
    ASSERT_EQ(queue.Push(Video(16, false), connectedAt + 10 * Ms, true, connectedAt, false).verdict,
              MuxPushVerdict::Queued);
    ASSERT_EQ(queue.Push(Audio(20), connectedAt + 20 * Ms, true, connectedAt, false).verdict, MuxPushVerdict::Queued);
    ASSERT_EQ(queue.Push(Video(33, false), connectedAt + 30 * Ms, true, connectedAt, false).verdict,
              MuxPushVerdict::Queued);
    // 700 ms behind the oldest non-key frame is still in time.
    const auto inTime = queue.Push(Video(50, false), connectedAt + 710 * Ms, true, connectedAt, false);
    EXPECT_EQ(inTime.verdict, MuxPushVerdict::Queued);
    EXPECT_EQ(inTime.networkDroppedFrames, 0u);
    EXPECT_EQ(inTime.staleVideoAgeNs, 0);

    const auto stale = queue.Push(Video(66, false), connectedAt + 711 * Ms, true, connectedAt, false);
    EXPECT_EQ(stale.verdict, MuxPushVerdict::Dropped);
    EXPECT_EQ(stale.networkDroppedFrames, 4u); // three queued and the new one
    EXPECT_TRUE(stale.forceKeyFrame);
    // What the queue trace reports: the oldest dropped frame's age and the queue before.
    EXPECT_EQ(stale.staleVideoAgeNs, 701 * Ms);
    // Five items were waiting: video 0, 16, 33 and 50 plus the audio at 20. The new frame is not
    // among them, and the peaks below match because it never entered the queue.
    EXPECT_EQ(stale.queuedItemsBeforeDrop, 5u);
    EXPECT_EQ(stale.queuedBytesBeforeDrop, 100u * 4 + 4096);
    EXPECT_EQ(queue.PeakItems(), 5u);
    EXPECT_EQ(queue.PeakBytes(), 100u * 4 + 4096);
    // Audio does not depend on a key frame, so it is accepted while video still waits for one.
    EXPECT_EQ(queue.Push(Audio(70), connectedAt + 712 * Ms, true, connectedAt, false).verdict, MuxPushVerdict::Queued);
    // Non-key video that follows the drop refers to frames that are gone, so it is dropped one by
    // one until the key frame at 100 arrives. After that, the non-key frame at 116 is accepted
    // again.
    EXPECT_EQ(queue.Push(Video(83, false), connectedAt + 713 * Ms, true, connectedAt, false).networkDroppedFrames, 1u);
    EXPECT_EQ(queue.Push(Video(100, true), connectedAt + 714 * Ms, true, connectedAt, false).verdict,
              MuxPushVerdict::Queued);
    EXPECT_EQ(queue.Push(Video(116, false), connectedAt + 715 * Ms, true, connectedAt, false).verdict,
              MuxPushVerdict::Queued);
    EXPECT_EQ(queue.QueuedBytes(), 100u * 3 + 4096 * 2);
    EXPECT_EQ(QueuedTimesMs(queue), (std::vector<std::int64_t>{0, 20, 70, 100, 116}));
    EXPECT_EQ(queue.QueuedBytes(), 0u);
}

// The second push comes 1000 ms after the first, well past the 700 ms limit, so each case passes
// only because of its one exception. In the last case the connection opened at 900 ms and is just
// 100 ms old.
TEST(MuxBranchQueue, StaleVideoIsKeptWhereMediaMustNotBeLost)
{
    struct Case
    {
        const char* name;
        MuxBranchQueuePolicy policy;
        bool connectionOpen;
        bool closing;
        std::int64_t connectedAtMs;
    };
    const std::vector<Case> cases{
        {"a recording", {.isNetwork = false}, true, false, 0},
        {"a stream that is not connected", {.isNetwork = true}, false, false, 0},
        {"a delayed stream", {.isNetwork = true, .delayNs = 5000 * Ms}, true, false, 0},
        {"a closing broadcast", {.isNetwork = true}, true, true, 0},
        {"a fresh connection", {.isNetwork = true}, true, false, 900},
    };
    for (const Case& item : cases)
    {
        MuxBranchQueue queue(item.policy);
        queue.Push(Video(0, false), 0, item.connectionOpen, item.connectedAtMs * Ms, item.closing);
        const auto late =
            queue.Push(Video(16, false), 1000 * Ms, item.connectionOpen, item.connectedAtMs * Ms, item.closing);
        EXPECT_EQ(late.verdict, MuxPushVerdict::Queued) << item.name;
        EXPECT_EQ(late.networkDroppedFrames, 0u) << item.name;
        EXPECT_EQ(queue.Size(), 2u) << item.name;
    }
}

TEST(MuxBranchQueue, OverflowPerWriter)
{
    // The backup's 129th item overflows it; the broadcast goes on.
    MuxBranchQueue backup({.isBackup = true, .failOnOverflow = false, .capacity = MuxBackupQueueCapacity});
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ(backup.Push(Video(i, i == 0), i * Ms, false, 0, false).verdict, MuxPushVerdict::Queued) << i;
    }
    const auto backupOverflow = backup.Push(Video(128, false), 128 * Ms, false, 0, false);
    EXPECT_EQ(backupOverflow.verdict, MuxPushVerdict::Dropped);
    EXPECT_TRUE(backupOverflow.backupOverflow);
    EXPECT_TRUE(backupOverflow.queueOverflow);
    EXPECT_EQ(backup.Size(), 128u);
    // This result is built separately from the push, which only raises the backupOverflow flag and
    // leaves the reporting to the caller.
    const OutputResult result = BackupQueueOverflowResult();
    EXPECT_EQ(result.code, OutputErrorCode::Failed);
    EXPECT_EQ(result.message, L"Backup recording could not keep up.");
    EXPECT_EQ(result.localizationKey, L"native.d88cbd7305a66839");

    // A recording refuses: the session fails rather than losing media.
    MuxBranchQueue recording({.capacity = 2});
    recording.Push(Video(0, true), 0, false, 0, false);
    recording.Push(Audio(1), 0, false, 0, false);
    const auto refused = recording.Push(Video(2, false), 0, false, 0, false);
    EXPECT_EQ(refused.verdict, MuxPushVerdict::Refused);
    EXPECT_TRUE(refused.queueOverflow);
    EXPECT_FALSE(refused.resyncToKeyFrame);
    EXPECT_EQ(recording.Size(), 2u);

    // A live stream drops its queue and starts again at a key frame.
    MuxBranchQueue stream({.isNetwork = true, .failOnOverflow = false, .capacity = 3});
    stream.Push(Video(0, true), 0, true, 0, false);
    stream.Push(Audio(1), 0, true, 0, false);
    stream.Push(Video(2, false), 0, true, 0, false);
    // All times are equal, so nothing is stale and only the capacity of 3 triggers the drop. The
    // whole queue goes, audio included, and the writer's current I/O is to be aborted.
    const auto dropped = stream.Push(Video(3, false), 0, true, 0, false);
    EXPECT_EQ(dropped.verdict, MuxPushVerdict::Dropped);
    EXPECT_EQ(dropped.networkDroppedFrames, 2u);
    EXPECT_TRUE(dropped.resyncToKeyFrame);
    EXPECT_TRUE(dropped.abortIo);
    EXPECT_TRUE(dropped.forceKeyFrame);
    // This stream has no delay, so there is no delay buffer to report as reset.
    EXPECT_FALSE(dropped.delayBufferReset);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.QueuedBytes(), 0u);

    // A delayed stream that must keep its delay fails and counts the delay overflow.
    MuxBranchQueue delayed({.isNetwork = true, .capacity = 1, .delayNs = 5000 * Ms});
    delayed.Push(Video(0, true), 0, false, 0, false);
    const auto delayedOverflow = delayed.Push(Video(1, false), 0, false, 0, false);
    EXPECT_EQ(delayedOverflow.verdict, MuxPushVerdict::Refused);
    EXPECT_TRUE(delayedOverflow.delayBufferOverflow);

    MuxBranchQueue delayedDropping({.isNetwork = true, .failOnOverflow = false, .capacity = 1, .delayNs = 5000 * Ms});
    delayedDropping.Push(Video(0, true), 0, false, 0, false);
    const auto reset = delayedDropping.Push(Video(1, false), 0, false, 0, false);
    EXPECT_TRUE(reset.delayBufferOverflow);
    EXPECT_TRUE(reset.delayBufferReset);
    EXPECT_TRUE(reset.abortIo); // not connected, but the delay buffer is gone
}

TEST(MuxBranchQueue, ByteLimitBoundsTheQueue)
{
    {
        // The inner scope frees this nearly limit-sized packet before the next part allocates
        // another one.
        MuxBranchQueue queue({.failOnOverflow = false});
        EXPECT_EQ(queue.Push(Video(0, true, MuxQueueByteLimit - 10), 0, false, 0, false).verdict,
                  MuxPushVerdict::Queued);
        // Lands exactly on the limit: (limit - 10) + 10. That is still allowed, and the single
        // byte that follows is what overflows.
        EXPECT_EQ(queue.Push(Video(1, false, 10), 0, false, 0, false).verdict, MuxPushVerdict::Queued);
        EXPECT_TRUE(queue.Push(Video(2, false, 1), 0, false, 0, false).queueOverflow);
    }

    MuxBranchQueue closing({.isNetwork = true, .capacity = 1});
    // An item larger than the whole limit is refused even while closing, since waiting could never
    // make room for it. The queue stays empty, so the next item still fits the capacity of 1.
    EXPECT_EQ(closing.Push(Video(0, true, MuxQueueByteLimit + 1), 0, true, 0, true).verdict, MuxPushVerdict::Refused);
    EXPECT_EQ(closing.Push(Video(0, true), 0, true, 0, true).verdict, MuxPushVerdict::Queued);
    // No room during a closing broadcast: the producer waits instead of dropping.
    const auto full = closing.Push(Video(1, false), 0, true, 0, true);
    EXPECT_EQ(full.verdict, MuxPushVerdict::Full);
    EXPECT_FALSE(full.queueOverflow);
    EXPECT_EQ(closing.Size(), 1u);
}

// The front is due once the newest queued time is at least the delay ahead of it: 4999 - 0 is too
// little, 5000 - 0 is enough. An empty queue has nothing due, and passing true releases the front
// regardless of the delay.
TEST(MuxBranchQueue, StreamDelayHoldsTheFrontUntilNewerMediaIsQueued)
{
    MuxBranchQueue queue({.isNetwork = true, .delayNs = 5000 * Ms});
    EXPECT_FALSE(queue.FrontIsDue(false));
    queue.Push(Video(0, true), 0, false, 0, false);
    queue.Push(Audio(2500), 0, false, 0, false);
    queue.Push(Video(4999, false), 0, false, 0, false);
    EXPECT_FALSE(queue.FrontIsDue(false));
    EXPECT_TRUE(queue.FrontIsDue(true));
    queue.Push(Video(5000, false), 0, false, 0, false);
    EXPECT_TRUE(queue.FrontIsDue(false));
    ASSERT_TRUE(queue.TakeFront().has_value());
    // With video 0 gone the front is the audio at 2500, and 5000 - 2500 leaves it only 2500 ms
    // behind the newest item.
    EXPECT_FALSE(queue.FrontIsDue(false));

    // A put-back item is the next to go, with its bytes counted again.
    auto item = queue.TakeFront();
    ASSERT_TRUE(item.has_value());
    // Read after the audio item was taken out, so putting it back must add exactly its 4096 bytes.
    const std::uint64_t bytes = queue.QueuedBytes();
    queue.PutBackFront(std::move(*item));
    EXPECT_EQ(queue.QueuedBytes(), bytes + 4096);
    EXPECT_EQ(QueuedTimesMs(queue), (std::vector<std::int64_t>{2500, 4999, 5000}));
}

} // namespace
