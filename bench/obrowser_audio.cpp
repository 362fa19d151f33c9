// One 10 ms block of a browser tab's audio (480 frames, 48 kHz stereo) handed to the mix
// graph through the built-in browser's audio path (one lock, the tab's input looked up
// among 64 playing tabs), against submitting the same block straight to that tab's input
// in a graph with the same inputs, in the same run. Each submission is timed alone; between timed
// submissions the input is made anew every few blocks, untimed, so that both paths
// measure a block the queue takes rather than a full queue's refusal. Counter:
// vs_direct (ours over direct, goal within 1.1).

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/obrowser/OBrowserAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
using Orvex::Native::Runtime::OBrowserAudio;

constexpr std::uint32_t kFrames = 480;
constexpr std::int32_t kTabs = 64;
constexpr std::uint64_t kBlocksPerRefill = 4;

double g_directNanoseconds = 0.0;

A::AudioGraphConfig Config()
{
    A::AudioGraphConfig config;
    config.sampleRate = 48000;
    config.channelCount = 2;
    config.quantumFrames = kFrames;
    return config;
}

A::AudioInputDescriptor Input(const std::wstring& id)
{
    A::AudioInputDescriptor input;
    input.id = id;
    input.displayName = L"OBrowser";
    input.originKind = 4;
    input.controlPolicy = 3;
    input.mixerVisible = false;
    input.format = A::MakeAudioFormatDescriptor(Config());
    input.queueDepth = 8;
    return input;
}

OrvexRuntimeAudioBlockView Block(const std::vector<float>& samples, std::uint64_t sequence)
{
    OrvexRuntimeAudioBlockView block{};
    block.size = sizeof(OrvexRuntimeAudioBlockView);
    block.format = A::MakeAudioFormatDescriptor(Config());
    block.frameCount = kFrames;
    block.planes[0].size = sizeof(OrvexRuntimeAudioPlaneView);
    block.planes[0].data = samples.data();
    block.planes[0].byteLength = samples.size() * sizeof(float);
    block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence * kFrames), 1,
                              48000, 0, 0};
    block.duration = {sizeof(OrvexRuntimeMediaTime), 0, kFrames, 1, 48000, 0, 0};
    block.sequenceNumber = sequence;
    return block;
}

// Runs `submit` once per iteration, timing only it, and empties `inputId`'s queue every
// few blocks by making the input anew.
template <typename Submit>
double Measure(benchmark::State& state, A::AudioGraphSession& graph, const std::wstring& inputId, Submit&& submit)
{
    double total = 0.0;
    std::uint64_t blocks = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        submit();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (++blocks % kBlocksPerRefill == 0)
        {
            graph.RemoveInput(inputId);
            graph.RegisterInput(Input(inputId));
        }
    }
    return blocks > 0 ? total * 1e9 / static_cast<double>(blocks) : 0.0;
}

void BM_GraphInputDirect(benchmark::State& state)
{
    A::AudioGraphSession graph;
    graph.Start(Config());
    // The same graph as the browser's: 64 playing tabs and the recording input.
    graph.RegisterInput(Input(OBrowserAudio::kRecordingInputId));
    for (std::int32_t tab = 1; tab <= kTabs; ++tab)
    {
        graph.RegisterInput(Input(OBrowserAudio::TabInputId(tab)));
    }
    const std::wstring id = OBrowserAudio::TabInputId(kTabs / 2);
    const std::vector<float> samples(kFrames * 2, 0.25f);
    std::uint64_t sequence = 0;
    const double perBlock = Measure(state, graph, id, [&]
                                    { benchmark::DoNotOptimize(graph.SubmitInputBlock(id, Block(samples, ++sequence), nullptr)); });
    g_directNanoseconds = perBlock;
    state.counters["ns_per_block"] = perBlock;
    graph.Stop();
}

void BM_OBrowserAudioSubmit(benchmark::State& state)
{
    A::AudioGraphSession graph;
    graph.Start(Config());
    const std::vector<float> samples(kFrames * 2, 0.25f);
    std::uint64_t sequence = 0;
    {
        OBrowserAudio audio(graph);
        for (std::int32_t tab = 1; tab <= kTabs; ++tab)
        {
            audio.Submit(tab, false, Block(samples, ++sequence));
        }
        constexpr std::int32_t tab = kTabs / 2;
        const double perBlock = Measure(state, graph, OBrowserAudio::TabInputId(tab), [&]
                                        { benchmark::DoNotOptimize(audio.Submit(tab, false, Block(samples, ++sequence))); });
        state.counters["ns_per_block"] = perBlock;
        if (g_directNanoseconds > 0.0)
        {
            state.counters["vs_direct"] = perBlock / g_directNanoseconds;
        }
    }
    graph.Stop();
}

} // namespace

BENCHMARK(BM_GraphInputDirect)->UseManualTime();
BENCHMARK(BM_OBrowserAudioSubmit)->UseManualTime();
