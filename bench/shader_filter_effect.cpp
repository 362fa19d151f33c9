// The user shader filter with a BT.601-to-BT.709 colour matrix template on one
// 1920 x 1080 BGRA frame, through the plug-in module's slots on the test device (one
// command buffer per frame, submitted and waited for), against ffmpeg's
// colorchannelmixer with the same matrix on the same frame in the same run: 200 frames
// minus a 200-frame run through the null filter, with default filter threads and with
// one.
#include "foundation/process/ChildProcess.h"
#include "orvex/filter_provider/filter_provider.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/GraphicsDevice.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Gpu = Orvex::Platform::Gpu;

// The ffmpeg command spells this size again as the literal 1920x1080, so a new width or height has
// to change there too, or the raw file is cut into wrong frames.
constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFfmpegFrames = 200;

// Each dot product yields one output channel, and each row sums to 1 (1.0864 - 0.0723 - 0.0141 =
// 1), so greys stay grey. The same nine weights stand in the ffmpeg mixer string; change both
// together or the two sides do different work.
constexpr const char16_t* kTemplate =
    u"float4 OrvexApply(float2 uv)\n{\n    float4 c = SampleInput(uv);\n    float3 rgb = Unpremultiply(c);\n"
    u"    float3 o = float3(dot(float3(1.0864, -0.0723, -0.0141), rgb), dot(float3(0.0965, 0.8451, 0.0584), rgb),\n"
    u"                      dot(float3(-0.0141, -0.0277, 1.0418), rgb));\n    return Premultiply(o, c.a);\n}\n";

std::vector<std::uint8_t> Frame()
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            // Bytes run blue, green, red, alpha. Dividing by width - 1 makes the ramp end exactly
            // at 255: x = 1919 gives 255, x = 960 gives 127.
            pixel[0] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
            pixel[1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
            pixel[2] = static_cast<std::uint8_t>((x + y) % 256);
            pixel[3] = 255;
        }
    }
    return bytes;
}

// Wall milliseconds of one ffmpeg run over the raw frame looped to 200 frames.
double RunFfmpeg(const fs::path& raw, const std::wstring& filter, bool singleThread)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_BENCH_FFMPEG_PROGRAM;
    request.workingDirectory = raw.parent_path();
    // Raw video has no header, so format and size must be given before -i, where they apply to the
    // input. The loop count is 199 because the file's single frame plays once before it repeats.
    request.arguments = {
        L"-hide_banner", L"-loglevel", L"error",    L"-nostdin", L"-stream_loop", std::to_wstring(kFfmpegFrames - 1),
        L"-f",           L"rawvideo",  L"-pix_fmt", L"bgra",     L"-s",           L"1920x1080",
        L"-i",           raw.wstring()};
    if (singleThread)
    {
        request.arguments.insert(request.arguments.end(), {L"-filter_threads", L"1"});
    }
    request.arguments.insert(request.arguments.end(), {L"-vf", filter, L"-f", L"null", L"-"});
    // The clock covers the whole child process, including start-up and reading the input, which is
    // why a caller needs a null run to subtract.
    const auto start = std::chrono::steady_clock::now();
    const auto result = Orvex::Platform::Process::Run(request);
    const auto end = std::chrono::steady_clock::now();
    if (result.status != Orvex::Platform::Process::ProcessRunStatus::Completed || result.exitCode != 0)
    {
        // A failed run must not return a time: an early exit would be short, and std::min would
        // take it as the best.
        throw std::runtime_error("ffmpeg failed");
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Takes the best mixer time minus the best null time, spread over the frames: 900 ms against 500
// ms gives 400 / 200 = 2 ms per frame.
double FfmpegMillisecondsPerFrame(const fs::path& raw, bool singleThread)
{
    const std::wstring mixer = L"colorchannelmixer=rr=1.0864:rg=-0.0723:rb=-0.0141:gr=0.0965:gg=0.8451:gb=0.0584:"
                               L"br=-0.0141:bg=-0.0277:bb=1.0418";
    // Best of three of each, so a stray load spike does not decide the figure.
    double mixed = 1e300;
    double plain = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        // The two graphs alternate, so a slow drift in machine load touches both sides alike.
        mixed = std::min(mixed, RunFfmpeg(raw, mixer, singleThread));
        plain = std::min(plain, RunFfmpeg(raw, L"null", singleThread));
    }
    // Noise can make the null run the slower one; the difference is then held at zero, and the
    // caller reports a ratio of 0.
    return std::max(mixed - plain, 0.0) / kFfmpegFrames;
}

void BM_ShaderFilterEffect(benchmark::State& state)
{
    void* module = dlopen(ORVEX_BENCH_SHADER_FILTERS_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        state.SkipWithError("the shader filter module could not be loaded");
        return;
    }
    const auto getApi = reinterpret_cast<OrvexFilterProviderGetApiFn>(dlsym(module, ORVEX_FILTER_PROVIDER_ENTRY_POINT));
    OrvexFilterProviderApi api{};
    api.size = sizeof(api);
    // The null test comes first, so a missing entry point is never called. Status code 0 means
    // success throughout.
    if (getApi == nullptr || getApi(ORVEX_FILTER_PROVIDER_API_VERSION, &api).code != 0)
    {
        state.SkipWithError("the shader filter module has no usable table");
        return;
    }
    const auto device = Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0);
    const Orvex::Native::Core::GpuContextLease lease = device->AcquireNativeGpuContext(1);
    const auto input = Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                                            Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    const auto output =
        Gpu::Texture::Create(device->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                             Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget, Gpu::StorageMode::Private);
    const std::vector<std::uint8_t> frameBytes = Frame();
    // Rows are tightly packed, 1920 * 4 = 7680 bytes each, matching the layout written to the raw
    // file for ffmpeg.
    input->Replace(frameBytes, kWidth * 4);

    OrvexFilterProviderParameterValue text{};
    text.size = sizeof(text);
    text.parameterId = u"shader_text";
    text.valueKind = ORVEX_FILTER_PROVIDER_VALUE_TEXT;
    text.textValue = kTemplate;
    OrvexFilterProviderVisualInstanceConfig config{};
    config.size = sizeof(config);
    config.filterId = u"orvex_shader_filter";
    // Size, pixel format and resource generation are repeated with the same values in every frame
    // below; keep the two places in step.
    config.inputWidth = kWidth;
    config.inputHeight = kHeight;
    config.pixelFormat = 1;
    config.resourceGeneration = 1;
    config.gpu = lease.context;
    config.values = &text;
    config.valueCount = 1;
    void* instance = nullptr;
    if (api.createVisual(&config, &instance).code != 0)
    {
        state.SkipWithError("the effect could not be created");
        return;
    }

    const fs::path raw = fs::temp_directory_path() / "orvex-bench-shader-filter-1080p.bgra";
    {
        // The inner scope closes and flushes the file before ffmpeg opens it.
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frameBytes.data()), static_cast<std::streamsize>(frameBytes.size()));
    }
    // Both baselines finish before the timed loop, so no ffmpeg process competes with the measured
    // frames. Together they start 12 runs, all reading the file removed afterwards.
    const double ffmpegThreaded = FfmpegMillisecondsPerFrame(raw, false);
    const double ffmpegSingle = FfmpegMillisecondsPerFrame(raw, true);
    fs::remove(raw);

    const std::shared_ptr<Gpu::Texture> reads[] = {input};
    const auto renderFrame = [&](std::uint64_t index)
    {
        const auto commandBuffer = Gpu::CommandBuffer::Create(device->Device());
        OrvexFilterProviderVisualFrame frame{};
        frame.size = sizeof(frame);
        frame.gpu = lease.context;
        frame.gpu.commandBuffer = commandBuffer->NativeHandle();
        frame.inputTexture = input->NativeImage();
        frame.inputTextureView = input->NativeView();
        frame.outputTexture = output->NativeImage();
        frame.outputTextureView = output->NativeView();
        frame.inputWidth = kWidth;
        frame.inputHeight = kHeight;
        frame.pixelFormat = 1;
        frame.resourceGeneration = 1;
        frame.frameIndex = index;
        // The effect records its commands between these two lending calls, which must name the
        // same textures.
        commandBuffer->BeginLending(reads, output);
        const OrvexFilterProviderStatus status = api.processVisual(instance, &frame);
        commandBuffer->EndLending(reads, output);
        // The buffer is committed and waited for even when the effect reports an error; the status
        // is returned only afterwards.
        commandBuffer->Commit();
        // Waiting here brings the GPU's work into the caller's wall time and keeps frames from
        // overlapping.
        commandBuffer->WaitUntilCompleted();
        return status.code == 0;
    };
    // Warm-up: the program is compiled at creation; the first frames settle the driver.
    for (std::uint64_t i = 0; i < 3; ++i)
    {
        renderFrame(i);
    }
    // Numbering carries on from warm-up frames 0 to 2, so the effect sees one unbroken sequence.
    std::uint64_t index = 3;
    double total = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!renderFrame(index++))
        {
            // The failed frame enters neither the total nor the count.
            state.SkipWithError("a frame failed");
            break;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // If the first frame fails, the count is zero and the guard avoids dividing by it.
    const double perFrame = frames > 0 ? total / static_cast<double>(frames) : 0.0;
    state.counters["ms_per_frame"] = perFrame;
    state.counters["ffmpeg_ms"] = ffmpegThreaded;
    state.counters["ffmpeg_single_thread_ms"] = ffmpegSingle;
    // The ratio uses the threaded baseline; 0 means there was no measurable ffmpeg time, not an
    // instant frame.
    state.counters["ffmpeg_ratio"] = ffmpegThreaded > 0 ? perFrame / ffmpegThreaded : 0.0;
    // The instance goes before its module is unloaded, and every submitted frame has already
    // completed by then.
    api.destroyVisual(instance);
    api.unload();
}

} // namespace

// A fixed count stops the library from calling the function repeatedly to find one, which would
// repeat the ffmpeg runs each time.
BENCHMARK(BM_ShaderFilterEffect)->Unit(benchmark::kMillisecond)->Iterations(100);
