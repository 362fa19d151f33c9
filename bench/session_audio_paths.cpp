// The guests' return audio chain (gain, then the true-peak limiter at -1 dB) over 60 s of
// 48 kHz stereo in 960-frame blocks, against the staged ffmpeg applying volume and
// alimiter to the same samples (-f null), its child CPU time minus a run that only
// reads the input. Both sides are CPU time of the work, measured several times, and the
// figure is the median, so a burst of load on a shared machine moves one measurement
// rather than the ratio. Counters: ms_per_audio_s (median CPU milliseconds per second of
// audio), vs_ffmpeg (ours over ffmpeg's, goal below 1.0), and allocs_per_block after
// warm-up for the return chain, the source audio preview's meter sink and the dedicated
// NDI audio output's Submit.

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/session/AudioSourcePreviewMeterSink.h"
#include "runtime/session/DedicatedNdiAudioOutput.h"
#include "runtime/session/GuestReturnAudioProcessor.h"
#include "tests/support/CountedAllocations.h"

#include "bench/support/FfmpegChildCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace R = Orvex::Native::Runtime;
namespace fs = std::filesystem;
namespace CountedAllocations = Orvex::Tests::CountedAllocations;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 960;
constexpr std::uint32_t kChannels = 2;
constexpr double kSeconds = 60.0;
constexpr std::size_t kBlocks = static_cast<std::size_t>(kSeconds * kRate / kFrames);
constexpr double kGainDb = 6.0;
// Measurements of each side whose median is the figure.
constexpr int kRepetitions = 9;

double g_ffmpegMsPerAudioSecond = 0.0;

// Programme-like material: two tones under a swell that reaches the limiter.
const std::vector<float>& Signal()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> out(static_cast<std::size_t>(kSeconds * kRate) * kChannels);
        for (std::size_t f = 0; f < out.size() / kChannels; ++f)
        {
            const double t = static_cast<double>(f) / kRate;
            const double swell = 0.6 + 0.4 * std::sin(2 * 3.141592653589793 * 0.5 * t);
            const double v = swell * (0.5 * std::sin(2 * 3.141592653589793 * 330 * t) +
                                      0.3 * std::sin(2 * 3.141592653589793 * 2400 * t));
            out[2 * f] = static_cast<float>(v);
            out[2 * f + 1] = static_cast<float>(0.8 * v);
        }
        return out;
    }();
    return samples;
}

A::AudioOutputTapBlock EmptyBlock()
{
    A::AudioOutputTapBlock block;
    A::AudioGraphConfig config;
    block.format = A::MakeAudioFormatDescriptor(config);
    block.frameCount = kFrames;
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 0, 1, kRate, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, kRate, 0, 0};
    block.samples.resize(kFrames * kChannels);
    return block;
}

void BM_FfmpegReturnChain(benchmark::State& state)
{
    const fs::path root = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
    const fs::path raw = root / "bench-session-audio-60s-f32le-stereo.raw";
    try
    {
        OrvexBench::WriteRawStereoFloatsOnce(raw, Signal());
        for (auto _ : state)
        {
            g_ffmpegMsPerAudioSecond =
                OrvexBench::MedianStagedFfmpegFilterGraphCpuMicroseconds(
                    root, raw, L"volume=6dB,alimiter=limit=0.891:attack=1:release=60", kRepetitions) /
                1000.0 / kSeconds;
        }
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["ms_per_audio_s"] = g_ffmpegMsPerAudioSecond;
}

// One iteration levels the whole minute, block by block, as a guest's tap delivers it.
void BM_ReturnChain(benchmark::State& state)
{
    const std::vector<float>& signal = Signal();
    R::Guest::GuestReturnAudioProcessor processor;
    A::AudioOutputTapBlock block = EmptyBlock();
    const auto levelMinute = [&]
    {
        for (std::size_t b = 0; b < kBlocks; ++b)
        {
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(b * kFrames * kChannels), kFrames * kChannels,
                        block.samples.begin());
            block.sequence = b;
            if (!processor.Process(block, kGainDb))
            {
                throw std::runtime_error("a block was refused");
            }
        }
    };
    levelMinute(); // warm-up
    std::uint64_t allocations = 0;
    std::vector<double> cpu;
    cpu.reserve(kRepetitions);
    for (auto _ : state)
    {
        const std::uint64_t before = CountedAllocations::Total();
        const double start = OrvexBench::ThreadCpuMicroseconds();
        levelMinute();
        cpu.push_back(OrvexBench::ThreadCpuMicroseconds() - start);
        allocations += CountedAllocations::Total() - before;
        benchmark::DoNotOptimize(block.samples.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double msPerAudioSecond = OrvexBench::Median(std::move(cpu)) / 1000.0 / kSeconds;
    state.counters["ms_per_audio_s"] = msPerAudioSecond;
    state.counters["allocs_per_block"] = static_cast<double>(allocations) / (iterations * kBlocks);
    if (g_ffmpegMsPerAudioSecond > 0.0)
    {
        state.counters["vs_ffmpeg"] = msPerAudioSecond / g_ffmpegMsPerAudioSecond;
    }
}

// The preview meter sink with nothing to wait for: every block is stamped with the
// anchor's own media time, so it is due at once and only the metering and the
// bookkeeping are timed. A block that is metered counts, never one that fails.
void BM_PreviewMeterSink(benchmark::State& state)
{
    const std::vector<float>& signal = Signal();
    R::AudioSourcePreviewMeterSink sink(L"bench-preview");
    sink.ReportStarting();
    A::AudioGraphConfig config;
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof block;
    block.format = A::MakeAudioFormatDescriptor(config);
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].byteLength = kFrames * kChannels * sizeof(float);
    block.planes[0].strideBytes = kChannels * sizeof(float);
    block.frameCount = kFrames;
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 0, 1, kRate, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, kRate, 0, 0};
    std::size_t b = 0;
    const auto submit = [&]
    {
        block.planes[0].data = signal.data() + (b % kBlocks) * kFrames * kChannels;
        block.sequenceNumber = b++;
        benchmark::DoNotOptimize(sink.SubmitAudioBlock(block, nullptr));
    };
    for (int i = 0; i < 100; ++i)
    {
        submit();
    }
    const std::uint64_t before = CountedAllocations::Total();
    for (auto _ : state)
    {
        submit();
    }
    const std::uint64_t allocations = CountedAllocations::Total() - before;
    const R::AudioSourcePreviewSnapshot snapshot = sink.Snapshot();
    if (snapshot.failures != 0 || snapshot.blockTotal != b)
    {
        state.SkipWithError("the meter sink refused blocks");
        return;
    }
    state.counters["allocs_per_block"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// The dedicated NDI audio output's Submit on the audio thread, with its sender draining
// the ring over the staged bridge and stand-in runtime: what the audio thread pays per
// block and allocates (its own allocations only; the sending thread's are its own).
void BM_DedicatedNdiSubmit(benchmark::State& state)
{
    const std::vector<float>& signal = Signal();
    std::shared_ptr<A::IAudioFilterDedicatedOutput> output;
    try
    {
        R::RuntimeAudioFilterDedicatedOutputFactory factory(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot());
        A::AudioFilterDedicatedOutputConfig config;
        config.nodeId = L"bench-node";
        config.ndiName = L"Bench Dedicated Audio";
        config.sampleRate = kRate;
        config.channelCount = kChannels;
        config.maxFramesPerBlock = kFrames;
        output = factory.CreateDedicatedNdiOutput(config);
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
        return;
    }
    A::AudioOutputTapBlock tap = EmptyBlock();
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof block;
    block.format = tap.format;
    block.frameCount = kFrames;
    block.presentationTime = tap.presentationTime;
    block.duration = tap.duration;
    std::size_t b = 0;
    std::uint64_t queued = 0;
    const auto submit = [&]
    {
        const std::span<const float> samples(signal.data() + (b % kBlocks) * kFrames * kChannels, kFrames * kChannels);
        block.sequenceNumber = b++;
        queued += output->Submit(block, samples) ? 1 : 0;
    };
    for (int i = 0; i < 100; ++i)
    {
        submit();
    }
    queued = 0;
    const std::uint64_t before = CountedAllocations::OnThisThread();
    for (auto _ : state)
    {
        submit();
    }
    const std::uint64_t allocations = CountedAllocations::OnThisThread() - before;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_block"] = static_cast<double>(allocations) / iterations;
    state.counters["queued_share"] = static_cast<double>(queued) / iterations;
}

} // namespace

BENCHMARK(BM_FfmpegReturnChain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReturnChain)->Iterations(kRepetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewMeterSink)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DedicatedNdiSubmit)->Unit(benchmark::kMicrosecond);
