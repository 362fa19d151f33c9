// One paced frame of the graphics session against the scene renderer's own frame, on
// Mesa's CPU Vulkan driver (lavapipe). The scene is the renderer benchmark's: ten
// 1920×1080 image layers at opacity 0.7 with normal blending.
//
// BM_RendererOwnFrame: the renderer draws the program feed into an owned target, the
// frame is committed and waited for (what the renderer costs by itself).
// BM_SessionPacedFrame/capture:N: the session's render thread renders one frame per
// iteration on a virtual clock: a new render state revision is committed, the frame
// draws one 1920×1080 display on a headless view, and with capture:1 the program is
// captured as a shared GPU frame; the iteration ends when the GPU finished. Counters:
// allocations per frame (operator new on every thread of the process, after warm-up),
// and the session's own share of the render thread's time per frame.
#include "foundation/image/PngWriter.h"
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "tests/graphics/support/LayeredScene.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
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

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kLayers = 10;
constexpr double kOpacity = 0.7;
constexpr std::uint32_t kRate = 60;
constexpr int kWarmUpFrames = 8;

std::array<std::uint8_t, 4> LayerColour(std::size_t layer)
{
    return {static_cast<std::uint8_t>(25 * layer), static_cast<std::uint8_t>(230 - 20 * layer),
            static_cast<std::uint8_t>(40 + 19 * layer), 255};
}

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

} // namespace
