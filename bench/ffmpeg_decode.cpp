// Decoding a 10 s 1080p30 H.264 file: every frame through the video decode cursor
// (native planes copied out for the renderer) against the ffmpeg program decoding
// the same file on one thread into the null muxer. Both report milliseconds per
// frame; the cursor also reports its ratio to the program's figure of the same run.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace
{

using namespace Orvex::Native::Media;
namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

fs::path PayloadRoot()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
}

fs::path Program()
{
    return PayloadRoot() / "Tools" / "ffmpeg" / "ffmpeg";
}

bool Run(const std::vector<std::wstring>& arguments)
{
    Process::ProcessRunRequest request;
    request.executable = Program();
    request.workingDirectory = PayloadRoot();
    request.arguments = arguments;
    const Process::ProcessRunResult result = Process::Run(request);
    return result.status == Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// Made once, beside the benchmark.
const fs::path& Clip()
{
    static const fs::path clip = []
    {
        const fs::path path = PayloadRoot() / "bench-1080p30-h264.mp4";
        if (!fs::exists(path) &&
            !Run({L"-y", L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-f", L"lavfi", L"-i",
                  L"testsrc2=size=1920x1080:rate=30:duration=10", L"-c:v", L"libx264", L"-preset", L"medium",
                  L"-pix_fmt", L"yuv420p", L"-g", L"60", (path.wstring() + L".partial.mp4")}))
        {
            throw std::runtime_error("the benchmark clip could not be made");
        }
        if (!fs::exists(path))
        {
            fs::rename(path.wstring() + L".partial.mp4", path);
        }
        return path;
    }();
    return clip;
}

constexpr double FramesPerClip = 300.0;
double commandMillisecondsPerFrame = 0.0;

void FfmpegCommandSingleThread(benchmark::State& state)
{
    const fs::path& clip = Clip();
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!Run({L"-hide_banner", L"-loglevel", L"error", L"-nostdin", L"-threads", L"1", L"-i", clip.wstring(),
                  L"-threads", L"1", L"-f", L"null", L"-"}))
        {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    commandMillisecondsPerFrame = total / (FramesPerClip * static_cast<double>(state.iterations()));
    state.counters["ms_per_frame"] = commandMillisecondsPerFrame;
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
