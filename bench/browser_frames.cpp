// A local animated page (a 1280 × 720 canvas repainted on every animation frame) shown
// for 5 s through the browser process broker into a graphics session's source video
// sink on lavapipe, against the engine's own screencast of the same page in the same
// run, read by a bare DevTools client on the host's pipe code that only acknowledges.
//
// BM_BrowserFramesPeerScreencast counts the engine's screencast pictures per second
// (and how long after its presentation time each reaches the client). BM_BrowserFrames counts the
// frames the source frame cache admits (each one a runtime texture by then) while the
// host runs at 60 frames a second, the engine's most: delivered_ratio is delivered over
// screencast, latency_p50_ms and latency_p95_ms run from the frame's presentation time
// (the paint, on the steady clock) to its arrival in the cache, and
// host_cpu_ms_per_frame is the host process's CPU time over the delivered frames.
#include "browser-host/BrowserEngine.h"
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Orvex::BrowserHost::BrowserEngine;
namespace Json = Orvex::Native::Core::Security;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
constexpr std::uint32_t kHostFramesPerSecond = 60;
constexpr auto kWindow = std::chrono::seconds(5);
// The page settles (first paints, the screencast's first pictures) before the window.
constexpr auto kSettle = std::chrono::seconds(1);
constexpr std::int64_t kGenerousMilliseconds = 30000;
constexpr const wchar_t* kSourceId = L"bench-browser-frames";

// Full-size canvases repainted on every animation frame, each paint different from the
// one before: a simple page (a bouncing block and the frame number on a flat ground)
// and a busy one (the same over a moving full-frame gradient, which compresses poorly
// and so makes the engine's pictures large).
constexpr const char* kPageScript = R"script(
const canvas = document.getElementById('c');
const context = canvas.getContext('2d');
const busy = document.body.dataset.busy === '1';
let frame = 0;
function paint(now) {
  if (busy) {
    const shift = (now / 8) % 1280;
    const gradient = context.createLinearGradient(shift, 0, shift + 1280, 720);
    gradient.addColorStop(0, 'hsl(' + (frame % 360) + ', 80%, 40%)');
    gradient.addColorStop(1, 'hsl(' + ((frame + 180) % 360) + ', 80%, 60%)');
    context.fillStyle = gradient;
  } else {
    context.fillStyle = '#203040';
  }
  context.fillRect(0, 0, 1280, 720);
  const x = Math.abs((frame * 7) % 2160 - 1080);
  context.fillStyle = 'rgba(255, 255, 255, 0.85)';
  context.fillRect(x, 260, 200, 200);
  context.fillStyle = busy ? '#000' : '#fff';
  context.font = 'bold 64px sans-serif';
  context.fillText('frame ' + frame, 40, 100);
  ++frame;
  requestAnimationFrame(paint);
}
requestAnimationFrame(paint);
)script";

std::string PageHtml(bool busy)
{
    return std::string("<!doctype html>\n<html><head><style>html, body { margin: 0; overflow: hidden; background: "
                       "#000; }</style></head>\n<body data-busy=\"") +
           (busy ? "1" : "0") + "\"><canvas id=\"c\" width=\"1280\" height=\"720\"></canvas><script>" + kPageScript +
           "</script></body></html>\n";
}

enum class PageKind
{
    Simple,
    Busy,
};

// The page files and an application data root of this process (the hosts keep their
// profiles and logs below it), written once for all benchmarks.
struct BenchPages
{
    Orvex::Tests::TemporaryFolder folder;
    fs::path simple;
    fs::path busy;

    BenchPages()
    {
        const fs::path dataRoot = folder.Path() / "data";
        fs::create_directories(dataRoot);
        ::setenv("XDG_DATA_HOME", dataRoot.c_str(), 1);
        simple = folder.Path() / "simple.html";
        busy = folder.Path() / "busy.html";
        std::ofstream(simple) << PageHtml(false);
        std::ofstream(busy) << PageHtml(true);
    }

    const fs::path& Page(PageKind kind) const { return kind == PageKind::Busy ? busy : simple; }
};

BenchPages& SharedPages()
{
    static BenchPages pages;
    return pages;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

std::int64_t SteadyNanoseconds(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// The user and system CPU time of a process so far, in milliseconds; empty once it is
// gone.
std::optional<double> ProcessCpuMilliseconds(std::uint32_t processId)
{
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
    {
        return std::nullopt;
    }
    // The command name may hold spaces; the fields after it start past its last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
    {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // State is field 3; user time is field 14 and system time field 15.
    for (int index = 3; index < 14 && fields >> field; ++index)
    {
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (!(fields >> user >> system))
    {
        return std::nullopt;
    }
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Arrival times and presentation-to-arrival latencies of the frames of one window.
class FrameLog
{
public:
    void Record(Clock::time_point arrival, std::int64_t presentationNanoseconds)
    {
        std::lock_guard lock(mutex_);
        ++total_;
        if (!open_)
        {
            return;
        }
        ++frames_;
        if (presentationNanoseconds > 0)
        {
            latenciesMs_.push_back(static_cast<double>(SteadyNanoseconds(arrival) - presentationNanoseconds) / 1e6);
        }
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    void Close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    std::uint64_t Total() const
    {
        std::lock_guard lock(mutex_);
        return total_;
    }
    std::uint64_t Frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<double> LatenciesMs() const
    {
        std::lock_guard lock(mutex_);
        return latenciesMs_;
    }

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<double> latenciesMs_;
};

// The engine's screencast rate of each page, measured just before the host's run of it.
std::map<PageKind, double> g_screencastFramesPerSecond;

void BM_BrowserFramesPeerScreencast(benchmark::State& state, PageKind kind)
{
    BenchPages& pages = SharedPages();
    const fs::path profile = pages.folder.Path() / "peer-profile";
    fs::create_directories(profile / "Cache");
    Orvex::BrowserHost::BrowserEngineStartRequest request;
    request.executable = fs::path(ORVEX_BENCH_BROWSER_PACKAGE) / "engine" / "chromium";
    request.profileFolder = profile;
    request.diskCacheFolder = profile / "Cache";

    FrameLog log;
    std::atomic<bool> loaded{false};
    BrowserEngine engine;
    const bool started =
        engine.Start(request,
                     [&](const std::string& method, const std::string& sessionId, const Json::JsonValue& params)
                     {
                         if (method == "Page.loadEventFired")
                         {
                             loaded = true;
                         }
                         if (method != "Page.screencastFrame")
                         {
                             return;
                         }
                         const Clock::time_point arrival = Clock::now();
                         const std::int64_t* ackId = Json::JsonInteger(Json::JsonFind(&params, "sessionId"));
                         engine.Send("Page.screencastFrameAck",
                                     "{\"sessionId\":" + std::to_string(ackId ? *ackId : 0) + "}", sessionId, {});
                         // The picture's presentation time, on the steady clock as the host reads it.
                         const double* presented = Json::JsonNumber(
                             Json::JsonFind(Json::JsonFind(&params, "metadata"), "monotonicTimestamp"));
                         log.Record(arrival, presented != nullptr ? static_cast<std::int64_t>(*presented * 1e9) : 0);
                     });
    if (!started)
    {
        state.SkipWithError("the engine did not start");
        return;
    }

    // The page as the host opens it: its own window at the source size, nothing painted
    // under it, a PNG screencast.
    const auto target =
        engine.Call("Target.createTarget", R"({"url":"about:blank","newWindow":true})", {}, kGenerousMilliseconds);
    const std::string* targetId = target ? Json::JsonString(Json::JsonFind(&*target, "targetId")) : nullptr;
    const std::string targetParams = targetId ? "{\"targetId\":\"" + *targetId + "\"}" : std::string();
    const auto attached =
        targetId ? engine.Call("Target.attachToTarget", "{\"targetId\":\"" + *targetId + "\",\"flatten\":true}", {},
                               kGenerousMilliseconds)
                 : std::nullopt;
    const auto window =
        targetId ? engine.Call("Browser.getWindowForTarget", targetParams, {}, kGenerousMilliseconds) : std::nullopt;
    const std::string* session = attached ? Json::JsonString(Json::JsonFind(&*attached, "sessionId")) : nullptr;
    const std::int64_t* windowId = window ? Json::JsonInteger(Json::JsonFind(&*window, "windowId")) : nullptr;
    if (session == nullptr || windowId == nullptr)
    {
        state.SkipWithError("the engine did not open the page");
        engine.Stop();
        return;
    }
    const std::string pageSession = *session;
    engine.Call("Browser.setContentsSize",
                "{\"windowId\":" + std::to_string(*windowId) + ",\"width\":" + std::to_string(kWidth) +
                    ",\"height\":" + std::to_string(kHeight) + "}",
                {}, kGenerousMilliseconds);
    engine.Call("Emulation.setDefaultBackgroundColorOverride", R"({"color":{"r":0,"g":0,"b":0,"a":0}})", pageSession,
                kGenerousMilliseconds);
    engine.Call("Page.enable", {}, pageSession, kGenerousMilliseconds);
    engine.Call("Page.navigate", "{\"url\":\"" + Json::EscapeJsonString("file://" + pages.Page(kind).string()) + "\"}",
                pageSession, kGenerousMilliseconds);
    // The file page replaces the blank page's renderer, which ends a screencast begun
    // before it; it starts once the page has loaded.
    const bool pictures =
        Eventually([&] { return loaded.load(); }) &&
        engine.Call("Page.startScreencast", R"({"format":"png"})", pageSession, kGenerousMilliseconds) &&
        Eventually([&] { return log.Total() > 0; });
    if (!pictures)
    {
        state.SkipWithError("no screencast picture arrived");
        engine.Stop();
        return;
    }
    std::this_thread::sleep_for(kSettle);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        log.Open();
        std::this_thread::sleep_until(start + kWindow);
        log.Close();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    engine.Send("Page.stopScreencast", {}, pageSession, {});
    engine.Stop();

    const double seconds = std::chrono::duration<double>(kWindow).count();
    g_screencastFramesPerSecond[kind] = static_cast<double>(log.Frames()) / seconds;
    const std::vector<double> latencies = log.LatenciesMs();
    state.counters["screencast_frames"] = static_cast<double>(log.Frames());
    state.counters["screencast_fps"] = g_screencastFramesPerSecond[kind];
    state.counters["client_latency_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["client_latency_p95_ms"] = Percentile(latencies, 0.95);
}

// The graphics session's sink of the source, noting each frame the cache admits as it
// returns: by then a borrowed frame has been copied into a texture of the session.
class ArrivalSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    ArrivalSink(Runtime::Av::IRuntimeVideoSink& cache, FrameLog& log) : cache_(cache), log_(log) {}

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin* origin) override
    {
        return cache_.SubmitVideoFrame(frame, origin);
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                          std::shared_ptr<void> keepAlive,
                          std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override
    {
        return Note(frame, cache_.SubmitGpuTextureFrame(frame, origin, std::move(keepAlive), std::move(layout)));
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                                  const Runtime::Av::GpuFrameRegion& region,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override
    {
        return Note(frame, cache_.SubmitBorrowedGpuTextureFrame(frame, origin, region, std::move(layout)));
    }

private:
    OrvexRuntimeQueueAdmission Note(const OrvexRuntimeGpuTextureFrameView& frame, OrvexRuntimeQueueAdmission admission)
    {
        if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
        {
            const Clock::time_point arrival = Clock::now();
            std::int64_t presentation = 0;
            if (!Runtime::Av::ConvertMediaTimeToNanoseconds(frame.presentationTime, presentation))
            {
                presentation = 0;
            }
            log_.Record(arrival, presentation);
        }
        return admission;
    }

    Runtime::Av::IRuntimeVideoSink& cache_;
    FrameLog& log_;
};

void BM_BrowserFrames(benchmark::State& state, PageKind kind)
{
    BenchPages& pages = SharedPages();
    ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
    Graphics::GraphicsSession graphics;
    Graphics::GraphicsSessionConfig config;
    config.frameRateNumerator = 60;
    config.frameRateDenominator = 1;
    graphics.Start(config);
    if (!graphics.IsStarted())
    {
        state.SkipWithError("the graphics session did not start");
        return;
    }

    FrameLog log;
    // A source's default sink: one queued frame, the newest replacing it.
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> cache = graphics.CreateSourceVideoSink(kSourceId, 1);
    ArrivalSink sink(*cache, log);

    Browser::BrowserSourceSettings settings;
    settings.useCustomFrameRate = true;
    settings.fps = kHostFramesPerSecond;
    settings.url = L"file://" + pages.Page(kind).wstring();
    settings.width = kWidth;
    settings.height = kHeight;
    Browser::BrowserProcessStartRequest request;
    request.launchPlan = Browser::BuildBrowserHostLaunchPlan(ORVEX_BENCH_BROWSER_PACKAGE, settings, kSourceId);
    request.sourceId = kSourceId;
    request.videoSink = &sink;
    request.readyTimeoutMilliseconds = kGenerousMilliseconds;
    Browser::BrowserProcessBroker broker;
    const Browser::BrowserResult started = broker.Start(std::move(request));
    if (!started.Succeeded() || !Eventually([&] { return log.Total() > 0; }))
    {
        state.SkipWithError(started.Succeeded() ? "no frame reached the source frame cache"
                                                : "the browser host did not start");
        broker.Stop(kGenerousMilliseconds);
        graphics.Stop();
        return;
    }
    const std::uint32_t hostProcess = broker.Snapshot().processId;
    std::this_thread::sleep_for(kSettle);

    std::optional<double> cpuBefore;
    std::optional<double> cpuAfter;
    for (auto _ : state)
    {
        cpuBefore = ProcessCpuMilliseconds(hostProcess);
        const Clock::time_point start = Clock::now();
        log.Open();
        std::this_thread::sleep_until(start + kWindow);
        log.Close();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpuAfter = ProcessCpuMilliseconds(hostProcess);
    }
    std::uint64_t cacheGpuFrames = 0;
    for (const Graphics::SourceFrameCacheSourceSnapshot& source : graphics.SourceFrameCacheSnapshot())
    {
        if (source.sourceId == kSourceId)
        {
            cacheGpuFrames = source.gpuSubmissions;
        }
    }
    broker.Stop(kGenerousMilliseconds);
    graphics.Stop();

    const auto delivered = static_cast<double>(log.Frames());
    const std::vector<double> latencies = log.LatenciesMs();
    if (latencies.size() != log.Frames())
    {
        state.SkipWithError("a delivered frame had no presentation time");
        return;
    }
    state.counters["delivered_frames"] = delivered;
    state.counters["delivered_fps"] = delivered / std::chrono::duration<double>(kWindow).count();
    state.counters["cache_gpu_frames"] = static_cast<double>(cacheGpuFrames);
    state.counters["latency_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["latency_p95_ms"] = Percentile(latencies, 0.95);
    if (cpuBefore && cpuAfter && delivered > 0)
    {
        state.counters["host_cpu_ms_per_frame"] = (*cpuAfter - *cpuBefore) / delivered;
    }
    const double screencast = g_screencastFramesPerSecond[kind];
    if (screencast > 0)
    {
        state.counters["delivered_ratio"] = delivered / (screencast * std::chrono::duration<double>(kWindow).count());
    }
}

// Each page's peer runs just before the host shows it.
BENCHMARK_CAPTURE(BM_BrowserFramesPeerScreencast, simple, PageKind::Simple)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFrames, simple, PageKind::Simple)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesPeerScreencast, busy, PageKind::Busy)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFrames, busy, PageKind::Busy)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
