/*
 * Submits hand-made frames to a cache with one queue per source and checks what consumers get
 * back, together with the counters. The latest consumer empties the queue and goes on showing the
 * newest frame, while the delayed consumer moves frames into a history and picks the one at a
 * target time. Frames are normally stamped with their own time, so frameStamp tells which one came
 * out. Frame times are in nanoseconds, delays in milliseconds.
 */
#include "runtime/graphics/SourceFrameCacheState.h"
#include "tests/graphics/support/GpuFrames.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::MediaTime;

constexpr std::int64_t kMs = 1'000'000;

// The stamp repeats the time, so a test can name the frame it expects. gpuDeviceRevision is left
// unset, which Submit accepts whatever the current device revision is.
CachedSourceVideoFrame Frame(std::uint32_t kind, std::int64_t timeNs, std::uint32_t width = 64,
                             std::uint32_t height = 32, std::uint32_t timeFlags = 0)
{
    CachedSourceVideoFrame frame;
    frame.kind = kind;
    frame.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height, 1, 2,
                                                                   2);
    frame.mediaTime = MediaTime(timeNs, timeFlags);
    frame.duration = MediaTime(16 * kMs);
    frame.frameStamp = static_cast<std::uint64_t>(timeNs);
    return frame;
}

// The bytes argument sets the payload size only and leaves the declared 64 × 32 picture as it is,
// so the memory test can ask for 50 or 200 MiB without a change of dimensions.
CachedSourceVideoFrame CpuFrame(std::int64_t timeNs, std::size_t bytes = 16)
{
    CachedSourceVideoFrame frame = Frame(kCachedFrameCpu, timeNs);
    auto payload = std::make_shared<CachedSourceCpuPayload>();
    payload->planes.push_back(CachedVideoPlane{std::vector<std::uint8_t>(bytes), 256, 0});
    frame.cpuPayload = std::move(payload);
    frame.classified = true;
    return frame;
}

class SourceFrames : public ::testing::Test
{
protected:
    // Returns 0 for an accepted frame, 1 for one dropped at a full queue, 2 once the source is
    // shut down, and 3 for a refused call, such as an empty id, a capacity of 0 or a stale device
    // revision. A new generation stands for a new run of the sink.
    std::uint32_t Submit(const std::wstring& id, std::uint64_t capacity, CachedSourceVideoFrame frame,
                         std::uint64_t generation = 1)
    {
        return cache.SharedState()->Submit(id, capacity, generation, std::move(frame));
    }
    // Gives a copy as of this call, so it has to be fetched again after further submissions. An
    // unknown id fails the test but still returns an empty snapshot, so the caller's checks go on.
    SourceFrameCacheSourceSnapshot Stats(const std::wstring& id)
    {
        for (const auto& snapshot : cache.Snapshot())
        {
            if (snapshot.sourceId == id)
            {
                return snapshot;
            }
        }
        ADD_FAILURE() << "no source";
        return {};
    }

    SourceFrameCache cache;
};

TEST_F(SourceFrames, DropsAtAFullQueueOrLetsTheOldFrameGiveWayAtCapacityOne)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Submit(L"cam", 3, CpuFrame(i * 10 * kMs)), 0u);
    }
    // The queue holds 3, so the incoming fourth frame is the one lost. Its bytes are not counted
    // either: 3 × 16 = 48.
    EXPECT_EQ(Submit(L"cam", 3, CpuFrame(40 * kMs)), 1u);
    auto stats = Stats(L"cam");
    EXPECT_EQ(stats.droppedFrames, 1u);
    EXPECT_EQ(stats.queueFullEvents, 1u);
    EXPECT_EQ(stats.queuedFrames, 3u);
    EXPECT_EQ(stats.acceptedFrames, 3u);
    EXPECT_EQ(stats.maxQueuedFrames, 3u);
    EXPECT_EQ(stats.cpuSubmissions, 3u);
    EXPECT_EQ(stats.cpuSubmittedBytes, 48u);

    EXPECT_EQ(Submit(L"one", 1, CpuFrame(0)), 0u);
    // With room for only one, the newer frame wins instead: the call returns 0 although a drop is
    // counted.
    EXPECT_EQ(Submit(L"one", 1, CpuFrame(10 * kMs)), 0u);
    stats = Stats(L"one");
    EXPECT_EQ(stats.droppedFrames, 1u);
    EXPECT_EQ(stats.queuedFrames, 1u);
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"one", out));
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(10 * kMs));

    EXPECT_EQ(Submit(L"", 1, CpuFrame(0)), 3u);
    EXPECT_EQ(Submit(L"cam", 0, CpuFrame(0)), 3u);
}

TEST_F(SourceFrames, ConsumesTheNewestAndKeepsShowingIt)
{
    for (int i = 0; i < 3; ++i)
    {
        Submit(L"cam", 8, CpuFrame(i * 10 * kMs));
    }
    CachedSourceVideoFrame out;
    EXPECT_FALSE(cache.TryConsumeLatestVideoFrame(L"nobody", out));
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"cam", out));
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(20 * kMs));
    EXPECT_EQ(Stats(L"cam").queuedFrames, 0u);
    EXPECT_EQ(Stats(L"cam").retainedFrames, 1u);
    CachedSourceVideoFrame again;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"cam", again));
    EXPECT_EQ(again.frameStamp, out.frameStamp);
    EXPECT_EQ(again.cpuPayload, out.cpuPayload) << "copies share the pixels";
}

TEST_F(SourceFrames, AnEarlierMediaTimeBreaksTheStream)
{
    // The delayed call moves 50 into the history, and the latest call that takes 70 empties it
    // again. What remains before the jump back is 70 as the shown frame and 80 in the queue.
    Submit(L"cam", 8, CpuFrame(50 * kMs));
    CachedSourceVideoFrame out;
    cache.TryConsumeDelayedVideoFrame(L"cam", 10, out);
    Submit(L"cam", 8, CpuFrame(60 * kMs));
    Submit(L"cam", 8, CpuFrame(70 * kMs));
    cache.TryConsumeLatestVideoFrame(L"cam", out);
    Submit(L"cam", 8, CpuFrame(80 * kMs));
    EXPECT_EQ(Stats(L"cam").retainedFrames, 2u);
    // 5 arrives after 80 but lies before it in time, so the queue and the shown frame both go and
    // only the new one is left.
    Submit(L"cam", 8, CpuFrame(5 * kMs));
    const auto stats = Stats(L"cam");
    EXPECT_EQ(stats.retainedFrames, 1u);
    EXPECT_EQ(stats.queuedFrames, 1u);
    // So does a change of clock domain and the discontinuity flag.
    Submit(L"cam", 8, Frame(kCachedFrameGpu, 6 * kMs, 64, 32, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK));
    EXPECT_EQ(Stats(L"cam").queuedFrames, 1u);
    Submit(L"cam", 8, Frame(kCachedFrameGpu, 7 * kMs, 64, 32, ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK));
    EXPECT_EQ(Stats(L"cam").queuedFrames, 2u);
    // 8 ms follows 7 ms in the same clock domain, so only the discontinuity flag can cause this
    // reset.
    Submit(L"cam", 8,
           Frame(kCachedFrameGpu, 8 * kMs, 64, 32,
                 ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK | ORVEX_RUNTIME_MEDIA_TIME_FLAG_DISCONTINUITY));
    EXPECT_EQ(Stats(L"cam").queuedFrames, 1u);
}

TEST_F(SourceFrames, RefusesGpuFramesOfAnotherDeviceRevision)
{
    cache.SetGpuDeviceRevision(6);
    CachedSourceVideoFrame stale = Frame(kCachedFrameGpu, 0);
    stale.gpuDeviceRevision = 5;
    EXPECT_EQ(Submit(L"gpu", 4, stale), 3u);
    EXPECT_EQ(Stats(L"gpu").rejectedFrames, 1u);
    EXPECT_EQ(Submit(L"gpu", 4, Frame(kCachedFrameGpu, 1)), 0u) << "revision 0 is never stale";
    CachedSourceVideoFrame current = Frame(kCachedFrameGpu, 2);
    current.gpuDeviceRevision = 6;
    EXPECT_EQ(Submit(L"gpu", 4, current), 0u);
    EXPECT_EQ(Stats(L"gpu").gpuSubmissions, 2u);
    // A new device drops the frames of every other revision.
    const std::uint64_t revision = cache.Revision();
    // The frame with revision 0, though accepted under device 6, is dropped here together with the
    // one of revision 6.
    cache.SetGpuDeviceRevision(7);
    EXPECT_EQ(Stats(L"gpu").queuedFrames, 0u);
    EXPECT_GT(cache.Revision(), revision);
    // CPU frames are not tied to a device and outlive the change.
    Submit(L"cpu", 4, CpuFrame(0));
    cache.SetGpuDeviceRevision(8);
    EXPECT_EQ(Stats(L"cpu").queuedFrames, 1u);
}

TEST_F(SourceFrames, ReportsDisplayedDimensionsAndTellsTheCallbackOfChanges)
{
    std::vector<Orvex::Native::Core::SourceVideoDimensionsChange> changes;
    cache.SetVideoDimensionsChanged([&](const auto& change) { changes.push_back(change); });
    CachedSourceVideoFrame turned = Frame(kCachedFrameGpu, 0, 1920, 1080);
    turned.layoutFlags = 0x40;
    Submit(L"turned", 4, turned);
    EXPECT_EQ(cache.VideoDimensions(L"turned"), std::make_pair(1080u, 1920u));
    CachedSourceVideoFrame narrow = Frame(kCachedFrameGpu, 0, 1920, 1080);
    narrow.layoutFlags = 0x200;
    Submit(L"narrow", 4, narrow);
    EXPECT_EQ(cache.VideoDimensions(L"narrow"), std::make_pair(1280u, 1080u));
    // Coded as 1280 wide, this picture is shown at the same 1280 × 1080 as the one before, so the
    // callback stays silent: shown sizes are compared, not coded ones.
    Submit(L"narrow", 4, Frame(kCachedFrameGpu, 1, 1280, 1080));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].sourceId, L"turned");
    EXPECT_EQ(changes[0].width, 1080u);
    EXPECT_EQ(changes[1].previousWidth, 0u);
    cache.PublishGeneratedVideoDimensions(L"generated", 320, 200);
    cache.PublishGeneratedVideoDimensions(L"generated", 320, 200);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].height, 200u);
    EXPECT_EQ(cache.VideoDimensions(L"unknown"), std::make_pair(0u, 0u));
    cache.Shutdown();
    EXPECT_EQ(cache.VideoDimensions(L"turned"), std::make_pair(0u, 0u));
}

TEST_F(SourceFrames, ATwoThirdsFrameShowsTwiceAWholeThirdOfItsWidth)
{
    // The shown width is two whole thirds, so the remainder of the coded width is
    // dropped before doubling (1001 shows 666, not the 667 of 1001 × 2 / 3).
    struct Case
    {
        std::uint32_t layoutFlags;
        std::uint32_t width;
        std::uint32_t height;
        std::pair<std::uint32_t, std::uint32_t> shown;
    };
    // 0x240 narrows first and turns afterwards: 1001 / 3 = 333, doubled 666, and 666 × 500 becomes
    // 500 × 666. Turning first would take the thirds from 500 and show 332 × 1001.
    const Case cases[] = {
        {0x200, 1920, 1080, {1280, 1080}}, {0x200, 1001, 500, {666, 500}}, {0x200, 1000, 500, {666, 500}},
        {0x240, 1001, 500, {500, 666}},    {0, 1001, 500, {1001, 500}},
    };
    for (const Case& c : cases)
    {
        // Flags and width together differ from row to row, so each row gets a source without
        // earlier dimensions.
        const std::wstring id = L"source-" + std::to_wstring(c.layoutFlags) + L"-" + std::to_wstring(c.width);
        SCOPED_TRACE(testing::Message() << "flags " << c.layoutFlags << ", width " << c.width);
        CachedSourceVideoFrame frame = Frame(kCachedFrameGpu, 0, c.width, c.height);
        frame.layoutFlags = c.layoutFlags;
        ASSERT_EQ(Submit(id, 4, frame), 0u);
        EXPECT_EQ(cache.VideoDimensions(id), c.shown);
        const auto stats = Stats(id);
        EXPECT_EQ(std::make_pair(stats.width, stats.height), c.shown);
    }
}

TEST_F(SourceFrames, NumbersPublicationsPerSinkRunAndSizesRetention)
{
    EXPECT_EQ(cache.PublicationRetentionCapacity(L"never"), 1u);
    Submit(L"cam", 4, CpuFrame(0), 1);
    Submit(L"cam", 4, CpuFrame(1), 1);
    CachedSourceVideoFrame first;
    cache.TryConsumeLatestVideoFrame(L"cam", first);
    // Generation 2 begins a new run of the sink. Its publication must not repeat an id of the
    // first run, or the two frames could not be told apart by id.
    Submit(L"cam", 4, CpuFrame(2), 2);
    CachedSourceVideoFrame second;
    cache.TryConsumeLatestVideoFrame(L"cam", second);
    EXPECT_NE(first.publicationId, 0u);
    EXPECT_NE(second.publicationId, first.publicationId);
    EXPECT_GT(second.cacheRevision, first.cacheRevision);
    EXPECT_EQ(cache.PublicationRetentionCapacity(L"cam"), 6u);
    cache.TryConsumeDelayedVideoFrame(L"cam", 10, second);
    // Delayed mode raises the figure from 6 to 96, enough for the 90 frames that a history may
    // hold.
    EXPECT_EQ(cache.PublicationRetentionCapacity(L"cam"), 96u);
}

TEST_F(SourceFrames, KeepsPostersAndRecentFramesForPlaybackSources)
{
    CachedSourceVideoFrame poster = CpuFrame(0);
    poster.layoutFlags = 0x100;
    Submit(L"clip", 4, poster);
    EXPECT_TRUE(cache.HasRecentVideoFrame(L"clip", 60'000));
    CachedSourceVideoFrame out;
    EXPECT_FALSE(cache.TryReadPlaybackPoster(L"clip", out)) << "only while a marker pauses playback";
    // The marker ends the recent-frame state and makes the poster submitted earlier readable.
    Submit(L"clip", 4, Frame(kCachedFrameMarker, 1 * kMs));
    EXPECT_FALSE(cache.HasRecentVideoFrame(L"clip", 60'000));
    ASSERT_TRUE(cache.TryReadPlaybackPoster(L"clip", out));
    EXPECT_EQ(out.frameStamp, 0u);
    EXPECT_EQ(Stats(L"clip").markerSubmissions, 1u);
    CachedSourceVideoFrame released = Frame(kCachedFrameMarker, 2 * kMs);
    // With this flag the marker ends the pause, so the poster is withheld again.
    released.eventFlags = 1;
    Submit(L"clip", 4, released);
    EXPECT_FALSE(cache.TryReadPlaybackPoster(L"clip", out));
    EXPECT_EQ(Stats(L"clip").flaggedFrames, 1u);
}

TEST_F(SourceFrames, RetainsTheLastFrameUnderAnotherId)
{
    Submit(L"guest", 4, CpuFrame(0));
    Submit(L"other", 4, CpuFrame(0));
    Submit(L"other", 4, CpuFrame(1));
    // A source cannot be retained under its own id, nor can an unknown one. guest was never
    // consumed, so in the call that succeeds its queued frame has to serve.
    EXPECT_FALSE(cache.RetainLastVideoFrame(L"guest", L"guest"));
    EXPECT_FALSE(cache.RetainLastVideoFrame(L"missing", L"kept"));
    ASSERT_TRUE(cache.RetainLastVideoFrame(L"guest", L"other"));
    const auto stats = Stats(L"other");
    EXPECT_EQ(stats.retainedFrames, 1u);
    EXPECT_EQ(stats.queuedFrames, 0u);
    CachedSourceVideoFrame out;
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"other", out));
    EXPECT_EQ(out.sourceId, L"other");
    cache.RemoveSource(L"other");
    EXPECT_FALSE(cache.TryConsumeLatestVideoFrame(L"other", out));
}

TEST_F(SourceFrames, ShutsEverySourceDown)
{
    // Submitted in reverse order, so finding a in first place shows that the snapshot does not
    // follow the order of submission.
    Submit(L"b", 4, CpuFrame(0));
    Submit(L"a", 4, CpuFrame(0));
    cache.Shutdown();
    // A closed source stays in the snapshot and counts this refusal, but it holds no frames.
    EXPECT_EQ(Submit(L"a", 4, CpuFrame(1)), 2u);
    EXPECT_FALSE(cache.HasRecentVideoFrame(L"a", 60'000));
    const auto snapshot = cache.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].sourceId, L"a");
    for (const auto& source : snapshot)
    {
        EXPECT_TRUE(source.closed);
        EXPECT_EQ(source.retainedFrames, 0u);
        EXPECT_EQ(source.retainedBytes, 0u);
    }
    EXPECT_EQ(snapshot[0].refusedFrames, 1u);
}

// ---- delay history

TEST_F(SourceFrames, CapsTheDelayAndSelectsTheFrameAtTheTarget)
{
    // 60 frames per second, 30 frames.
    for (int i = 0; i < 30; ++i)
    {
        Submit(L"cam", 64, CpuFrame(i * 16'666'667LL));
    }
    CachedSourceVideoFrame out;
    // The step is rounded up to whole nanoseconds, which puts frame 23 at 383,333,341 and the
    // target at 383,333,343. The newest frame at or before the target is taken, so an exact match
    // is not needed.
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 100, out));
    // Newest at 29 × 16.67 ms = 483.3 ms; the target 383.3 ms: frame 23.
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(23 * 16'666'667LL));
    // The window (100 + 100 ms) keeps frames 17 to 29: 18 is the first within it.
    EXPECT_EQ(Stats(L"cam").delayFrames, 13u);

    // 800 is held at 500, which puts the target before time zero. Frames 0 to 16 have already been
    // trimmed, so 17 is the oldest left.
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 800, out));
    EXPECT_EQ(cache.SharedState()->queues[L"cam"].delayMilliseconds, 500u);
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(17 * 16'666'667LL)) << "shorter than the delay: the oldest";

    // Consuming latest leaves delayed mode and empties the history.
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"cam", out));
    EXPECT_FALSE(cache.SharedState()->queues[L"cam"].delayedMode);
    EXPECT_EQ(Stats(L"cam").delayFrames, 0u);
}

TEST_F(SourceFrames, LengthensTheDelayByThePresentationLead)
{
    std::int64_t presentation = 0;
    std::uint32_t flags = 0;
    // The provider reads both locals by reference, so assigning to them moves the clock. It is
    // removed at the end, while they are still alive.
    cache.SetPresentationTimeProvider([&](const std::wstring&, OrvexRuntimeMediaTime& time) {
        time = MediaTime(presentation, flags);
        return true;
    });
    for (int i = 0; i < 5; ++i)
    {
        Submit(L"cam", 64, CpuFrame(1000 * kMs + i * 10 * kMs));
    }
    auto& queue = cache.SharedState()->queues[L"cam"];
    CachedSourceVideoFrame out;
    // The newest frame leads the presentation time by 40.2 ms, which is rounded up to 41. The
    // target is then 999 ms, just before the first frame at 1000.
    presentation = 1040 * kMs - 40'200'000;
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 0, out));
    EXPECT_EQ(queue.delayMilliseconds, 41u);
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(1000 * kMs)) << "none at the target: the oldest";
    // A lead of 3000 ms is held at 1000, a higher limit than the 500 for a requested delay.
    presentation = 1040 * kMs - 3000 * kMs;
    cache.TryConsumeDelayedVideoFrame(L"cam", 0, out);
    EXPECT_EQ(queue.delayMilliseconds, 1000u);
    // The latest consumer follows the presentation time too.
    presentation = 1025 * kMs;
    // 1020 is the newest frame not after 1025. The later ones are not lost, as the next delayed
    // call shows by returning 1040.
    ASSERT_TRUE(cache.TryConsumeLatestVideoFrame(L"cam", out));
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(1020 * kMs));
    // A presentation time in the other clock domain is ignored.
    flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 0, out));
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(1040 * kMs));
    EXPECT_EQ(queue.delayMilliseconds, 0u);
    flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    OrvexRuntimeMediaTime got{};
    // The result says whether a provider answered, not whether its time is usable: the missing
    // flag still gives true.
    EXPECT_TRUE(cache.TryGetPresentationTime(L"cam", got));
    cache.SetPresentationTimeProvider(nullptr);
    EXPECT_FALSE(cache.TryGetPresentationTime(L"cam", got));
}

TEST_F(SourceFrames, TrimsTheHistoryByCountAndMemory)
{
    // 95 frames span only 94 ms, well inside the delay of 500, so the limit of 90 frames removes
    // the 5, not their age.
    for (int i = 0; i < 95; ++i)
    {
        Submit(L"cam", 128, CpuFrame(i * kMs));
    }
    CachedSourceVideoFrame out;
    cache.TryConsumeDelayedVideoFrame(L"cam", 500, out);
    EXPECT_EQ(Stats(L"cam").delayEvictions, 5u);
    EXPECT_EQ(Stats(L"cam").delayFrames, 90u);

    constexpr std::size_t kMiB = 1 << 20;
    // Three times 50 MiB is too much while two fit, so one frame is evicted.
    for (int i = 0; i < 3; ++i)
    {
        Submit(L"big", 8, CpuFrame(i * kMs, 50 * kMiB));
    }
    cache.TryConsumeDelayedVideoFrame(L"big", 10, out);
    EXPECT_EQ(Stats(L"big").delayFrames, 2u);
    EXPECT_EQ(Stats(L"big").delayEvictions, 1u);
    // A single frame above the memory limit is kept, so the history is not emptied by its own
    // newest frame.
    Submit(L"huge", 8, CpuFrame(0, 200 * kMiB));
    cache.TryConsumeDelayedVideoFrame(L"huge", 10, out);
    EXPECT_EQ(Stats(L"huge").delayFrames, 1u);
    EXPECT_EQ(Stats(L"huge").maxRetainedBytes, 200 * kMiB);
}

TEST_F(SourceFrames, PassesOverFramesWithoutTimes)
{
    CachedSourceVideoFrame untimed = CpuFrame(0);
    // A value-initialised time counts as no time at all, so the frame neither breaks the stream
    // nor takes part in the search.
    untimed.mediaTime = OrvexRuntimeMediaTime{};
    untimed.frameStamp = 77;
    Submit(L"cam", 8, CpuFrame(0));
    Submit(L"cam", 8, CpuFrame(100 * kMs));
    Submit(L"cam", 8, untimed);
    Submit(L"cam", 8, CpuFrame(250 * kMs));
    CachedSourceVideoFrame out;
    // The newest time is 250 and the target 150, so the search steps over the untimed frame to the
    // one at 100.
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 100, out));
    EXPECT_EQ(out.frameStamp, static_cast<std::uint64_t>(100 * kMs));
    // The second-oldest frame lies within the window (100 + 100 ms): nothing is trimmed.
    EXPECT_EQ(Stats(L"cam").delayFrames, 4u);
    // A newest frame without a time is returned as it is, and the window leaves it alone.
    Submit(L"cam", 8, untimed);
    ASSERT_TRUE(cache.TryConsumeDelayedVideoFrame(L"cam", 100, out));
    EXPECT_EQ(out.frameStamp, 77u);
    EXPECT_EQ(Stats(L"cam").delayFrames, 5u);
}

TEST(MediaTimeConversion, RoundsToNearestAndRefusesOverflow)
{
    std::int64_t out = 0;
    OrvexRuntimeMediaTime time = MediaTime(0);
    time.value = 1;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 3;
    ASSERT_TRUE(Orvex::Native::Runtime::Av::ConvertMediaTimeToNanoseconds(time, out));
    EXPECT_EQ(out, 333'333'333);
    time.value = 2;
    ASSERT_TRUE(Orvex::Native::Runtime::Av::ConvertMediaTimeToNanoseconds(time, out));
    EXPECT_EQ(out, 666'666'667);
    // Negative times round to the nearest value too: −666,666,666.67 becomes −666,666,667, the
    // mirror of the positive case.
    time.value = -2;
    ASSERT_TRUE(Orvex::Native::Runtime::Av::ConvertMediaTimeToNanoseconds(time, out));
    EXPECT_EQ(out, -666'666'667);
    // Taken as whole seconds, the largest value times 1,000,000,000 no longer fits in 64 bits, so
    // the call reports failure instead of wrapping.
    time.value = INT64_MAX;
    time.timebaseDenominator = 1;
    EXPECT_FALSE(Orvex::Native::Runtime::Av::ConvertMediaTimeToNanoseconds(time, out));
    time.timebaseDenominator = 0;
    EXPECT_FALSE(Orvex::Native::Runtime::Av::ConvertMediaTimeToNanoseconds(time, out));
}

} // namespace
