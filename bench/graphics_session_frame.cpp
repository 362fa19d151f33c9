// One paced frame of the graphics session against the scene renderer's own frame, on
// Mesa's CPU Vulkan driver (lavapipe). The scene is the renderer benchmark's: ten
// 1920×1080 image layers at opacity 0.7 with normal blending.
//
// BM_RendererOwnFrame: the renderer draws the program feed into an owned target, the
// frame is committed and waited for (what the renderer costs by itself).
// BM_SessionPacedFrame/capture:N: the session's render thread renders one frame per
// iteration on a virtual clock: a new render state revision is committed, the frame
// draws one 1920×1080 display on a headless view, and with capture:1 the program is
// captured as a shared GPU frame; the iteration ends when the GPU finished. After the
// warm-up a CPU capture must show the ten blended layers. Counter: allocations per
// frame (operator new on every thread of the process, after warm-up). The session's
// share of a frame is its time per frame against the renderer's own.
//
// To find where a frame allocates, set ORVEX_ALLOCATION_SITES=1: every allocation
// after the warm-up records its call stack, and the distinct stacks are printed to
// standard error with their counts when the benchmark ends (symbols by addr2line).
#include "bench/support/TenLayerScene.h"
#include "foundation/image/PngWriter.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/PacedProgramSession.h"
#include "tests/support/CountedAllocations.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace Orvex::Bench;
namespace CountedAllocations = Orvex::Tests::CountedAllocations;

constexpr std::uint32_t kRate = 60;
constexpr int kWarmUpFrames = 8;

// The ten image files, written once for the whole run.
struct Layers
{
    std::filesystem::path folder;
    std::vector<SceneRenderSource> sources;
    std::vector<std::wstring> ids;

    Layers()
    {
        // The benchmark measures the CPU driver whatever GPU the machine has.
        setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
        folder = std::filesystem::temp_directory_path() / ("orvex-session-bench-" + std::to_string(getpid()));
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
            sources.push_back(LayerImageSource(L"image-" + std::to_wstring(i), path.wstring()));
            ids.push_back(sources.back().id);
        }
    }
    ~Layers()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    SceneRenderState State() const { return LayeredSceneState(kWidth, kHeight, sources, kOpacity); }
};

Layers& Shared()
{
    static Layers layers;
    return layers;
}

std::uint64_t Nanoseconds(std::chrono::steady_clock::duration duration)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
}

double PerFrame(benchmark::State& state, double total)
{
    return state.iterations() == 0 ? 0.0 : total / static_cast<double>(state.iterations());
}

void BM_RendererOwnFrame(benchmark::State& state)
{
    Layers& layers = Shared();
    std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHardware(0);
    if (!device || !device->Device())
    {
        state.SkipWithError("no Vulkan device on lavapipe");
        return;
    }
    SceneRenderState scene = layers.State();
    ProgramFrameLoop loop(*device, kWidth, kHeight);
    if (!loop.Renderer().PrepareStillImages(*device, scene, layers.ids))
    {
        state.SkipWithError("the image assets could not be loaded");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
    {
        loop.Render(scene, nullptr);
    }
    CountedAllocations::StartSites();
    const std::uint64_t allocationsBefore = CountedAllocations::Total();
    for (auto _ : state)
    {
        loop.Render(scene, nullptr);
    }
    CountedAllocations::StopSites();
    state.counters["allocations"] = PerFrame(state, static_cast<double>(CountedAllocations::Total() - allocationsBefore));
    CountedAllocations::PrintSites("BM_RendererOwnFrame", state.iterations());
}
BENCHMARK(BM_RendererOwnFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The session on a virtual clock with one display; each iteration commits a new
// revision, renders one frame and waits until the GPU finished it.
class PacedSession
{
public:
    explicit PacedSession(bool capture) : capture_(capture), paced_(kWidth, kHeight, kRate, L"bench")
    {
        state_ = Shared().State();
    }

    void Frame()
    {
        // The producer's copy of its new revision is the benchmark's cost, not the
        // session's: its allocations are counted apart.
        ++state_.generation;
        const std::uint64_t before = CountedAllocations::OnThisThread();
        SceneRenderState revision = state_;
        stateCopyAllocations_ += CountedAllocations::OnThisThread() - before;
        paced_.Commit(std::move(revision));
        // The frame: the keyed commit and the render thread's frame, until it was published.
        const auto start = std::chrono::steady_clock::now();
        paced_.Render();
        const auto rendered = std::chrono::steady_clock::now();
        frameNanoseconds_ += Nanoseconds(rendered - start);
        if (capture_)
        {
            paced_.Capture();
        }
        const auto captured = std::chrono::steady_clock::now();
        captureNanoseconds_ += Nanoseconds(captured - rendered);
        paced_.Finish();
        gpuNanoseconds_ += Nanoseconds(std::chrono::steady_clock::now() - captured);
    }

    GraphicsSession& Session() { return paced_.Session(); }
    std::uint64_t StateCopyAllocations() const { return stateCopyAllocations_; }
    // From the clock's advance until the frame was published (the keyed commit and the
    // frame on the render thread), the capture calls, and the wait for the GPU after.
    std::uint64_t FrameNanoseconds() const { return frameNanoseconds_; }
    std::uint64_t CaptureNanoseconds() const { return captureNanoseconds_; }
    std::uint64_t GpuNanoseconds() const { return gpuNanoseconds_; }
    // The time the display spent inside the renderer so far.
    std::uint64_t DisplayRendererNanoseconds()
    {
        std::uint64_t total = 0;
        for (const DisplayState& display : Session().Snapshot().displays)
        {
            total += display.renderTotalNanoseconds;
        }
        return total;
    }

    // True when a CPU capture of the program shows the ten layers blended (within 2 per
    // channel at the centre).
    bool ShowsTheBlendedLayers()
    {
        GraphicsOutputFrameRequest readback = paced_.Request();
        readback.streamId = L"bench-check";
        readback.cpuReadback = true;
        const GraphicsOutputVideoFrame frame = Session().CaptureOutputFrame(readback);
        const std::size_t at = static_cast<std::size_t>(kHeight / 2) * frame.cpuRowBytes + (kWidth / 2) * 4;
        if (!frame.valid || frame.cpuPixels.size() < at + 4)
        {
            return false;
        }
        const std::array<std::uint8_t, 4> expected = ExpectedCentre();
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (std::abs(int(frame.cpuPixels[at + c]) - int(expected[c])) > 2)
            {
                return false;
            }
        }
        return true;
    }

private:
    bool capture_;
    PacedProgramSession paced_;
    SceneRenderState state_;
    std::uint64_t stateCopyAllocations_ = 0;
    std::uint64_t frameNanoseconds_ = 0;
    std::uint64_t captureNanoseconds_ = 0;
    std::uint64_t gpuNanoseconds_ = 0;
};

void BM_SessionPacedFrame(benchmark::State& state)
{
    PacedSession paced(state.range(0) != 0);
    for (int i = 0; i < kWarmUpFrames; ++i)
    {
        paced.Frame();
    }
    if (!paced.ShowsTheBlendedLayers())
    {
        state.SkipWithError("the session's frame is not the ten blended layers");
        return;
    }
    const std::uint64_t rendererBefore = paced.DisplayRendererNanoseconds();
    const std::uint64_t copiesBefore = paced.StateCopyAllocations();
    const std::uint64_t frameBefore = paced.FrameNanoseconds();
    const std::uint64_t captureBefore = paced.CaptureNanoseconds();
    const std::uint64_t gpuBefore = paced.GpuNanoseconds();
    CountedAllocations::StartSites();
    const std::uint64_t allocationsBefore = CountedAllocations::Total();
    for (auto _ : state)
    {
        paced.Frame();
    }
    CountedAllocations::StopSites();
    const double allocations = static_cast<double>(CountedAllocations::Total() - allocationsBefore);
    const double copies = static_cast<double>(paced.StateCopyAllocations() - copiesBefore);
    state.counters["allocations"] = PerFrame(state, allocations);
    state.counters["benchCopyAllocations"] = PerFrame(state, copies);
    state.counters["sessionAllocations"] = PerFrame(state, allocations - copies);
    const auto milliseconds = [&state](std::uint64_t nanoseconds) {
        return PerFrame(state, static_cast<double>(nanoseconds) / 1e6);
    };
    // The render thread's part of the frame, the renderer's share of it (encoding the
    // display's composition), the rest (the session's own work), the capture calls and
    // the GPU finishing what was submitted.
    const std::uint64_t frame = paced.FrameNanoseconds() - frameBefore;
    const std::uint64_t renderer = paced.DisplayRendererNanoseconds() - rendererBefore;
    state.counters["renderThreadMs"] = milliseconds(frame);
    state.counters["displayRendererMs"] = milliseconds(renderer);
    state.counters["outsideRendererMs"] = milliseconds(frame > renderer ? frame - renderer : 0);
    state.counters["captureMs"] = milliseconds(paced.CaptureNanoseconds() - captureBefore);
    state.counters["gpuWaitMs"] = milliseconds(paced.GpuNanoseconds() - gpuBefore);
    CountedAllocations::PrintSites(state.range(0) != 0 ? "BM_SessionPacedFrame/capture:1" : "BM_SessionPacedFrame/capture:0", state.iterations());
}
BENCHMARK(BM_SessionPacedFrame)->ArgName("capture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
