// The cost of turning a software-decoded 1280 × 720 I420 picture into a shared surface
// frame: a new surface per picture against a surface of a decoder's pool, each picture
// released before the next, as the guest codec service's pictures are.
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/media/ffmpeg/FfmpegSoftwareFrameExport.h"
#include "runtime/media/ffmpeg/SoftwareFrameSurfacePool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

using namespace Orvex::Native;

// Builds one I420 picture in memory and times ExportSoftwareFrameToSurface on a new copy of it in
// each iteration. The device, its lease and the pool are made once before the loop, so their setup
// is not in the figure. Both registrations run the same body; the flag picks the overload with or
// without the pool.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;

Media::FfmpegDecodedVideoFrame Picture()
{
    Media::FfmpegDecodedVideoFrame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_I420;
    // Bytes per plane: 1280 * 720 = 921,600 for the first, and 640 * 720 / 2 = 230,400 for each of
    // the two at half width and half height.
    frame.planes = {{0, kWidth, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 90)},
                    {1, kWidth / 2, std::vector<std::uint8_t>(std::size_t{kWidth / 2} * kHeight / 2, 120)},
                    {2, kWidth / 2, std::vector<std::uint8_t>(std::size_t{kWidth / 2} * kHeight / 2, 140)}};
    return frame;
}

void BM_SoftwareFrameExport(benchmark::State& state, bool pooled)
{
    // The final 0 keeps a value already set in the environment.
    setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    auto device = Graphics::GraphicsDevice::CreateHardware(0);
    if (!device || !device->Device())
    {
        state.SkipWithError("no graphics device");
        return;
    }
    const Core::GpuContextLease lease = device->AcquireNativeGpuContext(1);
    Media::SoftwareFrameSurfacePool pool;
    const Media::FfmpegDecodedVideoFrame source = Picture();
    for (auto _ : state)
    {
        // The copy stays off the clock. The frame is destroyed at the end of the body with the
        // clock running, so its release is timed.
        state.PauseTiming();
        Media::FfmpegDecodedVideoFrame frame = source;
        state.ResumeTiming();
        const Media::MediaResult result = pooled ? Media::ExportSoftwareFrameToSurface(lease, frame, pool)
                                                 : Media::ExportSoftwareFrameToSurface(lease, frame);
        if (result.Failed())
        {
            state.SkipWithError("export failed");
            return;
        }
        benchmark::DoNotOptimize(frame.gpuTexture.owner);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_SoftwareFrameExport, new_surface, false)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SoftwareFrameExport, pooled, true)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
