/*
 * Drives a virtual camera publisher session against a camera daemon and client processes, with a
 * scripted frame source in place of the graphics session. A Publisher ties them together: the
 * session asks SurfaceFrames for a capture, waits until its surface reaches the capture's wait
 * value and publishes it, while state changes come back through a callback into a list. Both
 * helpers lock a mutex, because the tests read their lists while the session is still running.
 * Tests that compare sizes or rates wait for the client's first output before they start the
 * publisher.
 */
#include "platform-linux/camera/VirtualCameraClient.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/virtualcamera/VirtualCameraNames.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"
#include "tests/camera_extension/support/CameraSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

namespace
{

namespace Output = Orvex::Native::Output;
using namespace Orvex::Native::Runtime::VirtualCamera;
using namespace Orvex::Tests::CameraExtension;
using Orvex::Platform::Gpu::Surface;

// A frame source as the graphics session's is: a ring of memfd surfaces filled with
// one colour, published to a rising value before the capture is handed out.
class SurfaceFrames
{
public:
    // The order is blue, green, red, so the default is pure red and reaches a client as {0, 0,
    // 255, 255}.
    explicit SurfaceFrames(std::array<std::uint8_t, 3> bgr = {0, 0, 255}) : bgr_(bgr) {}

    // The request is recorded before the outcome is chosen, so failed calls count too. The lock is
    // held for the whole call, which keeps the ring, the counters and the recorded lists in step
    // with each other.
    Output::OutputVideoFrameCapture operator()(const VirtualCameraFrameRequest& request)
    {
        std::lock_guard lock(mutex_);
        // Taken before the push, so it is the zero-based number of this request. With failFirst_
        // at 29, requests 0 to 28 fail and request 29 is the first to return a capture.
        const std::size_t index = requests_.size();
        requests_.push_back(request);
        requestTimes_.push_back(std::chrono::steady_clock::now());
        if (failing_ || index < failFirst_)
        {
            Output::OutputVideoFrameCapture failed;
            failed.result = Output::MakeOutputResult(Output::OutputErrorCode::Failed, L"no frame");
            return failed;
        }
        // Surfaces are used in turn and keep their pixels between uses, since the colour does not
        // change. After a size change each ring entry is replaced when its turn comes, not all at
        // once.
        auto& surface = ring_[next_++ % ring_.size()];
        if (!surface || surface->Properties().width != request.width || surface->Properties().height != request.height)
        {
            // Drops the ring's reference to the old surface. A capture that still holds it through
            // gpuLifetime keeps it alive.
            surface = FilledSurface(request.width, request.height, bgr_);
        }
        Output::OutputVideoFrameCapture capture;
        capture.storage = Output::OutputCaptureGpuTexture;
        capture.format.width = request.width;
        capture.format.height = request.height;
        capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
        capture.gpuTexture.backend = ORVEX_GPU_BACKEND_VULKAN;
        capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
        capture.gpuTexture.handle = surface->Id();
        capture.gpuTexture.planeCount = 1;
        capture.gpuSync.size = sizeof(OrvexGpuSynchronizationPoint);
        capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
        // One counter serves the whole ring and rises with each capture, so a reused surface waits
        // for a value above its last one. The first surface gets 1 and, six captures later, 7.
        // With a counter per surface or a constant value, an old publish could satisfy a new wait.
        capture.gpuSync.waitValue = ++published_;
        // A stalled frame's GPU work never completes: its surface is not published.
        if (index < stallFrom_)
        {
            surface->Publish(capture.gpuSync.waitValue);
        }
        // The handle is only an id, so the capture also shares ownership of the surface. Without
        // it, a size change in the ring could free the surface while the capture is still in use.
        capture.gpuLifetime = surface;
        return capture;
    }

    void SetFailing(bool failing)
    {
        std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Returns a copy, so a test can walk the list while the publisher keeps adding requests to the
    // original.
    std::vector<VirtualCameraFrameRequest> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The first `failFirst` requests fail; from request `stallFrom` on the frames' GPU
    // work never completes.
    void SetScript(std::size_t failFirst, std::size_t stallFrom)
    {
        std::lock_guard lock(mutex_);
        failFirst_ = failFirst;
        stallFrom_ = stallFrom;
    }
    std::vector<std::chrono::steady_clock::time_point> RequestTimes()
    {
        std::lock_guard lock(mutex_);
        return requestTimes_;
    }

    // Static, so a test can make a surface without a frame source. The surface is returned
    // unpublished; a wait on it ends only after someone calls Publish.
    static std::shared_ptr<Surface> FilledSurface(std::uint32_t width, std::uint32_t height,
                                                  std::array<std::uint8_t, 3> bgr = {0, 0, 255})
    {
        Orvex::Platform::Gpu::SurfaceProperties properties;
        properties.width = width;
        properties.height = height;
        properties.bytesPerElement = 4;
        // The width is widened to 64 bits before the multiplication, so a large width cannot
        // overflow 32 bits.
        properties.bytesPerRow = Orvex::Platform::Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
        properties.allocationSize = Orvex::Platform::Gpu::AlignSurfaceAllocationSize(properties.bytesPerRow * height);
        properties.pixelFormat = 0x42475241;
        auto surface = Surface::Create(properties);
        for (std::uint32_t y = 0; y < height; ++y)
        {
            // Rows are found through bytesPerRow, not width * 4, because alignment can make a row
            // longer than its pixels.
            std::uint8_t* row = surface->PlaneData(0) + y * properties.bytesPerRow;
            for (std::uint32_t x = 0; x < width; ++x)
            {
                row[x * 4 + 0] = bgr[0];
                row[x * 4 + 1] = bgr[1];
                row[x * 4 + 2] = bgr[2];
                row[x * 4 + 3] = 255;
            }
        }
        return surface;
    }

private:
    std::array<std::uint8_t, 3> bgr_;
    std::mutex mutex_;
    std::vector<VirtualCameraFrameRequest> requests_;
    // Filled in step with requests_: entry n is the time at which request n arrived.
    std::vector<std::chrono::steady_clock::time_point> requestTimes_;
    std::size_t failFirst_ = 0;
    // No request index reaches SIZE_MAX in practice, so by default each capture's surface is
    // published.
    std::size_t stallFrom_ = SIZE_MAX;
    std::array<std::shared_ptr<Surface>, 6> ring_;
    std::size_t next_ = 0;
    std::uint64_t published_ = 0;
    bool failing_ = false;
};

// One state callback as it arrived. The text is the one in the snapshot at that moment, which can
// lag behind the state.
struct Recorded
{
    std::uint32_t state;
    std::wstring stateText;
    bool fromPublishState;
    // Lets a test measure how long the last frame request was held before the failure was
    // reported.
    std::chrono::steady_clock::time_point when;
};

// The session is declared last and so destroyed first, while the mutex and the list its callback
// writes to still exist. Moving it up would let a late callback touch destroyed members. The
// callback also holds `this`, so the object has to stay where it was built.
struct Publisher
{
    std::shared_ptr<SurfaceFrames> frames = std::make_shared<SurfaceFrames>();
    std::mutex mutex;
    std::vector<Recorded> states;
    std::unique_ptr<VirtualCameraPublisherSession> session;

    explicit Publisher(std::uint32_t slot, std::wstring layoutId = L"layout-1")
    {
        VirtualCameraPublisherConfig config;
        config.layoutId = std::move(layoutId);
        config.layoutName = L"Main";
        config.slot = slot;
        config.width = 1920;
        config.height = 1080;
        // 30000/1001 is about 29.97 frames per second, which the snapshot reports as 30.
        config.frameRateNumerator = 30000;
        config.frameRateDenominator = 1001;
        config.extensionProgram = ORVEX_TEST_CAMERA_EXTENSION_PROGRAM;
        // SurfaceFrames has a mutex and cannot be copied, so the lambda carries a shared pointer
        // to it. The test therefore reads the same lists that the session's calls fill.
        config.frameSource = [frames = frames](const VirtualCameraFrameRequest& request) { return (*frames)(request); };
        config.stateCallback = [this](const VirtualCameraPublisherSnapshot& snapshot, bool fromPublishState)
        {
            std::lock_guard lock(mutex);
            states.push_back({snapshot.state, snapshot.stateText, fromPublishState, std::chrono::steady_clock::now()});
        };
        session = std::make_unique<VirtualCameraPublisherSession>(std::move(config));
    }

    // Copies the states in the order of the callbacks, repeats included, so a test can compare the
    // whole run with one expected list.
    std::vector<std::uint32_t> StateSequence()
    {
        std::lock_guard lock(mutex);
        std::vector<std::uint32_t> sequence;
        for (const auto& recorded : states)
        {
            sequence.push_back(recorded.state);
        }
        return sequence;
    }
};

TEST(VirtualCameraPublisher, SlotsNormalizeToTheirNamesAndAFreshPublisherIsReady)
{
    // Slots below 1 become 1 and slots above 8 become 8, and slot 1 has no number in its name. The
    // last row would be negative as a signed 32-bit value and would then clamp to 1, so it also
    // pins the unsigned comparison.
    const struct
    {
        std::uint32_t slot;
        std::uint32_t normalized;
        std::wstring_view name;
    } cases[] = {{0, 1, L"Orvex Virtual Camera"},   {1, 1, L"Orvex Virtual Camera"},
                 {2, 2, L"Orvex Virtual Camera 2"}, {8, 8, L"Orvex Virtual Camera 8"},
                 {9, 8, L"Orvex Virtual Camera 8"}, {4000000000u, 8, L"Orvex Virtual Camera 8"}};
    for (const auto& row : cases)
    {
        EXPECT_EQ(NormalizeVirtualCameraIndex(row.slot), row.normalized);
        EXPECT_EQ(VirtualCameraName(row.slot), row.name);
        Publisher publisher(row.slot);
        const auto snapshot = publisher.session->Snapshot();
        EXPECT_EQ(snapshot.slot, row.normalized);
        EXPECT_EQ(snapshot.name, row.name);
        EXPECT_EQ(snapshot.stateText, L"Ready");
        EXPECT_EQ(snapshot.state, kVirtualCameraStopped);
        EXPECT_EQ(snapshot.width, 1920u);
        // 1920 pixels of 4 bytes make 7680 bytes per row.
        EXPECT_EQ(snapshot.rowBytes, 7680u);
        EXPECT_EQ(snapshot.frameRate, 30u);
        EXPECT_EQ(snapshot.layoutName, L"Main");
        // Building a publisher reports nothing; the first callback comes with a start, a stop or
        // PublishState.
        EXPECT_TRUE(publisher.StateSequence().empty());
    }
    // A publisher that never started reports Stopped after a stop.
    Publisher fresh(3);
    fresh.session->Stop(0);
    EXPECT_EQ(fresh.session->Snapshot().stateText, L"Stopped");
    EXPECT_EQ(fresh.StateSequence(), std::vector<std::uint32_t>{kVirtualCameraStopped});
    fresh.session->PublishState();
    // PublishState has to have called back by the time it returns, since its entry is read here
    // without a wait. The lock comes after that call because the callback takes the same mutex and
    // would deadlock otherwise.
    std::lock_guard lock(fresh.mutex);
    EXPECT_TRUE(fresh.states.back().fromPublishState);
}

TEST(VirtualCameraPublisher, ClientRatesRoundToWholeFramesWithinOneToOneHundredTwenty)
{
    // A rate of 0 stands for a refused value. The range is checked before rounding: 120.01 would
    // round to 120 and 0.5 to 1, yet both are refused, while 2.5 is in range and rounds up to 3.
    // NaN compares false with both bounds, so a check written only as "below 1 or above 120" would
    // let it through.
    const struct
    {
        double fps;
        std::uint32_t rate;
    } cases[] = {{29.97, 30}, {30.0, 30}, {59.94, 60}, {1.0, 1},          {120.0, 120}, {2.5, 3},
                 {0.5, 0},    {240.0, 0}, {120.01, 0}, {std::nan(""), 0}, {HUGE_VAL, 0}};
    for (const auto& row : cases)
    {
        EXPECT_EQ(NegotiatedVirtualCameraFrameRate(row.fps), row.rate) << row.fps;
    }
}

TEST(VirtualCameraPublisher, AClientsFormatGivesTheTableSizeAndAWholeRateOrIsUnsupported)
{
    using Orvex::Platform::Camera::CameraTime;
    // The duration is the length of one frame in seconds, value over timescale: {1001, 30000} is
    // 29.97 frames per second and gives 30. Rows with rate 0 are unsupported: indexes 14 and -1
    // lie outside the table, {2, 1} is half a frame per second, {1, 240} is too fast, and a zero
    // on either side gives no usable rate.
    const struct
    {
        std::int32_t index;
        CameraTime duration;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t rate;
    } cases[] = {{13, {1, 30}, 1440, 1080, 30},  {1, {1001, 30000}, 1280, 720, 30},
                 {4, {1, 120}, 7680, 4320, 120}, {0, {1, 1}, 1920, 1080, 1},
                 {14, {1, 30}, 0, 0, 0},         {-1, {1, 30}, 0, 0, 0},
                 {0, {2, 1}, 0, 0, 0},           {0, {1, 240}, 0, 0, 0},
                 {0, {0, 30}, 0, 0, 0},          {0, {1, 0}, 0, 0, 0}};
    for (const auto& row : cases)
    {
        Orvex::Platform::Camera::CameraStreamProperties properties;
        properties.activeFormatIndex = row.index;
        properties.frameDuration = row.duration;
        // The sevens are marks. A refused format has to leave the output as it was, which the
        // width check in the unsupported branch confirms.
        VirtualCameraClientFormat format{7, 7, 7};
        const auto result = ReadVirtualCameraClientFormat(properties, format);
        if (row.rate == 0)
        {
            EXPECT_EQ(result.code, VirtualCameraResultCode::Unsupported) << row.index << " " << row.duration.timescale;
            EXPECT_EQ(result.message, L"Virtual camera does not support this video format.");
            EXPECT_EQ(format.width, 7u);
        }
        else
        {
            ASSERT_FALSE(result.Failed()) << row.index;
            EXPECT_EQ(format.width, row.width) << row.index;
            EXPECT_EQ(format.height, row.height) << row.index;
            EXPECT_EQ(format.frameRate, row.rate) << row.index;
        }
    }
}

TEST(VirtualCameraPublisher, GpuWaitsEndWhenTheSurfaceIsPublishedTheTimeRunsOutOrAStopComes)
{
    const auto surface = SurfaceFrames::FilledSurface(64, 32);
    // Only the handle, its kind and the synchronization point are filled in, which is all the wait
    // needs; the pixel format and size stay unset.
    Output::OutputVideoFrameCapture capture;
    capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    capture.gpuTexture.handle = surface->Id();
    capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    capture.gpuSync.waitValue = 5;

    std::thread publisher(
        [&]
        {
            std::this_thread::sleep_for(50ms);
            surface->Publish(5);
        });
    // The limit is in nanoseconds, here 30 seconds, and serves only as a ceiling: the publish
    // after 50 ms should end the wait. The empty last argument means there is no stop check.
    EXPECT_TRUE(WaitForVirtualCameraGpuFrame(capture, 30'000'000'000, {}));
    publisher.join();

    // The surface stays at 5, so a wait for 6 cannot succeed and has to use up its 300 ms.
    capture.gpuSync.waitValue = 6;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForVirtualCameraGpuFrame(capture, 300'000'000, {}));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 300ms);

    std::atomic<bool> stop{false};
    std::thread stopper(
        [&]
        {
            std::this_thread::sleep_for(150ms);
            stop = true;
        });
    // The value 6 is still unpublished and the limit is 30 seconds, so an end within 20 seconds
    // can only come from the stop check. The wide margin keeps a slow machine from failing the
    // test.
    const auto stopStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForVirtualCameraGpuFrame(capture, 30'000'000'000, [&] { return stop.load(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 20s);
    stopper.join();

    // The wait value is still the unpublished 6, so the two ready rows show that these kinds do
    // not look at it. A kind the wait does not know counts as not ready.
    const struct
    {
        std::uint32_t kind;
        bool ready;
    } kinds[] = {{ORVEX_GPU_SYNCHRONIZATION_NONE, true}, {ORVEX_GPU_SYNCHRONIZATION_PRODUCER_DONE, true}, {7, false}};
    for (const auto& row : kinds)
    {
        capture.gpuSync.kind = row.kind;
        EXPECT_EQ(WaitForVirtualCameraGpuFrame(capture, 1'000'000, {}), row.ready) << row.kind;
    }
}

TEST(VirtualCameraPublisher, WithoutLayoutOrFrameSourceStartFailsWithVideoUnavailable)
{
    // The layout id is empty while the frame source is present, so the missing layout alone causes
    // the failure.
    Publisher publisher(1, L"");
    const auto result = publisher.session->Start();
    EXPECT_EQ(result.code, VirtualCameraResultCode::Unavailable);
    EXPECT_EQ(result.message, L"Virtual camera video is not available.");
    const auto snapshot = publisher.session->Snapshot();
    EXPECT_EQ(snapshot.state, kVirtualCameraFailed);
    EXPECT_EQ(snapshot.errorText, L"Virtual camera video is not available.");
    // The state and its text are separate: a failed start has the state Failed with the text
    // "Stopped", and the reason is found in errorText.
    EXPECT_EQ(snapshot.stateText, L"Stopped");
    EXPECT_EQ(publisher.StateSequence(), (std::vector<std::uint32_t>{kVirtualCameraStarting, kVirtualCameraFailed}));
    // A failed publisher keeps its failure through a stop, without a callback.
    publisher.session->Stop(0);
    EXPECT_EQ(publisher.session->Snapshot().errorText, L"Virtual camera video is not available.");
    EXPECT_EQ(publisher.StateSequence().size(), 2u);
}

TEST(VirtualCameraPublisher, WithoutTheDaemonStartNeedsApprovalAndStartsItForTheNextStart)
{
    // StartDaemon is left out on purpose here, so that the first start finds no daemon.
    CameraSession session;
    // The daemon the publisher starts inherits this process's environment: it must
    // find the session's PipeWire there.
    Orvex::Tests::ScopedEnvironment environment;
    for (const char* name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR"})
    {
        environment.Set(name, session.Environment().at(name));
    }
    // Slot 9 is normalized to 8, the last camera, as the snapshot confirms further down.
    Publisher publisher(9);
    const auto first = publisher.session->Start();
    EXPECT_EQ(first.code, VirtualCameraResultCode::NeedsApproval);
    EXPECT_EQ(first.message, L"Virtual camera needs approval. Allow the Orvex camera extension in System Settings, "
                             L"then try again.");
    EXPECT_EQ(publisher.session->Snapshot().state, kVirtualCameraFailed);
    // The publisher started the daemon, which comes up with its cameras.
    ASSERT_TRUE(WaitUntil(30s, [&] { return session.CameraNodes().size() == 8; }));
    // A failed start does not use up the session: the same object can start again once the daemon
    // is there.
    const auto second = publisher.session->Start();
    ASSERT_EQ(second.code, VirtualCameraResultCode::Ok) << std::string(second.message.begin(), second.message.end());
    EXPECT_EQ(publisher.session->Snapshot().stateText, L"Publishing feed");
    EXPECT_EQ(publisher.session->Snapshot().slot, 8u);
    ASSERT_TRUE(WaitUntil(20s, [&] { return publisher.session->Snapshot().framesPublished >= 10; }));
    publisher.session->Stop(0);
    EXPECT_FALSE(publisher.session->IsRunning());
    // Stop the daemon this test started.
    Child stop({ORVEX_TEST_CAMERA_EXTENSION_PROGRAM, "--stop"}, session.Environment());
    EXPECT_EQ(stop.Wait(20s), 0);
}

TEST(VirtualCameraPublisher, PublishesToAClientAtItsFormatAndFollowsAFormatChange)
{
    CameraSession session;
    session.StartDaemon();
    const auto path = session.Root() / "small.raw";
    // The client opens slot 2 at a size other than the publisher's configured 1920 by 1080, so the
    // snapshot shows which of the two is used.
    Child client = session.StartClient(2, 640, 360, path, "30000/1001");
    Publisher publisher(2);
    // The client is linked before the publisher reads its format.
    ASSERT_TRUE(WaitUntil(
        30s, [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) >= 640u * 360u * 4u; }));
    ASSERT_EQ(publisher.session->Start().code, VirtualCameraResultCode::Ok);
    // A second start is refused without a callback: the state sequence checked at the end holds a
    // single Starting.
    const auto again = publisher.session->Start();
    EXPECT_EQ(again.code, VirtualCameraResultCode::Unavailable);
    EXPECT_EQ(again.message, L"Virtual camera is already running.");
    auto snapshot = publisher.session->Snapshot();
    EXPECT_EQ(snapshot.state, kVirtualCameraPublishing);
    EXPECT_EQ(snapshot.width, 640u);
    EXPECT_EQ(snapshot.height, 360u);
    EXPECT_EQ(snapshot.frameRate, 30u);
    // Published red frames reach the client.
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              const RawFrames frames = ReadLastRawFrame(path, 640, 360);
                              return frames.Count() > 0 && frames.Pixel(frames.Count() - 1, 10, 10) ==
                                                               std::array<std::uint8_t, 4>{0, 0, 255, 255};
                          }));

    // The client goes and another one comes at a larger size: the requests follow.
    client.Stop();
    const auto large = session.Root() / "large.raw";
    Child second = session.StartClient(2, 1280, 720, large);
    ASSERT_TRUE(WaitUntil(30s,
                          [&]
                          {
                              const auto requests = publisher.frames->Requests();
                              return !requests.empty() && requests.back().width == 1280 &&
                                     requests.back().height == 720;
                          }));
    EXPECT_EQ(publisher.session->Snapshot().width, 1280u);
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              const RawFrames frames = ReadLastRawFrame(large, 1280, 720);
                              return frames.Count() > 0 && frames.Pixel(frames.Count() - 1, 1200, 700) ==
                                                               std::array<std::uint8_t, 4>{0, 0, 255, 255};
                          }));

    publisher.session->Stop(5000);
    snapshot = publisher.session->Snapshot();
    EXPECT_EQ(snapshot.stateText, L"Stopped");
    EXPECT_GT(snapshot.framesPublished, 0u);
    // The smallest size published in this test is 640 by 360, or 921600 bytes a frame. The total
    // has to be at least that for each frame; the - 1 turns the strict comparison into "at least".
    EXPECT_GT(snapshot.bytesPublished, snapshot.framesPublished * 640u * 360u * 4u - 1);
    EXPECT_EQ(publisher.StateSequence(), (std::vector<std::uint32_t>{kVirtualCameraStarting, kVirtualCameraPublishing,
                                                                     kVirtualCameraStopping, kVirtualCameraStopped}));
    {
        // Each change is told before its text is written: the texts the callback saw
        // are the ones before, "Ready", "Starting" and "Publishing feed".
        std::lock_guard lock(publisher.mutex);
        std::vector<std::wstring> texts;
        for (const auto& recorded : publisher.states)
        {
            texts.push_back(recorded.stateText);
        }
        EXPECT_EQ(texts, (std::vector<std::wstring>{L"Ready", L"Starting", L"Publishing feed", L"Publishing feed"}));
    }
    // After the stop the client sees the placeholder again.
    ASSERT_TRUE(WaitUntil(20s,
                          [&]
                          {
                              const RawFrames frames = ReadLastRawFrame(large, 1280, 720);
                              return frames.Count() > 0 && frames.Pixel(frames.Count() - 1, 640, 360) ==
                                                               std::array<std::uint8_t, 4>{245, 235, 230, 255};
                          }));
}

TEST(VirtualCameraPublisher, ConsecutiveFailedFramesEndTheWorkerAfterFiveSecondsOfFramesOrThirty)
{
    // The limit is five seconds' worth of frames but no fewer than 30. At 60 per second that is
    // 300; at 5 per second five seconds give only 25, so 30 applies.
    const struct
    {
        std::string rate;
        std::size_t limit;
    } cases[] = {{"60/1", 300}, {"5/1", 30}};
    for (const auto& row : cases)
    {
        CameraSession session;
        session.StartDaemon();
        const auto path = session.Root() / "failing.raw";
        Child client = session.StartClient(1, 640, 360, path, row.rate);
        ASSERT_TRUE(
            WaitUntil(30s, [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }));
        Publisher publisher(1);
        // Set before the start, so that the very first request fails and the count of consecutive
        // failures begins at request 0.
        publisher.frames->SetFailing(true);
        ASSERT_EQ(publisher.session->Start().code, VirtualCameraResultCode::Ok);
        ASSERT_TRUE(WaitUntil(60s, [&] { return publisher.session->Snapshot().state == kVirtualCameraFailed; }));
        // The count is exact because the worker asks for no further frame once it has given up.
        // One good frame in between would break the run and change the number.
        EXPECT_EQ(publisher.frames->Requests().size(), row.limit) << row.rate;
        EXPECT_EQ(publisher.session->Snapshot().errorText, L"Virtual camera could not capture video frames.");
        EXPECT_FALSE(publisher.session->IsRunning());
        publisher.session->Stop(0);
    }
}

// The last failed frame of the run decides the message: here the failure limit is
// reached by a frame whose GPU work never completes, after a wait of three seconds.
TEST(VirtualCameraPublisher, AGpuWaitOverThreeSecondsFailsTheFrameAsUnsynchronized)
{
    CameraSession session;
    session.StartDaemon();
    const auto path = session.Root() / "stalled.raw";
    Child client = session.StartClient(5, 640, 360, path, "5/1");
    ASSERT_TRUE(WaitUntil(30s, [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }));
    Publisher publisher(5);
    // At 5 frames per second the worker gives up after 30 failed frames in a row.
    publisher.frames->SetScript(29, 29);
    ASSERT_EQ(publisher.session->Start().code, VirtualCameraResultCode::Ok);
    ASSERT_TRUE(WaitUntil(60s, [&] { return publisher.session->Snapshot().state == kVirtualCameraFailed; }));
    EXPECT_EQ(publisher.session->Snapshot().errorText, L"Virtual camera could not synchronize a video frame.");
    const auto times = publisher.frames->RequestTimes();
    ASSERT_EQ(times.size(), 30u);
    std::chrono::steady_clock::time_point failed;
    {
        std::lock_guard lock(publisher.mutex);
        ASSERT_FALSE(publisher.states.empty());
        EXPECT_EQ(publisher.states.back().state, kVirtualCameraFailed);
        failed = publisher.states.back().when;
    }
    // Measured from the last request to the Failed callback, so it covers the three-second wait
    // for the GPU; 100 ms are left as tolerance.
    EXPECT_GE(failed - times.back(), 2900ms);
    publisher.session->Stop(0);
}

// The worker reads the client's format again at most 250 ms after it last did: at 60
// frames per second no more than about fifteen frames are asked for at the old size
// once the format has changed.
TEST(VirtualCameraPublisher, AFormatChangeReachesTheFrameRequestsWithinAQuarterSecond)
{
    CameraSession session;
    session.StartDaemon();
    Publisher publisher(4);
    // With no client the published frames are still taken.
    ASSERT_EQ(publisher.session->Start().code, VirtualCameraResultCode::Ok);
    std::uint32_t error = 0;
    auto control = Orvex::Platform::Camera::VirtualCameraClient::Connect(5000, error);
    ASSERT_NE(control, nullptr) << error;
    // Changes the output stream's format of slot 4 over a control connection, without a client
    // process. True means that the request got through and that the daemon accepted it. Index 1 is
    // 1280 by 720 and index 13 is 1440 by 1080.
    const auto choose = [&](std::int64_t index)
    {
        Orvex::Platform::Camera::CameraRequest request;
        request.type = Orvex::Platform::Camera::CameraMessageType::SetStreamProperties;
        request.slot = 4;
        request.stream = Orvex::Platform::Camera::CameraStreamKind::Output;
        request.activeFormatIndex = index;
        request.frameDuration = Orvex::Platform::Camera::CameraTime{1, 60};
        Orvex::Platform::Camera::CameraReply reply;
        return control->Request(request, reply, 5000) && reply.code == Orvex::Platform::Camera::kCameraReplySucceeded;
    };
    // Looks only at the newest request, so it turns true as soon as the worker has moved to the
    // given size.
    const auto requested = [&](std::uint32_t width, std::uint32_t height)
    {
        const auto requests = publisher.frames->Requests();
        return !requests.empty() && requests.back().width == width && requests.back().height == height;
    };
    ASSERT_TRUE(choose(1));
    ASSERT_TRUE(WaitUntil(20s, [&] { return requested(1280, 720); }));
    EXPECT_EQ(publisher.session->Snapshot().frameRate, 60u);
    ASSERT_TRUE(choose(13));
    // Counted after the daemon has accepted the change, so requests made before it at the old size
    // are not held against the worker.
    const std::size_t before = publisher.frames->Requests().size();
    ASSERT_TRUE(WaitUntil(20s, [&] { return requested(1440, 1080); }));
    const auto requests = publisher.frames->Requests();
    const auto late = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end(),
                                    [](const VirtualCameraFrameRequest& r) { return r.width == 1280; });
    // A quarter second at 60 frames per second is 15 frames; 17 leaves two to spare.
    EXPECT_LE(late, 17);
    EXPECT_EQ(publisher.session->Snapshot().width, 1440u);
    EXPECT_GT(publisher.session->Snapshot().framesPublished, 0u);
    publisher.session->Stop(0);
}

} // namespace
