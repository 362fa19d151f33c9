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
#include "bench/support/TenLayerScene.h"
#include "foundation/image/PngWriter.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "tests/graphics/support/LayeredScene.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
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

// The replaced global operators below pair malloc with free; GCC takes the pairing of a
// replaced operator new with free for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{

std::atomic<std::uint64_t> g_allocations{0};

} // namespace

// Every allocation of the process is counted, on whatever thread it happens.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace Orvex::Bench;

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
    const std::uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state)
    {
        loop.Render(scene, nullptr);
    }
    state.counters["allocations"] = PerFrame(state, static_cast<double>(g_allocations.load() - allocationsBefore));
}
BENCHMARK(BM_RendererOwnFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The session on a virtual clock with one display; each iteration commits a new
// revision, renders one frame and waits until the GPU finished it.
class PacedSession
{
public:
    explicit PacedSession(bool capture) : capture_(capture)
    {
        GraphicsSessionConfig config;
        config.frameRateNumerator = kRate;
        config.frameRateDenominator = 1;
        session_.Start(config);
        view_ = Gpu::HeadlessView::Create(kWidth, kHeight);
        DisplayAttachDescriptor descriptor;
        descriptor.surfaceKind = 4;
        descriptor.nativeSurface = view_->Handle();
        descriptor.displayKind = 2;
        descriptor.feed.kind = 2;
        descriptor.width = kWidth;
        descriptor.height = kHeight;
        descriptor.canvasCoverage = 1.0;
        descriptor.visible = true;
        descriptor.displayKey = L"program";
        session_.AttachDisplay(descriptor);
        request_.feed.kind = 2;
        request_.streamId = L"bench";
        request_.requesterId = L"bench";
        request_.width = kWidth;
        request_.height = kHeight;
        state_ = Shared().State();
        const auto lease = session_.AcquireNativeGpuContext();
        device_ = std::static_pointer_cast<GraphicsDeviceState>(lease.deviceOwner);
    }
    ~PacedSession() { session_.Stop(); }

    void Frame()
    {
        ++state_.generation;
        session_.UpdateSceneRenderState(state_);
        const std::uint64_t next = session_.RenderedFrames() + 1;
        while (!clock_->HasWaiter())
        {
            std::this_thread::yield();
        }
        clock_->Advance(FrameIntervalNanoseconds(kRate, 1));
        session_.WaitForPublishedFrame(next, 30000);
        if (capture_)
        {
            frame_ = session_.CaptureOutputFrame(request_);
        }
        device_->device->WaitUntilIdle();
        Gpu::WaitForQueuedBlocks();
    }

    GraphicsSession& Session() { return session_; }

    // True when a CPU capture of the program shows the ten layers blended (within 2 per
    // channel at the centre).
    bool ShowsTheBlendedLayers()
    {
        GraphicsOutputFrameRequest readback = request_;
        readback.streamId = L"bench-check";
        readback.cpuReadback = true;
        const GraphicsOutputVideoFrame frame = session_.CaptureOutputFrame(readback);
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
    std::shared_ptr<VirtualRenderThreadClock> clock_ = std::make_shared<VirtualRenderThreadClock>();
    GraphicsSession session_{clock_};
    std::shared_ptr<Gpu::HeadlessView> view_;
    GraphicsOutputFrameRequest request_;
    GraphicsOutputVideoFrame frame_;
    SceneRenderState state_;
    std::shared_ptr<GraphicsDeviceState> device_;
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
    const std::uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state)
    {
        paced.Frame();
    }
    state.counters["allocations"] = PerFrame(state, static_cast<double>(g_allocations.load() - allocationsBefore));
}
BENCHMARK(BM_SessionPacedFrame)->ArgName("capture")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
