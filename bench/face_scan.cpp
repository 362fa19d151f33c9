// The face scan of a 10 s 1280 x 720 clip at 30 fps: the whole scan through
// Runtime::Faces::Scan (paced at one frame per 16 ms, with the face scan test module
// as the detector), the decode and frame preparation it does per frame (the decode
// cursor and the submission to the scan source's sink of a running graphics session)
// without the detector, and the ffmpeg program decoding the same clip on one thread.
// Each reports milliseconds per frame; the decode and preparation also report their
// ratio to the program's figure of the same run.

#include "bench/support/PayloadFfmpeg.h"
#include "runtime/core/filters/FilterProviderRecords.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegVideoConversion.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/session/faces/RuntimeFaces.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native;
namespace fs = std::filesystem;

using Orvex::Bench::PayloadRoot;

const fs::path& Clip()
{
    static const fs::path clip = Orvex::Bench::PayloadClip(
        "bench-720p30-h264.mp4", L"testsrc2=size=1280x720:rate=30:duration=10", {L"-g", L"60"});
    return clip;
}

constexpr double FramesPerClip = 300.0;
double commandMillisecondsPerFrame = 0.0;

// A started graphics session and the face scan module loaded from a provider folder
// beside the benchmark.
struct Scanner
{
    Scanner()
    {
        Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        graphics.Start(config);
        graphics.WaitForPublishedFrame(1, 20'000);
        const fs::path folder = Core::FilterProviderDirectory(PayloadRoot() / "face-scan-bench");
        fs::create_directories(folder);
        fs::copy_file(fs::path(ORVEX_BENCH_PROVIDER_DIR) / "tp_face_scan.so", folder / "face_scan.so",
                      fs::copy_options::overwrite_existing);
        Core::FilterProviderBackendContext context;
        context.payloadRoot = PayloadRoot() / "face-scan-bench";
        context.providerDirectory = folder;
        context.gpu = graphics.AcquireNativeGpuContext().context;
        context.sampleRate = 48000;
        context.channelCount = 2;
        context.blockFrames = 480;
        Core::FilterProviderRegistry::Instance().LoadProviderModules(context);
        // The module's detector finds no face: every frame costs one detection step.
        if (void* module = ::dlopen((folder / "face_scan.so").c_str(), RTLD_NOW | RTLD_NOLOAD))
        {
            if (auto* faces = static_cast<unsigned*>(::dlsym(module, "tp_face_result_count")))
            {
                *faces = 0;
            }
            ::dlclose(module);
        }
    }
    ~Scanner()
    {
        Core::FilterProviderRegistry::Instance().UnloadProviderModules();
        graphics.Stop();
    }

    Graphics::GraphicsSession graphics;
};

void FfmpegCommandSingleThread(benchmark::State& state)
{
    commandMillisecondsPerFrame = Orvex::Bench::FfmpegSingleThreadDecode(state, Clip(), FramesPerClip);
}

void DecodeAndPrepare(benchmark::State& state)
{
    Scanner scanner;
    const Media::FfmpegRuntime runtime(PayloadRoot() / "Tools" / "ffmpeg");
    const std::wstring scanSource = L"face-gallery/1/scan";
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = scanner.graphics.CreateSourceVideoSink(scanSource, 1);
    double total = 0.0;
    std::size_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Media::FfmpegVideoDecodeOptions options;
        options.gpuContext = scanner.graphics.AcquireNativeGpuContext();
        Media::FfmpegVideoDecodeCursorOpenResult opened = runtime.OpenVideoDecodeCursor(Clip(), options);
        if (opened.result.Failed())
        {
            state.SkipWithError("the cursor did not open");
            return;
        }
        for (;;)
        {
            Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
            if (read.endOfStream || read.result.Failed())
            {
                break;
            }
            OrvexRuntimeQueueAdmission admission = 0;
            if (!Media::SubmitDecodedVideoFrame(*sink, scanSource, L"face-analysis", read.frame, ++frames, admission))
            {
                state.SkipWithError("a frame was refused");
                return;
            }
        }
        opened.cursor.reset();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    scanner.graphics.RemoveSourceFrames(scanSource);
    const double perFrame = total / static_cast<double>(frames);
    state.counters["ms_per_frame"] = perFrame;
    if (commandMillisecondsPerFrame > 0.0)
    {
        state.counters["ratio_to_ffmpeg"] = perFrame / commandMillisecondsPerFrame;
    }
}

void FaceScan(benchmark::State& state)
{
    Scanner scanner;
    Runtime::Faces::ScanRequest request;
    Core::Faces::Asset asset;
    asset.path = Clip().wstring();
    request.assets.push_back(asset);
    request.previewPrefix = L"face-gallery/2";
    const std::atomic<bool> cancel{false};
    double total = 0.0;
    std::size_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        try
        {
            const Runtime::Faces::ScanResult result =
                Runtime::Faces::Scan(scanner.graphics, PayloadRoot() / "Tools" / "ffmpeg", request, cancel, {});
            frames += result.frames.size();
        }
        catch (const std::exception& error)
        {
            state.SkipWithError(error.what());
            return;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double perFrame = total / static_cast<double>(frames);
    state.counters["ms_per_frame"] = perFrame;
    // The pacing allows 16 ms a frame: above 1 the scan is slower than its pacing.
    state.counters["ratio_to_pacing"] = perFrame / 16.0;
}

BENCHMARK(FfmpegCommandSingleThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DecodeAndPrepare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FaceScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
