// A running session's source pictures across frames and device recoveries: what the
// texture pruning keeps for replay displays, what a recovery leaves of the old device,
// borrowed copies made while a recovery runs, and how often the figures are refreshed.
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/graphics/composition/ReplayFrameSources.h"
#include "tests/graphics/support/BackendFixture.h"
#include "tests/graphics/support/GpuFrames.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/PublicationBuilders.h"
#include "tests/graphics/support/RunningSession.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 8;
constexpr std::array<std::uint8_t, 4> kOrange{0, 128, 255, 255}; // BGRA

std::array<std::uint8_t, 4> CentreOf(const Gpu::PresentedImage& image)
{
    if (image.bytes.size() < static_cast<std::size_t>(image.width) * image.height * 4 || image.width == 0)
    {
        return {};
    }
    const std::size_t at = (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 4;
    return {image.bytes[at], image.bytes[at + 1], image.bytes[at + 2], image.bytes[at + 3]};
}

// The old device's last command buffers are let go on its completion thread, after the
// work they did was seen to be done; the deadline only keeps a fault from hanging.
bool Released(const std::weak_ptr<Gpu::Device>& device)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!device.expired() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::yield();
    }
    return device.expired();
}

DisplayFeedDescriptor ReplayFeed(std::wstring sourceId)
{
    DisplayFeedDescriptor feed;
    feed.kind = 6;
    feed.sourceId = std::move(sourceId);
    return feed;
}

using GraphicsSessionSourcePictures = RunningGraphicsSession;

TEST_F(GraphicsSessionSourcePictures, AReplayDisplayKeepsThePictureItShowsAcrossFrames)
{
    struct Case
    {
        std::wstring feedSourceId;
        std::wstring_view shownSourceId;
    };
    const Case cases[] = {
        {L"camera", kReplayProgramSourceId},
        {L"", kReplayProgramSourceId},
        {std::wstring(kReplayChannelASourceId), kReplayChannelASourceId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "feed source '" << std::string(c.feedSourceId.begin(), c.feedSourceId.end())
                                        << "'");
        const std::wstring shown(c.shownSourceId);
        auto sink = session.CreateSourceVideoSink(shown, 2);
        ASSERT_EQ(SubmitSolidFrame(*sink, kWidth, kHeight, kOrange, 1), 0u);
        const std::uint64_t display = Attach(ReplayFeed(c.feedSourceId));
        Frames(6);
        EXPECT_TRUE(NearPixel(CentreOf(Shown(views.size() - 1)), kOrange));
        // The picture stays with the renderer from frame to frame: a picture dropped by
        // the frame's texture pruning would be made and uploaded again before each draw
        // (a texture and a staging buffer a frame). The display's ring of three images
        // may still make its last one.
        const Gpu::DeviceActivity before = DeviceState()->device->Activity();
        Frames(6);
        const Gpu::DeviceActivity after = DeviceState()->device->Activity();
        EXPECT_LE(after.allocations - before.allocations, 1u);
        EXPECT_TRUE(NearPixel(CentreOf(Shown(views.size() - 1)), kOrange));
        session.DetachDisplay(display);
        session.RemoveSourceFrames(shown);
        NextFrame();
    }
}

TEST_F(GraphicsSessionSourcePictures, ARecoveryLeavesNothingOfTheOldDevice)
{
    // The program of layout "L" shows a source; it is also published as a source, and a
    // GPU capture of it was taken: the frame cache, the exporter's pools and the cached
    // capture all hold frames of the device.
    auto sink = session.CreateSourceVideoSink(L"layer", 2);
    ASSERT_EQ(SubmitSolidFrame(*sink, kWidth, kHeight, kOrange, 1), 0u);
    session.UpdateSceneRenderState(LayeredSceneState(kWidth, kHeight, {LayerFrameSource(L"layer")}, 1.0));
    session.UpdateDisplayFeedSourcePublications({ProgramPublication(L"published")});
    Attach(ProgramFeed());
    Frames(3);
    {
        CachedSourceVideoFrame published;
        ASSERT_TRUE(session.TryReadLatestSourceVideoFrame(L"published", published));
        EXPECT_EQ(published.kind, kCachedFrameGpu);
        GraphicsOutputFrameRequest request;
        request.feed = ProgramFeed();
        request.feed.layoutId = L"L";
        request.displayKind = 3;
        request.width = kWidth;
        request.height = kHeight;
        ASSERT_TRUE(session.CaptureOutputFrame(request).valid);
    }
    const std::weak_ptr<Gpu::Device> oldDevice = DeviceState()->device;

    LoseTheDeviceAndRecover();
    EXPECT_EQ(session.Snapshot().gpuDeviceRevision, 2u);
    CachedSourceVideoFrame published;
    EXPECT_FALSE(session.TryReadLatestSourceVideoFrame(L"published", published))
        << "the published frame of the old device is gone";
    published = {};
    EXPECT_TRUE(Released(oldDevice)) << "something still holds a frame or a resource of the old device";

    // The session goes on with the new device: publications, pictures and captures.
    Frames(3);
    ASSERT_TRUE(session.TryReadLatestSourceVideoFrame(L"published", published));
    EXPECT_EQ(published.kind, kCachedFrameGpu);
    EXPECT_TRUE(NearPixel(CentreOf(Shown(0)), kOrange));
}

TEST_F(GraphicsSessionSourcePictures, AGpuCaptureWhoseSubmissionIsLostSaysSo)
{
    session.UpdateSceneRenderState(LayeredSceneState(kWidth, kHeight, {LayerFrameSource(L"layer")}, 1.0));
    GraphicsOutputFrameRequest request;
    request.feed = ProgramFeed();
    request.displayKind = 3;
    request.width = kWidth;
    request.height = kHeight;
    // Two frames' captures: the exporter has a free slot for the next one.
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_TRUE(session.CaptureOutputFrame(request).valid);
        NextFrame();
    }
    // Its frame would never complete, so the capture fails instead of handing it out.
    DeviceState()->device->FailNextSubmitAsLostForTesting();
    EXPECT_EQ(ThrownBy([&] { session.CaptureOutputFrame(request); }),
              (Thrown{"The Metal output frame command failed.", 11}));
}

TEST_F(GraphicsSessionSourcePictures, ABorrowedCopyThatSpansARecoveryIsEmpty)
{
    Attach(ProgramFeed());
    auto surface = Gpu::Surface::Create(Gpu::SurfaceProperties{4, 4, 4, 64, 4096, 0x42475241});
    ASSERT_TRUE(surface);
    OrvexRuntimeGpuTextureFrameView view =
        GpuFrame(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 4, 4, ORVEX_GPU_HANDLE_KIND_SURFACE_ID, surface->Id(), 0);
    view.resource.flags = ORVEX_GPU_TEXTURE_FLAG_BORROWED;
    view.synchronization.kind = ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE;

    const Platform::RetainedGpuResource before = session.CopyBorrowedSourceFrame(L"camera", view, {});
    ASSERT_EQ(before.status, 0u);
    EXPECT_TRUE(before.copied);
    EXPECT_NE(before.handle, 0u);
    EXPECT_EQ(before.deviceRevision, 1u);

    // The device is lost and replaced between the copy and its check.
    bool recovered = false;
    session.SetBorrowedCopyCompletedHookForTesting([&] {
        if (!recovered)
        {
            recovered = true;
            LoseTheDeviceAndRecover();
        }
    });
    const Platform::RetainedGpuResource spanning = session.CopyBorrowedSourceFrame(L"camera", view, {});
    ASSERT_TRUE(recovered);
    EXPECT_EQ(spanning.handle, 0u);
    EXPECT_FALSE(spanning.retention);
    EXPECT_FALSE(spanning.copied);
    EXPECT_EQ(spanning.deviceRevision, 0u);

    const Platform::RetainedGpuResource after = session.CopyBorrowedSourceFrame(L"camera", view, {});
    EXPECT_TRUE(after.copied);
    EXPECT_NE(after.handle, 0u);
    EXPECT_EQ(after.deviceRevision, 2u);
}

TEST_F(GraphicsSessionSourcePictures, DisplayFiguresAreRecomputedAtMostOnceASecond)
{
    // Find a frame that refreshed the figures: the first that counts the display.
    Attach(ProgramFeed());
    int frames = 0;
    while (session.PerformanceSnapshot().showingDisplays == 0 && frames < 70)
    {
        NextFrame();
        ++frames;
    }
    ASSERT_EQ(session.PerformanceSnapshot().showingDisplays, 1u);

    // A second display shows from its attach on; the figures count it only once a second
    // (1 s at 60/1 is 60 intervals of 16,666,666 ns, just under a second) has passed.
    Attach(ProgramFeed());
    for (int frame = 1; frame <= 60; ++frame)
    {
        NextFrame();
        ASSERT_EQ(session.PerformanceSnapshot().showingDisplays, 1u) << frame;
    }
    NextFrame();
    EXPECT_EQ(session.PerformanceSnapshot().showingDisplays, 2u);
    EXPECT_EQ(session.Snapshot().displays.size(), 2u);
}

} // namespace
} // namespace Orvex::Tests::Graphics
