// How long a browser source takes from Activate to its first frame admitted by the
// source frame cache of a graphics session on lavapipe: cold (the source starts a new
// browser host process) and warm (a second source attaches a page session to the host
// the first one runs), beside the engine's own cold start in the same run: a bare
// DevTools client (the host's pipe code) starting Chromium, opening the same local
// page in a window of the source size and waiting for its first screencast picture.
//
// BM_BrowserSourceStartPeer reports first_frame_ms, the engine's own start.
// BM_BrowserSourceStartCold and BM_BrowserSourceStartWarm report first_frame_ms and its
// ratio to the peer's (cold_over_peer) and to the cold start (warm_over_cold).
#include "browser-host/BrowserEngine.h"
#include "foundation/json/Json.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/graphics/GraphicsSession.h"
#include "tests/support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Orvex::BrowserHost::BrowserEngine;
namespace Json = Orvex::Native::Core::Security;
namespace Providers = Orvex::Native::Runtime::Providers;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times three kinds of start under a hand-driven clock and puts the later ones in proportion to
// the earlier ones. Files() sets up the shared page and data folder first. PeerStart then talks to
// the engine directly, while BenchSource goes through the provider and has a FirstFrameSink in
// front of the graphics session's sink to notice the first admitted frame. A start that fails
// yields 0 milliseconds, which Report turns into a benchmark error. The medians travel between
// benchmarks in two globals, so the ratios depend on the registration order at the end: peer,
// cold, warm.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// Bounds each engine call and each Eventually wait on its own, not a start as a whole, so a
// failing peer start can take several times 30 seconds.
constexpr std::int64_t kGenerousMilliseconds = 30000;
// An odd count gives Median a true middle value.
constexpr int kRounds = 3;

// Repaints the whole canvas on each animation frame with the next hue, so the picture keeps
// changing and there is always a new one to capture. The hue is f%360: frame 0 and frame 360 are
// both hue 0. The canvas size is written out in the text and has to be changed together with
// kWidth and kHeight.
constexpr const char* kPage =
    "<!doctype html><html><head><style>html,body{margin:0;overflow:hidden;background:#000}</style></head><body>"
    "<canvas id=\"c\" width=\"1280\" height=\"720\"></canvas><script>const c=document.getElementById('c')"
    ".getContext('2d');let f=0;function p(){c.fillStyle='hsl('+(f%360)+',70%,40%)';c.fillRect(0,0,1280,720);++f;"
    "requestAnimationFrame(p);}requestAnimationFrame(p);</script></body></html>";

// Holds what the three benchmarks share on disk. Its constructor also changes the process
// environment, so it has to run before an engine or a provider is started.
struct BenchFiles
{
    Orvex::Tests::TemporaryFolder folder;
    fs::path page;

    BenchFiles()
    {
        // XDG_DATA_HOME is overwritten even when the user has set it, so that data stored under
        // that variable lands in the temporary folder and not in the user's own.
        const fs::path dataRoot = folder.Path() / "data";
        fs::create_directories(dataRoot);
        ::setenv("XDG_DATA_HOME", dataRoot.c_str(), 1);
        page = folder.Path() / "page.html";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the page before a browser can open it.
        std::ofstream(page) << kPage;
    }
};

BenchFiles& Files()
{
    // Built on the first call and kept until the program exits. Each benchmark calls Files()
    // before anything else, so the environment is ready whichever of them a filter leaves to run
    // first.
    static BenchFiles files;
    return files;
}

// Medians left by the peer and cold benchmarks for the later ones. They stay 0 when that benchmark
// did not run, and the ratio built on them is then left out.
double g_peerMilliseconds = 0;
double g_coldMilliseconds = 0;

// Takes its own copy to sort. Three values give index 1, the middle one; an even count gives the
// upper of the two middle values, so 1, 2, 3, 4 gives 3. No values give 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Polls about once a millisecond, which is also the resolution it adds to a measured start. The
// condition is tested before the deadline, so one that already holds returns at once without
// sleeping.
template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One cold start of the engine to its first screencast picture, in milliseconds; 0
// when it failed.
double PeerStart(int round)
{
    // A profile folder of its own for each round keeps a later round from finding the profile and
    // disk cache that an earlier one filled.
    const fs::path profile = Files().folder.Path() / ("peer-profile-" + std::to_string(round));
    fs::create_directories(profile / "Cache");
    Orvex::BrowserHost::BrowserEngineStartRequest request;
    request.executable = fs::path(ORVEX_BENCH_BROWSER_PACKAGE) / "engine" / "chromium";
    request.profileFolder = profile;
    request.diskCacheFolder = profile / "Cache";
    // Written by the event callback and polled here. Both flags are declared before the engine, so
    // they are destroyed after it and the callback's references stay valid for the engine's whole
    // life.
    std::atomic<bool> loaded{false};
    std::atomic<bool> pictured{false};
    BrowserEngine engine;
    // Taken before Start, so launching the process, opening the window, navigating and loading all
    // count towards the result.
    const Clock::time_point begin = Clock::now();
    const bool started =
        engine.Start(request,
                     [&](const std::string& method, const std::string& sessionId, const Json::JsonValue& params)
                     {
                         if (method == "Page.loadEventFired")
                         {
                             loaded = true;
                         }
                         else if (method == "Page.screencastFrame")
                         {
                             pictured = true;
                             // Two different ids share one name: the integer in the event's
                             // parameters numbers the screencast frame, while the string argument
                             // names the page session. The acknowledgement carries the integer in
                             // its body and goes out on the string's session, so a frame numbered
                             // 1 is answered with {"sessionId":1}.
                             const std::int64_t* ack = Json::JsonInteger(Json::JsonFind(&params, "sessionId"));
                             engine.Send("Page.screencastFrameAck",
                                         "{\"sessionId\":" + std::to_string(ack ? *ack : 0) + "}", sessionId, {});
                         }
                     });
    if (!started)
    {
        return 0;
    }
    const auto target =
        engine.Call("Target.createTarget", R"({"url":"about:blank","newWindow":true})", {}, kGenerousMilliseconds);
    // From here each step depends on the one before: without a target id the next two calls are
    // skipped, and without both a session and a window id the measurement is skipped and elapsed
    // stays 0.
    const std::string* targetId = target ? Json::JsonString(Json::JsonFind(&*target, "targetId")) : nullptr;
    // With flatten set, the page's commands and events use the same connection and are told apart
    // by the session id, which is why later calls pass it as an argument.
    const auto attached =
        targetId ? engine.Call("Target.attachToTarget", "{\"targetId\":\"" + *targetId + "\",\"flatten\":true}", {},
                               kGenerousMilliseconds)
                 : std::nullopt;
    const auto window = targetId ? engine.Call("Browser.getWindowForTarget", "{\"targetId\":\"" + *targetId + "\"}", {},
                                               kGenerousMilliseconds)
                                 : std::nullopt;
    const std::string* session = attached ? Json::JsonString(Json::JsonFind(&*attached, "sessionId")) : nullptr;
    const std::int64_t* windowId = window ? Json::JsonInteger(Json::JsonFind(&*window, "windowId")) : nullptr;
    double elapsed = 0;
    if (session != nullptr && windowId != nullptr)
    {
        const std::string page = *session;
        // Sizes the contents and not the outer window, so the page gets 1280x720 whatever the
        // window's frame takes up.
        engine.Call("Browser.setContentsSize",
                    "{\"windowId\":" + std::to_string(*windowId) + ",\"width\":" + std::to_string(kWidth) +
                        ",\"height\":" + std::to_string(kHeight) + "}",
                    {}, kGenerousMilliseconds);
        // Page events are sent only once the domain is enabled, so this has to come before the
        // navigation or the load event could be missed.
        engine.Call("Page.enable", {}, page, kGenerousMilliseconds);
        engine.Call("Page.navigate", "{\"url\":\"" + Json::EscapeJsonString("file://" + Files().page.string()) + "\"}",
                    page, kGenerousMilliseconds);
        // The screencast starts only after the load event, so the first picture is not one of the
        // blank page the target was opened with. If a step fails, the rest are not tried and the
        // result is 0.
        if (Eventually([&] { return loaded.load(); }) &&
            engine.Call("Page.startScreencast", R"({"format":"png"})", page, kGenerousMilliseconds) &&
            Eventually([&] { return pictured.load(); }))
        {
            elapsed = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        }
    }
    // Runs after elapsed is fixed, so shutting the engine down is not part of the measured time.
    engine.Stop();
    return elapsed;
}

// The source frame cache's sink of one source, noting the first frame it admits.
class FirstFrameSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    explicit FirstFrameSink(std::shared_ptr<Runtime::Av::IRuntimeVideoSink> cache) : cache_(std::move(cache)) {}

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin* origin) override
    {
        // The cache gets the frame first and its answer decides, as in the other two submit
        // methods, so a frame is noted whichever way the provider delivers it.
        return Note(cache_->SubmitVideoFrame(frame, origin));
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                          std::shared_ptr<void> keepAlive,
                          std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override
    {
        return Note(cache_->SubmitGpuTextureFrame(frame, origin, std::move(keepAlive), std::move(layout)));
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                                  const Runtime::Av::GpuFrameRegion& region,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override
    {
        return Note(cache_->SubmitBorrowedGpuTextureFrame(frame, origin, region, std::move(layout)));
    }

    // Never goes back to false, so a sink can time only one start.
    bool Admitted() const { return admitted_.load(); }

private:
    // Passes the answer back unchanged, so the provider sees what it would see without this
    // wrapper. A frame the cache does not admit leaves the flag alone and the clock running.
    OrvexRuntimeQueueAdmission Note(OrvexRuntimeQueueAdmission admission)
    {
        if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
        {
            admitted_ = true;
        }
        return admission;
    }

    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> cache_;
    // Atomic because frames may be submitted on another thread than the one polling in Start.
    std::atomic<bool> admitted_{false};
};

// A browser source of the bench page over the staged host package.
struct BenchSource
{
    BenchSource(Graphics::GraphicsSession& graphics, const std::wstring& id)
        : sink(graphics.CreateSourceVideoSink(id, 1))
    {
        Browser::BrowserRuntimeConfig config;
        config.packageRoot = ORVEX_BENCH_BROWSER_PACKAGE;
        Browser::BrowserProviderFactory factory(config);
        Providers::SourceProviderCreateContext context;
        context.source.id = id;
        context.source.provider_key = L"Browser";
        context.source.source_type_value = 5;
        // The kind names the value field that is filled: textValue for Text here, intValue for
        // Int64 in the helper below.
        const auto text = [](std::wstring key, std::wstring value)
        {
            Providers::SourceProviderSetting setting;
            setting.key = std::move(key);
            setting.kind = Providers::SourceProviderSettingKind::Text;
            setting.textValue = std::move(value);
            return setting;
        };
        const auto number = [](std::wstring key, std::int64_t value)
        {
            Providers::SourceProviderSetting setting;
            setting.key = std::move(key);
            setting.kind = Providers::SourceProviderSettingKind::Int64;
            setting.intValue = value;
            return setting;
        };
        context.settings = {text(L"url", L"file://" + Files().page.wstring()), number(L"width", kWidth),
                            number(L"height", kHeight)};
        instance = factory.CreateProvider(context);
        // Attached before Start can activate the source, so the first frame cannot pass unseen.
        instance->AttachVideoSink(sink);
    }
    // Destroy runs while both members still exist.
    ~BenchSource() { instance->Destroy(); }

    // Activate to the first admitted frame, in milliseconds; 0 when it failed.
    double Start()
    {
        // Show comes before the clock is read, so its cost is left out. Call Start once per
        // object, since the sink keeps its admitted flag.
        if (instance->Show().Failed())
        {
            return 0;
        }
        const Clock::time_point begin = Clock::now();
        if (instance->Activate().Failed() || !Eventually([&] { return sink.Admitted(); }))
        {
            return 0;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }

    // Declared before the instance, so it is destroyed after it: the instance was given this sink
    // and must not outlive it.
    FirstFrameSink sink;
    std::unique_ptr<Providers::ISourceProviderInstance> instance;
};

bool StartGraphics(Graphics::GraphicsSession& graphics)
{
    ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
    // The driver variable has to be set before the session starts, because the Vulkan loader reads
    // it when it looks for drivers. It is set without overwriting, so a value already in the
    // environment wins over lavapipe.
    Graphics::GraphicsSessionConfig config;
    config.frameRateNumerator = 60;
    config.frameRateDenominator = 1;
    graphics.Start(config);
    return graphics.IsStarted();
}

void Report(benchmark::State& state, const std::vector<double>& rounds)
{
    // An exact comparison is enough, because a failed start returns a literal 0. Rounds of 910, 0
    // and 870 mark the benchmark as failed.
    if (std::find(rounds.begin(), rounds.end(), 0.0) != rounds.end())
    {
        state.SkipWithError("a start did not reach its first frame");
    }
    state.counters["first_frame_ms"] = Median(rounds);
}

void BM_BrowserSourceStartPeer(benchmark::State& state)
{
    Files();
    std::vector<double> rounds;
    for (auto _ : state)
    {
        const double elapsed = PeerStart(static_cast<int>(rounds.size()));
        rounds.push_back(elapsed);
        // The library expects seconds: 850 ms is passed as 0.85.
        state.SetIterationTime(elapsed / 1000.0);
    }
    Report(state, rounds);
    g_peerMilliseconds = Median(rounds);
}

void BM_BrowserSourceStartCold(benchmark::State& state)
{
    Files();
    Graphics::GraphicsSession graphics;
    if (!StartGraphics(graphics))
    {
        state.SkipWithError("the graphics session did not start");
        return;
    }
    std::vector<double> rounds;
    for (auto _ : state)
    {
        // Lives for one round only, so no earlier bench source is still there when the next one
        // starts. Building and destroying it fall outside the reported time, which is the value
        // given to SetIterationTime.
        BenchSource source(graphics, L"bench-cold-" + std::to_wstring(rounds.size()));
        const double elapsed = source.Start();
        rounds.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    graphics.Stop();
    Report(state, rounds);
    g_coldMilliseconds = Median(rounds);
    if (g_peerMilliseconds > 0)
    {
        // Above 1 means the source is slower than the bare engine: 1200 ms against 800 ms gives
        // 1.5.
        state.counters["cold_over_peer"] = g_coldMilliseconds / g_peerMilliseconds;
    }
}

void BM_BrowserSourceStartWarm(benchmark::State& state)
{
    Files();
    Graphics::GraphicsSession graphics;
    if (!StartGraphics(graphics))
    {
        state.SkipWithError("the graphics session did not start");
        return;
    }
    std::vector<double> rounds;
    {
        // Stays active through all the rounds so that each second source finds a running host. The
        // enclosing block ends its life before graphics.Stop() is called.
        BenchSource first(graphics, L"bench-warm-host");
        if (first.Start() == 0)
        {
            state.SkipWithError("the first source did not start");
            return;
        }
        for (auto _ : state)
        {
            BenchSource second(graphics, L"bench-warm-" + std::to_wstring(rounds.size()));
            const double elapsed = second.Start();
            rounds.push_back(elapsed);
            state.SetIterationTime(elapsed / 1000.0);
        }
    }
    graphics.Stop();
    Report(state, rounds);
    if (g_coldMilliseconds > 0)
    {
        // The smaller, the more an already running host saves: 300 ms against 1200 ms gives 0.25.
        state.counters["warm_over_cold"] = Median(rounds) / g_coldMilliseconds;
    }
}

// The library runs these in the order they are registered, which the ratios rely on. The fixed
// iteration count keeps it from choosing its own number of rounds, and manual time makes it report
// the values from SetIterationTime.
BENCHMARK(BM_BrowserSourceStartPeer)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserSourceStartCold)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserSourceStartWarm)->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
