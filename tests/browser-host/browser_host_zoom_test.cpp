/*
 * Runs the real host through BrowserProcessBroker and checks by pixels that zoom changes a page's
 * layout but not the size of its pictures. PictureSink reduces each delivered surface to its size
 * and a few probed pixels, and ShowsAtSize polls those records from the test thread. Each step
 * notes how many pictures exist, sends a command, then waits for a matching picture after that
 * mark. One test zooms a file page by navigation commands and resizes it; the other zooms a
 * dedicated tab by workspace commands.
 */
#include "foundation/json/Json.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Core::MediaFrameOrigin;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// Bounds each single wait, not a whole test.
constexpr std::int64_t kGenerousMilliseconds = 30000;

using Pixel = std::array<std::uint8_t, 4>;

// The probes stand in the order of the sink's points, so a whole list can be compared with an
// expected one.
struct Picture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Pixel> probes;
};

// Keeps the size and the probe points of every delivered picture.
class PictureSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    explicit PictureSink(std::vector<std::pair<std::uint32_t, std::uint32_t>> points) : points_(std::move(points)) {}

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        // Only borrowed GPU textures are recorded. Pictures arriving by this way or the next are
        // refused and never seen by the tests.
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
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
        // The probed pixels are copied out during this call, and nothing of the surface is kept
        // after it returns.
        const auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        if (!surface)
        {
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
        Picture picture;
        picture.width = view.format.width;
        picture.height = view.format.height;
        // Rows may be padded, so the row length comes from the surface and not from width * 4.
        const std::uint64_t stride = surface->Properties().bytesPerRow;
        for (const auto& [x, y] : points_)
        {
            // A point outside the picture stays all zero. The expected colours all have alpha 255,
            // so such a probe can never pass for one of them.
            Pixel pixel{};
            if (x < picture.width && y < picture.height)
            {
                // Four bytes a pixel: point (630, 270) lies 270 rows and 2520 bytes into the
                // plane.
                std::memcpy(pixel.data(), surface->PlaneData(0) + y * stride + x * 4, 4);
            }
            picture.probes.push_back(pixel);
        }
        // Held only for the append; the points are fixed at construction and need no lock.
        std::lock_guard lock(mutex_);
        pictures_.push_back(std::move(picture));
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    // Returns a copy, so callers can walk it while further pictures arrive. The list only grows,
    // which keeps an index taken earlier valid.
    std::vector<Picture> Pictures()
    {
        std::lock_guard lock(mutex_);
        return pictures_;
    }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points_;
    std::mutex mutex_;
    std::vector<Picture> pictures_;
};

// Tests the condition on the calling thread about every 10 ms, at least once even if time is
// short, and gives false once the deadline has passed.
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

// Cuts each wide character to one byte, so only ASCII survives; it serves failure messages and
// plain ASCII answers.
std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// A 100 pixel red block at the top left and a full-width bar under it that turns blue
// once the page is laid out narrower than 400 CSS pixels, as a zoom above 160 % makes
// a 640 pixel view.
constexpr const char* kZoomPage = R"page(<!doctype html>
<html><head><style>
html, body { margin: 0; background: rgb(255, 255, 255); }
#block { position: absolute; left: 0; top: 0; width: 100px; height: 100px; background: rgb(255, 0, 0); }
#bar { position: absolute; left: 0; top: 100px; width: 100%; height: 20px; background: rgb(0, 255, 0); }
@media (max-width: 400px) { #bar { background: rgb(0, 0, 255); } }
</style></head><body><div id="block"></div><div id="bar"></div></body></html>
)page";

// The bytes are in blue, green, red, alpha order, which is why red has its 255 in the third place.
constexpr Pixel kRed = {0, 0, 255, 255};
constexpr Pixel kGreen = {0, 255, 0, 255};
constexpr Pixel kBlue = {255, 0, 0, 255};
constexpr Pixel kWhite = {255, 255, 255, 255};

// Inside the block only at 249 %; on the bar at 249 % (y 249 to 299) and at 100 % (y 100
// to 120); and at the far right of the picture, where the bar reaches only when it is
// as wide as the page's layout.
const std::vector<std::pair<std::uint32_t, std::uint32_t>> kProbes = {{200, 50}, {630, 270}, {630, 110}};
// At 100 % the first point is right of the 100 pixel block, the second is below the bar, and the
// third is on the bar, green because the layout is 640 CSS pixels wide.
const std::vector<Pixel> kUnzoomed = {kWhite, kWhite, kGreen};
// At 249 % the block reaches 249 pixels and covers the first point. The layout is 640 / 2.49,
// about 257 CSS pixels wide, so the bar at the second point is blue, and the third point lies
// above it and right of the block.
const std::vector<Pixel> kZoomed = {kRed, kBlue, kWhite};

// Waits for a picture of this size showing `expected` and checks that every picture
// since the first such one has that size.
::testing::AssertionResult ShowsAtSize(PictureSink& sink, std::size_t from, std::uint32_t width,
                                       std::uint32_t height, const std::vector<Pixel>& expected)
{
    std::size_t first = 0;
    const bool shown = Eventually(
        [&]
        {
            const auto pictures = sink.Pictures();
            // Starts at the caller's mark, so a picture from before the command cannot satisfy the
            // wait.
            for (std::size_t i = from; i < pictures.size(); ++i)
            {
                if (pictures[i].width == width && pictures[i].height == height && pictures[i].probes == expected)
                {
                    first = i;
                    return true;
                }
            }
            return false;
        });
    if (!shown)
    {
        const auto pictures = sink.Pictures();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        // Capping the mark at the list size keeps the unsigned subtraction from wrapping.
        failure << "no such picture among " << pictures.size() - std::min(from, pictures.size()) << " new ones";
        if (!pictures.empty())
        {
            failure << "; the last shows";
            for (const Pixel& pixel : pictures.back().probes)
            {
                failure << " " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]);
            }
        }
        return failure;
    }
    // A fresh copy also takes in pictures that came after the match. Those between the mark and
    // the match are not checked, as they may still have the size from before a resize.
    const auto pictures = sink.Pictures();
    for (std::size_t i = first; i < pictures.size(); ++i)
    {
        if (pictures[i].width != width || pictures[i].height != height)
        {
            return ::testing::AssertionFailure() << "picture " << i << " is " << pictures[i].width << " x "
                                                 << pictures[i].height;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(BrowserHostZoom, AZoomedPageKeepsItsPictureSizeAndLaysOutNarrower)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path page = folder.Path() / "zoom.html";
    // The temporary stream closes here, so the page is complete on disk before the host loads it.
    std::ofstream(page) << kZoomPage;
    BrowserSourceSettings settings;
    settings.url = L"file://" + page.wstring();
    settings.width = 640;
    settings.height = 360;
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(),
                                                    settings, L"zoom");
    request.sourceId = L"zoom";
    // Declared before the broker and therefore destroyed after it, because the request hands over
    // only a pointer.
    PictureSink sink(kProbes);
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;

    BrowserProcessBroker broker;
    const BrowserResult started = broker.Start(request);
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    // Waiting for the plain page first makes sure that it is loaded and laid out before the zoom
    // is applied.
    ASSERT_TRUE(ShowsAtSize(sink, 0, 640, 360, kUnzoomed));

    // Taken before the command is sent; a mark taken afterwards could skip the very picture that
    // is awaited.
    std::size_t mark = sink.Pictures().size();
    ASSERT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 249).Succeeded());
    EXPECT_TRUE(ShowsAtSize(sink, mark, 640, 360, kZoomed));

    // A zoomed page follows a resize at its zoom.
    mark = sink.Pictures().size();
    ASSERT_TRUE(broker.Resize(1280, 720).Succeeded());
    // 1280 / 2.49 is about 514 CSS pixels, above the 400 limit, so the bar turns green again while
    // the block and the bar keep their zoomed places.
    EXPECT_TRUE(ShowsAtSize(sink, mark, 1280, 720, {kRed, kGreen, kWhite}));

    // One mark covers both commands. A picture that is back at 640 x 360 but still zoomed shows
    // red and blue, so it does not end the wait.
    mark = sink.Pictures().size();
    ASSERT_TRUE(broker.Resize(640, 360).Succeeded());
    ASSERT_TRUE(broker.Navigation(BrowserIpcControlKind::SetZoom, 100).Succeeded());
    EXPECT_TRUE(ShowsAtSize(sink, mark, 640, 360, kUnzoomed));
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

TEST(BrowserHostZoom, AZoomedDedicatedTabKeepsItsPictureSize)
{
    // Answers every request with the zoom page, whatever its path.
    TestHttpServer server(
        [](const RecordedRequest&)
        {
            CannedResponse response;
            response.headers = {{"Content-Type", "text/html"}};
            response.body = kZoomPage;
            return response;
        });
    BrowserSourceSettings settings;
    settings.url = L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/zoom";
    settings.width = 640;
    settings.height = 360;
    BrowserProcessStartRequest request;
    request.launchPlan = BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(),
                                                    settings, L"workspace");
    // Has to be added before the broker starts the host, since it is part of the child's command
    // line.
    request.launchPlan.arguments.push_back(L"--orvex-dedicated-browser");
    request.sourceId = L"workspace";
    PictureSink sink(kProbes);
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;

    BrowserProcessBroker broker;
    const BrowserResult started = broker.Start(request);
    ASSERT_TRUE(started.Succeeded()) << Text(started.message);
    ASSERT_TRUE(ShowsAtSize(sink, 0, 640, 360, kUnzoomed));

    // The order matters: the reset proves something only because the step before it left the tab
    // at 249 %.
    for (const auto& [json, expected] : {std::pair{L"{\"percent\":249}", kZoomed}, std::pair{L"{\"reset\":true}", kUnzoomed}})
    {
        const std::size_t mark = sink.Pictures().size();
        const BrowserResult zoomed = broker.Workspace(10, 0, json);
        ASSERT_TRUE(zoomed.Succeeded()) << Text(zoomed.message);
        // The answer only acknowledges the command. The zoomed picture comes later, so it is
        // awaited separately.
        EXPECT_EQ(Text(zoomed.detail), "accepted");
        EXPECT_TRUE(ShowsAtSize(sink, mark, 640, 360, expected)) << Text(json);
    }
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

} // namespace
