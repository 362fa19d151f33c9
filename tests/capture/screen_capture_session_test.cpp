/*
 * Runs whole window and display capture sessions against a virtual X display and checks the frames
 * they hand over, how they end and how they fail. The harness builds the callbacks for a session:
 * a submitted frame is looked up as a shared surface, probed for one pixel, shown to an optional
 * inspection and kept, and a scripted answer goes back. Probe, answers and inspection have to be
 * set before the session starts. Some sessions run on the test's own thread until the sink closes;
 * others run on a capture thread until the stop flag is set or the window is lost.
 */
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/ScreenVideoCapture.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/RecordingAudioSink.h"
#include "tests/capture/support/TestWindows.h"
#include "tests/graphics/support/BackendFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
namespace Graphics = Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
namespace Providers = Orvex::Native::Runtime::Providers;

namespace
{

struct DeliveredFrame
{
    // Kept for checks after the callback. The surface behind its handle may be reused by then,
    // which is why the probe is read during the call.
    OrvexRuntimeGpuTextureFrameView view{};
    // BGRA of the pixel the test asked for, read from the surface while it was handed over.
    std::array<std::uint8_t, 4> probe{};
};

// Callbacks of one video session: frames are kept, the sink's answers scripted, and an
// optional inspection runs on each frame while its surface is lent.
class VideoSessionHarness
{
public:
    using Inspect = std::function<void(const OrvexRuntimeGpuTextureFrameView&)>;

    // The callbacks capture this, so the harness must stay in place and outlive the session. The
    // default interval of 10,000,000 ns is 10 ms, at most 100 frames a second. Zero is passed on
    // unchanged, so that a test can check its refusal.
    PlatformVisualCaptureCallbacks Make(std::function<Orvex::Native::Core::GpuContextLease()> lease,
                                        std::int64_t interval = 10'000'000)
    {
        PlatformVisualCaptureCallbacks callbacks;
        callbacks.targetFrameIntervalNanoseconds = interval;
        callbacks.shouldStop = [this] { return stop.load(); };
        callbacks.nextFrameSequence = [this] { return ++sequence; };
        callbacks.acquireGpuContext = std::move(lease);
        callbacks.submitGpuFrame =
            [this](const OrvexRuntimeGpuTextureFrameView& view, const Orvex::Native::Runtime::Av::GpuFrameRegion&)
        {
            DeliveredFrame frame;
            frame.view = view;
            const auto surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(view.resource.handle));
            if (surface)
            {
                // Rows are stepped by bytesPerRow because they may be padded: pixel (500, 150)
                // with 4032-byte rows lies at 150 * 4032 + 500 * 4 = 606800. The probe must lie
                // inside the frame.
                const std::uint8_t* pixel =
                    surface->PlaneData(0) + probeY * view.resource.planes[0].bytesPerRow + probeX * 4;
                frame.probe = {pixel[0], pixel[1], pixel[2], pixel[3]};
            }
            // Runs before the frame is counted, so once WaitForFrames sees a frame, its inspection
            // has finished and the test thread can read what it left behind.
            if (inspect)
            {
                inspect(view);
            }
            std::lock_guard lock(mutex);
            frames.push_back(frame);
            changed.notify_all();
            OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_ADMITTED;
            // Answers are used up in order, one per frame. With none left, further frames are
            // admitted, so the session goes on until it is stopped or its target goes away.
            if (!answers.empty())
            {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        };
        callbacks.reportDegraded = [](const Providers::SourceProviderResult&) {};
        callbacks.reportRecovered = [this] { recovered.fetch_add(1); };
        callbacks.takeSelectionToken = [] { return std::string(); };
        callbacks.rememberSelectionToken = [](std::string, std::shared_ptr<void>) {};
        return callbacks;
    }

    bool WaitForFrames(std::size_t count, std::chrono::milliseconds limit = 20s)
    {
        // The predicate is checked before the first wait, so frames that arrived earlier count
        // too. False means the limit passed with too few frames.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return frames.size() >= count; });
    }

    std::vector<DeliveredFrame> Frames()
    {
        std::lock_guard lock(mutex);
        return frames;
    }

    std::atomic<bool> stop{false};
    std::atomic<int> recovered{0};
    std::uint64_t sequence = 0;
    std::uint32_t probeX = 0;
    std::uint32_t probeY = 0;
    std::deque<OrvexRuntimeQueueAdmission> answers;
    Inspect inspect;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<DeliveredFrame> frames;
};

// Goes through the catalog, so a session gets the descriptor that the catalog itself lists. A
// window that is not listed gives a default descriptor.
WindowTargetDescriptor TargetOf(const TestWindow& window)
{
    WindowTargetDescriptor target;
    for (const WindowTargetDescriptor& listed : CaptureCatalog::EnumerateCapturableWindows())
    {
        if (listed.nativeId == window.Id())
        {
            target = listed;
        }
    }
    return target;
}

class ScreenCaptureTest : public Orvex::Tests::Graphics::BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Starts the shared X server if it is not up yet, and otherwise just returns its name. The
        // display member is built with the fixture, before SetUp runs.
        XvfbDisplay();
    }

    std::function<Orvex::Native::Core::GpuContextLease()> Lease()
    {
        // Runs when the session asks for a context, not when the callbacks are built, so the
        // device must still exist during the session.
        return [this] { return device->AcquireNativeGpuContext(1); };
    }

    TestDisplayConnection display;
};

} // namespace

TEST_F(ScreenCaptureTest, ACoveredWindowIsCapturedWithItsOwnPixelsThroughTheRenderersImport)
{
    // 1001 pixels make 4004-byte rows, which the surface pads to 64 bytes.
    TestWindow red(display,
                   {100, 100, 1001, 300, 0xFF0000, "Red", "red", "Red", static_cast<std::uint32_t>(::getpid())});
    // Made after red and therefore stacked above it. Green spans 1400 by 700 from the origin and
    // red ends at (1101, 400), so red is fully covered: reading the screen area would give green,
    // and only the window's own contents give red.
    TestWindow green(display, {0, 0, 1400, 700, 0x00FF00, "Green", "green", "Green", 1});
    const WindowTargetDescriptor target = TargetOf(red);
    ASSERT_EQ(target.nativeId, red.Id());

    auto frameTarget = FrameTarget(16, 16);
    std::array<std::uint8_t, 4> imported{};
    bool importFailed = false;
    VideoSessionHarness harness;
    // Relative to the window, not the screen: near the middle of its 1001 by 300 pixels.
    harness.probeX = 500;
    harness.probeY = 150;
    // Closing on the first frame ends the session, so the call below returns by itself with
    // exactly one frame kept.
    harness.answers = {ORVEX_RUNTIME_QUEUE_CLOSED};
    harness.inspect = [&](const OrvexRuntimeGpuTextureFrameView& view)
    {
        // Passes the lent surface on as a cached GPU frame, with its own synchronization and
        // stamp. This has to happen inside the callback, while the surface is still lent.
        Graphics::CachedSourceVideoFrame frame;
        frame.kind = Graphics::kCachedFrameGpu;
        frame.format = view.format;
        frame.textureResource = view.resource;
        frame.synchronization = view.synchronization;
        frame.frameStamp = view.sequenceNumber;
        Graphics::SourceTextureResource resource;
        const auto thrown = Orvex::Tests::Graphics::ThrownBy(
            [&] { backend->UpdateSourceTexture(*device, *frameTarget, resource, frame); });
        if (!(thrown == Orvex::Tests::Graphics::Thrown{}) || !resource.planes[0])
        {
            // A flag carries the failure out, since a fatal assertion in here would leave only the
            // lambda and not the test.
            importFailed = true;
            return;
        }
        CommitAndWait(*frameTarget);
        imported = Pixel(resource.planes[0]->ReadBack(), view.format.width, 500, 150);
    };
    WindowCaptureSettings settings;
    settings.captureCursor = false;
    const auto result = RunPlatformWindowCaptureSession(settings, target, harness.Make(Lease()));
    EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    const auto frames = harness.Frames();
    ASSERT_EQ(frames.size(), 1u);
    const auto& view = frames[0].view;
    EXPECT_FALSE(importFailed);
    // Bytes are in blue, green, red order, so 0, 0, 255 is the window's 0xFF0000. The covering
    // window would give 0, 255, 0.
    EXPECT_EQ(imported[0], 0);
    EXPECT_EQ(imported[1], 0);
    EXPECT_EQ(imported[2], 255);
    EXPECT_EQ(frames[0].probe[2], 255);
    EXPECT_EQ(frames[0].probe[1], 0);
    EXPECT_EQ(view.frameFlags, 12u);
    EXPECT_EQ(view.presentationFlags, 4u);
    EXPECT_EQ(view.format.width, 1001u);
    EXPECT_EQ(view.format.height, 300u);
    EXPECT_EQ(view.resource.backend, ORVEX_GPU_BACKEND_VULKAN);
    EXPECT_EQ(view.resource.handleKind, ORVEX_GPU_HANDLE_KIND_SURFACE_ID);
    EXPECT_EQ(view.synchronization.kind, ORVEX_GPU_SYNCHRONIZATION_SURFACE_USE);
    // 1001 * 4 = 4004, rounded up to the next multiple of 64, is 63 * 64 = 4032.
    EXPECT_EQ(view.resource.planes[0].bytesPerRow, 4032u);
    EXPECT_EQ(view.resource.deviceIdentity.registryId, device->AcquireNativeGpuContext(1).context.adapter.registryId);
    EXPECT_EQ(view.presentationTime.timebaseDenominator, 1000000000u);
}

TEST_F(ScreenCaptureTest, ADisplaySessionFlagsRefusedFramesAndEndsWhenTheSinkCloses)
{
    TestWindow blue(display, {200, 300, 100, 100, 0x0000FF, "Blue", "blue", "Blue", 1});
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_EQ(displays.size(), 1u);
    VideoSessionHarness harness;
    // Relative to the screen this time: the blue window covers x 200 to 299 and y 300 to 399, so
    // this is its middle.
    harness.probeX = 250;
    harness.probeY = 350;
    harness.answers = {ORVEX_RUNTIME_QUEUE_ADMITTED, ORVEX_RUNTIME_QUEUE_FULL, ORVEX_RUNTIME_QUEUE_ADMITTED,
                       ORVEX_RUNTIME_QUEUE_ADMITTED, ORVEX_RUNTIME_QUEUE_CLOSED};
    DisplayCaptureSettings settings;
    const auto result = RunPlatformDisplayCaptureSession(settings, displays[0], harness.Make(Lease()));
    EXPECT_TRUE(result.Succeeded());
    const auto frames = harness.Frames();
    ASSERT_EQ(frames.size(), 5u);
    // The first frame carries 12, which is 8 + 4. The second carries nothing and is refused as
    // FULL, so the third carries 8 again to mark the gap before it. Once that one is admitted, the
    // flags return to 0.
    EXPECT_EQ(frames[0].view.frameFlags, 12u);
    EXPECT_EQ(frames[1].view.frameFlags, 0u);
    EXPECT_EQ(frames[2].view.frameFlags, 8u);
    EXPECT_EQ(frames[3].view.frameFlags, 0u);
    // One refusal followed by an admitted frame counts as one recovery, however many admitted
    // frames come after it.
    EXPECT_EQ(harness.recovered.load(), 1);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].view.format.width, 1920u);
        // 1920 * 4 = 7680 is already 120 * 64, so these rows have no padding.
        EXPECT_EQ(frames[i].view.resource.planes[0].bytesPerRow, 7680u);
        // The refused frame used up a number too, so the numbers run from 1 to 5 without a gap.
        EXPECT_EQ(frames[i].view.sequenceNumber, i + 1);
        EXPECT_EQ(frames[i].probe[0], 255) << i;
        EXPECT_EQ(frames[i].probe[2], 0) << i;
        if (i > 0)
        {
            EXPECT_GT(frames[i].view.presentationTime.value, frames[i - 1].view.presentationTime.value);
        }
    }
}

TEST_F(ScreenCaptureTest, SessionsThatCannotRunFailBeforeCapturing)
{
    TestWindow window(display, {0, 0, 64, 64, 0x808080, "Grey", "grey", "Grey", 1});
    const WindowTargetDescriptor target = TargetOf(window);
    // The codes tell the failures apart: 1 for a bad setting, 9 for an unsuitable graphics device,
    // 4 for a missing target. Messages are compared in full, so changing their wording breaks this
    // test.
    struct Case
    {
        const char* name;
        std::function<Providers::SourceProviderResult(VideoSessionHarness&)> run;
        OrvexRuntimeStatusCode code;
        std::wstring message;
    };
    const std::vector<Case> cases{
        {"no frame interval",
         [&](VideoSessionHarness& h) { return RunPlatformWindowCaptureSession({}, target, h.Make(Lease(), 0)); }, 1,
         L"Choose a layout frame rate before starting capture."},
        {"a lease of another backend",
         [&](VideoSessionHarness& h)
         {
             return RunPlatformWindowCaptureSession({}, target,
                                                    h.Make(
                                                        [this]
                                                        {
                                                            auto lease = device->AcquireNativeGpuContext(1);
                                                            lease.context.backend = ORVEX_GPU_BACKEND_DIRECT3D11;
                                                            return lease;
                                                        }));
         },
         9, L"The graphics device cannot import captured frames."},
        {"a context without surface import",
         [&](VideoSessionHarness& h)
         {
             return RunPlatformWindowCaptureSession({}, target,
                                                    h.Make(
                                                        [this]
                                                        {
                                                            auto lease = device->AcquireNativeGpuContext(1);
                                                            // Clears this one bit and keeps the rest of a real
                                                            // lease, so nothing but the missing surface import
                                                            // can cause the refusal.
                                                            lease.context.capabilities &=
                                                                ~kGpuContextCapabilitySurfaceImport;
                                                            return lease;
                                                        }));
         },
         9, L"The graphics device cannot import captured frames."},
        {"no window",
         [&](VideoSessionHarness& h)
         {
             WindowTargetDescriptor gone = target;
             gone.nativeId = 0x7FFFFF;
             return RunPlatformWindowCaptureSession({}, gone, h.Make(Lease()));
         },
         4, L"Window is unavailable."},
        {"no display",
         [&](VideoSessionHarness& h)
         {
             DisplayTargetDescriptor missing{L"display:9", L"9", L"Display 1", 0, 0, 1920, 1080, true};
             return RunPlatformDisplayCaptureSession({}, missing, h.Make(Lease()));
         },
         4, L"Display is unavailable."},
    };
    for (const Case& c : cases)
    {
        VideoSessionHarness harness;
        const auto result = c.run(harness);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_TRUE(harness.Frames().empty()) << c.name;
    }
}

TEST_F(ScreenCaptureTest, DestroyingTheWindowEndsTheSession)
{
    auto window = std::make_unique<TestWindow>(
        display, TestWindowSpec{10, 10, 128, 96, 0x123456, "Short lived", "short", "Short", 1});
    const WindowTargetDescriptor target = TargetOf(*window);
    VideoSessionHarness harness;
    // Needs its own thread, because this one destroys the window meanwhile. Locals are destroyed
    // in reverse order, so the session goes before the harness and target that its lambda refers
    // to.
    CaptureThread session([&] { return RunPlatformWindowCaptureSession({}, target, harness.Make(Lease())); },
                          &harness.stop);
    // Three frames prove that capturing has begun, so the loss is met in mid-session and gives a
    // different message from a window that was missing at the start.
    ASSERT_TRUE(harness.WaitForFrames(3));
    window->Destroy();
    ASSERT_TRUE(session.WaitDone(10s));
    const auto result = session.Result();
    EXPECT_EQ(result.code, 4u);
    EXPECT_EQ(result.message, L"Capture target became unavailable.");
    EXPECT_EQ(static_cast<std::int32_t>(result.nativeCode), -1);
}

TEST_F(ScreenCaptureTest, ASurfaceTheRendererStillReadsIsNotOverwritten)
{
    TestWindow window(display, {10, 10, 64, 32, 0x00FFFF, "Held", "held", "Held", 1});
    const WindowTargetDescriptor target = TargetOf(window);
    VideoSessionHarness harness;
    // The renderer holds every surface it is given: after the ring of three, frames are
    // skipped until one comes back.
    std::vector<std::shared_ptr<Gpu::Surface>> held;
    harness.inspect = [&](const OrvexRuntimeGpuTextureFrameView& view)
    {
        auto surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(view.resource.handle));
        // The first three surfaces get an extra use that is dropped only further down. The fourth
        // is stored without one and later frames leave the list alone, so the session can keep
        // reusing that surface.
        if (held.size() < 3)
        {
            surface->IncrementUseCount();
            held.push_back(surface);
        }
        else if (held.size() == 3)
        {
            held.push_back(surface);
        }
    };
    CaptureThread session([&] { return RunPlatformWindowCaptureSession({}, target, harness.Make(Lease())); },
                          &harness.stop);
    ASSERT_TRUE(harness.WaitForFrames(3));
    // 100 ms is ten frame intervals, time enough for a fourth frame to show up if a held surface
    // were overwritten.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(harness.Frames().size(), 3u);
    // Frees only the first surface, so the fourth frame has to come back with the handle of frame
    // 0.
    held[0]->DecrementUseCount();
    ASSERT_TRUE(harness.WaitForFrames(4));
    harness.stop = true;
    ASSERT_TRUE(session.WaitDone());
    EXPECT_TRUE(session.Result().Succeeded());
    const auto frames = harness.Frames();
    EXPECT_EQ(frames[3].view.resource.handle, frames[0].view.resource.handle);
    // Frames skipped for want of a free surface leave a gap, marked with the same bit as after a
    // refused frame.
    EXPECT_EQ(frames[3].view.frameFlags & 8u, 8u);
    // Dropped only after the session has ended, so neither of these surfaces could have served for
    // the fourth frame.
    held[1]->DecrementUseCount();
    held[2]->DecrementUseCount();
}

TEST_F(ScreenCaptureTest, ThePointerIsDrawnIntoTheFrameOnlyWhenAsked)
{
    TestWindow plain(display, {0, 0, 400, 400, 0x204060, "Plain", "plain", "Plain", 1});
    xcb_warp_pointer(display.Get(), XCB_WINDOW_NONE, display.Screen()->root, 0, 0, 0, 0, 200, 200);
    // xcb only queues the warp. Waiting for the reply to a later request flushes the queue and
    // proves the warp was handled, as the server takes a connection's requests in order. The
    // caller has to free the reply.
    std::free(xcb_get_input_focus_reply(display.Get(), xcb_get_input_focus(display.Get()), nullptr));
    const auto displays = CaptureCatalog::EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    // Counts the pixels around the pointer that are not the window's colour.
    const auto changedAroundPointer = [&](bool drawCursor)
    {
        // Stays -1 if no frame arrives, which fails both expectations below, being neither 0 nor
        // above 0.
        int changed = -1;
        VideoSessionHarness harness;
        harness.answers = {ORVEX_RUNTIME_QUEUE_CLOSED};
        harness.inspect = [&](const OrvexRuntimeGpuTextureFrameView& view)
        {
            const auto surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(view.resource.handle));
            changed = 0;
            // Covers 40 by 40 pixels around the pointer at (200, 200), well inside the window, so
            // without a pointer all 1600 match.
            for (std::uint32_t y = 180; y < 220; ++y)
            {
                for (std::uint32_t x = 180; x < 220; ++x)
                {
                    const std::uint8_t* p = surface->PlaneData(0) + y * view.resource.planes[0].bytesPerRow + x * 4;
                    // The window's 0x204060 is stored as blue 0x60, green 0x40, red 0x20.
                    changed += (p[0] != 0x60 || p[1] != 0x40 || p[2] != 0x20) ? 1 : 0;
                }
            }
        };
        DisplayCaptureSettings settings;
        settings.captureCursor = drawCursor;
        EXPECT_TRUE(RunPlatformDisplayCaptureSession(settings, displays[0], harness.Make(Lease())).Succeeded());
        return changed;
    };
    EXPECT_EQ(changedAroundPointer(false), 0);
    EXPECT_GT(changedAroundPointer(true), 0);
}
