// One 1920×1080 program frame of ten full-canvas layers at opacity 0.7 with normal
// blending, composed by the scene renderer on Mesa's CPU Vulkan driver (lavapipe) into
// an owned BGRA target, committed and waited for. The layers are ten 1920×1080 image
// sources loaded once as static assets; a second run shows the same pictures handed
// once through the source frame cache. Counters per frame: submissions, device memory
// allocations, readbacks, render passes, draws, pipeline barriers and texture uploads;
// the label gives LP_NUM_THREADS and the core count.
//
// Peers in the same run, as child processes of gst-launch-1.0 (skipped when it is
// missing): ten frozen test pictures blended by `compositor` on the CPU, and by
// `glvideomixer` on Mesa's CPU GL driver. Their time per frame is (time at 250 frames −
// time at 50 frames) / 200, which removes start-up. The floor is this machine's copy
// bandwidth for the bytes such a frame moves: each layer is read once and the target
// written once per layer, 10 × 2 × 1920 × 1080 × 4 bytes ≈ 166 MB, i.e. a copy of 83 MB,
// on one thread and on every core.
#include "bench/support/TenLayerScene.h"
#include "foundation/image/PngWriter.h"
#include "tests/graphics/support/LayeredScene.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace Orvex::Bench;

constexpr std::uint64_t kFrameBytes = static_cast<std::uint64_t>(kWidth) * kHeight * 4;

std::string ThreadLabel()
{
    const char* threads = std::getenv("LP_NUM_THREADS");
    return std::string("LP_NUM_THREADS=") + (threads != nullptr ? threads : "unset") +
           " cores=" + std::to_string(std::thread::hardware_concurrency());
}

// The device on lavapipe and the ten image files, made once for the whole run.
struct Fixture
{
    std::unique_ptr<GraphicsDevice> device;
    std::filesystem::path folder;
    std::vector<std::wstring> paths;

    Fixture()
    {
        // The benchmark measures the CPU driver whatever GPU the machine has.
        setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
        device = GraphicsDevice::CreateHardware(0);
        folder = std::filesystem::temp_directory_path() / ("orvex-layer-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < kLayers; ++i)
        {
            const auto pixels = SolidBgra(kWidth, kHeight, LayerColour(i));
            const auto path = folder / ("layer-" + std::to_string(i) + ".png");
            const auto written = Orvex::Native::Core::Image::WriteBgra8Atomically(
                path, std::as_bytes(std::span(pixels)), kWidth, kHeight, kWidth * 4);
            if (!written.succeeded)
            {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                std::abort();
            }
            paths.push_back(path.wstring());
        }
    }
    ~Fixture()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// CPU time of every thread of this process, or of its finished children.
double ProcessCpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Renders frames of the scene while the state is timed, after warm-up frames whose
// picture is checked against the CPU blend.
void RunProgramFrames(benchmark::State& state, SceneRenderState scene, SourceFrameCache* cache,
                      const std::function<void(ProgramFrameLoop&)>& prepare,
                      const std::array<std::uint8_t, 4>& expected = ExpectedCentre())
{
    Fixture& fixture = Shared();
    if (!fixture.device || !fixture.device->Device())
    {
        state.SkipWithError("no Vulkan device on lavapipe");
        return;
    }
    ProgramFrameLoop loop(*fixture.device, kWidth, kHeight);
    prepare(loop);
    try
    {
        for (int i = 0; i < 3; ++i)
        {
            loop.Render(scene, cache);
        }
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    const auto pixels = loop.Target().Texture()->ReadBack();
    const std::size_t centre = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    for (std::size_t c = 0; c < 4; ++c)
    {
        if (std::abs(int(pixels[centre + c]) - int(expected[c])) > 2)
        {
            state.SkipWithError("the composed frame is not the ten blended layers (the renderer draws no such source)");
            return;
        }
    }
    const Gpu::DeviceActivity before = fixture.device->Device()->Activity();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state)
    {
        loop.Render(scene, cache);
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    const Gpu::DeviceActivity after = fixture.device->Device()->Activity();
    const auto perFrame = [](std::uint64_t value) {
        return benchmark::Counter(static_cast<double>(value), benchmark::Counter::kAvgIterations);
    };
    state.counters["submissions"] = perFrame(after.submissions - before.submissions);
    state.counters["allocations"] = perFrame(after.allocations - before.allocations);
    state.counters["readbacks"] = perFrame(after.readbacks - before.readbacks);
    state.counters["passes"] = perFrame(after.renderPasses - before.renderPasses);
    state.counters["draws"] = perFrame(after.draws - before.draws);
    state.counters["barriers"] = perFrame(after.barriers - before.barriers);
    state.counters["uploads"] = perFrame(after.uploads - before.uploads);
    // The driver's threads included: the work a frame costs, whatever else runs.
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.SetLabel(ThreadLabel());
}

void BM_RendererTenImageLayers(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<SceneRenderSource> sources;
    std::vector<std::wstring> ids;
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        sources.push_back(LayerImageSource(L"image-" + std::to_wstring(i), fixture.paths[i]));
        ids.push_back(sources.back().id);
    }
    const SceneRenderState scene = LayeredSceneState(kWidth, kHeight, sources, kOpacity);
    RunProgramFrames(state, scene, nullptr, [&](ProgramFrameLoop& loop) {
        if (!loop.Renderer().PrepareStillImages(*fixture.device, scene, ids))
        {
            state.SkipWithError("the image assets could not be loaded");
        }
    });
}
BENCHMARK(BM_RendererTenImageLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RendererTenStillFrameLayers(benchmark::State& state)
{
    SourceFrameCache cache;
    std::vector<SceneRenderSource> sources;
    std::vector<std::shared_ptr<SourceVideoSink>> sinks;
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        sources.push_back(LayerFrameSource(L"still-" + std::to_wstring(i)));
        sinks.push_back(cache.CreateVideoSink(sources.back().id, 2, nullptr));
        SubmitCpuFrame(*sinks.back(), ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, kWidth, kHeight,
                       {SolidBgra(kWidth, kHeight, LayerColour(i))}, {kWidth * 4}, 1);
    }
    RunProgramFrames(state, LayeredSceneState(kWidth, kHeight, sources, kOpacity), &cache, [](ProgramFrameLoop&) {});
}
BENCHMARK(BM_RendererTenStillFrameLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The same ten layers as opaque NV12 frames at full opacity: the top one hides the rest,
// which is drawn without blending and lets the rasterizer drop the covered layers.
void BM_RendererTenOpaqueLayersAtFullOpacity(benchmark::State& state)
{
    SourceFrameCache cache;
    std::vector<SceneRenderSource> sources;
    std::vector<std::shared_ptr<SourceVideoSink>> sinks;
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        sources.push_back(LayerFrameSource(L"opaque-" + std::to_wstring(i)));
        sinks.push_back(cache.CreateVideoSink(sources.back().id, 2, nullptr));
        const auto level = static_cast<std::uint8_t>(20 + 20 * i);
        SubmitCpuFrame(*sinks.back(), ORVEX_RUNTIME_PIXEL_FORMAT_NV12, kWidth, kHeight,
                       {std::vector<std::uint8_t>(kWidth * kHeight, level),
                        std::vector<std::uint8_t>(kWidth * kHeight / 2, 128)},
                       {kWidth, kWidth}, 1);
    }
    const auto top = static_cast<std::uint8_t>(20 + 20 * (kLayers - 1));
    RunProgramFrames(state, LayeredSceneState(kWidth, kHeight, sources, 1.0), &cache, [](ProgramFrameLoop&) {},
                     {top, top, top, 255});
}
BENCHMARK(BM_RendererTenOpaqueLayersAtFullOpacity)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- gst-launch-1.0 peers

std::optional<std::string> FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
        {
            return candidate.string();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The pipeline's arguments for `frames` output frames.
std::vector<std::string> PeerPipeline(bool gl, std::uint32_t frames)
{
    std::vector<std::string> args{"gst-launch-1.0", "-q", gl ? "glvideomixer" : "compositor", "name=mix"};
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        args.push_back("sink_" + std::to_string(i) + "::alpha=0.7");
    }
    if (!gl)
    {
        args.insert(args.end(), {"!", "video/x-raw,format=BGRA,width=1920,height=1080"});
    }
    args.insert(args.end(), {"!", "fakesink", "sync=false"});
    for (std::size_t i = 0; i < kLayers; ++i)
    {
        args.insert(args.end(), {"videotestsrc", "num-buffers=1", "pattern=" + std::to_string(i), "!",
                                 "video/x-raw,format=BGRA,width=1920,height=1080", "!", "imagefreeze",
                                 "num-buffers=" + std::to_string(frames), "!"});
        if (gl)
        {
            args.insert(args.end(), {"glupload", "!", "glcolorconvert", "!"});
        }
        args.push_back("mix.sink_" + std::to_string(i));
    }
    return args;
}

struct PeerRun
{
    double seconds = 0;
    double cpuSeconds = 0;
};

// Wall and CPU seconds the pipeline took, or nothing when it could not run or failed.
std::optional<PeerRun> RunPeer(const std::string& program, bool gl, std::uint32_t frames)
{
    const std::vector<std::string> args = PeerPipeline(gl, frames);
    std::vector<char*> argv;
    for (const std::string& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        environment.emplace_back(*entry);
    }
    if (gl)
    {
        // Headless GL on Mesa's CPU driver.
        environment.emplace_back("GST_GL_WINDOW=egl-device");
        environment.emplace_back("GST_GL_PLATFORM=egl");
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double cpuStart = ProcessCpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        return std::nullopt;
    }
    return PeerRun{std::chrono::duration<double>(end - start).count(), ProcessCpuSeconds(RUSAGE_CHILDREN) - cpuStart};
}

void RunPeerBenchmark(benchmark::State& state, bool gl)
{
    const std::optional<std::string> program = FindProgram("gst-launch-1.0");
    if (!program)
    {
        state.SkipWithError("gst-launch-1.0 is not installed (scripts/setup installs the benchmark peers)");
        return;
    }
    for (auto _ : state)
    {
        const std::optional<PeerRun> shortRun = RunPeer(*program, gl, 50);
        const std::optional<PeerRun> longRun = RunPeer(*program, gl, 250);
        if (!shortRun || !longRun)
        {
            state.SkipWithError(gl ? "the glvideomixer pipeline failed (gstreamer1.0-gl and libgl1-mesa-dri needed)"
                                   : "the compositor pipeline failed (gstreamer1.0-plugins-base needed)");
            return;
        }
        state.SetIterationTime((longRun->seconds - shortRun->seconds) / 200.0);
        state.counters["cpu_ms"] = (longRun->cpuSeconds - shortRun->cpuSeconds) / 200.0 * 1000.0;
    }
    state.SetLabel(ThreadLabel());
}

void BM_GstCompositorTenLayers(benchmark::State& state)
{
    RunPeerBenchmark(state, false);
}
BENCHMARK(BM_GstCompositorTenLayers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_GstGlVideoMixerTenLayers(benchmark::State& state)
{
    RunPeerBenchmark(state, true);
}
BENCHMARK(BM_GstGlVideoMixerTenLayers)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// ---- the copy floor: the 83 MB copy of a frame's bytes, split over `threads` threads
// started once; each iteration times the wall clock from the start signal to the last
// thread done.

class CopyCrew
{
public:
    explicit CopyCrew(std::size_t threads) : from_(kLayers * kFrameBytes, 1), to_(kLayers * kFrameBytes, 0)
    {
        for (std::size_t i = 0; i < threads; ++i)
        {
            workers_.emplace_back([this, i, threads] { Work(i, threads); });
        }
    }
    ~CopyCrew()
    {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        start_.notify_all();
        for (std::thread& worker : workers_)
        {
            worker.join();
        }
    }
    void CopyOnce()
    {
        std::unique_lock lock(mutex_);
        ++round_;
        pending_ = workers_.size();
        start_.notify_all();
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Work(std::size_t index, std::size_t threads)
    {
        const std::size_t share = (from_.size() / threads + 63) & ~std::size_t{63};
        const std::size_t begin = std::min(index * share, from_.size());
        const std::size_t end = std::min(begin + share, from_.size());
        std::uint64_t seen = 0;
        for (;;)
        {
            {
                std::unique_lock lock(mutex_);
                start_.wait(lock, [&] { return stopping_ || round_ != seen; });
                if (stopping_)
                {
                    return;
                }
                seen = round_;
            }
            std::memcpy(to_.data() + begin, from_.data() + begin, end - begin);
            std::lock_guard guard(mutex_);
            if (--pending_ == 0)
            {
                done_.notify_one();
            }
        }
    }

    std::vector<std::uint8_t> from_;
    std::vector<std::uint8_t> to_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t round_ = 0;
    std::size_t pending_ = 0;
    bool stopping_ = false;
};

void BM_CopyFloorOfTenLayers(benchmark::State& state)
{
    CopyCrew crew(static_cast<std::size_t>(state.range(0)));
    crew.CopyOnce();
    for (auto _ : state)
    {
        crew.CopyOnce();
        benchmark::ClobberMemory();
    }
    // Bytes moved: each byte copied is read once and written once.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLayers * kFrameBytes * 2));
    state.SetLabel("threads=" + std::to_string(state.range(0)) +
                   " cores=" + std::to_string(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_CopyFloorOfTenLayers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Arg(1)
    ->Arg(static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency())));

} // namespace
