// The box blur at "Strength" 10 (its four mask parameters at 1) on one 1920 x 1080 BGRA
// frame, through the plug-in's state and GPU runtime on the test device (one command
// buffer per frame, submitted and waited for), against ffmpeg's boxblur=10:1 on the same
// raw frame in the same run: 200 frames minus a 200-frame run through the null filter,
// default filter threads. Counter ffmpeg_ratio: our time per frame over ffmpeg's (goal
// at most 3). The same program reports the person segmentation model's inference time on
// one thread (inference_ms, goal under 15) and the GPU cost per frame of AI background
// removal on the same frame once masks arrive (removal_ms_per_frame), and for each family
// of effect bodies its heaviest body on the same frame, with its catalogued definition at
// its defaults (ms_per_frame, no goal).
#include "foundation/process/ChildProcess.h"
#include "orvex/filter_provider/filter_provider.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "shader-filters/SelfieSegmentation.h"
#include "shader-filters/ShaderFilterDefinitions.h"
#include "shader-filters/ShaderFilterGpuRuntime.h"
#include "shader-filters/ShaderFilterState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Gpu = Orvex::Platform::Gpu;
namespace Sf = Orvex::ShaderFilters;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr int kFfmpegFrames = 200;

std::vector<std::uint8_t> FrameBytes()
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
    {
        for (std::uint32_t x = 0; x < kWidth; ++x)
        {
            std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            pixel[0] = static_cast<std::uint8_t>(x * 255 / (kWidth - 1));
            pixel[1] = static_cast<std::uint8_t>(y * 255 / (kHeight - 1));
            pixel[2] = static_cast<std::uint8_t>((x * 7 + y * 3) % 256);
            pixel[3] = 255;
        }
    }
    return bytes;
}

// ffmpeg's per-frame time for `filter` over `frames` loops of the frame, the best of
// three runs minus the best of three null runs; `singleThread` pins the filter graph
// to one thread.
double FfmpegFilterMilliseconds(const std::vector<std::uint8_t>& frame, const std::wstring& filter, int frames,
                                bool singleThread)
{
    const fs::path raw = fs::temp_directory_path() / "orvex-bench-shader-gblur-1080p.bgra";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    const auto run = [&](const std::wstring& graph)
    {
        Orvex::Platform::Process::ProcessRunRequest request;
        request.executable = ORVEX_BENCH_FFMPEG_PROGRAM;
        request.workingDirectory = raw.parent_path();
        request.arguments = {L"-hide_banner", L"-loglevel", L"error", L"-nostdin"};
        if (singleThread)
        {
            request.arguments.insert(request.arguments.end(), {L"-filter_threads", L"1"});
        }
        request.arguments.insert(request.arguments.end(), {L"-stream_loop", std::to_wstring(frames - 1), L"-f",
                                                           L"rawvideo", L"-pix_fmt", L"bgra", L"-s", L"1920x1080",
                                                           L"-i", raw.wstring(), L"-vf", graph, L"-f", L"null", L"-"});
        const auto start = std::chrono::steady_clock::now();
        const auto result = Orvex::Platform::Process::Run(request);
        const auto end = std::chrono::steady_clock::now();
        if (result.status != Orvex::Platform::Process::ProcessRunStatus::Completed || result.exitCode != 0)
        {
            throw std::runtime_error("ffmpeg failed");
        }
        return std::chrono::duration<double, std::milli>(end - start).count();
    };
    double filtered = 1e300;
    double plain = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        filtered = std::min(filtered, run(filter));
        plain = std::min(plain, run(L"null"));
    }
    fs::remove(raw);
    return std::max(filtered - plain, 0.0) / frames;
}

// One effect instance on the device: the state and runtime the plug-in makes, and
// frames drawn into one output texture.
class EffectBench
{
public:
    EffectBench(const Sf::ShaderFilterDefinition& definition, std::vector<OrvexFilterProviderParameterValue> values)
        : device_(Orvex::Native::Graphics::GraphicsDevice::CreateHardware(0)),
          lease_(device_->AcquireNativeGpuContext(1))
    {
        input_ = Gpu::Texture::Create(device_->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                                      Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
        output_ = Gpu::Texture::Create(device_->Device(), Gpu::kPixelFormatBGRA8Unorm, kWidth, kHeight,
                                       Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget,
                                       Gpu::StorageMode::Private);
        frameBytes_ = FrameBytes();
        input_->Replace(frameBytes_, kWidth * 4);
        OrvexFilterProviderVisualInstanceConfig config{};
        config.size = sizeof(config);
        config.filterId = definition.id.c_str();
        config.inputWidth = kWidth;
        config.inputHeight = kHeight;
        config.pixelFormat = 1;
        config.resourceGeneration = 1;
        config.gpu = lease_.context;
        config.values = values.empty() ? nullptr : values.data();
        config.valueCount = values.size();
        state_ = Sf::BuildShaderFilterState(&config, definition);
        runtime_ = Sf::CreateShaderFilterGpuRuntime(definition, config);
    }

    ~EffectBench()
    {
        runtime_.reset();
        device_->Device()->WaitUntilIdle();
        Sf::ReleaseAllGpuObjects();
    }

    const std::vector<std::uint8_t>& Bytes() const { return frameBytes_; }

    void Render(std::uint64_t index)
    {
        const auto commandBuffer = Gpu::CommandBuffer::Create(device_->Device());
        OrvexFilterProviderVisualFrame frame{};
        frame.size = sizeof(frame);
        frame.gpu = lease_.context;
        frame.gpu.commandBuffer = commandBuffer->NativeHandle();
        frame.inputTexture = input_->NativeImage();
        frame.inputTextureView = input_->NativeView();
        frame.outputTexture = output_->NativeImage();
        frame.outputTextureView = output_->NativeView();
        frame.inputWidth = kWidth;
        frame.inputHeight = kHeight;
        frame.pixelFormat = 1;
        frame.inputFlags = 1;
        frame.resourceGeneration = 1;
        frame.frameIndex = index;
        frame.sourceSequence = index;
        frame.timeSeconds = static_cast<double>(index) / 30.0;
        const std::shared_ptr<Gpu::Texture> reads[] = {input_};
        commandBuffer->BeginLending(reads, output_);
        runtime_->Process(frame, state_);
        commandBuffer->EndLending(reads, output_);
        commandBuffer->Commit();
        commandBuffer->WaitUntilCompleted();
        Sf::CollectRetiredGpuObjects();
    }

private:
    std::unique_ptr<Orvex::Native::Graphics::GraphicsDevice> device_;
    Orvex::Native::Core::GpuContextLease lease_;
    std::shared_ptr<Gpu::Texture> input_;
    std::shared_ptr<Gpu::Texture> output_;
    std::vector<std::uint8_t> frameBytes_;
    Sf::ShaderFilterState state_;
    std::unique_ptr<Sf::ShaderFilterGpuRuntime> runtime_;
};

// Three frames before timing, so that programs, pipelines and histories exist; the
// number of the next frame.
std::uint64_t WarmUp(EffectBench& bench)
{
    for (std::uint64_t i = 1; i <= 3; ++i)
    {
        bench.Render(i);
    }
    return 4;
}

// The mean milliseconds of the frames the benchmark loop draws, numbered from `index`.
double TimedMillisecondsPerFrame(benchmark::State& state, EffectBench& bench, std::uint64_t index)
{
    double total = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bench.Render(index++);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    return frames > 0 ? total / static_cast<double>(frames) : 0.0;
}

OrvexFilterProviderParameterValue NumberValue(const char16_t* id, double value)
{
    OrvexFilterProviderParameterValue entry{};
    entry.size = sizeof(entry);
    entry.parameterId = id;
    entry.valueKind = ORVEX_FILTER_PROVIDER_VALUE_NUMBER;
    entry.numberValue = value;
    return entry;
}

void BM_ShaderFilterBlur(benchmark::State& state)
{
    const Sf::ShaderFilterDefinition* definition = Sf::FindShaderFilterDefinition(u"orvex_shader_box_blur");
    if (definition == nullptr)
    {
        state.SkipWithError("orvex_shader_box_blur is not in the catalogue");
        return;
    }
    const char* strength = std::getenv("ORVEX_BLUR_STRENGTH");
    EffectBench bench(*definition, {NumberValue(u"Strength", strength != nullptr ? std::atof(strength) : 10.0)});
    const double ffmpeg = FfmpegFilterMilliseconds(bench.Bytes(), L"boxblur=10:1", kFfmpegFrames, false);
    const double perFrame = TimedMillisecondsPerFrame(state, bench, WarmUp(bench));
    state.counters["ms_per_frame"] = perFrame;
    state.counters["ffmpeg_ms"] = ffmpeg;
    state.counters["ffmpeg_ratio"] = ffmpeg > 0 ? perFrame / ffmpeg : 0.0;
}

void BM_SelfieInference(benchmark::State& state)
{
    std::unique_ptr<Sf::SelfieSegmentation::SelfieInterpreter> interpreter;
    try
    {
        interpreter = std::make_unique<Sf::SelfieSegmentation::SelfieInterpreter>(
            ORVEX_BENCH_SELFIE_ASSETS "/libtensorflowlite_c.so", ORVEX_BENCH_SELFIE_ASSETS "/selfie_segmenter.tflite");
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
        return;
    }
    auto input = std::make_unique<Sf::SelfieSegmentation::InputTensor>();
    for (std::size_t i = 0; i < input->size(); ++i)
    {
        (*input)[i] = static_cast<float>((i * 7) % 256) / 255.0F;
    }
    auto output = std::make_unique<Sf::SelfieSegmentation::Mask>();
    interpreter->Invoke(input->data(), output->data());
    double total = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!interpreter->Invoke(input->data(), output->data()))
        {
            state.SkipWithError("the inference failed");
            break;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.counters["inference_ms"] = runs > 0 ? total / static_cast<double>(runs) : 0.0;
}

void BM_SelfieRemovalFrame(benchmark::State& state)
{
    Sf::SelfieSegmentation::SetAssetDirectory(ORVEX_BENCH_SELFIE_ASSETS);
    const Sf::ShaderFilterDefinition* definition = Sf::FindShaderFilterDefinition(u"orvex_ai_background_removal");
    EffectBench bench(*definition, {});
    // Frames until the masks arrive, so that the measured ones run the whole body.
    for (std::uint64_t i = 1; i <= 60; ++i)
    {
        bench.Render(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    state.counters["removal_ms_per_frame"] = TimedMillisecondsPerFrame(state, bench, 61);
}

// The heaviest neighbourhood blur at its catalogue defaults (16 directions, 4 rings,
// size 8: 65 filtered taps a pixel) against ffmpeg's Gaussian of the same weights
// (rings at 8q/Q pixels weighed exp(-2q^2/Q^2), which is sigma 4), threaded and on one
// thread, in the same run.
void BM_GaussianBlurAdvanced(benchmark::State& state)
{
    const Sf::ShaderFilterDefinition* definition =
        Sf::FindShaderFilterDefinition(u"orvex_shader_gaussian_blur_advanced");
    if (definition == nullptr)
    {
        state.SkipWithError("orvex_shader_gaussian_blur_advanced is not in the catalogue");
        return;
    }
    EffectBench bench(*definition, {});
    const double ffmpeg = FfmpegFilterMilliseconds(bench.Bytes(), L"gblur=sigma=4", 100, false);
    const double ffmpegSingle = FfmpegFilterMilliseconds(bench.Bytes(), L"gblur=sigma=4", 100, true);
    const double perFrame = TimedMillisecondsPerFrame(state, bench, WarmUp(bench));
    state.counters["ms_per_frame"] = perFrame;
    state.counters["ffmpeg_ms"] = ffmpeg;
    state.counters["ffmpeg_single_thread_ms"] = ffmpegSingle;
    state.counters["ffmpeg_ratio"] = ffmpeg > 0 ? perFrame / ffmpeg : 0.0;
}

// One body of a family: its catalogued definition at its defaults, so the figure is the
// one a user gets when adding the effect.
void BM_EffectBody(benchmark::State& state, const char16_t* id)
{
    const Sf::ShaderFilterDefinition* definition = Sf::FindShaderFilterDefinition(id);
    if (definition == nullptr)
    {
        state.SkipWithError("the effect is not in the catalogue");
        return;
    }
    EffectBench bench(*definition, {});
    state.counters["ms_per_frame"] = TimedMillisecondsPerFrame(state, bench, WarmUp(bench));
}

} // namespace

BENCHMARK(BM_ShaderFilterBlur)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_GaussianBlurAdvanced)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SelfieInference)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_SelfieRemovalFrame)->Unit(benchmark::kMillisecond)->Iterations(30);
// The heaviest body of each family: the perspective pin's inverse and edge distances, the
// drawing's angle and sample taps, the embers' layers of sparks, the burn's two noises,
// the seascape's ray march, the advanced displacement's blurred aberrated taps.
const bool kEffectBodiesRegistered = []
{
    const std::pair<const char*, const char16_t*> bodies[] = {
        {"ShapeCornerPinPerspective", u"orvex_shader_corner_pin_perspective"},
        {"StylizeDrawings", u"orvex_shader_drawings"},
        {"AnimatedEmbers", u"orvex_shader_embers"},
        {"AuxiliaryBurn", u"orvex_shader_burn"},
        {"ProceduralSeascape", u"orvex_shader_seascape"},
        {"WarpAdvancedDisplacement", u"orvex_shader_displacement_map_advanced_invert"},
    };
    for (const auto& [name, id] : bodies)
    {
        benchmark::RegisterBenchmark((std::string("BM_EffectBody/") + name).c_str(), BM_EffectBody, id)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    return true;
}();
