/*
 * Runs the real browser host program on small generated pages and checks the pictures, reports and
 * exit that come back. In most tests a page file is written, a start request goes to a broker, and
 * the host answers with frames that land in a RecordingSink and with state read from the broker's
 * snapshot. Frames arrive while the test runs, so tests poll through Eventually and compare a few
 * probed pixels instead of whole pictures. A page must be written before its request is started,
 * and sinks are declared before their brokers so that they outlive them. Two tests talk to the
 * host through a bare IPC server, and the last two check text functions without a host.
 */
#include "browser-host/BrowserHostClient.h"
#include "foundation/json/Json.h"
#include "foundation/process/ChildProcess.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Core::MediaFrameOrigin;
using Orvex::Tests::BrowserHost::Wide;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// An upper bound, not a delay: Eventually returns as soon as its condition holds, so only a
// failing wait takes the full 30 seconds.
constexpr std::int64_t kGenerousMilliseconds = 30000;

using Pixel = std::array<std::uint8_t, 4>;

// A copy of what the tests need from one frame. It keeps no reference to the surface, which is
// only borrowed for the length of the submit call.
struct DeliveredFrame
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // In nanoseconds: at 30 frames a second the tests expect 1000000000 / 30 = 33333333, with the
    // fraction dropped.
    std::int64_t duration = 0;
    // Only compared between frames of one sink, to check their order.
    std::int64_t presentation = 0;
    // When this process received the frame, not when the page painted it, so it includes the delay
    // between the two processes.
    std::chrono::steady_clock::time_point arrival;
    // One pixel for each point given to the sink, in the same order, which lets a test compare the
    // whole list with an expected one.
    std::vector<Pixel> probes;
};

// Reads the probe points of every delivered surface.
class RecordingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    // With an empty list the frames are still recorded, but without probes; tests that only need
    // to know that a picture came use it that way.
    explicit RecordingSink(std::vector<std::pair<std::uint32_t, std::uint32_t>> points) : points_(std::move(points)) {}

    // Refused and not recorded, so a frame in the list can only have come as a borrowed GPU
    // surface.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    // Refused for the same reason as frames in plain memory: the tests expect the borrowed path
    // alone.
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const MediaFrameOrigin*, std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view, const MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        // The view carries the surface as a file descriptor number in its handle, which is opened
        // here to reach the pixels.
        const auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        if (!surface)
        {
            // Nothing is recorded for a surface that cannot be opened, so a test waiting for a
            // picture runs into its deadline instead of seeing a false one.
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
        DeliveredFrame frame;
        frame.width = view.format.width;
        frame.height = view.format.height;
        frame.duration = view.duration.value;
        frame.presentation = view.presentationTime.value;
        frame.arrival = std::chrono::steady_clock::now();
        // Rows may be padded, so offsets use the surface's own row length and not width * 4. The
        // point {700, 10} is read at 10 * stride + 2800.
        const std::uint64_t stride = surface->Properties().bytesPerRow;
        for (const auto& [x, y] : points_)
        {
            // Starts as four zero bytes, which is what a point outside the frame yields. That
            // equals kNothing, so a probe meant to prove transparency has to lie inside the frame.
            Pixel pixel{};
            // Frames can be smaller than the points expect, for example while a page changes its
            // size; the check keeps the read inside the picture.
            if (x < frame.width && y < frame.height)
            {
                // Four bytes per pixel in memory order blue, green, red, alpha, which is the order
                // the colour constants below use.
                std::memcpy(pixel.data(), surface->PlaneData(0) + y * stride + x * 4, 4);
            }
            frame.probes.push_back(pixel);
        }
        // Taken only once the frame is complete, so a test reading the list neither waits for the
        // pixel reads nor sees a half-filled entry.
        std::lock_guard lock(mutex_);
        frames_.push_back(std::move(frame));
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    // Returns a copy made under the lock. Indexes and sizes taken from one copy stay consistent
    // while further frames arrive, but two calls may return lists of different length.
    std::vector<DeliveredFrame> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    // Set by the constructor and only read afterwards, so it is used without the lock.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points_;
    std::mutex mutex_;
    std::vector<DeliveredFrame> frames_;
};

// Polls the condition about every 10 ms. The condition is tried before the clock is looked at, so
// it runs at least once, and false means that it was still unmet after the deadline.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Narrows character by character, which is only right for ASCII; the messages compared in these
// tests are plain ASCII.
std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Four coloured blocks, each 40 pixels short of its quadrant, on nothing.
constexpr const char* kQuadrantsPage = R"page(<!doctype html>
<html><head><style>
html, body { margin: 0; background: transparent; }
div { position: absolute; width: 600px; height: 320px; }
</style></head><body>
<div style="left: 0; top: 0; background: rgb(255, 0, 0)"></div>
<div style="left: 640px; top: 0; background: rgb(0, 255, 0)"></div>
<div style="left: 0; top: 360px; background: rgb(0, 0, 255)"></div>
<div style="left: 640px; top: 360px; background: rgba(255, 0, 0, 0.5)"></div>
</body></html>
)page";

// A page that paints a new colour on every animation frame.
constexpr const char* kAnimatedPage = R"page(<!doctype html>
<html><body style="margin: 0"><canvas id="c" width="64" height="64"></canvas><script>
const context = document.getElementById('c').getContext('2d');
let n = 0;
function paint() { context.fillStyle = 'rgb(' + (n++ % 256) + ', 0, 0)'; context.fillRect(0, 0, 64, 64); requestAnimationFrame(paint); }
requestAnimationFrame(paint);
</script></body></html>
)page";

// Every other paint fills the view with noise (a picture slow to decode), the ones
// between are flat (quick to decode); a block in the corner carries the paint's number
// in its red channel.
constexpr const char* kUnevenPage = R"page(<!doctype html>
<html><body style="margin: 0"><canvas id="c" width="1280" height="720"></canvas><script>
const context = document.getElementById('c').getContext('2d');
const noise = context.createImageData(1280, 720);
let n = 0;
function paint() {
  if (n % 2 === 0) {
    const data = noise.data;
    for (let i = 0; i < data.length; i += 4) {
      const value = (Math.random() * 0x1000000) | 0;
      data[i] = value & 255; data[i + 1] = (value >> 8) & 255; data[i + 2] = value >> 16; data[i + 3] = 255;
    }
    context.putImageData(noise, 0, 0);
  } else {
    context.fillStyle = 'rgb(0, 128, 0)';
    context.fillRect(0, 0, 1280, 720);
  }
  context.fillStyle = 'rgb(' + (n % 256) + ', 0, 0)';
  context.fillRect(0, 0, 8, 8);
  ++n;
  requestAnimationFrame(paint);
}
requestAnimationFrame(paint);
</script></body></html>
)page";

// Gives each test a folder of its own and builds start requests for pages written into it. Tests
// change the returned request (source id, arguments, launch plan) before they start it.
class BrowserHostPages : public testing::Test
{
protected:
    // Each page of one test that runs at the same time as another needs a file of its own:
    // writing the page again while the engine still loads it may hand it a truncated file.
    BrowserProcessStartRequest Request(RecordingSink& sink, std::uint32_t width = 1280, std::uint32_t height = 720,
                                       const char* html = kQuadrantsPage, std::uint32_t fps = 30,
                                       const char* fileName = "page.html")
    {
        const std::filesystem::path page = folder_.Path() / fileName;
        // The temporary stream is closed at the end of this statement, so the whole page is on
        // disk before a request naming it can be started.
        std::ofstream(page) << html;
        BrowserSourceSettings settings;
        settings.useCustomFrameRate = true;
        settings.fps = fps;
        settings.url = L"file://" + page.wstring();
        settings.width = width;
        settings.height = height;
        return Orvex::Tests::BrowserHost::HostStartRequest(settings, L"pages", sink, false);
    }

    // Belongs to the fixture and not to the test body, so the page files are still there until the
    // brokers declared in the body are gone.
    Orvex::Tests::TemporaryFolder folder_;
};

// Blue, green, red, alpha: the 255 of red is in the third place.
constexpr Pixel kRed = {0, 0, 255, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {255, 0, 0, 255};
// The colours are premultiplied by alpha: rgba(255, 0, 0, 0.5) has alpha 0.5 * 255, rounded to
// 128, and its red is scaled to the same 128 instead of staying 255.
constexpr Pixel kHalfRed = {0, 0, 128, 128};
// Fully transparent, as where the page paints nothing.
constexpr Pixel kNothing = {0, 0, 0, 0};

TEST_F(BrowserHostPages, APageArrivesWithItsPixelsAtItsSizeAndTheHostStopsWithIt)
{
    // One point inside each block and two on nothing: {620, 340} lies in the gap right of x = 600
    // and below y = 320, and {1279, 719} is the last pixel of the view, beyond the last block,
    // which ends at 1240 by 680.
    RecordingSink sink({{10, 10}, {700, 10}, {10, 400}, {700, 400}, {620, 340}, {1279, 719}});
    BrowserProcessBroker broker;
    const BrowserResult started = broker.Start(Request(sink));
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    const std::vector<Pixel> expected = {kRed, kGreen, kBlue, kHalfRed, kNothing, kNothing};
    // Waits for the whole set of colours rather than for the first frame, since an early frame may
    // still show the page before it was painted.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto frames = sink.Frames();
            return !frames.empty() && frames.back().probes == expected;
        }));
    const DeliveredFrame last = sink.Frames().back();
    EXPECT_EQ(last.width, 1280u);
    EXPECT_EQ(last.height, 720u);
    // The length of one frame at the 30 frames a second that the request asks for.
    EXPECT_EQ(last.duration, 33333333);

    // Commands the page session carries out.
    EXPECT_TRUE(broker.Resize(1280, 720).Succeeded());
    // 500 and 25 are the outermost values that are accepted; the next test sends 501 and 24. The
    // zoom is put back to 100 afterwards.
    EXPECT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 500).Succeeded());
    EXPECT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 25).Succeeded());
    EXPECT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 100).Succeeded());
    // Only one page was loaded, so there is nothing to go back to; the command still has to be
    // answered with success.
    EXPECT_TRUE(broker.Navigation(BrowserIpcControlKind::GoBack, 0).Succeeded());
    EXPECT_TRUE(broker.Refresh(false).Succeeded());
    EXPECT_TRUE(broker.SetFrameRate(30).Succeeded());
    EXPECT_TRUE(broker.ApplyCss(L"body { color: \"red\"; }").Succeeded());

    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
    // Read after the stop has returned, because the exit code is only settled once the host has
    // ended.
    const BrowserProcessSnapshot stopped = broker.Snapshot();
    EXPECT_TRUE(stopped.stoppedCleanly);
    EXPECT_EQ(stopped.exitCode, 0u);
}

// A refusal is a failure status, which ends the runtime's connection: one per host.
TEST_F(BrowserHostPages, AZoomOutsideItsRangeIsRefusedAndTheHostEndsWithTheConnection)
{
    // The nearest values outside the accepted 25 to 500 on either side.
    for (const std::int32_t percent : {24, 501})
    {
        RecordingSink sink({});
        BrowserProcessBroker broker;
        ASSERT_TRUE(broker.Start(Request(sink)).Succeeded());
        const BrowserResult zoom = broker.Navigation(BrowserIpcControlKind::SetZoom, percent);
        EXPECT_EQ(Text(zoom.message), "Browser zoom is outside the supported range.") << percent;
        // The refusal has already ended the connection, so the result of the stop is not checked,
        // only that the host no longer runs.
        broker.Stop(kGenerousMilliseconds);
        EXPECT_FALSE(broker.Snapshot().running);
    }
}

// Checks the switch from one size to the other: once the first frame of the new size has come, no
// later one may have the old size. Old frames that still arrive before that first new one are
// tolerated.
TEST_F(BrowserHostPages, AfterAResizeNoFrameOfTheOldSizeIsDelivered)
{
    RecordingSink sink({{10, 10}});
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, 640, 360)).Succeeded());
    ASSERT_TRUE(Eventually([&] { return !sink.Frames().empty(); }));
    ASSERT_TRUE(broker.Resize(1280, 720).Succeeded());
    // Counted after the resize was answered, so the frames received up to here are left out of the
    // check.
    const std::size_t before = sink.Frames().size();
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto frames = sink.Frames();
            return frames.size() > before && frames.back().width == 1280;
        }));
    const auto frames = sink.Frames();
    std::size_t firstNew = before;
    // Ends within the list, because the wait above saw a frame 1280 wide at or after index
    // `before`, and frames are never removed. With before = 5 and widths 640, 1280, 1280 from
    // there on, firstNew becomes 6.
    while (frames[firstNew].width != 1280)
    {
        ++firstNew;
    }
    for (std::size_t i = firstNew; i < frames.size(); ++i)
    {
        EXPECT_EQ(frames[i].width, 1280u) << i;
        EXPECT_EQ(frames[i].height, 720u) << i;
    }
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

// Measures pacing on a page that repaints on each animation frame, so the page itself does not
// hold the rate down. Fewer frames than the rate allows would pass; only too many fail.
TEST_F(BrowserHostPages, AFrameRateOf30DeliversNoMoreThan30FramesASecond)
{
    RecordingSink sink({{10, 10}});
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, 320, 240, kAnimatedPage, 30)).Succeeded());
    ASSERT_TRUE(Eventually([&] { return sink.Frames().size() >= 40; }));
    // The list is copied before the stop, so frames that arrive while the host shuts down are not
    // judged.
    const auto frames = sink.Frames();
    ASSERT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
    for (const DeliveredFrame& frame : frames)
    {
        EXPECT_EQ(frame.duration, 33333333);
    }
    // Pacing lets one frame through per interval: 40 frames take at least 39 intervals
    // (a small allowance for the clocks of the two processes).
    const auto spent = frames[39].arrival - frames[0].arrival;
    // 39 * 33 - 20 = 1267 ms, against the 1300 ms that 39 intervals of 33.33 ms really take. That
    // leaves 33 ms of room for jitter in arrival.
    EXPECT_GE(spent, std::chrono::milliseconds(39 * 33 - 20));
    // And the page does change: the frames differ.
    EXPECT_NE(frames[0].probes, frames[39].probes);
}

// Checks that a picture that is quick to decode does not overtake the slow one painted before it.
// Order is checked twice: by the presentation times and by the paint number found in the picture
// itself.
TEST_F(BrowserHostPages, PicturesSlowAndQuickToDecodeLeaveInTheOrderTheyWerePainted)
{
    // Inside the 8 by 8 block that carries the paint number, away from the noise.
    RecordingSink sink({{2, 2}});
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, 1280, 720, kUnevenPage, 60, "uneven.html")).Succeeded());
    ASSERT_TRUE(Eventually([&] { return sink.Frames().size() >= 60; }));
    const auto frames = sink.Frames();
    ASSERT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
    std::size_t changes = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
    {
        // Strictly greater: two frames with the same presentation time fail as well.
        EXPECT_GT(frames[i].presentation, frames[i - 1].presentation) << i;
        // The paint number (red, modulo 256) only goes forward.
        const int step = (frames[i].probes[0][2] - frames[i - 1].probes[0][2] + 256) % 256;
        // The difference is taken modulo 256, so the wrap from 255 to 0 counts as (0 - 255 + 256)
        // % 256 = 1. A step back from 11 to 10 gives 255 and fails. A step of 0, the same paint
        // delivered twice, is allowed.
        EXPECT_LT(step, 128) << i;
        changes += step != 0 ? 1 : 0;
    }
    // Without this the order check would also pass on a picture that never changes, where each
    // step is 0.
    EXPECT_GT(changes, 30u);
}

TEST_F(BrowserHostPages, AMissingPageIsReportedAsAFailedLoad)
{
    RecordingSink sink({});
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request = Request(sink, 320, 240);
    // Request always writes and names an existing page, so the address is replaced in the finished
    // launch plan. The other arguments stay as they are.
    for (std::wstring& argument : request.launchPlan.arguments)
    {
        if (argument.starts_with(L"--orvex-browser-url="))
        {
            argument = L"--orvex-browser-url=file://" + (folder_.Path() / "missing.html").wstring();
        }
    }
    // The failed load may come before the start has finished waiting for the page, and
    // is then the start's own answer.
    const BrowserResult started = broker.Start(std::move(request));
    // Both outcomes are correct and carry the same message; which one comes depends on whether the
    // load fails before or after the start returns.
    if (started.Failed())
    {
        EXPECT_EQ(Text(started.message), "Browser source page load failed.");
        return;
    }
    // The start was answered first, so the failure has to show up later in the snapshot.
    ASSERT_TRUE(Eventually([&] { return broker.Snapshot().failed; }));
    EXPECT_EQ(Text(broker.Snapshot().failure.message), "Browser source page load failed.");
    broker.Stop(kGenerousMilliseconds);
}

// The engine's renderer processes that serve pages of profiles below `root`.
std::vector<pid_t> RendererProcesses(const std::string& root)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        // In /proc only the folders named by digits alone are processes; the other entries are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos)
        {
            continue;
        }
        // The file holds the arguments separated by null bytes. For a process that has ended in
        // the meantime the text stays empty and matches nothing.
        std::ifstream file(entry.path() / "cmdline");
        std::string commandLine((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        // The second condition matters as much as the first: the caller kills what is returned,
        // and without `root` that would include renderers of any other browser running on the
        // machine.
        if (commandLine.find("--type=renderer") != std::string::npos && commandLine.find(root) != std::string::npos)
        {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

TEST_F(BrowserHostPages, KillingTheRendererEndsThePageAndTheHost)
{
    RecordingSink sink({});
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, 320, 240)).Succeeded());
    // A delivered picture shows that a renderer is at work before its process is looked for.
    ASSERT_TRUE(Eventually([&] { return !sink.Frames().empty(); }));
    // Renderers carry the profile folder of their engine on their command line.
    const std::string profiles = std::string(std::getenv("XDG_DATA_HOME"));
    std::vector<pid_t> renderers;
    // The condition stores the list it tests, so the processes killed below are exactly those that
    // ended the wait.
    ASSERT_TRUE(Eventually([&] { return !(renderers = RendererProcesses(profiles)).empty(); }));
    for (const pid_t renderer : renderers)
    {
        ::kill(renderer, SIGKILL);
    }
    // The host has to end by itself after losing its renderer; the stop comes only afterwards, so
    // it cannot be the cause.
    ASSERT_TRUE(Eventually([&] { return !broker.Snapshot().running; }));
    // The killed renderer must not show in the status of the host, which is expected to leave with
    // 0.
    EXPECT_EQ(broker.Snapshot().liveExitStatus, 0);
    broker.Stop(kGenerousMilliseconds);
}

// Two brokers share one host process. The second must get a page of its own size in it, and
// stopping the first must leave that page running and still able to paint.
TEST_F(BrowserHostPages, ASecondBrokersPageAttachesToTheRunningHostAndOutlivesTheFirst)
{
    RecordingSink firstSink({{10, 10}});
    RecordingSink secondSink({{10, 10}});
    BrowserProcessBroker first;
    BrowserProcessBroker second;
    ASSERT_TRUE(first.Start(Request(firstSink, 320, 240)).Succeeded());
    BrowserProcessStartRequest attach = Request(secondSink, 640, 360, kQuadrantsPage, 30, "second.html");
    // The request comes with the same source id as the first one, so the second page is given its
    // own.
    attach.sourceId = L"pages-2";
    const BrowserResult attached = second.Start(std::move(attach));
    ASSERT_TRUE(attached.Succeeded()) << Text(attached.message);
    // Equal process ids show that the second start joined the running host instead of launching
    // another.
    EXPECT_EQ(first.Snapshot().processId, second.Snapshot().processId);
    ASSERT_TRUE(Eventually([&] { return !secondSink.Frames().empty(); }));
    EXPECT_EQ(secondSink.Frames().back().width, 640u);

    ASSERT_TRUE(first.Stop(kGenerousMilliseconds).Succeeded());
    // Counted after the first broker has stopped, so the further frame awaited below was delivered
    // without it.
    const std::size_t before = secondSink.Frames().size();
    EXPECT_TRUE(second.Snapshot().running);
    // The page is static and has no reason to paint again by itself; the new size gives it one.
    EXPECT_TRUE(second.Resize(320, 240).Succeeded());
    ASSERT_TRUE(Eventually([&] { return secondSink.Frames().size() > before; }));
    ASSERT_TRUE(second.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(second.Snapshot().stoppedCleanly);
}

// Once a page shows, the host readies the window of the next one ahead: pages attached
// after that still open at their own sizes with their own pixels, and the window made
// ahead keeps no host alive after its last page.
TEST_F(BrowserHostPages, PagesAttachedOnceAnotherShowsOpenAtTheirOwnSizes)
{
    RecordingSink firstSink({{10, 10}});
    RecordingSink secondSink({{10, 10}, {700, 10}, {10, 400}, {700, 400}});
    // At 640 by 360 the view shows little more than the red block, 600 by 320. {630, 350} is right
    // of it and below it, but still left of the green block at x = 640 and above the blue one at y
    // = 360, so it must be transparent.
    RecordingSink thirdSink({{10, 10}, {630, 350}});
    BrowserProcessBroker first;
    BrowserProcessBroker second;
    BrowserProcessBroker third;
    ASSERT_TRUE(first.Start(Request(firstSink, 320, 240)).Succeeded());
    ASSERT_TRUE(Eventually([&] { return !firstSink.Frames().empty(); }));

    BrowserProcessStartRequest secondRequest = Request(secondSink, 1280, 720, kQuadrantsPage, 30, "second.html");
    secondRequest.sourceId = L"pages-2";
    ASSERT_TRUE(second.Start(std::move(secondRequest)).Succeeded());
    const std::vector<Pixel> quadrants = {kRed, kGreen, kBlue, kHalfRed};
    // Comparing all four colours and then the size shows that the page was laid out for 1280 by
    // 720: in a view of the first page's 320 by 240 three of the points would be outside.
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto frames = secondSink.Frames();
            return !frames.empty() && frames.back().probes == quadrants;
        }));
    EXPECT_EQ(secondSink.Frames().back().width, 1280u);
    EXPECT_EQ(secondSink.Frames().back().height, 720u);

    BrowserProcessStartRequest thirdRequest = Request(thirdSink, 640, 360, kQuadrantsPage, 30, "third.html");
    thirdRequest.sourceId = L"pages-3";
    ASSERT_TRUE(third.Start(std::move(thirdRequest)).Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto frames = thirdSink.Frames();
            return !frames.empty() && frames.back().probes == std::vector<Pixel>{kRed, kNothing};
        }));
    EXPECT_EQ(thirdSink.Frames().back().width, 640u);
    EXPECT_EQ(thirdSink.Frames().back().height, 360u);
    EXPECT_EQ(first.Snapshot().processId, third.Snapshot().processId);

    // The pages end one after another, and the clean exit is checked on the third because the
    // shared host may only leave with its last page.
    EXPECT_TRUE(first.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(second.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(third.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(third.Snapshot().stoppedCleanly);
    EXPECT_EQ(third.Snapshot().exitCode, 0u);
}

// The runtime's server and the host program without the broker, to send raw codes.
TEST_F(BrowserHostPages, AnUnknownControlCodeIsRefusedAndEndsTheSession)
{
    // A refused code ends the session, so each code gets a server and a host of its own.
    for (const std::uint32_t code : {0u, 22u})
    {
        SCOPED_TRACE(code);
        RecordingSink sink({});
        BrowserIpcServer server;
        // The server has to be listening before the host is launched, because its endpoint is
        // passed to the host as an argument.
        ASSERT_TRUE(server.Start({L"raw", &sink, nullptr, {}, {}, {}}).Succeeded());
        BrowserProcessStartRequest request = Request(sink, 320, 240);
        Orvex::Platform::Process::ChildProcessStartRequest start;
        start.executable = request.launchPlan.executable;
        start.workingDirectory = request.launchPlan.workingDirectory;
        start.arguments = request.launchPlan.arguments;
        // The launch plan does not hold the endpoint or the parent's process id; they are added
        // here by hand because no broker does it.
        start.arguments.push_back(L"--orvex-browser-ipc-endpoint=" + server.Endpoint());
        start.arguments.push_back(L"--orvex-browser-parent-pid=" + std::to_wstring(getpid()));
        std::uint32_t error = 0;
        auto host = Orvex::Platform::Process::ChildProcess::Start(start, error);
        ASSERT_EQ(error, 0u);
        // Needs the process id, so it can only follow the launch; it comes before the wait for the
        // host to report ready.
        ASSERT_TRUE(server.AuthorizePeerProcess(host.Snapshot().processId).Succeeded());
        ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
        BrowserIpcControlPayload record;
        // The field takes the plain number, which lets the test send codes that the control kind
        // enumeration would not offer.
        record.kind = code;
        const BrowserResult answered = server.SendControl(record, {}, kGenerousMilliseconds);
        EXPECT_EQ(Text(answered.message), "Browser source command is not supported.");
        // The exit is awaited before the server is stopped, so it is the refusal that ends the
        // host and not the closing of the server. The host still leaves with 0, as the refusal is
        // not a crash.
        const auto ended = host.WaitForExit(kGenerousMilliseconds);
        EXPECT_EQ(ended.status, Orvex::Platform::Process::ProcessWaitStatus::Exited);
        EXPECT_EQ(ended.exitCode, 0);
        server.Stop();
    }
}

// The host is launched with a page as usual and then asked to attach another one whose argument
// list is one entry too long.
TEST_F(BrowserHostPages, AttachingWithMoreThan64ArgumentsCannotOpen)
{
    RecordingSink sink({});
    BrowserIpcServer server;
    ASSERT_TRUE(server.Start({L"raw", &sink, nullptr, {}, {}, {}}).Succeeded());
    BrowserProcessStartRequest request = Request(sink, 320, 240);
    Orvex::Platform::Process::ChildProcessStartRequest start;
    start.executable = request.launchPlan.executable;
    start.workingDirectory = request.launchPlan.workingDirectory;
    start.arguments = request.launchPlan.arguments;
    start.arguments.push_back(L"--orvex-browser-ipc-endpoint=" + server.Endpoint());
    start.arguments.push_back(L"--orvex-browser-parent-pid=" + std::to_wstring(getpid()));
    std::uint32_t error = 0;
    auto host = Orvex::Platform::Process::ChildProcess::Start(start, error);
    ASSERT_EQ(error, 0u);
    ASSERT_TRUE(server.AuthorizePeerProcess(host.Snapshot().processId).Succeeded());
    ASSERT_TRUE(server.WaitForReady(kGenerousMilliseconds).Succeeded());
    std::wstring json = L"[";
    // Counts from 0 to 64, which makes 65 arguments, the smallest number above the limit.
    for (int i = 0; i < 65; ++i)
    {
        // Only the first entry goes without a leading comma, so the text becomes ["--x0","--x1",
        // and so on up to "--x64"].
        json += (i == 0 ? L"\"--x" : L",\"--x") + std::to_wstring(i) + L"\"";
    }
    json += L"]";
    EXPECT_EQ(Text(server.AttachSession(json).message), "Browser could not open.");
    server.Stop();
    // Unlike in the test before, the server is stopped first here; the host then has to end on its
    // own with 0.
    EXPECT_EQ(host.WaitForExit(kGenerousMilliseconds).exitCode, 0);
}

// Two pages that link to each other; the second one paints nothing of its own.
constexpr const char* kPlainPage = R"page(<!doctype html>
<html><head><style>html, body { margin: 0; background: transparent; }</style></head><body></body></html>
)page";

TEST_F(BrowserHostPages, NavigationIsReportedWithItsAddressHistoryAndZoom)
{
    RecordingSink sink({});
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request = Request(sink, 320, 240, kPlainPage);
    // Must name the file that Request has just written under its default name, since the reported
    // address is compared with it in full.
    const std::wstring first = L"file://" + (folder_.Path() / "page.html").wstring();
    const std::filesystem::path second = folder_.Path() / "second.html";
    // Written before the start, so the file is complete long before the page is sent to it.
    std::ofstream(second) << kPlainPage;
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto snapshot = broker.Snapshot();
            // The history flags are read only once the address is right and loading is over;
            // before that they may still describe an earlier state.
            return snapshot.navigation.present && snapshot.navigationUrl == first && !snapshot.navigation.loading;
        }));
    EXPECT_FALSE(broker.Snapshot().navigation.canGoBack);
    EXPECT_FALSE(broker.Snapshot().navigation.canGoForward);

    ASSERT_TRUE(broker.Navigate(L"file://" + second.wstring()).Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto snapshot = broker.Snapshot();
            // Includes canGoBack in the wait, so the test does not go on with a report that has
            // the new address but not yet the new history.
            return snapshot.navigationUrl == L"file://" + second.wstring() && snapshot.navigation.canGoBack &&
                   !snapshot.navigation.loading;
        }));
    EXPECT_FALSE(broker.Snapshot().navigation.canGoForward);

    // Set on the second page and expected to still be 150 after going back, so the zoom must
    // outlast a navigation.
    ASSERT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 150).Succeeded());
    ASSERT_TRUE(broker.Navigation(BrowserIpcControlKind::GoBack, 0).Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            const auto snapshot = broker.Snapshot();
            // After going back the history is the reverse of before: forward is open and back is
            // closed.
            return snapshot.navigationUrl == first && snapshot.navigation.canGoForward &&
                   !snapshot.navigation.canGoBack && snapshot.navigation.zoomPercent == 150;
        }));
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

// A second document, told apart by a green block at its bottom right corner.
constexpr const char* kMarkedPage = R"page(<!doctype html>
<html><head><style>html, body { margin: 0; background: transparent; }</style></head><body>
<div style="position: absolute; left: 300px; top: 220px; width: 20px; height: 20px; background: rgb(0, 255, 0)"></div>
</body></html>
)page";

TEST_F(BrowserHostPages, TheCustomStyleSheetIsAppliedAgainAfterEveryLoad)
{
    // {310, 230} lies in the marked page's green block, which spans 300 to 320 by 220 to 240; {10,
    // 10} lies outside it and shows only the background.
    RecordingSink sink({{10, 10}, {310, 230}});
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request = Request(sink, 320, 240, kPlainPage);
    BrowserSourceSettings settings;
    settings.useCustomFrameRate = true;
    settings.fps = 30;
    settings.url = L"file://" + (folder_.Path() / "page.html").wstring();
    settings.width = 320;
    settings.height = 240;
    // Both pages set their own background to transparent, so !important is needed to win over it.
    // With html left transparent, the body's background covers the whole view, even where the body
    // is empty.
    settings.customCss = L"body { background: rgb(0, 0, 255) !important; }";
    // Request knows nothing of a style sheet, so its launch plan is replaced by one built from
    // these settings; the rest of the request, with its sink, is kept.
    request.launchPlan =
        BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, L"pages");
    const std::filesystem::path second = folder_.Path() / "second.html";
    std::ofstream(second) << kMarkedPage;
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    const auto shows = [&](const std::vector<Pixel>& expected)
    {
        return Eventually(
            [&]
            {
                const auto frames = sink.Frames();
                return !frames.empty() && frames.back().probes == expected;
            });
    };
    ASSERT_TRUE(shows({kBlue, kBlue}));

    // The new document starts without the sheet of the last one and gets it once loaded.
    ASSERT_TRUE(broker.Navigate(L"file://" + second.wstring()).Succeeded());
    // Green at the second point proves that the new document is showing, blue at the first that
    // the sheet was applied to it again.
    EXPECT_TRUE(shows({kBlue, kGreen}));
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

// The page writes its console texts in order; the failure text comes last and ends the
// connection, so every text before it has been read by then.
constexpr const char* kPresentationPage = R"page(<!doctype html>
<html><body><script>
console.log('OrvexPresentationReady ');
console.log('Orvex', 'PresentationReady');
console.log('OrvexPresentationReady');
setTimeout(() => console.log('OrvexPresentationFailed'), 200);
</script></body></html>
)page";

// Only the exact text counts as ready. Of the three lines the page writes, the first has a
// trailing space and the second is joined to 'Orvex PresentationReady', so just the third may be
// counted.
TEST_F(BrowserHostPages, APresentationReportsTheExactReadinessAndFailureTextsOfItsConsole)
{
    RecordingSink sink({});
    BrowserProcessBroker broker;
    BrowserProcessStartRequest request = Request(sink, 320, 240, kPresentationPage);
    BrowserSourceSettings settings;
    settings.presentation = true;
    settings.useCustomFrameRate = true;
    settings.fps = 30;
    settings.url = L"file://" + (folder_.Path() / "page.html").wstring();
    settings.width = 320;
    settings.height = 240;
    request.launchPlan =
        BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(), settings, L"pages");
    ASSERT_TRUE(broker.Start(std::move(request)).Succeeded());
    ASSERT_TRUE(Eventually([&] { return broker.Snapshot().failed; }));
    EXPECT_EQ(Text(broker.Snapshot().failure.message), "Presentation could not be displayed.");
    // A looser comparison, by prefix or after trimming, would give more than 1 here.
    EXPECT_EQ(broker.Snapshot().slidesReady, 1u);
    broker.Stop(kGenerousMilliseconds);
}

// The writer stores a value and then turns blue; a reader shows green while it cannot
// see the value and red once it can (the engine hands stored values to other pages a
// moment later). They are served from one http origin: the engine makes no promise for
// the storage of file addresses, and now and then two file pages of one context see
// different storage.
constexpr const char* kStorageWriterPage = R"page(<!doctype html>
<html><head><style>html, body { margin: 0; }</style></head><body><script>
localStorage.setItem('orvex-shared', '1');
document.body.style.background = 'rgb(0, 0, 255)';
</script></body></html>
)page";
// Checks on the storage event and also every 50 ms, so the colour follows the stored value even if
// no event reaches the page.
constexpr const char* kStorageReaderPage = R"page(<!doctype html>
<html><head><style>html, body { margin: 0; }</style></head><body><script>
const show = () => {
  document.body.style.background = localStorage.getItem('orvex-shared') === null ? 'rgb(0, 255, 0)' : 'rgb(255, 0, 0)';
};
show();
addEventListener('storage', show);
setInterval(show, 50);
</script></body></html>
)page";

TEST_F(BrowserHostPages, APageThatIsolatesItsCookiesSharesNoStorageWithTheOthers)
{
    // Declared before the brokers, so it still serves while their pages are open.
    TestHttpServer server(
        [](const RecordedRequest& request)
        {
            CannedResponse response;
            response.headers = {{"Content-Type", "text/html"}};
            // Any path but /writer gets the reader, so /shared and /isolated show the same
            // document and differ only in how their pages are launched.
            response.body = request.target == "/writer" ? kStorageWriterPage : kStorageReaderPage;
            return response;
        });
    const auto page = [&](BrowserProcessBroker& broker, RecordingSink& sink, const wchar_t* id, const char* path,
                          bool isolate)
    {
        BrowserSourceSettings settings;
        settings.useCustomFrameRate = true;
        settings.fps = 30;
        // The three pages use the same host and port and so have one origin; a difference in what
        // they see cannot come from the address.
        settings.url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + Wide(path);
        settings.width = 320;
        settings.height = 240;
        BrowserProcessStartRequest request = Orvex::Tests::BrowserHost::HostStartRequest(settings, id, sink, false);
        if (isolate)
        {
            // The one difference between the isolated reader and the shared one, apart from the
            // source id and path.
            request.launchPlan.arguments.push_back(L"--orvex-isolate-browser-cookies");
        }
        return broker.Start(std::move(request));
    };
    const auto shows = [](RecordingSink& sink, const Pixel& colour)
    {
        return Eventually(
            [&]
            {
                const auto frames = sink.Frames();
                return !frames.empty() && frames.back().probes.front() == colour;
            });
    };
    RecordingSink firstSink({{10, 10}});
    RecordingSink isolatedSink({{10, 10}});
    RecordingSink sharedSink({{10, 10}});
    BrowserProcessBroker first;
    BrowserProcessBroker isolated;
    BrowserProcessBroker shared;
    ASSERT_TRUE(page(first, firstSink, L"pages", "/writer", false).Succeeded());
    // The readers open only once the writer has stored its value (a first picture may
    // still be the blank page before the writer's document ran).
    ASSERT_TRUE(shows(firstSink, kBlue));
    // This reader comes before the isolated one to prove that the value is visible to another page
    // at all; without that, the green of the isolated page would prove nothing.
    ASSERT_TRUE(page(shared, sharedSink, L"pages-shared", "/shared", false).Succeeded());
    EXPECT_EQ(first.Snapshot().processId, shared.Snapshot().processId);
    EXPECT_TRUE(shows(sharedSink, kRed));
    // The value has reached the pages of the shared storage; one that isolates its
    // cookies, opened after that, still sees none.
    ASSERT_TRUE(page(isolated, isolatedSink, L"pages-isolated", "/isolated", true).Succeeded());
    EXPECT_TRUE(shows(isolatedSink, kGreen));
    // Gives the reader's 50 ms timer time for several more looks, so a value that arrives late
    // would have turned the page red by the next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(isolatedSink.Frames().back().probes.front(), kGreen);
    // The isolated page lives in the same host process, so its separate storage is not just the
    // effect of a second host.
    EXPECT_EQ(first.Snapshot().processId, isolated.Snapshot().processId);

    EXPECT_TRUE(isolated.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(shared.Stop(kGenerousMilliseconds).Succeeded());
    EXPECT_TRUE(first.Stop(kGenerousMilliseconds).Succeeded());
}

// The whole text has to match. A name that is not known, a missing net:: prefix, a character too
// many and an empty text all give the general code -2.
TEST(BrowserHostPageEvents, NetErrorTextsMapToTheEngineCodes)
{
    const std::vector<std::pair<std::string_view, std::int32_t>> cases = {
        {"net::ERR_ABORTED", -3},
        {"net::ERR_CERT_AUTHORITY_INVALID", -202},
        {"net::ERR_CERT_DATE_INVALID", -201},
        {"net::ERR_FILE_NOT_FOUND", -6},
        {"net::ERR_NAME_NOT_RESOLVED", -105},
        {"net::ERR_SOMETHING_NEW", -2},
        {"ERR_ABORTED", -2},
        {"net::ERR_ABORTED_", -2},
        {"", -2},
    };
    for (const auto& [text, code] : cases)
    {
        EXPECT_EQ(Orvex::BrowserHost::BrowserNetErrorCode(text), code) << text;
    }
}

// Strings appear without quotes and a number by its digits, so "a" and 2 give "a 2". An argument
// without a value shows its type, and an empty or absent argument list gives an empty text.
TEST(BrowserHostPageEvents, ConsoleTextsJoinTheirArgumentsWithSpaces)
{
    const std::vector<std::pair<std::string_view, std::string>> cases = {
        {R"({"args":[{"type":"string","value":"OrvexPresentationReady"}]})", "OrvexPresentationReady"},
        {R"({"args":[{"type":"string","value":"a"},{"type":"number","value":2,"description":"2"}]})", "a 2"},
        {R"({"args":[{"type":"undefined"}]})", "undefined"},
        {R"({"args":[]})", ""},
        {R"({})", ""},
    };
    for (const auto& [json, text] : cases)
    {
        Orvex::Native::Core::Security::JsonValue params;
        std::wstring error;
        // Asserted rather than expected, because a comparison on input that did not parse would
        // say nothing about the function under test.
        ASSERT_TRUE(Orvex::Native::Core::Security::ParseJson(json, params, error, 4096)) << json;
        EXPECT_EQ(Orvex::BrowserHost::ConsoleMessageText(params), text) << json;
    }
}

} // namespace
