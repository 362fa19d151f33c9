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
//
// BM_BrowserFramesDecodePeer and BM_BrowserFramesDecode take twelve screencast pictures
// of each page (caught once by the bare client) from their base64 text to BGRA rows laid
// out as the host's surfaces: libpng's own reading against the host's decoder, whose
// pixels must equal libpng's before it is timed; vs_libpng is the host's time over
// libpng's.
#include "browser-host/BrowserEngine.h"
#include "browser-host/BrowserHostPng.h"
#include "foundation/json/Json.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
// one before: a simple page (a bouncing block and the frame number on a flat ground),
// a busy one (the same over a moving full-frame gradient, which compresses poorly and
// so makes the engine's pictures large) and, for the decoding benchmarks, an overlay
// (the busy page at half opacity on a transparent ground, whose pictures have alpha).
constexpr const char* kPageScript = R"script(
const canvas = document.getElementById('c');
const context = canvas.getContext('2d');
const busy = document.body.dataset.busy !== '0';
const overlay = document.body.dataset.busy === 'overlay';
let frame = 0;
function paint(now) {
  if (busy) {
    const shift = (now / 8) % 1280;
    const gradient = context.createLinearGradient(shift, 0, shift + 1280, 720);
    const alpha = overlay ? ', 0.5)' : ', 1)';
    gradient.addColorStop(0, 'hsla(' + (frame % 360) + ', 80%, 40%' + alpha);
    gradient.addColorStop(1, 'hsla(' + ((frame + 180) % 360) + ', 80%, 60%' + alpha);
    if (overlay) {
      context.clearRect(0, 0, 1280, 720);
    }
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

std::string PageHtml(const char* busy, const char* background)
{
    return std::string("<!doctype html>\n<html><head><style>html, body { margin: 0; overflow: hidden; background: ") +
           background + "; }</style></head>\n<body data-busy=\"" + busy +
           "\"><canvas id=\"c\" width=\"1280\" height=\"720\"></canvas><script>" + kPageScript +
           "</script></body></html>\n";
}

enum class PageKind
{
    Simple,
    Busy,
    // The busy page's gradient at half opacity over nothing: pictures with alpha.
    Overlay,
};

// The page files and an application data root of this process (the hosts keep their
// profiles and logs below it), written once for all benchmarks.
struct BenchPages
{
    Orvex::Tests::TemporaryFolder folder;
    fs::path simple;
    fs::path busy;
    fs::path overlay;

    BenchPages()
    {
        const fs::path dataRoot = folder.Path() / "data";
        fs::create_directories(dataRoot);
        ::setenv("XDG_DATA_HOME", dataRoot.c_str(), 1);
        simple = folder.Path() / "simple.html";
        busy = folder.Path() / "busy.html";
        overlay = folder.Path() / "overlay.html";
        std::ofstream(simple) << PageHtml("0", "#000");
        std::ofstream(busy) << PageHtml("1", "#000");
        std::ofstream(overlay) << PageHtml("overlay", "transparent");
    }

    const fs::path& Page(PageKind kind) const
    {
        return kind == PageKind::Busy ? busy : kind == PageKind::Overlay ? overlay : simple;
    }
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

// A bare DevTools client on the host's pipe code: the page as the host opens it (its
// own window at the source size, nothing painted under it) and a PNG screencast whose
// pictures are acknowledged at once and handed on, on the engine's reader thread, with
// their arrival time.
class BareScreencast
{
public:
    using PictureHandler = std::function<void(Clock::time_point arrival, const Json::JsonValue& params)>;

    ~BareScreencast() { Stop(); }

    // Empty once the first picture arrived, else what failed.
    std::string Start(PageKind kind, const std::string& profileName, PictureHandler picture)
    {
        BenchPages& pages = SharedPages();
        const fs::path profile = pages.folder.Path() / profileName;
        fs::create_directories(profile / "Cache");
        Orvex::BrowserHost::BrowserEngineStartRequest request;
        request.executable = fs::path(ORVEX_BENCH_BROWSER_PACKAGE) / "engine" / "chromium";
        request.profileFolder = profile;
        request.diskCacheFolder = profile / "Cache";
        picture_ = std::move(picture);
        const bool started =
            engine_.Start(request,
                          [this](const std::string& method, const std::string& sessionId, const Json::JsonValue& params)
                          {
                              if (method == "Page.loadEventFired")
                              {
                                  loaded_ = true;
                              }
                              if (method != "Page.screencastFrame")
                              {
                                  return;
                              }
                              const Clock::time_point arrival = Clock::now();
                              const std::int64_t* ackId = Json::JsonInteger(Json::JsonFind(&params, "sessionId"));
                              engine_.Send("Page.screencastFrameAck",
                                           "{\"sessionId\":" + std::to_string(ackId ? *ackId : 0) + "}", sessionId, {});
                              ++pictures_;
                              picture_(arrival, params);
                          });
        if (!started)
        {
            return "the engine did not start";
        }
        started_ = true;
        const auto target =
            engine_.Call("Target.createTarget", R"({"url":"about:blank","newWindow":true})", {}, kGenerousMilliseconds);
        const std::string* targetId = target ? Json::JsonString(Json::JsonFind(&*target, "targetId")) : nullptr;
        const std::string targetParams = targetId ? "{\"targetId\":\"" + *targetId + "\"}" : std::string();
        const auto attached =
            targetId ? engine_.Call("Target.attachToTarget", "{\"targetId\":\"" + *targetId + "\",\"flatten\":true}",
                                    {}, kGenerousMilliseconds)
                     : std::nullopt;
        const auto window = targetId
                                ? engine_.Call("Browser.getWindowForTarget", targetParams, {}, kGenerousMilliseconds)
                                : std::nullopt;
        const std::string* session = attached ? Json::JsonString(Json::JsonFind(&*attached, "sessionId")) : nullptr;
        const std::int64_t* windowId = window ? Json::JsonInteger(Json::JsonFind(&*window, "windowId")) : nullptr;
        if (session == nullptr || windowId == nullptr)
        {
            return "the engine did not open the page";
        }
        pageSession_ = *session;
        engine_.Call("Browser.setContentsSize",
                     "{\"windowId\":" + std::to_string(*windowId) + ",\"width\":" + std::to_string(kWidth) +
                         ",\"height\":" + std::to_string(kHeight) + "}",
                     {}, kGenerousMilliseconds);
        engine_.Call("Emulation.setDefaultBackgroundColorOverride", R"({"color":{"r":0,"g":0,"b":0,"a":0}})",
                     pageSession_, kGenerousMilliseconds);
        engine_.Call("Page.enable", {}, pageSession_, kGenerousMilliseconds);
        engine_.Call("Page.navigate",
                     "{\"url\":\"" + Json::EscapeJsonString("file://" + pages.Page(kind).string()) + "\"}",
                     pageSession_, kGenerousMilliseconds);
        // The file page replaces the blank page's renderer, which ends a screencast begun
        // before it; it starts once the page has loaded.
        const bool pictures =
            Eventually([&] { return loaded_.load(); }) &&
            engine_.Call("Page.startScreencast", R"({"format":"png"})", pageSession_, kGenerousMilliseconds) &&
            Eventually([&] { return pictures_.load() > 0; });
        return pictures ? std::string() : "no screencast picture arrived";
    }

    void Stop()
    {
        if (started_)
        {
            if (!pageSession_.empty())
            {
                engine_.Send("Page.stopScreencast", {}, pageSession_, {});
            }
            engine_.Stop();
            started_ = false;
        }
    }

private:
    BrowserEngine engine_;
    PictureHandler picture_;
    std::atomic<bool> loaded_{false};
    std::atomic<std::uint64_t> pictures_{0};
    std::string pageSession_;
    bool started_ = false;
};

void BM_BrowserFramesPeerScreencast(benchmark::State& state, PageKind kind)
{
    FrameLog log;
    BareScreencast screencast;
    const std::string failure = screencast.Start(
        kind, "peer-profile",
        [&](Clock::time_point arrival, const Json::JsonValue& params)
        {
            // The picture's presentation time, on the steady clock as the host reads it.
            const double* presented =
                Json::JsonNumber(Json::JsonFind(Json::JsonFind(&params, "metadata"), "monotonicTimestamp"));
            log.Record(arrival, presented != nullptr ? static_cast<std::int64_t>(*presented * 1e9) : 0);
        });
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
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
    screencast.Stop();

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

// Pictures of a page as the engine's screencast sends them (their base64 text), caught
// once by a bare client after the page settled.
struct PagePictures
{
    std::vector<std::string> texts;
    std::string error;
};

constexpr std::size_t kDecodedPictures = 12;

const PagePictures& SharedPictures(PageKind kind)
{
    static std::map<PageKind, PagePictures> caught;
    PagePictures& pictures = caught[kind];
    if (!pictures.texts.empty() || !pictures.error.empty())
    {
        return pictures;
    }
    std::mutex mutex;
    std::atomic<bool> keep{false};
    BareScreencast screencast;
    pictures.error = screencast.Start(kind, "decode-profile",
                                      [&](Clock::time_point, const Json::JsonValue& params)
                                      {
                                          const std::string* data = Json::JsonString(Json::JsonFind(&params, "data"));
                                          std::lock_guard lock(mutex);
                                          if (keep && data != nullptr && pictures.texts.size() < kDecodedPictures)
                                          {
                                              pictures.texts.push_back(*data);
                                          }
                                      });
    if (pictures.error.empty())
    {
        std::this_thread::sleep_for(kSettle);
        keep = true;
        if (!Eventually(
                [&]
                {
                    std::lock_guard lock(mutex);
                    return pictures.texts.size() == kDecodedPictures;
                }))
        {
            pictures.error = "too few screencast pictures arrived";
        }
    }
    screencast.Stop();
    return pictures;
}

// Rows laid out as the host's surfaces are: 64-byte aligned, with room to inflate a
// picture within them.
struct PictureRows
{
    std::size_t bytesPerRow = (std::size_t{kWidth} * 4 + 63) / 64 * 64;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(
        std::max(bytesPerRow * kHeight, Orvex::BrowserHost::EnginePngInPlaceBytes(kWidth, kHeight)));

    bool SamePixels(const PictureRows& other) const
    {
        for (std::size_t y = 0; y < kHeight; ++y)
        {
            if (std::memcmp(bytes.data() + y * bytesPerRow, other.bytes.data() + y * other.bytesPerRow,
                            std::size_t{kWidth} * 4) != 0)
            {
                return false;
            }
        }
        return true;
    }
};

// The obvious reader: libpng's own reading of the picture as BGRA, its checks on.
bool LibpngDecode(const std::string& text, PictureRows& rows)
{
    std::vector<std::byte> png;
    if (!Json::Base64UrlDecode(text, png))
    {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0)
    {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    const bool read = image.width == kWidth && image.height == kHeight &&
                      png_image_finish_read(&image, nullptr, rows.bytes.data(),
                                            static_cast<png_int_32>(rows.bytesPerRow), nullptr) != 0;
    png_image_free(&image);
    return read;
}

// The host's decoder thread: its reader and the picture's bytes kept from picture to
// picture, the rows inflated within.
struct HostDecoder
{
    Orvex::BrowserHost::EnginePngReader reader;
    std::vector<std::byte> png;

    bool Decode(const std::string& text, PictureRows& rows)
    {
        return Json::Base64UrlDecode(text, png) && reader.Begin(png) && reader.Width() == kWidth &&
               reader.Height() == kHeight && reader.ReadBgra(rows.bytes.data(), rows.bytesPerRow, rows.bytes.size());
    }
};

std::map<PageKind, double> g_libpngDecodeSeconds;

// Decodes the page's pictures one after another; false (with the benchmark skipped)
// when one does not decode.
template <typename Decode> void TimeDecodes(benchmark::State& state, const PagePictures& pictures, Decode decode)
{
    PictureRows rows;
    std::size_t next = 0;
    std::size_t textBytes = 0;
    for (auto _ : state)
    {
        const std::string& text = pictures.texts[next];
        next = (next + 1) % pictures.texts.size();
        textBytes += text.size();
        if (!decode(text, rows))
        {
            state.SkipWithError("a picture did not decode");
            return;
        }
        benchmark::DoNotOptimize(rows.bytes.data());
    }
    state.counters["picture_text_kib"] =
        static_cast<double>(textBytes) / 1024.0 / static_cast<double>(state.iterations());
}

// From the picture's text to its BGRA rows, through libpng's own reading; measured
// first in the run, and the pixels every host decode is held to.
void BM_BrowserFramesDecodePeer(benchmark::State& state, PageKind kind)
{
    const PagePictures& pictures = SharedPictures(kind);
    if (!pictures.error.empty())
    {
        state.SkipWithError(pictures.error.c_str());
        return;
    }
    const Clock::time_point start = Clock::now();
    TimeDecodes(state, pictures, LibpngDecode);
    if (state.iterations() > 0)
    {
        g_libpngDecodeSeconds[kind] =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    }
}

// The same through the host's decoder; `vs_libpng` is its time over the peer's. Before
// it is timed, every picture must give libpng's pixels.
void BM_BrowserFramesDecode(benchmark::State& state, PageKind kind)
{
    const PagePictures& pictures = SharedPictures(kind);
    if (!pictures.error.empty())
    {
        state.SkipWithError(pictures.error.c_str());
        return;
    }
    HostDecoder decoder;
    for (const std::string& text : pictures.texts)
    {
        PictureRows expected;
        PictureRows decoded;
        if (!LibpngDecode(text, expected) || !decoder.Decode(text, decoded) || !decoded.SamePixels(expected))
        {
            state.SkipWithError("the host's decoder does not give libpng's pixels");
            return;
        }
    }
    const Clock::time_point start = Clock::now();
    TimeDecodes(state, pictures,
                [&decoder](const std::string& text, PictureRows& rows) { return decoder.Decode(text, rows); });
    const double peer = g_libpngDecodeSeconds[kind];
    if (state.iterations() > 0 && peer > 0)
    {
        const double seconds =
            std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
        state.counters["vs_libpng"] = seconds / peer;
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

// The decoding of each page's pictures, the peer first.
BENCHMARK_CAPTURE(BM_BrowserFramesDecodePeer, simple, PageKind::Simple)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesDecode, simple, PageKind::Simple)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesDecodePeer, busy, PageKind::Busy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesDecode, busy, PageKind::Busy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesDecodePeer, overlay, PageKind::Overlay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrowserFramesDecode, overlay, PageKind::Overlay)->Unit(benchmark::kMillisecond);

} // namespace
