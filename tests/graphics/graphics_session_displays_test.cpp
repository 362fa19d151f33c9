/*
 * Runs a graphics session with displays attached to a headless view and checks what reaches them,
 * along with source frames, designer document captures and borrowed copies. Display calls return
 * at once and take effect in a later frame, so a test makes its calls, steps the virtual clock
 * with NextFrame and then reads the session snapshot or the view's layers. Presents finish on a
 * GPU thread in real time and are polled with a deadline. Source cache and capture calls are
 * checked without stepping a frame. The calls that need a device are also tried on a session that
 * was not started.
 */
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"

#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include "tests/graphics/support/PublicationBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::ProgramPublication;
using Orvex::Tests::Graphics::ThrownBy;

// Milliseconds; also the real-time limit for presents, which the virtual clock does not drive.
constexpr std::int64_t kLongWait = 20'000;
constexpr std::uint32_t kWidth = 32;
constexpr std::uint32_t kHeight = 16;
// Every frame without sources shows this colour. As bytes it is 0.2 * 255 = 51, 0.4 * 255 = 102
// and 0.6 * 255 = 153, which the pixel check below relies on.
constexpr std::array<float, 4> kClear{0.2F, 0.4F, 0.6F, 1.0F};


// A started session on lavapipe whose render thread runs on virtual time, with a
// headless view to attach displays to.
class GraphicsSessionDisplays : public ::testing::Test
{
protected:
    // The session is running and frame 1 is published before a test body starts, so display calls
    // made by a test are handled in frame 2 at the earliest. If the ASSERT fails, GoogleTest skips
    // the body.
    void SetUp() override
    {
        GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        config.clearColor = kClear;
        session.Start(config);
        ASSERT_TRUE(session.WaitForPublishedFrame(1, kLongWait));
    }

    void TearDown() override
    {
        // Stop comes first so that the wait after it also covers blocks queued while the session
        // was stopping.
        session.Stop();
        Gpu::WaitForQueuedBlocks();
    }

    // A description that attaches successfully. Tests change one field of it, so that a failure
    // can be traced to that field.
    DisplayAttachDescriptor Descriptor() const
    {
        DisplayAttachDescriptor descriptor;
        descriptor.surfaceKind = 4;
        descriptor.nativeSurface = view->Handle();
        descriptor.displayKind = 2;
        descriptor.feed.kind = 2;
        descriptor.width = kWidth;
        descriptor.height = kHeight;
        descriptor.canvasCoverage = 1.0;
        descriptor.visible = true;
        descriptor.displayKey = L"program";
        return descriptor;
    }

    // Returns when the render thread sleeps on the virtual clock. It has no timeout of its own.
    void WaitUntilIdle()
    {
        while (!clock->HasWaiter())
        {
            std::this_thread::yield();
        }
    }

    // Renders the next frame, then lets everything it started finish: the display's
    // GPU work, the drawable fetch and the main-queue blocks.
    void NextFrame()
    {
        // Taken before the clock is advanced, since the new frame may be counted as soon as it is.
        const std::uint64_t next = session.RenderedFrames() + 1;
        WaitUntilIdle();
        clock->Advance(FrameIntervalNanoseconds(60, 1));
        ASSERT_TRUE(session.WaitForPublishedFrame(next, kLongWait));
        // A frame is published before the render thread is done with it. The thread must be asleep
        // again before the queued blocks are awaited, or blocks it still adds would be missed.
        WaitUntilIdle();
        Gpu::WaitForQueuedBlocks();
    }

    // Presents complete on the GPU's completion thread, after the frame was published.
    static bool WaitForPresents(const Gpu::DisplayLayer& layer, std::uint64_t count)
    {
        // Real time, because nothing on the GPU side follows the virtual clock. The result is
        // false when the count is not reached in time, which lets the caller report the failure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWait);
        while (layer.PresentedCount() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    // The last sublayer of the view, or null while nothing is attached. An attach takes effect in
    // a frame, so a test must step one before it uses the result.
    std::shared_ptr<Gpu::DisplayLayer> Layer() const
    {
        auto sublayers = view->Sublayers();
        return sublayers.empty() ? nullptr : sublayers.back();
    }

    // Must stay above the session, whose initializer uses it.
    std::shared_ptr<VirtualRenderThreadClock> clock = std::make_shared<VirtualRenderThreadClock>();
    GraphicsSession session{clock};
    std::shared_ptr<Gpu::HeadlessView> view = Gpu::HeadlessView::Create(kWidth, kHeight);
};

// Uses no fixture, because the fixture's SetUp would start the session.
TEST(GraphicsSessionDisplaysStopped, EveryCallThatNeedsADeviceRefusesBeforeStart)
{
    GraphicsSession session(std::make_shared<VirtualRenderThreadClock>());
    // Each entry pairs a call with the exact text it must throw. The display id 1 in them belongs
    // to no display: the missing start is reported before an id matters.
    const std::vector<std::pair<std::string, std::function<void()>>> calls{
        {"GraphicsSession must be started before attaching displays.",
         [&] { session.AttachDisplay(DisplayAttachDescriptor{}); }},
        {"GraphicsSession must be started before updating display contracts.",
         [&] { session.UpdateDisplayContract(1, 2, {}, 1.0); }},
        {"GraphicsSession must be started before resizing displays.",
         [&] { session.ResizeDisplay(1, 8, 8, 1, 1, true); }},
        {"GraphicsSession must be started before updating display-feed source publications.",
         [&] { session.UpdateDisplayFeedSourcePublications({}); }},
        {"GraphicsSession must be started before creating source video sinks.",
         [&] { session.CreateSourceVideoSink(L"camera", 2); }},
        {"GraphicsSession must be started before capturing Viruzi Dedovazu document frames.",
         [&] { session.CaptureMotionDesignerDocumentFrame({}, 8, 8); }},
        {"GraphicsSession must be started before capturing stored designer document frames.",
         [&] { session.CaptureStoredDesignerDocumentFrame(L"doc", 8, 8); }},
        {"GraphicsSession must be started before submitting Viruzi Dedovazu document frames.",
         [&] {
             // The sink comes from a separate cache, since this session refuses to create one
             // before it is started.
             auto cache = std::make_shared<SourceFrameCache>();
             auto sink = cache->CreateVideoSink(L"doc", 1, nullptr);
             session.SubmitMotionDesignerDocumentGpuFrame(L"doc", *sink, {}, 0, 0, L"", L"");
         }},
    };
    for (const auto& [message, call] : calls)
    {
        EXPECT_EQ(ThrownBy(call).message, message);
    }
    // Queries answer empty instead, and removal does nothing.
    CachedSourceVideoFrame frame;
    // These calls can be made at any time, so a caller need not know whether the session runs; a
    // missing source and a stopped session both look like no frame.
    EXPECT_FALSE(session.TryReadLatestSourceVideoFrame(L"camera", frame));
    EXPECT_TRUE(session.SourceFrameCacheSnapshot().empty());
    EXPECT_FALSE(session.HasRecentSourceVideoFrame(L"camera", 1000));
    EXPECT_EQ(session.SourceVideoDimensions(L"camera"), 0u);
    session.RemoveSourceFrames(L"camera");
    EXPECT_TRUE(session.CopyBorrowedSourceFrame(L"camera", {}, {}).retention == nullptr);
}

TEST_F(GraphicsSessionDisplays, CanvasCoverageMustBeAboveZeroAndAtMostOne)
{
    // The upper limit is inclusive and 1.0000001 is just past it. NaN needs its own case because
    // every comparison with it is false, so a check that only asks whether the value is too small
    // or too large would let it through.
    const std::vector<std::pair<double, bool>> cases{
        {1.0, true},
        {0.25, true},
        {0.0, false},
        {-0.5, false},
        {1.0000001, false},
        {std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& [coverage, accepted] : cases)
    {
        DisplayAttachDescriptor descriptor = Descriptor();
        descriptor.canvasCoverage = coverage;
        // ThrownBy gives an empty message when nothing was thrown, so one comparison covers both
        // outcomes.
        const std::string expected = accepted ? "" : "Graphics display canvas coverage is invalid.";
        EXPECT_EQ(ThrownBy([&] { session.AttachDisplay(descriptor); }).message, expected) << coverage;
        // The coverage is checked in the call itself, so no frame has to run to see the refusal.
        EXPECT_EQ(ThrownBy([&] { session.UpdateDisplayContract(1, 2, {}, coverage); }).message, expected) << coverage;
    }
}

TEST_F(GraphicsSessionDisplays, AnAttachedDisplaySkipsItsFirstFrameThenPresentsTheProgram)
{
    // Both calls return their ids straight away while the displays themselves are created in the
    // next frame, which is why the view is still empty below.
    const std::uint64_t first = session.AttachDisplay(Descriptor());
    const std::uint64_t second = session.AttachDisplay(Descriptor());
    EXPECT_EQ(second, first + 1) << "ids are handed out before either display exists";
    EXPECT_TRUE(view->Sublayers().empty());

    NextFrame(); // attaches both; the fetches start
    ASSERT_EQ(view->Sublayers().size(), 2u);
    // The first frame after the attach has no drawable yet and is skipped, so further frames are
    // needed before something is presented.
    NextFrame();
    NextFrame();
    for (const auto& layer : view->Sublayers())
    {
        // The frame being published does not mean its present has completed, so the image is only
        // read after the count has risen.
        ASSERT_TRUE(WaitForPresents(*layer, 1));
        const Gpu::PresentedImage image = layer->ReadPresentedImage();
        ASSERT_EQ(image.width, kWidth);
        ASSERT_GE(image.presentedCount, 1u);
        // The pixel in the middle: row 8, column 16 of a 32-pixel row, at byte (8 * 32 + 16) * 4 =
        // 1088. The bytes are in the order blue, green, red, alpha, so the clear colour reads 153,
        // 102, 51, 255.
        const std::array<std::uint8_t, 4> centre{image.bytes[(kHeight / 2 * kWidth + kWidth / 2) * 4],
                                                 image.bytes[(kHeight / 2 * kWidth + kWidth / 2) * 4 + 1],
                                                 image.bytes[(kHeight / 2 * kWidth + kWidth / 2) * 4 + 2],
                                                 image.bytes[(kHeight / 2 * kWidth + kWidth / 2) * 4 + 3]};
        EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(centre, {153, 102, 51, 255}));
    }
    EXPECT_EQ(session.Snapshot().displayCount, 2u);
}

TEST_F(GraphicsSessionDisplays, ADisplayWhoseAttachFailsIsKeptAndCounted)
{
    DisplayAttachDescriptor descriptor = Descriptor();
    // With this surface kind the attach fails. The call still returns an id, because the failure
    // only happens in the next frame and is reported through the snapshot.
    descriptor.surfaceKind = 3;
    const std::uint64_t failed = session.AttachDisplay(descriptor);
    NextFrame();
    GraphicsSessionSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.displayCount, 1u) << "kept, so that a device recovery attaches it again";
    EXPECT_EQ(snapshot.displayFailures, 1u);
    EXPECT_TRUE(view->Sublayers().empty());

    // Detaching the failed display and attaching another leaves one display, attached.
    session.DetachDisplay(failed);
    // Both requests are handled by the one frame that follows.
    session.AttachDisplay(Descriptor());
    NextFrame();
    snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.displayCount, 1u);
    // The failure count is a running total: it stays at 1 although the failed display is gone.
    EXPECT_EQ(snapshot.displayFailures, 1u);
    EXPECT_EQ(view->Sublayers().size(), 1u);
}

TEST_F(GraphicsSessionDisplays, DetachesOnceForRepeatedRequestsAndCompletesUnknownIds)
{
    const std::uint64_t id = session.AttachDisplay(Descriptor());
    NextFrame();
    ASSERT_EQ(view->Sublayers().size(), 1u);

    // All three requests are made before a frame runs: a first detach, a repeat for the same
    // display and an id that was not handed out.
    std::shared_future<void> first = session.DetachDisplay(id);
    std::shared_future<void> again = session.DetachDisplay(id);
    std::shared_future<void> unknown = session.DetachDisplay(id + 40);
    // Waiting for zero seconds only polls the future. It is still pending because no frame has run
    // to detach the display.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    NextFrame();
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(again.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // An unknown id completes as well, so a caller waiting on it does not hang.
    EXPECT_EQ(unknown.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(view->Sublayers().empty());
    EXPECT_EQ(session.Snapshot().displayCount, 0u);

    // Changes to a display that is gone do nothing.
    session.ResizeDisplay(id, 8, 8, 1, 1, true);
    // The id was valid earlier, so a late resize or contract change can still arrive for it.
    // Neither may count as a display failure.
    session.UpdateDisplayContract(id, 1, {}, 1.0);
    NextFrame();
    EXPECT_EQ(session.Snapshot().displayFailures, 0u);

    // Once the session released its displays, a detach is ready at once.
    session.AttachDisplay(Descriptor());
    NextFrame();
    // Ids are consecutive, so the display attached just above has id + 1.
    std::shared_future<void> pending = session.DetachDisplay(id + 1);
    // No frame runs after the request; stopping the session has to complete the pending future
    // itself, or its waiter would block for good.
    session.Stop();
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(session.DetachDisplay(id + 1).wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST_F(GraphicsSessionDisplays, ABurstOfResizesAppliesTheLastSize)
{
    const std::uint64_t id = session.AttachDisplay(Descriptor());
    // The second frame gives the display a drawable of the old size, so the burst below has
    // something outdated to replace.
    NextFrame();
    NextFrame();
    // Three sizes with no frame in between. Width, height and scale of the last call must win
    // together, so each call differs from the last one in size, and the last has its own scale.
    session.ResizeDisplay(id, 40, 20, 2.0, 1.0, true);
    session.ResizeDisplay(id, 24, 12, 2.0, 1.0, true);
    session.ResizeDisplay(id, 20, 10, 3.0, 1.0, true);
    NextFrame();
    const Gpu::DisplayLayerProperties properties = Layer()->Properties();
    EXPECT_EQ(properties.drawableWidth, 20.0);
    EXPECT_EQ(properties.drawableHeight, 10.0);
    EXPECT_EQ(properties.contentsScale, 3.0);
    // The resize's frame skips and the drawable fetched before it is discarded; once a
    // drawable of the new size arrives it is what shows. When it arrives depends on the
    // fetch and on presents of the old size still completing, so frames go on until it
    // shows, and no size of the burst in between ever does.
    std::uint32_t shown = 0;
    // Ten frames are a limit, not an expectation; the loop ends as soon as the new width shows.
    for (int frame = 0; frame < 10 && shown != 20u; ++frame)
    {
        NextFrame();
        shown = Layer()->ReadPresentedImage().width;
        // Allowed are 0 while nothing has been presented, the old width 32 and the final 20. A 40
        // or 24 would mean that a size from the middle of the burst was drawn.
        EXPECT_TRUE(shown == 0u || shown == kWidth || shown == 20u) << shown;
    }
    // The present of the last frame may still be under way when the loop ends, so the image is
    // polled in real time without further frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongWait);
    while (shown != 20u && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::yield();
        shown = Layer()->ReadPresentedImage().width;
    }
    EXPECT_EQ(shown, 20u);
}

TEST_F(GraphicsSessionDisplays, PublicationsAreValidatedBeforeAnythingIsPosted)
{
    std::vector<GraphicsDisplayFeedSourcePublication> publications;
    // One more than the accepted number: after pop_back the remaining 64 pass.
    for (int i = 0; i < 65; ++i)
    {
        publications.push_back(ProgramPublication(L"feed-" + std::to_wstring(i)));
    }
    EXPECT_EQ(ThrownBy([&] { session.UpdateDisplayFeedSourcePublications(publications); }).message,
              "Graphics display-feed source publication capacity was exceeded.");
    publications.pop_back();
    EXPECT_EQ(ThrownBy([&] { session.UpdateDisplayFeedSourcePublications(publications); }).message, "");
    // The bad entry is the fourth, which shows that the check goes beyond the first publication.
    publications[3].colorRange = 0;
    EXPECT_EQ(ThrownBy([&] { session.UpdateDisplayFeedSourcePublications(publications); }).message,
              "Graphics display-feed source publication settings are invalid.");
    // Lets the render thread take up the accepted list of 64.
    NextFrame();
}

TEST_F(GraphicsSessionDisplays, TenSourceRemovalsBetweenFramesRunOneDrain)
{
    // Both counters are compared as differences, because the session may have posted work before
    // this point.
    const std::uint64_t coalescedBefore = session.Snapshot().coalescedRenderWork;
    const std::uint64_t executedBefore = session.Snapshot().latestRenderWorkExecuted;
    for (int i = 0; i < 10; ++i)
    {
        // No source of these names exists; the request still counts as work. The first one queues
        // a drain, and the nine after it join the drain that is already waiting.
        session.RemoveSourceFrames(L"source-" + std::to_wstring(i));
    }
    NextFrame();
    const GraphicsSessionSnapshot after = session.Snapshot();
    EXPECT_EQ(after.coalescedRenderWork - coalescedBefore, 9u);
    // Ten requests make 9 coalesced and 1 executed.
    EXPECT_EQ(after.latestRenderWorkExecuted - executedBefore, 1u);
}

TEST_F(GraphicsSessionDisplays, AnEndedGuestScreenKeepsItsLastFrameOnlyWhenAsked)
{
    auto sink = session.CreateSourceVideoSink(L"guest-screen", 2);
    // 8 by 8 pixels of 4 bytes each, 256 bytes in all.
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 200);
    OrvexRuntimeVideoFrameView view{};
    view.size = sizeof(view);
    view.format = Orvex::Native::Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 8, 8,
                                                                 ORVEX_RUNTIME_COLOR_SPACE_SRGB,
                                                                 ORVEX_RUNTIME_COLOR_RANGE_FULL,
                                                                 ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB);
    // One plane with 32 bytes per row, which is 8 pixels of 4 bytes without padding.
    view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), 32, 0};
    // Times count in units of 1/1,000,000,000 s, so the duration on the next line is about one
    // frame at 60/1.
    view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 1, 1, 1'000'000'000, 0, 0};
    view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 16'666'666, 1, 1'000'000'000, 0, 0};
    view.sequenceNumber = 1;
    view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    // The status 0 means the frame was accepted.
    ASSERT_EQ(sink->SubmitVideoFrame(view, nullptr), 0u);

    const std::wstring key = GuestScreenRetentionKey(L"guest-screen");
    // The hex escape ends at the letter g, which is not a hex digit, so the key starts with the
    // single character 0x1F. A name beginning with a to f would be swallowed by the escape.
    EXPECT_EQ(key, L"\x1Fguest-screen-out:guest-screen");
    // The last argument asks to keep the last frame. It moves from the source's id to the
    // retention key at once, without a frame being rendered.
    session.ClearGuestScreenSourceFrames(L"guest-screen", true);
    CachedSourceVideoFrame frame;
    EXPECT_FALSE(session.TryReadLatestSourceVideoFrame(L"guest-screen", frame));
    ASSERT_TRUE(session.TryReadLatestSourceVideoFrame(key, frame)) << "the last frame stays under the retention key";
    NextFrame();
    EXPECT_TRUE(session.TryReadLatestSourceVideoFrame(key, frame)) << "not expired within three seconds";

    // Without that request the frame kept earlier is dropped too, so nothing of the guest screen
    // stays behind.
    session.ClearGuestScreenSourceFrames(L"guest-screen", false);
    EXPECT_FALSE(session.TryReadLatestSourceVideoFrame(key, frame));
}

TEST_F(GraphicsSessionDisplays, DesignerDocumentRequestsAreCheckedAndAStoredOneMustExist)
{
    // Valid in every respect; the variants below each break one thing.
    MotionDesignerRenderState state;
    state.valid = true;
    state.canvasWidth = 64;
    state.canvasHeight = 32;
    state.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    state.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    state.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    state.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;

    MotionDesignerRenderState invalid = state;
    invalid.valid = false;
    MotionDesignerRenderState uncoloured = state;
    // A colour setting of 0 counts as not resolved.
    uncoloured.colorRange = 0;
    EXPECT_EQ(ThrownBy([&] { session.CaptureMotionDesignerDocumentFrame(invalid, 8, 8); }).message,
              "Viruzi Dedovazu document frame capture is unavailable.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureMotionDesignerDocumentFrame(state, 0, 8); }).message,
              "Viruzi Dedovazu document frame capture requested invalid dimensions.");
    // The other dimension is fine, so the height alone is enough to refuse the request.
    EXPECT_EQ(ThrownBy([&] { session.CaptureMotionDesignerDocumentFrame(state, 8, 16385); }).message,
              "Viruzi Dedovazu document frame capture requested invalid dimensions.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureMotionDesignerDocumentFrame(uncoloured, 8, 8); }).message,
              "Viruzi Dedovazu document frame capture requires resolved video color settings.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureStoredDesignerDocumentFrame(L"", 8, 8); }).message,
              "Stored designer document frame capture is invalid.");
    EXPECT_EQ(ThrownBy([&] { session.CaptureStoredDesignerDocumentFrame(L"doc", 8, 0); }).message,
              "Stored designer document frame capture is invalid.");
    // The request itself is well formed here, so the lookup is what fails.
    EXPECT_EQ(ThrownBy([&] { session.CaptureStoredDesignerDocumentFrame(L"never-stored", 8, 8); }).message,
              "Stored designer document render state is unavailable.");

    // The capture has the requested size, 16 by 8, not the 64 by 32 of the canvas. It returns
    // although the test does not advance the clock.
    const GraphicsOutputVideoFrame captured = session.CaptureMotionDesignerDocumentFrame(state, 16, 8);
    EXPECT_EQ(captured.storage, GraphicsOutputFrameStorage::CpuMemory);
    EXPECT_EQ(captured.description.width, 16u);

    session.UpdateDesignerRenderState(L"doc", state);
    // The state stored one line earlier is found without a frame in between.
    const GraphicsOutputVideoFrame stored = session.CaptureStoredDesignerDocumentFrame(L"doc", 12, 6);
    EXPECT_EQ(stored.storage, GraphicsOutputFrameStorage::CpuMemory);
    EXPECT_EQ(stored.description.height, 6u);
}

TEST_F(GraphicsSessionDisplays, AnEmptyDesignerDocumentSubmitsAFrameWithoutPixels)
{
    auto sink = session.CreateSourceVideoSink(L"designer-source", 2);
    MotionDesignerRenderState state;
    state.valid = true;
    state.canvasWidth = 64;
    state.canvasHeight = 32;
    // Only the render width is set. The render height stays 0, which makes the size check below
    // cover both sources of a dimension.
    state.surfaceWidth = 48;
    state.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    state.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    state.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    state.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;

    // Unlike the capture calls, a submit reports bad input as status 3 instead of throwing. The
    // id, the state and the colour settings are refused alike.
    EXPECT_EQ(session.SubmitMotionDesignerDocumentGpuFrame(L"", *sink, state, 1, 16'666'666, L"", L""), 3u);
    MotionDesignerRenderState invalid = state;
    invalid.valid = false;
    EXPECT_EQ(session.SubmitMotionDesignerDocumentGpuFrame(L"designer-source", *sink, invalid, 1, 1, L"", L""), 3u);
    MotionDesignerRenderState uncoloured = state;
    uncoloured.transferFunction = 0;
    EXPECT_EQ(session.SubmitMotionDesignerDocumentGpuFrame(L"designer-source", *sink, uncoloured, 1, 1, L"", L""),
              3u);

    EXPECT_EQ(session.SubmitMotionDesignerDocumentGpuFrame(L"designer-source", *sink, state, 7, 16'666'666, L"", L""),
              0u);
    // The dimensions are packed into one number with the width in the upper 32 bits and the height
    // in the lower 32.
    EXPECT_EQ(session.SourceVideoDimensions(L"designer-source"), (48ull << 32) | 32u)
        << "the render width, and the canvas height where the render height is 0";
    CachedSourceVideoFrame frame;
    ASSERT_TRUE(session.TryReadLatestSourceVideoFrame(L"designer-source", frame));
    // The stamp is the 7 passed to the submit, so a reader can match the cached frame to the call.
    EXPECT_EQ(frame.frameStamp, 7u);
    // The cache holds an entry for the document, but it brings no pixels in CPU memory.
    EXPECT_EQ(frame.cpuPayload, nullptr);
}

TEST_F(GraphicsSessionDisplays, ASceneZoomCommandForOtherIdsQueuesNothing)
{
    SceneZoomSources::Command command;
    command.sourceId = L"zoom";
    EXPECT_FALSE(session.ExecuteSceneZoomSourceCommand(L"other-collection", L"L", L"preview", command));
    EXPECT_FALSE(session.ExecuteSceneZoomSourceCommand(L"", L"", L"", command))
        << "the empty state's ids match, but its preview takes no command";
}

TEST_F(GraphicsSessionDisplays, ABorrowedCopyNeedsAnIdAndTheSessionsImporter)
{
    // An empty id is refused before a copy exists, so the handle stays 0.
    EXPECT_EQ(session.CopyBorrowedSourceFrame(L"", {}, {}).handle, 0u);
    // A copy that fails keeps its status and is not marked as a copy of this device.
    const auto refused =
        session.CopyBorrowedSourceFrame(L"camera", {}, {});
    EXPECT_NE(refused.status, 0u);
    EXPECT_FALSE(refused.copied);
    // The same call as above, now without an importer. Status 0 tells a copy that was not
    // attempted from one that failed, which has a non-zero status.
    session.ReplaceBorrowedFrameImporter(nullptr);
    EXPECT_EQ(session.CopyBorrowedSourceFrame(L"camera", {}, {}).status, 0u) << "no importer: no copy at all";
}

} // namespace

namespace
{

// A designer document drawn again after another one is the picture it was the first
// time: the renderer rebuilds its kept frame plans, text layers and triangles in place,
// and nothing of the other document (its shadows, its longer text, its extra element)
// stays in them.
TEST_F(GraphicsSessionDisplays, ADesignerDocumentDrawnAgainAfterAnotherIsItsFirstPicture)
{
    MotionDesignerRenderState plain;
    plain.valid = true;
    plain.canvasWidth = 96;
    plain.canvasHeight = 48;
    plain.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    plain.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    plain.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    plain.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    // The panel covers x 8 to 68. The caption's box starts inside it at 10 and reaches to 90.
    MotionDesignerRenderElement panel;
    panel.id = L"panel";
    panel.kind = 1;
    panel.x = 8;
    panel.y = 8;
    panel.width = 60;
    panel.height = 24;
    panel.fillColor = {0.1, 0.2, 0.6, 1.0};
    MotionDesignerRenderElement caption;
    caption.id = L"caption";
    caption.kind = 4;
    caption.elementKind = L"Text";
    caption.x = 10;
    caption.y = 10;
    caption.width = 80;
    caption.height = 20;
    caption.text = L"Hi";
    caption.fontSize = 14;
    caption.fillColor = {1.0, 1.0, 1.0, 1.0};
    plain.elements = {panel, caption};

    // Copied from the plain document, so index 0 is the panel and index 1 the caption. The changes
    // touch shadows, selection, text and the number of elements, each of which the renderer might
    // keep from one drawing to the next.
    MotionDesignerRenderState busy = plain;
    busy.elements[0].shadows = {{{0.0, 0.0, 0.0, 0.8}, 6.0, 6.0, 4.0, 3.0}};
    busy.elements[0].selected = true;
    busy.elements[1].text = L"A longer caption";
    busy.elements[1].textShadows = {{{1.0, 0.0, 0.0, 1.0}, 2.0, 2.0, 0.0, 0.0}};
    // Taken from the original panel, which has no shadow; only its copy inside the busy document
    // was given one.
    MotionDesignerRenderElement corner = panel;
    corner.id = L"corner";
    corner.x = 70;
    corner.y = 30;
    corner.width = 20;
    corner.height = 12;
    corner.fillColor = {0.0, 1.0, 0.0, 1.0};
    busy.elements.push_back(corner);

    // All three captures must go through the same session and in this order, since the point is
    // what the busy document leaves behind for the third.
    const std::vector<std::uint8_t> first = session.CaptureMotionDesignerDocumentFrame(plain, 96, 48).cpuPixels;
    const std::vector<std::uint8_t> other = session.CaptureMotionDesignerDocumentFrame(busy, 96, 48).cpuPixels;
    const std::vector<std::uint8_t> again = session.CaptureMotionDesignerDocumentFrame(plain, 96, 48).cpuPixels;
    // Four bytes per pixel without row padding, 18,432 bytes in all.
    ASSERT_EQ(first.size(), 96u * 48u * 4u);
    // If the busy document looked like the plain one, the equality below would prove nothing.
    EXPECT_NE(other, first);
    EXPECT_EQ(again, first);
    // The text was drawn: the caption's white reaches pixels the panel alone would not.
    const auto white = [](const std::vector<std::uint8_t>& pixels) {
        std::size_t count = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            count += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(white(first), 0u);
    // The longer text has to add white pixels, which shows that the second capture drew its own
    // caption and not the kept one.
    EXPECT_GT(white(other), white(first));
}

} // namespace
