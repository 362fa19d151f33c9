// A 2 s 1920x1080 30 fps H.264 stinger played through a stinger clip at the
// transition's pace (every frame acquired when it is due, on the CPU Vulkan device),
// beside `ffmpeg -threads 1 -i clip -f null -` decoding the same file in the same run.
// The clip reports milliseconds per frame, its ratio to the program's figure
// (`ratio_to_ffmpeg`; the clip also copies each picture to a shared surface) and the
// frames that were not ready when they were due (`late_frames`). A second figure plays
// the clip unpaced: how fast it can go when nothing waits for the clock.

#include "bench/support/PayloadFfmpeg.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/media/stingers/StingerVideoClips.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace Orvex::Native;
namespace fs = std::filesystem;

constexpr double kFrames = 60.0;
double commandMillisecondsPerFrame = 0.0;

using Orvex::Bench::PayloadRoot;

const fs::path& Clip()
{
    static const fs::path clip =
        Orvex::Bench::PayloadClip("bench-stinger-1080p30-2s.mp4", L"testsrc2=size=1920x1080:rate=30:duration=2");
    return clip;
}

struct Device
{
    std::unique_ptr<Graphics::GraphicsDevice> device = Graphics::GraphicsDevice::CreateHardware(0);
    Core::GpuContextLease lease = device ? device->AcquireNativeGpuContext(1) : Core::GpuContextLease{};
};

Device& SharedDevice()
{
    static Device device;
    return device;
}

std::shared_ptr<const Graphics::GraphicsStingerVideoClip> BuildClip(benchmark::State& state)
{
    Media::StingerPreviewClipRequest request;
    request.runtimePayloadRoot = PayloadRoot();
    request.mediaPath = Clip().wstring();
    request.durationMilliseconds = 2000;
    request.gpuContext = SharedDevice().lease;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip;
    if (!request.gpuContext.Available() || Media::BuildStingerVideoClip(request, 61, clip).Failed())
    {
        state.SkipWithError("the stinger clip could not be built");
    }
    return clip;
}

void FfmpegCommandSingleThread(benchmark::State& state)
{
    commandMillisecondsPerFrame = Orvex::Bench::FfmpegSingleThreadDecode(state, Clip(), kFrames);
}

// Every frame asked for at its own time: progress (i + 0.5)/60 at start + i/30 s, half a
// frame in, so that rounding never puts a frame just after the time it is asked for.
void StingerClipPaced(benchmark::State& state)
{
    const std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip = BuildClip(state);
    if (!clip)
    {
        return;
    }
    double late = 0.0;
    for (auto _ : state)
    {
        const std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> playback = clip->Source->CreatePlayback();
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < static_cast<int>(kFrames); ++frame)
        {
            std::this_thread::sleep_until(start + std::chrono::microseconds(frame * 1000000 / 30));
            const Graphics::GraphicsStingerVideoFrameLease lease = playback->AcquireFrame((frame + 0.5) / kFrames);
            // Frame n carries stamp n + 1; an older one means the decoder was behind.
            if (!lease || lease.Frame()->FrameStamp < static_cast<std::uint64_t>(frame) + 1)
            {
                late += 1.0;
            }
        }
    }
    state.counters["late_frames"] = late / static_cast<double>(state.iterations());
}

// Frames taken as fast as the decoder gives them, for the decode cost per frame.
void StingerClipUnpaced(benchmark::State& state)
{
    const std::shared_ptr<const Graphics::GraphicsStingerVideoClip> clip = BuildClip(state);
    if (!clip)
    {
        return;
    }
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::shared_ptr<Graphics::IGraphicsStingerVideoPlayback> playback = clip->Source->CreatePlayback();
        for (int frame = 1; frame < static_cast<int>(kFrames); ++frame)
        {
            // Each frame is due at its own progress; wait until the decoder has it.
            while (true)
            {
                const Graphics::GraphicsStingerVideoFrameLease lease = playback->AcquireFrame((frame + 0.5) / kFrames);
                if (playback->Failed() || (lease && lease.Frame()->FrameStamp >= static_cast<std::uint64_t>(frame) + 1))
                {
                    break;
                }
                std::this_thread::yield();
            }
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = total / (kFrames * static_cast<double>(state.iterations()));
    state.counters["ms_per_frame"] = perFrame;
    if (commandMillisecondsPerFrame > 0.0)
    {
        state.counters["ratio_to_ffmpeg"] = perFrame / commandMillisecondsPerFrame;
    }
}

BENCHMARK(FfmpegCommandSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(StingerClipUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(StingerClipPaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
