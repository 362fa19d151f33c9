// The seven built-in audio filter kernels chained (compressor, limiter with 5 ms
// lookahead, noise gate, expander, upward compressor, three-band EQ, noise
// suppression) on 480-frame stereo blocks, CPU time per block, against the staged
// ffmpeg running the matching chain (acompressor three times, alimiter, agate, three
// equalizer bands, highpass) over 20 s of the same stereo float: its child CPU time
// minus a run that only reads the input, per block. Counter vs_ffmpeg: our time per
// block over ffmpeg's (goal at most 1.0).

#include "foundation/platform/ApplicationFolders.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/filters/AudioFilterProcessor.h"

#include "bench/support/FfmpegChildCpu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace fs = std::filesystem;

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kFrames = 480;
constexpr std::uint32_t kChannels = 2;
constexpr double kSeconds = 20.0;
// Comes to 20 × 48000 / 480 = 2000 blocks, the divisor that turns the CPU time of a whole ffmpeg
// run into a cost per block.
constexpr double kBlocks = kSeconds * kRate / kFrames;

// Written by BM_FfmpegFilterChain and read by BM_FilterChain. Zero means the peer did not run or
// failed, and the ratio is then left out.
double g_ffmpegMicrosecondsPerBlock = 0.0;

// Speech-like material: two tones under a slow swell with a little noise.
std::vector<float> TestSignal(std::size_t frames)
{
    // Interleaved stereo: frame f sits at indices 2f and 2f + 1.
    std::vector<float> samples(frames * kChannels);
    // A fixed start value makes repeated calls return identical samples, so both benchmarks filter
    // the same material.
    std::uint32_t noise = 12345;
    for (std::size_t f = 0; f < frames; ++f)
    {
        // A linear congruential step; the unsigned arithmetic wraps modulo 2^32, which is well
        // defined.
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(f) / kRate;
        // Runs between 0 and 1 about every 1.43 s. At the bottom the tones vanish and just the
        // noise is left, so the signal passes through loud and near-silent stretches.
        const double swell = 0.5 + 0.5 * std::sin(2 * 3.141592653589793 * 0.7 * t);
        // The shift keeps 24 bits, so the division by 2^24 gives 0 up to just under 1 and the
        // noise stays within ±0.005. With the tones at 0.6 at most, the sum stays below full
        // scale.
        const double v = swell * (0.4 * std::sin(2 * 3.141592653589793 * 220 * t) +
                                  0.2 * std::sin(2 * 3.141592653589793 * 3100 * t)) +
                         0.01 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
        samples[2 * f] = static_cast<float>(v);
        samples[2 * f + 1] = static_cast<float>(-v);
    }
    return samples;
}

A::AudioFilterParameterValue Num(const wchar_t* name, double value)
{
    A::AudioFilterParameterValue p;
    p.name = name;
    p.kind = A::AudioFilterValueKind::Number;
    p.numberValue = value;
    return p;
}

A::AudioFilterParameterValue Txt(const wchar_t* name, const wchar_t* value)
{
    A::AudioFilterParameterValue p;
    p.name = name;
    p.kind = A::AudioFilterValueKind::Text;
    p.textValue = value;
    return p;
}

// The entries stand in the same order as the stages of the ffmpeg graph in BM_FfmpegFilterChain.
// Change a stage or a setting in both places, or the ratio compares different work.
A::AudioFilterChain SevenKernels()
{
    A::AudioFilterParameterValue truePeak;
    truePeak.name = L"true_peak";
    truePeak.kind = A::AudioFilterValueKind::Boolean;
    return {
        {L"gate",
         std::wstring(A::kAudioNoiseGateFilterKind),
         true,
         {Num(L"close_threshold", -50), Num(L"open_threshold", -40), Num(L"attack_time", 5), Num(L"hold_time", 50),
          Num(L"release_time", 100)}},
        {L"noise",
         std::wstring(A::kAudioNoiseSuppressFilterKind),
         true,
         {Txt(L"method", L"adaptive"), Num(L"suppress_level", -30)}},
        {L"expander",
         std::wstring(A::kAudioExpanderFilterKind),
         true,
         {Num(L"ratio", 2), Num(L"threshold", -45), Num(L"attack_time", 5), Num(L"release_time", 100),
          Num(L"output_gain", 0), Txt(L"detector", L"rms")}},
        {L"upward",
         std::wstring(A::kAudioUpwardCompressorFilterKind),
         true,
         {Num(L"ratio", 0.5), Num(L"threshold", -30), Num(L"attack_time", 5), Num(L"release_time", 100),
          Num(L"output_gain", 0), Num(L"knee_width", 6)}},
        {L"eq",
         std::wstring(A::kAudioThreeBandEqFilterKind),
         true,
         {Num(L"high_gain", 2), Num(L"mid_gain", -1), Num(L"low_gain", 1)}},
        {L"compressor",
         std::wstring(A::kAudioCompressorFilterKind),
         true,
         {Num(L"ratio", 4), Num(L"threshold", -18), Num(L"attack_time", 5), Num(L"release_time", 100),
          Num(L"output_gain", 2), Txt(L"sidechain_source", L"")}},
        {L"limiter",
         std::wstring(A::kAudioLimiterFilterKind),
         true,
         {Num(L"threshold", -1), Num(L"release_time", 60), Num(L"lookahead_ms", 5), truePeak}},
    };
}

// The graph takes linear levels where SevenKernels uses decibels: a threshold of 0.0056 is
// 20·log10(0.0056), about -45 dB, 0.125 is about -18 dB, and the makeup of 1.26 is about +2 dB.
void BM_FfmpegFilterChain(benchmark::State& state)
{
    const fs::path root = Orvex::Platform::Foundation::ResolveRuntimePayloadRoot();
    const fs::path raw = root / "bench-audio-filter-20s-f32le-stereo.raw";
    try
    {
        OrvexBench::WriteRawStereoFloatsOnce(raw, TestSignal(static_cast<std::size_t>(kRate * kSeconds)));
        // The closest ffmpeg chain: compressors stand in for the expander and the upward
        // compressor, equalizer bands for the three-band EQ, a high-pass for the suppressor.
        const std::wstring graph = L"agate=threshold=0.01:attack=5:release=100,highpass=f=80,"
                                   L"acompressor=threshold=0.0056:ratio=2:attack=5:release=100,"
                                   L"acompressor=threshold=0.03:ratio=2:attack=5:release=100,"
                                   L"equalizer=f=200:t=q:w=1:g=1,equalizer=f=1000:t=q:w=1:g=-1,"
                                   L"equalizer=f=5000:t=q:w=1:g=2,"
                                   L"acompressor=threshold=0.125:ratio=4:attack=5:release=100:makeup=1.26,"
                                   L"alimiter=limit=0.89:attack=5:release=60";
        for (auto _ : state)
        {
            // Assigned, not summed, so with more iterations the last run would count. A result of
            // 40,000 µs would give 40,000 / 2000 = 20 µs per block.
            g_ffmpegMicrosecondsPerBlock =
                OrvexBench::StagedFfmpegFilterGraphCpuMicroseconds(root, raw, graph) / kBlocks;
        }
    }
    catch (const std::exception& failure)
    {
        // A failed run leaves the global at zero, so BM_FilterChain still reports its own time,
        // without a ratio.
        state.SkipWithError(failure.what());
        return;
    }
    state.counters["us_per_block"] = g_ffmpegMicrosecondsPerBlock;
}

void BM_FilterChain(benchmark::State& state)
{
    const A::AudioFilterProcessor processor;
    const A::AudioFilterChain chain = SevenKernels();
    // The states live across all iterations, so each block continues from what the previous one
    // left, as in a running stream. They are prepared before the clock starts, for the same rate,
    // channels and block length the loop uses.
    A::AudioFilterRuntimeStates states;
    processor.PrepareRuntimeState(chain, kRate, kChannels, kFrames, nullptr, states);
    const std::vector<float> signal = TestSignal(static_cast<std::size_t>(kRate));
    std::vector<float> scratch(kFrames * kChannels);
    A::AudioGraphConfig config;
    // The format must describe what TestSignal produces, interleaved stereo floats at kRate,
    // because the plane below points straight at those samples.
    const OrvexRuntimeAudioFormatDescriptor format = A::MakeAudioFormatDescriptor(config);
    std::size_t offset = 0;
    // Read once around the whole loop, so filling the block view counts towards our time too.
    const double start = OrvexBench::ThreadCpuMicroseconds();
    for (auto _ : state)
    {
        OrvexRuntimeAudioBlockView block{};
        block.size = sizeof block;
        block.format = format;
        block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
        block.planes[0].data = signal.data() + offset;
        block.planes[0].byteLength = kFrames * kChannels * sizeof(float);
        // The time base is 1/kRate second, so the duration of 480 units below is 10 ms. The start
        // time stays zero for each block.
        block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 0, 1, kRate, 0, 0};
        block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, kRate, 0, 0};
        block.frameCount = kFrames;
        const A::AudioFilterProcessResult result = processor.Process(chain, block, scratch, states, {}, {});
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(scratch.data());
        // One second holds 96,000 floats and a block takes 960, so the offset returns to 0 after
        // 100 blocks. The signal must stay a whole multiple of the block, or the last slice would
        // run past its end.
        offset = (offset + kFrames * kChannels) % signal.size();
    }
    const double perBlock = (OrvexBench::ThreadCpuMicroseconds() - start) / static_cast<double>(state.iterations());
    state.counters["us_per_block"] = perBlock;
    if (g_ffmpegMicrosecondsPerBlock > 0.0)
    {
        state.counters["vs_ffmpeg"] = perBlock / g_ffmpegMicrosecondsPerBlock;
    }
}

} // namespace

// Registered first so that its result is there for the ratio. One iteration is enough as it covers
// 2000 blocks, and real time is used because the work happens in a child process.
BENCHMARK(BM_FfmpegFilterChain)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterChain)->Unit(benchmark::kMicrosecond);
