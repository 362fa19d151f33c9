// Decoding a 10 s 1080p30 H.264 file: every frame through the video decode cursor
// (native planes copied out for the renderer) against the ffmpeg program decoding
// the same file on one thread into the null muxer. Both report milliseconds per
// frame; the cursor also reports its ratio to the program's figure of the same run.

#include "bench/support/PayloadFfmpeg.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace
{

using namespace Orvex::Native::Media;
namespace fs = std::filesystem;

using Orvex::Bench::PayloadRoot;

// Made once, beside the benchmark.
const fs::path& Clip()
{
    static const fs::path clip = Orvex::Bench::PayloadClip(
        "bench-1080p30-h264.mp4", L"testsrc2=size=1920x1080:rate=30:duration=10", {L"-g", L"60"});
    return clip;
}

constexpr double FramesPerClip = 300.0;
double commandMillisecondsPerFrame = 0.0;

void FfmpegCommandSingleThread(benchmark::State& state)
{
    commandMillisecondsPerFrame = Orvex::Bench::FfmpegSingleThreadDecode(state, Clip(), FramesPerClip);
}

void VideoDecodeCursor(benchmark::State& state)
{
    const fs::path& clip = Clip();
    const FfmpegRuntime runtime(PayloadRoot() / "Tools" / "ffmpeg");
    double total = 0.0;
    std::size_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(clip);
        if (opened.result.Failed())
        {
            state.SkipWithError("the cursor did not open");
            return;
        }
        for (;;)
        {
            FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
            if (read.endOfStream || read.result.Failed())
            {
                break;
            }
            benchmark::DoNotOptimize(read.frame.planes.data());
            ++frames;
        }
        opened.cursor.reset();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = total / static_cast<double>(frames);
    state.counters["ms_per_frame"] = perFrame;
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    if (commandMillisecondsPerFrame > 0.0)
    {
        state.counters["ratio_to_ffmpeg"] = perFrame / commandMillisecondsPerFrame;
    }
}

BENCHMARK(FfmpegCommandSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(VideoDecodeCursor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
